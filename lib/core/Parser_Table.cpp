// The parser tables: the trial order of files, the short names, and the candidates of the probe-all parser.
//
// Adding a parser: give its class (or its class with the properties an entry names) a factory in the block
// below, and include its header. The tables then pick it up in all of their places. A factory that is still
// nullptr stands for a class this build does not have: the trials and the probe skip it and its name creates
// nothing. Properties are set right after construction, for example:
//     constexpr Parser_Factory Make_MpegTs_P_N = [] {
//         auto parser = std::make_unique<File_MpegTs>();
//         parser->Prefix_Size = 4;
//         parser->No_Pat_Pmt = true;
//         return std::unique_ptr<File__Analyze>(std::move(parser));
//     };
#include "core/Parser_Registry.h"

#include "framework/File__Analyze.h"
#include "parsers/archive/File_7z.h"
#include "parsers/archive/File_Ace.h"
#include "parsers/archive/File_Bzip2.h"
#include "parsers/archive/File_Elf.h"
#include "parsers/archive/File_Gzip.h"
#include "parsers/archive/File_Iso9660.h"
#include "parsers/archive/File_MachO.h"
#include "parsers/archive/File_Mz.h"
#include "parsers/archive/File_Other.h"
#include "parsers/archive/File_Rar.h"
#include "parsers/archive/File_Tar.h"
#include "parsers/archive/File_Unknown.h"
#include "parsers/archive/File_Zip.h"
#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_Aptx100.h"
#include "parsers/audio/File_Au.h"
#include "parsers/audio/File_Caf.h"
#include "parsers/audio/File_Dsdiff.h"
#include "parsers/audio/File_Dsf.h"
#include "parsers/audio/File_La.h"
#include "parsers/audio/File_Mpc.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_OpenMG.h"
#include "parsers/audio/File_Rkau.h"
#include "parsers/audio/File_Tak.h"
#include "parsers/audio/File_Tta.h"
#include "parsers/audio/File_TwinVQ.h"
#include "parsers/audio/File_Wvpk.h"
#include "parsers/audio/aac/File_Aac.h"
#include "parsers/audio/ac3/File_Ac3.h"
#include "parsers/audio/ac4/File_Ac4.h"
#include "parsers/audio/adm/File_Adm.h"
#include "parsers/audio/dat/File_Dat.h"
#include "parsers/audio/dolbye/File_DolbyE.h"
#include "parsers/audio/dts/File_Dts.h"
#include "parsers/audio/dts/File_DtsUhd.h"
#include "parsers/audio/flac/File_Flac.h"
#include "parsers/audio/iamf/File_Iamf.h"
#include "parsers/audio/mpega/File_Mpega.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"
#include "parsers/audio/tracker/File_ExtendedModule.h"
#include "parsers/audio/tracker/File_ImpulseTracker.h"
#include "parsers/audio/tracker/File_Midi.h"
#include "parsers/audio/tracker/File_Module.h"
#include "parsers/audio/tracker/File_ScreamTracker3.h"
#include "parsers/container/cdxa/File_Cdxa.h"
#include "parsers/container/dpg/File_Dpg.h"
#include "parsers/container/flv/File_Flv.h"
#include "parsers/container/gxf/File_Gxf.h"
#include "parsers/container/ivf/File_Ivf.h"
#include "parsers/container/lxf/File_Lxf.h"
#include "parsers/container/matroska/File_Mk.h"
#include "parsers/container/mpeg4/File_Mpeg4.h"
#include "parsers/container/mpeg4/File_Mpeg4_TimeCode.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/File_MpegTs.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/nsv/File_Nsv.h"
#include "parsers/container/nut/File_Nut.h"
#include "parsers/container/obxml/File_ObXml.h"
#include "parsers/container/ogg/File_Ogg.h"
#include "parsers/container/pmp/File_Pmp.h"
#include "parsers/container/realmedia/File_Rm.h"
#include "parsers/container/riff/File_Riff.h"
#include "parsers/container/skm/File_Skm.h"
#include "parsers/container/swf/File_Swf.h"
#include "parsers/container/wm/File_Wm.h"
#include "parsers/container/wtv/File_Wtv.h"
#include "parsers/dv/File_DvDif.h"
#include "parsers/image/File_AmigaIcon.h"
#include "parsers/image/File_ArriRaw.h"
#include "parsers/image/File_Bmp.h"
#include "parsers/image/File_Bpg.h"
#include "parsers/image/File_C2pa.h"
#include "parsers/image/File_Dds.h"
#include "parsers/image/File_Dpx.h"
#include "parsers/image/File_Exr.h"
#include "parsers/image/File_Gif.h"
#include "parsers/image/File_Icc.h"
#include "parsers/image/File_Ico.h"
#include "parsers/image/File_Jpeg.h"
#include "parsers/image/File_Pcx.h"
#include "parsers/image/File_Pdf.h"
#include "parsers/image/File_Png.h"
#include "parsers/image/File_Psd.h"
#include "parsers/image/File_SphericalVideo.h"
#include "parsers/image/File_Tga.h"
#include "parsers/image/File_Tiff.h"
#include "parsers/image/File_WebP.h"
#include "parsers/image/File_Xmp.h"
#include "parsers/package/aaf/File_Aaf.h"
#include "parsers/package/bdmv/File_Bdmv.h"
#include "parsers/package/dash/File_DashMpd.h"
#include "parsers/package/dcp/File_DcpAm.h"
#include "parsers/package/dcp/File_DcpCpl.h"
#include "parsers/package/dcp/File_DcpPkl.h"
#include "parsers/package/dvdv/File_Dvdv.h"
#include "parsers/package/File_Dxw.h"
#include "parsers/package/File_HdsF4m.h"
#include "parsers/package/File_Hls.h"
#include "parsers/package/File_Ibi.h"
#include "parsers/package/File_Ism.h"
#include "parsers/package/File_P2_Clip.h"
#include "parsers/package/File_SequenceInfo.h"
#include "parsers/package/File_Xdcam_Clip.h"
#include "parsers/package/ptx/File_Ptx.h"
#include "parsers/text/File_Cdp.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_N19.h"
#include "parsers/text/File_OtherText.h"
#include "parsers/text/File_Pac.h"
#include "parsers/text/File_Scc.h"
#include "parsers/text/File_Sdp.h"
#include "parsers/text/File_SubRip.h"
#include "parsers/text/File_Teletext.h"
#include "parsers/text/File_Ttml.h"
#include "parsers/video/av1/File_Av1.h"
#include "parsers/video/av2/File_Av2.h"
#include "parsers/video/File_Apv.h"
#include "parsers/video/File_Flic.h"
#include "parsers/video/File_HdrVividMetadata.h"
#include "parsers/video/File_Y4m.h"
#include "parsers/video/avc/File_Avc.h"
#include "parsers/video/avs/File_Avs3V.h"
#include "parsers/video/avs/File_AvsV.h"
#include "parsers/video/dirac/File_Dirac.h"
#include "parsers/video/dolbyvision/File_DolbyVisionMetadata.h"
#include "parsers/video/h263/File_H263.h"
#include "parsers/video/hevc/File_Hevc.h"
#include "parsers/video/mpeg4v/File_Mpeg4v.h"
#include "parsers/video/mpegv/File_Mpegv.h"
#include "parsers/video/vc1/File_Vc1.h"
#include "parsers/video/vc3/File_Vc3.h"

#include <memory>

namespace orbicle {

namespace {

// Shared body of the factories that set no property. Each instantiation is an ordinary function
// whose signature matches Parser_Factory, so its address can be stored in a constexpr constant and
// no object is built until the pointer is called. The class must be complete here, which is why
// its header is included above, and it needs an accessible default constructor and File__Analyze
// as a public base. Every call makes a new, independent parser that the caller owns.
template <class Parser> std::unique_ptr<File__Analyze> Construct() {
    // The unique_ptr to the concrete class converts to a unique_ptr to File__Analyze on return, so
    // the object is later destroyed through the base type, and that base therefore needs a virtual
    // destructor. make_unique reports a failed allocation by throwing, not by returning null, so a
    // null from Create_Parser_By_Name means an unknown name or an empty factory, never a failed
    // construction.
    return std::make_unique<Parser>();
}

// ---- Factories, one per class and set of properties ----
constexpr Parser_Factory Make_7z = &Construct<File_7z>;
// Leaves Mode as the File_Aac constructor sets it. Only the trial list uses this form, at place
// 62, where one parser stands for AAC as a whole. The name table and the probe list take the two
// factories below instead, so a change to the constructor's default Mode affects files offered
// through the trials but not parsers made by name or by probe.
constexpr Parser_Factory Make_Aac = &Construct<File_Aac>;
// Used in one place, the probe list at 61, directly before the ADTS form at 62, so there the two
// stream forms are two separate candidates. No short name leads to it: the only AAC row of the
// name table is "Adts", and asking for "Aac" or "Adif" gives null.
constexpr Parser_Factory Make_Aac_ADIF = [] {
    // The local keeps the concrete type because Mode belongs to File_Aac and could not be reached
    // through a pointer to File__Analyze. The conversion to the base type has to wait until the
    // property is set.
    auto parser = std::make_unique<File_Aac>();
    // Set before the parser leaves the factory, so the mode is already in place when a caller
    // installs the parser and starts to feed it data.
    parser->Mode = File_Aac::Mode_ADIF;
    // A lambda without a declared return type takes it from this statement. Returning the local as
    // it is would make the result a unique_ptr to File_Aac, and the lambda would then no longer
    // convert to Parser_Factory. Hence the explicit base-typed pointer, into which ownership is
    // moved. The lambda must also stay without captures, since only such a lambda converts to a
    // function pointer.
    return std::unique_ptr<File__Analyze>(std::move(parser));
};
// Serves both the short name "Adts" and place 62 of the probe list, so a property added here
// changes forced parsing and probing together. The trial list is not affected, as it uses the
// factory without a mode.
constexpr Parser_Factory Make_Aac_ADTS = [] {
    auto parser = std::make_unique<File_Aac>();
    // Fixes the stream form in the parser itself. The "ADTS" text in the table rows has no effect
    // on construction: Create_Parser_By_Name only calls the factory, so the text and this
    // assignment have to be kept in step by hand.
    parser->Mode = File_Aac::Mode_ADTS;
    return std::unique_ptr<File__Analyze>(std::move(parser));
};
// Stands first in both the trial list and the probe list, so in either order it sees a source
// before any other parser does. If it accepted too readily, it would take files from every format
// behind it.
constexpr Parser_Factory Make_Aaf = &Construct<File_Aaf>;
constexpr Parser_Factory Make_Ac3 = &Construct<File_Ac3>;
constexpr Parser_Factory Make_Ac4 = &Construct<File_Ac4>;
// The two ordered lists disagree about this class and File_7z: the trials offer a file to File_Ace
// first (117, then 118), the probe list has File_7z first (117, then 118).
constexpr Parser_Factory Make_Ace = &Construct<File_Ace>;
// Its place depends strongly on the table. In the trials it is 135th, the last one before
// File_Unknown, so a file gets here only after 134 entries have been passed over or have refused
// it. In the probe list it is second, ahead of nearly everything. Acceptance that is harmless in
// the first case can therefore take sources from other formats in the second.
constexpr Parser_Factory Make_Adm = &Construct<File_Adm>;
constexpr Parser_Factory Make_Als = &Construct<File_Als>;
// In the trials it comes between File_Bmp (104) and File_Bpg (106). In the probe list File_Bpg
// moves ahead of it, giving File_Bmp 101, File_Bpg 102 and this class 103.
constexpr Parser_Factory Make_AmigaIcon = &Construct<File_AmigaIcon>;
constexpr Parser_Factory Make_Amr = &Construct<File_Amr>;
constexpr Parser_Factory Make_Amv = &Construct<File_Amv>;
constexpr Parser_Factory Make_Ape = &Construct<File_Ape>;
constexpr Parser_Factory Make_Aptx100 = &Construct<File_Aptx100>;
// In the trials this class opens the run of video parsers at 45, ahead of AV1, AV2, AVC and HEVC.
// In the probe list it is 48th, after File_Avc and File_Hevc but still before AV1. A change in
// what it accepts should be checked against both sets of neighbours.
constexpr Parser_Factory Make_Apv = &Construct<File_Apv>;
// The short name is "Arri Raw", with a space inside. The lookup compares the whole string, so
// "ArriRaw", the spelling used for the class, creates nothing.
constexpr Parser_Factory Make_ArriRaw = &Construct<File_ArriRaw>;
constexpr Parser_Factory Make_Au = &Construct<File_Au>;
// The form without length delimiting can only be reached through the ordered lists, where it
// follows the length-delimited form directly (46 then 47 in the trials, 49 then 50 in the probe
// list). The short name "Av1" does not lead here.
constexpr Parser_Factory Make_Av1 = &Construct<File_Av1>;
// This is what the short name "Av1" creates, so forcing that name gives a parser that expects
// length-delimited data. In both ordered lists it is also the first of the two AV1 forms to be
// tried, and the other one gets its turn only when this one does not accept.
constexpr Parser_Factory Make_Av1_L = [] {
    auto parser = std::make_unique<File_Av1>();
    // This assignment is what the "L" in the table rows stands for. The lookup and the trial loop
    // use only the Factory member and do not read Properties, so editing the text alone would
    // leave the parser's behaviour unchanged.
    parser->Length_Delimited = true;
    return std::unique_ptr<File__Analyze>(std::move(parser));
};
// AV2 has this one factory for all three tables: the short name "Av2", trial 48 and probe
// candidate 51. Unlike AV1 there is no second entry without the property, so a stream that this
// form refuses goes straight on to the next class in the order.
constexpr Parser_Factory Make_Av2_L = [] {
    auto parser = std::make_unique<File_Av2>();
    // The table rows show "L" as they do for AV1, but the member behind it has a different name
    // here: File_Av2 has Size_Prefixed_Obu where File_Av1 has Length_Delimited. Copying the AV1
    // factory for this class therefore takes more than a change of the class name.
    parser->Size_Prefixed_Obu = true;
    return std::unique_ptr<File__Analyze>(std::move(parser));
};
// Its position relative to AV1 and AV2 is reversed between the lists. The trials go through both
// of those first and reach this class at 49, while the probe list starts its video candidates with
// it at 45. File_HdrVividMetadata and then File_Hevc follow it in both.
constexpr Parser_Factory Make_Avc = &Construct<File_Avc>;
// The trials offer a file to File_AvsV (52) before this class (53). The probe list has them the
// other way round, with this class at 52 and File_AvsV at 53. If a stream suited both, the result
// would depend on which list was used.
constexpr Parser_Factory Make_Avs3V = &Construct<File_Avs3V>;
constexpr Parser_Factory Make_AvsV = &Construct<File_AvsV>;
constexpr Parser_Factory Make_Bdmv = &Construct<File_Bdmv>;
constexpr Parser_Factory Make_Bmp = &Construct<File_Bmp>;
constexpr Parser_Factory Make_Bpg = &Construct<File_Bpg>;
constexpr Parser_Factory Make_Bzip2 = &Construct<File_Bzip2>;
// Reached by the short name "C2pa" only. Neither ordered list has a row for it, so a standalone
// file is never offered to this class by the trials and it has to be asked for explicitly.
constexpr Parser_Factory Make_C2pa = &Construct<File_C2pa>;
constexpr Parser_Factory Make_Caf = &Construct<File_Caf>;
// Created by name only, and the name is "CDP" in capitals, so "Cdp" gives null. Having no row in
// the trial or probe list, it is never tried on a source of unknown format.
constexpr Parser_Factory Make_Cdp = &Construct<File_Cdp>;
constexpr Parser_Factory Make_Cdxa = &Construct<File_Cdxa>;
constexpr Parser_Factory Make_DashMpd = &Construct<File_DashMpd>;
// Has a trial at 77, between File_DtsUhd and File_Flac, and the short name "Dat", but no probe
// row. In the probe list File_Flac therefore follows File_DtsUhd directly.
constexpr Parser_Factory Make_Dat = &Construct<File_Dat>;
constexpr Parser_Factory Make_DcpAm = &Construct<File_DcpAm>;
constexpr Parser_Factory Make_DcpCpl = &Construct<File_DcpCpl>;
// The short name is "DcpPkg" although the class ends in Pkl. Whatever asks for this parser by name
// has to use that spelling, because "DcpPkl" matches no row and gives null.
constexpr Parser_Factory Make_DcpPkl = &Construct<File_DcpPkl>;
constexpr Parser_Factory Make_Dds = &Construct<File_Dds>;
constexpr Parser_Factory Make_Dirac = &Construct<File_Dirac>;
// Available by the name "DolbyE" only. A file is not offered to it by the trials, nor a source by
// the probe list, so it has to be created on purpose by something that already knows the format.
constexpr Parser_Factory Make_DolbyE = &Construct<File_DolbyE>;
constexpr Parser_Factory Make_DolbyVisionMetadata = &Construct<File_DolbyVisionMetadata>;
// Moves a long way between the lists: 44th in the trials, after the transport stream forms and
// File_Xdcam_Clip, but 11th in the probe list, before File_DvDif and all the transport stream
// forms other than those with the 4-byte prefix.
constexpr Parser_Factory Make_Dpg = &Construct<File_Dpg>;
constexpr Parser_Factory Make_Dpx = &Construct<File_Dpx>;
constexpr Parser_Factory Make_Dsdiff = &Construct<File_Dsdiff>;
constexpr Parser_Factory Make_Dsf = &Construct<File_Dsf>;
constexpr Parser_Factory Make_Dts = &Construct<File_Dts>;
constexpr Parser_Factory Make_DtsUhd = &Construct<File_DtsUhd>;
// In the probe list it is 12th rather than 10th, because File_Adm and File_Dpg have been placed
// ahead of it there. Eleven candidates thus come before it when probing, against nine in the
// trials.
constexpr Parser_Factory Make_DvDif = &Construct<File_DvDif>;
constexpr Parser_Factory Make_Dvdv = &Construct<File_Dvdv>;
constexpr Parser_Factory Make_Dxw = &Construct<File_Dxw>;
// One class behind two spellings, "CEA-608" and "EIA-608", which give identical parsers. The
// hyphen is part of both names, and the class name without its prefix, "Eia608", matches nothing.
// There is no trial or probe row, so this parser is created by name only.
constexpr Parser_Factory Make_Eia608 = &Construct<File_Eia608>;
constexpr Parser_Factory Make_Elf = &Construct<File_Elf>;
// Can be had by the name "Exr" and is probe candidate 106, between File_Dpx and File_Gif, but it
// is not in the trial list. Run_Parser_Trials therefore never installs it, and a file of this kind
// passes through the trials without being offered to this class.
constexpr Parser_Factory Make_Exr = &Construct<File_Exr>;
// The short name is "Xm". The four tracker classes all have names shorter than their class: "It"
// for File_ImpulseTracker, "Mod" for File_Module, "S3m" for File_ScreamTracker3 and this one. The
// full class wording creates nothing.
constexpr Parser_Factory Make_ExtendedModule = &Construct<File_ExtendedModule>;
constexpr Parser_Factory Make_Flac = &Construct<File_Flac>;
constexpr Parser_Factory Make_Flic = &Construct<File_Flic>;
constexpr Parser_Factory Make_Flv = &Construct<File_Flv>;
constexpr Parser_Factory Make_Gif = &Construct<File_Gif>;
constexpr Parser_Factory Make_Gxf = &Construct<File_Gxf>;
constexpr Parser_Factory Make_Gzip = &Construct<File_Gzip>;
constexpr Parser_Factory Make_H263 = &Construct<File_H263>;
// Sits between File_Avc and File_Hevc in both ordered lists (trial 50, probe 46) and has no short
// name, so it can be found by trying but not forced. File_DolbyVisionMetadata differs in this
// respect, as it has a row in the name table too.
constexpr Parser_Factory Make_HdrVividMetadata = &Construct<File_HdrVividMetadata>;
constexpr Parser_Factory Make_HdsF4m = &Construct<File_HdsF4m>;
constexpr Parser_Factory Make_Hevc = &Construct<File_Hevc>;
constexpr Parser_Factory Make_Hls = &Construct<File_Hls>;
constexpr Parser_Factory Make_Iamf = &Construct<File_Iamf>;
// Appears in the trial list only, at 17. With no short name and no probe row, Run_Parser_Trials is
// the one route among the three tables that creates it.
constexpr Parser_Factory Make_Ibi = &Construct<File_Ibi>;
constexpr Parser_Factory Make_Icc = &Construct<File_Icc>;
constexpr Parser_Factory Make_Ico = &Construct<File_Ico>;
constexpr Parser_Factory Make_ImpulseTracker = &Construct<File_ImpulseTracker>;
constexpr Parser_Factory Make_Ism = &Construct<File_Ism>;
constexpr Parser_Factory Make_Iso9660 = &Construct<File_Iso9660>;
constexpr Parser_Factory Make_Ivf = &Construct<File_Ivf>;
constexpr Parser_Factory Make_Jpeg = &Construct<File_Jpeg>;
constexpr Parser_Factory Make_La = &Construct<File_La>;
constexpr Parser_Factory Make_Lxf = &Construct<File_Lxf>;
constexpr Parser_Factory Make_MachO = &Construct<File_MachO>;
constexpr Parser_Factory Make_Midi = &Construct<File_Midi>;
constexpr Parser_Factory Make_Mk = &Construct<File_Mk>;
constexpr Parser_Factory Make_Module = &Construct<File_Module>;
constexpr Parser_Factory Make_Mpc = &Construct<File_Mpc>;
// Comes directly after File_Mpc in both ordered lists (84 then 85, and 83 then 84), so File_Mpc
// sees every such source first and has to refuse the ones meant for this class.
constexpr Parser_Factory Make_MpcSv8 = &Construct<File_MpcSv8>;
constexpr Parser_Factory Make_Mpeg4 = &Construct<File_Mpeg4>;
// Found under the name "QuickTimeTC", which resembles neither the class nor the factory, so a
// search for the class name will not show where it is requested. It has no trial or probe row and
// is therefore never offered a whole file.
constexpr Parser_Factory Make_Mpeg4_TimeCode = &Construct<File_Mpeg4_TimeCode>;
constexpr Parser_Factory Make_Mpeg4v = &Construct<File_Mpeg4v>;
// Placed at 129 in both ordered lists, behind File_Other and all the archive parsers, far from the
// other audio classes. Moving it up among them would let it see sources that more than a hundred
// other entries now see before it. The short name "Mpega" reaches it directly whatever its
// position.
constexpr Parser_Factory Make_Mpega = &Construct<File_Mpega>;
// Comes immediately before the plain transport stream form in both ordered lists (24 then 25, and
// 25 then 26), so a source is checked as a program stream first.
constexpr Parser_Factory Make_MpegPs = &Construct<File_MpegPs>;
// Transport streams: "P" 192-byte packets (a 4-byte prefix, BDAV), "S" 204-byte packets (16 trailing bytes), "N"
// every PID taken as PES from the start (no PAT/PMT needed).
template <std::uint64_t Prefix, std::uint64_t Suffix, bool No_Tables>
std::unique_ptr<File__Analyze> Construct_MpegTs() {
    // Held as the concrete class because the three members set below are declared by File_MpegTs
    // and cannot be reached through the base pointer.
    auto parser = std::make_unique<File_MpegTs>();
    // All three members are assigned in every form, even when the value is 0 or false, so a form
    // does not depend on the constructor's defaults. The values come from the template arguments
    // because a Parser_Factory takes no parameters: each combination has to be a function of its
    // own.
    parser->Prefix_Size = Prefix;
    parser->Suffix_Size = Suffix;
    // Independent of the packet size: each of the three packet layouts exists once with this false
    // and once with it true, which makes the six forms below.
    parser->No_Pat_Pmt = No_Tables;
    // The plain return is enough here, unlike in the lambdas above, because the function declares
    // its return type and the local converts to the base pointer as it is returned.
    return parser;
}
// The arguments are prefix, suffix and no-tables, in that order, and a swap of the first two would
// still compile. With both sizes 0 the packets have the standard 188 bytes. This is the form
// behind the short name "MpegTs".
constexpr Parser_Factory Make_MpegTs = &Construct_MpegTs<0, 0, false>;
// The same 188-byte packets, tried right after the form that relies on the program tables (26
// after 25 in the trials, 27 after 26 in the probe list). The form with tables has to stay first,
// otherwise a stream that has them could be kept by this one. No short name leads here.
constexpr Parser_Factory Make_MpegTs_N = &Construct_MpegTs<0, 0, true>;
// 4 + 188 gives the 192-byte packet. Besides its early places in the ordered lists, this form is
// what the short name "Bdav" creates, so that name and "MpegTs" lead to the same class with
// different packet sizes.
constexpr Parser_Factory Make_MpegTs_P = &Construct_MpegTs<4, 0, false>;
// The 192-byte form without tables directly follows the one with them, at 3 in the trials and 4 in
// the probe list. It has no short name, so "Bdav" always gives the form that uses the tables.
constexpr Parser_Factory Make_MpegTs_P_N = &Construct_MpegTs<4, 0, true>;
// 188 + 16 gives the 204-byte packet. In the trials it waits until 39, thirteen places after the
// last 188-byte form, while in the probe list it is 28th, right behind that form. It cannot be
// requested by name.
constexpr Parser_Factory Make_MpegTs_S = &Construct_MpegTs<0, 16, false>;
// Tried straight after its counterpart with tables in both lists (40 and 29). There is no form
// that has a prefix and a suffix together; one would need a new constant here and a row in each
// ordered list that should try it.
constexpr Parser_Factory Make_MpegTs_S_N = &Construct_MpegTs<0, 16, true>;
constexpr Parser_Factory Make_Mpegv = &Construct<File_Mpegv>;
constexpr Parser_Factory Make_Mxf = &Construct<File_Mxf>;
constexpr Parser_Factory Make_Mz = &Construct<File_Mz>;
constexpr Parser_Factory Make_N19 = &Construct<File_N19>;
constexpr Parser_Factory Make_Nsv = &Construct<File_Nsv>;
constexpr Parser_Factory Make_Nut = &Construct<File_Nut>;
constexpr Parser_Factory Make_ObXml = &Construct<File_ObXml>;
constexpr Parser_Factory Make_Ogg = &Construct<File_Ogg>;
constexpr Parser_Factory Make_OpenMG = &Construct<File_OpenMG>;
// At 128 in both ordered lists, after the archive parsers, but not the end of either: File_Mpega,
// File_Tga, File_H263 and File_Icc still follow. If this class accepts a source, those four never
// see it.
constexpr Parser_Factory Make_Other = &Construct<File_Other>;
// Follows File_Scc, File_SubRip and File_Ttml in both ordered lists, so those text formats have
// their turn first. Moving it ahead of them would let it keep files they are meant to read.
constexpr Parser_Factory Make_OtherText = &Construct<File_OtherText>;
constexpr Parser_Factory Make_P2_Clip = &Construct<File_P2_Clip>;
// The short name is in capitals, "PAC". The same holds for "PDF", "SCC", "SDP", "TTML", "PCX" and
// "CDP", whereas most other names are written like their class. Since letter case counts, "Pac" or
// "Pdf" creates nothing.
constexpr Parser_Factory Make_Pac = &Construct<File_Pac>;
constexpr Parser_Factory Make_Pcx = &Construct<File_Pcx>;
constexpr Parser_Factory Make_Pdf = &Construct<File_Pdf>;
constexpr Parser_Factory Make_Pmp = &Construct<File_Pmp>;
constexpr Parser_Factory Make_Png = &Construct<File_Png>;
constexpr Parser_Factory Make_Psd = &Construct<File_Psd>;
constexpr Parser_Factory Make_Ptx = &Construct<File_Ptx>;
constexpr Parser_Factory Make_Rar = &Construct<File_Rar>;
// WebP images are RIFF files as well, and this class is offered a source long before File_WebP: 34
// against 116 in the trials, 37 against 114 in the probe list. It has to turn such a file down for
// File_WebP to get it.
constexpr Parser_Factory Make_Riff = &Construct<File_Riff>;
constexpr Parser_Factory Make_Rkau = &Construct<File_Rkau>;
constexpr Parser_Factory Make_Rm = &Construct<File_Rm>;
constexpr Parser_Factory Make_Scc = &Construct<File_Scc>;
// The trials offer a file to File_Tak (88) before this class (89), and the probe list reverses the
// two, with this class at 87 and File_Tak at 88. Its short name is "S3m".
constexpr Parser_Factory Make_ScreamTracker3 = &Construct<File_ScreamTracker3>;
// Has a trial at 98 and the name "SDP" but no probe row, so a source that goes through the probe
// list is never tested for this format.
constexpr Parser_Factory Make_Sdp = &Construct<File_Sdp>;
constexpr Parser_Factory Make_SequenceInfo = &Construct<File_SequenceInfo>;
constexpr Parser_Factory Make_Skm = &Construct<File_Skm>;
// Goes by the name "Aes3", which shares nothing with the class name. In both ordered lists it is
// 65th, directly after File_Ac4 and ahead of the remaining audio classes.
constexpr Parser_Factory Make_SmpteSt0337 = &Construct<File_SmpteSt0337>;
// Has no short name and can only be found by trying. The trials put it near the end at 133,
// whereas the probe list has it at 115, straight after the image formats and before the archives.
constexpr Parser_Factory Make_SphericalVideo = &Construct<File_SphericalVideo>;
// Two names lead here, "SubRip" and "WebVTT", and both rows use this same factory with no property
// set. The parser thus gets no hint about which name was asked for and has to tell the two formats
// apart from the data.
constexpr Parser_Factory Make_SubRip = &Construct<File_SubRip>;
constexpr Parser_Factory Make_Swf = &Construct<File_Swf>;
constexpr Parser_Factory Make_Tak = &Construct<File_Tak>;
constexpr Parser_Factory Make_Tar = &Construct<File_Tar>;
// Reached by trial 100 or by the name "Teletext". The probe list goes from File_SubRip to
// File_Ttml without it.
constexpr Parser_Factory Make_Teletext = &Construct<File_Teletext>;
// Held back to 130 in both ordered lists instead of standing with the other images. A TGA file has
// no signature at its start, so a parser for it has little to reject foreign data by, and an early
// place could let it keep files of other formats.
constexpr Parser_Factory Make_Tga = &Construct<File_Tga>;
constexpr Parser_Factory Make_Tiff = &Construct<File_Tiff>;
constexpr Parser_Factory Make_Tta = &Construct<File_Tta>;
constexpr Parser_Factory Make_Ttml = &Construct<File_Ttml>;
constexpr Parser_Factory Make_TwinVQ = &Construct<File_TwinVQ>;
// Used by the trial list alone, as its closing row. Because it accepts anything, a row placed
// after it would not be reached, so new trials have to go above it. It has no short name, and
// asking for "Unknown" gives null.
constexpr Parser_Factory Make_Unknown = &Construct<File_Unknown>;
constexpr Parser_Factory Make_Vc1 = &Construct<File_Vc1>;
// Has a trial at 60 and the short name "Vc3" but is not a probe candidate, so there File_Y4m comes
// right after File_Vc1.
constexpr Parser_Factory Make_Vc3 = &Construct<File_Vc3>;
constexpr Parser_Factory Make_WebP = &Construct<File_WebP>;
constexpr Parser_Factory Make_Wm = &Construct<File_Wm>;
constexpr Parser_Factory Make_Wtv = &Construct<File_Wtv>;
constexpr Parser_Factory Make_Wvpk = &Construct<File_Wvpk>;
constexpr Parser_Factory Make_Xdcam_Clip = &Construct<File_Xdcam_Clip>;
// Like File_SphericalVideo, which it follows directly in both ordered lists (134 and 116), it has
// no short name and cannot be forced.
constexpr Parser_Factory Make_Xmp = &Construct<File_Xmp>;
constexpr Parser_Factory Make_Y4m = &Construct<File_Y4m>;
// The factory constants have to stay above the tables, which are constexpr and copy these pointers
// while being initialised at compile time. A factory declared further down could not be named in a
// row.
constexpr Parser_Factory Make_Zip = &Construct<File_Zip>;

// ---- Tables ----

// Trials of a file, in order: when two parsers would accept one file, the earlier keeps it (a raw DV file is
// offered to nine others before File_DvDif; transport streams to the 192-byte-packet forms before the plain one).
// File_Unknown, which accepts anything, is last.
constexpr Parser_Entry Trial_List[] = {
    {nullptr, "File_Aaf", "", Make_Aaf},                                 // 1
    {nullptr, "File_MpegTs", "P", Make_MpegTs_P},                        // 2
    {nullptr, "File_MpegTs", "P N", Make_MpegTs_P_N},                    // 3
    {nullptr, "File_Bdmv", "", Make_Bdmv},                               // 4
    {nullptr, "File_Cdxa", "", Make_Cdxa},                               // 5
    {nullptr, "File_DashMpd", "", Make_DashMpd},                         // 6
    {nullptr, "File_DcpAm", "", Make_DcpAm},                             // 7
    {nullptr, "File_DcpCpl", "", Make_DcpCpl},                           // 8
    {nullptr, "File_DcpPkl", "", Make_DcpPkl},                           // 9
    {nullptr, "File_DvDif", "", Make_DvDif},                             // 10
    {nullptr, "File_Dvdv", "", Make_Dvdv},                               // 11
    {nullptr, "File_Dxw", "", Make_Dxw},                                 // 12
    {nullptr, "File_Flv", "", Make_Flv},                                 // 13
    {nullptr, "File_Gxf", "", Make_Gxf},                                 // 14
    {nullptr, "File_HdsF4m", "", Make_HdsF4m},                           // 15
    {nullptr, "File_Hls", "", Make_Hls},                                 // 16
    {nullptr, "File_Ibi", "", Make_Ibi},                                 // 17
    {nullptr, "File_Ism", "", Make_Ism},                                 // 18
    {nullptr, "File_Ivf", "", Make_Ivf},                                 // 19
    {nullptr, "File_Lxf", "", Make_Lxf},                                 // 20
    {nullptr, "File_Mk", "", Make_Mk},                                   // 21
    {nullptr, "File_ObXml", "", Make_ObXml},                             // 22
    {nullptr, "File_Mpeg4", "", Make_Mpeg4},                             // 23
    {nullptr, "File_MpegPs", "", Make_MpegPs},                           // 24
    {nullptr, "File_MpegTs", "", Make_MpegTs},                           // 25
    {nullptr, "File_MpegTs", "N", Make_MpegTs_N},                        // 26
    {nullptr, "File_Mxf", "", Make_Mxf},                                 // 27
    {nullptr, "File_Nsv", "", Make_Nsv},                                 // 28
    {nullptr, "File_Nut", "", Make_Nut},                                 // 29
    {nullptr, "File_Ogg", "", Make_Ogg},                                 // 30
    {nullptr, "File_P2_Clip", "", Make_P2_Clip},                         // 31
    {nullptr, "File_Pmp", "", Make_Pmp},                                 // 32
    {nullptr, "File_Ptx", "", Make_Ptx},                                 // 33
    {nullptr, "File_Riff", "", Make_Riff},                               // 34
    {nullptr, "File_Rm", "", Make_Rm},                                   // 35
    {nullptr, "File_SequenceInfo", "", Make_SequenceInfo},               // 36
    {nullptr, "File_Skm", "", Make_Skm},                                 // 37
    {nullptr, "File_Swf", "", Make_Swf},                                 // 38
    {nullptr, "File_MpegTs", "S", Make_MpegTs_S},                        // 39
    {nullptr, "File_MpegTs", "S N", Make_MpegTs_S_N},                    // 40
    {nullptr, "File_Wm", "", Make_Wm},                                   // 41
    {nullptr, "File_Wtv", "", Make_Wtv},                                 // 42
    {nullptr, "File_Xdcam_Clip", "", Make_Xdcam_Clip},                   // 43
    {nullptr, "File_Dpg", "", Make_Dpg},                                 // 44
    {nullptr, "File_Apv", "", Make_Apv},                                 // 45
    {nullptr, "File_Av1", "L", Make_Av1_L},                              // 46
    {nullptr, "File_Av1", "", Make_Av1},                                 // 47
    {nullptr, "File_Av2", "L", Make_Av2_L},                              // 48
    {nullptr, "File_Avc", "", Make_Avc},                                 // 49
    {nullptr, "File_HdrVividMetadata", "", Make_HdrVividMetadata},       // 50
    {nullptr, "File_Hevc", "", Make_Hevc},                               // 51
    {nullptr, "File_AvsV", "", Make_AvsV},                               // 52
    {nullptr, "File_Avs3V", "", Make_Avs3V},                             // 53
    {nullptr, "File_Dirac", "", Make_Dirac},                             // 54
    {nullptr, "File_DolbyVisionMetadata", "", Make_DolbyVisionMetadata}, // 55
    {nullptr, "File_Flic", "", Make_Flic},                               // 56
    {nullptr, "File_Mpeg4v", "", Make_Mpeg4v},                           // 57
    {nullptr, "File_Mpegv", "", Make_Mpegv},                             // 58
    {nullptr, "File_Vc1", "", Make_Vc1},                                 // 59
    {nullptr, "File_Vc3", "", Make_Vc3},                                 // 60
    {nullptr, "File_Y4m", "", Make_Y4m},                                 // 61
    {nullptr, "File_Aac", "", Make_Aac},                                 // 62
    {nullptr, "File_Ac3", "", Make_Ac3},                                 // 63
    {nullptr, "File_Ac4", "", Make_Ac4},                                 // 64
    {nullptr, "File_SmpteSt0337", "", Make_SmpteSt0337},                 // 65
    {nullptr, "File_Als", "", Make_Als},                                 // 66
    {nullptr, "File_Amr", "", Make_Amr},                                 // 67
    {nullptr, "File_Amv", "", Make_Amv},                                 // 68
    {nullptr, "File_Ape", "", Make_Ape},                                 // 69
    {nullptr, "File_Aptx100", "", Make_Aptx100},                         // 70
    {nullptr, "File_Au", "", Make_Au},                                   // 71
    {nullptr, "File_Caf", "", Make_Caf},                                 // 72
    {nullptr, "File_Dsf", "", Make_Dsf},                                 // 73
    {nullptr, "File_Dsdiff", "", Make_Dsdiff},                           // 74
    {nullptr, "File_Dts", "", Make_Dts},                                 // 75
    {nullptr, "File_DtsUhd", "", Make_DtsUhd},                           // 76
    {nullptr, "File_Dat", "", Make_Dat},                                 // 77
    {nullptr, "File_Flac", "", Make_Flac},                               // 78
    {nullptr, "File_Iamf", "", Make_Iamf},                               // 79
    {nullptr, "File_ImpulseTracker", "", Make_ImpulseTracker},           // 80
    {nullptr, "File_La", "", Make_La},                                   // 81
    {nullptr, "File_Midi", "", Make_Midi},                               // 82
    {nullptr, "File_Module", "", Make_Module},                           // 83
    {nullptr, "File_Mpc", "", Make_Mpc},                                 // 84
    {nullptr, "File_MpcSv8", "", Make_MpcSv8},                           // 85
    {nullptr, "File_OpenMG", "", Make_OpenMG},                           // 86
    {nullptr, "File_Rkau", "", Make_Rkau},                               // 87
    {nullptr, "File_Tak", "", Make_Tak},                                 // 88
    {nullptr, "File_ScreamTracker3", "", Make_ScreamTracker3},           // 89
    {nullptr, "File_Tta", "", Make_Tta},                                 // 90
    {nullptr, "File_TwinVQ", "", Make_TwinVQ},                           // 91
    {nullptr, "File_Wvpk", "", Make_Wvpk},                               // 92
    {nullptr, "File_ExtendedModule", "", Make_ExtendedModule},           // 93
    {nullptr, "File_N19", "", Make_N19},                                 // 94
    {nullptr, "File_Pac", "", Make_Pac},                                 // 95
    {nullptr, "File_Pdf", "", Make_Pdf},                                 // 96
    {nullptr, "File_Scc", "", Make_Scc},                                 // 97
    {nullptr, "File_Sdp", "", Make_Sdp},                                 // 98
    {nullptr, "File_SubRip", "", Make_SubRip},                           // 99
    {nullptr, "File_Teletext", "", Make_Teletext},                       // 100
    {nullptr, "File_Ttml", "", Make_Ttml},                               // 101
    {nullptr, "File_OtherText", "", Make_OtherText},                     // 102
    {nullptr, "File_ArriRaw", "", Make_ArriRaw},                         // 103
    {nullptr, "File_Bmp", "", Make_Bmp},                                 // 104
    {nullptr, "File_AmigaIcon", "", Make_AmigaIcon},                     // 105
    {nullptr, "File_Bpg", "", Make_Bpg},                                 // 106
    {nullptr, "File_Dds", "", Make_Dds},                                 // 107
    {nullptr, "File_Dpx", "", Make_Dpx},                                 // 108
    {nullptr, "File_Gif", "", Make_Gif},                                 // 109
    {nullptr, "File_Ico", "", Make_Ico},                                 // 110
    {nullptr, "File_Jpeg", "", Make_Jpeg},                               // 111
    {nullptr, "File_Pcx", "", Make_Pcx},                                 // 112
    {nullptr, "File_Png", "", Make_Png},                                 // 113
    {nullptr, "File_Psd", "", Make_Psd},                                 // 114
    {nullptr, "File_Tiff", "", Make_Tiff},                               // 115
    {nullptr, "File_WebP", "", Make_WebP},                               // 116
    {nullptr, "File_Ace", "", Make_Ace},                                 // 117
    {nullptr, "File_7z", "", Make_7z},                                   // 118
    {nullptr, "File_Bzip2", "", Make_Bzip2},                             // 119
    {nullptr, "File_Elf", "", Make_Elf},                                 // 120
    {nullptr, "File_Gzip", "", Make_Gzip},                               // 121
    {nullptr, "File_Iso9660", "", Make_Iso9660},                         // 122
    {nullptr, "File_MachO", "", Make_MachO},                             // 123
    {nullptr, "File_Mz", "", Make_Mz},                                   // 124
    {nullptr, "File_Rar", "", Make_Rar},                                 // 125
    {nullptr, "File_Tar", "", Make_Tar},                                 // 126
    {nullptr, "File_Zip", "", Make_Zip},                                 // 127
    {nullptr, "File_Other", "", Make_Other},                             // 128
    {nullptr, "File_Mpega", "", Make_Mpega},                             // 129
    {nullptr, "File_Tga", "", Make_Tga},                                 // 130
    {nullptr, "File_H263", "", Make_H263},                               // 131
    {nullptr, "File_Icc", "", Make_Icc},                                 // 132
    {nullptr, "File_SphericalVideo", "", Make_SphericalVideo},           // 133
    {nullptr, "File_Xmp", "", Make_Xmp},                                 // 134
    {nullptr, "File_Adm", "", Make_Adm},                                 // 135
    {nullptr, "File_Unknown", "", Make_Unknown},                         // 136
};

// Short names: compared whole, letter case included. Several names may lead to one class.
constexpr Parser_Entry Name_Table[] = {
    {u"Aaf", "File_Aaf", "", Make_Aaf},
    {u"Adm", "File_Adm", "", Make_Adm},
    {u"Bdav", "File_MpegTs", "P", Make_MpegTs_P},
    {u"Bdmv", "File_Bdmv", "", Make_Bdmv},
    {u"Cdxa", "File_Cdxa", "", Make_Cdxa},
    {u"DashMpd", "File_DashMpd", "", Make_DashMpd},
    {u"DcpAm", "File_DcpAm", "", Make_DcpAm},
    {u"DcpCpl", "File_DcpCpl", "", Make_DcpCpl},
    {u"DcpPkg", "File_DcpPkl", "", Make_DcpPkl},
    {u"Dpg", "File_Dpg", "", Make_Dpg},
    {u"DvDif", "File_DvDif", "", Make_DvDif},
    {u"Dvdv", "File_Dvdv", "", Make_Dvdv},
    {u"Dxw", "File_Dxw", "", Make_Dxw},
    {u"Flv", "File_Flv", "", Make_Flv},
    {u"Gxf", "File_Gxf", "", Make_Gxf},
    {u"HdsF4m", "File_HdsF4m", "", Make_HdsF4m},
    {u"Hls", "File_Hls", "", Make_Hls},
    {u"Ism", "File_Ism", "", Make_Ism},
    {u"Ivf", "File_Ivf", "", Make_Ivf},
    {u"Lxf", "File_Lxf", "", Make_Lxf},
    {u"ObXml", "File_ObXml", "", Make_ObXml},
    {u"Mk", "File_Mk", "", Make_Mk},
    {u"Mpeg4", "File_Mpeg4", "", Make_Mpeg4},
    {u"QuickTimeTC", "File_Mpeg4_TimeCode", "", Make_Mpeg4_TimeCode},
    {u"MpegPs", "File_MpegPs", "", Make_MpegPs},
    {u"MpegTs", "File_MpegTs", "", Make_MpegTs},
    {u"Mxf", "File_Mxf", "", Make_Mxf},
    {u"Nsv", "File_Nsv", "", Make_Nsv},
    {u"Nut", "File_Nut", "", Make_Nut},
    {u"Ogg", "File_Ogg", "", Make_Ogg},
    {u"P2_Clip", "File_P2_Clip", "", Make_P2_Clip},
    {u"Pmp", "File_Pmp", "", Make_Pmp},
    {u"Ptx", "File_Ptx", "", Make_Ptx},
    {u"Riff", "File_Riff", "", Make_Riff},
    {u"Rm", "File_Rm", "", Make_Rm},
    {u"SequenceInfo", "File_SequenceInfo", "", Make_SequenceInfo},
    {u"Skm", "File_Skm", "", Make_Skm},
    {u"Swf", "File_Swf", "", Make_Swf},
    {u"Wm", "File_Wm", "", Make_Wm},
    {u"Wtv", "File_Wtv", "", Make_Wtv},
    {u"Xdcam_Clip", "File_Xdcam_Clip", "", Make_Xdcam_Clip},
    {u"Apv", "File_Apv", "", Make_Apv},
    {u"Av1", "File_Av1", "L", Make_Av1_L},
    {u"Av2", "File_Av2", "L", Make_Av2_L},
    {u"Avc", "File_Avc", "", Make_Avc},
    {u"Hevc", "File_Hevc", "", Make_Hevc},
    {u"AvsV", "File_AvsV", "", Make_AvsV},
    {u"Avs3V", "File_Avs3V", "", Make_Avs3V},
    {u"Dirac", "File_Dirac", "", Make_Dirac},
    {u"DolbyVisionMetadata", "File_DolbyVisionMetadata", "", Make_DolbyVisionMetadata},
    {u"Flic", "File_Flic", "", Make_Flic},
    {u"H263", "File_H263", "", Make_H263},
    {u"Mpeg4v", "File_Mpeg4v", "", Make_Mpeg4v},
    {u"Mpegv", "File_Mpegv", "", Make_Mpegv},
    {u"Vc1", "File_Vc1", "", Make_Vc1},
    {u"Vc3", "File_Vc3", "", Make_Vc3},
    {u"Y4m", "File_Y4m", "", Make_Y4m},
    {u"Adts", "File_Aac", "ADTS", Make_Aac_ADTS},
    {u"Ac3", "File_Ac3", "", Make_Ac3},
    {u"Ac4", "File_Ac4", "", Make_Ac4},
    {u"Aes3", "File_SmpteSt0337", "", Make_SmpteSt0337},
    {u"Als", "File_Als", "", Make_Als},
    {u"Amr", "File_Amr", "", Make_Amr},
    {u"Amv", "File_Amv", "", Make_Amv},
    {u"Ape", "File_Ape", "", Make_Ape},
    {u"Aptx100", "File_Aptx100", "", Make_Aptx100},
    {u"Au", "File_Au", "", Make_Au},
    {u"Caf", "File_Caf", "", Make_Caf},
    {u"Dsf", "File_Dsf", "", Make_Dsf},
    {u"Dsdiff", "File_Dsdiff", "", Make_Dsdiff},
    {u"Dts", "File_Dts", "", Make_Dts},
    {u"DtsUhd", "File_DtsUhd", "", Make_DtsUhd},
    {u"Dat", "File_Dat", "", Make_Dat},
    {u"DolbyE", "File_DolbyE", "", Make_DolbyE},
    {u"Flac", "File_Flac", "", Make_Flac},
    {u"Iamf", "File_Iamf", "", Make_Iamf},
    {u"It", "File_ImpulseTracker", "", Make_ImpulseTracker},
    {u"La", "File_La", "", Make_La},
    {u"Midi", "File_Midi", "", Make_Midi},
    {u"Mod", "File_Module", "", Make_Module},
    {u"Mpc", "File_Mpc", "", Make_Mpc},
    {u"MpcSv8", "File_MpcSv8", "", Make_MpcSv8},
    {u"Mpega", "File_Mpega", "", Make_Mpega},
    {u"OpenMG", "File_OpenMG", "", Make_OpenMG},
    {u"Rkau", "File_Rkau", "", Make_Rkau},
    {u"S3m", "File_ScreamTracker3", "", Make_ScreamTracker3},
    {u"Tak", "File_Tak", "", Make_Tak},
    {u"Tta", "File_Tta", "", Make_Tta},
    {u"TwinVQ", "File_TwinVQ", "", Make_TwinVQ},
    {u"Wvpk", "File_Wvpk", "", Make_Wvpk},
    {u"Xm", "File_ExtendedModule", "", Make_ExtendedModule},
    {u"CEA-608", "File_Eia608", "", Make_Eia608},
    {u"EIA-608", "File_Eia608", "", Make_Eia608},
    {u"CDP", "File_Cdp", "", Make_Cdp},
    {u"N19", "File_N19", "", Make_N19},
    {u"PAC", "File_Pac", "", Make_Pac},
    {u"PDF", "File_Pdf", "", Make_Pdf},
    {u"SCC", "File_Scc", "", Make_Scc},
    {u"SDP", "File_Sdp", "", Make_Sdp},
    {u"SubRip", "File_SubRip", "", Make_SubRip},
    {u"WebVTT", "File_SubRip", "", Make_SubRip},
    {u"Teletext", "File_Teletext", "", Make_Teletext},
    {u"TTML", "File_Ttml", "", Make_Ttml},
    {u"OtherText", "File_OtherText", "", Make_OtherText},
    {u"Arri Raw", "File_ArriRaw", "", Make_ArriRaw},
    {u"Bmp", "File_Bmp", "", Make_Bmp},
    {u"Bpg", "File_Bpg", "", Make_Bpg},
    {u"AmigaIcon", "File_AmigaIcon", "", Make_AmigaIcon},
    {u"Dds", "File_Dds", "", Make_Dds},
    {u"Dpx", "File_Dpx", "", Make_Dpx},
    {u"Exr", "File_Exr", "", Make_Exr},
    {u"Gif", "File_Gif", "", Make_Gif},
    {u"Ico", "File_Ico", "", Make_Ico},
    {u"Jpeg", "File_Jpeg", "", Make_Jpeg},
    {u"PCX", "File_Pcx", "", Make_Pcx},
    {u"Png", "File_Png", "", Make_Png},
    {u"Psd", "File_Psd", "", Make_Psd},
    {u"Tiff", "File_Tiff", "", Make_Tiff},
    {u"Tga", "File_Tga", "", Make_Tga},
    {u"WebP", "File_WebP", "", Make_WebP},
    {u"C2pa", "File_C2pa", "", Make_C2pa},
    {u"Icc", "File_Icc", "", Make_Icc},
    {u"7z", "File_7z", "", Make_7z},
    {u"Ace", "File_Ace", "", Make_Ace},
    {u"Bzip2", "File_Bzip2", "", Make_Bzip2},
    {u"Elf", "File_Elf", "", Make_Elf},
    {u"Gzip", "File_Gzip", "", Make_Gzip},
    {u"Iso9660", "File_Iso9660", "", Make_Iso9660},
    {u"Mz", "File_Mz", "", Make_Mz},
    {u"MachO", "File_MachO", "", Make_MachO},
    {u"Rar", "File_Rar", "", Make_Rar},
    {u"Tar", "File_Tar", "", Make_Tar},
    {u"Zip", "File_Zip", "", Make_Zip},
    {u"Other", "File_Other", "", Make_Other},
};

// Candidates of the probe-all parser, in order. It differs from the trial order: File_Adm second, AAC twice
// (ADIF form, then ADTS form), File_Exr present, File_Ibi, File_Vc3, File_Dat, File_Sdp, File_Teletext and
// File_Unknown absent (the prober falls back to File_Unknown itself).
constexpr Parser_Entry Probe_Candidate_List[] = {
    {nullptr, "File_Aaf", "", Make_Aaf},                                 // 1
    {nullptr, "File_Adm", "", Make_Adm},                                 // 2
    {nullptr, "File_MpegTs", "P", Make_MpegTs_P},                        // 3
    {nullptr, "File_MpegTs", "P N", Make_MpegTs_P_N},                    // 4
    {nullptr, "File_Bdmv", "", Make_Bdmv},                               // 5
    {nullptr, "File_Cdxa", "", Make_Cdxa},                               // 6
    {nullptr, "File_DashMpd", "", Make_DashMpd},                         // 7
    {nullptr, "File_DcpAm", "", Make_DcpAm},                             // 8
    {nullptr, "File_DcpCpl", "", Make_DcpCpl},                           // 9
    {nullptr, "File_DcpPkl", "", Make_DcpPkl},                           // 10
    {nullptr, "File_Dpg", "", Make_Dpg},                                 // 11
    {nullptr, "File_DvDif", "", Make_DvDif},                             // 12
    {nullptr, "File_Dvdv", "", Make_Dvdv},                               // 13
    {nullptr, "File_Dxw", "", Make_Dxw},                                 // 14
    {nullptr, "File_Flv", "", Make_Flv},                                 // 15
    {nullptr, "File_Gxf", "", Make_Gxf},                                 // 16
    {nullptr, "File_HdsF4m", "", Make_HdsF4m},                           // 17
    {nullptr, "File_Hls", "", Make_Hls},                                 // 18
    {nullptr, "File_Ism", "", Make_Ism},                                 // 19
    {nullptr, "File_Ivf", "", Make_Ivf},                                 // 20
    {nullptr, "File_Lxf", "", Make_Lxf},                                 // 21
    {nullptr, "File_Mk", "", Make_Mk},                                   // 22
    {nullptr, "File_ObXml", "", Make_ObXml},                             // 23
    {nullptr, "File_Mpeg4", "", Make_Mpeg4},                             // 24
    {nullptr, "File_MpegPs", "", Make_MpegPs},                           // 25
    {nullptr, "File_MpegTs", "", Make_MpegTs},                           // 26
    {nullptr, "File_MpegTs", "N", Make_MpegTs_N},                        // 27
    {nullptr, "File_MpegTs", "S", Make_MpegTs_S},                        // 28
    {nullptr, "File_MpegTs", "S N", Make_MpegTs_S_N},                    // 29
    {nullptr, "File_Mxf", "", Make_Mxf},                                 // 30
    {nullptr, "File_Nsv", "", Make_Nsv},                                 // 31
    {nullptr, "File_Nut", "", Make_Nut},                                 // 32
    {nullptr, "File_Ogg", "", Make_Ogg},                                 // 33
    {nullptr, "File_P2_Clip", "", Make_P2_Clip},                         // 34
    {nullptr, "File_Pmp", "", Make_Pmp},                                 // 35
    {nullptr, "File_Ptx", "", Make_Ptx},                                 // 36
    {nullptr, "File_Riff", "", Make_Riff},                               // 37
    {nullptr, "File_Rm", "", Make_Rm},                                   // 38
    {nullptr, "File_SequenceInfo", "", Make_SequenceInfo},               // 39
    {nullptr, "File_Skm", "", Make_Skm},                                 // 40
    {nullptr, "File_Swf", "", Make_Swf},                                 // 41
    {nullptr, "File_Wm", "", Make_Wm},                                   // 42
    {nullptr, "File_Wtv", "", Make_Wtv},                                 // 43
    {nullptr, "File_Xdcam_Clip", "", Make_Xdcam_Clip},                   // 44
    {nullptr, "File_Avc", "", Make_Avc},                                 // 45
    {nullptr, "File_HdrVividMetadata", "", Make_HdrVividMetadata},       // 46
    {nullptr, "File_Hevc", "", Make_Hevc},                               // 47
    {nullptr, "File_Apv", "", Make_Apv},                                 // 48
    {nullptr, "File_Av1", "L", Make_Av1_L},                              // 49
    {nullptr, "File_Av1", "", Make_Av1},                                 // 50
    {nullptr, "File_Av2", "L", Make_Av2_L},                              // 51
    {nullptr, "File_Avs3V", "", Make_Avs3V},                             // 52
    {nullptr, "File_AvsV", "", Make_AvsV},                               // 53
    {nullptr, "File_Dirac", "", Make_Dirac},                             // 54
    {nullptr, "File_DolbyVisionMetadata", "", Make_DolbyVisionMetadata}, // 55
    {nullptr, "File_Flic", "", Make_Flic},                               // 56
    {nullptr, "File_Mpeg4v", "", Make_Mpeg4v},                           // 57
    {nullptr, "File_Mpegv", "", Make_Mpegv},                             // 58
    {nullptr, "File_Vc1", "", Make_Vc1},                                 // 59
    {nullptr, "File_Y4m", "", Make_Y4m},                                 // 60
    {nullptr, "File_Aac", "ADIF", Make_Aac_ADIF},                        // 61
    {nullptr, "File_Aac", "ADTS", Make_Aac_ADTS},                        // 62
    {nullptr, "File_Ac3", "", Make_Ac3},                                 // 63
    {nullptr, "File_Ac4", "", Make_Ac4},                                 // 64
    {nullptr, "File_SmpteSt0337", "", Make_SmpteSt0337},                 // 65
    {nullptr, "File_Als", "", Make_Als},                                 // 66
    {nullptr, "File_Amr", "", Make_Amr},                                 // 67
    {nullptr, "File_Amv", "", Make_Amv},                                 // 68
    {nullptr, "File_Ape", "", Make_Ape},                                 // 69
    {nullptr, "File_Aptx100", "", Make_Aptx100},                         // 70
    {nullptr, "File_Au", "", Make_Au},                                   // 71
    {nullptr, "File_Caf", "", Make_Caf},                                 // 72
    {nullptr, "File_Dsf", "", Make_Dsf},                                 // 73
    {nullptr, "File_Dsdiff", "", Make_Dsdiff},                           // 74
    {nullptr, "File_Dts", "", Make_Dts},                                 // 75
    {nullptr, "File_DtsUhd", "", Make_DtsUhd},                           // 76
    {nullptr, "File_Flac", "", Make_Flac},                               // 77
    {nullptr, "File_Iamf", "", Make_Iamf},                               // 78
    {nullptr, "File_ImpulseTracker", "", Make_ImpulseTracker},           // 79
    {nullptr, "File_La", "", Make_La},                                   // 80
    {nullptr, "File_Midi", "", Make_Midi},                               // 81
    {nullptr, "File_Module", "", Make_Module},                           // 82
    {nullptr, "File_Mpc", "", Make_Mpc},                                 // 83
    {nullptr, "File_MpcSv8", "", Make_MpcSv8},                           // 84
    {nullptr, "File_OpenMG", "", Make_OpenMG},                           // 85
    {nullptr, "File_Rkau", "", Make_Rkau},                               // 86
    {nullptr, "File_ScreamTracker3", "", Make_ScreamTracker3},           // 87
    {nullptr, "File_Tak", "", Make_Tak},                                 // 88
    {nullptr, "File_Tta", "", Make_Tta},                                 // 89
    {nullptr, "File_TwinVQ", "", Make_TwinVQ},                           // 90
    {nullptr, "File_Wvpk", "", Make_Wvpk},                               // 91
    {nullptr, "File_ExtendedModule", "", Make_ExtendedModule},           // 92
    {nullptr, "File_N19", "", Make_N19},                                 // 93
    {nullptr, "File_Pac", "", Make_Pac},                                 // 94
    {nullptr, "File_Pdf", "", Make_Pdf},                                 // 95
    {nullptr, "File_Scc", "", Make_Scc},                                 // 96
    {nullptr, "File_SubRip", "", Make_SubRip},                           // 97
    {nullptr, "File_Ttml", "", Make_Ttml},                               // 98
    {nullptr, "File_OtherText", "", Make_OtherText},                     // 99
    {nullptr, "File_ArriRaw", "", Make_ArriRaw},                         // 100
    {nullptr, "File_Bmp", "", Make_Bmp},                                 // 101
    {nullptr, "File_Bpg", "", Make_Bpg},                                 // 102
    {nullptr, "File_AmigaIcon", "", Make_AmigaIcon},                     // 103
    {nullptr, "File_Dds", "", Make_Dds},                                 // 104
    {nullptr, "File_Dpx", "", Make_Dpx},                                 // 105
    {nullptr, "File_Exr", "", Make_Exr},                                 // 106
    {nullptr, "File_Gif", "", Make_Gif},                                 // 107
    {nullptr, "File_Ico", "", Make_Ico},                                 // 108
    {nullptr, "File_Jpeg", "", Make_Jpeg},                               // 109
    {nullptr, "File_Pcx", "", Make_Pcx},                                 // 110
    {nullptr, "File_Png", "", Make_Png},                                 // 111
    {nullptr, "File_Psd", "", Make_Psd},                                 // 112
    {nullptr, "File_Tiff", "", Make_Tiff},                               // 113
    {nullptr, "File_WebP", "", Make_WebP},                               // 114
    {nullptr, "File_SphericalVideo", "", Make_SphericalVideo},           // 115
    {nullptr, "File_Xmp", "", Make_Xmp},                                 // 116
    {nullptr, "File_7z", "", Make_7z},                                   // 117
    {nullptr, "File_Ace", "", Make_Ace},                                 // 118
    {nullptr, "File_Bzip2", "", Make_Bzip2},                             // 119
    {nullptr, "File_Elf", "", Make_Elf},                                 // 120
    {nullptr, "File_Gzip", "", Make_Gzip},                               // 121
    {nullptr, "File_Iso9660", "", Make_Iso9660},                         // 122
    {nullptr, "File_MachO", "", Make_MachO},                             // 123
    {nullptr, "File_Mz", "", Make_Mz},                                   // 124
    {nullptr, "File_Rar", "", Make_Rar},                                 // 125
    {nullptr, "File_Tar", "", Make_Tar},                                 // 126
    {nullptr, "File_Zip", "", Make_Zip},                                 // 127
    {nullptr, "File_Other", "", Make_Other},                             // 128
    {nullptr, "File_Mpega", "", Make_Mpega},                             // 129
    {nullptr, "File_Tga", "", Make_Tga},                                 // 130
    {nullptr, "File_H263", "", Make_H263},                               // 131
    {nullptr, "File_Icc", "", Make_Icc},                                 // 132
};

} // namespace

// Source of the loop in Run_Parser_Trials, which walks the rows from first to last and stops at
// the first parser that accepts, so the order of the rows is behaviour and not just layout. A row
// with an empty factory is passed over before the current parser is touched. Name is null in all
// 136 rows, so this list cannot serve a lookup by name.
std::span<const Parser_Entry> Get_Trial_List() {
    // The array converts to a span that takes its length from the array type, so a new row is
    // counted without any number to update here. The span only points at the rows and does not
    // copy them. The array has static storage, so callers may keep the span or its entries for as
    // long as the program runs.
    return Trial_List;
}

// Searched from top to bottom by Create_Parser_By_Name, which stops at the first equal name even
// if that row has no factory. The order matters only for duplicates: a second row with the same
// name would never be reached. Ten trial rows have no counterpart here, for instance four of the
// six transport stream forms and File_Unknown, and eight names have no trial row, such as "Exr",
// "DolbyE" and "WebVTT", which makes 136 - 10 + 8 = 134 rows.
std::span<const Parser_Entry> Get_Parser_Name_Table() {
    // Here every row has a non-null Name, which the lookup relies on because it compares against
    // that pointer without testing it first. A new row must keep to this.
    return Name_Table;
}

// Kept as a list of its own because its order and content differ from the trials, so a new parser
// meant for both needs a row in each. The sizes can be checked against one another: of the 136
// trials six classes are absent, File_Exr is added and AAC takes two rows instead of one, which
// gives 136 - 6 + 1 + 1 = 132.
std::span<const Parser_Entry> Get_Probe_Candidate_List() {
    // Ends without a row that accepts anything, so a caller that reaches the end has found no
    // parser and has to deal with that case itself. As in the trial list, Name is null in every
    // row.
    return Probe_Candidate_List;
}

} // namespace orbicle
