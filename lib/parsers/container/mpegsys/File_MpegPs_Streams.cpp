// Program-stream parser: the stream parsers chosen for each stream, and the streams made from the records at fill
// and conclusion (identifiers, formats named by the stream type, delays, durations, orders).
#include "parsers/container/mpegsys/File_MpegPs.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/adpcm/File_Ps2Audio.h"
#include "parsers/audio/aes3/File_SmpteSt0302.h"
#include "parsers/audio/lpcm/File_Pcm_M2ts.h"
#include "parsers/audio/lpcm/File_Pcm_Vob.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"
#include "parsers/text/File_AribStdB24B37.h"
#include "parsers/text/File_DvbSubtitle.h"
#include "parsers/text/File_Pgs.h"
#include "parsers/text/File_Rle.h"
#include "parsers/text/File_Teletext.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace orbicle {

namespace {

// PES time stamps are 33-bit counts of a 90 kHz clock, so they return to 0 after 2^33 ticks, about
// 26.5 hours. Presentation_Span uses both constants to undo one such wrap.
constexpr std::uint64_t Pes_Wrap = 0x200000000ULL;      // 2^33
constexpr std::uint64_t Pes_Half_Wrap = 0x100000000ULL; // 2^32

// The order matters: when one record makes streams of several kinds, Fill_Record takes the first
// kind of this list that grew as the record's own. The index also pairs each kind with its earlier
// count.
constexpr StreamKind Output_Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                       StreamKind::Other, StreamKind::Image, StreamKind::Menu};

// The ID and ID/String of a private stream 1 sub-stream or an extension stream: "189-128", "189 (0xBD)-128 (0x80)";
// the main stream_id alone for id 0.
std::pair<vosk::WideString, vosk::WideString> Sub_Stream_Ids(std::uint8_t main_id, std::uint8_t id) {
    vosk::WideString text = vosk::Make_WideString_Int64u(main_id);
    vosk::WideString shown = File__Analyze::Format_UInt8_DecimalHex(main_id);
    if (id != 0) {
        text += u"-";
        text += vosk::Make_WideString_Int64u(id);
        shown += u"-";
        shown += File__Analyze::Format_UInt8_DecimalHex(id);
    }
    return {text, shown};
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Creators. The stream parser classes come with their own builds: until then each creator answers null, and the
// stream keeps the format its stream type names.

std::unique_ptr<File__Analyze> File_MpegPs::Create_Ac3_Parser() {
    return Make_Ac3_Parser(0, false);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Ac4_Parser() {
    return Make_Ac4_Parser(0);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Adts_Parser() {
    // The first argument selects the framing: 4 for ADTS here, 5 for LATM below, and 0 in
    // Create_Parser_Of, where the parser finds it itself.
    return Make_Aac_Parser(4, 0);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Latm_Parser() {
    return Make_Aac_Parser(5, 0);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Avc_Parser() {
    return Make_Avc_Parser(false, false);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_AvsV_Parser() {
    return Make_AvsV_Parser();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Avs3V_Parser() {
    return Make_Avs3V_Parser();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Dts_Parser() {
    return Make_Dts_Parser(0);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Dirac_Parser() {
    return Make_Dirac_Parser();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Hevc_Parser() {
    std::unique_ptr<File__Analyze> parser = Make_Hevc_Parser();
    // This option is separate from the unpacketize option that Hand_Over_Demux tests, so the level
    // mask is set here even when no handover takes place.
    if (Per_File_Config && Per_File_Config->Get_File_Demux_Hevc_Transcode()) {
        parser->Demux_Level_Mask = 2;
        parser->Frame_Check_Active = 1;
    }
    return parser;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpeg4v_Parser() {
    return Make_Mpeg4v_Parser(false);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpega_Parser() {
    return Make_Mpega_Parser(false);
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpegh3da_Parser() {
    return Make_Mpegh3da_Parser();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Mpegv_Parser() {
    std::unique_ptr<File__Analyze> parser = Make_Mpegv_Parser(false, true);
    parser->Must_Continue = true; // the program stream decides when its streams are read enough
    return parser;
}
// Blu-ray LPCM (stream type 0x80) or DVD-Video LPCM (private stream 1 sub-streams 0xA0-0xAF).
std::unique_ptr<File__Analyze> File_MpegPs::Create_Pcm_Parser() {
    if (Transport_Stream_Type == 0x80) return std::make_unique<File_Pcm_M2ts>();
    return std::make_unique<File_Pcm_Vob>();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Rle_Parser() {
    return std::make_unique<File_Rle>();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_AribStdB24B37_Parser(bool ccis) {
    auto parser = std::make_unique<File_AribStdB24B37>();
    parser->Ccis_Carrier = ccis;
    return parser;
}
void File_MpegPs::Set_Ccis_Block_Next(File__Analyze& caption_parser) {
    // The cast makes this a no-op for a parser of another class, so a caller need not know which
    // candidate it holds.
    if (auto* arib = dynamic_cast<File_AribStdB24B37*>(&caption_parser)) arib->Ccis_Header_Pending = true;
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_SmpteSt0302_Parser() {
    return std::make_unique<File_SmpteSt0302>();
}
std::unique_ptr<File__Analyze> File_MpegPs::Create_Vc1_Parser() {
    std::unique_ptr<File__Analyze> parser = Make_Vc1_Parser();
    // Frames cut for the demux output by the parser itself (the levels are handed over by Create_Parser).
    if (Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize()) parser->Frame_Check_Active = 1;
    return parser;
}

// Kinds not named here get the full handover, so a new kind whose parser cannot cut its own demux
// output has to be added to the exceptions.
Demux_Handover Get_Demux_Handover(Stream_Parser_Kind kind) {
    using K = Stream_Parser_Kind;
    if (kind == K::Mpegh3da) return Demux_Handover::Levels_Only;
    if (kind == K::Dirac || kind == K::Rle || kind == K::Unknown) return Demux_Handover::None;
    return Demux_Handover::Full;
}

// Moves the demux output from this parser to the stream's parser: this one goes to level mask 4,
// the other to 2, and a full handover also passes on the unpacketize duty. The test reads the
// configuration and not the Demux_Unpacketize member, because the first candidate of a list
// already clears that member and the later ones need the same handover.
void File_MpegPs::Hand_Over_Demux(File__Analyze& parser, Demux_Handover how) {
    if (how == Demux_Handover::None || !Per_File_Config || !Per_File_Config->Get_File_Demux_Unpacketize()) return;
    Demux_Level_Mask = 4;
    parser.Demux_Level_Mask = 2;
    if (how == Demux_Handover::Full) {
        Demux_Unpacketize = false;
        parser.Demux_Unpacketize = true;
    }
}

// The handover happens only when a parser was really made. With a null result this parser keeps
// its own demux levels and flags.
std::unique_ptr<File__Analyze> File_MpegPs::Create_Parser(Stream_Parser_Kind kind) {
    std::unique_ptr<File__Analyze> parser = Create_Parser_Of(kind);
    if (parser) Hand_Over_Demux(*parser, Get_Demux_Handover(kind));
    return parser;
}

// Maps a kind to a new parser owned by the caller, without starting it. Call it through
// Create_Parser, which adds the demux handover. Callers have to accept null, which is the answer
// for a kind without a case here.
std::unique_ptr<File__Analyze> File_MpegPs::Create_Parser_Of(Stream_Parser_Kind kind) {
    using K = Stream_Parser_Kind;
    switch (kind) {
    case K::Ac3:
        return Create_Ac3_Parser();
    case K::Ac4:
        return Create_Ac4_Parser();
    case K::Adts:
        return Create_Adts_Parser();
    case K::Latm:
        return Create_Latm_Parser();
    case K::Aac:
        return Make_Aac_Parser(0, 0); // the DVB AAC descriptor: the parser finds its framing
    case K::AribStdB24B37:
        return Create_AribStdB24B37_Parser(false);
    case K::Ancillary: // SMPTE ST 2038 packets
        return Make_Ancillary_Parser(true, true, true, 1);
    case K::Avc:
        return Create_Avc_Parser();
    case K::AvsV:
        return Create_AvsV_Parser();
    case K::Avs3V:
        return Create_Avs3V_Parser();
    case K::Dts:
        return Create_Dts_Parser();
    case K::Dirac:
        return Create_Dirac_Parser();
    case K::DvbSubtitle:
        return std::make_unique<File_DvbSubtitle>();
    case K::Hevc:
        return Create_Hevc_Parser();
    case K::Mpeg4v:
        return Create_Mpeg4v_Parser();
    case K::Mpega:
        return Create_Mpega_Parser();
    case K::Mpegh3da:
        return Create_Mpegh3da_Parser();
    case K::Mpegv:
        return Create_Mpegv_Parser();
    case K::Pcm:
        return Create_Pcm_Parser();
    case K::Pgs:
        return std::make_unique<File_Pgs>();
    case K::Ps2Audio:
        return std::make_unique<File_Ps2Audio>();
    case K::Rle:
        return Create_Rle_Parser();
    case K::SmpteSt0302:
        return Create_SmpteSt0302_Parser();
    case K::Vc1:
        return Create_Vc1_Parser();
    case K::Teletext: {
        auto teletext = std::make_unique<File_Teletext>();
        // Choose_Audio_Or_Private picks this kind by the DVB teletext descriptor, tag 0x56, so the
        // DVB form is set before the parser starts.
        teletext->Dvb_Form = true;
        return teletext;
    }
    case K::Unknown:
        return Make_Unknown_Parser();
    default:
        return nullptr; // classes not part of this build
    }
}

namespace {

using K = Stream_Parser_Kind;

// Packs four characters with the first in the highest byte, so "AC-3" becomes 0x41432D33 and
// compares directly with a registration identifier. The array reference of five chars rejects
// literals of another length at compile time, and the casts to an unsigned byte avoid sign
// extension.
constexpr std::uint32_t Four_Cc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 | static_cast<std::uint8_t>(text[3]);
}

// A payload that names its own coding by its first bytes; ps2 and dvd allow the private-stream forms.
std::vector<K> Choose_By_Payload(const std::uint8_t* p, std::uint64_t size, bool private_forms) {
    // Looks for sync words at the very start: 0B 77 for AC-3, then 7F FE 80 01 for a DTS core.
    // Each size test comes before the bytes it guards. An empty list means that nothing was
    // recognized, and the caller goes on to its wider choice.
    if (size >= 3 && p[0] == 0x0B && p[1] == 0x77) return {K::Ac3};
    if (size >= 5 && p[0] == 0x7F && p[1] == 0xFE && p[2] == 0x80 && p[3] == 0x01) return {K::Dts};
    // An MHAS SYNC packet (type 6, label 0, length 1, sync word A5), in every form of private stream.
    if (size >= 5 && p[0] == 0xC0 && p[1] == 0x01 && p[2] == 0xA5) return {K::Mpegh3da};
    if (!private_forms) return {};
    if (size >= 3 && p[0] == 0xFF && (p[1] == 0xA0 || p[1] == 0xA1)) return {K::Ps2Audio};
    // This form has a four-byte header, so the coding shows at offset 4: 0B 77 there is AC-3,
    // while two zero bytes mean run-length subpictures. A header followed by anything else stays
    // unrecognized.
    if (size >= 7 && p[0] == 0xFF && p[1] == 0x90) {
        if (p[4] == 0x0B && p[5] == 0x77) return {K::Ac3};
        if (p[4] == 0x00 && p[5] == 0x00) return {K::Rle};
    }
    return {};
}

// The shared choice of audio streams and private stream 1 sub-streams.
std::vector<K> Choose_Audio_Or_Private(const Stream_Parser_Choice& c) {
    // With a transport stream or a map behind the stream, signalled data decides in a fixed order:
    // registration, stream type, descriptor tag, and last the payload's sync words. This branch
    // always returns, so the DVD sub-stream ranges below apply only to streams without such
    // signalling.
    if (c.Pes_Input || c.From_Map) {
        const std::uint32_t registration = c.Stream_Registration;
        if (registration == Four_Cc("BSSD")) return {K::SmpteSt0302};
        if (registration == Four_Cc("VANC")) return {K::Ancillary};
        switch (c.Stream_Type) {
        case 0x03:
        case 0x04:
            return {K::Mpega};
        case 0x0F:
            return {K::Adts};
        case 0x11:
            return {K::Latm};
        case 0x80:
            return {K::Pcm};
        case 0x81:
        case 0x83:
        case 0x84:
        case 0x87:
        case 0xA1:
            return {K::Ac3};
        case 0x82:
        case 0x85:
        case 0x86:
        case 0xA2:
            return {K::Dts};
        case 0x90:
            return {K::Pgs};
        // The same type means VC-1 in the extension handler when the program is registered as
        // HDMV.
        case 0xEA:
            return {K::Unknown};
        default:
            break;
        }
        // Reached for types that do not name a coding. Type 0x06 with descriptor tag 0x6A, for
        // example, passes the switch above and becomes AC-3 here.
        switch (c.Descriptor_Tag) {
        case 0x56:
            return {K::Teletext};
        case 0x59:
            return {K::DvbSubtitle};
        case 0x6A:
        case 0x7A:
        case 0x81:
            return {K::Ac3};
        case 0x7B:
            return {K::Dts};
        case 0x7C:
            return {K::Aac};
        default:
            return Choose_By_Payload(c.Payload, c.Payload_Size, false);
        }
    }
    // On DVD the sub-stream id gives the coding: 0x20 is a subpicture, 0x80 AC-3, 0x88 DTS and
    // 0xA0 LPCM. An id outside the ranges returns an empty list, for which the private stream 1
    // handler substitutes its general candidates.
    if (c.Kind == Stream_Parser_Choice::Handler::Private1 && c.Dvd_Sub_Headers) {
        const std::uint8_t id = c.Sub_Id;
        if (id <= 0x0F || (id >= 0x20 && id <= 0x3F) || (id >= 0x70 && id <= 0x7F)) return {K::Rle};
        if ((id >= 0x80 && id <= 0x87) || (id >= 0xC0 && id <= 0xCF)) return {K::Ac3};
        if (id >= 0x88 && id <= 0x9F) return {K::Dts};
        if (id >= 0xA0 && id <= 0xAF) return {K::Pcm};
        return {};
    }
    return Choose_By_Payload(c.Payload, c.Payload_Size, true);
}

} // namespace

// Turns what is known about a new stream into an ordered list of parser kinds. A single entry is a
// firm decision, while several are candidates still to be told apart by the data. The function
// changes no parser state; Choose_Parsers collects its input and creates the result.
std::vector<Stream_Parser_Kind> Choose_Stream_Parsers(const Stream_Parser_Choice& c) {
    using H = Stream_Parser_Choice::Handler;
    switch (c.Kind) {
    case H::Video:
        switch (c.Stream_Type) {
        case 0x01:
        case 0x02:
        // In a video stream_id this type is MPEG video, although the audio choice above reads the
        // same value as LPCM.
        case 0x80:
            return {K::Mpegv};
        case 0x10:
            return {K::Mpeg4v};
        case 0x1B:
            return {K::Avc};
        case 0x24:
        case 0x27:
            return {K::Hevc};
        default:
            // No usable stream type: all the listed video codings are tried.
            return {K::Mpegv, K::Avc, K::Hevc, K::Mpeg4v, K::AvsV, K::Avs3V};
        }
    case H::Audio: {
        std::vector<K> list = Choose_Audio_Or_Private(c);
        if (!list.empty()) return list;
        // Type 0x2D only puts MPEG-H 3D Audio at the front; the general audio candidates still
        // follow it.
        if (c.Stream_Type == 0x2D) list.push_back(K::Mpegh3da);
        list.insert(list.end(), {K::Ac3, K::Ac4, K::Dts, K::Adts, K::Latm, K::Mpega});
        return list;
    }
    case H::Private1: {
        std::vector<K> list = Choose_Audio_Or_Private(c);
        if (list.empty()) list = {K::Ac3, K::Ac4, K::Dts, K::SmpteSt0302, K::AribStdB24B37};
        return list;
    }
    case H::Extension:
        // Extension streams are decided by the code after the switch. The other handlers have all
        // returned by then.
        break;
    }
    if (c.Stream_Type == 0x0F) return {K::Adts};
    // Types 0x01 to 0x7F other than 0x0F skip this block and get the general list at the end. For
    // type 0 and for private types, the stream registration is tried first, then the HDMV type
    // table, then the stream_id_extension.
    if (c.Stream_Type < 0x01 || c.Stream_Type > 0x7F) {
        const std::uint32_t r = c.Stream_Registration;
        if (r == Four_Cc("DTS1") || r == Four_Cc("DTS2") || r == Four_Cc("DTS3")) return {K::Dts};
        if (r == Four_Cc("AC-3")) return {K::Ac3};
        if (r == Four_Cc("AVSV")) return {K::Avs3V};
        if (r == Four_Cc("VC-1")) return {K::Vc1};
        if (r == Four_Cc("drac")) return {K::Dirac};
        if (c.Program_Registration == Four_Cc("HDMV")) {
            switch (c.Stream_Type) {
            case 0x81:
            case 0x83:
            case 0x84:
            case 0xA1:
                return {K::Ac3};
            case 0x82:
            case 0x85:
            case 0x86:
            case 0xA2:
                return {K::Dts};
            case 0xEA:
                return {K::Vc1};
            default:
                break;
            }
        }
        {
            // The last hint is the extension id. 0x55 to 0x5F and 0x75 lead to VC-1 and 0x60 to
            // 0x6F to Dirac, but 0x71, 0x72 and 0x76 serve both DTS and AC-3, so both parsers are
            // made and the data decides.
            const std::uint8_t id = c.Sub_Id;
            if (id == 0x41) return {K::Avs3V};
            if ((id >= 0x55 && id <= 0x5F) || id == 0x75) return {K::Vc1};
            if (id >= 0x60 && id <= 0x6F) return {K::Dirac};
            if (id == 0x71 || id == 0x72 || id == 0x76) return {K::Dts, K::Ac3};
        }
    }
    return {K::Dirac, K::Vc1, K::Ac3, K::Ac4, K::Dts};
}

// The candidates of a new stream, made and started; a class this build does not have adds nothing.
void File_MpegPs::Choose_Parsers(MpegPs_Stream& record, Stream_Parser_Choice::Handler handler) {
    Stream_Parser_Choice choice;
    choice.Kind = handler;
    choice.Pes_Input = Pes_Input;
    // In PES input the transport stream describes the one stream it carries, so its values are
    // used. Otherwise the record's own values count, and the fields below follow the same rule.
    choice.Stream_Type = Pes_Input ? Transport_Stream_Type : record.Stream_Type;
    choice.Transport_Stream_Type = Transport_Stream_Type;
    choice.Stream_Registration = Pes_Input ? Transport_Stream_Registration : record.Stream_Registration;
    choice.Program_Registration = Pes_Input ? Transport_Program_Registration : record.Program_Registration;
    choice.Descriptor_Tag = Pes_Input ? Transport_Descriptor_Tag : record.Descriptor_Tag;
    // The map describes the main stream_id, so the main record is asked even when the new record
    // is a sub-stream or an extension. A stream type alone does not set From_Map.
    const MpegPs_Stream& main = Main_Streams[Stream_Id];
    choice.From_Map = main.Program_Registration != 0 || main.Stream_Registration != 0 || main.Descriptor_Tag != 0;
    choice.Sub_Id = handler == Stream_Parser_Choice::Handler::Extension ? Stream_Id_Extension : Private1_Sub_Id;
    choice.Dvd_Sub_Headers = Private1_Has_Sub_Headers;
    // The payload starts at the current read position, so the PES header and any sub-stream header
    // have to be consumed before this call for the sync-word tests to match.
    choice.Payload = Getter_Position();
    choice.Payload_Size = Getter_Bytes_Left();
    for (const Stream_Parser_Kind kind : Choose_Stream_Parsers(choice)) {
        std::unique_ptr<File__Analyze> parser = Create_Parser(kind);
        // A skipped kind leaves no gap: Parsers[0], the one the fill and conclusion code works
        // with, is the first candidate that could be made.
        if (!parser) continue;
        parser->Payload_Encrypted = Payload_Encrypted;
        Start_Sub_Parser(parser.get());
        record.Parsers.push_back(std::move(parser));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fill

void File_MpegPs::Populate_Streams() {
    for (int table = 0; table < 3; ++table) {
        auto& records = table == 0 ? Main_Streams : table == 1 ? Private1_Streams : Extension_Streams;
        for (std::size_t id = records.Next_Made(0); id < records.size(); id = records.Next_Made(id + 1)) {
            Fill_Record(static_cast<std::uint8_t>(id), records[id], table);
            // Ids 0x71 and 0x76 carry a core and 0x72 its extension. The note goes on the audio
            // stream just made, hence the test that the last stream is audio before taking count
            // minus one. The const view keeps the question about 0x72 away from the non-const
            // access to the table.
            if (table == 2 && (id == 0x71 || id == 0x76) && !records[id].Parsers.empty() &&
                std::as_const(records)[0x72].Packet_Count != 0 && Last_Stream_Kind == StreamKind::Audio) {
                // An HD audio core whose extension travels beside it.
                const std::uint64_t last = Count_Streams(StreamKind::Audio) - 1;
                Fill_Field_By_Name(StreamKind::Audio, last, "MuxingMode", vosk::WideString(u"Stream extension"));
                if (!Is_Sub_Parser)
                    Fill_Field_By_Name(StreamKind::Audio, last, "MuxingMode_MoreInfo",
                                       vosk::WideString(u"HD part is in stream extension 114 (0x72)"));
            }
        }
    }
    if (Count_Streams(StreamKind::Video) != 0) {
        const vosk::WideString library = Query_Field_By_Name(StreamKind::Video, 0, "Encoded_Library");
        if (!library.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library", library);
    }
    Check_Frame_Rate();
    if (Count_Streams(StreamKind::Video) == 1 &&
        Query_Field_By_Name(StreamKind::Video, 0, "Format_Version") == vosk::WideString(u"Version 1"))
        Fill_Field_By_Name(StreamKind::General, 0, "InternetMediaType", vosk::WideString(u"video/mpeg"), true);
}

// A high or interlaced frame rate that the time stamps of the first video stream contradict is replaced by the rate
// they show.
void File_MpegPs::Check_Frame_Rate() {
    // Twelve is the least that works: dropping four stamps at each end leaves 4, these give 3
    // steps, and dropping the smallest and largest step leaves 1 to judge.
    if (Video_Pts_List.size() < 12 || Count_Streams(StreamKind::Video) == 0) return;
    const double v = Query_Field_By_Name(StreamKind::Video, 0, "FrameRate").Parse_Float64();
    if (!(v > 30)) return;
    std::vector<std::uint64_t> pts(Video_Pts_List);
    // Stamps arrive in coding order, which differs from presentation order when frames are
    // reordered, so they are sorted before differences are taken. The ends are cut because frames
    // missing at the edges of the data can leave gaps there.
    std::sort(pts.begin(), pts.end());
    pts.erase(pts.begin(), pts.begin() + 4);
    pts.erase(pts.end() - 4, pts.end());
    std::vector<std::uint64_t> steps;
    for (std::size_t k = 1; k < pts.size(); ++k)
        steps.push_back(pts[k] - pts[k - 1]);
    std::sort(steps.begin(), steps.end());
    steps.erase(steps.begin());
    steps.pop_back();
    // The remaining steps must agree within 10 percent. Steps of 3600 throughout pass, while a mix
    // of 3600 and 7200 shows a variable rate or lost stamps, and the stated frame rate is kept.
    if (steps.empty() || !(steps.back() > 0.9 * steps.front() && steps.back() < 1.1 * steps.front())) return;
    // The mean step in milliseconds, at 90 ticks each. Steps of 1800 give 20 ms and so a rate of
    // 50, which is halved to 25 for interlaced video. A stated 50 is then replaced by 25 and kept
    // as FrameRate_Original.
    const float d = static_cast<float>(pts.back() - pts.front()) / static_cast<float>(pts.size() - 1) / 90;
    if (d == 0) return;
    double t = 1000 / d;
    if (Query_Field_By_Name(StreamKind::Video, 0, "ScanType") == vosk::WideString(u"Interlaced")) t /= 2;
    // Rates within 10 percent of each other, measured from either side, count as agreeing, so
    // rounding in the stamps does not replace a good value.
    if ((v >= 0.9 * t && v <= 1.1 * t) || (t >= 0.9 * v && t <= 1.1 * v)) return;
    Clear_Field_By_Name(StreamKind::Video, 0, "FrameRate");
    Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", t, 3, true);
    if (v != 0) Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate_Original", v, 3);
}

void File_MpegPs::Fill_Record(std::uint8_t id, MpegPs_Stream& record, int table) {
    // Stream_Kind is set only once streams were made, so it guards against making them twice.
    // Populate_Streams and Conclude_Record can both call this for the same record.
    if (record.Stream_Kind != StreamKind::None) return;
    // Nothing can come of a record without a parser, a stream type or enough packets (most of the 768): passed
    // over before the stream counts are taken.
    if (record.Parsers.empty() && record.Stream_Type == 0 && record.Packet_Count <= 16) {
        record.Stream_Count = 0;
        return;
    }
    // The stream counts are noted first. Whatever path below creates streams, the growth of each
    // kind then shows which ones belong to this record.
    std::uint64_t before[std::size(Output_Kinds)];
    for (std::size_t k = 0; k < std::size(Output_Kinds); ++k)
        before[k] = Count_Streams(Output_Kinds[k]);
    std::uint64_t made = 0;
    StreamKind last = StreamKind::None;
    // Sources are tried from best to weakest: an accepted parser, then the stream type, then the
    // stream_id range of a record with more than 16 packets. Each step runs only if the one before
    // made nothing.
    if (!record.Parsers.empty() && record.Parsers[0]->Is_Accepted()) {
        File__Analyze& parser = *record.Parsers[0];
        Run_Fill_Of(&parser);
        if (parser.Count_Streams(StreamKind::Video) != 0 && parser.Count_Streams(StreamKind::Text) != 0) {
            // Captions in the video: joined as Text streams at conclusion.
            const std::uint64_t video = Create_Stream(StreamKind::Video);
            Import_Stream(parser, StreamKind::Video, 0, video);
            made = 1;
        } else {
            made = Import_All_Streams(parser);
        }
    }
    if (made == 0 && record.Stream_Type != 0) {
        // Private stream 1 is only the carrier when its sub-streams have parsers, so its type must
        // not produce a stream of its own. Clearing the type also keeps the later call from
        // Conclude_Record from using it.
        bool sub_streams = false;
        if (id == 0xBD)
            for (const MpegPs_Stream& sub : Private1_Streams)
                sub_streams = sub_streams || !sub.Parsers.empty();
        if (sub_streams) {
            record.Stream_Type = 0;
        } else {
            const StreamKind kind = Get_Stream_Type_Kind(record.Stream_Type, 0);
            if (kind != StreamKind::None) {
                Create_Stream(kind);
                made = 1;
            }
        }
    }
    if (made == 0 && record.Packet_Count > 16) {
        if (id >= 0xC0 && id <= 0xDF) {
            Create_Stream(StreamKind::Audio);
            made = 1;
        } else if (id >= 0xE0 && id <= 0xEF) {
            Create_Stream(StreamKind::Video);
            made = 1;
        }
    }
    record.Stream_Count = made;
    // Stream_Kind stays None here, which is what lets Conclude_Record try this record again at the
    // end of the data.
    if (made == 0) return;
    for (std::size_t k = 0; k < std::size(Output_Kinds); ++k) {
        const std::uint64_t grown = Count_Streams(Output_Kinds[k]) - before[k];
        if (grown == 0) continue;
        // Despite its name, this holds the first kind that grew, in the order of Output_Kinds. A
        // record that made video and text is therefore a video record.
        if (last == StreamKind::None) last = Output_Kinds[k];
        Fill_Ids(id, record, table, Output_Kinds[k], before[k], grown);
    }
    // The position is the count of that kind before this record added to it, which is the index of
    // its first new stream. With one video stream already present, it is 1.
    record.Stream_Kind = last;
    record.Stream_Position = before[static_cast<std::size_t>(
        std::find(std::begin(Output_Kinds), std::end(Output_Kinds), last) - std::begin(Output_Kinds))];
}

void File_MpegPs::Fill_Ids(std::uint8_t id, MpegPs_Stream& record, int table, StreamKind kind, std::uint64_t first,
                           std::uint64_t count) {
    // Two indexes run together: q counts within the record's parser, and position is the matching
    // stream in this parser's output.
    for (std::uint64_t q = 0; q < count; ++q) {
        const std::uint64_t position = first + q;
        if (table == 0) {
            Fill_Field_By_Name(kind, position, "ID", vosk::Make_WideString_Int64u(id), true);
            Fill_Field_By_Name(kind, position, "ID/String", Format_UInt8_DecimalHex(id), true);
            // Audio of an SL-packetized stream whose SL configuration the transport stream gave.
            if (id == 0xFA && Sl_Config && kind == StreamKind::Audio &&
                Query_Field_By_Name(kind, position, "MuxingMode").empty())
                Fill_Field_By_Name(kind, position, "MuxingMode", vosk::WideString(u"SL"));
        } else if (table == 1) {
            auto [text, shown] = Sub_Stream_Ids(0xBD, id);
            if (!record.Parsers.empty()) {
                // The parser's own ID is appended when it has one: sub-stream 0x80 holding an
                // inner stream 1 becomes "189-128-1". If no display form exists, the plain ID
                // serves for both.
                const vosk::WideString inner = record.Parsers[0]->Query_Field_By_Name(kind, q, "ID");
                vosk::WideString inner_shown = record.Parsers[0]->Query_Field_By_Name(kind, q, "ID/String");
                if (inner_shown.empty()) inner_shown = inner;
                if (!inner.empty()) {
                    text += u"-";
                    text += inner;
                    shown += u"-";
                    shown += inner_shown;
                }
            }
            Fill_Field_By_Name(kind, position, "ID", text, true);
            Fill_Field_By_Name(kind, position, "ID/String", shown, true);
            if (id != 0) Fill_Field_By_Name(kind, position, "MuxingMode", vosk::WideString(u"DVD-Video"), true);
        } else if (!Is_Sub_Parser) {
            const auto [text, shown] = Sub_Stream_Ids(0xFD, id);
            Fill_Field_By_Name(kind, position, "ID", text, true);
            Fill_Field_By_Name(kind, position, "ID/String", shown, true);
        }
        // The stream type only fills gaps: a format or codec that the parser found in the data is
        // kept.
        if (record.Stream_Type != 0) {
            if (Query_Field_By_Name(kind, position, "Format").empty())
                Fill_Field_By_Name_Text(kind, position, "Format", Get_Stream_Type_Format(record.Stream_Type, 0));
            if (Query_Field_By_Name(kind, position, "Codec").empty())
                Fill_Field_By_Name_Text(kind, position, "Codec", Get_Stream_Type_Codec_Id(record.Stream_Type, 0));
        }
        // The delay found inside the stream is first moved to the Delay_Original fields, because
        // the container's start time then takes over Delay. Ticks divided by 90 give milliseconds,
        // so a first stamp of 90000 is a delay of 1000.
        if (record.Start_Pts.Known()) {
            for (const auto& [from, to] :
                 {std::pair{"Delay", "Delay_Original"}, std::pair{"Delay_Source", "Delay_Original_Source"},
                  std::pair{"Delay_Settings", "Delay_Original_Settings"}}) {
                const vosk::WideString value = Query_Field_By_Name(kind, position, from);
                if (value.empty()) continue;
                Fill_Field_By_Name(kind, position, to, value, true);
                Clear_Field_By_Name(kind, position, from);
            }
            Fill_Field_By_Name_Float(kind, position, "Delay", static_cast<double>(record.Start_Pts.Value) / 90, 6,
                                     true);
            Fill_Field_By_Name(kind, position, "Delay_Source", vosk::WideString(u"Container"));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Conclusion

void File_MpegPs::Refresh_Streams() {
    // All remaining candidates are updated, not just the first one that the fill code uses.
    for (auto* table : {&Main_Streams, &Private1_Streams, &Extension_Streams})
        for (MpegPs_Stream& record : *table)
            for (auto& parser : record.Parsers)
                Run_Update_Of(parser.get());
}

void File_MpegPs::Conclude_Streams() {
    if (Main_Streams.empty()) return;
    // A record never made has nothing to conclude.
    // Next_Made is asked again after each record: a record made by the one concluded is visited in its turn.
    constexpr std::size_t count = MpegPs_Stream_Table::Id_Count;
    for (std::size_t id = Main_Streams.Next_Made(0); id < count; id = Main_Streams.Next_Made(id + 1))
        Conclude_Record(static_cast<std::uint8_t>(id), Main_Streams[id], 0);
    // The counter numbers the private sub-streams from the start of their table, so it has to be
    // reset before this loop and not inside it.
    Private1_Order_Counter = 0;
    for (std::size_t id = Private1_Streams.Next_Made(0); id < count; id = Private1_Streams.Next_Made(id + 1))
        Conclude_Record(static_cast<std::uint8_t>(id), Private1_Streams[id], 1);
    for (std::size_t id = Extension_Streams.Next_Made(0); id < count; id = Extension_Streams.Next_Made(id + 1))
        Conclude_Record(static_cast<std::uint8_t>(id), Extension_Streams[id], 2);
}

// Makes the streams if that has not happened yet, finishes the parser, imports its final values
// and then adds orders and duration. The order matters: identifiers exist before the import, and
// the duration is computed only after the parser had its chance to give one.
void File_MpegPs::Conclude_Record(std::uint8_t id, MpegPs_Stream& record, int table) {
    if (record.Stream_Kind == StreamKind::None) Fill_Record(id, record, table);
    if (record.Stream_Kind == StreamKind::None && !record.Parsers.empty() && !record.Parsers[0]->Is_Finished()) {
        // A stream shorter than its parser needs to describe it (a few AES3 packets) is described at the end of
        // its data: the parser is finished first.
        File__Analyze& parser = *record.Parsers[0];
        parser.Pes_Start_Available = false;
        Feed_Sub_Parser(&parser, nullptr, 0);
        Finish_Sub_Parser(&parser);
        Fill_Record(id, record, table);
    }
    if (record.Stream_Kind == StreamKind::None) return;
    const StreamKind kind = record.Stream_Kind;
    const std::uint64_t position = record.Stream_Position;
    if (!record.Parsers.empty()) {
        File__Analyze& parser = *record.Parsers[0];
        // The parser may already have been finished above to get its streams described, so it is
        // checked again before the flush.
        if (!parser.Is_Finished()) {
            parser.Pes_Start_Available = false; // the flush begins no packet
            Feed_Sub_Parser(&parser, nullptr, 0);
            Finish_Sub_Parser(&parser);
        }
        for (std::uint64_t k = 0; k < record.Stream_Count; ++k) {
            // The import brings in the parser's own identifiers, so those built by Fill_Ids are
            // saved before it and put back afterwards.
            const vosk::WideString saved_id = Query_Field_By_Name(kind, position + k, "ID");
            const vosk::WideString saved_shown = Query_Field_By_Name(kind, position + k, "ID/String");
            Import_Stream(parser, kind, k, position + k, true);
            Fill_Field_By_Name(kind, position + k, "ID", saved_id, true);
            Fill_Field_By_Name(kind, position + k, "ID/String", saved_shown, true);
        }
        if (kind == StreamKind::Video && parser.Count_Streams(StreamKind::Video) != 0)
            Join_Caption_Streams(record, parser, table);
        for (const char* name : {"LawRating", "Title", "Recorded_Date", "Encoded_Application",
                                 "Encoded_Application_CompanyName", "Encoded_Application_Name"}) {
            const vosk::WideString value = parser.Query_Field_By_Name(StreamKind::General, 0, name);
            if (!value.empty()) Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
        }
    }
    if (!Is_Sub_Parser) {
        std::uint64_t order = No_Value;
        // Sub-streams share the map entry of 0xBD and count up from its order. With an order of 2
        // and two extra entries, three concluded sub-streams get 2, 3 and 4; a further one would
        // stay at 4, because the counter stops at the number of extra entries.
        if (table == 1) {
            if (Main_Streams[0xBD].Stream_Order != No_Value)
                order = Main_Streams[0xBD].Stream_Order + Private1_Order_Counter;
            if (Private1_Extra_Entries != 0 && Private1_Order_Counter < Private1_Extra_Entries)
                ++Private1_Order_Counter;
        } else if (table == 2) {
            // Extension streams have no order of their own; they all take that of the main 0xFD
            // record.
            order = Main_Streams[0xFD].Stream_Order;
        } else {
            order = record.Stream_Order;
        }
        for (std::uint64_t k = 0; k < std::max<std::uint64_t>(record.Stream_Count, 1); ++k) {
            if (order != No_Value) Fill_Field_By_Name_UInt64(kind, position + k, "StreamOrder", order);
            if (record.First_Packet_Order != No_Value)
                Fill_Field_By_Name_UInt64(kind, position + k, "FirstPacketOrder", record.First_Packet_Order);
        }
    }
    // This comes after the import, so a duration given by the parser is kept and the time stamps
    // are used only when there is none.
    Fill_Duration(record);

    // The duration goes to the streams of the same id that have none.
    const vosk::WideString duration = Query_Field_By_Name(kind, position, "Duration");
    if (duration.empty() || duration == u"0") return;
    for (const StreamKind other : Output_Kinds)
        for (std::uint64_t s = 0; s < Count_Streams(other); ++s) {
            if (!Query_Field_By_Name(other, s, "Duration").empty()) continue;
            // As a sub-parser, the program stream gives the duration to each of its streams that
            // lacks one. Otherwise only a main-table record shares it, and only with streams of
            // the same ID, so 0xE0 matches "224".
            if (!Is_Sub_Parser) {
                if (table != 0) continue;
                const vosk::WideString other_id = Query_Field_By_Name(other, s, "ID");
                if (other_id.empty() || other_id.Parse_Int64u() != id) continue;
            }
            Fill_Field_By_Name(other, s, "Duration", duration);
        }
}

// The Text streams a video parser found become Text streams of the program stream, "Muxed in Video #n", with the
// id of the video stream followed by their own.
void File_MpegPs::Join_Caption_Streams(const MpegPs_Stream& record, File__Analyze& parser, int table) {
    const std::uint64_t video = record.Stream_Position;
    const vosk::WideString video_id = Query_Field_By_Name(StreamKind::Video, video, "ID");
    const vosk::WideString video_shown = Query_Field_By_Name(StreamKind::Video, video, "ID/String");
    const vosk::WideString video_mode = Query_Field_By_Name(StreamKind::Video, video, "MuxingMode");
    // Captions travel in the video's packets, so they take the order of the video's entry, found
    // by the same table rule as in Conclude_Record.
    const std::uint64_t order = table == 1   ? Main_Streams[0xBD].Stream_Order
                                : table == 2 ? Main_Streams[0xFD].Stream_Order
                                             : record.Stream_Order;
    for (std::uint64_t t = 0; t < parser.Count_Streams(StreamKind::Text); ++t) {
        const vosk::WideString text_id = parser.Query_Field_By_Name(StreamKind::Text, t, "ID");
        vosk::WideString id = video_id;
        id += u"-";
        id += text_id;
        std::uint64_t target = No_Value;
        // A Text stream that already has the combined ID is reused, so captions already listed are
        // not added twice. No_Value marks that nothing was found yet and ends the search at the
        // first match.
        if (parser.Query_Field_By_Name(StreamKind::Text, t, "MuxingMode") == video_mode)
            for (std::uint64_t k = 0; k < Count_Streams(StreamKind::Text) && target == No_Value; ++k)
                if (Query_Field_By_Name(StreamKind::Text, k, "ID") == id) target = k;
        if (target == No_Value) target = Create_Stream(StreamKind::Text);
        // The import comes first because the identifiers and the delay set below have to replace
        // what the caption parser reported.
        Import_Stream(parser, StreamKind::Text, t, target, true);
        if (!Is_Sub_Parser) {
            vosk::WideString more(u"Muxed in Video #");
            // Positions start at 0 but the text counts from 1: video stream 0 is shown as "#1".
            more += vosk::Make_WideString_Int64u(video + 1);
            Fill_Field_By_Name(StreamKind::Text, target, "MuxingMode_MoreInfo", more);
        }
        vosk::WideString shown = video_shown;
        shown += u"-";
        shown += text_id;
        Fill_Field_By_Name(StreamKind::Text, target, "ID", id, true);
        Fill_Field_By_Name(StreamKind::Text, target, "ID/String", shown, true);
        Fill_Field_By_Name(StreamKind::Text, target, "Delay", Query_Field_By_Name(StreamKind::Video, video, "Delay"),
                           true);
        if (!Is_Sub_Parser) {
            if (order != No_Value) Fill_Field_By_Name_UInt64(StreamKind::Text, target, "StreamOrder", order);
            if (record.First_Packet_Order != No_Value)
                Fill_Field_By_Name_UInt64(StreamKind::Text, target, "FirstPacketOrder", record.First_Packet_Order);
        }
    }
}

void File_MpegPs::Fill_Duration(MpegPs_Stream& record) {
    const StreamKind kind = record.Stream_Kind;
    const std::uint64_t position = record.Stream_Position;
    if (!Query_Field_By_Name(kind, position, "Duration").empty()) return;
    const std::uint64_t ticks = Presentation_Span(record);
    // Whole milliseconds: 90045 ticks give 1000, the fraction being dropped. No_Value means that
    // no believable span exists, and the field stays empty.
    if (ticks != No_Value) Fill_Field_By_Name_UInt64(kind, position, "Duration", ticks / 90);
}

// Measures from the first to the last time stamp in 90 kHz ticks. A full DTS pair is preferred,
// then a full PTS pair; the two kinds are never mixed, since their difference would shift the
// result. The answer is No_Value when neither pair is complete or the span is implausible.
std::uint64_t File_MpegPs::Presentation_Span(const MpegPs_Stream& record) {
    std::uint64_t start = 0, end = 0, span = No_Value;
    if (record.Start_Dts.Known() && record.End_Dts.Known()) {
        start = record.Start_Dts.Value;
        end = record.End_Dts.Value;
    } else if (record.Start_Pts.Known() && record.End_Pts.Known()) {
        start = record.Start_Pts.Value;
        end = record.End_Pts.Value;
    } else {
        return No_Value;
    }
    // The bytes between the first and the last time-stamped packet, for the plausibility of the span (also when
    // the span is taken from the DTS: the PTS-only packets carry their DTS in the same packets).
    if (record.Start_Pts.Offset != No_Value && record.End_Pts.Offset != No_Value &&
        record.Start_Pts.Offset < record.End_Pts.Offset)
        span = record.End_Pts.Offset - record.Start_Pts.Offset;
    // Undoes one wrap of the 33-bit clock. A start 90000 ticks before 2^33 and an end of 90000
    // would look reversed; adding 2^33 to the end gives 180000 ticks, or 2 seconds.
    if (end < Pes_Half_Wrap && start > Pes_Half_Wrap) end += Pes_Wrap;
    // Equal or reversed stamps give no span. This also keeps the unsigned subtraction from going
    // below zero and the division that follows from dividing by zero.
    if (start >= end) return No_Value;
    std::uint64_t ticks = end - start;
    // Dividing by 9000 gives tenths of a second, so a span is rejected above 1e10 bits per tenth
    // of a second. That many bytes in so short a time mean that the stamps jumped, not that the
    // stream is short.
    if (span != No_Value && static_cast<float>(span) * 8 / (static_cast<float>(ticks) / 9000) > 1e10F) return No_Value;
    // The last stamp marks where the last frame begins, so one frame time is added unless the end
    // already lies past it. 100 frames at 25 per second have stamps from 0 to 356400; adding 3600
    // gives 360000 ticks, exactly 4 seconds.
    if (record.Stream_Kind == StreamKind::Video && !record.End_Past_Last_Frame) {
        double rate = Query_Field_By_Name(StreamKind::Video, record.Stream_Position, "FrameRate").Parse_Float64();
        // A stream coded as separate fields (HEVC field_seq_flag) has a packet per field: the last lasts a field.
        if (Query_Field_By_Name_Ref(StreamKind::Video, record.Stream_Position, "ScanType_StoreMethod") ==
            u"SeparatedFields")
            rate *= 2;
        if (rate > 0) ticks += static_cast<std::uint64_t>(std::llround(90000 / rate));
    }
    return ticks;
}

// Takes the maximum over the video, audio and text records of the three tables. Records whose
// streams were not made have kind None and are passed over.
std::uint64_t File_MpegPs::Longest_Presentation_Span() {
    std::uint64_t longest = No_Value;
    for (const auto* table : {&Main_Streams, &Private1_Streams, &Extension_Streams})
        for (const MpegPs_Stream& record : *table) {
            if (record.Stream_Kind != StreamKind::Video && record.Stream_Kind != StreamKind::Audio &&
                record.Stream_Kind != StreamKind::Text)
                continue;
            // The span calculation may query the stream at this position, so a record whose
            // position lies beyond the present streams is skipped.
            if (record.Stream_Position >= Count_Streams(record.Stream_Kind)) continue;
            const std::uint64_t ticks = Presentation_Span(record);
            // No_Value serves as "none yet" and is tested by itself, so that it never takes part
            // in the size comparison.
            if (ticks != No_Value && (longest == No_Value || ticks > longest)) longest = ticks;
        }
    return longest;
}

} // namespace orbicle
