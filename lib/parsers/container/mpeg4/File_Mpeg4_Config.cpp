// The boxes of a sample entry that configure the track's parser or describe the picture and the sound: codec
// configuration records (ISO/IEC 14496-15 "avcC", "hvcC"; "av1C", "vpcC" ...), the audio configuration boxes
// ("dac3", "dOps", "dfLa", "esds" ...), the channel layouts ("chan", "chnl", "acxd") and the colour and picture
// geometry boxes ("colr", "pasp", "fiel", "clap", "clli" ...).
//
// A configuration box of the replacing kind ("avcC", "hvcC", "av1C", "av2C", "apvC") destroys the parsers the
// sample entry made (a DV track carrying "avcC" loses its DV parser) and makes the codec's own. Where this build
// has no parser of the codec, its creation point answers null and the track is left without a parser: the stream
// keeps what the boxes filled.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "Base64.h"
#include "Byte_Order.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Hdr_Metadata.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_ChannelSplitting.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/dts/Dts_Helpers.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"
#include "parsers/container/mpeg4/Mpeg4_Channel_Names.h"

#include <bit>
#include <cmath>

namespace orbicle {

namespace {

using vosk::Four_CC;

// The tables and text builders used here return UTF-8 in std::string or plain C strings, while the
// stream fields and the trace take wide strings; this is the bridge between the two.
vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// "ChannelPositions" and "ChannelPositions/String2" texts.
struct Channel_Texts {
    std::string Positions;
    std::string Positions2;
};

// The texts of a DTS channel-layout mask (ETSI TS 102 114, ChannelLayout of the "ddts" box) and of a DTS core
// channel arrangement, shared with the DTS parser.
Channel_Texts Get_Dts_Channel_Texts(std::uint16_t mask) {
    // Both texts come from the same mask with the same two flags, so the long and the short form
    // describe the same speakers. Keep the arguments of the two calls equal.
    return {Build_Dts_Channel_Positions_Text(mask, false, false), Build_Dts_Channel_Positions2_Text(mask, false, false)};
}
Channel_Texts Get_Dts_Core_Channel_Texts(std::uint8_t arrangement) {
    // The arrangement indexes the table directly. A value from 16 up gives a pair of empty texts,
    // which the fill step of Box_ddts leaves out.
    if (arrangement > 15) return {};
    return {Dts_Core_Channel_Table[arrangement].Positions, Dts_Core_Channel_Table[arrangement].Positions2};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Parser replacement and creation

File__Analyze* File_Mpeg4::Replace_Track_Parser(std::unique_ptr<File__Analyze> parser) {
    // The old parsers and the PCM and DV flags go before the null test. A null argument therefore
    // still strips the track, which is what keeps PCM or DV candidates from reading samples of a
    // codec that has no parser here. Raw pointers taken earlier from this track's list are invalid
    // after this call.
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Parsers.clear();
    track.Is_Pcm = false;
    track.Is_Dv = false;
    if (!parser) return nullptr;
    const std::uint64_t code = Current_Element_Code;
    // The sub-parser is started while the current element code holds the track number instead of
    // the box code. The box code has to come back right after, because the rest of this box is
    // still handled under it.
    Current_Element_Code = Track_ID_Current;
    Start_Sub_Parser(parser.get());
    Current_Element_Code = code;
    track.Parsers.push_back(std::move(parser));
    Media_Data_Wanted = true;
    // The track owns the parser. The returned pointer is only for feeding the record now and lasts
    // until the list is next cleared or the parser is erased from it.
    return track.Parsers.back().get();
}

// Unlike Replace_Track_Parser, this one gives way: if the track already has a parser, the new one
// is destroyed on return and the answer is null, so the callers that test it do not feed their
// record. The first box to make a parser wins, and the PCM and DV flags are not touched.
File__Analyze* File_Mpeg4::Add_Audio_Box_Parser(std::unique_ptr<File__Analyze> parser) {
    Mpeg4_Track& track = Track(Track_ID_Current);
    if (!track.Parsers.empty() || !parser) return nullptr;
    Start_Sub_Parser(parser.get());
    track.Parsers.push_back(std::move(parser));
    Media_Data_Wanted = true;
    return track.Parsers.back().get();
}

namespace {

// The whole payload of the current box, for the demux initialisation data.
struct Payload_View {
    const std::uint8_t* Data;
    std::uint64_t Size;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Video configuration boxes

void File_Mpeg4::Box_avcC() {
    Label_Element("AVC decode");
    Note_Configuration_Box();
    std::uint8_t version = 0;
    Read_UInt8(version, "Version");
    // Sample entries after the first are traced but not analysed, so the parser built from the
    // first entry's record is not replaced by one for a later entry.
    if (Stsd_Entry_Index > 1) {
        Skip_Box_Rest("Data not analyzed");
        return;
    }
    // This return comes before Replace_Track_Parser, so a record of another version leaves the
    // parsers of the sample entry in place.
    if (version != 1) {
        Skip_Box_Rest("Data");
        return;
    }
    if (!Is_Element_Usable()) return;
    // The record follows without the version byte read above; the units are length-prefixed after it.
    std::unique_ptr<File__Analyze> avc = Make_Avc_Parser(true, true, true);
    // The demux settings must be made here, while the local pointer still owns the parser: the
    // move into Replace_Track_Parser leaves it null. The track flag and the parser's level are set
    // together so that both sides agree on the demux form.
    if (avc && Per_File_Config && Per_File_Config->Get_File_Demux_Avc_Transcode()) {
        Track(Track_ID_Current).Demux_Flags = 4;
        avc->Demux_Level_Mask = 2;
        avc->Frame_Check_Active = 1;
    }
    File__Analyze* parser = Replace_Track_Parser(std::move(avc));
    // With no parser nothing is fed, and the skip below then consumes the whole record so that the
    // box still shows as read.
    if (parser) Feed_Element_Rest_To_Sub_Parser(parser);
    Skip_Box_Rest("Data");
}

// No version byte is read here, in contrast to Box_avcC: the parser receives the record from its
// first byte and deals with the version itself. There is no test of the sample entry index either,
// so an "hvcC" of a later entry replaces the parser as well.
void File_Mpeg4::Box_stsd_xxxx_hvcC() {
    Label_Element("HEVCDecoderConfigurationRecord");
    Note_Configuration_Box();
    std::unique_ptr<File__Analyze> hevc = Make_Hevc_Hvcc_Parser(Hevc_Record_Origin::Mp4);
    if (hevc && Per_File_Config && Per_File_Config->Get_File_Demux_Hevc_Transcode()) {
        Track(Track_ID_Current).Demux_Flags = 4;
        hevc->Demux_Level_Mask = 2;
        hevc->Frame_Check_Active = 1;
    }
    File__Analyze* parser = Replace_Track_Parser(std::move(hevc));
    if (parser) Feed_Element_Rest_To_Sub_Parser(parser);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_lhvC() {
    Label_Element("LHEVCDecoderConfigurationRecord");
    Note_Configuration_Box();
    Mpeg4_Track& track = Track(Track_ID_Current);
    if (track.Parsers.empty()) {
        Skip_Box_Rest("Data");
        return;
    }
    // The layered record reconfigures the parser the sample entry or an "hvcC" made.
    File__Analyze* parser = track.Parsers.front().get();
    const std::uint64_t code = Current_Element_Code;
    Current_Element_Code = Track_ID_Current;
    Start_Sub_Parser(parser);
    Current_Element_Code = code;
    // This has to stand between the start and the feed. The parser is being reused, and it must
    // know that the next bytes are a layered record before it receives them.
    Set_Hevc_Layered_Config_Record(*parser);
    Media_Data_Wanted = true;
    Feed_Element_Rest_To_Sub_Parser(parser);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_dvcC() {
    Label_Element("Dolby Vision Configuration");
    Note_Configuration_Box();
    Read_DolbyVision_Configuration();
}

// The Dolby Vision configuration record (container form) fills "HDR_Format" and its companions into the current
// video stream.
void File_Mpeg4::Read_DolbyVision_Configuration() {
    Parse_DolbyVision_Configuration(false);
}

// Nothing of the record is interpreted here. The parser gets the payload together with its size,
// and the skip afterwards takes what the feed leaves, or the whole payload if there is no parser.
void File_Mpeg4::Box_av1C() {
    Label_Element("AV1CodecConfigurationRecord");
    Note_Configuration_Box();
    File__Analyze* parser = Replace_Track_Parser(Make_Av1_Parser());
    if (parser) Feed_Config_Record_To_Sub_Parser(parser, Element_Data_Size - Element_Read_Offset);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_av2C() {
    Label_Element("AV2CodecConfigurationRecord");
    Note_Configuration_Box();
    File__Analyze* parser = Replace_Track_Parser(Make_Av2_Parser(true));
    if (parser) Feed_Config_Record_To_Sub_Parser(parser, Element_Data_Size - Element_Read_Offset);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_apvC() {
    Label_Element("APVDecoderConfigurationBox");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    // The version is checked before the box is noted and before the parsers are replaced, so a
    // refused box leaves the track as the sample entry set it up.
    if (!Read_Version_Flags(version, flags, 0)) return;
    Note_Configuration_Box();
    File__Analyze* parser = Replace_Track_Parser(Make_Apv_Parser());
    if (parser) Feed_Config_Record_To_Sub_Parser(parser, Element_Data_Size - Element_Read_Offset);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_vpcC() {
    Label_Element("VPCodecConfigurationBox");
    // Version 1 is the published form of the box (the one muxers write), version 0 its draft; the box is a
    // configuration box of the track whatever its version says.
    Note_Configuration_Box();
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // This box configures the parser that the sample entry made and does not create one. It needs
    // exactly one: with none there is nothing to configure, and with several candidates it would
    // be unclear which of them the record is for.
    if (track.Parsers.size() != 1) {
        Skip_Box_Rest("Data");
        return;
    }
    Start_Sub_Parser(track.Parsers.front().get());
    Feed_Config_Record_To_Sub_Parser(track.Parsers.front().get(), Element_Data_Size - Element_Read_Offset);
    Media_Data_Wanted = true;
}

void File_Mpeg4::Box_glbl() {
    Label_Element("Global");
    Note_Configuration_Box();
    Mpeg4_Track& track = Track(Track_ID_Current);
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    // The muxing mode decides between two paths. For "MXF" a new MPEG video parser is appended
    // beside the parsers already there and takes the payload; otherwise the payload goes out as
    // demux data and then to the existing parsers. The first path returns before the second
    // starts.
    if (kind == StreamKind::Video && Query_Field_By_Name_Ref(kind, position, "MuxingMode") == u"MXF") {
        Fill_Field_By_Name(kind, position, "MuxingMode", vosk::WideString(), true);
        if (auto parser = Make_Mpegv_Parser(true, true)) {
            const std::uint64_t code = Current_Element_Code;
            Current_Element_Code = Track_ID_Current;
            Start_Sub_Parser(parser.get());
            Current_Element_Code = code;
            track.Parsers.push_back(std::move(parser));
            Media_Data_Wanted = true;
            Feed_Element_Rest_To_Sub_Parser(track.Parsers.back().get());
        }
        Skip_Box_Rest("Data");
        return;
    }
    // Both sizes are unsigned, so the comparison guards the subtraction. The demux event is sent
    // before the parsers below are fed, while the read offset still points to the start of the
    // data.
    if (Element_Data_Size > Element_Read_Offset) {
        Demux_Level_Mask = 2;
        Emit_Demux_Event(Buffer_Data + Buffer_Cursor + Element_Read_Offset, Element_Data_Size - Element_Read_Offset, 0);
    }
    // The index moves on only when a parser is kept. Erasing number 1 of three shifts number 2
    // into its place, so the next turn must look at index 1 again or that parser would be passed
    // over. The bytes left are worked out afresh on each turn from the current read offset.
    for (std::size_t i = 0; i < track.Parsers.size();) {
        File__Analyze* parser = track.Parsers[i].get();
        const std::uint64_t left =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        Feed_Config_Record_To_Sub_Parser(parser, left);
        if (parser->Is_Finished())
            track.Parsers.erase(track.Parsers.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    Skip_Box_Rest("Data");
}

// The encoder vendor and version of an AMR or H.263 configuration: library name, version and their texts.
void File_Mpeg4::Fill_Encoder_Vendor(StreamKind kind, std::uint64_t position, std::uint32_t vendor,
                                     std::uint8_t version) {
    const vosk::WideString version_text = vosk::Make_WideString_Int64u(version);
    Fill_Field_By_Name(kind, position, "Encoded_Library_Name", Get_Encoder_Vendor_Name(vendor));
    Fill_Field_By_Name(kind, position, "Encoded_Library_Version", version_text);
    // The name is read back from the stream, not taken from the lookup, so the combined texts
    // agree with what the stream really holds.
    const vosk::WideString name = Query_Field_By_Name(kind, position, "Encoded_Library_Name");
    Fill_Field_By_Name(kind, position, "Encoded_Library", vosk::WideString(name + u' ' + version_text));
    vosk::WideString library = name;
    // A version of 0 is left out of the display text but kept in the plain one. For a vendor name
    // X, version 3 gives "X 3" and "X Revision 3", while version 0 gives "X 0" and just "X".
    if (version != 0) library += u" Revision " + version_text;
    Fill_Field_By_Name(kind, position, "Encoded_Library/String", library, true);
}

void File_Mpeg4::Box_d263() {
    Label_Element("H263SpecificBox");
    std::uint32_t vendor = 0;
    std::uint8_t version = 0, level = 0, profile = 0;
    Read_CharCode4(vendor, "Encoder vendor");
    Read_UInt8(version, "Encoder version");
    Read_UInt8(level, "H263_Level");
    Read_UInt8(profile, "H263_Profile");
    // The reads stand before this test so that the trace shows the fields of later sample entries
    // too; only the first entry fills the stream.
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    vosk::WideString text = profile == 0 ? vosk::WideString(u"BaseLine") : vosk::Make_WideString_Int64u(profile);
    text += u'@';
    text += vosk::WideString().Format_Float32(static_cast<float>(level) / 10, 1);
    Fill_Field_By_Name(kind, position, "Format_Profile", text);
    Fill_Encoder_Vendor(kind, position, vendor, version);
}

void File_Mpeg4::Box_dvc1() {
    Label_Element("VC1SpecificBox");
    std::uint8_t profile = 0, level = 0;
    std::uint32_t frame_rate = 0;
    Begin_BitReading();
    Read_Bits_UInt8(4, profile, "Profile");
    Read_Bits_UInt8(3, level, "Level");
    Skip_Bits_UInt8(1, "reserved");
    // The first byte holds the profile, which decides the layout of what follows. In both branches
    // the level is read a second time and that later value is the one used for the names below. A
    // profile outside these branches ends the bit reading after this one byte.
    if (profile == 0 || profile == 4) {
        Read_Bits_UInt8(3, level, "Level");
        Skip_Bits_UInt8(1, "CBR");
        Skip_Bits_UInt8(4, "Reserved");
        Skip_Bits_UInt32(24, "HRD_Buffer");
        Skip_Bits_UInt32(32, "HRD_Rate");
        Read_Bits_UInt32(32, frame_rate, "FrameRate");
        Skip_Bits_UInt32(32, "Sequence layer");
        End_BitReading();
    } else if (profile == 12) {
        // This branch reads 48 bits after the first byte, so the bit reader stops on a byte
        // boundary, 7 bytes into the box. What remains is the sequence header, which is handed to
        // the parser as it stands.
        Read_Bits_UInt8(3, level, "Level");
        Skip_Bits_UInt8(1, "CBR");
        Skip_Bits_UInt8(6, "Reserved");
        Skip_Bits_UInt8(6, "No Interlace / No Multiple Sequence / No Multiple Entry / No Slice Code / No BFrame");
        Read_Bits_UInt32(32, frame_rate, "FrameRate");
        End_BitReading();
        if (auto parser = Make_Vc1_Parser()) {
            parser->Blocks_Are_Whole = true;
            Start_Sub_Parser(parser.get());
            Feed_Element_Rest_To_Sub_Parser(parser.get());
            // The parser is started and fed while it is still local, then handed to the track. It
            // is appended without clearing the list, so the parsers already there remain.
            Track(Track_ID_Current).Parsers.push_back(std::move(parser));
            Media_Data_Wanted = true;
        }
        Skip_Box_Rest("Sequence HDR");
    } else {
        End_BitReading();
    }
    if (!Is_Element_Usable()) return;
    const char* profile_name = profile == 0 ? "Simple" : profile == 4 ? "Main" : profile == 12 ? "Advanced" : "";
    const char* level_name = "";
    // The level number means different things by profile: 2 is "Medium" for Simple and Main, 4 is
    // "High" for Main only, and Advanced has its own L0 to L4. Profile 12 with level 3 thus gives
    // "Advanced@L3", profile 0 with level 2 gives "Simple@Medium".
    if ((profile == 0 || profile == 4) && level == 0) level_name = "Low";
    if ((profile == 0 || profile == 4) && level == 2) level_name = "Medium";
    if (profile == 4 && level == 4) level_name = "High";
    static constexpr const char* Advanced_Levels[] = {"L0", "L1", "L2", "L3", "L4"};
    // The level has 3 bits and can reach 7 while the table ends at 4, so the comparison is what
    // keeps the index inside the table.
    if (profile == 12 && level <= 4) level_name = Advanced_Levels[level];
    const vosk::WideString text = Wide(std::string(profile_name) + '@' + level_name);
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Format_Profile", text);
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Codec_Profile", text);
    // Zero and all bits set are taken as no usable rate, and the stream then keeps the frame rate
    // it has from elsewhere.
    if (frame_rate != 0 && frame_rate != 0xFFFFFFFF)
        Fill_Field_By_Name_UInt32(Last_Stream_Kind, Last_Stream_Position, "FrameRate", frame_rate);
}

void File_Mpeg4::Box_ccst() {
    Label_Element("Coding Constraints");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("all_ref_pics_intra / intra_pred_used / max_ref_pic_used / reserved");
}

// The record is noted and skipped only. No parser is made or replaced, so this box can follow an
// "avcC" without disturbing the parser that box created; Box_hvcE does the same for HEVC.
void File_Mpeg4::Box_avcE() {
    Label_Element("Dolby Vision EL AVC");
    Note_Configuration_Box();
    Skip_Box_Rest("AVCDecoderConfigurationRecord");
}

void File_Mpeg4::Box_hvcE() {
    Label_Element("Dolby Vision EL HEVC");
    Note_Configuration_Box();
    Skip_Box_Rest("HEVCDecoderConfigurationRecord");
}

// The record is traced as a block and does not touch the track's parsers, unlike the boxes above
// that go through Replace_Track_Parser.
void File_Mpeg4::Box_vvcC() {
    Label_Element("VVC decode");
    Note_Configuration_Box();
    Skip_Box_Rest("Data");
}

// ---------------------------------------------------------------------------------------------------------------
// Audio configuration boxes

void File_Mpeg4::Box_dac3() {
    Label_Element("AC3SpecificBox");
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    // A "sac3" entry carries a different payload under the same box name, so the codec of the
    // stream has to be checked before the usual reading. The parser made for it takes nothing from
    // the box: it is added after the payload has been skipped and learns the format from the
    // samples.
    if (Query_Field_By_Name_Ref(kind, position, "CodecID") == u"sac3") {
        Trace_ElementInfo_Add_WideString(u"Nero specific");
        std::uint8_t version = 0;
        Read_UInt8(version, "Version");
        if (version != 1) {
            Skip_Box_Rest("Data");
            return;
        }
        Skip_UInt8("bsid");
        Skip_Box_Rest("unknown");
        Add_Audio_Box_Parser(Make_Ac3_Parser(2, false));
        return;
    }
    // The channel count of an AC-3 sample entry is not reliable, so it is emptied here and the
    // parser supplies the real one. This stands before the index test and therefore applies to
    // later sample entries too.
    Fill_Field_By_Name(kind, position, "Channel(s)", vosk::WideString(), true);
    if (Stsd_Entry_Index > 1) return;
    // The code tells the shared Dolby parser which record it is about to read; "dec3", "dmlp" and
    // "dac4" use the same scheme. If the track already has a parser the answer is null and the
    // record is not fed to the older one.
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Dolby_Box_Parser(Four_CC("dac3"))))
        Feed_Element_Rest_To_Sub_Parser(parser);
}

void File_Mpeg4::Box_dec3() {
    Label_Element("EAC3SpecificBox");
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Channel(s)", vosk::WideString(), true);
    if (Stsd_Entry_Index > 1) {
        Skip_Box_Rest("Data not analyzed");
        return;
    }
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Dolby_Box_Parser(Four_CC("dec3"))))
        Feed_Element_Rest_To_Sub_Parser(parser);
}

void File_Mpeg4::Box_dmlp() {
    Label_Element("MLPSpecificBox");
    // The channel count is dropped even when the entry is not the first and the record is not
    // analysed, because this comes before the index test.
    Clear_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Channel(s)");
    if (Stsd_Entry_Index > 1) return;
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Dolby_Box_Parser(Four_CC("dmlp"))))
        Feed_Config_Record_To_Sub_Parser(parser, Element_Data_Size - Element_Read_Offset);
}

void File_Mpeg4::Box_dac4() {
    Label_Element("AC4SpecificBox");
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Channel(s)", vosk::WideString(), true);
    if (Stsd_Entry_Index > 1) return;
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Dolby_Box_Parser(Four_CC("dac4"))))
        Feed_Element_Rest_To_Sub_Parser(parser);
}

void File_Mpeg4::Box_dOps() {
    Label_Element("OpusSpecificBox");
    // There is no test of the sample entry index here. Once the track has a parser,
    // Add_Audio_Box_Parser refuses another, so the box of a second entry cannot displace the first
    // configuration.
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Opus_Headerless_Parser()))
        Feed_Config_Record_To_Sub_Parser(parser, Element_Data_Size - Element_Read_Offset);
}

void File_Mpeg4::Box_dfLa() {
    Label_Element("FLAC Specific Box");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    if (Stsd_Entry_Index > 1) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // The result is ignored on purpose of the next line: Add_Audio_Box_Parser answers null when a
    // parser exists, but this box is to be fed in that case too. Whether the parser was made now
    // or by the sample entry, the first one in the list receives the metadata blocks.
    if (track.Parsers.empty()) Add_Audio_Box_Parser(Make_Flac_Headerless_Parser());
    if (!track.Parsers.empty()) Feed_Element_Rest_To_Sub_Parser(track.Parsers.front().get());
}

void File_Mpeg4::Box_iacb() {
    Label_Element("IAConfigurationBox");
    Note_Configuration_Box();
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Iamf_Parser()))
        Feed_Config_Record_To_Sub_Parser(parser, Element_Data_Size - Element_Read_Offset);
}

void File_Mpeg4::Box_mhaC() {
    Label_Element("MHAConfigurationBox");
    if (Stsd_Entry_Index > 1) {
        Skip_Box_Rest("Data not analyzed");
        return;
    }
    Note_Configuration_Box();
    // The configuration record replaces whatever the sample entry made; the PCM flag stays, so that a later
    // "pcmC" leaves the new parser alone (it configures PCM parsers only).
    Mpeg4_Track& track = Track(Track_ID_Current);
    // Emptying the list is also what lets Add_Audio_Box_Parser accept the new parser, since it
    // refuses when the track has one.
    track.Parsers.clear();
    if (File__Analyze* parser = Add_Audio_Box_Parser(Make_Mpegh3da_Config_Parser()))
        Feed_Element_Rest_To_Sub_Parser(parser);
}

void File_Mpeg4::Box_udts() {
    Label_Element("DTSUHDSpecificBox");
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name(kind, position, "Channel(s)", vosk::WideString(), true);
    if (Stsd_Entry_Index > 1) return;
    std::uint8_t profile = 0, duration_code = 0, payload_code = 0, presentations = 0, base = 0, mod = 0, type = 0;
    std::uint32_t channel_mask = 0;
    bool expansion = false;
    Begin_BitReading();
    Read_Bits_UInt8(6, profile, "DecoderProfileCode");
    Read_Bits_UInt8(2, duration_code, "FrameDurationCode");
    Read_Bits_UInt8(3, payload_code, "MaxPayloadCode");
    Read_Bits_UInt8(5, presentations, "NumPresentationsCode");
    Read_Bits_UInt32(32, channel_mask, "ChannelMask");
    Read_Bits_UInt8(1, base, "BaseSamplingFrequencyCode");
    Read_Bits_UInt8(2, mod, "SampleRateMod");
    Read_Bits_UInt8(3, type, "RepresentationType");
    Skip_Bits_UInt8(3, "StreamIndex");
    Read_Bit_Flag(expansion, "ExpansionBoxPresent");
    // One flag per presentation, within what the box holds.
    std::uint64_t count = presentations + 1ULL;
    // Only presentations whose flag is set have a 2-byte tag after the bit fields, so the set
    // flags are counted first. Flags 1, 0, 1 mean two tags, 4 bytes, not three. The 5-bit code
    // plus one gives between 1 and 32 flags, and the loop also ends when the bits run out.
    std::uint64_t ids = 0;
    for (std::uint64_t i = 0; i < count && Is_Element_Usable() && !Bit_Reader.Underrun; ++i) {
        bool present = false;
        Read_Bit_Flag(present, "IDTagPresent");
        if (present) ++ids;
    }
    // The tags are read as whole bytes, so the bit reading has to be closed before the bytes left
    // are measured and the tags are skipped.
    End_BitReading();
    Clamp_Count_To_Element(ids, Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0,
                           2, "PresentationIDTags");
    for (std::uint64_t i = 0; i < ids; ++i)
        Skip_UInt16_BE("PresentationIDTag");
    // The expansion box follows the tags inside this one, so the element is turned into a
    // container only after the tags have been consumed.
    if (expansion) Mark_Element_As_Container();
    if (!Is_Element_Usable()) return;

    // The representation type has 3 bits and the table has 8 entries, so it can be used as an
    // index without a check. Keep both sizes in step.
    static constexpr const char* Types[] = {"Channel Mask Based Representation",
                                            "Matrix 2D Channel Mask Based Representation",
                                            "Matrix 3D Channel Mask Based Representation",
                                            "Binaurally Processed Audio Representation",
                                            "Ambisonic Representation Representation",
                                            "Audio Tracks with Mixing Matrix Representation",
                                            "3D Object with One 3D Source Per Waveform Representation",
                                            "Mono 3D Object with Multiple 3D Sources Per Waveform Representation"};
    const std::uint32_t samples = 512U << duration_code;
    const std::uint64_t payload = 2048ULL << payload_code;
    const std::uint32_t rate = (base ? 48000U : 44100U) << mod;
    // This is the largest payload in bits multiplied by the frames per second. With duration code
    // 1, payload code 2, base 1 and modifier 0 there are 1024 samples, 8192 bytes and 48000 Hz:
    // 8192 * 8 * 48000 / 1024 = 3072000 bit/s. The cast to double comes first so that the division
    // keeps its fraction.
    const double max_rate = static_cast<double>(payload) * 8 * rate / samples;
    Fill_Field_By_Name(kind, position, "Format", u"DTS-UHD", true);
    Fill_Field_By_Name(kind, position, "BitRate_Mode", u"VBR", true);
    // The stored code starts at 0 for profile 2, hence the offset; the commercial name two lines
    // below tests the stored code and not the shifted number.
    Fill_Field_By_Name_UInt32(kind, position, "Format_Profile", profile + 2U, 10, true);
    Fill_Field_By_Name(kind, position, "Format_Settings", Wide(Types[type]));
    if (profile == 0) Fill_Field_By_Name(kind, position, "Format_Commercial_IfAny", u"DTS:X P2");
    Fill_Field_By_Name(kind, position, "FrameRate", u"Not Indicated");
    Fill_Field_By_Name_UInt32(kind, position, "SamplingRate", rate, 10, true);
    Fill_Field_By_Name_UInt32(kind, position, "SamplesPerFrame", samples);
    Fill_Field_By_Name_Float(kind, position, "BitRate_Maximum", max_rate, 0, true);
    if (channel_mask != 0) {
        const DtsUhd_Channel_Info info = Build_DtsUhd_Channel_Info(channel_mask);
        // A mask can be non-zero and still give a total of 0. The channel fields are then left
        // alone instead of being filled with a zero count and its texts.
        if (info.Total != 0) {
            Fill_Field_By_Name_Int32(kind, position, "Channel(s)", info.Total);
            Fill_Field_By_Name(kind, position, "ChannelLayout", Wide(info.Layout));
            Fill_Field_By_Name(kind, position, "ChannelPositions", Wide(info.Positions));
            Fill_Field_By_Name(kind, position, "ChannelPositions/String2", Wide(info.Summary));
        }
    }
    // The parser is added last and is not fed from this box: the stream fields above come from the
    // box itself, and the parser works on the samples.
    Add_Audio_Box_Parser(Make_DtsUhd_Parser(2));
}

void File_Mpeg4::Box_ddts() {
    Label_Element("DTSSpecificBox");
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name(kind, position, "Channel(s)", vosk::WideString(), true);
    if (Stsd_Entry_Index > 1) return;
    std::uint32_t rate = 0, max_rate = 0, avg_rate = 0;
    Read_UInt32_BE(rate, "DTSSamplingFrequency");
    Read_UInt32_BE(max_rate, "maxBitrate");
    Read_UInt32_BE(avg_rate, "avgBitrate");
    Skip_UInt8("pcmSampleDepth");
    std::uint8_t core_layout = 0;
    std::uint16_t layout = 0;
    // The bit fields add up to 56 bits, so the reader ends on a byte boundary. With the three
    // rates and the sample depth before them, 13 bytes, the fixed part is 20 bytes long. A change
    // to one width shifts all the fields after it.
    Begin_BitReading();
    Skip_Bits_UInt8(2, "FrameDuration");
    Skip_Bits_UInt8(5, "StreamConstruction");
    Skip_Bits_UInt8(1, "CoreLFEPresent");
    Read_Bits_UInt8(6, core_layout, "CoreLayout");
    Skip_Bits_UInt16(14, "CoreSize");
    Skip_Bits_UInt8(1, "StereoDownmix");
    Skip_Bits_UInt8(3, "RepresentationType");
    Read_Bits_UInt16(16, layout, "ChannelLayout");
    Skip_Bits_UInt8(1, "MultiAssetFlag");
    Skip_Bits_UInt8(1, "LBRDurationMod");
    Skip_Bits_UInt8(6, "reserved");
    End_BitReading();
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name_UInt32(kind, position, "SamplingRate", rate, 10, true);
    // A rate of 0 is taken as not stated and is not filled, so it cannot stand in the stream as a
    // real bit rate.
    if (avg_rate != 0) Fill_Field_By_Name_UInt32(kind, position, "BitRate", avg_rate);
    if (max_rate != 0) Fill_Field_By_Name_UInt32(kind, position, "BitRate_Maximum", max_rate);
    if (kind != StreamKind::Audio) return;
    // A layout that yields no text gives an empty string, and the two tests keep such a string out
    // of the stream. The long and the short form are tested separately.
    const auto fill = [&](const Channel_Texts& texts) {
        if (!texts.Positions.empty()) Fill_Field_By_Name(kind, position, "ChannelPositions", Wide(texts.Positions));
        if (!texts.Positions2.empty())
            Fill_Field_By_Name(kind, position, "ChannelPositions/String2", Wide(texts.Positions2));
    };
    if (layout != 0) fill(Get_Dts_Channel_Texts(layout));
    // The core layout has 6 bits, but only 1 to 15 are used here: 0 is left out, and 16 and above
    // lie outside the table. If the mask is present too, its texts are filled before those of the
    // core.
    if (core_layout >= 1 && core_layout <= 15) fill(Get_Dts_Core_Channel_Texts(core_layout));
}

void File_Mpeg4::Box_esds() {
    Label_Element("ES Descriptor");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    Parse_Descriptors_Rest();
    Mpeg4_Track& track = Track(Track_ID_Current);
    // The descriptors must have been read first, since they can change the track's parser. If the
    // stream is marked as encrypted, that single parser is then closed, because it could make no
    // sense of encrypted samples.
    if (track.Parsers.size() == 1 &&
        !Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "Encryption").empty())
        Finish_Sub_Parser(track.Parsers.front().get());
}

// The movie's initial object descriptor: its profiles and the tracks they belong to go to Es_Id_Map.
void File_Mpeg4::Box_iods() {
    Label_Element("Initial object descriptor");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    if (!Is_Element_Usable()) return;
    Parse_Descriptors_Rest();
}

void File_Mpeg4::Box_pcmC() {
    Label_Element("PCM decode");
    std::uint8_t version = 0, format_flags = 0, sample_size = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Read_UInt8(format_flags, "format_flags");
    Read_UInt8(sample_size, "sample_size");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // The flag is set for tracks whose parsers are PCM candidates and is dropped by
    // Replace_Track_Parser, so a track taken over by another codec is not reconfigured by this
    // box.
    if (!track.Is_Pcm) return;
    // Only the lowest bit matters for the byte order: flags 1 give 'L' for little-endian, flags 0
    // give 'B' for big-endian. The other bits are ignored.
    const char endianness = (format_flags & 1) != 0 ? 'L' : 'B';
    // A PCM track can hold several candidate parsers that test the same bytes in different ways,
    // so the byte order goes to all of the known types, not just the first. The casts are
    // independent tests because the list may mix them. Only the plain PCM parser also takes the
    // sample size.
    for (const auto& parser : track.Parsers) {
        if (auto* pcm = dynamic_cast<File_Pcm*>(parser.get())) {
            pcm->Endianness_Code = endianness;
            pcm->Bit_Depth = sample_size;
        }
        if (auto* splitting = dynamic_cast<File_ChannelSplitting*>(parser.get()))
            splitting->Endianness_Code = endianness;
        if (auto* bursts = dynamic_cast<File_SmpteSt0337*>(parser.get())) bursts->Endianness_Code = endianness;
        if (auto* grouping = dynamic_cast<File_ChannelGrouping*>(parser.get())) grouping->Endianness_Code = endianness;
        Fill_Field_By_Name_UInt8(Last_Stream_Kind, Last_Stream_Position, "BitDepth", sample_size, 10, true);
    }
}

void File_Mpeg4::Box_alac() {
    Label_Element("ALAC");
    std::uint8_t version = 0, depth = 0, channels = 0;
    std::uint32_t flags = 0, avg_rate = 0, rate = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("frameLength (max sample per frame)");
    Skip_UInt8("compatibleVersion (0)");
    Read_UInt8(depth, "bitDepth");
    Skip_UInt8("pb (rice history mult)");
    Skip_UInt8("mb (rice initial history)");
    Skip_UInt8("kb (rice kmodifier)");
    Read_UInt8(channels, "numChannels");
    Skip_UInt16_BE("maxRun");
    Skip_UInt32_BE("maxFrameBytes (max coded frame size)");
    Read_UInt32_BE(avg_rate, "avgBitRate");
    Read_UInt32_BE(rate, "sampleRate");
    // The fields read so far make a payload of 28 bytes with the version and flags. Anything left
    // over means that this is not the expected layout, so the element is marked before the
    // usability test below and its values are kept out of the stream.
    if (Element_Read_Offset < Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable()) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    // Values from this box replace those of the sample entry, so a zero must not pass: it would
    // wipe out a usable depth, channel count or rate with nothing better.
    if (depth) Fill_Field_By_Name_UInt8(kind, position, "BitDepth", depth, 10, true);
    if (channels) Fill_Field_By_Name_UInt8(kind, position, "Channel(s)", channels, 10, true);
    if (avg_rate) Fill_Field_By_Name_UInt32(kind, position, "BitRate_Nominal", avg_rate, 10, true);
    if (rate) Fill_Field_By_Name_UInt32(kind, position, "SamplingRate", rate, 10, true);
}

void File_Mpeg4::Box_damr() {
    Label_Element("AMR decode config");
    std::uint32_t vendor = 0;
    std::uint8_t version = 0;
    Read_CharCode4(vendor, "Encoder vendor");
    Read_UInt8(version, "Encoder version");
    Skip_UInt16_BE("Packet modes");
    Skip_UInt8("Number of packet mode changes");
    Skip_UInt8("Samples per packet");
    // The packet mode fields are traced only. The vendor and version are what reaches the stream,
    // through the same helper as the H.263 box, and for the first sample entry only.
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Encoder_Vendor(kind, position, vendor, version);
}

void File_Mpeg4::Box_SA3D() {
    Label_Element("Spatial Audio Metadata");
    std::uint8_t version = 0, type = 0;
    Read_UInt8(version, "version");
    if (version != 0) {
        Skip_Box_Rest("Data");
        return;
    }
    std::uint32_t channels = 0;
    Read_UInt8(type, "ambisonic_type");
    Skip_UInt32_BE("ambisonic_order");
    Skip_UInt8("ambisonic_channel_ordering");
    Skip_UInt8("ambisonic_normalization");
    Read_UInt32_BE(channels, "num_channels");
    // The loop runs on a limited copy, one byte per channel, while the number as read stays in its
    // own variable and is the one filled into the stream below.
    std::uint64_t count = channels;
    Clamp_Count_To_Element(count, Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0,
                           1, "num_channels");
    for (std::uint64_t i = 0; i < count; ++i)
        Skip_UInt8("channel_map");
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::Audio) return;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "Channel(s)", channels, 10, true);
    // A layout is named for two combinations only. Type 0 with 4 channels is the plain W X Y Z
    // set; type 128 with 6 channels is a left and right pair followed by the same four. Other
    // combinations fill just the channel count.
    if (type == 0 && channels == 4) {
        Fill_Field_By_Name(StreamKind::Audio, position, "ChannelPositions", u"Ambisonics (W X Y Z)", true);
        Fill_Field_By_Name(StreamKind::Audio, position, "ChannelLayout", u"Ambisonics (W X Y Z)", true);
    } else if (type == 128 && channels == 6) {
        Fill_Field_By_Name(StreamKind::Audio, position, "ChannelPositions", u"Front: L R, Ambisonics (W X Y Z)", true);
        Fill_Field_By_Name(StreamKind::Audio, position, "ChannelLayout", u"L, R, Ambisonics (W X Y Z)", true);
    }
}

void File_Mpeg4::Box_acxd() {
    Label_Element("Auro-Cx Decoder Config");
    const std::uint64_t size = Element_Data_Size;
    std::uint16_t layout = 0;
    // This test also protects the subtraction below: the size is unsigned, and a payload under 3
    // bytes would wrap to a huge skip.
    if (size < 38) {
        Skip_Box_Rest("Decoder config");
        return;
    }
    // The layout is found by counting from the end. At 38 bytes it is the last two: 36 are
    // skipped. A longer payload has one reserved byte after it: at 40 bytes 37 are skipped, two
    // are read and one remains for the last skip.
    Skip_Bytes(size == 38 ? 36 : Element_Data_Size - 3, "Decoder config");
    Read_UInt16_BE(layout, "channel_layout");
    vosk::WideString info = vosk::WideString().Format_Int16u(layout, 16);
    if (const char* name = Get_Auro_Layout_Name(layout)) info += u" (" + Wide(name) + u")";
    Trace_FieldInfo_Add_WideString(info);
    Skip_Box_Rest("reserved");
    // A mask of 0 is left out here because it would replace the stream's channel count with zero
    // and its layout with an empty text.
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable() || Last_Stream_Kind != StreamKind::Audio || layout == 0) return;
    static constexpr const char* Names[] = {"L",  "R",   "C",   "LFE", "Ls", "Rs",  "Cb",  "Lb",
                                            "Rb", "Tfl", "Tfr", "Tfc", "Tc", "Tbl", "Tbr", "Tbc"};
    std::string text;
    // The bit number is the index in the name table, and the order of the names follows the bits.
    // The mask 0x003F gives "L R C LFE Ls Rs", and counting its set bits below gives the matching
    // 6 channels.
    for (unsigned bit = 0; bit < 16; ++bit)
        if ((layout >> bit) & 1) {
            if (!text.empty()) text += ' ';
            text += Names[bit];
        }
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "Channel(s)", std::popcount<unsigned>(layout), 10, true);
    Fill_Field_By_Name(StreamKind::Audio, position, "ChannelLayout", Wide(text), true);
    Fill_Field_By_Name(StreamKind::Audio, position, "ChannelPositions", Wide(Get_Auro_Channel_Positions(layout)), true);
    Fill_Field_By_Name(StreamKind::Audio, position, "ChannelPositions/String2",
                       Wide(Get_Auro_Channel_Positions2(layout)), true);
    // The lookup can fail for a mask that is no named layout. The channel fields above are filled
    // all the same, and only the name is left out.
    if (const char* name = Get_Auro_Layout_Name(layout))
        Fill_Field_By_Name(StreamKind::Audio, position, "Format_Settings", Wide(name));
}

// ---------------------------------------------------------------------------------------------------------------
// Channel layouts

void File_Mpeg4::Box_chan() {
    Label_Element("Channel Layout");
    std::uint8_t version = 0;
    std::uint32_t flags = 0, tag = 0, bitmap = 0, descriptions = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Read_UInt32_BE(tag, "ChannelLayoutTag");
    Read_UInt32_BE(bitmap, "ChannelBitmap");
    Read_UInt32_BE(descriptions, "NumberChannelDescriptions");
    std::uint64_t count = descriptions;
    // One description takes 20 bytes: the label, the flags and three coordinates of 4 bytes. The
    // count from the file is limited by that size before the loop.
    Clamp_Count_To_Element(count, Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0,
                           20, "NumberChannelDescriptions");
    std::string labels_text;
    std::uint64_t labels = 0;
    bool all_below_64 = true;
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("ChannelDescription");
        std::uint32_t label = 0;
        Read_UInt32_BE(label, "ChannelLabel");
        const std::string name = Get_Chan_Label_Name(label);
        Trace_FieldInfo_Add_String(name);
        Skip_UInt32_BE("ChannelFlags");
        Skip_UInt32_BE("Coordinates (0)");
        Skip_UInt32_BE("Coordinates (1)");
        Skip_UInt32_BE("Coordinates (2)");
        Pop_Element();
        labels_text += name + ' ';
        // Labels below 64 are also collected as bits, for the positions text further down: labels
        // 1 and 2 give the mask 6. A shift by 64 or more is undefined in C++, so higher labels
        // only clear the flag. A repeated label appears twice in the text but once in the mask.
        if (label < 64)
            labels |= std::uint64_t{1} << label;
        else
            all_below_64 = false;
    }
    if (!labels_text.empty()) labels_text.pop_back();
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;

    // This tag value says that the bitmap describes the channels. A larger tag names a predefined
    // layout, and a smaller one, such as 0, leaves the description to the labels collected above.
    if (tag == 0x10000) {
        static constexpr const char* Bits[] = {"L", "R", "C", "LFE", "Lb", "Rb", nullptr, nullptr, "Cb", "Ls", "Rs"};
        bool any = false;
        for (unsigned bit = 0; bit < 18; ++bit) {
            if (((bitmap >> bit) & 1) == 0) continue;
            any = true;
            // The bitmap is scanned over 18 bits but the table is shorter and has gaps, so both
            // the size and the entry are checked before use. Bits without a name show as "?",
            // while 0x3F gives "L R C LFE Lb Rb".
            const char* name = bit < std::size(Bits) && Bits[bit] ? Bits[bit] : "?";
            labels_text += name;
            labels_text += ' ';
        }
        if (any) {
            Fill_Field_By_Name(kind, position, "ChannelPositions", Wide(Get_Chan_Bitmap_Positions(bitmap)), true);
            if (!labels_text.empty()) {
                labels_text.pop_back();
                Fill_Field_By_Name(kind, position, "ChannelLayout", Wide(labels_text), true);
            }
        }
    } else if (tag > 0x10000) {
        // The upper 16 bits of the tag are the layout number and the lower 16 the channel count:
        // 0x00650002 is layout 101 with 2 channels. Only the number is used for the lookups.
        const auto layout = static_cast<std::uint16_t>(tag >> 16);
        if (layout == 100 && labels_text == "M") {
            Fill_Field_By_Name(kind, position, "ChannelPositions", u"Mono", true);
            Fill_Field_By_Name(kind, position, "ChannelLayout", u"M", true);
        } else {
            Fill_Field_By_Name(kind, position, "ChannelPositions", Wide(Get_Chan_Layout_Tag_Positions(layout)), true);
            Fill_Field_By_Name(kind, position, "ChannelLayout", Wide(Get_Chan_Layout_Tag_Layout(layout)), true);
        }
    }
    if (labels_text.empty()) return;
    vosk::WideString layout_now = Query_Field_By_Name(kind, position, "ChannelLayout");
    // The two sources can spell the same layout differently. The replacement is made in a local
    // copy, for the comparison only, so that a layout which differs just in spelling is not filled
    // a second time; the "Rear:" and "Back:" replacement below serves the positions in the same
    // way.
    layout_now.Replace_Text(u"Rls", u"Lrs", 0, vosk::WideString::Option_All);
    const vosk::WideString layout_text = Wide(labels_text);
    if (layout_now != layout_text) Fill_Field_By_Name(kind, position, "ChannelLayout", layout_text);
    // The positions text is built from the 64-bit mask, which is complete only if no label was too
    // high for it. Otherwise the plain label list is used for the positions as well, so that no
    // channel is lost from the text.
    if (all_below_64) {
        vosk::WideString positions_now = Query_Field_By_Name(kind, position, "ChannelPositions");
        positions_now.Replace_Text(u"Rear:", u"Back:", 0, vosk::WideString::Option_All);
        const vosk::WideString positions = Wide(Get_Chan_Label_Positions(labels));
        if (positions_now != positions) Fill_Field_By_Name(kind, position, "ChannelPositions", positions);
    } else {
        Fill_Field_By_Name(kind, position, "ChannelPositions", layout_text);
    }
}

void File_Mpeg4::Box_chnl() {
    Label_Element("Channel layout");
    std::uint8_t version = 0, structure = 0, defined = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Read_UInt8(structure, "stream_structure");
    std::string positions;
    std::string layout;
    // The structure is a set of bits, not a number to choose by: bit 0 announces the channel part
    // and bit 1 the object count. A value of 3 has both, in this order.
    if (structure & 1) {
        Read_UInt8(defined, "definedLayout");
        if (defined != 0) {
            Skip_UInt64_BE("omittedChannelsMap");
        } else {
            // The box does not store the number of speakers in this form, so it comes from the
            // channel count the parser already holds. The limited value is written back to that
            // member, so code that reads it later sees the number this box had room for.
            std::uint64_t count = Audio_Channel_Count;
            Clamp_Count_To_Element(
                count, Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0, 1,
                "speaker_position");
            Audio_Channel_Count = static_cast<std::uint16_t>(count);
            for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
                std::uint8_t speaker = 0;
                Read_UInt8(speaker, "speaker_position");
                const std::string name = Get_Output_Channel_Position_Name(speaker);
                Trace_FieldInfo_Add_String(name);
                positions += name + ' ';
                // Speaker 126 is followed by 3 more bytes for its direction. The count was limited
                // at one byte per speaker, so such entries can exhaust the box early; the
                // usability test in the loop condition then ends it.
                if (speaker == 126) {
                    Skip_UInt16_BE("azimuth");
                    Skip_UInt8("elevation");
                }
            }
        }
    }
    if (structure & 2) Skip_UInt8("object_count");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable() || Last_Stream_Kind != StreamKind::Audio) return;
    // A predefined layout is looked up by its number, and the speaker list is used only when that
    // number is 0. The list carries a space after each name, which is why its last character is
    // dropped before use.
    if (defined != 0) {
        layout = Get_Channel_Layout_From_Configuration(defined, false, false);
    } else if (!positions.empty()) {
        // A speaker at an explicit position (azimuth and elevation) has no name: no layout then.
        if (positions.find("126 ") != std::string::npos) return;
        positions.pop_back();
        layout = positions;
    }
    if (!layout.empty())
        Fill_Field_By_Name(StreamKind::Audio, Last_Stream_Position, "ChannelLayout", Wide(layout), true);
}

// ---------------------------------------------------------------------------------------------------------------
// Colour and picture geometry

void File_Mpeg4::Box_stsd_xxxx_colr() {
    Label_Element("Color Parameter");
    std::uint32_t type = 0;
    Read_CharCode4(type, "Color parameter type");
    // The first three types share one reader. "nclc" and "nclx" store the indexes high byte first
    // and "clcn" low byte first, and only "nclx" has a range byte after them. "prof" carries an
    // ICC profile instead of indexes.
    if (type == Four_CC("nclc"))
        Read_Colour_Parameters(false, false);
    else if (type == Four_CC("nclx"))
        Read_Colour_Parameters(false, true);
    else if (type == Four_CC("clcn"))
        Read_Colour_Parameters(true, false);
    else if (type == Four_CC("prof"))
        Read_Colour_Profile();
    else
        Skip_Box_Rest("Unknown");
}

void File_Mpeg4::Read_Colour_Profile() {
    const StreamKind kind = Last_Stream_Kind;
    std::unique_ptr<File__Analyze> icc = Make_Icc_Parser(kind);
    if (!icc) {
        Skip_Box_Rest("ICC profile");
        return;
    }
    Start_Sub_Parser(icc.get());
    Feed_Element_Rest_To_Sub_Parser(icc.get());
    // The payload has been handed over in full, so the read offset is moved to the end by hand.
    // The profile parser must be finished after that and before the import, or its results might
    // not yet be in its stream.
    Element_Read_Offset = Element_Data_Size;
    Start_And_Finish_Sub_Parser(icc.get());
    // Both ends are checked: there must be a current stream to import into, and the profile parser
    // must have made a stream of that kind at index 0.
    if (kind != StreamKind::None && Last_Stream_Position != No_Value && icc->Count_Streams(kind) != 0)
        Import_Stream(*icc, kind, 0, Last_Stream_Position);
}

void File_Mpeg4::Read_Colour_Parameters(bool little_endian, bool range_flag) {
    std::uint16_t values[3] = {};
    static constexpr const char* Names[] = {"Primaries index", "Transfer function index", "Matrix index"};
    for (int i = 0; i < 3; ++i) {
        if (little_endian)
            Read_UInt16_LE(values[i], Names[i]);
        else
            Read_UInt16_BE(values[i], Names[i]);
    }
    Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(values[2]));
    std::uint8_t full_range = 0;
    if (range_flag) {
        std::uint8_t byte = 0;
        Read_UInt8(byte, "full_range_flag");
        // Only the top bit of the byte is the range flag: 0x80 gives 1, and 0x7F gives 0.
        full_range = byte >> 7;
    }
    if (!Is_Element_Usable()) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // The first usable description of the track is kept, and a later "colr" box is traced but does
    // not change it.
    if (track.Colour_Description) return;
    // The indexes are stored in 16 bits but kept in 8. A value that does not fit becomes 2, the
    // code point for "unspecified", because cutting it down would turn 257 into 1, a valid but
    // wrong index.
    const auto clamp = [](std::uint16_t v) { return static_cast<std::uint8_t>(v > 255 ? 2 : v); };
    // The order is primaries, transfer, matrix, range present, range value. The fourth entry lets
    // a reader of the array tell a box with no range byte from one that says 0.
    track.Colour_Description = std::array<std::uint8_t, 5>{clamp(values[0]), clamp(values[1]), clamp(values[2]),
                                                           static_cast<std::uint8_t>(range_flag ? 1 : 0), full_range};
}

void File_Mpeg4::Box_clli() {
    Label_Element("Content Light Level Info");
    std::uint16_t max_cll = 0, max_fall = 0;
    Read_UInt16_BE(max_cll, "maximum_content_light_level");
    Read_UInt16_BE(max_fall, "maximum_frame_average_light_level");
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::Video) return;
    const std::uint64_t position = Last_Stream_Position;
    // Zero means that the level is not known, so it is not shown as "0 cd/m2". The two levels are
    // tested separately, as one can be given without the other.
    if (max_cll)
        Fill_Field_By_Name(StreamKind::Video, position, "MaxCLL", vosk::Make_WideString_Int64u(max_cll) + u" cd/m2");
    if (max_fall)
        Fill_Field_By_Name(StreamKind::Video, position, "MaxFALL", vosk::Make_WideString_Int64u(max_fall) + u" cd/m2");
}

void File_Mpeg4::Box_mdcv() {
    Label_Element("Mastering Display Color Volume");
    vosk::WideString primaries, luminance;
    Parse_Mastering_Display_Colour_Volume(primaries, luminance, false);
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::None) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    // The HDR format entry is made as soon as the box is usable, even if both texts are empty; the
    // texts are companions of it and are filled only when the record gave them.
    Fill_Hdr_Format_Entry(*this, kind, position, u"SMPTE ST 2086", {{"HDR_Format_Compatibility", u"HDR10"}});
    if (!primaries.empty()) Fill_Field_By_Name(kind, position, "MasteringDisplay_ColorPrimaries", primaries);
    if (!luminance.empty()) Fill_Field_By_Name(kind, position, "MasteringDisplay_Luminance", luminance);
}

void File_Mpeg4::Box_amve() {
    Label_Element("Ambient Viewing Environment");
    double illuminance = 0;
    vosk::WideString illuminance_text, chromaticity;
    if (!Read_Ambient_Viewing_Record(illuminance, illuminance_text, chromaticity)) return;
    if (Last_Stream_Kind != StreamKind::Video) return;
    const std::uint64_t position = Last_Stream_Position;
    // The number and its display text go in together or not at all. The chromaticity is tested on
    // its own below, so it is still filled when the illuminance is zero.
    if (illuminance != 0 && !illuminance_text.empty()) {
        Fill_Field_By_Name_Float(StreamKind::Video, position, "AmbientViewingEnvironment_Illuminance", illuminance, 3);
        Set_Field_Options(StreamKind::Video, position, "AmbientViewingEnvironment_Illuminance", "N NF");
        Fill_Field_By_Name(StreamKind::Video, position, "AmbientViewingEnvironment_Illuminance/String",
                           illuminance_text);
    }
    if (!chromaticity.empty())
        Fill_Field_By_Name(StreamKind::Video, position, "AmbientViewingEnvironment_Chromaticity", chromaticity);
}

void File_Mpeg4::Box_cuvv() {
    Label_Element("CUVVConfigurationBox");
    std::uint16_t map = 0;
    Read_UInt16_BE(map, "cuva_version_map");
    Skip_UInt16_BE("terminal_provide_code");
    Skip_UInt16_BE("terminal_provide_oriented_code");
    for (int i = 0; i < 4; ++i)
        Skip_UInt32_BE("reserved");
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::Video) return;
    // The version is the position of the highest set bit, counted from 1: a map of 1 gives 1, and
    // a map of 5 gives 3. An empty map gives an empty version text, and the format entry is still
    // made.
    Fill_Hdr_Format_Entry(
        *this, StreamKind::Video, Last_Stream_Position, u"HDR Vivid",
        {{"HDR_Format_Version", map != 0 ? vosk::Make_WideString_Int64u(std::bit_width(map)) : vosk::WideString()}});
}

void File_Mpeg4::Box_gama() {
    Label_Element("Gamma");
    std::uint32_t raw = 0;
    Read_UInt32_BE(raw, "Data");
    if (!Is_Element_Usable() || raw == 0 || Last_Stream_Kind != StreamKind::Video) return;
    // The value is a signed 16.16 fixed-point number. The raw value 0x00023333 is 144179, and
    // divided by 65536 it gives 2.200 at three decimals.
    const double gamma = static_cast<double>(static_cast<std::int32_t>(raw)) / 65536;
    Fill_Field_By_Name_Float(StreamKind::Video, Last_Stream_Position, "Gamma", gamma, 3);
}

void File_Mpeg4::Box_pasp() {
    Label_Element("Pixel Aspect Ratio");
    std::uint32_t h = 0, v = 0;
    Read_UInt32_BE(h, "hSpacing");
    Read_UInt32_BE(v, "vSpacing");
    // The test of the vertical spacing must come before the division below.
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable() || v == 0 || Last_Stream_Kind != StreamKind::Video) return;
    const float ratio = static_cast<float>(h) / static_cast<float>(v);
    // A display aspect ratio filled earlier no longer holds once the pixel ratio changes, so it is
    // cleared first. The ratio is also kept on the track in full precision, as the field has only
    // three decimals: 40 and 33 give 1.212.
    Clear_Field_By_Name(StreamKind::Video, Last_Stream_Position, "DisplayAspectRatio");
    Fill_Field_By_Name_Float32(StreamKind::Video, Last_Stream_Position, "PixelAspectRatio", ratio, 3, true);
    Track(Track_ID_Current).Pasp_Ratio = ratio;
}

void File_Mpeg4::Box_clap() {
    Label_Element("Clean Aperture");
    std::uint32_t values[4] = {};
    Read_UInt32_BE(values[0], "apertureWidth_N");
    Read_UInt32_BE(values[1], "apertureWidth_D");
    Read_UInt32_BE(values[2], "apertureHeight_N");
    Read_UInt32_BE(values[3], "apertureHeight_D");
    Skip_UInt32_BE("horizOff_N");
    Skip_UInt32_BE("horizOff_D");
    Skip_UInt32_BE("vertOff_N");
    Skip_UInt32_BE("vertOff_D");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    // A zero in one of the four values voids the whole box. For the two denominators it would be a
    // division by zero, and for the numerators an empty picture. The track's ratios are then left
    // unset by this box, never half set.
    for (const std::uint32_t value : values)
        if (value == 0) return;
    Mpeg4_Track& track = Track(Track_ID_Current);
    // The result is the clean width in pixels as a fraction, so 704 over 1 gives 704.0. It is kept
    // on the track and not filled into the stream here; the offsets are traced only.
    track.Clap_Width_Ratio = static_cast<float>(values[0]) / static_cast<float>(values[1]);
    track.Clap_Height_Ratio = static_cast<float>(values[2]) / static_cast<float>(values[3]);
}

void File_Mpeg4::Box_fiel() {
    Label_Element("Field handling");
    std::uint8_t fields = 0, detail = 0;
    Read_UInt8(fields, "fields");
    Read_UInt8(detail, "detail");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable() || Last_Stream_Kind != StreamKind::Video) return;
    const std::uint64_t v = Last_Stream_Position;
    if (fields == 1) {
        Fill_Field_By_Name(StreamKind::Video, v, "ScanType", u"Progressive", true);
    } else if (fields == 2) {
        Fill_Field_By_Name(StreamKind::Video, v, "ScanType", u"Interlaced", true);
        // The detail byte carries two facts at once: 1 and 9 mean top field first, 6 and 14 bottom
        // field first; 1 and 6 store the fields apart, 9 and 14 line by line. So 2 with 14 gives
        // "Interlaced", "BFF" and "InterleavedFields", while 2 with 0 gives "Interlaced" alone.
        if (detail == 1 || detail == 9) Fill_Field_By_Name(StreamKind::Video, v, "ScanOrder", u"TFF", true);
        if (detail == 6 || detail == 14) Fill_Field_By_Name(StreamKind::Video, v, "ScanOrder", u"BFF", true);
        if (detail == 1 || detail == 6) {
            Fill_Field_By_Name(StreamKind::Video, v, "ScanType_StoreMethod_FieldsPerBlock", u"2", true);
            Fill_Field_By_Name(StreamKind::Video, v, "ScanType_StoreMethod", u"SeparatedFields", true);
        }
        if (detail == 9 || detail == 14)
            Fill_Field_By_Name(StreamKind::Video, v, "ScanType_StoreMethod", u"InterleavedFields", true);
        Mpeg4_Track& track = Track(Track_ID_Current);
        // A JPEG parser sees separate pictures and has to be told that they are fields. The size
        // test comes before front() is used, and it also makes sure that the parser is the track's
        // settled one and not one of several candidates.
        if (Query_Field_By_Name_Ref(StreamKind::Video, v, "Format") == u"JPEG" && track.Parsers.size() == 1)
            Set_Jpeg_Interlaced(*track.Parsers.front());
    }
}

void File_Mpeg4::Box_btrt() {
    Label_Element("BitRate");
    std::uint32_t max_rate = 0;
    Skip_UInt32_BE("bufferSizeDB");
    Read_UInt32_BE(max_rate, "maxBitrate");
    Skip_UInt32_BE("avgBitrate");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable() || max_rate == 0) return;
    const vosk::WideString text = vosk::Make_WideString_Int64u(max_rate);
    // The same rate may already be there from another box. The comparison is made on the text, and
    // an equal value is not filled again.
    if (Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "BitRate_Maximum") != text)
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "BitRate_Maximum", text);
}

void File_Mpeg4::Box_bitr() {
    Label_Element("BitRate");
    std::uint32_t avg_rate = 0, max_rate = 0;
    // The average comes first in this box and the maximum second, the reverse of "btrt", so the
    // two readers cannot be merged as they stand. Zero is taken as not stated for both.
    Read_UInt32_BE(avg_rate, "Avg_Bitrate");
    Read_UInt32_BE(max_rate, "Max_Bitrate");
    if (Stsd_Entry_Index > 1 || !Is_Element_Usable()) return;
    if (avg_rate) Fill_Field_By_Name_UInt32(Last_Stream_Kind, Last_Stream_Position, "BitRate", avg_rate);
    if (max_rate) Fill_Field_By_Name_UInt32(Last_Stream_Kind, Last_Stream_Position, "BitRate_Maximum", max_rate);
}

// ---------------------------------------------------------------------------------------------------------------
// MPEG-4 descriptors of a box

void File_Mpeg4::Parse_Descriptors_Rest() {
    // The descriptor parser lives only for this call. What must outlast it, namely the stream
    // fields, the created parser and the identifier map, has to be taken out before the end of the
    // method.
    File_Mpeg4_Descriptors descriptors;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    descriptors.Kind_Of_Stream = kind;
    descriptors.Pos_Of_Stream = position;
    // The parser that the descriptors create must stay available after they are finished, since it
    // is moved to the track at the end of this method.
    descriptors.Keep_Created_Parser = true;
    descriptors.Es_Id_Map = Es_Id_Map;
    Mpeg4_Track& track = Track(Track_ID_Current);
    if (kind == StreamKind::Audio) {
        // The tables are made once per track and then reused. The track keeps ownership and the
        // descriptor parser only borrows the pointer, so they remain valid after this call.
        if (!track.Usac_Tables) track.Usac_Tables = std::make_unique<Mp4_Track_Tables>();
        descriptors.Track_Tables = track.Usac_Tables.get();
    }
    if (Count_Streams(StreamKind::Audio) != 0)
        descriptors.Container_Sampling_Rate =
            static_cast<std::uint16_t>(Query_Field_By_Name(StreamKind::Audio, 0, "SamplingRate")
                                           .Parse_Int16u(10, vosk::WideString::Option_Rounded));

    const std::uint64_t code = Current_Element_Code;
    // As in Replace_Track_Parser, the start runs under the track number and the box code is
    // restored directly after it.
    Current_Element_Code = Track_ID_Current;
    Start_Sub_Parser(&descriptors);
    Current_Element_Code = code;
    Media_Data_Wanted = true;
    descriptors.Container_Track_ID = Track_ID_Current;
    // The comparison guards the unsigned subtraction in the feed. The offset is then moved to the
    // end by hand, since the descriptors have received the whole rest of the box.
    if (Element_Read_Offset <= Element_Data_Size) {
        Feed_Sub_Parser(&descriptors, Buffer_Data + Buffer_Cursor + Element_Read_Offset,
                        Element_Data_Size - Element_Read_Offset);
        Element_Read_Offset = Element_Data_Size;
    }
    Finish_Sub_Parser(&descriptors);

    if (kind != StreamKind::None && position != No_Value && descriptors.Count_Streams(kind) != 0) {
        // The codec code is copied before the import, because the import writes to the same stream
        // and the decision below needs the code of the sample entry.
        const vosk::WideString entry = Query_Field_By_Name(kind, position, "CodecID");
        Import_Stream(descriptors, kind, 0, position);
        // The code of an "mp4v" or "mp4s" entry only says that a descriptor names the coded format: the object type
        // of the decoder configuration does. Without it, a track whose samples are not read (a file cut before
        // them, standard input with the index last) kept "MPEG-4 Visual" for MPEG-2 video.
        const vosk::WideString& named = descriptors.Query_Field_By_Name_Ref(kind, 0, "Format");
        if ((entry == u"mp4v" || entry == u"mp4s") && !named.empty() &&
            named != Query_Field_By_Name_Ref(kind, position, "Format"))
            Fill_Field_By_Name(kind, position, "Format", vosk::WideString(named), true);
        if (kind == StreamKind::Audio) {
            const vosk::WideString& format = Query_Field_By_Name_Ref(kind, position, "Format");
            // These are lossy formats without a bit depth of their own. A depth in the stream can
            // only be the nominal one of the sample entry, so it is removed.
            if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
                Clear_Field_By_Name(kind, position, "BitDepth");
        }
    }
    // The descriptors named a format with a parser: it becomes the track's only one. Where this build has no such
    // parser, the sample entry's parsers (PCM candidates ...) still give way: they would misread the samples.
    if (descriptors.Created_Parser || !descriptors.Created_Parser_Class.empty()) {
        track.Parsers.clear();
        track.Is_Pcm = false;
        track.Is_Dv = false;
        // Ownership moves to the track here, after the old parsers are gone. If only a class name
        // was given, the list stays empty.
        if (descriptors.Created_Parser) track.Parsers.push_back(std::move(descriptors.Created_Parser));
        Media_Data_Wanted = true;
    }
    // The map was handed in at the start, so what comes back holds the earlier entries with the
    // new ones; this is how profiles found by "iods" reach a later "esds". An empty map is not
    // copied back, so it cannot erase what is known.
    if (!descriptors.Es_Id_Map.empty()) Es_Id_Map = descriptors.Es_Id_Map;
}

} // namespace orbicle
