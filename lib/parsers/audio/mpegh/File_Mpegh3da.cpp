// MPEG-H 3D Audio, ISO/IEC 23008-3: the MHAS packet layer (clause 14), the configuration record of the MP4
// "mhaC" box, and mpegh3daConfig with its element configurations (clause 5.2).
#include "parsers/audio/mpegh/File_Mpegh3da.h"

#include "parsers/audio/Channel_Configuration.h"
#include "parsers/audio/mpegh/Mpegh3da_Profile_Names.h"

#include <cstdio>

namespace orbicle {

namespace {

// MHASPacketType names (Table 220); types 4 and 5 are reserved.
constexpr const char* Packet_Type_Names[19] = {"FILLDATA",
                                               "MPEGH3DACFG",
                                               "MPEGH3DAFRAME",
                                               "AUDIOSCENEINFO",
                                               "",
                                               "",
                                               "SYNC",
                                               "SYNCGAP",
                                               "MARKER",
                                               "CRC16",
                                               "CRC32",
                                               "DESCRIPTOR",
                                               "USERINTERACTION",
                                               "LOUDNESS_DRC",
                                               "BUFFERINFO",
                                               "GLOBAL_CRC16",
                                               "GLOBAL_CRC32",
                                               "AUDIOTRUNCATION",
                                               "GENDATA"};

// Covers marker values 0 to 3 only; the caller checks the range of the full byte before indexing.
constexpr const char* Marker_Names[4] = {"", "Configuration change marker", "Random access or Immediate playout marker",
                                         "Program boundary marker"};

// Indexed by the 2-bit usacElementType, so every value read has an entry.
constexpr const char* Element_Type_Names[4] = {"SCE", "CPE", "LFE", "EXT"};

// The type is an escaped value that can be far larger than this table, so it must be checked
// against 14 before indexing.
constexpr const char* Ext_Element_Type_Names[14] = {
    "FILL", "MPEGS",      "SAOC", "AUDIOPREROLL", "UNI_DRC",       "OBJ_METADATA", "SAOC_3D",
    "HOA",  "FMT_CNVRTR", "MCT",  "TCC",          "HOA_ENH_LAYER", "HREP",         "ENHANCED_OBJ_METADATA"};

// Indexed by usacConfigExtType, which must be checked against 8 first for the same reason.
constexpr const char* Config_Ext_Type_Names[8] = {
    "FILL",       "DOWNMIX", "LOUDNESS_INFO",  "AUDIOSCENE_INFO",
    "HOA_MATRIX", "ICG",     "SIG_GROUP_INFO", "COMPATIBLE_PROFILE_LEVEL_SET"};

// CICP loudspeaker positions (ISO/IEC 23001-8 Table 6): azimuth, its direction, elevation, its direction, LFE.
struct Cicp_Speaker {
    // Angles are in degrees without a sign; the side or the up/down sense is in the direction
    // fields. Row 3, {0, 0, 15, 1, 1}, is an LFE in front, 15 degrees below ear level.
    std::uint8_t Azimuth, AzimuthDirection, Elevation, ElevationDirection, Lfe;
};
// The row number is the CICP speaker index. The index is read as 7 bits and can reach 127, so it
// is checked against 43 before use.
constexpr Cicp_Speaker Cicp_Speakers[43] = {
    {30, 0, 0, 0, 0},   {30, 1, 0, 0, 0},   {0, 0, 0, 0, 0},    {0, 0, 15, 1, 1},  {110, 0, 0, 0, 0},
    {110, 1, 0, 0, 0},  {22, 0, 0, 0, 0},   {22, 1, 0, 0, 0},   {135, 0, 0, 0, 0}, {135, 1, 0, 0, 0},
    {180, 0, 0, 0, 0},  {135, 0, 0, 0, 0},  {135, 1, 0, 0, 0},  {90, 0, 0, 0, 0},  {90, 1, 0, 0, 0},
    {60, 0, 0, 0, 0},   {60, 1, 0, 0, 0},   {30, 0, 35, 0, 0},  {30, 1, 35, 0, 0}, {0, 0, 35, 0, 0},
    {135, 0, 35, 0, 0}, {135, 1, 35, 0, 0}, {180, 0, 35, 0, 0}, {90, 0, 35, 0, 0}, {90, 1, 35, 0, 0},
    {0, 0, 90, 0, 0},   {45, 0, 15, 1, 1},  {45, 0, 15, 1, 0},  {45, 1, 15, 1, 0}, {0, 0, 15, 1, 0},
    {110, 0, 35, 0, 0}, {110, 1, 35, 0, 0}, {45, 0, 35, 0, 0},  {45, 1, 35, 0, 0}, {45, 0, 0, 0, 0},
    {45, 1, 0, 0, 0},   {45, 1, 15, 1, 1},  {2, 0, 0, 0, 0},    {2, 1, 0, 0, 0},   {1, 0, 0, 0, 0},
    {1, 1, 0, 0, 0},    {150, 0, 0, 0, 0},  {150, 1, 0, 0, 0}};

// usacSamplingFrequencyIndex (ISO/IEC 23003-3 Table 72); 0 for reserved indices.
constexpr std::uint32_t Sampling_Frequencies[31] = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350, 0, 0, 57600,
    51200, 40000, 38400, 34150, 28800, 25600, 20000, 19200, 17075, 14400, 12800, 9600, 0,    0, 0};

} // namespace

File_Mpegh3da::File_Mpegh3da() {
    Set_Trace_Layer(8);
    // Adds its own bit and keeps those already set in the mask.
    ProfileMask |= Profile_Mpegh3da;
}

File_Mpegh3da::~File_Mpegh3da() = default;

void File_Mpegh3da::Conclude_Streams() {
    Publish_Compliance();
}

// Nok_Seen records the failure even when there is no audio stream yet to carry the field.
void File_Mpegh3da::Set_Nok() {
    Nok_Seen = true;
    if (Count_Streams(StreamKind::Audio) != 0) Fill_Field_By_Name(StreamKind::Audio, 0, "NOK", u"NOK", true);
}

// Peeks at the flag before consuming it, so that the element is already open when the bit is read
// and the bit is traced inside it. When this returns true, the caller must call Pop_Element after
// reading the content; when it returns false, nothing was opened.
bool File_Mpegh3da::Open_If_Set(const char* name) {
    bool set = false;
    Peek_Bit_Flag(set);
    if (set) Push_Element_Named(name);
    Skip_Bit_Flag(name);
    return set;
}

// ---------------------------------------------------------------------------------------------------------------
// Buffers and packets

void File_Mpegh3da::Parse_Whole_Buffer() {
    // The record comes once, ahead of the frames. After it the mode switches, and each later
    // buffer is taken as one raw frame.
    if (Config_Record_Mode) {
        Push_Element_Named("MHADecoderConfigurationRecord");
        Skip_UInt8("configurationVersion");
        Skip_UInt8("mpegh3daProfileLevelIndication");
        Skip_UInt8("referenceChannelLayout");
        // The length is not used: mpegh3daConfig finds its own end from the syntax, and whatever
        // follows it is skipped as "Unknown" below.
        Skip_UInt16_BE("mpegh3daConfigLength");
        mpegh3daConfig();
        Pop_Element();
        Config_Record_Mode = false;
        Raw_Frame_Mode = true;
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        return;
    }
    if (Raw_Frame_Mode) mpegh3daFrame();
}

// Reads type, label and length, each in an escape coding where an all-ones field is extended by
// the next one. A type of 17, for instance, is 3 bits holding 7 followed by 8 bits holding 10. The
// shortest header is 3 + 2 + 11 = 16 bits.
void File_Mpegh3da::Read_Element_Header() {
    std::uint64_t type = 0, label = 0, length = 0;
    Begin_BitReading();
    Read_Escaped_Value(type, 3, 8, 8, "MHASPacketType");
    Read_Escaped_Value(label, 2, 8, 32, "MHASPacketLabel");
    Read_Escaped_Value(length, 11, 24, 24, "MHASPacketLength");
    End_BitReading();
    if (!Is_Element_Usable()) return;
    if (label != 0) {
        // The set of labels is bounded, so a stream with ever new labels cannot make it grow
        // without end. Label 0 is not recorded.
        if (Packet_Labels.size() < Maximum_Packet_Labels || Packet_Labels.count(label))
            Packet_Labels.insert(label);
        else if (Trace_Active)
            Trace_ElementInfo_Add_Text("label not stored (too many labels)");
    }
    if (type < 19) {
        Set_Header_Code_Named(type, Packet_Type_Names[type]);
    } else {
        char name[32];
        std::snprintf(name, sizeof(name), "0x%06llX", static_cast<unsigned long long>(type));
        Set_Header_Code_Named(type, name);
    }
    const std::uint64_t header = Element_Read_Offset;
    // The size set is that of the whole packet, so a 2-byte header with length 200 gives 202. The
    // comparison avoids a wrap in the sum and uses No_Value instead.
    Set_Header_Size(length > No_Value - header ? No_Value : header + length);
}

// Reads the packet types it has a case for; what a case leaves unread, and the whole of any other
// type, is skipped as "Data" after the switch.
void File_Mpegh3da::Read_Element_Payload() {
    switch (Current_Element_Code) {
    case 1:
        mpegh3daConfig();
        break;
    case 2:
        mpegh3daFrame();
        break;
    case 3:
        // mae_AudioSceneInfo is also called in the middle of the configuration, where bit reading
        // is already on, so this call has to open and close it.
        Begin_BitReading();
        mae_AudioSceneInfo();
        End_BitReading();
        break;
    case 6:
        Skip_UInt8("syncword");
        break;
    case 8: {
        std::uint8_t marker = 0;
        Read_UInt8(marker, "marker_byte");
        if (marker < 4 && Trace_Active) Trace_FieldInfo_Add_Text(Marker_Names[marker]);
        break;
    }
    case 9:
        Skip_UInt16_BE("mhasParity16Data");
        break;
    case 14: {
        Begin_BitReading();
        bool present = false;
        Read_Bit_Flag(present, "mhas_buffer_fullness_present");
        if (present) {
            std::uint64_t fullness = 0;
            // The three parts are 15, 39 and 71 bits wide, the last two present only when the part
            // before is all ones.
            Read_Escaped_Value(fullness, 15, 39, 71, "mhas_buffer_fullness");
        }
        End_BitReading();
        break;
    }
    case 17:
        Push_Element_Named("audioTruncationInfo");
        Begin_BitReading();
        Skip_Bit_Flag("isActive");
        Skip_Bit_Flag("ati_reserved");
        Skip_Bit_Flag("truncFromBegin");
        // With the three flags before it this makes 16 bits, a whole number of bytes.
        Skip_Bits_UInt16(13, "nTruncSamples");
        End_BitReading();
        Pop_Element();
        break;
    default:
        break;
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    // Checked once after the switch, so trouble met in any packet type ends up in the NOK mark.
    if (Element_Stack[Element_Depth].Untrusted) Set_Nok();
}

// The frame content is not decoded. A frame ends the parsing only once a configuration has been
// accepted; before that it is skipped and the search for a configuration goes on.
void File_Mpegh3da::mpegh3daFrame() {
    Skip_Bytes(Element_Data_Size - Element_Read_Offset, "mpegh3daFrame");
    if (Is_Element_Usable() && Is_Accepted()) Request_Finish("MPEG-H 3D Audio");
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration

void File_Mpegh3da::mpegh3daConfig() {
    // The order of the calls matters: Reference_Layout is copied by the signal groups, the signal
    // counts set the width of fields in the decoder configuration, and the element types gathered
    // there steer the extensions.
    Push_Element_Named("mpegh3daConfig");
    // One bit-reading session spans the whole configuration, as its parts follow each other
    // without byte alignment. The methods called from here rely on it being open.
    Begin_BitReading();
    Read_Bits_UInt8(8, mpegh3daProfileLevelIndication, "mpegh3daProfileLevelIndication");
    if (Trace_Active) Trace_FieldInfo_Add_String(Get_Mpegh3da_Profile_Level_Name(mpegh3daProfileLevelIndication));
    std::uint8_t index = 0;
    Read_Bits_UInt8(5, index, "usacSamplingFrequencyIndex");
    // 31 is the escape for an explicit 24-bit frequency. The table holds indices 0 to 30, so the
    // other branch stays in range; index 3 gives 48000 and a reserved index gives 0.
    if (index == 31)
        Read_Bits_UInt32(24, usacSamplingFrequency, "usacSamplingFrequency");
    else
        usacSamplingFrequency = Sampling_Frequencies[index];
    Read_Bits_UInt8(3, coreSbrFrameLengthIndex, "coreSbrFrameLengthIndex");
    // This early return has to end the bit reading and close the element itself, just as the
    // normal end does.
    if (coreSbrFrameLengthIndex >= 5) {
        Mark_Data_Untrusted("Invalid frame length index");
        End_BitReading();
        Pop_Element();
        return;
    }
    Skip_Bit_Flag("cfg_reserved");
    Skip_Bit_Flag("receiverDelayCompensation");
    SpeakerConfig3d(Reference_Layout);
    FrameworkConfig3d();
    mpegh3daDecoderConfig();
    if (Open_If_Set("usacConfigExtensionPresent")) {
        mpegh3daConfigExtension();
        Pop_Element();
    }
    End_BitReading();
    Pop_Element();
    // Accepts at the end, and only if the whole configuration could be read.
    if (Is_Element_Usable() && !Is_Accepted()) Accept_Parser("MPEG-H 3D Audio");
}

// Used for the reference layout and for signal groups with a layout of their own. Type 0 stores
// one layout index, type 1 a list of speaker indices, type 2 a list of descriptions, and type 3
// only the number of speakers.
void File_Mpegh3da::SpeakerConfig3d(Speaker_Config& config) {
    // A configuration read again describes the current speakers only.
    config = Speaker_Config();
    Push_Element_Named("SpeakerConfig3d");
    std::uint8_t type = 0;
    Read_Bits_UInt8(2, type, "speakerLayoutType");
    if (type == 0) {
        Read_Bits_UInt8(6, config.CICPspeakerLayoutIdx, "CICPspeakerLayoutIdx");
        if (Trace_Active)
            Trace_FieldInfo_Add_String(
                std::to_string(Get_Channel_Count_From_Configuration(config.CICPspeakerLayoutIdx)) + " channels");
    } else {
        std::uint64_t count = 0;
        Read_Escaped_Value(count, 5, 8, 16, "numSpeakers");
        ++count;
        // The count sizes a vector below, so it is first clamped using the fewest bits a speaker
        // can take: 7 for an index, at least 1 otherwise.
        Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, type == 1 ? 7 : 1, "numSpeakers");
        config.numSpeakers = static_cast<std::uint32_t>(count);
        if (type == 1) {
            config.CICPspeakerIdxs.resize(config.numSpeakers);
            for (auto& index : config.CICPspeakerIdxs)
                Read_Bits_UInt32(7, index, "CICPspeakerIdx");
        } else if (type == 2) {
            Push_Element_Named("mpegh3daFlexibleSpeakerConfig");
            bool precision = false;
            Read_Bit_Flag(precision, "angularPrecision");
            // Descriptions can be shorter than numSpeakers, because a pair advances i twice. Five
            // speakers sent as a centre and two pairs end the loop with three descriptions.
            for (std::uint64_t i = 0; i < config.numSpeakers && !Usac_Data_Lost(); ++i) {
                config.Descriptions.emplace_back();
                Speaker_Description& description = config.Descriptions.back();
                mpegh3daSpeakerDescription(description, precision);
                // A speaker straight ahead or straight behind has no mirror image, so no pair flag
                // is sent for it.
                if (description.Azimuth != 0 && description.Azimuth != 180) {
                    bool pair = false;
                    Read_Bit_Flag(pair, "alsoAddSymmetricPair");
                    if (pair) ++i; // the mirrored speaker is counted, not stored
                }
            }
            Pop_Element();
        }
    }
    Pop_Element();
    // In a first configuration the parser is not accepted yet, as that happens at the end of
    // mpegh3daConfig. This ends the parsing when a configuration is read again later.
    if (Is_Element_Usable() && Is_Accepted()) Request_Finish("MPEG-H 3D Audio");
}

// Fills one description, either from a CICP index through the table or from explicit angles. The
// angular precision was read once for the whole layout.
void File_Mpegh3da::mpegh3daSpeakerDescription(Speaker_Description& description, bool angularPrecision) {
    Push_Element_Named("mpegh3daSpeakerDescription");
    if (Open_If_Set("isCICPspeakerIdx")) {
        std::uint8_t index = 0;
        Read_Bits_UInt8(7, index, "CICPspeakerIdx");
        description.CICPspeakerIdx = index;
        // For indices 43 to 127 only the index is stored, and the angles keep their defaults.
        if (index < 43) {
            const Cicp_Speaker& row = Cicp_Speakers[index];
            description.Azimuth = row.Azimuth;
            description.AzimuthDirection = row.AzimuthDirection;
            description.Elevation = row.Elevation;
            description.ElevationDirection = row.ElevationDirection;
            description.isLFE = row.Lfe;
        }
        Pop_Element();
    } else {
        std::uint8_t elevation_class = 0, index = 0;
        // Classes 0 to 2 are shortcuts for the common heights 0, 35 up and 15 down, which need no
        // further bits; class 3 sends the angle.
        Read_Bits_UInt8(2, elevation_class, "ElevationClass");
        switch (elevation_class) {
        case 0:
            description.Elevation = 0;
            break;
        case 1:
            description.Elevation = 35;
            description.ElevationDirection = 0;
            break;
        case 2:
            description.Elevation = 15;
            description.ElevationDirection = 1;
            break;
        default:
            Read_Bits_UInt8(angularPrecision ? 7 : 5, index, "ElevationAngleIdx");
            // The fine mode counts single degrees in 7 bits, the coarse one steps of 5 degrees in
            // 5 bits: index 7 means 7 or 35 degrees.
            description.Elevation = static_cast<std::uint16_t>(index * (angularPrecision ? 1 : 5));
            // Height 0 has no up or down, so the direction bit is absent from the stream then and
            // must not be read.
            if (description.Elevation != 0) Read_Bits_UInt8(1, description.ElevationDirection, "ElevationDirection");
            break;
        }
        Read_Bits_UInt8(angularPrecision ? 8 : 6, index, "AzimuthAngleIdx");
        // Same scaling as for the elevation, with 8 or 6 bits; coarse index 22 is 110 degrees.
        description.Azimuth = static_cast<std::uint16_t>(index * (angularPrecision ? 1 : 5));
        if (description.Azimuth != 0 && description.Azimuth != 180)
            Read_Bits_UInt8(1, description.AzimuthDirection, "AzimuthDirection");
        Read_Bits_UInt8(1, description.isLFE, "isLFE");
        // Marks a speaker that was given by angles and not by index.
        description.CICPspeakerIdx = -1;
    }
    Pop_Element();
}

// Reads the signal groups and keeps a total per group type. Signal_Groups and Signal_Counts are
// both needed later, by the pair elements and the object metadata.
void File_Mpegh3da::FrameworkConfig3d() {
    Push_Element_Named("FrameworkConfig3d");
    Push_Element_Named("Signals3d");
    // The totals are added up below, so they must start from zero when a configuration is read
    // again.
    Signal_Counts = {};
    Read_Bits_UInt8(5, bsNumSignalGroups, "bsNumSignalGroups");
    // The field holds the number less one, so there are 1 to 32 groups.
    ++bsNumSignalGroups;
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(bsNumSignalGroups) + " signals");
    // Sized before the loop. If data runs out, the groups not reached keep their default values.
    Signal_Groups.assign(bsNumSignalGroups, Signal_Group());
    for (Signal_Group& group : Signal_Groups) {
        if (Usac_Data_Lost()) break;
        Push_Element_Named("signalGroup");
        Read_Bits_UInt8(3, group.signalGroupType, "signalGroupType");
        std::uint64_t signals = 0;
        Read_Escaped_Value(signals, 5, 8, 16, "bsNumberOfSignals");
        group.bsNumberOfSignals = static_cast<std::uint32_t>(signals + 1);
        // The type has 3 bits but totals exist for types 0 to 3 only, so higher types are not
        // counted.
        if (group.signalGroupType < 4)
            Signal_Counts[group.signalGroupType] =
                static_cast<std::uint16_t>(Signal_Counts[group.signalGroupType] + group.bsNumberOfSignals);
        switch (group.signalGroupType) {
        case 0:
            if (Open_If_Set("differsFromReferenceLayout")) {
                SpeakerConfig3d(group.Layout);
                Pop_Element();
            } else {
                // Without its own layout a group of type 0 takes a copy of the reference layout,
                // which must have been read before.
                group.Layout = Reference_Layout;
            }
            break;
        case 2:
            if (Open_If_Set("saocDmxLayoutPresent")) {
                SpeakerConfig3d(group.Layout);
                Pop_Element();
            }
            break;
        case 1:
        case 3:
            // These types carry no loudspeaker layout, so numSpeakers simply repeats the number of
            // signals.
            group.Layout.numSpeakers = group.bsNumberOfSignals;
            break;
        default:
            break;
        }
        Pop_Element();
    }
    Pop_Element();
    Pop_Element();
}

// Walks through the elements and records their types in order. The extension elements and
// configuration extensions look back at that list to know how many per-element fields to read.
void File_Mpegh3da::mpegh3daDecoderConfig() {
    // Without this, a second configuration would append to the types of the first.
    Element_Types.clear();
    Push_Element_Named("mpegh3daDecoderConfig");
    std::uint64_t count = 0;
    Read_Escaped_Value(count, 4, 8, 16, "numElements");
    ++count;
    Skip_Bit_Flag("elementLengthPresent");
    // Each element takes at least the 2 bits of its type, which bounds a count that the data
    // cannot hold.
    Clamp_Count_To_Element(count, Bit_Reader.Bits_Remaining, 2, "numElements");
    numElements = static_cast<std::uint32_t>(count);
    std::uint8_t sbr_ratio = 0;
    std::uint16_t core_length = 0, output_length = 0;
    // Only sbr_ratio is used below: when it is not 0, single and pair elements carry an SBR
    // configuration.
    Usac_Frame_Length_Of_Index(coreSbrFrameLengthIndex, sbr_ratio, core_length, output_length);
    for (std::uint32_t i = 0; i < numElements && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("Element");
        std::uint8_t type = 0;
        Read_Bits_UInt8(2, type, "usacElementType");
        if (Trace_Active) Trace_ElementInfo_Add_Text(Element_Type_Names[type]);
        switch (type) {
        case 0:
            Push_Element_Named("mpegh3daSingleChannelElementConfig");
            mpegh3daCoreConfig();
            if (sbr_ratio != 0) Parse_SbrConfig();
            Pop_Element();
            break;
        case 1:
            mpegh3daChannelPairElementConfig(sbr_ratio);
            break;
        case 3:
            mpegh3daExtElementConfig();
            // The extension's name goes to the "Element" that holds it.
            if (Last_Ext_Element_Type < 14 && Trace_Active)
                Trace_ElementInfo_Add_Text(Ext_Element_Type_Names[Last_Ext_Element_Type]);
            break;
        // An LFE element, type 2, has no configuration to read here but is still recorded below.
        default:
            break;
        }
        // Added after the element's own configuration is read, so an extension element sees only
        // the elements before it in Element_Types.
        Element_Types.push_back(type);
        Pop_Element();
    }
    Pop_Element();
}

// Returns whether enhanced noise filling is on, because a pair element has one more flag in that
// case.
bool File_Mpegh3da::mpegh3daCoreConfig() {
    Push_Element_Named("mpegh3daCoreConfig");
    Skip_Bit_Flag("tw_mdct");
    Skip_Bit_Flag("fullbandLpd");
    Skip_Bit_Flag("noiseFilling");
    const bool enhanced = Open_If_Set("enhancedNoiseFilling");
    if (enhanced) {
        Skip_Bit_Flag("igfUseEnf");
        Skip_Bit_Flag("igfUseHighRes");
        Skip_Bit_Flag("igfUseWhitening");
        Skip_Bit_Flag("igfAfterTnsSynth");
        Skip_Bits_UInt8(5, "igfStartIndex");
        Skip_Bits_UInt8(4, "igfStopIndex");
        Pop_Element();
    }
    Pop_Element();
    return enhanced;
}

void File_Mpegh3da::mpegh3daChannelPairElementConfig(std::uint8_t sbrRatioIndex) {
    std::uint32_t signals = 0;
    for (const std::uint16_t count : Signal_Counts)
        signals += count;
    // floor(log2(N - 1)) + 1: the bits of N - 1; none below 2 signals.
    std::uint8_t nBits = 0;
    // Counts the significant bits: 12 signals give 11, binary 1011, so 4 bits; 2 signals give 1
    // bit; 0 or 1 signal gives none.
    for (std::uint32_t v = signals >= 2 ? signals - 1 : 0; v != 0; v >>= 1)
        ++nBits;
    Push_Element_Named("mpegh3daChannelPairElementConfig");
    if (mpegh3daCoreConfig()) Skip_Bit_Flag("igfIndependentTiling");
    std::uint8_t stereoConfigIndex = 0, qceIndex = 0;
    if (sbrRatioIndex != 0) {
        Parse_SbrConfig();
        Read_Bits_UInt8(2, stereoConfigIndex, "stereoConfigIndex");
    }
    // stereoConfigIndex stays 0 when there is no SBR, so this part is read only after an SBR
    // configuration.
    if (stereoConfigIndex != 0) Parse_Mps212Config(stereoConfigIndex);
    Read_Bits_UInt8(2, qceIndex, "qceIndex");
    if (qceIndex != 0) {
        if (Open_If_Set("shiftIndex0")) {
            // The width can be 0 while the flag is set; the field then takes no bits and no read
            // is made.
            if (nBits != 0) Skip_Bits_UInt32(nBits, "shiftChannel0");
            Pop_Element();
        }
    }
    if (Open_If_Set("shiftIndex1")) {
        if (nBits != 0) Skip_Bits_UInt32(nBits, "shiftChannel1");
        Pop_Element();
    }
    // Present only when neither SBR nor a qceIndex is in use; reading it otherwise would shift all
    // that follows by one bit.
    if (sbrRatioIndex == 0 && qceIndex == 0) Skip_Bit_Flag("lpdStereoIndex");
    Pop_Element();
}

// Brings the reader to the end of a block of declared length and tells whether unexplained data
// was left. start_bits is the count of remaining bits noted at the start of the block. With 3
// bytes declared and 19 bits read, 5 are left: all zero is padding and gives false, anything else
// is unknown and gives true.
bool File_Mpegh3da::Check_Declared_Length(std::uint64_t start_bits, std::uint64_t length_bytes) {
    const std::uint64_t remaining = Bit_Reader.Bits_Remaining;
    const std::uint64_t consumed = start_bits > remaining ? start_bits - remaining : 0;
    // A length whose bit count would overflow is replaced by No_Value.
    const std::uint64_t declared = length_bytes > (No_Value >> 3) ? No_Value : length_bytes * 8;
    // The block was used up or read beyond its length, so there is nothing to skip.
    if (consumed >= declared) return false;
    const std::uint64_t rest = declared - consumed;
    // Eight bits or more cannot be mere alignment, so they count as unknown without a look at
    // their value.
    bool unknown = rest >= 8;
    if (!unknown) {
        std::uint8_t bits = 0;
        Peek_Bits_UInt8(static_cast<std::uint8_t>(rest), bits);
        unknown = bits != 0;
    }
    Skip_Bits(rest, unknown ? "(Unknown)" : "Padding");
    // A block of which nothing was read is skipped without being reported, which is the case for
    // extension types that are passed over on purpose.
    return unknown && consumed != 0;
}

void File_Mpegh3da::mpegh3daExtElementConfig() {
    Push_Element_Named("mpegh3daExtElementConfig");
    std::uint64_t type = 0, length = 0;
    Read_Escaped_Value(type, 4, 8, 16, "usacExtElementType");
    // Kept in a member so that mpegh3daDecoderConfig can name the enclosing element after this one
    // is closed.
    Last_Ext_Element_Type = type;
    Read_Escaped_Value(length, 4, 8, 16, "usacExtElementConfigLength");
    if (Open_If_Set("usacExtElementDefaultLengthPresent")) {
        std::uint64_t default_length = 0;
        Read_Escaped_Value(default_length, 8, 16, 0, "usacExtElementDefaultLength");
        Pop_Element();
    }
    Skip_Bit_Flag("usacExtElementPayloadFrag");
    // The declared length counts from here, after the flags, so the position must be noted at this
    // point.
    const std::uint64_t start = Bit_Reader.Bits_Remaining;
    switch (type) {
    case 0:
    case 3:
    case 8:
        // Nothing is read for these types; Check_Declared_Length below skips their bytes.
        break;
    case 4:
        mpegh3daUniDrcConfig();
        break;
    case 5:
        Push_Element_Named("ObjectMetadataConfig");
        Skip_Bit_Flag("lowDelayMetadataCoding");
        // A set flag has no content here, so its element is closed at once; a clear flag is
        // followed by the 6-bit length.
        if (Open_If_Set("hasCoreLength"))
            Pop_Element();
        else
            Skip_Bits_UInt8(6, "frameLength");
        if (Open_If_Set("hasScreenRelativeObjects")) {
            // The number of flags is not in the stream at this point and has to be worked out from
            // the signal groups and the elements seen so far.
            const std::uint32_t count = Count_Screen_Relative_Objects();
            for (std::uint32_t i = 0; i < count && !Usac_Data_Lost(); ++i)
                Skip_Bit_Flag("isScreenRelativeObject");
            Pop_Element();
        }
        Skip_Bit_Flag("hasDynamicObjectPriority");
        Skip_Bit_Flag("hasUniformSpread");
        Pop_Element();
        break;
    case 10:
        Push_Element_Named("TccConfig");
        // Element_Types does not yet hold this extension element, so the second bound ends the
        // loop at the elements before it. Only single and pair elements have a mode.
        for (std::uint32_t i = 0; i < numElements && i < Element_Types.size() && !Usac_Data_Lost(); ++i)
            if (Element_Types[i] == 0 || Element_Types[i] == 1) Skip_Bits_UInt8(2, "tccMode");
        Pop_Element();
        break;
    default:
        // Skips the whole block, after which Check_Declared_Length finds nothing left.
        if (length != 0) Skip_Bits(length > (No_Value >> 3) ? No_Value : length * 8, "reserved");
        break;
    }
    // The reader is moved to the declared end for every type, but leftovers in type 5 do not set
    // the NOK mark.
    if (Check_Declared_Length(start, length) && type != 5) Set_Nok();
    Pop_Element();
}

// Adds up the signals group by group until the sum equals the number of single and pair elements,
// and returns the size of the next group. With 3 such elements and groups of 3 and 4 signals, the
// result is 4. It is 0 when no group starts at that sum.
std::uint32_t File_Mpegh3da::Count_Screen_Relative_Objects() const {
    std::uint64_t channel_elements = 0;
    for (const std::uint32_t type : Element_Types)
        if (type == 0 || type == 1) ++channel_elements;
    std::uint64_t sum = 0;
    for (const Signal_Group& group : Signal_Groups) {
        if (sum == channel_elements) return group.bsNumberOfSignals;
        sum += group.bsNumberOfSignals;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Configuration extensions

void File_Mpegh3da::mpegh3daConfigExtension() {
    Push_Element_Named("mpegh3daConfigExtension");
    std::uint64_t count = 0;
    Read_Escaped_Value(count, 2, 4, 8, "numConfigExtensions");
    // The field holds the number less one, so at least one extension follows.
    ++count;
    for (std::uint64_t i = 0; i < count && !Usac_Data_Lost(); ++i) {
        Push_Element_Named("configExtension");
        std::uint64_t type = 0, length = 0;
        Read_Escaped_Value(type, 4, 8, 16, "usacConfigExtType");
        if (type < 8 && Trace_Active) Trace_ElementInfo_Add_Text(Config_Ext_Type_Names[type]);
        Read_Escaped_Value(length, 4, 8, 16, "usacConfigExtLength");
        // An extension of length 0 has no content, and its type is only traced.
        if (length != 0) {
            const std::uint64_t start = Bit_Reader.Bits_Remaining;
            switch (type) {
            case 0:
                for (std::uint64_t k = 0; k < length && !Usac_Data_Lost(); ++k)
                    Skip_Bits_UInt8(8, "fill_byte");
                break;
            case 1: {
                Push_Element_Named("downmixConfig");
                std::uint8_t downmix_type = 0;
                Read_Bits_UInt8(2, downmix_type, "downmixConfigType");
                if (downmix_type == 0 || downmix_type == 2) {
                    bool passive = false;
                    Read_Bit_Flag(passive, "passiveDownmixFlag");
                    if (!passive) Skip_Bits_UInt8(3, "phaseAlignStrength");
                    Skip_Bit_Flag("immersiveDownmixFlag");
                }
                if (downmix_type == 1 || downmix_type == 2) Skip_Bits_UInt8(5, "DownmixMatrixSet - TODO");
                Pop_Element();
                break;
            }
            case 2:
                mpegh3daLoudnessInfoSet();
                break;
            case 3:
                // Called directly, since bit reading is already on here, unlike for the
                // AUDIOSCENEINFO packet.
                mae_AudioSceneInfo();
                break;
            case 5:
                Push_Element_Named("ICGConfig");
                if (Open_If_Set("ICPresent")) {
                    // The stream has one flag for each pair element and none for the others, so
                    // the recorded types decide how many bits are read.
                    for (std::uint32_t e = 0; e < numElements && e < Element_Types.size(); ++e)
                        if (Element_Types[e] == 1) Skip_Bit_Flag("ICinCPE");
                    if (Open_If_Set("ICGPreAppliedPresent")) {
                        for (std::uint32_t e = 0; e < numElements && e < Element_Types.size(); ++e)
                            if (Element_Types[e] == 1) Skip_Bit_Flag("ICGPreAppliedCPE");
                        Pop_Element();
                    }
                    Pop_Element();
                }
                Pop_Element();
                break;
            case 6:
                Push_Element_Named("SignalGroupInformation");
                // The number of entries is not repeated in the stream; it is the group count from
                // FrameworkConfig3d.
                for (std::uint8_t g = 0; g < bsNumSignalGroups && !Usac_Data_Lost(); ++g) {
                    Skip_Bits_UInt8(3, "groupPriority");
                    Skip_Bit_Flag("fixedPosition");
                }
                Pop_Element();
                break;
            case 7:
                CompatibleProfileLevelSet();
                break;
            default:
                Skip_Bits(length > (No_Value >> 3) ? No_Value : length * 8, "reserved");
                break;
            }
            // Always moves to the declared end, so the next extension starts at the right bit.
            // Leftovers of types 1 and 4 are not held against the stream.
            if (Check_Declared_Length(start, length) && type != 1 && type != 4) Set_Nok();
        }
        Pop_Element();
    }
    Pop_Element();
}

void File_Mpegh3da::CompatibleProfileLevelSet() {
    Push_Element_Named("CompatibleProfileLevelSet");
    std::uint8_t count = 0;
    Read_Bits_UInt8(4, count, "bsNumCompatibleSets");
    Skip_Bits_UInt8(4, "reserved");
    // The count is stored less one, so there are 1 to 16 sets, and those of an earlier
    // configuration are replaced.
    Compatible_Set_Indications.assign(count + 1u, 0);
    for (std::uint8_t& indication : Compatible_Set_Indications) {
        Read_Bits_UInt8(8, indication, "CompatibleSetIndication");
        // The name is looked up only for a detailed trace and while the data read is still
        // trusted.
        if (Trace_Active && !Element_Stack[Element_Depth].Untrusted && Trace_Level > 0.7F)
            Trace_FieldInfo_Add_String(Get_Mpegh3da_Profile_Level_Name(indication));
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Loudness and DRC (ISO/IEC 23008-3 clause 6.3 wrappers of the ISO/IEC 23003-4 structures)

void File_Mpegh3da::mpegh3daUniDrcConfig() {
    // The inherited parsers write into CurrentConfig, which serves here as a scratch area: each
    // entry is parsed into it, moved to the maps of this class and cleared again.
    Usac_Configuration& base = CurrentConfig;
    Push_Element_Named("mpegh3daUniDrcConfig");
    std::uint8_t coefficients = 0, instructions = 0;
    Read_Bits_UInt8(3, coefficients, "drcCoefficientsUniDrcCount");
    Read_Bits_UInt8(6, instructions, "drcInstructionsUniDrcCount");
    Push_Element_Named("mpegh3daUniDrcChannelLayout");
    Read_Bits_UInt8(7, base.BaseChannelCount, "baseChannelCount");
    Pop_Element();
    if (coefficients == 0) Pending_Temp_Drc_Coefficients = true;
    for (std::uint8_t i = 0; i < coefficients && !Usac_Data_Lost(); ++i)
        Parse_drcCoefficientsUniDrc(false);
    for (std::uint8_t i = 0; i < instructions && !Usac_Data_Lost(); ++i) {
        bool wide = false;
        // The first bit tells the width of the type. A 0 is the whole field and means type 0; a 1
        // starts a 2-bit field, so the type is 2 or 3. Type 1 cannot occur.
        Peek_Bit_Flag(wide);
        std::uint8_t type = 0, id = 0;
        Read_Bits_UInt8(wide ? 2 : 1, type, "drcInstructionsType");
        if (type == 2)
            Read_Bits_UInt8(7, id, "mae_groupID");
        else if (type == 3)
            Read_Bits_UInt8(5, id, "mae_groupPresetID");
        // Must be empty before the call, so that the first entry found afterwards is the one just
        // parsed.
        base.DrcSetEffects.clear();
        Parse_drcInstructionsUniDrc(false, true);
        if (!base.DrcSetEffects.empty()) {
            const auto& first = *base.DrcSetEffects.begin();
            auto& target = Drc_Instructions[type][id];
            // An instruction with a known key replaces the old one and does not count against the
            // limit, so repeated configurations do not use it up.
            const auto found = target.find(first.first);
            if (found != target.end()) {
                found->second = first.second;
            } else if (Drc_Entries < Maximum_Loudness_Drc_Entries) {
                ++Drc_Entries;
                target.emplace(first.first, first.second);
            } else if (Trace_Active) {
                Trace_ElementInfo_Add_Text("instruction not stored (too many)");
            }
        }
        // Leaves no entry behind in the shared configuration after it has been filed by type and
        // ID.
        base.DrcSetEffects.clear();
    }
    if (Open_If_Set("uniDrcConfigExtPresent")) {
        Parse_uniDrcConfigExtension();
        Pop_Element();
    }
    if (Open_If_Set("loudnessInfoSetPresent")) {
        mpegh3daLoudnessInfoSet();
        Pop_Element();
    }
    Pop_Element();
}

// Replaces an entry with the same key or adds a new one while there is room. Loudness_Entries runs
// across all the maps passed in, so the limit holds for groups, presets and album together.
void File_Mpegh3da::Store_Loudness(std::map<Loudness_Key, Loudness_Texts>& target,
                                   const std::pair<const Loudness_Key, Loudness_Texts>& entry) {
    const auto found = target.find(entry.first);
    if (found != target.end()) {
        found->second = entry.second;
    } else if (Loudness_Entries < Maximum_Loudness_Drc_Entries) {
        ++Loudness_Entries;
        target.emplace(entry.first, entry.second);
    } else if (Trace_Active) {
        Trace_ElementInfo_Add_Text("loudness not stored (too many)");
    }
}

// Reached from the DRC configuration as well as from a configuration extension. Entries are filed
// by type and ID, so each group or preset keeps its own set.
void File_Mpegh3da::mpegh3daLoudnessInfoSet() {
    Usac_Configuration& base = CurrentConfig;
    Push_Element_Named("mpegh3daLoudnessInfoSet");
    std::uint8_t count = 0;
    Read_Bits_UInt8(6, count, "loudnessInfoCount");
    // Parse_loudnessInfo reports trouble by returning true. The position in the bits is then
    // unknown, so all the remaining parts are given up.
    bool failed = false;
    for (std::uint8_t i = 0; i < count && !failed && !Usac_Data_Lost(); ++i) {
        std::uint8_t type = 0, id = 0;
        Read_Bits_UInt8(2, type, "loudnessInfoType");
        // The ID has 7 bits for types 1 and 2 and 5 bits for type 3. Type 0 has none and is filed
        // under ID 0.
        if (type == 1 || type == 2)
            Read_Bits_UInt8(7, id, "mae_groupID");
        else if (type == 3)
            Read_Bits_UInt8(5, id, "mae_groupPresetID");
        base.LoudnessInfos.clear();
        failed = Parse_loudnessInfo(false, false);
        // Stored before the loop tests failed, so an entry that was filled in is kept even if its
        // parsing ended in trouble.
        if (!base.LoudnessInfos.empty()) Store_Loudness(Loudness_Infos[type][id].Infos, *base.LoudnessInfos.begin());
        base.LoudnessInfos.clear();
    }
    if (!failed) {
        if (Open_If_Set("loudnessInfoAlbumPresent")) {
            std::uint8_t album = 0;
            Read_Bits_UInt8(6, album, "loudnessInfoAlbumCount");
            for (std::uint8_t i = 0; i < album && !failed && !Usac_Data_Lost(); ++i) {
                base.LoudnessInfos_Album.clear();
                failed = Parse_loudnessInfo(true, false);
                // Album entries have no type or ID of their own and go to the Album map of slot 0,
                // 0.
                if (!base.LoudnessInfos_Album.empty())
                    Store_Loudness(Loudness_Infos[0][0].Album, *base.LoudnessInfos_Album.begin());
                base.LoudnessInfos_Album.clear();
            }
            Pop_Element();
        }
        // The flag may only be read if the album entries went well, hence the order of the two
        // conditions.
        if (!failed && Open_If_Set("loudnessInfoSetExtensionPresent")) {
            Parse_loudnessInfoSetExtension();
            Pop_Element();
        }
    }
    Pop_Element();
}

} // namespace orbicle
