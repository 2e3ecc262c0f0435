// The scratch folder of the package-file fuzz targets: each input gets an empty folder of its own, in which the
// parser is told its file lies (and the names the file refers to are looked for), removed with what it holds when
// the input is done, so that nothing outside it is ever opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace trelvox_fuzz {

class Package_Folder {
public:
    Package_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-fuzz-package-XXXXXX").string();
        if (mkdtemp(pattern.data())) Root = pattern;
    }
    ~Package_Folder() {
        std::error_code ignored;
        if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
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

} // namespace trelvox_fuzz
