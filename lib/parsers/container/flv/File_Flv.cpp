// FLV, big-endian throughout: "FLV", version, flags, header size; then PreviousTagSize (4 bytes) before every tag;
// each tag: type, body length (24 bits), timestamp (24 + 8 bits), stream id (24 bits), body.
#include "parsers/container/flv/File_Flv.h"

#include "Base64.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/shared/Tag_Parsers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// All ones marks a time not seen yet; 0 cannot serve, since it is a valid timestamp and usually
// the first.
constexpr std::uint32_t None = 0xFFFFFFFFu;
constexpr std::uint64_t Tag_Header_Size = 15; // PreviousTagSize and the 11-byte tag header
// Limits how far from the end the backward walk goes, and replaces a last PreviousTagSize that
// cannot be right.
constexpr std::uint64_t Walk_Window = 1048576;
// Used twice: as the distance to the end that makes a jump there worthwhile, and as the file size
// above which Walk_Window limits the walk back.
constexpr std::uint64_t Large_File = 2097152;
// 31 distinct times give 30 intervals, the divisor used in Populate_Streams.
constexpr std::size_t Frame_Rate_Sample = 31;
// Video and Audio index Stream_Records. Populate_Streams and Conclude_Streams also reach them as k
// + 1 over {Video, Audio}, so the values and that order must change together.
constexpr std::size_t Video = 1;
constexpr std::size_t Audio = 2;

// Whether a video tag's body of that size, of which the first bytes are held, carries a frame: not a codec
// configuration record, an end of sequence or a command (Adobe FLV 10.1 annex E.4.3.1, and the extended video header
// of enhanced RTMP). What is not held yet is taken for a frame.
bool Flv_Video_Tag_Holds_Frame(const std::uint8_t* body, std::uint64_t size, std::uint64_t held) {
    if (size == 0) return false;
    if (held == 0) return true;
    const std::uint8_t first = body[0];
    // Masking with 7 lets one test serve both header forms: the extended form has its flag in the
    // top bit and the frame type in the three bits below. Both 0x57 and 0xD0 give 5.
    if (((first >> 4) & 0x07) == 5) return false; // video info or command frame
    if (first & 0x80) {
        const std::uint8_t packet_type = first & 0x0F;
        return packet_type == 1 || packet_type == 3; // coded frames, with or without composition time
    }
    const std::uint8_t codec = first & 0x0F;
    // The second byte is the packet type: 0x17 0x01 is a frame, 0x17 0x00 a configuration record.
    // With only one byte held, a body of one byte is refused because it has no packet type, and a
    // longer one is taken for a frame.
    if (codec == 7 || codec == 12) return held < 2 ? size >= 2 : body[1] == 1; // AVC or HEVC NAL units
    return true;
}

// Texts filled into the audio stream for one codec code; an empty string means there is nothing to
// say.
struct Audio_Codec {
    const char* Format;
    const char* Profile;
    const char* Codec;
    const char* Hint;
};

// The index is the high four bits of an audio tag's first byte, so the order is part of the format
// and 16 entries cover whatever those bits hold. A first byte of 0xAF selects entry 10, AAC.
constexpr Audio_Codec Audio_Codecs[16] = {
    {"PCM", "", "Uncompressed", ""},
    {"ADPCM", "", "ADPCM", ""},
    {"MPEG Audio", "Layer 3", "MPEG-1 Audio Layer 3", "MP3"},
    {"PCM", "", "", ""},
    {"Nellymoser", "", "Nellymoser 16kHz mono", ""},
    {"Nellymoser", "", "Nellymoser 8kHz mono", ""},
    {"Nellymoser", "", "Nellymoser", ""},
    {"ADPCM", "A-law", "ADPCM", ""},
    {"ADPCM", "U-law", "ADPCM", ""},
    {"", "", "", ""},
    {"AAC", "", "AAC", ""},
    {"Speex", "", "Speex", ""},
    {"", "", "", ""},
    {"", "", "", ""},
    {"MPEG Audio", "Layer 3", "MPEG Audio Layer 3", "MP3"},
    {"", "", "", ""},
};

// Rates of the 2-bit code.
constexpr std::uint32_t Audio_Rates[4] = {5500, 11025, 22050, 44100};

// The rate that the codec itself fixes, which the 2-bit code cannot say (0: the code says it): Nellymoser 16 kHz
// and 8 kHz mono, G.711 A-law and mu-law at 8 kHz, Speex at 16 kHz.
constexpr std::uint32_t Codec_Rate(std::uint8_t codec) {
    // A nonzero result wins over Audio_Rates: codec 5 with rate code 0 is reported at 8000, not
    // 5500.
    switch (codec) {
    case 4:
    case 11:
        return 16000;
    case 5:
    case 7:
    case 8:
        return 8000;
    default:
        return 0;
    }
}

// Texts for one codec code of the older video header. The extended header names its codec by a
// four-character code, which goes through the CodecID table instead.
struct Video_Codec {
    const char* Format;
    const char* Profile;
    const char* Codec;
};

// The index is the low four bits of a video tag's first byte: 0x17 selects entry 7, AVC.
constexpr Video_Codec Video_Codecs[16] = {
    {"", "", ""},
    {"", "", ""},
    {"Sorenson Spark", "", "Sorenson H263"},
    {"Screen video", "", "Screen video"},
    {"VP6", "", "On2 VP6"},
    {"VP6", "Alpha channel", "On2 VP6 with alpha channel"},
    {"Screen video 2", "", "Screen video 2"},
    {"AVC", "", "AVC"},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
    {"HEVC", "", "HEVC"},
    {"", "", ""},
    {"", "", ""},
    {"", "", ""},
};

// Eight entries match the 3-bit frame type of the extended header; the older header's 4-bit type
// is masked with 7 before it is used here.
constexpr const char* Frame_Types[8] = {
    "", "KeyFrame", "InterFrame", "InterFrame (Disposable)", "KeyFrame (Generated)", "Command", "", ""};

// Only the first seven entries are set and the rest are null pointers, so a packet type must be
// checked to be below 7 before its text is used.
constexpr const char* Packet_Types[16] = {"SequenceStart", "CodedFrames",          "SequenceEnd", "CodedFramesX",
                                          "Metadata",      "MPEG2TSSequenceStart", "Multitrack"};

// The PreviousTagSize at p cannot be a tag's size: too small for the header it should count.
bool Tag_Size_Implausible(const std::uint8_t* p, std::uint32_t minimum) {
    // Only sizes under 256 can fail, as the three upper bytes must be 0. With a minimum of 11, 00
    // 00 00 05 fails and 00 00 01 05 passes. A minimum of 0 turns the test off, because no
    // unsigned byte is below it.
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] < minimum;
}

std::uint32_t Be24(const std::uint8_t* p) {
    // Reads three bytes without a bounds check, so the caller must hold them. Be32 builds on this
    // and needs four.
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

std::uint32_t Be32(const std::uint8_t* p) {
    return Be24(p) << 8 | p[3];
}

} // namespace

// Three records let Video (1) and Audio (2) be used as indexes directly; slot 0 holds no stream.
File_Flv::File_Flv() : Stream_Records(3) {
    Parser_Label = "FLV";
    Stream_Id_Widths[0] = 2;
    Stream_Id_Formats[0] = 6;
    Demux_Level_Mask = 2;
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Flv::~File_Flv() = default;

float File_Flv::Speed() const {
    // A per-file speed takes precedence over the global one. Below 1 the parser takes short cuts:
    // it passes over tag bodies once a stream is known, jumps to the end and stops the walk back
    // early. From 1 up it reads everything.
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

bool File_Flv::Test_File_Header() {
    // Tags before the FLV header (ID3v2 ...) are read first; their General fields join the file's at the end.
    if (!Parse_Tags()) return false;
    // Both values are unsigned, so the comparison keeps a cursor beyond the buffer from giving a
    // huge count.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Returning false without a rejection leaves the question open until more bytes arrive. The
    // parser is rejected only once three bytes are held and differ from the signature.
    if (held < 3) return false;
    // The fixed part of the header is 9 bytes: signature 3, version 1, flags 1, size 4. Waiting
    // for all of it lets Read_File_Header read it in one go.
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "FLV", 3) == 0) return held >= 9;
    Reject_Parser();
    return false;
}

void File_Flv::Read_File_Header() {
    std::uint8_t version = 0;
    std::uint8_t flags = 0;
    std::uint32_t size = 0;
    Push_Element_Named("FLV header");
    Skip_CharCode3("Signature");
    Read_UInt8(version, "Version");
    Read_UInt8(flags, "Flags");
    Skip_Flag_Bit(flags, 0, "Video");
    Skip_Flag_Bit(flags, 2, "Audio");
    Read_UInt32_BE(size, "Size");
    // The size counts the whole header. Bytes beyond the 9 known ones are passed over so that the
    // first PreviousTagSize is read at the right place.
    if (size > 9) Skip_Bytes(size - 9, "Unknown");
    Pop_Element();
    // A size below 9 could not cover the fields just read. If the reads ran out of data the
    // function leaves without rejecting; a complete header with impossible values is rejected.
    if (!Is_Element_Usable() || version == 0 || size <= 8) {
        if (Is_Element_Usable()) Reject_Parser();
        return;
    }

    Accept_Parser();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Flash Video");
    bool video = (flags & 0x01) != 0;
    bool audio = (flags & 0x04) != 0;
    // When the flags announce neither stream they say nothing useful, so both are expected.
    if (!video && !audio) video = audio = true;
    const bool force_ids = Per_File_Config && Per_File_Config->Get_File_Demux_ForceIds();
    if (video) {
        Create_Stream(StreamKind::Video);
        if (force_ids) Fill_Field_By_Name(StreamKind::Video, 0, "ID", u"9");
        Frame_Rate_Sampled = false;
    } else {
        // With no video there are no frame times to wait for. Marking the sample as done keeps it
        // from blocking the jump to the end in Read_Element_Payload.
        Frame_Rate_Sampled = true;
    }
    if (audio) {
        Create_Stream(StreamKind::Audio);
        if (force_ids) Fill_Field_By_Name(StreamKind::Audio, 0, "ID", u"8");
    }
    // These stay set until a tag of that kind has told enough. The jump to the end waits for both
    // to be cleared.
    Video_To_Parse = video;
    Audio_To_Parse = audio;
    // A later version is still accepted with its format and announced streams, but its tags are
    // not relied on.
    if (version > 1) Request_Finish();
}

// Tries each byte position as the start of a PreviousTagSize followed by a tag, and accepts it
// when the tag's body length agrees with what comes after the body. On success Buffer_Cursor is at
// that position. False asks for more data, with the cursor moved past the positions already
// refused.
bool File_Flv::Find_Sync() {
    const std::uint64_t start = Source_Offset;
    std::uint64_t p = Buffer_Cursor;
    // The last four bytes of the file are a PreviousTagSize with no tag behind it, so there is
    // nothing to compare it with.
    if (Source_Size != No_Value && start + p + 4 == Source_Size) return true;
    while (p + Tag_Header_Size <= Buffer_Length) {
        const std::uint8_t* at = Buffer_Data + p;
        // The body length follows 4 bytes of PreviousTagSize and 1 byte of type.
        const std::uint64_t body = Be24(at + 5);
        const bool plausible = !Tag_Size_Implausible(at, 11);
        // File offset just after the candidate's body: a candidate at offset 9 with a body of 100
        // ends at 9 + 100 + 15 = 124.
        const std::uint64_t end = start + p + body + Tag_Header_Size;
        // A tag that ends exactly with the file has no PreviousTagSize after it to confirm it; the
        // exact fit is the evidence here.
        if (plausible && Source_Size != No_Value && end == Source_Size) {
            Buffer_Cursor = p;
            return true;
        }
        if (Source_Size == No_Value || end < Source_Size) {
            // The comparison needs the candidate's 15 header bytes, its body and the next 15
            // bytes: 130 bytes for a body of 100. This check also keeps the read of the next size
            // within the buffer. The cursor stays on the candidate so that it is tried again with
            // more data.
            if (Buffer_Length - p < body + 30) {
                Buffer_Cursor = p;
                return false;
            }
            const std::uint32_t next = Be32(at + Tag_Header_Size + body);
            // The size after a tag normally counts its 11 header bytes, but some files count the
            // body alone: for a body of 5 both 16 and 5 are accepted. In the second case sizes
            // under 11 are legitimate, so the minimum drops to 0 and Check_Sync stops objecting to
            // them.
            if (plausible && (next == body + 11 || next == body)) {
                Minimum_Tag_Size = next == body ? 0 : 11;
                Buffer_Cursor = p;
                return true;
            }
        }
        ++p;
    }
    // Fewer than 15 bytes are left here, so the result is false. They are kept, as a tag may begin
    // among them.
    Buffer_Cursor = p;
    return p + Tag_Header_Size <= Buffer_Length;
}

// False means too few bytes to judge. A lost position is reported through In_Sync instead, with
// true returned.
bool File_Flv::Check_Sync() {
    // This must come before the 15-byte test, which the lone final PreviousTagSize could not pass.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + 4 == Source_Size) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Tag_Header_Size) return false;
    // The PreviousTagSize right after a 9-byte file header is 0 because no tag precedes it; the
    // offset test exempts it.
    if (Tag_Size_Implausible(Buffer_Data + Buffer_Cursor, Minimum_Tag_Size) && Source_Offset + Buffer_Cursor > 9) {
        // Searching forward from here would only lead over tags near the end again, so a bad size
        // during the walk back ends the reading, and the times found so far are kept.
        if (Walking_Back) {
            Request_Finish();
            Walking_Back = false;
            if (Source_Size != No_Value) Jump_To_Offset(Source_Size);
        } else {
            In_Sync = false;
        }
    }
    return true;
}

void File_Flv::Read_Element_Header() {
    // Offset of the PreviousTagSize in front of the tag, not of the tag's type byte. The walk back
    // measures from here.
    Tag_Start = Source_Offset + Buffer_Cursor;
    // On the walk back the final four bytes get the code No_Value, which makes
    // Read_Element_Payload turn around. When read forward the same bytes take the path below and
    // end up as type 0.
    if (Walking_Back && Source_Size != No_Value && Tag_Start + 4 == Source_Size) {
        Read_UInt32_BE(Previous_Tag_Size, "PreviousTagSize");
        if (!Is_Element_Usable()) return;
        Set_Header_Code_Named(No_Value, "End Of File");
        Set_Header_Size(4);
        return;
    }
    std::uint8_t type = 0;
    std::uint32_t body = 0;
    std::uint32_t base = 0;
    std::uint8_t extended = 0;
    Read_UInt32_BE(Previous_Tag_Size, "PreviousTagSize");
    // If the file ends right after the PreviousTagSize, no tag fields are read and type and body
    // stay 0.
    const bool tag_follows = Source_Size == No_Value || Tag_Start + 4 < Source_Size;
    if (tag_follows) {
        Read_UInt8(type, "Type");
        Read_UInt24_BE(body, "BodyLength");
        Read_UInt24_BE(base, "Timestamp_Base");
        Read_UInt8(extended, "Timestamp_Extended");
        Skip_UInt24_BE("StreamID");
    }
    if (!Is_Element_Usable()) return;

    if (type == 8 || type == 9) {
        // An AAC sequence header carries no presentation time.
        bool aac_config = false;
        // The body is looked at ahead of its own parsing, because its first two bytes decide
        // whether the tag's time counts.
        const std::uint64_t body_at = Buffer_Cursor + Tag_Header_Size;
        if (type == 8 && body >= 2 && body_at + 2 <= Buffer_Length)
            aac_config = (Buffer_Data[body_at] >> 4) == 10 && Buffer_Data[body_at + 1] == 0;
        if (!aac_config) {
            // The extension is the high byte: base 0x000010 with extension 1 gives 0x01000010,
            // 16777232 ms.
            const std::uint32_t t = static_cast<std::uint32_t>(extended) << 24 | base;
            Current_Timestamp = t;
            Flv_Stream_Record& record = Stream_Records[type == 9 ? Video : Audio];
            // Steps are taken only between tags read one after the other. Handle_Discontinuity
            // sets the last time back to None, so the distance covered by a jump does not become a
            // step. Equal or falling times add none either, which also holds for the falling times
            // met on the walk back.
            if (record.First_Timestamp == None) {
                record.First_Timestamp = t;
            } else if (record.Last_Timestamp != None && record.Last_Timestamp < t) {
                record.Timestamp_Deltas.push_back(t - record.Last_Timestamp);
            }
            // Reading forward, the newest tag replaces the last time. Walking back, the first tag
            // met is the latest one, so its time is kept and earlier tags do not overwrite it.
            if (!Walking_Back || record.Last_Timestamp == None) record.Last_Timestamp = t;
            const std::uint64_t held =
                body_at < Buffer_Length ? std::min<std::uint64_t>(body, Buffer_Length - body_at) : 0;
            // The frame times are kept apart from the tag times, so that a configuration record or
            // an end of sequence does not stretch the span of the video.
            if (type == 8 || Flv_Video_Tag_Holds_Frame(held != 0 ? Buffer_Data + body_at : nullptr, body, held)) {
                if (record.First_Frame_Timestamp == None) {
                    record.First_Frame_Timestamp = t;
                } else if (record.Last_Frame_Timestamp != None && record.Last_Frame_Timestamp < t) {
                    // The sum and count give the mean step, with which Conclude_Streams extends
                    // the last frame.
                    record.Frame_Step_Sum += t - record.Last_Frame_Timestamp;
                    ++record.Frame_Step_Count;
                }
                if (!Walking_Back || record.Last_Frame_Timestamp == None) record.Last_Frame_Timestamp = t;
            }
        }
    }
    if (type == 0 && Element_Has_Data_Left()) Mark_Data_Untrusted("Wrong type");

    vosk::WideString name;
    name.Format_Int8u(type, 16);
    Set_Header_Code_Named_Wide(type, name);
    // The element spans the PreviousTagSize and the tag: a body of 100 gives 115. Behind the last
    // tag only the 4 bytes remain.
    Set_Header_Size(tag_follows ? Tag_Header_Size + body : 4);
}

// Hands the body to the parser for its tag type, then decides where to read next. Going forward,
// it jumps to the end once both streams are known; walking back, it steps to the previous tag or
// stops.
void File_Flv::Read_Element_Payload() {
    const std::uint64_t code = Current_Element_Code;
    switch (code) {
    case 0:
        Label_Element("End Of File");
        break;
    case 8:
        Parse_Audio_Tag();
        break;
    case 9:
        Parse_Video_Tag();
        break;
    case 18:
        Parse_Script_Data();
        break;
    case 250: {
        Label_Element("Real Media tags");
        std::unique_ptr<File__Analyze> rm = Make_Rm_Chunk_Parser();
        if (rm) {
            Start_Sub_Parser(rm.get());
            Feed_Element_Rest_To_Sub_Parser(rm.get());
            Finish_Sub_Parser(rm.get());
            Import_Stream(*rm, StreamKind::General, 0, 0);
        }
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    }
    case No_Value:
        // The last PreviousTagSize: the walk back starts at the last tag.
        if (Source_Size == No_Value) return;
        // A size that reaches beyond the file's start cannot locate the last tag. The window size
        // then stands in for it, and since that lands at an arbitrary byte, walking back is given
        // up and reading goes forward from there.
        if (static_cast<std::uint64_t>(Previous_Tag_Size) + 8 > Source_Size) {
            Resync_After_Jump();
            Walking_Back = false;
            Previous_Tag_Size = static_cast<std::uint32_t>(Walk_Window);
        }
        // The 8 bytes are the final PreviousTagSize and the one in front of the last tag. In a
        // file of 1000 bytes with a last size of 111, the jump goes to 881: 4 bytes, a tag of 111,
        // then 4 bytes.
        Jump_To_Offset(Source_Size - std::min<std::uint64_t>(Source_Size, Previous_Tag_Size + 8ULL), "FLV");
        return;
    default:
        // An unknown type on the way back suggests that the position is wrong, so the walk ends.
        // Going forward, such a tag is passed over by its length.
        if (Walking_Back) Request_Finish();
        return;
    }

    const float speed = Speed();
    if (Walking_Back) {
        // A kind with no stream counts as known, otherwise the walk would look for a tag that may
        // not exist.
        const bool video_known = Count_Streams(StreamKind::Video) == 0 || Stream_Records[Video].Last_Timestamp != None;
        const bool audio_known = Count_Streams(StreamKind::Audio) == 0 || Stream_Records[Audio].Last_Timestamp != None;
        // The previous tag lies Previous_Tag_Size bytes before Tag_Start, and its own
        // PreviousTagSize 4 bytes before that: from 881 with a size of 50 the walk goes to 827. A
        // size too large for the position gives 0 instead of wrapping.
        const std::uint64_t previous_start =
            Tag_Start >= Previous_Tag_Size + 4ULL ? Tag_Start - Previous_Tag_Size - 4 : 0;
        const bool far_enough =
            Source_Size != No_Value && Source_Size > Large_File && Source_Size - previous_start > Walk_Window;
        // The walk ends once each present stream has its last time, or after about 1 MiB in a file
        // over 2 MiB. At speed 1 or more it goes on regardless.
        if (((video_known && audio_known) || far_enough) && speed < 1) {
            Request_Finish();
        } else if (code == 250) {
            Resync_After_Jump();
            Walking_Back = false;
            // After such a tag the backward steps are given up: reading restarts before the
            // window, further back by this tag's size, and goes forward.
            Jump_From_End(Walk_Window + Tag_Header_Size + Element_Data_Size);
        } else if (Tag_Start >= Previous_Tag_Size + 4ULL) {
            Jump_To_Offset(previous_start);
        } else {
            Request_Finish();
        }
        return;
    }
    // The middle of the file is passed over only when both streams are known, the frame rate
    // sample is done and more than 2 MiB would be saved.
    if (!Is_Filled() && !Video_To_Parse && !Audio_To_Parse && Frame_Rate_Sampled && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor + Large_File < Source_Size && speed < 1) {
        Run_Fill();
        // The order matters: Handle_Discontinuity does nothing once Walking_Back is set, and the
        // last times must be cleared before the walk so that it can record those at the end. The
        // jump goes to the final PreviousTagSize, which Read_Element_Header recognises only while
        // walking back.
        Handle_Discontinuity();
        Jump_To_Offset(Source_Size - 4, "FLV");
        Walking_Back = true;
    }
}

void File_Flv::Parse_Audio_Tag() {
    Label_Element("Audio");
    Flv_Stream_Record& record = Stream_Records[Audio];
    // Counted before the size test, so empty tags are included.
    ++record.Tag_Count;
    Trace_ElementInfo_Add_UInt64(record.Tag_Count);
    if (Element_Data_Size == 0) {
        Trace_ElementInfo_Add_Text("Null");
        return;
    }
    // Once the stream is known, later bodies are left unread unless the whole file is asked for.
    if (!Audio_To_Parse && Speed() < 1) return;

    std::uint8_t codec = 0;
    std::uint8_t rate = 0;
    bool is_16bit = false;
    bool is_stereo = false;
    Push_Element_Named("Stream header");
    Begin_BitReading();
    // One byte holds four fields: 0xAF is 1010 11 1 1, so codec 10, rate code 3, 16 bits and
    // stereo.
    Read_Bits_UInt8(4, codec, "codec");
    Trace_FieldInfo_Add_Text(Audio_Codecs[codec].Format);
    Read_Bits_UInt8(2, rate, "sampling_rate");
    Read_Bit_Flag(is_16bit, "is_16bit");
    Read_Bit_Flag(is_stereo, "is_stereo");
    End_BitReading();
    Pop_Element();
    // An AAC body has a packet type byte next, which is not part of the stream. Parse_Aac_Packet
    // sends the data after reading it, and only for raw packets.
    if (codec != 10) Emit_Demux_Event(Getter_Position(), Getter_Bytes_Left());

    if (Is_Element_Usable() && Query_Field_By_Name(StreamKind::Audio, 0, "Format").empty()) {
        // The file header may not have announced audio. Such a tag gets this far only at speed 1
        // or more, as Audio_To_Parse is then false.
        if (Count_Streams(StreamKind::Audio) == 0) Create_Stream(StreamKind::Audio);
        const Audio_Codec& c = Audio_Codecs[codec];
        // Nellymoser 16 kHz mono (4) and 8 kHz mono (5) and Speex (11) are one channel, whatever the bit says.
        const bool mono = codec == 4 || codec == 5 || codec == 11;
        Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "Channel(s)", mono || !is_stereo ? 1 : 2, 10, true);
        // The size bit describes uncompressed samples and means nothing for MPEG audio (2 and 14)
        // or AAC (10).
        if (codec != 2 && codec != 10 && codec != 14)
            Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "BitDepth", is_16bit ? 16 : 8, 10, true);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate",
                                  Codec_Rate(codec) ? Codec_Rate(codec) : Audio_Rates[rate], 10, true);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format", vosk::WideString().Decode_Utf8(c.Format), true);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Profile", vosk::WideString().Decode_Utf8(c.Profile), true);
        Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", vosk::WideString().Decode_Utf8(c.Codec), true);
        Fill_Field_By_Name_UInt8(StreamKind::Audio, 0, "CodecID", codec, 10, true);
        Fill_Field_By_Name(StreamKind::Audio, 0, "CodecID/Hint", vosk::WideString().Decode_Utf8(c.Hint), true);
        if (codec == 1) {
            Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings", u"ShockWave", true);
            Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings_Firm", u"ShockWave", true);
            Fill_Field_By_Name(StreamKind::Audio, 0, "Codec_Settings", u"SWF", true);
            Fill_Field_By_Name(StreamKind::Audio, 0, "Codec_Settings_Firm", u"SWF", true);
        }
    }

    if (codec == 2 || codec == 14) {
        if (!record.Parser) {
            record.Parser = Make_Mpega_Parser(false);
            if (record.Parser) {
                record.Parser->Blocks_Are_Whole = true;
                Start_Sub_Parser(record.Parser.get());
            }
        }
        if (record.Parser) {
            Feed_Element_Rest_To_Sub_Parser(record.Parser.get());
            // One tag may not be enough for the MPEG parser. Audio_To_Parse stays set, and further
            // tags are fed until the parser has a stream or asks for a jump.
            if (record.Parser->Count_Streams(StreamKind::Audio) == 0 && record.Parser->Goto_Offset == No_Value) return;
            record.Parser->Resync_After_Jump();
            Audio_To_Parse = false;
            return;
        }
    } else if (codec == 10) {
        Parse_Aac_Packet();
        return;
    }
    // For the other codecs the tag header is all that is read, so one tag settles the stream. MPEG
    // audio for which no parser could be made also ends here.
    Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    Audio_To_Parse = false;
}

void File_Flv::Send_Init_Data(StreamKind kind) {
    // The configuration after the tag's first two bytes.
    const std::uint8_t* start = Buffer_Data + Buffer_Cursor + std::min<std::uint64_t>(2, Element_Data_Size);
    // A body of two bytes or fewer gives length 0 instead of wrapping, and the length is then
    // limited to what the buffer holds.
    const std::uint64_t size = Element_Data_Size > 2 ? Element_Data_Size - 2 : 0;
    const std::uint64_t held = Buffer_Length > Buffer_Cursor + 2 ? Buffer_Length - Buffer_Cursor - 2 : 0;
    const std::uint64_t length = std::min(size, held);
    // The configuration goes out in one of two ways: as Base64 text in a field of the stream, or
    // as a demux event.
    if (Per_File_Config && Per_File_Config->Get_File_Demux_InitData()) {
        const std::string bytes(reinterpret_cast<const char*>(start), static_cast<std::size_t>(length));
        Fill_Field_By_Name(kind, 0, "Demux_InitBytes", vosk::WideString().Decode_Utf8(vosk::Encode_Base64(bytes)),
                           true);
        Set_Field_Options(kind, 0, "Demux_InitBytes", "N NT");
    } else {
        const std::uint8_t saved = Demux_Level_Mask;
        Demux_Level_Mask = 2;
        Emit_Demux_Event(start, length, 2);
        // The level is changed for this one event only; leaving it would alter the events of later
        // tags.
        Demux_Level_Mask = saved;
    }
}

void File_Flv::Parse_Aac_Packet() {
    if (Getter_Bytes_Left() == 0) {
        Mark_Data_Untrusted("Truncated AAC header");
        return;
    }
    std::uint8_t packet_type = 0;
    Read_UInt8(packet_type, "AACPacketType");
    Trace_FieldInfo_Add_Text(packet_type == 0 ? "AAC sequence header" : packet_type == 1 ? "AAC Raw" : "");
    Flv_Stream_Record& record = Stream_Records[Audio];
    // A configuration packet creates the parser on first use and leaves Audio_To_Parse set,
    // because a raw packet is still to be read.
    if (packet_type == 0) {
        if (!record.Parser) {
            record.Parser = Make_Aac_Parser(1, 0);
            if (record.Parser) Start_Sub_Parser(record.Parser.get());
        }
        if (record.Parser) {
            // The decoder configuration is the container's, not the stream's bytes.
            File__Analyze& parser = *record.Parser;
            // The counter also includes earlier packets, so the difference before and after is
            // what this configuration used. It is added to the bytes that do not belong to the
            // stream.
            const std::uint64_t consumed_before = parser.Bytes_Consumed_Total;
            Feed_Element_Rest_To_Sub_Parser(&parser);
            if (parser.Bytes_Consumed_Total > consumed_before)
                parser.Bytes_Not_In_Stream += parser.Bytes_Consumed_Total - consumed_before;
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "AudioSpecificConfig");
        }
        Send_Init_Data(StreamKind::Audio);
        return;
    }
    if (packet_type == 1) {
        Emit_Demux_Event(Getter_Position(), Getter_Bytes_Left());
        if (record.Parser) {
            Feed_Element_Rest_To_Sub_Parser(record.Parser.get());
            // One raw packet after the configuration is enough. Without a configuration there is
            // no parser, and the data is skipped.
            record.Parser->Resync_After_Jump();
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "Decoder config is missing");
        }
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
    Audio_To_Parse = false;
}

void File_Flv::Parse_Video_Tag() {
    Label_Element("Video");
    Flv_Stream_Record& record = Stream_Records[Video];
    ++record.Tag_Count;
    Trace_ElementInfo_Add_UInt64(record.Tag_Count);
    if (!Frame_Rate_Sampled) {
        // Several tags can share a time, such as a configuration record and the first frame. Only
        // a change of time is stored, otherwise a step of 0 would make a constant rate look
        // variable. This comes before the early returns below, so sampling goes on after the codec
        // is known.
        if (Video_Timestamps.empty() || Video_Timestamps.back() != Current_Timestamp)
            Video_Timestamps.push_back(Current_Timestamp);
        if (Video_Timestamps.size() >= Frame_Rate_Sample) Frame_Rate_Sampled = true;
    }
    if (Element_Data_Size == 0) {
        Trace_ElementInfo_Add_Text("Null");
        return;
    }
    if (!Video_To_Parse && Speed() < 1) return;

    std::uint8_t first = 0;
    // The top bit decides how the same byte is split, so it is looked at before the bits are read.
    Peek_UInt8(first);
    const bool extended = (first & 0x80) != 0;
    std::uint8_t frame_type = 0;
    std::uint8_t codec = 0;
    std::uint8_t packet_type = 0;
    std::uint32_t four_cc = 0;
    Push_Element_Named("Stream header");
    if (!extended) {
        Begin_BitReading();
        // In the older form 0x17 is frame type 1 and codec 7.
        Read_Bits_UInt8(4, frame_type, "frameType");
        Trace_FieldInfo_Add_Text(Frame_Types[frame_type & 7]);
        Read_Bits_UInt8(4, codec, "codecID");
        Trace_FieldInfo_Add_Text(Video_Codecs[codec].Codec);
        End_BitReading();
    } else {
        Begin_BitReading();
        Skip_Bits_UInt8(1, "isExVideoHeader");
        // In the extended form 0x90 is the flag, frame type 1 and packet type 0. The codec comes
        // later, as four characters.
        Read_Bits_UInt8(3, frame_type, "videoFrameType");
        Trace_FieldInfo_Add_Text(Frame_Types[frame_type]);
        Read_Bits_UInt8(4, packet_type, "videoPacketType");
        if (packet_type < 7) Trace_FieldInfo_Add_Text(Packet_Types[packet_type]);
        if (frame_type == 5 && packet_type != 4) {
            Skip_Bits_UInt8(8, "videoCommand");
        } else if (packet_type == 6) {
            Skip_Bits_UInt8(4, "AvMultitrackType");
            // For multitrack, the first packet type only announces this extra byte. Its low half
            // has the real packet type, which replaces the first one and decides the form below.
            Read_Bits_UInt8(4, packet_type, "videoPacketType");
        }
        End_BitReading();
        Read_CharCode4(four_cc, "videoFourCc");
        // The two known names are mapped to the older codec numbers so that one switch serves both
        // headers. Another name leaves codec at 0 and goes to the default case.
        if (four_cc == 0x61766331)
            codec = 7; // avc1
        else if (four_cc == 0x68766331)
            codec = 12; // hvc1
    }
    Pop_Element();

    if (Is_Element_Usable() && Query_Field_By_Name(StreamKind::Video, 0, "Format").empty()) {
        if (Count_Streams(StreamKind::Video) == 0) Create_Stream(StreamKind::Video);
        if (!extended) {
            const Video_Codec& c = Video_Codecs[codec];
            Fill_Field_By_Name(StreamKind::Video, 0, "Format", vosk::WideString().Decode_Utf8(c.Format), true);
            Fill_Field_By_Name(StreamKind::Video, 0, "Format_Profile", vosk::WideString().Decode_Utf8(c.Profile), true);
            Fill_Field_By_Name(StreamKind::Video, 0, "Codec", vosk::WideString().Decode_Utf8(c.Codec), true);
            Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "CodecID", codec, 10, true);
        } else {
            vosk::WideString code;
            code.Format_Code4(four_cc);
            Apply_CodecID_Table(code, StreamKind::Video, 0, Global_Config::Container_Riff);
        }
        Fill_Field_By_Name_UInt8(StreamKind::Video, 0, "BitDepth", 8, 10, true);
    }

    // Form 0 is the older header. The extended packet types are moved up by one to stay apart from
    // it: sequence start 0 becomes 1, coded frames 1 become 2, and 3 becomes 4.
    const std::uint8_t form = extended ? static_cast<std::uint8_t>(1 + packet_type) : 0;
    switch (codec) {
    case 2:
        Parse_H263_Header();
        break;
    case 3:
        Parse_Screen_Video_Header(1);
        break;
    case 6:
        Parse_Screen_Video_Header(2);
        break;
    case 4:
        Parse_Vp6_Header(false);
        break;
    case 5:
        Parse_Vp6_Header(true);
        break;
    case 7:
        Parse_Avc_Packet(form);
        break;
    case 12:
        Parse_Hevc_Packet(form);
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        Video_To_Parse = false;
        break;
    }
    // The data sent starts after the first header byte, so a body of one byte has nothing to send,
    // and the size less one cannot wrap.
    if (Element_Data_Size > 1) {
        const File__Analyze* parser = Stream_Records[Video].Parser.get();
        const std::uint8_t saved = Demux_Level_Mask;
        // When the codec's parser sends at level 2 itself, the container's data goes out at level
        // 4 for this event, which keeps the two apart.
        if (parser && parser->Demux_Level_Mask == 2) Demux_Level_Mask = 4;
        Emit_Demux_Event(Buffer_Data + Buffer_Cursor + 1,
                         std::min<std::uint64_t>(Element_Data_Size, Buffer_Length - Buffer_Cursor) - 1);
        Demux_Level_Mask = saved;
    }
}

void File_Flv::Parse_Avc_Packet(std::uint8_t form) {
    Parse_Nal_Packet(form, false);
}

void File_Flv::Parse_Hevc_Packet(std::uint8_t form) {
    Parse_Nal_Packet(form, true);
}

void File_Flv::Parse_Nal_Packet(std::uint8_t form, bool hevc) {
    // The older form still needs four bytes here: packet type 1 and composition time 3. For the
    // extended form, a read position beyond the body means that the header itself was cut short.
    if ((form == 0 && Getter_Bytes_Left() < 4) || (form != 0 && Element_Read_Offset > Element_Data_Size)) {
        Mark_Data_Untrusted("Truncated video header");
        return;
    }
    // The default matches no kind handled below, so an unlisted form ends in the skip at the
    // bottom.
    std::uint8_t kind = 255;
    if (form == 0) {
        Read_UInt8(kind, "AVCPacketType");
        Trace_FieldInfo_Add_Text(kind == 0   ? "AVC sequence header"
                                 : kind == 1 ? "NALU"
                                 : kind == 2 ? "end of sequence"
                                             : "");
        std::uint32_t time = 0;
        Read_UInt24_BE(time, "CompositionTime");
        // The time is signed in 24 bits. Shifting it up and back down copies its sign bit:
        // 0xFFFFD8 becomes -40.
        Trace_FieldInfo_Add_Int32(static_cast<std::int32_t>(time << 8) >> 8);
    } else if (form == 1) {
        kind = 0;
    } else if (form == 2) {
        std::uint32_t time = 0;
        Read_UInt24_BE(time, "CompositionTime");
        Trace_FieldInfo_Add_Int32(static_cast<std::int32_t>(time << 8) >> 8);
        kind = 1;
    } else if (form == 4) {
        kind = 1;
    }
    Flv_Stream_Record& record = Stream_Records[Video];
    if (kind == 0) {
        if (!record.Parser) {
            // The parser is made from the configuration record, without which frames cannot be
            // read. Video_To_Parse stays set here, since frames are still needed.
            record.Parser = hevc ? Make_Hevc_Hvcc_Parser(Hevc_Record_Origin::Flv) : Make_Avc_Parser(true, true);
            if (record.Parser) Start_Sub_Parser(record.Parser.get());
        }
        if (record.Parser)
            Feed_Element_Rest_To_Sub_Parser(record.Parser.get());
        else
            Skip_Bytes(Getter_Bytes_Left(), "Decoder configuration");
        Send_Init_Data(StreamKind::Video);
        return;
    }
    if (kind == 1) {
        // Frames without an earlier configuration cannot be interpreted, so the search ends rather
        // than waiting through the file.
        if (!record.Parser) {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
            Video_To_Parse = false;
            return;
        }
        Feed_Element_Rest_To_Sub_Parser(record.Parser.get());
        // Frames are fed until the parser has a stream or asks for a jump. Below speed 1 the
        // search also ends at the 300th video tag, so a stream that reveals nothing cannot hold up
        // the jump to the end.
        if (record.Parser->Goto_Offset != No_Value || record.Parser->Count_Streams(StreamKind::Video) != 0 ||
            (Speed() < 1 && record.Tag_Count >= 300)) {
            record.Parser->Resync_After_Jump();
            Video_To_Parse = false;
        }
        return;
    }
    Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    Video_To_Parse = false;
}

void File_Flv::Parse_H263_Header() {
    std::uint8_t version = 0;
    std::uint8_t picture_size = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Begin_BitReading();
    Skip_Bits_UInt32(17, "PictureStartCode");
    Read_Bits_UInt8(5, version, "Version");
    // The layout of other versions is not known here. Video_To_Parse stays set, so the next tag is
    // tried.
    if (version >= 2) {
        End_BitReading();
        return;
    }
    Skip_Bits_UInt8(8, "TemporalReference");
    Read_Bits_UInt8(3, picture_size, "PictureSize");
    // Indexed by the picture size code. Codes 0 and 1 give the size in the stream, as 8-bit or
    // 16-bit values, so their entries are not used.
    static constexpr std::uint16_t sizes[8][2] = {{0, 0},    {0, 0},     {352, 288}, {176, 144},
                                                  {128, 96}, {320, 240}, {160, 120}, {0, 0}};
    if (picture_size == 0) {
        std::uint8_t w = 0;
        std::uint8_t h = 0;
        Read_Bits_UInt8(8, w, "Width");
        Read_Bits_UInt8(8, h, "Height");
        width = w;
        height = h;
    } else if (picture_size == 1) {
        Read_Bits_UInt16(16, width, "Width");
        Read_Bits_UInt16(16, height, "Height");
    } else {
        width = sizes[picture_size][0];
        height = sizes[picture_size][1];
    }
    std::uint8_t picture_type = 0;
    Read_Bits_UInt8(2, picture_type, "PictureType");
    Trace_FieldInfo_Add_Text(picture_type == 0   ? "IntraFrame"
                             : picture_type == 1 ? "InterFrame"
                             : picture_type == 2 ? "InterFrame (Disposable)"
                                                 : "");
    Skip_Bits_UInt8(1, "DeblockingFlag");
    Skip_Bits_UInt8(5, "Quantizer");
    bool extra = false;
    Read_Bit_Flag(extra, "ExtraInformationFlag");
    // Each extra byte is followed by a flag telling whether another comes. The other two
    // conditions end the loop when the data runs out.
    while (extra && !Bit_Reader.Underrun && Is_Element_Usable()) {
        Skip_Bits_UInt8(8, "ExtraInformation");
        Read_Bit_Flag(extra, "ExtraInformationFlag");
    }
    End_BitReading();
    // Values from a truncated header are not stored, and Video_To_Parse stays set so that a later
    // tag can supply them.
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width, 10, true);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height, 10, true);
    Video_To_Parse = false;
}

void File_Flv::Parse_Screen_Video_Header(std::uint8_t version) {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(4, "BlockWidth");
    // Each dimension shares 16 bits with a block size: 4 bits for the block, 12 for the image, so
    // the image is at most 4095 wide or high.
    Read_Bits_UInt16(12, width, "ImageWidth");
    Skip_Bits_UInt8(4, "BlockHeight");
    Read_Bits_UInt16(12, height, "ImageHeight");
    if (version == 2) {
        Skip_Bits_UInt8(6, "Reserved");
        Skip_Bits_UInt8(1, "has IFrameImage");
        Skip_Bits_UInt8(1, "has PaletteInfo");
    }
    End_BitReading();
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width, 10, true);
    Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height, 10, true);
    Video_To_Parse = false;
}

void File_Flv::Parse_Vp6_Header(bool with_alpha) {
    std::uint8_t horizontal = 0;
    std::uint8_t vertical = 0;
    bool inter = false;
    bool marker = false;
    Begin_BitReading();
    // The number of pixels to take off the size in whole macroblocks, used at the end of this
    // function.
    Read_Bits_UInt8(4, horizontal, "HorizontalAdjustment");
    Read_Bits_UInt8(4, vertical, "VerticalAdjustment");
    if (with_alpha) Skip_Bits_UInt32(24, "OffsetToAlpha");
    Read_Bit_Flag(inter, "FrameMode");
    Skip_Bits_UInt8(6, "Quantization");
    Read_Bit_Flag(marker, "Marker");
    Trace_FieldInfo_Add_Text(marker ? "VP6.0" : "VP6.1/6.2");
    // Inter frames do not carry the picture size. Leaving without clearing Video_To_Parse makes
    // the parser wait for a key frame.
    if (inter) {
        if (marker) Skip_Bits_UInt16(16, "Offset");
        End_BitReading();
        return;
    }
    std::uint8_t version2 = 0;
    Skip_Bits_UInt8(5, "Version");
    Read_Bits_UInt8(2, version2, "Version2");
    Skip_Bits_UInt8(1, "Interlace");
    if (marker || version2 == 0) Skip_Bits_UInt16(16, "Offset");
    std::uint8_t height = 0;
    std::uint8_t width = 0;
    Skip_Bits_UInt8(8, "MacroBlock_Height");
    Skip_Bits_UInt8(8, "MacroBlock_Width");
    // Unlike the macroblock counts just skipped, these are used for the reported size.
    Read_Bits_UInt8(8, height, "Height");
    Read_Bits_UInt8(8, width, "Width");
    End_BitReading();
    if (!Is_Element_Usable()) return;
    // With a count of at least 1 the product is 16 or more and the adjustment at most 15, so the
    // subtraction cannot wrap. A width of 23 with an adjustment of 8 gives 23 * 16 - 8 = 360.
    if (width != 0 && height != 0) {
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Width", width * 16U - horizontal, 10, true);
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Height", height * 16U - vertical, 10, true);
    }
    Video_To_Parse = false;
}

void File_Flv::Populate_Streams() {
    // A writer that gives no audio data rate may have put the whole rate into the video's. One that wrote the
    // audio's as 0 (not known, as ffmpeg does for MP3) gave the video's own: it is not the file's.
    if (!Audio_Data_Rate_Written && Count_Streams(StreamKind::Video) != 0 && Count_Streams(StreamKind::Audio) != 0 &&
        !Query_Field_By_Name(StreamKind::Video, 0, "BitRate").empty() &&
        Query_Field_By_Name(StreamKind::Audio, 0, "BitRate").empty()) {
        // The copy has to come before the video's field is cleared, or the value would be lost.
        Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate",
                           Query_Field_By_Name(StreamKind::Video, 0, "BitRate"));
        Clear_Field_By_Name(StreamKind::Video, 0, "BitRate");
    }

    // A step needs two times; with fewer, neither rate nor mode is stated.
    if (Video_Timestamps.size() >= 2 && Count_Streams(StreamKind::Video) != 0) {
        std::vector<std::uint32_t> deltas;
        for (std::size_t k = 1; k < Video_Timestamps.size(); ++k)
            deltas.push_back(Video_Timestamps[k] - Video_Timestamps[k - 1]);
        // Sorted only to find the smallest and largest step. The steps are unsigned, so a time
        // that goes back, such as 80 then 40, gives a huge step and leads to a variable rate.
        std::sort(deltas.begin(), deltas.end());
        const double smallest = deltas.front();
        const double largest = deltas.back();
        // Millisecond times make even a constant rate alternate, hence the tolerance of 10 %:
        // steps of 33 and 34 are constant, 40 and 80 are not.
        if (largest > 0.9 * smallest && largest < 1.1 * smallest) {
            const std::size_t n = Video_Timestamps.size();
            // The mean over the whole sample evens out that rounding: 1001 ms over 30 steps is
            // 33.367 ms, which gives 29.970 frames per second.
            const double x = n < Frame_Rate_Sample
                                 ? static_cast<double>(Video_Timestamps[n - 1] - Video_Timestamps[0]) / (n - 1)
                                 : static_cast<double>(Video_Timestamps[30] - Video_Timestamps[0]) / 30;
            if (x != 0) {
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", 1000 / x, 3);
                Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate_Mode", u"CFR");
            }
        } else {
            Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate_Mode", u"VFR");
        }
    }

    // The codec parsers are filled first because the format tested below is taken from the audio
    // parser if it has a stream.
    Run_Fill_Of(Stream_Records[Video].Parser.get());
    Run_Fill_Of(Stream_Records[Audio].Parser.get());
    if (Count_Streams(StreamKind::Audio) != 0) {
        // What the audio parser reads (else the tag header) decides: these formats have no bit depth.
        const File__Analyze* audio = Stream_Records[Audio].Parser.get();
        const vosk::WideString format =
            audio && audio->Count_Streams(StreamKind::Audio) != 0
                ? const_cast<File__Analyze*>(audio)->Query_Field_By_Name(StreamKind::Audio, 0, "Format")
                : Query_Field_By_Name(StreamKind::Audio, 0, "Format");
        if (format == u"AAC" || format == u"MPEG Audio" || format == u"Vorbis")
            Clear_Field_By_Name(StreamKind::Audio, 0, "BitDepth");
    }

    const StreamKind kinds[2] = {StreamKind::Video, StreamKind::Audio};
    for (std::size_t k = 0; k < 2; ++k) {
        const Flv_Stream_Record& record = Stream_Records[k + 1];
        if (record.First_Timestamp == None || Count_Streams(kinds[k]) == 0) continue;
        // The video starts with its first frame: a configuration record before it (ffmpeg writes it at 0) shows
        // nothing.
        const std::uint32_t first = kinds[k] == StreamKind::Video && record.First_Frame_Timestamp != None
                                        ? record.First_Frame_Timestamp
                                        : record.First_Timestamp;
        // A delay already in the field is added to the container's: 20 with a first time of 80
        // gives 100. The sum replaces the field it was read from, so it is right only if made once
        // per stream.
        const double delay = Query_Field_By_Name(kinds[k], 0, "Delay").Parse_Float64();
        Fill_Field_By_Name_Int64(kinds[k], 0, "Delay", static_cast<std::int64_t>(std::llround(first + delay)), 10,
                                 true);
        Fill_Field_By_Name(kinds[k], 0, "Delay_Source", u"Container", true);
    }
}

void File_Flv::Fill_Stream_Duration(StreamKind kind) {
    Flv_Stream_Record& record = Stream_Records[kind == StreamKind::Video ? Video : Audio];
    if (record.Last_Timestamp == None || Count_Streams(kind) == 0) return;
    // The last time is where the last tag starts, so the mean step is added for its own length:
    // times 0, 40 and 80 give 120. This changes the record itself, so the function must run only
    // once per stream.
    if (!record.Timestamp_Deltas.empty()) {
        std::uint64_t sum = 0;
        for (const std::uint32_t delta : record.Timestamp_Deltas)
            sum += delta;
        const float average = static_cast<float>(sum) / static_cast<float>(record.Timestamp_Deltas.size());
        record.Last_Timestamp += static_cast<std::uint32_t>(std::lround(average));
    }
    // A lone tag at time 0 (a file of one frame) spans nothing that its time says: no duration rather than 0, and
    // the metadata's duration holds.
    if (record.Last_Timestamp == 0) return;
    Fill_Field_By_Name_UInt32(kind, 0, "Duration", record.Last_Timestamp, 10, true);
}

void File_Flv::Conclude_Streams() {
    Merge_Tag_Streams(true);
    // Reading stopped before the end, so the last times seen are not those of the end and are
    // dropped, which leaves the durations unset. After a walk back this call does nothing, and the
    // times found there are kept.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor < Source_Size) Handle_Discontinuity();
    // The span of the video frames' own times, the last frame's step included (the stream's duration counts from 0,
    // and its first tag may be a configuration record).
    const Flv_Stream_Record& video = Stream_Records[Video];
    double video_span = 0;
    // First frame at 80, last at 1040 and a mean step of 40 give 960 + 40 = 1000 ms. With one
    // frame or no measured step the span stays 0, which the tests below read as unknown.
    if (video.First_Frame_Timestamp != None && video.Last_Frame_Timestamp != None &&
        video.First_Frame_Timestamp < video.Last_Frame_Timestamp && video.Frame_Step_Count != 0)
        video_span = static_cast<double>(video.Last_Frame_Timestamp - video.First_Frame_Timestamp) +
                     static_cast<double>(video.Frame_Step_Sum) / static_cast<double>(video.Frame_Step_Count);
    // Fills a duration from the tag times first, so that one remains if the frame span is unknown;
    // the span replaces it otherwise.
    Fill_Stream_Duration(StreamKind::Video);
    // The frames' own span, without the time before the first one (which the delay holds).
    if (video_span != 0 && Count_Streams(StreamKind::Video) != 0)
        Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "Duration",
                                  static_cast<std::uint64_t>(std::llround(video_span)), 10, true);
    Fill_Stream_Duration(StreamKind::Audio);
    const StreamKind kinds[2] = {StreamKind::Video, StreamKind::Audio};
    for (std::size_t k = 0; k < 2; ++k) {
        File__Analyze* parser = Stream_Records[k + 1].Parser.get();
        if (!parser) continue;
        // The parser is finished before its stream is imported, so that what it fills at its end
        // is included.
        Finish_Sub_Parser(parser);
        // The import needs a stream to go into, even when the tags themselves created none.
        if (Count_Streams(kinds[k]) == 0) Create_Stream(kinds[k]);
        Import_Stream(*parser, kinds[k], 0, 0);
        // The audio tag header can only say 5.5, 11, 22 or 44 kHz, mono or stereo (and says 44 kHz stereo for
        // every AAC stream): what the codec's own header says holds.
        if (kinds[k] == StreamKind::Audio && parser->Count_Streams(StreamKind::Audio) != 0)
            for (const char* name : {"SamplingRate", "Channel(s)"}) {
                // Read from the codec's parser itself and written over the tag header's value; an
                // empty value leaves the latter in place.
                const vosk::WideString value = parser->Query_Field_By_Name(StreamKind::Audio, 0, name);
                if (!value.empty()) Fill_Field_By_Name(StreamKind::Audio, 0, name, value, true);
            }
    }
    // Done after the import, so that a frame count or frame rate from the codec is seen first.
    // 1000 ms at 25 frames per second give 25.
    if (video_span != 0 && Count_Streams(StreamKind::Video) != 0 &&
        Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameCount").empty()) {
        const double rate = Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate").Parse_Float64();
        if (rate > 0) Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameCount", video_span * rate / 1000, 0);
    }
    // The metadata's duration is the last resort, used only when neither the file nor the video
    // has one.
    if (Query_Field_By_Name(StreamKind::General, 0, "Duration").empty() &&
        Query_Field_By_Name(StreamKind::Video, 0, "Duration").empty() && Meta_Duration != 0)
        Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", Meta_Duration, 0);
    // This has to come last: the reference to the video record and the parsers are in use up to
    // here, and the reset drops them.
    if (!Source_Name.empty()) {
        for (Flv_Stream_Record& record : Stream_Records)
            record = Flv_Stream_Record();
    }
}

void File_Flv::Handle_Discontinuity() {
    // Each backward step is a jump as well; clearing here would lose the end times that the walk
    // has just found.
    if (Walking_Back) return;
    // Only the last times are cleared. First times, steps and counts stay valid across a jump and
    // are still needed for the delay, mean step and duration.
    for (const std::size_t k : {Video, Audio}) {
        Stream_Records[k].Last_Timestamp = None;
        Stream_Records[k].Last_Frame_Timestamp = None;
        if (Stream_Records[k].Parser) Stream_Records[k].Parser->Resync_After_Jump();
    }
}

} // namespace orbicle
