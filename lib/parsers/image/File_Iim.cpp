/*
 * Walks a block of IPTC datasets and shows each under its record and dataset name in the trace.
 * Every dataset is one element: a five-byte header gives the record, the dataset and the length,
 * and the payload is then shown as text, read as a number or skipped, depending on the dataset.
 * The element code joins record and dataset, which is how the payload method knows what the header
 * method read. A dataset with the extended length form ends the walk.
 */
#include "parsers/image/File_Iim.h"

namespace orbicle {

namespace {

// One byte each for the tag marker, the record and the dataset, then two for the octet count.
constexpr std::uint64_t Dataset_Header_Size = 5;
// The escape sequence that designates UTF-8 (ISO 2022) in dataset 1:90.
constexpr std::uint32_t Iim_Utf8_Escape = 0x1B2547;

// One row of the name table. Rows are found by comparing record and dataset, so their order does
// not matter, but of two rows with the same pair only the first would be used.
struct Dataset_Name {
    std::uint8_t Record;
    std::uint8_t Dataset;
    const char* Name;
};

// IPTC-NAA Information Interchange Model, version 4, records 1 to 9.
constexpr Dataset_Name Dataset_Names[] = {
    {1, 0, "Record Version"},
    {1, 5, "Destination"},
    {1, 20, "File Format"},
    {1, 22, "File Format Version"},
    {1, 30, "Service Identifier"},
    {1, 40, "Envelope Number"},
    {1, 50, "Product I.D."},
    {1, 60, "Envelope Priority"},
    {1, 70, "Data Sent"},
    {1, 80, "Time Sent"},
    {1, 90, "Coded Character Set"},
    {1, 100, "UNO"},
    {1, 120, "ARM Identifier"},
    {1, 122, "ARM Version"},
    {2, 0, "Record Version"},
    {2, 3, "Object Type Reference"},
    {2, 4, "Object Attribute Reference"},
    {2, 5, "Object Name"},
    {2, 7, "Edit Status"},
    {2, 8, "Editorial Update"},
    {2, 10, "Urgency"},
    {2, 12, "Subject Reference"},
    {2, 15, "Category"},
    {2, 20, "Supplemental Category"},
    {2, 22, "Fixture Identifier"},
    {2, 25, "Keywords"},
    {2, 26, "Content Location Code"},
    {2, 27, "Content Location Name"},
    {2, 30, "Release Date"},
    {2, 35, "Release Time"},
    {2, 37, "Expiration Date"},
    {2, 38, "Expiration Time"},
    {2, 40, "Special Instructions"},
    {2, 42, "Action Advised"},
    {2, 45, "Reference Service"},
    {2, 47, "Reference Date"},
    {2, 50, "Reference Number"},
    {2, 55, "Date Created"},
    {2, 60, "Time Created"},
    {2, 62, "Digital Creation Date"},
    {2, 63, "Digital Creation Time"},
    {2, 65, "Originating Program"},
    {2, 70, "Program Version"},
    {2, 75, "Object Cycle"},
    {2, 80, "By-line"},
    {2, 85, "By-line Title"},
    {2, 90, "City"},
    {2, 92, "Sub-location"},
    {2, 95, "Province/State"},
    {2, 100, "Country/Primary Location Code"},
    {2, 101, "Country/Primary Location Name"},
    {2, 103, "Original Transmission Reference"},
    {2, 105, "Headline"},
    {2, 110, "Credit"},
    {2, 115, "Source"},
    {2, 116, "Copyright Notice"},
    {2, 118, "Contact"},
    {2, 120, "Caption/Abstract"},
    {2, 122, "Writer/Editor"},
    {2, 125, "Rasterized Caption"},
    {2, 130, "Image Type"},
    {2, 131, "Image Orientation"},
    {2, 135, "Language Identifier"},
    {2, 150, "Audio Type"},
    {2, 151, "Audio Sampling Rate"},
    {2, 152, "Audio Sampling Resolution"},
    {2, 153, "Audio Duration"},
    {2, 154, "Audio Outcue"},
    {2, 200, "ObjectData Preview File Format"},
    {2, 201, "ObjectData Preview File Foramt Version"},
    {2, 202, "ObjectData Preview Data"},
    {2, 221, "Photo Mechanic Preferences"},
    {3, 0, "Record Version"},
    {3, 10, "Picture Number"},
    {3, 20, "Pixels Per Line"},
    {3, 30, "Number of Lines"},
    {3, 40, "Pixel Size In Scanning Direction"},
    {3, 50, "Pixel Size Perpendicular To Scanning Direction"},
    {3, 55, "Supplement Type"},
    {3, 60, "Colour Representation"},
    {3, 64, "Interchange Colour Space"},
    {3, 65, "Colour Sequence"},
    {3, 66, "ICC Input Colour Profile"},
    {3, 70, "Colour Calibration Matrix Table"},
    {3, 80, "Lookup Table"},
    {3, 84, "Number of Index Entries"},
    {3, 85, "Colour Palette"},
    {3, 86, "Number of Bits per Sample"},
    {3, 90, "Sampling Structure"},
    {3, 100, "Scanning Direction"},
    {3, 102, "Image Rotation"},
    {3, 110, "Data Compression Method"},
    {3, 120, "Quantisation Method"},
    {3, 125, "End Points"},
    {3, 130, "Excursion Tolerance"},
    {3, 135, "Bits Per Component"},
    {3, 140, "Maximum Density Range"},
    {3, 145, "Gamma Compensated Value"},
    {7, 10, "Size Mode"},
    {7, 20, "Max Subfile Size"},
    {7, 90, "ObjectData Size Announced"},
    {7, 95, "Maximum ObjectData Size"},
    {8, 10, "Subfile"},
    {9, 10, "Confirmed ObjectData Size"},
};

// Null for a record without a name; the caller then shows the record's number.
const char* Record_Name(std::uint8_t record) {
    switch (record) {
    case 1:
        return "Envelope Record";
    case 2:
        return "Application Record";
    case 3:
        return "Digital Newsphoto Parameter Record";
    case 6:
        return "Abstact Relationship Record";
    case 7:
        return "Pre-object Data Descriptor Record";
    case 8:
        return "Objectdata Record";
    case 9:
        return "Post-objectdata Descriptor Record";
    case 240:
        return "Foto Station";
    default:
        return nullptr;
    }
}

} // namespace

// Record 2, dataset 25 gives "Application Record - Keywords". An unlisted dataset keeps its
// number, as in "Application Record - 99", and so does an unnamed record: "5 - 1".
std::string Get_Iim_Dataset_Name(std::uint8_t record, std::uint8_t dataset) {
    const char* record_name = Record_Name(record);
    std::string name = record_name ? record_name : std::to_string(record);
    name += " - ";
    for (const Dataset_Name& row : Dataset_Names)
        if (row.Record == record && row.Dataset == dataset) return name + row.Name;
    return name + std::to_string(dataset);
}

File_Iim::File_Iim() {
    Parser_Label = "IIM";
}

// The block has no signature to test, so the parser accepts at once; its creator has to know that
// the bytes are IIM datasets.
bool File_Iim::Test_File_Header() {
    Accept_Parser();
    return true;
}

void File_Iim::Read_Element_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // Wait only while more bytes can still come. If the data themselves are shorter than a header,
    // the reads below go ahead and the usability check ends the attempt.
    if (held < Dataset_Header_Size && Element_Data_Size >= Dataset_Header_Size) {
        Mark_Element_Waiting();
        return;
    }
    std::uint8_t record = 0, dataset = 0;
    std::uint16_t count = 0;
    Skip_UInt8("Tag Marker");
    Read_UInt8(record, "Record Number");
    Read_UInt8(dataset, "DataSet Number");
    Read_UInt16_BE(count, "Data Field Octet Count");
    if (!Is_Element_Usable()) return;
    // The top bit of the count marks the extended form; otherwise the low 15 bits are the length
    // of the data. The flag is kept in a member because the payload method needs it after the
    // count is gone.
    Extended_Dataset = (count & 0x8000) != 0;
    // Record 2, dataset 120 gives code 0x0278, the form used by the case labels in the payload
    // method. With a count of 12 the element takes 5 + 12 = 17 bytes.
    Set_Header_Code_Named(static_cast<std::uint64_t>(record) << 8 | dataset,
                          Get_Iim_Dataset_Name(record, dataset).c_str());
    // The extended length form is not read: the datasets end with its header.
    Set_Header_Size(Dataset_Header_Size + (Extended_Dataset ? 0 : count));
}

void File_Iim::Read_Element_Payload() {
    // Without a length the start of the next dataset is unknown, so parsing ends here.
    if (Extended_Dataset) {
        Run_Finishing("IIM");
        return;
    }
    const std::uint64_t size = Element_Data_Size;
    switch (Current_Element_Code) {
    case 0x015A: // 1:90, coded character set
        // The UTF-8 designation is three bytes long; a value of another size cannot match it and
        // is skipped unread.
        if (size == 3) {
            std::uint32_t escape = 0;
            Read_UInt24_BE(escape, "Data");
            if (escape == Iim_Utf8_Escape && Trace_Active) Trace_FieldInfo_Add_Text("UTF-8");
        } else {
            Skip_Bytes(size, "Data");
        }
        return;
    case 0x0200: // 2:0, record version
        Skip_UInt16_BE("Data");
        return;
    // Datasets of record 2 shown as text: 5, 55, 60, 80, 116, 120 and 221. To show another one as
    // text, add its code here; until then its name appears but its data count as unknown.
    case 0x0205:
    case 0x0237:
    case 0x023C:
    case 0x0250:
    case 0x0274:
    case 0x0278:
    case 0x02DD:
        Skip_Text_UTF8(size, "Data");
        return;
    default:
        Skip_Bytes(size, "(Unknown)");
        return;
    }
}

} // namespace orbicle
