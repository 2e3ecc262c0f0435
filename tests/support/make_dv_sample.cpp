// make_dv_sample: writes a DV DIF file with the test writer. Run without arguments for the options.
#include "Dv_Writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace trelvox_test;

namespace {

// Turns command-line options into stream options, a template frame and lists of per-frame edits,
// then writes the frames to the output file one by one. The options are all read before the writer
// is built, so their order matters only where one is repeated. For each frame the writer counts
// the template on to that frame number, the edits are laid over the result, and the encoded bytes
// go straight to the file. A bad command line ends the program with status 2, a file error with
// status 1.
const char* const Usage =
    "Usage: make_dv_sample -o FILE [options]\n"
    "  --system 525|625            video system (default 625)\n"
    "  --rate 25|50|100            Mbit/s: one, two or four channels (default 25)\n"
    "  --frames N                  frame count (default 10)\n"
    "  --timecode HH:MM:SS:FF      time code of frame 0, counting on; ';' before FF sets drop frame\n"
    "  --date YYYY-MM-DD           recorded date\n"
    "  --time HH:MM:SS[:FF]        recorded time of frame 0, counting on\n"
    "  --aspect 4:3|16:9           display aspect ratio (default 4:3)\n"
    "  --audio 48000|44100|32000|none  sampling rate (default 48000)\n"
    "  --bits 16|12                audio sample size (default 16)\n"
    "  --lf-bit                    set the LF bit of the AAUX source pack (read as locked audio)\n"
    "  --apt N                     track application ID (default 0 at 25 Mbit/s, else 1)\n"
    "  --arb N                     arbitrary bits of frame 0 (counted on modulo 12; 15 none, the default)\n"
    "  --caption HHHHHHHH          closed-caption pack bytes in every frame (hexadecimal)\n"
    "  --no-tracks                 no absolute track numbers in the subcode\n"
    "Per frame F (0-based; each may be repeated):\n"
    "  --timecode-at F=HH:MM:SS:FF time code of frame F; later frames count on from it\n"
    "  --sta F:CH:SEQ:DBN[-DBN]=S  STA of video blocks DBN (0-134) of channel CH, DIF sequence SEQ\n"
    "  --audio-error F:CH:SEQ:DBN[-DBN]=HHHH  sample value repeated in audio blocks DBN (0-8)\n"
    "  --arb-at F:CH:SEQ:DBN[-DBN]=N  arbitrary bits of video blocks\n"
    "  --null F:B[-B]              all-zero blocks at block positions B of the frame\n"
    "  --rec-start F, --rec-end F  recording start / end point marks\n";

// Being noreturn, it lets the parsing helpers call it in the middle of an expression or branch and
// carry on as if the check had passed. Status 2 keeps a wrong command line apart from a failed
// write, which returns 1.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make_dv_sample: %s\n%s", message.c_str(), Usage);
    std::exit(2);
}

// Accepts text only if strtoul reads it to the end: "25" gives 25, while "25x" stops at the x and
// fails.
unsigned long Number(const std::string& text, int base = 10) {
    // Must come before the conversion: for an empty string strtoul returns 0 with end on the
    // terminating null, which the test below would take as a valid 0.
    if (text.empty()) Fail("missing number");
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str(), &end, base);
    if (*end != '\0') Fail("not a number: " + text);
    return value;
}

// Keeps empty pieces, so "1::2" split at ':' gives three parts, the middle one empty. The result
// has at least one element, which is why callers may read element 0 without a check.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        // For the last piece at is npos, and npos less start is still at least the length that
        // remains, so substr stops at the end of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The length test comes first so that the fixed positions below exist. "01:00:00;02" gives hours
// 1, frames 2 and drop frame set, because position 8 holds ';'.
Dv_Timecode Parse_Timecode(const std::string& text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || (text[8] != ':' && text[8] != ';'))
        Fail("time code must be HH:MM:SS:FF: " + text);
    Dv_Timecode tc;
    tc.Hours = static_cast<uint8_t>(Number(text.substr(0, 2)));
    tc.Minutes = static_cast<uint8_t>(Number(text.substr(3, 2)));
    tc.Seconds = static_cast<uint8_t>(Number(text.substr(6, 2)));
    tc.Frames = static_cast<uint8_t>(Number(text.substr(9, 2)));
    tc.Drop_Frame = text[8] == ';';
    return tc;
}

// "F=VALUE" or "F:CH:SEQ:DBN[-DBN]=VALUE".
struct Block_Range {
    // Matched against the 0-based number of the frame being written; an entry for a frame past the
    // end is simply not used.
    uint64_t Frame = 0;
    // First and Last are both included, so a single block has them equal.
    uint8_t Channel = 0, Dseq = 0, First = 0, Last = 0;
    // Stays text because the base depends on the option: hexadecimal for --sta and --audio-error,
    // decimal for --arb-at. It is converted when its frame is edited.
    std::string Value;
};

// Both ends are included: "5" gives {5, 5} and "3-7" gives {3, 7}. A reversed range is refused, so
// callers can rely on first <= last.
std::pair<unsigned long, unsigned long> Range(const std::string& text) {
    auto ends = Split(text, '-');
    if (ends.size() > 2) Fail("bad range: " + text);
    unsigned long first = Number(ends[0]);
    unsigned long last = ends.size() == 2 ? Number(ends[1]) : first;
    if (last < first) Fail("bad range: " + text);
    return {first, last};
}

// dbn_limit is one past the highest block number allowed. "2:0:3:10-12=F" gives frame 2, channel
// 0, sequence 3, blocks 10 to 12 and the value "F".
Block_Range Parse_Block_Range(const std::string& text, unsigned dbn_limit) {
    auto sides = Split(text, '=');
    if (sides.size() != 2) Fail("expected F:CH:SEQ:DBN=VALUE: " + text);
    auto fields = Split(sides[0], ':');
    if (fields.size() != 4) Fail("expected F:CH:SEQ:DBN=VALUE: " + text);
    Block_Range r;
    r.Frame = Number(fields[0]);
    r.Channel = static_cast<uint8_t>(Number(fields[1]));
    r.Dseq = static_cast<uint8_t>(Number(fields[2]));
    auto [first, last] = Range(fields[3]);
    // Testing last covers first too, since Range has made sure that first is not greater. Both are
    // still wide here and are narrowed to a byte only after the test.
    if (r.Channel > 3 || r.Dseq > 11 || last >= dbn_limit) Fail("block out of range: " + text);
    r.First = static_cast<uint8_t>(first);
    r.Last = static_cast<uint8_t>(last);
    r.Value = sides[1];
    return r;
}

} // namespace

int main(int argc, char** argv) {
    Dv_Stream_Options options;
    // Template for the whole stream: it describes frame 0, and Frame_At derives each later frame
    // from it.
    Dv_Frame first;
    uint64_t frames = 10;
    std::string output;
    // Time codes by the frame they start at. The sorted keys let edit find the nearest one at or
    // before a given frame.
    std::map<uint64_t, Dv_Timecode> timecode_anchors;
    std::vector<Block_Range> sta, audio_errors, arbs;
    std::vector<std::pair<uint64_t, std::pair<unsigned long, unsigned long>>> nulls;
    std::vector<uint64_t> rec_starts, rec_ends;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Takes the next argument and moves i past it, so the loop resumes at the following
        // option. Each branch may call it only once for each value it needs.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("missing value after " + option);
            return argv[++i];
        };
        if (option == "-o") {
            output = value();
        } else if (option == "--system") {
            std::string v = value();
            if (v == "525")
                options.System = Dv_System::System_525_60;
            else if (v == "625")
                options.System = Dv_System::System_625_50;
            else
                Fail("unknown system " + v);
        } else if (option == "--rate") {
            std::string v = value();
            if (v == "25")
                options.Rate = Dv_Rate::Rate_25;
            else if (v == "50")
                options.Rate = Dv_Rate::Rate_50;
            else if (v == "100")
                options.Rate = Dv_Rate::Rate_100;
            else
                Fail("unknown rate " + v);
        } else if (option == "--frames") {
            frames = Number(value());
        } else if (option == "--timecode") {
            first.Timecode = Parse_Timecode(value());
        } else if (option == "--date") {
            auto parts = Split(value(), '-');
            if (parts.size() != 3) Fail("date must be YYYY-MM-DD");
            first.Recorded_Date =
                Dv_Date{static_cast<uint16_t>(Number(parts[0])), static_cast<uint8_t>(Number(parts[1])),
                        static_cast<uint8_t>(Number(parts[2]))};
        } else if (option == "--time") {
            auto parts = Split(value(), ':');
            if (parts.size() != 3 && parts.size() != 4) Fail("time must be HH:MM:SS[:FF]");
            Dv_Time t;
            t.Hours = static_cast<uint8_t>(Number(parts[0]));
            t.Minutes = static_cast<uint8_t>(Number(parts[1]));
            t.Seconds = static_cast<uint8_t>(Number(parts[2]));
            if (parts.size() == 4) t.Frames = static_cast<uint8_t>(Number(parts[3]));
            first.Recorded_Time = t;
        } else if (option == "--aspect") {
            std::string v = value();
            if (v == "4:3")
                options.Disp = 0;
            else if (v == "16:9")
                options.Disp = 2;
            else
                Fail("unknown aspect " + v);
        } else if (option == "--audio") {
            std::string v = value();
            if (v == "none")
                options.Audio = false;
            else if (v == "48000" || v == "44100" || v == "32000")
                options.Sampling_Rate = static_cast<uint32_t>(Number(v));
            else
                Fail("unknown sampling rate " + v);
        } else if (option == "--bits") {
            unsigned long bits = Number(value());
            if (bits != 16 && bits != 12) Fail("bits must be 16 or 12");
            options.Bit_Depth = static_cast<uint8_t>(bits);
        } else if (option == "--lf-bit") {
            options.Lf_Bit = true;
        } else if (option == "--apt") {
            // Keeps the low three bits, so the value stays within 0 to 7.
            options.Apt = static_cast<uint8_t>(Number(value()) & 7);
        } else if (option == "--arb") {
            first.Arbitrary_Bits = static_cast<uint8_t>(Number(value()) & 0x0F);
        } else if (option == "--caption") {
            std::string v = value();
            if (v.size() != 8) Fail("caption must be 8 hexadecimal digits");
            std::array<uint8_t, 4> cc{};
            // Reads two hexadecimal digits a byte, in the order given: "9420942C" becomes 0x94,
            // 0x20, 0x94, 0x2C.
            for (size_t k = 0; k < 4; ++k)
                cc[k] = static_cast<uint8_t>(Number(v.substr(2 * k, 2), 16));
            first.Caption = cc;
        } else if (option == "--no-tracks") {
            options.Track_Numbers = false;
        } else if (option == "--timecode-at") {
            auto sides = Split(value(), '=');
            if (sides.size() != 2) Fail("expected F=HH:MM:SS:FF");
            // Assignment through the index means that a second --timecode-at for the same frame
            // replaces the first.
            timecode_anchors[Number(sides[0])] = Parse_Timecode(sides[1]);
        } else if (option == "--sta") {
            sta.push_back(Parse_Block_Range(value(), 135));
        } else if (option == "--audio-error") {
            audio_errors.push_back(Parse_Block_Range(value(), 9));
        } else if (option == "--arb-at") {
            arbs.push_back(Parse_Block_Range(value(), 135));
        } else if (option == "--null") {
            auto fields = Split(value(), ':');
            if (fields.size() != 2) Fail("expected F:B[-B]");
            // Block positions are not checked here, because the number of blocks in a frame comes
            // from the writer, which exists only once all options are read; edit clips them.
            nulls.push_back({Number(fields[0]), Range(fields[1])});
        } else if (option == "--rec-start") {
            rec_starts.push_back(Number(value()));
        } else if (option == "--rec-end") {
            rec_ends.push_back(Number(value()));
        } else {
            Fail("unknown option " + option);
        }
    }
    if (output.empty()) Fail("no output file (-o)");

    Dv_Writer writer(options);
    // emplace leaves an existing key alone, so --timecode-at 0=... wins over --timecode whichever
    // comes first.
    if (first.Timecode) timecode_anchors.emplace(0, *first.Timecode);

    // Calls set once for each block that the entries for frame n cover, in command-line order. As
    // the setters below assign, a later entry overrides an earlier one where they overlap.
    auto apply = [](const std::vector<Block_Range>& ranges, uint64_t n, auto&& set) {
        for (const auto& r : ranges)
            if (r.Frame == n)
                for (unsigned dbn = r.First; dbn <= r.Last; ++dbn)
                    set(Dv_Block_Key{r.Channel, r.Dseq, static_cast<uint8_t>(dbn)}, r.Value);
    };

    auto edit = [&](uint64_t n, Dv_Frame& frame) {
        // upper_bound finds the first anchor after n, so the one before it is the latest at or
        // before n. With anchors at 0 and 5, frame 7 goes back to 5 and counts on by 2. If there
        // is none, the frame keeps the time code it came with.
        auto anchor = timecode_anchors.upper_bound(n);
        if (anchor != timecode_anchors.begin()) {
            --anchor;
            // A blank frame carrying just the anchor; only the time code of the counted result is
            // copied, so the recorded date and time still count from frame 0.
            Dv_Frame from;
            from.Timecode = anchor->second;
            frame.Timecode = writer.Frame_At(from, n - anchor->first).Timecode;
        }
        apply(sta, n, [&](Dv_Block_Key key, const std::string& v) {
            frame.Sta_At[key] = static_cast<uint8_t>(Number(v, 16) & 0x0F);
        });
        apply(audio_errors, n, [&](Dv_Block_Key key, const std::string& v) {
            frame.Audio_Sample_At[key] = static_cast<uint16_t>(Number(v, 16));
        });
        apply(arbs, n, [&](Dv_Block_Key key, const std::string& v) {
            frame.Arbitrary_Bits_At[key] = static_cast<uint8_t>(Number(v) & 0x0F);
        });
        // The test against Blocks_Per_Frame drops positions past the frame and also ends the loop
        // when the upper end is very large.
        for (const auto& [f, range] : nulls)
            if (f == n)
                for (unsigned long b = range.first; b <= range.second && b < writer.Blocks_Per_Frame(); ++b)
                    frame.Null_Blocks.insert(b);
        // Or-ing over the whole list lets the option be repeated, and a frame may carry both
        // marks.
        for (uint64_t f : rec_starts)
            frame.Rec_Start = frame.Rec_Start || f == n;
        for (uint64_t f : rec_ends)
            frame.Rec_End = frame.Rec_End || f == n;
    };

    FILE* file = std::fopen(output.c_str(), "wb");
    if (!file) {
        std::perror(output.c_str());
        return 1;
    }
    // One frame at a time, so that long samples need no more memory than a frame.
    bool ok = true;
    // Lives outside the loop and is cleared for each frame, so its memory is used again.
    std::vector<uint8_t> data;
    for (uint64_t n = 0; n < frames && ok; ++n) {
        Dv_Frame frame = writer.Frame_At(first, n);
        // Comes after Frame_At, so that the options for single frames override the values counted
        // on from the template.
        edit(n, frame);
        data.clear();
        writer.Write_Frame(data, frame, n);
        ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    }
    // fclose stands first so that it runs even after a failed write. Its own result counts as
    // well, since buffered data may only reach the disk at this point.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::perror(output.c_str());
        return 1;
    }
    return 0;
}
