// Movie fragments (ISO/IEC 14496-12 8.8): the movie-extends defaults, the fragment and track-fragment headers and
// the track runs, whose samples are appended to the same per-track tables as the sample-table boxes fill, so that
// the media-data plan reads fragment samples like any others; the random-access boxes are read for the trace only.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include <algorithm>

namespace orbicle {

namespace {

// Samples added without an explicit size in one file: a run of default-size samples adds them one by one, and a
// crafted run may declare 2^32 - 1 of them.
constexpr std::uint64_t Sizeless_Samples_Maximum = 16777216;

// Sync codes of the sample flags: none given, a sync sample, another sample.
constexpr std::uint8_t Sync_None = 0;
constexpr std::uint8_t Sync_Sample = 1;

// The raw two-bit field value is the index into this table and the two below, so the order of the
// texts is the coding order and each table needs four entries.
const char* const Depends_On_Texts[] = {"", "this sample does depend on others (not an I picture)",
                                        "this sample does not depend on others (I picture)", "reserved"};
const char* const Depended_On_Texts[] = {"", "other samples depend on this one (not disposable)",
                                         "no other sample depends on this one (disposable)", "reserved"};
const char* const Redundancy_Texts[] = {"", "there is redundant coding in this sample",
                                        "there is no redundant coding in this sample", "reserved"};

} // namespace

// The 32-bit sample flags of "trex", "tfhd" and "trun"; answers the sync code 2 x non-sync bit + 1.
std::uint8_t File_Mpeg4::Read_Sample_Flags(const char* name) {
    // The bit fields below must add up to 32 (4 + 2 + 2 + 2 + 2 + 3 + 1 + 16), so that the reader
    // stands on a byte boundary when the next field of the calling box is read.
    Push_Element_Named(name);
    Begin_BitReading();
    Skip_Bits_UInt8(4, "reserved");
    Skip_Bits_UInt8(2, "is_leading");
    Skip_Bits_UInt8(2, "sample_depends_on");
    Skip_Bits_UInt8(2, "sample_is_depended_on");
    Skip_Bits_UInt8(2, "sample_has_redundancy");
    Skip_Bits_UInt8(3, "sample_padding_value");
    std::uint8_t non_sync = 0;
    Read_Bits_UInt8(1, non_sync, "sample_is_non_sync_sample");
    Skip_Bits_UInt16(16, "sample_degradation_priority");
    End_BitReading();
    Pop_Element();
    // The result is 1 for a sync sample and 3 for any other, so it can't equal Sync_None and
    // callers can tell flags that were read from flags that were absent. Flags 0x02000000 have the
    // non-sync bit clear and give 1; 0x01010000 have it set and give 3.
    return static_cast<std::uint8_t>(2 * non_sync + 1);
}

// Sets up the state that the boxes inside the fragment build on: the offset their data is measured
// from and, for each known track, the number its fragment samples start at. On the second pass
// nothing is parsed, because reading the runs again would append their samples to the tables
// twice.
void File_Mpeg4::Box_moof() {
    Label_Element("Movie Fragment");
    if (Second_Pass_Active) {
        // The fragment was read in the first pass.
        Skip_Box_Rest("Data");
        Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
        return;
    }
    Is_Fragmented = true;
    // The cursor already stands behind the box header, so the header size is taken off to get the
    // first byte of the box itself. Runs without an explicit base offset count from there.
    Moof_Offset = Source_Offset + Buffer_Cursor - Header_Size;
    Trun_Data_Offset_Present = true;
    // Box_trun numbers samples from this value. A track that holds 250 samples when the fragment
    // starts has its next one numbered 250, as the numbering is zero-based.
    for (auto& [id, track] : Tracks)
        track.Fragment_First_Sample = track.Stts_Sample_Count;
}

void File_Mpeg4::Box_mfhd() {
    Label_Element("Movie Fragment Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("sequence_number");
}

// Resets the per-fragment state before the header and the runs are read, so that no base offset or
// default carries over from the previous track fragment. The first track serves until Box_tfhd
// names the real one.
void File_Mpeg4::Box_traf() {
    Label_Element("Track Fragment");
    // No_Value stands for "no base given"; Box_trun then falls back to the start of the movie
    // fragment.
    Traf_Base_Data_Offset = No_Value;
    // A placeholder record keeps begin() valid to dereference when no track is known yet.
    if (Tracks.empty()) Tracks.try_emplace(0xFFFFFFFF);
    Track_Current = Tracks.begin();
    Traf_Default_Sample_Duration = Track_Current->second.Trex_Default_Sample_Duration;
    Traf_Default_Sample_Size = Track_Current->second.Trex_Default_Sample_Size;
}

// Selects the track for the runs that follow and settles their defaults: a value given here wins,
// otherwise the track's movie-extends default applies.
void File_Mpeg4::Box_tfhd() {
    Label_Element("Track Fragment Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_Flag_Bit(flags, 0, "base-data-offset-present");
    Skip_Flag_Bit(flags, 1, "sample-description-index-present");
    Skip_Flag_Bit(flags, 3, "default-sample-duration-present");
    Skip_Flag_Bit(flags, 4, "default-sample-size-present");
    Skip_Flag_Bit(flags, 5, "default-sample-flags-present");
    Skip_Flag_Bit(flags, 16, "duration-is-empty");
    Read_UInt32_BE(Track_ID_Current, "track_ID");
    // The optional fields have no markers of their own, so they must be read in exactly this
    // order, each only when its flag is set.
    if (flags & 0x01) Read_UInt64_BE(Traf_Base_Data_Offset, "base_data_offset");
    if (flags & 0x02) Skip_UInt32_BE("sample_description_index");
    if (flags & 0x08) Read_UInt32_BE(Traf_Default_Sample_Duration, "default_sample_duration");
    if (flags & 0x10) Read_UInt32_BE(Traf_Default_Sample_Size, "default_sample_size");
    std::uint8_t sync = Sync_None;
    if (flags & 0x20) sync = Read_Sample_Flags("default_sample_flags");
    // A truncated header stops here, before another track is selected or its record changed.
    if (!Is_Element_Usable()) return;

    Track_Current = Tracks.find(Track_ID_Current);
    // An unknown ID falls back to the first track, while Track_ID_Current keeps the ID that was
    // read. The two can therefore name different tracks, which matters for the sync marking in
    // Box_trun.
    if (Track_Current == Tracks.end()) Track_Current = Tracks.begin();
    Mpeg4_Track& track = Track_Current->second;
    // Box_traf loaded the defaults of the first track, so they are replaced here by those of the
    // track just selected.
    if (!(flags & 0x08)) Traf_Default_Sample_Duration = track.Trex_Default_Sample_Duration;
    if (!(flags & 0x10)) Traf_Default_Sample_Size = track.Trex_Default_Sample_Size;
    if (flags & 0x20) track.Default_Sample_Sync_Flag = sync;
}

// The decode time goes to the trace only; durations of fragment samples come from the runs and
// their defaults.
void File_Mpeg4::Box_tfdt() {
    Label_Element("Track Fragment Base Media Decode Time");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    if (version == 0)
        Skip_UInt32_BE("baseMediaDecodeTime");
    else
        Skip_UInt64_BE("baseMediaDecodeTime");
}

void File_Mpeg4::Box_traf_sdtp() {
    Label_Element("Independent and Disposable Samples");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    // The box carries no sample count: one byte is read per sample until the element ends. Byte
    // 0x24 splits into 0, 2, 1, 0, so the sample doesn't depend on others and others depend on it.
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element_Named("sample");
        Begin_BitReading();
        std::uint8_t depends_on = 0, depended_on = 0, redundancy = 0;
        Skip_Bits_UInt8(2, "reserved");
        Read_Bits_UInt8(2, depends_on, "sample_depends_on");
        Trace_FieldInfo_Add_Text(Depends_On_Texts[depends_on & 3]);
        Read_Bits_UInt8(2, depended_on, "sample_is_depended_on");
        Trace_FieldInfo_Add_Text(Depended_On_Texts[depended_on & 3]);
        Read_Bits_UInt8(2, redundancy, "sample_has_redundancy");
        Trace_FieldInfo_Add_Text(Redundancy_Texts[redundancy & 3]);
        End_BitReading();
        Pop_Element();
    }
}

// Turns one run into table entries of the current track. All limits on the sample count are
// applied before the first table is touched; values shared by the whole run are then added at
// once, and the loop reads what is listed per sample.
void File_Mpeg4::Box_trun() {
    Label_Element("Track Fragment Run");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    if (Track_Current == Tracks.end()) {
        if (Tracks.empty()) Tracks.try_emplace(0xFFFFFFFF);
        Track_Current = Tracks.begin();
    }
    Mpeg4_Track& track = Track_Current->second;
    Skip_Flag_Bit(flags, 0, "data-offset-present");
    Skip_Flag_Bit(flags, 2, "first-sample-flags-present");
    Skip_Flag_Bit(flags, 8, "sample-duration-present");
    Skip_Flag_Bit(flags, 9, "sample-size-present");
    Skip_Flag_Bit(flags, 10, "sample-flags-present");
    Skip_Flag_Bit(flags, 11, "sample-composition-time-offsets-present");
    const bool has_data_offset = flags & 0x001;
    const bool has_first_flags = flags & 0x004;
    const bool has_durations = flags & 0x100;
    const bool has_sizes = flags & 0x200;
    const bool has_flags = flags & 0x400;
    const bool has_composition = flags & 0x800;
    Trun_Data_Offset_Present = has_data_offset;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "sample_count");
    // Widened to 64 bits for the comparisons below. The limits only lower it, so the later casts
    // back to 32 bits lose nothing.
    std::uint64_t count = declared;

    std::uint64_t position = Traf_Base_Data_Offset == No_Value ? Moof_Offset : Traf_Base_Data_Offset;
    if (has_data_offset) {
        std::uint32_t data_offset = 0;
        Read_UInt32_BE(data_offset, "data_offset");
        // The offset is signed, and the casts extend its sign before the addition. With a base of
        // 1000, 0xFFFFFFF8 means -8 and gives 992; added as an unsigned value it would land about
        // 4 GiB further on.
        position += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(data_offset)));
    }
    std::uint8_t first_sync = Sync_None;
    if (has_first_flags) first_sync = Read_Sample_Flags("first_sample_flags");

    // Samples with per-sample fields: no more than the box lists.
    const unsigned fields = unsigned{has_durations} + has_sizes + has_flags + has_composition;
    // The inner minimum keeps the subtraction from wrapping to a huge value if the read offset has
    // passed the element's end.
    const std::uint64_t left = Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset);
    // Each field present takes 4 bytes per sample. Flags 0x301 list durations and sizes, so 80
    // bytes left allow at most 10 samples, whatever count was declared.
    if (fields != 0) Clamp_Count_To_Element(count, left, 4ULL * fields, "sample_count");
    if (!Is_Element_Usable()) return;

    if (!has_sizes) {
        // Samples without a size: no more than fit between the run's data and the end of the file (when its size
        // is known: a stream read as it comes has no end to measure against), and no more than the file-wide
        // limit; a run beyond that is dropped whole.
        if (Source_Size != No_Value) {
            const std::uint64_t room = Source_Size > position ? Source_Size - position : 0;
            // A default size of zero is counted as one byte, so that the room in the file still
            // bounds the number of samples.
            Clamp_Count_To_Element(count, room, std::max<std::uint64_t>(Traf_Default_Sample_Size, 1), "sample_count");
        }
        // The right side is what remains of the file-wide limit, and the minimum keeps it from
        // wrapping. With 16777000 samples already added, 216 remain, and a run of 217 is dropped.
        if (count > Sizeless_Samples_Maximum - std::min(Sizeless_Samples_Maximum, Sizeless_Sample_Total)) {
            std::uint64_t none = 0;
            Clamp_Count_To_Element(count, none, 1, "sample_count");
            return;
        }
        Sizeless_Sample_Total += count;
    }

    if (Traf_Base_Data_Offset != No_Value || has_data_offset) track.Chunk_Offsets.push_back(position);
    // Chunk numbers start at 1, and each run adds an entry one past the last: an empty table gives
    // 1, a last entry of 4 gives 5.
    const std::uint32_t first_chunk = track.Sample_To_Chunk.empty() ? 1 : track.Sample_To_Chunk.back().first + 1;
    track.Sample_To_Chunk.emplace_back(first_chunk, static_cast<std::uint32_t>(count));
    // With no listed durations, one entry covers the whole run; otherwise the loop adds an entry
    // of one sample at a time.
    if (!has_durations && count != 0)
        track.Add_Stts_Entry(static_cast<std::uint32_t>(count), Traf_Default_Sample_Duration, 0, 1);
    if (!has_sizes) track.Sample_Sizes.insert(track.Sample_Sizes.end(), count, Traf_Default_Sample_Size);
    if (fields == 0) return;

    const bool keep_all = track.Keeps_All_Samples();
    const std::uint64_t first_sample = track.Fragment_First_Sample;
    const std::uint32_t sync_track_id = Track_ID_Current;
    for (std::uint64_t i = 0; i < count; ++i) {
        Push_Element_Named("sample");
        if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(first_sample + i);
        if (has_durations) {
            std::uint32_t duration = 0;
            Read_UInt32_BE(duration, "sample_duration");
            // A failed read adds no entry, so a truncated box doesn't put a made-up duration into
            // the table.
            if (Is_Element_Usable()) Track_Current->second.Add_Stts_Entry(1, duration, 0, 1);
        }
        if (has_sizes) {
            std::uint32_t size = 0;
            Read_UInt32_BE(size, "sample_size");
            track.Stream_Size += size;
            track.Sample_Sizes_All.push_back(size);
            // Sample_Sizes stops growing at the limit unless the track keeps all samples, while
            // Sample_Sizes_All and Stream_Size take in every listed size.
            if (track.Sample_Sizes.size() < Table_Entry_Limit || keep_all) track.Sample_Sizes.push_back(size);
            // Samples of two bytes or fewer don't count as text. In 3GPP timed text, a sample with
            // only its 16-bit length field is an empty cue.
            if (track.Stream_Kind == StreamKind::Text && size > 2) ++track.Text_Sample_Count;
        }
        // The sample's own flags win, then the first-sample flags for sample 0 of the run, then
        // the track default.
        std::uint8_t sync = track.Default_Sample_Sync_Flag;
        if (has_flags)
            sync = Read_Sample_Flags("sample_flags");
        else if (i == 0 && first_sync != Sync_None)
            sync = first_sync;
        if (sync == Sync_Sample) track.Sync_Samples.push_back(first_sample + i);
        // The named track may have no record of its own yet: its sync marking still gives it one.
        Track(sync_track_id).Has_Sync_Info = true;
        if (has_composition) {
            std::uint32_t offset = 0;
            Read_UInt32_BE(offset, "sample_composition_time_offset");
            Trace_FieldInfo_Add_Int32(static_cast<std::int32_t>(offset));
        }
        Pop_Element();
    }
}

void File_Mpeg4::Box_mfro() {
    Label_Element("Movie Fragment Random Access Offset");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("size");
}

void File_Mpeg4::Box_tfra() {
    Label_Element("Track Fragment Random Access");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    Skip_UInt32_BE("track_ID");
    std::uint8_t traf_size = 0, trun_size = 0, sample_size = 0;
    Begin_BitReading();
    Skip_Bits_UInt32(26, "reserved");
    Read_Bits_UInt8(2, traf_size, "length_size_of_traf_num");
    Read_Bits_UInt8(2, trun_size, "length_size_of_trun_num");
    Read_Bits_UInt8(2, sample_size, "length_size_of_sample_num");
    End_BitReading();
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "number_of_entry");
    std::uint64_t count = declared;
    // The size fields store the byte length minus one, so the fixed part already holds one byte
    // for each of the three numbers: 8 + 8 + 3 = 19 or 4 + 4 + 3 = 11. Version 0 with sizes 0, 1
    // and 3 gives 15 bytes per entry, and 40 bytes left allow two entries.
    const std::uint64_t entry_size = (version == 1 ? 19U : 11U) + traf_size + trun_size + sample_size;
    const std::uint64_t left = Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset);
    Clamp_Count_To_Element(count, left, entry_size, "number_of_entry");
    const auto skip_sized = [this](std::uint8_t length_size, const char* name) {
        switch (length_size) {
        case 0:
            Skip_UInt8(name);
            break;
        case 1:
            Skip_UInt16_BE(name);
            break;
        case 2:
            Skip_UInt24_BE(name);
            break;
        // The field is two bits wide, so only the value 3, for four bytes, arrives here.
        default:
            Skip_UInt32_BE(name);
            break;
        }
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        Push_Element_Named("entry");
        if (version == 1) {
            Skip_UInt64_BE("time");
            Skip_UInt64_BE("moof_offset");
        } else {
            Skip_UInt32_BE("time");
            Skip_UInt32_BE("moof_offset");
        }
        skip_sized(traf_size, "traf_number");
        skip_sized(trun_size, "trun_num");
        skip_sized(sample_size, "sample_num");
        Pop_Element();
    }
}

void File_Mpeg4::Box_mehd() {
    Label_Element("Movie Extends Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    if (version == 0)
        Skip_UInt32_BE("fragment_duration");
    else
        Skip_UInt64_BE("fragment_duration");
}

// Stores the per-track defaults that Box_traf and Box_tfhd copy, so it has to be read before the
// fragments that rely on them. The default flags are only traced.
void File_Mpeg4::Box_trex() {
    Label_Element("Movie Extends Defaults");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t duration = 0, size = 0;
    Read_UInt32_BE(Track_ID_Current, "track_ID");
    Skip_UInt32_BE("default_sample_description_index");
    Read_UInt32_BE(duration, "default_sample_duration");
    Read_UInt32_BE(size, "default_sample_size");
    Push_Element_Named("default_sample_flags");
    Begin_BitReading();
    Skip_Bits_UInt8(6, "reserved");
    Skip_Bits_UInt8(2, "sample_depends_on");
    Skip_Bits_UInt8(2, "sample_is_depended_on");
    Skip_Bits_UInt8(2, "sample_has_redundancy");
    Skip_Bits_UInt8(3, "sample_padding_value");
    Skip_Bits_UInt8(1, "sample_is_difference_sample");
    Skip_Bits_UInt16(16, "sample_degradation_priority");
    End_BitReading();
    Pop_Element();
    // Checked before the track is looked up, so that a truncated box changes no track's defaults.
    if (!Is_Element_Usable()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Trex_Default_Sample_Duration = duration;
    track.Trex_Default_Sample_Size = size;
}

} // namespace orbicle
