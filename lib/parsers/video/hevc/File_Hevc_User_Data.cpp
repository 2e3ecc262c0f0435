// HEVC SEI user data: ITU-T T.35 registered payloads (HDR Vivid, ATSC A/53 active format description, cc_data and
// SMPTE ST 2094-10, ETSI TS 103 433 SL-HDR, SMPTE ST 2094-40) and the unregistered encoder texts of x265 and ATEME.
#include "parsers/video/hevc/File_Hevc.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Hdr_Metadata.h"
#include "parsers/video/Video_Sei.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Reads SEI user data and turns it into encoder names, HDR descriptions, active format data and
// pending caption blocks. Two entry points dispatch: the unregistered one by the first half of the
// UUID, the registered one by country, provider and then provider-specific codes. The HDR parsers
// read their syntax first and then fill their column of the HDR table only while it is empty, so
// the first complete message decides. Caption data is not decoded here but kept in
// Pending_Caption_Block until the slice header of its picture has found a display-order slot.
constexpr std::uint64_t Hevc_Uuid_X265 = 0x2CA2DE09B51747DBull;
constexpr std::uint64_t Hevc_Uuid_Ateme = 0x427FCC9BB8924821ull;

vosk::WideString Hevc_Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

vosk::WideString Hevc_Number(std::uint64_t value) {
    return Hevc_Wide(std::to_string(value));
}

bool Hevc_Starts_With(const std::string& text, const char* prefix) {
    // A text shorter than the prefix compares as different, so no length check is needed before
    // the call.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The bytes below "0" at both ends of a text removed.
std::string Hevc_Trim_Below_Zero(std::string text) {
    // The cast matters: with a signed char, bytes from 0x80 up would count as below "0" and UTF-8
    // letters would be cut off. Spaces, brackets and punctuation such as "-" and "." go, so "(abc)
    // " becomes "abc".
    while (!text.empty() && static_cast<unsigned char>(text.back()) < '0')
        text.pop_back();
    std::size_t begin = 0;
    while (begin < text.size() && static_cast<unsigned char>(text[begin]) < '0')
        ++begin;
    return text.substr(begin);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Unregistered user data

void File_Hevc::Parse_Sei_User_Data_Unregistered(std::uint64_t payload_size) {
    // Both sizes are tested: the declared one so that the subtraction of 16 below cannot wrap, the
    // available one so that the UUID can be read.
    if (payload_size < 16 || Getter_Bytes_Left() < 16) {
        Skip_Bytes(Getter_Bytes_Left(), "data");
        return;
    }
    std::uint64_t uuid_high = 0;
    // Only looked at, not consumed, so that the whole 16-byte UUID can then be shown as one field.
    // The first 8 bytes are enough to tell the encoders apart.
    Peek_UInt64_BE(uuid_high);
    Skip_Uuid("uuid_iso_iec_11578");
    if (uuid_high == Hevc_Uuid_X265) {
        Trace_ElementInfo_Add_Text("x265");
        Parse_Sei_X265(payload_size - 16);
    } else if (uuid_high == Hevc_Uuid_Ateme) {
        Trace_ElementInfo_Add_Text("Ateme");
        Parse_Sei_Ateme(payload_size - 16);
    } else {
        Trace_ElementInfo_Add_Text("unknown");
        Skip_Bytes(Getter_Bytes_Left(), "data");
    }
}

void File_Hevc::Parse_Sei_X265(std::uint64_t text_size) {
    // A text that does not fit in the element is not read in part.
    if (text_size > Getter_Bytes_Left()) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    // The encoder repeats its text at every key frame: a text read before gives what it gave then.
    X265_Text_Cache& cache = X265_Cache;
    // The shortcut is off while tracing, because the trace needs an element for each option. The
    // test for zero size is needed since an emptied cache would otherwise match an empty text.
    if (!Trace_Active && cache.Text.size() == text_size && text_size != 0 &&
        std::memcmp(cache.Text.data(), Getter_Position(), cache.Text.size()) == 0) {
        Skip_Bytes(text_size, "data");
        Encoded_Library_Text = cache.Library;
        Encoded_Library_Name_Text = cache.Name;
        Encoded_Library_Version_Text = cache.Version;
        // A text without options leaves the settings as they were, just as a full read does.
        if (cache.Has_Settings) Encoded_Library_Settings_Text = cache.Settings;
        return;
    }
    // Copied up front: the skip calls below move the reading position while the text is still
    // being cut up.
    const std::string text(reinterpret_cast<const char*>(Getter_Position()), static_cast<std::size_t>(text_size));
    bool has_settings = false;
    std::size_t at = 0, part_index = 0;
    // Cuts the text at " - ". For "x265 (build) - V 8bpp - options: a b" the parts are the name,
    // the version and the options, giving the library "x265 - V" and the settings "a / b".
    while (at < text.size() && Is_Element_Usable()) {
        if (part_index != 0) {
            Skip_Bytes(3, "separator");
            // The loop leaves "at" on the separator, so the index and the reading position must
            // both move by its 3 bytes to stay in step.
            at += 3;
        }
        std::size_t end = text.find(" - ", at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        if (Hevc_Starts_With(part, "options: ")) {
            Push_Element_Named("options");
            Encoded_Library_Settings_Text.clear();
            std::string settings;
            std::size_t option_at = 0;
            while (option_at < part.size()) {
                std::size_t option_end = part.find(' ', option_at);
                if (option_end == std::string::npos) option_end = part.size();
                const std::string option = part.substr(option_at, option_end - option_at);
                Skip_Bytes(option.size(), "option");
                // Drops the heading word, empty pieces from double spaces, pieces that start with
                // a digit such as a frame size, and the frame rate and bit depth. "options:
                // 1920x1080 fps=25/1 bitdepth=8 wpp ctu=64" becomes "wpp / ctu=64".
                if (option != "options:" && !option.empty() && !(option[0] >= '0' && option[0] <= '9') &&
                    !Hevc_Starts_With(option, "fps=") && !Hevc_Starts_With(option, "bitdepth=")) {
                    if (!settings.empty()) settings += " / ";
                    settings += option;
                }
                option_at = option_end;
                // The last option has no space after it, so a separator is skipped only when text
                // remains.
                if (option_at < part.size()) {
                    Skip_Bytes(1, "separator");
                    ++option_at;
                }
            }
            Encoded_Library_Settings_Text = Hevc_Wide(settings);
            has_settings = true;
            Pop_Element();
        } else {
            Skip_Bytes(part.size(), "data");
            if (part_index == 0) {
                std::string library = Hevc_Trim_Below_Zero(part);
                // Keeps the first word of the first part. Without a space, find returns npos and
                // the whole part is kept.
                library = library.substr(0, library.find(' '));
                Encoded_Library_Text = Hevc_Wide(library);
            } else if (part_index == 1) {
                const std::string library = Encoded_Library_Text.Encode_Utf8();
                // The second part is taken as a version only when the first named x265; for other
                // names it is shown but not stored.
                if (library.size() >= 4 && Hevc_Starts_With(library, "x265")) {
                    std::string version = part;
                    // Cuts the bit depth note and everything behind it, so that only the version
                    // proper remains.
                    const std::size_t cut = version.find(" 8bpp");
                    if (cut != std::string::npos) version.resize(cut);
                    Encoded_Library_Text = Hevc_Wide(library + " - " + version);
                }
            }
        }
        ++part_index;
        at = end;
    }
    const std::string library = Encoded_Library_Text.Encode_Utf8();
    if (Hevc_Starts_With(library, "x265 - ")) {
        Encoded_Library_Name_Text = u"x265";
        // 7 is the length of "x265 - ", so the rest is the version joined on above. Without this
        // prefix the whole library text becomes the name and the version is not touched.
        Encoded_Library_Version_Text = Hevc_Wide(library.substr(7));
    } else {
        Encoded_Library_Name_Text = Encoded_Library_Text;
    }
    // Only a text read to its end may be cached, since a hit replaces the full read. In the other
    // case the cache is emptied, so results of an older text are not mixed with the present ones.
    if (Is_Element_Usable() && text.size() <= X265_Text_Cache::Maximum) {
        cache.Text = text;
        cache.Library = Encoded_Library_Text;
        cache.Name = Encoded_Library_Name_Text;
        cache.Version = Encoded_Library_Version_Text;
        cache.Has_Settings = has_settings;
        if (has_settings) cache.Settings = Encoded_Library_Settings_Text;
    } else {
        cache.Text.clear();
    }
}

void File_Hevc::Parse_Sei_Ateme(std::uint64_t text_size) {
    // Limited to the bytes present, because the text is copied straight from the buffer.
    const std::uint64_t size = std::min(text_size, Getter_Bytes_Left());
    const std::string text(reinterpret_cast<const char*>(Getter_Position()), static_cast<std::size_t>(size));
    Skip_Text_UTF8(size, "Library name");
    Encoded_Library_Text = Hevc_Wide(text);
    if (!Hevc_Starts_With(text, "ATEME ")) return;
    // Splits at the first digit that follows a space: "ATEME abc 12" gives the name "ATEME abc"
    // and the version "12". Starting at 1 makes the look at the previous character valid. If there
    // is no such digit, only the library text is set.
    for (std::size_t k = 1; k < text.size(); ++k)
        if (text[k] >= '0' && text[k] <= '9' && text[k - 1] == ' ') {
            Encoded_Library_Name_Text = Hevc_Wide(text.substr(0, k - 1));
            Encoded_Library_Version_Text = Hevc_Wide(text.substr(k));
            return;
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Registered user data (ITU-T T.35)

void File_Hevc::Parse_Sei_User_Data_Registered() {
    std::uint8_t country = 0;
    Read_UInt8(country, "itu_t_t35_country_code");
    // Checked after the read, so a missing country code is not taken for a real one.
    if (!Is_Element_Usable()) return;
    std::uint16_t provider = 0;
    // Country 0x26 has a single use here: provider 4 with oriented code 5 leads to HDR Vivid.
    // Other combinations return with the rest of the payload unread.
    if (country == 0x26) {
        std::uint16_t oriented = 0;
        Read_UInt16_BE(provider, "itu_t_t35_terminal_provider_code");
        if (provider != 4) return;
        Read_UInt16_BE(oriented, "itu_t_t35_terminal_provider_oriented_code");
        if (oriented == 5 && Is_Element_Usable()) Parse_Sei_Hdr_Vivid();
        return;
    }
    if (country != 0xB5) return;
    Read_UInt16_BE(provider, "itu_t_t35_terminal_provider_code");
    if (!Is_Element_Usable()) return;
    switch (provider) {
    case 0x0031: {
        std::uint32_t identifier = 0;
        // Only peeked, since the chosen parser reads the identifier itself as its first field.
        // With fewer than 4 bytes it stays 0 and the payload is skipped as unknown.
        if (Getter_Bytes_Left() >= 4) Peek_UInt32_BE(identifier);
        if (identifier == 0x44544731) // "DTG1"
            Parse_Sei_Afd();
        else if (identifier == 0x47413934) // "GA94"
            Parse_Sei_Ga94();
        else
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    case 0x003A: {
        std::uint8_t oriented = 0;
        Read_UInt8(oriented, "itu_t_t35_terminal_provider_oriented_code");
        if (!Is_Element_Usable()) return;
        // Code 0 carries the SL-HDR metadata itself. Code 2 only describes the supported modes, so
        // it is shown and nothing is stored from it.
        if (oriented == 0) {
            Parse_Sei_Sl_Hdr();
        } else if (oriented == 2) {
            Trace_ElementInfo_Add_Text("SL-HDR information");
            std::uint8_t version = 0;
            Begin_BitReading();
            Read_Bits_UInt8(4, version, "ts_103_433_spec_version");
            // The width of the next field depends on the version: 4 bits in version 0, 3 bits in
            // version 1. Later versions have no known layout here and are skipped.
            if (version == 0)
                Skip_Bits_UInt8(4, "ts_103_433_payload_mode");
            else if (version == 1)
                Skip_Bits_UInt8(3, "sl_hdr_mode_support");
            End_BitReading();
            if (version > 1) Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        }
        return;
    }
    case 0x003C: {
        std::uint16_t oriented = 0;
        std::uint8_t application = 0;
        Read_UInt16_BE(oriented, "itu_t_t35_terminal_provider_oriented_code");
        // Both oriented codes lead to the same metadata syntax; the application identifier then
        // has to be 4.
        if (oriented != 1 && oriented != 3) return;
        Read_UInt8(application, "application_identifier");
        if (application == 4 && Is_Element_Usable()) Parse_Sei_St2094_40();
        return;
    }
    default:
        return;
    }
}

void File_Hevc::Parse_Sei_Hdr_Vivid() {
    Trace_ElementInfo_Add_Text("T/UWA 005 (HDR Vivid)");
    std::uint8_t system_start_code = 0;
    Read_UInt8(system_start_code, "system_start_code");
    // Any other start code means a layout this method does not know, so the rest is skipped and no
    // HDR entry is made.
    if (system_start_code != 1) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    Begin_BitReading();
    Skip_Bits_UInt16(12, "minimum_maxrgb_pq");
    Skip_Bits_UInt16(12, "average_maxrgb_pq");
    Skip_Bits_UInt16(12, "variance_maxrgb_pq");
    Skip_Bits_UInt16(12, "maximum_maxrgb_pq");
    bool tone_mapping = false;
    Read_Bit_Flag(tone_mapping, "tone_mapping_enable_mode_flag");
    if (tone_mapping) {
        std::uint8_t params = 0;
        Read_Bits_UInt8(1, params, "tone_mapping_param_enable_num");
        // The coded number is one less than the number of sets, hence "<=": a value of 0 gives one
        // pass and 1 gives two. The element check ends the loop early when the data runs out.
        for (std::uint8_t k = 0; k <= params && Is_Element_Usable(); ++k) {
            Push_Element_Named("tone_mapping_param");
            Skip_Bits_UInt16(12, "targeted_system_display_maximum_luminance_pq");
            bool base = false;
            Read_Bit_Flag(base, "base_enable_flag");
            if (base) {
                Skip_Bits_UInt16(14, "base_param_m_p");
                Skip_Bits_UInt8(6, "base_param_m_m");
                Skip_Bits_UInt16(10, "base_param_m_a");
                Skip_Bits_UInt16(10, "base_param_m_b");
                Skip_Bits_UInt8(6, "base_param_m_n");
                Skip_Bits_UInt8(2, "base_param_K1");
                Skip_Bits_UInt8(2, "base_param_K2");
                Skip_Bits_UInt8(4, "base_param_K3");
                Skip_Bits_UInt8(3, "base_param_Delta_enable_mode");
                Skip_Bits_UInt8(7, "base_param_enable_Delta");
            }
            bool spline = false;
            Read_Bit_Flag(spline, "3Spline_enable_flag");
            if (spline) {
                std::uint8_t splines = 0;
                Read_Bits_UInt8(1, splines, "3Spline_enable_num");
                // Coded as one less than the number of splines, like the parameter sets above.
                for (std::uint8_t s = 0; s <= splines && Is_Element_Usable(); ++s) {
                    Push_Element_Named("3Spline");
                    std::uint8_t mode = 0;
                    Read_Bits_UInt8(2, mode, "3Spline_TH_enable_mode");
                    // Modes 0 and 2 carry one more 8-bit value; missing it would shift all fields
                    // that follow.
                    if (mode == 0 || mode == 2) Skip_Bits_UInt8(8, "3Spline_TH_enable_MB");
                    Skip_Bits_UInt16(12, "3Spline_TH_enable");
                    Skip_Bits_UInt16(10, "3Spline_TH_enable_Delta1");
                    Skip_Bits_UInt16(10, "3Spline_TH_enable_Delta2");
                    Skip_Bits_UInt8(8, "3Spline_enable_Strength");
                    Pop_Element();
                }
            }
            Pop_Element();
        }
    }
    bool saturation = false;
    Read_Bit_Flag(saturation, "color_saturation_mapping_enable_flag");
    if (saturation) {
        std::uint8_t gains = 0;
        Read_Bits_UInt8(3, gains, "color_saturation_enable_num");
        // Here the coded number is the real count, so 0 means no gain at all and 7 is the most
        // that 3 bits allow.
        for (std::uint8_t k = 0; k < gains && Is_Element_Usable(); ++k)
            Skip_Bits_UInt8(8, "color_saturation_enable_gain");
    }
    End_BitReading();
    // Messages repeat along the stream. The entry is written once, and only after a complete read,
    // so a cut message cannot fill it.
    if (Is_Element_Usable() && Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_Vivid).empty()) {
        Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_Vivid) = u"HDR Vivid";
        Hdr_Entry(Hevc_Hdr_Format_Version, Hevc_Hdr_Vivid) = Hevc_Number(system_start_code);
    }
}

void File_Hevc::Parse_Sei_Afd() {
    Trace_ElementInfo_Add_Text("Active Format Description");
    Skip_CharCode4("afd_identifier");
    const std::uint64_t left = Getter_Bytes_Left();
    if (left == 0 || !Is_Element_Usable()) return;
    // The frame shape some codes need: from the first set with a sample aspect ratio.
    std::uint8_t shape = 255;
    for (const auto& sps : Seq_Parameter_Sets) {
        // Sets without a usable sample aspect ratio are passed over, which also keeps the division
        // below away from 0.
        if (!sps || !sps->Vui || sps->Vui->sar_width == 0 || sps->Vui->sar_height == 0) continue;
        // Cropping offsets count chroma units, so they are scaled by the subsampling of the chroma
        // format: 2 by 2 for 4:2:0, 2 by 1 for 4:2:2, otherwise 1 by 1.
        static constexpr std::uint64_t Sub_Width[4] = {1, 2, 2, 1};
        static constexpr std::uint64_t Sub_Height[4] = {1, 2, 1, 1};
        // Separately coded colour planes are not subsampled, so they use the factors of index 0.
        // The mask keeps the index inside the tables.
        const std::uint8_t chroma = sps->separate_colour_plane_flag ? 0 : sps->chroma_format_idc & 3;
        const std::int64_t width =
            std::int64_t(sps->pic_width_in_luma_samples) -
            std::int64_t((std::uint64_t(sps->conf_win_left_offset) + sps->conf_win_right_offset) * Sub_Width[chroma]);
        // With 1088 lines, 4:2:0 and a bottom offset of 4, the height is 1088 - 4 * 2 = 1080. The
        // sum is made in 64 bits, and the signed result lets a crop larger than the picture show
        // up as a value the next test rejects.
        const std::int64_t height =
            std::int64_t(sps->pic_height_in_luma_samples) -
            std::int64_t((std::uint64_t(sps->conf_win_top_offset) + sps->conf_win_bottom_offset) * Sub_Height[chroma]);
        if (height > 0 && width > 0) {
            const double ratio = double(sps->Vui->sar_width) / sps->Vui->sar_height * double(width) / double(height);
            // Accepts 5 percent around 4:3 for shape 0 and around 16:9 for shape 1. A 1920x1080
            // picture with square samples gives 1.78 and thus shape 1; anything outside both
            // ranges stays 255.
            if (ratio >= 1.2666666666666666 && ratio < 1.4)
                shape = 0;
            else if (ratio >= 1.6888888888888887 && ratio < 1.8666666666666667)
                shape = 1;
        }
        // The first set with a sample aspect ratio decides, even if its ratio matched neither
        // shape.
        break;
    }
    // Gets the position and size before the skip below moves past the data.
    Feed_Sei_Afd(*this, shape, Getter_Position(), left);
    Skip_Bytes(Getter_Bytes_Left(), "afd_data");
}

void File_Hevc::Parse_Sei_Ga94() {
    Skip_CharCode4("GA94_identifier");
    std::uint8_t code = 0;
    Read_UInt8(code, "user_data_type_code");
    if (!Is_Element_Usable()) return;
    if (code == 3) {
        Captions_Present = true;
        Caption_Data_Seen = true;
        Detection_Limit_Full = No_Value;
        // The setting of the file, when there is one, takes precedence over the global one.
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        // Only ever raises the number of frames to parse; a larger value is kept, and so is any
        // value at a speed below 0.3.
        if (speed >= 0.3F && Frames_To_Parse < 512) Frames_To_Parse = 512;
        Trace_ElementInfo_Add_Text("DTVCC Transport");
        // What one picture's cc_data can hold is kept: the flags byte, em_data, 31 triplets and the marker.
        const std::uint64_t left = Getter_Bytes_Left();
        // The message comes ahead of the slices of its picture, so the display position is not
        // known yet. The block waits here until Parse_Slice_Segment_Header moves it into the
        // picture's slot.
        auto entry = std::make_unique<Hevc_Temporal_Reference>();
        entry->Caption = std::make_unique<Hevc_Caption_Block>();
        entry->Caption->Data.assign(Getter_Position(),
                                    Getter_Position() + std::min<std::uint64_t>(left, Caption_Block_Maximum));
        // A further caption message before that slice replaces the waiting block.
        Pending_Caption_Block = std::move(entry);
        // Skips the whole message, including bytes beyond the part that was kept.
        Skip_Bytes(left, "CC data");
    } else if (code == 9) {
        Parse_Sei_St2094_10();
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "GA94_reserved_user_data");
    }
}

void File_Hevc::Parse_Sei_St2094_10() {
    Trace_ElementInfo_Add_Text("SMPTE ST 2094-10");
    std::uint32_t app_identifier = 0, app_version = 0;
    Begin_BitReading();
    Read_ExpGolomb_Unsigned(app_identifier, "app_identifier");
    // Any other application uses a different syntax, so nothing is stored for it.
    if (app_identifier != 1) {
        End_BitReading();
        return;
    }
    Read_ExpGolomb_Unsigned(app_version, "app_version");
    bool coherency_fault = false;
    // The blocks are read for version 0 only; for other versions just the version number is used.
    if (app_version == 0) {
        bool refresh = false;
        Read_Bit_Flag(refresh, "metadata_refresh_flag");
        if (refresh) {
            std::uint32_t blocks = 0;
            Read_ExpGolomb_Unsigned(blocks, "num_ext_blocks");
            if (blocks != 0) {
                // The payload ends on a byte boundary, so the remaining bits modulo 8 are those
                // left in the current byte: with 61 remaining, 5 are skipped and 56 are left.
                if (Bit_Reader.Bits_Remaining % 8) Skip_Bits(Bit_Reader.Bits_Remaining % 8, "dm_alignment_zero_bits");
                // The block count comes from the stream and can be huge, so the loop also ends as
                // soon as the element can no longer be read.
                for (std::uint32_t k = 0; k < blocks && Is_Element_Usable(); ++k) {
                    Push_Element_Named("block");
                    std::uint32_t length = 0;
                    std::uint8_t level = 0;
                    Push_Element_Named("Header");
                    Read_ExpGolomb_Unsigned(length, "ext_block_length");
                    Read_Bits_UInt8(8, level, "ext_block_level");
                    if (Trace_Active)
                        Trace_FieldInfo_Add_String(level == 1   ? "Content Range"
                                                   : level == 2 ? "Trim Pass"
                                                   : level == 5 ? "Active Area"
                                                                : std::to_string(level));
                    Pop_Element();
                    const std::uint64_t block_bits = std::uint64_t(length) * 8;
                    // A block that claims more than is left is not entered. The element opened for
                    // it must be closed here, since the break bypasses the closing call at the end
                    // of the loop.
                    if (!Is_Element_Usable() || Bit_Reader.Bits_Remaining < block_bits) {
                        Pop_Element();
                        coherency_fault = true;
                        Mark_Data_Untrusted("Coherency");
                        break;
                    }
                    // The number of bits that must remain when the block is done. With 500 left
                    // and a length of 5 bytes, it is 460.
                    const std::uint64_t end = Bit_Reader.Bits_Remaining - block_bits;
                    const auto skip12 = [this](std::initializer_list<const char*> names) {
                        for (const char* name : names)
                            Skip_Bits_UInt16(12, name);
                    };
                    switch (level) {
                    case 1:
                        // The limits are the sums of the field widths: 3 * 12 = 36 here, 6 * 12 +
                        // 3 = 75 for level 2, 2 * 12 = 24 for level 4 and 4 * 13 = 52 for level 5.
                        // A shorter block has none of its fields read and is skipped whole below.
                        if (block_bits >= 36) skip12({"min_PQ", "max_PQ", "avg_PQ"});
                        break;
                    case 2:
                        if (block_bits >= 75) {
                            skip12({"target_max_PQ", "trim_slope", "trim_offset", "trim_power", "trim_chroma_weight",
                                    "trim_saturation_gain"});
                            Skip_Bits_UInt8(3, "ms_weight");
                        }
                        break;
                    case 3:
                        if (block_bits >= 36) skip12({"min_PQ_offset", "max_PQ_offset", "avg_PQ_offset"});
                        break;
                    case 4:
                        if (block_bits >= 24) skip12({"TF_PQ_mean", "TF_PQ_stdev"});
                        break;
                    case 5:
                        if (block_bits >= 52)
                            for (const char* name : {"active_area_left_offset", "active_area_right_offset",
                                                     "active_area_top_offset", "active_area_bottom_offset"})
                                Skip_Bits_UInt16(13, name);
                        break;
                    default:
                        break;
                    }
                    // Brings the reader to the declared end of the block whatever was read, so the
                    // next header starts at the right bit. A level 1 block of 40 bits uses 36 and
                    // leaves 4 for alignment; 8 or more left over are shown as unknown.
                    if (Bit_Reader.Bits_Remaining > end) {
                        const std::uint64_t rest = Bit_Reader.Bits_Remaining - end;
                        Skip_Bits(rest, rest < 8 ? "dm_alignment_zero_bits" : "(Unknown)");
                    }
                    Pop_Element();
                }
                if (!coherency_fault && Bit_Reader.Bits_Remaining % 8)
                    Skip_Bits(Bit_Reader.Bits_Remaining % 8, "dm_alignment_zero_bits");
            }
        }
    }
    End_BitReading();
    // The format is noted even when the blocks were faulty, but the version is added only if the
    // element is still readable.
    if (Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_St2094_10).empty()) {
        Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_St2094_10) = u"SMPTE ST 2094-10";
        if (Is_Element_Usable()) Hdr_Entry(Hevc_Hdr_Format_Version, Hevc_Hdr_St2094_10) = Hevc_Number(app_version);
    }
    // Both ways of running short lead to the same report: a block longer than the remaining data,
    // and a read past the end of the element.
    if (coherency_fault || !Is_Element_Usable()) {
        Fill_Field_By_Name(StreamKind::Video, 0, "ConformanceErrors", u"1", true);
        Fill_Field_By_Name(StreamKind::Video, 0, "ConformanceErrors SMPTE_ST_2049_CVT", u"1", true);
        Fill_Field_By_Name(StreamKind::Video, 0, "ConformanceErrors SMPTE_ST_2049_CVT Coherency",
                           u"Bitstream parsing ran out of data to read before the end of the syntax was reached, "
                           u"most probably the bitstream is malformed",
                           true);
    }
}

void File_Hevc::Parse_Sei_Sl_Hdr() {
    Trace_ElementInfo_Add_Text("SL-HDR message");
    std::uint8_t mode_minus1 = 0, major = 0, minor = 0, payload_mode = 0;
    bool cancel = false, coded = false, target = false, source = false;
    Begin_BitReading();
    Read_Bits_UInt8(4, mode_minus1, "sl_hdr_mode_value_minus1");
    Read_Bits_UInt8(4, major, "sl_hdr_spec_major_version_idc");
    Read_Bits_UInt8(7, minor, "sl_hdr_spec_minor_version_idc");
    Read_Bit_Flag(cancel, "sl_hdr_cancel_flag");
    // A cancel message carries no further fields. The entries filled by an earlier message stay as
    // they are.
    if (cancel) {
        End_BitReading();
        return;
    }
    Skip_Bit_Flag("sl_hdr_persistence_flag");
    Read_Bit_Flag(coded, "coded_picture_info_present_flag");
    Read_Bit_Flag(target, "target_picture_info_present_flag");
    Read_Bit_Flag(source, "src_mdcv_info_present_flag");
    Skip_Bit_Flag("sl_hdr_extension_present_flag");
    Read_Bits_UInt8(3, payload_mode, "sl_hdr_payload_mode");
    End_BitReading();
    // The optional groups follow in this fixed order, each announced by its flag. They are not
    // stored, but they must be skipped exactly for the fields after them to line up.
    if (coded) {
        Skip_UInt8("coded_picture_primaries");
        Skip_UInt16_BE("coded_picture_max_luminance");
        Skip_UInt16_BE("coded_picture_min_luminance");
    }
    if (target) {
        Skip_UInt8("target_picture_primaries");
        Skip_UInt16_BE("target_picture_max_luminance");
        Skip_UInt16_BE("target_picture_min_luminance");
    }
    Mastering_Display_Values values;
    if (source) {
        // Each pass reads the x and y of one primary, so the six values are stored as three pairs.
        for (std::size_t k = 0; k < 6; k += 2) {
            Read_UInt16_BE(values.primaries[k], "src_mdcv_primaries_x");
            Read_UInt16_BE(values.primaries[k + 1], "src_mdcv_primaries_y");
        }
        std::uint16_t max_luminance = 0, min_luminance = 0;
        Read_UInt16_BE(values.white_x, "src_mdcv_ref_white_x");
        Read_UInt16_BE(values.white_y, "src_mdcv_ref_white_y");
        Read_UInt16_BE(max_luminance, "src_mdcv_max_mastering_luminance");
        Read_UInt16_BE(min_luminance, "src_mdcv_min_mastering_luminance");
        // The maximum is coded in units 10000 times larger than the minimum, so it is scaled to
        // the same unit: 1000 becomes 10000000. The largest 16-bit value still fits in 32 bits.
        values.max_luminance = std::uint32_t(max_luminance) * 10000;
        values.min_luminance = min_luminance;
    }
    // These values are not stored, but they lie before the coefficients needed below.
    for (int k = 0; k < 4; ++k)
        Skip_UInt16_BE("matrix_coefficient_value");
    for (int k = 0; k < 2; ++k)
        Skip_UInt16_BE("chroma_to_luma_injection");
    std::uint8_t k_coefficients[3] = {0, 0, 0};
    for (std::uint8_t& value : k_coefficients)
        Read_UInt8(value, "k_coefficient_value");
    // All fields are read before this test, so the trace shows repeated messages too, while the
    // stored description stays that of the first complete one.
    if (!Is_Element_Usable() || !Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_Sl_Hdr).empty()) return;

    // The mode is coded as one less than its number: 0 stands for SL-HDR1.
    const std::string mode = "SL-HDR" + std::to_string(mode_minus1 + 1);
    const std::string version = std::to_string(major) + "." + std::to_string(minor);
    // One coefficient other than 0 is enough to mark the message as constant luminance. The texts
    // mention this only for SL-HDR1.
    const bool constant = k_coefficients[0] != 0 || k_coefficients[1] != 0 || k_coefficients[2] != 0;
    Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_Sl_Hdr) = Hevc_Wide(mode);
    Hdr_Entry(Hevc_Hdr_Format_Version, Hevc_Hdr_Sl_Hdr) = Hevc_Wide(version);
    if (source)
        Format_Mastering_Display_Text(Hdr_Entry(Hevc_Hdr_Mastering_Primaries, Hevc_Hdr_Sl_Hdr),
                                      Hdr_Entry(Hevc_Hdr_Mastering_Luminance, Hevc_Hdr_Sl_Hdr), values, false);
    std::string settings = payload_mode > 1    ? "Payload Mode " + std::to_string(payload_mode)
                           : payload_mode == 1 ? "Table-based"
                                               : "Parameter-based";
    if (mode_minus1 == 0) settings += constant ? ", constant" : ", non-constant";
    Hdr_Entry(Hevc_Hdr_Format_Settings, Hevc_Hdr_Sl_Hdr) = Hevc_Wide(settings);
    // For mode 0, version 1.0, payload mode 0 and all coefficients 0, the settings read
    // "Parameter-based, non-constant" and this summary "SL-HDR1 NCL specVersion=1.0
    // payloadMode=0".
    std::string summary = mode;
    if (mode_minus1 == 0) summary += constant ? " CL" : " NCL";
    summary += " specVersion=" + version + " payloadMode=" + std::to_string(payload_mode);
    EtsiTS103433_Text = Hevc_Wide(summary);
}

void File_Hevc::Parse_Sei_St2094_40() {
    Trace_ElementInfo_Add_Text("SMPTE ST 2094 App 4");
    std::uint8_t application_version = 0;
    bool compatible = false, tone_mapping = false;
    Parse_St2094_App4_Metadata(application_version, compatible, tone_mapping);
    // As with the other formats, the metadata is parsed each time but stored only from the first
    // complete message.
    if (!Is_Element_Usable() || !Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_St2094_40).empty()) return;
    Hdr_Entry(Hevc_Hdr_Format, Hevc_Hdr_St2094_40) = u"SMPTE ST 2094 App 4";
    Hdr_Entry(Hevc_Hdr_Format_Version, Hevc_Hdr_St2094_40) = Hevc_Number(application_version);
    // Without the compatible result only format and version are given. With it, the presence of
    // tone mapping separates Profile B from Profile A.
    if (compatible)
        Hdr_Entry(Hevc_Hdr_Format_Compatibility, Hevc_Hdr_St2094_40) =
            tone_mapping ? u"HDR10+ Profile B" : u"HDR10+ Profile A";
}

} // namespace orbicle
