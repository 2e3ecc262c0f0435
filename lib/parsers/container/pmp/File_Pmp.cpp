// PMP file header, 32-bit little-endian integers: "pmpm", version; for version 1 the video format, frame count,
// picture size and frame rate (× 100), then the audio format, channels and sampling rate.
#include "parsers/container/pmp/File_Pmp.h"

#include <cstring>

namespace orbicle {

File_Pmp::File_Pmp() {
    Parser_Label = "PMP";
}

// Both failures return false, but only a wrong signature rejects the file. With fewer than four
// bytes past the cursor nothing is decided, so the test can be made again on a longer buffer.
bool File_Pmp::Test_File_Header() {
    if (Buffer_Length < Buffer_Cursor + 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "pmpm", 4) == 0) return true;
    Reject_Parser();
    return false;
}

void File_Pmp::Read_File_Header() {
    std::uint32_t version = 0, video_format = 0, frames = 0, width = 0, height = 0, rate = 0;
    std::uint32_t audio_format = 0, channels = 0, sampling_rate = 0;
    Skip_CharCode4("Signature");
    Read_UInt32_LE(version, "Version");
    if (version == 1) {
        Read_UInt32_LE(video_format, "video_format");
        Read_UInt32_LE(frames, "number of frames");
        Read_UInt32_LE(width, "video_width");
        Read_UInt32_LE(height, "video_height");
        Skip_UInt32_LE("time_base_num");
        Read_UInt32_LE(rate, "time_base_den");
        Skip_UInt32_LE("number of audio streams");
        Read_UInt32_LE(audio_format, "audio_format");
        Read_UInt32_LE(channels, "channels");
        Skip_UInt32_LE("unknown");
        Read_UInt32_LE(sampling_rate, "sample_rate");
    }
    // Tested after the last read and before the first fill, so a header cut short neither accepts
    // the file nor leaves half-filled streams.
    if (!Is_Element_Usable()) return;

    Accept_Parser("PMP");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"PMP", false);
    // For another version nothing past the version number is read; the file is still accepted,
    // with its General format and no streams.
    if (version == 1) {
        Create_Stream(StreamKind::Video);
        // Codes other than 0 and 1 give an empty format name, while the rest of the stream's
        // fields are still filled.
        const char16_t* video = video_format == 0 ? u"MPEG-4 Visual" : video_format == 1 ? u"AVC" : u"";
        Fill_Field_By_Name(StreamKind::Video, 0, "Format", video, false);
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "FrameCount", frames, 10, false);
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", width, 10, false);
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", height, 10, false);
        // Converted to float before the division, which keeps the fraction: 2997 gives 29.97,
        // where integer division would give 29.
        Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate", static_cast<float>(rate) / 100, 3, false);
        Create_Stream(StreamKind::Audio);
        const char16_t* audio = audio_format == 0 ? u"MPEG Audio" : audio_format == 1 ? u"AAC" : u"";
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format", audio, false);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "Channel(s)", channels, 10, false);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", sampling_rate, 10, false);
    }
    Request_Finish("PMP");
}

} // namespace orbicle
