#include "core/Parser_Registry.h"

#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

namespace orbicle {

std::span<const Parser_Entry> Get_Trial_List() {
    return {};
}
std::span<const Parser_Entry> Get_Parser_Name_Table() {
    return {};
}
std::span<const Parser_Entry> Get_Probe_Candidate_List() {
    return {};
}

std::unique_ptr<File__Analyze> Create_Parser_By_Name(const vosk::WideString&) {
    return nullptr;
}

bool Run_Parser_Trials(Orbicle_Internal&, const std::function<int()>&) {
    return false;
}

} // namespace orbicle
