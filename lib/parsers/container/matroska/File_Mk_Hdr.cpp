// HDR metadata of Matroska video: the ITU-T T.35 payloads of BlockAdditional elements (BlockAddID 4), HDR10+ as
// SMPTE ST 2094-40 application 4 and HDR Vivid as T/UWA 005, and the mastering display of the Colour element. Each
// source keeps its own slot of Hdr_Fields; at the end the slots are resolved into Video stream 0, after the Dolby
// Vision configuration that a block addition mapping gave the stream while the track was read.
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/Field_Rows.h"
#include "parsers/shared/Hdr_Metadata.h"
#include "parsers/container/matroska/File_Mk.h"

#include "Byte_Order.h"

#include <vector>

namespace orbicle {

namespace {

// A mapping stored for this id is looked up first, so these payloads are read as T.35 only on a
// track without a parser under id 4.
constexpr std::uint64_t BlockAddID_T35 = 4;
// The slot numbers index the three-element arrays in Hdr_Fields and set the order of the joined
// text. Conclude_Hdr_Fields relies on the mastering display being last: it can head the list of
// filled slots only when neither dynamic format was found.
constexpr std::size_t Slot_St2094 = 0, Slot_HdrVivid = 1, Slot_Mastering = 2;

// The row number is both the key into Hdr_Fields and the place of the field in the Video stream,
// so rows can be compared by order as well as looked up.
std::uint64_t Video_Row(const char* name) {
    return Field_Rows::Of(StreamKind::Video).Find(name);
}

} // namespace

// The id is matched in two steps: a parser that Create_BlockAddition_Parser stored for this track
// and id takes the whole payload, and only then is the id tried as T.35. What the T.35 branch
// finds goes into Hdr_Fields and reaches the stream in Conclude_Hdr_Fields.
void File_Mk::Read_BlockAdditional() {
    if (BlockAddID_Current == No_Value) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    const auto track = Tracks.find(TrackNumber_Current);
    if (track != Tracks.end()) {
        const auto mapping = track->second.BlockAdditionMappings.find(BlockAddID_Current);
        if (mapping != track->second.BlockAdditionMappings.end() && mapping->second) {
            Feed_Element_Rest_To_Sub_Parser(mapping->second.get());
            return;
        }
    }
    if (BlockAddID_Current != BlockAddID_T35) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }

    Trace_ElementInfo_Add_Text("user_data_registered_itu_t_t35");
    std::uint8_t country = 0;
    Read_UInt8(country, "itu_t_t35_country_code");
    std::uint16_t provider = 0, oriented = 0;
    // Each code gives meaning to the next one, so the following code is read only after the one
    // before it matched.
    switch (country) {
    case 0x26: // China: T/UWA 005
        Read_UInt16_BE(provider, "itu_t_t35_terminal_provider_code");
        if (provider != 0x0004) break;
        Read_UInt16_BE(oriented, "itu_t_t35_terminal_provider_oriented_code");
        if (oriented == 0x0005) Parse_HdrVivid();
        break;
    case 0xB5: { // United States: SMPTE ST 2094-40
        Read_UInt16_BE(provider, "itu_t_t35_terminal_provider_code");
        if (provider != 0x003C) break;
        Read_UInt16_BE(oriented, "itu_t_t35_terminal_provider_oriented_code");
        if (oriented != 0x0001) break;
        std::uint8_t application = 0;
        Read_UInt8(application, "application_identifier");
        if (application == 4) Parse_St2094_App4();
        break;
    }
    default:
        break;
    }
}

// The dynamic values are walked for the trace only; the result is the format name and its version.
// The walk still has to follow the exact bit widths, because the slot is filled only if the
// element is usable after the last field.
void File_Mk::Parse_HdrVivid() {
    Trace_ElementInfo_Add_Text("T/UWA 005 (HDR Vivid)");
    std::uint8_t system_start_code = 0;
    Read_UInt8(system_start_code, "system_start_code");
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
        bool more = false;
        Read_Bit_Flag(more, "tone_mapping_param_enable_num");
        // The flag holds the count less one: 0 gives one parameter set, 1 gives two.
        for (int i = 0; i <= int(more); ++i) {
            Push_Element_Named("tone_mapping_param");
            Skip_Bits_UInt16(12, "targeted_system_display_maximum_luminance_pq");
            bool base = false;
            Read_Bit_Flag(base, "base_enable_flag");
            // The ten base parameters take 64 bits together, present or absent as a block.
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
                bool splines = false;
                Read_Bit_Flag(splines, "3Spline_enable_num");
                // Again a count less one, so an enabled spline section holds one or two splines.
                for (int j = 0; j <= int(splines); ++j) {
                    Push_Element_Named("3Spline");
                    std::uint8_t mode = 0;
                    Read_Bits_UInt8(2, mode, "3Spline_TH_enable_mode");
                    // Only modes 0 and 2 carry the extra 8-bit value: a spline takes 50 bits with
                    // it and 42 without. A wrong choice here would shift every later field.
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
        // Unlike the two counts above, this one is direct: 0 reads no gain, and the 3 bits allow
        // at most 7.
        Read_Bits_UInt8(3, gains, "color_saturation_enable_num");
        for (std::uint8_t i = 0; i < gains; ++i)
            Skip_Bits_UInt8(8, "color_saturation_enable_gain");
    }
    End_BitReading();

    if (!Is_Element_Usable()) return;
    std::array<vosk::WideString, 3>& format = Hdr_Fields[Video_Row("HDR_Format")];
    // Many blocks can carry such a payload; the first usable one fills the slot and later ones
    // change nothing.
    if (!format[Slot_HdrVivid].empty()) return;
    format[Slot_HdrVivid] = u"HDR Vivid";
    Hdr_Fields[Video_Row("HDR_Format_Version")][Slot_HdrVivid] = vosk::Make_WideString_Int64u(system_start_code);
}

// Works like Parse_HdrVivid, with the shared metadata parser doing the bit reading: the first
// usable payload fills the slot, later ones are only parsed.
void File_Mk::Parse_St2094_App4() {
    Trace_ElementInfo_Add_Text("SMPTE ST 2094 App 4");
    std::uint8_t version = 0;
    bool compatible = false, tone_mapping = false;
    Parse_St2094_App4_Metadata(version, compatible, tone_mapping);
    if (!Is_Element_Usable()) return;
    std::array<vosk::WideString, 3>& format = Hdr_Fields[Video_Row("HDR_Format")];
    if (!format[Slot_St2094].empty()) return;
    format[Slot_St2094] = u"SMPTE ST 2094 App 4";
    Hdr_Fields[Video_Row("HDR_Format_Version")][Slot_St2094] = vosk::Make_WideString_Int64u(version);
    // Without compatibility the text stays empty, yet the slot keeps its place in the joined list.
    if (compatible)
        Hdr_Fields[Video_Row("HDR_Format_Compatibility")][Slot_St2094] =
            tone_mapping ? u"HDR10+ Profile B" : u"HDR10+ Profile A";
}

void File_Mk::Read_BlockAddIDExtraData() {
    // The position test holds only for the newest Video stream: with two of them the last position
    // is 1, and 1 + 1 equals the count. Values of a second segment are turned away by
    // Takes_First_Segment_Values.
    const bool dolby_vision =
        BlockAddIDType_Current == vosk::Four_CC("dvcC") || BlockAddIDType_Current == vosk::Four_CC("dvvC");
    // The record describes the track's Video stream, the last one made; a mapping read before the track's type
    // has no stream to describe yet.
    if (!dolby_vision || !Takes_First_Segment_Values() || Last_Stream_Kind != StreamKind::Video ||
        Last_Stream_Position + 1 != Count_Streams(StreamKind::Video)) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Parse_DolbyVision_Configuration(false);
}

// Has to run after the blocks and the track's mappings were read, since it merges their results.
// It first turns the track's mastering display into the third slot, then writes each row of
// Hdr_Fields to Video stream 0.
void File_Mk::Conclude_Hdr_Fields(Mk_Track& track) {
    // The track keeps green, blue, red and the white point in steps of 0.00002, minimum then maximum luminance in
    // steps of 0.0001 cd/m2; all ones stands for a value the file did not give.
    Mastering_Display_Values values;
    // Clamping comes before the narrowing cast: 0x10000 would otherwise become 0, a valid
    // coordinate, while 0xFFFF keeps the meaning "not given".
    for (std::size_t i = 0; i < 6; ++i)
        values.primaries[i] = track.MasteringDisplay_Primaries[i] > 0xFFFF
                                  ? 0xFFFF
                                  : static_cast<std::uint16_t>(track.MasteringDisplay_Primaries[i]);
    values.white_x = track.MasteringDisplay_Primaries[6] > 0xFFFF
                         ? 0xFFFF
                         : static_cast<std::uint16_t>(track.MasteringDisplay_Primaries[6]);
    values.white_y = track.MasteringDisplay_Primaries[7] > 0xFFFF
                         ? 0xFFFF
                         : static_cast<std::uint16_t>(track.MasteringDisplay_Primaries[7]);
    values.min_luminance = track.MasteringDisplay_Luminance[0];
    values.max_luminance = track.MasteringDisplay_Luminance[1];
    vosk::WideString& primaries = Hdr_Fields[Video_Row("MasteringDisplay_ColorPrimaries")][Slot_Mastering];
    vosk::WideString& luminance = Hdr_Fields[Video_Row("MasteringDisplay_Luminance")][Slot_Mastering];
    Format_Mastering_Display_Text(primaries, luminance, values, false);
    if (!primaries.empty() || !luminance.empty()) {
        std::array<vosk::WideString, 3>& format = Hdr_Fields[Video_Row("HDR_Format")];
        if (format[Slot_Mastering].empty()) {
            format[Slot_Mastering] = u"SMPTE ST 2086";
            Hdr_Fields[Video_Row("HDR_Format_Compatibility")][Slot_Mastering] = u"HDR10";
        }
    }

    // The mastering rows above were created by the lookup even if they stayed empty, so the
    // presence of the format row decides whether there is anything to show.
    const auto format = Hdr_Fields.find(Video_Row("HDR_Format"));
    if (format == Hdr_Fields.end()) return;
    // Filled slots in ascending order. Every row below is built from this one list, which keeps
    // version and compatibility aligned with their format name.
    std::vector<std::size_t> mask;
    for (std::size_t slot = 0; slot < 3; ++slot)
        if (!format->second[slot].empty()) mask.push_back(slot);
    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    const std::uint64_t compatibility_row = Video_Row("HDR_Format_Compatibility");
    // Entries the stream lists already (the Dolby Vision configuration of a block addition mapping): the slots'
    // entries follow them, each companion text at its entry's place.
    const auto items_of = [this](std::uint64_t row) {
        return completion::Split_Items(Query_Field_By_Index(StreamKind::Video, 0, row), u" / ");
    };
    // Counted once before the loop, because the loop itself writes HDR_Format and a later count
    // would include the new entries.
    const std::size_t listed = items_of(Video_Row("HDR_Format")).size();
    for (const auto& [row, slots] : Hdr_Fields) {
        if (row > compatibility_row) {
            // Fields past the HDR format family are shown once when every source that has them agrees.
            const vosk::WideString* common = nullptr;
            bool differ = false;
            for (std::size_t slot : mask) {
                // A source without the value does not count as disagreeing. With slots 0 and 2
                // filled and primaries only in slot 2, that text is shown once, even when "SMPTE
                // ST 2086" itself is left out of the format list.
                if (slots[slot].empty()) continue;
                if (common && *common != slots[slot]) differ = true;
                if (!common) common = &slots[slot];
            }
            if (!differ) {
                if (common) Fill_Field(StreamKind::Video, 0, row, *common);
                continue;
            }
        }
        // The mastering display names "SMPTE ST 2086" beside dynamic metadata only in the legacy display.
        std::vector<vosk::WideString> items;
        if (listed != 0) {
            items = items_of(row);
            // A row with fewer texts than listed formats is padded: with one listed format and no
            // compatibility text, "HDR10" becomes the second item, not the first.
            if (items.size() < listed) items.resize(listed);
        }
        bool any = false;
        for (std::size_t slot : mask) {
            // With slots 0 and 2 filled, the normal display gives "SMPTE ST 2094 App 4" and the
            // legacy one adds "SMPTE ST 2086". Formats the stream listed earlier are not in the
            // mask, so after those alone the mastering display is still named.
            if (slot == Slot_Mastering && !legacy && mask.front() != Slot_Mastering) continue;
            items.push_back(slots[slot]);
            any = any || !slots[slot].empty();
        }
        // No slot adds text to this row, so what the stream already holds stays untouched.
        if (!any) continue;
        // The loop ends before the list runs out, because at least one item pushed above is not
        // empty.
        if (listed != 0)
            while (items.back().empty())
                items.pop_back();
        // When formats were listed before, the joined text already begins with the row's earlier
        // items.
        Fill_Field(StreamKind::Video, 0, row, completion::Join_Items(items, u" / "), listed != 0);
    }
}

} // namespace orbicle
