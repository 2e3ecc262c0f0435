// ADPCM and companded tracks: the profile and settings texts of the container's codec identifier.
#include "parsers/audio/adpcm/File_Adpcm.h"

#include <string_view>

namespace orbicle {

namespace {

// Fills one Audio stream from the container's codec identifier alone and then asks to finish.
// Parse_Whole_Buffer looks Codec_Id up in a small table and marks the buffer as consumed without
// reading it.
struct Adpcm_Codec_Row {
    std::u16string_view Id;
    const char16_t* Profile;  // null: none
    const char16_t* Settings; // null: none
};

// QuickTime sample entry codes, then WAVE format tags in decimal.
constexpr Adpcm_Codec_Row Adpcm_Codecs[] = {
    {u"alaw", u"A-Law", nullptr},  {u"ulaw", u"U-Law", nullptr},  {u"ima4", nullptr, u"IMA"},
    {u"6", u"A-Law", nullptr},     {u"7", u"U-Law", nullptr},     {u"102", u"A-Law", nullptr},
    {u"171", u"U-Law", u"Unisys"}, {u"172", u"A-Law", u"Unisys"},
};

} // namespace

File_Adpcm::File_Adpcm() {
    Parser_Label = "ADPCM";
}

// Codec_Id must be set before the first call, because later calls only consume their buffer.
void File_Adpcm::Parse_Whole_Buffer() {
    if (Is_Accepted()) {
        Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
        return;
    }
    Accept_Parser("ADPCM");
    constexpr StreamKind Audio = StreamKind::Audio;
    Create_Stream(Audio);
    Fill_Field_By_Name(Audio, 0, "Format", u"ADPCM");
    Fill_Field_By_Name(Audio, 0, "Codec", u"ADPCM");
    for (const Adpcm_Codec_Row& row : Adpcm_Codecs) {
        // The match is on the exact text; an identifier outside the table still gets the format,
        // codec and bit rate mode.
        if (Codec_Id != row.Id) continue;
        // Null columns leave their fields unset: "171" gives profile U-Law and Unisys in all four
        // settings fields, while "ima4" gives settings but no profile.
        if (row.Profile) Fill_Field_By_Name(Audio, 0, "Format_Profile", row.Profile);
        if (row.Settings)
            for (const char* name :
                 {"Format_Settings", "Format_Settings_Firm", "Codec_Settings", "Codec_Settings_Firm"})
                Fill_Field_By_Name(Audio, 0, name, row.Settings);
        break;
    }
    Fill_Field_By_Name(Audio, 0, "BitRate_Mode", u"CBR");
    Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    Request_Finish("ADPCM");
}

} // namespace orbicle
