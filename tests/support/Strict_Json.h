// A strict JSON reader that only says whether a text is one JSON value (RFC 8259: no control characters inside
// strings, only the defined escapes, no trailing commas), bounded in depth.
#pragma once

#include <cstddef>
#include <string_view>

namespace trelvox_test {

// Checks by recursive descent and builds no values: the reading methods move the shared position
// At over what they accept and return false at the first mismatch. Is_Valid makes a reader for one
// call and starts Value, which picks String, Literal or Number by the first character and calls
// itself for what arrays and objects hold. A failed method does not put At back, so a false result
// has to end the whole check.
class Strict_Json {
public:
    static bool Is_Valid(std::string_view text) {
        Strict_Json reader(text);
        reader.Blanks();
        if (!reader.Value(0)) return false;
        reader.Blanks();
        // Text left after the value makes it invalid: "1 2" stops with At at 2 of 3.
        return reader.At == text.size();
    }

private:
    static constexpr int Max_Depth = 256;
    explicit Strict_Json(std::string_view text) : Text(text) {}

    bool More() const { return At < Text.size(); }
    // The end reads as a NUL, which no rule accepts, so callers compare without a bounds check and
    // At never passes the size; substr in Literal would throw if it did.
    char Peek() const { return More() ? Text[At] : '\0'; }
    void Blanks() {
        while (More() && (Text[At] == ' ' || Text[At] == '\t' || Text[At] == '\n' || Text[At] == '\r'))
            ++At;
    }
    bool Literal(std::string_view word) {
        if (Text.substr(At, word.size()) != word) return false;
        At += word.size();
        return true;
    }
    bool String() {
        if (Peek() != '"') return false;
        ++At;
        while (More()) {
            // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
            // control character test.
            const unsigned char c = static_cast<unsigned char>(Text[At++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (!More()) return false;
            const char escape = Text[At++];
            if (escape == 'u') {
                for (int digit = 0; digit < 4; ++digit) {
                    const char h = Peek();
                    if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'))) return false;
                    ++At;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }
    bool Number() {
        const std::size_t start = At;
        if (Peek() == '-') ++At;
        // A leading zero stands alone: in "012" the number ends after the 0 and the caller fails
        // on the 1.
        if (Peek() == '0') {
            ++At;
        } else if (Peek() >= '1' && Peek() <= '9') {
            while (Peek() >= '0' && Peek() <= '9')
                ++At;
        } else {
            return false;
        }
        if (Peek() == '.') {
            ++At;
            if (!(Peek() >= '0' && Peek() <= '9')) return false;
            while (Peek() >= '0' && Peek() <= '9')
                ++At;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++At;
            if (Peek() == '+' || Peek() == '-') ++At;
            if (!(Peek() >= '0' && Peek() <= '9')) return false;
            while (Peek() >= '0' && Peek() <= '9')
                ++At;
        }
        return At > start;
    }
    bool Value(int depth) {
        // Bounds the recursion, and so the stack: the outermost value has depth 0, so 257 nested
        // arrays pass if the innermost is empty.
        if (depth > Max_Depth) return false;
        const char c = Peek();
        if (c == '"') return String();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++At;
            Blanks();
            if (Peek() == close) {
                ++At;
                return true;
            }
            for (;;) {
                if (c == '{') {
                    if (!String()) return false;
                    Blanks();
                    if (Peek() != ':') return false;
                    ++At;
                    Blanks();
                }
                if (!Value(depth + 1)) return false;
                Blanks();
                // A comma demands another member or element: in "[1,]" Value meets the bracket and
                // Number refuses it.
                if (Peek() == ',') {
                    ++At;
                    Blanks();
                    continue;
                }
                if (Peek() != close) return false;
                ++At;
                return true;
            }
        }
        if (c == 't') return Literal("true");
        if (c == 'f') return Literal("false");
        if (c == 'n') return Literal("null");
        return Number();
    }

    std::string_view Text;
    std::size_t At = 0;
};

} // namespace trelvox_test
