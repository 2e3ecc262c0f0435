// File_DashMpd: an MPEG-DASH media presentation description (and the earlier 3GPP adaptive-streaming layout). Each
// Representation becomes one reference of the referenced-files resolver: its kind, codec, language, bit rate and
// picture size, its ID, and its segment files in order (explicit names, then the initialization segment and the
// media segments that its SegmentTemplate makes). The segments are read as one stream when the parser finishes; the
// same Representation of the same AdaptationSet in a later Period is a further piece of that stream.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

class DashMpd_Template;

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
    // set_number names the AdaptationSet in every Period; a Representation's keys add its own "id" or place.
    void Read_AdaptationSet(const tinyxml2::XMLElement* adaptation_set, const std::string& set_number);
    void Read_Representation(const tinyxml2::XMLElement* representation, const DashMpd_Template& adaptation_set,
                             const std::vector<std::string>& keys);
    void Read_3gpp_Representation(const tinyxml2::XMLElement* representation);
    // Adds the record's reference, or joins it to the reference of its first key from an earlier Period; the
    // reference it adds is kept under every key.
    void Hand_Over(DashMpd_Template& record, const std::vector<std::string>& keys);

    vosk::WideString Base_Url;
    vosk::WideString Directory;
    std::uint64_t Characters_Left = Max_Name_Characters;
    // Seconds of the Period being read (its "duration", else up to the next Period or the end of the presentation),
    // 0: not known; and where the presentation ends: its "mediaPresentationDuration", or the end of its last Period
    // when later.
    double Period_Seconds = 0;
    double Presentation_End_Seconds = 0;
    std::size_t Period_Index = 0;
    // A stream joins the Periods of a long presentation (an advertisement between programmes) up to this many.
    static constexpr std::size_t Max_Periods_Joined = 65536;
    // The reference of each Representation key, and the Period that added it.
    std::map<std::string, std::pair<std::size_t, std::size_t>> Joined_Representations;
    // The number of each AdaptationSet key ("i" and its "id", "p" and its place in the Period).
    std::map<std::string, std::size_t> Set_Numbers;
    bool Names_Dropped_Reported = false;
};

} // namespace orbicle
