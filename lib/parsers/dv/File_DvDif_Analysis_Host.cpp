// The DV error analysis hosted by a framework parser.
#include "parsers/dv/File_DvDif_Analysis_Host.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "config/Piece_Sequence.h"
#include "framework/File__Analyze.h"

#include <algorithm>
#include <memory>

namespace orbicle {

namespace {

// Element code of the closed-caption bytes of a DIF sequence in the demux output.
constexpr std::uint64_t Caption_Element_Code = 0x26500;

} // namespace

void DvDif_Parser_Host::Run_Scan(File__Analyze& parser, DvDif_Analysis& analysis, std::uint64_t demux_frame_end) {
    if (!analysis.Is_Enabled()) return;
    DvDif_Scan_Buffer buffer;
    buffer.Data = parser.Buffer_Data;
    buffer.Size = parser.Buffer_Data ? parser.Buffer_Length : 0;
    buffer.Offset = std::min(parser.Buffer_Cursor, buffer.Size);
    buffer.File_Offset = parser.Source_Offset;
    buffer.Stream_Bytes_Before = parser.Bytes_Consumed_Total;
    buffer.File_Size = parser.Source_Size;
    buffer.Demux_Frame_End = demux_frame_end;
    // The reader's view of a mapped file, with the file's bytes before it (or the kept tail that stands in front of
    // the view): the scan may find its carry there.
    const Analysis_Config* config = parser.Per_File_Config;
    if (!parser.Is_Sub_Parser && config && config->Fed_Buffer && parser.Buffer_Data) {
        const auto data = reinterpret_cast<std::uintptr_t>(parser.Buffer_Data);
        const auto fed = reinterpret_cast<std::uintptr_t>(config->Fed_Buffer);
        if (data <= fed && fed - data <= config->Fed_Buffer_Bytes_Before)
            buffer.Bytes_Before = config->Fed_Buffer_Bytes_Before - (fed - data);
    }
    analysis.Parse_Whole_Buffer(buffer);
    parser.Buffer_Cursor = buffer.Offset;
}

// A parser fed the packs of a container's stream format sees no frame: it is never analysed.
bool DvDif_Parser_Host::Analysis_Option() const {
    return Pack_Code == 0 && Parser.Per_File_Config && Parser.Per_File_Config->Get_File_DvDif_Analysis();
}

bool DvDif_Parser_Host::Is_Accepted() const {
    return Parser.Is_Accepted();
}

bool DvDif_Parser_Host::Is_Stopped() const {
    return Parser.Per_File_Config && Parser.Per_File_Config->Is_Terminate_Requested();
}

bool DvDif_Parser_Host::Is_Finished() const {
    return Parser.Is_Finished();
}

void DvDif_Parser_Host::Accept() {
    Parser.Accept_Parser();
}

bool DvDif_Parser_Host::Synchronize(std::uint64_t& buffer_offset) {
    Parser.Buffer_Cursor = buffer_offset;
    const bool synchronised = Parser.Run_Sync_Step();
    buffer_offset = Parser.Buffer_Cursor;
    return synchronised;
}

void DvDif_Parser_Host::Mark_Element_Waiting() {
    Parser.Mark_Element_Waiting();
}

void DvDif_Parser_Host::Set_Progress(float fraction) {
    if (Parser.Per_File_Config) Parser.Per_File_Config->Set_Read_Progress(fraction);
}

void DvDif_Parser_Host::Set_Frame_Times(std::int64_t pts, std::int64_t duration) {
    Parser.Timing_Current.PTS = static_cast<std::uint64_t>(pts);
    Parser.Timing_Current.DTS = static_cast<std::uint64_t>(pts);
    Parser.Timing_Current.Duration = static_cast<std::uint64_t>(duration);
}

void DvDif_Parser_Host::Emit_Caption_Demux(std::uint8_t dseq, const std::uint8_t* bytes, std::uint64_t size) {
    Parser.Current_Element_Code = Caption_Element_Code + dseq;
    Parser.Emit_Demux_Event(bytes, size);
}

bool DvDif_Parser_Host::Has_Event_Callback() const {
    return Parser.Per_File_Config && Parser.Per_File_Config->Has_Event_Callback();
}

void DvDif_Parser_Host::Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) {
    Parser.Init_Event_Record(record, code, size);
}

void DvDif_Parser_Host::Send_Event(void* record, std::uint64_t size, bool with_source_name) {
    if (!Parser.Per_File_Config) return;
    static const vosk::WideString No_Name;
    const vosk::WideString& name = Parser.Is_Sub_Parser ? Parser.Sub_Source_Name : Parser.Source_Name;
    Parser.Per_File_Config->Send_Event(nullptr, record, size, with_source_name ? name : No_Name);
}

float DvDif_Parser_Host::Verbosity() const {
    return Global_Config::Instance().Get_Verbosity();
}

void DvDif_Parser_Host::Ensure_Video_Stream() {
    if (Parser.Count_Streams(StreamKind::Video) == 0) Parser.Create_Stream(StreamKind::Video);
}

void DvDif_Parser_Host::Fill_Summary_Field(const char* name, const vosk::WideString& value) {
    Parser.Fill_Field_By_Name(StreamKind::Video, 0, name, value, true);
    Parser.Set_Field_Options(StreamKind::Video, 0, name, "N NT");
    // Of a piece of a sequence: the value counts the pieces read so far.
    if (Parser.Per_File_Config && Parser.Per_File_Config->Piece_Sequence)
        Parser.Per_File_Config->Piece_Sequence->Add_Total_Field(name);
}

DvDif_Sequence_Totals* DvDif_Parser_Host::Sequence_Totals() {
    Analysis_Config* config = Parser.Per_File_Config;
    if (!config || !config->Piece_Sequence) return nullptr;
    // The DV analysis is the one parser that keeps sums in the record.
    std::shared_ptr<void>& sums = config->Piece_Sequence->Parser_Sums;
    if (!sums) sums = std::make_shared<DvDif_Sequence_Totals>();
    return static_cast<DvDif_Sequence_Totals*>(sums.get());
}

} // namespace orbicle
