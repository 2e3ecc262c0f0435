#include "framework/File__Base.h"

#include "config/Global_Config.h"
#include "framework/Field_Rows.h"

namespace orbicle {

namespace {

const vosk::WideString& Base_Empty_Text() {
    return Global_Config::Get_Empty_String();
}

} // namespace

File__Base::File__Base() = default;

File__Base::~File__Base() {
    if (Owns_Stream_Tables) {
        delete Stream_Values;
        delete Stream_Extra_Fields;
    }
}

void File__Base::Attach_Analysis(Analysis_Config* config, std::string* trace_output, Stream_Value_Lists* values,
                                 Stream_Extra_Tables* extra_fields) {
    if (Per_File_Config) return;
    if (values && extra_fields) {
        Stream_Values = values;
        Stream_Extra_Fields = extra_fields;
        Owns_Stream_Tables = false;
    } else {
        Stream_Values = new Stream_Value_Lists();
        Stream_Extra_Fields = new Stream_Extra_Tables();
        Owns_Stream_Tables = true;
    }
    Per_File_Config = config;
    Trace_Output = trace_output;
}

std::uint64_t File__Base::Count_Streams(StreamKind kind, std::uint64_t position) const {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !Stream_Values) return 0;
    const auto& streams = (*Stream_Values)[k];
    if (position == No_Value) return streams.size();
    if (position >= streams.size()) return 0;
    std::uint64_t extra = 0;
    if (Stream_Extra_Fields && position < (*Stream_Extra_Fields)[k].size())
        extra = (*Stream_Extra_Fields)[k][position].size();
    return Field_Rows::Of(kind).Size() + extra;
}

const vosk::WideString& File__Base::Get_Field_By_Index(StreamKind kind, std::uint64_t position,
                                                       std::uint64_t field_index, InfoColumn info) const {
    const std::size_t k = Index_Of(kind);
    const std::size_t column = Index_Of(info);
    if (k >= StreamKind_Count || !Stream_Values || position >= (*Stream_Values)[k].size() || column >= InfoColumn_Count)
        return Base_Empty_Text();
    // The rows of the definitions are fixed: only their other columns need the configuration (and its lock).
    const std::uint64_t defined = Field_Rows::Of(kind).Size();
    if (field_index < defined) {
        if (info == InfoColumn::Value) {
            return (*Stream_Values)[k][position].Get_Item(field_index);
        }
        const vosk::WideStringList& row = Held_Field_Definitions(kind)[field_index];
        return column < row.size() ? row[column] : Base_Empty_Text();
    }
    if (!Stream_Extra_Fields || position >= (*Stream_Extra_Fields)[k].size()) return Base_Empty_Text();
    const vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
    const std::uint64_t row = field_index - defined;
    if (row >= extra.size()) return Base_Empty_Text();
    return column < extra[row].size() ? extra[row][column] : Base_Empty_Text();
}

const vosk::WideStringTable& File__Base::Held_Field_Definitions(StreamKind kind) const {
    std::shared_ptr<const vosk::WideStringTable>& held = Held_Definitions.at(Index_Of(kind));
    if (!held) held = Global_Config::Instance().Get_Field_Definitions(kind);
    return *held;
}

const vosk::WideString& File__Base::Get_Field_By_Name(StreamKind kind, std::uint64_t position,
                                                      const vosk::WideString& name, InfoColumn info,
                                                      InfoColumn search) {
    const std::size_t k = Index_Of(kind);
    if (k >= StreamKind_Count || !Stream_Values || position >= (*Stream_Values)[k].size() ||
        Index_Of(info) >= InfoColumn_Count)
        return Base_Empty_Text();
    // By name, through the row index; by another column, through the definitions themselves.
    const std::uint64_t row = search == InfoColumn::Name
                                  ? Field_Rows::Of(kind).Find(name.Encode_Utf8())
                                  : Held_Field_Definitions(kind).Find_Row(name, Index_Of(search));
    if (row != No_Value) return Get_Field_By_Index(kind, position, row, info);
    if (!Stream_Extra_Fields || position >= (*Stream_Extra_Fields)[k].size()) return Base_Empty_Text();
    vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
    const std::uint64_t extra_row = extra.Find_Row(name, Index_Of(search));
    if (extra_row == No_Value) return Base_Empty_Text();
    return extra[extra_row].Get_Item_Growing(Index_Of(info));
}

std::uint64_t File__Base::Get_Duplicate_Output_By_Index(std::uint64_t) {
    return 0;
}
std::uint64_t File__Base::Get_Duplicate_Output_By_Name(const vosk::WideString&) {
    return 0;
}
void File__Base::Start_Input(std::uint64_t) {}
void File__Base::Handle_Discontinuity() {}
void File__Base::Parse_Whole_Buffer() {}
void File__Base::Reserved_Hook() {}
std::uint32_t File__Base::Reserved_Query_1() {
    return 0xFFFFFFFFu;
}
std::uint32_t File__Base::Reserved_Query_2() {
    return 0xFFFFFFFFu;
}
void File__Base::Apply_File_Options() {}

} // namespace orbicle
