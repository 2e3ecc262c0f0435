// File_DashMpd: an MPEG-DASH media presentation description (and the earlier 3GPP adaptive-streaming layout). Each
// Representation becomes one reference of the referenced-files resolver: its kind, codec, language, bit rate and
// picture size, its ID, and its segment files in order (explicit names, then the initialization segment and the
// media segments that its SegmentTemplate makes, bounded by its Period). The segments are read as one stream when the
// parser finishes; the same Representation of the same AdaptationSet in a later Period (by "id", else by its place
// among those of its content type) is a further piece of that stream.
#pragma once

#include "config/Byte_Ranges.h"
#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

class DashMpd_Template;

// The keys that name an AdaptationSet or a Representation in every Period (ISO/IEC 23009-1, 5.3.3.1: a set of the
// same "id" continues in the next Period): its "id" when it has one, and its place among those of its content type,
// by which one that no "id" matches is found.
struct Dash_Keys {
    std::string By_Id; // empty without "id"
    std::string By_Place;
};

class File_DashMpd : public File__Analyze, public File__HasReferences {
public:
    // The names of one manifest take at most this much text (code units), whatever the manifest repeats.
    static constexpr std::uint64_t Max_Name_Characters = 67108864;

    File_DashMpd();

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;

private:
    void Read_Period(const tinyxml2::XMLElement* period);
    // set_number names the AdaptationSet in every Period; a Representation's keys add its own "id" and its place
    // among those of its content type.
    void Read_AdaptationSet(const tinyxml2::XMLElement* adaptation_set, const std::string& set_number);
    // target: the reference of an earlier Period that the Representation continues (all ones: none).
    void Read_Representation(const tinyxml2::XMLElement* representation, const DashMpd_Template& adaptation_set,
                             const Dash_Keys& keys, std::size_t target);
    void Read_3gpp_Representation(const tinyxml2::XMLElement* representation);
    // The parts of file that the Period takes of a SegmentBase, from the file's segment index; nothing changes when
    // the index cannot be read or the Period takes the whole file.
    void Read_Index_Span(const tinyxml2::XMLElement* segment_base, const vosk::WideString& file, Byte_Ranges& ranges,
                         bool& ranged, vosk::WideString& ranged_file);
    // A segment index read for the Period's span is at most this long (65,535 references take 786 kB).
    static constexpr std::uint64_t Max_Index_Bytes = 0x100000;
    // Joins the record's reference to the target reference, as a piece of it, or adds it, kept under its keys.
    void Hand_Over(DashMpd_Template& record, const Dash_Keys* keys, std::size_t target);

    vosk::WideString Base_Url;
    vosk::WideString Period_Base_Url; // the base of the Period being read
    vosk::WideString Directory;
    std::uint64_t Characters_Left = Max_Name_Characters;
    // Seconds of the Period being read (its "duration", else up to the next Period or the end of the presentation),
    // 0: not known; and where the presentation ends: its "mediaPresentationDuration", or the end of its last Period
    // when later.
    double Period_Seconds = 0;
    double Presentation_End_Seconds = 0;
    // A stream joins the Periods of a long presentation (an advertisement between programmes) up to this many.
    static constexpr std::size_t Max_Periods_Joined = 65536;
    // The reference of each Representation key, and those that the Period being read added or joined (a reference
    // takes one piece per Period).
    std::map<std::string, std::size_t> Joined_Representations;
    std::set<std::size_t> Joined_This_Period;
    // The number of each AdaptationSet key ("i" and its "id"; "k", its content type and its place among the sets of
    // that type in the Period), and how many numbers there are.
    std::map<std::string, std::size_t> Set_Numbers;
    std::size_t Set_Count = 0;
    bool Names_Dropped_Reported = false;
};

} // namespace orbicle
