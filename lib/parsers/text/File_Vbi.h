// File_Vbi: sampled vertical-interval lines (SMPTE ST 436 VBI essence), 8-bit luma samples of one line per feed.
// The parser finds out by itself whether a line carries CEA-608 line-21 captions, vertical interval time code or
// teletext, slices the bits out of the waveform and hands the bytes to the line's decoder (CEA-608, time code or
// teletext). At the end the decoders' streams become its own, each named after its line.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <memory>

namespace orbicle {

struct Vbi_Line {
    std::unique_ptr<File__Analyze> Parser; // absent until a signal was decoded
    int Kind = 0;                          // 0 none, 1 CEA-608, 2 VITC, 3 teletext
    float Count = 0;                       // teletext lines used for the calibration
    float Start_Sum = 0;                   // of their start positions
    float End_Sum = 0;                     // of their end positions
};

// The rises and falls a line-21 or VITC scan found: from each search start, the first sample at least the high level
// is the rise, and after it the first at most the low level the fall. The next line of that kind is checked against
// them before it is scanned: its pairs lie at the same places.
struct Vbi_Edges {
    std::uint32_t From[9] = {}, Rise[9] = {}, Fall[9] = {};
    std::uint32_t Count = 0; // 0: nothing known
};

// A peak position refined between its neighbours (M: the line's maximum); the position itself at either end of
// the line or when the neighbours give no slope.
float Vbi_Refine_Peak(const std::uint8_t* samples, std::size_t count, std::size_t position, std::uint8_t maximum);
// Samples 360 bits from start every step (linear interpolation between samples), least significant bit first into
// 45 bytes; false when a position falls outside the samples.
bool Vbi_Slice_Teletext_Bits(const std::uint8_t* samples, std::size_t count, float start, float step,
                             std::uint8_t threshold, std::uint8_t bytes[45]);

struct Vbi_Teletext_Plan;

class File_Vbi : public File__Analyze {
public:
    File_Vbi();
    ~File_Vbi() override;

    // ---- Set by the creator before each line ----
    std::uint8_t WrappingType = 0; // 1 to 4 are decoded; 3: a line of the second field
    std::uint8_t SampleCoding = 0; // 4: 8-bit luma samples, the only coding decoded
    std::uint16_t LineNumber = 0;
    bool IsLastLine = false; // the last line of a frame

    // ---- State, readable by the tests ----
    std::map<std::uint16_t, Vbi_Line> Vbi_Lines;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;

private:
    bool Decode_Eia608_Line(const std::uint8_t* samples, std::size_t count, Vbi_Line* line);
    bool Decode_Vitc_Line(const std::uint8_t* samples, std::size_t count, Vbi_Line* line);
    bool Decode_Teletext_Line(const std::uint8_t* samples, std::size_t count, Vbi_Line* line);
    std::uint8_t Line_Minimum = 0; // of the line being decoded
    std::uint8_t Line_Maximum = 0;
    Vbi_Edges Eia608_Edges, Vitc_Edges; // of the last line each scan decoded its run-in or sync pairs from
    std::unique_ptr<Vbi_Teletext_Plan> Teletext_Plan; // the teletext bit positions of a geometry that repeats
    // The 90 VITC bit offsets (t e / 81) for the sync distance e they were computed for: e is the same from one
    // line to the next.
    std::uint64_t Vitc_Distance = 0;
    std::uint64_t Vitc_Offsets[90] = {};
    // Feeds the decoded bytes to the line's parser, made (with its kind) when the line has none.
    void Feed_Line(Vbi_Line* line, int kind, const std::uint8_t* bytes, std::size_t size);
};

} // namespace orbicle
