// One run of an ARD_ZDF delivery profile check: the profile's kind and the values derived from it, the message
// list, and what the groups of checks hand on to each other.
#pragma once

#include "framework/Conformance_Store.h"
#include "parsers/container/mxf/File_Mxf.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orbicle {

struct Avc_Picture_Statistics;

// The content kinds of the profiles, as the second byte of their table entry gives them.
enum Mxf_ArdZdf_Kind : std::uint8_t {
    ArdZdf_HDF_01 = 0,
    ArdZdf_HDF_02 = 1,
    ArdZdf_HDF_03 = 2,
    ArdZdf_SDF_01 = 3,
    ArdZdf_SDF_02 = 4,
    ArdZdf_XDF_01 = 5,
    ArdZdf_XDF_02 = 6,
};

bool Is_ArdZdf_SD_Kind(std::uint8_t kind);
bool Is_ArdZdf_XDF_Kind(std::uint8_t kind);
bool Is_ArdZdf_HDF_Kind(std::uint8_t kind);
bool Is_ArdZdf_Interlaced_Kind(std::uint8_t kind);
bool Is_ArdZdf_Long_Gop_Kind(std::uint8_t kind);

struct Mxf_ArdZdf_Run {
    // Sets the kind, the audio class and every derived value from a profile table index (0 to 9).
    explicit Mxf_ArdZdf_Run(std::size_t profile_index, bool stop_at_first);

    std::uint8_t Kind = 0;
    std::uint8_t Audio_Class = 0; // the sound tracks the file Source Package must have; 0: 8 or 16
    std::uint32_t Frame_Rate = 25;
    std::uint32_t Kag_Size = 512;
    std::uint32_t Width = 0, Height = 0;
    std::uint32_t Picture_Element_Key = 0; // the low four bytes of the picture element key, also its TrackNumber
    std::uint32_t Slice_Count = 4;
    std::uint32_t Max_Gop_Size = 24;
    std::uint32_t Max_Index_Segment_Duration = 480;
    std::uint8_t Content_Package_Rate = 4; // the system item's rate byte

    // Colour labels, the same for every run (made once).
    static const std::string Transfer_Hlg, Transfer_Pq, Transfer_Bt709, Transfer_Bt470;
    static const std::string Primaries_Bt2020, Primaries_Bt709;
    static const std::string Equations_Bt2020, Equations_Bt709;

    Conformance_Message_List List;

    // Found by the partition group, used by the partition layout and index table groups.
    const Mxf_Partition* Header_Partition = nullptr;
    const Mxf_Partition* Footer_Partition = nullptr;
    std::vector<const Mxf_Partition*> Body_Partitions;

    // The distinct non-zero Index Durations of the index table segments (constant-size kinds but XDF-02).
    std::set<std::uint64_t> Index_Durations;

    // Found by the header metadata group, used by the later groups.
    const Mxf_Package* Material_Package = nullptr;
    const Mxf_Package* Source_Package = nullptr;
    std::vector<Mxf_TrackKindEntry> Material_Tracks, Source_Tracks;
    std::string Material_Kinds, Source_Kinds;

    // Ending at the first finding, the checks that could only add findings after others are left out; a run that
    // only says whether the file meets the profile ends at its first finding too (List.Flag) but leaves none out.
    bool Skip_Finding_Only_Checks = false;
    bool Stop_At_First() const { return Skip_Finding_Only_Checks; }
    // Found by the essence track walk: the TrackNumber of every walked track but time-code ones, and the
    // container duration (item 3002h) of the last picture descriptor walked.
    std::vector<std::uint32_t> Walked_TrackNumbers;
    const std::string* Video_Container_Duration = nullptr;
    // The element number of the last generic-container sound track walked (0xFFFF before the first), and the
    // track id and container duration (item 3002h, null when absent) of each sound track that records one.
    std::uint16_t Previous_Sound_Element_Number = 0xFFFF;
    std::vector<std::pair<std::string, const std::string*>> Audio_Durations;

    // The video bitstream's transfer characteristic ("HLG", "PQ", "BT.709"), once its colour description was
    // accepted; empty otherwise.
    std::string Bitstream_Transfer_Name;

    // Adds a message; true when the run must stop (the list asked to stop at its first finding).
    bool Add(const std::string& text) { return List.Add_Unique(text) != 0; }
};

// A label of the Labels register, 06.0E.2B.34.04.01.01.<version> followed by the eight bytes of low.
std::string Make_ArdZdf_Label(std::uint8_t version, std::uint64_t low);

// A kind text as runs of one letter: "1 Timecode, 1 Video, 8 Audio" ('D' and any other letter: "ANC Data").
std::string Describe_Mxf_Track_Kinds(const std::string& kinds);

// The video stream of the picture essence, as its parser describes it, against the kind; its AVC statistics when
// its parser is the AVC parser. Never stops the run.
void Check_Mxf_ArdZdf_Video_Bitstream(Mxf_ArdZdf_Run& run, const std::map<std::uint32_t, Mxf_Essence>& essences);
// The AVC parser's statistics against the kind; element_size: the picture elements' common size (No_Value when it
// varies).
void Check_Mxf_ArdZdf_Avc_Statistics(Mxf_ArdZdf_Run& run, const Avc_Picture_Statistics& statistics,
                                     std::uint64_t element_size);

// A picture track of the file Source Package: its element key, its descriptor's items, its colour labels and its
// AVC sub-descriptor (null when the descriptor lists none). True when the run stops.
bool Check_Mxf_ArdZdf_Picture_Track(Mxf_ArdZdf_Run& run, const Mxf_TrackKindEntry& entry, const Mxf_Set_Items& items,
                                    const Mxf_Set_Items* avc_sub_descriptor);
// A sound track: its element key, its descriptor's items and, in the HD kinds, the AES3 channel status. True when
// the run stops.
bool Check_Mxf_ArdZdf_Sound_Track(Mxf_ArdZdf_Run& run, const Mxf_TrackKindEntry& entry, const Mxf_Set_Items& items);
// An ANC data track of the XDF kinds: its element key, the size of its elements (anc_element_size: -1 none read,
// -2 varying) and its descriptor's items. True when the run stops.
bool Check_Mxf_ArdZdf_Anc_Track(Mxf_ArdZdf_Run& run, const Mxf_TrackKindEntry& entry, const Mxf_Set_Items& items,
                                std::int64_t anc_element_size);

// What the parser saw of the essence and the header metadata, for the checks after the track walk.
struct Mxf_ArdZdf_Essence_Facts {
    const std::vector<std::uint32_t>* Essence_Order = nullptr; // first-read order of the element keys
    bool Order_Varies = false;     // the elements of a content package came in another order than the first's
    bool Private_Metadata = false; // an item or element of a private range was met
};
// After the track walk: the essence element order, the sound and index durations against the picture's, private
// metadata. True when the run stops.
bool Check_Mxf_ArdZdf_Essence_Closing(Mxf_ArdZdf_Run& run, const Mxf_ArdZdf_Essence_Facts& facts);

// Where the essence and index table segments of the partitions found lie, against the kind's layout; run with a
// header partition. True when the run stops.
bool Check_Mxf_ArdZdf_Partition_Layout(Mxf_ArdZdf_Run& run);

} // namespace orbicle
