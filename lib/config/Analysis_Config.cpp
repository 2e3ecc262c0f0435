/*
 * Holds the parts of the per-analysis configuration that need more than a plain locked read or
 * write, and the test that tells a running analysis to stop. Setters that change two related
 * members do it under one hold of the object's lock. Calls for the stream filter and the caption
 * probe are forwarded under that lock, while calls for the event sender are forwarded without
 * taking it here. A stop request can come from the analysis itself, from a process-wide flag, or
 * from an enclosing run recorded in a per-thread list.
 */
#include "config/Analysis_Config.h"
#include "config/Run_Stop_Scope.h"

#include "config/Event_Sender.h"
#include "config/Global_Config.h"

namespace orbicle {

namespace {

// URL-reader option names are ASCII; they are kept lower-cased so that any spelling finds them.
vosk::WideString Lower_Ascii(const vosk::WideString& text) {
    vosk::WideString lower(text);
    // Only A to Z change, for example "UserAgent" becomes "useragent"; other characters, accented
    // letters included, stay as they are and must match exactly.
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

} // namespace

namespace {

std::atomic<bool> Interruption_Requested{false};
// A signal handler may set this flag, and only a lock-free atomic may be touched there, so a
// platform without one fails to build.
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void Analysis_Config::Request_Interruption() noexcept {
    // Relaxed order is enough because the flag publishes no other data; readers only need to see
    // it eventually.
    Interruption_Requested.store(true, std::memory_order_relaxed);
}

bool Analysis_Config::Is_Interruption_Requested() noexcept {
    return Interruption_Requested.load(std::memory_order_relaxed);
}

void Analysis_Config::Clear_Interruption() noexcept {
    // Requests made to single analyses through Request_Terminate stay set; only the process-wide
    // flag is lowered.
    Interruption_Requested.store(false, std::memory_order_relaxed);
}

Analysis_Config::Analysis_Config() {
    Global_Config& global = Global_Config::Instance();
    global.Reset_To_Defaults(false);
    // Read after the global reset call, so that the global settings are in place. The speed is not
    // marked as given, so a later soft set can still replace it.
    File_ParseSpeed = global.Get_ParseSpeed();
    Events = std::make_unique<Event_Sender>(*this);
}

// The owned services, the read buffer and the time-code report go with their smart pointers; the event sender
// frees the copies of the events it still holds.
Analysis_Config::~Analysis_Config() = default;

vosk::WideStringTable Analysis_Config::Get_Given_Options() const {
    vosk::Mutex_Guard guard(Lock);
    return Given_Options;
}

bool Analysis_Config::Get_File_TryToFix() const {
    // The global configuration is consulted only when the per-file flag is off.
    vosk::Mutex_Guard guard(Lock);
    // The global lock is taken while this one is held: the order of the two locks is always this one first.
    return File_TryToFix || Global_Config::Instance().Get_TryToFix();
}

void Analysis_Config::Set_File_ParseSpeed(float speed, bool soft) {
    vosk::Mutex_Guard guard(Lock);
    if (soft) {
        // After a plain set to 1.0, a soft set to 0.5 changes nothing; without one, the speed
        // becomes 0.5.
        if (!File_ParseSpeed_Given) File_ParseSpeed = speed;
        return;
    }
    File_ParseSpeed = speed;
    File_ParseSpeed_Given = true;
}

void Analysis_Config::Set_File_Hash(std::uint32_t bits) {
    vosk::Mutex_Guard guard(Lock);
    // With the MD5 flag on, bits 0x20 are stored as 0x21, so choosing other digests does not drop
    // MD5.
    File_Hash = File_Md5 ? bits | Hash_Md5 : bits;
}

void Analysis_Config::Set_File_Md5(bool on) {
    vosk::Mutex_Guard guard(Lock);
    File_Md5 = on;
    // Only bit 0 moves: turning MD5 off takes 0x21 to 0x20 and keeps the other digests.
    File_Hash = on ? File_Hash | Hash_Md5 : File_Hash & ~Hash_Md5;
}

void Analysis_Config::Set_File_Encryption_Key_Bytes(const std::uint8_t* bytes, std::size_t length) {
    std::string key;
    // A null pointer gives an empty key whatever the length. Otherwise exactly that many bytes are
    // copied, zero bytes included.
    if (bytes) key.assign(reinterpret_cast<const char*>(bytes), length);
    Write(File_Encryption_Key, std::move(key));
}

vosk::WideString Analysis_Config::Get_File_Curl_Option(const vosk::WideString& name) const {
    vosk::WideString key = Lower_Ascii(name);
    vosk::Mutex_Guard guard(Lock);
    auto found = File_Curl_Options.find(key);
    // An option never set and one set to the empty text read alike.
    return found == File_Curl_Options.end() ? vosk::WideString() : found->second;
}

void Analysis_Config::Set_File_Curl_Option(const vosk::WideString& name, const vosk::WideString& value) {
    vosk::WideString key = Lower_Ascii(name);
    vosk::Mutex_Guard guard(Lock);
    // Names differing only in ASCII case share one entry, and the last value given wins.
    File_Curl_Options[key] = value;
}

// ---- Stream filter, duplicate targets, linked-field expansion ----

void Analysis_Config::Add_File_Filter_Id(std::uint16_t id) {
    vosk::Mutex_Guard guard(Lock);
    Filter.Add_File_Filter_Id(id);
}

void Analysis_Config::Set_File_Filter_Audio(bool on) {
    vosk::Mutex_Guard guard(Lock);
    Filter.Set_File_Filter_Audio(on);
}

bool Analysis_Config::Get_File_Filter_Audio() const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Get_File_Filter_Audio();
}

bool Analysis_Config::Is_Stream_Id_Selected(std::uint16_t id) const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Is_Stream_Id_Selected(id);
}

bool Analysis_Config::Has_Stream_Filter() const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Has_Stream_Filter();
}

bool Analysis_Config::Take_Filter_Changed() {
    vosk::Mutex_Guard guard(Lock);
    // Asking and clearing share one hold of the lock, so no other thread's change can slip between
    // them and be lost.
    return Filter.Take_Filter_Changed();
}

vosk::WideString Analysis_Config::Set_File_Duplicate(const vosk::WideString& value) {
    vosk::WideString answer;
    {
        vosk::Mutex_Guard guard(Lock);
        answer = Filter.Set_File_Duplicate(value);
    }
    // A duplicated source is read straight through: the duplicate writer sees every byte once.
    Set_File_IsSeekable(false);
    return answer;
}

vosk::WideString Analysis_Config::Get_Duplicate_Request(std::uint64_t index) const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Get_Duplicate_Request(index);
}

bool Analysis_Config::Has_Duplicate_Request(std::uint64_t index) const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Has_Duplicate_Request(index);
}

std::uint64_t Analysis_Config::Find_Duplicate_Target(const vosk::WideString& target) const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Find_Duplicate_Target(target);
}

bool Analysis_Config::Get_File_ExpandSubs() const {
    vosk::Mutex_Guard guard(Lock);
    return Filter.Get_File_ExpandSubs();
}

void Analysis_Config::Set_File_ExpandSubs(bool on) {
    vosk::Mutex_Guard guard(Lock);
    Filter.Set_File_ExpandSubs(on);
}

void Analysis_Config::Expand_Linked_Fields(Stream_Filter::Extra_Field_Tables* tables) {
    vosk::Mutex_Guard guard(Lock);
    Filter.Expand_Linked_Fields(tables);
}

// ---- Caption probe rules ----

vosk::WideString Analysis_Config::Set_File_ProbeCaption(const vosk::WideString& text) {
    vosk::Mutex_Guard guard(Lock);
    return Probe.Set_File_ProbeCaption(text);
}

vosk::WideString Analysis_Config::Get_File_ProbeCaption() const {
    vosk::Mutex_Guard guard(Lock);
    return Probe.Get_File_ProbeCaption();
}

ProbeCaption_Rule Analysis_Config::Get_ProbeCaption_Rule(const std::string& format) const {
    vosk::Mutex_Guard guard(Lock);
    // The probe rules do not hold the parse speed or the override, so both are passed in. The
    // override is unlocked run-time state, so call this on the analysing thread.
    return Probe.Get_ProbeCaption_Rule(format, File_ParseSpeed, Probe_Caption_Override);
}

// ---- Events ----

vosk::WideString Analysis_Config::Set_Event_Callback(const vosk::WideString& value) {
    return Events->Set_Event_Callback(value);
}

vosk::WideString Analysis_Config::Get_Event_Callback_Text() const {
    return Events->Get_Event_Callback_Text();
}

bool Analysis_Config::Has_Event_Callback() const {
    return Events->Has_Event_Callback();
}

void Analysis_Config::Send_Event(const File__Analyze* key, void* record, std::uint64_t size,
                                 const vosk::WideString& source_name) {
    Events->Send_Event(key, record, size, source_name);
}

void Analysis_Config::Send_File_Change_Event(const vosk::WideString& full_name) {
    // File_Folder is read here without the lock, so it must be set beforehand by the analysing
    // thread.
    Events->Send_File_Change_Event(full_name, File_Folder);
}

void Analysis_Config::Send_File_Missing_Event(const vosk::WideString& full_name) {
    Events->Send_File_Missing_Event(full_name, File_Folder);
}

void Analysis_Config::Send_Missing_Reference_Event(const vosk::WideString& name) {
    Events->Send_Missing_Reference_Event(name);
}

void Analysis_Config::Flush_Pending_Events(const File__Analyze* parser) {
    Events->Flush_Pending_Events(parser);
}

void Analysis_Config::Discard_Pending_Events(const File__Analyze* parser) {
    Events->Discard_Pending_Events(parser);
}

bool Analysis_Config::Has_Pending_Events(const File__Analyze* parser) const {
    return Events->Has_Pending_Events(parser);
}

const void* Analysis_Config::Get_Parser_With_Events_Left() const {
    return Events->Get_Parser_With_Events_Left();
}

bool Analysis_Config::Get_Flush_Stopped_Early() const {
    return Events->Get_Flush_Stopped_Early();
}

void Analysis_Config::Set_Flush_Stopped_Early(bool stopped) {
    Events->Set_Flush_Stopped_Early(stopped);
}

} // namespace orbicle

namespace orbicle {

namespace {

// The configurations of the analyses whose runs the calling thread is in, the outermost first.
thread_local std::vector<const Analysis_Config*> Runs_Entered;

} // namespace

Run_Stop_Scope::Run_Stop_Scope(const Analysis_Config& config) {
    // Only the address is kept, so the configuration must outlive this scope.
    Runs_Entered.push_back(&config);
}

Run_Stop_Scope::~Run_Stop_Scope() {
    // Removes the last entry whichever it is, so scopes must end in reverse order of their start,
    // on the thread that started them.
    Runs_Entered.pop_back();
}

Outside_Run_Scope::Outside_Run_Scope() : Runs_Before(std::move(Runs_Entered)) {
    // A moved-from vector has no guaranteed content; clearing it makes sure that no outer run is
    // seen during this scope.
    Runs_Entered.clear();
}

Outside_Run_Scope::~Outside_Run_Scope() {
    Runs_Entered = std::move(Runs_Before);
}

bool Is_Stop_Requested(const Analysis_Config& config) {
    if (config.Is_Terminate_Requested()) return true;
    // A nested analysis also stops when an analysis around it on this thread is asked to. If A
    // opened B and A gets the request, the test for B answers true, although B itself was never
    // asked.
    for (const Analysis_Config* outer : Runs_Entered)
        if (outer->Is_Terminate_Requested()) return true;
    return false;
}

} // namespace orbicle
