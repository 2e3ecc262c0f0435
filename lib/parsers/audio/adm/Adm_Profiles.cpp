// The profiles an ADM document declares: the profile elements of the profileList of its audioFormatExtended (or of
// an S-ADM frameHeader), the admInformation profiles of an audioFormatCustom, and a Dolby Atmos master recognised
// from its programme name. They decide which delivery constraints the checks publish, and fill the "AdmProfile"
// fields.
#include "File_Adm.h"

#include "Adm_State.h"

#include <set>
#include <tuple>

namespace orbicle {

namespace {

// The index is that of Adm_Profile_Record::Texts, and the labels also become part of the names of
// the filled fields.
constexpr const char* Profile_Labels[4] = {"Format", "Version", "Profile", "Level"};
// The attributes of a profile item.
constexpr std::size_t Profile_Name = 0;
constexpr std::size_t Profile_Version = 1;
// The level is attribute 2 of an item but goes to Texts[3] of a record; Texts[2] stays empty for
// profiles read from a profileList.
constexpr std::size_t Profile_Level = 2;
const std::string Dolby_E_Profile = "Dolby E ADM and S-ADM Profile for emission";

bool Is_AdvSS_Name(const std::string& name) {
    return name == "Advanced sound system: ADM and S-ADM Profile for emission" ||
           name == "Advanced sound system: ADM and S-ADM profile for emission" ||
           name == "AdvSS Emission S-ADM Profile";
}

// An index beyond the stored attributes reads as empty. The result is a reference, so it holds
// only while the item's attributes stay in place.
const std::string& Attribute_Of(const Adm_Item& item, std::size_t index) {
    static const std::string empty;
    return index < item.Attributes.size() ? item.Attributes[index] : empty;
}

// A decimal attribute truncated to 8 bits (its leading digits, taken modulo 256); text that is not a number
// gives 0.
std::uint8_t Small_Number(const std::string& text) {
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        // Masking at each digit gives the same result as a final modulo 256 and cannot overflow:
        // "300" runs 3, 30, then 300 & 0xFF = 44.
        value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFF;
    }
    return static_cast<std::uint8_t>(value);
}

std::string Quote_Text(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

// Joins the first texts of a record, up to the given number, and leaves out empty ones. {"AdvSS
// Emission", "1", "", "2"} gives "AdvSS Emission, Version 1, Level 2"; for "MPEG-H" the last two
// go into parentheses, as in "MPEG-H, Version 1 (profileID=2, levelID=3)".
std::string Build_Profile_Text(const Adm_Profile_Record& record, std::size_t fields) {
    const bool mpeg_h = record.Texts[0] == "MPEG-H";
    std::string text;
    bool parenthesis = false;
    for (std::size_t f = 0; f < fields && f < 4; ++f) {
        const std::string& value = record.Texts[f];
        if (value.empty()) continue;
        if (f == 0) {
            text += value;
        } else if (f == 1) {
            text += text.empty() ? "Version " : ", Version ";
            text += value;
        } else if (mpeg_h) {
            text += parenthesis ? ", " : " (";
            parenthesis = true;
            text += f == 2 ? "profileID=" : "levelID=";
            text += value;
        } else {
            text += std::string(", ") + Profile_Labels[f] + " " + value;
        }
    }
    if (parenthesis) text += ')';
    return text;
}

// Builds the profile records that Fill_Profile_Fields reads, sets the two emission flags and puts
// conformance messages on the profile items. Flags, versions and levels are reset first, but
// AdmInformation_Profiles keeps what it holds and grows, so a second run on the same state would
// add the records again.
void Detect_Profiles(Adm_State& state) {
    state.Has_AdvSS_Emission = 0;
    state.Has_DolbyE_Emission = 0;
    state.Profile_Versions.clear();
    state.Profile_Levels.clear();

    const std::vector<Adm_Item>& programmes = state.Kinds[Kind_audioProgramme].Items;
    if (programmes.size() == 1 && Attribute_Of(programmes[0], 1) == "Atmos_Master") {
        Adm_Profile_Record record;
        record.Texts[0] = "Dolby Atmos Master";
        if (!state.EbuCore_Schema_Other) record.Texts[1] = "1";
        state.AdmInformation_Profiles.push_back(record);
    }

    // A list in audioFormatExtended takes precedence; the one in the frameHeader supplies the
    // records when the format has none.
    const bool in_format = !state.Kinds[Kind_profileList_InFormat].Items.empty();
    const Adm_Kind list_kind = in_format ? Kind_profileList_InFormat : Kind_profileList_InHeader;
    std::vector<Adm_Item>& profiles = state.Kinds[in_format ? Kind_profile_InFormat : Kind_profile_InHeader].Items;
    std::vector<Adm_Profile_Record> records;
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    // Runs through the profile items across the lists, while i starts again in each list: with
    // lists of 2 and 1 profiles, the third item is profiles[2] but is reported as ":profile0".
    std::size_t next = 0;
    for (const Adm_Item& list : state.Kinds[list_kind].Items) {
        if (list.Elements.empty()) continue;
        const std::vector<std::string>& texts = list.Elements[0];
        for (std::size_t i = 0; i < texts.size() && next < profiles.size(); ++i) {
            Adm_Item& p = profiles[next++];
            const std::string& name = Attribute_Of(p, Profile_Name);
            const std::string& version = Attribute_Of(p, Profile_Version);
            const std::string& level = Attribute_Of(p, Profile_Level);
            // next has already moved on, so a skipped duplicate does not shift the pairing of
            // later texts and items. The element text is not part of the key: of two profiles with
            // equal attributes, the first decides.
            if (!seen.emplace(name, version, level).second) continue;
            const std::string& text = texts[i];
            const std::string at = ":profile" + std::to_string(i);
            Adm_Profile_Record record;
            if (Is_AdvSS_Name(name)) {
                record.Texts[0] = "AdvSS Emission";
                state.Has_AdvSS_Emission = 1;
                state.Profile_Versions.push_back(Small_Number(version));
                state.Profile_Levels.push_back(Small_Number(level));
                if (state.Profile_Levels.back() > 2 && text == "ITU-R BS.[ADM-NGA-EMISSION]-0")
                    Add_Message(p, Error,
                                at + ":profileLevel:profileLevel attribute value " + level +
                                    " is not permitted, max is 2",
                                AdvSS_Emission);
            } else if (name == Dolby_E_Profile || text == Dolby_E_Profile) {
                // The name or the text alone is enough to get here, so at most one of the two
                // mismatch messages below is made, for the half that differs.
                record.Texts[0] = "Dolby E Emission";
                state.Has_DolbyE_Emission = 1;
                if (text != Dolby_E_Profile)
                    Add_Message(p, Error, at + ":profile element value " + Quote_Text(text) + " is not permitted",
                                DolbyE_Emission);
                if (name != Dolby_E_Profile)
                    Add_Message(p, Error, at + ":profileName attribute value " + Quote_Text(name) + " is not permitted",
                                DolbyE_Emission);
                if (!level.empty() && level != "1")
                    Add_Message(p, Error,
                                at + ":profileLevel:profileLevel attribute value " + level +
                                    " is not permitted, permitted value is 1",
                                DolbyE_Emission);
            } else {
                record.Texts[0] = name;
            }
            record.Texts[1] = version;
            record.Texts[3] = level;
            records.push_back(record);
        }
    }
    // The profile-list records come first, the last one read first.
    state.AdmInformation_Profiles.insert(state.AdmInformation_Profiles.begin(), records.rbegin(), records.rend());

    // Both lists: each profile must be found in the other list.
    std::vector<Adm_Item>& format_profiles = state.Kinds[Kind_profile_InFormat].Items;
    std::vector<Adm_Item>& header_profiles = state.Kinds[Kind_profile_InHeader].Items;
    // This comparison does not depend on which list gave the records above; with one of the two
    // lists empty there is nothing to compare.
    if (!format_profiles.empty() && !header_profiles.empty()) {
        using Key = std::pair<std::uint64_t, std::vector<std::string>>;
        // Present_Attributes is part of the key so that an absent attribute and one that is
        // present but empty count as different.
        const auto key_of = [](const Adm_Item& item) { return Key{item.Present_Attributes, item.Attributes}; };
        std::set<Key> header_keys;
        for (const Adm_Item& item : header_profiles)
            header_keys.insert(key_of(item));
        // Filled by the next loop while it checks, and complete before the header loop needs it.
        std::set<Key> format_keys;
        for (std::size_t j = 0; j < format_profiles.size(); ++j) {
            Adm_Item& item = format_profiles[j];
            format_keys.insert(key_of(item));
            if (!header_keys.count(key_of(item)))
                Add_Message(item, Error,
                            ":profile" + std::to_string(j) + ":No profile " +
                                Quote_Text(Attribute_Of(item, Profile_Name)) + " found in frameHeader",
                            DolbyE_Emission);
        }
        for (std::size_t j = 0; j < header_profiles.size(); ++j) {
            Adm_Item& item = header_profiles[j];
            if (!format_keys.count(key_of(item)))
                Add_Message(item, Error,
                            ":profile" + std::to_string(j) + ":No profile " +
                                Quote_Text(Attribute_Of(item, Profile_Name)) + " found in audioFormatExtended",
                            DolbyE_Emission);
        }
    }

    // Tested after the loops because the AdvSS profile may follow the Dolby E one. The message
    // goes on the last item of the kind that was read for the records.
    if (state.Has_DolbyE_Emission && !state.Has_AdvSS_Emission && !profiles.empty())
        Add_Message(profiles.back(), Error, ":profile:Dolby E Emission profile requires AdvSS Emission profile",
                    DolbyE_Emission);
}

// Writes a summary field, then one group per record if there are at least two, then the separate
// fields. Without records nothing is written, so Detect_Profiles has to run first.
void File_Adm::Fill_Profile_Fields() {
    const std::vector<Adm_Profile_Record>& records = State->AdmInformation_Profiles;
    if (records.empty()) return;
    const StreamKind audio = StreamKind::Audio;
    const std::uint64_t at = Audio_Position;
    // The number of leading fields that are equal in all records. Two records that differ only in
    // level, "1" and "2", give 3, so the summary stops before the level; different formats give 0
    // and the summary "Multiple".
    std::size_t agreed = 4;
    for (std::size_t f = 0; f < 4 && agreed == 4; ++f)
        for (const Adm_Profile_Record& record : records)
            if (record.Texts[f] != records[0].Texts[f]) {
                agreed = f;
                break;
            }
    Fill_Field_By_Name_String(audio, at, "AdmProfile", agreed ? Build_Profile_Text(records[0], agreed) : "Multiple");
    if (records.size() >= 2)
        for (std::size_t k = 0; k < records.size(); ++k) {
            const std::string prefix = "AdmProfile AdmProfile" + std::to_string(k);
            Fill_Field_By_Name_String(audio, at, prefix.c_str(), Build_Profile_Text(records[k], 4));
            for (std::size_t f = 0; f < 4; ++f) {
                if (records[k].Texts[f].empty()) continue;
                const std::string field = prefix + " " + Profile_Labels[f];
                Fill_Field_By_Name_String(audio, at, field.c_str(), records[k].Texts[f]);
                Set_Field_Options(audio, at, field.c_str(), "N NTY");
            }
        }
    // With agreed at 0 the loop still runs once, to write "Multiple" as the format; otherwise the
    // fields from the first difference on are left out.
    for (std::size_t f = 0; f < (agreed ? agreed : 1); ++f) {
        if (records[0].Texts[f].empty()) continue;
        const std::string field = std::string("AdmProfile_") + Profile_Labels[f];
        Fill_Field_By_Name_String(audio, at, field.c_str(), f < agreed ? records[0].Texts[f] : "Multiple");
        Set_Field_Options(audio, at, field.c_str(), "N NTY");
    }
}

} // namespace orbicle
