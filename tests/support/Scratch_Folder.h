// A fresh empty folder of one test's own under the system's temporary folder, removed with what it holds at the
// end of the test. Tests run as parallel processes: a folder named after anything but mkdtemp's draw may be
// another test's.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace trelvox_test {

class Scratch_Folder {
public:
    Scratch_Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) Path = pattern;
    }
    ~Scratch_Folder() {
        std::error_code ignored;
        if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
    }
    Scratch_Folder(const Scratch_Folder&) = delete;
    Scratch_Folder& operator=(const Scratch_Folder&) = delete;

    // Writes bytes to a file of the folder and answers its path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string path = Path + "/" + name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string Path; // empty when no folder could be made
};

} // namespace trelvox_test
