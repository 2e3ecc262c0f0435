// Conformance messages of ADM items: how they are stored on the item they concern, lifted into the element that
// contains it, and rendered into pairs of a location key and a text for the Audio stream's conformance fields.
#include "Adm_State.h"

#include "config/Global_Config.h"

#include <array>
#include <utility>

namespace orbicle {

// Indexed by the constraint set of a message, so the rows must keep the order of the
// Adm_Constraint_Set values.
const char* const Constraint_Suffixes[Adm_Constraint_Set_Count] = {
    "",
    " (additional constraint from Dolby Atmos Master ADM Profile v1.0)",
    " (additional constraint from AdvSS Emission v1)",
    " (additional constraint from Dolby E Profile for emission v1.2)",
    " (additional constraint from Dolby Atmos Master ADM Profile v1.1)",
};

namespace {

// Nine messages of one severity and set are kept; the tenth becomes the location of a path message followed by
// "[...]", standing for every later one.
constexpr std::size_t Messages_Kept = 9;
// Counted per output slot across the items rendered into the same Render_Lists; the counter goes
// on past 255 while the stored texts stop there.
constexpr std::uint64_t Rendered_Per_Slot = 255;

// The position of the ":" that ends the location of a path message (the last one before the first space).
std::size_t Location_End(const std::string& message) {
    // Colons after the first space belong to the text and must not end the location: for
    // ":gain:gain element value" the result is 5, which makes the location "gain".
    const std::size_t space = message.find(' ');
    return message.rfind(':', space == std::string::npos ? std::string::npos : space);
}

} // namespace

// A list of ten entries is closed, its last one being the "[...]" marker. At nine entries a coded
// message is dropped and leaves no marker, but a later path message can still add it.
// Lift_Child_Messages relies on these two sizes.
void Add_Message(Adm_Item& item, Adm_Severity severity, Adm_Message message, Adm_Constraint_Set set) {
    std::vector<Adm_Message>& list = item.Messages[severity][set];
    if (list.size() < Messages_Kept) {
        list.push_back(std::move(message));
        return;
    }
    if (list.size() != Messages_Kept || message.empty() || message[0] != ':') return;
    const std::size_t end = Location_End(message);
    if (end == std::string::npos) return;
    list.push_back(message.substr(0, end + 1) + "[...]");
}

// Packs a message into four bytes that Render_Item_Messages later turns into words: a 0 that sets
// it apart from path text, the kind of finding, the index (bit 7 set for an attribute, the low
// seven bits the schema row) and a value. The length is passed explicitly because the leading 0
// would end a C string.
void Add_Coded_Message(Adm_Item& item, Adm_Severity severity, std::uint8_t index, Coded_Text kind, std::uint8_t value,
                       Adm_Constraint_Set set) {
    const char bytes[4] = {0, static_cast<char>(kind), static_cast<char>(index), static_cast<char>(value)};
    Add_Message(item, severity, Adm_Message(bytes, 4), set);
}

void Add_Coded_Value_Message(Adm_Item& item, Adm_Severity severity, std::uint8_t index, Coded_Text kind,
                             Adm_State& state, const std::string& value, Adm_Constraint_Set set) {
    // The text goes into a pool shared by the items of the state, and the message carries its
    // position in one byte. Positions 0 to 254 are usable; 255 stands for a full pool, matches no
    // entry and renders as an empty value.
    std::vector<std::string>& values = state.Message_Values[severity][set];
    std::uint8_t position = 255;
    if (values.size() < 255) {
        position = static_cast<std::uint8_t>(values.size());
        values.push_back(value);
    }
    Add_Coded_Message(item, severity, index, kind, position, set);
}

// UINT64_MAX as the number leaves the element name without one. The text is joined on directly, so
// it has to bring its own ":" to continue or end the location.
void Add_Item_Message(Adm_Item& item, Adm_Severity severity, Adm_Kind kind, std::uint64_t number,
                      const std::string& text, Adm_Constraint_Set set) {
    std::string message = ":" + Get_Element_Name(Adm_Schema[kind].Name, kind == Kind_audioTrack);
    if (number != UINT64_MAX) message += std::to_string(number);
    message += text;
    Add_Message(item, severity, std::move(message), set);
}

// A name that begins with a capital gets the "audio" prefix: "BlockFormat" gives
// "audioBlockFormat", while "gain" stays as it is. "Track" becomes "track" with the flag set and
// "audioTrack" without it.
std::string Get_Element_Name(const char* short_name, bool track) {
    if (!short_name) return {};
    const std::string name(short_name);
    if (track && name == "Track") return "track";
    if (!name.empty() && static_cast<unsigned char>(name[0]) < 'a') return "audio" + name;
    return name;
}

// Moves the messages of the last parent's children up into that parent. The children are found by
// counting back from the end of their kind's list, so the call must come after they are read and
// before items of the same kind are added for a later parent. Repeated for the outer kinds, it
// carries messages up level by level.
void Lift_Child_Messages(Adm_State& state, Adm_Kind kind) {
    const Adm_Kind_Info& info = Adm_Schema[kind];
    Adm_Kind_Items& parents = state.Kinds[kind];
    if (!info.Elements || parents.Items.empty()) return;
    const std::uint64_t p = parents.Items.size() - 1;
    // The rows of each kind that hold child items, listed once: a block is lifted from after every block.
    static const std::array<std::vector<std::uint16_t>, Adm_Kind_Count> child_rows = [] {
        std::array<std::vector<std::uint16_t>, Adm_Kind_Count> rows;
        for (std::size_t k = 0; k < Adm_Kind_Count; ++k)
            for (std::size_t j = 0; Adm_Schema[k].Elements && j < Adm_Schema[k].Element_Count; ++j)
                if (Adm_Schema[k].Elements[j].Child_Kind) rows[k].push_back(static_cast<std::uint16_t>(j));
        return rows;
    }();
    // The path segments are made only for a child that holds messages: most hold none.
    std::string parent_segment;
    for (const std::size_t j : child_rows[kind]) {
        const std::uint32_t child_kind = info.Elements[j].Child_Kind;
        if (j >= parents.Items[p].Elements.size()) continue;
        std::vector<Adm_Item>& children = state.Kinds[child_kind].Items;
        // With 7 items of the child kind and 3 entries in this parent's row, positions 0 to 2 are
        // items 4 to 6. Taking the smaller count keeps the index below from going under zero.
        const std::size_t n = std::min(parents.Items[p].Elements[j].size(), children.size());
        std::string c;
        for (std::size_t position = 0; position < n; ++position) {
            Adm_Item& child = children[children.size() - n + position];
            Message_Store::Table* child_lists = child.Messages.Written_Lists();
            if (!child_lists) continue;
            for (std::size_t s = 0; s < 3; ++s)
                for (std::size_t t = 0; t < Adm_Constraint_Set_Count; ++t) {
                    // A full list takes nothing more: the lifted texts are not made (a long run of blocks lifts
                    // the same messages again and again).
                    std::vector<Adm_Message>& list = (*child_lists)[s][t];
                    if (list.empty()) continue;
                    const std::vector<Adm_Message>& kept = parents.Items[p].Messages[s][t];
                    // More than nine entries means that the "[...]" marker is already in, so the
                    // child's messages are discarded.
                    if (kept.size() > Messages_Kept) {
                        list.clear();
                        continue;
                    }
                    for (const Adm_Message& m : list) {
                        Adm_Message lifted;
                        if (!m.empty() && m[0] == 0) {
                            // A full list keeps no further coded message (Add_Message): not made at all.
                            if (kept.size() >= Messages_Kept) continue;
                            lifted = m;
                            // The child's kind and position go at the end, so after several lifts
                            // the innermost pair comes first and the outermost last. The position
                            // keeps its low 8 bits: child 256 is shown as 0.
                            lifted += static_cast<char>(child_kind);
                            lifted += static_cast<char>(position & 0xFF);
                        } else {
                            if (parent_segment.empty())
                                parent_segment = ":" + Get_Element_Name(info.Name) + std::to_string(p);
                            if (c.empty()) c = ":" + Get_Element_Name(info.Elements[j].Name);
                            // A message that already begins with this child's numbered segment
                            // must not get it twice. With c ":profile", ":profile1:No profile"
                            // gets the parent segment alone, while ":profile:Dolby E" has no digit
                            // there and also gets ":profile0" for position 0. The digit test keeps
                            // a longer name such as ":profileLevel" from matching.
                            const bool names_child = m == c || (m.compare(0, c.size(), c) == 0 && m.size() > c.size() &&
                                                                m[c.size()] >= '0' && m[c.size()] <= '9');
                            lifted = parent_segment + (names_child ? m : c + std::to_string(position) + m);
                        }
                        Add_Message(parents.Items[p], static_cast<Adm_Severity>(s), std::move(lifted),
                                    static_cast<Adm_Constraint_Set>(t));
                    }
                    // Emptied after the move, or a later lift from the same child would add its
                    // messages again.
                    list.clear();
                }
            child.Messages.Mark_Emptied();
        }
    }
}

void Render_Item_Messages(const Adm_State& state, Adm_Kind kind, std::uint64_t number, const char* short_name,
                          Render_Lists& lists, bool warnings_are_errors, bool advss, bool dolby_e) {
    const Adm_Item& item = state.Kinds[kind].Items[number];
    if (item.Messages.Empty()) return;
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t t = 0; t < Adm_Constraint_Set_Count; ++t) {
            if (((t == Atmos_Master_1_0 || t == Atmos_Master_1_1) && !state.Atmos_Master) ||
                (t == AdvSS_Emission && !advss) || (t == DolbyE_Emission && !dolby_e))
                continue;
            for (const Adm_Message& m : item.Messages[s][t]) {
                std::string key = short_name ? short_name : "";
                std::string text = m;
                if (!m.empty() && m[0] == ':') {
                    const std::size_t end = Location_End(m);
                    key = end > 0 ? m.substr(1, end - 1) : std::string();
                    for (char& ch : key)
                        if (ch == ':') ch = ' ';
                    text = m.substr(end + 1);
                }
                // With warnings_are_errors the three severities share slot 0, and so share its
                // limit.
                const std::size_t slot = warnings_are_errors ? 0 : s;
                if (++lists.Counters[slot] > Rendered_Per_Slot) continue;
                if (!m.empty() && m[0] == 0 && m.size() >= 4) {
                    key = short_name ? Get_Element_Name(short_name) + std::to_string(number) + " " : "";
                    std::uint32_t target = kind;
                    // The pairs start at byte 4 and are read from the end, which gives the path
                    // from the outermost element inwards: an 8-byte message yields bytes 6 and 7,
                    // then 4 and 5. The kind read last is that of the item which first got the
                    // message, and its schema supplies the name for the index.
                    for (std::size_t pair = m.size(); pair >= 6; pair -= 2) {
                        const auto pair_kind = static_cast<std::uint8_t>(m[pair - 2]);
                        if (pair_kind >= Adm_Kind_Count) break;
                        key += Get_Element_Name(Adm_Schema[pair_kind].Name) +
                               std::to_string(static_cast<std::uint8_t>(m[pair - 1])) + " ";
                        target = pair_kind;
                    }
                    const auto code = static_cast<std::uint8_t>(m[1]);
                    const auto index = static_cast<std::uint8_t>(m[2]);
                    const auto value = static_cast<std::uint8_t>(m[3]);
                    const bool attribute = (index & 0x80) != 0;
                    const Adm_Kind_Info& info = Adm_Schema[target];
                    const std::size_t row = index & 0x7F;
                    const char* name = nullptr;
                    if (attribute && row < info.Attribute_Count) name = info.Attributes[row].Name;
                    if (!attribute && row < info.Element_Count) name = info.Elements[row].Name;
                    const std::string n = name ? name : "";
                    key += n;
                    static const char* const wordings[] = {
                        "is not present", "is present", "count {} is not permitted, max is 1",
                        "value \"{}\" is malformed", "value \"{}\" is not permitted"};
                    text = n + " " + (code == Count_Not_Permitted ? "sub" : "") +
                           (attribute ? "attribute" : "element") + " " + (code <= 4 ? wordings[code] : "");
                    const std::size_t braces = text.find("{}");
                    if (braces != std::string::npos) {
                        std::string replacement;
                        if (code == Count_Not_Permitted) {
                            replacement = std::to_string(value);
                        } else {
                            const std::vector<std::string>& values = state.Message_Values[s][t];
                            if (value < values.size()) replacement = values[value];
                        }
                        // One replacement is made, so a "{}" inside a value taken from the
                        // document stays as it is.
                        text.replace(braces, 2, replacement);
                    }
                }
                lists.Keys[slot].push_back(key);
                lists.Texts[slot].push_back(text + Constraint_Suffixes[t]);
            }
        }
}

} // namespace orbicle
