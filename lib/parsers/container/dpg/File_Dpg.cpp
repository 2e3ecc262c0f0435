// DPG header, 32-bit little-endian integers: "DPG0", frame count, frame rate × 256, sampling rate, a zero word,
// then the offset and size of the MPEG audio data and of the MPEG-1 video data.
#include "parsers/container/dpg/File_Dpg.h"

#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Nine 32-bit words, 9 × 4 = 36 bytes.
constexpr std::uint64_t Dpg_Header_Size = 36;

} // namespace

File_Dpg::File_Dpg() {
    Parser_Label = "DPG";
}

File_Dpg::~File_Dpg() = default;

bool File_Dpg::Test_File_Header() {
    // An incomplete header answers false without a rejection; only a whole header that does not
    // match rejects the file.
    if (Buffer_Length < Buffer_Cursor + Dpg_Header_Size) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    // The word at offset 16 is the zero word, after the signature and three numbers of 4 bytes
    // each.
    if (std::memcmp(b, "DPG0", 4) == 0 && vosk::Read_UInt32_LE(b + 16) == 0) return true;
    Reject_Parser("DPG");
    return false;
}

void File_Dpg::Read_File_Header() {
    std::uint32_t frames = 0, rate = 0, sampling_rate = 0;
    Skip_CharCode4("Signature");
    Read_UInt32_LE(frames, "Frame count");
    Read_UInt32_LE(rate, "Frame rate");
    if (Trace_Active) {
        // The division is between integers and drops the fraction: 6144 gives 24, and so does
        // 6271.
        const std::string fps = std::to_string(rate / 256) + " fps";
        Trace_FieldInfo_Add_Text(fps.c_str());
    }
    Read_UInt32_LE(sampling_rate, "Sampling rate");
    Skip_UInt32_LE("0x00000000");
    Read_UInt32_LE(Audio_Offset, "Audio Offset");
    Read_UInt32_LE(Audio_Size, "Audio Size");
    Read_UInt32_LE(Video_Offset, "Video Offset");
    Read_UInt32_LE(Video_Size, "Video Size");
    if (!Is_Element_Usable()) return;

    // The ranges lie after the header and, when the size is known, inside the file (in 64 bits: a range that
    // wraps in 32 bits does not pass).
    const std::uint64_t audio_end = std::uint64_t{Audio_Offset} + Audio_Size;
    const std::uint64_t video_end = std::uint64_t{Video_Offset} + Video_Size;
    // An empty range may have an offset inside the header, but its end is still checked against
    // the file size.
    const bool ranges_valid = (Audio_Size == 0 || Audio_Offset >= Dpg_Header_Size) &&
                              (Video_Size == 0 || Video_Offset >= Dpg_Header_Size) &&
                              (Source_Size == No_Value || (audio_end <= Source_Size && video_end <= Source_Size));
    if (!ranges_valid) {
        Reject_Parser("DPG");
        return;
    }
    Accept_Parser("DPG");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DPG", false);
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate", static_cast<float>(rate / 256), 3, false);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "FrameCount", frames, 10, false);
    Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "StreamSize", Video_Size, 10, false);
    Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", sampling_rate, 10, false);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "StreamSize", Audio_Size, 10, false);

    Sub_Parser = Make_Mpega_Parser(false);
    if (!Sub_Parser) {
        // Without the MPEG parsers the header's fields are all there is.
        Request_Finish("DPG");
        return;
    }
    Start_Sub_Parser(Sub_Parser.get());
    Jump_To_Offset(Audio_Offset, "DPG");
}

void File_Dpg::Parse_Whole_Buffer() {
    // Null before the header is accepted, or when no MPEG parser could be made.
    if (!Sub_Parser) return;
    // Audio_Size also marks the phase: it is nonzero while the audio range is fed, and is set to 0
    // once that stream is imported, so that later calls take the video range.
    const bool audio = Audio_Size != 0;
    const std::uint64_t start = audio ? Audio_Offset : Video_Offset;
    const std::uint64_t end = start + (audio ? Audio_Size : Video_Size);
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // A position past the end would make end - position below wrap to a huge count. A position
    // equal to the end passes and feeds 0 bytes.
    if (position < start || position > end || Buffer_Cursor > Buffer_Length) {
        Mark_Data_Untrusted(audio ? "Invalid audio range" : "Invalid video range");
        return;
    }
    // Bytes after the range stay out of the sub-parser: with the end at 1000, the position at 900
    // and 4096 bytes held, 100 are fed.
    const std::uint64_t count = std::min(end - position, Buffer_Length - Buffer_Cursor);
    Feed_Sub_Parser(Sub_Parser.get(), Buffer_Data + Buffer_Cursor, count);
    // Until the sub-parser accepts, following buffers go on feeding the same one.
    if (Sub_Parser->Is_Accepted()) {
        Sub_Parser->Resync_After_Jump();
        Finish_Sub_Parser(Sub_Parser.get());
        if (audio) {
            // The import has to come before Sub_Parser is assigned again below, which destroys the
            // audio parser.
            Import_Stream(*Sub_Parser, StreamKind::Audio, 0, 0);
            Audio_Size = 0;
            Jump_To_Offset_Named(Video_Offset, "DPG");
            Sub_Parser = Make_Mpegv_Parser(false, false);
            if (Sub_Parser)
                Start_Sub_Parser(Sub_Parser.get());
            else
                Request_Finish("DPG");
        } else {
            Import_Stream(*Sub_Parser, StreamKind::Video, 0, 0);
            Request_Finish("DPG");
        }
    }
    // The whole buffer counts as read, including bytes beyond the range that were not fed.
    Buffer_Cursor = Buffer_Length;
}

void File_Dpg::Handle_Discontinuity() {
    // The bytes after a jump do not continue the earlier ones, so the sub-parser is told as well,
    // if there is one.
    if (Sub_Parser) Sub_Parser->Resync_After_Jump();
}

} // namespace orbicle
