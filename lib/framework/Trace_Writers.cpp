// Writers of the element trace: an indented text tree, XML, and compact XML on a single line.
#include "Base64.h"
#include "framework/Fill_Helpers.h"
#include "framework/Trace_Node.h"

#include <fmt/format.h>

#include <cstring>
#include <ostream>
#include <sstream>

namespace orbicle {

namespace {

// The column at which a field's value starts in the text format, counted from the end of the offset digits,
// when the indentation plus the title length leave room for it.
constexpr std::int64_t Text_Value_Column = 40;

// Length of the well-formed UTF-8 sequence (RFC 3629) starting at bytes[i], or 0 when the bytes there do not
// form one. Code points that XML 1.0 excludes (surrogates, U+FFFE, U+FFFF) count as malformed.
std::size_t Utf8_Sequence_Length(const unsigned char* bytes, std::size_t length, std::size_t i) {
    // The caller must pass i < length and have dealt with ASCII already: a lead byte below 0x80
    // falls to the last branch and gives 0, just like a malformed one.
    const unsigned char lead = bytes[i];
    std::size_t count;
    std::uint32_t code;
    std::uint32_t minimum;
    // C0 and C1 are left out because they could only begin an overlong form of an ASCII character;
    // 80 to BF are continuation bytes and cannot lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Written as a subtraction so that i + count is never formed; a sequence cut off by the end of
    // the buffer is malformed, and the loop below never reads past the end.
    if (count > length - i) return 0;
    for (std::size_t k = 1; k < count; ++k) {
        const unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. E2 82 AC starts with code 2, becomes 0x82, then
        // 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms that the lead byte lets through: E0 80 80 decodes to 0,
    // below 0x800. The upper limit is needed for lead F4, as F4 90 80 80 would give 0x110000.
    if (code < minimum || code > 0x10FFFF) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return count;
}

// This set has to agree with the switch in Xml_Escape. A byte that is replaced there but not
// reported here would reach the output as it is whenever nothing else in the text needs escaping.
bool Is_Xml_Special(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '&' || byte == '\'' || byte == '<' || byte == '>';
}

// The text escaped for XML, or unchanged when nothing in it needs escaping.
void Write_Xml_Text(std::ostream& stream, const char* bytes, std::size_t length) {
    // The scan lets a text with nothing to escape go out without a copy. Otherwise the index found
    // tells Xml_Escape how much of the beginning is already known to be good.
    const std::int64_t first = Xml_Find_Escapable_Buffer(bytes, length);
    if (first < 0) {
        stream.write(bytes, static_cast<std::streamsize>(length));
        return;
    }
    std::string escaped;
    Xml_Escape(bytes, length, escaped, static_cast<std::size_t>(first));
    stream << escaped;
}

void Write_Xml_Text(std::ostream& stream, const std::string& text) {
    Write_Xml_Text(stream, text.data(), text.size());
}

// Upper-case hexadecimal digits, padded to the value's width.
std::string Hex_Digits(std::uint64_t value, std::uint8_t width, std::uint8_t type_bits) {
    std::string hex = fmt::format("{:X}", value);
    Pad_Hex_To_Width(hex, width, type_bits);
    return hex;
}

// Narrow kinds are read through the 64-bit payload members too, so the payload must hold the value
// already extended to 64 bits. The type_bits argument sets the hexadecimal width only when the
// value has no width of its own.
void Write_Integer(std::ostream& stream, const TraceValue& value, std::uint8_t type_bits) {
    const bool is_signed = value.Kind == TraceValue::Kind_Int8 || value.Kind == TraceValue::Kind_Int16 ||
                           value.Kind == TraceValue::Kind_Int32 || value.Kind == TraceValue::Kind_Int64;
    if (is_signed)
        stream << fmt::format("{}", value.Payload.Int64);
    else
        stream << fmt::format("{}", value.Payload.UInt64);
    // The hexadecimal form belongs to the text format alone; in XML the decimal number stands by
    // itself.
    if (value.XmlFlag != TraceValue::Plain_Mode) return;
    // Negative values show their two's complement: the narrow signed kinds as 32-bit numbers, the 64-bit one
    // as 64-bit.
    std::uint64_t bits = value.Payload.UInt64;
    // An Int8 of -2 thus prints "-2 (0xFFFFFFFE)", because padding never shortens, while an Int8
    // of 5 prints "5 (0x05)".
    if (is_signed && value.Kind != TraceValue::Kind_Int64)
        bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value.Payload.Int64));
    stream << " (0x" << Hex_Digits(bits, value.Width, type_bits) << ')';
}

void Write_Float(std::ostream& stream, const TraceValue& value, double number) {
    // For floating-point values Width holds the number of decimals, not of bits as it does for
    // integers; the natural width means three decimals.
    const std::uint8_t decimals = value.Width == TraceValue::Width_Natural ? 3 : value.Width;
    vosk::WideString text;
    switch (value.Kind) {
    case TraceValue::Kind_Float32:
        text.Format_Float32(value.Payload.Float32, decimals, 0);
        break;
    case TraceValue::Kind_Float64:
        text.Format_Float64(number, decimals, 0);
        break;
    default:
        text.Format_Float80(number, decimals, 0);
        break;
    }
    stream << text.Encode_Utf8();
}

// A heap text in the text format: its lines joined by " / " (a CR before a LF dropped, a final LF adding
// nothing).
void Write_Plain_Lines(std::ostream& stream, const char* text) {
    const std::size_t length = std::strlen(text);
    std::size_t start = 0;
    while (start < length) {
        const char* end_of_line = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
        if (!end_of_line) {
            stream.write(text + start, static_cast<std::streamsize>(length - start));
            return;
        }
        std::size_t end = static_cast<std::size_t>(end_of_line - text);
        std::size_t piece_end = end;
        // Only a CR directly before the LF is dropped, and the test against start keeps an empty
        // line from looking back into the previous one. A CR elsewhere is written unchanged.
        if (piece_end > start && text[piece_end - 1] == '\r') --piece_end;
        stream.write(text + start, static_cast<std::streamsize>(piece_end - start));
        start = end + 1;
        // The separator waits until more text is known to follow. "a\r\nb\n" gives "a", then " / "
        // as start is 3 of 5, then "b", and nothing more as start reaches 5.
        if (start < length) stream << " / ";
    }
}

// The value as a separate text, as an XML attribute value: escaped whatever the value's mode, so that a value
// in Plain_Mode (an item already written by the text writer) cannot break the markup.
void Write_Xml_Attribute_Value(std::ostream& stream, const TraceValue& value) {
    // A value in an XML mode escapes its own text, so a second pass here would turn "&amp;" into
    // "&amp;amp;".
    if (value.XmlFlag != TraceValue::Plain_Mode) {
        value.Write_To_Stream(stream);
        return;
    }
    std::ostringstream plain;
    value.Write_To_Stream(plain);
    Write_Xml_Text(stream, plain.str());
}

// The comparison is exact, case included. A label that matches neither this nor the error label is
// treated as an ordinary item by both writers.
bool Is_Parser_Label(const std::string& label) {
    return label == "Parser";
}
bool Is_Error_Label(const std::string& label) {
    return label == "Error";
}
bool Is_Empty_Text(const TraceValue& value) {
    return value.Equals_String(std::string());
}

// The digits are a minimum, not a limit: position 31 with 4 digits gives "001F", and a larger
// position than the digits allow for is written in full.
std::string Trace_Hex_Offset(std::uint64_t position, std::uint32_t digits) {
    return fmt::format("{:0{}X}", position, digits);
}

// Walks the tree under the root without recursion. Enter writes what comes before a node's sub-nodes and answers
// whether they are to be visited; Leave writes what comes after them. Suppressed nodes and null entries are
// skipped with everything under them.
template <class Writer> void Walk_Tree(TraceNode& root, Writer& writer) {
    // One frame for each node whose sub-nodes are being visited; Next is the index of the sub-node
    // to enter next, so the walk can resume there after a whole subtree.
    struct Frame {
        TraceNode* Node;
        std::size_t Next;
    };
    std::vector<Frame> stack;
    // A node that Enter turns down gets its Leave at once, so every Enter is paired with exactly
    // one Leave. The writers rely on this to keep the indentation balanced.
    auto enter = [&](TraceNode* node) {
        if (!node || node->Suppressed) return;
        if (writer.Enter(*node))
            stack.push_back({node, 0});
        else
            writer.Leave(*node);
    };
    enter(&root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next < top.Node->SubNodes.size()) {
            // Next is advanced before the sub-node is entered, because a push may move the frames
            // and leave the reference dangling.
            TraceNode* child = top.Node->SubNodes[top.Next++];
            enter(child); // may grow the stack: top is not used after this
            continue;
        }
        // The pointer is copied out first, since popping destroys the frame that top refers to.
        TraceNode* done = top.Node;
        stack.pop_back();
        writer.Leave(*done);
    }
}

// Writes one line for each titled node. The depth lives in the shared context, where Enter raises
// it after a node's line and Leave lowers it again.
class Text_Writer {
public:
    explicit Text_Writer(Trace_Writer_Context& context) : Context(context) {}

    bool Enter(TraceNode& node) {
        // A banner is checked before the title and ends the descent: its sub-nodes do not appear
        // in the text format, whereas the XML writer does visit them.
        if (node.IsBanner) {
            node.Write_Text_Banner(Context);
            return false;
        }
        // A node without a title writes nothing and leaves the indentation alone, so its sub-nodes
        // appear at the level it would have had.
        if (node.Title.empty()) return true;
        std::ostream& out = Context.Output;
        Write_Line_Start(node);
        out << node.Title;
        const bool is_field = node.Content.Kind != TraceValue::Kind_None;
        if (is_field) {
            // The title and the indentation both shorten the padding, which keeps values aligned
            // across depths. A 5-character title at indentation 3 gets 32 spaces. The arithmetic
            // is signed because a long title can exceed the column: 45 characters at indentation 3
            // give -8, which becomes 1.
            std::int64_t padding = Text_Value_Column - static_cast<std::int64_t>(node.Title.size()) -
                                   static_cast<std::int64_t>(Context.Indentation);
            if (padding < 1) padding = 1;
            out << ':' << std::string(static_cast<std::size_t>(padding), ' ');
            // The mode is stored in the node and stays there after the walk; the XML writer sets
            // its own mode before it writes a field's value.
            node.Content.XmlFlag = TraceValue::Plain_Mode;
            node.Content.Write_To_Stream(out);
        }
        for (TraceInfo* info : node.InfoList) {
            if (!info) continue;
            if (Is_Parser_Label(info->Label) || Is_Error_Label(info->Label)) {
                if (Is_Empty_Text(info->Content)) continue;
                out << " - " << info->Label << '=';
                info->Content.Write_To_Stream(out);
                continue;
            }
            // An ordinary item is written value first and label directly behind it, so any space
            // between them has to be part of the label.
            info->Content.XmlFlag = TraceValue::Plain_Mode;
            out << " - ";
            info->Content.Write_To_Stream(out);
            out << info->Label;
        }
        if (!is_field) out << " (" << node.Length << " bytes)";
        out << Context.Line_Separator;
        // Raised only after the node's own line is complete, and for fields too, so that sub-nodes
        // stand one space deeper.
        ++Context.Indentation;
        return true;
    }

    void Leave(TraceNode& node) {
        // The condition mirrors the two early returns in Enter that leave the indentation
        // unchanged; if they drifted apart, every following line would be shifted.
        if (!node.IsBanner && !node.Title.empty()) --Context.Indentation;
    }

    void Write_Line_Start(const TraceNode& node) {
        Context.Output << Trace_Hex_Offset(node.Position, Context.Offset_Digits)
                       << std::string(Context.Indentation, ' ');
    }

private:
    Trace_Writer_Context& Context;
};

// The two XML forms differ only in their names and in white space.
struct Xml_Names {
    // Tag for nodes that hold a value; nodes without one use Element.
    const char* Field;
    const char* Element;
    const char* Offset;
    const char* Name;
    const char* Parser;
    const char* Error;
    const char* Info;
    const char* Size;
    bool Pretty; // indentation and line separators
};

constexpr Xml_Names Full_Names{"data", "block", "offset", "name", "parser", "error", "info", "size", true};
constexpr Xml_Names Compact_Names{"d", "b", "o", "n", "parser", "e", "i", "s", false};

// XML indentation step, in spaces.
constexpr std::uint32_t Xml_Indent_Step = 4;

// Elements without a value stay open around their sub-nodes until Leave, while a field is closed
// within Enter, so the sub-nodes of a field follow it as siblings in the markup.
class Xml_Writer {
public:
    Xml_Writer(Trace_Writer_Context& context, const Xml_Names& names) : Context(context), Names(names) {}

    // Enter and Leave must both ask this, so that tags and indentation stay paired. Banners and
    // untitled nodes add no tag, and their sub-nodes land directly in the enclosing element.
    static bool Writes_Own_Tag(const TraceNode& node) { return !node.Title.empty() && !node.IsBanner; }

    bool Enter(TraceNode& node) {
        if (!Writes_Own_Tag(node)) return true;
        std::ostream& out = Context.Output;
        const bool is_field = node.Content.Kind != TraceValue::Kind_None;
        Indent();
        out << '<' << (is_field ? Names.Field : Names.Element);
        // The offset is decimal here, unlike the padded hexadecimal one of the text format.
        out << ' ' << Names.Offset << "=\"" << node.Position << '"';
        out << ' ' << Names.Name << "=\"";
        Write_Xml_Text(out, node.Title);
        out << '"';
        unsigned ordinary = 0;
        for (TraceInfo* info : node.InfoList) {
            if (!info) continue;
            const bool is_parser = Is_Parser_Label(info->Label);
            if (is_parser || Is_Error_Label(info->Label)) {
                if (Is_Empty_Text(info->Content)) continue;
                out << ' ' << (is_parser ? Names.Parser : Names.Error) << "=\"";
                Write_Xml_Attribute_Value(out, info->Content);
                out << '"';
                continue;
            }
            ++ordinary;
            out << ' ' << Names.Info;
            // XML forbids repeating an attribute name within one element, so a number is added
            // from the second item on: three items become info, info2 and info3. Parser and error
            // items do not count.
            if (ordinary > 1) out << ordinary;
            out << "=\"";
            Write_Xml_Attribute_Value(out, info->Content);
            // Labels are written as they are in the text format; here they are escaped like any attribute text.
            Write_Xml_Text(out, info->Label);
            out << '"';
        }
        if (is_field) {
            // Must be set before the value is written: it makes the value escape its text and
            // leave out the hexadecimal form.
            node.Content.XmlFlag = TraceValue::Xml_Mode;
            out << '>';
            node.Content.Write_To_Stream(out);
            out << "</" << Names.Field << '>';
        } else {
            out << ' ' << Names.Size << "=\"" << node.Length << "\">";
        }
        End_Line();
        // The compact form counts the indentation as well, but Indent ignores it there.
        Context.Indentation += Xml_Indent_Step;
        return true;
    }

    void Leave(TraceNode& node) {
        if (!Writes_Own_Tag(node)) return;
        // Lowered before Indent runs, so that the closing tag lines up with its opening tag.
        Context.Indentation -= Xml_Indent_Step;
        if (node.Content.Kind != TraceValue::Kind_None) return; // a field closed its tag on its own line
        Indent();
        Context.Output << "</" << Names.Element << '>';
        End_Line();
    }

private:
    void Indent() {
        if (Names.Pretty) Context.Output << std::string(Context.Indentation, ' ');
    }
    void End_Line() {
        if (Names.Pretty) Context.Output << Context.Line_Separator;
    }

    Trace_Writer_Context& Context;
    // Kept as a reference, so the names must outlive the writer; the two constant tables at
    // namespace scope do.
    const Xml_Names& Names;
};

} // namespace

// ---- Values ----

std::ostream& TraceValue::Write_To_Stream(std::ostream& stream) const {
    // Every mode other than Plain_Mode is written as XML.
    const bool xml = XmlFlag != Plain_Mode;
    switch (Kind) {
    case Kind_Inline_Text:
        if (xml) {
            Write_Xml_Text(stream, Payload.Inline, Inline_Length());
        } else {
            // Inline text is bounded by its stored length and not by a terminator, so it may
            // contain NUL characters; the text format shows each as a space.
            for (std::size_t i = 0; i < Inline_Length(); ++i)
                stream << (Payload.Inline[i] == '\0' ? ' ' : Payload.Inline[i]);
        }
        break;
    case Kind_Heap_Text:
        // Heap text carries no length here and must end with a NUL.
        if (xml)
            Write_Xml_Text(stream, Payload.Heap_Text, std::strlen(Payload.Heap_Text));
        else
            Write_Plain_Lines(stream, Payload.Heap_Text);
        break;
    case Kind_Bool:
        stream << (Payload.UInt64 ? "Yes" : "No");
        break;
    case Kind_UInt8:
    case Kind_Int8:
        Write_Integer(stream, *this, 8);
        break;
    case Kind_UInt16:
    case Kind_Int16:
        Write_Integer(stream, *this, 16);
        break;
    case Kind_UInt32:
    case Kind_Int32:
        Write_Integer(stream, *this, 32);
        break;
    case Kind_UInt64:
    case Kind_Int64:
        Write_Integer(stream, *this, 64);
        break;
    case Kind_UInt128: {
        // The 128-bit number lies behind a pointer and does not fit the 64-bit path of
        // Write_Integer, so the same decimal and hexadecimal layout is built here, with 32
        // hexadecimal digits at the natural width.
        std::string digits;
        Format_UInt128(digits, *Payload.Heap_UInt128, 10);
        stream << digits;
        if (!xml) {
            std::string hex;
            Format_UInt128(hex, *Payload.Heap_UInt128, 16);
            Pad_Hex_To_Width(hex, Width, 128);
            stream << " (0x" << hex << ')';
        }
        break;
    }
    case Kind_Float32:
        Write_Float(stream, *this, Payload.Float32);
        break;
    case Kind_Float64:
        Write_Float(stream, *this, Payload.Float64);
        break;
    case Kind_Float80:
        Write_Float(stream, *this, *Payload.Heap_Float80);
        break;
    // Any other kind, Kind_None among them, writes nothing.
    default:
        break;
    }
    return stream;
}

// ---- Escaping and padding ----

std::int64_t Xml_Find_Escapable_Buffer(const char* bytes, std::size_t length) {
    // A null buffer counts as having nothing to escape.
    if (!bytes) return -1;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length;) {
        const unsigned char byte = data[i];
        if (byte < 0x80) {
            if (Is_Xml_Special(byte)) return static_cast<std::int64_t>(i);
            ++i;
            continue;
        }
        const std::size_t sequence = Utf8_Sequence_Length(data, length, i);
        // The index of the sequence's first byte is returned, so that Xml_Escape starts on it and
        // meets the same malformed sequence.
        if (sequence == 0) return static_cast<std::int64_t>(i);
        i += sequence;
    }
    return -1;
}

std::int64_t Xml_Find_Escapable(const std::string& text) {
    return Xml_Find_Escapable_Buffer(text.data(), text.size());
}

// Everything before first_index is copied unchecked, so it must be 0 or an index that
// Xml_Find_Escapable_Buffer returned for the same text. For "a<b" that is 1: "a" is copied, then
// "&lt;" and "b" are appended.
void Xml_Escape(const char* bytes, std::size_t length, std::string& output, std::size_t first_index) {
    output.clear();
    if (!bytes || length == 0) return;
    if (first_index > length) first_index = length;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    output.reserve(length + 16);
    output.append(bytes, first_index);
    for (std::size_t i = first_index; i < length;) {
        const unsigned char byte = data[i];
        if (byte >= 0x80) {
            const std::size_t sequence = Utf8_Sequence_Length(data, length, i);
            if (sequence == 0) {
                // One malformed sequence turns the whole input into Base64, not just the rest: the
                // assignment discards what was escaped so far.
                output = vosk::Encode_Base64(std::string(bytes, length));
                return;
            }
            output.append(bytes + i, sequence);
            i += sequence;
            continue;
        }
        switch (byte) {
        case '\r':
            // CR LF, a lone CR and a lone LF all end a line.
            if (i + 1 < length && data[i + 1] == '\n') ++i;
            // A character reference is used because an XML parser turns a raw line break inside an
            // attribute value into a space. For CR LF the index already stands on the LF, so the
            // pair yields one reference.
            output += "&#xA;";
            break;
        case '\n':
            output += "&#xA;";
            break;
        case '"':
            output += "&quot;";
            break;
        case '&':
            output += "&amp;";
            break;
        case '\'':
            output += "&apos;";
            break;
        case '<':
            output += "&lt;";
            break;
        case '>':
            output += "&gt;";
            break;
        default:
            if (byte < 0x20) {
                // XML 1.0 text cannot hold this control character, even as a character reference.
                output = vosk::Encode_Base64(std::string(bytes, length));
                return;
            }
            output += static_cast<char>(byte);
            break;
        }
        ++i;
    }
}

void Pad_Hex_To_Width(std::string& hex, std::uint8_t width, std::uint8_t type_bits) {
    const unsigned bits = width == TraceValue::Width_Natural ? type_bits : width;
    // Rounded up to whole digits: a width of 10 or 12 bits gives 3 digits, so "5" becomes "005". A
    // string that is already longer stays as it is.
    const std::size_t digits = (bits + 3) / 4;
    if (hex.size() < digits) hex.insert(0, digits - hex.size(), '0');
}

// ---- Nodes ----

std::int32_t TraceNode::Write_Trace(std::int32_t format, std::string& output, const std::string& line_separator,
                                    std::uint64_t source_size) {
    // Cleared before the format is checked, so an unknown format returns -1 and leaves the output
    // empty.
    output.clear();
    if (format != Format_Text && format != Format_Xml && format != Format_CompactXml) return -1;
    // Counts the hexadecimal digits of the source size, at least one, so that offsets within the
    // source share one width. A size of 4096 is 0x1000 and gives 4.
    std::uint32_t digits = 1;
    for (std::uint64_t rest = source_size >> 4; rest != 0; rest >>= 4)
        ++digits;
    std::ostringstream stream;
    // The text format starts at indentation 1, which puts a space between the offset digits and
    // the title even at the top level; XML starts at the margin.
    Trace_Writer_Context context{stream, line_separator, digits, format == Format_Text ? 1u : 0u};
    switch (format) {
    case Format_Text:
        Write_Text(context);
        break;
    case Format_Xml:
        Write_Xml(context);
        break;
    default:
        Write_CompactXml(context);
        break;
    }
    output = std::move(stream).str();
    return 0;
}

std::int32_t TraceNode::Write_Text(Trace_Writer_Context& context) {
    Text_Writer writer(context);
    Walk_Tree(*this, writer);
    return 0;
}

std::int32_t TraceNode::Write_Text_Banner(Trace_Writer_Context& context) {
    // All three banner lines repeat the node's offset and the current indentation, so the frame
    // lines up with the neighbouring lines.
    const std::string line_start =
        Trace_Hex_Offset(Position, context.Offset_Digits) + std::string(context.Indentation, ' ');
    // The 12 extra dashes match the six characters on either side of the title below; a title of 2
    // bytes gets a rule of 14.
    const std::string rule(Title.size() + 12, '-');
    std::ostream& out = context.Output;
    out << line_start << rule << context.Line_Separator;
    out << line_start << "---   " << Title << "   ---" << context.Line_Separator;
    out << line_start << rule << context.Line_Separator;
    return 0;
}

std::int32_t TraceNode::Write_Xml(Trace_Writer_Context& context) {
    Xml_Writer writer(context, Full_Names);
    Walk_Tree(*this, writer);
    return 0;
}

// The same walk and writer as Write_Xml; the table of names alone makes the result compact and
// keeps it on a single line.
std::int32_t TraceNode::Write_CompactXml(Trace_Writer_Context& context) {
    Xml_Writer writer(context, Compact_Names);
    Walk_Tree(*this, writer);
    return 0;
}

} // namespace orbicle
