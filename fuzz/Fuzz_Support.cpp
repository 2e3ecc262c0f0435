#include "Fuzz_Support.h"

#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/readers/Reader_Window_Poisoning.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"
#include "framework/File__Base.h"
#include "parsers/shared/DvDif_Events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace trelvox_fuzz {

namespace {

volatile std::uint64_t Sink = 0;

// The columns that a parser fills: the value of a defined field (its other columns are the built-in definitions),
// and these of a field the parser added.
constexpr orbicle::InfoColumn Extra_Columns[] = {orbicle::InfoColumn::Name, orbicle::InfoColumn::Value,
                                                 orbicle::InfoColumn::Unit, orbicle::InfoColumn::Flags};
constexpr orbicle::InfoColumn Defined_Columns[] = {orbicle::InfoColumn::Value};

std::span<const orbicle::InfoColumn> Columns_Of(std::uint64_t defined_fields, std::uint64_t field) {
    if (field < defined_fields) return Defined_Columns;
    return Extra_Columns;
}

std::uint16_t Read_U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Read_U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

template <typename T> T Field_At(const unsigned char* record, std::size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

void Consume_Text(const char* text) {
    if (text) Consume(text, std::strlen(text));
}

void Consume_Wide(const char16_t* text) {
    if (!text) return;
    std::size_t length = 0;
    while (text[length])
        ++length;
    Consume(text, length * sizeof(char16_t));
}

// Follows the pointers of the records that carry some: what they designate must be readable during the call.
void Consume_Pointers(const unsigned char* record, std::uint64_t size) {
    using namespace orbicle;
    const Event_Code code = Field_At<Event_Code>(record, 0);
    if (code == Event_Code_DvDif_Frame && size >= sizeof(DvDif_Frame_Event)) {
        Consume_Text(Field_At<const char*>(record, offsetof(DvDif_Frame_Event, Error_Text)));
    } else if (code == Event_Code_DvDif_Frame_Counts && size >= sizeof(DvDif_Frame_Counts_Event)) {
        DvDif_Frame_Counts_Event event;
        std::memcpy(&event, record, sizeof event);
        Consume_Text(event.Error_Text);
        if (event.Sta_Table) Consume(event.Sta_Table, event.Sta_Table_Size * sizeof(std::uint64_t));
        if (event.Audio_Table) Consume(event.Audio_Table, event.Audio_Table_Size * sizeof(std::uint64_t));
        if (event.Block_Status) Consume(event.Block_Status, event.Blocks_Per_Frame);
        if (event.Extra_Data) {
            std::uint64_t length;
            std::memcpy(&length, event.Extra_Data, sizeof length);
            Consume(event.Extra_Data, sizeof length + length);
        }
    } else if (code == Event_Code_File_Start && size >= Event_Size_File_Start) {
        Consume_Text(Field_At<const char*>(record, 320));
        Consume_Wide(Field_At<const char16_t*>(record, 328));
    } else if (code == Event_Code_Log && size >= sizeof(Log_Event_Record)) {
        Consume_Wide(Field_At<const char16_t*>(record, offsetof(Log_Event_Record, Message_Wide)));
        Consume_Text(Field_At<const char*>(record, offsetof(Log_Event_Record, Message_Local)));
    } else if ((code == Event_Code_File_Change || code == Event_Code_File_Missing) &&
               size >= sizeof(File_Name_Event_Record)) {
        File_Name_Event_Record event;
        std::memcpy(&event, record, sizeof event);
        Consume_Text(event.Short_Name_Utf8);
        Consume_Wide(event.Short_Name_Wide);
        Consume_Text(event.Full_Name_Utf8);
        Consume_Wide(event.Full_Name_Wide);
    }
}

void Receive_Event(const unsigned char* record, std::uint64_t size, std::uint64_t) {
    if (!record || size < sizeof(orbicle::Event_Code)) return;
    Consume(record, size);
    Consume_Pointers(record, size);
}

} // namespace

void Consume(const void* data, std::size_t size) {
    // Aligned words in the middle, bytes at the ends: an aligned word is one granule of AddressSanitizer's shadow, so
    // that its check stays exact (a size that overstates the buffer by a single byte is still reported), with an
    // eighth of the reads of a fold byte by byte.
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t sum = Sink;
    std::size_t i = 0;
    for (; i < size && reinterpret_cast<std::uintptr_t>(bytes + i) % sizeof(std::uint64_t) != 0; ++i)
        sum = sum * 31 + bytes[i];
    for (; size - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        sum = sum * 31 + word;
    }
    for (; i < size; ++i)
        sum = sum * 31 + bytes[i];
    Sink = sum;
}

Fuzz_Plan Read_Plan(const std::uint8_t* data, std::size_t size) {
    Fuzz_Plan plan;
    plan.Source = data;
    plan.Source_Size = size;
    if (size <= Trailer_Size) return plan;
    plan.Source_Size = size - Trailer_Size;
    const std::uint8_t* trailer = data + plan.Source_Size;
    plan.Flags = trailer[0];
    plan.Choice = trailer[1];
    plan.Seek_Method = trailer[2];
    plan.Seek_Value = Read_U32(trailer + 4);
    for (std::size_t i = 0; i < plan.Buffer_Sizes.size(); ++i)
        plan.Buffer_Sizes[i] = Read_U16(trailer + 8 + 2 * i);
    return plan;
}

std::size_t Buffer_Cutter::Next(std::size_t position) {
    const std::size_t total = Plan.Source_Size;
    if (position >= total) return 0;
    const std::size_t rest = total - position;
    const std::uint16_t wanted = Plan.Buffer_Sizes[Turn++ % Plan.Buffer_Sizes.size()];
    if (wanted == 0) return rest;
    const std::size_t smallest = total / Max_Buffers + 1;
    return std::min<std::size_t>(std::max<std::size_t>(wanted, smallest), rest);
}

void Progress_Guard::Count_Buffer() {
    // Every buffer of a source once, plus the re-reads of a few seeks back.
    constexpr std::size_t Limit = 16 * Buffer_Cutter::Max_Buffers;
    if (++Buffers > Limit) {
        std::fprintf(stderr, "fuzz: more than %zu buffers for one source: the parser does not progress\n", Limit);
        std::abort();
    }
}

void Feed_Exact_Copy(const std::uint8_t* data, std::size_t size,
                     const std::function<void(const std::uint8_t*, std::size_t)>& feed) {
    if (size == 0) {
        feed(nullptr, 0);
        return;
    }
    auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(size); // every byte is written just below
    std::memcpy(copy.get(), data, size);
    feed(copy.get(), size);
}

namespace {

// Memory that holds the source from a position on, as the file reader's read-ahead holds it: buffers fed from it
// follow each other in it, and the parser may hold the tail of one where it lies (the memory is lent to it, kept by
// the keeper it is given). Only the bytes fed so far are readable, so that a read past a buffer is caught; the
// memory is freed once neither the feeder nor the parser keeps it, so that a tail used after the parser gave it back
// is caught too.
struct Lent_Run {
    std::shared_ptr<std::uint8_t[]> Block;
    std::size_t Start = 0; // the source position of the block's first byte
    std::size_t Size = 0;

    void Begin(const Fuzz_Plan& plan, std::size_t position) {
        Size = plan.Source_Size - position;
        Block = std::make_shared_for_overwrite<std::uint8_t[]>(Size);
        std::memcpy(Block.get(), plan.Source + position, Size);
        Start = position;
        orbicle::Reader_Window_Poison(Block.get(), Size);
    }
    void Feed(orbicle::File__Analyze& parser, orbicle::Analysis_Config& config, std::size_t position,
              std::size_t count) {
        std::uint8_t* const bytes = Block.get() + (position - Start);
        orbicle::Reader_Window_Unpoison(Block.get(), position - Start + count);
        config.Fed_Buffer = bytes;
        config.Fed_Buffer_Bytes_Before = position - Start;
        config.Fed_Buffer_Keeper = Block;
        parser.Feed_Buffer(bytes, count);
        config.Fed_Buffer = nullptr;
        config.Fed_Buffer_Bytes_Before = 0;
        config.Fed_Buffer_Keeper.reset();
    }
    void End() { Block.reset(); }
};

// Sources fed this way at most: each run of buffers copies the rest of the source.
constexpr std::size_t Lent_Source_Maximum = 0x100000;

} // namespace

void Feed_Parser(orbicle::File__Analyze& parser, const Fuzz_Plan& plan, bool seekable,
                 const std::function<void(std::size_t)>& after_buffer) {
    const auto feed = [&parser](const std::uint8_t* bytes, std::size_t count) { parser.Feed_Buffer(bytes, count); };
    const std::size_t total = plan.Source_Size;
    parser.Open_Input(total);
    Buffer_Cutter cutter(plan);
    Progress_Guard guard;
    std::size_t position = 0;
    std::size_t buffers = 0;
    // A top-level parser is fed as the read-ahead feeds it, in runs of buffers that follow each other in memory.
    // Every seventh buffer comes from a block of its own (the reader reading by itself), and a run that went on for
    // three buffers ends after the parser was asked to copy what it holds (the read-ahead's ring starting again).
    orbicle::Analysis_Config* const config = parser.Is_Sub_Parser ? nullptr : parser.Per_File_Config;
    const bool lend = config && total <= Lent_Source_Maximum;
    Lent_Run run;
    std::size_t run_buffers = 0;
    while (position < total && !parser.Is_Finished()) {
        const std::size_t count = cutter.Next(position);
        guard.Count_Buffer();
        if (lend && buffers % 7 != 6 && count != 0) {
            if (run.Block && run_buffers == 3) {
                parser.Keep_Lent_Bytes();
                run.End();
            }
            if (!run.Block) {
                run.Begin(plan, position);
                run_buffers = 0;
            }
            run.Feed(parser, *config, position, count);
            ++run_buffers;
        } else {
            run.End();
            Feed_Exact_Copy(plan.Source + position, count, feed);
        }
        position += count;
        if (after_buffer) after_buffer(++buffers);
        if (parser.Goto_Offset != orbicle::No_Value) {
            if (!seekable) continue;
            if (parser.Goto_Offset >= total) break;
            position = static_cast<std::size_t>(parser.Goto_Offset);
            parser.Set_Source_Offset(position);
            run.End();
        }
    }
    run.End();
    parser.Finalize_Input();
}

namespace {

// The parent of a sub-parser: it hands each buffer over as its current element at the buffer's position.
class Sub_Parser_Parent : public orbicle::File__Analyze {
public:
    void Hand_Over(File__Analyze& sub, const std::uint8_t* data, std::size_t size, std::uint64_t position) {
        Source_Offset = position;
        Buffer_Data = data;
        Buffer_Length = Element_Data_Size = size;
        Buffer_Cursor = Element_Read_Offset = 0;
        Feed_Sub_Parser(&sub, data, size);
        Buffer_Data = nullptr;
        Buffer_Length = Element_Data_Size = 0;
    }
};

} // namespace

void Feed_Sub_Parser_Frames(orbicle::File__Analyze& parser, const Fuzz_Plan& plan, orbicle::Analysis_Config& config,
                            std::string& trace_text, const std::function<void()>& after_start,
                            const std::function<void(std::size_t)>& before_each) {
    Sub_Parser_Parent parent;
    parent.Attach_Analysis(&config, &trace_text);
    parent.Source_Size = plan.Source_Size;
    parent.Start_Sub_Parser(&parser);
    if (after_start) after_start();
    Buffer_Cutter cutter(plan);
    Progress_Guard guard;
    std::size_t position = 0;
    while (position < plan.Source_Size && !parser.Is_Finished()) {
        guard.Count_Buffer();
        const std::size_t length = cutter.Next(position);
        if (before_each) before_each(position);
        Feed_Exact_Copy(plan.Source + position, length, [&](const std::uint8_t* bytes, std::size_t count) {
            parent.Hand_Over(parser, bytes, count, position);
        });
        position += length;
    }
    static const std::uint8_t nothing = 0;
    parent.Hand_Over(parser, &nothing, 0, position);
    parser.Run_Finishing();
}

vosk::WideString Event_Consumer_Registration() {
    const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive_Event)) +
                             ";UserHandler=memory://0";
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

void Register_Event_Consumer(orbicle::Analysis_Config& config) {
    config.Set_Event_Callback(Event_Consumer_Registration());
}

void Configure_Dv_Analysis(orbicle::Analysis_Config& config, const Fuzz_Plan& plan) {
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    config.Set_File_DvDif_Analysis(!(plan.Flags & Flag_No_Analysis));
    config.Set_File_IsSeekable(!(plan.Flags & Flag_Not_Seekable));
}

void Read_All_Fields(const orbicle::File__Base& parser) {
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<orbicle::StreamKind>(k);
        const std::uint64_t defined = orbicle::Field_Rows::Of(kind).Size();
        const std::uint64_t streams = parser.Count_Streams(kind);
        for (std::uint64_t stream = 0; stream < streams; ++stream) {
            const std::uint64_t fields = parser.Count_Streams(kind, stream);
            // The values of the definition rows, straight from the stream's list (what Get_Field_By_Index gives
            // them); the extra rows' columns through it.
            std::uint64_t first = 0;
            if (parser.Stream_Values) {
                (*parser.Stream_Values)[k][stream].Visit_Filled([](std::uint64_t, const vosk::WideString& value) {
                    Consume(value.data(), value.size() * sizeof(char16_t));
                });
                first = defined;
            }
            for (std::uint64_t field = first; field < fields; ++field)
                for (const orbicle::InfoColumn column : Columns_Of(defined, field)) {
                    const vosk::WideString& value = parser.Get_Field_By_Index(kind, stream, field, column);
                    Consume(value.data(), value.size() * sizeof(char16_t));
                }
        }
    }
}

void Read_All_Fields(orbicle::Orbicle_Internal& analysis) {
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<orbicle::StreamKind>(k);
        const std::uint64_t defined = orbicle::Field_Rows::Of(kind).Size();
        const std::uint64_t streams = analysis.Get_Stream_Count(kind);
        for (std::uint64_t stream = 0; stream < streams; ++stream) {
            const std::uint64_t fields = analysis.Get_Stream_Count(kind, stream);
            for (std::uint64_t field = 0; field < fields; ++field)
                for (const orbicle::InfoColumn column : Columns_Of(defined, field)) {
                    const vosk::WideString value = analysis.Get_Field_By_Index(kind, stream, field, column);
                    Consume(value.data(), value.size() * sizeof(char16_t));
                }
        }
    }
}

void Prepare_Process() {
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    const orbicle::Analysis_Config analysis; // loads the interface language
    for (std::size_t k = 0; k < orbicle::StreamKind_Count; ++k) {
        const auto kind = static_cast<orbicle::StreamKind>(k);
        config.Get_Field_Definitions(kind);
        orbicle::Field_Rows::Of(kind);
    }
}

namespace {

// Where the input folders go: the temporary folder that TMPDIR names, else the system's memory-backed folder when it
// has a usable one, else the temporary folder. On a journalled disk file system, removing the few files an input
// wrote cost more than ten times the parse of the input.
std::filesystem::path Scratch_Parent() {
    constexpr const char* Memory_Folder = "/dev/shm";
    std::error_code ignored;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory(Memory_Folder, ignored) &&
        ::access(Memory_Folder, W_OK | X_OK) == 0)
        return Memory_Folder;
    return std::filesystem::temp_directory_path();
}

} // namespace

const std::string& Input_Folder(const char* prefix, std::initializer_list<const char*> sub_folders) {
    // Never destroyed: the exit handler that removes the folder runs after the destructors of the statics made
    // before it was registered.
    static const std::string& folder = *new std::string([&] {
        std::string pattern = (Scratch_Parent() / (std::string(prefix) + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return std::string();
        std::error_code ignored;
        for (const char* sub_folder : sub_folders)
            std::filesystem::create_directories(pattern + "/" + sub_folder, ignored);
        std::atexit([] {
            std::error_code ignored_at_exit;
            std::filesystem::remove_all(folder, ignored_at_exit);
        });
        return pattern;
    }());
    return folder;
}

namespace {

// The files Write_File wrote that no Clear_Input_Folder has removed yet.
std::vector<std::string>& Written_Files() {
    static std::vector<std::string> files;
    return files;
}

// A file for Clear_Input_Folder to remove.
void Note_Written(const std::string& path) {
    std::vector<std::string>& files = Written_Files();
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

} // namespace

void Clear_Input_Folder(const std::string& folder) {
    if (folder.empty()) return;
    // The files written are known: the folder is not listed (listing it cost a tenth of a small input's run).
    std::vector<std::string>& files = Written_Files();
    const std::string prefix = folder + "/";
    std::erase_if(files, [&prefix](const std::string& path) {
        if (!path.starts_with(prefix)) return false;
        std::remove(path.c_str());
        return true;
    });
}

void Write_File(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Written with the system's calls: a stream object costs a buffer of its own and a locale for every file.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file >= 0) {
        while (size > 0) {
            const ssize_t written = ::write(file, data, size);
            if (written <= 0) break;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        ::close(file);
    }
    Note_Written(path);
}

void Link_File(const std::string& existing, const std::string& path, const std::uint8_t* data, std::size_t size) {
    ::unlink(path.c_str());
    if (::link(existing.c_str(), path.c_str()) != 0) {
        Write_File(path, data, size);
        return;
    }
    Note_Written(path);
}

Trace_Scope::Trace_Scope(const Fuzz_Plan& plan)
    : On((plan.Flags & Flag_Trace) && plan.Source_Size <= Max_Traced_Source) {
    if (On) orbicle::Global_Config::Instance().Set_Trace_Level(1.0F);
}

Trace_Scope::~Trace_Scope() {
    if (On) orbicle::Global_Config::Instance().Set_Trace_Level(0.0F);
}

} // namespace trelvox_fuzz
