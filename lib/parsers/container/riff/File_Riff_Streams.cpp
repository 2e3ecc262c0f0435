// The parsers a stream format gives its stream: PCM candidates and the start of a stream's parsers.
//
// Audio tagged as PCM in a RIFF header is not always PCM: DTS and SMPTE ST 337 bursts (AC-3, Dolby E and others)
// travel in PCM words, and multichannel bursts travel in pairs of channels. Such a stream gets candidate parsers
// that are all fed the same data; the first that accepts it stays, and plain PCM is the last resort.
#include "parsers/container/riff/File_Riff.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"

namespace orbicle {

namespace {

// SMPTE ST 337 bursts and the channel-pair splitting are only looked for at the professional rate.
constexpr std::uint32_t Burst_Sampling_Rate = 48000;
constexpr std::uint16_t Burst_Bits_Maximum = 32;
// The DTS candidate reads this many frames before it describes the stream.
constexpr std::uint64_t Dts_Candidate_Frames = 8;

} // namespace

std::vector<File_Riff::Pcm_Candidate> File_Riff::Pcm_Candidates(std::uint16_t channels, std::uint16_t bits_per_sample,
                                                                std::uint32_t sampling_rate) {
    std::vector<Pcm_Candidate> kinds{Pcm_Candidate::Dts};
    const bool burst_layout = bits_per_sample <= Burst_Bits_Maximum && sampling_rate == Burst_Sampling_Rate;
    if (burst_layout && channels == 2) kinds.push_back(Pcm_Candidate::SmpteSt0337);
    if (burst_layout && channels >= 2) kinds.push_back(Pcm_Candidate::ChannelSplitting);
    kinds.push_back(Pcm_Candidate::Pcm);
    return kinds;
}

void File_Riff::Create_Pcm_Parsers(Riff_Stream& stream, std::uint16_t channels, std::uint16_t bits_per_sample,
                                   std::uint16_t valid_bits_per_sample, std::uint32_t sampling_rate,
                                   std::uint8_t endianness) {
    // The codec identifier of the Audio stream being described (the WAVE "fmt " and AVI "strf" handlers have
    // just created it; the AIFF handler describes the stream of its record).
    vosk::WideString codec_id;
    if (Last_Stream_Kind == StreamKind::Audio)
        codec_id = Query_Field_By_Name(StreamKind::Audio, Last_Stream_Position, "CodecID");
    else if (stream.Stream_Kind == StreamKind::Audio)
        codec_id = Query_Field_By_Name(StreamKind::Audio, stream.Stream_Pos, "CodecID");

    const bool unpacketize = Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize();
    const bool wave = Query_Field_By_Name(StreamKind::General, 0, "Format") == u"Wave";

    for (const Pcm_Candidate kind : Pcm_Candidates(channels, bits_per_sample, sampling_rate)) {
        std::unique_ptr<File__Analyze> parser;
        bool demux_candidate = true;
        switch (kind) {
        case Pcm_Candidate::Dts:
            parser = Make_Dts_Parser(Dts_Candidate_Frames);
            demux_candidate = wave;
            break;
        case Pcm_Candidate::SmpteSt0337:
            parser = Make_SmpteSt0337_Parser(bits_per_sample, true);
            demux_candidate = wave;
            break;
        case Pcm_Candidate::ChannelSplitting:
            parser = Make_ChannelSplitting_Parser(codec_id, bits_per_sample, endianness, channels, Burst_Sampling_Rate);
            break;
        case Pcm_Candidate::Pcm:
            parser = Make_Pcm_Parser(codec_id, endianness, bits_per_sample,
                                     valid_bits_per_sample != bits_per_sample ? valid_bits_per_sample : 0);
            break;
        }
        if (!parser) continue; // the class is not part of this library
        // None may end before the stream's data does: the choice is made on all of it.
        parser->Must_Continue = true;
        if (unpacketize && demux_candidate) {
            parser->Demux_Level_Mask = 2;
            Demux_Level_Mask = 4;
        }
        stream.Parsers.push_back(std::move(parser));
    }
    stream.Parsers_Are_Candidates = true;
    stream.Stream_Kind = StreamKind::Audio;
}

void File_Riff::Start_Stream_Parsers() {
    // A stream format may add parsers after others were started (WAVE_FORMAT_EXTENSIBLE adds the PCM candidates
    // after the WAVEFORMATEX part started the table's parser): a started parser is not started again, which would
    // drop what it was already given (configuration records).
    for (auto& parser : Stream_Record(Current_Stream_Key).Parsers)
        if (parser && !parser->Is_Sub_Parser) Start_Sub_Parser(parser.get());
}

} // namespace orbicle
