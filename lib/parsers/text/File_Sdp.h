// File_Sdp: subtitle distribution packets (the OP-47 packets that carry teletext lines in ancillary data).
//
// A packet: identifier 0x51 0x15, length, format code, five field/line descriptors, one 45-byte teletext line per
// non-zero descriptor, and a footer (id, sequence number, checksum). All lines of all packets go to one teletext
// parser, whose streams become this parser's at the end. A file is recognised after five packets that chain from
// one identifier to the next, or after fewer when the chain reaches the end of the file.
#pragma once

#include "framework/File__Analyze.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace orbicle {

class File_Teletext;

class File_Sdp : public File__Analyze {
public:
    File_Sdp();
    ~File_Sdp() override;

    // ---- State, readable by the tests ----
    // Only the key 0 is used: every line goes to one teletext parser, made at the first line.
    std::map<std::uint8_t, std::unique_ptr<File_Teletext>> Teletext_Parsers;
    std::array<std::uint8_t, 5> Descriptors{};

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Populate_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
};

} // namespace orbicle
