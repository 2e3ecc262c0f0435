// File_Mpega: MPEG-1, MPEG-2 and MPEG-2.5 audio elementary streams, Layers I, II and III (ISO/IEC 11172-3,
// ISO/IEC 13818-3). The stream is found by a chain of frame headers; the VBR headers (Xing, Info, VBRI), the LAME
// extension and the encoder strings of the first frames describe what the headers do not; the tag mix-in reads the
// ID3, APE and Lyrics3 tags around the audio of a file.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <string>

namespace orbicle {

class File_Mpega : public File__Analyze, public File__Tags_Helper {
public:
    File_Mpega();
    ~File_Mpega() override;

    // Set by creators before the first buffer.
    std::uint64_t Frames_To_Fill = 0; // 0: chosen from the parse speed
    bool Compute_Delay = false;       // Audio "Delay" from the bytes before the first frame

    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

private:
    // Frame header fields, as read.
    std::uint8_t Version_Id = 0;
    std::uint8_t Layer = 0;
    std::uint8_t Protection_Bit = 0;
    std::uint8_t Bitrate_Index = 0;
    std::uint8_t Sampling_Index = 0;
    std::uint8_t Padding_Bit = 0;
    std::uint8_t Mode = 0;
    std::uint8_t Mode_Extension = 0;
    std::uint8_t Copyright = 0;
    std::uint8_t Original_Home = 0;
    std::uint8_t Emphasis = 0;

    std::uint64_t Last_Sync = No_Value; // file position after the last frame, or of the last confirmed sync
    bool Searching = false;
    bool Skipped_Non_Zero = false;                    // the current search passed a byte that was not zero
    std::map<std::uint32_t, std::uint64_t> Bit_Rates; // kbit/s -> frames
    std::uint64_t Pack_Start_Codes = 0;
    bool Layout_Check = false; // "file_demux_unpacketize_streamlayoutchange_skip", read at the first frame
    bool Layout_Read = false;
    std::uint8_t Layout_Sampling_Index = 0;
    std::uint8_t Layout_Mode = 0;
    std::uint64_t Frame_Declared_Size = 0; // of the frame being parsed, as its header gives it
    std::uint64_t Frame_Element_Size = 0;  // of the frame being parsed, cut at the end of the audio

    // VBR headers and encoder.
    std::uint32_t Vbr_Frame_Count = 0;
    std::uint64_t Stream_Bytes = 0;
    std::uint32_t Xing_Scale = 0;
    std::uint32_t Encoder_Delay = 0;
    std::uint32_t Encoder_Padding = 0;
    bool Xing_Seen = false;
    bool Info_Header = false;
    vosk::WideString BitRate_Mode_Text;
    vosk::WideString BitRate_Nominal_Text;
    vosk::WideString BitRate_Minimum_Text;
    std::string Encoder_Name;
    vosk::WideString Encoder_Settings;
    std::uint32_t Bit_Rate = 0; // bits per second, for the fields

    std::uint64_t Audio_End() const; // file position of the end of the audio (all ones: unknown)
    void Read_Traced_Header();
    void Parse_Layer3_Side_Info();
    void Parse_Surround_Block(std::uint64_t frame_end);
    bool Parse_Xing_Header();
    bool Parse_Vbri_Header();
    void Parse_Lame_Tag();
    bool Detect_Encoder_String();
    void Report_Loss_At(std::uint64_t position, bool zeroed);
};

// Frame tables of ISO/IEC 11172-3 and 13818-3, by the 2-bit codes of the header (all 0 for invalid codes).
std::uint16_t Mpega_Bit_Rate(std::uint8_t version_id, std::uint8_t layer, std::uint8_t bitrate_index);
std::uint32_t Mpega_Sampling_Rate(std::uint8_t version_id, std::uint8_t sampling_index);
std::uint16_t Mpega_Coefficient(std::uint8_t version_id, std::uint8_t layer);
std::uint8_t Mpega_Slot_Size(std::uint8_t layer);
std::uint16_t Mpega_Samples_Per_Frame(std::uint8_t version_id, std::uint8_t layer);
// Frame length in bytes of a header's first three bytes; 0 when not computable.
std::uint64_t Mpega_Frame_Length(const std::uint8_t* header);

} // namespace orbicle
