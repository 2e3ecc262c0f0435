/*
 * Reads one text sample as a two-byte length followed by UTF-8 bytes. The first usable sample
 * accepts the parser and creates its stream. An ordinary track then asks to finish, while a
 * chapter track goes on and files the text of later samples under their times. Is_Chapter_Track
 * has to be set before the first sample, since it picks the stream kind.
 */
#include "parsers/text/File_TimedText.h"

#include "WideString.h"

#include <algorithm>

namespace orbicle {

File_TimedText::File_TimedText() {
    Parser_Label = "Timed Text";
}

File_TimedText::~File_TimedText() = default;

// One sample per buffer: its first block is read, whatever follows it in the sample (style and other boxes) is
// passed over.
void File_TimedText::Parse_Whole_Buffer() {
    const std::uint64_t start = std::min(Buffer_Cursor, Buffer_Length);
    const std::uint64_t held = Buffer_Length - start;
    const bool at_sample_start = start == 0;
    // Set before the checks below, so a sample that is too short or not whole is consumed too.
    Element_Read_Offset = held;
    if (held < 2) return;
    const std::uint8_t* bytes = Buffer_Data + start;
    // Big-endian: the bytes 01 02 give 1 x 256 + 2 = 258 bytes of text.
    const std::uint64_t size = static_cast<std::uint64_t>(bytes[0]) << 8 | bytes[1];
    if (size > held - 2) return; // the block is not whole: not usable
    vosk::WideString text;
    text.Decode_Utf8_Range(reinterpret_cast<const char*>(bytes), 2, static_cast<std::size_t>(size));

    const StreamKind kind = Is_Chapter_Track ? StreamKind::Menu : StreamKind::Text;
    if (!Is_Accepted()) {
        Accept_Parser();
        Stream_Position = Create_Stream(kind);
        Fill_Field_By_Name(kind, Stream_Position, "Format", u"Timed Text");
        if (Is_Chapter_Track)
            Fill_Field_By_Name_UInt64(kind, Stream_Position, "Chapters_Pos_Begin",
                                      Count_Streams(kind, Stream_Position), 10, true);
    }
    if (!Is_Chapter_Track) {
        Request_Finish();
        return;
    }
    if (Timing_Current.DTS == No_Value || !at_sample_start) return;
    vosk::WideString name;
    name.Format_Duration_Int64u(Timing_Current.DTS / 1000000);
    Fill_Field_By_Name(kind, Stream_Position, name.Encode_Utf8().c_str(), text);
    Fill_Field_By_Name_UInt64(kind, Stream_Position, "Chapters_Pos_End", Count_Streams(kind, Stream_Position), 10,
                              true);
}

} // namespace orbicle
