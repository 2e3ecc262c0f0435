// The Dolby audio metadata chunk: its segment list, the Dolby Atmos metadata segment (authoring tool, associated
// video frame rate, first frame of action, downmix settings) and the supplemental metadata segment (trims of nine
// speaker configurations, per-object headphone rendering); and the merge of both into the container's ADM fields.
#include "parsers/audio/dbmd/File_DolbyAudioMetadata.h"

#include "Base64.h"
#include "Smpte_Timecode.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Serves only the trace. An unlisted id gives null, so the caller must test the result before
// using it. A name here does not mean the segment is decoded: only ids 9 and 10 have a reader, and
// the payload of the others is skipped.
const char* Segment_Name(std::uint8_t id) {
    switch (id) {
    case 0:
        return "End";
    case 1:
        return "Dolby E Metadata";
    case 3:
        return "Dolby Digital Metadata";
    case 7:
        return "Dolby Digital Plus Metadata";
    case 8:
        return "Audio Info";
    case 9:
        return "Dolby Atmos Metadata";
    case 10:
        return "Dolby Atmos Supplemental Metadata";
    default:
        return nullptr;
    }
}

// Indexed by the 4-bit frames_per_second code. Entry 0 is a filler, and codes above 6 would run
// past the table, so users check for 1 to 6 first. Codes 4 and 5 share 29.97: only the code, not
// the rate, tells drop frame from non-drop frame.
constexpr float Atmos_Frame_Rates[7] = {0, 23.976F, 24, 25, 29.97F, 29.97F, 30};
// Indexed by the 3-bit downmix code, which can reach 7, so a range check must come before the
// lookup. Entry 0 appears in the trace but is left out of the filled field.
const char* const Downmix_Types[5] = {"Not indicated (Lo/Ro)", "Lo/Ro", "Lt/Rt (Dolby Pro Logic)",
                                      "Lt/Rt (Dolby Pro Logic II)", "Direct stereo render"};
const char* const Phase_Shifts[2] = {"w/o Phase 90", "w/ Phase 90"};
const char* const Warp_Modes[4] = {"Direct Render", "Direct Render with room balance", "Dolby Pro Logic IIx",
                                   "Standard (Lo/Ro)"};
// Used twice: for the trace while the modes are read, and for the field text when they are merged
// into the container. The code has 3 bits, so 5 to 7 have no entry.
const char* const Render_Modes[5] = {"Off", "Near", "Far", "Mid", "Not Indicated (Mid)"};

// The 48 bytes are enough for a finite float at three decimals: at most 39 digits, a sign, the
// point and 3 decimals make 44 characters and the terminator. Anything longer, such as a very
// large double, would be cut by snprintf rather than overflow.
std::string Format_Float(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Compared with a little-endian read, so the segment holds the bytes BD 6F 72 F8 in that order.
// The chunk code below is compared with a big-endian read and keeps its letter order.
constexpr std::uint32_t Dasms_Sync = 0xF8726FBD;
constexpr std::uint32_t Dbmd_Code = 0x64626D64; // "dbmd"

} // namespace

// The flag selects the form of the input. Unwrapped input starts directly at the version field;
// wrapped input is an XML document whose Base64 text holds a whole chunk, with name and size ahead
// of the version.
File_DolbyAudioMetadata::File_DolbyAudioMetadata(bool wrapped) : Is_Base64_Wrapped(wrapped) {
    Parser_Label = "DolbyAudioMetadata";
    Value_Origin = 2;
    Blocks_Are_Whole = true;
}

File_DolbyAudioMetadata::~File_DolbyAudioMetadata() = default;

// For wrapped input this does the whole job: it decodes the text, points the reader at the decoded
// block, runs Parse_Whole_Buffer on it from here, then restores the reader and marks the document
// as consumed. Unwrapped input passes at once and has no header to test.
bool File_DolbyAudioMetadata::Test_File_Header() {
    if (!Is_Base64_Wrapped) return true;
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document, false)) {
        // Only an XML error rejects the parser. A load that fails without one just returns false.
        if (document.Error()) Reject_Parser();
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || std::strcmp(root->Name(), "Base64DbmdWrapper") != 0) return false;
    // Taken before the buffer is exchanged, because the end of the method needs the length of the
    // document and not that of the decoded block.
    const std::uint64_t held = Buffer_Length;
    const char* text = root->GetText();
    if (text) {
        const std::string block = vosk::Decode_Base64(text);
        // The reader is about to point into block, a local string. The three saved values must be
        // put back before block goes out of scope, or Buffer_Data would dangle.
        const std::uint8_t* saved_data = Buffer_Data;
        const std::uint64_t saved_length = Buffer_Length;
        const std::uint64_t saved_cursor = Buffer_Cursor;
        Buffer_Data = reinterpret_cast<const std::uint8_t*>(block.data());
        Buffer_Length = block.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = block.size();
        std::uint32_t name = 0, size = 0;
        Push_Element_Named("Header");
        Read_UInt32_BE(name, "Name");
        Read_UInt32_LE(size, "Size");
        Pop_Element();
        // The name and size take 8 bytes, and the size must match the rest of the block exactly: a
        // decoded block of 108 bytes needs a size of 100. On any mismatch the rest is skipped as
        // unknown and no segment is read.
        if (name == Dbmd_Code && size == Element_Data_Size - Element_Read_Offset) {
            // The chunk's payload is read where it lies in the block.
            Buffer_Cursor = Element_Read_Offset;
            // Offsets now count from the start of the payload, as they do for unwrapped input, so
            // the size has to shrink by the header before the offset is reset to zero.
            Element_Data_Size -= Element_Read_Offset;
            Element_Read_Offset = 0;
            Parse_Whole_Buffer();
        } else if (Element_Read_Offset < Element_Data_Size) {
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        }
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
    }
    // The document is consumed whole: none of its bytes is read as a chunk.
    Element_Read_Offset = held - std::min(Buffer_Cursor, held);
    // Offset and size are set to the same value, the bytes from the cursor to the end of the
    // document, so nothing is left in the element to read.
    Element_Data_Size = Element_Read_Offset;
    File_Header_Pending = false;
    // Parse_Whole_Buffer requests the finish itself when it gets through the segment list. The
    // request here covers a root without text, a header that does not match and an early return.
    if (!Is_Finished()) Request_Finish();
    return true;
}

// Walks the segment list: an id byte, a 16-bit little-endian size, the payload and a checksum
// byte, until id 0 or the end of the data. Segments 9 and 10 go to their readers, which fill the
// first audio stream or, for the headphone modes, a list kept for the merge.
void File_DolbyAudioMetadata::Parse_Whole_Buffer() {
    if (Is_Finished()) {
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    Accept_Parser("DolbyAudioMetadata");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Dolby Audio Metadata");
    // The segment readers fill audio stream 0 without checking for it, so it has to exist before
    // the loop.
    if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
    std::uint32_t version = 0;
    Read_UInt32_LE(version, "version");
    // Only the top byte decides, which is the fourth byte in the data as the value is
    // little-endian. 0x01000006 gives 1 and is parsed; 0x02000000 gives 2, and the rest is skipped
    // without looking for segments.
    if ((version >> 24) > 1) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        return;
    }
    const std::uint64_t end = Element_Data_Size;
    while (Element_Read_Offset < end) {
        Push_Element_Named("metadata_segment");
        std::uint8_t id = 0;
        Read_UInt8(id, "metadata_segment_id");
        if (Trace_Active && Trace_Level >= 1.0F) {
            Trace_ElementInfo_Add_UInt8(id);
            if (const char* name = Segment_Name(id)) Trace_ElementInfo_Add_Text(name);
        }
        // The end segment is a lone id byte: neither size nor checksum is read for it.
        if (id == 0) {
            Pop_Element();
            break;
        }
        std::uint16_t size = 0;
        Read_UInt16_LE(size, "metadata_segment_size");
        const std::uint64_t left = end - std::min(end, Element_Read_Offset);
        // One byte is held back for the checksum. With a declared size of 300 and 101 bytes left,
        // the payload becomes 100. With nothing left it is 0, and the test keeps the subtraction
        // from wrapping around.
        const std::uint64_t payload = std::min<std::uint64_t>(size, left != 0 ? left - 1 : 0);
        // Each segment reader reads within the declared payload: one shorter than its layout is reported there
        // and the next segment is still read at its place.
        Push_Element_Named("metadata_segment_payload");
        const std::uint64_t payload_end = Element_Read_Offset + payload;
        // The readers take Element_Data_Size as their limit, so it is narrowed to this payload
        // here and must be widened to end again before the checksum and the next segment are read.
        Element_Data_Size = payload_end;
        if (id == 9)
            Dolby_Atmos_Metadata_Segment();
        else if (id == 10)
            Dolby_Atmos_Supplemental_Metadata_Segment();
        if (Element_Read_Offset < payload_end) Skip_Bytes(payload_end - Element_Read_Offset, "Unknown");
        // The next segment is placed by the declared size and not by how much a reader consumed.
        Element_Read_Offset = payload_end;
        Element_Data_Size = end;
        Pop_Element();
        // A short segment's fault stays inside it.
        Element_Stack[Element_Depth].Untrusted = false;
        // The checksum is stepped over and not compared with the payload.
        Skip_UInt8("metadata_segment_checksum");
        Pop_Element();
        Element_Stack[Element_Depth].Untrusted = false;
    }
    Request_Finish();
}

// Reads a fixed layout of 168 bytes into locals first and fills the fields afterwards, once the
// whole layout has proved readable. The presence flag and the "Yes" field come before that test,
// so they are set even for a segment that is too short.
void File_DolbyAudioMetadata::Dolby_Atmos_Metadata_Segment() {
    Atmos_Metadata_Present = true;
    Fill_Field_By_Name(StreamKind::Audio, 0, "Dolby_Atmos_Metadata", u"Yes");
    Skip_Text_ISO_8859_1(32, "reserved");
    Push_Element_Named("content_information");
    std::string tool;
    // The text is peeked because the skip that follows both advances the position and traces it.
    // With fewer than 64 bytes left the name stays empty. It is zero-padded, so it is cut at the
    // first zero.
    if (Getter_Bytes_Left() >= 64) Peek_Bytes_AsString(64, tool);
    Skip_Text_UTF8(64, "content_creation_tool");
    if (const std::size_t zero = tool.find('\0'); zero != std::string::npos) tool.resize(zero);
    std::uint8_t major = 0, minor = 0, micro = 0;
    Read_UInt8(major, "content_creation_tool_version");
    Read_UInt8(minor, "content_creation_tool_version");
    Read_UInt8(micro, "content_creation_tool_version");
    Skip_Bytes(12, "Unknown");
    std::uint8_t rate_code = 0, downmix = 0, phase = 0, warp = 0, hours = 0, minutes = 0;
    std::uint32_t units = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(4, "Unknown");
    Read_Bits_UInt8(4, rate_code, "frames_per_second");
    if (Trace_Active && rate_code >= 1 && rate_code <= 6) Trace_FieldInfo_Add_Float32(Atmos_Frame_Rates[rate_code]);
    End_BitReading();
    Push_Element_Named("first_action_time");
    Read_UInt8(hours, "HH");
    Read_UInt8(minutes, "MM");
    Read_UInt32_LE(units, "1/100000 SS");
    Pop_Element();
    Skip_Bytes(21, "Unknown");
    Begin_BitReading();
    Skip_Bits_UInt8(1, "Unknown");
    Read_Bits_UInt8(3, downmix, "downmix_type_5to2");
    if (Trace_Active && downmix <= 4) Trace_FieldInfo_Add_Text(Downmix_Types[downmix]);
    Skip_Bits_UInt8(2, "Unknown");
    Read_Bits_UInt8(2, phase, "phaseshift_90deg_5to2");
    if (Trace_Active && phase <= 1) Trace_FieldInfo_Add_Text(Phase_Shifts[phase]);
    End_BitReading();
    Skip_Bytes(12, "Unknown");
    Push_Element_Named("additional_rendering_metadata");
    Begin_BitReading();
    Skip_Bits_UInt8(2, "bed_distribution");
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt8(3, warp, "warp_mode");
    End_BitReading();
    Skip_Bytes(15, "reserved");
    Pop_Element();
    Pop_Element();
    // Locals that could not be read would otherwise show up as plausible values, such as version
    // 0.0.0.
    if (!Is_Element_Usable()) return;

    Fill_Field_By_Name_String(StreamKind::Audio, 0, "Dolby_Atmos_Metadata Encoded_Application",
                              tool + ", Version " + std::to_string(major) + "." + std::to_string(minor) + "." +
                                  std::to_string(micro));
    std::string downmix_text;
    // Code 0 adds no type, so the text may consist of the phase part alone. Type 1 with phase 1
    // gives "Lo/Ro w/ Phase 90"; type 0 with phase 1 gives "w/ Phase 90".
    if (downmix >= 1 && downmix <= 4) downmix_text = Downmix_Types[downmix];
    if (phase <= 1) downmix_text += (downmix_text.empty() ? "" : " ") + std::string(Phase_Shifts[phase]);
    Fill_Field_By_Name_String(StreamKind::Audio, 0, "Dolby_Atmos_Metadata Downmix_5to2", downmix_text);
    // Mode 4 writes no field. 0 to 3 are written by name, 5 to 7 as the bare number.
    if (warp != 4)
        Fill_Field_By_Name_String(StreamKind::Audio, 0, "Dolby_Atmos_Metadata Downmix_5.1.x",
                                  warp <= 3 ? std::string(Warp_Modes[warp]) : std::to_string(warp));
    // Zero stands for an unknown rate: it suppresses the frame rate fields but is still handed to
    // the time code below.
    const float rate = rate_code >= 1 && rate_code <= 6 ? Atmos_Frame_Rates[rate_code] : 0;
    if (rate != 0) {
        // Three decimals turn the float into the usual notation: 29.97F becomes "29.970" and
        // 23.976F "23.976".
        const std::string text = Format_Float(rate, 3);
        Fill_Field_By_Name_String(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate", text);
        Set_Field_Options(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate", "N NTY");
        const char* suffix = rate_code == 4 ? " DF" : rate_code == 5 ? " NDF" : "";
        Fill_Field_By_Name_String(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate/String",
                                  text + " FPS" + suffix);
        Set_Field_Options(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate/String", "Y NTN");
        if (rate_code == 4 || rate_code == 5) {
            Fill_Field_By_Name(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate_DropFrame",
                               rate_code == 4 ? u"Yes" : u"No");
            Set_Field_Options(StreamKind::Audio, 0, "Dolby_Atmos_Metadata AssociatedVideo_FrameRate_DropFrame",
                              "N NTY");
        }
    }
    // 255 means that no time is given. This must be tested before the sign, since its top bit is
    // set as well.
    if (hours != 255) {
        const bool negative = (hours & 0x80) != 0;
        // The hours are a signed byte in two's complement: 254 has the top bit set, and negating
        // it modulo 256 gives 2, so it stands for minus 2 hours. The sign travels as a flag
        // because the fields themselves are unsigned.
        const std::uint32_t magnitude = negative ? static_cast<std::uint8_t>(-hours) : hours;
        std::uint8_t flags = vosk::Smpte_Timecode::Flag_Fraction_Form;
        if (negative) flags |= vosk::Smpte_Timecode::Flag_Negative;
        const vosk::Smpte_Timecode timecode =
            vosk::Smpte_Timecode::Construct_From_Fields(magnitude, minutes, units / 100000, units % 100000, 99999, flags);
        if (timecode.Is_Valid())
            Fill_TimeCode_Companions("Dolby_Atmos_Metadata FirstFrameOfAction", timecode, rate,
                                     rate_code == 4 ? 1 : 0, 2, 48000);
    }
}

// Reads the trims of nine configurations, then one trim byte per object, then one headphone byte
// per object. The trims become fields at once; the headphone modes are collected in
// Binaural_Render_Modes, because the tracks they belong to are known only to the container.
void File_DolbyAudioMetadata::Dolby_Atmos_Supplemental_Metadata_Segment() {
    std::uint32_t sync = 0;
    Read_UInt32_LE(sync, "dasms_sync");
    if (sync != Dasms_Sync) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        return;
    }
    std::uint16_t object_count = 0;
    Read_UInt16_LE(object_count, "object_count");
    Push_Element_Named("trim_metadata");
    Skip_UInt8("reserved");
    // Filled before the configurations, whose field names extend this one. The value is
    // provisional until the loop has seen which kinds occur.
    Fill_Field_By_Name(StreamKind::Audio, 0, "Dolby_Atmos_Metadata TrimMode", u"Yes");
    bool manual_seen = false, automatic_seen = false;
    for (int i = 0; i < 9; ++i) {
        Push_Element_Named("config_trim");
        bool auto_trim = false;
        Begin_BitReading();
        Skip_Bits_UInt8(7, "reserved");
        Read_Bit_Flag(auto_trim, "auto_trim");
        End_BitReading();
        const std::string name = "Dolby_Atmos_Metadata TrimMode TrimMode" + std::to_string(i) + "i";
        Fill_Field_By_Name(StreamKind::Audio, 0, name.c_str(), auto_trim ? u"Automatic" : u"Manual");
        if (auto_trim) {
            automatic_seen = true;
            if (i != 1 && i != 2 && i != 4) Set_Field_Options(StreamKind::Audio, 0, name.c_str(), "N N Y");
            // An automatic configuration is as long as a manual one: the 14 bytes match three
            // 4-byte floats and two balance bytes. Both branches must consume the same amount or
            // the following configurations would be misread.
            Skip_Bytes(14, "reserved");
            for (const char* trim : {" Trim_Center", " Trim_Surround", " Trim_Height"}) {
                const std::string field = name + trim;
                Fill_Field_By_Name(StreamKind::Audio, 0, field.c_str(), u"Automatic");
                Set_Field_Options(StreamKind::Audio, 0, field.c_str(), "N NTY");
            }
        } else {
            manual_seen = true;
            float trims[3] = {};
            Read_Float32_LE(trims[0], "center_trim");
            Read_Float32_LE(trims[1], "surround_trim");
            Read_Float32_LE(trims[2], "height_trim");
            bool directions[2] = {};
            std::uint8_t amounts[2] = {};
            Begin_BitReading();
            Read_Bit_Flag(directions[0], "frontback_balance_ohfl_direction");
            Read_Bits_UInt8(7, amounts[0], "frontback_balance_ohfl_amount");
            Read_Bit_Flag(directions[1], "frontback_balance_lstr_direction");
            Read_Bits_UInt8(7, amounts[1], "frontback_balance_lstr_amount");
            End_BitReading();
            static const char* const Trim_Names[3] = {" Trim_Center", " Trim_Surround", " Trim_Height"};
            for (int k = 0; k < 3; ++k) {
                // Zero means no trim and is not reported. Infinities and NaN can come straight
                // from the raw bytes and would make meaningless text.
                if (trims[k] == 0 || !std::isfinite(trims[k])) continue;
                const std::string field = name + Trim_Names[k];
                Fill_Field_By_Name_String(StreamKind::Audio, 0, field.c_str(), Format_Float(trims[k], 3));
                Set_Field_Options(StreamKind::Audio, 0, field.c_str(), "N NTY");
                const std::string companion = field + "/String";
                Fill_Field_By_Name_String(StreamKind::Audio, 0, companion.c_str(), Format_Float(trims[k], 2) + " dB");
                Set_Field_Options(StreamKind::Audio, 0, companion.c_str(), "Y NTN");
            }
            static const char* const Balance_Names[2] = {" Balance_FrontBackOverheadFloor",
                                                         " Balance_FrontBackListener"};
            for (int k = 0; k < 2; ++k) {
                if (amounts[k] == 0) continue;
                // The amount has 7 bits, so dividing by 127 gives a range of -1 to 1, with the
                // direction bit as the sign. Direction 1 with amount 64 gives "-0.50"; amount 0
                // was skipped above.
                const double balance = (directions[k] ? -1.0 : 1.0) * amounts[k] / 127.0;
                Fill_Field_By_Name_String(StreamKind::Audio, 0, (name + Balance_Names[k]).c_str(),
                                          Format_Float(balance, 2));
            }
        }
        Pop_Element();
    }
    std::string kinds = manual_seen ? "Manual" : "";
    if (automatic_seen) kinds += kinds.empty() ? "Automatic" : " / Automatic";
    // The field already holds "Yes", hence the final argument true, which the other fills of this
    // method do not pass. The text is "Manual", "Automatic" or "Manual / Automatic".
    Fill_Field_By_Name_String(StreamKind::Audio, 0, "Dolby_Atmos_Metadata TrimMode", kinds, true);
    // With nine automatic configurations the options are set for all of them, including 1, 2 and
    // 4, which the loop above left alone.
    if (!manual_seen)
        for (int i = 0; i < 9; ++i)
            Set_Field_Options(StreamKind::Audio, 0,
                              ("Dolby_Atmos_Metadata TrimMode TrimMode" + std::to_string(i) + "i").c_str(), "N NTY");
    // The counts end where the segment's bytes do: a mode is kept only for an object whose byte was read.
    for (std::uint16_t j = 0; j < object_count && Is_Element_Usable(); ++j) {
        // Nothing is kept from this byte, but it has to be consumed: the headphone bytes start
        // only after one such byte per object.
        Push_Element_Named("object_trim");
        Begin_BitReading();
        Skip_Bits_UInt8(6, "reserved");
        Skip_Bits_UInt8(2, "trim_bypass");
        End_BitReading();
        Pop_Element();
    }
    Pop_Element();
    Push_Element_Named("headphone_metadata");
    for (std::uint16_t j = 0; j < object_count && Is_Element_Usable(); ++j) {
        std::uint8_t mode = 0;
        Begin_BitReading();
        Skip_Bits_UInt8(2, "head_track_mode");
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt8(3, mode, "binaural_render_mode");
        if (Trace_Active && mode <= 4) Trace_FieldInfo_Add_Text(Render_Modes[mode]);
        End_BitReading();
        // Tested again after the read, since the loop condition only vouches for the bytes before
        // it. The index in the list is the object's number in the segment, so entries must stay in
        // order and without gaps.
        if (Is_Element_Usable()) Binaural_Render_Modes.push_back(mode);
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Merge into the container

void File_DolbyAudioMetadata::Merge_Into_Container(File__Analyze& container) const {
    const StreamKind audio = StreamKind::Audio;
    if (container.Count_Streams(audio) == 0) return;
    const auto text = [&](const std::string& name) {
        return container.Query_Field_By_Name(audio, 0, name.c_str()).Encode_Utf8();
    };
    const auto has = [&](const std::string& name) {
        return !container.Query_Field_By_Name_Ref(audio, 0, name.c_str()).empty();
    };
    // Splits a list such as "0 + 1" into "0" and "1". An empty list yields no items rather than
    // one empty item, and the callers rely on that to detect missing links.
    const auto split = [](const std::string& list) {
        std::vector<std::string> items;
        if (list.empty()) return items;
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = list.find(" + ", start);
            items.push_back(list.substr(start, at - start));
            if (at == std::string::npos) break;
            start = at + 3;
        }
        return items;
    };

    const std::string first_action = text("Dolby_Atmos_Metadata FirstFrameOfAction");
    const std::string programme_start = text("Programme0 Start");
    if (!first_action.empty() && !programme_start.empty()) {
        vosk::Smpte_Timecode sum = vosk::Smpte_Timecode::Construct_From_Text(first_action.data(), first_action.size(), 0, 0);
        const vosk::Smpte_Timecode start =
            vosk::Smpte_Timecode::Construct_From_Text(programme_start.data(), programme_start.size(), 0, 0);
        // The field is rewritten only if the addition succeeds, that is, returns 0; otherwise the
        // time stays as the segment gave it.
        if (sum.Add(start) == 0)
            container.Fill_Field_By_Name_String(audio, 0, "Dolby_Atmos_Metadata FirstFrameOfAction", sum.Format_Text(),
                                                true);
    }
    // Placed after the time code, which is merged even when no headphone mode was read.
    if (Binaural_Render_Modes.empty()) return;

    const bool has_transport = !text("Transport0").empty();
    // One mode per object of the segment (a 16-bit count): merged for as many tracks as objects are.
    const std::size_t tracks = std::min<std::size_t>(Binaural_Render_Modes.size(), Merge_Objects_Max);
    for (std::size_t j = 0; j < tracks; ++j) {
        std::vector<std::string> positions;
        if (has_transport) {
            positions = split(text("Transport0 TrackIndex" + std::to_string(j) + " LinkedTo_TrackUID_Pos"));
        }
        // Without a transport table or a link for this index, the mode goes to the track of the
        // same number. Mode 2 of entry 3 is written as "Far" to TrackUID3, or to TrackUID5 if the
        // link says "5".
        if (positions.empty()) positions.push_back(std::to_string(j));
        const std::uint8_t mode = Binaural_Render_Modes[j];
        const std::string mode_text = mode <= 4 ? Render_Modes[mode] : std::to_string(mode);
        for (const std::string& t : positions) {
            const std::string track = "TrackUID" + t;
            if (!has(track)) container.Fill_Field_By_Name(audio, 0, track.c_str(), u"Yes");
            container.Fill_Field_By_Name_String(audio, 0, (track + " BinauralRenderMode").c_str(), mode_text);
        }
    }

    const std::string objects_text = text("NumberOfObjects");
    // The count comes as text. Negative, infinite and NaN values become 0, and the limit is
    // applied while the value is still a double, because converting one that is out of range to an
    // integer is undefined.
    const double objects_value = objects_text.empty() ? 0 : std::strtod(objects_text.c_str(), nullptr);
    const std::uint64_t objects =
        std::isfinite(objects_value) && objects_value > 0
            ? static_cast<std::uint64_t>(std::min(std::round(objects_value), static_cast<double>(Merge_Objects_Max)))
            : 0;
    // Up to Merge_Objects_Max objects: the names are written into buffers kept from one object to the next.
    std::string object;
    std::string object_links;
    for (std::uint64_t k = 0; k < objects; ++k) {
        object.assign("Object").append(std::to_string(k));
        object_links.assign(object).append(" LinkedTo_TrackUID_Pos");
        const std::vector<std::string> links =
            split(container.Query_Field_By_Name_Ref(audio, 0, object_links.c_str()).Encode_Utf8());
        if (!has(object)) container.Fill_Field_By_Name(audio, 0, object.c_str(), u"Yes");
        // Without links the mode is empty, which fills nothing: most of up to Merge_Objects_Max objects.
        if (links.empty()) continue;
        std::vector<std::string> modes;
        // Reads back what the track loop above wrote, so the two loops cannot change places.
        for (const std::string& t : links)
            modes.push_back(text("TrackUID" + t + " BinauralRenderMode"));
        bool all_equal = true;
        for (const std::string& m : modes)
            if (m != modes.front()) all_equal = false;
        // Equal modes are reported once: two tracks with "Near" give "Near", while "Near" and
        // "Off" give "Near + Off" in the order of the links.
        if (all_equal && modes.size() > 1) modes.resize(1);
        std::string joined;
        for (std::size_t i = 0; i < modes.size(); ++i)
            joined += (i == 0 ? "" : " + ") + modes[i];
        container.Fill_Field_By_Name_String(audio, 0, (object + " BinauralRenderMode").c_str(), joined);
    }
}

} // namespace orbicle
