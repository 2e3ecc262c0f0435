// SEI messages the NAL unit video formats share: the message header, mastering display colour volume, alternative
// transfer characteristics, unknown payloads and the pic_struct names.
#include "parsers/video/Video_Sei.h"

#include "parsers/shared/Colour_Names.h"
#include "parsers/shared/Stream_Parsers.h"

#include <memory>

namespace orbicle {

namespace {

constexpr const char* Video_Sei_Pic_Struct_Names[13] = {"frame",
                                                        "top field",
                                                        "bottom field",
                                                        "top field, bottom field",
                                                        "bottom field, top field",
                                                        "top field, bottom field, top field repeated",
                                                        "bottom field, top field, bottom field repeated",
                                                        "frame doubling",
                                                        "frame tripling",
                                                        "top field paired with previous bottom field",
                                                        "bottom field paired with previous top field",
                                                        "top field paired with next bottom field",
                                                        "bottom field paired with next top field"};

} // namespace

void Read_Sei_Message_Header(File__Analyze& parser, std::uint64_t& payload_type, std::uint64_t& payload_size) {
    payload_type = payload_size = 0;
    std::uint8_t byte = 0;
    parser.Push_Element_Named("sei message header");
    // A byte of FF adds 255 and announces another byte, so FF FF 05 gives 515. The size below is
    // coded the same way. The usability test ends the loop when the element can no longer be read.
    do {
        parser.Read_UInt8(byte, "payload_type_byte");
        payload_type += byte;
    } while (byte == 0xFF && parser.Is_Element_Usable());
    do {
        parser.Read_UInt8(byte, "payload_size_byte");
        payload_size += byte;
    } while (byte == 0xFF && parser.Is_Element_Usable());
    parser.Pop_Element();
}

void Read_Sei_Mastering_Display(File__Analyze& parser, const Sei_Mastering_Texts& texts) {
    // The texts are written through a const reference, so the members of texts refer to strings
    // held elsewhere. An empty Format stands for the first message: a later one leaves both names
    // alone, but its colour volume is still parsed.
    if (texts.Format.empty()) {
        texts.Format = u"SMPTE ST 2086";
        texts.Compatibility = u"HDR10";
    }
    parser.Parse_Mastering_Display_Colour_Volume(texts.Primaries, texts.Luminance, false);
}

void Read_Sei_Alternative_Transfer(File__Analyze& parser, std::uint8_t& preferred_transfer_characteristics) {
    // The value goes into a local first, and the caller's variable changes only if the element is
    // still usable after the read. A truncated message thus keeps the earlier value.
    std::uint8_t preferred = 2;
    parser.Read_UInt8(preferred, "preferred_transfer_characteristics");
    if (parser.Trace_Active) parser.Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(preferred));
    if (parser.Is_Element_Usable()) preferred_transfer_characteristics = preferred;
}

void Skip_Unknown_Sei_Payload(File__Analyze& parser, std::uint64_t bytes_left) {
    parser.Trace_ElementInfo_Add_Text("unknown");
    parser.Skip_Bytes(bytes_left, "data");
}

// The sub-parser lives only for this call, so its result has to be imported before returning. It
// must be started before it is fed, and its Video stream is imported only if the data produced
// one. When no parser is made, the data is passed over silently.
void Feed_Sei_Afd(File__Analyze& parser, std::uint8_t frame_shape, const std::uint8_t* data, std::uint64_t size) {
    std::unique_ptr<File__Analyze> afd = Make_AfdBarData_Parser(1, frame_shape);
    if (!afd) return;
    parser.Start_Sub_Parser(afd.get());
    parser.Feed_Sub_Parser(afd.get(), data, size);
    if (afd->Count_Streams(StreamKind::Video) != 0) parser.Import_Stream(*afd, StreamKind::Video, 0, 0);
}

const char* Get_Sei_Pic_Struct_Name(std::uint8_t pic_struct) {
    // The bound must match the table's 13 entries, indexed 0 to 12. Value 7 gives "frame
    // doubling"; 13 and above give an empty string, never null, so the result can be used as text
    // without a check.
    return pic_struct < 13 ? Video_Sei_Pic_Struct_Names[pic_struct] : "";
}

} // namespace orbicle
