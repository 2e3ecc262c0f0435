// AnalysisList: the public entry point of OrbicleLib.
//
// A caller creates one list, sets options on it, opens file names, folders, URLs or "-" (standard input) through
// it and reads the fields of the opened sources back by file position (the order in which they were opened).
// The list is a handle on its implementation; every operation forwards to the operation of the same name there.
//
// Nothing here throws on bad arguments: a position, stream or field that does not exist answers the empty text,
// and counts answer 0.
//
// Event callbacks ("File_Event_CallBackFunction", "Event_CallBackFunction") run on the thread that analyses the
// source (the caller's thread in Open, or the analysis's own thread with "Thread"), inside the analysis, while it
// sends the event, without the analysis's locks held. From there a callback may call every operation below, of this
// list or of any other (also one whose callbacks call this list); none of them deadlocks or waits for the analysis
// that sent the event:
// - Get_File_Count, Get_Stream_Count, Get_Source_Name, Get_Field and Set_Option answer as from any other thread
//   (the analysis that sends the event answers what it holds so far). A "File_Seek" made while the analysis's own
//   thread is inside a callback (from there or from another thread) is made by the analysis before its next buffer
//   and answers the empty text; a seek of another thread at any other time is made at once, the callbacks of the
//   events it sends running on that thread with the analysis waiting.
// - Close takes the positions out of the list at once (the positions behind move down, the names still waiting
//   are dropped) and asks their analyses to stop: the one sending the event ends its input as at the end of the
//   stream. The analyses are deleted once the callback has returned, by the call that runs them (Open, or the
//   list's worker with "Thread").
// - Open queues the names; the queue being worked off opens them after the running analysis, and this Open
//   answers 0.
// A callback must not destroy the list, nor wait for another thread that waits for the list.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class OrbicleList_Internal;

class AnalysisList {
public:
    // Flags of Open.
    static constexpr std::uint32_t Open_Flat_Folder = 1; // a folder gives its own files, not its sub-folders'
    static constexpr std::uint32_t Open_Replace_All = 2; // every file of the list is closed first
    // Close: every file.
    static constexpr std::uint64_t All_Files = ~std::uint64_t(0);
    // Get_Stream_Count: count the streams of the kind instead of the fields of one stream.
    static constexpr std::uint64_t All_Streams = ~std::uint64_t(0);

    // Asks every analysis of the process to stop, the running one and those not started yet: each ends its input
    // as at the end of the stream and completes with what it read, and Open opens no further name. Only sets a
    // flag: a signal handler may call it. Clear_Interruption takes the request back.
    static void Request_Interruption() noexcept;
    static bool Is_Interruption_Requested() noexcept;
    static void Clear_Interruption() noexcept;

    explicit AnalysisList(std::uint64_t initial_capacity = 64);
    ~AnalysisList();
    AnalysisList(const AnalysisList&) = delete;
    AnalysisList& operator=(const AnalysisList&) = delete;

    // Opens a name: a file, a folder (its files in code-unit order, filtered by the known extensions when the
    // library option "ParseOnlyKnownExtensions" is set), a URL or "-". Answers the number of sources this call
    // could actually open (a missing or unreadable name counts 0, but keeps its file position); 0 when the list
    // is threaded (option "Thread"), whose work goes on in the background, and when called from an event callback.
    std::uint64_t Open(const vosk::WideString& name, std::uint32_t flags = 0);
    // Closes one file (the positions behind it move down by one) or every file (All_Files), and drops the names
    // still waiting to be opened. May be called from any thread: an analysis still running (an Open of another
    // thread, or the analysis's own thread) is asked to stop and waited for before anything of it is freed. From an
    // event callback it does not wait: see above.
    void Close(std::uint64_t file_position = All_Files);

    // The number of file positions.
    std::uint64_t Get_File_Count();
    // The number of streams of a kind (stream_number All_Streams) or of fields of one stream; 0 when the position,
    // kind or stream does not exist.
    std::uint64_t Get_Stream_Count(std::uint64_t file_position, StreamKind kind,
                                   std::uint64_t stream_number = All_Streams);
    // The name the source at the position was opened by (a file of an opened folder by its own name), also when
    // it could not be opened; the empty text when the position does not exist.
    vosk::WideString Get_Source_Name(std::uint64_t file_position);
    // One field of one stream, found by name in the search column; the empty text when anything does not exist.
    vosk::WideString Get_Field(std::uint64_t file_position, StreamKind kind, std::uint64_t stream_number,
                               const vosk::WideString& name, InfoColumn info = InfoColumn::Value,
                               InfoColumn search = InfoColumn::Name);

    // Sets an option of the list, of every file ("File_" options, also replayed into the files opened later) or
    // of the library. Answers the empty text when accepted, otherwise an answer or an error text.
    vosk::WideString Set_Option(const vosk::WideString& name, const vosk::WideString& value = vosk::WideString());

private:
    std::unique_ptr<OrbicleList_Internal> Internal;
};

} // namespace orbicle
