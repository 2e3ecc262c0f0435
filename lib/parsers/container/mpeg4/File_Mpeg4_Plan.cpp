// The media-data reading plan. The first pass reads the boxes and skips the media data; at the end of the file the
// sample tables of every track whose parsers still want data become one list of blocks sorted by offset, and the
// parser jumps back to read exactly those blocks: time-code tracks first, one pass each, then the rest.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/dv/File_DvDif.h"

#include <algorithm>
#include <limits>
#include <string>

namespace orbicle {

namespace {

// Plan size bounds: a track stops being planned once its blocks add up to the file size, and the plan stops once
// it holds this many blocks (over 75 hours of DV with its sound chunks).
constexpr std::size_t Plan_Maximum_Blocks = 16777216;
// PCM chunks read whole stay below this size.
constexpr std::uint64_t Whole_Chunk_Maximum = 0x1000000;
// A PCM chunk of at least this many samples is a long one (a quarter of a second at 48 kHz).
constexpr std::uint32_t Long_Pcm_Chunk_Samples = 12000;

// A stretch of consecutive PCM chunks holding the same number of samples. The ends are exclusive,
// and a run starts where the previous one ended, both in chunks and in samples.
struct Chunk_Run {
    std::uint64_t First_Chunk = 0;
    std::uint64_t End_Chunk = 0;
    std::uint64_t First_Sample = 0;
    std::uint64_t End_Sample = 0;
    std::uint64_t Samples_Per_Chunk = 0;
};

} // namespace

// The result is false on every path; the outcome lies in the state left behind: the jump that was
// asked for, the plan and the pass flags. Successive calls move on through the priority tracks and
// then to the main pass.
bool File_Mpeg4::Needs_Second_Pass() {
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    const std::uint32_t hashes = Per_File_Config ? Per_File_Config->Get_File_Hash() : 0;

    // Media data before the movie box and a digest asked: the file is read once more from its start.
    if (!Media_Data_Wanted && !Main_Pass_Begun && hashes != 0 && Mdat_First_Offset < Moov_Offset) {
        // The open elements are closed before the jump, because reading restarts at the top of the
        // file. Setting Main_Pass_Begun keeps this branch from being taken again and also rules
        // out the planned main pass below.
        Unsuppress_Element();
        while (Element_Depth > 0)
            Pop_Element();
        Main_Pass_Begun = true;
        Jump_To_Offset(0);
        Second_Pass_Active = true;
        return false;
    }
    // A pending jump must be carried out before another is chosen, and a negative parse speed
    // turns the second pass off.
    if (!Media_Data_Wanted || Goto_Offset != No_Value || speed < 0) return false;

    // ADPCM tables count sample frames of 16 (or 32 stereo) samples: from here on, bytes of 17 per 16.
    if (!Second_Pass_Active && !Adpcm_Sizes_Corrected) {
        // The flag is set before the loop because the correction multiplies sizes in place: a
        // second run would scale them again.
        Adpcm_Sizes_Corrected = true;
        for (auto& [id, track] : Tracks) {
            if (track.Stream_Kind != StreamKind::Audio) continue;
            const vosk::WideString& codec = Query_Field_By_Name_Ref(StreamKind::Audio, track.Stream_Pos, "CodecID");
            if (codec != u"ima4" && codec != u"11") continue;
            // Only a table that counts sample frames needs it (ffmpeg's tables count packets of their real size);
            // a size the description's packets gave is already in bytes.
            if (track.Sample_Size_Constant != 1) continue;
            const std::uint64_t channels = Query_Field_By_Name_Ref(StreamKind::Audio, track.Stream_Pos, "Channel(s)")
                                               .Parse_Int64u(10, vosk::WideString::Option_Rounded);
            if (track.Frames_Per_Packet == 0) {
                // For 64 sample frames, 64 >> 4 = 4 and 4 * 17 = 68 bytes, which is right for two
                // channels. Mono takes half of that, 34, and other layouts multiply that half by
                // their number of channels.
                track.Stream_Size = (track.Stream_Size >> 4) * 17;
                if (channels != 2) track.Stream_Size = (track.Stream_Size >> 1) * channels;
            }
            const double nominal =
                Query_Field_By_Name_Ref(StreamKind::Audio, track.Stream_Pos, "BitRate_Nominal").Parse_Float64();
            // The nominal rate grows by the same 17/16: 64000 becomes 68000.
            if (nominal != 0)
                Fill_Field_By_Name_Float(StreamKind::Audio, track.Stream_Pos, "BitRate_Nominal", nominal * 0.0625 * 17,
                                         3, true);
            // The chunk table gets the same conversion as the stream size, so that samples per
            // chunk times a sample size of 1 gives the chunk's length in bytes.
            for (auto& entry : track.Sample_To_Chunk) {
                entry.second = (entry.second >> 4) * 17;
                if (channels != 2) entry.second = static_cast<std::uint32_t>((entry.second >> 1) * channels);
            }
        }
    }

    // The plan is built on the first call that gets this far and kept for the following ones, so
    // the priority passes and the main pass share one list.
    if (Mdat_Plan.empty()) {
        if (!Build_Plan()) return false;
        Mdat_Plan_Current = 0;
        Mdat_Plan_End = Mdat_Plan.size();
    }
    if (Mdat_Plan.empty()) return false;
    Mdat_Plan_Active = false;

    // One priority track is handled per call. Its entry is removed whether or not a block was
    // found, so a track that cannot be read does not come up again.
    if (!Priority_Track_IDs.empty()) {
        Run_Priority_Pass();
        Priority_Track_IDs.erase(Priority_Track_IDs.begin());
    }

    // A jump asked for by the priority pass holds the main pass back until a later call.
    // Main_Pass_Begun makes sure that the main pass is started once.
    if (Goto_Offset == No_Value && !Main_Pass_Begun && !Mdat_Plan.empty() && Mdat_Plan.front().Offset < Source_Size) {
        Unsuppress_Element();
        while (Element_Depth > 0)
            Pop_Element();
        Push_Element_Named("Second pass");
        Mark_Element_As_Container();
        // The time-code tracks were read in their own passes.
        std::sort(Priority_Tracks_Read.begin(), Priority_Tracks_Read.end());
        // Blocks of tracks that have had their own pass are taken out, or their samples would
        // reach the parsers twice. Erasing moves the remaining blocks, which is why the plan's end
        // is set again afterwards.
        for (auto id = Priority_Tracks_Read.rbegin(); id != Priority_Tracks_Read.rend(); ++id)
            std::erase_if(Mdat_Plan, [&](const Mdat_Block& block) { return block.Track_ID == *id; });
        Priority_Tracks_Read.clear();
        Mdat_Plan_End = Mdat_Plan.size();
        if (Mdat_Plan.empty()) {
            Mdat_Plan_Current = Mdat_Plan_End;
        } else {
            // Add_Demux_Jumps may have chosen a first block that is not the first in the file. The
            // plan is sorted by offset, so the first match is the nearest block at or after that
            // place; without a match reading starts at block 0.
            const auto from = std::find_if(Mdat_Plan.begin(), Mdat_Plan.end(), [this](const Mdat_Block& block) {
                return block.Offset >= Plan_Start_Offset;
            });
            Mdat_Plan_Current = from == Mdat_Plan.end() ? 0 : static_cast<std::size_t>(from - Mdat_Plan.begin());
            Jump_To_Offset(Mdat_Plan[Mdat_Plan_Current].Offset);
        }
        Begin_Block_Reading();
        Main_Pass_Begun = true;
    }
    Second_Pass_Active = true;
    return false;
}

// Goes through the tracks, appends a block for each sample or whole PCM chunk to be read, then
// sorts the list and derives the jumps. False means that no plan can be used; a plan cut short
// still returns true.
bool File_Mpeg4::Build_Plan() {
    const std::uint64_t file_size = Source_Size;
    // Lowest and highest chunk offset per track, from which Add_Interleave_Jumps tells whether two
    // tracks lie one after the other.
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> chunk_span;
    bool uneven = false;
    std::uint64_t first_chunk_count = No_Value;
    bool plan_full = false;

    // This loop is separate because the planning loop below can skip a track or stop early, and
    // the time-code parsers must be up to date regardless.
    for (auto& [id, track] : Tracks)
        Update_TimeCode_Parser(track);
    for (auto& entry : Tracks) {
        const std::uint32_t id = entry.first;
        Mpeg4_Track& track = entry.second;
        if (plan_full) break;
        // A track whose first parser is finished, or that has none, gets no blocks: nobody would
        // use the data.
        if (track.Parsers.empty() || track.Parsers.front()->Is_Finished()) continue;
        // Long PCM chunks: a few of them describe the stream well enough.
        if (track.Is_Pcm && track.Parsers.size() >= 2 && !track.Sample_To_Chunk.empty() &&
            track.Sample_To_Chunk.front().second >= Long_Pcm_Chunk_Samples)
            if (auto* pcm = dynamic_cast<File_Pcm*>(track.Parsers.back().get())) pcm->Frames_To_Fill = 3;
        if (track.Is_Pcm && Per_File_Config && Per_File_Config->Get_File_Demux_SplitAudioBlocks()) {
            // Sound in blocks of about one video frame, the PCM parser describing the stream after a chunk's worth.
            const auto video = std::find_if(Tracks.begin(), Tracks.end(), [](const auto& other) {
                return other.second.Stream_Kind == StreamKind::Video;
            });
            if (video != Tracks.end() && &video->second != &track)
                Derive_Audio_Blocks_From_Video(track, video->second, Movie_Time_Scale);
            // The average number of blocks per chunk plus 2 is what the PCM parser waits for: 250
            // blocks in 10 chunks give 25 + 2 = 27. The test for empty chunk offsets also prevents
            // a division by zero.
            if (track.Parsers.size() >= 2 && !track.Sample_Sizes_All.empty() && !track.Chunk_Offsets.empty())
                if (auto* pcm = dynamic_cast<File_Pcm*>(track.Parsers.back().get()))
                    pcm->Frames_To_Fill = track.Sample_Sizes_All.size() / track.Chunk_Offsets.size() + 2;
        }
        if (!track.External_File_Name.empty()) {
            // The media lie in another file.
            if (Demux_Option != 0 && Per_File_Config && Per_File_Config->Get_File_Demux_Interleave() &&
                track.Stream_Kind != StreamKind::Other) {
                Mdat_Plan.clear();
                Mdat_Plan_Full.clear();
                return false;
            }
            continue;
        }

        // A track with neither a size table nor a constant size cannot be cut into blocks. It also
        // stays out of the chunk comparison and of chunk_span.
        if (!track.Sample_Sizes.empty() || track.Sample_Size_Constant != 0) {
            if (first_chunk_count == No_Value)
                first_chunk_count = track.Chunk_Offsets.size();
            else if (first_chunk_count != track.Chunk_Offsets.size())
                uneven = true;
            std::uint32_t frame_bytes = 0;
            if (track.Stream_Kind == StreamKind::Audio) {
                const auto number = [&](const char* field) {
                    return Query_Field_By_Name_Ref(StreamKind::Audio, track.Stream_Pos, field)
                        .Parse_Int32u(10, vosk::WideString::Option_Rounded);
                };
                // Bytes of one sample across all channels: 2 channels of 16 bits give 32 >> 3 = 4.
                // It stays 0 for other kinds of track or when a field is missing.
                frame_bytes = (number("Channel(s)") * number("BitDepth")) >> 3;
            }

            const bool keep_all = track.Keeps_All_Samples();
            std::uint64_t track_bytes = 0;
            bool track_stopped = false;
            // Adds one block and tells whether planning may go on. The two limits differ in reach:
            // plan_full ends the planning of all tracks, track_stopped that of this one. The block
            // that reaches the file size has already been added when false is returned.
            const auto plan = [&](std::uint64_t offset, std::uint64_t size) {
                // Tracks that keep all their samples store each block in both lists, so the limit
                // applies to the sum of the two.
                if (Mdat_Plan.size() + Mdat_Plan_Full.size() >= Plan_Maximum_Blocks) {
                    plan_full = true;
                    Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                            "Too many media blocks: reading plan of track " + std::to_string(id) +
                                                " cut at " + std::to_string(Plan_Maximum_Blocks) + " blocks",
                                            1);
                    return false;
                }
                Mdat_Plan.push_back({offset, size, id, 0});
                if (keep_all) Mdat_Plan_Full.push_back({offset, size, id, 0});
                track_bytes += size;
                // The size test is left out when the file size is unknown, which No_Value marks.
                if (track_bytes >= file_size && file_size != No_Value) {
                    track_stopped = true;
                    Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "GeneralCompliance"),
                                            "Media blocks of track " + std::to_string(id) +
                                                " add up to more than the file size; reading plan cut",
                                            1);
                    return false;
                }
                return true;
            };

            // Starting from the largest value and from zero lets the first chunk set both bounds.
            std::uint64_t smallest = No_Value, largest = 0;
            std::vector<Chunk_Run> runs;
            if (!track.Chunk_Offsets.empty() && !track.Sample_To_Chunk.empty()) {
                std::size_t entry = 0;
                std::uint64_t planned = 0;
                std::uint64_t sample = 0;
                std::uint64_t accumulated = 0; // time-code samples limited by their edit
                // Samples are limited by the edit only for a time-code track with one edit that
                // starts late and one timing entry covering other than a single sample. With more
                // entries a single duration could not place the samples in time.
                const bool edit_limited = track.TimeCode && track.Edit_List.size() == 1 &&
                                          track.Edit_List[0].Media_Time != 0 && track.Stts_Entries.size() == 1 &&
                                          track.Stts_Entries[0].first != 1 && track.Stts_Entries[0].second != 0;
                bool stop = false;
                for (std::size_t c = 0; c < track.Chunk_Offsets.size() && !stop && !plan_full && !track_stopped; ++c) {
                    const std::uint64_t offset = track.Chunk_Offsets[c];
                    smallest = std::min(smallest, offset);
                    largest = std::max(largest, offset);
                    const std::uint64_t chunk_number = c + 1;
                    // Table entries name the first chunk they apply to, counted from 1. With
                    // entries (1, 10) and (3, 4), chunks 1 and 2 hold 10 samples and chunk 3
                    // onwards 4. The last entry runs to the end of the table.
                    while (entry + 1 < track.Sample_To_Chunk.size() &&
                           track.Sample_To_Chunk[entry + 1].first <= chunk_number)
                        ++entry;
                    const std::uint64_t samples = track.Sample_To_Chunk[entry].second;
                    std::uint64_t in_chunk = 0;

                    if (track.Sample_Size_Constant == 0) {
                        for (std::uint64_t s = 0; s < samples; ++s) {
                            // The chunk table may promise more samples than there are sizes;
                            // planning of the track ends where the sizes do.
                            if (sample >= track.Sample_Sizes.size()) {
                                stop = true;
                                break;
                            }
                            const std::uint64_t size = track.Sample_Sizes[sample];
                            if (size != 0) {
                                // A subsample size shortens what is read, while in_chunk still
                                // advances by the full size. A sample of 1000 bytes with a
                                // subsample of 200 gives a block of 200, and the next sample
                                // starts 1000 bytes on.
                                const std::uint64_t block =
                                    sample < track.Subsample_Sizes.size() && track.Subsample_Sizes[sample] != 0
                                        ? track.Subsample_Sizes[sample]
                                        : size;
                                if (!plan(offset + in_chunk, block)) break;
                            }
                            in_chunk += size;
                            ++sample;
                        }
                        // A chunk without any bytes breaks the regular pattern on which
                        // alternating reads depend.
                        if (in_chunk == 0) uneven = true;
                        if (sample >= track.Sample_Sizes.size()) stop = true;
                    } else if (track.Is_Pcm && (frame_bytes == 0 || track.Sample_Size_Constant <= frame_bytes) &&
                               samples * track.Sample_Size_Multiplier * track.Sample_Size_Constant <
                                   Whole_Chunk_Maximum) {
                        // A PCM chunk is read whole: one block, one frame.
                        if (!plan(offset, samples * track.Sample_Size_Multiplier * track.Sample_Size_Constant)) break;
                        // Chunks of equal length extend the current run. Chunks of 1024, 1024 and
                        // 500 samples give two runs: chunks 0 to 2 with samples 0 to 2048, then
                        // chunks 2 to 3 with samples 2048 to 2548.
                        if (!runs.empty() && runs.back().Samples_Per_Chunk == samples) {
                            ++runs.back().End_Chunk;
                            runs.back().End_Sample += samples;
                        } else {
                            Chunk_Run run;
                            run.First_Chunk = runs.empty() ? 0 : runs.back().End_Chunk;
                            run.End_Chunk = run.First_Chunk + 1;
                            run.First_Sample = runs.empty() ? 0 : runs.back().End_Sample;
                            run.End_Sample = run.First_Sample + samples;
                            run.Samples_Per_Chunk = samples;
                            runs.push_back(run);
                        }
                    } else {
                        for (std::uint64_t s = 0; s < samples; ++s) {
                            std::uint64_t size = 0;
                            if (track.Sample_Size_Constant != 0 && track.Sample_Size_Multiplier != 0) {
                                size = track.Sample_Size_Constant * track.Sample_Size_Multiplier;
                                // A sample as large as the file cannot be real, so the track's
                                // walk ends here before a block is made.
                                if (size >= file_size) {
                                    stop = true;
                                    break;
                                }
                            }
                            bool wanted = true;
                            if (edit_limited) {
                                const Mpeg4_Edit& edit = track.Edit_List[0];
                                const std::uint64_t duration = track.Stts_Entries[0].second;
                                // The sum already includes the current sample when it is compared.
                                // The upper bound is multiplied out to avoid rounding, in 128 bits
                                // so that the products cannot overflow. With duration 100,
                                // Media_Time 200, media scale 2500, movie scale 1000 and
                                // Segment_Duration 200, the test is 1000 * sum < 200000 + 500000,
                                // so sums from 200 to 600 are wanted.
                                accumulated += duration;
                                wanted = accumulated >= edit.Media_Time &&
                                         static_cast<unsigned __int128>(Movie_Time_Scale) * accumulated <
                                             static_cast<unsigned __int128>(Movie_Time_Scale) * edit.Media_Time +
                                                 static_cast<unsigned __int128>(track.Media_Time_Scale) *
                                                     edit.Segment_Duration;
                            }
                            if (wanted) {
                                // The first and last wanted offsets are noted for
                                // Run_Priority_Pass, which starts at the first and, in a quick
                                // look, keeps both ends.
                                track.Plan_Last_Offset = offset + in_chunk;
                                if (track.Plan_First_Offset == No_Value) track.Plan_First_Offset = offset + in_chunk;
                                if (!plan(offset + in_chunk, size)) {
                                    stop = true;
                                    break;
                                }
                            }
                            // Samples outside the edit still occupy bytes in the chunk, so the
                            // position advances for them too.
                            in_chunk += size;
                            if (in_chunk >= file_size) {
                                stop = true;
                                break;
                            }
                            ++planned;
                        }
                        // The limit is checked after a full chunk, so the last chunk is planned to
                        // its end even if that goes past the limit. Tracks that keep all their
                        // samples are exempt.
                        if (!keep_all && planned >= Table_Entry_Limit) stop = true;
                    }
                }
            }
            chunk_span[id] = {smallest, largest};

            if (track.Stts_Duration != 0 && track.Media_Time_Scale != 0)
                for (auto& parser : track.Parsers)
                    if (auto* dv = dynamic_cast<File_DvDif*>(parser.get()))
                        dv->Container_Bit_Rate_Estimate =
                            static_cast<double>(track.Stream_Size << 3) /
                            (static_cast<double>(track.Stts_Duration) / static_cast<double>(track.Media_Time_Scale));
            // The timing tables must follow the blocks: one block per chunk now counts as one
            // frame lasting the chunk's samples. The two runs above become a range of 2 frames of
            // duration 1024 and one of 1 frame of duration 500. Add_Demux_Jumps walks these tables
            // later, so they are rewritten before it is called.
            if (Table_Entry_Limit == 0xFFFFFFFF && !runs.empty()) {
                // Each whole chunk is now one frame.
                track.Stts_Ranges.clear();
                for (const Chunk_Run& run : runs) {
                    Mpeg4_Stts_Range range;
                    range.First_Sample = run.First_Chunk;
                    range.End_Sample = run.End_Chunk;
                    range.First_Time = run.First_Sample;
                    range.End_Time = run.End_Sample;
                    range.Duration = static_cast<std::uint32_t>(run.Samples_Per_Chunk);
                    track.Stts_Ranges.push_back(range);
                }
                // One frame per chunk makes that walk move to the next chunk after each step,
                // matching the whole-chunk blocks.
                for (auto& entry : track.Sample_To_Chunk)
                    entry.second = 1;
                track.Stts_Sample_Count = runs.back().End_Chunk;
            }
        }

        // Pictures followed by a trailer of their own in each sample.
        if (track.Sample_Sizes.empty() && track.Stream_Kind == StreamKind::Video &&
            Query_Field_By_Name_Ref(StreamKind::Video, track.Stream_Pos, "CodecID") == u"AV1x") {
            const std::uint64_t width = Query_Field_By_Name_Ref(StreamKind::Video, track.Stream_Pos, "Width")
                                            .Parse_Int64u(10, vosk::WideString::Option_Rounded);
            const std::uint64_t height = Query_Field_By_Name_Ref(StreamKind::Video, track.Stream_Pos, "Height")
                                             .Parse_Int64u(10, vosk::WideString::Option_Rounded);
            // At two bytes per pixel a 1920 x 1080 picture takes 4147200 bytes, so a constant
            // sample size of 4147712 leaves 512 extra. The test above keeps the subtraction
            // positive.
            if (width && height && width * height * 2 < track.Sample_Size_Constant)
                track.Frame_Extra_Bytes = track.Sample_Size_Constant - width * height * 2;
        }
    }

    // Unstable: blocks at one offset keep no particular order.
    std::sort(Mdat_Plan.begin(), Mdat_Plan.end(), Block_Offset_Less);
    // The jumps are derived after the sort, because Add_Demux_Jumps searches the plan by offset
    // and takes its first block as the start.
    Add_Interleave_Jumps(chunk_span, uneven, first_chunk_count);
    return true;
}

// Two tracks stored one after the other are read alternately, chunk by chunk, as a player reads them; with demux
// on, the blocks of every track are read in order of decoding time.
void File_Mpeg4::Add_Interleave_Jumps(const std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>>& spans,
                                      bool uneven, std::uint64_t chunk_count) {
    // When uneven is false, the tracks have the same number of chunks and no chunk was found
    // empty, so chunks can be paired one to one.
    if (!uneven && spans.size() == 2) {
        auto first = spans.begin();
        auto second = std::next(first);
        const Mpeg4_Track& a = Tracks[first->first];
        const Mpeg4_Track& b = Tracks[second->first];
        if (!a.Is_Priority && !b.Is_Priority) {
            const Mpeg4_Track* x = nullptr;
            const Mpeg4_Track* y = nullptr;
            // Here x becomes the track stored first and y the one stored after it. If the two
            // ranges overlap, both pointers stay null and no pairing is made.
            if (first->second.second <= second->second.first) {
                x = &a;
                y = &b;
            } else if (second->second.second <= first->second.first) {
                x = &b;
                y = &a;
            }
            if (x && y && chunk_count != No_Value && chunk_count >= 1 && x->Chunk_Offsets.size() >= chunk_count &&
                y->Chunk_Offsets.size() >= chunk_count) {
                const std::uint64_t n = chunk_count;
                // A jump maps the offset at which reading arrives to the offset where it goes on.
                // For n = 3 the entries are x1 to y0, y1 to x1, x2 to y1 and y2 to x2, giving the
                // order x0, y0, x1, y1, x2.
                for (std::uint64_t i = 1; i < n; ++i) {
                    Mdat_Jumps[x->Chunk_Offsets[i]] = y->Chunk_Offsets[i - 1];
                    Mdat_Jumps[y->Chunk_Offsets[i]] = x->Chunk_Offsets[i];
                }
                // Past the last chunk of x, reading comes to the start of y, whose chunks are done
                // except for the last one. This entry leads straight to it; in the example, y0 to
                // y2.
                Mdat_Jumps[y->Chunk_Offsets[0]] = y->Chunk_Offsets[n - 1];
                return;
            }
        }
    }
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    // Ordering by decoding time needs all the blocks, hence the full parse speed, and serves no
    // purpose without demux.
    if (!Mdat_Plan.empty() && speed >= 1.0F && Demux_Option != 0) Add_Demux_Jumps();
}

// Walks the samples of all tracks together in order of decoding time and records a jump wherever
// the next sample is not where reading would continue by itself.
void File_Mpeg4::Add_Demux_Jumps() {
    // The place of one track in that walk. Decode_Time is in the track's own time units and counts
    // from the walk's start, while Start is in seconds and holds the shift from the edit list.
    // Chunk, Entry and Range are indexes from 0; the Read_In counters restart with each new chunk
    // or range.
    struct Cursor {
        const Mpeg4_Track* Track = nullptr;
        std::uint64_t Decode_Time = 0;
        double Start = 0;
        std::size_t Chunk = 0;
        std::uint64_t In_Chunk = 0;
        std::size_t Entry = 0;
        std::uint64_t Sample = 0;
        std::uint64_t Read_In_Chunk = 0;
        std::size_t Range = 0;
        std::uint64_t Read_In_Range = 0;
        std::uint64_t Bytes = 0; // of the samples walked so far
    };
    std::vector<Cursor> cursors;
    std::uint64_t smallest_last = No_Value, largest_first = 0;
    for (const auto& [id, track] : Tracks) {
        if (track.Chunk_Offsets.empty() || track.Sample_To_Chunk.empty() || track.Stts_Ranges.empty() ||
            track.Is_Priority)
            continue;
        Cursor cursor;
        cursor.Track = &track;
        double shift = 0;
        const auto& edits = track.Edit_List;
        // One edit over the whole track at normal speed (0x10000 is 1.0) moves the track earlier
        // by its media time. Other edit lists, apart from the pair below, leave the shift at zero.
        if (edits.size() == 1 && edits[0].Segment_Duration == track.Tkhd_Duration && edits[0].Media_Rate == 0x10000 &&
            Movie_Time_Scale != 0) {
            shift = -static_cast<double>(edits[0].Media_Time);
        } else if (edits.size() == 2 && (edits[0].Media_Time == 0xFFFFFFFF || edits[0].Media_Time == No_Value) &&
                   edits[0].Segment_Duration + edits[1].Segment_Duration == track.Tkhd_Duration &&
                   edits[0].Media_Rate == 0x10000 && edits[1].Media_Rate == 0x10000 && Movie_Time_Scale != 0) {
            // An empty first edit delays the track. Its length is converted from movie units to
            // media units: 48000 * 500 / 1000 = 24000, and a media time of 1024 in the second edit
            // leaves 22976, or about 0.479 s.
            shift = static_cast<double>(track.Media_Time_Scale) * static_cast<double>(edits[0].Segment_Duration) /
                        Movie_Time_Scale -
                    static_cast<double>(edits[1].Media_Time);
        }
        if (track.Media_Time_Scale != 0) {
            const double first = static_cast<double>(track.Stts_Ranges.front().First_Time) + shift;
            // A start before zero is brought to zero, so such a track begins together with the
            // others.
            cursor.Start = (first < 0 ? 0 : first) / track.Media_Time_Scale;
        }
        smallest_last = std::min(smallest_last, track.Chunk_Offsets.back());
        largest_first = std::max(largest_first, track.Chunk_Offsets.front());
        cursors.push_back(cursor);
    }
    // Jumps are needed when some track ends before another one begins. Two tracks with chunks at
    // 100 to 900 and 150 to 950 give 900 < 150, which is false, and file order is kept.
    if (cursors.empty() || !(smallest_last < largest_first)) return;

    const auto block_at = [this](std::uint64_t offset) {
        // The binary search relies on the plan being sorted by offset. It returns a block only on
        // an exact match and otherwise the end.
        const auto found = std::lower_bound(Mdat_Plan.begin(), Mdat_Plan.end(), offset,
                                            [](const Mdat_Block& block, std::uint64_t o) { return block.Offset < o; });
        return found != Mdat_Plan.end() && found->Offset == offset ? found : Mdat_Plan.end();
    };
    // The walk keeps two positions: expected is where reading would go on without a jump, and
    // last_end is the end of the last block found, which serves as the key of a jump.
    std::uint64_t expected = Mdat_Plan.front().Offset;
    std::uint64_t last_end = No_Value;
    for (;;) {
        double earliest = std::numeric_limits<double>::max();
        const auto time_of = [](const Cursor& c) {
            return static_cast<double>(c.Decode_Time) / c.Track->Media_Time_Scale + c.Start;
        };
        // As for the plan, a track's walk stops once its samples add up to the file size.
        const auto has_blocks = [this](const Cursor& c) {
            const Mpeg4_Track& t = *c.Track;
            // The check for a zero time scale has to pass before time_of may be called, since that
            // divides by it. Both loops below test has_blocks first.
            return c.Chunk < t.Chunk_Offsets.size() && c.Range < t.Stts_Ranges.size() && t.Media_Time_Scale != 0 &&
                   (t.Sample_Size_Constant != 0 || c.Sample < t.Sample_Sizes.size()) &&
                   (Source_Size == No_Value || c.Bytes < Source_Size);
        };
        for (const Cursor& c : cursors)
            if (has_blocks(c)) earliest = std::min(earliest, time_of(c));
        bool emitted = false;
        for (Cursor& c : cursors) {
            // Tracks within a millisecond of the earliest time advance by one sample in the same
            // round, in track order. Sound at 1.0005 s thus goes along with a picture at 1.0000 s
            // and causes no extra round.
            if (!has_blocks(c) || time_of(c) >= earliest + 0.001) continue;
            const Mpeg4_Track& t = *c.Track;
            const std::uint64_t size = t.Sample_Size_Constant != 0 ? t.Sample_Size_Constant * t.Sample_Size_Multiplier
                                                                   : t.Sample_Sizes[c.Sample];
            const std::uint64_t position = t.Chunk_Offsets[c.Chunk] + c.In_Chunk;
            // Empty samples have no block in the plan, so they cause no jump but still move the
            // time and the counters on.
            if (!(t.Sample_Size_Constant == 0 && size == 0)) {
                if (position != expected) {
                    // Before the first block there is no end to jump from. The position becomes
                    // the starting point that Needs_Second_Pass looks up when it opens the main
                    // pass.
                    if (last_end == No_Value)
                        Plan_Start_Offset = position;
                    else
                        Mdat_Jumps[last_end] = position;
                    expected = position;
                }
                const auto block = block_at(position);
                if (block != Mdat_Plan.end()) {
                    last_end = block->Offset + block->Size;
                    const auto next = std::next(block);
                    // After a block, reading goes on to the next one by offset, even across a gap,
                    // so a sample there needs no jump.
                    expected = next != Mdat_Plan.end() ? next->Offset : Source_Size;
                }
            }
            emitted = true;
            // With a constant size at least one byte is counted, so a size that works out to zero
            // still brings the walk to its end.
            c.Bytes += t.Sample_Size_Constant != 0 ? std::max<std::uint64_t>(size, 1) : size;
            c.In_Chunk += size;
            ++c.Sample;
            if (++c.Read_In_Chunk >= t.Sample_To_Chunk[c.Entry].second) {
                c.Read_In_Chunk = 0;
                c.In_Chunk = 0;
                ++c.Chunk;
                // Chunk has just been raised and counts from 0, while the table counts from 1,
                // hence the + 1.
                if (c.Entry + 1 < t.Sample_To_Chunk.size() && t.Sample_To_Chunk[c.Entry + 1].first <= c.Chunk + 1)
                    ++c.Entry;
            }
            c.Decode_Time += t.Stts_Ranges[c.Range].Duration;
            // A range covers End_Sample - First_Sample samples of equal duration. The duration is
            // added before moving on, so it still comes from the range the sample belongs to.
            if (++c.Read_In_Range >= t.Stts_Ranges[c.Range].End_Sample - t.Stts_Ranges[c.Range].First_Sample) {
                c.Read_In_Range = 0;
                ++c.Range;
            }
        }
        if (!emitted) break;
    }
    // From the last block in time order reading goes to the end of the file, so that blocks behind
    // it, already read, are not read again.
    if (last_end != No_Value) Mdat_Jumps[last_end] = Source_Size;
}

// One time-code track read before the others, so that every frame can be given its time code.
void File_Mpeg4::Run_Priority_Pass() {
    const auto found = Tracks.find(Priority_Track_IDs.front());
    // Returning here asks for no jump, so the caller can go on to the main pass in the same call.
    if (found == Tracks.end() || found->second.Chunk_Offsets.empty()) return;
    Mpeg4_Track& track = found->second;
    // Where the edit limited the samples, the first wanted one is the target; if none was noted,
    // the first chunk serves instead.
    const std::uint64_t target =
        track.Plan_First_Offset != No_Value ? track.Plan_First_Offset : track.Chunk_Offsets.front();
    const auto end = Mdat_Plan.begin() + static_cast<std::ptrdiff_t>(Mdat_Plan_End);
    const auto block =
        std::find_if(Mdat_Plan.begin(), end, [target](const Mdat_Block& b) { return b.Offset == target; });
    if (block == end || block->Offset >= Source_Size) return;
    Unsuppress_Element();
    // The enclosing element is opened for the first track that is read; the following ones are
    // shown under the same element.
    if (Priority_Tracks_Read.empty()) {
        while (Element_Depth > 0)
            Pop_Element();
        Push_Element_Named("Priority streams");
    }
    Mdat_Plan_Current = static_cast<std::size_t>(block - Mdat_Plan.begin());
    // The main pass uses this list to drop the track's blocks from the plan.
    Priority_Tracks_Read.push_back(block->Track_ID);
    Jump_To_Offset(block->Offset);
    Begin_Block_Reading();

    // The jump is already set up. What follows adjusts the time-code parser, so a track without
    // one can return from here on.
    if (!track.TimeCode || track.Parsers.empty()) return;
    auto* time_code = dynamic_cast<File_Mpeg4_TimeCode*>(track.Parsers.front().get());
    if (!time_code) return;
    // Samples that each stand for their own frames carry their own values: the edit's offset is not added.
    if (track.Stts_Entries.size() > 1 ||
        (track.Stts_Entries.size() == 1 && track.Stts_Entries[0].first > 1 && track.Parsers.size() == 1))
        time_code->First_Frame_Offset = 0;
    if (track.Parsers.size() != 1) return;
    time_code->Last_Block_Offset = track.Plan_Last_Offset;
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    // Up to 16 chunks, or at a parse speed above 0.5, reading all the samples costs little enough
    // for the parser to check each of them.
    if (speed > 0.5F || track.Chunk_Offsets.size() <= 16) {
        time_code->Check_All_Samples = true;
        return;
    }
    // A quick look reads the first, the target and the last sample only.
    time_code->Check_All_Samples = false;
    const std::uint32_t id = found->first;
    const std::uint64_t first = track.Plan_First_Offset, last = track.Plan_Last_Offset;
    // The other tracks keep their blocks. With the first, target and last offsets kept, the parser
    // can still recognise the end through Last_Block_Offset.
    std::erase_if(Mdat_Plan, [&](const Mdat_Block& b) {
        return b.Track_ID == id && b.Offset != target && b.Offset != first && b.Offset != last;
    });
    Mdat_Plan_End = Mdat_Plan.size();
    // Erasing moved the blocks, so the index set earlier may point to another one and is looked up
    // again. The target is among the blocks kept, so the search finds it.
    const auto at =
        std::find_if(Mdat_Plan.begin(), Mdat_Plan.end(), [target](const Mdat_Block& b) { return b.Offset == target; });
    Mdat_Plan_Current = static_cast<std::size_t>(at - Mdat_Plan.begin());
}

} // namespace orbicle
