// ID3v2 tags (versions 2.2, 2.3 and 2.4): the frames become General, Audio and Image fields. A host that found a
// tag hands over exactly its bytes; the parser never looks for a tag by itself.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/shared/Tag_Parsers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

class File_Id3v2 : public File__Analyze {
public:
    File_Id3v2() = default;

protected:
    void Populate_Streams() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Dispatch_Frame();
    void Read_Encoded_Text(std::uint8_t encoding, std::uint64_t count, vosk::WideString& out, const char* name);
    void Read_Text_Frame();
    void Read_Description_Value();
    void Read_Url_Frame();
    void Read_User_Url_Frame();
    void Read_Picture_Frame();
    void Read_Private_Frame();
    void Read_Replay_Gain_Frame();
    void Read_Synced_Lyrics_Frame();
    void Read_Olympus_Frame();
    void Map_Frame();
    void Map_Text_Frame();
    void Map_Pair_Frame();

    std::uint64_t Remaining_Tag_Size = 0; // tag bytes not yet given to an element
    std::uint64_t Frame_Bytes = 0;        // header and payload of the current frame
    std::uint8_t Major_Version = 0;
    bool Tag_Unsynchronisation = false;
    bool Frame_Unsynchronisation = false;
    bool Data_Length_Indicator = false;
    bool Is_Padding = false;   // the current element is the padding (or the rest of the tag)
    bool Rest_Is_Data = false; // an unusable extended header: the rest of the tag is one element
    std::vector<std::uint64_t> Removed_Byte_Positions;
    vosk::WideString Frame_Value;
    vosk::WideString Frame_Pair[2]; // description, value
    vosk::WideString Year, Month, Day, Hour, Minute;
};

} // namespace orbicle
