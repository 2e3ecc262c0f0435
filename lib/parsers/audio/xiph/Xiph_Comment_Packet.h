// The comment packet that follows the Speex and CELT identification headers: a vendor text, a 32-bit
// little-endian entry count and that many entries, each a 32-bit little-endian size and its text.
#pragma once

#include "framework/File__Analyze.h"

#include <functional>

namespace orbicle {

// Reads the packet from the parser's read position to the end of the current element and hands every text
// (vendor first) to take. Sizes beyond the packet end the list with "size not valid"; the count is clamped to what
// the packet holds at 4 bytes per entry. local_charset: the texts are of the system code page, else UTF-8.
void Read_Xiph_Comment_Packet(File__Analyze& parser, bool local_charset,
                              const std::function<void(const vosk::WideString&)>& take);

} // namespace orbicle
