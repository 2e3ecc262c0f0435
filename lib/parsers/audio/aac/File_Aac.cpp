// The AAC parser: its modes, the synchronisation on ADTS and LOAS, frame counting, the buffers of the modes
// without frame headers, and the stream fields (fill, update, finish).
#include "parsers/audio/aac/File_Aac.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "config/Mpeg4_Audio_Profiles.h"
#include "parsers/shared/Tag_Parsers.h"
#include "parsers/audio/Audio_Object_Types.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

// Recognises AAC as ADTS, LOAS or ADIF, or takes it as buffers without frame headers, and turns
// what the blocks hold into stream fields. Mode decides the path: ADTS and LOAS frames go through
// synchronisation, a completeness test, header and payload, while the other modes read whole
// buffers. A configuration or an ADIF header moves Mode on to Mode_Payload and leaves a copy of
// Infos, which replaces the findings of an unusable block and later completes missing fields.
// Counted frames are measured against Frames_To_Fill to time the fill, and the sizes gathered on
// the way give bit rate and duration at the end.
constexpr std::uint8_t Aac_Parser_Identifier = 0xA2;
constexpr std::uint8_t Aac_Trace_Layer = 8;

// Frames parsed before the fill when the creator does not say, by parse speed.
constexpr std::uint64_t Aac_Frames_To_Fill_Full = 128;
constexpr std::uint64_t Aac_Frames_To_Fill_Medium = 32;
constexpr std::uint64_t Aac_Frames_To_Fill_Low = 8;

// The mask keeps the low four bits of the sync word and the two layer bits, and ignores the MPEG
// version bit and the protection bit. So FF F1 and FF F9 both match, while FF FB, an MP3 header,
// fails because FB & F6 is F2. Two bytes must be readable.
bool Aac_Adts_Sync(const std::uint8_t* b) {
    return b[0] == 0xFF && (b[1] & 0xF6) == 0xF0;
}

// The sync word is 11 bits long, 56 and the top three bits of the next byte. The low five bits
// already belong to the length, so 56 E0 to 56 FF all match.
bool Aac_Latm_Sync(const std::uint8_t* b) {
    return b[0] == 0x56 && (b[1] & 0xE0) == 0xE0;
}

// The 13-bit length is spread over three bytes: two bits, eight bits, three bits. With b[3] = 40,
// b[4] = 2E and b[5] = 7F (hex) it is 0 + 368 + 3 = 371. The header is included in the count, and
// six bytes must be readable.
std::uint64_t Aac_Adts_Frame_Length(const std::uint8_t* b) {
    return (static_cast<std::uint64_t>(b[3] & 0x03) << 11) | (static_cast<std::uint64_t>(b[4]) << 3) | (b[5] >> 5);
}

// The 13-bit length covers only what follows the three header bytes, so callers add 3 to get from
// one frame to the next. Bytes 56 E1 20 give 256 + 32 = 288, a frame of 291 bytes.
std::uint64_t Aac_Latm_Length(const std::uint8_t* b) {
    return (static_cast<std::uint64_t>(b[1] & 0x1F) << 8) | b[2];
}

} // namespace

File_Aac::File_Aac() {
    Parser_Label = "AAC";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
    Stream_Id_Formats[0] = Aac_Parser_Identifier;
    Set_Trace_Layer(Aac_Trace_Layer);
    Must_Synchronise = true;
    Detection_Limit = Sync_Search_Bytes;
    Frame_Count_Counts_Frames = true;
    Value_Origin = 1;
    // A PES holds several frames: the frames' times, counted on from the packet's, tell its container where the
    // last packet ends.
    Uses_Container_Timing = true;
}

File_Aac::~File_Aac() = default;

// The setting of the file wins over the global one whenever the file has its own configuration.
float File_Aac::Aac_Parse_Speed() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

void File_Aac::Set_Info(const char* name, const std::string& value) {
    Infos[name].Decode_Utf8(value);
}

void File_Aac::Set_Info_General(const char* name, const std::string& value) {
    Infos_General[name].Decode_Utf8(value);
}

void File_Aac::Start_Input(std::uint64_t source_size) {
    File_Usac::Start_Input(source_size);
}

// Times from before a jump say nothing about the data after it. Left in place, an old PTS could be
// taken as First_PTS by Parse_Whole_Buffer while no frame is counted.
void File_Aac::Handle_Discontinuity() {
    Timing_Current.Applies_Until = No_Value;
    Timing_Current.PCR = No_Value;
    Timing_Current.PTS = No_Value;
    Timing_Current.DTS = No_Value;
    Timing_Current.Duration = No_Value;
    Timing_Current.Flags = 0;
}

// Whether a frame that ends at this buffer position ends where the audio does (before the trailing tags).
bool File_Aac::Ends_At_File_End(std::uint64_t buffer_position) const {
    // An unknown size answers false, and the second test keeps the subtraction from wrapping when
    // the tags are larger than the source. With a source of 10000 bytes, 128 bytes of tags and a
    // buffer that starts at 8192, only position 1680 matches, as 8192 + 1680 = 9872.
    return Source_Size != No_Value && Source_Size >= Trailing_Tags_Bytes &&
           Source_Offset + buffer_position == Source_Size - Trailing_Tags_Bytes;
}

// ---------------------------------------------------------------------------------------------------------------
// File start and synchronisation

bool File_Aac::Test_File_Header() {
    // Zero means the creator set no threshold. A speed of 0.5 or more then gives 128 frames, 0.3
    // up to 0.5 gives 32, and anything lower gives 8.
    if (Frames_To_Fill == 0) {
        const float speed = Aac_Parse_Speed();
        Frames_To_Fill = speed >= 0.5F   ? Aac_Frames_To_Fill_Full
                         : speed >= 0.3F ? Aac_Frames_To_Fill_Medium
                                         : Aac_Frames_To_Fill_Low;
    }
    // Only these modes have a sync word to look for. Configuration, payload and HEAACWAVEINFO data
    // start right at the buffer's first byte.
    Must_Synchronise = Mode == Mode_Unknown || Mode == Mode_ADTS || Mode == Mode_LATM;
    if (Mode == Mode_Unknown || Mode == Mode_ADIF || Mode == Mode_ADTS) {
        // The comparison below looks at the cursor alone, so tags ahead of the audio have to be
        // passed first. With fewer than four bytes left, the mode stays undecided and the method
        // returns false.
        if (!Parse_Tags()) return false;
        if (Buffer_Length < Buffer_Cursor + 4) return false;
        if (std::memcmp(Buffer_Data + Buffer_Cursor, "ADIF", 4) == 0) {
            Mode = Mode_ADIF;
            Must_Synchronise = false;
            Accept("ADIF");
        } else if (Mode == Mode_ADIF) {
            // The missing signature is fatal only when ADIF was asked for. An unknown or ADTS mode
            // goes on to the search for sync words.
            Reject("ADIF");
            return false;
        }
    }
    return true;
}

void File_Aac::Read_File_Header() {
    if (Mode != Mode_ADIF) return;
    Parse_adif_header();
    // The header is the configuration of the raw blocks that follow: an unusable block goes back to it.
    Infos_AudioSpecificConfig = Infos;
    // From here on the data is handled by Parse_Payload_Buffer. Mode no longer tells that it came
    // from an ADIF file, so Adif_Blocks keeps that for Conclude_Streams, which then drops the
    // frame count.
    Mode = Mode_Payload;
    Adif_Blocks = true;
}

bool File_Aac::Find_Sync() {
    if (Mode == Mode_Unknown || Mode == Mode_ADTS) {
        // A tag at the position is read by the tags part.
        bool tag = false;
        if (!Check_Tag_At(tag, 0)) return false;
        if (tag) return true;
    }
    switch (Mode) {
    case Mode_Unknown: {
        // The LATM search moves the cursor even when it fails. Without going back to the saved
        // position, the ADTS search would miss the bytes that were passed over.
        const std::uint64_t start = Buffer_Cursor;
        if (Find_Sync_Latm()) return true;
        Buffer_Cursor = start;
        return Find_Sync_Adts();
    }
    case Mode_ADTS:
        return Find_Sync_Adts();
    case Mode_LATM:
        return Find_Sync_Latm();
    default:
        return true;
    }
}

// Where a candidate may start in the buffer: a top-level parser that is not accepted searches its first
// Sync_Search_Bytes only, however large the buffers it is given.
std::uint64_t File_Aac::Search_End() const {
    if (Is_Sub_Parser || Is_Accepted()) return Buffer_Length;
    // The limit counts from the start of the stream, not of the buffer: with a limit of 1000 and
    // 600 bytes consumed, candidates may start in the first 400 bytes. Once the limit is used up
    // the result is 0, not a wrapped difference, and no candidate is tried.
    const std::uint64_t limit = Detection_Limit > Bytes_Consumed_Total ? Detection_Limit - Bytes_Consumed_Total : 0;
    return std::min(limit, Buffer_Length);
}

bool File_Aac::Find_Sync_Adts() {
    const std::uint8_t* b = Buffer_Data;
    const std::uint64_t length = Buffer_Length;
    const std::uint64_t search_end = Search_End();
    std::uint64_t c = Buffer_Cursor;
    // Six bytes are what the length field needs. Search_End is never above the buffer length, so
    // testing c against it first keeps length - c from wrapping. The memchr range stops five bytes
    // early for the same reason: a hit always has its whole length field in the buffer.
    while (c < search_end && length - c >= 6) {
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(b + c, 0xFF, length - c - 5));
        if (!found) {
            c = length - 5;
            break;
        }
        c = static_cast<std::uint64_t>(found - b);
        if (c >= search_end) break;
        // The four bits are the sampling frequency index, and 13 to 15 stand for no rate an ADTS
        // header can use. A third byte of 50 (hex) gives index 4, which is 44100 Hz.
        if (!Aac_Adts_Sync(b + c) || ((b[c + 2] >> 2) & 0x0F) >= 13) {
            ++c;
            continue;
        }
        // The candidate holds when the frames after it start where their lengths say.
        std::uint64_t position = c;
        bool accepted = false;
        bool waiting = false;
        // Up to three lengths are followed, each of which must lead to another sync word. From 100
        // with lengths 371, 372 and 370, sync words are expected at 471, 843 and 1213. Fewer are
        // enough when a frame ends exactly with a sub-parser's buffer or with the audio of the
        // file. Leaving the loop with neither flag set drops the candidate.
        for (int frame = 0; frame < 3 && !accepted && !waiting; ++frame) {
            const std::uint64_t size = Aac_Adts_Frame_Length(b + position);
            if (size < 8) break;
            std::uint64_t next = position + size;
            if ((Is_Sub_Parser && next == length) || Ends_At_File_End(next)) {
                accepted = true;
                break;
            }
            // The next sync word is not in the buffer yet. The candidate is neither kept nor
            // dropped: the cursor stays on it, so that the same test runs again with more data.
            if (next >= length || length - next < 2) {
                waiting = true;
                break;
            }
            // Zero bytes between frames are tolerated as padding. Check_Sync skips them too, so a
            // stream accepted here does not lose sync at the same spot later.
            while (next < length && b[next] == 0)
                ++next;
            if (Is_Sub_Parser && next == length) {
                accepted = true;
                break;
            }
            if (length - next < 2) {
                waiting = true;
                break;
            }
            // This is the test of Aac_Adts_Sync written for both bytes at once.
            if (((b[next] << 8 | b[next + 1]) & 0xFFF6) != 0xFFF0) break;
            if (frame == 2) {
                accepted = true;
                break;
            }
            // The next round reads the length field at this position, which takes six bytes.
            if (length - next < 6) {
                waiting = true;
                break;
            }
            position = next;
        }
        if (accepted) {
            // The chain of frames is proof enough to accept the parser at once. The LATM search
            // only sets the mode, and acceptance comes with the first usable frame.
            Buffer_Cursor = c;
            Mode = Mode_ADTS;
            Accept_Parser();
            return true;
        }
        if (waiting) {
            Buffer_Cursor = c;
            return false;
        }
        ++c;
    }
    // Out of data: the last bytes that may still begin a sync word are kept.
    if (c > length) c = length;
    // When no possible first byte is left, the cursor ends at the buffer length and the whole
    // buffer is given up.
    while (c < length && b[c] != 0xFF)
        ++c;
    Buffer_Cursor = c;
    return false;
}

// Works as the ADTS search does, with a shorter chain: a candidate needs two further sync words
// where its lengths lead, or an end of data that falls exactly on a frame's end. Success and
// failure both leave the loop, and the test after it tells them apart.
bool File_Aac::Find_Sync_Latm() {
    const std::uint8_t* b = Buffer_Data;
    const std::uint64_t length = Buffer_Length;
    const std::uint64_t search_end = Search_End();
    std::uint64_t c = Buffer_Cursor;
    while (c < search_end && length - c >= 3) {
        const auto* found = static_cast<const std::uint8_t*>(std::memchr(b + c, 0x56, length - c - 2));
        if (!found) {
            c = length - 2;
            break;
        }
        c = static_cast<std::uint64_t>(found - b);
        if (c >= search_end) break;
        if (!Aac_Latm_Sync(b + c)) {
            ++c;
            continue;
        }
        // The 3 is the header, which the length leaves out: a candidate at 10 with length 288 puts
        // the next frame at 301.
        const std::uint64_t next = c + Aac_Latm_Length(b + c) + 3;
        if ((Is_Sub_Parser && next == length) || Ends_At_File_End(next)) break;
        // Three bytes are needed at the next position to test its sync word and read its length.
        // Until they are there, the cursor waits on the candidate.
        if (next > length || length - next < 3) {
            Buffer_Cursor = c;
            return false;
        }
        if (!Aac_Latm_Sync(b + next)) {
            ++c;
            continue;
        }
        const std::uint64_t third = next + Aac_Latm_Length(b + next) + 3;
        if (Ends_At_File_End(third)) break;
        if (third > length || length - third < 3) {
            Buffer_Cursor = c;
            return false;
        }
        if (!Aac_Latm_Sync(b + third)) {
            ++c;
            continue;
        }
        break;
    }
    // After a search without a hit, c is length - 2, so the three-byte condition fails here. A
    // candidate at or beyond the search limit fails the first condition. Only a confirmed one
    // passes all three.
    if (c < search_end && length - c >= 3 && Aac_Latm_Sync(b + c)) {
        Buffer_Cursor = c;
        Mode = Mode_LATM;
        return true;
    }
    if (c > length) c = length;
    while (c < length && b[c] != 0x56)
        ++c;
    Buffer_Cursor = c;
    return false;
}

bool File_Aac::Check_Sync() {
    if (Mode == Mode_ADTS) {
        const bool parsed = Parse_Tags();
        // An unfinished tag holds the parser back only while the source has more to give or its
        // size is unknown. In the last buffer the check goes on with what is there.
        if ((!parsed || Is_Tag_Active()) && (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size))
            return false;
        if (Buffer_Cursor > Buffer_Length) return false;
        while (Buffer_Cursor < Buffer_Length && Buffer_Data[Buffer_Cursor] == 0)
            ++Buffer_Cursor;
        if (Buffer_Length - Buffer_Cursor < 2) return false;
        // The return value and In_Sync say different things: false asks for more bytes, while true
        // means the check is done and In_Sync holds its outcome. A lost sync is therefore reported
        // with true.
        if (!Aac_Adts_Sync(Buffer_Data + Buffer_Cursor)) In_Sync = false;
        return true;
    }
    if (Mode == Mode_LATM) {
        if (Buffer_Length < Buffer_Cursor + 2) return false;
        if (!Aac_Latm_Sync(Buffer_Data + Buffer_Cursor)) In_Sync = false;
        return true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

bool File_Aac::Test_Element_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Normally eight bytes are wanted. A bare seven-byte header is let through only when the audio
    // ends with this buffer, since no eighth byte will follow.
    if (Mode == Mode_ADTS) return held >= 8 || (held >= 7 && Ends_At_File_End(Buffer_Length));
    if (Mode == Mode_LATM) return held >= 3;
    return true;
}

void File_Aac::Read_Element_Header() {
    if (Mode == Mode_ADTS) {
        const std::uint64_t size = Aac_Adts_Frame_Length(Buffer_Data + Buffer_Cursor);
        // The length includes the seven header bytes, so a smaller value cannot describe a frame.
        // No header size is set in that case.
        if (size < 7) {
            Mark_Data_Untrusted("aac_frame_length is too small");
            return;
        }
        Set_Header_Code_Named(0, "adts_frame");
        Set_Header_Size(size);
        return;
    }
    if (Mode == Mode_LATM) {
        std::uint16_t size = 0;
        Begin_BitReading();
        // The 11 and 13 bits make up the three header bytes added to the size below.
        // Latm_Element_Size keeps the length without them.
        Skip_Bits_UInt16(11, "syncword");
        Read_Bits_UInt16(13, size, "audioMuxLengthBytes");
        End_BitReading();
        Latm_Element_Size = size;
        Set_Header_Code_Named(0, "LATM");
        Set_Header_Size(std::uint64_t(size) + 3);
        return;
    }
    Set_Header_Code_Named(0, "Unknown");
    Set_Header_Size(Buffer_Length - Buffer_Cursor);
}

void File_Aac::Count_Frame(std::uint64_t samples) {
    if (Stream_Clock_Rate == 0) {
        // No rate, no frame times; the frame still counts.
        ++Frame_Count;
        ++Frames_In_Block;
        // An unknown frame number stays unknown: adding one to No_Value would turn the marker into
        // something that looks like a number.
        if (Frame_Number != No_Value) ++Frame_Number;
        return;
    }
    Trace_Frame_Times(static_cast<std::int64_t>(samples), Frame_Time_PTS | Frame_Time_DTS);
}

void File_Aac::Read_Element_Payload() {
    const std::uint64_t frame_size = Header_Size + Element_Data_Size;
    // The cursor is already behind the header here, so the data size alone leads to the frame's
    // end. First_Sync_Offset below takes the header size off again for the same reason.
    const std::uint64_t frame_end = Buffer_Cursor + Element_Data_Size;
    Frame_Size_Min = std::min(Frame_Size_Min, frame_size);
    Frame_Size_Max = std::max(Frame_Size_Max, frame_size);

    Begin_BitReading();
    if (Mode == Mode_ADTS)
        Parse_adts_frame();
    else if (Mode == Mode_LATM)
        Parse_AudioMuxElement();
    End_BitReading();

    if (Is_Element_Usable()) {
        if (Ends_At_File_End(frame_end)) {
            // A short file would never reach the threshold, so its last frame lowers it. In a file
            // of 20 frames the threshold falls from 128 to 19, and the test at the end of the
            // method passes. Read_To_End records that the frames of a file were all counted, which
            // Conclude_Streams needs for the duration and frame count of a LOAS file.
            Frames_To_Fill = Frame_Count;
            Read_To_End = !Is_Sub_Parser;
        }
        // Whole LOAS frames, their headers with them, as an ADTS frame's length counts its header.
        if (Mode == Mode_LATM) Frame_Bytes_Total += frame_size;
        if (First_Sync_Offset == No_Value) First_Sync_Offset = Source_Offset + Buffer_Cursor - Header_Size;
        Accept_Parser();
        Count_Frame(Frame_Length);
        // The end of the audio is known from the first frame on: the trailing tags are looked for now.
        if (Mode == Mode_ADTS && !Trailing_Scan_Complete) {
            Scan_Trailing_Tags_And_Return(Source_Offset + frame_end);
            // A jump requested by the scan ends the method here, before the fill is considered.
            if (Goto_Offset != No_Value) return;
        }
    }

    // At speed 1 or more the frames are read to the end and no early fill happens here. Is_Filled
    // keeps the frames that still arrive afterwards from starting a second one.
    if (Frame_Count >= Frames_To_Fill && Aac_Parse_Speed() < 1 && (Mode == Mode_ADTS || Mode == Mode_LATM) &&
        !Is_Filled()) {
        Run_Fill();
        // After the last frame there is nothing left to synchronise on.
        if (!Ends_At_File_End(frame_end)) Resync_After_Jump();
        if (!Is_Sub_Parser) Finish_And_Search_Tags("AAC");
    }
}

bool File_Aac::Is_Frame_Complete() {
    if (Mode != Mode_ADTS && Mode != Mode_LATM) return true;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // The length field can be read only with six bytes for ADTS or three for LATM. With fewer, the
    // frame passes as complete only if the audio ends with this buffer.
    if (held < (Mode == Mode_ADTS ? 6 : 3)) return Ends_At_File_End(Buffer_Length);
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    const std::uint64_t size = Mode == Mode_ADTS ? Aac_Adts_Frame_Length(b) : Aac_Latm_Length(b) + 3;
    // A 371-byte frame with 200 bytes in the buffer has to wait. At the end of the audio the same
    // frame goes through cut short, as the rest will never come.
    if (size > held && !Ends_At_File_End(Buffer_Length)) return false;
    Flush_Demux_Data(true);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Buffers of the modes without frame headers

void File_Aac::Parse_Whole_Buffer() {
    if (Buffer_Length == 0 || Buffer_Cursor >= Buffer_Length) return;
    // This runs for each buffer until a frame is counted. The time of a configuration buffer thus
    // gives way to that of the first raw block, if the block has one.
    if (Frame_Count == 0) {
        if (Timing_Current.PTS != No_Value) First_PTS = Timing_Current.PTS;
        if (Per_File_Config) Macroblocks_Parse = Per_File_Config->Get_File_Macroblocks_Parse();
    }
    switch (Mode) {
    case Mode_AudioSpecificConfig:
        Parse_Config_Buffer();
        break;
    case Mode_Payload:
        Parse_Payload_Buffer();
        break;
    // Frames of these modes go through the element methods above. A buffer that arrives here is
    // only looked at for tags.
    case Mode_ADIF:
    case Mode_ADTS:
    case Mode_LATM:
        Parse_Tags_In_Buffer();
        break;
    case Mode_HEAACWAVEINFO:
        Parse_HeAacWaveInfo();
        break;
    default:
        // Parse_Payload_Buffer sets Mode_Unknown once a file has been filled, so the buffers after
        // that end up here and serve the tag search only.
        if (Frame_Count != 0) Finish_And_Search_Tags("AAC");
        break;
    }
}

// Closes an element opened over the whole buffer; what it held does not reach the buffer's own level, which the
// next buffer's elements would otherwise inherit.
void File_Aac::Pop_Buffer_Element() {
    Pop_Element();
    Element_Stack[Element_Depth].Untrusted = false;
    Element_Stack[Element_Depth].Waiting = false;
}

void File_Aac::Consume_Whole_Buffer() {
    // Whatever the parsing reached, the rest of the buffer counts as read. A block that stopped
    // early would otherwise leave bytes to be taken for the start of the next one.
    Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
}

void File_Aac::Parse_Config_Buffer() {
    Accept_Parser();
    Push_Element_Named("AudioSpecificConfig");
    Element_Stack[Element_Depth].Extent_Complete = true;
    Begin_BitReading();
    Parse_AudioSpecificConfig(0);
    End_BitReading();
    Pop_Buffer_Element();
    // The copy has two uses: Parse_Payload_Buffer returns to it after an unusable block, and
    // Populate_Streams takes from it the fields the frames did not set.
    Infos_AudioSpecificConfig = Infos;
    Mode = Mode_Payload;
    Consume_Whole_Buffer();
}

void File_Aac::Parse_Payload_Buffer() {
    const std::uint64_t access_unit_size = Buffer_Length - Buffer_Cursor;
    Push_Element_Named("Raw access unit");
    Element_Stack[Element_Depth].Extent_Complete = true;
    Begin_BitReading();
    payload(-1);
    // Bits left behind by the block are read as unknown data only when a buffer is known to hold
    // whole blocks.
    if (Blocks_Are_Whole && Bits_Left() != 0) Skip_Bits(Bits_Left(), "Unknown");
    End_BitReading();
    // This has to be asked before the element is closed, because afterwards the question would be
    // about the level of the buffer, whose flags Pop_Buffer_Element clears.
    const bool usable = Is_Element_Usable();
    Pop_Buffer_Element();
    Consume_Whole_Buffer();
    if (!usable) {
        // Fields set by a block that turned out unusable must not reach the stream. The block is
        // not counted, and its size does not enter the extremes.
        Infos = Infos_AudioSpecificConfig;
        return;
    }
    Access_Unit_Size_Min = std::min(Access_Unit_Size_Min, access_unit_size);
    Access_Unit_Size_Max = std::max(Access_Unit_Size_Max, access_unit_size);
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    Accept_Parser();
    if (Frame_Count < Frames_To_Fill) return;
    Run_Fill();
    // At full speed the blocks after the fill are still read and counted. Below it, a sub-parser
    // asks to finish, and a top-level parser drops to Mode_Unknown and looks for tags.
    if (Aac_Parse_Speed() >= 1) return;
    Resync_After_Jump();
    if (Is_Sub_Parser) {
        Request_Finish();
        return;
    }
    Mode = Mode_Unknown;
    Finish_And_Search_Tags("AAC");
}

void File_Aac::Parse_HeAacWaveInfo() {
    std::uint16_t payload_type = 0;
    std::uint16_t profile_level = 0;
    Push_Element_Named("HEAACWAVEINFO");
    Element_Stack[Element_Depth].Extent_Complete = true;
    Read_UInt16_LE(payload_type, "wPayloadType");
    Read_UInt16_LE(profile_level, "wAudioProfileLevelIndication");
    // Only the low byte of the 16-bit field is the indication: 0129 (hex) is described as 29.
    if (Trace_Active)
        Trace_FieldInfo_Add_String(Build_Mpeg4_Audio_Profile_Level_Text(static_cast<std::uint8_t>(profile_level)));
    Skip_UInt16_LE("wStructType");
    Skip_UInt16_LE("wReserved1");
    Skip_UInt32_LE("dwReserved2");
    const bool usable = Is_Element_Usable();
    Pop_Buffer_Element();
    if (!usable) {
        Consume_Whole_Buffer();
        Request_Finish();
        return;
    }
    // Only payload type 0, raw blocks, has an AudioSpecificConfig behind the 12 bytes of fixed
    // fields. For the other types what remains is skipped: with 20 bytes held and 12 read, that is
    // 8.
    if (payload_type != 0) {
        const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        if (held > Element_Read_Offset) Skip_Bytes(held - Element_Read_Offset, "(Unknown)");
    } else {
        Accept_Parser();
        Push_Element_Named("AudioSpecificConfig");
        Element_Stack[Element_Depth].Extent_Complete = true;
        Begin_BitReading();
        Parse_AudioSpecificConfig(0);
        End_BitReading();
        Pop_Buffer_Element();
        Infos_AudioSpecificConfig = Infos;
    }
    Consume_Whole_Buffer();
    switch (payload_type) {
    case 0:
        Mode = Mode_Payload;
        break;
    case 1:
        Mode = Mode_ADTS;
        // Test_File_Header turns synchronisation off for HEAACWAVEINFO, so it has to be turned on
        // again for the two types whose data carries sync words. Without it the frames would be
        // taken from wherever the buffer starts.
        Must_Synchronise = true;
        break;
    case 2:
        Mode = Mode_ADIF;
        break;
    case 3:
        Mode = Mode_LATM;
        Must_Synchronise = true;
        break;
    default:
        Request_Finish();
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Stream fields

void File_Aac::Declare_Streams() {
    // Numbered ADTS files (segments of one recording) are read as one stream; a few numbered songs are not one.
    if (Mode == Mode_ADTS && !Is_Sub_Parser) Detect_File_Sequence(24, vosk::WideString(), false);
    // An unset number starts at zero, which lets the guarded increments in Count_Frame and
    // Parse_Payload_Buffer take effect.
    if (Frame_Number == No_Value) Frame_Number = 0;
}

void File_Aac::Populate_Streams() {
    if (Mode == Mode_LATM) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"LATM", true);
        if (Is_Sub_Parser) Set_Info("MuxingMode", "LATM");
    }
    for (const auto& [name, value] : Infos_General)
        Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value, true);
    // The stream has to exist before the next count is taken, as the index is that count minus
    // one.
    Prepare_Stream(StreamKind::Audio);
    // The configuration's fields complete what the frames left: the frames' own findings (an implicit HE-AAC or
    // HE-AACv2 signalling) stay.
    for (const auto& [name, value] : Infos_AudioSpecificConfig)
        if (Infos[name].empty()) Infos[name] = value;
    const std::uint64_t audio = Count_Streams(StreamKind::Audio) - 1;
    for (const auto& [name, value] : Infos)
        if (!value.empty()) Fill_Field_By_Name(StreamKind::Audio, audio, name.c_str(), value, true);
    // A USAC frame length comes from its configuration only (none for a reserved coreSbrFrameLengthIndex).
    if (AudioObjectType != 42 && Query_Field_By_Name_Ref(StreamKind::Audio, audio, "SamplesPerFrame").empty()) {
        const vosk::WideString& format = Query_Field_By_Name_Ref(StreamKind::Audio, audio, "Format");
        const vosk::WideString& sbr = Query_Field_By_Name_Ref(StreamKind::Audio, audio, "Format_Settings_SBR");
        // Both rfind calls test for a prefix. With SBR the output has twice the samples of the
        // core frame, so a Frame_Length of 1024 is shown as 2048. The legacy display keeps 1024.
        const bool doubled = format.rfind(u"AAC", 0) == 0 && !Global_Config::Instance().Get_LegacyStreamDisplay() &&
                             sbr.rfind(u"Yes", 0) == 0;
        Fill_Field_By_Name_UInt64(StreamKind::Audio, audio, "SamplesPerFrame",
                                  std::uint64_t(Frame_Length) * (doubled ? 2 : 1));
    }
    if (Mode == Mode_ADTS) Merge_Tag_Streams();
    if (Gain_Control_Present) {
        Fill_Field_By_Name(StreamKind::Audio, audio, "GainControl_Present", u"Yes");
        Set_Field_Options(StreamKind::Audio, audio, "GainControl_Present", "N NTY");
    }
}

void File_Aac::Refresh_Streams() {
    // The bit rate below divides by Frame_Count and writes to stream 0, so both have to exist.
    if (Frame_Count == 0 || Count_Streams(StreamKind::Audio) == 0) return;
    if (Mode == Mode_ADTS) Set_Info("BitRate_Mode", Adts_Vbr ? "VBR" : "CBR");
    if ((Mode == Mode_ADTS || Mode == Mode_LATM) && Per_File_Config &&
        Per_File_Config->Get_File_RiskyBitRateEstimation() && !Adts_Vbr &&
        (Aac_Parse_Speed() < 1 || Source_Size == No_Value || Source_Offset + Buffer_Cursor < Source_Size) &&
        Frame_Length != 0 && Stream_Clock_Rate != 0) {
        // Frames per second times the average frame size in bits. At 48000 Hz with 1024 samples a
        // frame, 100 frames of 37100 bytes in total give 46.875 * 37100 * 8 / 100 = 139125 bit/s.
        const double bit_rate = static_cast<double>(Stream_Clock_Rate) / Frame_Length *
                                static_cast<double>(Frame_Bytes_Total) * 8 / static_cast<double>(Frame_Count);
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate", bit_rate, 0, true);
        // The duration is in milliseconds and counts from the first frame, not from tags ahead of
        // it: 1391250 bytes at 139125 bit/s give 80000. The comparison of size and offset keeps
        // the unsigned subtraction from wrapping.
        if (bit_rate > 0 && Source_Size != No_Value && First_Sync_Offset != No_Value && Source_Size > First_Sync_Offset)
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration",
                                     static_cast<double>(Source_Size - First_Sync_Offset) / bit_rate * 8 * 1000, 0,
                                     true);
    }
}

void File_Aac::Conclude_Streams() {
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    // ADIF blocks carry no length: the buffers of them counted here, and what the search for trailing tags met
    // after them, are no frames of the stream.
    if (Adif_Blocks) Frame_Count = 0;
    // Noise substitution in a channel stream of the last raw data block read.
    if (Section_Codebook_Record.Noise_Streams != 0) Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings", u"PNS");
    if (Mode == Mode_ADIF || Mode == Mode_ADTS || Mode == Mode_LATM) Fill_Stream_Sizes();
    const bool full = Aac_Parse_Speed() >= 1;
    if (Frame_Size_Max != 0) {
        // Rate and frame length are divisors below, so both must be known.
        const bool measurable = !Not_Parseable && Frame_Length != 0 && Stream_Clock_Rate != 0;
        // Padding makes the frames of a constant stream differ slightly, so up to 2 percent is
        // still constant. With a smallest frame of 370 bytes the border is 377.4: a largest of 377
        // passes, 378 makes the stream VBR.
        if (static_cast<double>(Frame_Size_Max) > static_cast<double>(Frame_Size_Min) * 1.02) {
            Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", u"VBR", true);
            if (full && measurable) {
                // The bit rate that one byte per frame stands for: 48000 * 8 / 1024 = 375, so a
                // smallest frame of 300 bytes gives a minimum of 112500 bit/s.
                const double per_byte = static_cast<double>(Stream_Clock_Rate) * 8 / Frame_Length;
                Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate_Minimum",
                                         static_cast<double>(Frame_Size_Min) * per_byte, 0, true);
                Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate_Maximum",
                                         static_cast<double>(Frame_Size_Max) * per_byte, 0, true);
                Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount", Frame_Length * Frame_Count, 10, true);
                Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration",
                                         static_cast<double>(Frame_Count) * Frame_Length * 1000 /
                                             static_cast<double>(Stream_Clock_Rate),
                                         0, true);
            }
        } else if (full) {
            // Equal sizes prove a constant rate only when the whole stream was read. After a
            // partial read nothing is claimed here.
            Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", u"CBR", true);
        }
        // A LOAS stream declares no rate: counted to its end, at any speed, its frames give its length, whatever
        // their sizes.
        if (Mode == Mode_LATM && measurable && (full || Read_To_End)) {
            // A variable stream read at full speed already got its duration above, so the same two
            // fields are not written again.
            if (Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Duration").empty()) {
                Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount", Frame_Length * Frame_Count, 10, true);
                Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Duration",
                                         static_cast<double>(Frame_Count) * Frame_Length * 1000 /
                                             static_cast<double>(Stream_Clock_Rate),
                                         0, true);
            }
            // A file's frames, all counted (in a container, the container counts them).
            if (Read_To_End || (full && !Is_Sub_Parser))
                Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "FrameCount", Frame_Count, 10, true);
        }
    }
    // Access units of sizes that differ as ADTS frames' would are a variable stream (a container's equal average
    // and maximum rates are only its encoder's target): its rate is never rounded to a standard one.
    if (Access_Unit_Size_Max != 0 &&
        static_cast<double>(Access_Unit_Size_Max) > static_cast<double>(Access_Unit_Size_Min) * 1.02)
        Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", u"VBR", true);
    // Read in part, an ADTS stream, or a LOAS file, gets the average rate of the frames read, as an MPEG audio
    // stream gets its header's: the stream's size then gives its duration. (The few frames a container hands over
    // before the fill, an encoder's quiet first ones among them, are no sample of a LOAS stream's rate.)
    if ((Mode == Mode_ADTS || (Mode == Mode_LATM && !Is_Sub_Parser)) && !full && Frame_Count != 0 &&
        Frame_Length != 0 && Stream_Clock_Rate != 0 && !Not_Parseable && Frame_Bytes_Total != 0 &&
        Query_Field_By_Name_Ref(StreamKind::Audio, 0, "BitRate").empty())
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate",
                                 static_cast<double>(Stream_Clock_Rate) / Frame_Length *
                                     static_cast<double>(Frame_Bytes_Total) * 8 / static_cast<double>(Frame_Count),
                                 0);
    // Gain control found in a block read after the fill.
    if (Gain_Control_Present && Query_Field_By_Name_Ref(StreamKind::Audio, 0, "GainControl_Present").empty()) {
        Fill_Field_By_Name(StreamKind::Audio, 0, "GainControl_Present", u"Yes");
        Set_Field_Options(StreamKind::Audio, 0, "GainControl_Present", "N NTY");
    }
    // A channel count of 0 from the ADTS side leaves the header without an answer, so the count
    // found while decoding is used, unless the field is already filled.
    if (Mode == Mode_ADTS && Adts_Channel_Count == 0 && Decoded_Channel_Count != 0 &&
        Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Channel(s)").empty())
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "Channel(s)", Decoded_Channel_Count);
    // This comes before the cross-check, which reads ProfileMask.
    if (AudioObjectType == 42 && ProfileMask == 0) ProfileMask = Profile_Usac_Unsignalled;
    // Any conformance field already present ends the method, so that neither the cross-check nor
    // the publishing is repeated on top of it.
    for (const char* name : {"ConformanceErrors", "ConformanceWarnings", "ConformanceInfos"})
        if (!Query_Field_By_Name_Ref(StreamKind::Audio, 0, name).empty()) return;
    if (AudioProfileLevel.Profile != 0xFF && AudioProfileLevel.Profile != 19) {
        const bool usac_profile = (ProfileMask & (Profile_Baseline_Usac | Profile_Extended_He_Aac)) != 0;
        // Profile and object type can disagree in both directions: USAC audio under a profile that
        // is not a USAC one, or another object type, such as 2, under a USAC profile.
        if ((AudioObjectType == 42 && !usac_profile) || (AudioObjectType != 42 && usac_profile)) {
            std::string text = "MP4 InitialObjectDescriptor audioProfileLevelIndication " +
                               Build_Audio_Profile_Level_Code_Text(AudioProfileLevel.Profile, AudioProfileLevel.Level) +
                               " does not permit MP4 AudioSpecificConfig audioObjectType " +
                               std::to_string(AudioObjectType);
            const std::string codec = Get_Audio_Object_Type_Codec_Name(AudioObjectType);
            if (!codec.empty()) text += " (" + codec + ")";
            Add_Compliance_Message("Crosscheck InitialObjectDescriptor audioProfileLevelIndication", text, 7, 0);
        }
    }
    // Reached with or without a message from the cross-check, so that messages collected earlier
    // during parsing are published as well.
    Publish_Compliance();
}

} // namespace orbicle
