// File_Ttml: TTML documents (W3C Timed Text Markup Language, with the SMPTE-TT, EBU-TT and IMSC1 profiles), as files
// and as samples of MP4 and MXF tracks.
//
// The document is held whole and read in one pass of a pull scanner over its outline (root, head, bodies, divisions,
// paragraphs): each paragraph and every other element is parsed as XML on its own, so memory follows the document's
// bytes and one paragraph, not a tree of the whole document; a document that is not well formed is refused before
// anything is filled. The root's declarations (frame rate, aspect ratio, language, time base, profiles) and the
// head's caption metadata go into the General stream and one Text stream; the body's clock times give the time
// range, and its paragraphs the presentation statistics (how many distinct screens, lines and the longest line).
// Each paragraph of the first division goes to the event callback as a caption text event at its begin, followed by
// an empty one at its end.
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
class XMLNode;
} // namespace tinyxml2

namespace orbicle {

// One paragraph considered on screen.
struct Ttml_Shown_Event {
    vosk::Smpte_Timecode Begin;
    vosk::Smpte_Timecode End;
    std::int64_t Begin_Ms = 0;
    std::int64_t End_Ms = 0;
    bool End_Known = false;
    std::uint64_t Lines = 0;
};

// The paragraphs on screen while the body is read in order, with the counts that tell whether a new paragraph
// starts or ends a screen of its own. One per document.
class Ttml_Display_Tracker {
public:
    using Count_Map = std::map<std::int64_t, std::uint64_t>;
    using Pair_Count_Map = std::map<std::pair<std::int64_t, std::int64_t>, std::uint64_t>;

    std::map<std::uint64_t, Ttml_Shown_Event> Shown_Events;
    std::multiset<std::pair<std::int64_t, std::uint64_t>> Begins_Index;
    std::multiset<std::pair<std::int64_t, std::uint64_t>> Ends_Index;
    std::set<std::tuple<std::int64_t, std::int64_t, std::uint64_t>> Timing_Index;
    Count_Map Begin_Counts;
    Count_Map Timed_Begin_Counts;
    Count_Map Timed_End_Counts;
    Pair_Count_Map Timing_Counts;
    std::uint64_t Timed_Count = 0;
    std::uint64_t Lines_On_Screen = 0;
    std::uint64_t Next_Sequence = 0;

    void Drop_Later_Starts(std::int64_t ms);
    void Drop_Ended(std::int64_t ms);
    bool Merge_Same_Timing(const vosk::Smpte_Timecode& begin, const vosk::Smpte_Timecode& end, std::int64_t begin_ms,
                           std::int64_t end_ms, std::uint64_t lines);
    void Add(const vosk::Smpte_Timecode& begin, const vosk::Smpte_Timecode& end, std::int64_t begin_ms,
             std::int64_t end_ms, std::uint64_t lines);
    template <typename Map> static std::uint64_t Count_At(const Map& map, const typename Map::key_type& key) {
        const auto found = map.find(key);
        return found == map.end() ? 0 : found->second;
    }
    template <typename Map> static void Decrement_Count(Map& map, const typename Map::key_type& key) {
        const auto found = map.find(key);
        if (found == map.end()) return;
        if (--found->second == 0) map.erase(found);
    }

private:
    void Remove(std::uint64_t sequence);
};

// Where the parts of a document that the statistics read lie in its text, in document order.
struct Ttml_Outline {
    static constexpr std::uint32_t No_Parent = 0xFFFFFFFF;
    // Divisions nest at most this deep (the XML reader's own limit on the depth of an element).
    static constexpr std::uint32_t Division_Depth_Limit = 500;

    // A body, a division (at any depth) or a paragraph: where its start tag begins, the item it lies in and, for a
    // paragraph, its length, line counts, the length of its element name's prefix ("tt:") and whether elements
    // inside it carry times.
    struct Item {
        enum Kinds : std::uint8_t { Body, Division, Paragraph };
        std::uint32_t Offset = 0;
        std::uint32_t Length = 0;
        std::uint32_t Lines = 0;
        std::uint32_t Longest = 0;
        std::uint32_t Parent = No_Parent;
        std::uint16_t Prefix_Length = 0;
        bool Timed_Content = false;
        std::uint8_t Kind = Body;
    };

    std::uint32_t Root_Offset = 0; // the root's start tag
    std::uint32_t Root_Length = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Heads; // offset and length of each head
    std::vector<Item> Items;
};

// The time a timed element is shown (TTML 1, 10.4: a child's times count from its parent's begin): begin and end,
// each valid only when a time of the element or of the elements around it gives it.
struct Ttml_Interval {
    vosk::Smpte_Timecode Begin;
    vosk::Smpte_Timecode End;
};

class File_Ttml : public File__Analyze {
public:
    // Counters of one paragraph's line count.
    struct Line_Counters {
        std::uint64_t Lines = 0;
        std::uint64_t Length = 0;
        std::uint64_t Longest = 0;
        bool In_Line = false;
        bool Blank_Pending = false;
    };

    File_Ttml();
    ~File_Ttml() override;

    // A time code in nanoseconds (frames at the time code's rate, a fraction as written); -1 when not valid.
    std::int64_t Nanoseconds_Of(const vosk::Smpte_Timecode& time) const;
    // A clock time code of the media time base: seconds plus frames, re-expressed as real seconds.
    void Adjust_Media_Time(vosk::Smpte_Timecode& time) const;
    static void Count_Lines(const tinyxml2::XMLNode* element, Line_Counters& counters);

    // ---- State, readable by the tests ----
    std::uint8_t Container_Code = 0xFF;
    vosk::Smpte_Timecode Earliest_Time;
    vosk::Smpte_Timecode Latest_Time;
    std::uint64_t Line_Total = 0;
    std::uint64_t Max_Lines_On_Screen = 0;
    std::uint64_t Max_Line_Length = 0;
    std::uint64_t Gap_Count = 0;
    std::uint64_t Frame_Rate_Integer = 0;
    std::uint64_t Frame_Rate_Numerator = 1;
    std::uint64_t Frame_Rate_Denominator = 1;
    double Frame_Rate = 0;
    bool Is_Fractional_Rate = false;
    std::int32_t Time_Base = 0; // 0 media, 1 smpte, 2 clock
    std::uint8_t Drop_Mode = 0; // ttp:dropMode: 0 nonDrop, 1 dropNTSC, 2 dropPAL

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;

private:
    // 0: the document is outlined; 1: it is not well formed; 2: its root is not "tt".
    static int Outline_Document(std::string_view text, Ttml_Outline& outline);
    void Read_Root(const tinyxml2::XMLElement* root, std::uint64_t& tick_rate, std::uint32_t& frame_max_override);
    void Read_Head(const tinyxml2::XMLElement* head, std::string& format_name, std::string& format_version);
    // The times of the outline's items (a paragraph's: those of its timed content when it has no times of its
    // own); returns the index of the first paragraph met (the items' count when there is none).
    std::size_t Read_Bodies(std::string_view text, const Ttml_Outline& outline, std::uint64_t tick_rate,
                            std::uint32_t frame_max_override, std::vector<Ttml_Interval>& times);
    bool Parse_Time(const char* text, vosk::Smpte_Timecode& time, std::uint64_t tick_rate,
                    std::uint32_t frame_max_override) const;
    // An SMPTE time code of a drop-frame document as the frames it counts.
    void Apply_Drop_Mode(const char* text, std::size_t length, vosk::Smpte_Timecode& time) const;
    bool Counts_Dropped_Frames() const { return Time_Base == 1 && Drop_Mode != 0; }
    // The interval of an element with these begin, end and dur texts (null when absent) inside its parent's.
    Ttml_Interval Time_Element(const char* begin, const char* end, const char* duration, const Ttml_Interval& parent,
                               std::uint64_t tick_rate, std::uint32_t frame_max_override);
    void Time_Content(const tinyxml2::XMLElement* element, std::string_view prefix, const Ttml_Interval& parent,
                      std::uint64_t tick_rate, std::uint32_t frame_max_override, Ttml_Interval& content);
    void Note_Time(const vosk::Smpte_Timecode& time);
    void Count_Paragraph(std::uint64_t lines, std::uint64_t longest, const vosk::Smpte_Timecode& begin,
                         const vosk::Smpte_Timecode& end, Ttml_Display_Tracker& tracker);
    void Send_Events(std::string_view text, const Ttml_Outline& outline, std::size_t first_paragraph,
                     const std::vector<Ttml_Interval>& times);
    void Send_Text(const vosk::WideString& text, std::int64_t pts, std::int64_t duration);

    std::uint64_t Text_Position = 0;
};

} // namespace orbicle
