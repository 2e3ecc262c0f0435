// The sample description box and its entries (ISO/IEC 14496-12 8.5.2; QuickTime File Format, "Sample description
// atoms" and the image description). Only the first entry of a description describes the stream and creates the
// track's parsers: the sub-parser is chosen by the format the built-in MPEG-4 codec table gives the entry's code
// ("DV" for "dvc ", "dvcp", "dv5n", "dv5p", "dvh5" and the other DV codes).
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Base64.h"
#include "Byte_Order.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_ChannelSplitting.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/dv/File_DvDif.h"
#include "parsers/image/File_Png.h"
#include "parsers/video/avc/Avc_Profile_Names.h"
#include "parsers/video/avs/File_Avs3V.h"
#include "parsers/video/h263/File_H263.h"
#include "parsers/video/intra/File_Aic.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Covers the ASCII letters only. Box_stsd_xxxx uses it to spot text where an entry should have its
// reserved zero bytes.
bool Is_Letter(std::uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A byte of a box code as QuickTime and ISO files write them: letters, digits and a few signs between them.
bool Is_Code_Byte(std::uint8_t c) {
    // The first range also takes the six ASCII signs between 'Z' and 'a', among them '_'. A space
    // (0x20) falls outside both ranges, so Read_Sample_Entry_Rest does not take a code padded with
    // a space for a child box.
    return (c >= 0x41 && c <= 0x7A) || (c >= 0x30 && c <= 0x39);
}

// The parsers of a video entry, for the formats whose parser this build has, appended to the track's (an MXF-wrapped
// IMX entry gets two: the MXF parser, then the MPEG video parser).
void Make_Video_Parsers(const vosk::WideString& format, std::uint32_t code, Mpeg4_Track& track, bool demux_unpacketize,
                        bool hevc_transcode, float tkhd_width, float tkhd_height) {
    // The formats are tested by separate ifs, and several makers may give back nothing. A format
    // with no parser leaves the list as it was, which is why the caller tests Parsers for
    // emptiness afterwards and does not rely on the format name.
    if (format == u"DV") {
        track.Is_Dv = true;
        track.Parsers.push_back(std::make_unique<File_DvDif>());
    }
    // This has to come before the MPEG Video branch. That branch takes Demux_Flags == 4 as the
    // sign of a wrapped entry, and the list must hold the MXF parser ahead of the MPEG video one.
    if (code == Four_CC("mx3n") || code == Four_CC("mx3p") || code == Four_CC("mx5n") || code == Four_CC("mx5p")) {
        track.Demux_Flags = 4;
        if (auto parser = Make_Mxf_Parser()) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"MPEG Video") {
        // Whole frames; the sequence header may be in the entry rather than in each sample.
        if (auto parser = Make_Mpegv_Parser(true, true, nullptr, false)) {
            if (track.Demux_Flags == 4) {
                parser->Demux_Level_Mask = 2;
                parser->Frame_Check_Active = 1;
            }
            track.Parsers.push_back(std::move(parser));
            track.Parsers_Need_All_Samples = true;
        }
    }
    if (format == u"JPEG") {
        if (auto parser = Make_Jpeg_Parser(StreamKind::Video)) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"PNG") {
        auto parser = std::make_unique<File_Png>();
        parser->Stream_Kind = StreamKind::Video;
        track.Parsers.push_back(std::move(parser));
    }
    if (format == u"JPEG 2000") {
        // Each sample is a JPEG 2000 file of boxes.
        track.Demux_Flags = 4;
        track.Parsers.push_back(std::make_unique<File_Mpeg4>());
    }
    if (format == u"HEVC") {
        // Annex B samples until an "hvcC" replaces the parser; every sample is read.
        if (auto parser = Make_Hevc_Parser()) {
            parser->Blocks_Are_Whole = true;
            if (hevc_transcode) {
                track.Demux_Flags = 4;
                parser->Demux_Level_Mask = 2;
                parser->Frame_Check_Active = 1;
            }
            track.Parsers.push_back(std::move(parser));
            track.Parsers_Need_All_Samples = true;
        }
    }
    if (format == u"AVC") {
        // Annex B samples until an "avcC" replaces the parser; every sample is read.
        if (auto parser = Make_Avc_Parser(true, false)) {
            track.Parsers.push_back(std::move(parser));
            track.Parsers_Need_All_Samples = true;
        }
    }
    if (format == u"VC-3") {
        if (auto parser = Make_Vc3_Parser(0)) {
            if (demux_unpacketize) {
                track.Demux_Flags = 4;
                parser->Demux_Level_Mask = 2;
                parser->Frame_Check_Active = 1;
            }
            track.Parsers.push_back(std::move(parser));
        }
    }
    if (format == u"FFV1") {
        // The picture size of the track header, its fraction dropped (0: unknown).
        const auto whole = [](float value) {
            // The range is tested before the cast because converting a float outside the range of
            // the integer type is undefined in C++. 1920.5 gives 1920; 0.5, a negative value,
            // 4294967296 and a NaN, which fails both comparisons, give 0.
            return value >= 1 && value < 4294967296.0F ? static_cast<std::uint32_t>(value) : 0u;
        };
        if (auto parser = Make_Ffv1_Parser(whole(tkhd_width), whole(tkhd_height))) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"ProRes") {
        if (auto parser = Make_ProRes_Parser()) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"VP9") {
        // A "vpcC" box hands the parser its record.
        if (auto parser = Make_Vp9_Parser(true)) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"AV1") {
        // Whole temporal units; an "av1C" replaces the parser and hands it the configuration OBUs first.
        if (auto parser = Make_Av1_Parser()) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"AV2") {
        // One OBU per sample, without its size; an "av2C" replaces the parser with one that reads sizes.
        if (auto parser = Make_Av2_Parser(false)) track.Parsers.push_back(std::move(parser));
    }
    if (format == u"AIC") track.Parsers.push_back(std::make_unique<File_Aic>());
    if (format == u"AVS3 Video") {
        // Each sample holds whole elements.
        auto parser = std::make_unique<File_Avs3V>();
        parser->Frame_Is_Complete = true;
        track.Parsers.push_back(std::move(parser));
    }
    if (format == u"H.263") {
        // One whole picture per sample.
        auto parser = std::make_unique<File_H263>();
        parser->Blocks_Are_Whole = true;
        track.Parsers.push_back(std::move(parser));
    }
    if (format == u"CineForm") {
        if (auto parser = Make_CineForm_Parser()) track.Parsers.push_back(std::move(parser));
    }
    // Parse_Sample_Entry_Video repeats this condition to decide whether the rest of the entry goes
    // to the parser, so both tests must change together.
    if (format == u"VC-1" && code != Four_CC("vc-1")) {
        // Whole frames; the rest of the entry (the sequence and entry-point headers) is fed to it at once.
        if (auto parser = Make_Vc1_Parser()) {
            parser->Blocks_Are_Whole = true;
            track.Parsers.push_back(std::move(parser));
        }
    }
}

// "AVC-Intra 100", "AVC-Intra 200" or "AVC-Intra 50" by the class digit of the code, else "AVC-Intra".
const char16_t* Mpeg4_Avc_Intra_Name(std::uint32_t code) {
    // The digit is the third character of the code, and the low four bits of an ASCII digit are
    // its value: '5' is 0x35 and gives 5, '1' is 0x31 and gives 1.
    switch ((code >> 8) & 0x0F) {
    case 1:
        return u"AVC-Intra 100";
    case 2:
        return u"AVC-Intra 200";
    case 5:
        return u"AVC-Intra 50";
    default:
        return u"AVC-Intra";
    }
}

} // namespace

// Starts a new description. The version is kept because the sound entries choose their layout by
// it, and the entry index goes back to 0 so that the next entry is taken as the one that describes
// the stream.
void File_Mpeg4::Box_stsd() {
    Label_Element("Sample Description");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    Skip_UInt32_BE("Count");
    Stsd_Iref_Version = version;
    Stsd_Entry_Index = 0;
}

// Reads the start common to the sample entries, settles which kind of stream the entry belongs to,
// then hands the remaining bytes to the method for that kind. The entry index goes up at the end,
// so those methods see 0 for the first entry and can leave later ones without effect on the
// stream.
void File_Mpeg4::Box_stsd_xxxx() {
    Mpeg4_Track& track = Track(Track_ID_Current);
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    // A track already described by a time-code entry keeps that description. Box_stsd_tmcd holds
    // the mirror rule, so the two sorts of entry do not mix in one track, whichever comes first.
    if (track.TimeCode) {
        Skip_Box_Rest("Data (time code with other sample descriptions in the same track is not supported)");
        return;
    }

    bool skipped = false;
    if (Last_Stream_Kind == StreamKind::None && code != Four_CC("mett")) {
        // A real entry starts with 6 reserved zero bytes.
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        // The length is tested first so that all_of does not look at six bytes an entry shorter
        // than that does not have. Six letters in place of the reserved zeros mean the content is
        // not a sample entry.
        const bool too_short = Element_Data_Size < 6;
        if (too_short || std::all_of(bytes, bytes + 6, Is_Letter)) {
            Skip_Box_Rest("(Unknown)");
            skipped = true;
        }
    }
    // A skipped entry does not return here. It goes on to the stream creation below with its bytes
    // already consumed, so it can still be shown by its code.
    if (!skipped) {
        Skip_UInt48_BE("Reserved");
        Skip_UInt16_BE("Data reference index");
    }

    std::string mime_format;
    // The two strings end with a NUL each, so the length is counted up to the NUL and the NUL is
    // then read on its own. The second string is kept for Parse_Sample_Entry_Other, which adds it
    // to the CodecID. The test on the stream kind works because no stream has been created for the
    // entry yet.
    if (code == Four_CC("mett") && Last_Stream_Kind == StreamKind::None) {
        Label_Element("Metadata");
        const std::uint64_t encoding = Count_Bytes_Before_Nul(Element_Data_Size - Element_Read_Offset);
        Skip_Text_UTF8(encoding, "content_encoding");
        Skip_UInt8("zero");
        const std::uint64_t mime = Count_Bytes_Before_Nul(Element_Data_Size - Element_Read_Offset);
        Read_Bytes_AsString(mime, mime_format, "mime_format");
        Skip_UInt8("zero");
    }

    // Streams whose kind the code contradicts.
    if (Last_Stream_Kind == StreamKind::Other && code == Four_CC("avc1")) {
        // The stream is removed and created again because its kind cannot be changed in place.
        // Positions are counted per kind, so the track must take both the new kind and the new
        // position. This comes before the switch below, which then parses the entry as video.
        Remove_Stream(StreamKind::Other, Last_Stream_Position);
        Create_Stream(StreamKind::Video);
        track.Stream_Kind = StreamKind::Video;
        track.Stream_Pos = Last_Stream_Position;
        Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "WrongSubType", u"Yes");
    } else if (Last_Stream_Kind == StreamKind::Video && code == Four_CC("Ovbi")) {
        Remove_Stream(StreamKind::Video, Last_Stream_Position);
        Create_Stream(StreamKind::Other);
        track.Stream_Kind = StreamKind::Other;
        track.Stream_Pos = Last_Stream_Position;
        Fill_Field_By_Name(StreamKind::Other, Last_Stream_Position, "WrongSubType", u"Yes");
    }

    if (!Is_Element_Usable()) return;
    // When no stream was opened earlier for the track, the code decides: "mp4a" makes an audio
    // stream, "mp4v" a video stream, and everything else a stream of kind Other. It comes after
    // the usability test so that a broken entry does not leave an empty stream behind.
    if (Last_Stream_Kind == StreamKind::None) {
        Create_Stream(code == Four_CC("mp4a")   ? StreamKind::Audio
                      : code == Four_CC("mp4v") ? StreamKind::Video
                                                : StreamKind::Other);
        track.Stream_Kind = Last_Stream_Kind;
        track.Stream_Pos = Last_Stream_Position;
    }
    switch (Last_Stream_Kind) {
    case StreamKind::Video:
        Parse_Sample_Entry_Video();
        break;
    case StreamKind::Audio:
        Parse_Sample_Entry_Audio();
        break;
    case StreamKind::Text:
        Parse_Sample_Entry_Text();
        break;
    default:
        Parse_Sample_Entry_Other(mime_format);
        break;
    }
    // Leaving before the increment means that an entry still waiting for data is not counted yet.
    if (Awaits_More_Data()) return;
    // "Encryption" was filled a moment ago by the video or audio method for "drms", "encv" or
    // "enca". The rule applies to a track with exactly one parser; a track with several, such as
    // an interleaved PCM one, keeps them all running.
    if (track.Parsers.size() == 1 &&
        !Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "Encryption").empty())
        Finish_Sub_Parser(track.Parsers.front().get()); // the samples of an encrypted track are not parsed
    ++Stsd_Entry_Index;
}

// Reads the fixed fields of every video entry, because the position of what follows depends on
// them, but fills the stream and creates parsers for the first entry alone. The order after that
// is: stream fields from the entry and the track header, the parsers and their start, then the
// child boxes.
void File_Mpeg4::Parse_Sample_Entry_Video() {
    Skip_UInt16_BE("Version");
    Skip_UInt16_BE("Revision level");
    Skip_CharCode4("Vendor");
    Skip_UInt32_BE("Temporal quality");
    Skip_UInt32_BE("Spatial quality");
    std::uint16_t width = 0, height = 0;
    Read_UInt16_BE(width, "Width");
    Read_UInt16_BE(height, "Height");
    Skip_UInt32_BE("Horizontal resolution");
    Skip_UInt32_BE("Vertical resolution");
    Skip_UInt32_BE("Data size");
    Skip_UInt16_BE("Frame count");

    // The compressor name: 32 bytes, a Pascal string in QuickTime (some writers repeat the length byte), a plain
    // text in others.
    vosk::WideString compressor;
    std::uint8_t first = 0;
    Peek_UInt8(first);
    // A length byte in a 32-byte field can be 31 at most, so 32 or more must be the first
    // character of plain text: 'H' is 72.
    if (first >= 32) {
        Read_Text_UTF8(32, compressor, "Compressor name");
    } else {
        Skip_UInt8("Compressor name size");
        std::uint8_t second = 0;
        Peek_UInt8(second);
        std::uint64_t room = 31;
        // Both forms consume exactly 32 bytes. With a length of 5 written once, 1 + 5 + 26 are
        // read; written twice, 1 + 1 + 5 + 25. A first byte of 31 with a duplicate is cut to 30
        // characters. An empty name of zeros passes as a duplicate too, which still adds up to 1 +
        // 1 + 0 + 30.
        if (second == first) {
            Skip_UInt8("Compressor name size (duplicate)");
            room = 30;
        }
        const std::uint64_t length = std::min<std::uint64_t>(first, room);
        Read_Text_UTF8(length, compressor, "Compressor name");
        Skip_Bytes(room - length, "Padding");
    }

    std::uint16_t depth = 0, color_table = 0;
    Read_UInt16_BE(depth, "Depth");
    bool grey = false;
    // Depths from 33 to 63 mark greyscale with 32 added: 40 becomes 8 bits of grey. 32 itself is
    // left alone because it stands for four 8-bit components, and a depth of 1 is grey without any
    // offset.
    if (depth > 32 && depth < 64) {
        depth -= 32;
        grey = true;
    } else if (depth == 1) {
        grey = true;
    }
    Read_UInt16_BE(color_table, "Color table ID");
    // A colour table is stored in the entry itself only for an indexed colour depth with table ID
    // 0. It must be walked through even though its values are not used, as the child boxes start
    // right after it.
    if (depth >= 2 && depth <= 8 && !grey && color_table == 0) {
        std::uint32_t start = 0;
        std::uint16_t end = 0;
        Read_UInt32_BE(start, "Color Start");
        Skip_UInt16_BE("Color Count");
        Read_UInt16_BE(end, "Color End");
        // The end is inclusive, so 0 to 255 gives 256 colours. The end is widened before the
        // subtraction, and a start beyond the end counts as an empty table so that the difference
        // cannot wrap round. The count is then held against the bytes left, at 8 bytes a colour,
        // before the loop runs.
        std::uint64_t entries = start > end ? 0 : static_cast<std::uint64_t>(end) - start + 1;
        Clamp_Count_To_Element(entries, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 8,
                               "Color_End");
        for (std::uint64_t i = 0; i < entries && Is_Element_Usable(); ++i) {
            Skip_UInt16_BE("Alpha");
            Skip_UInt16_BE("Red");
            Skip_UInt16_BE("Green");
            Skip_UInt16_BE("Blue");
        }
    }
    // Up to here the reading moves the position forward; from here on the stream is changed, which
    // is reserved for the first entry.
    if (Stsd_Entry_Index != 0 || !Is_Element_Usable()) return;

    const std::uint64_t v = Last_Stream_Position;
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    const vosk::WideString code_text = vosk::WideString().Format_Code4(code);
    Apply_CodecID_Table(code_text, StreamKind::Video, v, Global_Config::Container_Mpeg4, StreamKind::Video);
    Fill_Field_By_Name(StreamKind::Video, v, "Codec", code_text, true);
    Fill_Field_By_Name(StreamKind::Video, v, "Codec/CC", code_text, true);
    Fill_Field_By_Name(StreamKind::Video, v, "Encoded_Library", compressor);
    if (code == Four_CC("drms")) Fill_Field_By_Name(StreamKind::Video, v, "Encryption", u"iTunes");
    if (code == Four_CC("encv")) Fill_Field_By_Name(StreamKind::Video, v, "Encryption", u"Encrypted");
    // A size of 0 is treated as unknown and leaves the field alone, so it does not hide a size
    // found elsewhere.
    if (width) Fill_Field_By_Name_UInt16(StreamKind::Video, v, "Width", width, 10, true);
    if (height) Fill_Field_By_Name_UInt16(StreamKind::Video, v, "Height", height, 10, true);
    if (Tkhd_Display_Aspect_Ratio != 0 && height != 0 &&
        std::fabs(Tkhd_Display_Aspect_Ratio - static_cast<float>(width) / static_cast<float>(height)) >=
            1.1920929e-07F) {
        // The display ratio of the track header is stored when it differs from width over height,
        // together with the pixel ratio that follows from it. For 720 x 576 (1.25) shown at 1.778,
        // the pixel ratio is 1.778 / 720 * 576, about 1.422.
        Fill_Field_By_Name_Float32(StreamKind::Video, v, "DisplayAspectRatio", Tkhd_Display_Aspect_Ratio, 3, true);
        Fill_Field_By_Name_Float32(StreamKind::Video, v, "PixelAspectRatio", Tkhd_Display_Aspect_Ratio / width * height,
                                   3, true);
    }
    Fill_Field_By_Name_Float32(StreamKind::Video, v, "Rotation", Tkhd_Rotation, 3);
    // The number is filled in any case, but the text with the degree sign only for a track that is
    // really turned, so an upright picture shows no rotation text.
    if (Tkhd_Rotation != 0) {
        vosk::WideString text = vosk::WideString().Format_Float32(Tkhd_Rotation, 0);
        text += u'\u00B0';
        Fill_Field_By_Name(StreamKind::Video, v, "Rotation/String", text);
    }

    Mpeg4_Track& track = Track(Track_ID_Current);
    bool vc1_entry = false;
    // Parsers the track already has are kept. The format comes from the codec table by the entry's
    // code, and the settings of the file are read with a null test because Per_File_Config may not
    // be set.
    if (track.Parsers.empty()) {
        const vosk::WideString& format = Global_Config::Instance().Get_Codec_Info_By_Container(
            StreamKind::Video, Global_Config::Container_Mpeg4, code_text, 1);
        Make_Video_Parsers(format, code, track, Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize(),
                           Per_File_Config && Per_File_Config->Get_File_Demux_Hevc_Transcode(), Tkhd_Width,
                           Tkhd_Height);
        // Remembered now, after creation, because the feeding below needs both the right sort of
        // entry and a parser that was really made.
        vc1_entry = format == u"VC-1" && code != Four_CC("vc-1") && !track.Parsers.empty();
        if (format == u"AVC" && !track.Parsers.empty()) {
            // The two cases exclude each other: an AVC-Intra code keeps the other flag bits, adds
            // 0x80 and records the code, while the transcoding option applies to the remaining AVC
            // codes and sets the flags to 4.
            if (Is_Avc_Intra_FourCC(code)) {
                // AVC-Intra: the samples may carry no parameter sets; the block feeding gives the built-in ones.
                track.Demux_Flags |= 0x80;
                track.Avc_Intra_Code = code;
                Fill_Field_By_Name(StreamKind::Video, v, "Format_Commercial_IfAny", Mpeg4_Avc_Intra_Name(code));
            } else if (Per_File_Config && Per_File_Config->Get_File_Demux_Avc_Transcode()) {
                track.Demux_Flags = 4;
                track.Parsers.back()->Demux_Level_Mask = 2;
                track.Parsers.back()->Frame_Check_Active = 1;
            }
        }
        // With demuxing on, a track whose format has no parser still gets a plain File__Analyze,
        // so its samples have a parser to go to.
        if (track.Parsers.empty() && Global_Config::Instance().Get_Demux() != 0)
            track.Parsers.push_back(std::make_unique<File__Analyze>());
        // A time-to-sample table read before the description gives its irregular frames now.
        Give_Stts_Ranges_To_Dv(track);
    }
    // The parsers must be started before the VC-1 headers are fed to the last of them just below.
    Start_Track_Parsers(track);
    if (vc1_entry) {
        // The element code is set to the track ID while the parser is fed, as Start_Track_Parsers
        // does when it starts it, and is then put back because the box being read is still the
        // entry. The return skips the reading of child boxes: the parser was given those bytes.
        const std::uint64_t saved_code = Current_Element_Code;
        Current_Element_Code = Track_ID_Current;
        Feed_Element_Rest_To_Sub_Parser(track.Parsers.back().get());
        Current_Element_Code = saved_code;
        return;
    }

    if (code == Four_CC("raw ") || code == Four_CC("rle ")) {
        // The depth of a raw picture counts all components together. Grey has one, so 8 stays 8;
        // 32 is four components of 8; the remaining depths are split in three, so 24 gives 8.
        if (grey) {
            Fill_Field_By_Name(StreamKind::Video, v, "ColorSpace", u"Y", true);
            Fill_Field_By_Name_UInt16(StreamKind::Video, v, "BitDepth", depth);
        } else if (depth == 32) {
            Fill_Field_By_Name(StreamKind::Video, v, "ColorSpace", u"RGBA", true);
            Fill_Field_By_Name_UInt16(StreamKind::Video, v, "BitDepth", depth / 4);
        } else {
            Fill_Field_By_Name_UInt16(StreamKind::Video, v, "BitDepth", depth / 3);
        }
    } else if (code == Four_CC("AVrp")) {
        Fill_Field_By_Name(StreamKind::Video, v, "BitDepth", u"10");
    }
    Read_Sample_Entry_Rest();
}

// Takes channels (c), sample size (s), rate (r) and flags (f) from one of four layouts: QuickTime
// version 0 or 1, QuickTime version 2, or the ISO entry in a version 0 or version 1 description. 0
// means unknown in each of them. The values then set up the parsers and fill the stream, for the
// first entry only.
void File_Mpeg4::Parse_Sample_Entry_Audio() {
    const auto code = static_cast<std::uint32_t>(Current_Element_Code);
    const vosk::WideString code_text = vosk::WideString().Format_Code4(code);
    const vosk::WideString& format = Global_Config::Instance().Get_Codec_Info_By_Container(
        StreamKind::Audio, Global_Config::Container_Mpeg4, code_text, 1);
    std::uint16_t first_word = 0;
    // The word is only peeked at: it is the version in the QuickTime layout but a reserved or
    // entry-version field in the ISO ones, and the layout has not been chosen yet.
    Peek_UInt16_BE(first_word);
    const std::uint16_t v = first_word;
    std::uint32_t c = 0, s = 0, r = 0, f = 0;
    std::uint32_t frames_per_packet = 0, packet_bytes = 0;

    // An ISO entry in a version 0 description has zeros in this place, so a nonzero word there
    // means the QuickTime layout whatever the brand. In a version 1 description the word may
    // properly be 1, so the brand alone decides.
    const bool quicktime = Is_QuickTime_Brand() || (Stsd_Iref_Version == 0 && v != 0);
    if (quicktime) {
        Skip_UInt16_BE("Version");
        Skip_UInt16_BE("Revision level");
        Skip_CharCode4("Vendor");
        if (v <= 1) {
            std::uint16_t channels = 0, size = 0, rate = 0;
            Read_UInt16_BE(channels, "Number of channels");
            Read_UInt16_BE(size, "Sample size");
            Skip_UInt16_BE("Compression ID");
            Skip_UInt16_BE("Packet size");
            Read_UInt16_BE(rate, "Sample rate");
            Skip_UInt16_BE("Reserved");
            c = channels;
            s = size;
            r = rate;
            if (v == 1) {
                std::uint32_t bytes_per_packet = 0, bytes_per_frame = 0, bytes_per_sample = 0;
                Read_UInt32_BE(frames_per_packet, "Samples per packet");
                Read_UInt32_BE(bytes_per_packet, "Bytes per packet");
                Read_UInt32_BE(bytes_per_frame, "Bytes per frame");
                Read_UInt32_BE(bytes_per_sample, "Bytes per sample");
                // "Bytes per frame" is the packet of all channels; some writers leave it 0 and give the packet of
                // one channel.
                packet_bytes = bytes_per_frame != 0 ? bytes_per_frame
                                                    : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                                          std::uint64_t{bytes_per_packet} * c, 0xFFFFFFFF));
                // A version 1 description says 16 bits whatever the samples hold: the frame size tells.
                if (s == 16 && bytes_per_frame != 0 && c != 0 && format == u"PCM") {
                    // For 24-bit stereo with 6 bytes a frame, 6 * 8 / 2 gives 24, and 24 / 8
                    // agrees with 3 bytes per sample. When a whole number of bytes does not agree
                    // with that field, the size becomes 0 and the table of PCM codes below
                    // decides.
                    s = static_cast<std::uint32_t>(std::uint64_t{bytes_per_frame} * 8 / c);
                    if (s % 8 == 0 && s / 8 != bytes_per_sample) s = 0;
                } else {
                    // The remaining version 1 entries have their stated size dropped, whatever it
                    // was. For compressed sound it stays unknown; for PCM the table of codes below
                    // can still supply it.
                    s = 0;
                }
            }
        } else if (v == 2) {
            // Version 2 keeps old-looking values in the fields the earlier versions used and puts
            // the real ones after them: the rate as a 64-bit float, channels and sample size as
            // 32-bit numbers, and the flags that give Create_Pcm_Parsers the byte order and sign.
            double rate = 0;
            Skip_UInt16_BE("Reserved (0x0003)");
            Skip_UInt16_BE("Reserved (0x0010)");
            Skip_UInt16_BE("Reserved (0xFFFE)");
            Skip_UInt16_BE("Reserved (0x0000)");
            Skip_UInt32_BE("Reserved (0x00010000)");
            Skip_UInt32_BE("Size of Struct");
            Read_Float64_BE(rate, "Sample rate");
            Read_UInt32_BE(c, "Number of channels");
            Skip_UInt32_BE("Reserved (0x7F000000)");
            Read_UInt32_BE(s, "Sample size");
            Read_UInt32_BE(f, "Flags");
            Skip_UInt32_BE("Bytes per packet");
            Skip_UInt32_BE("Frames per packet");
            const std::int64_t rounded = vosk::Round_Float64_To_Int64(rate, true);
            // A rate that does not fit 32 bits, or is not above 0 after rounding, becomes 0, so a
            // meaningless number is neither stored nor passed to a parser.
            r = rounded > 0 && rounded <= 0xFFFFFFFF ? static_cast<std::uint32_t>(rounded) : 0;
        } else {
            // The layout of any other version is not known, so the rest is consumed and the method
            // ends before a parser is made or a field is filled.
            Skip_Box_Rest("Unknown");
            return;
        }
    } else {
        // Both forms take 8 bytes, so the fields after them lie at the same offsets whichever
        // version the description has.
        if (Stsd_Iref_Version == 0) {
            Skip_UInt32_BE("reserved (0)");
            Skip_UInt32_BE("reserved (0)");
        } else {
            Skip_UInt16_BE("entry_version (1)");
            Skip_UInt16_BE("reserved (0)");
            Skip_UInt32_BE("reserved (0)");
        }
        std::uint16_t channels = 0, size = 0, rate = 0;
        Read_UInt16_BE(channels, Stsd_Iref_Version == 1 ? "channelcount" : "channelcount (2)");
        Read_UInt16_BE(size, "samplesize (16)");
        Skip_UInt16_BE("pre_defined (0)");
        Skip_UInt16_BE("reserved (0)");
        // The rate is a 16.16 fixed-point number. Its upper half is read as the whole rate, 48000
        // being 0xBB80, and the lower half is skipped as the fraction.
        Read_UInt16_BE(rate, "samplerate");
        Skip_UInt16_BE("samplerate (0)");
        r = rate;
        // The fixed 2 channels and 16 bits of an ISO entry describe nothing.
        if (Stsd_Iref_Version == 1 || format == u"PCM" || format == u"Auro-Cx") {
            c = channels;
            s = size;
        }
        // The count stays 0 when the entry's channel number was not taken above, so the fixed
        // value 2 of an ordinary ISO entry is not passed on as if it were real.
        Audio_Channel_Count = static_cast<std::uint16_t>(c);
    }

    if (s == 0 && format == u"PCM") {
        static constexpr std::pair<std::uint32_t, std::uint32_t> Pcm_Sizes[] = {
            {Four_CC("twos"), 16}, {Four_CC("sowt"), 16}, {Four_CC("NONE"), 16}, {Four_CC("in24"), 24},
            {Four_CC("in32"), 32}, {Four_CC("fl32"), 32}, {Four_CC("fl64"), 64}, {Four_CC("raw "), 8}};
        // The sizes are a fallback for PCM whose entry gave none or was contradicted above: "in24"
        // gives 24, "fl64" gives 64. A code that is not in the table leaves the size at 0.
        for (const auto& [pcm_code, bits] : Pcm_Sizes)
            if (code == pcm_code) s = bits;
    }
    if (Stsd_Entry_Index != 0 || !Is_Element_Usable()) return;

    Mpeg4_Track& track = Track(Track_ID_Current);
    if (format != u"PCM" && frames_per_packet > 1 && packet_bytes != 0) {
        // Kept for compressed sound packed in groups of samples, where one sample of the table is
        // not one packet. With 34 bytes for one channel, a frame size of 0 and 2 channels, the
        // packet of all channels is 68 bytes. PCM is left out because Create_Pcm_Parsers works out
        // its own sample size.
        track.Frames_Per_Packet = frames_per_packet;
        track.Bytes_Per_Packet_All_Channels = packet_bytes;
    }
    if (code == Four_CC("samr")) {
        // AMR narrowband is 8 kHz mono by definition, so these values replace whatever the entry
        // states.
        r = 8000;
        c = 1;
    }
    // A rate of 1 is no real sampling rate; the time scale of the track's media is taken in its
    // place.
    if (code == Four_CC("lpcm") && r == 1) r = track.Media_Time_Scale;

    const std::uint64_t a = Last_Stream_Position;
    const bool ms_code = (code >> 16) == 0x6D73; // "ms" and a WAVE format tag
    // With a code of 0x6D730055 the lower half, 0x0055, is a WAVE format tag. It has to be looked
    // up in the RIFF table, since the MPEG-4 table is keyed by four-character codes.
    if (ms_code) {
        vosk::WideString tag;
        tag.Format_Int16u(static_cast<std::uint16_t>(code & 0xFFFF), 16);
        Apply_CodecID_Table(tag, StreamKind::Audio, a, Global_Config::Container_Riff, StreamKind::Audio);
        Fill_Field_By_Name(StreamKind::Audio, a, "Codec", tag, true);
        Fill_Field_By_Name(StreamKind::Audio, a, "Codec/CC", tag, true);
    } else {
        Apply_CodecID_Table(code_text, StreamKind::Audio, a, Global_Config::Container_Mpeg4, StreamKind::Audio);
        if (code == Four_CC("raw "))
            Fill_Field_By_Name(StreamKind::Audio, a, "Codec", u"PCM", true);
        else
            Fill_Field_By_Name(StreamKind::Audio, a, "Codec", code_text);
        Fill_Field_By_Name(StreamKind::Audio, a, "Codec/CC", code_text, true);
    }
    if (code == Four_CC("drms")) Fill_Field_By_Name(StreamKind::Audio, a, "Encryption", u"iTunes");
    if (code == Four_CC("enca")) Fill_Field_By_Name(StreamKind::Audio, a, "Encryption", u"Encrypted");

    if (format == u"AMR") {
        // The AMR parser describes the track from its code alone, fed nothing.
        if (std::unique_ptr<File__Analyze> amr = Make_Amr_Parser(code_text)) {
            Start_And_Finish_Sub_Parser(amr.get());
            // The result is merged into the track's existing stream, and only if the parser made
            // an audio stream; otherwise the entry's own fields stand.
            if (amr->Count_Streams(StreamKind::Audio) != 0) Import_Stream(*amr, StreamKind::Audio, 0, a);
        }
    }
    if (format == u"ADPCM") {
        // The ADPCM parser describes the track from its code alone, fed nothing.
        if (std::unique_ptr<File__Analyze> adpcm = Make_Adpcm_Parser(code_text)) {
            Start_And_Finish_Sub_Parser(adpcm.get());
            if (adpcm->Count_Streams(StreamKind::Audio) != 0) Import_Stream(*adpcm, StreamKind::Audio, 0, a);
        }
        track.Is_Pcm = true;
    }
    if (code == Four_CC("mp4a") && (v == 1 || v == 2)) {
        // Raw access units, which the decoder configuration (when one follows) sets up; until then an LC stream
        // at the entry's rate.
        if (auto aac = Make_Aac_Parser(2, 0)) {
            // Block mode and configuration are set before the parser joins the track, since
            // Start_Track_Parsers runs over the list further down.
            aac->Blocks_Are_Whole = true;
            Set_Aac_Audio_Config(*aac, r, 2, false, false);
            track.Parsers.push_back(std::move(aac));
        }
    }
    if (format == u"PCM") Create_Pcm_Parsers(track, code_text, v, c, s, r, f);
    if (format == u"MPEG Audio")
        if (auto parser = Make_Mpega_Parser(false)) track.Parsers.push_back(std::move(parser));
    if (format == u"MPEG-H 3D Audio") track.Parsers.push_back(Make_Mpegh3da_Parser());
    if (code == Four_CC("owma")) Read_Wave_Format_Block(track, a);
    if (track.Parsers.empty() && Global_Config::Instance().Get_Demux() != 0)
        track.Parsers.push_back(std::make_unique<File__Analyze>());
    // Runs after the branches above have added their parsers, so that they are all started in one
    // pass.
    Start_Track_Parsers(track);

    if (c != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, a, "Channel(s)", c, 10, true);
    // A size found by the codec table or by an imported stream is more precise than the entry's,
    // so the entry fills the field only while it is empty. For "mp4a" and for codes with a WAVE
    // tag the stated size is not used at all.
    if (s != 0 && code != Four_CC("mp4a") && !ms_code &&
        Query_Field_By_Name_Ref(StreamKind::Audio, a, "BitDepth").empty())
        Fill_Field_By_Name_UInt32(StreamKind::Audio, a, "BitDepth", s, 10, true);
    if (r != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, a, "SamplingRate", r, 10, true);

    // A box needs at least its 8-byte header, so more than 8 bytes are read as child boxes and a
    // shorter tail is skipped. The comparison before the subtraction keeps it from wrapping when
    // the fields ran past the end of the entry.
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    if (left > 8)
        Mark_Element_As_Container();
    else if (left != 0)
        Skip_Box_Rest("Unknown");
}

// The parsers of a PCM track: a channel pairing of two mono tracks, the SMPTE ST 337 burst search of a stereo pair
// and of interleaved channels at 48 kHz, and the PCM description, which takes the track when none finds bursts.
void File_Mpeg4::Create_Pcm_Parsers(Mpeg4_Track& track, const vosk::WideString& code_text, std::uint16_t version,
                                    std::uint32_t c, std::uint32_t s, std::uint32_t r, std::uint32_t flags) {
    // The bytes of one sample across all channels: 24 bits in 2 channels give 6. An unknown size
    // or channel count makes it 0. The product is formed in 64 bits because both factors come from
    // the file.
    track.Sample_Size_Multiplier = std::uint64_t{s} * c / 8;
    track.Is_Pcm_Track = true;
    const bool unpacketize = Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize();
    // Version 2 says its byte order and sign in its flags (bit 0 float, bit 1 big-endian, bit 2 signed); the
    // older versions in their code, of which only "sowt" and "raw " are not big-endian.
    char endianness = 'L';
    char sign = 'S';
    if (version == 2) {
        endianness = (flags & 2) ? 'B' : 'L';
        sign = (flags & 4) ? 'S' : 'U';
    } else if (code_text != u"sowt" && code_text != u"raw ") {
        endianness = 'B';
    }

    const std::uint64_t audio_position = Last_Stream_Position;
    const auto previous = Tracks.find(Track_ID_Current - 1);
    // Two mono tracks form a pair when their track IDs follow each other: the first marks itself
    // with Channel_Group_First, and the next one finds that mark here under its own ID less one.
    const bool previous_first = previous != Tracks.end() && previous->second.Channel_Group_First;
    if ((c == 1 && audio_position % 2 == 0) || previous_first) {
        std::unique_ptr<File__Analyze> grouping;
        // Values that do not fit the 16-bit parameters are handled differently: a rate such as
        // 96000 becomes 0, unknown, while a sample size is cut to the maximum.
        const std::uint16_t rate16 = r <= 0xFFFF ? static_cast<std::uint16_t>(r) : 0;
        const auto bits = static_cast<std::uint16_t>(std::min<std::uint32_t>(s, 0xFFFF));
        if (audio_position % 2 == 1 && previous != Tracks.end() && !previous->second.Parsers.empty()) {
            // The second track's parser is linked to the first one's through a plain pointer, and
            // the first track goes on owning it. The front of the list is used because the pairing
            // parser is pushed there before the others in this method, so that order must stay.
            grouping = Make_ChannelGrouping_Parser(true, previous->second.Parsers.front().get(), Track_ID_Current - 1,
                                                   2, bits, static_cast<std::uint8_t>(endianness), rate16);
        } else {
            grouping =
                Make_ChannelGrouping_Parser(false, nullptr, 0, 2, bits, static_cast<std::uint8_t>(endianness), rate16);
            track.Channel_Group_First = true;
        }
        if (grouping) track.Parsers.push_back(std::move(grouping));
    }
    // The limit of 32 bits also guarantees that the size fits the 8-bit field below. A stereo
    // track meets this condition and the next one, so it gets both the burst search on the pair
    // and the channel splitting.
    if (c == 2 && s <= 32 && r == 48000) {
        auto bursts = std::make_unique<File_SmpteSt0337>();
        bursts->Container_Bits = static_cast<std::uint8_t>(s);
        // For the older versions the byte order is left as the parser has it; an "enda" box may
        // set it afterwards.
        if (version == 2) bursts->Endianness_Code = (flags & 2) ? 'B' : 'L';
        bursts->Must_Continue = true;
        if (unpacketize) bursts->Demux_Level_Mask = 2;
        track.Parsers.push_back(std::move(bursts));
    }
    if (c >= 2 && c <= 0xFF && s <= 32 && r == 48000) {
        auto splitting = std::make_unique<File_ChannelSplitting>();
        splitting->Bit_Depth = static_cast<std::uint8_t>(s);
        splitting->Endianness_Code = endianness;
        // The float bit of version 2 wins over the signed bit, because a float sample is not
        // described as signed or unsigned.
        splitting->Sign_Code = (version == 2 && (flags & 1)) ? 'F' : sign;
        splitting->Codec_Text = code_text;
        splitting->Channel_Count = static_cast<std::uint8_t>(c);
        splitting->Sampling_Rate = 48000;
        splitting->Must_Continue = true;
        if (unpacketize) splitting->Demux_Level_Mask = 2;
        track.Parsers.push_back(std::move(splitting));
    }
    auto pcm = std::make_unique<File_Pcm>();
    // A channel count or sample size above 255 does not fit the 8-bit field and is given as 0,
    // where a plain cast would turn 256 channels into 0 but 258 into 2.
    pcm->Channel_Count = c <= 0xFF ? static_cast<std::uint8_t>(c) : 0;
    pcm->Sampling_Rate = r;
    pcm->Bit_Depth = s <= 0xFF ? static_cast<std::uint8_t>(s) : 0;
    pcm->Sign_Code = 'S';
    // Only version 2 gives this parser an explicit sign and, for integers, a byte order. For the
    // older versions it gets the code text, and possibly the value of an "enda" box.
    if (version == 2) {
        if (flags & 1) {
            pcm->Sign_Code = 'F';
        } else {
            pcm->Endianness_Code = endianness;
            pcm->Sign_Code = sign;
        }
    }
    pcm->Codec_Text = code_text;
    if (unpacketize) {
        pcm->Demux_Unpacketize = true;
        pcm->Demux_Level_Mask = 2;
    }
    track.Parsers.push_back(std::move(pcm));
    // Box_enda looks for this mark before it changes the byte order of the track's parsers.
    track.Is_Pcm = true;
    track.Demux_Flags = 4;
}

// Reads the little-endian WAVE format block that ends an "owma" entry: 18 fixed bytes (2 + 2 + 4 +
// 4 + 2 + 2 + 2), then as many extra bytes as the last field says. It fills the stream from the
// block, may add an MPEG audio parser by the tag, and passes the whole block on as decoder set-up
// data.
void File_Mpeg4::Read_Wave_Format_Block(Mpeg4_Track& track, std::uint64_t a) {
    std::uint16_t tag = 0, channels = 0, bits = 0, extra = 0;
    std::uint32_t rate = 0, bytes_per_second = 0;
    Read_UInt16_LE(tag, "Codec ID");
    Read_UInt16_LE(channels, "Number of Channels");
    Read_UInt32_LE(rate, "Samples Per Second");
    Read_UInt32_LE(bytes_per_second, "Average Number of Bytes Per Second");
    Skip_UInt16_LE("Block Alignment");
    Read_UInt16_LE(bits, "Bits / Sample");
    Read_UInt16_LE(extra, "Codec Specific Data Size");
    if (!Is_Element_Usable()) return;

    vosk::WideString tag_text;
    tag_text.Format_Int16u(tag, 16);
    Apply_CodecID_Table(tag_text, StreamKind::Audio, a, Global_Config::Container_Riff, StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, a, "Codec", tag_text);
    Fill_Field_By_Name(StreamKind::Audio, a, "Codec/CC", tag_text);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, a, "Channel(s)", channels, 10, true);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, a, "SamplingRate", rate, 10, true);
    // The block gives bytes per second: 16000 becomes 128000 bits per second. The product is
    // 64-bit because eight times a large 32-bit value would overflow.
    Fill_Field_By_Name_UInt64(StreamKind::Audio, a, "BitRate", std::uint64_t{bytes_per_second} * 8, 10, true);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, a, "BitDepth", bits, 10, true);
    if (Global_Config::Instance().Get_Codec_Info_By_Container(StreamKind::Audio, Global_Config::Container_Riff,
                                                              tag_text, 1) == u"MPEG Audio")
        if (auto parser = Make_Mpega_Parser(false)) track.Parsers.push_back(std::move(parser));

    if (extra != 0) {
        Push_Element_Named("Codec Specific Data");
        std::uint64_t rest = extra;
        // For this tag the first 10 extra bytes have a known layout (4 + 2 + 4). A shorter area is
        // skipped as a whole, so that the reads cannot go past the size the block declares.
        if (tag == 0x0161 && rest >= 10) {
            Skip_UInt32_LE("SamplesPerBlock");
            Skip_UInt16_LE("EncodeOptions");
            Skip_UInt32_LE("SuperBlockAlign");
            rest -= 10;
        }
        if (rest != 0) Skip_Bytes(rest, "Unknown");
        Pop_Element();
    }
    // The extra size comes from the file, so this test must come before the pointer below is
    // formed: it stops when the bytes the block promises could not be read.
    if (!Is_Element_Usable()) return;

    // The format block with its extra bytes is what a decoder is set up with.
    const std::uint64_t block_size = std::uint64_t{extra} + 18;
    // The read position now stands just after the extra bytes, so going back by 18 plus their
    // number lands on the format tag. With 10 extra bytes the block is 28 bytes long. Any read
    // added in between would shift this start.
    const std::uint8_t* block = Buffer_Data + Buffer_Cursor + Element_Read_Offset - block_size;
    if (Per_File_Config && Per_File_Config->Get_File_Demux_InitData()) {
        Fill_Field_By_Name_String(StreamKind::Audio, a, "Demux_InitBytes",
                                  vosk::Encode_Base64(std::string(reinterpret_cast<const char*>(block),
                                                                  static_cast<std::size_t>(block_size))));
        Set_Field_Options(StreamKind::Audio, a, "Demux_InitBytes", "N NT");
    } else {
        Demux_Level_Mask = 2;
        Emit_Demux_Event(block, block_size, 2);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Children of the "wave" box of a QuickTime sound description

namespace {

// A WAVE format tag as a codec text: upper-case hexadecimal.
vosk::WideString Wave_Tag_Text(std::uint16_t tag) {
    vosk::WideString text;
    text.Format_Int16u(tag, 16);
    return text;
}

} // namespace

// Reads the format of the sound named inside the "wave" box and puts it in place of the code the
// entry itself gave. Either a plain four-character code or "ms" with a WAVE tag is accepted, and
// each is looked up in its own codec table.
void File_Mpeg4::Box_wave_frma() {
    Label_Element("Data format");
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    std::uint16_t first = 0;
    Peek_UInt16_BE(first);
    vosk::WideString text;
    std::size_t family = Global_Config::Container_Mpeg4;
    bool apply = true;
    if (first == 0x6D73) { // "ms" and a WAVE format tag
        std::uint16_t tag = 0;
        Skip_CharCode2("Codec_MS");
        Read_UInt16_BE(tag, "CC2");
        text = Wave_Tag_Text(tag);
        family = Global_Config::Container_Riff;
    } else {
        std::uint32_t code = 0;
        Read_CharCode4(code, "Codec");
        text = vosk::WideString().Format_Code4(code);
        // "mp4a" is not applied to the CodecID, so the one already stored stays; the Codec fields
        // below are still set to it.
        apply = code != Four_CC("mp4a");
    }
    // Box_stsd_xxxx has already counted the entry by the time its child boxes are read, so the
    // index is 1 for children of the first entry. That is why the limit is 1 here and not 0 as in
    // the entry methods.
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    // The old CodecID is cleared first so that the table lookup writes into an empty field. When
    // the text is already the same nothing is touched, which keeps what the first lookup filled.
    if (apply && Query_Field_By_Name_Ref(kind, position, "CodecID") != text) {
        Clear_Field_By_Name(kind, position, "CodecID");
        Apply_CodecID_Table(text, kind, position, family);
    }
    Fill_Field_By_Name(kind, position, "Codec", text, true);
    Fill_Field_By_Name(kind, position, "Codec/CC", text, true);
}

// Corrects the byte order of PCM parsers created from the entry. It works because the entry's
// parsers exist before its child boxes are read.
void File_Mpeg4::Box_enda() {
    Label_Element("Endianness");
    std::uint16_t value = 0;
    Read_UInt16_BE(value, "Endianness");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    const auto found = Tracks.find(Track_ID_Current);
    // find is used so that an unknown track ID is not added to the map. Is_Pcm is set for ADPCM as
    // well; the casts below fail for parsers of other types, which leaves those unchanged.
    if (found == Tracks.end() || !found->second.Is_Pcm) return;
    const char endianness = value != 0 ? 'L' : 'B';
    // The track may hold up to four sorts of PCM parser at once, and each must hear of the new
    // order, since it is not yet known which of them will take the track.
    for (const auto& parser : found->second.Parsers) {
        if (auto* pcm = dynamic_cast<File_Pcm*>(parser.get())) pcm->Endianness_Code = endianness;
        if (auto* splitting = dynamic_cast<File_ChannelSplitting*>(parser.get()))
            splitting->Endianness_Code = endianness;
        if (auto* bursts = dynamic_cast<File_SmpteSt0337*>(parser.get())) bursts->Endianness_Code = endianness;
        if (auto* grouping = dynamic_cast<File_ChannelGrouping*>(parser.get())) grouping->Endianness_Code = endianness;
    }
}

void File_Mpeg4::Box_samr() {
    Label_Element("AMR decode config");
    std::uint32_t vendor = 0;
    std::uint8_t version = 0;
    Read_CharCode4(vendor, "Encoder vendor");
    Read_UInt8(version, "Encoder version");
    // The rest is consumed before the entry test, so the box is read to its end for later entries
    // too.
    Skip_Box_Rest("Unknown");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Encoder_Vendor(kind, position, vendor, version);
}

void File_Mpeg4::Box_srcq() {
    Label_Element("Source Quality");
    Skip_UInt32_BE("Source Quality");
}

void File_Mpeg4::Box_acbf() {
    Label_Element("Audio Bitrate Control Mode");
    Skip_UInt32_BE("Bit Rate Control Mode");
}

void File_Mpeg4::Box_wave_xxxx() {
    // Only "ms" and a WAVE format tag carries a format block; other codes are left unread.
    if ((static_cast<std::uint32_t>(Current_Element_Code) >> 16) != 0x6D73) return;
    // This is the WAVE format block again, but here its fixed part is 16 bytes and the extra-size
    // field after it is optional. The average rate goes to BitRate_Nominal, unlike in
    // Read_Wave_Format_Block, which fills BitRate.
    Label_Element("Microsoft Audio");
    std::uint16_t channels = 0;
    std::uint32_t rate = 0, bytes_per_second = 0;
    Skip_UInt16_LE("FormatTag");
    Read_UInt16_LE(channels, "Channels");
    Read_UInt32_LE(rate, "SamplesPerSec");
    Read_UInt32_LE(bytes_per_second, "AvgBytesPerSec");
    Skip_UInt16_LE("BlockAlign");
    Skip_UInt16_LE("BitsPerSample");
    if (Is_Element_Usable()) {
        const StreamKind kind = Last_Stream_Kind;
        const std::uint64_t position = Last_Stream_Position;
        // Writers of this block count the 5.1 layout's low-frequency channel out.
        Fill_Field_By_Name_UInt16(kind, position, "Channel(s)", channels == 5 ? 6 : channels, 10, true);
        Fill_Field_By_Name_UInt32(kind, position, "SamplingRate", rate, 10, true);
        Fill_Field_By_Name_UInt64(kind, position, "BitRate_Nominal", std::uint64_t{bytes_per_second} * 8, 10, true);
    }
    // The block may end after BitsPerSample; the size of the extra bytes is read only when its two
    // bytes are there, so a short block is not reported as broken.
    if (Element_Read_Offset + 2 <= Element_Data_Size) {
        std::uint16_t extra = 0;
        Read_UInt16_LE(extra, "cbSize");
        if (extra != 0) Skip_Bytes(extra, "Unknown");
    }
}

// Chooses the parser of a caption or subtitle track by the codec table's format. It reads no
// text-specific fields itself: what is left after the common start is treated as child boxes when
// it is longer than one box header.
void File_Mpeg4::Parse_Sample_Entry_Text() {
    Label_Element("Text");
    if (Stsd_Entry_Index != 0 || !Is_Element_Usable()) return;
    const vosk::WideString code_text =
        vosk::WideString().Format_Code4(static_cast<std::uint32_t>(Current_Element_Code));
    Apply_CodecID_Table(code_text, StreamKind::Text, Last_Stream_Position, Global_Config::Container_Mpeg4,
                        StreamKind::Text);
    Mpeg4_Track& track = Track(Track_ID_Current);
    const vosk::WideString& format = Global_Config::Instance().Get_Codec_Info_By_Container(
        StreamKind::Text, Global_Config::Container_Mpeg4, code_text, 1);
    if (format == u"EIA-608") {
        // Each sample is a series of caption data boxes.
        track.Parsers.push_back(std::make_unique<File_Mpeg4>());
        // Marked for both caption formats whether or not a parser was made. TTML tracks are not
        // marked.
        track.Needs_All_Samples = true;
    } else if (format == u"EIA-708") {
        // Each sample is a "ccdp" box around one caption distribution packet (the Final Cut form).
        if (auto cdp = Make_Cdp_Parser(true, static_cast<double>(16.0F / 9.0F)))
            track.Parsers.push_back(std::move(cdp));
        track.Needs_All_Samples = true;
    } else if (format == u"TTML") {
        // Each sample is one TTML document.
        if (auto ttml = Make_Ttml_Parser()) track.Parsers.push_back(std::move(ttml));
    }
    if (track.Parsers.empty() && Global_Config::Instance().Get_Demux() != 0)
        track.Parsers.push_back(std::make_unique<File__Analyze>());
    Start_Track_Parsers(track);
    if (Element_Data_Size > Element_Read_Offset && Element_Data_Size - Element_Read_Offset > 8)
        Mark_Element_As_Container();
}

// Handles entries that are not video, audio or text, with the MIME type read from a "mett" entry
// or an empty string. A later entry is left unread apart from its label.
void File_Mpeg4::Parse_Sample_Entry_Other(const std::string& mime_format) {
    if (Current_Element_Code == Four_CC("mp4s")) Label_Element("Stream");
    if (Stsd_Entry_Index != 0) return;
    if (Current_Element_Code != 0) {
        const vosk::WideString code_text =
            vosk::WideString().Format_Code4(static_cast<std::uint32_t>(Current_Element_Code));
        Apply_CodecID_Table(code_text, Last_Stream_Kind, Last_Stream_Position, Global_Config::Container_Mpeg4,
                            Last_Stream_Kind);
        if (!mime_format.empty()) {
            // The MIME type is appended after the table lookup has filled the CodecID: a CodecID
            // of "mett" with the type "text/plain" becomes "mett-text/plain". The last argument
            // makes the longer value replace the first one.
            vosk::WideString value = Query_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "CodecID");
            vosk::WideString mime;
            mime.Decode_Utf8(mime_format);
            value += u'-';
            value += mime;
            Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "CodecID", value, true);
        }
    }
    if (!Is_Element_Usable()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // The parser is added only to a track without one, and the demux flag is set only when the
    // maker gave a parser, so an "rtmd" track without it stays as it was.
    if (track.Parsers.empty() && Current_Element_Code == Four_CC("rtmd")) {
        // Each sample is one real-time metadata packet: the camera's acquisition metadata as MXF sets.
        std::unique_ptr<File__Analyze> parser = Make_Mxf_Rtmd_Parser();
        if (parser) {
            track.Parsers.push_back(std::move(parser));
            track.Demux_Flags = 4;
        }
    }
    Start_Track_Parsers(track);
    Read_Sample_Entry_Rest();
}

// Starts the track's parsers under the track's ID instead of the entry's code, because the element
// code becomes part of a sub-parser's stream-identifier path. The saved code must come back
// afterwards, as the caller is still reading the entry.
void File_Mpeg4::Start_Track_Parsers(Mpeg4_Track& track) {
    const std::uint64_t code = Current_Element_Code;
    Current_Element_Code = Track_ID_Current;
    // A parser that has already been accepted is passed over, so calling this again for a track
    // does not start it twice.
    for (auto& parser : track.Parsers)
        if (!parser->Is_Accepted()) Start_Sub_Parser(parser.get());
    Current_Element_Code = code;
    // Requested even for a track with no parser.
    Media_Data_Wanted = true;
}

// Decides what follows the fixed fields by looking at the next 8 bytes without consuming them:
// four code bytes after a 32-bit size mean child boxes, and the entry is then opened as a
// container. Anything else, including a tail of 1 to 7 bytes, is read as descriptors.
void File_Mpeg4::Read_Sample_Entry_Rest() {
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    if (left >= 8) {
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        if (Is_Code_Byte(bytes[4]) && Is_Code_Byte(bytes[5]) && Is_Code_Byte(bytes[6]) && Is_Code_Byte(bytes[7])) {
            Mark_Element_As_Container();
            return;
        }
    }
    if (left != 0) Parse_Descriptors_Rest();
}

} // namespace orbicle

namespace orbicle {

// ---------------------------------------------------------------------------------------------------------------
// Time-code sample entry (QuickTime File Format, "Timecode sample description")

void File_Mpeg4::Box_stsd_tmcd() {
    // The time-code description fills a stream of its own and sets up a File_Mpeg4_TimeCode parser
    // with the rate, the flags and the edit of the track. A second entry in the same track can at
    // most add its frame rate.
    Mpeg4_Track& track = Track(Track_ID_Current);
    // A track whose parsers come from another sort of entry is skipped. After this test the list
    // is empty unless a time-code entry was read before, so the parser added at the end is the
    // first one, where Update_TimeCode_Parser looks for it.
    if (!track.Parsers.empty() && !track.TimeCode) {
        Skip_Box_Rest("Data (time code with other sample descriptions in the same track is not supported)");
        return;
    }
    Label_Element("TimeCode");
    if (Last_Stream_Kind != StreamKind::Other) {
        Create_Stream(StreamKind::Other);
        Fill_Field_By_Name(StreamKind::Other, Last_Stream_Position, "Type", u"Time code");
        Fill_Field_By_Name(StreamKind::Other, Last_Stream_Position, "Format", u"QuickTime TC");
        track.Stream_Kind = StreamKind::Other;
        track.Stream_Pos = Last_Stream_Position;
    }

    auto info = std::make_unique<Mpeg4_TimeCode_Info>();
    std::uint32_t flags = 0;
    Skip_UInt32_BE("Reserved");
    Skip_UInt16_BE("Reserved");
    Skip_UInt16_BE("Data reference index");
    Skip_UInt32_BE("Reserved");
    Read_UInt32_BE(flags, "Flags (timecode)");
    Skip_Flag_Bit(flags, 0, "Drop frame");
    Skip_Flag_Bit(flags, 1, "24 hour max ");
    Skip_Flag_Bit(flags, 2, "Negative times OK");
    Skip_Flag_Bit(flags, 3, "Counter");
    Read_UInt32_BE(info->Time_Scale, "Time scale");
    Read_UInt32_BE(info->Frame_Duration, "Frame duration");
    std::uint8_t frames = 0;
    Read_UInt8(frames, "Number of frames");
    // One reserved byte, or three when a child box follows them (writers disagree): three when the size of a box
    // would start after them and fit in what is left.
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    bool three = left == 3;
    // Seven bytes are 3 reserved and the 4 of a box size. With 23 left and a size of 20 read
    // there, 20 + 3 fits and three bytes are skipped. If one reserved byte comes before a 20-byte
    // "name" box, the same place reads as 0x00146E61, far more than is left, so one byte is
    // skipped.
    if (!three && left >= 7 && Is_Element_Usable()) {
        const std::uint8_t* at = Buffer_Data + Buffer_Cursor + Element_Read_Offset + 3;
        const std::uint64_t child = vosk::Read_UInt32_BE(at);
        three = child >= 8 && child + 3 <= left;
    }
    if (three)
        Skip_UInt24_BE("Reserved");
    else
        Skip_UInt8("Reserved");
    ++Stsd_Entry_Index;
    if (!Is_Element_Usable()) return;

    info->Drop_Frame = (flags & 1) != 0;
    info->Hours_24_Max = (flags & 2) != 0;
    info->Negative_Times = (flags & 4) != 0;
    // Writers that meant 25 frames per second with a frame duration of 100.
    if (info->Time_Scale == 25 && info->Frame_Duration == 100) info->Time_Scale = 2500;

    const StreamKind kind = track.Stream_Kind;
    const std::uint64_t position = track.Stream_Pos;
    // Only the rate is compared. The new description is dropped on return, so the parser and the
    // values kept for the track remain those of the first entry.
    if (track.TimeCode) {
        // A second entry in the same track: its rate, when another, is told; the first entry stays.
        if (info->Frame_Duration != 0 &&
            (info->Time_Scale != track.TimeCode->Time_Scale || info->Frame_Duration != track.TimeCode->Frame_Duration))
            Fill_Field_By_Name_Float(kind, position, "FrameRate",
                                     static_cast<double>(info->Time_Scale) / info->Frame_Duration, 3);
        return;
    }
    if (info->Frame_Duration != 0)
        Fill_Field_By_Name_Float(kind, position, "FrameRate",
                                 static_cast<double>(info->Time_Scale) / info->Frame_Duration, 3);

    auto parser = std::make_unique<File_Mpeg4_TimeCode>();
    // The element code stays the entry's: the parser's stream-identifier path ends with it.
    Start_Sub_Parser(parser.get());
    Priority_Track_IDs.push_back(Track_ID_Current);
    track.Is_Priority = true;

    parser->Number_Of_Frames = frames;
    // Both divisors are tested first, as either may be 0 in the file. Half the duration is added
    // to round the rate: for 30000 / 1001, (500 + 30000) / 1001 is 30, and 30 frames give a
    // multiplier of 1. A result of 0, such as rate 25 over 30 frames, leaves the parser's own
    // value.
    if (info->Frame_Duration != 0 && frames != 0) {
        // The track's rounded frame rate over the time code's: 2 for a 25-frame time code on 50 frames a second.
        const std::uint64_t multiplier =
            (static_cast<std::uint64_t>(info->Frame_Duration) / 2 + info->Time_Scale) / info->Frame_Duration / frames;
        // A time code faster than its track counts one frame per frame.
        if (multiplier != 0) parser->Frame_Multiplier = multiplier;
    }
    parser->Drop_Frame = info->Drop_Frame;
    parser->Negative_Times = info->Negative_Times;
    parser->Frame_Duration = info->Frame_Duration;
    parser->Time_Scale = info->Time_Scale;

    // The divisor that turns media time units into time-code frames. With both scales at 30000 and
    // a duration of 1001, a media time of 2002 gives 30000 * 2002 / 30030000 = 2 frames. It is 0
    // when a scale or duration is missing, and the edits are then not applied.
    const std::uint64_t d = static_cast<std::uint64_t>(track.Media_Time_Scale) * info->Frame_Duration;
    if (d != 0) {
        for (const Mpeg4_Edit& edit : track.Edit_List) {
            // All ones, in 32 or 64 bits, is a media time of -1, which marks an empty edit with no
            // media behind it. The first edit that is not empty is used and the loop ends there.
            if (edit.Media_Time == 0xFFFFFFFF || edit.Media_Time == 0xFFFFFFFFFFFFFFFF) continue;
            // 128-bit products: the values come from the file.
            const auto scaled = [&](std::uint64_t value) {
                const unsigned __int128 product = static_cast<unsigned __int128>(info->Time_Scale) * value / d;
                // A result too large for 64 bits is held at one below the maximum, so it is
                // neither cut to a small number nor turned into the all-ones mark of an empty
                // edit.
                return product > 0xFFFFFFFFFFFFFFFE ? std::uint64_t{0xFFFFFFFFFFFFFFFE}
                                                    : static_cast<std::uint64_t>(product);
            };
            parser->First_Frame_Offset = scaled(edit.Media_Time);
            parser->Edit_Duration = scaled(edit.Segment_Duration);
            break;
        }
    }
    // Gives the parser an empty table so that the optional holds a value. Update_TimeCode_Parser
    // returns early without one, so this must come before the call below.
    parser->Sample_Durations.emplace();
    track.TimeCode = std::move(info);
    track.Parsers.push_back(std::move(parser));
    // The call needs the description and the parser already stored in the track, hence its place
    // after both moves.
    Update_TimeCode_Parser(track);
    Media_Data_Wanted = true;
}

// Copies durations, time scales and the time-to-sample entries of the track into its time-code
// parser. The values are copies and not references, so this has to be called again when one of
// them is read after the entry. A track without a time code is left alone.
void File_Mpeg4::Update_TimeCode_Parser(Mpeg4_Track& track) {
    if (!track.TimeCode || track.Parsers.empty()) return;
    auto* parser = dynamic_cast<File_Mpeg4_TimeCode*>(track.Parsers.front().get());
    // A time code given by option has no table of its own.
    if (!parser || !parser->Sample_Durations) return;
    parser->Tkhd_Duration = track.Tkhd_Duration;
    parser->Media_Duration = track.Media_Duration;
    parser->Media_Time_Scale = track.Media_Time_Scale;
    parser->Movie_Time_Scale = Movie_Time_Scale;
    parser->Sample_Durations = track.Stts_Entries;
}

void File_Mpeg4::Box_tmcd_name() {
    Label_Element("Name (TimeCode)");
    std::uint16_t size = 0, language = 0;
    Read_UInt16_BE(size, "Size");
    Read_UInt16_BE(language, "Language");
    Trace_FieldInfo_Add_WideString(Language_Code_Text(language));
    std::uint64_t length = size;
    // A control character below 32 in front of the name is not part of it: a size of 5 starting
    // with 0x04 leaves 4 bytes of text. The offset is tested before the buffer is read directly,
    // since nothing else guards that access.
    if (length != 0 && Element_Read_Offset < Element_Data_Size &&
        Buffer_Data[Buffer_Cursor + Element_Read_Offset] < 32) {
        Skip_UInt8("Junk");
        --length;
    }
    vosk::WideString value;
    Read_Text_UTF8(length, value, "Value");
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Title", value);
}

} // namespace orbicle
