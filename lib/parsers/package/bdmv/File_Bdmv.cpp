// The structure files' common layout (type indicator, version, the table of section addresses, then the sections in
// address order) and the BDMV folder: every playlist is measured alone, the longest one is analysed with its clips
// and transport streams, and the disc is named after the folder that holds the BDMV folder.
#include "parsers/package/bdmv/File_Bdmv.h"

#include "config/Global_Config.h"
#include "parsers/package/Package_Companion.h"

#include "Byte_Order.h"
#include "Os_Directory.h"

#include <array>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

constexpr std::uint32_t Type_Clip_Info = 0x48444D56;    // "HDMV"
constexpr std::uint32_t Type_Index = 0x494E4458;        // "INDX"
constexpr std::uint32_t Type_Movie_Object = 0x4D4F424A; // "MOBJ"
constexpr std::uint32_t Type_Playlist = 0x4D504C53;     // "MPLS"

constexpr std::u16string_view Bdmv_Folder_Ending = u"/BDMV";
// Section 0 follows the 40-byte header.
constexpr std::uint32_t First_Section_Address = 40;
constexpr std::size_t Section_Count = 9;

bool Is_Known_Type(std::uint32_t type) {
    return type == Type_Clip_Info || type == Type_Index || type == Type_Movie_Object || type == Type_Playlist;
}

// The name of a section of a file type, under which it is traced and its header address is read.
const char* Section_Name(std::uint32_t type, std::size_t index) {
    static constexpr std::array<const char*, Section_Count> Clip_Info = {"ClipInfo", "SequenceInfo", "ProgramInfo",
                                                                         "CPI",      "ClipMark",     "ExtensionData",
                                                                         "Reserved", "Reserved",     "Reserved"};
    static constexpr std::array<const char*, 3> Index = {"AppInfoBDMV", "Indexes", "ExtensionData"};
    static constexpr std::array<const char*, 4> Playlist = {"AppInfoPlayList", "PlayList", "PlayListMarks",
                                                            "ExtensionData"};
    if (index >= Section_Count) return "Reserved";
    switch (type) {
    case Type_Clip_Info:
        return Clip_Info[index];
    case Type_Index:
        return index < Index.size() ? Index[index] : "Reserved";
    case Type_Movie_Object:
        return index == 0 ? "MovieObjects" : "Reserved";
    case Type_Playlist:
        return index < Playlist.size() ? Playlist[index] : "Reserved";
    default:
        return "Reserved";
    }
}

const char* AppInfo_Playback_Type_Name(std::uint8_t value) {
    switch (value) {
    case 0:
        return "Sequential";
    case 1:
        return "Random";
    case 2:
        return "Shuffle";
    default:
        return "";
    }
}

} // namespace

File_Bdmv::File_Bdmv() {
    Parser_Label = "Blu-ray";
    // A structure file is read whole from one buffer.
    Maximum_Element_Size = Maximum_Structure_File_Size + 1;
}

bool File_Bdmv::Is_Bdmv_Folder_Path(const WideString& path) {
    return std::u16string_view(path).ends_with(Bdmv_Folder_Ending) && vosk::Os_Directory::Test_Exists(path);
}

void File_Bdmv::Start_Input(std::uint64_t source_size) {
    File__Analyze::Start_Input(source_size);
    // A folder has no bytes to feed: its analysis runs when its input opens, at the speed the input gets.
    if (Is_Accepted() || !Is_Bdmv_Folder_Path(Source_Name)) return;
    if (Per_File_Config) Per_File_Config->Set_File_ParseSpeed(Global_Config::Instance().Get_ParseSpeed(), true);
    Parse_Whole_Buffer();
}

bool File_Bdmv::Test_File_Header() {
    if (Is_Bdmv_Folder_Path(Source_Name)) return true;
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (Is_Known_Type(vosk::Read_UInt32_BE(Buffer_Data + Buffer_Cursor))) return true;
    Reject_Parser("Blu-ray");
    return false;
}

void File_Bdmv::Declare_Streams() {
    const char* format = nullptr;
    switch (Type_Indicator) {
    case Type_Clip_Info:
        format = "Blu-ray Clip info";
        break;
    case Type_Index:
        format = "Blu-ray Index";
        break;
    case Type_Movie_Object:
        format = "Blu-ray Movie object";
        break;
    case Type_Playlist:
        format = "Blu-ray Playlist";
        break;
    default:
        return;
    }
    Fill_Field_By_Name(StreamKind::General, 0, "Format", WideString().Decode_Utf8(format));
}

void File_Bdmv::Skip_To(std::uint64_t end, const char* name) {
    if (Position() < end) Skip_Bytes(end - Position(), name);
}

void File_Bdmv::Skip_Rest_Of_File(const char* name) {
    Skip_To(Element_Data_Size, name);
}

WideString File_Bdmv::Package_Root() const {
    // The BDMV folder: the parent of the folder (PLAYLIST, CLIPINF) that holds the file.
    return Companion_Name_From_Current_Folder(vosk::Get_Path_Directory(vosk::Get_Path_Directory(Source_Name)));
}

void File_Bdmv::Parse_Whole_Buffer() {
    if (Is_Bdmv_Folder_Path(Source_Name)) {
        if (!Is_Accepted()) Open_Bdmv_Folder();
        return;
    }
    if (Is_Accepted() || Buffer_Cursor > Buffer_Length) {
        // Read already: whatever follows is passed over.
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    const bool at_start = Source_Offset == 0 && Buffer_Cursor == 0;
    if (Source_Size == No_Value || Source_Size > Maximum_Structure_File_Size || !at_start) {
        // Not held whole (too large, of an unknown size, or not from its start): the type alone.
        if (held < 4) {
            Mark_Element_Waiting();
            return;
        }
        Type_Indicator = vosk::Read_UInt32_BE(Buffer_Data + Buffer_Cursor);
        Accept_Parser("Blu-ray");
        Element_Read_Offset = Element_Data_Size;
        if (Source_Size != No_Value) Goto_Offset = Source_Size;
        return;
    }
    if (held < Source_Size) {
        Mark_Element_Waiting();
        return;
    }

    // Every read below stays inside the held file: one that runs past it is wrong, not waiting for more bytes.
    Element_Level& root = Element_Stack[Element_Depth];
    const bool root_complete = root.Extent_Complete;
    root.Extent_Complete = true;
    Element_Data_Size = Source_Size;

    Push_Element_Named("Header");
    Read_CharCode4(Type_Indicator, "type_indicator");
    Accept_Parser_Traced("Blu-ray");
    std::uint16_t version = 0;
    Read_CharCode2(version, "version_number (High)");
    Skip_CharCode2("version_number (Low)");
    Pop_Element();
    if (Is_Element_Usable()) Accept_Parser("BDMV");

    // Versions "01" to "03".
    if (version >= 0x3031 && version <= 0x3033) {
        Push_Element_Named("Offsets");
        Section_Offsets.clear();
        Section_Offsets[First_Section_Address] = 0;
        for (std::uint8_t index = 1; index < Section_Count; ++index) {
            std::uint32_t address = 0;
            Read_UInt32_BE(address, Section_Name(Type_Indicator, index));
            if (Is_Element_Usable()) Section_Offsets[address] = index;
        }
        Pop_Element();

        for (const auto& [address, index] : Section_Offsets) {
            if (address < Position() || !Is_Element_Usable()) continue;
            Skip_To(address, "unknown");
            Push_Element_Named(Section_Name(Type_Indicator, index));
            std::uint32_t length = 0;
            Read_UInt32_BE(length, "length");
            const std::uint64_t start = Position();
            switch (Type_Indicator) {
            case Type_Clip_Info:
                if (index == 2) Read_Clip_ProgramInfo();
                if (index == 5) Read_Clip_ExtensionData();
                break;
            case Type_Index:
                if (index == 0) {
                    Skip_UInt16_BE("reserved");
                    Skip_Text_Local(32, "user_data");
                }
                if (index == 1) Read_Indexes();
                if (index == 2) Read_Index_ExtensionData();
                break;
            case Type_Movie_Object:
                if (index == 0) Read_MovieObjects();
                break;
            case Type_Playlist:
                if (index == 0) {
                    Skip_UInt8("unknown");
                    std::uint32_t playback_type = 0;
                    Begin_BitReading();
                    Skip_Bits_UInt8(6, "unknown");
                    Read_Bits_UInt32(2, playback_type, "playback_type");
                    if (Trace_Active)
                        Trace_FieldInfo_Add_Text(AppInfo_Playback_Type_Name(static_cast<std::uint8_t>(playback_type)));
                    End_BitReading();
                    Skip_UInt16_BE("playback_count");
                    Skip_UInt32_BE("user_operation_mask_code 1");
                    Skip_UInt32_BE("user_operation_mask_code 2");
                    Begin_BitReading();
                    Skip_Bit_Flag("random access");
                    Skip_Bit_Flag("audio mix");
                    Skip_Bit_Flag("bypass mixer");
                    Skip_Bits_UInt16(13, "reserved");
                    End_BitReading();
                }
                if (index == 1) Read_PlayList();
                if (index == 2) Read_PlayListMarks();
                if (index == 3) Read_Playlist_ExtensionData();
                break;
            default:
                break;
            }
            Skip_To(start + length, "Unknown");
            Pop_Element();
        }
    }
    Skip_Rest_Of_File("Unknown");
    // The whole file is read, whatever the sections left.
    Element_Read_Offset = Element_Data_Size;
    Element_Stack[Element_Depth].Extent_Complete = root_complete;

    // A playlist's rate is that of the transport streams of its clips over its duration, or none: never its own
    // few hundred bytes'.
    if (Type_Indicator == Type_Playlist) {
        Size_Describes_No_Content = true;
        const std::uint64_t milliseconds = Query_Field_By_Name(StreamKind::General, 0, "Duration").Parse_Int64u();
        if (Clips_Size != 0 && milliseconds != 0)
            Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate",
                                     double(Clips_Size) * 8000.0 / double(milliseconds), 0, true);
    }
}

void File_Bdmv::Open_Bdmv_Folder() {
    Accept_Parser("BDMV");
    const WideString folder = Companion_Name_From_Current_Folder(Source_Name);

    const vosk::WideStringList playlists =
        vosk::Os_Directory::List_File_Names(folder + u"/PLAYLIST/*.mpls", vosk::Os_Directory::List_Files);
    if (Per_File_Config && Per_File_Config->Get_File_Bdmv_ParseTargetedFile() && !playlists.empty()) {
        // Each playlist measured alone; its analysis ends as soon as its duration is read, so the memory held does
        // not grow with the number of playlists.
        std::uint64_t longest = 0;
        const WideString* selected = nullptr;
        for (const WideString& playlist : playlists) {
            const auto scan = Open_Companion_Analysis(
                *this, playlist, folder, Companion_Kind::Structure,
                [](Nested_Analysis& analysis) { analysis.Options().Set_File_Bdmv_ParseTargetedFile(false); });
            if (!scan) continue;
            const std::uint64_t duration = scan->Get_Field_By_Name(StreamKind::General, 0, u"Duration").Parse_Int64u();
            if (duration > longest) {
                longest = duration;
                selected = &playlist;
            }
        }
        if (selected) {
            if (const auto analysis = Open_Companion_Analysis(*this, *selected, folder, Companion_Kind::Structure)) {
                Import_Streams_From_Analysis(*analysis);
                for (const char* name : {"Format", "Format/String", "Format/Extensions", "Format/Info", "Codec",
                                         "Codec/String", "Codec/Extensions", "FileSize"})
                    Clear_Field_By_Name(StreamKind::General, 0, name);
                if (Count_Streams(StreamKind::Video) != 0) {
                    Clear_Field_By_Name(StreamKind::Video, 0, "ScanType/String");
                    Clear_Field_By_Name(StreamKind::Video, 0, "Bits-(Pixel*Frame)");
                }
            }
        }
    }

    // BD+ and BD-Java content.
    for (const char16_t* name : {u"/BDSVM", u"/SLYVM", u"/ANYVM"})
        if (vosk::Os_Directory::Test_Exists(folder + name)) {
            Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"BD+");
            break;
        }
    if (vosk::Os_Directory::Test_Exists(folder + u"/BDJO") &&
        !vosk::Os_Directory::List_File_Names(folder + u"/BDJO",
                                             vosk::Os_Directory::List_Files | vosk::Os_Directory::List_Recursive)
             .empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"BD-Java");

    // The disc: the folder that holds the BDMV folder, named as it was given.
    const WideString disc = Source_Name.substr(0, Source_Name.size() - Bdmv_Folder_Ending.size());
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Blu-ray movie", true);
    Fill_Field_By_Name(StreamKind::General, 0, "CompleteName", disc, true);
    Fill_Field_By_Name(StreamKind::General, 0, "FolderName", vosk::Get_Path_Directory(disc), true);
    const WideString extension = vosk::Get_Path_Extension(disc);
    WideString name = vosk::Get_Path_Base_Name(disc);
    if (!extension.empty()) name += u'.' + extension;
    Fill_Field_By_Name(StreamKind::General, 0, "FileName", name, true);
    Source_Name.clear();
    Request_Finish("BDMV");
}

} // namespace orbicle
