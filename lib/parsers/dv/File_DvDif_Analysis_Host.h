// The DV error analysis hosted by a parser of the framework: DvDif_Analysis_Host answered by a File__Analyze
// (status word, synchronisation step, frame times, demux output, event sending through the analysis's
// configuration, field fill), and the per-buffer entry that hands the parser's held buffer to the scan.
//
// The DV parser holds one of these beside its DvDif_Header_State and its DvDif_Analysis:
//     DvDif_Parser_Host Analysis_Host{*this, Container_Pack_Code};
//     DvDif_Analysis Analysis{Analysis_Host, Dif};
// and forwards Start_Input, Parse_Whole_Buffer (through Run_Scan) and its end-of-stream summary to them.
#pragma once

#include "parsers/dv/File_DvDif_Analysis.h"

#include <cstdint>

namespace orbicle {

class File__Analyze;

class DvDif_Parser_Host : public DvDif_Analysis_Host {
public:
    // pack_code: the parser's pack-code setting; a parser fed the packs of a container's format is not analysed.
    DvDif_Parser_Host(File__Analyze& parser, const std::uint8_t& pack_code) : Parser(parser), Pack_Code(pack_code) {}

    // Runs the scan over the parser's held buffer from its cursor and moves the cursor as the scan leaves it.
    // demux_frame_end: the stream position at which a pending demux frame ends, or all ones for none.
    static void Run_Scan(File__Analyze& parser, DvDif_Analysis& analysis,
                         std::uint64_t demux_frame_end = ~std::uint64_t(0));

    bool Analysis_Option() const override;
    bool Is_Accepted() const override;
    bool Is_Finished() const override;
    void Accept() override;
    bool Synchronize(std::uint64_t& buffer_offset) override;
    void Mark_Element_Waiting() override;
    void Set_Progress(float fraction) override;
    void Set_Frame_Times(std::int64_t pts, std::int64_t duration) override;
    void Emit_Caption_Demux(std::uint8_t dseq, const std::uint8_t* bytes, std::uint64_t size) override;
    bool Has_Event_Callback() const override;
    void Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) override;
    void Send_Event(void* record, std::uint64_t size, bool with_source_name) override;
    float Verbosity() const override;
    void Ensure_Video_Stream() override;
    void Fill_Summary_Field(const char* name, const vosk::WideString& value) override;
    DvDif_Sequence_Totals* Sequence_Totals() override;
    bool Is_Stopped() const override;

private:
    File__Analyze& Parser;
    const std::uint8_t& Pack_Code;
};

} // namespace orbicle
