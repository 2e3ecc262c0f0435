// Value checks that the schema tables do not express: a loudness value in every loudnessMetadata (AdvSS emission),
// the ranges of objectDivergence, screenWidth and zone bounds (ITU-R BS.2076), the zone masks a Dolby Atmos
// master knows, and profiles repeated in one profileList.
#include "Adm_Numbers.h"
#include "Adm_State.h"

#include <tuple>

namespace orbicle {

namespace {

// Check_ZoneExclusion compares these bounds with == against floats read from the document, so they
// must stay float values; the order follows the first six attributes of a zone, so index i means
// the same bound in both.
struct Zone_Label {
    const char* Label;
    float Bounds[6]; // minX, maxX, minY, maxY, minZ, maxZ
};
// The zone masks of a Dolby Atmos master.
constexpr Zone_Label Zone_Label_Table[11] = {
    {"ZM1", {-1, 1, -1, -0.41934f, -0.499f, 0.499f}},
    {"ZM2L", {-1, -0.75806f, -0.41934f, 0.83871f, -0.499f, 0.499f}},
    {"ZM2R", {0.75806f, 1, -0.41934f, 0.83871f, -0.499f, 0.499f}},
    {"ZM3L", {-1, -0.16129f, 0.5f, 1, -0.499f, 0.499f}},
    {"ZM3Lss", {-1, -0.51611f, -0.707f, 0.49999f, -0.499f, 0.499f}},
    {"ZM3R", {0.16129f, 1, 0.5f, 1, -0.499f, 0.499f}},
    {"ZM3Rss", {0.51611f, 1, -0.707f, 0.49999f, -0.499f, 0.499f}},
    {"ZM4", {-1, 1, -1, 0.83871f, -0.499f, 0.499f}},
    {"ZM5", {-1, 1, 0.5f, 1, -0.499f, 0.499f}},
    {"ZB", {-1, 1, -1, 1, -1, -0.4995f}},
    {"ZT", {-1, 1, -1, 1, 0.4995f, 1}},
};

// The test against 64 comes first because a shift by the full width of the mask or more is
// undefined. A true result also means that Attributes[index] can be read.
bool Range_Attribute_Present(const Adm_Item& item, std::size_t index) {
    return index < 64 && ((item.Present_Attributes >> index) & 1) && index < item.Attributes.size();
}

// A missing row counts as an empty one, so a result above 0 also proves that Elements[row] exists
// and has a last entry.
std::size_t Row_Size(const Adm_Item& item, std::size_t row) {
    return row < item.Elements.size() ? item.Elements[row].size() : 0;
}

// A number compared with a range; NaN passes.
bool Outside(float value, float minimum, float maximum) {
    // Both limits belong to the range. Both comparisons are false for NaN; writing this as a
    // negated inside test would start reporting it.
    return value < minimum || value > maximum;
}

} // namespace

// Judges the last loudnessMetadata read and reports on its parent. An entry in row 0 or in row 5
// is enough; the message needs both to be empty. Read_Text_Child stores nothing in row 5 for an
// element without text, so such an element counts as absent.
void Adm_State::Check_LoudnessMetadata(Adm_Kind parent_kind) {
    std::vector<Adm_Item>& loudness = Kinds[Kind_loudnessMetadata].Items;
    std::vector<Adm_Item>& parents = Kinds[parent_kind].Items;
    if (!loudness.empty() && !parents.empty() && Row_Size(loudness.back(), 0) == 0 &&
        Row_Size(loudness.back(), 5) == 0) {
        // Row 2 of the parent counts its loudnessMetadata children, so the third one is reported
        // as loudnessMetadata2. The test for 0 keeps the unsigned subtraction from wrapping.
        const std::size_t q = Row_Size(parents.back(), 2);
        Add_Message(parents.back(), Error,
                    std::string(":") + Adm_Schema[parent_kind].Name + std::to_string(parents.size() - 1) +
                        ":loudnessMetadata" + std::to_string(q ? q - 1 : 0) + ":integratedLoudness is not present",
                    AdvSS_Emission);
    }
    Lift_Child_Messages(*this, Kind_loudnessMetadata);
}

// Expects the text of the element to be in row 16 of the block already, as Read_Element stores it
// before it calls Check_Value_Child. Messages about attributes go to the divergence item, those
// about the element value to the block.
void Adm_State::Check_ObjectDivergence() {
    std::vector<Adm_Item>& divergences = Kinds[Kind_objectDivergence].Items;
    std::vector<Adm_Item>& blocks = Kinds[Kind_audioBlockFormat].Items;
    if (divergences.empty() || blocks.empty() || Row_Size(blocks.back(), 16) == 0) return;
    Adm_Item& divergence = divergences.back();
    Adm_Item& block = blocks.back();
    const std::string n = std::to_string(Row_Size(block, 16) - 1);
    // The position in this array is also the attribute index in the item and, with 0x80 added, the
    // field code of the message; a new entry must keep that order.
    static constexpr struct {
        const char* Name;
        float Maximum;
        const char* Range;
    } attributes[2] = {{"azimuthRange", 180, "[0,180]"}, {"positionRange", 1, "[0,1]"}};
    for (std::uint8_t a = 0; a < 2; ++a) {
        if (!Range_Attribute_Present(divergence, a)) continue;
        const std::string v = divergence.Attributes[a];
        float value = 0;
        if (!Adm_Read_Float(v, value))
            Add_Coded_Value_Message(divergence, Error, static_cast<std::uint8_t>(0x80 | a), Value_Malformed, *this, v,
                                    General);
        else if (Outside(value, 0, attributes[a].Maximum))
            Add_Message(divergence, Error,
                        std::string(":") + attributes[a].Name + n + ":GeneralCompliance:" + attributes[a].Name +
                            " attribute value \"" + v + "\" is not permitted, permitted values are " +
                            attributes[a].Range,
                        General);
    }
    const std::string v = block.Elements[16].back();
    float value = 0;
    // The field code is the plain row number 16 here, without the 0x80 that marks an attribute.
    if (!Adm_Read_Float(v, value))
        Add_Coded_Value_Message(block, Error, 16, Value_Malformed, *this, v, General);
    else if (Outside(value, 0, 1))
        Add_Message(block, Error,
                    ":objectDivergence" + n + ":GeneralCompliance:objectDivergence element value \"" + v +
                        "\" is not permitted, permitted values are [0,1]",
                    General);
}

// Only attribute 2, X, is judged; a screenWidth without it gets no message here. Both 0 and 2 are
// accepted.
void Adm_State::Check_ScreenWidth() {
    std::vector<Adm_Item>& widths = Kinds[Kind_screenWidth].Items;
    if (widths.empty() || !Range_Attribute_Present(widths.back(), 2)) return;
    Adm_Item& width = widths.back();
    const std::string v = width.Attributes[2];
    float value = 0;
    if (!Adm_Read_Float(v, value))
        Add_Message(width, Error, ":X:X attribute value \"" + v + "\" is malformed", General);
    else if (Outside(value, 0, 2))
        Add_Message(width, Error, ":X:X attribute value \"" + v + "\" is not permitted, permitted values are [0 - 2]",
                    General);
}

void Adm_State::Check_ProfileList() {
    std::vector<Adm_Item>& lists = Kinds[Kind_profileList].Items;
    if (lists.empty()) return;
    const std::vector<Adm_Item>& profiles = Kinds[Kind_profile].Items;
    // Profile items of earlier lists may still be stored, so the last m items are taken as those
    // of this list: with 5 items and m = 2, items 3 and 4 are compared and reported as profile0
    // and profile1.
    const std::size_t m = std::min(Row_Size(lists.back(), 0), profiles.size());
    if (m < 2) return;
    // A set of the profiles seen, not a comparison with each earlier one: a list of many profiles stays cheap.
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    const std::string head = ":profileList" + std::to_string(lists.size() - 1) + ":profile";
    for (std::size_t k = 0; k < m; ++k) {
        const Adm_Item& profile = profiles[profiles.size() - m + k];
        // A missing attribute reads as empty text, so a profile without it equals one where it is
        // empty.
        const auto text = [&profile](std::size_t i) {
            return i < profile.Attributes.size() ? profile.Attributes[i] : "";
        };
        // The key is attributes 0 to 2; the element's text is not compared. Three equal profiles
        // give two messages, for the second and the third.
        if (!seen.emplace(text(0), text(1), text(2)).second)
            Add_Message(lists.back(), Error,
                        head + std::to_string(k) +
                            ":GeneralCompliance:profile attributes are identical to a previous profile element",
                        AdvSS_Emission);
    }
}

// Each zone passes through up to three steps: the choice between cartesian and polar, the reading
// of six bounds, and the search for a table row with the same label and bounds. Findings are added
// to the block, and both ways out lift the child messages.
void Adm_State::Check_ZoneExclusion() {
    std::vector<Adm_Item>& blocks = Kinds[Kind_audioBlockFormat].Items;
    std::vector<Adm_Item>& exclusions = Kinds[Kind_zoneExclusion].Items;
    if (blocks.empty() || exclusions.empty()) {
        Lift_Child_Messages(*this, Kind_zoneExclusion);
        return;
    }
    Adm_Item& block = blocks.back();
    const Adm_Item& exclusion = exclusions.back();
    const std::size_t occurrences = Row_Size(block, 17);
    const std::string e = std::to_string(occurrences ? occurrences - 1 : 0);
    const std::vector<Adm_Item>& zone_items = Kinds[Kind_zone].Items;
    const std::size_t z = std::min(Row_Size(exclusion, 0), zone_items.size());
    const Adm_Kind_Info& info = Adm_Schema[Kind_zone];
    for (std::size_t k = 0; k < z; ++k) {
        const Adm_Item& zone = zone_items[zone_items.size() - z + k];
        int cartesian = 0, polar = 0;
        for (std::size_t i = 0; i < 10; ++i)
            if (Range_Attribute_Present(zone, i)) ++(i < 6 ? cartesian : polar);
        // Compares the share of the 6 cartesian attributes with that of the 4 polar ones, without
        // division. With 3 and 2 present, 12 <= 12 skips the zone; with 4 and 2, 16 > 12 has it
        // judged. A zone with none of them is skipped too.
        if (4 * cartesian <= 6 * polar) continue;
        const std::string head = ":zoneExclusion" + e + ":zone" + std::to_string(k) + ":";
        float values[6] = {};
        std::string texts[6];
        bool bad = false;
        for (std::size_t i = 0; i < 6; ++i) {
            texts[i] = i < zone.Attributes.size() ? zone.Attributes[i] : std::string();
            const std::string name = info.Attributes[i].Name;
            if (!Adm_Read_Float(texts[i], values[i])) {
                Add_Message(block, Error,
                            head + name + ":" + name + " attribute value \"" + texts[i] + "\" is malformed", General);
                bad = true;
            } else if (Outside(values[i], -1, 1)) {
                Add_Message(block, Error,
                            head + name + ":" + name + " attribute value \"" + texts[i] +
                                "\" is not permitted, permitted values are [-1,1]",
                            General);
                bad = true;
            }
        }
        // A zone can get here incomplete: 4 cartesian and no polar attributes pass the test above,
        // and the other two are named here.
        for (std::size_t i = 0; i < 6; ++i)
            if (!Range_Attribute_Present(zone, i))
                Add_Message(block, Error,
                            head + info.Attributes[i].Name + ":" + info.Attributes[i].Name +
                                " attribute is not present",
                            General);
        // A bound already reported would also fail the table search, so this avoids a second
        // message for the same cause.
        if (bad) continue;
        const std::string& text = exclusion.Elements[0][k];
        // The label ends at the first NUL; without one, find returns npos and substr keeps the
        // whole text.
        const std::string label = text.substr(0, text.find('\0'));
        bool known = false;
        for (const Zone_Label& row : Zone_Label_Table) {
            if (label != row.Label) continue;
            known = true;
            // The match is exact, with no tolerance: ZM1 with a minZ of -0.5 is within [-1,1] but
            // differs from -0.499f, so it is reported as not valid.
            for (std::size_t i = 0; i < 6 && known; ++i)
                known = values[i] == row.Bounds[i];
            if (known) break;
        }
        if (!known)
            Add_Message(block, Error,
                        head + "GeneralCompliance:zone@minX maxX minY maxY minZ maxZ attributes and element value \"" +
                            texts[0] + "\" \"" + texts[1] + "\" \"" + texts[2] + "\" \"" + texts[3] + "\" \"" +
                            texts[4] + "\" \"" + texts[5] + "\" \"" + text + "\" is not valid",
                        Atmos_Master_1_0);
    }
    Lift_Child_Messages(*this, Kind_zoneExclusion);
}

} // namespace orbicle
