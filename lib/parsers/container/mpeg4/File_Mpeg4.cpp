// The parser object, the start of an input, seeking and discontinuities.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"

#include "Byte_Order.h"
#include "Smpte_Timecode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbicle {

namespace {

using vosk::Four_CC;

constexpr std::uint64_t Seek_Nothing = 0;
constexpr std::uint64_t Seek_Done = 1;
constexpr std::uint64_t Seek_Outside = 2;
constexpr std::uint64_t Seek_Not_Yet = 6;

bool Is_Track_Of_Seekable_Kind(const Mpeg4_Track& track) {
    return track.Stream_Kind == StreamKind::Video || track.Stream_Kind == StreamKind::Audio ||
           track.Stream_Kind == StreamKind::Text;
}

// A sample number moved back to the sync sample before it (n itself when it is one, or lies before the first or
// after the last).
std::uint64_t To_Sync_Sample(const Mpeg4_Track& track, std::uint64_t n) {
    const auto& sync = track.Sync_Samples;
    const auto found = std::find_if(sync.begin(), sync.end(), [n](std::uint64_t s) { return s >= n; });
    if (found != sync.end() && found != sync.begin() && *found > n) return *(found - 1);
    return n;
}

// The 0-based chunk that holds sample n; false when the tables do not reach it.
bool Chunk_Of_Sample(const Mpeg4_Track& track, std::uint64_t n, std::uint64_t& chunk) {
    const auto& entries = track.Sample_To_Chunk;
    std::uint64_t before = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const bool last = k + 1 == entries.size();
        if (!last) {
            const std::uint64_t chunks =
                entries[k + 1].first >= entries[k].first ? entries[k + 1].first - entries[k].first : 0;
            const std::uint64_t samples = chunks * entries[k].second;
            if (n >= before + samples) {
                before += samples;
                continue;
            }
        }
        if (entries[k].second == 0) return false;
        chunk = static_cast<std::uint32_t>(entries[k].first - 1) + (n - before) / entries[k].second;
        return chunk < track.Chunk_Offsets.size();
    }
    return false;
}

} // namespace

File_Mpeg4::File_Mpeg4() {
    Parser_Label = "MPEG-4";
    Stream_Id_Formats[0] = 9;
    Stream_Id_Widths[0] = 8;
    Demux_Level_Mask = 2;
    // Every box reaches the dispatcher as soon as its header is read; it decides box by box whether to wait.
    Payload_Must_Be_Whole = false;
}

// The records release their parsers, in list order, with them.
File_Mpeg4::~File_Mpeg4() = default;

void File_Mpeg4::Note_Configuration_Box() {
    if (Stsd_Entry_Index > 1) return;
    Track(Track_ID_Current).Config_Box_Codes.push_back(static_cast<std::uint32_t>(Current_Element_Code));
}

// ---------------------------------------------------------------------------------------------------------------
// Start and stream declaration

void File_Mpeg4::Start_Input(std::uint64_t) {
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    if (speed >= 1.0F) {
        Table_Entry_Limit = 0xFFFFFFFF;
    } else {
        // Compared in double precision, as stored: the float 0.7 is below 0.7 and the float 0.3 above 0.3.
        const double wide = speed;
        Table_Entry_Limit = wide >= 0.7 ? 2048 : wide <= 0.3 ? 128 : 1024;
    }
    Profile_Is_Cmaf = Global_Config::Instance().Get_Mp4Profile().find("cmfc") != std::string::npos;
}

void File_Mpeg4::Declare_Streams() {
    Create_Jpeg2000_Stream(false);
    Maximum_Element_Size = 0x4000000;
    Buffer_Size_Hint = Per_File_Config ? Per_File_Config->Get_File_Buffer_Size_Hint_Pointer() : nullptr;
}

void File_Mpeg4::Create_Jpeg2000_Stream(bool force) {
    if (Is_Sub_Parser || Last_Stream_Kind != StreamKind::General) return;
    if (!force && Major_Brand != Four_CC("jp2 ") && Major_Brand != Four_CC("jpx ")) return;
    Value_Origin = 1; // the file carries one stream
    Detect_File_Sequence(24, vosk::WideString(), false);
    const bool sequence =
        Per_File_Config && (Per_File_Config->File_Names.size() >= 2 || Per_File_Config->Get_File_IsReferenced());
    const StreamKind kind = sequence ? StreamKind::Video : StreamKind::Image;
    const std::uint64_t position = Create_Stream(kind);
    Fill_Field_By_Name(kind, position, "Format", u"JPEG 2000");
    if (kind == StreamKind::Video)
        Fill_Field_By_Name_UInt64(kind, position, "FrameCount", Per_File_Config->File_Names.size());
}

// ---------------------------------------------------------------------------------------------------------------
// Seeking

std::int64_t File_Mpeg4::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) {
    // A movie whose media lie in other files seeks in those files.
    if (Resolver) return Resolver->Seek_Sources(method, value);
    if (!Is_Sub_Parser && Major_Brand == Four_CC("jp2 ")) return Seek_In_File_Sequence(method, value);

    const auto jump = [this](std::uint64_t offset) -> std::int64_t {
        Jump_To_Offset(offset);
        Resync_After_Jump();
        return Seek_Done;
    };
    const std::uint64_t file_size = Source_Size;

    switch (method) {
    case 0: {
        if (value == 0) return Seek_To(3, 0, id);
        if (Moov_Offset == No_Value) return Seek_Not_Yet;
        if (value >= Mdat_Last_End) return jump(file_size);
        std::uint64_t target = file_size;
        for (const auto& [track_id, track] : Tracks) {
            if (!Is_Track_Of_Seekable_Kind(track) || track.Chunk_Offsets.empty()) continue;
            const auto& offsets = track.Chunk_Offsets;
            if (value < offsets.front()) return Seek_To(3, 0, id);
            for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
                if (offsets[i] <= value && value < offsets[i + 1]) {
                    target = std::min(target, offsets[i]);
                    break;
                }
        }
        return jump(target);
    }
    case 1: {
        if (value == 0) return Seek_To(3, 0, id);
        if (Moov_Offset == No_Value) return Seek_Not_Yet;
        const std::uint64_t span = Mdat_Last_End > Mdat_First_Offset ? Mdat_Last_End - Mdat_First_Offset : 0;
        const auto offset =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(span) * value / 10000) + Mdat_First_Offset;
        return Seek_To(0, offset, id);
    }
    case 2: {
        const bool has_video = std::any_of(Tracks.begin(), Tracks.end(), [](const auto& entry) {
            return entry.second.Stream_Kind == StreamKind::Video;
        });
        if (has_video) value = value > Start_TimeCode_Ns ? value - Start_TimeCode_Ns : 0;
        std::uint64_t target = file_size;
        for (const auto& [track_id, track] : Tracks) {
            if (!Is_Track_Of_Seekable_Kind(track)) continue;
            const std::int64_t s = vosk::Round_Float64_To_Int64(
                static_cast<double>(track.Media_Time_Scale) * static_cast<double>(value) / 1e9, true);
            const auto time = static_cast<std::uint64_t>(s < 0 ? 0 : s);
            for (const Mpeg4_Stts_Range& range : track.Stts_Ranges) {
                if (!(range.First_Time <= time && time < range.End_Time) || range.Duration == 0) continue;
                std::uint64_t n = range.First_Sample + (time - range.First_Time) / range.Duration;
                n = To_Sync_Sample(track, n);
                if (track.Sample_To_Chunk.empty()) continue;
                std::uint64_t chunk = 0;
                if (!Chunk_Of_Sample(track, n, chunk)) return Seek_Outside;
                target = std::min(target, track.Chunk_Offsets[chunk]);
            }
        }
        if (!Mdat_Jumps.empty()) {
            bool found = false;
            for (auto entry = Mdat_Jumps.rbegin(); entry != Mdat_Jumps.rend(); ++entry)
                if (entry->second <= target) {
                    target = entry->second;
                    found = true;
                    break;
                }
            if (!found) target = Mdat_Jumps.begin()->second;
        }
        return jump(target);
    }
    case 3: {
        const Mpeg4_Track* chosen = nullptr;
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text}) {
            for (const auto& [track_id, track] : Tracks)
                if (track.Stream_Kind == kind) {
                    chosen = &track;
                    break;
                }
            if (chosen) break;
        }
        if (!chosen) return Seek_Nothing;
        const std::uint64_t n = To_Sync_Sample(*chosen, value);
        if (chosen->Sample_To_Chunk.empty()) return Seek_Outside;
        std::uint64_t chunk = 0;
        if (!Chunk_Of_Sample(*chosen, n, chunk)) return Seek_Outside;
        std::uint64_t target = chosen->Chunk_Offsets[chunk];
        if (!Mdat_Jumps.empty()) {
            if (chunk == 0) {
                if (!Mdat_Plan.empty()) target = Mdat_Plan.front().Offset;
            } else if (const auto entry = Mdat_Jumps.find(target); entry != Mdat_Jumps.end()) {
                target = entry->second;
            }
        }
        return jump(target);
    }
    default:
        return Seek_Nothing;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Discontinuities: after every jump, whoever made it

void File_Mpeg4::Handle_Discontinuity() {
    if (!Is_Sub_Parser && Major_Brand == Four_CC("jp2 ")) {
        Set_Frame_From_Sequence_Offset();
        return;
    }
    for (auto& [id, track] : Tracks)
        for (auto& parser : track.Parsers)
            parser->Resync_After_Jump();
    Mdat_Jumps_Done.clear();
    if (Mdat_Plan.empty()) {
        Mdat_Plan_Active = false;
        return;
    }

    const std::uint64_t target = Goto_Offset;
    const auto first_at =
        std::lower_bound(Mdat_Plan.begin(), Mdat_Plan.begin() + static_cast<std::ptrdiff_t>(Mdat_Plan_End), target,
                         [](const Mdat_Block& block, std::uint64_t offset) { return block.Offset < offset; });
    std::size_t current = static_cast<std::size_t>(first_at - Mdat_Plan.begin());
    if (current >= Mdat_Plan_End) {
        Mdat_Plan_Active = false;
        return;
    }
    // A target inside a block, or in the gap after it, resumes at that block.
    if (current != 0 && Mdat_Plan[current].Offset > target) --current;
    Mdat_Plan_Current = current;
    Begin_Block_Reading();

    if (Tracks.empty()) return;
    const std::uint64_t block_offset = Mdat_Plan[Mdat_Plan_Current].Offset;
    const Mpeg4_Track* owner = nullptr;
    std::uint64_t owner_chunk = 0;
    for (const auto& [id, track] : Tracks) {
        const auto found = std::find(track.Chunk_Offsets.begin(), track.Chunk_Offsets.end(), block_offset);
        if (found != track.Chunk_Offsets.end()) {
            owner = &track;
            owner_chunk = *found;
            break;
        }
    }

    for (auto& [id, track] : Tracks) {
        std::optional<std::uint64_t> from;
        if (Mdat_Jumps.empty() || Mdat_Plan.front().Offset == target) {
            from = block_offset;
        } else if (&track == owner) {
            from = owner_chunk;
        } else if (owner) {
            // Follow the jumps from the owner's chunk until one lands on a chunk of this track.
            std::set<std::uint64_t> visited;
            std::uint64_t x = owner_chunk;
            for (;;) {
                if (!visited.insert(x).second) break;
                const auto key = Mdat_Jumps.find(x);
                if (key == Mdat_Jumps.end()) break;
                const auto next = std::next(key);
                if (next == Mdat_Jumps.end()) break;
                x = next->second;
                const auto& offsets = track.Chunk_Offsets;
                if (!offsets.empty() && offsets.front() <= x && x <= offsets.back() &&
                    std::find(offsets.begin(), offsets.end(), x) != offsets.end()) {
                    from = x;
                    break;
                }
            }
        }
        if (!from) continue;
        const auto& offsets = track.Chunk_Offsets;
        const auto at = std::find_if(offsets.begin(), offsets.end(), [&](std::uint64_t o) { return o >= *from; });
        if (at == offsets.end() || track.Sample_To_Chunk.empty()) continue;
        const auto chunk = static_cast<std::uint64_t>(at - offsets.begin());
        // Samples before the chunk.
        const auto& entries = track.Sample_To_Chunk;
        std::uint64_t samples = 0;
        std::size_t k = 0;
        while (k + 1 < entries.size() && chunk + 1 >= entries[k + 1].first) {
            samples += static_cast<std::uint64_t>(entries[k + 1].first - entries[k].first) * entries[k].second;
            ++k;
        }
        if (chunk + 1 >= entries[k].first) samples += (chunk + 1 - entries[k].first) * entries[k].second;
        track.Sample_Index = samples;
        for (std::size_t r = 0; r < track.Stts_Ranges.size(); ++r)
            if (track.Stts_Ranges[r].First_Sample <= samples && samples < track.Stts_Ranges[r].End_Sample) {
                track.Stts_Range_Index = r;
                break;
            }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Start of reading by the plan

void File_Mpeg4::Begin_Block_Reading() {
    Mdat_Plan_Active = true;

    // A start time code given by the user ("file_defaulttimecode", HH:MM:SS:FF or HH:MM:SS;FF) stands for the
    // time-code track the file lacks.
    const std::string text = Per_File_Config ? Per_File_Config->Get_File_DefaultTimeCode() : std::string();
    if (!Is_Time_Code_Text(text)) return;
    std::uint32_t id = 0;
    for (const auto& [track_id, track] : Tracks) {
        if (track.TimeCode) return;
        if (track_id >= id) id = track_id + 1;
    }
    if (id == 0) return;

    auto info = std::make_unique<Mpeg4_TimeCode_Info>();
    for (const auto& [track_id, track] : Tracks) {
        if (track.Stream_Kind != StreamKind::Video) continue;
        info->Time_Scale = track.Media_Time_Scale;
        info->Frame_Duration = track.Stts_Min_Duration;
        if (info->Frame_Duration != 0)
            info->Frames_Per_Second = static_cast<std::uint8_t>(vosk::Round_Float64_To_Int64(
                static_cast<double>(info->Time_Scale) / static_cast<double>(info->Frame_Duration), true));
        break;
    }
    const std::uint8_t fps = info->Frames_Per_Second;

    const std::uint64_t position = Create_Stream(StreamKind::Other);
    Fill_Field_By_Name(StreamKind::Other, position, "Type", u"Time code");
    Fill_Field_By_Name(StreamKind::Other, position, "Format", u"QuickTime TC");
    Fill_Field_By_Name(StreamKind::Other, position, "Title", u"Fake");
    Mpeg4_Track& added = Track(id);
    added.Stream_Kind = StreamKind::Other;
    added.Stream_Pos = position;
    added.TimeCode = std::move(info);

    auto parser = std::make_unique<File_Mpeg4_TimeCode>();
    Start_Sub_Parser(parser.get());
    parser->Number_Of_Frames = fps;
    parser->Drop_Frame = added.TimeCode->Drop_Frame;
    parser->Negative_Times = added.TimeCode->Negative_Times;
    const vosk::Smpte_Timecode start = vosk::Smpte_Timecode::Construct_From_Text(
        text.data(), text.size(), static_cast<std::uint32_t>(fps) - 1, 0, false);
    std::array<std::uint8_t, 4> count{};
    vosk::Write_UInt32_BE(count.data(), static_cast<std::uint32_t>(start.Get_Frame_Count()));
    Feed_Sub_Parser(parser.get(), count.data(), count.size());
    const std::int64_t first = parser->First_Frame;
    added.Parsers.push_back(std::move(parser));
    for (auto& [track_id, track] : Tracks)
        track.TimeCode_Track_ID = id;

    if (first == File_Mpeg4_TimeCode::Unknown_Frame) return;
    Start_TimeCode_Frames = static_cast<std::uint64_t>(first);
    // Without a video rate there is no start time to add to the decoding times.
    Start_TimeCode_Ns = fps == 0 ? 0
                                 : static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(
                                       static_cast<double>(static_cast<std::uint64_t>(first)) * 1e9 / fps, true));
}

bool File_Mpeg4::Is_Time_Code_Text(const std::string& text) {
    if (text.size() != 11) return false;
    const auto digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    return digit(0) && digit(1) && text[2] == ':' && digit(3) && digit(4) && text[5] == ':' && digit(6) && digit(7) &&
           (text[8] == ':' || text[8] == ';') && digit(9) && digit(10);
}

// Durations are counted in units of 1 / (Ta x Tv) second (Ta the audio, Tv the video time scale): an audio sample
// lasts Tv units, a video frame F = d x Ta units (d the video's sample duration). Each block takes the sound up to
// the video clock, at most two frames of it; a chunk ends with one block of what is left once that is shorter than
// a frame and a half. The values come from the file: the arithmetic is 128-bit, a block of no sound ends the
// derivation with the tables unchanged, and so does a list of blocks longer than the reading plan could hold.
void File_Mpeg4::Derive_Audio_Blocks_From_Video(Mpeg4_Track& audio, const Mpeg4_Track& video,
                                                std::uint32_t movie_time_scale) {
    using Units = __int128;
    constexpr std::size_t Blocks_Maximum = 16777216;
    const std::uint64_t ta = audio.Media_Time_Scale;
    const std::uint64_t tv = video.Media_Time_Scale;

    // Only a track that plays its media from the start, as the video does.
    const std::vector<Mpeg4_Edit>& edits = audio.Edit_List;
    const bool neutral = (edits.size() == 1 && edits[0].Media_Time == 0) ||
                         (edits.size() == 2 && ta != 0 &&
                          static_cast<Units>(movie_time_scale) * edits[1].Media_Time / ta == edits[0].Segment_Duration);
    if (!neutral) return;
    if (video.Stts_Entries.size() != 1 || video.Stts_Entries[0].second == 0 || video.Sample_To_Chunk.empty() ||
        video.Edit_List.size() != 1 || video.Edit_List[0].Media_Time != 0 || audio.Chunk_Offsets.empty() ||
        audio.Sample_To_Chunk.empty() || !audio.Sample_Sizes.empty() || tv == 0 || ta == 0 ||
        audio.Sample_Size_Multiplier == 0)
        return;
    const Units d = video.Stts_Entries[0].second;
    const Units f = d * ta;
    // Nothing to split unless some chunk lasts more than two video frames.
    if (std::none_of(audio.Sample_To_Chunk.begin(), audio.Sample_To_Chunk.end(),
                     [&](const auto& entry) { return static_cast<Units>(tv) * entry.second > 2 * f; }))
        return;

    const std::uint64_t first_chunk = video.Sample_To_Chunk[0].first;
    std::uint64_t chunk = first_chunk;
    std::size_t next_entry = 1;
    Units samples_in_chunk = audio.Sample_To_Chunk[0].second;
    Units rest = tv * samples_in_chunk; // of the current chunk
    Units clock = 0;                    // end of the current video frame
    Units consumed = 0;                 // sound given to blocks
    std::uint32_t blocks_in_chunk = 0;
    std::vector<std::uint64_t> sizes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> durations; // count, samples
    std::vector<std::pair<std::uint32_t, std::uint32_t>> chunks;    // first chunk, blocks per chunk
    const Units sample_bytes = static_cast<Units>(audio.Sample_Size_Multiplier) * audio.Sample_Size_Constant;

    for (;;) {
        clock += f;
        ++blocks_in_chunk;
        bool last = rest < f * 3 / 2;
        Units samples = 0;
        if (last) {
            samples = rest / tv;
        } else {
            const Units ahead = clock - consumed;
            Units length = ahead;
            if (ahead > 2 * f) {
                length = 2 * f;
                if (2 * f < rest && rest - 2 * f < f / 2) length = 2 * f - (rest - 2 * f) / 2;
            }
            if (rest < length) {
                last = true;
                samples = rest / tv;
            } else {
                samples = length / tv;
                if (length > 0 && (length % tv) * 2 >= static_cast<Units>(tv)) ++samples;
                if (samples <= 0) return;
            }
        }
        const Units size = sample_bytes * samples;
        if (samples < 0 || samples > 0xFFFFFFFF || size > std::numeric_limits<std::uint64_t>::max() ||
            sizes.size() >= Blocks_Maximum || chunk > 0xFFFFFFFF)
            return;
        sizes.push_back(static_cast<std::uint64_t>(size));
        const auto block_samples = static_cast<std::uint32_t>(samples);
        if (!durations.empty() && durations.back().second == block_samples)
            ++durations.back().first;
        else
            durations.emplace_back(1, block_samples);

        if (!last) {
            rest -= tv * samples;
            consumed += tv * samples;
            continue;
        }
        chunks.emplace_back(static_cast<std::uint32_t>(chunk), blocks_in_chunk);
        ++chunk;
        blocks_in_chunk = 0;
        consumed += rest;
        if (chunk - first_chunk < audio.Chunk_Offsets.size()) {
            if (next_entry < audio.Sample_To_Chunk.size() && audio.Sample_To_Chunk[next_entry].first <= chunk) {
                samples_in_chunk = audio.Sample_To_Chunk[next_entry].second;
                ++next_entry;
            }
        } else {
            // Every chunk done: what the time-to-sample table counts beyond them, if anything, makes one more.
            samples_in_chunk = static_cast<Units>(audio.Stts_Duration) - consumed / tv;
            if (samples_in_chunk <= 0) break;
        }
        rest = tv * samples_in_chunk;
    }

    const std::uint64_t first_duration = audio.Stts_First_Duration;
    const std::uint64_t last_duration = audio.Stts_Last_Duration;
    audio.Sample_To_Chunk = std::move(chunks);
    audio.Sample_Sizes = sizes;
    audio.Sample_Sizes_All = std::move(sizes);
    audio.Sample_Size_Constant = 0;
    audio.Stts_Entries.clear();
    audio.Stts_Ranges.clear();
    audio.Stts_Min_Duration = 0xFFFFFFFF;
    audio.Stts_Max_Duration = 0;
    audio.Stts_Sample_Count = 0;
    audio.Stts_Duration = 0;
    const auto entries = static_cast<std::uint32_t>(durations.size());
    for (std::uint32_t i = 0; i < entries; ++i)
        audio.Add_Stts_Entry(durations[i].first, durations[i].second, i, entries);
    audio.Stts_First_Duration = first_duration;
    audio.Stts_Last_Duration = last_duration;
}

// ---------------------------------------------------------------------------------------------------------------
// Small helpers of the handlers

void File_Mpeg4::Skip_Box_Rest(const char* name) {
    const std::uint64_t end = Get_Element_End_In_Buffer();
    if (end > Element_Read_Offset) Skip_Bytes(end - Element_Read_Offset, name);
}

bool File_Mpeg4::Read_Version_Flags(std::uint8_t& version, std::uint32_t& flags, std::uint8_t max_version) {
    Read_UInt8(version, "Version");
    Read_UInt24_BE(flags, "Flags");
    if (version <= max_version) return true;
    Skip_Box_Rest("(Unknown)");
    return false;
}

void File_Mpeg4::Jump_When_Hashing(std::uint64_t end) {
    if (Hasher && !Second_Pass_Active) Jump_To_Offset(end);
}

} // namespace orbicle
