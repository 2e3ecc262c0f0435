// KLV writer for the tests: MXF keys and BER lengths (every form, hostile ones included), local sets with 1- or
// 2-byte tags and 2-, 4-byte or BER lengths, primer packs, partition packs, random index packs, index table
// segments, fill items and essence elements, the header-metadata sets (their keys, the standard local tags with
// their ULs, item values of every form) and small whole files around DV frames, with or without header metadata
// (the MXF file layout, the generic container essence keys and the DV frame wrapping); a walk that reads the
// elements of bytes back.
//
// Everything returns byte strings; numbers are big-endian. A key or label is 16 bytes. Functions throw
// std::invalid_argument when a value does not fit the form asked for (a length too large for its bytes, a tag too
// large for one byte, a key that is not 16 hexadecimal bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv_writer {

using Key = std::array<std::uint8_t, 16>;

// ---- Bytes ----
std::string Be16(std::uint16_t value);
std::string Be32(std::uint32_t value);
std::string Be64(std::uint64_t value);
std::string Bytes(const Key& key);
// A key from its 16 bytes written as hexadecimal, dots or spaces allowed ("06.0E.2B.34.02.05...").
Key Key_From_Hex(std::string_view hex);

// ---- BER lengths ----
// The shortest form: one byte below 0x80, else 0x80 + n bytes.
std::string Ber(std::uint64_t length);
// The form with the given number of length bytes after the first (0: one byte, value below 0x80).
std::string Ber_Long(std::uint64_t length, unsigned bytes);

// ---- Elements ----
// Key, BER length (shortest form, or with ber_bytes length bytes when not 0) and value.
std::string Klv(const Key& key, std::string_view value, unsigned ber_bytes = 0);
// Key, then any length bytes as given, then the value: for the forms without a length (80h, 89h-FFh).
std::string Klv_Raw_Length(const Key& key, std::string_view length_bytes, std::string_view value);

// ---- Well-known keys ----
// Partition packs: kind 2 header, 3 body, 4 footer; status 1 open incomplete, 2 closed incomplete, 3 open complete,
// 4 closed complete.
Key Partition_Key(std::uint8_t kind, std::uint8_t status);
Key Primer_Key();
Key Random_Index_Pack_Key();
Key Index_Segment_Key();
Key Fill_Key();
// A header-metadata set of the 02.53.01 family with key bytes 8-15 = 0D.01.01.01.01.01.xx.yy.
Key Set_Key(std::uint8_t byte14, std::uint8_t byte15 = 0x00, std::uint8_t coding = 0x53);
// A generic-container essence element: bytes 12-15 = item type, element count, element type, element number.
// DV: item type 0x18 (GC compound), element type 0x01 or 0x02.
Key Essence_Key(std::uint8_t item_type, std::uint8_t count, std::uint8_t element_type, std::uint8_t number);
// The SDTI-CP system metadata pack key (0D.01.03.01.04.01.01.00, 02.05.01 family).
Key System_Item_Key();
// Labels.
Key OP1a_Label(std::uint8_t qualifier = 0x09);
Key Dv_Container_Label(std::uint8_t byte14 = 0x02, std::uint8_t byte15 = 0x01);
Key Dv_Coding_Label(std::uint8_t byte13 = 0x02, std::uint8_t byte14 = 0x01, std::uint8_t byte15 = 0x02);

// ---- Sets and packs ----
struct Local_Item {
    std::uint16_t Tag;
    std::string Value;
};
// The value of a local set: each item as tag (2 bytes, or 1 when tag_bytes is 1) and length (2 or 4 bytes, or BER
// when length_bytes is 0), then its value.
std::string Local_Set_Value(const std::vector<Local_Item>& items, unsigned tag_bytes = 2, unsigned length_bytes = 2);
// A whole 02.53.01 set (2-byte tags, 2-byte lengths).
std::string Local_Set(const Key& key, const std::vector<Local_Item>& items);
// A batch or array: count, item length, then the items.
std::string Batch(std::uint32_t count, std::uint32_t item_length, std::string_view items);
// A primer pack mapping each tag to its UL.
std::string Primer_Pack(const std::vector<std::pair<std::uint16_t, Key>>& entries);

struct Partition_Fields {
    std::uint16_t Major = 1;
    std::uint16_t Minor = 3;
    std::uint32_t KAGSize = 1;
    std::uint64_t This_Partition = 0;
    std::uint64_t Previous_Partition = 0;
    std::uint64_t Footer_Partition = 0;
    std::uint64_t Header_Byte_Count = 0;
    std::uint64_t Index_Byte_Count = 0;
    std::uint32_t Index_SID = 0;
    std::uint64_t Body_Offset = 0;
    std::uint32_t Body_SID = 0;
    Key Operational_Pattern{};
    std::vector<Key> Essence_Containers;
};
// A whole partition pack (key, BER length, value).
std::string Partition_Pack(std::uint8_t kind, std::uint8_t status, const Partition_Fields& fields);
// A whole random index pack: the (BodySID, ByteOffset) entries and the overall length at the end (the pack's
// size when length is 0).
std::string Random_Index_Pack(const std::vector<std::pair<std::uint32_t, std::uint64_t>>& entries,
                              std::uint32_t length = 0);
// A whole fill item of that many value bytes (zeros).
std::string Fill_Item(std::uint64_t value_size);
// A whole index table segment with constant edit units (IndexEditRate n/d, start 0, duration, byte count).
std::string Index_Segment(std::uint32_t rate_n, std::uint32_t rate_d, std::uint64_t duration,
                          std::uint32_t edit_unit_byte_count, std::uint32_t index_sid = 1, std::uint32_t body_sid = 1);

// ---- Reading back ----
// Where an element lies in a file.
struct Element_Location {
    std::uint64_t Offset = 0; // of its key
    Key Key_Bytes{};
    std::uint64_t Length_Size = 0; // bytes of the BER length
    std::uint64_t Value_Size = 0;
    std::uint64_t Value_Offset() const { return Offset + 16 + Length_Size; }
    std::uint64_t End() const { return Value_Offset() + Value_Size; }
};
// The elements of the file one after the other from its start, in file order. Stops quietly at the first element
// whose length is not readable (80h, more than 8 length bytes) or whose value goes past the end of the bytes.
std::vector<Element_Location> Elements(std::string_view file);
// The DV elements among them (generic-container compound items, item type 18h), and their values one after the
// other: the raw DV the file carries.
std::vector<Element_Location> Dv_Elements(std::string_view file);
std::string Dv_Essence(std::string_view file);

// ---- Files ----
struct Dv_File_Options {
    std::uint8_t Header_Status = 4; // closed complete
    bool Footer = true;             // a closed complete footer partition
    bool Random_Index_Pack = true;
    bool Primer = true; // a primer pack after the header partition pack
    std::uint32_t KAGSize = 1;
    std::uint8_t Element_Type = 0x02; // DV element type of the essence keys
    std::uint64_t Fill_Between = 0;   // a fill item of that many bytes before each essence element (0: none)
    // Header-metadata sets written after the primer and counted in HeaderByteCount (empty: none). With sets, the
    // primer lists every tag they use (Primer_Entries_For, the dynamic tags given).
    std::string Header_Metadata{};
    std::vector<std::pair<std::uint16_t, Key>> Dynamic_Tags{};
};
// An OP1a file around DV frames, frame wrapped, one essence element per frame, track number 18010201h (or with
// the element type given), no header-metadata sets but the primer unless the options give sets; the header
// partition announces the footer. In file order:
// - the header partition pack (kind 2, the status asked for, version 1.3, the KAGSize given, ThisPartition 0,
//   PreviousPartition 0, FooterPartition the footer's offset or 0 without a footer, HeaderByteCount the bytes of
//   the primer, the sets and the fill after them (0 without a primer and sets), IndexByteCount 0, IndexSID 0,
//   BodyOffset 0, BodySID 1, OP1a, one essence container: Dv_Container_Label());
// - the primer pack, one entry: tag 3C0A for the InstanceUID property (with Header_Metadata, an entry for every
//   tag of the sets), then the Header_Metadata sets;
// - with a KAGSize above 1, a fill item up to the next multiple of the KAGSize (at least 17 bytes, so a shorter
//   gap goes on to the multiple after);
// - per frame, a fill item of Fill_Between value bytes when not 0, then the essence element, shortest BER form;
// - with a KAGSize above 1, a fill item up to the next multiple of the KAGSize;
// - the footer partition pack (kind 4, closed complete, ThisPartition and FooterPartition its offset,
//   PreviousPartition 0, HeaderByteCount 0, BodySID 0, the rest as in the header pack);
// - the random index pack: (1, 0) for the header partition, (0, footer offset) for the footer, then its size.
// No index table segment: tests add one with Index_Segment where they need it.
std::string Dv_File(const std::vector<std::string>& frames, const Dv_File_Options& options = {});

// ---- Header metadata ----
// Set keys (02.53.01 family, Set_Key with key bytes 14 and 15).
Key Preface_Key();              // 2F.00
Key Identification_Key();       // 30.00
Key ContentStorage_Key();       // 18.00
Key EssenceContainerData_Key(); // 23.00
Key MaterialPackage_Key();      // 36.00
Key SourcePackage_Key();        // 37.00
Key TimelineTrack_Key();        // 3B.00
Key Sequence_Key();             // 0F.00
Key SourceClip_Key();           // 11.00
Key TimecodeComponent_Key();    // 14.00
Key PictureDescriptor_Key();    // 27.00, the generic picture essence descriptor
Key CDCIDescriptor_Key();       // 28.00
Key MultipleDescriptor_Key();   // 44.00
Key AES3Descriptor_Key();       // 47.00

// Data definitions of sequences and components.
Key Timecode_Data_Definition(); // 06.0E.2B.34.04.01.01.01.01.03.02.01.01.00.00.00
Key Picture_Data_Definition();  // 06.0E.2B.34.04.01.01.01.01.03.02.02.01.00.00.00
Key Sound_Data_Definition();    // 06.0E.2B.34.04.01.01.01.01.03.02.02.02.00.00.00
// The UL of the sub-descriptor list of a descriptor (06.0E.2B.34.01.01.01.09.06.01.01.04.06.10.00.00), a
// dynamic tag the primer maps.
Key Sub_Descriptors_Ul();

// A 16-byte identifier (InstanceUID, generation UID), distinct for each number.
Key Uid(std::uint32_t number);
// A 32-byte basic UMID: the SMPTE UMID label (06.0A.2B.34.01.01.01.05.01.01.0D, method 20h, length 13h, instance
// 0) and the material number Uid(number); Zero_Umid() the all-zero UMID that ends a reference chain.
using Umid = std::array<std::uint8_t, 32>;
Umid Make_Umid(std::uint32_t number);
Umid Zero_Umid();

// Standard local tags of the sets above.
namespace tag {
inline constexpr std::uint16_t InstanceUID = 0x3C0A;
inline constexpr std::uint16_t GenerationUID = 0x0102;
// Preface.
inline constexpr std::uint16_t LastModifiedDate = 0x3B02;
inline constexpr std::uint16_t ContentStorage = 0x3B03;
inline constexpr std::uint16_t Version = 0x3B05;
inline constexpr std::uint16_t Identifications = 0x3B06;
inline constexpr std::uint16_t ObjectModelVersion = 0x3B07;
inline constexpr std::uint16_t PrimaryPackage = 0x3B08;
inline constexpr std::uint16_t OperationalPattern = 0x3B09;
inline constexpr std::uint16_t EssenceContainers = 0x3B0A;
inline constexpr std::uint16_t DMSchemes = 0x3B0B;
// Identification.
inline constexpr std::uint16_t CompanyName = 0x3C01;
inline constexpr std::uint16_t ProductName = 0x3C02;
inline constexpr std::uint16_t ProductVersion = 0x3C03;
inline constexpr std::uint16_t VersionString = 0x3C04;
inline constexpr std::uint16_t ProductUID = 0x3C05;
inline constexpr std::uint16_t ModificationDate = 0x3C06;
inline constexpr std::uint16_t ToolkitVersion = 0x3C07;
inline constexpr std::uint16_t Platform = 0x3C08;
inline constexpr std::uint16_t ThisGenerationUID = 0x3C09;
// Content Storage and Essence Container Data.
inline constexpr std::uint16_t Packages = 0x1901;
inline constexpr std::uint16_t EssenceContainerData = 0x1902;
inline constexpr std::uint16_t LinkedPackageUID = 0x2701;
inline constexpr std::uint16_t IndexSID = 0x3F06;
inline constexpr std::uint16_t BodySID = 0x3F07;
// Material and source packages.
inline constexpr std::uint16_t PackageUID = 0x4401;
inline constexpr std::uint16_t Name = 0x4402;
inline constexpr std::uint16_t Tracks = 0x4403;
inline constexpr std::uint16_t PackageModifiedDate = 0x4404;
inline constexpr std::uint16_t PackageCreationDate = 0x4405;
inline constexpr std::uint16_t Descriptor = 0x4701;
// Tracks.
inline constexpr std::uint16_t TrackID = 0x4801;
inline constexpr std::uint16_t TrackName = 0x4802;
inline constexpr std::uint16_t Sequence = 0x4803;
inline constexpr std::uint16_t TrackNumber = 0x4804;
inline constexpr std::uint16_t EditRate = 0x4B01;
inline constexpr std::uint16_t Origin = 0x4B02;
// Sequences and components.
inline constexpr std::uint16_t DataDefinition = 0x0201;
inline constexpr std::uint16_t Duration = 0x0202;
inline constexpr std::uint16_t StructuralComponents = 0x1001;
inline constexpr std::uint16_t SourcePackageID = 0x1101;
inline constexpr std::uint16_t SourceTrackID = 0x1102;
inline constexpr std::uint16_t StartPosition = 0x1201;
inline constexpr std::uint16_t StartTimecode = 0x1501;
inline constexpr std::uint16_t RoundedTimecodeBase = 0x1502;
inline constexpr std::uint16_t DropFrame = 0x1503;
// Generic and file descriptors.
inline constexpr std::uint16_t LinkedTrackID = 0x3006;
inline constexpr std::uint16_t SampleRate = 0x3001;
inline constexpr std::uint16_t ContainerDuration = 0x3002;
inline constexpr std::uint16_t EssenceContainer = 0x3004;
inline constexpr std::uint16_t SubDescriptorUIDs = 0x3F01; // of the Multiple Descriptor
// Picture descriptors.
inline constexpr std::uint16_t PictureEssenceCoding = 0x3201;
inline constexpr std::uint16_t StoredHeight = 0x3202;
inline constexpr std::uint16_t StoredWidth = 0x3203;
inline constexpr std::uint16_t SampledHeight = 0x3204;
inline constexpr std::uint16_t SampledWidth = 0x3205;
inline constexpr std::uint16_t SampledXOffset = 0x3206;
inline constexpr std::uint16_t SampledYOffset = 0x3207;
inline constexpr std::uint16_t DisplayHeight = 0x3208;
inline constexpr std::uint16_t DisplayWidth = 0x3209;
inline constexpr std::uint16_t DisplayXOffset = 0x320A;
inline constexpr std::uint16_t DisplayYOffset = 0x320B;
inline constexpr std::uint16_t FrameLayout = 0x320C;
inline constexpr std::uint16_t VideoLineMap = 0x320D;
inline constexpr std::uint16_t AspectRatio = 0x320E;
inline constexpr std::uint16_t ActiveFormatDescriptor = 0x3218;
// CDCI descriptors.
inline constexpr std::uint16_t ComponentDepth = 0x3301;
inline constexpr std::uint16_t HorizontalSubsampling = 0x3302;
inline constexpr std::uint16_t ColorSiting = 0x3303;
inline constexpr std::uint16_t BlackRefLevel = 0x3304;
inline constexpr std::uint16_t WhiteRefLevel = 0x3305;
inline constexpr std::uint16_t ColorRange = 0x3306;
inline constexpr std::uint16_t VerticalSubsampling = 0x3308;
} // namespace tag

// The UL of a standard local tag (every tag of namespace tag and the other static tags of a common muxer's
// primer); throws std::invalid_argument for a tag it does not know.
Key Tag_Ul(std::uint16_t local_tag);
// The primer entries of the sets of a byte string (whole 02.53.01 sets one after the other, other elements
// passed over): each tag used once, in tag order, with its Tag_Ul, or its UL among the dynamic tags given.
std::vector<std::pair<std::uint16_t, Key>>
Primer_Entries_For(std::string_view sets, const std::vector<std::pair<std::uint16_t, Key>>& dynamic_tags = {});

// Item values.
// UTF-16BE code units of a UTF-8 text (characters beyond the basic plane as surrogate pairs), with a terminating
// zero code unit when asked.
std::string Utf16_Be(std::string_view utf8, bool terminated = false);
std::string Rational(std::uint32_t numerator, std::uint32_t denominator);
// A timestamp: year (2 bytes), month, day, hour, minute, second, and milliseconds / 4.
std::string Timestamp(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour = 0,
                      std::uint8_t minute = 0, std::uint8_t second = 0, std::uint16_t millisecond = 0);
// A product or toolkit version: major, minor, patch, build, release (2 bytes each).
std::string Product_Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch = 0, std::uint16_t build = 0,
                            std::uint16_t release = 0);
// A batch of 16-byte UIDs or labels.
std::string Uid_Batch(const std::vector<Key>& uids);
std::string Umid_Bytes(const Umid& umid);

// Local items of each value form.
Local_Item Item_U8(std::uint16_t local_tag, std::uint8_t value);
Local_Item Item_U16(std::uint16_t local_tag, std::uint16_t value);
Local_Item Item_U32(std::uint16_t local_tag, std::uint32_t value);
Local_Item Item_U64(std::uint16_t local_tag, std::uint64_t value); // also lengths and positions (signed, 8 bytes)
Local_Item Item_Rational(std::uint16_t local_tag, std::uint32_t numerator, std::uint32_t denominator);
Local_Item Item_Text(std::uint16_t local_tag, std::string_view utf8, bool terminated = false);
Local_Item Item_Uid(std::uint16_t local_tag, const Key& uid); // a UID, a label or a strong reference
Local_Item Item_Uids(std::uint16_t local_tag, const std::vector<Key>& uids);
Local_Item Item_Umid(std::uint16_t local_tag, const Umid& umid);
// Two 4-byte line numbers of a video line map, as a batch.
Local_Item Item_Line_Map(std::uint16_t local_tag, std::uint32_t first, std::uint32_t second);

// A whole 02.53.01 set with its InstanceUID item first, then the items.
std::string Metadata_Set(const Key& key, const Key& instance_uid, const std::vector<Local_Item>& items);

// The header metadata of a DV file: what Dv_Header_Metadata writes.
struct Dv_Metadata_Options {
    std::string Company_Name = "Trelvox";
    std::string Product_Name = "Klv Writer";
    std::string Version_String = "1.0";
    std::string Platform = "Linux";
    std::uint32_t Edit_Rate_Numerator = 25;
    std::uint32_t Edit_Rate_Denominator = 1;
    std::int64_t Duration = -1;                // of the sequences and components; -1: the frame count
    bool Timecode_Tracks = true;               // a time-code track (TrackID 1) in each package
    std::int64_t Start_Timecode = 900000;      // 10:00:00:00 at 25
    std::int64_t Material_Start_Timecode = -1; // of the material package's component; -1: Start_Timecode
    std::uint16_t Rounded_Timecode_Base = 25;
    bool Drop_Frame = false;
    std::uint32_t Picture_TrackID = 2;
    std::string Picture_Track_Name{}; // empty: no TrackName item
    Key Picture_Coding = Dv_Coding_Label(0x01, 0x02, 0x00);
    Key Container = Dv_Container_Label();
    bool Container_Duration = true; // a ContainerDuration item (the duration)
    std::uint32_t Stored_Width = 720;
    std::uint32_t Stored_Height = 288; // one field
    std::uint8_t Frame_Layout = 1;     // separate fields
    std::uint32_t Line_Map_First = 23;
    std::uint32_t Line_Map_Second = 335;
    std::uint32_t Aspect_Numerator = 4;
    std::uint32_t Aspect_Denominator = 3;
    std::uint8_t Active_Format = 0xFF; // 0xFF: no ActiveFormatDescriptor item
    std::uint32_t Component_Depth = 8;
    std::uint32_t Horizontal_Subsampling = 2;
    std::uint32_t Vertical_Subsampling = 2;
    std::uint32_t Black_Ref_Level = 16;
    std::uint32_t White_Ref_Level = 235;
    std::uint32_t Color_Range = 225;
    std::vector<Local_Item> Extra_Descriptor_Items{}; // appended to the CDCI descriptor's items
};
// The InstanceUIDs of Dv_Header_Metadata's sets and the UMIDs of its packages.
namespace dv_metadata {
inline constexpr std::uint32_t Preface = 1, Identification = 2, ContentStorage = 3, EssenceContainerData = 4,
                               MaterialPackage = 10, Material_Timecode_Track = 11, Material_Timecode_Sequence = 12,
                               Material_Timecode_Component = 13, Material_Picture_Track = 14,
                               Material_Picture_Sequence = 15, Material_SourceClip = 16, SourcePackage = 20,
                               Source_Timecode_Track = 21, Source_Timecode_Sequence = 22,
                               Source_Timecode_Component = 23, Source_Picture_Track = 24, Source_Picture_Sequence = 25,
                               Source_SourceClip = 26, Descriptor = 30;
} // namespace dv_metadata
// The header-metadata sets of an OP1a file of DV frames, in file order: Preface (version 1.3, OP1a, the essence
// container, PrimaryPackage the material package), Identification, Content Storage (both packages, the essence
// container data), Essence Container Data (the source package, BodySID 1, IndexSID 0); the material package with
// its time-code track (TrackID 1, TrackNumber 0, a Timecode Component) and its picture track (TrackNumber 0, a
// Source Clip referring to the source package's picture track); the source package with the same two tracks (the
// picture track's TrackNumber 18.01.<element type>.01, its Source Clip ending the chain with a zero UMID), and its
// CDCI descriptor (LinkedTrackID the picture track). Sequences and components last the duration.
std::string Dv_Header_Metadata(std::uint64_t frame_count, const Dv_Metadata_Options& options = {},
                               std::uint8_t element_type = 0x02);
// Dv_File with that header metadata (options.Header_Metadata replaced) and a primer listing every tag it uses.
std::string Dv_Metadata_File(const std::vector<std::string>& frames, const Dv_Metadata_Options& metadata = {},
                             Dv_File_Options options = {});

} // namespace klv_writer
