// Fuzz target of the format recognition, for every parser of the build: an analysis (Orbicle_Internal) with the
// options trelvox sets gets the source by one of the roads by which bytes reach a parser, then every field is
// read back through the analysis's field queries. The road comes from bits 4 and 5 of the trailer's flags
// (Fuzz_Support.h):
//   0  buffers handed over like standard input or a URL: the probe-all parser offers them to every candidate and
//      the analysis takes over the one that accepts; seek requests are followed as a reader follows them;
//   1  the same with "File_ForceParser" naming a parser of the build (the choice byte picks it among the names
//      whose parser is built);
//   2  a file named "source.dv": the file reader tries the parser of the extension first, then every parser;
//   3  a file named "source.bin": the file reader tries every parser in the trial order.
#include "Fuzz_Support.h"

#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "framework/File__Analyze.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace trelvox_fuzz;

// The folder of the file roads (Input_Folder); a process that cannot make it stops.
const std::string& Scratch_Folder() {
    const std::string& folder = Input_Folder("trelvox-fuzz-");
    if (folder.empty()) std::abort();
    return folder;
}

// The short names whose parser this build has.
const std::vector<vosk::WideString>& Built_Parser_Names() {
    static const std::vector<vosk::WideString> names = [] {
        std::vector<vosk::WideString> built;
        for (const orbicle::Parser_Entry& entry : orbicle::Get_Parser_Name_Table())
            if (entry.Factory && entry.Name) built.emplace_back(entry.Name);
        return built;
    }();
    return names;
}

void Set_Trelvox_Options(orbicle::Orbicle_Internal& analysis, const Fuzz_Plan& plan) {
    analysis.Set_Option(u"File_Event_CallBackFunction", Event_Consumer_Registration());
    analysis.Set_Option(u"File_ParseSpeed", (plan.Flags & Flag_Quick_Parse) ? u"0.5" : u"1.000");
    analysis.Set_Option(u"File_DvDif_Analysis", (plan.Flags & Flag_No_Analysis) ? u"0" : u"1");
}

void Feed_Buffers(orbicle::Orbicle_Internal& analysis, const Fuzz_Plan& plan) {
    if (plan.Flags & Flag_Not_Seekable) analysis.Set_Option(u"File_IsSeekable", u"0");
    const std::size_t total = plan.Source_Size;
    analysis.Start_Buffer_Feed(total);
    const auto feed = [&analysis](const std::uint8_t* bytes, std::size_t count) { analysis.Feed_Buffer(bytes, count); };
    Buffer_Cutter cutter(plan);
    Progress_Guard guard;
    std::size_t position = 0;
    std::size_t buffers = 0;
    while (position < total) {
        const std::uint64_t request = analysis.Get_Seek_Request();
        if (request != orbicle::No_Value) {
            if (request >= total) break;
            position = static_cast<std::size_t>(request);
            analysis.Start_Buffer_Feed_At_Offset(orbicle::No_Value, position);
        }
        const std::size_t count = cutter.Next(position);
        guard.Count_Buffer();
        Feed_Exact_Copy(plan.Source + position, count, feed);
        position += count;
        if (!analysis.Parser || analysis.Parser->Is_Finished()) break;
        if ((plan.Flags & Flag_Seek) && ++buffers == 2) analysis.Seek_Parser(plan.Seek_Method, plan.Seek_Value, 0);
    }
    analysis.Finish_Buffer_Feed();
}

void Open_As_File(orbicle::Orbicle_Internal& analysis, const Fuzz_Plan& plan, const std::string& path) {
    Write_File(path, plan.Source, plan.Source_Size);
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    Scratch_Folder();
    Built_Parser_Names();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);

    orbicle::Orbicle_Internal analysis;
    Set_Trelvox_Options(analysis, plan);
    switch ((plan.Flags >> 4) & 3) {
    case 0:
        Feed_Buffers(analysis, plan);
        break;
    case 1: {
        const std::vector<vosk::WideString>& names = Built_Parser_Names();
        if (!names.empty()) analysis.Set_Option(u"File_ForceParser", names[plan.Choice % names.size()]);
        Feed_Buffers(analysis, plan);
        break;
    }
    case 2:
        Open_As_File(analysis, plan, Scratch_Folder() + "/source.dv");
        break;
    default:
        Open_As_File(analysis, plan, Scratch_Folder() + "/source.bin");
        break;
    }
    Read_All_Fields(analysis);
    Clear_Input_Folder(Scratch_Folder());
    return 0;
}
