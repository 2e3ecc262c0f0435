// Fuzz target of the MPEG video parser, driven through the framework as a file reader drives it, or as a container
// drives its sub-parser. The plan's choice byte: bit 0 feeds each buffer as one whole frame of a container (the
// parser is a sub-parser with the frame-is-always-complete flag), bit 1 switches "file_macroblocks_parse" on, bit 2
// makes the parser one that must continue (a program stream's), bit 3 says the sequence headers are carried out of
// band, bit 4 cuts the demux output into frames ("File_Demux_Unpacketize"). Flag_Target_1 puts recording parsers in
// place of the caption and AFD parsers (the caption streams are then merged); Flag_Target_2 gives the parser a
// container's ancillary-data slot.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/mpegv/File_Mpegv.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Accepts at its first payload and describes one stream of an identifier taken from the payload.
class Fuzz_Mpegv_Stand_In : public orbicle::File__Analyze, public orbicle::Caption_Feed_Settings {
public:
    explicit Fuzz_Mpegv_Stand_In(bool text) : Text(text) {}
    void Parse_Whole_Buffer() override {
        const std::uint64_t size = Buffer_Length - Buffer_Cursor;
        if (size == 0) return;
        if (!Is_Accepted()) {
            Accept_Parser("Stand-in");
            const orbicle::StreamKind kind = Text ? orbicle::StreamKind::Text : orbicle::StreamKind::Video;
            const std::uint64_t stream = Create_Stream(kind);
            Fill_Field_By_Name_UInt8(kind, stream, "ID", Buffer_Data[Buffer_Cursor]);
            Fill_Field_By_Name(kind, stream, "MuxingMode", vosk::WideString(u"CEA-608"));
        }
        Element_Read_Offset = size;
        Status_Word |= Status_Updated;
    }

private:
    bool Text;
};

std::unique_ptr<orbicle::File__Analyze> Fuzz_Mpegv_Make_Text(std::uint32_t, double, std::uint8_t) {
    return std::make_unique<Fuzz_Mpegv_Stand_In>(true);
}

std::unique_ptr<orbicle::File__Analyze> Fuzz_Mpegv_Make_Afd(std::uint32_t, double, std::uint8_t) {
    return std::make_unique<Fuzz_Mpegv_Stand_In>(false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    const bool stand_ins = (plan.Flags & Flag_Target_1) != 0;
    using K = orbicle::Caption_Parser_Kind;
    if (stand_ins) {
        orbicle::Set_Caption_Parser_Maker(K::DtvccTransport, &Fuzz_Mpegv_Make_Text);
        orbicle::Set_Caption_Parser_Maker(K::Scte20, &Fuzz_Mpegv_Make_Text);
        orbicle::Set_Caption_Parser_Maker(K::AfdBarData, &Fuzz_Mpegv_Make_Afd);
    }

    orbicle::Analysis_Config config;
    Configure_Dv_Analysis(config, plan);
    if (plan.Choice & 0x02) config.Set_File_Macroblocks_Parse(1);

    std::string trace_text;
    std::unique_ptr<orbicle::File__Analyze> ancillary;
    orbicle::File_Mpegv parser;
    parser.Must_Continue = (plan.Choice & 0x04) != 0;
    parser.Init_Data_Out_Of_Band = (plan.Choice & 0x08) != 0;
    if (plan.Choice & 0x10) {
        parser.Demux_Level_Mask = 2;
        parser.Demux_Unpacketize = true;
        parser.Frame_Check_Active = 1;
        parser.Demux_Option = 0xFF;
    }
    if (plan.Flags & Flag_Target_2) parser.Ancillary_Slot = &ancillary;

    if (plan.Choice & 0x01) {
        // As a container's sub-parser, one whole frame per buffer.
        parser.Blocks_Are_Whole = true;
        Feed_Sub_Parser_Frames(parser, plan, config, trace_text);
    } else {
        parser.Attach_Analysis(&config, &trace_text);
        Feed_Parser(parser, plan, config.Get_File_IsSeekable());
    }
    Read_All_Fields(parser);
    Consume(trace_text.data(), trace_text.size());

    if (stand_ins)
        for (const K kind : {K::DtvccTransport, K::AfdBarData, K::Scte20})
            orbicle::Set_Caption_Parser_Maker(kind, nullptr);
    return 0;
}
