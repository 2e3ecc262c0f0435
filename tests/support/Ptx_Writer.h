// Session-file writer of our own for the session tests: the rows of the layout that the session parser reads (the
// header with the writing library and the format text, the info and name lists, the opaque blocks, the three audio
// track lists and the file list with its folder), with the values the tests choose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trelvox_test {

struct Ptx_Writer {
    struct File {
        std::uint8_t Role = 2;
        std::string Name;
        std::string Purpose = "EVAW"; // four bytes, as stored
    };

    std::string Library_Name = "ProTools";
    std::string Library_Version = "10.3.2";
    std::string Format = "Pro Tools Session File";
    std::uint16_t Opaque1_Length = 8;
    std::uint32_t Opaque3_Length = 18;
    std::vector<std::string> Tracks;
    // Size field of a track record of list 2 (0: the right one, the name length + 31).
    std::uint32_t List2_Size = 0;
    std::string Directory = "/Volumes/Studio/Song/Audio Files";
    std::vector<File> Files;

    std::string Bytes() const {
        std::string out;
        out += '\x03';
        out += "0010111100101011";
        Put(out, 0x0500, 2);
        Put(out, 0, 1);
        Put(out, 0x5A, 1);
        Put(out, 1, 2);
        Put(out, 4, 2);
        Put(out, 0, 2);
        Put(out, 0, 4);
        Put(out, 0x035A, 2);
        Put(out, 0x6400, 2);
        Put(out, 0, 2);
        Put(out, 0x0300, 2);
        Put(out, 0, 2);
        Text(out, Library_Name);
        Put(out, 3, 4);
        Put(out, 10, 4);
        Put(out, 3, 4);
        Put(out, 2, 4);
        Text(out, Library_Version);
        Put(out, 1, 1);
        Text(out, "Release");
        Put(out, 0, 1);
        Text(out, Format);
        Put(out, 6, 2);
        Text(out, "Mac");
        Put(out, 0, 4);
        Put(out, 0x5A05, 2);
        Put(out, Opaque1_Length, 2);
        Put(out, 0, 4);
        Put(out, 0x2067, 4);
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, 0, 4);
        Put(out, 0, 4);
        // Info list: one item.
        Put(out, 1, 4);
        Text(out, "Info");
        // Names lists.
        Put(out, 0, 4);
        Put(out, 0, 4); // names count minus 1: one name
        Text(out, "Name");
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, 1, 4);
        Text(out, "Second");
        Put(out, 0, 4);
        Put(out, 0x2A, 4);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, 0, 4);
        for (int i = 0; i < 8; ++i)
            Put(out, 1, 1);
        out.append(Opaque1_Length, '\x11');
        Put(out, 0x2519, 2);
        Put(out, 1, 2);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, 1, 4);
        Put(out, 3, 2);
        // Audio tracks, three lists.
        Put(out, Tracks.size(), 4);
        for (std::size_t i = 0; i < Tracks.size(); ++i) {
            Put(out, 0, 2);
            Record(out, Tracks[i], i);
        }
        for (std::size_t i = 0; i < Tracks.size(); ++i) {
            Put(out, 0x025A00, 3);
            Put(out, List2_Size ? List2_Size : Tracks[i].size() + 31, 4);
            Put(out, 0x251A, 4);
            Record(out, Tracks[i], i);
            Put(out, 0, 2);
        }
        Put(out, Tracks.size(), 4);
        for (std::size_t i = 0; i < Tracks.size(); ++i) {
            Put(out, 0x025A00, 3);
            Put(out, Tracks[i].size() + 31, 4);
            Put(out, 0x251A, 4);
            Record(out, Tracks[i], i);
            Put(out, 0, 2);
        }
        Put(out, 0, 2);
        Put(out, 0x18, 2);
        Put(out, 1, 4);
        Put(out, 0x18, 2);
        Put(out, 1, 4);
        Put(out, 1, 2);
        Put(out, 0x095A00, 3);
        Put(out, 4, 4);
        out += "opq2";
        Put(out, 0x5A, 1);
        Put(out, 3, 2);
        Put(out, Opaque3_Length, 4);
        out.append(Opaque3_Length, '\x33');
        Put(out, 0x025A00, 3);
        Put(out, 21, 4);
        out.append(28, '\0');
        for (int i = 0; i < 5; ++i)
            Put(out, 0, 4);
        Put(out, Files.size(), 4);
        Text(out, Directory);
        Put(out, 0, 4);
        for (std::size_t i = 0; i < Files.size(); ++i) {
            Put(out, Files[i].Role, 1);
            Put(out, i, 4);
            Text(out, Files[i].Name);
            out += Files[i].Purpose.substr(0, 4);
        }
        // The rest of the file, which is read past; a session is never shorter than 256 bytes.
        out.append(out.size() < 256 ? 256 - out.size() + 16 : 16, '\0');
        return out;
    }

    static void Put(std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    static void Text(std::string& out, const std::string& text) {
        Put(out, text.size(), 4);
        out += text;
    }
    static void Record(std::string& out, const std::string& name, std::size_t number) {
        Text(out, name);
        Put(out, 0, 2);
        Put(out, 0, 4);
        Put(out, 0x2A, 4);
        Put(out, 0, 4);
        Put(out, 0, 4);
        Put(out, number, 3);
    }
};

} // namespace trelvox_test
