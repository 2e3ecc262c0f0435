// Adm_Read_Tool: reads one ADM document through the list interface, with the ADM parser forced, and prints the Audio stream's counts. Run by
// adm_vs_xmllint.sh.
//
//     Adm_Read_Tool FILE
#include "core/AnalysisList.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: Adm_Read_Tool FILE\n");
        return 2;
    }
    vosk::WideString name;
    name.Decode_Utf8(argv[1]);
    orbicle::AnalysisList list;
    // The ADM parser itself, not the trial of every format before it.
    list.Set_Option(u"File_ForceParser", u"Adm");
    if (list.Open(name) != 1) {
        std::fprintf(stderr, "Adm_Read_Tool: %s not read\n", argv[1]);
        return 1;
    }
    const auto field = [&list](const char16_t* field_name) {
        return list.Get_Field(0, orbicle::StreamKind::Audio, 0, field_name).Encode_Utf8();
    };
    std::printf("Format %s, NumberOfChannelFormats %s, PackFormat0 ChannelLayout %s\n", field(u"Format").c_str(),
                field(u"NumberOfChannelFormats").c_str(), field(u"PackFormat0 ChannelLayout").c_str());
    return 0;
}
