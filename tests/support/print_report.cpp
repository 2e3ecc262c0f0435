// print_report: writes the library report of the named files, in the form given, to standard output (UTF-8).
//
//     print_report FORM [OPTION=VALUE ...] FILE...
//     print_report --each FORM,FORM... [OPTION=VALUE ...] FILE...
//
// FORM is the "inform" value ("XML", "JSON", "Video;%Width%\n" ...); OPTION=VALUE pairs before the files are
// further library options ("https=0", "Trace_Level=0.5" ...); those whose name begins with "File_" are set on each
// analysis ("File_Macroblocks_Parse=1"). With --each the files are analysed once and the report is written in each
// form of the list in turn, each followed by a line holding only the character 0x1E. The test suite checks what it
// writes.
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    const bool each = argc > 1 && std::string(argv[1]) == "--each";
    if (each) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: print_report [--each] FORM[,FORM...] [OPTION=VALUE ...] FILE...\n");
        return 2;
    }
    // The first analysis makes the configuration load its defaults; the options set after it hold.
    auto first = std::make_unique<orbicle::Orbicle_Internal>();
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    std::vector<std::string> forms;
    if (each) {
        const std::string list = argv[1];
        for (std::size_t start = 0; start <= list.size();) {
            const std::size_t comma = std::min(list.find(',', start), list.size());
            forms.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
    } else {
        forms.emplace_back(argv[1]);
    }
    vosk::WideString form;
    form.Decode_Utf8(forms.front());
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
    for (const std::string& name : forms) {
        form.Decode_Utf8(name);
        config.Set_Option(u"Inform", form);
        const std::string report = orbicle::Get_Report_Text_Utf8(list);
        std::fwrite(report.data(), 1, report.size(), stdout);
        if (each) std::fputs("\x1e\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
