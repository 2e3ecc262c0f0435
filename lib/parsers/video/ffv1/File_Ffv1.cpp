// FFV1 (IETF RFC 9043): the range decoder, the configuration record, the parameters and the stream fields.
#include "parsers/video/ffv1/File_Ffv1.h"

#include "Crc32.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orbicle {

// RFC 9043, section 3.8.1.4: the default state transition table.
const std::uint8_t Ffv1_Default_State_Table[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,
    34,  35,  36,  37,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,
    55,  56,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 114, 115, 116,
    117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 133, 134, 135, 136, 137,
    138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 152, 153, 154, 155, 156, 157, 158,
    159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 171, 172, 173, 174, 175, 176, 177, 178, 179,
    180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 190, 191, 192, 194, 194, 195, 196, 197, 198, 199, 200,
    201, 202, 202, 204, 205, 206, 207, 208, 209, 209, 210, 211, 212, 213, 215, 215, 216, 217, 218, 219, 220, 220,
    222, 223, 224, 225, 226, 227, 227, 229, 229, 230, 231, 232, 234, 234, 235, 236, 237, 238, 239, 240, 241, 242,
    243, 244, 245, 246, 247, 248, 248, 0,   0,   0,   0,   0,   0,   0,
};

// ---- Range decoder ----

Ffv1_Range_Decoder::Ffv1_Range_Decoder(const std::uint8_t* begin, const std::uint8_t* end,
                                       const std::uint8_t* one_state)
    : Start(begin), End(end) {
    // The start matches Range's initial 0xFF: the first decision finds Range below 0x100 and pulls
    // in the second byte, so Low then holds the first two bytes and Range is 0xFF00. An empty run
    // starts with Low 0 and Current at the end.
    Low = begin < end ? *begin : 0;
    Current = begin < end ? begin + 1 : end;
    Load_State_Table(one_state ? one_state : Ffv1_Default_State_Table);
}

// The table for a decoded 0 is the mirror image of the table for a decoded 1, so only the latter
// is passed in. With the default table, One_State[128] is 134, which makes Zero_State[128] 256 -
// 134 = 122.
void Ffv1_Range_Decoder::Load_State_Table(const std::uint8_t* one_state) {
    std::memcpy(One_State, one_state, 256);
    // Entry 0 is set apart because its mirror would be index 256, outside the table. A 0 in
    // One_State gives 256 in the loop, which the cast turns back into 0.
    Zero_State[0] = 0;
    for (unsigned i = 1; i < 256; ++i)
        Zero_State[i] = static_cast<std::uint8_t>(256 - One_State[256 - i]);
}

const std::uint8_t* Ffv1_Range_Decoder::Position() const {
    // Renormalising moves Current on as soon as a byte is taken in, while that byte is still in
    // use as long as Range is 0x100 or more. Current can also run beyond End, hence the clamp.
    const std::uint8_t* position = Range >= 0x100 && Current > Start ? Current - 1 : Current;
    return position > End ? End : position;
}

// Decodes one binary decision and adapts its state. The state is the share of Range, in 256ths,
// given to a 1: with Range 0xFF00 and state 128 both parts are 32640, so Low below 32640 decodes 0
// and the default table moves the state to 122; otherwise it decodes 1 and the state becomes 134.
bool Ffv1_Range_Decoder::Get_Rac(std::uint8_t& state) {
    // An encoder's flush leaves its last byte implicit (zero): the decoder reads one byte past the data and still
    // decodes. Once its position is past the data as well, every decision is 0.
    if (Current > End + 1) return false;
    // One byte is enough here: neither part of a split shrinks Range below 1 when it is chosen, so
    // a single shift brings it back to at least 0x100. Past the end the shift still happens, with
    // a zero byte.
    if (Range < 0x100) {
        Low <<= 8;
        if (Current < End) Low += *Current;
        Range <<= 8;
        ++Current;
    }
    const std::uint32_t range1 = (Range * state) >> 8;
    Range -= range1;
    if (Low < Range) {
        state = Zero_State[state];
        return false;
    }
    Low -= Range;
    Range = range1;
    state = One_State[state];
    return true;
}

// Reads an integer from 32 adaptive states: state 0 says whether it is zero, 1 to 10 code the
// exponent in unary, 11 to 21 the sign and 22 to 31 the bits below the leading one. Larger
// exponents and bit positions share the last state of their group. The value 5 is a 0 (not zero),
// then 1, 1, 0 for exponent 2, then the bits 0 and 1, taking a from 1 to 2 to 5.
std::uint32_t Ffv1_Range_Decoder::Get_Symbol(std::uint8_t* states, bool is_signed, bool& negative) {
    negative = false;
    if (Get_Rac(states[0])) return 0;
    unsigned e = 0;
    while (Get_Rac(states[1 + std::min(e, 9u)])) {
        if (++e == 32) {
            // No symbol has 32 exponent bits: the data is not FFV1, the decoder stops here.
            Current = End + 2;
            // Get_Rac returns before touching Range once Current is two past the end, so the zero
            // is never used in a split. Every later decision is 0, which makes each later symbol
            // read as 1 and not as 0, because the zero flag is a decoded 1.
            Range = 0;
            return 0;
        }
    }
    std::uint32_t a = 1;
    for (int i = static_cast<int>(e) - 1; i >= 0; --i)
        a = 2 * a + (Get_Rac(states[22 + std::min(i, 9)]) ? 1 : 0);
    if (is_signed) negative = Get_Rac(states[11 + std::min(e, 10u)]);
    return a;
}

std::uint32_t Ffv1_Range_Decoder::Get_Symbol_Unsigned(std::uint8_t* states) {
    bool negative = false;
    return Get_Symbol(states, false, negative);
}

std::int32_t Ffv1_Range_Decoder::Get_Symbol_Signed(std::uint8_t* states) {
    bool negative = false;
    const std::uint32_t a = Get_Symbol(states, true, negative);
    // a is at most 2^32 - 1; its negation wraps like the decoder's 32-bit arithmetic.
    return negative ? static_cast<std::int32_t>(0u - a) : static_cast<std::int32_t>(a);
}

// ---- Parser ----

File_Ffv1::File_Ffv1() {
    Parser_Label = "FFV1";
    Set_Trace_Layer(8);
    Value_Origin = 1;
    Blocks_Are_Whole = true; // one frame per buffer
    Frame_Number = 0;
    std::memcpy(State_Transition, Ffv1_Default_State_Table, 256);
}

File_Ffv1::~File_Ffv1() = default;

// The three readers below share one rule: without a decoder they give false or 0 and leave the
// states alone. With one, the value is decoded whether or not tracing is on, since each read moves
// the decoder for those that follow.
void File_Ffv1::Read_Rac_Flag(std::uint8_t& state, bool& out, const char* name) {
    out = Decoder ? Decoder->Get_Rac(state) : false;
    if (Trace_Active) Trace_Field_Add_Bool(name, out);
}

void File_Ffv1::Read_Symbol_Unsigned(std::uint8_t* states, std::uint32_t& out, const char* name) {
    out = Decoder ? Decoder->Get_Symbol_Unsigned(states) : 0;
    if (Trace_Active) Trace_Field_Add_UInt32(name, out);
}

void File_Ffv1::Read_Symbol_Signed(std::uint8_t* states, std::int32_t& out, const char* name) {
    out = Decoder ? Decoder->Get_Symbol_Signed(states) : 0;
    if (Trace_Active) Trace_Field_Add_Int32(name, out);
}

void File_Ffv1::Declare_Streams() {
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, 0, "Format", u"FFV1");
    // All ones means that no version has been read yet. The minor number is added only for the
    // versions for which Parse_Parameters reads it, for example "Version 3.4".
    if (version != 0xFFFFFFFFu) {
        std::string text = "Version " + std::to_string(version);
        if (version == 3 || version == 4) text += '.' + std::to_string(micro_version);
        Fill_Field_By_Name_String(StreamKind::Video, 0, "Format_Version", text);
    }
    Fill_Field_By_Name(StreamKind::Video, 0, "BitRate_Mode", u"VBR");
}

void File_Ffv1::Parse_Config_Record() {
    Config_Record_Seen = true;
    const std::uint64_t size = Getter_Bytes_Left();
    // Anything shorter than the four CRC bytes is refused first, because size - 4 is used below as
    // an unsigned length.
    if (size < 4) {
        Skip_Bytes(size, "ConfigurationRecord");
        Report_Parse_Error("FFV1-HEADER-END:1");
        Flush_Frame_Conformance(true);
        return;
    }
    const std::uint8_t* record = Getter_Position();
    // The CRC runs over the whole record including its own parity bytes, so an intact record
    // leaves 0 and the stored value need not be compared. A mismatch is reported after the
    // parameters are read; it does not stop them from being used.
    const std::uint32_t crc = vosk::Crc32_Mpeg2(record, size, 0);

    Push_Element_Named("ConfigurationRecord");
    Decoder = std::make_unique<Ffv1_Range_Decoder>(record, record + size - 4);
    // The flag tells Parse_Parameters where the parameters come from, which decides the versions
    // it accepts. It has to be cleared again before any key frame is parsed.
    In_Config_Record = true;
    Parse_Parameters();
    In_Config_Record = false;
    // The decoder works on raw pointers into the record and does not move the parser's own
    // position. It is dropped here, and the skip then passes over the bytes it covered.
    Decoder.reset();
    Skip_Bytes(size - 4, "Reserved");
    Skip_UInt32_BE("configuration_record_crc_parity");
    if (crc != 0) Report_Parse_Error("FFV1-HEADER-configuration_record_crc_parity:1");
    Pop_Element();
    Flush_Frame_Conformance(true);
}

// Reads the five tables of one set. Each table codes its first 128 entries as runs of equal values
// rising from 0 in steps of scale, and scale grows by the number of distinct values in each table,
// so the sum of one entry from each table identifies a context. False means that an error has been
// reported and both open elements closed.
bool File_Ffv1::Read_Quant_Table_Set(std::uint32_t set) {
    Push_Element_Named("QuantizationTableSet");
    std::uint64_t scale = 1;
    for (unsigned t = 0; t < 5; ++t) {
        Push_Element_Named("QuantizationTable");
        std::uint8_t states[32];
        // Each table starts again with even odds; states learned in one table must not carry into
        // the next.
        std::memset(states, 128, sizeof states);
        std::int32_t* table = quant_tables[set][t];
        std::uint32_t filled = 0, runs = 0;
        while (filled < 128) {
            std::uint32_t len_minus1 = 0;
            Read_Symbol_Unsigned(states, len_minus1, "len_minus1");
            // Compared this way round, a huge length cannot overflow. With 100 entries filled, 27
            // is accepted and fills the table exactly, while 28 is refused.
            if (len_minus1 >= 128 - filled) {
                Report_Parse_Error("FFV1-HEADER-QuantizationTable-len:1");
                Pop_Element();
                Pop_Element();
                return false;
            }
            for (std::uint32_t k = 0; k <= len_minus1; ++k)
                table[filled++] = static_cast<std::int32_t>(scale * runs);
            ++runs;
        }
        // The second half holds the negative differences: entry 256 - k is the negation of entry
        // k. Index 128 has no partner in the first half and takes the negation of entry 127.
        for (unsigned k = 1; k < 128; ++k)
            table[256 - k] = -table[k];
        table[128] = -table[127];
        // A table with n runs has 2n - 1 distinct values, counting the negative ones and a single
        // zero. The limit checked after each table keeps scale * runs well inside 32 bits.
        scale *= 2 * static_cast<std::uint64_t>(runs) - 1;
        if (scale > 32768) {
            Report_Parse_Error_Traced("FFV1-HEADER-QuantizationTable-scale:1");
            Pop_Element();
            Pop_Element();
            return false;
        }
        Pop_Element();
    }
    // A context and its negation share one set of states, so about half are needed. Three tables
    // of 6 runs and two of 1 run give scale 11 * 11 * 11 = 1331 and 666 contexts. The scale is
    // odd, so the division is exact.
    context_count[set] = static_cast<std::uint32_t>((scale + 1) / 2);
    Pop_Element();
    return true;
}

// Reads the parameters in coded order, from the configuration record or from a key frame, then
// derives the values the slices depend on. Each early return closes the element through end and
// skips the derivation, so Parameters_Read is set only by a complete read.
void File_Ffv1::Parse_Parameters() {
    Push_Element_Named("Parameters");
    std::uint8_t states[32];
    // All scalar fields adapt this one array, and the flags use its first state, which is also the
    // zero flag of the symbols. A field must therefore be read even where its value is not needed,
    // and the order cannot change.
    std::memset(states, 128, sizeof states);
    const auto end = [&] { Pop_Element(); };

    Read_Symbol_Unsigned(states, version, "version");
    // Versions 0 and 1 carry their parameters in key frames and later ones in the record, so
    // version 3 inside a frame or version 1 inside a record is refused. The parser is still
    // accepted, so the stream is reported as FFV1.
    if ((In_Config_Record && version < 2) || (!In_Config_Record && version >= 2)) {
        Report_Parse_Error("FFV1-HEADER-version-OUTOFBAND:1");
        if (!Is_Accepted()) Accept_Parser();
        return end();
    }
    if (version == 2) {
        Report_Parse_Error("FFV1-HEADER-version-EXPERIMENTAL:1");
        if (!Is_Accepted()) Accept_Parser();
        return end();
    }
    // Version 4 is reported too but goes on to the micro_version, so that both numbers are known,
    // and stops there. Later versions stop at once.
    if (version > 3) {
        Report_Parse_Error("FFV1-HEADER-version-LATERVERSION:1");
        if (version > 4) {
            if (!Is_Accepted()) Accept_Parser();
            return end();
        }
    }
    if (version >= 3) {
        Read_Symbol_Unsigned(states, micro_version, "micro_version");
        if ((version == 3 && micro_version < 4) || version == 4) {
            if (version == 3) Report_Parse_Error("FFV1-HEADER-micro_version-EXPERIMENTAL:1");
            if (!Is_Accepted()) Accept_Parser();
            return end();
        }
    }
    // Only versions 0, 1 and 3 with micro_version 4 or more get this far, so the tests for version
    // 2 and above below select version 3.
    if (!Is_Accepted()) Accept_Parser();

    std::uint32_t coder = 0;
    Read_Symbol_Unsigned(states, coder, "coder_type");
    if (coder > 2) {
        Report_Parse_Error("FFV1-HEADER-coder_type:1");
        return end();
    }
    coder_type = coder;
    if (coder_type == 2) {
        Push_Element_Named("state_transition_deltas");
        // The deltas apply to the table the decoder is using now, and the result goes to
        // State_Transition only: the rest of the parameters is still decoded with the old table.
        // With the default table, a delta of -4 at index 128 stores 130.
        for (unsigned i = 1; i < 256; ++i) {
            std::int32_t delta = 0;
            Read_Symbol_Signed(states, delta, "state_transition_delta");
            const std::int64_t entry = static_cast<std::int64_t>(Decoder ? Decoder->One_State[i] : 0) + delta;
            if (entry < 0 || entry > 255) {
                Report_Parse_Error("FFV1-HEADER-state_transition_delta:1");
                Pop_Element();
                return end();
            }
            State_Transition[i] = static_cast<std::uint8_t>(entry);
        }
        Pop_Element();
    }
    Read_Symbol_Unsigned(states, colorspace_type, "colorspace_type");
    if (colorspace_type > 1) {
        Report_Parse_Error("FFV1-HEADER-colorspace_type:1");
        return end();
    }
    if (version >= 1) {
        Read_Symbol_Unsigned(states, bits_per_raw_sample, "bits_per_raw_sample");
        if (bits_per_raw_sample > 64) {
            Report_Parse_Error("FFV1-HEADER-bits_per_raw_sample:1");
            return end();
        }
        // A coded 0 stands for 8 bits.
        if (bits_per_raw_sample == 0) bits_per_raw_sample = 8;
    } else {
        bits_per_raw_sample = 8;
    }
    Read_Rac_Flag(states[0], chroma_planes, "chroma_planes");
    Read_Symbol_Unsigned(states, log2_h_chroma_subsample, "log2_h_chroma_subsample");
    Read_Symbol_Unsigned(states, log2_v_chroma_subsample, "log2_v_chroma_subsample");
    Read_Rac_Flag(states[0], alpha_plane, "alpha_plane");

    std::uint32_t h_slices = 1, v_slices = 1, table_count = 1;
    if (version >= 2) {
        std::uint32_t value = 0;
        Read_Symbol_Unsigned(states, value, "num_h_slices_minus1");
        // The value is the count minus one, so a width of 1920 allows 1919, one slice per pixel
        // column. An unknown width skips the test and leaves the product limit below as the only
        // bound.
        if (Picture_Width != 0xFFFFFFFFu && value >= Picture_Width) {
            Report_Parse_Error("FFV1-HEADER-num_h_slices:1");
            return end();
        }
        h_slices = value + 1;
        Read_Symbol_Unsigned(states, value, "num_v_slices_minus1");
        if (Picture_Height != 0xFFFFFFFFu && value >= Picture_Height) {
            Report_Parse_Error("FFV1-HEADER-num_v_slices:1");
            return end();
        }
        v_slices = value + 1;
        // h_slices or v_slices is 0 when the value read was 2^32 - 1.
        if (h_slices == 0 || v_slices == 0 ||
            static_cast<std::uint64_t>(h_slices) * v_slices > Maximum_Slice_Count) {
            Report_Parse_Error("FFV1-HEADER-num_h_slices:1");
            return end();
        }
        Read_Symbol_Unsigned(states, table_count, "quant_table_count");
        // The per-set arrays have room for eight sets.
        if (table_count > 8) {
            Report_Parse_Error("FFV1-HEADER-quant_table_count:1");
            return end();
        }
    }
    if (!Slices.empty() && static_cast<std::uint64_t>(h_slices) * v_slices != Slices.size()) {
        // The records are made once; later parameters must keep the grid.
        Report_Parse_Error("FFV1-HEADER-num_h_slices:1");
        return end();
    }
    num_h_slices = h_slices;
    num_v_slices = v_slices;
    quant_table_count = table_count;
    // All table sets come before any initial states in the stream, and they supply the context
    // counts that size those states.
    for (std::uint32_t s = 0; s < quant_table_count; ++s)
        if (!Read_Quant_Table_Set(s)) return end();

    for (std::uint32_t s = 0; s < quant_table_count; ++s) {
        if (version >= 2) Push_Element_Named("initial_state");
        bool states_coded = false;
        if (version >= 2) Read_Rac_Flag(states[0], states_coded, "states_coded");
        const std::uint64_t bytes = static_cast<std::uint64_t>(context_count[s]) * 32;
        // The array only grows; the bytes in use are rewritten below in either case, so nothing
        // from earlier parameters shows through.
        if (coder_type != 0 && Initial_States[s].size() < bytes) Initial_States[s].resize(bytes, 128);
        if (states_coded) {
            Push_Element_Named("initial_state_deltas");
            std::uint8_t delta_states[32][32];
            // Each of the 32 byte positions in a context has its own symbol states, shared by all
            // contexts of the set.
            std::memset(delta_states, 128, sizeof delta_states);
            const bool tracing = Trace_Active;
            for (std::uint32_t c = 0; c < context_count[s]; ++c)
                for (unsigned k = 0; k < 32; ++k) {
                    std::int32_t delta = 0;
                    // Both branches decode the same symbol; the second avoids the trace call, as a
                    // set can hold 16384 * 32 = 524288 deltas. They are decoded even for
                    // Golomb-Rice, which does not store them, because ec and intra follow in the
                    // same coded data.
                    if (tracing)
                        Read_Symbol_Signed(delta_states[k], delta, "initial_state_delta");
                    else
                        delta = Decoder ? Decoder->Get_Symbol_Signed(delta_states[k]) : 0;
                    if (coder_type != 0) {
                        // Each byte is predicted from the same position in the previous context,
                        // or from 128 in the first one, and the sum wraps to 8 bits: 128 with
                        // delta -28 gives 100, 250 with delta 10 gives 4.
                        const std::uint8_t prediction =
                            c == 0 ? 128 : Initial_States[s][(static_cast<std::uint64_t>(c) - 1) * 32 + k];
                        Initial_States[s][static_cast<std::uint64_t>(c) * 32 + k] =
                            static_cast<std::uint8_t>(prediction + static_cast<std::uint32_t>(delta));
                    }
                }
            Pop_Element();
        } else if (coder_type != 0) {
            std::fill(Initial_States[s].begin(), Initial_States[s].begin() + static_cast<std::ptrdiff_t>(bytes), 128);
        }
        if (version >= 2) Pop_Element();
    }
    if (version >= 3) {
        Read_Symbol_Unsigned(states, ec, "ec");
        if (ec > 1) {
            Report_Parse_Error("FFV1-HEADER-ec:1");
            return end();
        }
        intra = 0;
        if (micro_version != 0) {
            Read_Symbol_Unsigned(states, intra, "intra");
            if (intra > 1) {
                Report_Parse_Error("FFV1-HEADER-intra:1");
                return end();
            }
        }
    } else {
        ec = 0;
        intra = 0;
    }
    Pop_Element();
    if (!Is_Element_Usable()) return;

    Range_Coded_Ycbcr_16 = colorspace_type == 0 && bits_per_raw_sample == 16 && (coder_type == 1 || coder_type == 2);
    // The two chroma planes share one set of contexts and count as one. Before version 4 that set
    // is counted even without chroma, so grey video without alpha gives 2 and YUV with alpha gives
    // 3.
    Plane_Count = 1 + (alpha_plane ? 1 : 0) + ((version < 4 || chroma_planes) ? 1 : 0);
    if (Slices.empty()) Slices.resize(static_cast<std::size_t>(num_h_slices) * num_v_slices);
    // These versions have no slice headers: the single slice covers the whole picture and uses
    // table set 0. The grid is 1 by 1 here, so Slices[0] exists.
    if (version <= 1) {
        Ffv1_Slice& slice = Slices[0];
        slice.Grid_X = slice.Grid_Y = 0;
        slice.Grid_End_X = slice.Grid_End_Y = 1;
        slice.Pixel_X = slice.Pixel_Y = 0;
        slice.Pixel_Width = Picture_Width;
        slice.Pixel_Height = Picture_Height;
        for (std::uint32_t& index : quant_table_index)
            index = 0;
    }
    // An empty BitDepth marks a stream not filled yet. Fill_Parameters writes that field, so
    // repeated key frames do not fill it again.
    if (Count_Streams(StreamKind::Video) != 0 && Query_Field_By_Name_Ref(StreamKind::Video, 0, "BitDepth").empty())
        Fill_Parameters();
    Parameters_Read = true;
}

void File_Ffv1::Fill_Parameters() {
    Fill_Field_By_Name(StreamKind::Video, 0, "coder_type", coder_type == 0 ? u"Golomb Rice" : u"Range Coder");
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "BitDepth", bits_per_raw_sample);
    if (version >= 2) {
        // The product fits, as Parse_Parameters limits the grid to Maximum_Slice_Count.
        const std::uint32_t count = num_h_slices * num_v_slices;
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "MaxSlicesCount", count);
        Set_Field_Options(StreamKind::Video, 0, "MaxSlicesCount", "N NTY");
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Format_Settings_SliceCount", count);
    }
    if (version >= 3 && ec) Fill_Field_By_Name(StreamKind::Video, 0, "ErrorDetectionType", u"Per slice");
    if (version >= 3 && micro_version && intra) Fill_Field_By_Name(StreamKind::Video, 0, "Format_Settings_GOP", u"N=1");
    std::u16string colour_space;
    if (colorspace_type == 0)
        colour_space = chroma_planes ? u"YUV" : u"Y";
    else
        colour_space = u"RGB";
    if (alpha_plane) colour_space += u'A';
    Fill_Field_By_Name(StreamKind::Video, 0, "ColorSpace", vosk::WideString(colour_space));
    if (colorspace_type == 0 && chroma_planes) {
        std::u16string subsampling;
        // The two shifts are packed as horizontal * 4 + vertical: 1 and 0 give 4 for 4:2:2, 1 and
        // 1 give 5 for 4:2:0.
        switch (log2_h_chroma_subsample * 4 + log2_v_chroma_subsample) {
        case 0: subsampling = u"4:4:4"; break;
        case 4: subsampling = u"4:2:2"; break;
        case 5: subsampling = u"4:2:0"; break;
        case 8: subsampling = u"4:1:1"; break;
        case 9: subsampling = u"4:1:0"; break;
        case 10: subsampling = u"4:1:0 (4x4)"; break;
        default: break;
        }
        // The packed key is unique only while the vertical shift is below 4: shifts 0 and 4 also
        // give 4 and would pass for 4:2:2. Clearing the text for larger shifts removes such
        // matches, including those from a wrapped product.
        if (log2_h_chroma_subsample > 2 || log2_v_chroma_subsample > 2) subsampling.clear();
        if (!subsampling.empty() && alpha_plane) subsampling += u":4";
        Fill_Field_By_Name(StreamKind::Video, 0, "ChromaSubsampling", vosk::WideString(subsampling));
    }
}

} // namespace orbicle
