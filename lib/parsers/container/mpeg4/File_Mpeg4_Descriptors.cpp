// MPEG-4 systems descriptors (ISO/IEC 14496-1 7.2.6): the header, the dispatch by tag and the bodies of the
// descriptors that describe a stream.
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "config/Mpeg4_Audio_Profiles.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/Mpeg4v_Profile_Names.h"

#include "Base64.h"

#include <iterator>

namespace orbicle {

namespace {

// Walks a tree of tagged, length-prefixed descriptors and turns the ones describing a stream into
// format fields and a codec sub-parser. Read_Element_Header gives each element its tag and size,
// and Read_Element_Payload dispatches on the tag; container bodies read their fixed fields and
// leave the child descriptors to follow as elements of their own. Order carries meaning: the
// decoder configuration sets Object_Type_Indication and Created_Parser, which the decoder specific
// information after it feeds. Es_Id_Map holds the profile levels of an initial object descriptor
// until a track ID claims them. Populate_Streams brings the sub-parser's streams over into this
// parser.
constexpr std::uint64_t Unknown_Code = 0xFFFFFFFFFFFFFFFF;

// The position in each table is the tag itself, less the table's base, so an entry put in the
// middle would rename the ones after it. The tables cover 0 to 20, 64 to 76 and 96 to 105; tag 66,
// for example, is Ocis[2], "RatingDescr". Tags from 192 up are user private and the gaps between
// the ranges are "unknown".
const char* Tag_Name(std::uint8_t tag) {
    static constexpr const char* Low[] = {"Forbidden",
                                          "ObjectDescr",
                                          "InitialObjectDescr",
                                          "ES_Descr",
                                          "DecoderConfigDescr",
                                          "DecoderSpecificInfo",
                                          "SLConfigDescr",
                                          "ContentIdentDescr",
                                          "SupplContentIdentDescr",
                                          "IPI_DescrPointer",
                                          "IPMP_DescrPointer",
                                          "IPMP_Descr",
                                          "QoS_Descr",
                                          "RegistrationDescr",
                                          "ES_ID_Inc",
                                          "ES_ID_Ref",
                                          "MP4_IOD_",
                                          "MP4_OD_",
                                          "IPL_DescrPointerRef",
                                          "ExtendedProfileLevelDescr",
                                          "profileLevelIndicationIndexDescriptor"};
    static constexpr const char* Ocis[] = {"ContentClassificationDescr",
                                           "KeyWordDescr",
                                           "RatingDescr",
                                           "LanguageDescr",
                                           "ShortTextualDescr",
                                           "ExpandedTextualDescr",
                                           "ContentCreatorNameDescr",
                                           "ContentCreationDateDescr",
                                           "OCICreatorNameDescr",
                                           "OCICreationDateDescr",
                                           "SmpteCameraPositionDescr",
                                           "SegmentDescr",
                                           "MediaTimeDescr"};
    static constexpr const char* Flex[] = {"IPMP_ToolsListDescr",   "IPMP_Tool",         "FLEXmuxTimingDescr",
                                           "FLEXmuxCodeTableDescr", "ExtSLConfigDescr",  "FLEXmuxBufferSizeDescr",
                                           "FLEXmuxIdentDescr",     "DependencyPointer", "DependencyMarker",
                                           "FLEXmuxChannelDescr"};
    if (tag < std::size(Low)) return Low[tag];
    if (tag >= 64 && tag < 64 + std::size(Ocis)) return Ocis[tag - 64];
    if (tag >= 96 && tag < 96 + std::size(Flex)) return Flex[tag - 96];
    return tag >= 192 ? "user private" : "unknown";
}

// Takes a std::string, which must not be built from a null pointer, so callers test the optional
// texts of an Object_Type before passing them here.
vosk::WideString Utf8_Text(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// What an objectTypeIndication fills: the kind (None: the kind last created), the format fields, the legacy codec
// and whether that codec goes to the Video stream.
struct Object_Type {
    std::uint8_t Code;
    StreamKind Kind;
    bool Current; // fills go to the stream last created, whatever its kind
    // A null text here or in the three members below leaves the matching field unfilled. Code
    // 0x40, for example, gives the codec "AAC" but no format.
    const char* Format;
    const char* Profile;
    const char* Version;
    const char* Codec;
    bool Codec_In_Video;
    // Makes Read_Decoder_Config fill a sampling rate of 8000 and one channel, which the EVRC, SMV
    // and QCELP rows use.
    bool Eight_Khz_Mono;
};

// Rows with Current set have no kind of their own, so they neither choose nor create a stream.
// This table is separate from the names in Get_Mpeg4_Object_Type_Name: 0x22 has a name there but
// no row here, so it gets a trace text and a CodecID but no format. A new code may need an entry
// in both, and a branch in Read_Decoder_Config if it has a parser.
constexpr Object_Type Object_Types[] = {
    {0x01, StreamKind::None, true, "System", nullptr, nullptr, "System", false, false},
    {0x02, StreamKind::None, true, "System Core", nullptr, nullptr, "System Core", false, false},
    {0x08, StreamKind::Text, false, "Streaming Text", nullptr, nullptr, nullptr, false, false},
    {0x20, StreamKind::Video, false, "MPEG-4 Visual", nullptr, nullptr, "MPEG-4V", false, false},
    {0x21, StreamKind::Video, false, "AVC", nullptr, nullptr, "H264", false, false},
    {0x40, StreamKind::Audio, false, nullptr, nullptr, nullptr, "AAC", false, false},
    {0x60, StreamKind::Video, false, "MPEG Video", "Simple", "Version 2", "MPEG-2V", false, false},
    {0x61, StreamKind::Video, false, "MPEG Video", "Main", "Version 2", "MPEG-2V", false, false},
    {0x62, StreamKind::Video, false, "MPEG Video", "SNR", "Version 2", "MPEG-2V", false, false},
    {0x63, StreamKind::Video, false, "MPEG Video", "Spatial", "Version 2", "MPEG-2V", false, false},
    {0x64, StreamKind::Video, false, "MPEG Video", "High", "Version 2", "MPEG-2V", false, false},
    {0x65, StreamKind::Video, false, "MPEG Video", "4:2:2", "Version 2", "MPEG-2V", false, false},
    {0x66, StreamKind::Audio, false, "AAC", "Main", nullptr, "AAC", false, false},
    {0x67, StreamKind::Audio, false, "AAC", "LC", nullptr, "AAC", false, false},
    {0x68, StreamKind::Audio, false, "AAC", "SSR", nullptr, "AAC", false, false},
    {0x69, StreamKind::Audio, false, "MPEG Audio", "Layer 3", "Version 2", "MPEG-2A L3", false, false},
    {0x6A, StreamKind::Video, false, "MPEG Video", nullptr, "Version 1", "MPEG-1V", false, false},
    {0x6B, StreamKind::Audio, false, "MPEG Audio", nullptr, "Version 1", "MPEG-1A", false, false},
    {0x6C, StreamKind::Video, false, "JPEG", nullptr, nullptr, "JPEG", false, false},
    {0x6D, StreamKind::Video, false, "PNG", nullptr, nullptr, "PNG", false, false},
    {0x6E, StreamKind::Video, false, "MPEG Video", nullptr, nullptr, "MPEG-4V", true, false},
    {0xA0, StreamKind::Audio, false, "EVRC", nullptr, nullptr, "EVRC", false, true},
    {0xA1, StreamKind::Audio, false, "SMV", nullptr, nullptr, "SMV", false, true},
    {0xA2, StreamKind::None, true, "3GPP2", nullptr, nullptr, "MPEG-4V", true, false},
    {0xA3, StreamKind::Video, false, "VC-1", nullptr, nullptr, "VC-1", false, false},
    {0xA4, StreamKind::Video, false, "Dirac", nullptr, nullptr, "Dirac", false, false},
    {0xA5, StreamKind::Audio, false, "AC-3", nullptr, nullptr, "AC3", false, false},
    {0xA6, StreamKind::Audio, false, "E-AC-3", nullptr, nullptr, "AC3+", false, false},
    {0xA9, StreamKind::Audio, false, "DTS", nullptr, nullptr, "DTS", false, false},
    {0xAA, StreamKind::Audio, false, "DTS", "HRA", nullptr, "DTS-HD", false, false},
    {0xAB, StreamKind::Audio, false, "DTS", "MA", nullptr, "DTS-HD", false, false},
    {0xAC, StreamKind::Audio, false, "DTS", "Express", nullptr, "DTS Express", false, false},
    {0xD1, StreamKind::Audio, false, "EVRC", nullptr, nullptr, "EVRC", false, true},
    {0xD3, StreamKind::Audio, false, "AC-3", nullptr, nullptr, "AC3", false, false},
    {0xD4, StreamKind::Audio, false, "DTS", nullptr, nullptr, "DTS", false, false},
    {0xDD, StreamKind::None, true, "Ogg", nullptr, nullptr, "Ogg", false, false},
    {0xDE, StreamKind::None, true, "Ogg", nullptr, nullptr, "Ogg", false, false},
    {0xE0, StreamKind::Text, false, "VobSub", nullptr, nullptr, "subp", false, false},
    {0xE1, StreamKind::Audio, false, "QCELP", nullptr, nullptr, "QCELP", false, true},
};

// Linear search, the first match wins. The result points into the static table, so it stays valid;
// null means the code has no row, and the caller then skips the format fields.
const Object_Type* Find_Object_Type(std::uint8_t code) {
    for (const Object_Type& type : Object_Types)
        if (type.Code == code) return &type;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Name tables

const char* Get_Mpeg4_Object_Type_Name(std::uint8_t object_type) {
    // Unlisted codes give an empty string and not null, so the result can go straight to the trace
    // call.
    switch (object_type) {
    case 0x01:
        return "Systems ISO/IEC 14496-1";
    case 0x02:
        return "Systems ISO/IEC 14496-1 (v2)";
    case 0x03:
        return "Interaction Stream";
    case 0x05:
        return "AFX Stream";
    case 0x06:
        return "Font Data Stream";
    case 0x07:
        return "Synthesized Texture Stream";
    case 0x08:
        return "Streaming Text Stream";
    case 0x20:
        return "Visual ISO/IEC 14496-2 (MPEG-4 Visual)";
    case 0x21:
        return "Visual ISO/IEC 14496-10 (AVC)";
    case 0x22:
        return "Parameter Sets for Visual ISO/IEC 14496-10 (AVC)";
    case 0x24:
        return "ALS";
    case 0x2B:
        return "SAOC";
    case 0x40:
        return "Audio ISO/IEC 14496-3 (AAC)";
    case 0x60:
        return "Visual ISO/IEC 13818-2 Simple Profile (MPEG Video)";
    case 0x61:
        return "Visual ISO/IEC 13818-2 Main Profile (MPEG Video)";
    case 0x62:
        return "Visual ISO/IEC 13818-2 SNR Profile (MPEG Video)";
    case 0x63:
        return "Visual ISO/IEC 13818-2 Spatial Profile (MPEG Video)";
    case 0x64:
        return "Visual ISO/IEC 13818-2 High Profile (MPEG Video)";
    case 0x65:
        return "Visual ISO/IEC 13818-2 422 Profile (MPEG Video)";
    case 0x66:
        return "Audio ISO/IEC 13818-7 Main Profile (AAC)";
    case 0x67:
        return "Audio ISO/IEC 13818-7 Low Complexity Profile (AAC)";
    case 0x68:
        return "Audio ISO/IEC 13818-7 Scaleable Sampling Rate Profile (AAC)";
    case 0x69:
        return "Audio ISO/IEC 13818-3 (MPEG Audio)";
    case 0x6A:
        return "Visual ISO/IEC 11172-2 (MPEG Video)";
    case 0x6B:
        return "Audio ISO/IEC 11172-3 (MPEG Audio)";
    case 0x6C:
        return "Visual ISO/IEC 10918-1 (JPEG)";
    case 0x6D:
        return "PNG";
    case 0xA0:
        return "EVRC";
    case 0xA1:
        return "SMV";
    case 0xA2:
        return "3GPP2 Compact Multimedia Format (CMF)";
    case 0xA3:
        return "VC-1";
    case 0xA4:
        return "Dirac";
    case 0xA5:
        return "AC-3";
    case 0xA6:
        return "E-AC-3";
    case 0xA9:
        return "DTS";
    case 0xAA:
        return "DTS-HD High Resolution Audio";
    case 0xAB:
        return "DTS-HD Master Audio";
    case 0xAC:
        return "DTS-HD Express";
    case 0xD1:
        return "Private - EVRC";
    case 0xD3:
        return "Private - AC-3";
    case 0xD4:
        return "Private - DTS";
    case 0xDD:
    case 0xDE:
        return "Private - Ogg";
    case 0xE0:
        return "Private - VobSub";
    case 0xE1:
        return "Private - QCELP";
    default:
        return "";
    }
}

const char* Get_Mpeg4_Stream_Type_Name(std::uint8_t stream_type) {
    static constexpr const char* Names[] = {"",
                                            "ObjectDescriptorStream",
                                            "ClockReferenceStream",
                                            "SceneDescriptionStream",
                                            "VisualStream",
                                            "AudioStream",
                                            "MPEG7Stream",
                                            "IPMPStream",
                                            "ObjectContentInfoStream",
                                            "MPEGJStream",
                                            "Interaction Stream",
                                            "IPMPToolStream",
                                            "FontDataStream",
                                            "StreamingText"};
    // The caller passes the upper six bits of a byte, so values up to 63 can arrive while the
    // table ends at 13. The bound check turns 14 to 63 into an empty string.
    return stream_type < std::size(Names) ? Names[stream_type] : "";
}

const char* Get_Mpeg4_Scene_Profile_Level_Name(std::uint8_t level) {
    // The levels jump from 2 to 11, hence a switch and not an indexed table as for the graphics
    // levels below.
    switch (level) {
    case 1:
        return "Simple2D@L1";
    case 2:
        return "Simple2D@L2";
    case 11:
        return "Basic2D@L1";
    case 12:
        return "Core2D@L1";
    case 13:
        return "Core2D@L2";
    case 14:
        return "Advanced2D@L1";
    case 15:
        return "Advanced2D@L2";
    case 16:
        return "Advanced2D@L3";
    case 17:
        return "Main2D@L1";
    case 18:
        return "Main2D@L2";
    case 19:
        return "Main2D@L3";
    default:
        return "";
    }
}

const char* Get_Mpeg4_Graphics_Profile_Level_Name(std::uint8_t level) {
    static constexpr const char* Names[] = {"",          "Simple2D@L1", "Simple2D+Text@L1", "Simple2D+Text@L2",
                                            "Core2D@L1", "Core2D@L2",   "Advanced2D@L1",    "Advanced2D@L2"};
    // Levels past the table, 254 and 255 among them, give an empty string.
    return level < std::size(Names) ? Names[level] : "";
}

// ---------------------------------------------------------------------------------------------------------------
// The parser

File_Mpeg4_Descriptors::File_Mpeg4_Descriptors() {
    Parser_Label = "MPEG-4 Descriptor";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0;
}

// A caller that keeps the created parser or the sync-layer configuration moves it out; what is left here is
// destroyed with this parser, never dropped.
File_Mpeg4_Descriptors::~File_Mpeg4_Descriptors() = default;

void File_Mpeg4_Descriptors::Populate_Streams() {
    // Without the import flag the sub-parser's streams stay where they are, for the owner of this
    // parser to deal with. A descriptor that led to no sub-parser has nothing to bring over.
    if (!Import_Created_Streams || !Created_Parser) return;
    // The sub-parser's own fill runs before the counting below, so that streams and fields it adds
    // at this point are included.
    Run_Fill_Of(Created_Parser.get());
    for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                  StreamKind::Image, StreamKind::Menu}) {
        const std::uint64_t count = Created_Parser->Count_Streams(kind);
        for (std::uint64_t i = 0; i < count; ++i) {
            // Streams are paired by kind and index, and missing ones are created first. With one
            // audio stream here and two in the sub-parser, the first is imported into the existing
            // stream and the second into a newly created one.
            while (Count_Streams(kind) <= i)
                Create_Stream(kind);
            Import_Stream(*Created_Parser, kind, i, i);
        }
    }
}

void File_Mpeg4_Descriptors::Read_Element_Header() {
    std::uint8_t tag = 0;
    Read_UInt8(tag, "type");
    // A zero tag has no size field. It is taken as a one-byte element, so a run of zero bytes is
    // stepped over one at a time until the next real tag.
    if (tag == 0) {
        Set_Header_Code_Named(0, "Padding");
        Set_Header_Size(1);
        return;
    }
    // 7 bits a byte while bit 7 is set. The count of size bytes is not limited: the sum saturates, and the size
    // is clamped to the enclosing element anyway.
    std::uint64_t size = 0;
    // Bit 7 is preset so that the loop reads at least one size byte.
    std::uint8_t byte = 0x80;
    while ((byte & 0x80) != 0) {
        // The size bytes may run past what is available. The element is then marked as waiting,
        // and no header is set from a half-read size.
        if (Element_Read_Offset >= Element_Data_Size) {
            Mark_Element_Waiting();
            return;
        }
        Read_UInt8(byte, "size");
        if (!Is_Element_Usable()) return;
        // The test comes before the multiplication, which would otherwise wrap. The bytes 81 00
        // give 1 * 128 + 0 = 128, and the padded form 80 80 80 22 gives 34, the same as a plain
        // 22. Once saturated, the size stays at No_Value through further bytes.
        size = size > (No_Value >> 7) ? No_Value : size * 128 + (byte & 0x7F);
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Two hexadecimal digits and a terminator: tag 5 is named "05".
    const char name[3] = {Hex[tag >> 4], Hex[tag & 0xF], 0};
    Set_Header_Code_Named(tag, name);
    // The size set here includes the header. Tag 03 followed by 80 80 80 22 has a header of 5
    // bytes and a body of 34, so 39 is set. The comparison avoids the wrap of the addition when
    // the declared size is close to the largest value.
    Set_Header_Size(size > No_Value - Element_Read_Offset ? No_Value : Element_Read_Offset + size);
}

void File_Mpeg4_Descriptors::Read_Element_Payload() {
    // Reaching the payload of any descriptor is enough to accept the stream, whatever its tag,
    // known or not.
    Status_Word |= Status_Accepted;
    const auto tag = static_cast<std::uint8_t>(Current_Element_Code);
    Label_Element(Tag_Name(tag));
    // The object, ES and decoder configuration descriptors mark themselves as containers once
    // their fixed fields are read, which opens their remaining bytes to child descriptors. The
    // other tags are leaves, and the default branch skips a body with no reader of its own in one
    // piece.
    switch (tag) {
    case 0x01:
    case 0x02:
    case 0x10:
    case 0x11:
        Read_Object_Descriptor();
        break;
    case 0x03:
        Read_ES_Descriptor();
        break;
    case 0x04:
        Read_Decoder_Config();
        break;
    case 0x05:
        Read_Decoder_Specific_Info();
        break;
    case 0x06:
        Read_SL_Config();
        break;
    case 0x09:
        Skip_UInt16_BE("IPI_ES_Id");
        break;
    case 0x0E:
        Read_ES_ID_Inc();
        break;
    case 0x0F:
        Skip_UInt16_BE("ref_index");
        break;
    default:
        if (Element_Data_Size > Element_Read_Offset) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        break;
    }
}

void File_Mpeg4_Descriptors::Read_Object_Descriptor() {
    const auto tag = static_cast<std::uint8_t>(Current_Element_Code);
    std::uint16_t bits = 0;
    Read_UInt16_BE(bits, "ObjectDescriptorID / flags");
    // The 16 bits are a 10-bit identifier, the URL flag (bit 5), the inline profile flag (bit 4)
    // and four further bits. A descriptor with a URL carries the string in place of the five
    // profile levels.
    const bool url = (bits & 0x20) != 0;
    Skip_Flag_Bit(bits, 5, "URL_Flag");
    Skip_Flag_Bit(bits, 4, "includeInlineProfileLevelFlag");
    std::uint8_t levels[5] = {};
    if (url) {
        std::uint8_t length = 0;
        Read_UInt8(length, "URLlength");
        Skip_Text_UTF8(length, "URLstring");
    } else if (tag == 0x02 || tag == 0x10) {
        Read_UInt8(levels[0], "ODProfileLevelIndication");
        Read_UInt8(levels[1], "sceneProfileLevelIndication");
        Trace_FieldInfo_Add_Text(Get_Mpeg4_Scene_Profile_Level_Name(levels[1]));
        Read_UInt8(levels[2], "audioProfileLevelIndication");
        Trace_FieldInfo_Add_String(Build_Mpeg4_Audio_Profile_Level_Text(levels[2]));
        Read_UInt8(levels[3], "visualProfileLevelIndication");
        Trace_FieldInfo_Add_Text(Get_Mpeg4v_Profile_Level_Name(levels[3]));
        Read_UInt8(levels[4], "graphicsProfileLevelIndication");
        Trace_FieldInfo_Add_Text(Get_Mpeg4_Graphics_Profile_Level_Name(levels[4]));
    }
    // A descriptor cut short leaves Es_Id_Map as it was, so half-read levels do not replace
    // earlier entries.
    if (!Is_Element_Usable()) return;

    if (tag == 0x10) {
        // A new initial object descriptor starts the attribution afresh. Its levels go under the
        // key 0xFFFFFFFF, which stands for "no track yet", until Read_ES_ID_Inc moves them to the
        // track ID that follows among the children.
        Es_Id_Map.clear();
        Es_Id_Entry& entry = Es_Id_Map[0xFFFFFFFF];
        // Counts the levels that are not 255 and remembers the last of them. The stream kind can
        // be told only when exactly one is given: with FF FF 29 FF FF, given is 1 and which is 2,
        // so the entry is audio with the text for level 0x29. With both audio and visual levels
        // present the text would be ambiguous, and only the raw levels are stored.
        int given = 0, which = -1;
        for (int i = 0; i < 5; ++i)
            if (levels[i] != 255) {
                ++given;
                which = i;
            }
        if (given == 1) {
            if (which == 2) {
                entry.Stream_Kind = StreamKind::Audio;
                entry.Profile_Level = Utf8_Text(Build_Mpeg4_Audio_Profile_Level_Text(levels[2]));
            } else if (which == 3) {
                entry.Stream_Kind = StreamKind::Video;
                entry.Profile_Level = Utf8_Text(Get_Mpeg4v_Profile_Level_Name(levels[3]));
            }
            // When no name was found the number itself becomes the text, except for 254. This also
            // covers a lone object, scene or graphics level, which sets no stream kind: a scene
            // level of 1 alone gives "1". The index is valid because given == 1 means the loop has
            // set which.
            if (entry.Profile_Level.empty() && levels[which] != 254)
                entry.Profile_Level = vosk::Make_WideString_Int64u(levels[which]);
        }
        entry.Od_Level = levels[0];
        entry.Scene_Level = levels[1];
        entry.Audio_Level = levels[2];
        entry.Visual_Level = levels[3];
        entry.Graphics_Level = levels[4];
    }
    // The children come after this point, so the pending entry above already exists when an
    // ES_ID_Inc among them is read.
    Mark_Element_As_Container();
}

void File_Mpeg4_Descriptors::Read_ES_Descriptor() {
    std::uint8_t flags = 0;
    // Kept as a member because Read_Decoder_Config, which runs later for a child of this
    // descriptor, uses it as the lookup key when the container gave no track ID.
    Read_UInt16_BE(ES_ID, "ES_ID");
    Read_UInt8(flags, "flags");
    Skip_Flag_Bit(flags, 7, "streamDependenceFlag");
    Skip_Flag_Bit(flags, 6, "URL_Flag");
    Skip_Flag_Bit(flags, 5, "OCRstreamFlag");
    // The three optional parts follow in this fixed order, each present only if its flag is set.
    // Flags of 0xA0, for example, add two bytes for the dependency and two for the clock
    // reference, with no URL between them. Reading one too many or too few would shift the start
    // of the child descriptors.
    if (flags & 0x80) Skip_UInt16_BE("dependsOn_ES_ID");
    if (flags & 0x40) {
        std::uint8_t length = 0;
        Read_UInt8(length, "URLlength");
        Skip_Text_UTF8(length, "URLstring");
    }
    if (flags & 0x20) Skip_UInt16_BE("OCR_ES_Id");
    if (Is_Element_Usable()) Mark_Element_As_Container();
}

void File_Mpeg4_Descriptors::Create_Parser(const char* class_name, std::unique_ptr<File__Analyze> parser) {
    // The class name is recorded even when the factory returned null. Read_Decoder_Specific_Info
    // tests the name, and not the pointer, to tell whether a parser was already chosen.
    Created_Parser_Class = class_name;
    Created_Parser = std::move(parser);
    if (!Created_Parser) return;
    const std::uint64_t code = Current_Element_Code;
    // The sub-parser is started while the element code reads as Unknown_Code and not as this
    // descriptor's tag. The saved code must be put back, since the rest of the current element
    // still belongs to that tag.
    Current_Element_Code = Unknown_Code;
    Start_Sub_Parser(Created_Parser.get());
    Current_Element_Code = code;
}

void File_Mpeg4_Descriptors::Read_Decoder_Config() {
    std::uint8_t stream_type = 0;
    std::uint32_t buffer_size = 0, max_rate = 0, avg_rate = 0;
    Read_UInt8(Object_Type_Indication, "objectTypeIndication");
    Trace_FieldInfo_Add_Text(Get_Mpeg4_Object_Type_Name(Object_Type_Indication));
    Read_UInt8(stream_type, "streamType / upStream / reserved");
    // The stream type is the upper six bits, above the up-stream bit and a reserved bit: 0x15
    // becomes 5, "AudioStream".
    stream_type >>= 2;
    Trace_FieldInfo_Add_Text(Get_Mpeg4_Stream_Type_Name(stream_type));
    Read_UInt24_BE(buffer_size, "bufferSizeDB");
    Read_UInt32_BE(max_rate, "maxBitrate");
    Read_UInt32_BE(avg_rate, "avgBitrate");
    // Nothing is filled and no parser is replaced unless all the fixed fields were there.
    if (!Is_Element_Usable()) return;

    const std::uint8_t ot = Object_Type_Indication;
    const Object_Type* type = Find_Object_Type(ot);
    // A kind set beforehand by the owner wins over the table.
    if (Kind_Of_Stream == StreamKind::None && type && !type->Current) Kind_Of_Stream = type->Kind;
    // A stream is created only when there is none of this kind yet; in a track whose stream exists
    // already the fields below go to that one.
    if (Kind_Of_Stream != StreamKind::None && Count_Streams(Kind_Of_Stream) == 0) Create_Stream(Kind_Of_Stream);

    // Read after the possible creation above, so that a stream just made is the one that gets
    // filled. If there is still no stream at all, the kind is None and all the fills below are
    // skipped.
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    if (type && kind != StreamKind::None) {
        if (type->Format) Fill_Field_By_Name(kind, position, "Format", Utf8_Text(type->Format), true);
        if (type->Profile) Fill_Field_By_Name(kind, position, "Format_Profile", Utf8_Text(type->Profile), true);
        if (type->Version) Fill_Field_By_Name(kind, position, "Format_Version", Utf8_Text(type->Version), true);
        if (type->Eight_Khz_Mono) {
            Fill_Field_By_Name(kind, position, "SamplingRate", u"8000", true);
            Fill_Field_By_Name(kind, position, "Channel(s)", u"1", true);
        }
        if (ot == 0xE0) Apply_CodecID_Table(u"subp", StreamKind::Text, position, Global_Config::Container_Mpeg4);
        if (type->Codec) {
            // For 0x6E and 0xA2 the legacy codec belongs to the video stream at the same position,
            // even if the last stream is of another kind. If there is no such video stream the
            // codec is left out.
            if (!type->Codec_In_Video)
                Fill_Field_By_Name(kind, position, "Codec", Utf8_Text(type->Codec), true);
            else if (Count_Streams(StreamKind::Video) > position)
                Fill_Field_By_Name(StreamKind::Video, position, "Codec", Utf8_Text(type->Codec), true);
        }
    }
    if (kind != StreamKind::None) {
        static constexpr char Hex[] = "0123456789ABCDEF";
        const char code_text[3] = {Hex[ot >> 4], Hex[ot & 0xF], 0};
        Fill_Field_By_Name(kind, position, "CodecID", Utf8_Text(code_text), true);
        // The legacy field drops the leading zero: 0x08 is "08" in CodecID and "8" here, while
        // 0x40 is "40" in both.
        Fill_Field_By_Name(kind, position, "Codec/CC", Utf8_Text(ot >= 0x10 ? code_text : code_text + 1), true);
        // An average of 0 gives no rate, and 4096 in all three fields at once is not taken as a
        // real bit rate either.
        if (avg_rate != 0 && !(buffer_size == 4096 && max_rate == 4096 && avg_rate == 4096)) {
            Fill_Field_By_Name_UInt32(kind, position, "BitRate_Nominal", avg_rate);
            if (ot == 0x69 || ot == 0x6B || ot == 0x40 || (ot >= 0x66 && ot <= 0x68)) {
                // MPEG audio and AAC say themselves whether they are variable (a Xing or VBRI header, their frames'
                // sizes, the track's sample sizes): a guess from the two rates would round a variable stream's
                // average before that is known (ffmpeg writes its AAC target as both rates).
                if (max_rate > avg_rate) Fill_Field_By_Name_UInt32(kind, position, "BitRate_Maximum", max_rate);
            } else if (max_rate == 0 || (avg_rate <= max_rate && max_rate <= avg_rate * 1.005)) {
                // A maximum up to 0.5 % above the average still counts as constant. With an
                // average of 128000, a maximum of 128500 gives CBR and one of 130000 gives VBR.
                // The product is computed in floating point, so a large 32-bit rate does not wrap.
                Fill_Field_By_Name(kind, position, "BitRate_Mode", u"CBR");
            } else {
                Fill_Field_By_Name(kind, position, "BitRate_Mode", u"VBR");
                Fill_Field_By_Name_UInt32(kind, position, "BitRate_Maximum", max_rate);
            }
        }
    }

    // A second decoder configuration must not leave the parser of the first in place, or its
    // specific information would be fed to the wrong codec. Object types without a branch below,
    // such as 0xA0 or 0xE1, end with no parser, and their specific information is skipped.
    Created_Parser.reset();
    Created_Parser_Class.clear();
    if (ot == 0x01 && stream_type == 1) {
        // A descriptor stream can itself declare a descriptor stream, so each parser hands its
        // depth plus one to the next. At the limit no parser is created, a conformance message is
        // added and the specific information is skipped, which keeps the input from driving the
        // recursion without bound.
        if (Nesting + 1 < Max_Nesting) {
            auto nested = std::make_unique<File_Mpeg4_Descriptors>();
            nested->Nesting = Nesting + 1;
            Create_Parser("File_Mpeg4_Descriptors", std::move(nested));
        } else {
            Add_Conformance_Message("GeneralCompliance", "Descriptors nest too deep, the deeper ones are skipped", 1);
        }
    } else if (ot == 0x20) {
        Create_Parser("File_Mpeg4v", Make_Mpeg4v_Parser(true, 1));
    } else if (ot == 0x21) {
        Create_Parser("File_Avc", Make_Avc_Parser(false, true));
    } else if (ot == 0x40 || (ot >= 0x66 && ot <= 0x68)) {
        std::unique_ptr<File__Analyze> aac = Make_Aac_Parser(1, 0);
        // The factory may return null, hence the test. The settings must be made before
        // Create_Parser, which takes the ownership and starts the parser at once.
        if (aac) {
            aac->Blocks_Are_Whole = true;
            Set_Aac_Container_Settings(*aac, Container_Sampling_Rate, Import_Created_Streams);
            if (Track_Tables) Set_Aac_Mp4_Track_Tables(*aac, *Track_Tables);
            // The initial object descriptor's audio profile, when it is attributed to this track.
            const auto entry = Es_Id_Map.find(Container_Track_ID != 0xFFFFFFFF ? Container_Track_ID : ES_ID);
            // Levels not yet claimed by a track are not found here: their key is 0xFFFFFFFF, and a
            // container track ID of that value makes the lookup use the 16-bit ES_ID instead.
            if (entry != Es_Id_Map.end()) Set_Aac_Audio_Profile_Level(*aac, entry->second.Audio_Level);
        }
        Create_Parser("File_Aac", std::move(aac));
    } else if ((ot >= 0x60 && ot <= 0x65) || ot == 0x6A) {
        Create_Parser("File_Mpegv", Make_Mpegv_Parser(true, true));
    } else if (ot == 0x69 || ot == 0x6B) {
        Create_Parser("File_Mpega", Make_Mpega_Parser(false));
    } else if (ot == 0x6C) {
        Create_Parser("File_Jpeg", Make_Jpeg_Parser(StreamKind::Video));
    } else if (ot == 0x6D) {
        Create_Parser("File_Png", Make_Png_Parser(StreamKind::Video)); // a video track's pictures
    } else if (ot == 0xA3) {
        Create_Parser("File_Vc1", Make_Vc1_Parser());
    } else if (ot == 0xA4) {
        Create_Parser("File_Dirac", Make_Dirac_Parser());
    } else if (ot == 0xA5 || ot == 0xA6 || ot == 0xD3) {
        Create_Parser("File_Ac3", Make_Ac3_Parser(0, false));
    } else if ((ot >= 0xA9 && ot <= 0xAC) || ot == 0xD4) {
        Create_Parser("File_Dts", Make_Dts_Parser(0));
    } else if (ot == 0xDD || ot == 0xDE) {
        Create_Parser("File_Ogg", Make_Ogg_Sized_Packet_Parser());
    }
    // The decoder specific information is a child of this descriptor, so it is read after the
    // parser above exists.
    Mark_Element_As_Container();
}

void File_Mpeg4_Descriptors::Read_Decoder_Specific_Info() {
    // Object type 0 selects no parser in Read_Decoder_Config, so the kind of the stream decides:
    // MPEG-4 Visual for video, AAC for audio. The test on the class name keeps a second specific
    // information from replacing the parser made for the first.
    if (Object_Type_Indication == 0 && Created_Parser_Class.empty()) {
        if (Kind_Of_Stream == StreamKind::Video)
            Create_Parser("File_Mpeg4v", Make_Mpeg4v_Parser(true));
        else if (Kind_Of_Stream == StreamKind::Audio) {
            std::unique_ptr<File__Analyze> aac = Make_Aac_Parser(1, 0);
            if (aac) {
                Set_Aac_Container_Settings(*aac, Container_Sampling_Rate, false);
                if (Track_Tables) Set_Aac_Mp4_Track_Tables(*aac, *Track_Tables);
            }
            Create_Parser("File_Aac", std::move(aac));
        }
    }
    // The test keeps the unsigned subtraction from wrapping when the read offset has reached or
    // passed the end.
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    if (!Created_Parser) {
        Skip_Bytes(left, "Unknown");
        return;
    }
    // Points at the first unread byte of this element in the shared buffer; left bytes from here
    // belong to the descriptor.
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    Feed_Sub_Parser(Created_Parser.get(), payload, left);
    // For AVC with the transcode option set, the configuration bytes are neither sent as a demux
    // event nor stored; they are still fed to the sub-parser above.
    const bool avc_transcoded =
        Object_Type_Indication == 0x21 && Per_File_Config && Per_File_Config->Get_File_Demux_Avc_Transcode();
    if (!avc_transcoded) {
        if (!Per_File_Config || !Per_File_Config->Get_File_Demux_InitData()) {
            // Without the init-data option, or without any file configuration, the bytes go out as
            // a demux event. With it they are kept as Base64 text in a field of the sub-parser's
            // stream, provided that stream exists after the feed.
            Demux_Level_Mask = 2;
            Emit_Demux_Event(payload, left, 2);
        } else if (Kind_Of_Stream != StreamKind::None && Pos_Of_Stream != No_Value &&
                   Created_Parser->Count_Streams(Kind_Of_Stream) > Pos_Of_Stream) {
            const std::string bytes(reinterpret_cast<const char*>(payload), left);
            Created_Parser->Fill_Field_By_Name(Kind_Of_Stream, Pos_Of_Stream, "Demux_InitBytes",
                                               Utf8_Text(vosk::Encode_Base64(bytes)));
            Created_Parser->Set_Field_Options(Kind_Of_Stream, Pos_Of_Stream, "Demux_InitBytes", "N NT");
        }
    }
    // The sub-parser worked on the bytes through a pointer, so the element is marked here as fully
    // read.
    Element_Read_Offset = Element_Data_Size;
}

void File_Mpeg4_Descriptors::Read_SL_Config() {
    // Each such descriptor starts a new record, which replaces one from an earlier descriptor.
    // Fields not set below keep the record's defaults.
    SL_Config = std::make_unique<Mpeg4_SL_Config>();
    Mpeg4_SL_Config& c = *SL_Config;
    std::uint8_t predefined = 0;
    Read_UInt8(predefined, "predefined");
    Trace_FieldInfo_Add_Text(predefined == 0   ? "Custom"
                             : predefined == 1 ? "null SL packet header"
                             : predefined == 2 ? "Reserved for use in MP4 files"
                                               : "");
    if (predefined == 0) {
        std::uint8_t flags = 0;
        Read_UInt8(flags, "flags");
        c.useAccessUnitStartFlag = (flags & 0x80) != 0;
        c.useAccessUnitEndFlag = (flags & 0x40) != 0;
        c.useRandomAccessPointFlag = (flags & 0x20) != 0;
        c.hasRandomAccessUnitsOnlyFlag = (flags & 0x10) != 0;
        c.usePaddingFlag = (flags & 0x08) != 0;
        c.useTimeStampsFlag = (flags & 0x04) != 0;
        c.useIdleFlag = (flags & 0x02) != 0;
        c.durationFlag = (flags & 0x01) != 0;
        Read_UInt32_BE(c.timeStampResolution, "timeStampResolution");
        Read_UInt32_BE(c.OCRResolution, "OCRResolution");
        Read_UInt8(c.timeStampLength, "timeStampLength");
        Read_UInt8(c.OCRLength, "OCRLength");
        Read_UInt8(c.AU_Length, "AU_Length");
        Read_UInt8(c.instantBitrateLength, "instantBitrateLength");
        // The four reads take 4 + 5 + 5 + 2 = 16 bits, so the reader is back on a byte boundary
        // for the whole-byte fields that may follow. The reserved bits have to be skipped for this
        // to hold.
        Begin_BitReading();
        Read_Bits_UInt8(4, c.degradationPriorityLength, "degradationPriorityLength");
        Read_Bits_UInt8(5, c.AU_seqNumLength, "AU_seqNumLength");
        Read_Bits_UInt8(5, c.packetSeqNumLength, "packetSeqNumLength");
        Skip_Bits_UInt8(2, "reserved");
        End_BitReading();
    } else if (predefined == 1) {
        // The descriptor does not carry these values. The length set here is also the width used
        // for the start time stamps below, if they are read.
        c.timeStampResolution = 1000;
        c.timeStampLength = 32;
    } else if (predefined == 2) {
        // Nothing more is in the descriptor for this case; the flag also keeps the start time
        // stamps below from being read.
        c.useTimeStampsFlag = true;
    }
    if (c.durationFlag) {
        Read_UInt32_BE(c.timeScale, "timeScale");
        Read_UInt16_BE(c.accessUnitDuration, "accessUnitDuration");
        Read_UInt16_BE(c.compositionUnitDuration, "compositionUnitDuration");
    }
    if (!c.useTimeStampsFlag) {
        // The record holds 64 bits: a longer declared length is read up to 64 bits and the rest skipped.
        const std::uint8_t length = c.timeStampLength;
        // One bit-reading section spans both values because the second follows the first without
        // alignment: at a length of 33 they take 66 bits in a row.
        Begin_BitReading();
        for (std::uint64_t* value : {&c.startDecodingTimeStamp, &c.startCompositionTimeStamp}) {
            const char* name =
                value == &c.startDecodingTimeStamp ? "startDecodingTimeStamp" : "startCompositionTimeStamp";
            // A declared length of 0 means the value is absent, and the record keeps its default.
            if (length == 0) continue;
            // The leading bits are the ones dropped, so the low 64 bits are kept: a length of 72
            // skips 8 bits and reads 64, for each of the two values.
            if (length > 64) Skip_Bits(length - 64, "(extra bits)");
            Read_Bits_UInt64(static_cast<std::uint8_t>(length > 64 ? 64 : length), *value, name);
        }
        End_BitReading();
    }
}

void File_Mpeg4_Descriptors::Read_ES_ID_Inc() {
    std::uint32_t track_id = 0;
    Read_UInt32_BE(track_id, "Track_ID");
    // 0xFFFFFFFF is the key of the pending entry itself and so cannot serve as a track ID.
    if (!Is_Element_Usable() || track_id == 0xFFFFFFFF) return;
    const auto pending = Es_Id_Map.find(0xFFFFFFFF);
    if (pending == Es_Id_Map.end()) return;
    // The first track ID after an initial object descriptor takes the pending entry; later ones
    // find none and change nothing. The entry is copied out before the erase, which invalidates
    // the iterator, and an entry already stored under that track ID is overwritten.
    Es_Id_Entry entry = pending->second;
    Es_Id_Map.erase(pending);
    Es_Id_Map[track_id] = std::move(entry);
}

} // namespace orbicle
