// SMPTE ST 331 sound elements: the element header, the samples of the valid channel slots, and the Audio fields.
#include "parsers/audio/aes3/File_SmpteSt0331.h"

#include <bit>
#include <cstring>

namespace orbicle {

namespace {

// Treats each buffer as one sound element: reads the header, packs the valid slots' samples into
// Samples, emits them with a time and a duration, then moves the clock on by that duration. The
// creator must set Quantization_Bits before parsing; while it is 0 nothing is emitted, though the
// header is still read and the stream still described. Populate_Streams depends on Channels_Valid,
// so a header must have been read first.
constexpr std::uint64_t St331_Period_Bytes = 32; // eight 4-byte AES3 sub-frames
constexpr std::uint32_t St331_Sampling_Rate = 48000;
constexpr std::uint64_t St331_Bytes_Per_Second = St331_Period_Bytes * St331_Sampling_Rate; // 1,536,000

} // namespace

File_SmpteSt0331::File_SmpteSt0331() {
    Parser_Label = "SMPTE ST 331";
    Stream_Id_Formats[0] = 0xA5;
    Stream_Id_Widths[0] = 0;
    Set_Trace_Layer(8);
    Uses_Container_Timing = true;
    Demux_Level_Mask = 1;
    Blocks_Are_Whole = true;
}

void File_SmpteSt0331::Parse_Whole_Buffer() {
    const std::uint64_t size = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (size == 0) return;
    if (!Is_Accepted()) Accept_Parser("SMPTE ST 331");

    Begin_BitReading();
    Skip_Bit_Flag("FVUCP Valid Flag");
    Skip_Bits_UInt8(4, "Reserved");
    Skip_Bits_UInt8(3, "5-sequence count");
    End_BitReading();
    Skip_UInt16_LE("Audio Sample Count");
    Read_UInt8(Channels_Valid, "Channels valid");

    // An element of four bytes or fewer holds no samples, and this test also keeps size - 4 from
    // wrapping below zero.
    if (Quantization_Bits != 0 && Is_Element_Usable() && size > 4) {
        const unsigned out_bytes = Quantization_Bits == 16 ? 2 : 3;
        // The sample's top bit is bit 27 of the word. For 0x0ABCDEF0, a shift of 4 leaves the 24
        // bits 0xABCDEF and a shift of 12 leaves the 16 bits 0xABCD, written as CD AB.
        const unsigned shift = Quantization_Bits == 16 ? 12 : 4;
        const std::uint64_t data_size = size - 4;
        // Sized as if all eight slots were valid, so out cannot pass the end; the emitted length
        // is what was really written.
        Samples.assign(static_cast<std::size_t>(out_bytes * data_size / 4), 0);
        const std::uint8_t* in = Buffer_Data + Buffer_Cursor + 4;
        std::uint8_t* out = Samples.data();
        for (std::uint64_t period = 0; period < data_size / St331_Period_Bytes; ++period) {
            for (unsigned slot = 0; slot < 8; ++slot, in += 4) {
                // The loop header still advances in by 4, so a skipped slot keeps the next ones
                // aligned.
                if (!(Channels_Valid & (1u << slot))) continue;
                const std::uint32_t word = static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
                                           static_cast<std::uint32_t>(in[2]) << 16 |
                                           static_cast<std::uint32_t>(in[3]) << 24;
                const std::uint32_t sample = word >> shift;
                for (unsigned k = 0; k < out_bytes; ++k)
                    *out++ = static_cast<std::uint8_t>(sample >> (8 * k));
            }
        }
        Timing_Current.PTS = Timing_Current.DTS;
        // Counts the bytes of all eight slots, valid or not: 61,440 bytes give 40,000,000 ns.
        Timing_Current.Duration = data_size * 1000000000u / St331_Bytes_Per_Second;
        Demux_Frame_Flag = 1;
        Current_Element_Code = No_Value;
        Emit_Demux_Event(Samples.data(), static_cast<std::uint64_t>(out - Samples.data()), 0);
    }
    if (size > 4) Skip_Bytes(size - 4, "Data");
    Element_Read_Offset = size;

    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    // The next element starts where this one ends; without a duration its start is unknown, so
    // both times are dropped.
    if (Timing_Current.Duration != No_Value) {
        for (std::uint64_t* time : {&Timing_Current.DTS, &Timing_Current.PTS})
            if (*time != No_Value) *time += Timing_Current.Duration;
    } else {
        Timing_Current.DTS = Timing_Current.PTS = No_Value;
    }
    if (Is_Element_Usable()) {
        if (!Is_Accepted()) Accept_Parser("SMPTE ST 331");
        if (!Is_Filled()) Run_Fill("SMPTE ST 331");
    }
}

void File_SmpteSt0331::Populate_Streams() {
    constexpr StreamKind Audio = StreamKind::Audio;
    const auto channels = static_cast<std::uint32_t>(std::popcount(Channels_Valid));
    Create_Stream(Audio);
    Fill_Field_By_Name(Audio, 0, "Format", u"PCM");
    Fill_Field_By_Name(Audio, 0, "Codec", u"PCM");
    Fill_Field_By_Name_UInt32(Audio, 0, "SamplingRate", St331_Sampling_Rate);
    if (Quantization_Bits != 0)
        Fill_Field_By_Name_UInt64(Audio, 0, "BitRate",
                                  std::uint64_t{Quantization_Bits} * channels * St331_Sampling_Rate);
    // All eight slots are carried whatever the mask says, so this stays 12,288,000, while two
    // 16-bit channels give a BitRate of 1,536,000.
    Fill_Field_By_Name_UInt64(Audio, 0, "BitRate_Encoded", St331_Bytes_Per_Second * 8);
    Fill_Field_By_Name(Audio, 0, "BitRate_Mode", u"CBR");
    Fill_Field_By_Name(Audio, 0, "Format_Settings_Endianness", u"Little");
    Fill_Field_By_Name_UInt32(Audio, 0, "Channel(s)", channels);
    if (Quantization_Bits != 0) Fill_Field_By_Name_UInt32(Audio, 0, "BitDepth", Quantization_Bits);
}

} // namespace orbicle
