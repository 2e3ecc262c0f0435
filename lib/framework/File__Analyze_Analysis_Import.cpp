// Fields taken over, by name, from another file analysed to its end (a referenced file, a companion file): the
// analysis's values replace this parser's, without the reconciliation of Import_Stream.
#include "framework/Analysis_Row_Names.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

namespace {

// Bookkeeping rows ("Count" to "FirstPacketOrder") that stream creation keeps.
constexpr std::uint64_t Bookkeeping_Rows = 9;
// The most display forms that follow a field in its table ("StreamSize" has seven).
constexpr std::uint64_t Display_Form_Rows = 7;

// General fields that describe this parser's own file: its name, format, size and dates.
constexpr std::array<std::string_view, 22> Own_File_Fields = {"CompleteName",       "FolderName",
                                                              "FileName",           "FileExtension",
                                                              "CompleteName_Last",  "Format",
                                                              "Format/String",      "Format/Info",
                                                              "Format/Extensions",  "Codec",
                                                              "Codec/String",       "Codec/Extensions",
                                                              "FileSize",           "FileSize/String",
                                                              "FileSize/String1",   "FileSize/String2",
                                                              "FileSize/String3",   "FileSize/String4",
                                                              "File_Created_Date",  "File_Created_Date_Local",
                                                              "File_Modified_Date", "File_Modified_Date_Local"};

bool Is_Own_File_Field(std::string_view name) {
    for (const std::string_view own : Own_File_Fields)
        if (name == own) return true;
    return false;
}

// For each definition row of a kind, whether a fill by its name reaches it: the first row of every name does.
const std::vector<bool>& First_Rows_Of_Names(StreamKind kind) {
    static const std::array<std::vector<bool>, StreamKind_Count> all = [] {
        std::array<std::vector<bool>, StreamKind_Count> first;
        for (std::size_t k = 0; k < StreamKind_Count; ++k) {
            const Field_Rows& rows = Field_Rows::Of(static_cast<StreamKind>(k));
            first[k].resize(rows.Size());
            for (std::uint64_t row = 0; row < rows.Size(); ++row)
                first[k][row] = rows.Find(rows.Name(row)) == row;
        }
        return first;
    }();
    return all[Index_Of(kind)];
}

Analysis_Row_Names_Check& Row_Names_Check() {
    static Analysis_Row_Names_Check check = nullptr;
    return check;
}

} // namespace

Analysis_Row_Names_Check Register_Analysis_Row_Names_Check(Analysis_Row_Names_Check check) {
    const Analysis_Row_Names_Check previous = Row_Names_Check();
    Row_Names_Check() = check;
    return previous;
}

bool Names_Rows_As_Defined(const Nested_Analysis& analysis) {
    const Analysis_Row_Names_Check check = Row_Names_Check();
    return check && check(analysis);
}

std::uint64_t File__Analyze::Import_Streams_From_Analysis(Nested_Analysis& analysis) {
    // The names of the definition rows come from the row index when the analysis names them so (no copy of each
    // name, no conversion); the extra rows' names from the analysis.
    const bool rows_as_defined = Names_Rows_As_Defined(analysis);
    std::string extra_name;
    std::uint64_t total = 0;
    // Whether the replacing fill of an empty value into the row would change nothing: the field and the rows after
    // it (its display forms, which a clearing empties too) are empty already, and neither the propagation to the
    // streams of the same identifier nor the origin of a Video colour value acts on the row. Most rows of an
    // imported stream are empty on both sides; the fill of each would only look them up and clear them again.
    const auto empty_fill_changes_nothing = [this](StreamKind kind, std::uint64_t position, const Field_Rows& rows,
                                                   std::uint64_t row) {
        if (!Stream_Values) return false;
        if (row >= rows.Size()) return false;
        if (Propagate_By_Id && rows.Generic_Number(row) >= 0) return false;
        if (kind == StreamKind::Video && Value_Origin <= 2 && rows.Source_Offset(row) != 0) return false;
        const Stream_Value_List& values = (*Stream_Values)[Index_Of(kind)][position];
        for (std::uint64_t at = row; at < values.Row_Count() && at <= row + Display_Form_Rows; ++at)
            if (!values.Get_Item(at).empty()) return false;
        return true;
    };
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        const Field_Rows& rows = Field_Rows::Of(kind);
        const std::uint64_t named_rows = rows_as_defined ? rows.Size() : 0;
        const std::vector<bool>& first_rows = First_Rows_Of_Names(kind);
        const std::uint64_t streams = analysis.Get_Stream_Count(kind);
        total += streams;
        for (std::uint64_t j = 0; j < streams; ++j) {
            // Streams are matched by position.
            while (Count_Streams(kind) <= j)
                Create_Stream(kind);
            const auto import_field = [&](std::uint64_t index, const std::string& name, const vosk::WideString& value) {
                if (name.empty() || (kind == StreamKind::General && Is_Own_File_Field(name))) return;
                // The row that a fill by this name reaches: the row itself when it is the first of its name.
                const std::uint64_t row = index < named_rows && first_rows[index] ? index : rows.Find(name);
                // An empty value is copied too: the field is emptied here.
                if (value.empty() && empty_fill_changes_nothing(kind, j, rows, row)) return;
                // A defined row is filled by its index, as the fill by name would after looking it up; the fill by
                // name still takes the values with line breaks and "N/A", which it handles before the lookup.
                if (row < rows.Size() && j < Count_Streams(kind) &&
                    value.find_first_of(u"\r\n") == vosk::WideString::npos) {
                    if (value != u"N/A") Fill_Field(kind, j, row, value, true);
                    return;
                }
                Fill_Field_By_Name(kind, j, name.c_str(), value, true);
            };
            // An analysis that names its rows as defined gives every value in one pass.
            if (rows_as_defined &&
                analysis.Visit_Field_Values(
                    kind, j, [&](std::uint64_t index, const vosk::WideString* name, const vosk::WideString& value) {
                        if (!name) {
                            import_field(index, rows.Name(index), value);
                            return;
                        }
                        extra_name = name->Encode_Utf8();
                        import_field(index, extra_name, value);
                    }))
                continue;
            const std::uint64_t fields = analysis.Get_Stream_Count(kind, j);
            for (std::uint64_t index = 0; index < fields; ++index) {
                if (index >= named_rows)
                    extra_name = analysis.Get_Field_By_Index(kind, j, index, InfoColumn::Name).Encode_Utf8();
                import_field(index, index < named_rows ? rows.Name(index) : extra_name,
                             analysis.Get_Field_By_Index(kind, j, index, InfoColumn::Value));
            }
        }
    }
    return total;
}

bool File__Analyze::Import_Stream_Fields_From_Analysis(Nested_Analysis& analysis, StreamKind kind,
                                                       std::uint64_t source_position, std::uint64_t target_position) {
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t named_rows = Names_Rows_As_Defined(analysis) ? rows.Size() : 0;
    std::string extra_name;
    const std::uint64_t fields = analysis.Get_Stream_Count(kind, source_position);
    for (std::uint64_t index = Bookkeeping_Rows; index < fields; ++index) {
        const vosk::WideString value = analysis.Get_Field_By_Index(kind, source_position, index, InfoColumn::Value);
        if (value.empty()) continue;
        const std::string* name = &extra_name;
        if (index < named_rows)
            name = &rows.Name(index);
        else
            extra_name = analysis.Get_Field_By_Index(kind, source_position, index, InfoColumn::Name).Encode_Utf8();
        if (name->empty()) continue;
        Fill_Field_By_Name(kind, target_position, name->c_str(), value, true);
    }
    return true;
}

} // namespace orbicle
