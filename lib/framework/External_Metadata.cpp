// Field values that the user adds to every analysis with the global option "externalmetadata": a table of rows
// "name;value[;replace]" for General stream 0 or "kind;position;name;value[;replace]" for any stream, rows
// separated by the option "lineseparator".
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"

#include "WideStringTable.h"

#include <array>

namespace orbicle {

namespace {

// The index of a name here is cast to StreamKind when a row is read, so the order must be that of
// the enumeration. The names are lower case because the cell is lowered before it is compared.
constexpr std::array<std::u16string_view, StreamKind_Count> Kind_Names = {u"general", u"video", u"audio", u"text",
                                                                          u"other",   u"image", u"menu"};

} // namespace

// Each row is checked and applied on its own: a malformed one is logged and skipped, and the rows
// after it still count.
void Apply_External_Metadata_Table(File__Analyze& parser, const vosk::WideString& table) {
    Global_Config& global = Global_Config::Instance();
    vosk::WideStringTable rows;
    rows.Set_Separator(0, global.Get_LineSeparator());
    rows.Set_Separator(1, u";");
    rows.Split_Text(table);

    for (const vosk::WideStringList& row : rows) {
        const std::size_t cells = row.size();
        if (cells < 2 || cells > 5) {
            global.Send_Log_Event_Narrow(0xC0, 0xFF, 0, "Invalid column size for external metadata");
            continue;
        }
        StreamKind kind = StreamKind::General;
        std::uint64_t position = 0;
        std::size_t first = 0;
        // The cell count alone picks the form: 2 or 3 cells start with the field name, 4 or 5 with
        // kind and position.
        if (cells >= 4) {
            vosk::WideString name = row[0];
            name.Convert_To_Lower();
            std::size_t k = 0;
            while (k < Kind_Names.size() && name != Kind_Names[k])
                ++k;
            if (k == Kind_Names.size()) {
                global.Send_Log_Event_Narrow(0xC0, 0xFF, 0, "Invalid column 0 for external metadata");
                continue;
            }
            kind = static_cast<StreamKind>(k);
            position = row[1].Parse_Int64u(10, vosk::WideString::Option_Rounded);
            first = 2;
        }
        const std::string field = row[first].Encode_Utf8();
        const vosk::WideString& value = row[first + 1];
        // Three cells give first = 0 and the flag is cell 2, five give first = 2 and the flag is
        // cell 4; with two or four cells there is no flag and replace stays false.
        const bool replace =
            first + 2 < cells && row[first + 2].Parse_Int64u(10, vosk::WideString::Option_Rounded) != 0;
        // Without the flag a value goes in only where the field is still empty, so what is already
        // filled is kept.
        if (replace)
            parser.Fill_Field_By_Name(kind, position, field.c_str(), value, true);
        else if (parser.Query_Field_By_Name_Ref(kind, position, field.c_str()).empty())
            parser.Fill_Field_By_Name(kind, position, field.c_str(), value, false);
    }
}

} // namespace orbicle
