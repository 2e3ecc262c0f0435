// File_Ffv1: the parser of FFV1 video (IETF RFC 9043, versions 0, 1 and 3) as a container hands it over: the
// configuration record first (version 3), then one frame per buffer.
//
// The parameters come from the record or from each key frame (versions 0 and 1); every frame is split into slices
// whose headers, footers, error status and CRC are checked. With sample decoding asked for ("file_macroblocks_parse"
// or tracing) the samples of each slice are decoded and thrown away, to find where the coded data really ends. A
// single flipped bit that a slice CRC points at can be repaired into the analysis's ".Fixed" copy.
//
// Files: File_Ffv1.cpp (range decoder, record, parameters, fill), File_Ffv1_Frame.cpp (frames, slices, CRC repair),
// File_Ffv1_Samples.cpp (slice content decoding).
#pragma once

#include "framework/File__Analyze.h"

#include "Bit_Reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

// The range decoder of RFC 9043 over one byte run, with the program's own end rules: past its end it reads zero
// bytes; once its position (the byte being decoded) is past the end, every decision is 0.
class Ffv1_Range_Decoder {
public:
    // one_state: the state transition table to use (null: the default table of RFC 9043).
    Ffv1_Range_Decoder(const std::uint8_t* begin, const std::uint8_t* end, const std::uint8_t* one_state = nullptr);

    bool Get_Rac(std::uint8_t& state);
    std::uint32_t Get_Symbol_Unsigned(std::uint8_t* states);
    std::int32_t Get_Symbol_Signed(std::uint8_t* states);
    void Load_State_Table(const std::uint8_t* one_state);
    // The byte being decoded: the current byte minus one once the range holds a whole byte, never past the end.
    const std::uint8_t* Position() const;
    // The position is past the end: the data ran out before the syntax did.
    bool Is_Past_End() const { return Current > End + 1 || (Current == End + 1 && Range < 0x100); }
    // Every decision from here on is 0 and leaves its state as it is: what is left to decode changes nothing.
    bool Is_Exhausted() const { return Current > End + 1; }

    std::uint32_t Low = 0;
    std::uint32_t Range = 0xFF;
    std::uint8_t Zero_State[256] = {};
    std::uint8_t One_State[256] = {};
    const std::uint8_t* Start = nullptr;
    const std::uint8_t* Current = nullptr;
    const std::uint8_t* End = nullptr;

private:
    std::uint32_t Get_Symbol(std::uint8_t* states, bool is_signed, bool& negative);
};

// The default state transition table of RFC 9043.
extern const std::uint8_t Ffv1_Default_State_Table[256];

// One slice position of the grid, with the decoding state that carries over from frame to frame.
struct Ffv1_Slice {
    std::uint32_t Grid_X = 0, Grid_Y = 0, Grid_End_X = 0, Grid_End_Y = 0;
    std::uint32_t Pixel_X = 0, Pixel_Y = 0, Pixel_Width = 0, Pixel_Height = 0;
    // Run mode of the Golomb-Rice coder.
    std::uint32_t Run_Index = 0, Run_Mode = 0;
    std::int32_t Run_Count = 0;
    // Sample lines; also the mark that the position was decoded at least once.
    std::vector<std::int32_t> Sample_Lines;
    // Range coder: per plane, context_count state arrays of 32 bytes.
    std::vector<std::uint8_t> Range_States[4];
    std::uint32_t Range_Context_Count[4] = {};
    // Golomb-Rice: per plane, context states (count, drift, error sum, bias).
    struct Vlc_State {
        std::int32_t Count = 1, Drift = 0, Error_Sum = 4, Bias = 0;
    };
    std::vector<Vlc_State> Vlc_States[4];
    std::uint32_t Vlc_Context_Count[4] = {};
};

class File_Ffv1 : public File__Analyze {
public:
    // Encoders write at most 1,024 slices; a record asking for more than this is refused.
    static constexpr std::uint64_t Maximum_Slice_Count = 65536;
    // Sample decoding bounds: a slice side, and the context states of all slices together.
    static constexpr std::uint32_t Maximum_Decoded_Slice_Side = 65536;
    static constexpr std::uint64_t Maximum_Context_Bytes = 256ull << 20;
    // The CRC repair does not search slices larger than this.
    static constexpr std::uint64_t Maximum_Repaired_Slice_Size = 16ull << 20;

    File_Ffv1();
    ~File_Ffv1() override;

    // ---- Overrides ----
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Parse_Config_Record() override;

    // ---- Set by a creator before the first byte (all ones: unknown) ----
    std::uint32_t Picture_Width = 0xFFFFFFFFu;
    std::uint32_t Picture_Height = 0xFFFFFFFFu;

    // ---- Parameters ----
    std::uint32_t version = 0xFFFFFFFFu;
    std::uint32_t micro_version = 0;
    std::uint32_t coder_type = 0;
    std::uint32_t colorspace_type = 0;
    std::uint32_t bits_per_raw_sample = 8;
    std::uint32_t log2_h_chroma_subsample = 0;
    std::uint32_t log2_v_chroma_subsample = 0;
    std::uint32_t num_h_slices = 1;
    std::uint32_t num_v_slices = 1;
    std::uint32_t ec = 0;
    std::uint32_t intra = 0;
    bool chroma_planes = false;
    bool alpha_plane = false;
    bool Parameters_Read = false;
    bool Config_Record_Seen = false;
    bool In_Config_Record = false;
    bool Key_Frame_Seen = false;
    bool Key_Frame = false;
    bool Range_Coded_Ycbcr_16 = false;
    bool Slice_Header_Failed = false;
    std::uint32_t quant_table_count = 0;
    std::uint32_t context_count[8] = {};
    std::int32_t quant_tables[8][5][256] = {};
    std::uint32_t quant_table_index[4] = {};
    std::uint32_t picture_structure = 0xFFFFFFFFu;
    std::uint32_t sar_num = 0;
    std::uint32_t sar_den = 0;
    std::uint64_t Plane_Count = 0;
    std::uint8_t State_Transition[256] = {};
    std::vector<std::uint8_t> Initial_States[8]; // per table set, context_count arrays of 32 bytes

    std::int32_t Decode_Samples_Option = 0; // "file_macroblocks_parse", taken at the first frame
    std::unique_ptr<Ffv1_Range_Decoder> Decoder;
    std::vector<Ffv1_Slice> Slices;
    Ffv1_Slice* Current_Slice = nullptr;

    void Parse_Parameters();
    void Read_Rac_Flag(std::uint8_t& state, bool& out, const char* name);
    void Read_Symbol_Unsigned(std::uint8_t* states, std::uint32_t& out, const char* name);
    void Read_Symbol_Signed(std::uint8_t* states, std::int32_t& out, const char* name);

    void Parse_Frame();
    bool Parse_Slice_Header(std::uint8_t* states);
    void Finish_Frame();

    // Sample decoding: the bit width of the samples and the line width of the plane decoded last.
    std::uint32_t Sample_Bits = 8;
    std::uint32_t Slice_Width = 0;

    void Parse_Slice_Content();
    void Reset_Slice_Contexts(std::uint64_t plane_count);
    void Decode_Plane(std::uint32_t plane_index);
    void Decode_Line(std::uint32_t plane_index, std::int32_t* previous, std::int32_t* current, std::uint32_t width);
    std::int32_t Decode_Golomb_Residual(std::int32_t context, std::uint32_t plane_index);
    std::int32_t Decode_Vlc_Symbol(Ffv1_Slice::Vlc_State& state);

private:
    bool Read_Quant_Table_Set(std::uint32_t set);
    bool Samples_Wanted() const;
    bool Slice_Decodable() const;
    bool Slice_Data_Ended() const;
    // The context states a slice holds, in bytes; their total over all slices is kept as they change.
    static std::uint64_t Slice_Context_Bytes(const Ffv1_Slice& slice);
    std::uint64_t Context_Bytes_Held = 0;
    void Fill_Parameters();
    void Repair_Slice(const std::uint8_t* slice, std::uint64_t size, std::uint64_t slice_offset_in_buffer);

    std::uint32_t Run_X = 0;
    const std::uint8_t* Frame_Start = nullptr; // the frame being parsed
    vosk::Msb_Bit_Reader Vlc_Reader;
};

// The bit position (bit i: bit i % 8 of byte i / 8, from the least significant bit) whose flip makes the FFV1 slice
// CRC of the run zero; all ones when no single flip or more than one does. One pass over the run.
std::uint64_t Find_Single_Bit_Crc_Fix(const std::uint8_t* data, std::uint64_t size);

} // namespace orbicle
