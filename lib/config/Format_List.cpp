// The built-in list of the file formats the library knows, 189 rows (WTV twice), one per line:
// name;long name;(empty);kind letter;parser short name;description;extensions;media type;web address;compression
// Kind letters: M container, V video, A audio, I image, T text, C other (archives, executables), O other files.
// Trailing empty cells are left out.
#include "config/Language_Tables_Data.h"

namespace orbicle {

// Holds the format table as one UTF-8 constant whose cells are found by position, so a cell moves
// as soon as a semicolon is added or dropped before it. In "CDDA;;;M;Riff;Compact Disc Digital
// Audio;cda;;;Lossless" the two empty cells after "cda" stand for the media type and the web
// address and keep "Lossless" in the tenth cell. Blanks separate the extensions inside their cell,
// and one extension may stand in several rows, as "mts" does for BDAV and MPEG-TS. The first row
// starts right after the opening parenthesis, because a line break there would put an empty line
// before it.
const char Format_List_Text[] = R"TBL(AAF;;;M;Aaf;Advanced Authoring Format;aaf;;https://www.amwa.tv
AIFF;;;M;Riff;Audio Interchange File Format;aiff aif aifc afc;audio/aiff
AMV;;;M;Riff;Actions Media Video;amv
AVI;;;M;Riff;Audio Video Interleave;avi divx;video/vnd.avi
BDAV;;;M;Bdav;Blu-ray Video;m2ts mts ssif;video/MP2T
Blu-ray Clip info;;;M;Bdmv;Blu-ray clip information;clpi
Blu-ray Index;;;M;Bdmv;Blu-ray disc index;bdmv
Blu-ray Movie object;;;M;Bdmv;Blu-ray movie objects;bdmv
Blu-ray Playlist;;;M;Bdmv;Blu-ray movie playlist;mpls
CDDA;;;M;Riff;Compact Disc Digital Audio;cda;;;Lossless
CDXA;;;M;Cdxa;Compact Disc eXtended Architecture;dat
DASH MPD;;;M;DashMpd;Dynamic Adaptive Streaming over HTTP;mpd;application/dash+xml
DV;;;M;DvdDif;;dv dif;video/DV;;Lossy
DivX;;;M;Riff;DivX Media Format;divx;video/divx
DPG;;;M;Dpg;Nintendo DS video;dpg
DVD Video;;;M;Dvdv;DVD-Video information files;ifo bup
Flash Video;;;M;Flv;;flv;video/x-flv
GXF;;;M;Gxf;General eXchange Format (SMPTE ST 360);gxf;application/gxf
HDS F4M;Adobe HTTP Dynamic Streaming manifest;;M;HdsF4m;HTTP Dynamic Streaming;f4m
HEIF;;;M;Mpeg4;High Efficiency Image File Format;heif heifs heic heics avif avifs;image/heif
HLS;;;M;Hls;HTTP Live Streaming;m3u8;application/vnd.apple.mpegurl
Google Video;;;M;Riff;Google Video (AVI based);gvi
ICC;;;M;Icc;International Color Consortium profile;icc icm;application/vnd.iccprofile;https://www.color.org
ISM;IIS Smooth Streaming manifest;;M;Ism;Smooth Streaming;ism
IVF;;;M;Ivf;Simple container of raw VP8, VP9 and AV1 streams;ivf
LXF;;;M;Lxf;Leitch eXchange Format;lxf
Matroska;;;M;Mk;;mkv mka mks mk3d;video/x-matroska;https://www.matroska.org
MPEG-PS;;;M;MpegPs;MPEG Program Stream;mpeg mpg m2p vob vro pss evo dvd;video/MP2P
MPEG-TS;;;M;MpegTs;MPEG Transport Stream;ts m2t m2s m4t m4s tmf tp trp ty m2ts mts;video/MP2T
MPEG-4;;;M;Mpeg4;;braw mov mp4 m4v m4a m4b m4p m4r 3ga 3gpa 3gpp 3gp 3gpp2 3g2 k3g jpm jpx mqv ismv isma ismt f4a f4b f4v avif avifs psp;video/mp4
MTV;;;M;;Video of portable MP3/MTV players;mtv
MXF;;;M;Mxf;Material eXchange Format;mxf;application/mxf
NSV;;;M;Nsv;Nullsoft Streaming Video;nsv
NUT;;;M;Nut;;nut
Ogg;;;M;Ogg;;ogg ogm oga ogv ogx spx opus;video/ogg;https://xiph.org/ogg/
PMP;;;M;Pmp;PlayStation Portable video (PMP mod);pmp
PTX;;;M;Ptx;Pro Tools session;ptx
QuickTime;;;M;Mpeg4;Original Apple specifications;braw mov qt;video/quicktime
RealMedia;;;M;Rm;;rm rmvb ra;application/vnd.rn-realmedia
RIFF-MMP;;;M;Riff;RIFF multimedia movie
ShockWave;;;M;Swf;Shockwave Flash;swf;application/x-shockwave-flash
SKM;;;M;Skm;Korean mobile phone video;skm
WebM;;;M;Mk;;webm weba;video/webm;https://www.webmproject.org
Windows Media;;;M;Wm;Advanced Systems Format;asf wmv wma dvr-ms;video/x-ms-asf
WTV;;;M;Wtv;Windows Recorded TV Show;wtv
APV;;;V;Apv;Advanced Professional Video;apv
AV1;;;V;Av1;AOMedia Video 1;av1 obu;video/AV1;https://aomedia.org
AV2;;;V;Av2;AOMedia Video 2;av2;;https://aomedia.org
AVC;;;V;Avc;Advanced Video Codec;h264 264 avc jsv;video/H264
AVS Video;;;V;AvsV;Audio Video Standard, video part;avs cavs;;;Lossy
AVS3 Video;;;V;Avs3V;Audio Video Standard 3, video part;avs3
Cinegy Daniel;;;V;;Cinegy Daniel intermediate codec
Cinegy Daniel2;;;V;;Cinegy Daniel2 intermediate codec
Dirac;;;V;Dirac;;drc vc2
FFV1;;;V;;FF Video Codec 1;;;;Lossless
FFV2;;;V;;FF Video Codec 2;;;;Lossless
FLC;;;V;Flic;Autodesk animation (FLC);flc;;;Lossless
FLI;;;V;Flic;Autodesk animation (FLI);fli;;;Lossless
FLIC;;;V;Flic;Autodesk animation;;;;Lossless
H.261;;;V;;;h261;video/H261;;Lossy
H.263;;;V;H263;;h263;video/H263;;Lossy
HEVC;;;V;Hevc;High Efficiency Video Coding;h265 265 hevc;video/H265
MPEG Video;;;V;Mpegv;;mpgv mpv mp1v m1v mp2v m2v;video/MPV;;Lossy
MPEG-4 Visual;;;V;Mpeg4v;;m4v mp4v;video/MP4V-ES;;Lossy
Theora;;;V;;;;;https://www.theora.org;Lossy
VC-1;;;V;Vc1;Video Codec 1 (SMPTE ST 421);vc1;video/vc1;;Lossy
YUV4MPEG2;;;V;Y4m;;y4m;;;Lossless
VP8;;;V;;;;video/VP8;https://www.webmproject.org;Lossy
YUV;;;V;;Raw YUV video;yuv;;;Lossless
AAC;;;A;;Advanced Audio Coding;;;;Lossy
AC-3;;;A;Ac3;Audio Coding 3;ac3;audio/ac3;;Lossy
AC-4;;;A;Ac4;Audio Coding 4;ac4;audio/ac4;;Lossy
ADIF;;;A;;Audio Data Interchange Format;;;;Lossy
ADTS;;;A;Adts;Audio Data Transport Stream;aac adts;audio/aac;;Lossy
ALS;;;A;Als;MPEG-4 Audio Lossless Coding;als;;;Lossless
AMR;;;A;Amr;Adaptive Multi-Rate;amr awb;audio/AMR;;Lossy
APAC;;;A;;Apple Positional Audio Codec
Atrac;;;A;;Adaptive Transform Acoustic Coding;;;;Lossy
Atrac3;;;A;;Adaptive Transform Acoustic Coding 3;;;;Lossy
Atrac9;;;A;;Adaptive Transform Acoustic Coding 9;at9;;;Lossy
APT-X100;;;A;Aptx100;apt-X 100;;;;Lossy
AU;;;A;Au;Sun and NeXT audio;au snd;audio/basic;;Lossless
Auro-Cx;;;A;;Auro Technologies audio codec
CAF;;;A;Caf;Core Audio Format;caf;audio/x-caf
DAT;;;A;Dat;Digital Audio Tape;;;;Lossless
DolbyE;;;A;DolbyE;Dolby E;;;;Lossy
DSDIFF;;;A;Dsdiff;Direct Stream Digital Interchange File Format;dff;;;Lossless
DSD;;;A;;Direct Stream Digital;;;;Lossless
DSF;;;A;Dsf;DSD Stream File;dsf;;;Lossless
DST;;;A;Dsdiff;Direct Stream Transfer;;;;Lossless
DTS;;;A;Dts;Digital Theater Systems;dts dtshd;audio/vnd.dts;;Lossy
DTS-HD;;;A;Dts;Digital Theater Systems High Definition;dtshd;audio/vnd.dts.hd
DTS-UHD;;;A;DtsUhd;Digital Theater Systems Ultra High Definition;;;;Lossy
E-AC-3;;;A;Ac3;Enhanced AC-3;ec3 eac3;audio/eac3;;Lossy
Extended Module;;;A;Xm;;xm
FLAC;;;A;Flac;Free Lossless Audio Codec;flac;audio/flac;https://xiph.org/flac/;Lossless
G.719;;;A;;ITU-T G.719;;;;Lossy
G.722;;;A;;ITU-T G.722;;audio/G722;;Lossy
G.722.1;;;A;;ITU-T G.722.1;;audio/G7221;;Lossy
G.723;;;A;;ITU-T G.723.1;;audio/G723;;Lossy
G.729;;;A;;ITU-T G.729;;audio/G729;;Lossy
G.729.1;;;A;;ITU-T G.729.1;;;;Lossy
IAMF;;;A;Iamf;Immersive Audio Model and Formats;iamf
Impulse Tracker;;;A;It;;it
LA;;;A;La;Lossless Audio;la;;;Lossless
MIDI;;;A;Midi;Musical Instrument Digital Interface;mid midi kar;audio/midi
Module;;;A;Mod;;mod
Monkey's Audio;;;A;Ape;;ape mac;;https://www.monkeysaudio.com;Lossless
MPEG Audio;;;A;Mpega;;m1a mpa mpa1 mp1 m2a mpa2 mp2 mp3;audio/mpeg;;Lossy
OpenMG;;;A;OpenMG;;oma omg aa3 at3;;;Lossy
Musepack SV7;;;A;Mpc;;mpc mp+;;https://www.musepack.net;Lossy
Musepack SV8;;;A;MpcSv8;;mpc;;https://www.musepack.net;Lossy
QCELP;;;A;;Qualcomm Code Excited Linear Prediction;;audio/QCELP;;Lossy
QLCM;;;A;Riff;Qualcomm PureVoice file;qcp
RIFF-MIDI;;;A;Riff;;rmi
RKAU;RK Audio;;A;Rkau;;rka;;;Lossless
Scream Tracker 3;;;A;S3m;;s3m
Shorten;;;A;Other;;shn;;;Lossless
SLS;;;A;;MPEG-4 Scalable Lossless Coding;;;;Lossless
S/PDIF;;;A;Aes3;Sony/Philips Digital Interface Format
Speex;;;A;;;spx;audio/speex;https://www.speex.org;Lossy
USAC;;;A;;Unified Speech and Audio Coding;;;;Lossy
Opus;;;A;;;opus;audio/opus;https://opus-codec.org;Lossy
TAK;;;A;Tak;Tom's lossless Audio Kompressor;tak;;;Lossless
TrueHD;;;A;Ac3;Dolby TrueHD;thd;;;Lossless
TwinVQ;;;A;TwinVQ;Transform-domain Weighted Interleave Vector Quantization;vqf;;;Lossy
Vorbis;;;A;;;;;https://xiph.org/vorbis/;Lossy
Wave;;;A;Riff;Waveform Audio;wav bwf rf64;audio/vnd.wave
Wave64;;;A;Riff;Sony Wave64;w64
WavPack;;;A;Wvpk;;wv wvc;;https://www.wavpack.com
Amiga Icon;;;I;AmigaIcon;;info;;;Lossless
APNG;;;I;Png;Animated Portable Network Graphics;apng;image/apng;;Lossless
Arri Raw;;;I;Arri Raw;;ari;;;Lossless
ARW;;;I;Tiff;Sony Alpha Raw;arw
Bitmap;;;I;Bmp;;bmp;image/bmp;;Lossless
BPG;;;I;Bpg;Better Portable Graphics;bpg;image/bpg;;Lossy
DDS;;;I;Dds;DirectDraw Surface;dds;;;Lossy
DNG;;;I;Tiff;Digital Negative;dng;;;Lossless
DPX;;;I;Dpx;Digital Picture Exchange (SMPTE ST 268);dpx;;;Lossless
EXR;;;I;Exr;OpenEXR;exr;image/x-exr
DIB;;;I;Bmp;Device Independent Bitmap;dib;;;Lossless
GIF;;;I;Gif;Graphics Interchange Format;gif;image/gif;;Lossless
ICO;;;I;Ico;Windows icon and cursor;ico cur;image/vnd.microsoft.icon;;Lossless
JNG;;;I;Png;JPEG Network Graphics;jng;image/x-jng;;Lossy
JPEG;;;I;Jpeg;;jpeg jpg jpe jps mpo h3d mjpg mjpeg ljpg;image/jpeg;;Lossy
JPEG 2000;;;I;Jpeg;;jp2 j2k j2c jpf jpg2 jph jhc;image/jp2
LZ77;;;I;;Lempel-Ziv 1977 compression;;;;Lossless
MNG;;;I;Png;Multiple-image Network Graphics;mng;video/x-mng;;Lossless
NEF;;;I;Tiff;Nikon Electronic Format;nef
NRW;;;I;Tiff;Nikon Raw (compact cameras);nrw
PCX;;;I;PCX;PC Paintbrush;pcx;image/vnd.zbrush.pcx;;Lossless
PNG;;;I;Png;Portable Network Graphics;png;image/png;;Lossless
PSD;;;I;Psd;Photoshop Document;psd psb;image/vnd.adobe.photoshop;;Lossless
RIFF Palette;;;I;Riff;;pal;;;Lossless
RLE;;;I;;Run-length encoding;rle;;;Lossless
TIFF;;;I;Tiff;Tagged Image File Format;tiff tif;image/tiff;;Lossless
TGA;;;I;Tga;Truevision TGA;tga;image/x-tga;;Lossless
7-Zip;;;C;7z;;7z;application/x-7z-compressed
ACE;;;C;Ace;;ace
ELF;;;C;Elf;Executable and Linkable Format;so elf
ISO 9660;;;C;Iso9660;;iso;application/x-iso9660-image
Mach-O;;;C;MachO;Mach object file;dylib
Mach-O Universal;;;C;MachO;Mach object file, several architectures
MZ;;;C;Mz;DOS and Windows executable;exe dll;application/vnd.microsoft.portable-executable
RAR;;;C;Rar;Roshal Archive;rar;application/vnd.rar
TAR;;;C;Tar;Tape archive;tar;application/x-tar
ZIP;;;C;Zip;;zip;application/zip
Adobe encore DVD;;;T;OtherText
AQTitle;;;T;OtherText;;aqt
ASS;;;T;OtherText;Advanced SubStation Alpha;ass ssa
Captions 32;;;T;OtherText
Captions Inc;;;T;OtherText
CPC Captioning;;;T;OtherText
Cheeta;;;T;Other
N19;;;T;N19;EBU Tech 3264 subtitle exchange format;stl
PAC;;;T;PAC;;pac
PDF;;;T;PDF;Portable Document Format;pdf;application/pdf
SAMI;;;T;OtherText;Synchronized Accessible Media Interchange;smi sami
SCC;;;T;SCC;Scenarist Closed Captions;scc
SubRip;;;T;SubRip;;srt;application/x-subrip
TTML;;;T;TTML;Timed Text Markup Language;ttml dfxp;application/ttml+xml
SSA;;;T;OtherText;SubStation Alpha;ssa
WebVTT;;;T;WebVTT;Web Video Text Tracks;vtt;text/vtt
Blender;;;O;Other;;blend
AutoCAD;;;O;Other;;dwg;image/vnd.dwg
PlayLater Video;;;V;;PlayLater recording
WTV;;;;Wtv;Windows Recorded TV Show;wtv
VVC;;;V;;Versatile Video Coding;h266 266 vvc;video/H266
WebP;;;I;WebP;;webp;image/webp
)TBL";

} // namespace orbicle
