// Writes a Dolby Vision metadata document of version 6.0.0 with many shots: one global track (mastering display,
// level 6 and level 10 targets) and one dynamic track whose shot list and channels grow with the shot count
// (about 200 bytes per shot). Used by the benchmark of the document reader.
#pragma once

#include <cstddef>
#include <string>

namespace dvmd_writer {

inline std::string Write_Version6_Document(std::size_t shots) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<DolbyLabsMDF xmlns=\"http://www.dolby.com/schemas/dvmd/6_0_0\">\n<Version>6.0.0</Version>\n"
                      "<Track type=\"GlobalDolbyVision\" uuid=\"01234567-89ab-cdef-0123-456789abcdef\">"
                      "<UniversalData><ColorEncoding><ColorSpace name=\"rgb\"/><Gamut name=\"p3d65\"/>"
                      "<Transfer name=\"pq\"/><ColorRange name=\"full\"/></ColorEncoding><FrameRate>24 1</FrameRate>"
                      "</UniversalData>\n<Channel type=\"MasteringDisplay\" name=\"Mastering\"><MasteringDisplay f=\"0\">"
                      "<Name>P3 1000</Name><Gamut name=\"p3d65\"/><Luminance>0.005 1000</Luminance></MasteringDisplay>"
                      "</Channel>\n</Track>\n"
                      "<Track type=\"DynamicDolbyVision\" uuid=\"01234567-89ab-cdef-0123-456789abcde0\"><UniversalData>"
                      "<ShotList>\n";
    xml.reserve(shots * 210 + 4096);
    for (std::size_t i = 0; i < shots; ++i)
        xml += "<Shot>" + std::to_string(i * 24) + " 24</Shot>\n";
    xml += "</ShotList></UniversalData>\n<Channel type=\"L6\" name=\"Level6\"><L6 f=\"0\">400 1000</L6></Channel>\n"
           "<Channel type=\"L10\" name=\"Targets\"><L10 f=\"0\"><Target><ID>1</ID><Gamut name=\"bt709\"/>"
           "<Luminance>0.005 100</Luminance></Target></L10></Channel>\n";
    for (std::size_t i = 0; i < shots; ++i) {
        const std::string f = std::to_string(i * 24) + " " + std::to_string(i * 24 + 23);
        const std::string level = std::to_string(i % 1000);
        xml += "<Channel type=\"L1\" name=\"Shot " + std::to_string(i) + "\"><L1 f=\"" + f + "\">0.0" + level +
               " 0.45 0.9</L1></Channel>\n<Channel type=\"L2\" name=\"Trim\"><L2 f=\"" + f +
               "\"><Trim t=\"1\">0.01 0 0 0 0 0</Trim></L2></Channel>\n";
    }
    xml += "</Track>\n</DolbyLabsMDF>\n";
    return xml;
}

} // namespace dvmd_writer
