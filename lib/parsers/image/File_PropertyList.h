// File_PropertyList: an XML property list ("plist" holding a "dict") that names a movie's people and studio, as
// the iTunes "iTunMOVI" item carries it. Its string values become General fields named after their keys, the usual
// credit keys mapped to the library's role fields.
#pragma once

#include "framework/File__Analyze.h"

#include <string>

namespace orbicle {

class File_PropertyList : public File__Analyze {
public:
    File_PropertyList();

    bool Test_File_Header() override;
};

// The field of a key: the credit keys give their role ("cast": "Actor"), any other key itself.
std::string Get_PropertyList_Role_Name(const std::string& key);

} // namespace orbicle
