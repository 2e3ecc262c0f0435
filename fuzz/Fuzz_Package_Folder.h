// The scratch folder of the package-file fuzz targets: each input finds an empty folder, in which the parser is told
// its file lies (and the names the file refers to are looked for), so that nothing outside it is ever opened. The
// folder is made once for the process (Input_Folder); what an input wrote in it, sub-folders included, is removed
// when the input is done.
#pragma once

#include "Fuzz_Support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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
        std::error_code ignored;
        std::vector<std::filesystem::path> entries;
        for (std::filesystem::directory_iterator entry(Root, ignored), end; !ignored && entry != end;
             entry.increment(ignored))
            entries.push_back(entry->path());
        for (const std::filesystem::path& entry : entries)
            std::filesystem::remove_all(entry, ignored);
    }
    Package_Folder(const Package_Folder&) = delete;
    Package_Folder& operator=(const Package_Folder&) = delete;

    // Writes a file under the folder (its folders made first).
    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(Root + "/" + name).parent_path(), ignored);
        std::ofstream file(Root + "/" + name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::string Root; // empty when no folder could be made
};

// The folder of one input of a manifest target: the source up to its first zero byte is the document, the rest its
// companion (a segment, a key, a clip), written under the names the target gives.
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

    Fuzz_Plan Document; // the plan of the document alone
    const std::uint8_t* Companion = nullptr;
    std::size_t Companion_Size = 0;
};

} // namespace trelvox_fuzz
