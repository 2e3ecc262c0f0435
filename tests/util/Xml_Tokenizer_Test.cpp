/*
 * Feeds small XML documents to a pull scanner, an entity decoder and a root finder, and checks the
 * pieces they hand back. The scanner is driven by Init, then Next_Element, then Next_Attribute for
 * the start tag, then Get_Value or Enter_Element for the content. Its answers are 0 for a piece
 * found, -1 for nothing more at this level or nothing of that kind, and 1 for data that ended too
 * early. After a 1 the caller may give a longer buffer starting at Position() and repeat the call.
 * Spans hold raw bytes; the decoder resolves entities and CDATA later.
 */
#include "Xml_Tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace xml_tokenizer_test {

using vosk::Xml_Scanner;
using vosk::Xml_Span;

namespace {

// Copies the raw bytes of a span, entities still unresolved; Decode is for the readable text.
std::string Text(const Xml_Span& span) {
    return std::string(span.Data, span.Length);
}

// Output callback for the decoder. The untyped pointer must be the std::string given to the same
// call, and the pieces are appended because one text arrives in several of them.
void Append_To_String(void* output, const char* bytes, size_t count) {
    static_cast<std::string*>(output)->append(bytes, count);
}

std::string Decode(const Xml_Span& span) {
    std::string out;
    vosk::Xml_Decode_Entities(&out, span, Append_To_String);
    return out;
}

// Marks the span as needing decoding by default, because the decoder passes unmarked text through
// unchanged. The length comes from strlen, so the text must end with a zero byte and hold none
// before it.
Xml_Span Span(const char* text, uint32_t flags = Xml_Span::Flag_Needs_Decoding) {
    return Xml_Span{text, static_cast<uint32_t>(std::strlen(text)), flags};
}

// The bytes in a heap block of exactly their size, so that a read past the end is caught by the sanitizers.
struct Exact_Buffer {
    // An empty input still gets a block of one byte, while size stays 0. No terminating zero is
    // added, so code that counts on one reads past the block.
    explicit Exact_Buffer(std::string_view bytes)
        : data(new char[bytes.size() ? bytes.size() : 1]), size(bytes.size()) {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    std::unique_ptr<char[]> data;
    size_t size;
};

// Walks a whole document: the attributes of every element, the text of the elements named q, u and w, the
// content of the others. Logs what it sees; answers the last scanner result.
int Walk(Xml_Scanner& s, std::string& log) {
    for (;;) {
        // Remembered so that an element reported without moving forward can be noticed below.
        const char* before = s.Position();
        Xml_Span name;
        int r = s.Next_Element(name);
        // Both -1, the end of the surrounding element, and 1, the end of the data, go up to the
        // caller unchanged.
        if (r) return r;
        EXPECT_GT(s.Position(), before) << "no progress";
        // EXPECT_GT does not leave the function, so this return is what ends the loop. The value 2
        // is accepted by none of the callers, and a scanner that stands still fails the test
        // instead of hanging it.
        if (s.Position() <= before) return 2;
        const std::string element = Text(name);
        // Logged at once, before the attributes are read, so that the log of a cut document is a
        // beginning of the full log.
        log += "<" + element;
        Xml_Span attribute, value;
        while ((r = s.Next_Attribute(attribute, value)) == 0)
            log += " " + Text(attribute) + "=" + Decode(value);
        // Data ended within the start tag. The other non-zero answer, -1, just means that there
        // are no more attributes.
        if (r == 1) return 1;
        if (element == "q" || element == "u" || element == "w") {
            r = s.Get_Value(value);
            if (r == 1) return 1;
            // A self-closed element answers -1 and adds no brackets, so "q" without content is
            // logged as "<q>".
            if (r == 0) log += "[" + Decode(value) + "]";
        } else {
            r = s.Enter_Element();
            if (r == 1) return 1;
            if (r == 0) {
                r = Walk(s, log);
                // The nested walk normally ends with -1 at this element's end tag; the level above
                // then carries on. Anything else has to stop the whole walk.
                if (r != -1) return r;
            }
        }
        log += ">";
    }
}

} // namespace

TEST(XmlScanner, InitFindsFirstTag) {
    Xml_Scanner s;
    const char bom[] = "\xEF\xBB\xBF  <a/>";
    ASSERT_EQ(s.Init(bom, sizeof bom - 1), 0);
    // The byte order mark takes three bytes and the blanks two, so 4 of the 9 bytes remain and
    // Position() points at the "<".
    EXPECT_EQ(s.Bytes_Left(), 4u);
    EXPECT_EQ(s.Position(), bom + 5);
    EXPECT_EQ(s.Enter_Element(), -1); // no element yet

    // Text before the first tag, no bytes, white space alone and a mark alone are all refused. The
    // scanner is then left without data, so the next call reports that it ran out.
    for (const char* bad : {"x<a/>", "", "  \r\n", "\xEF\xBB\xBF"}) {
        EXPECT_EQ(s.Init(bad, static_cast<uint32_t>(std::strlen(bad))), -1) << bad;
        Xml_Span name;
        EXPECT_EQ(s.Next_Element(name), 1); // nothing to read
    }
    EXPECT_EQ(s.Init("<a/>", 4, 1), -1);
    EXPECT_EQ(s.Init(nullptr, 4), -1);
}

TEST(XmlScanner, WalksElementByElement) {
    const std::string doc = "<?xml version=\"1.0\"?><a><b>x</b><c/></a>";
    Xml_Scanner s;
    ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(doc.size())), 0);
    Xml_Span name;
    ASSERT_EQ(s.Next_Element(name), 0);
    // The XML declaration is delivered like an element, its name being everything between the
    // angle brackets.
    EXPECT_EQ(Text(name), "?xml version=\"1.0\"?");
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "a");
    // Without this step the next call would pass over the content of "a" and look for its sibling.
    ASSERT_EQ(s.Enter_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "b");
    ASSERT_EQ(s.Next_Element(name), 0); // passes over b's content
    EXPECT_EQ(Text(name), "c");
    EXPECT_EQ(s.Next_Element(name), -1); // the end tag of a
    // The -1 has also consumed the end tag, so nothing is left.
    EXPECT_EQ(s.Bytes_Left(), 0u);
}

TEST(XmlScanner, ReadsAttributes) {
    const std::string doc = "<a x='say \"hi\"' y = \"z\" w=\"1&amp;2\" xsi:k=\"v\" / junk><b/>";
    Xml_Scanner s;
    ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(doc.size())), 0);
    Xml_Span name, attribute, value;
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Next_Attribute(attribute, value), 0);
    EXPECT_EQ(Text(attribute), "x");
    // A value in single quotes may hold double quotes; it ends at the kind of quote that opened
    // it.
    EXPECT_EQ(Text(value), "say \"hi\"");
    // No entity in the value, so the flag stays clear and decoding can be skipped; the "&amp;" in
    // "w" sets it.
    EXPECT_EQ(value.Flags, 0u);
    ASSERT_EQ(s.Next_Attribute(attribute, value), 0);
    EXPECT_EQ(Text(attribute), "y "); // white space before "=" belongs to the name
    EXPECT_EQ(Text(value), "\"z\"");  // and the space after it delimits the value
    ASSERT_EQ(s.Next_Attribute(attribute, value), 0);
    EXPECT_EQ(Text(attribute), "w");
    EXPECT_EQ(value.Flags, Xml_Span::Flag_Needs_Decoding);
    EXPECT_EQ(Decode(value), "1&2");
    ASSERT_EQ(s.Next_Attribute(attribute, value), 0);
    EXPECT_EQ(vosk::Xml_Span_Compare_Text(attribute, "xsi:k"), 0);
    EXPECT_EQ(s.Next_Attribute(attribute, value), -1); // "/" then everything up to ">"
    EXPECT_EQ(s.Next_Attribute(attribute, value), -1);
    // The stray "/" makes the element count as self-closed, so there is no content to enter and
    // the next element is its sibling "b".
    EXPECT_EQ(s.Enter_Element(), -1);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "b");

    // Stray bytes without "=" are passed over up to ">".
    const std::string stray = "<a b><c/></a>";
    ASSERT_EQ(s.Init(stray.data(), static_cast<uint32_t>(stray.size())), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(s.Next_Attribute(attribute, value), -1);
    // The missing "=" ended the attributes, but the element was not closed by a "/", so its
    // content can still be entered.
    ASSERT_EQ(s.Enter_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "c");
    EXPECT_EQ(s.Next_Element(name), -1);
}

TEST(XmlScanner, GetValueAndSelfClosedElements) {
    const std::string doc = "<r><e a=\"1\"/><t>1 &lt; 2</t><u>a<![CDATA[<b>]]>c<x><y/></x>tail</u><v></v><w>z</w></r>";
    Xml_Scanner s;
    ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(doc.size())), 0);
    Xml_Span name, value;
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "e");
    // A self-closed element has no value, which is not the same as an empty one: "<v></v>" further
    // down answers 0 with length 0. The two refused calls do not disturb the walk, and "t" is
    // found next.
    EXPECT_EQ(s.Get_Value(value), -1);
    EXPECT_EQ(s.Enter_Element(), -1);

    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Get_Value(value), 0);
    EXPECT_EQ(Text(value), "1 &lt; 2");
    EXPECT_EQ(value.Flags, Xml_Span::Flag_Needs_Decoding);
    EXPECT_EQ(Decode(value), "1 < 2");

    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "u");
    ASSERT_EQ(s.Get_Value(value), 0); // up to the first child; the rest of u is passed over
    // The span runs across the CDATA section with its markers in place, because it is one stretch
    // of raw bytes; removing them is left to the decoder.
    EXPECT_EQ(Text(value), "a<![CDATA[<b>]]>c");
    EXPECT_EQ(Decode(value), "a<b>c");

    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "v");
    ASSERT_EQ(s.Get_Value(value), 0);
    EXPECT_EQ(value.Length, 0u);

    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    EXPECT_EQ(s.Get_Value(value), -1); // already entered
    // Passes over the unread "z" and takes the end tag of "w"; the next call then takes that of
    // "r".
    EXPECT_EQ(s.Next_Element(name), -1);
    EXPECT_EQ(s.Next_Element(name), -1); // end of r
}

TEST(XmlScanner, PassesOverMarkupAndUnwantedSubtrees) {
    // Built from things that mislead a scanner looking for angle brackets: a ">" in a comment, a
    // "/>" within a quoted value, elements nested in one of the same name, and a tag inside CDATA.
    const std::string doc = "<!DOCTYPE r><r><!-- c > d --><s><s q=\"/>\"><s/>x</s></s><?pi x?>"
                            "<![CDATA[<fake>]]>text<k/></r>";
    Xml_Scanner s;
    ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(doc.size())), 0);
    Xml_Span name;
    std::vector<std::string> seen;
    ASSERT_EQ(s.Next_Element(name), 0);
    seen.push_back(Text(name));
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    int r;
    // No element is entered here, so each "s" inside the first one has to be passed over with it;
    // they share a name, and just counting levels finds the right end tag.
    while ((r = s.Next_Element(name)) == 0)
        seen.push_back(Text(name));
    EXPECT_EQ(r, -1);
    // Comments, the document type and processing instructions come out as elements too, whereas
    // CDATA and loose text do not. The "r" is missing because it was read before the loop without
    // being noted.
    const std::vector<std::string> expected = {"!DOCTYPE r", "!-- c > d --", "s", "?pi x?", "k"};
    EXPECT_EQ(seen, expected);

    // Leave_Element from inside a child's start tag passes over the child and the rest of its parent.
    const std::string nested = "<a><b><c x=\"1\"><d/></c><e/></b><f/></a>";
    ASSERT_EQ(s.Init(nested.data(), static_cast<uint32_t>(nested.size())), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "c");
    // The scanner stands in the start tag of "c", within the entered "b". The call passes "c", its
    // sibling "e" and the end tag of "b", which leaves "f" as the next element.
    ASSERT_EQ(s.Leave_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    EXPECT_EQ(Text(name), "f");
}

TEST(XmlScanner, CutDocumentsAreIncomplete) {
    const std::string comment = "<a><!-- never closed";
    Xml_Scanner s;
    ASSERT_EQ(s.Init(comment.data(), static_cast<uint32_t>(comment.size())), 0);
    Xml_Span name, value;
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    // An incomplete answer must not move the scanner, since a caller repeats the call from
    // Position() when more data has come.
    const char* at = s.Position();
    EXPECT_EQ(s.Next_Element(name), 1);
    EXPECT_EQ(s.Position(), at);

    const std::string value_cut = "<a><b>text";
    ASSERT_EQ(s.Init(value_cut.data(), static_cast<uint32_t>(value_cut.size())), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    ASSERT_EQ(s.Enter_Element(), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    at = s.Position();
    // The text may go on in the next data, so "text" is not handed out as a value until something
    // ends it.
    EXPECT_EQ(s.Get_Value(value), 1);
    EXPECT_EQ(s.Position(), at);

    const std::string attribute_cut = "<a x=\"1\" y=\"2";
    ASSERT_EQ(s.Init(attribute_cut.data(), static_cast<uint32_t>(attribute_cut.size())), 0);
    ASSERT_EQ(s.Next_Element(name), 0);
    // The first attribute is complete and delivered; the position noted after it shows that the
    // cut second one does not take the scanner back to the beginning of the tag.
    ASSERT_EQ(s.Next_Attribute(name, value), 0);
    at = s.Position();
    EXPECT_EQ(s.Next_Attribute(name, value), 1);
    EXPECT_EQ(s.Position(), at);
}

TEST(XmlScanner, EveryCutOfADocumentEndsCleanly) {
    const std::string doc = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r k='v&amp;w'>\n"
                            "  <!-- comment -->\n  <p a=\"1\" b='2'><q>t&#x41;<![CDATA[x]]>u</q><q/></p>\n"
                            "  <s><t><u>deep</u></t><v x=\">\"/></s><w>end</w></r>\n";
    std::string full_log;
    {
        Xml_Scanner s;
        ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(doc.size())), 0);
        EXPECT_EQ(Walk(s, full_log), 1); // after the root the document simply ends
        // Get_Value and the decoder together: "t", the reference &#x41; as "A", the CDATA "x" and
        // "u" join into one text.
        EXPECT_NE(full_log.find("<q[tAxu]>"), std::string::npos) << full_log;
        EXPECT_NE(full_log.find("<r k=v&w"), std::string::npos) << full_log;
    }
    for (size_t cut = 0; cut < doc.size(); ++cut) {
        const Exact_Buffer buffer(std::string_view(doc).substr(0, cut));
        Xml_Scanner s;
        // The shortest cuts hold no "<" yet, and Init refuses them.
        if (s.Init(buffer.data.get(), static_cast<uint32_t>(buffer.size)) != 0) continue;
        std::string log;
        EXPECT_EQ(Walk(s, log), 1) << cut;
        // A cut may make the log shorter but never different, so nothing half-read, such as a
        // shortened name, may have been reported.
        EXPECT_EQ(full_log.compare(0, log.size(), log), 0) << cut << ": " << log;
    }
}

TEST(XmlScanner, ContinuesOnALongerBuffer) {
    // A parser that receives the document in chunks hands the scanner, after each "incomplete", a buffer
    // that starts where it stopped; the sequence of siblings comes out as from the whole document.
    const std::string doc = "<r><a><b><c>1</c><d/></b></a><!-- x --><e f=\"g\">2</e><h><i/></h></r>";
    std::vector<std::string> whole;
    {
        Xml_Scanner s;
        ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(doc.size())), 0);
        Xml_Span name;
        // The siblings below "r" are collected without entering them, which makes the scanner pass
        // over nested content in one call.
        ASSERT_EQ(s.Next_Element(name), 0);
        ASSERT_EQ(s.Enter_Element(), 0);
        while (s.Next_Element(name) == 0)
            whole.push_back(Text(name));
    }
    // The first five bytes, "<r><a", hold the whole start tag of "r", so the two steps before the
    // loop succeed at each cut.
    for (size_t cut = 5; cut < doc.size(); ++cut) {
        Xml_Scanner s;
        ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(cut)), 0);
        Xml_Span name;
        ASSERT_EQ(s.Next_Element(name), 0);
        ASSERT_EQ(s.Enter_Element(), 0);
        std::vector<std::string> seen;
        bool extended = false;
        int r;
        while ((r = s.Next_Element(name)) != -1) {
            if (r == 1) {
                // The second buffer reaches the end of the document, so a second "incomplete" is
                // an error; without this check the loop would not end.
                ASSERT_FALSE(extended) << cut;
                // The position still points into the document, so the difference is the number of
                // bytes consumed. The levels left open by a skip are not in the new buffer and
                // must be remembered by the scanner.
                const size_t offset = static_cast<size_t>(s.Position() - doc.data());
                s.Set_Buffer(doc.data() + offset, static_cast<uint32_t>(doc.size() - offset));
                extended = true;
                continue;
            }
            seen.push_back(Text(name));
        }
        EXPECT_EQ(seen, whole) << cut;
    }
}

TEST(XmlScanner, RandomBytesNeverHangOrOverread) {
    // Made of characters that mean something in markup, so random strings often form partial tags,
    // comments, CDATA and entities.
    const char alphabet[] = "<>/!?-[]CDAT=\"' &;#xa\n";
    // The fixed seed makes the sequence repeatable, so an input that failed comes up again in the
    // next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 4000; ++round) {
        // Starting with "<" makes Init accept the bytes, which is asserted below.
        std::string bytes = "<";
        const size_t length = random() % 64;
        for (size_t i = 0; i < length; ++i)
            bytes += alphabet[random() % (sizeof alphabet - 1)];
        const Exact_Buffer buffer(bytes);
        Xml_Scanner s;
        ASSERT_EQ(s.Init(buffer.data.get(), static_cast<uint32_t>(buffer.size)), 0);
        std::string log;
        const int r = Walk(s, log);
        // Random bytes may hold a closing tag at the outermost level, so -1 is as good as 1; the 2
        // that Walk gives for a missing advance is not.
        EXPECT_TRUE(r == 1 || r == -1) << bytes;
        EXPECT_LE(s.Bytes_Left(), buffer.size);
        const Exact_Buffer text(bytes);
        // The decoded text is not compared. The call is made for its reads, on a second block of
        // exact size and with the flag that makes the decoder look at the bytes.
        Decode(Xml_Span{text.data.get(), static_cast<uint32_t>(text.size), Xml_Span::Flag_Needs_Decoding});
    }
}

TEST(XmlDecodeEntities, References) {
    struct Case {
        const char* in;
        // A std::string, since a reference without digits yields a zero byte that a plain
        // character pointer could not show.
        std::string out;
    };
    // A reference that is unknown, malformed, a surrogate or above U+10FFFF stays as written.
    // Decoding is done once: "&amp;lt;" gives "&lt;" and not "<". Entities within CDATA are left
    // alone, and a section that is never closed runs to the end of the text.
    const Case cases[] = {
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"&#x110000;", "&#x110000;"},
        {"&#1114112;", "&#1114112;"},
        {"&#x0000000041;", "A"},
        {"&#65;&#x42;&#X43;&#xe9;&#x20AC;", "ABC\xC3\xA9\xE2\x82\xAC"},
        {"&amp;&apos;&gt;&lt;&quot;", "&'><\""},
        {"&nbsp;&AMP;&#x12G;&#-1;", "&nbsp;&AMP;&#x12G;&#-1;"},
        {"&#xD800;", "&#xD800;"},
        {"&#;", std::string(1, '\0')},
        {"&#x;", std::string(1, '\0')},
        {"a & b &amp; c", "a & b & c"},
        {"&&amp;", "&&"},
        {"x &amp", "x &amp"},
        {"&amp;lt;", "&lt;"},
        {"a<![CDATA[&amp;<]]>b&gt;", "a&amp;<b>"},
        {"<![CDATA[open", "open"},
        {"<![CDATA", "<![CDATA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(Span(c.in)), c.out) << c.in;
    EXPECT_EQ(Decode(Span("&amp;", 0)), "&amp;"); // not marked: taken as it is
    EXPECT_EQ(Decode(Xml_Span()), "");
}

TEST(XmlDecodeEntities, PlainRunsAreAppendedWhole) {
    std::vector<std::string> calls;
    // Captures nothing, so it can serve as a plain function pointer; the vector reaches it through
    // the untyped pointer and keeps the calls apart.
    auto record = [](void* output, const char* bytes, size_t count) {
        static_cast<std::vector<std::string>*>(output)->emplace_back(bytes, count);
    };
    // Three calls are expected, the run before the entity, the character itself and the run after
    // it, not one call per byte.
    vosk::Xml_Decode_Entities(&calls, Span("ab&lt;cd"), record);
    const std::vector<std::string> expected = {"ab", "<", "cd"};
    EXPECT_EQ(calls, expected);
}

TEST(XmlSpan, CompareAndFind) {
    EXPECT_EQ(vosk::Xml_Span_Compare_Text(Span("abc", 0), "abc"), 0);
    // A span that is a beginning of the text sorts before it, and a longer one after it, so zero
    // means equal in length as well.
    EXPECT_LT(vosk::Xml_Span_Compare_Text(Span("ab", 0), "abc"), 0);
    EXPECT_GT(vosk::Xml_Span_Compare_Text(Span("abcd", 0), "abc"), 0);
    EXPECT_EQ(vosk::Xml_Span_Compare_Text(Span("abd", 0), "abc"), 1);
    EXPECT_EQ(vosk::Xml_Span_Compare_Text(Xml_Span(), ""), 0);

    // Compares just the given number of bytes, which makes it a prefix test: "exif:Make" matches
    // "exif:". A span shorter than the count, such as "exi", does not match.
    EXPECT_EQ(vosk::Xml_Span_Compare_Bytes(Span("exif:Make", 0), "exif:", 5), 0);
    EXPECT_LT(vosk::Xml_Span_Compare_Bytes(Span("exi", 0), "exif:", 5), 0);
    EXPECT_GT(vosk::Xml_Span_Compare_Bytes(Span("tiff:X", 0), "exif:", 5), 0);

    const Xml_Span found = vosk::Xml_Span_Find(Span("urn:ebuCore_2014:x", 0), "ebuCore_2014");
    // The result runs from the match to the end of the span, not just over the text that was
    // searched for.
    EXPECT_EQ(Text(found), "ebuCore_2014:x");
    const Xml_Span missing = vosk::Xml_Span_Find(Span("urn:ebuCore_2016", 0), "ebuCore_2014");
    // Nothing found is told by a null pointer and length 0.
    EXPECT_EQ(missing.Data, nullptr);
    EXPECT_EQ(missing.Length, 0u);
}

} // namespace xml_tokenizer_test

namespace xml_tokenizer_test {

// An unknown element nested deeper than 255 levels and cut across buffers: the skip resumes with every level still
// open, so its known sibling comes out at the right level, as from the whole document.
TEST(XmlScanner, DeepSkipCutAcrossBuffersResumesAtTheRightLevel) {
    for (const size_t depth : {size_t(300), size_t(100000)}) {
        std::string doc = "<r><x>";
        for (size_t i = 0; i < depth; ++i)
            doc += "<u>";
        for (size_t i = 0; i < depth; ++i)
            doc += "</u>";
        doc += "</x><k/></r><z/>";
        // The step is how many bytes each further buffer adds, from a single byte up to the whole
        // document at once, so cuts fall within tags as well as between them.
        for (const size_t step : {size_t(1), size_t(7), size_t(1000), doc.size()}) {
            Xml_Scanner s;
            // At least six bytes, "<r><x>", are given at the start, whatever the step.
            size_t end = std::min(doc.size(), std::max<size_t>(step, 6));
            ASSERT_EQ(s.Init(doc.data(), static_cast<uint32_t>(end)), 0);
            // Each call that meets the end of the data gets a buffer that reaches one step further.
            const auto next = [&](auto&& operation) {
                int r;
                // Repeats the same operation while it reports missing data. Once the whole
                // document has been given, a 1 is returned instead, so the loop ends.
                while ((r = operation()) == 1 && end < doc.size()) {
                    // The new buffer begins where the scanner stopped; bytes already passed are
                    // not given again.
                    const size_t offset = static_cast<size_t>(s.Position() - doc.data());
                    end = std::min(doc.size(), end + step);
                    s.Set_Buffer(doc.data() + offset, static_cast<uint32_t>(end - offset));
                }
                return r;
            };
            Xml_Span name;
            ASSERT_EQ(next([&] { return s.Next_Element(name); }), 0);
            ASSERT_EQ(Text(name), "r");
            ASSERT_EQ(next([&] { return s.Enter_Element(); }), 0);
            ASSERT_EQ(next([&] { return s.Next_Element(name); }), 0);
            ASSERT_EQ(Text(name), "x");
            // "x" was not entered, so this one call passes over it with all its nested levels,
            // across as many buffers as that takes. Losing count of a level would deliver a wrong
            // element or end "r" too early.
            ASSERT_EQ(next([&] { return s.Next_Element(name); }), 0) << depth << " " << step;
            EXPECT_EQ(Text(name), "k") << depth << " " << step;
            EXPECT_EQ(next([&] { return s.Next_Element(name); }), -1) << depth << " " << step; // end of r
            ASSERT_EQ(next([&] { return s.Next_Element(name); }), 0);
            EXPECT_EQ(Text(name), "z") << depth << " " << step;
        }
    }
}

TEST(XmlFindRoot, NameAndNamespacesAfterTheProlog) {
    struct Case {
        std::string Document;
        int Result;
        // Name is as written, Local is the part behind the prefix, Namespace belongs to the root's
        // own prefix, and Default is what a plain xmlns declares.
        std::string Name, Local, Namespace, Default;
        // Tells a document without a default namespace from one whose declaration is empty.
        bool Has_Default;
    };
    // A prefix without a declaration, as in "tt:tt", gets no namespace and does not borrow the
    // default one. Content that cannot lead to a root, such as JSON or an end tag, answers -1,
    // while a prolog or blanks alone answer 1, as the root may still follow.
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\"?>\n<!-- a > b --><!DOCTYPE MPD><?pi x?>\n<MPD xmlns=\"urn:a\" b='2'><x/></MPD>", 0,
         "MPD", "MPD", "urn:a", "urn:a", true},
        // The prefix's own declaration names its namespace; spaces around "=", entities decoded.
        {"\xEF\xBB\xBF <cpl:CompositionPlaylist xmlns = \"urn:d\" xmlns:cpl='urn:a&amp;b'>", 0,
         "cpl:CompositionPlaylist", "CompositionPlaylist", "urn:a&b", "urn:d", true},
        {"<tt:tt xmlns='urn:d'/>", 0, "tt:tt", "tt", "", "urn:d", true},
        {"<smil><body/></smil>", 0, "smil", "smil", "", "", false},
        // The first declaration holds.
        {"<a xmlns='one' xmlns='two'>", 0, "a", "a", "one", "one", true},
        {"  \r\n{\"json\": 1}", -1, "", "", "", "", false},
        {"</end>", -1, "", "", "", "", false},
        {"<?xml version='1.0'?><!-- only a prolog -->", 1, "", "", "", "", false},
        {"<MPD xmlns='urn:a", 1, "", "", "", "", false},
        {"   ", 1, "", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Document);
        const Exact_Buffer held(c.Document);
        vosk::Xml_Root root;
        ASSERT_EQ(vosk::Xml_Find_Root(held.data.get(), static_cast<uint32_t>(held.size), root), c.Result);
        // The fields of the root are checked for a found one only.
        if (c.Result != 0) continue;
        EXPECT_EQ(root.Name, c.Name);
        EXPECT_EQ(root.Local_Name(), c.Local);
        EXPECT_EQ(root.Namespace(), c.Namespace);
        EXPECT_EQ(root.Default_Namespace, c.Default);
        EXPECT_EQ(root.Has_Default_Namespace, c.Has_Default);
        // The answer is read from the bytes up to the start tag's end: those alone give it again.
        ASSERT_LE(root.Bytes_Read, held.size);
        // Bytes_Read counts up to and including the ">" of the start tag, so the last byte read
        // must be that one.
        EXPECT_EQ(c.Document[root.Bytes_Read - 1], '>');
        vosk::Xml_Root again;
        EXPECT_EQ(vosk::Xml_Find_Root(held.data.get(), root.Bytes_Read, again), 0);
        EXPECT_EQ(again.Name, root.Name);
    }
    // Every cut of a document before its root's start tag ends is undecided, never an over-read.
    const std::string document = "<?xml version='1.0'?><!-- c --><r xmlns='u'><x/></r>";
    // The first quote directly followed by ">" closes the tag of "r", because the declaration
    // before it has a "?" in between. Adding 2 gives the length that includes both characters.
    const std::size_t tag_end = document.find("'>") + 2;
    // Starts at length zero, which is undecided here, whereas Init of the scanner refuses an empty
    // buffer with -1.
    for (std::size_t cut = 0; cut < tag_end; ++cut) {
        const Exact_Buffer held(document.substr(0, cut));
        vosk::Xml_Root root;
        EXPECT_EQ(vosk::Xml_Find_Root(held.data.get(), static_cast<uint32_t>(held.size), root), 1) << cut;
    }
}

} // namespace xml_tokenizer_test
