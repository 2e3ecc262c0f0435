// File_MpegPs: MPEG program streams (ISO/IEC 11172-1 system streams, ISO/IEC 13818-1 program streams, DVD VOB
// files) and bare PES streams. It synchronises on start codes (0x000001 and a stream_id of 0xB9 or more), reads each
// start code with its PES header as one element, keeps one record per stream_id with the first and last time
// stamps, and turns the records into output streams with their delays and durations. Packets of streams nobody
// wants any more are passed over from their length fields alone (Check_Sync).
#pragma once

#include "framework/File__Analyze.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace orbicle {

struct Mpeg4_SL_Config;

// Below parse speed 1, the windows that program and transport streams read at their start and before their end
// hold at most this much each.
inline constexpr std::uint64_t Mpeg_Window_Below_Full_Speed = 0x1000000; // 16 MiB

// A time stamp with the file offset of the packet that carried it; all ones means unknown.
struct MpegPs_Timestamp {
    std::uint64_t Offset = No_Value;
    std::uint64_t Value = No_Value;
    bool Known() const { return Value != No_Value; }
};

// What the parser knows of one stream_id (or private stream 1 sub-stream, or stream_id_extension).
struct MpegPs_Stream {
    bool Parse_Payload = false;
    bool Want_Start_Timestamp = false;
    bool Want_End_Timestamp = false;
    StreamKind Stream_Kind = StreamKind::None;
    std::uint64_t Stream_Position = 0;
    std::uint64_t Stream_Count = 0;
    std::uint8_t Stream_Type = 0;
    std::uint32_t Program_Registration = 0;
    std::uint32_t Stream_Registration = 0;
    std::uint8_t Descriptor_Tag = 0;
    std::vector<std::unique_ptr<File__Analyze>> Parsers; // candidates, side by side until one is kept
    MpegPs_Timestamp Start_Pts, Start_Dts, End_Pts, End_Dts;
    // The end times come from the stream parser, which moves them past each frame it reads: they already hold the
    // last frame's duration.
    bool End_Past_Last_Frame = false;
    std::uint64_t Packet_Count = 0;
    std::uint64_t Stream_Order = No_Value;
    std::uint64_t First_Packet_Order = No_Value;
    bool Is_Filled = false;
};

// The records of one id space (stream_id, private stream 1 sub-stream id or stream_id_extension), each made at its
// first use: a stream uses a few of the 256 ids, and a transport stream runs one program-stream parser per PES PID,
// so 768 records made up front cost more than a short stream's parse. Iteration visits the made records in id
// order; a record never made is a default one, which no pass over the records changes or reads into a stream.
class MpegPs_Stream_Table {
public:
    static constexpr std::size_t Id_Count = 256;

    // The record of the id, made when missing.
    MpegPs_Stream& operator[](std::size_t id) {
        if (id < Slots.size() && Slots[id]) return *Slots[id];
        return Make(id);
    }
    // The record of the id, or a default record when it was never made (with the wanted flags of a preset id).
    const MpegPs_Stream& operator[](std::size_t id) const;
    bool Has(std::size_t id) const { return id < Slots.size() && Slots[id] != nullptr; }
    // The first id from id on whose record has been made; Id_Count when there is none.
    std::size_t Next_Made(std::size_t id) const {
        while (id < Id_Count) {
            const std::uint64_t bits = Made_Bits[id / 64] >> (id % 64);
            if (bits != 0) return id + static_cast<std::size_t>(std::countr_zero(bits));
            id = (id / 64 + 1) * 64;
        }
        return Id_Count;
    }
    // Synchronised (Reset) or not: the record passes only run on a reset table.
    bool empty() const { return !Ready; }
    std::size_t size() const { return Ready ? Id_Count : 0; }
    // Forgets every record and preset: the table is ready, with no record made.
    void Reset();
    // The ids of the mask want their payload and both time stamps: the records made get the flags now, the others
    // when they are made (a PES input presets some fifty stream_ids, of which a stream uses one).
    void Preset_Wanted(const std::array<std::uint64_t, 4>& mask);
    // A discontinuity: the preset ids no longer want their start time stamp, as the made records.
    void Drop_Preset_Start_Timestamp() { Preset_Record.Want_Start_Timestamp = false; }

    template <class Record, class Table> class Iterator {
    public:
        Iterator(Table& table, std::size_t at) : Owner(table), At(table.Next_Made(at)) {}
        Record& operator*() const { return *Owner.Slots[At]; }
        Iterator& operator++() {
            At = Owner.Next_Made(At + 1);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return At != other.At; }

    private:
        Table& Owner;
        std::size_t At;
    };
    Iterator<MpegPs_Stream, MpegPs_Stream_Table> begin() { return {*this, 0}; }
    Iterator<MpegPs_Stream, MpegPs_Stream_Table> end() { return {*this, Id_Count}; }
    Iterator<const MpegPs_Stream, const MpegPs_Stream_Table> begin() const { return {*this, 0}; }
    Iterator<const MpegPs_Stream, const MpegPs_Stream_Table> end() const { return {*this, Id_Count}; }

private:
    // Records are made Chunk_Size at a time.
    static constexpr std::size_t Chunk_Size = 16;
    MpegPs_Stream& Make(std::size_t id);
    bool Is_Preset(std::size_t id) const { return (Preset_Bits[id / 64] >> (id % 64) & 1) != 0; }
    // Id_Count slots once a record is made, never resized after: references and iterators stay valid while
    // records are made. The records live in the chunks, which never move.
    std::vector<MpegPs_Stream*> Slots;
    std::vector<std::unique_ptr<MpegPs_Stream[]>> Chunks;
    std::size_t Chunk_Used = Chunk_Size;
    std::array<std::uint64_t, 4> Made_Bits{};   // by id: the record is made
    std::array<std::uint64_t, 4> Preset_Bits{}; // by id: made with the flags of Preset_Record
    MpegPs_Stream Preset_Record;                // only its wanted flags are read
    bool Ready = false;
};

// The demux buffer of an MVC sub-bitstream (stream_type 0x20 of a transport stream), shared with the parser of its
// base view (0x1B): the sub-bitstream's payloads wait here, one block per DTS, until the base view reaches a later
// DTS and hands the block out after its own packet.
struct MpegPs_Demux_Buffer {
    struct Block {
        std::uint64_t Dts = No_Value;
        std::vector<std::uint8_t> Data;
    };
    std::deque<Block> Blocks;
    std::uint64_t Held = 0; // storage of all blocks together, in bytes

    static constexpr std::uint64_t Held_Limit = 0x2000000; // 32 MiB
    // Appends a payload of the given DTS: to the last block when its DTS is the same, else to a new block whose
    // storage starts at the payload's size. A payload that would take the blocks past Held_Limit is dropped.
    void Append(std::uint64_t dts, const std::uint8_t* data, std::uint64_t size);
};

// How a creator hands the demux of packets over to a new stream parser when demux output is cut into frames.
enum class Demux_Handover : std::uint8_t {
    Full,        // the stream parser demuxes its frames and takes the packets one by one
    Levels_Only, // only the demux levels move
    None
};

// The stream parser classes the program-stream parser may choose for a stream, in probing order.
enum class Stream_Parser_Kind : std::uint8_t {
    Ac3,
    Ac4,
    Adts,
    Latm,
    Aac,
    AribStdB24B37,
    Avc,
    AvsV,
    Avs3V,
    Dts,
    Dirac,
    Hevc,
    Mpeg4v,
    Mpega,
    Mpegh3da,
    Mpegv,
    Pcm,
    Rle,
    SmpteSt0302,
    Vc1,
    Ancillary,
    Teletext,
    DvbSubtitle,
    Pgs,
    Ps2Audio,
    Unknown
};

Demux_Handover Get_Demux_Handover(Stream_Parser_Kind kind);

// What the choice of a stream's parsers looks at.
struct Stream_Parser_Choice {
    enum class Handler : std::uint8_t { Video, Audio, Extension, Private1 } Kind = Handler::Audio;
    bool Pes_Input = false;
    std::uint8_t Stream_Type = 0;           // the record's (or the transport's, with PES input)
    std::uint8_t Transport_Stream_Type = 0; // chooses the PCM class
    std::uint32_t Stream_Registration = 0;  // the transport's (PES input) or the program stream map's
    std::uint32_t Program_Registration = 0;
    std::uint8_t Descriptor_Tag = 0;
    bool From_Map = false;        // a program stream map described the stream
    std::uint8_t Sub_Id = 0;      // private stream 1 sub-stream id, or stream_id_extension
    bool Dvd_Sub_Headers = false; // private stream 1 with DVD-style sub-stream headers
    const std::uint8_t* Payload = nullptr;
    std::uint64_t Payload_Size = 0;
};

// The classes to try for a new stream, first candidate first (empty: none known).
std::vector<Stream_Parser_Kind> Choose_Stream_Parsers(const Stream_Parser_Choice& choice);

// A DVD title set's first file that the following numbered files continue: a name ending in "1.VOB" and a size
// just below 1 GiB.
bool Is_Dvd_Title_Set_Start(const vosk::WideString& name, std::uint64_t size);

// The name of a stream_id_extension value (ISO/IEC 13818-1 table 2-27); empty when it has none.
const char* Get_Stream_Id_Extension_Name(std::uint8_t value);

class File_MpegPs : public File__Analyze {
public:
    File_MpegPs();
    ~File_MpegPs() override;

    // Set by a transport-stream parent before the first byte.
    bool Pes_Input = false;
    std::uint8_t Transport_Stream_Type = 0;
    std::uint32_t Transport_Program_Registration = 0;
    std::uint32_t Transport_Stream_Registration = 0;
    std::uint8_t Transport_Descriptor_Tag = 0;
    std::uint8_t Mpeg_Version = 0; // 0 unknown, 1 MPEG-1, 2 MPEG-2 PES headers
    bool Want_Start_Timestamps = true;
    bool Inside_Arib_Captions = false;
    bool Has_Timestamps = false;
    // Used when the parser runs without an analysis configuration.
    bool Timestamps_Near_Zero = false;

    std::uint8_t Private1_Sub_Id = 0;
    std::uint64_t Private1_Header_Size = 0;
    bool Private1_Has_Sub_Headers = false;
    std::uint8_t Awaited_Video = 255, Awaited_Audio = 255, Awaited_Private1 = 255, Awaited_Private2 = 255,
                 Awaited_Extension = 255, Awaited_Sl = 255;
    std::uint32_t Program_Mux_Rate = 0xFFFFFFFFu;
    MpegPs_Stream_Table Main_Streams, Private1_Streams, Extension_Streams;
    std::uint8_t Stream_Id = 0;
    std::uint64_t Analysis_Window = 0x800000;
    std::uint8_t Stream_Id_Extension = 0x55;
    std::vector<std::uint64_t> Video_Pts_List;
    std::uint64_t Private1_Extra_Entries = 0, Private1_Order_Counter = 0, First_Packet_Counter = 0;

    // Creators: one per stream parser class; each answers null while its class is not part of the build.
    std::unique_ptr<File__Analyze> Create_Ac3_Parser();
    std::unique_ptr<File__Analyze> Create_Ac4_Parser();
    // The AAC creators are the candidates of SL-packetized streams too.
    virtual std::unique_ptr<File__Analyze> Create_Adts_Parser();
    virtual std::unique_ptr<File__Analyze> Create_Latm_Parser();
    std::unique_ptr<File__Analyze> Create_AribStdB24B37_Parser(bool ccis);
    std::unique_ptr<File__Analyze> Create_Avc_Parser();
    std::unique_ptr<File__Analyze> Create_AvsV_Parser();
    std::unique_ptr<File__Analyze> Create_Avs3V_Parser();
    std::unique_ptr<File__Analyze> Create_Dts_Parser();
    std::unique_ptr<File__Analyze> Create_Dirac_Parser();
    std::unique_ptr<File__Analyze> Create_Hevc_Parser();
    std::unique_ptr<File__Analyze> Create_Mpeg4v_Parser();
    std::unique_ptr<File__Analyze> Create_Mpega_Parser();
    std::unique_ptr<File__Analyze> Create_Mpegh3da_Parser();
    std::unique_ptr<File__Analyze> Create_Mpegv_Parser();
    std::unique_ptr<File__Analyze> Create_Pcm_Parser();
    std::unique_ptr<File__Analyze> Create_Rle_Parser();
    std::unique_ptr<File__Analyze> Create_SmpteSt0302_Parser();
    std::unique_ptr<File__Analyze> Create_Vc1_Parser();
    // The creator of the kind, followed by the demux hand-over of its class.
    std::unique_ptr<File__Analyze> Create_Parser(Stream_Parser_Kind kind);
    // With "file_demux_unpacketize" on, moves the demux of packets from this parser to a new stream parser.
    void Hand_Over_Demux(File__Analyze& parser, Demux_Handover how);

    // Set by a transport-stream parent when demux output is on: the buffer an MVC sub-bitstream shares with its base
    // view.
    std::shared_ptr<MpegPs_Demux_Buffer> Substream_Demux_Buffer;
    // The stream whose first parser is fed again at the start of the next buffer, after a feed that sent a demux
    // event in packet-by-packet delivery: table 0 main, 1 private stream 1, 2 extension; 255 none.
    std::uint8_t Demux_Resume_Table = 255;
    std::uint8_t Demux_Resume_Id = 0;

    // Set by a transport-stream parent for an SL-packetized stream (stream_id 0xFA): the parser and the SL
    // configuration that the initial object descriptor gave for the stream. The parser is taken at the first
    // packet; the configuration lays out every SL packet header.
    std::unique_ptr<File__Analyze> Transport_Es_Parser;
    std::unique_ptr<Mpeg4_SL_Config> Sl_Config;
    bool Sl_Last_Au_End = true; // accessUnitEndFlag of the previous SL packet

    // Every jump or resynchronisation: end time stamps are unknown again and system headers are no longer read.
    void Handle_Discontinuity() override;
    // The longest presentation span of this parser's streams (90 kHz ticks), No_Value when none is known; read by
    // a transport-stream parent once the streams are concluded.
    std::uint64_t Longest_Presentation_Span();
    // Duplicate-output queries go to the stream parsers of the main table, in id order: the first non-zero answer.
    std::uint64_t Get_Duplicate_Output_By_Index(std::uint64_t index) override;
    std::uint64_t Get_Duplicate_Output_By_Name(const vosk::WideString& target) override;

protected:
    bool Test_File_Header() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    void Declare_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    void Finish_Buffer() override;
    void Parse_Whole_Buffer() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Needs_Second_Pass() override;
    void Populate_Streams() override;
    void Refresh_Streams() override;
    void Conclude_Streams() override;

private:
    std::unique_ptr<File__Analyze> Create_Parser_Of(Stream_Parser_Kind kind);

    // File_MpegPs.cpp
    bool Quick_Skip_Unwanted();
    std::uint64_t Next_Start_Code(std::uint64_t from) const; // buffer position, or No_Value
    bool Size_To_Next_Start_Code(std::uint64_t from);
    void Read_Pes_Packet_Header();
    void Read_Pes_Header_Mpeg1();
    void Read_Pes_Header_Mpeg2();
    bool Read_Timestamp(bool is_dts, std::uint64_t packet_offset);
    void Read_Pes_Private_Data();
    static void Set_Ccis_Block_Next(File__Analyze& caption_parser); // tells an ARIB caption parser a block follows
    void Store_Timestamp(bool is_dts, std::uint64_t value, std::uint64_t packet_offset);
    void Accept_Program_Stream(); // accepted as "MPEG-PS", General "Format" for a top-level parser
    void Set_Awaited(std::uint8_t count);
    void Read_Pack_Header();
    std::uint64_t Read_Pack_Fields_Traced(bool mpeg2);
    void Read_System_Header();
    void Read_Program_Stream_Map();
    void Read_Private_Stream_1();
    void Read_Private_Stream_2();
    void Read_Dv_A1();
    void Read_Audio_Video(bool video);
    void Read_Extension_Stream();
    // File_MpegPs_Sl.cpp
    void Read_Sl_Packetized_Stream();
    void Read_Sl_Packet_Header();
    void Skip_Sl_Bits(std::uint8_t count, const char* name);
    void Start_Sl_Parsers(MpegPs_Stream& record);
    void Take_Header_Timestamps(MpegPs_Stream& record);
    void Feed_Parsers(MpegPs_Stream& record, std::uint8_t& awaited);
    void Demux_Substream(std::uint64_t dts, const std::uint8_t* data, std::uint64_t size);
    // A sub-stream of the current packet as one more level of the demux stream-id path (two hexadecimal digits),
    // while the sub-stream's parsers are started or its data is sent; removed again by the pop.
    void Push_Stream_Id_Level(std::uint8_t id);
    void Pop_Stream_Id_Level();
    void Emit_Sub_Stream_Demux_Event(std::uint8_t id, const std::uint8_t* data, std::uint64_t size,
                                     std::uint8_t content_type = 0);
    // The resume point, when the feed just made sent a demux event in packet-by-packet delivery.
    void Remember_Demux_Resume(std::uint8_t table, std::uint8_t id);
    void Trace_Timestamp_Fields(bool is_dts, std::uint8_t prefix);
    void Trace_Pes_Fixed_Fields();
    void Read_Pes_Optional_Fields(std::uint8_t flags, std::uint64_t header_end);
    void Read_Pes_Extension(std::uint64_t header_end);
    void Read_System_Header_Entry(std::uint64_t& order);

    void Gather_Title_Set();

    // File_MpegPs_Streams.cpp
    void Choose_Parsers(MpegPs_Stream& record, Stream_Parser_Choice::Handler handler);
    void Check_Frame_Rate();
    void Fill_Record(std::uint8_t id, MpegPs_Stream& record, int table);
    void Fill_Ids(std::uint8_t id, MpegPs_Stream& record, int table, StreamKind kind, std::uint64_t first,
                  std::uint64_t count);
    void Conclude_Record(std::uint8_t id, MpegPs_Stream& record, int table);
    void Join_Caption_Streams(const MpegPs_Stream& record, File__Analyze& parser, int table);
    void Fill_Duration(MpegPs_Stream& record);
    // The time a stream's packets span, from its first to its last time stamp (DTS when known, else PTS), with the
    // last frame's duration when its frame rate is known, in 90 kHz ticks; No_Value when not known or not plausible.
    std::uint64_t Presentation_Span(const MpegPs_Stream& record);

    // Time stamps of the current packet's header, for the private stream 1 sub-stream records.
    MpegPs_Timestamp Header_Pts, Header_Dts;
    std::uint64_t Search_From = No_Value;         // source offset where a waiting start-code search goes on
    std::uint64_t Pushed_Element_Code = No_Value; // the packet's code while a sub-stream level is pushed
};

} // namespace orbicle
