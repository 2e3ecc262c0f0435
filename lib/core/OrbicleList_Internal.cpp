#include "core/OrbicleList_Internal.h"

#include "config/Analysis_Config.h"
#include "config/Event_Callback_Scope.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/readers/Reader_Directory.h"
#include "framework/Field_Rows.h"

#include "Os_Directory.h"
#include "Os_File.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace orbicle {

namespace {

// Releases a held re-entrant lock for the length of a scope and takes it again on every way out.
class Scoped_Unlock {
public:
    explicit Scoped_Unlock(vosk::Mutex& mutex) : Held(mutex) { Held.Unlock(); }
    ~Scoped_Unlock() { Held.Lock(); }
    Scoped_Unlock(const Scoped_Unlock&) = delete;
    Scoped_Unlock& operator=(const Scoped_Unlock&) = delete;

private:
    vosk::Mutex& Held;
};

bool List_Begins_With(const vosk::WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

vosk::WideString General_Value(Orbicle_Internal& analysis, const char* field) {
    const std::uint64_t row = Field_Rows::Of(StreamKind::General).Find(field);
    if (row == ~std::uint64_t(0)) return {};
    return analysis.Get_Field_By_Index(StreamKind::General, 0, row, InfoColumn::Value);
}

} // namespace

OrbicleList_Internal::OrbicleList_Internal(std::uint64_t initial_capacity) {
    Global_Config::Instance().Reset_To_Defaults(false);
    vosk::Mutex_Guard guard(Lock);
    Analyses.reserve(initial_capacity);
}

OrbicleList_Internal::~OrbicleList_Internal() {
    Close(All_Files);
}

// ---------------------------------------------------------------------------------------------------------------
// Opening names

vosk::WideStringList OrbicleList_Internal::Expand_Folder(const vosk::WideString& folder, std::uint32_t flags) {
    // Hidden entries and names beginning with "." are left out (sub-folders included): the listing is asked
    // without List_Hidden.
    // A linked sub-folder (a network share linked into an archive) is read like any other.
    const std::uint32_t options = (flags & Open_Flat_Folder)
                                      ? vosk::Os_Directory::List_Files
                                      : vosk::Os_Directory::List_Files | vosk::Os_Directory::List_Recursive |
                                            vosk::Os_Directory::List_Follow_Links;
    // A sub-folder that cannot be read, and one that is not read again (a link back to a folder above, a folder
    // already listed under another name), is queued as a name of its own: its opening fails, and it is told, in
    // its place, instead of being passed over.
    vosk::WideStringList unreadable;
    vosk::WideStringList not_followed;
    vosk::WideStringList names = vosk::Os_Directory::List_File_Names(folder, options, &unreadable, &not_followed);
    if (Global_Config::Instance().Is_Known_Extensions_Only()) Filter_Known_Extensions(names);
    names.insert(names.end(), unreadable.begin(), unreadable.end());
    names.insert(names.end(), not_followed.begin(), not_followed.end());
    std::sort(names.begin(), names.end());
    return names;
}

void OrbicleList_Internal::Remove_Skipped_Files(vosk::WideStringList& names) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> skipped;
    {
        vosk::Mutex_Guard guard(Lock);
        skipped = Skipped_Files;
    }
    if (skipped.empty()) return;
    std::erase_if(names, [&skipped](const vosk::WideString& name) {
        std::pair<std::uint64_t, std::uint64_t> identity;
        return vosk::Os_File::Get_Identity(name, identity.first, identity.second) &&
               std::find(skipped.begin(), skipped.end(), identity) != skipped.end();
    });
}

void OrbicleList_Internal::Filter_Known_Extensions(vosk::WideStringList& names) {
    const std::set<vosk::WideString> known = Global_Config::Instance().Get_Known_Extensions();
    for (std::size_t index = names.size(); index-- > 0;) {
        const vosk::WideString& name = names[index];
        const std::size_t dot = name.rfind(u'.');
        const vosk::WideString extension = dot == vosk::WideString::npos ? vosk::WideString() : name.substr(dot + 1);
        if (!known.contains(extension)) names.erase(names.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

std::uint64_t OrbicleList_Internal::Open(const vosk::WideString& name, std::uint32_t flags) {
    if (flags & Open_Replace_All) Close(All_Files);

    vosk::WideStringList names;
    if (vosk::Os_Directory::Test_Exists(name)) {
        names = Expand_Folder(name, flags);
        Remove_Skipped_Files(names);
    } else
        names.push_back(name); // a file, a URL, "-" or a missing name: queued as it is
    // A disc or card package is analysed once, through its index folder or its clip files.
    Reader_Directory::Remove_Package_Members(names);

    {
        vosk::Mutex_Guard guard(Lock);
        for (const vosk::WideString& queued : names)
            Pending_Names.push_back(queued);
        Files_Total += names.size();
        Update_Progress_Locked();
        // A queue being worked off takes the names in turn: the worker's, or (called from a callback) the one of the
        // call whose analysis sent the event.
        if (Queue_Active) return 0;
        Queue_Active = true;
        Files_Opened = 0;

        if (Threaded) {
            // A worker that has just decided to leave cleared Queue_Active under this lock and takes it no more:
            // its thread only has to return before it can start again.
            while (Is_Running() || Is_Stop_Requested())
                Yield_Time_Slice();
            if (Restart() == Result_Done) return 0;
            // No thread to be had: the queue is worked off here (below, without the lock) rather than left behind.
        }
    }

    Run_Queue();
    vosk::Mutex_Guard guard(Lock);
    return Threaded ? 0 : Files_Opened;
}

void OrbicleList_Internal::Run_Body() {
    Run_Queue();
}

bool OrbicleList_Internal::Source_Was_Opened(Orbicle_Internal& analysis) {
    return analysis.Get_Stream_Count(StreamKind::General) != 0;
}

void OrbicleList_Internal::Update_Progress_Locked() {
    Progress = Files_Total == 0 ? Progress_Done : Files_Done * Progress_Done / Files_Total;
}

void OrbicleList_Internal::Run_Queue() {
    vosk::Mutex_Guard guard(Lock);
    // The queue is tested again under the lock before the run leaves, so that a name queued by Open while the run
    // finishes is never left behind (Open starts a run only once Queue_Active is false).
    // An interruption of the process leaves the names not opened yet in the queue.
    while (!Pending_Names.empty() && !Is_Stop_Requested() && !Analysis_Config::Is_Interruption_Requested()) {
        const vosk::WideString name = std::move(Pending_Names.front());
        Pending_Names.pop_front();

        const auto covered = std::find(Covered_Names.begin(), Covered_Names.end(), name);
        if (covered != Covered_Names.end()) {
            Covered_Names.erase(covered);
            ++Files_Done;
            continue;
        }

        // The new analysis is made and given the stored options without the lock too (its constructor and its
        // options take its own lock). An option stored meanwhile, which the analyses of the list were given without
        // this one, makes the options go in again, so that none is missed or left at an older value.
        const std::uint64_t closes = Closes;
        const bool threaded = Threaded == 1;
        std::shared_ptr<Orbicle_Internal> analysis;
        for (;;) {
            const std::uint64_t version = Options_Version;
            const std::map<vosk::WideString, vosk::WideString> options = Stored_Options;
            {
                Scoped_Unlock unlocked(Lock);
                if (!analysis) analysis = std::make_shared<Orbicle_Internal>();
                for (const auto& [key, value] : options)
                    analysis->Set_Option(key, value);
                if (threaded) analysis->Set_Option(u"Thread", u"1");
            }
            if (version == Options_Version) break;
        }
        if (Closes != closes) {
            // A Close from a callback meanwhile dropped the names waiting, this one among them.
            Scoped_Unlock unlocked(Lock);
            analysis.reset();
            continue;
        }
        Analyses.push_back(analysis);

        // Opened, waited for and asked without the lock: the analysis sends its events with its own lock held, and
        // a callback may ask the list.
        Analysis_Refs leaving;
        {
            Scoped_Unlock unlocked(Lock);
            analysis->Open_File(name);
            // A threaded analysis runs on its own thread; the list waits for it. It stops waiting when the
            // analysis's thread is not (or no longer) running, whatever its progress says: an analysis that
            // returned early, or never started, reports no progress.
            while (threaded && analysis->Get_Progress_State() < Progress_Done &&
                   (analysis->Is_Running() || analysis->Is_Stop_Requested())) {
                const std::uint64_t state = analysis->Get_Progress_State();
                {
                    vosk::Mutex_Guard progress_guard(Lock);
                    if (Files_Total != 0) Progress = (state + Files_Done * Progress_Done) / Files_Total;
                }
                if (Is_Stop_Requested()) break;
                Yield_Time_Slice();
            }

            const bool opened = Source_Was_Opened(*analysis);
            const vosk::WideString last = General_Value(*analysis, "CompleteName_Last");
            const std::uint64_t dropped =
                last.empty() ? 0 : Drop_Consumed_Names(General_Value(*analysis, "CompleteName"), last);
            {
                vosk::Mutex_Guard count_guard(Lock);
                // A Close meanwhile (from a callback) set the counts back to 0: this file belongs to those dropped.
                if (Closes == closes) {
                    Files_Done += 1 + dropped;
                    if (opened) ++Files_Opened;
                }
            }
            if (analysis->Config.Get_File_TestDirectory() && General_Value(*analysis, "Format") == u"Directory")
                Folder_Bookkeeping(*analysis, leaving);
        }
        Update_Progress_Locked();
        // The analyses a folder analysis covered and those closed from the callbacks of this one leave without the
        // lock; the loop's hold on this one goes there too (the list, or a Close, holds it from here on).
        std::move(Closing.begin(), Closing.end(), std::back_inserter(leaving));
        Closing.clear();
        {
            Scoped_Unlock unlocked(Lock);
            analysis.reset();
            Delete_Analyses(leaving);
        }
    }
    Update_Progress_Locked();
    // Analyses closed from a callback after the last one ran (a threaded analysis that a stopped worker no longer
    // waited for) are deleted before the run leaves: once it has left, an Open may wait for it under the lock.
    while (!Closing.empty()) {
        Analysis_Refs leaving;
        leaving.swap(Closing);
        Scoped_Unlock unlocked(Lock);
        Delete_Analyses(leaving);
    }
    Queue_Active = false;
}

std::size_t OrbicleList_Internal::Sequence_Prefix_Length(const vosk::WideString& first, const vosk::WideString& last) {
    std::size_t common = 0;
    while (common < first.size() && common < last.size() && first[common] == last[common])
        ++common;
    return common < first.size() ? common : vosk::WideString::npos;
}

std::uint64_t OrbicleList_Internal::Drop_Consumed_Names(const vosk::WideString& first, const vosk::WideString& last) {
    // Nothing when first equals last or last begins with it.
    const std::size_t common = Sequence_Prefix_Length(first, last);
    if (common == vosk::WideString::npos) return 0;
    const std::u16string_view prefix(first.data(), common);

    vosk::Mutex_Guard guard(Lock);
    std::uint64_t dropped = 0;
    while (!Pending_Names.empty() && List_Begins_With(Pending_Names.front(), prefix)) {
        Pending_Names.pop_front();
        ++dropped;
    }
    return dropped;
}

void OrbicleList_Internal::Folder_Bookkeeping(Orbicle_Internal& analysis, Analysis_Refs& removed) {
    const vosk::WideString complete_name = General_Value(analysis, "CompleteName");
    for (std::int32_t kind_index = 1; kind_index < static_cast<std::int32_t>(StreamKind_Count); ++kind_index) {
        const StreamKind kind = static_cast<StreamKind>(kind_index);
        for (std::uint64_t stream = 0; stream < analysis.Get_Stream_Count(kind); ++stream) {
            const vosk::WideString source_last = analysis.Get_Field_By_Name(kind, stream, u"Source_Last");
            const vosk::WideString source = analysis.Get_Field_By_Name(kind, stream, u"Source");
            if (!source_last.empty()) {
                const std::uint64_t dropped = Drop_Consumed_Names(complete_name + source, complete_name + source_last);
                vosk::Mutex_Guard guard(Lock);
                Files_Done += dropped;
                continue;
            }
            if (source.empty()) continue;

            // The stream comes from one other file, named relative to the folder of the analysis.
            vosk::WideString folder;
            if (complete_name.empty() || complete_name.back() == u'/') {
                folder = complete_name;
            } else {
                const std::size_t separator = complete_name.rfind(u'/');
                if (separator != vosk::WideString::npos) folder = complete_name.substr(0, separator + 1);
            }
            const vosk::WideString full_name = folder + source;
            // The other analyses are asked their names without the lock, then those of that name leave the list.
            std::vector<std::shared_ptr<Orbicle_Internal>> others;
            {
                vosk::Mutex_Guard guard(Lock);
                others = Analyses;
            }
            std::vector<const Orbicle_Internal*> named;
            for (const auto& other : others)
                if (other.get() != &analysis && General_Value(*other, "CompleteName") == full_name)
                    named.push_back(other.get());
            vosk::Mutex_Guard guard(Lock);
            for (std::size_t index = 0; index < Analyses.size();) {
                if (std::find(named.begin(), named.end(), Analyses[index].get()) != named.end()) {
                    removed.push_back(std::move(Analyses[index]));
                    Analyses.erase(Analyses.begin() + static_cast<std::ptrdiff_t>(index));
                } else {
                    ++index;
                }
            }
            Covered_Names.push_back(full_name);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Closing, counts and fields

void OrbicleList_Internal::Take_Positions_Locked(std::uint64_t file_position, Analysis_Refs& taken) {
    if (file_position == All_Files) {
        std::move(Analyses.begin(), Analyses.end(), std::back_inserter(taken));
        Analyses.clear();
    } else if (file_position < Analyses.size()) {
        taken.push_back(std::move(Analyses[file_position]));
        Analyses.erase(Analyses.begin() + static_cast<std::ptrdiff_t>(file_position));
    }
    Pending_Names.clear();
    Files_Done = 0;
    Files_Total = 0;
    ++Closes;
}

void OrbicleList_Internal::Delete_Analyses(Analysis_Refs& analyses) {
    for (const auto& analysis : analyses)
        analysis->Close();
    analyses.clear();
}

void OrbicleList_Internal::Close(std::uint64_t file_position) {
    if (Event_Callback_Scope::In_Event_Callback()) {
        // Inside the analysis that sent the event, which may be one of those closed and which the worker may be
        // waiting for: nothing is waited for here. The positions leave the list at once and their analyses are asked
        // to stop (the running one ends its input as at the end of the stream); they are deleted once the callback has
        // returned.
        vosk::Mutex_Guard guard(Lock);
        const std::size_t first = Closing.size();
        Take_Positions_Locked(file_position, Closing);
        for (std::size_t index = first; index < Closing.size(); ++index)
            Closing[index]->Config.Request_Terminate();
        return;
    }

    if (Is_Running() || Is_Stop_Requested()) {
        // The analyses closed stop first: the worker may be waiting for one of them (for its lock), which a server
        // that never answers or a package of many references would keep for as long as it reads them.
        {
            vosk::Mutex_Guard guard(Lock);
            for (std::size_t index = 0; index < Analyses.size(); ++index)
                if (file_position == All_Files || index == file_position) Analyses[index]->Config.Request_Terminate();
        }
        Request_Stop();
        while (!Is_Finished())
            Yield_Time_Slice();
    }
    // Deleted after the lock is released: an analysis still running is stopped and waited for there, and its
    // callbacks may ask the list meanwhile.
    Analysis_Refs leaving;
    {
        vosk::Mutex_Guard guard(Lock);
        Take_Positions_Locked(file_position, leaving);
        std::move(Closing.begin(), Closing.end(), std::back_inserter(leaving));
        Closing.clear();
    }
    Delete_Analyses(leaving);
}

std::uint64_t OrbicleList_Internal::Get_File_Count() {
    vosk::Mutex_Guard guard(Lock);
    return Analyses.size();
}

std::uint64_t OrbicleList_Internal::Get_Stream_Count(std::uint64_t file_position, StreamKind kind,
                                                     std::uint64_t stream_number) {
    const std::shared_ptr<Orbicle_Internal> analysis = Get_Analysis(file_position);
    return analysis ? analysis->Get_Stream_Count(kind, stream_number) : 0;
}

vosk::WideString OrbicleList_Internal::Get_Source_Name(std::uint64_t file_position) {
    const std::shared_ptr<Orbicle_Internal> analysis = Get_Analysis(file_position);
    if (!analysis) return vosk::WideString();
    vosk::Mutex_Guard guard(analysis->Analysis_Lock);
    const vosk::WideStringList& names = analysis->Config.File_Names;
    return names.empty() ? vosk::WideString() : names.front();
}

vosk::WideString OrbicleList_Internal::Get_Field_By_Name(std::uint64_t file_position, StreamKind kind,
                                                         std::uint64_t stream_number, const vosk::WideString& name,
                                                         InfoColumn info, InfoColumn search) {
    if (file_position == All_Files) return Global_Config::Get_Empty_String();
    const std::shared_ptr<Orbicle_Internal> analysis = Get_Analysis(file_position);
    if (!analysis || analysis->Get_Stream_Count(StreamKind::General) == 0) return Global_Config::Get_Empty_String();
    return analysis->Get_Field_By_Name(kind, stream_number, name, info, search);
}

std::uint64_t OrbicleList_Internal::Get_Progress() {
    vosk::Mutex_Guard guard(Lock);
    return Progress;
}

std::shared_ptr<Orbicle_Internal> OrbicleList_Internal::Get_Analysis(std::uint64_t file_position) {
    vosk::Mutex_Guard guard(Lock);
    return file_position < Analyses.size() ? Analyses[file_position] : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Options

vosk::WideString OrbicleList_Internal::Set_Option(const vosk::WideString& name, const vosk::WideString& value) {
    if (name.empty()) return {};
    vosk::WideString lower = name;
    lower.Convert_To_Lower();
    // The analyses an option goes to are taken under the lock and given it after the lock is released.
    std::vector<std::shared_ptr<Orbicle_Internal>> targets;
    vosk::WideString target_key = name;
    bool answer_of_target = false;
    {
        vosk::Mutex_Guard guard(Lock);
        if (lower == u"manguage_update") {
            targets = Analyses;
            target_key = u"language_update";
        } else if (lower == u"create_dummy") {
            // Made without the lock (its constructor takes its own lock), then put in the list.
            std::shared_ptr<Orbicle_Internal> dummy;
            {
                Scoped_Unlock unlocked(Lock);
                dummy = std::make_shared<Orbicle_Internal>();
                dummy->Set_Option(name, value);
            }
            Analyses.push_back(std::move(dummy));
            return {};
        } else if (lower == u"folder_skip_file") {
            // A file of the caller's own (the log it is about to write) that no folder it opens gives as a source;
            // an empty value forgets them all. A name that does not exist names nothing to skip.
            if (value.empty()) Skipped_Files.clear();
            std::pair<std::uint64_t, std::uint64_t> identity;
            if (!value.empty() && vosk::Os_File::Get_Identity(value, identity.first, identity.second))
                Skipped_Files.push_back(identity);
            return {};
        } else if (lower == u"thread") {
            Threaded = 1;
            return {};
        } else if (List_Begins_With(lower, u"file_inform_stringpointer") && Analyses.size() == 1) {
            targets = Analyses;
            answer_of_target = true;
        } else if (List_Begins_With(lower, u"reset")) {
            Stored_Options.clear();
            Skipped_Files.clear();
            ++Options_Version;
            Global_Config::Instance().Reset_To_Defaults(true);
            return {};
        } else if (!List_Begins_With(lower, u"file_")) {
            return Set_Library_Option(name, value);
        } else {
            if (lower == u"file_displaycaptions" || lower == u"file_probecaption") {
                // Checked on a scratch configuration first, so that a value the analyses would refuse is neither
                // passed on nor stored.
                Analysis_Config scratch;
                vosk::WideString answer = scratch.Set_Option(name, value);
                if (!answer.empty()) return answer;
            }
            Stored_Options[name] = value;
            ++Options_Version;
            targets = Analyses;
        }
    }
    if (answer_of_target) return targets.front()->Set_Option(name, value);
    for (const auto& analysis : targets)
        analysis->Set_Option(target_key, value);
    return {};
}

vosk::WideString OrbicleList_Internal::Set_Library_Option(const vosk::WideString& name, const vosk::WideString& value) {
    Global_Config& global = Global_Config::Instance();
    global.Reset_To_Defaults(false);
    if (name == u"Info_Capacities") return u"Option disactivated for this version, will come back soon!";
    if (name == u"Info_Version") return Global_Config::Get_Library_Version_Text();
    return global.Set_Option(name, value);
}

} // namespace orbicle
