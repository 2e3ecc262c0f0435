// Mpegh3da_Read_Tool: reads one file of MHAS packets with the MPEG-H 3D Audio parser at parse speed 1, fed in
// 1 MiB buffers as a file reader feeds it, and prints the Audio stream's format, its channel count and the bytes
// read. The registry never picks this parser for a bare file, so mpegh3da_vs_dd.sh measures it through this tool.
//
//     Mpegh3da_Read_Tool FILE
#include "config/Analysis_Config.h"
#include "parsers/audio/mpegh/File_Mpegh3da.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: Mpegh3da_Read_Tool FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::fseek(file, 0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    orbicle::Analysis_Config config;
    config.Set_File_ParseSpeed(1.0F);
    std::string trace;
    orbicle::File_Mpegh3da parser;
    parser.Attach_Analysis(&config, &trace);
    parser.Open_Input(size);
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t total = 0;
    while (!parser.Is_Finished()) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got == 0) break;
        parser.Feed_Buffer(buffer.data(), got);
        total += got;
    }
    parser.Finalize_Input();
    std::fclose(file);
    std::printf("%s, %s channels, %llu bytes\n",
                parser.Query_Field_By_Name(orbicle::StreamKind::Audio, 0, "Format").Encode_Utf8().c_str(),
                parser.Query_Field_By_Name(orbicle::StreamKind::Audio, 0, "Channel(s)").Encode_Utf8().c_str(),
                static_cast<unsigned long long>(total));
    return 0;
}
