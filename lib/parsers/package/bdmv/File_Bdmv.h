// File_Bdmv: the structure files of a Blu-ray Disc Movie folder (clip information "HDMV", index "INDX", movie
// objects "MOBJ", playlists "MPLS") and the BDMV folder itself. A playlist becomes the streams of its play items,
// merged with the clip information files they name (which in turn take over their transport streams); the folder
// becomes one "Blu-ray movie" with the streams of its longest playlist. Each structure file is read from one buffer
// holding it whole.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include "WideString.h"

#include <cstdint>
#include <map>
#include <set>

namespace orbicle {

// The format name of a stream coding type of a playlist or clip entry (empty when not known), and its stream kind
// (StreamKind::None when it makes no stream).
const char* Get_Bdmv_Coding_Type_Name(std::uint8_t coding_type);
StreamKind Get_Bdmv_Coding_Type_Kind(std::uint8_t coding_type);

class File_Bdmv : public File__Analyze {
public:
    // Structure files above this size are accepted with their General "Format" only.
    static constexpr std::uint64_t Maximum_Structure_File_Size = 64 * 1024 * 1024;

    File_Bdmv();

    void Start_Input(std::uint64_t source_size) override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    bool Test_File_Header() override;

    // True when the path names a BDMV folder (it ends with "/BDMV").
    static bool Is_Bdmv_Folder_Path(const vosk::WideString& path);

private:
    // The folder.
    void Open_Bdmv_Folder();

    // Playlists.
    void Read_PlayList();
    void Read_PlayItem();
    void Read_STN();
    void Read_SubPlayItem(std::uint8_t subpath_type, std::uint16_t index);
    void Read_PlayListMarks();
    void Read_Playlist_ExtensionData();
    void Merge_Clip(const vosk::WideString& clip, const std::uint64_t (&base)[StreamKind_Count]);
    // Adds, once per clip, the size of the transport stream that the clip's analysis read.
    void Count_Clip_Size(const vosk::WideString& clip, Nested_Analysis& analysis);
    void Join_Dependent_View(const vosk::WideString& clip, std::uint16_t index);

    // Clip information.
    void Read_Clip_ProgramInfo();
    void Read_Clip_ExtensionData();

    // Index and movie objects.
    void Read_Indexes();
    void Read_Index_Object(std::uint8_t object_type);
    void Read_Index_ExtensionData();
    void Read_IndexExtension();
    void Read_MovieObjects();

    // Coded attributes of stream entries.
    void Read_STN_Video_Attributes();
    void Read_STN_Audio_Attributes();
    void Read_Clip_Video_Attributes();
    void Read_Clip_Audio_Attributes();
    void Read_Clip_Text_Attributes();

    // Reading helpers: the position in the file, a gap skipped up to a position, a nested analysis of a file of
    // the disc.
    std::uint64_t Position() const { return Element_Read_Offset; }
    std::uint64_t Bytes_Left() const { return Position() < Element_Data_Size ? Element_Data_Size - Position() : 0; }
    void Skip_To(std::uint64_t end, const char* name);
    void Skip_Rest_Of_File(const char* name);
    vosk::WideString Package_Root() const;

    std::map<std::uint32_t, std::uint8_t> Section_Offsets;
    std::uint64_t Playlist_Duration = 0;
    std::uint64_t PlayItem_Duration = 0;
    std::uint32_t Type_Indicator = 0;
    std::uint8_t Stream_Coding_Type = 0;
    std::set<vosk::WideString> Merged_Clips;
    // Clip information: the size of its transport stream. Playlist: the sizes of the transport streams of its clips
    // (counted once each), from which its overall bit rate comes.
    std::uint64_t Clip_Stream_Size = 0;
    std::uint64_t Clips_Size = 0;
    std::set<vosk::WideString> Sized_Clips;
    // The dependent view of a clip, read once however many sub play items name the clip; each base view is joined
    // with one dependent view at most.
    struct Dependent_View {
        bool Found = false;
        vosk::WideString Id, Id_Text, Format_Profile, Bit_Rate;
    };
    std::map<vosk::WideString, Dependent_View> Dependent_Views;
    std::set<std::uint16_t> Joined_Views;
};

} // namespace orbicle
