/*
 * Turns the numerator and denominator pairs of one gain-map block into text fields and, when the
 * creator asks for them, into floats. Read_Element_Payload checks the versions, accepts, then
 * reads the flags, the headrooms and one or three channels into local variables before any value
 * is written out. Text goes through Join and Format_Fraction, numbers through Store; on both ways
 * minima, maxima and offsets are signed, headrooms and gamma unsigned. The creator's settings
 * (record, version byte, stream kind) are consulted during that one call, so they must be set
 * before it.
 */
#include "parsers/image/File_GainMap.h"

#include "framework/Fill_Helpers.h"

#include <string>

namespace orbicle {

namespace {

// Flags, the two headrooms and one channel: what must follow the versions for anything more to be read.
constexpr std::uint64_t Gain_Map_Minimum_Body = 57;

// Holds the raw 32-bit words, numerators and denominators in separate arrays so that a whole row
// can be handed to the list formatters. Signedness is not recorded here: it is chosen where a
// value is written out, so the text call and the Store call for the same value must agree.
struct Channel_Values {
    std::uint32_t Min_N[3] = {}, Min_D[3] = {};
    std::uint32_t Max_N[3] = {}, Max_D[3] = {};
    std::uint32_t Gamma_N[3] = {}, Gamma_D[3] = {};
    std::uint32_t Base_N[3] = {}, Base_D[3] = {};
    std::uint32_t Alternate_N[3] = {}, Alternate_D[3] = {};
};

// A channel with a zero denominator keeps its place as an empty text: 1/2, 1/0 and 1/1 give "0.5 /
// / 1", so the position in the list still tells the channel.
vosk::WideString Join(const std::uint32_t* numerators, const std::uint32_t* denominators, std::size_t count,
                      bool is_signed) {
    vosk::WideString text;
    for (std::size_t k = 0; k < count; ++k) {
        if (k) text += u" / ";
        // The signed case goes through int32 first: 0xFFFFFFFF becomes -1, where a direct widening
        // to 64 bits would give 4294967295.
        const std::int64_t numerator = is_signed ? static_cast<std::int64_t>(static_cast<std::int32_t>(numerators[k]))
                                                 : static_cast<std::int64_t>(numerators[k]);
        text += Format_Fraction(numerator, denominators[k]);
    }
    return text;
}

// A zero denominator leaves the output as it was, so the record keeps its earlier value for that
// entry. Otherwise the division is done in double and narrowed once: 0xFFFFFFFF over 2, signed,
// stores -0.5.
void Store(float& out, std::uint32_t numerator, std::uint32_t denominator, bool is_signed) {
    if (denominator == 0) return;
    const double value =
        is_signed ? static_cast<double>(static_cast<std::int32_t>(numerator)) : static_cast<double>(numerator);
    out = static_cast<float>(value / denominator);
}

} // namespace

vosk::WideString Format_Fraction(std::int64_t numerator, std::uint32_t denominator) {
    if (denominator == 0) return {};
    vosk::WideString text =
        Make_WideString_From_Float64(static_cast<double>(numerator) / static_cast<double>(denominator), 6);
    // Zeros go before the point: "10.000000" becomes "10." and then "10". The point stops the
    // first trim, so the zeros of the whole part stay.
    text.Trim_Char_Right(u'0');
    text.Trim_Char_Right(u'.');
    // A tiny negative value such as -1/10000000 rounds to "-0.000000", which the two trims reduce
    // to "-0".
    if (text == u"-0") text = vosk::WideString(u"0");
    return text;
}

vosk::WideString Format_Fraction_List_Signed(const std::uint32_t* numerators, const std::uint32_t* denominators,
                                             std::size_t count) {
    return Join(numerators, denominators, count, true);
}

vosk::WideString Format_Fraction_List_Unsigned(const std::uint32_t* numerators, const std::uint32_t* denominators,
                                               std::size_t count) {
    return Join(numerators, denominators, count, false);
}

File_GainMap::File_GainMap() {
    Parser_Label = "GainMap";
}

void File_GainMap::Read_Element_Payload() {
    Label_Element("ISO 21496-1 Gain Map Metadata");
    // The comparison keeps the unsigned subtraction from wrapping to a huge count when the read
    // offset has reached or passed the end.
    const auto left = [this] {
        return Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    };
    if (Has_Version_Byte) {
        std::uint8_t version = 0;
        // Five bytes are the version byte and the two 16-bit versions after it.
        if (left() < 5) {
            Reject_Parser();
            return;
        }
        Read_UInt8(version, "version");
        if (version != 0) {
            Reject_Parser();
            return;
        }
    }
    std::uint16_t minimum_version = 0, writer_version = 0;
    if (left() < 4) {
        Reject_Parser();
        return;
    }
    Read_UInt16_BE(minimum_version, "minimum_version");
    // Only the minimum version decides whether the block is read. The writer version is stored but
    // not tested, so a block from a later writer passes as long as its minimum version is 0.
    if (minimum_version != 0) {
        Reject_Parser();
        return;
    }
    Read_UInt16_BE(writer_version, "writer_version");
    // Accepting comes before the length test, so a block that holds little more than its versions
    // is still accepted; it then ends without a stream and with the record untouched.
    Accept_Parser();
    // 57 is 1 byte of flags, 4 words of 4 bytes for the headrooms and 10 words of 4 bytes for the
    // first channel.
    if (left() < Gain_Map_Minimum_Body) {
        Request_Finish();
        return;
    }

    std::uint8_t flags = 0;
    Read_UInt8(flags, "flags");
    const bool multichannel = (flags & 0x80) != 0;
    const bool use_base_colour_space = (flags & 0x40) != 0;
    // The masks above have already taken both bits from the byte; these calls serve the trace
    // alone.
    if (Trace_Active) {
        Skip_Flag_Bit(flags, 7, "is_multichannel");
        Skip_Flag_Bit(flags, 6, "use_base_colour_space");
    }
    std::uint32_t base_n = 0, base_d = 0, alternate_n = 0, alternate_d = 0;
    Read_UInt32_BE(base_n, "base_hdr_headroom_numerator");
    Read_UInt32_BE(base_d, "base_hdr_headroom_denominator");
    Read_UInt32_BE(alternate_n, "alternate_hdr_headroom_numerator");
    Read_UInt32_BE(alternate_d, "alternate_hdr_headroom_denominator");
    // With one channel, entries 1 and 2 of the arrays are neither listed in the text nor stored in
    // the record.
    const std::size_t channels = multichannel ? 3 : 1;
    Channel_Values v;
    for (std::size_t k = 0; k < channels; ++k) {
        Push_Element_Named(("channel " + std::to_string(k + 1)).c_str());
        Read_UInt32_BE(v.Min_N[k], "gain_map_min_numerator");
        Read_UInt32_BE(v.Min_D[k], "gain_map_min_denominator");
        Read_UInt32_BE(v.Max_N[k], "gain_map_max_numerator");
        Read_UInt32_BE(v.Max_D[k], "gain_map_max_denominator");
        Read_UInt32_BE(v.Gamma_N[k], "gamma_numerator");
        Read_UInt32_BE(v.Gamma_D[k], "gamma_denominator");
        Read_UInt32_BE(v.Base_N[k], "base_offset_numerator");
        Read_UInt32_BE(v.Base_D[k], "base_offset_denominator");
        Read_UInt32_BE(v.Alternate_N[k], "alternate_offset_numerator");
        Read_UInt32_BE(v.Alternate_D[k], "alternate_offset_denominator");
        Pop_Element();
    }

    if (Is_Element_Usable()) {
        const StreamKind kind = Stream_Kind;
        // Every field below goes to the position returned here, so streams of the same kind that
        // exist already are not written to.
        const std::uint64_t position = Create_Stream(kind);
        Fill_Field_By_Name(kind, position, "GainMap_BaseHeadroom", Format_Fraction(base_n, base_d));
        Fill_Field_By_Name(kind, position, "GainMap_AlternateHeadroom", Format_Fraction(alternate_n, alternate_d));
        Fill_Field_By_Name(kind, position, "GainMap_Min", Format_Fraction_List_Signed(v.Min_N, v.Min_D, channels));
        Fill_Field_By_Name(kind, position, "GainMap_Max", Format_Fraction_List_Signed(v.Max_N, v.Max_D, channels));
        Fill_Field_By_Name(kind, position, "GainMap_Gamma",
                           Format_Fraction_List_Unsigned(v.Gamma_N, v.Gamma_D, channels));
        Fill_Field_By_Name(kind, position, "GainMap_BaseOffset",
                           Format_Fraction_List_Signed(v.Base_N, v.Base_D, channels));
        Fill_Field_By_Name(kind, position, "GainMap_AlternateOffset",
                           Format_Fraction_List_Signed(v.Alternate_N, v.Alternate_D, channels));
        Fill_Field_By_Name(kind, position, "GainMap_UseBaseColorSpace", use_base_colour_space ? u"Yes" : u"No");
    }
    if (Metadata_Record) {
        GainMap_metadata& record = *Metadata_Record;
        record.minimum_version = minimum_version;
        record.writer_version = writer_version;
        record.is_multichannel = multichannel ? 1 : 0;
        record.use_base_colour_space = use_base_colour_space ? 1 : 0;
        // The signed flag of each Store call matches the formatter used for the same value above:
        // headrooms and gamma are unsigned, the rest signed.
        Store(record.base_hdr_headroom, base_n, base_d, false);
        Store(record.alternate_hdr_headroom, alternate_n, alternate_d, false);
        for (std::size_t k = 0; k < channels; ++k) {
            Store(record.gain_map_min[k], v.Min_N[k], v.Min_D[k], true);
            Store(record.gain_map_max[k], v.Max_N[k], v.Max_D[k], true);
            Store(record.gamma[k], v.Gamma_N[k], v.Gamma_D[k], false);
            Store(record.base_offset[k], v.Base_N[k], v.Base_D[k], true);
            Store(record.alternate_offset[k], v.Alternate_N[k], v.Alternate_D[k], true);
        }
    }
    Request_Finish();
}

} // namespace orbicle
