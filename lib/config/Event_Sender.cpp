#include "config/Event_Sender.h"

#include "config/Analysis_Config.h"
#include "config/Event_Callback_Scope.h"
#include "config/Global_Config.h"

#include "Byte_Order.h"
#include "WideStringList.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr std::uint64_t Header_Size = sizeof(Event_Record_Header);

constexpr std::size_t Offset_Code = offsetof(Event_Record_Header, Code);
constexpr std::size_t Offset_Depth = offsetof(Event_Record_Header, Stream_Id_Depth);
constexpr std::size_t Offset_Ids = offsetof(Event_Record_Header, Stream_Ids);
constexpr std::size_t Offset_Widths = offsetof(Event_Record_Header, Stream_Id_Widths);
constexpr std::size_t Offset_Formats = offsetof(Event_Record_Header, Stream_Id_Formats);
constexpr std::size_t Offset_Frame_Number = offsetof(Event_Record_Header, Frame_Number);
constexpr std::size_t Offset_Pts = offsetof(Event_Record_Header, PTS);
constexpr std::size_t Offset_Dts = offsetof(Event_Record_Header, DTS);
constexpr std::size_t Offset_Frame_Number_Further = offsetof(Event_Record_Header, Frame_Number_Further);

constexpr std::size_t Offset_Demux_Data_Size = offsetof(Demux_Event_Record, Data_Size);
constexpr std::size_t Offset_Demux_Data = offsetof(Demux_Event_Record, Data);
constexpr std::size_t Offset_Demux_Offset_Count = offsetof(Demux_Event_Record, Offset_Count);
constexpr std::size_t Offset_Demux_Source_Offsets = offsetof(Demux_Event_Record, Source_Offsets);
constexpr std::size_t Offset_Demux_Buffer_Offsets = offsetof(Demux_Event_Record, Buffer_Offsets);
constexpr std::size_t Offset_Demux_Raw_Size = offsetof(Demux_Event_Record, Raw_Size);
constexpr std::size_t Offset_Demux_Raw_Data = offsetof(Demux_Event_Record, Raw_Data);

constexpr std::size_t Offset_Caption_Content = offsetof(Caption_Text_Event, Content);
constexpr std::size_t Offset_Caption_Rows = offsetof(Caption_Text_Event, Row_Count);
constexpr std::size_t Offset_Caption_Columns = offsetof(Caption_Text_Event, Column_Count);
constexpr std::size_t Offset_Caption_Row_Values = offsetof(Caption_Text_Event, Row_Values);
constexpr std::size_t Offset_Caption_Row_Attributes = offsetof(Caption_Text_Event, Row_Attributes);

// The low 24 bits of a demux record's code; its parser byte is the format code of the deepest level.
constexpr std::uint32_t Demux_Code_Low = Event_Code_Demux & 0xFFFFFF;

// A caption held back for more than a minute ahead of the video is brought back to it, except for a gap of about
// 55555555555555 ns (a marker value of some encoders), which is removed exactly.
constexpr std::uint64_t Caption_Max_Lead = 60000000000ULL;
constexpr std::uint64_t Caption_Marker_Gap = 55555555555555ULL;
constexpr std::uint64_t Caption_Marker_Window_Start = 55545555555555ULL;
constexpr std::uint64_t Caption_Marker_Window = 20000000000ULL;
// The MPEG-2 video stream id that makes a program-stream level the caption reference (ISO/IEC 13818-1).
constexpr std::uint64_t Mpeg_Video_Stream_Id = 0xE0;

constexpr char16_t Callback_Prefix[] = u"CallBack=memory://";
constexpr char16_t Handle_Prefix[] = u"UserHandle=memory://";
constexpr char16_t Handler_Prefix[] = u"UserHandler=memory://";
constexpr char16_t Callback_Parse_Problem[] = u"Problem during Event_CallBackFunction value parsing";

template <class T> T Load(const unsigned char* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

template <class T> void Store(unsigned char* record, std::size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
}

bool Has_Common_Header(const unsigned char* record, std::uint64_t size) {
    return size >= Header_Size && Load<std::uint32_t>(record, Offset_Code) != Event_Code_DvDif_Frame;
}

// Text after a prefix of known length, read as a decimal number (unreadable text reads as 0).
std::uint64_t Parse_After(const WideString& item, std::size_t prefix_length) {
    return WideString(item.substr(prefix_length)).Parse_Int64u(10);
}

// Letters, digits and a few marks: a four-character code made of these is safe in a file name.
bool Is_Safe_Code_Text(const WideString& text) {
    if (text.empty()) return false;
    for (char16_t c : text) {
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !digit && c != u' ' && c != u'_' && c != u'-' && c != u'+') return false;
    }
    return true;
}

WideString Hex_Padded(std::uint64_t value, std::size_t digits) {
    WideString hex;
    hex.Format_Int64u(value, 16);
    if (hex.size() < digits)
        hex.insert(0, digits - hex.size(), u'0');
    else if (hex.size() > digits)
        hex.erase(0, hex.size() - digits);
    return hex;
}

// ---- Copies of what a held record's pointers designate ----

// Copies count bytes from source into a new block owned by the event; answers the block (null for no bytes).
unsigned char* Own_Bytes(Queued_Event& event, std::uint64_t record_offset, const void* source, std::uint64_t count) {
    if (!source || count == 0) return nullptr;
    auto block = std::make_unique<unsigned char[]>(count);
    std::memcpy(block.get(), source, count);
    unsigned char* address = block.get();
    event.Copies.push_back({record_offset, std::move(block)});
    return address;
}

// The pointer field at the offset now designates a copy of count bytes of what it designated.
void Own_Field(Queued_Event& event, std::size_t offset, std::uint64_t count) {
    const auto* source = Load<const unsigned char*>(event.Bytes.get(), offset);
    if (!source || count == 0) return;
    Store(event.Bytes.get(), offset, Own_Bytes(event, offset, source, count));
}

void Own_Byte_String(Queued_Event& event, std::size_t offset) {
    const auto* text = Load<const char*>(event.Bytes.get(), offset);
    if (text) Own_Field(event, offset, std::strlen(text) + 1);
}

void Own_Wide_String(Queued_Event& event, std::size_t offset) {
    const auto* text = Load<const char16_t*>(event.Bytes.get(), offset);
    if (!text) return;
    std::uint64_t units = 0;
    while (text[units] != 0)
        ++units;
    Own_Field(event, offset, (units + 1) * sizeof(char16_t));
}

// A block that begins with its own length in bytes (64-bit), copied with that length word.
void Own_Sized_Block(Queued_Event& event, std::size_t offset) {
    const auto* block = Load<const unsigned char*>(event.Bytes.get(), offset);
    if (!block) return;
    const std::uint64_t length = Load<std::uint64_t>(block, 0);
    if (length > ~std::uint64_t(0) - 8) return;
    Own_Field(event, offset, length + 8);
}

// A table of rows (an array of row pointers): the array and every row, of row_bytes each, are copied.
void Own_Grid(Queued_Event& event, std::size_t offset, std::uint32_t rows, std::uint64_t row_bytes) {
    const auto* source_rows = Load<const unsigned char* const*>(event.Bytes.get(), offset);
    if (!source_rows || rows == 0) return;
    auto table = std::make_unique<unsigned char[]>(sizeof(void*) * rows);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const unsigned char* copy = Own_Bytes(event, Event_Value_Unknown, source_rows[row], row_bytes);
        Store(table.get(), sizeof(void*) * row, copy);
    }
    Store(event.Bytes.get(), offset, static_cast<const unsigned char*>(table.get()));
    event.Copies.push_back({offset, std::move(table)});
}

// A copy of the record that owns what its pointers designate, as far as the record kind is known to carry them.
Queued_Event Make_Queued_Copy(const unsigned char* record, std::uint64_t size, const WideString& source_name) {
    Queued_Event event;
    event.Bytes = std::make_unique<unsigned char[]>(size);
    std::memcpy(event.Bytes.get(), record, size);
    event.Size = size;
    event.Source_Name = source_name;

    const auto code = Load<std::uint32_t>(record, Offset_Code);
    const std::uint16_t id = Event_Id_Of(code);
    if ((code & 0xFFFFFF) == Demux_Code_Low && size == Event_Size_Demux) {
        Own_Field(event, Offset_Demux_Data, Load<std::uint64_t>(record, Offset_Demux_Data_Size));
        const auto count = Load<std::uint64_t>(record, Offset_Demux_Offset_Count);
        if (count != 0 && count <= ~std::uint64_t(0) / sizeof(std::uint64_t)) {
            Own_Field(event, Offset_Demux_Source_Offsets, count * sizeof(std::uint64_t));
            Own_Field(event, Offset_Demux_Buffer_Offsets, count * sizeof(std::uint64_t));
        }
        Own_Field(event, Offset_Demux_Raw_Data, Load<std::uint64_t>(record, Offset_Demux_Raw_Size));
    } else if (id == Event_Id_DvDif_Stream_Info && size == Event_Size_DvDif_Stream_Info) {
        Own_Sized_Block(event, DvDif_Stream_Info_Block_Offset);
    } else if (code == Event_Code_DvDif_Frame && size >= Event_Size_DvDif_Frame) {
        Own_Byte_String(event, DvDif_Frame_Error_Text_Offset);
    } else if (id == Event_Id_DvDif_Frame && size >= Event_Size_DvDif_Frame_Counts) {
        Own_Byte_String(event, DvDif_Frame_Counts_Text_Offset);
        Own_Sized_Block(event, DvDif_Frame_Counts_Block_Offset);
    } else if (code == Event_Code_Caption && size == Event_Size_Caption) {
        const auto rows = Load<std::uint32_t>(record, Offset_Caption_Rows);
        const auto columns = Load<std::uint32_t>(record, Offset_Caption_Columns);
        Own_Wide_String(event, Offset_Caption_Content);
        Own_Grid(event, Offset_Caption_Row_Values, rows, std::uint64_t(columns) * sizeof(char16_t));
        Own_Grid(event, Offset_Caption_Row_Attributes, rows, columns);
    }
    return event;
}

std::uint64_t Subtract_Or_Zero(std::uint64_t value, std::uint64_t amount) {
    return value > amount ? value - amount : 0;
}

} // namespace

// ---- Registration ----

WideString Parse_Event_Callback_Text(const WideString& value, Event_Callback_Function& callback,
                                     std::uint64_t& user_handle) {
    const vosk::WideStringList items(value);
    // Read into copies: a refused value leaves the registration as it was, so that a caller who is told of the
    // error is never left with half of a new registration.
    Event_Callback_Function new_callback = items.empty() ? nullptr : callback;
    std::uint64_t new_handle = items.empty() ? 0 : user_handle;
    for (const WideString& item : items) {
        if (item.starts_with(Callback_Prefix)) {
            const std::uint64_t address = Parse_After(item, std::char_traits<char16_t>::length(Callback_Prefix));
            // The embedding program hands its callback over as a number: the library's programmatic interface.
            new_callback = reinterpret_cast<Event_Callback_Function>(static_cast<std::uintptr_t>(address));
        } else if (item.starts_with(Handle_Prefix)) {
            new_handle = Parse_After(item, std::char_traits<char16_t>::length(Handle_Prefix));
        } else if (item.starts_with(Handler_Prefix)) {
            new_handle = Parse_After(item, std::char_traits<char16_t>::length(Handler_Prefix));
        } else {
            return WideString(Callback_Parse_Problem);
        }
    }
    callback = new_callback;
    user_handle = new_handle;
    return {};
}

WideString Format_Event_Callback_Text(Event_Callback_Function callback, std::uint64_t user_handle) {
    WideString text(Callback_Prefix);
    text += vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(callback));
    text += u";";
    text += Handler_Prefix;
    text += vosk::Make_WideString_Int64u(user_handle);
    return text;
}

WideString Shared_Event_Callback::Set_Event_Callback(const WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Parse_Event_Callback_Text(value, Callback, User_Handle);
}

// ---- Dump file names ----

WideString Make_Demux_Dump_File_Name(const unsigned char* record, const WideString& source_name) {
    WideString name(source_name);
    std::uint64_t depth = Load<std::uint64_t>(record, Offset_Depth);
    if (depth == 0) {
        name += u".demux";
        return name;
    }
    if (depth > Event_Stream_Id_Levels) depth = Event_Stream_Id_Levels;
    for (std::uint64_t level = 0; level < depth; ++level) {
        const std::uint8_t width = record[Offset_Widths + level];
        const auto id = Load<std::uint64_t>(record, Offset_Ids + level * sizeof(std::uint64_t));
        name += u'.';
        if (width == Stream_Id_Width_Code4) {
            WideString code;
            code.Format_Code4(static_cast<std::uint32_t>(id));
            // The code comes from the file: anything that could change the folder or the meaning of the name
            // is written as hexadecimal instead.
            name += Is_Safe_Code_Text(code) ? code : WideString(u"0x") + Hex_Padded(id & 0xFFFFFFFF, 8);
        } else if (width != Stream_Id_Width_None) {
            // A 64-bit id never needs more than 16 digits.
            name += Hex_Padded(id, width < 16 ? width : 16);
        } else {
            name += u"raw";
        }
    }
    return name;
}

void Release_Event_Copies(Queued_Event& event) {
    for (const Queued_Event::Owned_Block& block : event.Copies)
        if (event.Bytes && block.Record_Offset != Event_Value_Unknown &&
            block.Record_Offset + sizeof(void*) <= event.Size)
            Store<const void*>(event.Bytes.get(), block.Record_Offset, nullptr);
    event.Copies.clear();
}

// ---- Event_Sender ----

Event_Sender::Event_Sender(Analysis_Config& owner) : Owner(owner), Lock(owner.Get_Lock()) {}

// Held records, waiting captions and dump files go with their containers.
Event_Sender::~Event_Sender() = default;

WideString Event_Sender::Set_Event_Callback(const WideString& value) {
    vosk::Mutex_Guard guard(Lock);
    return Parse_Event_Callback_Text(value, Callback, User_Handle);
}

WideString Event_Sender::Get_Event_Callback_Text() const {
    vosk::Mutex_Guard guard(Lock);
    return Format_Event_Callback_Text(Callback, User_Handle);
}

bool Event_Sender::Has_Event_Callback() const {
    vosk::Mutex_Guard guard(Lock);
    return Callback != nullptr;
}

Event_Sender::Send_Settings Event_Sender::Read_Settings() const {
    Send_Settings settings;
    settings.Frame_Number_Offset = Owner.Event_Frame_Offset;
    settings.Time_Offset = Owner.Event_Time_Offset;
    settings.Start_Time = Owner.Event_Start_Time;
    settings.Frames_To_Remove = Owner.Edit_Range_Start;
    settings.Frames_To_Remove_Rate = Owner.Edit_Range_Rate;
    return settings;
}

void Event_Sender::Send_Event(const void* key, void* record, std::uint64_t size, const WideString& source_name) {
    vosk::Mutex_Guard guard(Lock);
    Send_Locked(key, static_cast<unsigned char*>(record), size, source_name, false);
}

void Event_Sender::Send_Locked(const void* key, unsigned char* record, std::uint64_t size,
                               const WideString& source_name, bool shifted) {
    if (!record || size < sizeof(Event_Code)) return;
    if (Has_Common_Header(record, size)) {
        // Held records are shifted when they are finally sent, captions only once.
        if (!key && !shifted) Shift_Record(record, Read_Settings());
        // A source without a reference stream still gives its captions, in order, when it ends.
        if (!key && Event_Id_Of(Load<std::uint32_t>(record, Offset_Code)) == Event_Id_Of(Event_Code_File_End))
            Replay_Waiting_Captions();
        if (Align_Caption(record, size, source_name)) return;
    }
    if (key) {
        Pending_Events[key].push_back(Make_Queued_Copy(record, size, source_name));
        return;
    }
    Deliver(record, size, source_name);
}

void Event_Sender::Shift_Record(unsigned char* record, const Send_Settings& settings) {
    auto frame = Load<std::uint64_t>(record, Offset_Frame_Number);
    auto further = Load<std::uint64_t>(record, Offset_Frame_Number_Further);
    auto pts = Load<std::uint64_t>(record, Offset_Pts);
    auto dts = Load<std::uint64_t>(record, Offset_Dts);
    const auto known = [](std::uint64_t value) { return value != Event_Value_Unknown; };

    if (known(settings.Frame_Number_Offset)) {
        if (known(frame)) frame += settings.Frame_Number_Offset;
        if (known(further)) further += settings.Frame_Number_Offset;
    }
    if (known(settings.Time_Offset)) {
        if (known(dts)) dts += settings.Time_Offset;
        if (known(pts)) pts += settings.Time_Offset;
        if (known(settings.Start_Time)) {
            // A time stamp before the start becomes 0 rather than wrapping round to a huge time.
            if (known(dts)) dts = Subtract_Or_Zero(dts, settings.Start_Time);
            if (known(pts)) pts = Subtract_Or_Zero(pts, settings.Start_Time);
        }
    }
    if (settings.Frames_To_Remove != 0) {
        if (known(frame)) frame = Subtract_Or_Zero(frame, settings.Frames_To_Remove);
        const double rate = settings.Frames_To_Remove_Rate;
        if (rate != 0 || std::isnan(rate)) {
            const std::int64_t removed =
                vosk::Round_Float64_To_Int64(static_cast<double>(settings.Frames_To_Remove) / rate * 1e9, true);
            // A rate that is negative or not a number removes no time.
            const std::uint64_t amount = removed > 0 ? static_cast<std::uint64_t>(removed) : 0;
            if (known(pts)) pts = Subtract_Or_Zero(pts, amount);
            if (known(dts)) dts = Subtract_Or_Zero(dts, amount);
        }
    }

    Store(record, Offset_Frame_Number, frame);
    Store(record, Offset_Frame_Number_Further, further);
    Store(record, Offset_Pts, pts);
    Store(record, Offset_Dts, dts);
}

bool Event_Sender::Align_Caption(unsigned char* record, std::uint64_t size, const WideString& source_name) {
    if (Caption_Replay_Busy) return false;
    const auto depth = Load<std::uint64_t>(record, Offset_Depth);
    if (depth < 2 || record[Offset_Formats] != Stream_Format_MpegTs ||
        record[Offset_Formats + 1] != Stream_Format_MpegPs)
        return false;
    if (Owner.Get_File_IsReferenced()) return false;

    const auto transport_id = Load<std::uint64_t>(record, Offset_Ids);
    const auto program_id = Load<std::uint64_t>(record, Offset_Ids + sizeof(std::uint64_t));
    auto pts = Load<std::uint64_t>(record, Offset_Pts);
    const bool pts_known = pts != Event_Value_Unknown;

    if (program_id == Mpeg_Video_Stream_Id && Caption_Reference_Stream_Id == Event_Value_Unknown)
        Caption_Reference_Stream_Id = transport_id;
    const bool reference_known = Caption_Reference_Stream_Id != Event_Value_Unknown;
    if (reference_known && transport_id == Caption_Reference_Stream_Id && pts_known) Caption_Reference_Pts = pts;

    if (reference_known && pts_known) Replay_Waiting_Captions();

    if (Event_Id_Of(Load<std::uint32_t>(record, Offset_Code)) != Event_Id_Caption) return false;
    if (!reference_known || Caption_Reference_Pts == Event_Value_Unknown) {
        Waiting_Captions.push_back(Make_Queued_Copy(record, size, source_name));
        return true;
    }
    if (pts_known && pts > Caption_Reference_Pts && pts - Caption_Reference_Pts > Caption_Max_Lead) {
        const std::uint64_t gap = pts - Caption_Reference_Pts;
        const bool marker =
            gap >= Caption_Marker_Window_Start && gap - Caption_Marker_Window_Start <= Caption_Marker_Window;
        const std::uint64_t shift = marker ? Caption_Marker_Gap : gap;
        Store(record, Offset_Pts, Subtract_Or_Zero(pts, shift));
        const auto dts = Load<std::uint64_t>(record, Offset_Dts);
        if (dts != Event_Value_Unknown) Store(record, Offset_Dts, Subtract_Or_Zero(dts, shift));
    }
    return false;
}

// The captions go out in order before the record being sent. They were shifted when they were first sent, and the
// busy flag keeps them out of the alignment; the list is taken out first, as the callback may send again.
void Event_Sender::Replay_Waiting_Captions() {
    if (Waiting_Captions.empty() || Caption_Replay_Busy) return;
    Caption_Replay_Busy = true;
    std::vector<Queued_Event> waiting = std::move(Waiting_Captions);
    Waiting_Captions.clear();
    for (Queued_Event& caption : waiting) {
        Send_Locked(nullptr, caption.Bytes.get(), caption.Size, caption.Source_Name, true);
        Release_Event_Copies(caption);
        caption.Bytes.reset();
    }
    Caption_Replay_Busy = false;
}

void Event_Sender::Deliver(const unsigned char* record, std::uint64_t size, const WideString& source_name) {
    if (Callback) {
        // Read before the scope lets the lock go: another thread may register anew meanwhile.
        const Event_Callback_Function callback = Callback;
        const std::uint64_t handle = User_Handle;
        const Event_Callback_Scope in_callback;
        callback(record, size, handle);
        return;
    }
    if (source_name.empty() || (Load<std::uint32_t>(record, Offset_Code) & 0xFFFFFF) != Demux_Code_Low) return;
    if (Global_Config::Instance().Get_Demux() == 0) return;
    Write_Dump(record, size, source_name);
}

void Event_Sender::Write_Dump(const unsigned char* record, std::uint64_t size, const WideString& source_name) {
    if (size < Event_Size_Demux) return; // too short to carry the data fields
    const WideString name = Make_Demux_Dump_File_Name(record, source_name);
    auto file = Dump_Files.find(name);
    if (file == Dump_Files.end()) {
        if (Dump_Files.size() >= Max_Dump_Files) return;
        // A file that cannot be opened stays in the map, closed, so that it is not tried again for every block.
        file = Dump_Files.emplace(name, std::make_unique<vosk::Os_File>(name, vosk::Os_File::Access_Append)).first;
    }
    const auto length = Load<std::uint64_t>(record, Offset_Demux_Data_Size);
    const auto* data = Load<const std::uint8_t*>(record, Offset_Demux_Data);
    if (data && length != 0 && file->second->Is_Open())
        file->second->Write_Bytes(data, static_cast<std::size_t>(length));
}

// ---- Held records ----

void Event_Sender::Flush_Pending_Events(const void* parser) {
    vosk::Mutex_Guard guard(Lock);
    const bool next_packet = Owner.Get_File_NextPacket();
    if (Flush_Stopped_Early && next_packet) {
        Parser_With_Events_Left = parser;
        return;
    }
    auto entry = Pending_Events.find(parser);
    if (entry == Pending_Events.end()) return;
    // Taken out of the map first: the callback may send or flush again through this configuration.
    std::vector<Queued_Event> events = std::move(entry->second);
    Pending_Events.erase(entry);

    std::size_t sent = 0;
    while (sent < events.size()) {
        Queued_Event& event = events[sent++];
        const auto code = Load<std::uint32_t>(event.Bytes.get(), Offset_Code);
        Send_Locked(nullptr, event.Bytes.get(), event.Size, event.Source_Name, false);
        Release_Event_Copies(event);
        event.Bytes.reset();
        if (Event_Id_Of(code) == Event_Id_Demux && next_packet) break;
    }
    if (sent == events.size()) return;

    Flush_Stopped_Early = true;
    Parser_With_Events_Left = parser;
    std::vector<Queued_Event>& left = Pending_Events[parser];
    // Records queued for the parser during the deliveries come after the ones still held.
    left.insert(left.begin(), std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(sent)),
                std::make_move_iterator(events.end()));
}

void Event_Sender::Discard_Pending_Events(const void* parser) {
    vosk::Mutex_Guard guard(Lock);
    Pending_Events.erase(parser);
    if (Parser_With_Events_Left == parser) Parser_With_Events_Left = nullptr;
}

bool Event_Sender::Has_Pending_Events(const void* parser) const {
    vosk::Mutex_Guard guard(Lock);
    return Pending_Events.find(parser) != Pending_Events.end();
}

bool Event_Sender::Get_Flush_Stopped_Early() const {
    return Flush_Stopped_Early.load(std::memory_order_acquire);
}

void Event_Sender::Set_Flush_Stopped_Early(bool stopped) {
    vosk::Mutex_Guard guard(Lock);
    Flush_Stopped_Early = stopped;
}

const void* Event_Sender::Get_Parser_With_Events_Left() const {
    vosk::Mutex_Guard guard(Lock);
    return Parser_With_Events_Left;
}

// ---- File change and missing files ----

namespace {

WideString Short_File_Name(const WideString& full_name, const WideString& folder) {
    if (!folder.empty()) {
        const WideString prefix = folder + vosk::Path_Separator;
        return full_name.starts_with(prefix) ? WideString(full_name.substr(prefix.size())) : full_name;
    }
    WideString name = vosk::Get_Path_Base_Name(full_name);
    const WideString extension = vosk::Get_Path_Extension(full_name);
    if (!extension.empty()) {
        name += u'.';
        name += extension;
    }
    return name;
}

} // namespace

void Event_Sender::Send_File_Name_Event(Event_Code code, const WideString& short_name, const WideString* full_name) {
    const std::string short_utf8 = short_name.Encode_Utf8();
    const std::string full_utf8 = full_name ? full_name->Encode_Utf8() : std::string();
    File_Name_Event_Record record;
    Init_General_Event_Header(&record, code, sizeof record);
    record.Short_Name_Utf8 = short_utf8.c_str();
    record.Short_Name_Wide = short_name.c_str();
    record.Full_Name_Utf8 = full_name ? full_utf8.c_str() : nullptr;
    record.Full_Name_Wide = full_name ? full_name->c_str() : nullptr;
    Send_Event(nullptr, &record, sizeof record, WideString());
}

void Event_Sender::Send_File_Change_Event(const WideString& full_name, const WideString& folder) {
    Send_File_Name_Event(Event_Code_File_Change, Short_File_Name(full_name, folder), &full_name);
}

void Event_Sender::Send_File_Missing_Event(const WideString& full_name, const WideString& folder) {
    Send_File_Name_Event(Event_Code_File_Missing, Short_File_Name(full_name, folder), &full_name);
}

void Event_Sender::Send_Missing_Reference_Event(const WideString& name) {
    Send_File_Name_Event(Event_Code_File_Missing, name, nullptr);
}

} // namespace orbicle
