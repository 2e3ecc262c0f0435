// The buffer core and the element loop: blocks in, kept tails, hashing and decryption of the input, passes over
// the held bytes, and the steps that drive a parser through synchronisation, file header, element headers and
// payloads.
//
// This is the hot path of every analysis: a block is parsed in place unless a tail must be kept, nothing is
// allocated per element, and element headers and payloads are never copied.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"
#include "framework/Saved_Bytes_Blocks.h"

#include "Byte_Scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint64_t Sixteen_MiB = 0x1000000;
constexpr std::uint64_t Error_Budget_Block = 0x4000; // buffers above this size get one error per 8 KiB

// a - b, or 0 when b is larger.
constexpr std::uint64_t Minus_Or_Zero(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// a + b, or all ones when the sum does not fit.
constexpr std::uint64_t Plus_Or_Max(std::uint64_t a, std::uint64_t b) {
    return a > No_Value - b ? No_Value : a + b;
}

// One line of "file_subfile_ids_set": the id of a level above the parser, its width and its format.
struct Sub_File_Id_Line {
    std::uint64_t Id = 0;
    std::uint8_t Width = 0;
    std::uint8_t Format = 0;
};

// The lines of a "file_subfile_ids_set" text. The last text read is remembered with its lines: every parser tried
// on a file opens its input with the same text, which is then read once instead of once per trial.
const std::vector<Sub_File_Id_Line>& Sub_File_Id_Lines(const vosk::WideString& text) {
    thread_local vosk::WideString last_text;
    thread_local std::vector<Sub_File_Id_Line> last_lines;
    if (text == last_text) return last_lines;
    vosk::WideStringTable ids;
    ids.Set_Separator(0, u"\r\n");
    ids.Set_Separator(1, u",");
    ids.Split_Text(text);
    last_lines.clear();
    for (std::size_t line = 0; line < ids.size(); ++line)
        last_lines.push_back({ids[line].Get_Item(0).Parse_Int64u(), ids[line].Get_Item(1).Parse_Int8u(),
                              ids[line].Get_Item(2).Parse_Int8u()});
    last_text = text;
    return last_lines;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Input start and blocks

void File__Analyze::Open_Input(std::uint64_t source_size) {
    Source_Size = source_size;
    Element_Stack[0].End_Offset = source_size;
    if (Per_File_Config && Per_File_Config->Demux_Off) Demux_Option = 0;
    Start_Input(source_size);
    if (Source_Size != No_Value && Source_Offset > Source_Size) {
        Reject_Parser();
        return;
    }
    if (Goto_Offset != No_Value) {
        Resync_After_Jump();
        Goto_Offset = No_Value;
    }

    Global_Config& global = Global_Config::Instance();
    const std::int64_t maximum_offset = global.Get_FormatDetection_MaximumOffset();
    if (maximum_offset != 0) Detection_Limit = static_cast<std::uint64_t>(maximum_offset);
    // An analysis with a limit of its own (the inner analysis of a CD-XA file) leaves the process-wide one alone.
    const std::uint64_t own_limit = Per_File_Config ? Per_File_Config->Get_File_FormatDetection_MaximumOffset() : 0;
    if (own_limit != 0) Detection_Limit = own_limit;

    if (Per_File_Config) {
        Analysis_Config& config = *Per_File_Config;
        config.Set_File_ParseSpeed(global.Get_ParseSpeed(), true);
        if (config.Get_File_IsSub()) Is_Sub_Parser = true;
        if (!Is_Sub_Parser && (Demux_Level_Mask & 1) && config.Get_File_Demux_Unpacketize()) {
            if (!(Demux_Level_Mask & 2)) Demux_Level_Mask = 2;
            Frame_Check_Active = 1;
        }
    }
    Quick_Parse_Done = Parse_Speed() >= 1;

    if (Stream_Id_Count >= 1 && Stream_Id_Count <= Stream_Id_Capacity && (Value_Origin == 1 || Stream_Id_Mode == 1))
        Stream_Ids[Stream_Id_Count - 1] = No_Value;

    if (!Is_Sub_Parser && Per_File_Config) {
        // "file_subfile_ids_set": the ids of the levels above this parser, one line each (id, width, format).
        // Most analyses set none: the lines are read only for a text (every trial of a parser opens its input).
        const vosk::WideString subfile_ids = Per_File_Config->Get_File_SubFile_IDs();
        static const std::vector<Sub_File_Id_Line> no_lines;
        const std::vector<Sub_File_Id_Line>& ids = subfile_ids.empty() ? no_lines : Sub_File_Id_Lines(subfile_ids);
        const std::uint64_t lines = ids.size();
        if (lines >= 1 && lines <= Stream_Id_Capacity - 2) {
            Stream_Id_Count = lines + 1;
            Stream_Ids[lines] = Value_Origin == 1 ? No_Value : Stream_Ids[0];
            Stream_Id_Widths[lines] = Stream_Id_Widths[0];
            Stream_Id_Formats[lines] = Stream_Id_Formats[0];
            for (std::uint64_t line = 0; line < lines; ++line) {
                Stream_Ids[line] = ids[line].Id;
                Stream_Id_Widths[line] = ids[line].Width;
                Stream_Id_Formats[line] = ids[line].Format;
            }
        }
        if (!Per_File_Config->TimeCode_Report_Store) {
            vosk::WideString output = global.Get_Inform_Name();
            if (output.Convert_To_Lower() == u"timecodexml")
                Per_File_Config->TimeCode_Report_Store =
                    std::make_unique<std::map<std::string, Timecode_Stream_Record>>();
        }
    }
}

void File__Analyze::Set_Source_Offset(std::uint64_t offset) {
    if (offset == No_Value) return;
    Source_Offset = offset - Saved_Bytes_Size;
    Goto_Offset = No_Value;
}

// Copies count bytes into the start of Saved_Bytes (the source may lie inside Saved_Bytes).
void File__Analyze::Keep_Bytes(const std::uint8_t* from, std::uint64_t count) {
    if (count > Saved_Bytes_Capacity) {
        // Room for the tail only: the buffer grows by at least Saved_Bytes_Minimum when more arrives. Most tails
        // are kept by the candidates of a format probe that reject the next block, and a larger block here cost
        // each of them its filling by the allocator and fresh pages.
        std::uint64_t capacity = 0;
        auto bytes = Take_Saved_Bytes_Block(count, capacity);
        std::memcpy(bytes.get(), from, count);
        Give_Back_Saved_Bytes_Block(std::move(Saved_Bytes), Saved_Bytes_Capacity);
        Saved_Bytes = std::move(bytes);
        Saved_Bytes_Capacity = capacity;
    } else if (count && from != Saved_Bytes.get()) {
        std::memmove(Saved_Bytes.get(), from, count);
    }
    Saved_Bytes_Size = count;
    Forget_Lent_Bytes(); // the bytes are the parser's own now
}

void File__Analyze::Keep_Lent_Bytes() {
    if (!Held_Bytes_Lent) return;
    Keep_Bytes(Buffer_Data, Saved_Bytes_Size);
    Buffer_Data = Saved_Bytes.get();
}

namespace {

// Copies the bytes that a parser holds lent when the buffer fed does not take them where they lie, whichever way
// Feed_Buffer returns: the reader lets go of them after the call.
struct Lent_Bytes_Check {
    File__Analyze& Parser;
    bool Pending;
    ~Lent_Bytes_Check() {
        if (Pending) Parser.Keep_Lent_Bytes();
    }
};

} // namespace

void File__Analyze::Feed_Buffer(const std::uint8_t* data, std::uint64_t size) {
    if (!data) size = 0;
    Analysis_Config* config = Per_File_Config;

    // Held bytes that the reader lent go on where they lie when the new bytes follow them there, in the memory it
    // keeps for them; otherwise they are copied now, while it still keeps them.
    const bool lent_in_place = Held_Bytes_Lent && size != 0 && config && config->Fed_Buffer_Keeper &&
                               config->Fed_Buffer_Keeper == Held_Bytes_Keeper && data == config->Fed_Buffer &&
                               config->Fed_Buffer_Bytes_Before >= Saved_Bytes_Size &&
                               Buffer_Data + Saved_Bytes_Size == data;
    if (Held_Bytes_Lent && !lent_in_place) Keep_Lent_Bytes();
    Lent_Bytes_Check lent_check{*this, lent_in_place};

    // Events held back for a parser and interrupted by a pause go out first.
    if (config && config->Get_Flush_Stopped_Early() && config->Get_Parser_With_Events_Left()) {
        config->Set_Flush_Stopped_Early(false);
        config->Flush_Pending_Events(static_cast<const File__Analyze*>(config->Get_Parser_With_Events_Left()));
        if (config->Get_Flush_Stopped_Early()) return;
    }

    bool parse = true;
    if (size > 0 && Packet_Stamp_At == No_Value) {
        // The frames of a block count from its packet's stamp; held bytes before a waiting stamp go on counting.
        Frames_In_Block = 0;
        Fields_In_Block = 0;
    }
    if (size > 0) {
        const bool at_file_start =
            !Is_Sub_Parser && config && Saved_Bytes_Size == 0 && Source_Offset == config->File_Current_Start_Offset;
        if (at_file_start) {
            const std::uint8_t kinds = static_cast<std::uint8_t>(config->Get_File_Hash() & 0x3F);
            if (kinds) {
                Hasher = std::make_unique<vosk::Digest_Set>(kinds);
                Hashed_Until = Source_Offset + Buffer_Length;
            }
        }
        if (Hasher) {
            const std::uint64_t first_new = Source_Offset + Buffer_Length;
            if (Hashed_Until >= first_new && Hashed_Until - first_new < size) {
                const std::uint64_t skip = Hashed_Until - first_new;
                Hasher->Update(data + skip, size - skip);
                Hashed_Until += size - skip;
            }
        }
        if (at_file_start && !Start_Decryption()) return;
        if (Aes_Key_Schedule) {
            const std::uint64_t end_before = config->File_Current_End_Offset;
            if (!Decrypt_Input(data, size)) return;
            // The padding of the file's last block is no data: the next file's bytes follow the last byte before it.
            const std::uint64_t end_after = config->File_Current_End_Offset;
            if (end_before != No_Value && end_after < end_before && end_before - end_after <= size)
                size -= end_before - end_after;
        }
    }

    // Bytes that are only hashed on the way to a skip target.
    if (Hash_Skip_Until != 0) {
        if (Hash_Skip_Until > Source_Offset + Buffer_Length + size) {
            Source_Offset += size;
            parse = false;
        } else if (Hash_Skip_Until >= Source_Offset && Hash_Skip_Until - Source_Offset <= size) {
            Buffer_Cursor += Hash_Skip_Until - Source_Offset;
            Hash_Skip_Until = 0;
        }
    }

    if (parse && (Status_Word & Status_Finished)) parse = false;

    if (parse && Goto_Offset != No_Value) {
        if (Goto_Offset < Source_Offset) {
            parse = false;
        } else if (Goto_Offset - Source_Offset >= size + Saved_Bytes_Size) {
            Source_Offset += size;
            parse = false;
        }
    }

    bool tail_in_place = false;
    if (parse) {
        if (lent_in_place || (Saved_Bytes_Size != 0 && size != 0 && !Is_Sub_Parser && config &&
                              data == config->Fed_Buffer && Saved_Bytes_Size <= config->Fed_Buffer_Bytes_Before &&
                              std::memcmp(data - Saved_Bytes_Size, Saved_Bytes.get(), Saved_Bytes_Size) == 0)) {
            // The kept tail lies just before the new bytes in the caller's memory (the file's map): the two are
            // parsed there as one block, and the new bytes are not copied behind the tail.
            tail_in_place = true;
            Buffer_Data = data - Saved_Bytes_Size;
            Buffer_Length = Saved_Bytes_Size + size;
            Saved_Bytes_Size = 0;
            Forget_Lent_Bytes();
            lent_check.Pending = false;
        } else if (Saved_Bytes_Size != 0) {
            if (Saved_Bytes_Size + size > Saved_Bytes_Capacity) {
                std::uint64_t capacity =
                    Saved_Bytes_Capacity + std::max({Saved_Bytes_Capacity, size, std::uint64_t(Saved_Bytes_Minimum)});
                auto bytes = Take_Saved_Bytes_Block(capacity, capacity);
                std::memcpy(bytes.get(), Saved_Bytes.get(), Saved_Bytes_Size);
                Give_Back_Saved_Bytes_Block(std::move(Saved_Bytes), Saved_Bytes_Capacity);
                Saved_Bytes = std::move(bytes);
                Saved_Bytes_Capacity = capacity;
            }
            if (size) std::memcpy(Saved_Bytes.get() + Saved_Bytes_Size, data, size);
            Saved_Bytes_Size += size;
            Buffer_Data = Saved_Bytes.get();
            Buffer_Length = Saved_Bytes_Size;
        } else {
            Buffer_Data = data;
            Buffer_Length = size;
        }

        Error_Budget = static_cast<std::int64_t>((Buffer_Length > Error_Budget_Block ? Buffer_Length / 8192 : 2) *
                                                 Error_Budget_Multiplier);
        if (!Must_Synchronise) Element_Stack[Element_Depth].Untrusted = false;

        if (Goto_Offset != No_Value) {
            Buffer_Cursor += Goto_Offset - Source_Offset;
            Goto_Offset = No_Value;
        }
        // The bytes of an element passed by a jump, up to this block (the cursor counts the rest), however the
        // reader reached it: read on, skipped block by block, or by a seek.
        if (Passed_Element_From != No_Value) {
            if (Source_Offset >= Passed_Element_From) Bytes_Consumed_Total += Source_Offset - Passed_Element_From;
            Passed_Element_From = No_Value;
        }

        if (!Is_Sub_Parser && config) {
            if (config->File_Size != 0 && config->File_Size != No_Value)
                config->Set_Read_Progress(static_cast<float>(static_cast<double>(Bytes_Consumed_Total) /
                                                             static_cast<double>(config->File_Size)));
            else if (config->File_Names.size() > 1)
                config->Set_Read_Progress(static_cast<float>(static_cast<double>(config->File_Names_Pos) /
                                                             static_cast<double>(config->File_Names.size())));
        }

        if (Buffer_Length >= Minimum_Buffer_Size ||
            (Source_Size != No_Value && Source_Offset + Buffer_Length == Source_Size))
            while (Run_Pass_Over_Buffer()) {
            }
    }

    // Completion of the digests, or a skip done by reading so that every byte is hashed.
    if (Source_Size != No_Value && Hash_Skip_Until > Source_Size) Hash_Skip_Until = Source_Size;
    if (Hasher) Complete_Hashing();

    // End of data.
    const bool end_held = config && (config->End_Hold || config->Packet_Ready);
    if (!end_held && Source_Size != No_Value &&
        (Goto_Offset == Source_Size || (Goto_Offset == No_Value && Source_Offset + Buffer_Cursor >= Source_Size))) {
        Start_Second_Pass();
        if (Goto_Offset == Source_Size) {
            Goto_Offset = No_Value;
            Run_Finishing();
        }
    }

    if (Goto_Offset != No_Value) {
        if (config && !config->Get_File_IsSeekable()) {
            // Later blocks are skipped up to the target; the held bytes are left behind.
            Source_Offset += Buffer_Length;
            Buffer_Length = Saved_Bytes_Size = Buffer_Cursor = 0;
            Element_Read_Offset = Element_Data_Size = 0;
            Forget_Lent_Bytes();
            lent_check.Pending = false;
            return;
        }
        if (Source_Size != No_Value && Goto_Offset > Source_Size) Goto_Offset = Source_Size;
        Reset_Buffer_State();
        return;
    }

    if (Hash_Skip_Until != 0) {
        Reset_Buffer_State();
        return;
    }
    if (Buffer_Cursor >= Buffer_Length) {
        // A cursor beyond the held bytes becomes a jump; with hashing, one that hashing could not follow by
        // reading (16 MiB or more ahead) too, so that the cursor never runs past the bytes it indexes.
        if (Buffer_Cursor > Buffer_Length) Goto_Offset = Source_Offset + Buffer_Cursor;
        Reset_Buffer_State();
        return;
    }

    // Keep the unparsed tail.
    const std::uint64_t tail = Buffer_Length - Buffer_Cursor;
    if (!Is_Sub_Parser && config && config->Packet_Ready && config->Keep_Caller_Buffer && Buffer_Cursor == 0 &&
        Buffer_Data != Saved_Bytes.get() && !tail_in_place) {
        config->Buffer_Not_Consumed = true;
        return;
    }
    // A tail that ends the buffer fed, in memory the reader keeps for it, stays there: the reader has it just before
    // the bytes it feeds next. Elsewhere (the parser's own copy, bytes it decrypted) it is copied.
    const std::uint8_t* const tail_begin = Buffer_Data + Buffer_Cursor;
    const auto address = [](const std::uint8_t* bytes) { return reinterpret_cast<std::uintptr_t>(bytes); };
    if (!Is_Sub_Parser && config && config->Fed_Buffer_Keeper && !Aes_Key_Schedule && data == config->Fed_Buffer &&
        tail != 0 && address(tail_begin) >= address(data) - config->Fed_Buffer_Bytes_Before &&
        address(tail_begin) + tail == address(data) + size) {
        lent_check.Pending = false;
        Saved_Bytes_Size = tail;
        Shift_Buffer(Buffer_Cursor);
        Buffer_Data = tail_begin;
        Buffer_Length = tail;
        Held_Bytes_Lent = true;
        Held_Bytes_Keeper = config->Fed_Buffer_Keeper;
    } else {
        Keep_Bytes(tail_begin, tail);
        Shift_Buffer(Buffer_Cursor);
        Buffer_Data = Saved_Bytes.get();
        Buffer_Length = tail;
    }

    if (Buffer_Length > Maximum_Element_Size) {
        if ((Status_Word & Status_Accepted) && config && (config->Get_File_Hash() & 0x3F) && Hasher) {
            Reset_Buffer_State();
            Hash_Skip_Until = Source_Size;
        } else {
            Run_Finishing();
        }
    }
}

// Moves the positions that refer to the held bytes after the first c of them were consumed; the bytes themselves
// were moved by the caller.
void File__Analyze::Shift_Buffer(std::uint64_t c) {
    if (Source_Offset > No_Value - c) c = No_Value - Source_Offset;
    if (c == 0) return;

    if (c >= Timing_Current.Applies_Until && Timing_Next.DTS != No_Value) {
        Timing_Current = Timing_Next;
        Timing_Next.Reset();
    }
    // Every byte before the packet of a waiting stamp is consumed: what begins from here on is the packet's.
    if (Packet_Stamp_At != No_Value) {
        if (c >= Packet_Stamp_At)
            Take_Packet_Stamp();
        else
            Packet_Stamp_At -= c;
    }

    const double ratio = Sub_Copy_Buffer && Buffer_Length
                             ? static_cast<double>(Sub_Copy_Size) / static_cast<double>(Buffer_Length)
                             : 1.0;
    const std::uint64_t scaled = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::llround(static_cast<double>(c) * ratio)), Sub_Copy_Size);
    if (Sub_Copy_Buffer && scaled) {
        std::memmove(Sub_Copy_Buffer.get(), Sub_Copy_Buffer.get() + scaled, Sub_Copy_Size - scaled);
        Sub_Copy_Size -= scaled;
    }

    Buffer_Length -= std::min(c, Buffer_Length);
    Source_Offset += c;
    for (std::uint64_t* position : {&Buffer_Cursor_Saved, &Timing_Current.Applies_Until, &Timing_Next.Applies_Until})
        if (*position != No_Value && *position >= c) *position -= c;

    // Offset map: the entries before the first piece that still begins in the held bytes are dropped.
    const std::size_t count = Offset_Map_Buffer.size();
    if (count != 0 && Offset_Map_Source.size() == count) {
        const double limit = static_cast<double>(c) * ratio;
        const bool pairs = count % 2 == 0 && Offset_Map_Buffer[0] == Offset_Map_Buffer[1];
        std::size_t first_kept = 0;
        if (pairs) {
            std::size_t i = count;
            while (i >= 2) {
                i -= 2;
                if (Offset_Map_Buffer[i] > c) {
                    Offset_Map_Buffer[i] -= c;
                    Offset_Map_Buffer[i + 1] -= std::min(c, Offset_Map_Buffer[i + 1]);
                    continue;
                }
                const auto half = static_cast<std::uint64_t>(std::llround(static_cast<double>(c) * ratio * 0.5));
                for (std::size_t j = i; j < i + 2; ++j) {
                    Offset_Map_Source[j] += half - Offset_Map_Buffer[j];
                    Offset_Map_Buffer[j] = 0;
                }
                first_kept = i;
                break;
            }
        } else {
            std::size_t i = count;
            while (i >= 1) {
                --i;
                if (static_cast<double>(Offset_Map_Buffer[i]) > limit) {
                    Offset_Map_Buffer[i] -= std::min(scaled, Offset_Map_Buffer[i]);
                    continue;
                }
                Offset_Map_Source[i] += scaled - Offset_Map_Buffer[i];
                Offset_Map_Buffer[i] = 0;
                first_kept = i;
                break;
            }
        }
        if (first_kept != 0) {
            Offset_Map_Source.erase(Offset_Map_Source.begin(), Offset_Map_Source.begin() + first_kept);
            Offset_Map_Buffer.erase(Offset_Map_Buffer.begin(), Offset_Map_Buffer.begin() + first_kept);
            if (Offset_Map_Index != No_Value) Offset_Map_Index -= std::min<std::uint64_t>(first_kept, Offset_Map_Index);
        }
    }

    Buffer_Cursor = 0;
}

void File__Analyze::Complete_Hashing() {
    Analysis_Config* config = Per_File_Config;
    if (!config) return;
    const std::uint64_t end =
        config->File_Current_End_Offset != No_Value ? config->File_Current_End_Offset : Source_Size;
    if (end != No_Value && Hashed_Until >= end && (Status_Word & Status_Accepted)) {
        const std::uint32_t kinds = config->Get_File_Hash() & 0x3F;
        const bool list = config->File_Names.size() > 1;
        for (unsigned kind = 0; kind < vosk::Digest_Kind_Count; ++kind) {
            if (!(kinds & (1u << kind))) continue;
            vosk::WideString digest;
            digest.Decode_Utf8(Hasher->Finish_Hex(kind));
            if (digest.empty()) continue;
            const std::string name =
                (list ? std::string("Source_List_") : std::string()) + vosk::Get_Digest_Name(kind) + "_Generated";
            if (config->File_Names_Pos <= 1) {
                if (Query_Field_By_Name_Ref(StreamKind::General, 0, name.c_str()) == digest)
                    Clear_Field_By_Name(StreamKind::General, 0, name.c_str());
                Set_Field_Options(StreamKind::General, 0, name.c_str(), "N NT");
            }
            Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), digest);
        }
        Hasher.reset();
        return;
    }

    // Not complete: a forward move of less than 16 MiB is done by reading instead of seeking.
    const std::uint64_t held_end = Source_Offset + Buffer_Length;
    if (Goto_Offset == No_Value) {
        if (Buffer_Cursor >= Buffer_Length && Buffer_Cursor - Buffer_Length < Sixteen_MiB && Hashed_Until >= held_end) {
            Hash_Skip_Until = Source_Offset + Buffer_Cursor;
            Buffer_Cursor = Buffer_Length;
        }
    } else if (Goto_Offset > Hashed_Until && Goto_Offset - Hashed_Until < Sixteen_MiB) {
        Hash_Skip_Until = Goto_Offset;
        Goto_Offset = Hashed_Until;
    }
}

// Decryption of the input: AES-128-CBC with PKCS #7 padding, one segment per file of a sequence, the chaining
// value starting at the sequence number of the file.
bool File__Analyze::Start_Decryption() {
    Analysis_Config& config = *Per_File_Config;
    if (config.Get_File_Encryption_Format() != 1 || config.Get_File_Encryption_Method() != 1 ||
        config.Get_File_Encryption_Mode() != 1 || config.Get_File_Encryption_Padding() != 1)
        return true;
    const std::string key = config.Get_File_Encryption_Key();
    const std::string vector = config.Get_File_Encryption_InitializationVector();
    const bool by_sequence = vector == "Sequence number";
    if (key.size() != 16 || (!by_sequence && vector.size() != Aes128_Decryptor::Block_Size)) return true;
    Aes_Key_Schedule = std::make_unique<Aes128_Decryptor>(reinterpret_cast<const std::uint8_t*>(key.data()));
    Aes_Iv = std::make_unique<std::uint8_t[]>(Aes128_Decryptor::Block_Size);
    if (!by_sequence) {
        // A given vector is the same for every file.
        std::memcpy(Aes_Iv.get(), vector.data(), Aes128_Decryptor::Block_Size);
        return true;
    }
    // The 128-bit big-endian sequence number: the sequence start plus the index of the file, counted from 0 (the
    // reader counts the file being read from 1).
    std::uint64_t sequence =
        config.Get_File_Encryption_SequenceStart() + (config.File_Names_Pos ? config.File_Names_Pos - 1 : 0);
    for (int i = 15; i >= 8; --i) {
        Aes_Iv[i] = static_cast<std::uint8_t>(sequence);
        sequence >>= 8;
    }
    return true;
}

bool File__Analyze::Decrypt_Input(const std::uint8_t*& data, std::uint64_t size) {
    if (size % Aes128_Decryptor::Block_Size != 0 || size > 0x7FFFFFFF) {
        Reject_Parser();
        return false;
    }
    if (Decrypted_Capacity < size) {
        Decrypted_Buffer = std::make_unique<std::uint8_t[]>(size);
        Decrypted_Capacity = size;
    }
    if (!Aes_Key_Schedule->Decrypt_Cbc(data, Decrypted_Buffer.get(), size, Aes_Iv.get())) {
        Reject_Parser();
        return false;
    }
    data = Decrypted_Buffer.get();

    Analysis_Config& config = *Per_File_Config;
    const std::uint64_t end = config.File_Current_End_Offset;
    if (end != No_Value && Source_Offset + Buffer_Length + size >= end) {
        // PKCS #7: the last byte n (1 to 16) is the padding length, and the last n bytes all equal n.
        const std::uint8_t n = data[size - 1];
        bool valid = n >= 1 && n <= 16 && n <= end && n <= size;
        for (std::uint64_t i = 0; valid && i < n; ++i)
            valid = data[size - 1 - i] == n;
        // The size of the file being read (the reader counts it from 1) loses the padding.
        const std::uint64_t index = config.File_Names_Pos ? config.File_Names_Pos - 1 : 0;
        if (valid && index < config.File_Sizes.size()) {
            if (config.File_Sizes[index] < n)
                valid = false;
            else
                config.File_Sizes[index] -= n;
        }
        if (!valid) {
            Reject_Parser();
            return false;
        }
        config.File_Current_End_Offset -= n;
        if (Source_Size != No_Value && Source_Size >= n) {
            Source_Size -= n;
            Element_Stack[0].End_Offset = Source_Size;
        }
        if (config.File_Size != No_Value && config.File_Size >= n) config.File_Size -= n;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Passes

bool File__Analyze::Run_Pass_Over_Buffer() {
    while (File_Header_Pending) {
        if (!Run_File_Header_Step() || (Status_Word & Status_Finished) || Goto_Offset != No_Value) {
            Bytes_Consumed_Total += std::min(Buffer_Cursor, Buffer_Length);
            return false;
        }
    }

    Element_Data_Size = Buffer_Length;
    Element_Read_Offset = 0;
    Element_Stack[Element_Depth].Waiting = false;
    Parse_Whole_Buffer();
    if (Element_Stack[Element_Depth].Waiting) {
        Bytes_Consumed_Total += Buffer_Cursor;
        return false;
    }
    Buffer_Cursor += Element_Read_Offset;
    Element_Read_Offset = 0;

    if (((Status_Word & Status_Finished) && !Must_Continue) || Buffer_Cursor > Buffer_Length ||
        Goto_Offset != No_Value || Is_Paused()) {
        Bytes_Consumed_Total += Buffer_Cursor;
        return false;
    }

    while (Buffer_Cursor < Buffer_Length) {
        const std::uint64_t cursor = Buffer_Cursor;
        const std::uint64_t depth = Element_Depth;
        if (!Run_Element_Step()) break;
        // An element of no bytes that opened nothing would be read again forever.
        if (Buffer_Cursor == cursor && Element_Depth == depth) break;
    }
    Bytes_Consumed_Total += Buffer_Cursor;

    // A jump inside the held bytes continues on them without asking the reader.
    if (Goto_Offset == No_Value && Hash_Skip_Until >= Source_Offset &&
        Hash_Skip_Until - Source_Offset < Buffer_Length && Hash_Skip_Until != 0) {
        Goto_Offset = Hash_Skip_Until;
        Hash_Skip_Until = 0;
    }
    if (Goto_Offset != No_Value && Goto_Offset >= Source_Offset && Goto_Offset - Source_Offset < Buffer_Length) {
        const std::uint64_t kept = Source_Offset + Buffer_Length - Goto_Offset;
        Keep_Bytes(Buffer_Data + (Goto_Offset - Source_Offset), kept);
        Source_Offset += Buffer_Length - kept;
        Buffer_Data = Saved_Bytes.get();
        Buffer_Length = kept;
        Buffer_Cursor = 0;
        Goto_Offset = No_Value;
        return !Is_Paused();
    }

    if (Is_Paused()) return false;
    Finish_Buffer();

    if (!Is_Sub_Parser && !Quick_Parse_Done && Parse_Speed() < 1 && Count_Streams(StreamKind::General) != 0) {
        Element_Stack[Element_Depth].Waiting = false;
        Check_Quick_Parse_Progress();
        if ((Goto_Offset != No_Value && Goto_Offset > Source_Offset + Buffer_Cursor) ||
            ((Status_Word & Status_Finished) && !Must_Continue))
            Quick_Parse_Done = true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Element loop

bool File__Analyze::Run_File_Header_Step() {
    if (!(Status_Word & Status_Accepted) && !Test_File_Header()) {
        if ((Status_Word & Status_Finished) ||
            (Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size))
            Reject_Parser();
        return false;
    }
    Consume_File_Header_Bytes();

    if (Is_Paused()) return false;
    Element_Data_Size = Minus_Or_Zero(Buffer_Length, Buffer_Cursor);
    Push_Element_Named("File Header");
    Read_File_Header();
    if (Element_Read_Offset == 0 && !(Status_Word & Status_Finished)) Suppress_Element();
    Pop_Element();

    if (Status_Word & Status_Finished) {
        Request_Finish();
        return false;
    }
    Element_Level& level = Element_Stack[Element_Depth];
    if (level.Waiting || level.Untrusted) {
        Clear_Node(level);
        Element_Read_Offset = 0;
        return false;
    }
    Consume_File_Header_Bytes();
    File_Header_Pending = false;
    return true;
}

// What a file-header operation consumed: the cursor moves past it, or, when it runs past the held bytes, the
// parse continues there after a jump.
void File__Analyze::Consume_File_Header_Bytes() {
    if (Buffer_Length != 0 && Element_Read_Offset > Buffer_Length - std::min(Buffer_Cursor, Buffer_Length)) {
        Goto_Offset = Read_Position();
    } else {
        // With nothing held, a cursor past the end becomes a jump at the end of the block.
        Buffer_Cursor += Element_Read_Offset;
    }
    Element_Read_Offset = 0;
}

bool File__Analyze::Run_Element_Step() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if (position >= Element_Stack[Element_Depth].End_Offset) {
        while (Element_Depth > 0 && position >= Element_Stack[Element_Depth].End_Offset)
            Pop_Element();
        if (position == Source_Size) return false;
    }

    if (Must_Synchronise) {
        do {
            if (!Run_Sync_Step()) return false;
        } while (!In_Sync);
    } else if (Buffer_Cursor + Bytes_Consumed_Total >= Frame_Check_From) {
        if (Frame_Check_Active && !Is_Frame_Complete()) {
            Frame_Check_Offset -= static_cast<std::int64_t>(Buffer_Cursor);
            return false;
        }
        if (Is_Paused()) return false;
    }

    if (!Offset_Map_Buffer.empty()) {
        std::uint64_t index = Offset_Map_Index == No_Value ? 0 : Offset_Map_Index;
        while (index < Offset_Map_Buffer.size() && Offset_Map_Buffer[index] < Buffer_Cursor)
            ++index;
        if ((index >= Offset_Map_Buffer.size() || Offset_Map_Buffer[index] != Buffer_Cursor) && index > 0) --index;
        Offset_Map_Index = index;
    }

    if (!Run_Header_Step() || !Run_Payload_Step()) return false;

    Last_Sync_Position = Buffer_Cursor + Bytes_Consumed_Total;
    if (Conformance) Flush_Frame_Conformance(false);
    return true;
}

bool File__Analyze::Quick_Parse_Check() {
    if (Quick_Parse_Done || Parse_Speed() >= 1 || Goto_Offset != No_Value) return false;
    Element_Stack[Element_Depth].Waiting = false;
    Check_Quick_Parse_Progress();
    if ((Goto_Offset != No_Value && Goto_Offset > Source_Offset + Buffer_Cursor) ||
        ((Status_Word & Status_Finished) && !Must_Continue)) {
        Quick_Parse_Done = true;
        return true;
    }
    return false;
}

bool File__Analyze::Run_Header_Step() {
    if (Buffer_Cursor >= Buffer_Length) return false;

    // The step opens two levels; the stack holds 64.
    if (Pending_Level_Skips != 0 || Element_Depth >= Element_Stack_Size - 2) {
        Mark_Data_Untrusted("Too many nested elements");
        Buffer_Cursor = Buffer_Length;
        Element_Read_Offset = Element_Data_Size = 0;
        return false;
    }

    Element_Level& parent = Element_Stack[Element_Depth];
    Element_Data_Size = Minus_Or_Zero(parent.End_Offset, Source_Offset + Buffer_Cursor);
    Element_Read_Offset = 0;
    if (!Test_Element_Header()) {
        Quick_Parse_Check();
        return false;
    }
    if (Element_Read_Offset > 0) {
        const std::uint64_t consumed = Element_Read_Offset;
        Element_Read_Offset = 0;
        if (consumed >= Buffer_Length - Buffer_Cursor) {
            Jump_To_Offset(Plus_Or_Max(Source_Offset + Buffer_Cursor, consumed));
            return false;
        }
        Buffer_Cursor += consumed;
    }

    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    Element_Data_Size = Minus_Or_Zero(parent.End_Offset, position);
    parent.Untrusted = false;
    if (Element_Data_Size > Buffer_Length - Buffer_Cursor) {
        Element_Data_Size = Buffer_Length - Buffer_Cursor;
        parent.Extent_Complete = false;
    } else {
        parent.Extent_Complete = true;
    }
    if (Element_Data_Size == 0) return false;

    if (Packet_Stamp_At != No_Value && Buffer_Cursor >= Packet_Stamp_At) Take_Packet_Stamp();
    Push_Element();
    Header_Level = Element_Depth;
    Push_Element_Named("Header");
    Read_Element_Header();

    Element_Level& element = Element_Stack[Header_Level];
    Element_Level& header = Element_Stack[Element_Depth];
    if (header.Untrusted) {
        header.Untrusted = false;
        element.Code = 0;
        if (Trace_Level != 0) Set_Node_Title(element, "Problem");
        if (Must_Synchronise) {
            Element_Read_Offset = 1;
            Set_Header_Size(1);
            In_Sync = false;
        } else if (Blocks_Are_Whole) {
            Set_Header_Size(Buffer_Length - Buffer_Cursor);
        } else {
            Set_Header_Size(Minus_Or_Zero(Element_Stack[Header_Level - 1].End_Offset, position));
        }
    }

    const bool whole_held = element.End_Offset != No_Value && element.End_Offset <= Source_Offset + Buffer_Length;
    if (!header.Waiting && (Blocks_Are_Whole || !Payload_Must_Be_Whole || whole_held) && Goto_Offset == No_Value &&
        !Is_Paused()) {
        header.Extent_Complete = true;
        const std::uint64_t header_size = Element_Read_Offset;
        if (Trace_Active) Finish_Header_Nodes(header_size);
        if (element.End_Offset < position + header_size) element.End_Offset = position + header_size;
        Element_Data_Size = Minus_Or_Zero(element.End_Offset, position + header_size);
        Header_Size = header_size;
        Buffer_Cursor += header_size;
        Element_Read_Offset = 0;
        const std::uint64_t held = Minus_Or_Zero(Buffer_Length, Buffer_Cursor);
        if (Element_Data_Size > held) {
            Element_Data_Size = held;
            element.Extent_Complete = false;
        }
        Pop_Element();
        return true;
    }

    header.Waiting = true;
    Pop_Element();
    Pop_Element();
    return false;
}

bool File__Analyze::Run_Payload_Step() {
    Payload_Has_Children = false;
    Element_Level& element = Element_Stack[Element_Depth];
    if (!element.Untrusted) {
        Current_Element_Code = element.Code;
        Read_Element_Payload();
        Bit_Reader.Detach();
        Bit_Reader_Start_Bits = 0;
        Bit_Reader_Le.Attach_Buffer(nullptr, 0);
        const std::uint64_t payload = Payload_Has_Children ? Element_Read_Offset : Element_Data_Size;
        if (Timing_Current.Applies_Until != No_Value && Buffer_Cursor + payload >= Timing_Current.Applies_Until) {
            Frame_Count_Before = Frame_Count;
            Field_Count_Before = Field_Count;
            if (Timing_Next.DTS != No_Value) {
                Timing_Current = Timing_Next;
                Timing_Next.Reset();
                Frames_In_Block = 0;
            }
        }
        if (Element_Stack[Element_Depth].Waiting) {
            Pop_Element();
            Buffer_Cursor -= std::min(Header_Size, Buffer_Cursor);
            return false;
        }
        Element_Stack[Element_Depth].Extent_Complete = true;
        if (!Payload_Has_Children && Payload_Must_Be_Whole && Element_Read_Offset < Element_Data_Size)
            Element_Read_Offset = Element_Data_Size;
    }

    const bool finished = (Status_Word & Status_Finished) && !Must_Continue;
    if (Goto_Offset == No_Value && !finished && Hash_Skip_Until == 0) {
        std::uint64_t length = Element_Read_Offset;
        if (!Payload_Has_Children) {
            const Element_Level& current = Element_Stack[Element_Depth];
            if (Buffer_Length != 0 && !Hasher) {
                const std::uint64_t end = current.End_Offset;
                if (end == No_Value) {
                    // No declared end: the payload is what is available.
                } else if (end >= Source_Offset + Buffer_Cursor && end - Source_Offset <= Buffer_Length) {
                    Element_Read_Offset = std::max(Element_Read_Offset, end - Source_Offset - Buffer_Cursor);
                } else if (!(Status_Word & Status_Finished)) {
                    const std::uint64_t from = Source_Offset + Buffer_Cursor;
                    if (end == Source_Size && Is_Accepted() && !Is_Sub_Parser && !Must_Continue) {
                        // The element runs to the end of the source: the cursor goes there, and the parse ends
                        // with the element's bytes counted.
                        Buffer_Cursor = end - Source_Offset;
                    } else {
                        Jump_To_Offset(end);
                        if (Goto_Offset == end) Passed_Element_From = from;
                    }
                    Pop_Element();
                    return false;
                }
            }
            length = std::max(Element_Data_Size, Element_Read_Offset);
        }
        Buffer_Cursor += length;
        Header_Size = Element_Data_Size = Element_Read_Offset = 0;
        if (Is_Paused()) {
            if (!Payload_Has_Children) Pop_Element();
            return false;
        }
        Pass_Suppression_To_Parent();
        if (!Payload_Has_Children) Pop_Element();
        Element_Stack[Element_Depth].Untrusted = false;
        return !Quick_Parse_Check();
    }

    if (!Payload_Has_Children) Pop_Element();
    Buffer_Cursor +=
        Payload_Has_Children || Element_Read_Offset >= Element_Data_Size ? Element_Read_Offset : Element_Data_Size;
    Header_Size = Element_Data_Size = Element_Read_Offset = 0;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File__Analyze::Run_Sync_Step() {
    if (In_Sync) {
        if (!Is_Sub_Parser) Last_Sync_Position = Buffer_Cursor + Bytes_Consumed_Total;
        if (!Check_Sync_Step()) return false;
        return In_Sync;
    }

    if (!(Status_Word & Status_Filled) && Buffer_Cursor + Bytes_Consumed_Total >= Detection_Limit_Full) {
        Resync_After_Jump();
        Jump_From_End(0);
        return false;
    }

    if (Find_Sync()) {
        Note_Synchronised();
        if (Is_Paused()) return false;
        return Check_Sync_Step();
    }
    if (Status_Word & Status_Finished) {
        Request_Finish();
    } else if (!Is_Sub_Parser && !(Status_Word & Status_Accepted) &&
               Buffer_Cursor + Bytes_Consumed_Total >= Detection_Limit) {
        Reject_Parser();
    }
    return false;
}

// Bookkeeping of a successful Find_Sync.
void File__Analyze::Note_Synchronised() {
    In_Sync = true;
    const std::uint64_t position = Buffer_Cursor + Bytes_Consumed_Total;
    if (!Is_Sub_Parser) {
        if (Resync_Pending)
            Resync_Pending = false;
        else if (!Sync_Search_Interrupted)
            Out_Of_Sync_Bytes += Minus_Or_Zero(position, Last_Sync_Position);
        Last_Sync_Position = position;
    }
    Sync_Search_Interrupted = false;
    if (First_Sync_Offset == No_Value) {
        Begin_Synced_Parsing();
        Bytes_Before_First_Sync += position;
        First_Sync_Offset = Source_Offset + Buffer_Cursor;
    }
}

bool File__Analyze::Frame_Check_Or_Pause_Stops() {
    if (In_Sync && Buffer_Cursor + Bytes_Consumed_Total >= Frame_Check_From) {
        if (Frame_Check_Active && !Is_Frame_Complete()) {
            Frame_Check_Offset -= static_cast<std::int64_t>(Buffer_Cursor);
            return true;
        }
        if (Is_Paused()) return true;
    }
    return false;
}

bool File__Analyze::Check_Sync_Step() {
    if (!Check_Sync()) return false;
    if (Frame_Check_Or_Pause_Stops()) return false;

    if (Timing_Current.Applies_Until != No_Value && Buffer_Cursor >= Timing_Current.Applies_Until &&
        Timing_Next.DTS != No_Value) {
        Timing_Current = Timing_Next;
        Timing_Next.Reset();
    }

    if (!In_Sync) {
        Element_Stack[Element_Depth].Extent_Complete = true;
        Mark_Data_Untrusted("Synchronization lost");
        Close_All_Levels();
    } else if (!Is_Sub_Parser) {
        Last_Sync_Position = Buffer_Cursor + Bytes_Consumed_Total;
    }
    if (In_Sync) return true;

    if (!Find_Sync()) {
        if (Status_Word & Status_Finished) {
            Request_Finish();
        } else if (!Is_Sub_Parser && First_Sync_Offset == No_Value && !(Status_Word & Status_Accepted) &&
                   Buffer_Cursor + Bytes_Consumed_Total >= Plus_Or_Max(Detection_Limit, Last_Sync_Position)) {
            Reject_Parser();
        }
        return false;
    }
    Note_Synchronised();
    if (Is_Paused()) return false;
    if (!Check_Sync()) return false;
    return !Frame_Check_Or_Pause_Stops();
}

// ---------------------------------------------------------------------------------------------------------------
// Second pass, start codes and frame times

void File__Analyze::Start_Second_Pass() {
    if (!Needs_Second_Pass()) return;
    Unsuppress_Element();
    Close_All_Levels();
    while (Element_Depth < Resume_Level && Element_Depth < Element_Stack_Size - 1) {
        Push_Element_Named("Restarting parsing...");
        Mark_Element_As_Container();
    }
    if (!Resume_Codes.empty()) {
        const std::uint64_t levels =
            std::min<std::uint64_t>({Resume_Level + 1, Resume_Codes.size(), Resume_Ends.size(), Element_Stack_Size});
        for (std::uint64_t level = 0; level < levels; ++level) {
            Element_Stack[level].Code = Resume_Codes[level];
            Element_Stack[level].End_Offset = Resume_Ends[level];
        }
        Resume_Codes.clear();
        Resume_Ends.clear();
        Resume_Level = 0;
    }
    if (Goto_Offset == No_Value) Goto_Offset = Resume_Offset;
}

bool File__Analyze::Find_Start_Code(bool leading_zero) {
    const std::uint64_t needed = leading_zero ? 4 : 3;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < needed) return false;
    const std::uint64_t start = Buffer_Cursor;
    const std::uint8_t* end = Buffer_Data + Buffer_Length;
    const std::uint8_t* found = vosk::Find_Start_Code_Prefix(Buffer_Data + Buffer_Cursor, end);
    if (found != end) {
        Buffer_Cursor = static_cast<std::uint64_t>(found - Buffer_Data);
        if (leading_zero && Buffer_Cursor > start && Buffer_Data[Buffer_Cursor - 1] == 0) --Buffer_Cursor;
        return true;
    }
    Buffer_Cursor = Buffer_Length - (leading_zero ? 3 : 2);
    return false;
}

void File__Analyze::Trace_Frame_Times(std::int64_t ticks, std::uint8_t which) {
    if (Value_Origin == 1 && Stream_Clock_Rate == 0) return;
    if (Trace_Active) {
        if (Timing_Current.DTS != No_Value && Timing_Current.PTS != No_Value) {
            vosk::WideString text = u"DTS ";
            text += vosk::WideString().Format_Duration_Int64u(Timing_Current.DTS / 1000000);
            Trace_ElementInfo_Add_WideString(std::move(text));
        }
        if (Timing_Current.PTS != No_Value) {
            vosk::WideString text = u"PTS ";
            text += vosk::WideString().Format_Duration_Int64u(Timing_Current.PTS / 1000000);
            Trace_ElementInfo_Add_WideString(std::move(text));
        }
        if (Trace_Level >= 1) Trace_ElementInfo_Add_WideString(vosk::Make_WideString_Int64u(Frame_Count));
    }
    if (Stream_Clock_Rate != 0) {
        const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks < 0 ? 0 : ticks) * 1000000000u;
        Timing_Current.Duration = static_cast<std::uint64_t>(scaled / Stream_Clock_Rate);
        if ((which & Frame_Time_PTS) && Timing_Current.PTS != No_Value) Timing_Current.PTS += Timing_Current.Duration;
        if ((which & Frame_Time_DTS) && Timing_Current.DTS != No_Value) Timing_Current.DTS += Timing_Current.Duration;
    }
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;
}

void File__Analyze::Take_Packet_Stamp() {
    if (Packet_Stamp_At == No_Value) return;
    if (Packet_Stamp_Pts != No_Value) Timing_Current.PTS = Packet_Stamp_Pts;
    if (Packet_Stamp_Dts != No_Value) Timing_Current.DTS = Packet_Stamp_Dts;
    Packet_Stamp_Pts = Packet_Stamp_Dts = Packet_Stamp_At = No_Value;
    Frames_In_Block = 0;
    Fields_In_Block = 0;
}

void File__Analyze::Clear_Frame_Times(std::uint8_t which) {
    if (which & Frame_Time_PTS) Timing_Current.PTS = No_Value;
    if (which & Frame_Time_DTS) Timing_Current.DTS = No_Value;
}

void File__Analyze::Copy_Frame_Times(File__Analyze* target, std::uint8_t which) {
    if (!target) return;
    if ((which & Frame_Time_PTS) && Timing_Current.PTS != No_Value) target->Timing_Current.PTS = Timing_Current.PTS;
    if ((which & Frame_Time_DTS) && Timing_Current.DTS != No_Value) target->Timing_Current.DTS = Timing_Current.DTS;
}

void File__Analyze::Set_Frame_Times_From_Ticks(std::int64_t ticks, std::uint8_t which) {
    const std::uint64_t rate = Value_Origin == 1 ? Stream_Clock_Rate : Container_Clock_Rate;
    if (rate == 0) return;
    const std::uint64_t g = std::gcd(rate, 1000000000ull % rate);
    const double time =
        static_cast<double>(1000000000ull / g) * static_cast<double>(ticks) / static_cast<double>(rate / g);
    const auto value = static_cast<std::uint64_t>(std::llround(time));
    if (which & Frame_Time_PTS) Timing_Current.PTS = value;
    if (which & Frame_Time_DTS) Timing_Current.DTS = value;
}

} // namespace orbicle
