// File_Xmp: one XMP packet (RDF/XML metadata): the Dublin Core, XMP basic, PDF, Photoshop, GIMP, Exif dates, PDF/A
// identification and IPTC digital source type properties become General fields; the base64 pictures of extended
// camera metadata become Image streams. For a creator that asks, the gain-map values (hdrgm: namespace) and the items
// of a container directory (the images appended to a JPEG file) go into records the creator owns.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

// Gain-map values of the hdrgm: namespace; a per-channel array holds channels 0, 1 and 2 (a single value is channel
// 0). The creator sets the initial values.
struct gm_data {
    std::string Version;
    std::uint8_t BaseRenditionIsHDR = 0;
    std::uint8_t Is_Multichannel = 0;
    float HDRCapacityMin = 0;
    float HDRCapacityMax = 0;
    float GainMapMin[3] = {0, 0, 0};
    float GainMapMax[3] = {0, 0, 0};
    float Gamma[3] = {1, 1, 1};
    float OffsetSDR[3] = {0.015625F, 0.015625F, 0.015625F};
    float OffsetHDR[3] = {0.015625F, 0.015625F, 0.015625F};
};

// One item of a container directory; absent fields stay empty or 0.
struct Xmp_Container_Item {
    std::string Mime;
    std::string Semantic; // "Primary", "GainMap", "Original", "Depth" ...
    std::uint32_t Length = 0;
    std::string Label;
    std::uint32_t Padding = 0;
    std::string URI;
};

class File_Xmp : public File__Analyze {
public:
    File_Xmp();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;

    bool Hold_For_More_Data = false;       // the creator has not handed over the whole packet yet
    bool Packet_Traced_By_Creator = false; // the creator shows the packet text in its own trace
    // Records of the creator (not owned); null: container directories are skipped, hdrgm: values ignored.
    std::vector<Xmp_Container_Item>* Container_Items = nullptr;
    gm_data* Gain_Map_Values = nullptr;

    vosk::WideString Modify_Date;
    vosk::WideString Latest_Create_Date;
    std::string Gimp_Version;
    std::string Pdfaid_Namespace;
    std::string Pdfaid_Part;
    std::string Pdfaid_Conformance;

private:
    void Fill_Dublin_Core(const std::string& name, const std::string& text);
    void Parse_Pdf(const std::string& name, const std::string& text);
    void Parse_Photoshop(const std::string& name, const std::string& text);
    void Parse_Xmp_Basic(const std::string& name, const std::string& text);
    void Parse_Iptc4xmpExt(const std::string& name, const std::string& text);
    void Parse_Extended_Picture(const std::string& base64, const char* label, const char16_t* type);
    void Parse_Hdrgm(const std::string& name, const std::string& text, std::size_t channel);
    void Take_Create_Date(const std::string& text);
    void Compose_Fields();
};

} // namespace orbicle
