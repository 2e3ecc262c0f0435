// The built-in English interface language, the default language and the base of every other one.
// 1405 lines: 1404 "term;text" pairs (identity and layout terms with two leading spaces, units with one, then
// the language names and the labels and messages), and one line without ";" that continues the text of
// Orbicle_About. Terms are unique and ASCII; texts hold no quote character.
#include "config/Language_Tables_Data.h"

namespace orbicle {

const char Language_English_Text[] = R"TBL(  Language_ISO639;en
  Author_Email;info@orvane.example
  Author_Name;Vosk
  Author_OldNames;Initial translator
  Language_Name;English
  Config_Text_ColumnSize;40
  Config_Text_Separator; : 
  Config_Text_NumberTag; #
  Config_Text_FloatSeparator;.
  Config_Text_ThousandsSeparator; 
 audio stream1; audio stream
 audio stream2; audio streams
 audio stream3; audio streams
 bit1; bit
 bit2; bits
 bit3; bits
 bps; b/s
 Bps; B/s
 Byte1; Byte
 Byte2; Bytes
 Byte3; Bytes
 channel1; channel
 channel2; channels
 channel3; channels
 chapter1; chapter
 chapter2; chapters
 chapter3; chapters
 chapters stream1; chapters stream
 chapters stream2; chapters streams
 chapters stream3; chapters streams
 character1; character
 character2; characters
 character3; characters
 day1; day
 day2; days
 day3; days
 dB0;0 dB
 dB1; dB
 dB2; dB
 dB3; dB
 file1; file
 file2; files
 file3; files
 fps1; FPS
 fps2; FPS
 fps3; FPS
 frame1; frame
 frame2; frames
 frame3; frames
 GB; GB
 Gb; Gb
 Gbps; Gb/s
 GBps; GB/s
 GHz; GHz
 GiB; GiB
 GibiByte1; GibiBytes
 GibiByte2; GibiBytes
 GibiByte3; GibiBytes
 GiBps; GiB/s
 GigaBit1; GigaBit
 GigaBit2; GigaBits
 GigaBit3; GigaBits
 GigaByte1; GigaByte
 GigaByte2; GigaBytes
 GigaByte3; GigaBytes
 hour1; hour
 hour2; hours
 hour3; hours
 Hz; Hz
 image stream1; image stream
 image stream2; image streams
 image stream3; image streams
 KB; kB
 Kb; kb
 KBps; kB/s
 Kbps; kb/s
 KHz; kHz
 KiB; KiB
 KibiBit1; KibiBit
 KibiBit2; KibiBits
 KibiBit3; KibiBits
 KibiByte1; KibiByte
 KibiByte2; KibiBytes
 KibiByte3; KibiBytes
 KiBps; KiB/s
 KiloBit1; KiloBit
 KiloBit2; KiloBits
 KiloBit3; KiloBits
 KiloByte1; KiloByte
 KiloByte2; KiloBytes
 KiloByte3; KiloBytes
 MB; MB
 Mb; Mb
 Mbps; Mb/s
 MBps; MebiBytes
 MebiBit1; MebiBit
 MebiBit2; MebiBits
 MebiBit3; MebiBits
 MebiByte1; MebiByte
 MebiByte2; MebiBytes
 MebiByte3; MebiBytes
 MegaBit1; MegaBit
 MegaBit2; MegaBits
 MegaBit3; MegaBits
 MegaByte1; MegaByte
 MegaByte2; MegaBytes
 MegaByte3; MegaBytes
 MHz; MHz
 MiB; MiB
 Mib; Mib
 MiBps; MiB/s
 millisecond1; millisecond
 millisecond2; milliseconds
 millisecond3; milliseconds
 minute1; minute
 minute2; minutes
 minute3; minutes
 month1; month
 month2; months
 month3; months
 object1; object
 object2; objects
 object3; objects
 pixel1; pixel
 pixel2; pixels
 pixel3; pixels
 second1; second
 second2; seconds
 second3; seconds
 slice per frame1; slice per frame
 slice per frame2; slices per frame
 slice per frame3; slices per frame
 text stream1; text stream
 text stream2; text streams
 text stream3; text streams
 video frames1; video frame
 video frames2; video frames
 video frames3; video frames
 video stream1; video stream
 video stream2; video streams
 video stream3; video streams
 warppoint0;No warppoints
 warppoint1; warppoint
 warppoint2; warppoints
 warppoint3; warppoints
 week1; week
 week2; weeks
 week3; weeks
 year1; year
 year2; years
 year3; years
Language_aa;Afar
Language_ab;Abkhazian
Language_ae;Avestan
Language_af;Afrikaans
Language_ak;Akan
Language_am;Amharic
Language_an;Aragonese
Language_ar;Arabic
Language_as;Assamese
Language_av;Avaric
Language_ay;Aymara
Language_az;Azerbaijani
Language_ba;Bashkir
Language_be;Belarusian
Language_bg;Bulgarian
Language_bh;Bihari
Language_bi;Bislama
Language_bm;Bambara
Language_bn;Bengali
Language_bo;Tibetan
Language_br;Breton
Language_bs;Bosnian
Language_ca;Catalan
Language_ce;Chechen
Language_ch;Chamorro
Language_cmn;Mandarin
Language_co;Corsican
Language_cr;Cree
Language_cs;Czech
Language_cu;Slave
Language_cv;Chuvash
Language_cy;Welsh
Language_da;Danish
Language_de;German
Language_dv;Divehi
Language_dz;Dzongkha
Language_ee;Ewe
Language_el;Greek
Language_en;English
Language_en-gb;English (Great Britain)
Language_en-us;English (United States)
Language_eo;Esperanto
Language_es;Spanish
Language_es-419;Spanish (Latin America)
Language_et;Estonian
Language_eu;Basque
Language_fa;Persian
Language_ff;Fulah
Language_fi;Finnish
Language_fil;Filipino
Language_fj;Fijian
Language_fo;Faroese
Language_fr;French
Language_fy;Frisian
Language_ga;Irish
Language_gd;Gaelic
Language_gl;Galician
Language_gn;Guarani
Language_gu;Gujarati
Language_gv;Manx
Language_ha;Hausa
Language_he;Hebrew
Language_hi;Hindi
Language_ho;Hiri Motu
Language_hr;Croatian
Language_ht;Haitian
Language_hu;Hungarian
Language_hy;Armenian
Language_hy-az;Armenian (Azerbaijani)
Language_hz;Herero
Language_ia;Auxiliary Language Association
Language_id;Indonesian
Language_ie;Interlingue
Language_ig;Igbo
Language_ii;Sichuan Yi
Language_ik;Inupiaq
Language_Info;Language info
Language_io;Ido
Language_is;Icelandic
Language_it;Italian
Language_iu;Inuktitut
Language_ja;Japanese
Language_jv;Javanese
Language_ka;Georgian
Language_kg;Kongo
Language_ki;Kikuyu
Language_kj;Kuanyama
Language_kk;Kazakh
Language_kl;Kalaallisut
Language_km;Khmer
Language_kn;Kannada
Language_ko;Korean
Language_kr;Kanuri
Language_ks;Kashmiri
Language_ku;Kurdish
Language_kv;Komi
Language_kw;Cornish
Language_ky;Kirghiz
Language_la;Latin
Language_lb;Luxembourgish
Language_lg;Ganda
Language_li;Limburgish
Language_ln;Lingala
Language_lo;Lao
Language_lt;Lithuanian
Language_lu;Luba-Katanga
Language_lv;Latvian
Language_mg;Malagasy
Language_mh;Marshallese
Language_mi;Maori
Language_mis;Uncoded languages
Language_mk;Macedonian
Language_ml;Malayalam
Language_mn;Mongolian
Language_mn-cn;Mongolian (China)
Language_mo;Moldavian
Language_More;Language, more info
Language_mr;Marathi
Language_ms;Malay
Language_ms-bn;Malay (Brunei)
Language_mt;Maltese
Language_mul;Multiple languages
Language_my;Burmese
Language_na;Nauru
Language_nb;Norwegian Bokmal
Language_nd;Ndebele
Language_ne;Nepali
Language_ng;Ndonga
Language_nl;Dutch
Language_nl-be;Flemish
Language_nn;Norwegian Nynorsk
Language_no;Norwegian
Language_nr;Ndebele
Language_nv;Navaho
Language_ny;Nyanja
Language_oc;Occitan
Language_oj;Ojibwa
Language_om;Oromo
Language_or;Oriya
Language_os;Ossetic
Language_pa;Panjabi
Language_pi;Pali
Language_pl;Polish
Language_ps;Pushto
Language_pt;Portuguese
Language_pt-br;Portuguese (Brazil)
Language_qu;Quechua
Language_rm;Raeto-Romance
Language_rn;Rundi
Language_ro;Romanian
Language_ru;Russian
Language_rw;Kinyarwanda
Language_sa;Sanskrit
Language_sc;Sardinian
Language_sd;Sindhi
Language_se;Northern Sami
Language_sg;Sango
Language_si;Sinhala
Language_sk;Slovak
Language_sl;Slovenian
Language_sm;Samoan
Language_smi;Sami
Language_sn;Shona
Language_so;Somali
Language_sq;Albanian
Language_sr;Serbian
Language_ss;Swati
Language_st;Sotho
Language_su;Sundanese
Language_sv;Swedish
Language_sw;Swahili
Language_ta;Tamil
Language_te;Telugu
Language_tg;Tajik
Language_th;Thai
Language_ti;Tigrinya
Language_tk;Turkmen
Language_tl;Tagalog
Language_tn;Tswana
Language_to;Tonga
Language_tr;Turkish
Language_ts;Tsonga
Language_tt;Tatar
Language_tw;Twi
Language_ty;Tahitian
Language_ug;Uighur
Language_uk;Ukrainian
Language_und;Undetermined
Language_ur;Urdu
Language_uz;Uzbek
Language_ve;Venda
Language_vi;Vietnamese
Language_vo;Volapuk
Language_wa;Walloon
Language_wo;Wolof
Language_xh;Xhosa
Language_yi;Yiddish
Language_yo;Yoruba
Language_yue;Cantonese
Language_za;Zhuang
Language_zh;Chinese
Language_zh-cn;Chinese (China)
Language_zh-CN;Chinese (China)
Language_zh-tw;Chinese (Taiwan)
Language_zh-TW;Chinese (Taiwan)
Language_zh-cmn;Mandarin
Language_zh-yue;Cantonese
Language_zh-Hans;Chinese (Simplified)
Language_zh-Hant;Chinese (Traditional)
Language_zu;Zulu
Language_zxx;No linguistic content or not applicable
, ;, 
: ;: 
3D;3D
3DType;3D type
5.1.2ch;5.1.2
5.1.4ch;5.1.4
5.1ch;5.1
608_Mode;608 mode
7.1.2ch;7.1.2
7.1ch;7.1
About;About
About_Hint;How to reach the author, and the version of the program
Accompaniment;Accompaniment
AC3_Metadata;AC-3 metadata
Active_DisplayAspectRatio;Active display aspect ratio
Active_Height;Active height
Active_Width;Active width
ActiveArea;Active area
ActiveFormatDescription;Active format description
ActiveFormatDescription_MuxingMode;Active format description, muxing mode
Actor;Actor
Actor_Character;Actor character
Added_Date;Added date
Address;Address
AdID;Ad-ID
ADM: Show ChannelFormats;ADM: Show ChannelFormats
ADM: Show TrackUIDs;ADM: Show TrackUIDs
AdmProfile;ADM profile
Advanced;Advanced
Advanced mode;Advanced mode
Album;Album
Album_ReplayGain_Gain;Album replay gain
Album_ReplayGain_Peak;Album replay gain peak
Alignment;Alignment
Alignment_Aligned;Aligned on interleaves
Alignment_Split;Split across interleaves
All;All
AlternateGroup;Alternate group
Archival_Location;Archival location
Arranger;Arranger
ArtDirector;Art director
AspectRatio;Aspect ratio
AssistantDirector;Assistant director
AssociatedVideo_FrameRate;Associated video frame rate
at;at
At least one file;At least one file
Audio;Audio
Audio stream(s);Audio stream(s)
Audio_Codec_List;Audio codecs
Audio_No;No audio
Audio1;First audio stream
Audio2;Second audio stream
AudioComments;Audio comments
AudioCount;Count of audio streams
AudioDescription;Audio description
AudioDescriptionPresent;Audio description present
AudioDescriptionType;Audio description type
AudioLoudnessStandard;Audio loudness standard
AudioRenderingIndication;Audio rendering indication
AudioSceneInfoID;Audio scene info ID
AudioTrackLayout;Audio track layout
Author;Author
Back4ToBack2;Back 4 to back 2
Balance_FrontBackListener;Front/back balance (listener)
Balance_FrontBackOverheadFloor;Front/back balance (overhead floor)
BarCode;Bar code
BaseLayer_ColorRange;Base layer color range
Basic;Basic
Basic_Note;Note: for more information about this file, select another view (Sheet, Tree...)
BedChannelConfiguration;Bed channel configuration
BedChannelCount;Bed channel count
BinauralRenderMode;Binaural render mode
BitDepth;Bit depth
BitDepth_Detected;Detected bit depth
BitDepth_Stored;Stored bit depth
BitRate;Bit rate
BitRate_Encoded;Encoded bit rate
BitRate_Maximum;Maximum bit rate
BitRate_Minimum;Minimum bit rate
BitRate_Mode;Bit rate mode
BitRate_Mode_CBR;Constant
BitRate_Mode_VBR;Variable
BitRate_Nominal;Nominal bit rate
BitstreamLevel;Bitstream level
Bits-(Pixel*Frame);Bits/(Pixel*Frame)
BufferSize;Buffer size
Cancel;Cancel
CaptionServiceName;Caption service name
CatalogNumber;Catalog number
Channel(s);Channel(s)
ChannelCoded;Coded channels
ChannelConfiguration;Channel configuration
ChannelFormat;Channel format
ChannelLayout;Channel layout
ChannelLayout_Original;Original channel layout
ChannelMode;Channel mode
ChannelPositions;Channel positions
Chapter(s);Chapter(s)
Chapters;Chapters
Chapters stream(s);Chapters stream(s)
Chapters_Codec_List;Chapters codecs
Chapters_No;No chapters
ChaptersCount;Count of chapter streams
CharacterSet;Character set
CheckNewVersion;Check for new version
Choose custom;Choose a custom view
Choose custom sheet;Choose your desired custom sheet
Choose custom text;Choose your desired custom text
Choose export format;Choose your desired export format
Choose file(s);Choose the files to open
Choose filename;Choose your desired file name
Choose language;Choose your desired language
Choreographer;Choreographer
Chroma;Chroma
ChromaResamplingExplicitFilter;Explicit chroma resampling filter
ChromaSubsampling;Chroma subsampling
Classifier;Classifier
Close;Close
Close all before open;Close all before opening
ClosedCaptionsLanguage;Closed captions language
ClosedCaptionsPresent;Closed captions present
ClosedCaptionsType;Closed captions type
CMVersion;Content mapping version
Codec;Codec
Codec_Description;Codec description
Codec_Info;Details
Codec_Profile;Codec profile
Codec_Settings;Codec settings
Codec_Settings_BVOP;Settings, BVOP
Codec_Settings_CABAC;Settings, CABAC
Codec_Settings_Endianness;Settings, endianness
Codec_Settings_Firm;Settings, firm
Codec_Settings_Floor;Settings, floor
Codec_Settings_GMC;Settings, GMC
Codec_Settings_ITU;Settings, ITU
Codec_Settings_Law;Settings, law
Codec_Settings_Matrix;Settings, matrix
Codec_Settings_PacketBitStream;Settings, packet bitstream
Codec_Settings_QPel;Settings, QPel
Codec_Settings_Sign;Settings, sign
Codec_Url;Codec web page
CodecConfigurationBox;Codec configuration box
CodecID;Codec ID
CodecID_Description;Codec ID description
CoDirector;Co-director
CoefficientDataType;Coefficient data type
CoefficientLog2Denom;Coefficient log2 denominator
Collection;Collection
Colorimetry;Colorimetry
ColorSpace;Color space
colour_primaries;Color primaries
colour_primaries_Original;Original color primaries
colour_range;Color range
Comment;Comment
CommissionedBy;Commissioned by
Compilation;Compilation
ComplementaryObject;Complementary object
CompleteName;Complete name
CompletionDate;Completion date
ComplexityIndex;Complexity index
CompliantWith;Compliant with
Composer;Composer
Compression_Mode;Compression mode
Compression_Mode_Lossless;Lossless
Compression_Mode_Lossy;Lossy
Compression_Ratio;Compression ratio
comprprof;RF mode compression profile
Conductor;Conductor
ConformanceCheck;Conformance check
ConformanceErrors;Conformance errors
ConformanceWarnings;Conformance warnings
ConformanceInfos;Conformance information
ContactEmail;Contact e-mail
ContactTelephoneNumber;Contact telephone number
Container and general information;Container and general information
Content;Content
Content_Type;Content type
ContentType;Content type
CoProducer;Co-producer
Copyright;Copyright
CopyrightYear;Copyright year
CostumeDesigner;Costume designer
Count;Count
Country;Country
Cover;Cover
Cover_Datas;Cover data
Cover_Description;Cover description
Cover_Mime;Cover MIME type
Cover_Type;Cover type
Cropped;Cropped
Custom;Custom
CustomDownmixTargets;Custom downmix targets
Customize;Customize
Date;Date
Debug;Debug
Decimal point;Decimal point
Default;Default
DefaultTargetDeviceConfig;Default target device configuration
Delay;Delay
Delay_Source;Delay source
Delay_Source_Container;Container
Delay_Source_Stream;Raw stream
Delete;Delete
Description;Description
dialnorm;Dialog normalization
DialogueCorrected;Dialogue corrected
DialogueEnhancement;Dialogue enhancement
DialogueNormalization;Dialogue normalization
Digitized_Date;Digitized date
Dimensions;Dimensions
Director;Director
DirectorOfPhotography;Director of photography
Disabled;Disabled
DisableResidual;Residual disabled
DisplayAspectRatio;Display aspect ratio
DisplayAspectRatio_CleanAperture;Clean aperture display aspect ratio
DisplayAspectRatio_Original;Original display aspect ratio
DistributedBy;Distributed by
Distributor;Distributor
DMMode;Display management mode
DMVersion;Display management version
Dolby_Atmos_Metadata;Dolby Atmos metadata
DolbyAtmos;Dolby Atmos
DolbyVision;Dolby Vision
Donate;Donate
DotsPerInch;Dots per inch
Downmix;Downmix
Downmix_5.1.x;Downmix to 5.1.x
Downmix_5to2;Downmix 5 to 2
DrcSets_Count;DRC sets count
DrcSets_Effects;DRC effect types
dynrngprof;Line mode compression profile
Duration;Duration
Duration_Base;Time base
Duration_End;End time
Duration_End_Command;End time (commands)
Duration_FirstFrame;Duration of first frame
Duration_LastFrame;Duration of last frame
Duration_Start;Start time
Duration_Start_Command;Start time (commands)
Duration_Start2End;Start to end duration
DynamicObject;Dynamic object
DynamicRangeControl;Dynamic range control
Eac3DrcProfile;E-AC-3 DRC profile
Edit;Edit
EditedBy;Edited by
EditorialClassification;Editorial classification
EL_SpatialResamplingFilter;Enhancement layer spatial resampling filter
ElementaryStream;Elementary stream
ElementCount;Count of elements
EMail;E-mail
Encoded_Application;Writing application
Encoded_Date;Encoded date
Encoded_Hardware;Writing hardware
Encoded_Library;Writing library
Encoded_Library_Settings;Encoding settings
Encoded_OperatingSystem;Writing operating system
Encoded_Original;Original encoder
EncodedBy;Encoded by
EnhancementLayer;Enhancement layer
EPG_Positions;EPG positions
EpisodeTitleNumber;Episode title number
Events_MinDuration;Minimum event duration
Error_File;Error while reading the file
Events_PaintOn;Paint-on events
Events_PopOn;Pop-on events
Events_RollUp;Roll-up events
Events_Total;Total events
ExecutiveProducer;Executive producer
Exit;Exit
Exit_Hint;Quit the program
Export;Export
Export_Hint;Export in a chosen format
Extensions;Extensions
ExtMappingIdc;Extended mapping indicator
Family;Family
Fax;Fax
File;File
File size;File size
File_Append;Append to the existing file (careful: keep the same parameters)
File_Created_Date;File creation date
File_Created_Date_Local;File creation date (local)
File_Hint;Select a multimedia file to examine
File_Modified_Date;File last modification date
File_Modified_Date_Local;File last modification date (local)
FileExtension;File extension
FileName;File name
FileNameExtension;File name extension
FileSize;File size
FirstDisplay_Delay_Frames;First display delay (frames)
FirstDisplay_Type;First display type
FirstFrameOfAction;First frame of action
FlatPanelTv;Flat panel TV
FlowID;Flow ID
Folder;Folder
Folder (R);Folder (with sub-folders)
Folder (R)_Hint;Select a folder to examine, with its sub-folders
Folder (Recursively);Folder (recursively)
Folder_Hint;Select a folder to examine
FolderName;Folder name
Forced;Forced
Format;Format
Format_Commercial;Commercial name
Format_Commercial_IfAny;Commercial name
Format_Compression;Format compression
Format_Description;Format description
Format_Info;Details
Format_Level;Format level
Format_Profile;Format profile
Format_Settings;Format settings
Format_Settings_BVOP;Format settings, BVOP
Format_Settings_CABAC;Format settings, CABAC
Format_Settings_Emphasis;Emphasis
Format_Settings_Endianness;Format settings, endianness
Format_Settings_Firm;Format settings, firm
Format_Settings_Floor;Format settings, floor
Format_Settings_FrameMode;Frame mode
Format_Settings_GMC;Format settings, GMC
Format_Settings_GOP;Format settings, GOP
Format_Settings_ITU;Format settings, ITU
Format_Settings_Law;Format settings, law
Format_Settings_Matrix;Format settings, matrix
Format_Settings_Matrix_Custom;Custom
Format_Settings_Matrix_Default;Default
Format_Settings_Mode;Mode
Format_Settings_ModeExtension;Mode extension
Format_Settings_PacketBitStream;Format settings, packet bitstream
Format_Settings_PictureStructure;Format settings, picture structure
Format_Settings_PS;Format settings, PS
Format_Settings_Pulldown;Format settings, pulldown
Format_Settings_QPel;Format settings, QPel
Format_Settings_RefFrames;Format settings, reference frames
Format_Settings_SBR;Format settings, SBR
Format_Settings_Sign;Format settings, sign
Format_Settings_SliceCount;Format settings, slice count
Format_Settings_Wrapping;Format settings, wrapping mode
Format_Tier;Format tier
Format_Url;Format web page
Format_Version;Format version
FormatDefinition;Format definition
FpaManufacturer;Frame packing manufacturer
FpaPass;Frame packing pass
FpaVersion;Frame packing version
FrameCount;Frame count
FrameRange;Frame range
FrameRate;Frame rate
FrameRate_Maximum;Maximum frame rate
FrameRate_Minimum;Minimum frame rate
FrameRate_Mode;Frame rate mode
FrameRate_Mode_CFR;Constant
FrameRate_Mode_VFR;Variable
FrameRate_Nominal;Nominal frame rate
FrameRate_Original;Original frame rate
FrameRate_Real;Real frame rate
General;General
GeneralCompliance;General compliance
Genre;Genre
Genre_000;Blues
Genre_001;Classic Rock
Genre_002;Country
Genre_003;Dance
Genre_004;Disco
Genre_005;Funk
Genre_006;Grunge
Genre_007;Hip-Hop
Genre_008;Jazz
Genre_009;Metal
Genre_010;New Age
Genre_011;Oldies
Genre_012;Other
Genre_013;Pop
Genre_014;R&B
Genre_015;Rap
Genre_016;Reggae
Genre_017;Rock
Genre_018;Techno
Genre_019;Industrial
Genre_020;Alternative
Genre_021;Ska
Genre_022;Death Metal
Genre_023;Pranks
Genre_024;Soundtrack
Genre_025;Euro-Techno
Genre_026;Ambient
Genre_027;Trip-Hop
Genre_028;Vocal
Genre_029;Jazz+Funk
Genre_030;Fusion
Genre_031;Trance
Genre_032;Classical
Genre_033;Instrumental
Genre_034;Acid
Genre_035;House
Genre_036;Game
Genre_037;Sound Clip
Genre_038;Gospel
Genre_039;Noise
Genre_040;Alternative Rock
Genre_041;Bass
Genre_042;Soul
Genre_043;Punk
Genre_044;Space
Genre_045;Meditative
Genre_046;Instrumental Pop
Genre_047;Instrumental Rock
Genre_048;Ethnic
Genre_049;Gothic
Genre_050;Darkwave
Genre_051;Techno-Industrial
Genre_052;Electronic
Genre_053;Pop-Folk
Genre_054;Eurodance
Genre_055;Dream
Genre_056;Southern Rock
Genre_057;Comedy
Genre_058;Cult
Genre_059;Gangsta
Genre_060;Top 40
Genre_061;Christian Rap
Genre_062;Pop/Funk
Genre_063;Jungle
Genre_064;Native American
Genre_065;Cabaret
Genre_066;New Wave
Genre_067;Psychedelic
Genre_068;Rave
Genre_069;Showtunes
Genre_070;Trailer
Genre_071;Lo-Fi
Genre_072;Tribal
Genre_073;Acid Punk
Genre_074;Acid Jazz
Genre_075;Polka
Genre_076;Retro
Genre_077;Musical
Genre_078;Rock & Roll
Genre_079;Hard Rock
Genre_080;Folk
Genre_081;Folk-Rock
Genre_082;National Folk
Genre_083;Swing
Genre_084;Fast Fusion
Genre_085;Bebop
Genre_086;Latin
Genre_087;Revival
Genre_088;Celtic
Genre_089;Bluegrass
Genre_090;Avantgarde
Genre_091;Gothic Rock
Genre_092;Progressive Rock
Genre_093;Psychedelic Rock
Genre_094;Symphonic Rock
Genre_095;Slow Rock
Genre_096;Big Band
Genre_097;Chorus
Genre_098;Easy Listening
Genre_099;Acoustic
Genre_100;Humour
Genre_101;Speech
Genre_102;Chanson
Genre_103;Opera
Genre_104;Chamber Music
Genre_105;Sonata
Genre_106;Symphony
Genre_107;Booty Bass
Genre_108;Primus
Genre_109;Porn Groove
Genre_110;Satire
Genre_111;Slow Jam
Genre_112;Club
Genre_113;Tango
Genre_114;Samba
Genre_115;Folklore
Genre_116;Ballad
Genre_117;Power Ballad
Genre_118;Rhythmic Soul
Genre_119;Freestyle
Genre_120;Duet
Genre_121;Punk Rock
Genre_122;Drum Solo
Genre_123;A capella
Genre_124;Euro-House
Genre_125;Dance Hall
Genre_126;Goa
Genre_127;Drum & Bass
Genre_128;Club-House
Genre_129;Hardcore
Genre_130;Terror
Genre_131;Indie
Genre_132;BritPop
Genre_133;Afro-Punk
Genre_134;Polsk Punk
Genre_135;Beat
Genre_136;Christian Gangsta Rap
Genre_137;Heavy Metal
Genre_138;Black Metal
Genre_139;Crossover
Genre_140;Contemporary Christian
Genre_141;Christian Rock
Genre_142;Merengue
Genre_143;Salsa
Genre_144;Thrash Metal
Genre_145;Anime
Genre_146;JPop
Genre_147;Synthpop
Genre_148;Abstract
Genre_149;Art Rock
Genre_150;Baroque
Genre_151;Bhangra
Genre_152;Big Beat
Genre_153;Breakbeat
Genre_154;Chillout
Genre_155;Downtempo
Genre_156;Dub
Genre_157;EBM
Genre_158;Eclectic
Genre_159;Electro
Genre_160;Electroclash
Genre_161;Emo
Genre_162;Experimental
Genre_163;Garage
Genre_164;Global
Genre_165;IDM
Genre_166;Illbient
Genre_167;Industro-Goth
Genre_168;Jam Band
Genre_169;Krautrock
Genre_170;Leftfield
Genre_171;Lounge
Genre_172;Math Rock
Genre_173;New Romantic
Genre_174;Nu-Breakz
Genre_175;Post-Punk
Genre_176;Post-Rock
Genre_177;Psytrance
Genre_178;Shoegaze
Genre_179;Space Rock
Genre_180;Trop Rock
Genre_181;World Music
Genre_182;Neoclassical
Genre_183;Audiobook
Genre_184;Audio Theatre
Genre_185;Neue Deutsche Welle
Genre_186;Podcast
Genre_187;Indie Rock
Genre_188;G-Funk
Genre_189;Dubstep
Genre_190;Garage Rock
Genre_191;Psybient
Go to WebSite;Go to the web site
Gop_OpenClosed;Open/closed GOP
Gop_OpenClosed_Closed;Closed
Gop_OpenClosed_FirstFrame;Open/closed of first frame
Gop_OpenClosed_Open;Open
Group;Group
Grouping;Grouping
GroupPreset;Group preset
h; h
HDR_Format;HDR format
Header file;Create a header file
Height;Height
Height_CleanAperture;Clean aperture height
Height_Original;Original height
Help;Help
Hint;Hint
HomeTheaterAvr;Home theater AV receiver
How many audio streams?;How many audio streams?
How many chapters streams?;How many chapters streams?
How many text streams?;How many text streams?
How many video streams?;How many video streams?
HTML;HTML
ID;ID
IdentClockStart;Identity clock start
IFrameInterval;I-frame interval
Image;Image
Image stream(s);Image stream(s)
Image_Codec_List;Image codecs
ImageCount;Count of image streams
ImmersiveStereo;Immersive stereo
Info;Info
Instruments;Instruments
IntegratedLoudness;Integrated loudness
IntegratedLoudness_Level;Integrated loudness (level gated)
IntegratedLoudness_Speech;Integrated loudness (speech gated)
InteractivityEnabled;Interactivity enabled
Interlaced_BFF;Bottom Field First
Interlaced_Interlaced;Interlaced
Interlaced_PPF;Progressive
Interlaced_Progressive;Progressive
Interlaced_TFF;Top Field First
Interlacement;Interlacement
Interleave_Duration;Interleave, duration
Interleave_Preload;Interleave, preload duration
Interleave_VideoFrames;Interleave, duration in video frames
Interleaved;Interleaved
InternetMediaType;Internet media type
IRCA;IRCA
ISBN;ISBN
ISRC;ISRC
Keywords;Keywords
Known codecs;Known codecs
Known formats;Known formats
Known parameters;Known parameters
Label;Label
Language;Language
LawRating;Law rating
LCCN;Library of Congress Control Number
LfeAttenuationKnown;LFE attenuation known
LfeMixGain;LFE mix gain
Library;Library
Lightness;Lightness
Lines_Count;Count of lines
Lines_MaxCountPerEvent;Maximum count of lines per event
Lines_MaxCharacterCount;Maximum count of characters per line
LineUpStart;Line up start
LinkedTo_Bed_Pos;Bed number
LinkedTo_ChannelFormat_Pos;Channel format number
LinkedTo_ComplementaryObject_Pos;Complementary object number
LinkedTo_Content_Pos;Content number
LinkedTo_Group_Pos;Group number
LinkedTo_Object_Pos;Object number
LinkedTo_PackFormat_Pos;Pack format number
LinkedTo_SignalGroup_Pos;Signal group number
LinkedTo_StreamFormat_Pos;Stream format number
LinkedTo_Substream_Pos;Substream number
LinkedTo_TrackFormat_Pos;Track format number
LinkedTo_TrackUID_Pos;Track UID number
List;List
LongTermLoudness;Long-term loudness
LoRoCenterMixGain;Lo/Ro center mix gain
LoRoSurroundMixGain;Lo/Ro surround mix gain
Loudness_Anchor;Anchor loudness
Loudness_Anchor_Album;Anchor loudness (album)
Loudness_Count;Count of loudness values
Loudness_Count_Album;Count of loudness values (album)
Loudness_MaximumMomentary;Maximum momentary loudness
Loudness_MaximumMomentary_Album;Maximum momentary loudness (album)
Loudness_MaximumOfRange;Maximum of the loudness range
Loudness_MaximumOfRange_Album;Maximum of the loudness range (album)
Loudness_MaximumShortTerm;Maximum short-term loudness
Loudness_MaximumShortTerm_Album;Maximum short-term loudness (album)
Loudness_ProductionMixingLevel;Production mixing level
Loudness_ProductionMixingLevel_Album;Production mixing level (album)
Loudness_Program;Program loudness
Loudness_Program_Album;Program loudness (album)
Loudness_Range;Loudness range
Loudness_Range_Album;Loudness range (album)
Loudness_RoomType;Production room type
Loudness_RoomType_Album;Production room type (album)
LtRtCenterMixGain;Lt/Rt center mix gain
LtRtSurroundMixGain;Lt/Rt surround mix gain
Lyricist;Lyricist
Lyrics;Lyrics
MappingChromaFormat;Mapping chroma format
MappingColorSpace;Mapping color space
Mastered_Date;Mastered date
MasteredBy;Mastered by
MasteringDisplay_ColorPrimaries;Mastering display color primaries
MasteringDisplay_Diagonal;Mastering display diagonal
MasteringDisplay_ID;Mastering display ID
MasteringDisplay_Luminance;Mastering display luminance
MasteringDisplay_Luminance_HDR10;Mastering display luminance (HDR10)
MasteringDisplay_Name;Mastering display name
Matrix_Channel(s);Matrix channel(s)
Matrix_ChannelPositions;Matrix channel positions
matrix_coefficients;Matrix coefficients
matrix_coefficients_Original;Original matrix coefficients
Matrix_Format;Matrix format
MaxCLL;Maximum Content Light Level
MaxCLL_Analysis;Maximum Content Light Level (analysis)
MaxFALL;Maximum Frame-Average Light Level
MaxFALL_Analysis;Maximum Frame-Average Light Level (analysis)
MaxGain;Maximum gain
MaximumMomentaryLoudness;Maximum momentary loudness
MaxTruePeak;Maximum true peak
MD5;MD5
MD5_Unencoded;MD5 of the unencoded content
Orbicle_About;Orbicle provides easy access to technical and tag information about video and audio files.
It reads containers, streams and tags of several hundred formats and shows them in one view.
Menu;Menu
Menu stream(s);Menu stream(s)
Menu_Codec_List;Menu codecs
Menu_Hint;More possibilities
Menu_No;No menu
MenuCount;Count of menu streams
MenuID;Menu ID
Metadata_Format;Metadata format
Metadata_Format_Type;Metadata format type
Metadata_MuxingMode;Metadata muxing mode
MixType;Mix type
mn; min
Mood;Mood
More;More
Movie;Movie
ms; ms
MSDI;MSDI
MultipleStream;Multiple streams
MusicBy;Music by
MultiView_Count;Count of views
MuxingMode;Muxing mode
MuxingMode_MoreInfo;Muxing mode, more info
MuxingMode_PackedBitstream;Packed bitstream
Name;Name
Nationality;Nationality
NetworkName;Network name
New;New
Newest version;Check for new versions (requires Internet connection)
NewVersion_Menu;A new version is available
NewVersion_Question_Content;A new version is available, would you like to download it?
NewVersion_Question_Title;A new version was released!
NLQ_Method;Non-linear quantization method
No;No
Not yet;Not yet
NumberOfBeds;Number of beds
NumberOfChannelFormats;Number of channel formats
NumberOfContents;Number of contents
NumberOfDynamicObjects;Number of dynamic objects
NumberOfElementaryStreams;Number of elementary streams
NumberOfObjects;Number of objects
NumberOfPackFormats;Number of pack formats
NumberOfPresentations;Number of presentations
NumberOfProgrammes;Number of programmes
NumberOfStreamFormats;Number of stream formats
NumberOfSubstreams;Number of substreams
NumberOfTrackFormats;Number of track formats
NumberOfTrackUIDs;Number of track UIDs
NumColors;Number of colors
Object;Object
ObjectCount;Count of objects
OK;OK
One output file per input file;One output file per input file
Open;Open
OpenCaptionsLanguage;Open captions language
OpenCaptionsPresent;Open captions present
OpenCaptionsType;Open captions type
Options;Options
Options_Hint;Preferences
Original;Original
OriginalNetworkName;Original network name
OriginalSourceForm;Original source form
OriginalSourceMedium;Original source medium
OriginalSourceMedium_ID;ID in the original source medium
Originator;Originator
Other;Other
OtherIdentifier;Other identifier
OtherIdentifierType;Other identifier type
Output;Output
Output format;Output format
OverallBitRate;Overall bit rate
OverallBitRate_Maximum;Maximum overall bit rate
OverallBitRate_Minimum;Minimum overall bit rate
OverallBitRate_Mode;Overall bit rate mode
OverallBitRate_Nominal;Nominal overall bit rate
PackageName;Package name
PackFormat;Pack format
Part;Part
Part_Count;Total count
PartialParsing;Partial parsing
Partitions;Partitions
PartNumber;Part number
PartTotal;Part total
Performer;Performer
Period;Period
Phase90FilterInfo;90-degree phase shift filter
Phase90FilterInfo2ch;90-degree phase shift filter (2 channels)
Phone;Phone
PictureRatio;Picture ratio
PixelAspectRatio;Pixel aspect ratio
PixelAspectRatio_CleanAperture;Clean aperture pixel aspect ratio
PixelAspectRatio_Original;Original pixel aspect ratio
PlayCounter;Play counter
Played_Count;Times played
Played_First_Date;First played
Played_Last_Date;Last played
PlayTime;Play time
PodcastCategory;Podcast category
PortableHeadphones;Portable headphones
PortableSpeakers;Portable speakers
Position;Position
Position_Cartesian;Position cartesian
Position_Polar;Position polar
Position_Total;Total
Preferences;Preferences
PreferredDownmix;Preferred downmix
PreselectionLabel;Preselection label
Presentation;Presentation
PresentationConfig;Presentation configuration
PresentationConfig_ContentClassifier;Presentation configuration, content classifier
PresentationID;Presentation ID
PresentationLevel;Presentation level
PreviousDownmixType5ch;Previous downmix type (5 channels)
PreviousMixType2ch;Previous mix type (2 channels)
PrimaryAudioLanguage;Primary audio language
Producer;Producer
ProductionDesigner;Production designer
ProductionNumber;Production number
ProductionStudio;Production studio
ProductPlacement;Product placement
Programme;Programme
ProgrammeHasText;Programme has text
ProgrammeTextLanguage;Programme text language
ProgrammeTitle;Programme title
Publisher;Publisher
Purchased_Date;Purchased date
Quote character;Quote character
RadioStation;Radio station
Rating;Rating
RealtimeLoudnessCorrected;Real-time loudness corrected
Reel;Reel
Recorded_Date;Recorded date
Recorded_Location;Recorded location
ReferenceMode;Reference mode
Released_Date;Released date
RemixedBy;Remixed by
RenderMode;Render mode
ReplayGain_Gain;Replay gain
ReplayGain_Peak;Replay gain peak
Resolution;Resolution
RPU_Format;RPU format
s; s
SamplePeakLevel;Sample peak level
SamplePeakLevel_Album;Sample peak level (album)
SamplesPerFrame;Samples per frame
SamplingCount;Sampling count
SamplingRate;Sampling rate
Save;Save
ScanOrder;Scan order
ScanOrder_Original;Original scan order
ScanOrder_Stored;Stored scan order
ScanOrder_StoredDisplayedInverted;Scan order, stored/displayed order inverted
ScanOrder_StoreMethod;Scan order, store method
ScanType;Scan type
ScanType_Original;Original scan type
ScanType_StoreMethod;Scan type, store method
ScreenplayBy;Screenplay by
ScreenToCenter;Screen to center
ScreenToFront;Screen to front
Season;Season
SecondaryAudioLanguage;Secondary audio language
see below;see below
Send HeaderFile;Please send the header file here: https://orvane.example/orbicle/upload
Separator_Columns;Columns separator
Separator_Lines;Lines separator
SeriesTitle;Series title
ServiceChannel;Service channel
ServiceKind;Service kind
ServiceName;Service name
ServiceProvider;Service provider
ServiceType;Service type
Set;Set
Set_Count;Set count
Setup;Setup
Sharpness;Sharpness
Sheet;Sheet
Sheet (Complete);Sheet (complete)
Shell extension;Shell extension (an Orbicle entry in the context menu of the file manager)
Shell extension, folder;For folders too
Shell InfoTip;Shell InfoTip
ShimName;Shim name
ShimVersion;Shim version
ShotCount;Shot count
Show menu;Show menu
Show toolbar;Show toolbar
Signal_BitDepth;Signal bit depth
Signal_ChromaFormat;Signal chroma format
Signal_ColorRange;Signal color range
Signal_ColorSpace;Signal color space
Signal_EOTF;Signal EOTF
Signal_EOTF_Parameters;Signal EOTF parameters
SignalGroup;Signal group
SigningPresent;Signing present
SignLanguage;Sign language
Sort;Sort
SoundCategory;Sound category
SoundEngineer;Sound engineer
Source;Source
Source_Duration;Source duration
Source_Duration_FirstFrame;Source duration of first frame
Source_Duration_LastFrame;Source duration of last frame
Source_FrameCount;Source frame count
Source_SamplingCount;Source sampling count
Source_StreamSize;Source stream size
Source_StreamSize_Encoded;Source encoded stream size
SpatialResamplingFilter;Spatial resampling filter
SpokenSubtitles;Spoken subtitles
Standard;Standard
StoreMethod_InterleavedFields;Interleaved fields
StoreMethod_SeparatedFields;Separated fields
StoreMethod_SeparatedFields_1;Separated fields (1 field per block)
StoreMethod_SeparatedFields_2;Separated fields (2 fields per block)
Stream;Stream
Stream_MoreInfo;More information about the stream
StreamCount;Count of stream of this kind
StreamFormat;Stream format
StreamID;Stream ID
streamIdentifier;Stream identifier
StreamKind;Kind of stream
StreamKindID;Stream identifier
StreamKindPos;Stream position
StreamSize;Stream size
StreamSize_Demuxed;Stream size when demuxed
StreamSize_Encoded;Encoded stream size
StreamSize_Proportion;Proportion of this stream
Subject;Subject
Substream;Substream
SubTrack;Sub track
SubtstreamIdChannel;Substream ID channel
Summary;Summary
Supported formats;Supported formats
Supported?;Supported?
SurroundAttenuationKnown;Surround attenuation known
SwitchGroup;Switch group
Synopsis;Synopsis
SystemId;System ID
Tagged_Application;Tagging application
Tagged_Date;Tagged date
TargetDeviceConfig;Target device configuration
TargetDisplays;Target displays
Technician;Technician
TermsOfUse;Terms of use
TertiaryAudioLanguage;Tertiary audio language
Text;Text
Text - Custom;Text - Custom
Text (HTML);Text (HTML)
Text stream(s);Text stream(s)
Text streams;Text streams
Text_Codec_List;Text codecs
Text_No;No text
Text1;First text stream
Text2;Second text stream
Text3;Third text stream
TextCount;Count of text streams
TextlessElementsExist;Textless elements exist
ThanksTo;Thanks to
Thousands separator;Thousands separator
TimeCode;Time code
TimeCode_FirstFrame;Time code of first frame
TimeCode_LastFrame;Time code of last frame
TimeCode_MaxFrameNumber;Maximum frame number
TimeCode_MaxFrameNumber_Theory;Maximum frame number (theory)
TimeCode_Settings;Time code settings
TimeCode_Source;Time code source
TimeCode_Stripped;Time code, stripped
TimeStamp;Timestamp
TimeZone;Time zone
Title;Title
Title_More;Title, more info
Top4ToTop2;Top 4 to top 2
TopBackToFront;Top back to front
TopBackToSide;Top back to side
TopFrontToBack;Top front to back
TopFrontToFront;Top front to front
TopFrontToSide;Top front to side
Total;Total
TotalNumberOfParts;Total number of parts
TotalProgrammeDuration;Total programme duration
Track;Track
Track_Count;Track count
TrackFormat;Track format
TrackIndex;Track index
TrackUID;Track UID
transfer_characteristics;Transfer characteristics
transfer_characteristics_Original;Original transfer characteristics
Translator;Translator
Transport;Transport
Tree;Tree
Tree & Text;Tree & text
Trim_Center;Center trim
Trim_Height;Height trim
Trim_Surround;Surround trim
TrimMode;Trim mode
TrimMode0i;Trim mode, configuration 0
TrimMode1i;Trim mode, configuration 1
TrimMode2i;Trim mode, configuration 2
TrimMode3i;Trim mode, configuration 3
TrimMode4i;Trim mode, configuration 4
TrimMode5i;Trim mode, configuration 5
TrimMode6i;Trim mode, configuration 6
TrimMode7i;Trim mode, configuration 7
TrimMode8i;Trim mode, configuration 8
TruePeakLevel;True peak level
TruePeakLevel_Album;True peak level (album)
Type;Type
Type_Composer;Composer
Type_Conductor;Conductor
Type_Cover;Cover (front)
Type_Cover_Back;Cover (back)
Type_Cover_Media;Media (label side of the disc)
Type_DuringPerformance;During performance
Type_DuringRecording;During recording
Type_FileIcon;File icon
Type_FileIcon_32x32;File icon, 32x32 pixels
Type_Illustration;Illustration
Type_LeafletPage;Leaflet page
Type_Lyricist;Lyricist
Type_Performer;Performer
Type_Performer_Lead;Lead performer
Type_PerformerLogo;Performer logo
Type_Picture;Picture
Type_PublisherLogo;Publisher logo
Type_RecordingLocation;Recording location
Type_ScreenCapture;Screen capture
Type_Thumbnail;Thumbnail
TypeDefinition;Type definition
UniqueID;Unique ID
UniversalAdID;Universal Ad ID
UniversalAdID_Registry;Universal Ad ID registry
UniversalAdID_Value;Universal Ad ID value
Unknown;Unknown
Url;URL
VDR_RPU_Level;VDR RPU level
VDR_RPU_NormalizedIdc;VDR RPU normalized indicator
VDR_RPU_Profile;VDR RPU profile
Video;Video
Video stream(s);Video stream(s)
Video_Codec_List;Video codecs
Video_Delay;Delay relative to video
Video_No;No video
Video0_Delay;Video 0 delay
Video1;First video stream
VideoComments;Video comments
VideoCount;Count of video streams
View;View
View_Hint;Change the means of viewing information
Warning : more streams in the files;Warning: there are more streams in the input files
Web;Web
WebSite_Audio;Go to the web site of this audio codec
WebSite_Audio_More;Go to the web site to find this audio codec
WebSite_General;Go to the web site of a player for this file
WebSite_General_More;Go to the web site of a player for this file
WebSite_Text;Go to the web site of this text codec
WebSite_Text_More;Go to the web site to find this text codec
WebSite_Url;https://orvane.example/orbicle
WebSite_Video;Go to the web site of this video codec
WebSite_Video_More;Go to the web site to find this video codec
WhitePoint;White point
Width;Width
Width_CleanAperture;Clean aperture width
Width_Original;Original width
WriteMe;Write to the author
WriteToTranslator;Write to the translator
Written_Date;Written date
Written_Location;Written location
WrittenBy;Written by
Yes;Yes
Your system;Your system
ZZ_Automatic_Percent;100
ZZ_AutomaticLanguage_Percent;100
)TBL";

} // namespace orbicle
