// EBU STL writer of our own, for the EBU STL tests and the fuzz seeds: the 1024-byte GSI block from its fields
// (each padded with spaces to its size) and 128-byte TTI blocks (time codes as binary bytes, text padded with 0x8F).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace stl_writer {

// The GSI fields by their code (CPN, DFC, DSC, CCT, LC, OPT, OET, TN, TCD, SLR, CD, RD, RN, TNB, TNS, MNC, MNR,
// TCS, TCP, CO, PUB, EN, ECD); a field not given is written as spaces, except the defaults below.
inline std::string Gsi(const std::map<std::string, std::string>& changes = {}) {
    struct Field {
        const char* Code;
        std::size_t Offset, Size;
        const char* Default;
    };
    static const Field Fields[] = {
        {"CPN", 0, 3, "850"},         {"DFC", 3, 8, "STL25.01"}, {"DSC", 11, 1, "0"},   {"CCT", 12, 2, "00"},
        {"LC", 14, 2, "09"},          {"OPT", 16, 32, "Title"},  {"OET", 48, 32, "Title"}, {"TN", 144, 32, ""},
        {"TCD", 176, 32, ""},         {"SLR", 208, 16, ""},      {"CD", 224, 6, "230415"}, {"RD", 230, 6, "230416"},
        {"RN", 236, 2, "00"},         {"TNB", 238, 5, "00002"},  {"TNS", 243, 5, "00002"}, {"TNG", 248, 3, "001"},
        {"MNC", 251, 2, "40"},        {"MNR", 253, 2, "23"},     {"TCS", 255, 1, "1"},  {"TCP", 256, 8, "10000000"},
        {"TCF", 264, 8, "10000000"},  {"TND", 272, 1, "1"},      {"DSN", 273, 1, "1"},  {"CO", 274, 3, "GBR"},
        {"PUB", 277, 32, ""},         {"EN", 309, 32, ""},       {"ECD", 341, 32, ""},
    };
    std::string gsi(1024, ' ');
    for (const Field& field : Fields) {
        const auto change = changes.find(field.Code);
        std::string value = change != changes.end() ? change->second : field.Default;
        value.resize(field.Size, ' ');
        gsi.replace(field.Offset, field.Size, value);
    }
    return gsi;
}

struct Time {
    std::uint8_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;
};

// A TTI block: extension block number, time codes in and out, vertical position, justification, text (0x8A breaks
// lines), padded with 0x8F.
inline std::string Tti(Time in, Time out, const std::string& text, std::uint8_t vp = 20, std::uint8_t jc = 0,
                       std::uint8_t ebn = 255, std::uint16_t number = 0) {
    std::string block;
    block += '\x00';
    block += static_cast<char>(number >> 8);
    block += static_cast<char>(number & 0xFF);
    block += static_cast<char>(ebn);
    block += '\x00';
    for (const Time& t : {in, out}) {
        block += static_cast<char>(t.Hours);
        block += static_cast<char>(t.Minutes);
        block += static_cast<char>(t.Seconds);
        block += static_cast<char>(t.Frames);
    }
    block += static_cast<char>(vp);
    block += static_cast<char>(jc);
    block += '\x00';
    std::string field = text.substr(0, 112);
    field.resize(112, '\x8F');
    return block + field;
}

} // namespace stl_writer
