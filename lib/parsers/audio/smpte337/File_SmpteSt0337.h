// File_SmpteSt0337: the parser of SMPTE ST 337 data bursts, non-PCM data (AC-3, E-AC-3, MPEG audio, AAC, AC-4,
// Dolby E, ADM metadata ...) carried in the sample words of a PCM or AES3 channel pair. It finds the burst preamble
// (Pa Pb sync words, Pc burst info, Pd length code) in any of the sixteen word layouts in use, cuts the stream into
// bursts, rewrites each burst into plain big-endian data words, checks the burst header against SMPTE ST 337 and
// ST 338, hands the payload to the parser of its data type and turns the result into stream fields.
#pragma once

#include "parsers/audio/File_Pcm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orbicle {

class File_SmpteSt0337 : public File_Pcm_Base {
public:
    File_SmpteSt0337();
    ~File_SmpteSt0337() override;

    // ---- Set by the creator before the first buffer ----
    std::uint8_t Container_Bits = 0; // bits per container word: 16, 20, 24 or 32; 0: found by the sync search
    char Endianness_Code = 0;        // 'B' or 'L'; the sync search overwrites it
    bool Burst_Aligned = false;      // sync words only at multiples of two container words from the stream start

    // The parser that payloads of one data type (0 to 31; 32 + v for extended type v) go to, in place of the one
    // the library has for it (an application's own parser, or one the library does not have); null restores the
    // library's. Affects the parsers that meet that type from then on, in every analysis.
    using Data_Type_Parser_Maker = std::unique_ptr<File__Analyze> (*)();
    static void Set_Data_Type_Parser(std::uint64_t data_type, Data_Type_Parser_Maker make);

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // ---- State of the synchronisation (read by tests and creators) ----
    std::uint8_t Data_Bits = 0;             // bits of data inside each container word: 16, 20 or 24
    std::uint64_t Word_Lead_Bytes = 0;      // padding bytes in front of the data in each container word
    std::uint8_t Padding_Bits = 0;          // length_code modulo Container_Bits
    std::uint64_t Guard_Band_Bytes = 0;     // bytes passed over since the previous burst
    std::uint64_t Guard_Band_Deduction = 0; // taken off that count at the next synchronisation (Dolby E)
    double Frame_Rate = 0;                  // of the video the bursts go with; 0: unknown
    bool Frame_Rate_Read = false;

private:
    // One burst header as the conformance checks see it; all ones: none.
    struct Burst_Info {
        std::uint64_t Offset = 0; // in the burst stream (the bytes this parser was given before it)
        std::uint64_t Size = 0;   // as framed
        std::uint64_t Length_Code = 0;
        std::uint64_t Extended_Data_Type = No_Value;
        std::uint32_t Pf = 0;
        std::uint8_t Data_Stream_Number = 0;
        std::uint8_t Data_Type_Dependent = 0;
        std::uint8_t Data_Mode = 0;
        std::uint8_t Data_Type = 0;
        std::uint32_t Reserved = 0;          // reserved bits of Pc
        std::uint32_t Extended_Reserved = 0; // reserved bits in front of the extended data type
    };

    // Synchronisation helpers.
    bool Sync_At(const std::uint8_t* bytes) const;
    bool May_Begin_Sync(std::uint64_t position) const;
    bool Try_Layouts(const std::uint8_t* bytes, std::uint64_t position);
    void Add_Guard_Band(std::uint64_t bytes);
    std::uint64_t Pair_Bytes() const { return Container_Bits / 4u; }
    std::uint64_t Read_Length_Code(const std::uint8_t* bytes) const;
    std::uint64_t Read_Burst_Info(const std::uint8_t* bytes) const;
    void Normalise(const std::uint8_t* bytes, std::uint64_t size, std::vector<std::uint8_t>& out) const;

    // Burst payload.
    void Read_Burst(Burst_Info& info, std::vector<std::uint8_t>& adm_data, vosk::WideString& muxing_text,
                    bool& adm_unsupported);
    void Check_Burst_Info(const Burst_Info& info);
    void Feed_Burst(std::uint64_t internal_type, const std::vector<std::uint8_t>& adm_data, bool adm_unsupported,
                    const vosk::WideString& muxing_text);
    void Demux_Burst(std::uint64_t internal_type, const std::uint8_t* burst, std::uint64_t size);
    bool Read_Frame_Rate();
    double Frame_Bytes() const;

    std::vector<std::uint8_t> Normalised_Words; // the burst being read, as plain big-endian data words
    std::uint64_t Current_Data_Type = No_Value;
    std::unique_ptr<File__Analyze> Sub_Parser;
    std::map<std::uint64_t, std::uint64_t> Burst_Size_Counts; // burst period in bytes -> count
    std::uint8_t Checked_Edition = 3;
    bool Edition_Requested = false;
    std::uint8_t Stream_Numbers_Seen = 0; // bit per data_stream_number
    std::uint64_t Previous_Burst_End = No_Value;
    std::uint64_t Frames_Without_Zero_Gap = 0;
    std::uint64_t Last_Ac3_Burst_Frame[8] = {No_Value, No_Value, No_Value, No_Value,
                                             No_Value, No_Value, No_Value, No_Value};
    bool Adm_Stub = false; // the sub-parser is the stand-in of an ADM burst without payload
};

} // namespace orbicle
