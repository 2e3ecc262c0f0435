// CRC-32 elements: each is checked against the bytes it covers as they arrive, and a repaired copy of the file is
// written on request.
//
// An EBML master element may begin with a CRC-32 element whose value covers the rest of the master's payload
// (EBML, RFC 8794, section 11.3.1). The covered bytes are fed to the check as the element loop passes them, so
// nothing is held for it; an element that runs past the buffer is read on through the following buffers.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Trace_Node.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/matroska/Mk_Crc32_Helper.h"

#include "Crc32.h"
#include "Os_File.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

namespace orbicle {

namespace {

// The reflected polynomial of IEEE 802.3.
constexpr std::uint32_t Crc32_Polynomial = 0xEDB88320u;
// A repair reads at most this much of the covered data.
constexpr std::uint64_t Repair_Read_Maximum = 0x1000000; // 16 MiB

constexpr std::uint64_t Crc_Minus_Or_Zero(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// The item and node of the first information item equal to the text, the node first, then its sub-nodes depth
// first.
TraceInfo* Find_Trace_Info(TraceNode* node, const std::string& text, TraceNode** holder, unsigned depth = 0) {
    // The trace tree is as deep as the element stack; the bound only guards a malformed tree.
    if (!node || depth > File__Analyze::Element_Stack_Size) return nullptr;
    for (TraceInfo* info : node->InfoList)
        if (info && info->Content.Equals_String(text)) {
            if (holder) *holder = node;
            return info;
        }
    for (TraceNode* sub : node->SubNodes)
        if (TraceInfo* found = Find_Trace_Info(sub, text, holder, depth + 1)) return found;
    return nullptr;
}

std::string Not_Tested_Text(std::uint64_t index, std::uint32_t expected) {
    return "Not tested " + std::to_string(index) + ' ' + std::to_string(expected);
}

// A block at least this long has its CRC-32 run by the helper; a shorter one costs less than handing it over.
constexpr std::uint64_t Crc32_Ahead_Minimum = 0x10000; // 64 KiB
// How long the helper looks for the next job before it sleeps, and the parser for the result before it yields.
constexpr auto Helper_Spin_Time = std::chrono::microseconds(200);

void Pause_Briefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

float Configured_Parse_Speed(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

std::uint32_t Crc32_Update(std::uint32_t crc_register, const std::uint8_t* bytes, std::uint64_t size) {
    // vosk::Crc32_Update, like zlib's crc32, takes and gives the complemented register: the IEEE 802.3 CRC with its
    // preset and final complement.
    std::uint32_t crc = ~crc_register;
    while (size != 0) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, UINT_MAX / 2));
        crc = vosk::Crc32_Update(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return ~crc;
}

std::uint64_t Crc32_Find_Single_Bit_Error(const std::uint8_t* bytes, std::uint64_t size, std::uint32_t expected,
                                          std::uint8_t& byte) {
    if (!bytes || size == 0 || size > (No_Value >> 3)) return No_Value;
    // CRC-32 is linear: flipping one bit changes the final value by the register that a lone 1 bit followed by the
    // zero bits up to the end of the data leaves, from a zero register. The bits enter least significant first, so
    // bit b of byte k is bit number 8k + b of the message.
    const std::uint32_t difference = ~Crc32_Update(0xFFFFFFFFu, bytes, size) ^ expected;
    if (difference == 0) return No_Value;
    std::uint32_t running = 1;
    std::uint64_t found = No_Value;
    for (std::uint64_t bit = size * 8; bit-- > 0;) {
        running = (running >> 1) ^ ((running & 1) ? Crc32_Polynomial : 0);
        if (running == difference) {
            if (found != No_Value) return No_Value; // several flips would do: none is sure
            found = bit;
        }
    }
    if (found != No_Value) byte = bytes[found / 8];
    return found;
}

bool Replace_Trace_Info_Text(TraceNode* node, const std::string& old_text, const std::string& new_text) {
    TraceInfo* info = Find_Trace_Info(node, old_text, nullptr);
    if (!info) return false;
    info->Content.Set_String(new_text);
    return true;
}

std::unique_ptr<Mk_Crc32_Helper> Mk_Crc32_Helper::Create() {
    std::unique_ptr<Mk_Crc32_Helper> helper(new Mk_Crc32_Helper());
    if (helper->Start() != vosk::Thread::Result_Done) return nullptr;
    return helper;
}

Mk_Crc32_Helper::~Mk_Crc32_Helper() {
    {
        std::lock_guard<std::mutex> guard(Lock);
        Closing = true;
    }
    Woken.notify_one();
    Terminate_Forcibly();
}

void Mk_Crc32_Helper::Post(const std::uint8_t* bytes, std::uint64_t size, std::uint32_t crc_register) {
    Bytes = bytes;
    Size = size;
    Register = crc_register;
    Phase.store(Posted);
    // Set before the thread sleeps and read after the job is posted (both sequentially consistent): either the
    // thread sees the job before it waits, or the parser sees it sleeping and wakes it.
    if (Sleeping.load()) {
        std::lock_guard<std::mutex> guard(Lock);
        Woken.notify_one();
    }
}

std::uint32_t Mk_Crc32_Helper::Wait() {
    const auto until = std::chrono::steady_clock::now() + Helper_Spin_Time;
    for (unsigned spins = 0; Phase.load(std::memory_order_acquire) != Done; ++spins) {
        Pause_Briefly();
        // A thread that the system does not run at once (fewer cores than threads) gets the core.
        if (spins % 64 == 63 && std::chrono::steady_clock::now() > until) vosk::Thread::Yield_Time_Slice();
    }
    Phase.store(Idle, std::memory_order_relaxed);
    return Register;
}

void Mk_Crc32_Helper::Run_Body() {
    for (;;) {
        auto until = std::chrono::steady_clock::now() + Helper_Spin_Time;
        for (unsigned spins = 0; Phase.load(std::memory_order_acquire) != Posted && !Closing.load(); ++spins) {
            Pause_Briefly();
            if (spins % 64 != 63 || std::chrono::steady_clock::now() < until) continue;
            std::unique_lock<std::mutex> guard(Lock);
            Sleeping.store(true);
            Woken.wait(guard, [this] { return Phase.load() == Posted || Closing.load(); });
            Sleeping.store(false);
            until = std::chrono::steady_clock::now() + Helper_Spin_Time;
        }
        if (Closing.load()) return;
        Register = Crc32_Update(Register, Bytes, Size);
        Phase.store(Done, std::memory_order_release);
    }
}

void File_Mk::Start_Crc32_Ahead() {
    if (Crc32_Ahead_Posted || Crc32_Checks.empty() || Crc32_Helper_Refused) return;
    const std::uint64_t code = Element_Stack[Element_Depth].Code;
    if (code != Code_SimpleBlock && code != Code_Block) return;
    // A whole block in the buffer, covered by the one pending check, which has been fed up to it.
    const std::uint64_t payload_begin = Source_Offset + Buffer_Cursor;
    const std::uint64_t element_begin = payload_begin - std::min(Header_Size, payload_begin);
    const std::uint64_t element_end = Element_Stack[Element_Depth].End_Offset;
    if (element_end == No_Value || element_end > Source_Offset + Buffer_Length || element_begin < Source_Offset) return;
    std::uint64_t index = No_Value;
    for (std::uint64_t level = 0; level < Crc32_Checks.size(); ++level) {
        if (Crc32_Checks[level].Data_End == 0) continue;
        if (index != No_Value) return;
        index = level;
    }
    if (index == No_Value) return;
    const Mk_Crc32_Check& check = Crc32_Checks[index];
    if (check.Fed_To != element_begin || check.Data_Begin > element_begin) return;
    const std::uint64_t end = std::min(element_end, check.Data_End);
    if (end <= element_begin || end - element_begin < Crc32_Ahead_Minimum) return;

    if (!Crc32_Helper && !(Crc32_Helper = Mk_Crc32_Helper::Create())) {
        Crc32_Helper_Refused = true;
        return;
    }
    Crc32_Helper->Post(Buffer_Data + (element_begin - Source_Offset), end - element_begin, check.Computed);
    Crc32_Ahead_Posted = true;
    Crc32_Ahead_Index = index;
    Crc32_Ahead_Value_Offset = check.Value_Offset;
    Crc32_Ahead_Begin = element_begin;
    Crc32_Ahead_End = end;
    Crc32_Ahead_Element_End = element_end;
}

void File_Mk::Finish_Crc32_Ahead() {
    if (!Crc32_Ahead_Posted) return;
    Crc32_Ahead_Posted = false;
    const std::uint32_t computed = Crc32_Helper->Wait();
    // Taken only where the check of the element that follows would feed the block whole: the block read to its end,
    // not a container of laces, the same check fed up to it. Otherwise that check runs as it does without the
    // helper.
    if (Awaits_More_Data() || Payload_Has_Children ||
        Element_Stack[Element_Depth].End_Offset != Crc32_Ahead_Element_End || Crc32_Ahead_Index >= Crc32_Checks.size())
        return;
    Mk_Crc32_Check& check = Crc32_Checks[Crc32_Ahead_Index];
    if (check.Data_End == 0 || check.Value_Offset != Crc32_Ahead_Value_Offset || check.Fed_To != Crc32_Ahead_Begin)
        return;
    check.Computed = computed;
    check.Fed_To = Crc32_Ahead_End;
}

void File_Mk::Parse_Whole_Buffer() {
    if (Crc32_Fed_Up_To == 0) return;
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // Only the buffer that follows the one the element ran out of goes on with it; after a jump it is forgotten.
    if (position != Crc32_Feed_Resume || position >= Crc32_Fed_Up_To || Buffer_Cursor > Buffer_Length) {
        Crc32_Fed_Up_To = 0;
        return;
    }
    const std::uint64_t count = std::min(Crc32_Fed_Up_To - position, Buffer_Length - Buffer_Cursor);
    Feed_Crc32_Checks(position, position + count);
    Element_Read_Offset = count;
    Crc32_Feed_Resume = position + count;
    if (Crc32_Feed_Resume >= Crc32_Fed_Up_To) Crc32_Fed_Up_To = 0;
}

void File_Mk::Read_Crc32_Element() {
    Label_Element("CRC-32");
    const std::uint64_t payload_begin = Source_Offset + Buffer_Cursor;
    if (Payload_Size() != 4) {
        // Not a CRC-32 value: traced as the number it holds, nothing is checked.
        Read_UInteger();
        return;
    }
    if (Element_Data_Size < 4) {
        Mark_Element_Waiting();
        return;
    }

    const std::uint64_t level = Element_Depth;
    if (level == 0) return;
    if (Crc32_Checks.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "ErrorDetectionType", level == 3 ? u"Per level 1" : u"Custom", true);
    if (Crc32_Checks.size() < level) Crc32_Checks.resize(level);
    Mk_Crc32_Check& check = Crc32_Checks[level - 1];
    check = Mk_Crc32_Check();
    Read_UInt32_LE(check.Expected, "Value");
    if (Trace_Level != 0) Trace_ElementInfo_Add_String(Not_Tested_Text(level - 1, check.Expected));

    const std::uint64_t parent_end = Element_Stack[level - 1].End_Offset;
    check.Value_Offset = payload_begin;
    check.Data_Begin = payload_begin + 4;
    check.Fed_To = check.Data_Begin;
    check.Computed = 0xFFFFFFFFu;
    // A parent of no known end is never checked; one that ends with its CRC-32 covers nothing.
    check.Data_End = parent_end == No_Value || parent_end < check.Data_Begin ? 0 : parent_end;
    if (check.Data_End != 0 && check.Data_End == check.Data_Begin) Complete_Crc32_Check(level - 1);
}

void File_Mk::Update_Crc32_Checks() {
    if (Crc32_Checks.empty()) return;
    const Element_Level& element = Element_Stack[Element_Depth];
    const std::uint64_t payload_begin = Source_Offset + Buffer_Cursor;
    const std::uint64_t element_begin = payload_begin - std::min(Header_Size, payload_begin);
    const std::uint64_t read_position = payload_begin + Element_Read_Offset;
    const std::uint64_t buffer_end = Source_Offset + Buffer_Length;

    // A container is fed up to where its children begin (they are fed as they are read); any other element, or a
    // container read to its end, is fed whole, header and payload.
    std::uint64_t end = element.End_Offset == No_Value ? std::max(read_position, buffer_end) : element.End_Offset;
    if (Payload_Has_Children && read_position < end) end = read_position;

    bool pending = false;
    for (const Mk_Crc32_Check& check : Crc32_Checks)
        pending = pending || (check.Data_End != 0 && check.Data_Begin <= element_begin);
    if (!pending) return;

    if (end > buffer_end) {
        if (Goto_Offset != No_Value || Configured_Parse_Speed(*this) < 1) {
            // The element is jumped over: its bytes are never seen, the checks stay unfinished.
            Crc32_Checks.clear();
            return;
        }
        // Read on through the element instead of jumping over it; the next buffers feed the rest.
        Feed_Crc32_Checks(element_begin, buffer_end);
        Crc32_Fed_Up_To = end;
        Crc32_Feed_Resume = buffer_end;
        Element_Read_Offset = Crc_Minus_Or_Zero(Buffer_Length, Buffer_Cursor);
        Mark_Element_As_Container();
        return;
    }
    Feed_Crc32_Checks(element_begin, end);
}

void File_Mk::Feed_Crc32_Checks(std::uint64_t begin, std::uint64_t end) {
    for (std::uint64_t index = 0; index < Crc32_Checks.size(); ++index) {
        Mk_Crc32_Check& check = Crc32_Checks[index];
        if (check.Data_End == 0 || check.Data_Begin > begin) continue;
        if (begin > check.Fed_To || check.Fed_To < Source_Offset) {
            // Covered bytes went by unseen (data that could not be read as elements): no verdict.
            check.Data_End = 0;
            continue;
        }
        const std::uint64_t to = std::min({end, check.Data_End, Source_Offset + Buffer_Length});
        if (to > check.Fed_To) {
            check.Computed =
                Crc32_Update(check.Computed, Buffer_Data + (check.Fed_To - Source_Offset), to - check.Fed_To);
            check.Fed_To = to;
        }
        if (check.Fed_To >= check.Data_End) Complete_Crc32_Check(index);
    }
}

void File_Mk::Complete_Crc32_Check(std::uint64_t index) {
    Mk_Crc32_Check& check = Crc32_Checks[index];
    check.Computed = ~check.Computed;
    const bool ok = check.Computed == check.Expected;

    TraceNode* holder = nullptr;
    if (Trace_Level != 0)
        if (TraceInfo* info =
                Find_Trace_Info(Get_Level_Trace_Node(index), Not_Tested_Text(index, check.Expected), &holder)) {
            info->Content.Set_String(ok ? "OK" : "NOK");
            if (!ok) {
                holder->ContainsError = true;
                if (TraceNode* parent = Get_Level_Trace_Node(index)) parent->ContainsError = true;
            }
        }
    if (!ok) {
        if (Per_File_Config && Per_File_Config->Get_File_TryToFix()) Repair_Crc32_Check(check, holder);
        Fill_Field_By_Name(StreamKind::General, 0, "CRC_Error_Pos", vosk::Make_WideString_Int64u(check.Value_Offset));
    }
    check.Data_End = 0;
}

void File_Mk::Repair_Crc32_Check(const Mk_Crc32_Check& check, TraceNode* node) {
    // Only the file that the analysis opened is read and copied, never a name found in the data; the offsets are
    // those of a single file read directly.
    if (Is_Sub_Parser || !Per_File_Config || Per_File_Config->File_Names.size() != 1) return;
    const auto add_info = [node](const char* text) {
        if (!node) return;
        auto* info = new TraceInfo();
        info->Construct_Text(text, nullptr, 3);
        node->InfoList.push_back(info);
    };
    const std::uint64_t size = check.Data_End - check.Data_Begin;
    if (size > Repair_Read_Maximum) {
        add_info("Not fixed");
        return;
    }
    vosk::Os_File file;
    if (!file.Open(Per_File_Config->File_Names[0], vosk::Os_File::Access_Read)) return;
    const std::uint64_t file_size = file.Get_Size();
    if (file_size == vosk::Os_File::No_Value || check.Data_End > file_size ||
        check.Data_Begin > static_cast<std::uint64_t>(INT64_MAX) ||
        !file.Seek(static_cast<std::int64_t>(check.Data_Begin)))
        return;
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(size));
    if (file.Read_Bytes(covered.data(), covered.size()) != covered.size()) return;
    file.Close();

    std::uint8_t byte = 0;
    const std::uint64_t bit = Crc32_Find_Single_Bit_Error(covered.data(), size, check.Expected, byte);
    if (bit == No_Value) return;
    byte ^= static_cast<std::uint8_t>(1u << (bit % 8));
    add_info(Write_Repaired_Bytes(check.Data_Begin + bit / 8, &byte, 1) ? "Fixed" : "Not fixed");
}

bool File_Mk::Write_Repaired_Bytes(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t size) {
    if (!Per_File_Config || Per_File_Config->File_Names.size() != 1 || Per_File_Config->File_Names[0].empty())
        return false;
    return Write_Fixed_File_Copy(offset, bytes, size);
}

void File_Mk::Abandon_Crc32_And_Jump(std::uint64_t offset) {
    // The jump gives back the held bytes, which the helper may still be reading (a jump from inside a block).
    Abandon_Crc32_Checks();
    Resync_After_Jump();
    Jump_To_Offset(offset);
}

void File_Mk::Abandon_Crc32_Checks() {
    Finish_Crc32_Ahead();
    for (std::uint64_t index = 0; index < Crc32_Checks.size(); ++index) {
        Mk_Crc32_Check& check = Crc32_Checks[index];
        if (check.Data_End == 0) continue;
        if (Trace_Level != 0)
            Replace_Trace_Info_Text(Get_Level_Trace_Node(index), Not_Tested_Text(index, check.Expected), "Not tested");
        check.Data_End = 0;
    }
    Crc32_Checks.clear();
    Crc32_Fed_Up_To = 0;
}

} // namespace orbicle
