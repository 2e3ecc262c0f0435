// File_ObXml: a report that the library wrote in its own XML form, read back into stream tables, so that a saved
// report opens like the media file it describes. Every "track" becomes a stream of its kind and every field
// element a field again, with the writer's reshaping undone (seconds back to milliseconds, the "Version " of
// "Format_Version", "Channels" back to "Channel(s)", nested "extra" groups back to names joined by blanks).
//
// The "ref" of a report is only a field value: it fills the General name fields, never the analysis's source name
// or its list of files, and nothing opens it.
#pragma once

#include "framework/File__Analyze.h"

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

class File_ObXml : public File__Analyze {
public:
    File_ObXml();
    bool Test_File_Header() override;

private:
    void Read_Media(const tinyxml2::XMLElement& media);
    void Read_Track_Field(StreamKind kind, std::uint64_t position, const tinyxml2::XMLElement& field);
    void Read_Extra(StreamKind kind, std::uint64_t position, const tinyxml2::XMLElement& extra);
    void Read_Extra_Leaf(StreamKind kind, std::uint64_t position, const std::string& prefix, const std::string& name,
                         const char* text);
};

} // namespace orbicle
