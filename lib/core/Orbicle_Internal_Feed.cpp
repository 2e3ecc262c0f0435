// Per-file analysis: buffer feeding, the file-start and feed-offset events, the parser slot and the parser choice
// through the registry.
#include "Base64.h"
#include "core/File__MultipleParsing.h"
#include "core/Orbicle_Internal.h"
#include "core/Parser_Registry.h"
#include "core/Reader__Base.h"
#include "core/readers/Reader_File.h"

#include "config/Event_Records.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace orbicle {

namespace {

// A forward seek target less than this far after the parser's offset is reached by reading on.
constexpr std::uint64_t Seek_Read_On_Window = 0x10000; // 64 KiB

// Ceiling of a decompressed whole input ("input_compressed" zlib): the output buffer grows with the bytes that
// actually come out of the stream, never beyond this.
constexpr std::uint64_t Inflate_Ceiling = 0x4000000; // 64 MiB
constexpr std::uint64_t Inflate_First_Block = 0x10000;

// File_Start_Event (0x00700100).
struct File_Start_Record {
    Event_Record_Header Header;
    std::uint64_t Total_Size;  // all ones when not given
    const char* Name_Local;    // zero-terminated, local code page; null when not given
    const char16_t* Name_Wide; // zero-terminated; null when not given
};
static_assert(sizeof(File_Start_Record) == Event_Size_File_Start);
static_assert(offsetof(File_Start_Record, Total_Size) == 312);
static_assert(offsetof(File_Start_Record, Name_Local) == 320);
static_assert(offsetof(File_Start_Record, Name_Wide) == 328);

// zlib stream inflated into a buffer that grows with the output, up to Inflate_Ceiling. False when the stream is
// not complete zlib data or its output would pass the ceiling.
bool Inflate_Whole(const std::uint8_t* data, std::uint64_t size, std::unique_ptr<std::uint8_t[]>& out,
                   std::uint64_t& out_size) {
    if (size > 0xFFFFFFFFu) return false; // zlib counts input in 32 bits
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::uint64_t capacity = 0;
    out_size = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (out_size == capacity) {
            if (capacity >= Inflate_Ceiling) break;
            const std::uint64_t grown = std::min(std::max(capacity * 2, Inflate_First_Block), Inflate_Ceiling);
            auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
            if (out_size) std::memcpy(bigger.get(), out.get(), out_size);
            out = std::move(bigger);
            capacity = grown;
        }
        stream.next_out = out.get() + out_size;
        stream.avail_out = static_cast<uInt>(capacity - out_size);
        const uInt room = stream.avail_out;
        result = inflate(&stream, Z_NO_FLUSH);
        out_size += room - stream.avail_out;
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break; // truncated input
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

// ---- Parser slot and choice ----

void Orbicle_Internal::Install_Parser(File__Analyze* parser) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    // Events held back for a parser that goes away unaccepted are never sent.
    if (Parser) Config.Discard_Pending_Events(Parser.get());
    Parser.reset(parser);
    Probe_All_Pending = false;
}

bool Orbicle_Internal::Select_Parser_By_Name(const vosk::WideString& name) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Install_Parser(nullptr);
    Install_Parser(Create_Parser_By_Name(name).release());
    return Parser != nullptr;
}

bool Orbicle_Internal::Try_All_Parsers(const vosk::WideString& name) {
    return Run_Parser_Trials(*this, [this, &name] {
        Reader_File* reader;
        {
            vosk::Mutex_Guard guard(Analysis_Lock);
            reader = dynamic_cast<Reader_File*>(Reader.get());
        }
        return reader ? reader->Test_Current_Parser(this, name) : Reader__Base::Result_Not_Accepted;
    });
}

// ---- Events ----

void Orbicle_Internal::Send_File_Start_Event(std::uint64_t total_size, const vosk::WideString* name, bool from_parser) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (File_Start_Sent) return;
    File_Start_Sent = true;

    File_Start_Record record;
    if (from_parser && Parser) {
        Parser->Init_Event_Record(&record, Event_Code_File_Start, sizeof record);
        record.Header.Stream_Id_Depth = 0;
    } else {
        Init_General_Event_Header(&record, Event_Code_File_Start, sizeof record);
    }
    record.Total_Size = total_size;
    std::string local;
    vosk::WideString wide;
    record.Name_Local = nullptr;
    record.Name_Wide = nullptr;
    if (name) {
        local = name->Encode_Local();
        wide = name->Copy_As_Std();
        record.Name_Local = local.c_str();
        record.Name_Wide = wide.c_str();
    }
    Config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
}

// ---- Buffer feeding ----

std::uint64_t Orbicle_Internal::Start_Buffer_Feed(std::uint64_t total_size, const vosk::WideString& name) {
    bool force = false;
    vosk::WideString forced;
    {
        vosk::Mutex_Guard guard(Analysis_Lock);
        if (Config.File_Names.size() < 2 && total_size != No_Value) {
            Config.File_Current_End_Offset = total_size;
            Config.File_Size = total_size;
            if (!Config.File_Sizes.empty()) Config.File_Sizes.back() = total_size;
        }
        if (!Parser) {
            forced = Config.Get_File_ForceParser();
            force = !forced.empty();
        }
    }
    if (force) Select_Parser_By_Name(forced);

    vosk::Mutex_Guard guard(Analysis_Lock);
    if (!Parser) {
        Install_Parser(new File__MultipleParsing());
        Probe_All_Pending = Parser != nullptr;
    }
    if (Parser) {
        Parser->Attach_Analysis(&Config, &Details_Text, &Streams, &Stream_Extras);
        if (!name.empty()) Parser->Source_Name = name;
        Parser->Open_Input(total_size);
    }
    if (name.empty()) Send_File_Start_Event(total_size, nullptr);
    return 1;
}

std::uint64_t Orbicle_Internal::Start_Buffer_Feed_At_Offset(std::uint64_t total_size, std::uint64_t offset) {
    bool has_parser;
    {
        vosk::Mutex_Guard guard(Analysis_Lock);
        if (Config.File_Names.size() < 2 && total_size != No_Value) {
            Config.File_Current_End_Offset = total_size;
            Config.File_Size = total_size;
            if (!Config.File_Sizes.empty()) Config.File_Sizes.back() = total_size;
            if (Parser && !Parser->Query_Field_By_Name_Ref(StreamKind::General, 0, "FileSize").empty())
                Parser->Fill_Field_By_Name(StreamKind::General, 0, "FileSize", vosk::Make_WideString_Int64u(total_size),
                                           true);
        }
        has_parser = Parser != nullptr;
    }
    if (!has_parser || total_size != No_Value) Start_Buffer_Feed(total_size);

    vosk::Mutex_Guard guard(Analysis_Lock);
    if (offset != No_Value && Parser) Parser->Set_Source_Offset(offset);
    if (Parser && Parser->Is_Accepted()) {
        Event_Record_Header record;
        Parser->Init_Event_Record(&record, Event_Code_Start_At_Offset, sizeof record);
        record.Stream_Id_Depth = 0;
        record.Stream_Offset = offset;
        Config.Send_Event(nullptr, &record, sizeof record, vosk::WideString());
    } else {
        // Announces the source only when nothing did before: a parser on trial that seeks before it decides is
        // still reading the source that was announced.
        Send_File_Start_Event(total_size, nullptr, true);
    }
    return 1;
}

// A whole compressed input (option "input_compressed"): decoded, then handed to the parser in one piece. False
// when it could not be decoded; the caller then finishes the parser without data.
bool Orbicle_Internal::Feed_Compressed_Locked(const std::uint8_t* data, std::uint64_t size) {
    const std::uint64_t flags = Global_Config::Instance().Get_Compression_Flags();
    std::string decoded;
    if (flags & Global_Config::Compress_Input_Base64) {
        decoded = vosk::Decode_Base64(std::string(reinterpret_cast<const char*>(data), size));
        data = reinterpret_cast<const std::uint8_t*>(decoded.data());
        size = decoded.size();
    }
    std::unique_ptr<std::uint8_t[]> inflated;
    if (flags & Global_Config::Compress_Input_Zlib) {
        if (size == 0) return true;
        std::uint64_t inflated_size = 0;
        if (!Inflate_Whole(data, size, inflated, inflated_size)) return false;
        data = inflated.get();
        size = inflated_size;
    }
    // The parser was told the size of the coded input; it reads the decoded one, of which it has seen nothing
    // yet.
    Config.File_Size = size;
    Parser->Open_Input(size);
    Parser->Feed_Buffer(data, size);
    return true;
}

std::uint32_t Orbicle_Internal::Feed_Buffer(const std::uint8_t* data, std::uint64_t size) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (!Parser) return 0;
    if (!data) size = 0;

    const std::uint64_t flags = Global_Config::Instance().Get_Compression_Flags();
    if (flags & (Global_Config::Compress_Input_Zlib | Global_Config::Compress_Input_Base64)) {
        // A compressed input must come whole, in one buffer of the announced size.
        if (size == 0 || size != Config.File_Size || !Feed_Compressed_Locked(data, size)) {
            Parser->Run_Finishing();
            return Parser->Status_Word;
        }
    } else {
        Parser->Feed_Buffer(data, size);
    }

    if (Probe_All_Pending && Parser->Is_Accepted()) {
        if (std::unique_ptr<File__Analyze> chosen = static_cast<File__MultipleParsing&>(*Parser).Take_Chosen_Parser()) {
            Parser = std::move(chosen);
            Probe_All_Pending = false;
        }
    }

    // A source that cannot seek: the parser fills with what it has and reads on.
    if (Parser->Goto_Offset != No_Value && !Config.Get_File_IsSeekable()) {
        Parser->Run_Fill();
        Parser->Goto_Offset = No_Value;
    }
    return Parser->Status_Word;
}

void Orbicle_Internal::Make_Handed_Seek_Locked() {
    const Handed_Seek seek = *Seek_Handed_To_Run;
    Seek_Handed_To_Run.reset();
    if (Reader)
        Reader->Seek_Source(this, seek.Method, seek.Value, seek.Id);
    else if (Parser)
        Parser->Request_Seek(seek.Method, seek.Value, seek.Id);
}

std::uint64_t Orbicle_Internal::Get_Seek_Request() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    // Between two buffers of the run: a seek handed over meanwhile is made now.
    if (Seek_Handed_To_Run && !vosk::Is_Let_Go_Around_Call(Analysis_Lock)) Make_Handed_Seek_Locked();
    if (!Parser) return No_Value;
    const std::uint64_t target = Parser->Goto_Offset;
    const std::uint64_t offset = Parser->Source_Offset;
    if (target != No_Value && offset <= target && target - offset < Seek_Read_On_Window) return No_Value;
    return target;
}

bool Orbicle_Internal::Finish_Buffer_Feed() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (!Parser) return false;
    Parser->Finalize_Input();
    if (Config.Packet_Ready) return false;
    if (!Config.Get_File_IsSub() && !Config.Get_File_KeepInfo()) {
        Parser_Name.Decode_Utf8(Parser->Parser_Label);
        Install_Parser(nullptr);
        // The source is done; a source fed next announces itself again.
        File_Start_Sent = false;
    }
    if (Config.File_Names_Pos >= Config.File_Names.size()) {
        Config.Read_Buffer.reset();
        Config.Read_Buffer_Length = 0;
        Config.Read_Buffer_Capacity = 0;
    }
    return true;
}

std::uint32_t Orbicle_Internal::Parse_Next_Packet() {
    Analysis_Lock.Lock();
    bool more = false;
    if (Parser && !Parser->Is_Finished()) {
        if (Reader) {
            Reader__Base* reader = Reader.get();
            int result;
            {
                // Marked before the lock goes: a Close from another thread waits for the reader.
                const Run_Scope running(*this);
                Analysis_Lock.Unlock();
                result = reader->Continue_Parsing(this);
            }
            Analysis_Lock.Lock();
            more = result == Reader__Base::Result_Packet_Ready;
        } else {
            Config.Packet_Ready = false;
            Feed_Buffer(nullptr, 0);
            if (!Config.Packet_Ready) Finish_Buffer_Feed();
            more = Config.Packet_Ready;
        }
    }
    std::uint32_t status = Parser ? Parser->Status_Word : Status_No_Parser;
    if (more) status |= Status_More_Packets;
    Analysis_Lock.Unlock();
    return status;
}

std::uint64_t Orbicle_Internal::Seek_Parser(std::uint64_t method, std::uint64_t value, std::uint64_t id) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (!Parser) return 0;
    return static_cast<std::uint64_t>(Parser->Request_Seek(method, value, id));
}

bool Orbicle_Internal::Set_Parser_Offset(std::uint64_t offset) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (!Parser) return false;
    Parser->Set_Source_Offset(offset);
    return true;
}

void Orbicle_Internal::Reset_Parser_After_Jump() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (Parser) Parser->Resync_After_Jump();
}

void Orbicle_Internal::Recheck_Growing_Source() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (Parser) Parser->Call_Load_Parse_Options();
}

// Files added to a long sequence while it is read: the parser's sequence search goes on from the last name.
void Orbicle_Internal::Rescan_File_Sequence() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    if (Parser) Parser->Detect_File_Sequence(24, vosk::WideString(), false);
}

} // namespace orbicle
