// File_DashMpd: an MPEG-DASH media presentation description (and the earlier 3GPP adaptive-streaming layout). Each
// Representation becomes one reference of the referenced-files resolver: its kind, codec, language, bit rate and
// picture size, its ID, and its segment files in order (explicit names, then the initialization segment and the
// media segments that its SegmentTemplate makes). The segments are read as one stream when the parser finishes.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include <cstdint>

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
    void Read_AdaptationSet(const tinyxml2::XMLElement* adaptation_set);
    void Read_Representation(const tinyxml2::XMLElement* representation, const DashMpd_Template& adaptation_set);
    void Read_3gpp_Representation(const tinyxml2::XMLElement* representation);
    void Hand_Over(DashMpd_Template& record);

    vosk::WideString Base_Url;
    vosk::WideString Directory;
    std::uint64_t Characters_Left = Max_Name_Characters;
    // Seconds of the MPD's "mediaPresentationDuration" when it holds one Period, and of the Period being read (its
    // "duration", else that); 0: not known.
    double Presentation_Seconds = 0;
    double Period_Seconds = 0;
    bool Names_Dropped_Reported = false;
};

} // namespace orbicle
