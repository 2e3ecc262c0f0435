/*
 * Walks the packet as a chain of size-prefixed texts, checking each size against the bytes that
 * remain before its text is read, and passes a text on only while the parser's element is still
 * usable.
 */
#include "parsers/audio/xiph/Xiph_Comment_Packet.h"

namespace orbicle {

namespace {

std::uint64_t Xiph_Bytes_Left(const File__Analyze& parser) {
    const std::uint64_t held =
        parser.Buffer_Length > parser.Buffer_Cursor ? parser.Buffer_Length - parser.Buffer_Cursor : 0;
    // The nearer of the element's end and the buffer's end counts: an element of 100 bytes with 60
    // held and 50 read has 10 left.
    const std::uint64_t end = parser.Element_Data_Size < held ? parser.Element_Data_Size : held;
    return parser.Element_Read_Offset < end ? end - parser.Element_Read_Offset : 0;
}

// One size-prefixed text; false when its size is beyond the packet.
bool Xiph_Read_Sized_Text(File__Analyze& parser, bool local_charset,
                          const std::function<void(const vosk::WideString&)>& take) {
    std::uint32_t size = 0;
    parser.Read_UInt32_LE(size, "size");
    if (size > Xiph_Bytes_Left(parser)) {
        parser.Mark_Data_Untrusted("size not valid");
        return false;
    }
    vosk::WideString value;
    if (local_charset)
        parser.Read_Text_Local(size, value, "value");
    else
        parser.Read_Text_UTF8(size, value, "value");
    if (parser.Is_Element_Usable()) take(value);
    return parser.Is_Element_Usable();
}

} // namespace

void Read_Xiph_Comment_Packet(File__Analyze& parser, bool local_charset,
                              const std::function<void(const vosk::WideString&)>& take) {
    // One to three bytes cannot hold a size and fall through to the last check.
    if (Xiph_Bytes_Left(parser) >= 4) {
        if (!Xiph_Read_Sized_Text(parser, local_charset, take)) return;
        if (Xiph_Bytes_Left(parser) >= 4) {
            std::uint32_t count32 = 0;
            parser.Read_UInt32_LE(count32, "count");
            std::uint64_t count = count32;
            parser.Clamp_Count_To_Element(count, Xiph_Bytes_Left(parser), 4, "count");
            for (std::uint64_t i = 0; i < count; ++i)
                if (!Xiph_Read_Sized_Text(parser, local_charset, take)) return;
        }
    }
    // Bytes after the last entry are reported here; a failed text has already returned above.
    if (Xiph_Bytes_Left(parser) != 0) parser.Mark_Data_Untrusted("size not valid");
}

} // namespace orbicle
