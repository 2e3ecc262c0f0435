// What the descriptors and the sub-parsers add to the streams of a PID once they exist: the descriptor values of the
// PID's Infos (with the rules for HDR formats, AC-4 preselections, DTS Neural matrices, codec identifiers and
// preselection labels), the caption streams that a video parser found, the streams of descriptor-declared
// sub-streams (teletext pages), and the General fields of the sub-parser that belong to the program's Menu.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <iterator>

namespace orbicle {

namespace {

// Moves what the descriptors and the sub-parser of a PID know into the output streams.
// Merge_Descriptor_Infos reads Format, Channel(s) and the HDR fields of the target stream to
// decide what to do, so the stream must exist with its parsed values by then; a value already
// present wins, apart from CodecID and the HDR group. Refresh_Captions and Refresh_Sub_Streams can
// run repeatedly, because they find their earlier streams again by ID or by a remembered position.
// Finish_Elementary_Stream handles the sub-streams, then sends General fields of the sub-parser to
// the matching Menu, or to General when there is no Menu.
constexpr StreamKind Merge_Output_Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                             StreamKind::Other, StreamKind::Image, StreamKind::Menu};

// The nine Video fields of the HDR format, in table order.
constexpr const char* Hdr_Fields[] = {"HDR_Format",          "HDR_Format/String",      "HDR_Format_Commercial",
                                      "HDR_Format_Version",  "HDR_Format_Profile",     "HDR_Format_Level",
                                      "HDR_Format_Settings", "HDR_Format_Compression", "HDR_Format_Compatibility"};

// One row per pair of coded channel count (Base) and configuration number. Count, Positions and
// Layout describe the channels after matrix decoding: Base 2 with Config 4 gives 6 channels, laid
// out as 3/2/0.1.
struct Neural_Matrix {
    std::uint8_t Base, Config, Count;
    const char16_t* Positions;
    const char16_t* Layout;
};
constexpr Neural_Matrix Neural_Matrices[] = {
    {2, 1, 3, u"Front: L R, LFE", u"2/0/0.1"},
    {2, 2, 4, u"Front: L C R, LFE", u"3/0/0.1"},
    {2, 3, 5, u"Front: L R, Side: L R, LFE", u"2/2/0.1"},
    {2, 4, 6, u"Front: L C R, Side: L R, LFE", u"3/2/0.1"},
    {2, 5, 7, u"Front: L C R, Side: L R, Back: C, LFE", u"3/2/1.1"},
    {2, 6, 8, u"Front: L C R, Side: L R, Back: L R, LFE", u"3/2/2.1"},
    {2, 7, 6, u"Front: L R, Side: L R, Back: C, LFE", u"2/2/1.1"},
    {2, 8, 7, u"Front: L R, Side: L R, Back: L R, LFE", u"2/2/2.1"},
    {6, 1, 6, u"Front: L C R, Side: L R", u"3/2/0.1"},
    {6, 2, 7, u"Front: L C R, Side: L R, Back: C", u"3/2/1.1"},
    {6, 3, 8, u"Front: L C R, Side: L R, Back: L R", u"3/2/2.1"},
};

// The decimal number at the start of text, and how many digits it has.
std::size_t Leading_Number(const std::string& text, std::size_t from, std::uint64_t& value) {
    // Without a digit at from, or with from past the end of text, value stays 0 and the returned
    // count is 0.
    value = 0;
    std::size_t at = from;
    // Stopping after nine digits keeps the value below 1,000,000,000, so a long digit string can't
    // overflow the sum.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - from < 9)
        value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    return at - from;
}

// Reads the leading digits and ignores the rest, so "8 / 6" gives 8. Text that is empty or starts
// with a non-digit gives 0, which callers can't tell from a real 0.
std::uint64_t Parse_Decimal(const vosk::WideString& text) {
    std::uint64_t value = 0;
    Leading_Number(text.Encode_Utf8(), 0, value);
    return value;
}

} // namespace

// Maps a descriptor name onto the presentation that the AC-4 parser numbered, since both sides
// share the ID and not the index. If "Preselection0 ID" is 5 and the parser has 5 as
// "Presentation1 PresentationID", then "Preselection0 Language" becomes "Presentation1 Language".
// Without a match, the descriptor's own number stays in the name.
std::string File_MpegTs::Rename_Preselection(const MpegTs_PidEntry& entry, std::uint64_t position,
                                             const std::string& name, std::map<std::uint64_t, std::uint64_t>& ids) {
    static constexpr std::size_t Prefix = sizeof("Preselection") - 1;
    std::uint64_t number = 0;
    const std::size_t digits = Leading_Number(name, Prefix, number);
    std::string renamed = "Presentation" + name.substr(Prefix);
    const std::size_t blank = renamed.find(' ');
    if (blank == std::string::npos) {
        // A bare "Preselection<n>" entry is the point where the ID is looked up and put in ids,
        // which the caller keeps for the whole merge so that the other fields of n can use it.
        const auto id = entry.Infos.find(name + " ID");
        if (id != entry.Infos.end()) ids[number] = Parse_Decimal(id->second);
    } else if (renamed.substr(blank + 1) == "ID") {
        // The parser names this field differently, so a plain change of prefix would leave
        // "Presentation0 ID" beside the existing "Presentation0 PresentationID".
        renamed = renamed.substr(0, blank + 1) + "PresentationID";
    }
    // With no ID remembered for this number, the number itself serves as the ID: "Preselection2
    // Language" then looks for PresentationID 2.
    const auto remembered = ids.find(number);
    const std::uint64_t id = remembered == ids.end() ? number : remembered->second;
    const vosk::WideString wanted = vosk::Make_WideString_Int64u(id);
    // The AC-4 parser's presentations: "Presentation<j>", and three rows further "Presentation<j> PresentationID".
    const std::uint64_t count = Count_Streams(StreamKind::Audio, position);
    // The parser's presentations are taken as numbered from 0 without a gap: the first number with
    // no row of that name ends the search.
    for (std::uint64_t j = 0;; ++j) {
        const std::string presentation = "Presentation" + std::to_string(j);
        std::uint64_t row = No_Value;
        for (std::uint64_t index = 0; index < count; ++index)
            if (Query_Field_By_Index(StreamKind::Audio, position, index, InfoColumn::Name).Encode_Utf8() ==
                presentation) {
                row = index;
                break;
            }
        if (row == No_Value) break;
        if (Query_Field_By_Index(StreamKind::Audio, position, row + 3, InfoColumn::Name).Encode_Utf8() ==
                presentation + " PresentationID" &&
            Query_Field_By_Index(StreamKind::Audio, position, row + 3) == wanted) {
            // Replaces the number and keeps the tail. For "Presentation0 Language" the 12 letters
            // and 1 digit are cut, and " Language" is put after the name that was found.
            renamed = presentation + renamed.substr(sizeof("Presentation") - 1 + digits);
            break;
        }
    }
    return renamed;
}

// Goes through the descriptor values one at a time. HDR values are set aside until the loop ends
// because they must be judged as a group; the others are renamed, translated or copied depending
// on their name and on what the stream already holds.
void File_MpegTs::Merge_Descriptor_Infos(MpegTs_PidEntry& entry, StreamKind kind, std::uint64_t position) {
    // The slots follow the order of Hdr_Fields, so slot 0 is HDR_Format itself, and the tests
    // after the loop rely on that.
    vosk::WideString hdr[std::size(Hdr_Fields)];
    std::map<std::uint64_t, std::uint64_t> preselection_ids;
    for (const auto& [key, value] : entry.Infos) {
        std::string name = key;
        if (kind == StreamKind::Video && name.starts_with("HDR_Format")) {
            bool slot_found = false;
            for (std::size_t i = 0; i < std::size(Hdr_Fields); ++i)
                if (name == Hdr_Fields[i]) {
                    hdr[i] = value;
                    slot_found = true;
                }
            if (slot_found) continue;
        }
        // The renaming must come before the lookup of the present value, or that lookup would miss
        // the field filled by the AC-4 parser. For other audio formats the descriptor's name is
        // kept.
        if (kind == StreamKind::Audio && name.starts_with("Preselection") &&
            Query_Field_By_Name(StreamKind::Audio, position, "Format") == u"AC-4")
            name = Rename_Preselection(entry, position, name, preselection_ids);
        const vosk::WideString present = Query_Field_By_Name(kind, position, name.c_str());
        if (!present.empty()) {
            // For CodecID both values count: the descriptor's comes first, so "6" merged with a
            // present "15" gives "6-15". Other present fields are left alone, and their options
            // are not touched either.
            if (name == "CodecID") {
                vosk::WideString joined = value;
                joined += u"-";
                joined += present;
                Fill_Field_By_Name(kind, position, name.c_str(), joined, true);
            }
            continue;
        }
        if (kind == StreamKind::Audio && name == "Matrix_ChannelPositions" && value.starts_with(u"DTS Neural Audio ")) {
            // The prefix is 17 characters long and the configuration number follows it. "DTS
            // Neural Audio 4" on a 2-channel stream selects the row with 6 channels; a missing
            // Channel(s) reads as 0 and matches no row, in which case nothing is filled.
            const std::uint64_t config = Parse_Decimal(value.substr(17));
            const std::uint64_t base = Parse_Decimal(Query_Field_By_Name(StreamKind::Audio, position, "Channel(s)"));
            for (const Neural_Matrix& matrix : Neural_Matrices)
                if (matrix.Base == base && matrix.Config == config) {
                    Fill_Field_By_Name(kind, position, "Matrix_Channel(s)", vosk::Make_WideString_Int64u(matrix.Count));
                    Fill_Field_By_Name(kind, position, "Matrix_ChannelPositions", vosk::WideString(matrix.Positions));
                    Fill_Field_By_Name(kind, position, "ChannelPositions/String2", vosk::WideString(matrix.Layout));
                }
            continue;
        }
        // The suffix has 18 characters and "Preselection" or "Presentation" has 12, so more than
        // 30 means that at least one character, the number, stands between them. The value is then
        // a label ID and not text to show.
        if (name.size() > 30 && name.ends_with(" PreselectionLabel")) {
            const auto& labels = Tables->Current_Transport_Stream().Preselection_Labels;
            const std::uint64_t id = Parse_Decimal(value);
            // The range is tested before the cast, because the label keys are 8 bits wide: 257
            // would otherwise turn into 1 and find another label.
            const auto label = id <= 0xFF ? labels.find(static_cast<std::uint8_t>(id)) : labels.end();
            if (label != labels.end())
                for (const auto& [language, text] : label->second) {
                    // A label is shown with its language in front, as in "(eng) Main".
                    vosk::WideString shown = u"(";
                    vosk::WideString code;
                    code.Format_Code3(language);
                    shown += code;
                    shown += u") ";
                    shown += text;
                    Fill_Field_By_Name(kind, position, name.c_str(), shown, true);
                }
        } else {
            Fill_Field_By_Name(kind, position, name.c_str(), value, true);
        }
        // Options are stored under the descriptor's key, which may differ from name after a
        // renaming, so the lookup uses key while the result is set on name.
        const auto options = entry.Infos_Options.find(key);
        if (options != entry.Infos_Options.end())
            Set_Field_Options(kind, position, name.c_str(), options->second.Encode_Utf8().c_str());
    }
    // Without HDR_Format itself, the other HDR values collected from the descriptors are dropped,
    // since they would describe no format.
    if (kind != StreamKind::Video || hdr[0].empty()) return;
    vosk::WideString present[std::size(Hdr_Fields)];
    for (std::size_t i = 0; i < std::size(Hdr_Fields); ++i)
        present[i] = Query_Field_By_Name(StreamKind::Video, position, Hdr_Fields[i]);
    // When the stream has no HDR format of its own, the descriptor's group is taken over whole.
    // When it has one, both groups go to the cross-check instead of being mixed field by field.
    if (present[0].empty()) {
        for (std::size_t i = 0; i < std::size(Hdr_Fields); ++i)
            if (!hdr[i].empty()) Fill_Field_By_Name(StreamKind::Video, position, Hdr_Fields[i], hdr[i], true);
        return;
    }
    Crosscheck_DolbyVision_Configuration(position, hdr, present,
                                         Query_Field_By_Name(StreamKind::Video, position, "colour_range"),
                                         Query_Field_By_Name(StreamKind::Video, position, "matrix_coefficients"));
}

// Gives each caption stream of the sub-parser a counterpart here, tied to the video at position.
// On a later call the counterpart is found again and its values are renewed, so repeated refreshes
// don't multiply the streams.
void File_MpegTs::Refresh_Captions(MpegTs_PidEntry& entry, StreamKind kind, std::uint64_t position) {
    File__Analyze* parser = entry.Parser.get();
    if (!parser || kind != StreamKind::Video || parser->Count_Streams(StreamKind::Video) == 0) return;
    const vosk::WideString video_id = Query_Field_By_Name(StreamKind::Video, position, "ID");
    const vosk::WideString video_shown = Query_Field_By_Name(StreamKind::Video, position, "ID/String");
    for (std::uint64_t k = 0; k < parser->Count_Streams(StreamKind::Text); ++k) {
        // What follows the first dash is kept and put after the video's ID: an own ID of "1-CC1"
        // under video 256 becomes "256-CC1". An ID without a dash is used whole.
        vosk::WideString own = parser->Query_Field_By_Name(StreamKind::Text, k, "ID");
        const std::size_t dash = own.find(u'-');
        if (dash != vosk::WideString::npos) own = own.substr(dash + 1);
        vosk::WideString id = video_id;
        id += u"-";
        id += own;
        vosk::WideString shown = video_shown;
        shown += u"-";
        shown += own;
        const vosk::WideString muxing = parser->Query_Field_By_Name(StreamKind::Text, k, "MuxingMode");
        // Both ID and MuxingMode must agree, because the same caption service can be carried in
        // two ways, and those remain separate streams.
        std::uint64_t text = No_Value;
        for (std::uint64_t t = 0; t < Count_Streams(StreamKind::Text) && text == No_Value; ++t)
            if (Query_Field_By_Name(StreamKind::Text, t, "ID") == id &&
                Query_Field_By_Name(StreamKind::Text, t, "MuxingMode") == muxing)
                text = t;
        if (text == No_Value) text = Create_Stream(StreamKind::Text);
        if (!Is_Sub_Parser) {
            vosk::WideString more = u"Muxed in Video #";
            more += vosk::Make_WideString_Int64u(position + 1);
            Fill_Field_By_Name(StreamKind::Text, text, "MuxingMode_MoreInfo", more, true);
        }
        Import_Stream(*parser, StreamKind::Text, k, text, true);
        // Set after the import, so that the ID built here stands whatever ID the sub-parser's
        // stream brought along. The next refresh depends on it to find this stream.
        Fill_Field_By_Name(StreamKind::Text, text, "ID", id, true);
        Fill_Field_By_Name(StreamKind::Text, text, "ID/String", shown, true);
        // The captions travel inside the video, so their program membership and timing are taken
        // from the video stream, replacing imported values.
        for (const char* name : {"StreamOrder", "MenuID", "MenuID/String", "Duration", "Delay", "Delay_Source"})
            Fill_Field_By_Name(StreamKind::Text, text, name, Query_Field_By_Name(StreamKind::Video, position, name),
                               true);
    }
}

// Works in two modes. If the PID has no stream of its own, a stream is made for each declared
// sub-stream and its place is remembered in sub. Otherwise the streams are expected to exist
// already under the ID "<pid>-<id>" and are merely completed.
void File_MpegTs::Refresh_Sub_Streams(std::uint16_t pid, MpegTs_PidEntry& entry) {
    const bool has_stream = entry.Stream_Kind != StreamKind::None && entry.Stream_Position != No_Value;
    for (auto& [id, sub] : entry.Sub_Streams) {
        vosk::WideString sub_id = vosk::Make_WideString_Int64u(pid);
        sub_id += u"-";
        sub_id += vosk::Make_WideString_Int64u(id);
        StreamKind kind = StreamKind::None;
        std::uint64_t position = No_Value;
        if (!has_stream) {
            if (sub.Kind != StreamKind::None && sub.Position < Count_Streams(sub.Kind)) {
                // Made by an earlier refresh: completed, not made again.
                kind = sub.Kind;
                position = sub.Position;
            } else {
                const auto format = sub.Infos.find("Format");
                // The kind depends on the Format declared by the descriptor, so it must be chosen
                // before sub.Infos is emptied below.
                kind =
                    format != sub.Infos.end() && format->second == u"Teletext" ? StreamKind::Other : StreamKind::Text;
                position = Create_Stream(kind);
                vosk::WideString shown = Format_UInt64_DecimalHex(pid);
                shown += u"-";
                shown += vosk::Make_WideString_Int64u(id);
                Fill_Field_By_Name(kind, position, "ID", sub_id, true);
                Fill_Field_By_Name(kind, position, "ID/String", shown, true);
                for (std::size_t p = 0; p < entry.Program_Numbers.size(); ++p) {
                    const std::uint16_t number = entry.Program_Numbers[p];
                    // The first program replaces the field and later ones are added to it, so a
                    // PID shared by several programs lists them all.
                    Fill_Field_By_Name_UInt16(kind, position, "MenuID", number, 10, p == 0);
                    Fill_Field_By_Name(kind, position, "MenuID/String", Format_UInt64_DecimalHex(number), p == 0);
                }
            }
        } else {
            // The search doesn't stop at a match, so with equal IDs the last one in this order of
            // kinds is taken. With no match, kind stays None and sub.Infos is kept for a later
            // call.
            for (const StreamKind candidate : Merge_Output_Kinds)
                for (std::uint64_t p = 0; p < Count_Streams(candidate); ++p)
                    if (Query_Field_By_Name(candidate, p, "ID") == sub_id) {
                        kind = candidate;
                        position = p;
                    }
        }
        if (kind != StreamKind::None) {
            // Values found by a parser take precedence; the descriptor fills the gaps.
            for (const auto& [name, value] : sub.Infos)
                if (Query_Field_By_Name(kind, position, name.c_str()).empty())
                    Fill_Field_By_Name(kind, position, name.c_str(), value);
            sub.Infos.clear();
        }
        sub.Kind = kind;
        sub.Position = position;
    }
}

// An empty value or a PID without a sub-parser changes nothing, so a caller can try any field name
// on any PID.
void File_MpegTs::Copy_Sub_General_Field(MpegTs_PidEntry& entry, const char* name) {
    File__Analyze* parser = entry.Parser.get();
    if (!parser) return;
    const vosk::WideString value = parser->Query_Field_By_Name(StreamKind::General, 0, name);
    if (value.empty()) return;
    if (Count_Streams(StreamKind::Menu) == 0) {
        Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
        return;
    }
    // The stream is the link between the PID and its program; without a valid one there is no
    // MenuID to compare, and the value is not copied.
    if (entry.Stream_Kind == StreamKind::None || entry.Stream_Position >= Count_Streams(entry.Stream_Kind)) return;
    const vosk::WideString menu_id = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "MenuID");
    for (std::uint64_t menu = 0; menu < Count_Streams(StreamKind::Menu); ++menu)
        if (Query_Field_By_Name(StreamKind::Menu, menu, "MenuID") == menu_id)
            Fill_Field_By_Name(StreamKind::Menu, menu, name, value, true);
}

void File_MpegTs::Finish_Elementary_Stream(std::uint16_t pid, MpegTs_PidEntry& entry) {
    Refresh_Sub_Streams(pid, entry);
    for (const char* name : {"LawRating", "Title", "Recorded_Date", "Encoded_Application",
                             "Encoded_Application_CompanyName", "Encoded_Application_Name"})
        Copy_Sub_General_Field(entry, name);
}

} // namespace orbicle
