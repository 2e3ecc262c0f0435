// RealMedia chunks: the file header, the file and media properties with their RealAudio and RealVideo headers,
// the content description, the index and the metadata property tree. The packets of the data chunk are not read.
#include "parsers/container/realmedia/File_Rm.h"

#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"

#include "WideString.h"

#include <cstring>

namespace orbicle {

namespace {

// Packs four characters with the first in the highest byte, the order in which Read_Element_Header
// compares names: "PROP" becomes 0x50524F50. The array length of 5 counts the closing zero, so a
// literal of another length does not compile. The cast through uint8_t keeps a character above
// 0x7F from spreading its sign bit over the other bytes.
constexpr std::uint32_t Code(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

constexpr std::uint32_t Chunk_Rmf = Code(".RMF");
constexpr std::uint32_t Chunk_Prop = Code("PROP");
constexpr std::uint32_t Chunk_Mdpr = Code("MDPR");
constexpr std::uint32_t Chunk_Cont = Code("CONT");
constexpr std::uint32_t Chunk_Data = Code("DATA");
constexpr std::uint32_t Chunk_Indx = Code("INDX");
constexpr std::uint32_t Chunk_Rmmd = Code("RMMD");
constexpr std::uint32_t Chunk_Rjmd = Code("RJMD");
constexpr std::uint32_t Chunk_Rmje = Code("RMJE");
// Only the upper three bytes identify the tag. Read_Element_Header shifts the low byte away before
// comparing, then stores this constant as the element code.
constexpr std::uint32_t Chunk_Tag = 0x54414700; // "TAG" and a zero byte
constexpr std::uint64_t Id3v1_Size = 128;

vosk::WideString Code_Text(std::uint32_t code) {
    vosk::WideString text;
    text.Format_Code4(code);
    return text;
}

} // namespace

File_Rm::File_Rm() {
    Parser_Label = "RealMedia";
    // The data chunk is entered without being held whole; the other chunks wait until they are.
    Payload_Must_Be_Whole = false;
}

// A sub-parser gets a bare codec header without ".RMF", so it passes here and is checked later by
// Header_Signature_Holds. For a whole file, fewer than four bytes gives false without rejecting
// it.
bool File_Rm::Test_File_Header() {
    if (Is_Sub_Parser) return true;
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, ".RMF", 4) != 0) Reject_Parser();
    return !Is_Finished();
}

void File_Rm::Read_Element_Header() {
    // Any kind but 7 means that the input is one codec header and not a chunked file. It becomes a
    // single element spanning all the data, with code 0, and no name or size is read from it.
    if (Header_Stream_Kind != 7) {
        Set_Header_Code_Named(0, "Real Media Header");
        Set_Header_Size(Element_Data_Size);
        return;
    }
    // Taken before the name is read, so it counts the name's four bytes too; the test for 12 bytes
    // below depends on that.
    const std::uint64_t available = Getter_Bytes_Left();
    std::uint32_t name = 0;
    Read_CharCode4(name, "Name");
    std::uint64_t size = 0;
    // The three metadata chunks do not follow the common layout of name then total size, so each
    // gets its size by its own rule. Here it is fixed: four bytes of name and the four-byte size
    // field that the payload step skips.
    if (name == Chunk_Rmmd) {
        size = 8;
    } else if (name == Chunk_Rjmd) {
        std::uint32_t declared = 0;
        Skip_UInt32_BE("Version");
        Read_UInt32_BE(declared, "Size");
        // The declared size is that of the property tree, its own size field included; the 8 added
        // bytes are the chunk name and the version. A declared 100 gives an element of 108 bytes.
        size = std::uint64_t{declared} + 8;
        // Version and size were read only to learn the length. Going back 8 bytes lets the payload
        // step read them again, the size then being the first field of the root property. The step
        // back is made only if all 12 bytes were there to be read.
        if (available >= 12) Element_Read_Offset -= 8;
    } else if (name == Chunk_Rmje) {
        size = 12;
    } else if ((name >> 8) == (Chunk_Tag >> 8)) {
        // An ID3v1 tag after the last chunk: passed over whole.
        Element_Read_Offset -= 4;
        // The fourth byte read is already part of the tag's text. Replacing it with zero gives
        // each such tag the same code, so that "TAGS" and "TAGA" both reach the one case in
        // Read_Element_Payload.
        name = Chunk_Tag;
        size = Id3v1_Size;
    } else {
        std::uint32_t declared = 0;
        Read_UInt32_BE(declared, "Size");
        // The common chunk: the declared size is used as it stands, since it already counts the
        // name and the size field.
        size = declared;
    }
    Set_Header_Code_Named_Wide(name, Code_Text(name));
    Set_Header_Size(size);
}

void File_Rm::Read_Element_Payload() {
    // A bare codec header is the whole job: it is read if its signature holds, skipped if not, and
    // the parser asks to finish in both cases.
    if (Header_Stream_Kind != 7) {
        if (Header_Signature_Holds()) {
            if (Header_Stream_Kind == 1)
                Read_Video_Header();
            else if (Header_Stream_Kind == 2)
                Read_Audio_Header();
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
        }
        Request_Finish();
        return;
    }
    if (Element_Depth != 1) return;
    const std::uint32_t code = static_cast<std::uint32_t>(Current_Element_Code);
    // Must stay ahead of the test for a whole element below. After that test, the parser would
    // wait for all the packets to be buffered, although it reads only the version here.
    if (code == Chunk_Data) {
        Label_Element("Data");
        Mark_Element_As_Container();
        Skip_UInt16_BE("ObjectVersion");
        Request_Finish();
        return;
    }
    const Element_Level& level = Element_Stack[Element_Depth];
    // Leaves before anything is read, so the chunk is parsed from its start once it is complete.
    // With the buffer covering offsets 1000 to 1500, a chunk ending at 1500 is read now and one
    // ending at 1501 waits. A chunk whose end is not known waits as well.
    if (level.End_Offset == No_Value || level.End_Offset > Source_Offset + Buffer_Length) {
        Mark_Element_Waiting();
        return;
    }
    switch (code) {
    case Chunk_Rmf:
        Read_Rmf();
        break;
    case Chunk_Prop:
        Read_Prop();
        break;
    case Chunk_Mdpr:
        Read_Mdpr();
        break;
    case Chunk_Cont:
        Read_Cont();
        break;
    case Chunk_Indx:
        Read_Indx();
        break;
    case Chunk_Rmmd:
        Label_Element("Metadata Section Header");
        Skip_UInt32_BE("size");
        break;
    case Chunk_Rjmd:
        Label_Element("Metadata Tag");
        Skip_UInt32_BE("object_version");
        // The root property starts with an empty path at depth 0; the recursion builds the field
        // names from there.
        Read_Metadata_Property(std::string(), 0);
        break;
    case Chunk_Rmje:
        Label_Element("Metadata Section Footer");
        Skip_UInt32_BE("object_version");
        Skip_UInt32_BE("size");
        break;
    case Chunk_Tag:
        Label_Element("Id3v1 Tag");
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        break;
    }
}

// Looks at the bytes without moving the read position, so the header readers still start at the
// first byte. The audio signature comes first in its header, while the video one follows a
// four-byte size, hence the 8 bytes needed. Each length is tested before the comparison, which
// keeps memcmp inside the data.
bool File_Rm::Header_Signature_Holds() {
    const std::uint64_t left = Getter_Bytes_Left();
    const std::uint8_t* bytes = Getter_Position();
    if (Header_Stream_Kind == 2) return left >= 4 && std::memcmp(bytes, ".ra\xFD", 4) == 0;
    if (Header_Stream_Kind == 1) return left >= 8 && std::memcmp(bytes + 4, "VIDO", 4) == 0;
    return false;
}

void File_Rm::Apply_Real_Codec(StreamKind kind, std::uint64_t position, const vosk::WideString& codec_id) {
    // The table is applied only when a whole file is parsed. For a bare codec header just the
    // "Codec" field is filled.
    if (Header_Stream_Kind == 7) Apply_CodecID_Table(codec_id, kind, position, Global_Config::Container_Real);
    Fill_Field_By_Name(kind, position, "Codec", codec_id);
}

// ---------------------------------------------------------------------------------------------------------------
// File header, properties, content description, index

void File_Rm::Read_Rmf() {
    Label_Element("Real Media Format");
    const std::uint64_t payload = Getter_Bytes_Left();
    std::uint16_t version = 0;
    Read_UInt16_BE(version, "ObjectVersion");
    // Versions 0 and 1 share one layout. For a later one the payload is skipped and this method
    // returns before accepting the file.
    if (version > 1) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    if (payload == 4)
        Skip_UInt16_BE("file_version");
    else
        Skip_UInt32_BE("file_version");
    Skip_UInt32_BE("num_headers");
    Accept_Parser("RealMedia");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"RealMedia");
}

void File_Rm::Read_Prop() {
    Label_Element("PROPerties");
    std::uint16_t version = 0;
    Read_UInt16_BE(version, "ObjectVersion");
    // The field positions below hold for version 0 only, so another version is skipped whole and
    // fills nothing.
    if (version != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    std::uint32_t avg_bit_rate = 0;
    std::uint32_t duration = 0;
    std::uint16_t flags = 0;
    Skip_UInt32_BE("max_bit_rate");
    Read_UInt32_BE(avg_bit_rate, "avg_bit_rate");
    Skip_UInt32_BE("max_packet_size");
    Skip_UInt32_BE("avg_packet_size");
    Skip_UInt32_BE("num_packets");
    Read_UInt32_BE(duration, "duration");
    Skip_UInt32_BE("preroll");
    Skip_UInt32_BE("index_offset");
    Skip_UInt32_BE("data_offset");
    Skip_UInt16_BE("num_streams");
    Read_UInt16_BE(flags, "flags");
    Skip_Flag_Bit(flags, 0, "Save_Enabled");
    Skip_Flag_Bit(flags, 1, "Perfect_Play");
    Skip_Flag_Bit(flags, 2, "Live_Broadcast");
    Skip_Flag_Bit(flags, 3, "Allow_Download");
    // The fields are filled only after the entire chunk was read, so a short one leaves no bit
    // rate or duration taken from missing bytes.
    if (!Is_Element_Usable()) return;
    // 0: not known (see the media properties). The average is the muxer's target, the nominal rate: the file's
    // size over its duration is its overall bit rate.
    if (avg_bit_rate != 0) Fill_Field_By_Name_UInt32(StreamKind::General, 0, "OverallBitRate_Nominal", avg_bit_rate);
    if (duration != 0) Fill_Field_By_Name_UInt32(StreamKind::General, 0, "Duration", duration);
}

void File_Rm::Read_Cont() {
    Label_Element("Content");
    std::uint16_t version = 0;
    Read_UInt16_BE(version, "ObjectVersion");
    if (version != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    // Each row holds the trace label of the length, the trace label of the text and the General
    // field to fill; the row order is the order in the file.
    static constexpr const char* Names[4][3] = {{"title_len", "title", "Title"},
                                                {"author_len", "author", "Performer"},
                                                {"copyright_len", "copyright", "Copyright"},
                                                {"comment_len", "comment", "Comment"}};
    for (const auto& name : Names) {
        std::uint16_t length = 0;
        vosk::WideString text;
        Read_UInt16_BE(length, name[0]);
        Read_Text_Local(length, text, name[1]);
        // Tested inside the loop, so the strings read before a cut in the chunk are kept and only
        // the later ones are dropped.
        if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, name[2], text);
    }
}

void File_Rm::Read_Indx() {
    Label_Element("INDeX");
    std::uint32_t count32 = 0;
    Skip_UInt16_BE("ObjectVersion");
    Read_UInt32_BE(count32, "num_indices");
    Skip_UInt16_BE("stream_number");
    Skip_UInt32_BE("next_index_header");
    std::uint64_t count = count32;
    // An index entry takes 14 bytes: 2 for the version and 4 for each of the three numbers. The
    // count comes from the file, so it is held against the bytes left: 140 bytes have room for 10
    // entries, whatever num_indices says.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 14, "num_indices");
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("index");
        Trace_ElementInfo_Add_Text("Media_Packet_Header");
        std::uint16_t version = 0;
        Read_UInt16_BE(version, "object_version");
        // An entry of another version has no known length, so the start of the next one cannot be
        // found and the loop ends. The element is popped before the break to keep pushes and pops
        // paired.
        if (version != 0) {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
            Pop_Element();
            break;
        }
        Skip_UInt32_BE("timestamp");
        Skip_UInt32_BE("offset");
        Skip_UInt32_BE("packet_count_for_this_packet");
        Pop_Element();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Media properties

void File_Rm::Read_Mdpr() {
    Label_Element("MeDia PRoperties");
    std::uint16_t version = 0;
    Read_UInt16_BE(version, "ObjectVersion");
    if (version != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    std::uint16_t stream_number = 0;
    std::uint32_t avg_bit_rate = 0;
    std::uint32_t duration = 0;
    std::uint8_t name_size = 0;
    std::uint8_t mime_size = 0;
    std::string mime;
    Read_UInt16_BE(stream_number, "stream_number");
    Skip_UInt32_BE("max_bit_rate");
    Read_UInt32_BE(avg_bit_rate, "avg_bit_rate");
    Skip_UInt32_BE("max_packet_size");
    Skip_UInt32_BE("avg_packet_size");
    Skip_UInt32_BE("start_time");
    Skip_UInt32_BE("preroll");
    Read_UInt32_BE(duration, "duration");
    Read_UInt8(name_size, "stream_name_size");
    Skip_Text_Local(name_size, "stream_name");
    Read_UInt8(mime_size, "mime_type_size");
    Read_Bytes_AsString(mime_size, mime, "mime_type");
    Trace_ElementInfo_Add_String(mime);
    Skip_UInt32_BE("type_specific_len");
    if (!Is_Element_Usable()) return;

    // Says whether the common part at the end may write to the last stream. It starts true and is
    // cleared on the paths that create no stream, here or in the methods called below; otherwise
    // this chunk's ID and rates would land on a stream made by an earlier chunk.
    Mdpr_Fills_Stream = true;
    // rfind from position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the string.
    const auto starts = [&mime](const char* prefix) { return mime.rfind(prefix, 0) == 0; };
    vosk::WideString mime_text;
    mime_text.Decode_Latin1_Range(mime.data(), 0, mime.size());
    // The exact MIME types must be compared before the "audio/" and "video/" prefixes, which would
    // otherwise take them and create a plain stream without codec details.
    if (mime == "audio/x-pn-multirate-realaudio") {
        Mdpr_Fills_Stream = false;
    } else if (mime == "audio/X-MP3-draft-00") {
        const std::uint64_t position = Create_Stream(StreamKind::Audio);
        Apply_CodecID_Table(mime_text, StreamKind::Audio, position, Global_Config::Container_Real);
        Fill_Field_By_Name(StreamKind::Audio, position, "Codec", u"MPEG1AL3");
    } else if (mime == "audio/x-pn-realaudio") {
        // The type-specific data starts at the current read position, so the header reader can be
        // called directly. It creates the stream itself.
        Read_Audio_Header();
    } else if (mime == "audio/x-pn-realaudio-encrypted") {
        Read_Audio_Header();
        // Read_Audio_Header clears the flag when it gives up on a version above 5. No stream was
        // created then, and the last position would belong to another one.
        if (Mdpr_Fills_Stream) Fill_Field_By_Name(StreamKind::Audio, Last_Stream_Position, "Encryption", u"Y");
    } else if (mime == "audio/x-ralf-mpeg4" || mime == "audio/x-ralf-mpeg4-generic") {
        const std::uint64_t position = Create_Stream(StreamKind::Audio);
        Apply_CodecID_Table(mime_text, StreamKind::Audio, position, Global_Config::Container_Real);
        Fill_Field_By_Name(StreamKind::Audio, position, "Codec", u"ralf");
    } else if (starts("audio/")) {
        // No codec is known for the other audio types, but the stream still gets its ID, bit rate
        // and duration below.
        Create_Stream(StreamKind::Audio);
    } else if (mime == "video/text") {
        Create_Stream(StreamKind::Text);
    } else if (mime == "video/x-pn-multirate-realvideo") {
        Mdpr_Fills_Stream = false;
    } else if (mime == "video/x-pn-realvideo") {
        Read_Video_Header();
    } else if (mime == "video/x-pn-realvideo-encrypted") {
        Read_Video_Header();
        // No test of the flag is needed here: Read_Video_Header has no early return and creates a
        // stream on every call.
        Fill_Field_By_Name(StreamKind::Video, Last_Stream_Position, "Encryption", u"Y");
    } else if (starts("video/")) {
        Create_Stream(StreamKind::Video);
    } else if (mime == "logical-fileinfo") {
        Read_Logical_Fileinfo();
    } else {
        // No stream: the chunk's numbers belong to none.
        Mdpr_Fills_Stream = false;
    }

    // The last position is still No_Value if no stream has been created, so it is tested beside
    // the flag.
    if (!Is_Element_Usable() || !Mdpr_Fills_Stream || Last_Stream_Position == No_Value) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name_UInt16(kind, position, "ID", stream_number);
    // 0 is what a writer that does not know the rate or the duration leaves (live streams, sound of some
    // writers): not a value.
    if (avg_bit_rate != 0)
        Fill_Field(kind, position, Get_Generic_Field_Index(kind, completion::Generic_BitRate),
                   vosk::Make_WideString_Int64u(avg_bit_rate), true);
    // The field index is looked up for the stream's kind, so the same lines serve audio, video and
    // text streams.
    if (duration != 0)
        Fill_Field(kind, position, Get_Generic_Field_Index(kind, completion::Generic_Duration),
                   vosk::Make_WideString_Int64u(duration));
}

void File_Rm::Read_Logical_Fileinfo() {
    // Cleared first, so that the early return below also leaves the streams alone. The lists that
    // follow are walked for the trace only; no field is filled from them.
    Mdpr_Fills_Stream = false;
    std::uint16_t version = 0;
    std::uint16_t count = 0;
    Skip_UInt32_BE("size");
    Read_UInt16_BE(version, "object_version");
    if (version != 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Read_UInt16_BE(count, "num_physical_streams");
    // The usable test ends the loop early when the data runs out before the declared count. The
    // 16-bit index cannot wrap into an endless loop, because even a count of 65535 is reached
    // before it overflows.
    for (std::uint16_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Skip_UInt16_BE("physical_stream_numbers");
        Skip_UInt32_BE("data_offsets");
    }
    Read_UInt16_BE(count, "num_rules");
    for (std::uint16_t i = 0; i < count && Is_Element_Usable(); ++i)
        Skip_UInt16_BE("rule_to_physical_stream_number_map");
    Read_UInt16_BE(count, "num_properties");
    for (std::uint16_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("property");
        std::uint8_t name_length = 0;
        std::uint32_t type = 0;
        std::uint16_t value_length = 0;
        Skip_UInt32_BE("size");
        Skip_UInt16_BE("object_version");
        Read_UInt8(name_length, "name_length");
        Skip_Text_Local(name_length, "name");
        Read_UInt32_BE(type, "type");
        Read_UInt16_BE(value_length, "value_length");
        // Type 0 takes four bytes whatever value_length says; the other types take the declared
        // length, as text for type 2 and as raw bytes otherwise.
        if (type == 0)
            Skip_UInt32_BE("value_data");
        else if (type == 2)
            Skip_Text_Local(value_length, "value_data");
        else
            Skip_Bytes(value_length, "unknown");
        Pop_Element();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// RealAudio and RealVideo headers

void File_Rm::Read_Audio_Header() {
    std::uint16_t version = 0;
    Skip_CharCode4("Header signature");
    Read_UInt16_BE(version, "Version");
    // Leaves before the stream is created, and clears the flag so that Read_Mdpr does not write
    // this chunk's values to an older stream.
    if (version > 5) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        Mdpr_Fills_Stream = false;
        return;
    }
    vosk::WideString codec_id;
    // These stand for the versions that carry no such fields: a version 3 header gives only the
    // channel count, so its stream is reported with 8000 Hz and 16 bits. Versions 4 and 5
    // overwrite both.
    std::uint16_t sampling_rate = 8000;
    std::uint16_t sample_size = 16;
    std::uint16_t channels = 0;
    std::uint32_t bytes_per_minute = 0;
    if (version == 3) {
        codec_id.Format_Code4(0x6C70634A); // "lpcJ"
        Skip_UInt16_BE("Header size");
        Read_UInt16_BE(channels, "Channels");
        Skip_UInt32_BE("Uknown");
        Skip_UInt32_BE("Uknown");
        Skip_UInt32_BE("Data size");
        static constexpr const char* Names[4][3] = {{"title_len", "title", "Title"},
                                                    {"author_len", "author", "Performer"},
                                                    {"copyright_len", "copyright", "Copyright"},
                                                    {"comment_len", "comment", "Comment"}};
        // The same four texts as in the content description, but with lengths of one byte instead
        // of two. They describe the file, so they go to the General stream.
        for (const auto& name : Names) {
            std::uint8_t length = 0;
            vosk::WideString text;
            Read_UInt8(length, name[0]);
            Read_Text_Local(length, text, name[1]);
            if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, name[2], text);
        }
        // The codec string is optional at the end of a version 3 header. Without it the code set
        // above stays; with it the string read replaces that code.
        if (Getter_Bytes_Left() != 0) {
            std::uint32_t length = 0;
            Skip_UInt8("Uknown");
            Read_UInt32_BE(length, "Fourcc string length");
            Read_Text_Local(length, codec_id, "Fourcc string");
        }
    } else if (version == 4 || version == 5) {
        Skip_UInt16_BE("Unused");
        Skip_CharCode4("ra signature");
        Skip_UInt32_BE("AudioFileSize");
        Skip_UInt16_BE("Version2");
        Skip_UInt32_BE("Header size");
        Skip_UInt16_BE("Codec flavor");
        Skip_UInt32_BE("Coded frame size");
        Skip_UInt32_BE("AudioBytes");
        Read_UInt32_BE(bytes_per_minute, "BytesPerMinute");
        Skip_UInt32_BE("Unknown");
        Skip_UInt16_BE("Sub packet h");
        Skip_UInt16_BE("Frame size");
        Skip_UInt16_BE("Subpacket size");
        Skip_UInt16_BE("Unknown");
        // Version 5 has three more 16-bit fields at this place. Without skipping them the sampling
        // rate and all later fields would be read 6 bytes too early.
        if (version == 5) {
            Skip_UInt16_BE("Unknown");
            Skip_UInt16_BE("Unknown");
            Skip_UInt16_BE("Unknown");
        }
        Read_UInt16_BE(sampling_rate, "Samplerate");
        Skip_UInt16_BE("Unknown");
        Read_UInt16_BE(sample_size, "Samplesize");
        Read_UInt16_BE(channels, "Channels");
        // Version 4 stores the interleaver and the codec as strings, each after a one-byte length;
        // version 5 stores both as plain four-byte codes.
        if (version == 4) {
            std::uint8_t length = 0;
            Read_UInt8(length, "Interleaver ID string lengt");
            Skip_Bytes(length, "Interleaver ID string");
            Read_UInt8(length, "FourCC string lengt");
            Read_Text_Local(length, codec_id, "FourCC string");
            Skip_Bytes(3, "Unknown");
        } else {
            std::uint32_t fourcc = 0;
            Skip_CharCode4("Interleaver ID");
            Read_CharCode4(fourcc, "FourCC");
            codec_id = Code_Text(fourcc);
            Skip_Bytes(4, "Unknown");
        }
        std::uint32_t extradata = 0;
        Read_UInt32_BE(extradata, "Codec extradata length");
        Skip_Bytes(extradata, "Codec extradata");
    }

    // In a whole file Read_Rmf has normally accepted already. A bare codec header has no such
    // chunk, so acceptance comes from here.
    if (!Is_Accepted()) Accept_Parser("RealMedia");
    const std::uint64_t position = Create_Stream(StreamKind::Audio);
    if (version >= 3)
        Apply_Real_Codec(StreamKind::Audio, position, codec_id);
    else
        Fill_Field_By_Name(StreamKind::Audio, position, "Codec", codec_id);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, position, "SamplingRate", sampling_rate);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, position, "BitDepth", sample_size);
    Fill_Field_By_Name_UInt16(StreamKind::Audio, position, "Channel(s)", channels);
    // Stays 0 for versions below 4, which then get no bit rate. Bytes per minute become bits per
    // second: 120000 × 8 / 60 gives 16000. The product is made in 64 bits, as 32 would overflow
    // from 536870912 bytes per minute.
    if (bytes_per_minute != 0)
        Fill_Field_By_Name_UInt64(StreamKind::Audio, position, "BitRate", std::uint64_t{bytes_per_minute} * 8 / 60, 10,
                                  true);
}

// Reads a fixed layout of 34 bytes from the size field on and creates the stream without any way
// out before that, on which the encrypted case in Read_Mdpr depends.
void File_Rm::Read_Video_Header() {
    std::uint32_t compression = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t fps = 0;
    Skip_UInt32_BE("Size");
    Skip_CharCode4("FCC");
    Read_CharCode4(compression, "Compression");
    Read_UInt16_BE(width, "Width");
    Read_UInt16_BE(height, "Height");
    Skip_UInt16_BE("bpp");
    Skip_UInt32_BE("Unknown");
    Read_UInt16_BE(fps, "fps");
    Skip_UInt16_BE("Unknown");
    Skip_CharCode4("Type1");
    Skip_CharCode4("Type2");

    if (!Is_Accepted()) Accept_Parser("RealMedia");
    const std::uint64_t position = Create_Stream(StreamKind::Video);
    Apply_Real_Codec(StreamKind::Video, position, Code_Text(compression));
    Fill_Field_By_Name_UInt16(StreamKind::Video, position, "Width", width);
    Fill_Field_By_Name_UInt16(StreamKind::Video, position, "Height", height);
    // The rate is read as a whole number, which cannot hold the fractional rates. So 23 and 29 are
    // taken as 23.976 and 29.970, while a value such as 25 is kept as it is.
    const double rate = fps == 23 ? 23.976 : fps == 29 ? 29.970 : fps;
    Fill_Field_By_Name_Float(StreamKind::Video, position, "FrameRate", rate, 3);
}

// ---------------------------------------------------------------------------------------------------------------
// Metadata property tree

void File_Rm::Read_Metadata_Property(std::string path, std::uint32_t depth) {
    // Each nested property is one more call, with a depth set by the file, so the limit bounds the
    // use of the stack. The return comes before the push below, so no element is left open.
    if (depth >= Metadata_Depth_Limit) {
        Mark_Data_Untrusted("Too many nested metadata properties");
        Skip_Bytes(Getter_Bytes_Left(), "Metadata properties");
        return;
    }
    Push_Element_Named("MetadataProperty");
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::uint32_t count32 = 0;
    std::uint32_t name_length = 0;
    std::uint32_t value_length = 0;
    std::string name;
    Skip_UInt32_BE("size");
    Read_UInt32_BE(type, "type");
    Read_UInt32_BE(flags, "flags");
    Skip_Flag_Bit(flags, 0, "readonly");
    Skip_Flag_Bit(flags, 1, "private");
    Skip_Flag_Bit(flags, 2, "type_dexcriptor");
    Skip_UInt32_BE("value_offset");
    Skip_UInt32_BE("subproperties_offset");
    Read_UInt32_BE(count32, "num_subproperties");
    Read_UInt32_BE(name_length, "name_length");
    Read_Bytes_AsString(name_length, name, "name");
    Read_UInt32_BE(value_length, "value_length");

    vosk::WideString value;
    if (type == 1 || type == 2 || type == 6 || type == 7 || type == 8) {
        Read_Text_Local(value_length, value, "value");
    } else if (type == 3 && value_length == 1) {
        std::uint8_t number = 0;
        // A type 3 value is a number of one or four bytes; with another length it is skipped
        // below.
        Read_UInt8(number, "value");
        value = vosk::Make_WideString_Int64u(number);
    } else if ((type == 3 && value_length == 4) || type == 4) {
        std::uint32_t number = 0;
        // Little-endian, unlike the big-endian lengths and counts around it: the bytes 05 00 00 00
        // give 5. Type 4 is read as four bytes without looking at value_length.
        Read_UInt32_LE(number, "value");
        value = vosk::Make_WideString_Int64u(number);
    } else {
        const char* label = type == 0    ? "Junk"
                            : type == 3  ? "Unknown"
                            : type == 5  ? "Byte stream"
                            : type == 9  ? "junk"
                            : type == 10 ? "data"
                                         : "unknown";
        Skip_Bytes(value_length, label);
    }

    // The path is this call's own copy, so siblings all start from their parent's path. "Track" at
    // the root and "Comments" below it give "Track/Comments"; the test for empty avoids a leading
    // slash at the root.
    if (!path.empty()) path += '/';
    path += name;
    // The path itself is the field name. These two are read and traced like the others but not
    // reported.
    if (Is_Element_Usable() && path != "Track/Comments/DataSize" && path != "Track/Comments/MimeType")
        Fill_Field_By_Name(StreamKind::General, 0, path.c_str(), value);

    std::uint64_t count = count32;
    // Each subproperty needs at least 40 bytes: 8 for its entry in the list and 32 for the eight
    // 32-bit fields of a property with empty name and value. With 400 bytes left, no more than 10
    // can follow.
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 40, "num_subproperties");
    // The entries of all the subproperties come first, as one list, so it must be passed before
    // the first subproperty can be read. Their offsets are not used: the properties are read one
    // after another.
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("PropListEntry");
        Skip_UInt32_BE("offset");
        Skip_UInt32_BE("num_props_for_name");
        Pop_Element();
    }
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i)
        Read_Metadata_Property(path, depth + 1);
    // Popped only after the recursion, so the subproperties appear inside their parent in the
    // trace.
    Pop_Element();
}

} // namespace orbicle
