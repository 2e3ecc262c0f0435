/*
 * Reads an ID3v1 block, and the "TAG+" block in front of it when there is one, in a single call.
 * Nothing is consumed until all the bytes are there, so a call that has to wait leaves nothing
 * half done. The texts of the first block continue the short ones of the second, so they are
 * joined before the fields are filled and the parse is finished.
 */
#include "parsers/tag/File_Id3.h"

#include "framework/Completion_Steps.h"
#include <cstring>

namespace orbicle {

namespace {
// The sum of the reads below: 3 + 30 + 30 + 30 + 4 + 30 + 1. The extended block is 4 + 3 * 60 + 1
// + 30 + 6 + 6.
constexpr std::uint64_t Tag_Size = 128;
constexpr std::uint64_t Extended_Size = 227;

} // namespace

void File_Id3::Parse_Whole_Buffer() {
    // The host gives the whole block; until then nothing is read.
    if (Getter_Bytes_Left() < Tag_Size) return Mark_Element_Waiting();
    vosk::WideString title_more, artist_more, album_more, genre_more;
    if (std::memcmp(Getter_Position(), "TAG+", 4) == 0) {
        if (Getter_Bytes_Left() < Extended_Size + Tag_Size) return Mark_Element_Waiting();
        Push_Element_Named("ID3+");
        Skip_CharCode4("ID");
        Read_Text_Local(60, title_more, "Title");
        Read_Text_Local(60, artist_more, "Artist");
        Read_Text_Local(60, album_more, "Album");
        Skip_UInt8("Speed");
        Read_Text_Local(30, genre_more, "Genre");
        Skip_Text_Local(6, "Start time");
        Skip_Text_Local(6, "End time");
        Pop_Element();
        title_more.Trim_Char_Right();
        artist_more.Trim_Char_Right();
        album_more.Trim_Char_Right();
        genre_more.Trim_Char_Right();
    }

    vosk::WideString title, artist, album, year, comment;
    std::uint8_t track = 0, genre = 0;
    // Taken before the reads move on. The comment starts at byte 97 of the block, so its 29th byte
    // is tag[125].
    const std::uint8_t* tag = Getter_Position();
    Push_Element_Named("ID3v1");
    Skip_CharCode3("ID");
    Read_Text_Local(30, title, "Title");
    Read_Text_Local(30, artist, "Artist");
    Read_Text_Local(30, album, "Album");
    Read_Text_Local(4, year, "Year");
    Read_Text_Local(30, comment, "Comment");
    // Version 1.1: a zero byte at the comment's 29th place marks the track number in the 30th.
    if (comment.size() < 29 && tag[125] == 0) {
        // The comment's 30 bytes end before byte 127. Going back 2 reads bytes 125 and 126 again
        // as zero and track, and the genre still comes from byte 127.
        Element_Read_Offset -= 2;
        Skip_UInt8("Zero");
        Read_UInt8(track, "Track");
    }
    Read_UInt8(genre, "Genre");
    Pop_Element();
    if (!Is_Element_Usable()) return;

    // The end of a short text is kept when a longer part follows, since a space there may separate
    // two words.
    if (title_more.empty()) title.Trim_Char_Right();
    if (artist_more.empty()) artist.Trim_Char_Right();
    if (album_more.empty()) album.Trim_Char_Right();
    year.Trim_Char_Right();
    comment.Trim_Char_Right();

    const StreamKind G = StreamKind::General;
    Accept_Parser("Id3");
    Fill_Field_By_Name(G, 0, "Album", album + album_more);
    Fill_Field_By_Name(G, 0, "Track", title + title_more);
    Fill_Field_By_Name(G, 0, "Performer", artist + artist_more);
    if (comment.size() >= 14 && completion::Starts_With(comment, u"ExactAudioCopy"))
        Fill_Field_By_Name(G, 0, "Encoded_Application", comment);
    else
        Fill_Field_By_Name(G, 0, "Comment", comment);
    Fill_Field_By_Name(G, 0, "Recorded_Date", year);
    if (!genre_more.empty()) Fill_Field_By_Name(G, 0, "Genre", genre_more);
    if (genre != 255) Fill_Field_By_Name_UInt8(G, 0, "Genre", genre);
    if (track != 0) Fill_Field_By_Name_UInt8(G, 0, "Track/Position", track);
    Request_Finish("Id3");
}

} // namespace orbicle
