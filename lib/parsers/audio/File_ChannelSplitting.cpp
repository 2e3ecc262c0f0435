// Channel splitting: one stream per channel and one per channel pair, a burst parser on each, and the choice
// between plain PCM and the coded audio of the pairs.
#include "parsers/audio/File_ChannelSplitting.h"

#include "config/Analysis_Config.h"

#include <string>

namespace orbicle {

File_ChannelSplitting::File_ChannelSplitting() {
    Parser_Label = "ChannelSplitting";
    Stream_Ids[0] = 0;
    Stream_Id_Widths[0] = 1;
    Demux_Level_Mask = 2;
    Set_Trace_Layer(0);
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
    for (std::vector<Split_Stream>& set : Split_Sets)
        for (Split_Stream& stream : set) {
            stream.Data.clear();
            stream.Data.reserve(
                static_cast<std::size_t>(frames * sample_bytes * (set.size() == Channel_Count ? 1 : 2)));
        }

    const std::uint8_t* frame = Buffer_Data + Buffer_Cursor;
    for (std::uint64_t f = 0; f < frames; ++f, frame += frame_bytes) {
        for (std::uint64_t channel = 0; channel < Channel_Count; ++channel) {
            const std::uint8_t* sample = frame + channel * sample_bytes;
            std::vector<std::uint8_t>& single = Split_Sets[0][channel].Data;
            single.insert(single.end(), sample, sample + sample_bytes);
            // An odd last channel has no pair.
            if (channel / 2 < Split_Sets[1].size()) {
                std::vector<std::uint8_t>& pair = Split_Sets[1][channel / 2].Data;
                pair.insert(pair.end(), sample, sample + sample_bytes);
            }
        }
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

void File_ChannelSplitting::Feed_Split_Streams() {
    const bool demux = (Demux_Level_Mask & Demux_Option) != 0;
    while (Feed_Set_Index < 2) {
        std::vector<Split_Stream>& set = Split_Sets[Feed_Set_Index];
        while (Feed_Entry_Index < set.size()) {
            Split_Stream& stream = set[Feed_Entry_Index];
            File_SmpteSt0337& parser = *stream.Parser;
            Current_Element_Code = 2 * Feed_Entry_Index + 1;
            if (demux) Emit_Demux_Event(stream.Data.data(), stream.Data.size());
            Feed_Sub_Parser(&parser, stream.Data.data(), stream.Data.size(), false, 1.0);
            if (!Is_Accepted() && !stream.Resolved && parser.Is_Accepted()) Accept_Parser();
            if (stream.Resolved || !(parser.Is_Finished() || parser.Is_Filled())) All_Filled = false;
            if (stream.Resolved || !parser.Is_Finished()) All_Finished = false;
            ++Feed_Entry_Index;
            if (Per_File_Config && Per_File_Config->Demux_Event_Sent) return;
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
}

void File_ChannelSplitting::Conclude_Streams() {
    for (std::vector<Split_Stream>& set : Split_Sets)
        for (Split_Stream& stream : set)
            if (stream.Parser) Finish_Sub_Parser(stream.Parser.get());
}

} // namespace orbicle
