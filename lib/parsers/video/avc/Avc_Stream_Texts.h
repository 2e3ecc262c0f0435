// Texts the AVC parser derives from what it read, shared with the parsers of the same family (HEVC): the GOP
// structure and the field order read from the pictures in display order, and the camera makers of the Blu-ray and
// AVCHD camera metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbicle {

class File__Analyze;
struct Avc_Hrd_Parameters;

// From the picture-type letters in display order ("IBBPBBP..." with a space per gap): "M=3, N=12", "N=1", or empty
// when fewer than minimum GOPs agree (a piece of a sequence, which the other pieces confirm, takes one).
std::string Build_Gop_Text(const std::string& picture_types, std::size_t minimum = 4);
// From the field parities in display order ('T' top, 'B' bottom): "TFF", "BFF" or empty.
std::string Build_Scan_Order_Text(const std::string& parities);
// The maker of an MDPM maker code: "Panasonic", "Sony", "Canon", "JVC", else empty.
const char* Get_Avc_Camera_Maker_Name(std::uint16_t code);
// "BufferSize" of each entry of the two HRDs, and the bit rate mode and rate when the entries agree, into the Video
// stream at position (ITU-T H.264 E.2.2).
void Fill_Hrd_BitRate(File__Analyze& parser, std::uint64_t position, const Avc_Hrd_Parameters* nal,
                      const Avc_Hrd_Parameters* vcl);
// The bit rate mode and rate of HRD entries (the first entry's CBR flag and bit rate; whether any entry exists and
// whether all agree on each), shared by the AVC and HEVC parsers: "BitRate_Mode" when the flags agree, and the rate
// as "BitRate_Nominal" (CBR) or "BitRate_Maximum" (VBR) when the rates agree too.
void Fill_Hrd_BitRate(File__Analyze& parser, std::uint64_t position, bool first_cbr, bool any, bool same_mode,
                      std::uint64_t first_rate, bool same_rate);

} // namespace orbicle
