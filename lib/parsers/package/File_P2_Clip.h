// File_P2_Clip: the XML side file of a clip on a P2 card (CONTENTS/CLIP/<clip>.XML, root element "P2Main"). It
// fills the clip's metadata into the General stream and refers to the clip's essence files, which lie in the
// sibling folders VIDEO (<clip>.MXF) and AUDIO (<clip><two-digit channel>.MXF) of the CLIP folder; the
// referenced-files resolver analyses them and merges their streams. The card's CONTENTS folder is the package:
// no essence outside it is opened unless the references scope allows it.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

class File_P2_Clip : public File__Analyze, public File__HasReferences {
public:
    File_P2_Clip();

    // Fills General "field" with the text of the element's first child of that name, when there is one.
    void Fill_Child_Text(const tinyxml2::XMLElement* element, const char* child, const char* field);

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
