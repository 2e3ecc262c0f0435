// File_Xmp: one XMP packet (RDF/XML metadata): the Dublin Core, XMP basic, PDF, Photoshop, GIMP, Exif dates, PDF/A
// identification and IPTC digital source type properties become General fields; the base64 pictures of extended
// camera metadata become Image streams.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Xmp : public File__Analyze {
public:
    File_Xmp();

    void Parse_Whole_Buffer() override;
    bool Test_File_Header() override;

    bool Hold_For_More_Data = false;       // the creator has not handed over the whole packet yet
    bool Packet_Traced_By_Creator = false; // the creator shows the packet text in its own trace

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
    void Take_Create_Date(const std::string& text);
    void Compose_Fields();
};

} // namespace orbicle
