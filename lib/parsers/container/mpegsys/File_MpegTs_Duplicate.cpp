// The transport-stream parser's side of the per-file options that concern it, the program filter and the
// "file_duplicate" values, the PIDs whose packets go to the duplicate targets, and the hand-over of each such packet.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/MpegTs_Duplicate.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include "WideStringList.h"

#include <algorithm>

namespace orbicle {

namespace {

// The size test comes first, so a text shorter than the prefix, such as "file" against "file:", is
// refused before the comparison.
bool Starts_With(const vosk::WideString& text, const char16_t* prefix) {
    const vosk::WideString start(prefix);
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

} // namespace

// Sorts the items of one value into four lists and applies them only afterwards, so an order may
// stand before or after the target it is meant for. Returns false when there are no tables or the
// value names another parser, and true once the lists have been applied, even if they were empty.
bool File_MpegTs::Apply_Duplicate_Option(const vosk::WideString& value) {
    if (!Tables) return false;
    const vosk::WideStringList items = vosk::WideStringList::Construct_From_Text(value);
    std::vector<vosk::WideString> add_targets, remove_targets, add_orders, remove_orders;
    bool for_this_parser = true;
    bool all_removed = false;
    for (std::size_t k = 0; k < items.size(); ++k) {
        vosk::WideString item = items[k];
        // A leading minus marks a removal and is cut off before the other tests, so "-file:a" is
        // looked up as "file:a", the same text that was the key when the target was added.
        const bool remove = !item.empty() && item[0] == u'-';
        if (remove) item.erase(0, 1);
        if (Starts_With(item, u"file:") || Starts_With(item, u"memory:")) {
            (remove ? remove_targets : add_targets).push_back(item);
        } else if (Starts_With(item, u"parser=")) {
            // Each such item overwrites the flag, so the last one in the value decides.
            for_this_parser = item == u"parser=MpegTs";
        } else if (item == u"0") {
            // Only noted here and acted on after the loop, so the item works on orders that come
            // later in the value too.
            all_removed = true;
        } else {
            (remove ? remove_orders : add_orders).push_back(item);
        }
    }
    // Nothing in the tables has been touched yet, so a value for another parser leaves no trace.
    if (!for_this_parser) return false;
    if (all_removed) {
        // With the items "451" and "0", 451 moves from the added to the removed orders, and no
        // order is left to add.
        remove_orders.insert(remove_orders.end(), add_orders.begin(), add_orders.end());
        add_orders.clear();
    }

    MpegTs_Tables& tables = *Tables;
    for (const vosk::WideString& text : add_targets) {
        // The map owns the target. The index operator makes an empty slot for a new text, while a
        // target that already exists is kept and only receives the further orders.
        std::unique_ptr<MpegTs_Duplicate_Target>& slot = tables.Duplicate_Targets[text];
        if (!slot) slot = std::make_unique<MpegTs_Duplicate_Target>(text);
        MpegTs_Duplicate_Target* target = slot.get();
        const std::uint64_t index = Per_File_Config ? Per_File_Config->Find_Duplicate_Target(text) : No_Value;
        // The bound is checked before the resize below, so a large index cannot inflate the
        // vector. A target without a usable index stays in the map but gets no place in the PID
        // lists, which are built from the index vector.
        if (index != No_Value && index < MpegTs_Tables::Maximum_Duplicate_Targets) {
            // Growing fills the gaps with null: index 2 in an empty vector gives three entries,
            // the first two null. Readers of the vector must therefore test each pointer.
            if (tables.Duplicate_Targets_By_Index.size() <= index)
                tables.Duplicate_Targets_By_Index.resize(static_cast<std::size_t>(index) + 1);
            tables.Duplicate_Targets_By_Index[static_cast<std::size_t>(index)] = target;
        }
        // Additions go before removals, so an order found in both lists ends as removed. The
        // orders reach only the targets named in this same value.
        for (const vosk::WideString& order : add_orders)
            target->Configure(order, false);
        for (const vosk::WideString& order : remove_orders)
            target->Configure(order, true);
    }
    for (const vosk::WideString& text : remove_targets) {
        auto found = tables.Duplicate_Targets.find(text);
        if (found == tables.Duplicate_Targets.end()) continue;
        MpegTs_Duplicate_Target* target = found->second.get();
        // The entry is set to null instead of being erased, so the other targets keep their
        // indexes.
        for (auto& entry : tables.Duplicate_Targets_By_Index)
            if (entry == target) entry = nullptr;
        for (auto& [pid, list] : tables.Duplicate_Pid_Lists)
            list.erase(std::remove(list.begin(), list.end(), target), list.end());
        // This destroys the target, so it comes last, after the index vector and the PID lists
        // have dropped their plain pointers to it.
        tables.Duplicate_Targets.erase(found);
    }
    if (!tables.Duplicate_Pid_Lists_Made) {
        tables.Duplicate_Pid_Lists_Made = true;
        Rebuild_Duplicate_Pid_Lists();
    }
    return true;
}

// Builds the lists from nothing, so a PID that is no longer flagged loses its list. It invalidates
// references into the map, so no caller may be walking a list during the call. PID 0, the PAT,
// goes to each indexed target.
void File_MpegTs::Rebuild_Duplicate_Pid_Lists() {
    MpegTs_Tables& tables = *Tables;
    tables.Duplicate_Pid_Lists.clear();
    for (MpegTs_Duplicate_Target* target : tables.Duplicate_Targets_By_Index)
        if (target) tables.Duplicate_Pid_Lists[0].push_back(target);
    // A PID's list holds its targets in index order, whatever the order of their flagged PIDs.
    for (MpegTs_Duplicate_Target* target : tables.Duplicate_Targets_By_Index) {
        if (!target) continue;
        for (const std::uint16_t pid : target->Flagged_Pids) {
            // The two flag arrays decide, not the list of flagged PIDs, which may still name a PID
            // whose flags are both off.
            if (!target->Pmt_Pid_Flags[pid] && !target->Forward_Flags[pid]) continue;
            auto& list = tables.Duplicate_Pid_Lists[pid];
            // The search keeps a target from receiving a packet twice, for instance when PID 0 is
            // flagged and the target is already there from the first loop.
            if (std::find(list.begin(), list.end(), target) == list.end()) list.push_back(target);
        }
    }
}

void File_MpegTs::Apply_File_Options() {
    if (!Tables) return;
    MpegTs_Tables& tables = *Tables;
    if (Per_File_Config && Per_File_Config->Take_Filter_Changed()) {
        // A program filter makes the tables of PIDs 1 to 15 unneeded; the PAT is read again to apply it.
        const bool wanted = !Per_File_Config->Has_Stream_Filter();
        for (std::uint16_t pid = 0; pid <= 15; ++pid) {
            MpegTs_PidEntry& entry = *tables.Pids[pid];
            entry.Wants_Section_Start = pid == 0 || wanted;
            entry.Update_Any_Wanted();
        }
    }
    if (!Apply_Configured_Duplicate_Options()) return;
    // The flags are cleared on the entries that exist and then set again from the current
    // selection, so the PIDs of a program that is no longer selected are dropped.
    for (std::size_t pid = tables.Pids.Next_Made(0); pid < MpegTs_Tables::Pid_Count;
         pid = tables.Pids.Next_Made(pid + 1))
        tables.Pids[pid]->Duplicate_This_Pid = false;
    tables.Pids[0]->Duplicate_This_Pid = true;
    for (const auto& [number, program] : tables.Current_Transport_Stream().Programs) {
        bool selected = false;
        // One target that selects the program is enough; the others are then no longer asked.
        for (const auto& [text, target] : tables.Duplicate_Targets)
            selected = selected || target->Is_Program_Selected(number, program.Pmt_Pid);
        if (!selected) continue;
        tables.Pids[program.Pmt_Pid]->Duplicate_This_Pid = true;
        for (const std::uint16_t pid : program.Elementary_Pids)
            tables.Pids[pid]->Duplicate_This_Pid = true;
    }
}

void File_MpegTs::Duplicate_Packet(const std::uint8_t* packet, std::uint64_t size) {
    MpegTs_Tables& tables = *Tables;
    const auto listed = tables.Duplicate_Pid_Lists.find(Current_Pid);
    if (listed == tables.Duplicate_Pid_Lists.end()) return;
    bool rebuilt = false;
    // The lists change only in the rebuild after the loop.
    for (MpegTs_Duplicate_Target* target : listed->second) {
        // A true result asks for new lists. The rebuild waits until the loop is over because it
        // clears the map that holds the list being walked.
        if (target->Write_Packet(Current_Pid, packet, size)) rebuilt = true;
        if (target->Open_Failure && !target->Open_Failure_Reported) {
            // Set on the first report, so a target that cannot be opened is reported once and not
            // again for each packet.
            target->Open_Failure_Reported = true;
            Report_Unopenable_Output(target->Writer);
        }
    }
    if (!rebuilt) return;
    Rebuild_Duplicate_Pid_Lists();
    // The rebuilt lists may name new PIDs, whose entries need the flag as well. PID 0 is left out,
    // as it got its flag when the options were applied.
    for (const auto& [pid, list] : tables.Duplicate_Pid_Lists)
        if (pid != 0 && !list.empty()) tables.Pids[pid]->Duplicate_This_Pid = true;
}

void File_MpegTs::Conclude_Duplicates() {
    if (!Tables || !Per_File_Config || Per_File_Config->File_Names.empty()) return;
    // The lists are emptied but the targets stay in the map, so their output can still be fetched.
    for (auto& [pid, list] : Tables->Duplicate_Pid_Lists)
        list.clear();
}

std::uint64_t File_MpegTs::Get_Duplicate_Output_By_Index(std::uint64_t index) {
    // An index past the end and an entry set to null by a removal both give 0.
    if (!Tables || index >= Tables->Duplicate_Targets_By_Index.size()) return 0;
    MpegTs_Duplicate_Target* target = Tables->Duplicate_Targets_By_Index[static_cast<std::size_t>(index)];
    return target ? target->Writer.Take_Output() : 0;
}

std::uint64_t File_MpegTs::Get_Duplicate_Output_By_Name(const vosk::WideString& target) {
    if (!Tables) return 0;
    // The key is the whole target text, including its "file:" or "memory:" start.
    auto found = Tables->Duplicate_Targets.find(target);
    return found == Tables->Duplicate_Targets.end() ? 0 : found->second->Writer.Take_Output();
}

} // namespace orbicle
