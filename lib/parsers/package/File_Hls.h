// File_Hls: an HLS playlist (extended M3U). A master playlist names its variant playlists, each a reference of its
// own (an audio rendition gives its language); a media playlist names its segments, read one after the other as one
// reference, the time line after each discontinuity a piece of it (a time line of byte ranges that follow one
// another in one file is that part of the file). An AES-128 playlist fills the General encryption
// fields and takes its key from the side file "<playlist>.key", which the segments' analyses receive with the vector
// the playlist gives (or the media sequence number) to decrypt each segment.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include "WideString.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace orbicle {

class File_Hls : public File__Analyze, public File__HasReferences {
public:
    // A playlist is read whole: from 10 bytes to 1 MiB.
    static constexpr std::uint64_t Min_Size = 10;
    static constexpr std::uint64_t Max_Size = 1048576;

    File_Hls();

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;

private:
    void Read_Key_Tag(const vosk::WideString& attributes);
    void Read_Media_Tag(std::u16string_view attributes);
    void Add_Audio_Renditions();
    void Load_Key_File();
    void Refuse_Key(const char* why);

    // What the first key tag named, to tell a later one that names another key.
    bool Key_Tag_Seen = false;
    vosk::WideString Key_Method;
    vosk::WideString Key_Uri;
    vosk::WideString Key_Iv;
    bool Key_Refused = false;
    // The audio renditions of a master playlist: their playlists and languages.
    std::vector<std::pair<vosk::WideString, vosk::WideString>> Audio_Renditions;
};

} // namespace orbicle
