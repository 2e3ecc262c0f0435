// ASF writer of our own for the ASF tests: objects of a GUID and a 64-bit size, the header objects the tests need,
// and Data objects of fixed-size packets whose payload parsing information the test chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asf_writer {

std::string Le16(std::uint16_t value);
std::string Le32(std::uint32_t value);
std::string Le64(std::uint64_t value);
// UTF-16LE of an ASCII text, with a terminating zero when asked.
std::string Utf16(const std::string& text, bool terminated = false);
// 16 GUID bytes whose first 8 are the code, big-endian (the bytes as stored); the Data object's are all 16.
std::string Guid(std::uint64_t first8);

// A whole object; size_field replaces the size written when it is not 0.
std::string Object(std::uint64_t first8, const std::string& payload, std::uint64_t size_field = 0);
std::string Header(const std::vector<std::string>& children);
std::string Header_Extension(const std::vector<std::string>& children);
std::string File_Properties(std::uint64_t play_duration, std::uint64_t preroll, std::uint32_t packet_size,
                            std::uint32_t maximum_bitrate = 0);
// number: the 16-bit field (bit 15: encrypted).
std::string Audio_Stream(std::uint16_t number, std::uint16_t codec, const std::string& specific = {});
std::string Video_Stream(std::uint16_t number, std::uint32_t width, std::uint32_t height, const char* fourcc,
                         const std::string& extra = {});
struct Extension {
    std::uint64_t First8;
    std::uint16_t Data_Size;
};
std::string Extended_Stream_Properties(std::uint16_t number, std::uint16_t language_index,
                                       std::uint64_t average_time_per_frame,
                                       const std::vector<Extension>& extensions = {}, const std::string& embedded = {});
// type 0 text (value ASCII), 3 uint32 (value decimal); other types: value bytes as given.
std::string Descriptor(const std::string& name, std::uint16_t type, const std::string& value);
std::string Extended_Content_Description(const std::vector<std::string>& descriptors);
std::string Metadata_Record(std::uint16_t stream, const std::string& name, const std::string& text);
std::string Metadata(const std::vector<std::string>& records);

struct Payload_Layout {
    std::uint8_t Stream = 1;
    std::uint32_t Object_Number = 0;
    std::uint32_t Offset = 0;
    std::string Replicated; // the replicated data bytes
    std::string Data;
};
struct Packet_Layout {
    std::vector<Payload_Layout> Payloads; // more than one: multiple payloads
    bool Multiple = false;
    std::uint8_t Property_Flags = 0x5D; // replicated 1, offset 3, object number 1, stream number 1
    std::uint8_t Payload_Length_Type = 2;
    std::uint32_t Padding = No_Padding; // No_Padding: what fills the packet
    bool Error_Correction = true;       // two bytes of error correction data first
    static constexpr std::uint32_t No_Padding = 0xFFFFFFFF;
};
// A packet of the size: error correction data, payload parsing information (padding length as a uint16), the
// payloads, then zeros.
std::string Packet(const Packet_Layout& layout, std::uint32_t packet_size);
std::string Data(const std::vector<std::string>& packets, std::uint64_t size_field = 0);
// Replicated data of 8 bytes: media object size, presentation time.
std::string Replicated(std::uint32_t object_size, std::uint32_t presentation_time);

} // namespace asf_writer
