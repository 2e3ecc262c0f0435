// The parser object: construction with the delivery-profile option, destruction of the shared parsers, the start
// of an input, discontinuities, parse options, the accept and fill operations, seeking and the second pass.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>

namespace orbicle {

// Row order is significant: the constructor sets bit i of Profile_Bits for row i, so moving a row
// changes the meaning of a bit. Its loop repeats the count 10 as a literal, and a new row needs
// that changed too. ARD_ZDF_HDF-02a is row 2 and gives 0x4.
const Mxf_Profile_Row Mxf_Profile_Table[10] = {
    {"ARD_ZDF_HDF-01a", 0x800}, {"ARD_ZDF_HDF-01b", 0x1000}, {"ARD_ZDF_HDF-02a", 0x801}, {"ARD_ZDF_HDF-02b", 0x1001},
    {"ARD_ZDF_HDF-03a", 0x802}, {"ARD_ZDF_HDF-03b", 0x1002}, {"ARD_ZDF_SDF-01", 0x103},  {"ARD_ZDF_SDF-02", 0x804},
    {"ARD_ZDF_XDF-01", 5},      {"ARD_ZDF_XDF-02", 6},
};

// The profile flags come from the global option as it stands at construction.
File_Mxf::File_Mxf() {
    Parser_Label = "MXF";
    Stream_Id_Widths[0] = 8;
    Stream_Id_Formats[0] = 10; // the MXF parser identifier of the stream-id path, which the parsers it carries test
    Demux_Level_Mask = 2;
    Must_Synchronise = true;
    Frame_Number = 0;
    Timing_Current.DTS = 0;
    Demux_Restart_Flag = 1;
    References_Flag = 0;

    // The option is a comma-separated list of profile names; a name counts only between two commas.
    const std::string list = "," + Global_Config::Instance().Get_MxfProfile() + ",";
    // The match is exact, case and spaces included: "A, B" does not select B, because the list
    // then holds ", B,".
    const auto has = [&list](const std::string& name) { return list.find("," + name + ",") != std::string::npos; };
    // The plain family name has its own flag: "ARD_ZDF_HDF-01a" alone sets bit 0 below but not
    // this flag, since an underscore and not a comma follows "ARD_ZDF".
    Profile_Ard_Zdf = has("ARD_ZDF");
    for (std::uint32_t row = 0; row < 10; ++row)
        if (has(Mxf_Profile_Table[row].Name)) Profile_Bits |= 1u << row;
    Profile_St2067_204 = has("SMPTE_ST_2067-204");
    // The closing comma matters here: without it "SMPTE_ST_2067-204" would also select ST 2067-2.
    Profile_St2067_2 = has("SMPTE_ST_2067-2");
    Profile_St2067_5 = has("SMPTE_ST_2067-5");
}

// The ancillary parser may sit in the lists of several essences: those entries are let go before it is destroyed
// once; the essences, the descriptors and the other owned parsers go with the members.
File_Mxf::~File_Mxf() {
    // Essences is declared before Ancillary_Parser and so is destroyed after it. An entry still
    // holding the shared pointer would then delete the parser a second time; release() leaves a
    // null entry instead.
    if (Ancillary_Parser) {
        for (auto& [number, essence] : Essences)
            for (auto& parser : essence.Parsers)
                if (parser.get() == Ancillary_Parser.get()) static_cast<void>(parser.release());
        // The reset comes after the loop, which needs the pointer to recognise the shared entries.
        Ancillary_Parser.reset();
    }
    Dolby_Metadata_Parser.reset();
    Adm_Parser.reset();
}

// The per-file setting wins when a configuration is attached; otherwise the global one applies.
float File_Mxf::Parse_Speed_Value() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// Partitions is sorted by PackOffset, so its front is the lowest pack met so far. The fallback
// serves until a first pack is recorded.
std::uint64_t File_Mxf::Partition_Base(std::uint64_t fallback) const {
    return Partitions.empty() ? fallback : Partitions.front().PackOffset;
}

// The caller owns the flag and passes a separate one for each kind of overflow; nothing here
// clears it.
void File_Mxf::Report_Overflow_Once(bool& reported, const char* text) {
    if (reported) return;
    reported = true;
    Report_Parse_Error(text);
}

// The copy is written out field by field because the owned parser makes the record move-only. A
// field added to the struct must be added here too, or the target silently keeps its old value.
void Mxf_Descriptor::Copy_Values_From(const Mxf_Descriptor& other) {
    std::unique_ptr<File__Analyze> kept = std::move(Parser);
    SubDescriptors = other.SubDescriptors;
    Locator_Refs = other.Locator_Refs;
    ScanType = other.ScanType;
    Frame_Layout = other.Frame_Layout;
    StreamKind = other.StreamKind;
    StreamPos = other.StreamPos;
    SampleRate = other.SampleRate;
    AspectRatio = other.AspectRatio;
    InterchangeLabel = other.InterchangeLabel;
    EssenceContainer = other.EssenceContainer;
    EssenceCompression = other.EssenceCompression;
    LinkedTrackID = other.LinkedTrackID;
    LinkedTrackID_Offset = other.LinkedTrackID_Offset;
    Metadata_LinkedTrackID = other.Metadata_LinkedTrackID;
    Metadata_LinkedTrackID_Offset = other.Metadata_LinkedTrackID_Offset;
    // Only the pointer is copied: both records then refer to the same text.
    Metadata_Kind = other.Metadata_Kind;
    Width = other.Width;
    Width_Display = other.Width_Display;
    Width_Display_Offset = other.Width_Display_Offset;
    Height = other.Height;
    Height_Display = other.Height_Display;
    Height_Display_Offset = other.Height_Display_Offset;
    HorizontalSubsampling = other.HorizontalSubsampling;
    VerticalSubsampling = other.VerticalSubsampling;
    ChannelCount = other.ChannelCount;
    BlackRefLevel = other.BlackRefLevel;
    WhiteRefLevel = other.WhiteRefLevel;
    ColorRange = other.ColorRange;
    ChannelAssignment = other.ChannelAssignment;
    // The map is replaced, not merged: names present only in this record are lost.
    Infos = other.Infos;
    BlockAlign = other.BlockAlign;
    QuantizationBits = other.QuantizationBits;
    ContainerDuration = other.ContainerDuration;
    Jpeg2000_Layout = other.Jpeg2000_Layout;
    ActiveFormat = other.ActiveFormat;
    Field_Order = other.Field_Order;
    FieldDominance = other.FieldDominance;
    Type = other.Type;
    Has_B_Pictures = other.Has_B_Pictures;
    Mpeg_Tag_Seen = other.Mpeg_Tag_Seen;
    Is_Aes3 = other.Is_Aes3;
    AverageBytesPerSecond = other.AverageBytesPerSecond;
    Jpeg2000_Rsiz = other.Jpeg2000_Rsiz;
    MCALabelDictionaryID = other.MCALabelDictionaryID;
    MCALinkID = other.MCALinkID;
    MCATagSymbol = other.MCATagSymbol;
    MCATagName = other.MCATagName;
    MCAPartitionKind = other.MCAPartitionKind;
    MCAPartitionNumber = other.MCAPartitionNumber;
    MCATitle = other.MCATitle;
    MCATitleVersion = other.MCATitleVersion;
    MCATitleSubVersion = other.MCATitleSubVersion;
    MCAEpisode = other.MCAEpisode;
    MCAAudioContentKind = other.MCAAudioContentKind;
    MCAAudioElementKind = other.MCAAudioElementKind;
    SoundfieldGroupLinkID = other.SoundfieldGroupLinkID;
    Riff_Chunk_ID = other.Riff_Chunk_ID;
    Adm_Channel_Mappings = other.Adm_Channel_Mappings;
    Generic_Stream_ID = other.Generic_Stream_ID;
    Multiple_SubDescriptors = other.Multiple_SubDescriptors;
    // This record gets its own parser back, and the other record keeps its own.
    Parser = std::move(kept);
}

// ---------------------------------------------------------------------------------------------------------------
// Input start, discontinuities, options

void File_Mxf::Start_Input(std::uint64_t) {
    // The configuration may be null; the rate is then 0 and the time-code option false.
    const Analysis_Config* config = Per_File_Config;
    Demux_Rate = config ? config->Get_File_Demux_Rate() : 0;
    Timecode_From_MaterialPackage = config && config->Get_File_Mxf_TimeCodeFromMaterialPackage();
}

// ---------------------------------------------------------------------------------------------------------------
// Accept and fill

void File_Mxf::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString(u"MXF"), false);
    // The limit is only ever raised, to at least 64 MiB; a larger value already set stays.
    if (Maximum_Element_Size < 0x4000000) Maximum_Element_Size = 0x4000000;
    // This points at a value obtained from the configuration and is not owned; without a
    // configuration it is left as it was, null by default.
    if (Per_File_Config) Buffer_Size_Hint = Per_File_Config->Get_File_Buffer_Size_Hint_Pointer();
}

void File_Mxf::Populate_Streams() {
    // Essences are visited in ascending track number, and each candidate parser of an essence is
    // filled, not just the first.
    for (auto& [number, essence] : Essences)
        for (auto& parser : essence.Parsers)
            if (parser) Run_Fill_Of(parser.get());
}

} // namespace orbicle
