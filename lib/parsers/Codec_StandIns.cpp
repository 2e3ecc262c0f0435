#include "parsers/Codec_StandIns.h"

#include <string>

namespace orbicle {

File_VorbisCom::File_VorbisCom() {
    Blocks_Are_Whole = true;
}

void File_VorbisCom::Read_Element_Header() {
    Set_Header_Code_Named(0, "Vorbis comment");
    Set_Header_Size(Element_Data_Size);
}

void File_VorbisCom::Read_Element_Payload() {
    Accept_Parser();
    const auto stream_of = [this](StreamKind kind) {
        if (kind != StreamKind::None && Count_Streams(kind) == 0) Create_Stream(kind);
        return kind;
    };
    std::uint32_t length = 0;
    vosk::WideString vendor;
    Read_UInt32_LE(length, "vendor_length");
    if (length > Getter_Bytes_Left()) length = static_cast<std::uint32_t>(Getter_Bytes_Left());
    Read_Text_UTF8(length, vendor, "vendor_string");
    const StreamKind specific = stream_of(Specific_Stream_Kind);
    if (!vendor.empty() && specific != StreamKind::None) Fill_Field_By_Name(specific, 0, "Encoded_Library", vendor);
    std::uint32_t count32 = 0;
    Read_UInt32_LE(count32, "user_comment_list_length");
    std::uint64_t count = count32;
    Clamp_Count_To_Element(count, Getter_Bytes_Left(), 4, "user_comment_list_length");
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Read_UInt32_LE(length, "length");
        if (length > Getter_Bytes_Left()) break;
        vosk::WideString entry;
        Read_Text_UTF8(length, entry, "comment");
        const std::size_t equal = entry.find(u'=');
        if (equal == std::u16string::npos) continue;
        vosk::WideString name;
        name.assign(entry, 0, equal);
        vosk::WideString value;
        value.assign(entry, equal + 1);
        name.Convert_To_Upper();
        if (name == u"METADATA_BLOCK_PICTURE") {
            const std::uint64_t image = Create_Stream(StreamKind::Image);
            Fill_Field_By_Name(StreamKind::Image, image, "MuxingMode", u"Base64");
        } else if (name == u"LANGUAGE") {
            Fill_Field_By_Name(stream_of(Multiple_Stream_Kind), 0, "Language", value);
        } else if (name == u"TITLE") {
            Fill_Field_By_Name(stream_of(Common_Stream_Kind), 0, "Title", value);
        } else if (name == u"ARTIST") {
            Fill_Field_By_Name(stream_of(Common_Stream_Kind), 0, "Performer", value);
        } else {
            Fill_Field_By_Name(stream_of(Common_Stream_Kind), 0, name.Encode_Utf8().c_str(), value);
        }
    }
    Skip_Bytes(Getter_Bytes_Left(), "Data");
}

} // namespace orbicle
