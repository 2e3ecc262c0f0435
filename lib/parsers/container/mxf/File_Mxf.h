// File_Mxf: the parser of MXF files. An MXF file is a run of KLV elements (16-byte key, BER length, value) cut
// into partitions; header metadata sets describe the content, essence elements carry it.
//
// The framework reads each element's key and length (File_Mxf_Klv.cpp) and hands the value to the payload
// dispatch (File_Mxf_Dispatch.cpp), which classifies the key and calls the handler of each set, pack or item
// through the local-set walker (File_Mxf_Walker.cpp), or takes the essence path (File_Mxf_Essence.cpp): each
// essence track number gets an Mxf_Essence record and the sub-parser the factory chooses for it
// (File_Mxf_Factory.cpp); DV essence reaches File_DvDif there. Partition packs, the random index pack and the
// primer pack are read in File_Mxf_Partitions.cpp; labels, fill items and unknown sets in File_Mxf_Labels.cpp;
// the interchange-object tags and the small value readers in File_Mxf_Values.cpp. At the end the finishing
// driver (File_Mxf_Finish.cpp) finishes the essence sub-parsers and turns the records into stream fields.
//
// Key and label bytes are counted from 0 (06 is byte 0). A key or label is held as a vosk::Unsigned128 whose
// High half is bytes 0-7 and Low half bytes 8-15, each read big-endian.
#pragma once

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "parsers/container/mxf/Mxf_Registers.h"

#include "Byte_Order.h"
#include "Smpte_Timecode.h"
#include "WideString.h"

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

class File_Mxf;
struct Adm_Document_Ids;

// A set, pack or item handler: a member operation working on the current element (the whole value of a pack or
// item, or the value of the current local tag of a set).
using Mxf_Handler = void (File_Mxf::*)();

// Bounds on records whose number grows with the file (each overflow is reported once).
inline constexpr std::uint64_t Mxf_Max_Partitions = 1048576;
inline constexpr std::uint64_t Mxf_Max_Essence_Tracks = 1024;
inline constexpr std::uint64_t Mxf_Max_Generic_Stream_Elements = 65536;
// Sets and packs are loaded whole up to this size; larger ones are jumped over.
inline constexpr std::uint64_t Mxf_Max_Loaded_Element = 0x10000000;

// The key prefix of every MXF key, and the label value meaning "not set".
inline constexpr std::uint32_t Mxf_Key_Prefix = 0x060E2B34;
inline constexpr vosk::Unsigned128 Mxf_Label_Unset{~std::uint64_t(0), ~std::uint64_t(0)};

// One partition pack met (sorted by PackOffset, one record per offset).
struct Mxf_Partition {
    std::uint64_t PackOffset = 0;
    std::uint64_t PackByteCount = No_Value; // bytes from the pack's key to the next element that is not fill
    std::uint64_t ThisPartition = 0;
    std::uint64_t PreviousPartition = 0;
    std::uint64_t FooterPartition = 0;
    std::uint64_t HeaderByteCount = 0;
    std::uint64_t IndexByteCount = 0;
    std::uint64_t BodyOffset = 0;
    std::uint32_t BodySID = 0;
    std::uint32_t IndexSID = 0;
    std::uint32_t KAGSize = 0;
    vosk::Unsigned128 OperationalPattern;
    std::uint16_t MajorVersion = 0;
    std::uint16_t MinorVersion = 0;
    std::uint8_t PartitionKind = 0;   // key byte 13: 02 header, 03 body or generic stream, 04 footer
    std::uint8_t PartitionStatus = 0; // key byte 14
};

// A conformance message queued for the conformance pass.
struct Mxf_Pending_Message {
    std::uint64_t Offset = 0;
    std::string Field;
    std::string Text;
};

// A conformance message attached to a track once the streams exist.
struct Mxf_Deferred_Message {
    std::uint64_t Offset = 0;
    std::string Field;
    std::string Text;
    std::uint32_t TrackID = 0;
};

// One essence track number met in the essence (key: the last four key bytes, big-endian).
struct Mxf_Essence {
    Mxf_Essence() = default;
    Mxf_Essence(Mxf_Essence&&) = default;
    Mxf_Essence& operator=(Mxf_Essence&&) = default;
    Mxf_Essence(const Mxf_Essence&) = delete;
    Mxf_Essence& operator=(const Mxf_Essence&) = delete;

    orbicle::StreamKind StreamKind = orbicle::StreamKind::None;
    std::int64_t StreamPos = -1;
    std::int64_t StreamPos_Initial = -1;
    std::vector<std::unique_ptr<File__Analyze>> Parsers; // candidates side by side, or the one parser
    std::map<std::string, vosk::WideString> Infos;
    std::int64_t Clip_Size = -1;
    std::uint64_t Element_Size = 0;        // common size of the elements; No_Value once one differs
    std::uint64_t Element_Total = 0;       // elements read to their end
    bool Clip_Wrapped = false;             // its elements came in pieces of a clip
    std::uint64_t Element_Bytes = 0;       // value bytes of the frame-wrapped elements of the first pass
    std::uint64_t Element_Bytes_Count = 0; // the elements Element_Bytes holds
    std::uint64_t Sample_Bytes = 0;        // the first essence only: value bytes of its elements read in order
    std::uint64_t Sample_Count = 0;        // the elements Sample_Bytes holds
    std::uint32_t TrackID = 0xFFFFFFFF;
    bool TrackID_Looked_Up = false;
    bool TrackNumber_Assigned = false;
    bool Linked_From_Package = false;
    bool Filled = false;
    bool Grouping_Started = false;
    std::uint64_t One_Frame_Count = 0;  // elements after which the parser reported one frame in the block
    std::uint64_t Two_Frame_Count = 0;  // ... two frames
    std::uint64_t Zero_Frame_Count = 0; // ... none (the second field of a pair, when each element holds a field)
    // Elements that each hold one field: a frame starts in about every other element, never two in one. (A parser
    // reports one frame for an element that holds a whole frame too: one frame per element alone says nothing.)
    bool Elements_Hold_Fields() const {
        return One_Frame_Count != 0 && Two_Frame_Count == 0 && Zero_Frame_Count * 2 >= One_Frame_Count;
    }
    std::int64_t Frame_Number = -1;
    std::uint64_t Element_Count = 0; // elements traced in full
    std::uint32_t Avc_Intra_Code = 0;
    orbicle::Frame_Timing Frame_Timing; // the essence's own timing group, swapped with the framework's around
                                        // each element
    double Timing_Rate = 0;
    bool Landing_Check_Pending = false; // the first element after a jump: of the unit jumped into, or the next
};

// A descriptor or sub-descriptor (key: its InstanceUID).
struct Mxf_Descriptor {
    Mxf_Descriptor() = default;
    Mxf_Descriptor(Mxf_Descriptor&&) = default;
    Mxf_Descriptor& operator=(Mxf_Descriptor&&) = default;
    Mxf_Descriptor(const Mxf_Descriptor&) = delete;
    Mxf_Descriptor& operator=(const Mxf_Descriptor&) = delete;
    // Every field but the owned parser.
    void Copy_Values_From(const Mxf_Descriptor& other);

    // The ScanType text is exactly "Interlaced".
    bool Has_Interlaced_ScanType() const;

    std::vector<vosk::Unsigned128> SubDescriptors;
    std::vector<vosk::Unsigned128> Multiple_SubDescriptors; // a multiple descriptor's own sub-descriptors
    std::vector<vosk::Unsigned128> Locator_Refs;
    vosk::WideString ScanType;
    orbicle::StreamKind StreamKind = orbicle::StreamKind::None;
    std::int64_t StreamPos = -1;
    std::unique_ptr<File__Analyze> Parser;
    double SampleRate = 0;
    double AspectRatio = 0;
    vosk::Unsigned128 InterchangeLabel = Mxf_Label_Unset;
    vosk::Unsigned128 EssenceContainer = Mxf_Label_Unset;
    vosk::Unsigned128 EssenceCompression = Mxf_Label_Unset;
    std::uint32_t LinkedTrackID = 0xFFFFFFFF;
    std::int64_t LinkedTrackID_Offset = -1;
    std::uint32_t Metadata_LinkedTrackID = 0xFFFFFFFF;
    std::int64_t Metadata_LinkedTrackID_Offset = -1;
    const char* Metadata_Kind = nullptr;
    std::uint32_t Width = 0xFFFFFFFF;
    std::uint32_t Width_Display = 0xFFFFFFFF;
    std::uint32_t Width_Display_Offset = 0xFFFFFFFF;
    std::uint32_t Height = 0xFFFFFFFF;
    std::uint32_t Height_Display = 0xFFFFFFFF;
    std::uint32_t Height_Display_Offset = 0xFFFFFFFF;
    std::uint32_t HorizontalSubsampling = 0xFFFFFFFF;
    std::uint32_t VerticalSubsampling = 0xFFFFFFFF;
    std::uint32_t ChannelCount = 0xFFFFFFFF;
    std::uint32_t BlackRefLevel = 0xFFFFFFFF;
    std::uint32_t WhiteRefLevel = 0xFFFFFFFF;
    std::uint32_t ColorRange = 0xFFFFFFFF;
    vosk::Unsigned128 ChannelAssignment = Mxf_Label_Unset;
    std::map<std::string, vosk::WideString> Infos;
    std::uint16_t BlockAlign = 0xFFFF;
    std::uint32_t QuantizationBits = 0xFFFFFFFF;
    std::int64_t ContainerDuration = -1;
    std::uint8_t Jpeg2000_Layout = 0xFF;
    std::uint8_t Frame_Layout = 0xFF; // FrameLayout as read (SMPTE ST 377-1); 0xFF: not read
    std::uint8_t ActiveFormat = 0xFF;
    std::uint8_t Field_Order = 0xFF;
    std::uint8_t FieldDominance = 0x01;
    std::uint32_t Type = 0; // 1 Multiple Descriptor, 3 RGBA, 8 VBI or ANC data, 9-18 sub-descriptor kinds
    bool Has_B_Pictures = false;
    bool Mpeg_Tag_Seen = false;
    bool Is_Aes3 = false;
    std::uint32_t AverageBytesPerSecond = 0xFFFFFFFF;
    std::uint16_t Jpeg2000_Rsiz = 0xFFFF;
    vosk::Unsigned128 MCALabelDictionaryID = Mxf_Label_Unset;
    vosk::Unsigned128 MCALinkID = Mxf_Label_Unset;
    vosk::WideString MCATagSymbol, MCATagName, MCAPartitionKind, MCAPartitionNumber, MCATitle, MCATitleVersion,
        MCATitleSubVersion, MCAEpisode, MCAAudioContentKind, MCAAudioElementKind;
    vosk::Unsigned128 SoundfieldGroupLinkID = Mxf_Label_Unset;
    std::uint32_t Riff_Chunk_ID = 0;
    std::vector<vosk::Unsigned128> Adm_Channel_Mappings;
    std::uint32_t Generic_Stream_ID = 0;
};

// A run of equal consecutive acquisition values: the value as UTF-8 text and the number of frames it lasted.
struct Mxf_Value_Run {
    std::string Value;
    std::uint64_t Count = 1;
};
inline constexpr std::size_t Mxf_Acquisition_Lens_Count = 11; // lens quantities of the user-defined lens record

// AS-11 Core, AS-11 Segmentation and UK DPP values of one descriptive-metadata set.
struct Mxf_AS11 {
    std::uint32_t Type = 0; // 0 none, 1 AS-11 Core, 2 AS-11 Segmentation, 3 UK DPP
    vosk::WideString SeriesTitle, ProgrammeTitle, EpisodeTitleNumber, ShimName;
    std::uint8_t AudioTrackLayout = 0xFF;
    vosk::WideString PrimaryAudioLanguage;
    std::uint8_t ClosedCaptionsPresent = 0xFF, ClosedCaptionsType = 0xFF;
    vosk::WideString ClosedCaptionsLanguage;
    std::uint8_t ShimVersionMajor = 0xFF, ShimVersionMinor = 0xFF;
    std::uint16_t PartNumber = 0xFFFF, PartTotal = 0xFFFF;
    vosk::WideString ProductionNumber, Synopsis, Originator;
    std::uint16_t CopyrightYear = 0xFFFF;
    vosk::WideString OtherIdentifier, OtherIdentifierType, Genre, Distributor;
    std::uint32_t PictureRatioNumerator = 0xFFFFFFFF, PictureRatioDenominator = 0xFFFFFFFF;
    std::uint8_t ThreeD = 0xFF, ThreeDType = 0xFF, ProductPlacement = 0xFF, FpaPass = 0xFF;
    vosk::WideString FpaManufacturer, FpaVersion, VideoComments, SecondaryAudioLanguage, TertiaryAudioLanguage;
    std::uint8_t AudioLoudnessStandard = 0xFF;
    vosk::WideString AudioComments;
    std::uint64_t LineUpStart = No_Value, IdentClockStart = No_Value;
    std::uint16_t TotalNumberOfParts = 0xFFFF;
    std::uint64_t TotalProgrammeDuration = No_Value;
    std::uint8_t AudioDescriptionPresent = 0xFF, AudioDescriptionType = 0xFF, OpenCaptionsPresent = 0xFF,
                 OpenCaptionsType = 0xFF;
    vosk::WideString OpenCaptionsLanguage;
    std::uint8_t SigningPresent = 0xFF, SignLanguage = 0xFF;
    std::uint64_t CompletionDate = No_Value;
    std::uint8_t TextlessElementsExist = 0xFF, ProgrammeHasText = 0xFF;
    vosk::WideString ProgrammeTextLanguage, ContactEmail, ContactTelephoneNumber;
};

// Header-metadata records. The set handlers that fill them are added with the header metadata; the fields listed
// are those the InstanceUID move copies.
struct Mxf_Preface {
    vosk::Unsigned128 PrimaryPackage = Mxf_Label_Unset; // InstanceUID of the primary package; all ones: none
    std::vector<vosk::Unsigned128> Identifications;     // in reading order, appended to by every repetition
    vosk::Unsigned128 ContentStorage = Mxf_Label_Unset;
    vosk::WideString LastModifiedDate; // as Read_Timestamp gives it; empty when not read
};

struct Mxf_Identification {
    // ProductVersion and ToolkitVersion: the five numbers joined by "."; empty when all five are 0.
    vosk::WideString CompanyName, ProductName, ProductVersion, VersionString, ToolkitVersion, Platform;
    std::map<std::string, vosk::WideString> Infos;
};

struct Mxf_ContentStorage {
    std::vector<vosk::Unsigned128> Packages;
};

struct Mxf_Package {
    vosk::Unsigned128 PackageUID_High; // the two halves of the UMID as Read_UMID gives them
    vosk::Unsigned128 PackageUID_Low;
    vosk::Unsigned128 Descriptor;
    std::vector<vosk::Unsigned128> Tracks;
    bool IsSourcePackage = false;
};

struct Mxf_Track {
    vosk::Unsigned128 Sequence;
    std::uint32_t TrackID = 0xFFFFFFFF;
    vosk::WideString TrackName;
    std::uint32_t TrackNumber = 0xFFFFFFFF; // all ones: no TrackNumber item read
    double EditRate_Before_Normalisation = 0;
    double EditRate = 0;
    std::int64_t Origin = 0;
    bool Stream_Finished = false;
};

// The values of a Timecode Component (the reference time code of the file is one too).
struct Mxf_Timecode {
    // RoundedTimecodeBase and StartTimecode are both given.
    bool Is_Set() const;
    // The time of the frame offset frames after StartTimecode, in seconds; 0 without a base.
    double Get_Seconds(std::int64_t offset, bool fractional) const;

    vosk::Unsigned128 InstanceUID;
    std::int64_t StartTimecode = -1;
    std::uint16_t RoundedTimecodeBase = 0;
    bool DropFrame = false;
};

// Where a time-code component's StartTimecode was read (file offset, value), in reading order, and the position
// of the time-code stream made for it.
struct Mxf_Timecode_Occurrences {
    std::vector<std::pair<std::int64_t, std::int64_t>> Occurrences;
    std::uint64_t StreamPos = No_Value;
};

// A stream size worked out from constant element sizes, applied when the stream still has that "ID".
struct Mxf_StreamSize_Candidate {
    std::uint64_t StreamPos = 0;
    vosk::WideString ID;
    std::uint64_t StreamSize = 0;
    double BitRate = 0;
};

struct Mxf_Component {
    std::int64_t Duration = -1;
    vosk::Unsigned128 SourcePackageID_High;
    vosk::Unsigned128 SourcePackageID_Low;
    std::uint32_t SourceTrackID = 0xFFFFFFFF;
    std::int64_t SourceTrackID_FileOffset = -1;
    std::vector<vosk::Unsigned128> StructuralComponents;
    Mxf_Timecode Timecode;
    bool Duration_Rescaled = false;
};

struct Mxf_Locator {
    vosk::WideString EssenceLocator;
    orbicle::StreamKind StreamKind = orbicle::StreamKind::None;
    std::int64_t StreamPos = -1;
    std::uint32_t LinkedTrackID = 0xFFFFFFFF;
    bool IsTextLocator = false;
};

struct Mxf_DMSegment {
    vosk::Unsigned128 DMFramework;
    std::vector<std::uint32_t> TrackIDs;
    std::int64_t Duration = -1;
    bool IsFiller = false;
};

// The values of one descriptive-metadata framework or set, by field name.
struct Mxf_DescriptiveMetadata {
    std::map<std::string, vosk::WideString> Infos;
};

// A camera-maker descriptive set: its name and value texts.
// A named clip-set object of the camera maker (a parameter table or a look-up table): its name and version.
struct Mxf_Arri_Named_Object {
    vosk::WideString Name;
    vosk::WideString Version;
};

// A descriptive set of the camera maker that carries a document (JSON as a rule).
struct Mxf_Arri_Dm_Set {
    vosk::WideString Name;
    vosk::WideString MimeType;
    std::string Json;
};

using Mxf_Arri_Pairs = std::vector<std::pair<std::string, vosk::WideString>>;

// One index table segment (SMPTE ST 377-1 index table), in reading order.
struct Mxf_Index_Segment {
    std::uint64_t SegmentOffset = 0; // file offset of the segment's key (identifies the segment)
    double IndexEditRate = 0;        // 0: unknown
    std::int64_t IndexStartPosition = 0;
    std::uint64_t IndexDuration = 0;
    std::uint32_t EditUnitByteCount = 0; // 0: variable, the entries give the offsets
    std::uint32_t IndexSID = 0;
    std::uint32_t BodySID = 0;
    std::vector<std::uint64_t> Entry_Offsets; // StreamOffset of each index entry
    std::vector<std::uint8_t> Entry_Kinds;    // PredictionKind: 0 intra, +1 backward, +2 forward prediction
    // The start plus the duration, or the duration times the byte count, does not fit 64 bits: the segment is
    // not used for cutting and seeking.
    bool Unusable() const;
};

// The index entry whose byte range holds an essence offset (File_Mxf::Find_Index_Entry): its segment, its number
// in the segment and its range, the content-package lead of the edit units before it included.
struct Mxf_Index_Hit {
    const Mxf_Index_Segment* Segment = nullptr;
    std::size_t Entry = 0;
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
};

// The number of items of each kind of a content package, in words ("1 Video, 4 Audio"): runs of equal letters
// (V Video, A Audio, T Timecode, any other letter ANC Data).
std::string Describe_Mxf_Content_Package_Items(const std::string& letters);
// An 8-byte rational (numerator, denominator, big-endian) reduced by their greatest common divisor; other sizes and
// a denominator of 0 are returned as they are.
std::string Reduce_Mxf_Rational(const std::string& value);

// Order of 16-byte identifiers and labels in the record maps.
struct Mxf_Uid_Less {
    bool operator()(const vosk::Unsigned128& a, const vosk::Unsigned128& b) const { return a.Is_Less(b); }
};

// The local tags of the primer packs and their labels, sorted by tag. A pack's entries come in one batch, so that
// a primer of hundreds of entries costs one table and not one allocation per entry.
class Mxf_Primer_Map {
public:
    using Entry = std::pair<std::uint16_t, vosk::Unsigned128>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    iterator begin() { return Entries.begin(); }
    iterator end() { return Entries.end(); }
    const_iterator begin() const { return Entries.begin(); }
    const_iterator end() const { return Entries.end(); }
    std::size_t size() const { return Entries.size(); }
    bool empty() const { return Entries.empty(); }
    iterator find(std::uint16_t tag);
    const_iterator find(std::uint16_t tag) const;
    // The label of the tag, made (zero) when the tag is new.
    vosk::Unsigned128& operator[](std::uint16_t tag);
    // Adds the entries of one pack, sorted by tag with a single entry per tag (the pack's last): an entry replaces
    // the label its tag had.
    void Merge(const std::vector<Entry>& pack);

private:
    std::vector<Entry> Entries;
};

// Property map of one walked set: property key to raw value bytes, in key order. Kept as one sorted table, not a
// tree node per item: every set of the header metadata is captured.
class Mxf_Set_Items {
public:
    using key_type = std::uint64_t;
    using mapped_type = std::string;
    using value_type = std::pair<std::uint64_t, std::string>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    Mxf_Set_Items() = default;
    // As a map is built from a list: the first value of a key holds.
    Mxf_Set_Items(std::initializer_list<value_type> items);

    iterator begin() { return Items.begin(); }
    iterator end() { return Items.end(); }
    const_iterator begin() const { return Items.begin(); }
    const_iterator end() const { return Items.end(); }
    std::size_t size() const { return Items.size(); }
    bool empty() const { return Items.empty(); }
    void clear() { Items.clear(); }

    iterator find(std::uint64_t key);
    const_iterator find(std::uint64_t key) const;
    std::size_t count(std::uint64_t key) const { return find(key) != end() ? 1 : 0; }
    // The value of a key that must be there (std::out_of_range otherwise).
    const std::string& at(std::uint64_t key) const;
    bool contains(std::uint64_t key) const { return find(key) != end(); }
    // The value of the key, made (empty) when the key is new.
    std::string& operator[](std::uint64_t key);
    // A new key's value; a key already there keeps its value.
    std::pair<iterator, bool> emplace(std::uint64_t key, std::string value);
    std::pair<iterator, bool> insert(const value_type& item) { return emplace(item.first, item.second); }
    std::size_t erase(std::uint64_t key);
    iterator erase(const_iterator at) { return Items.erase(at); }

    friend bool operator==(const Mxf_Set_Items& a, const Mxf_Set_Items& b) { return a.Items == b.Items; }

private:
    iterator Lower_Bound(std::uint64_t key);
    const_iterator Lower_Bound(std::uint64_t key) const;

    std::vector<value_type> Items;
};

// One generic-stream data element read (key: the file offset of its first payload byte).
struct Mxf_GenericStreamElement {
    std::unique_ptr<File__Analyze> Parser; // the metadata parser that took the payload; null once handed over
    std::uint32_t BodySID = 0;
    std::uint64_t Key = 0; // key bytes 8-15
    bool First_In_Partition = false;
    std::string Format; // General "Format" of the parser, UTF-8
    std::string Sha1;   // 20 bytes, only for the elements a RIFF chunk definition names
};

// Where an InstanceUID was first met in the header metadata of a partition.
struct Mxf_Set_Location {
    std::uint64_t Partition = 0;
    std::uint64_t First_Offset = 0;
    std::uint64_t First_Key = 0;
    std::uint64_t Known_Offset = ~std::uint64_t(0); // the first such set met while the set had its InstanceUID
    std::uint64_t Known_Key = 0;
    std::uint64_t Descriptor_Key = 0;
};

// A second set with the InstanceUID of another in the same header metadata.
struct Mxf_Duplicate_Set {
    vosk::Unsigned128 InstanceUID;
    std::uint64_t First_Key = 0;
    std::uint64_t Key = 0;
};

// The items of one index table segment, kept for the checks.
struct Mxf_IndexSegment_Capture {
    std::uint64_t Offset = 0;
    Mxf_Set_Items Items;
    std::string Entry_Flags;
};

// The packages and essence container data a content storage lists, as InstanceUIDs.
struct Mxf_Top_Level_Packages {
    std::vector<vosk::Unsigned128> Material;
    std::vector<vosk::Unsigned128> Files; // source packages linked by an essence container data
    std::vector<vosk::Unsigned128> EssenceContainerData;
};

// The descriptor that lists each sub-descriptor, by the sub-descriptor's InstanceUID.
using Mxf_SubDescriptor_Parents = std::map<vosk::Unsigned128, const Mxf_Descriptor*, Mxf_Uid_Less>;

// A track of a package with its kind: 'V' picture, 'A' sound, 'D' data, 'T' time code, 'M' descriptive metadata.
struct Mxf_TrackKindEntry {
    vosk::Unsigned128 InstanceUID;
    const Mxf_Track* Track = nullptr;
    char Kind = 0;
    std::uint32_t TrackNumber = 0; // the 4-byte TrackNumber item, else 0
    const Mxf_Set_Items* Values = nullptr;
};
struct Mxf_Track_Classes {
    std::vector<Mxf_TrackKindEntry> Entries;
    std::string Kinds;    // the kind letters but 'M', in track order
    bool Stopped = false; // the message list asked to stop
};

// What a delivery profile asks of the tracks of a package.
struct Mxf_Package_Track_Rules {
    bool Descriptive_Metadata_Permitted = false;
    std::uint32_t Frame_Rate = 25; // the expected track edit rate is <Frame_Rate>/1
    bool Origin_Checked = false;   // each track's Origin, when present, must be 0
    bool Strict_Origin = false;    // source package origins: 8 bytes, not negative, the same in all tracks
};

// An entry of an MCA label vocabulary: bytes 8-15 of the label (big-endian), the tag symbol without its prefix and
// the tag name.
struct Mxf_MCA_Label_Entry {
    std::uint64_t Label_Low;
    const char* Symbol;
    const char* Name;
};
extern const Mxf_MCA_Label_Entry Mxf_Soundfield_Group_Labels[36];
extern const Mxf_MCA_Label_Entry Mxf_Group_Of_Soundfield_Groups_Labels[6];

// A label sub-descriptor as the MCA checks count its faults.
struct Mxf_Label_SubDescriptor_Record {
    vosk::Unsigned128 InstanceUID;
    bool Outside_Core_Kinds = false;   // IAB Soundfield, MGA Soundfield Group or ADM Soundfield Group label
    bool Adm_Soundfield_Group = false; // ADM Soundfield Group label
};

// Child set to the set that lists it, and a source package's descriptor to the package.
using Mxf_Uid_Map = std::map<vosk::Unsigned128, vosk::Unsigned128, Mxf_Uid_Less>;

// The delivery profiles the "mxfprofile" option may name (row i: bit i of Profile_Bits).
struct Mxf_ArdZdf_Run;

struct Mxf_Profile_Row {
    const char* Name;
    std::uint32_t Code;
};
extern const Mxf_Profile_Row Mxf_Profile_Table[10];

// OP1a operational-pattern label whose qualifier does not announce external essence (byte 7 ignored).
bool Is_Mxf_OP1a_Internal_Label(std::uint64_t high, std::uint64_t low);

// The MCA channel texts of a list of channel labels: the layout (names, or the label's bytes 8-11 in hexadecimal)
// and the positions (empty when a label has no known position).
std::string Build_Mxf_MCA_ChannelLayout_Text(const std::vector<vosk::Unsigned128>& labels);
std::string Build_Mxf_MCA_ChannelPositions_Text(const std::vector<vosk::Unsigned128>& labels);
// The colour and HDR fields whose "_Source" tells whether the container, the stream or both gave the value.
bool Is_Colour_Or_Hdr_Field_Name(const std::string& name);

// Acquisition metadata (Mxf_Acquisition_Names.cpp): the field name of a lens, camera or user-defined set tag (the
// camera maker's tags E101h-E203h are named only with the maker flag; unnamed tags give their hexadecimal digits),
// and the texts of the enumerated values; labels are read by their bytes 9-16, other values give their digits.
std::string Get_Acquisition_Field_Name(std::uint16_t tag, bool maker);
std::string Get_Acquisition_ExposureMode_Name(const vosk::Unsigned128& label);
std::string Get_Acquisition_Gamma_Name(const vosk::Unsigned128& label);
std::string Get_Acquisition_AutoFocusArea_Name(std::uint8_t code);
std::string Get_Acquisition_ColorCorrectionFilter_Name(std::uint8_t code);
std::string Get_Acquisition_GammaForCDL_Name(std::uint8_t code);

// The JSON documents of camera metadata, flattened into (name, value) pairs in document order: names join the
// member keys (first letter upper-cased) and array indexes with "_" (Mxf_Camera_Json.cpp).
using Camera_Json_Pairs = std::vector<std::pair<std::string, vosk::WideString>>;
void CameraJson_Parse(const std::string& text, Camera_Json_Pairs& pairs);
// One quoted string at at (moved past its closing quote), its escapes resolved into UTF-8.
bool CameraJson_Read_String(const char*& at, const char* end, std::string& text);
std::string CameraJson_Child_Name(const std::string& prefix, const std::string& key);

// The camera-maker fields shown first, in order (File_Mxf_Camera.cpp).
inline constexpr std::size_t Mxf_Arri_Camera_Field_Count = 54;
extern const char* const Mxf_Arri_Camera_Field_Names[Mxf_Arri_Camera_Field_Count];

// Value names of the AS-11 and UK DPP frameworks, indexed by the stored byte (File_Mxf_AS11.cpp).
inline constexpr std::uint8_t Mxf_AS11_Audio_Track_Layout_Count = 53;
extern const char* const Mxf_AS11_Audio_Track_Layout_Names[Mxf_AS11_Audio_Track_Layout_Count];
extern const char* const Mxf_AS11_Caption_Type_Names[2]; // closed and open captions
extern const char* const Mxf_UKDPP_3D_Type_Names[4];
extern const char* const Mxf_UKDPP_Fpa_Pass_Names[3];
extern const char* const Mxf_UKDPP_Loudness_Standard_Names[2];
extern const char* const Mxf_UKDPP_Audio_Description_Type_Names[2];
extern const char* const Mxf_UKDPP_Signing_Present_Names[3];
extern const char* const Mxf_UKDPP_Sign_Language_Names[2];
struct Mxf_AS11_Element;
class File_Mxf;
// The AS-11 and UK DPP frameworks on the descriptive-metadata track of a Sequence: one Other stream (made when the
// first framework is met; the last stream tells the caller), and the audio track layout's channel texts.
void Fill_Mxf_AS11_Metadata(File_Mxf& mxf, const vosk::Unsigned128& sequence_uid, std::uint32_t track_id);

// The register name of a whole label (Mxf_Registers.h), or an empty text; callers then show the key in
// hexadecimal or as UUID text.
vosk::WideString Get_Mxf_UL_Name(const vosk::Unsigned128& label);
// Names of operational patterns, essence containers, essence codings and wrappings (Mxf_Label_Names.cpp).
vosk::WideString Get_Mxf_OP_Label_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_Container_Label_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_Coding_Label_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_Wrapping_Name(const vosk::Unsigned128& label);
// Short display names of the label values of descriptors (Mxf_Label_Names.cpp). These and the operational-pattern,
// container, coding and wrapping names above answer an empty text for a label outside their tables; the wrapping
// name reads the low half (bytes 8-15) alone.
vosk::WideString Get_Mxf_ChannelAssignment_Label_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_CodingEquations_Label_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_Primaries_Label_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_Coding_Profile_Name(const vosk::Unsigned128& label);
vosk::WideString Get_Mxf_Coding_Version_Name(const vosk::Unsigned128& label);
// The name of a transfer-characteristic label from its bytes 8-15, or those bytes as 16 hexadecimal digits.
std::string Get_Mxf_Transfer_Label_Name(std::uint64_t low);
// Texts of coded values for fields and messages (File_Mxf_Names.cpp).
// SDTI-CP content package rate byte (0xFFFF unknown): "25", "30000/1001", or "unknown".
std::string Get_Mxf_CP_Rate_Name(std::uint16_t rate);
// Partition pack status (key byte 14) and kind (key byte 13).
std::string Get_Mxf_Partition_Status_Name(std::uint8_t status);
// "Open" or "Closed", and "Complete" or "Incomplete", from the status byte of a partition pack key; both empty
// for a status outside 1-4.
std::pair<std::string, std::string> Get_Mxf_Partition_Status_Words(const vosk::Unsigned128& key);
std::string Get_Mxf_Partition_Kind_Name(std::uint8_t kind);
bool Is_Mxf_Partition_Closed(const Mxf_Partition& partition);
// "OP" + item complexity + a, b or c (OP1a); the letter is left out for a package complexity outside 1-3.
std::string Build_Mxf_OP_Text(std::uint8_t item_complexity, std::uint8_t package_complexity);
// "0x" + upper-case hexadecimal digits without leading zeros.
std::string Build_Hex_Offset_Text(std::uint64_t value);
std::string Build_Version_Text(std::uint16_t major, std::uint16_t minor);
// The key partition versions are compared by; 1.1 has the key of 1.2.
std::uint32_t Mxf_Version_Key(std::uint16_t major, std::uint16_t minor);
// The set's register name, or the low half of its key in upper-case hexadecimal digits.
std::string Get_Mxf_Set_Kind_Name(std::uint64_t kind);
// The set's register name, or "0x" + the low half of its key in hexadecimal.
std::string Get_Mxf_Set_Kind_Text(std::uint64_t low);
// Readers of raw property values as Mxf_Set_Items keeps them (null: the property is absent).
std::vector<vosk::Unsigned128> Read_Mxf_Uid_Batch(const std::string* value);
void Read_Mxf_Uid_References(const std::string* value, bool batch, std::vector<vosk::Unsigned128>& out);
bool Read_Mxf_Batch_Items(const std::string* value, std::uint32_t item_length, std::vector<std::string>& out);
// 16 bytes, the first one the most significant.
vosk::Unsigned128 Read_Mxf_Uid(const char* bytes);
bool Read_Mxf_Uid_Value(const std::string* value, vosk::Unsigned128& out);
const std::string* Find_Mxf_Property_Value(const Mxf_Set_Items& items, std::uint64_t key);
// The value under the local tag, else the one under the dynamic tag's UL (its low half).
const std::string* Find_Mxf_Tag_Or_UL_Value(const Mxf_Set_Items& items, std::uint16_t tag, std::uint64_t ul_low);
// A local tag as four upper-case hexadecimal digits followed by "h" (3C0Ah).
std::string Format_Mxf_LocalTag_Hex(std::uint16_t tag);

class File_Mxf : public File__Analyze, public File__HasReferences {
public:
    File_Mxf();
    ~File_Mxf() override;

    // Set by its creator: each block fed is one real-time metadata sample of a QuickTime "rtmd" track (a header,
    // then acquisition-metadata sets), not a part of a KLV stream.
    bool Rtmd_Samples = false;

    // ---- Framework operations (File_Mxf.cpp, File_Mxf_Klv.cpp, File_Mxf_Dispatch.cpp, File_Mxf_Finish.cpp) ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Load_Parse_Options() override;
    void Finish_Buffer() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Needs_Second_Pass() override;

    // ---- Shared helpers (File_Mxf.cpp) ----
    // The analysis's parse speed (1 without an analysis).
    float Parse_Speed_Value() const;
    // File offset of the current read position, and of the first value byte of the current element.
    std::uint64_t Position_In_File() const { return Source_Offset + Buffer_Cursor + Element_Read_Offset; }
    // Key tests on Current_Key: bytes 0-6 (the version byte 7 ignored), and the low half.
    std::uint64_t Key_Family() const { return Current_Key.High >> 8; }
    // The first partition's offset (the base of partition offsets), or the given fallback.
    std::uint64_t Partition_Base(std::uint64_t fallback) const;
    // Records a parse error once per kind (the partition and essence bounds).
    void Report_Overflow_Once(bool& reported, const char* text);

    // ---- KLV layer (File_Mxf_Klv.cpp) ----
    // The 8-byte header of a batch or array: the item count, or 0xFFFFFFFF after an error.
    std::uint32_t Read_Batch_Header(std::uint32_t expected_length = 0xFFFFFFFF);
    // Closes the open clip-wrapped element.
    void Close_Clip();
    // The size of the next piece of the open clip at a file offset; false when the buffer must grow first.
    std::int64_t Align_In_Clip(std::uint64_t value, std::uint64_t origin);
    bool Clip_Piece_Size(std::uint64_t position, std::uint64_t& piece);
    // An essence element of the track number (the key's low 32 bits) that the end of the source cuts: true when
    // its track is read by a DV parser under the error analysis, which gets the partial last frame as far as it
    // goes (the analysis reports it with its missing blocks).
    bool Cut_Element_Is_Analysed(std::uint32_t track_number) const;

    // ---- Payload dispatch (File_Mxf_Dispatch.cpp) ----
    // The set or pack handler of a key's low half, and its name; null when the table has none.
    struct Set_Entry {
        std::uint64_t Low;
        std::uint64_t Mask; // bits of Low compared
        const char* Name;
        Mxf_Handler Handler; // null: walked with the interchange-object tags only
        bool Walked;         // false: called directly, not through the walker
    };
    static const Set_Entry* Find_Set_Entry(std::uint64_t low);
    void Dispatch_Item();
    void Dispatch_Set();
    void Dispatch_Private_Set();
    void After_Element();
    void Skip_XmlDocumentText();
    void Parse_BodyPartition_Entry();
    void Prune_Locators();
    void Parse_GenericStreamData();
    // The metadata parsers a generic-stream payload is offered to, in order, by the chunk ID that names it.
    virtual std::vector<std::unique_ptr<File__Analyze>> Make_Generic_Stream_Candidates(std::uint32_t chunk_id);
    // The finishing of the metadata streams, the object-based audio and the ADM channel mappings.
    void Merge_Metadata_Streams();
    void Merge_Object_Audio();
    void Finish_Adm();
    // (1-based channel index among all audio channels of the file, ADM audioTrackUID) of every channel mapping.
    std::vector<std::pair<std::uint64_t, vosk::WideString>> Collect_Adm_Channel_Pairs() const;
    // One IAB summary field against the container's Audio stream 0 (counts_objects: it has
    // "NumberOfDynamicObjects").
    bool Is_Iab_Adm_Field_Coherent(const vosk::WideString& name, const vosk::WideString& value, bool counts_objects);

    // ---- Local-set walker (File_Mxf_Walker.cpp) ----
    void Walk_Local_Set(Mxf_Handler handler);
    bool Dispatch_ARRI_DM_Set();
    void Call_Element_Handler(Mxf_Handler handler);
    // Keeps a copy of an item's value (at most 256 bytes but for reference arrays) for the conformance checks,
    // and records the walked set: where its InstanceUID was met, duplicates, and the footer's changes.
    void Capture_Local_Item(Mxf_Set_Items& items, std::uint16_t tag, std::uint64_t length);
    void Record_Set_Capture(Mxf_Set_Items& items);
    // The items of a footer copy against the earlier copy of the same set.
    void Compare_Footer_Items(std::uint64_t set_key, const Mxf_Set_Items& earlier, const Mxf_Set_Items& footer);
    // Labels the current tag's element after its primer UL, or its four hexadecimal digits.
    void Label_Local_Tag();
    vosk::WideString Local_Tag_Label(std::uint16_t tag) const;

    // ---- Labels, fill items, unknown sets (File_Mxf_Labels.cpp) ----
    vosk::Unsigned128 Read_UL(vosk::Unsigned128& out, const char* name,
                              vosk::WideString (*namer)(const vosk::Unsigned128&) = nullptr);
    // first: the UUID (UMID bytes 16-31); second: the fixed part (bytes 0-15).
    void Read_UMID(vosk::Unsigned128& first, vosk::Unsigned128& second, const char* name);
    void Parse_FillerData();
    void Parse_TerminatingFillerData();
    void Skip_Fill_Item(bool keep_trace);
    void Skip_Unknown();
    void Parse_Unknown_Set();

    // ---- Interchange-object tags and value readers (File_Mxf_Values.cpp) ----
    void Parse_InterchangeObject_Tags();
    void Parse_InstanceUID_Tag();
    void Read_InstanceUID();
    void Read_BER(std::uint64_t& out, const char* name);
    void Read_Rational(double& out);
    void Read_Timestamp(vosk::WideString& out);
    // The seven fields of a timestamp, read and traced.
    struct Timestamp_Fields {
        std::uint16_t Year = 0;
        std::uint8_t Month = 0, Day = 0, Hours = 0, Minutes = 0, Seconds = 0;
        std::uint32_t Milliseconds = 0;
    };
    Timestamp_Fields Read_Timestamp_Fields();
    // Writes a descriptor field into the record of Current_InstanceUID.
    void Fill_Descriptor_Info(const std::string& name, const vosk::WideString& value);

    // ---- Partitions, random index pack, filler set, primer (File_Mxf_Partitions.cpp) ----
    void Parse_PartitionPack();
    void Parse_RandomIndexPack();
    // In a quick parse, whether the partitions the random index pack lists are all visited: asked for
    // ("file_mxf_parseindex"), a conformance check requested, the long-GOP ARD_ZDF profiles (HDF-01, XDF-01) met so
    // far, or an IMF track file.
    bool Wants_Listed_Partitions();
    const std::pair<std::uint64_t, std::uint32_t>* Find_RandomIndexPack_Entry(std::uint64_t byte_offset) const;
    void Parse_FillerSet();
    void Parse_PrimerPack();
    bool Should_Probe_Captions() const;
    // Ends the reading of a partition's metadata: the next queued partition, else the previous partition of the
    // chain not read yet, else the end of the file.
    void Go_To_Next_Partition();

    // ---- Footer search, growing files, nested analyses, repositioning and seeking (File_Mxf_Walk.cpp) ----
    // The footer search, the footer and random index pack checks and the random index pack length; false when
    // the buffer must wait or a jump was asked for.
    bool Check_File_End_Structures();
    // The start of a growing file looked at again: a header partition that is now closed gives the size,
    // duration and format settings of one nested re-read.
    void Recheck_Growing_File();
    // Its closed header found in the first bytes of the file: the nested re-read (the end of a clip that runs to
    // the end of the file is taken from it when it gives one).
    void Recheck_Header_Of(const std::string& path, std::uint64_t size, bool& clip_end_taken);
    // Re-derives the partition, the frame number and the timing at a file offset after a jump (mode 1 also
    // resets the essence parsers).
    void Reposition_At(std::uint64_t offset, int mode);
    // The essence parsers reset that the jumps after the forward scan left pending.
    void Apply_Pending_Essence_Reset();
    // The jump target of a seek by frame; -1 without the data, 2 beyond the data.
    std::int64_t Seek_To_Frame(std::uint64_t frame, std::uint64_t& target);
    // The partition bytes (pack, header and index) of the partitions a target of f edit units lies after.
    std::uint64_t Partition_Bytes_Before(std::uint64_t target);
    // The essence origin of the partition that holds an offset: its offset and metadata bytes less BodyOffset.
    std::uint64_t Essence_Origin_At(std::uint64_t offset);
    // The index entry whose range holds an offset in the essence; false when none does. Entries out of order are
    // not searched through: a look-up that lands on a range that does not hold the offset finds nothing.
    bool Find_Index_Entry(std::uint64_t local, Mxf_Index_Hit& hit) const;
    // Hands the locators that stay to the referenced-files resolver, which opens and merges them, and lists the
    // others and those the resolver refuses in "UnsupportedSources" (File_Mxf_Descriptive.cpp).
    void Register_Locator_Sources();

    // ---- Conformance checks (File_Mxf_Check_*.cpp) ----
    // Records a message at a file offset (No_Value: none), without stream, frame or time; the position, counters
    // and time stamps are left as they were.
    void Emit_Message_At_Offset_Level(std::uint64_t offset, const std::string& field, const std::string& text,
                                      std::uint8_t level);
    void Emit_Message_At_Offset(std::uint64_t offset, const std::string& field, const std::string& text);
    void Emit_Message_Without_Offset(const std::string& field, const std::string& text, std::uint8_t level);
    void Emit_Error_Without_Offset(const std::string& field, const std::string& text);
    // Records a message about a sub-descriptor, attached to the audio stream of the descriptor that lists it (by
    // its LinkedTrackID, or the one Audio stream when it has none); an error counts in St2131_Error_Count.
    void Emit_SubDescriptor_Message(const Mxf_SubDescriptor_Parents& parents, const vosk::Unsigned128* sub_descriptor,
                                    const std::string& field, const std::string& text, std::uint8_t level);
    void Emit_SubDescriptor_Error(const Mxf_SubDescriptor_Parents& parents, const vosk::Unsigned128* sub_descriptor,
                                  const std::string& field, const std::string& text);
    void Emit_SubDescriptor_Warning(const Mxf_SubDescriptor_Parents& parents, const vosk::Unsigned128* sub_descriptor,
                                    const std::string& field, const std::string& text);
    // An error about the sub-descriptor the calling loop visits (Visited_SubDescriptor; none: no stream).
    void Emit_Current_SubDescriptor_Error(const Mxf_SubDescriptor_Parents& parents, const std::string& field,
                                          const std::string& text);
    // The descriptor that lists a sub-descriptor (null: none), and whether it describes sound.
    static const Mxf_Descriptor* Find_Parent_Descriptor(const Mxf_SubDescriptor_Parents& parents,
                                                        const vosk::Unsigned128& sub_descriptor);
    static bool Is_Audio_Descriptor(const Mxf_Descriptor* descriptor);
    // Queues a message for the stream of a track, recorded once the streams exist.
    void Defer_Track_Message(std::uint64_t offset, const std::string& field, const std::string& text,
                             std::uint32_t track_id);
    // The "ID" text of the stream a package track gives (empty: none).
    std::string Build_Track_Stream_Id_Text(const Mxf_TrackKindEntry& track, bool is_source_package) const;
    // The tracks of a package against a delivery profile's rules: descriptive metadata tracks (removed from the
    // list), edit rates and origins. The tracks and their kind letters are returned; true when the list asked to
    // stop.
    bool Check_Package_Tracks(const Mxf_Package_Track_Rules& rules, const Mxf_Package& package,
                              std::vector<Mxf_TrackKindEntry>& tracks, std::string& kinds,
                              Conformance_Message_List& list);
    // A label sub-descriptor's MCALabelDictionaryID, MCATagSymbol and MCATagName against a vocabulary; warnings.
    void Check_MCA_Label(const Mxf_SubDescriptor_Parents& parents, const vosk::Unsigned128& sub_descriptor,
                         const Mxf_Set_Items& items, std::span<const Mxf_MCA_Label_Entry> vocabulary,
                         const std::string& symbol_prefix, const std::string& set_name, const std::string& wording);
    // One faulty label sub-descriptor: an ADM Soundfield Group label counts in adm_count (which the check adds to
    // St2131_Error_Count), a core MCA kind in MCA_Error_Count, the others nowhere.
    void Count_Label_SubDescriptor_Error(const Mxf_Label_SubDescriptor_Record& record, std::uint64_t& adm_count);
    // The InstanceUID of the source package whose descriptor is the nearest ancestor of a sub-descriptor (three
    // steps at most), or zero.
    static vosk::Unsigned128 Find_Package_Of_SubDescriptor(const vosk::Unsigned128& sub_descriptor,
                                                           const Mxf_Uid_Map& child_to_parent,
                                                           const Mxf_Uid_Map& descriptor_to_package);
    // The video stream has exactly this "Format", "Height" and "FrameRate".
    bool Video_Stream_Matches(const std::string& format, std::uint64_t height, double frame_rate);
    // The distinct TrackIDs of a package in reference order and their text (decimal, single spaces); false when
    // the package has no track, a track is missing or has no TrackID.
    bool Collect_Package_Track_IDs(const Mxf_Package& package, std::vector<std::uint32_t>& track_ids,
                                   std::string& text) const;
    // "<item> of <set>" for each item that differs between the header and footer copies of a set (and, with the
    // flag, each item present in one copy only).
    std::vector<std::string> List_Mxf_Differing_Items(bool with_presence) const;
    // Partition packs, random index pack, Preface versions and pattern, header/footer metadata, InstanceUIDs.
    void Check_Mxf_Partitions();
    // The items of a set as read (a shared empty map for an unknown InstanceUID), and its kind (0 unknown).
    const Mxf_Set_Items& Get_Mxf_Set_Values(const vosk::Unsigned128& uid) const;
    std::uint64_t Get_Mxf_Set_Kind(const vosk::Unsigned128& uid) const;
    // The items of the copy of that kind when sets of two kinds shared the InstanceUID, else Get_Mxf_Set_Values.
    const Mxf_Set_Items& Get_Mxf_Set_Values_Of_Kind(const vosk::Unsigned128& uid, std::uint64_t kind) const;
    // A set of that kind was read with the InstanceUID.
    bool Is_Mxf_Set_Of_Kind(const vosk::Unsigned128& uid, std::uint64_t kind) const;
    // The sub-descriptor references of a descriptor: from its record, else from its SubDescriptors item as read.
    std::vector<vosk::Unsigned128> Get_SubDescriptor_References(const vosk::Unsigned128& uid) const;
    // The descriptors the current Preface's source packages reach, with those of no other header metadata; empty
    // when every descriptor is in use.
    std::set<vosk::Unsigned128, Mxf_Uid_Less> Collect_Mxf_Used_Descriptors() const;
    // The first partition is a header partition of version 1.3 and this parser is not a sub-parser.
    bool Is_Mxf_Header_Version_1_3() const;
    // The kinds of a package's tracks from their sequences' data definitions; "Track is missing", "Track kind is
    // unknown" and "Track kind is not supported" go to the list.
    Mxf_Track_Classes Classify_Mxf_Package_Tracks(const Mxf_Package& package, Conformance_Message_List& list) const;
    // The ARD_ZDF profile the single video stream and the audio channels fit (-1: none), and the content text.
    int Detect_Mxf_ArdZdf_Profile(std::string& content);
    // The findings of one ARD_ZDF profile; nothing when the profile cannot be checked.
    std::optional<Conformance_Message_List> Check_Mxf_ArdZdf_Profile(std::size_t index, bool stop_at_first);
    // Whether the file meets one ARD_ZDF profile, as a run of every finding says, but ending at the first finding.
    bool Meets_Mxf_ArdZdf_Profile(std::size_t index);
    // The groups of checks of a run in their order, until a group ends it.
    void Run_Mxf_ArdZdf_Groups(Mxf_ArdZdf_Run& run, bool stop_at_first);
    // The Preface, Identification, Content Storage and packages of an ARD_ZDF run, and the track checks of its
    // Material Package and file Source Package; true when the run ends.
    bool Check_Mxf_ArdZdf_Header_Metadata(Mxf_ArdZdf_Run& run);
    // The partition packs, header and footer partitions, header metadata size, and (not when stopping at the first
    // finding) the random index pack and the header metadata of header and footer; true when the run stops.
    bool Check_Mxf_ArdZdf_Partitions(Mxf_ArdZdf_Run& run);
    // The index table segments against the kind: one edit unit size for the constant-size kinds, complete and
    // contiguous index entries, segment placement and GOP structure for the long-GOP kinds. Never stops the run.
    void Check_Mxf_ArdZdf_Index_Tables(Mxf_ArdZdf_Run& run);
    // The file Source Package's track layout, the Material Package's tracks against it, the time-code tracks and
    // the start time code, and the system items; true when the run stops.
    bool Check_Mxf_ArdZdf_Track_Layout(Mxf_ArdZdf_Run& run);
    // The essence tracks of the file Source Package in order: each one's descriptor and, for a picture track, its
    // element key; true when the run stops.
    bool Check_Mxf_ArdZdf_Essence_Tracks(Mxf_ArdZdf_Run& run);
    // Detection, the profile checks and "CompliantWith".
    void Check_Mxf_Profiles();
    // The sound descriptors with the SMPTE ST 2067-2 channel assignment: their MCA labels under
    // "MXF ChannelAssignment".
    void Check_Mxf_Channel_Assignments();
    // KLV lengths, messages put aside while parsing, primer, repeated sets, required items, references,
    // generations, sequence durations, edit rates and origins.
    void Check_Mxf_KLV_And_Header_Metadata();
    // Index table segments against each other and against the edit rates of the tracks they index.
    void Check_Mxf_Index_Table_Segments();
    // " and " (when the text is not empty) and the item appended; the count plus 1.
    static std::uint64_t Append_And_Item(std::string& text, std::uint64_t count, const std::string& item);
    // The material packages, the top-level file packages and the essence container data of the current Preface's
    // content storage.
    Mxf_Top_Level_Packages Collect_Mxf_Top_Level_Packages() const;
    // The constraints of a single-essence track file: the errors, and warnings added to the list given. Mode 1 adds
    // the checks of the track files of a composition.
    Conformance_Message_List Check_Mxf_Essence_Component(Conformance_Message_List& warnings, int mode);
    // A track of the top-level file package of a composition's track file: Origin 0, no Filler.
    void Check_Mxf_Track_File_Track(const Mxf_TrackKindEntry& entry, Conformance_Message_List& errors) const;
    // The start of each essence partition in edit units, from the index table segments; empty when one cannot be
    // found (a last partition not found is dropped from the list instead).
    std::vector<std::uint64_t> Essence_Partition_Start_Positions(std::vector<const Mxf_Partition*>& partitions) const;
    // The time between body partitions: every 54 to 66 s (mode 1), or as the first interval within a tenth of it
    // and at most 1 s (mode 0); the first partition outside is reported.
    void Check_Mxf_Partition_Spacing(const std::vector<const Mxf_Partition*>& partitions,
                                     const std::vector<std::uint64_t>& starts, std::uint64_t duration, double edit_rate,
                                     int mode, Conformance_Message_List& errors) const;
    // The findings of the SMPTE ST 2067-2 checks, with their warnings; nothing while they cannot be checked.
    std::optional<Conformance_Message_List> Check_Mxf_ST2067_2(Conformance_Message_List& warnings);
    // The file is an IMF audio or timed-text track file; the audio descriptor carries the ST 2067-2 channel
    // assignment.
    bool Is_Mxf_IMF_Track_File();
    bool Has_Mxf_ST2067_2_Channel_Assignment();
    // The MCA labels of one sound track's sub-descriptors; its findings go to the list, whose id the caller set.
    void Check_Mxf_MCA_Track_Labels(const Mxf_Set_Items& descriptor, const std::vector<vosk::Unsigned128>& subs,
                                    Conformance_Message_List& list);
    // The sound descriptor of an audio track file: clip-wrapped Broadcast Wave, 48 or 96 kHz, 24 bits, and the
    // reference level and edit rate items.
    void Check_Mxf_Wave_Clip_Wrapped_Audio(const Mxf_Descriptor& descriptor, const Mxf_Set_Items& items,
                                           Conformance_Message_List& errors, Conformance_Message_List& warnings);
    // Every MCA label sub-descriptor of the file; file-level messages, the faulty labels counted in MCA_Error_Count
    // and St2131_Error_Count.
    void Check_Mxf_MCA_Labels();
    // The RIFF chunk and ADM sub-descriptors, their generic streams and, with the document the ADM parser read (null:
    // none), the agreement with the ADM metadata. The first form reads the document of Adm_Parser.
    void Check_Mxf_RIFF_ADM_SubDescriptors();
    void Check_Mxf_RIFF_ADM_SubDescriptors(const Adm_Document_Ids* adm);
    // The ADM audio track file checks: the errors, warnings added to the list given; St2067_204_Applies set when
    // they apply. The first form reads the document of Adm_Parser.
    Conformance_Message_List Check_Mxf_ST2067_204_Audio(Conformance_Message_List& warnings);
    Conformance_Message_List Check_Mxf_ST2067_204_Audio(Conformance_Message_List& warnings,
                                                        const Adm_Document_Ids* adm);
    // More than one header-metadata set carries the InstanceUID.
    bool Is_Mxf_Shared_InstanceUID(const vosk::Unsigned128& uid) const;
    // The declared operational pattern against the packages, tracks, clips and partitions.
    void Check_Mxf_Operational_Pattern();
    // While the header metadata of a partition is read: it starts with the primer pack (after one fill item at
    // most), and the first structural set after the primer is the Preface. Findings are put aside.
    void Check_Mxf_Primer_Preface_Order();

    // ---- Index table segments (File_Mxf_Index.cpp) ----
    void Parse_IndexTableSegment();
    void Read_IndexTableSegment_IndexEntryArray();

    // ---- System items (File_Mxf_System.cpp) ----
    void Parse_SDTISystemMetadataPack();
    void Parse_SDTIPackageMetadataSet();
    void Parse_SDTISystemItemData();
    void Check_SDTI_Timecode_Continuity(std::uint32_t seconds, std::uint8_t frames, std::uint8_t rate,
                                        std::uint8_t multiplier);
    void Parse_SystemScheme1FirstElement();
    void Read_SystemScheme1_TimecodeArray();
    // The SMPTE 12M time code of a system item (4 bytes and the 4 binary-group bytes), read and traced.
    struct Timecode_12M {
        std::uint32_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
        bool Drop_Frame = false, Field_Phase = false, Bgf0 = false, Bgf1 = false, Bgf2 = false;
        std::uint32_t Binary_Groups = 0;
    };
    Timecode_12M Read_Timecode_12M();
    // Appends one line to the time-code report entry of a stream (with frame_max the entry's frame maximum).
    void Append_Timecode_Report_Line(Timecode_Stream_Record& entry, const vosk::Smpte_Timecode& value,
                                     const Timecode_12M& fields);
    void Skip_UMID(const char* name);

    // ---- Descriptive metadata, locators (File_Mxf_Descriptive.cpp) ----
    void Parse_DescriptiveMarker();
    void Parse_DescriptiveClip();
    void Parse_ProductionFramework();
    // Acquisition metadata (File_Mxf_Acquisition.cpp): lens and camera unit sets into the runs by tag.
    void Append_AcquisitionMetadata_Value(std::uint16_t tag, const std::string& value);
    void Append_AcquisitionMetadata_Lens_Value(std::size_t index, const std::string& value);
    void Parse_LensUnitAcquisitionMetadata();
    void Read_Acquisition_Distance_Metres();
    void Read_Acquisition_Distance_Millimetres();
    void Read_Acquisition_UTF8_Text();
    void Read_Acquisition_OnOff();
    void Parse_CameraUnitAcquisitionMetadata_Tag();
    bool Read_Acquisition_Cdl(std::string& text);
    bool Read_Acquisition_Color_Matrix(std::string& text);
    // The runs as fields of Other stream 0 (made when there is none); unit: null for none, "" for the options alone.
    void Finish_Acquisition_Metadata();
    void Fill_Acquisition_Runs(const std::string& name, const std::vector<Mxf_Value_Run>& runs, const char* unit);
    void Fill_Acquisition_Lens_Runs();
    // The camera maker's user-defined set (File_Mxf_Acquisition_User.cpp).
    void Parse_UserDefinedAcquisitionMetadata_Tags();
    void Read_Acquisition_Size();
    void Read_Acquisition_CameraProcess();
    void Read_Acquisition_MonitoringCurve();
    void Read_Acquisition_DistanceUnit();
    void Read_Acquisition_LensRecord();
    std::array<std::uint32_t, 4> Read_Lens_Bits(const char* pattern, std::initializer_list<const char*> names);
    // Camera-maker metadata (File_Mxf_Camera.cpp) and its finishing into one Other stream.
    void Parse_ArriCameraMetadata_Tag();
    void Parse_Arri_Header();
    std::string Read_Arri_Header_Field(std::uint8_t type, std::uint16_t size, std::string& name);
    void Read_Arri_Frame_Line(const std::string& name);
    void Store_Arri_Header_Value(const std::string& name, const std::string& text);
    void Parse_Arri_Video_Parameters();
    void Parse_Arri_Look(std::uint8_t index);
    void Parse_ArriClipSet_Tag();
    void Parse_ArriDmFramework_Tag();
    void Parse_ArriDmSet_Tag();
    bool Find_Local_Tag_Label(vosk::Unsigned128& label) const;
    void Finish_Camera_Metadata();
    // AS-11 Core, AS-11 Segmentation and UK DPP frameworks (File_Mxf_AS11.cpp): values into AS11s.
    void Parse_AS11CoreFramework();
    void Parse_AS11SegmentationFramework();
    void Parse_UKDPPFramework();
    void Parse_AS11_Tag(std::span<const Mxf_AS11_Element> elements, std::uint32_t type);
    void Read_AS11_Element(const Mxf_AS11_Element& element);
    void Read_AS11_Text(vosk::WideString Mxf_AS11::*field);
    void Read_AS11_Byte(std::uint8_t Mxf_AS11::*field, const char* const* names, std::uint8_t name_count,
                        bool named_only);
    void Read_AS11_Boolean(std::uint8_t Mxf_AS11::*field);
    void Read_AS11_ShimVersion();
    void Read_UKDPP_PictureRatio();
    void Read_UKDPP_OpenCaptionsLanguage();
    void Read_UKDPP_SigningPresent();
    void Read_UKDPP_SignLanguage();
    void Read_UKDPP_CompletionDate();
    void Read_UKDPP_TextlessElementsExist();
    void Read_UKDPP_ProgrammeHasText();
    void Read_UKDPP_ProgrammeTextLanguage();
    void Read_UKDPP_ContactEmail();
    void Read_UKDPP_ContactTelephoneNumber();
    void Parse_TextBasedFramework();
    void Parse_GenericStreamTextBasedSet();
    void Parse_OmneonDMLinks();
    void Parse_OmneonDMData();
    void Read_DMSegment_Duration();
    void Read_DMSegment_TrackIDs();
    void Read_DMItem_Text(bool is_value, bool utf16);
    void Parse_NetworkLocator();
    void Parse_TextLocator();
    void Read_GenericDescriptor_Locators();
    // The primer's UL of the current tag when it is a registered one (06.0E.2B.34.01); null otherwise.
    const vosk::Unsigned128* Registered_Tag_Label() const;
    // Runs a reader over the current tag's value alone, then moves to the tag's end whatever it read.
    void Read_Bounded(void (File_Mxf::*reader)());
    void Read_Utf8_Tag_Text();
    void Read_Utf16_Tag_Text();

    // ---- Essence path (File_Mxf_Essence.cpp) ----
    void Parse_Essence_Element();
    void Parse_Ancillary_Lines(Mxf_Essence& essence);
    // The one descriptor whose stream kind is set (descriptors with a LinkedTrackID counted too); null when none
    // or several.
    // count_linked: descriptors with a LinkedTrackID qualify too.
    Mxf_Descriptor* Find_Single_Stream_Descriptor(bool count_linked = false);
    // Runs a nested analysis of the same file once for its partitions, index tables and tracks; false when it
    // cannot run (parse speed 0 or below, not a file opened by name, a nested analysis) or fails.
    bool Run_Duration_Analysis();

    // ---- Essence sub-parser factory (File_Mxf_Factory.cpp) ----
    // descriptor: null when the track has none.
    void Choose_Essence_Parser_By_Coding(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Choose_Essence_Parser_By_Container(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Choose_Essence_Parser_By_Key(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Aac_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor, std::uint8_t mode);
    void Make_Ac3_Parser(Mxf_Essence& essence);
    void Make_Alaw_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Ancillary_Parser(Mxf_Essence& essence);
    void Make_Ancillary_Placeholder(Mxf_Essence& essence);
    void Make_Arriraw_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Avc_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Channel_Grouping_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Channel_Splitting_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_DolbyVision_Isxd_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_DolbyVision_Phdr_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Dv_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Ffv1_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_HdrVivid_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Hevc_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Iab_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Jpeg2000_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Mga_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Mpega_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Mpegv_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Mpeg4v_Parser(Mxf_Essence& essence);
    void Make_Nested_Mxf_Parser(Mxf_Essence& essence);
    void Make_Pcm_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_ProRes_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_St331_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_St337_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Ttml_Parser(Mxf_Essence& essence);
    void Make_Uncompressed_Picture_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Vbi_Parser(Mxf_Essence& essence);
    void Make_Vc1_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    void Make_Vc3_Parser(Mxf_Essence& essence, Mxf_Descriptor* descriptor);
    // format: null for none.
    void Add_Placeholder_Parser(Mxf_Essence& essence, StreamKind kind, const char* format);
    // Appends a parser made by a creation point (nothing when it answers null), with the demux copy.
    void Append_Parser(Mxf_Essence& essence, std::unique_ptr<File__Analyze> parser);
    void Parse_Descriptor_Flag();
    void Parse_Coded_Content_Kind();
    // The descriptor of Current_InstanceUID, created when missing.
    Mxf_Descriptor& Current_Descriptor();
    void Deduce_Colour_Range(Mxf_Descriptor* descriptor, bool force, std::uint32_t bit_depth);
    void Crosscheck_Adm_Profiles();

    // ---- Sound, data, RGBA, MPEG, AVC, JPEG 2000, FFV1, MCA, ADM, RIFF chunk and HDR descriptors and
    // sub-descriptors (File_Mxf_Sub_Descriptors.cpp) ----
    // The kind of a sub-descriptor: on its record once the InstanceUID is known, else pending for the InstanceUID
    // item; a record that already has a kind or a stream kind keeps it.
    void Apply_Descriptor_Type(std::uint32_t type);
    // The record becomes a descriptor of that stream kind, counted once as a stream to parse.
    void Count_Described_Stream(StreamKind kind);
    bool Is_Sub_Descriptors_Tag() const;
    // A batch of 16-byte or 4-byte items, traced only.
    void Read_Uid_Batch_Skipped(std::uint32_t item_length, const char* name);
    // The whole item as UTF-16 big-endian text, added to the element's information.
    void Read_Utf16_Value(vosk::WideString& out, const char* name);
    void Parse_GenericSoundEssenceDescriptor();
    void Read_GenericSoundEssenceDescriptor_SoundEssenceCoding();
    void Parse_WAVEPCMDescriptor();
    void Read_WAVEPCMDescriptor_AvgBps();
    void Read_WAVEPCMDescriptor_BlockAlign();
    void Parse_MPEGAudioDescriptor();
    void Parse_Aes3PcmDescriptor_Tag();
    void Parse_GenericDataEssenceDescriptor();
    void Parse_VbiAncDataDescriptor_Tag();
    void Parse_DCTimedTextDescriptor();
    void Parse_ISXDDataEssenceDescriptor();
    void Parse_RGBAEssenceDescriptor();
    // The MPEG-2 video (group 1) or MPEG-4 visual (group 2) items found through the primer.
    void Read_Mpeg_Descriptor_Item(std::uint8_t group);
    void Read_MPEGVideoDescriptor_ProfileAndLevel();
    void Parse_MPEGVideoDescriptor();
    void Parse_MPEG4VisualSubDescriptor();
    void Parse_AvcSubDescriptor_Tag();
    void Parse_JPEG2000PictureSubDescriptor();
    void Read_JPEG2000SubDescriptor_PictureComponentSizing();
    void Parse_FFV1PictureSubDescriptor();
    // The MCA items shared by every MCA label set, then the interchange-object tags.
    void Parse_MCALabelSubDescriptor_Tags();
    void Parse_MCALabelSubDescriptor();
    void Parse_SoundfieldGroupLabelSubDescriptor();
    void Parse_GroupOfSoundfieldGroupsLabelSubDescriptor();
    void Parse_MGASoundEssenceDescriptor();
    void Parse_MGAAudioMetadataSubDescriptor();
    void Parse_MGASoundfieldGroupLabelSubDescriptor();
    void Read_Adm_Profile_Labels();
    void Read_Adm_Channel_Mappings();
    void Parse_AdmAudioMetadataSubDescriptor_Tag();
    void Parse_AdmChnaSubDescriptor_Tag();
    void Parse_AdmChannelMapping_Tag();
    void Parse_AdmSoundfieldGroupLabelSubDescriptor_Tag();
    void Parse_SADMAudioMetadataSubDescriptor();
    void Parse_RIFFChunkDefinitionSubDescriptor();
    void Parse_RIFFChunkReferencesSubDescriptor();
    // PHDR (phdr) or HDR Vivid metadata track sub-descriptor items.
    void Parse_Hdr_Track_Sub_Descriptor(bool phdr);
    void Parse_PHDRMetadataTrackSubDescriptor();
    void Parse_HDRVividTrackSubDescriptor();
    // The mastering display primaries (six values) or white point (two values), joined by ";".
    void Read_Mastering_Display_Values(bool primaries);

    // ---- Finishing driver (File_Mxf_Finish.cpp) ----
    void Flush_Deferred_Conformance();

    // ---- Preface, identification, content storage, packages, tracks, sequences, source clips, time-code
    // components (File_Mxf_Packages.cpp) ----
    void Parse_Preface();
    void Parse_Identification();
    void Parse_ContentStorage();
    void Parse_EssenceContainerData();
    void Parse_MaterialPackage();
    void Parse_SourcePackage();
    void Parse_EventTrack();
    void Parse_TimelineTrack();
    void Parse_Sequence();
    void Parse_SourceClip();
    void Parse_TimecodeComponent();
    std::uint32_t Find_TrackID_By_TrackNumber(std::uint32_t track_number) const;
    // Per-tag readers of the Preface and Identification sets.
    void Read_Preface_Version();
    void Read_Preface_Identifications();
    void Read_Preface_DMSchemes();
    void Read_Identification_ProductName();
    void Read_Identification_ProductVersion();
    void Read_Identification_ToolkitVersion();
    // An 8-byte timestamp read for the trace only.
    void Skip_Timestamp();
    void Read_ContentStorage_Packages();
    // The tags every package kind shares, then the interchange-object tags.
    void Parse_GenericPackage_Tags();
    void Read_GenericPackage_Name();
    void Read_GenericPackage_Tracks();
    // The tags every track kind shares, then the interchange-object tags.
    void Parse_GenericTrack_Tags();
    void Read_Sequence_StructuralComponents();
    // TimeCode_Reference_Seconds from TimeCode_Reference, given to the current DTS and the event start time.
    void Apply_TimeCode_Reference();

    // ---- Generic and picture descriptor fields, the CDCI descriptor, small sets and the caption-probe pass
    // (File_Mxf_Descriptors.cpp) ----
    void Parse_GenericPictureEssenceDescriptor();
    void Parse_CDCIDescriptor_Tag();
    void Parse_AudioChannelLabelSubDescriptor_Tag();
    void Parse_Common_Tags_Set();
    // Makes the sample rates of descriptors agree with their tracks; true when one changed.
    bool Normalize_Descriptor_SampleRates();
    void Parse_MultipleDescriptor();
    void Read_MultipleDescriptor_FileDescriptors();
    // SampleRate, ContainerDuration, EssenceContainer, Codec and LinkedTrackID, then the interchange-object tags.
    void Parse_FileDescriptor_Tags();
    void Read_FileDescriptor_ContainerDuration();
    void Read_FileDescriptor_EssenceContainer();
    // The rule of Fill_Descriptor_Info: in the footer partition a value that differs from the one already known
    // goes under the name followed by "_Footer", and the first one stays.
    void Store_Descriptor_Info(const std::string& name, const vosk::WideString& value);
    void Read_Mastering_Display_Item();
    void Read_GenericPictureEssenceDescriptor_PictureEssenceCoding();
    void Read_GenericPictureEssenceDescriptor_FrameLayout();
    void Read_GenericPictureEssenceDescriptor_VideoLineMap();
    void Read_GenericPictureEssenceDescriptor_ActiveFormatDescriptor();
    void Read_GenericPictureEssenceDescriptor_TransferCharacteristic();
    void Read_MPEGVideoDescriptor_BPictureCount();
    void Read_MPEGVideoDescriptor_MaxGOP();
    void Parse_Descriptor_BitRate();
    // The end-of-data hook: a jump the random index pack left pending, else the caption probe once; always
    // false (its effect is a jump).
    bool Run_End_Of_Data();
    void Start_Caption_Probe();
    // Queues the listed partitions around the probe start that were not read; false when none.
    bool Queue_Probe_Partitions(std::uint64_t start, std::uint64_t file_size);

    // ---- Summary and naming helpers (File_Mxf_Names.cpp) and the label and value name tables
    // (Mxf_Label_Names.cpp) ----
    // Reads the leading run of printable bytes (20h-FEh) of the next count bytes as a text field, skips the rest
    // of them as "Padding", and answers the run decoded as UTF-8.
    vosk::WideString Read_Printable_Text(std::uint64_t count, const char* name);

    // ---- Package, track and time-code finishing, durations, frame rates and commercial names
    // (File_Mxf_Finish_Packages.cpp) ----
    // At the first essence element: the time-code references of the preface's packages.
    void Setup_Package_TimeCodes();
    // The package walk from the preface in use, which describes every track's streams.
    void Finish_Preface();
    void Fill_Commercial_Names();
    // The time-code streams of one package's tracks, and of one track's sequence.
    void Setup_Track_TimeCodes(const vosk::Unsigned128& package_uid);
    void Fill_Track_TimeCodes(const vosk::Unsigned128& sequence_uid, std::uint32_t track_id, bool is_source_package,
                              const vosk::WideString& track_name);
    void Finish_ContentStorage(const vosk::Unsigned128& storage_uid);
    // Queues the LinkedTrackID, SourceTrackID and SourcePackageID mismatches of the content storage's packages.
    void Check_Mxf_Linked_Track_IDs(const vosk::Unsigned128& storage_uid);
    void Finish_Identification(const vosk::Unsigned128& identification_uid);
    void Finish_Package_DMTracks(const vosk::Unsigned128& package_uid);
    void Finish_Track(const vosk::Unsigned128& track_uid);
    // Duration, frame count and frame rate of the last stream from its track's sequence and edit rate.
    void Fill_Track_FrameRate(const vosk::Unsigned128& sequence_uid, double rate, std::uint32_t track_id);
    // A time-code component read again with another StartTimecode: the stream shows the later one, and the
    // difference is reported.
    void Compare_Header_Footer_TimeCodes();

    // ---- Structural-component tags, sub-descriptor lists, the descriptor filter, descriptor and essence
    // finishing (File_Mxf_Finish_Descriptors.cpp) ----
    void Read_SubDescriptors_Array();
    bool Is_Shadowed_SubDescriptor(const Mxf_Descriptor& descriptor) const;
    // The DataDefinition and Duration items of every structural component, then the interchange-object tags.
    void Parse_StructuralComponent_Tags();
    // Finishes a package's descriptor (package_uid all zero for a sub-descriptor) into the stream it describes;
    // leaves the last stream on the last stream filled.
    void Finish_Descriptor(const vosk::Unsigned128& descriptor_uid, const vosk::Unsigned128& package_uid);
    // Finishes the sub-parser of the essence of a track and merges its streams into the file's; leaves the last
    // stream on the essence's main stream.
    void Finish_Essence(std::uint32_t track_number, const vosk::Unsigned128& track_uid);
    // Fills the last stream from one descriptor; nothing when no stream is set.
    void Fill_Descriptor(Mxf_Descriptor& descriptor);
    void Add_Mastering_Display_Infos(Mxf_Descriptor& descriptor);
    // IDs and titles of the streams just made from one essence.
    void Finish_Essence_Ids(std::uint32_t track_number, const vosk::Unsigned128& track_uid);
    // The MCA title fields of a soundfield group sub-descriptor into an Audio stream.
    void Fill_Mca_Label_Fields(const Mxf_Descriptor& sub, std::uint64_t position);
    // The "ChromaSubsampling" value of a CDCI descriptor once both factors are read.
    void Set_Chroma_Subsampling(Mxf_Descriptor& descriptor);

    // ---- Members: option state ----
    std::uint32_t Profile_Bits = 0;
    bool Profile_Ard_Zdf = false;
    bool Profile_St2067_204 = false;
    bool Profile_St2067_2 = false;
    bool Profile_St2067_5 = false;
    // The SMPTE ST 2067-204 audio checks apply to the file, and their findings.
    bool St2067_204_Applies = false;
    Conformance_Message_List St2067_204_Errors;
    Conformance_Message_List St2067_204_Warnings;

    // ---- Members: KLV layer ----
    vosk::Unsigned128 Current_Key;
    std::uint64_t Sync_Count = 0;
    std::int64_t Split_Element_Start = -1; // first value byte of the open clip-wrapped element; -1 none
    std::uint64_t Split_Element_End = 0;   // just past it; 0 none
    bool Split_Element_Flag = false;       // its length was taken as the rest of the file
    std::uint64_t Split_Element_Size = 0;  // its key and length bytes
    std::int64_t Saved_Clip_Value_Start = -1;
    std::uint64_t Saved_Clip_Value_End = 0;
    std::uint64_t Saved_Clip_KL_Size = 0;
    vosk::Unsigned128 Saved_Clip_Key;
    std::uint64_t Current_Partition_Index = 0;
    bool Partition_Pack_Size_Pending = false;
    bool Measure_Content_Package_Lead = false;
    bool Content_Package_Lead_Blocked = true; // cleared by a first system item inside the body offset
    std::uint64_t Header_To_Essence_Gap = 0;
    bool Body_Partition_Seen = false;
    std::uint64_t FooterPartition_Offset = No_Value; // announced by a partition pack
    bool Essence_Skipped = false;                    // the forward scan is over
    bool Footer_Check_Pending = false;
    std::int64_t Probe_End_Offset = -1;
    // A repositioning that skips nothing (the caption probe reading on from the end of the essence the first pass
    // parsed): the essence parsers go on as they were. Set only while such a repositioning runs.
    bool Keep_Essences_On_Resync = false;
    // The jumps after the forward scan (to the footer, to listed partitions) read no essence: the essence parsers
    // are reset when essence is read again from elsewhere, or at the finishing.
    bool Essence_Parsers_Reset_Pending = false;
    // The caption probe reads on from there to the end of the essence area: every element reaches the parsers.
    bool Probe_Reads_Whole_Essence = false;
    std::map<std::uint64_t, Mxf_GenericStreamElement> Parsed_Generic_Stream_Positions; // by value offset
    std::set<std::uint32_t> Wanted_Generic_Stream_SIDs;
    bool Too_Many_Generic_Stream_Elements_Reported = false;
    std::uint32_t Current_BodySID = 0;
    bool In_Footer_Partition = false;
    std::uint64_t* Buffer_Size_Hint = nullptr;
    bool File_Is_Growing = false; // an open header partition was met at full parse speed
    std::int64_t BER_Indefinite_Offset = -1;
    std::int64_t BER_Overlong_Offset = -1;
    std::uint8_t BER_Overlong_Size = 0;
    std::uint16_t Current_Local_Tag = 0;
    std::uint16_t Current_Item_Length = 0;
    std::uint64_t Partial_Item_End = 0;

    // ---- Members: payload dispatch and essence path ----
    bool First_Essence_Seen = false;
    bool Private_Metadata_Present = false;
    std::uint32_t First_Essence_TrackNumber = 0xFFFFFFFF;
    std::int64_t First_Essence_Offset = -1;
    std::int64_t Last_Essence_Offset = -1;
    std::uint64_t Last_Essence_End = 0;
    std::uint64_t Essence_Element_Count = 0;
    std::uint64_t Sample_End = 0; // end of the last element that Mxf_Essence::Sample_Bytes holds
    // The file read in order from its first element, each key where the element before it ended: a jump ends it.
    std::uint64_t Klv_Last_Start = No_Value;
    std::uint64_t Klv_Next_Start = No_Value;
    bool Klv_Read_In_Order = true;
    bool Frame_Number_Resync_Pending = false;
    // A jump into the middle of an edit unit found by its index entry: the key search passes over the rest of that
    // unit, so an element from its end on is the next unit's (frame number and time).
    std::uint64_t Landing_Unit_End = No_Value;
    std::uint64_t Landing_Next_Frame = No_Value;
    std::uint64_t Landing_Next_DTS = No_Value;
    std::int64_t Last_Essence_Element_End = 0;
    std::vector<std::uint32_t> Essence_Order;
    bool SystemItem_Seen = false;
    bool System_Item_Before_Essence = false;
    std::int64_t Anc_Element_Size = -1;
    std::uint8_t Zero_Element_Kinds = 0; // bit k: an essence of stream kind k has element number 0
    Mxf_Essence* Pending_Ancillary_Essence = nullptr;
    std::uint64_t Body_Essence_Start = No_Value;
    std::int64_t Chunk_Start_Frame = -1;
    std::int64_t Chunk_Frame_Count = -1;
    std::int64_t Streams_To_Parse = -1; // essence streams whose parsers have not finished; -1 until counted
    std::map<std::uint32_t, Mxf_Essence> Essences;
    std::vector<std::uint32_t> Essence_TrackNumbers; // at most 256 kept
    bool Essence_TrackNumbers_Differ = false;
    Mxf_Essence* Fed_Essence = nullptr;
    bool Essence_May_Carry_Captions = false;
    bool Too_Many_Essences_Reported = false;
    std::unique_ptr<File__Analyze> Ancillary_Parser; // shared by every ANC essence
    std::unique_ptr<File__Analyze> Dolby_Metadata_Parser;
    std::unique_ptr<File__Analyze> Adm_Parser;
    std::vector<std::unique_ptr<File__Analyze>> Video_Metadata_Parsers;
    File__Analyze* Iab_Parser = nullptr; // not owned
    std::map<vosk::Unsigned128, std::set<vosk::Unsigned128, Mxf_Uid_Less>, Mxf_Uid_Less> Adm_Profile_Labels;
    std::set<std::uint32_t> Generic_Stream_IDs;
    bool Product_Is_Alexa_Mini = false;
    double Demux_Rate = 0;
    std::vector<Mxf_Index_Segment> Index_Segments;

    // ---- Members: partitions and random index pack ----
    std::vector<Mxf_Partition> Partitions;
    bool Too_Many_Partitions_Reported = false;
    vosk::Unsigned128 OperationalPattern;
    std::uint64_t Current_Partition_Offset = No_Value;
    std::uint64_t HeaderMetadata_End = No_Value;
    std::uint8_t Has_HeaderMetadata = 0;
    std::uint64_t St2131_Error_Count = 0;                   // error messages about sub-descriptors
    std::uint64_t MCA_Error_Count = 0;                      // faulty MCA label sub-descriptors
    std::optional<vosk::Unsigned128> Visited_SubDescriptor; // the sub-descriptor a check's loop visits
    bool Primer_Check_Fill_Seen = false;
    std::uint64_t Primer_Check_Fill_Size = 0; // the fill item before the primer pack, whole
    vosk::Unsigned128 Single_EssenceContainer;
    std::uint64_t GenericStream_Payload_Start = No_Value;
    std::uint64_t PreviousPartition_Offset = No_Value;
    std::uint64_t First_Footer_Offset = No_Value; // the footer pack read (gives "FooterSize")
    bool Recheck_Open_Header = false;
    std::set<std::uint64_t> Parsed_Pack_Offsets;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Rip_Entries; // (ByteOffset, BodySID)
    std::deque<std::pair<std::uint64_t, std::uint32_t>> Partitions_To_Visit;
    bool RandomIndexPack_Done = false;
    std::uint64_t RandomIndexPack_Offset = No_Value;
    std::uint64_t RandomIndexPack_Size = 0;
    std::uint32_t RandomIndexPack_Length = 0;
    std::int64_t Pending_Jump_Offset = -1;
    bool Visiting_Listed_Partitions = false;
    bool Footer_Search_Pending = false; // a jump to 64 KiB before the end looks backwards for a footer pack
    bool Rip_Check_Pending = false;     // a jump to the announced random index pack: its key must be there
    std::uint64_t PreviousPartition_Walk_Count = 0;

    // ---- Members: growing files, nested analyses, seeking ----
    bool Duration_Analysis_Done = false;
    std::uint64_t Cbr_Edit_Unit_Size = 0;  // bytes per edit unit of a constant-rate file without index
    std::uint64_t Recheck_Size = No_Value; // the file size and time at the last look at the start of the file
    std::int64_t Recheck_Time = -1;
    bool Recheck_Done = false;

    // ---- Members: index table segments ----
    std::uint32_t SliceCount = 0;
    std::uint32_t PosTableCount = 0;
    bool IndexTableSegment_Skipping = false;
    std::string IndexEntry_Flags;

    // ---- Members: system items ----
    std::uint64_t SystemMetadataPack_Traced = 0;
    std::uint64_t PackageMetadataSet_Traced = 0;
    bool SystemMetadataPack_Seen = false;
    std::uint64_t SDTI_Previous_Pack_Offset = No_Value;
    std::int64_t SDTI_Content_Package_Size = -1; // -2 once two distances differ
    std::vector<std::uint32_t> Content_Package_Items;
    std::vector<std::uint32_t> First_Content_Package_Items;
    bool Content_Package_Items_Vary = false;
    std::int16_t SDTI_PackageRate_Code = -1; // -2 once a pack differs
    bool SDTI_UserTimecode_Missing = false;
    bool SDTI_Timecode_Discontinuous = false;
    std::uint64_t SDTI_Timecode_Count = 0;
    std::uint32_t SDTI_First_Timecode_Seconds = 0;
    std::uint8_t SDTI_First_Timecode_Frames = 0;
    std::uint8_t SDTI_Timecode_Phase_Mask = 0;
    vosk::Smpte_Timecode SDTI_Previous_Timecode;
    std::uint64_t SDTI_Timecode_Repeat_Count = 0;
    std::map<std::uint16_t, std::vector<vosk::Smpte_Timecode>> SystemScheme1_Timecodes;

    // ---- Members: descriptive metadata ----
    std::map<vosk::Unsigned128, vosk::WideString, Mxf_Uid_Less> DMItem_Texts;
    vosk::WideString Pending_DMItem_Name;
    std::map<vosk::Unsigned128, vosk::WideString, Mxf_Uid_Less> SpokenLanguage_Texts;
    std::map<vosk::Unsigned128, std::vector<vosk::Unsigned128>, Mxf_Uid_Less> DMPackage_Lists;
    vosk::WideString Pending_Tag_Text; // the text the last bounded text reader read

    // ---- Members: primer and local sets ----
    Mxf_Primer_Map Primer_Map;
    std::vector<std::uint16_t> Primer_Tags; // the tags of the last primer pack, in ascending order
    bool Primer_Seen = false;
    std::map<std::uint16_t, std::uint64_t> Undefined_Local_Tags; // tag -> key offset of the first set using it
    std::vector<Mxf_Pending_Message> Pending_Conformance_Messages;
    std::map<vosk::Unsigned128, Mxf_Set_Items, Mxf_Uid_Less> Set_Properties; // the latest copy of each set's items
    std::vector<Mxf_IndexSegment_Capture> IndexSegment_Captures;
    std::map<vosk::Unsigned128, Mxf_Set_Location, Mxf_Uid_Less> Sets_By_InstanceUID;
    std::map<std::uint64_t, Mxf_Duplicate_Set> Duplicate_InstanceUID_Sets; // by the second set's offset
    // InstanceUID -> set key -> the items of each set sharing it.
    std::map<vosk::Unsigned128, std::map<std::uint64_t, Mxf_Set_Items>, Mxf_Uid_Less> Duplicate_InstanceUID_Items;
    std::map<vosk::Unsigned128, std::uint64_t, Mxf_Uid_Less> Set_Key_By_InstanceUID;
    std::map<vosk::Unsigned128, std::uint64_t, Mxf_Uid_Less> Set_Partition_By_InstanceUID;
    std::map<std::uint64_t, std::set<vosk::Unsigned128, Mxf_Uid_Less>> Prefaces_By_Partition;
    std::map<std::uint64_t, std::set<vosk::Unsigned128, Mxf_Uid_Less>> ContentStorages_By_Partition;
    std::set<std::pair<std::uint64_t, std::uint64_t>> Footer_Changed_Items; // (set key, item key)
    std::set<std::pair<std::uint64_t, std::uint64_t>> Footer_Missing_Items;
    bool Element_Is_FileDescriptor = false; // the current set was read as a file descriptor
    std::uint64_t Fill_Trace_Count = 0;
    std::uint32_t Unknown_Item_Kind = 0;
    std::uint32_t Unknown_Item_Integer = 0;
    vosk::Unsigned128 Unknown_Item_Value;
    vosk::WideString Unknown_Item_Text;
    std::vector<vosk::Unsigned128> Unknown_Item_References;

    // ---- Members: header-metadata records ----
    vosk::Unsigned128 Current_InstanceUID;
    std::uint32_t Pending_Descriptor_Type = 0;
    vosk::Unsigned128 Preface_InstanceUID;
    std::map<vosk::Unsigned128, Mxf_Preface, Mxf_Uid_Less> Prefaces;
    std::map<vosk::Unsigned128, Mxf_Identification, Mxf_Uid_Less> Identifications;
    std::map<vosk::Unsigned128, Mxf_ContentStorage, Mxf_Uid_Less> ContentStorages;
    std::map<vosk::Unsigned128, Mxf_Package, Mxf_Uid_Less> Packages;
    std::map<vosk::Unsigned128, Mxf_Track, Mxf_Uid_Less> Tracks;
    std::map<vosk::Unsigned128, Mxf_Descriptor, Mxf_Uid_Less> Descriptors;
    std::map<vosk::Unsigned128, Mxf_Locator, Mxf_Uid_Less> Locators;
    std::map<vosk::Unsigned128, Mxf_Component, Mxf_Uid_Less> Components;
    std::map<vosk::Unsigned128, Mxf_DMSegment, Mxf_Uid_Less> DMSegments;
    std::map<vosk::Unsigned128, Mxf_DescriptiveMetadata, Mxf_Uid_Less> DescriptiveMetadata;
    std::map<vosk::Unsigned128, Mxf_AS11, Mxf_Uid_Less> AS11s;
    // Acquisition values by local tag (only tags met have runs), and by lens quantity; the user-defined set
    // recognised its maker.
    std::map<std::uint16_t, std::vector<Mxf_Value_Run>> AcquisitionMetadata_Runs;
    std::array<std::vector<Mxf_Value_Run>, Mxf_Acquisition_Lens_Count> AcquisitionMetadata_Lens_Runs;
    bool AcquisitionMetadata_Udam_Recognised = false;
    std::uint8_t AcquisitionMetadata_LensUnit = 255; // the last distance unit item: 0 millimetres, 1 inches
    std::map<vosk::Unsigned128, Mxf_Arri_Named_Object, Mxf_Uid_Less> Arri_Named_Objects;
    std::multiset<vosk::Unsigned128, Mxf_Uid_Less> Arri_Dm_Frameworks;
    // Camera-maker metadata (File_Mxf_Camera.cpp): values by name (the first one wins), values in reading order,
    // looks by index, clip-set objects and references, descriptive sets with their documents.
    std::map<std::string, vosk::WideString> Arri_Properties;
    Mxf_Arri_Pairs Arri_Extra_Properties;
    std::map<std::uint8_t, Mxf_Arri_Pairs> Arri_Looks;
    std::vector<vosk::Unsigned128> Arri_Named_Object_Order;
    std::vector<vosk::Unsigned128> Arri_Parameter_Tables;
    std::vector<vosk::Unsigned128> Arri_Lut_References;
    std::map<vosk::Unsigned128, std::map<std::string, vosk::WideString>, Mxf_Uid_Less> Arri_ColorSpace_Properties;
    std::map<vosk::Unsigned128, std::map<std::string, vosk::Unsigned128>, Mxf_Uid_Less> Arri_ColorSpace_Links;
    std::map<vosk::Unsigned128, Mxf_Arri_Dm_Set, Mxf_Uid_Less> Arri_Dm_Sets;
    std::vector<vosk::Unsigned128> Arri_Dm_Set_Order;
    std::uint8_t Arri_Distance_Unit = 0xFF; // of the camera header being read: 0 imperial, 1 metric
    bool TrackNumber_Seen = false;
    std::vector<Mxf_Deferred_Message> Deferred_Messages;

    // ---- Members of the header-metadata sets (File_Mxf_Packages.cpp) ----
    // The Timecode Component set being read (file offset of its value) and the position of its last item: the
    // reference time code starts again at the first item of each set.
    std::uint64_t Timecode_Set_Start = No_Value;
    std::uint64_t Timecode_Item_Position = 0;

    // ---- Members of the descriptors (File_Mxf_Descriptors.cpp) ----

    // ---- Members of the package and descriptor finishing (File_Mxf_Finish_Packages.cpp,
    // File_Mxf_Finish_Descriptors.cpp) ----
    Mxf_Timecode TimeCode_Reference;       // the time code that gives the streams their start delay
    double TimeCode_Reference_Seconds = 0; // that delay in seconds; 0 none
    Mxf_Timecode TimeCode_Material;        // the last time-code component of a material package
    std::map<vosk::Unsigned128, Mxf_Timecode_Occurrences, Mxf_Uid_Less> TimeCodes;
    bool Has_Fractional_EditRate = false;
    bool Timecode_From_MaterialPackage = false; // option "file_mxf_timecodefrommaterialpackage"
    std::uint64_t IndexTableSegment_Count = 0;
    std::uint64_t IndexTableSegment_CBR_Count = 0;
    std::vector<Mxf_StreamSize_Candidate> StreamSize_Candidates;
    // Video streams whose "BitRate" is the descriptor's declared rate: (position, the declared text).
    std::vector<std::pair<std::uint64_t, vosk::WideString>> Declared_Video_BitRates;
    std::uint64_t LinkedTrackID_Duplicates = 0; // added to a LinkedTrackID several descriptors share
    bool Stereoscopic = false;                  // a stereoscopic picture sub-descriptor was read
    std::set<vosk::Unsigned128, Mxf_Uid_Less> Finished_Descriptors; // each is finished once per walk
    std::uint32_t Descriptor_Depth = 0;
    bool Too_Deep_Descriptors_Reported = false;
    std::set<std::uint32_t> Finished_Essences; // track numbers

    // ---- Members: finishing ----
    vosk::Smpte_Timecode SDTI_TimeCode;
    bool Caption_Probe_Started = false;
    double Duration_FromEssence = 0;
    // Packet by packet with referenced files: the finishing stopped once they were opened, and its next calls
    // read them and name the format.
    bool Finish_Reentered = false;
};

} // namespace orbicle
