#include "parsers/image/File_Pdf.h"

#include "parsers/image/File_Xmp.h"

#include "WideString.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace orbicle {

namespace {

// Object number of the top-level entry, whose children are the objects that the trailers name.
constexpr std::uint32_t Top_Level = 0xFFFFFFFF;
// The "startxref" line, the offset and "%%EOF" end the file (ISO 32000-1, 7.5.5); writers and transfers leave line
// ends, padding or NUL bytes after them, so they are looked for in the file's last 1024 bytes, and no further.
constexpr std::uint64_t End_Of_File_Distance = 1024;
// A "Prev" chain longer than this, or one that returns to a table already read, ends there.
constexpr std::size_t Xref_Table_Limit = 1024;
// Objects entered in one file; a catalog that names itself or an ancestor ends anyway, this bounds the rest.
constexpr std::uint64_t Object_Visit_Limit = 4096;
// Entries of a cross-reference table shown one by one in the trace; the others are consumed untraced.
constexpr std::uint64_t Traced_Entry_Count = 101;
constexpr std::uint64_t Xref_Entry_Size = 20;

bool Is_Line_End(std::uint8_t byte) {
    return byte == '\r' || byte == '\n';
}

// White space between tokens (ISO 32000-1, 7.2.2): tab, form feed, space and the line ends. NUL, white space there
// too, is not passed over: a run of them is no document text (a damaged or sparse file), only the end of a keyword.
bool Is_Blank(std::uint8_t byte) {
    return byte == '\r' || byte == '\n' || byte == ' ' || byte == '\t' || byte == '\f';
}

// The text begins with the keyword, and the keyword ends there: at its end or at white space or a delimiter
// (ISO 32000-1, 7.2.2). Writers put the dictionary or the value after a keyword on the same line ("trailer <<",
// "stream" and blanks before the line end), so what follows is no part of the keyword.
bool Begins_With_Keyword(const std::uint8_t* text, std::uint64_t length, std::string_view keyword) {
    if (length < keyword.size() || std::memcmp(text, keyword.data(), keyword.size()) != 0) return false;
    if (length == keyword.size()) return true;
    const std::uint8_t next = text[keyword.size()];
    return Is_Blank(next) || next == '\0' || next == '<' || next == '[' || next == '/' || next == '(';
}

// Leading decimal digits of the text from the position, after blanks and a sign; saturates at the largest value.
std::uint64_t Leading_Number(const std::string& text, std::size_t from = 0) {
    std::size_t i = from;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || Is_Line_End(static_cast<std::uint8_t>(text[i]))))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        if (value > (No_Value - digit) / 10) return No_Value;
        value = value * 10 + digit;
    }
    return value;
}

// Object numbers stay below the number of the top-level entry.
std::uint32_t Object_Number(std::uint64_t value) {
    return value >= Top_Level ? Top_Level - 1 : static_cast<std::uint32_t>(value);
}

std::string Hex(std::uint64_t value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

} // namespace

File_Pdf::File_Pdf() : Current_Object(Object_Table.end()) {
    Parser_Label = "PDF";
}

bool File_Pdf::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < 5) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "%PDF-", 5) != 0) {
        Reject_Parser("PDF");
        return false;
    }
    Accept_Parser("PDF");
    Furthest_Xref_Offset = 0;
    Current_Object = Object_Table.end();
    return true;
}

void File_Pdf::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"PDF");
    Create_Stream(StreamKind::Text);
    Fill_Field_By_Name(StreamKind::Text, 0, "Format", u"PDF");
}

std::uint64_t File_Pdf::Line_Length() {
    while (Getter_Bytes_Left() != 0 && Is_Blank(*Getter_Position()))
        ++Element_Read_Offset;
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    std::uint64_t count = 0;
    while (count < left && !Is_Line_End(bytes[count])) {
        if (count + 1 < left && bytes[count] == bytes[count + 1] && (bytes[count] == '<' || bytes[count] == '>')) break;
        ++count;
    }
    return count;
}

void File_Pdf::Read_File_Header() {
    std::string header;
    Read_Bytes_AsString(Line_Length(), header, "Header");
    for (;;) {
        const std::uint64_t length = Line_Length();
        if (Getter_Bytes_Left() == 0) {
            Mark_Element_Waiting();
            return;
        }
        if (*Getter_Position() != '%') break;
        Skip_Bytes(length, "Comment");
    }
    Fill_Field_By_Name_Text(StreamKind::General, 0, "Format_Version",
                            header.data() + std::min<std::size_t>(5, header.size()));
    Parse_Step = Step_File_End;
    // A file shorter than the distance is read on to its end.
    if (Source_Size == No_Value || Source_Size > End_Of_File_Distance) Jump_From_End(End_Of_File_Distance, "PDF");
}

void File_Pdf::Parse_Whole_Buffer() {
    switch (Parse_Step) {
    case Step_Xref_Table:
        Parse_Xref_Table();
        if (!Awaits_More_Data()) Parse_Trailer();
        break;
    case Step_File_End:
        if (Source_Size != No_Value && Source_Offset + Buffer_Length < Source_Size) {
            Mark_Element_Waiting();
            return;
        }
        Read_End_Of_File();
        if (Parse_Step == Step_File_End && !Is_Finished()) Parse_Xref_Offset();
        break;
    case Step_Objects:
        break;
    default:
        End_Parsing();
    }
}

// The last place of the keyword in the file's last bytes that the buffer holds; No_Value when it is not there.
std::uint64_t File_Pdf::Find_Last_Keyword(std::string_view keyword) const {
    const std::uint64_t from = Buffer_Length > End_Of_File_Distance ? Buffer_Length - End_Of_File_Distance : 0;
    for (std::uint64_t end = Buffer_Length; end - from >= keyword.size(); --end) {
        const std::uint64_t at = end - keyword.size();
        if (Begins_With_Keyword(Buffer_Data + at, Buffer_Length - at, keyword)) return at;
    }
    return No_Value;
}

// The end-of-file mark, for the trace; a document whose mark was cut off may still end with its table's offset.
void File_Pdf::Read_End_Of_File() {
    const std::uint64_t position = Find_Last_Keyword("%%EOF");
    if (position == No_Value) return;
    Buffer_Cursor = position;
    Element_Read_Offset = 0;
    Push_Element_Named("End Of File");
    Skip_Bytes(Line_Length(), "Object name");
    Pop_Element();
}

void File_Pdf::Parse_Xref_Offset() {
    const std::uint64_t position = Find_Last_Keyword("startxref");
    if (position == No_Value) {
        End_Parsing();
        return;
    }
    Buffer_Cursor = position;
    Element_Read_Offset = 0;
    Push_Element_Named("Cross-Reference Table Offset");
    Read_Keyword("startxref");
    std::string text;
    Read_Bytes_AsString(Line_Length(), text, "xref Offset");
    Pop_Element();
    const std::uint64_t offset = Leading_Number(text);
    Furthest_Xref_Offset = std::max(Furthest_Xref_Offset, offset);
    if (Source_Size != No_Value && offset >= Source_Size) {
        End_Parsing();
        return;
    }
    Xref_Offsets_Read.insert(offset);
    Parse_Step = Step_Xref_Table;
    Jump_To_Offset(offset, "PDF");
}

void File_Pdf::Parse_Xref_Table() {
    // The table and its trailer are read from one buffer: one that does not reach the "startxref" line after them
    // waits for more data while more is to come.
    const bool more_to_come = Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size;
    if (more_to_come) {
        static constexpr char keyword[] = "startxref";
        const std::uint8_t* begin = Getter_Position();
        const std::uint8_t* end = begin + Getter_Bytes_Left();
        if (std::search(begin, end, keyword, keyword + sizeof keyword - 1) == end) {
            Mark_Element_Waiting();
            return;
        }
    }
    Push_Element_Named("Cross-Reference Table");
    Push_Element_Named("Cross-Reference Section");
    const std::uint64_t table_offset = Source_Offset + Buffer_Cursor;
    if (!Read_Keyword("xref")) {
        Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
        Pop_Element();
        Pop_Element();
        return;
    }
    // A section holds one or more subsections, each a "first count" line and its entries; an incremental update
    // writes one per run of changed objects (ISO 32000-1, 7.5.4). The keyword "trailer" ends the section.
    const std::size_t offsets_before = Object_Offsets.size();
    for (;;) {
        const std::uint64_t length = Line_Length();
        if (!Is_Subsection_Header(Getter_Position(), length)) break;
        Push_Element_Named("Cross-Reference SubSection");
        std::string header;
        Read_Bytes_AsString(length, header, "Header");
        const std::uint64_t first = Leading_Number(header);
        const std::size_t space = header.find(' ');
        const std::uint64_t count = space == std::string::npos ? 0 : Leading_Number(header, space + 1);
        while (Getter_Bytes_Left() != 0 && Is_Line_End(*Getter_Position()))
            ++Element_Read_Offset;

        if (Getter_Bytes_Left() / Xref_Entry_Size < count) {
            // The table is read whole: wait for it unless the file ends here or it could never be held; it is
            // then read again from its keyword.
            if (more_to_come && count <= Maximum_Element_Size / Xref_Entry_Size) {
                Object_Offsets.resize(offsets_before);
                Element_Read_Offset = 0;
                Suppress_Element();
                Pop_Element();
                Pop_Element();
                Pop_Element();
                Mark_Element_Waiting();
                return;
            }
            Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
            Pop_Element();
            break;
        }
        Read_Xref_Entries(first, count);
        Pop_Element();
    }
    Pop_Element();
    Pop_Element();
    Furthest_Xref_Offset = std::max(Furthest_Xref_Offset, table_offset);
}

// "first count": digits, one space, digits (a writer may end the line with a space).
bool File_Pdf::Is_Subsection_Header(const std::uint8_t* line, std::uint64_t length) {
    std::uint64_t k = 0;
    const auto digits = [&] {
        const std::uint64_t from = k;
        while (k < length && line[k] >= '0' && line[k] <= '9')
            ++k;
        return k != from;
    };
    if (!digits() || k >= length || line[k] != ' ') return false;
    ++k;
    if (!digits()) return false;
    while (k < length && line[k] == ' ')
        ++k;
    return k == length;
}

void File_Pdf::Read_Xref_Entries(std::uint64_t first, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = Getter_Position();
        const std::uint64_t number = first + i;
        if (entry[17] == 'n' && number < Top_Level) {
            const std::uint64_t offset = Leading_Number(std::string(reinterpret_cast<const char*>(entry), 17));
            Pdf_Object_Entry& object = Object_Table[static_cast<std::uint32_t>(number)];
            // The newest table is read first: an entry it gave is not replaced by an older table's.
            if (object.Byte_Offset == No_Value) object.Byte_Offset = offset;
            Object_Offsets.push_back(offset);
        }
        if (i < Traced_Entry_Count && Trace_Active) {
            Skip_Bytes(18, "Entry");
            Trace_FieldInfo_Add_UInt64(number);
            Element_Read_Offset += 2;
        } else {
            Element_Read_Offset += Xref_Entry_Size;
        }
    }
}

bool File_Pdf::Next_Dictionary_Item(std::string& key, std::string& value) {
    key.clear();
    value.clear();
    while (Getter_Bytes_Left() != 0 && Is_Blank(*Getter_Position()))
        ++Element_Read_Offset;
    if (Getter_Bytes_Left() == 0) return true;
    const std::uint8_t* bytes = Getter_Position();
    if (Getter_Bytes_Left() >= 2 && bytes[0] == bytes[1] && (bytes[0] == '<' || bytes[0] == '>')) {
        Element_Read_Offset += 2;
        return true;
    }
    std::string line(reinterpret_cast<const char*>(bytes), Line_Length());
    const std::size_t close = line.find(">>");
    if (close != std::string::npos) line.resize(close);

    const struct {
        const char* Word;
        const char* Label;
    } words[] = {{"stream", "Stream, Header"}, {"endstream", "Stream, Footer"}, {"endobj", "Footer"}};
    for (const auto& word : words)
        if (Begins_With_Keyword(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), word.Word)) {
            Skip_Bytes(std::strlen(word.Word), word.Label);
            key = word.Word;
            return false;
        }
    if (line.empty() || line[0] != '/') return false;

    // One key and its value: the item ends at the next key or dictionary once its value has begun, outside
    // strings and arrays.
    std::uint64_t parentheses = 0, brackets = 0, blanks = 0;
    bool value_begun = false;
    std::size_t length = 1;
    for (; length < line.size(); ++length) {
        const char byte = line[length];
        if (parentheses == 0 && brackets == 0 && value_begun &&
            (byte == '/' || (byte == '<' && length + 1 < line.size() && line[length + 1] == '<')))
            break;
        // A name ends at white space or at a delimiter (ISO 32000-1, 7.2.2): "/ID[<...>]/Prev 3978", as Ghostscript
        // writes a trailer, is two items.
        if (!value_begun && (byte == '/' || byte == '[' || byte == '(' || byte == '<' || blanks != 0))
            value_begun = true;
        if (byte == ' ') ++blanks;
        if (byte == '(')
            ++parentheses;
        else if (byte == ')' && parentheses != 0)
            --parentheses;
        if (byte == '[')
            ++brackets;
        else if (byte == ']' && brackets != 0)
            --brackets;
    }
    while (length > 1 && line[length - 1] == ' ')
        --length;
    std::string item;
    Read_Bytes_AsString(length, item, "Key-Value");
    if (item.empty()) return false;
    const std::size_t key_end = item.find_first_of(" ([</", 1);
    key = item.substr(1, key_end == std::string::npos ? std::string::npos : key_end - 1);
    if (key_end != std::string::npos) {
        std::size_t start = key_end;
        while (start < item.size() && item[start] == ' ')
            ++start;
        if (start < item.size() && item[start] == '(') {
            const std::size_t end = item.find(')', start + 1);
            value = item.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        } else {
            value = item.substr(start);
        }
    }
    return false;
}

// An indirect reference: object number, generation number and "R" (ISO 32000-1, 7.3.10).
bool File_Pdf::Is_Reference(const std::string& value) {
    std::size_t i = 0;
    const auto number = [&] {
        const std::size_t from = i;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9')
            ++i;
        return i != from;
    };
    const auto blanks = [&] {
        const std::size_t from = i;
        while (i < value.size() && Is_Blank(static_cast<std::uint8_t>(value[i])))
            ++i;
        return i != from;
    };
    if (!number() || !blanks() || !number() || !blanks() || i >= value.size() || value[i] != 'R') return false;
    ++i;
    blanks();
    return i == value.size();
}

// The stream data from the position to the line end before "endstream" (ISO 32000-1, 7.3.8.1), within the object;
// all of it when the keyword is missing.
std::uint64_t File_Pdf::Bytes_Before_Endstream() {
    static constexpr std::string_view keyword = "endstream";
    const std::uint8_t* begin = Getter_Position();
    const std::uint8_t* end = begin + Getter_Bytes_Left();
    const std::uint8_t* found = std::search(begin, end, keyword.begin(), keyword.end());
    std::uint64_t length = static_cast<std::uint64_t>(found - begin);
    if (found == end) return length;
    if (length != 0 && begin[length - 1] == '\n') --length;
    if (length != 0 && begin[length - 1] == '\r') --length;
    return length;
}

bool File_Pdf::Read_Keyword(std::string_view keyword) {
    const std::uint64_t length = Line_Length();
    if (!Begins_With_Keyword(Getter_Position(), length, keyword)) {
        std::string line;
        Read_Bytes_AsString(length, line, "Object name");
        return false;
    }
    Skip_Bytes(keyword.size(), "Object name");
    return true;
}

void File_Pdf::Name_Object(std::uint32_t number, std::uint32_t role, std::uint32_t parent, const char* label) {
    Pdf_Object_Entry& entry = Object_Table[number];
    entry.Role = role;
    entry.Parent_Number = parent;
    Object_Table[parent].Child_Numbers.push_back(number);
    if (Trace_Active)
        Trace_FieldInfo_Add_String(label + Hex(entry.Byte_Offset == No_Value ? 0xFFFFFFFF : entry.Byte_Offset));
}

void File_Pdf::Parse_Trailer() {
    Push_Element_Named("Trailer");
    std::uint64_t previous = No_Value;
    if (!Read_Keyword("trailer")) Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
    Skip_Bytes(Line_Length(), "Object name");
    std::string key, value;
    while (Getter_Bytes_Left() != 0) {
        if (Next_Dictionary_Item(key, value)) continue;
        if (key.empty()) break;
        if (key == "Root") {
            Name_Object(Object_Number(Leading_Number(value)), Pdf_Object_Entry::Role_Catalog, Top_Level,
                        "Document Catalog is at offset 0x");
        } else if (key == "Info") {
            Name_Object(Object_Number(Leading_Number(value)), Pdf_Object_Entry::Role_Info, Top_Level,
                        "Info is at offset 0x");
        } else if (key == "Prev") {
            previous = Leading_Number(value);
            if (Trace_Active)
                Trace_FieldInfo_Add_String("Previous Cross-Reference Table is at offset 0x" + Hex(previous));
        }
    }
    Pop_Element();

    if (previous != No_Value && (Source_Size == No_Value || previous < Source_Size) &&
        Xref_Offsets_Read.size() < Xref_Table_Limit && Xref_Offsets_Read.insert(previous).second) {
        Jump_To_Offset(previous, "PDF");
        return;
    }
    Start_Objects();
}

void File_Pdf::Start_Objects() {
    const auto top = Object_Table.find(Top_Level);
    if (Object_Offsets.empty() || top == Object_Table.end()) {
        Run_Finishing();
        return;
    }
    std::sort(Object_Offsets.begin(), Object_Offsets.end());
    top->second.Visit_Index = No_Value;
    Current_Object = top;
    Visit_Path.clear();
    Parse_Step = Step_Objects;
    Navigate();
}

// Depth first: the objects the trailers name, in the order named, each followed by the objects it named. An object
// already on the path from the top is not entered again, so a catalog that names itself or an ancestor ends.
void File_Pdf::Navigate() {
    while (Current_Object != Object_Table.end()) {
        Pdf_Object_Entry& entry = Current_Object->second;
        ++entry.Visit_Index;
        if (entry.Visit_Index < entry.Child_Numbers.size()) {
            const std::uint32_t child = entry.Child_Numbers[entry.Visit_Index];
            const auto found = Object_Table.find(child);
            if (found == Object_Table.end() || found->second.Byte_Offset == No_Value ||
                (Source_Size != No_Value && found->second.Byte_Offset >= Source_Size) ||
                std::find(Visit_Path.begin(), Visit_Path.end(), child) != Visit_Path.end())
                continue;
            if (++Objects_Visited > Object_Visit_Limit) break;
            found->second.Visit_Index = No_Value;
            Visit_Path.push_back(child);
            Current_Object = found;
            Jump_To_Offset(found->second.Byte_Offset, "PDF");
            return;
        }
        if (Current_Object->first == Top_Level) break;
        Visit_Path.pop_back();
        Current_Object = Object_Table.find(Visit_Path.empty() ? Top_Level : Visit_Path.back());
    }
    Object_Table.clear();
    Current_Object = Object_Table.end();
    End_Parsing();
}

// Nothing after the objects visited is needed: at any parse speed the rest of the file is not read.
void File_Pdf::End_Parsing() {
    Request_Finish();
    if (!Is_Finished()) Jump_From_End(0);
}

void File_Pdf::Read_Element_Header() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    const std::uint64_t held_end = Source_Offset + Buffer_Length;
    const auto next = std::upper_bound(Object_Offsets.begin(), Object_Offsets.end(), position);
    std::uint64_t end;
    if (next != Object_Offsets.end())
        end = *next;
    else if (Furthest_Xref_Offset > position)
        end = Furthest_Xref_Offset;
    else // after the last table: the object runs to the end of the file
        end = Source_Size != No_Value && Source_Size > position ? Source_Size : held_end;
    const std::uint64_t size = end - position;
    if (size > Maximum_Element_Size) {
        // Passed over by the payload, which goes on with the next object.
        Object_Too_Big = true;
        Set_Header_Size(std::min(size, held_end - position));
        return;
    }
    if (end > held_end) {
        Mark_Element_Waiting();
        return;
    }
    Set_Header_Size(size);
}

void File_Pdf::Read_Element_Payload() {
    Label_Element("Object");
    if (Object_Too_Big) {
        Object_Too_Big = false;
        Mark_Data_Untrusted("Block is too big");
        Navigate();
        return;
    }
    std::string header;
    Read_Bytes_AsString(Line_Length(), header, "Header");
    const std::uint32_t number = Object_Number(Leading_Number(header));
    if (Trace_Level >= 1.0F) Trace_ElementInfo_Add_UInt32(number);
    const auto found = Object_Table.find(number);
    const std::uint32_t role = found == Object_Table.end() ? Pdf_Object_Entry::Role_Other : found->second.Role;
    switch (role) {
    case Pdf_Object_Entry::Role_Catalog:
        Parse_Document_Catalog();
        break;
    case Pdf_Object_Entry::Role_Info:
        Parse_Info_Dictionary();
        break;
    case Pdf_Object_Entry::Role_Metadata:
        Parse_Metadata_Stream();
        break;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
    }
    Navigate();
}

void File_Pdf::Parse_Document_Catalog() {
    Trace_ElementInfo_Add_Text("Document Catalog");
    std::string key, value;
    while (Getter_Bytes_Left() != 0) {
        if (Next_Dictionary_Item(key, value)) continue;
        if (key.empty()) break;
        if (key == "Metadata" && Current_Object != Object_Table.end())
            Name_Object(Object_Number(Leading_Number(value)), Pdf_Object_Entry::Role_Metadata, Current_Object->first,
                        "Metadata is at offset 0x");
    }
}

void File_Pdf::Parse_Info_Dictionary() {
    Trace_ElementInfo_Add_Text("Info");
    std::string key, value;
    while (Getter_Bytes_Left() != 0) {
        if (Next_Dictionary_Item(key, value)) continue;
        if (key.empty()) break;
    }
}

void File_Pdf::Parse_Metadata_Stream() {
    Trace_ElementInfo_Add_Text("Metadata");
    std::uint64_t length = 0;
    bool length_elsewhere = false;
    std::string key, value;
    while (Getter_Bytes_Left() != 0) {
        if (Next_Dictionary_Item(key, value)) continue;
        if (key.empty()) break;
        if (key == "Length") {
            length = Leading_Number(value);
            // "4 0 R": the length is another object's (qpdf's QDF form writes every length so).
            length_elsewhere = Is_Reference(value);
        } else if (key == "stream") {
            // The data begins after the line end that follows the keyword; blanks before it are passed over.
            while (Getter_Bytes_Left() != 0 && (*Getter_Position() == ' ' || *Getter_Position() == '\t'))
                ++Element_Read_Offset;
            if (Getter_Bytes_Left() != 0 && *Getter_Position() == '\r') ++Element_Read_Offset;
            if (Getter_Bytes_Left() != 0 && *Getter_Position() == '\n') ++Element_Read_Offset;
            if (length_elsewhere) length = Bytes_Before_Endstream();
            if (length > Getter_Bytes_Left()) {
                Mark_Data_Untrusted("Invalid metadata length");
                break;
            }
            File_Xmp xmp;
            Start_Sub_Parser_With_Size(&xmp, length);
            Feed_Sub_Parser(&xmp, Getter_Position(), length);
            Finish_Sub_Parser(&xmp);
            Import_Stream(xmp, StreamKind::General, 0, 0, true);
            Skip_Bytes(length, "Stream, Data");
        }
    }
}

} // namespace orbicle
