// The Dolby Vision configuration record of containers ('dvcC', 'dvvC', Matroska block additions, the transport
// stream descriptor) and the crosscheck of a container's HDR format texts with those of the stream it carries.
#include "framework/File__Analyze.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Hdr_Metadata.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

// Reads a Dolby Vision configuration record into HDR format fields and compares such fields from a
// container with those of the stream inside it. Parse_DolbyVision_Configuration either stores its
// texts in a map for a stream that is created later or writes them to the last video stream.
// Crosscheck_DolbyVision_Configuration works on those texts, reports contradictions as conformance
// messages and writes merged lists back. The fields are parallel lists joined by " / ": the item
// at one position in each field belongs to the format at that position in HDR_Format, and both
// functions rely on this alignment.
constexpr StreamKind Video = StreamKind::Video;

// Indexed by the 2-bit dv_md_compression. Value 2 has no name and leaves the field empty.
constexpr const char16_t* Compression_Names[] = {u"None", u"Limited", nullptr, u"Extended"};
// Indexed by dv_bl_signal_compatibility_id. Null entries and ids past the table are shown as a
// number: 4 gives "HLG", 3 gives "3". Id 0 gives no text at all.
constexpr const char16_t* Compatibility_Names[] = {nullptr, u"HDR10", u"SDR", nullptr, u"HLG", nullptr, u"Blu-ray"};

// Field names in the order of the container and stream arrays handed to the crosscheck; an index
// into one is an index into the others.
constexpr const char* Hdr_Fields[9] = {"HDR_Format",          "HDR_Format/String",      "HDR_Format_Commercial",
                                       "HDR_Format_Version",  "HDR_Format_Profile",     "HDR_Format_Level",
                                       "HDR_Format_Settings", "HDR_Format_Compression", "HDR_Format_Compatibility"};
// Positions in Hdr_Fields; they must be changed together with it.
constexpr std::size_t Field_Profile = 4, Field_Settings = 6, Field_Compatibility = 8;

// Pads with leading zeros up to the given number of digits and never shortens: 8 with two digits
// becomes "08", while 10 stays "10".
vosk::WideString Number(std::uint64_t value, unsigned digits = 1) {
    vosk::WideString text;
    text.Format_Int64u(value);
    while (text.size() < digits)
        text.insert(text.begin(), u'0');
    return text;
}

// Keeps empty items, so positions survive: a text without the separator gives one item, and an
// empty text gives one empty item. The separator must not be empty, or the search would never
// advance.
std::vector<vosk::WideString> Split(const vosk::WideString& text, const char16_t* separator) {
    std::vector<vosk::WideString> items;
    const std::size_t width = std::char_traits<char16_t>::length(separator);
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        items.push_back(text.substr(from, at == vosk::WideString::npos ? vosk::WideString::npos : at - from));
        if (at == vosk::WideString::npos) break;
        from = at + width;
    }
    return items;
}
// Unlike Split, gives no items for an empty text, so that the list's size is the number of
// formats.
std::vector<vosk::WideString> Split_List(const vosk::WideString& text) {
    if (text.empty()) return {};
    return Split(text, u" / ");
}
vosk::WideString Join(const std::vector<vosk::WideString>& items, const char16_t* separator) {
    vosk::WideString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += separator;
        text += items[i];
    }
    return text;
}
// Returns the list's size when nothing matches; callers compare the result with the size before
// using it as an index.
std::size_t Find(const std::vector<vosk::WideString>& list, const char16_t* text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return i;
    return list.size();
}
bool Contains(const std::vector<vosk::WideString>& list, const vosk::WideString& text) {
    for (const vosk::WideString& item : list)
        if (item == text) return true;
    return false;
}
vosk::WideString Ascii(const char* text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

} // namespace

// Takes what follows the first dot and writes it again without leading zeros, so a text ending in
// ".08" gives "8" and can be compared as text. Without a dot the result is empty, which the
// crosscheck takes as not known.
vosk::WideString Get_DolbyVision_Profile_Number(const vosk::WideString& text) {
    const std::size_t dot = text.find(u'.');
    if (dot == vosk::WideString::npos) return {};
    return Number(vosk::WideString(text.substr(dot + 1)).Parse_Int8u());
}

// Compares whole parts between the plus signs, so the "BL" and "RPU" of "BL+RPU" do not count,
// while "BL+EL+RPU" does.
bool Has_DolbyVision_Enhancement_Layer(const vosk::WideString& settings) {
    for (const vosk::WideString& part : Split(settings, u"+"))
        if (part == u"EL" || part == u"MEL" || part == u"FEL") return true;
    return false;
}

// Reads the record first and fills fields only if it was read without trouble. descriptor_form
// selects the transport stream layout, and a non-null field_map collects the values instead of
// writing them to a stream.
void File__Analyze::Parse_DolbyVision_Configuration(bool descriptor_form,
                                                    std::map<std::string, vosk::WideString>* field_map) {
    Label_Element("Dolby Vision Configuration");
    std::uint8_t major = 0, minor = 0, profile = 0, level = 0, compatibility = 0, compression = 0;
    bool rpu = false, el = false, bl = false;
    Read_UInt8(major, "dv_version_major");
    // For other major versions the layout is not assumed: the rest is skipped, and only the format
    // name and the major number are reported.
    const bool known = major >= 1 && major <= 3;
    if (known) {
        Read_UInt8(minor, "dv_version_minor");
        Begin_BitReading();
        // Remembered to work out below how many bits the fields took, which depends on the form
        // and on where the data ends.
        const std::uint64_t start = Bit_Reader.Bits_Remaining;
        Read_Bits_UInt8(7, profile, "dv_profile");
        Read_Bits_UInt8(6, level, "dv_level");
        Read_Bit_Flag(rpu, "rpu_present_flag");
        Read_Bit_Flag(el, "el_present_flag");
        Read_Bit_Flag(bl, "bl_present_flag");
        // The descriptor carries these 16 bits only when the base layer is not in this stream.
        // Reading them in any other case would shift the compatibility id that follows.
        if (descriptor_form && !bl && Is_Element_Usable()) {
            Skip_Bits_UInt16(13, "dependency_pid");
            Skip_Bits_UInt8(3, "reserved");
        }
        // A record may stop before this point; the id and the compression then stay 0.
        if (Bit_Reader.Bits_Remaining && Is_Element_Usable()) {
            Read_Bits_UInt8(4, compatibility, "dv_bl_signal_compatibility_id");
            Read_Bits_UInt8(2, compression, "dv_md_compression");
        }
        // The part after the two version bytes is at most 176 bits, or 22 bytes. With 16 bits of
        // profile, level and flags plus 6 for compatibility and compression, 22 are used and 154
        // are reserved. A shorter record limits the skip to what is left.
        const std::uint64_t used = start - Bit_Reader.Bits_Remaining;
        if (used < 176 && Bit_Reader.Bits_Remaining && Is_Element_Usable()) {
            const std::uint64_t rest = 176 - used;
            Skip_Bits(rest < Bit_Reader.Bits_Remaining ? rest : Bit_Reader.Bits_Remaining, "reserved");
        }
        End_BitReading();
    }
    if (Element_Read_Offset < Element_Data_Size && Is_Element_Usable())
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    // Nothing has been stored up to here, so a damaged record leaves the fields untouched.
    if (!Is_Element_Usable()) return;

    vosk::WideString version = Number(major);
    vosk::WideString profile_text, level_text, settings, compression_text, compatibility_text;
    if (known) {
        version += u".";
        version += Number(minor);
        Append_DolbyVision_Codec_Prefix(profile_text, profile);
        profile_text += u".";
        // Two digits are needed: the crosscheck recognises profile 5 by the ending ".05".
        profile_text += Number(profile, 2);
        level_text = Number(level, 2);
        // Each present layer adds its name and a plus sign, and the last sign is then removed. At
        // least one was added because rpu or el is set: bl and rpu give "BL+RPU+", then "BL+RPU".
        if (rpu || el) {
            if (bl) settings += u"BL+";
            if (el) settings += u"EL+";
            if (rpu) settings += u"RPU+";
            settings.pop_back();
        } else if (bl) {
            settings = u"BL";
        }
        if (compression < std::size(Compression_Names) && Compression_Names[compression])
            compression_text = Compression_Names[compression];
        if (compatibility)
            compatibility_text = compatibility < std::size(Compatibility_Names) && Compatibility_Names[compatibility]
                                     ? vosk::WideString(Compatibility_Names[compatibility])
                                     : Number(compatibility);
    }

    // Without a map the values belong to the most recently created video stream; if there is none
    // they are dropped.
    const std::uint64_t video_count = Count_Streams(Video);
    if (field_map) {
        // The stream the descriptor describes comes later: its values wait, each replacing an earlier one.
        const std::pair<const char*, const vosk::WideString*> values[] = {
            {"HDR_Format_Version", &version},   {"HDR_Format_Profile", &profile_text},
            {"HDR_Format_Level", &level_text},  {"HDR_Format_Compression", &compression_text},
            {"HDR_Format_Settings", &settings}, {"HDR_Format_Compatibility", &compatibility_text}};
        (*field_map)["HDR_Format"] = u"Dolby Vision";
        // An empty value leaves an earlier entry in the map, except that the settings of a known
        // version are stored even when empty, so that layers from an earlier descriptor do not
        // linger.
        for (const auto& [name, value] : values)
            if (!value->empty() || (known && std::string_view(name) == "HDR_Format_Settings"))
                (*field_map)[name] = *value;
    } else if (video_count) {
        // The entry's values go to its own place in the lists, whatever HDR formats the stream lists already.
        Fill_Hdr_Format_Entry(*this, Video, video_count - 1, u"Dolby Vision",
                              {{"HDR_Format_Version", version},
                               {"HDR_Format_Profile", profile_text},
                               {"HDR_Format_Level", level_text},
                               {"HDR_Format_Settings", settings},
                               {"HDR_Format_Compression", compression_text},
                               {"HDR_Format_Compatibility", compatibility_text}});
    }
    if (!known) return;
    // Profile 5 implies its own colour description. It is filled in only when all three fields are
    // empty, so that it is never mixed with values already present.
    if (profile == 5 && video_count) {
        const std::uint64_t position = video_count - 1;
        if (Query_Field_By_Name(Video, position, "colour_primaries").empty() &&
            Query_Field_By_Name(Video, position, "transfer_characteristics").empty() &&
            Query_Field_By_Name(Video, position, "matrix_coefficients").empty()) {
            Fill_Field_By_Name(Video, position, "colour_primaries", Ascii(Get_Colour_Primaries_Name(9)));
            Fill_Field_By_Name(Video, position, "transfer_characteristics",
                               Ascii(Get_Transfer_Characteristics_Name(16)));
            Fill_Field_By_Name(Video, position, "matrix_coefficients", Ascii(Get_Matrix_Coefficients_Name(15)));
        }
    }
}

// Each array holds the nine texts in the order of Hdr_Fields. Mismatches are reported and the two
// sides merged first; after that the stream's colour signalling is checked against a container
// profile of 5.
void File__Analyze::Crosscheck_DolbyVision_Configuration(std::uint64_t position, const vosk::WideString (&container)[9],
                                                         const vosk::WideString (&stream)[9],
                                                         const vosk::WideString& stream_colour_range,
                                                         const vosk::WideString& stream_matrix_coefficients) {
    const std::vector<vosk::WideString> a = Split_List(container[0]);
    const std::vector<vosk::WideString> b = Split_List(stream[0]);
    // Positions of the Dolby Vision entry in the container's and the stream's lists. They may
    // differ, so e indexes only container items and m only stream items.
    const std::size_t e = Find(a, u"Dolby Vision");
    const std::size_t m = Find(b, u"Dolby Vision");
    const bool dv_in_a = e < a.size(), dv_in_b = m < b.size();

    // A lambda, so that its early returns end the merge alone and the profile 5 checks below still
    // run.
    auto merge = [&]() {
        // Equal lists without Dolby Vision leave nothing to compare or combine.
        if (container[0] == stream[0] && !dv_in_a) return;
        std::vector<vosk::WideString> c[9], s[9];
        for (std::size_t f = 0; f < 9; ++f) {
            c[f] = Split_List(container[f]);
            // Missing trailing items become empty ones, so every field has one item per format and
            // can be indexed with e, or with m on the stream's side.
            c[f].resize(a.size());
            s[f] = Split_List(stream[f]);
            s[f].resize(b.size());
        }
        // With Dolby Vision on one side at most there is nothing to compare. If the stream already
        // lists every container format, the merge would add nothing; otherwise the lists are
        // combined below.
        if (!dv_in_a || !dv_in_b) {
            bool all_in_b = true;
            for (const vosk::WideString& item : a)
                if (!Contains(b, item)) all_in_b = false;
            if (all_in_b) return;
        } else {
            const vosk::WideString cp = Get_DolbyVision_Profile_Number(c[Field_Profile][e]);
            const vosk::WideString sp = Get_DolbyVision_Profile_Number(s[Field_Profile][m]);
            const std::uint8_t n = cp.Parse_Int8u();
            vosk::WideString expected;
            // For these profiles the stream is expected to show the same number. Profile 20 is
            // expected to appear as 5 without a compatibility text and as 8 with one. Any other
            // number leaves expected empty and is not compared.
            if (n == 4 || n == 5 || n == 7 || n == 8 || n == 10) expected = cp;
            if (n == 20) expected = c[Field_Compatibility][e].empty() ? u"5" : u"8";
            if (!expected.empty() && !sp.empty() && expected != sp) {
                std::string text = "Dolby Vision configuration dv_profile ";
                text += cp.Encode_Utf8();
                text += " does not match Dolby Vision RPU profile ";
                text += sp.Encode_Utf8();
                Add_Conformance_Message("Crosscheck DolbyVisionConfiguration dv_profile", text, 0, Video, position);
            }
            const vosk::WideString& cs = c[Field_Settings][e];
            const vosk::WideString& ss = s[Field_Settings][m];
            // An empty text means the layers are not known on that side, which is not a
            // contradiction.
            if (!cs.empty() && !ss.empty()) {
                const bool c_el = Has_DolbyVision_Enhancement_Layer(cs), s_el = Has_DolbyVision_Enhancement_Layer(ss);
                if (c_el != s_el) {
                    std::string text = "Dolby Vision configuration el_present_flag ";
                    text += c_el ? "1" : "0";
                    text += " does not match Dolby Vision RPU ";
                    text += s_el ? "with" : "without";
                    text += " enhancement layer";
                    Add_Conformance_Message("Crosscheck DolbyVisionConfiguration el_present_flag", text, 0, Video,
                                            position);
                }
            }
            for (std::size_t f = 0; f < 9; ++f) {
                // The two skipped fields, HDR_Format/String and HDR_Format_Commercial, are neither
                // merged nor written here.
                if (f == 1 || f == 2) continue;
                // The container's value has priority, and the stream only fills gaps.
                if (c[f][e].empty()) {
                    c[f][e] = s[f][m];
                } else if (f == Field_Settings && !s[f][m].empty()) {
                    // The container can only say "EL", while the stream may know which kind it is.
                    // "BL+EL+RPU" merged with "BL+FEL+RPU" becomes "BL+FEL+RPU"; the other parts
                    // are kept.
                    std::vector<vosk::WideString> parts = Split(c[f][e], u"+");
                    for (vosk::WideString& part : parts)
                        if (part == u"EL")
                            for (const vosk::WideString& layer : Split(s[f][m], u"+"))
                                if (layer == u"MEL" || layer == u"FEL") part = layer;
                    c[f][e] = Join(parts, u"+");
                }
            }
        }
        for (std::size_t f = 0; f < 9; ++f) {
            if (f == 1 || f == 2) continue;
            // Formats found only in the stream are appended to every field, so the lists stay
            // aligned: "Dolby Vision" merged with "Dolby Vision / HDR10" takes on the second item.
            for (std::size_t j = 0; j < b.size(); ++j)
                if (!Contains(a, b[j])) c[f].push_back(s[f][j]);
            const vosk::WideString joined = Join(c[f], u" / ");
            // Each separator is 3 characters long, so a joined text no longer than its separators
            // consists of empty items alone. Three empty items join to 6 characters, equal to 3 *
            // 2, and the field is not written.
            const std::size_t separators = c[f].empty() ? 0 : 3 * (c[f].size() - 1);
            if (joined.size() > separators) Fill_Field_By_Name(Video, position, Hdr_Fields[f], joined, true);
        }
    };
    // With one side empty there is nothing to merge.
    if (!container[0].empty() && !stream[0].empty()) merge();

    if (!dv_in_a) return;
    std::vector<vosk::WideString> profiles = Split_List(container[Field_Profile]);
    // The profile list can be shorter than the format list; padding it makes e a valid index.
    profiles.resize(a.size());
    const vosk::WideString& profile = profiles[e];
    // The length test comes first because the start position would wrap around for texts under 3
    // characters.
    if (profile.size() >= 3 && profile.compare(profile.size() - 3, 3, u".05") == 0) {
        // Only an explicit "Limited" is reported; an unknown range stays silent, as does an empty
        // matrix text below.
        if (stream_colour_range == u"Limited")
            Add_Conformance_Message("Crosscheck DolbyVisionConfiguration dv_profile",
                                    "Dolby Vision configuration dv_profile 5 does not permit HEVC VUI "
                                    "video_full_range_flag 0",
                                    0, Video, position);
        if (!stream_matrix_coefficients.empty() && stream_matrix_coefficients != u"IPT-PQ-C2") {
            std::string text = "Dolby Vision configuration dv_profile 5 does not permit HEVC VUI matrix_coeffs ";
            text += stream_matrix_coefficients.Encode_Utf8();
            Add_Conformance_Message("Crosscheck DolbyVisionConfiguration dv_profile", text, 0, Video, position);
        }
    }
}

} // namespace orbicle
