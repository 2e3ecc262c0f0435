// Checks of the top of an ADM document, run when an audioProgramme, audioContent or audioObject element is complete:
// the name forms of the Dolby E emission profile, the object references of a content, the languages of its labels,
// and the recognition of a Dolby Atmos master programme; and the form of every language attribute.
#include "Adm_State.h"

#include "Smpte_Timecode.h"

#include <set>

namespace orbicle {

namespace {

bool Is_Digit_1_To_4(char c) {
    return c >= '1' && c <= '4';
}

bool Is_Lower_Letters(const std::string& text) {
    for (const char c : text)
        if (c < 'a' || c > 'z') return false;
    return true;
}

// The name attribute (index 1) of the last item of the kind, judged against the form the Dolby E emission profile
// asks for.
void Check_Name_Form(Adm_State& state, Adm_Kind kind) {
    Adm_Kind_Items& items = state.Kinds[kind];
    if (items.Items.empty() || items.Items.back().Attributes.size() < 2) return;
    Adm_Item& item = items.Items.back();
    const std::string& name = item.Attributes[1];
    if (name.empty()) return;
    bool accepted = false;
    const char* form = "";
    switch (kind) {
    case Kind_audioProgramme:
        accepted =
            name.compare(0, 10, "Programme ") == 0 && name.size() >= 11 && Is_Digit_1_To_4(name[10]) &&
            (name.size() == 11 || (name.size() >= 14 && name[11] == ' ' && name[12] == '(' && name.back() == ')'));
        form = "\" is not in the form \"Programme n\" or \"Programme n (description)\" (n = 1 to 4)";
        break;
    case Kind_audioContent:
        accepted = name.size() == 9 && name.compare(0, 8, "Content ") == 0 && Is_Digit_1_To_4(name[8]);
        form = "\" is not in the form \"Content n\" (n = 1 to 4)";
        break;
    default:
        accepted = name.size() == 8 && name.compare(0, 7, "Object ") == 0 && Is_Digit_1_To_4(name[7]);
        form = "\" is not in the form \"Object n\" (n = 1 to 4)";
        break;
    }
    if (accepted) return;
    const std::string attribute = Adm_Schema[kind].Attributes[1].Name;
    // With the item's own place in front, as every other message of a programme, content or object: two items
    // with a wrong name are two messages.
    Add_Item_Message(item, Error, kind, items.Items.size() - 1,
                     ":" + attribute + ":" + attribute + " attribute value \"" + name + form, DolbyE_Emission);
}

} // namespace

void Adm_State::Check_Language_Code(Adm_Kind kind, std::size_t attribute) {
    Adm_Kind_Items& items = Kinds[kind];
    if (items.Items.empty() || attribute >= items.Items.back().Attributes.size()) return;
    Adm_Item& item = items.Items.back();
    const std::string v = item.Attributes[attribute];
    if (v.empty()) return;
    // Two or three lower-case letters are codes a profile may forbid; any other form is always malformed.
    Adm_Constraint_Set set = General;
    if (Is_Lower_Letters(v) && v.size() == 3) set = Atmos_Master_1_0;
    if (Is_Lower_Letters(v) && v.size() == 2) set = AdvSS_Emission;
    Add_Coded_Value_Message(item, Error, static_cast<std::uint8_t>(0x80 | attribute), Value_Malformed, *this, v, set);
}

void Adm_State::Check_Programme() {
    Check_Language_Code(Kind_audioProgramme, 2);
    Check_Name_Form(*this, Kind_audioProgramme);
    Lift_Child_Messages(*this, Kind_audioProgramme);
    const std::vector<Adm_Item>& programmes = Kinds[Kind_audioProgramme].Items;
    if (!Atmos_Master && !programmes.empty() && programmes.back().Attributes.size() > 1 &&
        programmes.back().Attributes[1] == "Atmos_Master")
        Atmos_Master = 1;
}

void Adm_State::Check_Content() {
    Check_Language_Code(Kind_audioContent, 2);
    Check_Name_Form(*this, Kind_audioContent);
    Adm_Kind_Items& contents = Kinds[Kind_audioContent];
    if (contents.Items.empty()) return;
    Adm_Item& content = contents.Items.back();
    const std::uint64_t t = contents.Items.size() - 1;
    if (content.Elements.size() < 2 || content.Attributes.empty()) return;

    const std::string& id = content.Attributes[0];
    if (!content.Elements[1].empty() && !Check_ID_Form(*this, id, Kind_audioContent)) {
        const std::string wwww = id.substr(4);
        for (const std::string& r : content.Elements[1]) {
            if (Check_ID_Form(*this, r, Kind_audioObject) || r.compare(3, std::string::npos, wwww) == 0) continue;
            Add_Message(content, Error,
                        ":audioContent" + std::to_string(t) + ":audioObjectIDRef:audioObjectIDRef wwww value " +
                            r.substr(3) + " is not same as audioContentID wwww value " + wwww,
                        AdvSS_Emission);
        }
    }

    // The languages of the content's labels: the label items are the last ones of their kind.
    std::vector<Adm_Item>& labels = Kinds[Kind_audioContentLabel].Items;
    const std::size_t n = std::min(content.Elements[0].size(), labels.size());
    std::set<std::string> languages;
    for (std::size_t j = 0; j < n; ++j) {
        Adm_Item& label = labels[labels.size() - n + j];
        const std::string language = label.Attributes.empty() ? std::string() : label.Attributes[0];
        if (!languages.insert(language).second)
            Add_Item_Message(label, Error, Kind_audioContentLabel, j,
                             ":language:language attribute value \"" + language + "\" shall be unique", General);
    }
    Lift_Child_Messages(*this, Kind_audioContent);
}

void Adm_State::Check_Object() {
    // start, startTime and duration: a time that cannot be read is reported on the object.
    if (Kinds[Kind_audioObject].Items.empty()) return;
    Adm_Item& object = Kinds[Kind_audioObject].Items.back();
    for (const std::size_t a : {2, 3, 4}) {
        if (a >= object.Attributes.size() || !((object.Present_Attributes >> a) & 1)) continue;
        const std::string& text = object.Attributes[a];
        if (!vosk::Smpte_Timecode::Construct_From_Text(text.data(), text.size(), 0, 0, false).Is_Valid())
            Add_Coded_Value_Message(object, Error, static_cast<std::uint8_t>(0x80 | a), Value_Malformed, *this, text,
                                    General);
    }
    Check_Name_Form(*this, Kind_audioObject);
}

} // namespace orbicle
