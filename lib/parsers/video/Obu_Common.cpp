// The HDR table of the AV1 family and its merge, and the frame-count target of the OBU parsers.
#include "parsers/video/Obu_Common.h"

#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"

#include <vector>

namespace orbicle {

vosk::WideString& Hdr_Slot(Hdr_Field_Table& table, const char* field_name, std::size_t slot) {
    // A std::map keeps its nodes in place, so the reference stays valid while other rows are
    // added, until the table is cleared.
    const std::uint64_t row = Field_Rows::Of(StreamKind::Video).Find(field_name);
    return table[static_cast<std::uint32_t>(row)][slot];
}

void Merge_Hdr_Table(File__Analyze& parser, Hdr_Field_Table& table) {
    const Field_Rows& rows = Field_Rows::Of(StreamKind::Video);
    // Without an "HDR_Format" row nothing is filled, and whatever the other rows hold is dropped.
    const auto format = table.find(static_cast<std::uint32_t>(rows.Find("HDR_Format")));
    if (format == table.end()) {
        table.clear();
        return;
    }
    // A format counts as present only through its "HDR_Format" text; texts that an absent format
    // left in other rows are ignored.
    std::vector<std::size_t> present;
    for (std::size_t slot = 0; slot < 2; ++slot)
        if (!format->second[slot].empty()) present.push_back(slot);
    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    const std::uint64_t last_format_row = rows.Find("HDR_Format_Compatibility");
    for (const auto& [row, values] : table) {
        // This relies on the row order of the Video fields: rows after "HDR_Format_Compatibility"
        // take the agreed value. Empty slots do not vote, so "A" and an empty text give "A".
        // Differing texts fall through to the joining below.
        if (row > last_format_row && !present.empty()) {
            const vosk::WideString* agreed = nullptr;
            bool agree = true;
            for (const std::size_t slot : present) {
                if (values[slot].empty()) continue;
                if (!agreed)
                    agreed = &values[slot];
                else if (*agreed != values[slot])
                    agree = false;
            }
            if (agreed && agree) {
                parser.Fill_Field(StreamKind::Video, 0, row, *agreed);
                continue;
            }
        }
        vosk::WideString joined;
        std::size_t count = 0;
        for (const std::size_t slot : present) {
            if (count != 0) joined += u" / ";
            joined += values[slot];
            ++count;
            // The stop comes after the first present format even when its text in this row is
            // empty.
            if (!legacy) break;
        }
        // Separators alone are no value: two empty texts join to " / ", 3 characters, and are
        // skipped. The zero test comes first because count - 1 would wrap.
        if (count == 0 || joined.size() <= 3 * (count - 1)) continue;
        parser.Fill_Field(StreamKind::Video, 0, row, joined);
    }
    table.clear();
}

void Set_Obu_Frame_Target(const File__Analyze& parser, std::uint64_t& frame_target) {
    if (frame_target == 0) frame_target = parser.Is_Sub_Parser ? 1 : 2;
}

} // namespace orbicle
