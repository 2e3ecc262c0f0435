// File_SubRip: SubRip (.srt) and WebVTT (.vtt) subtitle files.
//
// SubRip: numbered cues, each a time line "start --> end" and text lines, separated by blank lines. WebVTT: a first
// line "WEBVTT", then cues whose identifier line is optional and whose time line may carry cue settings. The file is
// read whole (up to 64 MiB): every cue is kept, one Text stream gets the format and the timing summary (how many
// distinct screens the cues make, the shortest of them, line counts), and each cue goes to the event callback as a
// caption text event, with an empty event where the screen becomes empty.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

struct SubRip_Cue {
    std::uint64_t Start = 0; // ns
    std::uint64_t End = 0;   // ns
    vosk::WideString Text;   // the text lines joined by CR LF
};

// The cues on screen while the statistics walk the file in order: each (start, end) once, with its line count.
// Runs are consecutive active cues (in start, end order) that end at the same time; each run has a head.
class Cue_Overlap_Tracker {
public:
    using Key = std::pair<std::uint64_t, std::uint64_t>; // (start, end)

    bool Empty() const { return Active.empty(); }
    std::size_t Size() const { return Active.size(); }
    std::uint64_t Total_Lines() const { return Lines_Total; }
    bool Contains(const Key& key) const { return Active.count(key) != 0; }
    void Add_Lines(const Key& key, std::uint64_t lines);
    std::uint64_t Count_Starting_At(std::uint64_t time) const;
    std::uint64_t Count_Ending_At(std::uint64_t time) const;
    // The active cue with the greatest (start, end); false when none.
    bool Last(Key& key) const;
    // The end of the cue inserted last; false when none is active.
    bool Last_Inserted_End(std::uint64_t& end) const;
    // The cue that ends a screen starting at start, for the shortest screen: the active cue before start (or, when
    // it ends at end, the cue before its run); false when none.
    bool Find_Previous_Start(std::uint64_t start, std::uint64_t end, Key& found) const;
    // The active cue with the smallest (end, start) ending after time; false when none.
    bool First_Ending_After(std::uint64_t time, Key& found) const;
    void Insert_Cue(const Key& key, std::uint64_t lines);
    void Remove_Cue(const Key& key);
    // Removes the cues that end at or before time, earliest end first.
    void Remove_Ended(std::uint64_t time);

private:
    struct Entry {
        std::uint64_t Lines = 0;
        std::uint64_t Serial = 0;
    };
    static void Count_Down(std::map<std::uint64_t, std::uint64_t>& counts, std::uint64_t time);

    std::map<Key, Entry> Active; // ordered by (start, end)
    std::map<std::uint64_t, Key> By_Serial;
    std::set<Key> By_End; // (end, start)
    std::set<Key> Run_Heads;
    std::map<std::uint64_t, std::uint64_t> Starts;
    std::map<std::uint64_t, std::uint64_t> Ends;
    std::uint64_t Lines_Total = 0;
    std::uint64_t Next_Serial = 0;
};

// A SubRip or WebVTT time ("00:01:02,500", "01:02.500", "62.5s") in nanoseconds; 0 when it does not match.
std::uint64_t SubRip_Parse_Timestamp(const std::string& text);

class File_SubRip : public File__Analyze {
public:
    // Files are held whole up to this size.
    static constexpr std::uint64_t Whole_File_Limit = 0x4000000; // 64 MiB
    // The cues a screen record lists at most: a file can make every cue overlap every other.
    static constexpr std::size_t Screen_Cue_Limit = 64;

    File_SubRip();
    ~File_SubRip() override;

    // ---- State, readable by the tests ----
    std::vector<SubRip_Cue> Cues;
    bool Is_WebVTT = false;
    bool Has_Bom = false;
    std::size_t Next_Cue = 0;
    std::uint64_t Cues_Sent = 0;

    // ---- Overrides ----
    bool Test_File_Header() override;
    void Parse_Whole_Buffer() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;

private:
    bool Detect_Format(const std::uint8_t* bytes, std::size_t size);
    void Read_Cues(const std::uint8_t* bytes, std::size_t size);
    void Send_Screens();
    void Send_Caption(const vosk::WideString& text, std::uint64_t pts, std::uint64_t duration);
    float Parse_Speed_Setting() const;

    bool Format_Decided = false;
    bool Local_Code_Page = false; // the text is not UTF-8
};

} // namespace orbicle
