// The maker and product text operations of Encoded_Fields and the model lookups, and the pass that applies them to
// the writing application, library and device fields of a General stream.
#include "framework/Encoded_Fields.h"

#include "framework/Completion_Steps.h"
#include "framework/Field_Rows.h"

#include <array>
#include <string>
#include <vector>

namespace orbicle {

namespace {

using Text_View = std::u16string_view;

// Only a to z change; accented and other non-ASCII letters pass through as they are. One unit in
// gives one unit out, and the callers count on that: they search the upper-cased copy and cut the
// original text at the same index.
char16_t Upper_Ascii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The text upper-cased with the ASCII mapping (the same length, unit for unit).
std::u16string Upper(Text_View text) {
    std::u16string upper(text);
    for (char16_t& c : upper)
        c = Upper_Ascii(c);
    return upper;
}

bool Is_Blank(char16_t c) {
    // Form feed and the no-break space are not in the set, so trimming leaves them in place.
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\r' || c == u'\n';
}

// Whether a text equals, begins or ends with an ASCII word.
bool Equals(Text_View text, std::string_view word) {
    // The comparison is exact, case included. Callers that want to ignore case pass a text already
    // put through Upper and a word written in capitals.
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (text[i] != static_cast<unsigned char>(word[i])) return false;
    return true;
}
bool Begins(Text_View text, std::string_view word) {
    return text.size() >= word.size() && Equals(text.substr(0, word.size()), word);
}
bool Ends(Text_View text, std::string_view word) {
    // The size test has to come first: without it the subtraction would wrap for a text shorter
    // than the word, and substr would throw.
    return text.size() >= word.size() && Equals(text.substr(text.size() - word.size()), word);
}

// Each byte becomes one character, with no UTF-8 decoding, so the table values passed here have to
// be ASCII. The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended.
vosk::WideString From_Ascii(std::string_view text) {
    vosk::WideString wide;
    wide.reserve(text.size());
    for (char c : text)
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// The maker's usual name for an upper-cased maker text, when the alias map has it.
bool Find_Alias(Text_View upper, vosk::WideString& value) {
    // Answers false and leaves value untouched when there is no alias. A true answer can come with
    // an empty value: the key is listed with nothing after its ";", and Normalize_Maker then
    // clears the field.
    std::string key;
    key.reserve(upper.size());
    for (char16_t c : upper) {
        if (c >= 0x80) return false; // the keys are ASCII
        key += static_cast<char>(c);
    }
    std::string_view found;
    if (!Find_Key_Value(Maker_Alias_Map, key, false, found)) return false;
    value = From_Ascii(found);
    return true;
}

// The row of a table whose maker is exactly the company text.
const Maker_Model_Row* Find_Row(const Maker_Model_Row* rows, std::size_t count, const vosk::WideString& company) {
    // The match is case-sensitive on the UTF-8 text, so a lookup succeeds once the company field
    // holds the table's own spelling; the pass normalizes the makers before it looks up phones.
    // The pointer leads into the table itself, and null means that the maker has no row.
    const std::string maker = company.Encode_Utf8();
    for (std::size_t i = 0; i < count; ++i)
        if (maker == rows[i].Maker) return &rows[i];
    return nullptr;
}

// A key searched in a phone row, Samsung codes shortened one character at a time down to 6 characters.
bool Find_Phone_Key(const Maker_Model_Row& row, std::string key, std::string_view& name) {
    // The key is a copy, so the caller keeps its full code. "SM-G960F" is tried as "SM-G960F",
    // "SM-G960" and "SM-G96"; at 6 characters the search gives up. A regional ending thus still
    // finds the entry of the base model, while the lower bound stops a very short code from
    // matching something unrelated.
    const bool shorten = std::string_view(row.Maker) == "Samsung";
    for (;;) {
        if (Find_Key_Value(row.Models, key, false, name)) return true;
        if (!shorten || key.size() < 7) return false;
        key.pop_back();
    }
}

// A text being cleaned, kept apart from the field while the rules run: the field stores what each rule leaves,
// trimmed of blanks at both ends, so the last result stored is the one that counts. The rules that remove an
// inner word keep, per word, the range where it may start, so that a text made of thousands of such words is not
// searched again from its start after each removal.
class Clean_State {
public:
    // The position in this list is the word's number in Ranges, and it is also the priority:
    // Clean_Text removes the first listed word that it finds, not the leftmost one in the text.
    static constexpr std::array<std::string_view, 5> Inner_Words = {"(R)", " DIGITAL CAMERA", " Digital Camera",
                                                                    " Series", " series"};

    explicit Clean_State(const vosk::WideString& text) : Buffer(text), End(text.size()) {
        Trim();
        for (std::size_t i = Begin; i < End; ++i)
            if (!Is_Zero_Dot_Space(Buffer[i])) ++Others;
        Reset_Ranges();
    }

    // The view points into Buffer and covers Begin up to End. Take it again after a change, since
    // the removals move these bounds or shift the characters.
    Text_View View() const { return Text_View(Buffer).substr(Begin, End - Begin); }
    bool Only_Zero_Dot_Space() const { return Others == 0; }

    // The caller has checked that count characters are there. Counting comes before Begin moves
    // because it reads the characters that leave, and the ranges shift by the same count because
    // they are measured from Begin.
    void Remove_Front(std::size_t count) {
        Count_Removed(Begin, Begin + count);
        Begin += count;
        Shift_Ranges(count);
        Trim();
    }
    void Remove_Ends() {
        // Needs at least two characters, or the first and the last would be the same one;
        // Clean_Text leaves its loop below that size. A text of just two brackets becomes empty.
        Count_Removed(Begin, Begin + 1);
        Count_Removed(End - 1, End);
        ++Begin;
        --End;
        Shift_Ranges(1);
        Trim();
    }
    // Writes over the first characters without changing their count (a maker's own spelling).
    void Overwrite_Front(std::string_view text) {
        // The new text must fit in the view. Ranges and the count of other characters are not
        // touched, which holds as long as letters replace letters and spaces stay where they were.
        for (std::size_t i = 0; i < text.size(); ++i)
            Buffer[Begin + i] = static_cast<unsigned char>(text[i]);
    }
    void Set(const vosk::WideString& text) {
        Buffer = text;
        Begin = 0;
        End = text.size();
        Others = 0;
        Trim();
        for (std::size_t i = Begin; i < End; ++i)
            if (!Is_Zero_Dot_Space(Buffer[i])) ++Others;
        Reset_Ranges();
    }

    // The first occurrence of inner word number w, or npos.
    std::size_t Find_Inner(std::size_t w) {
        // The word can start only from Low up to, not including, High; anything outside is known
        // not to match. An empty range answers at once, and a failed search empties the range, so
        // a word that is absent costs one scan and not one per pass.
        Range& range = Ranges[w];
        const std::string_view word = Inner_Words[w];
        const std::size_t size = End - Begin;
        if (range.Low >= range.High || range.Low >= size) {
            range = {0, 0};
            return Text_View::npos;
        }
        // A match may start at High - 1 at the latest and then runs for the word's length. With
        // High 5 and the three characters of "(R)", the search sees the first 7 characters, so the
        // last start it can find is 4. The minimum is needed because High may lie beyond the end
        // after trailing characters were cut.
        const std::size_t stop = std::min(size, range.High + word.size() - 1);
        const std::u16string wide(word.begin(), word.end());
        const std::size_t found = View().substr(0, stop).find(wide, range.Low);
        if (found == Text_View::npos) {
            range = {0, 0};
            return Text_View::npos;
        }
        // Nothing starts before this place, so the next search for the word resumes here.
        range.Low = found;
        return found;
    }
    void Remove_Inner(std::size_t position, std::size_t length) {
        // The position is relative to the view, as Find_Inner gives it, while Buffer counts from
        // its own start. The removed characters are counted before the erase destroys them.
        const std::size_t at = Begin + position;
        Count_Removed(at, at + length);
        Buffer.erase(at, length);
        End -= length;
        for (std::size_t w = 0; w < Inner_Words.size(); ++w) {
            Range& range = Ranges[w];
            // Removing a part can join two halves into a new word. The earliest such start lies
            // one less than the word's length before the joint. Taking "(R)" out of "Foo
            // Se(R)ries" at position 6 gives "Foo Series": for " Series", 7 characters long, the
            // low bound is 0 and the new match starts at 3.
            const std::size_t joint_low =
                position + 1 > Inner_Words[w].size() ? position + 1 - Inner_Words[w].size() : 0;
            // The word had no possible start left, so the starts that span the joint are the whole
            // new range.
            if (range.Low >= range.High) {
                range = {joint_low, position};
                continue;
            }
            // Starts after the removed part move back; those inside it are gone; new ones span the joint.
            const auto moved = [&](std::size_t p) {
                return p <= position ? p : (p >= position + length ? p - length : position);
            };
            // The old range and the joint are merged into one range that covers both. It may take
            // in some places already searched, which costs a little time but cannot miss a match.
            range.Low = std::min(moved(range.Low), joint_low);
            range.High = std::max(moved(range.High), position);
        }
        Trim();
    }
    // Every " ZOOM" written " Zoom"; no other rule finds a new match in what this changes.
    void Replace_Zoom() {
        // Four letters keep their places and the length does not change, so positions and ranges
        // stay valid. The search goes on 5 characters further, behind the word just rewritten.
        Text_View view = View();
        for (std::size_t found = view.find(u" ZOOM"); found != Text_View::npos;
             found = view.find(u" ZOOM", found + 5)) {
            Buffer[Begin + found + 2] = u'o';
            Buffer[Begin + found + 3] = u'o';
            Buffer[Begin + found + 4] = u'm';
            view = View();
        }
    }

private:
    // Possible starts of one inner word, counted from Begin: Low is included, High is not. Low at
    // or above High means that no start is left.
    struct Range {
        std::size_t Low;
        std::size_t High;
    };

    static bool Is_Zero_Dot_Space(char16_t c) { return c == u'0' || c == u'.' || c == u' '; }
    // Takes positions in Buffer, not in the view, and must run while the characters are still
    // there.
    void Count_Removed(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (!Is_Zero_Dot_Space(Buffer[i])) --Others;
    }
    // Blanks cut at the front move the view's origin, so the ranges follow by the same number.
    // Blanks cut at the end leave High as it is; Find_Inner limits it to the current size.
    void Trim() {
        std::size_t front = 0;
        while (Begin < End && Is_Blank(Buffer[Begin])) {
            Count_Removed(Begin, Begin + 1);
            ++Begin;
            ++front;
        }
        while (End > Begin && Is_Blank(Buffer[End - 1])) {
            Count_Removed(End - 1, End);
            --End;
        }
        Shift_Ranges(front);
    }
    void Shift_Ranges(std::size_t count) {
        for (Range& range : Ranges) {
            // The bounds stop at 0 instead of wrapping. A range that lay wholly in the removed
            // front becomes 0 to 0, which reads as empty.
            range.Low = range.Low > count ? range.Low - count : 0;
            range.High = range.High > count ? range.High - count : 0;
        }
    }
    void Reset_Ranges() {
        for (Range& range : Ranges)
            range = {0, End - Begin};
    }

    // Characters cut at either end stay in Buffer outside Begin and End; only inner removals
    // erase, so cutting a prefix moves no text.
    std::u16string Buffer;
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::size_t Others = 0; // characters other than "0", "." and " "
    std::array<Range, Inner_Words.size()> Ranges{};
};

} // namespace

// The table is one text with a "key;value" entry per line, read from the top, and the first match
// wins. With upper_keys the table's keys are upper-cased while comparing, but the searched key is
// not: the caller passes it in capitals. The value is a view into the table and can be empty; it
// is left alone when the answer is false.
bool Find_Key_Value(std::string_view table, std::string_view key, bool upper_keys, std::string_view& value) {
    // A key holding a separator could match across the key and value of an entry: "AB;C" would fit
    // the line "AB;C;D". Such keys are refused, as is the empty one.
    if (key.empty() || key.find_first_of(";\n") != std::string_view::npos) return false;
    std::size_t line = 0;
    while (line < table.size()) {
        std::size_t end = table.find('\n', line);
        if (end == std::string_view::npos) end = table.size();
        const std::string_view entry = table.substr(line, end - line);
        // Testing for the ";" just behind the key's length rules out longer keys before any
        // character is compared: "AB" skips "ABC;x" because the third character is "C".
        if (entry.size() > key.size() && entry[key.size()] == ';') {
            bool same = true;
            for (std::size_t i = 0; same && i < key.size(); ++i) {
                char c = entry[i];
                if (upper_keys && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                same = c == key[i];
            }
            if (same) {
                value = entry.substr(key.size() + 1);
                return true;
            }
        }
        line = end + 1;
    }
    return false;
}

// ---- Field access ----

vosk::WideString Encoded_Fields::Get(std::uint64_t field) const {
    // A row that the definitions lack reads as empty, and the three writers below ignore it. The
    // steps can therefore pass No_Value for a field that does not apply, as Build_Display_Text
    // does for the model.
    if (field == No_Value) return {};
    return Parser.Query_Field_By_Index(StreamKind::General, Position, field);
}

void Encoded_Fields::Replace(std::uint64_t field, const vosk::WideString& text) {
    if (field == No_Value) return;
    Parser.Fill_Field(StreamKind::General, Position, field, text, true);
}

void Encoded_Fields::Add(std::uint64_t field, const vosk::WideString& text) {
    if (field == No_Value) return;
    Parser.Fill_Field(StreamKind::General, Position, field, text, false);
}

void Encoded_Fields::Clear(std::uint64_t field) {
    if (field == No_Value) return;
    Parser.Clear_Field(StreamKind::General, Position, field);
}

// ---- Text operations ----

void Encoded_Fields::Clean_Text(std::uint64_t field) {
    // Applies one rule per pass and starts over, because a cut can uncover the next match:
    // "[encoded by Acme]" loses its brackets, then its prefix, and ends as "Acme". The loop ends
    // since each rule either shortens the text or leaves a spelling that it no longer matches.
    // Texts below two characters are left as they are.
    const vosk::WideString original = Get(field);
    if (original.size() < 2) return;
    Clean_State state(original);
    const std::uint64_t hardware_company = Field_Rows::Of(StreamKind::General).Find("Encoded_Hardware_CompanyName");
    bool cleared = false;
    for (;;) {
        const Text_View text = state.View();
        if (text.size() < 2) break;
        // Placeholders such as "0.0" or "00" carry no information, so the field is emptied instead
        // of stored.
        if (state.Only_Zero_Dot_Space()) {
            cleared = true;
            break;
        }
        if ((text.front() == u'[' && text.back() == u']') || (text.front() == u'<' && text.back() == u'>')) {
            state.Remove_Ends();
        } else if (Begins(text, "Digital Camera ")) {
            // The number is the length of the prefix tested just above, trailing space included;
            // the two have to change together, here and in the three rules below.
            state.Remove_Front(15);
        } else if (Begins(text, "encoded by ")) {
            state.Remove_Front(11);
        } else if (Begins(text, "This file was made by ")) {
            state.Remove_Front(22);
        } else if (Begins(text, "made by ")) {
            state.Remove_Front(8);
        } else if (Begins(text, "KODAK EASYSHARE ")) {
            state.Overwrite_Front("KODAK EasyShare");
        } else if (Begins(text, "PENTAX ")) {
            // The maker's cameras say "PENTAX"; the company has been Ricoh's since 2011.
            state.Overwrite_Front("Pentax ");
            // The company field itself becomes the new maker's name. From another field, such as
            // the model, the text keeps its prefix in the new spelling and the hardware company is
            // overwritten, whatever it held. The rule needs a space after the word, so the bare
            // name does not trigger it.
            if (field == hardware_company) {
                state.Set(u"Ricoh");
            } else {
                const vosk::WideString cleaned(std::u16string(state.View()));
                Replace(field, cleaned);
                Replace(hardware_company, u"Ricoh");
            }
        } else {
            std::size_t w = 0;
            std::size_t found = Text_View::npos;
            // On a match the break comes before the increment, so w still numbers the word found
            // and gives the length to remove.
            for (; w < Clean_State::Inner_Words.size(); ++w)
                if ((found = state.Find_Inner(w)) != Text_View::npos) break;
            if (found != Text_View::npos) {
                state.Remove_Inner(found, Clean_State::Inner_Words[w].size());
            } else if (text.find(u" ZOOM") != Text_View::npos) {
                // Reached when no other rule applies. All occurrences are rewritten in one go, so
                // this branch cannot be taken again for the same text.
                state.Replace_Zoom();
            } else {
                break;
            }
        }
        // A text made up of nothing but a removable part, such as "(R)", ends here and its field
        // is cleared.
        if (state.View().empty()) {
            cleared = true;
            break;
        }
    }
    if (cleared) {
        Clear(field);
        return;
    }
    const vosk::WideString result(std::u16string(state.View()));
    // Compared with the field as it is now, not with the original: the rule for "PENTAX " may have
    // stored an intermediate text already. A field that needs no change is not written.
    if (result != Get(field)) Replace(field, result);
}

void Encoded_Fields::Normalize_Maker(std::uint64_t field) {
    const vosk::WideString original = Get(field);
    if (original.empty()) return;

    // Suffix words: cut from the end of one copy, compared on its upper-cased twin of the same length. Each cut is
    // stored trimmed, so the trimmed copy stands for the field.
    const std::u16string upper_all = Upper(original);
    std::size_t begin = 0;
    std::size_t end = original.size();
    bool changed = false;
    // Each cut restarts the word list, so stacked suffixes go one after the other whatever their
    // order in the list. The bounds move over the unchanged original, and the field is written
    // once at the end.
    for (bool removed = true; removed;) {
        removed = false;
        if (begin == end) {
            Clear(field);
            return;
        }
        const Text_View upper = Text_View(upper_all).substr(begin, end - begin);
        for (std::string_view word : Maker_Suffix_Words) {
            const std::size_t length = upper.size();
            // At least two characters must stand before the separator. That keeps the look at the
            // character before it in bounds and leaves a name even when that character is a comma.
            // With a word "INC", "ACME, INC" loses the word and its space, then the comma, and
            // gives "ACME"; "A INC" stays whole.
            if (length > word.size() + 2 && Ends(upper, word)) {
                const char16_t separator = upper[length - word.size() - 1];
                if (separator == u' ' || separator == u',' || separator == u'_' || separator == u'-') {
                    end -= word.size() + 1;
                    if (upper[length - word.size() - 2] == u',') --end;
                    while (end > begin && Is_Blank(original[end - 1]))
                        --end;
                    while (begin < end && Is_Blank(original[begin]))
                        ++begin;
                    removed = changed = true;
                    break;
                }
            }
            // A maker that is nothing but a suffix word names nobody, so the field is emptied.
            if (Equals(upper, word)) {
                Clear(field);
                return;
            }
        }
    }
    if (changed) Replace(field, original.substr(begin, end - begin));

    // A copyright year before the name: "(C) 2014 Sony".
    vosk::WideString text = Get(field);
    std::u16string upper = Upper(text);
    // The year fills positions 4 to 7 and the space is at 8, so the name begins at 9. The size
    // test comes first because position 8 is read.
    if (upper.size() >= 9 && Begins(upper, "(C) ") && upper[8] == u' ') {
        bool digits = true;
        for (std::size_t i = 4; i < 8; ++i)
            digits = digits && upper[i] >= u'0' && upper[i] <= u'9';
        if (digits) {
            Replace(field, text.substr(9));
            // The text and its upper-cased copy are both read again, so that the alias lookup sees
            // the name without the year.
            text = Get(field);
            upper = Upper(text);
        }
    }

    vosk::WideString alias;
    if (Find_Alias(upper, alias)) {
        if (alias.empty())
            Clear(field);
        else
            Replace(field, alias);
    }
}

void Encoded_Fields::Split_Name_Version(std::uint64_t text_field, std::uint64_t version_field,
                                        std::uint64_t name_field) {
    // Looks for the split point in three ways, in this order: a version word, a text that is a
    // version as a whole, and a last part made of digits and dots. When none fits, the fields stay
    // as they are. name_end is where the name stops and version_start is where the version begins;
    // what lies between them is dropped.
    const vosk::WideString text = Get(text_field);
    if (text.empty()) return;
    const vosk::WideString current_version = Get(version_field);
    const std::u16string upper = Upper(text);
    const std::size_t size = text.size();
    const auto is_digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };

    std::size_t name_end = 0;
    std::size_t version_start = 0;
    bool found = false;
    // A lone "V" is weak evidence, so it counts only when the text also holds a dot, a hyphen or
    // an underscore.
    const bool has_separator = upper.find_first_of(u".-_") != std::u16string::npos;
    for (std::string_view word : Version_Words) {
        const std::u16string wide(word.begin(), word.end());
        // The last occurrence is taken, since the version is expected at the end. It must begin
        // the text or follow a space, unless the word brings its own comma, and a dot, a space or
        // a digit must come after it. This keeps letters inside a longer word from being read as a
        // marker.
        const std::size_t at = upper.rfind(wide);
        if (at == std::u16string::npos) continue;
        const std::size_t after = at + wide.size();
        if (!(word.front() == ',' || at == 0 || upper[at - 1] == u' ')) continue;
        if (after >= size) continue;
        if (word == "V" && !has_separator) continue;
        const char16_t next = upper[after];
        if (!(next == u'.' || next == u' ' || is_digit(next))) continue;
        name_end = at;
        version_start = next == u'.' ? after + 1 : after;
        found = true;
        break;
    }
    if (!found) {
        const std::size_t space = text.find(u' ');
        const std::size_t dot = text.find(u'.');
        std::size_t digit = Text_View::npos;
        std::size_t other = Text_View::npos;
        // Finds the first digit and the first character that is neither a digit nor a dot, and
        // stops once both are known.
        for (std::size_t i = 0; i < size && (digit == Text_View::npos || other == Text_View::npos); ++i) {
            if (is_digit(text[i])) {
                if (digit == Text_View::npos) digit = i;
            } else if (text[i] != u'.' && other == Text_View::npos) {
                other = i;
            }
        }
        // Without a space but with a dot, the text is one version when it holds just digits and
        // dots ("1.2.3"), when its first other character comes after the first dot ("1.0b3"), when
        // its first digit comes after that dot, or when a digit is first or second ("v1.2"). Both
        // bounds are then 0: the whole text moves to the version and the text field is cleared.
        if (space == Text_View::npos && dot != Text_View::npos &&
            ((digit != Text_View::npos && digit > dot) || other == Text_View::npos || other > dot || digit == 0 ||
             digit == 1)) {
            name_end = 0;
            version_start = 0;
        } else {
            // "Foo 1.2" is cut at the space and "Foo-1.2" at the hyphen; the hyphen counts only
            // when there is no space. The last part must be digits and dots, and the text must
            // hold a dot, so "Foo 1.2b" and "Foo 12" stay whole.
            std::size_t cut = text.rfind(u' ');
            if (cut == Text_View::npos) cut = text.rfind(u'-');
            if (cut == Text_View::npos) return;
            for (std::size_t i = cut + 1; i < size; ++i)
                if (!is_digit(text[i]) && text[i] != u'.') return;
            if (dot == Text_View::npos) return;
            name_end = cut;
            version_start = cut + 1;
        }
    }

    // A name joining two products ("Foo + Bar 1.0", "Foo, Bar 1.0") is left whole.
    for (const char16_t* joint : {u" + ", u" & "}) {
        const std::size_t at = text.find(joint);
        if (at != Text_View::npos && at <= name_end) return;
    }
    // The test for 0 keeps name_end - 1 from wrapping. A comma exactly at name_end belongs to a
    // version word that starts with one and does not block the split.
    if (name_end > 0) {
        const std::size_t at = text.find(u", ");
        if (at != Text_View::npos && at <= name_end - 1) return;
    }

    const vosk::WideString version = text.substr(version_start);
    // The same version is not added twice when both the name field and the full text carry it. The
    // name is cut in either case.
    if (version != current_version) Add(version_field, version);
    if (name_end == 0)
        Clear(text_field);
    else
        Replace(name_field == No_Value ? text_field : name_field, text.substr(0, name_end));
}

void Encoded_Fields::Split_Maker_Prefix(std::uint64_t name_field, std::uint64_t company_field) {
    const vosk::WideString company = Get(company_field);
    const vosk::WideString name = Get(name_field);
    const std::u16string company_upper = Upper(company);
    const std::u16string name_upper = Upper(name);
    // A maker already known is tried first, ignoring case: company "Acme" and name "ACME Cam"
    // leave "Cam". The size comparison protects the look at the character behind the prefix, and
    // that character must be a space, so "Acmeton 5" is not cut.
    if (!company.empty() && name.size() > company.size() && name_upper[company.size()] == u' ' &&
        Text_View(name_upper).substr(0, company.size()) == company_upper) {
        Replace(name_field, name.substr(company.size() + 1));
        return;
    }
    for (std::string_view word : Known_Maker_Words) {
        if (name_upper.size() > word.size() && Begins(name_upper, word) &&
            (name_upper[word.size()] == u' ' || name_upper[word.size()] == u'_')) {
            // The maker is taken in the spelling of the name, perhaps in capitals;
            // Case_Known_Maker runs later in the pass and settles that. It is added only when the
            // company differs by more than case.
            const vosk::WideString maker = name.substr(0, word.size());
            if (Upper(Get(company_field)) != Upper(maker)) Add(company_field, maker);
            Replace(name_field, name.substr(word.size() + 1));
            return;
        }
        if (Equals(name_upper, word)) {
            Add(company_field, name);
            Clear(name_field);
        }
    }
}

void Encoded_Fields::Case_Known_Maker(std::uint64_t company_field) {
    const vosk::WideString company = Get(company_field);
    if (company.size() < 2) return;
    const std::u16string upper = Upper(company);
    for (std::string_view word : Known_Maker_Words) {
        // Words of up to three letters are taken as abbreviations and keep their spelling. The
        // comparison is exact on the whole field, so a maker with further words is not touched.
        if (word.size() <= 3 || !Equals(upper, word)) continue;
        std::string_view alias;
        // The alias map has the last word on the spelling of the makers that it lists, so these
        // are left to Normalize_Maker.
        if (Find_Key_Value(Maker_Alias_Map, word, false, alias)) return;
        vosk::WideString cased = From_Ascii(word);
        // Starts at 1 to keep the first capital. Later capitals are all lowered, also those behind
        // a space.
        for (std::size_t i = 1; i < cased.size(); ++i)
            if (cased[i] >= u'A' && cased[i] <= u'Z') cased[i] = static_cast<char16_t>(cased[i] - u'A' + u'a');
        Replace(company_field, cased);
        return;
    }
}

// ---- Model tables ----

void Encoded_Fields::Lookup_Camera_Model(std::uint64_t company_field, std::uint64_t model_field) {
    // Does not stop at the first row: a maker may have several, and each sees the model as the
    // rows before it left it. Both the model and the table keys are compared in capitals. The
    // found name replaces the code in the same field, unlike the phone lookup, which keeps the
    // code.
    const vosk::WideString company = Get(company_field);
    for (std::size_t i = 0; i < Camera_Model_Row_Count; ++i) {
        if (company.Encode_Utf8() != Camera_Model_Names[i].Maker) continue;
        const std::string key = vosk::WideString(Upper(Get(model_field))).Encode_Utf8();
        if (key.empty()) return;
        std::string_view name;
        if (Find_Key_Value(Camera_Model_Names[i].Models, key, true, name)) Replace(model_field, From_Ascii(name));
    }
}

void Encoded_Fields::Lookup_Phone_Model(std::uint64_t company_field, std::uint64_t model_field,
                                        std::uint64_t name_field) {
    // A name already present wins over the table. The model code stays in its field and the
    // marketing name is put beside it, with the row's prefix in front when it has one.
    if (!Get(name_field).empty()) return;
    const Maker_Model_Row* row = Find_Row(Phone_Model_Names, Phone_Model_Row_Count, Get(company_field));
    if (!row) return;
    std::string_view name;
    if (!Find_Phone_Key(*row, Get(model_field).Encode_Utf8(), name)) return;
    vosk::WideString text;
    if (row->Name_Prefix) text = From_Ascii(row->Name_Prefix);
    text += From_Ascii(name);
    Add(name_field, text);
}

void Encoded_Fields::Derive_Samsung_Model(std::uint64_t company_field, std::uint64_t application_field,
                                          std::uint64_t model_field) {
    if (!Get(model_field).empty() || Get(company_field) != u"Samsung") return;
    const Maker_Model_Row* row = Find_Row(Phone_Model_Names, Phone_Model_Row_Count, u"Samsung");
    if (!row) return;
    // Firmware versions are the model code without its "SM-", then eight characters of build: 'G960FXXU2BRJ3'.
    const vosk::WideString application = Get(application_field);
    // The 13 characters of the example keep their first 5, "G960F", which gives the key
    // "SM-G960F". A text under 8 characters is kept whole, which avoids a negative length.
    const std::size_t keep = application.size() >= 8 ? application.size() - 8 : application.size();
    const std::string key = "SM-" + vosk::WideString(application.substr(0, keep)).Encode_Utf8();
    std::string_view name;
    // The lookup serves as proof that the code is a known one; its name is not used. The full key
    // is stored even when a shortened form of it made the match.
    if (Find_Phone_Key(*row, key, name)) {
        vosk::WideString model;
        model.Decode_Utf8(key);
        Add(model_field, model);
    }
}

// ---- The pass ----

namespace {

// The General rows that the pass works on.
struct Encoded_Rows {
    // Rows() fills these members by position, so their order here and the order of the names there
    // must agree. A swap would still compile and would send texts to the wrong fields.
    std::uint64_t App, App_String, App_Company, App_Name, App_Version;
    std::uint64_t Lib, Lib_String, Lib_Company, Lib_Name, Lib_Version;
    std::uint64_t Hw_String, Hw_Company, Hw_Name, Hw_Model, Hw_Version;
    std::uint64_t Copyright, Comment, Description;
};

// The General definition rows named "LensMake".
const std::vector<std::uint64_t>& Defined_Lens_Make_Rows() {
    // Built on the first call and shared by all parsers. The initialization of a local static runs
    // once, also when several threads arrive together.
    static const std::vector<std::uint64_t> rows = [] {
        std::vector<std::uint64_t> found;
        const Field_Rows& general = Field_Rows::Of(StreamKind::General);
        for (std::uint64_t row = 0; row < general.Size(); ++row)
            if (general.Name(row) == "LensMake") found.push_back(row);
        return found;
    }();
    return rows;
}

const Encoded_Rows& Rows() {
    static const Encoded_Rows rows = [] {
        const Field_Rows& general = Field_Rows::Of(StreamKind::General);
        const auto row = [&](const char* name) { return general.Find(name); };
        return Encoded_Rows{row("Encoded_Application"),
                            row("Encoded_Application/String"),
                            row("Encoded_Application_CompanyName"),
                            row("Encoded_Application_Name"),
                            row("Encoded_Application_Version"),
                            row("Encoded_Library"),
                            row("Encoded_Library/String"),
                            row("Encoded_Library_CompanyName"),
                            row("Encoded_Library_Name"),
                            row("Encoded_Library_Version"),
                            row("Encoded_Hardware/String"),
                            row("Encoded_Hardware_CompanyName"),
                            row("Encoded_Hardware_Name"),
                            row("Encoded_Hardware_Model"),
                            row("Encoded_Hardware_Version"),
                            row("Copyright"),
                            row("Comment"),
                            row("Description")};
    }();
    return rows;
}

bool Begins_With(const vosk::WideString& text, std::string_view word) {
    return Begins(text, word);
}

} // namespace

void Encoded_Fields::Split_Known_Company(std::uint64_t company_field, Group group, bool whole) {
    // Takes the maker off the front of a text when another group already knows that maker. With
    // company "Acme", the application "ACME Cam" gives the company "Acme" and the name "Cam". The
    // source is the group's full text when whole is true, which is then cleared, and otherwise its
    // name field. Nothing happens once the group has a company.
    const Encoded_Rows& r = Rows();
    const std::uint64_t target_company = group == Group::Application ? r.App_Company : r.Lib_Company;
    const std::uint64_t target_name = group == Group::Application ? r.App_Name : r.Lib_Name;
    const std::uint64_t base = group == Group::Application ? r.App : r.Lib;
    const vosk::WideString company = Get(company_field);
    if (company.empty() || !Get(target_company).empty()) return;
    const std::uint64_t source = whole ? base : target_name;
    const vosk::WideString text = Get(source);
    if (text.size() <= company.size() || text[company.size()] != u' ') return;
    if (Text_View(Upper(text)).substr(0, company.size()) != Upper(company)) return;
    Add(target_company, company);
    Replace(target_name, text.substr(company.size() + 1));
    if (whole) Clear(base);
}

void Encoded_Fields::Copy_Company_If_Same_Name(std::uint64_t source_company, std::uint64_t target_company,
                                               std::uint64_t source_name, std::uint64_t target_name) {
    // The same product name in two groups suggests the same maker. The names must be equal
    // exactly, and an empty name matches nothing.
    const vosk::WideString target_name_text = Get(target_name);
    if (!Get(target_company).empty() || target_name_text.empty()) return;
    const vosk::WideString company = Get(source_company);
    if (company.empty() || Get(source_name) != target_name_text) return;
    Add(target_company, company);
}

void Encoded_Fields::Build_Display_Text(Group group, bool with_model) {
    const Encoded_Rows& r = Rows();
    // Joins company, name, model and version with single spaces, and brackets the model when a
    // name precedes it: "Acme Cam (X-1) 2.0", but "Acme X-1 2.0" without a name. A display text
    // that is already filled is kept.
    std::uint64_t display = r.App_String, company = r.App_Company, name = r.App_Name, version = r.App_Version;
    std::uint64_t model = No_Value;
    if (group == Group::Library) {
        display = r.Lib_String;
        company = r.Lib_Company;
        name = r.Lib_Name;
        version = r.Lib_Version;
    } else if (group == Group::Hardware) {
        display = r.Hw_String;
        company = r.Hw_Company;
        name = r.Hw_Name;
        version = r.Hw_Version;
        if (with_model) model = r.Hw_Model;
    }
    if (!Get(display).empty()) return;
    const vosk::WideString name_text = Get(name);
    const vosk::WideString model_text = Get(model);
    const vosk::WideString version_text = Get(version);
    vosk::WideString text = Get(company);
    const auto space = [&text] {
        if (!text.empty()) text += u' ';
    };
    if (!name_text.empty()) {
        space();
        text += name_text;
    }
    if (!model_text.empty()) {
        space();
        if (!name_text.empty()) text += u'(';
        text += model_text;
        if (!name_text.empty()) text += u')';
    }
    if (!version_text.empty()) {
        space();
        text += version_text;
    }
    Replace(display, text);
}

void Encoded_Fields::Move_Model_To_Name() {
    const Encoded_Rows& r = Rows();
    // Compares the company in its final spelling, so it must follow Normalize_Maker and
    // Case_Known_Maker. Emptying the model lets Derive_Samsung_Model fill in the real code from
    // the firmware text later in the pass.
    if (!Get(r.Hw_Name).empty()) return;
    const vosk::WideString company = Get(r.Hw_Company);
    const vosk::WideString model = Get(r.Hw_Model);
    // Samsung writes its marketing names where the model code belongs; so does HMD for Nokia phones, whose model
    // codes are "TA-" and four digits.
    const bool samsung_name = company == u"Samsung" && model.size() >= 7 && Begins_With(model, "Galaxy ");
    const bool hmd_name = company == u"HMD" && (model.size() < 3 || model.find(u"TA-") == vosk::WideString::npos);
    if (samsung_name || hmd_name) {
        Add(r.Hw_Name, model);
        Clear(r.Hw_Model);
    }
}

void Encoded_Fields::Split_Nokia_Name() {
    const Encoded_Rows& r = Rows();
    const vosk::WideString name = Get(r.Hw_Name);
    // The maker word is 5 characters and the space is the sixth, hence the cuts at 5 and 6. It
    // relies on Move_Model_To_Name having run, since the name may have been in the model field
    // until then.
    if (Get(r.Hw_Company) != u"HMD" || name.size() < 6 || !Begins_With(name, "Nokia ")) return;
    Replace(r.Hw_Company, name.substr(0, 5));
    Replace(r.Hw_Name, name.substr(6));
}

void File__Analyze::Complete_Encoded_Application(std::uint64_t position) {
    if (position >= Count_Streams(StreamKind::General)) return;
    const Encoded_Rows& r = Rows();
    Encoded_Fields fields(*this, position);
    // Both helpers read the field at each call, so a test in a later step sees what the earlier
    // steps wrote.
    const auto get = [&fields](std::uint64_t field) { return fields.Get(field); };
    const auto is_set = [&fields](std::uint64_t field) { return !fields.Get(field).empty(); };
    using Group = Encoded_Fields::Group;

    // Done on the raw texts, before cleaning could make two equal values differ. A company that
    // merely repeats the model says nothing about the maker; Split_Maker_Prefix can still find it
    // in the model.
    if (get(r.Copyright) == get(r.Lib_Name)) fields.Clear(r.Copyright);
    if (get(r.Hw_Company) == get(r.Hw_Model)) fields.Clear(r.Hw_Company);

    for (std::uint64_t field : {r.App, r.App_Company, r.App_Name, r.Lib, r.Lib_Name, r.Hw_Company, r.Hw_Model})
        fields.Clean_Text(field);

    // Follows the cleaning, so that suffix words really stand at the end, and precedes the splits
    // and lookups, which compare makers in their usual spelling.
    for (std::uint64_t field : {r.Hw_Company, r.Lib_Company, r.App_Company})
        fields.Normalize_Maker(field);
    // A lens's maker is written the ways a camera's is. The definition rows of that name are known once (a row's
    // name is its definition's); the extra rows are read by name.
    for (const std::uint64_t index : Defined_Lens_Make_Rows())
        fields.Normalize_Maker(index);
    // Extra rows are numbered after the definition rows, so the search starts at the size of the
    // definitions.
    for (std::uint64_t index = Field_Rows::Of(StreamKind::General).Size();
         index < Count_Streams(StreamKind::General, position); ++index)
        if (Query_Field_By_Index_Ref(StreamKind::General, position, index, InfoColumn::Name) == u"LensMake")
            fields.Normalize_Maker(index);

    // Cleared before the splits; otherwise the word would count as a version in the steps that ask
    // whether one is set.
    if (get(r.App_Version) == u"Unknown") fields.Clear(r.App_Version);

    // Google's camera application writes its own name and version alone: 'HDR+ 1.0.199571065z'.
    {
        const vosk::WideString application = get(r.App);
        // Handled apart because the split at a space in Split_Name_Version refuses a version that
        // ends in a letter. The name is the first 4 characters and the version starts behind the
        // space, at 5.
        if (!is_set(r.App_Name) && get(r.Hw_Company) == u"Google" && application.size() >= 5 &&
            Begins_With(application, "HDR+ ")) {
            if (!is_set(r.App_Version)) fields.Add(r.App_Version, application.substr(5));
            fields.Add(r.App_Name, application.substr(0, 4));
            if (!is_set(r.App_Company)) fields.Add(r.App_Company, get(r.Hw_Company));
        }
    }

    // The name field goes before the full text in each group: its version is stored first, and the
    // same version found in the full text is then not added again. The name cut from the full text
    // ends up in the name field.
    fields.Split_Name_Version(r.Lib_Name, r.Lib_Version, No_Value);
    fields.Split_Name_Version(r.Lib, r.Lib_Version, r.Lib_Name);
    fields.Split_Name_Version(r.App_Name, r.App_Version, No_Value);
    fields.Split_Name_Version(r.App, r.App_Version, r.App_Name);

    // Needs the names that the version split has just made: "Acme Cam 1.0" is the name "Acme Cam"
    // by now, and a known maker in front of it can move to the company field.
    fields.Split_Maker_Prefix(r.Hw_Model, r.Hw_Company);
    fields.Split_Maker_Prefix(r.Lib_Name, r.Lib_Company);
    fields.Split_Maker_Prefix(r.App_Name, r.App_Company);

    for (std::uint64_t field : {r.Hw_Company, r.Lib_Company, r.App_Company})
        fields.Case_Known_Maker(field);

    // The order matters: a marketing name is moved out of the model first, its maker word is split
    // off next, and the table is asked only if there is still no name.
    fields.Move_Model_To_Name();
    fields.Split_Nokia_Name();
    fields.Lookup_Phone_Model(r.Hw_Company, r.Hw_Model, r.Hw_Name);
    fields.Derive_Samsung_Model(r.Hw_Company, r.App, r.Hw_Model);

    // In each pair the full text is tried before the name field, and the hardware maker before the
    // library's. The first success sets the company, and the later calls for that group then do
    // nothing.
    fields.Split_Known_Company(r.Hw_Company, Group::Application, true);
    fields.Split_Known_Company(r.Hw_Company, Group::Application, false);
    fields.Split_Known_Company(r.Hw_Company, Group::Library, true);
    fields.Split_Known_Company(r.Hw_Company, Group::Library, false);
    fields.Split_Known_Company(r.Lib_Company, Group::Application, true);
    fields.Split_Known_Company(r.Lib_Company, Group::Application, false);

    // The library may take the device's name here, and the next line can pass it on to the
    // application, so these two lines must stay in this order.
    if (is_set(r.Lib_Company) && !is_set(r.Lib_Name) && is_set(r.Hw_Name)) fields.Add(r.Lib_Name, get(r.Hw_Name));
    if (is_set(r.App_Company) && !is_set(r.App_Name) && is_set(r.Lib_Name)) fields.Add(r.App_Name, get(r.Lib_Name));

    // A version alone names the phone's system ("iOS" on an iPhone) or the device's own firmware.
    if (!is_set(r.App_Name) && is_set(r.App_Version)) {
        const vosk::WideString model = get(r.Hw_Model);
        if (model.size() >= 7 && Begins_With(model, "iPhone ")) {
            if (!is_set(r.App_Company)) fields.Add(r.App_Company, get(r.Hw_Company));
            fields.Add(r.App_Name, u"iOS");
        }
        // Each line tests the application name again, so a system name set above is kept, and the
        // marketing name is preferred to the model code.
        if (is_set(r.Hw_Name) && !is_set(r.App_Name)) fields.Add(r.App_Name, get(r.Hw_Name));
        if (is_set(r.Hw_Model) && !is_set(r.App_Name)) fields.Add(r.App_Name, get(r.Hw_Model));
    }

    {
        const vosk::WideString model = get(r.Hw_Model);
        // The model has this spelling because Clean_Text rewrote the capitals. An application
        // called by the bare model, "K-3" beside "Pentax K-3", gets the full model name so that
        // both read alike.
        if (model.size() >= 7 && Begins_With(model, "Pentax ")) {
            if (!is_set(r.App_Company) && is_set(r.App_Name)) fields.Add(r.App_Company, get(r.Hw_Company));
            if (get(r.App_Name) == model.substr(7)) fields.Replace(r.App_Name, model);
        }
    }

    // Each call acts only while its target company is empty, so the library's maker is preferred
    // to the device's for the application, and the device's name is compared before its model.
    fields.Copy_Company_If_Same_Name(r.Lib_Company, r.App_Company, r.Lib_Name, r.App_Name);
    fields.Copy_Company_If_Same_Name(r.App_Company, r.Lib_Company, r.App_Name, r.Lib_Name);
    fields.Copy_Company_If_Same_Name(r.Hw_Company, r.App_Company, r.Hw_Name, r.App_Name);
    fields.Copy_Company_If_Same_Name(r.Hw_Company, r.App_Company, r.Hw_Model, r.App_Name);

    {
        static constexpr std::u16string_view gimp_comment = u"Created with GIMP";
        // The default comment serves as evidence of the application when no other field names it.
        // Once the application is known, the comment is cleared as redundant; any other comment is
        // kept.
        if (!is_set(r.App_Name) && !is_set(r.App) &&
            (get(r.Comment) == gimp_comment || get(r.Description) == gimp_comment))
            fields.Add(r.App, u"GIMP");
        const vosk::WideString application = get(r.App);
        if (get(r.App_Name) == u"GIMP" || application == u"GIMP" ||
            (application.size() >= 5 && application.rfind(u"GIMP ") == 0)) {
            if (get(r.Comment) == gimp_comment) fields.Clear(r.Comment);
            if (get(r.Description) == gimp_comment) fields.Clear(r.Description);
        }
    }

    // Codes become names only now, because the steps above compare the application name with the
    // model as it was written. The second call covers applications that carry a camera's model
    // code as their name.
    fields.Lookup_Camera_Model(r.Hw_Company, r.Hw_Model);
    fields.Lookup_Camera_Model(r.App_Company, r.App_Name);

    // Comes last because the display texts are put together from the final company, name, model
    // and version.
    fields.Build_Display_Text(Group::Hardware, true);
    fields.Build_Display_Text(Group::Library, false);
    fields.Build_Display_Text(Group::Application, false);
}

} // namespace orbicle
