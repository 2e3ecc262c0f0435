// The media data box and the feeding of its sample blocks: in the first pass the box is only recorded and skipped;
// while the reading plan runs, each planned block (an element whose code is its track ID) is timed from the
// track's time-to-sample ranges and edit list and fed to the track's parsers, then the reading moves to the next
// planned block.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/video/avc/Avc_Profile_Names.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orbicle {

namespace {

// Largest gap, exclusive, between the end of the buffer and the next run of blocks that is still
// added to the read hint.
constexpr std::uint64_t Mdat_Buffer_Hint_Minimum = 0x20000;
// Lower limit of the read hint, so that a run of tiny blocks does not lead to tiny reads.
constexpr std::uint64_t Run_Hint_Minimum = 0x1000;

// The track's sample tables copied into the record its AAC parser reads, when they changed (a fragment adds
// samples to them).
void Update_Usac_Tables(const Mpeg4_Track& track, bool cmaf) {
    // The caller has to test that the record exists.
    Mp4_Track_Tables& tables = *track.Usac_Tables;
    tables.Cmaf = cmaf;
    tables.Stss_Present = track.Has_Sync_Info;
    tables.Sbgp_Present = track.Has_Sbgp;
    // An edit that starts after the first sample leaves the first frame unplayed.
    tables.FirstFrame_Exemption =
        static_cast<std::int64_t>(std::min<std::uint64_t>(track.First_Edit_Media_Time, INT64_MAX));
    // Only the counts are compared, here and below, so a sample that comes with unchanged tables
    // costs no copying.
    if (tables.Stss_SampleNumbers.size() != track.Sync_Samples.size()) tables.Stss_SampleNumbers = track.Sync_Samples;
    if (tables.Stts_Entries.size() != track.Stts_Entries.size()) tables.Stts_Entries = track.Stts_Entries;
    if (tables.Sgpd_RollDistances.size() != track.Roll_Distances.size()) {
        tables.Sgpd_RollDistances.clear();
        // Distances are kept as raw 16 bits and are signed for the reader: 0xFFFF becomes -1.
        for (const std::uint16_t distance : track.Roll_Distances)
            tables.Sgpd_RollDistances.push_back(static_cast<std::int16_t>(distance));
    }
    if (tables.Sbgp_Runs.size() != track.Sample_Group_Ranges.size()) {
        tables.Sbgp_Runs.clear();
        for (const Sample_Group_Range& range : track.Sample_Group_Ranges)
            tables.Sbgp_Runs.push_back({range.First_Sample, range.End_Sample, range.Group_Index});
    }
}
constexpr double Nanoseconds = 1000000000.0;

// 3003 ticks at a scale of 30000 give 100100000 ns. The product needs 128 bits, since 64 overflow
// above about 18.4 billion ticks, or 57 hours at a scale of 90000. A scale of 0 gives No_Value,
// which callers must test before adding to it.
std::uint64_t To_Nanoseconds(std::uint64_t ticks, std::uint32_t scale) {
    if (scale == 0) return No_Value;
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(ticks) * 1000000000u / scale);
}

// The setting of the file takes precedence; the global one serves when the parser has no file
// configuration.
float File_Mpeg4_Parse_Speed(const File__Base& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

void File_Mpeg4::Box_mdat() {
    Set_Trace_Layer(8);
    // Media data may be the first box met, with nothing accepted so far; the stream is then taken
    // as QuickTime.
    if (!Is_Accepted()) {
        Accept_Parser_Traced("MPEG-4");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"QuickTime");
    }
    Label_Element("Data");

    const std::uint64_t header_offset = Source_Offset + Buffer_Cursor - Header_Size;
    const std::uint64_t payload_offset = Source_Offset + Buffer_Cursor;
    const std::uint64_t box_end = Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer();
    // At a speed of -1 or less the samples are not wanted: once tracks are known, reading ends
    // here, after a box that runs past the file was reported.
    if (File_Mpeg4_Parse_Speed(*this) <= -1.0F && !Tracks.empty()) {
        if (Source_Size != No_Value && box_end > Source_Size) Report_Truncated_File(box_end);
        Request_Finish();
        Set_Trace_Layer(0);
        return;
    }
    // The first media data box sets these fields. With its header at 1000, its end at 9000 and a
    // file of 9500 bytes, the header size is 1000, the data size 8000 and the footer size 500.
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "HeaderSize").empty()) {
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "HeaderSize", header_offset);
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "DataSize", box_end - header_offset);
        // For a box that runs past the end of the file the subtraction would wrap, so the footer
        // is left out.
        if (Source_Size != No_Value && box_end <= Source_Size)
            Fill_Field_By_Name_UInt64(StreamKind::General, 0, "FooterSize", Source_Size - box_end);
        // A movie box met before the data lets a player start before the whole file has arrived.
        Fill_Field_By_Name(StreamKind::General, 0, "IsStreamable", Moov_Offset != No_Value ? u"Yes" : u"No");
    }
    Set_Trace_Layer(0);

    // The second pass met inside this box: the blocks are read from here.
    if (Second_Pass_Active && !Mdat_Plan.empty() && Mdat_Plan.front().Offset < box_end) {
        // The test above looks at the front entry alone, so the plan must be sorted by offset when
        // the second pass starts.
        Mdat_Plan_Current = 0;
        Begin_Block_Reading();
        Jump_To_Next_Block();
        return;
    }

    if (Mdat_First_Offset == No_Value) {
        // The second pass starts over from where this box's header was.
        const std::uint64_t depth = Element_Depth;
        const std::uint64_t cursor = Buffer_Cursor;
        // The resume point has to be saved as if the box had not been opened yet, one level up and
        // in front of its header. Depth and cursor are put back afterwards, because the box is
        // still being handled.
        --Element_Depth;
        // The header may no longer be wholly in the buffer, and the minimum keeps the cursor from
        // wrapping below 0.
        Buffer_Cursor -= std::min(Buffer_Cursor, Header_Size);
        Save_Resume_Point();
        Element_Depth = depth;
        Buffer_Cursor = cursor;
        Mdat_First_Offset = header_offset;
    }
    // A box met again during a later pass starts before the recorded end and so leaves it
    // unchanged.
    if (payload_offset > Mdat_Last_End) Mdat_Last_End = box_end;
    Skip_Box_Rest("Data");
    if (Hasher && !Second_Pass_Active) Jump_To_Offset(box_end);

    // Fragments whose data follow their fragment box without an offset.
    if (Traf_Base_Data_Offset == No_Value && !Trun_Data_Offset_Present && Track_Current != Tracks.end())
        Track_Current->second.Chunk_Offsets.push_back(payload_offset);
}

// Handles one planned block. It works out the sample's timing, gives the sample to the demux
// output, feeds it to the parsers, thins out the plan when a track is done, and then moves on to
// the next block.
void File_Mpeg4::Box_mdat_xxxx() {
    // The parsers and the demux output get a sample in one piece, so the block must be complete in
    // the buffer.
    if (!Is_Element_Complete()) {
        Mark_Element_Waiting();
        return;
    }
    const float speed = File_Mpeg4_Parse_Speed(*this);
    // Progress is reported at full speed only, and a known size other than 0 is required for the
    // division.
    if (!Is_Sub_Parser && speed >= 1.0F && Per_File_Config && Source_Size != No_Value && Source_Size != 0)
        Per_File_Config->Set_Read_Progress(static_cast<float>(Bytes_Consumed_Total) / static_cast<float>(Source_Size));

    const auto id = static_cast<std::uint32_t>(Current_Element_Code);
    Mpeg4_Track& track = Track(id);
    const std::uint64_t block_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t block_end = block_start + Element_Data_Size;
    // A track without a parser still has to move the reading on, or it would stop at this block.
    if (track.Parsers.empty()) {
        Skip_Bytes(Element_Data_Size, "Unknown");
        Jump_To_Next_Block();
        return;
    }
    // Switch_To_Full_Plan uses this offset to tell which blocks of the track were read already.
    track.Last_Block_End = block_end;

    // Samples made of boxes: only what follows the header of the box of the sample type is fed.
    if (track.Sample_Box_Type != 0) {
        for (;;) {
            // 12 bytes is the size of the three fields read next. If fewer are left, no box of the
            // wanted type was found and nothing is fed.
            if (Element_Data_Size - Element_Read_Offset < 12) return;
            std::uint32_t size = 0, type = 0, version_flags = 0;
            Read_UInt32_BE(size, "Size");
            Read_UInt32_BE(type, "Type");
            Read_UInt32_BE(version_flags, "Version and flags");
            if (type == track.Sample_Box_Type) {
                // The payload of the wanted box must fit in the block. What is fed later runs from
                // here to the end of the block.
                if (size < 12 || size - 12 > Element_Data_Size - Element_Read_Offset) return;
                break;
            }
            // Testing for 12 first keeps the subtraction from wrapping and makes the loop advance:
            // a box of 20 bytes of another type skips 8 more, and the next one starts at byte 20.
            if (size < 12 || size - 12 > Element_Data_Size - Element_Read_Offset) return;
            Skip_Bytes(size - 12, "Data (unsupported)");
        }
    }

    // Timing of the sample from the track's tables.
    Frame_Timing timing;
    // Tracks of kind Other or None keep the default timing and give no demux output here.
    if (track.Stream_Kind != StreamKind::Other && track.Stream_Kind != StreamKind::None) {
        std::uint64_t i = track.Sample_Index;
        // Empty samples have no block of their own, so their numbers are passed over. With sizes
        // 500, 0, 0, 700 the second block is sample 3.
        while (i < track.Sample_Sizes.size() && track.Sample_Sizes[i] == 0) {
            ++i;
            // The time range moves along with the skipped samples, or the next sample would be
            // timed from a range that has already ended.
            if (track.Stts_Range_Index < track.Stts_Ranges.size() &&
                track.Stts_Ranges[track.Stts_Range_Index].End_Sample <= i)
                ++track.Stts_Range_Index;
        }
        track.Sample_Index = i;
        Frame_Number = i;
        if (track.Stts_Range_Index < track.Stts_Ranges.size()) {
            const Mpeg4_Stts_Range& range = track.Stts_Ranges[track.Stts_Range_Index];
            // In a range that starts at sample 100 and time 100100 with a duration of 1001, sample
            // 103 is at 103103.
            const std::uint64_t t = (i - range.First_Sample) * range.Duration + range.First_Time;
            const std::uint32_t scale = track.Media_Time_Scale;
            std::uint64_t dts = To_Nanoseconds(t, scale);
            // Adding to No_Value would turn the marker for an unknown time into an ordinary
            // number.
            if (dts != No_Value) dts += Start_TimeCode_Ns;

            // The edit list: a first edit that starts the media later, or an empty edit before the media.
            std::int64_t shift = 0;
            std::uint64_t delay = 0;
            const auto& edits = track.Edit_List;
            // A single edit that covers the track at normal rate (0x10000 is 1.0 in 16.16 fixed
            // point) moves times back by its media time. With 2002, a sample at tick 3003 ends up
            // at 1001.
            if (edits.size() == 1 && edits[0].Segment_Duration == track.Tkhd_Duration &&
                edits[0].Media_Rate == 0x10000 && Movie_Time_Scale != 0) {
                shift = -static_cast<std::int64_t>(edits[0].Media_Time);
                delay = edits[0].Media_Time;
            } else if (edits.size() == 2 &&
                       (edits[0].Media_Time == 0xFFFFFFFF || edits[0].Media_Time == 0xFFFFFFFFFFFFFFFF) &&
                       edits[0].Segment_Duration + edits[1].Segment_Duration == track.Tkhd_Duration &&
                       edits[0].Media_Rate == 0x10000 && edits[1].Media_Rate == 0x10000 && Movie_Time_Scale != 0) {
                // The empty edit is measured in the movie's time scale and has to be converted:
                // 500 at 1000 per second is 15000 ticks at 30000. Less a media time of 1001, the
                // shift is 13999 ticks later.
                shift = static_cast<std::int64_t>(static_cast<std::uint64_t>(scale) * edits[0].Segment_Duration /
                                                  Movie_Time_Scale) -
                        static_cast<std::int64_t>(edits[1].Media_Time);
                delay = edits[1].Media_Time;
            }
            // Samples at or before the point where the edit starts share the start time. An
            // unknown time ends here too, which keeps a scale of 0 out of the division below.
            if (dts == No_Value || static_cast<std::int64_t>(t) <= -shift) {
                dts = Start_TimeCode_Ns;
            } else if (shift != 0) {
                const double moved = static_cast<double>(dts) + static_cast<double>(shift) * Nanoseconds / scale;
                // A negative double must not be converted to an unsigned integer, so it is cut to
                // 0 first.
                dts = moved <= 0 ? 0 : static_cast<std::uint64_t>(moved);
            }
            if (!Is_Fragmented && track.Ctts_First_Offset < delay) delay = track.Ctts_First_Offset;
            timing.DTS = dts;
            // Only for PCM tracks is presentation time known to equal decoding time here; for the
            // others it stays unknown.
            timing.PTS = track.Is_Pcm_Track ? dts : No_Value;
            timing.Duration = To_Nanoseconds(range.Duration, scale);
            ++track.Sample_Index;
            // End_Sample is exclusive: in a range ending at 100 the next range begins after sample
            // 99 was counted.
            if (range.End_Sample <= track.Sample_Index) ++track.Stts_Range_Index;
        } else {
            // Samples beyond the time table are still counted, so the numbers stay in step with
            // the blocks.
            ++track.Sample_Index;
        }
        // A track that lists no sync samples has the flag set for every sample.
        Demux_Frame_Flag = track.Sync_Samples.empty() || std::find(track.Sync_Samples.begin(), track.Sync_Samples.end(),
                                                                   i) != track.Sync_Samples.end();

        // Demux output of the sample data, with the sample's own timing.
        Timing_Current.DTS = timing.DTS;
        Timing_Current.PTS = timing.PTS;
        Timing_Current.Duration = timing.Duration;
        Demux_Level_Mask = track.Demux_Flags;
        // Extra bytes at the front are left out of the demux output. The minimum keeps the
        // remaining size from wrapping: 8 extra bytes in a block of 5 leave 0.
        const std::uint64_t extra = std::min(track.Frame_Extra_Bytes, Element_Data_Size);
        const std::uint8_t* sample = Buffer_Data + Buffer_Cursor + extra;
        const std::uint64_t sample_size = Element_Data_Size - extra;
        // Bit 0x80 marks a track whose samples still need parameter sets in front. The function
        // called here sends the demux output itself, so just one of the two branches emits the
        // sample.
        if ((track.Demux_Flags & 0x80) && sample_size != 0 && !track.Parsers.empty())
            Give_Avc_Intra_Parameter_Sets(track, sample, sample_size);
        else
            Emit_Demux_Event(sample, sample_size, 0);
    }
    // Repeated for the tracks that the branch above leaves out, which would otherwise keep the
    // timing of an earlier block.
    Timing_Current.DTS = timing.DTS;
    Timing_Current.PTS = timing.PTS;
    Timing_Current.Duration = timing.Duration;

    // The track's parser reads these tables while it is fed, so they must be current before the
    // loop starts.
    if (track.Usac_Tables) Update_Usac_Tables(track, Profile_Is_Cmaf);

    // Feeding: every parser of the track gets the sample.
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t size = Element_Data_Size - Element_Read_Offset;
    // The index is advanced at the end of the body and not here, because erasing a parser moves
    // the next one into its place.
    for (std::size_t j = 0; j < track.Parsers.size();) {
        File__Analyze* parser = track.Parsers[j].get();
        // The sub-parser's own pending timing has to be set before the data arrive.
        parser->Timing_Pending.DTS = timing.DTS;
        parser->Timing_Pending.PTS = timing.PTS;
        parser->Timing_Pending.Duration = timing.Duration;
        Feed_Sub_Parser(parser, data, size);
        if (Demux_Option != 0 && Per_File_Config &&
            (Per_File_Config->Get_File_Demux_Unpacketize() || track.Demux_Flags == 4))
            track.Demux_Pending = true;
        Unsuppress_Element();

        // Runs once per track, when the first of its parsers is filled or finished.
        if (!track.Parsers_Done && (parser->Is_Filled() || parser->Is_Finished())) {
            if (track.TimeCode) Take_Start_TimeCode(id, track, *parser);
            track.Parsers_Done = true;
            // Below parse speed 1 a track whose parser has what it needs is read no more.
            if (speed < 1.0F && !Mdat_Plan.empty() && !track.TimeCode) {
                // Erasing and sorting change the indexes, so the place in the plan is remembered
                // as an offset. With A at 100, B at 200, A at 300 and B at 400 and the place at
                // 300, dropping A leaves 200 and 400, and the reading goes on at 400.
                const std::uint64_t current =
                    Mdat_Plan_Current < Mdat_Plan_End ? Mdat_Plan[Mdat_Plan_Current].Offset : No_Value;
                std::erase_if(Mdat_Plan, [id](const Mdat_Block& block) { return block.Track_ID == id; });
                std::sort(Mdat_Plan.begin(), Mdat_Plan.end(), Block_Offset_Less);
                Mdat_Plan_End = Mdat_Plan.size();
                // A plan that was used up already stays used up.
                Mdat_Plan_Current = Mdat_Plan_End;
                if (current != No_Value)
                    Mdat_Plan_Current = static_cast<std::size_t>(
                        std::lower_bound(Mdat_Plan.begin(), Mdat_Plan.end(), current,
                                         [](const Mdat_Block& block, std::uint64_t o) { return block.Offset < o; }) -
                        Mdat_Plan.begin());
            }
        }
        // Of several candidate parsers, the one that accepts stays; one that gives up goes.
        if (track.Parsers.size() > 1) {
            // This sits under the test for more than one parser, so the last candidate is kept
            // even if it gives up.
            if (!parser->Is_Accepted() && parser->Is_Finished()) {
                track.Parsers.erase(track.Parsers.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            if (parser->Is_Accepted()) {
                // The parser is moved out first, since clearing the list destroys whatever it
                // still holds.
                std::unique_ptr<File__Analyze> kept = std::move(track.Parsers[j]);
                track.Parsers.clear();
                track.Parsers.push_back(std::move(kept));
                track.Is_Pcm = track.Is_Dv = false;
                // The other candidates are gone now, and the loop must not go on over the
                // shortened list.
                break;
            }
        }
        ++j;
    }
    // The block counts as consumed however much of it the parsers used.
    Element_Read_Offset = Element_Data_Size;
    Unsuppress_Element();
    // Below full speed a reduced plan is read first. When it is used up, or its next block would
    // run past the end of the file, the rest is chosen from the full plan. Testing the index first
    // keeps the later tests inside the plan.
    if (Main_Pass_Begun && speed < 1.0F && !Mdat_Plan_Full.empty() &&
        (Mdat_Plan_Current >= Mdat_Plan_End ||
         (Source_Size != No_Value &&
          Mdat_Plan[Mdat_Plan_Current].Offset + Mdat_Plan[Mdat_Plan_Current].Size > Source_Size)))
        Switch_To_Full_Plan();
    Jump_To_Next_Block();
}

// AVC-Intra essence stored without parameter sets: the built-in sets of its code go in front of the sample in the
// demux output and to the track's parser before the sample, until a sample shows sets of its own.
void File_Mpeg4::Give_Avc_Intra_Parameter_Sets(Mpeg4_Track& track, const std::uint8_t* sample, std::uint64_t size) {
    // The front parser stands for the track here; the caller has tested that the list is not
    // empty.
    File__Analyze& parser = *track.Parsers.front();
    // Until the parser accepts, the start of the sample is searched for 00 00 01 67, a start code
    // followed by the header of a sequence parameter set. At least 4 bytes are required so that
    // the subtraction below does not wrap.
    if (!parser.Is_Accepted() && size >= 4) {
        const std::uint64_t last = std::min<std::uint64_t>(16, size - 4);
        for (std::uint64_t k = 0; k < last; ++k)
            if (sample[k] == 0 && sample[k + 1] == 0 && sample[k + 2] == 1 && sample[k + 3] == 0x67) {
                // Clears bits 0x80 and 0x40, so later samples go straight to the demux output.
                // This one is emitted unchanged.
                track.Demux_Flags &= 0x3F;
                Demux_Level_Mask = track.Demux_Flags;
                Emit_Demux_Event(sample, size, 0);
                return;
            }
    }
    // This code does not name a format, so one is derived from the stream's dimensions, scan type
    // and timing and stored in the track for the samples that follow.
    if (track.Avc_Intra_Code == vosk::Four_CC("AVin")) {
        const vosk::WideString scan = Query_Field_By_Name(track.Stream_Kind, track.Stream_Pos, "ScanType");
        // 1 is progressive, 2 is interlaced, and 0 covers an empty or other scan type.
        const std::uint8_t scan_type = scan == u"Progressive" ? 1 : scan == u"Interlaced" ? 2 : 0;
        // A frame duration is taken from a table with a single entry, where it is constant;
        // otherwise it is passed as 0.
        const std::uint32_t duration = track.Stts_Entries.size() == 1 ? track.Stts_Entries[0].second : 0;
        track.Avc_Intra_Code =
            Derive_Avc_Intra_FourCC(Query_Field_By_Name(track.Stream_Kind, track.Stream_Pos, "Width").Parse_Int32u(),
                                    Query_Field_By_Name(track.Stream_Kind, track.Stream_Pos, "Height").Parse_Int32u(),
                                    scan_type, duration, track.Media_Time_Scale, track.Sample_Size_Constant);
    }
    const Avc_Intra_Parameter_Sets sets = Get_Avc_Intra_Parameter_Sets(track.Avc_Intra_Code);
    // If there are no built-in sets for the code, the frame consists of the sample alone.
    std::vector<std::uint8_t> frame(sets.Data, sets.Data + sets.Size);
    frame.insert(frame.end(), sample, sample + size);
    Emit_Demux_Event(frame.data(), frame.size(), 0);
    // The parser gets just the sets here. The sample follows from the feeding loop of
    // Box_mdat_xxxx, which has to run after this call.
    if (sets.Size != 0) Feed_Sub_Parser(&parser, sets.Data, sets.Size);
}

// Runs when a time code track's parser is done. The start time found here is added to the decoding
// times of blocks read from then on; blocks handled earlier keep theirs.
void File_Mpeg4::Take_Start_TimeCode(std::uint32_t id, const Mpeg4_Track& track, const File__Analyze& parser) {
    // The cast gives null for a parser of another type, and the track is then ignored.
    const auto* time_code = dynamic_cast<const File_Mpeg4_TimeCode*>(&parser);
    if (!time_code || time_code->First_Frame == File_Mpeg4_TimeCode::Unknown_Frame) return;
    // The start time applies only if some track names this one as its time code track.
    if (std::none_of(Tracks.begin(), Tracks.end(),
                     [id](const auto& entry) { return entry.second.TimeCode_Track_ID == id; }))
        return;
    const std::int64_t first = time_code->First_Frame;
    Start_TimeCode_Frames = static_cast<std::uint64_t>(first);
    // No rate (a time scale or frame duration of 0) or a negative start: no start time is added to decoding times.
    Start_TimeCode_Ns = 0;
    const Mpeg4_TimeCode_Info& info = *track.TimeCode;
    if (info.Time_Scale != 0 && info.Frame_Duration != 0 && first > 0) {
        // Frame 108000 with a frame duration of 1001 and a time scale of 30000 starts at 3603.6
        // seconds, or 3603600000000 ns. The calculation is done in floating point because the
        // integer product could exceed 64 bits.
        const std::int64_t ns = vosk::Round_Float64_To_Int64(
            static_cast<double>(first) * 1e9 * info.Frame_Duration / info.Time_Scale, true);
        Start_TimeCode_Ns = static_cast<std::uint64_t>(ns);
    }
}

// Chooses where reading goes on after the current element: at the target of a jump, at the next
// block of the plan, or at the end of the file when no block is left.
void File_Mpeg4::Jump_To_Next_Block() {
    const std::uint64_t element_end = Element_Stack[Element_Depth].End_Offset;
    if (File_Mpeg4_Parse_Speed(*this) >= 1.0F && !Mdat_Plan.empty() && !Mdat_Jumps.empty()) {
        // A jump is keyed by the offset at which the element just read ends, and its value is the
        // offset of the block to read next.
        const auto jump = Mdat_Jumps.find(element_end);
        if (jump != Mdat_Jumps.end()) {
            if (Mdat_Jumps_Done.count(element_end)) {
                // Meeting the same key twice would repeat the jumps without end, so they are
                // dropped and the plan is followed in order from here.
                Mdat_Jumps.clear(); // the jumps came round
            } else {
                Mdat_Jumps_Done.insert(element_end);
                // The search finds the first block at or after the target, and just an exact match
                // is accepted. Without one the plan counts as used up.
                const auto found = std::lower_bound(Mdat_Plan.begin(), Mdat_Plan.end(), jump->second,
                                                    [](const Mdat_Block& b, std::uint64_t o) { return b.Offset < o; });
                Mdat_Plan_Current = found != Mdat_Plan.end() && found->Offset == jump->second
                                        ? static_cast<std::size_t>(found - Mdat_Plan.begin())
                                        : Mdat_Plan_End;
                if (Buffer_Size_Hint && Mdat_Plan_Current < Mdat_Plan_End) {
                    // The run of adjacent blocks from the current one, none of them a jump key.
                    const Mdat_Block& first = Mdat_Plan[Mdat_Plan_Current];
                    // Blocks at 1000 with 200 bytes and at 1200 with 300 form a run that ends at
                    // 1500. A next block at 1600 is not adjacent and ends it, so the hint is 500
                    // bytes.
                    std::uint64_t run_end = first.Offset + first.Size;
                    for (std::size_t k = Mdat_Plan_Current + 1; k < Mdat_Plan_End; ++k) {
                        if (Mdat_Plan[k].Offset != run_end || Mdat_Jumps.count(Mdat_Plan[k].Offset)) break;
                        run_end = Mdat_Plan[k].Offset + Mdat_Plan[k].Size;
                    }
                    std::uint64_t hint = run_end - first.Offset;
                    const std::uint64_t buffer_end = Source_Offset + Buffer_Length;
                    // A short gap before the run is read through with it: a buffer ending at 900
                    // adds 100 to the hint for a run at 1000.
                    if (first.Offset >= buffer_end && first.Offset - buffer_end < Mdat_Buffer_Hint_Minimum)
                        hint += first.Offset - buffer_end;
                    *Buffer_Size_Hint = std::max(hint, Run_Hint_Minimum);
                }
            }
        }
    }
    // While priority tracks are being read, blocks of other tracks are passed over until one of
    // the last listed track comes up.
    if (!Priority_Tracks_Read.empty()) {
        while (Mdat_Plan_Current < Mdat_Plan_End &&
               Mdat_Plan[Mdat_Plan_Current].Track_ID != Priority_Tracks_Read.back())
            ++Mdat_Plan_Current;
    }
    std::uint64_t target =
        !Mdat_Plan.empty() && Mdat_Plan_Current < Mdat_Plan_End ? Mdat_Plan[Mdat_Plan_Current].Offset : Source_Size;
    // A block that starts past the end of the file is not sought; the end is the target instead.
    if (Source_Size != No_Value && target > Source_Size) target = Source_Size;
    // The next block follows directly, so no jump is needed.
    if (target == element_end) return;
    if (!Is_Accepted()) Accept_Parser_Traced("MPEG-4");
    // Applies to the last jump only, the one to the end of the file, and only once the main pass
    // of the second pass has begun.
    if (target == Source_Size && Per_File_Config && Per_File_Config->Get_File_Hash() != 0 && Second_Pass_Active &&
        Main_Pass_Begun && Hasher) {
        // The bytes not hashed yet are read on the way to the end.
        Hash_Skip_Until = Source_Size;
        target = Hashed_Until;
    }
    Jump_To_Offset_Named(target, "MPEG-4");
}

// Replaces the used-up plan by the part of the full plan still worth reading. It numbers the
// blocks, works out a window of sample numbers for tracks that need all samples, drops what lies
// outside, and sets the sample counters to the new starting points.
void File_Mpeg4::Switch_To_Full_Plan() {
    // The sample number of each block of the full plan, per track, empty samples passed over.
    std::map<std::uint32_t, std::uint64_t> counters;
    // Numbering relies on each track's blocks being in sample order, so it has to come before the
    // sort by offset. With sizes 0, 400, 0, 300 the two blocks get the numbers 1 and 3.
    for (Mdat_Block& block : Mdat_Plan_Full) {
        const Mpeg4_Track& track = Track(block.Track_ID);
        std::uint64_t& counter = counters[block.Track_ID];
        while (counter < track.Sample_Sizes.size() && track.Sample_Sizes[counter] == 0)
            ++counter;
        block.Sample_Number = counter++;
    }
    std::sort(Mdat_Plan_Full.begin(), Mdat_Plan_Full.end(), Block_Offset_Less);

    const bool seekable = !Is_Sub_Parser && Per_File_Config && Per_File_Config->Get_File_IsSeekable();
    const std::uint64_t position = Element_Stack[Element_Depth].End_Offset;
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> windows;
    // This range is empty at first, so if no window is found, the blocks of tracks without one are
    // all dropped.
    std::uint64_t fallback_first = No_Value, fallback_end = 0;
    bool fallback_set = false;
    for (auto& [id, track] : Tracks) {
        // (A video parser that met captions in its stream asks for all samples too, once such parsers exist.)
        const bool wants_all = track.Needs_All_Samples;
        const Mdat_Block* first_block = nullptr;
        if (wants_all)
            for (const Mdat_Block& block : Mdat_Plan_Full)
                if (block.Track_ID == id && block.Offset >= track.Last_Block_End &&
                    (Source_Size == No_Value || block.Offset + block.Size <= Source_Size)) {
                    // The first block that was not read yet and lies wholly within the file
                    // decides whether the parser can simply go on.
                    first_block = &block;
                    break;
                }
        if (!track.Parsers.empty() && first_block && Per_File_Config) {
            // Sample count of the track: from the time table if that is filled, otherwise from the
            // blocks just numbered.
            const std::uint64_t n =
                track.Stts_Sample_Count != 0 && track.Stts_Duration != 0 ? track.Stts_Sample_Count : counters[id];
            // Samples per second: 100 samples lasting 100100 ticks at a scale of 30000 give about
            // 29.97. 0 stands for an unknown rate.
            const float rate = track.Stts_Sample_Count != 0 && track.Stts_Duration != 0 && track.Media_Time_Scale != 0
                                   ? static_cast<float>(track.Media_Time_Scale) /
                                         (static_cast<float>(track.Stts_Duration) / track.Stts_Sample_Count)
                                   : 0;
            const ProbeCaption_Rule rule = Per_File_Config->Get_ProbeCaption_Rule("MPEG-4");
            const double file_size = static_cast<double>(Source_Size);
            // Turns a start or a length of the rule into a number of samples and reports through
            // known whether that was possible.
            const auto from_kind = [&](std::uint32_t kind, std::uint64_t value, bool start, bool& known) {
                known = true;
                switch (kind) {
                case ProbeCaption_Rule::Kind_None:
                    // Without a rule the start is put at the file size and the length is 0, which
                    // makes an empty window.
                    return start ? Source_Size : std::uint64_t(0);
                // Bytes become a share of the samples: 10 million bytes of a 100 million byte file
                // with 5000 samples are 500 samples. A length other than 0 covers at least one
                // sample, and a value as large as the file covers them all.
                case ProbeCaption_Rule::Kind_Bytes: {
                    std::uint64_t result = static_cast<double>(value) < file_size
                                               ? static_cast<std::uint64_t>(static_cast<double>(value) / file_size *
                                                                            static_cast<double>(n))
                                               : n;
                    if (!start && value != 0 && result == 0) result = 1;
                    return result;
                }
                case ProbeCaption_Rule::Kind_Seconds:
                    // Seconds cannot be converted without a rate; the result is then unknown and
                    // the track gets no window.
                    if (rate == 0) break;
                    return static_cast<std::uint64_t>(static_cast<double>(value) * rate);
                case ProbeCaption_Rule::Kind_Percent:
                    return static_cast<std::uint64_t>(static_cast<double>(n) * static_cast<double>(value) / 100);
                default:
                    break;
                }
                known = false;
                return std::uint64_t(0);
            };
            bool start_known = false, length_known = false;
            const std::uint64_t start = from_kind(rule.Start_Kind, rule.Start, true, start_known);
            const std::uint64_t length = from_kind(rule.Length_Kind, rule.Length, false, length_known);
            if (start_known && length_known) {
                // The end is exclusive: a start of 500 and a length of 100 cover samples 500 to
                // 599.
                windows[id] = {start, start + length};
                // The first track with a known window also gives a range of file offsets, which is
                // applied to the tracks without a window so that they are read over the same
                // stretch.
                if (!fallback_set) {
                    fallback_set = true;
                    for (const Mdat_Block& block : Mdat_Plan_Full)
                        if (block.Track_ID == id && block.Sample_Number >= start &&
                            block.Sample_Number < start + length) {
                            fallback_first = std::min(fallback_first, block.Offset);
                            // One byte past the start of the block is enough, since the range is
                            // compared with block offsets and its end is exclusive.
                            fallback_end = std::max(fallback_end, block.Offset + 1);
                        }
                }
                const bool in_window =
                    first_block->Sample_Number >= start && first_block->Sample_Number < start + length;
                // A source that cannot seek reaches only blocks ahead of the current position.
                const bool reachable = seekable || first_block->Offset >= position;
                // The parser continues without a reset if its next unread block is in the window
                // and reachable and it has not finished. Otherwise there is a break in its data
                // and it must find its place again.
                if (!(in_window && reachable && !track.Parsers.front()->Is_Finished()))
                    track.Parsers.front()->Resync_After_Jump();
            }
        }
        // For these tracks, blocks before the current position are given up. A track that needs
        // all samples in a seekable file keeps its older limit, so blocks passed over earlier can
        // still be read.
        if (!wants_all || !seekable) track.Last_Block_End = position;
    }

    std::erase_if(Mdat_Plan_Full, [&](const Mdat_Block& block) {
        const Mpeg4_Track& track = Track(block.Track_ID);
        // Blocks of priority tracks and those before the track's limit go, whatever the windows
        // say.
        if (track.Is_Priority || block.Offset < track.Last_Block_End) return true;
        const auto window = windows.find(block.Track_ID);
        if (window != windows.end())
            return !(block.Sample_Number >= window->second.first && block.Sample_Number < window->second.second);
        return !(block.Offset >= fallback_first && block.Offset < fallback_end);
    });
    // If nothing is left to add while the old plan still has blocks, the old plan stays in use.
    if (!Mdat_Plan_Full.empty() || Mdat_Plan_Current >= Mdat_Plan_End) {
        Mdat_Plan = std::move(Mdat_Plan_Full);
        // A vector that was moved from has unspecified content. It must be empty, because
        // Box_mdat_xxxx takes a filled full plan as a sign that the switch is still to come.
        Mdat_Plan_Full.clear();
        std::map<std::uint32_t, bool> seen;
        for (const Mdat_Block& block : Mdat_Plan) {
            // Only the first block of each track sets the counters; from there Box_mdat_xxxx
            // advances them sample by sample.
            if (seen[block.Track_ID]) continue;
            seen[block.Track_ID] = true;
            Mpeg4_Track& track = Track(block.Track_ID);
            track.Sample_Index = block.Sample_Number;
            // The first range that ends after the sample holds it: with ranges ending at 100 and
            // 300, sample 250 is in range 1. Without this step the samples would be timed from
            // where the old plan stopped.
            for (std::size_t r = 0; r < track.Stts_Ranges.size(); ++r)
                if (track.Stts_Ranges[r].End_Sample > block.Sample_Number) {
                    track.Stts_Range_Index = r;
                    break;
                }
        }
        Mdat_Plan_Current = 0;
        Mdat_Plan_End = Mdat_Plan.size();
    }
}

} // namespace orbicle
