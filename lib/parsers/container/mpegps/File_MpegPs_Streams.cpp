// Program-stream parser: the stream parsers chosen for each stream, and the streams made from the records at fill
// and conclusion (identifiers, formats named by the stream type, delays, durations, orders).
#include "parsers/container/mpegps/File_MpegPs.h"

#include "parsers/container/mpegts/Mpeg_Psi_Names.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace orbicle {

namespace {

// Turns the records collected for program-stream identifiers into output streams. Choose_Parsers
// gives a record its candidate parsers; Populate_Streams then has Fill_Record create the streams
// and Fill_Ids write their identifiers, formats and delays. Conclude_Streams runs later, retries
// records that still have no stream, imports the parsers' final fields and adds orders and
// durations. The three tables (main, private stream 1, extension) are told apart by the numbers 0,
// 1 and 2, and a record's Stream_Kind, Stream_Position and Stream_Count carry the result of the
// fill to the conclusion.
constexpr std::uint64_t Wrap = 0x200000000ULL;      // 2^33
// Half the range of the 33-bit time stamps. Fill_Duration takes a start above it with an end below
// it as one pass through zero.
constexpr std::uint64_t Half_Wrap = 0x100000000ULL; // 2^32

// The order matters: when one record yields streams of several kinds, the first kind listed here
// becomes the record's own.
constexpr StreamKind Output_Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                       StreamKind::Other, StreamKind::Image, StreamKind::Menu};

// The ID and ID/String of a private stream 1 sub-stream or an extension stream: "189-128", "189 (0xBD)-128 (0x80)";
// the main stream_id alone for id 0.
std::pair<vosk::WideString, vosk::WideString> Sub_Stream_Ids(std::uint8_t main_id, std::uint8_t id) {
    // Two texts grow side by side, a plain decimal one for ID and one with the hexadecimal form
    // for ID/String.
    vosk::WideString text = vosk::Make_WideString_Int64u(main_id);
    vosk::WideString shown = File__Analyze::Format_UInt8_DecimalHex(main_id);
    if (id != 0) {
        text += u"-";
        text += vosk::Make_WideString_Int64u(id);
        shown += u"-";
        shown += File__Analyze::Format_UInt8_DecimalHex(id);
    }
    return {text, shown};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Creators. The stream parser classes come with their own builds: until then each creator answers null, and the
// stream keeps the format its stream type names.

std::unique_ptr<File__Analyze> File_MpegPs::Create_Ac3_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Ac4_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Adts_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Latm_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Avc_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Avs3V_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Dts_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Dirac_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Hevc_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpeg4v_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpega_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpegh3da_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpegv_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Pcm_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Rle_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_SmpteSt0302_Parser() {
    return nullptr;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Vc1_Parser() {
    return nullptr;
}

// The candidates of a new stream by its stream type; a null answer (class not built) adds nothing.
void File_MpegPs::Choose_Parsers(MpegPs_Stream& record, bool video, bool audio) {
    // Candidates are pushed in order of preference, since Fill_Record and Conclude_Record take
    // their data from Parsers[0]. Video wins if both flags are set, and with neither flag a mixed
    // list is tried.
    std::vector<std::unique_ptr<File__Analyze>> list;
    if (video) {
        switch (record.Stream_Type) {
        case 0x01:
        case 0x02:
        case 0x80:
            list.push_back(Create_Mpegv_Parser());
            break;
        case 0x10:
            list.push_back(Create_Mpeg4v_Parser());
            break;
        case 0x1B:
            list.push_back(Create_Avc_Parser());
            break;
        case 0x24:
        case 0x27:
            list.push_back(Create_Hevc_Parser());
            break;
        default:
            // The stream type does not settle the video format, so several parsers become
            // candidates.
            list.push_back(Create_Mpegv_Parser());
            list.push_back(Create_Avc_Parser());
            list.push_back(Create_Hevc_Parser());
            list.push_back(Create_Mpeg4v_Parser());
            list.push_back(Create_Avs3V_Parser());
        }
    } else if (audio) {
        // Goes ahead of the general audio candidates, which are still added after it.
        if (record.Stream_Type == 0x2D) list.push_back(Create_Mpegh3da_Parser());
        list.push_back(Create_Ac3_Parser());
        list.push_back(Create_Ac4_Parser());
        list.push_back(Create_Dts_Parser());
        list.push_back(Create_Adts_Parser());
        list.push_back(Create_Latm_Parser());
        list.push_back(Create_Mpega_Parser());
    } else {
        list.push_back(Create_Dirac_Parser());
        list.push_back(Create_Vc1_Parser());
        list.push_back(Create_Ac3_Parser());
        list.push_back(Create_Dts_Parser());
    }
    for (auto& parser : list) {
        if (!parser) continue;
        // The parser is started while the list still owns it; the move afterwards leaves the
        // record as its owner.
        Start_Sub_Parser(parser.get());
        record.Parsers.push_back(std::move(parser));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fill

void File_MpegPs::Populate_Streams() {
    for (int table = 0; table < 3; ++table) {
        // The index in each table is the stream or sub-stream id. Main streams come first, so they
        // take the lower positions among the output streams of a kind.
        auto& records = table == 0 ? Main_Streams : table == 1 ? Private1_Streams : Extension_Streams;
        for (std::size_t id = 0; id < records.size(); ++id)
            Fill_Record(static_cast<std::uint8_t>(id), records[id], table);
    }
}

void File_MpegPs::Fill_Record(std::uint8_t id, MpegPs_Stream& record, int table) {
    // A kind other than None marks a record that already has its streams. Without this test a
    // second call would create them again.
    if (record.Stream_Kind != StreamKind::None) return;
    // The counts before anything is created show afterwards which streams belong to this record,
    // whichever of the ways below made them.
    std::uint64_t before[std::size(Output_Kinds)];
    for (std::size_t k = 0; k < std::size(Output_Kinds); ++k)
        before[k] = Count_Streams(Output_Kinds[k]);
    std::uint64_t made = 0;
    StreamKind last = StreamKind::None;
    // A parser that exists but has not accepted the data contributes nothing here, and the record
    // falls through to its stream type.
    if (!record.Parsers.empty() && record.Parsers[0]->Is_Accepted()) {
        File__Analyze& parser = *record.Parsers[0];
        Run_Fill_Of(&parser);
        made = Import_All_Streams(parser);
    }
    if (made == 0 && record.Stream_Type != 0) {
        bool sub_streams = false;
        // 0xBD is private stream 1, the carrier of the sub-streams. If any sub-stream has a
        // parser, the sub-streams stand for the content, and clearing the type keeps the carrier
        // from adding a stream of its own.
        if (id == 0xBD)
            for (const MpegPs_Stream& sub : Private1_Streams)
                sub_streams = sub_streams || !sub.Parsers.empty();
        if (sub_streams) {
            record.Stream_Type = 0;
        } else {
            const StreamKind kind = Get_Stream_Type_Kind(record.Stream_Type, 0);
            if (kind != StreamKind::None) {
                Create_Stream(kind);
                made = 1;
            }
        }
    }
    // Last resort for streams without an accepted parser or a usable type: the id ranges of MPEG
    // audio and video decide the kind. At least 17 packets are required, so a few stray packets do
    // not create a stream.
    if (made == 0 && record.Packet_Count > 16) {
        if (id >= 0xC0 && id <= 0xDF) {
            Create_Stream(StreamKind::Audio);
            made = 1;
        } else if (id >= 0xE0 && id <= 0xEF) {
            Create_Stream(StreamKind::Video);
            made = 1;
        }
    }
    record.Stream_Count = made;
    // Stream_Kind stays None here, which lets Conclude_Record try again once more data has been
    // seen.
    if (made == 0) return;
    for (std::size_t k = 0; k < std::size(Output_Kinds); ++k) {
        const std::uint64_t grown = Count_Streams(Output_Kinds[k]) - before[k];
        if (grown == 0) continue;
        // Despite its name, this keeps the first kind that grew. If a parser adds one video and
        // two text streams, the record becomes Video and the text streams only get their
        // identifiers.
        if (last == StreamKind::None) last = Output_Kinds[k];
        Fill_Ids(id, record, table, Output_Kinds[k], before[k], grown);
    }
    record.Stream_Kind = last;
    // New streams are appended, so the count before the fill is the position of the first new one.
    // With two video streams already present, the record's video is at position 2.
    record.Stream_Position = before[static_cast<std::size_t>(
        std::find(std::begin(Output_Kinds), std::end(Output_Kinds), last) - std::begin(Output_Kinds))];
}

void File_MpegPs::Fill_Ids(std::uint8_t id, MpegPs_Stream& record, int table, StreamKind kind, std::uint64_t first,
                           std::uint64_t count) {
    for (std::uint64_t q = 0; q < count; ++q) {
        const std::uint64_t position = first + q;
        if (table == 0) {
            Fill_Field_By_Name(kind, position, "ID", vosk::Make_WideString_Int64u(id), true);
            Fill_Field_By_Name(kind, position, "ID/String", Format_UInt8_DecimalHex(id), true);
        } else if (table == 1) {
            auto [text, shown] = Sub_Stream_Ids(0xBD, id);
            if (!record.Parsers.empty()) {
                // The q-th new stream of this kind is the parser's q-th. An identifier the parser
                // found itself is appended: sub-stream 0x80 with inner ID 1 becomes "189-128-1".
                const vosk::WideString inner = record.Parsers[0]->Query_Field_By_Name(kind, q, "ID");
                vosk::WideString inner_shown = record.Parsers[0]->Query_Field_By_Name(kind, q, "ID/String");
                if (inner_shown.empty()) inner_shown = inner;
                if (!inner.empty()) {
                    text += u"-";
                    text += inner;
                    shown += u"-";
                    shown += inner_shown;
                }
            }
            Fill_Field_By_Name(kind, position, "ID", text, true);
            Fill_Field_By_Name(kind, position, "ID/String", shown, true);
            // Id 0 stands for private stream 1 without a sub-stream number, so no muxing mode is
            // written for it.
            if (id != 0) Fill_Field_By_Name(kind, position, "MuxingMode", vosk::WideString(u"DVD-Video"), true);
        } else if (!Is_Sub_Parser) {
            const auto [text, shown] = Sub_Stream_Ids(0xFD, id);
            Fill_Field_By_Name(kind, position, "ID", text, true);
            Fill_Field_By_Name(kind, position, "ID/String", shown, true);
        }
        if (record.Stream_Type != 0) {
            // The stream type only fills gaps: a format or codec that came from the parser is
            // kept.
            if (Query_Field_By_Name(kind, position, "Format").empty())
                Fill_Field_By_Name_Text(kind, position, "Format", Get_Stream_Type_Format(record.Stream_Type, 0));
            if (Query_Field_By_Name(kind, position, "Codec").empty())
                Fill_Field_By_Name_Text(kind, position, "Codec", Get_Stream_Type_Codec_Id(record.Stream_Type, 0));
        }
        // The delay found inside the stream moves to the Delay_Original fields before the
        // container's delay is written. In the opposite order, the container's value would be
        // moved as if it were the original one.
        if (record.Start_Pts.Known()) {
            for (const auto& [from, to] :
                 {std::pair{"Delay", "Delay_Original"}, std::pair{"Delay_Source", "Delay_Original_Source"},
                  std::pair{"Delay_Settings", "Delay_Original_Settings"}}) {
                const vosk::WideString value = Query_Field_By_Name(kind, position, from);
                if (value.empty()) continue;
                Fill_Field_By_Name(kind, position, to, value, true);
                Clear_Field_By_Name(kind, position, from);
            }
            // Time stamps run at 90 kHz, so dividing by 90 gives milliseconds: a first PTS of
            // 48600 becomes 540.
            Fill_Field_By_Name_Float(kind, position, "Delay", static_cast<double>(record.Start_Pts.Value) / 90, 6,
                                     true);
            Fill_Field_By_Name(kind, position, "Delay_Source", vosk::WideString(u"Container"));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Conclusion

void File_MpegPs::Refresh_Streams() {
    for (auto* table : {&Main_Streams, &Private1_Streams, &Extension_Streams})
        for (MpegPs_Stream& record : *table)
            for (auto& parser : record.Parsers)
                Run_Update_Of(parser.get());
}

void File_MpegPs::Conclude_Streams() {
    // The loops below index each table from 0 to 255, so a non-empty Main_Streams has to mean that
    // all three tables hold 256 records.
    if (Main_Streams.empty()) return;
    for (std::size_t id = 0; id < 256; ++id)
        Conclude_Record(static_cast<std::uint8_t>(id), Main_Streams[id], 0);
    // The private sub-streams count their orders upward from that of 0xBD, so the counter starts
    // at zero for each conclusion.
    Private1_Order_Counter = 0;
    for (std::size_t id = 0; id < 256; ++id)
        Conclude_Record(static_cast<std::uint8_t>(id), Private1_Streams[id], 1);
    for (std::size_t id = 0; id < 256; ++id)
        Conclude_Record(static_cast<std::uint8_t>(id), Extension_Streams[id], 2);
}

void File_MpegPs::Conclude_Record(std::uint8_t id, MpegPs_Stream& record, int table) {
    // A second chance for records that the fill left without a stream, for instance because their
    // parser accepted late or the packet count was still too low.
    if (record.Stream_Kind == StreamKind::None) Fill_Record(id, record, table);
    if (record.Stream_Kind == StreamKind::None) return;
    const StreamKind kind = record.Stream_Kind;
    const std::uint64_t position = record.Stream_Position;
    if (!record.Parsers.empty()) {
        File__Analyze& parser = *record.Parsers[0];
        if (!parser.Is_Finished()) {
            // An unfinished parser is given an empty feed and then finished, before its streams
            // are read.
            Feed_Sub_Parser(&parser, nullptr, 0);
            Finish_Sub_Parser(&parser);
        }
        for (std::uint64_t k = 0; k < record.Stream_Count; ++k) {
            // The import may write the parser's own identifiers, so the composed ones, such as
            // "189-128", are saved before it and written back after it.
            const vosk::WideString saved_id = Query_Field_By_Name(kind, position + k, "ID");
            const vosk::WideString saved_shown = Query_Field_By_Name(kind, position + k, "ID/String");
            Import_Stream(parser, kind, k, position + k, true);
            Fill_Field_By_Name(kind, position + k, "ID", saved_id, true);
            Fill_Field_By_Name(kind, position + k, "ID/String", saved_shown, true);
        }
        // These fields describe the whole file, so they go from the parser's General stream to
        // this file's. Empty values are skipped.
        for (const char* name : {"LawRating", "Title", "Recorded_Date", "Encoded_Application",
                                 "Encoded_Application_CompanyName", "Encoded_Application_Name"}) {
            const vosk::WideString value = parser.Query_Field_By_Name(StreamKind::General, 0, name);
            if (!value.empty()) Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
        }
    }
    if (!Is_Sub_Parser) {
        std::uint64_t order = No_Value;
        if (table == 1) {
            // Successive sub-streams take successive orders until the counter reaches
            // Private1_Extra_Entries. With 0xBD at order 2 and one extra entry, the first
            // sub-stream gets 2 and the later ones 3. Sub-streams without output streams returned
            // earlier and use up no number.
            if (Main_Streams[0xBD].Stream_Order != No_Value)
                order = Main_Streams[0xBD].Stream_Order + Private1_Order_Counter;
            if (Private1_Extra_Entries != 0 && Private1_Order_Counter < Private1_Extra_Entries)
                ++Private1_Order_Counter;
        } else if (table == 2) {
            // Extension streams all share the order of 0xFD, their common stream_id.
            order = Main_Streams[0xFD].Stream_Order;
        } else {
            order = record.Stream_Order;
        }
        for (std::uint64_t k = 0; k < std::max<std::uint64_t>(record.Stream_Count, 1); ++k) {
            if (order != No_Value) Fill_Field_By_Name_UInt64(kind, position + k, "StreamOrder", order);
            if (record.First_Packet_Order != No_Value)
                Fill_Field_By_Name_UInt64(kind, position + k, "FirstPacketOrder", record.First_Packet_Order);
        }
    }
    // Comes after the import, so that a duration from the parser takes precedence over one
    // computed from time stamps.
    Fill_Duration(record);

    // The duration goes to the streams of the same id that have none.
    const vosk::WideString duration = Query_Field_By_Name(kind, position, "Duration");
    if (duration.empty() || duration == u"0") return;
    for (const StreamKind other : Output_Kinds)
        for (std::uint64_t s = 0; s < Count_Streams(other); ++s) {
            if (!Query_Field_By_Name(other, s, "Duration").empty()) continue;
            // Used as a sub-parser, the code hands the duration to every stream that lacks one.
            // Otherwise only records of the main table pass theirs on, and only to streams with
            // the same ID.
            if (!Is_Sub_Parser) {
                if (table != 0) continue;
                const vosk::WideString other_id = Query_Field_By_Name(other, s, "ID");
                if (other_id.empty() || other_id.Parse_Int64u() != id) continue;
            }
            Fill_Field_By_Name(other, s, "Duration", duration);
        }
}

void File_MpegPs::Fill_Duration(MpegPs_Stream& record) {
    const StreamKind kind = record.Stream_Kind;
    const std::uint64_t position = record.Stream_Position;
    if (!Query_Field_By_Name(kind, position, "Duration").empty()) return;
    std::uint64_t start = 0, end = 0, span = No_Value;
    // DTS are preferred, but only when both ends are known: start and end must come from the same
    // clock values, never one DTS and one PTS.
    if (record.Start_Dts.Known() && record.End_Dts.Known()) {
        start = record.Start_Dts.Value;
        end = record.End_Dts.Value;
    } else if (record.Start_Pts.Known() && record.End_Pts.Known()) {
        start = record.Start_Pts.Value;
        end = record.End_Pts.Value;
    } else {
        return;
    }
    // The bytes between the first and the last time-stamped packet, for the plausibility of the span (also when
    // the span is taken from the DTS: the PTS-only packets carry their DTS in the same packets).
    if (record.Start_Pts.Offset != No_Value && record.End_Pts.Offset != No_Value &&
        record.Start_Pts.Offset < record.End_Pts.Offset)
        span = record.End_Pts.Offset - record.Start_Pts.Offset;
    // Undoes one wrap of the counter. A start of 2^33 - 90000 and an end of 90000 give an end of
    // 2^33 + 90000, thus 180000 ticks or 2000 ms.
    if (end < Half_Wrap && start > Half_Wrap) end += Wrap;
    // Equal stamps, as with a single packet, or an end before the start give no duration; the
    // unsigned subtraction below relies on this.
    if (start >= end) return;
    std::uint64_t ticks = end - start;
    if (span != No_Value && static_cast<float>(span) * 8 / (static_cast<float>(ticks) / 9000) > 1e10F) return;
    if (kind == StreamKind::Video) {
        // The stamps mark where pictures begin, so the last picture's own time is added. At 25
        // frames per second, 50 pictures span 49 * 3600 = 176400 ticks, and 3600 more make 180000,
        // or 2000 ms. A rate that is not positive adds nothing, which also avoids a division by
        // zero.
        const double rate = Query_Field_By_Name(kind, position, "FrameRate").Parse_Float64();
        if (rate > 0) ticks += static_cast<std::uint64_t>(std::llround(90000 / rate));
    }
    Fill_Field_By_Name_UInt64(kind, position, "Duration", ticks / 90);
}

} // namespace orbicle
