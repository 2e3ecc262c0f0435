// FLAC: the signature, the metadata blocks and the first frame header.
#include "parsers/audio/flac/File_Flac.h"

#include "parsers/shared/Tag_Parsers.h"
#include "parsers/shared/Wave_Speaker_Masks.h"

#include "Byte_Order.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr const char* Flac_Block_Names[7] = {"STREAMINFO",     "PADDING",  "APPLICATION", "SEEKTABLE",
                                             "VORBIS_COMMENT", "CUESHEET", "PICTURE"};

// Channel masks of the FLAC channel assignments 1 to 8 (WAVE_FORMAT_EXTENSIBLE bits; 4 and more use the side
// pair, as the FLAC format defines it).
constexpr std::uint32_t Flac_Channel_Masks[9] = {0, 0x4, 0x3, 0x7, 0x603, 0x607, 0x60F, 0x70F, 0x63F};

// CRC-8 with polynomial 0x07, high bit first, starting from 0; an empty range gives 0. The single
// byte 0x01 is shifted seven times to 0x80, and the eighth shift drops that bit and leaves 0x07.
std::uint8_t Flac_Crc8(const std::uint8_t* bytes, std::uint64_t size) {
    std::uint8_t crc = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The same scheme with 16 bits and polynomial 0x8005. Each byte enters in the upper half, so the
// single byte 0x01 gives 0x8005.
std::uint16_t Flac_Crc16(const std::uint8_t* bytes, std::uint64_t size) {
    std::uint16_t crc = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Gives 32 upper-case digits, High before Low, with leading zeros kept: High 0 and Low 0xAB give
// thirty zeros and then AB.
std::string Flac_Hex(const vosk::Unsigned128& value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[15 - i] = digits[(value.High >> (4 * i)) & 0xF];
        text[31 - i] = digits[(value.Low >> (4 * i)) & 0xF];
    }
    return text;
}

} // namespace

File_Flac::File_Flac() {
    Parser_Label = "FLAC";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

File_Flac::~File_Flac() = default;

void File_Flac::Parse_Whole_Buffer() {
    Parse_Tags_In_Buffer();
}

void File_Flac::Conclude_Streams() {
    Fill_Stream_Sizes();
}

// False does not by itself mean a rejection: when Parse_Tags returns false or fewer than four
// bytes are available, the question stays open. Only a real mismatch finishes the parser, and
// rejects it if it is still not accepted by then.
bool File_Flac::Test_File_Header() {
    if (No_File_Header) return true;
    if (!Parse_Tags()) return false;
    // The 9 bytes match the 1 + 4 + 1 + 1 + 2 that Read_File_Header skips before the signature, so
    // the two methods must change together.
    const std::uint64_t at = Buffer_Cursor + (Has_Ogg_Mapping_Header ? 9 : 0);
    if (at > Buffer_Length || Buffer_Length - at < 4) return false;
    if (std::memcmp(Buffer_Data + at, "fLaC", 4) == 0) return true;
    Finish_And_Search_Tags("Flac");
    if (!Is_Accepted()) Reject("Flac");
    return false;
}

void File_Flac::Read_File_Header() {
    if (No_File_Header) return;
    if (Has_Ogg_Mapping_Header) {
        Skip_UInt8("Signature");
        Skip_CharCode4("Signature");
        Skip_UInt8("Major version");
        Skip_UInt8("Minor version");
        Skip_UInt16_BE("Number of header");
    }
    Skip_CharCode4("Signature");
}

// Works in two phases, switched by In_Frames, which Close_Metadata sets. A metadata block states
// its length, so the element size comes straight from its header; a frame header has to be walked
// field by field to find where it ends.
void File_Flac::Read_Element_Header() {
    if (!In_Frames) {
        if (Getter_Bytes_Left() < 4) {
            Mark_Element_Waiting();
            return;
        }
        bool last = false;
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        Begin_BitReading();
        Read_Bit_Flag(last, "Last-metadata-block");
        Read_Bits_UInt8(7, type, "BLOCK_TYPE");
        End_BitReading();
        Read_UInt24_BE(length, "Length");
        Last_Metadata_Block = last;
        static const char hex[] = "0123456789ABCDEF";
        const char name[3] = {hex[type >> 4], hex[type & 0xF], 0};
        Set_Header_Code_Named(type, name);
        // The coded length leaves out the 4 header bytes: a STREAMINFO length of 34 makes an
        // element of 38.
        Set_Header_Size(4 + static_cast<std::uint64_t>(length));
        return;
    }

    const std::uint8_t* start = Getter_Position();
    std::uint8_t block_size = 0, sample_rate = 0;
    bool variable = false;
    Begin_BitReading();
    Skip_Bits_UInt16(15, "0b111111111111100");
    Read_Bit_Flag(variable, "blocking strategy bit");
    Trace_FieldInfo_Add_Text(variable ? "variable block size" : "fixed block size");
    Read_Bits_UInt8(4, block_size, "Block Size Bits");
    Read_Bits_UInt8(4, sample_rate, "Sample Rate Bits");
    Skip_Bits_UInt8(4, "Channels Bits");
    Skip_Bits_UInt8(3, "Bit Depth Bits");
    Skip_Bits_UInt8(1, "Reserved");
    End_BitReading();
    std::uint8_t first = 0;
    if (Getter_Bytes_Left() >= 1) Peek_UInt8(first);
    // The leading one bits of the first byte give the length of the coded number, much as in
    // UTF-8: 0x45 has none and takes 1 byte, 0xC2 has two and takes 2, 0xE1 has three and takes 3.
    std::uint8_t ones = 0;
    while (ones < 8 && (first & (0x80 >> ones)))
        ++ones;
    Skip_Bytes(ones == 0 ? 1 : ones, "Coded Number");
    // Codes 6 and 7 put the block size, and 12 to 14 the sample rate, in extra bytes after the
    // coded number, block size first. They must be consumed before crc_at is taken, or the CRC
    // would be looked for too early.
    if (block_size == 6) Skip_UInt8("Uncommon Block Size");
    if (block_size == 7) Skip_UInt16_BE("Uncommon Block Size");
    if (sample_rate == 12) Skip_UInt8("Uncommon Sample Rate");
    if (sample_rate == 13 || sample_rate == 14) Skip_UInt16_BE("Uncommon Sample Rate");
    const std::uint64_t crc_at = Element_Read_Offset;
    Skip_UInt8("Frame Header CRC");
    if (Trace_Active && Is_Element_Usable())
        Trace_FieldInfo_Add_Text(Flac_Crc8(start, crc_at) == start[crc_at] ? "OK" : "NOK");
    // 255 cannot clash with a metadata block, whose 7-bit type ends at 127.
    Set_Header_Code_Named(255, "Frame");
    // A sub-parser takes the rest of the buffer as one frame, so a buffer has to hold exactly one.
    // Otherwise the element is the header alone, as the header does not state the length of the
    // frame.
    Set_Header_Size(Is_Sub_Parser && Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor
                                                                   : Element_Read_Offset);
}

void File_Flac::Read_Element_Payload() {
    const std::uint64_t code = Current_Element_Code;
    if (code < 7) Label_Element(Flac_Block_Names[code]);
    switch (code) {
    case 0:
        Parse_StreamInfo();
        break;
    case 2:
        Skip_CharCode4("Application");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Application specific)");
        break;
    case 4:
        Parse_Vorbis_Comment();
        break;
    case 6:
        Parse_Picture();
        break;
    case 255:
        Label_Element("Frame");
        Parse_Frame();
        // Returns instead of breaking because Last_Metadata_Block can still be set from the final
        // block; reaching the test below would then run Close_Metadata again for a frame.
        return;
    default:
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        break;
    }
    if (Last_Metadata_Block) Close_Metadata();
}

void File_Flac::Parse_StreamInfo() {
    std::uint32_t frame_min = 0, frame_max = 0, rate = 0;
    std::uint8_t channels = 0, bits = 0;
    std::uint64_t samples = 0;
    vosk::Unsigned128 md5;
    Skip_UInt16_BE("BlockSize_Min");
    Skip_UInt16_BE("BlockSize_Max");
    Read_UInt24_BE(frame_min, "FrameSize_Min");
    Read_UInt24_BE(frame_max, "FrameSize_Max");
    Begin_BitReading();
    Read_Bits_UInt32(20, rate, "SampleRate");
    Read_Bits_UInt8(3, channels, "Channels");
    if (Trace_Active) Trace_FieldInfo_Add_Text((std::to_string(channels + 1) + " channels").c_str());
    Read_Bits_UInt8(5, bits, "BitPerSample");
    if (Trace_Active) Trace_FieldInfo_Add_Text((std::to_string(bits + 1) + " bits").c_str());
    Read_Bits_UInt64(36, samples, "Samples");
    End_BitReading();
    Read_UInt128_BE(md5, "MD5 signature of the unencoded audio data");
    // A truncated block or a zero rate stops here, before Accept and before a field is filled.
    if (!Is_Element_Usable() || rate == 0) return;

    const StreamKind A = StreamKind::Audio;
    Accept("FLAC");
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"FLAC"), true);
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"FLAC"), true);
    // Equal limits mean frames of constant size, but 0 stands for unknown in FLAC, so two zeros
    // give VBR.
    Fill_Field_By_Name(A, 0, "BitRate_Mode",
                       vosk::WideString(frame_min == frame_max && frame_min != 0 ? u"CBR" : u"VBR"), true);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate, 10, true);
    if (!Channels_From_Container) Fill_Field_By_Name_UInt32(A, 0, "Channel(s)", channels + 1u, 10, true);
    Fill_Field_By_Name_UInt32(A, 0, "BitDepth", bits + 1u, 10, true);
    if (samples != 0 && !Is_Sub_Parser) Fill_Field_By_Name_UInt64(A, 0, "SamplingCount", samples, 10, true);
    if (!Channels_From_Container || !md5.Is_Zero()) Fill_Field_By_Name_String(A, 0, "MD5_Unencoded", Flac_Hex(md5));
    Merge_Tag_Streams();
}

// A separate parser reads the comments and is destroyed when this method returns, so its results
// have to be imported before that. The bit depth comparison works only if STREAMINFO has already
// filled BitDepth.
void File_Flac::Parse_Vorbis_Comment() {
    const StreamKind A = StreamKind::Audio;
    const std::unique_ptr<File__Analyze> parser = Make_VorbisCom_Parser(A, StreamKind::General, StreamKind::General);
    File__Analyze& comments = *parser;
    Start_Sub_Parser(&comments);
    Feed_Element_Rest_To_Sub_Parser(&comments);
    Finish_Sub_Parser(&comments);

    const vosk::WideString comment_depth = comments.Query_Field_By_Name(A, 0, "BitDepth");
    const vosk::WideString own_depth = Query_Field_By_Name(A, 0, "BitDepth");
    // A smaller depth in the comments wins: with 20 there and 24 in STREAMINFO, BitDepth becomes
    // 20 and BitDepth_Stored 24. Clearing it in the comment parser keeps the import from bringing
    // the value a second time.
    if (!comment_depth.empty() && !own_depth.empty() && comment_depth.Parse_Int64u() < own_depth.Parse_Int64u()) {
        Fill_Field_By_Name(A, 0, "BitDepth_Stored", own_depth);
        Fill_Field_By_Name(A, 0, "BitDepth", comment_depth, true);
        comments.Clear_Field_By_Name(A, 0, "BitDepth");
    }
    for (StreamKind kind : {StreamKind::General, A, StreamKind::Menu})
        if (comments.Count_Streams(kind) != 0) Import_Stream(comments, kind, 0, 0);
}

void File_Flac::Parse_Picture() {
    std::uint32_t type = 0, mime_size = 0, description_size = 0, data_size = 0;
    vosk::WideString mime, description;
    Read_UInt32_BE(type, "Picture type");
    // The range test protects the cast: 300 would otherwise wrap to 44 and be looked up as that
    // type.
    const std::string type_name =
        type < 256 ? Get_Id3v2_PictureType_Name(static_cast<std::uint8_t>(type)) : std::to_string(type);
    Trace_FieldInfo_Add_Text(type_name.c_str());
    Read_UInt32_BE(mime_size, "MIME type size");
    Read_Text_UTF8(mime_size, mime, "MIME type");
    Read_UInt32_BE(description_size, "Description size");
    Read_Text_UTF8(description_size, description, "Description");
    Skip_UInt32_BE("Width");
    Skip_UInt32_BE("Height");
    Skip_UInt32_BE("Color depth");
    Skip_UInt32_BE("Number of colors used");
    Read_UInt32_BE(data_size, "Data size");
    if (!Is_Element_Usable()) return;
    const std::uint64_t end = Element_Data_Size;
    if (data_size <= end - Element_Read_Offset) {
        // Narrowed so that the picture parser's element ends with the image, then restored. In a
        // 1000-byte block read up to 60, a data_size of 900 moves the end to 960, and the 40 bytes
        // after it are skipped as unknown.
        Element_Data_Size = Element_Read_Offset + data_size;
        vosk::WideString type_text;
        type_text.Decode_Utf8(type_name);
        const std::uint64_t images = Count_Streams(StreamKind::Image);
        Parse_Attached_Picture("FLAC Picture", description, type_text, mime, true);
        // Counts only the Image streams added by this call. Close_Metadata takes the sum off the
        // metadata size, so picture bytes are not counted twice.
        for (std::uint64_t i = images; i < Count_Streams(StreamKind::Image); ++i)
            Picture_Stream_Bytes += Query_Field_By_Name(StreamKind::Image, i, "StreamSize").Parse_Int64u();
        Element_Data_Size = end;
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Unknown)");
    } else {
        Skip_Bytes(end - Element_Read_Offset, "(Unknown)");
    }
}

void File_Flac::Parse_Frame() {
    const std::uint64_t header = Header_Size;
    if (Is_Sub_Parser && Element_Data_Size > 2 && Element_Read_Offset <= Element_Data_Size - 2) {
        Skip_Bytes(Element_Data_Size - 2 - Element_Read_Offset, "Subframes");
        Push_Element_Named("Frame Footer");
        // Steps back over the payload read so far and the header to the first byte of the frame.
        // before_footer has to be taken before the CRC is read, so that it spans header and
        // subframes but not the footer.
        const std::uint8_t* frame = Getter_Position() - Element_Read_Offset - header;
        const std::uint64_t before_footer = header + Element_Read_Offset;
        std::uint16_t crc = 0;
        Read_UInt16_BE(crc, "CRC");
        if (Trace_Active && Is_Element_Usable())
            Trace_FieldInfo_Add_Text(Flac_Crc16(frame, before_footer) == crc ? "OK" : "NOK");
        Pop_Element();
    }
    // One frame is enough unless the container owns the channel layout; in that case parsing is
    // not finished here.
    if (!Channels_From_Container) Finish_And_Search_Tags("Flac");
}

void File_Flac::Close_Metadata() {
    const StreamKind A = StreamKind::Audio;
    if (!Is_Sub_Parser && Source_Size != No_Value && Count_Streams(A) != 0) {
        // Position in the source just past the last metadata block; what follows counts as audio.
        // With 1,000,000 bytes in total, end at 8,000, leading tags of 2,000 and pictures of
        // 5,000, Audio gets 992,000 and General 8,000 - 2,000 - 5,000 = 1,000.
        const std::uint64_t end = Source_Offset + Buffer_Cursor + Element_Data_Size;
        if (end <= Source_Size) {
            Fill_Field_By_Name_UInt64(A, 0, "StreamSize", Source_Size - end, 10, true);
            // The signature and the metadata blocks are the file's own bytes, but for the pictures of Image
            // streams; the tags around the stream are added to them at the end.
            const std::uint64_t metadata = end > Leading_Tags_Bytes ? end - Leading_Tags_Bytes : 0;
            if (metadata >= Picture_Stream_Bytes)
                Fill_Field_By_Name_UInt64(StreamKind::General, 0, "StreamSize", metadata - Picture_Stream_Bytes, 10,
                                          true);
        }
    }
    // Positions already filled, including those imported from the comments, are kept. Otherwise 6
    // channels take mask 0x60F, while a count outside 1 to 8 gives mask 0 and leaves the layout
    // unset.
    if (!Channels_From_Container && Count_Streams(A) != 0 && Query_Field_By_Name(A, 0, "ChannelPositions").empty() &&
        Query_Field_By_Name(A, 0, "ChannelPositions/String2").empty()) {
        const std::uint64_t channels = Query_Field_By_Name(A, 0, "Channel(s)").Parse_Int64u();
        const std::uint32_t mask = channels >= 1 && channels <= 8 ? Flac_Channel_Masks[channels] : 0;
        if (mask != 0) {
            Fill_Field_By_Name_String(A, 0, "ChannelPositions", Build_ChannelPositions_FromMask(mask), true);
            Fill_Field_By_Name_String(A, 0, "ChannelPositions/String2", Build_ChannelPositions2_FromMask(mask), true);
            // The front centre bit alone means mono here, so the layout is M and not the name
            // built from the mask.
            Fill_Field_By_Name_String(A, 0, "ChannelLayout", mask == 0x4 ? "M" : Build_ChannelLayout_FromMask(mask),
                                      true);
        }
    }
    // Set even when no size or position was filled, since Read_Element_Header must expect frames
    // from here on.
    In_Frames = true;
}

} // namespace orbicle
