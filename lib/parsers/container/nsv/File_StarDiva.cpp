// StarDiva time-line data: a big-endian signature and size, the lines' "HH:MM:SS" times, a column of 4-bit 9s,
// the lines' millisecond offsets (16-bit or 32-bit little-endian; absent in the compact form), the 4-bit line
// kinds, the agenda and sequence-mark texts, the speaker texts behind a column of per-line values of a width the
// block does not state, a stats record and a footer; the last 1024 bytes of the block are the file data record.
#include "parsers/container/nsv/File_StarDiva.h"

#include "Smpte_Timecode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint32_t Signature = 0x4A4C1A00;
constexpr std::uint64_t Block_Size = 307200;
// Block_Size less 1024: 307200 - 1024 = 306176.
constexpr std::uint64_t File_Data_Offset = 306176;
// This limit lies 7168 bytes below File_Data_Offset, so an accepted time line in a full-size block
// ends before the file data record.
constexpr std::uint32_t Time_Line_Size_Max = 299008;
constexpr std::int32_t Two_Days_Ms = 172800000; // negative offsets count back from 48 hours
constexpr char Stats_Text[] = "metadata[time:S,offset:I,typ:I,data:S,speaker:S]";
// Leaves out the terminating zero that sizeof counts, giving 48. With the two bytes before the
// text and the three or four after it, this makes the stats record 53 or 54 bytes long.
constexpr std::uint64_t Stats_Text_Size = sizeof(Stats_Text) - 1;

bool Is_Digit_Up_To(char c, char last) {
    return c >= '0' && c <= last;
}

// HH:MM:SS with each digit within its range ([0-2][0-9]:[0-5][0-9]:[0-5][0-9]).
bool Is_Time_Text(const std::uint8_t* p) {
    // The caller must guarantee eight readable bytes. The digits are checked one by one and not as
    // numbers, so "29:59:59" passes.
    const char* t = reinterpret_cast<const char*>(p);
    return Is_Digit_Up_To(t[0], '2') && Is_Digit_Up_To(t[1], '9') && t[2] == ':' && Is_Digit_Up_To(t[3], '5') &&
           Is_Digit_Up_To(t[4], '9') && t[5] == ':' && Is_Digit_Up_To(t[6], '5') && Is_Digit_Up_To(t[7], '9');
}

// Trace information of each line kind.
constexpr const char* Line_Kind_Infos[16] = {nullptr,  "Agenda", "Agenda", "Speaker", nullptr, nullptr,
                                             nullptr,  nullptr,  nullptr,  nullptr,   nullptr, nullptr,
                                             "Agenda", "Seq",    nullptr,  nullptr};

// The millisecond offset is passed as a frame count together with 999. Fill_Chapters uses the
// result as the field name of a chapter.
std::string Time_Code_Text(std::int32_t milliseconds) {
    return vosk::Smpte_Timecode::Construct_From_Frame_Count_Signed(milliseconds, 999,
                                                                   vosk::Smpte_Timecode::Flag_Fraction_Form)
        .Format_Text();
}

// Takes off one space at most; the test for empty is needed because back() on an empty string is
// undefined.
void Remove_Trailing_Space(std::string& text) {
    if (!text.empty() && text.back() == ' ') text.pop_back();
}

} // namespace

// One entry of the time line, filled in stages by Parse_Time_Line: Time creates the line, then
// come the offset, the kind flags and the texts. The columns hold no line numbers, so the index in
// the vector is what ties a value to its line.
struct File_StarDiva::Line {
    std::string Time;
    // Milliseconds, not negative once read. It stays 0 in the compact form, which stores no
    // offsets.
    std::int32_t Offset = 0;
    // At most one of the two flags is set per line. They are handed to read_texts as member
    // pointers to select the lines that own a text.
    bool Is_Text = false;
    bool Is_Speaker = false;
    std::string Text;
    std::string Speaker;
};

File_StarDiva::File_StarDiva() {
    Parser_Label = "StarDiva";
}

// Rewrites "DD.MM.YYYY HH:MM:SS" in place with the year first: "05.03.2011 14:20:00" becomes
// "2011-03-05 14:20:00".
void File_StarDiva::Normalize_Date_Text(std::string& text) {
    // Zero padding goes first because the length test below needs the bare text. A field of zeroes
    // ends up empty, which Parse_File_Data takes as no date.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // Length and separators are tested, the digits are not. A text of another shape is kept
    // without its trailing zeroes.
    if (text.size() != 19 || text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return;
    // substr(10) starts at the space, so the separator and the time are carried over together.
    text = text.substr(6, 4) + '-' + text.substr(3, 2) + '-' + text.substr(0, 2) + text.substr(10);
}

// count 4-bit values, least significant half of each byte first, read from the position; an odd count is
// followed by a 4-bit "Padding" (kept as the last value of out). false when the bytes run past limit.
bool File_StarDiva::Read_Nibbles(std::uint64_t count, std::uint64_t limit, const char* name,
                                 std::vector<std::uint8_t>& out, const char* const* infos) {
    // Rounded up to whole bytes: 5 values take 3 bytes, and the sixth half is the padding.
    const std::uint64_t bytes = (count + 1) / 2;
    // The first test keeps the unsigned subtraction from wrapping. It also catches a stats offset
    // below 8, since the times column starts there.
    if (Element_Read_Offset > limit || bytes > limit - Element_Read_Offset) return false;
    // Taken once before the loop, because p[k / 2] counts from the start of the column while
    // Element_Read_Offset moves on.
    const std::uint8_t* p = Getter_Position();
    out.clear();
    for (std::uint64_t k = 0; k < bytes * 2; ++k) {
        // A byte 0x21 yields 1 and then 2.
        const std::uint8_t value = k % 2 == 0 ? p[k / 2] & 0x0F : p[k / 2] >> 4;
        out.push_back(value);
        if (Trace_Active) {
            Trace_Field_Add_UInt8(k < count ? name : "Padding", value, 4);
            if (infos && k < count && infos[value]) Trace_FieldInfo_Add_Text(infos[value]);
        }
        // Moves on after the upper half, so both halves of a byte are traced at the same offset
        // and the column ends on a byte boundary.
        if (k % 2 == 1) ++Element_Read_Offset;
    }
    return true;
}

// Checks the signature, then lets Parse_Time_Line read the lines and Parse_File_Data the record
// behind them. A wrong signature rejects the parser; damage after that leaves it accepted, with
// the Menu stream already created.
void File_StarDiva::Parse_Whole_Buffer() {
    // The inner min keeps the subtraction from wrapping when the cursor is past the buffered data.
    const std::uint64_t size = std::min(Element_Data_Size, Buffer_Length - std::min(Buffer_Cursor, Buffer_Length));
    std::uint32_t signature = 0;
    Read_UInt32_BE(signature, "Always 0x4A4C1A00");
    if (signature != Signature) {
        Element_Read_Offset = size;
        Reject_Parser();
        return;
    }
    Accept_Parser();
    Create_Stream(StreamKind::Menu);
    Fill_Field_By_Name(StreamKind::Menu, 0, "Format", u"StarDiva");

    // Parse_Time_Line returns false from inside open elements without closing them, so the depth
    // is noted here and restored after a failure.
    const std::uint64_t depth = Element_Depth;
    std::vector<Line> lines;
    bool unterminated = false;
    std::uint64_t data_end = 0;
    if (!Parse_Time_Line(lines, unterminated, data_end)) {
        while (Element_Depth > depth)
            Pop_Element();
        // An unterminated text has already been reported through Mark_Data_Untrusted, so no
        // "Errors" field is added for it.
        if (unterminated) return;
        if (Element_Read_Offset < size) Skip_Bytes(size - Element_Read_Offset, "Unknown");
        Element_Read_Offset = size;
        Fill_Field_By_Name_Text(StreamKind::Menu, 0, "Errors", "StarDiva metadata");
        return;
    }
    // data_end is the position of the zero that ends the last text read.
    Parse_File_Data(data_end);
    Element_Read_Offset = size;
}

// Reads the block out of order: the size leads to the footer at the end, the footer to the stats
// record, and the stats offset then bounds the columns read from offset 8 onwards. Chapters are
// filled as the last step, so a block that fails a check gets none.
bool File_StarDiva::Parse_Time_Line(std::vector<Line>& lines, bool& unterminated, std::uint64_t& data_end) {
    const std::uint64_t size = std::min(Element_Data_Size, Buffer_Length - std::min(Buffer_Cursor, Buffer_Length));
    const std::uint8_t* block = Buffer_Data + Buffer_Cursor;

    Push_Element_Named("StarDiva time line data");
    Push_Element_Named("Header");
    std::uint32_t total = 0;
    Read_UInt32_BE(total, "Time line data total size");
    Pop_Element();
    // 16 bytes are the footer itself. Holding total within size keeps the direct reads through
    // block, which stay below total, inside the buffered data.
    if (total < 16 || total > Time_Line_Size_Max || total > size) return false;

    // Footer: 0x80000000, its own offset, 0x80000000 + the stats length, the stats offset.
    Element_Read_Offset = total - 16;
    Push_Element_Named("Footer");
    std::uint32_t marker = 0, footer = 0, length_code = 0, stats = 0;
    Read_UInt32_BE(marker, "0x80000000");
    Read_UInt32_BE(footer, "Offset to footer");
    Read_UInt32_BE(length_code, "0x80000000 + diff of offset?");
    Read_UInt32_BE(stats, "Offset to stats?");
    Pop_Element();
    const std::uint32_t stats_length = length_code & 0x7FFFFFFF;
    // The footer has to agree with itself. With a total of 1000, the footer is at 984; a length
    // code of 0x80000035 means 53 bytes, so the stats offset must be 931.
    if (marker != 0x80000000 || footer != total - 16 || stats >= footer || !(length_code & 0x80000000) ||
        stats_length != footer - stats || (stats_length != 53 && stats_length != 54))
        return false;

    Element_Read_Offset = stats;
    Push_Element_Named("Stats?");
    std::uint8_t b80 = 0, bb0 = 0, b81 = 0, u1 = 0, u2 = 0;
    Read_UInt8(b80, "0x80");
    Read_UInt8(bb0, "0xB0");
    // Compared before the skip, because the text is read at the current position. The verdict
    // waits until the whole record has been traced.
    const bool text_matches = std::memcmp(Getter_Position(), Stats_Text, Stats_Text_Size) == 0;
    Skip_Bytes(Stats_Text_Size, "metadata string");
    Read_UInt8(b81, "0x81");
    Read_UInt8(u1, "Unknown");
    Read_UInt8(u2, "Unknown");
    if (stats_length == 54) Skip_UInt8("Unknown");
    Pop_Element();
    if (b80 != 0x80 || bb0 != 0xB0 || b81 != 0x81 || !text_matches) return false;
    // This pair of bytes in a 53-byte record marks the form without offsets, where five zero bytes
    // stand before and after the line kinds.
    const bool compact = stats_length == 53 && u1 == 0x91 && u2 == 0xB1;

    // Times: "HH:MM:SS" and a zero byte per line, up to the column of 9s.
    Element_Read_Offset = 8;
    Push_Element_Named("Times");
    // The number of lines is not stored; the column of 9s ends the list. It starts with 0x99 for
    // two or more lines and with 0x09 for a single one, whose upper half is padding. Neither value
    // can begin a time text.
    while (Element_Read_Offset < stats && block[Element_Read_Offset] != 0x99 && block[Element_Read_Offset] != 0x09) {
        // The length test comes first so that the zero at index 8 is looked up before the stats
        // record.
        if (stats - Element_Read_Offset <= 8 || block[Element_Read_Offset + 8] != 0 ||
            !Is_Time_Text(block + Element_Read_Offset))
            return false;
        Line line;
        Read_Bytes_AsString(8, line.Time, "Time");
        ++Element_Read_Offset;
        lines.push_back(std::move(line));
    }
    const std::uint64_t count = lines.size();
    if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(count) + " lines");
    Pop_Element();

    std::vector<std::uint8_t> nibbles;
    Push_Element_Named("Always 9 - 4 bits per line");
    if (!Read_Nibbles(count, stats, "9", nibbles)) return false;
    // nibbles has one value more than count when count is odd; that padding must be 0.
    for (std::uint64_t k = 0; k < nibbles.size(); ++k)
        if (nibbles[k] != (k < count ? 9 : 0)) return false;
    Pop_Element();

    std::uint64_t zeroes = 0;
    if (compact) {
        Read_UInt40_BE(zeroes, "0x0000000000");
        if (zeroes != 0 || !Is_Element_Usable()) return false;
    } else {
        // The width of the offsets is not stored: a width whose values do not decrease is taken.
        const auto ascending = [&](std::uint64_t width, std::uint64_t n) {
            if (Element_Read_Offset > stats || n * width > stats - Element_Read_Offset) return false;
            const std::uint8_t* p = block + Element_Read_Offset;
            std::uint32_t previous = 0;
            for (std::uint64_t k = 0; k < n; ++k, p += width) {
                const std::uint32_t value = width == 2 ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
                                                       : std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                                             std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
                if (k != 0 && value < previous) return false;
                previous = value;
            }
            return true;
        };
        std::uint64_t score = 0;
        if (count > 2) {
            const bool two = ascending(2, count);
            // When the 16-bit reading has failed and there are more than 8 lines, the first 8
            // values decide, so a decrease further on does not rule out 32 bits.
            const bool four = ascending(4, !two && count > 8 ? 8 : count);
            // The weights are the widths themselves: 2 or 4 names the one width that fits, 6 means
            // both fit, and 0 neither.
            score = (two ? 2 : 0) + (four ? 4 : 0);
        }
        std::uint64_t width = score;
        // With up to two lines, or with both widths possible, the order proves nothing. 32 bits
        // are assumed unless the stats are 53 bytes long and the first four bytes are not all
        // zero: 16-bit offsets 0, 5, 9 start with 00 00 05 00 and give width 2.
        if (count <= 2 || score == 6) {
            width = 4;
            if (stats_length == 53 && stats - Element_Read_Offset >= 4 &&
                std::memcmp(block + Element_Read_Offset, "\0\0\0\0", 4) != 0)
                width = 2;
        }
        if (width == 0) return false;
        // Needed although ascending checks the space: it may have looked at 8 values, or was not
        // called for up to two lines.
        if (count * width > stats - Element_Read_Offset) return false;
        Push_Element_Named("Offsets");
        for (Line& line : lines) {
            if (width == 4) {
                std::uint32_t value = 0;
                Read_UInt32_LE(value, "Offset");
                line.Offset = static_cast<std::int32_t>(value);
            } else {
                std::uint16_t value = 0;
                Read_UInt16_LE(value, "Offset");
                line.Offset = static_cast<std::int16_t>(value);
            }
            // A stored 16-bit 0xFC18 is -1000 and becomes 172799000, one second before 48 hours.
            if (line.Offset < 0) line.Offset += Two_Days_Ms;
        }
        Pop_Element();
    }

    // Line kinds.
    Push_Element_Named("Flags");
    if (!Read_Nibbles(count, stats, "Flags", nibbles, Line_Kind_Infos)) return false;
    std::array<std::uint64_t, 16> kinds{};
    std::vector<std::uint64_t> sequence_marks;
    std::uint64_t texts = 0, speakers = 0;
    // Runs to count and not to nibbles.size(), which may include the padding. A kind outside the
    // five accepted ones fails the whole block, because it would be unknown whether the line owns
    // a text.
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint8_t kind = nibbles[k];
        ++kinds[kind];
        if (kind == 3) {
            lines[k].Is_Speaker = true;
            ++speakers;
        } else if (kind == 1 || kind == 2 || kind == 12 || kind == 13) {
            lines[k].Is_Text = true;
            ++texts;
            // Indexes are added in rising order, which Fill_Chapters relies on.
            if (kind == 13) sequence_marks.push_back(k);
        } else {
            return false;
        }
    }
    if (Trace_Active) {
        Trace_ElementInfo_Add_UInt64(texts, " seq+agendas");
        Trace_ElementInfo_Add_UInt64(speakers, " speakers");
        for (std::size_t kind = 0; kind < kinds.size(); ++kind)
            if (kinds[kind] != 0) Trace_ElementInfo_Add_UInt64(kinds[kind], (" Value " + std::to_string(kind)).c_str());
    }
    Pop_Element();
    if (compact) {
        Read_UInt40_BE(zeroes, "0x0000000000");
        if (zeroes != 0 || !Is_Element_Usable()) return false;
    }

    // The zero-terminated texts of the lines of one kind, each ending before the stats.
    const auto read_texts = [&](const char* element, bool Line::*of_kind, std::string Line::*text, const char* name,
                                const char* unterminated_message) {
        Push_Element_Named(element);
        for (Line& line : lines) {
            if (!(line.*of_kind)) continue;
            // The offset is tested first because the length passed to memchr would otherwise wrap.
            const void* nul = Element_Read_Offset < stats
                                  ? std::memchr(block + Element_Read_Offset, 0, stats - Element_Read_Offset)
                                  : nullptr;
            if (!nul) {
                Mark_Data_Untrusted(unterminated_message);
                // Lets Parse_Whole_Buffer tell this case from the other failures.
                unterminated = true;
                return false;
            }
            const auto end = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(nul) - block);
            Read_Bytes_AsString(end - Element_Read_Offset, line.*text, name);
            // Set before the terminator is stepped over, so it points at that zero.
            data_end = Element_Read_Offset;
            ++Element_Read_Offset;
        }
        Pop_Element();
        return true;
    };
    if (!read_texts("Seqs + Agendas", &Line::Is_Text, &Line::Text, "Seq + Agenda", "Unterminated agenda")) return false;

    if (speakers != 0) {
        // The column before the speaker texts: 2 bytes, 1 byte or 4 bits per line, tested from wide to narrow.
        struct Candidate {
            // Doubled so that 4 bits can be held as the whole number 1.
            std::uint64_t Width2; // twice the width in bytes
            std::uint64_t Start;
            std::uint64_t Shortest;
        };
        std::vector<Candidate> record;
        const std::uint64_t texts_end = Element_Read_Offset;
        for (const std::uint64_t width2 : {4u, 2u, 1u}) {
            // For 5 lines the column takes 10, 5 or 3 bytes.
            const std::uint64_t column = (count * width2 + 1) / 2;
            if (column > total - std::min<std::uint64_t>(texts_end, total)) continue;
            const std::uint64_t start = texts_end + column;
            std::uint64_t p = start, found = 0, shortest = ~std::uint64_t(0);
            bool valid = true;
            // A width stays possible if it is followed by one non-empty, zero-terminated run for
            // each speaker line, with no byte below 0x20. Bytes from 0x80 up pass, so texts beyond
            // ASCII do not fail.
            while (valid && found < speakers) {
                const std::uint64_t begin = p;
                while (p < total && block[p] >= 0x20)
                    ++p;
                if (p >= total || block[p] != 0 || p == begin) {
                    valid = false;
                    break;
                }
                shortest = std::min(shortest, p - begin);
                ++found;
                ++p;
            }
            if (!valid) continue;
            // A narrower column starts its texts earlier. If the bytes up to the wider candidate's
            // start are all printable, that candidate merely began inside the same first text and
            // is dropped. With 5 lines, starts at +10 and +5 and letters in between, the one at
            // +10 goes.
            if (!record.empty()) {
                const std::uint64_t other = record.back().Start;
                bool printable = true;
                for (std::uint64_t q = start; q < other && printable; ++q)
                    printable = block[q] >= 0x20;
                if (printable) record.pop_back();
            }
            record.push_back({width2, start, shortest});
        }
        if (record.empty()) return false;
        const Candidate* chosen = &record.front();
        if (record.size() > 1) {
            // m and big are the smallest and largest of the candidates' shortest text lengths. A
            // one-character text hints at a column byte taken for a name, so such candidates are
            // passed over if others exist.
            std::uint64_t m = ~std::uint64_t(0), big = 0;
            for (const Candidate& c : record) {
                m = std::min(m, c.Shortest);
                big = std::max(big, c.Shortest);
            }
            chosen = nullptr;
            if (m == 1 && big > 1) {
                for (const Candidate& c : record) {
                    if (c.Shortest == 1) continue;
                    // Two candidates left means no decision: lengths 1 and 6 select the second,
                    // while 1, 6 and 8 fail the block.
                    if (chosen) return false;
                    chosen = &c;
                }
            } else if (record.back().Shortest == big) {
                chosen = &record.back();
            }
            if (!chosen) return false;
        }
        // Reading the column in the chosen width brings the offset to the candidate's Start, where
        // read_texts continues.
        const std::uint64_t width2 = chosen->Width2;
        Push_Element_Named(width2 == 4   ? "Unknown - 2 bytes per line"
                           : width2 == 2 ? "Unknown - 1 byte per line"
                                         : "Unknown - 4 bits per line");
        if (width2 == 1) {
            if (!Read_Nibbles(count, stats, "Unknown", nibbles)) return false;
        } else {
            for (std::uint64_t k = 0; k < count; ++k) {
                if (width2 == 4)
                    Skip_UInt16_LE("Unknown");
                else
                    Skip_UInt8("Unknown");
            }
            if (!Is_Element_Usable()) return false;
        }
        Pop_Element();
        if (!read_texts("Speakers", &Line::Is_Speaker, &Line::Speaker, "Speaker", "Unterminated speaker")) return false;
    }

    if (Element_Read_Offset < stats) {
        Push_Element_Named("Unknown");
        Skip_Bytes(stats - Element_Read_Offset, "Unknown");
        Pop_Element();
    }

    Fill_Chapters(lines, sequence_marks);
    Pop_Element();
    return true;
}

// Turns each line with a text or speaker into a Menu field named by its offset, with the clock
// time in the value. Lines with neither add nothing.
void File_StarDiva::Fill_Chapters(const std::vector<Line>& lines, const std::vector<std::uint64_t>& sequence_marks) {
    // The count is taken before the chapters are added and again after them for Chapters_Pos_End,
    // so both calls must stay around the loop.
    Fill_Field_By_Name_UInt64(StreamKind::Menu, 0, "Chapters_Pos_Begin", Count_Streams(StreamKind::Menu, 0), 10, true);
    std::size_t next_mark = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::string text = line.Text;
        // One cursor is enough because the marks are in line order.
        if (next_mark < sequence_marks.size() && sequence_marks[next_mark] == i) {
            ++next_mark;
            const std::size_t space = text.find(' ');
            // Drops the first word of a mark but keeps the space, which the next test needs: "12 :
            // Budget" becomes " : Budget" and then " Budget". A mark without a space is kept
            // whole.
            if (space != std::string::npos) text.erase(0, space);
            if (text.size() > 2 && text.compare(0, 2, " :") == 0) text.erase(0, 2);
        }
        const std::string name = Time_Code_Text(line.Offset);
        bool pair = false;
        if (!text.empty()) {
            std::string value;
            if (text == "Pause on") {
                // "Pause on" directly followed by "Pause off" becomes one chapter, such as
                // "10:00:00 - Pause - 10:15:00". An unpaired "Pause off" is written like any other
                // text.
                pair = i + 1 < lines.size() && lines[i + 1].Text == "Pause off" && line.Speaker.empty();
                const std::size_t k = pair ? i + 1 : i;
                // k is the last line of the pause; a speaker on the line after it puts "+ " in
                // front of the value.
                if (k + 1 < lines.size() && !lines[k + 1].Speaker.empty()) value = "+ ";
                value += line.Time + " - Pause";
                if (pair) value += " - " + lines[i + 1].Time;
            } else {
                value = line.Time + " - " + text;
            }
            Remove_Trailing_Space(value);
            Fill_Field_By_Name(StreamKind::Menu, 0, name.c_str(), vosk::WideString().Decode_Utf8(value));
        }
        if (!line.Speaker.empty()) {
            std::string speaker = line.Speaker;
            Remove_Trailing_Space(speaker);
            Fill_Field_By_Name(StreamKind::Menu, 0, name.c_str(),
                               vosk::WideString().Decode_Utf8("+ " + line.Time + " - " + speaker));
        }
        // The "Pause off" line is already part of the merged chapter.
        if (pair) ++i;
    }
    Fill_Field_By_Name_UInt64(StreamKind::Menu, 0, "Chapters_Pos_End", Count_Streams(StreamKind::Menu, 0), 10, true);
}

void File_StarDiva::Parse_File_Data(std::uint64_t from) {
    const std::uint64_t size = std::min(Element_Data_Size, Buffer_Length - std::min(Buffer_Cursor, Buffer_Length));
    Element_Read_Offset = from;
    // In a full-size block the record has a fixed place, so everything between the last text and
    // offset 306176 is skipped.
    if (size == Block_Size && Element_Read_Offset < File_Data_Offset)
        Skip_Bytes(File_Data_Offset - Element_Read_Offset, "Zeroes");
    // The fixed fields below take 576 bytes, so with 1024 present they cannot run past the end.
    if (size < Element_Read_Offset || size - Element_Read_Offset < 1024) return;

    Push_Element_Named("StarDiva file data");
    std::string meeting, commission, room, begin, end, file_name;
    Read_Bytes_AsString(81, meeting, "Meeting");
    Read_Bytes_AsString(81, commission, "Commission");
    Read_Bytes_AsString(81, room, "Room");
    for (int k = 0; k < 3; ++k)
        Skip_UInt32_LE("Unknown");
    Read_Bytes_AsString(19, begin, "Begin");
    Skip_Bytes(6, "Zeroes");
    Read_Bytes_AsString(19, end, "End");
    Skip_Bytes(5, "Zeroes");
    for (int k = 0; k < 4; ++k)
        Skip_UInt32_LE("Unknown");
    Read_Bytes_AsString(256, file_name, "File name");

    for (const auto& [name, text] :
         {std::pair<const char*, const std::string&>{"Meeting", meeting}, {"Commission", commission}, {"Room", room}})
        if (text[0] != '\0') Fill_Field_By_Name_Text(StreamKind::General, 0, name, text.c_str());
    Normalize_Date_Text(begin);
    Normalize_Date_Text(end);
    // A missing end, or one equal to the begin, gives a single date and not a range.
    const std::string recorded = end.empty() || end == begin ? begin : begin + " - " + end;
    if (!recorded.empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", vosk::WideString().Decode_Utf8(recorded));

    // The rest is traced only: runs of printable characters as texts, other non-zero bytes one by one.
    if (Trace_Active) {
        const std::uint8_t* block = Buffer_Data + Buffer_Cursor;
        while (Element_Read_Offset < size) {
            const std::uint8_t c = block[Element_Read_Offset];
            if (c == 0) {
                ++Element_Read_Offset;
            } else if (c < 0x20 || c > 0x7E) {
                Skip_UInt8("Unknown");
            } else {
                std::uint64_t run = 0;
                while (Element_Read_Offset + run < size && block[Element_Read_Offset + run] >= 0x20 &&
                       block[Element_Read_Offset + run] <= 0x7E)
                    ++run;
                std::string text;
                Read_Bytes_AsString(run, text, "Unknown");
                if (Element_Read_Offset < size) ++Element_Read_Offset;
            }
        }
    }
    // Without a trace the loop above does not run, so the rest of the record is passed over here.
    Element_Read_Offset = size;
    Pop_Element();
}

} // namespace orbicle
