// File_Mpeg4: the parser of QuickTime movies and ISO base media files (ISO/IEC 14496-12: MP4, 3GPP and their
// relatives).
//
// A file is a tree of boxes. The first pass reads the box headers (File_Mpeg4_Header.cpp) and hands every box to
// the dispatcher (File_Mpeg4_Dispatch.cpp), which walks a fixed tree of known boxes and calls the handler of each:
// the movie and track headers, the sample tables and the sample descriptions, which create the track's sub-parsers
// (File_DvDif for a DV track). The media data are skipped in that pass. At the end of the file the sample tables
// become a reading plan of sample blocks sorted by offset (File_Mpeg4_Plan.cpp), and a second pass jumps from block
// to block, times each one from the track's tables and feeds it to the track's parsers (File_Mpeg4_Mdat.cpp). The
// finishing (File_Mpeg4_Finish.cpp) completes the track streams and merges each track's sub-parser into them; the
// tracks whose media lie in another file hand that file to the referenced-files resolver, which opens it when its
// name stays inside the movie's folder.
//
// Files: File_Mpeg4.cpp (object, start, seeking, discontinuities), File_Mpeg4_Header.cpp, File_Mpeg4_Dispatch.cpp,
// File_Mpeg4_Movie.cpp (movie, track and media headers, compressed movie header), File_Mpeg4_Tables.cpp (sample
// tables), File_Mpeg4_Stsd.cpp (sample descriptions), File_Mpeg4_Plan.cpp, File_Mpeg4_Mdat.cpp,
// File_Mpeg4_Finish.cpp, File_Mpeg4_Names.cpp (brands, languages, metadata and vendor names).
// Boxes the dispatcher reads itself: File_Mpeg4_Top_Boxes.cpp, File_Mpeg4_Items.cpp, File_Mpeg4_DataRef.cpp,
// File_Mpeg4_Avid.cpp.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/shared/Stream_Parsers.h"

#include "WideString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orbicle {

// A run of samples of one duration: first sample, end sample (exclusive), first and end time in the media time
// scale, and the duration.
struct Mpeg4_Stts_Range {
    std::uint64_t First_Sample = 0;
    std::uint64_t End_Sample = 0;
    std::uint64_t First_Time = 0;
    std::uint64_t End_Time = 0;
    std::uint32_t Duration = 0;
};

// The time-code description of a time-code track.
struct Mpeg4_TimeCode_Info {
    std::uint32_t Time_Scale = 0;
    std::uint32_t Frame_Duration = 0;
    std::uint8_t Frames_Per_Second = 0;
    bool Drop_Frame = false;
    bool Hours_24_Max = false;
    bool Negative_Times = false;
};

// One entry of the media-data reading plan.
struct Mdat_Block {
    std::uint64_t Offset = 0; // absolute file offset
    std::uint64_t Size = 0;
    std::uint32_t Track_ID = 0;
    std::uint64_t Sample_Number = 0; // filled for the blocks of the full plan only
};

// An entry of the edit list as read: the empty edit keeps the all-ones media time of its box's width.
struct Mpeg4_Edit {
    std::uint64_t Segment_Duration = 0; // movie time scale
    std::uint64_t Media_Time = 0;
    std::uint32_t Media_Rate = 0; // 16.16
};

// A run of samples that belong to a sample group: first sample, end sample (exclusive) and the group description
// index (its low 16 bits).
struct Sample_Group_Range {
    std::uint64_t First_Sample = 0;
    std::uint64_t End_Sample = 0;
    std::uint32_t Group_Index = 0;
};

// One track of the file (or one item of an image file).
struct Mpeg4_Track {
    Mpeg4_Track() = default;
    Mpeg4_Track(Mpeg4_Track&&) = default;
    Mpeg4_Track& operator=(Mpeg4_Track&&) = default;
    Mpeg4_Track(const Mpeg4_Track&) = delete;
    Mpeg4_Track& operator=(const Mpeg4_Track&) = delete;

    // The time-to-sample bookkeeping of one entry (index of count in the box).
    void Add_Stts_Entry(std::uint32_t count, std::uint32_t duration, std::uint32_t index, std::uint32_t entries);
    // The track needs every entry of its tables, whatever the parse speed says.
    bool Keeps_All_Samples() const;

    vosk::WideString External_File_Name;
    std::vector<std::uint32_t> Config_Box_Codes;
    std::vector<std::unique_ptr<File__Analyze>> Parsers;
    std::map<std::string, vosk::WideString> Item_Infos;
    std::unique_ptr<Mpeg4_TimeCode_Info> TimeCode;
    std::optional<std::array<std::uint8_t, 5>> Colour_Description;
    StreamKind Stream_Kind = StreamKind::None;
    std::uint64_t Stream_Pos = No_Value;
    std::uint32_t Hdlr_Type = 0;
    std::uint32_t Hdlr_Subtype = 0;
    std::uint32_t Hdlr_Manufacturer = 0;
    std::vector<Mpeg4_Edit> Edit_List;
    std::vector<std::uint64_t> Chunk_Offsets;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Sample_To_Chunk; // first chunk (from 1), samples per chunk
    std::vector<std::uint64_t> Sample_Sizes;
    std::vector<std::uint32_t> Subsample_Sizes;
    std::vector<std::uint64_t> Sample_Sizes_All;
    std::uint64_t Stream_Size = 0;
    std::uint64_t Text_Sample_Count = 0;
    std::vector<std::uint64_t> Sync_Samples;
    std::uint64_t Fragment_First_Sample = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Stts_Entries; // count, duration
    std::uint64_t Sample_Size_Constant = 0;
    std::uint64_t Sample_Size_Multiplier = 1;
    // A QuickTime version 1 sound description of compressed sound: the sample frames of a packet and the bytes of
    // a packet of all channels, which a sample table that counts sample frames (constant size 1) needs for bytes
    // (both 0 when either is not known).
    std::uint32_t Frames_Per_Packet = 0;
    std::uint32_t Bytes_Per_Packet_All_Channels = 0;
    std::uint64_t Sample_Count = 0;
    std::uint64_t Tkhd_Duration = 0;
    std::uint32_t Media_Time_Scale = 0;
    std::uint64_t Media_Duration = 0;
    std::uint32_t Stts_Min_Duration = 0xFFFFFFFF;
    std::uint32_t Stts_Max_Duration = 0;
    std::uint64_t Stts_Sample_Count = 0;
    std::uint64_t Stts_Duration = 0;
    std::uint64_t Stts_First_Duration = 0;
    std::uint64_t Stts_Last_Duration = 0;
    std::uint64_t Plan_First_Offset = No_Value;
    std::uint64_t Plan_Last_Offset = No_Value;
    std::uint64_t Last_Block_End = 0;
    std::uint32_t Trex_Default_Sample_Duration = 0;
    std::uint32_t Trex_Default_Sample_Size = 0;
    std::uint32_t TimeCode_Track_ID = 0xFFFFFFFF;
    std::uint32_t Sample_Box_Type = 0;
    bool TimeCode_Is_Visual = false;
    bool Is_Pcm = false;
    bool Channel_Group_First = false;
    bool Is_Dv = false;
    bool Is_Priority = false;
    bool Parsers_Done = false;
    bool Is_Chapter_Track = false;
    bool Enabled = false;
    bool Excluded = false;
    bool Forced_Some = false;
    bool Forced_All = false;
    bool Is_Item = false;
    bool Needs_All_Samples = false;
    bool Parsers_Need_All_Samples = false;
    bool Tkhd_Seen = false;
    std::uint32_t Track_ID_In_File = 0;
    std::vector<std::uint32_t> Ref_Clcp_To, Ref_Clcp_From, Ref_Fall_To, Ref_Fall_From, Ref_Folw_To, Ref_Folw_From;
    std::map<std::string, std::vector<std::uint32_t>> References_By_Name;
    std::vector<std::uint32_t> Ref_Forc_To, Ref_Forc_From, Ref_Chap_To, Ref_Chap_From, Ref_Cdsc_From, Ref_Cdsc_To;
    std::uint32_t Item_Type = 0;
    const char* Item_Format_Name = nullptr;
    bool Item_Protected = false;
    std::vector<std::uint32_t> Derived_From_Items;
    float Clap_Width_Ratio = 0;
    float Clap_Height_Ratio = 0;
    float Pasp_Ratio = 0;
    std::uint8_t Demux_Flags = 2;
    std::uint64_t Frame_Extra_Bytes = 0;
    std::vector<Mpeg4_Stts_Range> Stts_Ranges;
    std::uint64_t Stts_Range_Index = 0;
    std::uint64_t Sample_Index = 0;
    bool Is_Pcm_Track = false;
    bool Demux_Pending = false;
    std::uint32_t Ctts_First_Offset = 0;
    std::uint32_t Avc_Intra_Code = 0;
    bool Has_Sync_Info = false;
    std::uint8_t Default_Sample_Sync_Flag = 0; // of the fragments' default sample flags: 0 none, 1 sync, 3 other
    bool Has_Sbgp = false;
    std::uint64_t First_Edit_Media_Time = 0;
    std::vector<Sample_Group_Range> Sample_Group_Ranges;
    std::vector<std::uint16_t> Roll_Distances; // of the "roll" and "prol" group descriptions, as read
    // The sample tables as the track's AAC parser reads them for its USAC checks, made when the descriptors
    // create that parser and brought up to date before each sample is fed.
    std::unique_ptr<Mp4_Track_Tables> Usac_Tables;
};

// The grid images of an image file and their tiles, as the finishing and the property associations see them.
struct Grid_Tile_Sets {
    std::set<std::uint32_t> Grids;         // grid items whose first tile is an item
    std::set<std::uint32_t> Hidden_Tiles;  // tiles of those grids that nothing else uses
    std::set<std::uint32_t> Skipped_Tiles; // the hidden tiles but the first of each grid
};

// The maker named by the encoder-vendor code of a 3GPP codec configuration ("FFMP" "FFMpeg"); any other code as
// its four characters.
vosk::WideString Get_Encoder_Vendor_Name(std::uint32_t code);

class File_Mpeg4 : public File__Analyze, public File__HasReferences {
public:
    File_Mpeg4();
    ~File_Mpeg4() override;

    // ---- Framework operations ----
    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Declare_Streams() override;
    void Conclude_Streams() override;
    // Answers 0 nothing done, 1 jumped, 2 outside the sample tables, 6 not yet possible (no movie box read).
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;
    bool Needs_Second_Pass() override;
    void Describe_Element_Path(std::string& text) override;

    // ---- Names (File_Mpeg4_Names.cpp) ----
    bool Is_QuickTime_Brand();
    static vosk::WideString Language_Code_Text(std::uint16_t code);
    static void Map_Metadata_Key_Name(std::string& name, const std::string& key);
    // Answers the value form of the item (0 to 5).
    static std::uint8_t Map_Ilst_Code_Name(std::string& name, std::uint32_t code);
    static vosk::WideString Get_Vendor_Name(std::uint32_t code);
    void Fill_Encoder_Vendor(StreamKind kind, std::uint64_t position, std::uint32_t vendor, std::uint8_t version);

    // ---- Helpers shared by the handlers ----
    void Note_Configuration_Box();
    void Create_Jpeg2000_Stream(bool force);
    void Begin_Block_Reading();
    // A start time code as the option "file_defaulttimecode" takes it: HH:MM:SS:FF or HH:MM:SS;FF.
    static bool Is_Time_Code_Text(const std::string& text);
    void Jump_To_Next_Block();
    void Switch_To_Full_Plan();
    // The start time code of the tracks that refer to time-code track id, once its parser has its first value.
    void Give_Avc_Intra_Parameter_Sets(Mpeg4_Track& track, const std::uint8_t* sample, std::uint64_t size);
    void Take_Start_TimeCode(std::uint32_t id, const Mpeg4_Track& track, const File__Analyze& parser);
    // The time-code parser of a time-code track gets a copy of what the track's headers and tables say now: they
    // may come after its sample entry (a late "tkhd", "stts"), and the record itself may move to another ID.
    void Update_TimeCode_Parser(Mpeg4_Track& track);
    // A PCM track whose chunks hold several video frames of sound is re-described as blocks of about one video
    // frame each, following the video clock (the demux option "file_demux_splitaudioblocks").
    void Derive_Audio_Blocks_From_Video(Mpeg4_Track& audio, const Mpeg4_Track& video, std::uint32_t movie_time_scale);
    // The DV parser of a DV track gets the frames whose duration differs from the track's usual one.
    void Give_Stts_Ranges_To_Dv(Mpeg4_Track& track);
    static bool Block_Offset_Less(const Mdat_Block& a, const Mdat_Block& b) { return a.Offset < b.Offset; }
    // The record of a track ID, created empty when missing.
    Mpeg4_Track& Track(std::uint32_t id) { return Tracks[id]; }

    // The finishing steps around the merge (File_Mpeg4_Finish_Tracks.cpp).
    void Complete_TimeCode_Track(std::uint32_t time_code_id);
    void Complete_Track_Timing(Mpeg4_Track& track);
    void Complete_Bit_Rate_Mode(const Mpeg4_Track& track);
    void Complete_Track_Relations(Mpeg4_Track& track);
    void Complete_Renumbered_Track_Id(std::uint32_t id, const Mpeg4_Track& track);
    void Complete_Commercial_Names();
    // The tracks whose media lie in another file become referenced sources of the resolver (File_Mpeg4_Finish.cpp);
    // answers the track of each source added.
    std::map<const Referenced_Source*, std::uint32_t> Add_External_Media_Sources();
    // Whether a media file name stored in the movie may be opened: a plain relative name of this platform that
    // cannot leave the movie's folder (no "..", no leading "/", no "\", drive letter, URL or "file:" form, no
    // control character).
    static bool Is_Movie_Folder_Name(const vosk::WideString& name);

    // ---- Members ----
    std::array<std::uint8_t, 16> Uuid_Current{};
    bool Media_Data_Wanted = false;
    std::uint32_t Cmov_Compressor = 0;
    std::uint32_t Meta_Handler_Type = 0;
    std::string Ilst_Item_Name;
    std::uint64_t Stsd_Entry_Index = 0;
    std::uint32_t Track_ID_Current = 0xFFFFFFFF;
    float Tkhd_Width = 0;
    float Tkhd_Height = 0;
    float Tkhd_Display_Aspect_Ratio = 0;
    float Tkhd_Rotation = 0;
    std::vector<std::string> Meta_Keys;
    std::uint32_t Movie_Time_Scale = 1;
    std::uint32_t Handler_Manufacturer = 0;
    vosk::WideString Quicktime_Version_Text;
    vosk::WideString Display_Aspect_Ratio_Text;
    vosk::WideString Capture_Fps_Text;
    std::uint64_t Mdat_First_Offset = No_Value;
    std::uint64_t Mdat_Last_End = 0;
    std::uint64_t Moov_Offset = No_Value;
    std::uint64_t Moof_Offset = 0;
    std::uint32_t Table_Entry_Limit = 0;
    bool Trun_Data_Offset_Present = true;
    std::uint64_t Traf_Base_Data_Offset = No_Value;
    std::uint32_t Traf_Default_Sample_Duration = 0;
    std::uint32_t Traf_Default_Sample_Size = 0;
    std::uint32_t Major_Brand = 0;
    bool Second_Pass_Active = false;
    // The ADPCM tables' sample frames were turned into bytes (once: a call that finds no plan yet comes back).
    bool Adpcm_Sizes_Corrected = false;
    bool Mdat_Plan_Active = false;
    bool Is_Fragmented = false;
    std::uint64_t Stream_Order_Next = 0;
    std::uint32_t Primary_Item_ID = 0xFFFFFFFF;
    bool Iref_Seen = false;
    std::vector<std::vector<std::uint32_t>> Item_Property_Lists;
    std::set<std::uint32_t> Excluded_Items;
    std::vector<std::uint8_t> Ipco_Saved_Payload;
    std::uint64_t Property_Index = 0;
    std::uint16_t Audio_Channel_Count = 0;
    std::uint8_t Stsd_Iref_Version = 0;
    std::map<std::uint32_t, Mpeg4_Track> Tracks;
    std::map<std::uint32_t, Mpeg4_Track>::iterator Track_Current = Tracks.end();
    bool References_Pending = false;
    std::uint64_t* Buffer_Size_Hint = nullptr; // not owned
    std::vector<Mdat_Block> Mdat_Plan;
    std::vector<Mdat_Block> Mdat_Plan_Full;
    std::size_t Mdat_Plan_Current = 0; // index in Mdat_Plan; Mdat_Plan_End when none is left
    std::uint64_t Plan_Start_Offset = 0;
    std::size_t Mdat_Plan_End = 0;
    std::vector<std::uint32_t> Priority_Track_IDs;
    std::vector<std::uint32_t> Priority_Tracks_Read;
    bool Main_Pass_Begun = false;
    std::uint64_t Start_TimeCode_Frames = 0;
    std::uint64_t Start_TimeCode_Ns = 0;
    std::map<std::uint64_t, std::uint64_t> Mdat_Jumps;
    std::set<std::uint64_t> Mdat_Jumps_Done;
    bool Profile_Is_Cmaf = false;
    std::map<std::uint16_t, std::pair<std::uint64_t, std::uint64_t>> Idat_Extents;
    std::vector<std::uint8_t> Idat_Saved_Payload;
    Es_Id_Table Es_Id_Map;

    // Compressed headers and meshes being inflated at once (a compressed header inside a compressed header is still
    // read), and the inflated bytes held at once by one analysis.
    static constexpr std::uint32_t Cmvd_Maximum_Depth = 2;
    static constexpr std::uint64_t Inflated_Bytes_Maximum = 268435456;
    // Inflated movie headers held at once by this analysis (compressed headers inside compressed headers).
    std::uint32_t Cmvd_Depth = 0;
    // Fragment samples added without an explicit size, over the whole file.
    std::uint64_t Sizeless_Sample_Total = 0;
    std::uint64_t Cmvd_Bytes_Held = 0;

    // ---- Box handlers (named after the box; the dispatcher calls them) ----
    void Box_moov();
    void Box_cmvd();
    void Box_mvhd();
    void Box_elst();
    void Box_mdia_hdlr();
    void Box_mdhd();
    void Box_tkhd();
    void Box_vmhd();
    void Box_sthd();
    void Box_cdsc();
    void Box_chap();
    void Box_clcp();
    void Box_fall();
    void Box_folw();
    void Box_forc();
    void Box_tref_thmb();
    void Box_stts();
    void Box_stsz();
    void Box_stsc();
    void Box_stco();
    void Box_co64();
    void Box_stss();
    void Box_stps();
    void Box_stsh();
    void Box_stsd();
    void Box_stsd_xxxx();
    void Box_stsd_tmcd();
    void Box_tmcd_name();
    // Children of the QuickTime "wave" box of a sound description (File_Mpeg4_Stsd.cpp).
    void Box_wave_frma();
    void Box_enda();
    void Box_samr();
    void Box_srcq();
    void Box_acbf();
    void Box_wave_xxxx();
    void Box_mdat();
    void Box_mdat_xxxx();

    // File type (File_Mpeg4_Names.cpp).
    void Box_ftyp();
    void Box_idsc();

    // Boxes that the dispatcher reads itself.
    void Box_skip();
    void Box_free();
    void Box_wide();
    void Box_cmov_cmvd();
    // File- and movie-level boxes read for the trace (File_Mpeg4_Top_Boxes.cpp).
    void Box_bloc();
    void Box_pdin();
    void Box_pnot();
    void Box_vendor_data();
    void Box_REDA();
    void Box_REDV();
    void Box_ainf();
    void Box_ctab();
    void Box_moov_meta();
    // Reads the version and flags of a "meta" box in its ISO form; false when the box waits for bytes or ends.
    bool Read_Meta_Form();
    void Box_meta_bxml();
    void Box_meta_xml_();
    // The rest of an XML box of the movie's metadata, skipped when the handler type names it, untrusted otherwise.
    void Read_Meta_Xml(std::uint32_t handler_type, const char* dump_name);
    // Item boxes of a top-level metadata box (File_Mpeg4_Items.cpp).
    void Box_meta();
    void Box_grpl_xxxx();
    void Box_iprp();
    void Box_ipco();
    void Box_ipco_item_property();
    void Box_lsel();
    void Box_rloc();
    void Box_ipco_xxxx();
    void Box_iref();
    void Box_pitm();
    // The current item's Video stream becomes the framework's current stream, created when missing.
    void Select_Item_Stream();
    void Create_Item_Stream();
    void Fill_Item_Format(const Mpeg4_Track& item);
    // Item list, locations, data, references and properties (File_Mpeg4_Item_Boxes.cpp).
    void Box_iinf();
    void Box_infe();
    void Box_iloc();
    void Box_meta_idat();
    void Box_iref_xxxx();
    void Box_ipma();
    void Box_auxC();
    void Box_ipco_colr();
    void Box_ipco_hvcC();
    void Box_imir();
    void Box_irot();
    void Box_ispe();
    void Box_pixi();
    // A text ended by a zero byte (the zero skipped when the element holds it).
    vosk::WideString Read_Item_Text(const char* name);
    // The parser of an Exif or XMP item, whose fields go to the General stream (nothing for a null parser).
    void Start_Metadata_Item(std::unique_ptr<File__Analyze> parser);
    // Each item stored in the item data gets its bytes, then is finished.
    void Feed_Idat_Extents(const std::uint8_t* payload, std::uint64_t size);
    // The kept property container, read once the associations are known.
    void Parse_Saved_Properties();
    // Runs apply once per item associated with the current property, with that item's stream current and the
    // property's read position restored each time.
    void Apply_Item_Property(const std::function<void()>& apply);
    // Image items at the finishing (File_Mpeg4_Item_Finish.cpp).
    void Find_Hidden_Tiles(Grid_Tile_Sets& sets) const;
    // Every item that is not a skipped tile gets its working Video stream.
    void Prepare_Item_Streams(const Grid_Tile_Sets& sets);
    // The item's working Video stream is copied into a new Image stream (its position remembered for removal).
    void Make_Item_Image_Stream(std::uint32_t id, Mpeg4_Track& item,
                                std::map<std::uint32_t, std::uint64_t>& image_positions,
                                std::vector<std::uint64_t>& video_to_remove);
    void Remove_Item_Video_Streams(const std::vector<std::uint64_t>& positions);
    void Complete_Grid_Images(const std::map<std::uint32_t, std::uint64_t>& image_positions,
                              const Grid_Tile_Sets& sets);
    // JPEG 2000, RED, Final Cut captions, segment index, QTCA package, content credentials
    // (File_Mpeg4_Other_Files.cpp).
    void Box_jp2c();
    void Box_ihdr();
    void Box_jp2h_colr();
    void Box_RED1();
    void Box_cdat();
    // The finishing of a file of Final Cut caption boxes: one Text stream per caption channel.
    void Complete_Caption_File();
    void Box_sidx();
    void Box_pckg();
    void Box_uuid();
    // Protection, stereoscopic and spherical video boxes of a sample entry (File_Mpeg4_Spatial.cpp).
    void Box_sinf_frma();
    void Box_schm();
    void Box_schi();
    void Box_imif();
    void Box_idfm();
    void Box_st3d();
    void Box_sv3d();
    void Box_svhd();
    void Box_prhd();
    void Box_cbmp();
    void Box_equi();
    void Box_mshp();
    void Box_mesh();
    void Box_hero();
    void Box_stri();
    void Box_must();
    // An extra field of the current stream.
    void Fill_Spatial(const char* name, const vosk::WideString& value, bool replace = false);
    // What a mesh box reads: its coordinates, the index width, each component's running index (-1: invalid) and
    // the text of the vertices.
    struct Mesh_Reading {
        std::vector<float> Coordinates;
        std::uint8_t Index_Bits = 0;
        std::array<std::int64_t, 5> Indexes{};
        std::string Vertex_Text;
    };
    // One delta of a vertex component (0 to 4: x, y, z, u, v); false when the component's index is invalid.
    bool Read_Mesh_Index_Delta(Mesh_Reading& mesh, std::size_t component, const char* name);
    // The minimized image box (File_Mpeg4_Mini.cpp).
    struct Mini_Header {
        bool Explicit_Codec_Types = false, Float = false, Full_Range = false, Alpha = false, Explicit_Cicp = false;
        bool Hdr = false, Icc = false, Exif = false, Xmp = false, Alpha_Premultiplied = false, Gain_Map = false;
        bool Gain_Map_Full_Range = false, Tmap_Icc = false, Tmap_Explicit_Cicp = false, Tmap_Full_Range = true;
        std::uint8_t Chroma = 0;
        std::uint8_t Orientation = 1;
        std::uint8_t Bit_Depth = 8;
        std::uint8_t Gain_Map_Bit_Depth = 8;
        std::uint8_t Gain_Map_Matrix = 2;
        std::uint32_t Width = 0, Height = 0, Gain_Map_Width = 0, Gain_Map_Height = 0;
        std::array<std::uint8_t, 3> Colour{};
        std::array<std::uint8_t, 3> Tmap_Colour{1, 13, 6};
        std::uint32_t Infe_Type = 0x61763031;         // "av01"
        std::uint32_t Codec_Config_Type = 0x61763143; // "av1C"
    };
    // The HDR texts of an image: MaxCLL, MaxFALL, mastering primaries and luminance.
    struct Mini_Hdr_Texts {
        vosk::WideString Max_Cll, Max_Fall, Primaries, Luminance;
    };
    void Box_mini();
    std::uint8_t Read_Mini_Bit_Depth(bool is_float, const char* prefix);
    void Read_Mini_Chroma(std::uint8_t& chroma, const char* prefix);
    void Read_Mini_Chroma_Centring(std::uint8_t chroma, const char* prefix);
    void Parse_Mini_Hdr_Properties(Mini_Hdr_Texts& texts);
    void Fill_Mini_Hdr(const Mini_Hdr_Texts& texts);
    void Parse_Mini_Codec_Config(std::uint32_t item, std::uint32_t code);
    void Feed_Item_Parsers(std::uint32_t item);
    // A container handled at its header whose leading fields are not held yet waits for them (true).
    bool Wait_For_Leading_Bytes(std::uint64_t count);
    // Data references, media information headers and small track atoms (File_Mpeg4_DataRef.cpp).
    void Box_dref();
    void Box_alis();
    void Read_Alias_Record(vosk::WideString& directory, vosk::WideString& file);
    void Box_rsrc();
    void Box_url_();
    void Box_urn_();
    void Box_gmin();
    void Box_tcmi();
    void Box_minf_hint();
    void Box_hmhd();
    void Box_code_sean();
    void Box_RUx2AA();
    void Box_dtst();
    void Box_obid();
    // Avid atoms of the video sample entry (File_Mpeg4_Avid.cpp).
    void Read_Avid_Tag_Version();
    void Box_AALP();
    void Box_ACLR();
    void Box_AORD();
    void Box_APRG();
    void Box_ARES();
    // Movie fragments and their defaults (File_Mpeg4_Fragments.cpp).
    std::uint8_t Read_Sample_Flags(const char* name);
    void Box_moof();
    void Box_mfhd();
    void Box_traf();
    void Box_tfhd();
    void Box_tfdt();
    void Box_traf_sdtp();
    void Box_trun();
    void Box_mfro();
    void Box_tfra();
    void Box_mehd();
    void Box_trex();
    void Box_cmov_dcom();
    void Box_trak();
    void Box_trak_load();
    void Box_trak_txas();
    void Box_trak_uuid();
    void Box_tref_track_ids();
    void Box_tref_one_track_id();
    void Box_tref_tmcd();
    void Box_tapt_dimensions();
    void Box_mdia_elng();
    void Box_mdia_imap();
    void Box_imap_sean();
    void Box_imap_in();
    void Box_imap_ty();
    void Box_minf_code();
    void Box_nmhd();
    void Box_smhd();
    void Box_moov_udta();
    void Box_udta_skipped_data();
    void Box_udta_text();
    void Box_udta_ID32();
    void Box_udta_ptv();
    void Box_udta_yrrc();
    void Box_udta_Cmbo();
    void Box_udta_Rate();
    void Box_udta_smta();
    void Box_udta_meta();
    void Box_udta_XMP_();

    // Composition, dependency, sample-group and sub-sample tables (File_Mpeg4_SampleGroups.cpp).
    void Box_ctts();
    void Box_cslg();
    void Box_stbl_sdtp();
    void Box_stdp();
    void Box_sbgp();
    void Box_sgpd();
    void Box_stbl_subs();
    void Box_traf_subs();

    // Text, subtitle and timed-metadata sample entries (File_Mpeg4_TextEntries.cpp).
    void Box_text();
    void Box_tx3g();
    void Box_ftab();
    void Box_stpp();
    void Box_mebx();
    void Box_keys_xxxx_keyd();
    void Box_PHDR_keyd();
    void Box_dtyp();
    // Skips a text entry of a time-code track; true when it did.
    bool Skip_Entry_Of_TimeCode_Track();
    // Appends a text parser to the current track and starts it (nothing when the build has no such parser).
    void Add_Text_Parser(std::unique_ptr<File__Analyze> parser);

    // User data of the movie and of the tracks (File_Mpeg4_UserData.cpp).
    void Box_chpl();
    void Box_clsf();
    void Box_date();
    void Box_kywd();
    void Box_loci();
    void Box_meta_uuid();
    void Box_rtng();
    void Box_mdln();
    void Box_udta_thmb();
    void Box_udta_xxxx();
    // A text of count bytes that may begin with a UTF-16 byte-order mark.
    void Read_Text_With_Bom(std::uint64_t count, vosk::WideString& out, const char* name);
    // A text ended by a zero (UTF-16 when it begins with a byte-order mark), traced only.
    void Skip_Loci_Text(const char* name);
    void Store_Udta_Text(const std::string& name, const vosk::WideString& value);
    void Read_Udta_Text_List(const std::string& name);
    void Apply_Track_Characteristic(const std::string& value);
    void Read_Udta_Kind();

    // Metadata boxes: handler, key table and item list (File_Mpeg4_Metadata.cpp).
    void Box_meta_hdlr();
    void Box_meta_keys();
    void Box_mdta();
    void Box_ilst_xxxx();
    void Box_mean();
    void Box_ilst_xxxx_name();
    void Box_data();
    void Parse_Look_Metadata(const std::string& key);
    void Fill_Keyed_Metadata(const std::string& name, vosk::WideString value);
    void Fill_Itunes_Metadata(std::uint32_t code, vosk::WideString value);

    // Sample-entry bodies.
    void Parse_Sample_Entry_Video();
    void Parse_Sample_Entry_Audio();
    void Create_Pcm_Parsers(Mpeg4_Track& track, const vosk::WideString& code_text, std::uint16_t version,
                            std::uint32_t c, std::uint32_t s, std::uint32_t r, std::uint32_t flags);
    // The WAVE format block that follows an "owma" sound description.
    void Read_Wave_Format_Block(Mpeg4_Track& track, std::uint64_t audio_position);
    void Parse_Sample_Entry_Text();
    void Parse_Sample_Entry_Other(const std::string& mime_format);
    void Parse_Descriptors_Rest();

    // Codec configuration, channel layout, colour and picture geometry boxes of sample entries
    // (File_Mpeg4_Config.cpp).
    void Box_avcC();
    void Box_stsd_xxxx_hvcC();
    void Box_lhvC();
    void Box_dvcC();
    void Read_DolbyVision_Configuration();
    void Box_av1C();
    void Box_av2C();
    void Box_apvC();
    void Box_vpcC();
    void Box_glbl();
    void Box_d263();
    void Box_dvc1();
    void Box_ccst();
    void Box_avcE();
    void Box_hvcE();
    void Box_vvcC();
    void Box_dac3();
    void Box_dec3();
    void Box_dmlp();
    void Box_dac4();
    void Box_dOps();
    void Box_dfLa();
    void Box_iacb();
    void Box_mhaC();
    void Box_udts();
    void Box_ddts();
    void Box_esds();
    void Box_iods();
    void Box_pcmC();
    void Box_alac();
    void Box_damr();
    void Box_SA3D();
    void Box_acxd();
    void Box_chan();
    void Box_chnl();
    void Box_stsd_xxxx_colr();
    void Box_clli();
    void Box_mdcv();
    void Box_amve();
    void Box_cuvv();
    void Box_gama();
    void Box_pasp();
    void Box_clap();
    void Box_fiel();
    void Box_btrt();
    void Box_bitr();
    void Read_Colour_Parameters(bool little_endian, bool range_flag);
    void Read_Colour_Profile();
    // Replaces the parsers of the current track by the one made for a configuration box (null when this build
    // has no parser of that format: the track is then left without one).
    File__Analyze* Replace_Track_Parser(std::unique_ptr<File__Analyze> parser);
    // Appends a parser made for an audio configuration box to a track that has none; null when the track had one
    // already or the build has no such parser.
    File__Analyze* Add_Audio_Box_Parser(std::unique_ptr<File__Analyze> parser);
    // The per-track descriptive fields of the finishing (File_Mpeg4_Finish_Tracks.cpp).
    void Complete_Track_Descriptions(Mpeg4_Track& track);
    void Complete_Track_Geometry(Mpeg4_Track& track);
    void Complete_Track_Configuration(std::uint32_t id, Mpeg4_Track& track);
    // Starts the parsers of the current track that have not accepted their stream (the track ID as element code).
    void Start_Track_Parsers(Mpeg4_Track& track);
    // The rest of a sample entry: child boxes, or MPEG-4 descriptors.
    void Read_Sample_Entry_Rest();

private:
    // Header reading of plan blocks (File_Mpeg4_Header.cpp).
    void Read_Plan_Block_Header();
    // Plan building (File_Mpeg4_Plan.cpp).
    bool Build_Plan();
    void Add_Interleave_Jumps(const std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>>& offsets,
                              bool uneven, std::uint64_t chunk_count);
    void Add_Demux_Jumps();
    void Run_Priority_Pass();
    // The merge of one track's sub-parser (File_Mpeg4_Finish.cpp).
    void Merge_Track_Parser(std::uint32_t id, Mpeg4_Track& track);
    // The track IDs of a track reference box, recorded on both tracks.
    void Read_Track_References(const char* label, std::vector<std::uint32_t> Mpeg4_Track::*to,
                               std::vector<std::uint32_t> Mpeg4_Track::*from);
    // A jump from a handler to an absolute offset, when a digest of the file is being computed.
    void Jump_When_Hashing(std::uint64_t end);
    // Skips the rest of the box up to its end under the name.
    void Skip_Box_Rest(const char* name);
    // Version and flags of a full box; false (and the rest skipped as "(Unknown)") for a version above max.
    bool Read_Version_Flags(std::uint8_t& version, std::uint32_t& flags, std::uint8_t max_version);
};

} // namespace orbicle
