#include "core/readers/Reader_Directory.h"

#include "core/Orbicle_Internal.h"
#include "core/readers/Reader_File.h"

#include "Os_Directory.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string_view>

namespace orbicle {

namespace {

using Text = std::u16string_view;

// Clip files of P2 cards and XDCAM discs are XML documents with an upper-case extension.
constexpr Text Clip_File_Extension = u"XML";

// Blu-ray: the disc's index in its BDMV folder, and the movie-object file beside it.
constexpr Text Bdmv_Index_Pattern = u"/BDMV/index.bdmv";
constexpr Text Bdmv_Index_Name = u"index.bdmv";
constexpr Text Bdmv_Movie_Object_Name = u"MovieObject.bdmv";
constexpr Text Bdmv_Folder_Ending = u"/BDMV";

// P2: clip files are CONTENTS/CLIP/ followed by a 10-character name ("0013MM.XML").
constexpr Text P2_Clip_Pattern = u"/CONTENTS/CLIP/";
constexpr std::size_t P2_Clip_Name_Length = 10;
constexpr Text P2_Contents_Folder = u"CONTENTS/";
constexpr Text P2_Clip_Folder = u"CONTENTS/CLIP/";
// The card-level file that records the last clip taken.
constexpr Text P2_Card_Files[] = {u"LASTCLIP.TXT"};
// Folder names that open a P2 card: the card's "CONTENTS" folder (also accepted in its singular form).
constexpr Text P2_Folder_Endings[] = {u"/CONTENTS", u"/CONTENT"};

// XDCAM: clip XML files directly in the disc's Clip folder; the disc also holds Edit, General and Sub.
constexpr Text Xdcam_Clip_Pattern = u"/Clip/";
constexpr Text Xdcam_Sibling_Folders[] = {u"Edit", u"General", u"Sub"};
constexpr Text Xdcam_Member_Folders[] = {u"Clip/", u"Edit/", u"General/", u"Sub/"};
// The disc-level index files beside those folders.
constexpr Text Xdcam_Disc_Files[] = {u"INDEX.XML", u"DISCMETA.XML"};
constexpr Text Xdcam_Folder_Ending = u"/XDCAM";

bool Begins_With(Text text, Text prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool Ends_With(Text text, Text suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

vosk::WideString Concat(Text first, Text second) {
    vosk::WideString text(first);
    text.append(second);
    return text;
}

// Removes every name the test selects, keeping the order of the others.
template <class Test> void Remove_Names(vosk::WideStringList& names, Test test) {
    names.erase(std::remove_if(names.begin(), names.end(), test), names.end());
}

// The first file, in code-unit order, directly in the folder whose extension is exactly the one given; empty
// when there is none.
vosk::WideString First_File_With_Extension(const vosk::WideString& folder, Text extension) {
    vosk::WideStringList files = vosk::Os_Directory::List_File_Names(folder, vosk::Os_Directory::List_Files);
    std::sort(files.begin(), files.end());
    for (const vosk::WideString& file : files)
        if (Text(vosk::Get_Path_Extension(file)) == extension) return file;
    return {};
}

// Opens a clip file of a package as this analysis's source, with the ordinary parser choice. The analysis may
// run on a thread of its own: it is not closed (that would wait for this very thread); the parser installed by
// name is only dropped.
int Open_Clip_File(Orbicle_Internal& analysis, const vosk::WideString& clip) {
    if (clip.empty()) return 0;
    Reader__Base* reader;
    {
        vosk::Mutex_Guard guard(analysis.Analysis_Lock);
        if (analysis.Reader) return 0;
        analysis.Install_Parser(nullptr);
        analysis.Reader = std::make_unique<Reader_File>();
        reader = analysis.Reader.get();
    }
    return reader->Open_And_Parse(&analysis, clip) == Reader__Base::Result_Done ? 1 : 0;
}

// The clip folder of a package folder and the parser name that proves the kind is supported.
int Open_First_Clip(Orbicle_Internal& analysis, const vosk::WideString& folder, const char16_t* parser_name,
                    Text clip_folder) {
    if (!analysis.Select_Parser_By_Name(parser_name)) return 0;
    return Open_Clip_File(analysis,
                          First_File_With_Extension(Concat(Concat(folder, u"/"), clip_folder), Clip_File_Extension));
}

} // namespace

void Reader_Directory::Remove_Package_Members(vosk::WideStringList& names) {
    Remove_Bdmv_Members(names);
    Remove_P2_Members(names);
    Remove_Xdcam_Members(names);
}

void Reader_Directory::Remove_Bdmv_Members(vosk::WideStringList& names) {
    const std::set<vosk::WideString> listed(names.begin(), names.end());
    std::set<vosk::WideString> roots;
    for (vosk::WideString& name : names) {
        const std::size_t position = name.find(Bdmv_Index_Pattern);
        if (position == vosk::WideString::npos || position == 0 || position + Bdmv_Index_Pattern.size() != name.size())
            continue;
        const vosk::WideString companion =
            Concat(Text(name).substr(0, name.size() - Bdmv_Index_Name.size()), Bdmv_Movie_Object_Name);
        if (!listed.contains(companion)) continue;
        // The disc's BDMV folder ("/index.bdmv" removed) stands for the whole disc.
        name.resize(name.size() - Bdmv_Index_Name.size() - 1);
        roots.insert(name);
    }
    if (roots.empty()) return;
    // Only what lies inside a BDMV folder goes: a sibling whose name merely begins with "BDMV" stays.
    Remove_Names(names, [&roots](const vosk::WideString& name) {
        for (const vosk::WideString& root : roots)
            if (name.size() > root.size() && Begins_With(name, root) && name[root.size()] == u'/') return true;
        return false;
    });
}

void Reader_Directory::Remove_P2_Members(vosk::WideStringList& names) {
    std::set<vosk::WideString> cards; // card roots, each ending with "/"
    for (const vosk::WideString& name : names) {
        const std::size_t position = name.find(P2_Clip_Pattern);
        if (position == vosk::WideString::npos || position == 0 ||
            name.size() - position - P2_Clip_Pattern.size() != P2_Clip_Name_Length)
            continue;
        cards.insert(name.substr(0, position + 1));
    }
    if (cards.empty()) return;
    Remove_Names(names, [&cards](const vosk::WideString& name) {
        for (const vosk::WideString& card : cards) {
            if (!Begins_With(name, card)) continue;
            const Text rest = Text(name).substr(card.size());
            if (Begins_With(rest, P2_Contents_Folder) && !Begins_With(rest, P2_Clip_Folder)) return true;
            for (Text file : P2_Card_Files)
                if (rest == file) return true;
        }
        return false;
    });
}

void Reader_Directory::Remove_Xdcam_Members(vosk::WideStringList& names) {
    std::set<vosk::WideString> discs; // disc roots, each ending with "/"
    std::set<vosk::WideString> refused;
    for (const vosk::WideString& name : names) {
        const std::size_t position = name.find(Xdcam_Clip_Pattern);
        if (position == vosk::WideString::npos || position == 0) continue;
        if (Text(vosk::Get_Path_Extension(name)) != Clip_File_Extension) continue;
        // Directly in Clip: the folder pattern, the base name, "." and the three-letter extension.
        if (name.size() != position + Xdcam_Clip_Pattern.size() + vosk::Get_Path_Base_Name(name).size() + 4) continue;
        const vosk::WideString root = name.substr(0, position + 1);
        if (discs.contains(root) || refused.contains(root)) continue;
        bool complete = true;
        for (Text sibling : Xdcam_Sibling_Folders)
            complete = complete && vosk::Os_Directory::Test_Exists(Concat(root, sibling));
        (complete ? discs : refused).insert(root);
    }
    if (discs.empty()) return;
    Remove_Names(names, [&discs](const vosk::WideString& name) {
        for (const vosk::WideString& disc : discs) {
            if (!Begins_With(name, disc)) continue;
            const Text rest = Text(name).substr(disc.size());
            if (Begins_With(rest, Xdcam_Member_Folders[0])) {
                // The clip XML files stay: the first ".XML" of the name ends it.
                const std::size_t xml = rest.find(u".XML");
                return xml == Text::npos || xml + 4 != rest.size();
            }
            for (Text folder : Xdcam_Member_Folders)
                if (Begins_With(rest, folder)) return true;
            for (Text file : Xdcam_Disc_Files)
                if (rest == file) return true;
        }
        return false;
    });
}

int Reader_Directory::Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& given) {
    if (!analysis || !vosk::Os_Directory::Test_Exists(given)) return Result_Not_Accepted;
    // "Disc/BDMV/" (as shell completion writes a folder) is the folder "Disc/BDMV".
    vosk::WideString name = given;
    while (name.size() > 1 && name.back() == u'/')
        name.pop_back();

    if (Ends_With(name, Bdmv_Folder_Ending)) {
        // The Blu-ray parser reads the disc structure by itself from the folder name.
        if (!analysis->Select_Parser_By_Name(u"Bdmv")) return Result_Not_Accepted;
        analysis->Start_Buffer_Feed(0, name);
        analysis->Feed_Buffer(nullptr, 0);
        analysis->Finish_Buffer_Feed();
        return Result_Done;
    }
    for (Text ending : P2_Folder_Endings)
        if (Ends_With(name, ending)) return Open_P2_Clip(*analysis, name);
    if (Ends_With(name, Xdcam_Folder_Ending)) return Open_Xdcam_Clip(*analysis, name);
    return Result_Not_Accepted;
}

int Reader_Directory::Open_P2_Clip(Orbicle_Internal& analysis, const vosk::WideString& folder) {
    return Open_First_Clip(analysis, folder, u"P2_Clip", u"CLIP");
}

int Reader_Directory::Open_Xdcam_Clip(Orbicle_Internal& analysis, const vosk::WideString& folder) {
    return Open_First_Clip(analysis, folder, u"Xdcam_Clip", u"Clip");
}

} // namespace orbicle
