// File_Png: PNG still images, animated PNG (APNG), MNG animations and JNG images, which share one chunk layout (an
// 8-byte signature, then chunks of length, type, data and CRC). It describes the picture (or the animation), hands
// embedded JPEG, Exif, ICC, XMP, C2PA and gain-map data to their parsers, inflates the compressed text and profile
// chunks with bounded output, and computes the stream size.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orbicle {

// The packing text of an IHDR colour type: "Linear" for 0, 2, 4 and 6, "Indexed-" and the bit depth for 3, empty
// otherwise.
std::string Build_Png_Packing_Text(std::uint8_t colour_type, std::uint8_t bit_depth);

// Exactly count bytes decoded from hexadecimal text (line feeds passed over, high nibble first); empty when a
// character is not a hexadecimal digit or the text is too short.
std::string Decode_Hex_Profile_Data(const char* text, std::uint64_t length, std::uint64_t count);

class File_Png : public File__Analyze {
public:
    File_Png();

    void Handle_Discontinuity() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Is_Frame_Complete() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    void Finish_Buffer() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    StreamKind Stream_Kind = StreamKind::Image; // a creator may set Video

private:
    void Parse_IHDR();
    void Parse_IDAT();
    void Parse_acTL();
    void Parse_fcTL();
    void Parse_MHDR();
    void Parse_JDAT();
    void Parse_gmAP();
    void Parse_gdAT();
    void Parse_Textual(std::uint8_t flags);
    void Parse_Raw_Profile(const std::string& text, const std::string& type);
    void Parse_eXIf();
    void Parse_caBX();
    void Parse_iCCP();
    void Parse_cICP();
    void Parse_cLLI();
    void Parse_mDCV();
    void Parse_gAMA();
    void Parse_pHYs();
    void Parse_sBIT();
    void Parse_sRGB();
    void Parse_tIME();
    // Inflates the rest of the element (at most limit bytes, and no more than the analysis still may); false when
    // the budget of the analysis is spent and nothing was inflated.
    bool Inflate_Rest(std::uint64_t limit, std::string& out);
    void Import_Metadata_Streams(File__Analyze& sub);
    void Count_Chunk();

    std::int64_t Image_Size = -1; // accumulated size of the image stream; -1 unknown
    std::uint32_t Signature = 0;
    std::uint32_t Chunk_Length = 0;
    std::unique_ptr<File__Analyze> GainMap_Parser;
    bool Image_Data_Seen = false;
    bool Animated = false;
    std::uint32_t Frame_Total = 0;
    double Total_Duration = 0;
    double FrameRate_Min = 0;
    double FrameRate_Max = 0;
    std::uint64_t Inflated_Total = 0; // bytes inflated by this analysis
    bool Inflate_Budget_Reported = false;
};

} // namespace orbicle
