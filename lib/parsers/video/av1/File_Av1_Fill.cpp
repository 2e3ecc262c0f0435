// The end of an AV1 stream: the GOP text from the frame-type letters, the scalability modes, the HDR table, the
// light levels and the Dolby Vision summary.
#include "parsers/video/av1/File_Av1.h"

#include <string>
#include <vector>

namespace orbicle {

std::string Get_Av1_Scalability_Mode_Name(std::uint8_t mode) {
    // Indexed by the mode value itself, so the order matters: 0 is L1T2, 14 is SS, 28 is
    // L4T7_KEY_SHIFT.
    static constexpr const char* Names[29] = {
        "L1T2",     "L1T3",     "L2T1",     "L2T2",           "L2T3",           "S2T1",           "S2T2",
        "S2T3",     "L2T1h",    "L2T2h",    "L2T3h",          "S2T1h",          "S2T2h",          "S2T3h",
        "SS",       "L3T1",     "L3T2",     "L3T3",           "S3T1",           "S3T2",           "S3T3",
        "L3T2_KEY", "L3T3_KEY", "L4T5_KEY", "L4T7_KEY",       "L3T2_KEY_SHIFT", "L3T3_KEY_SHIFT", "L4T5_KEY_SHIFT",
        "L4T7_KEY_SHIFT"};
    return mode < 29 ? Names[mode] : std::to_string(mode);
}

std::string File_Av1::Build_Gop_Text(std::string letters, std::uint64_t frame_count) {
    const std::size_t first_space = letters.find(' ');
    if (first_space != std::string::npos) {
        // A space marks a frame whose header could not be read, and no group may span it. If the
        // first one lies past the middle, the part before it is kept; otherwise the longest run
        // between spaces is. "II IPPPIPPP" has its space at 2 of 11 and gives "IPPPIPPP".
        if (first_space > letters.size() / 2) {
            letters.resize(first_space);
        } else {
            std::string longest;
            std::size_t at = 0;
            while (at < letters.size()) {
                const std::size_t end = std::min(letters.find(' ', at), letters.size());
                if (end - at > longest.size()) longest = letters.substr(at, end - at);
                at = end + 1;
            }
            letters = longest;
        }
    }

    std::vector<std::string> gops;
    std::uint64_t covered = 0, largest_m = 0;
    std::size_t e = letters.find('I');
    while (e != std::string::npos) {
        const std::size_t h = letters.find('I', e + 1);
        // The last group has no closing I, so its length is unknown and it is left out.
        if (h == std::string::npos) break;
        std::vector<std::size_t> p_positions;
        for (std::size_t k = e + 1; k < h; ++k)
            if (letters[k] == 'P') p_positions.push_back(k);
        if (p_positions.size() >= 2 && p_positions.front() >= e + 2 && p_positions.back() == h - 1)
            p_positions.pop_back();
        std::string text;
        bool irregular = false;
        if (!p_positions.empty()) {
            const std::size_t d = p_positions.front() - e;
            for (std::size_t k = 1; k < p_positions.size() && !irregular; ++k)
                irregular = p_positions[k] - p_positions[k - 1] != d;
            if (!irregular) {
                text = "M=" + std::to_string(d) + ", ";
                if (d > largest_m) largest_m = d;
            }
        }
        if (irregular) {
            // An empty text keeps the group's place, so that one irregular group among regular
            // ones makes the comparison below fail.
            gops.emplace_back();
        } else {
            text += "N=" + std::to_string(h - e);
            gops.push_back(text);
        }
        covered += h - e;
        e = h;
    }
    if (largest_m + covered > frame_count && !gops.empty()) gops.pop_back();
    // From five groups on, the first is not compared. At least four must remain, and all must have
    // the same text.
    if (gops.size() >= 5) gops.erase(gops.begin());
    if (gops.size() < 4) return {};
    for (const std::string& gop : gops)
        if (gop != gops.front()) return {};
    return gops.front();
}

void File_Av1::Conclude_Streams() {
    Fill_Field_By_Name_String(StreamKind::Video, 0, "Format_Settings_GOP", Build_Gop_Text(Frame_Letters, Frame_Count));
    // The set holds each mode once and in ascending order, whatever the order in the stream.
    for (const std::uint8_t mode : Scalability_Modes)
        Fill_Field_By_Name_String(StreamKind::Video, 0, "Format_Settings",
                                  "Scalable Video Coding (" + Get_Av1_Scalability_Mode_Name(mode) + ")");
    Merge_Hdr_Table(*this, Hdr_Table);
    if (!MaxCLL_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MaxCLL", MaxCLL_Text);
    if (!MaxFALL_Text.empty()) Fill_Field_By_Name(StreamKind::Video, 0, "MaxFALL", MaxFALL_Text);
    // Emptied so that a second call does not fill the same light levels again.
    MaxCLL_Text.clear();
    MaxFALL_Text.clear();
    Fill_DolbyVision_Metadata(DolbyVision_Metadata, 1);
}

} // namespace orbicle
