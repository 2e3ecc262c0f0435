// Caption_Probe: the "file_probecaption" rules that tell the MXF and MPEG-4 parsers where to look for caption
// data, and for how long, when they do not read the whole file.
#pragma once

#include "WideString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

struct ProbeCaption_Rule {
    // Units of the start and of the length.
    enum Kind : std::uint32_t { Kind_None = 0, Kind_Bytes = 1, Kind_Seconds = 2, Kind_Percent = 3 };

    // Kind_None for the start: no probing.
    std::uint32_t Start_Kind = Kind_None;
    std::uint32_t Length_Kind = Kind_None;
    // Bytes, whole seconds, or a percentage 0 to 100.
    std::uint64_t Start = 0;
    std::uint64_t Length = 0;
    // Empty: every format; "MPEG-4" or "MXF"; or one of these preceded by "-": every format but that one.
    std::string Format;

    bool operator==(const ProbeCaption_Rule&) const = default;

    // Start at the middle of the file, probe 30 seconds, any format.
    static ProbeCaption_Rule Default_Rule();
};

class Caption_Probe {
public:
    // The answer to a value that cannot be read.
    static constexpr const char16_t* Malformed_Message = u"File_ProbeCaption option malformed";

    // Empty on success, else Malformed_Message; a refused value changes nothing.
    vosk::WideString Set_File_ProbeCaption(const vosk::WideString& text);
    // The text last accepted, exactly as given.
    vosk::WideString Get_File_ProbeCaption() const { return Text; }
    const std::vector<ProbeCaption_Rule>& Get_Rules() const { return Rules; }
    // The rule that applies to the format ("MPEG-4", "MXF", ...) at the parse speed; a speed of 0 or less counts
    // as partial only with the override flag. The empty rule means no probing.
    ProbeCaption_Rule Get_ProbeCaption_Rule(const std::string& format, float parse_speed, bool override_on) const;

    // Reads a rule text; false on the first malformed item (the rules are then incomplete).
    static bool Parse_Rules(const vosk::WideString& text, std::vector<ProbeCaption_Rule>& rules);

private:
    std::vector<ProbeCaption_Rule> Rules;
    vosk::WideString Text;
};

} // namespace orbicle
