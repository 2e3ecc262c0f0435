#include "parsers/package/File_SequenceInfo.h"

#include "Os_Directory.h"
#include "Os_File.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <string>
#include <unordered_set>

namespace orbicle {

namespace {

using vosk::WideString;

// The number left-padded with "0" to digits; a longer number is written whole.
WideString Padded(std::uint64_t number, std::uint64_t digits) {
    WideString text = vosk::Make_WideString_Int64u(number);
    if (text.size() < digits) text.insert(0, digits - text.size(), u'0');
    return text;
}

// The stem "<folder>/<base>_." (and the extension once known) with a number inserted before its dot.
WideString Numbered(const WideString& stem_head, const WideString& extension, const WideString& number) {
    return stem_head + number + u"." + extension;
}

// The folder of the side file, links followed: its own name tells where the numbered folders are, whatever name
// (relative, through a link named otherwise) the side file was opened by.
WideString Sequence_Folder(const WideString& name) {
    if (name.find(u"://") != WideString::npos) return {};
    WideString folder = vosk::Get_Path_Directory(name);
    if (folder.empty()) folder = u".";
    std::string bytes;
    if (!vosk::Encode_Os_Name(folder, bytes)) return {};
    char* resolved = ::realpath(bytes.c_str(), nullptr);
    if (!resolved) return {};
    const std::string path(resolved);
    std::free(resolved);
    return vosk::Decode_Os_Name(path);
}

} // namespace

File_SequenceInfo::File_SequenceInfo() {
    Parser_Label = "SequenceInfo";
    References_Flag = 1;
    Accept_Without_Pause = true;
}

bool File_SequenceInfo::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    if (look.Name != "SEQUENCEINFO") {
        Reject_Parser("SequenceInfo");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    if (!document.RootElement()) {
        Reject_Parser("SequenceInfo");
        return false;
    }
    Accept_Parser("SequenceInfo");
    Fill_Field_By_Name_Text(StreamKind::General, 0, "Format", "SequenceInfo");
    Create_Resolver(this, Per_File_Config);
    auto source = std::make_unique<Referenced_Source>();
    source->StreamKind = static_cast<std::int32_t>(StreamKind::Video);
    source->Names_Built = true;

    // C/Media/Reel/x.xml: Dir C/Media/Reel, Base /Reel, Prefix C/Media/Reel/Reel_.
    const WideString dir = Sequence_Folder(Source_Name);
    const std::size_t slash = dir.rfind(u'/');
    std::uint64_t folder_digits = 0;
    WideString prefix;
    WideString base;
    if (!dir.empty() && slash != WideString::npos) {
        base = WideString(dir.substr(slash));
        prefix = dir + base + u"_";
        for (std::uint64_t d = 1; d <= Max_Folder_Digits; ++d)
            if (vosk::Os_Directory::Test_Exists(prefix + WideString(d, u'0'))) {
                folder_digits = d;
                break;
            }
    }

    std::uint64_t names = 0;
    bool names_dropped = false;
    for (std::uint64_t p = 0; folder_digits != 0 && p < Max_Number && !names_dropped; ++p) {
        const WideString folder = prefix + Padded(p, folder_digits);
        if (!vosk::Os_Directory::Test_Exists(folder)) break;
        const WideString stem_head = folder + base + u"_";
        WideString extension;

        // The folder's numbered names, listed once: the digit count and every file test are answered from them.
        const vosk::WideStringList listed = vosk::Os_Directory::List_File_Names(
            stem_head + u"*", vosk::Os_Directory::List_Files | vosk::Os_Directory::List_Recursive);
        std::unordered_set<std::u16string> present;
        present.reserve(listed.size());
        for (const WideString& name : listed)
            present.insert(name);
        const auto exists = [&present](const WideString& name) { return present.count(name) != 0; };

        // Digits of the file numbers: the one count E for which exactly one name with E zeros and any extension
        // exists.
        std::uint64_t file_digits = 0;
        for (std::uint64_t e = 1; e <= Max_File_Digits && file_digits == 0; ++e) {
            const WideString head = stem_head + WideString(e, u'0') + u".";
            std::uint64_t matches = 0;
            WideString match;
            for (const WideString& candidate : listed)
                if (candidate.size() >= head.size() && candidate.compare(0, head.size(), head) == 0 &&
                    candidate.find(u'/', head.size()) == WideString::npos) {
                    ++matches;
                    match = candidate;
                }
            if (matches >= 2) break; // ambiguous
            if (matches == 1) {
                extension = vosk::Get_Path_Extension(match);
                file_digits = e;
            }
        }

        std::uint64_t first = 0;
        if (file_digits == 0 || file_digits > Max_File_Digits - 1) {
            // The numbering may continue that of the folders before (Reel_0001 beginning at Reel_00005): the
            // extension is that of the one file of the first number, found with it.
            first = names;
            WideString number = vosk::Make_WideString_Int64u(first);
            file_digits = number.size();
            const auto numbered_exists = [&](const WideString& digits) {
                if (!extension.empty()) return exists(Numbered(stem_head, extension, digits));
                const WideString head = stem_head + digits + u".";
                const WideString* match = nullptr;
                for (const WideString& candidate : listed)
                    if (candidate.size() > head.size() && candidate.compare(0, head.size(), head) == 0 &&
                        candidate.find(u'/', head.size()) == WideString::npos) {
                        if (match) return false; // two extensions: ambiguous
                        match = &candidate;
                    }
                if (match) extension = vosk::Get_Path_Extension(*match);
                return match != nullptr;
            };
            while (!numbered_exists(number)) {
                ++file_digits;
                if (file_digits >= Max_File_Digits + 1) break;
                number.insert(0, 1, u'0');
            }
            if (file_digits > Max_File_Digits - 1) continue;
        }

        for (std::uint64_t d = first; d < Max_Number; ++d) {
            const WideString name = Numbered(stem_head, extension, Padded(d, file_digits));
            if (!exists(name)) break;
            if (names >= Max_File_Names) {
                names_dropped = true;
                break;
            }
            source->Append_Path(name);
            ++names;
        }
    }
    if (names_dropped)
        Add_Conformance_Message("References", "More than 1048576 files in the sequence, the rest is ignored", 1,
                                StreamKind::General, 0);
    if (names != 0) Resolver->Add_Source(std::move(source));

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_SequenceInfo::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_SequenceInfo::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
