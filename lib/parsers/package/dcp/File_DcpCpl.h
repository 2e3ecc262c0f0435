// File_DcpCpl: the composition playlist of a digital cinema package (Interop, SMPTE ST 429-7: reels of picture,
// sound and subtitle track files) or of an interoperable master package (SMPTE ST 2067-3: segments of sequences,
// each a list of resources cut out of track files). Each track becomes one reference of the referenced-files
// resolver, made of one piece per reel or resource; the package's asset map turns the track-file identifiers into
// file names, the essence descriptors give the JPEG 2000 profile of the picture pieces, and an IMF playlist's time
// code becomes an Other stream.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "parsers/package/dcp/Dcp_Package.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

// An essence descriptor of an IMF playlist, or one of its sub-descriptors: only what names a profile is kept.
struct Dcp_Descriptor_Node {
    std::vector<std::unique_ptr<Dcp_Descriptor_Node>> Children; // the sub-descriptors, in document order
    std::uint16_t Rsiz = 0xFFFF; // JPEG 2000 capability of a JPEG 2000 picture sub-descriptor; 0xFFFF: none
};

class File_DcpCpl : public File__Analyze, public File__HasReferences {
public:
    // A track of a composition lists at most this many pieces (resources, reels); the rest are counted in one
    // message.
    static constexpr std::size_t Max_Pieces = 1048576;

    File_DcpCpl();

    // The asset map is looked for in the playlist's folder and in as many folders above it.
    static constexpr std::size_t Asset_Map_Parent_Levels = 2;

    // The piece names that are asset identifiers of the asset map become the assets' first paths (a relative one
    // after prefix, the asset map's folder seen from the playlist's); each reference keeps the identifier as its
    // "UniqueID".
    void Apply_Asset_Map(const std::vector<Dcp_Asset>& asset_map, const vosk::WideString& prefix);

    std::map<std::string, std::unique_ptr<Dcp_Descriptor_Node>> Descriptors; // by essence descriptor Id

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;

private:
    void Read_Time_Code(const tinyxml2::XMLElement* element);
    void Read_Essence_Descriptors(const tinyxml2::XMLElement* list);
    void Read_Track(const tinyxml2::XMLElement* track, std::uint64_t& count);
    std::unique_ptr<Referenced_Source_Piece> Read_Resource(const tinyxml2::XMLElement* resource);
    // A signed 32-bit number of frames; a negative or larger value is absent (false), with one message.
    bool Read_Frame_Count(const char* text, std::uint64_t& frames);
    // RepeatCount: a positive signed 32-bit number; anything else plays once (false), with one message.
    bool Read_Repeat_Count(const char* text, std::uint64_t& count);
    // A signed 32-bit decimal count that is not negative (blanks before it); false for anything else.
    static bool Read_Count(const char* text, std::uint64_t& count);

    bool Is_Imf = false;
    std::string Root_Ns;
    bool Pieces_Dropped = false;
    bool Bad_Frame_Count_Reported = false;
    bool Bad_Repeat_Count_Reported = false;
};

} // namespace orbicle
