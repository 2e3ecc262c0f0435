// The scratch folder of the package-file fuzz targets: each input finds an empty folder, in which the parser is told
// its file lies (and the names the file refers to are looked for), so that nothing outside it is ever opened. The
// folder is made once for the process (Input_Folder); the files an input wrote in it (Write_File) and the
// sub-folders it made are removed when the input is done. The folder is not listed: the files written are known.
#pragma once

#include "Fuzz_Package_Media.h"
#include "Fuzz_Support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace trelvox_fuzz {

class Package_Folder {
public:
    Package_Folder() : Root(Input_Folder("trelvox-fuzz-package-")) {}
    ~Package_Folder() {
        if (Root.empty()) return;
        Clear_Input_Folder(Root);
        std::error_code ignored;
        for (const std::string& folder : Sub_Folders)
            std::filesystem::remove_all(Root + "/" + folder, ignored);
    }
    Package_Folder(const Package_Folder&) = delete;
    Package_Folder& operator=(const Package_Folder&) = delete;

    // Writes a file under the folder (its folders made first).
    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::size_t slash = name.find('/');
        if (slash != std::string::npos) {
            const std::string top = name.substr(0, slash);
            if (std::find(Sub_Folders.begin(), Sub_Folders.end(), top) == Sub_Folders.end()) Sub_Folders.push_back(top);
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(Root + "/" + name).parent_path(), ignored);
        }
        Write_File(Root + "/" + name, data, size);
    }

    std::string Root; // empty when no folder could be made

private:
    mutable std::vector<std::string> Sub_Folders; // made by Write, removed with the input's files
};

// The folder of one input of a manifest target: the source up to its first zero byte is the document, the rest its
// companion (a key file, a variant), written under the names the target gives.
class Package_Scratch : public Package_Folder {
public:
    explicit Package_Scratch(const Fuzz_Plan& input) : Document(input) {
        const void* zero = input.Source_Size ? std::memchr(input.Source, 0, input.Source_Size) : nullptr;
        if (zero) {
            Document.Source_Size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - input.Source);
            Companion = input.Source + Document.Source_Size + 1;
            Companion_Size = input.Source_Size - Document.Source_Size - 1;
        }
    }

    // The companion under each name (nothing when the source holds no zero byte).
    void Write_Companion(std::initializer_list<const char*> names) const {
        if (!Companion) return;
        for (const char* name : names)
            Write(name, Companion, Companion_Size);
    }

    // Media of the fixtures (Fuzz_Package_Media.h) as one file with each name (names in the folder itself, no
    // sub-folder): a document that names several of them names one file, which the resolver analyses once and
    // reuses, as it would two names of one file on a disk.
    void Link_Media(const Media_Bytes& media, std::initializer_list<const char*> names) const {
        if (names.size() == 0) return;
        const std::string first = Root + "/" + *names.begin();
        Write_File(first, media.Data, media.Size);
        for (auto name = names.begin() + 1; name != names.end(); ++name)
            Link_File(first, Root + "/" + *name, media.Data, media.Size);
    }

    Fuzz_Plan Document; // the plan of the document alone
    const std::uint8_t* Companion = nullptr;
    std::size_t Companion_Size = 0;
};

} // namespace trelvox_fuzz
