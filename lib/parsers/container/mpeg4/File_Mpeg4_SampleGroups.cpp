// Sample tables that describe samples further (ISO/IEC 14496-12 8.6.1.3 composition offsets, 8.6.4 and 8.5.3
// dependency and degradation, 8.9 sample groups, 8.7.7 sub-samples). Most are traced only; the track record keeps
// the first composition offset, the sample-group ranges, the roll distances and the first sub-sample size of each
// sample, which the audio entry and the reading plan use.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Byte_Order.h"

#include <algorithm>

namespace orbicle {

namespace {

using vosk::Four_CC;

} // namespace

// Reads no further than the first (sample_count, sample_offset) pair. An empty table, or one with
// less than 8 bytes left for that pair, leaves Ctts_First_Offset as it was.
void File_Mpeg4::Box_ctts() {
    Label_Element("Composition Time To Sample");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint32_t entries = 0;
    Read_UInt32_BE(entries, "entry_count");
    if (entries == 0 || Getter_Bytes_Left() < 8) return;
    Skip_UInt32_BE("sample_count");
    std::uint32_t offset = 0;
    Read_UInt32_BE(offset, "sample_offset");
    // The same 32 bits are viewed as signed in both versions: 0xFFFFFFFE becomes -2, is traced as
    // such and is not stored, while 1024 is stored unchanged.
    const auto signed_offset = static_cast<std::int32_t>(offset);
    Trace_FieldInfo_Add_Int32(signed_offset);
    // A negative first offset (version 1) leaves the presentation delay to the edit list.
    if (Is_Element_Usable() && signed_offset >= 0) Track(Track_ID_Current).Ctts_First_Offset = offset;
}

void File_Mpeg4::Box_cslg() {
    Label_Element("Composition Shift Least Greatest");
    Skip_Box_Rest("Unknown");
}

void File_Mpeg4::Box_stbl_sdtp() {
    Label_Element("Sample Dependency");
    Skip_Box_Rest("Unknown");
}

void File_Mpeg4::Box_stdp() {
    Label_Element("Degradation Priority");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 255)) return;
    // There is no entry count in this box, so the remaining bytes set the number of priorities. An
    // odd last byte is left unread.
    while (Getter_Bytes_Left() >= 2)
        Skip_UInt16_BE("priority");
}

// Turns run lengths into half-open sample ranges [first, end) on the current track. With
// Fragment_First_Sample 100 and entries (10, index 0) and (5, index 1), the single range kept is
// {110, 115, 1}.
void File_Mpeg4::Box_sbgp() {
    Label_Element("Sample to Group");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    Skip_CharCode4("grouping_type");
    if (version == 1) Skip_CharCode4("grouping_type_parameter");
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "entry_count");
    if (!Is_Element_Usable()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // Set before the entries are looked at, so a box with no entries, or with group index 0
    // throughout, still marks the track.
    track.Has_Sbgp = true;
    std::uint64_t count = declared;
    // An entry takes 8 bytes, two 32-bit fields, and the declared count is held to what the rest
    // of the box can contain before it drives the loop.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 8, "entry_count");
    const bool show = Trace_Active && Trace_Level >= 1;
    std::uint64_t samples = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        Push_Element_Named("sample");
        std::uint32_t sample_count = 0, index = 0;
        Read_UInt32_BE(sample_count, "sample_count");
        Read_UInt32_BE(index, "group_description_index");
        if (show) {
            // At this point samples is still the number of samples before this entry, so the trace
            // shows where the run starts, then its length and its group.
            Trace_ElementInfo_Add_UInt64(samples);
            Trace_ElementInfo_Add_UInt32(sample_count);
            Trace_ElementInfo_Add_UInt32(index);
        }
        // Index 0 means that the samples belong to no group, so no range is made. The test and the
        // stored value use the low 16 bits: 0x10001, the form for a group described in the
        // fragment itself, is kept as 1.
        if (Is_Element_Usable() && (index & 0xFFFF) != 0) {
            // Runs are relative to this box. Adding the fragment's first sample gives positions in
            // the whole track, so ranges from several fragments can share one list.
            const std::uint64_t first = track.Fragment_First_Sample + samples;
            track.Sample_Group_Ranges.push_back({first, first + sample_count, index & 0xFFFF});
        }
        // Must also run for entries that made no range, since later runs are positioned by the sum
        // of all earlier ones.
        samples += sample_count;
        Pop_Element();
    }
    if (show) Trace_ElementInfo_Add_UInt64(samples, " samples");
}

// Entries are read for version 1 alone, where each one's length is known from default_length or
// from a field in front of it. For the other versions the rest of the box is skipped after
// entry_count.
void File_Mpeg4::Box_sgpd() {
    Label_Element("Sample Group Description");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 2)) return;
    std::uint32_t type = 0, default_length = 0, declared = 0;
    Read_CharCode4(type, "grouping_type");
    if (version == 1) Read_UInt32_BE(default_length, "default_length");
    if (version == 2) Skip_UInt32_BE("default_sample_description_index");
    Read_UInt32_BE(declared, "entry_count");
    if (version != 1) {
        Skip_Box_Rest("Unknown");
        return;
    }
    std::uint64_t count = declared;
    // One byte is the smallest entry the loop steps over with a default length, hence the loose
    // bound. Is_Element_Usable in the loop condition stops it when longer entries run out of data.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 1, "entry_count");
    const bool roll = type == Four_CC("roll") || type == Four_CC("prol");
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint32_t length = default_length;
        // A default_length of 0 means that the entries vary in size and each carries its own
        // 32-bit length.
        if (length == 0) Read_UInt32_BE(length, "description_length");
        switch (length) {
        case 1:
            Skip_UInt8("SampleGroupEntry");
            break;
        case 2:
            // A 2-byte entry is a roll distance just for the "roll" and "prol" groupings. Under
            // another grouping type the same size is skipped, so Roll_Distances gets no foreign
            // values.
            if (roll) {
                std::uint16_t distance = 0;
                Read_UInt16_BE(distance, "roll_distance");
                // The distance is a signed 16-bit number: 0xFFFE is traced as -2. Distances are
                // appended in the order of the descriptions, which is what the group indexes of
                // Box_sbgp count through.
                if (distance & 0x8000) Trace_FieldInfo_Add_Int32(static_cast<std::int16_t>(distance));
                if (Is_Element_Usable()) Track(Track_ID_Current).Roll_Distances.push_back(distance);
            } else {
                Skip_UInt16_BE("SampleGroupEntry");
            }
            break;
        case 4:
            Skip_UInt32_BE("SampleGroupEntry");
            break;
        default:
            Skip_Bytes(length, "SampleGroupEntry");
            break;
        }
    }
}

// Box_traf_subs works on Track_Current, so that iterator is first pointed at the track of this
// sample table. The call to Track comes before the lookup so that the entry is there to be found.
void File_Mpeg4::Box_stbl_subs() {
    Track(Track_ID_Current);
    Track_Current = Tracks.find(Track_ID_Current);
    Box_traf_subs();
}

void File_Mpeg4::Box_traf_subs() {
    Label_Element("Sub-Sample Information");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "entry_count");
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 6, "entry_count");
    // Without a current track the box is still read and traced, and nothing is stored.
    Mpeg4_Track* track = Track_Current == Tracks.end() ? nullptr : &Track_Current->second;
    const bool show = Trace_Active && Trace_Level >= 1;
    std::uint64_t sample = 0;
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint32_t delta = 0;
        std::uint16_t declared_subsamples = 0;
        Read_UInt32_BE(delta, "sample_delta");
        sample += delta;
        Read_UInt16_BE(declared_subsamples, "subsample_count");
        std::uint64_t subsamples = declared_subsamples;
        // A sub-sample takes 10 bytes in version 1 (4 + 1 + 1 + 4) and 8 in version 0, where the
        // size field has 2 bytes instead of 4.
        Clamp_Count_To_Element(subsamples, Getter_Bytes_Left(), version == 1 ? 10 : 8, "subsample_count");
        for (std::uint64_t k = 0; k < subsamples; ++k) {
            Push_Element_Named("subsample");
            std::uint32_t size = 0;
            if (version == 1) {
                Read_UInt32_BE(size, "subsample_size");
            } else {
                std::uint16_t short_size = 0;
                Read_UInt16_BE(short_size, "subsample_size");
                size = short_size;
            }
            if (show) Trace_ElementInfo_Add_UInt32(size);
            Skip_UInt8("subsample_priority");
            Skip_UInt8("discardable");
            Skip_UInt32_BE("codec_specific_parameters");
            Pop_Element();
            // The first sub-sample of a sample stands at the sample's position (counted from 0).
            if (k == 0 && delta != 0 && track && Is_Element_Usable()) {
                const std::uint64_t position = sample - 1;
                // Bounds the list by the samples already known, so a huge delta cannot make the
                // resize below allocate without limit. Sample sizes therefore have to be in place
                // before this box is read.
                if (position < track->Sample_Sizes.size()) {
                    // Fills the gap for samples without an entry with 0. Deltas 1 and 3 give
                    // positions 0 and 3: the second resize adds zeros at 1 and 2, and the size
                    // then lands at index 3.
                    track->Subsample_Sizes.resize(static_cast<std::size_t>(position));
                    track->Subsample_Sizes.push_back(size);
                }
            }
        }
    }
}

} // namespace orbicle
