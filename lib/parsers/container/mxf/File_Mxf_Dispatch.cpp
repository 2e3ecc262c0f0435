// The payload dispatch: key families, the item, set and pack tables, private sets, and the checks after each
// element.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Helpers.h"

#include "config/Analysis_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

// Key bytes 0-6 (Key_Family) of each family; byte 7, the version, is ignored.
constexpr std::uint64_t Family_Private_Set = 0x060E2B34021301;

bool Is_Set_Family(std::uint64_t family) {
    switch (family) {
    case 0x060E2B34020401:
    case 0x060E2B34020501:
    case 0x060E2B34024301:
    case 0x060E2B34025301:
    case 0x060E2B34026301:
        return true;
    default:
        return false;
    }
}

// Key bytes 8-15 of the items (SMPTE ST 377-1, ST 410, ST 377-1 generic stream data).
constexpr std::uint64_t Low_Xml_Document_Text = 0x0301022001000000;
constexpr std::uint64_t Low_Package_Marker_Object = 0x06010104020F0000;

// System items of the SDTI-CP and generic-container system schemes (key bytes 8-13).
constexpr std::uint64_t System_Item_Prefix = 0x0D0103010401;
constexpr std::uint64_t System_Scheme_1_Prefix = 0x0D0103011402;

// ARRI cameras write the picture descriptor under a key of their own.
constexpr std::uint64_t Low_Arri_Picture_Descriptor = 0x0F01010101010100;
constexpr std::uint64_t Low_Picture_Descriptor = 0x0D01010101012700;
constexpr std::uint64_t Low_Arri_Camera_Metadata = 0x0F01040201010100;

// The InstanceUID tag of every interchange object (SMPTE ST 377-1).
constexpr std::uint16_t Tag_InstanceUID = 0x3C0A;

constexpr std::uint64_t Sixteen_MiB = 0x1000000;
constexpr std::uint64_t Sixty_Four_MiB = 0x4000000;

constexpr std::uint64_t All = ~std::uint64_t(0);
constexpr std::uint64_t Masked_Byte_15 = 0xFFFFFFFFFFFFFF00;

using Dispatch_F = File_Mxf;

// Sets and packs by key bytes 8-15, with their names in the SMPTE groups register. A null handler walks the set
// for its interchange-object tags only (its own values are not read yet); a row not walked and without handler
// skips the value as "Data".
const File_Mxf::Set_Entry Set_Table[] = {
    {0x0C02010101010000, All, "Lens Unit Acquisition Metadata", &Dispatch_F::Parse_LensUnitAcquisitionMetadata, true},
    {0x0C02010102010000, All, "Camera Unit Acquisition Metadata", &Dispatch_F::Parse_CameraUnitAcquisitionMetadata_Tag,
     true},
    {0x0C0201017F010000, All, "UserDefinedAcquisitionMetadata", &Dispatch_F::Parse_UserDefinedAcquisitionMetadata_Tags,
     true},
    {0x0D01010101010900, All, "Filler", &Dispatch_F::Parse_FillerSet, true},
    {0x0D01010101010F00, All, "Sequence", &File_Mxf::Parse_Sequence, true},
    {0x0D01010101011100, All, "Source Clip", &File_Mxf::Parse_SourceClip, true},
    {0x0D01010101011400, All, "Timecode", &File_Mxf::Parse_TimecodeComponent, true},
    {0x0D01010101011800, All, "Content Storage", &File_Mxf::Parse_ContentStorage, true},
    {0x0D01010101012300, All, "Essence Data", &File_Mxf::Parse_EssenceContainerData, true},
    {0x0D01010101012700, All, "Picture Descriptor", &File_Mxf::Parse_GenericPictureEssenceDescriptor, true},
    {0x0D01010101012800, All, "CDCI Descriptor", &File_Mxf::Parse_CDCIDescriptor_Tag, true},
    {0x0D01010101012900, All, "RGBA Descriptor", &Dispatch_F::Parse_RGBAEssenceDescriptor, true},
    {0x0D01010101012F00, All, "Preface", &File_Mxf::Parse_Preface, true},
    {0x0D01010101013000, All, "Identification", &File_Mxf::Parse_Identification, true},
    {0x0D01010101013200, All, "Network Locator", &Dispatch_F::Parse_NetworkLocator, true},
    {0x0D01010101013300, All, "Text Locator", &Dispatch_F::Parse_TextLocator, true},
    {0x0D01010101013600, All, "Material Package", &File_Mxf::Parse_MaterialPackage, true},
    {0x0D01010101013700, All, "Source Package", &File_Mxf::Parse_SourcePackage, true},
    {0x0D01010101013900, All, "Event Package", &File_Mxf::Parse_EventTrack, true},
    {0x0D01010101013A00, All, "Static Track", nullptr, true},
    {0x0D01010101013B00, All, "Timeline Track", &File_Mxf::Parse_TimelineTrack, true},
    {0x0D01010101014100, All, "Descriptive Marker", &Dispatch_F::Parse_DescriptiveMarker, true},
    {0x0D01010101014200, All, "Sound Descriptor", &Dispatch_F::Parse_GenericSoundEssenceDescriptor, true},
    {0x0D01010101014300, All, "Data Essence Descriptor", &Dispatch_F::Parse_GenericDataEssenceDescriptor, true},
    {0x0D01010101014400, All, "Multiple Descriptor", &Dispatch_F::Parse_MultipleDescriptor, true},
    {0x0D01010101014500, All, "Descriptive Clip", &Dispatch_F::Parse_DescriptiveClip, true},
    {0x0D01010101014700, All, "AES3 PCM Descriptor", &Dispatch_F::Parse_Aes3PcmDescriptor_Tag, true},
    {0x0D01010101014800, All, "WAVE PCM Descriptor", &Dispatch_F::Parse_WAVEPCMDescriptor, true},
    {0x0D01010101015100, All, "MPEG Video Descriptor", &Dispatch_F::Parse_MPEGVideoDescriptor, true},
    {0x0D01010101015A00, All, "JPEG 2000 Sub-Descriptor", &Dispatch_F::Parse_JPEG2000PictureSubDescriptor, true},
    {0x0D01010101015B00, All, "VBI Data Descriptor", &Dispatch_F::Parse_VbiAncDataDescriptor_Tag, true},
    {0x0D01010101015C00, All, "ANC Data Descriptor", &Dispatch_F::Parse_VbiAncDataDescriptor_Tag, true},
    {0x0D01010101015E00, All, "MPEG Audio Descriptor", &Dispatch_F::Parse_MPEGAudioDescriptor, true},
    {0x0D01010101016100, All, "Application Plug-In Object", &File_Mxf::Parse_Common_Tags_Set, true},
    {0x0D01010101016200, All, "Application Referenced Object", &File_Mxf::Parse_Common_Tags_Set, true},
    {0x0D01010101016300, All, "Stereoscopic Picture Sub-Descriptor", nullptr, true},
    {0x0D01010101016400, All, "DC Timed Text Descriptor", &Dispatch_F::Parse_DCTimedTextDescriptor, true},
    {0x0D01010101016500, All, "DC Timed Text Resource Sub-Descriptor", &File_Mxf::Parse_Common_Tags_Set, true},
    {0x0D01010101016700, All, "Container Constraints Sub-Descriptor", &File_Mxf::Parse_Common_Tags_Set, true},
    {0x0D01010101016800, All, "MPEG-4 Visual Sub-Descriptor", &Dispatch_F::Parse_MPEG4VisualSubDescriptor, true},
    {0x0D01010101016A00, All, "MCA Label Sub-Descriptor", &Dispatch_F::Parse_MCALabelSubDescriptor, true},
    {0x0D01010101016B00, All, "Audio Channel Label Sub-Descriptor", &File_Mxf::Parse_AudioChannelLabelSubDescriptor_Tag,
     true},
    {0x0D01010101016C00, All, "Soundfield Group Label Sub-Descriptor",
     &Dispatch_F::Parse_SoundfieldGroupLabelSubDescriptor, true},
    {0x0D01010101016D00, All, "Group Of Soundfield Groups Label Sub-Descriptor",
     &Dispatch_F::Parse_GroupOfSoundfieldGroupsLabelSubDescriptor, true},
    {0x0D01010101016E00, All, "AVC Sub-Descriptor", &Dispatch_F::Parse_AvcSubDescriptor_Tag, true},
    {0x0D01010101017B00, All, "IAB Essence Descriptor", &Dispatch_F::Parse_GenericSoundEssenceDescriptor, true},
    {0x0D01010101017C00, All, "IAB Soundfield Label SubDescriptor", &Dispatch_F::Parse_MCALabelSubDescriptor, true},
    {0x0D01010101018103, All, "FFV1PictureSubDescriptor", &Dispatch_F::Parse_FFV1PictureSubDescriptor, true},
    {0x0D01010101018106, All, "MGA Sound Essence Descriptor", &Dispatch_F::Parse_MGASoundEssenceDescriptor, true},
    {0x0D01010101018107, All, "MGA Audio Metadata SubDescriptor", &Dispatch_F::Parse_MGAAudioMetadataSubDescriptor,
     true},
    {0x0D01010101018108, All, "MGA Soundfield Group Label SubDescriptor",
     &Dispatch_F::Parse_MGASoundfieldGroupLabelSubDescriptor, true},
    {0x0D01010101018109, All, "S-ADM Audio Metadata SubDescriptor", &Dispatch_F::Parse_SADMAudioMetadataSubDescriptor,
     true},
    {0x0D0101010101810D, All, "RIFF Chunk Definition Sub-Descriptor",
     &Dispatch_F::Parse_RIFFChunkDefinitionSubDescriptor, true},
    {0x0D0101010101810E, All, "ADM CHNA Sub-Descriptor", &Dispatch_F::Parse_AdmChnaSubDescriptor_Tag, true},
    {0x0D0101010101810F, All, "ADM Channel Mapping", &Dispatch_F::Parse_AdmChannelMapping_Tag, true},
    {0x0D01010101018110, All, "RIFF Chunk References Sub-Descriptor",
     &Dispatch_F::Parse_RIFFChunkReferencesSubDescriptor, true},
    {0x0D01010101018111, All, "ADM Audio Metadata Sub-Descriptor", &Dispatch_F::Parse_AdmAudioMetadataSubDescriptor_Tag,
     true},
    {0x0D01010101018112, All, "ADM Soundfield Group Label Sub-Descriptor",
     &Dispatch_F::Parse_AdmSoundfieldGroupLabelSubDescriptor_Tag, true},
    {0x0D01020101020100, All, "Header Partition Open Incomplete", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101020200, All, "Header Partition Closed Incomplete", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101020300, All, "Header Partition Open Complete", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101020400, All, "Header Partition Closed Complete", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101030100, All, "Body Partition Open Incomplete", &Dispatch_F::Parse_BodyPartition_Entry, true},
    {0x0D01020101030200, All, "Body Partition Closed Incomplete", &Dispatch_F::Parse_BodyPartition_Entry, true},
    {0x0D01020101030300, All, "Body Partition Open Complete", &Dispatch_F::Parse_BodyPartition_Entry, true},
    {0x0D01020101030400, All, "Body Partition Closed Complete", &Dispatch_F::Parse_BodyPartition_Entry, true},
    {0x0D01020101031100, All, "Generic Stream Partition", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101040200, All, "Footer Partition Closed Incomplete", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101040400, All, "Footer Partition Closed Complete", &Dispatch_F::Parse_PartitionPack, true},
    {0x0D01020101050100, All, "Primer Pack", &Dispatch_F::Parse_PrimerPack, true},
    {0x0D01020101100100, All, "Index Table Segment", &Dispatch_F::Parse_IndexTableSegment, true},
    {0x0D01020101110100, All, "Random Index Pack", &Dispatch_F::Parse_RandomIndexPack, true},
    // System items: called directly, not through the walker.
    {0x0D01030104010100, All, "SDTI System Metadata Pack", &Dispatch_F::Parse_SDTISystemMetadataPack, false},
    {0x0D01030104010200, Masked_Byte_15, "SDTI Package Metadata Set", &Dispatch_F::Parse_SDTIPackageMetadataSet, false},
    {0x0D01030104010300, Masked_Byte_15, "SDTI Picture Metadata Set", &Dispatch_F::Parse_SDTISystemItemData, false},
    {0x0D01030104010400, Masked_Byte_15, "SDTI Sound Metadata Set", &Dispatch_F::Parse_SDTISystemItemData, false},
    {0x0D01030104010500, Masked_Byte_15, "SDTI Data Metadata Set", &Dispatch_F::Parse_SDTISystemItemData, false},
    {0x0D01030104010600, Masked_Byte_15, "SDTI Control Metadata Set", &Dispatch_F::Parse_SDTISystemItemData, false},
    {0x0D01030114020100, All, "System Scheme 1 First Element", &Dispatch_F::Parse_SystemScheme1FirstElement, true},
    {0x0D01040101010100, All, "Production Framework", &Dispatch_F::Parse_ProductionFramework, true},
    {0x0D01040104010100, All, "Text-based Framework", &Dispatch_F::Parse_TextBasedFramework, true},
    {0x0D01040104020100, All, "Generic Stream Text-based Set", &Dispatch_F::Parse_GenericStreamTextBasedSet, true},
    {0x0D01070B01010100, All, "DM_AS_11_Core_Framework", &Dispatch_F::Parse_AS11CoreFramework, true},
    {0x0D01070B02010100, All, "DM_AS_11_Segmentation_Framework", &Dispatch_F::Parse_AS11SegmentationFramework, true},
    {0x0D0C010101010000, All, "DM_AS_11_UKDPP_Framework", &Dispatch_F::Parse_UKDPPFramework, true},
    {0x0E09050200000000, All, "ISXD Data Essence Descriptor", &Dispatch_F::Parse_ISXDDataEssenceDescriptor, true},
    {0x0E09060701010103, All, "PHDR Metadata Track Sub Descriptor", &Dispatch_F::Parse_PHDRMetadataTrackSubDescriptor,
     true},
    {0x0E0B010201010100, All, "Omneon Video Networks Descriptive Metadata Links", &Dispatch_F::Parse_OmneonDMLinks,
     true},
    {0x0E0B010201020100, All, "Omneon Video Networks Descriptive Metadata Data", &Dispatch_F::Parse_OmneonDMData, true},
    {0x0E23060701010103, All, "HDR Vivid Track Sub Descriptor", &Dispatch_F::Parse_HDRVividTrackSubDescriptor, true},
};

// Reads a BER length of a private-set item at bytes[*at], moving *at past it; false for a form longer than 8
// bytes or one cut by the end.
bool Read_Local_Ber(const std::uint8_t* bytes, std::uint64_t size, std::uint64_t& at, std::uint64_t& length) {
    if (at >= size) return false;
    const std::uint8_t first = bytes[at++];
    if (first < 0x80) {
        length = first;
        return true;
    }
    const unsigned count = first & 0x7F;
    if (count == 0 || count > 8 || size - at < count) return false;
    length = 0;
    for (unsigned i = 0; i < count; ++i)
        length = length << 8 | bytes[at++];
    return true;
}

} // namespace

const File_Mxf::Set_Entry* File_Mxf::Find_Set_Entry(std::uint64_t low) {
    for (const Set_Entry& entry : Set_Table)
        if ((low & entry.Mask) == entry.Low) return &entry;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Per element

void File_Mxf::Read_Element_Payload() {
    Current_InstanceUID = vosk::Unsigned128();
    Pending_Descriptor_Type = 0;
    Element_Is_FileDescriptor = false;

    // Keys of the private ranges of the registers (byte 8 is 00, or 08 and above except 0D).
    const std::uint8_t byte_8 = static_cast<std::uint8_t>(Current_Key.Low >> 56);
    if ((Current_Key.High >> 32) == Mxf_Key_Prefix && (byte_8 == 0x00 || (byte_8 >= 0x08 && byte_8 != 0x0D)))
        Private_Metadata_Present = true;

    if (!First_Essence_Seen) {
        Frame_Count = No_Value;
        Frame_Number = No_Value;
        Timing_Current.Reset();
    }

    const std::uint64_t family = Key_Family();
    const bool clip_open = Split_Element_Start >= 0;
    const bool is_fill =
        family == Family_Item && (Current_Key.Low == Low_Filler_Data || Current_Key.Low == Low_Terminating_Filler_Data);
    if (!Is_Element_Complete()) {
        // A fill item is passed over without being held; an essence element goes on piece by piece.
        if (!is_fill && (!clip_open || family != Family_Essence)) {
            Mark_Element_Waiting();
            return;
        }
    }

    if (Has_HeaderMetadata != 0) Check_Mxf_Primer_Preface_Order();

    if (Trace_Active) {
        vosk::WideString name = Get_Mxf_UL_Name(Current_Key);
        if (name.empty()) name.Format_Uuid(Current_Key);
        Label_Element_Wide(name);
    }

    if (family == Family_Item) {
        Dispatch_Item();
    } else if (family == Family_Essence) {
        // After the forward scan, the essence path only moves on to the next partition.
        const bool scan_over = Essence_Skipped;
        Parse_Essence_Element();
        if (scan_over) return;
    } else if (Is_Set_Family(family)) {
        Dispatch_Set();
    } else if (family == Family_Private_Set) {
        Dispatch_Private_Set();
    } else {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    }
    if (Awaits_More_Data()) return;
    After_Element();
}

void File_Mxf::Dispatch_Item() {
    const std::uint64_t low = Current_Key.Low;
    if ((low >> 40) == 0x0D0105) {
        Label_Element("MXF Generic Stream Data Element Key");
        Call_Element_Handler(&File_Mxf::Parse_GenericStreamData);
        return;
    }
    switch (low) {
    case Low_Filler_Data:
        Call_Element_Handler(&File_Mxf::Parse_FillerData);
        Payload_Must_Be_Whole = true;
        return;
    case Low_Terminating_Filler_Data:
        Call_Element_Handler(&File_Mxf::Parse_TerminatingFillerData);
        Payload_Must_Be_Whole = true;
        return;
    case Low_Xml_Document_Text:
        Call_Element_Handler(&File_Mxf::Skip_XmlDocumentText);
        return;
    case Low_Package_Marker_Object:
        Call_Element_Handler(&File_Mxf::Parse_Common_Tags_Set);
        return;
    case Low_Sub_Descriptors:
        Call_Element_Handler(&File_Mxf::Read_SubDescriptors_Array);
        return;
    default:
        // Other items are left to the framework, which passes over them.
        return;
    }
}

void File_Mxf::Dispatch_Set() {
    std::uint64_t low = Current_Key.Low;
    if (Product_Is_Alexa_Mini && low == Low_Arri_Picture_Descriptor) low = Low_Picture_Descriptor;

    if (const Set_Entry* entry = Find_Set_Entry(low)) {
        if (entry->Walked) {
            Walk_Local_Set(entry->Handler);
        } else if (entry->Handler) {
            (this->*entry->Handler)();
        } else if (Element_Read_Offset < Element_Data_Size) {
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
        }
        return;
    }

    if ((low >> 16) == System_Item_Prefix) {
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        return;
    }
    if ((low >> 16) == System_Scheme_1_Prefix) {
        // Other elements of the system scheme: named by their key, nothing read.
        Current_Element_Code = low;
        return;
    }

    if (Dispatch_ARRI_DM_Set()) return;
    const std::uint8_t coding = static_cast<std::uint8_t>(Current_Key.High >> 16);
    Walk_Local_Set(coding == 0x53 ? &File_Mxf::Parse_Unknown_Set : &File_Mxf::Skip_Unknown);
}

// Sets whose local items have BER lengths: only their InstanceUID is taken, for the checks of the walked sets.
void File_Mxf::Dispatch_Private_Set() {
    if (Dispatch_ARRI_DM_Set()) return;
    if (Product_Is_Alexa_Mini && Current_Key.Low == Low_Arri_Camera_Metadata) {
        Label_Element("ARRI Camera Metadata");
        Walk_Local_Set(&File_Mxf::Parse_ArriCameraMetadata_Tag);
        return;
    }

    if (Element_Read_Offset > Element_Data_Size) return;
    const std::uint64_t size = std::min(Element_Data_Size - Element_Read_Offset,
                                        Buffer_Cursor <= Buffer_Length ? Buffer_Length - Buffer_Cursor : 0);
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    std::uint64_t at = 0;
    while (size - at >= 2) {
        const std::uint16_t tag = static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
        at += 2;
        std::uint64_t length = 0;
        if (!Read_Local_Ber(bytes, size, at, length) || length > size - at) break;
        if (tag == Tag_InstanceUID && length == 16) {
            Mxf_Set_Items items;
            items.emplace(tag, std::string(reinterpret_cast<const char*>(bytes + at), 16));
            Record_Set_Capture(items);
            break;
        }
        at += length;
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
}

// ---------------------------------------------------------------------------------------------------------------
// After each element

void File_Mxf::After_Element() {
    const std::uint64_t element_end =
        Plus_Or_Max(Source_Offset + Buffer_Cursor, std::max(Element_Read_Offset, Element_Data_Size));

    if (Split_Element_Start >= 0 && (element_end >= Split_Element_End || Goto_Offset != No_Value)) Close_Clip();

    // Stop of the forward scan: after a budget of bytes, or once every described stream has its parser.
    const float speed = Parse_Speed_Value();
    if (!Essence_Skipped && Probe_End_Offset < 0 && speed < 1 && !Is_Finished()) {
        const std::uint64_t budget = Plus_Or_Max(Junk_Bytes, speed <= 0 ? Sixteen_MiB : Sixty_Four_MiB);
        const bool budget_spent = !Is_Sub_Parser && Source_Offset >= budget;
        const bool all_parsed = Streams_To_Parse == 0 && !Descriptors.empty();
        if (budget_spent || all_parsed) {
            Run_Fill();
            Essence_Skipped = true;
            const std::uint64_t file_size = Source_Size;
            const bool footer_usable = FooterPartition_Offset != No_Value && FooterPartition_Offset > element_end &&
                                       file_size != No_Value && file_size >= 17 &&
                                       FooterPartition_Offset <= file_size - 17;
            if (footer_usable) {
                Jump_To_Offset(FooterPartition_Offset);
                Footer_Check_Pending = true;
            } else {
                Jump_From_End(4);
            }
            if (Goto_Offset != No_Value) Resync_After_Jump();
            return;
        }
    }

    if (Body_Essence_Start != No_Value && element_end >= Body_Essence_Start && Goto_Offset == No_Value &&
        !Is_Finished())
        Go_To_Next_Partition();
}

// ---------------------------------------------------------------------------------------------------------------
// Items and packs read here

void File_Mxf::Skip_XmlDocumentText() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "XML data");
}

// The first body partition (or the end of the last known partition's header and index data, whichever comes
// first) closes the header metadata: the locators no descriptor names are dropped, a caller that wants events
// from a later frame gets its seek, and a caller reading packet by packet gets the first one.
void File_Mxf::Parse_BodyPartition_Entry() {
    Parse_PartitionPack();
    if (Body_Partition_Seen) return;
    Body_Partition_Seen = true;
    Prune_Locators();
    if (!Per_File_Config || !Per_File_Config->Has_Event_Callback()) return;
    if (Per_File_Config->Edit_Range_Start != 0 && !Per_File_Config->Get_File_IsDetectingDuration())
        Request_Seek(3, 0, No_Value);
    if (Per_File_Config->Get_File_NextPacket() && Locators.empty()) Per_File_Config->Packet_Ready = true;
}

// A single locator of a file that holds essence is forgotten; otherwise only the locators a descriptor lists stay.
void File_Mxf::Prune_Locators() {
    if (Locators.size() == 1 && !Essences.empty()) {
        Locators.clear();
        return;
    }
    for (auto locator = Locators.begin(); locator != Locators.end();) {
        bool listed = false;
        for (const auto& [uid, descriptor] : Descriptors)
            for (const vosk::Unsigned128& reference : descriptor.Locator_Refs)
                if (reference.Is_Equal(locator->first)) listed = true;
        locator = listed ? std::next(locator) : Locators.erase(locator);
    }
}

} // namespace orbicle
