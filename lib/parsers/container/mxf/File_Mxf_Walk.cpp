// The walk of an MXF file beyond the header: the footer search and the random index pack at the end of the file,
// the partitions followed backwards, a growing file looked at again, the nested analysis that gives the partitions
// and index tables of the whole file, and repositioning and seeking.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include "config/Analysis_Config.h"
#include "framework/Nested_Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace orbicle {

namespace {

// A footer partition pack of any status: the 14 first key bytes.
constexpr std::uint8_t Footer_Key_Start[14] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01,
                                               0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x04};
// A header partition pack, closed (status 02 or 04 follows).
constexpr std::uint8_t Header_Key_Start[14] = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01,
                                               0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x02};
// The footer search looks at this many bytes before the end of the file.
constexpr std::uint64_t Footer_Search_Size = 0x10000;
// A growing file's start is looked at again over this many bytes.
constexpr std::uint64_t Recheck_Size_Bytes = 0x10000;
// The shortest random index pack: key, one length byte, the 4-byte overall length.
constexpr std::uint32_t Shortest_Rip = 20;

// The metadata bytes of a partition: its pack, its header metadata and its index.
std::uint64_t Metadata_End(const Mxf_Partition& partition) {
    const std::uint64_t pack = partition.PackByteCount == No_Value ? 0 : partition.PackByteCount;
    return Plus_Or_Max(Plus_Or_Max(Plus_Or_Max(partition.PackOffset, pack), partition.HeaderByteCount),
                       partition.IndexByteCount);
}

std::uint64_t Nanoseconds(double seconds) {
    const double ns = std::round(seconds * 1e9);
    return ns > 0 && ns < 1.8e19 ? static_cast<std::uint64_t>(ns) : 0;
}

// The file's size and modification time, or (No_Value, -1) when it cannot be read.
std::pair<std::uint64_t, std::int64_t> File_Stamp(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {No_Value, -1};
    return {static_cast<std::uint64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Per buffer

void File_Mxf::Parse_Whole_Buffer() {
    Load_Parse_Options();
    Check_File_End_Structures();
}

bool File_Mxf::Check_File_End_Structures() {
    if (Source_Size == No_Value || Buffer_Cursor > Buffer_Length) return true;
    const auto position = [this]() { return Buffer_Cursor + Element_Read_Offset; };
    const auto at_file_end = [this]() { return Source_Offset + Buffer_Length >= Source_Size; };
    // A wrong or missing random index pack: the footer is looked for in the last 64 KiB, or the walk ends.
    const auto search_footer = [this]() {
        if (Source_Size >= Footer_Search_Size) {
            Jump_From_End(Footer_Search_Size);
            Footer_Search_Pending = true;
        } else {
            Jump_From_End(0);
        }
    };

    if (Footer_Search_Pending) {
        if (!at_file_end()) {
            Mark_Element_Waiting();
            return false;
        }
        Footer_Search_Pending = false;
        const std::uint64_t start = position();
        if (Buffer_Length >= 16 && Buffer_Length - 16 >= start) {
            for (std::uint64_t at = Buffer_Length - 16 + 1; at-- > start;) {
                if (std::memcmp(Buffer_Data + at, Footer_Key_Start, sizeof Footer_Key_Start) != 0) continue;
                Footer_Check_Pending = true;
                Element_Read_Offset = at - Buffer_Cursor;
                return Check_File_End_Structures();
            }
        }
        Jump_From_End(0);
        return false;
    }

    if (Footer_Check_Pending) {
        const std::uint64_t at = position();
        if (Buffer_Length - at < 17) {
            if (at_file_end()) {
                Footer_Check_Pending = false;
                Jump_From_End(0);
                return false;
            }
            Mark_Element_Waiting();
            return false;
        }
        Footer_Check_Pending = false;
        const std::uint8_t* bytes = Buffer_Data + at;
        if (std::memcmp(bytes, Footer_Key_Start, sizeof Footer_Key_Start) != 0) {
            Jump_From_End(4);
            return false;
        }
        // The first length byte follows the 16-byte key.
        if (bytes[16] >= 0x80) {
            const std::uint64_t needed = (bytes[16] & 0x7F) + 17u;
            if (Buffer_Length - at < needed) {
                if (Source_Offset + at + needed < Source_Size) {
                    Mark_Element_Waiting();
                    return false;
                }
                Report_Truncated_File(Source_Size);
            }
        }
        return true;
    }

    if (Rip_Check_Pending) {
        const std::uint64_t at = position();
        if (Buffer_Length - at < 17) {
            if (!at_file_end()) {
                Mark_Element_Waiting();
                return false;
            }
        }
        Rip_Check_Pending = false;
        const std::uint8_t* bytes = Buffer_Data + at;
        const bool right = Buffer_Length - at >= 17 && bytes[0] == 0x06 && bytes[1] == 0x0E && bytes[2] == 0x2B &&
                           bytes[3] == 0x34 && bytes[4] == 0x02 && bytes[5] == 0x05 && bytes[6] == 0x01 &&
                           bytes[8] == 0x0D && bytes[9] == 0x01 && bytes[10] == 0x02 && bytes[12] == 0x01;
        if (!right) {
            search_footer();
            return false;
        }
        return true;
    }

    // The last 4 bytes: the overall length of the random index pack.
    if (Parse_Speed_Value() < 1.0F && Source_Size >= 4 && Source_Offset + position() == Source_Size - 4 &&
        Buffer_Length - position() >= 4) {
        const std::uint8_t* bytes = Buffer_Data + position();
        const std::uint32_t length =
            std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
        if (Trace_Active) {
            std::uint32_t traced = 0;
            Read_UInt32_BE(traced, "Length (Random Index)");
        }
        if (length >= Shortest_Rip && length < Source_Size / 2) {
            Jump_From_End(length);
            Rip_Check_Pending = true;
            if (Goto_Offset != No_Value) Resync_After_Jump();
        } else {
            search_footer();
        }
        return false;
    }
    return true;
}

// A growing file (open header partition, full parse) is looked at again when its size or time changed: once its
// header partition is closed, a nested analysis gives what the finished file holds.
void File_Mxf::Load_Parse_Options() {
    if (Is_Sub_Parser || Parse_Speed_Value() < 1.0F) return;
    if (Recheck_Open_Header && !Recheck_Done) Recheck_Growing_File();
    if (Per_File_Config && Per_File_Config->File_Size != No_Value && Per_File_Config->File_Size != 0)
        Per_File_Config->Set_Read_Progress(
            static_cast<float>(static_cast<double>(Bytes_Consumed_Total) / Per_File_Config->File_Size));
}

void File_Mxf::Recheck_Growing_File() {
    // Only a regular file opened by name is opened again (not standard input, a URL or a memory buffer).
    if (!Can_Reopen_Source(Source_Name) || (Per_File_Config && Per_File_Config->Get_File_IsDetectingDuration())) return;
    const std::string path = Source_Name.Encode_Utf8();
    const auto [size, time] = File_Stamp(path);
    if (size == No_Value || (size == Recheck_Size && time == Recheck_Time)) return;
    Recheck_Size = size;
    Recheck_Time = time;
    bool clip_end_taken = false;
    Recheck_Header_Of(path, size, clip_end_taken);
    // A clip that runs to the end of the file grows with it.
    if (Split_Element_Start >= 0 && Split_Element_Flag && !clip_end_taken && Per_File_Config &&
        Per_File_Config->File_Size != No_Value)
        Split_Element_End = std::max(Per_File_Config->File_Size, static_cast<std::uint64_t>(Split_Element_Start));
}

void File_Mxf::Recheck_Header_Of(const std::string& path, std::uint64_t size, bool& clip_end_taken) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, Recheck_Size_Bytes)), '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    file.close();

    bool closed = false;
    for (std::size_t i = 0; i + 16 < head.size() && !closed; ++i)
        closed = std::memcmp(head.data() + i, Header_Key_Start, sizeof Header_Key_Start) == 0 &&
                 (head[i + 14] == 0x02 || head[i + 14] == 0x04);
    if (!closed) return;
    Recheck_Done = true;

    const std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis();
    if (!analysis) return;
    analysis->Options().Set_File_ParseSpeed(0.0F);
    analysis->Options().Set_File_IsDetectingDuration(true);
    if (analysis->Open_File(Source_Name) == 0) return;
    for (const char* name : {"Format_Settings", "Duration", "FileSize", "StreamSize"}) {
        const vosk::WideString value =
            analysis->Get_Field_By_Name(StreamKind::General, 0, vosk::WideString().Decode_Utf8(name));
        if (!value.empty()) Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
    }
    const auto number = [&analysis](const char16_t* name) {
        const std::string text = analysis->Get_Field_By_Name(StreamKind::General, 0, name).Encode_Utf8();
        return text.empty() || text.find_first_not_of("0123456789") != std::string::npos
                   ? No_Value
                   : static_cast<std::uint64_t>(std::strtoull(text.c_str(), nullptr, 10));
    };
    // A clip that ran to the end of the file ends where the finished file's footer begins.
    const std::uint64_t file_size = number(u"FileSize");
    if (Split_Element_Start >= 0 && Split_Element_Flag && file_size != No_Value) {
        const std::uint64_t footer = number(u"FooterSize");
        const std::uint64_t end = footer != No_Value && footer <= file_size ? file_size - footer : file_size;
        Split_Element_End = std::max(end, static_cast<std::uint64_t>(Split_Element_Start));
        clip_end_taken = true;
    }
    // With referenced sources the total input counts this file's own bytes: it is corrected by what it grew.
    const std::uint64_t stream_size = number(u"StreamSize");
    if (Resolver && Per_File_Config && !Per_File_Config->Get_File_IsReferenced() && stream_size != No_Value &&
        stream_size != 0) {
        if (Per_File_Config->File_Size != No_Value && Source_Size != No_Value)
            Per_File_Config->File_Size = Per_File_Config->File_Size - Source_Size + stream_size;
        Source_Size = stream_size;
    }
    File_Is_Growing = false;
}

void File_Mxf::Finish_Buffer() {
    if (Rtmd_Samples) {
        // Each block is one sample: what it leaves unread (its padding, a set longer than the sample) is not
        // continued by the next sample.
        Buffer_Cursor = Buffer_Length;
        return;
    }
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    const bool input_ended = Source_Size != No_Value && position >= Source_Size;

    // The end of the second pass over the middle of the file.
    if (Goto_Offset == No_Value && Probe_End_Offset >= 0 &&
        (position >= static_cast<std::uint64_t>(Probe_End_Offset) || input_ended)) {
        Run_Fill();
        // Read on to the end of the essence, the parsers finish on everything they were given.
        Keep_Essences_On_Resync = Probe_Reads_Whole_Essence;
        Resync_After_Jump();
        Keep_Essences_On_Resync = false;
        Request_Finish();
        return;
    }

    if (input_ended) {
        if (Partition_Pack_Size_Pending) {
            Partition_Pack_Size_Pending = false;
            if (Current_Partition_Index < Partitions.size() &&
                position >= Partitions[Current_Partition_Index].PackOffset)
                Partitions[Current_Partition_Index].PackByteCount =
                    position - Partitions[Current_Partition_Index].PackOffset;
        }
        // Without a random index pack, the partitions are followed backwards; an offset already recorded ends
        // the walk (a cycle or a forward link).
        if (Essence_Skipped && PreviousPartition_Offset != No_Value && Partitions_To_Visit.empty() &&
            !RandomIndexPack_Done && Goto_Offset == No_Value && PreviousPartition_Offset < Source_Size) {
            const bool known = Parsed_Pack_Offsets.count(PreviousPartition_Offset) != 0 ||
                               std::any_of(Partitions.begin(), Partitions.end(), [this](const Mxf_Partition& p) {
                                   return p.PackOffset == PreviousPartition_Offset;
                               });
            if (!known && PreviousPartition_Walk_Count < Mxf_Max_Partitions) {
                ++PreviousPartition_Walk_Count;
                const std::uint64_t target = PreviousPartition_Offset;
                PreviousPartition_Offset = No_Value;
                Jump_To_Offset(target);
                if (Goto_Offset != No_Value) Resync_After_Jump();
                return;
            }
        }
    }

    if (Is_Sub_Parser) {
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        if (!Is_Filled() && Parse_Speed_Value() <= 0) Run_Fill();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Partitions

void File_Mxf::Go_To_Next_Partition() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    Body_Essence_Start = No_Value;
    if (!Partitions_To_Visit.empty()) {
        const std::uint64_t target = Partitions_To_Visit.front().first;
        Partitions_To_Visit.pop_front();
        Jump_To_Offset(target);
        if (Goto_Offset != No_Value) Resync_After_Jump();
        return;
    }
    // A previous-partition offset of all ones is no previous partition: the end of the file, as for one that was
    // read already.
    const bool known = PreviousPartition_Offset == No_Value ||
                       (Source_Size != No_Value && PreviousPartition_Offset >= Source_Size) ||
                       Parsed_Pack_Offsets.count(PreviousPartition_Offset) != 0 ||
                       std::any_of(Partitions.begin(), Partitions.end(), [this](const Mxf_Partition& partition) {
                           return partition.PackOffset == PreviousPartition_Offset;
                       });
    if (RandomIndexPack_Done || Visiting_Listed_Partitions || known) {
        Jump_From_End(0);
        return;
    }
    Jump_To_Offset(PreviousPartition_Offset);
    if (Goto_Offset != No_Value) Resync_After_Jump();
}

// At the end of the data: the partitions the random index pack queued are visited for their metadata and index
// tables, then a jump the pack left pending, then the caption probe.
bool File_Mxf::Needs_Second_Pass() {
    if (!Partitions_To_Visit.empty() && !Is_Sub_Parser) {
        Visiting_Listed_Partitions = true;
        const std::uint64_t target = Partitions_To_Visit.front().first;
        Partitions_To_Visit.pop_front();
        Jump_To_Offset(target);
        if (Goto_Offset != No_Value) Resync_After_Jump();
        if (Buffer_Size_Hint) *Buffer_Size_Hint = Footer_Search_Size;
        return false;
    }
    return Run_End_Of_Data();
}

// ---------------------------------------------------------------------------------------------------------------
// Nested analysis for the partitions and index tables of the whole file

bool File_Mxf::Run_Duration_Analysis() {
    if (Parse_Speed_Value() <= 0 || Duration_Analysis_Done) return false;
    if (!Can_Reopen_Source(Source_Name) || (Per_File_Config && Per_File_Config->Get_File_IsDetectingDuration()))
        return false;
    const std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis();
    if (!analysis) return false;
    Analysis_Config& options = analysis->Options();
    options.Set_File_IsDetectingDuration(true);
    options.Set_File_KeepInfo(true);
    options.Set_File_ParseSpeed(0.0F);
    options.Set_File_Mxf_ParseIndex(true);
    if (analysis->Open_File(Source_Name) == 0) return false;
    if (analysis->Get_Field_By_Name(StreamKind::General, 0, u"Format") != u"MXF") return false;
    auto* nested = dynamic_cast<File_Mxf*>(analysis->Result_Parser());
    if (!nested) return false;
    if (nested != this) {
        Partitions = nested->Partitions;
        std::sort(Partitions.begin(), Partitions.end(),
                  [](const Mxf_Partition& a, const Mxf_Partition& b) { return a.PackOffset < b.PackOffset; });
        Index_Segments = nested->Index_Segments;
        std::stable_sort(Index_Segments.begin(), Index_Segments.end(),
                         [](const Mxf_Index_Segment& a, const Mxf_Index_Segment& b) {
                             return a.IndexStartPosition < b.IndexStartPosition;
                         });
        Header_To_Essence_Gap = nested->Header_To_Essence_Gap;
        Saved_Clip_Value_Start = nested->Saved_Clip_Value_Start;
        Saved_Clip_Value_End = nested->Saved_Clip_Value_End;
        Saved_Clip_KL_Size = nested->Saved_Clip_KL_Size;
        Saved_Clip_Key = nested->Saved_Clip_Key;
        Tracks = nested->Tracks;
    }
    for (auto& [uid, track] : Tracks)
        track.Stream_Finished = false;

    // A constant-rate file of a header and a footer partition without index: the bytes per edit unit, when the
    // descriptors agree on the duration and it divides the essence bytes.
    Cbr_Edit_Unit_Size = 0;
    if (analysis->Get_Field_By_Name(StreamKind::General, 0, u"OverallBitRate_Mode") == u"CBR" &&
        Partitions.size() == 2 && !Descriptors.empty()) {
        const Mxf_Partition& first = Partitions.front();
        const std::uint64_t footer = Plus_Or_Max(first.PackOffset, first.FooterPartition);
        std::int64_t duration = 0;
        bool agree = Partitions[1].PackOffset == footer;
        for (const auto& [uid, descriptor] : (nested ? nested->Descriptors : Descriptors)) {
            if (descriptor.ContainerDuration <= 0) continue;
            if (duration != 0 && descriptor.ContainerDuration != duration) agree = false;
            duration = descriptor.ContainerDuration;
        }
        const std::uint64_t start = Metadata_End(first);
        if (agree && duration > 0 && footer > start) {
            const std::uint64_t bytes = footer - start;
            if (bytes % static_cast<std::uint64_t>(duration) == 0)
                Cbr_Edit_Unit_Size = bytes / static_cast<std::uint64_t>(duration);
        }
    }
    Duration_Analysis_Done = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Repositioning and seeking

void File_Mxf::Handle_Discontinuity() {
    Reposition_At(Goto_Offset != No_Value ? Goto_Offset : Source_Offset + Buffer_Cursor, 1);
    Current_Partition_Offset = No_Value;
    HeaderMetadata_End = No_Value;
    Has_HeaderMetadata = 0;
    Primer_Seen = false;
    Primer_Tags.clear();
}

std::uint64_t File_Mxf::Essence_Origin_At(std::uint64_t offset) {
    if (Partitions.empty()) return 0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < Partitions.size() && Partitions[i].PackOffset <= offset; ++i)
        index = i;
    const std::uint64_t end = Metadata_End(Partitions[index]);
    return end >= Partitions[index].BodyOffset ? end - Partitions[index].BodyOffset : 0;
}

bool File_Mxf::Find_Index_Entry(std::uint64_t local, Mxf_Index_Hit& hit) const {
    const std::uint64_t lead = Header_To_Essence_Gap;
    // Where an edit unit begins: its stream offset plus the content-package lead of the units before it.
    const auto unit_begin = [lead](const Mxf_Index_Segment& segment, std::size_t n) {
        const std::uint64_t unit = Plus_Or_Max(static_cast<std::uint64_t>(segment.IndexStartPosition), n);
        const std::uint64_t gap = lead != 0 && unit > No_Value / lead ? No_Value : unit * lead;
        return Plus_Or_Max(segment.Entry_Offsets[n], gap);
    };
    for (const Mxf_Index_Segment& segment : Index_Segments) {
        if (segment.Unusable() || segment.IndexStartPosition < 0 || segment.Entry_Offsets.empty()) continue;
        const std::size_t count = segment.Entry_Offsets.size();
        if (local < unit_begin(segment, 0)) continue;
        // The last entry whose range begins at or before the offset (a binary search: entries out of order give
        // a range that is checked below, never a loop).
        std::size_t low = 0;
        std::size_t high = count;
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (unit_begin(segment, middle) <= local)
                low = middle;
            else
                high = middle;
        }
        std::uint64_t end = No_Value;
        if (low + 1 < count) {
            end = unit_begin(segment, low + 1);
        } else {
            // The last entry ends where the segment that follows begins, or at the end of the file.
            end = Source_Size;
            const std::uint64_t next = Plus_Or_Max(static_cast<std::uint64_t>(segment.IndexStartPosition), count);
            for (const Mxf_Index_Segment& other : Index_Segments)
                if (&other != &segment && !other.Unusable() && !other.Entry_Offsets.empty() &&
                    static_cast<std::uint64_t>(other.IndexStartPosition) == next) {
                    end = unit_begin(other, 0);
                    break;
                }
        }
        const std::uint64_t begin = unit_begin(segment, low);
        if (local < begin || local >= end) continue;
        hit.Segment = &segment;
        hit.Entry = low;
        hit.Begin = begin;
        hit.End = end;
        return true;
    }
    return false;
}

void File_Mxf::Reposition_At(std::uint64_t offset, int mode) {
    // A target inside the open clip goes on in it; elsewhere the clip is closed and the key prefix looked for.
    if (Split_Element_Start >= 0) {
        if (offset > static_cast<std::uint64_t>(Split_Element_Start) && offset < Split_Element_End)
            In_Sync = true;
        else {
            Close_Clip();
            In_Sync = false;
        }
    }
    Timing_Current.Reset();
    Timing_Current.DTS = Nanoseconds(TimeCode_Reference_Seconds);
    Frame_Number = No_Value;
    Landing_Unit_End = Landing_Next_Frame = Landing_Next_DTS = No_Value;
    SDTI_Timecode_Count = 0;
    SDTI_Previous_Pack_Offset = No_Value;

    // Bytes before the offset that are not essence: the metadata of the partitions before it.
    std::uint64_t not_essence = 0;
    Current_Partition_Index = 0;
    for (const Mxf_Partition& partition : Partitions) {
        if (partition.PackOffset > offset) break;
        ++Current_Partition_Index;
        const std::uint64_t pack = partition.PackByteCount == No_Value ? 0 : partition.PackByteCount;
        not_essence = Plus_Or_Max(not_essence,
                                  Plus_Or_Max(Plus_Or_Max(pack, partition.HeaderByteCount), partition.IndexByteCount));
    }

    Mxf_Descriptor* single = Find_Single_Stream_Descriptor();
    const bool has_byte_rate = single && single->AverageBytesPerSecond != 0xFFFFFFFF &&
                               single->AverageBytesPerSecond != 0 && single->SampleRate > 0;
    const Mxf_Index_Segment* first_segment = Index_Segments.empty() ? nullptr : &Index_Segments.front();
    const std::uint64_t clip_kl = Split_Element_Start >= 0 ? Split_Element_Size : 0;
    if (has_byte_rate) {
        // Constant audio rate (a byte rate of 0 is unknown: never a divisor).
        const double per_frame = single->AverageBytesPerSecond / single->SampleRate;
        const double frames =
            offset > clip_kl + not_essence ? static_cast<double>(offset - clip_kl - not_essence) / per_frame : 0;
        Frame_Number = static_cast<std::uint64_t>(std::llround(frames));
        Timing_Current.DTS = Nanoseconds(TimeCode_Reference_Seconds + frames / single->SampleRate);
        Timing_Current.PTS = Timing_Current.DTS;
    } else if (first_segment && first_segment->EditUnitByteCount != 0 && !first_segment->Unusable()) {
        const std::uint64_t origin =
            Split_Element_Start >= 0 ? static_cast<std::uint64_t>(Split_Element_Start) : not_essence + clip_kl;
        std::uint64_t frame = 0;
        std::uint64_t sum = 0;
        const Mxf_Index_Segment* reached = first_segment;
        for (const Mxf_Index_Segment& segment : Index_Segments) {
            if (segment.Unusable() || segment.EditUnitByteCount == 0) break;
            reached = &segment;
            const std::uint64_t bytes = segment.IndexDuration * segment.EditUnitByteCount;
            const std::uint64_t end = Plus_Or_Max(Plus_Or_Max(origin, sum), bytes);
            if (segment.IndexDuration == 0 || offset < end) break;
            frame += segment.IndexDuration;
            sum = Plus_Or_Max(Plus_Or_Max(sum, bytes), Header_To_Essence_Gap);
        }
        const std::uint64_t base = Plus_Or_Max(origin, sum);
        frame += offset > base ? (offset - base) / reached->EditUnitByteCount : 0;
        Frame_Number = frame;
        if (reached->IndexEditRate > 0) {
            Timing_Current.DTS = Nanoseconds(TimeCode_Reference_Seconds + frame / reached->IndexEditRate);
            Timing_Current.PTS = Timing_Current.DTS;
        }
    } else if (first_segment && !first_segment->Entry_Offsets.empty()) {
        const std::uint64_t local = offset > not_essence ? offset - not_essence : 0;
        Mxf_Index_Hit hit;
        if (Find_Index_Entry(local, hit)) {
            Frame_Number = Plus_Or_Max(static_cast<std::uint64_t>(hit.Segment->IndexStartPosition), hit.Entry);
            if (hit.Segment->IndexEditRate > 0)
                Timing_Current.DTS =
                    Nanoseconds(TimeCode_Reference_Seconds + Frame_Number / hit.Segment->IndexEditRate);
            if (local > hit.Begin && Split_Element_Start < 0) {
                Landing_Unit_End = Plus_Or_Max(hit.End, not_essence);
                Landing_Next_Frame = Plus_Or_Max(Frame_Number, 1);
                if (hit.Segment->IndexEditRate > 0)
                    Landing_Next_DTS =
                        Nanoseconds(TimeCode_Reference_Seconds +
                                    static_cast<double>(Landing_Next_Frame) / hit.Segment->IndexEditRate);
            }
        }
    } else if (Cbr_Edit_Unit_Size != 0 && !Partitions.empty()) {
        const std::uint64_t start = Metadata_End(Partitions.front());
        const std::uint64_t frame = offset > start ? (offset - start) / Cbr_Edit_Unit_Size : 0;
        Frame_Number = frame;
        if (!Descriptors.empty() && Descriptors.begin()->second.SampleRate > 0) {
            Timing_Current.DTS =
                Nanoseconds(TimeCode_Reference_Seconds + frame / Descriptors.begin()->second.SampleRate);
            Timing_Current.PTS = Timing_Current.DTS;
        }
    } else if (offset == 0 ||
               (First_Essence_Offset >= 0 && offset <= static_cast<std::uint64_t>(First_Essence_Offset))) {
        Frame_Number = 0;
    }

    for (auto& [number, essence] : Essences) {
        // Nothing skipped: the parsers go on from the last element they were given.
        if (mode == 1 && !Keep_Essences_On_Resync) {
            if (Essence_Skipped && Probe_End_Offset == -1)
                Essence_Parsers_Reset_Pending = true;
            else
                for (auto& parser : essence.Parsers)
                    if (parser) parser->Resync_After_Jump();
        }
        essence.Frame_Timing = Timing_Current;
        essence.Frame_Number = Frame_Number == No_Value ? -1 : static_cast<std::int64_t>(Frame_Number);
        essence.Landing_Check_Pending = Landing_Unit_End != No_Value;
    }
    Current_Partition_Index = 0;
    Measure_Content_Package_Lead = false;
}

void File_Mxf::Apply_Pending_Essence_Reset() {
    if (!Essence_Parsers_Reset_Pending) return;
    Essence_Parsers_Reset_Pending = false;
    for (auto& [number, essence] : Essences)
        for (auto& parser : essence.Parsers)
            if (parser) parser->Resync_After_Jump();
}

std::uint64_t File_Mxf::Partition_Bytes_Before(std::uint64_t target) {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < Partitions.size(); ++i) {
        const Mxf_Partition& partition = Partitions[i];
        if (i != 0 && Plus_Or_Max(bytes, target) < partition.PackOffset) break;
        const std::uint64_t pack = partition.PackByteCount == No_Value ? 0 : partition.PackByteCount;
        bytes = Plus_Or_Max(bytes, Plus_Or_Max(Plus_Or_Max(pack, partition.HeaderByteCount), partition.IndexByteCount));
        Current_Partition_Index = i;
    }
    return bytes;
}

std::int64_t File_Mxf::Seek_To_Frame(std::uint64_t frame, std::uint64_t& target) {
    Mxf_Descriptor* single = Find_Single_Stream_Descriptor();
    const std::uint64_t lead = Header_To_Essence_Gap;
    const auto lead_bytes = [&](std::uint64_t f) { return lead != 0 && f > No_Value / lead ? No_Value : f * lead; };
    const auto restore_clip = [this]() {
        if (Saved_Clip_Value_Start < 0) return;
        Split_Element_Start = Saved_Clip_Value_Start;
        Split_Element_End = Saved_Clip_Value_End;
        Split_Element_Size = Saved_Clip_KL_Size;
        Current_Key = Saved_Clip_Key;
        Must_Synchronise = false;
    };
    const std::uint64_t clip_kl = Saved_Clip_Value_Start >= 0 ? Saved_Clip_KL_Size : 0;

    // A constant byte rate with a block alignment (a byte rate of 0 is unknown: never a divisor).
    if (single && single->AverageBytesPerSecond != 0xFFFFFFFF && single->AverageBytesPerSecond != 0 &&
        single->BlockAlign >= 1 && single->BlockAlign <= 0xFFFE && single->SampleRate > 0) {
        const double bytes = single->AverageBytesPerSecond / single->SampleRate * static_cast<double>(frame);
        if (!(bytes < 9e18)) return 2;
        std::uint64_t l = static_cast<std::uint64_t>(bytes);
        l -= l % single->BlockAlign;
        const std::uint64_t c = Partition_Bytes_Before(Plus_Or_Max(lead_bytes(frame), l));
        restore_clip();
        target = Plus_Or_Max(Plus_Or_Max(Plus_Or_Max(c, lead_bytes(frame)), clip_kl), l);
        return 1;
    }
    if (!Index_Segments.empty()) {
        const Mxf_Index_Segment& first = Index_Segments.front();
        if (first.EditUnitByteCount != 0) {
            std::uint64_t f = frame;
            if (single && single->SampleRate > 0 && first.IndexEditRate > 0 &&
                single->SampleRate != first.IndexEditRate)
                f = static_cast<std::uint64_t>(std::llround(f / single->SampleRate * first.IndexEditRate));
            const Mxf_Index_Segment& last = Index_Segments.back();
            if (last.Unusable()) return -1;
            if (last.IndexDuration != 0 &&
                f >= static_cast<std::uint64_t>(last.IndexStartPosition) + last.IndexDuration)
                return 2;
            std::uint64_t sum = 0;
            for (const Mxf_Index_Segment& segment : Index_Segments) {
                if (segment.Unusable() || segment.EditUnitByteCount == 0) return -1;
                const auto start = static_cast<std::uint64_t>(segment.IndexStartPosition);
                if (f < start) break;
                const std::uint64_t units =
                    segment.IndexDuration == 0 ? f - start : std::min(f - start, segment.IndexDuration);
                if (units > No_Value / segment.EditUnitByteCount) return 2;
                sum = Plus_Or_Max(sum, units * segment.EditUnitByteCount);
            }
            const std::uint64_t c = Partition_Bytes_Before(Plus_Or_Max(lead_bytes(f), sum));
            restore_clip();
            target = Plus_Or_Max(Plus_Or_Max(Plus_Or_Max(c, lead_bytes(f)), clip_kl), sum);
            return 1;
        }
        // Entries: the nearest key frame at or before the frame.
        const Mxf_Index_Segment* holder = nullptr;
        for (const Mxf_Index_Segment& segment : Index_Segments) {
            if (segment.Unusable() || segment.IndexStartPosition < 0) continue;
            const auto start = static_cast<std::uint64_t>(segment.IndexStartPosition);
            if (frame >= start && frame - start < segment.Entry_Offsets.size()) holder = &segment;
        }
        if (!holder) return 2;
        std::uint64_t n = frame - static_cast<std::uint64_t>(holder->IndexStartPosition);
        std::uint64_t f = frame;
        while (holder->Entry_Kinds[n] != 0) {
            if (n == 0) return 2;
            --n;
            --f;
        }
        const std::uint64_t stream_offset = holder->Entry_Offsets[n];
        const std::uint64_t c = Partition_Bytes_Before(Plus_Or_Max(lead_bytes(f), stream_offset));
        restore_clip();
        target = Plus_Or_Max(Plus_Or_Max(Plus_Or_Max(c, lead_bytes(f)), clip_kl), stream_offset);
        return 1;
    }
    if (Cbr_Edit_Unit_Size != 0 && !Partitions.empty()) {
        if (frame > No_Value / Cbr_Edit_Unit_Size) return 2;
        target = Plus_Or_Max(frame * Cbr_Edit_Unit_Size, Metadata_End(Partitions.front()));
        return 1;
    }
    return -1;
}

// A byte position inside the open clip-wrapped element moved back to the start of its edit unit: by the byte rate
// and block alignment of a single sound stream, else by a constant-size index. -1: no such rule, -2: beyond the
// indexed data. Rates, counts and alignments of 0 are unknown, never divisors.
std::int64_t File_Mxf::Align_In_Clip(std::uint64_t value, std::uint64_t origin) {
    const std::uint64_t clip_start = static_cast<std::uint64_t>(Split_Element_Start);
    if (value < clip_start || value < origin) return -1;
    const Mxf_Descriptor* single = Find_Single_Stream_Descriptor();
    if (single && single->AverageBytesPerSecond != 0xFFFFFFFF && single->AverageBytesPerSecond != 0 &&
        single->BlockAlign >= 1 && single->BlockAlign <= 0xFFFE && single->SampleRate > 0 &&
        std::isfinite(single->SampleRate) && origin < value) {
        const double per_unit = single->AverageBytesPerSecond / single->SampleRate;
        const double units = std::floor(static_cast<double>(value - clip_start) / per_unit);
        const double bytes = std::round(per_unit * units);
        if (!(bytes >= 0 && bytes < 9e18)) return -1;
        const auto s = static_cast<std::uint64_t>(bytes);
        return static_cast<std::int64_t>(s + clip_start - s % single->BlockAlign);
    }
    bool constant = !Index_Segments.empty();
    for (const Mxf_Index_Segment& segment : Index_Segments)
        if (segment.EditUnitByteCount == 0 || segment.Unusable()) constant = false;
    if (!constant) return -1;
    const std::uint64_t local = value - origin;
    std::uint64_t before = 0; // bytes of the segments before
    for (const Mxf_Index_Segment& segment : Index_Segments) {
        const std::uint64_t size = segment.IndexDuration * segment.EditUnitByteCount;
        if (segment.IndexDuration == 0 || size > local - before) {
            const std::uint64_t into = local - before;
            return static_cast<std::int64_t>(value + clip_start - origin - into % segment.EditUnitByteCount);
        }
        before += size;
    }
    return -2;
}

std::int64_t File_Mxf::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    // A file whose essence lives in referenced files seeks in them.
    if (Resolver) return Seek_Referenced_Sources(method, value);
    if (!Duration_Analysis_Done && !Run_Duration_Analysis()) return 0;
    Last_Essence_Element_End = -1;
    Frame_Number_Resync_Pending = false;
    if (!First_Essence_Seen) {
        Normalize_Descriptor_SampleRates();
        First_Essence_Seen = true;
    }

    std::uint64_t target = 0;
    switch (method) {
    case 1:
        if (Source_Size == No_Value) return -1;
        value = static_cast<std::uint64_t>(static_cast<double>(value) * static_cast<double>(Source_Size) / 10000);
        [[fallthrough]];
    case 0: {
        if (Partitions.empty()) break;
        const std::uint64_t origin = Essence_Origin_At(value);
        if (value < origin ||
            (Saved_Clip_Value_Start >= 0 && value < static_cast<std::uint64_t>(Saved_Clip_Value_Start))) {
            target = origin;
            break;
        }
        target = value;
        if (Split_Element_End == 0 || Split_Element_Start < 0) break;
        const std::int64_t aligned = Align_In_Clip(value, origin);
        if (aligned == -2) return 2;
        if (aligned >= 0) target = static_cast<std::uint64_t>(aligned);
        break;
    }
    case 2: {
        const Mxf_Descriptor* rated = nullptr;
        for (const auto& [uid, descriptor] : Descriptors)
            if (descriptor.SampleRate > 0) {
                rated = &descriptor;
                break;
            }
        if (!rated) return -1;
        if (TimeCode_Reference.StartTimecode != -1) {
            const std::uint64_t start = Nanoseconds(TimeCode_Reference_Seconds);
            if (value < start) return 2;
            value -= start;
        }
        value = static_cast<std::uint64_t>(std::llround(static_cast<double>(value) / 1e9 * rated->SampleRate));
        [[fallthrough]];
    }
    case 3: {
        const std::int64_t answer = Seek_To_Frame(value, target);
        if (answer != 1) return answer;
        break;
    }
    default:
        return -1;
    }
    Jump_To_Offset(target);
    if (Goto_Offset != No_Value) Resync_After_Jump();
    return 1;
}

} // namespace orbicle
