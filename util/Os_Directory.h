// Os_Directory: tests for directories and the listing of the names in them.
#pragma once

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>

namespace vosk {

class Os_Directory {
public:
    // Option bits of List_File_Names.
    static constexpr uint32_t List_Files = 0x01;
    static constexpr uint32_t List_Directories = 0x02;
    static constexpr uint32_t List_Hidden = 0x04; // names that begin with "."
    static constexpr uint32_t List_Recursive = 0x10;
    // With List_Recursive: a symbolic link to a directory is descended into like the directory itself, and the
    // entries of each directory are taken in code-unit order of their bytes (so that which of two names of one
    // directory is read does not depend on the system's order).
    static constexpr uint32_t List_Follow_Links = 0x20;

    // True when the name denotes an existing directory (also through a symbolic link).
    static bool Test_Exists(const WideString& name);

    // The full names under a directory, or those matching a pattern: a directory part, "/" and a name in which
    // "*" stands for any run of characters and "?" for one character (a pattern without "/" is taken in the
    // current folder and gives absolute names). Entries come in the order the system gives them; a directory's
    // name (List_Directories) comes just before the names under it (List_Recursive), which are all listed
    // whatever the pattern. The listing never descends through a symbolic link (but with List_Follow_Links), nor
    // twice into one directory, so a link loop ends it. A path that does not exist lists nothing. A directory under
    // the path that the listing would descend into but cannot read (no permission, a name too long) is added to
    // unreadable when it is given, so that it is not passed over unseen; with List_Follow_Links, a directory that
    // it does not descend into because it is, or holds, one being listed (a link back to a folder above) or because
    // it was listed already under another name is added to not_followed when it is given.
    static WideStringList List_File_Names(const WideString& path, uint32_t options,
                                          WideStringList* unreadable = nullptr, WideStringList* not_followed = nullptr);
};

} // namespace vosk
