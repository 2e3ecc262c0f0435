// ASF streams and data: the Stream Properties object with its audio, video, JPEG and binary layouts and the
// parsers it gives a stream, the Data object, and its packets (error correction data, payload parsing information,
// payloads with their replicated data) whose payloads reach the streams' parsers.
#include "parsers/container/wm/File_Wm.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/wm/Wm_Guids.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Base64.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// MPEG video in ASF is filled after this many pictures.
constexpr std::uint64_t Wm_Mpegv_Frames_Before_Fill = 30;

// The RIFF codec table's format (column 1) of a codec identifier.
const vosk::WideString& Riff_Format(StreamKind kind, const vosk::WideString& code) {
    return Global_Config::Instance().Get_Codec_Info_By_Container(kind, Global_Config::Container_Riff, code, 1);
}

} // namespace

// Turns a two-bit length type into a field read: 1, 2 and 3 mean one, two and four bytes,
// little-endian, widened into out. Type 0 consumes nothing and gives 0, so with type 2 the bytes
// 34 12 give 0x1234, while with type 0 the same bytes stay unread for the next field.
void File_Wm::Read_Length_Typed(std::uint8_t type, std::uint32_t& out, const char* name) {
    out = 0;
    switch (type) {
    case 1: {
        std::uint8_t v = 0;
        Read_UInt8(v, name);
        out = v;
        break;
    }
    case 2: {
        std::uint16_t v = 0;
        Read_UInt16_LE(v, name);
        out = v;
        break;
    }
    case 3:
        Read_UInt32_LE(out, name);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Stream Properties

void File_Wm::Stream_Properties() {
    Label_Element("Stream Properties");
    vosk::Unsigned128 type;
    std::uint32_t specific_length = 0, correction_length = 0;
    std::uint16_t number = 0;
    Read_Guid(type, "StreamType");
    // The name serves the trace alone. A type that is not listed gives an empty string, which the
    // test below turns into no text at all.
    const char* type_name = type.High == Wm_Guid::Stream_Type_Audio             ? "Audio"
                            : type.High == Wm_Guid::Stream_Type_Video           ? "Video"
                            : type.High == Wm_Guid::Stream_Type_Jfif            ? "JFIF"
                            : type.High == Wm_Guid::Stream_Type_Degradable_Jpeg ? "Degradable JPEG"
                            : type.High == Wm_Guid::Stream_Type_Command         ? "Command"
                            : type.High == Wm_Guid::Stream_Type_Binary          ? "Binary"
                            : type.High == Wm_Guid::Stream_Type_File_Transfer   ? "File Transfer"
                                                                                : "";
    if (Trace_Active && *type_name) {
        Trace_FieldInfo_Add_Text(type_name);
        Trace_ElementInfo_Add_Text(type_name);
    }
    Skip_Guid("Error Correction Type");
    Skip_UInt64_LE("Time Offset");
    Read_UInt32_LE(specific_length, "Type-Specific Data Length");
    Read_UInt32_LE(correction_length, "Error Correction Data Length");
    Read_UInt16_LE(number, "Stream Number");
    Skip_UInt32_LE("Reserved");
    // Nothing is stored for a truncated object: the stream number, the entry and the order counter
    // are all set after this point.
    if (!Is_Element_Usable()) return;

    // The top bit flags encryption and the low seven bits are the stream number: 0x8003 is
    // encrypted stream 3.
    if (number & 0x8000) {
        if (Trace_Active) Trace_FieldInfo_Add_Text("Encrypted Content");
        Entry(number & 0x7F).Info["Encryption"] = u"Encrypted";
    }
    Stream_Number = number & 0x7F;
    if (Trace_Active) Trace_ElementInfo_Add_UInt16(Stream_Number);

    // End of the type-specific data, fixed before any of it is read and clamped to the object: a
    // declared length of 100 with 60 bytes left ends 60 bytes ahead.
    const std::uint64_t specific_end =
        Element_Read_Offset + std::min<std::uint64_t>(specific_length, Getter_Bytes_Left());
    // Reset for each object, because the layouts that create no stream leave both untouched;
    // otherwise this entry would take over the kind and position of the stream before it.
    Created_Kind = StreamKind::None;
    Created_Position = No_Value;
    Push_Element();
    if (type.High == Wm_Guid::Stream_Type_Audio)
        Stream_Properties_Audio(specific_end);
    else if (type.High == Wm_Guid::Stream_Type_Video)
        Stream_Properties_Video(specific_end);
    else if (type.High == Wm_Guid::Stream_Type_Jfif)
        Stream_Properties_Jpeg(false);
    else if (type.High == Wm_Guid::Stream_Type_Degradable_Jpeg)
        Stream_Properties_Jpeg(true);
    else if (type.High == Wm_Guid::Stream_Type_Binary || type.High == Wm_Guid::Stream_Type_File_Transfer)
        Stream_Properties_Binary();
    else
        Skip_Bytes(specific_length, "Type-Specific Data");
    // Bytes a layout left unread are passed over here, such as the extra format data of an MPEG-2
    // video stream, so that the error correction data is read from its own start.
    if (Element_Read_Offset < specific_end && Is_Element_Usable())
        Skip_Bytes(specific_end - Element_Read_Offset, "Unknown");
    Pop_Element();
    if (correction_length != 0 && Is_Element_Usable()) Skip_Bytes(correction_length, "Error Correction Data");

    // Binds the ASF stream number to the stream just created. Payload() later uses Kind and
    // Position to find the fields of the stream a payload belongs to.
    Wm_StreamEntry& entry = Entry(Stream_Number);
    entry.Kind = Created_Kind;
    entry.Position = Created_Position;
    entry.Info["ID"].Format_Int64u(Stream_Number);
    entry.Info["StreamOrder"].Format_Int64u(Stream_Order);
    // Counts every object that gets this far, whatever its type, so streams without a kind take up
    // an order number too.
    ++Stream_Order;
}

// Reads the wave format fields, creates the audio stream and fills it, then chooses a parser from
// the codec identifier. The parser is stored in the stream's entry, where Payload() finds it to
// feed it the packets' data.
void File_Wm::Stream_Properties_Audio(std::uint64_t specific_end) {
    Label_Element("Audio");
    std::uint16_t codec = 0, channels = 0, bits = 0, specific_size = 0;
    std::uint32_t sampling_rate = 0, byte_rate = 0;
    Read_UInt16_LE(codec, "Codec ID");
    Read_UInt16_LE(channels, "Number of Channels");
    Read_UInt32_LE(sampling_rate, "Samples Per Second");
    Read_UInt32_LE(byte_rate, "Average Number of Bytes Per Second");
    Skip_UInt16_LE("Block Alignment");
    Read_UInt16_LE(bits, "Bits / Sample");
    Read_UInt16_LE(specific_size, "Codec Specific Data Size");

    const std::uint64_t position = Create_Stream(StreamKind::Audio);
    Created_Kind = StreamKind::Audio;
    Created_Position = position;
    vosk::WideString code;
    // The RIFF table is keyed by the identifier as upper-case hexadecimal text: 0x7A21 is looked
    // up as "7A21".
    code.Format_Int64u(codec, 16).Convert_To_Upper();
    Apply_CodecID_Table(code, StreamKind::Audio, position, Global_Config::Container_Riff);
    Fill_Field_By_Name(StreamKind::Audio, position, "Codec", code);
    Fill_Field_By_Name(StreamKind::Audio, position, "Codec/CC", code);
    // Zero is taken as not given, here and for the three values below, and leaves the field
    // unfilled.
    if (channels != 0) Fill_Field_By_Name_UInt16(StreamKind::Audio, position, "Channel(s)", channels);
    if (sampling_rate != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, position, "SamplingRate", sampling_rate);
    // Bytes to bits, widened first so that a large rate cannot overflow 32 bits: 16000 bytes per
    // second become 128000.
    if (byte_rate != 0) Fill_Field_By_Name_UInt64(StreamKind::Audio, position, "BitRate", std::uint64_t{byte_rate} * 8);
    if (bits != 0) Fill_Field_By_Name_UInt16(StreamKind::Audio, position, "BitDepth", bits);

    Wm_StreamEntry& entry = Entry(Stream_Number);
    if (Is_Element_Usable() && Riff_Format(StreamKind::Audio, code) == u"MPEG Audio")
        entry.Parser = Make_Wm_Mpega_Parser(8);
    // The parser has to be started before its first data, which comes from Payload() once the Data
    // object is reached.
    if (entry.Parser) Start_Sub_Parser(entry.Parser.get());

    if (specific_size == 0 || !Is_Element_Usable()) return;
    Push_Element_Named("Codec Specific Data");
    if (codec >= 0x161 && codec <= 0x163) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("WMA");
        // The set-up data goes out in one of two ways: as a Base64 field when the file's
        // configuration asks for it, otherwise, also when there is no configuration, as a demux
        // event.
        const bool as_field = Per_File_Config && Per_File_Config->Get_File_Demux_InitData();
        if (!as_field) {
            // The whole Stream Properties payload goes to the demux output, as the decoder's set-up data.
            const std::uint64_t saved_code = Current_Element_Code;
            // The element code holds the stream number and the read offset is 0 only while the
            // event is emitted. Both are put back afterwards, or the fields below would be read
            // from the start of the object.
            Current_Element_Code = Stream_Number;
            const std::uint64_t saved_offset = Element_Read_Offset;
            Element_Read_Offset = 0;
            Emit_Demux_Event(Buffer_Data + Buffer_Cursor, Element_Data_Size, 2);
            Element_Read_Offset = saved_offset;
            Current_Element_Code = saved_code;
        } else if (Getter_Bytes_Left() >= 10) {
            // Taking the bytes by pointer does not move the read offset, so the three skips below
            // still cover the same 4 + 2 + 4 = 10 bytes. The size test above keeps this copy
            // inside the element; the ten bytes make 16 Base64 characters.
            const std::string bytes(reinterpret_cast<const char*>(Getter_Position()), 10);
            Fill_Field_By_Name(StreamKind::Audio, position, "Demux_InitBytes",
                               vosk::WideString().Decode_Utf8(vosk::Encode_Base64(bytes)));
            Set_Field_Options(StreamKind::Audio, position, "Demux_InitBytes", "N NT");
        }
        Skip_UInt32_LE("SamplesPerBlock");
        Skip_UInt16_LE("EncodeOptions");
        Skip_UInt32_LE("SuperBlockAlign");
    } else if (codec == 0x1610) {
        // HE-AAC set-up data: the rest of the object is the parser's configuration.
        entry.Parser = Make_Aac_Parser(6, 0);
        if (entry.Parser) {
            Start_Sub_Parser(entry.Parser.get());
            const std::uint64_t left = Getter_Bytes_Left();
            Feed_Sub_Parser(entry.Parser.get(), Getter_Position(), left);
            // The parser was given a pointer and a size, so the offset is moved by hand over what
            // it received.
            Element_Read_Offset += left;
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        }
    } else if (codec == 0x7A21 || codec == 0x7A22) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("AMR");
        std::uint32_t flags = 0;
        Read_UInt32_LE(flags, "Flags");
        Skip_Flag_Bit(flags, 0, "SID is used");
        Skip_Flag_Bit(flags, 1, "Varying bitrate");
        // Flags start at 0, so without this test a truncated field would be reported as CBR. Bit 1
        // decides: flags of 2 or 3 give VBR, 0 or 1 give CBR.
        if (Is_Element_Usable())
            Fill_Field_By_Name(StreamKind::Audio, position, "BitRate_Mode", (flags & 2) ? u"VBR" : u"CBR");
    } else {
        // The smaller of the declared size and what the type-specific data still holds: 10 bytes
        // declared with 6 remaining skip 6.
        Skip_Bytes(std::min<std::uint64_t>(specific_size, specific_end - Element_Read_Offset), "Unknown");
    }
    Pop_Element();
}

// Skips the leading picture size and takes width and height from the bitmap header that follows.
// The stream and its fields are filled first; the codec then decides whether the entry gets a
// parser and what is done with the bytes after the bitmap header.
void File_Wm::Stream_Properties_Video(std::uint64_t specific_end) {
    Label_Element("Video");
    std::uint32_t width = 0, height = 0, compression = 0;
    std::uint16_t format_size = 0, bit_count = 0;
    Skip_UInt32_LE("Width");
    Skip_UInt32_LE("Height");
    Skip_UInt8("Flags");
    Read_UInt16_LE(format_size, "Format Data Size");
    Skip_UInt32_LE("Size");
    Read_UInt32_LE(width, "Width");
    Read_UInt32_LE(height, "Height");
    Skip_UInt16_LE("Planes");
    Read_UInt16_LE(bit_count, "BitCount");
    Read_CharCode4(compression, "Compression");
    Skip_UInt32_LE("SizeImage");
    Skip_UInt32_LE("XPelsPerMeter");
    Skip_UInt32_LE("YPelsPerMeter");
    Skip_UInt32_LE("ClrUsed");
    Skip_UInt32_LE("ClrImportant");

    const std::uint64_t position = Create_Stream(StreamKind::Video);
    Created_Kind = StreamKind::Video;
    Created_Position = position;
    vosk::WideString code;
    code.Format_Code4(compression);
    Apply_CodecID_Table(code, StreamKind::Video, position, Global_Config::Container_Riff);
    Fill_Field_By_Name(StreamKind::Video, position, "Codec", code);
    Fill_Field_By_Name(StreamKind::Video, position, "Codec/CC", code);
    Fill_Field_By_Name_UInt32(StreamKind::Video, position, "Width", width);
    Fill_Field_By_Name_UInt32(StreamKind::Video, position, "Height", height);
    // The count covers a whole pixel, so a multiple of three is split over three components: 24
    // gives 8, while 16 is kept as it is. Zero has to be excluded first, as it is a multiple of
    // three too.
    if (bit_count != 0)
        Fill_Field_By_Name_UInt16(StreamKind::Video, position, "BitDepth",
                                  bit_count % 3 == 0 ? static_cast<std::uint16_t>(bit_count / 3) : bit_count);
    // Remembered for the whole file: Data() uses it to give MPEG audio parsers to streams that
    // have none by then.
    if (compression == vosk::Four_CC("DVR ")) Dvr_Ms = true;
    // The pairs 16:9 and 4:3 are taken as the shape of the picture, any other pair as the shape of
    // a pixel: 8:9 gives a PixelAspectRatio of 0.889. The test for zero also protects the
    // division.
    if (Aspect_Ratio_X != 0 && Aspect_Ratio_Y != 0) {
        if (Aspect_Ratio_X == 16 && Aspect_Ratio_Y == 9)
            Fill_Field_By_Name_Float(StreamKind::Video, position, "DisplayAspectRatio", 16.0 / 9, 3);
        else if (Aspect_Ratio_X == 4 && Aspect_Ratio_Y == 3)
            Fill_Field_By_Name_Float(StreamKind::Video, position, "DisplayAspectRatio", 4.0 / 3, 3);
        else
            Fill_Field_By_Name_Float(StreamKind::Video, position, "PixelAspectRatio",
                                     static_cast<double>(Aspect_Ratio_X) / static_cast<double>(Aspect_Ratio_Y), 3,
                                     true);
    }
    // A truncated object keeps the stream and the fields filled above, but gets no parser.
    if (!Is_Element_Usable()) return;

    // The format data begins with the 40 bytes of the bitmap header, and what exceeds them belongs
    // to the codec: 45 gives 5. The comparison keeps a smaller size from wrapping round in the
    // unsigned subtraction.
    const std::uint64_t extra = format_size > 40 ? format_size - 40u : 0;
    Wm_StreamEntry& entry = Entry(Stream_Number);
    if (Riff_Format(StreamKind::Video, code) == u"VC-1") {
        entry.Parser = Make_Wm_Vc1_Parser(compression == vosk::Four_CC("WMV3"));
        if (entry.Parser) Start_Sub_Parser(entry.Parser.get());
        // The bytes are used by pointer below, so they must all lie inside the element. If they do
        // not, the parser starts without a sequence header and the caller passes over what
        // remains.
        if (extra != 0 && extra <= Getter_Bytes_Left()) {
            // The sequence header, before any frame.
            if (Per_File_Config && Per_File_Config->Get_File_Demux_InitData()) {
                const std::string bytes(reinterpret_cast<const char*>(Getter_Position()), extra);
                Fill_Field_By_Name(StreamKind::Video, position, "Demux_InitBytes",
                                   vosk::WideString().Decode_Utf8(vosk::Encode_Base64(bytes)));
                Set_Field_Options(StreamKind::Video, position, "Demux_InitBytes", "N NT");
            } else {
                // The stream number replaces the element code for this event only, as for the
                // audio set-up data.
                const std::uint64_t saved_code = Current_Element_Code;
                Current_Element_Code = Stream_Number;
                Emit_Demux_Event(Getter_Position(), extra, 2);
                Current_Element_Code = saved_code;
            }
            if (entry.Parser) {
                Feed_Sub_Parser(entry.Parser.get(), Getter_Position(), extra);
                // The header alone may be enough for the parser. Its results are then merged into
                // the stream at once and the parser is dropped, after which Payload() skips this
                // stream's data but still collects its presentation times.
                if (entry.Parser->Is_Finished()) {
                    Finish_Sub_Parser(entry.Parser.get());
                    Import_Stream(*entry.Parser, StreamKind::Video, 0, position, true);
                    entry.Parser.reset();
                }
            }
            // The demux output and the parser read these bytes by pointer; this is what moves the
            // offset past them.
            Skip_Bytes(extra, "Sequence Header");
        }
    } else if (Global_Config::Instance()
                   .Get_Codec_Info(vosk::WideString(code).Convert_To_Upper(), 4)
                   .compare(0, 6, u"MPEG-2") == 0) {
        // The general codec table lists the upper-case code ("MPG2"); writers also use the lower-case one.
        entry.Parser = Make_Mpegv_Parser(false, false, nullptr, false, Wm_Mpegv_Frames_Before_Fill);
        // The extra format bytes are not read in this branch; Stream_Properties() skips them as
        // unknown data.
        if (entry.Parser) Start_Sub_Parser(entry.Parser.get());
    } else if (extra != 0) {
        Skip_Bytes(std::min<std::uint64_t>(extra, specific_end - Element_Read_Offset), "Codec Specific Data");
    }
}

// Both layouts begin with the picture size and differ in what follows: four reserved bytes for
// JFIF, or three reserved words and the interchange data for degradable JPEG. No parser is set, so
// the image fields come from this object alone.
void File_Wm::Stream_Properties_Jpeg(bool degradable) {
    Label_Element(degradable ? "Degradable JPEG" : "JFIF");
    std::uint32_t width = 0, height = 0;
    Read_UInt32_LE(width, "Width");
    Read_UInt32_LE(height, "Height");
    if (degradable) {
        std::uint16_t length = 0;
        Skip_UInt16_LE("Reserved");
        Skip_UInt16_LE("Reserved");
        Skip_UInt16_LE("Reserved");
        Read_UInt16_LE(length, "Interchange data length");
        // Empty interchange data is still represented by one byte, which has to be consumed.
        if (length != 0)
            Skip_Bytes(length, "Interchange data");
        else
            Skip_UInt8("Zero");
    } else {
        Skip_UInt32_LE("Reserved");
    }
    const std::uint64_t position = Create_Stream(StreamKind::Image);
    Created_Kind = StreamKind::Image;
    Created_Position = position;
    Fill_Field_By_Name(StreamKind::Image, position, "Format", u"JPEG");
    Fill_Field_By_Name(StreamKind::Image, position, "Codec", u"JPEG");
    Fill_Field_By_Name_UInt32(StreamKind::Image, position, "Width", width);
    Fill_Field_By_Name_UInt32(StreamKind::Image, position, "Height", height);
}

// Creates no stream: the entry made by the caller keeps the kind None and no position, and
// Payload() tests for both before it queries a field.
void File_Wm::Stream_Properties_Binary() {
    Label_Element("Binary");
    std::uint32_t format_size = 0;
    Skip_Guid("Major media type");
    Skip_Guid("Media subtype");
    Skip_UInt32_LE("Fixed-size samples");
    Skip_UInt32_LE("Temporal compression");
    Skip_UInt32_LE("Sample size");
    Skip_Guid("Format type");
    Read_UInt32_LE(format_size, "Format data size");
    Skip_Bytes(format_size, "Format data");
}

// ---------------------------------------------------------------------------------------------------------------
// Data object and packets

void File_Wm::Data() {
    // File offset of the object's own header: the cursor stands after that header, so its size is
    // taken off. Everything before this offset is reported as HeaderSize, and DataSize, counted
    // from here, includes the object's header.
    const std::uint64_t start = Source_Offset + Buffer_Cursor - Header_Size;
    const std::uint64_t end = Element_Stack[Element_Depth].End_Offset;
    if (!File_Properties_Seen || Maximum_Data_Packet_Size == 0 || Maximum_Data_Packet_Size > Maximum_Packet_Size) {
        // Without a usable packet size the packets cannot be found: the object is passed over whole.
        Report_Parse_Error(File_Properties_Seen ? "Data packet size " + std::to_string(Maximum_Data_Packet_Size) +
                                                      " is not usable, the Data object is skipped"
                                                : "Data object before any File Properties object, it is skipped");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Mark_Element_As_Container();
    Skip_Guid("File ID");
    Skip_UInt64_LE("Total Data Packets");
    Skip_UInt8("Alignment");
    Skip_UInt8("Packet Alignment");
    Fill_Field_By_Name_UInt64(StreamKind::General, 0, "HeaderSize", start, 10, true);
    if (end != No_Value) Fill_Field_By_Name_UInt64(StreamKind::General, 0, "DataSize", end - start, 10, true);

    // Number of entries whose Parsing flag is set. Payload() lowers it whenever it clears a flag,
    // and Packet() stops reading packets once it is 0.
    Streams_Still_Parsed = 0;
    for (auto& [number, entry] : Streams) {
        // A stream left without a parser by its Stream Properties object gets one here in a DVR-MS
        // file, before the test below decides which streams are followed.
        if (Dvr_Ms && !entry.Parser && entry.Bit_Rate >= 32768) {
            entry.Parser = Make_Wm_Mpega_Parser(8);
            if (entry.Parser) Start_Sub_Parser(entry.Parser.get());
        }
        // Video is followed even without a parser, because its payloads still supply presentation
        // times.
        if (entry.Parser || entry.Kind == StreamKind::Video) {
            entry.Parsing = true;
            ++Streams_Still_Parsed;
        }
    }
    Data_End = end;
    // Forgets any partly received media object, so that the first payload is measured against its
    // own object size.
    Media_Object_Remaining = 0;
}

// Reads one packet from front to back. The parsing information is kept in members because
// Payload() needs it to know the width of its fields; once the payloads are read, the packet
// decides whether the next one is worth reading or the rest of the Data object is jumped over.
void File_Wm::Packet() {
    ++Packet_Count;
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(Packet_Count);

    std::uint8_t flags = 0;
    // Only peeked at: with the top bit clear the byte is not error correction data and must remain
    // for the length type flags.
    Peek_UInt8(flags);
    if (flags & 0x80) {
        Push_Element_Named("Error Correction");
        Read_UInt8(flags, "Flags");
        const std::uint8_t data_length = flags & 0x0F;
        const std::uint8_t length_type = (flags >> 5) & 3;
        Skip_Flag_Value_UInt64(data_length, "Error Correction Data Length");
        Skip_Flag_Bit(flags, 4, "Opaque Data Present");
        Skip_Flag_Value_UInt64(length_type, "Error Correction Length Type");
        Skip_Flag_Bit(flags, 7, "Error Correction Present");
        // The usual form has a length of 2 and type 0: a first byte of 0x82 is followed by the
        // type and number byte and the cycle byte, three bytes in all.
        if (length_type == 0 && data_length == 2) {
            std::uint8_t type_number = 0;
            Read_UInt8(type_number, "Type/Number");
            if (Trace_Active) {
                Trace_Field_Add_UInt8("Type", type_number >> 4);
                Trace_Field_Add_UInt8("Number", type_number & 0x0F);
            }
            Skip_UInt8("Cycle");
        } else if (data_length != 0) {
            Skip_Bytes(data_length, "Error Correction Data");
        }
        Pop_Element();
    }
    // Without error correction data, the first byte is already the payload parsing information's.

    Push_Element_Named("Payload Parsing Information");
    std::uint8_t length_flags = 0, property_flags = 0;
    std::uint32_t value = 0;
    Read_UInt8(length_flags, "Length Type Flags");
    // Bit 0 announces several payloads, and the pairs of bits above it are the length types of
    // sequence, padding and packet length: 0x09 means several payloads, a one-byte padding length
    // and no sequence or packet length field.
    Multiple_Payloads = (length_flags & 1) != 0;
    Skip_Flag_Bit(length_flags, 0, "Multiple Payloads Present");
    const std::uint8_t sequence_type = (length_flags >> 1) & 3;
    const std::uint8_t padding_type = (length_flags >> 3) & 3;
    const std::uint8_t packet_length_type = (length_flags >> 5) & 3;
    Read_UInt8(property_flags, "Property Flags");
    // Four length types of two bits each, lowest first: 0x5D gives 1 for the replicated data
    // length, 3 for the offset into the media object, 1 for the object number and 1 for the stream
    // number.
    Replicated_Data_Length_Type = property_flags & 3;
    Offset_Into_Media_Object_Length_Type = (property_flags >> 2) & 3;
    Media_Object_Number_Length_Type = (property_flags >> 4) & 3;
    Stream_Number_Length_Type = (property_flags >> 6) & 3;
    // The order is that of the packet. The first two values are read only to get past them; the
    // padding length is kept, and is 0 when its type is 0.
    Read_Length_Typed(packet_length_type, value, "Packet Length");
    Read_Length_Typed(sequence_type, value, "Sequence");
    Read_Length_Typed(padding_type, Padding_Length, "Padding Length");
    Skip_UInt32_LE("Send Time");
    Skip_UInt16_LE("Duration");
    Pop_Element();

    // Set for a packet with a single payload, which has no flags byte; without this the values of
    // the previous packet would remain.
    Number_Of_Payloads = 1;
    Payload_Length_Type = 0;
    if (Multiple_Payloads) {
        Push_Element_Named("Multiple Payloads additional flags");
        std::uint8_t payload_flags = 0;
        Read_UInt8(payload_flags, "Flags");
        // Six bits of count and two bits of length type: 0x82 means two payloads whose lengths
        // take two bytes. A count of 0 leaves the loop below without a turn.
        Number_Of_Payloads = payload_flags & 0x3F;
        Payload_Length_Type = payload_flags >> 6;
        Skip_Flag_Value_UInt64(Number_Of_Payloads, "Number of Payloads");
        Skip_Flag_Value_UInt64(Payload_Length_Type, "Payload Length Type");
        Pop_Element();
    }
    if (!Is_Element_Usable()) return;

    // One payload: its media object is what the packet holds, unless the replicated data tells otherwise.
    const std::uint64_t left = Getter_Bytes_Left();
    // Bytes left without the padding, or 0 if the padding is larger: 1000 left with 100 of padding
    // give 900. With several payloads there is no such default, and the size comes from the
    // replicated data.
    const std::uint32_t single_size =
        Multiple_Payloads ? 0 : static_cast<std::uint32_t>(left > Padding_Length ? left - Padding_Length : 0);
    bool completed = false;
    bool decide = true;
    for (Payload_Index = 0; Payload_Index < Number_Of_Payloads && Is_Element_Usable(); ++Payload_Index)
        if (!Payload(single_size, completed)) {
            // A payload without a readable layout ends the packet: the position of the padding is
            // unknown, and no decision to jump is taken from it.
            decide = false;
            break;
        }
    if (decide && Is_Element_Usable() && Padding_Length != 0 && Padding_Length <= Getter_Bytes_Left())
        Skip_Bytes(Padding_Length, "Padding");

    if (decide) {
        // Reading goes on while a stream is still followed and either few packets were read or the
        // parse speed asks for everything. Once no stream is followed, the rest is jumped over at
        // any speed, provided the end of the Data object is known.
        if (Streams_Still_Parsed != 0 && (Packet_Count < Quick_Packet_Count || Current_Parse_Speed() >= 1)) {
            // The next packet is read.
        } else if (Data_End != No_Value) {
            // True only if data remains after this packet; when the last packet takes the
            // decision, nothing was passed over.
            if (Data_End > Source_Offset + Buffer_Cursor + Element_Data_Size) Packets_Passed_Over = true;
            Trace_Banner_Add("Data, Jumping to end of chunk");
            Jump_To_Offset(Data_End, "Windows Media");
        }
    }
    // Set when at least one payload ended a media object of a followed stream.
    if (completed) Unsuppress_Element();
}

// Reads one payload and hands it to its stream's parser. False means that a needed length type is
// 0 and the packet cannot be continued; a truncated payload or a bad length returns true, and the
// loop in Packet() then depends on whether the element is still usable. The object size given is a
// default that replicated data may replace.
bool File_Wm::Payload(std::uint32_t media_object_size, bool& completed) {
    Push_Element_Named("Payload");
    std::uint8_t number = 0;
    Read_UInt8(number, "Stream Number");
    // The top bit is the key frame flag and not part of the number: 0x81 is stream 1.
    Stream_Number = number & 0x7F;
    if (Trace_Active) Trace_ElementInfo_Add_UInt16(Stream_Number);

    // A length type of 0 leaves these fields without a width: the packet cannot be read on.
    const auto refuse = [this](const char* name) {
        // Closes the Payload element as well, so that every way out leaves the element stack
        // balanced.
        Mark_Data_Untrusted(name);
        Pop_Element();
        return false;
    };
    std::uint32_t replicated_length = 0, payload_length = 0;
    if (Media_Object_Number_Length_Type == 0) return refuse("Media Object Number");
    std::uint32_t skipped = 0;
    // Object number and offset are read only to get past them: whether an object is complete is
    // worked out from the sizes further down.
    Read_Length_Typed(Media_Object_Number_Length_Type, skipped, "Media Object Number");
    if (Offset_Into_Media_Object_Length_Type == 0) return refuse("Offset Into Media Object");
    Read_Length_Typed(Offset_Into_Media_Object_Length_Type, skipped, "Offset Into Media Object");
    if (Replicated_Data_Length_Type == 0) return refuse("Replicated Data Length");
    Read_Length_Typed(Replicated_Data_Length_Type, replicated_length, "Replicated Data Length");
    // The length selects the form: 1 is a single time delta byte, 2 to 7 are passed over, and from
    // 8 on the data begins with the object's size and presentation time.
    if (replicated_length == 1) {
        Skip_UInt8("Presentation Time Delta");
    } else if (replicated_length != 0 && replicated_length < 8) {
        Skip_Bytes(replicated_length, "Replicated Data");
    } else if (replicated_length >= 8) {
        std::uint32_t presentation_time = 0;
        Read_UInt32_LE(media_object_size, "Size Of Media Object");
        Read_UInt32_LE(presentation_time, "Presentation Time");
        if (Is_Element_Usable()) {
            const auto found = Streams.find(Stream_Number);
            if (found != Streams.end() && found->second.Kind == StreamKind::Video) {
                Wm_StreamEntry& video = found->second;
                // The number of times collected also tells when enough of the stream was seen.
                // Minimum and maximum are used because pictures need not arrive in presentation
                // order.
                video.Presentation_Times.insert(presentation_time);
                video.Presentation_First = std::min(video.Presentation_First, presentation_time);
                video.Presentation_Last = std::max(video.Presentation_Last, presentation_time);
            }
        }
        // The size and the time took 8 bytes: a length of 50 leaves 42, exactly one time stamp
        // extension.
        if (replicated_length > 8) Replicated_Data_Extensions(replicated_length - 8);
    }
    if (Multiple_Payloads) {
        if (Payload_Length_Type == 0) return refuse("Payload Length");
        Read_Length_Typed(Payload_Length_Type, payload_length, "Payload Length");
    }
    if (!Is_Element_Usable()) {
        Pop_Element();
        return true;
    }

    const std::uint64_t rest = Getter_Bytes_Left();
    if (!Multiple_Payloads) {
        // The single payload has no length field and takes all but the padding: 1400 bytes with 20
        // of padding give 1380. Padding that leaves no byte is refused before the subtraction
        // could wrap round.
        if (Padding_Length >= rest) {
            Mark_Data_Untrusted("Padding size problem");
            Pop_Element();
            return true;
        }
        payload_length = static_cast<std::uint32_t>(rest - Padding_Length);
    }
    // The first test makes the subtraction in the second one valid. With 500 bytes left, a payload
    // of 480 and padding of 30 is refused, as only 20 bytes remain for the padding.
    if (payload_length > rest || Padding_Length > rest - payload_length) {
        Mark_Data_Untrusted("Payload Length problem");
        Pop_Element();
        return true;
    }

    const std::uint64_t saved_code = Current_Element_Code;
    Current_Element_Code = Stream_Number;
    // Emitted for every payload that passed the length tests, whether or not the stream has a
    // parser.
    Emit_Demux_Event(Getter_Position(), payload_length, 0);
    Current_Element_Code = saved_code;

    Wm_StreamEntry& entry = Entry(Stream_Number);
    if (entry.Parser && entry.Parsing) {
        bool complete = false;
        // A payload as long as its object completes it at once. Otherwise the rest is counted
        // down: an object of 3000 bytes in payloads of 1400, 1400 and 200 leaves 1600, then 200,
        // then 0, which completes it. A payload larger than the rest also ends at 0.
        if (payload_length == media_object_size) {
            complete = true;
        } else {
            const std::uint32_t base = Media_Object_Remaining != 0 ? Media_Object_Remaining : media_object_size;
            Media_Object_Remaining = base > payload_length ? base - payload_length : 0;
            complete = Media_Object_Remaining == 0;
        }
        if (complete) completed = true;
        // Has to be set before the feed below, since it describes the block about to be passed.
        if (entry.Kind != StreamKind::None && entry.Position != No_Value &&
            Query_Field_By_Name(entry.Kind, entry.Position, "Format") == u"VC-1")
            entry.Parser->Blocks_Are_Whole = complete;
        Feed_Sub_Parser(entry.Parser.get(), Getter_Position(), payload_length);
        Element_Read_Offset += payload_length;
        // A stream is no longer followed once its parser is finished or, below full parse speed,
        // once enough presentation times were collected. The parser stays in the entry, but later
        // payloads are skipped.
        if (entry.Parser->Is_Finished() ||
            (entry.Presentation_Times.size() >= Quick_Presentation_Times && Current_Parse_Speed() < 1)) {
            entry.Parser->Resync_After_Jump();
            entry.Parsing = false;
            if (Streams_Still_Parsed) --Streams_Still_Parsed;
        }
    } else {
        Skip_Bytes(payload_length, "Data");
        // Video without a parser is followed only for its presentation times, so enough of them
        // end it at any parse speed.
        if (entry.Parsing && entry.Kind == StreamKind::Video &&
            entry.Presentation_Times.size() >= Quick_Presentation_Times) {
            entry.Parsing = false;
            if (Streams_Still_Parsed) --Streams_Still_Parsed;
        }
    }
    Pop_Element();
    return true;
}

// Walks the extensions declared for the stream, which lie in the data in the same order. It stops
// at the first one that is not a time stamp or does not fit, and passes over the remaining bytes
// as a whole.
void File_Wm::Replicated_Data_Extensions(std::uint32_t length) {
    Push_Element_Named("Replicated Data");
    const std::uint64_t end = Element_Read_Offset + length;
    const auto found = Streams.find(Stream_Number);
    if (found != Streams.end()) {
        for (const Wm_PayloadExtension& extension : found->second.Payload_Extensions) {
            // The time stamp extension takes 42 bytes.
            if (extension.ID.High != Wm_Guid::Payload_Extension_Timestamp || end - Element_Read_Offset < 42) break;
            Push_Element_Named("TimeStamp");
            std::uint64_t ts0 = 0, ts1 = 0;
            // The fields up to the end of the extension make up the size tested above: 2 + 4 + 4 +
            // 8 + 8 + 4 * 4 = 42.
            Skip_UInt16_LE("Unknown");
            Skip_UInt32_LE("Unknown");
            Skip_UInt32_LE("Unknown");
            Read_UInt64_LE(ts0, "TS0");
            // Time stamps count units of 100 ns, so 10000 of them make a millisecond: 50000000 is
            // shown as 5000 ms. No_Value stands for no time stamp.
            if (Trace_Active && ts0 != No_Value)
                Trace_FieldInfo_Add_WideString(vosk::WideString().Format_Int64u(ts0 / 10000) + u" ms");
            Read_UInt64_LE(ts1, "TS1");
            if (Trace_Active && ts1 != No_Value)
                Trace_FieldInfo_Add_WideString(vosk::WideString().Format_Int64u(ts1 / 10000) + u" ms");
            Skip_UInt32_LE("Unknown");
            Skip_UInt32_LE("Unknown");
            Skip_UInt32_LE("Unknown");
            Skip_UInt32_LE("Unknown");
            // Only the stream's first valid time stamp is kept, in milliseconds; -1 means that
            // none was seen yet.
            if (Is_Element_Usable() && found->second.First_Timestamp == -1 && ts0 != No_Value)
                found->second.First_Timestamp = static_cast<std::int64_t>(ts0 / 10000);
            Pop_Element();
            if (!Is_Element_Usable()) break;
        }
    }
    // Brings the offset to the end of the replicated data, where the payload length or the payload
    // itself begins.
    if (Element_Read_Offset < end && Is_Element_Usable()) {
        Push_Element_Named("Other chunks");
        Skip_Bytes(end - Element_Read_Offset, "Unknown");
        Pop_Element();
    }
    Pop_Element();
}

} // namespace orbicle
