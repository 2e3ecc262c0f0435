// SubRip and WebVTT files. Line ends are CR LF, LF or CR; a blank line ends a block. A block whose first or second
// line holds "-->" is a cue: that line gives its times, the lines after it its text. Other blocks (the WebVTT header,
// NOTE and STYLE blocks, SubRip blocks without a time line) describe nothing.
#include "parsers/text/File_SubRip.h"

#include "Byte_Order.h"
#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

namespace orbicle {

namespace {

// Turns a subtitle text held whole in memory into a list of cues, statistics about them and, on
// request, a sequence of screens. Test_File_Header waits for enough bytes, lets Detect_Format
// decide the format and the character set, then calls Read_Cues once the whole file is there.
// Read_Cues fills Cues in file order and passes the cues that have text and a positive duration
// through a Cue_Overlap_Tracker to count events and lines. Parse_Whole_Buffer later has
// Send_Screens replay Cues in time order for an event callback, with Next_Cue marking whether that
// has been done.
constexpr std::uint8_t SubRip_Parser_Identifier = 0xFB;
constexpr std::uint64_t SubRip_Window_Small = 4096;
constexpr std::uint64_t SubRip_Window_Large = 1048576;
constexpr std::uint64_t Nanoseconds_Per_Second = 1000000000ULL;
// The largest value stands for "no time yet", so that std::min replaces it with the first real
// time.
constexpr std::uint64_t No_Time = std::numeric_limits<std::uint64_t>::max();

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// The text of the bytes: up to the first NUL, as a decoded text would end there.
std::string_view Text_Of(const std::uint8_t* bytes, std::size_t size) {
    // The result, like the block lines cut from it, is a view into the caller's bytes and is valid
    // only while these stay in place.
    if (size == 0) return {};
    const void* zero = std::memchr(bytes, 0, size);
    if (zero) size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

bool Is_Line_End(char c) {
    return c == '\n' || c == '\r';
}

// The length of the line end at position (CR LF, CR or LF: each one line end); 0 when none is there.
std::size_t Line_End_Size(std::string_view text, std::size_t position) {
    if (position >= text.size() || !Is_Line_End(text[position])) return 0;
    // CR LF counts as one line end of 2 bytes. Taken as two, it would look like a blank line and
    // end a block after its first line.
    return text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n' ? 2 : 1;
}

// Calls handle(lines) for each block. Line ends are CR LF, CR or LF; two line ends in a row end a block; a line end
// at the very end makes no empty line, and a third line end in a row makes the next block begin with an empty
// line (a block of two more line ends has no line at all).
template <class Handle>
void For_Each_Block(std::string_view text, std::vector<std::string_view>& lines, Handle handle) {
    std::size_t position = 0;
    while (position < text.size()) {
        // The block runs to the first line end that another follows.
        std::size_t block_end = text.size(), next = text.size();
        for (std::size_t at = position; at < text.size(); ++at) {
            const std::size_t first = Line_End_Size(text, at);
            if (first == 0) continue;
            const std::size_t second = Line_End_Size(text, at + first);
            if (second != 0) {
                block_end = at;
                // In "a\n\nb" the first line end is at 1 and another follows at 2, so the block is
                // "a" and the next begins at 3.
                next = at + first + second;
                break;
            }
            // Together with the loop's own step this passes over the whole line end. Stopping on
            // the LF of a CR LF would count it a second time.
            at += first - 1;
        }
        // The vector is reused from block to block, so a handler has to copy what it wants to
        // keep.
        lines.clear();
        std::size_t at = position;
        while (at < block_end) {
            std::size_t line_end = at;
            while (line_end < block_end && !Is_Line_End(text[line_end]))
                ++line_end;
            lines.push_back(text.substr(at, line_end - at));
            at = line_end + std::max<std::size_t>(Line_End_Size(text, line_end), 1);
        }
        position = next;
        handle(lines);
    }
}

// One line, in UTF-8 or in the local code page.
void Decode_Line(std::string_view bytes, bool local, vosk::WideString& out) {
    out.clear();
    if (bytes.empty()) return;
    if (local)
        out.Decode_Local_Range(bytes.data(), 0, bytes.size());
    else
        out.Decode_Utf8_Range(bytes.data(), 0, bytes.size());
}

// The bytes decode as UTF-8 (sequences of 1 to 4 bytes, as the text decoder takes them).
bool Is_Utf8(std::string_view bytes) {
    const auto continuation = [&](std::size_t at) {
        return at < bytes.size() && (static_cast<std::uint8_t>(bytes[at]) & 0xC0) == 0x80;
    };
    // A Latin-1 "é" followed by a space is E9 20: E9 announces three bytes, 20 is no continuation
    // byte, and the text is taken as local code page. A sequence cut off by the end of the bytes
    // fails too.
    for (std::size_t k = 0; k < bytes.size();) {
        const auto lead = static_cast<std::uint8_t>(bytes[k]);
        std::size_t length = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC0 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF7)
            length = 4;
        else
            return false;
        for (std::size_t c = 1; c < length; ++c)
            if (!continuation(k + c)) return false;
        k += length;
    }
    return true;
}

bool Is_Time_Line_Candidate(const vosk::WideString& line) {
    // The size test comes first because it guards the two index accesses. "00:00:01,000 -->
    // 00:00:02,000" has 29 characters and passes. Only detection is this strict; Read_Cues takes a
    // line with a bare "-->".
    return line.size() > 22 && line[2] == u':' && line[5] == u':' && line.find(u" --> ") != vosk::WideString::npos;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Times

std::uint64_t SubRip_Parse_Timestamp(const std::string& text) {
    // Gives nanoseconds from "HH:MM:SS", "MM:SS" or seconds ending in "s", the first two with an
    // optional fraction. "01:02:03,450" gives 3600 + 123 seconds plus 450000000 ns, that is
    // 3723450000000. Text that fits no form gives 0, which a caller cannot tell from a real time
    // of zero.
    std::size_t length = text.size();
    if (length == 0) return 0;
    // For example, "12.5s" gives 12500000000; the stream stops reading at the "s".
    if (text[length - 1] == 's') {
        // Seconds with a fraction, read in the classic locale whatever the process locale.
        std::istringstream stream(text);
        stream.imbue(std::locale::classic());
        double seconds = 0;
        stream >> seconds;
        if (stream.fail()) seconds = 0;
        // A negative time would wrap round to the far end of the time line.
        const std::int64_t nanoseconds = vosk::Round_Float64_To_Int64(seconds * 1e9, true);
        return nanoseconds > 0 ? static_cast<std::uint64_t>(nanoseconds) : 0;
    }
    if (length < 5) return 0;
    const char* t = text.data();
    std::uint64_t result = 0;
    // A colon at index 5 means that hours come first: "01:02:03" has one there, while "02:03.450"
    // has a dot. After the hours are added, t and length move on by 3 so that one piece of code
    // reads minutes and seconds in both forms.
    if (length > 5 && t[5] == ':') {
        if (!Is_Digit(t[0]) || !Is_Digit(t[1]) || t[2] != ':') return 0;
        result += static_cast<std::uint64_t>((t[0] - '0') * 10 + (t[1] - '0')) * 3600 * Nanoseconds_Per_Second;
        t += 3;
        length -= 3;
        if (length < 5) return 0;
    }
    if (!Is_Digit(t[0]) || !Is_Digit(t[1]) || t[2] != ':' || !Is_Digit(t[3]) || !Is_Digit(t[4])) return 0;
    const std::uint64_t minutes = static_cast<std::uint64_t>((t[0] - '0') * 10 + (t[1] - '0'));
    const std::uint64_t seconds = static_cast<std::uint64_t>((t[3] - '0') * 10 + (t[4] - '0'));
    result += (minutes * 60 + seconds) * Nanoseconds_Per_Second;
    if (length > 5 && (t[5] == ',' || t[5] == '.')) {
        std::uint64_t scale = Nanoseconds_Per_Second;
        // Index 6 up to 14 allows nine digits, down to single nanoseconds; further digits are
        // ignored, as scale would have reached 0. For "450" the steps add 400000000, 50000000 and
        // 0.
        for (std::size_t k = 6; k < std::min<std::size_t>(length, 15) && Is_Digit(t[k]); ++k) {
            scale /= 10;
            result += static_cast<std::uint64_t>(t[k] - '0') * scale;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Cues on screen

void Cue_Overlap_Tracker::Count_Down(std::map<std::uint64_t, std::uint64_t>& counts, std::uint64_t time) {
    const auto found = counts.find(time);
    if (found == counts.end()) return;
    // Entries that reach zero are erased, so the map holds just the times of cues still active.
    if (--found->second == 0) counts.erase(found);
}

void Cue_Overlap_Tracker::Add_Lines(const Key& key, std::uint64_t lines) {
    const auto found = Active.find(key);
    if (found == Active.end()) return;
    found->second.Lines += lines;
    Lines_Total += lines;
}

std::uint64_t Cue_Overlap_Tracker::Count_Starting_At(std::uint64_t time) const {
    const auto found = Starts.find(time);
    return found == Starts.end() ? 0 : found->second;
}

std::uint64_t Cue_Overlap_Tracker::Count_Ending_At(std::uint64_t time) const {
    const auto found = Ends.find(time);
    return found == Ends.end() ? 0 : found->second;
}

bool Cue_Overlap_Tracker::Last(Key& key) const {
    if (Active.empty()) return false;
    // Keys are ordered by start and then end, so this is the cue that starts latest, not the one
    // added last.
    key = Active.rbegin()->first;
    return true;
}

bool Cue_Overlap_Tracker::Last_Inserted_End(std::uint64_t& end) const {
    if (By_Serial.empty()) return false;
    // Serial numbers grow with each insertion, so the last entry is the newest cue that is still
    // active.
    end = By_Serial.rbegin()->second.second;
    return true;
}

bool Cue_Overlap_Tracker::Find_Previous_Start(std::uint64_t start, std::uint64_t end, Key& found) const {
    // Looks for the nearest cue with an earlier start whose end differs from the given end. With
    // (1,9), (2,5) and (3,5) active, a query for start 4 and end 5 first meets (3,5), goes to the
    // head of its run (2,5) and answers (1,9).
    auto at = Active.lower_bound(Key(start, 0));
    if (at == Active.begin()) return false;
    --at;
    if (at->first.second == end) {
        // Back to the head of its run, then the cue before that head.
        auto head = Run_Heads.upper_bound(at->first);
        if (head == Run_Heads.begin()) return false;
        --head;
        at = Active.find(*head);
        if (at == Active.begin()) return false;
        --at;
    }
    found = at->first;
    return true;
}

bool Cue_Overlap_Tracker::First_Ending_After(std::uint64_t time, Key& found) const {
    // By_End is ordered by end, then start. Searching with the largest start skips the cues that
    // end exactly at time.
    const auto at = By_End.upper_bound(Key(time, std::numeric_limits<std::uint64_t>::max()));
    if (at == By_End.end()) return false;
    found = Key(at->second, at->first);
    return true;
}

void Cue_Overlap_Tracker::Insert_Cue(const Key& key, std::uint64_t lines) {
    const auto inserted = Active.emplace(key, Entry{lines, Next_Serial});
    // A key already present changes nothing: neither the counters nor the serial number move.
    // Lines of a repeated cue have to go through Add_Lines.
    if (!inserted.second) return;
    By_Serial.emplace(Next_Serial++, key);
    By_End.insert(Key(key.second, key.first));
    ++Starts[key.first];
    ++Ends[key.second];
    Lines_Total += lines;

    const auto at = inserted.first;
    // A cue heads a run when nothing precedes it or its predecessor ends at another time. The
    // insertion may also split or extend a run, so the following cue is judged again below.
    if (at == Active.begin() || std::prev(at)->first.second != key.second) Run_Heads.insert(key);
    const auto next = std::next(at);
    if (next != Active.end()) {
        if (next->first.second == key.second)
            Run_Heads.erase(next->first);
        else
            Run_Heads.insert(next->first);
    }
}

void Cue_Overlap_Tracker::Remove_Cue(const Key& key) {
    const auto at = Active.find(key);
    if (at == Active.end()) return;
    const auto next = std::next(at);
    // The follower gets a new predecessor. Its place in Run_Heads is settled while the removed cue
    // is still in Active, because std::prev(at) is needed to find that predecessor.
    if (next != Active.end()) {
        if (at == Active.begin() || std::prev(at)->first.second != next->first.second)
            Run_Heads.insert(next->first);
        else
            Run_Heads.erase(next->first);
    }
    Lines_Total -= at->second.Lines;
    By_Serial.erase(at->second.Serial);
    By_End.erase(Key(key.second, key.first));
    Run_Heads.erase(key);
    Count_Down(Starts, key.first);
    Count_Down(Ends, key.second);
    Active.erase(at);
}

void Cue_Overlap_Tracker::Remove_Ended(std::uint64_t time) {
    // A cue that ends exactly at time is removed as well: it is no longer shown at that moment.
    while (!By_End.empty() && By_End.begin()->first <= time) {
        // This has to be a copy, since Remove_Cue erases the very entry it was read from.
        const Key first = *By_End.begin();
        Remove_Cue(Key(first.second, first.first));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Parser

File_SubRip::File_SubRip() {
    Parser_Label = "SubRip";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = SubRip_Parser_Identifier;
    // The cues are read from one buffer that holds the complete file, so an element may grow up to
    // the limit set for whole files.
    Maximum_Element_Size = Whole_File_Limit;
}

File_SubRip::~File_SubRip() = default;

float File_SubRip::Parse_Speed_Setting() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

bool File_SubRip::Test_File_Header() {
    // Held whole: a larger file is not buffered at all.
    if (!Is_Sub_Parser && Source_Size != No_Value && Source_Size > Whole_File_Limit) {
        Reject_Parser("SubRip");
        return false;
    }
    // A parse speed above 0.5 bases the detection on up to 1 MiB instead of 4 KiB.
    const std::uint64_t window = Parse_Speed_Setting() > 0.5F ? SubRip_Window_Large : SubRip_Window_Small;
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // A file smaller than the window does not wait here, as held then reaches Source_Size.
    if (!Is_Sub_Parser && held < Source_Size && held < window) {
        Mark_Element_Waiting();
        return false;
    }
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    Has_Bom = held > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const std::size_t skip = Has_Bom ? 3 : 0;

    // The method runs again while the file is still arriving; the decision is made once and kept.
    if (!Format_Decided) {
        std::size_t size = static_cast<std::size_t>(std::min(held, window)) - std::min<std::size_t>(skip, held);
        // A window that ends inside a UTF-8 sequence ends before it: the cut character alone is not a reason to
        // read the file in the local code page.
        if (size < held - skip)
            for (int k = 0; k < 3 && size > 0 && (bytes[skip + size] & 0xC0) == 0x80; ++k)
                --size;
        if (!Detect_Format(bytes + skip, size)) {
            Reject_Parser("SubRip");
            return false;
        }
        Format_Decided = true;
    }

    // Detection can do with the window, but Read_Cues needs the complete text, because it starts
    // over with an empty cue list at each call.
    if (!Is_Sub_Parser && Source_Size != No_Value && held < Source_Size) {
        Mark_Element_Waiting();
        return false;
    }

    // The guard keeps a later call from creating a second Text stream; Read_Cues writes its
    // figures to Text stream 0.
    if (!Is_Accepted()) {
        Accept_Parser(Is_WebVTT ? "WebVTT" : "SubRip");
        const char16_t* format = Is_WebVTT ? u"WebVTT" : u"SubRip";
        Fill_Field_By_Name(StreamKind::General, 0, "Format", format);
        const std::uint64_t position = Create_Stream(StreamKind::Text);
        Fill_Field_By_Name(StreamKind::Text, position, "Format", format);
        Fill_Field_By_Name(StreamKind::Text, position, "Codec", format);
    }
    Read_Cues(bytes + skip, static_cast<std::size_t>(held - std::min<std::uint64_t>(skip, held)));
    return true;
}

bool File_SubRip::Detect_Format(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text = Text_Of(bytes, size);
    std::vector<std::string_view> lines;
    Local_Code_Page = !Is_Utf8(text);

    bool first_block = true;
    Is_WebVTT = false;
    std::uint64_t expected = 1, good = 0, bad = 0;
    vosk::WideString first, second;
    For_Each_Block(text, lines, [&](const std::vector<std::string_view>& block) {
        Decode_Line(block.empty() ? std::string_view() : block[0], Local_Code_Page, first);
        if (first_block) {
            first_block = false;
            // After the six letters the line must end or go on with a space or a tab, so "WEBVTTX"
            // is not a WebVTT header. Only the first block can decide this.
            Is_WebVTT = first.size() > 5 && first.compare(0, 6, u"WEBVTT") == 0 &&
                        (first.size() == 6 || first[6] == u' ' || first[6] == u'\t');
        }
        if (Is_WebVTT) return;
        const std::uint64_t number = first.Parse_Int64u(10);
        if (number == expected)
            ++good;
        else
            ++bad;
        // Counting goes on from the number found, so one jump costs one bad mark: for 1, 2, 7, 8
        // only the 7 is bad.
        expected = number + 1;
        Decode_Line(block.size() > 1 ? block[1] : std::string_view(), Local_Code_Page, second);
        if (Is_Time_Line_Candidate(second))
            ++good;
        else
            ++bad;
    });
    // A SubRip text needs at least twice as many good marks as bad ones, with two marks per block.
    // Five good and two bad pass (5 / 2 = 2), which leaves room for a last block cut by the
    // window; one good and one bad do not.
    return Is_WebVTT || (good != 0 && good / 2 >= bad);
}

// Rebuilds Cues and the statistics from the complete text. The tracker holds the cues on screen
// around the current start, so that events, gaps and simultaneous lines can be counted in one
// pass.
void File_SubRip::Read_Cues(const std::uint8_t* bytes, std::size_t size) {
    Cues.clear();
    Next_Cue = 0;
    const std::string_view text = Text_Of(bytes, size);
    // The whole text decides again: bytes after the detection window may not be UTF-8.
    if (!Local_Code_Page) Local_Code_Page = !Is_Utf8(text);
    std::vector<std::string_view> lines;
    // Room for every time line at once (at most one cue per 32 bytes: arrows alone do not reserve more).
    std::size_t arrows = 0;
    for (std::size_t at = text.find("-->"); at != std::string_view::npos; at = text.find("-->", at + 3))
        ++arrows;
    Cues.reserve(std::min(arrows, text.size() / 32));

    std::uint64_t earliest = No_Time, latest = 0, total_lines = 0, states = 0, gaps = 0;
    std::uint64_t shortest = No_Time, most_lines = 0;
    Cue_Overlap_Tracker tracker;
    vosk::WideString line;

    For_Each_Block(text, lines, [&](const std::vector<std::string_view>& block) {
        if (block.empty()) return;
        // The time line is the first line, or the second when a number or an identifier precedes
        // it; other blocks add no cue.
        std::size_t time_line = 0;
        if (block[0].size() >= 3 && block[0].find("-->") != std::string_view::npos)
            time_line = 0;
        else if (block.size() >= 2 && block[1].find("-->") != std::string_view::npos)
            time_line = 1;
        else
            return;

        const std::string_view times = block[time_line];
        const std::size_t arrow = times.find("-->");
        std::string_view start_text = times.substr(0, arrow);
        while (!start_text.empty() && (start_text.back() == ' ' || start_text.back() == '\t'))
            start_text.remove_suffix(1);
        std::string_view end_text = times.substr(arrow + 3);
        while (!end_text.empty() && (end_text.front() == ' ' || end_text.front() == '\t'))
            end_text.remove_prefix(1);
        // WebVTT allows settings after the end time: "00:02.000 align:start" is cut to
        // "00:02.000". If neither a space nor a tab is found, both searches give npos and the text
        // stays whole.
        end_text = end_text.substr(0, std::min(end_text.find(' '), end_text.find('\t')));

        SubRip_Cue cue;
        cue.Start = SubRip_Parse_Timestamp(std::string(start_text));
        cue.End = SubRip_Parse_Timestamp(std::string(end_text));
        std::uint64_t count = 0;
        for (std::size_t k = time_line + 1; k < block.size(); ++k) {
            Decode_Line(block[k], Local_Code_Page, line);
            line.Trim_Char(u' ');
            // The line end is put between lines only, so the text has none at its end.
            if (count++ != 0) cue.Text += vosk::Platform_Line_End;
            cue.Text += line;
        }

        // A cue without text lines is still stored below, but it does not count in the statistics.
        if (count != 0) {
            const std::uint64_t s = cue.Start, e = cue.End;
            if (s < e) {
                earliest = std::min(earliest, s);
                latest = std::max(latest, e);
                total_lines += count;
                Cue_Overlap_Tracker::Key last;
                // When a file goes back in time, cues that start later than this one are dropped
                // from the tracker. What remains starts at s or earlier, which the comparisons
                // below build on.
                while (tracker.Last(last) && last.first > s)
                    tracker.Remove_Cue(last);
                std::uint64_t last_end = 0;
                // The newest active cue ended before this one starts, so the screen was empty in
                // between. The counting below takes that empty stretch for a state, and it is
                // subtracted again at the end.
                if (tracker.Last_Inserted_End(last_end) && last_end < s) ++gaps;
                const Cue_Overlap_Tracker::Key key(s, e);
                const bool identical = tracker.Contains(key);
                if (identical) {
                    tracker.Add_Lines(key, count);
                } else {
                    // A new end divides the time line unless the active cues, if there are any,
                    // all end at the same moment; a new start divides it unless a cue already
                    // starts or ends there. For cues 1-4 and 2-3 the first adds one state and the
                    // second two: 1-2, 2-3 and 3-4.
                    if (tracker.Count_Ending_At(e) != tracker.Size()) ++states;
                    if (tracker.Count_Starting_At(s) == 0 && tracker.Count_Ending_At(s) == 0) ++states;
                    Cue_Overlap_Tracker::Key found;
                    // The stretch from an earlier start to this one is itself a screen, so it can
                    // be the shortest event.
                    if (tracker.Find_Previous_Start(s, e, found)) shortest = std::min(shortest, s - found.first);
                    if (tracker.First_Ending_After(s, found)) {
                        if (found.second != e || tracker.First_Ending_After(e, found))
                            shortest = std::min(shortest, found.second - s);
                    }
                }
                // Ended cues leave only now: the gap test and the counts at s above need those
                // that ended at or before this start.
                tracker.Remove_Ended(s);
                if (!identical) tracker.Insert_Cue(key, count);
                shortest = std::min(shortest, e - s);
                // Taken after the insertion, so the total covers this cue and those shown together
                // with it.
                most_lines = std::max(most_lines, tracker.Total_Lines());
            } else {
                // A cue that does not end after it starts adds no event or duration, but its own
                // lines still count for the largest number.
                most_lines = std::max(most_lines, count);
            }
        }
        Cues.push_back(std::move(cue));
    });

    // Rounds to the nearest millisecond: 1499999 ns gives 1 and 1500000 ns gives 2.
    const auto milliseconds = [](std::uint64_t ns) { return (ns + 500000) / 1000000; };
    // If no cue had a positive duration, earliest is still No_Time and latest 0, so no duration is
    // written.
    if (latest >= earliest)
        Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Duration", milliseconds(latest - earliest), 10, true);
    if (earliest != No_Time)
        Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Duration_Start", milliseconds(earliest), 10, true);
    if (latest != 0) Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Duration_End", milliseconds(latest), 10, true);
    // Cues 1-2 and 3-4 give three states, one of them the gap 2-3, hence two events. The clamp
    // keeps the unsigned subtraction from wrapping.
    const std::uint64_t events = states - std::min(gaps, states);
    Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Events_Total", events, 10, true);
    if (shortest != No_Time)
        Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Events_MinDuration", milliseconds(shortest), 10, true);
    Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Lines_Count", total_lines, 10, true);
    if (events != 0) Fill_Field_By_Name_UInt64(StreamKind::Text, 0, "Lines_MaxCountPerEvent", most_lines, 10, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Events

void File_SubRip::Parse_Whole_Buffer() {
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    if (held != 0) {
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        // The byte order mark is not part of the text, so the demultiplexed data begins after it.
        if (Has_Bom && held >= 3)
            Emit_Demux_Event(bytes + 3, held - 3, 0);
        else
            Emit_Demux_Event(bytes, held, 0);
    }
    if (Next_Cue < Cues.size()) {
        // Send_Caption uses Per_File_Config without a check of its own, so this test has to come
        // before it.
        if (Per_File_Config && Per_File_Config->Has_Event_Callback()) Send_Screens();
        // The cues are marked as done even without a callback; only Seek_To or a new Read_Cues
        // makes them due again.
        Next_Cue = Cues.size();
    }
    Element_Read_Offset = held;
}

// The screen after each change, in time order: at every start and end of a cue, the cues then shown (by start, then
// file order, their texts joined by CR LF) until the next change, or an empty record where the screen becomes empty.
// A cue that does not end after its start is shown for no time, with the screen of that moment.
void File_SubRip::Send_Screens() {
    std::vector<std::size_t> order(Cues.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // The stable sort keeps cues with the same start in file order.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return Cues[a].Start < Cues[b].Start; });
    // A set, so that cues starting or ending at the same moment cause one change.
    std::set<std::uint64_t> changes;
    for (const SubRip_Cue& cue : Cues) {
        changes.insert(cue.Start);
        if (cue.End > cue.Start) changes.insert(cue.End);
    }
    // Shown cues by (start, file order); ends of the shown cues.
    std::set<std::pair<std::uint64_t, std::size_t>> shown;
    std::multimap<std::uint64_t, std::size_t> ends;
    std::size_t next = 0;
    bool screen_empty = true;
    // Lists the shown cues first and then those without duration, and stops at Screen_Cue_Limit to
    // bound the size of one text.
    const auto screen_text = [this, &shown](const std::vector<std::size_t>& instant) {
        std::vector<std::size_t> listed;
        for (auto entry = shown.begin(); entry != shown.end() && listed.size() < Screen_Cue_Limit; ++entry)
            listed.push_back(entry->second);
        for (std::size_t k = 0; k < instant.size() && listed.size() < Screen_Cue_Limit; ++k)
            listed.push_back(instant[k]);
        vosk::WideString text;
        for (std::size_t k = 0; k < listed.size(); ++k) {
            if (k != 0) text += u"\r\n";
            text += Cues[listed[k]].Text;
        }
        return text;
    };
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const std::uint64_t time = *change;
        // Ended cues leave before new ones enter, so of two cues that touch, the first is not on
        // the second one's screen.
        while (!ends.empty() && ends.begin()->first <= time) {
            shown.erase({Cues[ends.begin()->second].Start, ends.begin()->second});
            ends.erase(ends.begin());
        }
        std::vector<std::size_t> instant;
        // Each start is in changes, so next stops at every cue exactly at its own time and none is
        // left behind.
        for (; next < order.size() && Cues[order[next]].Start == time; ++next) {
            const std::size_t index = order[next];
            if (Cues[index].End > Cues[index].Start) {
                shown.insert({Cues[index].Start, index});
                ends.emplace(Cues[index].End, index);
            } else {
                instant.push_back(index);
            }
        }
        if (!instant.empty()) {
            Frame_Number = Cues_Sent++;
            Send_Caption(screen_text(instant), time, 0);
            screen_empty = false;
        }
        if (!shown.empty()) {
            const auto following = std::next(change);
            Frame_Number = Cues_Sent++;
            // With cues A 1-4 and B 2-3 this sends A at 1, A and B at 2 and A again at 3, each for
            // one unit; the change at 4 sends the empty record.
            Send_Caption(screen_text({}), time, following == changes.end() ? 0 : *following - time);
            screen_empty = false;
        } else if (!screen_empty) {
            // The empty record carries the number of the screen it clears and uses up none. A
            // screen has been sent whenever screen_empty is false, so Cues_Sent is at least 1
            // here. This also clears a screen made only of cues without duration, at the same time
            // stamp.
            Frame_Number = Cues_Sent - 1;
            Send_Caption(vosk::WideString(), time, 0);
            screen_empty = true;
        }
    }
}

void File_SubRip::Send_Caption(const vosk::WideString& text, std::uint64_t pts, std::uint64_t duration) {
    Caption_Text_Event record;
    Init_Event_Record(&record, Event_Code_Caption, sizeof record);
    record.Header.PTS = pts;
    record.Header.DTS = pts;
    record.Header.Duration = duration;
    // The record points into text instead of owning a copy, so this pointer is good only while
    // text lives, that is during the call.
    record.Content = text.c_str();
    record.Text_Flags = Is_WebVTT ? 1 : 0;
    record.Carriage_Code = 255;
    record.Service_Code = 255;
    record.Row_Count = 0;
    record.Column_Count = 0;
    record.Row_Values = nullptr;
    record.Row_Attributes = nullptr;
    Per_File_Config->Send_Event(Is_Accepted() ? nullptr : this, &record, sizeof record,
                                Is_Sub_Parser ? Sub_Source_Name : Source_Name);
}

std::int64_t File_SubRip::Seek_To(std::uint64_t, std::uint64_t, std::uint64_t) {
    Jump_To_Offset(0);
    // Whatever position is asked for, reading starts again at the beginning, and the reset makes
    // the stored cues due to be sent once more.
    Next_Cue = 0;
    Resync_After_Jump();
    return 1;
}

} // namespace orbicle
