// Vorbis I specification: section 4.2.2 (identification header), 4.2.4 (setup header), 3.2.1 (codebooks).
#include "parsers/audio/xiph/File_Vorbis.h"

#include <cmath>

namespace orbicle {

namespace {

// The bytes 42 43 56, taken least significant bit first as one 24-bit number, give this value.
constexpr std::uint32_t Vorbis_Codebook_Sync = 0x564342; // "BCV"
// The root of lookup1_values is found in floating point, then corrected by at most this many steps.
constexpr int Vorbis_Lookup_Correction_Steps = 16;

// Bits needed to hold the value (ilog of the Vorbis specification).
std::uint8_t Vorbis_Ilog(std::uint64_t value) {
    // Zero never enters the loop and needs 0 bits; 7 gives 3 and 8 gives 4.
    std::uint8_t bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// base^exponent compared with the limit without overflow: true when it does not exceed it.
bool Vorbis_Power_Within(std::uint64_t base, std::uint32_t exponent, std::uint64_t limit) {
    std::uint64_t power = 1;
    for (std::uint32_t i = 0; i < exponent; ++i) {
        // Dividing the limit before multiplying keeps the product from overflowing. With base 3
        // and limit 20, a power of 9 is above 20 / 3 = 6, so 27 is refused without being computed.
        // Base 0 must skip the division.
        if (base != 0 && power > limit / base) return false;
        power *= base;
        if (power > limit) return false;
    }
    return true;
}

// The largest n whose dimensions-th power does not exceed the entries; false when the corrections do not settle.
bool Vorbis_Lookup1_Values(std::uint32_t entries, std::uint16_t dimensions, std::uint64_t& values) {
    // The dimensions must not be 0 here, as the exponent would be infinite; the caller refuses
    // that case first. The root may come out just below a whole number: for 81 entries and 4
    // dimensions it can floor to 2 instead of 3, which the loop then puts right.
    std::uint64_t n = static_cast<std::uint64_t>(std::floor(std::pow(static_cast<double>(entries), 1.0 / dimensions)));
    for (int step = 0; step < Vorbis_Lookup_Correction_Steps; ++step) {
        // Too large, so one step down. This cannot go below 0, because 0 to any power of at least
        // 1 is 0 and fits.
        if (!Vorbis_Power_Within(n, dimensions, entries)) {
            --n;
            continue;
        }
        // The result is settled only when n fits and n + 1 does not: for 81 entries and 4
        // dimensions, 3 gives 81 and 4 gives 256, so n is 3.
        if (Vorbis_Power_Within(n + 1, dimensions, entries)) {
            ++n;
            continue;
        }
        values = n;
        return true;
    }
    return false;
}

} // namespace

File_Vorbis::File_Vorbis() {
    Parser_Label = "Vorbis";
    Blocks_Are_Whole = true;
}

void File_Vorbis::Read_Element_Header() {
    Set_Header_Code_Named(0, "Vorbis");
    // The packet has no size field of its own, so the element takes Element_Data_Size whole.
    Set_Header_Size(Element_Data_Size);
}

void File_Vorbis::Read_Element_Payload() {
    // Acceptance is what tells the two packets apart: until an identification header has been
    // accepted, a packet is read as one, and after that as a setup header.
    if (!Is_Accepted())
        Parse_Identification();
    else
        Parse_Setup();
}

void File_Vorbis::Parse_Identification() {
    Label_Element("Identification");
    std::uint32_t version = 0, rate = 0, maximum = 0, nominal = 0, minimum = 0;
    std::uint8_t channels = 0;
    Skip_UInt8("Signature");
    Skip_Text_UTF8(6, "Signature");
    Read_UInt32_LE(version, "Version");
    // Only version 0 has a known layout. For another version the rest is skipped and the parser
    // stays unaccepted.
    if (version != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Read_UInt8(channels, "Channels");
    Read_UInt32_LE(rate, "SamplingRate");
    Read_UInt32_LE(maximum, "BitRate_Maximum");
    Read_UInt32_LE(nominal, "BitRate_Nominal");
    Read_UInt32_LE(minimum, "BitRate_Minimum");
    // The two 4-bit sizes share one byte, the first in its low half, as Vorbis packs bits from the
    // least significant end.
    Begin_BitReading_LE();
    Skip_BitsLE_UInt8(4, "BlockSize_0");
    Skip_BitsLE_UInt8(4, "BlockSize_1");
    End_BitReading_LE();
    Skip_UInt8("Framing");
    // No field is filled before this point, so a truncated header leaves neither a stream nor
    // partial values.
    if (!Is_Element_Usable()) return;

    Accept_Parser("Vorbis");
    // An audio stream that is already there is filled rather than doubled.
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"Vorbis");
    Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"Vorbis");
    // The three rates are signed: -1 (and 0) mean not given.
    const auto given = [](std::uint32_t value) { return static_cast<std::int32_t>(value) > 0; };
    if (given(maximum)) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "BitRate_Maximum", maximum);
    if (given(nominal)) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "BitRate", nominal);
    if (given(minimum)) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "BitRate_Minimum", minimum);
    const bool constant = nominal != 0 && nominal == maximum && nominal == minimum;
    Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", constant ? u"CBR" : u"VBR");
    Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", rate);
}

void File_Vorbis::Parse_Setup() {
    Label_Element("Setup");
    Skip_Text_UTF8(6, "Signature");
    Begin_BitReading_LE();
    std::uint8_t codebook_count = 0;
    Read_BitsLE_UInt8(8, codebook_count, "vorbis_codebook_count");
    // The field holds the count minus 1; 255 wraps to none, as it always did.
    const std::uint8_t codebooks = static_cast<std::uint8_t>(codebook_count + 1);
    for (std::uint8_t i = 0; i < codebooks; ++i)
        if (!Parse_Codebook()) {
            // A codebook carries no size, so after a failed one the start of the next is unknown
            // and the setup header is given up. The bit window is closed before the byte-wise
            // skip.
            End_BitReading_LE();
            Skip_Bytes(Getter_Bytes_Left(), "Data");
            return;
        }

    std::uint8_t time_count = 0;
    Read_BitsLE_UInt8(6, time_count, "vorbis_time_count");
    // The field holds the count minus 1, hence the <=: 0 reads one transform and 63 reads 64.
    for (std::uint8_t i = 0; i <= time_count && Is_Element_Usable(); ++i)
        Skip_BitsLE_UInt16(16, "zero");

    // The count field holds the number of floors minus 1, and each floor's configuration follows its type: only
    // the first type can be read without decoding the floor itself.
    std::uint16_t floor_type = 0;
    Skip_BitsLE_UInt8(6, "vorbis_floor_count");
    Read_BitsLE_UInt16(16, floor_type, "vorbis_floor_types");
    End_BitReading_LE();
    // The variable starts at 0, which is also a real floor type, so a failed read must not get as
    // far as the fields.
    if (Is_Element_Usable()) {
        const vosk::WideString type = vosk::Make_WideString_Int64u(floor_type);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings_Floor", type);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Codec_Settings_Floor", type);
        if (floor_type == 0) {
            Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings", u"Floor0");
            Fill_Field_By_Name(StreamKind::Audio, 0, "Codec_Settings", u"Floor0");
        }
    }
    Skip_Bytes(Getter_Bytes_Left(), "Data");
    Request_Finish("Vorbis");
}

bool File_Vorbis::Parse_Codebook() {
    // Each return below pops this element first; a new exit has to do the same.
    Push_Element_Named("codebook");
    std::uint32_t sync = 0, entries = 0;
    std::uint16_t dimensions = 0;
    bool ordered = false;
    Read_BitsLE_UInt32(24, sync, "codebook");
    if (sync != Vorbis_Codebook_Sync || !Is_Element_Usable()) {
        Pop_Element();
        return false;
    }
    Read_BitsLE_UInt16(16, dimensions, "codebook_dimensions");
    Read_BitsLE_UInt32(24, entries, "codebook_entries");
    Read_BitLE_Flag(ordered, "ordered");
    if (ordered) {
        std::uint8_t length_field = 0;
        Read_BitsLE_UInt8(5, length_field, "length");
        // The 5-bit field holds the length minus 1, so the first length is 1 to 32.
        std::uint32_t length = length_field + 1U;
        std::uint64_t assigned = 0;
        // Each turn gives the number of entries that share the current length, then moves to the
        // next length. A number may be 0, so it is the limit of 32 on the length that bounds the
        // turns.
        while (assigned < entries && Is_Element_Usable()) {
            if (length > 32) {
                Mark_Data_Untrusted("num not valid");
                break;
            }
            std::uint32_t num = 0;
            // The field is just wide enough for the entries still without a length: with 10 left
            // it has 4 bits, and once 6 are assigned the 4 left need 3 bits.
            Read_BitsLE_UInt32(Vorbis_Ilog(entries - assigned), num, "num");
            assigned += num;
            ++length;
        }
    } else {
        bool sparse = false;
        Read_BitLE_Flag(sparse, "sparse");
        std::uint64_t count = entries;
        // The entry count comes from the data and can reach 16777215, so it is limited by the bits
        // that remain. A sparse entry takes at least its 1-bit flag, another one 5 bits: 100 bits
        // hold at most 20 of the latter.
        Clamp_Count_To_Element(count, Bit_Reader_Le.Count_Remaining_Bits(), sparse ? 1 : 5, "codebook_entries");
        for (std::uint64_t entry = 0; entry < count && Is_Element_Usable(); ++entry) {
            if (sparse) {
                bool flag = false;
                Read_BitLE_Flag(flag, "flag");
                // An entry with a clear flag is unused and has no length after it.
                if (flag) Skip_BitsLE_UInt8(5, "length");
            } else {
                Skip_BitsLE_UInt8(5, "length");
            }
        }
    }

    std::uint8_t lookup_type = 0;
    Read_BitsLE_UInt8(4, lookup_type, "codebook_lookup_type");
    if (lookup_type > 2 || !Is_Element_Usable()) {
        Pop_Element();
        return false;
    }
    // Type 0 has no value table, and the codebook ends here.
    if (lookup_type != 0) {
        std::uint8_t value_bits = 0;
        Skip_BitsLE_UInt32(32, "codebook_minimum_value");
        Skip_BitsLE_UInt32(32, "codebook_delta_value");
        Read_BitsLE_UInt8(4, value_bits, "codebook_value_bits");
        // The field holds the width minus 1, so 1 to 16 bits, which the 16-bit skip below can
        // take.
        ++value_bits;
        Skip_BitLE_Flag("codebook_sequence_p");
        std::uint64_t values = 0;
        if (lookup_type == 1) {
            if (dimensions == 0) {
                Mark_Data_Untrusted("codebook_dimensions not valid");
                Pop_Element();
                return false;
            }
            if (!Vorbis_Lookup1_Values(entries, dimensions, values)) {
                Mark_Data_Untrusted("lookup values not valid");
                Pop_Element();
                return false;
            }
        } else {
            // Type 2 stores one value per entry and dimension. The product is taken in 64 bits
            // because a 24-bit count times a 16-bit one can pass 32 bits.
            values = std::uint64_t{entries} * dimensions;
        }
        Clamp_Count_To_Element(values, Bit_Reader_Le.Count_Remaining_Bits(), value_bits, "vals");
        for (std::uint64_t i = 0; i < values && Is_Element_Usable(); ++i)
            Skip_BitsLE_UInt16(value_bits, "codebook_multiplicands");
    }
    Pop_Element();
    return Is_Element_Usable();
}

} // namespace orbicle
