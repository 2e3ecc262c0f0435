/*
 * Recognises a YUV4MPEG2 stream by its first ten bytes and turns its single header line into the
 * fields of one video stream. Test_File_Header may run several times while data arrives, and
 * Header_Line_End carries the progress of its search from call to call. Once the line feed is
 * found, that member is the length of the line Read_File_Header takes and splits at spaces. The
 * fields go to the video stream that Declare_Streams creates. Frame count and bit rate are
 * computed from picture size, chroma layout and source size, so no frame has to be read.
 */
#include "parsers/video/File_Y4m.h"

#include "WideString.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace orbicle {

namespace {

// A header line is a few dozen bytes; a file without a line feed this early is not waited for to its end.
constexpr std::uint64_t Y4m_Header_Line_Limit = 0x10000;
// Pictures larger than this on either side are not taken as describing a frame size.
constexpr std::uint64_t Y4m_Maximum_Dimension = 0x100000;

// Numerator / Denominator is the number of bytes per pixel with 8-bit samples: 3/2 for 4:2:0,
// where two chroma planes of a quarter size each add half a byte to the luma byte.
struct Y4m_Colour_Space {
    const char16_t* Parameter;
    const char16_t* Subsampling;
    std::uint8_t Numerator;
    std::uint8_t Denominator;
};

constexpr Y4m_Colour_Space Y4m_Colour_Spaces[] = {
    {u"C420jpeg", u"4:2:0", 3, 2}, {u"C420paldv", u"4:2:0", 3, 2}, {u"C420", u"4:2:0", 3, 2},
    {u"C422", u"4:2:2", 2, 1},     {u"C444", u"4:4:4", 3, 1},
};

// The two numbers of "n:d", or false when the value is not made of exactly two parts.
bool Y4m_Ratio(const vosk::WideString& value, double& first, double& second) {
    // A value without a colon or with a second one, such as "30:1:2", is refused before either
    // output is written. Zero parts do pass, so the callers test for them before dividing.
    const std::size_t colon = value.find(u':');
    if (colon == vosk::WideString::npos || value.find(u':', colon + 1) != vosk::WideString::npos) return false;
    first = vosk::WideString(value.substr(0, colon)).Parse_Float64();
    second = vosk::WideString(value.substr(colon + 1)).Parse_Float64();
    return true;
}

} // namespace

File_Y4m::File_Y4m() {
    Parser_Label = "YUV4MPEG2";
    Set_Trace_Layer(8);
    Value_Origin = 1;
    Frame_Number = 0;
}

void File_Y4m::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"YUV4MPEG2");
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"YUV");
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", u"YUV");
}

// False means either that more data is needed or that the parser has been rejected; fewer than 10
// bytes cannot settle the signature and reject nothing.
bool File_Y4m::Test_File_Header() {
    if (Buffer_Length < 10) return false;
    if (std::memcmp(Buffer_Data, "YUV4MPEG2 ", 10) != 0) {
        Reject_Parser();
        return false;
    }
    // Only bytes that came in since the last call are searched, which relies on the buffer still
    // beginning at the start of the file.
    const void* found = Header_Line_End < Buffer_Length
                            ? std::memchr(Buffer_Data + Header_Line_End, '\n', Buffer_Length - Header_Line_End)
                            : nullptr;
    if (found) {
        Header_Line_End = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data);
        Accept_Parser();
        return true;
    }
    // The limit is checked only after a search without result, so a longer line whose end is
    // already in the buffer is still accepted.
    Header_Line_End = Buffer_Length;
    if (Header_Line_End > Y4m_Header_Line_Limit) Reject_Parser();
    return false;
}

void File_Y4m::Read_File_Header() {
    vosk::WideString line;
    Read_Text_UTF8(Header_Line_End, line, "Data");
    std::vector<vosk::WideString> items;
    std::size_t start = 0;
    // The bound is inclusive so that the text after the last space is taken too; start then
    // becomes line.size() + 1 and ends the loop. Two spaces in a row give an empty item.
    while (start <= line.size()) {
        std::size_t space = line.find(u' ', start);
        if (space == vosk::WideString::npos) space = line.size();
        items.emplace_back(line.substr(start, space - start));
        start = space + 1;
    }
    std::uint64_t width = 0, height = 0;
    double frame_rate = 0;
    const Y4m_Colour_Space* colour = nullptr;
    // Item 0 is the signature. Items may come in any order, since what depends on several of them
    // is computed after the loop.
    for (std::size_t i = 1; items.size() >= 2 && i < items.size(); ++i) {
        const vosk::WideString& item = items[i];
        // Must stay ahead of item[0] and substr(1), which need at least one character.
        if (item.empty()) continue;
        const vosk::WideString value(item.substr(1));
        switch (item[0]) {
        case u'W':
            width = value.Parse_Int64u();
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Width", width);
            break;
        case u'H':
            height = value.Parse_Int64u();
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Height", height);
            break;
        case u'F': {
            double first = 0, second = 0;
            // "F30000:1001" gives 29.970. With a zero on either side frame_rate stays 0, and no
            // bit rate is written later.
            if (Y4m_Ratio(value, first, second) && first != 0 && second != 0) {
                frame_rate = first / second;
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", frame_rate, 3);
            }
            break;
        }
        case u'A': {
            double first = 0, second = 0;
            if (Y4m_Ratio(value, first, second) && first != 0 && second != 0)
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "PixelAspectRatio", first / second, 3);
            break;
        }
        case u'I':
            if (item.size() != 2) break;
            if (item[1] == u'p') {
                Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Progressive");
            } else if (item[1] == u't' || item[1] == u'b') {
                Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
                Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", item[1] == u't' ? u"TFF" : u"BFF");
            } else if (item[1] == u'm') {
                Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Mixed");
            }
            break;
        case u'C':
            // The whole item is compared, its "C" included, so a longer name such as "C420p10"
            // does not match "C420"; colour then stays null and neither frame count nor bit rate
            // is derived.
            for (const Y4m_Colour_Space& row : Y4m_Colour_Spaces)
                if (item == row.Parameter) {
                    colour = &row;
                    Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", row.Subsampling);
                    break;
                }
            break;
        default:
            break;
        }
    }
    if (colour && width && height && width <= Y4m_Maximum_Dimension && height <= Y4m_Maximum_Dimension &&
        Source_Size != No_Value) {
        // Multiplying first keeps the halves: 1920x1080 in 4:2:0 gives 2073600 * 3 / 2 = 3110400
        // bytes. With both sides limited to 2^20 the product stays below 2^42.
        const std::uint64_t frame_size = width * height * colour->Numerator / colour->Denominator;
        // Each frame is preceded by its "FRAME" line of 6 bytes.
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount", Source_Size / (frame_size + 6));
        if (frame_rate != 0) {
            const double bit_rate = static_cast<double>(frame_size) * 8 * frame_rate;
            // A whole number of bits per second is written without decimals.
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "BitRate", bit_rate,
                                     bit_rate == std::floor(bit_rate) ? 0 : 3);
        }
    }
    Request_Finish();
    // The frames tell nothing more: at full parse speed too, the rest of the file is not read.
    if (!Is_Finished()) Jump_From_End(0);
}

} // namespace orbicle
