// Referenced files: the list operations of a composition whose tracks come once per segment (joining the segments
// into one sequence per track, file names in place of asset identifiers, per-essence fields of pieces).
#include "framework/File__References_Resolver.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace orbicle {

namespace {

using vosk::WideString;

// Kinds 0 to 7 are counted apart; anything else counts as not known (7).
constexpr std::size_t Segment_Kind_Count = 8;

std::size_t Segment_Kind_Of(const Referenced_Source& source) {
    return source.StreamKind >= 0 && source.StreamKind < static_cast<std::int32_t>(Segment_Kind_Count)
               ? static_cast<std::size_t>(source.StreamKind)
               : static_cast<std::size_t>(Referenced_Source::Kind_Unknown);
}

} // namespace

bool Referenced_Source_Piece::Replace_File_Name(const WideString& from, const WideString& to) {
    bool named = false;
    for (WideString& name : FileNames) {
        if (name == from) name = to;
        named = named || name == to;
    }
    return named;
}

void Referenced_Source_Piece::Set_Field_By_Encoding(const std::string& id, const std::string& name,
                                                    const std::string& value) {
    if (std::find(Encoding_IDs.begin(), Encoding_IDs.end(), id) != Encoding_IDs.end()) Fields[name] = value;
}

void Referenced_Source::Replace_File_Name(const WideString& from, const WideString& to) {
    for (const auto& piece : Pieces)
        if (piece->Replace_File_Name(from, to)) Fields["UniqueID"] = from;
}

void Referenced_Source::Set_Piece_Field_By_Encoding(const std::string& id, const std::string& name,
                                                    const std::string& value) {
    for (const auto& piece : Pieces)
        piece->Set_Field_By_Encoding(id, name, value);
}

void File__References_Resolver::Replace_File_Name(const WideString& from, const WideString& to) {
    for (const auto& source : Sources)
        source->Replace_File_Name(from, to);
}

void File__References_Resolver::Replace_File_Names(const std::vector<std::pair<WideString, WideString>>& replacements) {
    // The piece file names are grouped by their text: a replacement renames the group of from, or joins it to the
    // group of to (the smaller group going into the larger), and stamps the group then named to with its turn.
    // A reference's "UniqueID" is the from of the latest stamp of a group that holds one of its names: a name
    // joins a group only at a turn that stamps it, so no earlier turn can be later than that.
    struct Name_Group {
        WideString Name;
        std::vector<WideString*> Items;
        std::vector<Referenced_Source*> Owners;
        std::uint64_t Stamp = No_Value;
    };
    std::vector<Name_Group> groups;
    std::unordered_map<std::u16string, std::size_t> by_name;
    for (const auto& source : Sources)
        for (const auto& piece : source->Pieces)
            for (WideString& item : piece->FileNames) {
                const auto [at, added] = by_name.try_emplace(item, groups.size());
                if (added) groups.push_back(Name_Group{item, {}, {}, No_Value});
                groups[at->second].Items.push_back(&item);
                groups[at->second].Owners.push_back(source.get());
            }

    for (std::uint64_t turn = 0; turn < replacements.size(); ++turn) {
        const WideString& from = replacements[turn].first;
        const WideString& to = replacements[turn].second;
        if (from != to) {
            const auto old_group = by_name.find(from);
            if (old_group != by_name.end()) {
                const std::size_t moving = old_group->second;
                by_name.erase(old_group);
                const auto [target, added] = by_name.try_emplace(to, moving);
                if (added) {
                    groups[moving].Name = to;
                } else {
                    Name_Group& kept = groups[target->second];
                    Name_Group& gone = groups[moving];
                    if (kept.Items.size() < gone.Items.size()) {
                        std::swap(kept.Items, gone.Items);
                        std::swap(kept.Owners, gone.Owners);
                    }
                    kept.Items.insert(kept.Items.end(), gone.Items.begin(), gone.Items.end());
                    kept.Owners.insert(kept.Owners.end(), gone.Owners.begin(), gone.Owners.end());
                    gone.Items.clear();
                    gone.Owners.clear();
                }
            }
        }
        const auto named = by_name.find(to);
        if (named != by_name.end() && !groups[named->second].Items.empty()) groups[named->second].Stamp = turn;
    }

    std::unordered_map<Referenced_Source*, std::uint64_t> latest;
    for (const auto& [name, index] : by_name) {
        const Name_Group& group = groups[index];
        for (WideString* item : group.Items)
            *item = group.Name;
        if (group.Stamp == No_Value) continue;
        for (Referenced_Source* owner : group.Owners) {
            const auto [at, added] = latest.try_emplace(owner, group.Stamp);
            if (!added && at->second < group.Stamp) at->second = group.Stamp;
        }
    }
    for (const auto& source : Sources)
        if (const auto found = latest.find(source.get()); found != latest.end())
            source->Fields["UniqueID"] = replacements[found->second].first;
}

void File__References_Resolver::Set_Piece_Field_By_Encoding(const std::string& id, const std::string& name,
                                                            const std::string& value) {
    for (const auto& source : Sources)
        source->Set_Piece_Field_By_Encoding(id, name, value);
}

void File__References_Resolver::Set_Piece_Fields_By_Encoding(const std::map<std::string, std::string>& values,
                                                             const std::string& name) {
    // The last call that reaches a piece is the one of its greatest id.
    for (const auto& source : Sources)
        for (const auto& piece : source->Pieces) {
            const std::pair<const std::string, std::string>* latest = nullptr;
            for (const std::string& id : piece->Encoding_IDs) {
                const auto found = values.find(id);
                if (found != values.end() && (!latest || latest->first < found->first)) latest = &*found;
            }
            if (latest) piece->Fields[name] = latest->second;
        }
}

void File__References_Resolver::Merge_Sources_By_Segment(const std::vector<std::uint64_t>& counts,
                                                         std::uint64_t first) {
    if (counts.size() < 2 || first > Sources.size()) return;
    std::uint64_t total = 0;
    for (const std::uint64_t count : counts) {
        if (count > Sources.size() - first - total) return; // more than the list holds
        total += count;
    }

    // The check: each kind keeps the count of the first segment that holds it. Along the way, the first reference
    // that was the n-th of its kind in its segment becomes the target of rank n.
    std::array<std::uint64_t, Segment_Kind_Count> fixed;
    fixed.fill(No_Value);
    std::array<std::vector<Referenced_Source*>, Segment_Kind_Count> targets;
    std::vector<std::uint64_t> ranks(total);
    std::uint64_t index = 0;
    for (const std::uint64_t count : counts) {
        std::array<std::uint64_t, Segment_Kind_Count> held{};
        for (std::uint64_t r = 0; r < count; ++r, ++index) {
            Referenced_Source* source = Sources[first + index].get();
            const std::size_t kind = Segment_Kind_Of(*source);
            ranks[index] = held[kind]++;
            if (targets[kind].size() <= ranks[index]) targets[kind].push_back(source);
        }
        for (std::size_t kind = 0; kind < Segment_Kind_Count; ++kind) {
            if (held[kind] == 0) continue;
            if (fixed[kind] == No_Value)
                fixed[kind] = held[kind];
            else if (fixed[kind] != held[kind])
                return;
        }
    }

    // The join: the later segments' references give their pieces to their targets and go.
    std::vector<bool> joined(Sources.size(), false);
    for (index = counts[0]; index < total; ++index) {
        Referenced_Source* source = Sources[first + index].get();
        const std::size_t kind = Segment_Kind_Of(*source);
        if (kind == static_cast<std::size_t>(Referenced_Source::Kind_Unknown)) continue;
        Referenced_Source* target = targets[kind][ranks[index]];
        if (target == source) continue;
        for (auto& piece : source->Pieces) {
            // A piece that is not the first of its sequence is placed on the timeline when the sequence opens.
            if (!target->Pieces.empty()) piece->Time_Offset = No_Value;
            target->Pieces.push_back(std::move(piece));
        }
        source->Pieces.clear();
        joined[first + index] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < Sources.size(); ++i)
        if (!joined[i]) Sources[kept++] = std::move(Sources[i]);
    Sources.resize(kept);
    for (std::size_t i = 0; i < Sources.size(); ++i)
        Sources[i]->StreamID = i + 1;
}

} // namespace orbicle
