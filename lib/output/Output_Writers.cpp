#include "output/Output_Writers.h"

#include "config/Global_Config.h"

#include <atomic>
#include <ctime>
#include <limits>

namespace orbicle {

namespace {

std::atomic<Report_Clock> Clock_Override{nullptr};

// Levels near the largest integer saturate instead of overflowing.
std::int32_t Deeper(std::int32_t level, std::int32_t by) {
    return level > std::numeric_limits<std::int32_t>::max() - by ? std::numeric_limits<std::int32_t>::max()
                                                                 : level + by;
}

void Tabs(std::string& out, bool indent, std::int32_t level) {
    if (indent && level > 0) out.append(static_cast<std::size_t>(level), '\t');
}

// The date of the generation comment: "2024-05-06T07:08:09Z"; empty when the formatter gives nothing.
std::string Generation_Date() {
    vosk::WideString date;
    date.Format_Date_Seconds1970_Int32u(static_cast<std::uint32_t>(Report_Clock_Now()));
    if (date.empty()) return {};
    const std::size_t utc = date.find(u"UTC ");
    if (utc != vosk::WideString::npos) date.erase(utc, 4);
    const std::size_t blank = date.find(u' ');
    if (blank != vosk::WideString::npos) date[blank] = u'T';
    date += u'Z';
    return date.Encode_Utf8();
}

bool Is_Simple(const Output_Node& node) {
    return node.Attribute_List.empty() && node.Child_List.empty() && !node.Is_Array;
}

// Inside a commented-out node the escaped text must not end the comment early: no "--", no final "-".
void Append_Commentable_Xml_Text(std::string& out, const std::string& text, bool in_comment) {
    if (!in_comment) {
        Append_Escaped_Xml_Text(out, text);
        return;
    }
    out += Sanitize_Xml_Comment(Escape_Xml_Text(text));
}

void Json_String(std::string& out, const std::string& text) {
    out += '"';
    Append_Escaped_Json_Text(out, text);
    out += '"';
}

} // namespace

void Set_Report_Clock(Report_Clock clock) {
    Clock_Override.store(clock);
}

std::uint64_t Report_Clock_Now() {
    const Report_Clock clock = Clock_Override.load();
    if (clock) return clock();
    const std::time_t now = std::time(nullptr);
    return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

std::string Render_Node_As_Xml(Output_Node& node, std::int32_t level, bool header, bool indent) {
    if (!node.Raw_Text.empty()) return node.Raw_Text;
    std::string out;
    if (header) {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Generated";
        const std::string date = Generation_Date();
        if (!date.empty()) out += " at " + date;
        out += " by " + Global_Config::Get_Library_Version_Text().Encode_Utf8() + " -->\n";
    }
    Append_Node_As_Xml(out, node, level, indent);
    return out;
}

void Append_Node_As_Xml(std::string& out, Output_Node& node, std::int32_t level, bool indent) {
    if (!node.Raw_Text.empty()) {
        out += node.Raw_Text;
        return;
    }
    const bool outer_comment = node.In_Comment;
    if (node.Element_Name.empty() && node.Comment_Out_Text.empty()) return;
    if (level != 0) out += '\n';

    bool opened_comment = false;
    if (!node.Comment_Out_Text.empty()) {
        Tabs(out, indent, level);
        out += outer_comment ? "<!- " : "<!-- ";
        out += Sanitize_Xml_Comment(node.Comment_Out_Text);
        if (node.Element_Name.empty()) {
            out += outer_comment ? " ->" : " -->";
            return;
        }
        out += '\n';
        opened_comment = !outer_comment;
        node.In_Comment = true;
    }
    const auto close_comment_out = [&] {
        out += '\n';
        Tabs(out, indent, level);
        out += opened_comment ? "-->" : "->";
    };

    Tabs(out, indent, level);
    out += '<';
    out += node.Element_Name;
    for (const auto& [name, value] : node.Attribute_List) {
        if (name.empty()) continue;
        out += ' ';
        out += name;
        out += "=\"";
        Append_Commentable_Xml_Text(out, value, node.In_Comment);
        out += '"';
    }
    node.Attribute_List.clear();

    const bool comment_due = !node.Trailing_Comment.empty() && node.Comment_Out_Text.empty();
    const auto trailing_comment = [&] {
        out += node.In_Comment ? " <!- " : " <!-- ";
        out += Sanitize_Xml_Comment(node.Trailing_Comment);
        out += node.In_Comment ? " ->" : " -->";
    };

    if (node.Text_Value.empty() && node.Child_List.empty()) {
        out += " />";
        if (comment_due) trailing_comment();
        if (!node.Comment_Out_Text.empty()) close_comment_out();
        return;
    }
    out += '>';
    const bool has_children = !node.Child_List.empty();
    if (!node.Text_Value.empty()) {
        if (has_children) {
            out += '\n';
            Tabs(out, indent, Deeper(level, 1));
        }
        Append_Commentable_Xml_Text(out, node.Text_Value, node.In_Comment);
    }
    if (has_children) {
        if (comment_due) trailing_comment();
        for (Output_Node*& child : node.Child_List) {
            if (!child) continue;
            child->In_Comment = node.In_Comment;
            Append_Node_As_Xml(out, *child, Deeper(level, 1), indent);
            delete child;
            child = nullptr;
        }
        node.Child_List.clear();
        out += '\n';
        Tabs(out, indent, level);
    }
    out += "</";
    out += node.Element_Name;
    out += '>';
    if (!node.Comment_Out_Text.empty())
        close_comment_out();
    else if (!has_children && comment_due)
        trailing_comment();
    if (level == 0) out += '\n';
}

void Append_Json_Attributes(std::string& out, Output_Node& node, std::int32_t level, bool indent, bool pretty) {
    const char* separator = pretty ? ": " : ":";
    const auto written = [](const std::pair<std::string, std::string>& attribute) {
        const std::string& name = attribute.first;
        return !name.empty() && name.compare(0, 5, "xmlns") != 0 && name.compare(0, 3, "xsi") != 0;
    };
    const std::size_t count = node.Attribute_List.size();
    for (std::size_t index = 0; index < count; ++index) {
        const auto& attribute = node.Attribute_List[index];
        if (!written(attribute)) continue;
        if (pretty) {
            out += '\n';
            Tabs(out, indent, level);
        }
        out += "\"@";
        out += attribute.first;
        out += '"';
        out += separator;
        Json_String(out, attribute.second);
        bool more = !node.Text_Value.empty() || !node.Child_List.empty();
        for (std::size_t next = index + 1; !more && next < count; ++next)
            more = written(node.Attribute_List[next]);
        if (more) out += ',';
    }
    node.Attribute_List.clear();
}

void Append_Json_Children(std::string& out, Output_Node& node, std::int32_t level, bool indent, bool pretty) {
    const char* separator = pretty ? ": " : ":";
    std::vector<Output_Node*>& children = node.Child_List;
    std::size_t index = 0;
    while (index < children.size()) {
        Output_Node* first = children[index];
        if (!first) {
            ++index;
            continue;
        }
        if (!first->Raw_Text.empty()) {
            if (level != 0 && pretty) out += '\n';
            out += first->Raw_Text;
            delete first;
            children[index] = nullptr;
            ++index;
            continue;
        }
        // A run: this child and the following ones of the same name, under one key.
        const std::string name = first->Element_Name;
        std::size_t end = index + 1;
        while (end < children.size() && children[end] && children[end]->Raw_Text.empty() &&
               children[end]->Element_Name == name)
            ++end;
        // Several values under one key are an array, whether or not the first was marked as one: an object
        // cannot hold a key twice.
        const bool array = first->Is_Array || end - index > 1;
        if (pretty) {
            out += '\n';
            Tabs(out, indent, level);
        }
        out += '"';
        out += name;
        out += '"';
        out += separator;
        if (array) {
            out += '[';
            if (pretty) out += '\n';
        }
        for (std::size_t member = index; member < end; ++member) {
            Output_Node* node_member = children[member];
            if (Is_Simple(*node_member)) {
                if (node_member->Text_Value.empty())
                    out += "null";
                else
                    Json_String(out, node_member->Text_Value);
            } else {
                Tabs(out, indent, Deeper(level, 1));
                out += '{';
                Append_Json_Attributes(out, *node_member, Deeper(level, 2), indent, pretty);
                Append_Json_Children(out, *node_member, Deeper(level, 2), indent, pretty);
                if (pretty) out += '\n';
                if (!node_member->Text_Value.empty()) {
                    Tabs(out, indent, Deeper(level, 2));
                    out += std::string("\"#value\"") + separator;
                    Json_String(out, node_member->Text_Value);
                    if (pretty) out += '\n';
                }
                Tabs(out, indent, Deeper(level, 1));
                out += '}';
            }
            if (member + 1 < end) out += ',';
            if (array && pretty) out += '\n';
            delete node_member;
            children[member] = nullptr;
        }
        if (array) {
            Tabs(out, indent, level);
            out += ']';
        }
        bool more = !node.Text_Value.empty();
        for (std::size_t next = end; !more && next < children.size(); ++next)
            more = children[next] != nullptr;
        if (more) out += ',';
        index = end;
    }
    children.clear();
}

void Append_Node_As_Json(std::string& out, Output_Node& node, std::int32_t level, bool outer, bool indent,
                         bool pretty) {
    if (!node.Raw_Text.empty()) {
        if (level != 0 && pretty) out += '\n';
        out += node.Raw_Text;
        return;
    }
    if (node.Element_Name.empty()) return;
    if (outer) out += "{\n";
    Tabs(out, indent, Deeper(level, 1));
    out += '"';
    out += node.Element_Name;
    out += pretty ? "\": " : "\":";
    if (Is_Simple(node)) {
        if (node.Text_Value.empty())
            out += "null";
        else
            Json_String(out, node.Text_Value);
        if (outer) out += "\n}\n";
        return;
    }
    out += '{';
    Append_Json_Attributes(out, node, Deeper(level, 2), indent, pretty);
    Append_Json_Children(out, node, Deeper(level, 2), indent, pretty);
    if (!node.Text_Value.empty()) {
        if (pretty) {
            out += '\n';
            Tabs(out, indent, Deeper(level, 2));
        }
        out += "\"#value\": ";
        Json_String(out, node.Text_Value);
    }
    if (pretty) out += '\n';
    Tabs(out, indent, Deeper(level, 1));
    out += '}';
    if (outer) out += "\n}\n";
}

std::string Render_Json_Attributes(Output_Node& node, std::int32_t level, bool indent, bool pretty) {
    std::string out;
    Append_Json_Attributes(out, node, level, indent, pretty);
    return out;
}

std::string Render_Json_Children(Output_Node& node, std::int32_t level, bool indent, bool pretty) {
    std::string out;
    Append_Json_Children(out, node, level, indent, pretty);
    return out;
}

std::string Render_Node_As_Json(Output_Node& node, std::int32_t level, bool outer, bool indent, bool pretty) {
    std::string out;
    Append_Node_As_Json(out, node, level, outer, indent, pretty);
    return out;
}

std::string Escape_Xml_Text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    Append_Escaped_Xml_Text(out, text);
    return out;
}

void Append_Escaped_Xml_Text(std::string& out, const std::string& text) {
    const std::size_t size = text.size();
    for (std::size_t index = 0; index < size; ++index) {
        const unsigned char byte = static_cast<unsigned char>(text[index]);
        switch (byte) {
        case '\n':
            out += "&#xA;";
            break;
        case '\r':
            out += "&#xA;";
            if (index + 1 < size && text[index + 1] == '\n') ++index;
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (byte < 0x20) break;
            // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no XML characters either.
            if (byte == 0xEF && size - index >= 3 && static_cast<unsigned char>(text[index + 1]) == 0xBF &&
                (static_cast<unsigned char>(text[index + 2]) & 0xFE) == 0xBE) {
                index += 2;
                break;
            }
            out += static_cast<char>(byte);
        }
    }
}

vosk::WideString Escape_Xml_Text_Wide(const vosk::WideString& text) {
    vosk::WideString out;
    out.reserve(text.size());
    const std::size_t size = text.size();
    for (std::size_t index = 0; index < size; ++index) {
        const char16_t unit = text[index];
        switch (unit) {
        case u'\n':
            out += u"&#xA;";
            break;
        case u'\r':
            out += u"&#xA;";
            if (index + 1 < size && text[index + 1] == u'\n') ++index;
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            if (unit < 0x20 || unit == 0xFFFE || unit == 0xFFFF) break;
            out += unit;
        }
    }
    return out;
}

std::string Escape_Json_Text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    Append_Escaped_Json_Text(out, text);
    return out;
}

void Append_Escaped_Json_Text(std::string& out, const std::string& text) {
    static constexpr char Hex[] = "0123456789abcdef";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += Hex[byte >> 4];
                out += Hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
}

std::string Sanitize_Xml_Comment(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        out += text[index];
        if (text[index] == '-' && (index + 1 == text.size() || text[index + 1] == '-')) out += ' ';
    }
    return out;
}

} // namespace orbicle
