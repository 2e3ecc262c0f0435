// The index table group of the ARD_ZDF profile check: location items, one edit unit size for the constant-size
// kinds, and for the long-GOP kinds complete, contiguous index entries placed at the essence start of the body
// partitions, with GOPs of the allowed size.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint64_t Item_Edit_Unit_Byte_Count = 0x3F05;
constexpr std::uint64_t Item_Slice_Count = 0x3F08;
constexpr std::uint64_t Item_Delta_Entry_Array = 0x3F09;
constexpr std::uint64_t Item_Index_Entry_Array = 0x3F0A;
constexpr std::uint64_t Item_Index_Edit_Rate = 0x3F0B;
constexpr std::uint64_t Item_Index_Start_Position = 0x3F0C;
constexpr std::uint64_t Item_Index_Duration = 0x3F0D;
constexpr std::uint16_t Tag_Single_Index_Location = 0x3F11;
constexpr std::uint64_t Ul_Single_Index_Location = 0x0404050100000000;
constexpr std::uint16_t Tag_Single_Essence_Location = 0x3F12;
constexpr std::uint64_t Ul_Single_Essence_Location = 0x0406020600000000;
constexpr std::uint16_t Tag_Forward_Index_Direction = 0x3F13;
constexpr std::uint64_t Ul_Forward_Index_Direction = 0x0404050200000000;

constexpr std::size_t Delta_Entry_Bytes = 6;
// The batch header takes 8 bytes and the entry's first fields 3, so the 8-byte offset covers bytes
// 11 to 18 of the array.
constexpr std::size_t First_Stream_Offset_End = 19; // the first index entry's Stream Offset ends at byte 19
constexpr std::uint8_t Flags_Not_I = 0x30;
constexpr std::uint8_t Flags_B = 0x10;
constexpr std::uint64_t Max_B_Run = 2;

// The caller must have checked that count bytes exist from the given position, and count must be 8
// at most or the high bytes are shifted out. Bytes 01 02 read with a count of 2 give 258.
std::uint64_t Read_Be(const std::string& value, std::size_t at, std::size_t count) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < count; ++i)
        out = out << 8 | static_cast<std::uint8_t>(value[at + i]);
    return out;
}

// A location item of one byte: any value (any_value) or the accepted one.
void Check_Location_Item(const Mxf_Set_Items& items, std::uint16_t tag, std::uint64_t ul, const std::string& name,
                         bool any_value, std::uint8_t accepted, const char* expected, Mxf_ArdZdf_Run& run) {
    // The length is tested before the first byte is read, so an empty value is reported as wrong.
    // When any value is accepted, only a length other than 1 can fail.
    const std::string* value = Find_Mxf_Tag_Or_UL_Value(items, tag, ul);
    if (!value)
        run.Add(name + " is missing");
    else if (value->size() != 1 || (!any_value && static_cast<std::uint8_t>((*value)[0]) != accepted))
        run.Add(name + " is wrong (actual " + Format_Mxf_Value_Text(*value) + ", expected " + expected + ")");
}

// The size and entry count of a Delta Entry Array; the (PosTableIndex, Slice) of its entries when its size is
// right.
bool Check_Delta_Entry_Array(const Mxf_Set_Items& items, std::size_t expected_count, Mxf_ArdZdf_Run& run,
                             std::vector<std::pair<std::int8_t, std::uint8_t>>& entries) {
    // The callers pass the same vector for each segment, so entries of the segment before must not
    // remain when this one fails.
    entries.clear();
    const std::string* value = Find_Mxf_Property_Value(items, Item_Delta_Entry_Array);
    // A value too short to hold the count and entry size is reported as missing, which also keeps
    // the read of the count in bounds.
    if (!value || value->size() < Batch_Header_Size) {
        run.Add("Delta Entry Array is missing");
        return false;
    }
    const std::uint64_t count = Read_Be(*value, 0, 4);
    // With 3 entries the size must be 8 + 6 * 3 = 26 bytes. The count comes from 4 bytes, so the
    // 64-bit product cannot overflow.
    const std::uint64_t expected_size = Batch_Header_Size + Delta_Entry_Bytes * count;
    if (value->size() != expected_size) {
        run.Add("Delta Entry Array size is wrong (actual " + std::to_string(value->size()) + ", expected " +
                std::to_string(expected_size) + ")");
        return false;
    }
    // A wrong count is reported but does not fail the call: the array is consistent in itself, so
    // its entries are still handed to the caller.
    if (count != expected_count)
        run.Add("Delta Entry Array entry count is wrong (actual " + std::to_string(count) + ", expected " +
                std::to_string(expected_count) + ")");
    // Takes the first two bytes of each 6-byte entry and skips the other four. The size check
    // above guarantees that the last entry is whole. The position is signed, so a byte of 0xFF
    // becomes -1.
    for (std::size_t at = Batch_Header_Size; at < value->size(); at += Delta_Entry_Bytes)
        entries.emplace_back(static_cast<std::int8_t>((*value)[at]), static_cast<std::uint8_t>((*value)[at + 1]));
    return true;
}

// Reads the 8 bytes as unsigned and reinterprets them, so that negative positions or durations
// survive and can be reported. On failure out is left unchanged.
bool Read_Int64(const Mxf_Set_Items& items, std::uint64_t key, std::int64_t& out) {
    std::uint64_t raw = 0;
    if (!Read_Mxf_UInt_BE(Find_Mxf_Property_Value(items, key), 8, raw)) return false;
    out = static_cast<std::int64_t>(raw);
    return true;
}

} // namespace

// Constant-size kinds are checked for one edit unit size and end halfway down; long-GOP kinds go
// on to collect their segments and check them as one sequence. Results of Add are not used here,
// so a finding does not stop the checks by itself.
void File_Mxf::Check_Mxf_ArdZdf_Index_Tables(Mxf_ArdZdf_Run& run) {
    if (IndexSegment_Captures.empty()) {
        run.Add("Index Table is missing");
        return;
    }
    const bool long_gop = Is_ArdZdf_Long_Gop_Kind(run.Kind);
    // One delta entry more than there are essence elements: with 3 elements, 4 entries are
    // expected. The temporal reordering check below takes entry 1, not 0, as the video.
    const std::size_t delta_count = Essence_Order.size() + 1;
    std::vector<std::pair<std::int8_t, std::uint8_t>> deltas;

    // First walk: the location items (HDF kinds), then the items of the constant-size kinds.
    for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
        const Mxf_Set_Items& items = segment.Items;
        if (Is_ArdZdf_HDF_Kind(run.Kind)) {
            // HDF-01 leaves the two single-location items free and fixes the direction to 0. The
            // other HDF kinds do the reverse: both locations must be 1 and the direction is free.
            const bool hdf01 = run.Kind == ArdZdf_HDF_01;
            const char* single_expected = hdf01 ? "a Boolean" : "1";
            Check_Location_Item(items, Tag_Single_Index_Location, Ul_Single_Index_Location, "Single Index Location",
                                hdf01, 1, single_expected, run);
            Check_Location_Item(items, Tag_Single_Essence_Location, Ul_Single_Essence_Location,
                                "Single Essence Location", hdf01, 1, single_expected, run);
            Check_Location_Item(items, Tag_Forward_Index_Direction, Ul_Forward_Index_Direction,
                                "Forward Index Direction", !hdf01, 0, hdf01 ? "0" : "a Boolean", run);
        }
        // Long-GOP segments have other expected values and are walked separately below; only the
        // location items are common to both.
        if (long_gop) continue;

        const Mxf_ExpectedItem expected[] = {
            {Item_Index_Edit_Rate, "Index Edit Rate", {Make_Mxf_Rational(run.Frame_Rate, 1)}, false},
            {Item_Index_Start_Position, "Index Start Position", {Make_Mxf_UInt_BE(0, 8)}, false},
            {Item_Slice_Count, "Slice Count", {Make_Mxf_UInt_BE(0, 1)}, false},
        };
        Check_Mxf_Items_Against_Expected(items, expected, run.List);

        // A duration of 0 is accepted for each constant-size kind. XDF-02 accepts nothing else,
        // while for the other kinds a non-zero value is stored and compared with the picture's
        // duration in the closing check, as that duration is not at hand here.
        const std::string* duration = Find_Mxf_Property_Value(items, Item_Index_Duration);
        if (!duration || duration->size() != 8) {
            run.Add("Index Duration is missing");
        } else if (const std::uint64_t value = Read_Be(*duration, 0, 8); value != 0) {
            if (run.Kind == ArdZdf_XDF_02)
                run.Add("Index Duration is wrong (actual " + Format_Mxf_Value_Text(*duration) + ", expected 0)");
            else
                run.Index_Durations.insert(value);
        }

        // The slices are looked at only if the array was well formed; each non-zero one gives its
        // own finding.
        if (Check_Delta_Entry_Array(items, delta_count, run, deltas) && run.Kind == ArdZdf_XDF_02)
            for (const auto& [position, slice] : deltas)
                if (slice != 0)
                    run.Add("Delta Entry Array Slice is wrong (actual " + std::to_string(slice) + ", expected 0)");

        const std::string* entries = Find_Mxf_Property_Value(items, Item_Index_Entry_Array);
        // XDF-02 wants the array present with nothing but a header of zeros, so the size is tested
        // before the header is read. The SD kinds want no array at all, and for other
        // constant-size kinds it is not checked.
        if (run.Kind == ArdZdf_XDF_02) {
            if (!entries)
                run.Add("Index Entry Array is missing (expected present and empty)");
            else if (entries->size() != Batch_Header_Size)
                run.Add("Index Entry Array is not empty (actual " + std::to_string(entries->size()) +
                        " bytes, expected 8)");
            else if (Read_Be(*entries, 0, 8) != 0)
                run.Add("Index Entry Array header is wrong (actual " + std::to_string(Read_Be(*entries, 0, 4)) +
                        " entries of " + std::to_string(Read_Be(*entries, 4, 4)) +
                        " bytes, expected 0 entries of 0 bytes)");
        } else if (Is_ArdZdf_SD_Kind(run.Kind) && entries) {
            run.Add("Index Entry Array is present");
        }
    }

    if (!long_gop) {
        // One edit unit size for every segment and every content package.
        std::string reference;
        // The first well-formed, non-zero count becomes the reference for the segments after it.
        // Malformed or zero counts are reported but never become the reference, so one bad segment
        // does not make the good ones look inconsistent.
        for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
            const std::string* count = Find_Mxf_Property_Value(segment.Items, Item_Edit_Unit_Byte_Count);
            if (!count)
                run.Add("Edit Unit Byte Count is missing");
            else if (count->size() != 4 || Read_Be(*count, 0, 4) == 0)
                run.Add("Edit Unit Byte Count is wrong (actual " + Format_Mxf_Value_Text(*count) +
                        ", expected non-zero)");
            else if (reference.empty())
                reference = *count;
            else if (*count != reference)
                run.Add("Edit Unit Byte Count is not constant (actual " + Format_Mxf_Value_Text(*count) + " and " +
                        Format_Mxf_Value_Text(reference) + ")");
        }
        // No usable count was found, which has been reported already, so there is nothing to hold
        // the content package size against.
        if (reference.empty()) return;
        const std::uint64_t size = Read_Be(reference, 0, 4);
        // The value -2 marks sizes that vary. Other negative values mean that there is no size to
        // compare and give no finding; the sign is tested before the cast, which would turn them
        // into huge numbers.
        if (SDTI_Content_Package_Size == -2)
            run.Add("Content Package size is not constant");
        else if (SDTI_Content_Package_Size >= 0 && static_cast<std::uint64_t>(SDTI_Content_Package_Size) != size)
            run.Add("Content Package size is not the Edit Unit Byte Count (actual " +
                    std::to_string(SDTI_Content_Package_Size) + ", expected " + std::to_string(size) + ")");
        return;
    }

    // Long-GOP kinds: every segment complete, recorded by start position.
    const std::int64_t max_duration = run.Max_Index_Segment_Duration;
    const std::string max_text = std::to_string(max_duration);
    // The map sorts the segments by start position, whatever their order in the file, and the
    // contiguity and GOP walks rely on that. It holds pointers into IndexSegment_Captures, so that
    // container must not change while the map is in use.
    std::map<std::int64_t, const Mxf_IndexSegment_Capture*> recorded;
    bool complete = true;
    for (const Mxf_IndexSegment_Capture& segment : IndexSegment_Captures) {
        const Mxf_Set_Items& items = segment.Items;
        const Mxf_ExpectedItem expected[] = {
            {Item_Index_Edit_Rate, "Index Edit Rate", {Make_Mxf_Rational(run.Frame_Rate, 1)}, false},
            {Item_Edit_Unit_Byte_Count, "Edit Unit Byte Count", {Make_Mxf_UInt_BE(0, 4)}, false},
            {Item_Slice_Count, "Slice Count", {Make_Mxf_UInt_BE(1, 1)}, false},
        };
        Check_Mxf_Items_Against_Expected(items, expected, run.List);

        std::int64_t start = 0, duration = 0;
        // A segment that cannot be placed clears complete. The remaining segments are still
        // checked one by one, but the checks over the whole sequence are given up, as they would
        // report gaps that follow from this one.
        if (!Read_Int64(items, Item_Index_Start_Position, start) || !Read_Int64(items, Item_Index_Duration, duration)) {
            run.Add("Index Start Position or Index Duration is missing");
            complete = false;
            continue;
        }
        if (duration <= 0 || duration > max_duration)
            run.Add("Index Table Segment duration is wrong (actual " + std::to_string(duration) + ", expected 1 to " +
                    max_text + ")");
        // With a maximum of 10, a start of 20 passes and one of 25 is reported. The maximum must
        // not be 0 here, since it is the divisor.
        if (run.Kind == ArdZdf_XDF_01 && start % max_duration != 0)
            run.Add("Index Table Segment start position is wrong (actual " + std::to_string(start) +
                    ", expected a multiple of " + max_text + ")");
        // A duration above the maximum is only reported and the segment stays in use. One of 0 or
        // less cannot describe any entries, and leaving here also keeps the cast to unsigned below
        // from wrapping.
        if (duration <= 0) {
            complete = false;
            continue;
        }

        if (Check_Delta_Entry_Array(items, delta_count, run, deltas) && run.Kind == ArdZdf_XDF_01)
            for (std::size_t i = 0; i < deltas.size(); ++i)
                if ((deltas[i].first == -1) != (i == 1))
                    run.Add("Delta Entry Array does not apply temporal reordering to video only");

        const std::string* entries = Find_Mxf_Property_Value(items, Item_Index_Entry_Array);
        const auto wanted = static_cast<std::uint64_t>(duration);
        // The count in the array's header and the number of captured flags must both equal the
        // duration. The walks below use the number of flags as the segment's length, so an
        // incomplete segment must not be recorded.
        if (entries && entries->size() >= Batch_Header_Size && Read_Be(*entries, 0, 4) == wanted &&
            segment.Entry_Flags.size() == wanted) {
            // A repeated start position keeps the first segment. The repeat is compared by its
            // picture flags alone, and is not counted again in the walks below.
            const auto [found, added] = recorded.emplace(start, &segment);
            if (!added && found->second->Entry_Flags != segment.Entry_Flags)
                run.Add("Index Table Segments with the same start position are not the same");
        } else {
            run.Add(entries
                        ? "Index Entry Array is not complete (actual " + std::to_string(segment.Entry_Flags.size()) +
                              " entries, expected " + std::to_string(duration) + ")"
                        : std::string("Index Entry Array is missing"));
            complete = false;
        }
    }
    // From here on the segments are treated as one unbroken table from position 0, which makes
    // sense only if each of them could be recorded.
    if (!complete || recorded.empty()) return;

    // Contiguity.
    std::int64_t sum = 0;
    bool gap = false;
    // sum is where the next segment has to start. Two segments of 10 entries must start at 0 and
    // 10; a second start of 12 is a gap. The walk ends at the first mismatch, since each later
    // start would be off as well.
    for (const auto& [start, segment] : recorded) {
        if (start != sum) {
            run.Add("Index Table Segments are not contiguous (actual start position " + std::to_string(start) +
                    ", expected " + std::to_string(sum) + ")");
            gap = true;
            break;
        }
        sum += static_cast<std::int64_t>(segment->Entry_Flags.size());
    }

    // Each segment at the essence start of a body partition.
    if (run.Header_Partition && run.Header_Partition->BodySID == 0) {
        std::set<std::uint64_t> essence_starts;
        for (const Mxf_Partition* body : run.Body_Partitions)
            if (body->BodySID != 0) essence_starts.insert(body->BodyOffset);
        // Being a set, essence_starts counts partitions with the same BodyOffset once, just as
        // recorded counts segments with the same start position once.
        if (recorded.size() != essence_starts.size())
            run.Add("Count of Index Table Segments is not the count of Body Partitions with essence (actual " +
                    std::to_string(recorded.size()) + ", expected " + std::to_string(essence_starts.size()) + ")");
        for (const auto& [start, segment] : recorded) {
            const std::string* entries = Find_Mxf_Property_Value(segment->Items, Item_Index_Entry_Array);
            // The Stream Offset of the segment's first entry is compared with the partitions'
            // offsets. The size test comes first, so that the 8 bytes from byte 11 on exist.
            if (!entries || entries->size() < First_Stream_Offset_End ||
                !essence_starts.count(Read_Be(*entries, 11, 8)))
                run.Add("Index Table Segment does not start at the essence start of a Body Partition");
        }
    }
    // Checked after the partition comparison, which does not need contiguous segments. The GOP
    // checks do: a GOP may run on from one segment into the next.
    if (gap) return;

    // HDF-01: every body partition holds at least one whole GOP.
    if (run.Kind == ArdZdf_HDF_01) {
        std::vector<std::int64_t> starts;
        for (const auto& [start, segment] : recorded)
            for (std::size_t i = 0; i < segment->Entry_Flags.size(); ++i)
                if ((static_cast<std::uint8_t>(segment->Entry_Flags[i]) & Flags_Not_I) == 0)
                    starts.push_back(start + static_cast<std::int64_t>(i));
        starts.push_back(sum);
        for (const auto& [start, segment] : recorded) {
            const auto first = std::lower_bound(starts.begin(), starts.end(), start);
            if (first == starts.end() || first + 1 == starts.end() ||
                *(first + 1) > start + static_cast<std::int64_t>(segment->Entry_Flags.size()))
                run.Add("Body Partition duration is less than 1 GOP");
        }
    }

    // GOP size and B picture runs.
    std::int64_t gop = -1;
    // These counters are not reset between segments, so a GOP or a run of B pictures that crosses
    // a segment boundary is measured whole.
    std::uint64_t largest_gop = 0, b_run = 0, largest_b_run = 0;
    for (const auto& [start, segment] : recorded)
        for (const char flags_char : segment->Entry_Flags) {
            const auto flags = static_cast<std::uint8_t>(flags_char);
            if ((flags & Flags_Not_I) == 0) {
                gop = 1;
                largest_gop = std::max<std::uint64_t>(largest_gop, 1);
            } else if (gop == -1) {
                run.Add("Index Table does not start with an I picture");
            } else {
                ++gop;
                largest_gop = std::max(largest_gop, static_cast<std::uint64_t>(gop));
            }
            if (flags & Flags_B) {
                ++b_run;
                largest_b_run = std::max(largest_b_run, b_run);
            } else {
                b_run = 0;
            }
        }
    // Both limits are tested after the walk, so that each gives one finding with the largest value
    // instead of one for each GOP or run.
    if (largest_gop > run.Max_Gop_Size)
        run.Add("Index Table GOP size is wrong (actual " + std::to_string(largest_gop) + ", expected " +
                std::to_string(run.Max_Gop_Size) + " or less)");
    if (largest_b_run > Max_B_Run)
        run.Add("Index Table consecutive B picture count is wrong (actual " + std::to_string(largest_b_run) +
                ", expected " + std::to_string(Max_B_Run) + " or less)");
}

} // namespace orbicle
