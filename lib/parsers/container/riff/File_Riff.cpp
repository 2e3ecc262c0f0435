// The parser object, the start of an input, discontinuities, whole buffers while demultiplexing, seeking in a data
// area, the second pass over the movi lists and the chunk path of the framework's messages.
#include "parsers/container/riff/File_Riff.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

constexpr std::int64_t Seek_Unsupported = -1;
constexpr std::int64_t Seek_Done = 1;

} // namespace

std::uint64_t File_Riff::Round_Half_Up(double value) {
    if (!(value > 0)) return 0;
    const double rounded = std::floor(value + 0.5);
    return rounded >= 18446744073709551616.0 ? No_Value : static_cast<std::uint64_t>(rounded);
}

File_Riff::File_Riff() {
    Parser_Label = "RIFF";
    Stream_Id_Widths[0] = 4;
    Stream_Id_Formats[0] = 12;
    Demux_Level_Mask = 2;
    // A chunk larger than the buffer is read in parts; the dispatcher waits for the chunks it needs whole.
    Payload_Must_Be_Whole = false;
}

// The stream records release their parsers with them, in key order, then the owned header parsers.
File_Riff::~File_Riff() = default;

std::uint32_t File_Riff::Stream_Key_Of_Number(std::uint32_t n) {
    return static_cast<std::uint32_t>('0' + n / 10 % 256) << 24 | static_cast<std::uint32_t>('0' + n % 10) << 16;
}

void File_Riff::Go_To_Position(std::uint64_t offset) {
    if (Per_File_Config && Per_File_Config->Get_File_Hash() != 0 && Second_Pass) {
        Hash_Skip_Until = offset;
        return;
    }
    Jump_To_Offset(offset);
}

void File_Riff::Pass_Over_Element() {
    Payload_Has_Children = false;
    Element_Read_Offset = 0;
}

void File_Riff::Fill_Video_Timecode(const vosk::WideString& source, const vosk::WideString& timecode) {
    if (timecode.empty()) return;
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Video); ++position) {
        Fill_Field_By_Name(StreamKind::Video, position, "TimeCode_FirstFrame", timecode);
        Fill_Field_By_Name(StreamKind::Video, position, "TimeCode_Source", source);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Input start, discontinuities, whole buffers

void File_Riff::Start_Input(std::uint64_t) {
    const Analysis_Config* config = Per_File_Config;
    const bool unpacketize = config && config->Get_File_Demux_Unpacketize();
    Demux_Rate = config ? config->Get_File_Demux_Rate() : 0;
    Premiere_Pixel_Aspect = 0;
    if (unpacketize && Demux_Rate == 0) Demux_Rate = 25;
}

void File_Riff::Handle_Discontinuity() {
    for (auto& [key, stream] : Streams)
        for (auto& parser : stream.Parsers)
            if (parser) parser->Resync_After_Jump();
    if (Is_Sub_Parser) {
        while (Element_Depth > 0)
            Pop_Element();
        if (Ancillary_Parser_Slot && *Ancillary_Parser_Slot) (*Ancillary_Parser_Slot)->Resync_After_Jump();
    }
}

void File_Riff::Parse_Whole_Buffer() {
    if (!Whole_Buffer_Parser) return;
    Feed_Sub_Parser(Whole_Buffer_Parser, Buffer_Data + Buffer_Cursor, 0);
    if (!(Per_File_Config && Per_File_Config->Demux_Event_Sent)) Whole_Buffer_Parser = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Seeking in a WAVE or AIFF data area

std::int64_t File_Riff::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    if (Kind != Riff_Kind::Wave && Kind != Riff_Kind::Aiff) return Seek_Unsupported;
    if (Data_Begin == No_Value) return Seek_Unsupported;
    const std::uint64_t end = Data_End ? Data_End : Source_Size;
    switch (method) {
    case 0:
        Jump_To_Offset(std::clamp(value, Data_Begin, std::max(Data_Begin, end)));
        Resync_After_Jump();
        return Seek_Done;
    case 1: {
        const std::uint64_t span = end > Data_Begin ? end - Data_Begin : 0;
        const auto share = static_cast<unsigned __int128>(span) * value / 10000;
        Jump_To_Offset(Data_Begin + static_cast<std::uint64_t>(share));
        Resync_After_Jump();
        return Seek_Done;
    }
    case 2:
        if (Avg_Bytes_Per_Sec == 0) return Seek_Unsupported;
        Jump_To_Offset(Data_Begin + Round_Half_Up(static_cast<double>(value) / 1e9 * Avg_Bytes_Per_Sec));
        return Seek_Done;
    case 3: {
        if (Avg_Bytes_Per_Sec == 0 || Demux_Rate == 0 || Block_Align == 0) return Seek_Unsupported;
        const double bytes = Avg_Bytes_Per_Sec / Demux_Rate * static_cast<double>(value);
        const std::uint64_t p = bytes >= 1.8e19 ? No_Value : static_cast<std::uint64_t>(bytes);
        Jump_To_Offset(p + Data_Begin - p % Block_Align);
        return Seek_Done;
    }
    default:
        return Seek_Unsupported;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Second pass

bool File_Riff::Needs_Second_Pass() {
    if (Movi_Total_Size == 0 || Second_Pass) return false;
    if (Open_Stream_Count == 0 && Chunk_Index.empty()) return false;

    Chunk_Index_Cursor = Chunk_Index.begin();
    // Every movi list is read again in file order from the first one: the indexes give figures only, so that a
    // damaged or partial index can neither skip nor repeat a chunk.
    const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 1.0F;
    if (speed >= 1.0F) Chunk_Index_Cursor = Chunk_Index.end();
    if (Chunk_Index_Cursor != Chunk_Index.end()) {
        if (Per_File_Config && Per_File_Config->Get_File_Hash() != 0) {
            Jump_To_Offset(0);
            Hash_Skip_Until = Chunk_Index_Cursor->first;
        } else {
            Jump_To_Offset(Chunk_Index_Cursor->first);
        }
    }
    Old_Index_Wanted = false;
    Second_Pass = true;
    Index_Chunk_Positions.clear();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Chunk path: the codes of the open levels above the current one, e.g. "AVI movi 00dc"

void File_Riff::Describe_Element_Path(std::string& text) {
    text.clear();
    for (std::uint64_t level = 1; level + 1 <= Element_Depth; ++level) {
        vosk::WideString code;
        code.Format_Code4(static_cast<std::uint32_t>(Read_Level_Code(level)));
        code.Trim_Char(u' ');
        text += code.Encode_Utf8();
        if (!text.empty() && text.back() >= '0' && text.back() <= '9') text += '_';
        if (text.empty()) text = "0x20202020";
        text += ' ';
    }
    if (!text.empty()) text.pop_back();
}

} // namespace orbicle
