// Codes of the MXF format that several sources of this folder compare with: sizes, partition kinds, set and item
// keys, message levels. One definition each, so that the sources can be compiled together.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle {

// Sizes of the KLV coding
inline constexpr std::size_t Uid_Size = 16;
inline constexpr std::size_t Label_Size = 16;
inline constexpr std::size_t Umid_Size = 32;
// A batch opens with two big-endian 32-bit words, the item count and the length of one item, so
// its items start at offset 8. Two 4-byte items make 8 + 2 * 4 = 16 bytes, the length of a label
// too, so length alone cannot tell the two apart.
inline constexpr std::size_t Batch_Header_Size = 8;

// Partition kinds and status (SMPTE ST 377-1, 6.1)
inline constexpr std::uint8_t Kind_Header = 2;
inline constexpr std::uint8_t Kind_Body = 0x03;
inline constexpr std::uint8_t Kind_Footer = 4;
// Kind and status are separate bytes of the partition key and their numbers overlap: 2 is a header
// as a kind but closed incomplete as a status. Compare each constant with its own byte.
inline constexpr std::uint8_t Status_Closed_Incomplete = 2;
inline constexpr std::uint8_t Status_Closed_Complete = 4;
inline constexpr std::uint8_t Status_Generic_Stream = 0x11;

// Low halves of the set keys (the 8 bytes after 06.0E.2B.34.02.53.01.01)
inline constexpr std::uint64_t Kind_Filler = 0x0D01010101010900;
inline constexpr std::uint64_t Kind_SourceClip = 0x0D01010101011100;
inline constexpr std::uint64_t Kind_EssenceContainerData = 0x0D01010101012300;
inline constexpr std::uint64_t Kind_MaterialPackage = 0x0D01010101013600;
inline constexpr std::uint64_t Kind_SourcePackage = 0x0D01010101013700;
inline constexpr std::uint64_t Kind_StaticTrack = 0x0D01010101013A00;
inline constexpr std::uint64_t Kind_TimelineTrack = 0x0D01010101013B00;
inline constexpr std::uint64_t Kind_MultipleDescriptor = 0x0D01010101014400;
inline constexpr std::uint64_t Kind_AES3Descriptor = 0x0D01010101014700;
inline constexpr std::uint64_t Kind_WaveDescriptor = 0x0D01010101014800;
inline constexpr std::uint64_t Kind_AncDescriptor = 0x0D01010101015C00;
inline constexpr std::uint64_t Kind_AudioChannelLabel = 0x0D01010101016B00;
inline constexpr std::uint64_t Kind_SoundfieldGroupLabel = 0x0D01010101016C00;
inline constexpr std::uint64_t Kind_GroupOfSoundfieldGroupsLabel = 0x0D01010101016D00;
// From here to Kind_AdmSoundfieldGroupLabel byte 14 is 0x81 and the last byte alone tells the
// kinds apart. The kinds above end in 00 and differ in byte 14, so a comparison that drops the
// last byte would merge these six.
inline constexpr std::uint64_t Kind_RiffChunkDefinition = 0x0D0101010101810D;
inline constexpr std::uint64_t Kind_AdmChna = 0x0D0101010101810E;
inline constexpr std::uint64_t Kind_AdmChannelMapping = 0x0D0101010101810F;
inline constexpr std::uint64_t Kind_RiffChunkReferences = 0x0D01010101018110;
inline constexpr std::uint64_t Kind_AdmAudioMetadata = 0x0D01010101018111;
inline constexpr std::uint64_t Kind_AdmSoundfieldGroupLabel = 0x0D01010101018112;

// Local tags and low halves of the item keys (SMPTE ST 377-1 and the registers)
inline constexpr std::uint64_t Item_Duration = 0x0202;
inline constexpr std::uint64_t Item_StructuralComponents = 0x1001;
inline constexpr std::uint64_t Item_SourcePackageID = 0x1101;
inline constexpr std::uint64_t Item_LinkedPackageUID = 0x2701;
// Is_Rational_Key in Mxf_Conformance.cpp repeats this number, 0x3D03 and 0x4B01 as literals to
// show such items as numerator/denominator, so a change here has to be made there too.
inline constexpr std::uint64_t Item_SampleRate = 0x3001;
inline constexpr std::uint64_t Item_Container_Duration = 0x3002;
inline constexpr std::uint64_t Item_Preface_Version = 0x3B05;
inline constexpr std::uint64_t Item_PrimaryPackage = 0x3B08;
inline constexpr std::uint64_t Item_OperationalPattern = 0x3B09;
inline constexpr std::uint64_t Item_EssenceContainers = 0x3B0A;
inline constexpr std::uint64_t Item_AudioSamplingRate = 0x3D03;
inline constexpr std::uint64_t Item_ChannelAssignment = 0x3D32;
inline constexpr std::uint64_t Item_FileDescriptors = 0x3F01;
inline constexpr std::uint64_t Item_EditUnitByteCount = 0x3F05;
inline constexpr std::uint64_t Item_IndexSID = 0x3F06;
inline constexpr std::uint64_t Item_BodySID = 0x3F07;
inline constexpr std::uint64_t Item_IndexDuration = 0x3F0D;
inline constexpr std::uint64_t Item_PackageUID = 0x4401;
inline constexpr std::uint64_t Item_Descriptor = 0x4701;
inline constexpr std::uint64_t Item_EditRate = 0x4B01;
inline constexpr std::uint64_t Item_Origin = 0x4B02;
// From here on the values are 8-byte key halves instead of 2-byte local tags. Each is far above
// 0xFFFF, so one 64-bit key can hold either form without a clash.
inline constexpr std::uint64_t Item_MCAChannelID = 0x0103040A00000000;
inline constexpr std::uint64_t Item_MCALabelDictionaryID = 0x0103070101000000;
inline constexpr std::uint64_t Item_MCATagSymbol = 0x0103070102000000;
inline constexpr std::uint64_t Item_MCATagName = 0x0103070103000000;
inline constexpr std::uint64_t Item_GroupOfSoundfieldGroupsLinkID = 0x0103070104000000;
inline constexpr std::uint64_t Item_MCALinkID = 0x0103070105000000;
inline constexpr std::uint64_t Item_MCATitle = 0x0105100000000000;
inline constexpr std::uint64_t Item_RIFFChunkStreamID = 0x0402030801000000;
inline constexpr std::uint64_t Item_RIFFChunkStreamIDsArray = 0x0402030806000000;
inline constexpr std::uint64_t Item_ADMAudioTrackUID = 0x0402030905000000;
inline constexpr std::uint64_t Item_RIFFChunkStreamID_link1 = 0x0402030A01000000;
inline constexpr std::uint64_t Item_ADMAudioProgrammeID = 0x0402030B02000000;
inline constexpr std::uint64_t Item_ADMAudioContentID = 0x0402030B03000000;
inline constexpr std::uint64_t Item_ADMAudioObjectID = 0x0402030B04000000;
// Low_Sub_Descriptors below has the same value, so the two cannot both be case labels of one
// switch.
inline constexpr std::uint64_t Item_SubDescriptors = 0x0601010406100000;

// Other codes
inline constexpr std::uint64_t Family_Essence = 0x060E2B34010201; // essence element keys: 06.0E.2B.34.01.02.01
// All ones stands for "not given", which leaves 0 usable as a real ID. No_TrackID and Unset32 have
// the same value, and Is_Set tests for it.
inline constexpr std::uint32_t Unset_Id = 0xFFFFFFFF;
// The lower the level number, the more severe the message.
inline constexpr std::uint8_t Level_Error = 0;
inline constexpr std::uint8_t Level_Warning = 1;
inline constexpr std::uint32_t No_TrackID = 0xFFFFFFFF;
inline constexpr std::uint8_t Level_Info = 2;
// The four characters are packed with the first in the highest byte ('a' is 0x61), so this matches
// a chunk ID read as a big-endian word.
inline constexpr std::uint32_t Chunk_Axml = 0x61786D6C; // "axml"
// Six bytes, 8 to 13 of a container label, so it has to be compared with the low half shifted
// right by 16.
inline constexpr std::uint64_t Mapping_Anc = 0x0D010301020E;
inline constexpr std::uint64_t Low_Sub_Descriptors = 0x0601010406100000;
// Seven bytes, without the version byte, so it compares with the high half shifted right by 8.
// Family_Essence differs from it in byte 5 alone.
inline constexpr std::uint64_t Family_Item = 0x060E2B34010101;
inline constexpr std::uint32_t Unset32 = 0xFFFFFFFF;
inline constexpr std::uint64_t Low_Filler_Data = 0x0301021001000000;
inline constexpr std::uint64_t Low_Terminating_Filler_Data = 0x0301021005000000;

} // namespace orbicle
