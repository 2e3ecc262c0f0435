// The multichannel audio label sub-descriptors: every label of the file (required items, sizes, tag symbols, the
// File Package that reaches it, link IDs and the links between channel, soundfield group and group of soundfield
// groups labels, item pairs, languages, the content vocabulary, channel IDs per sound track), and the labels of one
// sound track.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include <algorithm>
#include <tuple>

namespace orbicle {

namespace {

// Turns sets already read by the parser into conformance messages and error counts. The whole-file
// check builds one flat vector of label records, then runs independent passes over it that emit
// grouped messages. Its link passes depend on order: keys are gathered first, links are then
// resolved against them, and the unlinked groups are found last from the references met on the
// way. ADM errors gather in a local counter that reaches the member count at the end. The
// per-track check shares none of that state: it works from the descriptor and identifiers it is
// given and writes to the caller's message list.
constexpr std::uint32_t Unset_Count = 0xFFFFFFFF;

constexpr std::uint64_t Kind_IabSoundfieldLabel = 0x0D01010101017C00;
constexpr std::uint64_t Kind_MgaSoundfieldGroupLabel = 0x0D01010101018108;

constexpr std::uint64_t Item_SoundfieldGroupLinkID = 0x0103070106000000;
constexpr std::uint64_t Item_MCAPartitionKind = 0x0104010500000000;
constexpr std::uint64_t Item_MCAPartitionNumber = 0x0104010600000000;
constexpr std::uint64_t Item_MCATitleVersion = 0x0105110000000000;
constexpr std::uint64_t Item_RFC5646SpokenLanguage = 0x0301010203150000;
constexpr std::uint64_t Item_MCAAudioContentKind = 0x0302010220000000;
constexpr std::uint64_t Item_MCAAudioElementKind = 0x0302010221000000;
constexpr std::uint64_t Item_MCAContent = 0x0302010222000000;
constexpr std::uint64_t Item_MCAUseClass = 0x0302010223000000;
constexpr std::uint64_t Item_MCASpokenLanguageAttribute = 0x0302010226000000;
constexpr std::uint64_t Item_RFC5646AdditionalSpokenLanguages = 0x0302010227000000;
constexpr std::uint64_t Item_MCAAdditionalLanguageAttributes = 0x0302010228000000;
constexpr std::uint64_t Item_Step = 0x0100000000; // from one content item to the next
constexpr std::uint64_t Item_ChannelCount = 0x3D07;

// Maps a set kind to the role its label plays in the link checks. Several kinds share the letter
// S, so a pass that tests the letter treats them alike.
struct Label_Kind {
    std::uint64_t Kind;
    char Letter;
    // Excuses a soundfield label from having to be linked by a channel label. It is also copied
    // into the record that goes to the error counter.
    bool Special;
};
// A kind that has no row here yields no label record, so the whole-file passes ignore it. Kinds
// must stay distinct, because the scan in add_label does not stop at the first match and a
// repeated kind would add the label twice.
constexpr Label_Kind Label_Kinds[] = {
    {Kind_AudioChannelLabel, 'C', false},
    {Kind_SoundfieldGroupLabel, 'S', false},
    {Kind_GroupOfSoundfieldGroupsLabel, 'G', false},
    {Kind_IabSoundfieldLabel, 'S', true},
    {Kind_MgaSoundfieldGroupLabel, 'S', true},
    {Kind_AdmSoundfieldGroupLabel, 'S', true},
};
// The content symbols and the use classes each permits.
struct Content_Row {
    const char* Content;
    std::vector<const char*> Use_Classes;
};
// The rows hold vectors, so they are built on the first call and kept for the life of the program.
// Callers get a reference and may keep iterators into it.
const std::vector<Content_Row>& Content_Vocabulary() {
    static const std::vector<Content_Row> rows = {
        {"PRM", {"FCMP", "SMPL"}},  {"SAP", {"FCMP", "SMPL"}}, {"HI", {"FCMP"}},           {"DV", {"FCMP"}},
        {"CM", {"FCMP", "SING"}},   {"DX", {"ICMP", "SMPL"}},  {"MX", {"ICMP", "SMPL"}},   {"FX", {"ICMP", "SMPL"}},
        {"ME", {"ICMP", "SMPL"}},   {"OP", {"ICMP", "SMPL"}},  {"MESP", {"ICMP", "SMPL"}}, {"DME", {"ICMP", "SMPL"}},
        {"NDME", {"ICMP", "SMPL"}}, {"FFX", {"ICMP", "SMPL"}}, {"PNAR", {"SING"}},         {"ONAR", {"SING"}},
        {"LCM", {"SING"}},          {"VO", {"SING"}},          {"VI", {"SING"}},           {"MOS", {"FCMP", "SMPL"}},
        {"ADR", {"ICMP"}},          {"GRP", {"ICMP"}},         {"CRD", {"ICMP"}},          {"WLA", {"ICMP"}},
        {"VOC", {"ICMP", "SMPL"}},  {"FOL", {"ICMP"}},         {"BG", {"ICMP"}},
    };
    return rows;
}
constexpr const char* Use_Class_Vocabulary[] = {"FCMP", "ICMP", "SMPL", "SING"};
// The match is exact and case-sensitive: "FCMP" is found, "fcmp" is not.
bool Is_Use_Class(const std::string& text) {
    return std::find(std::begin(Use_Class_Vocabulary), std::end(Use_Class_Vocabulary), text) !=
           std::end(Use_Class_Vocabulary);
}

// Where a link ID is unique: the partition of the label, its File Package and the ID.
struct Link_Key {
    std::int64_t Partition;
    vosk::Unsigned128 Package;
    vosk::Unsigned128 Link;
    // Strict ordering by partition, then package, then link, as std::set needs. The same link ID
    // in partitions 0 and 3 gives two different keys, so metadata repeated in another partition
    // does not count as a reuse of the ID.
    bool operator<(const Link_Key& other) const {
        if (Partition != other.Partition) return Partition < other.Partition;
        if (!Package.Is_Equal(other.Package)) return Package.Is_Less(other.Package);
        return Link.Is_Less(other.Link);
    }
};

// A label sub-descriptor as the finishing check sees it.
struct Label_Record {
    // The part handed to the error counter: the identity of the label and the flags about its
    // kind.
    Mxf_Label_SubDescriptor_Record Counted;
    // Not owned. It points into the parser's property maps, so those must not change while records
    // exist, and it must be set before Find, Has or Text is called, since Find dereferences it.
    const Mxf_Set_Items* Items = nullptr;
    char Letter = 0;
    bool Special = false;
    bool Has_Content_Items = false;
    // Stays -1 when no partition was recorded for the InstanceUID. Such labels still compare equal
    // to one another on this field.
    std::int64_t Partition = -1;
    // Zero when no File Package reaches the label; Referenced is derived from exactly that.
    vosk::Unsigned128 Package;
    bool Referenced = false;

    // Returns null for an absent item, which is how the passes tell absent from present but empty.
    const std::string* Find(std::uint64_t key) const { return Find_Mxf_Property_Value(*Items, key); }
    bool Has(std::uint64_t key) const { return Find(key) != nullptr; }
    std::string Text(std::uint64_t key) const { return Decode_Mxf_Utf16BE_Ascii(Find(key)); }
    // Builds the key from this label's own partition and package, whoever owns the link. Looking
    // up a channel label's link this way therefore finds a soundfield group only if both sit in
    // the same partition and package.
    Link_Key Key_Of(const vosk::Unsigned128& link) const { return {Partition, Package, link}; }
};

std::string Uuid_Text(const vosk::Unsigned128& uid) {
    return vosk::WideString().Format_Uuid(uid).Encode_Utf8();
}

// 2 to 8 letters or digits, a letter first.
bool Is_Tag_Symbol(const std::string& symbol) {
    // Plain ASCII ranges are used, so the result does not depend on the locale. "M1" passes, "L"
    // is too short, "51" starts with a digit and "sg-ST" fails on the hyphen.
    if (symbol.size() < 2 || symbol.size() > 8) return false;
    for (std::size_t i = 0; i < symbol.size(); ++i) {
        const char c = symbol[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// Gives false both for an absent item and for one of the wrong size, leaving the output untouched.
// Callers just skip such a label, because the passes on required items and sizes report the
// problem.
bool Read_Link(const std::string* value, vosk::Unsigned128& out) {
    if (!value || value->size() != Uid_Size) return false;
    out = Read_Mxf_Uid(value->data());
    return true;
}

} // namespace

// True when the duplicates map has an entry for the identifier. The channel ID pass uses it to
// take such an identifier once per descriptor.
bool File_Mxf::Is_Mxf_Shared_InstanceUID(const vosk::Unsigned128& uid) const {
    return Duplicate_InstanceUID_Items.count(uid) != 0;
}

// Collects the labels once, then lets each pass group its findings into a few messages with counts
// or sorted distinct values. A label can fail several passes and is handed to the error counter
// for each of those failures.
void File_Mxf::Check_Mxf_MCA_Labels() {
    // A nested parser leaves without reporting or counting anything.
    if (Is_Sub_Parser) return;

    // Which descriptor lists each sub-descriptor, and which source package each descriptor belongs to.
    Mxf_Uid_Map child_to_parent;
    // Sub-descriptors are taken both from the parsed descriptor and from its raw item, so a link
    // present in just one of them still counts. emplace keeps the first parent met when several
    // descriptors list the same child.
    for (const auto& [uid, descriptor] : Descriptors) {
        for (const vosk::Unsigned128& sub : descriptor.SubDescriptors)
            child_to_parent.emplace(sub, uid);
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Get_Mxf_Set_Kind(uid));
        for (const vosk::Unsigned128& sub : Read_Mxf_Uid_Batch(Find_Mxf_Property_Value(items, Item_SubDescriptors)))
            child_to_parent.emplace(sub, uid);
    }
    Mxf_Uid_Map descriptor_to_package;
    // Other packages are left out, so a label reached only through their descriptors ends up with
    // a zero package and is reported as unreferenced.
    for (const auto& [uid, package] : Packages)
        if (package.IsSourcePackage) descriptor_to_package.emplace(package.Descriptor, uid);

    std::vector<Label_Record> labels;
    // Makes a record for a set whose kind is in the table and does nothing for other kinds. The
    // items are passed by reference and their address is stored, so a temporary must not be passed
    // here.
    const auto add_label = [&](const vosk::Unsigned128& uid, std::uint64_t kind, const Mxf_Set_Items& items) {
        for (const Label_Kind& row : Label_Kinds) {
            if (row.Kind != kind) continue;
            Label_Record label;
            label.Counted.InstanceUID = uid;
            label.Counted.Outside_Core_Kinds = row.Special;
            label.Counted.Adm_Soundfield_Group = kind == Kind_AdmSoundfieldGroupLabel;
            label.Items = &items;
            label.Letter = row.Letter;
            label.Special = row.Special;
            // ADM labels start as true and nothing below resets it, so for them an incomplete
            // partition pair is an error and not a warning.
            label.Has_Content_Items = label.Counted.Adm_Soundfield_Group;
            for (std::uint64_t key = Item_MCAContent; key <= Item_MCAAdditionalLanguageAttributes; key += Item_Step)
                if (items.count(key)) label.Has_Content_Items = true;
            const auto partition = Set_Partition_By_InstanceUID.find(uid);
            if (partition != Set_Partition_By_InstanceUID.end())
                label.Partition = static_cast<std::int64_t>(partition->second);
            label.Package = Find_Package_Of_SubDescriptor(uid, child_to_parent, descriptor_to_package);
            // The zero identifier serves as "no package found". The link passes rely on this flag
            // to keep labels without a package from being compared as if they shared one.
            label.Referenced = !label.Package.Is_Zero();
            labels.push_back(label);
        }
    };
    // The main maps hold one kind per InstanceUID, so this loop gives at most one label for an
    // identifier.
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        const auto items = Set_Properties.find(uid);
        if (items != Set_Properties.end()) add_label(uid, kind, items->second);
    }
    // Adds sets that share an InstanceUID with another set but are of a different kind. If an
    // identifier is recorded as a channel label and its copies are a channel label and a
    // soundfield label, only the soundfield one is added here; the channel one came from the loop
    // above.
    for (const auto& [uid, copies] : Duplicate_InstanceUID_Items) {
        const auto recorded = Set_Key_By_InstanceUID.find(uid);
        for (const auto& [kind, items] : copies)
            if (recorded == Set_Key_By_InstanceUID.end() || recorded->second != kind) add_label(uid, kind, items);
    }

    std::uint64_t adm_count = 0;
    // Every counted failure goes through this helper, which lets ADM errors build up in adm_count
    // until the end of the method.
    const auto count = [&](const Label_Record& label) { Count_Label_SubDescriptor_Error(label.Counted, adm_count); };
    // Messages are errors unless a level is given; the vocabulary passes and one partition pair
    // case ask for a warning.
    const auto emit = [&](const std::string& field, const std::string& text, std::uint8_t level = Level_Error) {
        Emit_Message_Without_Offset(field, text, level);
    };

    // Required items.
    const std::pair<std::uint64_t, const char*> required[] = {{Item_MCALabelDictionaryID, "MCALabelDictionaryID"},
                                                              {Item_MCALinkID, "MCALinkID"},
                                                              {Item_MCATagSymbol, "MCATagSymbol"}};
    // One message per item with the number of labels lacking it. An item that is present but empty
    // passes here and is left to the later passes.
    for (const auto& [key, name] : required) {
        std::uint64_t missing = 0;
        for (const Label_Record& label : labels)
            if (!label.Has(key)) {
                ++missing;
                count(label);
            }
        if (missing)
            emit(std::string("MXF MCA ") + name,
                 std::string(name) + " is not present" + Build_Actual_Sets_Text(missing));
    }

    // Sizes of the 16-byte items.
    const std::pair<std::uint64_t, const char*> sized[] = {{Item_MCALabelDictionaryID, "MCALabelDictionaryID"},
                                                           {Item_MCALinkID, "MCALinkID"},
                                                           {Item_SoundfieldGroupLinkID, "SoundfieldGroupLinkID"}};
    for (const auto& [key, name] : sized) {
        // Holds distinct lengths, so ten labels with 15-byte values show "15" once while each of
        // them is still counted.
        std::set<std::string> lengths;
        for (const Label_Record& label : labels) {
            const std::string* value = label.Find(key);
            // An absent item is not a size error. For the first two items the pass above has
            // reported it, and SoundfieldGroupLinkID is not required by this method.
            if (!value || value->size() == Uid_Size) continue;
            lengths.insert(std::to_string(value->size()));
            count(label);
        }
        if (!lengths.empty())
            emit(std::string("MXF MCA ") + name,
                 std::string(name) + " is not 16 bytes (actual " + Build_Text_Set_Text(lengths) + " bytes)");
    }

    // The batch of group links.
    std::uint64_t bad_batches = 0;
    for (const Label_Record& label : labels) {
        const std::string* value = label.Find(Item_GroupOfSoundfieldGroupsLinkID);
        if (!value) continue;
        std::uint64_t entries = 0;
        std::uint64_t item_length = 0;
        // The size test comes first because the code below takes four bytes at offset 4 and later
        // subtracts the header size, which would wrap around on a shorter value.
        bool sound = value->size() >= Batch_Header_Size && Read_Mxf_Batch_Count(value, entries);
        if (sound) {
            const std::string length_field = value->substr(4, 4);
            // The entry count comes from the file, so it is bounded by division before it is
            // multiplied. Two UUIDs need 8 + 2 * 16 = 40 bytes; a count of 3 in that value fails
            // because (40 - 8) / 16 is 2. The final equality also rejects trailing bytes. An empty
            // array passes if its header still gives 16 as the entry length.
            sound = Read_Mxf_UInt_BE(&length_field, 4, item_length) && item_length == Uid_Size &&
                    entries <= (value->size() - Batch_Header_Size) / Uid_Size &&
                    value->size() == Batch_Header_Size + Uid_Size * entries;
        }
        if (!sound) {
            ++bad_batches;
            count(label);
        }
    }
    if (bad_batches)
        emit("MXF MCA GroupOfSoundfieldGroupsLinkID",
             "GroupOfSoundfieldGroupsLinkID is not an array of UUIDs" + Build_Actual_Sets_Text(bad_batches));

    // Tag symbols.
    std::set<std::string> bad_symbols;
    for (const Label_Record& label : labels) {
        // Absence was reported among the required items, so a missing symbol does not get a second
        // message about its form.
        if (!label.Has(Item_MCATagSymbol)) continue;
        const std::string symbol = label.Text(Item_MCATagSymbol);
        if (Is_Tag_Symbol(symbol)) continue;
        bad_symbols.insert(Quoted(symbol));
        count(label);
    }
    if (!bad_symbols.empty())
        emit("MXF MCA MCATagSymbol",
             "MCATagSymbol does not have 2 to 8 alphanumeric characters starting with an alpha character (actual " +
                 Build_Text_Set_Text(bad_symbols) + ")");

    // Labels no File Descriptor of a File Package reaches.
    std::uint64_t unreferenced = 0;
    // Unreferenced labels stay in the vector and still go through the later passes, some of which
    // treat them more leniently.
    for (const Label_Record& label : labels)
        if (!label.Referenced) {
            ++unreferenced;
            count(label);
        }
    if (unreferenced)
        emit("MXF MCA MCALabelSubDescriptor",
             "MCA Label Sub-Descriptor is not referenced by a File Descriptor of a File Package" +
                 Build_Actual_Sets_Text(unreferenced));

    // Link IDs: unique within a File Package; the soundfield group and group link IDs met.
    std::set<Link_Key> remembered, soundfield_keys, group_keys;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> soundfield_ids, referenced_soundfield_ids, group_ids,
        referenced_group_ids;
    std::set<std::string> duplicates;
    for (const Label_Record& label : labels) {
        vosk::Unsigned128 link;
        // A label without a usable link ID cannot be the target of a link, so it enters none of
        // the sets.
        if (!Read_Link(label.Find(Item_MCALinkID), link)) continue;
        const Link_Key key = label.Key_Of(link);
        // Unreferenced labels share the zero package, so comparing them would report clashes
        // between labels that may have nothing to do with each other. The test on Referenced must
        // come first, or their keys would enter the set too.
        if (label.Referenced && !remembered.insert(key).second) {
            duplicates.insert(Uuid_Text(link));
            count(label);
        }
        // Runs for duplicates as well, so a link to a reused ID still resolves and does not cause
        // a further message. Channel labels are no link targets and are not stored.
        if (label.Letter == 'S') {
            soundfield_keys.insert(key);
            soundfield_ids.insert(link);
            if (label.Referenced) referenced_soundfield_ids.insert(link);
        } else if (label.Letter == 'G') {
            group_keys.insert(key);
            group_ids.insert(link);
            if (label.Referenced) referenced_group_ids.insert(link);
        }
    }
    if (!duplicates.empty())
        emit("MXF MCA MCALinkID",
             "MCALinkID is used by more than one MCA Label Sub-Descriptor of the File Package (actual " +
                 Build_Text_Set_Text(duplicates) + ")");

    // Links from channel labels to soundfield groups, and from soundfield groups to groups of them.
    std::set<Link_Key> channel_references, group_references;
    // Two runs of three lists, for soundfield links from 0 and for group links from 3. Within a
    // run the order is: ID unknown, ID held only by unreferenced labels, ID held by a referenced
    // label under another key.
    std::set<std::string> lists[6]; // A, B, C, D, E, F
    // Sorts one unresolved link into one of three lists starting at first_list. The caller chooses
    // the target sets, so the same logic serves both link levels.
    const auto classify = [&](const Label_Record& label, const vosk::Unsigned128& link, const Link_Key& key,
                              const std::set<Link_Key>& keys, const std::set<vosk::Unsigned128, Mxf_Uid_Less>& ids,
                              const std::set<vosk::Unsigned128, Mxf_Uid_Less>& referenced_ids, std::size_t first_list) {
        const bool known = ids.count(link) != 0;
        // An unreferenced label has no package to match on, so a target with that ID anywhere in
        // the file is enough for it. A referenced label needs the full key.
        if (keys.count(key) || (!label.Referenced && known)) return;
        // Called per bad link and not per label, so a soundfield label with two unresolved groups
        // comes here twice.
        count(label);
        // The tests go from the weakest knowledge to the strongest. For a link X used in package
        // P: no target has X gives the first list, a target has X but no package reaches it gives
        // the second, and a target with X in package Q gives the third.
        if (!known)
            lists[first_list].insert(Uuid_Text(link));
        else if (!referenced_ids.count(link))
            lists[first_list + 1].insert(Uuid_Text(link));
        else
            lists[first_list + 2].insert(Uuid_Text(link));
    };
    for (const Label_Record& label : labels) {
        vosk::Unsigned128 link;
        if (label.Letter == 'C' && Read_Link(label.Find(Item_SoundfieldGroupLinkID), link)) {
            const Link_Key key = label.Key_Of(link);
            // Recorded before the link is judged and under the channel's own key. A channel in
            // package P that names a group of package Q thus does not make that group look used
            // within Q.
            channel_references.insert(key);
            classify(label, link, key, soundfield_keys, soundfield_ids, referenced_soundfield_ids, 0);
        }
        // A soundfield label may name several groups, and they are resolved one by one.
        if (label.Letter == 'S')
            for (const vosk::Unsigned128& group : Read_Mxf_Uid_Batch(label.Find(Item_GroupOfSoundfieldGroupsLinkID))) {
                const Link_Key key = label.Key_Of(group);
                group_references.insert(key);
                classify(label, group, key, group_keys, group_ids, referenced_group_ids, 3);
            }
    }
    const struct {
        std::size_t List;
        const char* Field;
        const char* Text;
    } link_messages[] = {
        {0, "MXF MCA SoundfieldGroupLinkID",
         "SoundfieldGroupLinkID is not the MCALinkID of a Soundfield Group Label Sub-Descriptor"},
        {2, "MXF MCA SoundfieldGroupLinkID",
         "SoundfieldGroupLinkID is the MCALinkID of a Soundfield Group Label Sub-Descriptor of another File Package"},
        {1, "MXF MCA SoundfieldGroupLinkID",
         "SoundfieldGroupLinkID is the MCALinkID of a Soundfield Group Label Sub-Descriptor which is not referenced "
         "by a File Descriptor of a File Package"},
        {3, "MXF MCA GroupOfSoundfieldGroupsLinkID",
         "GroupOfSoundfieldGroupsLinkID is not the MCALinkID of a Group Of Soundfield Groups Label Sub-Descriptor"},
        {5, "MXF MCA GroupOfSoundfieldGroupsLinkID",
         "GroupOfSoundfieldGroupsLinkID is the MCALinkID of a Group Of Soundfield Groups Label Sub-Descriptor of "
         "another File Package"},
        {4, "MXF MCA GroupOfSoundfieldGroupsLinkID",
         "GroupOfSoundfieldGroupsLinkID is the MCALinkID of a Group Of Soundfield Groups Label Sub-Descriptor which is "
         "not referenced by a File Descriptor of a File Package"},
    };
    // The table fixes the order of the messages, which differs from the numbering of the lists.
    // Empty lists produce nothing.
    for (const auto& message : link_messages)
        if (!lists[message.List].empty())
            emit(message.Field,
                 std::string(message.Text) + " (actual " + Build_Text_Set_Text(lists[message.List]) + ")");

    // Soundfield groups and groups of them that nothing of their File Package links to.
    std::uint64_t lone_soundfields = 0;
    std::uint64_t lone_groups = 0;
    // This pass needs the reference sets completed above, so it cannot be merged into the loop
    // that fills them. Labels without a package were reported earlier and are skipped.
    for (const Label_Record& label : labels) {
        vosk::Unsigned128 link;
        if (!label.Referenced || !Read_Link(label.Find(Item_MCALinkID), link)) continue;
        const Link_Key key = label.Key_Of(link);
        // Special soundfield kinds are exempt here, though they can still be the target of a
        // channel link.
        if (label.Letter == 'S' && !label.Special && !channel_references.count(key)) ++lone_soundfields;
        if (label.Letter == 'G' && !group_references.count(key)) ++lone_groups;
    }
    if (lone_soundfields)
        emit("MXF MCA SoundfieldGroupLabelSubDescriptor",
             "Soundfield Group Label Sub-Descriptor is not referenced by an Audio Channel Label Sub-Descriptor of the "
             "File Package" +
                 Build_Actual_Sets_Text(lone_soundfields));
    if (lone_groups)
        emit("MXF MCA GroupOfSoundfieldGroupsLabelSubDescriptor",
             "Group Of Soundfield Groups Label Sub-Descriptor is not referenced by a Soundfield Group Label "
             "Sub-Descriptor of the File Package" +
                 Build_Actual_Sets_Text(lone_groups));

    // Items that go in pairs, and the languages.
    std::uint64_t content_pairs = 0, counted_partition_pairs = 0, partition_pairs = 0, languages = 0,
                  additional_languages = 0;
    for (const Label_Record& label : labels) {
        // Comparing the two presence flags catches either item without the other; both present or
        // both absent is fine.
        if (label.Has(Item_MCAContent) != label.Has(Item_MCAUseClass)) {
            ++content_pairs;
            count(label);
        }
        if (label.Has(Item_MCAPartitionKind) != label.Has(Item_MCAPartitionNumber)) {
            // The same defect has two outcomes: an error that is counted, or a warning that is
            // not. Separate totals are kept so that the two messages carry their own numbers.
            if (label.Has_Content_Items) {
                ++counted_partition_pairs;
                count(label);
            } else {
                ++partition_pairs;
            }
        }
        const std::string* spoken = label.Find(Item_RFC5646SpokenLanguage);
        // all_of is true for an empty range, so a zero-length value counts as empty just like one
        // made of zero bytes.
        const bool spoken_empty =
            !spoken || std::all_of(spoken->begin(), spoken->end(), [](char c) { return c == '\0'; });
        // The two halves use different tests. A spoken language item holding nothing but zeros is
        // enough for the additional languages, but not for the spoken language attribute.
        if ((!spoken && label.Has(Item_RFC5646AdditionalSpokenLanguages)) ||
            (spoken_empty && label.Has(Item_MCASpokenLanguageAttribute))) {
            ++languages;
            count(label);
        }
        if (label.Has(Item_MCAAdditionalLanguageAttributes) && !label.Has(Item_RFC5646AdditionalSpokenLanguages)) {
            ++additional_languages;
            count(label);
        }
    }
    if (content_pairs)
        emit("MXF MCA MCAContent",
             "MCAContent and MCAUseClass are not both present" + Build_Actual_Sets_Text(content_pairs));
    const std::string partition_text = "MCAPartitionKind and MCAPartitionNumber are not both present";
    if (counted_partition_pairs)
        emit("MXF MCA MCAPartitionNumber", partition_text + Build_Actual_Sets_Text(counted_partition_pairs));
    if (partition_pairs)
        emit("MXF MCA MCAPartitionNumber", partition_text + Build_Actual_Sets_Text(partition_pairs), Level_Warning);
    if (languages)
        emit("MXF MCA RFC5646SpokenLanguage",
             "RFC5646AdditionalSpokenLanguages or MCASpokenLanguageAttribute is present without RFC5646SpokenLanguage" +
                 Build_Actual_Sets_Text(languages));
    if (additional_languages)
        emit("MXF MCA RFC5646AdditionalSpokenLanguages",
             "MCAAdditionalLanguageAttributes is present without RFC5646AdditionalSpokenLanguages" +
                 Build_Actual_Sets_Text(additional_languages));

    // The content vocabulary.
    std::set<std::string> unknown_contents, unknown_use_classes, wrong_use_classes, wrong_partition_numbers;
    // Findings of this pass are warnings and are not passed to the error counter.
    for (const Label_Record& label : labels) {
        const std::string content = label.Text(Item_MCAContent);
        const std::string use_class = label.Text(Item_MCAUseClass);
        const bool has_use_class = label.Has(Item_MCAUseClass);
        // Tested apart from the content, so an unknown use class is reported even when MCAContent
        // is absent.
        if (has_use_class && !Is_Use_Class(use_class)) unknown_use_classes.insert(Quoted(use_class));
        if (label.Has(Item_MCAContent)) {
            const auto& rows = Content_Vocabulary();
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [&content](const Content_Row& r) { return content == r.Content; });
            if (row == rows.end()) {
                // Private symbols are "x-" followed by one to four characters: "x-abc" has 5 and
                // is accepted, "x-" alone and "x-abcde" with 7 are reported.
                const bool private_value =
                    content.size() >= 3 && content.size() <= 6 && content.compare(0, 2, "x-") == 0;
                if (!private_value) unknown_contents.insert(Quoted(content));
            } else if (has_use_class && Is_Use_Class(use_class) &&
                       std::none_of(row->Use_Classes.begin(), row->Use_Classes.end(),
                                    [&use_class](const char* allowed) { return use_class == allowed; })) {
                wrong_use_classes.insert(content + "/" + use_class);
            }
        }
        if (label.Has(Item_MCAPartitionNumber) && label.Text(Item_MCAPartitionKind) == "FL") {
            const std::string number = label.Text(Item_MCAPartitionNumber);
            // Compared as text and not as a number, so "01" is reported as well.
            if (number != "1") wrong_partition_numbers.insert(Quoted(number));
        }
    }
    if (!unknown_contents.empty())
        emit("MXF MCA MCAContent",
             "MCAContent is not in the controlled vocabulary (actual " + Build_Text_Set_Text(unknown_contents) + ")",
             Level_Warning);
    if (!unknown_use_classes.empty())
        emit("MXF MCA MCAUseClass",
             "MCAUseClass is not in the controlled vocabulary (actual " + Build_Text_Set_Text(unknown_use_classes) +
                 ")",
             Level_Warning);
    if (!wrong_use_classes.empty())
        emit("MXF MCA MCAUseClass",
             "MCAUseClass is not a valid one for the MCAContent (actual " + Build_Text_Set_Text(wrong_use_classes) +
                 ")",
             Level_Warning);
    if (!wrong_partition_numbers.empty())
        emit("MXF MCA MCAPartitionNumber",
             "MCAPartitionNumber is not 1 for the FL MCAPartitionKind (actual " +
                 Build_Text_Set_Text(wrong_partition_numbers) + ")",
             Level_Warning);

    // Channel IDs of the channel labels of each sound track.
    std::set<std::string> duplicate_channels, outside_channels;
    for (const auto& [uid, descriptor] : Descriptors) {
        // A descriptor whose channel count was not set gives no range to test against, so its
        // labels are left out, duplicates included.
        if (descriptor.ChannelCount == Unset_Count) continue;
        std::vector<vosk::Unsigned128> subs = descriptor.SubDescriptors;
        // The raw item is a fallback for descriptors whose parsed list is empty.
        if (subs.empty())
            subs = Read_Mxf_Uid_Batch(
                Find_Mxf_Property_Value(Get_Mxf_Set_Values_Of_Kind(uid, Get_Mxf_Set_Kind(uid)), Item_SubDescriptors));
        // Both sets start afresh for each descriptor, so the same channel ID in two sound tracks
        // is not a duplicate.
        std::set<vosk::Unsigned128, Mxf_Uid_Less> shared_taken;
        std::set<std::uint64_t> met;
        for (const vosk::Unsigned128& sub : subs) {
            // When several sets carry one InstanceUID, the lookup below goes by identifier and
            // kind and would read the same values again. Taking it once avoids a false duplicate.
            if (Is_Mxf_Shared_InstanceUID(sub) && !shared_taken.insert(sub).second) continue;
            if (!Is_Mxf_Set_Of_Kind(sub, Kind_AudioChannelLabel)) continue;
            std::uint64_t value = 0;
            if (!Read_Mxf_UInt_BE(
                    Find_Mxf_Property_Value(Get_Mxf_Set_Values_Of_Kind(sub, Kind_AudioChannelLabel), Item_MCAChannelID),
                    4, value))
                continue;
            // Uniqueness is judged on the full 32-bit value, while the range test below uses the
            // low 16 bits. 1 and 65537 are therefore not duplicates, although both have 1 in the
            // low half.
            if (!met.insert(value).second) duplicate_channels.insert(std::to_string(value));
            const std::uint64_t channel = value & 0xFFFF;
            // Channels count from 1. On a track with 6 channels, IDs 1 to 6 pass and 7 is listed
            // as "7 for 6 channels". A duplicate ID is range-tested too, so it can appear in both
            // messages.
            if (channel == 0 || channel > descriptor.ChannelCount)
                outside_channels.insert(std::to_string(value) + " for " + std::to_string(descriptor.ChannelCount) +
                                        " channels");
        }
    }
    if (!duplicate_channels.empty())
        emit("MXF MCA MCAChannelID",
             "MCAChannelID is used by more than one Audio Channel Label Sub-Descriptor of the Sound Track (actual " +
                 Build_Text_Set_Text(duplicate_channels) + ")");
    if (!outside_channels.empty())
        emit("MXF MCA MCAChannelID",
             "MCAChannelID is not a channel of the Sound Track (actual " + Build_Text_Set_Text(outside_channels) + ")");

    // Added once after the last pass. A return placed earlier in the method would lose the ADM
    // errors counted so far.
    St2131_Error_Count += adm_count;
}

// Judges one sound track from its descriptor items and sub-descriptor identifiers. Unlike the
// whole-file check, it wants a complete set of labels: one per channel, one soundfield group and
// at most one group of groups.
void File_Mxf::Check_Mxf_MCA_Track_Labels(const Mxf_Set_Items& descriptor, const std::vector<vosk::Unsigned128>& subs,
                                          Conformance_Message_List& list) {
    std::uint64_t channel_count = 0;
    // A failed read leaves a count of zero, so a track with labels then gets a count message and
    // the per-channel loop does not run.
    if (!Read_Mxf_UInt_BE(Find_Mxf_Property_Value(descriptor, Item_ChannelCount), 4, channel_count)) channel_count = 0;

    // Pointers to items owned by the parser, valid while its sets stay unchanged.
    std::vector<const Mxf_Set_Items*> channels, soundfields, groups;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> seen;
    for (const vosk::Unsigned128& sub : subs) {
        // A sub-descriptor listed twice must not raise the label counts.
        if (!seen.insert(sub).second) continue;
        // The three tests are separate and not an else chain, so an identifier that exists in more
        // than one kind feeds each matching list.
        if (Is_Mxf_Set_Of_Kind(sub, Kind_AudioChannelLabel))
            channels.push_back(&Get_Mxf_Set_Values_Of_Kind(sub, Kind_AudioChannelLabel));
        if (Is_Mxf_Set_Of_Kind(sub, Kind_SoundfieldGroupLabel))
            soundfields.push_back(&Get_Mxf_Set_Values_Of_Kind(sub, Kind_SoundfieldGroupLabel));
        if (Is_Mxf_Set_Of_Kind(sub, Kind_GroupOfSoundfieldGroupsLabel))
            groups.push_back(&Get_Mxf_Set_Values_Of_Kind(sub, Kind_GroupOfSoundfieldGroupsLabel));
    }

    if (channels.size() != channel_count)
        list.Add_Unique("AudioChannelLabelSubDescriptor count is not the Channel Count (actual " +
                        std::to_string(channels.size()) + ", expected " + std::to_string(channel_count) + ")");
    // Stays null unless there is exactly one soundfield label and it has a link ID. The channel
    // loop then skips the comparison, since there is no single group to compare with.
    const std::string* group_link = nullptr;
    if (soundfields.size() == 1) {
        group_link = Find_Mxf_Property_Value(*soundfields.front(), Item_MCALinkID);
        if (!group_link) list.Add_Unique("MCALinkID of the SoundfieldGroupLabelSubDescriptor is not present");
    } else {
        list.Add_Unique("SoundfieldGroupLabelSubDescriptor count is not 1 (actual " +
                        std::to_string(soundfields.size()) + ")");
    }
    if (groups.size() > 1)
        list.Add_Unique("GroupOfSoundfieldGroupsLabelSubDescriptor count is more than 1 (actual " +
                        std::to_string(groups.size()) + ")");

    std::map<std::uint64_t, std::uint64_t> per_channel;
    for (const Mxf_Set_Items* channel : channels) {
        std::uint64_t id = 0;
        // A label without a readable channel ID stands for channel 1, so a mono track with one
        // such label passes. Two such labels on a stereo track give channel 1 a count of 2, which
        // the loop below reports.
        const std::uint64_t number =
            Read_Mxf_UInt_BE(Find_Mxf_Property_Value(*channel, Item_MCAChannelID), 4, id) ? (id & 0xFFFF) : 1;
        ++per_channel[number];
        const std::string* link = Find_Mxf_Property_Value(*channel, Item_SoundfieldGroupLinkID);
        if (!link)
            list.Add_Unique("SoundfieldGroupLinkID of an AudioChannelLabelSubDescriptor is not present");
        else if (group_link && *link != *group_link)
            list.Add_Unique("AudioChannelLabelSubDescriptor does not reference the SoundfieldGroupLabelSubDescriptor");
        if (!Find_Mxf_Property_Value(*channel, Item_MCATagName))
            list.Add_Unique("MCATagName of an AudioChannelLabelSubDescriptor is not present");
    }
    // The numbers stored above are 16-bit, so channels past 65535 could not be found; the bound
    // also limits the loop when the file gives a huge count.
    for (std::uint64_t channel = 1; channel <= channel_count && channel <= 0xFFFF; ++channel) {
        const auto found = per_channel.find(channel);
        const std::uint64_t count = found == per_channel.end() ? 0 : found->second;
        // Zero means the channel has no label, two or more that labels compete for it. With 3
        // channels and IDs 1, 1 and 3, channel 1 is reported with a count of 2.
        if (count != 1) {
            list.Add_Unique("Audio channel is not associated with one AudioChannelLabelSubDescriptor (actual " +
                            std::to_string(count) + " for channel " + std::to_string(channel) + ")");
            // Stops at the first bad channel, so one missing label does not bring a message for
            // the channels after it.
            break;
        }
    }

    const std::pair<std::uint64_t, const char*> group_items[] = {{Item_MCATagName, "MCATagName"},
                                                                 {Item_MCAAudioContentKind, "MCAAudioContentKind"},
                                                                 {Item_MCAAudioElementKind, "MCAAudioElementKind"},
                                                                 {Item_MCATitle, "MCATitle"},
                                                                 {Item_MCATitleVersion, "MCATitleVersion"}};
    // Applies the same list of items to both kinds of group. With no sets it adds nothing, so an
    // absent group of groups is accepted and an absent soundfield group is covered by the count
    // message.
    const auto check_group_items = [&](const std::vector<const Mxf_Set_Items*>& sets, const char* name) {
        for (const Mxf_Set_Items* items : sets)
            for (const auto& [key, item] : group_items)
                if (!Find_Mxf_Property_Value(*items, key))
                    list.Add_Unique(std::string(item) + " of the " + name + " is not present");
    };
    check_group_items(soundfields, "SoundfieldGroupLabelSubDescriptor");
    check_group_items(groups, "GroupOfSoundfieldGroupsLabelSubDescriptor");
}

} // namespace orbicle
