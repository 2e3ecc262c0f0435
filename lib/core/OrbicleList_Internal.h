// OrbicleList_Internal: the implementation behind AnalysisList.
//
// It keeps one per-file analysis (Orbicle_Internal) per opened name, in opening order; a file position is an index
// into that list. Opening a name expands a folder into its files, queues the names and works the queue off, on the
// caller's thread or, with the list option "thread", on the list's own thread (each analysis then runs on a
// thread of its own and the list waits for it). Names that an analysis has already covered (the rest of a
// numbered file sequence, the files a folder analysis has read) are dropped, so each file is analysed once.
//
// Locking: Lock (re-entrant) guards every field below. An analysis holds its own lock while it parses, and an event
// callback may ask the list anything: the list therefore never calls into an analysis while it holds Lock.
// It takes the analysis (shared, so that a Close meanwhile does not delete it under the caller), releases Lock and
// then asks the analysis. The analyses it deletes are deleted after Lock is released, on every road.
//
// Calls from an event callback (Event_Callback_Scope) run inside the analysis that sent the event: none of them waits
// for an analysis or for the worker. A Close from there takes the positions out of the list and asks their analyses
// to stop; the analyses go to Closing and are deleted once the callback has returned, by the call that works the
// queue off (or by the next Close made outside a callback). An Open from there queues its names for the queue that
// is being worked off.
#pragma once

#include "config/Stream_Kind.h"

#include "Mutex.h"
#include "Thread.h"
#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orbicle {

class Orbicle_Internal;

class OrbicleList_Internal : public vosk::Thread {
public:
    static constexpr std::uint32_t Open_Flat_Folder = 1;
    static constexpr std::uint32_t Open_Replace_All = 2;
    static constexpr std::uint64_t All_Files = ~std::uint64_t(0);
    // Progress is counted in 1/10000.
    static constexpr std::uint64_t Progress_Done = 10000;

    explicit OrbicleList_Internal(std::uint64_t initial_capacity);
    // Destruct_And_Free: closes every file (stopping the worker thread first).
    ~OrbicleList_Internal() override;

    // See AnalysisList.
    std::uint64_t Open(const vosk::WideString& name, std::uint32_t flags);
    void Close(std::uint64_t file_position);
    std::uint64_t Get_File_Count();
    std::uint64_t Get_Stream_Count(std::uint64_t file_position, StreamKind kind, std::uint64_t stream_number);
    vosk::WideString Get_Source_Name(std::uint64_t file_position);
    vosk::WideString Get_Field_By_Name(std::uint64_t file_position, StreamKind kind, std::uint64_t stream_number,
                                       const vosk::WideString& name, InfoColumn info, InfoColumn search);
    vosk::WideString Set_Option(const vosk::WideString& name, const vosk::WideString& value);

    // The library options that need no list ("Info_Version", "Info_Capacities", and everything Global_Config
    // handles).
    static vosk::WideString Set_Library_Option(const vosk::WideString& name, const vosk::WideString& value);

    // Works the queue off (the body of the worker thread; called directly when the list is not threaded).
    void Run_Queue();

    // The names a folder gives: its files (and, unless flat, those of its sub-folders) without hidden entries, in
    // code-unit order, filtered by the known extensions when "parseonlyknownextensions" is set, package members
    // removed; a sub-folder that cannot be read is among them (its opening fails).
    static vosk::WideStringList Expand_Folder(const vosk::WideString& folder, std::uint32_t flags);
    // Removes the names of the files that "Folder_Skip_File" named (device and inode, links followed).
    void Remove_Skipped_Files(vosk::WideStringList& names);
    // Removes the names whose extension (the text after the last "." of the whole name, compared exactly) is not
    // in the set of known extensions. Names are examined from the last to the first.
    static void Filter_Known_Extensions(vosk::WideStringList& names);

    // Removes from the front of the queue the names that begin with the common prefix of first and last (the run
    // of a numbered file sequence); answers how many. Nothing when first equals last or begins it.
    std::uint64_t Drop_Consumed_Names(const vosk::WideString& first, const vosk::WideString& last);
    // The length of that common prefix: the first index at which first differs from last or last ends; npos
    // when there is none before the end of first.
    static std::size_t Sequence_Prefix_Length(const vosk::WideString& first, const vosk::WideString& last);

    // Progress of the list in 1/10000.
    std::uint64_t Get_Progress();
    // The analysis at a file position, null out of range. A Close meanwhile takes it out of the list but does not
    // delete it under the caller.
    std::shared_ptr<Orbicle_Internal> Get_Analysis(std::uint64_t file_position);

protected:
    void Run_Body() override;

private:
    using Analysis_Refs = std::vector<std::shared_ptr<Orbicle_Internal>>;

    // Drops the names and analyses that a folder analysis has covered; Lock is not held, and the analyses it
    // removes from the list go to removed, to be deleted once the caller no longer needs them.
    void Folder_Bookkeeping(Orbicle_Internal& analysis, Analysis_Refs& removed);
    // What Close does under Lock: the positions' analyses move to taken, the queue is emptied and the counts go back
    // to 0.
    void Take_Positions_Locked(std::uint64_t file_position, Analysis_Refs& taken);
    // Deletes analyses that have left the list, Lock not held: each is closed first (a threaded one stopped and
    // waited for), so that no callback of its own thread still holds it when the last holder lets it go.
    static void Delete_Analyses(Analysis_Refs& analyses);
    // True when the analysis could read its source (it has a General stream).
    static bool Source_Was_Opened(Orbicle_Internal& analysis);
    void Update_Progress_Locked();

    Analysis_Refs Analyses;
    // Analyses that a Close from a callback took out of the list, to be deleted outside any callback.
    Analysis_Refs Closing;
    // Counts the Closes: a run of the queue that sees it change knows that its file's counts were dropped.
    std::uint64_t Closes = 0;
    std::vector<vosk::WideString> Covered_Names;
    std::deque<vosk::WideString> Pending_Names;
    std::map<vosk::WideString, vosk::WideString> Stored_Options; // the caller's spelling, code-unit order
    std::uint64_t Options_Version = 0;                           // counts the changes of Stored_Options
    // The files that no folder listing gives ("Folder_Skip_File"): device and inode.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Skipped_Files;
    std::uint64_t Files_Done = 0;
    std::uint64_t Files_Total = 0;
    std::uint64_t Threaded = 0;
    std::uint64_t Progress = 0;
    // Sources opened since the count was last taken by Open.
    std::uint64_t Files_Opened = 0;
    // The queue is being (or is about to be) worked off, by the worker or by an Open; set by Open, cleared by the
    // run when it leaves.
    bool Queue_Active = false;
    vosk::Mutex Lock;
};

} // namespace orbicle
