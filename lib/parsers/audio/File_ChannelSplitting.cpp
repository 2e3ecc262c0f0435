// Channel splitting: one stream per channel and one per channel pair, a burst parser on each, and the choice
// between plain PCM and the coded audio of the pairs.
#include "parsers/audio/File_ChannelSplitting.h"

#include "config/Analysis_Config.h"

#include <bit>
#include <cstring>
#include <string>
#include <utility>

namespace orbicle {

File_ChannelSplitting::File_ChannelSplitting() {
    Parser_Label = "ChannelSplitting";
    Stream_Ids[0] = 0;
    Stream_Id_Widths[0] = 1;
    Demux_Level_Mask = 2;
    Set_Trace_Layer(0);
    Frame_Count_Counts_Frames = true;
}

File_ChannelSplitting::~File_ChannelSplitting() = default;

// ---------------------------------------------------------------------------------------------------------------
// Input

void File_ChannelSplitting::Start_Input(std::uint64_t) {
    if (Sets_Built) return;
    // 20-bit samples and single channels are not split: the creator keeps its own PCM handling.
    if (Channel_Count < 2 || (Bit_Depth != 16 && Bit_Depth != 24 && Bit_Depth != 32)) {
        Reject_Parser();
        return;
    }
    Sets_Built = true;
    Split_Sets[0].resize(Channel_Count);
    Split_Sets[1].resize(Channel_Count / 2);
    const bool unpacketize = Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize();
    for (std::vector<Split_Stream>& set : Split_Sets) {
        for (std::size_t entry = 0; entry < set.size(); ++entry) {
            auto parser = std::make_unique<File_SmpteSt0337>();
            parser->Container_Bits = Bit_Depth;
            parser->Endianness_Code = Endianness_Code;
            parser->Burst_Aligned = Burst_Aligned;
            if (unpacketize) {
                parser->Demux_Level_Mask = 2;
                Demux_Level_Mask = 4;
            }
            Current_Element_Code = entry + 1;
            Start_Sub_Parser(parser.get());
            set[entry].Parser = std::move(parser);
        }
    }
}

void File_ChannelSplitting::Handle_Discontinuity() {
    for (std::vector<Split_Stream>& set : Split_Sets)
        for (Split_Stream& stream : set)
            if (stream.Parser) stream.Parser->Resync_After_Jump();
}

void File_ChannelSplitting::Parse_Whole_Buffer() {
    if (!Sets_Built) return;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held == 0) {
        // Only the end of the data: a paused round goes on.
        if (Is_Accepted() && Feed_Set_Index < 2) Feed_Split_Streams();
        return;
    }

    const std::uint64_t sample_bytes = Bit_Depth / 8u;
    const std::uint64_t frame_bytes = Channel_Count * sample_bytes;
    const std::uint64_t frames = held / frame_bytes;
    // A stream whose parser has finished takes nothing more, unless it is demultiplexed; the pair of a stereo track
    // is the input itself.
    const bool demux = (Demux_Level_Mask & Demux_Option) != 0;
    std::array<bool, 2> copy_set{};
    for (std::size_t s = 0; s < Split_Sets.size(); ++s)
        for (const Split_Stream& stream : Split_Sets[s])
            if (demux || !stream.Parser->Is_Finished()) copy_set[s] = true;
    const bool pass_through = Channel_Count == 2;
    if (pass_through) copy_set[1] = false;
    switch (sample_bytes) {
    case 2:
        Split_Frames<2>(Buffer_Data + Buffer_Cursor, frames, copy_set[0], copy_set[1]);
        break;
    case 3:
        Split_Frames<3>(Buffer_Data + Buffer_Cursor, frames, copy_set[0], copy_set[1]);
        break;
    default:
        Split_Frames<4>(Buffer_Data + Buffer_Cursor, frames, copy_set[0], copy_set[1]);
        break;
    }
    for (std::size_t s = 0; s < Split_Sets.size(); ++s)
        for (Split_Stream& stream : Split_Sets[s]) {
            stream.Bytes = copy_set[s] ? stream.Data.data() : nullptr;
            stream.Size = copy_set[s] ? stream.Data.size() : 0;
        }
    if (pass_through) {
        Split_Stream& pair = Split_Sets[1][0];
        pair.Bytes = Buffer_Data + Buffer_Cursor;
        pair.Size = frames * frame_bytes;
    }

    const Frame_Timing* timing = Timing_Pending.DTS != No_Value   ? &Timing_Pending
                                 : Timing_Current.DTS != No_Value ? &Timing_Current
                                                                  : nullptr;
    if (timing)
        for (std::vector<Split_Stream>& set : Split_Sets)
            for (Split_Stream& stream : set)
                stream.Parser->Timing_Pending = *timing;
    Timing_Current.Reset();

    All_Filled = true;
    All_Finished = true;
    Feed_Set_Index = 0;
    Feed_Entry_Index = 0;
    Feed_Split_Streams();

    // A trailing incomplete sample frame waits for the rest of it in the next buffer.
    Buffer_Cursor += frames * frame_bytes;
    Mark_Element_Waiting();
}

namespace {

// Stores 8 / Unit samples of Unit bytes, read stride bytes apart, one after the other at to, as one 8-byte word
// whose bytes past the samples are overwritten by the next store (or lie in the stream's spare bytes). Reads 8 bytes
// at each sample.
template <unsigned Unit> void Pack_Samples(const std::uint8_t* from, std::uint64_t stride, std::uint8_t* to) {
    constexpr unsigned Count = 8 / Unit;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word = 0;
        for (unsigned i = 0; i < Count; ++i) {
            std::uint64_t value;
            std::memcpy(&value, from + i * stride, 8);
            if constexpr (Unit < 8)
                if (i + 1 < Count) value &= (std::uint64_t{1} << (8 * Unit)) - 1;
            word |= value << (8 * Unit * i);
        }
        std::memcpy(to, &word, 8);
    } else {
        for (unsigned i = 0; i < Count; ++i)
            std::memcpy(to + i * Unit, from + i * stride, Unit);
    }
}

// The word copies of Split_Frames over the first frames (a multiple of 8 / Sample_Bytes): Channels channels (0:
// given at run time), into the single-channel streams and / or the channel-pair streams.
template <unsigned Sample_Bytes, unsigned Channels, bool Singles, bool Pairs>
void Split_Words(const std::uint8_t* in, std::uint64_t frames, std::uint8_t* const* singles,
                 std::uint8_t* const* pair_data, std::uint64_t channels = Channels) {
    constexpr unsigned Pair_Bytes = 2 * Sample_Bytes;
    constexpr unsigned Step = 8 / Sample_Bytes;    // frames per store of a single channel
    constexpr unsigned Pair_Step = 8 / Pair_Bytes; // frames per store of a channel pair
    if constexpr (Channels != 0) channels = Channels;
    const std::uint64_t frame_bytes = channels * Sample_Bytes;
    const std::uint64_t pairs = channels / 2;
    // Local copies of the stream pointers: the byte stores below cannot change them, so they stay in registers.
    std::uint8_t* single[Channels == 0 ? 256 : Channels];
    std::uint8_t* pair[Channels == 0 ? 128 : Channels / 2];
    for (std::uint64_t c = 0; Singles && c < channels; ++c)
        single[c] = singles[c];
    for (std::uint64_t k = 0; Pairs && k < pairs; ++k)
        pair[k] = pair_data[k];
    const auto pack_pair = [frame_bytes](const std::uint8_t* frame, std::uint8_t* to) {
        for (unsigned i = 0; i < Step; i += Pair_Step)
            Pack_Samples<Pair_Bytes>(frame + i * frame_bytes, frame_bytes, to + i * Pair_Bytes);
    };
    for (std::uint64_t f = 0; f + Step <= frames; f += Step) {
        const std::uint8_t* frame = in + f * frame_bytes;
        if constexpr (Channels != 0) {
            if constexpr (Singles)
                [&]<std::size_t... C>(std::index_sequence<C...>) {
                    (Pack_Samples<Sample_Bytes>(frame + C * Sample_Bytes, frame_bytes, single[C] + f * Sample_Bytes),
                     ...);
                }(std::make_index_sequence<Channels>{});
            if constexpr (Pairs)
                [&]<std::size_t... K>(std::index_sequence<K...>) {
                    (pack_pair(frame + K * Pair_Bytes, pair[K] + f * Pair_Bytes), ...);
                }(std::make_index_sequence<Channels / 2>{});
        } else {
            for (std::uint64_t c = 0; Singles && c < channels; ++c)
                Pack_Samples<Sample_Bytes>(frame + c * Sample_Bytes, frame_bytes, single[c] + f * Sample_Bytes);
            // An odd last channel has no pair.
            for (std::uint64_t k = 0; Pairs && k < pairs; ++k)
                pack_pair(frame + k * Pair_Bytes, pair[k] + f * Pair_Bytes);
        }
    }
}

} // namespace

namespace {

// Split_Words for the channel counts whose loops the compiler unrolls, any other count given at run time.
template <unsigned Sample_Bytes, bool Singles, bool Pairs>
void Split_Words_Of(std::uint64_t channels, const std::uint8_t* in, std::uint64_t frames,
                    std::uint8_t* const* singles, std::uint8_t* const* pair_data) {
    switch (channels) {
    case 2:
        Split_Words<Sample_Bytes, 2, Singles, Pairs>(in, frames, singles, pair_data);
        break;
    case 4:
        Split_Words<Sample_Bytes, 4, Singles, Pairs>(in, frames, singles, pair_data);
        break;
    case 6:
        Split_Words<Sample_Bytes, 6, Singles, Pairs>(in, frames, singles, pair_data);
        break;
    case 8:
        Split_Words<Sample_Bytes, 8, Singles, Pairs>(in, frames, singles, pair_data);
        break;
    default:
        Split_Words<Sample_Bytes, 0, Singles, Pairs>(in, frames, singles, pair_data, channels);
        break;
    }
}

} // namespace

// Copies the samples of every channel into its single-channel stream (with singles) and its channel-pair stream
// (with pairs). Samples are moved as 8-byte words wherever the input has 8 bytes left: each store runs over into the
// next sample's place (which the next store writes) or into 8 spare bytes at the end of the stream, cut off
// afterwards.
template <unsigned Sample_Bytes>
void File_ChannelSplitting::Split_Frames(const std::uint8_t* in, std::uint64_t frames, bool singles_wanted,
                                         bool pairs_wanted) {
    constexpr unsigned Pair_Bytes = 2 * Sample_Bytes;
    const std::uint64_t channels = singles_wanted ? Channel_Count : 0;
    const std::uint64_t pairs = pairs_wanted ? Split_Sets[1].size() : 0;
    const std::uint64_t frame_bytes = Channel_Count * Sample_Bytes;
    std::uint8_t* singles[256];
    std::uint8_t* pair_data[128];
    for (std::uint64_t c = 0; c < channels; ++c) {
        std::vector<std::uint8_t>& data = Split_Sets[0][c].Data;
        data.resize(static_cast<std::size_t>(frames * Sample_Bytes + 8));
        singles[c] = data.data();
    }
    for (std::uint64_t k = 0; k < pairs; ++k) {
        std::vector<std::uint8_t>& data = Split_Sets[1][k].Data;
        data.resize(static_cast<std::size_t>(frames * Pair_Bytes + 8));
        pair_data[k] = data.data();
    }

    // The last word read of a frame starts at its last sample and ends 8 bytes later.
    const std::uint64_t reach = frame_bytes - Sample_Bytes + 8;
    const std::uint64_t whole = frames * frame_bytes;
    const std::uint64_t fast = whole >= reach ? (whole - reach) / frame_bytes + 1 : 0;
    if (channels != 0 && pairs != 0)
        Split_Words_Of<Sample_Bytes, true, true>(Channel_Count, in, fast, singles, pair_data);
    else if (channels != 0)
        Split_Words_Of<Sample_Bytes, true, false>(Channel_Count, in, fast, singles, pair_data);
    else if (pairs != 0)
        Split_Words_Of<Sample_Bytes, false, true>(Channel_Count, in, fast, singles, pair_data);
    std::uint64_t f = fast / (8 / Sample_Bytes) * (8 / Sample_Bytes);
    for (; f < frames && (channels != 0 || pairs != 0); ++f) {
        const std::uint8_t* frame = in + f * frame_bytes;
        for (std::uint64_t c = 0; c < channels; ++c)
            std::memcpy(singles[c] + f * Sample_Bytes, frame + c * Sample_Bytes, Sample_Bytes);
        for (std::uint64_t k = 0; k < pairs; ++k)
            std::memcpy(pair_data[k] + f * Pair_Bytes, frame + k * Pair_Bytes, Pair_Bytes);
    }

    for (std::uint64_t c = 0; c < channels; ++c)
        Split_Sets[0][c].Data.resize(static_cast<std::size_t>(frames * Sample_Bytes));
    for (std::uint64_t k = 0; k < pairs; ++k)
        Split_Sets[1][k].Data.resize(static_cast<std::size_t>(frames * Pair_Bytes));
}

void File_ChannelSplitting::Feed_Split_Streams() {
    const bool demux = (Demux_Level_Mask & Demux_Option) != 0;
    while (Feed_Set_Index < 2) {
        std::vector<Split_Stream>& set = Split_Sets[Feed_Set_Index];
        while (Feed_Entry_Index < set.size()) {
            Split_Stream& stream = set[Feed_Entry_Index];
            File_SmpteSt0337& parser = *stream.Parser;
            Current_Element_Code = 2 * Feed_Entry_Index + 1;
            if (stream.Bytes) {
                if (demux) Emit_Demux_Event(stream.Bytes, stream.Size);
                Feed_Sub_Parser(&parser, stream.Bytes, stream.Size, false, 1.0);
            }
            if (!Is_Accepted() && !stream.Resolved && parser.Is_Accepted()) Accept_Parser();
            if (stream.Resolved || !(parser.Is_Finished() || parser.Is_Filled())) All_Filled = false;
            if (stream.Resolved || !parser.Is_Finished()) All_Finished = false;
            ++Feed_Entry_Index;
            if (Per_File_Config && Per_File_Config->Demux_Event_Sent) {
                // The round goes on after the pause, when the input may be gone: streams that are the input itself
                // get their own copy.
                for (std::vector<Split_Stream>& held_set : Split_Sets)
                    for (Split_Stream& held : held_set)
                        if (held.Bytes && held.Bytes != held.Data.data()) {
                            held.Data.assign(held.Bytes, held.Bytes + held.Size);
                            held.Bytes = held.Data.data();
                        }
                return;
            }
        }
        ++Feed_Set_Index;
        Feed_Entry_Index = 0;
    }
    if (Frame_Count != No_Value) ++Frame_Count;
    if (!Is_Filled() && All_Filled) Run_Fill();
    if (!Is_Finished() && All_Finished) Request_Finish();
}

// ---------------------------------------------------------------------------------------------------------------
// Stream description

void File_ChannelSplitting::Describe_Pcm(std::uint8_t channels, const char* id) {
    File_Pcm pcm;
    pcm.Codec_Text = Codec_Text;
    pcm.Sign_Code = Sign_Code;
    pcm.Bit_Depth = Bit_Depth;
    pcm.Channel_Count = channels;
    pcm.Sampling_Rate = Sampling_Rate;
    pcm.Endianness_Code = Endianness_Code;
    Start_Sub_Parser(&pcm);
    pcm.Accept_Parser();
    pcm.Run_Fill();
    const std::uint64_t first = Count_Streams(StreamKind::Audio);
    Import_All_Streams(pcm);
    if (!id) return;
    for (std::uint64_t position = first; position < Count_Streams(StreamKind::Audio); ++position) {
        Fill_Field_By_Name_String(StreamKind::Audio, position, "ID", id, true);
        Fill_Field_By_Name_String(StreamKind::Audio, position, "MuxingMode", "Multiple", true);
    }
}

void File_ChannelSplitting::Populate_Streams() {
    if (!Sets_Built) return;
    bool plain_pcm = true;
    for (std::vector<Split_Stream>& set : Split_Sets)
        for (Split_Stream& stream : set) {
            File_SmpteSt0337& parser = *stream.Parser;
            Run_Fill_Of(&parser);
            if (parser.Count_Streams(StreamKind::Audio) == 0) continue;
            const std::string metadata =
                parser.Query_Field_By_Name(StreamKind::Audio, 0, "Metadata_Format").Encode_Utf8();
            if (metadata.starts_with("ADM") || metadata.starts_with("S-ADM")) continue;
            plain_pcm = false;
        }

    if (plain_pcm) {
        Describe_Pcm(Channel_Count, nullptr);
        if (Count_Streams(StreamKind::Audio) == 0) return;
        // The metadata of single channels joins the one PCM stream.
        for (Split_Stream& stream : Split_Sets[0])
            if (stream.Parser->Count_Streams(StreamKind::Audio) != 0)
                Import_Stream(*stream.Parser, StreamKind::Audio, 0, 0);
        return;
    }

    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ChannelSplitting");
    for (std::uint64_t k = 0; k < Split_Sets[1].size(); ++k) {
        File_SmpteSt0337& parser = *Split_Sets[1][k].Parser;
        Run_Fill_Of(&parser);
        if (!parser.Is_Accepted()) {
            for (std::uint64_t c = 0; c < 2; ++c)
                Describe_Pcm(1, std::to_string(2 * k + c + 1).c_str());
            continue;
        }
        const std::uint64_t first = Count_Streams(StreamKind::Audio);
        Import_All_Streams(parser);
        const std::string pair_id = std::to_string(2 * k + 1) + " / " + std::to_string(2 * k + 2);
        for (std::uint64_t e = 0; first + e < Count_Streams(StreamKind::Audio); ++e) {
            const std::uint64_t position = first + e;
            const bool own = e < parser.Count_Streams(StreamKind::Audio);
            const std::string inner_id =
                own ? parser.Query_Field_By_Name(StreamKind::Audio, e, "ID").Encode_Utf8() : std::string();
            const std::string inner_muxing =
                own ? parser.Query_Field_By_Name(StreamKind::Audio, e, "MuxingMode").Encode_Utf8() : std::string();
            Fill_Field_By_Name_String(StreamKind::Audio, position, "ID",
                                      inner_id.empty() ? pair_id : pair_id + "-" + inner_id, true);
            Fill_Field_By_Name_String(StreamKind::Audio, position, "MuxingMode",
                                      inner_muxing.empty() ? "Multiple" : "Multiple / " + inner_muxing, true);
        }
    }
    // An odd last channel belongs to no pair: it stays mono PCM rather than going unreported.
    if (Channel_Count % 2 != 0) Describe_Pcm(1, std::to_string(Channel_Count).c_str());
}

void File_ChannelSplitting::Conclude_Streams() {
    for (std::vector<Split_Stream>& set : Split_Sets)
        for (Split_Stream& stream : set)
            if (stream.Parser) Finish_Sub_Parser(stream.Parser.get());
}

} // namespace orbicle
