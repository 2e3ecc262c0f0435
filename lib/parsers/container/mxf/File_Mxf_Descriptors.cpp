// Descriptors: the generic and file descriptor fields, the picture descriptor, the CDCI descriptor, the small sets
// read with them, and the caption-probe pass.
//
// Every descriptor set becomes one Mxf_Descriptor record under its InstanceUID (items read before the InstanceUID
// item sit under the all-zero key until Read_InstanceUID moves them). The picture handler takes the generic
// picture tags (SMPTE ST 377-1), then passes every item to the file-descriptor tags, which pass it
// on to the interchange-object tags.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include "config/Analysis_Config.h"
#include "parsers/shared/Stream_Parsers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbicle {

namespace {

// File descriptor tags (SMPTE ST 377-1).
constexpr std::uint16_t Tag_SampleRate = 0x3001;
constexpr std::uint16_t Tag_ContainerDuration = 0x3002;
constexpr std::uint16_t Tag_EssenceContainer = 0x3004;
constexpr std::uint16_t Tag_Codec = 0x3005;
constexpr std::uint16_t Tag_LinkedTrackID = 0x3006;

// Essence container labels of the generic container (SMPTE ST 379-2): byte 13 is the mapping kind, byte 14 the
// mapping's own byte. JPEG 2000 pictures (SMPTE ST 422) keep the latter: it tells how the frame is laid out.
constexpr std::uint8_t Mapping_Byte_Jpeg2000 = 0x0C;

// Mastering display items of the picture descriptor (SMPTE ST 2067-21), by label bytes 8-15.
constexpr std::uint64_t Low_Mastering_Primaries = 0x0420040101010000;
constexpr std::uint64_t Low_Mastering_White_Point = 0x0420040101020000;
constexpr std::uint64_t Low_Mastering_Luminance_Max = 0x0420040101030000;
constexpr std::uint64_t Low_Mastering_Luminance_Min = 0x0420040101040000;

// Label bytes 0-4 of the SMPTE element register (06.0E.2B.34.01).
constexpr std::uint64_t Element_Register_Prefix = 0x060E2B3401;

// The item family (06.0E.2B.34.01.01.01) of single items such as the Package Marker Object.

// The first edition with the active format in bits 6-3 of its byte (SMPTE ST 377-1:2009); earlier files put it in
// bits 4-1.
constexpr double Afd_New_Layout_Version = 1.3;

// Bytes a partition walk of the caption probe asks the reader to hold, and the duration taken when nothing else
// gives one.
constexpr std::uint64_t Probe_Partition_Buffer = 65536;
constexpr double Probe_Default_Duration = 3000;
constexpr std::int32_t Generic_Duration = 26;

// Frame lines from field lines; a value whose double does not fit stays as it is.
std::uint32_t Double_Lines(std::uint32_t lines) {
    return lines < 0x80000000u ? lines * 2 : lines;
}

// FrameLayout (SMPTE ST 377-1): separated fields, segmented frames and the value 255 give interlaced
// pictures whose heights count field lines.
bool Is_Interlaced_Layout(std::uint8_t layout) {
    return layout == 1 || layout == 4 || layout == 255;
}

const char* Frame_Layout_Name(std::uint8_t layout) {
    switch (layout) {
    case 0:
        return "Full frame";
    case 1:
        return "Separated fields";
    case 2:
        return "Single field";
    case 3:
        return "Mixed fields";
    case 4:
        return "Segmented frame";
    default:
        return "";
    }
}

// Active format codes (SMPTE ST 2016-1); null for codes without a name.
const char* Active_Format_Name(std::uint8_t code) {
    switch (code) {
    case 2:
    case 3:
        return "Not recommended";
    case 4:
        return "Aspect ratio greater than 16:9";
    case 8:
        return "4:3 full frame image / 16:9 full frame image";
    case 9:
        return "4:3 full frame image / 4:3 pillarbox image";
    case 10:
        return "16:9 letterbox image / 16:9 full frame image";
    case 11:
        return "14:9 letterbox image / 14:9 pillarbox image";
    case 13:
        return "4:3 full frame image, alternative 14:9 center / 4:3 pillarbox image, alternative 14:9 center";
    case 14:
        return "16:9 letterbox image, alternative 14:9 center / 16:9 full frame image, alternative 14:9 center";
    case 15:
        return "16:9 letterbox image, alternative 4:3 center / 16:9 full frame image, alternative 4:3 center";
    default:
        return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// File descriptor tags and the information store

void File_Mxf::Parse_FileDescriptor_Tags() {
    Element_Is_FileDescriptor = true;
    switch (Current_Local_Tag) {
    case Tag_SampleRate: {
        Label_Local_Tag();
        Mxf_Descriptor& descriptor = Current_Descriptor();
        Read_Rational(descriptor.SampleRate);
        Trace_ElementInfo_Add_Float64(descriptor.SampleRate);
        if (descriptor.SampleRate != 0 && descriptor.ContainerDuration != -1)
            Fill_Descriptor_Info(
                "Duration", vosk::WideString().Format_Float64(
                                static_cast<double>(descriptor.ContainerDuration) / descriptor.SampleRate * 1000, 0));
        break;
    }
    case Tag_ContainerDuration:
        Label_Local_Tag();
        Read_FileDescriptor_ContainerDuration();
        break;
    case Tag_EssenceContainer:
        Label_Local_Tag();
        Read_FileDescriptor_EssenceContainer();
        break;
    case Tag_Codec: {
        Label_Local_Tag();
        vosk::Unsigned128 codec;
        Read_UL(codec, "UUID");
        break;
    }
    case Tag_LinkedTrackID: {
        Label_Local_Tag();
        const std::uint64_t offset = Position_In_File();
        std::uint32_t track_id = 0;
        Read_UInt32_BE(track_id, "Data");
        Trace_ElementInfo_Add_UInt32(track_id);
        if (!Is_Element_Usable()) break;
        Mxf_Descriptor& descriptor = Current_Descriptor();
        // A descriptor read again in a later partition keeps the link it was first read with.
        if (descriptor.LinkedTrackID == Unset32) {
            descriptor.LinkedTrackID = track_id;
            descriptor.LinkedTrackID_Offset = static_cast<std::int64_t>(offset);
        }
        break;
    }
    case 0x2F01:
        Label_Local_Tag();
        Read_GenericDescriptor_Locators();
        break;
    default:
        break;
    }
    // The generic-descriptor level: its Locators item (2F01h), then every item goes to the interchange-object
    // tags.
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Read_FileDescriptor_ContainerDuration() {
    std::uint64_t duration = 0;
    Read_UInt64_BE(duration, "Data");
    Trace_ElementInfo_Add_UInt64(duration);
    if (!Is_Element_Usable() || duration == 0) return;
    Mxf_Descriptor& descriptor = Current_Descriptor();
    descriptor.ContainerDuration = static_cast<std::int64_t>(duration);
    // Written in place, also in the footer: the last duration read is the one shown.
    if (descriptor.SampleRate != 0)
        descriptor.Infos["Duration"] =
            vosk::WideString().Format_Float64(static_cast<double>(duration) / descriptor.SampleRate * 1000, 0);
}

void File_Mxf::Read_FileDescriptor_EssenceContainer() {
    vosk::Unsigned128 label;
    Read_UL(label, "EssenceContainer", Get_Mxf_Container_Label_Name);
    if (!Is_Element_Usable()) return;
    Current_Descriptor().EssenceContainer = label;
    Fill_Descriptor_Info("Format_Settings_Wrapping", Get_Mxf_Wrapping_Name(label));

    // Frame-wrapped essence is handed over element by element: each element is held whole.
    Mxf_Descriptor& descriptor = Current_Descriptor();
    if (!Payload_Must_Be_Whole) {
        const auto wrapping = descriptor.Infos.find("Format_Settings_Wrapping");
        if (wrapping != descriptor.Infos.end() && wrapping->second.find(u"Frame") != vosk::WideString::npos)
            Payload_Must_Be_Whole = true;
    }
    if (static_cast<std::uint8_t>(label.Low >> 16) == Mapping_Byte_Jpeg2000)
        descriptor.Jpeg2000_Layout = static_cast<std::uint8_t>(label.Low >> 8);
}

void File_Mxf::Store_Descriptor_Info(const std::string& name, const vosk::WideString& value) {
    std::map<std::string, vosk::WideString>& infos = Current_Descriptor().Infos;
    if (!In_Footer_Partition || Current_InstanceUID.Is_Zero()) {
        infos[name] = value;
        return;
    }
    // The footer repeats the header's descriptors: a value that changed is shown beside the first one.
    const auto found = infos.find(name);
    if (found == infos.end())
        infos.emplace(name, value);
    else if (found->second != value)
        infos[name + "_Footer"] = value;
}

bool File_Mxf::Normalize_Descriptor_SampleRates() {
    // A single sound stream without a byte rate gets one from its sampling rate.
    if (Mxf_Descriptor* single = Find_Single_Stream_Descriptor();
        single && single->StreamKind == StreamKind::Audio && single->AverageBytesPerSecond == Unset32) {
        const auto sampling = single->Infos.find("SamplingRate");
        if (sampling != single->Infos.end()) {
            const std::uint32_t rate = sampling->second.Parse_Int32u();
            if (single->BlockAlign != 0xFFFF)
                single->AverageBytesPerSecond = rate * single->BlockAlign;
            else if (single->QuantizationBits != Unset32)
                single->AverageBytesPerSecond = (rate * single->QuantizationBits) >> 3;
        }
    }

    // A descriptor rate above 1000 is a sampling rate, not an edit rate: the smallest track edit rate replaces it,
    // and the tracks edited at the sampling rate follow.
    bool changed = false;
    for (auto& [uid, descriptor] : Descriptors) {
        if (!(descriptor.SampleRate > 1000)) continue;
        double rate = 0;
        for (const auto& [track_uid, track] : Tracks)
            if (track.EditRate != 0 && (rate == 0 || track.EditRate < rate)) rate = track.EditRate;
        if (rate == 0 || rate > 1000) rate = Demux_Rate;
        descriptor.SampleRate = rate;
        for (auto& [track_uid, track] : Tracks)
            if (track.EditRate > rate) {
                track.EditRate_Before_Normalisation = track.EditRate;
                track.EditRate = rate;
            }
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------------------------
// Picture descriptor (SMPTE ST 377-1)

void File_Mxf::Parse_GenericPictureEssenceDescriptor() {
    const std::uint16_t tag = Current_Local_Tag;
    if (tag >= 0x3201 && tag <= 0x321A) Label_Local_Tag();

    // A 32-bit or 8-bit value, traced; false when it cannot be used.
    const auto read32 = [this](std::uint32_t& value) {
        Read_UInt32_BE(value, "Data");
        Trace_ElementInfo_Add_UInt32(value);
        return Is_Element_Usable();
    };
    const auto read8 = [this](std::uint8_t& value) {
        Read_UInt8(value, "Data");
        Trace_ElementInfo_Add_UInt8(value);
        return Is_Element_Usable();
    };

    std::uint32_t value32 = 0;
    std::uint8_t value8 = 0;
    switch (tag) {
    case 0x3201:
        Read_GenericPictureEssenceDescriptor_PictureEssenceCoding();
        break;
    case 0x3202: // StoredHeight
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            if (descriptor.Height == Unset32)
                descriptor.Height = descriptor.Has_Interlaced_ScanType() ? Double_Lines(value32) : value32;
        }
        break;
    case 0x3203: // StoredWidth
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            if (descriptor.Width == Unset32) descriptor.Width = value32;
        }
        break;
    case 0x3204: // SampledHeight
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            descriptor.Height = descriptor.Has_Interlaced_ScanType() ? Double_Lines(value32) : value32;
        }
        break;
    case 0x3205: // SampledWidth
        if (read32(value32)) Current_Descriptor().Width = value32;
        break;
    case 0x3208: // DisplayHeight
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            descriptor.Height_Display = descriptor.Has_Interlaced_ScanType() ? Double_Lines(value32) : value32;
        }
        break;
    case 0x3209: // DisplayWidth
        if (read32(value32)) Current_Descriptor().Width_Display = value32;
        break;
    case 0x320A: // DisplayXOffset
        if (read32(value32)) Current_Descriptor().Width_Display_Offset = value32;
        break;
    case 0x320B: // DisplayYOffset
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            descriptor.Height_Display_Offset = descriptor.Has_Interlaced_ScanType() ? Double_Lines(value32) : value32;
        }
        break;
    case 0x320C:
        Read_GenericPictureEssenceDescriptor_FrameLayout();
        break;
    case 0x320D:
        Read_GenericPictureEssenceDescriptor_VideoLineMap();
        break;
    case 0x320E: { // AspectRatio
        double ratio = 0;
        Read_Rational(ratio);
        if (Is_Element_Usable() && ratio != 0) {
            Current_Descriptor().AspectRatio = ratio;
            Fill_Descriptor_Info("DisplayAspectRatio", vosk::WideString().Format_Float64(ratio, 3));
        }
        break;
    }
    case 0x3210:
        Read_GenericPictureEssenceDescriptor_TransferCharacteristic();
        break;
    case 0x3212: // FieldDominance
        if (read8(value8)) Current_Descriptor().FieldDominance = value8;
        break;
    case 0x3218:
        Read_GenericPictureEssenceDescriptor_ActiveFormatDescriptor();
        break;
    case 0x3219: { // ColorPrimaries
        vosk::Unsigned128 label;
        Read_UL(label, "Data", Get_Mxf_Primaries_Label_Name);
        if (Is_Element_Usable()) Fill_Descriptor_Info("colour_primaries", Get_Mxf_Primaries_Label_Name(label));
        break;
    }
    case 0x321A: { // CodingEquations
        vosk::Unsigned128 label;
        Read_UL(label, "Data", Get_Mxf_CodingEquations_Label_Name);
        if (Is_Element_Usable()) Fill_Descriptor_Info("matrix_coefficients", Get_Mxf_CodingEquations_Label_Name(label));
        break;
    }
    // Traced only: SampledXOffset, SampledYOffset, ImageAlignmentOffset, ImageStartOffset, ImageEndOffset,
    // StoredF2Offset, DisplayF2Offset; AlphaTransparency, SignalStandard.
    case 0x3206:
    case 0x3207:
    case 0x3211:
    case 0x3213:
    case 0x3214:
    case 0x3216:
    case 0x3217:
        read32(value32);
        break;
    case 0x320F:
    case 0x3215:
        read8(value8);
        break;
    default:
        Read_Mastering_Display_Item();
        break;
    }

    Parse_FileDescriptor_Tags();

    // A picture descriptor describes a stream to parse, counted once at its first item.
    Mxf_Descriptor& descriptor = Current_Descriptor();
    if (descriptor.StreamKind == StreamKind::None) {
        descriptor.StreamKind = StreamKind::Video;
        Streams_To_Parse = std::max<std::int64_t>(Streams_To_Parse, 0) + 1;
    }
}

// Mastering display items come with dynamic tags: they are known by their primer label.
void File_Mxf::Read_Mastering_Display_Item() {
    const auto entry = Primer_Map.find(Current_Local_Tag);
    if (entry == Primer_Map.end()) return;
    const vosk::Unsigned128& label = entry->second;
    if ((label.High >> 24) != Element_Register_Prefix) return;
    const std::uint64_t low = label.Low;
    if (low != Low_Mastering_Primaries && low != Low_Mastering_White_Point && low != Low_Mastering_Luminance_Max &&
        low != Low_Mastering_Luminance_Min)
        return;

    Label_Local_Tag();
    if (low == Low_Mastering_Luminance_Max || low == Low_Mastering_Luminance_Min) {
        std::uint32_t luminance = 0;
        Read_UInt32_BE(luminance, "Data");
        Trace_ElementInfo_Add_UInt32(luminance);
        if (Is_Element_Usable())
            Fill_Descriptor_Info(low == Low_Mastering_Luminance_Max ? "MasteringDisplay_Luminance_Max"
                                                                    : "MasteringDisplay_Luminance_Min",
                                 Decimal(luminance));
    }
    if (low == Low_Mastering_Primaries || low == Low_Mastering_White_Point)
        Read_Mastering_Display_Values(low == Low_Mastering_Primaries);
    // The item ends here whatever was read.
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
}

void File_Mxf::Read_GenericPictureEssenceDescriptor_PictureEssenceCoding() {
    vosk::Unsigned128 label;
    Read_UL(label, "Data", Get_Mxf_Coding_Label_Name);
    if (!Is_Element_Usable()) return;
    Mxf_Descriptor& descriptor = Current_Descriptor();
    descriptor.EssenceCompression = label;
    descriptor.StreamKind = StreamKind::Video;
    Fill_Descriptor_Info("Format", Get_Mxf_Coding_Label_Name(label));
    Fill_Descriptor_Info("Format_Version", Get_Mxf_Coding_Version_Name(label));
    Fill_Descriptor_Info("Format_Profile", Get_Mxf_Coding_Profile_Name(label));
}

void File_Mxf::Read_GenericPictureEssenceDescriptor_FrameLayout() {
    std::uint8_t layout = 0;
    Read_UInt8(layout, "Data");
    Trace_ElementInfo_Add_UInt8(layout);
    if (Trace_Active) {
        Trace_FieldInfo_Add_Text(Frame_Layout_Name(layout));
        Trace_ElementInfo_Add_Text(Frame_Layout_Name(layout));
    }
    if (!Is_Element_Usable()) return;

    Mxf_Descriptor& descriptor = Current_Descriptor();
    descriptor.Frame_Layout = layout;
    const bool interlaced = Is_Interlaced_Layout(layout);
    if (descriptor.ScanType.empty() && interlaced) {
        // Heights read before the layout counted field lines.
        for (std::uint32_t* height :
             {&descriptor.Height, &descriptor.Height_Display, &descriptor.Height_Display_Offset})
            if (*height != Unset32) *height = Double_Lines(*height);
    }
    // The footer does not change the scan type the header gave.
    if (!descriptor.ScanType.empty() && In_Footer_Partition) return;
    descriptor.ScanType = interlaced ? u"Interlaced" : u"Progressive";
}

void File_Mxf::Read_GenericPictureEssenceDescriptor_VideoLineMap() {
    const std::uint32_t count = Read_Batch_Header();
    if (count == 0xFFFFFFFF) return;
    std::uint64_t sum = 0;
    bool has_zero = false;
    // Read_Batch_Header checked that the entries fit in the item.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t line = 0;
        Read_UInt32_BE(line, "VideoLineMapEntry");
        Trace_ElementInfo_Add_UInt32(line);
        sum += line;
        if (line == 0) has_zero = true;
    }
    // Two fields whose first lines are an odd number of lines apart start with the top field.
    if (Is_Element_Usable() && count == 2 && !has_zero) Current_Descriptor().Field_Order = (sum & 1) ? 1 : 2;
}

void File_Mxf::Read_GenericPictureEssenceDescriptor_ActiveFormatDescriptor() {
    const double version = Query_Field_By_Name(StreamKind::General, 0, "Format_Version").Parse_Float64();
    bool new_layout = !(version < Afd_New_Layout_Version);
    if (!new_layout && Element_Read_Offset < Element_Data_Size && Getter_Bytes_Left() != 0)
        new_layout = (Getter_Position()[0] & 0x60) != 0; // bits that the old layout leaves clear

    std::uint8_t code = 0;
    Begin_BitReading();
    if (new_layout) {
        Skip_Bits_UInt8(1, "Reserved");
        Read_Bits_UInt8(4, code, "Data");
        Skip_Bits_UInt8(1, "AR");
        Skip_Bits_UInt8(2, "Reserved");
    } else {
        Skip_Bits_UInt8(3, "Reserved");
        Read_Bits_UInt8(4, code, "Data");
        Skip_Bits_UInt8(1, "AR");
    }
    End_BitReading();
    if (Trace_Active)
        if (const char* name = Active_Format_Name(code)) Trace_ElementInfo_Add_Text(name);
    if (Is_Element_Usable()) Current_Descriptor().ActiveFormat = code;
}

void File_Mxf::Read_GenericPictureEssenceDescriptor_TransferCharacteristic() {
    vosk::Unsigned128 label;
    Read_UL(label, "Data");
    const std::string name = Get_Mxf_Transfer_Label_Name(label.Low);
    Trace_ElementInfo_Add_String(name);
    if (Is_Element_Usable()) {
        vosk::WideString text;
        text.Decode_Utf8(name);
        Fill_Descriptor_Info("transfer_characteristics", text);
    }
}

void File_Mxf::Read_MPEGVideoDescriptor_BPictureCount() {
    std::uint16_t count = 0;
    Read_UInt16_BE(count, "Data");
    Trace_ElementInfo_Add_UInt16(count);
    if (Is_Element_Usable()) Current_Descriptor().Has_B_Pictures = count != 0;
}

void File_Mxf::Read_MPEGVideoDescriptor_MaxGOP() {
    std::uint16_t gop = 0;
    Read_UInt16_BE(gop, "Data");
    Trace_ElementInfo_Add_UInt16(gop);
    if (Is_Element_Usable() && gop == 1) Current_Descriptor().Infos["Format_Settings_GOP"] = u"N=1";
}

// ---------------------------------------------------------------------------------------------------------------
// CDCI descriptor (SMPTE ST 377-1), small sets and the bit rate of the MPEG descriptors

void File_Mxf::Parse_CDCIDescriptor_Tag() {
    const auto read32 = [this](std::uint32_t& value) {
        Label_Local_Tag();
        Read_UInt32_BE(value, "Data");
        Trace_ElementInfo_Add_UInt32(value);
        return Is_Element_Usable();
    };
    // Reference levels and the colour range are kept as first read; the colour range follows what is known.
    const auto keep_level = [this](std::uint32_t Mxf_Descriptor::*field, std::uint32_t value) {
        Mxf_Descriptor& descriptor = Current_Descriptor();
        if (descriptor.*field == Unset32) descriptor.*field = value;
        Deduce_Colour_Range(&Current_Descriptor(), false, 0);
    };

    std::uint32_t value32 = 0;
    std::uint16_t value16 = 0;
    std::uint8_t value8 = 0;
    switch (Current_Local_Tag) {
    case 0x3301: // Component Depth
        if (read32(value32) && value32 != 0) Fill_Descriptor_Info("BitDepth", Decimal(value32));
        break;
    case 0x3302: // Horizontal Subsampling
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            descriptor.HorizontalSubsampling = value32;
            Set_Chroma_Subsampling(descriptor);
        }
        break;
    case 0x3308: // Vertical Subsampling
        if (read32(value32)) {
            Mxf_Descriptor& descriptor = Current_Descriptor();
            descriptor.VerticalSubsampling = value32;
            Set_Chroma_Subsampling(descriptor);
        }
        break;
    case 0x3304: // Black Ref Level
        if (read32(value32)) keep_level(&Mxf_Descriptor::BlackRefLevel, value32);
        break;
    case 0x3305: // White Ref Level
        if (read32(value32)) keep_level(&Mxf_Descriptor::WhiteRefLevel, value32);
        break;
    case 0x3306: // Color Range
        if (read32(value32)) keep_level(&Mxf_Descriptor::ColorRange, value32);
        break;
    case 0x3309: // Alpha Sample Depth
        read32(value32);
        break;
    case 0x3303: // Color Siting
    case 0x330B: // Reversed Byte Order
        Label_Local_Tag();
        Read_UInt8(value8, "Data");
        Trace_ElementInfo_Add_UInt8(value8);
        break;
    case 0x3307: // Padding Bits
        Label_Local_Tag();
        Read_UInt16_BE(value16, "Data");
        Trace_ElementInfo_Add_UInt16(value16);
        break;
    default: {
        const auto entry = Primer_Map.find(Current_Local_Tag);
        if (entry != Primer_Map.end() && (entry->second.High >> 24) == Element_Register_Prefix &&
            entry->second.Low == Low_Sub_Descriptors) {
            Label_Local_Tag();
            Read_SubDescriptors_Array();
        }
        break;
    }
    }

    Parse_GenericPictureEssenceDescriptor();

    Mxf_Descriptor& descriptor = Current_Descriptor();
    if (descriptor.Infos.find("ColorSpace") == descriptor.Infos.end()) Fill_Descriptor_Info("ColorSpace", u"YUV");
}

void File_Mxf::Parse_Common_Tags_Set() {
    // The Package Marker Object is a single item, not a set: it has no local tags of its own.
    if (Key_Family() == Family_Item) return;
    Parse_InterchangeObject_Tags();
}

void File_Mxf::Parse_Descriptor_BitRate() {
    std::uint32_t bit_rate = 0;
    Read_UInt32_BE(bit_rate, "Data");
    Trace_ElementInfo_Add_UInt32(bit_rate);
    // 0: not known (a writer leaves it so for a variable rate); the essence's own rate stands.
    if (Is_Element_Usable() && bit_rate != 0) Fill_Descriptor_Info("BitRate", Decimal(bit_rate));
}

// ---------------------------------------------------------------------------------------------------------------
// End of the data: a pending jump, or the caption probe

bool File_Mxf::Run_End_Of_Data() {
    Frame_Number = No_Value;
    if (Pending_Jump_Offset != -1) {
        const auto target = static_cast<std::uint64_t>(Pending_Jump_Offset);
        Pending_Jump_Offset = -1;
        Jump_To_Offset(target);
        return false;
    }
    if (!Essence_May_Carry_Captions || Is_Sub_Parser || !Essence_Skipped || Probe_End_Offset != -1 ||
        Caption_Probe_Started || Is_Finished())
        return false;
    Caption_Probe_Started = true;
    Start_Caption_Probe();
    return false;
}

// Captions ride in picture essence that the first pass skipped: the probe goes back into that essence where the
// "file_probecaption" rule says, for as long as it says.
void File_Mxf::Start_Caption_Probe() {
    if (!Per_File_Config || Source_Size == No_Value) return;
    const std::uint64_t file_size = Source_Size;

    // The duration in seconds: from the streams, else from the tracks.
    float duration = 0;
    for (std::int32_t kind = 0; kind < static_cast<std::int32_t>(StreamKind::None) && duration == 0; ++kind) {
        const auto stream_kind = static_cast<StreamKind>(kind);
        const std::uint64_t index = Get_Generic_Field_Index(stream_kind, Generic_Duration);
        const std::uint64_t count = Count_Streams(stream_kind);
        for (std::uint64_t position = 0; position < count; ++position) {
            const std::int64_t ms = Query_Field_By_Index(stream_kind, position, index).Parse_Int64s();
            if (ms != 0) {
                duration = static_cast<float>(static_cast<double>(ms) / 1000);
                break;
            }
        }
    }
    if (duration == 0)
        for (const auto& [uid, track] : Tracks) {
            if (track.EditRate == 0) continue;
            const auto component = Components.find(track.Sequence);
            if (component != Components.end() && component->second.Duration != 0 && component->second.Duration != -1)
                duration = static_cast<float>(static_cast<double>(component->second.Duration) / track.EditRate);
        }

    const ProbeCaption_Rule rule = Per_File_Config->Get_ProbeCaption_Rule(Parser_Label);

    // d: where the essence begins; c: the size of the essence area before the footer.
    std::uint64_t c = file_size;
    std::uint64_t d = 0;
    if (!Partitions.empty()) {
        const Mxf_Partition& first = Partitions.front();
        d = Plus_Or_Max(Plus_Or_Max(first.PackByteCount, first.IndexByteCount), first.HeaderByteCount);
        std::uint64_t f = 0;
        const Mxf_Partition& last = Partitions.back();
        if (first.FooterPartition != 0 && last.PackOffset == Plus_Or_Max(first.PackOffset, first.FooterPartition) &&
            last.PackOffset <= c)
            f = c - last.PackOffset;
        if (c < d || c - d < f) {
            f = 0;
            d = first.PackByteCount <= c ? first.PackByteCount : 0;
        }
        c = c - d - f;
    }

    if (duration == 0) {
        // Estimated from the index tables, else from the essence elements parsed.
        double bytes_per_unit = 0;
        double rate = 0;
        for (const Mxf_Index_Segment& segment : Index_Segments) {
            if (segment.EditUnitByteCount != 0) {
                bytes_per_unit = static_cast<double>(segment.EditUnitByteCount) + Header_To_Essence_Gap;
            } else if (!segment.Entry_Offsets.empty()) {
                const double last_unit =
                    static_cast<double>(segment.IndexStartPosition) + segment.Entry_Offsets.size() - 1;
                if (last_unit > 0)
                    bytes_per_unit =
                        static_cast<double>(segment.Entry_Offsets.back()) / last_unit + Header_To_Essence_Gap;
            }
            rate = segment.IndexEditRate;
        }
        if ((bytes_per_unit == 0 || rate == 0) && Essence_Element_Count != 0 && First_Essence_Offset >= 0 &&
            Last_Essence_End >= static_cast<std::uint64_t>(First_Essence_Offset)) {
            bytes_per_unit = static_cast<double>(Last_Essence_End - static_cast<std::uint64_t>(First_Essence_Offset)) /
                             static_cast<double>(Essence_Element_Count);
            for (const auto& [uid, track] : Tracks)
                if (track.EditRate != 0 && (rate == 0 || track.EditRate < rate)) rate = track.EditRate;
        }
        duration = bytes_per_unit > 0 && rate > 0 ? static_cast<float>(static_cast<double>(c) / bytes_per_unit / rate)
                                                  : static_cast<float>(Probe_Default_Duration);
    }

    // A part of the essence area from a share of the duration; the whole area from a share of 1 or more.
    const auto share_of = [c, duration](std::uint64_t seconds, std::uint64_t& out) {
        const float share = duration > 0 ? static_cast<float>(seconds) / duration : 1;
        if (!(share < 1)) return false;
        out = static_cast<std::uint64_t>(static_cast<float>(c) * share);
        return true;
    };

    std::uint64_t start = 0;
    switch (rule.Start_Kind) {
    case ProbeCaption_Rule::Kind_Bytes:
        start = rule.Start;
        break;
    case ProbeCaption_Rule::Kind_Seconds:
        start = share_of(rule.Start, start) ? Plus_Or_Max(start, d) : Plus_Or_Max(c, d);
        break;
    case ProbeCaption_Rule::Kind_Percent:
        start = Plus_Or_Max(d, c / 100 * std::min<std::uint64_t>(rule.Start, 100));
        break;
    default:
        return;
    }
    std::uint64_t length = 0;
    switch (rule.Length_Kind) {
    case ProbeCaption_Rule::Kind_Bytes:
        length = rule.Length;
        break;
    case ProbeCaption_Rule::Kind_Seconds:
        if (!share_of(rule.Length, length)) length = c;
        break;
    case ProbeCaption_Rule::Kind_Percent: {
        // The share of every byte: 100 % is the whole area, not its hundredths.
        const std::uint64_t percent = std::min<std::uint64_t>(rule.Length, 100);
        length = c / 100 * percent + c % 100 * percent / 100;
        break;
    }
    default:
        return;
    }

    // The window's length counts from where the essence begins when the start lies before it.
    start = std::max(start, d);
    std::uint64_t end = Plus_Or_Max(c, d);
    if (start < end && length < end - start) end = start + length;
    // Essence already parsed is not parsed again.
    bool continuing = false;
    const auto parsed_end = static_cast<std::uint64_t>(std::max<std::int64_t>(Last_Essence_Element_End, 0));
    if (Last_Essence_Element_End != -1 && start <= parsed_end) {
        start = parsed_end;
        continuing = true;
    }
    if (start >= end) return;

    if (!continuing && !Visiting_Listed_Partitions && Queue_Probe_Partitions(start, file_size)) {
        // The partition pack handler goes on with the queue; the probe itself may start later.
        Caption_Probe_Started = false;
        Visiting_Listed_Partitions = true;
        const std::uint64_t target = Partitions_To_Visit.front().first;
        Partitions_To_Visit.pop_front();
        Jump_To_Offset(target);
        Resync_After_Jump();
        if (Buffer_Size_Hint) *Buffer_Size_Hint = Probe_Partition_Buffer;
        return;
    }

    // Straight into the essence.
    Visiting_Listed_Partitions = false;
    Probe_End_Offset =
        static_cast<std::int64_t>(std::min<std::uint64_t>(end, std::numeric_limits<std::int64_t>::max()));
    Body_Essence_Start = No_Value;
    Jump_To_Offset(start);
    Essence_Skipped = continuing;
    Frame_Number_Resync_Pending = !continuing;
    // Reading on between the elements of frame-wrapped essence skips nothing; inside a clip the clip is closed and
    // opened again, and its parsers start afresh as after any jump.
    const bool inside_clip = Saved_Clip_Value_Start >= 0 &&
                             static_cast<std::uint64_t>(Saved_Clip_Value_Start) < start && start < Saved_Clip_Value_End;
    const bool reads_on = continuing && !inside_clip;
    Probe_Reads_Whole_Essence = reads_on && end >= Plus_Or_Max(c, d);
    Keep_Essences_On_Resync = reads_on;
    Resync_After_Jump();
    Keep_Essences_On_Resync = false;
    // Reset by the repositioning into the essence, or nothing was skipped.
    Essence_Parsers_Reset_Pending = false;
    // A start inside the clip-wrapped element whose header was read last goes on inside that clip (the
    // discontinuity closed it).
    if (Saved_Clip_Value_Start >= 0 && static_cast<std::uint64_t>(Saved_Clip_Value_Start) < start &&
        start < Saved_Clip_Value_End) {
        Split_Element_Start = Saved_Clip_Value_Start;
        Split_Element_End = Saved_Clip_Value_End;
        Split_Element_Size = Saved_Clip_KL_Size;
        Current_Key = Saved_Clip_Key;
        Must_Synchronise = false;
    }
    Essence_Skipped = false;
    Footer_Check_Pending = false;
    // The MPEG video parsers read the user data of the essence the probe goes back into.
    for (auto& [number, essence] : Essences) {
        if (!reads_on)
            essence.Frame_Number = -1;
        else if (essence.Frame_Timing.Duration == No_Value && essence.Timing_Rate > 0)
            // Timed from its edit unit, on by one edit unit per element as before the jump.
            essence.Frame_Timing.Duration =
                static_cast<std::uint64_t>(std::llround(1000000000.0 / essence.Timing_Rate));
        for (const auto& parser : essence.Parsers)
            if (parser && parser->Parser_Label == "MPEG Video") Enable_Mpegv_User_Data_Second_Pass(*parser);
    }
}

// The partitions around the probe start that the random index pack lists and that were not read: up to three,
// from the last one at or before the start.
bool File_Mxf::Queue_Probe_Partitions(std::uint64_t start, std::uint64_t file_size) {
    std::uint32_t body_sid = 0;
    for (const Mxf_Partition& partition : Partitions)
        if (First_Essence_Offset >= 0 && partition.PackOffset <= static_cast<std::uint64_t>(First_Essence_Offset))
            body_sid = partition.BodySID;
    const std::uint64_t base = Partitions.empty() ? 0 : Partitions.front().PackOffset;
    if (file_size < base) return false;

    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
    for (const auto& [offset, sid] : Rip_Entries)
        if (offset < file_size - base && (sid == 0 || sid == body_sid)) entries.emplace_back(base + offset, sid);
    std::sort(entries.begin(), entries.end());

    Partitions_To_Visit.clear();
    std::size_t first = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].first <= start) first = i;
    for (std::size_t k = first; k < entries.size() && k < first + 3; ++k) {
        const auto known = std::find_if(Partitions.begin(), Partitions.end(), [&](const Mxf_Partition& partition) {
            return partition.PackOffset == entries[k].first;
        });
        if (known != Partitions.end() && known->PackByteCount != No_Value) continue;
        Partitions_To_Visit.push_back(entries[k]);
    }
    return !Partitions_To_Visit.empty();
}

// ---------------------------------------------------------------------------------------------------------------
// Multiple descriptor: the file descriptors of the essences of one track file, in their order

void File_Mxf::Parse_MultipleDescriptor() {
    Mxf_Descriptor& descriptor = Current_Descriptor();
    if (descriptor.Type == 0) descriptor.Type = 1;
    if (Current_Local_Tag == 0x3F01) {
        Label_Local_Tag();
        Read_MultipleDescriptor_FileDescriptors();
    } else if (const auto found = Primer_Map.find(Current_Local_Tag); found != Primer_Map.end() &&
                                                                      (found->second.High >> 24) == 0x060E2B3401 &&
                                                                      found->second.Low == 0x0601010406100000) {
        // Its own sub-descriptors go to the second list, the multiple descriptor's kind being set.
        Label_Local_Tag();
        Read_SubDescriptors_Array();
    }
    Parse_FileDescriptor_Tags();
}

// The list is read again whole; each descriptor it names gets its place as "StreamOrder", also when its own set
// comes later.
void File_Mxf::Read_MultipleDescriptor_FileDescriptors() {
    Current_Descriptor().SubDescriptors.clear();
    const std::uint32_t count = Read_Batch_Header(16);
    if (count == 0 || count == 0xFFFFFFFF) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        vosk::Unsigned128 reference;
        Read_Uuid(reference, "UUID");
        if (!Is_Element_Usable()) continue;
        Current_Descriptor().SubDescriptors.push_back(reference);
        vosk::WideString order;
        order.Format_Int32u(i);
        Descriptors[reference].Infos["StreamOrder"] = order;
    }
}

} // namespace orbicle
