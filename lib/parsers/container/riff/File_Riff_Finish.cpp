// The finishing of a RIFF file: the container's knowledge (stream headers, index totals, chunk positions, header
// chunks) and the results of the parsers its streams were fed to become the final stream fields. Every stream's
// parser is finished and its streams imported (a DV video stream takes the DV parser's fields, its "Errors_Stats"
// summary included, and the audio the DV data carries becomes Audio streams "Muxed in Video"); durations, counts,
// audio delays and the AVI interleave figures are computed; the metadata chunks' parsers are merged into Audio
// stream 0; well-known commercial names are given last.
#include "parsers/container/riff/File_Riff.h"

#include "parsers/shared/Stream_Parsers.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/mpega/File_Mpega.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orbicle {

namespace {

// A number and its unit, one blank between them (a translated unit may bring its own).
vosk::WideString With_Unit(const vosk::WideString& number, const vosk::WideString& unit) {
    if (!unit.empty() && unit.front() == u' ') return number + unit;
    return number + u' ' + unit;
}

constexpr std::uint32_t Wave_Stream_Key = 0xFFFFFFFF;
constexpr std::uint32_t Stream_00_Key = 0x30300000; // chunks "00dc", "00db", "00__" ...
constexpr std::uint32_t Stream_Number_Mask = 0xFFFF0000;
constexpr std::uint32_t Pcm_Format_Tag = 1;
constexpr std::uint32_t Extensible_Format_Tag = 0xFFFE;

bool Starts_With(const vosk::WideString& text, const char16_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The stream number written in the two high bytes of an AVI stream key ("01" gives "1"); nothing for the WAVE
// stream. Computed as an unsigned 32-bit number, so characters other than digits give a large number, not a
// failure.
vosk::WideString Stream_Number_Text(std::uint32_t key) {
    if (key == Wave_Stream_Key) return {};
    const std::uint32_t c1 = key >> 24;
    const std::uint32_t c2 = (key >> 16) & 0xFF;
    return vosk::Make_WideString_Int64u((c1 - 48U) * 10U + (c2 - 48U));
}

// The text of the stream-format header form met last (General "Format_Settings").
const char16_t* Video_Header_Form_Name(std::uint8_t form) {
    return form == 1 ? u"BitmapInfoHeader" : nullptr;
}

const char16_t* Audio_Header_Form_Name(std::uint8_t form) {
    switch (form) {
    case 1:
        return u"WaveFormat";
    case 2:
        return u"PcmWaveformat";
    case 3:
        return u"WaveFormatEx";
    case 4:
        return u"WaveFormatExtensible";
    default:
        return nullptr;
    }
}

// ---- Calls into the metadata parser classes ----
// The axml/bxml and chna handlers make their parsers through Make_Adm_Parser and Make_DolbyAudioMetadata_Parser.

// Hands the chna table held by the first parser to the ADM parser of the axml/bxml chunk (File_Adm::Copy_Chna_From).
void Copy_Chna_Into_Adm_Parser(File__Analyze& adm, File__Analyze& chna_holder) {
    Copy_Adm_Chna(adm, &chna_holder);
}

// Merges the Dolby audio metadata into the container's Audio stream 0, as MXF does.
void Merge_Dolby_Metadata_Into(File__Analyze& dolby, File__Analyze& container, std::uint64_t /*audio_pos*/) {
    Merge_DolbyAudioMetadata_Into(dolby, container);
}

// Whether the dbmd chunk carried a Dolby Atmos metadata segment.
bool Dolby_Has_Atmos_Segment(const File__Analyze& dolby) {
    return Has_DolbyAtmos_Segment(dolby);
}

// The MPEG audio parser's Frame_Count_Target, the number of frames it reads before it is filled: a stream whose
// chunk count equals it was read frame by frame to the end. No_Value for another parser.
std::uint64_t Mpeg_Audio_Frame_Count_Target(const File__Analyze& parser) {
    const auto* mpega = dynamic_cast<const File_Mpega*>(&parser);
    return mpega ? mpega->Frames_To_Fill : No_Value;
}

// Samples per MPEG audio frame (ISO/IEC 11172-3 and 13818-3).
std::uint64_t Mpeg_Audio_Samples_Per_Frame(const vosk::WideString& version, const vosk::WideString& layer) {
    const bool lsf = version == u"Version 2" || version == u"Version 2.5";
    if (layer == u"Layer 1") {
        if (version == u"Version 1") return 384;
        if (lsf) return 192;
    }
    if (layer == u"Layer 3" && lsf) return 576;
    return 1152;
}

void Merge_Stream_Parser(File_Riff& riff, Riff_Stream& stream, const vosk::WideString& number);
void Fill_Indexed_Figures(File_Riff& riff, std::uint32_t key, const Riff_Stream& stream);

// "AVI DV" and the other names under which a whole family of files is known.
void Name_Commercial_Formats(File_Riff& riff) {
    if (riff.Count_Streams(StreamKind::Video) == 1) {
        riff.Complete_Each_Stream();
        const vosk::WideString commercial = riff.Query_Field_By_Name(StreamKind::Video, 0, "Format_Commercial_IfAny");
        const vosk::WideString& format = riff.Query_Field_By_Name_Ref(StreamKind::Video, 0, "Format");
        if (!commercial.empty()) {
            riff.Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", commercial);
            riff.Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial", u"AVI " + commercial);
        } else if (format == u"DV") {
            riff.Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", u"DV");
            riff.Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial", u"AVI DV");
        } else if (format == u"MPEG Video" &&
                   riff.Query_Field_By_Name_Ref(StreamKind::Video, 0, "Format_Settings_GOP") == u"N=1" &&
                   riff.Query_Field_By_Name_Ref(StreamKind::Video, 0, "ChromaSubsampling") == u"4:2:2") {
            const vosk::WideString& rate = riff.Query_Field_By_Name_Ref(StreamKind::Video, 0, "BitRate");
            const char16_t* imx = rate == u"30000000"   ? u"MPEG IMX 30"
                                  : rate == u"40000000" ? u"MPEG IMX 40"
                                  : rate == u"50000000" ? u"MPEG IMX 50"
                                                        : nullptr;
            if (imx) {
                riff.Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", imx);
                riff.Fill_Field_By_Name(StreamKind::Video, 0, "Format_Commercial_IfAny", imx);
            }
        }
        return;
    }
    // Digital eXtreme Definition: 24-bit PCM at 8 x 44.1 or 8 x 48 kHz.
    if (riff.Count_Streams(StreamKind::Audio) == 1 &&
        riff.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"PCM" &&
        riff.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "BitDepth") == u"24") {
        const vosk::WideString& rate = riff.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "SamplingRate");
        if (rate == u"352800" || rate == u"384000")
            riff.Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Commercial_IfAny", u"DXD");
    }
}

void Merge_Stream(File_Riff& riff, std::uint32_t key, Riff_Stream& stream) {
    // A record without a stream (an undeclared stream met in movi, a format too short to describe one) has no
    // field to receive: a fill addressed to it would wait for, and land on, the next stream created.
    if (stream.Stream_Kind == StreamKind::None) return;
    riff.Last_Stream_Kind = stream.Stream_Kind;
    riff.Last_Stream_Position = stream.Stream_Pos;

    if (stream.Indexed_Size != 0)
        riff.Fill_Field_By_Name_UInt64(riff.Last_Stream_Kind, riff.Last_Stream_Position, "StreamSize",
                                       stream.Indexed_Size);

    // Candidates side by side of which none recognised the data: the last one, the plain decoder, decides.
    if (stream.Parsers_Are_Candidates && !stream.Parsers.empty() && !stream.Parsers.front()->Is_Accepted()) {
        std::unique_ptr<File__Analyze> last = std::move(stream.Parsers.back());
        stream.Parsers.clear();
        stream.Parsers.push_back(std::move(last));
        stream.Parsers.front()->Accept_Parser();
    }

    if (riff.Premiere_Pixel_Aspect != 0 && stream.Stream_Kind == StreamKind::Video)
        riff.Fill_Field_By_Name_Float(StreamKind::Video, stream.Stream_Pos, "PixelAspectRatio",
                                      riff.Premiere_Pixel_Aspect, 3);

    const vosk::WideString number = Stream_Number_Text(key);
    if (stream.Parsers.size() == 1)
        Merge_Stream_Parser(riff, stream, number);
    else if (riff.Last_Stream_Kind != StreamKind::General)
        riff.Fill_Field_By_Name(riff.Last_Stream_Kind, riff.Last_Stream_Position, "ID", number);

    if (stream.Indexed_Chunk_Count != 0) Fill_Indexed_Figures(riff, key, stream);

    // A delay read in the MPEG audio stream adds to the container's.
    if (riff.Last_Stream_Kind == StreamKind::Audio &&
        riff.Query_Field_By_Name_Ref(StreamKind::Audio, riff.Last_Stream_Position, "Format") == u"MPEG Audio") {
        const vosk::WideString delay = riff.Query_Field_By_Name(StreamKind::Audio, riff.Last_Stream_Position, "Delay");
        const vosk::WideString original =
            riff.Query_Field_By_Name(StreamKind::Audio, riff.Last_Stream_Position, "Delay_Original");
        if (!delay.empty() && !original.empty()) {
            const std::uint64_t pos = riff.Last_Stream_Position;
            riff.Fill_Field_By_Name_Float(StreamKind::Audio, pos, "Delay",
                                          delay.Parse_Float64() + original.Parse_Float64(), 0, true);
            riff.Fill_Field_By_Name(StreamKind::Audio, pos, "Delay_Source",
                                    riff.Query_Field_By_Name(StreamKind::Audio, pos, "Delay_Source") + u" + " +
                                        riff.Query_Field_By_Name(StreamKind::Audio, pos, "Delay_Original_Source"),
                                    true);
            riff.Clear_Field_By_Name(StreamKind::Audio, pos, "Delay_Original");
            riff.Clear_Field_By_Name(StreamKind::Audio, pos, "Delay_Original_Source");
        }
    }
}

void Merge_Stream_Parser(File_Riff& riff, Riff_Stream& stream, const vosk::WideString& number) {
    Global_Config& config = Global_Config::Instance();
    File__Analyze& parser = *stream.Parsers.front();
    const StreamKind kind = stream.Stream_Kind;
    const std::uint64_t first = stream.Stream_Pos;

    parser.Must_Continue = false;
    const vosk::WideString saved_codec =
        kind == StreamKind::Video ? riff.Query_Field_By_Name(kind, first, "Codec") : vosk::WideString();
    const vosk::WideString saved_size = riff.Query_Field_By_Name(kind, first, "StreamSize");

    const float speed = riff.Per_File_Config ? riff.Per_File_Config->Get_File_ParseSpeed() : config.Get_ParseSpeed();
    // A parser already finished keeps its results: resynchronising it would clear its finished state and make
    // the finishing below run its conclusions a second time.
    if (speed <= 1.0F && !parser.Is_Finished()) {
        File__Analyze::Run_Fill_Of(&parser);
        parser.Resync_After_Jump();
    }
    riff.Finish_Sub_Parser(&parser);

    // A video parser times and counts the frames it was given: when the reading stopped feeding it before the
    // stream's last chunk, those are not the stream's (90 s of AVC said 12 s, the time of 300 frames).
    if (kind == StreamKind::Video && !stream.Searching && parser.Count_Streams(StreamKind::Video) != 0 &&
        stream.Chunks_Fed < std::max({stream.Chunk_Count, stream.Indexed_Chunk_Count, std::uint64_t{stream.Length}})) {
        parser.Clear_Field_By_Name(StreamKind::Video, 0, "Duration");
        parser.Clear_Field_By_Name(StreamKind::Video, 0, "FrameCount");
    }

    const std::uint64_t count = parser.Count_Streams(kind);
    const std::uint64_t parser_audio = parser.Count_Streams(StreamKind::Audio);
    if (count == 0) {
        riff.Fill_Field_By_Name(kind, first, "ID", number, true);
        riff.Fill_Field_By_Name(kind, first, "StreamOrder", number, true);
    } else {
        const bool wave_pcm = kind == StreamKind::Audio && stream.Compression == Pcm_Format_Tag &&
                              riff.Query_Field_By_Name_Ref(StreamKind::General, 0, "Format") == u"Wave";
        const vosk::WideString parser_format = parser.Query_Field_By_Name(StreamKind::Audio, 0, "Format");
        // The format tag said PCM while the data is another coding: its channel count is the coding's.
        if (wave_pcm && parser_format != u"PCM") riff.Clear_Field_By_Name(StreamKind::Audio, 0, "Channel(s)");
        // A coded stream under WAVE_FORMAT_EXTENSIBLE describes its channels itself, as under its own format tag:
        // the speaker mask only repeats them, in the container's order.
        if (kind == StreamKind::Audio && stream.Compression == Extensible_Format_Tag && !parser_format.empty() &&
            parser_format != u"PCM" && !parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "ChannelLayout").empty())
            for (const char* field : {"ChannelPositions", "ChannelPositions/String2", "ChannelLayout"})
                riff.Clear_Field_By_Name(kind, first, field);
        // Audio wrapped in the PCM samples (SMPTE ST 337, several streams): the container's figures describe the
        // wrapping.
        if (kind == StreamKind::Audio) {
            const vosk::WideString muxing = parser.Query_Field_By_Name(StreamKind::Audio, 0, "MuxingMode");
            if (parser_audio >= 2 || (parser_audio == 1 && !muxing.empty() && muxing != u"ADTS")) {
                // So do its channel positions: a stream of one channel of the track is not the track's layout.
                for (const char* field :
                     {"Channel(s)", "ChannelPositions", "ChannelPositions/String2", "ChannelLayout"})
                    riff.Clear_Field_By_Name(kind, first, field);
                riff.Fill_Field_By_Name(kind, first, "BitRate_Encoded",
                                        riff.Query_Field_By_Name(kind, first, "BitRate"), true);
                riff.Clear_Field_By_Name(kind, first, "BitRate");
                riff.Clear_Field_By_Name(kind, first, "SamplingRate");
                riff.Fill_Field_By_Name(kind, first, "StreamSize_Encoded",
                                        riff.Query_Field_By_Name(kind, first, "StreamSize"), true);
                riff.Clear_Field_By_Name(kind, first, "StreamSize");
            }
        }

        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t position = first + i;
            riff.Import_Stream(parser, kind, i, position, true);
            riff.Last_Stream_Kind = kind;
            riff.Last_Stream_Position = position;
            const vosk::WideString own_id = riff.Query_Field_By_Name(kind, position, "ID");
            vosk::WideString id = number;
            if (!own_id.empty()) {
                if (!id.empty()) id += u'-';
                id += own_id;
            }
            riff.Fill_Field_By_Name(kind, position, "ID", id, true);
            riff.Fill_Field_By_Name(kind, position, "StreamOrder", id.substr(0, id.find(u'-')), true);
        }
        if (wave_pcm && parser_format == u"PCM")
            for (std::uint64_t a = 0; a < first; ++a)
                riff.Import_Stream(parser, StreamKind::Audio, a, a, true);

        // Captions carried in the video stream become Text streams of their own.
        const std::uint64_t captions = kind == StreamKind::Video ? parser.Count_Streams(StreamKind::Text) : 0;
        for (std::uint64_t t = 0; t < captions; ++t) {
            riff.Reset_Pending_Fields();
            const std::uint64_t text = riff.Create_Stream(StreamKind::Text);
            if (text == No_Value) break;
            parser.Request_Finish();
            riff.Import_Stream(parser, StreamKind::Text, t, text, true);
            riff.Fill_Field_By_Name(StreamKind::Text, text, "Duration",
                                    riff.Query_Field_By_Name(StreamKind::Video, first, "Duration"));
            const std::uint64_t last_video = riff.Count_Streams(StreamKind::Video) - 1;
            const vosk::WideString own = riff.Query_Field_By_Name(StreamKind::Text, text, "ID");
            riff.Fill_Field_By_Name(StreamKind::Text, text, "ID",
                                    riff.Query_Field_By_Name(StreamKind::Video, last_video, "ID") + u'-' + own, true);
            riff.Fill_Field_By_Name(StreamKind::Text, text, "ID/String",
                                    riff.Query_Field_By_Name(StreamKind::Video, last_video, "ID/String") + u'-' + own,
                                    true);
            riff.Fill_Field_By_Name(StreamKind::Text, text, "Title",
                                    riff.Query_Field_By_Name(StreamKind::Video, last_video, "Title"), true);
            riff.Fill_Field_By_Name(
                StreamKind::Text, text, "MuxingMode_MoreInfo",
                u"Muxed in Video #" + vosk::Make_WideString_Int64u(riff.Count_Streams(StreamKind::Video)), true);
        }
        if (captions != 0) {
            riff.Last_Stream_Kind = StreamKind::Video;
            riff.Last_Stream_Position = riff.Count_Streams(StreamKind::Video) - 1;
        }

        if (kind == StreamKind::Audio)
            for (std::uint64_t p = first; p - first < parser_audio; ++p) {
                if (riff.Query_Field_By_Name_Ref(StreamKind::Audio, p, "CodecID").empty())
                    riff.Fill_Field_By_Name(StreamKind::Audio, p, "CodecID",
                                            riff.Query_Field_By_Name(StreamKind::Audio, first, "CodecID"));
                if (riff.Query_Field_By_Name_Ref(StreamKind::Audio, p, "Duration").empty())
                    riff.Fill_Field_By_Name(StreamKind::Audio, p, "Duration",
                                            riff.Query_Field_By_Name(StreamKind::Audio, first, "Duration"));
                if (p != first) riff.Fill_Field_By_Name(StreamKind::Audio, p, "StreamSize_Encoded", u"0", true);
            }
    }

    const StreamKind last_kind = riff.Last_Stream_Kind;
    const std::uint64_t last = riff.Last_Stream_Position;
    // DV chunks are the whole DIF stream, of which the sound it carries is described by streams of their own: the
    // video's size is its share of the bit rate, as in a DV file of its own.
    if (kind == StreamKind::Video && count == 1 && riff.Query_Field_By_Name_Ref(kind, first, "Format") == u"DV") {
        riff.Clear_Field_By_Name(kind, first, "StreamSize");
    } else if (count == 1 && !saved_size.empty()) {
        // The container's size of the stream stays; the parser's measure of the payload is the encoded one.
        if (!riff.Query_Field_By_Name_Ref(last_kind, last, "StreamSize_Encoded").empty())
            riff.Fill_Field_By_Name(last_kind, last, "StreamSize_Encoded", saved_size, true);
        else
            riff.Fill_Field_By_Name(last_kind, last, "StreamSize", saved_size, true);
    }

    if (kind == StreamKind::Video) {
        if (!saved_codec.empty()) riff.Fill_Field_By_Name(last_kind, last, "Codec", saved_codec, true);
        // 120 fps is the rate some editors write for streams that mix 24 and 30 fps material.
        const double rate = riff.Query_Field_By_Name_Ref(last_kind, last, "FrameRate").Parse_Float64();
        if (std::llround(rate) == 120) {
            riff.Fill_Field_By_Name_Float(last_kind, last, "FrameRate_Minimum", rate / 5, 3, true);
            riff.Fill_Field_By_Name_Float(last_kind, last, "FrameRate_Maximum", rate * 0.25, 3, true);
            // Replaced, not added: the imported stream's own "CFR" would otherwise stay beside it.
            riff.Fill_Field_By_Name(last_kind, last, "FrameRate_Mode", u"VFR", true);
        }
    }

    if (kind == StreamKind::Audio) {
        if (riff.Query_Field_By_Name_Ref(last_kind, last, "Format") == u"SMPTE ST 337" &&
            parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Channel(s)").empty())
            riff.Clear_Field_By_Name(last_kind, last, "Channel(s)");
        if (riff.Count_Streams(StreamKind::Video) != 0) {
            riff.Fill_Field_By_Name(last_kind, last, "Alignment", stream.Chunks_Are_Frames ? u"Aligned" : u"Split");
            riff.Fill_Field_By_Name(
                last_kind, last, "Alignment/String",
                config.Translate(stream.Chunks_Are_Frames ? u"Alignment_Aligned" : u"Alignment_Split"));
        }
        if (riff.Count_Streams(StreamKind::Video) == 1 && stream.Rate != 0 && parser.Is_Accepted()) {
            // dwStart counts units of Scale / Rate seconds; the bytes skipped before the first frame are read at
            // the stream's byte rate (its strh rate when the format gave none).
            const float scale = stream.Scale != 0 ? static_cast<float>(stream.Scale) : 1.0F;
            const float byte_rate = stream.Avg_Bytes_Per_Sec != 0 ? static_cast<float>(stream.Avg_Bytes_Per_Sec)
                                                                  : static_cast<float>(stream.Rate);
            const float delay = static_cast<float>(stream.Start) * scale * 1000.0F / static_cast<float>(stream.Rate) +
                                static_cast<float>(parser.Bytes_Before_First_Sync) * 1000.0F / byte_rate;
            riff.Fill_Field_By_Name_Float(last_kind, last, "Delay", delay, 0, true);
            riff.Fill_Field_By_Name(last_kind, last, "Delay_Source", u"Stream", true);
            for (std::uint64_t v = 0; v < riff.Count_Streams(StreamKind::Video); ++v)
                riff.Fill_Field_By_Name(StreamKind::Video, v, "Delay", u"0", true);
        }
        const vosk::WideString& format = riff.Query_Field_By_Name_Ref(last_kind, last, "Format");
        if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
            riff.Clear_Field_By_Name(last_kind, last, "BitDepth");
    }

    // DV: the audio the DV data carries is listed beside the video, as streams of the video stream.
    const vosk::WideString fourcc = vosk::WideString().Format_Code4(stream.Compression);
    const bool dv = Starts_With(config.Get_Codec_Info(fourcc, 4), u"DV") ||
                    riff.Query_Field_By_Name_Ref(last_kind, last, "Format") == u"DV" ||
                    riff.Query_Field_By_Name_Ref(last_kind, last, "Codec") == u"DV";
    if (!dv) return;
    if (riff.Query_Field_By_Name_Ref(StreamKind::General, 0, "Recorded_Date").empty())
        riff.Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date",
                                parser.Query_Field_By_Name(StreamKind::General, 0, "Recorded_Date"));
    for (std::uint64_t a = 0; a < parser_audio; ++a) {
        riff.Reset_Pending_Fields();
        const std::uint64_t audio = riff.Create_Stream(StreamKind::Audio);
        if (audio == No_Value) break;
        riff.Import_Stream(parser, StreamKind::Audio, a, audio, true);
        riff.Fill_Field_By_Name(StreamKind::Audio, audio, "MuxingMode", u"DV");
        riff.Fill_Field_By_Name(StreamKind::Audio, audio, "Duration",
                                riff.Query_Field_By_Name(StreamKind::Video, first, "Duration"));
        riff.Fill_Field_By_Name(StreamKind::Audio, audio, "MuxingMode_MoreInfo",
                                u"Muxed in Video #" + vosk::Make_WideString_Int64u(first + 1));
        riff.Fill_Field_By_Name(StreamKind::Audio, audio, "StreamSize_Encoded", u"0");
        riff.Fill_Field_By_Name(StreamKind::Audio, audio, "ID",
                                riff.Query_Field_By_Name(StreamKind::Video, first, "ID") + u'-' +
                                    riff.Query_Field_By_Name(StreamKind::Audio, audio, "ID"),
                                true);
    }
    riff.Last_Stream_Kind = StreamKind::Video;
    riff.Last_Stream_Position = first;
}

void Fill_Indexed_Figures(File_Riff& riff, std::uint32_t key, const Riff_Stream& stream) {
    Global_Config& config = Global_Config::Instance();
    const StreamKind kind = riff.Last_Stream_Kind;
    const std::uint64_t pos = riff.Last_Stream_Position;
    const std::uint64_t chunks = stream.Indexed_Chunk_Count;
    const auto strh_duration = [&stream](std::uint64_t units) {
        return static_cast<double>(units) * 1000 * stream.Scale / stream.Rate;
    };

    if (kind == StreamKind::Video) {
        if (stream.Indexed_Duration == 0 || stream.Rate == 0)
            riff.Fill_Field_By_Name_UInt64(kind, pos, "FrameCount", chunks, 10, true);
        else
            riff.Fill_Field_By_Name_Float(kind, pos, "Duration", strh_duration(stream.Indexed_Duration), 0, true);
    }

    if (kind == StreamKind::Audio) {
        const vosk::WideString& format = riff.Query_Field_By_Name_Ref(kind, pos, "Format");
        const std::uint64_t bit_depth = riff.Query_Field_By_Name_Ref(kind, pos, "BitDepth").Parse_Int64u();
        const std::uint64_t channels = riff.Query_Field_By_Name_Ref(kind, pos, "Channel(s)").Parse_Int64u();
        const float sampling_rate = riff.Query_Field_By_Name_Ref(kind, pos, "SamplingRate").Parse_Float32();
        std::uint64_t samples = 0;
        if (format == u"MPEG Audio") {
            if (!stream.Parsers.empty() && stream.Chunk_Count == Mpeg_Audio_Frame_Count_Target(*stream.Parsers.front()))
                samples =
                    chunks * Mpeg_Audio_Samples_Per_Frame(riff.Query_Field_By_Name_Ref(kind, pos, "Format_Version"),
                                                          riff.Query_Field_By_Name_Ref(kind, pos, "Format_Profile"));
        } else if (format == u"PCM") {
            if (bit_depth != 0 && channels != 0) samples = stream.Indexed_Size * 8 / bit_depth / channels;
        } else if (format == u"ADPCM") {
            if (bit_depth != 0 && channels != 0) {
                samples = static_cast<std::uint64_t>(
                    static_cast<double>(stream.Indexed_Size * 8 / bit_depth / channels) * 0.98);
                // The estimate is dropped when it lies near the movie's own duration: the header values then
                // describe the stream better than a count that ignores the ADPCM block headers.
                if (sampling_rate > 0 && riff.Avih_Frame_Rate != 0) {
                    const float duration = static_cast<float>(samples) * 1000.0F / sampling_rate;
                    const double movie = riff.Avih_Total_Frames / riff.Avih_Frame_Rate * 1000;
                    if (movie * 0.1 < duration && duration < movie * 1.1) samples = 0;
                }
            }
        }

        if (samples != 0 && sampling_rate > 0)
            riff.Fill_Field_By_Name_Float(kind, pos, "Duration", static_cast<float>(samples) * 1000.0F / sampling_rate,
                                          0, true);
        else if (stream.Indexed_Duration != 0 && stream.Rate != 0)
            riff.Fill_Field_By_Name_Float(kind, pos, "Duration", strh_duration(stream.Indexed_Duration), 0, true);
        else if (stream.Rate != 0 && stream.Scale != 1)
            riff.Fill_Field_By_Name_Float(kind, pos, "Duration", strh_duration(stream.Length), 0, true);

        // How many video frames one audio chunk spans, and the audio stored before the first video chunk.
        const auto video = riff.Streams.find(Stream_00_Key);
        const std::uint64_t video_chunks = video == riff.Streams.end() ? 0 : video->second.Indexed_Chunk_Count;
        if (video_chunks != 0) {
            const float frames_per_chunk = static_cast<float>(video_chunks) / static_cast<float>(chunks);
            riff.Fill_Field_By_Name_Float32(kind, pos, "Interleave_VideoFrames", frames_per_chunk, 2);
            const double video_rate = riff.Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate").Parse_Float64();
            if (video_rate != 0) {
                riff.Fill_Field_By_Name_Float(kind, pos, "Interleave_Duration", frames_per_chunk * 1000 / video_rate,
                                              0);
                vosk::WideString text =
                    With_Unit(riff.Query_Field_By_Name(kind, pos, "Interleave_Duration"), config.Translate(u"ms"));
                const vosk::WideString frames = riff.Query_Field_By_Name(kind, pos, "Interleave_VideoFrames");
                if (!frames.empty()) text += u" (" + config.Translate_Number_With_Unit(frames, u" video frames") + u')';
                riff.Fill_Field_By_Name(kind, pos, "Interleave_Duration/String", text);
            }
            std::uint64_t preload = 0;
            for (const auto& [offset, entry] : riff.Chunk_Index) {
                if ((entry.Stream_Key & Stream_Number_Mask) == Stream_00_Key) break;
                if ((entry.Stream_Key & Stream_Number_Mask) == (key & Stream_Number_Mask)) preload += entry.Size;
            }
            if (preload != 0 && stream.Avg_Bytes_Per_Sec != 0) {
                const vosk::WideString text = vosk::Make_WideString_Int64u(preload * 1000 / stream.Avg_Bytes_Per_Sec);
                riff.Fill_Field_By_Name(kind, pos, "Interleave_Preload", text);
                riff.Fill_Field_By_Name(kind, pos, "Interleave_Preload/String",
                                        With_Unit(text, config.Translate(u"ms")));
            }
        }
    }

    if (chunks == stream.Length) return;
    // The index and the stream header disagree on the stream's length.
    if (kind == StreamKind::Video && stream.Rate != 0)
        riff.Fill_Field_By_Name_Float(kind, pos, "Source_Duration",
                                      static_cast<double>(stream.Scale) * chunks * 1000 / stream.Rate, 0);
    if (kind == StreamKind::Audio && stream.Rate != 0 && stream.Avg_Bytes_Per_Sec != 0) {
        const double from_size = static_cast<double>(stream.Indexed_Size) * 1000 / stream.Avg_Bytes_Per_Sec;
        const double duration = riff.Query_Field_By_Name_Ref(kind, pos, "Duration").Parse_Float64();
        // A duration off by exactly the header's scale (a block-aligned stream whose Rate counts blocks) is the
        // size's.
        if (stream.Scale != 1 && from_size > 0 &&
            std::llround(duration / from_size) == static_cast<long long>(stream.Scale))
            riff.Fill_Field_By_Name_Float(kind, pos, "Duration", from_size, 0, true);
        else if (from_size - duration < -2 || from_size - duration > 2)
            riff.Fill_Field_By_Name_Float(kind, pos, "Source_Duration", from_size, 0, true);
    }
}

} // namespace

void File_Riff::Conclude_Streams() {
    // A RIFF ancillary-data track inside another container reports only what the shared ancillary parser found.
    if (Ancillary_Parser_Slot && *Ancillary_Parser_Slot) {
        File__Analyze& ancillary = **Ancillary_Parser_Slot;
        Clear_All_Streams();
        Create_Stream(StreamKind::General);
        Finish_Sub_Parser(&ancillary);
        Import_All_Streams(ancillary);
        const vosk::WideString law_rating = ancillary.Query_Field_By_Name(StreamKind::General, 0, "LawRating");
        if (!law_rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law_rating, true);
        const vosk::WideString title = ancillary.Query_Field_By_Name(StreamKind::General, 0, "Title");
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
        return;
    }

    if (Rf64) Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", Bw64 ? u"BW64" : u"RF64");

    // Audio metadata chunks: dbmd, then the ADM document with the chna table.
    if (Dolby_Metadata_Parser) Import_Stream(*Dolby_Metadata_Parser, StreamKind::Audio, 0, 0);
    if (Axml_Parser) {
        if (Adm_Parser) {
            Copy_Chna_Into_Adm_Parser(*Axml_Parser, *Adm_Parser);
            Adm_Parser.reset();
        }
        Finish_Sub_Parser(Axml_Parser.get());
        Import_Stream(*Axml_Parser, StreamKind::Audio, 0, 0);
    }
    if (Dolby_Metadata_Parser) Merge_Dolby_Metadata_Into(*Dolby_Metadata_Parser, *this, 0);
    // A Dolby Atmos Master ADM profile holds only when the dbmd chunk carries the Atmos segment.
    if (Axml_Parser && (!Dolby_Metadata_Parser || !Dolby_Has_Atmos_Segment(*Dolby_Metadata_Parser)) &&
        Query_Field_By_Name_Ref(StreamKind::Audio, 0, "AdmProfile_Format") == u"Dolby Atmos Master")
        for (const char* field : {"AdmProfile", "AdmProfile_Format", "AdmProfile_Version"})
            Clear_Field_By_Name(StreamKind::Audio, 0, field);

    Fill_Video_Timecode(u"ISMP", Ismp_Timecode);
    Fill_Video_Timecode(u"Adobe tc_A", Adobe_Timecode_A);
    Fill_Video_Timecode(u"Adobe tc_O", Adobe_Timecode_O);

    for (auto& [key, stream] : Streams)
        Merge_Stream(*this, key, stream);
    // One field per frame is what "vprp" writers put there whatever the coding (ffmpeg does for an interlaced
    // MPEG-4 Visual stream): it describes only a stream whose parser tells no scan type of its own.
    if (Vprp_One_Field && Count_Streams(StreamKind::Video) != 0 &&
        Query_Field_By_Name_Ref(StreamKind::Video, 0, "ScanType").empty())
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Progressive");

    // OpenDML's frame count of the whole file, when the indexes gave no duration.
    if (Count_Streams(StreamKind::Video) != 0 && Dmlh_Grand_Frames != 0 &&
        Query_Field_By_Name_Ref(StreamKind::Video, 0, "Duration").empty())
        for (std::uint64_t v = 0; v < Count_Streams(StreamKind::Video); ++v)
            Fill_Field_By_Name_UInt32(StreamKind::Video, v, "FrameCount", Dmlh_Grand_Frames, 10, true);

    if (Rec_Lists_Present) Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", u"rec");

    // Interleaved when the first chunk of one of streams 00 and 01 comes between the first two of the other.
    if (Interleave_Stream0_First != 0 && Interleave_Stream0_Second != 0 && Interleave_Stream1_First != 0 &&
        Interleave_Stream1_Second != 0) {
        const bool interleaved = (Interleave_Stream0_First < Interleave_Stream1_First &&
                                  Interleave_Stream1_First < Interleave_Stream0_Second) ||
                                 (Interleave_Stream1_First < Interleave_Stream0_First &&
                                  Interleave_Stream0_First < Interleave_Stream1_Second);
        Fill_Field_By_Name(StreamKind::General, 0, "Interleaved", interleaved ? u"Yes" : u"No");
    }

    if (const char16_t* name = Video_Header_Form_Name(Video_Header_Form))
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", name);
    if (const char16_t* name = Audio_Header_Form_Name(Audio_Header_Form))
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", name);

    // The "MD5 " chunk lists one digest per stream, in the order of the stream kinds.
    std::size_t digest = 0;
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                  StreamKind::Image, StreamKind::Menu})
        for (std::uint64_t position = 0; position < Count_Streams(kind) && digest < Md5_List.size(); ++position)
            Fill_Field_By_Name(kind, position, "MD5", Md5_List[digest++]);

    Name_Commercial_Formats(*this);
}

} // namespace orbicle
