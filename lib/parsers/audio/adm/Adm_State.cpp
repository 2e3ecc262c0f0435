#include "Adm_State.h"

#include <algorithm>
#include <utility>

namespace orbicle {

const std::string Element_Marker(1, '\0');

const std::string& Adm_Item::First_Element_Value(std::size_t list) const {
    static const std::string empty;
    return list < Elements.size() && !Elements[list].empty() ? Elements[list].front() : empty;
}

Adm_Item& Adm_Kind_Items::Add_Item() {
    if (Spares.empty()) {
        Adm_Item& item = Items.emplace_back();
        item.Attributes.resize(static_cast<std::size_t>(Attribute_Count));
        item.Elements.resize(static_cast<std::size_t>(Element_Count));
        return item;
    }
    // A spare keeps the room of its texts and lists; it is emptied as a new item is.
    Adm_Item& item = Items.emplace_back(std::move(Spares.back()));
    Spares.pop_back();
    for (std::string& text : item.Attributes)
        text.clear();
    item.Attributes.resize(static_cast<std::size_t>(Attribute_Count));
    for (std::vector<std::string>& list : item.Elements)
        list.clear();
    item.Elements.resize(static_cast<std::size_t>(Element_Count));
    item.Present_Attributes = 0;
    item.Messages.Clear();
    return item;
}

std::size_t Adm_Kind_Items::Remove_Last(std::size_t count) {
    count = std::min(count, Items.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (Spares.size() < Spares_Kept) Spares.push_back(std::move(Items.back()));
        Items.pop_back();
    }
    return count;
}

Adm_State::Adm_State() {
    for (std::size_t k = 0; k < Adm_Kind_Count; ++k) {
        Kinds[k].Attribute_Count = Adm_Schema[k].Attribute_Count;
        Kinds[k].Element_Count = Adm_Schema[k].Element_Count;
    }
}

void Adm_State::Reset_For_Frame() {
    // A track list handed over from a chna chunk survives frames that carry no transport track format.
    const bool keep_tracks = Kinds[Kind_transportTrackFormat].Items.empty() && !Kinds[Kind_audioTrack].Items.empty();
    for (std::size_t k = 0; k < Adm_Kind_Count; ++k)
        if (!(keep_tracks && k == Kind_audioTrack)) Kinds[k].Items.clear();
    Stored_Items = keep_tracks ? Kinds[Kind_audioTrack].Items.size() : 0;
    Adm_Version_Text.clear();
    Sadm_Version_Text.clear();
    Adm_Version = 0;
    Sadm_Version = 255;
    Atmos_Master = 0;
    EbuCore_Version = 0;
    EbuCore_Schema_Other = 0;
    Partial_Parsing = 0;
    Is_Local_Time_Reference = 0;
    AdmInformation_Profiles.clear();
    // What the dropped items index or refer to goes with them, and the kept tracks are judged again with each
    // frame: a stream of frames keeps the bookkeeping of one.
    Dropped_Block_Counts.clear();
    Output_Channel_Records.clear();
    Coefficient_Records.clear();
    for (auto& severity : Message_Values)
        for (auto& values : severity)
            values.clear();
    if (keep_tracks)
        for (Adm_Item& track : Kinds[Kind_audioTrack].Items)
            track.Messages = Message_Store();
}

bool Adm_State::Has_Room() {
    if (Stored_Items < Maximum_Items) return true;
    Partial_Parsing = 1;
    return false;
}

void Adm_State::Recount_Items() {
    Stored_Items = 0;
    for (const Adm_Kind_Items& kind : Kinds)
        Stored_Items += kind.Items.size();
}

Adm_Item& Adm_State::Add_Item(Adm_Kind kind) {
    ++Stored_Items;
    if (kind == Kind_audioChannelFormat) ++Channel_Serial;
    return Kinds[kind].Add_Item();
}

namespace {

void Append_Bytes(void* output, const char* bytes, std::size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

// The text of a span, written over the string (its room kept). Most values hold no reference to decode: their bytes
// are taken as they are, which is what decoding them gives.
void Decode_Into(const vosk::Xml_Span& span, std::string& text) {
    if (span.Data && !(span.Flags & vosk::Xml_Span::Flag_Needs_Decoding)) {
        text.assign(span.Data, span.Length);
        return;
    }
    text.clear();
    vosk::Xml_Decode_Entities(&text, span, &Append_Bytes);
}

std::string Decode(const vosk::Xml_Span& span) {
    std::string text;
    Decode_Into(span, text);
    return text;
}

} // namespace

std::string Adm_State::Decoded_Name() const {
    return Decode(Name);
}

std::string Adm_State::Decoded_Value() const {
    return Decode(Value);
}

void Adm_State::Decode_Value_Into(std::string& text) const {
    Decode_Into(Value, text);
}

int Adm_State::Next_Element() {
    Is_New_Element = 0;
    if (Enter_Pending && Depth == Known_Depth + Needs_More_Data) {
        if (Depth < 2) {
            Enter_Pending = 0;
        } else {
            const int entered = Scanner.Enter_Element();
            if (entered > 0) {
                Depth = 0;
                return 1;
            }
            Enter_Pending = 0;
            if (entered < 0) return -1;
        }
    }
    if (Depth != Known_Depth + Needs_More_Data && Depth < Levels && !(Replayed_Levels & (1U << Depth))) {
        Replayed_Levels |= 1U << Depth;
        const std::string& name = Depth_Names[Depth];
        Name = vosk::Xml_Span{name.data(), static_cast<std::uint32_t>(name.size()), 0};
        return 0;
    }
    if (Depth != Known_Depth + Needs_More_Data) {
        // A level replayed twice in one walk: its reader did not go down; the walk goes on from the scanner.
        Known_Depth = Depth;
        Needs_More_Data = 0;
    }
    const int result = Scanner.Next_Element(Name);
    if (result < 0) return -1;
    if (result > 0) {
        Depth = 0;
        return 1;
    }
    Is_New_Element = 1;
    // Names are never flagged for decoding: the bytes are the name (kept in place, no allocation per element).
    if (Depth < Levels) Depth_Names[Depth].assign(Name.Data, Name.Length);
    if (Depth + 1U < Levels) Depth_Names[Depth + 1U].clear();
    return 0;
}

int Adm_State::Next_Attribute() {
    Is_New_Element = 0;
    if (Known_Depth != Depth) return -1;
    const int result = Scanner.Next_Attribute(Name, Value);
    if (result > 0) {
        Needs_More_Data = 1;
        Depth = 0;
        return 1;
    }
    Needs_More_Data = 0;
    return result;
}

int Adm_State::Read_Element_Text() {
    const int result = Scanner.Get_Value(Value);
    if (result > 0) {
        Needs_More_Data = 1;
        Depth = 0;
        return 1;
    }
    Needs_More_Data = 0;
    if (result < 0) Value = vosk::Xml_Span();
    return result;
}

void Adm_State::Enter_Children() {
    if (Depth == Known_Depth) {
        if (Enter_Pending) return;
        Enter_Pending = 1;
        Known_Depth = static_cast<std::uint8_t>(Depth + 1);
    }
    ++Depth;
}

void Adm_State::Leave_Children() {
    Name.Length = 0;
    Value.Length = 0;
    Is_New_Element = 0;
    Enter_Pending = 0;
    if (Depth != 255) {
        --Depth;
        Known_Depth = Depth;
    }
}

namespace {

// The identifier with the letters A to F from position on in lower case.
std::string Adm_Fold_Hex_From(const std::string& id, std::size_t position) {
    std::string folded = id;
    for (std::size_t i = position; i < folded.size(); ++i)
        if (folded[i] >= 'A' && folded[i] <= 'F') folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
    return folded;
}

// The forms under which two identifiers compare: up to and with the first "_" as written, and after it folded;
// up to the last "_" as written, and from it folded. An identifier without "_" has neither form.
bool Adm_Folded_Key(const std::string& id, Adm_State::Id_Match match, std::string& key) {
    if (match == Adm_State::Id_Match::Hex_After_First_Underscore) {
        const std::size_t underscore = id.find('_');
        if (underscore == std::string::npos) return false;
        key = Adm_Fold_Hex_From(id, underscore + 1);
        return true;
    }
    const std::size_t underscore = id.rfind('_');
    if (underscore == std::string::npos) return false;
    key = Adm_Fold_Hex_From(id, underscore);
    return true;
}

} // namespace

Adm_State::Id_Index& Adm_State::Index_Of_Kind(Adm_Kind kind) const {
    Id_Index& index = Id_Indexes[kind];
    const std::vector<Adm_Item>& items = Kinds[kind].Items;
    if (index.Made && index.Item_Count == items.size()) return index;
    index = Id_Index();
    index.Made = true;
    index.Item_Count = items.size();
    std::string key;
    for (std::size_t i = 0; i < items.size(); ++i) {
        static const std::string none;
        const std::string& id = items[i].Attributes.empty() ? none : items[i].Attributes[0];
        index.Exact[id].push_back(i);
        if (Adm_Folded_Key(id, Id_Match::Hex_After_First_Underscore, key)) index.After_First_Underscore.emplace(key, i);
        if (Adm_Folded_Key(id, Id_Match::Hex_From_Last_Underscore, key)) index.From_Last_Underscore.emplace(key, i);
    }
    return index;
}

std::size_t Adm_State::Find_Item(Adm_Kind kind, const std::string& id, Id_Match match) const {
    Id_Index& index = Index_Of_Kind(kind);
    if (match == Id_Match::Exact) {
        const auto found = index.Exact.find(id);
        return found == index.Exact.end() ? No_Item : found->second.front();
    }
    std::string key;
    if (!Adm_Folded_Key(id, match, key)) return No_Item;
    const auto& folded =
        match == Id_Match::Hex_After_First_Underscore ? index.After_First_Underscore : index.From_Last_Underscore;
    const auto found = folded.find(key);
    return found == folded.end() ? No_Item : found->second;
}

const std::vector<std::size_t>& Adm_State::Find_Items(Adm_Kind kind, const std::string& id) const {
    static const std::vector<std::size_t> none;
    Id_Index& index = Index_Of_Kind(kind);
    const auto found = index.Exact.find(id);
    return found == index.Exact.end() ? none : found->second;
}

void Adm_State::Forget_Id_Index() {
    for (Id_Index& index : Id_Indexes)
        if (index.Made) index = Id_Index();
}

} // namespace orbicle
