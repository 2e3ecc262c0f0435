// Display forms of stream fields, written by the completion pass: durations in words, clock and time-code
// forms, sizes in binary units with their share of the file, bit rates and sampling rates in scaled units, other
// measured values with their units, and the texts of enumerated values.
//
// The per-field entry points are members of File__Analyze (Complete_Field and the five routines it chooses
// from by the field's measure unit); this header brings them in with the one free helper of this family.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <vector>

namespace orbicle {

// The one-line text of an encoding library: "Company Name Version (Date)", the parts that are present; the
// library text itself when the name is empty.
vosk::WideString Compose_Encoded_Library_String(const vosk::WideString& company_name, const vosk::WideString& name,
                                                const vosk::WideString& version, const vosk::WideString& date,
                                                const vosk::WideString& library);

// Whether the completion has anything to do for a field: a row of a kind's definitions whose unit or name has a
// rule of its own, or any field after the definitions (an extra field). Most rows have none.
bool Field_Needs_Completion(StreamKind kind, std::uint64_t index);
// The rows of a kind's definitions for which Field_Needs_Completion holds, in row order (none for a kind that is not
// General to Menu).
const std::vector<std::uint64_t>& Rows_Needing_Completion(StreamKind kind);

// The common texts of a duration's display forms, for one value in milliseconds.
struct Duration_Texts {
    vosk::WideString Long;  // every unit from the largest non-zero one down to milliseconds
    vosk::WideString Short; // at most two units
    vosk::WideString Clock; // HH:MM:SS.mmm
    std::uint64_t Hours = 0;
};

// While one lives, what the completion of a parser's display forms shares between its fields is found once:
// - the facts of its time codes that the time-code forms of every stream share (the first time code of the
//   time-code tracks, the first time codes of all streams), read at their first use instead of once per duration
//   (the completion of the display forms never changes them);
// - the texts of enumeration values, translated once (the language does not change meanwhile);
// - where the one-line texts of the writing application and library were last made, so that the other rows of the
//   same rule do not make them again while the stream tables are unchanged;
// - the texts of the last duration made (the streams of a file often share their duration).
class Shared_Completion_Facts {
public:
    explicit Shared_Completion_Facts(const File__Analyze& parser);
    ~Shared_Completion_Facts();
    Shared_Completion_Facts(const Shared_Completion_Facts&) = delete;
    Shared_Completion_Facts& operator=(const Shared_Completion_Facts&) = delete;

    const File__Analyze* const Parser;
    bool Read = false;
    int Track = 0; // the first time code of a time-code track: 0 none, 1 non-drop-frame, 2 drop-frame
    int Votes = 0; // bit 0: a non-drop-frame first time code among the streams, bit 1: a drop-frame one

    // A value translated with a prefix (the prefix by the address of its text).
    struct Prefixed_Text {
        const char16_t* Prefix;
        vosk::WideString Value;
        vosk::WideString Text;
    };
    std::vector<Prefixed_Text> Prefixed_Texts;
    // The stream of the last run of a one-line-text rule and the count of table changes right after it.
    struct Rule_Run {
        StreamKind Kind = StreamKind::None;
        std::uint64_t Position = No_Value;
        std::uint64_t Changes = 0;
    };
    Rule_Run One_Line_Runs[2];
    // The text of an empty yes/no value in the current language (-1: not read yet, 0: empty, 1: a text).
    int Empty_Value_Text = -1;
    // The same for an empty compression mode and an empty delay source, translated with their prefixes.
    int Empty_Compression_Mode_Text = -1;
    int Empty_Delay_Source_Text = -1;
    // The last duration whose texts were made, in milliseconds, and its texts (Has_Duration: made at all).
    bool Has_Duration = false;
    std::int64_t Duration_Value = 0;
    Duration_Texts Duration;

private:
    Shared_Completion_Facts* const Outer; // the one this one hides (a nested analysis completing its fields)
};

} // namespace orbicle
