// Orbicle_Internal: the analysis of one source (a file, a numbered file sequence, a folder package, a URL or
// standard input).
//
// It owns the current parser, the current reader, the stream tables the parser fills and its own per-analysis
// configuration. Open_File chooses a reader for the name and drives it to the end, on the caller's thread or on a
// thread of its own ("thread" option). Readers, nested analyses and callers that hold the bytes themselves feed
// the parser through the buffer-feeding operations (Start_Buffer_Feed, Feed_Buffer, Finish_Buffer_Feed ...).
// Results leave only through the field queries.
//
// Files: Orbicle_Internal.cpp (life cycle, reader choice, side-car index), Orbicle_Internal_Feed.cpp (buffer
// feeding, start events, parser slot and registry calls), Orbicle_Internal_Options.cpp (option dispatcher),
// Orbicle_Internal_Fields.cpp (field queries).
//
// Locking: Analysis_Lock (re-entrant) guards Parser, Reader, the stream tables and the texts. Every operation
// takes it for its own work and releases it while a reader reads, so that a reader may call back in; it is also let
// go while an event callback runs (Event_Callback_Scope).
//
// The run (Run_Analysis, or the reader that Parse_Next_Packet drives) uses its reader and parser without the lock.
// Close from another thread therefore asks a run in progress to stop and waits until it has left before it releases
// anything; from inside the run (the same thread) it asks the run to stop and the run releases them when it ends.
// A seek of another thread is waited for in the same way. It keeps the lock through the callbacks of the events it
// causes; while the run's thread has let the lock go for a callback of its own (in the middle of a buffer), a seek
// is handed to the run, which makes it before its next buffer, and a field query does not refresh the fields.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Run_Stop_Scope.h"
#include "config/Stream_Kind.h"
#include "framework/File__Base.h"
#include "framework/Nested_Analysis.h"

#include "Mutex.h"
#include "Mutex_Run_Scope.h"
#include "Thread.h"
#include "WideString.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbicle {

class File__Analyze;
class Reader__Base;

class Orbicle_Internal : public vosk::Thread {
public:
    // Bit that Parse_Next_Packet adds to the status word while more packets remain.
    static constexpr std::uint32_t Status_More_Packets = 0x100;
    // Answer of Parse_Next_Packet without a parser: accepted, filled, updated and finished.
    static constexpr std::uint32_t Status_No_Parser = 15;

    Orbicle_Internal();
    // Destruct_And_Free: stops a running analysis thread, then releases parser, reader and tables.
    ~Orbicle_Internal() override;
    Orbicle_Internal(const Orbicle_Internal&) = delete;
    Orbicle_Internal& operator=(const Orbicle_Internal&) = delete;

    // ---- Life cycle and run ----
    // Opens the source (or, with "file_filenameformat" "CSV", the comma-separated list of sources). Not threaded:
    // runs the analysis and answers the number of General streams (1 when the source was recognised, else 0).
    // Threaded: starts the analysis thread once in the object's life and answers 0.
    std::uint64_t Open_File(const vosk::WideString& name);
    // Stops a running analysis thread and a run of another thread (each stops as at the end of its input and is
    // waited for), then releases parser, reader and stream tables. Config, Parser_Name and the texts keep their
    // content. Called from inside a run of this analysis, it asks the run to stop and the release waits for its end.
    void Close();
    // The run of one source: chooses the reader by the name and drives it to the end.
    void Run_Analysis();
    // The progress, 0 to 10000.
    std::uint64_t Get_Progress_State() const;

    // ---- Buffer feeding (the one road by which bytes reach a parser) ----
    // Installs the forced or the probe-all parser when there is none, binds it to this analysis and begins its
    // input with the total size (all ones: not given). With an empty name, sends the file-start event. Answers 1.
    std::uint64_t Start_Buffer_Feed(std::uint64_t total_size, const vosk::WideString& name = vosk::WideString());
    // Goes on at another source offset (all ones: unchanged) or with a new total size (all ones: unchanged).
    // Answers 1.
    std::uint64_t Start_Buffer_Feed_At_Offset(std::uint64_t total_size, std::uint64_t offset);
    // Feeds one buffer (decoding a whole compressed input first when "input_compressed" asks for it) and answers
    // the parser's status word; 0 without a parser.
    std::uint32_t Feed_Buffer(const std::uint8_t* data, std::uint64_t size);
    // The byte offset the parser wants to read next, all ones for none (also for a target less than 64 KiB
    // after the parser's current offset: reading on reaches it).
    std::uint64_t Get_Seek_Request();
    // Ends the parser's input; releases the parser (keeping its name) unless "file_issub" or "file_keepinfo"
    // is on. False without parser or while a packet is pending.
    bool Finish_Buffer_Feed();
    // Packet-by-packet mode: goes on to the next packet; bit Status_More_Packets while more remain.
    std::uint32_t Parse_Next_Packet();
    // The parser's seek answer (1 done, 2 invalid value, 5 invalid id, 6 internal error, all ones not
    // supported); 0 without a parser.
    std::uint64_t Seek_Parser(std::uint64_t method, std::uint64_t value, std::uint64_t id);
    // Sets the source offset of the next buffer; false without a parser.
    bool Set_Parser_Offset(std::uint64_t offset);
    // The next buffer does not follow the previous one.
    void Reset_Parser_After_Jump();
    // The parser's growing-file hook (it may re-read its header and signal that the source grew).
    void Recheck_Growing_Source();
    // Lets the parser look again for further numbered files of the sequence it reads.
    void Rescan_File_Sequence();

    // Sends the file-start event of this source: total size (all ones: not given) and, when given, the source
    // name; built from the parser when from_parser is set and a parser exists, else from scratch. A source sends
    // it once: later calls for the same source send nothing, so that a parser that seeks before it accepts or
    // rejects does not announce the source again. The next source (after Close, Open_File, or the release of the
    // parser at the end of feeding) sends its own.
    void Send_File_Start_Event(std::uint64_t total_size, const vosk::WideString* name, bool from_parser = false);

    // ---- Parser slot and parser choice ----
    // Replaces the current parser (deleting the old one) under the lock; null leaves none.
    void Install_Parser(File__Analyze* parser);
    // Creates the parser of a short name ("DvDif", "Mpeg4" ...) in place of the current one; false (and no parser
    // left) when the name creates nothing.
    bool Select_Parser_By_Name(const vosk::WideString& name);
    // The trial of every registered parser on a file, through the file reader's Test_Current_Parser; true when one
    // accepted. The parser left is the last one tried (the placeholder of unknown formats when none accepted).
    bool Try_All_Parsers(const vosk::WideString& name);

    // The index document (UTF-8, root "indexFile") that lists a source with the caption and audio files delivered
    // beside it; empty when there are none.
    std::string Gather_Side_Car_Index(const vosk::WideString& name);

    // ---- Options ----
    // The analysis's option entry: "file_" keys go to Config, a few keys are handled here, others go to the
    // process-wide configuration. Answers the empty text on success.
    vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value);

    // ---- Field queries (never fail: out of range answers "" and 0) ----
    // Streams of a kind (stream_pos all ones), or fields (definition rows plus extra rows) of one stream.
    std::uint64_t Get_Stream_Count(StreamKind kind, std::uint64_t stream_pos = No_Value);
    vosk::WideString Get_Field_By_Index(StreamKind kind, std::uint64_t stream_pos, std::uint64_t field_index,
                                        InfoColumn info = InfoColumn::Value);
    vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t stream_pos, const vosk::WideString& name,
                                       InfoColumn info = InfoColumn::Value, InfoColumn search = InfoColumn::Name);
    // Every field of one stream in index order, with the values Get_Field_By_Index gives, under one lock (an import
    // reads them all); false when there is no such stream. The visitor must not change this analysis.
    bool Visit_Field_Values(StreamKind kind, std::uint64_t stream_pos, const Field_Value_Visitor& visit);
    // One field's value as Get_Field_By_Index gives it, read under the lock without a copy (a report writes a text
    // of megabytes from it); false, and no call, when there is no such field.
    bool Read_Field_Value(StreamKind kind, std::uint64_t stream_pos, std::uint64_t field_index,
                          const std::function<void(const vosk::WideString& value)>& read);

    // ---- Members (the lock guards Parser, Reader, the tables and the texts) ----
    std::unique_ptr<File__Analyze> Parser;
    std::unique_ptr<Reader__Base> Reader;
    bool Probe_All_Pending = false; // Parser is the probe-all parser whose choice is not yet taken over
    Stream_Value_Lists Streams;
    Stream_Extra_Tables Stream_Extras;
    std::string Details_Text; // the parser's element trace, UTF-8
    std::string Report_Text;  // the last report built for "file_inform_stringpointer"
    vosk::WideString Parser_Name;
    Analysis_Config Config;
    std::uint64_t Threaded = 0; // 1: Open_File runs the analysis on the object's own thread
    bool Thread_Started = false;
    bool File_Start_Sent = false; // the current source has announced itself
    mutable vosk::Mutex Analysis_Lock{vosk::Mutex::Kind::Released_Around_Calls};

protected:
    void Run_Body() override;

private:
    // Marks the calling thread as inside a run of this analysis, or inside a call of another thread that Close
    // waits for as for a run, for the length of a scope.
    class Run_Scope;
    // A seek asked while the run's thread was inside a callback, made by the run before its next buffer.
    struct Handed_Seek {
        std::uint64_t Method;
        std::uint64_t Value;
        std::uint64_t Id;
    };
    void Make_Handed_Seek_Locked();
    // Releases parser, reader and stream tables, the lock taken.
    void Release_Source();

    vosk::WideString Seek_Option(const vosk::WideString& value);
    vosk::WideString Inform_Pointer_Option(const vosk::WideString& value);
    void Refresh_Locked();
    struct Value_Options;
    // The presented value of one field of an existing stream, the lock held: the stored value, or one composed into
    // made.
    const vosk::WideString& Field_Value_Locked(StreamKind kind, std::uint64_t stream_pos, std::uint64_t field_index,
                                               Value_Options& options, vosk::WideString& made);
    vosk::WideString Computed_General_Field(std::uint64_t field_index);
    // The fields (definition rows plus extra rows) of an existing stream of kind index k, the lock held.
    std::uint64_t Field_Count_Locked(std::size_t k, StreamKind kind, std::uint64_t stream_pos) const;
    bool Feed_Compressed_Locked(const std::uint8_t* data, std::uint64_t size);

    // The threads inside a run (a thread once per nested run), guarded by Run_Mutex; Close waits on Run_Left.
    std::mutex Run_Mutex;
    std::condition_variable Run_Left;
    std::vector<std::thread::id> Running_Threads;
    bool Release_When_Run_Ends = false;
    // Guarded by Analysis_Lock.
    std::optional<Handed_Seek> Seek_Handed_To_Run;
};

class Orbicle_Internal::Run_Scope {
public:
    // Run: the work of the analysis, whose locks the thread lets go around event callbacks. Call: a call of another
    // thread into it (a seek), which keeps them.
    enum class Entry : std::uint8_t { Run, Call };
    explicit Run_Scope(Orbicle_Internal& analysis, Entry entry = Entry::Run);
    ~Run_Scope();
    Run_Scope(const Run_Scope&) = delete;
    Run_Scope& operator=(const Run_Scope&) = delete;

private:
    Orbicle_Internal& Analysis;
    std::optional<vosk::Mutex_Run_Scope> In_Run;
    Run_Stop_Scope Stopping;
};

// The stream kind named by a field name without its last suffix_length characters ("Video" 1 ... "Menu" 6);
// StreamKind::None otherwise.
StreamKind Get_StreamKind_From_Field_Name(const vosk::WideString& name, std::size_t suffix_length);

} // namespace orbicle
