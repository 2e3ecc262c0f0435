// The box dispatcher: the tree of the boxes this parser knows, by parent and level, each a leaf (its handler runs
// once the whole box is held, the rest of it is skipped) or a container (its children are read as boxes), and the
// boxes that the dispatcher reads itself (the track box and its small children, the movie's user data).
//
// The tree is data: a box is recognised only under the parents and at the level shown. A known box whose handler
// comes with a later format family has none here: a leaf is then passed over.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "framework/File__Analyze.h"
#include "parsers/image/File_SphericalVideo.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <array>
#include <cstring>
#include <span>

namespace orbicle {

namespace {

using vosk::Four_CC;

using Handler = void (File_Mpeg4::*)();

// The kind settles how much of a box must be held before its handler runs. Top-level "mdat",
// "moov", "free" and "skip" are plain containers and need only their header, so a large payload is
// not gathered first. A sample entry is a Container_Whole, so its handler finds the fixed fields
// and the child boxes already there.
enum class Kind : std::uint8_t {
    Leaf,
    Container,       // handled as soon as its header is read
    Container_Whole, // handled once the whole box is held
};

// Nodes refer to each other without owning anything: Children views an array and Any points to one
// node. Both must have static storage and be defined before the node that uses them, which is why
// the tables run from the innermost boxes outwards and Top comes last. The helpers below set Label
// or Run, never both; a node with neither merely opens its box so that the children are reached.
struct Node {
    std::uint32_t Code;
    Kind Box_Kind;
    Handler Run;                         // null: the dispatcher's label only, or a handler not built yet
    const char* Label;                   // containers: the trace name given by the dispatcher (null: none)
    std::span<const Node> Children = {}; // containers
    const Node* Any = nullptr;           // the node of any other code among the children; null: "Unknown"
    bool Is_Property = false;            // a child of an item property container: counts one property index
};

// With no handler the box is still recognised: the dispatcher waits until it is whole, then
// returns without labelling or reading it. A box missing from the tables is skipped as "Unknown"
// instead, so a handlerless entry is not the same as no entry.
constexpr Node Leaf(std::uint32_t code, Handler run = nullptr) {
    return {code, Kind::Leaf, run, nullptr};
}
// For boxes whose payload is nothing but child boxes. A box with fields of its own before the
// first child needs Container or Whole and a handler that consumes them, since nothing is read
// here before the children.
constexpr Node Labelled(std::uint32_t code, const char* label, std::span<const Node> children = {},
                        const Node* any = nullptr) {
    return {code, Kind::Container, nullptr, label, children, any};
}
// The handler runs before any child is read and must leave the read position at the first child
// box; Box_mdia_imap, for example, skips 12 bytes for that. With neither children nor a fallback
// node, a box found inside is skipped as "Unknown".
constexpr Node Container(std::uint32_t code, Handler run, std::span<const Node> children = {},
                         const Node* any = nullptr) {
    return {code, Kind::Container, run, nullptr, children, any};
}
// Same contract as Container for the handler, but it can count on the complete payload. The price
// is that the box is held with all its children, so this does not suit boxes that carry media
// data.
constexpr Node Whole(std::uint32_t code, Handler run, std::span<const Node> children = {}, const Node* any = nullptr) {
    return {code, Kind::Container_Whole, run, nullptr, children, any};
}
// The label is given only once the box is complete, because the completeness test comes before the
// labelling in Read_Element_Payload().
constexpr Node Whole_Labelled(std::uint32_t code, const char* label, std::span<const Node> children = {},
                              const Node* any = nullptr) {
    return {code, Kind::Container_Whole, nullptr, label, children, any};
}
// A child of an item property container (a leaf).
constexpr Node Property(std::uint32_t code, Handler run = nullptr) {
    // The last argument sets Is_Property. It works without a handler too: the dispatcher counts
    // the property whether or not Run is null.
    return {code, Kind::Leaf, run, nullptr, {}, nullptr, true};
}

// ---- Sample descriptions (stsd at level 6, entries at 7, their boxes from 8 to 11) ----

constexpr Node Jp2h_In_Entry[] = {Leaf(Four_CC("colr"), &File_Mpeg4::Box_jp2h_colr),
                                  Leaf(Four_CC("ihdr"), &File_Mpeg4::Box_ihdr)};
constexpr Node Sinf[] = {Leaf(Four_CC("frma"), &File_Mpeg4::Box_sinf_frma),
                         Leaf(Four_CC("imif"), &File_Mpeg4::Box_imif), Leaf(Four_CC("schi"), &File_Mpeg4::Box_schi),
                         Leaf(Four_CC("schm"), &File_Mpeg4::Box_schm)};
// The deepest branch below a sample entry: with stsd at level 6 and the entry at 7, sv3d is at 8,
// proj at 9, mshp at 10 and mesh at 11.
constexpr Node Mshp[] = {Leaf(Four_CC("mesh"), &File_Mpeg4::Box_mesh)};
constexpr Node Proj[] = {Leaf(Four_CC("cbmp"), &File_Mpeg4::Box_cbmp), Leaf(Four_CC("equi"), &File_Mpeg4::Box_equi),
                         Whole(Four_CC("mshp"), &File_Mpeg4::Box_mshp, Mshp),
                         Leaf(Four_CC("prhd"), &File_Mpeg4::Box_prhd)};
constexpr Node Sv3d[] = {Labelled(Four_CC("proj"), "Projection", Proj), Leaf(Four_CC("svhd"), &File_Mpeg4::Box_svhd)};
constexpr Node Eyes[] = {Leaf(Four_CC("hero"), &File_Mpeg4::Box_hero), Leaf(Four_CC("stri"), &File_Mpeg4::Box_stri)};
constexpr Node Vexu[] = {Labelled(Four_CC("eyes"), "VideoStereo", Eyes)};
// The code 0 of a fallback node is a placeholder that is not compared: Find_Node() returns the
// node when no listed code matches. Here an unlisted box inside "wave" goes to Box_wave_xxxx()
// rather than being skipped as "Unknown".
constexpr Node Wave_Any = Leaf(0, &File_Mpeg4::Box_wave_xxxx);
// "alac", "dac3", "dec3" and "esds" have the same handlers here as directly in the sample entry,
// so a change to one of those handlers affects both places. "frma" does not: under "sinf" it goes
// to Box_sinf_frma().
constexpr Node Wave[] = {
    Leaf(Four_CC("acbf"), &File_Mpeg4::Box_acbf),      Leaf(Four_CC("alac"), &File_Mpeg4::Box_alac),
    Leaf(Four_CC("dac3"), &File_Mpeg4::Box_dac3),      Leaf(Four_CC("dec3"), &File_Mpeg4::Box_dec3),
    Leaf(Four_CC("enda"), &File_Mpeg4::Box_enda),      Leaf(Four_CC("esds"), &File_Mpeg4::Box_esds),
    Leaf(Four_CC("frma"), &File_Mpeg4::Box_wave_frma), Leaf(Four_CC("samr"), &File_Mpeg4::Box_samr),
    Leaf(Four_CC("srcq"), &File_Mpeg4::Box_srcq)};

// Shared by the sample entries that have no node of their own in Stsd, audio and video alike.
// There is no fallback node, so an unlisted box in such an entry is skipped as "Unknown". "dvcC",
// "dvvC" and "dvwC" go to one handler. "colr" and "hvcC" have handlers particular to sample
// entries; the same codes in an item property container or in "jp2h" lead elsewhere.
constexpr Node Entry_Boxes[] = {Leaf(Four_CC("AALP"), &File_Mpeg4::Box_AALP),
                                Leaf(Four_CC("ACLR"), &File_Mpeg4::Box_ACLR),
                                Leaf(Four_CC("acxd"), &File_Mpeg4::Box_acxd),
                                Leaf(Four_CC("alac"), &File_Mpeg4::Box_alac),
                                Leaf(Four_CC("amve"), &File_Mpeg4::Box_amve),
                                Leaf(Four_CC("AORD"), &File_Mpeg4::Box_AORD),
                                Leaf(Four_CC("APRG"), &File_Mpeg4::Box_APRG),
                                Leaf(Four_CC("apvC"), &File_Mpeg4::Box_apvC),
                                Leaf(Four_CC("ARES"), &File_Mpeg4::Box_ARES),
                                Leaf(Four_CC("av1C"), &File_Mpeg4::Box_av1C),
                                Leaf(Four_CC("av2C"), &File_Mpeg4::Box_av2C),
                                Leaf(Four_CC("avcC"), &File_Mpeg4::Box_avcC),
                                Leaf(Four_CC("avcE"), &File_Mpeg4::Box_avcE),
                                Leaf(Four_CC("bitr"), &File_Mpeg4::Box_bitr),
                                Leaf(Four_CC("btrt"), &File_Mpeg4::Box_btrt),
                                Leaf(Four_CC("ccst"), &File_Mpeg4::Box_ccst),
                                Leaf(Four_CC("chan"), &File_Mpeg4::Box_chan),
                                Leaf(Four_CC("chnl"), &File_Mpeg4::Box_chnl),
                                Leaf(Four_CC("clap"), &File_Mpeg4::Box_clap),
                                Leaf(Four_CC("clli"), &File_Mpeg4::Box_clli),
                                Leaf(Four_CC("colr"), &File_Mpeg4::Box_stsd_xxxx_colr),
                                Leaf(Four_CC("cuvv"), &File_Mpeg4::Box_cuvv),
                                Leaf(Four_CC("d263"), &File_Mpeg4::Box_d263),
                                Leaf(Four_CC("dac3"), &File_Mpeg4::Box_dac3),
                                Leaf(Four_CC("dac4"), &File_Mpeg4::Box_dac4),
                                Leaf(Four_CC("damr"), &File_Mpeg4::Box_damr),
                                Leaf(Four_CC("ddts"), &File_Mpeg4::Box_ddts),
                                Leaf(Four_CC("dec3"), &File_Mpeg4::Box_dec3),
                                Leaf(Four_CC("dfLa"), &File_Mpeg4::Box_dfLa),
                                Leaf(Four_CC("dmlp"), &File_Mpeg4::Box_dmlp),
                                Leaf(Four_CC("dOps"), &File_Mpeg4::Box_dOps),
                                Leaf(Four_CC("dvc1"), &File_Mpeg4::Box_dvc1),
                                Leaf(Four_CC("dvcC"), &File_Mpeg4::Box_dvcC),
                                Leaf(Four_CC("dvvC"), &File_Mpeg4::Box_dvcC),
                                Leaf(Four_CC("dvwC"), &File_Mpeg4::Box_dvcC),
                                Leaf(Four_CC("esds"), &File_Mpeg4::Box_esds),
                                Leaf(Four_CC("fiel"), &File_Mpeg4::Box_fiel),
                                Leaf(Four_CC("gama"), &File_Mpeg4::Box_gama),
                                Leaf(Four_CC("glbl"), &File_Mpeg4::Box_glbl),
                                Leaf(Four_CC("hvcC"), &File_Mpeg4::Box_stsd_xxxx_hvcC),
                                Leaf(Four_CC("hvcE"), &File_Mpeg4::Box_hvcE),
                                Leaf(Four_CC("iacb"), &File_Mpeg4::Box_iacb),
                                Leaf(Four_CC("idfm"), &File_Mpeg4::Box_idfm),
                                Labelled(Four_CC("jp2h"), "JPEG-2000 header", Jp2h_In_Entry),
                                Leaf(Four_CC("lhvC"), &File_Mpeg4::Box_lhvC),
                                Leaf(Four_CC("mdcv"), &File_Mpeg4::Box_mdcv),
                                Leaf(Four_CC("mhaC"), &File_Mpeg4::Box_mhaC),
                                Leaf(Four_CC("must"), &File_Mpeg4::Box_must),
                                Leaf(Four_CC("pasp"), &File_Mpeg4::Box_pasp),
                                Leaf(Four_CC("pcmC"), &File_Mpeg4::Box_pcmC),
                                Leaf(Four_CC("SA3D"), &File_Mpeg4::Box_SA3D),
                                Labelled(Four_CC("sinf"), "Protection scheme information box", Sinf),
                                Leaf(Four_CC("st3d"), &File_Mpeg4::Box_st3d),
                                Container(Four_CC("sv3d"), &File_Mpeg4::Box_sv3d, Sv3d),
                                Leaf(Four_CC("udts"), &File_Mpeg4::Box_udts),
                                Labelled(Four_CC("vexu"), "VideoExtendedUsage", Vexu),
                                Leaf(Four_CC("vpcC"), &File_Mpeg4::Box_vpcC),
                                Leaf(Four_CC("vvcC"), &File_Mpeg4::Box_vvcC),
                                Labelled(Four_CC("wave"), "Wave", Wave, &Wave_Any)};

constexpr Node Mebx_Key_Boxes[] = {Leaf(Four_CC("dtyp"), &File_Mpeg4::Box_dtyp),
                                   Leaf(Four_CC("keyd"), &File_Mpeg4::Box_keys_xxxx_keyd)};
constexpr Node Phdr[] = {Leaf(Four_CC("keyd"), &File_Mpeg4::Box_PHDR_keyd)};
// The boxes of the key table are named by a key number rather than by a fixed code, so they cannot
// be listed and any code is accepted. The node has neither label nor handler: it serves to open
// the box so that "dtyp" and "keyd" are found one level down.
constexpr Node Mebx_Key_Any = Whole(0, nullptr, Mebx_Key_Boxes);
// "PHDR" is looked up before the fallback node, so its "keyd" reaches Box_PHDR_keyd() while the
// "keyd" of other keys reaches Box_keys_xxxx_keyd().
constexpr Node Mebx_Keys[] = {Whole_Labelled(Four_CC("PHDR"), "Production HDR", Phdr)};
constexpr Node Mebx[] = {Whole_Labelled(Four_CC("keys"), "Metadata Key Table", Mebx_Keys, &Mebx_Key_Any)};
constexpr Node Stpp[] = {Leaf(Four_CC("btrt"), &File_Mpeg4::Box_btrt)};
constexpr Node Tmcd_Entry[] = {Leaf(Four_CC("name"), &File_Mpeg4::Box_tmcd_name)};
constexpr Node Tx3g[] = {Leaf(Four_CC("ftab"), &File_Mpeg4::Box_ftab)};

// Takes the sample entries not listed in Stsd. For example, "avc1" matches nothing there, so
// Box_stsd_xxxx() handles it at level 7, and its "avcC" at level 8 is then looked up in
// Entry_Boxes.
constexpr Node Stsd_Entry_Any = Whole(0, &File_Mpeg4::Box_stsd_xxxx, Entry_Boxes);
// Entries listed here leave the general path: their children are looked up in their own small
// table and not in Entry_Boxes. A "btrt" is found inside "stpp", but a "colr" there would be
// "Unknown". "text" is a leaf, so no box inside it is dispatched.
constexpr Node Stsd[] = {
    Whole(Four_CC("mebx"), &File_Mpeg4::Box_mebx, Mebx), Whole(Four_CC("stpp"), &File_Mpeg4::Box_stpp, Stpp),
    Leaf(Four_CC("text"), &File_Mpeg4::Box_text), Whole(Four_CC("tmcd"), &File_Mpeg4::Box_stsd_tmcd, Tmcd_Entry),
    Whole(Four_CC("tx3g"), &File_Mpeg4::Box_tx3g, Tx3g)};

// ---- Track (trak at level 2) ----

constexpr Node Stbl[] = {Leaf(Four_CC("co64"), &File_Mpeg4::Box_co64),
                         Leaf(Four_CC("cslg"), &File_Mpeg4::Box_cslg),
                         Leaf(Four_CC("ctts"), &File_Mpeg4::Box_ctts),
                         Leaf(Four_CC("sbgp"), &File_Mpeg4::Box_sbgp),
                         Leaf(Four_CC("sdtp"), &File_Mpeg4::Box_stbl_sdtp),
                         Leaf(Four_CC("sgpd"), &File_Mpeg4::Box_sgpd),
                         Leaf(Four_CC("stco"), &File_Mpeg4::Box_stco),
                         Leaf(Four_CC("stdp"), &File_Mpeg4::Box_stdp),
                         Leaf(Four_CC("stps"), &File_Mpeg4::Box_stps),
                         Leaf(Four_CC("stsc"), &File_Mpeg4::Box_stsc),
                         Container(Four_CC("stsd"), &File_Mpeg4::Box_stsd, Stsd, &Stsd_Entry_Any),
                         Leaf(Four_CC("stsh"), &File_Mpeg4::Box_stsh),
                         Leaf(Four_CC("stss"), &File_Mpeg4::Box_stss),
                         Leaf(Four_CC("stsz"), &File_Mpeg4::Box_stsz),
                         Leaf(Four_CC("stts"), &File_Mpeg4::Box_stts),
                         Leaf(Four_CC("stz2"), &File_Mpeg4::Box_stsz),
                         Leaf(Four_CC("subs"), &File_Mpeg4::Box_stbl_subs)};

constexpr Node Code_Sean[] = {Leaf(Four_CC("RU*A"), &File_Mpeg4::Box_RUx2AA)};
constexpr Node Minf_Code[] = {Container(Four_CC("sean"), &File_Mpeg4::Box_code_sean, Code_Sean)};
// The "url " and "urn " handlers are used twice, for entries of "dref" and for boxes placed
// directly in "dinf" (see Dinf), so they must work at both depths.
constexpr Node Dref[] = {Leaf(Four_CC("alis"), &File_Mpeg4::Box_alis), Leaf(Four_CC("rsrc"), &File_Mpeg4::Box_rsrc),
                         Leaf(Four_CC("url "), &File_Mpeg4::Box_url_), Leaf(Four_CC("urn "), &File_Mpeg4::Box_urn_)};
constexpr Node Dinf[] = {Container(Four_CC("dref"), &File_Mpeg4::Box_dref, Dref),
                         Leaf(Four_CC("url "), &File_Mpeg4::Box_url_), Leaf(Four_CC("urn "), &File_Mpeg4::Box_urn_)};
// "tcmi" is accepted both inside "tmcd" and directly in "gmhd", with one handler. This "tmcd" is
// only a labelled container; the same code is a sample entry under "stsd" and a track reference
// under "tref", which is why a node is found by its path and not by its code alone.
constexpr Node Gmhd_Tmcd[] = {Leaf(Four_CC("tcmi"), &File_Mpeg4::Box_tcmi)};
constexpr Node Gmhd[] = {Leaf(Four_CC("gmin"), &File_Mpeg4::Box_gmin), Leaf(Four_CC("tcmi"), &File_Mpeg4::Box_tcmi),
                         Labelled(Four_CC("tmcd"), "TimeCode", Gmhd_Tmcd)};
// "hdlr" appears in "mdia" and in "minf", and both lead to Box_mdia_hdlr(), so that handler can
// run twice for one track.
constexpr Node Minf[] = {Container(Four_CC("code"), &File_Mpeg4::Box_minf_code, Minf_Code),
                         Labelled(Four_CC("dinf"), "Data Information", Dinf),
                         Labelled(Four_CC("gmhd"), "Generic Media Header", Gmhd),
                         Leaf(Four_CC("hdlr"), &File_Mpeg4::Box_mdia_hdlr),
                         Leaf(Four_CC("hint"), &File_Mpeg4::Box_minf_hint),
                         Leaf(Four_CC("hmhd"), &File_Mpeg4::Box_hmhd),
                         Leaf(Four_CC("nmhd"), &File_Mpeg4::Box_nmhd),
                         Leaf(Four_CC("smhd"), &File_Mpeg4::Box_smhd),
                         Labelled(Four_CC("stbl"), "Sample Table", Stbl),
                         Leaf(Four_CC("sthd"), &File_Mpeg4::Box_sthd),
                         Leaf(Four_CC("vmhd"), &File_Mpeg4::Box_vmhd)};

// Codes of two letters after two zero bytes, matched like the others as whole 32-bit numbers; a
// code with the same letters but other leading bytes does not match.
constexpr std::uint32_t Input_Code = 0x0000696E;      // 0x0000 "in"
constexpr std::uint32_t Input_Type_Code = 0x00007479; // 0x0000 "ty"
constexpr Node Imap_In[] = {Leaf(Input_Type_Code, &File_Mpeg4::Box_imap_ty),
                            Leaf(Four_CC("dtst"), &File_Mpeg4::Box_dtst), Leaf(Four_CC("obid"), &File_Mpeg4::Box_obid)};
// The levels on this path: mdia 3, imap 4, sean 5, the input box 6, and its type, "dtst" and
// "obid" boxes 7. The handlers of imap, sean and the input box each skip 12 bytes of fixed fields
// before their children.
constexpr Node Imap_Sean[] = {Container(Input_Code, &File_Mpeg4::Box_imap_in, Imap_In)};
constexpr Node Imap[] = {Container(Four_CC("sean"), &File_Mpeg4::Box_imap_sean, Imap_Sean)};
constexpr Node Mdia[] = {
    Leaf(Four_CC("elng"), &File_Mpeg4::Box_mdia_elng), Leaf(Four_CC("hdlr"), &File_Mpeg4::Box_mdia_hdlr),
    Container(Four_CC("imap"), &File_Mpeg4::Box_mdia_imap, Imap), Leaf(Four_CC("mdhd"), &File_Mpeg4::Box_mdhd),
    Labelled(Four_CC("minf"), "Media Information", Minf)};

constexpr Node Edts[] = {Leaf(Four_CC("elst"), &File_Mpeg4::Box_elst)};
constexpr Node Tapt[] = {Leaf(Four_CC("clef"), &File_Mpeg4::Box_tapt_dimensions),
                         Leaf(Four_CC("enof"), &File_Mpeg4::Box_tapt_dimensions),
                         Leaf(Four_CC("prof"), &File_Mpeg4::Box_tapt_dimensions)};
// References that only matter to the trace share Box_tref_track_ids(), which skips a list of IDs,
// or Box_tref_one_track_id(), which skips exactly one. A reference whose target is needed later
// has a handler of its own, such as Box_tref_tmcd(), which stores the ID in the track record.
constexpr Node Tref[] = {
    Leaf(Four_CC("cdsc"), &File_Mpeg4::Box_cdsc),           Leaf(Four_CC("chap"), &File_Mpeg4::Box_chap),
    Leaf(Four_CC("clcp"), &File_Mpeg4::Box_clcp),           Leaf(Four_CC("dpnd"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Four_CC("fall"), &File_Mpeg4::Box_fall),           Leaf(Four_CC("folw"), &File_Mpeg4::Box_folw),
    Leaf(Four_CC("forc"), &File_Mpeg4::Box_forc),           Leaf(Four_CC("hint"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Four_CC("ipir"), &File_Mpeg4::Box_tref_track_ids), Leaf(Four_CC("mpod"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Four_CC("scpt"), &File_Mpeg4::Box_tref_track_ids), Leaf(Four_CC("ssrc"), &File_Mpeg4::Box_tref_track_ids),
    Leaf(Four_CC("sync"), &File_Mpeg4::Box_tref_track_ids), Leaf(Four_CC("thmb"), &File_Mpeg4::Box_tref_thmb),
    Leaf(Four_CC("tmcd"), &File_Mpeg4::Box_tref_tmcd),      Leaf(Four_CC("vdep"), &File_Mpeg4::Box_tref_one_track_id)};
constexpr Node Trak_Udta_Any = Leaf(0, &File_Mpeg4::Box_udta_xxxx);
// "free" is listed so that it does not fall to Trak_Udta_Any and get read as a user data value.
constexpr Node Trak_Udta[] = {Leaf(Four_CC("free"), &File_Mpeg4::Box_free)};
// The track's "udta" is only labelled, whereas the movie's runs Box_moov_udta(), which clears
// Track_ID_Current. Box_udta_xxxx() serves both, so that difference must stay if values are to be
// told apart by track.
constexpr Node Trak[] = {Labelled(Four_CC("edts"), "Edit", Edts),
                         Leaf(Four_CC("load"), &File_Mpeg4::Box_trak_load),
                         Labelled(Four_CC("mdia"), "Media", Mdia),
                         Labelled(Four_CC("tapt"), "Aperture Mode Dimensions", Tapt),
                         Leaf(Four_CC("tkhd"), &File_Mpeg4::Box_tkhd),
                         Labelled(Four_CC("tref"), "Track Reference", Tref),
                         Leaf(Four_CC("txas"), &File_Mpeg4::Box_trak_txas),
                         Labelled(Four_CC("udta"), "User Data", Trak_Udta, &Trak_Udta_Any),
                         Leaf(Four_CC("uuid"), &File_Mpeg4::Box_trak_uuid)};

// ---- Movie (moov at level 1) ----

constexpr Node Cmov[] = {Leaf(Four_CC("cmvd"), &File_Mpeg4::Box_cmov_cmvd),
                         Leaf(Four_CC("dcom"), &File_Mpeg4::Box_cmov_dcom)};
// Both boxes announce fragments: "trex" gives the defaults of a track, which the "traf" boxes of
// later fragments can override.
constexpr Node Mvex[] = {Leaf(Four_CC("mehd"), &File_Mpeg4::Box_mehd), Leaf(Four_CC("trex"), &File_Mpeg4::Box_trex)};

constexpr Node Dcme[] = {Leaf(Four_CC("Keyw"), &File_Mpeg4::Box_udta_skipped_data),
                         Leaf(Four_CC("Mtmd"), &File_Mpeg4::Box_udta_skipped_data),
                         Leaf(Four_CC("Rate"), &File_Mpeg4::Box_udta_Rate)};
constexpr Node Dcmd[] = {Leaf(Four_CC("Cmbo"), &File_Mpeg4::Box_udta_Cmbo), Labelled(Four_CC("DcME"), "DcME?", Dcme)};
constexpr Node Hnti[] = {Leaf(Four_CC("rtp "), &File_Mpeg4::Box_udta_text)};
constexpr Node Smta[] = {Leaf(Four_CC("mdln"), &File_Mpeg4::Box_mdln)};
constexpr Node Tseg[] = {Leaf(Four_CC("tshd"), &File_Mpeg4::Box_udta_skipped_data)};
// The "meta" in here is skipped as data, unlike the "meta" directly in user data, whose boxes are
// parsed. "tseg" has neither label nor handler and is opened only to reach "tshd".
constexpr Node Tags[] = {Leaf(Four_CC("meta"), &File_Mpeg4::Box_udta_skipped_data),
                         Container(Four_CC("tseg"), nullptr, Tseg)};
// The item list and the key table of a "meta" box, in the movie and in its user data.
constexpr Node Ilst_Item[] = {Leaf(Four_CC("data"), &File_Mpeg4::Box_data),
                              Leaf(Four_CC("mean"), &File_Mpeg4::Box_mean),
                              Leaf(Four_CC("name"), &File_Mpeg4::Box_ilst_xxxx_name)};
// An item of the list is named by its tag or by its key number, so any code is accepted. Being a
// container, the item reaches Box_ilst_xxxx() before its "mean", "name" and "data" children are
// read.
constexpr Node Ilst_Any = Container(0, &File_Mpeg4::Box_ilst_xxxx, Ilst_Item);
constexpr Node Keys[] = {Leaf(Four_CC("mdta"), &File_Mpeg4::Box_mdta)};
// The children table is empty on purpose: each lookup then falls straight to Ilst_Any. This node
// and the next are copied into both the user data's "meta" and the movie's; the copies point to
// the same child tables, so an addition to Ilst_Item takes effect in both places.
constexpr Node Meta_Ilst = Labelled(Four_CC("ilst"), "List", {}, &Ilst_Any);
constexpr Node Meta_Keys_Table = Container(Four_CC("keys"), &File_Mpeg4::Box_meta_keys, Keys);
constexpr Node Udta_Meta[] = {Leaf(Four_CC("hdlr"), &File_Mpeg4::Box_meta_hdlr), Meta_Ilst, Meta_Keys_Table,
                              Leaf(Four_CC("uuid"), &File_Mpeg4::Box_meta_uuid)};
constexpr Node Moov_Udta_Any = Leaf(0, &File_Mpeg4::Box_udta_xxxx);
// A code not listed here goes to Box_udta_xxxx(). The entries that use Box_udta_skipped_data() are
// therefore needed even though they extract nothing: without them their data would be handed to
// that general handler. "XMP_" is a container without children so that its handler runs on the
// header alone and a large packet need not be held.
constexpr Node Moov_Udta[] = {Leaf(Four_CC("AllF"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("chpl"), &File_Mpeg4::Box_chpl),
                              Leaf(Four_CC("clsf"), &File_Mpeg4::Box_clsf),
                              Leaf(Four_CC("date"), &File_Mpeg4::Box_date),
                              Labelled(Four_CC("DcMD"), "Kodak MetaData", Dcmd),
                              Leaf(Four_CC("FIEL"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("free"), &File_Mpeg4::Box_free),
                              Leaf(Four_CC("FXTC"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("hinf"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("hinv"), &File_Mpeg4::Box_udta_text),
                              Labelled(Four_CC("hnti"), "Hint Info", Hnti),
                              Leaf(Four_CC("ID32"), &File_Mpeg4::Box_udta_ID32),
                              Leaf(Four_CC("kywd"), &File_Mpeg4::Box_kywd),
                              Leaf(Four_CC("loci"), &File_Mpeg4::Box_loci),
                              Leaf(Four_CC("LOOP"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("MCPS"), &File_Mpeg4::Box_udta_text),
                              Container(Four_CC("meta"), &File_Mpeg4::Box_udta_meta, Udta_Meta),
                              Leaf(Four_CC("ndrm"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("nsav"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("PANA"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("ptv "), &File_Mpeg4::Box_udta_ptv),
                              Leaf(Four_CC("rtng"), &File_Mpeg4::Box_rtng),
                              Leaf(Four_CC("Sel0"), &File_Mpeg4::Box_udta_skipped_data),
                              Container(Four_CC("smta"), &File_Mpeg4::Box_udta_smta, Smta),
                              Labelled(Four_CC("tags"), "Tags", Tags),
                              Leaf(Four_CC("thmb"), &File_Mpeg4::Box_udta_thmb),
                              Leaf(Four_CC("WLOC"), &File_Mpeg4::Box_udta_skipped_data),
                              Container(Four_CC("XMP_"), &File_Mpeg4::Box_udta_XMP_),
                              Leaf(Four_CC("Xtra"), &File_Mpeg4::Box_udta_skipped_data),
                              Leaf(Four_CC("yrrc"), &File_Mpeg4::Box_udta_yrrc)};

// Close to Udta_Meta but not equal: the movie's own "meta" accepts "bxml" and "xml ", while the
// one in user data accepts "uuid". A box of the other set is "Unknown" here.
constexpr Node Moov_Meta[] = {Leaf(Four_CC("bxml"), &File_Mpeg4::Box_meta_bxml),
                              Leaf(Four_CC("hdlr"), &File_Mpeg4::Box_meta_hdlr), Meta_Ilst, Meta_Keys_Table,
                              Leaf(Four_CC("xml "), &File_Mpeg4::Box_meta_xml_)};
constexpr Node Moov[] = {Leaf(Four_CC("ainf"), &File_Mpeg4::Box_ainf),
                         Labelled(Four_CC("cmov"), "Compressed file header", Cmov),
                         Leaf(Four_CC("ctab"), &File_Mpeg4::Box_ctab),
                         Leaf(Four_CC("iods"), &File_Mpeg4::Box_iods),
                         Container(Four_CC("meta"), &File_Mpeg4::Box_moov_meta, Moov_Meta),
                         Labelled(Four_CC("mvex"), "Movie Extends", Mvex),
                         Leaf(Four_CC("mvhd"), &File_Mpeg4::Box_mvhd),
                         Container(Four_CC("trak"), &File_Mpeg4::Box_trak, Trak),
                         Container(Four_CC("udta"), &File_Mpeg4::Box_moov_udta, Moov_Udta, &Moov_Udta_Any)};

// ---- Top level ----

constexpr Node Jp2h[] = {Leaf(Four_CC("colr"), &File_Mpeg4::Box_jp2h_colr),
                         Leaf(Four_CC("ihdr"), &File_Mpeg4::Box_ihdr),
                         Leaf(Four_CC("ricc"), &File_Mpeg4::Box_jp2h_colr)};
// "mdat" is a container with no listed children, so whatever code its content carries, the content
// reaches Box_mdat_xxxx() as a leaf, once that piece is completely held.
constexpr Node Mdat_Any = Leaf(0, &File_Mpeg4::Box_mdat_xxxx);
constexpr Node Mfra[] = {Leaf(Four_CC("mfro"), &File_Mpeg4::Box_mfro), Leaf(Four_CC("tfra"), &File_Mpeg4::Box_tfra)};
// "sbgp" and "sgpd" share their handlers with the sample table, so these run for a whole track and
// for one fragment. "sdtp" and "subs" have separate handlers for the two places.
constexpr Node Traf[] = {
    Leaf(Four_CC("sbgp"), &File_Mpeg4::Box_sbgp), Leaf(Four_CC("sdtp"), &File_Mpeg4::Box_traf_sdtp),
    Leaf(Four_CC("sgpd"), &File_Mpeg4::Box_sgpd), Leaf(Four_CC("subs"), &File_Mpeg4::Box_traf_subs),
    Leaf(Four_CC("tfdt"), &File_Mpeg4::Box_tfdt), Leaf(Four_CC("tfhd"), &File_Mpeg4::Box_tfhd),
    Leaf(Four_CC("trun"), &File_Mpeg4::Box_trun)};
constexpr Node Moof[] = {Leaf(Four_CC("mfhd"), &File_Mpeg4::Box_mfhd),
                         Container(Four_CC("traf"), &File_Mpeg4::Box_traf, Traf)};

// The item metadata of a top-level "meta". The item boxes without a handler here come with the image items.
constexpr Node Grpl_Any = Leaf(0, &File_Mpeg4::Box_grpl_xxxx);
constexpr Node Iref_Any = Leaf(0, &File_Mpeg4::Box_iref_xxxx);
// The fallback is a Property too: an unlisted property still takes up a position in the container.
// If it were a plain leaf, the properties after it would be counted one too low.
constexpr Node Ipco_Any = Property(0, &File_Mpeg4::Box_ipco_xxxx);
// "ipma" refers to properties by their position in this container, so each entry must be made with
// Property(). With children "ispe", an unlisted one, then "colr", Property_Index advances by 3,
// and by the time "colr" is handled it has advanced by 2.
constexpr Node Ipco[] = {Property(Four_CC("auxC"), &File_Mpeg4::Box_auxC),
                         Property(Four_CC("av1C"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("av2C"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("avcC"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("clap"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("clli"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("colr"), &File_Mpeg4::Box_ipco_colr),
                         Property(Four_CC("hvcC"), &File_Mpeg4::Box_ipco_hvcC),
                         Property(Four_CC("imir"), &File_Mpeg4::Box_imir),
                         Property(Four_CC("irot"), &File_Mpeg4::Box_irot),
                         Property(Four_CC("ispe"), &File_Mpeg4::Box_ispe),
                         Property(Four_CC("lsel"), &File_Mpeg4::Box_lsel),
                         Property(Four_CC("mdcv"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("pasp"), &File_Mpeg4::Box_ipco_item_property),
                         Property(Four_CC("pixi"), &File_Mpeg4::Box_pixi),
                         Property(Four_CC("rloc"), &File_Mpeg4::Box_rloc)};
// "ipco" is held whole before Box_ipco() runs and before any property is read.
constexpr Node Iprp[] = {Whole(Four_CC("ipco"), &File_Mpeg4::Box_ipco, Ipco, &Ipco_Any),
                         Leaf(Four_CC("ipma"), &File_Mpeg4::Box_ipma)};
constexpr Node Iinf[] = {Leaf(Four_CC("infe"), &File_Mpeg4::Box_infe)};
// "hdlr" has no handler at this place, so it is passed over without being called "Unknown". "idat"
// here is the item data of the "meta" box; at the top level the same code goes to Box_idsc().
constexpr Node Top_Meta[] = {Labelled(Four_CC("grpl"), "Groups List", {}, &Grpl_Any),
                             Leaf(Four_CC("hdlr")),
                             Leaf(Four_CC("idat"), &File_Mpeg4::Box_meta_idat),
                             Container(Four_CC("iinf"), &File_Mpeg4::Box_iinf, Iinf),
                             Leaf(Four_CC("iloc"), &File_Mpeg4::Box_iloc),
                             Container(Four_CC("iprp"), &File_Mpeg4::Box_iprp, Iprp),
                             Container(Four_CC("iref"), &File_Mpeg4::Box_iref, {}, &Iref_Any),
                             Leaf(Four_CC("pitm"), &File_Mpeg4::Box_pitm)};

// The root of the tree, matched against the code at level 1. "free", "skip" and "wide" are
// containers without children: their handlers run on the header alone and skip the rest
// themselves, so padding of any size is not gathered first. There is no fallback node, so an
// unlisted top-level box is skipped as "Unknown".
constexpr Node Top[] = {Leaf(Four_CC("bloc"), &File_Mpeg4::Box_bloc),
                        Leaf(Four_CC("cdat"), &File_Mpeg4::Box_cdat),
                        Leaf(Four_CC("cdt2"), &File_Mpeg4::Box_cdat),
                        Container(Four_CC("free"), &File_Mpeg4::Box_free),
                        Leaf(Four_CC("ftyp"), &File_Mpeg4::Box_ftyp),
                        Leaf(Four_CC("idat"), &File_Mpeg4::Box_idsc),
                        Leaf(Four_CC("idsc"), &File_Mpeg4::Box_idsc),
                        Leaf(Four_CC("jp2c"), &File_Mpeg4::Box_jp2c),
                        Labelled(Four_CC("jp2h"), "JPEG-2000 header", Jp2h),
                        Container(Four_CC("mdat"), &File_Mpeg4::Box_mdat, {}, &Mdat_Any),
                        Container(Four_CC("meta"), &File_Mpeg4::Box_meta, Top_Meta),
                        Labelled(Four_CC("mfra"), "Movie Fragment Random Access", Mfra),
                        Leaf(Four_CC("mini"), &File_Mpeg4::Box_mini),
                        Container(Four_CC("moof"), &File_Mpeg4::Box_moof, Moof),
                        Container(Four_CC("moov"), &File_Mpeg4::Box_moov, Moov),
                        Leaf(Four_CC("pckg"), &File_Mpeg4::Box_pckg),
                        Leaf(Four_CC("pdin"), &File_Mpeg4::Box_pdin),
                        Leaf(Four_CC("PICT"), &File_Mpeg4::Box_vendor_data),
                        Leaf(Four_CC("pnot"), &File_Mpeg4::Box_pnot),
                        Leaf(Four_CC("RDAO"), &File_Mpeg4::Box_vendor_data),
                        Leaf(Four_CC("RDAS"), &File_Mpeg4::Box_vendor_data),
                        Leaf(Four_CC("RDVO"), &File_Mpeg4::Box_vendor_data),
                        Leaf(Four_CC("RDVS"), &File_Mpeg4::Box_vendor_data),
                        Leaf(Four_CC("RED1"), &File_Mpeg4::Box_RED1),
                        Leaf(Four_CC("RED2"), &File_Mpeg4::Box_RED1),
                        Leaf(Four_CC("REDA"), &File_Mpeg4::Box_REDA),
                        Leaf(Four_CC("REDV"), &File_Mpeg4::Box_REDV),
                        Leaf(Four_CC("REOB"), &File_Mpeg4::Box_vendor_data),
                        Leaf(Four_CC("sidx"), &File_Mpeg4::Box_sidx),
                        Container(Four_CC("skip"), &File_Mpeg4::Box_skip),
                        Leaf(Four_CC("uuid"), &File_Mpeg4::Box_uuid),
                        Container(Four_CC("wide"), &File_Mpeg4::Box_wide)};

// A linear search of the whole 32-bit code, so letter case counts. The first match wins, and a
// second entry with the same code in one table would never be reached. The result can be null,
// when nothing matches and the parent has no fallback; otherwise it points into the static tables
// and stays valid.
const Node* Find_Node(std::span<const Node> table, const Node* any, std::uint32_t code) {
    for (const Node& node : table)
        if (node.Code == code) return &node;
    return any;
}

} // namespace

// Walks from the top level down to the current element, finding the node of each ancestor on the
// way, so the meaning of a code depends on its whole path. For moov/trak/mdia/hdlr the loop passes
// three containers and runs the leaf's handler at k = 4. Nothing of the walk is kept between
// calls. Each step either returns or descends, and at k = level each branch returns, so the loop
// ends there at the latest.
void File_Mpeg4::Read_Element_Payload() {
    // While the plan is active the elements go straight to the media data handler. The test comes
    // before everything else so that neither their code nor their depth is looked up in the tree.
    if (Mdat_Plan_Active) {
        Box_mdat_xxxx();
        return;
    }
    // An element with code 0 and no data has nothing to dispatch; without this return the walk
    // would go on to label or skip it.
    if (Current_Element_Code == 0 && Element_Data_Size == 0) return;
    const std::uint64_t level = Element_Depth;
    // The walk starts at k = 1, so with no box open it would pass by the equality test on level
    // and never meet it.
    if (level == 0) return;
    // The rest of a track whose stream was not created (its kind held as many streams as a source describes).
    if (level >= 3 && Read_Level_Code(2) == Four_CC("trak") && Read_Level_Code(1) == Four_CC("moov")) {
        // find() is used because this test must not add a record for an unknown track ID. A track
        // whose kind is still None goes on to the tree, since its "hdlr" or media header has yet
        // to be read. The test starts at level 3, so the next "trak" itself is still dispatched
        // and Box_trak() can begin a new track.
        const auto found = Tracks.find(Track_ID_Current);
        if (found != Tracks.end() && found->second.Stream_Kind != StreamKind::None &&
            found->second.Stream_Pos == No_Value) {
            Skip_Box_Rest("Not described");
            return;
        }
    }

    // table and any always belong together: they are the children and the fallback of the
    // container found one level up. The top level has no fallback.
    std::span<const Node> table = Top;
    const Node* any = nullptr;
    for (std::uint64_t k = 1;; ++k) {
        const Node* node = Find_Node(table, any, static_cast<std::uint32_t>(Read_Level_Code(k)));
        if (!node) {
            // If the unknown code belongs to an ancestor, at k < level, the current element is
            // skipped all the same: nothing below an unknown box is interpreted.
            Skip_Box_Rest("Unknown");
            return;
        }
        if (node->Box_Kind == Kind::Leaf) {
            // The element lies inside a box that the tree treats as a leaf, so no node describes
            // it and it is left alone.
            if (level != k) return;
            // This return comes before the handler and before the property count, so a box that
            // has to wait changes no state here and is neither handled nor counted twice.
            if (!Is_Element_Complete()) {
                Mark_Element_Waiting();
                return;
            }
            if (node->Run) (this->*node->Run)();
            // Counted after the handler, so that during its run Property_Index still stands for
            // the property being read.
            if (node->Is_Property) ++Property_Index;
            return;
        }
        if (level == k) {
            // Only Container_Whole waits. A plain container goes on with whatever part of its
            // payload is held, so its handler must not expect more than its leading fields.
            if (node->Box_Kind == Kind::Container_Whole && !Is_Element_Complete()) {
                Mark_Element_Waiting();
                return;
            }
            // Marked before the handler runs, so the handler works on an element already known as
            // a container and the boxes after its fixed fields are read as children.
            Mark_Element_As_Container();
            if (node->Label) Label_Element(node->Label);
            if (node->Run) (this->*node->Run)();
            return;
        }
        // An ancestor's handler is not run again on the way down; only its child table and
        // fallback are taken for the next level.
        table = node->Children;
        any = node->Any;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// File-level boxes read here

void File_Mpeg4::Box_skip() {
    Label_Element("Skip");
    // As a plain container "skip" gets here with its header alone, so the rest is passed over
    // without waiting for it to be held.
    Skip_Box_Rest("Data");
    Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
}

// Free space: at the top level its header alone is read, inside user data the whole box.
void File_Mpeg4::Box_free() {
    Label_Element("Free space");
    // Taken before the rest is skipped, so that it marks where the box's payload begins. It may be
    // stored below as a chunk offset.
    const std::uint64_t payload_offset = Source_Offset + Buffer_Cursor;
    Skip_Box_Rest("Data");
    Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
    // Fragments whose data follow their fragment box without an offset may have them in free space too.
    if (Traf_Base_Data_Offset == No_Value && !Trun_Data_Offset_Present && Track_Current != Tracks.end())
        Track_Current->second.Chunk_Offsets.push_back(payload_offset);
}

// QuickTime writers put "wide" before "mdat" to leave room for a 64-bit size, so it carries no
// information and only its remainder is skipped.
void File_Mpeg4::Box_wide() {
    Label_Element("Wide");
    Skip_Box_Rest("Free");
}

// Stores the method that Box_cmov_cmvd() tests, so "dcom" has to come before "cmvd" in the
// compressed header.
void File_Mpeg4::Box_cmov_dcom() {
    Label_Element("Data compressor name");
    Read_CharCode4(Cmov_Compressor, "Value");
}

// Only a header announced as "zlib" is passed on, to Box_cmvd(). With any other name the
// compressed data is skipped and the movie boxes inside it stay unread.
void File_Mpeg4::Box_cmov_cmvd() {
    Label_Element("Data");
    if (Cmov_Compressor == Four_CC("zlib")) {
        Box_cmvd();
        return;
    }
    Skip_Box_Rest("Data");
}

// ---------------------------------------------------------------------------------------------------------------
// The track box and its children read here

void File_Mpeg4::Box_trak() {
    Label_Element("Track");
    // What follows clears the state left by the previous track. It happens when the "trak" header
    // is read, before any child, so a track without some of the boxes does not inherit values from
    // the one before.
    Reset_Pending_Fields();
    // 0xFFFFFFFF means that no track ID is known yet; it holds until the ID of this track is read.
    Track_ID_Current = 0xFFFFFFFF;
    Tkhd_Width = Tkhd_Height = Tkhd_Display_Aspect_Ratio = Tkhd_Rotation = 0;
    // A stream without a kind, which gives the Last_Stream_ pair a target for fields read before
    // the track's kind is known. Box_smhd() relies on the same pair to see whether an audio stream
    // has been made already.
    Create_Stream(StreamKind::None);
    // A record made before any track ID was known (by a track fragment or an early box) goes with this track.
    if (const auto found = Tracks.find(0xFFFFFFFF); found != Tracks.end()) {
        // Must come before the erase: erasing invalidates an iterator to that record, and
        // Track_Current could then no longer be compared or used. End means "no current track",
        // which Box_free() tests.
        if (Track_Current == found) Track_Current = Tracks.end();
        Tracks.erase(found);
    }
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "StreamOrder",
                       vosk::Make_WideString_Int64u(Stream_Order_Next));
    // Advances for each "trak", including those that never get a described stream, so StreamOrder
    // follows the order of the tracks in the file and can have gaps.
    ++Stream_Order_Next;
}

void File_Mpeg4::Box_trak_load() {
    Label_Element("Preload");
    std::uint32_t time = 0;
    Read_UInt32_BE(time, "Preload time");
    // The movie time scale is the divisor, so no duration is shown while it is 0, such as when no
    // movie header has given it. A time of 1200 at a scale of 600 gives 1,200,000 / 600 = "2000
    // ms". The text goes to the trace and not to a stream field.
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
    // The presence of the box is the whole message; no payload is read. The mark is set on the
    // track record only if the element is usable.
    if (Is_Element_Usable()) Track(Track_ID_Current).Excluded = true;
}

// Spherical Video V1 metadata (RDF/XML) of a video track, in a "uuid" box of the track.
void File_Mpeg4::Box_trak_uuid() {
    static constexpr std::array<std::uint8_t, 16> Spherical_Uuid = {0xFF, 0xCC, 0x82, 0x63, 0xF8, 0x55, 0x4A, 0x93,
                                                                    0x88, 0x14, 0x58, 0x7A, 0x02, 0x52, 0x1F, 0xDD};
    if (Uuid_Current != Spherical_Uuid) return;
    Label_Element("Spherical Video");
    File_SphericalVideo spherical;
    Start_Sub_Parser(&spherical);
    Feed_Element_Rest_To_Sub_Parser(&spherical);
    Finish_Sub_Parser(&spherical);
    const Mpeg4_Track& track = Track(Track_ID_Current);
    if (track.Stream_Kind == StreamKind::Video && track.Stream_Pos < Count_Streams(StreamKind::Video) &&
        spherical.Count_Streams(StreamKind::Video) != 0)
        Import_Stream(spherical, StreamKind::Video, 0, track.Stream_Pos, true);
}

namespace {

// Trace names for handlers that serve several codes, so that one handler can label each box
// differently.
struct Coded_Label {
    std::uint32_t Code;
    const char* Label;
};

constexpr Coded_Label Tref_Labels[] = {
    {Four_CC("dpnd"), "MPEG-4 dependency"},
    {Four_CC("hint"), "original media"},
    {Four_CC("ipir"), "IPI declarations"},
    {Four_CC("mpod"), "included elementary stream"},
    {Four_CC("scpt"), "transcript"},
    {Four_CC("ssrc"), "non-primary source (used in other track)"},
    {Four_CC("sync"), "synchronization source"},
    {Four_CC("vdep"), "Video Dependancy"},
    {Four_CC("tmcd"), "TimeCode"},
};

// "tshd" also reaches Box_udta_skipped_data() but is not listed, so it gets no label there. An
// added code needs an entry here only if it should have one.
constexpr Coded_Label Udta_Data_Labels[] = {
    {Four_CC("AllF"), "AllF"},           {Four_CC("FIEL"), "FIEL?"},     {Four_CC("FXTC"), "Adobe After Effects?"},
    {Four_CC("hinf"), "Hint Format"},    {Four_CC("LOOP"), "LOOP"},      {Four_CC("nsav"), "No Save"},
    {Four_CC("PANA"), "Panasonic"},      {Four_CC("Sel0"), "Sel0"},      {Four_CC("WLOC"), "WLOC"},
    {Four_CC("Xtra"), "Microsoft Xtra"}, {Four_CC("Keyw"), "Keywords?"}, {Four_CC("Mtmd"), "Metadata?"},
    {Four_CC("meta"), "Metadata"},
};

// Null means that the code has no label, and the callers then do not call Label_Element(). The
// code is compared at its full 64-bit width.
const char* Label_Of(std::span<const Coded_Label> labels, std::uint64_t code) {
    for (const Coded_Label& entry : labels)
        if (entry.Code == code) return entry.Label;
    return nullptr;
}

} // namespace

// The list has no count; it runs to the end of the box. A payload of 12 bytes gives three IDs, an
// empty one none. The IDs appear in the trace only.
void File_Mpeg4::Box_tref_track_ids() {
    if (const char* label = Label_Of(Tref_Labels, Current_Element_Code)) Label_Element(label);
    while (Element_Read_Offset < Element_Data_Size)
        Skip_UInt32_BE("track-ID");
}

void File_Mpeg4::Box_tref_one_track_id() {
    if (const char* label = Label_Of(Tref_Labels, Current_Element_Code)) Label_Element(label);
    Skip_UInt32_BE("track-ID");
}

// Keeps the first ID alone, as the timecode track of the current track. The check keeps an ID from
// a cut or damaged box out of the record, which then retains its earlier value.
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
    if (Current_Element_Code == Four_CC("clef")) {
        label = "Clean Aperture Dimensions";
        width = "cleanApertureWidth";
        height = "cleanApertureHeight";
    } else if (Current_Element_Code == Four_CC("enof")) {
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

// The text has no length field and takes what remains after the version and flags: a payload of 10
// bytes leaves 6, enough for "en-US" and its terminating zero. It is written to the stream made
// last, which is the one of the track being read.
void File_Mpeg4::Box_mdia_elng() {
    Label_Element("Extended language");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    vosk::WideString value;
    Read_Text_UTF8(Element_Data_Size - Element_Read_Offset, value, "Value");
    if (Is_Element_Usable()) Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Language", value, true);
}

// The 12 bytes passed over here precede the child boxes. Skipping a different amount would make
// the next box header start in the middle of a field. Box_imap_sean(), Box_imap_in() and
// Box_minf_code() follow the same rule.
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

// 4 + 2 + 2 + 4 = 12 bytes before the children. The number of internal atoms is not used: the
// children are read until the box ends.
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
    // Small numbers index the table, and the range test comes first so that a large value cannot
    // read past it: 3 gives "Volume", 8 an empty text. The code "vide" is far outside the table
    // and is tested separately.
    const char* text = type < std::size(Types) ? Types[type] : type == Four_CC("vide") ? "Image type" : "";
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
    // The result can be ignored because no field follows the version and flags.
    Read_Version_Flags(version, flags, 255);
}

void File_Mpeg4::Box_smhd() {
    // A sound header implies an audio track, so a missing audio stream is made here; if one was
    // already made for the track, a second is avoided. The kind and position are copied to the
    // track record because later handlers look the stream up there. All this precedes the version
    // check, so a version that is refused still leaves the track with its stream.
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
    // The movie's user data often follows the last "trak". Without this reset Track_ID_Current
    // would still name that track, and values meant for the whole file could be attributed to it.
    Track_ID_Current = 0xFFFFFFFF;
}

// Passes over known boxes whose content is not interpreted, giving them a name in the trace.
// "ndrm" is kept apart: it gets no label and its content is shown as "Unknown" instead of "Data".
void File_Mpeg4::Box_udta_skipped_data() {
    if (Current_Element_Code == Four_CC("ndrm")) {
        Skip_Box_Rest("Unknown");
        return;
    }
    if (const char* label = Label_Of(Udta_Data_Labels, Current_Element_Code)) Label_Element(label);
    Skip_Box_Rest("Data");
}

// The tree sends three codes here: "hinv", "MCPS" and the "rtp " of a "hnti" box. The last is the
// default, so a new code routed here would be labelled "Real Time" unless it gets a test of its
// own.
void File_Mpeg4::Box_udta_text() {
    const bool hinv = Current_Element_Code == Four_CC("hinv");
    const bool mcps = Current_Element_Code == Four_CC("MCPS");
    Label_Element(hinv ? "Hint Version" : mcps ? "Mechanical Copyright Protection Society?" : "Real Time");
    Skip_Text_UTF8(Element_Data_Size - Element_Read_Offset, hinv ? "Data" : "Value");
}

// Only the wrapper is read: the tag itself is skipped, so no ID3v2 field reaches a stream.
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
    // The year describes the whole file, so it goes to the General stream and not to the last
    // track. A truncated box fills nothing.
    if (Is_Element_Usable()) Fill_Field_By_Name_UInt16(StreamKind::General, 0, "Released_Date", year);
}

void File_Mpeg4::Box_udta_Cmbo() {
    Label_Element("Camera byte order");
    // The EXIF mark is two letters, "II" for little-endian and "MM" for big-endian. It is not
    // kept, so it does not influence how other boxes are read.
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
    // Consumes the version and flags so that reading goes on at the first child box, "mdln". The
    // result is ignored, so the children are read whatever the version.
    Read_Version_Flags(version, flags, 0);
}

void File_Mpeg4::Box_udta_XMP_() {
    Label_Element("eXtensible Metadata Platform");
    // The packet is skipped, not parsed. Because "XMP_" is a plain container in the tree, this
    // runs as soon as the header is read.
    Skip_Box_Rest("Data");
    Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
}

void File_Mpeg4::Box_udta_meta() {
    Label_Element("Metadata");
    // Runs before any child of this "meta" is dispatched, so the handler type is in place when
    // "hdlr", "keys" and "ilst" are read. When Read_Meta_Form() answers false, Meta_Handler_Type
    // is not assigned here.
    if (Read_Meta_Form()) Meta_Handler_Type = Four_CC("meta");
}

} // namespace orbicle
