// FFV1 slice content: the samples are decoded as RFC 9043 describes (contexts from the quantisation tables, median
// prediction, range-coded or Golomb-Rice residuals with run mode) and thrown away; what counts is where the coded
// data ends and the context states that the next frame of the same slice starts from.
#include "parsers/video/ffv1/File_Ffv1.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orbicle {

namespace {

// RFC 9043, section 3.8.2.4.1: the log2 run lengths of run mode.
constexpr std::uint8_t Log2_Run[32] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2,  2,  3,  3,  3,  3,
                                       4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Decode_Line reads up to two samples left of the line and one right of it, so the first and last
// samples need no special case.
constexpr std::uint32_t Line_Padding = 3; // samples kept on each side of a line

// The gradient c is taken in 64 bits (damaged samples may be as large as 32 bits hold); the median lies between a
// and b whenever c does not.
std::int32_t Median(std::int32_t a, std::int32_t b, std::int64_t c) {
    if (a > b) std::swap(a, b);
    return static_cast<std::int32_t>(std::max<std::int64_t>(a, std::min<std::int64_t>(b, c)));
}

// Keeps the low bits of the value and reads them as a signed number: in 8 bits, 200 becomes -56.
// The bit count must lie between 1 and 63 for the shifts to be valid.
std::int32_t Sign_Extend(std::int64_t value, std::uint32_t bits) {
    const std::uint64_t mask = (1ull << bits) - 1;
    std::uint64_t v = static_cast<std::uint64_t>(value) & mask;
    if (v & (1ull << (bits - 1))) v |= ~mask;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(v));
}

} // namespace

// Must hold before Parse_Slice_Content runs, which does not repeat these checks. It bounds the
// slice's sides, the shift counts and the memory for contexts.
bool File_Ffv1::Slice_Decodable() const {
    if (!Current_Slice || Picture_Width == 0xFFFFFFFFu || Picture_Height == 0xFFFFFFFFu) return false;
    if (Current_Slice->Pixel_Width == 0 || Current_Slice->Pixel_Height == 0) return false;
    if (Current_Slice->Pixel_Width > Maximum_Decoded_Slice_Side || Current_Slice->Pixel_Height > Maximum_Decoded_Slice_Side)
        return false;
    // Limits the shifts made later: the subsampling values shift a 32-bit 1, and Sample_Bits may
    // become bits_per_raw_sample + 1, thus at most 31.
    if (bits_per_raw_sample > 30 || log2_h_chroma_subsample > 30 || log2_v_chroma_subsample > 30) return false;
    // The contexts this slice would hold, beside those the other slices hold already.
    std::uint64_t wanted = 0;
    for (std::uint64_t plane = 0; plane < Plane_Count && plane < 4; ++plane) {
        const std::uint64_t n = context_count[quant_table_index[plane] & 7];
        // Range coding takes 32 state bytes per context and room for one context more, as
        // Reset_Slice_Contexts allocates; 10 contexts make 352 bytes.
        wanted += coder_type != 0 ? (n + 1) * 32 : n * sizeof(Ffv1_Slice::Vlc_State);
    }
    // This slice's present contexts are taken out of the total because the wanted ones stand in
    // for them. The wanted size is tested first so that the subtraction below cannot wrap.
    const std::uint64_t held = Context_Bytes_Held - Slice_Context_Bytes(*Current_Slice);
    return wanted <= Maximum_Context_Bytes && held <= Maximum_Context_Bytes - wanted;
}

// Both line loops ask this before each line, so the line in which the data runs out is still
// completed.
bool File_Ffv1::Slice_Data_Ended() const {
    // Past its data a range decoder decodes the rest of the slice without touching a state, and a Golomb reader
    // reads zeros: the samples left say nothing of the file, and the lines of a large picture would cost its whole
    // area for a slice of a few bytes. Decoding stops at the end of the data; the overrun is reported.
    return coder_type != 0 ? Decoder->Is_Exhausted() : Vlc_Reader.Underrun;
}

std::uint64_t File_Ffv1::Slice_Context_Bytes(const Ffv1_Slice& slice) {
    std::uint64_t bytes = 0;
    for (unsigned plane = 0; plane < 4; ++plane)
        bytes += slice.Range_States[plane].size() + slice.Vlc_States[plane].size() * sizeof(Ffv1_Slice::Vlc_State);
    return bytes;
}

// Run on key frames only; other frames go on from the states that the slice's last decoding left.
void File_Ffv1::Reset_Slice_Contexts(std::uint64_t plane_count) {
    Ffv1_Slice& slice = *Current_Slice;
    for (std::uint64_t j = 0; j < plane_count && j < 4; ++j) {
        const std::uint32_t set = quant_table_index[j] & 7;
        const std::uint64_t n = context_count[set];
        std::vector<std::uint8_t>& states = slice.Range_States[j];
        if (states.size() < (n + 1) * 32) states.assign(static_cast<std::size_t>((n + 1) * 32), 128);
        // The stored initial states fill the first contexts and 128 fills the others. With 5
        // contexts and 64 stored bytes, contexts 0 and 1 are copied and the remaining 96 bytes are
        // set to 128.
        const std::uint64_t initial = std::min<std::uint64_t>(Initial_States[set].size(), n * 32);
        std::memcpy(states.data(), Initial_States[set].data(), static_cast<std::size_t>(initial));
        std::memset(states.data() + initial, 128, static_cast<std::size_t>(n * 32 - initial));
        slice.Range_Context_Count[j] = static_cast<std::uint32_t>(n);
    }
}

// Decodes all planes of Current_Slice and leaves Element_Read_Offset where the coded data ends,
// which the caller compares with the end of the content. Tracing is off in between and must be
// restored before the overrun is reported.
void File_Ffv1::Parse_Slice_Content() {
    Ffv1_Slice& slice = *Current_Slice;
    // The samples are not traced: a trace line per sample would dwarf the rest.
    Push_Element_Named("SliceContent");
    const bool tracing = Trace_Active;
    Trace_Active = false;
    if (coder_type == 0) {
        // From version 3 on, the range-coded header is closed by one bit with a state of its own,
        // to be read before the decoder's position tells where the Golomb bits begin.
        if (version >= 3) {
            std::uint8_t state = 129;
            Decoder->Get_Rac(state);
        }
        const std::uint64_t consumed = static_cast<std::uint64_t>(Decoder->Position() - Decoder->Start);
        Element_Read_Offset += consumed;
        const std::uint8_t* begin = Getter_Position();
        const std::uint8_t* end = Decoder->End;
        Vlc_Reader.Attach(begin, begin < end ? static_cast<std::size_t>(end - begin) : 0);
    }
    // Context sets go by kind of plane, not by plane: 0 for the first, 1 shared by both chroma
    // planes, 2 for alpha. Below version 4 the chroma set is counted even without chroma planes.
    const std::uint64_t plane_count = 1 + (alpha_plane ? 1 : 0) + ((version < 4 || chroma_planes) ? 1 : 0);
    // The slice's share is taken out before its contexts change size and put back afterwards,
    // which keeps the total that Slice_Decodable relies on exact.
    Context_Bytes_Held -= Slice_Context_Bytes(slice);
    if (Key_Frame) {
        if (coder_type != 0) {
            Reset_Slice_Contexts(plane_count);
        } else {
            // All four sets are emptied first, so a plane that this frame lacks has a context
            // count of 0 and cannot use states from an earlier key frame.
            for (unsigned i = 0; i < 4; ++i) {
                slice.Vlc_States[i].clear();
                slice.Vlc_Context_Count[i] = 0;
            }
            for (std::uint64_t i = 0; i < plane_count && i < 4; ++i) {
                const std::uint32_t n = context_count[quant_table_index[i] & 7];
                slice.Vlc_States[i].assign(n, Ffv1_Slice::Vlc_State());
                slice.Vlc_Context_Count[i] = n;
            }
        }
    }
    Context_Bytes_Held += Slice_Context_Bytes(slice);
    // Room for two padded lines in each of up to four planes: at a width of 100, a line takes 106
    // entries and the buffer 848.
    const std::uint64_t line = static_cast<std::uint64_t>(slice.Pixel_Width) + 2 * Line_Padding;
    slice.Sample_Lines.assign(static_cast<std::size_t>(line * 2 * 4), 0);

    const std::uint32_t width = slice.Pixel_Width, height = slice.Pixel_Height;
    if (colorspace_type == 0) {
        Decode_Plane(0);
        if (chroma_planes) {
            // Subsampled sides are rounded up: a width of 101 with a shift of 1 gives 51.
            // Decode_Plane takes its size from the slice, so the chroma size is put there for two
            // planes and the full size restored afterwards.
            const std::uint32_t h_step = 1u << log2_h_chroma_subsample, v_step = 1u << log2_v_chroma_subsample;
            slice.Pixel_Width = (width + h_step - 1) >> log2_h_chroma_subsample;
            slice.Pixel_Height = (height + v_step - 1) >> log2_v_chroma_subsample;
            Decode_Plane(1);
            Decode_Plane(1);
            slice.Pixel_Width = width;
            slice.Pixel_Height = height;
        }
        if (alpha_plane) Decode_Plane(2);
    } else {
        // In this branch the samples are one bit wider, and the planes alternate line by line
        // instead of following each other whole. The run index is therefore reset once for the
        // slice, not per plane.
        Sample_Bits = bits_per_raw_sample + 1;
        const unsigned planes = alpha_plane ? 4 : 3;
        std::fill(slice.Sample_Lines.begin(), slice.Sample_Lines.end(), 0);
        slice.Run_Index = 0;
        std::int32_t* lines[4][2];
        for (unsigned p = 0; p < 4; ++p)
            for (unsigned l = 0; l < 2; ++l)
                lines[p][l] = slice.Sample_Lines.data() + (p * 2 + l) * line + Line_Padding;
        if (height != 0) Slice_Width = width;
        for (std::uint32_t y = 0; y < height && !Slice_Data_Ended(); ++y)
            for (unsigned p = 0; p < planes; ++p) {
                std::swap(lines[p][0], lines[p][1]);
                lines[p][1][-1] = lines[p][0][0];
                lines[p][0][width] = lines[p][0][width - 1];
                // Maps the planes to context sets: 0 to 0, 1 and 2 to 1, and 3 to 2.
                Decode_Line((p + 1) / 2, lines[p][0], lines[p][1], width);
            }
    }
    if (coder_type != 0) {
        std::uint8_t state = 129;
        Decoder->Get_Rac(state);
    }
    Trace_Active = tracing;
    bool overrun = false;
    if (coder_type == 0) {
        overrun = Vlc_Reader.Underrun;
    } else {
        overrun = Decoder->Is_Past_End();
    }
    if (overrun) Report_Parse_Error_Traced("FFV1-SLICE-SliceContent:1");
    if (coder_type != 0) {
        // The range decoder keeps its own position, so the element is moved up to it, both counted
        // from the start of the frame.
        const std::uint64_t target = static_cast<std::uint64_t>(Decoder->Position() - Frame_Start);
        if (target > Element_Read_Offset) Skip_Bytes(target - Element_Read_Offset, "slice_data");
    } else {
        // A byte begun counts as used: 17 bits read make 3 bytes.
        const std::uint64_t used = (Vlc_Reader.Bits_Total - Vlc_Reader.Bits_Remaining + 7) / 8;
        Element_Read_Offset += used;
        Vlc_Reader.Attach(nullptr, 0);
    }
    Pop_Element();
}

void File_Ffv1::Decode_Plane(std::uint32_t plane_index) {
    Ffv1_Slice& slice = *Current_Slice;
    Sample_Bits = bits_per_raw_sample <= 8 ? 8 : bits_per_raw_sample;
    const std::uint32_t width = slice.Pixel_Width;
    const std::uint64_t line = static_cast<std::uint64_t>(width) + 2 * Line_Padding;
    // The line length follows the current plane, so a narrower chroma plane uses only the front of
    // the buffer. Clearing it makes the first line predict from zeros.
    std::fill(slice.Sample_Lines.begin(), slice.Sample_Lines.begin() + static_cast<std::ptrdiff_t>(line * 2), 0);
    std::int32_t* lines[2] = {slice.Sample_Lines.data() + Line_Padding,
                              slice.Sample_Lines.data() + line + Line_Padding};
    slice.Run_Index = 0;
    if (slice.Pixel_Height != 0) Slice_Width = width;
    for (std::uint32_t y = 0; y < slice.Pixel_Height && !Slice_Data_Ended(); ++y) {
        // The two buffers trade places for each line. The sample left of the line is then taken
        // from the start of the line above, and the one past the end of the line above repeats its
        // last sample.
        std::swap(lines[0], lines[1]);
        lines[1][-1] = lines[0][0];
        lines[0][width] = lines[0][width - 1];
        Decode_Line(plane_index, lines[0], lines[1], width);
    }
}

void File_Ffv1::Decode_Line(std::uint32_t plane_index, std::int32_t* previous, std::int32_t* current,
                            std::uint32_t width) {
    Ffv1_Slice& slice = *Current_Slice;
    const std::int32_t(*tables)[256] = quant_tables[quant_table_index[plane_index] & 7];
    const bool five_inputs = tables[3][127] != 0;
    const std::uint64_t mask = (1ull << Sample_Bits) - 1;
    Slice_Width = width;
    if (coder_type == 0) {
        slice.Run_Mode = 0;
        slice.Run_Count = 0;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
        std::int32_t left = current[static_cast<std::int64_t>(x) - 1];
        std::int32_t top = previous[x];
        std::int32_t top_left = previous[static_cast<std::int64_t>(x) - 1];
        const std::int32_t top_right = previous[x + 1];
        // Differences are reduced to 8 bits to index tables of 256 entries, so -1 reads entry 255.
        std::int32_t context = tables[0][(left - top_left) & 0xFF] + tables[1][(top_left - top) & 0xFF] +
                               tables[2][(top - top_right) & 0xFF];
        // Before it is overwritten, current[x] still holds the sample two lines up, because the
        // buffers alternate. The fifth input depends on this, so the line must not be cleared
        // between uses.
        if (five_inputs)
            context += tables[3][(current[static_cast<std::int64_t>(x) - 2] - left) & 0xFF] +
                       tables[4][(current[x] - top) & 0xFF];
        // Only the prediction uses the values wrapped to 16 signed bits, where 40000 becomes
        // -25536; the context above was formed from the unwrapped ones.
        if (Range_Coded_Ycbcr_16) {
            left = static_cast<std::int16_t>(left);
            top = static_cast<std::int16_t>(top);
            top_left = static_cast<std::int16_t>(top_left);
        }
        const std::int32_t prediction = Median(left, top, std::int64_t{left} + top - top_left);
        // Contexts of opposite sign share their states: -5 uses those of 5 and the residual is
        // negated afterwards.
        const bool negative = context < 0;
        const std::uint32_t absolute = negative ? 0u - static_cast<std::uint32_t>(context) : static_cast<std::uint32_t>(context);
        std::int32_t residual = 0;
        if (coder_type != 0) {
            if (absolute >= slice.Range_Context_Count[plane_index]) return; // the rest of the line stays undecoded
            residual = Decoder->Get_Symbol_Signed(slice.Range_States[plane_index].data() + absolute * 32);
        } else {
            Run_X = x;
            residual = Decode_Golomb_Residual(static_cast<std::int32_t>(absolute), plane_index);
        }
        if (negative) residual = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(residual));
        // The sum wraps to the sample size: in 8 bits, 250 plus 10 gives 4, and 5 minus 10 gives
        // 251.
        current[x] = static_cast<std::int32_t>((static_cast<std::uint64_t>(prediction) + static_cast<std::uint32_t>(residual)) & mask);
    }
}

// Run_Mode is 0 outside a run, 1 in a run that may be extended and 2 in its last part. Context 0
// starts a run, and samples in it get residual 0 without reading a symbol. Decode_Line clears mode
// and count for each line, while Run_Index carries over.
std::int32_t File_Ffv1::Decode_Golomb_Residual(std::int32_t context, std::uint32_t plane_index) {
    Ffv1_Slice& slice = *Current_Slice;
    const auto symbol = [&]() -> std::int32_t {
        if (static_cast<std::uint32_t>(context) >= slice.Vlc_Context_Count[plane_index] ||
            static_cast<std::uint32_t>(context) >= slice.Vlc_States[plane_index].size()) {
            // A context without states uses up the remaining bits, so nothing more is decoded from
            // data that no longer makes sense.
            Vlc_Reader.Skip_Bits(Vlc_Reader.Bits_Remaining);
            return 0;
        }
        return Decode_Vlc_Symbol(slice.Vlc_States[plane_index][static_cast<std::size_t>(context)]);
    };
    if (slice.Run_Mode == 0) {
        if (static_cast<std::uint32_t>(context) >= slice.Vlc_Context_Count[plane_index]) return symbol();
        if (context != 0) return symbol();
        slice.Run_Mode = 1;
    }
    if (slice.Run_Count == 0 && slice.Run_Mode == 1) {
        const std::uint8_t log2 = Log2_Run[slice.Run_Index & 31];
        // A 1 bit announces a full run, and the index grows only if that run fits in the line.
        // With Run_Index 8 the run is 4 samples: at x = 10 in a line of 12 the index stays. A 0
        // bit gives the length of the last part in log2 bits and lowers the index.
        if (Vlc_Reader.Read_Bit()) {
            slice.Run_Count = 1 << log2;
            if (static_cast<std::uint64_t>(Run_X) + static_cast<std::uint64_t>(slice.Run_Count) <= Slice_Width &&
                slice.Run_Index < 31)
                ++slice.Run_Index;
        } else {
            slice.Run_Count = log2 ? static_cast<std::int32_t>(Vlc_Reader.Read_Bits(log2)) : 0;
            if (slice.Run_Index) --slice.Run_Index;
            slice.Run_Mode = 2;
        }
    }
    --slice.Run_Count;
    if (slice.Run_Count >= 0) return 0;
    slice.Run_Mode = 0;
    slice.Run_Count = 0;
    std::int32_t residual = symbol();
    // A residual of 0 would have belonged to the run, so the code skips it: 0 stands for 1 and 1
    // for 2, while negative values stay.
    if (residual >= 0) ++residual;
    return residual;
}

std::int32_t File_Ffv1::Decode_Vlc_Symbol(Ffv1_Slice::Vlc_State& state) {
    std::uint32_t k = 0;
    // Finds the smallest k for which Count shifted left by k reaches Error_Sum, at most 32. Count
    // 4 and Error_Sum 20 give 3, as 16 is too small and 32 is enough.
    for (std::int64_t i = state.Count; i < state.Error_Sum && k < 32; i += i)
        ++k;
    // Golomb-Rice code with an escape after 11 zero bits (RFC 9043, section 3.8.2.2).
    std::uint32_t prefix = 0;
    while (prefix < 12) {
        if (Vlc_Reader.Bits_Remaining == 0) break; // out of bits: as if a 1 bit ended the prefix
        if (Vlc_Reader.Read_Bit()) break;
        ++prefix;
    }
    std::uint64_t value;
    if (prefix < 12) {
        // With k at 3, two zero bits, a 1 and then 101 give 2 * 8 + 5 = 21. The sign step below
        // turns even values into half of them and odd ones into negatives, so 21 becomes -11.
        value = (static_cast<std::uint64_t>(prefix) << k) + (k ? Vlc_Reader.Read_Up_To_64_Bits(static_cast<std::uint8_t>(k)) : 0);
    } else {
        value = static_cast<std::uint64_t>(Vlc_Reader.Read_Up_To_64_Bits(static_cast<std::uint8_t>(Sample_Bits))) + 11;
    }
    // Signed: the low bit is the sign.
    std::int64_t v = static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
    // When the drift leans far enough to the negative side, the signs are swapped: with Drift -3
    // and Count 4, a 2 is read as -3. The state update below uses this value, without the bias.
    if (2 * static_cast<std::int64_t>(state.Drift) + state.Count < 0) v = ~v;
    const std::int32_t result = Sign_Extend(v + state.Bias, Sample_Bits);

    // State update.
    std::int64_t drift = state.Drift;
    std::int64_t count = state.Count;
    std::int64_t error_sum = static_cast<std::int64_t>(state.Error_Sum) + (v < 0 ? -v : v);
    drift += v;
    // Halving all three at 128 keeps Count bounded and lets recent residuals weigh more than old
    // ones.
    if (count == 128) {
        count >>= 1;
        drift >>= 1;
        error_sum >>= 1;
    }
    ++count;
    // Brings the drift back above -count and to at most 0, moving the bias by one step within -128
    // to 127. With count 4, a drift of -6 lowers the bias and becomes -2; a drift of 9 raises it
    // and is cut to 0.
    if (drift <= -count) {
        if (state.Bias > -128) --state.Bias;
        drift += count;
        if (drift <= -count) drift = -count + 1;
    } else if (drift > 0) {
        if (state.Bias < 127) ++state.Bias;
        drift -= count;
        if (drift > 0) drift = 0;
    }
    state.Drift = static_cast<std::int32_t>(std::clamp<std::int64_t>(drift, INT32_MIN, INT32_MAX));
    state.Count = static_cast<std::int32_t>(count);
    state.Error_Sum = static_cast<std::int32_t>(std::min<std::int64_t>(error_sum, INT32_MAX));
    return result;
}

} // namespace orbicle
