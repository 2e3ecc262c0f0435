// A Dolby Vision metadata document of version 6.0.0 with 200,000 shots and their channels (about 40 MB), analysed
// whole (fields, summary, schema, track-type and consistency checks), against parsing the same buffer with
// tinyxml2 alone in the same run. The first should take at most 3 times as long as the second. The best of three
// runs of each is printed with the ratio.
#include "../tests/support/Dvmd_Writer.h"
#include "config/Analysis_Config.h"
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"

#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t Shot_Count = 200000;
constexpr double Target_Ratio = 3;

double Seconds_Since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double Parse_With_Tinyxml2(const std::string& document) {
    const auto begin = std::chrono::steady_clock::now();
    {
        // Loaded and freed, as the reader does.
        tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
        if (xml.Parse(document.data(), document.size()) != tinyxml2::XML_SUCCESS)
            std::fprintf(stderr, "DolbyVision_Metadata_Bench: the document does not parse\n");
    }
    return Seconds_Since(begin);
}

double Analyse_Document(const std::string& document, std::string& frame_count) {
    orbicle::Analysis_Config config;
    orbicle::File_DolbyVisionMetadata parser;
    parser.Attach_Analysis(&config, nullptr);
    const auto begin = std::chrono::steady_clock::now();
    parser.Open_Input(document.size());
    parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()), document.size());
    parser.Finalize_Input();
    const double seconds = Seconds_Since(begin);
    if (!parser.Is_Accepted()) std::fprintf(stderr, "DolbyVision_Metadata_Bench: the document was refused\n");
    frame_count = parser.Query_Field_By_Name(orbicle::StreamKind::Video, 0, "FrameCount").Encode_Utf8();
    return seconds;
}

} // namespace

int main() {
    const std::string document = dvmd_writer::Write_Version6_Document(Shot_Count);
    double xml = 1e30, analysis = 1e30;
    std::string frame_count;
    for (int run = 0; run < 3; ++run) {
        xml = std::min(xml, Parse_With_Tinyxml2(document));
        analysis = std::min(analysis, Analyse_Document(document, frame_count));
    }
    std::printf("%.1f MB, %zu shots: analysed %.3f s / tinyxml2 %.3f s = %.2f (target at most %.0f)%s, FrameCount %s\n",
                document.size() / 1e6, Shot_Count, analysis, xml, analysis / xml, Target_Ratio,
                analysis / xml <= Target_Ratio ? "" : "  MISSED", frame_count.c_str());
    return 0;
}
