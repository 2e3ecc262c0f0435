// File_Exif: one Exif/TIFF metadata block: the byte-order header, the image file directories and their entries, the
// values stored in or out of them, and the sub-directories they point to (Exif, GPS, Interoperability, Sub IFDs, the
// next-directory chain, the Multi-Picture index and the camera makers' notes). Every value is kept as text per
// directory kind and tag; the filling step turns them into General fields and the orientation and colour fields of
// Image stream 0. Thumbnails and previews become further Image streams.
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace orbicle {

// One image of a Multi-Picture index (CIPA DC-007), handed back to the JPEG parser that made the MPF reader.
struct Mp_Entry {
    std::uint32_t Attribute = 0;
    std::uint32_t Image_Size = 0;
    std::uint32_t Data_Offset = 0;
    std::uint16_t Dependent_Image_1 = 0;
    std::uint16_t Dependent_Image_2 = 0;
};

class File_Exif : public File__Analyze {
public:
    File_Exif();
    ~File_Exif() override;

    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;

    // Settings made by the creator before feeding.
    bool Header_Length_First = false;            // a 32-bit big-endian header length and identifier come first
    std::vector<Mp_Entry>* Mp_Entries = nullptr; // the block is an MPF index; its entries go there (not owned)
    bool Maker_Note_Mode = false;                // the block is a maker note of a parent block
    std::uint32_t Maker_Note_Position = 0;       // its position in the parent's data
    bool Little_Endian = false;                  // byte order (from the header, or from the parent for a maker note)

    // Reader state.
    std::int64_t Offset_Base = 0;    // position of TIFF offset 0 within the handed data
    std::uint64_t Expected_Size = 0; // highest end of an out-of-line value
    // Per tag, the value texts of one directory (separator " /").
    using Tag_Values = std::map<std::uint16_t, vosk::WideStringList>;
    // Per directory kind, the values of its directory.
    std::map<std::uint8_t, Tag_Values> Directory_Values;
    // A TIFF file: the values of each directory after IFD0 in its next-directory chain, in chain order.
    std::vector<Tag_Values> Page_Values;

    // The single fill rule: the text (or, when empty, the list's text) goes to the General field name; a unit
    // beginning with a blank or a display text also fills "name/String".
    void Fill_Exif_Field(vosk::WideString value, const vosk::WideStringList& list, const char* name,
                         const vosk::WideString& unit = vosk::WideString());
    // The date, then "." and the sub-second tag's text, then the offset tag's text (both of the Exif directory).
    vosk::WideString Build_Exif_Date_Text(const vosk::WideStringList& date, std::uint16_t sub_second_tag,
                                          std::uint16_t offset_tag) const;

protected:
    // A whole file read through its reader: directories and values are reached by jumps instead of holding the
    // block whole (top-level parsers only; a sub-parser still gets its block whole).
    bool Read_By_Jumps = false;
    // A whole TIFF file: every directory of IFD0's next-directory chain is a page, read into Page_Values
    // (bounded), instead of the thumbnail IFD1 and the IFD2 of an Exif block.
    bool Chain_Of_Pages = false;
    // The values of a directory kind and tag, or null.
    const vosk::WideStringList* Find_Value(std::uint8_t kind, std::uint16_t tag) const;
    static const vosk::WideStringList* Find_Value(const Tag_Values* directory, std::uint16_t tag);
    // The values of a directory kind, or null.
    const Tag_Values* Directory_Of(std::uint8_t kind) const;
    // NewSubfileType bit 0 (TIFF 6.0, section 8): the directory is a reduced-resolution copy of another image.
    static bool Is_Reduced_Resolution(const Tag_Values& directory);

private:
    struct Exif_Entry {
        std::uint16_t Tag = 0;
        std::uint16_t Type = 0;
        std::uint32_t Count = 0;
    };

    bool Read_Header();
    std::uint8_t Recognise_Maker_Note();
    void Walk();
    void Continue_Walk();
    bool Move_To(std::uint32_t offset);
    bool Holds_Next_Element(std::uint64_t position);
    std::int64_t Offset_Room() const;
    void Parse_By_Jumps();
    bool Read_Pending_Value();
    void Read_Directory(std::uint32_t offset);
    void Queue_Directory(std::uint8_t kind);
    void Parse_Directory_Entry(std::uint64_t directory_start, std::uint64_t directory_end);
    void Parse_Entry_Value(Exif_Entry entry, std::uint64_t available);
    void Parse_Numbers(const Exif_Entry& entry, vosk::WideStringList& list, std::uint64_t end);
    void Parse_Rationals(const Exif_Entry& entry, vosk::WideStringList& list, std::uint64_t end);
    void Parse_Character_Code_Text(vosk::WideStringList& list, std::uint64_t end);
    void Parse_Maker_Note(std::uint64_t end);
    void Parse_Thumbnail();
    void Parse_Mp_Entries(std::uint64_t end);
    void Parse_Mp_Unique_Ids(vosk::WideStringList& list, std::uint64_t end);
    void Parse_Xmp_Packet(std::uint64_t end);
    void Parse_Photoshop_Resources(std::uint64_t end);
    void Parse_Iim_Records(std::uint64_t end);
    void Parse_Icc_Profile(std::uint64_t end);
    void Read_Number_16(std::uint16_t& value, const char* name);
    void Read_Number_32(std::uint32_t& value, const char* name);
    void Read_Canon_Footer();
    bool Holds_Single_Value(std::uint8_t kind, std::uint16_t tag, std::uint64_t& value) const;
    static bool Holds_Single_Value(const Tag_Values* directory, std::uint16_t tag, std::uint64_t& value);
    const Tag_Values* Thumbnail_Directory() const;
    Tag_Values& Current_Values();
    void Fill_Ifd0(std::uint16_t tag, const vosk::WideStringList& list);
    void Fill_Exif_Directory(std::uint16_t tag, const vosk::WideStringList& list);
    void Fill_Gps(std::uint16_t tag, const vosk::WideStringList& list);
    void Fill_Maker_Note(std::uint8_t kind, std::uint16_t tag, const vosk::WideStringList& list);

    std::uint64_t Block_Size = 0; // bytes handed over
    std::uint8_t Kind = 0;        // current directory kind
    bool Walk_Ended = false;
    bool At_Directory = false;
    std::uint32_t Walk_Directory = 0; // offset of the directory being read
    std::uint32_t Walk_Target = 0;    // offset of the next element to read
    bool Jump_Wanted = false;         // the next element is not in the held bytes
    bool Header_Read = false;
    bool Canon_Footer = false;
    bool Thumbnail_Read = false;
    bool Preview_Read = false;
    std::map<std::uint32_t, std::uint8_t> Directory_Queue;
    std::map<std::uint32_t, Exif_Entry> Pending_Values;
    std::set<std::uint32_t> Directories_Read; // each directory offset is read once
    std::unique_ptr<File__Analyze> Icc_Parser;
};

// "Dependent Parent Image, " ... "JPEG, " and the MP type text of an MP entry attribute.
vosk::WideString Build_Mp_Entry_Attribute_Text(std::uint32_t attribute);
// The image type of an MP entry ("Primary", "Gain map" ...); unknown types as the attribute's four characters.
vosk::WideString Get_Mp_Image_Type_Name(const Mp_Entry& entry);

} // namespace orbicle
