// Creation points of the tag parsers that the audio files' tag mix-in feeds, beside Make_Id3_Parser and
// Make_Id3v2_Parser of Stream_Parsers.h. Each answers null while its class is not part of the library: the mix-in
// then counts the tag's bytes and passes over them.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__Tags_Helper.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orbicle {

std::unique_ptr<File__Analyze> Make_ApeTag_Parser();
// The Lyrics3 tags of the total size given (the size is known before their first byte).
std::unique_ptr<File__Analyze> Make_Lyrics3_Parser(std::uint64_t total_size);
std::unique_ptr<File__Analyze> Make_Lyrics3v2_Parser(std::uint64_t total_size);
// The tag parser of a kind (the creation points above and those of Stream_Parsers.h; Unknown: the parser of last
// resort), the factory the mix-in's hosts give it.
std::unique_ptr<File__Analyze> Make_Tag_Parser_Of_Kind(Tag_Kind kind, std::uint64_t total_size);
// A Vorbis comment block's parser, with the stream kinds of its stream-specific, per-track and common fields.
std::unique_ptr<File__Analyze> Make_VorbisCom_Parser(StreamKind specific, StreamKind multiple, StreamKind common);

// The name of an attached-picture type as ID3v2 numbers them ("Cover" for 3 ...); types past the list of 21 are
// their decimal number.
std::string Get_Id3v2_PictureType_Name(std::uint8_t type);

} // namespace orbicle
