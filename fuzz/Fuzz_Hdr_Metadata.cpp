// Fuzz target of the HDR metadata readers, called as their carriers call them: a parser of elements of a reader
// byte, a length byte and that many payload bytes hands each payload to one reader (reader byte modulo 5: the
// mastering display in the standard units, the same in the AV1 units, the content light levels with divisor 1 or
// 10000 after the reader byte's bit 7, the ambient viewing record, the SMPTE ST 2094-40 metadata), then fills the
// texts into a Video stream and the HDR format completion runs over it. Trailer bits: only the common ones
// (Fuzz_Support.h).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Hdr_Carrier : public orbicle::File__Analyze {
public:
    void Read_File_Header() override {
        Accept_Parser("HDR");
        Create_Stream(orbicle::StreamKind::Video);
    }

    bool Test_Element_Header() override { return Buffer_Length - Buffer_Cursor >= 2; }

    void Read_Element_Header() override {
        const std::uint8_t* header = Buffer_Data + Buffer_Cursor;
        Element_Read_Offset = 2;
        Set_Header_Code(header[0]);
        Set_Header_Size(2 + std::uint64_t(header[1]));
    }

    void Read_Element_Payload() override {
        constexpr orbicle::StreamKind Video = orbicle::StreamKind::Video;
        const std::uint64_t code = Current_Element_Code;
        vosk::WideString first, second;
        switch (code % 5) {
        case 0:
        case 1:
            Parse_Mastering_Display_Colour_Volume(first, second, code % 5 == 1);
            Fill_Field_By_Name(Video, 0, "MasteringDisplay_ColorPrimaries", first, true);
            Fill_Field_By_Name(Video, 0, "MasteringDisplay_Luminance", second, true);
            break;
        case 2:
            Parse_Content_Light_Level(first, second, (code & 0x80) ? 10000 : 1);
            Fill_Field_By_Name(Video, 0, "MaxCLL", first, true);
            Fill_Field_By_Name(Video, 0, "MaxFALL", second, true);
            break;
        case 3: {
            double illuminance = 0;
            Read_Ambient_Viewing_Record(illuminance, first, second);
            break;
        }
        default: {
            std::uint8_t version = 0;
            bool compatible = false, tone_mapping = false;
            Parse_St2094_App4_Metadata(version, compatible, tone_mapping);
            if (!Is_Element_Usable()) break;
            Fill_Field_By_Name(Video, 0, "HDR_Format", u"SMPTE ST 2094 App 4 / Dolby Vision", true);
            Fill_Field_By_Name_UInt8(Video, 0, "HDR_Format_Version", version, 10, true);
            Fill_Field_By_Name(Video, 0, "HDR_Format_Profile", u" / dvhe.08", true);
            if (compatible)
                Fill_Field_By_Name(Video, 0, "HDR_Format_Compatibility",
                                   tone_mapping ? u"HDR10+ Profile B" : u"HDR10+ Profile A", true);
            break;
        }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    orbicle::Analysis_Config config;
    std::string trace_text;
    Hdr_Carrier parser;
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
