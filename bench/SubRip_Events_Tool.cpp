// SubRip_Events_Tool: reads one subtitle file through the list interface with a registered event callback that
// only counts the records, and prints the Text stream's "Events_Total" and the number of caption text events
// received. Run by subrip_vs_ffprobe.sh.
//
//     SubRip_Events_Tool FILE
#include "config/Event_Records.h"
#include "core/AnalysisList.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::uint64_t Caption_Events = 0;

void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t) {
    std::uint32_t code = 0;
    std::memcpy(&code, record, sizeof code);
    if (code == orbicle::Event_Code_Caption && size == orbicle::Event_Size_Caption) ++Caption_Events;
}

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: SubRip_Events_Tool FILE\n");
        return 2;
    }
    orbicle::AnalysisList list;
    list.Set_Option(u"File_Event_CallBackFunction",
                    Wide("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                         ";UserHandler=memory://0"));
    if (list.Open(Wide(argv[1])) != 1) {
        std::fprintf(stderr, "SubRip_Events_Tool: %s not read\n", argv[1]);
        return 1;
    }
    const std::string total = list.Get_Field(0, orbicle::StreamKind::Text, 0, u"Events_Total").Encode_Utf8();
    std::printf("Events_Total %s, caption events %llu\n", total.c_str(),
                static_cast<unsigned long long>(Caption_Events));
    return 0;
}
