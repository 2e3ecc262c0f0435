// IVF, little-endian throughout: "DKIF", version, header size, codec code, width, height, frame rate as a
// fraction, frame count; each frame: size, presentation time stamp, then the frame.
#include "parsers/container/ivf/File_Ivf.h"

#include "parsers/shared/Stream_Parsers.h"

#include "config/Global_Config.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t Minimum_Header_Size = 32;
constexpr std::uint64_t Frame_Header_Size = 12;

std::unique_ptr<File__Analyze> Make_Codec_Parser(const vosk::WideString& format) {
    if (format == u"AV1") return Make_Av1_Parser();
    if (format == u"AV2") return Make_Av2_Parser(true);
    if (format == u"VP8") return Make_Vp8_Parser();
    if (format == u"VP9") return Make_Vp9_Parser();
    return nullptr;
}

} // namespace

File_Ivf::File_Ivf() {
    Parser_Label = "IVF";
}

File_Ivf::~File_Ivf() = default;

bool File_Ivf::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held <= 3) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "DKIF", 4) == 0) return held >= 6;
    Reject_Parser();
    return false;
}

void File_Ivf::Read_File_Header() {
    std::uint16_t version = 0;
    std::uint16_t header_size = 0;
    std::uint32_t four_cc = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t rate_numerator = 0;
    std::uint32_t rate_denominator = 0;
    std::uint32_t frame_count = 0;
    Skip_CharCode4("Signature");
    Read_UInt16_LE(version, "Version");
    if (version == 0) {
        Read_UInt16_LE(header_size, "Header Size");
        if (header_size >= Minimum_Header_Size) {
            Read_CharCode4(four_cc, "Fourcc");
            Read_UInt16_LE(width, "Width");
            Read_UInt16_LE(height, "Height");
            Read_UInt32_LE(rate_numerator, "FrameRate Numerator");
            Read_UInt32_LE(rate_denominator, "FrameRate Denominator");
            Read_UInt32_LE(frame_count, "Frame Count");
            Skip_UInt32_LE("Unused");
            if (header_size > Minimum_Header_Size) Skip_Bytes(header_size - Minimum_Header_Size, "Unknown");
        }
    }
    if (!Is_Element_Usable()) return;

    Accept_Parser("IVF");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"IVF");
    if (version == 0 && header_size >= Minimum_Header_Size) {
        Create_Stream(StreamKind::Video);
        vosk::WideString codec_id;
        codec_id.Format_Code4(four_cc);
        Apply_CodecID_Table(codec_id, StreamKind::Video, 0, Global_Config::Container_Riff);
        if (rate_denominator != 0)
            Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate",
                                       static_cast<float>(rate_numerator) / static_cast<float>(rate_denominator), 3);
        // The frame headers and the file header are all that is not stream. A frame count of 0 or all ones (left
        // by a writer that could not seek back to it), or one the file cannot hold, is not known.
        const std::uint64_t overhead = Frame_Header_Size * frame_count + header_size;
        const bool count_known =
            frame_count != 0 && frame_count != 0xFFFFFFFF && (Source_Size == No_Value || overhead <= Source_Size);
        if (count_known) Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "FrameCount", frame_count);
        Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width);
        Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height);
        if (count_known && Source_Size != No_Value)
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "StreamSize", Source_Size - overhead);
        Video_Parser = Make_Codec_Parser(Query_Field_By_Name(StreamKind::Video, 0, "Format"));
    }
    if (Video_Parser) {
        Video_Parser->Blocks_Are_Whole = true;
        Start_Sub_Parser(Video_Parser.get());
    } else {
        Run_Finishing();
    }
}

void File_Ivf::Read_Element_Header() {
    std::uint32_t frame_size = 0;
    Read_UInt32_LE(frame_size, "Frame Size");
    Skip_UInt64_LE("Presentation Timestamp");
    if (!Is_Element_Usable()) return;
    Set_Header_Code_Named(0, "Frame");
    Set_Header_Size(Frame_Header_Size + frame_size);
}

void File_Ivf::Read_Element_Payload() {
    const std::uint64_t left = Getter_Bytes_Left();
    if (Video_Parser) {
        Feed_Sub_Parser(Video_Parser.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset, left);
        Element_Read_Offset += left;
        if (Video_Parser->Is_Finished()) {
            Start_And_Finish_Sub_Parser(Video_Parser.get());
            Import_Stream(*Video_Parser, StreamKind::Video, 0, 0);
            Request_Finish();
        }
        return;
    }
    Skip_Bytes(left, "Data");
}

// A codec parser still reading when the file ends (a full parse gives it every frame) ends with it: what it found
// of the stream is imported as when it finishes early.
void File_Ivf::Conclude_Streams() {
    if (!Video_Parser || Video_Parser->Is_Finished()) return;
    Finish_Sub_Parser(Video_Parser.get());
    Import_Stream(*Video_Parser, StreamKind::Video, 0, 0);
}

} // namespace orbicle
