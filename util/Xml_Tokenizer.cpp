#include "Xml_Tokenizer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vosk {

namespace {

constexpr uint32_t Not_Found = UINT32_MAX;
// Set beside the pending level count while an interrupted skip has not been completed.
constexpr uint32_t Flag_Skip_Interrupted = 0x4;

bool Is_Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A view of the bytes not consumed yet.
struct Cursor {
    const char* p;
    uint32_t n;

    void Advance(uint32_t k) {
        p += k;
        n -= k;
    }
    uint32_t Find(char c, uint32_t from) const {
        if (from >= n) return Not_Found;
        const void* hit = std::memchr(p + from, c, n - from);
        return hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - p) : Not_Found;
    }
    uint32_t Find(std::string_view s, uint32_t from) const {
        if (from >= n) return Not_Found;
        const size_t pos = std::string_view(p, n).find(s, from);
        return pos == std::string_view::npos ? Not_Found : static_cast<uint32_t>(pos);
    }
    bool Contains(char c, uint32_t from, uint32_t to) const {
        return to > from && std::memchr(p + from, c, to - from) != nullptr;
    }
};

enum class Markup { Cdata, Comment, Declaration, Incomplete };

// Tells apart the "<!" constructs at the cursor; Incomplete while the bytes held could still begin either
// "<![CDATA[" or "<!--".
Markup Classify_Markup(const Cursor& c) {
    auto match = [&c](std::string_view s) {
        const uint32_t m = std::min<uint32_t>(c.n, static_cast<uint32_t>(s.size()));
        if (std::memcmp(c.p, s.data(), m) != 0) return 0;
        return m == s.size() ? 2 : 1;
    };
    const int cdata = match("<![CDATA[");
    if (cdata == 2) return Markup::Cdata;
    const int comment = match("<!--");
    if (comment == 2) return Markup::Comment;
    if (cdata == 1 || comment == 1) return Markup::Incomplete;
    return Markup::Declaration;
}

// Reads one attribute of a start tag, or its end. 0: an attribute (name and value filled when asked);
// -1: the tag ended, ">" consumed (self_closed set when a "/" came before it); 1: the data ends first,
// the cursor is left unchanged.
int Step_Attribute(Cursor& c, Xml_Span* name, Xml_Span* value, bool& self_closed) {
    uint32_t i = 0;
    while (i < c.n && Is_Space(c.p[i]))
        ++i;
    if (i == c.n) return 1;
    if (c.p[i] == '/') {
        // Whatever follows up to ">" is not read as attributes.
        const uint32_t end = c.Find('>', i + 1);
        if (end == Not_Found) return 1;
        self_closed = true;
        c.Advance(end + 1);
        return -1;
    }
    if (c.p[i] == '>') {
        c.Advance(i + 1);
        return -1;
    }
    // The name runs up to "=", white space included. Stray bytes up to ">" without "=" are passed over.
    uint32_t equals = i;
    while (equals < c.n && c.p[equals] != '=' && c.p[equals] != '>')
        ++equals;
    if (equals == c.n) return 1;
    if (c.p[equals] == '>') {
        if (c.p[equals - 1] == '/') self_closed = true;
        c.Advance(equals + 1);
        return -1;
    }
    // The byte after "=" delimits the value, whatever it is.
    if (equals + 1 >= c.n) return 1;
    const uint32_t close = c.Find(c.p[equals + 1], equals + 2);
    if (close == Not_Found) return 1;
    if (name) *name = Xml_Span{c.p + i, equals - i, 0};
    if (value) {
        const uint32_t start = equals + 2;
        *value =
            Xml_Span{c.p + start, close - start, c.Contains('&', start, close) ? Xml_Span::Flag_Needs_Decoding : 0u};
    }
    c.Advance(close + 1);
    return 0;
}

} // namespace

int Xml_Scanner::Init(const void* bytes, uint32_t count, uint32_t reserved) {
    Current_ = nullptr;
    Left_ = 0;
    Flags_ = 0;
    Pending_Levels_ = 0;
    if (reserved || !bytes) return -1;
    Cursor c{static_cast<const char*>(bytes), count};
    if (c.n >= 4 && std::memcmp(c.p, "\xEF\xBB\xBF", 3) == 0) c.Advance(3);
    while (c.n && Is_Space(*c.p))
        c.Advance(1);
    if (!c.n || *c.p != '<') return -1;
    Current_ = c.p;
    Left_ = c.n;
    return 0;
}

void Xml_Scanner::Set_Buffer(const void* bytes, uint32_t count) {
    Current_ = static_cast<const char*>(bytes);
    Left_ = bytes ? count : 0;
}

int Xml_Scanner::Next_Attribute(Xml_Span& name, Xml_Span& value) {
    if (!(Flags_ & Flag_In_Start_Tag)) return -1;
    Cursor c{Current_, Left_};
    bool self_closed = false;
    const int result = Step_Attribute(c, &name, &value, self_closed);
    if (result == 1) return 1;
    Current_ = c.p;
    Left_ = c.n;
    if (result == -1) {
        Flags_ &= ~Flag_In_Start_Tag;
        if (self_closed) Flags_ &= ~Flag_Has_Content;
    }
    return result;
}

int Xml_Scanner::Skip_Attributes() {
    if (!(Flags_ & Flag_In_Start_Tag)) return 0;
    Cursor c{Current_, Left_};
    bool self_closed = false;
    int result;
    while ((result = Step_Attribute(c, nullptr, nullptr, self_closed)) == 0) {
    }
    // Complete attributes stay consumed; on 1 the scanner waits at the start of the cut one.
    Current_ = c.p;
    Left_ = c.n;
    if (result == 1) return 1;
    Flags_ &= ~Flag_In_Start_Tag;
    if (self_closed) Flags_ &= ~Flag_Has_Content;
    return 0;
}

// Passes over content until the given number of end tags has closed. When the data ends first, the scanner
// waits at the start of the cut construct with the levels still open kept in the flags.
int Xml_Scanner::Skip_Levels(uint64_t levels) {
    Cursor c{Current_, Left_};
    uint64_t open = levels;
    for (;;) {
        const uint32_t lt = c.Find('<', 0);
        if (lt == Not_Found) {
            c.Advance(c.n); // plain text carries no state
            break;
        }
        c.Advance(lt);
        if (c.n < 2) break;
        const char kind = c.p[1];
        uint32_t end;
        if (kind == '/' || kind == '?') {
            end = c.Find('>', 2);
            if (end == Not_Found) break;
            c.Advance(end + 1);
            if (kind == '/' && --open == 0) {
                Current_ = c.p;
                Left_ = c.n;
                return 0;
            }
            continue;
        }
        if (kind == '!') {
            switch (Classify_Markup(c)) {
            case Markup::Cdata:
                end = c.Find("]]>", 9);
                end = end == Not_Found ? Not_Found : end + 2;
                break;
            case Markup::Comment:
                end = c.Find("-->", 4);
                end = end == Not_Found ? Not_Found : end + 2;
                break;
            case Markup::Declaration:
                end = c.Find('>', 2);
                break;
            default:
                end = Not_Found;
                break;
            }
            if (end == Not_Found) break;
            c.Advance(end + 1);
            continue;
        }
        // A start tag: its name, then its attributes.
        uint32_t j = 1;
        while (j < c.n && !Is_Space(c.p[j]) && c.p[j] != '/' && c.p[j] != '>')
            ++j;
        if (j == c.n) break;
        Cursor tag{c.p + j, c.n - j};
        bool self_closed = false;
        int result;
        while ((result = Step_Attribute(tag, nullptr, nullptr, self_closed)) == 0) {
        }
        if (result == 1) break;
        c = tag;
        if (!self_closed) ++open;
    }
    Current_ = c.p;
    Left_ = c.n;
    Pending_Levels_ = open - 1;
    Flags_ = (Flags_ & ~Flag_Has_Content) | Flag_Skip_Interrupted;
    return 1;
}

int Xml_Scanner::Leave_Element() {
    uint64_t levels = 1;
    if (Flags_ & Flag_Skip_Interrupted) {
        levels += Pending_Levels_;
    } else if (Flags_ & Flag_In_Start_Tag) {
        if (Skip_Attributes()) return 1;
        if (Flags_ & Flag_Has_Content) ++levels; // the child whose start tag was being read
    }
    Flags_ &= ~(Flag_Skip_Interrupted | Flag_Has_Content);
    Pending_Levels_ = 0;
    return Skip_Levels(levels);
}

int Xml_Scanner::Next_Element(Xml_Span& name) {
    if ((Flags_ & Flag_In_Start_Tag) && Skip_Attributes()) return 1;
    if ((Flags_ & (Flag_Has_Content | Flag_Skip_Interrupted)) && Leave_Element()) return 1;

    // On 1 the scanner stays where the scan of this item began.
    Cursor c{Current_, Left_};
    for (;;) {
        const uint32_t lt = c.Find('<', 0);
        if (lt == Not_Found) return 1;
        c.Advance(lt);
        if (c.n < 2) return 1;
        const char kind = c.p[1];
        uint32_t end;
        if (kind == '/') {
            end = c.Find('>', 2);
            if (end == Not_Found) return 1;
            c.Advance(end + 1);
            Current_ = c.p;
            Left_ = c.n;
            Flags_ &= ~Flag_Has_Content;
            return -1;
        }
        if (kind == '?' || kind == '!') {
            Markup markup = Markup::Declaration;
            if (kind == '!') markup = Classify_Markup(c);
            if (markup == Markup::Incomplete) return 1;
            if (markup == Markup::Cdata) {
                end = c.Find("]]>", 9);
                if (end == Not_Found) return 1;
                c.Advance(end + 3);
                continue;
            }
            if (markup == Markup::Comment) {
                end = c.Find("-->", 4);
                end = end == Not_Found ? Not_Found : end + 2;
            } else {
                end = c.Find('>', 2);
            }
            if (end == Not_Found) return 1;
            name = Xml_Span{c.p + 1, end - 1, 0}; // from "?" or "!" to the byte before ">"
            c.Advance(end + 1);
            Current_ = c.p;
            Left_ = c.n;
            return 0;
        }
        uint32_t j = 1;
        while (j < c.n && !Is_Space(c.p[j]) && c.p[j] != '/' && c.p[j] != '>')
            ++j;
        if (j == c.n) return 1;
        name = Xml_Span{c.p + 1, j - 1, 0};
        c.Advance(j);
        Current_ = c.p;
        Left_ = c.n;
        Flags_ |= Flag_In_Start_Tag | Flag_Has_Content;
        return 0;
    }
}

int Xml_Scanner::Enter_Element() {
    if ((Flags_ & Flag_In_Start_Tag) && Skip_Attributes()) return 1;
    if ((Flags_ & Flag_Skip_Interrupted) || !(Flags_ & Flag_Has_Content)) return -1;
    Flags_ &= ~Flag_Has_Content;
    return 0;
}

int Xml_Scanner::Get_Value(Xml_Span& value) {
    const char* const saved_current = Current_;
    const uint32_t saved_left = Left_;
    const uint32_t saved_flags = Flags_;
    auto restore = [&] {
        Current_ = saved_current;
        Left_ = saved_left;
        Flags_ = saved_flags;
        return 1;
    };
    if ((Flags_ & Flag_In_Start_Tag) && Skip_Attributes()) return restore();
    if ((Flags_ & Flag_Skip_Interrupted) || !(Flags_ & Flag_Has_Content)) return -1;

    // The text runs to the first "<" that does not open a CDATA section.
    const Cursor c{Current_, Left_};
    uint32_t flags = 0;
    uint32_t from = 0;
    uint32_t end;
    for (;;) {
        end = c.Find('<', from);
        if (end == Not_Found) return restore();
        const Cursor at{c.p + end, c.n - end};
        const Markup markup = at.n >= 2 && at.p[1] == '!' ? Classify_Markup(at) : Markup::Declaration;
        if (markup == Markup::Incomplete || (at.n < 2)) return restore();
        if (markup != Markup::Cdata) break;
        const uint32_t close = at.Find("]]>", 9);
        if (close == Not_Found) return restore();
        flags = Xml_Span::Flag_Needs_Decoding;
        from = end + close + 3;
    }
    if (c.Contains('&', 0, end)) flags = Xml_Span::Flag_Needs_Decoding;
    const Xml_Span text{c.p, end, flags};

    Current_ = c.p + end;
    Left_ = c.n - end;
    Flags_ &= ~Flag_Has_Content;
    if (Skip_Levels(1)) return restore();
    value = text;
    return 0;
}

int Xml_Span_Compare_Text(Xml_Span span, const char* text) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (span.Length && *t) {
        const unsigned char s = static_cast<unsigned char>(*span.Data);
        if (s != *t) return s - *t;
        ++span.Data;
        --span.Length;
        ++t;
    }
    if (!span.Length) return -static_cast<int>(*t); // 0 when both end here
    const unsigned char s = static_cast<unsigned char>(*span.Data);
    return s ? s : 1;
}

int Xml_Span_Compare_Bytes(const Xml_Span& span, const char* text, size_t count) {
    if (!text) return 0;
    for (size_t i = 0; i < count && text[i]; ++i) {
        if (i >= span.Length) return -1;
        const unsigned char s = static_cast<unsigned char>(span.Data[i]);
        const unsigned char t = static_cast<unsigned char>(text[i]);
        if (s != t) return s < t ? -1 : 1;
    }
    return 0;
}

Xml_Span Xml_Span_Find(const Xml_Span& span, const char* text) {
    if (!span.Data || !text) return Xml_Span();
    const size_t pos = std::string_view(span.Data, span.Length).find(text);
    if (pos == std::string_view::npos) return Xml_Span();
    return Xml_Span{span.Data + pos, static_cast<uint32_t>(span.Length - pos), span.Flags};
}

namespace {

// Decodes the text between "&" and ";" into out; false when it is not a reference this decoder knows.
bool Decode_Reference(const char* r, size_t length, char out[4], size_t& out_length) {
    static constexpr struct {
        std::string_view name;
        char replacement;
    } named[] = {{"amp", '&'}, {"apos", '\''}, {"gt", '>'}, {"lt", '<'}, {"quot", '"'}};
    const std::string_view ref(r, length);
    for (const auto& entry : named) {
        if (ref == entry.name) {
            out[0] = entry.replacement;
            out_length = 1;
            return true;
        }
    }
    if (ref.empty() || ref[0] != '#') return false;
    size_t i = 1;
    uint32_t base = 10;
    if (ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X')) {
        base = 16;
        i = 2;
    }
    uint32_t cp = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        uint32_t digit;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<uint32_t>(ch - '0');
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = static_cast<uint32_t>(ch - 'a' + 10);
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = static_cast<uint32_t>(ch - 'A' + 10);
        else
            return false;
        cp = cp * base + digit;
        if (cp >= 0x110000) return false;
    }
    // UTF-16 surrogates are not characters; their UTF-8 form would make the whole text invalid.
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        out_length = 1;
    } else if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        out_length = 2;
    } else if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        out_length = 3;
    } else {
        out[0] = static_cast<char>(0xF0 | (cp >> 18));
        out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (cp & 0x3F));
        out_length = 4;
    }
    return true;
}

} // namespace

void Xml_Decode_Entities(void* output, const Xml_Span& span, Xml_Append_Function append) {
    if (!append || !span.Data || !span.Length) return;
    const char* const p = span.Data;
    const size_t n = span.Length;
    auto emit = [&](const char* bytes, size_t count) {
        if (count) append(output, bytes, count);
    };
    if (!(span.Flags & Xml_Span::Flag_Needs_Decoding)) {
        emit(p, n);
        return;
    }
    const std::string_view text(p, n);
    size_t run = 0; // start of the plain bytes not yet appended
    size_t i = 0;
    size_t semicolon = 0; // next ";" after the last "&" looked at; found once per stretch, so decoding stays linear
    while (i < n) {
        if (p[i] == '&') {
            if (semicolon <= i) {
                semicolon = text.find(';', i + 1);
                if (semicolon == std::string_view::npos) semicolon = n;
            }
            char decoded[4];
            size_t length = 0;
            if (semicolon < n && Decode_Reference(p + i + 1, semicolon - i - 1, decoded, length)) {
                emit(p + run, i - run);
                emit(decoded, length);
                i = semicolon + 1;
                run = i;
                continue;
            }
        } else if (p[i] == '<' && n - i > 8 && text.compare(i, 9, "<![CDATA[") == 0) {
            emit(p + run, i - run);
            const size_t close = text.find("]]>", i + 9);
            const size_t content_end = close == std::string_view::npos ? n : close;
            emit(p + i + 9, content_end - (i + 9));
            i = close == std::string_view::npos ? n : close + 3;
            run = i;
            continue;
        }
        ++i;
    }
    emit(p + run, n - run);
}

std::string_view Xml_Root::Local_Name() const {
    const std::string_view name(Name);
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view Xml_Root::Namespace() const {
    return Name.rfind(':') == std::string::npos ? std::string_view(Default_Namespace)
                                                : std::string_view(Prefix_Namespace);
}

int Xml_Find_Root(const void* bytes, uint32_t count, Xml_Root& root) {
    root = Xml_Root();
    const char* const begin = static_cast<const char*>(bytes);
    Xml_Scanner scanner;
    if (scanner.Init(bytes, count) != 0) {
        // The first byte that is not a byte-order mark or white space decides (none held: not yet known).
        uint32_t first = count >= 4 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        while (first < count && Is_Space(begin[first]))
            ++first;
        if (first == count || !bytes) return 1;
        root.Bytes_Read = first + 1;
        return -1;
    }
    Xml_Span name;
    for (;;) {
        const int found = scanner.Next_Element(name);
        if (found == 1) return 1;
        if (found == -1) {
            // An end tag before any element: no document.
            root.Bytes_Read = static_cast<uint32_t>(scanner.Position() - begin);
            return -1;
        }
        if (name.Length == 0 || (name.Data[0] != '?' && name.Data[0] != '!')) break;
    }
    root.Name.assign(name.Data, name.Length);
    const std::string_view qualified(root.Name);
    const size_t colon = qualified.rfind(':');
    const std::string prefix_declaration =
        colon == std::string_view::npos ? std::string() : "xmlns:" + std::string(qualified.substr(0, colon));
    const auto append = [](void* output, const char* text, size_t size) {
        static_cast<std::string*>(output)->append(text, size);
    };

    // The attributes as XML has them (white space around "=", XML 1.0, 2.3), where the scanner takes the byte after
    // "=" as the delimiter: a namespace written "xmlns = '...'" is the one a tree reads. Bytes that do not make an
    // attribute end the look with what was read: the document's parser decides on them.
    Cursor c{scanner.Position(), static_cast<uint32_t>(begin + count - scanner.Position())};
    const auto skip_space = [&c] {
        while (c.n && Is_Space(*c.p))
            c.Advance(1);
    };
    for (;;) {
        skip_space();
        if (!c.n) return 1;
        if (*c.p == '/') {
            // "/>" ends an empty root.
            if (c.n < 2) return 1;
            if (c.p[1] == '>') c.Advance(1);
            break;
        }
        if (*c.p == '>') break;
        uint32_t k = 0;
        while (k < c.n && !Is_Space(c.p[k]) && c.p[k] != '=' && c.p[k] != '>' && c.p[k] != '/')
            ++k;
        if (k == c.n) return 1;
        const std::string_view key(c.p, k);
        c.Advance(k);
        skip_space();
        if (!c.n) return 1;
        if (*c.p != '=') break;
        c.Advance(1);
        skip_space();
        if (!c.n) return 1;
        if (*c.p != '"' && *c.p != '\'') break;
        const uint32_t close = c.Find(*c.p, 1);
        if (close == Not_Found) return 1;
        const Xml_Span value{c.p + 1, close - 1, c.Contains('&', 1, close) ? Xml_Span::Flag_Needs_Decoding : 0u};
        // The first declaration of a name holds, as a tree's attribute lookup gives it.
        if (key == "xmlns" && !root.Has_Default_Namespace) {
            Xml_Decode_Entities(&root.Default_Namespace, value, append);
            root.Has_Default_Namespace = true;
        } else if (!prefix_declaration.empty() && key == prefix_declaration && !root.Has_Prefix_Namespace) {
            Xml_Decode_Entities(&root.Prefix_Namespace, value, append);
            root.Has_Prefix_Namespace = true;
        }
        c.Advance(close + 1);
    }
    root.Bytes_Read = static_cast<uint32_t>(c.p - begin) + (c.n ? 1 : 0);
    return 0;
}

} // namespace vosk
