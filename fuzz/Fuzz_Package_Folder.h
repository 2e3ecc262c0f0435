// The empty folder of one input of a package target, in a temporary folder, removed with what it holds when the
// input is done: the document and the files it may name are written there, so that nothing outside it is opened.
// The source up to its first zero byte is the document, the rest its companion (a segment, a key, a clip).
#pragma once

#include "Fuzz_Support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>

namespace trelvox_fuzz {

class Package_Scratch {
public:
    explicit Package_Scratch(const Fuzz_Plan& input) : Document(input) {
        std::string pattern = (std::filesystem::temp_directory_path() / "trelvox-fuzz-package-XXXXXX").string();
        if (mkdtemp(pattern.data())) Root = pattern;
        const void* zero = input.Source_Size ? std::memchr(input.Source, 0, input.Source_Size) : nullptr;
        if (zero) {
            Document.Source_Size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - input.Source);
            Companion = input.Source + Document.Source_Size + 1;
            Companion_Size = input.Source_Size - Document.Source_Size - 1;
        }
    }
    ~Package_Scratch() {
        std::error_code ignored;
        if (!Root.empty()) std::filesystem::remove_all(Root, ignored);
    }
    Package_Scratch(const Package_Scratch&) = delete;
    Package_Scratch& operator=(const Package_Scratch&) = delete;

    void Write(const char* name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream file(Root + "/" + name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The companion under each name (nothing when the source holds no zero byte).
    void Write_Companion(std::initializer_list<const char*> names) const {
        if (!Companion) return;
        for (const char* name : names)
            Write(name, Companion, Companion_Size);
    }

    std::string Root;  // empty when no folder could be made
    Fuzz_Plan Document; // the plan of the document alone
    const std::uint8_t* Companion = nullptr;
    std::size_t Companion_Size = 0;
};

} // namespace trelvox_fuzz
