// The readers of ADM documents: the root walk (stand-alone audioFormatExtended, ebuCoreMain wrappers, S-ADM frames
// of ITU-R BS.2125, format elements) and the reader of one audioFormatExtended element. Every reader can stop when
// the buffer ends and be run again from the root on the next one (see Adm_State.h); it keeps nothing on its own
// stack between calls.
#include "Adm_State.h"

#include <array>
#include <cstring>
#include <vector>

namespace orbicle {

namespace {

bool Is(const vosk::Xml_Span& span, const char* text) {
    // The first byte tells most names apart before a whole comparison.
    if (!text) text = "";
    if (span.Length == 0 || span.Data[0] != text[0]) return span.Length == 0 && text[0] == 0;
    return vosk::Xml_Span_Compare_Text(span, text) == 0;
}

// Kinds read with their text (the parent stores the text); every other kind is a container (the parent stores
// Element_Marker).
bool Is_Value_Kind(std::uint32_t kind) {
    switch (kind) {
    case Kind_audioProgrammeLabel:
    case Kind_audioContentLabel:
    case Kind_audioObjectLabel:
    case Kind_audioComplementaryObjectGroupLabel:
    case Kind_dialogue:
    case Kind_screenCentrePosition:
    case Kind_screenWidth:
    case Kind_gainInteractionRange:
    case Kind_positionInteractionRange:
    case Kind_gain:
    case Kind_positionOffset:
    case Kind_alternativeValueSet:
    case Kind_frequency:
    case Kind_jumpPosition:
    case Kind_headphoneVirtualise:
    case Kind_position:
    case Kind_channelLock:
    case Kind_objectDivergence:
    case Kind_zone:
    case Kind_coefficient:
    case Kind_profile:
    case Kind_tag:
    case Kind_compr1:
    case Kind_dynRng1:
    case Kind_changedIDs:
        return true;
    default:
        return false;
    }
}

// The kind a recognised sub-element is read as; 0 for a text sub-element. Profiles, tag groups and tags are read
// as items although their parents list them as plain sub-elements.
std::uint32_t Child_Kind_Of(Adm_Kind parent, std::size_t row) {
    const std::uint32_t kind = Adm_Schema[parent].Elements[row].Child_Kind;
    if (kind) return kind;
    if (parent == Kind_profileList && row == 0) return Kind_profile;
    if (parent == Kind_tagList && row == 0) return Kind_tagGroup;
    if (parent == Kind_tagGroup && row == 0) return Kind_tag;
    return 0;
}

// The byte lengths of the schema's attribute and element names, counted once: every attribute and child element
// of a document is looked up among them, and a name of another length needs no comparison of its bytes.
struct Schema_Name_Lengths {
    std::array<std::vector<std::size_t>, Adm_Kind_Count> Attributes;
    std::array<std::vector<std::size_t>, Adm_Kind_Count> Elements;
};

const Schema_Name_Lengths& Name_Lengths() {
    static const Schema_Name_Lengths lengths = [] {
        Schema_Name_Lengths counted;
        const auto count = [](const Adm_Field_Info* rows, std::size_t size, std::vector<std::size_t>& out) {
            for (std::size_t i = 0; rows && i < size; ++i)
                out.push_back(rows[i].Name ? std::strlen(rows[i].Name) : 0);
        };
        for (std::size_t k = 0; k < Adm_Kind_Count; ++k) {
            count(Adm_Schema[k].Attributes, Adm_Schema[k].Attribute_Count, counted.Attributes[k]);
            count(Adm_Schema[k].Elements, Adm_Schema[k].Element_Count, counted.Elements[k]);
        }
        return counted;
    }();
    return lengths;
}

// The same answer as Is for a schema name of the given length.
bool Is_Schema_Name(const vosk::Xml_Span& span, const char* text, std::size_t length) {
    return span.Length == length && (!length || std::memcmp(span.Data, text, length) == 0);
}

int Find_Attribute(Adm_Kind kind, const vosk::Xml_Span& name) {
    if (kind == Kind_tagGroup) return -1;
    const Adm_Kind_Info& info = Adm_Schema[kind];
    const std::vector<std::size_t>& lengths = Name_Lengths().Attributes[kind];
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The typeLink and typeLanguage of a channel format are not part of BS.2076.
        if (kind == Kind_audioChannelFormat && (i == 4 || i == 5)) continue;
        if (Is_Schema_Name(name, info.Attributes[i].Name, lengths[i])) return static_cast<int>(i);
    }
    return -1;
}

// With a hint: the row found last for the kind is tried first (a block holds the same children in the same order,
// a channel format one block after another). The hint only ever holds a row that the search in order found, the
// first of its name, so trying it first gives the same row.
int Find_Element(Adm_Kind kind, const vosk::Xml_Span& name, std::uint16_t* hint = nullptr) {
    const Adm_Kind_Info& info = Adm_Schema[kind];
    const std::vector<std::size_t>& lengths = Name_Lengths().Elements[kind];
    if (hint && *hint < lengths.size() && Is_Schema_Name(name, info.Elements[*hint].Name, lengths[*hint]))
        return static_cast<int>(*hint);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // outputChannelIDRef keeps its row for the indexes after it, but is no sub-element of a block.
        if (kind == Kind_audioBlockFormat && i == 8) continue;
        // chunkAdmElement is reported as an unknown element, never stored.
        if (kind == Kind_frameFormat && i == 1) continue;
        if (!Is_Schema_Name(name, info.Elements[i].Name, lengths[i])) continue;
        if (hint) *hint = static_cast<std::uint16_t>(i);
        return static_cast<int>(i);
    }
    return -1;
}

const char* Id_Location(Adm_Kind kind) {
    switch (kind) {
    case Kind_audioProgramme:
        return "audioProgramme:audioProgrammeID";
    case Kind_audioContent:
        return "audioContent:audioContentID";
    case Kind_audioObject:
        return "audioObject:audioObjectID";
    case Kind_audioPackFormat:
        return "audioPackFormat:audioPackFormatID";
    case Kind_audioChannelFormat:
        return "audioChannelFormat:audioChannelFormatID";
    case Kind_audioBlockFormat:
        return "audioBlockFormat:audioBlockFormatID";
    case Kind_audioTrackUID:
        return "audioTrackUID:UID";
    case Kind_audioTrackFormat:
        return "audioTrackFormat:audioTrackFormatID";
    case Kind_audioStreamFormat:
        return "audioStreamFormat:audioStreamFormatID";
    case Kind_frameFormat:
        return "frameFormat:frameFormatID";
    case Kind_transportTrackFormat:
        return "transportTrackFormat:transportID";
    default:
        return nullptr;
    }
}

// The digit of a "version" attribute of exactly the prefix and one digit, compared on the raw text; 255 otherwise.
std::uint8_t Version_Digit(const vosk::Xml_Span& value, const char* prefix) {
    if (value.Length != 15 || vosk::Xml_Span_Compare_Bytes(value, prefix, 14) != 0) return 255;
    const char digit = value.Data[14];
    return digit >= '0' && digit <= '9' ? static_cast<std::uint8_t>(digit - '0') : 255;
}

} // namespace

int Adm_State::Read_Text_Child(Adm_Kind kind, std::size_t row) {
    Adm_Kind_Items& items = Kinds[kind];
    const std::uint64_t number = items.Items.size() - 1;
    const char* row_name = Adm_Schema[kind].Elements[row].Name;
    int result;
    while ((result = Next_Attribute()) == 0)
        Report_Unknown_Attribute(*this, kind, number, Decoded_Name(), items.Items.back(), row_name);
    if (result > 0) return result;
    result = Read_Element_Text();
    if (result > 0) return result;
    const std::string text = Decoded_Value();
    Adm_Item& parent = items.Items.back();
    std::vector<std::string>& list = parent.Elements[row];
    // Loudness values and the references of a renderer count as present only with a text.
    if ((kind == Kind_loudnessMetadata && row >= 1 && row <= 5) || (kind == Kind_renderer && row <= 1)) {
        if (!text.empty()) list.push_back(Element_Marker);
        return 0;
    }
    const std::uint32_t rules = Adm_Schema[kind].Elements[row].Rules;
    if (list.empty() && (Adm_Version < Adm_Min_Version(rules) || Adm_Version > Adm_Max_Version(rules)))
        Report_Unknown_Element(*this, kind, number, Adm_Schema[kind].Elements[row].Name, parent);
    list.push_back(text);
    return 0;
}

int Adm_State::Read_Element(Adm_Kind kind, Adm_Kind parent, std::size_t parent_row, bool container) {
    Adm_Kind_Items& items = Kinds[kind];
    const std::size_t level = Depth < Levels ? Depth : Levels - 1;
    if (Is_New_Element) {
        if (kind == Kind_audioBlockFormat) Drop_Previous_Block(); // before the room test: it frees items
        if (!Has_Room()) return 0; // passed over with its content by the caller's next step
        if (container) Kinds[parent].Items.back().Elements[parent_row].push_back(Element_Marker);
        if (kind == Kind_loudnessMetadata) Loudness_Parents.push_back(parent == Kind_audioProgramme ? 'P' : 'C');
        Add_Item(kind);
        Attribute_Counts[level].assign(static_cast<std::size_t>(items.Attribute_Count), 0);
        Reported_Element_Names[level].clear();
        Attributes_Checked[level] = false;
    } else if (items.Items.empty()) {
        return 0;
    }
    const std::uint64_t number = items.Items.size() - 1;

    int result;
    while ((result = Next_Attribute()) == 0) {
        const int index = Find_Attribute(kind, Name);
        Adm_Item& item = items.Items.back();
        if (index < 0 || static_cast<std::size_t>(index) >= item.Attributes.size()) {
            Report_Unknown_Attribute(*this, kind, number, Decoded_Name(), item, nullptr);
            continue;
        }
        Decode_Value_Into(item.Attributes[index]);
        std::vector<std::uint64_t>& counters = Attribute_Counts[level];
        if (static_cast<std::size_t>(index) < counters.size()) ++counters[index];
        if (index == 0)
            if (const char* location = Id_Location(kind)) {
                const bool malformed = Check_ID_Form(*this, item.Attributes[0], kind, &items, location);
                if (kind == Kind_audioBlockFormat) {
                    Block_Id_Checked = item.Attributes[0];
                    Block_Id_Malformed = malformed;
                }
            }
    }
    if (result > 0) return result;
    if (!Attributes_Checked[level]) {
        Attributes_Checked[level] = true;
        Check_Attributes(*this, kind, Attribute_Counts[level]);
        if (kind == Kind_audioProgrammeLabel || kind == Kind_audioContentLabel || kind == Kind_audioObjectLabel ||
            kind == Kind_audioComplementaryObjectGroupLabel)
            Check_Language_Code(kind, 0);
    }

    if (!container) {
        result = Read_Element_Text();
        if (result > 0) return result;
        Kinds[parent].Items.back().Elements[parent_row].push_back(Decoded_Value());
        Check_Value_Child(kind, parent);
        return 0;
    }

    Enter_Children();
    while ((result = Next_Element()) == 0) {
        const int row = Find_Element(kind, Name, &Element_Row_Hints[kind]);
        if (row >= 0 && static_cast<std::size_t>(row) < items.Items.back().Elements.size()) {
            const std::uint32_t child = Child_Kind_Of(kind, static_cast<std::size_t>(row));
            result = child ? Read_Element(static_cast<Adm_Kind>(child), kind, static_cast<std::size_t>(row),
                                          !Is_Value_Kind(child))
                           : Read_Text_Child(kind, static_cast<std::size_t>(row));
            if (result > 0) return result;
            continue;
        }
        if (!Is_New_Element || Name.Length == 0) continue;
        std::string name = Decoded_Name();
        if (name.compare(0, 3, "!--") == 0) continue; // a comment
        const std::size_t child_level = Depth < Levels ? Depth : Levels - 1;
        if (Reported_Element_Names[child_level].insert(name).second)
            Report_Unknown_Element(*this, kind, number, name, items.Items.back());
    }
    if (result > 0) return result;
    Leave_Children();
    Check_Elements(*this, kind);
    Check_Element_End(kind, parent);
    if (kind == Kind_audioProgramme) Check_Programme();
    if (kind == Kind_audioContent) Check_Content();
    if (kind == Kind_audioObject) Check_Object();
    // The check of a block in its channel format ends with this lift already; a second one would find nothing.
    if (kind != Kind_audioBlockFormat || Kinds[Kind_audioChannelFormat].Items.empty()) Lift_Child_Messages(*this, kind);
    return 0;
}

int Adm_State::Read_AudioFormatExtended() {
    if (Is_New_Element) {
        if (!Has_Room()) return -1;
        if (Kinds[Kind_frame].Items.empty()) Add_Item(Kind_frame);
        Kinds[Kind_frame].Items.back().Elements[1].push_back(Element_Marker);
        Add_Item(Kind_audioFormatExtended);
    } else if (Kinds[Kind_audioFormatExtended].Items.empty()) {
        return -1;
    }
    int result;
    while ((result = Next_Attribute()) == 0) {
        if (!Is(Name, "version")) continue;
        Adm_Version = Version_Digit(Value, "ITU-R_BS.2076-");
        Adm_Version_Text.clear();
        if (Adm_Version == 255) Adm_Version_Text = Decoded_Value();
    }
    if (result > 0) return result;

    Enter_Children();
    while ((result = Next_Element()) == 0) {
        const int row = Find_Element(Kind_audioFormatExtended, Name);
        if (row < 0) continue; // not judged: skipped without a message
        result = Read_Element(static_cast<Adm_Kind>(Adm_Schema[Kind_audioFormatExtended].Elements[row].Child_Kind),
                              Kind_audioFormatExtended, static_cast<std::size_t>(row), true);
        if (result > 0) return result;
    }
    if (result > 0) return result;
    Leave_Children();
    Check_Elements(*this, Kind_audioFormatExtended);
    return -1;
}

int Adm_State::Read_Frame_Header() {
    if (Is_New_Element) {
        if (!Has_Room()) return -1; // passed over with its content
        if (Kinds[Kind_frame].Items.empty()) Add_Item(Kind_frame);
        Kinds[Kind_frame].Items.back().Elements[0].emplace_back();
        Add_Item(Kind_frameHeader);
    } else if (Kinds[Kind_frameHeader].Items.empty()) {
        return -1;
    }
    int result;
    while ((result = Next_Attribute()) == 0) {
        // The attributes of frameHeader are not judged.
    }
    if (result > 0) return result;
    Enter_Children();
    while ((result = Next_Element()) == 0) {
        std::size_t row;
        Adm_Kind kind;
        if (Is(Name, "profileList")) {
            row = 0;
            kind = Kind_profileList;
        } else if (Is(Name, "frameFormat")) {
            row = 1;
            kind = Kind_frameFormat;
        } else if (Is(Name, "transportTrackFormat")) {
            row = 2;
            kind = Kind_transportTrackFormat;
            // The frame's own track list replaces one handed over by a chna chunk.
            if (Is_New_Element && Kinds[Kind_transportTrackFormat].Items.empty() &&
                !Kinds[Kind_audioTrack].Items.empty()) {
                Kinds[Kind_audioTrack].Items.clear();
                Recount_Items();
            }
        } else {
            continue; // passed over without a message
        }
        result = Read_Element(kind, Kind_frameHeader, row, true);
        if (result > 0) return result;
    }
    if (result > 0) return result;
    Leave_Children();
    Check_Elements(*this, Kind_frameHeader);
    return -1;
}

void Adm_State::Move_Profiles(Adm_Kind list_target, Adm_Kind profile_target) {
    const auto move = [this](Adm_Kind from, Adm_Kind to) {
        Kinds[to].Items = std::move(Kinds[from].Items);
        Kinds[to].Attribute_Count = Kinds[from].Attribute_Count;
        Kinds[to].Element_Count = Kinds[from].Element_Count;
        Kinds[from].Items.clear();
    };
    move(Kind_profileList, list_target);
    move(Kind_profile, profile_target);
}

// The audioFormatCustomSet children of an audioFormatCustom element: their Dolby E metadata ("dbmd"), and in a
// frame or format element their admInformation profiles.
int Adm_State::Read_Custom_Sets(bool in_format) {
    Enter_Children();
    int result;
    while ((result = Next_Element()) == 0) {
        if (!Is(Name, "audioFormatCustomSet")) continue;
        Enter_Children();
        while ((result = Next_Element()) == 0) {
            if (Is(Name, "dbmd")) {
                result = Read_Dbmd();
                if (result > 0) return result;
                continue;
            }
            if (!in_format || !Is(Name, "admInformation")) continue;
            if (Is_New_Element) AdmInformation_Profiles.clear();
            Enter_Children();
            while ((result = Next_Element()) == 0) {
                if (!Is(Name, "profile")) continue;
                if (Is_New_Element) AdmInformation_Profiles.emplace_back();
                while ((result = Next_Attribute()) == 0) {
                    static const char* const names[4] = {"profileName", "profileVersion", "profileID", "levelID"};
                    for (int i = 0; i < 4; ++i) {
                        if (!Is(Name, names[i]) || AdmInformation_Profiles.empty()) continue;
                        std::string text = Decoded_Value();
                        static constexpr char suffix[] = " ADM Profile";
                        if (i == 0 && text.size() >= 12 && text.compare(text.size() - 12, 12, suffix) == 0)
                            text.resize(text.size() - 12);
                        AdmInformation_Profiles.back().Texts[i] = std::move(text);
                    }
                }
                if (result > 0) return result;
            }
            if (result > 0) return result;
            Leave_Children();
        }
        if (result > 0) return result;
        Leave_Children();
    }
    if (result > 0) return result;
    Leave_Children();
    return -1;
}

int Adm_State::Read_Format() {
    if (Is_New_Element) {
        // The schema flags come from the ebuCoreMain element around the format, read before it.
        const std::uint32_t ebucore_version = EbuCore_Version;
        const std::uint8_t ebucore_schema_other = EbuCore_Schema_Other;
        Reset_For_Frame();
        EbuCore_Version = ebucore_version;
        EbuCore_Schema_Other = ebucore_schema_other;
        if (Has_Room()) Add_Item(Kind_frame);
    }
    Enter_Children();
    int result;
    while ((result = Next_Element()) == 0) {
        if (Is(Name, "audioFormatExtended")) {
            result = Read_AudioFormatExtended();
            if (result > 0) return result;
            Move_Profiles(Kind_profileList_InFormat, Kind_profile_InFormat);
        } else if (Is(Name, "frameHeader")) {
            result = Read_Frame_Header();
            if (result > 0) return result;
            Move_Profiles(Kind_profileList_InHeader, Kind_profile_InHeader);
        } else if (Is(Name, "audioFormatCustom")) {
            result = Read_Custom_Sets(true);
            if (result > 0) return result;
        }
        // Everything else: passed over with the content.
    }
    if (result > 0) return result;
    Leave_Children();
    return -1;
}

int Adm_State::Read_Document(const std::uint8_t* buffer, std::uint32_t size) {
    Replayed_Levels = 0;
    if (Scanner_Started) {
        Scanner.Set_Buffer(buffer, size);
    } else {
        if (Scanner.Init(buffer, size) != 0) return -1;
        Scanner_Started = true;
    }
    Enter_Children();
    int result;
    while ((result = Next_Element()) == 0) {
        if (Is(Name, "audioFormatExtended")) {
            result = Read_AudioFormatExtended();
            if (result > 0) return result;
            Move_Profiles(Kind_profileList_InFormat, Kind_profile_InFormat);
        } else if (Is(Name, "audioFormatCustom")) {
            result = Read_Custom_Sets(false);
            if (result > 0) return result;
        } else if (Is(Name, "ebuCoreMain")) {
            while ((result = Next_Attribute()) == 0) {
                if (!Is(Name, "xmlns") && !Is(Name, "xsi:schemaLocation")) continue;
                if (vosk::Xml_Span_Find(Value, "ebuCore_2014").Length) EbuCore_Version = 1;
                if (vosk::Xml_Span_Find(Value, "ebuCore_2016").Length) EbuCore_Version = 2;
                if (EbuCore_Version == 0) EbuCore_Schema_Other = 1;
            }
            if (result > 0) return result;
            Enter_Children();
            while ((result = Next_Element()) == 0) {
                if (!Is(Name, "coreMetadata")) continue;
                Enter_Children();
                while ((result = Next_Element()) == 0) {
                    if (!Is(Name, "format")) continue;
                    result = Read_Format();
                    if (result > 0) return result;
                }
                if (result > 0) return result;
                Leave_Children();
            }
            if (result > 0) return result;
            Leave_Children();
        } else if (Is(Name, "frame")) {
            if (Is_New_Element) {
                Reset_For_Frame();
                Sadm_Version = 0;
                Frame_Version_Seen = false;
            }
            while ((result = Next_Attribute()) == 0) {
                if (!Is(Name, "version")) continue;
                Frame_Version_Seen = true;
                Sadm_Version = Version_Digit(Value, "ITU-R_BS.2125-");
                Sadm_Version_Text.clear();
                if (Sadm_Version == 255) Sadm_Version_Text = Decoded_Value();
            }
            if (result > 0) return result;
            result = Read_Format();
            if (result > 0) return result;
            if (!Frame_Version_Seen) {
                // A frame without version gets its message even when it held nothing that made a frame item.
                if (Kinds[Kind_frame].Items.empty()) Add_Item(Kind_frame);
                Add_Coded_Message(Kinds[Kind_frame].Items.front(), Error, 0x80, Not_Present, 0, DolbyE_Emission);
            }
        } else if (Is(Name, "format")) {
            result = Read_Format();
            if (result > 0) return result;
        }
    }
    if (result > 0) return result;
    Leave_Children();
    return -1;
}

} // namespace orbicle
