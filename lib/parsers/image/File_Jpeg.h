// File_Jpeg: the marker layer of JPEG interchange files (ITU-T T.81) and of JPEG 2000 codestreams (ISO/IEC
// 15444-1, File_Jpeg_Codestream.cpp): recognition, synchronisation on markers, the
// frame and scan headers (size, bit depth, colour space, chroma subsampling, lossless processes), the stream size
// without application and comment segments, frame counting and demux units for Motion JPEG handed over by
// containers, and numbered JPEG file sequences described as one Video stream. The application and comment segments
// hand Exif, XMP, ICC, gain-map, JUMBF (C2PA) and Photoshop blocks to their parsers, whose streams are merged at the
// end of each image.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/image/File_Xmp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

// The data begin with the signature box of a JP2 file.
bool Is_Jp2_Signature_Box(const std::uint8_t* bytes, std::uint64_t size);
class File_C2pa;
class File_GainMap;
class File_Icc;
class File_Psd;
struct GainMap_metadata;

// An image that follows the primary image in the same file, as the Multi-Picture index or an XMP container
// directory lists it.
struct Secondary_Image_Info {
    std::string Mpf_Type;     // type name from the Multi-Picture index; empty when only XMP lists the image
    std::string Xmp_Semantic; // semantic of the XMP container item
    std::string Mpf_Source;   // "MPF" when the Multi-Picture index lists the image
    std::string Xmp_Source;   // "GContainer XMP" or "GContainer Extended XMP"
    std::string Mime;         // MIME type of the XMP container item; empty when unknown
    std::uint64_t Length = 0; // 0: unknown
    std::uint64_t Padding = 0;
    std::uint64_t Parent_Offset = 0; // absolute offset of the image this one depends on; 0: none
    std::uint64_t Parent_StreamPos = 0;
    bool Handled = false;
};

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
    std::string Primary_Item_Semantic; // semantic of the first container item, which describes the primary image
    // Container-directory items, by their offset from the end of the primary image.
    std::map<std::uint64_t, Secondary_Image_Info> GContainer_Items;
    // The images after the primary one, by their absolute offset in the file; each is visited once, in offset order.
    std::map<std::uint64_t, Secondary_Image_Info> Secondary_Images;
    std::uint64_t Mpf_Second_Image_Offset = 0;      // absolute offset of the second image of the MPF index; 0: none
    std::uint64_t Secondary_Image_Being_Parsed = 0; // absolute offset of an image another parser reads; 0: none

    // The records handed to the XMP and gain-map parsers, kept as long as the parser.
    std::shared_ptr<gm_data> Gm_Data_Record;
    std::shared_ptr<GainMap_metadata> GainMap_Metadata_Record;

    // Metadata parsers of the current image, merged when it ends; the last segment of a kind wins.
    std::unique_ptr<File__Analyze> Exif_Parser;
    std::unique_ptr<File_Psd> Psd_Parser;
    std::unique_ptr<File_Icc> Icc_Parser;
    std::unique_ptr<File_GainMap> GainMap_Parser;
    struct Extended_Xmp_State {
        std::unique_ptr<File_Xmp> Parser;
        std::uint32_t Received = 0; // packet bytes received so far
    };
    std::map<std::string, Extended_Xmp_State> Extended_Xmp_Parsers; // by GUID
    struct Jumbf_State {
        std::unique_ptr<File_C2pa> Parser;
        std::uint32_t Sequence = 0; // last packet sequence number received
        std::uint64_t Box_Size = 0; // from the box header; 0: unknown
        std::string Bytes;          // the box as far as its packets arrived, handed over whole
    };
    std::map<std::uint16_t, Jumbf_State> Jumbf_Parsers; // by box instance

    File_Jpeg(const File_Jpeg&) = delete;
    File_Jpeg& operator=(const File_Jpeg&) = delete;
    ~File_Jpeg() override;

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
    void Import_Metadata_Parsers();
    void Parse_APP0();
    void Parse_APP0_AVI1();
    void Parse_APP1();
    void Parse_APP1_XMP();
    void Parse_APP1_Extended_XMP();
    void Parse_APP2();
    void Parse_APP2_MPF();
    // The next secondary image, after the first scan header of the current one: true when the parser jumps to it.
    bool Visit_Next_Image();
    void Parse_Secondary_Image();
    // The stream of an image no sub-parser describes: its kind and position.
    std::pair<StreamKind, std::uint64_t> Create_Secondary_Image_Stream(const Secondary_Image_Info& image);
    void Parse_APP11();
    void Parse_APP11_JUMBF(std::uint16_t box_instance, std::uint32_t sequence);
    void Feed_Jumbf_Box(Jumbf_State& state);
    void Parse_APP13();
    void Parse_APP14();
    void Parse_COM();
    void Enter_Container_Items(const std::vector<Xmp_Container_Item>& items, const char* source);
    bool Input_Ended() const;

    // Where the search for the end of the entropy-coded data stopped: the source position of the element it
    // belongs to and the source position to resume from.
    std::uint64_t Entropy_Search_Element = No_Value;
    std::uint64_t Entropy_Search_Position = 0;
};

} // namespace orbicle
