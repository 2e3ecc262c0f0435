// File_Rm: RealMedia files, a run of chunks (".RMF", "PROP", "MDPR", "CONT", "DATA", "INDX" and the metadata
// chunks) whose media-properties chunks describe one stream each through their RealAudio or RealVideo header.
// Containers that carry one such header alone (Matroska "V_REAL/" and "A_REAL/" tracks) set Header_Stream_Kind.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>

namespace orbicle {

class File_Rm : public File__Analyze {
public:
    File_Rm();

    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // 7: a chunk stream; 1: one RealVideo header; 2: one RealAudio header. Set before the first buffer.
    std::uint32_t Header_Stream_Kind = 7;
    bool Mdpr_Fills_Stream = false;

    // Metadata trees are read this deep (depths 0 to 31).
    static constexpr std::uint32_t Metadata_Depth_Limit = 32;

private:
    void Read_Rmf();
    void Read_Prop();
    void Read_Cont();
    void Read_Mdpr();
    void Read_Indx();
    void Read_Logical_Fileinfo();
    void Read_Audio_Header();
    void Read_Video_Header();
    void Read_Metadata_Property(std::string path, std::uint32_t depth);
    // A header of a track alone must begin as its kind's headers do; anything else is skipped.
    bool Header_Signature_Holds();
    void Apply_Real_Codec(StreamKind kind, std::uint64_t position, const vosk::WideString& codec_id);
};

} // namespace orbicle
