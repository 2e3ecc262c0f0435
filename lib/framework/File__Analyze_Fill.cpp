// The field fill: every value a parser reports reaches the stream tables through these operations, which clean
// the text, keep values addressed to streams that do not exist yet, join repeated values and run the derived
// field rules.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Extra_Field_Index.h"
#include "framework/Field_Rows.h"
#include "framework/Stream_Table_Changes.h"
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"
#include "framework/Normalise_Date.h"
#include "framework/Normalise_Location.h"
#include "framework/Stream_Limits.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace orbicle {

namespace {

// Takes the values parsers report and stores them as text in the stream tables. The typed fills
// turn their value into text and pass it to the fill by row number or by name; a name that is a
// defined field leads to its row, and another name to the extra fields of the stream. A step that
// rewrites the text starts a new fill with the result and returns, so later steps see cleaned
// text. Values for streams that don't exist yet go to the pending lists. Some fields, once stored,
// run derived rules that may change others.
constexpr std::size_t Kind_None = StreamKind_Count; // index 7 of the pending lists

constexpr char16_t Byte_Order_Mark = 0xFEFF;
constexpr char16_t Swapped_Byte_Order_Mark = 0xFFFE;
constexpr char16_t Replacement_Character = 0xFFFD;

// C0 controls but TAB, LF and CR; DEL and the C1 controls.
bool Is_Refused_Control(char16_t c) {
    return (c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x9F);
}

bool Has_Line_Break(const vosk::WideString& value) {
    for (const char16_t c : value)
        if (c <= u'\r' && (c == u'\r' || c == u'\n')) return true;
    return false;
}

// Replaces every CR LF pair, then every CR, then every LF by the replacement, and drops a replacement that ends
// the text.
vosk::WideString Replace_Line_Breaks(const vosk::WideString& value, const vosk::WideString& replacement) {
    // Pairs go first so that each gives one replacement and not two. With " / ", "a\r\nb\n"
    // becomes "a / b"; just one trailing replacement is dropped, so "a\n\n" gives "a / ".
    vosk::WideString text = value;
    text.Replace_Text(u"\r\n", replacement, 0, vosk::WideString::Option_All);
    text.Replace_Text(u"\r", replacement, 0, vosk::WideString::Option_All);
    text.Replace_Text(u"\n", replacement, 0, vosk::WideString::Option_All);
    if (text.size() >= replacement.size() &&
        text.compare(text.size() - replacement.size(), replacement.size(), replacement) == 0)
        text.resize(text.size() - replacement.size());
    return text;
}

bool Fill_Starts_With(const vosk::WideString& text, const vosk::WideString& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// An identifier up to its first "-", unless what follows is exactly "-Material".
vosk::WideString Id_Base(const vosk::WideString& id) {
    const std::size_t dash = id.find(u'-');
    // "5-2" gives "5", while "5-Material" stays whole. The test looks at all that follows the
    // first dash, so "5-1-Material" gives "5".
    if (dash == vosk::WideString::npos || id.compare(dash, vosk::WideString::npos, u"-Material") == 0) return id;
    return id.substr(0, dash);
}

// Date and location texts are normalised once per value: the refill of a normalised text stores it.
thread_local bool Normalising = false;

// Marks the time during which a normalised text is filled again. The destructor clears the flag on
// every way out, and sets false rather than an earlier value, so a scope must not be opened inside
// another; both users test the flag first. Fills made by derived rules meanwhile skip normalising
// too. Being per thread, the flag doesn't touch fills on other threads.
struct Normalising_Scope {
    Normalising_Scope() { Normalising = true; }
    ~Normalising_Scope() { Normalising = false; }
    Normalising_Scope(const Normalising_Scope&) = delete;
    Normalising_Scope& operator=(const Normalising_Scope&) = delete;
};

// Stream-table state that the fill reads.
std::uint64_t Stream_Count(const File__Analyze& parser, std::size_t k) {
    // Zero without tables or for a kind past the last real one, so that callers treat the stream
    // as not created and let the value wait.
    return parser.Stream_Values && k < StreamKind_Count ? (*parser.Stream_Values)[k].size() : 0;
}

// Keeps a value until there is a stream to take it. The position isn't kept, just the kind, key
// and value. Keys are row numbers in decimal for fills by row and field names for fills by name.
void Add_Pending_Field(File__Analyze& parser, std::size_t k, vosk::WideString key, vosk::WideString value,
                       bool replace) {
    Count_Stream_Table_Change();
    auto& pending = parser.Pending_Fields;
    if (k == Kind_None) {
        // The kind is not known yet: keep the value with the values of the first kind that waits for a stream.
        for (std::size_t other = Index_Of(StreamKind::Video); other < StreamKind_Count; ++other)
            if (!pending[other].empty()) {
                // General is passed over, as the search starts at Video. If none of these lists
                // holds anything, the value stays under Kind_None.
                k = other;
                break;
            }
    } else if (!pending[Kind_None].empty()) {
        // The kind is now known: what waited without a kind goes before this value.
        auto& unknown = pending[Kind_None];
        // They go behind what this kind's list already holds and ahead of the new value; the old
        // list is then cleared so that they are not added twice.
        pending[k].insert(pending[k].end(), std::make_move_iterator(unknown.begin()),
                          std::make_move_iterator(unknown.end()));
        unknown.clear();
    }
    auto& list = pending[k];
    // Without replace, a repeated key gets a second entry, so both values are kept.
    if (replace)
        for (auto& entry : list)
            if (entry.first == key) {
                entry.second = std::move(value);
                return;
            }
    list.emplace_back(std::move(key), std::move(value));
}

// A field name given as narrow text, as it is kept in the extra-field tables and the pending keys: UTF-8, or
// byte for byte when it is not valid UTF-8.
vosk::WideString Wide_Field_Name(const char* name) {
    vosk::WideString wide;
    wide.Decode_Utf8(name);
    if (wide.empty() && name && *name) wide.Decode_Latin1(name);
    return wide;
}

vosk::WideString Fill_Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

} // namespace

// ---- The core fill ----

void File__Analyze::Fill_Field(StreamKind kind, std::uint64_t position, std::uint64_t index,
                               const vosk::WideString& value, bool replace) {
    Fill_Field_Value(kind, position, index, value, nullptr, replace);
}

void File__Analyze::Fill_Field(StreamKind kind, std::uint64_t position, std::uint64_t index, vosk::WideString&& value,
                               bool replace) {
    // The same object goes in twice: as the value to read, and as the text that may be moved from
    // once no step needs to read it.
    Fill_Field_Value(kind, position, index, value, &value, replace);
}

// The order of the steps matters. Cleaning comes first so that the comparisons below see plain
// text, and the steps that send a value to another field come before the test for an existing
// stream, so that a waiting value has been through them already.
void File__Analyze::Fill_Field_Value(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                     const vosk::WideString& value, vosk::WideString* movable, bool replace) {
    const std::size_t k = Index_Of(kind);
    // No_Value is what a lookup by name gives for a field the kind doesn't have, so such a fill is
    // dropped without a word.
    if (k > Kind_None || index == No_Value) return;
    // A stream that was not created (its kind held as many streams as a source describes) takes nothing; below the
    // limit, a fill without a position still waits for the stream it was meant for.
    if (k != Kind_None && position == No_Value && Count_Streams(kind) >= Max_Streams_Per_Kind) return;

    // Cleaning: byte order, leading marks, control characters, placeholders. Each rewrite fills again.
    bool line_break = false;
    if (!value.empty()) {
        if (value[0] == Swapped_Byte_Order_Mark) {
            // Units FFFE 4100 4200 become FEFF 0041 0042, and with the leading mark cut the text
            // is "AB". A text of marks alone is filled as empty, which clears the field if replace
            // is set.
            vosk::WideString swapped = value;
            for (char16_t& c : swapped)
                c = static_cast<char16_t>((c << 8) | (c >> 8));
            const std::size_t first = swapped.find_first_not_of(Byte_Order_Mark);
            Fill_Field(kind, position, index,
                       first == vosk::WideString::npos ? vosk::WideString() : swapped.substr(first), replace);
            return;
        }
        if (value[0] == Byte_Order_Mark) {
            const std::size_t first = value.find_first_not_of(Byte_Order_Mark);
            Fill_Field(kind, position, index,
                       first == vosk::WideString::npos ? vosk::WideString() : value.substr(first), replace);
            return;
        }
        // One pass finds the refused controls and the line breaks.
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char16_t c = value[i];
            if (c >= 0x20 && (c < 0x7F || c > 0x9F)) continue; // no control: most characters
            if (c == u'\r' || c == u'\n') {
                line_break = true;
            } else if (Is_Refused_Control(c)) {
                vosk::WideString cleaned = value;
                // Earlier characters have passed already, so the cleaning starts at i. Each
                // refused one becomes U+FFFD, which is itself accepted, so "A", 0x01, "B" keeps
                // its length and the next fill finds nothing to replace. Line breaks are left for
                // that fill to find.
                for (std::size_t j = i; j < cleaned.size(); ++j)
                    if (Is_Refused_Control(cleaned[j])) cleaned[j] = Replacement_Character;
                Fill_Field(kind, position, index, cleaned, replace);
                return;
            }
        }
        // Exact match only, and it returns before the empty-value step, so "N/A" doesn't clear a
        // field even with replace.
        if (value == u"N/A") return;
    }

    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint8_t roles = rows.Roles(index);

    // General dates, ISAN and recording location.
    if (kind == StreamKind::General) {
        if ((roles & Field_Rows::Role_General_Date) && !Normalising) {
            std::string text = value.Encode_Utf8();
            // True with a text fills that text, true with an empty text drops the value, and false
            // lets the value go on as it came.
            if (Normalize_Date_Text(text)) {
                if (!text.empty()) {
                    Normalising_Scope scope;
                    Fill_Field_String_Charset(kind, position, index, text, true, replace);
                }
                return;
            }
        } else if (index == rows[Known_Field::Description] && value.size() == 38 && Fill_Starts_With(value, u"ISAN ")) {
            // A prefix of 5 characters leaves an identifier of 33. The text goes to the ISAN field
            // alone; the description isn't filled.
            Fill_Field(kind, position, rows[Known_Field::ISAN], value.substr(5), replace);
            return;
        } else if (index == rows[Known_Field::Recorded_Location] && !Normalising) {
            std::string text = value.Encode_Utf8();
            if (Normalize_Iso6709_Location(text)) {
                if (!text.empty()) {
                    // The stored location decides what happens to the new one: if both count as
                    // the same place, nothing is written. A local copy of replace is passed, and
                    // the store uses it as it stands after the comparison.
                    const std::string stored = Query_Field_By_Index_Ref(kind, position, index).Encode_Utf8();
                    bool location_replace = replace;
                    if (!Is_Same_Location(stored, text, location_replace)) {
                        Normalising_Scope scope;
                        Fill_Field_String_Charset(kind, position, index, text, true, location_replace);
                    }
                }
                return;
            }
        }
    }

    // Propagation to every stream that shares the addressed stream's identifier.
    if (Propagate_By_Id && k < StreamKind_Count) {
        const std::int32_t generic = rows.Generic_Number(index);
        if (generic >= 0) {
            // Off while the matching streams are filled, since those fills come through this same
            // step and would otherwise start over.
            Propagate_By_Id = false;
            // The value may refer into a table that the fills below change, so they read a copy.
            const vosk::WideString value_copy = value;
            const vosk::WideString id = Id_Base(Query_Field_By_Index_Ref(kind, position, rows[Known_Field::ID]));
            for (StreamKind other :
                 {StreamKind::Audio, StreamKind::Text, StreamKind::Other, StreamKind::Image, StreamKind::Menu}) {
                const std::uint64_t other_id_row = Field_Rows::Of(other)[Known_Field::ID];
                // The addressed stream gets the value here only as one of the matches. "5-1" and
                // "5-2" both match on "5", and streams without an identifier match one another.
                for (std::uint64_t i = 0; i < Stream_Count(*this, Index_Of(other)); ++i)
                    if (Id_Base(Query_Field_By_Index_Ref(other, i, other_id_row)) == id)
                        Fill_Field(other, i, Get_Generic_Field_Index(other, generic), value_copy, replace);
            }
            Propagate_By_Id = true;
            return;
        }
    }

    // Deprecated fields are kept only for the legacy outputs.
    if ((roles & Field_Rows::Role_Deprecated) && !Global_Config::Instance().Get_Legacy()) return;

    // Where a Video colour value comes from, unless a source is already stated.
    if (kind == StreamKind::Video && Value_Origin <= 2) {
        // The distance from a field's row to the row that names its source; 0 means the field has
        // none.
        const std::uint8_t offset = rows.Source_Offset(index);
        if (offset != 0 && Query_Field_By_Index_Ref(kind, position, index + offset).empty()) {
            static const char16_t* const origins[] = {u"Container", u"Stream", u"ContainerExtra"};
            Fill_Field(kind, position, index + offset, origins[Value_Origin], false);
        }
    }

    // "Profile@Level@Tier" texts are split into their three fields.
    if (index == rows[Known_Field::Format_Profile] && value.find(u'@') != vosk::WideString::npos &&
        value.find(u" / ") == vosk::WideString::npos && Global_Config::Instance().Get_Format_Profile_Split()) {
        const std::size_t at = value.find(u'@');
        const vosk::WideString profile = value.substr(0, at);
        vosk::WideString rest = value.substr(at + 1);
        // The L goes only before a digit, so "L4" becomes "4" while a level such as "Low" is kept.
        if (rest.size() >= 2 && rest[0] == u'L' && rest[1] >= u'0' && rest[1] <= u'9') rest.erase(0, 1);
        Fill_Field(kind, position, index, profile, replace);
        const std::size_t second = rest.find(u'@');
        if (second != vosk::WideString::npos) {
            Fill_Field(kind, position, rows[Known_Field::Format_Level], rest.substr(0, second), false);
            Fill_Field(kind, position, rows[Known_Field::Format_Tier], rest.substr(second + 1), false);
        } else {
            Fill_Field(kind, position, rows[Known_Field::Format_Level], rest, false);
        }
        return;
    }

    if (line_break) {
        const vosk::WideString replacement = Global_Config::Instance().Get_CarriageReturnReplace();
        if (!replacement.empty()) {
            Fill_Field(kind, position, index, Replace_Line_Breaks(value, replacement), replace);
            return;
        }
    }

    // A stream that does not exist yet: the value waits for its creation.
    if (k == Kind_None || position >= Stream_Count(*this, k)) {
        // A position of No_Value is also past the last stream, so a fill without a position waits
        // here too.
        Add_Pending_Field(*this, k, Fill_Decimal(index), value, replace);
        return;
    }

    // Commercial names are not joined with an earlier one: a later fill takes the place of the
    // first.
    if (index == rows[Known_Field::Format_Commercial] || index == rows[Known_Field::Format_Commercial_IfAny])
        replace = true;
    // An empty value with replace is the way to erase a field; without replace nothing happens.
    if (value.empty()) {
        if (replace) Clear_Field(kind, position, index);
        return;
    }

    // The value may be a reference into the tables that the store below grows. The value is not read after this.
    vosk::WideString text = movable ? std::move(*movable) : value;

    const std::uint64_t defined = rows.Size();
    vosk::WideString* target;
    // Defined rows come first and extra rows are numbered after them: with 300 defined rows, index
    // 302 is extra row 2.
    if (index < defined) {
        target = &(*Stream_Values)[k][position].Get_Item_Growing(index);
    } else {
        // Extra fields are created by name; an index past them names nothing.
        vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
        if (index - defined >= extra.size()) return;
        target = &extra[index - defined].Get_Item_Growing(Index_Of(InfoColumn::Value));
    }

    // Stored "Song" plus "Song Title" gives "Song Title"; stored "Song Title" plus "Song" stays;
    // stored "Song" plus "Other" is joined with the separator.
    bool keep_target = false;
    if (roles & Field_Rows::Role_Trimmed) {
        // Each character is trimmed once, in this order, so "A", line feed, blank loses just the
        // blank. The next fill takes the line feed, and so on until trimming changes nothing. A
        // text of blanks alone ends here without clearing the field, even with replace.
        vosk::WideString trimmed = text;
        for (char16_t c : {u'\n', u'\r', u'\v', u'\t', u' '})
            trimmed.Trim_Char(c);
        if (trimmed.empty()) return;
        if (trimmed != text) {
            Fill_Field(kind, position, index, trimmed, replace);
            return;
        }
        // An added text that continues the stored one replaces it; one that the stored text begins with is held
        // already. A replacing fill stores its text whatever was there.
        if (!replace && !target->empty()) {
            if (target->size() < text.size() && Fill_Starts_With(text, *target))
                replace = true;
            else if (Fill_Starts_With(*target, text))
                keep_target = true;
        }
    }

    if (!keep_target) {
        // An empty cell takes the text as it is, with no separator in front. Storing a text that
        // the cell holds already is not counted as a change unless derived rules follow.
        if (target->empty() || replace) {
            // A derived rule may change other values even when this one stays.
            if (*target != text || (roles & Field_Rows::Role_Derived)) Count_Stream_Table_Change();
            // The copy itself goes into the table, unless the derived rules below still read it.
            if (roles & Field_Rows::Role_Derived)
                *target = text;
            else
                *target = std::move(text);
        } else {
            Count_Stream_Table_Change();
            *target += Global_Config::Instance().Get_TagSeparator();
            *target += text;
        }
    }
    // Set even when the cell kept its text, so this flag alone doesn't prove a change.
    Status_Word |= Status_Updated;

    if (roles & Field_Rows::Role_Derived) {
        // The rules get the text of this fill and not the joined cell, which is why the store
        // above copied it. The steps above may have turned replace on.
        Run_Derived_Rules_Common(kind, position, index, text, replace);
        if (!Is_Sub_Parser) Run_Derived_Rules_Top_Level(kind, position, index, text, replace);
    }

    // The stream sizes show their share of the file: their display forms follow the file size.
    if (kind == StreamKind::General) {
        static const std::uint64_t file_size_row = rows.Find("FileSize");
        // Stream sizes may have been filled before the file size was known, so their display forms
        // are made again when FileSize is filled.
        if (index == file_size_row)
            for (StreamKind sized :
                 {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other, StreamKind::Image}) {
                const std::uint64_t stream_size_row = Field_Rows::Of(sized).Find("StreamSize");
                for (std::uint64_t i = 0; i < Stream_Count(*this, Index_Of(sized)); ++i)
                    Complete_Size_Field(sized, i, stream_size_row);
            }
    }
}

// ---- Typed fills ----

void File__Analyze::Fill_Field_UInt8(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint8_t value,
                                     std::uint8_t radix, bool replace) {
    // Upper case matters for a radix above 10: 255 in radix 16 is stored as "FF".
    Fill_Field(kind, position, index, vosk::Make_WideString_Int8u(value, radix).Convert_To_Upper(), replace);
}

void File__Analyze::Fill_Field_UInt16(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint16_t value,
                                      std::uint8_t radix, bool replace) {
    Fill_Field(kind, position, index, Make_WideString_Int16u(value, radix), replace);
}

void File__Analyze::Fill_Field_Int32(StreamKind kind, std::uint64_t position, std::uint64_t index, std::int32_t value,
                                     std::uint8_t radix, bool replace) {
    Fill_Field(kind, position, index, vosk::Make_WideString_Int32s(value, radix).Convert_To_Upper(), replace);
}

void File__Analyze::Fill_Field_UInt32(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint32_t value,
                                      std::uint8_t radix, bool replace) {
    Fill_Field(kind, position, index, Make_WideString_Int32u(value, radix), replace);
}

void File__Analyze::Fill_Field_UInt64(StreamKind kind, std::uint64_t position, std::uint64_t index, std::uint64_t value,
                                      std::uint8_t radix, bool replace) {
    Fill_Field(kind, position, index, vosk::Make_WideString_Int64u(value, radix).Convert_To_Upper(), replace);
}

void File__Analyze::Fill_Field_Int64(StreamKind kind, std::uint64_t position, std::uint64_t index, std::int64_t value,
                                     std::uint8_t radix, bool replace) {
    Fill_Field(kind, position, index, Make_WideString_Int64s(value, radix), replace);
}

void File__Analyze::Fill_Field_Float(StreamKind kind, std::uint64_t position, std::uint64_t index, double value,
                                     std::uint8_t decimals, bool replace) {
    constexpr std::int32_t Generic_FrameRate = 52, Generic_FrameRate_Num = 54, Generic_FrameRate_Den = 55;
    // The test against No_Value keeps an unset index from matching a kind that has no frame rate
    // row.
    if (index != No_Value && index == Get_Generic_Field_Index(kind, Generic_FrameRate)) {
        // A frame rate also gives its exact fraction: N/1001 and N/1000 rates, and whole rates.
        const std::uint64_t num = Get_Generic_Field_Index(kind, Generic_FrameRate_Num);
        const std::uint64_t den = Get_Generic_Field_Index(kind, Generic_FrameRate_Den);
        // Cleared first, so that a rate without a fraction, such as 12.345, doesn't keep the
        // fraction of an earlier one. A rate of 0 gets none either, but is still stored itself.
        Clear_Field(kind, position, num);
        Clear_Field(kind, position, den);
        if (value != 0) {
            // Rates may come rounded, so a distance below 0.000002 from the nearest whole number
            // counts as whole.
            const auto is_whole = [](double x) {
                return std::fabs(static_cast<double>(vosk::Round_Float64_To_Int64(x, true)) - x) < 0.000002;
            };
            // One fraction only: a value that is both whole and N/1001 (1000 gives 1001000/1001) is N/1001.
            if (is_whole(value * 1.001)) {
                // 24000/1001 is about 23.976024, and times 1.001 it is 24, so the fraction is
                // 24000 over 1001.
                Fill_Field(kind, position, num, Make_WideString_From_Float64(value * 1001, 0), replace);
                Fill_Field(kind, position, den, u"1001", replace);
            } else if (is_whole(value * 1.001001)) {
                // A rate given as 23.976 misses the first test, as times 1.001 it is 23.999976;
                // times 1.001001 it is 23.99999998, so it is kept as 23976 over 1000.
                Fill_Field(kind, position, num, Make_WideString_From_Float64(value * 1000, 0), replace);
                Fill_Field(kind, position, den, u"1000", replace);
            } else if (value == std::floor(value)) {
                // 25 fails both tests above (25.025 and 25.025025) and gives 25 over 1.
                Fill_Field(kind, position, num, Make_WideString_From_Float64(value, 0), replace);
                Fill_Field(kind, position, den, u"1", replace);
            }
        }
    }
    Fill_Field(kind, position, index, Make_WideString_From_Float64(value, decimals), replace);
}

void File__Analyze::Fill_Field_Text(StreamKind kind, std::uint64_t position, std::uint64_t index, const char* bytes,
                                    std::uint64_t length, bool is_utf8, bool replace) {
    vosk::WideString text;
    // Null bytes are filled as empty text, which clears the field with replace and does nothing
    // without it.
    if (bytes) {
        if (is_utf8)
            text.Decode_Utf8_Range(bytes, 0, length);
        else
            text.Decode_Utf8_Or_Windows1252_Range(bytes, 0, length);
    }
    Fill_Field(kind, position, index, text, replace);
}

void File__Analyze::Fill_Field_Wide_Text(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                         const char16_t* text, std::uint64_t length, bool replace) {
    vosk::WideString wide;
    if (text) wide.Assign_Wide_Chars_Range(text, 0, length);
    Fill_Field(kind, position, index, wide, replace);
}

void File__Analyze::Fill_Field_String(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                      const std::string& text, bool replace) {
    Fill_Field_Text(kind, position, index, text.data(), text.size(), true, replace);
}

void File__Analyze::Fill_Field_String_Charset(StreamKind kind, std::uint64_t position, std::uint64_t index,
                                              const std::string& text, bool is_utf8, bool replace) {
    Fill_Field_Text(kind, position, index, text.data(), text.size(), is_utf8, replace);
}

// ---- Fill by name ----

void File__Analyze::Fill_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name,
                                       const vosk::WideString& value, bool replace) {
    Fill_Field_By_Name_Value(kind, position, name, value, nullptr, replace);
}

void File__Analyze::Fill_Field_By_Name(StreamKind kind, std::uint64_t position, const char* name,
                                       vosk::WideString&& value, bool replace) {
    Fill_Field_By_Name_Value(kind, position, name, value, &value, replace);
}

// Sends a defined name on to the fill by row, where the full cleaning is done, and keeps another
// name as an extra row of the stream. For extra rows only line breaks and "N/A" are handled, here.
// The way through the extra rows ends in a refresh of the stream's field count.
void File__Analyze::Fill_Field_By_Name_Value(StreamKind kind, std::uint64_t position, const char* name,
                                             const vosk::WideString& value, vosk::WideString* movable, bool replace) {
    const std::size_t k = Index_Of(kind);
    if (k > Kind_None || !name || !*name) return;
    if (k != Kind_None && position == No_Value && Count_Streams(kind) >= Max_Streams_Per_Kind)
        return; // a stream that was not created
    if (Has_Line_Break(value)) {
        const vosk::WideString replacement = Global_Config::Instance().Get_CarriageReturnReplace();
        if (!replacement.empty()) {
            Fill_Field_By_Name(kind, position, name, Replace_Line_Breaks(value, replacement), replace);
            return;
        }
    }
    if (value == u"N/A") return;
    if (k == Kind_None || position >= Stream_Count(*this, k)) {
        Add_Pending_Field(*this, k, Wide_Field_Name(name), value, replace);
        return;
    }
    const std::uint64_t row = Field_Rows::Of(kind).Find(name);
    if (row != No_Value) {
        Fill_Field_Value(kind, position, row, value, movable, replace);
        return;
    }
    // Other streams have no codec field of their own.
    if (kind == StreamKind::Other && std::strcmp(name, "Codec") == 0) return;

    // May be a reference into the table changed below; moved into it. The value is not read after this.
    vosk::WideString text = movable ? std::move(*movable) : value;
    vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
    // Finds extra rows by name. It must be told of each insertion and removal right after it
    // happens, or the positions it gives would no longer fit the table.
    Extra_Field_Index& index = Extra_Field_Rows();
    const std::uint64_t found = index.Find(extra, name);
    if (!text.empty()) {
        if (found == No_Value) {
            // "Base Detail" goes right after the last field named "Base" or "Base ...", so that related fields
            // stay together.
            vosk::WideString wide_name = Wide_Field_Name(name);
            // With rows "Encoder", "Encoder Name" and "Source", the name "Encoder Version" goes in
            // at 2, right after "Encoder Name". The group is the part before the first blank; a
            // name without a blank goes to the end.
            std::uint64_t at = extra.size();
            const std::size_t blank = wide_name.find(u' ');
            if (blank != vosk::WideString::npos) {
                const std::uint64_t last = index.Last_Of_Group(extra, std::u16string_view(wide_name).substr(0, blank));
                if (last != Extra_Field_Index::None) at = last + 1;
            }
            vosk::WideString translated = Global_Config::Instance().Translate(wide_name);
            // The cells follow the column order of the table: name first, value second, then an
            // empty cell, the options and the translated name. A change of this order would break
            // the lookups through InfoColumn.
            vosk::WideStringList new_row;
            new_row.reserve(5);
            new_row.push_back(std::move(wide_name));
            new_row.push_back(std::move(text));
            new_row.emplace_back();
            new_row.emplace_back(u"Y NT");
            new_row.push_back(std::move(translated));
            extra.insert(extra.begin() + static_cast<std::ptrdiff_t>(at), std::move(new_row));
            index.Inserted(extra, at);
            Count_Stream_Table_Change();
        } else {
            vosk::WideString& cell = extra[found].Get_Item_Growing(Index_Of(InfoColumn::Value));
            if (cell.empty() || replace) {
                if (cell != text) Count_Stream_Table_Change();
                cell = std::move(text);
            } else {
                Count_Stream_Table_Change();
                cell += Global_Config::Instance().Get_TagSeparator();
                cell += text;
            }
        }
        Status_Word |= Status_Updated;
    } else if (replace && found != No_Value) {
        // The index needs the name of the removed row, so it is copied before the row goes.
        const vosk::WideString removed = extra[found].Get_Item(0);
        extra.erase(extra.begin() + static_cast<std::ptrdiff_t>(found));
        index.Removed(extra, found, removed);
        Count_Stream_Table_Change();
        Status_Word |= Status_Updated;
    }
    // The number of fields, refreshed after every change of the extra rows (a new row included). A count that
    // holds its value already is not filled again: that fill would only mark the stream updated.
    const std::uint64_t count_row = Field_Rows::Of(kind)[Known_Field::Count];
    // Given a position, Count_Streams counts that stream's fields. The fill below goes by row and
    // so doesn't come back to this method.
    const vosk::WideString count = Fill_Decimal(Count_Streams(kind, position));
    if ((*Stream_Values)[k][position].Get_Item(count_row) == count)
        Status_Word |= Status_Updated;
    else
        Fill_Field(kind, position, count_row, count, true);
}

void File__Analyze::Fill_Field_By_Name_UInt8(StreamKind kind, std::uint64_t position, const char* name,
                                             std::uint8_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, vosk::Make_WideString_Int8u(value, radix).Convert_To_Upper(), replace);
}

void File__Analyze::Fill_Field_By_Name_UInt16(StreamKind kind, std::uint64_t position, const char* name,
                                              std::uint16_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, Make_WideString_Int16u(value, radix), replace);
}

void File__Analyze::Fill_Field_By_Name_Int32(StreamKind kind, std::uint64_t position, const char* name,
                                             std::int32_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, vosk::Make_WideString_Int32s(value, radix).Convert_To_Upper(), replace);
}

void File__Analyze::Fill_Field_By_Name_Int64(StreamKind kind, std::uint64_t position, const char* name,
                                             std::int64_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, Make_WideString_Int64s(value, radix), replace);
}

void File__Analyze::Fill_Field_By_Name_Float(StreamKind kind, std::uint64_t position, const char* name, double value,
                                             std::uint8_t decimals, bool replace) {
    Fill_Field_By_Name(kind, position, name, Make_WideString_From_Float64(value, decimals), replace);
}

void File__Analyze::Fill_Field_By_Name_UInt32(StreamKind kind, std::uint64_t position, const char* name,
                                              std::uint32_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, Make_WideString_Int32u(value, radix), replace);
}

void File__Analyze::Fill_Field_By_Name_UInt64(StreamKind kind, std::uint64_t position, const char* name,
                                              std::uint64_t value, std::uint8_t radix, bool replace) {
    Fill_Field_By_Name(kind, position, name, vosk::Make_WideString_Int64u(value, radix).Convert_To_Upper(), replace);
}

void File__Analyze::Fill_Field_By_Name_Float32(StreamKind kind, std::uint64_t position, const char* name, float value,
                                               std::uint8_t decimals, bool replace) {
    vosk::WideString text;
    text.Format_Float32(value, decimals);
    Fill_Field_By_Name(kind, position, name, text, replace);
}

void File__Analyze::Fill_Field_By_Name_Text(StreamKind kind, std::uint64_t position, const char* name,
                                            const char* bytes, std::uint64_t length, bool is_utf8, bool replace) {
    vosk::WideString text;
    if (bytes) {
        if (is_utf8)
            text.Decode_Utf8_Range(bytes, 0, length);
        else
            text.Decode_Utf8_Or_Windows1252_Range(bytes, 0, length);
    }
    Fill_Field_By_Name(kind, position, name, text, replace);
}

void File__Analyze::Fill_Field_By_Name_String(StreamKind kind, std::uint64_t position, const char* name,
                                              const std::string& text, bool replace) {
    Fill_Field_By_Name_Text(kind, position, name, text.data(), text.size(), true, replace);
}

void File__Analyze::Fill_Field_By_Name_String_Charset(StreamKind kind, std::uint64_t position, const char* name,
                                                      const std::string& text, bool is_utf8, bool replace) {
    Fill_Field_By_Name_Text(kind, position, name, text.data(), text.size(), is_utf8, replace);
}

void File__Analyze::Fill_Field_By_Name_If_Changed(StreamKind kind, std::uint64_t position, const char* name,
                                                  const vosk::WideString& value, bool replace) {
    // The comparison is with the value as given. One that the fill rewrites, say by trimming,
    // differs from the stored text each time and is filled again. For an unchanged one, the skip
    // avoids a second copy joined behind the separator.
    if (Query_Field_By_Name_Ref(kind, position, name) == value) return;
    Fill_Field_By_Name(kind, position, name, value, replace);
}

void File__Analyze::Fill_Field_By_Name_With_Text(StreamKind kind, std::uint64_t position, const char* name,
                                                 const vosk::WideString& value, const vosk::WideString& measure,
                                                 bool replace) {
    // Checked here because building a std::string from a null name below is undefined.
    if (!name || !*name) return;
    Fill_Field_By_Name(kind, position, name, value, replace);
    // Set after the fill, because the fill puts a new row beside its group, while
    // Set_Field_Options would append it at the end. A new row starts with "Y NT", which these
    // options replace.
    Set_Field_Options(kind, position, name, "N NFY");
    const std::string string_name = std::string(name) + "/String";
    // The display form goes in a second field: for a name "Size", "Size/String" holds the number
    // with its unit.
    Fill_Field_By_Name(kind, position, string_name.c_str(),
                       Global_Config::Instance().Translate_Number_With_Unit(value, measure), replace);
    Set_Field_Options(kind, position, string_name.c_str(), "Y NFN");
}

void File__Analyze::Fill_Field_By_Name_List(StreamKind kind, std::uint64_t position, const char* name,
                                            const vosk::WideStringList& values, const vosk::WideStringList& notes) {
    bool any = false;
    for (const vosk::WideString& item : values)
        if (!item.empty()) any = true;
    // A list of nothing but empty items fills nothing; without this test two of them could store a
    // bare " / ".
    if (!any) return;
    vosk::WideString joined;
    if (values.size() == notes.size()) {
        // With as many notes as values, "A", "", "B" and notes "x", "", "" give "A (x) / B": empty
        // values go, and their notes with them.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i].empty()) continue;
            if (!joined.empty()) joined += u" / ";
            joined += values[i];
            if (!notes[i].empty()) {
                joined += u" (";
                joined += notes[i];
                joined += u')';
            }
        }
    } else {
        // Without matching notes the empty places are kept: "A", "", "B" give "A /  / B".
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i != 0) joined += u" / ";
            joined += values[i];
        }
    }
    Fill_Field_By_Name(kind, position, name, joined, false);
}

// ---- Field options and generic field numbers ----

std::uint64_t File__Analyze::Get_Generic_Field_Index(StreamKind kind, std::int32_t generic_number) {
    return Field_Rows::Of(kind).Generic_Row(generic_number);
}

// Sets the options cell of an extra field, or keeps the options by name until the stream exists.
// For a defined field of an existing stream it does nothing. A later call for the same name
// replaces the earlier options, waiting or stored.
void File__Analyze::Set_Field_Options(StreamKind kind, std::uint64_t position, const char* name, const char* options) {
    const std::size_t k = Index_Of(kind);
    if (k > Kind_None || !name || !*name) return;
    if (k < StreamKind_Count && position < Stream_Count(*this, k)) {
        // The options of defined fields come from their definition rows only.
        if (Field_Rows::Of(kind).Find(name) != No_Value) return;
        vosk::WideStringTable& extra = (*Stream_Extra_Fields)[k][position];
        Extra_Field_Index& index = Extra_Field_Rows();
        std::uint64_t row = index.Find(extra, name);
        if (row == No_Value) {
            // The new row holds just a name, so the options cell is created by the growing access
            // below. The field count isn't refreshed here.
            vosk::WideStringList new_row;
            new_row.push_back(Wide_Field_Name(name));
            extra.push_back(std::move(new_row));
            row = extra.size() - 1;
            index.Inserted(extra, row);
            Count_Stream_Table_Change();
        }
        vosk::WideString& cell = extra[row].Get_Item_Growing(Index_Of(InfoColumn::Flags));
        // A moved-from string has no certain content, so the cell is cleared before the new
        // options go in. Null options leave it empty.
        const vosk::WideString before = std::move(cell);
        cell.clear();
        if (options) cell.Decode_Utf8(options);
        if (cell != before) Count_Stream_Table_Change();
        return;
    }
    Count_Stream_Table_Change();
    Pending_Field_Options[k][name] = options ? options : "";
}

void File__Analyze::Reset_Pending_Fields() {
    Count_Stream_Table_Change();
    // Runs while the lists still hold their values; whatever remains after it is dropped, for
    // Kind_None as well as the real kinds.
    Create_Stream(StreamKind::None);
    for (auto& list : Pending_Fields)
        list.clear();
    for (auto& map : Pending_Field_Options)
        map.clear();
}

} // namespace orbicle
