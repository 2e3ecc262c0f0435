// Sound, data, RGBA, MPEG, AVC, JPEG 2000 and FFV1 descriptors and sub-descriptors, the MCA label sets, the ADM,
// S-ADM, IAB and RIFF chunk sub-descriptors, the HDR metadata track sub-descriptors and the mastering display
// values of the picture descriptor, and the MCA channel texts.
//
// Each handler takes one local item of its set (the walker has bounded the element to the item's value) and
// then passes the item on to the handler of the set it derives from.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Helpers.h"
#include "parsers/video/Mpeg4v_Profile_Names.h"
#include "parsers/video/avc/Avc_Profile_Names.h"

#include <algorithm>

namespace orbicle {

namespace {

// The layout a ChannelAssignment label names (SMPTE ST 377-4 channel assignments), by the channel count read so
// far; empty for other labels.
const char* Channel_Assignment_Layout(const vosk::Unsigned128& label, std::uint32_t count) {
    // Shifting High right by 8 drops its last byte, so labels that differ just in that byte are
    // treated alike.
    const bool qualifies = (label.High >> 8) == 0x060E2B34040101 || (label.Low >> 32) == 0x04020210;
    if (!qualifies || static_cast<std::uint8_t>(label.Low >> 24) != 0x03 ||
        static_cast<std::uint8_t>(label.Low >> 16) != 0x01)
        return "";
    // The count decides how long the list is, and a count that is not tested for gets the longest
    // one. With 0x03 in this byte, 6 gives L R C LFE Ls Rs, 8 adds Lrs Rrs, and 0 or 16 gives the
    // ten-entry list.
    switch (static_cast<std::uint8_t>(label.Low >> 8)) {
    case 0x01:
        return count == 6 ? "L R C LFE Ls Rs" : "L R C LFE Ls Rs HI VI-N";
    case 0x02:
        return count == 6 ? "L R C LFE Ls Rs" : count == 8 ? "L R C LFE Ls Rs Cs X" : "L R C LFE Ls Rs Cs X HI VI-N";
    case 0x03:
        return count == 6   ? "L R C LFE Ls Rs"
               : count == 8 ? "L R C LFE Ls Rs Lrs Rrs"
                            : "L R C LFE Ls Rs Lrs Rrs HI VI-N";
    default:
        return "";
    }
}

// MPEG-2 profile and level names of the 3-bit profile and 4-bit level indexes.
const char* Mpeg2_Profile_Name(std::uint8_t index) {
    static const char* const names[] = {"0", "High", "Spatially Scalable", "SNR Scalable", "Main", "Simple", "6", "7"};
    // The mask keeps the lookup inside the eight entries whatever the caller passes.
    return names[index & 7];
}
const char* Mpeg2_Level_Name(std::uint8_t index) {
    // The named levels sit at the even indexes 4, 6, 8 and 10, so the position in the table is the
    // coded value and entries must not be reordered or removed.
    static const char* const names[] = {"0",    "1", "2",   "3", "High", "4", "High 1440", "5",
                                        "Main", "6", "Low", "7", "8",    "9", "10",        "11"};
    return names[index & 15];
}

// The channel of an MCA channel label (SMPTE ST 377-4 and ST 428-12 dictionaries).
enum Mca_Position : unsigned {
    // Each channel has its own bit so that the positions of several labels can be joined in one
    // mask. The two mono channels share the name M but not the bit, so both can show up in the
    // text.
    Front_L = 1u << 0,
    Front_C = 1u << 1,
    Front_R = 1u << 2,
    Front_Lt = 1u << 3,
    Front_Rt = 1u << 4,
    Front_M1 = 1u << 5,
    Front_M2 = 1u << 6,
    Side_L = 1u << 7,
    Side_R = 1u << 8,
    Lfe = 1u << 9,
};

// Name and position are independent: a channel can have a name to print and still no position, as
// Lt and Rt have in some labels.
struct Mca_Channel {
    const char* Name = nullptr; // null: not a known channel
    unsigned Position = 0;      // 0: no known position
};

// Splits the low half of the label into fields: a leading byte that must be 0x03, a 16-bit group,
// a channel byte and a variant byte. The default result, with null name and position 0, stands for
// a label that is not recognised.
Mca_Channel Classify_Mca_Label(const vosk::Unsigned128& label) {
    // The last byte of High is shifted out before the comparison, so it has no influence on the
    // match.
    if ((label.High >> 8) != 0x060E2B34040101 || static_cast<std::uint8_t>(label.Low >> 56) != 0x03) return {};
    const auto group = static_cast<std::uint16_t>(label.Low >> 40);
    const auto channel = static_cast<std::uint8_t>(label.Low >> 32);
    const auto variant = static_cast<std::uint8_t>(label.Low >> 24);
    if (group != 0x0101 && group != 0x0201) return {};
    // Channels 0x01 to 0x06 mean the same in both groups, so they are settled before the group is
    // looked at.
    switch (channel) {
    case 0x01:
        return {"L", Front_L};
    case 0x02:
        return {"R", Front_R};
    case 0x03:
        return {"C", Front_C};
    case 0x04:
        return {"LFE", Lfe};
    case 0x05:
        return {"Ls", Side_L};
    case 0x06:
        return {"Rs", Side_R};
    default:
        break;
    }
    // In this group the channel byte alone names the channel and the variant is ignored. The inner
    // default returns, so nothing from here reaches the tests for the other group.
    if (group == 0x0101) {
        switch (channel) {
        case 0x20:
            return {"M", Front_M1};
        case 0x21:
            return {"M", Front_M2};
        case 0x22:
            return {"Lt", Front_Lt};
        case 0x23:
            return {"Rt", Front_Rt};
        default:
            return {};
        }
    }
    // In group 0x0201 channel 0x20 covers more than one channel, and the variant tells them apart:
    // 0x03 is Lt and 0x04 is Rt. Another variant falls through to the unknown result.
    if (channel == 0x20 && variant == 0x03) return {"Lt", Front_Lt};
    if (channel == 0x20 && variant == 0x04) return {"Rt", Front_Rt};
    // These two have a name for the layout text but no position, which makes
    // Build_Mxf_MCA_ChannelPositions_Text return an empty text for the whole list.
    if (channel == 0x22) return {"Lt", 0};
    if (channel == 0x23) return {"Rt", 0};
    return {};
}

} // namespace

// Writes one word per label in the order of the labels, repeats included, so the number of words
// equals the number of channels. An unknown label is written as a number instead of being dropped,
// which would shift the channels after it.
std::string Build_Mxf_MCA_ChannelLayout_Text(const std::vector<vosk::Unsigned128>& labels) {
    std::string text;
    for (const vosk::Unsigned128& label : labels) {
        if (!text.empty()) text += ' ';
        const Mca_Channel channel = Classify_Mca_Label(label);
        if (channel.Name) {
            text += channel.Name;
        } else {
            // Eight hex digits and the terminating null. The digits are the upper 32 bits of Low,
            // so channel 0x30 of group 0x0201 prints as 03020130, with the channel in the last two
            // digits and the variant left out.
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(label.Low >> 32));
            text += hex;
        }
    }
    return text;
}

// Collects the positions in a mask and then prints them by area, so the result follows the order
// of the rows below and not that of the labels, and repeated labels count once. L R C LFE Ls Rs
// gives "Front: L C R, Side: L R, LFE".
std::string Build_Mxf_MCA_ChannelPositions_Text(const std::vector<vosk::Unsigned128>& labels) {
    unsigned flags = 0;
    for (const vosk::Unsigned128& label : labels) {
        const unsigned position = Classify_Mca_Label(label).Position;
        // One label without a position voids the whole text, since a partial list would pass for a
        // complete one.
        if (position == 0) return {};
        flags |= position;
    }
    // Builds the text of one area. The title goes in front of the first name found and a space in
    // front of later ones, so an area with no channel gives an empty part and no stray title.
    const auto group = [flags](const char* title, std::initializer_list<std::pair<unsigned, const char*>> rows) {
        std::string part;
        for (const auto& [flag, name] : rows)
            if (flags & flag) {
                part += part.empty() ? title : " ";
                part += name;
            }
        return part;
    };
    std::string text;
    for (const std::string& part :
         {group("Front: ", {{Front_L, "L"},
                            {Front_C, "C"},
                            {Front_R, "R"},
                            {Front_Lt, "Lt"},
                            {Front_Rt, "Rt"},
                            {Front_M1, "M"},
                            {Front_M2, "M"}}),
          group("Side: ", {{Side_L, "L"}, {Side_R, "R"}}), std::string((flags & Lfe) ? "LFE" : "")}) {
        // Empty areas are skipped before the separator is added, which keeps a comma from leading
        // the text or standing twice in a row.
        if (part.empty()) continue;
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

// Compares the whole name, case included, so a prefix or a differently cased spelling returns
// false.
bool Is_Colour_Or_Hdr_Field_Name(const std::string& name) {
    static const char* const names[] = {"colour_description",
                                        "colour_range",
                                        "colour_primaries",
                                        "matrix_coefficients",
                                        "transfer_characteristics",
                                        "MasteringDisplay_ColorPrimaries",
                                        "MasteringDisplay_Luminance",
                                        "MaxCLL",
                                        "MaxFALL"};
    for (const char* candidate : names)
        if (name == candidate) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Shared steps

void File_Mxf::Apply_Descriptor_Type(std::uint32_t type) {
    // With no instance UID known yet, the type is set aside in Pending_Descriptor_Type and no
    // record is touched. A further call before the UID is known replaces the pending value.
    if (Current_InstanceUID.Is_Zero()) {
        Pending_Descriptor_Type = type;
        return;
    }
    Mxf_Descriptor& descriptor = Current_Descriptor();
    // The first type stays. Handlers call this for every item of their set, so repeated calls must
    // change nothing, and a record that already has a stream kind is not given a type here.
    if (descriptor.Type == 0 && descriptor.StreamKind == StreamKind::None) descriptor.Type = type;
}

// Counts a record as a stream once, although the handlers call it for every item of the set. The
// stream kind serves as the mark that the record has been counted, so a kind set earlier is kept
// and ends the call.
void File_Mxf::Count_Described_Stream(StreamKind kind) {
    Mxf_Descriptor& descriptor = Current_Descriptor();
    if (descriptor.StreamKind != StreamKind::None) return;
    descriptor.StreamKind = kind;
    // A negative Streams_To_Parse is lifted to 0 before the addition, so -1 becomes 1 and not 0.
    Streams_To_Parse = std::max<std::int64_t>(Streams_To_Parse, 0) + 1;
}

// Recognises the sub-descriptor array by its registered label and not by a local tag number. A tag
// without a registered label gives false.
bool File_Mxf::Is_Sub_Descriptors_Tag() const {
    const vosk::Unsigned128* label = Registered_Tag_Label();
    return label && label->Low == Low_Sub_Descriptors;
}

// Steps over a batch whose items are of no further use, showing them under the given name. The
// item length must be 16 or 4: a length other than 16 is walked in steps of four bytes, which
// would lose the item borders for other sizes.
void File_Mxf::Read_Uid_Batch_Skipped(std::uint32_t item_length, const char* name) {
    const std::uint32_t count = Read_Batch_Header(item_length);
    if (count == 0 || count == 0xFFFFFFFF) return;
    // The usability test ends the loop once the data has run out, so a count far larger than the
    // item cannot keep it going.
    for (std::uint32_t i = 0; i < count && Is_Element_Usable(); ++i) {
        if (item_length == 16)
            Skip_Uuid(name);
        else
            Skip_UInt32_BE(name);
    }
}

void File_Mxf::Read_Utf16_Value(vosk::WideString& out, const char* name) {
    // Clearing the lowest bit rounds the length down to whole 16-bit units: with 7 bytes left, 6
    // are read and the last one stays unread.
    Read_Text_UTF16BE(Getter_Bytes_Left() & ~std::uint64_t(1), out, name);
    if (Trace_Active) Trace_ElementInfo_Add_WideString(out);
}

// ---------------------------------------------------------------------------------------------------------------
// Sound descriptors

void File_Mxf::Parse_GenericSoundEssenceDescriptor() {
    // Sound items common to the PCM, MPEG audio and MGA descriptors, whose handlers all end by
    // calling this one. Every item goes on to the file descriptor handler after the switch,
    // whether or not it was matched here.
    std::uint32_t value32 = 0;
    std::uint8_t value8 = 0;
    switch (Current_Local_Tag) {
    case 0x3D01: // Quantization bits
        Label_Local_Tag();
        Read_UInt32_BE(value32, "Data");
        Trace_ElementInfo_Add_UInt32(value32);
        // Zero is taken as not given: it is traced but does not replace a depth stored before.
        if (Is_Element_Usable() && value32 != 0) {
            Fill_Descriptor_Info("BitDepth", Decimal(value32));
            Current_Descriptor().QuantizationBits = value32;
        }
        break;
    case 0x3D02: // Locked
        Label_Local_Tag();
        Read_UInt8(value8, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_Text(value8 ? "Yes" : "No");
        if (Is_Element_Usable()) Fill_Descriptor_Info("Locked", value8 ? u"Yes" : u"No");
        break;
    case 0x3D03: { // Audio sampling rate
        Label_Local_Tag();
        double rate = 0;
        Read_Rational(rate);
        Trace_ElementInfo_Add_Float64(rate);
        if (Is_Element_Usable()) Fill_Descriptor_Info("SamplingRate", vosk::WideString().Format_Float64(rate, 0));
        break;
    }
    case 0x3D04: // Audio reference level
    case 0x3D0C: // Dial normalisation
        Label_Local_Tag();
        Read_UInt8(value8, "Data");
        // The byte is read as unsigned and shown as signed, so 0xEC appears as -20. The value goes
        // to the trace and is not stored in the record.
        if (Trace_Active) {
            vosk::WideString text;
            text.Format_Int8s(static_cast<std::int8_t>(value8));
            Trace_ElementInfo_Add_WideString(text + u" dB");
        }
        break;
    case 0x3D05: // Electro-spatial formulation
        Label_Local_Tag();
        Read_UInt8(value8, "Data");
        Trace_ElementInfo_Add_UInt8(value8);
        break;
    case 0x3D06:
        Label_Local_Tag();
        Read_GenericSoundEssenceDescriptor_SoundEssenceCoding();
        break;
    case 0x3D07: // Channel count
        Label_Local_Tag();
        Read_UInt32_BE(value32, "Value");
        Trace_ElementInfo_Add_UInt32(value32);
        // A zero count leaves the record as it was. The stored count is also what the
        // ChannelAssignment item of the PCM descriptor uses to choose the layout text in the
        // trace.
        if (Is_Element_Usable() && value32 != 0) {
            Current_Descriptor().ChannelCount = value32;
            Fill_Descriptor_Info("Channel(s)", Decimal(value32));
        }
        break;
    default:
        break;
    }
    Parse_FileDescriptor_Tags();
    Count_Described_Stream(StreamKind::Audio);
}

// Keeps the whole label in the record and derives the format, its version and, for one label
// family, the byte order from it. Nothing is stored when the label could not be read in full.
void File_Mxf::Read_GenericSoundEssenceDescriptor_SoundEssenceCoding() {
    vosk::Unsigned128 label;
    Read_UL(label, "Data", Get_Mxf_Coding_Label_Name);
    if (!Is_Element_Usable()) return;
    Mxf_Descriptor& descriptor = Current_Descriptor();
    descriptor.EssenceCompression = label;
    descriptor.StreamKind = StreamKind::Audio;
    Fill_Descriptor_Info("Format", Get_Mxf_Coding_Label_Name(label));
    Fill_Descriptor_Info("Format_Version", Get_Mxf_Coding_Version_Name(label));
    // The shift leaves the upper five bytes of Low, so every label under this prefix matches,
    // whatever its last three bytes are.
    if ((label.Low >> 24) == 0x040202017E) Fill_Descriptor_Info("Format_Settings_Endianness", u"Big");
}

// Also used for the MGA descriptor, which carries the same value under a registered label. The
// record keeps bytes per second, while the filled field is in bits per second.
void File_Mxf::Read_WAVEPCMDescriptor_AvgBps() {
    std::uint32_t value = 0;
    Read_UInt32_BE(value, "Data");
    Trace_ElementInfo_Add_UInt32(value);
    // The value is widened before the multiplication because the product can exceed 32 bits:
    // 536870912 bytes per second times 8 would wrap to 0. A usual case is 288000 bytes, which
    // gives 2304000 bits per second.
    Fill_Descriptor_Info("BitRate", Decimal(std::uint64_t(value) * 8));
    Current_Descriptor().AverageBytesPerSecond = value;
}

// Shared with the MGA descriptor. The alignment is stored in the record and fills no output field
// here.
void File_Mxf::Read_WAVEPCMDescriptor_BlockAlign() {
    std::uint16_t value = 0;
    Read_UInt16_BE(value, "Data");
    Trace_ElementInfo_Add_UInt16(value);
    Current_Descriptor().BlockAlign = value;
}

// Handles the PCM items by local tag and then passes every item to the generic sound handler,
// where bit depth, sampling rate and channel count are read. The AES3 handler reaches these items
// by calling this one last.
void File_Mxf::Parse_WAVEPCMDescriptor() {
    switch (Current_Local_Tag) {
    case 0x3D09:
        Label_Local_Tag();
        Read_WAVEPCMDescriptor_AvgBps();
        break;
    case 0x3D0A:
        Label_Local_Tag();
        Read_WAVEPCMDescriptor_BlockAlign();
        break;
    case 0x3D0B: { // Sequence offset
        Label_Local_Tag();
        std::uint8_t value = 0;
        Read_UInt8(value, "Data");
        Trace_ElementInfo_Add_UInt8(value);
        break;
    }
    case 0x3D29:
    case 0x3D2A:
    case 0x3D2B:
    case 0x3D2C:
    case 0x3D2D:
    case 0x3D2E: { // Peak envelope values
        Label_Local_Tag();
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Data");
        Trace_ElementInfo_Add_UInt32(value);
        break;
    }
    case 0x3D2F: {
        Label_Local_Tag();
        std::uint64_t value = 0;
        Read_UInt64_BE(value, "Data");
        Trace_ElementInfo_Add_UInt64(value);
        break;
    }
    case 0x3D30:
        Label_Local_Tag();
        Skip_Timestamp();
        break;
    case 0x3D31:
        Label_Local_Tag();
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    case 0x3D32: {
        Label_Local_Tag();
        vosk::Unsigned128 label;
        Read_UL(label, "Value", Get_Mxf_ChannelAssignment_Label_Name);
        // The layout text depends on the channel count stored so far. If the count item comes
        // later in the set, the count is still unset here and the longest list is shown; the label
        // stored below does not depend on that order.
        if (Trace_Active)
            Trace_ElementInfo_Add_Text(Channel_Assignment_Layout(label, Current_Descriptor().ChannelCount));
        if (Is_Element_Usable()) Current_Descriptor().ChannelAssignment = label;
        break;
    }
    default:
        // The array is found by its label, so the test has to stand in the default branch and not
        // among the fixed tag numbers.
        if (Is_Sub_Descriptors_Tag()) {
            Label_Local_Tag();
            Read_SubDescriptors_Array();
        }
        break;
    }
    Parse_GenericSoundEssenceDescriptor();
}

// Takes one item of its own by registered label and steps over its value. The stream kind, format
// and other sound fields come from the generic sound handler.
void File_Mxf::Parse_MPEGAudioDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label(); label && label->Low == 0x0402040301020000) {
        Label_Local_Tag();
        Skip_UInt32_BE("Data");
    }
    Parse_GenericSoundEssenceDescriptor();
}

void File_Mxf::Parse_Aes3PcmDescriptor_Tag() {
    // Set before the tag is examined, so an item that belongs to one of the base sets marks the
    // record as AES3 as well.
    Current_Descriptor().Is_Aes3 = true;
    std::uint8_t value8 = 0;
    switch (Current_Local_Tag) {
    case 0x3D08: // Auxiliary bits mode
    case 0x3D0D: // Emphasis
        Label_Local_Tag();
        Read_UInt8(value8, "Data");
        Trace_ElementInfo_Add_UInt8(value8);
        break;
    case 0x3D0F: { // Block start offset
        Label_Local_Tag();
        std::uint16_t value = 0;
        Read_UInt16_BE(value, "Data");
        Trace_ElementInfo_Add_UInt16(value);
        break;
    }
    case 0x3D10:
        Label_Local_Tag();
        // The batch is stepped over in one piece, with no reading of its header or items.
        Skip_Bytes(Getter_Bytes_Left(), "Batch");
        break;
    case 0x3D11:
    case 0x3D12:
    case 0x3D13:
        Label_Local_Tag();
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        break;
    default:
        break;
    }
    // Continues down the chain from AES3 to PCM, generic sound and file descriptor, with each
    // handler picking out the tags it knows.
    Parse_WAVEPCMDescriptor();
}

// ---------------------------------------------------------------------------------------------------------------
// Data descriptors

void File_Mxf::Parse_GenericDataEssenceDescriptor() {
    // The coding label is read for the trace and is not kept in the record.
    if (Current_Local_Tag == 0x3E01) {
        Label_Local_Tag();
        vosk::Unsigned128 label;
        Read_UL(label, "UUID");
    }
    Parse_FileDescriptor_Tags();
}

// Counts the record as a stream without giving it a stream kind, which is why it does not use
// Count_Described_Stream. The type serves as the mark instead.
void File_Mxf::Parse_VbiAncDataDescriptor_Tag() {
    Parse_GenericDataEssenceDescriptor();
    Mxf_Descriptor& descriptor = Current_Descriptor();
    // Passing this test sets the type, so later items of the same set do not raise the count
    // again. A record that already has a type is neither retyped nor counted.
    if (descriptor.Type == 0) {
        descriptor.Type = 8;
        Streams_To_Parse = std::max<std::int64_t>(Streams_To_Parse, 0) + 1;
    }
}

// The items matched here are read for the trace and not stored. The lasting effect of this method
// itself is to count the record once as a text stream, which happens even for items it does not
// know.
void File_Mxf::Parse_DCTimedTextDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case 0x0101151200000000: {
            Label_Local_Tag();
            vosk::Unsigned128 uid;
            Read_Uuid(uid, "UUID");
            if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(uid));
            break;
        }
        case 0x0102010501000000:
        case 0x0409050000000000: {
            Label_Local_Tag();
            vosk::WideString text;
            Read_Utf16_Value(text, "Value");
            break;
        }
        default:
            break;
        }
    }
    Parse_GenericDataEssenceDescriptor();
    Count_Described_Stream(StreamKind::Text);
}

// Keeps one UTF-8 text as the CodecID and passes every item on to the generic data handler. It
// sets neither a type nor a stream kind itself.
void File_Mxf::Parse_ISXDDataEssenceDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label(); label && label->Low == 0x0E09040000000000) {
        Label_Local_Tag();
        vosk::WideString text;
        Read_Text_UTF8(Getter_Bytes_Left(), text, "Data");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
        Fill_Descriptor_Info("CodecID", text);
    }
    Parse_GenericDataEssenceDescriptor();
}

// ---------------------------------------------------------------------------------------------------------------
// RGBA descriptor

void File_Mxf::Parse_RGBAEssenceDescriptor() {
    // Assigned directly for every item, unlike Apply_Descriptor_Type, so it replaces a type set
    // earlier.
    Current_Descriptor().Type = 3;
    std::uint32_t value32 = 0;
    // Reads one 32-bit item into the shared value32 and tells whether the read succeeded.
    // keep_level takes its value from the same variable, so it may run only after this has
    // returned true.
    const auto read32 = [this, &value32]() {
        Label_Local_Tag();
        Read_UInt32_BE(value32, "Data");
        Trace_ElementInfo_Add_UInt32(value32);
        return Is_Element_Usable();
    };
    // Stores the value in the field the member pointer selects. The first reference level is kept,
    // as later ones find the field no longer at Unset32, while the colour range is worked out
    // again on each call, since black and white levels arrive as separate items.
    const auto keep_level = [this, &value32](std::uint32_t Mxf_Descriptor::*field) {
        Mxf_Descriptor& descriptor = Current_Descriptor();
        if (descriptor.*field == Unset32) descriptor.*field = value32;
        Deduce_Colour_Range(&descriptor, false, 0);
    };
    switch (Current_Local_Tag) {
    case 0x3401: // PixelLayout: its first 4 bytes
    case 0x3403: // Palette
    case 0x3404: // PaletteLayout
    case 0x3408: // AlphaMaxRef
    case 0x3409: // AlphaMinRef
        read32();
        break;
    case 0x3405: { // ScanningDirection
        Label_Local_Tag();
        std::uint8_t value = 0;
        Read_UInt8(value, "Data");
        Trace_ElementInfo_Add_UInt8(value);
        break;
    }
    case 0x3406:
        if (read32()) keep_level(&Mxf_Descriptor::WhiteRefLevel);
        break;
    case 0x3407:
        if (read32()) keep_level(&Mxf_Descriptor::BlackRefLevel);
        break;
    default:
        if (Is_Sub_Descriptors_Tag()) {
            Label_Local_Tag();
            Read_SubDescriptors_Array();
            // Marks the whole item as consumed before the picture handler runs. The maximum makes
            // sure the offset is never moved back.
            Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
        }
        break;
    }
    Parse_GenericPictureEssenceDescriptor();
    Mxf_Descriptor& descriptor = Current_Descriptor();
    // The default comes after the base handler and fills a gap only, so a colour space already
    // present in the record, including one just filled from this item, is kept.
    if (descriptor.Infos.find("ColorSpace") == descriptor.Infos.end()) Fill_Descriptor_Info("ColorSpace", u"RGB");
}

// ---------------------------------------------------------------------------------------------------------------
// MPEG video, MPEG-4 visual, AVC, JPEG 2000 and FFV1

void File_Mxf::Read_Mpeg_Descriptor_Item(std::uint8_t group) {
    // The upper five bytes of Low must be the fixed prefix with the group in its last byte, then
    // follow the item byte and two zero bytes. For example 0x04010602010A0000 is item 0x0A of
    // group 0x01, the MPEG-2 profile and level. Other labels return without reading anything.
    const vosk::Unsigned128* label = Registered_Tag_Label();
    if (!label || (label->Low >> 24) != (0x0401060200ULL | group) || (label->Low & 0xFFFF) != 0) return;
    const auto item = static_cast<std::uint8_t>(label->Low >> 16);
    // Checked before Label_Local_Tag, so an item outside the known range gets no label here and is
    // left to the handler that the caller runs next.
    if (item < 0x02 || item > 0x0B) return;
    Label_Local_Tag();
    switch (item) {
    case 0x04:
        Parse_Coded_Content_Kind();
        break;
    case 0x08:
        Read_MPEGVideoDescriptor_MaxGOP();
        break;
    case 0x09:
        Read_MPEGVideoDescriptor_BPictureCount();
        break;
    case 0x0A:
        // The two groups use the same item number for different layouts: MPEG-2 packs profile and
        // level in bit fields, while MPEG-4 visual uses the whole byte as an index into a table of
        // names.
        if (group == 0x01) {
            Read_MPEGVideoDescriptor_ProfileAndLevel();
        } else {
            std::uint8_t value = 0;
            Read_UInt8(value, "profile_and_level_indication");
            const char* name = Get_Mpeg4v_Profile_Level_Name(value);
            if (Trace_Active) {
                Trace_FieldInfo_Add_Text(name);
                Trace_ElementInfo_Add_Text(name);
            }
            // A zero byte is named in the trace but does not become the profile of the stream.
            if (Is_Element_Usable() && value != 0) {
                vosk::WideString text;
                text.Decode_Utf8(name);
                Fill_Descriptor_Info("Format_Profile", text);
            }
        }
        break;
    case 0x0B:
        Parse_Descriptor_BitRate();
        break;
    // What remains of the accepted range, items 0x02, 0x03 and 0x05 to 0x07, holds flags.
    default:
        Parse_Descriptor_Flag();
        break;
    }
    // Moves to the end of the item whatever the branch has read, so the handler that follows does
    // not start in the middle of a value.
    Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
}

// Reads one byte as an escape bit, a 3-bit profile and a 4-bit level. 0x48 is 0 100 1000, profile
// 4 and level 8, and gives "Main@Main". The escape bit is shown in the trace but plays no part in
// the result.
void File_Mxf::Read_MPEGVideoDescriptor_ProfileAndLevel() {
    std::uint8_t escape = 0, profile = 0, level = 0;
    Begin_BitReading();
    Read_Bits_UInt8(1, escape, "profile_and_level_indication_escape");
    Read_Bits_UInt8(3, profile, "profile_and_level_indication_profile");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg2_Profile_Name(profile));
    Read_Bits_UInt8(4, level, "profile_and_level_indication_level");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Mpeg2_Level_Name(level));
    End_BitReading();
    // This comes after End_BitReading so that the bit reader is closed on every path. A zero
    // profile or level is taken as not given, and no half-filled text is stored.
    if (!Is_Element_Usable() || profile == 0 || level == 0) return;
    vosk::WideString text;
    text.Decode_Utf8(std::string(Mpeg2_Profile_Name(profile)) + "@" + Mpeg2_Level_Name(level));
    Fill_Descriptor_Info("Format_Profile", text);
}

// Group 0x01 is the MPEG-2 item group. The descriptor is a picture descriptor, so the item
// continues to the CDCI handler.
void File_Mxf::Parse_MPEGVideoDescriptor() {
    Read_Mpeg_Descriptor_Item(0x01);
    Parse_CDCIDescriptor_Tag();
}

// Group 0x02 is the MPEG-4 visual group. As a sub-descriptor the set has no picture items of its
// own, so the item goes straight to the handler of the items common to all sets.
void File_Mxf::Parse_MPEG4VisualSubDescriptor() {
    Read_Mpeg_Descriptor_Item(0x02);
    Parse_InterchangeObject_Tags();
}

// Uses the same label shape as the MPEG items, with another prefix: five fixed bytes, the item
// byte and two zero bytes. Each known case calls Label_Local_Tag itself, so an unknown item passes
// on untouched.
void File_Mxf::Parse_AvcSubDescriptor_Tag() {
    const vosk::Unsigned128* label = Registered_Tag_Label();
    if (label && (label->Low >> 24) == 0x0401060601 && (label->Low & 0xFFFF) == 0) {
        const auto item = static_cast<std::uint8_t>(label->Low >> 16);
        std::uint8_t value8 = 0;
        std::uint32_t value32 = 0;
        switch (item) {
        case 0x03:
        case 0x06:
        case 0x07:
            Label_Local_Tag();
            Parse_Descriptor_Flag();
            break;
        case 0x04:
            Label_Local_Tag();
            Parse_Coded_Content_Kind();
            break;
        case 0x08:
            Label_Local_Tag();
            Read_MPEGVideoDescriptor_MaxGOP();
            break;
        case 0x09:
            Label_Local_Tag();
            Read_MPEGVideoDescriptor_BPictureCount();
            break;
        case 0x0A:
        case 0x0D:
            Label_Local_Tag();
            Read_UInt8(value8, item == 0x0A ? "profile_idc" : "level_idc");
            if (Trace_Active)
                Trace_ElementInfo_Add_String(item == 0x0A ? Build_Avc_Profile_Level_Text(value8, 0, 0)
                                                          : Build_Avc_Profile_Level_Text(0, value8, 0));
            // Profile, level and constraint flags arrive as separate items in no assured order, so
            // each is stored as a plain number under its own temporary name. Zero is not stored.
            if (Is_Element_Usable() && value8 != 0)
                Fill_Descriptor_Info(item == 0x0A ? "Temp_AVC_Profile" : "Temp_AVC_Level", Decimal(value8));
            break;
        case 0x0B:
            Label_Local_Tag();
            Read_UInt32_BE(value32, "Data");
            Trace_ElementInfo_Add_UInt32(value32);
            // Zero is stored here, unlike the average bit rate of item 0x14 below, where it is
            // ignored.
            if (Is_Element_Usable()) Fill_Descriptor_Info("BitRate_Maximum", Decimal(value32));
            break;
        case 0x0C: {
            Label_Local_Tag();
            Read_UInt8(value8, "constraint_sett_flags");
            if (Trace_Active)
                for (int bit = 7; bit >= 0; --bit) {
                    // The highest bit belongs to flag 0, so the number in the name runs against
                    // the bit number: 0x40 has bit 6 set and shows flag 1 as 1.
                    const std::string name = "constraint_sett" + std::to_string(7 - bit) + "_flag";
                    Trace_FieldInfo_Add_String(name + ": " + ((value8 >> bit) & 1 ? "1" : "0"));
                }
            if (Is_Element_Usable() && value8 != 0) Fill_Descriptor_Info("Temp_AVC_constraint_set", Decimal(value8));
            break;
        }
        case 0x0E:
            Label_Local_Tag();
            Read_UInt8(value8, "Data");
            // A byte with three meanings: 0xFF shows nothing, 0 shows No, and every other value
            // shows Yes.
            if (Trace_Active) Trace_ElementInfo_Add_Text(value8 == 0xFF ? "" : value8 ? "Yes" : "No");
            break;
        case 0x0F:
            Label_Local_Tag();
            Read_UInt8(value8, "max_num_ref_frames");
            Trace_ElementInfo_Add_UInt8(value8);
            break;
        case 0x10:
        case 0x11: {
            Label_Local_Tag();
            std::uint8_t constancy = 0, location = 0;
            // The fields of 1, 3 and 4 bits fill one byte exactly, so bit reading ends on a byte
            // border. The reserved bits have to be skipped for that to hold.
            Begin_BitReading();
            Read_Bits_UInt8(1, constancy, "Constancy");
            Read_Bits_UInt8(3, location, "In-band location");
            if (Trace_Active) Trace_ElementInfo_Add_Text(constancy ? "" : "Constant");
            Skip_Bits_UInt8(4, "reserved");
            End_BitReading();
            if (Trace_Active) Trace_ElementInfo_Add_Text(location ? "" : "Constant");
            break;
        }
        case 0x14:
            Label_Local_Tag();
            Read_UInt32_BE(value32, "Data");
            if (Is_Element_Usable() && value32 != 0) Fill_Descriptor_Info("BitRate", Decimal(value32));
            break;
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
}

// The item number sits one byte higher than in the MPEG and AVC labels: four prefix bytes, the
// item byte, then three zero bytes. 0x040106030B000000 is therefore item 0x0B, the component
// sizing.
void File_Mxf::Parse_JPEG2000PictureSubDescriptor() {
    const vosk::Unsigned128* label = Registered_Tag_Label();
    if (label && (label->Low >> 32) == 0x04010603 && (label->Low & 0xFFFFFF) == 0) {
        const auto item = static_cast<std::uint8_t>(label->Low >> 24);
        std::uint16_t value16 = 0;
        std::uint32_t value32 = 0;
        // The label is set once for the whole known range, so the cases below do not set it. A new
        // item number needs both a case and a wider range here.
        if (item >= 0x01 && item <= 0x0D) Label_Local_Tag();
        switch (item) {
        case 0x01:
            Read_UInt16_BE(value16, "Data");
            Trace_ElementInfo_Add_UInt16(value16);
            // Kept as a bare number in the record, and no output field is filled from it here.
            if (Is_Element_Usable()) Current_Descriptor().Jpeg2000_Rsiz = value16;
            break;
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x09:
            Read_UInt32_BE(value32, "Data");
            Trace_ElementInfo_Add_UInt32(value32);
            break;
        case 0x0A:
            Read_UInt16_BE(value16, "Data");
            Trace_ElementInfo_Add_UInt16(value16);
            if (Is_Element_Usable()) Fill_Descriptor_Info("ComponentCount", Decimal(value16));
            break;
        case 0x0B:
            Read_JPEG2000SubDescriptor_PictureComponentSizing();
            break;
        case 0x0C:
        case 0x0D:
            Skip_Bytes(Getter_Bytes_Left(), "Data");
            break;
        default:
            break;
        }
        // Runs for every label of this family, so an unknown item number is stepped over as well
        // before the common handler is called.
        Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
    }
    Parse_InterchangeObject_Tags();
}

// Each batch item is three single bytes, hence the item length of 3: a picture with three
// components has nine bytes after the batch header.
void File_Mxf::Read_JPEG2000SubDescriptor_PictureComponentSizing() {
    const std::uint32_t count = Read_Batch_Header(3);
    if (count == 0 || count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("PictureComponentSize");
        for (const char* name :
             {"Component sample precision", "Horizontal separation of a sample", "Vertical separation of a sample"}) {
            std::uint8_t value = 0;
            Read_UInt8(value, name);
            Trace_ElementInfo_Add_UInt8(value);
        }
        // The inner loop has no early exit, so each pushed element is popped even when a read in
        // it fails.
        Pop_Element();
    }
}

void File_Mxf::Parse_FFV1PictureSubDescriptor() {
    const vosk::Unsigned128* label = Registered_Tag_Label();
    if (label && (label->Low >> 32) == 0x0401060C && (label->Low & 0xFFFFFF) == 0) {
        const auto item = static_cast<std::uint8_t>(label->Low >> 24);
        if (item >= 0x01 && item <= 0x06) Label_Local_Tag();
        switch (item) {
        case 0x01: {
            // Width and height are taken from the record as they stand when this item is met, so
            // picture size items should have been handled before it for the parser to get them.
            const Mxf_Descriptor& descriptor = Current_Descriptor();
            std::unique_ptr<File__Analyze> parser = orbicle::Make_Ffv1_Parser(descriptor.Width, descriptor.Height);
            // Without a parser the configuration record stays unread, and the move to the end of
            // the item below steps over it.
            if (parser) {
                // The parser must be started before it is fed, and both calls use the raw pointer
                // while the local variable still owns the object. Ownership then passes to the
                // record.
                Start_Sub_Parser(parser.get());
                Feed_Config_Record_To_Sub_Parser(parser.get(), Getter_Bytes_Left());
            }
            // The second initialisation item replaces the parser of the first, also when no parser is made.
            Current_Descriptor().Parser = std::move(parser);
            break;
        }
        case 0x02:
            Skip_UInt8("Data");
            break;
        case 0x03:
        case 0x05:
        case 0x06:
            Skip_UInt16_BE("Data");
            break;
        case 0x04:
            Skip_UInt32_BE("Data");
            break;
        default:
            break;
        }
        Element_Read_Offset = std::max(Element_Read_Offset, Element_Data_Size);
    }
    Parse_InterchangeObject_Tags();
}

// ---------------------------------------------------------------------------------------------------------------
// MCA label sub-descriptors (SMPTE ST 377-4) and the MGA sets

void File_Mxf::Parse_MCALabelSubDescriptor_Tags() {
    // All items of this set are known by registered label, so a tag without one can only concern
    // the common handler.
    const vosk::Unsigned128* label = Registered_Tag_Label();
    if (!label) {
        Parse_InterchangeObject_Tags();
        return;
    }
    // A text item stored into one of the record's texts.
    const auto text_item = [this](vosk::WideString Mxf_Descriptor::*field) {
        Label_Local_Tag();
        vosk::WideString text;
        Read_Utf16_Value(text, "Value");
        // A null member pointer means read and trace without storing, as the MCA Content and MCA
        // Use Class items do.
        if (field && Is_Element_Usable()) Current_Descriptor().*field = text;
    };
    // Unlike text_item this does not accept a null pointer, because the field is used without a
    // test.
    const auto uid_item = [this](vosk::Unsigned128 Mxf_Descriptor::*field) {
        Label_Local_Tag();
        vosk::Unsigned128 uid;
        Read_Uuid(uid, "Value");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(uid));
        if (Is_Element_Usable()) Current_Descriptor().*field = uid;
    };
    switch (label->Low) {
    case 0x0103040A00000000: // MCA Channel ID
        Label_Local_Tag();
        // The channel ID is expected to be a 32-bit number. With another length the bytes are
        // skipped, as reading four of them could run past the item or leave a rest.
        if (Current_Item_Length == 4) {
            std::uint32_t value = 0;
            Read_UInt32_BE(value, "Value");
            Trace_ElementInfo_Add_UInt32(value);
        } else {
            Skip_Bytes(Getter_Bytes_Left(), "Data");
        }
        break;
    case 0x0103070101000000: { // MCA Label Dictionary ID
        Label_Local_Tag();
        vosk::Unsigned128 value;
        Read_UL(value, "Value");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(value));
        if (Is_Element_Usable()) Current_Descriptor().MCALabelDictionaryID = value;
        break;
    }
    case 0x0103070102000000:
        text_item(&Mxf_Descriptor::MCATagSymbol);
        break;
    case 0x0103070103000000:
        text_item(&Mxf_Descriptor::MCATagName);
        break;
    case 0x0103070104000000: // Group of Soundfield Groups Link ID
        Label_Local_Tag();
        // An empty item has no batch header to read, so the call is left out.
        if (Current_Item_Length != 0) Read_Uid_Batch_Skipped(16, "Value");
        break;
    case 0x0103070105000000:
        uid_item(&Mxf_Descriptor::MCALinkID);
        break;
    case 0x0103070106000000:
        uid_item(&Mxf_Descriptor::SoundfieldGroupLinkID);
        break;
    case 0x0104010500000000:
        text_item(&Mxf_Descriptor::MCAPartitionKind);
        break;
    case 0x0104010600000000:
        text_item(&Mxf_Descriptor::MCAPartitionNumber);
        break;
    case 0x0105100000000000:
        text_item(&Mxf_Descriptor::MCATitle);
        break;
    case 0x0105110000000000:
        text_item(&Mxf_Descriptor::MCATitleVersion);
        break;
    case 0x0105120000000000:
        text_item(&Mxf_Descriptor::MCATitleSubVersion);
        break;
    case 0x0105130000000000:
        text_item(&Mxf_Descriptor::MCAEpisode);
        break;
    case 0x0302010220000000:
        text_item(&Mxf_Descriptor::MCAAudioContentKind);
        break;
    case 0x0302010221000000:
        text_item(&Mxf_Descriptor::MCAAudioElementKind);
        break;
    case 0x0302010222000000: // MCA Content
    case 0x0302010223000000: // MCA Use Class
        text_item(nullptr);
        break;
    case 0x0301010203150000: { // RFC 5646 spoken language, sometimes with a redundant length in front
        Label_Local_Tag();
        // The prefix is recognised when the first four bytes equal the length of the rest. Nine
        // bytes starting with 00 00 00 05 hold a five-letter tag such as en-US, and five are read
        // as text. Without the prefix the first letters form a huge number that does not match.
        std::uint64_t length = Getter_Bytes_Left();
        // Guards both the four-byte look-ahead and the subtraction below, which would wrap for a
        // shorter item. A two-letter code such as en goes straight to the text read.
        if (length >= 4) {
            std::uint32_t size = 0;
            // Looks without moving the read position, so the bytes are still there as text when
            // they turn out not to be a length.
            Peek_UInt32_BE(size);
            if (size == length - 4) {
                Skip_UInt32_BE("Value size");
                length -= 4;
            }
        }
        vosk::WideString text;
        Read_Text_UTF8(length, text, "Value");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
        if (Is_Element_Usable()) Fill_Descriptor_Info("Language", text);
        break;
    }
    default:
        break;
    }
    Parse_InterchangeObject_Tags();
}

// The type is applied after the item has been handled, so Apply_Descriptor_Type sees the instance
// UID as this item has left it. The handlers of the more specific labels follow the same order.
void File_Mxf::Parse_MCALabelSubDescriptor() {
    Parse_MCALabelSubDescriptor_Tags();
    Apply_Descriptor_Type(9);
}

// Calls the tag reader and not Parse_MCALabelSubDescriptor, which would apply type 9 first. As the
// first type stays, type 10 would then be refused once the record is known.
void File_Mxf::Parse_AudioChannelLabelSubDescriptor_Tag() {
    Parse_MCALabelSubDescriptor_Tags();
    Apply_Descriptor_Type(10);
}

void File_Mxf::Parse_SoundfieldGroupLabelSubDescriptor() {
    Parse_MCALabelSubDescriptor_Tags();
    Apply_Descriptor_Type(11);
}

void File_Mxf::Parse_GroupOfSoundfieldGroupsLabelSubDescriptor() {
    Parse_MCALabelSubDescriptor_Tags();
    Apply_Descriptor_Type(12);
}

// Block alignment and average byte rate are the same values as in the PCM descriptor under other
// labels, so the PCM readers are reused and fill the same record fields.
void File_Mxf::Parse_MGASoundEssenceDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case Low_Sub_Descriptors:
            Label_Local_Tag();
            Read_SubDescriptors_Array();
            break;
        case 0x0402030401000000:
            Label_Local_Tag();
            Read_WAVEPCMDescriptor_BlockAlign();
            break;
        case 0x0402030402000000:
            Label_Local_Tag();
            Read_WAVEPCMDescriptor_AvgBps();
            break;
        case 0x0402030403000000: {
            Label_Local_Tag();
            std::uint8_t value = 0;
            Read_UInt8(value, "Data");
            Trace_ElementInfo_Add_UInt8(value);
            break;
        }
        default:
            break;
        }
    }
    Parse_GenericSoundEssenceDescriptor();
}

// Steps over its own items for the trace and keeps nothing of them.
void File_Mxf::Parse_MGAAudioMetadataSubDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case 0x0402030501000000:
            Label_Local_Tag();
            Skip_Uuid("UUID");
            break;
        case 0x0402030502000000:
        case 0x0402030503000000:
            Label_Local_Tag();
            Skip_UInt8("Data");
            break;
        case 0x0402030504000000:
            Label_Local_Tag();
            Read_Uid_Batch_Skipped(16, "UUID");
            break;
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_MGASoundfieldGroupLabelSubDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label(); label && label->Low == 0x0402030601000000) {
        Label_Local_Tag();
        Skip_Uuid("UUID");
    }
    // This call also applies the type, so an MGA soundfield group gets type 9 unless its record is
    // already typed.
    Parse_MCALabelSubDescriptor();
}

// ---------------------------------------------------------------------------------------------------------------
// ADM (SMPTE ST 2131), S-ADM, RIFF chunk and IAB sets

void File_Mxf::Read_Adm_Profile_Labels() {
    // Serves both the ADM and the S-ADM sub-descriptors. The labels go into a local set first,
    // which removes repeats and puts them in the order of Mxf_Uid_Less.
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    std::set<vosk::Unsigned128, Mxf_Uid_Less> labels;
    for (std::uint32_t i = 0; i < count && Is_Element_Usable(); ++i) {
        vosk::Unsigned128 label;
        Read_Uuid(label, "UUID");
        // A label cut off by the end of the data is dropped, while the complete ones before it are
        // still stored.
        if (!Is_Element_Usable()) break;
        if (Trace_Active) {
            const vosk::WideString name = Get_Mxf_UL_Name(label);
            Trace_FieldInfo_Add_WideString(name);
            Trace_ElementInfo_Add_WideString(name);
        }
        labels.insert(label);
    }
    // Replaces the former labels of this set as a whole. A count of 0 stores an empty set, while
    // the early return above leaves the old entry in place. The key is the instance UID known at
    // this moment, so that item has to come before this one.
    Adm_Profile_Labels[Current_InstanceUID] = std::move(labels);
}

void File_Mxf::Read_Adm_Channel_Mappings() {
    std::vector<vosk::Unsigned128>& mappings = Current_Descriptor().Adm_Channel_Mappings;
    // Cleared before the batch header is read, so the list ends up empty when the header is
    // unusable, and a repeated item replaces the references instead of adding to them.
    mappings.clear();
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 reference;
        Read_Uuid(reference, "UUID");
        if (!Is_Element_Usable()) break;
        // Keeps the references in file order and with repeats, unlike the profile labels, which
        // are held in a sorted set.
        Current_Descriptor().Adm_Channel_Mappings.push_back(reference);
    }
}

void File_Mxf::Parse_AdmAudioMetadataSubDescriptor_Tag() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        if (label->Low == 0x0402030A01000000) {
            Label_Local_Tag();
            Skip_UInt32_BE("Data");
        } else if (label->Low == 0x0402030A02000000) {
            Label_Local_Tag();
            Read_Adm_Profile_Labels();
        }
    }
    Parse_InterchangeObject_Tags();
    Apply_Descriptor_Type(16);
}

void File_Mxf::Parse_AdmChnaSubDescriptor_Tag() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case 0x0402030901000000:
        case 0x0402030902000000:
            Label_Local_Tag();
            Skip_UInt16_BE("Data");
            break;
        case 0x0402030903000000:
            Label_Local_Tag();
            Read_Adm_Channel_Mappings();
            break;
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
    Apply_Descriptor_Type(17);
}

void File_Mxf::Parse_AdmChannelMapping_Tag() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case 0x0402030904000000: {
            Label_Local_Tag();
            std::uint32_t value = 0;
            Read_UInt32_BE(value, "Data");
            Trace_ElementInfo_Add_UInt32(value);
            break;
        }
        case 0x0402030905000000: {
            Label_Local_Tag();
            vosk::WideString text;
            Read_Utf16_Value(text, "Data");
            break;
        }
        case 0x0402030906000000:
        case 0x0402030907000000:
            Label_Local_Tag();
            // Rounded down to an even length, as in Read_Utf16_Value, so an odd last byte is not
            // taken for part of a character.
            Skip_Text_UTF16BE(Getter_Bytes_Left() & ~std::uint64_t(1), "Data");
            break;
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
    Apply_Descriptor_Type(18);
}

void File_Mxf::Parse_AdmSoundfieldGroupLabelSubDescriptor_Tag() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case 0x0402030B01000000:
            Label_Local_Tag();
            Skip_UInt32_BE("Data");
            break;
        case 0x0402030B02000000:
        case 0x0402030B03000000:
        case 0x0402030B04000000:
            Label_Local_Tag();
            Skip_Text_UTF16BE(Getter_Bytes_Left() & ~std::uint64_t(1), "Data");
            break;
        default:
            break;
        }
    }
    // The tag reader is called directly because Parse_MCALabelSubDescriptor would apply type 9,
    // and a typed record would no longer accept type 13.
    Parse_MCALabelSubDescriptor_Tags();
    Apply_Descriptor_Type(13);
}

// Shares the profile label reader with the ADM set, but gives its record no type.
void File_Mxf::Parse_SADMAudioMetadataSubDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        if (label->Low == 0x0402030701000000) {
            Label_Local_Tag();
            Skip_Uuid("UUID");
        } else if (label->Low == 0x0402030702000000) {
            Label_Local_Tag();
            Read_Adm_Profile_Labels();
        }
    }
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_RIFFChunkDefinitionSubDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label()) {
        switch (label->Low) {
        case 0x0402030801000000: {
            Label_Local_Tag();
            std::uint32_t id = 0;
            Read_UInt32_BE(id, "Data");
            Trace_ElementInfo_Add_UInt32(id);
            if (Is_Element_Usable()) {
                // Registers the stream ID as wanted for the whole file and also keeps it in the
                // record, so that the stream can be matched to this chunk definition. The chunk ID
                // comes as an item of its own and is stored beside it.
                Wanted_Generic_Stream_SIDs.insert(id);
                Current_Descriptor().Generic_Stream_ID = id;
            }
            break;
        }
        case 0x0402030802000000: {
            Label_Local_Tag();
            std::uint32_t code = 0;
            Read_CharCode4(code, "Data");
            if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Code4(code));
            if (Is_Element_Usable()) Current_Descriptor().Riff_Chunk_ID = code;
            break;
        }
        case 0x0402030803000000:
            Label_Local_Tag();
            Skip_Uuid("UUID");
            break;
        case 0x0402030804000000:
            Label_Local_Tag();
            // The item is taken as five 32-bit words, 20 bytes in all.
            for (int i = 0; i < 5; ++i)
                Skip_UInt32_BE("Data");
            break;
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
    Apply_Descriptor_Type(14);
}

void File_Mxf::Parse_RIFFChunkReferencesSubDescriptor() {
    if (const vosk::Unsigned128* label = Registered_Tag_Label(); label && label->Low == 0x0402030806000000) {
        Label_Local_Tag();
        // The references are 32-bit numbers here, hence the item length of 4 in place of the 16
        // used for UIDs.
        Read_Uid_Batch_Skipped(4, "Data");
    }
    Parse_InterchangeObject_Tags();
    Apply_Descriptor_Type(15);
}

// ---------------------------------------------------------------------------------------------------------------
// HDR metadata track sub-descriptors and the mastering display

void File_Mxf::Parse_Hdr_Track_Sub_Descriptor(bool phdr) {
    const vosk::Unsigned128* label = Registered_Tag_Label();
    // The two kinds of track use the same item numbers under different label families, so one
    // method serves both. The last byte of Low is the item: 0x0E09060701010105 is item 0x05 of the
    // PHDR family.
    const std::uint64_t family = phdr ? 0x0E09060701010100 : 0x0E23060701010100;
    if (label && (label->Low & ~std::uint64_t(0xFF)) == family) {
        const auto item = static_cast<std::uint8_t>(label->Low);
        switch (item) {
        case 0x04: {
            Label_Local_Tag();
            vosk::Unsigned128 value;
            if (phdr) {
                Read_Uuid(value, "Value");
                char hex[17];
                // The CodecID is the lower half of the label, written as 16 hex digits with
                // leading zeros, which with the null fills the buffer of 17.
                std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(value.Low));
                vosk::WideString codec;
                codec.Decode_Utf8(hex);
                Fill_Descriptor_Info("CodecID", codec);
            } else {
                Read_UL(value, "Data");
            }
            if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Uuid(value));
            break;
        }
        case 0x05: {
            Label_Local_Tag();
            // Taken before the read, so it is the file position of the first byte of the ID and
            // not of what follows it.
            const std::uint64_t offset = Position_In_File();
            std::uint32_t id = 0;
            Read_UInt32_BE(id, "Data");
            Trace_ElementInfo_Add_UInt32(id);
            if (!Is_Element_Usable()) break;
            Mxf_Descriptor& descriptor = Current_Descriptor();
            // The first ID read stays, and its offset is stored together with it so that the two
            // belong to the same item. The general track link is set for PHDR alone; the metadata
            // link below is set for both kinds.
            if (phdr && descriptor.LinkedTrackID == Unset32) {
                descriptor.LinkedTrackID = id;
                descriptor.LinkedTrackID_Offset = static_cast<std::int64_t>(offset);
            }
            // The kind is stored together with the ID, so a later sub-descriptor of the other kind
            // cannot change one without the other.
            if (descriptor.Metadata_LinkedTrackID == Unset32) {
                descriptor.Metadata_LinkedTrackID = id;
                descriptor.Metadata_LinkedTrackID_Offset = static_cast<std::int64_t>(offset);
                descriptor.Metadata_Kind = phdr ? "PHDR" : "HDR Vivid";
            }
            break;
        }
        case 0x06: {
            Label_Local_Tag();
            std::uint32_t sid = 0;
            Read_UInt32_BE(sid, "Data");
            Trace_ElementInfo_Add_UInt32(sid);
            // The stream ID is requested for PHDR alone; for HDR Vivid it is just traced.
            if (phdr && Is_Element_Usable()) Wanted_Generic_Stream_SIDs.insert(sid);
            break;
        }
        default:
            break;
        }
    }
    Parse_InterchangeObject_Tags();
    // PHDR metadata counts as a stream of its own, while an HDR Vivid record is left uncounted.
    if (phdr) Count_Described_Stream(StreamKind::Other);
}

void File_Mxf::Parse_PHDRMetadataTrackSubDescriptor() {
    Parse_Hdr_Track_Sub_Descriptor(true);
}

void File_Mxf::Parse_HDRVividTrackSubDescriptor() {
    Parse_Hdr_Track_Sub_Descriptor(false);
}

// Reads three x and y pairs for the primaries, or one pair for the white point, and joins the raw
// numbers with semicolons without scaling them. A white point of 15635 and 16450 gives
// "15635;16450".
void File_Mxf::Read_Mastering_Display_Values(bool primaries) {
    std::string text;
    const unsigned count = primaries ? 6 : 2;
    for (unsigned i = 0; i < count; ++i) {
        std::uint16_t value = 0;
        Read_UInt16_BE(value, primaries ? (i % 2 ? "display_primaries_y" : "display_primaries_x")
                                        : (i % 2 ? "white_point_y" : "white_point_x"));
        if (!text.empty()) text += ';';
        text += std::to_string(value);
    }
    // Tested once after the loop: if the item was too short, the whole text is dropped and no
    // partial list is filled.
    if (!Is_Element_Usable()) return;
    vosk::WideString value;
    value.Decode_Utf8(text);
    Fill_Descriptor_Info(primaries ? "MasteringDisplay_Primaries" : "MasteringDisplay_WhitePointChromaticity", value);
}

} // namespace orbicle
