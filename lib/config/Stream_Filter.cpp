#include "config/Stream_Filter.h"

namespace orbicle {

Stream_Filter::Stream_Filter() = default;
Stream_Filter::~Stream_Filter() = default;

// ---- Stream filter ----

void Stream_Filter::Add_File_Filter_Id(std::uint16_t id) {
    File_Filter[id] = true;
    File_Filter_HasChanged = true;
}

void Stream_Filter::Set_File_Filter_Audio(bool on) {
    File_Filter_Audio = on;
}

bool Stream_Filter::Is_Stream_Id_Selected(std::uint16_t id) const {
    return File_Filter.empty() || File_Filter.find(id) != File_Filter.end();
}

bool Stream_Filter::Take_Filter_Changed() {
    const bool changed = File_Filter_HasChanged;
    File_Filter_HasChanged = false;
    return changed;
}

// ---- Duplicate requests and targets ----

vosk::WideString Stream_Filter::Set_File_Duplicate(const vosk::WideString& value) {
    Duplicate_Requests.push_back(value);
    const vosk::WideStringList items(value);
    vosk::WideString answer;
    for (vosk::WideString item : items) {
        const bool removal = !item.empty() && item[0] == u'-';
        if (removal) item.erase(0, 1);
        if (item.rfind(u"memory:", 0) != 0 && item.rfind(u"file:", 0) != 0) continue;
        std::uint64_t number = Duplicate_Targets.Find_Item(item);
        if (removal) {
            if (number != vosk::WideStringList::No_Index) Duplicate_Targets[number].clear();
            number = No_Target;
        } else if (number == vosk::WideStringList::No_Index) {
            number = Duplicate_Targets.Find_Item(vosk::WideString());
            if (number == vosk::WideStringList::No_Index) {
                number = Duplicate_Targets.size();
                Duplicate_Targets.push_back(item);
            } else {
                Duplicate_Targets[number] = item;
            }
        }
        answer += u';';
        answer += vosk::WideString().Format_Int64u(number);
    }
    if (!answer.empty()) answer.erase(0, 1);
    return answer;
}

vosk::WideString Stream_Filter::Get_Duplicate_Request(std::uint64_t index) const {
    return index < Duplicate_Requests.size() ? Duplicate_Requests[index] : vosk::WideString();
}

std::uint64_t Stream_Filter::Find_Duplicate_Target(const vosk::WideString& target) const {
    if (target.empty()) return No_Target;
    const std::uint64_t index = Duplicate_Targets.Find_Item(target);
    return index == vosk::WideStringList::No_Index ? No_Target : index;
}

// ---- Linked-field expansion ----

void Stream_Filter::Set_File_ExpandSubs(bool on) {
    if (on && !Unexpanded)
        Unexpanded = std::make_unique<Extra_Field_Tables>();
    else if (!on && Unexpanded) {
        // Undo the expansion before the store goes.
        if (Remembered_Tables) {
            bool stored = false;
            for (const auto& kind : *Unexpanded)
                stored = stored || !kind.empty();
            if (stored) *Remembered_Tables = *Unexpanded;
        }
        Unexpanded.reset();
    }
    Expand_Linked_Fields();
}

void Stream_Filter::Expand_Linked_Fields(Extra_Field_Tables* tables) {
    if (tables) Remembered_Tables = tables;
    if (!Remembered_Tables) return;
}

} // namespace orbicle
