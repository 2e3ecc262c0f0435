/*
 * Turns a path or a wildcard pattern into a flat list of full names. List_File_Names splits the
 * path into a directory and a pattern, then hands both to List_Directory, which calls itself for
 * each subdirectory it may enter. One Listing passes by reference through the whole recursion and
 * gathers the results, the directories already entered and the chain now being listed. Directory
 * paths are kept without a trailing slash, so the root is the empty string and must be replaced by
 * "/" before a system call.
 */
#include "Os_Directory.h"

#include "Os_File.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vosk {

namespace {

using Directory_Id = std::pair<dev_t, ino_t>;

// Visited holds device and inode pairs, so a directory reached by two names counts once. It only
// grows, while Being_Listed shrinks again as each level returns.
struct Listing {
    uint32_t Options;
    std::set<Directory_Id> Visited;
    WideStringList Names;
    WideStringList* Unreadable = nullptr;
    WideStringList* Not_Followed = nullptr;
    // With List_Follow_Links: the real paths of the directories being listed, from the top one down.
    std::vector<std::string> Being_Listed;
};

// Whether the directory, links followed, is one of those being listed or holds one of them: descending into it
// would list them again, without end.
bool Leads_Back(const Listing& listing, const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string target = real;
    ::free(real);
    // The slash test keeps the match to whole path components: with target "/a/b", "/a/b/c" counts
    // as inside it but "/a/bc" does not. "/" needs its own test because it already ends in the
    // slash.
    for (const std::string& listed : listing.Being_Listed)
        if (listed == target || target == "/" ||
            (listed.size() > target.size() && listed.compare(0, target.size(), target) == 0 &&
             listed[target.size()] == '/'))
            return true;
    return false;
}

// Only "*" and "?" are wildcards: brackets and backslashes in a name are ordinary characters.
std::string Make_Match_Pattern(const std::string& pattern) {
    std::string escaped;
    for (char c : pattern) {
        // For example, "a[1]*" becomes "a\[1\]*", which matches "a[1].txt".
        if (c == '[' || c == ']' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Id is filled in for directories only. Descend is false for a link to a directory unless links
// are followed.
struct Entry {
    std::string Name;
    bool Is_Directory;
    bool Descend;
    Directory_Id Id;
};

// directory: the directory part as the system takes it ("" for the root); match: the fnmatch pattern of the
// names to take, empty for every name.
void List_Directory(Listing& listing, const std::string& directory, const std::string& match, bool top = true) {
    DIR* stream = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (!stream) {
        // The top directory's own trouble is its caller's to tell (it lists nothing).
        if (!top && listing.Unreadable) listing.Unreadable->push_back(Decode_Os_Name(directory));
        return;
    }
    int descriptor = ::dirfd(stream);
    std::vector<Entry> entries;
    // Read the whole directory first, so that only one directory is open at a time however deep the tree.
    while (const dirent* item = ::readdir(stream)) {
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        if (!(listing.Options & Os_Directory::List_Hidden) && name[0] == '.') continue;
        // Without FNM_PERIOD, "*" also matches a leading dot, so List_Hidden alone decides about
        // hidden names.
        if (!match.empty() && ::fnmatch(match.c_str(), name.c_str(), 0) != 0) continue;
        Entry entry{name, false, false, {}};
        struct stat status;
        // This call follows links. When it fails, as for a dangling link, the entry stays a
        // non-directory and is listed under List_Files.
        if (::fstatat(descriptor, name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) {
            entry.Is_Directory = true;
            entry.Id = {status.st_dev, status.st_ino};
            struct stat link_status;
            entry.Descend = (listing.Options & Os_Directory::List_Follow_Links) ||
                            (::fstatat(descriptor, name.c_str(), &link_status, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISDIR(link_status.st_mode));
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(stream);
    const bool follow = (listing.Options & Os_Directory::List_Follow_Links) != 0;
    if (follow) {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Name < b.Name; });
        char* real = ::realpath(directory.empty() ? "/" : directory.c_str(), nullptr);
        // Something is pushed even when realpath fails, so that the pop at the end always has its
        // match.
        listing.Being_Listed.push_back(real ? real : directory);
        ::free(real);
    }

    WideString prefix = Decode_Os_Name(directory);
    prefix += u'/';
    for (const Entry& entry : entries) {
        WideString full_name = prefix + Decode_Os_Name(entry.Name);
        if (!entry.Is_Directory) {
            if (listing.Options & Os_Directory::List_Files) listing.Names.push_back(std::move(full_name));
            continue;
        }
        // Copied, not moved, because the name may still go to Not_Followed below.
        if (listing.Options & Os_Directory::List_Directories) listing.Names.push_back(full_name);
        if (!(listing.Options & Os_Directory::List_Recursive) || !entry.Descend) continue;
        const std::string path = directory + '/' + entry.Name;
        if (follow && Leads_Back(listing, path)) {
            if (listing.Not_Followed) listing.Not_Followed->push_back(std::move(full_name));
            continue;
        }
        // The directory is marked before it is entered, so a path leading back to it is stopped
        // here. The empty match lets every name below through.
        if (listing.Visited.insert(entry.Id).second)
            List_Directory(listing, path, std::string(), false);
        else if (follow && listing.Not_Followed)
            listing.Not_Followed->push_back(std::move(full_name));
    }
    if (follow) listing.Being_Listed.pop_back();
}

} // namespace

bool Os_Directory::Test_Exists(const WideString& name) {
    std::string path;
    struct stat status;
    return Encode_Os_Name(name, path) && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

WideStringList Os_Directory::List_File_Names(const WideString& path, uint32_t options, WideStringList* unreadable,
                                             WideStringList* not_followed) {
    Listing listing{options, {}, {}, unreadable, not_followed, {}};
    std::string bytes;
    if (!Encode_Os_Name(path, bytes)) return listing.Names;

    std::string directory, pattern;
    struct stat status;
    // An existing directory wins over a pattern reading: a folder really named "a*" is itself
    // listed.
    if (::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        directory = bytes;
        while (!directory.empty() && directory.back() == '/')
            directory.pop_back();
        listing.Visited.insert({status.st_dev, status.st_ino});
    } else {
        size_t separator = bytes.rfind('/');
        if (separator == std::string::npos) {
            char* current = ::getcwd(nullptr, 0);
            if (!current) return listing.Names;
            directory = current;
            ::free(current);
            if (directory == "/") directory.clear();
            pattern = bytes;
        } else {
            directory = bytes.substr(0, separator);
            pattern = bytes.substr(separator + 1);
        }
        // An empty pattern would match every name further on, so a missing path that ends in "/"
        // stops here.
        if (pattern.empty()) return listing.Names;
        pattern = Make_Match_Pattern(pattern);
        struct stat directory_status;
        if (::stat(directory.empty() ? "/" : directory.c_str(), &directory_status) == 0)
            listing.Visited.insert({directory_status.st_dev, directory_status.st_ino});
    }
    List_Directory(listing, directory, pattern);
    // A member of a local object is not moved implicitly on return, so without std::move the list
    // would be copied.
    return std::move(listing.Names);
}

} // namespace vosk
