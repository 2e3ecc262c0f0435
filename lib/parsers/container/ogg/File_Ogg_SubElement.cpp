// The packets of one Ogg logical stream: the first packet names the codec (or describes the stream itself: OGM
// headers, image, MIDI, PCM and YUV mappings; Skeleton only traced), comment packets go through the Vorbis comment
// parser, and every other packet goes to the codec parser, whose streams are merged at the end.
#include "parsers/container/ogg/File_Ogg.h"

#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/flac/File_Flac.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "parsers/audio/xiph/File_Celt.h"
#include "parsers/audio/xiph/File_Opus.h"
#include "parsers/audio/xiph/File_Speex.h"
#include "parsers/audio/xiph/File_Vorbis.h"
#include "parsers/text/File_Cmml.h"
#include "parsers/tag/File_VorbisCom.h"
#include "parsers/text/File_Kate.h"
#include "parsers/video/File_Theora.h"
#include "parsers/video/dirac/File_Dirac.h"
#include "parsers/video/mpeg4v/File_Mpeg4v.h"

#include "WideString.h"

#include <cstring>

namespace orbicle {

namespace {

// Which leading bytes of the first packet give what.
enum class Ogg_Action { Codec, Own_Stream, Ogm_Video, Ogm_Audio, Ogm_Text, Pre_Flac, Skeleton_Head, Skeleton_Bone };

// One row of the table that Identify searches with a packet's first eight bytes. Bytes must be
// zero beyond the first Compared bytes, because Matches clears those positions in the packet's
// value and then tests for equality; a stray byte there would make the row unmatchable.
struct Ogg_Signature {
    std::uint64_t Bytes; // the first eight bytes, big-endian, zeros after the compared ones
    std::uint8_t Compared;
    StreamKind Kind;
    Ogg_Action Action;
    const char16_t* Own_Format; // own streams only
    // Goes into Has_Packet_Type_Byte: when true, every later packet starts with a type byte that
    // Read_Element_Header consumes and Read_Element_Payload dispatches on.
    bool Keeps_Type_Byte;
};

// The first matching row wins, so a short prefix placed above a longer one that begins with it
// would hide the longer one. A new Codec row also needs its case in Make_Codec, which looks only
// at the first four bytes.
constexpr Ogg_Signature Signatures[] = {
    {0x43454C5420202020, 8, StreamKind::Audio, Ogg_Action::Codec, nullptr, false},       // CELT
    {0x434D4D4C00000000, 8, StreamKind::Text, Ogg_Action::Codec, nullptr, false},        // CMML
    {0x4242434400000000, 5, StreamKind::Video, Ogg_Action::Codec, nullptr, false},       // BBCD
    {0x7F464C4143000000, 5, StreamKind::Audio, Ogg_Action::Codec, nullptr, false},       // FLAC mapping
    {0x8B4A4E470D0A1A0A, 8, StreamKind::Video, Ogg_Action::Own_Stream, u"JNG", true},    // JNG
    {0x806B617465000000, 8, StreamKind::Text, Ogg_Action::Codec, nullptr, true},         // Kate
    {0x4B572D4449524143, 8, StreamKind::Video, Ogg_Action::Codec, nullptr, false},       // KW-DIRAC
    {0x4D67674D49444900, 8, StreamKind::Audio, Ogg_Action::Own_Stream, u"Midi", true},   // MIDI
    {0x8A4D4E470D0A1A0A, 8, StreamKind::Video, Ogg_Action::Own_Stream, u"MNG", true},    // MNG
    {0x4F70757348656164, 8, StreamKind::Audio, Ogg_Action::Codec, nullptr, false},       // OpusHead
    {0x50434D2020202020, 8, StreamKind::Audio, Ogg_Action::Own_Stream, u"PCM", true},    // PCM
    {0x89504E470D0A1A0A, 8, StreamKind::Video, Ogg_Action::Own_Stream, u"PNG", true},    // PNG
    {0x5370656578202020, 8, StreamKind::Audio, Ogg_Action::Codec, nullptr, false},       // Speex
    {0x807468656F726100, 7, StreamKind::Video, Ogg_Action::Codec, nullptr, true},        // Theora
    {0x01766F7262697300, 7, StreamKind::Audio, Ogg_Action::Codec, nullptr, true},        // Vorbis
    {0x595556344D504547, 8, StreamKind::Video, Ogg_Action::Own_Stream, u"YUV", true},    // YUV4MPEG
    {0x01766964656F0000, 7, StreamKind::Video, Ogg_Action::Ogm_Video, nullptr, true},    // OGM video
    {0x01617564696F0000, 7, StreamKind::Audio, Ogg_Action::Ogm_Audio, nullptr, true},    // OGM audio
    {0x0174657874000000, 7, StreamKind::Text, Ogg_Action::Ogm_Text, nullptr, true},      // OGM text
    {0x664C614300000000, 4, StreamKind::Audio, Ogg_Action::Pre_Flac, nullptr, false},    // fLaC
    {0x6669736865616400, 8, StreamKind::None, Ogg_Action::Skeleton_Head, nullptr, true}, // fishead
    {0x666973626F6E6500, 8, StreamKind::None, Ogg_Action::Skeleton_Bone, nullptr, true}, // fisbone
};

// Both values are compared with the eight bytes at the read position of Comment_Step. For Opus
// that is the start of the packet; for Kate it is one byte further, since the header step has
// already taken the type byte.
constexpr std::uint64_t Opus_Tags = 0x4F70757354616773;
constexpr std::uint64_t Kate_Comment = 0x6B61746500000000;

// Builds a mask over the leading bytes: Compared = 5 shifts all ones right by 40, and the
// complement is 0xFFFFFFFFFF000000. Eight is handled apart because shifting a 64-bit value by 64
// is undefined.
bool Matches(const Ogg_Signature& row, std::uint64_t signature) {
    const std::uint64_t mask = row.Compared >= 8 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (8 * row.Compared));
    return (signature & mask) == row.Bytes;
}

// Expects a signature that already matched a Codec row, as four bytes alone would accept too much.
// A null result is possible for the caller: Frame_Step then treats the stream as one without a
// codec parser.
std::unique_ptr<File__Analyze> Make_Codec(std::uint64_t signature) {
    switch (signature >> 32) {
    case 0x43454C54:
        return std::make_unique<File_Celt>();
    case 0x434D4D4C:
        return std::make_unique<File_Cmml>();
    case 0x42424344:
    case 0x4B572D44: {
        auto dirac = std::make_unique<File_Dirac>();
        dirac->Ignore_Sequence_End = true;
        return dirac;
    }
    case 0x7F464C41: {
        auto flac = std::make_unique<File_Flac>();
        flac->Has_Ogg_Mapping_Header = true;
        return flac;
    }
    case 0x806B6174:
        return std::make_unique<File_Kate>();
    case 0x4F707573:
        return std::make_unique<File_Opus>();
    case 0x53706565:
        return std::make_unique<File_Speex>();
    case 0x80746865:
        return std::make_unique<File_Theora>();
    case 0x01766F72:
        return std::make_unique<File_Vorbis>();
    default:
        return nullptr;
    }
}

} // namespace

File_Ogg_SubElement::File_Ogg_SubElement() {
    Parser_Label = "OggSubElement";
}

File_Ogg_SubElement::~File_Ogg_SubElement() = default;

// Accepts at once, before any codec is known; File_Ogg accepts the whole file as soon as one of
// its sub-parsers is accepted.
void File_Ogg_SubElement::Read_File_Header() {
    Accept_Parser("OGG (Sub element)");
}

// A packet is read once it is held whole: the empty run that ends it adds nothing to the buffer. A packet larger
// than the largest element is dropped as it comes, up to its end.
bool File_Ogg_SubElement::Test_Element_Header() {
    // A packet is gathered from the start of the buffer, so nothing is tested while the cursor
    // stands further on.
    if (Buffer_Cursor != 0) return false;
    // An unchanged length is the sign of the empty run. A packet that comes as 3000 and then 500
    // bytes is remembered as 3000, then 3500; the empty run finds 3500 again and the packet is
    // released. The reset to 0 readies the count for the next packet.
    if (Buffer_Length == Last_Buffer_Size) {
        Last_Buffer_Size = 0;
        if (!Dropping_Packet) return true;
        Dropping_Packet = false;
        // Passes over the byte kept from the dropped packet, which would otherwise become the
        // first byte of the next one.
        Buffer_Cursor = Buffer_Length;
        return false;
    }
    // Once dropping has begun, the size no longer matters: a later run of 400 bytes after the kept
    // one makes 401, which differs from 1, so it is dropped too. Only an empty run leaves the
    // length at 1 and ends the packet.
    if (Buffer_Length > Maximum_Element_Size || Dropping_Packet) {
        if (!Dropping_Packet) Trace_Parser_Info("Packet too big, skipped");
        Dropping_Packet = true;
        Buffer_Cursor = Buffer_Length - 1; // one byte stays, so that the empty run is seen
        Last_Buffer_Size = 1;
        return false;
    }
    Last_Buffer_Size = Buffer_Length;
    return false;
}

void File_Ogg_SubElement::Read_Element_Header() {
    // The first packet is left untouched here, since Identify needs its leading byte as part of
    // the signature.
    if (Is_Identified && Has_Packet_Type_Byte) {
        std::uint8_t type = 0;
        Read_UInt8(type, "Type");
        Skip_Flag_Bit(type, 0, "Indicates data packet");
        Skip_Flag_Bit(type, 1, "Bit 2 of lenbytes");
        Skip_Flag_Bit(type, 2, "unused");
        Skip_Flag_Bit(type, 3, "Keyframe");
        Skip_Flag_Bit(type, 4, "unused");
        Skip_Flag_Bit(type, 5, "unused");
        Skip_Flag_Bit(type, 6, "Bit 0 of lenbytes");
        Skip_Flag_Bit(type, 7, "Bit 1 of lenbytes");
        // Bit 0 set marks a header or comment packet, which has no sample count after its type
        // byte.
        if (!(type & 0x01)) {
            // The length is a three-bit number whose high bit is bit 1 of the type, followed by
            // bits 7 and 6. Type 0x40 gives 1 byte, 0x80 gives 2, 0x02 gives 4, and all three bits
            // together give 7.
            const std::uint8_t lenbytes =
                static_cast<std::uint8_t>(4 * ((type >> 1) & 1) + 2 * ((type >> 7) & 1) + ((type >> 6) & 1));
            if (lenbytes != 0) Skip_Bytes(lenbytes, "SamplesCount");
        }
        // The type byte becomes the element code, which is what Read_Element_Payload switches on.
        Set_Header_Code_Named_Wide(type, vosk::Make_WideString_Int8u(type, 16));
    } else {
        Set_Header_Code_Named(0, "Identification");
    }
    // The element covers the whole packet, so one packet is one element. The maximum keeps the
    // size from falling below what the header step has already read.
    Set_Header_Size(std::max(Element_Data_Size, Element_Read_Offset));
}

void File_Ogg_SubElement::Read_Element_Payload() {
    if (!Is_Identified) {
        Identify();
        return;
    }
    // Without a type byte the element code is 0 for every packet, so it cannot tell comments from
    // frames; Frame_Step has the content examined instead.
    if (!Has_Packet_Type_Byte) {
        Frame_Step();
        return;
    }
    // The mask drops the top bit, which Theora and Kate set on their header packets: their comment
    // packet 0x81 arrives at case 1, while the Vorbis comment packet 0x03 arrives at case 3.
    switch (Current_Element_Code & 0x7F) {
    case 0:
    case 2:
    case 5:
    case 8:
        Frame_Step();
        return;
    case 1:
    case 3:
        Comment_Step();
        return;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        Request_Finish("OggSubElement");
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Identification

void File_Ogg_SubElement::Identify() {
    // The signature is only peeked at, so the codec parser still receives the packet from its
    // first byte. Exactly four bytes are accepted for a lone "fLaC" packet and are placed in the
    // upper half of the value. Other sizes below eight leave 0, which no row matches.
    const std::uint64_t size = Getter_Bytes_Left();
    std::uint64_t signature = 0;
    if (size >= 8)
        Peek_UInt64_BE(signature);
    else if (size == 4)
        signature = static_cast<std::uint64_t>(Getter_Position()[0]) << 56 |
                    static_cast<std::uint64_t>(Getter_Position()[1]) << 48 |
                    static_cast<std::uint64_t>(Getter_Position()[2]) << 40 |
                    static_cast<std::uint64_t>(Getter_Position()[3]) << 32;

    const Ogg_Signature* row = nullptr;
    for (const Ogg_Signature& candidate : Signatures)
        if (Matches(candidate, signature)) {
            row = &candidate;
            break;
        }
    if (!row) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        Request_Finish("OggSubElement");
        return;
    }

    switch (row->Action) {
    case Ogg_Action::Codec:
        Codec_Parser = Make_Codec(signature);
        // This branch creates no stream of its own, so the kind that Stream_Kind takes further
        // down has to be set by hand.
        Last_Stream_Kind = row->Kind;
        // Opus granule positions count at 48 kHz whatever the input rate was (RFC 7845), so a last
        // position of 480000 means 10000 ms. Where the rate stays 0, File_Ogg falls back on the
        // audio stream's SamplingRate.
        if ((signature >> 32) == 0x4F707573) Granule_Rate = 48000;
        break;
    case Ogg_Action::Own_Stream:
        Own_Stream(row->Kind, row->Own_Format);
        break;
    case Ogg_Action::Ogm_Video:
        Read_Ogm_Video();
        break;
    case Ogg_Action::Ogm_Audio:
        Read_Ogm_Audio();
        break;
    case Ogg_Action::Ogm_Text:
        Read_Ogm_Text();
        break;
    case Ogg_Action::Pre_Flac:
        Codec_Parser = std::make_unique<File_Flac>();
        Create_Stream(StreamKind::Audio);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"FLAC");
        Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"FLAC");
        Fill_Field_By_Name(StreamKind::Audio, 0, "MuxingMode", u"pre-FLAC 1.1.1");
        break;
    case Ogg_Action::Skeleton_Head:
        Read_Skeleton_Head();
        break;
    case Ogg_Action::Skeleton_Bone:
        Read_Skeleton_Bone();
        break;
    }
    // Must be set before Frame_Step, which reads it to decide whether the packet may be a comment
    // without a type byte.
    Has_Packet_Type_Byte = row->Keeps_Type_Byte;

    if (Codec_Parser) Start_Sub_Parser(Codec_Parser.get());
    // Runs while Is_Identified is still false, so that neither a codec parser already filled by
    // this packet nor skipped header bytes end the stream before its comment packet has come.
    Frame_Step();
    if ((signature >> 32) == 0x4B572D44) Fill_Field_By_Name(StreamKind::Video, 0, "CodecID", u"KW-DIRAC", true);
    Stream_Kind = row->Action == Ogg_Action::Skeleton_Head || row->Action == Ogg_Action::Skeleton_Bone
                      ? StreamKind::None
                      : Last_Stream_Kind;
    // A Skeleton stream stays unidentified on purpose of its layout: the head and each bone are
    // separate packets with their own signatures, and each has to pass through Identify again.
    if (row->Action != Ogg_Action::Skeleton_Head && row->Action != Ogg_Action::Skeleton_Bone) Is_Identified = true;
    Unsuppress_Element();
}

// For streams known by their signature alone. No codec parser is set, so the first later packet
// that reaches Frame_Step with bytes left ends the reading.
void File_Ogg_SubElement::Own_Stream(StreamKind kind, const char16_t* format) {
    const std::uint64_t position = Create_Stream(kind);
    Fill_Field_By_Name(kind, position, "Format", format);
    Fill_Field_By_Name(kind, position, "Codec", format);
}

void File_Ogg_SubElement::Read_Ogm_Video() {
    std::uint32_t code = 0;
    std::uint64_t time_unit = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Trace_ElementInfo_Add_Text("Video");
    Skip_UInt8("Signature");
    Skip_Text_UTF8(6, "Signature");
    Skip_UInt16_LE("Reserved");
    Read_CharCode4(code, "fccHandler");
    Skip_UInt32_LE("SizeOfStructure");
    // Counts ten-millionths of a second per frame, as the division below shows: 400000 gives
    // 25.000 frames per second.
    Read_UInt64_LE(time_unit, "TimeUnit");
    Skip_UInt32_LE("SamplesPerUnit");
    Skip_UInt64_LE("DefaultLengh");
    Skip_UInt32_LE("BufferSize");
    Skip_UInt16_LE("BitsPerSample");
    Skip_UInt16_LE("Reserved");
    Read_UInt32_LE(width, "Width");
    Read_UInt32_LE(height, "Height");

    const std::uint64_t position = Create_Stream(StreamKind::Video);
    vosk::WideString code_text;
    code_text.Format_Code4(code);
    // The four-character code is looked up in the RIFF tables, as OGM headers carry the same codes
    // as AVI.
    Apply_CodecID_Table(code_text, StreamKind::Video, position, Global_Config::Container_Riff);
    Fill_Field_By_Name(StreamKind::Video, position, "Codec", code_text);
    // A time unit of 0 gives no frame rate.
    if (time_unit != 0)
        Fill_Field_By_Name_Float32(StreamKind::Video, position, "FrameRate",
                                   10000000.0F / static_cast<float>(time_unit), 3);
    Fill_Field_By_Name_UInt32(StreamKind::Video, position, "Width", width);
    Fill_Field_By_Name_UInt32(StreamKind::Video, position, "Height", height);
    // Only MPEG-4 Visual gets a parser here; any other codec keeps just the fields of this header.
    // The parser is started later by Identify, so its settings have to be made before returning.
    if (Global_Config::Instance().Get_Codec_Info_By_Container(StreamKind::Video, Global_Config::Container_Riff,
                                                              code_text, 1) == u"MPEG-4 Visual") {
        Codec_Parser = std::make_unique<File_Mpeg4v>();
        Codec_Parser->Blocks_Are_Whole = true;
    }
}

void File_Ogg_SubElement::Read_Ogm_Audio() {
    std::uint32_t code = 0;
    std::uint64_t samples_per_unit = 0;
    std::uint16_t channels = 0;
    std::uint32_t avg_bytes_per_sec = 0;
    Trace_ElementInfo_Add_Text("Audio");
    Skip_UInt8("Signature");
    Skip_Text_UTF8(6, "Signature");
    Skip_UInt16_LE("Reserved");
    Read_CharCode4(code, "fccHandler");
    Skip_UInt32_LE("SizeOfStructure");
    Skip_UInt64_LE("TimeUnit");
    Read_UInt64_LE(samples_per_unit, "SamplesPerUnit");
    Skip_UInt32_LE("DefaultLengh");
    Skip_UInt32_LE("BufferSize");
    Skip_UInt16_LE("BitsPerSample");
    Skip_UInt16_LE("Reserved");
    Read_UInt16_LE(channels, "Channels");
    Skip_UInt16_LE("BlockAlign");
    Read_UInt32_LE(avg_bytes_per_sec, "AvgBytesPerSec");

    const std::uint64_t position = Create_Stream(StreamKind::Audio);
    vosk::WideString code_text;
    code_text.Format_Code4(code);
    vosk::WideString codec = code_text;
    // The code is held as four characters with leading zeros, and the table is asked without them:
    // "0055" becomes "55". The untrimmed text is kept for the comparison with "2000" below.
    codec.Trim_Char_Left(u'0');
    Apply_CodecID_Table(codec, StreamKind::Audio, position, Global_Config::Container_Riff);
    Fill_Field_By_Name(StreamKind::Audio, position, "Codec", codec);
    // A rate with its top bit set, such as 0xFFFFFFFF, is negative when read as signed and gives
    // no BitRate. A value of 16000 gives 128000.
    if (static_cast<std::int32_t>(avg_bytes_per_sec) >= 0)
        Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "BitRate", avg_bytes_per_sec * 8);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, position, "Channel(s)", channels == 5 ? 6 : channels);
    Fill_Field_By_Name_UInt64(StreamKind::Audio, position, "SamplingRate", samples_per_unit);
    // Lets File_Ogg turn the last granule position into a duration: 4410000 at a rate of 44100 is
    // 100000 ms.
    Granule_Rate = samples_per_unit;
    const vosk::WideString& format = Global_Config::Instance().Get_Codec_Info(codec, 4);
    // A codec that fits neither test gets no parser, and the stream is described by the header
    // fields alone.
    if (format.size() > 4 && format.starts_with(u"MPEG-")) {
        Codec_Parser = std::make_unique<File_Mpega>();
    } else if (code_text == u"2000") {
        Codec_Parser = Make_Ac3_Parser(2, false);
    }
}

// The text itself is not parsed: with no codec parser, the first text packet only ends the reading
// of this stream.
void File_Ogg_SubElement::Read_Ogm_Text() {
    Trace_ElementInfo_Add_Text("Text");
    Skip_UInt8("Signature");
    Skip_Text_UTF8(6, "Signature");
    Skip_UInt16_LE("Reserved");
    const std::uint64_t position = Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, position, "Format", u"Subrip");
    Fill_Field_By_Name(StreamKind::Text, position, "Codec", u"Subrip");
}

void File_Ogg_SubElement::Read_Skeleton_Head() {
    Trace_ElementInfo_Add_Text("Skeleton");
    std::uint16_t major = 0;
    Skip_Text_UTF8(7, "Signature");
    Skip_UInt8("Signature");
    Read_UInt16_LE(major, "Version major");
    // The fields below are read for major version 3 only; with any other, the rest of the packet
    // is skipped by the Frame_Step call in Identify.
    if (major == 3) {
        Skip_UInt16_LE("Version minor");
        Skip_UInt64_LE("Presentationtime numerator");
        Skip_UInt64_LE("Presentationtime denominator");
        Skip_UInt64_LE("Basetime numerator");
        Skip_UInt64_LE("Basetime denominator");
        Skip_Bytes(16, "UTC");
        Skip_Bytes(4, "UTC");
    }
}

void File_Ogg_SubElement::Read_Skeleton_Bone() {
    Trace_ElementInfo_Add_Text("Skeleton");
    std::uint32_t offset = 0;
    Skip_Text_UTF8(7, "Signature");
    Skip_UInt8("Signature");
    Read_UInt32_LE(offset, "Offset to message header fields");
    Skip_UInt32_LE("Serial number");
    Skip_UInt32_LE("Number of header packets");
    Skip_UInt64_LE("Granulerate numerator");
    Skip_UInt64_LE("Granulerate denominator");
    Skip_UInt64_LE("Basegranule");
    Skip_UInt32_LE("Preroll");
    Skip_UInt8("Granuleshift");
    // The offset counts from its own field, which follows the eight signature bytes. An offset of
    // 44 puts the text at byte 52; 49 bytes have been read by now, so 3 are skipped. The sum is
    // made in 64 bits so that a huge offset cannot wrap round.
    const std::uint64_t fields = std::uint64_t{offset} + 8;
    // An offset that points back into the fixed fields or past the packet's end is ignored, and
    // the text is then taken from the current position.
    if (Is_Element_Usable() && fields > Element_Read_Offset && fields <= Element_Data_Size)
        Skip_Bytes(fields - Element_Read_Offset, "Unknown");
    if (Is_Element_Usable()) Skip_Text_UTF8(Getter_Bytes_Left(), "Unknown");
}

// ---------------------------------------------------------------------------------------------------------------
// Frames and comments

void File_Ogg_SubElement::Frame_Step() {
    Label_Element("Frame");
    if (Codec_Parser) {
        // A comment packet is consumed whole by this call, which leaves nothing for the codec
        // parser. Any other packet is only peeked at and goes on to the codec parser complete.
        if (!Has_Packet_Type_Byte) Comment_Step();
        if (Getter_Bytes_Left() != 0) Feed_Element_Rest_To_Sub_Parser(Codec_Parser.get());
        // Once the codec parser has filled its streams, further packets would add nothing, so the
        // stream ends early and File_Ogg can count it as done.
        if (Is_Identified && Codec_Parser->Is_Filled()) Request_Finish("OggSubElement");
        return;
    }
    if (Getter_Bytes_Left() != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        if (Is_Identified) Request_Finish("OggSubElement");
    }
}

void File_Ogg_SubElement::Comment_Step() {
    // Returning without moving the read position is how a packet is declared not to be a comment;
    // Frame_Step relies on it. Fewer than eight bytes cannot be peeked at.
    if (Getter_Bytes_Left() < 8) return;
    std::uint64_t identifier = 0;
    Peek_UInt64_BE(identifier);
    std::uint8_t identifier_size = 0;
    if (identifier == Opus_Tags)
        identifier_size = 8;
    else if (Has_Packet_Type_Byte)
        identifier_size = identifier == Kate_Comment ? 8 : 6;
    else
        return;
    // From here the packet is taken as a comment. The identifier skipped is "OpusTags", "kate"
    // with its four zero bytes, or six bytes, the length of "vorbis" and "theora".
    Label_Element("Comment");
    Skip_Text_UTF8(identifier_size, "ID");

    // Lives for this packet only: the packet is held whole, so the parser is started, fed and
    // finished in one go. Its stream kinds have to be set before it starts.
    File_VorbisCom comments;
    comments.Specific_Stream_Kind = Stream_Kind;
    // File_Ogg renews this flag at each page from the number of serial numbers met so far. With a
    // single stream the kind is General, with several it is the stream's own.
    comments.Multiple_Stream_Kind = Is_Multiple_Streams ? Stream_Kind : StreamKind::General;
    comments.Common_Stream_Kind = Parent_Is_Sub ? Stream_Kind : StreamKind::General;
    Start_Sub_Parser(&comments);
    Feed_Element_Rest_To_Sub_Parser(&comments);
    Finish_Sub_Parser(&comments);

    // These kinds are merged into position 0. Stream_Kind may be None, which has no table to
    // import from.
    for (StreamKind kind : {StreamKind::General, Stream_Kind, StreamKind::Menu})
        if (kind != StreamKind::None && comments.Count_Streams(kind) != 0) Import_Stream(comments, kind, 0, 0);
    // Each picture becomes a new Image stream, so pictures from elsewhere in the stream are not
    // overwritten. A MuxingMode that came with it is kept behind this one, as in "Vorbis Comment /
    // " and the earlier text.
    for (std::uint64_t i = 0; i < comments.Count_Streams(StreamKind::Image); ++i) {
        const std::uint64_t position = Create_Stream(StreamKind::Image);
        Import_Stream(comments, StreamKind::Image, i, position);
        vosk::WideString muxing(u"Vorbis Comment");
        const vosk::WideString& previous = Query_Field_By_Name_Ref(StreamKind::Image, position, "MuxingMode");
        if (!previous.empty()) {
            muxing += u" / ";
            muxing += previous;
        }
        Fill_Field_By_Name(StreamKind::Image, position, "MuxingMode", muxing, true);
    }
    // Covers a codec parser that was finished by the first packet: Identify let the stream go on
    // for its tags, and with those read there is nothing left to wait for.
    if (Is_Identified && (!Codec_Parser || Codec_Parser->Is_Finished())) Request_Finish("OggSubElement");
}

// The codec parser's streams join this parser's; the codec text of the headers stays. FLAC carries its tags in a
// metadata block that its own parser reads (no comment packet of the Ogg mapping): they come with its General stream.
void File_Ogg_SubElement::Merge_Codec_Streams() {
    // The codec parser must exist; both callers return early without one.
    if (dynamic_cast<File_Flac*>(Codec_Parser.get())) Import_Stream(*Codec_Parser, StreamKind::General, 0, 0);
    for (StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
        if (Codec_Parser->Count_Streams(kind) == 0) continue;
        // Copied before the import, which may replace the field. For an OGM stream this is the
        // code from its header, and it is put back over the codec parser's own text.
        const vosk::WideString saved = Query_Field_By_Name(kind, 0, "Codec");
        Import_Stream(*Codec_Parser, kind, 0, 0);
        if (!saved.empty()) Fill_Field_By_Name(kind, 0, "Codec", saved, true);
    }
    Import_Stream(*Codec_Parser, StreamKind::Text, 0, 0);
    Import_Stream(*Codec_Parser, StreamKind::Image, 0, 0);
}

void File_Ogg_SubElement::Populate_Streams() {
    // Streams without a codec parser were already filled during Identify and need no merge.
    if (!Codec_Parser) return;
    // The codec parser has to fill its streams first, or the merge would copy incomplete ones.
    Run_Fill_Of(Codec_Parser.get());
    Merge_Codec_Streams();
}

void File_Ogg_SubElement::Conclude_Streams() {
    if (!Codec_Parser) return;
    // Finishing can still add or change fields, so the merge is repeated afterwards. It can run
    // twice because video and audio go to position 0 again and the Codec text is restored each
    // time. File_Ogg imports this parser's streams once more after that.
    Finish_Sub_Parser(Codec_Parser.get());
    Merge_Codec_Streams();
}

} // namespace orbicle
