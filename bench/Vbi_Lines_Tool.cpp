// Vbi_Lines_Tool: writes an hour of synthesised VBI lines at 25 frames per second (four lines of 720 samples per
// frame: line-21 captions, VITC on line 19 of both fields, a teletext line), or feeds such a file to the VBI line
// decoder as the MXF parser does, line by line with its settings, and prints the streams it found. Run by
// vbi_vs_dd.sh.
//
//     Vbi_Lines_Tool write FILE
//     Vbi_Lines_Tool parse FILE
#include "Anc_Writer.h"
#include "Teletext_Writer.h"
#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "parsers/shared/Stream_Parsers.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Frames = 3600 * 25;
constexpr std::size_t Lines_Per_Frame = 4;
// Line number and wrapping type of the four lines of a frame (3: the second field, stored as its first-field line).
constexpr std::uint16_t Line_Numbers[Lines_Per_Frame] = {7, 19, 21, 19};
constexpr std::uint8_t Wrapping_Types[Lines_Per_Frame] = {1, 1, 1, 3};

class Feeder : public orbicle::File__Analyze {};

int Write(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return 1;
    const std::string pairs[] = {anc_writer::Line21(0x94, 0x20), anc_writer::Line21(0x94, 0x70),
                                 anc_writer::Line21(0xC8, 0x49), anc_writer::Line21(0x94, 0x2F),
                                 anc_writer::Line21(0x80, 0x80)};
    const std::string teletext[] = {anc_writer::Teletext(teletext_writer::Header(8, 0x88, teletext_writer::C6)),
                                    anc_writer::Teletext(teletext_writer::Row(8, 20, "VBI BENCH"))};
    std::vector<std::string> vitc;
    for (int frame = 0; frame < 25; ++frame)
        vitc.push_back(anc_writer::Vitc(10, 0, 0, frame));
    for (std::size_t frame = 0; frame < Frames; ++frame) {
        const std::string* lines[Lines_Per_Frame] = {&teletext[frame % 2], &vitc[frame % 25], &pairs[frame % 5],
                                                     &vitc[frame % 25]};
        for (const std::string* line : lines)
            if (std::fwrite(line->data(), 1, line->size(), file) != line->size()) return 1;
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

int Parse(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return 1;
    orbicle::Analysis_Config config;
    std::string trace;
    Feeder parent;
    parent.Attach_Analysis(&config, &trace);
    std::unique_ptr<orbicle::File__Analyze> vbi = orbicle::Make_Vbi_Parser();
    parent.Start_Sub_Parser(vbi.get());
    // Some twenty frames per read (about 64 KiB, as dd reads them), as a demultiplexer holds a block of the file: a
    // read per frame costs more system calls than the decoding itself, and a small block is still in the cache
    // when its lines are decoded.
    constexpr std::size_t Frame_Size = Lines_Per_Frame * anc_writer::Line_Size;
    constexpr std::size_t Frames_Per_Read = 22;
    std::vector<std::uint8_t> block(Frames_Per_Read * Frame_Size);
    std::size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file) / Frame_Size) != 0) {
        for (std::size_t f = 0; f < got; ++f) {
            const std::uint8_t* frame = block.data() + f * Frame_Size;
            for (std::size_t k = 0; k < Lines_Per_Frame; ++k) {
                orbicle::Set_Vbi_Line(*vbi, Wrapping_Types[k], 4, Line_Numbers[k], k + 1 == Lines_Per_Frame);
                parent.Feed_Sub_Parser(vbi.get(), frame + k * anc_writer::Line_Size, anc_writer::Line_Size, false);
            }
        }
    }
    std::fclose(file);
    parent.Finish_Sub_Parser(vbi.get());
    for (const orbicle::StreamKind kind : {orbicle::StreamKind::Text, orbicle::StreamKind::Other})
        for (std::uint64_t k = 0; k < vbi->Count_Streams(kind); ++k)
            std::printf("%s %s\n", vbi->Query_Field_By_Name(kind, k, "ID").Encode_Utf8().c_str(),
                        vbi->Query_Field_By_Name(kind, k, "Format").Encode_Utf8().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: Vbi_Lines_Tool write|parse FILE\n");
        return 2;
    }
    const std::string what = argv[1];
    if (what == "write") return Write(argv[2]);
    if (what == "parse") return Parse(argv[2]);
    std::fprintf(stderr, "usage: Vbi_Lines_Tool write|parse FILE\n");
    return 2;
}
