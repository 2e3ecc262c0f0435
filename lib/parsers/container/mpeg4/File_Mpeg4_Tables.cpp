// The sample tables that locate and time the samples of a track (ISO/IEC 14496-12 8.6.1.2 "stts", 8.7.3 "stsz" and
// "stz2", 8.7.4 "stsc", 8.7.5 "stco" and "co64", 8.6.2 "stss", 8.6.3 "stsh"; QuickTime "stps"). Entries are read
// straight from the held box, without a trace field each, and the lists a reading plan uses are cut at the
// table limit of the parse speed unless the track needs every sample.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Global_Config.h"
#include "parsers/dv/File_DvDif.h"

#include "Byte_Order.h"

#include <algorithm>
#include <map>

namespace orbicle {

namespace {

// Big-endian read of up to eight bytes: 00 00 01 02 with a count of 4 gives 0x102, or 258. There
// is no bounds check here, so each caller first makes sure that enough bytes are left in the
// element.
std::uint64_t Read_BE(const std::uint8_t* bytes, unsigned count) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

bool Starts_With_Pcm(const vosk::WideString& text) {
    return text.size() >= 3 && text.compare(0, 3, u"PCM") == 0;
}

} // namespace

// A track needs every entry of its tables, whatever the parse speed says.
bool Mpeg4_Track::Keeps_All_Samples() const {
    // The tests run in order of strength. A time code track or the explicit flag settles it, then
    // the attached parsers decide, and only a track with no parser falls back on its kind, where
    // video alone keeps everything.
    if (TimeCode || Needs_All_Samples) return true;
    if (!Parsers.empty()) return Parsers_Need_All_Samples;
    return Stream_Kind == StreamKind::Video;
}

// Must be called in table order with a zero-based index, after Box_stts has reset the minimum,
// maximum, sample count and ranges, because each call builds on the totals left by the one before.
void Mpeg4_Track::Add_Stts_Entry(std::uint32_t count, std::uint32_t duration, std::uint32_t index,
                                 std::uint32_t entries) {
    Stts_Entries.emplace_back(count, duration);
    bool skip_extremes = false;
    // A lone first or last sample whose duration differs from the rest does not count as the track's.
    if (index == 1 && (entries == 2 || entries == 3) && Stts_Sample_Count == 1 && duration != Stts_Max_Duration &&
        Media_Time_Scale != 0) {
        // Stts_Sample_Count still excludes the current entry, so a value of 1 means the first
        // entry held a single sample. With entries (1, 500) and (99, 1000), the second call stores
        // 500 as the first duration and restarts both extremes at 1000.
        Stts_First_Duration = Stts_Entries.front().second;
        Stts_Min_Duration = Stts_Max_Duration = duration;
    }
    // Looks for a single odd sample at the end. With (1, 500), (98, 1000), (1, 400) the second
    // entry has already set both extremes to 1000, so 400 becomes the last duration and the
    // extremes stay equal. With only (1, 500), (1, 1000) the block above has just made 1000 the
    // maximum, so this test fails and 1000 is not taken for an outlier.
    if ((entries == 2 || entries == 3) && index + 1 == entries && count == 1 &&
        Stts_Min_Duration == Stts_Max_Duration && duration != Stts_Max_Duration && Media_Time_Scale != 0) {
        Stts_Last_Duration = duration;
        skip_extremes = true;
    }
    if (!skip_extremes) {
        Stts_Min_Duration = std::min(Stts_Min_Duration, duration);
        Stts_Max_Duration = std::max(Stts_Max_Duration, duration);
    }
    // Taken before the count is added, so it is the zero-based number of the first sample of this
    // entry.
    const std::uint64_t first = Stts_Sample_Count;
    Stts_Sample_Count += count;
    // The duration is taken as a signed 32-bit number here, so 0xFFFFFFFE counts as -2: ten such
    // samples lower the total by 20 through unsigned wraparound.
    Stts_Duration += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(duration)) *
                                                static_cast<std::int64_t>(count));
    // Ranges are half-open and follow each other without gaps in both sample number and time.
    // Entries (2, 100) and (3, 50) give samples 0 to 2 at times 0 to 200, then samples 2 to 5 at
    // times 200 to 350. A count of zero gives an empty range.
    Mpeg4_Stts_Range range;
    range.First_Sample = first;
    range.End_Sample = Stts_Sample_Count;
    range.First_Time = Stts_Ranges.empty() ? 0 : Stts_Ranges.back().End_Time;
    range.End_Time = range.First_Time + static_cast<std::uint64_t>(duration) * count;
    range.Duration = duration;
    Stts_Ranges.push_back(range);
}

// The frames of a DV track whose duration differs from the one most of its samples have ("stts fluctuation"),
// from the time-to-sample table last read; the later duration wins a tie. Handed to the track's DV parser, which
// reports them; none when every sample has the reference duration.
void File_Mpeg4::Give_Stts_Ranges_To_Dv(Mpeg4_Track& track) {
    // Only the first parser of the track is considered, and nothing happens if it is not a DV
    // parser.
    if (!track.Is_Dv || track.Parsers.empty()) return;
    auto* dv = dynamic_cast<File_DvDif*>(track.Parsers.front().get());
    if (!dv) return;
    // One duration may come back in several ranges, so its samples are summed per duration rather
    // than judged range by range.
    std::map<std::uint32_t, std::uint64_t> weights;
    std::uint64_t best = 0;
    std::uint32_t reference = 0;
    for (const Mpeg4_Stts_Range& range : track.Stts_Ranges) {
        std::uint64_t& weight = weights[range.Duration];
        weight += range.End_Sample - range.First_Sample;
        // Weights only grow, so the running best ends as the overall maximum. For 10 samples of
        // 100, then 4 of 200, then 6 of 200, the last step reaches 10 again and the equality makes
        // 200 the reference.
        if (weight >= best) {
            best = weight;
            reference = range.Duration;
        }
    }
    auto list = std::make_unique<std::vector<Container_Frame_Range>>();
    for (const Mpeg4_Stts_Range& range : track.Stts_Ranges)
        if (range.Duration != reference && range.End_Sample > range.First_Sample)
            list->push_back({range.First_Sample, range.End_Sample, range.Duration});
    // A null list, not an empty one, tells the DV parser that there is nothing to report.
    if (list->empty()) list.reset();
    dv->Analysis.State.Container_Frame_Ranges = std::move(list);
    // The cursor belongs to the list just replaced, so it has to go back to the start with it.
    dv->Analysis.State.Container_Range_Cursor = 0;
}

void File_Mpeg4::Box_stts() {
    Label_Element("Time to Sample");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "Number of entries");
    Track_Current = Tracks.try_emplace(Track_ID_Current).first;
    Mpeg4_Track& track = Track_Current->second;
    // These starting values let the first entry set both extremes. A table with no entries leaves
    // them as they are, with the minimum above the maximum.
    track.Stts_Min_Duration = 0xFFFFFFFF;
    track.Stts_Max_Duration = 0;
    track.Stts_Sample_Count = 0;
    track.Stts_Ranges.clear();
    // The count is held in 64 bits and limited by the bytes left, at 8 per entry. The inner
    // minimum keeps the subtraction from wrapping if the read offset is past the end of the
    // element.
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 8,
                           "entry_count");
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint32_t samples = 0, duration = 0;
        Read_UInt32_BE(samples, "Sample Count");
        Read_UInt32_BE(duration, "Sample Duration");
        // An entry whose reads failed must not reach the totals.
        if (!Is_Element_Usable()) break;
        track.Add_Stts_Entry(samples, duration, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(count));
    }
    if (!Is_Element_Usable() || (Last_Stream_Kind != StreamKind::Video && Last_Stream_Kind != StreamKind::Text)) return;
    Fill_Field_By_Name_UInt64(Last_Stream_Kind, Last_Stream_Position, "FrameCount", track.Stts_Sample_Count);
    // A single entry means one duration for all samples, so a plain average is the frame rate: 300
    // samples over a media duration of 10010 at a time scale of 1000 give 300 / 10.01, or 29.970.
    if (count == 1 && track.Media_Duration != 0 && track.Media_Time_Scale != 0) {
        const double seconds = static_cast<double>(track.Media_Duration) / track.Media_Time_Scale;
        if (seconds != 0)
            Fill_Field_By_Name_Float(Last_Stream_Kind, Last_Stream_Position, "FrameRate",
                                     static_cast<double>(track.Stts_Sample_Count) / seconds, 3);
    }
    Give_Stts_Ranges_To_Dv(track);
}

void File_Mpeg4::Box_stsz() {
    Label_Element("Sample Size");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Track_Current = Tracks.try_emplace(Track_ID_Current).first;
    Mpeg4_Track& track = Track_Current->second;
    std::uint32_t constant = 0;
    // "stsz" entries are always 32 bits wide. The compact table has no constant size, so for it
    // the constant stays 0 and the per-sample path below is taken.
    std::uint8_t field_size = 32;
    if (Current_Element_Code == 0x7374737A) { // "stsz"
        Read_UInt32_BE(constant, "Sample Size");
    } else {
        Skip_UInt24_BE("Reserved");
        Read_UInt8(field_size, "Field size");
    }
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "Number of entries");
    if (!Is_Element_Usable()) return;
    const bool timed_text = Last_Stream_Kind == StreamKind::Text &&
                            Query_Field_By_Name_Ref(StreamKind::Text, Last_Stream_Position, "Format") == u"Timed Text";

    if (constant == 0) {
        std::uint64_t count = declared;
        const std::uint64_t left = Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset);
        // Widths below a byte are counted in bits: with 4-bit fields, 3 bytes left can hold 6
        // entries.
        if (field_size % 8 == 0)
            Clamp_Count_To_Element(count, left, field_size / 8, "entry_count");
        else
            Clamp_Count_To_Element(count, left * 8, field_size, "entry_count");
        if (field_size != 4 && field_size != 8 && field_size != 16 && field_size != 32) return;
        const bool keep_all = track.Keeps_All_Samples();
        // Element_Read_Offset is relative to this pointer, and the loop moves it by hand because
        // it bypasses the reading helpers.
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        std::uint64_t events = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t size = 0;
            if (field_size == 4) {
                if (Element_Read_Offset >= Element_Data_Size) break;
                const std::uint8_t byte = bytes[Element_Read_Offset];
                // The high half of the byte comes first: 0x35 holds sizes 3 and 5. The offset
                // moves on after the second half, or after the last entry when the count is odd,
                // so three entries use two bytes.
                size = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
                if (i % 2 == 1 || i + 1 == count) ++Element_Read_Offset;
            } else {
                const unsigned width = field_size / 8;
                if (Element_Data_Size - Element_Read_Offset < width) break;
                size = Read_BE(bytes + Element_Read_Offset, width);
                Element_Read_Offset += width;
            }
            // The total and the full list take in every entry read; only Sample_Sizes is subject
            // to the limit.
            track.Stream_Size += size;
            track.Sample_Sizes_All.push_back(size);
            if (i < Table_Entry_Limit || keep_all) track.Sample_Sizes.push_back(size);
            // A timed text sample begins with a 16-bit text length, so one of two bytes or fewer
            // carries no text and is not an event.
            if (timed_text && size > 2) ++events;
        }
        if (timed_text) Fill_Field_By_Name_UInt64(StreamKind::Text, Last_Stream_Position, "Events_Total", events);
        return;
    }

    // Constant size. PCM audio may count its samples in bytes, in sample frames or in packets of a few bytes: the
    // multiplier makes the size agree with what the stream's duration, depth, rate and channels give.
    if (Last_Stream_Kind == StreamKind::Audio) {
        Global_Config& config = Global_Config::Instance();
        const vosk::WideString codec = Query_Field_By_Name(StreamKind::Audio, Last_Stream_Position, "CodecID");
        if (codec == u"raw " ||
            Starts_With_Pcm(
                config.Get_Codec_Info_By_Container(StreamKind::Audio, Global_Config::Container_Mpeg4, codec, 1)) ||
            Starts_With_Pcm(config.Get_Codec_Info(codec, 4))) {
            const auto number = [this](const char* field) {
                return Query_Field_By_Name_Ref(StreamKind::Audio, Last_Stream_Position, field)
                    .Parse_Int64u(10, vosk::WideString::Option_Rounded);
            };
            // Milliseconds times bits per second, brought down to bytes: 10000 ms of 16-bit stereo
            // at 48000 Hz gives 1920000. If any factor is 0, the result is 0 and no multiplier
            // below can match.
            const std::uint64_t expected =
                number("Duration") * number("BitDepth") * number("SamplingRate") * number("Channel(s)") / 8 / 1000;
            // The smallest multiplier within 0.5 percent wins. For 1920000 expected bytes and
            // 480000 samples of size 1, that is 4. The product is formed in floating point so that
            // it cannot overflow an integer.
            for (std::uint64_t m = 1; m <= 32; ++m) {
                const double total = static_cast<double>(m) * declared * constant;
                if (static_cast<double>(expected) * 0.995 < total && total < static_cast<double>(expected) * 1.005) {
                    track.Sample_Size_Multiplier = m;
                    break;
                }
            }
        }
    }
    if (timed_text)
        Fill_Field_By_Name_UInt64(StreamKind::Text, Last_Stream_Position, "Events_Total", constant > 2 ? declared : 0);
    // First estimate, adjusted below. A multiplier found above counts only for a constant of 1 and
    // is otherwise put back to 1. Where packets are known, they replace the estimate, with a
    // partly filled packet counted whole: 1000 frames at 64 per packet make 16 packets, which at
    // 68 bytes each is 1088 bytes.
    track.Stream_Size = static_cast<std::uint64_t>(constant) * declared;
    if (constant == 1)
        track.Stream_Size *= track.Sample_Size_Multiplier;
    else
        track.Sample_Size_Multiplier = 1;
    // Compressed sound whose table counts sample frames: its bytes are those of the packets the frames fill.
    if (constant == 1 && track.Frames_Per_Packet != 0)
        track.Stream_Size = (std::uint64_t{declared} + track.Frames_Per_Packet - 1) / track.Frames_Per_Packet *
                            track.Bytes_Per_Packet_All_Channels;
    track.Sample_Size_Constant = constant;
    track.Sample_Count = declared;
    // One sample says nothing about whether the rate is constant, and a mode already filled in is
    // kept.
    if (declared >= 2 && Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "BitRate_Mode").empty())
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "BitRate_Mode", u"CBR");
}

void File_Mpeg4::Box_stsc() {
    Label_Element("Sample To Chunk");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "Number of entries");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 12,
                           "entry_count");
    Track_Current = Tracks.try_emplace(Track_ID_Current).first;
    Mpeg4_Track& track = Track_Current->second;
    const bool keep_all = track.Keeps_All_Samples();
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // Nothing is totalled here, so the loop can stop at the limit instead of reading on as the
    // size table does.
    for (std::uint64_t i = 0; i < count && (i < Table_Entry_Limit || keep_all); ++i) {
        if (Element_Data_Size - Element_Read_Offset < 12) break;
        // Chunk numbers are stored as the file has them, counting from 1. The last four bytes of
        // each entry, the sample description index, are stepped over.
        const auto first = static_cast<std::uint32_t>(Read_BE(bytes + Element_Read_Offset, 4));
        const auto samples = static_cast<std::uint32_t>(Read_BE(bytes + Element_Read_Offset + 4, 4));
        Element_Read_Offset += 12;
        track.Sample_To_Chunk.emplace_back(first, samples);
    }
}

void File_Mpeg4::Box_stco() {
    Label_Element("Chunk offset");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "Number of entries");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 4,
                           "entry_count");
    Mpeg4_Track& track = Track(Track_ID_Current);
    const bool keep_all = track.Keeps_All_Samples();
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (Element_Data_Size - Element_Read_Offset < 4) break;
        // Widened to 64 bits so that both kinds of offset table fill the same list.
        const std::uint64_t offset = Read_BE(bytes + Element_Read_Offset, 4);
        Element_Read_Offset += 4;
        // Entries past the limit are still read, so the offset ends behind the table, but they are
        // not stored.
        if (i < Table_Entry_Limit || keep_all) track.Chunk_Offsets.push_back(offset);
    }
}

void File_Mpeg4::Box_co64() {
    Label_Element("Chunk offset");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "Number of entries");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 8,
                           "entry_count");
    // Leaves before the resize, which would otherwise empty a list that is already there.
    if (count == 0) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    const bool keep_all = track.Keeps_All_Samples();
    // The length is fixed first and the entries are written by index, so offsets already in the
    // list are overwritten, not added to.
    track.Chunk_Offsets.resize(count < Table_Entry_Limit || keep_all ? count : Table_Entry_Limit);
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (Element_Data_Size - Element_Read_Offset < 8) break;
        const std::uint64_t offset = Read_BE(bytes + Element_Read_Offset, 8);
        Element_Read_Offset += 8;
        if (i < track.Chunk_Offsets.size()) track.Chunk_Offsets[i] = offset;
    }
}

// Sync-sample numbers count from 1 in the file; a table that holds a 0 counts from 0 from there on.
static void Append_Sync_Samples(File__Analyze& parser, std::vector<std::uint64_t>& list, std::uint64_t count) {
    const std::uint8_t* bytes = parser.Buffer_Data + parser.Buffer_Cursor;
    bool from_zero = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (parser.Element_Data_Size - parser.Element_Read_Offset < 4) break;
        const std::uint64_t number = Read_BE(bytes + parser.Element_Read_Offset, 4);
        parser.Element_Read_Offset += 4;
        // The flag is set before the number is stored, so the 0 itself is kept and does not wrap
        // to the largest 64-bit value. Entries 1, 13, 25 become 0, 12, 24, while 5, 0, 7 become 4,
        // 0, 7: what came before the 0 is not revisited.
        if (number == 0) from_zero = true;
        list.push_back(from_zero ? number : number - 1);
    }
}

void File_Mpeg4::Box_stss() {
    Label_Element("Sync Sample");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // Set before the entries are read, so a table with no entries still marks the track as having
    // sync information.
    track.Has_Sync_Info = true;
    track.Sync_Samples.clear();
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "entry-count");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 4,
                           "entry-count");
    Append_Sync_Samples(*this, track.Sync_Samples, count);
}

void File_Mpeg4::Box_stps() {
    Label_Element("Partial Sync Sample");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "sample-count");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 4,
                           "sample-count");
    Mpeg4_Track& track = Track(Track_ID_Current);
    // Must be tested before the append. Partial sync samples go into the same list as the full
    // ones, so 0, 24 joined by 12 has to be sorted to 0, 12, 24. Duplicates are kept, and a list
    // that was empty keeps the order of the file.
    const bool merge = !track.Sync_Samples.empty();
    Append_Sync_Samples(*this, track.Sync_Samples, count);
    if (merge) std::sort(track.Sync_Samples.begin(), track.Sync_Samples.end());
}

void File_Mpeg4::Box_stsh() {
    Label_Element("Shadow Sync Sample");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t declared = 0;
    Read_UInt32_BE(declared, "entry-count");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 8,
                           "entry_count");
    // The pairs are only stepped through by the reading helpers; nothing from them is stored in
    // the track.
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Skip_UInt32_BE("shadowed-sample-number");
        Skip_UInt32_BE("sync-sample-number");
    }
}

} // namespace orbicle
