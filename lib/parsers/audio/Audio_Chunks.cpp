// Chunk helpers of the audio file parsers with 64-bit chunk sizes.
#include "parsers/audio/Audio_Chunks.h"

namespace orbicle {

namespace {

constexpr std::uint64_t Whole_Chunk_Limit = File__Analyze::Default_Maximum_Element_Size; // 16 MiB

} // namespace

bool Hold_Whole_Chunk(File__Analyze& parser) {
    if (parser.Is_Element_Complete()) return true;
    Element_Level& element = parser.Element_Stack[parser.Element_Depth];
    const std::uint64_t start = parser.Source_Offset + parser.Buffer_Cursor - parser.Header_Size;
    // A chunk without a known end (a size of all ones in a source of unknown size) is never held either.
    if (element.End_Offset == No_Value || element.End_Offset - start > Whole_Chunk_Limit) {
        element.Extent_Complete = true;
        parser.Mark_Data_Untrusted("Block is too big");
        return false;
    }
    parser.Mark_Element_Waiting();
    return false;
}

std::uint64_t Chunk_Payload_Size(const File__Analyze& parser) {
    const std::uint64_t end = parser.Element_Stack[parser.Element_Depth].End_Offset;
    const std::uint64_t position = parser.Source_Offset + parser.Buffer_Cursor;
    return end != No_Value && end > position ? end - position : parser.Element_Data_Size;
}

// The DSD rate names (DSD64 ... DSD512) of a sampling rate: a multiple of 44.1 or 48 kHz.
void Fill_Dsd_Commercial_Name(File__Analyze& parser) {
    const std::uint64_t rate = parser.Query_Field_By_Name(StreamKind::Audio, 0, "SamplingRate").Parse_Int64u();
    for (const std::uint64_t n : {64u, 128u, 256u, 512u}) {
        if (rate / n == 44100 || rate / n == 48000) {
            parser.Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Commercial_IfAny",
                                      vosk::WideString(u"DSD") + vosk::WideString().Format_Int64u(n));
            return;
        }
    }
}

} // namespace orbicle
