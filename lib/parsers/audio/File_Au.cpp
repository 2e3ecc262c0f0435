// AU: the header fields, the sample-format names, and the bit depth and duration of the formats whose samples have
// a width.
#include "parsers/audio/File_Au.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint32_t Au_Header_Size = 24;
// The annotation is text for the reader; more than this of it is not read.
constexpr std::uint64_t Au_Annotation_Limit = 0x10000;

struct Au_Sample_Format {
    const char16_t* Name;
    const char16_t* Format;
    std::uint8_t Width; // bytes of one sample; 0: not timed from the data size
    const char16_t* Profile = u"";
};

// "sample_format" 0 to 27 of the NeXT/Sun sound header.
constexpr Au_Sample_Format Au_Sample_Formats[28] = {
    {u"", u"", 0},
    // The ITU-T G.711 laws, named as the codec tables name them in the other containers.
    {u"8-bit mu-law", u"G.711", 1, u"U-law"},
    {u"8-bit signed linear", u"PCM", 1},
    {u"16-bit signed linear", u"PCM", 2},
    {u"24-bit signed linear", u"PCM", 3},
    {u"32-bit signed linear", u"PCM", 4},
    {u"floating-point", u"PCM", 4},
    {u"double precision float", u"PCM", 8},
    {u"fragmented sampled data", u"fragmented sampled data", 0},
    {u"", u"", 0},
    {u"DSP program", u"DSP program", 0},
    {u"8-bit fixed-point", u"PCM", 1},
    {u"16-bit fixed-point", u"PCM", 2},
    {u"24-bit fixed-point", u"PCM", 3},
    {u"32-bit fixed-point", u"PCM", 4},
    {u"", u"", 0},
    {u"", u"", 0},
    {u"mu-law squelch", u"ADPCM", 0},
    {u"16-bit linear with emphasis", u"PCM", 0},
    {u"16-bit linear with compression", u"PCM", 0},
    {u"16-bit linear with emphasis and compression", u"PCM", 0},
    {u"Music Kit DSP commands", u"Music Kit DSP commands", 0},
    {u"Music Kit DSP samples", u"Music Kit DSP samples", 0},
    {u"G.721 ADPCM", u"ADPCM", 0},
    {u"G.722 ADPCM", u"ADPCM", 0},
    {u"G.723 ADPCM", u"ADPCM", 0},
    {u"5-bit G.723 ADPCM", u"ADPCM", 0},
    {u"8-bit a-law", u"G.711", 1, u"A-law"},
};

} // namespace

File_Au::File_Au() {
    Parser_Label = "AU";
}

bool File_Au::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, ".snd", 4) == 0) return true;
    Reject_Parser("AU");
    return false;
}

void File_Au::Read_File_Header() {
    std::uint32_t data_start = 0, data_size = 0, sample_format = 0, sample_rate = 0, channels = 0;
    Skip_CharCode4("Magic");
    Read_UInt32_BE(data_start, "data_start");
    Read_UInt32_BE(data_size, "data_size");
    Read_UInt32_BE(sample_format, "sample_format");
    Read_UInt32_BE(sample_rate, "sample_rate");
    Read_UInt32_BE(channels, "channels");
    vosk::WideString annotation;
    if (Is_Element_Usable() && data_start > Au_Header_Size) {
        // The annotation, as far as the file holds it, and no more than the limit.
        std::uint64_t length = data_start - Au_Header_Size;
        if (Source_Size != No_Value)
            length = std::min<std::uint64_t>(length, Source_Size > Au_Header_Size ? Source_Size - Au_Header_Size : 0);
        length = std::min(length, Au_Annotation_Limit);
        if (Element_Data_Size - Element_Read_Offset < length) {
            Mark_Element_Waiting();
            return;
        }
        const std::uint64_t text_length = Count_Bytes_Before_Nul(length);
        Read_Text_Local(text_length, annotation, "arbitrary data");
        if (length > text_length) Skip_Bytes(length - text_length, "Padding");
    }
    if (!Is_Element_Usable()) return;

    Accept_Parser("AU");
    constexpr StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"AU");
    Create_Stream(A);
    const Au_Sample_Format& format = sample_format < 28 ? Au_Sample_Formats[sample_format] : Au_Sample_Formats[0];
    Fill_Field_By_Name(A, 0, "Format", format.Format);
    Fill_Field_By_Name(A, 0, "Format_Profile", format.Profile);
    Fill_Field_By_Name(A, 0, "CodecID", format.Name);
    Fill_Field_By_Name(A, 0, "Codec", format.Name);
    Fill_Field_By_Name_UInt32(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", sample_rate);
    if (format.Width != 0) Fill_Field_By_Name_UInt32(A, 0, "BitDepth", format.Width * 8U);

    // The data runs to the end of the file when the file tells; a data_start beyond it does not make a size.
    std::uint64_t size = data_size == 0xFFFFFFFF ? No_Value : data_size;
    if (Source_Size != No_Value && data_start <= Source_Size) size = Source_Size - data_start;
    if (sample_rate != 0 && size != 0 && size != No_Value && format.Width != 0 && channels != 0)
        Fill_Field_By_Name_Float(
            A, 0, "Duration",
            static_cast<double>(size) * 1000 / (static_cast<double>(format.Width) * channels) / sample_rate, 0);
    const std::uint64_t header = std::max(data_start, Au_Header_Size);
    if (Source_Size != No_Value && Source_Size >= header)
        Fill_Field_By_Name_UInt64(A, 0, "StreamSize", Source_Size - header);
    Fill_Field_By_Name(A, 0, "BitRate_Mode", u"CBR");
    Fill_Field_By_Name(StreamKind::General, 0, "Comment", annotation);
    Run_Finishing("AU");
}

File_Amv::File_Amv() {
    Parser_Label = "AMV";
}

void File_Amv::Parse_Whole_Buffer() {
    Reject_Parser("AMV");
}

} // namespace orbicle
