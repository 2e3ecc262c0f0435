// Aspect ratios: a display aspect ratio gives the pixel aspect ratio and its common name, a pixel aspect ratio
// gives the display aspect ratio. The field fill calls these after it stored one of the ratio fields.
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"

namespace orbicle {

namespace {

// A pixel aspect ratio strictly inside (t x 0.999, t x Upper_Factor) stands for t.
struct Standard_Ratio {
    float Ratio;
    double Upper_Factor;
};

// Pixel aspect ratios of ITU-R BT.601 sampling (525 and 625 lines, 4:3 and 16:9, nominal and exact forms) and
// of anamorphic HD rasters (4/3, 3/2). Tested in this order, each on the value the rows before it left.
const Standard_Ratio Standard_Pixel_Aspect_Ratios[] = {
    {12.0F / 11, 1.001}, {10.0F / 11, 1.001}, {16.0F / 11, 1.001},  {16.0F / 15, 1.001}, {40.0F / 33, 1.001},
    {24.0F / 11, 1.001}, {20.0F / 11, 1.001}, {32.0F / 11, 1.001},  {80.0F / 33, 1.001}, {18.0F / 11, 1.001},
    {15.0F / 11, 1.001}, {64.0F / 33, 1.001}, {160.0F / 99, 1.001}, {4.0F / 3, 1.01},    {3.0F / 2, 1.001},
    {2.0F, 1.001},       {59.0F / 54, 1.001}, {8.0F / 9, 1.001},
};

} // namespace

void File__Analyze::Derive_From_DisplayAspectRatio(const vosk::WideString& value, StreamKind kind,
                                                   std::uint64_t position, std::uint64_t width_index,
                                                   std::uint64_t height_index, std::uint64_t par_index,
                                                   std::uint64_t dar_index) {
    if (value.empty()) return;
    const vosk::WideString text = value; // the value may live in the table that the fills below change
    float ratio = text.Parse_Float32();
    if (par_index != No_Value && Query_Field_By_Index(kind, position, par_index).empty()) {
        const float width = Query_Field_By_Index(kind, position, width_index).Parse_Float32();
        const float height = Query_Field_By_Index(kind, position, height_index).Parse_Float32();
        if (ratio != 0 && width != 0 && height != 0) {
            // Rounded texts of the two common ratios stand for the exact ratios.
            if (text == u"1.778") ratio = 16.0F / 9;
            if (text == u"1.333") ratio = 4.0F / 3;
            Fill_Field_Float(kind, position, par_index, ratio / (width / height), 3, false);
        }
    }
    if (dar_index != No_Value) Fill_Field(kind, position, dar_index + 1, Get_AspectRatio_Name(ratio), true);
}

void File__Analyze::Derive_DisplayAspectRatio(const vosk::WideString& value, StreamKind kind, std::uint64_t position,
                                              std::uint64_t width_index, std::uint64_t height_index,
                                              std::uint64_t par_index, std::uint64_t dar_index) {
    (void)par_index; // the stored pixel aspect ratio is never rewritten
    if (value.empty() || dar_index == No_Value || !Query_Field_By_Index(kind, position, dar_index).empty()) return;
    float ratio = value.Parse_Float32();
    for (const Standard_Ratio& standard : Standard_Pixel_Aspect_Ratios) {
        const double target = standard.Ratio;
        if (ratio > target * 0.999 && ratio < target * standard.Upper_Factor) ratio = standard.Ratio;
    }
    if (ratio == 0) return;
    const float width = Query_Field_By_Index(kind, position, width_index).Parse_Float32();
    const float height = Query_Field_By_Index(kind, position, height_index).Parse_Float32();
    // This fill runs the display-ratio rule above, which names the ratio.
    if (width != 0 && height != 0) Fill_Field_Float(kind, position, dar_index, width / height * ratio, 3, false);
}

} // namespace orbicle
