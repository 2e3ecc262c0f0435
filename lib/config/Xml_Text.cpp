/*
 * Turns field names into element names by two rules and escapes text for XML. Both name rules walk
 * the name once, one code unit at a time, into a new string, and settle a leading digit and an
 * empty result only after the loop. The copying form of the escaping runs the in-place form on its
 * copy, so the escaping rules stand in one place. No state is kept between calls.
 */
#include "config/Xml_Text.h"

#include "Base64.h"

namespace orbicle {

namespace {

// ASCII only: an accented letter or either half of a surrogate pair fails the test and is dropped
// from the name.
bool Is_Name_Character(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') ||
           unit == u'_';
}

bool Xml_Is_Digit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

} // namespace

vosk::WideString Make_Xml_Element_Name(const vosk::WideString& field_name) {
    vosk::WideString name;
    // One unit more than the field name, for the "_" that a leading digit may need.
    name.reserve(field_name.size() + 1);
    for (const char16_t unit : field_name) {
        switch (unit) {
        case u' ':
        case u'/':
        case u'*':
        case u',':
        case u':':
        case u'@':
        case u'.':
            name += u'_';
            break;
        default:
            // "-", "(" and ")" are removed with every other character that no element name may hold.
            if (Is_Name_Character(unit)) name += unit;
        }
    }
    // Has to follow the loop, which can bring a digit to the front: "(2)" loses its parentheses,
    // becomes "2" and then "_2".
    if (!name.empty() && Xml_Is_Digit(name[0])) name.insert(name.begin(), u'_');
    if (name.empty()) name = u"Unknown";
    return name;
}

// Differs from the newer rule in two places: parentheses become "_" instead of vanishing, so "(2)"
// gives "_2_", and "." vanishes instead of becoming "_".
vosk::WideString Make_OldXml_Element_Name(const vosk::WideString& field_name) {
    vosk::WideString name;
    name.reserve(field_name.size() + 1);
    for (const char16_t unit : field_name) {
        switch (unit) {
        case u' ':
        case u'/':
        case u'(':
        case u')':
        case u'*':
        case u',':
        case u':':
        case u'@':
            name += u'_';
            break;
        default:
            if (Is_Name_Character(unit)) name += unit;
        }
    }
    // Checked on the name as built: a leading character that no name may hold is dropped, and what follows it
    // may be a digit ("-4").
    if (!name.empty() && Xml_Is_Digit(name[0])) name.insert(name.begin(), u'_');
    if (name.empty()) name = u"Unknown";
    return name;
}

vosk::WideString& Escape_Xml_Entities_In_Place(vosk::WideString& text, bool& binary) {
    binary = false;
    vosk::WideString out;
    out.reserve(text.size());
    for (const char16_t unit : text) {
        switch (unit) {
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
        case u'\n':
        case u'\r':
            out += unit;
            break;
        default:
            // Tab is in this range too: "a", tab, "b" comes back as "YQli" with binary set. What
            // was escaped so far is dropped, and text is still unchanged here because the loop
            // writes to out.
            if (unit < 0x20) {
                // The base64 of the text as given, not of a half-escaped one.
                text.Decode_Utf8(vosk::Encode_Base64(vosk::WideString(text).Encode_Utf8()));
                binary = true;
                return text;
            }
            out += unit;
        }
    }
    text = std::move(out);
    return text;
}

vosk::WideString Escape_Xml_Entities(const vosk::WideString& text, bool& binary) {
    vosk::WideString copy(text);
    Escape_Xml_Entities_In_Place(copy, binary);
    return copy;
}

} // namespace orbicle
