// File_Jpeg: the marker layer of JPEG interchange files (ITU-T T.81) and of JPEG 2000 codestreams (ISO/IEC
// 15444-1, File_Jpeg_Codestream.cpp): recognition, synchronisation on markers, the
// frame and scan headers (size, bit depth, colour space, chroma subsampling, lossless processes), the stream size
// without application and comment segments, frame counting and demux units for Motion JPEG handed over by
// containers, and numbered JPEG file sequences described as one Video stream.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

// The data begin with the signature box of a JP2 file.
bool Is_Jp2_Signature_Box(const std::uint8_t* bytes, std::uint64_t size);

class File_Jpeg : public File__Analyze {
public:
    File_Jpeg();

    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Begin_Synced_Parsing() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Is_Frame_Complete() override;

    // What a creator may set before the first buffer.
    StreamKind Image_StreamKind = StreamKind::Image; // containers set Video
    bool Interlaced = false;                         // every frame holds two fields, one codestream each
    std::uint8_t Frame_Layout = 0xFF;                // frame-layout hint of the container (0xFF: unknown)
    double FrameRate = 0;                            // given by the container (0: none)

    std::int64_t Codestream_Size = 0; // bytes of the current image counted so far; -1: unknown
    std::uint8_t Adobe_Transform = 0xFF;
    bool Jfif_Present = false;
    bool In_Entropy_Data = false;
    bool Comment_Filled = false;
    std::uint64_t Current_Image_StreamPos = 0;

private:
    void Parse_SOF(std::uint8_t process);
    // JPEG 2000 codestream markers (ISO/IEC 15444-1 Annex A); false when the marker is not one of them.
    bool Read_Codestream_Payload(std::uint16_t marker);
    void Parse_SIZ();
    void Parse_COD();
    void Parse_CAP();
    void Parse_CME();
    void Parse_SOD();
    std::uint64_t Codestream_Stream_Position();
    // Where the codestream of a frame wrapped in JP2 boxes begins (the cursor when the frame is not wrapped).
    std::uint64_t Skip_Jp2_Boxes();
    void Parse_SOS();
    void Skip_Segment_Data();
    void Complete_Image();
    bool Input_Ended() const;

    // Where the search for the end of the entropy-coded data stopped: the source position of the element it
    // belongs to and the source position to resume from.
    std::uint64_t Entropy_Search_Element = No_Value;
    std::uint64_t Entropy_Search_Position = 0;
};

} // namespace orbicle
