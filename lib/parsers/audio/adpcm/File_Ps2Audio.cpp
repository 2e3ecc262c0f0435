// PS2 audio: the header, which describes the stream, and the body, whose size gives the duration.
#include "parsers/audio/adpcm/File_Ps2Audio.h"

namespace orbicle {

namespace {

// Walks the chunks in the buffer, taking the stream description from the header and the duration
// from the size declared by the body. The header creates the Audio stream and sets Bit_Rate; the
// body depends on both, so it must come second. A bad header, a misplaced body or an unknown code
// consumes the rest of the buffer, which ends the loop.
constexpr std::uint32_t Ps2_Header_Code = 0x53536864; // "SShd"
constexpr std::uint32_t Ps2_Body_Code = 0x53536264;   // "SSbd"
// The six 32-bit fields after the size field: 6 x 4 bytes.
constexpr std::uint32_t Ps2_Header_Size = 24;

} // namespace

File_Ps2Audio::File_Ps2Audio() {
    Parser_Label = "PS2 Audio";
    Blocks_Are_Whole = true;
}

void File_Ps2Audio::Parse_Whole_Buffer() {
    const std::uint64_t size = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    constexpr StreamKind Audio = StreamKind::Audio;
    while (Element_Read_Offset < size && !Is_Finished()) {
        std::uint32_t code = 0;
        // With fewer than four bytes left the code stays 0 and takes the reject branch.
        if (size - Element_Read_Offset >= 4) Peek_UInt32_BE(code);
        if (code == Ps2_Header_Code) {
            Push_Element_Named("SShd (Header)");
            std::uint32_t declared = 0, format = 0, rate = 0, channels = 0;
            Skip_CharCode4("ID");
            Read_UInt32_LE(declared, "Size");
            if (declared != Ps2_Header_Size) {
                Mark_Data_Untrusted("Bad size");
                Pop_Element();
                Element_Read_Offset = size;
                break;
            }
            Read_UInt32_LE(format, "Format");
            Read_UInt32_LE(rate, "Sampling rate");
            Read_UInt32_LE(channels, "Channels");
            Skip_UInt32_LE("Bytes per channel");
            Skip_UInt32_LE("Reserved");
            Skip_UInt32_LE("Reserved");
            // Taken before the pop, while the header is still the current element.
            const bool usable = Is_Element_Usable();
            Pop_Element();
            if (!usable) {
                Element_Read_Offset = size;
                break;
            }
            Accept_Parser("PS2 Audio");
            // Computed in 64 bits, since channels and rate are unchecked 32-bit values. Two
            // channels at 48000 Hz give 1536000.
            const std::uint64_t bit_rate = std::uint64_t{channels} * rate * 16;
            // A rate too large for the 32-bit member is kept as 0, which makes the body leave out
            // the duration; the BitRate field still gets the full number.
            Bit_Rate = bit_rate <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(bit_rate) : 0;
            const std::uint64_t stream = Create_Stream(Audio);
            const char16_t* name = format == 1 ? u"PCM" : format == 16 ? u"ADPCM" : u"";
            Fill_Field_By_Name(Audio, stream, "Format", name);
            Fill_Field_By_Name(Audio, stream, "Codec", name);
            Fill_Field_By_Name(Audio, stream, "MuxingMode", u"PS2");
            Fill_Field_By_Name_UInt32(Audio, stream, "SamplingRate", rate);
            Fill_Field_By_Name_UInt32(Audio, stream, "Channel(s)", channels);
            Fill_Field_By_Name_UInt64(Audio, stream, "BitRate", bit_rate);
        } else if (code == Ps2_Body_Code) {
            // Exactly one stream means that one header came before; a body without a header, or
            // after two, is refused.
            if (Count_Streams(Audio) != 1) {
                Mark_Data_Untrusted("Element should not be here");
                Element_Read_Offset = size;
                break;
            }
            Push_Element_Named("SSbd (Body)");
            std::uint32_t body_size = 0;
            Skip_CharCode4("ID");
            Read_UInt32_LE(body_size, "Size");
            // Skips only what this buffer holds. The size and duration below use the declared body
            // size, so the whole body need not be present.
            Skip_Bytes(size - Element_Read_Offset, "Data (Partial)");
            const bool usable = Is_Element_Usable();
            Pop_Element();
            if (usable) {
                Fill_Field_By_Name_UInt32(Audio, 0, "StreamSize", body_size);
                // The factor 8000 turns bytes into bits and seconds into milliseconds: 1920000
                // bytes at 1536000 bit/s give 10000 ms. The test avoids a division by zero.
                if (Bit_Rate != 0)
                    Fill_Field_By_Name_UInt64(Audio, 0, "Duration", std::uint64_t{body_size} * 8000 / Bit_Rate);
            }
            Request_Finish("PS2 Audio");
            Element_Read_Offset = size;
        } else {
            Element_Read_Offset = size;
            Reject_Parser("PS2 Audio");
        }
    }
    Element_Read_Offset = size;
}

} // namespace orbicle
