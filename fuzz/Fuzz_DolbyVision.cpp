// Fuzz target of the Dolby Vision readers, called as their carriers call them: a parser of elements of a kind
// byte, a 16-bit big-endian length and that many payload bytes. Kind modulo 4: 0 an RPU running to the end of the
// element (HEVC), 1 an RPU followed by the element's last byte as bits that are not its own (AV1 EMDF), 2 a
// configuration record (bit 7: descriptor form into a field map), 3 an enhancement-layer unit (counted). At the
// end the summary fills the record into the Video stream (source kind: the last kind byte divided by 4, modulo
// 3) and the completion runs over it. Trailer bits: only the common ones (Fuzz_Support.h).
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {

class DolbyVision_Carrier : public orbicle::File__Analyze {
public:
    orbicle::DolbyVision_Collected_Metadata Record;
    std::uint8_t Source_Kind = 0;

    void Read_File_Header() override {
        Accept_Parser("DolbyVision");
        Create_Stream(orbicle::StreamKind::Video);
    }

    bool Test_Element_Header() override { return Buffer_Length - Buffer_Cursor >= 3; }

    void Read_Element_Header() override {
        const std::uint8_t* header = Buffer_Data + Buffer_Cursor;
        Element_Read_Offset = 3;
        Set_Header_Code(header[0]);
        Set_Header_Size(3 + (std::uint64_t(header[1]) << 8 | header[2]));
    }

    void Read_Element_Payload() override {
        const std::uint64_t code = Current_Element_Code;
        Source_Kind = static_cast<std::uint8_t>((code >> 2) % 3);
        switch (code % 4) {
        case 0:
        case 1: {
            Begin_BitReading();
            const std::uint64_t end_bits = code % 4 == 1 && Bit_Reader.Bits_Remaining >= 8 ? 8 : 0;
            Parse_DolbyVision_Rpu(Record, end_bits);
            End_BitReading();
            break;
        }
        case 2: {
            std::map<std::string, vosk::WideString> fields;
            Parse_DolbyVision_Configuration((code & 0x80) != 0, (code & 0x80) ? &fields : nullptr);
            break;
        }
        default:
            ++Record.el_nal_count;
            break;
        }
    }

    void Conclude_Streams() override { Fill_DolbyVision_Metadata(Record, Source_Kind); }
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
    DolbyVision_Carrier parser;
    parser.Attach_Analysis(&config, &trace_text);
    Feed_Parser(parser, plan, true);
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());
    return 0;
}
