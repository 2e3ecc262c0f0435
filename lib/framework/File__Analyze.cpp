// The parser object and its parse state: accept, fill, update, finish, reject, and the end of input.
#include "framework/File__Analyze.h"
#include "framework/Extra_Field_Index.h"
#include "framework/Field_Rows.h"
#include "framework/Saved_Bytes_Blocks.h"
#include "framework/Trace_Node.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "framework/File__Tags_Helper.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBICLE_PARSER_BLOCK_POISONING 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORBICLE_PARSER_BLOCK_POISONING)
#define ORBICLE_PARSER_BLOCK_POISONING 1
#endif
#ifdef ORBICLE_PARSER_BLOCK_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace orbicle {

namespace {

// A parser's block: a head that holds the block's capacity (as long as the alignment that new gives, so the parser
// keeps it), then the parser. Capacities are whole granules, so that a block fits the next parser more often.
constexpr std::size_t Parser_Block_Head = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t Parser_Block_Granule = 0x1000;
// A larger block goes back to the allocator at once.
constexpr std::size_t Parser_Block_Largest_Kept = 0x100000;
static_assert(Parser_Block_Head >= sizeof(std::size_t));

// A checked build sees a use of a deleted parser's block, or of a block's bytes after the parser in it, as one of
// memory that is not the program's.
void Parser_Block_Poison([[maybe_unused]] const void* begin, [[maybe_unused]] std::size_t size) {
#ifdef ORBICLE_PARSER_BLOCK_POISONING
    ASAN_POISON_MEMORY_REGION(begin, size);
#endif
}

void Parser_Block_Unpoison([[maybe_unused]] const void* begin, [[maybe_unused]] std::size_t size) {
#ifdef ORBICLE_PARSER_BLOCK_POISONING
    ASAN_UNPOISON_MEMORY_REGION(begin, size);
#endif
}

std::size_t Parser_Block_Capacity(const std::byte* head) {
    std::size_t capacity;
    std::memcpy(&capacity, head, sizeof capacity);
    return capacity;
}

void Parser_Block_Free(std::byte* head) {
    Parser_Block_Unpoison(head + Parser_Block_Head, Parser_Block_Capacity(head));
    ::operator delete(head);
}

// Set when the thread's kept block is given back: parsers deleted later in the thread's end free their blocks.
thread_local bool Parser_Blocks_Closed = false;

// The block of the parser deleted last on this thread, kept for the next parser.
struct Parser_Block_Cache {
    std::byte* Kept = nullptr; // the block's head
    ~Parser_Block_Cache() {
        Parser_Blocks_Closed = true;
        if (Kept) Parser_Block_Free(Kept);
        Kept = nullptr;
    }
};
thread_local Parser_Block_Cache Parser_Blocks;

// Set when the thread's kept-bytes block is given back: blocks given back later in the thread's end are freed.
thread_local bool Saved_Blocks_Closed = false;

// The kept-bytes block of the parser deleted last on this thread, kept for the next parser's tail.
struct Saved_Bytes_Cache {
    std::unique_ptr<std::uint8_t[]> Kept;
    std::uint64_t Capacity = 0;
    ~Saved_Bytes_Cache() {
        Saved_Blocks_Closed = true;
        if (Kept) Parser_Block_Unpoison(Kept.get(), static_cast<std::size_t>(Capacity));
    }
};
thread_local Saved_Bytes_Cache Saved_Blocks;

// A larger kept-bytes block goes back to the allocator at once.
constexpr std::uint64_t Saved_Block_Largest_Kept = 0x100000;

constexpr std::size_t Trace_Block_Bytes = sizeof(TraceNode) * File__Analyze::Element_Stack_Size;

// Set when the thread's kept block of nodes is given back: blocks given back later in the thread's end are freed.
thread_local bool Trace_Blocks_Closed = false;

// The block of the nodes of the parser deleted last on this thread, kept for the next parser's nodes (every parser
// on trial makes a node for each level when the trace is on, and most trials end at their first bytes). A checked
// build poisons the block while it is kept.
struct Trace_Block_Cache {
    void* Kept = nullptr;
    ~Trace_Block_Cache() {
        Trace_Blocks_Closed = true;
        if (!Kept) return;
        Parser_Block_Unpoison(Kept, Trace_Block_Bytes);
        ::operator delete(Kept);
        Kept = nullptr;
    }
};
thread_local Trace_Block_Cache Trace_Blocks;

// The record of the parser-selected event: the common head, then the parser's label.
struct Parser_Selected_Record {
    Event_Record_Header Header;
    char Parser_Name[16]; // local code page, at most 15 bytes, zero-terminated
};
static_assert(sizeof(Parser_Selected_Record) == Event_Size_Parser_Selected);

// The record of the end-of-parsing event.
struct File_End_Record {
    Event_Record_Header Header;
    std::uint64_t Bytes_Parsed;
    std::uint64_t Source_Size;
    std::uint64_t Junk_Bytes;
    std::uint64_t Out_Of_Sync_Bytes;
};
static_assert(sizeof(File_End_Record) == Event_Size_File_End);

// The stack of levels a parser starts with, copied whole into each new parser: one copy costs less than setting each
// level's members (a parser is made for each trial of a format and for each nested stream).
constexpr std::array<Element_Level, File__Analyze::Element_Stack_Size> Empty_Element_Stack{};

} // namespace

File__Analyze::File__Analyze() : Element_Stack(Empty_Element_Stack) {
    Global_Config& global = Global_Config::Instance();
    Trace_Level = global.Get_Trace_Level();
    Trace_Layer_Mask = global.Get_Trace_Modificators();
    Trace_Format = global.Get_Trace_Format();
    Demux_Option = global.Get_Demux();
    Line_Separator = global.Get_LineSeparator();
    Trace_Active = Trace_Level != 0 && (Trace_Layer_Bits & Trace_Layer_Mask) != 0;

    const std::int64_t maximum_offset = global.Get_FormatDetection_MaximumOffset();
    if (maximum_offset != 0) {
        Detection_Limit = static_cast<std::uint64_t>(maximum_offset);
        Detection_Limit_Full = Detection_Limit > No_Value - 0x4000000 ? No_Value : Detection_Limit + 0x4000000;
    } else {
        Detection_Limit = 0x1000000;
        Detection_Limit_Full = 0x5000000;
    }

    Element_Stack[0].End_Offset = Source_Size;
    if (Trace_Level != 0) Create_Trace_Nodes();
}

File__Analyze::~File__Analyze() {
    Delete_Trace_Nodes();
    Give_Back_Saved_Bytes_Block(std::move(Saved_Bytes), Saved_Bytes_Capacity);
}

std::unique_ptr<std::uint8_t[]> Take_Saved_Bytes_Block(std::uint64_t wanted, std::uint64_t& capacity) {
    if (!Saved_Blocks_Closed) {
        Saved_Bytes_Cache& cache = Saved_Blocks;
        if (cache.Kept && cache.Capacity >= wanted) {
            capacity = cache.Capacity;
            cache.Capacity = 0;
            Parser_Block_Unpoison(cache.Kept.get(), static_cast<std::size_t>(capacity));
            return std::move(cache.Kept);
        }
    }
    capacity = wanted;
    return std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(wanted));
}

void Give_Back_Saved_Bytes_Block(std::unique_ptr<std::uint8_t[]> block, std::uint64_t capacity) {
    if (!block || Saved_Blocks_Closed || capacity > Saved_Block_Largest_Kept) return;
    Saved_Bytes_Cache& cache = Saved_Blocks;
    if (cache.Kept && cache.Capacity >= capacity) return;
    if (cache.Kept) Parser_Block_Unpoison(cache.Kept.get(), static_cast<std::size_t>(cache.Capacity));
    // A use of the bytes through the old owner's pointer is seen by a checked build.
    Parser_Block_Poison(block.get(), static_cast<std::size_t>(capacity));
    cache.Kept = std::move(block);
    cache.Capacity = capacity;
}

void File__Analyze::Create_Trace_Nodes() {
    // The nodes of all levels lie in one block, the root's node first. Only the root's is made here, each other
    // level's the first time the level opens (Make_Trace_Nodes): most parsers open a few of the levels, and a trial
    // of every parser makes and destroys one parser after another. The rest of the block stays poisoned for a checked
    // build until its node is made.
    if (Element_Stack[0].Trace_Node) return;
    void* block = nullptr;
    if (!Trace_Blocks_Closed) {
        block = Trace_Blocks.Kept;
        Trace_Blocks.Kept = nullptr;
    }
    if (!block) {
        block = ::operator new(Trace_Block_Bytes);
        Parser_Block_Poison(block, Trace_Block_Bytes);
    }
    Parser_Block_Unpoison(block, sizeof(TraceNode));
    Element_Stack[0].Trace_Node = new (block) TraceNode();
    Trace_Nodes_End = 1;
}

void File__Analyze::Make_Trace_Nodes() {
    TraceNode* const nodes = Element_Stack[0].Trace_Node;
    while (Trace_Nodes_End <= Element_Depth && Trace_Nodes_End < Element_Stack_Size) {
        TraceNode* const node = nodes + Trace_Nodes_End;
        Parser_Block_Unpoison(node, sizeof(TraceNode));
        Element_Stack[Trace_Nodes_End++].Trace_Node = new (node) TraceNode();
    }
}

void File__Analyze::Delete_Trace_Nodes() {
    // The nodes made are those of the levels below Trace_Nodes_End, or none (a parser without trace).
    TraceNode* const nodes = Element_Stack[0].Trace_Node;
    if (!nodes) return;
    for (std::uint64_t level = 0; level < Trace_Nodes_End; ++level) {
        Element_Stack[level].Trace_Node->~TraceNode();
        Element_Stack[level].Trace_Node = nullptr;
    }
    Trace_Nodes_End = Element_Stack_Size;
    if (Trace_Blocks_Closed || Trace_Blocks.Kept) {
        Parser_Block_Unpoison(nodes, Trace_Block_Bytes);
        ::operator delete(nodes);
        return;
    }
    Parser_Block_Poison(nodes, Trace_Block_Bytes);
    Trace_Blocks.Kept = nodes;
}

void* File__Analyze::operator new(std::size_t size) {
    std::byte* head = nullptr;
    if (!Parser_Blocks_Closed) {
        Parser_Block_Cache& cache = Parser_Blocks;
        if (cache.Kept && Parser_Block_Capacity(cache.Kept) >= size) {
            head = cache.Kept;
            cache.Kept = nullptr;
        }
    }
    if (!head) {
        const std::size_t capacity = (size + Parser_Block_Granule - 1) / Parser_Block_Granule * Parser_Block_Granule;
        head = static_cast<std::byte*>(::operator new(Parser_Block_Head + capacity));
        std::memcpy(head, &capacity, sizeof capacity);
    }
    std::byte* const object = head + Parser_Block_Head;
    const std::size_t capacity = Parser_Block_Capacity(head);
    Parser_Block_Unpoison(object, size);
    Parser_Block_Poison(object + size, capacity - size);
    return object;
}

void File__Analyze::operator delete(void* object, std::size_t) noexcept {
    if (!object) return;
    std::byte* const head = static_cast<std::byte*>(object) - Parser_Block_Head;
    const std::size_t capacity = Parser_Block_Capacity(head);
    if (Parser_Blocks_Closed || capacity > Parser_Block_Largest_Kept) {
        Parser_Block_Free(head);
        return;
    }
    Parser_Block_Cache& cache = Parser_Blocks;
    // The larger of the two blocks is kept.
    if (cache.Kept && Parser_Block_Capacity(cache.Kept) >= capacity) {
        Parser_Block_Free(head);
        return;
    }
    if (cache.Kept) Parser_Block_Free(cache.Kept);
    Parser_Block_Poison(object, capacity);
    cache.Kept = head;
}

float File__Analyze::Parse_Speed() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

bool File__Analyze::Is_Paused() const {
    return Per_File_Config && Per_File_Config->Packet_Ready;
}

void File__Analyze::Send_Event(void* record, std::uint64_t size, const File__Analyze* key) {
    if (Per_File_Config) Per_File_Config->Send_Event(key, record, size, Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

// Closes the innermost level so that a banner lands at the parent level; Close_And_Restore_End opens it again.
bool File__Analyze::Close_And_Restore_Begin() {
    if (Element_Depth == 0) return false;
    const std::uint64_t depth = Element_Depth;
    Pop_Element();
    return Element_Depth < depth; // a pop absorbed by a pending skip closed nothing
}

void File__Analyze::Close_And_Restore_End(bool closed) {
    if (closed) ++Element_Depth;
}

void File__Analyze::Banner_Here(std::string_view first, std::string_view second) {
    if (Trace_Level == 0 || Trace_Format == 1 || (Trace_Layer_Bits & Trace_Layer_Mask) == 0) return;
    std::string text(first);
    text += second;
    Trace_Banner_Add(text.c_str());
}

void File__Analyze::Banner_At_Parent(std::string_view first, std::string_view second) {
    const bool closed = Close_And_Restore_Begin();
    Banner_Here(first, second);
    Close_And_Restore_End(closed);
}

void File__Analyze::Store_Label(const char* label) {
    if (Parser_Label.empty() && label) Parser_Label = label;
    if (!Parser_Label.empty()) Close_And_Restore_End(Close_And_Restore_Begin());
}

void File__Analyze::Close_All_Levels() {
    while (Element_Depth > 0)
        Pop_Element();
}

void File__Analyze::Accept_Parser(const char* label) {
    if (Status_Word & (Status_Accepted | Status_Finished)) return;
    if (!Is_Sub_Parser && Per_File_Config) {
        vosk::WideString file_name = Per_File_Config->Get_File_FileName();
        if (!file_name.empty()) Source_Name = std::move(file_name);
    }
    Store_Label(label);
    Status_Word |= Status_Accepted;
    if (Count_Streams(StreamKind::General) == 0) {
        Create_Stream(StreamKind::General);
        Declare_Streams();
    }
    if (!Is_Sub_Parser && Per_File_Config) {
        Parser_Selected_Record record;
        Init_Event_Record(&record, Event_Code_Parser_Selected, sizeof record);
        std::memset(record.Parser_Name, 0, sizeof record.Parser_Name);
        vosk::WideString label_text;
        label_text.Decode_Utf8(Parser_Label);
        const std::string local = label_text.Encode_Local();
        std::memcpy(record.Parser_Name, local.data(), std::min<std::size_t>(local.size(), 15));
        Send_Event(&record, sizeof record, nullptr);
        if (!Accept_Without_Pause && Per_File_Config->Get_File_NextPacket()) Per_File_Config->Packet_Ready = true;
    }
    if (Per_File_Config) Per_File_Config->Flush_Pending_Events(this);
}

void File__Analyze::Accept_Parser_Traced(const char* label) {
    if (Status_Word & (Status_Accepted | Status_Finished)) return;
    if (label) Banner_Here(label, ", accepted");
    Accept_Parser(label);
}

void File__Analyze::Run_Fill(const char* label) {
    if (!(Status_Word & Status_Accepted) || (Status_Word & (Status_Filled | Status_Finished))) return;
    Store_Label(label);
    Populate_Streams();
    Status_Word |= Status_Filled | Status_Updated;
    if (Source_Size == No_Value && Timing_Current.PTS != No_Value && First_PTS != No_Value &&
        Timing_Current.PTS > First_PTS && Last_Stream_Kind != StreamKind::General &&
        Last_Stream_Kind != StreamKind::None) {
        // In 128 bits: 64 bits overflow after about 2.3 GB of a live source. A rate that does not fit (an
        // implausibly short time span) is not written.
        const unsigned __int128 rate =
            static_cast<unsigned __int128>(Bytes_Consumed_Total) * 8000000000u / (Timing_Current.PTS - First_PTS);
        if (rate <= No_Value) {
            Fill_Field_By_Name(Last_Stream_Kind, 0, "BitRate_Instantaneous",
                               vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(rate)));
            Set_Field_Options(Last_Stream_Kind, 0, "BitRate_Instantaneous", "N NI");
        }
    }
}

void File__Analyze::Run_Fill_Of(File__Analyze* parser) {
    if (parser) parser->Run_Fill();
}

void File__Analyze::Run_Update() {
    if (Status_Word & Status_Accepted) Refresh_Streams();
    Status_Word &= ~(Status_Updated | Status_Update_Reasons);
}

void File__Analyze::Run_Update_If_Accepted() {
    if (Status_Word & Status_Accepted) Run_Update();
}

void File__Analyze::Run_Update_Of(File__Analyze* parser) {
    if (parser) parser->Run_Update_If_Accepted();
}

void File__Analyze::Request_Finish(const char*) {
    if (Status_Word & Status_Finished) return;
    if (!Must_Continue) {
        if (!(Status_Word & Status_Filled)) Run_Fill();
        if (Parse_Speed() < 1) {
            Run_Finishing();
            return;
        }
    }
    if (!Parser_Label.empty()) Banner_At_Parent(Parser_Label, ", wants to finish, but should continue parsing");
}

void File__Analyze::Request_Finish_Traced(const char* label) {
    if (Must_Continue) {
        if (label) Banner_Here(label, ", wants to finish, but should continue parsing");
        return;
    }
    if (label) Banner_Here(label, ", finished");
    Request_Finish(label);
}

void File__Analyze::Run_Finishing(const char* label) {
    if (Status_Word & Status_Finished) return;
    Unsuppress_Element();
    Close_All_Levels();
    Store_Label(label);

    if (Status_Word & Status_Accepted) {
        if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->Get_File_IgnoreSequenceFileSize() &&
            Per_File_Config->File_Names.size() >= 2 && Parse_Speed() >= 1 &&
            Per_File_Config->File_Names_Pos + 1 == Per_File_Config->File_Names.size())
            Fill_Field_By_Name(StreamKind::General, 0, "FileSize",
                               vosk::Make_WideString_Int64u(Per_File_Config->File_Current_End_Offset), true);

        Run_Fill();
        if (Is_Paused()) return;
        if (Timing_Current.DTS == No_Value && Timing_Pending.DTS != No_Value) Timing_Current = Timing_Pending;
        Conclude_Streams();
        if (Is_Paused()) return;
        if (Status_Word & Status_Updated) {
            Run_Update();
            if (Is_Sub_Parser) Status_Word |= Status_Updated; // the parent sees the change
            if (Is_Paused()) return;
        }
        if (Conformance) Publish_Conformance(StreamKind::None, No_Value);
        Complete_Streams();
        if (Is_Paused()) return;
    }

    Status_Word |= Status_Finished;

    if (Parse_Speed() >= 1 && Value_Origin == 1) {
        if (Bytes_Consumed_Total != 0 && !Stream_Size_Counted) {
            if (Last_Stream_Kind == StreamKind::Text) Last_Stream_Kind = StreamKind::Video;
            // A parser that reads the tags around its stream (ID3, APE, Lyrics) counts them apart: the stream is
            // the rest.
            std::uint64_t stream_bytes = Bytes_Consumed_Total;
            if (const auto* tags = dynamic_cast<const File__Tags_Helper*>(this);
                tags && tags->Parsed_Tags_Bytes < stream_bytes)
                stream_bytes -= tags->Parsed_Tags_Bytes;
            // So do the bytes a container handed over that are not in the file (configuration records, bytes
            // put back before frames).
            if (Bytes_Not_In_Stream < stream_bytes) stream_bytes -= Bytes_Not_In_Stream;
            // The completion has run: the readable forms of the size and its share of the file are made again.
            Clear_Field_By_Name(Last_Stream_Kind, 0, "StreamSize");
            Fill_Field_By_Name(Last_Stream_Kind, 0, "StreamSize", vosk::Make_WideString_Int64u(stream_bytes), true);
            const std::uint64_t row = Field_Rows::Of(Last_Stream_Kind).Find("StreamSize");
            if (row != No_Value) Complete_Field(Last_Stream_Kind, 0, row);
        }
        if (Frame_Count != 0 && Frame_Count != No_Value &&
            Query_Field_By_Name_Ref(Last_Stream_Kind, 0, "FrameCount").empty())
            Fill_Field_By_Name(Last_Stream_Kind, 0, "FrameCount", vosk::Make_WideString_Int64u(Frame_Count));
    }
}

void File__Analyze::Finish_Sub_Parser(File__Analyze* sub) {
    if (!sub) return;
    // At the end of the parent's data the sub-parser has read all of its own. The parent's element is left as it
    // is: a parent whose element runs to the end of the file reads on after the sub-parser's bytes.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size >= Source_Size &&
        sub->Source_Size != No_Value && sub->Source_Size >= sub->Source_Offset)
        sub->Buffer_Cursor = sub->Source_Size - sub->Source_Offset;
    sub->Run_Finishing();
}

void File__Analyze::Reject_Parser(const char* label) {
    if (Status_Word & Status_Accepted) return;
    Status_Word |= Status_Finished;
    Clear_All_Streams();
    // Events held back until acceptance will never go out; they must not wait for another parser that happens
    // to get the same address.
    if (Per_File_Config) Per_File_Config->Discard_Pending_Events(this);
    if (label) Banner_At_Parent(label, ", rejected");
}

void File__Analyze::Finalize_Input(bool keep_buffer) {
    if (!keep_buffer && !(Per_File_Config && Per_File_Config->Finalize_Input_Done)) {
        if (Per_File_Config) Per_File_Config->Finalize_Input_Done = true;
        // What is held is parsed once more as the end of the data.
        const std::uint64_t size = Source_Size;
        Source_Size = Source_Offset + Buffer_Length;
        Feed_Buffer(nullptr, 0);
        Source_Size = size;
        if (Is_Paused()) {
            Per_File_Config->Finalize_Input_Done = false;
            return;
        }
    }

    Close_All_Levels();
    Run_Fill();
    if (!keep_buffer) {
        Run_Finishing();
        if (Is_Paused()) return;
        Reset_Buffer_State();
    }

    if (Trace_Output && Trace_Output->empty()) Write_Trace_Output();

    if (Status_Word & Status_Accepted) {
        File_End_Record record;
        Init_Event_Record(&record, Event_Code_File_End, sizeof record);
        if (Stream_Id_Count >= 1 && Stream_Id_Count <= Stream_Id_Capacity)
            record.Header.Stream_Ids[Stream_Id_Count - 1] = No_Value;
        record.Header.PCR = record.Header.PTS = record.Header.DTS = record.Header.Duration = No_Value;
        record.Bytes_Parsed = Bytes_Consumed_Total;
        record.Source_Size = Source_Size;
        record.Junk_Bytes = Junk_Bytes;
        record.Out_Of_Sync_Bytes = Out_Of_Sync_Bytes;
        if (!Is_Sub_Parser && Must_Synchronise && !In_Sync && !Resync_Pending)
            record.Out_Of_Sync_Bytes += Buffer_Cursor + Bytes_Consumed_Total - Last_Sync_Position;
        Send_Event(&record, sizeof record, nullptr);
    }
}

void File__Analyze::Save_Resume_Point() {
    Resume_Level = Element_Depth;
    Resume_Codes.clear();
    Resume_Ends.clear();
    for (std::uint64_t level = 0; level <= Element_Depth; ++level) {
        Resume_Codes.push_back(Element_Stack[level].Code);
        Resume_Ends.push_back(Element_Stack[level].End_Offset);
    }
    Resume_Offset = Read_Position();
}

void File__Analyze::Reset_Buffer_State() {
    Bit_Reader.Detach();
    Bit_Reader_Start_Bits = 0;
    Bit_Reader_Le.Attach_Buffer(nullptr, 0);
    // A small kept-bytes block is reused by the next tail; a large one is given back.
    if (Saved_Bytes_Capacity > Saved_Bytes_Keep_Limit) {
        Saved_Bytes.reset();
        Saved_Bytes_Capacity = 0;
    }

    if (Status_Word & Status_Finished) {
        Source_Offset = Source_Size;
        if (!Is_Sub_Parser && Per_File_Config && !Per_File_Config->File_Names.empty()) {
            Analysis_Config& config = *Per_File_Config;
            if (config.File_Sizes.size() >= config.File_Names.size()) {
                config.File_Current_End_Offset = config.File_Sizes.back();
                config.File_Current_Start_Offset = config.File_Sizes.back();
            }
            config.File_Names_Pos = config.File_Names.size() - 1;
        }
    } else {
        Source_Offset += Buffer_Length;
    }

    Take_Packet_Stamp(); // nothing is held: whatever begins next is in the stamp's packet or after it
    Buffer_Length = 0;
    Saved_Bytes_Size = 0;
    Forget_Lent_Bytes();
    Buffer_Cursor = 0;
    Buffer_Cursor_Saved = 0;
    Minimum_Buffer_Size = 0;
    Element_Read_Offset = 0;
    Element_Data_Size = 0;
    Sub_Copy_Size = 0;
    Offset_Map_Source.clear();
    Offset_Map_Buffer.clear();
    Offset_Map_Index = No_Value;

    Element_Stack[Element_Depth].Waiting = false;
    Element_Stack[Element_Depth].Extent_Complete = true;
}

bool File__Analyze::Is_Not_Other_Container() {
    if (Is_Sub_Parser) {
        if (Must_Synchronise) return true;
        Begin_Synced_Parsing();
        Bytes_Before_First_Sync = 0;
        First_Sync_Offset = Source_Offset;
        return true;
    }

    if (Buffer_Length < 768) return false;
    const std::uint8_t* b = Buffer_Data;
    const auto starts = [b](const char* signature, std::size_t length) {
        return std::memcmp(b, signature, length) == 0;
    };
    static constexpr std::uint8_t Wtv_Header[16] = {0xB7, 0xD8, 0x00, 0x20, 0x37, 0x49, 0xDA, 0x11,
                                                    0xA6, 0x4E, 0x00, 0x07, 0xE9, 0x5E, 0xAD, 0x8D};
    if (starts("KW-DIRAC", 8) || starts("RIFF", 4) ||
        starts("\x7F"
               "ELF",
               4) ||
        starts("DPG0", 4) || starts("\x30\x26\xB2\x75", 4) || starts("FWS", 3) || starts("FLV", 3) || starts("MZ", 2) ||
        starts("\x1A\x45\xDF\xA3", 4) || (starts("\x00\x00\x00\x00\x01", 5) && b[14] == 0xE1 && b[15] == 0xE2) ||
        std::memcmp(b + 4, "free", 4) == 0 || std::memcmp(b + 4, "ftyp", 4) == 0 ||
        std::memcmp(b + 4, "mdat", 4) == 0 || std::memcmp(b + 4, "skip", 4) == 0 ||
        std::memcmp(b, Wtv_Header, 16) == 0) {
        Reject_Parser();
        return false;
    }

    // MPEG transport stream: 188-byte packets, then 192-byte packets (a 4-byte time code before each).
    std::uint64_t first = 0;
    while (first < 188 && b[first] != 0x47)
        ++first;
    if (first < 188 && b[first + 188] == 0x47 && b[first + 376] == 0x47 && b[first + 564] == 0x47) {
        Status_Word |= Status_Finished;
        return false;
    }
    std::uint64_t start = 0;
    while (start < 192 && b[start + 4] != 0x47)
        ++start;
    if (start == 192) return true;
    // The last sync byte of a 192-byte packet run found late in the window lies past the 768 bytes held: wait
    // for it, or, at the end of the source, take the stream as not a transport stream.
    if (start + 580 >= Buffer_Length) return Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (b[start + 196] == 0x47 && b[start + 388] == 0x47 && b[start + 580] == 0x47) {
        Status_Word |= Status_Finished;
        return false;
    }
    return true;
}

namespace {

enum class Xml_Encoding { Utf8, Utf16BE, Utf16LE };

// The encoding that a document's byte-order mark names (UTF-8 without one), and the bytes of the mark. At least three
// bytes are held.
Xml_Encoding Xml_Encoding_Of(const std::uint8_t* data, std::uint64_t& start) {
    start = 0;
    if (data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        start = 3;
    } else if (data[0] == 0xFE && data[1] == 0xFF) {
        start = 2;
        return Xml_Encoding::Utf16BE;
    } else if (data[0] == 0xFF && data[1] == 0xFE) {
        start = 2;
        return Xml_Encoding::Utf16LE;
    }
    return Xml_Encoding::Utf8;
}

std::string Xml_Utf16_To_Utf8(Xml_Encoding encoding, const std::uint8_t* data, std::uint64_t start,
                              std::uint64_t size) {
    vosk::WideString wide;
    if (encoding == Xml_Encoding::Utf16BE)
        wide.Decode_Utf16BE_Range(data, start, size);
    else
        wide.Decode_Utf16LE_Range(data, start, size);
    return wide.Encode_Utf8();
}

} // namespace

bool File__Analyze::Hold_Xml_Text(std::string& converted, std::string_view& text) {
    if (Buffer_Length <= 31) {
        Reject_Parser();
        return false;
    }

    using Encoding = Xml_Encoding;
    std::uint64_t start = 0;
    const Encoding encoding = Xml_Encoding_Of(Buffer_Data, start);
    // Blanks before the first tag; in UTF-16 a blank is a code unit whose other byte is 0.
    const std::uint64_t step = encoding == Encoding::Utf8 ? 1 : 2;
    const auto unit_at = [&](std::uint64_t position) -> std::uint32_t {
        if (encoding == Encoding::Utf8) return Buffer_Data[position];
        if (position + 1 >= Buffer_Length) return 0xFFFF;
        return encoding == Encoding::Utf16BE ? (Buffer_Data[position] << 8 | Buffer_Data[position + 1])
                                             : (Buffer_Data[position + 1] << 8 | Buffer_Data[position]);
    };
    while (start + step <= Buffer_Length) {
        const std::uint32_t unit = unit_at(start);
        if (unit != '\t' && unit != '\n' && unit != '\r' && unit != ' ') break;
        start += step;
    }
    // A document begins with "<" (XML 1.0, 2.1): other data is refused at once, before the whole file is held.
    const bool held_whole = Is_Sub_Parser || Source_Size == No_Value || Buffer_Length >= Source_Size;
    const bool first_unit_held = start + step <= Buffer_Length;
    if (first_unit_held ? unit_at(start) != '<' : held_whole) {
        Reject_Parser();
        return false;
    }
    if (!Is_Sub_Parser) {
        if (Source_Size != No_Value && Source_Size > 0x4000000) {
            Reject_Parser();
            return false;
        }
        if (!held_whole) {
            // The whole file must be held: up to the 64 MiB accepted above, not only the default element size.
            Maximum_Element_Size = std::max<std::uint64_t>(Maximum_Element_Size, 0x4000000);
            Mark_Element_Waiting();
            return false;
        }
    }
    Buffer_Cursor = start;

    // UTF-8 is answered from the held bytes; UTF-16 is converted first.
    const std::uint64_t rest = Buffer_Length - Buffer_Cursor;
    if (encoding == Encoding::Utf8) {
        text = std::string_view(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor),
                                static_cast<std::size_t>(rest));
        return true;
    }
    converted = Xml_Utf16_To_Utf8(encoding, Buffer_Data, Buffer_Cursor, rest);
    text = converted;
    return true;
}

bool File__Analyze::Look_Xml_Root(vosk::Xml_Root& root) {
    // All of it is held when no more bytes can come.
    const bool held_whole = Is_Sub_Parser || Source_Size == No_Value || Buffer_Length >= Source_Size;
    const auto wait_for_more = [this] {
        // Up to the loader's 64 MiB, not only the default element size.
        Maximum_Element_Size = std::max<std::uint64_t>(Maximum_Element_Size, 0x4000000);
        Mark_Element_Waiting();
        return false;
    };
    if (Buffer_Length < 3 && !held_whole) return wait_for_more();
    // A long prolog (a document type, comments) is looked at again once twice the bytes are held, not at every
    // buffer: the looks cost at most twice the bytes.
    if (!held_whole && Buffer_Length < 2 * Xml_Look_Held) return wait_for_more();
    Analysis_Config* const config = Per_File_Config;
    int result;
    if (config && !config->Xml_Root_Source.empty() && config->Xml_Root_Source.size() <= Buffer_Length &&
        std::memcmp(Buffer_Data, config->Xml_Root_Source.data(), config->Xml_Root_Source.size()) == 0) {
        result = config->Xml_Root_Result;
        root = config->Xml_Root_Found;
    } else {
        std::uint64_t start = 0;
        const Xml_Encoding encoding = Buffer_Length < 3 ? Xml_Encoding::Utf8 : Xml_Encoding_Of(Buffer_Data, start);
        const auto size32 = [](std::uint64_t size) {
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, UINT32_MAX));
        };
        std::uint64_t read;
        if (encoding == Xml_Encoding::Utf8) {
            result = vosk::Xml_Find_Root(Buffer_Data + start, size32(Buffer_Length - start), root);
            read = start + root.Bytes_Read;
        } else {
            // The held bytes converted: the answer is one of all of them.
            const std::string text = Xml_Utf16_To_Utf8(encoding, Buffer_Data, start, Buffer_Length - start);
            result = vosk::Xml_Find_Root(text.data(), size32(text.size()), root);
            read = Buffer_Length;
        }
        if (result == 1) {
            // The root's start tag is not all held: more bytes, unless none can come.
            Xml_Look_Held = Buffer_Length;
            if (!held_whole) return wait_for_more();
            Reject_Parser();
            return false;
        }
        if (config) {
            config->Xml_Root_Source.assign(reinterpret_cast<const char*>(Buffer_Data),
                                           static_cast<std::size_t>(std::min<std::uint64_t>(read, Buffer_Length)));
            config->Xml_Root_Result = result;
            config->Xml_Root_Found = root;
        }
    }
    if (result != 0) {
        Reject_Parser();
        return false;
    }
    return true;
}

bool File__Analyze::Load_Xml_Buffer(tinyxml2::XMLDocument& document, bool reject_on_error) {
    std::string converted;
    std::string_view text;
    if (!Hold_Xml_Text(converted, text)) return false;
    // The document makes its own copy of the text.
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        if (reject_on_error) Reject_Parser();
        return false;
    }
    return true;
}

bool File__Analyze::Set_Trace_Layer(std::uint64_t bit) {
    if (bit != No_Value && bit < 32) Trace_Layer_Bits = 1u << bit;
    Trace_Active = Trace_Level != 0 && (Trace_Layer_Bits & Trace_Layer_Mask) != 0;
    return Trace_Active;
}

void File__Analyze::Mark_Data_Untrusted(const char* reason) {
    Element_Level& level = Element_Stack[Element_Depth];
    if (level.Untrusted) return;

    const std::uint64_t bit_bytes = (Bit_Reader.Bits_Total - Bit_Reader.Bits_Remaining) / 8;
    if (!Blocks_Are_Whole && !level.Extent_Complete) {
        // Unsigned arithmetic: a read position past the held bytes wraps and counts as plenty left.
        const std::uint64_t left =
            Buffer_Length - Buffer_Cursor - Element_Read_Offset - bit_bytes - Bit_Reader_Le.Get_Byte_Offset();
        if (left < 64) {
            level.Waiting = true;
            return;
        }
    }

    if (Trace_Active && Trace_Level != 0 && (Trace_Layer_Bits & Trace_Layer_Mask) != 0)
        Trace_Untrusted_Field(reason, Read_Position() + bit_bytes);

    level.Untrusted = true;
    In_Sync = false;

    if (!(Status_Word & Status_Filled) && Error_Budget != 0) {
        --Error_Budget;
        if (Error_Budget == 0 && !(Status_Word & Status_Accepted)) Reject_Parser();
    }

    if (Bit_Reader.Bits_Total != 0) {
        // Empty the window: the next byte is the one after its last, which becomes the current byte.
        const std::uint64_t whole = Bit_Reader.Bits_Remaining >> 3;
        if (whole != 0) {
            Bit_Reader.Next_Byte += whole;
            Bit_Reader.Current_Byte = Bit_Reader.Next_Byte[-1];
        }
        Bit_Reader.Bits_Remaining = 0;
    } else if (Bit_Reader_Le.Get_Byte_Offset() != 0 || Bit_Reader_Le.Count_Remaining_Bits() != 0) {
        Bit_Reader_Le.Skip_Bits(Bit_Reader_Le.Count_Remaining_Bits());
    } else {
        Element_Read_Offset = Element_Data_Size;
    }
}

} // namespace orbicle
