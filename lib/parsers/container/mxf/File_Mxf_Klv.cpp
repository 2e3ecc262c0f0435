// Key prefix search and check, the file-header test, element headers with their BER lengths, clip-wrapped elements
// cut into pieces, and batch headers.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include "config/Analysis_Config.h"
#include "parsers/dv/File_DvDif.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// Accepted at the ninth element whose key prefix is right (SMPTE ST 377-1 allows a run-in before the first key).
constexpr std::uint64_t Sync_Count_Before_Accept = 8;
// SMPTE ST 377-1 bounds the run-in before the header partition pack to 64 KiB. Before acceptance keys are searched
// for up to there only (the elements that follow the first key need no search): key bytes further in (an executable
// that holds a label register, a document about MXF) do not make a file MXF.
constexpr std::uint64_t Longest_Run_In = 0x10000;
// A 16-byte key and the shortest BER length.
constexpr std::uint64_t Key_Size = 16;
// An element above this size is jumped over unless the maximum element size was raised for it.
constexpr std::uint64_t Skip_Threshold = 0x10000000; // 256 MiB
// The buffer-size hint asks for at least this much.
constexpr std::uint64_t Minimum_Buffer_Hint = 0x20000; // 128 KiB

// Key bytes 0-6 (Key_Family) of the families this layer tells apart.
// Key bytes 0-4.
constexpr std::uint64_t Prefix_Item_Or_Essence = 0x060E2B3401;
constexpr std::uint64_t Prefix_Set_Or_Pack = 0x060E2B3402;

// Key bytes 8-15.
constexpr std::uint64_t Low_Open_Incomplete_Header = 0x0D01020101020100;
constexpr std::uint64_t Low_Index_Table_Segment = 0x0D01020101100100;

// Clip offsets are kept in signed members.
constexpr std::uint64_t Largest_Offset = 0x7FFFFFFFFFFFFFFF;

// True when the bytes are the start of the key prefix 06 0E 2B 34 (a key cut by the end of the buffer).
bool Is_Prefix_Start(const std::uint8_t* bytes, std::uint64_t count) {
    static constexpr std::uint8_t Prefix[4] = {0x06, 0x0E, 0x2B, 0x34};
    return count < 4 && std::memcmp(bytes, Prefix, static_cast<std::size_t>(count)) == 0;
}

std::uint64_t Klv_Read_Be(const std::uint8_t* bytes, unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File_Mxf::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    const bool held_to_run_in = !Is_Sub_Parser && !Is_Accepted();
    const auto past_run_in = [&]() {
        if (!held_to_run_in || Source_Offset + Buffer_Cursor <= Longest_Run_In) return false;
        Reject_Parser("Mxf");
        return true;
    };
    while (Buffer_Length - Buffer_Cursor >= 4) {
        const void* found = std::memchr(Buffer_Data + Buffer_Cursor, 0x06, Buffer_Length - Buffer_Cursor - 3);
        if (!found) {
            Buffer_Cursor = Buffer_Length - 3;
            break;
        }
        Buffer_Cursor = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data);
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        if (bytes[1] == 0x0E && bytes[2] == 0x2B && bytes[3] == 0x34) {
            if (past_run_in()) return false;
            if (Is_Sub_Parser && !Is_Accepted()) Accept_Parser();
            return true;
        }
        ++Buffer_Cursor;
    }
    // The bytes of a key cut by the end of the buffer stay for the next buffer.
    while (Buffer_Cursor < Buffer_Length &&
           !Is_Prefix_Start(Buffer_Data + Buffer_Cursor, Buffer_Length - Buffer_Cursor))
        ++Buffer_Cursor;
    past_run_in();
    return false;
}

bool File_Mxf::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Key_Size) return false;
    const std::uint8_t* key = Buffer_Data + Buffer_Cursor;
    if (Klv_Read_Be(key, 4) != Mxf_Key_Prefix) {
        In_Sync = false;
        if (!Is_Accepted()) Mark_Data_Untrusted("Sync");
        return true;
    }
    if (!Is_Accepted()) {
        if (Sync_Count < Sync_Count_Before_Accept)
            ++Sync_Count;
        else
            Accept_Parser();
    }
    if (!In_Sync) return true;

    // Essence elements, fill items and system items go to trace layer 8, so that a layer mask can leave them out.
    const std::uint64_t middle = Klv_Read_Be(key + 4, 8);
    const std::uint64_t tail = Klv_Read_Be(key + 12, 3);
    std::uint64_t layer = 0;
    switch (middle) {
    case 0x010201010D010301: // essence element, version 1
        layer = 8;
        break;
    case 0x0101010203010210: // fill item, version 2
        layer = key[12] == 0x01 ? 8 : 0;
        break;
    case 0x020501010D010301:
        layer = tail == 0x040101 ? 8 : 0;
        break;
    case 0x024301010D010301:
        layer = tail == 0x040102 ? 8 : 0;
        break;
    case 0x025301010D010301:
        layer = tail == 0x140201 ? 8 : 0;
        break;
    default:
        break;
    }
    Set_Trace_Layer(layer);
    return true;
}

// An AAF file in a compound file whose header holds an MXF key is not MXF.
bool File_Mxf::Test_File_Header() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 24) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (Klv_Read_Be(bytes, 8) == 0xD0CF11E0A1B11AE1 && Klv_Read_Be(bytes + 8, 8) == 0x414146420D004F4D &&
        Klv_Read_Be(bytes + 16, 8) == 0x060E2B34010101FF) {
        Reject_Parser("Mxf");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Element header

void File_Mxf::Read_Element_Header() {
    Read_UL(Current_Key, "Code");
    std::uint64_t length = 0;
    Read_BER(length, "Length");
    if (!Is_Element_Usable()) return;

    const std::uint64_t start = Source_Offset + Buffer_Cursor; // offset of the key
    const std::uint64_t header = Element_Read_Offset;          // key and length bytes
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    const std::uint64_t file_size = Source_Size;
    // Bytes of the file after the header (No_Value when the size is unknown).
    const std::uint64_t after_header =
        file_size == No_Value ? No_Value
                              : (file_size > start && file_size - start > header ? file_size - start - header : 0);
    const std::uint64_t family = Key_Family();
    const std::uint64_t prefix5 = Current_Key.High >> 24;
    const std::uint64_t low = Current_Key.Low;
    const bool is_fill =
        prefix5 == Prefix_Item_Or_Essence && (low == Low_Filler_Data || low == Low_Terminating_Filler_Data);
    const bool is_essence = family == Family_Essence;

    // A BER length of 80h or 89h-FFh gives no length: the element is its key and that byte, and the next key is
    // looked for right after it.
    const bool no_length = length == No_Value;
    if (no_length) length = 0;

    // Incomplete files: an element of length 0 that is not followed by a key runs to the end of the file.
    const auto take_rest_of_file = [&]() -> bool {
        if (Count_Streams(StreamKind::General) == 0 || after_header == No_Value) return true;
        if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Format_Settings").find(u" / Incomplete") ==
            vosk::WideString::npos)
            return true;
        if (held - header < 4) {
            if (after_header >= 4) {
                Mark_Element_Waiting();
                return false;
            }
        } else if (Klv_Read_Be(Buffer_Data + Buffer_Cursor + header, 4) == Mxf_Key_Prefix) {
            return true;
        }
        Split_Element_Flag = true;
        length = after_header;
        return true;
    };
    if (!no_length && length == 0 && is_essence && !take_rest_of_file()) return;

    // Growing files: what is announced is waited for.
    if (File_Is_Growing && !no_length && after_header != No_Value && length > after_header) {
        Mark_Element_Waiting();
        return;
    }
    if (!no_length && length == 0 && Essences.empty() && !take_rest_of_file()) return;

    // Fill items are skipped without being held whole (the fill handler switches the requirement on again).
    if (is_fill) Payload_Must_Be_Whole = false;

    // Quick mode: the scan stops at the end of the first header metadata or at the first essence element.
    const float speed = Parse_Speed_Value();
    if (speed < 0 && !Essence_Skipped) {
        bool stop = family == Family_Essence;
        if (!stop && Current_Partition_Index == 0 && !Partitions.empty() && !Partition_Pack_Size_Pending) {
            const Mxf_Partition& first = Partitions.front();
            const std::uint64_t end =
                Plus_Or_Max(Plus_Or_Max(first.PackOffset, first.PackByteCount), first.HeaderByteCount);
            const std::uint64_t reached = is_fill ? Plus_Or_Max(Plus_Or_Max(start, header), length) : start;
            stop = reached >= end;
        }
        if (stop) {
            if (speed <= -1) {
                Request_Finish();
                Mark_Element_Waiting();
                return;
            }
            Essence_Skipped = true;
            const std::uint64_t held_end = Source_Offset + Buffer_Length;
            if (FooterPartition_Offset != No_Value && FooterPartition_Offset > held_end && file_size != No_Value &&
                file_size >= 17 && FooterPartition_Offset <= file_size - 17) {
                Jump_To_Offset(FooterPartition_Offset);
                Footer_Check_Pending = true;
            } else {
                Jump_From_End(4);
            }
            if (Goto_Offset != No_Value) Resync_After_Jump();
            Mark_Element_Waiting();
            return;
        }
    }

    // The file read in order: a key where the element before it did not end follows a jump (an element read again
    // after waiting for its bytes is the same element).
    if (start != Klv_Last_Start) {
        if (Klv_Next_Start != No_Value && start != Klv_Next_Start) Klv_Read_In_Order = false;
        Klv_Last_Start = start;
        Klv_Next_Start = Plus_Or_Max(Plus_Or_Max(start, header), length);
    }

    // Partition bookkeeping: the pack byte count of the current partition, the lead of each content package.
    const bool valid_partition = Current_Partition_Index < Partitions.size();
    if (Partition_Pack_Size_Pending && !is_fill) {
        Partition_Pack_Size_Pending = false;
        if (valid_partition && start >= Partitions[Current_Partition_Index].PackOffset)
            Partitions[Current_Partition_Index].PackByteCount = start - Partitions[Current_Partition_Index].PackOffset;
    }
    const bool is_system_item = prefix5 == Prefix_Set_Or_Pack && (low >> 16) == 0x0D0103010401;
    if (Measure_Content_Package_Lead && !is_fill && !is_system_item) {
        if (valid_partition && !Content_Package_Lead_Blocked) {
            const Mxf_Partition& partition = Partitions[Current_Partition_Index];
            const std::uint64_t metadata_end =
                Plus_Or_Max(Plus_Or_Max(partition.PackOffset, partition.PackByteCount), partition.HeaderByteCount);
            if (start >= metadata_end) Header_To_Essence_Gap = start - metadata_end;
        }
        Measure_Content_Package_Lead = false;
    }

    // End of the header and index data of the last known partition.
    if (!Body_Partition_Seen && !Partitions.empty()) {
        const Mxf_Partition& last = Partitions.back();
        const std::uint64_t end = Plus_Or_Max(
            Plus_Or_Max(Plus_Or_Max(last.PackOffset, last.PackByteCount), last.HeaderByteCount), last.IndexByteCount);
        if (start == end) {
            Body_Partition_Seen = true;
            Prune_Locators();
        }
    }

    // The element does not fit in the buffer (a fill item is passed over by the framework).
    bool big_half_file = false;
    if (length > held - header && !(is_fill && !Payload_Must_Be_Whole)) {
        const bool is_generic_stream = family == Family_Item && (low >> 40) == 0x0D0105;
        const std::uint64_t value_offset = Plus_Or_Max(start, header);
        const bool digesting = Hasher != nullptr;
        bool skip = false;
        bool essence_rule = is_essence;
        if (!is_essence) {
            bool wanted_generic_stream = false;
            if (is_generic_stream && valid_partition)
                wanted_generic_stream =
                    Wanted_Generic_Stream_SIDs.count(Partitions[Current_Partition_Index].BodySID) != 0;
            if (is_generic_stream && Parsed_Generic_Stream_Positions.count(value_offset) != 0) {
                skip = true;
            } else if (length > Skip_Threshold - header) {
                skip = length > Maximum_Element_Size - header;
            } else if (prefix5 == Prefix_Set_Or_Pack || wanted_generic_stream) {
                // Loaded whole; what runs past the end of a file that does not grow is neither loaded nor waited
                // for.
                if (!File_Is_Growing && after_header != No_Value && length > after_header) {
                    Report_Truncated_File(Plus_Or_Max(value_offset, length));
                    Jump_From_End(0);
                    Mark_Element_Waiting();
                    return;
                }
                if (length > Maximum_Element_Size - header) {
                    Maximum_Element_Size = header + length;
                    Junk_Bytes = Plus_Or_Max(Junk_Bytes, header + length);
                }
            } else {
                skip = length > Maximum_Element_Size - header;
            }
            if (skip && (Is_Sub_Parser || digesting)) {
                skip = false;
                essence_rule = true;
            }
        }
        if (skip) {
            Junk_Bytes = Plus_Or_Max(Junk_Bytes, Plus_Or_Max(header, length));
            if (is_fill) Payload_Must_Be_Whole = true;
            if (Probe_End_Offset >= 0 && (static_cast<std::uint64_t>(Probe_End_Offset) <= value_offset ||
                                          length >= static_cast<std::uint64_t>(Probe_End_Offset) - value_offset)) {
                Probe_End_Offset = static_cast<std::int64_t>(start);
            } else if (after_header != No_Value && length < after_header) {
                Jump_To_Offset(value_offset + length);
            } else {
                Jump_From_End(0);
            }
            Mark_Element_Waiting();
            return;
        }

        if (essence_rule) {
            const bool half_file = is_essence && file_size != No_Value && length > file_size / 2;
            const bool big = length > Maximum_Element_Size - header || half_file;
            big_half_file = big && half_file;
            if (big && Split_Element_Start < 0) {
                // The partition that holds the position, and where its essence begins.
                bool reached = true;
                bool in_footer = In_Footer_Partition;
                if (!Partitions.empty()) {
                    std::uint64_t index = std::min<std::uint64_t>(Current_Partition_Index, Partitions.size());
                    while (index < Partitions.size() && Partitions[index].PackOffset < start)
                        ++index;
                    if (index > 0 && (index == Partitions.size() || Partitions[index].PackOffset != start)) --index;
                    Current_Partition_Index = index;
                    const Mxf_Partition& partition = Partitions[index];
                    std::uint64_t essence_start =
                        Plus_Or_Max(Plus_Or_Max(Plus_Or_Max(partition.PackOffset, partition.PackByteCount),
                                                partition.HeaderByteCount),
                                    partition.IndexByteCount);
                    if (essence_start != No_Value)
                        essence_start =
                            essence_start >= partition.BodyOffset ? essence_start - partition.BodyOffset : 0;
                    reached = start >= essence_start;
                    in_footer = partition.PartitionKind == 0x04;
                }
                const bool excluded = prefix5 == Prefix_Set_Or_Pack &&
                                      (low == Low_Open_Incomplete_Header || low == Low_Index_Table_Segment);
                if (reached && !in_footer && !excluded) {
                    // The value is cut into pieces by Test_Element_Header; the element is its header alone.
                    Split_Element_Start =
                        static_cast<std::int64_t>(std::min<std::uint64_t>(value_offset, Largest_Offset));
                    Split_Element_End = Plus_Or_Max(value_offset, length);
                    Split_Element_Size = header;
                    Saved_Clip_Value_Start = Split_Element_Start;
                    Saved_Clip_Value_End = Split_Element_End;
                    Saved_Clip_KL_Size = Split_Element_Size;
                    Saved_Clip_Key = Current_Key;
                    // The value is not keys: no synchronisation check until the clip is closed.
                    Must_Synchronise = false;
                    length = 0;
                }
            }
        }

        // An essence element that the end of the source cuts is never held whole: the partial last frame of a DV
        // track under the error analysis is read as far as it goes, as a raw DV file cut at the same byte is read.
        if (Split_Element_Start < 0 && !big_half_file && is_essence && Source_Size != No_Value &&
            Source_Offset + Buffer_Length >= Source_Size && Plus_Or_Max(value_offset, length) > Source_Size &&
            Cut_Element_Is_Analysed(static_cast<std::uint32_t>(low)))
            length = Source_Size > value_offset ? Source_Size - value_offset : 0;

        // Waiting for the rest of the element.
        if (Split_Element_Start < 0 && !big_half_file && length > held - header) {
            if (Buffer_Size_Hint) {
                const std::uint64_t wanted = Plus_Or_Max(Plus_Or_Max(header, length), 24);
                *Buffer_Size_Hint = std::max(Minimum_Buffer_Hint, wanted > held ? wanted - held : 0);
            }
            Mark_Element_Waiting();
            return;
        }
    }

    // A provisional name: the two key halves in hexadecimal (the payload dispatch names the element).
    if (Trace_Active) {
        vosk::WideString name;
        for (const std::uint64_t half : {Current_Key.High, Current_Key.Low})
            for (int shift = 56; shift >= 0; shift -= 8)
                name += vosk::WideString().Format_Hex2(static_cast<std::uint8_t>(half >> shift));
        Set_Header_Code_Named_Wide(0, name);
    } else {
        Set_Header_Code(0);
    }
    Set_Header_Size(Plus_Or_Max(header, length));
}

bool File_Mxf::Cut_Element_Is_Analysed(std::uint32_t track_number) const {
    if (!Per_File_Config || !Per_File_Config->Get_File_DvDif_Analysis()) return false;
    const auto found = Essences.find(track_number);
    return found != Essences.end() && found->second.Parsers.size() == 1 &&
           dynamic_cast<const File_DvDif*>(found->second.Parsers.front().get()) != nullptr &&
           !found->second.Parsers.front()->Is_Finished();
}

// ---------------------------------------------------------------------------------------------------------------
// Clip-wrapped elements

// The size of the piece of the open clip that starts at the position: everything of the clip that is in the
// buffer, or, when the essence is handed out edit unit by edit unit (demux unpacketize), one edit unit found by
// the byte rate and block alignment of the single stream, by a constant-size index or by the index entries.
// False when the buffer must grow first.
bool File_Mxf::Clip_Piece_Size(std::uint64_t position, std::uint64_t& piece) {
    const std::uint64_t held_end = Source_Offset + Buffer_Length;
    const std::uint64_t clip_end = Split_Element_End;
    const std::uint64_t clip_start = static_cast<std::uint64_t>(Split_Element_Start);
    const std::uint64_t rest_of_clip = clip_end - position;
    piece = std::min(clip_end, held_end) - position;
    if (!Per_File_Config || !Per_File_Config->Get_File_Demux_Unpacketize()) return true;
    // At the end of the input nothing more comes: the buffer's bytes are the piece.
    const bool input_ends = Source_Size != No_Value && held_end >= Source_Size;
    const auto fits = [&](std::uint64_t end) {
        if (end <= held_end || input_ends) return true;
        if (Buffer_Size_Hint) *Buffer_Size_Hint = std::max(Minimum_Buffer_Hint, Plus_Or_Max(end - held_end, 24));
        return false;
    };

    const Mxf_Descriptor* single = Find_Single_Stream_Descriptor();
    if (single && single->AverageBytesPerSecond != 0xFFFFFFFF && single->AverageBytesPerSecond != 0 &&
        single->BlockAlign >= 1 && single->BlockAlign <= 0xFFFE && single->SampleRate > 0 &&
        std::isfinite(single->SampleRate)) {
        // Bytes per edit unit, and the end of the edit unit that holds the position, aligned to the blocks.
        const double per_unit = single->AverageBytesPerSecond / single->SampleRate;
        const double unit = std::round(static_cast<double>(position - clip_start) / per_unit);
        const double end_bytes = std::round((unit + 1) * per_unit);
        if (!(end_bytes < 9e18)) return true;
        const std::uint64_t align = single->BlockAlign;
        const std::uint64_t end = Plus_Or_Max(clip_start, static_cast<std::uint64_t>(end_bytes) / align * align);
        if (File_Is_Growing && end > clip_end) return false;
        std::uint64_t size = end > position ? end - position : 0;
        // Blocks come off the end until the piece ends within the clip (none left: no piece). Counted, not looped: a
        // rate read from the file can put the end of the unit exabytes past the clip, one-byte blocks apart.
        if (size > rest_of_clip) {
            const std::uint64_t blocks = (size - rest_of_clip - 1) / align + 1;
            size = (size - 1) / align >= blocks ? size - blocks * align : 0;
        }
        if (size == 0) size = rest_of_clip;
        // A configured last frame cuts the piece to the frames still wanted.
        if (Chunk_Start_Frame >= 0 && Per_File_Config->Edit_Range_End != No_Value) {
            std::uint64_t last = Per_File_Config->Edit_Range_End;
            const double rate = Per_File_Config->Edit_Range_Rate;
            if (rate > 0 && rate != single->SampleRate)
                last = static_cast<std::uint64_t>(std::llround(static_cast<double>(last) / rate * single->SampleRate));
            const auto first = static_cast<std::uint64_t>(Chunk_Start_Frame);
            Chunk_Frame_Count = static_cast<std::int64_t>(size / align);
            const std::uint64_t count = static_cast<std::uint64_t>(Chunk_Frame_Count);
            if (first + count > last) {
                Chunk_Frame_Count = static_cast<std::int64_t>(last > first ? last - first : 0);
                size = std::max<std::uint64_t>(static_cast<std::uint64_t>(Chunk_Frame_Count), 1) * align;
            } else if (first + count + 1 == last) {
                ++Chunk_Frame_Count;
            }
        }
        if (!fits(position + size)) return false;
        piece = std::min(size, held_end - position);
        return true;
    }

    const Mxf_Index_Segment* first = Index_Segments.empty() ? nullptr : &Index_Segments.front();
    if (!first || first->Unusable()) return true;
    const std::uint64_t origin = Plus_Or_Max(Essence_Origin_At(position), Split_Element_Size);
    if (first->EditUnitByteCount != 0) {
        // Constant-size edit units: the byte count of the segment that holds the position.
        std::uint64_t sum = 0;
        std::uint64_t size = 0;
        for (const Mxf_Index_Segment& segment : Index_Segments) {
            if (segment.Unusable() || segment.EditUnitByteCount == 0) break;
            size = segment.EditUnitByteCount;
            if (segment.IndexDuration == 0) break;
            sum = Plus_Or_Max(sum, segment.IndexDuration * segment.EditUnitByteCount);
            if (Plus_Or_Max(sum, origin) > position) break;
        }
        if (size == 0) return true;
        if (size >= rest_of_clip) {
            size = rest_of_clip;
        } else if (!fits(position + size)) {
            return false;
        }
        piece = std::min(size, held_end - position);
        return true;
    }
    if (first->Entry_Offsets.empty() || position < origin) return true;
    // Index entries: the edit unit whose range holds the position.
    Mxf_Index_Hit hit;
    if (!Find_Index_Entry(position - origin, hit)) return true;
    const std::uint64_t piece_end = std::min(Plus_Or_Max(hit.End, origin), clip_end);
    if (piece_end <= position) return true;
    if (!fits(piece_end)) return false;
    piece = std::min(piece_end, held_end) - position;
    return true;
}

// While a clip is open, its value is handed to the payload dispatch piece by piece.
bool File_Mxf::Test_Element_Header() {
    if (Split_Element_Start < 0) return true;
    while (true) {
        if (Buffer_Cursor >= Buffer_Length) return false;
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        if (position >= Split_Element_End) {
            Close_Clip();
            return true;
        }
        std::uint64_t piece = 0;
        if (!Clip_Piece_Size(position, piece)) return false;
        if (piece == 0) return false;

        Push_Element();
        Element_Level& level = Element_Stack[Element_Depth];
        level.End_Offset = position + piece;
        // A piece is the whole value only when the clip is all in the buffer.
        level.Extent_Complete =
            position == static_cast<std::uint64_t>(Split_Element_Start) && position + piece == Split_Element_End;
        level.Waiting = false;
        level.Untrusted = false;
        Element_Data_Size = piece;
        Element_Read_Offset = 0;
        Current_Element_Code = 0;
        Read_Element_Payload();
        // Whatever the payload did, the piece is passed.
        Element_Stack[Element_Depth].Waiting = false;
        Element_Stack[Element_Depth].Untrusted = false;
        Pop_Element();
        if (Buffer_Cursor <= Buffer_Length) Buffer_Cursor += std::min(piece, Buffer_Length - Buffer_Cursor);
        Element_Data_Size = 0;
        Element_Read_Offset = 0;

        bool closed = false;
        if (Split_Element_Start >= 0 &&
            (Source_Offset + Buffer_Cursor >= Split_Element_End || Goto_Offset != No_Value)) {
            Close_Clip();
            closed = true;
        } else if (Split_Element_Start < 0) {
            closed = true; // the payload closed it
        }
        const bool stop_requested = Per_File_Config && Per_File_Config->Packet_Ready;
        if (Buffer_Cursor >= Buffer_Length || stop_requested || Goto_Offset != No_Value || Is_Finished()) return false;
        if (closed) return true;
    }
}

void File_Mxf::Close_Clip() {
    Split_Element_Start = -1;
    Split_Element_End = 0;
    Split_Element_Flag = false;
    Split_Element_Size = 0;
    Must_Synchronise = true;
}

// ---------------------------------------------------------------------------------------------------------------
// Batches and arrays (SMPTE ST 377-1): a 32-bit item count and a 32-bit item length, then the items.

std::uint32_t File_Mxf::Read_Batch_Header(std::uint32_t expected_length) {
    const std::uint64_t size = Element_Data_Size;
    if (Element_Read_Offset > size || size - Element_Read_Offset < 8) {
        Report_Parse_Error_Traced("Incoherent element size");
        return 0xFFFFFFFF;
    }
    std::uint32_t count = 0;
    std::uint32_t length = 0;
    Read_UInt32_BE(count, "Count");
    Read_UInt32_BE(length, "Length");
    const std::uint64_t left = size - Element_Read_Offset;
    if (static_cast<std::uint64_t>(count) * length > left) {
        Report_Parse_Error("Incoherent Count*Length");
        return 0xFFFFFFFF;
    }
    if (count == 0) return 0;
    if (length == 0) {
        Report_Parse_Error("Incoherent Count*Length");
        return 0xFFFFFFFF;
    }
    if (expected_length == 0xFFFFFFFF || expected_length == length) return count;
    Report_Parse_Error("Unexpected item length");
    return 0xFFFFFFFF;
}

} // namespace orbicle
