/*
 * Walks the atoms of a frame and reports pixel aspect ratio and field order from the "INFO" atom.
 * Parse_Whole_Buffer first collects the values in locals, and fills stream fields only after the
 * walk has ended without a problem. Later buffers are still walked once the parser is accepted,
 * but they fill nothing.
 */
#include "parsers/video/intra/File_Canopus.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/video/h263/File_H263.h"

namespace orbicle {

namespace {

constexpr std::uint32_t Canopus_Info = 0x494E464F;  // "INFO"
constexpr std::uint32_t Canopus_Field = 0x4649454C; // "FIEL"
constexpr std::uint32_t Canopus_Rdrt = 0x52445254;  // "RDRT"
constexpr std::uint32_t Canopus_Data = 0x55564307;  // "UVC" and 7

} // namespace

File_Canopus::File_Canopus() {
    Parser_Label = "Canopus";
    Blocks_Are_Whole = true; // one frame per buffer
    Value_Origin = 1;
}

void File_Canopus::Populate_Streams() {
    File_H263::Declare_Video_Stream(*this);
}

void File_Canopus::Parse_Whole_Buffer() {
    if (Element_Data_Size == 0) return;
    std::uint32_t par_x = 0, par_y = 0, field_order = 0;
    // The order needs its own flag because 0 is a real value, top field first.
    bool field_order_known = false, problem = false;
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable() && !problem) {
        std::uint32_t code = 0;
        Push_Element();
        Read_CharCode4(code, "FourCC");
        if (code == Canopus_Info) {
            Label_Element("Information");
            std::uint32_t size = 0;
            Read_UInt32_LE(size, "Size");
            // The size counts the bytes after the Size field. It must cover the four 32-bit values
            // read next, 16 bytes, and stay inside the buffer; a size of exactly 16 means no
            // sub-atoms follow.
            if (size < 16 || size > Element_Data_Size - Element_Read_Offset) {
                Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Problem");
                problem = true;
            } else {
                const std::uint64_t end = Element_Read_Offset + size;
                Skip_UInt32_LE("Unknown");
                Skip_UInt32_LE("Unknown");
                Read_UInt32_LE(par_x, "PAR_X");
                Read_UInt32_LE(par_y, "PAR_Y");
                while (Element_Read_Offset < end && Is_Element_Usable()) {
                    std::uint32_t sub = 0;
                    Push_Element();
                    // A sub-atom needs 8 bytes for its code and size, so a shorter tail is skipped
                    // as unknown. The element is popped before the break to keep pushes and pops
                    // balanced.
                    if (end - Element_Read_Offset < 8) {
                        Label_Element("Unknown");
                        Skip_Bytes(end - Element_Read_Offset, "Unknown");
                        Pop_Element();
                        break;
                    }
                    Read_CharCode4(sub, "FourCC");
                    if (sub == Canopus_Field || sub == Canopus_Rdrt) {
                        Label_Element(sub == Canopus_Field ? "Field information?" : "RDRT?");
                        std::uint32_t sub_size = 0;
                        Read_UInt32_LE(sub_size, "Size");
                        // An oversized sub-atom ends this list without setting the problem flag,
                        // so the aspect ratio already read is still reported.
                        if (sub_size > end - Element_Read_Offset) {
                            Skip_Bytes(end - Element_Read_Offset, "Problem");
                            Pop_Element();
                            break;
                        }
                        const std::uint64_t sub_end = Element_Read_Offset + sub_size;
                        // With a sub-atom size of 10, the field order takes 4 bytes, the loop
                        // below skips 4 more and the last 2 go as a remainder.
                        if (sub == Canopus_Field && sub_size != 0 && sub_size >= 4) {
                            Read_UInt32_LE(field_order, "Field order");
                            field_order_known = true;
                        }
                        while (sub_end - Element_Read_Offset >= 4)
                            Skip_UInt32_LE("Unknown");
                        if (Element_Read_Offset < sub_end) Skip_Bytes(sub_end - Element_Read_Offset, "Unknown");
                    } else {
                        Label_Element("Unknown");
                        // The layout of an unrecognised sub-atom is not known, so no size is read
                        // from it and the rest of the "INFO" atom is skipped.
                        Skip_Bytes(end - Element_Read_Offset, "Unknown");
                    }
                    Pop_Element();
                }
            }
        } else {
            Label_Element(code == Canopus_Data ? "Data?" : "Unknown");
            // Skipping to the end of the buffer also ends the outer loop, so an "INFO" atom after
            // such data is not looked for.
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
        }
        Pop_Element();
    }
    Element_Read_Offset = Element_Data_Size;
    if (problem || !Is_Element_Usable() || Is_Accepted()) return;
    Accept_Parser();
    Run_Fill();
    // Both values start at 0, so this test covers a missing "INFO" atom as well as a division by
    // zero. Values 4 and 3 give about 1.333.
    if (par_x && par_y)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "PixelAspectRatio",
                                 static_cast<float>(par_x) / static_cast<float>(par_y), 3);
    if (field_order_known) {
        // Values above 2 leave both scan fields unset.
        if (field_order == 0 || field_order == 1) {
            Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
            Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", field_order == 0 ? u"TFF" : u"BFF");
        } else if (field_order == 2) {
            Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Progressive");
        }
    }
    // The per-file setting, when there is one, takes precedence over the global one. At a speed of
    // 1 or more the parser does not ask to finish here.
    const float speed =
        Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    if (speed < 1.0F) Request_Finish();
}

} // namespace orbicle
