// The box dispatcher: the tree of the boxes this parser knows, by parent and level, each a leaf (its handler runs
// once the whole box is held, the rest of it is skipped) or a container (its children are read as boxes), and the
// boxes that the dispatcher reads itself (the track box and its small children, the movie's user data).
//
// The tree is data: a box is recognised only under the parents and at the level shown. A known box whose handler
// comes with a later format family has none here: a leaf is then passed over, a container skipped whole as "Data".
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstring>
#include <span>

namespace orbicle {

namespace {

constexpr std::uint32_t Code(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

using Handler = void (File_Mpeg4::*)();

enum class Kind : std::uint8_t {
    Leaf,
    Container,       // handled as soon as its header is read
    Container_Whole, // handled once the whole box is held
};

struct Node {
    std::uint32_t Code;
    Kind Box_Kind;
    Handler Run;                         // null: the dispatcher's label only, or a handler not built yet
    const char* Label;                   // containers: the trace name given by the dispatcher (null: none)
    std::span<const Node> Children = {}; // containers
    const Node* Any = nullptr;           // the node of any other code among the children; null: "Unknown"
    bool Is_Stub = false;                // a container whose handler is not built yet: skipped whole
};

constexpr Node Leaf(std::uint32_t code, Handler run = nullptr) {
    return {code, Kind::Leaf, run, nullptr};
}
constexpr Node Labelled(std::uint32_t code, const char* label, std::span<const Node> children = {},
                        const Node* any = nullptr) {
    return {code, Kind::Container, nullptr, label, children, any};
}
constexpr Node Container(std::uint32_t code, Handler run, std::span<const Node> children = {},
                         const Node* any = nullptr) {
    return {code, Kind::Container, run, nullptr, children, any};
}
constexpr Node Whole(std::uint32_t code, Handler run, std::span<const Node> children = {}, const Node* any = nullptr) {
    return {code, Kind::Container_Whole, run, nullptr, children, any};
}
// A container whose handler comes with a later format family: skipped whole.
constexpr Node Stub(std::uint32_t code, std::span<const Node> children = {}, const Node* any = nullptr) {
    return {code, Kind::Container, nullptr, nullptr, children, any, true};
}

// ---- Sample descriptions (stsd at level 6, entries at 7, their boxes from 8 to 11) ----

constexpr Node Jp2h_In_Entry[] = {Leaf(Code("colr")), Leaf(Code("ihdr"))};
constexpr Node Sinf[] = {Leaf(Code("frma")), Leaf(Code("imif")), Leaf(Code("schi")), Leaf(Code("schm"))};
constexpr Node Mshp[] = {Leaf(Code("mesh"))};
constexpr Node Proj[] = {Leaf(Code("cbmp")), Leaf(Code("equi")), Stub(Code("mshp"), Mshp), Leaf(Code("prhd"))};
constexpr Node Sv3d[] = {Labelled(Code("proj"), "Projection", Proj), Leaf(Code("svhd"))};
constexpr Node Eyes[] = {Leaf(Code("hero")), Leaf(Code("stri"))};
constexpr Node Vexu[] = {Labelled(Code("eyes"), "VideoStereo", Eyes)};
constexpr Node Wave_Any = Leaf(0);
constexpr Node Wave[] = {Leaf(Code("acbf")), Leaf(Code("dec3")), Leaf(Code("enda")), Leaf(Code("esds")),
                         Leaf(Code("frma")), Leaf(Code("samr")), Leaf(Code("srcq"))};

constexpr Node Entry_Boxes[] = {Leaf(Code("AALP")),
                                Leaf(Code("ACLR")),
                                Leaf(Code("acxd")),
                                Leaf(Code("alac")),
                                Leaf(Code("amve")),
                                Leaf(Code("AORD")),
                                Leaf(Code("APRG")),
                                Leaf(Code("apvC")),
                                Leaf(Code("ARES")),
                                Leaf(Code("av1C")),
                                Leaf(Code("av2C")),
                                Leaf(Code("avcC")),
                                Leaf(Code("avcE")),
                                Leaf(Code("bitr")),
                                Leaf(Code("btrt")),
                                Leaf(Code("ccst")),
                                Leaf(Code("chan")),
                                Leaf(Code("chnl")),
                                Leaf(Code("clap")),
                                Leaf(Code("clli")),
                                Leaf(Code("colr")),
                                Leaf(Code("cuvv")),
                                Leaf(Code("d263")),
                                Leaf(Code("dac3")),
                                Leaf(Code("dac4")),
                                Leaf(Code("damr")),
                                Leaf(Code("ddts")),
                                Leaf(Code("dec3")),
                                Leaf(Code("dfLa")),
                                Leaf(Code("dmlp")),
                                Leaf(Code("dOps")),
                                Leaf(Code("dvc1")),
                                Leaf(Code("dvcC")),
                                Leaf(Code("dvvC")),
                                Leaf(Code("dvwC")),
                                Leaf(Code("esds")),
                                Leaf(Code("fiel")),
                                Leaf(Code("gama")),
                                Leaf(Code("glbl")),
                                Leaf(Code("hvcC")),
                                Leaf(Code("hvcE")),
                                Leaf(Code("iacb")),
                                Leaf(Code("idfm")),
                                Labelled(Code("jp2h"), "JPEG-2000 header", Jp2h_In_Entry),
                                Leaf(Code("lhvC")),
                                Leaf(Code("mdcv")),
                                Leaf(Code("mhaC")),
                                Leaf(Code("must")),
                                Leaf(Code("pasp")),
                                Leaf(Code("pcmC")),
                                Leaf(Code("SA3D")),
                                Labelled(Code("sinf"), "Protection scheme information box", Sinf),
                                Leaf(Code("st3d")),
                                Stub(Code("sv3d"), Sv3d),
                                Stub(Code("udts")),
                                Labelled(Code("vexu"), "VideoExtendedUsage", Vexu),
                                Leaf(Code("vpcC")),
                                Leaf(Code("vvcC")),
                                Labelled(Code("wave"), "Wave", Wave, &Wave_Any)};

constexpr Node Mebx_Key_Boxes[] = {Leaf(Code("dtyp")), Leaf(Code("keyd"))};
constexpr Node Phdr[] = {Leaf(Code("keyd"))};
constexpr Node Mebx_Key_Any = Whole(0, nullptr, Mebx_Key_Boxes);
constexpr Node Mebx_Keys[] = {Whole(Code("PHDR"), nullptr, Phdr)};
constexpr Node Mebx[] = {Whole(Code("keys"), nullptr, Mebx_Keys, &Mebx_Key_Any)};
constexpr Node Stpp[] = {Leaf(Code("btrt"))};
constexpr Node Tmcd_Entry[] = {Leaf(Code("name"))};
constexpr Node Tx3g[] = {Leaf(Code("ftab"))};

constexpr Node Stsd_Entry_Any = Whole(0, &File_Mpeg4::Box_stsd_xxxx, Entry_Boxes);
constexpr Node Stsd[] = {Stub(Code("mebx"), Mebx), Stub(Code("stpp"), Stpp), Leaf(Code("text")),
                         Stub(Code("tmcd"), Tmcd_Entry), Stub(Code("tx3g"), Tx3g)};

// ---- Track (trak at level 2) ----

constexpr Node Stbl[] = {Leaf(Code("co64"), &File_Mpeg4::Box_co64),
                         Leaf(Code("cslg")),
                         Leaf(Code("ctts")),
                         Leaf(Code("sbgp")),
                         Leaf(Code("sdtp")),
                         Leaf(Code("sgpd")),
                         Leaf(Code("stco"), &File_Mpeg4::Box_stco),
                         Leaf(Code("stdp")),
                         Leaf(Code("stps"), &File_Mpeg4::Box_stps),
                         Leaf(Code("stsc"), &File_Mpeg4::Box_stsc),
                         Container(Code("stsd"), &File_Mpeg4::Box_stsd, Stsd, &Stsd_Entry_Any),
                         Leaf(Code("stsh"), &File_Mpeg4::Box_stsh),
                         Leaf(Code("stss"), &File_Mpeg4::Box_stss),
                         Leaf(Code("stsz"), &File_Mpeg4::Box_stsz),
                         Leaf(Code("stts"), &File_Mpeg4::Box_stts),
                         Leaf(Code("stz2"), &File_Mpeg4::Box_stsz),
                         Leaf(Code("subs"))};

constexpr Node Code_Sean[] = {Leaf(Code("RU*A"))};
constexpr Node Minf_Code[] = {Stub(Code("sean"), Code_Sean)};
constexpr Node Dref[] = {Leaf(Code("alis")), Leaf(Code("rsrc")), Leaf(Code("url ")), Leaf(Code("urn "))};
constexpr Node Dinf[] = {Stub(Code("dref"), Dref), Leaf(Code("url ")), Leaf(Code("urn "))};
constexpr Node Gmhd_Tmcd[] = {Leaf(Code("tcmi"))};
constexpr Node Gmhd[] = {Leaf(Code("gmin")), Leaf(Code("tcmi")), Labelled(Code("tmcd"), "TimeCode", Gmhd_Tmcd)};
constexpr Node Minf[] = {Container(Code("code"), &File_Mpeg4::Box_minf_code, Minf_Code),
                         Labelled(Code("dinf"), "Data Information", Dinf),
                         Labelled(Code("gmhd"), "Generic Media Header", Gmhd),
                         Leaf(Code("hdlr"), &File_Mpeg4::Box_mdia_hdlr),
                         Leaf(Code("hint")),
                         Leaf(Code("hmhd")),
                         Leaf(Code("nmhd"), &File_Mpeg4::Box_nmhd),
                         Leaf(Code("smhd"), &File_Mpeg4::Box_smhd),
                         Labelled(Code("stbl"), "Sample Table", Stbl),
                         Leaf(Code("sthd"), &File_Mpeg4::Box_sthd),
                         Leaf(Code("vmhd"), &File_Mpeg4::Box_vmhd)};

constexpr std::uint32_t Input_Code = 0x0000696E;      // 0x0000 "in"
constexpr std::uint32_t Input_Type_Code = 0x00007479; // 0x0000 "ty"
constexpr Node Imap_In[] = {Leaf(Input_Type_Code, &File_Mpeg4::Box_imap_ty), Leaf(Code("dtst")), Leaf(Code("obid"))};
constexpr Node Imap_Sean[] = {Container(Input_Code, &File_Mpeg4::Box_imap_in, Imap_In)};
constexpr Node Imap[] = {Container(Code("sean"), &File_Mpeg4::Box_imap_sean, Imap_Sean)};
constexpr Node Mdia[] = {Leaf(Code("elng"), &File_Mpeg4::Box_mdia_elng), Leaf(Code("hdlr"), &File_Mpeg4::Box_mdia_hdlr),
                         Container(Code("imap"), &File_Mpeg4::Box_mdia_imap, Imap),
                         Leaf(Code("mdhd"), &File_Mpeg4::Box_mdhd), Labelled(Code("minf"), "Media Information", Minf)};

constexpr Node Edts[] = {Leaf(Code("elst"), &File_Mpeg4::Box_elst)};
constexpr Node Tapt[] = {Leaf(Code("clef"), &File_Mpeg4::Box_tapt_dimensions),
                         Leaf(Code("enof"), &File_Mpeg4::Box_tapt_dimensions),
                         Leaf(Code("prof"), &File_Mpeg4::Box_tapt_dimensions)};
constexpr Node Tref[] = {
    Leaf(Code("cdsc"), &File_Mpeg4::Box_cdsc),           Leaf(Code("chap"), &File_Mpeg4::Box_chap),
    Leaf(Code("clcp"), &File_Mpeg4::Box_clcp),           Leaf(Code("dpnd"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Code("fall"), &File_Mpeg4::Box_fall),           Leaf(Code("folw"), &File_Mpeg4::Box_folw),
    Leaf(Code("forc"), &File_Mpeg4::Box_forc),           Leaf(Code("hint"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Code("ipir"), &File_Mpeg4::Box_tref_track_ids), Leaf(Code("mpod"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Code("scpt"), &File_Mpeg4::Box_tref_track_ids), Leaf(Code("ssrc"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Code("sync"), &File_Mpeg4::Box_tref_track_ids), Leaf(Code("thmb"), &File_Mpeg4::Box_tref_thmb),
    Leaf(Code("tmcd"), &File_Mpeg4::Box_tref_tmcd),      Leaf(Code("vdep"), &File_Mpeg4::Box_tref_one_track_id)};
constexpr Node Trak_Udta_Any = Leaf(0);
constexpr Node Trak_Udta[] = {Leaf(Code("free"))};
constexpr Node Trak[] = {Labelled(Code("edts"), "Edit", Edts),
                         Leaf(Code("load"), &File_Mpeg4::Box_trak_load),
                         Labelled(Code("mdia"), "Media", Mdia),
                         Labelled(Code("tapt"), "Aperture Mode Dimensions", Tapt),
                         Leaf(Code("tkhd"), &File_Mpeg4::Box_tkhd),
                         Labelled(Code("tref"), "Track Reference", Tref),
                         Leaf(Code("txas"), &File_Mpeg4::Box_trak_txas),
                         Labelled(Code("udta"), "User Data", Trak_Udta, &Trak_Udta_Any),
                         Leaf(Code("uuid"))};

// ---- Movie (moov at level 1) ----

constexpr Node Cmov[] = {Leaf(Code("cmvd"), &File_Mpeg4::Box_cmov_cmvd),
                         Leaf(Code("dcom"), &File_Mpeg4::Box_cmov_dcom)};
constexpr Node Mvex[] = {Leaf(Code("mehd")), Leaf(Code("trex"))};

constexpr Node Dcme[] = {Leaf(Code("Keyw"), &File_Mpeg4::Box_udta_skipped_data),
                         Leaf(Code("Mtmd"), &File_Mpeg4::Box_udta_skipped_data),
                         Leaf(Code("Rate"), &File_Mpeg4::Box_udta_Rate)};
constexpr Node Dcmd[] = {Leaf(Code("Cmbo"), &File_Mpeg4::Box_udta_Cmbo), Labelled(Code("DcME"), "DcME?", Dcme)};
constexpr Node Hnti[] = {Leaf(Code("rtp "), &File_Mpeg4::Box_udta_text)};
constexpr Node Smta[] = {Leaf(Code("mdln"))};
constexpr Node Tseg[] = {Leaf(Code("tshd"), &File_Mpeg4::Box_udta_skipped_data)};
constexpr Node Tags[] = {Leaf(Code("meta"), &File_Mpeg4::Box_udta_skipped_data),
                         Container(Code("tseg"), nullptr, Tseg)};
constexpr Node Ilst_Any = Stub(0);
constexpr Node Keys[] = {Leaf(Code("mdta"))};
constexpr Node Udta_Meta[] = {Leaf(Code("hdlr")), Labelled(Code("ilst"), "List", {}, &Ilst_Any),
                              Stub(Code("keys"), Keys), Leaf(Code("uuid"))};
constexpr Node Moov_Udta_Any = Leaf(0);
constexpr Node Moov_Udta[] = {Leaf(Code("AllF"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("chpl")),
                              Leaf(Code("clsf")),
                              Leaf(Code("date")),
                              Labelled(Code("DcMD"), "Kodak MetaData", Dcmd),
                              Leaf(Code("FIEL"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("free")),
                              Leaf(Code("FXTC"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("hinf"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("hinv"), &File_Mpeg4::Box_udta_text),
                              Labelled(Code("hnti"), "Hint Info", Hnti),
                              Leaf(Code("ID32"), &File_Mpeg4::Box_udta_ID32),
                              Leaf(Code("kywd")),
                              Leaf(Code("loci")),
                              Leaf(Code("LOOP"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("MCPS"), &File_Mpeg4::Box_udta_text),
                              Container(Code("meta"), &File_Mpeg4::Box_udta_meta, Udta_Meta),
                              Leaf(Code("ndrm"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("nsav"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("PANA"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("ptv "), &File_Mpeg4::Box_udta_ptv),
                              Leaf(Code("rtng")),
                              Leaf(Code("Sel0"), &File_Mpeg4::Box_udta_skipped_data),
                              Container(Code("smta"), &File_Mpeg4::Box_udta_smta, Smta),
                              Labelled(Code("tags"), "Tags", Tags),
                              Leaf(Code("thmb")),
                              Leaf(Code("WLOC"), &File_Mpeg4::Box_udta_skipped_data),
                              Container(Code("XMP_"), &File_Mpeg4::Box_udta_XMP_),
                              Leaf(Code("Xtra"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Code("yrrc"), &File_Mpeg4::Box_udta_yrrc)};

constexpr Node Moov[] = {Leaf(Code("ainf")),
                         Labelled(Code("cmov"), "Compressed file header", Cmov),
                         Leaf(Code("ctab")),
                         Leaf(Code("iods")),
                         Stub(Code("meta")),
                         Labelled(Code("mvex"), "Movie Extends", Mvex),
                         Leaf(Code("mvhd"), &File_Mpeg4::Box_mvhd),
                         Container(Code("trak"), &File_Mpeg4::Box_trak, Trak),
                         Container(Code("udta"), &File_Mpeg4::Box_moov_udta, Moov_Udta, &Moov_Udta_Any)};

// ---- Top level ----

constexpr Node Jp2h[] = {Leaf(Code("colr")), Leaf(Code("ihdr")), Leaf(Code("ricc"))};
constexpr Node Mdat_Any = Leaf(0, &File_Mpeg4::Box_mdat_xxxx);
constexpr Node Mfra[] = {Leaf(Code("mfro")), Leaf(Code("tfra"))};

constexpr Node Top[] = {Leaf(Code("bloc")),
                        Leaf(Code("cdat")),
                        Leaf(Code("cdt2")),
                        Stub(Code("free")),
                        Leaf(Code("ftyp")),
                        Leaf(Code("idat")),
                        Leaf(Code("idsc")),
                        Leaf(Code("jp2c")),
                        Labelled(Code("jp2h"), "JPEG-2000 header", Jp2h),
                        Container(Code("mdat"), &File_Mpeg4::Box_mdat, {}, &Mdat_Any),
                        Stub(Code("meta")),
                        Labelled(Code("mfra"), "Movie Fragment Random Access", Mfra),
                        Leaf(Code("mini")),
                        Stub(Code("moof")),
                        Container(Code("moov"), &File_Mpeg4::Box_moov, Moov),
                        Leaf(Code("pckg")),
                        Leaf(Code("pdin")),
                        Leaf(Code("PICT")),
                        Leaf(Code("pnot")),
                        Leaf(Code("RDAO")),
                        Leaf(Code("RDAS")),
                        Leaf(Code("RDVO")),
                        Leaf(Code("RDVS")),
                        Leaf(Code("RED1")),
                        Leaf(Code("RED2")),
                        Leaf(Code("REDA")),
                        Leaf(Code("REDV")),
                        Leaf(Code("REOB")),
                        Leaf(Code("sidx")),
                        Container(Code("skip"), &File_Mpeg4::Box_skip),
                        Leaf(Code("uuid")),
                        Container(Code("wide"), &File_Mpeg4::Box_wide)};

const Node* Find_Node(std::span<const Node> table, const Node* any, std::uint32_t code) {
    for (const Node& node : table)
        if (node.Code == code) return &node;
    return any;
}

} // namespace

void File_Mpeg4::Read_Element_Payload() {
    if (Mdat_Plan_Active) {
        Box_mdat_xxxx();
        return;
    }
    if (Current_Element_Code == 0 && Element_Data_Size == 0) return;
    const std::uint64_t level = Element_Depth;
    if (level == 0) return;

    std::span<const Node> table = Top;
    const Node* any = nullptr;
    for (std::uint64_t k = 1;; ++k) {
        const Node* node = Find_Node(table, any, static_cast<std::uint32_t>(Read_Level_Code(k)));
        if (!node) {
            Skip_Box_Rest("Unknown");
            return;
        }
        if (node->Box_Kind == Kind::Leaf) {
            if (level != k) return;
            if (!Is_Element_Complete()) {
                Mark_Element_Waiting();
                return;
            }
            if (node->Run) (this->*node->Run)();
            return;
        }
        if (level == k) {
            if (node->Box_Kind == Kind::Container_Whole && !Is_Element_Complete()) {
                Mark_Element_Waiting();
                return;
            }
            if (node->Is_Stub) {
                Skip_Box_Rest("Data");
                return;
            }
            Mark_Element_As_Container();
            if (node->Label) Label_Element(node->Label);
            if (node->Run) (this->*node->Run)();
            return;
        }
        table = node->Children;
        any = node->Any;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// File-level boxes read here

void File_Mpeg4::Box_skip() {
    Label_Element("Skip");
    Skip_Box_Rest("Data");
    Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
}

void File_Mpeg4::Box_wide() {
    Label_Element("Wide");
    Skip_Box_Rest("Free");
}

void File_Mpeg4::Box_cmov_dcom() {
    Label_Element("Data compressor name");
    Read_CharCode4(Cmov_Compressor, "Value");
}

void File_Mpeg4::Box_cmov_cmvd() {
    Label_Element("Data");
    if (Cmov_Compressor == Code("zlib")) {
        Box_cmvd();
        return;
    }
    Skip_Box_Rest("Data");
}

// ---------------------------------------------------------------------------------------------------------------
// The track box and its children read here

void File_Mpeg4::Box_trak() {
    Label_Element("Track");
    Reset_Pending_Fields();
    Track_ID_Current = 0xFFFFFFFF;
    Tkhd_Width = Tkhd_Height = Tkhd_Display_Aspect_Ratio = Tkhd_Rotation = 0;
    Create_Stream(StreamKind::None);
    // A record made before any track ID was known (by a track fragment or an early box) goes with this track.
    if (const auto found = Tracks.find(0xFFFFFFFF); found != Tracks.end()) {
        if (Track_Current == found) Track_Current = Tracks.end();
        Tracks.erase(found);
    }
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "StreamOrder",
                       vosk::Make_WideString_Int64u(Stream_Order_Next));
    ++Stream_Order_Next;
}

void File_Mpeg4::Box_trak_load() {
    Label_Element("Preload");
    std::uint32_t time = 0;
    Read_UInt32_BE(time, "Preload time");
    if (Movie_Time_Scale != 0) {
        vosk::WideString text =
            vosk::Make_WideString_Int64u(static_cast<std::uint32_t>(time * 1000U) / Movie_Time_Scale);
        text += u" ms";
        Trace_FieldInfo_Add_WideString(std::move(text));
    }
    std::uint32_t flags = 0;
    Read_UInt32_BE(flags, "Flags");
    Skip_Flag_Bit(flags, 0, "PreloadAlways");
    Skip_Flag_Bit(flags, 1, "TrackEnabledPreload");
    std::uint32_t hints = 0;
    Read_UInt32_BE(hints, "Hint flags");
    Skip_Flag_Bit(hints, 2, "KeepInBuffer");
    Skip_Flag_Bit(hints, 8, "HighQuality");
    Skip_Flag_Bit(hints, 20, "SingleFieldPlayback");
    Skip_Flag_Bit(hints, 26, "DeinterlaceFields");
}

void File_Mpeg4::Box_trak_txas() {
    Label_Element("Track Exclude");
    if (Is_Element_Usable()) Track(Track_ID_Current).Excluded = true;
}

namespace {

struct Coded_Label {
    std::uint32_t Code;
    const char* Label;
};

constexpr Coded_Label Tref_Labels[] = {
    {Code("dpnd"), "MPEG-4 dependency"},
    {Code("hint"), "original media"},
    {Code("ipir"), "IPI declarations"},
    {Code("mpod"), "included elementary stream"},
    {Code("scpt"), "transcript"},
    {Code("ssrc"), "non-primary source (used in other track)"},
    {Code("sync"), "synchronization source"},
    {Code("vdep"), "Video Dependancy"},
    {Code("tmcd"), "TimeCode"},
};

constexpr Coded_Label Udta_Data_Labels[] = {
    {Code("AllF"), "AllF"},           {Code("FIEL"), "FIEL?"},     {Code("FXTC"), "Adobe After Effects?"},
    {Code("hinf"), "Hint Format"},    {Code("LOOP"), "LOOP"},      {Code("nsav"), "No Save"},
    {Code("PANA"), "Panasonic"},      {Code("Sel0"), "Sel0"},      {Code("WLOC"), "WLOC"},
    {Code("Xtra"), "Microsoft Xtra"}, {Code("Keyw"), "Keywords?"}, {Code("Mtmd"), "Metadata?"},
    {Code("meta"), "Metadata"},
};

const char* Label_Of(std::span<const Coded_Label> labels, std::uint64_t code) {
    for (const Coded_Label& entry : labels)
        if (entry.Code == code) return entry.Label;
    return nullptr;
}

} // namespace

void File_Mpeg4::Box_tref_track_ids() {
    if (const char* label = Label_Of(Tref_Labels, Current_Element_Code)) Label_Element(label);
    while (Element_Read_Offset < Element_Data_Size)
        Skip_UInt32_BE("track-ID");
}

void File_Mpeg4::Box_tref_one_track_id() {
    if (const char* label = Label_Of(Tref_Labels, Current_Element_Code)) Label_Element(label);
    Skip_UInt32_BE("track-ID");
}

void File_Mpeg4::Box_tref_tmcd() {
    Label_Element("TimeCode");
    std::uint32_t id = 0;
    Read_UInt32_BE(id, "track-ID");
    if (Is_Element_Usable()) Track(Track_ID_Current).TimeCode_Track_ID = id;
}

void File_Mpeg4::Box_tapt_dimensions() {
    const char* label = "Production Aperture Dimensions";
    const char* width = "productionApertureWidth";
    const char* height = "productionApertureHeight";
    if (Current_Element_Code == Code("clef")) {
        label = "Clean Aperture Dimensions";
        width = "cleanApertureWidth";
        height = "cleanApertureHeight";
    } else if (Current_Element_Code == Code("enof")) {
        label = "Encoded Pixels Dimensions";
        width = "encodedApertureWidth";
        height = "encodedApertureHeight";
    }
    Label_Element(label);
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Read_UInt8(version, "Version");
    Read_UInt24_BE(flags, "Flags");
    Skip_FixedPoint32_BE(16, width);
    Skip_FixedPoint32_BE(16, height);
}

void File_Mpeg4::Box_mdia_elng() {
    Label_Element("Extended language");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    vosk::WideString value;
    Read_Text_UTF8(Element_Data_Size - Element_Read_Offset, value, "Value");
    if (Is_Element_Usable()) Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Language", value, true);
}

void File_Mpeg4::Box_mdia_imap() {
    Label_Element("Non-primary source input map");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
}

void File_Mpeg4::Box_imap_sean() {
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
}

void File_Mpeg4::Box_imap_in() {
    Label_Element("Input");
    Skip_UInt32_BE("Atom ID");
    Skip_UInt16_BE("Zero");
    Skip_UInt16_BE("Number of internal atoms");
    Skip_UInt32_BE("Zero");
}

void File_Mpeg4::Box_imap_ty() {
    Label_Element("Input type");
    std::uint32_t type = 0;
    Read_UInt32_BE(type, "Type modifier name");
    static constexpr const char* Types[] = {
        "", "Matrix", "Clip", "Volume", "Audio balance", "Graphic mode", "Matrix object", "Graphics mode object"};
    const char* text = type < std::size(Types) ? Types[type] : type == Code("vide") ? "Image type" : "";
    Trace_FieldInfo_Add_Text(text);
}

void File_Mpeg4::Box_minf_code() {
    Label_Element("code (found in Avid?)");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
    Skip_UInt32_BE("Unknown");
}

void File_Mpeg4::Box_nmhd() {
    Label_Element("Null Media Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Read_Version_Flags(version, flags, 255);
}

void File_Mpeg4::Box_smhd() {
    if (Last_Stream_Kind != StreamKind::Audio) {
        Create_Stream(StreamKind::Audio);
        Mpeg4_Track& track = Track(Track_ID_Current);
        track.Stream_Kind = StreamKind::Audio;
        track.Stream_Pos = Last_Stream_Position;
    }
    Label_Element("Sound Media Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Audio balance");
    Skip_UInt16_BE("Reserved");
}

// ---------------------------------------------------------------------------------------------------------------
// The movie's user data read here

void File_Mpeg4::Box_moov_udta() {
    Label_Element("User Data");
    Track_ID_Current = 0xFFFFFFFF;
}

void File_Mpeg4::Box_udta_skipped_data() {
    if (Current_Element_Code == Code("ndrm")) {
        Skip_Box_Rest("Unknown");
        return;
    }
    if (const char* label = Label_Of(Udta_Data_Labels, Current_Element_Code)) Label_Element(label);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Box_udta_text() {
    const bool hinv = Current_Element_Code == Code("hinv");
    const bool mcps = Current_Element_Code == Code("MCPS");
    Label_Element(hinv ? "Hint Version" : mcps ? "Mechanical Copyright Protection Society?" : "Real Time");
    Skip_Text_UTF8(Element_Data_Size - Element_Read_Offset, hinv ? "Data" : "Value");
}

void File_Mpeg4::Box_udta_ID32() {
    Label_Element("ID3v2");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Language");
    Skip_Box_Rest("ID3v2data");
}

void File_Mpeg4::Box_udta_ptv() {
    Label_Element("Print To Video");
    Skip_UInt16_BE("Display size");
    Skip_UInt16_BE("Reserved");
    Skip_UInt16_BE("Reserved");
    Skip_UInt8("Slide show");
    Skip_UInt8("Play on open");
}

void File_Mpeg4::Box_udta_yrrc() {
    Label_Element("Recording Year");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint16_t year = 0;
    Read_UInt16_BE(year, "RecordingYear");
    if (Is_Element_Usable()) Fill_Field_By_Name_UInt16(StreamKind::General, 0, "Released_Date", year);
}

void File_Mpeg4::Box_udta_Cmbo() {
    Label_Element("Camera byte order");
    Skip_CharCode2("EXIF byte order");
}

void File_Mpeg4::Box_udta_Rate() {
    Label_Element("Rate?");
    Skip_UInt16_BE("Zero");
}

void File_Mpeg4::Box_udta_smta() {
    Label_Element("Samsung Metadata");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Read_Version_Flags(version, flags, 0);
}

void File_Mpeg4::Box_udta_XMP_() {
    Label_Element("eXtensible Metadata Platform");
    Skip_Box_Rest("Data");
    Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
}

void File_Mpeg4::Box_udta_meta() {
    Label_Element("Metadata");
    // The QuickTime form holds its children at once; the ISO form has a version and flags first.
    const std::uint64_t size = Element_Data_Size;
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor;
    bool iso = false;
    if (size >= 12) {
        const std::uint32_t child_size =
            static_cast<std::uint32_t>(payload[4]) << 24 | payload[5] << 16 | payload[6] << 8 | payload[7];
        const std::uint32_t child_code =
            static_cast<std::uint32_t>(payload[8]) << 24 | payload[9] << 16 | payload[10] << 8 | payload[11];
        iso = child_size <= size && (child_code == Code("hdlr") || child_code == Code("ilst") ||
                                     child_code == Code("keys") || child_code == Code("uuid"));
    }
    if (iso) {
        std::uint8_t version = 0;
        std::uint32_t flags = 0;
        if (!Read_Version_Flags(version, flags, 0)) return;
    }
    Meta_Handler_Type = Code("meta");
}

} // namespace orbicle
