// File reader: parser choice and the read loop over a file or a numbered file sequence.
#include "core/readers/Reader_File.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "config/Run_Stop_Scope.h"
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "core/readers/File_Read_Ahead.h"
#include "core/readers/Reader_Window_Poisoning.h"
#include "framework/File__Analyze.h"

#include "Thread.h"
#include "WideStringList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t No_Size = ~std::uint64_t(0);
// Columns of the built-in format table.
constexpr std::uint64_t Format_Column_Parser = 4;
constexpr std::uint64_t Format_Column_Extensions = 6;
// Milliseconds of one wait for a growing file.
constexpr std::uint64_t Growing_Wait_Step = 1000;

// Leaves [begin, end) of a window readable where [readable_begin, readable_end) was, the rest poisoned: only the
// bytes whose state changes are touched. Both ranges hold the end of the tail room, so that they meet.
void Set_Readable(std::uint8_t* window, std::size_t& readable_begin, std::size_t& readable_end, std::size_t begin,
                  std::size_t end) {
    if (begin < readable_begin) Reader_Window_Unpoison(window + begin, readable_begin - begin);
    if (end > readable_end) Reader_Window_Unpoison(window + readable_end, end - readable_end);
    if (begin > readable_begin) Reader_Window_Poison(window + readable_begin, begin - readable_begin);
    if (end < readable_end) Reader_Window_Poison(window + end, readable_end - end);
    readable_begin = begin;
    readable_end = end;
}

// Set when the thread's kept window is given back: windows let go later in the thread's end are freed.
thread_local bool Kept_Window_Closed = false;

// The read window of the reader that let one go last on this thread, kept for the next reader (the next source of
// a package, or of a probe): a window is too large for the allocator's small blocks, and each new one was mapped,
// had its pages faulted in and was unmapped again.
struct Kept_Window_Cache {
    Page_Aligned_Bytes Window;
    std::uint64_t Capacity = 0; // without the tail room
    ~Kept_Window_Cache() {
        Kept_Window_Closed = true;
        if (Window) Reader_Window_Unpoison(Window.get(), Reader_File::Tail_Room + Capacity);
    }
};
thread_local Kept_Window_Cache Kept_Window;

// A larger window goes back to the allocator at once.
constexpr std::uint64_t Kept_Window_Largest = 0x100000;

// Keeps a window let go, the larger of it and the one kept.
void Keep_Window(Page_Aligned_Bytes window, std::uint64_t capacity) {
    if (!window || Kept_Window_Closed || capacity > Kept_Window_Largest) return;
    Kept_Window_Cache& cache = Kept_Window;
    if (cache.Window && cache.Capacity >= capacity) return;
    if (cache.Window) Reader_Window_Unpoison(cache.Window.get(), Reader_File::Tail_Room + cache.Capacity);
    Reader_Window_Poison(window.get(), Reader_File::Tail_Room + capacity);
    cache.Window = std::move(window);
    cache.Capacity = capacity;
}

// The kept window when it holds at least capacity bytes after its tail room (its capacity in capacity), else none.
Page_Aligned_Bytes Take_Kept_Window(std::uint64_t& capacity) {
    if (Kept_Window_Closed) return nullptr;
    Kept_Window_Cache& cache = Kept_Window;
    if (!cache.Window || cache.Capacity < capacity) return nullptr;
    capacity = cache.Capacity;
    cache.Capacity = 0;
    Reader_Window_Unpoison(cache.Window.get(), Reader_File::Tail_Room + capacity);
    return std::move(cache.Window);
}

bool Stop_Wanted(Orbicle_Internal& analysis) {
    // A Close of an analysis that this one runs inside (a package reading its references) stops it too.
    return analysis.Is_Stop_Requested() || Is_Stop_Requested(analysis.Config);
}

// The parser short name that the format table gives for a forced format name, else for the extension.
vosk::WideString Parser_Name_From_Format_Table(const vosk::WideString& forced, const vosk::WideString& extension) {
    const vosk::WideStringListMap& table = Global_Config::Instance().Get_Format_Table();
    if (!forced.empty()) {
        const auto row = table.find(forced);
        if (row != table.end()) return row->second.Get_Item(Format_Column_Parser);
        // A parser without a format of its own is forced by its name (a time code stored beside a movie).
        for (const Parser_Entry& entry : Get_Parser_Name_Table())
            if (forced == entry.Name) return forced;
    }
    if (extension.empty()) return {};
    // Extensions compare as a list's items are compared (vosk::WideString::Compare_By_Operator, "=="): ignoring
    // case, or as numbers when both are all digits. The list's index answers the first; the rows are read for the
    // second, in place, blank by blank.
    if (!extension.Is_All_Digits()) return Global_Config::Instance().Get_Parser_Of_Extension(extension);
    for (const auto& [format, row] : table) {
        const vosk::WideString& extensions = row.Get_Item(Format_Column_Extensions);
        for (std::size_t start = 0; start < extensions.size();) {
            const std::size_t blank = std::min(extensions.find(u' ', start), extensions.size());
            const vosk::WideString item(extensions, start, blank - start);
            if (item.Compare_By_Operator(extension, u"==")) return row.Get_Item(Format_Column_Parser);
            start = blank + 1;
        }
    }
    return {};
}

void Send_Growing_Wait_Begin(Analysis_Config& config, double delay) {
    Growing_Wait_Begin_Record record;
    Init_General_Event_Header(&record, Event_Code_Growing_Wait_Begin, sizeof record);
    record.Delay_Seconds = delay;
    config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
}

void Send_Growing_Wait_End(Analysis_Config& config, double delay, std::uint64_t waits, bool gave_up) {
    Growing_Wait_End_Record record;
    Init_General_Event_Header(&record, Event_Code_Growing_Wait_End, sizeof record);
    record.Delay_Seconds = delay;
    record.Waited_Seconds = static_cast<double>(waits);
    record.Timed_Out = gave_up ? 1 : 0;
    std::fill(std::begin(record.Reserved), std::end(record.Reserved), std::uint8_t(0));
    config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
}

// Seconds to a whole count of one-second waits; negative or not-a-number gives none, a huge value saturates.
std::uint64_t Wait_Limit(double seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds >= 18446744073709551616.0) return No_Size;
    return static_cast<std::uint64_t>(seconds);
}

std::atomic<std::uint64_t> Read_Ahead_After_Bytes{Reader_File::Read_Ahead_After_Default};

} // namespace

std::uint64_t Reader_File::Read_Ahead_After() {
    return Read_Ahead_After_Bytes.load(std::memory_order_relaxed);
}

void Reader_File::Set_Read_Ahead_After(std::uint64_t bytes) {
    Read_Ahead_After_Bytes.store(bytes, std::memory_order_relaxed);
}

Reader_File::Reader_File() = default;

Reader_File::~Reader_File() {
    End_Read_Ahead();
    Source_File.Close();
    Release_Read_Window(true);
    Give_Back_Spare_Window();
}

void Reader_File::Give_Back_Spare_Window() {
    if (Spare_Window) Reader_Window_Unpoison(Spare_Window.get(), Tail_Room + Spare_Window_Capacity);
    Keep_Window(std::move(Spare_Window), Spare_Window_Capacity);
}

void Reader_File::Release_Read_Window(bool keep_spare) {
    // A window freed, or one that goes to the allocator, is readable whole again; a spare keeps its poisoning.
    if (Read_Window && keep_spare) {
        if (Spare_Window) Reader_Window_Unpoison(Spare_Window.get(), Tail_Room + Spare_Window_Capacity);
        Spare_Window = std::move(Read_Window);
        Spare_Window_Capacity = Read_Window_Capacity;
        Spare_Window_Readable_Begin = Read_Window_Readable_Begin;
        Spare_Window_Readable_End = Read_Window_Readable_End;
    } else if (Read_Window) {
        Reader_Window_Unpoison(Read_Window.get(), Tail_Room + Read_Window_Capacity);
    }
    Read_Window.reset();
    Read_Window_Capacity = 0;
    Read_Window_Valid = 0;
}

void Reader_File::Release_Spares(const Analysis_Config& config) {
    if (Trial_File_Open && !config.Get_File_KeepInfo()) Source_File.Close();
    Trial_File_Open = false;
    Close_Kept_Members();
    for (Member_Image& image : Member_Images)
        image = Member_Image();
    Reading_Member = No_Member;
    Give_Back_Spare_Window();
    Spare_Window_Capacity = 0;
    Spare_Read_Buffer.reset();
    Spare_Read_Buffer_Capacity = 0;
}

std::uint64_t Reader_File::Parse_Partial_Offset(const vosk::WideString& text, std::uint64_t total_size,
                                                std::uint64_t default_value) {
    if (text.empty() || text[0] < u'0' || text[0] > u'9') return default_value;
    const std::size_t percent = text.find(u'%');
    if (percent != vosk::WideString::npos && percent + 1 == text.size()) {
        const double share = vosk::WideString(text.substr(0, percent)).Parse_Float64();
        const double offset = std::floor(share * static_cast<double>(total_size) / 100.0 + 0.5);
        if (!(offset >= 0)) return 0;
        if (offset >= 18446744073709551616.0) return No_Size;
        return static_cast<std::uint64_t>(offset);
    }
    std::uint64_t value = 0;
    for (std::size_t position = 0; position < text.size() && text[position] >= u'0' && text[position] <= u'9';
         ++position) {
        const std::uint64_t digit = text[position] - u'0';
        if (value > (No_Size - digit) / 10) return No_Size;
        value = value * 10 + digit;
    }
    return value;
}

int Reader_File::Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& name) {
    if (!analysis) return Result_Not_Accepted;
    // A new source announces itself, whatever an earlier one of this analysis did.
    {
        vosk::Mutex_Guard guard(analysis->Analysis_Lock);
        analysis->File_Start_Sent = false;
    }
    analysis->Send_File_Start_Event(vosk::Os_File::Get_Size_Of_Named(name), &name);
    Measured_Member_Names.clear();
    Measured_Member_Sizes.clear();

    const vosk::WideString extension = vosk::WideString(vosk::Get_Path_Extension(name)).Convert_To_Lower();
    const vosk::WideString parser_name =
        Parser_Name_From_Format_Table(analysis->Config.Get_File_ForceParser(), extension);
    if (!parser_name.empty() && analysis->Select_Parser_By_Name(parser_name) &&
        Test_Current_Parser(analysis, name) != Result_Not_Accepted) {
        Release_Spares(analysis->Config);
        return Result_Done;
    }
    // A stop asked meanwhile (a Close) ends the analysis here: the trials of the other parsers would each stop at
    // once, and a package's parser tried again would open its references again.
    if ((!parser_name.empty() && analysis->Config.Forced_Parser_Only) || Stop_Wanted(*analysis)) {
        Release_Spares(analysis->Config);
        return Result_Not_Accepted;
    }
    const bool accepted = analysis->Try_All_Parsers(name);
    Release_Spares(analysis->Config);
    return accepted ? Result_Done : Result_Not_Accepted;
}

int Reader_File::Test_Current_Parser(Orbicle_Internal* analysis, const vosk::WideString& name) {
    if (!analysis) return Result_Not_Accepted;
    Owner = analysis;
    Analysis_Config& config = analysis->Config;
    // The file a parser before this one did not accept is read again from its start, not opened again. Its size is
    // the one its opening measured, or the one the growing-file check of a trial before found at its end.
    bool reread = false;
    End_Read_Ahead();
    // Compared as bytes: a trial of every parser asks this for each of them.
    const bool same_name = Trial_File_Name.size() == name.size() &&
                           std::memcmp(Trial_File_Name.data(), name.data(), name.size() * sizeof(char16_t)) == 0;
    if (Trial_File_Open && same_name && Source_File.Is_Open() && Source_File.Seek(0)) {
        reread = true;
    } else if (!Source_File.Open(name, vosk::Os_File::Access_Read)) {
        Trial_File_Open = false;
        return Result_Not_Accepted;
    }
    Trial_File_Open = false;
    End_Size_Carried = reread && End_Size_Checked;
    End_Size_Checked = false;
    if (!reread) {
        Close_Kept_Members();
        Trial_File_Name = name;
    }
    Reading_Member = 0;

    Last_Status = 0;
    Source_Is_Growing = false;
    const std::uint64_t size = Source_File.Get_Size_Known();
    config.File_Size = size;
    config.File_Current_Start_Offset = 0;
    config.File_Current_End_Offset = size;
    config.File_Sizes.assign(1, size);
    config.File_Names_Pos = 1;
    if (config.File_Names.size() >= 2) {
        if (config.Get_File_IgnoreSequenceFileSize()) {
            config.File_Size = No_Size;
        } else {
            if (!std::equal(config.File_Names.begin() + 1, config.File_Names.end(), Measured_Member_Names.begin(),
                            Measured_Member_Names.end())) {
                Measured_Member_Names.assign(config.File_Names.begin() + 1, config.File_Names.end());
                Measured_Member_Sizes.clear();
                for (const vosk::WideString& member_name : Measured_Member_Names)
                    Measured_Member_Sizes.push_back(vosk::Os_File::Get_Size_Of_Named(member_name));
            }
            for (const std::uint64_t member : Measured_Member_Sizes) {
                config.File_Sizes.push_back(member);
                // An unknown size makes the total unknown.
                if (member == No_Size || config.File_Size == No_Size || member > No_Size - config.File_Size)
                    config.File_Size = No_Size;
                else
                    config.File_Size += member;
            }
        }
    }

    const vosk::WideString partial_begin = config.Get_File_Partial_Begin();
    Partial_Begin = Parse_Partial_Offset(partial_begin, config.File_Size, 0);
    Partial_End = Parse_Partial_Offset(config.Get_File_Partial_End(), config.File_Size, No_Size);
    if (config.File_Size < Partial_Begin || Partial_End < Partial_Begin) Partial_Begin = 0;
    // Parts of one file that a reference names ("begin-end" each, separated by ","): those within the file, read one
    // after the other. A reference whose parts all lie past the file's end reads nothing, never the whole file.
    Parts.clear();
    Byte_Ranges named;
    if (partial_begin.find(u'-') != vosk::WideString::npos && Byte_Ranges::From_Option_Text(partial_begin, named) &&
        config.File_Names.size() <= 1 && config.File_Size != No_Size) {
        for (const Byte_Range& part : named.Parts)
            if (part.Begin < config.File_Size) Parts.push_back({part.Begin, std::min(part.End, config.File_Size)});
        Partial_Begin = Parts.empty() ? config.File_Size : Parts.front().Begin;
        Partial_End = Parts.empty() ? config.File_Size : Parts.back().End;
        if (Parts.size() < 2) Parts.clear();
    }
    Current_Part = 0;
    if (Partial_Begin != 0 && !Source_File.Seek(static_cast<std::int64_t>(
                                  std::min<std::uint64_t>(Partial_Begin, static_cast<std::uint64_t>(INT64_MAX)))))
        Partial_Begin = 0;
    // The advice holds for the file as opened: a file read again for the next parser has it already. Below parse
    // speed 1 it waits for a long read in order (Read_Behind_Tail).
    if (!reread) Sequential_Advised = false;
    Read_Ahead_Refused = false;
    if (Partial_Begin == 0 && !Sequential_Advised && config.Get_File_ParseSpeed() >= 1.0f) {
        Source_File.Advise_Sequential();
        Sequential_Advised = true;
    }

    Growing_Waits = 0;
    // The read loop works in positions of the file; the parser is told the size of the range it gets.
    Source_Total = config.File_Size;
    const std::uint64_t end = std::min(config.File_Size, Partial_End);
    std::uint64_t fed_size = end == No_Size ? No_Size : end - Partial_Begin;
    if (!Parts.empty()) {
        fed_size = 0;
        for (const Byte_Range& part : Parts)
            fed_size += part.End - part.Begin;
    }
    Read_Limit = Partial_End;
    analysis->Start_Buffer_Feed(fed_size, name);
    // The address of the read-size hint goes to the parser as an option, recorded with the analysis's options. The
    // trials after the first find it stated already: their parser only takes the file options again, as the
    // option would have it do, without the text of the option looked up among all the others for each trial.
    if (config.Get_File_Buffer_Size_Hint_Pointer() == &config.Read_Buffer_Size_Wanted) {
        vosk::Mutex_Guard guard(analysis->Analysis_Lock);
        if (analysis->Parser) analysis->Parser->Apply_File_Options();
    } else {
        analysis->Set_Option(
            u"File_Buffer_Size_Hint_Pointer",
            vosk::Make_WideString_Int64u(reinterpret_cast<std::uintptr_t>(&config.Read_Buffer_Size_Wanted)));
    }
    config.Keep_Caller_Buffer = true;
    return Continue_Parsing(analysis);
}

std::size_t Reader_File::Read_Behind_Tail(std::uint64_t length, std::uint64_t held, std::uint64_t file_start) {
    // The bytes before the new ones are the file's only when the read goes on where the last one ended.
    const std::uint64_t position = Source_File.Get_Position();
    if (position == No_Size || file_start + position != Read_Window_Next) {
        Read_Window_Valid = 0;
        Read_Ahead_Valid = 0;
        Read_In_Order = 0;
    }
    if (position != No_Size && (Read_Ahead || (!Read_Ahead_Refused && Read_In_Order >= Read_Ahead_After()))) {
        const std::size_t count = Feed_From_Read_Ahead(position, held, file_start);
        if (count != 0) return count;
        End_Read_Ahead();
    }
    // As much of the end of the bytes fed before as the parser holds, and a few kilobytes of it in any case (the DV
    // scan looks for its carry there).
    const std::size_t carried = static_cast<std::size_t>(
        std::min<std::uint64_t>({std::max<std::uint64_t>(held, Tail_Carry_Minimum), Read_Window_Valid, Tail_Room}));
    // The bytes carried and the ones read go to [Tail_Room - carried, Tail_Room + length): readable during the copy
    // and the read, with the bytes carried from (within the readable part of the window they are in).
    const std::size_t wanted_begin = Tail_Room - carried;
    const std::size_t wanted_end = Tail_Room + static_cast<std::size_t>(length);
    if (Read_Window_Capacity < length) {
        // Grows as the read buffer does (at most its 64 MiB); the end of the old window comes along.
        std::uint64_t capacity = std::max<std::uint64_t>(Read_Window_Capacity, 0x10000);
        while (capacity < length)
            capacity *= 2;
        Page_Aligned_Bytes window;
        std::size_t readable_begin = 0;
        std::size_t readable_end = 0;
        // A larger window that an earlier trial let go serves as well: its size decides no read's length.
        if (Spare_Window && Spare_Window_Capacity >= capacity) {
            window = std::move(Spare_Window);
            capacity = Spare_Window_Capacity;
            Spare_Window_Capacity = 0;
            readable_begin = Spare_Window_Readable_Begin;
            readable_end = Spare_Window_Readable_End;
        } else {
            if (!(window = Take_Kept_Window(capacity)))
                window = Make_Page_Aligned_Bytes(Tail_Room + static_cast<std::size_t>(capacity));
            readable_end = Tail_Room + static_cast<std::size_t>(capacity);
        }
        Set_Readable(window.get(), readable_begin, readable_end, std::min(readable_begin, wanted_begin),
                     std::max(readable_end, wanted_end));
        if (carried != 0)
            std::memcpy(window.get() + Tail_Room - carried, Read_Window.get() + Read_Window_End - carried, carried);
        if (Read_Window) Reader_Window_Unpoison(Read_Window.get(), Tail_Room + Read_Window_Capacity);
        Read_Window = std::move(window);
        Read_Window_Capacity = capacity;
        Read_Window_Readable_Begin = readable_begin;
        Read_Window_Readable_End = readable_end;
    } else {
        Set_Readable(Read_Window.get(), Read_Window_Readable_Begin, Read_Window_Readable_End,
                     std::min(Read_Window_Readable_Begin, wanted_begin),
                     std::max(Read_Window_Readable_End, wanted_end));
        if (carried != 0)
            std::memmove(Read_Window.get() + Tail_Room - carried, Read_Window.get() + Read_Window_End - carried,
                         carried);
    }
    std::uint8_t* const start = Read_Window.get() + Tail_Room;
    const std::size_t count = Read_Source_Bytes(start, static_cast<std::size_t>(length));
    Fed_Bytes = start;
    Fed_Bytes_Before = count != 0 ? carried : 0;
    Read_Window_End = Tail_Room + count;
    Read_Window_Valid = carried + count;
    Read_Window_Next = position == No_Size ? No_Size : file_start + position + count;
    Set_Readable(Read_Window.get(), Read_Window_Readable_Begin, Read_Window_Readable_End, Tail_Room - carried,
                 Tail_Room + count);
    Count_Read_In_Order(count);
    return count;
}

std::size_t Reader_File::Feed_From_Read_Ahead(std::uint64_t position, std::uint64_t held, std::uint64_t file_start) {
    // The first bytes of a file may come from its image (Read_Source_Bytes): they are read as they always are.
    if (position < Trial_Image_Maximum) return 0;
    if (!Read_Ahead) {
        // At full parse speed only (a parser may set it with its file options, after the opening): below it, a
        // parser reads bounded windows and jumps.
        if (!Owner || Owner->Config.Get_File_ParseSpeed() < 1.0f || Owner->Config.Get_File_GrowingFile_Force())
            return 0;
        const std::uint64_t end = std::min(Source_File.Get_Size_Known(), Read_Limit);
        if (end == No_Size || end <= position) return 0;
        Read_Ahead = File_Read_Ahead::Start(Source_File.Duplicate_For_Reading(), position, end);
        // Refused (a file that is not a regular one, no thread to be had): read as before until the next opening.
        if (!Read_Ahead) {
            Read_Ahead_Refused = true;
            return 0;
        }
    }
    // As much of the end of the bytes fed before as the parser holds (and a few kilobytes in any case), from where
    // they were fed.
    const bool from_window = Read_Window_Valid != 0;
    const std::uint8_t* const previous_end = from_window ? Read_Window.get() + Read_Window_End : Read_Ahead_Fed_End;
    const std::size_t valid = from_window ? Read_Window_Valid : Read_Ahead_Valid;
    const std::size_t carried =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(held, Tail_Carry_Minimum), valid));
    // A buffer's worth at a time, whatever the read size asked: a parser that waits for whole elements longer than
    // its read size (the frames of a container) copies the part it holds at the end of each buffer.
    // The parser holds its bytes where they were fed, uncopied, while they can stay there; where they cannot, it
    // copies them first.
    std::size_t lent = 0;
    {
        vosk::Mutex_Guard guard(Owner->Analysis_Lock);
        if (Owner->Parser && Owner->Parser->Held_Bytes_Lent)
            lent = static_cast<std::size_t>(Owner->Parser->Saved_Bytes_Size);
    }
    File_Read_Ahead::View view = Read_Ahead->Take(position, File_Read_Ahead::Slot_Bytes, previous_end, carried, lent);
    if (view.Lent_Would_Move) {
        Keep_Lent_Bytes_Of_Parser();
        view = Read_Ahead->Take(position, File_Read_Ahead::Slot_Bytes, previous_end, carried);
    }
    if (view.Count == 0 || !Source_File.Seek(static_cast<std::int64_t>(position + view.Count))) return 0;
    Fed_Keeper = Read_Ahead->Memory_Keeper();
    Fed_Bytes = view.Bytes;
    Fed_Bytes_Before = view.Before;
    Read_Window_Valid = 0;
    Read_Ahead_Fed_End = view.Bytes + view.Count;
    Read_Ahead_Valid = view.Before + view.Count;
    Read_Window_Next = file_start + position + view.Count;
    Count_Read_In_Order(view.Count);
    return view.Count;
}

void Reader_File::Count_Read_In_Order(std::size_t count) {
    Read_In_Order += count;
    if (!Sequential_Advised && Partial_Begin == 0 && Read_In_Order >= Sequential_After) {
        Source_File.Advise_Sequential();
        Sequential_Advised = true;
    }
}

void Reader_File::Keep_Lent_Bytes_Of_Parser() {
    if (!Owner) return;
    vosk::Mutex_Guard guard(Owner->Analysis_Lock);
    if (Owner->Parser) Owner->Parser->Keep_Lent_Bytes();
}

void Reader_File::End_Read_Ahead() {
    // Bytes a parser holds lent from the buffers stay readable after the read-ahead ends: the parser keeps their
    // memory (Fed_Keeper), which no thread writes any more.
    Fed_Keeper.reset();
    Read_Ahead.reset();
    Read_Ahead_Fed_End = nullptr;
    Read_Ahead_Valid = 0;
}

void Reader_File::Leave_Member(std::size_t index) {
    End_Read_Ahead();
    // A file is kept with its image: the first one only as the trial file (not that file opened again after a
    // seek).
    const bool keep = index < Kept_Members_Maximum && Reading_Member == index;
    Reading_Member = No_Member;
    if (!keep) {
        Source_File.Close();
        return;
    }
    Kept_Members[index].Close();
    Kept_Members[index].Swap(Source_File);
}

bool Reader_File::Is_Member_Kept(std::size_t index, const vosk::WideString& name) const {
    return index < Kept_Members_Maximum && Kept_Members[index].Is_Open() && Kept_Members[index].Get_Name() == name;
}

bool Reader_File::Enter_Member(std::size_t index, const vosk::WideString& name) {
    End_Read_Ahead();
    Source_File.Close();
    Reading_Member = No_Member;
    if (Is_Member_Kept(index, name) && Kept_Members[index].Seek(0)) {
        Source_File.Swap(Kept_Members[index]);
        Reading_Member = index;
        return true;
    }
    if (!Source_File.Open(name, vosk::Os_File::Access_Read)) return false;
    // A file after the first one is kept when it is left: its image begins with its first read.
    if (index != 0 && index < Kept_Members_Maximum) {
        Member_Images[index].Length = 0;
        Reading_Member = index;
    }
    return true;
}

void Reader_File::Close_Kept_Members() {
    for (vosk::Os_File& file : Kept_Members)
        file.Close();
    for (Member_Image& image : Member_Images)
        image.Length = 0;
}

std::size_t Reader_File::Read_Source_Bytes(std::uint8_t* into, std::size_t length) {
    if (Reading_Member >= Kept_Members_Maximum) return Source_File.Read_Bytes(into, length);
    // The image is of the file read, while it is read at the size its bytes were read at.
    Member_Image& image = Member_Images[Reading_Member];
    const std::size_t maximum = Reading_Member == 0 ? Trial_Image_Maximum : Member_Image_Maximum;
    const std::uint64_t position = Source_File.Get_Position();
    const std::uint64_t size = Source_File.Get_Size_Known();
    const bool imaged = position != No_Size && size == image.File_Size;
    std::size_t taken = 0;
    if (imaged && position < image.Length) {
        taken = static_cast<std::size_t>(std::min<std::uint64_t>(length, image.Length - position));
        // A seek within the size known: no call to the system.
        if (!Source_File.Seek(static_cast<std::int64_t>(position + taken))) return 0;
        std::memcpy(into, image.Bytes.get() + position, taken);
        // The image holds the whole file as its size known: what would follow is found by the checks of its size.
        if (taken == length || image.Length == size) return taken;
    }
    const std::size_t count = Source_File.Read_Bytes(into + taken, length - taken);
    if (position == No_Size || position + taken != image.Length || image.Length >= maximum) return taken + count;
    // Bytes that go on from the image's end (the first read of the file begins it) join it.
    if (image.Length == 0) {
        const std::size_t capacity = static_cast<std::size_t>(std::min<std::uint64_t>(size, maximum));
        if (capacity == 0 || size == No_Size) return taken + count;
        if (image.Capacity < capacity) {
            image.Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
            image.Capacity = capacity;
        }
        image.File_Size = size;
    } else if (!imaged) {
        return taken + count;
    }
    const std::size_t joined =
        std::min({count, image.Capacity - image.Length, static_cast<std::size_t>(image.File_Size - image.Length)});
    std::memcpy(image.Bytes.get() + image.Length, into + taken, joined);
    image.Length += joined;
    return taken + count;
}

std::uint64_t Reader_File::Seek_Source(Orbicle_Internal* analysis, std::uint64_t method, std::uint64_t value,
                                       std::uint64_t id) {
    if (!analysis) return 0;
    const std::uint64_t result = analysis->Seek_Parser(method, value, id);
    if (result == 0 || result == 1) Last_Status = 0;
    return result;
}

std::uint64_t Reader_File::Position_In_File(std::uint64_t offset) {
    for (Current_Part = 0; Current_Part < Parts.size(); ++Current_Part) {
        const Byte_Range& part = Parts[Current_Part];
        if (offset < part.End - part.Begin) return part.Begin + offset;
        offset -= part.End - part.Begin;
    }
    Current_Part = Parts.size() - 1;
    return Parts.back().End;
}

std::uint64_t Reader_File::Position_In_Parts(std::uint64_t position) const {
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < Current_Part; ++i)
        offset += Parts[i].End - Parts[i].Begin;
    const Byte_Range& part = Parts[Current_Part];
    return offset + std::min(position > part.Begin ? position - part.Begin : 0, part.End - part.Begin);
}

int Reader_File::Continue_Parsing(Orbicle_Internal* analysis) {
    if (!analysis) return Result_Not_Accepted;
    Orbicle_Internal& owner = *analysis;
    Analysis_Config& config = owner.Config;
    const bool stop_after_filled = config.Get_File_StopAfterFilled();
    {
        vosk::Mutex_Guard guard(owner.Analysis_Lock);
        if (owner.Parser) Last_Status = owner.Parser->Status_Word;
    }
    const auto done = [&](std::uint32_t status) {
        return (status & File__Analyze::Status_Finished) ||
               (stop_after_filled && (status & File__Analyze::Status_Filled));
    };

    // The bytes before a view of the map may hold the parser's kept tail: it takes it from there.
    const auto feed = [&] {
        config.Fed_Buffer = Fed_Bytes_Before || Fed_Keeper ? Fed_Bytes : nullptr;
        config.Fed_Buffer_Bytes_Before = Fed_Bytes_Before;
        config.Fed_Buffer_Keeper = Fed_Keeper;
        Last_Status = owner.Feed_Buffer(Fed_Bytes, config.Read_Buffer_Length);
        config.Fed_Buffer = nullptr;
        config.Fed_Buffer_Bytes_Before = 0;
        config.Fed_Buffer_Keeper.reset();
    };

    bool reached_end = false;

    // A buffer the parser left untouched in packet-by-packet mode goes in again.
    if (config.Buffer_Not_Consumed) {
        config.Buffer_Not_Consumed = false;
        config.Packet_Ready = false;
        feed();
        if (config.Packet_Ready) return Result_Packet_Ready;
        if (Stop_Wanted(owner)) return Result_Done;
        if (done(Last_Status)) reached_end = true;
    }

    // The parser goes on with the bytes it holds after a packet.
    if (!reached_end && config.Packet_Ready) {
        config.Packet_Ready = false;
        Last_Status = owner.Feed_Buffer(nullptr, 0);
        if (config.Packet_Ready) return Result_Packet_Ready;
        if (Stop_Wanted(owner)) return Result_Done;
        if (done(Last_Status) || config.Finalize_Input_Done) reached_end = true;
    }

    while (!reached_end && !done(Last_Status)) {
        // A sequence that the parser found (or that grew meanwhile) lengthens the source.
        if (!Source_Is_Growing && config.File_Names.size() >= 2) Source_Total = config.File_Size;

        // Seek request of the parser.
        const std::uint64_t request = owner.Get_Seek_Request();
        if (request != No_Size) {
            std::uint64_t target = !Parts.empty()                      ? Position_In_File(request)
                                   : Partial_Begin > No_Size - request ? No_Size
                                                                       : Partial_Begin + request;
            config.File_Current_Start_Offset = 0;
            // Parts of a file go on in the file's order only within each: a jump among them is a seek.
            std::uint64_t window = Parts.empty() ? Read_Ahead_Window : 0;
            if (config.File_Names.size() >= 2) {
                std::uint64_t index = 0;
                if (config.Goto_Is_File_Index) {
                    // The target is the index of a file of the sequence.
                    index = request;
                    {
                        vosk::Mutex_Guard guard(owner.Analysis_Lock);
                        if (owner.Parser) owner.Parser->Goto_Offset = No_Size;
                    }
                    config.Goto_Is_File_Index = false;
                    target = 0;
                    if (index >= config.File_Names.size()) break;
                } else {
                    // The file of the sequence that holds the target.
                    std::vector<std::uint64_t>& sizes = config.File_Sizes;
                    while (index < config.File_Names.size()) {
                        if (index == sizes.size())
                            sizes.push_back(Source_File.Get_Size());
                        else if (sizes[index] == No_Size)
                            sizes[index] = Source_File.Get_Size();
                        if (sizes[index] == No_Size || target < sizes[index]) break;
                        target -= sizes[index];
                        config.File_Current_Start_Offset += sizes[index];
                        ++index;
                    }
                    if (index >= sizes.size()) break;
                }
                if (index + 1 != config.File_Names_Pos) {
                    Leave_Member(config.File_Names_Pos - 1);
                    if (!Enter_Member(index, config.File_Names[index])) break;
                    if (index >= config.File_Sizes.size()) {
                        config.File_Sizes.resize(index, No_Size);
                        config.File_Sizes.push_back(Source_File.Get_Size_Known());
                    }
                    config.File_Names_Pos = index + 1;
                    config.File_Current_End_Offset = config.File_Current_Start_Offset + Source_File.Get_Size_Known();
                    window = 0;
                }
            }
            const std::uint64_t position = Source_File.Get_Position();
            // The present size is asked only for a target beyond the size known.
            if (target >= Source_File.Get_Size_Known() && target >= Source_File.Get_Size()) break;
            if (target <= position || target - position >= window) {
                if (target > static_cast<std::uint64_t>(INT64_MAX) ||
                    !Source_File.Seek(static_cast<std::int64_t>(target)))
                    break;
                owner.Start_Buffer_Feed_At_Offset(No_Size, !Parts.empty()
                                                               ? Position_In_Parts(Source_File.Get_Position())
                                                               : config.File_Current_Start_Offset +
                                                                     Source_File.Get_Position() - Partial_Begin);
            }
        }

        if (config.Read_Buffer_Size_Wanted == 0) break;

        // Read buffer: grows by doubling to the wanted size, at most 64 MiB.
        if (config.Read_Buffer_Size_Wanted > config.Read_Buffer_Capacity) {
            config.Read_Buffer.reset();
            config.Read_Buffer_Size_Wanted = std::min(config.Read_Buffer_Size_Wanted, Read_Size_Maximum);
            if (config.Read_Buffer_Capacity == 0) config.Read_Buffer_Capacity = 1;
            while (config.Read_Buffer_Capacity < config.Read_Buffer_Size_Wanted)
                config.Read_Buffer_Capacity *= 2;
            if (config.Read_Buffer_Capacity >= Read_Size_Maximum) {
                config.Read_Buffer_Capacity = Read_Size_Maximum;
                config.Read_Buffer_Size_Wanted = Read_Size_Maximum;
            }
        }
        // The read buffer itself is made only for bytes that go into it (a file that grows): a file of a settled
        // size is read into the window, and most parsers tried on a file want a read size of their own. Not cleared.
        const auto read_buffer = [&]() -> std::uint8_t* {
            if (!config.Read_Buffer) {
                if (Spare_Read_Buffer && Spare_Read_Buffer_Capacity == config.Read_Buffer_Capacity) {
                    config.Read_Buffer = std::move(Spare_Read_Buffer);
                    Spare_Read_Buffer_Capacity = 0;
                } else {
                    config.Read_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(config.Read_Buffer_Capacity);
                }
            }
            return config.Read_Buffer.get();
        };

        // Next file of a sequence.
        if (config.File_Names_Pos != 0 && config.File_Names_Pos < config.File_Names.size() &&
            Source_File.Get_Position() >= Source_File.Get_Size_Known() &&
            Source_File.Get_Position() >= Source_File.Get_Size()) {
            const std::uint64_t previous = config.File_Names_Pos - 1;
            config.File_Current_Start_Offset +=
                previous < config.File_Sizes.size() ? config.File_Sizes[previous] : Source_File.Get_Size();
            Leave_Member(previous);
            config.Send_File_Change_Event(config.File_Names[config.File_Names_Pos]);
            while (!Enter_Member(config.File_Names_Pos, config.File_Names[config.File_Names_Pos])) {
                config.Send_File_Missing_Event(config.File_Names[config.File_Names_Pos]);
                if (config.File_Names_Pos + 1 >= config.File_Names.size()) break;
                ++config.File_Names_Pos;
            }
            if (config.File_Names_Pos >= config.File_Sizes.size()) {
                config.File_Sizes.resize(config.File_Names_Pos, 0);
                config.File_Sizes.push_back(Source_File.Get_Size_Known());
            }
            ++config.File_Names_Pos;
            config.File_Current_End_Offset += Source_File.Get_Size_Known();
            // The last file known of a long sequence: files written meanwhile join before the parse ends with it.
            if (config.Get_File_ParseSpeed() >= 1.0f && config.Get_File_TestContinuousFileNames() &&
                config.File_Names.size() >= 24 && config.File_Names_Pos == config.File_Names.size()) {
                owner.Rescan_File_Sequence();
                Source_Total = config.File_Size;
            }
        }

        // Read.
        std::uint64_t position = Source_File.Get_Position();
        if (position == No_Size) position = 0;
        // Parts of the file: the read goes on at the next part where one ends, the bytes following one another for
        // the parser as they do in a file.
        if (!Parts.empty()) {
            if (position >= Parts[Current_Part].End && Current_Part + 1 < Parts.size()) {
                ++Current_Part;
                End_Read_Ahead();
                const bool continuous = Read_Window_Next == config.File_Current_Start_Offset + position;
                if (!Source_File.Seek(static_cast<std::int64_t>(Parts[Current_Part].Begin))) break;
                position = Parts[Current_Part].Begin;
                if (continuous) Read_Window_Next = config.File_Current_Start_Offset + position;
            }
            Read_Limit = Parts[Current_Part].End;
        }
        std::uint64_t length = config.Read_Buffer_Size_Wanted;
        const std::uint64_t limit = std::min(Read_Limit, Source_Total);
        if (position + length >= limit) length = limit > position ? limit - position : 0;
        std::uint64_t held = 0;
        {
            vosk::Mutex_Guard guard(owner.Analysis_Lock);
            if (owner.Parser) held = owner.Parser->Buffer_Length;
        }
        if (config.Read_Buffer_Capacity > held) length = std::min(length, config.Read_Buffer_Capacity - held);
        length = std::min(length, config.Read_Buffer_Capacity);
        // A file that grows is read into the read buffer; a file of a settled size behind the tail the parser holds.
        Fed_Bytes_Before = 0;
        Fed_Keeper.reset();
        if (length == 0) {
            // No bytes: the place they would be at, or a place of no bytes (an empty file, tried by every parser).
            static constexpr std::uint8_t No_Bytes[1] = {};
            Fed_Bytes = config.Read_Buffer ? config.Read_Buffer.get()
                        : Read_Window      ? Read_Window.get() + Tail_Room
                                           : No_Bytes;
            config.Read_Buffer_Length = 0;
        } else if (Source_Is_Growing || config.Get_File_GrowingFile_Force()) {
            Read_Window_Valid = 0;
            std::uint8_t* const into = read_buffer();
            Fed_Bytes = into;
            config.Read_Buffer_Length = Source_File.Read_Bytes(into, length);
        } else {
            config.Read_Buffer_Length = Read_Behind_Tail(length, held, config.File_Current_Start_Offset);
        }
        position = Source_File.Get_Position();
        if (position == No_Size) position = 0;
        if (config.Read_Buffer_Length != 0) End_Size_Checked = false;

        // Growing files: the end of a single file whose size changed since it was opened.
        if (config.Get_File_ParseSpeed() >= 1.0f && !Source_Is_Growing &&
            config.File_Current_Start_Offset + position >= Source_Total) {
            if (config.Get_File_TestContinuousFileNames() && config.File_Names.size() >= 24) {
                owner.Rescan_File_Sequence();
                Source_Total = config.File_Size;
            }
            if (config.File_Names.size() == 1) {
                if (!End_Size_Carried && Source_File.Get_Size() != Source_Total) Source_Is_Growing = true;
                End_Size_Checked = !Source_Is_Growing;
            }
        }
        // The size carried from the trial before holds only for a check right after the first read.
        End_Size_Carried = false;

        if ((Source_Is_Growing || config.Get_File_GrowingFile_Force()) && Source_File.Is_Open() &&
            config.File_Current_Start_Offset + position >= Source_Total && config.File_Names.size() == 1) {
            const double delay = config.Get_File_GrowingFile_Delay();
            Send_Growing_Wait_Begin(config, delay);
            bool grew = false;
            while (Growing_Waits < Wait_Limit(config.Get_File_GrowingFile_Delay()) && !Stop_Wanted(owner)) {
                const std::uint64_t last = config.File_Sizes.empty() ? No_Size : config.File_Sizes.back();
                const std::uint64_t present_size = Source_File.Get_Size();
                owner.Recheck_Growing_Source();
                if (present_size == last) {
                    vosk::Thread::Sleep_For(Growing_Wait_Step);
                    ++Growing_Waits;
                    continue;
                }
                Send_Growing_Wait_End(config, config.Get_File_GrowingFile_Delay(), Growing_Waits, false);
                Growing_Waits = 0;
                config.File_Size = present_size;
                Source_Total = present_size;
                config.File_Current_End_Offset = present_size;
                if (!config.File_Sizes.empty()) config.File_Sizes.back() = present_size;
                owner.Start_Buffer_Feed_At_Offset(present_size, config.File_Current_Start_Offset + position -
                                                                    config.Read_Buffer_Length);
                grew = true;
                break;
            }
            if (!grew && Growing_Waits >= Wait_Limit(config.Get_File_GrowingFile_Delay())) {
                Send_Growing_Wait_End(config, config.Get_File_GrowingFile_Delay(), Growing_Waits, true);
                Source_Is_Growing = false;
            }
            if (!grew && Stop_Wanted(owner)) Source_Is_Growing = false;
        }

        // Feed.
        if (config.Read_Buffer_Length == 0) {
            if (config.File_Current_Start_Offset + position >= Source_Total) break;
            // The end of a partial range is an end, not a read error.
            if (position >= Partial_End) break;
            if (Source_Total == No_Size && config.File_Names_Pos >= config.File_Names.size() &&
                position >= Source_File.Get_Size())
                break;
        }
        feed();
        if (Source_Is_Growing || config.Read_Buffer_Length != 0) {
            if (config.Packet_Ready) return Result_Packet_Ready;
            if (Stop_Wanted(owner)) break;
            continue;
        }
        Global_Config::Instance().Send_Log_Event(0xC0, 0xFF, Read_Error_Code, u"File read error");
        break;
    }

    // End.
    End_Read_Ahead();
    Fed_Bytes = nullptr;
    Fed_Bytes_Before = 0;
    // A parser that did not accept the file leaves its buffers to the next parser's trial; the window of one that
    // did goes, after the trials, to the next reader.
    const bool trial_rejected = !(Last_Status & File__Analyze::Status_Accepted);
    Release_Read_Window(true);
    if (trial_rejected && config.Read_Buffer) {
        Spare_Read_Buffer = std::move(config.Read_Buffer);
        Spare_Read_Buffer_Capacity = config.Read_Buffer_Capacity;
    }
    config.Read_Buffer.reset();
    config.Read_Buffer_Capacity = 0;
    config.Read_Buffer_Length = 0;
    // The next parser's trial begins with the trial file again, kept open (closed when the trials end).
    if (trial_rejected && Reading_Member != 0 && Is_Member_Kept(0, Trial_File_Name) && config.File_Names_Pos >= 1) {
        Leave_Member(config.File_Names_Pos - 1);
        Enter_Member(0, Trial_File_Name);
    }
    if (trial_rejected && Reading_Member == 0 && Source_File.Is_Open())
        Trial_File_Open = true;
    else if (!config.Get_File_KeepInfo())
        Source_File.Close();
    if (Last_Status & File__Analyze::Status_Accepted) {
        owner.Finish_Buffer_Feed();
        return config.Packet_Ready ? Result_Packet_Ready : Result_Done;
    }
    return Result_Not_Accepted;
}

} // namespace orbicle
