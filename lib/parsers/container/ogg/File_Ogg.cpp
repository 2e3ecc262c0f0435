// Ogg pages: synchronisation on two consecutive page starts, the page header and its lacing values, the packets
// handed to one File_Ogg_SubElement per serial number, the decision to read only the head and the tail of a large
// file, and the durations from the last granule positions.
#include "parsers/container/ogg/File_Ogg.h"

#include "parsers/audio/xiph/File_Opus.h"
#include "parsers/video/File_Theora.h"

#include "WideString.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace orbicle {

namespace {

constexpr std::uint8_t Capture_Pattern[4] = {'O', 'g', 'g', 'S'};

bool Is_Capture_Pattern(const std::uint8_t* bytes) {
    return std::memcmp(bytes, Capture_Pattern, 4) == 0;
}

vosk::WideString Hex_Text(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value, 16);
}

} // namespace

File_Ogg::File_Ogg() {
    Parser_Label = "OGG";
    Must_Synchronise = true;
}

File_Ogg::~File_Ogg() = default;

bool File_Ogg::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "RIFF", 4) == 0) {
        Request_Finish("OGG");
        return false;
    }
    return true;
}

bool File_Ogg::Find_Sync() {
    while (Buffer_Cursor + 4 <= Buffer_Length) {
        const std::uint8_t* from = Buffer_Data + Buffer_Cursor;
        const void* found = std::memchr(from, 'O', Buffer_Length - 3 - Buffer_Cursor);
        if (!found) {
            Buffer_Cursor = Buffer_Length - 3;
            break;
        }
        Buffer_Cursor = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data);
        const std::uint8_t* candidate = Buffer_Data + Buffer_Cursor;
        if (!Is_Capture_Pattern(candidate)) {
            ++Buffer_Cursor;
            continue;
        }
        const std::uint64_t held = Buffer_Length - Buffer_Cursor;
        if (held < 27 || held <= 27 + std::uint64_t{candidate[26]}) return false;
        const std::uint8_t segments = candidate[26];
        std::uint64_t next = 27 + std::uint64_t{segments};
        for (std::uint8_t i = 0; i < segments; ++i)
            next += candidate[27 + i];
        if (held < next + 4) return false;
        if (Is_Capture_Pattern(candidate + next)) return true;
        ++Buffer_Cursor;
    }
    // The tail may be the beginning of a page start.
    while (Buffer_Cursor < Buffer_Length) {
        const std::uint64_t left = Buffer_Length - Buffer_Cursor;
        if (std::memcmp(Buffer_Data + Buffer_Cursor, Capture_Pattern, left) == 0) return false;
        ++Buffer_Cursor;
    }
    return false;
}

bool File_Ogg::Check_Sync() {
    if (Buffer_Cursor + 4 > Buffer_Length) return false;
    if (!Is_Capture_Pattern(Buffer_Data + Buffer_Cursor)) In_Sync = false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Element headers

void File_Ogg::Read_Element_Header() {
    if (Length_Prefixed_Mode) {
        std::uint16_t size = 0;
        Read_UInt16_BE(size, "Size");
        Packet_Sizes.assign(1, size);
        Last_Packet_Complete = true;
        Set_Header_Code_Named(0, "0");
        Set_Header_Size(std::uint64_t{size} + 2);
    } else if (Laced_Block_Mode) {
        Read_Laced_Block_Header();
    } else {
        Read_Page_Header();
    }
}

// The first block holds Xiph-laced packets: a count minus one, then the sizes of all but the last packet, each a
// sum of bytes up to the first one below 255. Every later block is a single packet.
void File_Ogg::Read_Laced_Block_Header() {
    const std::uint64_t element_size = Element_Data_Size;
    Last_Packet_Complete = true;
    Set_Header_Code_Named(0, "0");
    if (First_Block_Done) {
        Packet_Sizes.assign(1, element_size);
        Set_Header_Size(element_size);
        return;
    }
    First_Block_Done = true;
    Packet_Sizes.clear();
    std::uint8_t count = 0;
    Read_UInt8(count, "Number of frames minus one");
    std::uint64_t sum = 0;
    for (std::uint8_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint64_t total = 0;
        std::uint8_t size = 255;
        while (size == 255 && Is_Element_Usable()) {
            Read_UInt8(size, "Size");
            total += size;
        }
        Trace_FieldInfo_Add_UInt64(total);
        Packet_Sizes.push_back(total);
        sum += total;
    }
    Packet_Sizes.push_back(element_size > sum + 1 ? element_size - sum - 1 : 0);
    Set_Header_Size(element_size);
}

void File_Ogg::Read_Page_Header() {
    // The header must be held whole before it is read.
    const std::uint64_t held = Getter_Bytes_Left();
    if (held < 27 || held < 27 + std::uint64_t{Getter_Position()[26]}) {
        Mark_Element_Waiting();
        return;
    }
    std::uint8_t flags = 0;
    std::uint64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint8_t segments = 0;
    Skip_CharCode4("capture_pattern");
    Skip_UInt8("stream_structure_version");
    Read_UInt8(flags, "header_type_flag");
    Continued_Packet = (flags & 0x01) != 0;
    End_Of_Stream_Page = (flags & 0x04) != 0;
    Skip_Flag_Bit(flags, 0, "continued packet");
    Skip_Flag_Bit(flags, 1, "first page of logical bitstream (bos)");
    Skip_Flag_Bit(flags, 2, "last page of logical bitstream (eos)");
    Read_UInt64_LE(granule, "absolute granule position");
    Read_UInt32_LE(serial, "stream serial number");
    Skip_UInt32_LE("page sequence no");
    Skip_UInt32_LE("page checksum");
    Read_UInt8(segments, "page_segments");
    Packet_Sizes.assign(1, 0);
    std::uint64_t sum = 0;
    for (std::uint8_t i = 0; i < segments; ++i) {
        std::uint8_t lacing = 0;
        Read_UInt8(lacing, "packet lacing value");
        Packet_Sizes.back() += lacing;
        sum += lacing;
        if (lacing == 255) {
            Last_Packet_Complete = false;
        } else {
            Packet_Sizes.push_back(0);
            Last_Packet_Complete = true;
        }
    }
    if (Last_Packet_Complete) Packet_Sizes.pop_back();
    Set_Header_Code_Named_Wide(serial, Hex_Text(serial));
    Set_Header_Size(27 + std::uint64_t{segments} + sum);
    Ogg_Logical_Stream& stream = Logical_Stream(serial);
    // All ones: no packet ends on this page (RFC 3533, section 6), the position of the page before holds.
    if (granule != No_Value) stream.Last_Granule_Position = granule;
    if (End_Of_Stream_Page) stream.Ended = true;
}

Ogg_Logical_Stream& File_Ogg::Logical_Stream(std::uint64_t serial) {
    const auto [found, created] = Logical_Streams.try_emplace(serial);
    if (created) Page_Order.push_back(serial);
    return found->second;
}

// ---------------------------------------------------------------------------------------------------------------
// Payload

void File_Ogg::Read_Element_Payload() {
    ++Frame_Count;
    Ogg_Logical_Stream& stream = Logical_Stream(Current_Element_Code);
    // Each packet ends at a lacing value below 255 (RFC 3533, section 6), on this page or a later one.
    if (!Length_Prefixed_Mode && !Laced_Block_Mode)
        for (std::size_t i = 0; i < Packet_Sizes.size(); ++i) {
            stream.Pending_Bytes += Packet_Sizes[i];
            if (i + 1 == Packet_Sizes.size() && !Last_Packet_Complete) break;
            if (stream.Packets < 2) stream.Header_Bytes += stream.Pending_Bytes;
            stream.Packet_Bytes += stream.Pending_Bytes;
            stream.Pending_Bytes = 0;
            ++stream.Packets;
        }
    if (!stream.Parser) {
        if (Stop_Decided) return;
        stream.Parser = std::make_unique<File_Ogg_SubElement>();
        Start_Sub_Parser(stream.Parser.get());
        stream.Parser->Parent_Is_Sub = Is_Sub_Parser;
        ++Streams_Left;
    }
    File_Ogg_SubElement& sub = *stream.Parser;
    sub.Is_Multiple_Streams = Logical_Streams.size() > 1;

    if (stream.Is_Parsing) {
        for (std::size_t i = 0; i < Packet_Sizes.size(); ++i) {
            if (!Continued_Packet) {
                if (Getter_Bytes_Left() != 0) First_Packet_Byte = Getter_Position()[0];
                if (Trace_Level >= 1.0F)
                    Trace_ElementInfo_Add_WideString(vosk::Make_WideString_Int64u(First_Packet_Byte, 16));
            } else {
                Trace_ElementInfo_Add_Text("Continue");
            }
            const std::uint64_t length = std::min(Packet_Sizes[i], Getter_Bytes_Left());
            if (Continued_Packet || !sub.Is_Finished()) Feed_Sub_Parser(&sub, Getter_Position(), length);
            Element_Read_Offset += length;
            if (i + 1 < Packet_Sizes.size() || Last_Packet_Complete) Feed_Sub_Parser(&sub, nullptr, 0);
            Continued_Packet = false;
            const bool jump_pending = sub.Goto_Offset != No_Value;
            if (!Is_Accepted() && sub.Is_Accepted()) Accept_Parser("OGG");
            if (sub.Is_Finished() || (Getter_Bytes_Left() == 0 && End_Of_Stream_Page)) {
                --Streams_Left;
                stream.Is_Parsing = false;
                break;
            }
            if (jump_pending) break;
        }
    }
    if (!stream.Is_Parsing) Skip_Bytes(Getter_Bytes_Left(), "Data");

    if (!Stop_Decided) Decide_Stop();
    Unsuppress_Element();
}

// Every stream met so far is done, or the head of a large file was read: a sub-parser finishes, a file goes on
// with its tail, whose pages give the last granule positions.
void File_Ogg::Decide_Stop() {
    const std::uint64_t after = Source_Offset + Buffer_Cursor + Element_Data_Size;
    if ((Streams_Left != 0 || Counting_Opus_Packets()) && after <= Head_Limit) return;
    if (Is_Sub_Parser) {
        Request_Finish("OGG");
    } else if (Source_Size == No_Value || (Source_Size > after && Source_Size - after > Tail_Size)) {
        // A source of unknown size (standard input) cannot be read from its tail: the granule positions of the
        // head are not the ends of the streams that go on.
        if (Source_Size == No_Value)
            for (auto& [serial, stream] : Logical_Streams)
                if (!stream.Ended) stream.Last_Granule_Position = 0;
        Resync_After_Jump();
        Jump_From_End(Tail_Size, "OGG");
    }
    if (Goto_Offset != No_Value) {
        Tail_Jumped = true;
        for (auto& [serial, stream] : Logical_Streams)
            stream.Last_Granule_Position = 0;
    }
    Stop_Decided = true;
}

bool File_Ogg::Counting_Opus_Packets() const {
    // A file that the head holds whole: a longer one, or one of unknown size, would be read up to the head's limit
    // for nothing.
    if (Is_Sub_Parser || Source_Size == No_Value || Source_Size > Head_Limit) return false;
    bool opus_going_on = false;
    for (const auto& [serial, stream] : Logical_Streams) {
        if (!stream.Parser || stream.Parser->Stream_Kind != StreamKind::Audio) return false;
        if (!stream.Ended && dynamic_cast<const File_Opus*>(stream.Parser->Codec_Parser.get())) opus_going_on = true;
    }
    return opus_going_on;
}

// Every page of the stream read, up to its last: each packet after the identification and comment headers is an
// Opus packet (RFC 7845, section 3), and the stream's bytes are theirs.
void File_Ogg::Fill_Opus_Counts(const File_Ogg_SubElement& sub, const Ogg_Logical_Stream& stream) {
    if (Tail_Jumped || !stream.Ended || stream.Packets <= 2 || stream.Stream_Kind != StreamKind::Audio ||
        stream.Stream_Pos >= Count_Streams(StreamKind::Audio) ||
        !dynamic_cast<const File_Opus*>(sub.Codec_Parser.get()))
        return;
    if (Query_Field_By_Name_Ref(StreamKind::Audio, stream.Stream_Pos, "FrameCount").empty())
        Fill_Field_By_Name_UInt64(StreamKind::Audio, stream.Stream_Pos, "FrameCount", stream.Packets - 2);
    if (Query_Field_By_Name_Ref(StreamKind::Audio, stream.Stream_Pos, "StreamSize").empty())
        Fill_Field_By_Name_UInt64(StreamKind::Audio, stream.Stream_Pos, "StreamSize",
                                  stream.Packet_Bytes - stream.Header_Bytes);
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_Ogg::Populate_Streams() {
    for (const std::uint64_t serial : Page_Order) {
        Ogg_Logical_Stream& stream = Logical_Streams[serial];
        if (!stream.Parser) continue;
        File_Ogg_SubElement& sub = *stream.Parser;
        sub.Run_Fill();
        Import_All_Streams(sub);
        Import_Stream(sub, StreamKind::General, 0, 0);

        stream.Stream_Kind = sub.Stream_Kind;
        const bool has_kind = stream.Stream_Kind != StreamKind::None && Count_Streams(stream.Stream_Kind) != 0;
        stream.Stream_Pos = has_kind ? Count_Streams(stream.Stream_Kind) - 1 : No_Value;
        if (!Length_Prefixed_Mode && !Laced_Block_Mode) stream.Granule_Rate = sub.Granule_Rate;
        if (stream.Stream_Kind == StreamKind::Audio && stream.Granule_Rate == 0 && has_kind)
            stream.Granule_Rate =
                Query_Field_By_Name_Ref(StreamKind::Audio, stream.Stream_Pos, "SamplingRate").Parse_Int64u();

        if (Is_Sub_Parser) continue;
        if (stream.Last_Granule_Position != 0 && stream.Granule_Rate != 0 && stream.Stream_Kind == StreamKind::Audio &&
            has_kind) {
            const double ms =
                static_cast<double>(stream.Last_Granule_Position) * 1000 / static_cast<double>(stream.Granule_Rate);
            // A damaged granule position over a small rate gives no duration rather than one beyond the integers.
            if (ms + 0.5 < static_cast<double>(std::numeric_limits<std::int64_t>::max()))
                Fill_Field_By_Name_Int64(StreamKind::Audio, stream.Stream_Pos, "Duration",
                                         static_cast<std::int64_t>(std::floor(ms + 0.5)), 10, true);
        }
        if (stream.Last_Granule_Position != 0 && stream.Stream_Kind == StreamKind::Video && has_kind)
            Fill_Video_From_Granule(sub, stream);
        if (!has_kind) {
            stream.Stream_Kind = StreamKind::General;
            stream.Stream_Pos = 0;
        }
        if (Query_Field_By_Name_Ref(stream.Stream_Kind, stream.Stream_Pos, "ID").empty())
            Fill_Field_By_Name_UInt64(stream.Stream_Kind, stream.Stream_Pos, "ID", serial);
        vosk::WideString id = vosk::Make_WideString_Int64u(serial);
        id += u" (0x";
        id += Hex_Text(serial);
        id += u")";
        Fill_Field_By_Name(stream.Stream_Kind, stream.Stream_Pos, "ID/String", id, true);
    }
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Ogg", true);
    const bool audio_only = Count_Streams(StreamKind::Audio) != 0 && Count_Streams(StreamKind::Video) == 0;
    Fill_Field_By_Name(StreamKind::General, 0, "InternetMediaType", audio_only ? u"audio/ogg" : u"video/ogg", true);
}

void File_Ogg::Conclude_Streams() {
    for (const std::uint64_t serial : Page_Order) {
        Ogg_Logical_Stream& stream = Logical_Streams[serial];
        if (!stream.Parser) continue;
        File_Ogg_SubElement& sub = *stream.Parser;
        Finish_Sub_Parser(&sub);
        if (stream.Stream_Kind != StreamKind::None && stream.Stream_Kind != StreamKind::General &&
            stream.Stream_Pos != No_Value)
            Import_Stream(sub, stream.Stream_Kind, 0, stream.Stream_Pos);
        Import_Stream(sub, StreamKind::General, 0, 0);
        Fill_Opus_Counts(sub, stream);
    }
    if (!Source_Name.empty()) {
        Logical_Streams.clear();
        Page_Order.clear();
    }
}

// Theora's granule positions count the frames: the last page's gives the stream's frame count and duration.
void File_Ogg::Fill_Video_From_Granule(const File_Ogg_SubElement& sub, const Ogg_Logical_Stream& stream) {
    const auto* theora = dynamic_cast<const File_Theora*>(sub.Codec_Parser.get());
    if (!theora || theora->Frame_Rate_Numerator == 0 || theora->Frame_Rate_Denominator == 0) return;
    const std::uint64_t frames = theora->Frames_At_Granule(stream.Last_Granule_Position);
    if (frames == No_Value || frames == 0) return;
    const double ms =
        static_cast<double>(frames) * 1000 * theora->Frame_Rate_Denominator / theora->Frame_Rate_Numerator;
    if (!(ms + 0.5 < static_cast<double>(std::numeric_limits<std::int64_t>::max()))) return;
    Fill_Field_By_Name_UInt64(StreamKind::Video, stream.Stream_Pos, "FrameCount", frames, 10, true);
    Fill_Field_By_Name_Int64(StreamKind::Video, stream.Stream_Pos, "Duration",
                             static_cast<std::int64_t>(std::floor(ms + 0.5)), 10, true);
}

} // namespace orbicle
