// DashMpd_Template: what a DASH manifest says of one AdaptationSet or Representation: the reference it becomes
// (kind, fields, ID, file names) and its SegmentTemplate information, from which the initialization name and the
// media segment names are made: one name per timeline entry and repetition, numbered names probed in the package
// folder until one is missing, or one fixed name.
#pragma once

#include "framework/Referenced_Source.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

class File__Analyze;

// One S element of a SegmentTimeline.
struct DashMpd_Timeline_Entry {
    std::uint64_t Duration = 0;
    std::uint64_t Repeat = 0;
    // "r" below 0: the segment repeats while the next name exists in the package folder.
    bool Repeat_To_End = false;
    // "t": the time of the first segment of the entry; all ones: it follows the previous entry's end.
    std::uint64_t Time = ~std::uint64_t(0);
};

class DashMpd_Template {
public:
    // One reference lists at most this many names; the rest are counted in one message.
    static constexpr std::size_t Max_File_Names = 1048576;

    DashMpd_Template(const vosk::WideString& base_url, const vosk::WideString& directory);
    ~DashMpd_Template() = default;
    DashMpd_Template(const DashMpd_Template&) = delete;
    DashMpd_Template& operator=(const DashMpd_Template&) = delete;

    // A Representation's record: every field of the AdaptationSet's, with a deep copy of its reference.
    static std::unique_ptr<DashMpd_Template> Clone_For_Representation(const DashMpd_Template& other);

    void Read_AdaptationSet_Attributes(const tinyxml2::XMLElement* element);
    void Read_Representation_Attributes(const tinyxml2::XMLElement* element);
    void Read_SegmentTemplate_Attributes(const tinyxml2::XMLElement* element);
    // The S elements of the SegmentTimeline children of a SegmentTemplate.
    void Read_SegmentTimeline(const tinyxml2::XMLElement* segment_template);
    void Add_Timeline_Entry(const tinyxml2::XMLElement* element);
    // Drops the timeline, so that a timeline of the record's own replaces the one it inherits.
    void Clear_Timeline();
    // Appends a name, unless the reference already holds Max_File_Names (then Names_Dropped is set).
    void Append_Name(const vosk::WideString& name);
    // Appends the initialization name and the media segment names.
    void Expand_Segment_Names();
    // A name of the record, joined to its base URL.
    vosk::WideString Joined(const vosk::WideString& name) const;

    std::unique_ptr<Referenced_Source> Source;
    vosk::WideString Directory;
    vosk::WideString BaseURL;
    vosk::WideString Initialization;
    vosk::WideString Media;
    std::uint64_t Duration = 1;
    std::uint64_t StartNumber = 1;
    // The SegmentTemplate's "timescale", and whether it gave a "duration" (the default of timeline entries is 1).
    std::uint64_t Timescale = 1;
    bool Duration_Given = false;
    // The SegmentTemplate's "presentationTimeOffset": the Period's start on the timeline's clock.
    std::uint64_t Time_Offset = 0;
    // The length of the Period (its "duration", else up to the next Period's start or the MPD's
    // "mediaPresentationDuration"), in seconds; 0: not known. A numbered template without timeline lists exactly
    // the segments that fill it, and a timeline's open repetition ends with it.
    double Presentation_Seconds = 0;
    // Shared by the records cloned from one another until one of them changes it (a Representation's timeline
    // entries are most often its AdaptationSet's, and a manifest may list many Representations).
    std::shared_ptr<std::vector<DashMpd_Timeline_Entry>> Timeline =
        std::make_shared<std::vector<DashMpd_Timeline_Entry>>();
    std::map<vosk::WideString, vosk::WideString> Attributes;
    // Names were left out past Max_File_Names.
    bool Names_Dropped = false;
    // Names are probed in the package folder (not for a manifest read through a URL).
    bool Probe_Allowed = true;
    // The text that the names of the whole manifest may still take (code units, each name counting 16 more);
    // null: no bound beyond Max_File_Names. Shared by the records of one manifest.
    std::uint64_t* Characters_Left = nullptr;

private:
    bool Exists_In_Package(const vosk::WideString& name) const;
};

// Replaces, in text, every "$identifier$" token that names an attribute ("RepresentationID" is "id", "Bandwidth"
// is "bandwidth") by its value, and "$$" by "$"; other tokens stay as written.
void DashMpd_Substitute_Identifiers(vosk::WideString& text,
                                    const std::map<vosk::WideString, vosk::WideString>& attributes);

// A BaseURL or a name relative to the base URL above it (ISO/IEC 23009-1, 5.6: RFC 3986 resolution, of which a
// URL in any spelling, a "file:" name or a path from the root replaces the base; the names are joined as written,
// so a base that names a folder ends with "/").
vosk::WideString DashMpd_Join_Base(const vosk::WideString& base, const vosk::WideString& relative);

// The stream kind of a "mimeType" value: Video, Audio, Text (TTML) or Other.
StreamKind DashMpd_MimeType_To_StreamKind(const vosk::WideString& mime_type);

// The codec identifier of a "codecs" value: the sample-entry code (with the object type for "mp4a" and the like).
vosk::WideString DashMpd_Codecs_To_CodecID(const vosk::WideString& codecs);

// The seconds of an XML Schema duration without years or months ("PT6.0S", "P1DT2H"); 0 for any other text.
double DashMpd_Duration_Seconds(const char* text);

} // namespace orbicle
