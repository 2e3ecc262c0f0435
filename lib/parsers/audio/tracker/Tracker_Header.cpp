// The header checks of the tracker module parsers.
#include "parsers/audio/tracker/Tracker_Header.h"

namespace orbicle {

Tracker_Header_State Check_Tracker_Header(const File__Analyze& parser, std::uint64_t fixed, std::uint64_t tables) {
    const std::uint64_t held = parser.Buffer_Length - parser.Buffer_Cursor;
    // The whole rest of the source is in the buffer: waiting brings nothing more.
    const bool whole =
        parser.Source_Size != No_Value && parser.Source_Offset + parser.Buffer_Length >= parser.Source_Size;
    if (held < fixed) return whole ? Tracker_Header_State::Reject : Tracker_Header_State::Wait;
    if (held - fixed >= tables) return Tracker_Header_State::Complete;
    return whole ? Tracker_Header_State::Truncated : Tracker_Header_State::Wait;
}

std::string Tracker_Version_Text(std::uint64_t major, std::uint8_t minor) {
    return std::to_string(major) + "." + std::to_string(minor >> 4) + std::to_string(minor & 0xF);
}

} // namespace orbicle
