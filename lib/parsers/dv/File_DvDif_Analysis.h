// The DV error analysis: the per-buffer scan of raw DIF blocks, the per-frame report with its three event records,
// and the end-of-stream summary that fills the "Errors_Stats" fields.
//
// The analysis lives inside the DV parser. It reads and writes a few fields of the parser's DIF header state
// (DvDif_Header_State, shared by reference) and reaches the parser framework only through DvDif_Analysis_Host,
// whose operations are called once per buffer or per frame, never per block.
#pragma once

#include "WideString.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

// Fields of the DV parser's DIF state that the analysis reads or writes (IEC 61834-2 header and pack values).
struct DvDif_Header_State {
    bool DSF = false;               // DIF sequence flag of the header block: false 525/60, true 625/50
    std::uint8_t APT = 255;         // track application ID of the header block
    std::uint8_t AP3 = 255;         // subcode application ID, from the first SSYB of channel 0
    std::uint8_t DISP = 255;        // aspect ratio of the VAUX source control pack
    bool Two_Channels_Seen = false; // a block of the second channel (FSC 1) was seen
    bool FSP_Zero_Seen = false;     // a block with FSP 0 was seen (100 Mbit/s family)
    std::uint8_t Video_STYPE = 255; // signal type of the VAUX source pack; 255 none
    bool System_Is_50 = false;      // 50/60 bit of the VAUX source pack
    std::uint8_t Previous_SCT = 4;  // section type of the last recorded block (block-order check)
    std::uint8_t Previous_Dseq = 0; // DIF sequence of the previous block (block-order check)
    bool FSC = false;               // of the block being parsed
    bool FSP = false;
    // Whether any frame reported by the analysis had two channels or FSP 0: the two flags above restart with
    // every frame while the analysis runs, the stream description and seeking need the stream's family.
    bool Two_Channels_In_Stream = false;
    bool FSP_Zero_In_Stream = false;
};

// Arbitrary bits of the video blocks of one frame.
struct DvDif_Arb_Tally {
    std::array<std::uint64_t, 16> Histogram{};
    std::uint8_t Value = 15; // 15: none
    bool Inconsistent = false;
    bool Known = false;
};

struct DvDif_Timecode_Record {
    std::uint8_t Frames = 255; // 255: no value
    std::uint8_t Seconds = 255;
    std::uint8_t Minutes = 255;
    std::uint8_t Hours = 255;
    bool Drop_Frame = false;
    bool Incoherent = false;
    bool Known = false;
};

struct DvDif_Recorded_Date {
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
    std::uint8_t Year = 0; // two digits
    bool Incoherent = false;
    bool Known = false;
};

struct DvDif_Recorded_Time {
    std::uint8_t Frames = 255; // 45: the frame field carries no value
    std::uint8_t Seconds = 255;
    std::uint8_t Minutes = 255;
    std::uint8_t Hours = 255;
    bool Incoherent = false;
    bool Known = false;
};

struct DvDif_Track_Candidate {
    std::int32_t Value;
    std::int32_t Weight;
};

// Votes for the absolute track number of a frame's first track (subcode ABST of IEC 61834-4).
struct DvDif_Track_Tally {
    // List 0: track number minus DIF sequence index; list 1: that minus ceil(index / 2). Descending Value order.
    std::array<std::vector<DvDif_Track_Candidate>, 2> Candidates;
    std::vector<std::int32_t> Seen_Tracks; // ascending, distinct
};

// Erroneous audio blocks of one channel and DIF sequence in one frame.
struct DvDif_Audio_Error_Record {
    std::uint64_t Count = 0;
    std::vector<std::uint16_t> Values; // distinct sample values, ascending
};

// Frames of a container track whose presentation times are irregular ("stts fluctuation").
struct Container_Frame_Range {
    std::uint64_t First = 0;
    std::uint64_t End = 0; // exclusive
    std::uint32_t Sample_Duration = 0;
};

// A boundary text of a range: a time code, a recorded date or time, or an absolute time; ASCII, at most 15
// characters (more are dropped). Held in place, so that a tape whose time code breaks at every frame keeps its
// ranges small.
class Range_Text {
public:
    static constexpr std::size_t Capacity = 15;

    Range_Text& operator=(const vosk::WideString& text) {
        Length = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        for (std::size_t i = 0; i < Length; ++i)
            Chars[i] = static_cast<char>(text[i] < 0x80 ? text[i] : u'?');
        return *this;
    }
    bool empty() const { return Length == 0; }
    std::size_t size() const { return Length; }
    const char* data() const { return Chars.data(); }

private:
    std::array<char, Capacity> Chars{};
    std::uint8_t Length = 0;
};

// A stretch of frames whose time code and recorded date/time run on without a break.
struct Discontinuity_Range {
    std::uint64_t Start_Frame = 0;
    Range_Text Start_Time_Text;
    Range_Text Start_Timecode_Text;
    Range_Text Start_Date_Text;
    std::uint64_t End_Frame = 0; // exclusive
    Range_Text End_Time_Text;
    Range_Text End_Timecode_Text;
    Range_Text End_Date_Text;
};

// Block positions of a frame that the block map records; 60 DIF sequences of 150 blocks would need 9000, but no
// DV family puts more than 7200 blocks (576000 bytes) in a frame's first two channels.
inline constexpr std::size_t DvDif_Block_Status_Size = 7200;
// Candidates and seen track numbers kept per frame; a frame holds at most 48 track-number copies, so the cap only
// bounds frames made of damaged or foreign data (no header block for a long time).
inline constexpr std::size_t DvDif_Track_Tally_Limit = 1024;
// Speed bytes kept per frame: an extra-data item holds at most 255 of them.
inline constexpr std::size_t DvDif_Speed_Bytes_Limit = 255;
// Bytes of the stream kept behind the scan, so that what the last blocks taken counted can be taken back when a slip
// shows they held bytes of other blocks.
inline constexpr std::uint64_t DvDif_Recent_Bytes = 16384;
// Blocks looked at after a run of blocks at places the open frame filled already, for the block placed by its ID that
// tells what the run was (bytes out of step there, null blocks).
inline constexpr std::uint64_t DvDif_Run_Follow_Blocks = 4;
// Blocks after one whose ID places it (after a loss, bytes out of step, a new frame without its header) that must
// name the places after it before the scan takes it: payload bytes fake one ID now and then, three in a row
// almost never.
inline constexpr unsigned DvDif_Place_Confirm_Blocks = 2;
// Blocks of a frame whose header was lost (it opens at a place the open frame had passed) that must follow in
// order before the open frame is ended there: a shorter run after which the open frame goes on was a stretch of
// another frame's blocks, not a frame (one DIF sequence's worth).
inline constexpr std::uint64_t DvDif_Frame_Proof_Blocks = 150;
// Blocks with a zero ID but payload bytes in a row before the scan takes the data as out of step: bytes read out of
// step whose payload holds zeros where IDs are expected look like null blocks; a deck's null blocks are zero
// throughout, and one zeroed ID in place is followed by a block that fits.
inline constexpr std::uint32_t DvDif_Doubtful_Null_Limit = 16;
// Null blocks kept at the end of the bytes while they are pending, so that a slip found after them may still find
// those at their places.
inline constexpr std::uint64_t DvDif_Kept_Null_Blocks = 32;
// Stretches of a frame read in one step, kept so that a block can be compared with the one read at its place.
inline constexpr std::size_t DvDif_Segment_Limit = 16;
// The bytes of the stream's start that are kept while its first frame start is not found (a file that begins
// inside a frame): one frame of the largest family (four channels of twelve DIF sequences), and the first blocks of
// the frame that follows it.
inline constexpr std::uint64_t DvDif_Pre_Frame_Limit = 4 * 12 * 150 * 80 + 8 * 80;

// A stretch of the open frame whose blocks were read one after the other: the place of its first block and where
// the frame's header would lie for it (place p at Frame_Start + 80 p).
struct DvDif_Frame_Segment {
    std::uint64_t Place = 0;
    std::uint64_t Frame_Start = 0;
    bool Jumped = false;           // it began past places the frame had not filled, or past bytes of no place
    std::uint64_t Jumped_From = 0; // the frame's next place before it
};

// The values packs of a frame set, kept before each block that carries such packs is read: a block found later
// to hold bytes of another one (a loss inside it, bytes added in it) gives them back. The AAUX source control's
// and VAUX source and source control's values too (a segment's record keeps only the first three).
struct DvDif_Pack_Values {
    DvDif_Timecode_Record Timecode;
    DvDif_Recorded_Date Date;
    DvDif_Recorded_Time Time;
    bool Audio_Control_Seen = false;
    bool Rec_Start_Bit = false;
    bool Rec_End_Bit = false;
    std::size_t Speed_Byte_Count = 0;
    bool System_Is_50 = false;
    std::uint8_t Video_STYPE = 255;
    std::uint8_t DISP = 255;
    std::uint32_t Pack_Flags = 0;
};

struct DvDif_Analysis_State {
    // ---- Switches and frame position ----
    bool Analysis_Enabled = false;
    bool Frame_Always_Complete = false;
    std::int64_t Frame_Start_Offset = -1;
    std::uint64_t Analysis_Frame_Number = 0;
    std::uint64_t Frame_Count_525_60 = 0;
    std::uint64_t Frame_Count_625_50 = 0;

    // ---- Placement of the blocks in the frame grid (stream positions: bytes handed to the parser before) ----
    bool Frame_Open = false; // a frame is in progress; the next frame start or the end of the stream closes it
    // The blocks are read at their places: the block at a position is expected at the place after the last one
    // read. Else the next block placed by its ID is searched from Search_From.
    bool Aligned = false;
    // Only a frame start ends the search (before the first frame, after a jump); else any block placed by its ID.
    bool Search_Frame_Starts_Only = true;
    // Where the open frame's header would lie for the blocks that follow (place = (position - Frame_Start_Position)
    // / 80, modulo 2^64): its header's position, moved where bytes were lost or added inside the frame.
    std::uint64_t Frame_Start_Position = 0;
    std::uint8_t Frame_Sequences = 12;      // DIF sequences per channel of the open frame (its header's DSF)
    std::uint8_t Frame_Channels = 1;        // channels the open frame reached so far (1 to 4)
    std::uint8_t Stream_Channels = 1;       // channels of the stream's frames: every place of each is the frame's
    std::uint32_t Pending_Null_Blocks = 0;  // null blocks since the last block that fitted, not counted yet
    std::uint32_t Doubtful_Null_Blocks = 0; // of those, blocks with a zero ID but not a zero payload
    std::uint64_t Last_Fit_End = 0;         // after the last block that filled a place of the open frame
    std::uint64_t Extras_End = 0;           // after the last block that repeated one read before (filling nothing)
    std::uint64_t Search_From = 0;          // where the search for the next placed block goes on
    std::uint64_t Placed_At = 0;            // the block the last search placed (a search after it starts past it)
    // Null blocks the scan read from Last_Fit_End on, right before the block whose ID ended its step (not counted):
    // the frame's when the search finds the blocks after that block at their places.
    std::uint32_t Null_Blocks_Before_Stop = 0;
    // A frame header at the grid's frame end that no block of its frame followed at its place: the frame starts
    // there when the block found next is of a later place of it.
    bool Pending_Header = false;
    // After a frame that has every place, bytes that no rule places and then copies of its blocks: what is left of
    // the next frame's header and first blocks, the copies inside that frame, which they mark; unless a whole header
    // opens the next frame (or the stream ends): then they were put after the frame before, and mark it.
    bool Extras_Before_Next_Frame = false;
    std::uint64_t Pending_Header_Position = 0;
    std::uint64_t Pending_Header_File_Offset = 0;
    std::array<std::uint8_t, 80> Header_Bytes{};
    std::array<DvDif_Frame_Segment, DvDif_Segment_Limit> Segments{};
    std::uint8_t Segment_Count = 0;
    // The open frame's header said another system (DSF) than the stream's: the frame keeps the stream's until its
    // blocks say otherwise (where the two systems' grids part, after DIF sequence 9).
    bool Dsf_In_Doubt = false;
    // The first bytes of the stream, kept until its first frame start is found: blocks before it that name places
    // of a frame are that frame's (a file cut inside its first frame). 0: not looked at yet, 1: kept, 2: done.
    std::uint8_t Pre_Frame_State = 0;
    bool Pre_Frame_In_Scan = false; // the scan reads the kept bytes themselves: a frame start found there keeps them
    std::vector<std::uint8_t> Pre_Frame;
    std::uint64_t Pre_Frame_File_Offset = 0;
    std::uint64_t Scan_End = ~std::uint64_t(0); // after the last byte the scan took; all ones: none yet
    // The last bytes taken, that must be looked at again with what follows them (a frame start whose blocks are not
    // all there yet, the tail of a search, the run of blocks that tells whether a frame begins); never more than
    // Join_Need bytes.
    std::vector<std::uint8_t> Carry;
    std::uint64_t Carry_File_Offset = 0;
    std::uint64_t Carry_Skip = 0; // carried bytes that were taken already (kept only for a search)
    std::uint64_t Join_Need = 0;  // bytes from the carry's start the next step must see at once (0: the usual)
    // The stream's last DvDif_Recent_Bytes bytes before the buffer, in a ring (position p at p % size), where the
    // buffer does not keep them in front of itself.
    std::vector<std::uint8_t> Recent;
    std::uint64_t Recent_End = 0;  // stream position after the last byte kept
    std::uint64_t Recent_Size = 0; // bytes kept, ending at Recent_End

    // ---- Per-frame counters and flags ----
    std::uint16_t Channel0_Block_Count = 0;
    std::uint16_t Channel1_Block_Count = 0;
    std::uint64_t Null_Block_Count = 0;
    // Bytes that were not a whole number of blocks were lost or added in the frame (its blocks were found again
    // out of step): the frame is marked as incoherent even when every place was filled.
    bool Frame_Misaligned = false;
    // The frame's header block is damaged where its section type, DIF sequence and block number are not: its channel
    // bits (FSC, FSP) or its system bit (DSF) differ from what the frame's other blocks say.
    bool Frame_Damaged_Header = false;
    // Audio blocks of the frame that were there, per DIF channel and DIF sequence: bit n for DBN n.
    std::array<std::array<std::uint16_t, 16>, 4> Audio_Blocks_Seen{}; // per DIF channel (FSC, FSP)
    std::uint32_t Pack_Flags = 0;
    std::uint32_t Caption_Flags = 0;
    DvDif_Pack_Values Packs_Before{}; // before the block read last that carries packs, of place Packs_Before_Place
    std::uint64_t Packs_Before_Place = ~std::uint64_t(0);
    DvDif_Pack_Values Packs_At_Segment{}; // when the open frame's last segment began
    std::array<std::uint8_t, DvDif_Block_Status_Size> Block_Status{};
    // The vectors of the data model that are "created at first use" are fixed arrays with an existence flag, so
    // that a frame never allocates.
    bool STA_Histogram_Exists = false;
    std::array<std::uint64_t, 16> STA_Histogram{};
    std::array<std::uint64_t, 256> STA_By_Sequence{}; // exists with STA_Histogram
    bool Audio_Control_Seen = false;
    std::vector<std::uint8_t> Speed_Bytes;
    std::uint8_t Audio_Modes_Channels = 0; // channels of Audio_Modes that exist (0 to 2)
    std::array<std::array<std::uint8_t, 16>, 2> Audio_Modes{};
    std::uint8_t Audio_Errors_Channels = 0; // channels of Audio_Errors that exist (0 to 2)
    std::array<std::array<DvDif_Audio_Error_Record, 16>, 2> Audio_Errors;

    // ---- Values that persist from frame to frame ----
    std::uint8_t Audio_SMP = 255;
    std::uint8_t Audio_QU = 255;
    bool Audio_Is_50 = false;
    bool Rec_Start_Bit = false;
    bool Rec_End_Bit = false;
    std::uint32_t Audio_Channel_Mask = 0;
    bool STA_Totals_Exists = false;
    std::array<std::uint64_t, 16> STA_Totals{};

    DvDif_Arb_Tally Current_Arb;
    DvDif_Arb_Tally Previous_Arb;
    DvDif_Arb_Tally Reference_Arb;
    bool Arb_Ever_Nonzero = false;

    DvDif_Timecode_Record Current_Timecode;
    DvDif_Timecode_Record Previous_Timecode;
    DvDif_Timecode_Record Expected_Timecode;
    bool Timecode_Ever_Nonzero = false;
    std::uint8_t Timecode_Held = 0; // frames in a row that carried the last time code (up to 3)

    DvDif_Recorded_Date Current_Recorded_Date;
    DvDif_Recorded_Date Previous_Recorded_Date;
    DvDif_Recorded_Time Current_Recorded_Time;
    DvDif_Recorded_Time Previous_Recorded_Time;
    DvDif_Recorded_Time Expected_Recorded_Time;

    DvDif_Track_Tally Track_Tally;
    std::uint32_t Track_Word = 0x00FFFFFE;
    std::uint32_t Previous_Track_Word = 0x00FFFFFE;
    std::int32_t Previous_Last_Track = 0xFFFFFF; // none
    std::uint64_t Half_Step_Count = 0;
    std::uint64_t Three_Half_Step_Count = 0;

    // Set by a container for a DV track (QuickTime/MP4 "stts" irregularities).
    std::unique_ptr<std::vector<Container_Frame_Range>> Container_Frame_Ranges;
    std::uint64_t Container_Range_Cursor = 0;

    // ---- Whole-stream counters and texts ----
    std::uint64_t Frames_With_Video_Error = 0;
    std::array<std::uint64_t, 8> Frames_With_Audio_Error{}; // CH1-CH4; entries 4-7 stay 0
    std::uint64_t Frames_With_Timecode_Incoherency = 0;
    std::uint64_t Frames_With_Null_Blocks = 0;
    std::uint64_t Frames_With_Arb_Inconsistency = 0;
    std::uint64_t Frames_With_Stts_Fluctuation = 0;
    bool Audio_Error_Totals_Exists = false;
    std::array<std::array<std::uint64_t, 16>, 4> Audio_Error_Totals{};
    std::array<std::uint64_t, 10> Error_Column_Counts{}; // entries 1-6 used
    std::uint64_t Frames_With_Error = 0;
    std::uint64_t Frames_With_Error_Except_Arb = 0;
    bool Frame_Has_Error = false;
    vosk::WideString Current_Timecode_Text;
    vosk::WideString Previous_Timecode_Text;
    vosk::WideString Current_Date_Text;
    vosk::WideString Previous_Date_Text;
    vosk::WideString Current_Time_Text;
    vosk::WideString Previous_Time_Text;
    vosk::WideString Level_Text_03;
    vosk::WideString Level_Text_05;
    vosk::WideString Level_Text_09;
    vosk::WideString Level_Text_10;
    std::vector<Discontinuity_Range> Discontinuity_Ranges;

    // ---- Placement, last: the fields the scan reads per block keep their places ----
    // A digest of the block read at each place of the open frame, salted per frame, so that a block that falls on a
    // place filled already is compared with the one there however long ago it was read.
    std::uint64_t Digest_Salt = 0;
    std::array<std::uint64_t, DvDif_Block_Status_Size> Place_Digests{};
    // The ID bytes and the byte after them (DvDif_Scan_Word) of each audio block and each video block with an STA
    // code that the open frame counted at its place: what giving the block back uncounts, when its bytes are long
    // gone. Valid where Block_Status is not 0.
    std::array<std::uint32_t, DvDif_Block_Status_Size> Place_Words{};
    // The frame before's digests and salt, kept where the time code counts pairs of frames only: there the next
    // frame may begin as the open frame did, time code and all, and blocks of the frame before repeated are told by
    // their bytes alone.
    std::uint64_t Previous_Digest_Salt = 0;
    std::array<std::uint64_t, DvDif_Block_Status_Size> Previous_Place_Digests{};
};

// The counters of the pieces of a sequence read so far (the track files of a composition, each read by an
// analysis of its own, one after the other): the summary of a piece is that of the whole sequence up to it.
struct DvDif_Sequence_Totals {
    DvDif_Analysis_State Sums; // the whole-stream counters, ranges and texts, ranges in the sequence's frame numbers
    std::uint64_t Frames = 0;
};

// What the analysis needs of the parser framework. The DV parser implements it; every operation is called at most
// a few times per buffer or per frame.
class DvDif_Analysis_Host {
public:
    virtual ~DvDif_Analysis_Host() = default;

    // The per-file option "File_DvDif_Analysis", read now.
    virtual bool Analysis_Option() const = 0;
    // Status word bits 0 (accepted) and 3 (finished).
    virtual bool Is_Accepted() const = 0;
    virtual bool Is_Finished() const = 0;
    // Accepts the parser (no name).
    virtual void Accept() = 0;
    // The framework's synchronisation step at the buffer offset (Find_Sync until synchronised, then Check_Sync);
    // may move the offset forward. False: wait for more data.
    virtual bool Synchronize(std::uint64_t& buffer_offset) = 0;
    virtual void Mark_Element_Waiting() = 0;
    virtual void Set_Progress(float fraction) = 0;
    // Sets the framework's frame PTS and DTS to pts and its duration (nanoseconds).
    virtual void Set_Frame_Times(std::int64_t pts, std::int64_t duration) = 0;
    // A closed-caption pack of a channel 0, FSP 1 VAUX block: element code 0x26500 + dseq, the four caption bytes
    // to the demux output (the frame times are already set).
    virtual void Emit_Caption_Demux(std::uint8_t dseq, const std::uint8_t* bytes, std::uint64_t size) = 0;
    virtual bool Has_Event_Callback() const = 0;
    // Zero-fills the record and writes the common head (records of 312 bytes or more) from the parser's state.
    virtual void Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) = 0;
    // Passes the record to the analysis's event sender with no parser key; with_source_name: with the source's
    // file name (a sub-parser's is its parent's), else with an empty name.
    virtual void Send_Event(void* record, std::uint64_t size, bool with_source_name) = 0;
    // Global_Config verbosity (0.5 by default).
    virtual float Verbosity() const = 0;
    // Creates Video stream 0 when the parser has no Video stream.
    virtual void Ensure_Video_Stream() = 0;
    // Fills a field of Video stream 0 by name (replacing) and gives it the options "N NT".
    virtual void Fill_Summary_Field(const char* name, const vosk::WideString& value) = 0;
    // The counters of the earlier pieces of the sequence the stream is a piece of; null when it is none.
    virtual DvDif_Sequence_Totals* Sequence_Totals() { return nullptr; }
    // Whether the analysis was told to stop before its input ended (an interruption of the process, a terminate
    // request): the frame in progress at the end was cut by the stop, not by the stream.
    virtual bool Is_Stopped() const { return false; }
};

// What the framework tells the scan about the buffer it holds.
struct DvDif_Scan_Buffer {
    const std::uint8_t* Data = nullptr;
    std::uint64_t Size = 0;
    std::uint64_t Offset = 0;              // buffer offset: in and out
    std::uint64_t File_Offset = 0;         // file offset of Data[0]
    std::uint64_t Stream_Bytes_Before = 0; // stream bytes before Data[0]
    std::uint64_t File_Size = ~std::uint64_t(0);
    std::uint64_t Demux_Frame_End = ~std::uint64_t(0); // stream position of a pending demux frame end, or none
    std::uint64_t Bytes_Before = 0; // bytes just before Data that may be read too (a view of a mapped file)
};

class DvDif_Analysis {
public:
    DvDif_Analysis(DvDif_Analysis_Host& host, DvDif_Header_State& dif);
    DvDif_Analysis(const DvDif_Analysis&) = delete;
    DvDif_Analysis& operator=(const DvDif_Analysis&) = delete;

    // Copies the switches when input starts: the option "File_DvDif_Analysis" and, for a top-level parser, the
    // per-file flag "file_frameisalwayscomplete" (false for a sub-parser).
    void Start_Input(bool analysis_option, bool frame_always_complete);
    // The per-buffer scan, run before the element loop. Before acceptance it runs the synchronisation step first
    // and leaves the buffer offset at 0 so that the element loop reads the same bytes; once the parser is
    // accepted it takes the whole buffer (what it must look at again with the next bytes, it keeps itself).
    void Parse_Whole_Buffer(DvDif_Scan_Buffer& buffer);
    // Closes the current frame: row, counters, ranges, the three event records; resets the per-frame state.
    void Report_Frame();
    // End of the stream: closes the frame in progress (drops it when the analysis was stopped) and fills the
    // "Errors_Stats" fields.
    void Summarize_Errors();
    // The input jumped (a seek): the bytes that follow do not continue the ones scanned; the scan looks for the next
    // frame start.
    void Handle_Jump();
    static void Clear_Vote_Tally(DvDif_Track_Tally& tally);

    bool Is_Enabled() const { return State.Analysis_Enabled; }

    DvDif_Analysis_State State;

private:
    struct Scan_Region;
    // Scans region bytes from at; answers where it stopped (see the definition).
    std::uint64_t Scan_Bytes(const Scan_Region& region, std::uint64_t at);
    // What a scan step found out of the grid: the scan goes on at the offset it answers, or waits for more bytes.
    enum class Step { Go_On, Wait };
    Step Search_Step(const Scan_Region& region, std::uint64_t& at);
    std::uint64_t Search_Frame_Start(const Scan_Region& region, std::uint64_t at);
    bool Find_Placed_Block(const Scan_Region& region, std::uint64_t& at, std::uint32_t& place) const;
    bool Is_Placed_Block(const Scan_Region& region, std::uint64_t at, std::uint32_t& place) const;
    std::uint64_t Walk_Back(const Scan_Region& region, std::uint64_t at, std::uint64_t place, std::uint64_t first_place,
                            bool nulls) const;
    Step Place_Found(const Scan_Region& region, std::uint64_t& at, std::uint64_t place);
    enum class Run_Kind { Extras, Next_Frame, Wait };
    Run_Kind Judge_Run(const Scan_Region& region, std::uint64_t at, std::uint64_t place, std::uint64_t& end, bool& own,
                       std::uint64_t& need) const;
    void Open_Digests();
    bool Holds_Frame_Before_Blocks(std::uint64_t first, std::uint64_t last) const;
    void Clear_Digests(std::uint64_t first, std::uint64_t last);
    bool Repeats_Frame_Start(const std::uint8_t* block) const;
    const std::uint8_t* Stream_Bytes(const Scan_Region& region, std::uint64_t position, std::uint8_t* scratch) const;
    void Remember_Bytes(const std::uint8_t* data, std::uint64_t size, std::uint64_t stream_base);
    std::uint64_t Next_Place() const;
    std::uint64_t Frame_Places() const;
    void Add_Segment(std::uint64_t place, bool jumped = false, std::uint64_t jumped_from = 0);
    bool Took_Foreign_Blocks(std::uint64_t place) const;
    void Resume_Frame_At(std::uint64_t position, std::uint64_t place);
    std::uint32_t Open_Frame_Timecode() const;
    bool Timecode_In_Pairs() const;
    bool Repeated_Start_Goes_On(const Scan_Region& region, std::uint64_t& at, std::uint64_t first, std::uint64_t end);
    bool Timecode_Names_Open_Frame() const;
    void Keep_Pre_Frame(const DvDif_Scan_Buffer& buffer, std::uint64_t offset);
    void Scan_Pre_Frame(std::uint64_t first_start, const std::uint8_t* header, std::uint64_t available);
    bool Foreign_Bytes_Before(std::uint64_t start) const;
    void Start_Frame(const Scan_Region& region, std::uint64_t at);
    void Start_Frame_At(const std::uint8_t* block, std::uint64_t position, std::uint64_t file_offset,
                        std::uint64_t available);
    void Open_Found_Frame(const Scan_Region& region, std::uint64_t at, std::uint64_t first_place);
    void Revoke_Touched_Block(std::uint64_t place);
    void Revoke_Block(std::uint64_t place, bool uncount);
    int Header_Fits_On(const Scan_Region& region, std::uint64_t at, bool searching = false) const;
    void Flush_Carry();
    void Lose_Alignment(std::uint64_t search_from);
    void Count_Pending_Null_Blocks();
    void Keep_Carry(const Scan_Region& region, std::uint64_t resume);

    // Block scanners; block_index: the block's position in the frame (byte distance from its start / 80).
    void Keep_Pack_Values(std::uint64_t place);
    void Restore_Pack_Values(std::uint64_t place);
    void Scan_Channel_Header(const std::uint8_t* block);
    void Scan_Subcode(const std::uint8_t* block, std::uint64_t block_index);
    void Scan_Vaux(const std::uint8_t* block);
    void Scan_Audio(const std::uint8_t* block, std::uint64_t block_index);
    void Apply_Recorded_Date(std::uint8_t day, std::uint8_t month, std::uint8_t year);
    void Apply_Recorded_Time(std::uint8_t frames, std::uint8_t seconds, std::uint8_t minutes, std::uint8_t hours);
    void Caption_Pack(const std::uint8_t* block, const std::uint8_t* pack);

    // Report parts.
    bool Frame_Is_525_60() const;
    std::int64_t Frame_Time(std::uint64_t count_525_60, std::uint64_t count_625_50) const;
    void Set_Frame_Times();
    void Send_Stream_Info();
    void Evaluate_Tracks();
    void Open_Ranges_If_Empty(const vosk::WideString& absolute_time);
    void Give_First_Range_Text(Range_Text Discontinuity_Range::*field, const vosk::WideString& text);
    void Build_Extra_Data();
    void End_Frame();
    // The summary texts of counters (this stream's, or a sequence's) over a count of frames.
    void Compose_Summary(const DvDif_Analysis_State& counts, std::uint64_t frames, vosk::WideString& short_text,
                         vosk::WideString& full_text);

    DvDif_Analysis_Host& Host;
    DvDif_Header_State& Dif;

    // Scratch of the frame report, kept to reuse their storage.
    vosk::WideString Row;
    vosk::WideString Error_Text;
    vosk::WideString Scratch;
    vosk::WideString Detail;
    std::string Error_Text_Local;
    std::vector<std::uint8_t> Extra_Data;
    std::vector<DvDif_Track_Candidate> Sorted_Candidates;
    std::array<std::uint64_t, 16> Audio_Table{};
    std::vector<std::uint8_t> Joined; // the carry followed by the first bytes of a new buffer
    bool Stopped_For_Demux = false;   // the last scan stopped at a pending demux frame end
    std::uint64_t Keep_From = 0;      // where the bytes the last scan step must see again begin
    // A piece of a sequence: the frames of the pieces before it, which its rows count on from, once asked; and
    // whether its counters went to the sequence's.
    std::uint64_t Row_Frame_Base = 0;
    bool Row_Frame_Base_Known = false;
    bool Added_To_Sequence = false;
};

} // namespace orbicle
