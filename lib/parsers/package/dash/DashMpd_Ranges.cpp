/*
 * Turns the two ways a manifest names part of a file into half-open byte ranges. One function
 * parses "first-last" text. The other walks the references of a segment index, adding up file
 * offsets and times side by side, and keeps the stretch that falls in the Period. Neither keeps
 * state, and bad input ends in false or an empty result.
 */
#include "parsers/package/dash/DashMpd_Ranges.h"

#include "Decimal_Text.h"

#include <cmath>
#include <string_view>

namespace orbicle {

namespace {

// Reads count bytes, most significant first, so 00 00 01 2C gives 300. It has no bounds check: the
// caller must have proved that at + count lies within the buffer.
std::uint64_t Index_Get(const std::uint8_t* bytes, std::size_t at, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

} // namespace

bool DashMpd_Read_Range(const char* text, std::uint64_t& begin, std::uint64_t& end) {
    if (!text) return false;
    std::string_view range(text);
    while (!range.empty() && (range.front() == ' ' || range.front() == '\t'))
        range.remove_prefix(1);
    while (!range.empty() && (range.back() == ' ' || range.back() == '\t'))
        range.remove_suffix(1);
    const std::size_t dash = range.find('-');
    std::uint64_t first = 0, last = 0;
    // The largest 64-bit value is refused as last because last + 1 would wrap to 0. The outputs
    // are written only on success: "0-499" gives 0 and 500.
    if (dash == std::string_view::npos || !vosk::Read_Decimal(range.substr(0, dash), first) ||
        !vosk::Read_Decimal(range.substr(dash + 1), last) || last < first || last == ~std::uint64_t(0))
        return false;
    begin = first;
    end = last + 1;
    return true;
}

Byte_Ranges DashMpd_Index_Span(const std::uint8_t* bytes, std::size_t size, std::uint64_t index_offset,
                               const Byte_Range& initialization, std::uint64_t timescale, std::uint64_t time_offset,
                               double seconds) {
    // The box: size, "sidx", version and flags, reference_ID, timescale, earliest_presentation_time and
    // first_offset (32 or 64 bits), reserved, reference_count, then 12 bytes per reference.
    if (!bytes || size < 32 || Index_Get(bytes, 4, 4) != 0x73696478) return {};
    const std::uint64_t box_size = Index_Get(bytes, 0, 4);
    const std::uint8_t version = bytes[8];
    const std::size_t times = version == 0 ? 4 : 8;
    // 32 for version 0 and 40 for version 1. The next check holds this against box_size, and
    // box_size against size, before the longer header is read.
    const std::size_t entries_at = 20 + 2 * times + 4;
    if (box_size < entries_at || box_size > size || version > 1) return {};
    const std::uint64_t index_scale = Index_Get(bytes, 16, 4);
    std::uint64_t time = Index_Get(bytes, 20, times);
    const std::uint64_t first_offset = Index_Get(bytes, 20 + times, times);
    const std::uint64_t count = Index_Get(bytes, entries_at - 2, 2);
    if (index_scale == 0 || timescale == 0 || entries_at + count * 12 > box_size) return {};
    // The Period on the index's clock; a subsegment is the Period's when its middle lies within it (audio
    // subsegments begin a little before or after the video's at a Period's start).
    const double from = double(time_offset) * double(index_scale) / double(timescale);
    const double to = seconds > 0 ? from + seconds * double(index_scale) : HUGE_VAL;
    const std::uint64_t anchor = index_offset + box_size;
    // Tested by subtraction, since the sum itself could wrap.
    if (first_offset > ~std::uint64_t(0) - anchor) return {};
    std::uint64_t offset = anchor + first_offset;
    std::uint64_t span_begin = 0, span_end = 0;
    std::uint64_t taken = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(entries_at + i * 12);
        const std::uint64_t reference = Index_Get(bytes, at, 4);
        // A reference to another index: the file is read whole.
        if (reference >> 31) return {};
        const std::uint64_t length = reference & 0x7FFFFFFF;
        const std::uint64_t duration = Index_Get(bytes, at + 4, 4);
        if (length > ~std::uint64_t(0) - offset) return {};
        const double middle = double(time) + double(duration) / 2;
        if (middle >= from && middle < to) {
            // The result is one span, from the start of the first subsegment taken to the end of
            // the last.
            if (taken == 0) span_begin = offset;
            span_end = offset + length;
            ++taken;
        }
        offset += length;
        time += duration;
    }
    // This also covers an index with no references, where both counts are 0. If references exist
    // but none is taken, the initialization part is returned alone.
    if (taken == count) return {};
    Byte_Ranges parts;
    parts.Add(initialization.Begin, initialization.End);
    if (taken != 0) parts.Add(span_begin, span_end);
    return parts;
}

} // namespace orbicle
