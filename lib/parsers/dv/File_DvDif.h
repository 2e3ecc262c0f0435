// File_DvDif: the parser of DV streams, the DIF layout of IEC 61834-2 and SMPTE 314M/370M in which every video
// frame is a run of 80-byte DIF blocks grouped in DIF sequences of 150 blocks (1 header, 2 subcode, 3 VAUX, then 9
// audio blocks each followed by 15 video blocks).
//
// It reads a stand-alone DV file or a DV track handed over by a container, synchronises on the first frame start,
// checks the block order, parses the blocks and their 5-byte packs (IEC 61834-4) element by element, and describes
// the stream: system, frame size and rate, scan, aspect ratio, chroma subsampling, commercial format, bit rates,
// audio streams, time code, recording date and closed captions.
//
// The DV error analysis (File_DvDif_Analysis.h) lives inside the parser: with "File_DvDif_Analysis" on it scans
// every buffer before the element loop and, once the parser is accepted, consumes it whole, so that the element
// loop only reads the rest of the buffer in which the parser was accepted.
//
// Files: File_DvDif.cpp (blocks, synchronisation, block order), File_DvDif_Packs.cpp (packs),
// File_DvDif_Finish.cpp (stream description and finishing), File_DvDif_Seek.cpp (seeking and frame numbering),
// File_DvDif_Walk.cpp (the direct walk of whole blocks once the stream is described).
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/dv/File_DvDif_Analysis.h"
#include "parsers/dv/File_DvDif_Analysis_Host.h"

#include "Smpte_Timecode.h"
#include "WideString.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

class File_DvDif : public File__Analyze {
public:
    File_DvDif();
    ~File_DvDif() override;

    // ---- Set by a container before the first byte ----
    // Every element is the 4-byte payload of one pack of this type (AVI stream format of DV); 0: DIF blocks.
    std::uint8_t Container_Pack_Code = 0;
    // No audio stream is described (AVI video streams whose codec is DV).
    bool Container_Ignore_Audio = false;
    // The container's estimate of this stream's bit rate in bit/s (QuickTime/MP4, MXF); 0: none. It selects the
    // nominal rate when the blocks gave none.
    double Container_Bit_Rate_Estimate = 0;

    // ---- Text builders of the recording date and time packs (IEC 61834-4, BCD words, PC1 in the top byte) ----
    // "YYYY-MM-DD", or empty when the date is not valid.
    static vosk::WideString Format_Recording_Date_Text(std::uint32_t word);
    // "HH:MM:SS" with ".mmm" when the frames are valid at 25 (frames_25) or 30 frames per second; empty when the
    // time is not valid.
    static vosk::WideString Format_Recording_Time_Text(std::uint32_t word, bool frames_25);
    static const char* Name_White_Balance_Mode(std::uint8_t code);

    // ---- DIF-parsing state ----
    // The fields that the analysis shares (DSF, APT, AP3, DISP, Two_Channels_Seen, FSP_Zero_Seen, Video_STYPE,
    // System_Is_50, Previous_SCT, Previous_Dseq, FSC, FSP).
    DvDif_Header_State Dif;
    std::uint8_t Current_SCT = 255; // 255: none (junk block, container pack, order reset)
    std::uint8_t Current_Dseq = 0;
    std::uint8_t Current_DBN = 0;
    std::array<std::uint8_t, 5> Last_DBN = Last_DBN_Initial;
    bool Header_Seen = false;
    bool TF1 = false;                  // audio data not valid
    bool TF2 = false;                  // video data not valid
    bool TF3 = false;                  // subcode data not valid
    std::uint64_t Bytes_Per_Frame = 0; // of one channel; 0 before the first header block
    std::uint8_t Audio_STYPE = 255;
    bool Locked_Mode = false;
    bool FF = false;
    bool FS = false;
    bool IL = false;
    bool Video_Control_Seen = false;
    vosk::Smpte_Timecode First_Timecode;
    std::uint32_t Recorded_Date_Word = 0;
    std::uint32_t Recorded_Time_Word = 0;
    vosk::WideString Camera_Settings;
    std::vector<std::map<std::string, vosk::WideString>> Audio_Descriptions; // one per audio stream
    std::vector<std::unique_ptr<File__Analyze>> Caption_Parsers;             // two EIA-608 parsers
    bool Captions_Imported = false;                                          // their Text streams are ours
    std::uint64_t Frames_Before_Fill = 2;
    bool System_Probed = false;
    std::uint64_t Walked_Blocks = 0; // blocks read by the direct walk (File_DvDif_Walk.cpp)

    // ---- DV error analysis ----
    DvDif_Parser_Host Analysis_Host{*this, Container_Pack_Code};
    DvDif_Analysis Analysis{Analysis_Host, Dif};

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

private:
    static constexpr std::array<std::uint8_t, 5> Last_DBN_Initial = {0, 1, 2, 8, 134};

    // Blocks.
    // Whether a block of section type sct (0 to 4) and number dbn may follow a block of section type previous, the
    // last block of its own section type having been number last_dbn: header, subcode 0-1, VAUX 0-2, then audio
    // blocks each followed by video blocks.
    static bool Block_Follows(std::uint8_t sct, std::uint8_t dbn, std::uint8_t previous, std::uint8_t last_dbn) {
        const auto expected = static_cast<std::uint8_t>(last_dbn + 1);
        switch (sct) {
        case 0:
            return previous == 4 && dbn == 0;
        case 1:
            return previous == (dbn == 0 ? 0 : 1) && (dbn == expected || (expected == 2 && dbn == 0));
        case 2:
            return previous == (dbn == 0 ? 1 : 2) && (dbn == expected || (expected == 3 && dbn == 0));
        case 3:
            return previous == (dbn == 0 ? 2 : 4) && (dbn == expected || (expected == 9 && dbn == 0));
        default:
            return (previous == 3 || previous == 4) && (dbn == expected || (expected == 135 && dbn == 0));
        }
    }
    void Reset_Block_Order();
    void Wrong_Block_Order();
    void Parse_Header_Block();
    void Parse_Subcode_Block();
    void Parse_Vaux_Block();
    void Parse_Audio_Block();
    void Parse_Video_Block();

    // Packs (File_DvDif_Packs.cpp).
    void Parse_Pack();
    void Pack_Timecode();
    void Pack_Binary_Group();
    void Pack_Audio_Source();
    void Pack_Audio_Control();
    void Pack_Recording_Date(bool video);
    void Pack_Recording_Time(bool video);
    void Pack_Video_Source();
    void Count_Video_Frame();
    void Pack_Video_Control();
    void Pack_Closed_Captions();
    void Import_Captions();
    void Pack_Camera_1();
    void Pack_Camera_2();

    // Direct walk (File_DvDif_Walk.cpp). Once the stream is described, nothing is traced and no demux, conformance
    // or timing map watches each block, a run of whole blocks is read as one element straight from the buffer,
    // with the same block-order check and the same state changes as the element-by-element parse. A block whose
    // packs could change more than that state (the first time code, audio streams, the first frame's recording
    // date, camera summary, captions), or that is out of order, junk or reserved, ends the run: the element loop
    // reads it as before.
    bool Can_Walk_Blocks() const;
    std::uint64_t Walk_Blocks();
    bool Walk_Keeps_Order(const std::uint8_t* block);
    bool Walk_Is_Plain(const std::uint8_t* block) const;
    bool Walk_Pack_Is_Plain(std::uint8_t type) const;
    void Walk_Block(const std::uint8_t* block, bool ignore_flags);
    void Walk_Pack(const std::uint8_t* pack);
    bool Blocks_Walked = false; // the element being read is a walked run

    // Stream description (File_DvDif_Finish.cpp).
    bool Stream_Two_Channels() const;
    bool Stream_FSP_Zero() const;

    // Seeking (File_DvDif_Seek.cpp).
    bool Probe_System();
    std::uint64_t Seek_Bytes_Per_Frame() const;
    double Seek_Frame_Rate() const;

    // The frame opened by the last header block of DIF sequence 0 (channel 0, FSP 1) was counted: a frame is
    // counted at its first VAUX source pack of that sequence only, as some writers repeat the pack in it.
    bool Frame_Counted = false;
    // Positions of the stream already scanned by the analysis (all ones: none), so that a buffer is never
    // scanned twice when the element loop resynchronises behind it.
    std::uint64_t Scanned_Until = No_Value;
    // The header state as the scan left it, while the element loop reads the same bytes after it (until the stream
    // is described): put back before the analysis goes on.
    DvDif_Header_State Scan_Dif;
    bool Scan_Dif_Kept = false;
    void Restore_Scan_Header_State();
};

} // namespace orbicle
