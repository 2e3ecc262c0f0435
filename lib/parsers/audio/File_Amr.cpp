// AMR: the storage signature (RFC 4867, section 5), the frame headers of narrow-band files and the stream fields.
#include "parsers/audio/File_Amr.h"

#include "config/Global_Config.h"

#include <cstring>

namespace orbicle {

namespace {

// Describes speech audio either from a container's codec code, without reading a byte, or from a
// file's signature and first frames. Read_File_Header settles band and channel count and ends the
// parse early unless the file is narrow-band with one channel. Otherwise the element header and
// payload methods run in turn for each frame, linked by Last_Frame_Type, and count the types seen.
// Populate_Streams builds its fields from these members, so it reports only what the earlier steps
// have left there.
constexpr std::uint64_t Amr_Frames_To_Parse = 32;
constexpr std::uint64_t Amr_Longest_Signature = 15; // "#!AMR-WB_MC1.0\n"

// Bits per second of each frame type, header byte included, for one frame every 20 ms (the frame's size in bytes is
// the figure / 400); 0: no frame (types 12 to 14).
constexpr std::uint16_t Amr_Frame_Figures[16] = {5200, 5600, 6400, 7200, 8000, 8400, 10800, 12800,
                                                 3600, 3600, 3600, 3600, 0,    0,    0,     400};

} // namespace

File_Amr::File_Amr() {
    Parser_Label = "AMR";
}

bool File_Amr::Test_File_Header() {
    if (!Container_CodecId.empty()) return true;
    // Too few bytes is no verdict: it returns false without rejecting, unlike a wrong signature.
    if (Buffer_Length - Buffer_Cursor < 5) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "#!AMR", 5) == 0) return true;
    Reject_Parser("AMR");
    return false;
}

void File_Amr::Read_File_Header() {
    if (!Container_CodecId.empty()) {
        Accept_Parser("AMR");
        Run_Finishing("AMR");
        return;
    }
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // True when the buffer reaches the end of the source. A 6-byte file holding "#!AMR" and a line
    // feed is shorter than the longest signature, yet must be read now, as no more bytes will
    // come.
    const bool at_end = Source_Size != No_Value && Source_Size - (Source_Offset + Buffer_Cursor) <= held;
    if (held < Amr_Longest_Signature && !at_end) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const auto follows = [&](std::uint64_t at, const char* text) {
        const std::uint64_t length = std::strlen(text);
        return held >= at + length && std::memcmp(bytes + at, text, length) == 0;
    };
    // The skips move the cursor, but bytes still points at the start of the signature, so offsets
    // such as at count from there.
    Skip_Bytes(5, "Signature (Common)");
    std::uint64_t at = 5;
    if (follows(at, "-WB")) {
        Skip_Bytes(3, "Signature (WB)");
        Amr_Wide_Band = true;
        at += 3;
    }
    std::uint64_t rest = 0;
    if (follows(at, "\n")) {
        Amr_Channels = 1;
        rest = 1;
    } else if (follows(at, "_MC1.0\n")) {
        Amr_Channels = 2;
        rest = 7;
    } else {
        // Channels unknown: the signature ends with its line feed, when there is one.
        while (at + rest < held && rest < Amr_Longest_Signature && bytes[at + rest] != '\n')
            ++rest;
        // The line feed belongs to the signature, so it is counted when found; the channel count
        // stays 0 either way.
        if (at + rest < held && bytes[at + rest] == '\n') ++rest;
    }
    Skip_Bytes(rest, "Signature (Carriage return)");
    if (!Is_Element_Usable()) return;
    Signature_Bytes = at + rest;
    Accept_Parser("AMR");
    // Frames are read only for narrow-band files with one channel, the one case where
    // Populate_Streams uses the frame counts.
    if (Amr_Wide_Band || Amr_Channels != 1) Run_Finishing("AMR");
}

void File_Amr::Read_Element_Header() {
    std::uint8_t type = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(1, "Frame Following");
    Read_Bits_UInt8(4, type, "Frame Type");
    Skip_Bits_UInt8(1, "Frame Quality");
    Skip_Bits_UInt8(1, "Unknown");
    Skip_Bits_UInt8(1, "Unknown");
    End_BitReading();
    if (!Is_Element_Usable()) return;
    Last_Frame_Type = type;
    // Four bits give 0 to 15, so the type cannot run past the 16 entries of the table.
    const std::uint16_t figure = Amr_Frame_Figures[type];
    if (figure == 0) {
        // The one byte covers the header just read. Last_Frame_Type already holds this type, so
        // Populate_Streams then finds the figure 0 and gives no bit rate.
        Run_Finishing("AMR");
        Set_Header_Size(1);
        return;
    }
    Set_Header_Code_Named(0, "frame");
    // Type 7 gives 12800 / 400 = 32 bytes, header byte included.
    Set_Header_Size(figure / 400);
}

void File_Amr::Read_Element_Payload() {
    if (Is_Finished()) return; // a header without a frame ended the parse
    if (Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(Frames_Parsed, "Frame");
    Skip_Bytes(Element_Data_Size, "Data");
    if (!Is_Element_Usable()) return;
    // Counted only after the data was skipped in full, so a frame cut short does not enter the
    // statistics.
    ++Frames_Parsed;
    ++Frame_Type_Counts[Last_Frame_Type];
    if (Frames_Parsed >= Amr_Frames_To_Parse) Run_Finishing("AMR");
}

void File_Amr::Populate_Streams() {
    constexpr StreamKind A = StreamKind::Audio;
    Create_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", u"AMR");
    Fill_Field_By_Name(A, 0, "Codec", u"AMR");
    if (!Container_CodecId.empty()) {
        const vosk::WideString& profile = Global_Config::Instance().Get_Codec_Info_By_Container(
            A, Global_Config::Container_Mpeg4, Container_CodecId, 5);
        if (profile == u"Narrow band") Amr_Wide_Band = false;
        if (profile == u"Wide band") Amr_Wide_Band = true;
        // No signature was read in a container, so the count is set here; left at 0 it would end
        // the method below.
        Amr_Channels = 1;
    }
    if (Amr_Channels == 0) return;
    if (Signature_Bytes != No_Value)
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "StreamSize", Signature_Bytes, 10, true);
    Fill_Field_By_Name_UInt8(A, 0, "Channel(s)", Amr_Channels);
    const bool from_file = Container_CodecId.empty();
    if (Amr_Wide_Band) {
        Fill_Field_By_Name(A, 0, "Format_Profile", u"Wide band");
        Fill_Field_By_Name(A, 0, "Codec", u"sawb", true);
        if (from_file) Fill_Field_By_Name(A, 0, "SamplingRate", u"16000");
        Fill_Field_By_Name(A, 0, "BitDepth", u"14");
        return;
    }
    Fill_Field_By_Name(A, 0, "Format_Profile", u"Narrow band");
    Fill_Field_By_Name(A, 0, "Codec", u"samr", true);
    if (from_file) Fill_Field_By_Name(A, 0, "SamplingRate", u"8000");
    Fill_Field_By_Name(A, 0, "BitDepth", u"13");
    // The rate is called constant only if the map holds a single type: 32 frames of type 7 pass,
    // but one frame of type 15 among them adds a second entry. The value 255 means that no frame
    // header was read.
    if (Last_Frame_Type == 255 || Frame_Type_Counts.size() != 1) return;
    const std::uint16_t figure = Amr_Frame_Figures[Last_Frame_Type & 0xF];
    if (figure == 0) return;
    Fill_Field_By_Name(A, 0, "BitRate_Mode", u"CBR");
    Fill_Field_By_Name_UInt16(A, 0, "BitRate", figure);
    Fill_Field_By_Name_UInt16(StreamKind::General, 0, "OverallBitRate", figure);
    // The size test keeps the unsigned subtraction from wrapping. With a 6-byte signature and type
    // 7, a file of 32006 bytes gives 32000 * 8 * 1000 / 12800 = 20000 ms.
    if (Source_Size != No_Value && Source_Size >= Signature_Bytes)
        Fill_Field_By_Name_Float32(A, 0, "Duration",
                                   static_cast<float>(Source_Size - Signature_Bytes) * 8 * 1000 / figure, 3);
}

} // namespace orbicle
