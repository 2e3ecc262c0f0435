// Byte_Ranges: the parts of one file that a reference is (a playlist's byte ranges, a manifest's index ranges), in
// the order they are read: an analysis of them reads those bytes one after the other, as though the file held them
// alone. No part: the whole file.
#pragma once

#include "Decimal_Text.h"
#include "WideString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

struct Byte_Range {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0; // after the last byte
    bool operator==(const Byte_Range&) const = default;
};

struct Byte_Ranges {
    std::vector<Byte_Range> Parts;

    // A part that no file holds: a range that is not one (a length or offset that is no number, an end past 2^64),
    // which its reference reports as it reports a part past its file's end.
    static constexpr Byte_Range Outside{~std::uint64_t(0), ~std::uint64_t(0)};

    bool empty() const { return Parts.empty(); }
    void Add_Outside() { Parts.push_back(Outside); }
    // Appends the bytes from begin to before end (one segment: each is kept, so that one that its file does not hold
    // is told apart); an empty part adds nothing.
    void Add(std::uint64_t begin, std::uint64_t end) {
        if (end > begin) Parts.push_back({begin, end});
    }
    // The bytes of the parts, those of a file of size bytes only.
    std::uint64_t Bytes_Within(std::uint64_t size) const {
        std::uint64_t sum = 0;
        for (const Byte_Range& part : Parts)
            if (part.Begin < size) sum += (part.End < size ? part.End : size) - part.Begin;
        return sum;
    }
    // What tells these parts of a file from other parts of it; empty for the whole file.
    std::string Identity() const {
        std::string text;
        for (const Byte_Range& part : Parts)
            text += "@" + std::to_string(part.Begin) + "-" + std::to_string(part.End);
        return text;
    }
    bool operator==(const Byte_Ranges&) const = default;

    // The parts as an analysis takes them in its "File_Partial_Begin" option: "begin-end" each, separated by ",".
    // A part that begins where the one before ends joins it there.
    vosk::WideString Option_Text() const {
        std::vector<Byte_Range> joined;
        for (const Byte_Range& part : Parts)
            if (!joined.empty() && joined.back().End == part.Begin)
                joined.back().End = part.End;
            else
                joined.push_back(part);
        std::string text;
        for (const Byte_Range& part : joined)
            text += (text.empty() ? "" : ",") + std::to_string(part.Begin) + "-" + std::to_string(part.End);
        return vosk::WideString().Decode_Utf8(text);
    }
    // The parts of such a text; false (and no part) for any other text.
    static bool From_Option_Text(std::u16string_view text, Byte_Ranges& ranges) {
        ranges.Parts.clear();
        while (!text.empty()) {
            const std::size_t comma = text.find(u',');
            const std::u16string_view item = text.substr(0, comma);
            const std::size_t dash = item.find(u'-');
            Byte_Range part;
            if (dash == std::u16string_view::npos || !vosk::Read_Decimal(item.substr(0, dash), part.Begin) ||
                !vosk::Read_Decimal(item.substr(dash + 1), part.End) || part.End < part.Begin) {
                ranges.Parts.clear();
                return false;
            }
            ranges.Parts.push_back(part);
            text = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma + 1);
        }
        return !ranges.Parts.empty();
    }
};

} // namespace orbicle
