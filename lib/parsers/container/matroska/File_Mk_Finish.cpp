// Stream finishing: every track's sub-parser is finished and its streams merged with the track's.
//
// While the elements are read the handlers only collect (the track records, their sub-parsers); here that becomes
// field values: the General duration, aspect ratios, delays, the sub-parsers' streams (a DV video track also
// gives the audio and captions the DV data carries as streams of their own), the BlockAddition streams and the
// track flags.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/shared/Field_Coded_Video.h"

#include <cmath>

namespace orbicle {

namespace {

float Finish_Parse_Speed(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

// Digits after the "." of a number written as text.
std::uint8_t Decimals_Of(const vosk::WideString& text) {
    const std::size_t dot = text.find(u'.');
    if (dot == vosk::WideString::npos) return 0;
    return static_cast<std::uint8_t>(std::min<std::size_t>(text.size() - dot - 1, 255));
}

struct Service_Kind {
    const char16_t* Code;
    const char16_t* Name;
};

// FlagHearingImpaired, FlagVisualImpaired, FlagTextDescriptions, FlagOriginal, FlagCommentary (bits 0 to 4).
constexpr Service_Kind Service_Kinds[] = {
    {u"HI", u"Hearing Impaired"}, {u"VI", u"Visually Impaired"}, {u"TD", u"Text Descriptions"},
    {u"O", u"Original"},          {u"C", u"Commentary"},
};

constexpr std::uint32_t Flag_Default = 1u << 5;
constexpr std::uint32_t Flag_Forced = 1u << 6;

// One Menu stream per edition: a field per chapter that has a start, named after the start time, holding the
// chapter's titles with their languages.
void Conclude_Edition(File_Mk& mk, const std::vector<File_Mk::Mk_ChapterAtom>& edition) {
    const std::uint64_t menu = mk.Create_Stream(StreamKind::Menu);
    if (menu == No_Value) return;
    mk.Fill_Field_By_Name_UInt64(StreamKind::Menu, menu, "Chapters_Pos_Begin", mk.Count_Streams(StreamKind::Menu, menu),
                                 10, true);
    for (const File_Mk::Mk_ChapterAtom& atom : edition) {
        if (atom.TimeStart == No_Value) continue;
        const vosk::WideString key = vosk::WideString().Format_Duration_Int64u(atom.TimeStart / 1000000);
        vosk::WideString text;
        for (const File_Mk::Mk_ChapterDisplay& display : atom.Displays) {
            if (!display.Language.empty()) {
                const vosk::WideString& code = Global_Config::Instance().Get_Iso639_1_From_Iso639_2(display.Language);
                if (!code.empty())
                    text += code + u":";
                else if (display.Language != u"und")
                    text += display.Language + u":";
            }
            text += display.Text + u" - ";
        }
        if (atom.Displays.empty())
            text = key;
        else
            text.resize(text.size() - 3);
        mk.Fill_Field_By_Name(StreamKind::Menu, menu, key.Encode_Utf8().c_str(), text);
    }
    mk.Fill_Field_By_Name_UInt64(StreamKind::Menu, menu, "Chapters_Pos_End", mk.Count_Streams(StreamKind::Menu, menu),
                                 10, true);
}

} // namespace

void File_Mk::Conclude_Streams() {
    Flush_Tag_Target();

    if (Segment_Duration != 0 && TimecodeScale != 0) {
        const double duration = static_cast<double>(TimecodeScale) * Segment_Duration / 1000000;
        if (std::isfinite(duration) && duration >= 0)
            Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", duration, 0);
    }
    if (Query_Field_By_Name_Ref(StreamKind::General, 0, "IsStreamable").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "IsStreamable", u"Yes");
    Conclude_Global_Tags();

    for (auto& [number, track] : Tracks)
        Conclude_Track(number, track);

    if (TimecodeScale != 0)
        for (const std::vector<Mk_ChapterAtom>& edition : Editions)
            Conclude_Edition(*this, edition);

    // A file's records and the sub-parsers they own are no longer needed.
    if (!Source_Name.empty() || (Per_File_Config && !Per_File_Config->File_Names.empty())) Tracks.clear();
}

void File_Mk::Conclude_Track(std::uint64_t number, Mk_Track& track) {
    if (track.StreamKind == StreamKind::None) {
        const std::uint64_t position = Create_Stream(StreamKind::Other);
        if (position == No_Value) return;
        track.StreamKind = StreamKind::Other;
        track.StreamPos = position;
    }
    const StreamKind kind = track.StreamKind;
    const std::uint64_t position = track.StreamPos;
    if (position >= Count_Streams(kind)) return;
    Last_Stream_Kind = kind;
    Last_Stream_Position = position;

    bool statistics_tags = false;
    double statistics_frame_rate = 0;
    if (track.TrackUID != 0 && track.TrackUID != No_Value) {
        for (const auto& [name, value] : track.Infos) {
            // A colour value a configuration record gave the stream already (the Dolby Vision profile 5
            // description of a block addition mapping) is not given a second time.
            if ((name == "colour_primaries" || name == "transfer_characteristics" || name == "matrix_coefficients" ||
                 name == "colour_range") &&
                !Query_Field_By_Name_Ref(kind, position, name.c_str()).empty())
                continue;
            Fill_Field_By_Name(kind, position, name.c_str(), value);
        }
        statistics_tags = Conclude_Track_Tags(track, statistics_frame_rate);
    }

    // The display size gives the aspect ratio; a ratio this close to 16:9 or 4:3 is taken as exactly that.
    if (track.DisplayAspectRatio != 0 && kind == StreamKind::Video) {
        float& ratio = track.DisplayAspectRatio;
        if (ratio >= 1.777F && ratio <= 1.778F)
            ratio = 16.0F / 9;
        else if (ratio >= 1.333F && ratio <= 1.334F)
            ratio = 4.0F / 3;
        Fill_Field_By_Name_Float(StreamKind::Video, position, "DisplayAspectRatio", ratio, 3, true);
        const double width = Query_Field_By_Name_Ref(StreamKind::Video, position, "Width").Parse_Float64();
        const double height = Query_Field_By_Name_Ref(StreamKind::Video, position, "Height").Parse_Float64();
        if (width != 0)
            Fill_Field_By_Name_Float(StreamKind::Video, position, "PixelAspectRatio", height * ratio / width, 3, true);
    }

    File__Analyze* parser = track.Parser.get();
    if (parser) {
        Run_Fill_Of(parser);
        // A parser already finished keeps its state: resynchronising it would run its conclusions twice. So does
        // a parser fed every block of its track.
        const bool fed_to_end = !Clusters_Left_Unread && track.Blocks_Fed >= track.Block_Count;
        if (Finish_Parse_Speed(*this) <= 1.0F && !parser->Is_Finished() && !fed_to_end) Reset_For_Finishing(*parser);
    }

    if (kind == StreamKind::Video) {
        Conclude_Frame_Rate_Mode(track, statistics_frame_rate);
        Conclude_Hdr_Fields(track);
    }

    if (track.TimeCode_Min != No_Value && TimecodeScale != 0) {
        double delay = static_cast<double>(TimecodeScale) * static_cast<double>(track.TimeCode_Min) / 1000000;
        // Audio before the first synchronisation of its parser starts later than the block says.
        if (kind == StreamKind::Audio && Count_Streams(StreamKind::Video) == 1 && parser &&
            parser->Count_Streams(StreamKind::General) != 0 && parser->Bytes_Before_First_Sync != 0) {
            const auto skipped = static_cast<double>(parser->Bytes_Before_First_Sync);
            if (track.AvgBytesPerSec != 0) {
                delay += skipped * 1000 / track.AvgBytesPerSec;
            } else {
                double bit_rate = parser->Query_Field_By_Name_Ref(StreamKind::Audio, 0, "BitRate").Parse_Float64();
                if (bit_rate == 0)
                    bit_rate = parser->Query_Field_By_Name_Ref(StreamKind::Audio, 0, "BitRate_Nominal").Parse_Float64();
                if (bit_rate != 0) delay += skipped * 8 * 1000 / bit_rate;
            }
        }
        Fill_Field_By_Name_Float(kind, position, "Delay", delay, 0, true);
        Fill_Field_By_Name(kind, position, "Delay_Source", u"Container");
        if (!statistics_tags) {
            const vosk::WideString duration_text = Query_Field_By_Name(kind, position, "Duration");
            const double duration = duration_text.Parse_Float64();
            if (duration != 0 && duration >= delay)
                Fill_Field_By_Name_Float(kind, position, "Duration", duration - delay, Decimals_Of(duration_text),
                                         true);
        }
    }

    if (parser) Import_Track_Parser(track);

    Import_BlockAddition_Parsers(number, track);
    Last_Stream_Kind = kind;
    Last_Stream_Position = position;

    if (track.FrameRate != 0 && kind == StreamKind::Video &&
        Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameRate").empty())
        Fill_Field_By_Name_Float(StreamKind::Video, position, "FrameRate", track.FrameRate, 3);

    Fill_Field_By_Name(kind, position, "Default", (track.Flags & Flag_Default) ? u"Yes" : u"No");
    Fill_Field_By_Name(kind, position, "Forced", (track.Flags & Flag_Forced) ? u"Yes" : u"No");
    for (std::uint32_t bit = 0; bit < std::size(Service_Kinds); ++bit)
        if (track.Flags & (1u << bit)) {
            Fill_Field_By_Name(kind, position, "ServiceKind", Service_Kinds[bit].Code);
            Fill_Field_By_Name(kind, position, "ServiceKind/String", Service_Kinds[bit].Name);
        }
}

void File_Mk::Import_Track_Parser(Mk_Track& track) {
    File__Analyze& parser = *track.Parser;
    const StreamKind kind = track.StreamKind;
    const std::uint64_t position = track.StreamPos;

    const vosk::WideString codec = Query_Field_By_Name(kind, position, "Codec");
    if (kind == StreamKind::Audio && Query_Field_By_Name_Ref(StreamKind::Audio, position, "Format") == u"PCM") {
        // PCM has no syntax to recognise: the container's word is taken.
        parser.Accept_Parser();
        Run_Fill_Of(&parser);
    }
    Finish_Sub_Parser(&parser);
    // "TrueHD" is only the codec table's word for A_TRUEHD: the stream itself says whether it is MLP FBA or MLP,
    // as it does in every other container.
    if (kind == StreamKind::Audio && parser.Is_Accepted() &&
        Query_Field_By_Name_Ref(StreamKind::Audio, position, "Format") == u"TrueHD" &&
        parser.Count_Streams(StreamKind::Audio) != 0 &&
        !parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format").empty())
        Clear_Field_By_Name(StreamKind::Audio, position, "Format");
    // A video parser times and counts the frames it was given: when it missed some (the quick parse stops feeding
    // it, or leaves Clusters unread), those are not the track's (a live recording of 90 s said 12 s).
    if (kind == StreamKind::Video && (track.Blocks_Fed < track.Block_Count || Clusters_Left_Unread) &&
        parser.Count_Streams(StreamKind::Video) != 0) {
        parser.Clear_Field_By_Name(StreamKind::Video, 0, "Duration");
        parser.Clear_Field_By_Name(StreamKind::Video, 0, "FrameCount");
    }
    Import_Stream(parser, kind, 0, position);
    if (kind == StreamKind::Video && !codec.empty()) Fill_Field_By_Name(kind, position, "Codec", codec, true);
    // Every block of an Opus track read, none laced: each block is one Opus packet (RFC 7845's mapping, as in
    // Ogg), and the bytes after the block headers are the stream's.
    if (kind == StreamKind::Audio && track.Opus && !Clusters_Left_Unread && !track.Laced && track.Block_Count != 0) {
        if (Query_Field_By_Name_Ref(StreamKind::Audio, position, "FrameCount").empty())
            Fill_Field_By_Name_UInt64(StreamKind::Audio, position, "FrameCount", track.Block_Count);
        if (Query_Field_By_Name_Ref(StreamKind::Audio, position, "StreamSize").empty())
            Fill_Field_By_Name_UInt64(StreamKind::Audio, position, "StreamSize", track.Unlaced_Frame_Bytes);
    }
    // A variable-rate sound without a rate of its own (ffmpeg's AAC, Vorbis or Opus, no statistics tags): the blocks
    // read before the quick parse left the Clusters give the completion an estimate of its rate, not shown, for
    // the rate of the video beside it.
    if (kind == StreamKind::Audio && track.Timed_Last != No_Value && track.Timed_Last > track.Timed_First &&
        track.Timed_Bytes != 0 && TimecodeScale != 0) {
        bool rate_known = false;
        for (const char* name : {"BitRate", "BitRate_Nominal", "BitRate_Maximum", "BitRate_Encoded", "StreamSize"})
            rate_known = rate_known || !Query_Field_By_Name_Ref(StreamKind::Audio, position, name).empty();
        const double seconds =
            static_cast<double>(track.Timed_Last - track.Timed_First) * static_cast<double>(TimecodeScale) / 1000000000;
        if (!rate_known && seconds > 0)
            Audio_BitRate_Estimates[position] = static_cast<double>(track.Timed_Bytes) * 8 / seconds;
    }
    // A ProRes frame header says how its chroma is sampled; the CodecPrivate's four-character code only names the
    // profile (ffmpeg's ProRes encoder writes "apch", a 4:2:2 profile, over 4:4:4 frames), as in QuickTime.
    if (track.ProRes_Frames && parser.Count_Streams(StreamKind::Video) != 0) {
        const vosk::WideString& chroma = parser.Query_Field_By_Name_Ref(StreamKind::Video, 0, "ChromaSubsampling");
        if (!chroma.empty()) Fill_Field_By_Name(StreamKind::Video, position, "ChromaSubsampling", chroma, true);
    }
    // A track of field blocks: the stream's frames are what the file holds, two blocks to a frame.
    if (kind == StreamKind::Video && Describe_Field_Coded_Frames(*this, position, parser) &&
        Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameCount").empty() && !Clusters_Left_Unread &&
        track.Block_Count != 0)
        Fill_Field_By_Name_UInt64(StreamKind::Video, position, "FrameCount", track.Block_Count / 2);
    // The display size the track gives is the file's aspect; the stream's own, when another, is the original one
    // (mkvmerge's --aspect-ratio over the stream's sample aspect), as QuickTime's pixel aspect box is told apart.
    if (kind == StreamKind::Video && track.DisplayAspectRatio != 0 && parser.Count_Streams(StreamKind::Video) != 0)
        for (const char* name : {"PixelAspectRatio", "DisplayAspectRatio"}) {
            const vosk::WideString own = parser.Query_Field_By_Name(StreamKind::Video, 0, name);
            const std::string original = std::string(name) + "_Original";
            if (!own.empty() && own != Query_Field_By_Name_Ref(StreamKind::Video, position, name) &&
                Query_Field_By_Name_Ref(StreamKind::Video, position, original.c_str()).empty())
                Fill_Field_By_Name(StreamKind::Video, position, original.c_str(), own);
        }

    if (kind == StreamKind::Video) {
        const vosk::WideString muxed = u"Muxed in Video #" + vosk::Make_WideString_Int64u(position + 1);

        // DV: the audio the DV frames carry is listed beside the video, as streams of the video stream.
        if (Query_Field_By_Name_Ref(StreamKind::Video, position, "Format") == u"DV") {
            if (Query_Field_By_Name_Ref(StreamKind::General, 0, "Recorded_Date").empty())
                Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date",
                                   parser.Query_Field_By_Name(StreamKind::General, 0, "Recorded_Date"));
            for (std::uint64_t i = 0; i < parser.Count_Streams(StreamKind::Audio); ++i) {
                Reset_Pending_Fields();
                const std::uint64_t audio = Create_Stream(StreamKind::Audio);
                if (audio == No_Value) break;
                Import_Stream(parser, StreamKind::Audio, i, audio, true);
                Fill_Field_By_Name(StreamKind::Audio, audio, "MuxingMode", u"DV");
                Fill_Field_By_Name(StreamKind::Audio, audio, "Duration",
                                   Query_Field_By_Name(StreamKind::Video, position, "Duration"));
                Fill_Field_By_Name(StreamKind::Audio, audio, "MuxingMode_MoreInfo", muxed);
                Fill_Field_By_Name(StreamKind::Audio, audio, "StreamSize_Encoded", u"0");
                Fill_Field_By_Name(StreamKind::Audio, audio, "ID",
                                   Query_Field_By_Name(StreamKind::Video, position, "ID") + u"-" +
                                       Query_Field_By_Name(StreamKind::Audio, audio, "ID"),
                                   true);
            }
            Last_Stream_Kind = StreamKind::Video;
            Last_Stream_Position = position;
        }

        // Captions carried in the video become Text streams of their own.
        for (std::uint64_t i = 0; i < parser.Count_Streams(StreamKind::Text); ++i) {
            Reset_Pending_Fields();
            const std::uint64_t text = Create_Stream(StreamKind::Text);
            if (text == No_Value) break;
            Import_Stream(parser, StreamKind::Text, i, text, true);
            Fill_Field_By_Name(StreamKind::Text, text, "MuxingMode_MoreInfo", muxed);
            vosk::WideString duration = Query_Field_By_Name(StreamKind::Video, position, "Duration");
            if (duration.empty()) duration = Query_Field_By_Name(StreamKind::General, 0, "Duration");
            Fill_Field_By_Name(StreamKind::Text, text, "Duration", duration);
            Fill_Field_By_Name(StreamKind::Text, text, "ID",
                               Query_Field_By_Name(StreamKind::Video, position, "ID") + u"-" +
                                   Query_Field_By_Name(StreamKind::Text, text, "ID"),
                               true);
            Fill_Field_By_Name(StreamKind::Text, text, "Delay",
                               Query_Field_By_Name(StreamKind::Video, position, "Delay"), true);
            Fill_Field_By_Name(StreamKind::Text, text, "Delay_Source",
                               Query_Field_By_Name(StreamKind::Video, position, "Delay_Source"), true);
        }
        Last_Stream_Kind = StreamKind::Video;
        Last_Stream_Position = position;
    }

    if (kind == StreamKind::Audio) {
        const vosk::WideString format = Query_Field_By_Name(StreamKind::Audio, position, "Format");
        if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
            Clear_Field_By_Name(StreamKind::Audio, position, "BitDepth");
        // Containers write 5 channels for 5.1 coded audio when the LFE is counted apart.
        if ((format == u"AC-3" || format == u"E-AC-3" || format == u"DTS") &&
            Query_Field_By_Name_Ref(StreamKind::Audio, position, "Channel(s)_Original") == u"6" &&
            Query_Field_By_Name_Ref(StreamKind::Audio, position, "Channel(s)") == u"5") {
            Clear_Field_By_Name(StreamKind::Audio, position, "Channel(s)_Original");
            Fill_Field_By_Name(StreamKind::Audio, position, "Channel(s)", u"6", true);
        }
    }

    if (kind != StreamKind::Video) return;
    if (Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameRate_Mode") == u"VFR" &&
        Query_Field_By_Name_Ref(StreamKind::Video, position, "FrameRate_Original").empty()) {
        Fill_Field_By_Name(StreamKind::Video, position, "FrameRate_Original",
                           Query_Field_By_Name(StreamKind::Video, position, "FrameRate"));
        Clear_Field_By_Name(StreamKind::Video, position, "FrameRate");
    }

    // The crop is applied only when it leaves a picture: crop values as large as the picture are ignored.
    if (track.PixelCropLeft != 0 || track.PixelCropRight != 0) {
        const std::uint64_t width = Query_Field_By_Name_Ref(StreamKind::Video, position, "Width").Parse_Int64u();
        if (track.PixelCropLeft < width && track.PixelCropRight < width - track.PixelCropLeft) {
            Fill_Field_By_Name_UInt64(StreamKind::Video, position, "Width_Original", width, 10, true);
            Fill_Field_By_Name_UInt64(StreamKind::Video, position, "Width",
                                      width - track.PixelCropLeft - track.PixelCropRight, 10, true);
            Fill_Field_By_Name_UInt64(StreamKind::Video, position, "Width_Offset", track.PixelCropLeft, 10, true);
        }
    }
    if (track.PixelCropTop != 0 || track.PixelCropBottom != 0) {
        const std::uint64_t height = Query_Field_By_Name_Ref(StreamKind::Video, position, "Height").Parse_Int64u();
        if (track.PixelCropTop < height && track.PixelCropBottom < height - track.PixelCropTop) {
            Fill_Field_By_Name_UInt64(StreamKind::Video, position, "Height_Original", height, 10, true);
            Fill_Field_By_Name_UInt64(StreamKind::Video, position, "Height",
                                      height - track.PixelCropTop - track.PixelCropBottom, 10, true);
            Fill_Field_By_Name_UInt64(StreamKind::Video, position, "Height_Offset", track.PixelCropTop, 10, true);
        }
    }
}

void File_Mk::Import_BlockAddition_Parsers(std::uint64_t number, Mk_Track& track) {
    for (auto& [value, parser] : track.BlockAdditionMappings) {
        if (!parser) continue;
        Finish_Sub_Parser(parser.get());
        const StreamKind before_kind = Last_Stream_Kind;
        const std::uint64_t before_position = Last_Stream_Position;
        Import_All_Streams(*parser);
        if (Last_Stream_Kind == before_kind && Last_Stream_Position == before_position) continue;
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "ID",
                           vosk::Make_WideString_Int64u(number) + u"-Add-" + vosk::Make_WideString_Int64u(value));
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "MuxingMode", u"BlockAddition");
        const auto tags = Tags.find(Tag_Target{track.TrackUID, value});
        if (tags == Tags.end()) continue;
        for (const auto& [name, text] : tags->second) {
            const std::string field = name.Encode_Utf8();
            if (name == u"Encoded_Library" &&
                Query_Field_By_Name_Ref(StreamKind::General, 0, "Encoded_Library") == text)
                continue;
            if ((name == u"Encoded_Date" || name == u"Title") &&
                Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, field.c_str()) == text)
                continue;
            Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position,
                               name == u"Title" ? "TimeCode_Source" : field.c_str(), text);
        }
    }
}

} // namespace orbicle
