// Stream creation and removal, field queries and clearing, and the name index of the extra fields.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Extra_Field_Index.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"
#include "framework/Stream_Limits.h"
#include "framework/Stream_Table_Changes.h"
#include "framework/Url_Display_Form.h"

#include "Os_File.h"

#include <charconv>
#include <string>

namespace orbicle {

namespace {

// One past the last real kind. It is also the slot of Pending_Fields and Pending_Field_Options for
// values filled before any kind was chosen.
constexpr std::size_t Streams_Kind_None = StreamKind_Count;

const vosk::WideString& Empty_Text() {
    return Global_Config::Get_Empty_String();
}

vosk::WideString Streams_Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

// Gives 0 for a parser without stream tables and for a kind out of range, so a check of the form
// position >= count also protects the table access that follows it.
std::uint64_t Streams_Stream_Count(const File__Analyze& parser, std::size_t k) {
    return parser.Stream_Values && k < StreamKind_Count ? (*parser.Stream_Values)[k].size() : 0;
}

vosk::WideString Decode_Name(const char* name) {
    vosk::WideString wide;
    wide.Decode_Utf8(name);
    // An empty result from a name that is not empty is taken to mean that the bytes were not
    // UTF-8, and they are read as Latin-1 instead.
    if (wide.empty() && name && *name) wide.Decode_Latin1(name);
    return wide;
}

// Fills the name parts, the name and the times of the analysed file into the General stream.
void Fill_File_Fields(File__Analyze& parser, std::uint64_t position) {
    const StreamKind general = StreamKind::General;
    const vosk::WideString& name = parser.Source_Name;
    vosk::WideString folder, file_name, extension;
    if (name.find(u"://") == vosk::WideString::npos) {
        parser.Fill_Field_By_Name(general, position, "CompleteName", name);
        folder = vosk::Get_Path_Directory(name);
        file_name = vosk::Get_Path_Base_Name(name);
        extension = vosk::Get_Path_Extension(name);
    } else {
        // A URL appears without its password and its query.
        const vosk::WideString display = Url_Display_Form(name);
        parser.Fill_Field_By_Name(general, position, "CompleteName", display);
        const std::size_t path_start = Url_Path_Start(display);
        const std::size_t separator = display.find_last_of(u"/\\");
        // A separator before the path belongs to the scheme or host, so such a URL names no file
        // and the three parts stay empty.
        if (separator != vosk::WideString::npos && separator >= path_start) {
            folder = display.substr(0, separator);
            const std::size_t dot = display.rfind(u'.');
            // A dot before the last separator is part of the host or a folder, not the start of an
            // extension. In dir/clip.mp4 the separator is at 3 and the dot at 8, which leaves 4
            // characters for the name.
            if (dot == vosk::WideString::npos || dot < separator) {
                file_name = display.substr(separator + 1);
            } else {
                file_name = display.substr(separator + 1, dot - separator - 1);
                extension = display.substr(dot + 1);
            }
        }
    }
    parser.Fill_Field_By_Name(general, position, "FolderName", folder);
    parser.Fill_Field_By_Name(general, position, "FileName", file_name);
    parser.Fill_Field_By_Name(general, position, "FileExtension", extension);
    // Read back from the stream, not taken from the local values, so that the joined name agrees
    // with what the stream really holds after the fills. Without an extension no dot is added.
    const vosk::WideString stored_name = parser.Query_Field_By_Name(general, position, "FileName");
    const vosk::WideString stored_extension = parser.Query_Field_By_Name(general, position, "FileExtension");
    parser.Fill_Field_By_Name(general, position, "FileNameExtension",
                              stored_extension.empty() ? stored_name
                                                       : vosk::WideString(stored_name + u'.' + stored_extension));

    if (name.find(u"://") != vosk::WideString::npos) return; // no local file times for a URL
    vosk::Os_File file;
    // A file that cannot be opened just goes without its times; the name fields filled above stay.
    if (!file.Open(name, vosk::Os_File::Access_Read)) return;
    parser.Fill_Field_By_Name(general, position, "File_Created_Date", file.Get_Created_Time_Utc());
    parser.Fill_Field_By_Name(general, position, "File_Created_Date_Local", file.Get_Created_Time_Local());
    parser.Fill_Field_By_Name(general, position, "File_Modified_Date", file.Get_Modified_Time_Utc());
    parser.Fill_Field_By_Name(general, position, "File_Modified_Date_Local", file.Get_Modified_Time_Local());
}

// Counts streams of a kind that already holds as many streams as a source describes, in one recorded message per
// kind ("N video streams are not described: ..."), whose count is raised in place at each stream left out.
void Count_Streams_Left_Out(File__Analyze& parser, StreamKind kind, std::uint64_t left_out) {
    // Stream 0 can be read for the name because this runs only for a kind that is already full.
    std::string kind_name =
        parser.Query_Field_By_Index_Ref(kind, 0, Field_Rows::Of(kind)[Known_Field::StreamKind]).Encode_Utf8();
    for (char& c : kind_name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The message without its leading number. It is also the key by which an earlier message for
    // the same kind is recognised, so a change of wording here applies to the search and to the
    // new message alike.
    const std::string rest = " " + kind_name + " streams are not described: the limit of " +
                             std::to_string(Max_Streams_Per_Kind) + " streams of one kind was reached";
    const char* const field_name = "Streams";
    if (parser.Conformance) {
        Conformance_Store& store = *parser.Conformance;
        // Both lists are searched, since the earlier message may have been merged in the meantime.
        for (std::size_t level = 0; level < Conformance_Level_Count; ++level)
            for (auto* messages : {&store.Pending[level], &store.Merged[level]})
                for (Conformance_Message& message : *messages) {
                    // The length of the leading number: for "3 video streams ..." it is 1. A text
                    // with no leading digit, or with nothing but digits, cannot be this message.
                    // One more stream left out turns the 3 into 4.
                    const std::size_t digits = message.Text.find_first_not_of("0123456789");
                    if (message.Field_Name != field_name || digits == 0 || digits == std::string::npos ||
                        message.Text.compare(digits, std::string::npos, rest) != 0)
                        continue;
                    std::uint64_t count = 0;
                    const char* const start = message.Text.data();
                    if (std::from_chars(start, start + digits, count).ptr != start + digits) continue;
                    message.Text = std::to_string(count + left_out) + rest;
                    return;
                }
    }
    // Reached at the first stream left out of this kind, or when no store exists to search.
    parser.Add_Conformance_Message(field_name, std::to_string(left_out) + rest, 1, StreamKind::General, 0);
}

} // namespace

// Lets a caller skip a whole group of streams at once: true means that the kind is full and count
// streams were added to the message, so they must not be created as well. False only says that
// there is room for at least one, so a later creation in the group can still be refused.
bool Refuse_Streams_When_Full(File__Analyze& parser, StreamKind kind, std::uint64_t count) {
    const std::size_t k = Index_Of(kind);
    if (count == 0 || k >= StreamKind_Count || Streams_Stream_Count(parser, k) < Max_Streams_Per_Kind) return false;
    Count_Streams_Left_Out(parser, kind, count);
    return true;
}

// ---- Stream creation and removal ----

std::uint64_t File__Analyze::Create_Stream(StreamKind kind, std::uint64_t position) {
    const std::size_t k = Index_Of(kind);
    if (k > Streams_Kind_None) return No_Value;
    // Choosing no kind is valid and creates nothing: it only ends the addressing of the last
    // stream. An index above this one is an error and gives No_Value.
    if (k == Streams_Kind_None) {
        Last_Stream_Kind = StreamKind::None;
        Last_Stream_Position = No_Value;
        return 0;
    }
    if (!Stream_Values || !Stream_Extra_Fields) return No_Value; // not attached to an analysis

    auto& values = (*Stream_Values)[k];
    auto& extras = (*Stream_Extra_Fields)[k];
    if (values.size() >= Max_Streams_Per_Kind) {
        // Not described: the fills addressed to it go nowhere.
        Count_Streams_Left_Out(*this, kind, 1);
        Last_Stream_Kind = kind;
        Last_Stream_Position = No_Value;
        return No_Value;
    }
    extras.resize(values.size()); // the two tables of a kind always hold the same streams
    Forget_Extra_Field_Index();   // the tables of the kind may move
    Count_Stream_Table_Change();

    const Field_Rows& rows = Field_Rows::Of(kind);
    // One value slot for each field defined for the kind; fields without a definition go to the
    // extra table.
    Stream_Value_List new_values(rows.Size());
    // A position inside the table inserts before the stream there and moves the later ones up.
    // Anything else, No_Value included, appends, and position is corrected to the real place.
    if (position < values.size()) {
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(position), std::move(new_values));
        extras.insert(extras.begin() + static_cast<std::ptrdiff_t>(position), vosk::WideStringTable());
    } else {
        position = values.size();
        values.push_back(std::move(new_values));
        extras.emplace_back();
    }
    Last_Stream_Kind = kind;
    Last_Stream_Position = position;

    // The values filled before the stream existed, taken out before anything else is filled (a fill for a
    // General stream that does not exist yet would otherwise take the values that wait without a kind).
    const std::size_t source = Pending_Fields[k].empty() ? Streams_Kind_None : k;
    auto pending = std::move(Pending_Fields[source]);
    // A moved-from container is not guaranteed to be empty, so it is cleared explicitly; leftovers
    // would be filled again into the next stream.
    Pending_Fields[source].clear();
    auto options = std::move(Pending_Field_Options[source]);
    Pending_Field_Options[source].clear();

    Global_Config& config = Global_Config::Instance();
    Fill_Field(kind, position, rows[Known_Field::Count], Streams_Decimal(Count_Streams(kind, position)));
    const vosk::WideString kind_name = config.Get_Field_Info(kind, rows[Known_Field::StreamKind], InfoColumn::Value);
    Fill_Field(kind, position, rows[Known_Field::StreamKind], kind_name);
    Fill_Field(kind, position, rows[Known_Field::StreamKind_String], config.Translate(kind_name), true);
    const std::uint64_t count = values.size();
    // A lone stream carries no position, so the arrival of the second one numbers from 0. After
    // that only the new stream and those moved up behind it need new numbers.
    const std::uint64_t number_from = count == 2 ? 0 : position;
    if (!Stream_Numbers_Deferred)
        Number_Streams(kind, number_from);
    else
        Numbering_From[k] = std::min(Numbering_From[k], number_from);

    const bool is_sub = Is_Sub_Parser || (Per_File_Config && Per_File_Config->Get_File_IsSub());
    // A sub-parser's streams are not the final streams of the file, so it leaves the counts in
    // General alone. For a kind named Video the field is VideoCount, replaced at each creation.
    if (!is_sub && kind != StreamKind::General) {
        const std::string count_name =
            Query_Field_By_Index_Ref(kind, 0, rows[Known_Field::StreamKind]).Encode_Utf8() + "Count";
        Fill_Field_By_Name(StreamKind::General, 0, count_name.c_str(), Streams_Decimal(count), true);
    }
    if (kind == StreamKind::General) {
        if (!is_sub && !Source_Name.empty()) Fill_File_Fields(*this, position);
        // A sub-parser states a size only if it has a source name of its own.
        if (Source_Size != No_Value && (!is_sub || !Source_Name.empty()))
            Fill_Field_By_Name(kind, position, "FileSize", Streams_Decimal(Source_Size));
    }

    for (const auto& [key, value] : pending) {
        // A key of digits is a field index, the form in which Query_Field_By_Index_Ref looks up
        // waiting values: "12" fills field 12. Other keys are field names and may have options
        // waiting under the same name.
        if (!key.empty() && key.Is_All_Digits()) {
            Fill_Field(kind, position, key.Parse_Int64u(), value);
            continue;
        }
        const std::string name = key.Encode_Utf8();
        Fill_Field_By_Name(kind, position, name.c_str(), value);
        // Tested anew for each value, so it takes effect from the moment Demux_InitBytes is
        // filled, for that field and the names after it. Options that waited for a name are set
        // afterwards and so have the last word.
        if (!Query_Field_By_Name_Ref(kind, position, "Demux_InitBytes").empty())
            Set_Field_Options(kind, position, name.c_str(), "N NT");
        const auto option = options.find(name);
        if (option != options.end()) Set_Field_Options(kind, position, name.c_str(), option->second.c_str());
    }
    return position;
}

// The stream count of every stream of the kind, and the kind positions of the streams from first on (the first
// stream of a kind gets its position once a second one arrives).
void File__Analyze::Number_Streams(StreamKind kind, std::uint64_t first) {
    Fill_StreamCount(kind);
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t count = Count_Streams(kind);
    const std::uint64_t id_row = rows[Known_Field::StreamKindID];
    const std::uint64_t pos_row = rows[Known_Field::StreamKindPos];
    // A single stream has ID 0 and no position. Clearing matters when a number was given earlier.
    if (count == 1) {
        Fill_Field(kind, 0, id_row, u"0", true);
        Clear_Field(kind, 0, pos_row);
        return;
    }
    // The ID counts from 0 and the position from 1: two streams numbered from 0 get IDs 0 and 1
    // and positions 1 and 2.
    for (std::uint64_t i = first; i < count; ++i) {
        Fill_Field(kind, i, id_row, Streams_Decimal(i), true);
        Fill_Field(kind, i, pos_row, Streams_Decimal(i + 1), true);
    }
}

// Creates up to count streams in a row and returns the place of the first, or No_Value if none was
// made. The caller must look at made, which is smaller than count when a creation was refused.
std::uint64_t File__Analyze::Create_Streams(StreamKind kind, std::uint64_t position, std::uint64_t count,
                                            std::uint64_t& made) {
    made = 0;
    std::uint64_t first = No_Value;
    // If the caller has already deferred the numbering, it stays deferred and the caller ends it.
    // Otherwise it is deferred just for this loop, as numbering at each creation would rewrite the
    // count in every stream of the kind each time.
    const bool deferred = Stream_Numbers_Deferred;
    if (!deferred) Defer_Stream_Numbers();
    for (; made < count; ++made) {
        // An insertion moves on with each stream so that they keep their order: three at position
        // 2 land at 2, 3 and 4.
        const std::uint64_t created = Create_Stream(kind, position == No_Value ? No_Value : position + made);
        if (created == No_Value) break;
        if (first == No_Value) first = created;
    }
    if (!deferred) Number_Deferred_Streams();
    return first;
}

// Until Number_Deferred_Streams is called, the stream counts, IDs and positions of newly created
// streams are not up to date and must not be relied on.
void File__Analyze::Defer_Stream_Numbers() {
    Stream_Numbers_Deferred = true;
}

void File__Analyze::Number_Deferred_Streams() {
    Stream_Numbers_Deferred = false;
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        // The start is taken and reset before use, so the next deferral begins afresh. A start at
        // or beyond the current count, possible after a removal, leaves nothing to number.
        const std::uint64_t from = Numbering_From[k];
        Numbering_From[k] = No_Value;
        if (from != No_Value && from < Streams_Stream_Count(*this, k)) Number_Streams(static_cast<StreamKind>(k), from);
    }
}

// Returns the last remaining index, or No_Value for a stream that does not exist. The fields in
// General are adjusted before the stream is erased, because the kind's name is read from stream 0,
// which may be the one removed.
std::uint64_t File__Analyze::Remove_Stream(StreamKind kind, std::uint64_t position) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || position >= Streams_Stream_Count(*this, k)) return No_Value;
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t old_count = Streams_Stream_Count(*this, k);

    const bool is_sub = Is_Sub_Parser || (Per_File_Config && Per_File_Config->Get_File_IsSub());
    if (!is_sub && kind != StreamKind::General) {
        const std::string kind_name = Query_Field_By_Index_Ref(kind, 0, rows[Known_Field::StreamKind]).Encode_Utf8();
        for (const char* suffix : {"_Codec_List", "_Language_List", "_Format_List", "_Format_WithHint_List"}) {
            const std::string list_name = kind_name + suffix;
            vosk::WideStringList items;
            items.Set_Separator(0, u" / ");
            items.Split_Text(Query_Field_By_Name(StreamKind::General, 0, list_name.c_str()));
            // The lists hold one item per stream, so the item at the same position goes: "A / B /
            // C" without position 1 becomes "A / C". A shorter list has no item for the stream and
            // keeps its items.
            if (position < items.size()) items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
            Fill_Field_By_Name(StreamKind::General, 0, list_name.c_str(), items.Join_Text(), true);
        }
        const std::string count_name = kind_name + "Count";
        // One less than the old count, since the stream is still in the table at this point.
        Fill_Field_By_Name(StreamKind::General, 0, count_name.c_str(), Streams_Decimal(old_count - 1), true);
    }

    auto& values = (*Stream_Values)[k];
    auto& extras = (*Stream_Extra_Fields)[k];
    Count_Stream_Table_Change();
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(position));
    // The extra tables can be fewer than the streams, so the erase is guarded and the resize then
    // brings both to the same length.
    if (position < extras.size()) extras.erase(extras.begin() + static_cast<std::ptrdiff_t>(position));
    extras.resize(values.size());
    // The erase shifted the later tables, so what the index knows about them no longer fits.
    Forget_Extra_Field_Index();
    Fill_StreamCount(kind);

    const std::uint64_t count = values.size();
    // Streams before the removed one keep their numbers. If a single stream is left, it is visited
    // wherever it stood, because it must lose its position: after removing 1 of 0 and 1, stream 0
    // is still to be changed.
    for (std::uint64_t i = count == 1 ? 0 : position; i < count; ++i) {
        Fill_Field(kind, i, rows[Known_Field::StreamKindID], Streams_Decimal(i), true);
        if (count >= 2)
            Fill_Field(kind, i, rows[Known_Field::StreamKindPos], Streams_Decimal(i + 1), true);
        else
            Clear_Field(kind, i, rows[Known_Field::StreamKindPos]);
    }
    // The remembered position may now mean another stream or none, so a later fill must not rely
    // on it.
    Last_Stream_Kind = StreamKind::None;
    Last_Stream_Position = No_Value;
    return count - 1; // all ones when no stream is left
}

// Writes the number of streams into each stream of the kind, directly into the value rows and not
// through Fill_Field. The row is grown if the stream's list is shorter. With no streams there is
// nothing to write and the status stays as it is.
void File__Analyze::Fill_StreamCount(StreamKind kind) {
    const std::size_t k = Index_Of(kind);
    const std::uint64_t count = Streams_Stream_Count(*this, k);
    if (count == 0) return;
    const vosk::WideString text = Streams_Decimal(count);
    const std::uint64_t row = Field_Rows::Of(kind)[Known_Field::StreamCount];
    Count_Stream_Table_Change();
    for (Stream_Value_List& stream : (*Stream_Values)[k])
        stream.Get_Item_Growing(row) = text;
    Status_Word |= Status_Updated;
}

// Empties both tables together so that they keep matching. Values still waiting in Pending_Fields
// and the counts held in General are not touched.
void File__Analyze::Clear_Streams_Of_Kind(StreamKind kind) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !Stream_Values || !Stream_Extra_Fields) return;
    Count_Stream_Table_Change();
    (*Stream_Values)[k].clear();
    (*Stream_Extra_Fields)[k].clear();
    Forget_Extra_Field_Index();
}

void File__Analyze::Clear_All_Streams() {
    if (!Stream_Values || !Stream_Extra_Fields) return;
    Count_Stream_Table_Change();
    for (auto& streams : *Stream_Values)
        streams.clear();
    for (auto& tables : *Stream_Extra_Fields)
        tables.clear();
    Forget_Extra_Field_Index();
}

// ---- Queries ----

vosk::WideString File__Analyze::Query_Field_By_Index(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                                     InfoColumn info) {
    const std::size_t k = Index_Of(kind);
    // An existing stream is required here, so a value that still waits for its stream is not
    // returned, unlike in the variant that returns a reference.
    if (k >= StreamKind_Count || position >= Streams_Stream_Count(*this, k)) return {};
    return Get_Field_By_Index(kind, position, index, info);
}

vosk::WideString File__Analyze::Query_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name,
                                                    InfoColumn info) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || position >= Streams_Stream_Count(*this, k)) return {};
    return Query_Field_By_Name_Ref(kind, position, name, info);
}

const vosk::WideString& File__Analyze::Query_Field_By_Index_Ref(StreamKind kind, std::uint64_t position,
                                                                std::uint64_t index, InfoColumn info) {
    // The result refers to the stored text, so it must be copied before a fill, creation or
    // removal changes the tables. The index for no kind is allowed because values can wait there
    // too.
    const std::size_t k = Index_Of(kind);
    if (k > Streams_Kind_None || Index_Of(info) >= InfoColumn_Count) return Empty_Text();
    if (k < StreamKind_Count && position < Streams_Stream_Count(*this, k) && index < Count_Streams(kind, position))
        return Get_Field_By_Index(kind, position, index, info);
    // Otherwise what waits for a stream that does not exist yet.
    if (index == No_Value) return Empty_Text();
    // Waiting values are kept under text keys, so the index is turned into its decimal form: 12 is
    // looked up as "12".
    const vosk::WideString key = Streams_Decimal(index);
    for (const auto& entry : Pending_Fields[k])
        if (entry.first == key) return entry.second;
    return Empty_Text();
}

const vosk::WideString& File__Analyze::Query_Field_By_Name_Ref(StreamKind kind, std::uint64_t position,
                                                               const char* name, InfoColumn info) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !name || !*name || Index_Of(info) >= InfoColumn_Count) return Empty_Text();
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t row = rows.Find(name);
    // The other columns describe the field's definition and not a stream, so they need no existing
    // position. An extra field has no definition and gives an empty text.
    if (info != InfoColumn::Value) {
        if (row == No_Value) return Empty_Text();
        return Held_Field_Definitions(kind).Get_Cell(row, Index_Of(info));
    }
    const std::uint64_t count = Streams_Stream_Count(*this, k);
    if (row != No_Value) {
        if (position >= count) return Empty_Text();
        return (*Stream_Values)[k][position].Get_Item(row);
    }
    if (position == count) {
        // The stream that the next creation of this kind will append: what waits for it.
        const vosk::WideString wide_name = Decode_Name(name);
        for (const auto& entry : Pending_Fields[k])
            if (entry.first == wide_name) return entry.second;
        return Empty_Text();
    }
    // The extra tables may be shorter than the stream table; a stream without one simply has no
    // extra fields.
    if (position > count || !Stream_Extra_Fields || position >= (*Stream_Extra_Fields)[k].size()) return Empty_Text();
    const vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
    const std::uint64_t found = Extra_Field_Rows().Find(extra, name);
    if (found == No_Value) return Empty_Text();
    return extra[found].Get_Item(Index_Of(InfoColumn::Value));
}

// ---- Clearing ----

void File__Analyze::Clear_Field(StreamKind kind, std::uint64_t position, std::uint64_t index) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || position >= Streams_Stream_Count(*this, k) || index == No_Value) return;
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t defined = rows.Size();
    // Indexes past the defined fields continue into the extra table: with 300 defined fields, 302
    // is extra row 2.
    if (index >= defined) {
        if (!Stream_Extra_Fields || position >= (*Stream_Extra_Fields)[k].size()) return;
        vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
        const std::uint64_t row = index - defined;
        if (row >= extra.size()) return;
        // Copied before the erase, because the name index needs the name of a row that no longer
        // exists.
        const vosk::WideString name = extra[row].Get_Item(0);
        // The whole row goes, so the following extra fields move down by one. Code that clears
        // several by index has to work from the last to the first. Clear_Field_By_Name, in
        // contrast, empties the value and keeps the row.
        extra.erase(extra.begin() + static_cast<std::ptrdiff_t>(row));
        Extra_Field_Rows().Removed(extra, row, name);
        Count_Stream_Table_Change();
        return;
    }
    Stream_Value_List& values = (*Stream_Values)[k][position];
    if (index >= values.Row_Count()) return;
    // Counted only if a value is really lost, so clearing an empty field is not seen as a change.
    if (!values.Get_Item(index).empty()) Count_Stream_Table_Change();
    values.Clear_Item(index);
    if (!Global_Config::Instance().Get_ReadByHuman()) return;

    // The readable forms that follow the field in its table.
    const std::uint64_t forms = rows.Display_Forms(index);
    for (std::uint64_t row = index + 1; row <= index + forms; ++row) {
        if (!values.Get_Item(row).empty()) {
            Count_Stream_Table_Change();
            values.Clear_Item(row);
        }
    }
}

// For an existing stream this clears the defined field or the value of the extra one. For a
// position with no stream yet, it drops what waits under that name for the kind, whatever the
// position is.
void File__Analyze::Clear_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !name || !*name) return;
    if (position < Streams_Stream_Count(*this, k)) {
        const std::uint64_t row = Field_Rows::Of(kind).Find(name);
        if (row != No_Value) {
            Clear_Field(kind, position, row);
            return;
        }
        vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
        const std::uint64_t found = Extra_Field_Rows().Find(extra, name);
        // The size is checked first, as a row may end before its value column.
        if (found != No_Value && extra[found].size() > Index_Of(InfoColumn::Value) &&
            !extra[found][Index_Of(InfoColumn::Value)].empty()) {
            Count_Stream_Table_Change();
            extra[found][Index_Of(InfoColumn::Value)].clear();
        }
        return;
    }
    const vosk::WideString wide_name = Decode_Name(name);
    auto& pending = Pending_Fields[k];
    if (std::erase_if(pending, [&](const auto& entry) { return entry.first == wide_name; }) != 0)
        Count_Stream_Table_Change();
}

// ---- Name index of the extra fields ----

Extra_Field_Index& File__Analyze::Extra_Field_Rows() {
    // Made at the first use, so a parser that never looks up an extra field does not pay for an
    // index.
    if (!Extra_Field_Names) Extra_Field_Names = std::make_unique<Extra_Field_Index>();
    return *Extra_Field_Names;
}

void File__Analyze::Forget_Extra_Field_Index() {
    // Only the contents are dropped and the object stays. Needed whenever the extra tables are
    // moved, erased or cleared, since the rows it remembers would then be wrong.
    if (Extra_Field_Names) Extra_Field_Names->Forget();
}

// The index is that of a field of the Video kind; the other kinds have no part in this lookup.
std::uint64_t File__Analyze::Source_Field_Offset(std::uint64_t index) {
    return Field_Rows::Of(StreamKind::Video).Source_Offset(index);
}

} // namespace orbicle
