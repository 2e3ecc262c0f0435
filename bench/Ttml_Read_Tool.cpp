// Ttml_Read_Tool: reads one TTML document through the list interface (no event callback) and prints the Text
// stream's "Events_Total", "Lines_Count" and "Duration". Run by ttml_vs_xmllint.sh.
//
//     Ttml_Read_Tool FILE
#include "core/AnalysisList.h"

#include <cstdio>
#include <string>

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: Ttml_Read_Tool FILE\n");
        return 2;
    }
    orbicle::AnalysisList list;
    if (list.Open(Wide(argv[1])) != 1) {
        std::fprintf(stderr, "Ttml_Read_Tool: %s not read\n", argv[1]);
        return 1;
    }
    const auto field = [&list](const char16_t* name) {
        return list.Get_Field(0, orbicle::StreamKind::Text, 0, name).Encode_Utf8();
    };
    std::printf("Format %s, Events_Total %s, Lines_Count %s, Duration %s\n", field(u"Format").c_str(),
                field(u"Events_Total").c_str(), field(u"Lines_Count").c_str(), field(u"Duration").c_str());
    return 0;
}
