// SWF file format: the 8-byte file header, the movie header (a RECT of signed bit fields, frame rate, frame count),
// then tags, each behind a code-and-length word (with a 32-bit length when the short one is 63).
#include "parsers/container/swf/File_Swf.h"

#include "Byte_Order.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

namespace orbicle {

namespace {

// Reads the movie header for size, frame rate and frame count, then walks the tags to describe
// sounds and embedded videos. An uncompressed movie is parsed directly. A compressed one is
// inflated in one piece and given to a nested File_Swf, whose header fields are set beforehand so
// that it starts at the frame rectangle, and whose streams are then imported. Tags inside a sprite
// come back through the same header and payload methods, one level deeper. Video stream 0 is the
// movie itself, and videos defined by tags are added after it.
constexpr std::uint64_t Body_Maximum = 0x4000000;       // 64 MiB of decompressed body
constexpr std::uint64_t Whole_File_Maximum = 0x1000000; // a compressed file waited for whole up to 16 MiB
// Deflate cannot expand data much beyond this ratio, so a FileLength asking for more than the
// compressed bytes could give is refused before memory is taken.
constexpr std::uint64_t Deflate_Best_Ratio = 1032;

// One row per value of the 4-bit sound format. The table has 16 rows so that a masked value stays
// inside it; formats without a name have empty strings.
struct Audio_Coding {
    const char16_t* Format;
    const char16_t* Version;
    const char16_t* Profile;
    const char16_t* Codec;
};
constexpr Audio_Coding Audio_Codings[16] = {
    {u"PCM", u"", u"", u"Uncompressed"},
    {u"ADPCM", u"", u"", u"SWF ADPCM"},
    {u"MPEG Audio", u"Version 1", u"Layer 3", u"MPEG-1L3"},
    {u"PCM", u"", u"", u"Uncompressed Little Endian"},
    {u"Nellymoser", u"", u"", u""},
    {u"Nellymoser", u"", u"", u""},
    {u"Nellymoser", u"", u"", u"Nellymoser"},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"Speex", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
};
// Indexed by the 2-bit rate code, in Hz: 0 gives 5500 and 3 gives 44100.
constexpr std::uint32_t Sampling_Rates[4] = {5500, 11025, 22050, 44100};

struct Video_Coding {
    const char16_t* Format;
    const char16_t* Profile;
    const char16_t* Codec;
};
// Indexed by the codec number, which is read as a whole byte. Unlike the audio table, this one
// needs a check for values below 16 before use.
constexpr Video_Coding Video_Codings[16] = {
    {u"", u"", u""},
    {u"", u"", u""},
    {u"Sorenson Spark", u"", u"Sorenson H263"},
    {u"Screen video", u"", u"Screen video"},
    {u"VP6", u"", u"On2 VP6"},
    {u"VP6", u"Alpha channel", u"On2 VP6 with alpha channel"},
    {u"Screen video 2", u"", u"Screen video 2"},
    {u"AVC", u"", u"AVC"},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
};

// The names of the tags of the SWF file format specification; null: not named (skipped as "Unknown").
const char* Tag_Name(std::uint16_t code) {
    // A null result makes Read_Element_Payload skip the body, so a tag needs a name here before a
    // branch there can read it.
    switch (code) {
    case 0:
        return "End";
    case 1:
        return "ShowFrame";
    case 2:
        return "DefineShape";
    case 4:
        return "PlaceObject";
    case 5:
        return "RemoveObject";
    case 6:
        return "DefineBits";
    case 7:
        return "DefineButton";
    case 8:
        return "JPEGTables";
    case 9:
        return "SetBackgroundColor";
    case 10:
        return "DefineFont";
    case 11:
        return "DefineText";
    case 12:
        return "DoAction";
    case 13:
        return "DefineFontInfo";
    case 14:
        return "DefineSound";
    case 15:
        return "StartSound";
    case 17:
        return "DefineButtonSound";
    case 18:
        return "SoundStreamHead";
    case 19:
        return "SoundStreamBlock";
    case 20:
        return "DefineBitsLossless";
    case 21:
        return "DefineBitsJPEG2";
    case 22:
        return "DefineShape2";
    case 23:
        return "DefineCxform";
    case 24:
        return "Protect";
    case 26:
        return "PlaceObject2";
    case 28:
        return "RemoveObject2";
    case 32:
        return "DefineShape3";
    case 33:
        return "DefineText2";
    case 34:
        return "DefineButton2";
    case 35:
        return "DefineBitsJPEG3";
    case 36:
        return "DefineBitsLossless2";
    case 37:
        return "DefineEditText";
    case 39:
        return "DefineSprite";
    case 43:
        return "FrameLabel";
    case 45:
        return "SoundStreamHead2";
    case 46:
        return "DefineMorphShape";
    case 48:
        return "DefineFont2";
    case 56:
        return "ExportAssets";
    case 57:
        return "ImportAssets";
    case 58:
        return "EnableDebugger";
    case 59:
        return "DoInitAction";
    case 60:
        return "DefineVideoStream";
    case 61:
        return "VideoFrame";
    case 62:
        return "DefineFontInfo2";
    case 64:
        return "EnableDebugger2";
    case 65:
        return "ScriptLimits";
    case 66:
        return "SetTabIndex";
    case 69:
        return "FileAttributes";
    case 70:
        return "PlaceObject3";
    case 71:
        return "ImportAssets2";
    case 73:
        return "DefineFontAlignZones";
    case 74:
        return "CSMTextSettings";
    case 75:
        return "DefineFont3";
    case 76:
        return "SymbolClass";
    case 77:
        return "Metadata";
    case 78:
        return "DefineScalingGrid";
    case 82:
        return "DoABC";
    case 83:
        return "DefineShape4";
    case 84:
        return "DefineMorphShape2";
    case 86:
        return "DefineSceneAndFrameLabelData";
    case 87:
        return "DefineBinaryData";
    case 88:
        return "DefineFontName";
    case 89:
        return "StartSound2";
    default:
        return nullptr;
    }
}

// The control tags a sprite may hold.
bool Is_Sprite_Tag(std::uint16_t code) {
    // DefineSprite (39) is not in the list, so a sprite inside a sprite is not opened and nesting
    // stops at one level.
    switch (code) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 15:
    case 18:
    case 19:
    case 26:
    case 28:
    case 43:
    case 45:
        return true;
    default:
        return false;
    }
}

// Extends the sign of a bit field to 32 bits. With 5 bits, 24 (11000) has its top bit set and
// becomes -8, while 8 (01000) stays 8. Zero bits is handled first because the shift by bits - 1
// would be invalid, and 32 bits needs no extension.
std::int32_t Signed_Bits(std::uint32_t value, std::uint8_t bits) {
    if (bits == 0) return 0;
    if (bits < 32 && (value >> (bits - 1)) & 1) return static_cast<std::int32_t>(value | (~0u << bits));
    return static_cast<std::int32_t>(value);
}

} // namespace

File_Swf::File_Swf() {
    Parser_Label = "SWF";
}

bool File_Swf::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // False asks for more data; it does not reject the file.
    if (held < 8) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    // Any other signature also passes here; Read_File_Header does the rejecting.
    if (std::memcmp(b, "CWS", 3) != 0) return true;
    // A compressed file of unknown or too large size is not waited for. Read_Compressed_Body then
    // reports what it can from the bytes held.
    if (Source_Size == No_Value || Source_Size > Whole_File_Maximum) return true;
    // A compressed body is decompressed in one piece: a movie whose header announces a large body is waited for
    // whole.
    if (vosk::Read_UInt32_BE(b + 4) < Body_Maximum) return true;
    if (Maximum_Element_Size < Source_Size) Maximum_Element_Size = Source_Size;
    // True once the buffer reaches the end of the source, since the body is inflated in a single
    // call.
    return Source_Offset + Buffer_Length >= Source_Size;
}

void File_Swf::Read_File_Header() {
    if (Getter_Bytes_Left() < 8) {
        Mark_Element_Waiting();
        return;
    }
    // Both fields are zero until the 8-byte header has been read. A nested parser gets them from
    // its parent and skips this block, because inflated data begins directly with the rectangle.
    if (Header_FileLength == 0 && Header_Version == 0) {
        // An uncompressed header is read whole (a part read would be read again as the frame rectangle): its size
        // is told by the rectangle's first 5 bits.
        const std::uint8_t* b = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
        if (b[0] == 'F' && b[1] == 'W' && b[2] == 'S') {
            // The rectangle is 5 bits plus four fields of Nbits, rounded up to whole bytes. With
            // Nbits 15 this is (5 + 60 + 7) / 8 = 9 bytes, so 8 + 9 + 4 = 21 bytes are needed, the
            // last 4 being frame rate and frame count. When the byte holding Nbits is not there
            // yet, 1 is enough to force the wait.
            const std::uint64_t rectangle = Getter_Bytes_Left() > 8 ? (5 + 4 * (b[8] >> 3) + 7) / 8 : 1;
            if (Getter_Bytes_Left() < 8 + rectangle + 4) {
                Mark_Element_Waiting();
                return;
            }
        }
        std::uint32_t signature = 0;
        Push_Element_Named("SWF header");
        Read_CharCode3(signature, "Signature");
        Read_UInt8(Header_Version, "Version");
        Read_UInt32_LE(Header_FileLength, "FileLength");
        Pop_Element();
        if (signature == 0x435753) { // "CWS"
            Read_Compressed_Body();
            return;
        }
        if (signature != 0x465753) { // "FWS"
            Reject_Parser();
            return;
        }
    }

    std::uint8_t bits = 0;
    std::uint32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    Begin_BitReading();
    Read_Bits_UInt8(5, bits, "Nbits");
    Read_Bits_UInt32(bits, x_min, "Xmin");
    Read_Bits_UInt32(bits, x_max, "Xmax");
    // Coordinates are in twips, 20 to a pixel: Xmin 0 and Xmax 11000 give 550 pixels. The
    // subtraction is done in 64 bits so that two extreme values of opposite sign cannot overflow.
    const std::int64_t width = (std::int64_t{Signed_Bits(x_max, bits)} - Signed_Bits(x_min, bits)) / 20;
    if (Trace_Active) Trace_FieldInfo_Add_Text((std::to_string(width) + " pixels").c_str());
    Read_Bits_UInt32(bits, y_min, "Ymin");
    Read_Bits_UInt32(bits, y_max, "Ymax");
    const std::int64_t height = (std::int64_t{Signed_Bits(y_max, bits)} - Signed_Bits(y_min, bits)) / 20;
    if (Trace_Active) Trace_FieldInfo_Add_Text((std::to_string(height) + " pixels").c_str());
    End_BitReading();
    float frame_rate = 0;
    // From version 8 on, the rate is kept as 8.8 fixed point: 0x1E00 is 7680, and 7680 / 256 gives
    // 30. Below that the low byte is ignored and the high byte is the whole rate.
    if (Header_Version >= 8) {
        std::uint16_t rate = 0;
        Read_UInt16_LE(rate, "FrameRate");
        frame_rate = static_cast<float>(rate) / 256;
        if (Trace_Active) Trace_FieldInfo_Add_Text(std::to_string(frame_rate).c_str());
    } else {
        std::uint8_t rate = 0;
        Skip_UInt8("Ignored");
        Read_UInt8(rate, "FrameRate");
        frame_rate = rate;
    }
    std::uint16_t frame_count = 0;
    Read_UInt16_LE(frame_count, "FrameCount");
    // Nothing is accepted or filled from a header that could not be read completely.
    if (!Is_Element_Usable()) return;

    Accept_Parser("SWF");
    // Kept for Read_DefineVideoStream, whose tag carries no frame rate of its own.
    Movie_Frame_Rate = frame_rate;
    // For a nested parser, the parent has already filled the format.
    if (!Is_Sub_Parser) Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ShockWave", false);
    Create_Stream(StreamKind::Video);
    Fill_Field_By_Name_Int64(StreamKind::Video, 0, "Width", width, 10, false);
    Fill_Field_By_Name_Int64(StreamKind::Video, 0, "Height", height, 10, false);
    if (frame_rate != 0) Fill_Field_By_Name_Float32(StreamKind::Video, 0, "FrameRate", frame_rate, 3, false);
    // A count of 0 is left out, so that Conclude_Streams finds the field empty and can use the
    // ShowFrame tags instead.
    if (frame_count != 0) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "FrameCount", frame_count, 10, false);
}

void File_Swf::Read_Compressed_Body() {
    // Counted from Buffer_Cursor, so the 8 header bytes already read are included and the value
    // compares directly with Source_Size.
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // Inflating needs the entire file in the buffer, starting at offset 0. Otherwise the format
    // and a video stream without details are all that is reported.
    if (Source_Size == No_Value || Source_Offset + Buffer_Cursor != 0 || held < Source_Size) {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ShockWave", false);
        Create_Stream(StreamKind::Video);
        Request_Finish();
        return;
    }
    // FileLength is the uncompressed size including the 8-byte header, which is itself never
    // compressed.
    const std::uint64_t body = Header_FileLength >= 8 ? Header_FileLength - 8 : 0;
    // These tests come before the allocation because the length is taken from the file. With 1000
    // compressed bytes, a body of 2000000 fails: 2000000 / 1032 is 1937, above 1000.
    if (Header_FileLength < 8 || Source_Size < 8 || body > Body_Maximum ||
        body / Deflate_Best_Ratio > Source_Size - 8) {
        Mark_Data_Untrusted("Invalid FileLength");
        Reject_Parser("SWF");
        return;
    }
    auto inflated = std::make_unique<std::uint8_t[]>(body == 0 ? 1 : body);
    uLongf inflated_size = static_cast<uLongf>(body);
    // zlib reports errors as negative codes, including a body that does not fit the size
    // announced.
    if (uncompress(inflated.get(), &inflated_size, Buffer_Data + Buffer_Cursor + 8,
                   static_cast<uLong>(Source_Size - 8)) < 0) {
        Mark_Data_Untrusted("Error while decompressing");
        Reject_Parser("SWF");
        return;
    }
    // Marks all the held bytes as read, since the nested parser works on the inflated copy.
    Element_Read_Offset = held;
    Accept_Parser("SWF");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ShockWave", false);

    File_Swf nested;
    // Bounds the tags read from the inflated body; Read_Element_Payload asks to finish when the
    // count reaches this.
    nested.Tag_Count_Limit = 1024;
    // At least 8 at this point, so the nested parser never takes the path that reads the file
    // header, and cannot come back into this method.
    nested.Header_FileLength = Header_FileLength;
    nested.Header_Version = Header_Version;
    // The order matters: start with the known size, feed, finalize, then import. The nested parser
    // and the inflated buffer are local and are gone on return, so the streams must be imported
    // before that.
    Start_Sub_Parser_With_Size(&nested, body);
    nested.Feed_Buffer(inflated.get(), body);
    nested.Finalize_Input();
    Import_Stream(nested, StreamKind::General, 0, 0);
    Import_All_Streams(nested);
    Request_Finish();
}

void File_Swf::Read_Element_Header() {
    std::uint16_t code_and_length = 0;
    Read_UInt16_LE(code_and_length, "TagCodeAndLength");
    // The upper 10 bits are the code and the lower 6 the length: 0x0243 is code 9 with 3 bytes.
    const std::uint16_t code = code_and_length >> 6;
    std::uint32_t length = code_and_length & 0x3F;
    if (Trace_Active) {
        Trace_FieldInfo_Add_UInt32(code, nullptr, 3);
        Trace_FieldInfo_Add_Text((std::to_string(length) + " bytes").c_str());
    }
    // 63 is a marker, not a length: 0x09FF is code 39 followed by its real length in 32 bits.
    if (length == 0x3F) {
        Read_UInt32_LE(length, "Length");
        if (Trace_Active) Trace_FieldInfo_Add_Text((std::to_string(length) + " bytes").c_str());
    }
    if (!Is_Element_Usable()) return;
    static const char Hex[] = "0123456789ABCDEF";
    std::string name;
    // Writes the code in hexadecimal without leading zeros: 39 gives "27" and 16 gives "10". The
    // test for shift 0 makes code 0 give "0" instead of an empty name.
    for (int shift = 12; shift >= 0; shift -= 4)
        if ((code >> shift) != 0 || shift == 0) name += Hex[(code >> shift) & 0xF];
    Set_Header_Code_Named(code, name.c_str());
    // The length in the file excludes the header, so the 2 or 6 bytes read are added.
    Set_Header_Size(Element_Read_Offset + length);
}

void File_Swf::Read_Element_Payload() {
    if (Element_Depth == 0) return;
    const auto code = static_cast<std::uint16_t>(Current_Element_Code);
    const char* name = Tag_Name(code);
    // Inside a sprite, definition tags are treated as unknown even when they have a name, so a
    // sound or video definition there creates no stream.
    if (Element_Depth >= 2 && !Is_Sprite_Tag(code)) name = nullptr;
    if (!name) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    } else {
        Label_Element(name);
        // Past its two 16-bit fields, a sprite's body is a list of tags, so it is opened as a
        // container instead of being skipped.
        if (code == 39 && Element_Depth == 1) {
            Skip_UInt16_LE("Character ID of sprite");
            Skip_UInt16_LE("Number of frames in sprite");
            Mark_Element_As_Container();
        } else if (code == 14 && Element_Depth == 1) {
            // Sound stream heads are read at both levels, as a sprite may carry its own streaming
            // sound.
            Read_DefineSound();
        } else if (code == 18 || code == 45) {
            Read_SoundStreamHead();
        } else if (code == 60 && Element_Depth == 1) {
            Read_DefineVideoStream();
        } else if (Getter_Bytes_Left() != 0) {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
        }
    }
    // Leaves before the counters, so that a tag still waiting for data is not counted now and
    // again later.
    if (Awaits_More_Data()) return;
    // Frames shown inside a sprite belong to its own timeline and are not added to the movie's
    // count.
    if (code == 1 && Element_Depth == 1 && Is_Element_Usable()) ++Show_Frame_Count;
    // Frame_Count counts tags here, of any code and at any depth below the top, not movie frames.
    if (++Frame_Count >= Tag_Count_Limit) Request_Finish("SWF");
}

void File_Swf::Conclude_Streams() {
    // A movie header without a frame count (an encoder that could not come back to it): the frames shown, when every
    // tag of the movie was read.
    if (Show_Frame_Count == 0 || Count_Streams(StreamKind::Video) == 0 ||
        !Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameCount").empty())
        return;
    // With an unknown size or a position short of the end, the count could be partial, so it is
    // not written.
    if (Source_Size == No_Value || Source_Offset + Buffer_Cursor < Source_Size) return;
    Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "FrameCount", Show_Frame_Count, 10, false);
}

void File_Swf::Fill_Audio(std::uint8_t format, std::uint8_t rate, std::uint8_t size, std::uint8_t type,
                          bool bit_depth) {
    // Creates a stream on each call, so callers check first that their tag was read completely.
    const std::uint64_t position = Create_Stream(StreamKind::Audio);
    const Audio_Coding& coding = Audio_Codings[format & 0x0F];
    Fill_Field_By_Name(StreamKind::Audio, position, "Format", coding.Format, false);
    Fill_Field_By_Name(StreamKind::Audio, position, "Format_Version", coding.Version, false);
    Fill_Field_By_Name(StreamKind::Audio, position, "Format_Profile", coding.Profile, false);
    Fill_Field_By_Name(StreamKind::Audio, position, "Codec", coding.Codec, false);
    Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "SamplingRate", Sampling_Rates[rate & 3], 10, false);
    // The size bit means 16 or 8 bits per sample. Both callers pass false for MPEG Audio (format
    // 2), where the bit does not describe the coded data.
    if (bit_depth) Fill_Field_By_Name_UInt8(StreamKind::Audio, position, "BitDepth", size ? 16 : 8, 10, false);
    Fill_Field_By_Name_UInt8(StreamKind::Audio, position, "Channel(s)", type ? 2 : 1, 10, false);
}

void File_Swf::Read_DefineSound() {
    std::uint16_t id = 0;
    std::uint8_t format = 0, rate = 0, size = 0, type = 0;
    Read_UInt16_LE(id, "SoundId");
    // One byte holds all four fields: 0x2F is format 2, rate 3, size 1 and type 1, which gives
    // MPEG Audio, 44100 Hz, two channels and no bit depth.
    Begin_BitReading();
    Read_Bits_UInt8(4, format, "SoundFormat");
    if (Trace_Active) Trace_FieldInfo_Add_WideString(vosk::WideString(Audio_Codings[format & 0x0F].Codec));
    Read_Bits_UInt8(2, rate, "SoundRate");
    Read_Bits_UInt8(1, size, "SoundSize");
    Read_Bits_UInt8(1, type, "SoundType");
    End_BitReading();
    Skip_UInt32_LE("SoundSampleCount");
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "SoundData");
    if (!Is_Element_Usable()) return;
    Fill_Audio(format, rate, size, type, format != 2);
    // Fill_Audio has just added its stream at the end, so the last position is the one that takes
    // the ID.
    Fill_Field_By_Name_UInt16(StreamKind::Audio, Count_Streams(StreamKind::Audio, No_Value) - 1, "ID", id, 10, false);
}

void File_Swf::Read_SoundStreamHead() {
    std::uint8_t compression = 0, rate = 0, size = 0, type = 0;
    std::uint16_t samples = 0;
    Begin_BitReading();
    // The first byte gives the advised playback settings; the stream is described from the second
    // byte, which has the same bit layout as in DefineSound apart from the field names.
    Skip_Bits_UInt8(4, "Reserved");
    Skip_Bits_UInt8(2, "PlaybackSoundRate");
    Skip_Bits_UInt8(1, "PlaybackSoundSize");
    Skip_Bits_UInt8(1, "PlaybackSoundType");
    Read_Bits_UInt8(4, compression, "StreamSoundCompression");
    Read_Bits_UInt8(2, rate, "StreamSoundRate");
    Read_Bits_UInt8(1, size, "StreamSoundSize");
    Read_Bits_UInt8(1, type, "StreamSoundType");
    End_BitReading();
    Read_UInt16_LE(samples, "StreamSoundSampleCount");
    // This field is present for MPEG Audio alone.
    if (compression == 2) Skip_UInt16_LE("LatencySeek");
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Data");
    // A head with no samples per block announces no sound, so no stream is created for it.
    if (!Is_Element_Usable() || samples == 0) return;
    Fill_Audio(compression, rate, size, type, compression != 2);
}

void File_Swf::Read_DefineVideoStream() {
    std::uint16_t id = 0, frames = 0, width = 0, height = 0;
    std::uint8_t codec = 0;
    Read_UInt16_LE(id, "CharacterID");
    Read_UInt16_LE(frames, "NumFrames");
    Read_UInt16_LE(width, "Width");
    Read_UInt16_LE(height, "Height");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "VideoFlagsReserved");
    Skip_Bits_UInt8(3, "VideoFlagsDeblocking");
    Skip_Bits_UInt8(1, "VideoFlagsSmoothing");
    End_BitReading();
    Read_UInt8(codec, "CodecID");
    if (Trace_Active && codec < 16) Trace_FieldInfo_Add_WideString(vosk::WideString(Video_Codings[codec].Format));
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Data");
    if (!Is_Element_Usable()) return;
    // Added after the movie's own video stream, so the fields filled below must use this position
    // and not 0.
    const std::uint64_t position = Create_Stream(StreamKind::Video);
    Fill_Field_By_Name_UInt16(StreamKind::Video, position, "ID", id, 10, false);
    Fill_Field_By_Name_UInt16(StreamKind::Video, position, "Width", width, 10, false);
    Fill_Field_By_Name_UInt16(StreamKind::Video, position, "Height", height, 10, false);
    // A codec number beyond the table leaves the format fields out, while the ID, dimensions and
    // frame count are still reported.
    if (codec < 16) {
        Fill_Field_By_Name(StreamKind::Video, position, "Format", Video_Codings[codec].Format, false);
        Fill_Field_By_Name(StreamKind::Video, position, "Format_Profile", Video_Codings[codec].Profile, false);
        Fill_Field_By_Name(StreamKind::Video, position, "Codec", Video_Codings[codec].Codec, false);
    }
    Fill_Field_By_Name_UInt16(StreamKind::Video, position, "FrameCount", frames, 10, false);
    // Embedded video plays at the rate of the movie; a rate of 0 is left out, as it is in the
    // movie header.
    if (Movie_Frame_Rate != 0)
        Fill_Field_By_Name_Float32(StreamKind::Video, position, "FrameRate", Movie_Frame_Rate, 3, false);
}

} // namespace orbicle
