// Whole files read into memory for the tests, in one read of the file's size: the tests are compiled without
// optimisation, where a copy through stream iterators, byte by byte, took most of the time of the tests that read
// fixtures.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace trelvox_test {

// The bytes of the file at path; empty when it cannot be opened or read.
inline std::string Read_File_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return {};
    return bytes;
}

// The same as unsigned bytes.
inline std::vector<std::uint8_t> Read_File_Vector(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
    return bytes;
}

} // namespace trelvox_test
