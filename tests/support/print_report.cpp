// print_report: writes the library report of the named files, in the form given, to standard output (UTF-8).
//
//     print_report FORM [OPTION=VALUE ...] FILE...
//
// FORM is the "inform" value ("XML", "JSON", "Video;%Width%\n" ...); OPTION=VALUE pairs before the files are
// further library options ("https=0", "Trace_Level=0.5" ...); those whose name begins with "File_" are set on each
// analysis ("File_Macroblocks_Parse=1"). The test suite checks what it writes.
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: print_report FORM [OPTION=VALUE ...] FILE...\n");
        return 2;
    }
    // The first analysis makes the configuration load its defaults; the options set after it hold.
    auto first = std::make_unique<orbicle::Orbicle_Internal>();
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    vosk::WideString form;
    form.Decode_Utf8(argv[1]);
    config.Set_Option(u"Inform", form);
    int first_file = 2;
    std::vector<std::pair<vosk::WideString, vosk::WideString>> file_options;
    for (; first_file < argc; ++first_file) {
        const std::string argument = argv[first_file];
        const std::size_t equal = argument.find('=');
        if (equal == std::string::npos || argument.find('/') < equal) break;
        vosk::WideString name;
        vosk::WideString value;
        name.Decode_Utf8(argument.substr(0, equal));
        value.Decode_Utf8(argument.substr(equal + 1));
        if (argument.compare(0, 5, "File_") == 0 || argument.compare(0, 5, "file_") == 0)
            file_options.emplace_back(name, value);
        else
            config.Set_Option(name, value);
    }
    std::vector<std::unique_ptr<orbicle::Orbicle_Internal>> analyses;
    std::vector<orbicle::Orbicle_Internal*> list;
    for (int index = first_file; index < argc; ++index) {
        auto analysis = first ? std::move(first) : std::make_unique<orbicle::Orbicle_Internal>();
        vosk::WideString name;
        name.Decode_Local_Name(argv[index]);
        for (const auto& [option, value] : file_options)
            analysis->Set_Option(option, value);
        analysis->Open_File(name);
        list.push_back(analysis.get());
        analyses.push_back(std::move(analysis));
    }
    const std::string report = orbicle::Get_Report_Text(list).Encode_Utf8();
    std::fwrite(report.data(), 1, report.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
