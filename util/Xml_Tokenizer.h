// Pull tokenizer for UTF-8 XML held in memory. It never allocates nor copies: it walks the caller's bytes
// and answers views (Xml_Span) of names, attribute values and texts, which live as long as the buffer.
// Entity references and CDATA sections are left in the views and decoded on demand (Xml_Decode_Entities).
// No well-formedness check and no namespaces: "xsi:schemaLocation" is one name, prefix included.
//
// Results: 0 done or found; -1 nothing (more) at this point; 1 the data ends inside the item (the document
// held is incomplete; the scanner is left where the item began, so the caller may continue on a buffer that
// starts there with more bytes, see Set_Buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vosk {

struct Xml_Span {
    static constexpr uint32_t Flag_Needs_Decoding = 0x1; // holds "&" or a CDATA section

    const char* Data = nullptr;
    uint32_t Length = 0;
    uint32_t Flags = 0;
};

class Xml_Scanner {
public:
    static constexpr uint32_t Flag_In_Start_Tag = 0x1; // between an element's name and its ">"
    static constexpr uint32_t Flag_Has_Content = 0x2;  // the current element's content is not consumed

    // Passes over a UTF-8 byte-order mark and white space, then needs "<". -1 when reserved is not 0 or no
    // "<" comes first (the scanner then yields nothing).
    int Init(const void* bytes, uint32_t count, uint32_t reserved = 0);
    // Goes on with the same nesting state on a new buffer whose first byte is the one at Position().
    void Set_Buffer(const void* bytes, uint32_t count);
    const char* Position() const { return Current_; }
    uint32_t Bytes_Left() const { return Left_; }

    // Next item of the current level: an element (name span; the scanner stays in its start tag), a
    // processing instruction ("?..."), a comment ("!--...--") or a declaration ("!..."). An element
    // returned before and not entered is passed over with its content. -1 consumes the end tag of the level.
    int Next_Element(Xml_Span& name);
    // Next attribute of the current start tag; -1 at its end (">" consumed) or when not in a start tag.
    int Next_Attribute(Xml_Span& name, Xml_Span& value);
    int Skip_Attributes();
    // 0: the scanner is in the element's content; -1: the element is self-closed (or there is none).
    int Enter_Element();
    // Passes over everything up to and including the end tag of the element whose content the scanner is
    // in (a child whose start tag is being read is passed over first).
    int Leave_Element();
    // Text of the element returned last by Next_Element, not yet entered, up to its first child; then the
    // whole element is passed over. -1 when it is self-closed or has been entered.
    int Get_Value(Xml_Span& value);

private:
    int Skip_Levels(uint64_t levels);

    const char* Current_ = nullptr;
    uint32_t Left_ = 0;
    uint32_t Flags_ = 0;
    // Levels an interrupted skip still has to close, kept whole: a skip of any depth resumes at the right level.
    uint64_t Pending_Levels_ = 0;
};

// strcmp-like comparison of a span with a null-terminated text: 0 when equal, else the difference of the
// first differing bytes (a shorter span compares below, a longer one above).
int Xml_Span_Compare_Text(Xml_Span span, const char* text);
// 0 when the span begins with the first count bytes of the text (or with the whole text, when it is shorter);
// otherwise the sign of the first difference, a span that ends first comparing below.
int Xml_Span_Compare_Bytes(const Xml_Span& span, const char* text, size_t count);
// The part of the span that begins at the first occurrence of the text; an empty span when it does not occur.
Xml_Span Xml_Span_Find(const Xml_Span& span, const char* text);

// Receives decoded text in runs; never called with an empty run.
using Xml_Append_Function = void (*)(void* output, const char* bytes, size_t count);
// Passes the span's text to append, with the five predefined entities, character references (as UTF-8) and
// CDATA sections decoded when the span is flagged. A reference that cannot be decoded stays as it is.
void Xml_Decode_Entities(void* output, const Xml_Span& span, Xml_Append_Function append);

// The root element of a document, as its first bytes give it: the first element after the prolog (the XML
// declaration, processing instructions, comments, a document type), its name as written and its namespace
// declarations, read without building a tree (a parser that reads a whole document knows from them whether the
// document is one of its own before it holds and parses it).
struct Xml_Root {
    std::string Name; // prefix included
    // The values of the start tag's "xmlns" attribute and of the "xmlns:" attribute of the name's prefix, decoded.
    std::string Default_Namespace;
    std::string Prefix_Namespace;
    bool Has_Default_Namespace = false;
    bool Has_Prefix_Namespace = false;
    // The bytes read to answer: up to the end of the root's start tag, or up to the first byte that tells the bytes
    // are no document.
    uint32_t Bytes_Read = 0;

    // The name after its prefix.
    std::string_view Local_Name() const;
    // The namespace of the name: the declaration of its prefix, or the default one without a prefix; empty when
    // the start tag declares none.
    std::string_view Namespace() const;
};
// 0: found; 1: the bytes end before the root's start tag does; -1: no document (after a UTF-8 byte-order mark and
// white space, the bytes do not begin with "<", or no element follows the prolog).
int Xml_Find_Root(const void* bytes, uint32_t count, Xml_Root& root);

} // namespace vosk
