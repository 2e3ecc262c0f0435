#include "core/Parser_Registry.h"

#include "config/Run_Stop_Scope.h"
#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"

namespace orbicle {

std::unique_ptr<File__Analyze> Create_Parser_By_Name(const vosk::WideString& name) {
    for (const Parser_Entry& entry : Get_Parser_Name_Table())
        if (name == entry.Name) return entry.Factory ? entry.Factory() : nullptr;
    return nullptr;
}

bool Run_Parser_Trials(Orbicle_Internal& analysis, const std::function<int()>& test_current_parser) {
    for (const Parser_Entry& entry : Get_Trial_List()) {
        if (!entry.Factory) continue;
        // The previous candidate goes before the next one is built: a parser may hold large buffers.
        analysis.Install_Parser(nullptr);
        std::unique_ptr<File__Analyze> parser = entry.Factory();
        analysis.Install_Parser(parser.release());
        if (test_current_parser && test_current_parser() != 0) return true;
        // Stopped (a Close): the candidates left are not tried.
        if (analysis.Is_Stop_Requested() || Is_Stop_Requested(analysis.Config)) break;
    }
    return false;
}

} // namespace orbicle
