// File_Pdf: PDF documents. The header gives the version; the parser then goes to the end of the file, follows
// "startxref" to the classic cross-reference tables (newest first, along the "Prev" chain) and visits only the
// objects that the trailers name: the document catalog, the information dictionary and the catalog's XMP metadata
// stream, which fills General fields.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orbicle {

struct Pdf_Object_Entry {
    static constexpr std::uint32_t Role_Catalog = 0;
    static constexpr std::uint32_t Role_Info = 1;
    static constexpr std::uint32_t Role_Metadata = 2;
    static constexpr std::uint32_t Role_Other = 3;

    std::uint64_t Byte_Offset = No_Value; // file offset of the object's "N G obj" line
    std::uint32_t Role = Role_Other;
    std::uint32_t Parent_Number = 0xFFFFFFFF; // 0xFFFFFFFF: named by a trailer
    std::uint64_t Visit_Index = No_Value;     // child being visited; the first increment gives 0
    std::vector<std::uint32_t> Child_Numbers;
};

class File_Pdf : public File__Analyze {
public:
    File_Pdf();

    static constexpr std::uint32_t Step_Xref_Table = 1;
    static constexpr std::uint32_t Step_File_End = 2;
    static constexpr std::uint32_t Step_Objects = 3;

    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    std::uint32_t Parse_Step = 0;
    std::vector<std::uint64_t> Object_Offsets;
    std::uint64_t Furthest_Xref_Offset = 0;
    std::map<std::uint32_t, Pdf_Object_Entry> Object_Table;
    std::map<std::uint32_t, Pdf_Object_Entry>::iterator Current_Object;

private:
    std::uint64_t Line_Length();
    bool Next_Dictionary_Item(std::string& key, std::string& value);
    // Reads the keyword at the start of the next line, what follows it on that line left for the next read; false
    // (and the whole line read) when the line does not begin with it.
    bool Read_Keyword(std::string_view keyword);
    void Parse_Xref_Offset();
    void Parse_Xref_Table();
    static bool Is_Subsection_Header(const std::uint8_t* line, std::uint64_t length);
    void Read_Xref_Entries(std::uint64_t first, std::uint64_t count);
    void Parse_Trailer();
    void Parse_Document_Catalog();
    void Parse_Info_Dictionary();
    void Parse_Metadata_Stream();
    void Read_End_Of_File();
    std::uint64_t Find_Last_Keyword(std::string_view keyword) const;
    static bool Is_Reference(const std::string& value);
    std::uint64_t Bytes_Before_Endstream();
    void Start_Objects();
    void Navigate();
    void End_Parsing();
    void Name_Object(std::uint32_t number, std::uint32_t role, std::uint32_t parent, const char* label);

    std::set<std::uint64_t> Xref_Offsets_Read; // each table of the "Prev" chain is read once
    std::vector<std::uint32_t> Visit_Path;     // object numbers from the top-level entry to the current one
    std::uint64_t Objects_Visited = 0;
    bool Object_Too_Big = false;
};

} // namespace orbicle
