// Event_Sender: the event path of one analysis. Every record that a parser, a reader or the configuration sends
// for an analysis passes through it: it shifts frame numbers and time stamps, holds back the records of parsers
// that are not yet accepted, aligns caption records with the video of an MPEG transport stream, and hands the
// records to the callback that the embedding program registered or, without one, appends demultiplexed data to
// dump files.
//
// Analysis_Config owns one sender and forwards its event operations to it. The sender works under its owner's
// re-entrant lock (given at construction) and takes it in every operation; delivery is synchronous and ordered. The
// callback itself runs with that lock and the locks of the analyses on the thread let go (Event_Callback_Scope), so
// that it may call into other lists whose callbacks call back. The forwarders need not take the lock themselves.
#pragma once

#include "config/Event_Records.h"
#include "config/Referenced_Analyses.h"

#include "Mutex.h"
#include "Os_File.h"
#include "WideString.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace orbicle {

// Reads a callback registration ("CallBack=memory://ADDRESS;UserHandler=memory://HANDLE", decimal numbers;
// "UserHandle=memory://" is accepted too) into the callback and the user handle. An empty value clears both. Items
// are read in order (a later one wins); an item of another form makes the answer
// "Problem during Event_CallBackFunction value parsing" and leaves both as they were. A value that names only one
// of the two leaves the other as it was. An address that is not a number reads as 0 (no callback). Answers an
// empty text on success. The caller holds the lock of the registration's holder.
vosk::WideString Parse_Event_Callback_Text(const vosk::WideString& value, Event_Callback_Function& callback,
                                           std::uint64_t& user_handle);
// "CallBack=memory://ADDRESS;UserHandler=memory://HANDLE" in decimal (0 and 0 when nothing is registered).
vosk::WideString Format_Event_Callback_Text(Event_Callback_Function callback, std::uint64_t user_handle);

// The name of the dump file of a demux record (a record of at least 312 bytes): the source name, then for each
// stream-id level "." and the id (a four-character code, or upper-case hexadecimal cut or padded to the level's
// width), or ".raw" for a level without width; ".demux" for a record without levels. Only the numbers of the
// record and the source name make the name: a four-character code that is not made of letters, digits, blanks,
// "_", "-" and "+" is written as "0x" and eight hexadecimal digits.
vosk::WideString Make_Demux_Dump_File_Name(const unsigned char* record, const vosk::WideString& source_name);

// The holder of what the referenced-files helper shares with the sub-analyses it opens: the event registration and
// the record of the referenced analyses of the tree.
struct Shared_Event_Callback {
    std::uint64_t Count = ~std::uint64_t(0); // number of referenced sources
    Event_Callback_Function Callback = nullptr;
    std::uint64_t User_Handle = 0;
    vosk::Mutex Lock;
    Referenced_Analyses References;

    // As Parse_Event_Callback_Text, under the holder's lock.
    vosk::WideString Set_Event_Callback(const vosk::WideString& value);
};

// One record held back by the sender: its own copy of the record bytes, its size and source name, and the copies of
// what the record's pointers designated (the copied record points at these).
struct Queued_Event {
    std::unique_ptr<unsigned char[]> Bytes;
    std::uint64_t Size = 0;
    vosk::WideString Source_Name;
    // Memory that the copied record's pointers designate. Record_Offset is the offset of the pointer field in the
    // record, or all ones for blocks reached through other copies (the rows of a caption grid).
    struct Owned_Block {
        std::uint64_t Record_Offset;
        std::unique_ptr<unsigned char[]> Data;
    };
    std::vector<Owned_Block> Copies;
};

// Frees what the sender copied for a held record and sets the record's pointer fields to null.
void Release_Event_Copies(Queued_Event& event);

class Analysis_Config;

class Event_Sender {
public:
    // The sender of the owner's analysis. Under the owner's lock it reads, at each send of a record with a common
    // head, the owner's event offsets (Event_Frame_Offset, Event_Time_Offset, Event_Start_Time), its edit range
    // (Edit_Range_Start frames at Edit_Range_Rate removed from the start) and, for transport-stream records, the
    // option "file_isreferenced"; at each flush, the option "file_nextpacket".
    explicit Event_Sender(Analysis_Config& owner);
    ~Event_Sender();
    Event_Sender(const Event_Sender&) = delete;
    Event_Sender& operator=(const Event_Sender&) = delete;

    // ---- Registration ("file_event_callbackfunction") ----
    // Answers as Parse_Event_Callback_Text.
    vosk::WideString Set_Event_Callback(const vosk::WideString& value);
    vosk::WideString Get_Event_Callback_Text() const;
    bool Has_Event_Callback() const;

    // ---- Sending ----
    // Sends one record: key is the producing parser while it is not yet accepted (its records are held until
    // Flush_Pending_Events), null otherwise. The record is shifted in place and, for a null key, delivered
    // directly (never copied). A null record or one smaller than 4 bytes is ignored.
    void Send_Event(const void* key, void* record, std::uint64_t size, const vosk::WideString& source_name);
    // Sends, in order, the records held for the parser (now accepted) and forgets them. With Next_Packet set, stops
    // after a demux record and keeps the rest for the next call.
    void Flush_Pending_Events(const void* parser);
    // Forgets, without sending, the records held for a parser that will never be accepted (rejected or destroyed),
    // so that they are never delivered, not even to another parser that later lives at the same address.
    void Discard_Pending_Events(const void* parser);
    bool Has_Pending_Events(const void* parser) const;
    // The next-packet bookkeeping of Flush_Pending_Events: the flag says that an earlier flush stopped early (the
    // next-packet loop clears it when it starts a new packet); the parser is the one that still has records held.
    bool Get_Flush_Stopped_Early() const;
    void Set_Flush_Stopped_Early(bool stopped);
    const void* Get_Parser_With_Events_Left() const;

    // File_Change_Event and File_Missing_Event for a file of a sequence or a referenced file. The short name is
    // the full name without the leading folder text and "/" when the folder text is not empty, else the base name
    // with its extension.
    void Send_File_Change_Event(const vosk::WideString& full_name, const vosk::WideString& folder = {});
    void Send_File_Missing_Event(const vosk::WideString& full_name, const vosk::WideString& folder = {});
    // File_Missing_Event whose short name is the given name and whose full-name pointers are null.
    void Send_Missing_Reference_Event(const vosk::WideString& name);

    // Demux dump files are opened at most this many per analysis; data for further names is dropped.
    static constexpr std::size_t Max_Dump_Files = 1024;

private:
    // The owner's shift settings, read at each send of a record with a common head.
    struct Send_Settings {
        std::uint64_t Frame_Number_Offset = Event_Value_Unknown;
        std::uint64_t Time_Offset = Event_Value_Unknown;
        std::uint64_t Start_Time = Event_Value_Unknown;
        std::uint64_t Frames_To_Remove = 0;
        double Frames_To_Remove_Rate = 0.0;
    };
    Send_Settings Read_Settings() const;

    void Send_Locked(const void* key, unsigned char* record, std::uint64_t size, const vosk::WideString& source_name,
                     bool shifted);
    static void Shift_Record(unsigned char* record, const Send_Settings& settings);
    // True when the record was held back as a caption waiting for the reference stream.
    void Replay_Waiting_Captions();
    bool Align_Caption(unsigned char* record, std::uint64_t size, const vosk::WideString& source_name);
    void Deliver(const unsigned char* record, std::uint64_t size, const vosk::WideString& source_name);
    void Write_Dump(const unsigned char* record, std::uint64_t size, const vosk::WideString& source_name);
    void Send_File_Name_Event(Event_Code code, const vosk::WideString& short_name, const vosk::WideString* full_name);

    Analysis_Config& Owner;
    vosk::Mutex& Lock;

    Event_Callback_Function Callback = nullptr;
    std::uint64_t User_Handle = 0;

    // Records of parsers not yet accepted, per parser, in arrival order.
    std::map<const void*, std::vector<Queued_Event>> Pending_Events;
    // Written under Lock; read without it before every block a parser is fed.
    std::atomic<bool> Flush_Stopped_Early{false};
    const void* Parser_With_Events_Left = nullptr;

    // Caption alignment in MPEG transport streams: the packet identifier of the first MPEG video stream and its
    // latest presentation time, and the captions that wait for them.
    std::uint64_t Caption_Reference_Stream_Id = Event_Value_Unknown;
    std::uint64_t Caption_Reference_Pts = Event_Value_Unknown;
    std::vector<Queued_Event> Waiting_Captions;
    bool Caption_Replay_Busy = false;

    // Demux dump files by name, open for appending until the sender is destroyed.
    std::map<vosk::WideString, std::unique_ptr<vosk::Os_File>> Dump_Files;
};

} // namespace orbicle
