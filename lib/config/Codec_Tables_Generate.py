#!/usr/bin/env python3
"""Writes the built-in codec tables of OrbicleLib as constant UTF-8 texts in C++ source files.

Run from any folder: python3 lib/config/Codec_Tables_Generate.py
It rewrites Codec_Table_General.cpp, Codec_Tables_Container.cpp and Codec_Tables_Container_Riff.cpp beside it.

Every table is one row per line, cells separated by ";", trailing empty cells left out. Column 0 is the code.
General table: 1 format (codec name), 2 kind of code, 3 stream kind letter, 4 format family, 5 bit-rate mode,
6 description, 7 maker's web address, 8 chroma subsampling (Ut Video rows only, in their own layout).
Container tables: 1 format, 2 hint, 3 description, 4 maker's web address, 5 profile or setting, 6 version,
7 colour space, 8 chroma subsampling or sample layout, 9 bit depth, 10 compression mode.

The contents come from the public registries of the codes: Microsoft's RIFF FOURCC and WAVE format-tag
registrations (RFC 2361), the MP4 registration authority's sample-entry codes and brands, Apple's QuickTime File
Format documentation and the Matroska codec-ID registry. A cell that is not known for sure stays empty. A row whose
cells are all unknown is written as the code followed by one ";", so that the loader keeps the code as an entry.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = "lib/config/Codec_Tables_Generate.py"


def keys(*chunks):
    """Key lists are written as "|"-separated texts (keys may begin or end with spaces)."""
    text = "".join(chunks)
    assert text.endswith("|")
    return text[:-1].split("|")


# ---------------------------------------------------------------------------------------------------------------
# Keys of every table, in table order (duplicates included).
# ---------------------------------------------------------------------------------------------------------------

KEYS_GENERAL = keys(
    " BIT| JPG| PNG| RAW| RGB| RL4| RL8|1978|2VUY|3IV0|3IV1|3IV2|3IVD|3IVX|3VID|8BPS|AAS4|AASC|ABYR|ACTL|"
    "ADV1|ADVJ|AEIK|AEMI|AFLC|AFLI|AHDV|AJPG|ALPH|AMPG|AMR |ANIM|AP41|AP42|ASLC|ASV1|ASV2|ASVX|ATM4|AUR2|"
    "AURA|AUVX|AV1X|AVC1|AVD1|AVDJ|AVDN|AVDV|AVI1|AVI2|AVID|AVIS|AVMP|AVR |AVRn|AVRN|AVUI|AVUP|AYUV|AZPR|"
    "AZRP|BGR |BHIV|BINK|BIT |BITM|BLOX|BLZ0|BT20|BTCV|BTVC|BW00|BW10|BXBG|BXRG|BXY2|BXYV|CC12|CDV5|CDVC|"
    "CDVH|CFCC|CFHD|CGDI|CHAM|CJPG|CLJR|CLLC|CLPL|CM10|CMYK|COL0|COL1|CPLA|CRAM|CSCD|CT10|CTRX|CUVC|CVID|"
    "cvid|CWLT|CYUV|CYUY|D261|D263|DAVC|DC25|DCAP|DCL1|DCT0|DFSC|DIB |DIV1|DIV2|DIV3|DIV4|DIV5|DIV6|DIVX|"
    "divx|DJPG|DM4V|DMB1|DMB2|DMK2|DP02|DP16|DP18|DP26|DP28|DP96|DP98|DP9L|DPS0|DPSC|DRWX|DSVD|DTMT|DTNT|"
    "DUCK|DV10|DV25|DV50|DVAN|DVC |dvc |DVCP|dvcp|DVCS|DVE2|DVH1|dvhd|dvhd|DVIS|DVL |DVLP|DVMA|DVNM|DVOR|"
    "DVPN|DVPP|DVR |DVR1|DVRS|DVSD|dvsd|dvsd|dvsl|dvsl|DVSL|DVX1|DVX2|DVX3|DX50|DXGM|DXSB|DXT1|DXT2|DXT3|"
    "DXT4|DXT5|DXTC|DXTn|DXTN|EKQ0|ELK0|EM2V|EMWC|EQK0|ESCP|ETV1|ETV2|ETVC|FFDS|FFV1|FFVH|FLIC|FLJP|FLV1|"
    "FLV4|FMJP|FMP4|FPS1|FRLE|FRWA|FRWD|FRWT|FRWU|FVF1|FVFW|FXT1|G2M2|G2M3|GEPJ|GJPG|GLCC|GLZW|GPEG|GPJM|"
    "GREY|GWLT|GXVE|H260|H261|H262|H263|H264|h264|H265|H266|H267|H268|H269|HD10|HDX4|HFYU|HMCR|HMRR|i263|"
    "I420|IAN |ICLB|IDM0|IF09|IFO9|IGOR|IJPG|ILVC|ILVR|IMAC|IMC1|IMC2|IMC3|IMC4|IMG |IMJG|IPDV|IPJ2|IR21|"
    "IRAW|ISME|IUYV|IV30|IV31|IV32|IV33|IV34|IV35|IV36|IV37|IV38|IV39|IV40|IV41|IV42|IV43|IV44|IV45|IV46|"
    "IV47|IV48|IV49|IV50|IY41|IYU1|IYU2|IYUV|JBYR|JFIF|JPEG|jpeg|JPG|JPGL|KMVC|kpcd|L261|L263|LAGS|LBYR|"
    "LCMW|LCW2|LEAD|LGRY|LIA1|LJ2K|LJPG|Ljpg|LMP2|LOCO|LSCR|LSV0|LSVC|LSVM|LSVW|LSVX|LZO1|M101|M261|M263|"
    "M4CC|M4S2|MC12|MC24|MCAM|MCZM|MDVD|MDVF|MHFY|MJ2C|MJPA|MJPB|MJPG|mJPG|MJPX|ML20|MMES|MMIF|MNVD|MP2A|"
    "MP2T|MP2V|MP2v|MP41|MP42|MP43|mp4a|MP4A|MP4S|mp4s|MP4T|MP4V|mp4v|MPEG|mpeg|MPG1|MPG2|MPG3|MPG4|MPGI|"
    "MPNG|MRCA|MRLE|MSS1|MSS2|MSUC|MSUD|MSV1|MSVC|MSZH|MTGA|MTX1|MTX2|MTX3|MTX4|MTX5|MTX6|MTX7|MTX8|MTX9|"
    "MV10|MV11|MV12|MV99|MVC1|MVC2|MVC9|MVI1|MVI2|MWV1|MYUV|NAVI|NDIG|NHVU|NO16|NT00|NTN1|NTN2|NUV1|NV12|"
    "NV21|NVDS|NVHS|NVHU|NVS0|NVS1|NVS2|NVS3|NVS4|NVS5|NVS6|NVS7|NVS8|NVS9|NVT0|NVT1|NVT2|NVT3|NVT4|NVT5|"
    "NVT6|NVT7|NVT8|NVT9|NY12|NYUV|ONYX|PCLE|PDVC|PGVV|PHMO|PIM1|PIM2|PIMJ|PIXL|PNG|PNG1|PVEZ|PVMM|PVW2|"
    "PVWV|PXLT|Q1.0|Q1.1|Qclp|QDGX|QDM1|QDM2|QDRW|QPEG|QPEQ|R210|R411|R420|RAV_|RAVI|RAW |raw |RGB |RGB1|"
    "RGBA|RGBO|RGBP|RGBQ|RGBR|RGBT|RIVA|RL4|RL8|RLE |rle  |RLE4|RLE8|RLND|RMP4|ROQV|rpza|RT21|RTV0|RUD0|"
    "RV10|rv10|RV13|rv20|RV20|rv30|RV30|rv40|RV40|RVX |S263|S422|s422|SAMR|SAN3|SANM|SCCD|SDCC|SEDG|SEG4|"
    "SEGA|SFMC|SHR0|SHR1|SHR2|SHR3|SHR4|SHR5|SHR6|SHR7|SJPG|SL25|SL50|SLDV|SLIF|SLMJ|smc |SMSC|SMSD|SMSV|"
    "smsv|SNOW|SP40|SP44|SP53|SP54|SP55|SP56|SP57|SP58|SP61|SPIG|SPLC|SPRK|SQZ2|STVA|STVB|STVC|STVX|STVY|"
    "subp|SV10|SVQ1|SVQ2|SVQ3|SWC1|T420|TGA |THEO|TIFF|TIM2|TLMS|TLST|TM10|TM20|TM2A|TM2X|TMIC|TMOT|TR20|"
    "TRLE|TSCC|TV10|TVJP|TVMJ|TY0N|TY2C|TY2N|U<Y |U<YA|U263|UCOD|ULH0|ULH2|ULRA|ULRG|ULTI|ULY0|ULY2|UMP4|"
    "UYNV|UYVP|UYVU|UYVY|V210|V261|V422|V655|VBLE|VCR1|VCR2|VCR3|VCR4|VCR5|VCR6|VCR7|VCR8|VCR9|VCWV|VDCT|"
    "VDOM|VDOW|VDST|VDTZ|VGPX|VIDM|VIDS|VIFP|VIV1|VIV2|VIVO|VIXL|VJPG|VLV1|VMNC|VP30|VP31|VP32|VP40|VP50|"
    "VP60|VP61|VP62|VP6A|VP6F|VP70|VP71|VP72|VQC1|VQC2|VQJP|VQS4|VR21|VSSH|VSSV|VSSW|VTLP|VX1K|VX2K|VXSP|"
    "VYU9|VYUY|WBVC|WHAM|WINX|WJPG|WMV1|WMV2|WMV3|WMVA|WMVP|WNIX|WNV1|WNVA|WRLE|WRPR|WV1F|WVC1|WVLT|WVP2|"
    "WZCD|WZDC|X263|x263|X264|x264|XJPG|XLV0|XMPG|XVID|XVIX|XWV0|XWV1|XWV2|XWV3|XWV4|XWV5|XWV6|XWV7|XWV8|"
    "XWV9|XXAN|XYZP|Y211|Y216|Y411|Y41B|Y41P|Y41T|Y422|Y42B|Y42T|Y444|Y8  |Y800|YC12|YCCK|YMPG|YU12|YU92|"
    "YUNV|YUV2|YUV8|YUV9|YUVP|YUY2|YUYP|YUYV|YV12|YV16|YV92|YVU9|YVYU|ZLIB|ZMBV|ZPEG|ZYGO|V_UNCOMPRESSED|"
    "V_DIRAC|V_MPEG4/ISO/SP|V_MPEG4/ISO/ASP|V_MPEG4/ISO/AP|V_MPEG4/ISO/AVC|V_MPEG4/MS/V2|V_MPEG4/MS/V3|"
    "V_MPEG1|V_MPEG2|V_REAL/RV10|V_REAL/RV20|V_REAL/RV30|V_REAL/RV40|V_THEORA|A_MPEG/L1|A_MPEG/L2|"
    "A_MPEG/L3|A_PCM/INT/BIG|A_PCM/INT/LIT|A_PCM/FLOAT/IEEE|A_AC3|A_AC3/BSID9|A_AC3/BSID10|A_DTS|A_EAC3|"
    "A_FLAC|A_OPUS|A_TTA1|A_VORBIS|A_WAVPACK4|A_REAL/14_4|A_REAL/28_8|A_REAL/COOK|A_REAL/SIPR|"
    "A_REAL/RALF|A_REAL/ATRC|A_AAC|A_AAC/MPEG2/MAIN|A_AAC/MPEG2/LC|A_AAC/MPEG2/LC/SBR|A_AAC/MPEG2/SSR|"
    "A_AAC/MPEG4/MAIN|A_AAC/MPEG4/MAIN/SBR|A_AAC/MPEG4/MAIN/SBR/PS|A_AAC/MPEG4/MAIN/PS|A_AAC/MPEG4/LC|"
    "A_AAC/MPEG4/LC/SBR|A_AAC/MPEG4/LC/SBR/PS|A_AAC/MPEG4/LC/PS|A_AAC/MPEG4/SSR|A_AAC/MPEG4/LTP|14_4|"
    "14.4|lpcJ|28_8|28.8|cook|dnet|sipr|rtrc|ralf|whrl|atrc|raac|racp|OPUS|Vorbis|Theora|mp4a|mp4v|avc1|"
    "h263|s263|samr|sawb|sevc|tx3g|encv|enca|enct|ima4|raw |twos|sowt|alac|sac3|in24|in32|fl32|fl64|alaw|"
    "ulaw|.mp3|MPEG-4 AAC main|MPEG-4 AAC LC|MPEG-4 AAC SSR|MPEG-4 AAC LTP|AVC|MPEG-1V|MPEG-2V|MPEG-4V|"
    "MPEG-1A|MPEG-1A L1|MPEG-1A L2|MPEG-1A L3|MPEG-2A|MPEG-2A L1|MPEG-2A L2|MPEG-2A L3|MPEG-2.5A|"
    "MPEG-2.5A L1|MPEG-2.5A L2|MPEG-2.5A L3|APE|ALS|Vodei|SWF ADPCM|AC3+|TrueHD|VC-1|LA|0|1|2|3|4|5|6|7|"
    "8|9|A|C|10|11|12|13|14|15|16|17|18|19|1A|20|21|22|23|24|25|26|27|28|30|31|32|33|34|35|36|37|38|39|"
    "3A|3B|3C|3D|40|41|42|42|42|45|50|51|52|53|55|59|60|61|62|63|64|65|66|67|69|70|71|72|73|74|75|76|77|"
    "78|79|7A|7B|80|81|82|83|84|85|86|88|89|8A|8B|8C|91|92|93|94|97|98|99|A0|A1|A2|A3|A4|B0|FF|100|101|"
    "102|103|111|112|120|121|123|125|130|131|132|133|134|135|135|140|140|140|150|151|155|160|161|162|163|"
    "163|170|171|172|173|174|175|176|177|178|180|190|200|202|203|210|215|216|220|230|240|241|250|251|260|"
    "270|271|272|273|280|281|285|300|350|351|400|401|402|450|500|501|680|681|700|8AE|AAC|1000|1001|1002|"
    "1003|1004|1100|1101|1102|1103|1104|1400|1401|1500|181C|181E|1971|1C03|1C07|1C0C|1F03|1FC4|2000|2001|"
    "2002|2003|2004|2005|2006|2007|3313|4143|4201|4243|43AC|564C|566F|5756|674F|6750|6751|676F|6770|6771|"
    "7A21|7A22|A100|A101|A102|A103|A104|A105|A106|A107|A109|DFAC|F1AC|FFFE|FFFF|S_TEXT/UTF8|S_TEXT/SSA|"
    "S_TEXT/ASS|S_TEXT/USF|S_KATE|S_DVBSUB|S_IMAGE/BMP|S_VOBSUB|S_HDMV/PGS|S_HDMV/TEXTST|"
)  # 1085 rows

KEYS_GENERAL_MPEG4 = keys(
    "M4V |isom|iso2|iso4|iso5|mp41|mp42|avc1|3gp1|3gp2|3gp3|3gp4|3gp5|3gp6|3gp6|3gp6|3gp7|3g2a|3ge6|3ge7|"
    "3gg6|3gp8|3gp9|CAQV|dby1|FACE|isml|JP20|JPM |JPX |KDDI|avci|avcs|avif|avis|heic|heim|heis|heix|mif1|"
    "mif2|mif3|msf1|MJ2S|MJP2|MQT |MSNV|ndas|ndsc|ndsh|ndsm|ndsp|ndss|ndxc|ndxh|ndxm|ndxp|ndxs|mmp4|mp71|"
    "mp7b|piff|qt  |SDV |M4A |M4B |M4P |M4VP|iphE|M4VH|QTCA|CAQV|QTI |f4v |"
)  # 74 rows

KEYS_VIDEO_MATROSKA = keys(
    "V_UNCOMPRESSED|V_AV1|V_AV2|V_AVS|V_AVS2|V_AVS3|V_DIRAC|V_FFV1|V_MPEG4/IS0/SP|V_MPEG4/IS0/ASP|"
    "V_MPEG4/IS0/AP|V_MPEG4/IS0/AVC|V_MPEG4/ISO/SP|V_MPEG4/ISO/ASP|V_MPEG4/ISO/AP|V_MPEG4/ISO/AVC|"
    "V_MPEGH/ISO/HEVC|V_MPEGI/ISO/VVC|V_MPEG4/MS/V2|V_MPEG4/MS/V3|V_MPEG1|V_MPEG2|V_PRORES|V_REAL/RV10|"
    "V_REAL/RV20|V_REAL/RV30|V_REAL/RV40|V_THEORA|V_VP8|V_VP9|"
)  # 30 rows

KEYS_VIDEO_MPEG4 = keys(
    "2vuy|2Vuy|8BPS|ac16|ac32|acBG|apch|apcn|apcs|apco|ap4c|ap4h|ap4x|aprh|aprn|apro|aprs|aprx|ai12|ai13|"
    "ai15|ai16|ai1p|ai1q|ai22|ai23|ai25|ai26|ai2p|ai2q|ai52|ai53|ai55|ai56|ai5p|ai5q|apv1|AV01|av01|av02|"
    "AV1x|avc1|avc2|avc3|avc4|avcp|AVDJ|AVdv|AVd1|AVdh|AVdn|AVin|AVJI|AVmp|AVUI|avr |AVrp|avs3|b16g|b32a|"
    "b48r|b64a|base|blit|blnd|blur|brlt|brxq|brst|brvm|brhq|brvl|brvn|CDA2|CFHD|CHQX|CLLC|CNGA|CUVC|cmyk|"
    "cvid|DNL2|drac|dslv|DV10|dv5n|dv5p|dvav|dva1|dvc |dvcp|dvhe|dvh1|dvh2|dvh3|dvh4|dvh5|dvh6|dvhp|dvhq|"
    "DVOO|DVOR|dvpp|DVTV|DVVT|DXD3|encv|FFV1|gif |Hap1|Hap5|HapY|h261|h263|H263|h264|hcpa|HD10|hdv1|hdv2|"
    "hdv3|hdv4|hdv5|hdv6|hdv7|hdv8|hdv9|hdva|hdvb|hdvc|hdvd|hdve|hdvf|hvc1|hev1|icod|j420|jpeg|kpcd|LMP2|"
    "M105|m1v |m2v1|MMES|mmes|mjp2|mjpa|mjpb|mp4v|mpeg|mx3n|mx3p|mx4n|mx4p|mx5n|mx5p|myuv|ncpa|ovc1|png |"
    "PIM1|PIM2|PNTG|r210|R210|raw |rle |rpza|s263|Shr0|Shr1|Shr2|Shr3|Shr4|SJDS|SUDS|SV10|SVQ1|SVQ2|SVQ3|"
    "v210|V210|vc-1|vp08|vp09|vvc1|vvi1|WMV3|WRLE|xd50|xd51|xd52|xd53|xd54|xd55|xd56|xd57|xd58|xd59|xd5a|"
    "xd5b|xd5c|xd5d|xd5e|xd5f|xdhd|xdh2|xdv0|xdv1|xdv2|xdv3|xdv4|xdv5|xdv6|xdv7|xdv8|xdv9|xdva|xdvb|xdvc|"
    "xdvd|xdve|xdvf|yuv2|yuvs|yuvu|yuvx|"
)  # 227 rows

KEYS_VIDEO_REAL = keys(
    "RV10|RV13|RV20|RV30|RV40|"
)  # 5 rows

KEYS_VIDEO_RIFF = keys(
    "0x00000000|0x01000000|0x02000010|0x02000000|0x03000000|1978| BIT| JPG| PNG| RAW| raw| RGB| RL4| RL8|"
    "2VUY|3IV0|3IV1|3IV2|3IVD|3IVX|3VID|8BPS|AAS4|AASC|ABYR|ACTL|ADV1|ADVJ|AEIK|AEMI|AFLC|AFLI|AHDV|AJPG|"
    "ALPH|AMM2|AMPG|AMR |AMV3|ANIM|AP41|AP42|apch|apcn|apcs|apco|ap4c|ap4h|ASLC|ASV1|ASV2|ASVX|ATM4|AUR2|"
    "AURA|AUVX|AV01|AV02|AV1X|AVC1|avc1|AVD1|AVDJ|AVDN|AVDV|AVI1|AVI2|AVID|AVIS|AVMP|AVR |AVRn|AVRN|AVUI|"
    "AVUP|AYUV|AZPR|AZRP|BGR |BHIV|BINK|BIT |BITM|BLOX|BLZ0|BT20|BTCV|BTVC|BW00|BW10|BXBG|BXRG|BXY2|BXYV|"
    "CC12|CDA2|CDV5|CDVC|CDVH|CFCC|CFHD|CGDI|CHAM|CHQX|CJPG|CLJR|CLLC|CLPL|CM10|CMYK|CNGA|COL0|COL1|CPLA|"
    "CRAM|CSCD|CT10|CTRX|CUVC|CVID|cvid|CWLT|CYUV|cyuv|CYUY|D261|D263|DAVC|DC25|DCAP|DCL1|DCT0|DFSC|DIB |"
    "DIV1|DIV2|DIV3|DIV4|DIV5|DIV6|DIVX|divx|DJPG|DM4V|DMB1|DMB2|DMK2|DNL2|DP02|DP16|DP18|DP26|DP28|DP96|"
    "DP98|DP9L|DPS0|DPSC|DRWX|DSVD|DTMT|DTNT|DUCK|DV10|DV25|dv25|DV50|dv50|DVAN|DVC |DVCP|DVCS|DVE2|DVH1|"
    "dvhd|DVIS|DVL |DVLP|DVMA|DVNM|DVOR|DVPN|DVPP|DVR |DVR1|DVRS|dvsd|dvsl|DVSL|DVX1|DVX2|DVX3|DX50|DXGM|"
    "DXT1|DXT2|DXT3|DXT4|DXT5|DXTC|DXTn|DXTN|EKQ0|ELK0|EM2V|EQK0|ESCP|ETV1|ETV2|ETVC|FFDS|FFV1|FFV2|FFVH|"
    "FLIC|FLJP|FLV1|FLV4|FMJP|FMP4|FPS1|FRLE|FRWA|FRWD|FRWT|FRWU|FVF1|FVFW|FXT1|G2M2|G2M3|GEPJ|GJPG|GLCC|"
    "GLZW|GMP4|GM40|GPEG|GPJM|GREY|GWLT|GXVE|H260|H261|H262|H263|h263|H264|h264|H265|H266|H267|H268|H269|"
    "HD10|HDX4|HFYU|HMCR|HMRR|i263|I420|IAN |ICLB|IDM0|IF09|IFO9|IGOR|IJPG|ILVC|ILVR|IMAC|IMC1|IMC2|IMC3|"
    "IMC4|IMG |IMJG|IPDV|IPJ2|IR21|IRAW|ISME|IUYV|IV30|IV31|IV32|IV33|IV34|IV35|IV36|IV37|IV38|IV39|IV40|"
    "IV41|IV42|IV43|IV44|IV45|IV46|IV47|IV48|IV49|IV50|IY41|IYU1|IYU2|IYUV|JBYR|JFIF|JPEG|JPG|JPGL|KMVC|"
    "kpcd|L261|L263|LAGS|LBYR|LCMW|LCW2|LEAD|LGRY|LIA1|LJ2K|LJPG|Ljpg|LMP2|LOCO|LSCR|LSV0|LSVC|LSVM|LSVW|"
    "LSVX|LZO1|M101|M261|M263|M4CC|M4S2|MC12|MC24|MCAM|MCZM|MDVD|MDVF|MHFY|MJ2C|MJPA|mjp2|MJPB|MJPG|mJPG|"
    "MJPX|ML20|MLCY|MMES|MMIF|MNVD|MP2V|MP2v|MP41|MP42|MP43|MP4S|MP4V|MPEG|mpeg|MPG1|mpg1|MPG2|mpg2|MPG3|"
    "MPG4|MPGI|MPNG|MRCA|MRLE|MSS1|MSS2|MSUC|MSUD|MSV1|MSVC|MSZH|MTGA|MTX1|MTX2|MTX3|MTX4|MTX5|MTX6|MTX7|"
    "MTX8|MTX9|MV10|MV11|MV12|MV99|MVC1|MVC2|MVC9|MVI1|MVI2|MWV1|MYUV|NAVI|NDIG|NHVU|NO16|NT00|NTN1|NTN2|"
    "NUV1|NV12|NV21|NVDS|NVHS|NVHU|NVS0|NVS1|NVS2|NVS3|NVS4|NVS5|NVS6|NVS7|NVS8|NVS9|NVT0|NVT1|NVT2|NVT3|"
    "NVT4|NVT5|NVT6|NVT7|NVT8|NVT9|NY12|NYUV|ONYX|PCLE|PDVC|PGVV|PHMO|PIM1|PIM2|PIMJ|PIXL|PNG|PNG1|PVEZ|"
    "PVMM|PVW2|PVWV|PXLT|Q1.0|Q1.1|QDGX|QDRW|QPEG|QPEQ|R210|R411|R420|RAV_|RAVI|RAW |raw |RGB |RGB1|RGB2|"
    "RGBA|RGBO|RGBP|RGBQ|RGBR|RGBT|RIVA|RL4|RL8|RLE |RLE4|RLE8|RLND|RMP4|ROQV|RT21|RTV0|RUD0|RV10|RV13|"
    "RV20|RV30|RV40|RVX |S263|S422|SAN3|SANM|SCCD|SDCC|SEDG|SEG4|SEGA|SFMC|SHR0|SHR1|SHR2|SHR3|SHR4|SHR5|"
    "SHR6|SHR7|SIF1|SJPG|SL25|SL50|SLDV|SLIF|SLMJ|smc |SMSC|SMSD|SMSV|SNOW|SP40|SP44|SP53|SP54|SP55|SP56|"
    "SP57|SP58|SP61|SPIG|SPLC|SPRK|SQZ2|STVA|STVB|STVC|STVX|STVY|SV10|SVQ1|SVQ2|SVQ3|SWC1|T420|TGA |THEO|"
    "TIFF|TIM2|TLMS|TLST|TM10|TM20|TM2A|TM2X|TMIC|TMOT|TR20|TRLE|TSCC|tscc|TV10|TVJP|TVMJ|TY0N|TY2C|TY2N|"
    "U<Y |U<YA|U263|UCOD|ULH0|ULH2|ULRA|ULRG|ULTI|ULY0|ULY2|UMP4|UYNV|UYVP|UYVU|UYVY|V210|v210|V261|V422|"
    "V655|VBLE|VCR1|VCR2|VCR3|VCR4|VCR5|VCR6|VCR7|VCR8|VCR9|VCWV|VDCT|VDOM|VDOW|VDST|VDTZ|VGPX|VIDM|VIDS|"
    "VIFP|VIV1|VIV2|VIVO|VIXL|VJPG|VLV1|VMNC|VP30|VP31|VP32|VP40|VP50|VP60|VP61|VP62|VP6A|VP6F|VP70|VP71|"
    "VP72|VP80|VP90|VQC1|VQC2|VQJP|VQS4|VR21|VSSH|VSSV|VSSW|VTLP|VX1K|VX2K|VXSP|VYU9|VYUY|WBVC|WHAM|WINX|"
    "WJPG|WMV1|WMV2|WMV3|WMVA|WMVP|WNIX|WNV1|WNVA|WRLE|WRPR|WV1F|WVC1|WVLT|WVP2|WZCD|WZDC|X263|X264|XJPG|"
    "XLV0|XMPG|XVID|XVIX|XWV0|XWV1|XWV2|XWV3|XWV4|XWV5|XWV6|XWV7|XWV8|XWV9|XXAN|XYZP|Y211|Y216|Y411|Y41B|"
    "Y41P|Y41T|Y422|Y42B|Y42T|Y444|Y8  |Y800|YC12|YCCK|YMPG|YU12|YU92|YUNV|YUV2|YUV8|YUV9|YUVP|YUY2|YUYP|"
    "YUYV|YV12|YV16|YV92|YVU9|YVYU|ZLIB|ZMBV|ZPEG|ZYGO|"
)  # 724 rows

KEYS_AUDIO_MATROSKA = keys(
    "A_MPEG/L1|A_MPEG/L2|A_MPEG/L3|A_PCM/INT/BIG|A_PCM/INT/LIT|A_PCM/FLOAT/IEEE|A_AC3|A_AC3/BSID9|"
    "A_AC3/BSID10|A_DTS|A_EAC3|A_FLAC|A_OPUS|A_TTA1|A_VORBIS|A_WAVPACK4|A_REAL/14_4|A_REAL/28_8|"
    "A_REAL/COOK|A_REAL/SIPR|A_REAL/RALF|A_REAL/ATRC|A_TRUEHD|A_MLP|A_AAC|A_AAC/MPEG2/MAIN|"
    "A_AAC/MPEG2/LC|A_AAC/MPEG2/LC/SBR|A_AAC/MPEG2/SSR|A_AAC/MPEG4/MAIN|A_AAC/MPEG4/LC|"
    "A_AAC/MPEG4/LC/SBR|A_AAC/MPEG4/LC/SBR/PS|A_AAC/MPEG4/SSR|A_AAC/MPEG4/LTP|A_ALAC|"
)  # 36 rows

KEYS_AUDIO_MPEG4 = keys(
    ".mp3|a3ds|A104|aac |ac-3|alac|alaw|apac|dtsc|dtsh|dtsl|dtse|dtsx|dvca|ec-3|enca|fl32|fl64|fLaC|iamf|"
    "ima4|in24|in32|ipcm|lpcm|MAC3|MAC6|mha1|mha2|mhm1|mhm2|mlpa|nmos|NONE|owma|Qclp|QDM1|QDM2|QDMC|raw |"
    "sac3|samr|sawb|sevc|sowt|twos|ulaw|vdva|WMA2|"
)  # 49 rows

KEYS_AUDIO_REAL = keys(
    "14.4|14_4|28.8|28_8|atrc|audio/X-MP3-draft-00|audio/x-ralf-mpeg4|audio/x-ralf-mpeg4-generic|cook|"
    "dnet|lpcJ|raac|racp|rtrc|sipr|whrl|"
)  # 16 rows

KEYS_AUDIO_RIFF = keys(
    "0|1|2|3|4|5|6|7|8|9|A|C|10|11|12|13|14|15|16|17|18|19|1A|20|21|22|23|24|25|26|27|28|30|31|32|33|34|"
    "35|36|37|38|39|3A|3B|3C|3D|40|41|42|42|42|45|50|51|52|53|55|59|60|61|62|63|64|65|66|67|69|70|71|72|"
    "73|74|75|76|77|78|79|7A|7B|80|81|82|83|84|85|86|88|89|8A|8B|8C|91|92|93|94|97|98|99|A0|A1|A2|A3|A4|"
    "B0|FF|100|101|102|103|111|112|120|121|123|125|130|131|132|133|134|135|135|140|140|140|150|151|155|"
    "160|161|162|163|170|171|172|173|174|175|176|177|178|180|190|19D|200|202|203|210|215|216|220|230|240|"
    "241|250|251|260|270|271|272|273|280|281|285|300|350|351|400|401|402|450|500|501|680|681|700|8AE|AAC|"
    "1000|1001|1002|1003|1004|1100|1101|1102|1103|1104|1400|1401|1500|1610|181C|181E|1971|1C03|1C07|1C0C|"
    "1F03|1FC4|2000|2001|2002|2003|2004|2005|2006|2007|2048|3313|4143|4201|4243|43AC|564C|566F|5756|674F|"
    "6750|6751|676F|6770|6771|8180|7A21|7A22|A100|A101|A102|A103|A104|A105|A106|A107|A109|DFAC|F1AC|FFFE|"
    "FFFF|E923AABF-CB58-4471-A119-FFFA01E4CE62|47E142D2-36BA-4D8D-88FC-61654F8C836C|"
    "AD98D184-AAC3-11D0-A41C-00A0C9223196|05589F81-C356-11CE-BF01-00AA0055595A|"
    "518590A2-A184-11D0-8522-00C04FD9BAF3|"
)  # 244 rows

KEYS_TEXT_MATROSKA = keys(
    "S_ASS|S_DVBSUB|S_KATE|S_IMAGE/BMP|S_SSA|S_TEXT/ASS|S_TEXT/SSA|S_TEXT/USF|S_TEXT/UTF8|S_USF|S_UTF8|"
    "S_VOBSUB|S_HDMV/PGS|S_HDMV/TEXTST|S_TEXT/WEBVTT|D_WEBVTT/SUBTITLES|D_WEBVTT/CAPTIONS|D_WEBVTT/DESCRIPTIONS|"
)  # 18 rows

KEYS_TEXT_MPEG4 = keys(
    "c608|c708|subp|text|sbtl|dfxp|tx3g|enct|"
)  # 8 rows

KEYS_TEXT_RIFF = keys(
    "DXSB|"
)  # 1 rows

KEYS_OTHER_MPEG4 = keys(
    "mebx|rtp |Ovbi|"
)  # 3 rows


# ---------------------------------------------------------------------------------------------------------------
# Four-character codes of AVI (BITMAPINFOHEADER biCompression) and of the general table's four-character block.
# f format, d description, h maker (hint of the RIFF table), fam format family (general table), cs colour space,
# ch chroma subsampling or sample layout, bd bit depth, cm compression mode, prof profile, ver version,
# k stream kind letter in the general table (default "V"), g name in the general table when it differs from f.
# ---------------------------------------------------------------------------------------------------------------

FOURCC = {}


def V(code, f="", d="", **kw):
    assert code not in FOURCC, code
    entry = {"f": f, "d": d}
    entry.update(kw)
    FOURCC[code] = entry


def same(code, other, **kw):
    entry = dict(FOURCC[other])
    entry.update(kw)
    FOURCC[code] = entry


# Windows bitmap compression values (wingdi.h BI_*), written as they are read from the file.
V("0x00000000", "RGB", "Basic Windows bitmap format. 1, 4 and 8 bpp versions are palettised. 16, 24 and 32bpp "
  "contain raw RGB samples", cs="RGB", fam="RGB")
V("0x01000000", "RLE", "Run length encoded 8bpp RGB image", cs="RGB", fam="RLE")
V("0x02000000", "RLE", "Run length encoded 4bpp RGB image", cs="RGB", fam="RLE")
V("0x03000000", "RGB", "Raw RGB with arbitrary sample packing within a pixel. Packing and precision of R, G and B "
  "components is determined by bit masks for each", cs="RGB", fam="RGB")
V(" BIT", "RGB", "Uncompressed", cs="RGB", fam="RGB")
V(" JPG", "JPEG", "JPEG compressed", fam="JPEG")
V(" PNG", "PNG", "PNG compressed", fam="PNG")
V(" RAW", "RGB", "Uncompressed", cs="RGB", fam="RGB")
same(" raw", " RAW")
V(" RGB", "RGB", "Uncompressed", cs="RGB", fam="RGB")
V(" RL4", "RLE", "Run length encoded 4bpp RGB image", cs="RGB", fam="RLE")
V(" RL8", "RLE", "Run length encoded 8bpp RGB image", cs="RGB", fam="RLE")
V("BIT ", "RGB", "Uncompressed", cs="RGB", fam="RGB")
V("DIB ", "RGB", "Full Frames (Uncompressed)", cs="RGB", fam="RGB")
V("RAW ", "RGB", "Full Frames (Uncompressed)", cs="RGB", fam="RGB")
V("raw ", "RGB", "Full Frames (Uncompressed)", cs="RGB", fam="RGB")
V("RGB ", "RGB", "Uncompressed RGB", cs="RGB", fam="RGB")
V("BGR ", "RGB", "Uncompressed BGR", cs="RGB", fam="RGB")
V("RGB1", "RGB", "Uncompressed RGB332 3:3:2", cs="RGB", ch="3:3:2", fam="RGB")
V("RGBA", "RGB", "Uncompressed RGB with alpha", cs="RGBA", fam="RGB")
V("RGBO", "RGB", "Uncompressed RGB555 5:5:5", cs="RGB", ch="5:5:5", fam="RGB")
V("RGBP", "RGB", "Uncompressed RGB565 5:6:5", cs="RGB", ch="5:6:5", fam="RGB")
V("RGBQ", "RGB", "Uncompressed RGB555X 5:5:5 big-endian", cs="RGB", ch="5:5:5", fam="RGB")
V("RGBR", "RGB", "Uncompressed RGB565X 5:6:5 big-endian", cs="RGB", ch="5:6:5", fam="RGB")
V("RGBT", "RGB", "Uncompressed RGB with a transparency field", cs="RGBA", fam="RGB")
V("R210", "RGB", "10-bit RGB", h="Blackmagic Design", cs="RGB", bd="10", fam="RGB")
V("RL4", "RLE", "Run length encoded 4bpp RGB image", cs="RGB", fam="RLE")
V("RL8", "RLE", "Run length encoded 8bpp RGB image", cs="RGB", fam="RLE")
V("RLE ", "RLE", "Run length encoded RGB image", cs="RGB", fam="RLE")
V("rle  ", "RLE", "Run length encoded RGB image", cs="RGB", fam="RLE")
V("RLE4", "RLE", "Run length encoded 4bpp RGB image", cs="RGB", fam="RLE")
V("RLE8", "RLE", "Run length encoded 8bpp RGB image", cs="RGB", fam="RLE")
V("MRLE", "RLE", "Microsoft Run Length Encoding", h="Microsoft", cs="RGB", fam="RLE")
V("CMYK", "", "Common data format in printing", cs="CMYK")

# Uncompressed Y'CbCr layouts.
V("2VUY", "YUV", "Optibase VideoPump 8-bit 4:2:2 Component Y'CbCr", h="Optibase", cs="YUV", ch="4:2:2", bd="8",
  fam="YUV")
V("AUR2", "YUV", "AuraVision Aura 2 Codec - YUV 4:2:2", h="AuraVision", cs="YUV", ch="4:2:2", fam="YUV")
V("AURA", "YUV", "AuraVision Aura 1 Codec - YUV 4:1:1", h="AuraVision", cs="YUV", ch="4:1:1", fam="YUV")
V("AYUV", "YUV", "4:4:4 YUV with alpha channel", cs="YUVA", ch="4:4:4", bd="8", fam="YUV")
V("BXY2", "YUV", "BOXX 10-bit YUV", h="BOXX", cs="YUV", bd="10", fam="YUV")
V("BXYV", "YUV", "BOXX YUV", h="BOXX", cs="YUV", fam="YUV")
V("BXBG", "RGB", "BOXX BGR", h="BOXX", cs="RGB", fam="RGB")
V("BXRG", "RGB", "BOXX RGB", h="BOXX", cs="RGB", fam="RGB")
V("CLJR", "YUV", "Cirrus Logic AccuPak YUV 4:1:1", h="Cirrus Logic", cs="YUV", ch="4:1:1", fam="YUV")
V("CLPL", "YUV", "Format similar to YV12 but including a level of indirection", cs="YUV", ch="4:2:0", fam="YUV")
V("CPLA", "YUV", "Weitek YUV 4:2:0 planar", h="Weitek", cs="YUV", ch="4:2:0", fam="YUV")
V("CYUV", "YUV", "Creative Labs YUV", h="Creative Labs", cs="YUV", fam="YUV")
V("CYUY", "YUV", "ATI YUV", h="ATI", cs="YUV", fam="YUV")
V("GREY", "", "Simple grayscale video (same as Y800)", cs="Y", bd="8")
V("I420", "YUV", "YUV 4:2:0 planar (same as IYUV)", cs="YUV", ch="4:2:0", bd="8", fam="YUV")
V("IMC1", "YUV", "As YV12, except the U and V planes each have the same stride as the Y plane", cs="YUV",
  ch="4:2:0", fam="YUV")
V("IMC2", "YUV", "Similar to IMC1, except that the U and V lines are interleaved at half stride boundaries",
  cs="YUV", ch="4:2:0", fam="YUV")
V("IMC3", "YUV", "As IMC1, except that U and V are swapped", cs="YUV", ch="4:2:0", fam="YUV")
V("IMC4", "YUV", "As IMC2, except that U and V are swapped", cs="YUV", ch="4:2:0", fam="YUV")
V("IRAW", "YUV", "Intel YUV uncompressed", h="Intel", cs="YUV", fam="YUV")
V("IUYV", "YUV", "Interlaced version of UYVY (line order 0, 2, 4, ... 1, 3, 5 ...)", cs="YUV", ch="4:2:2",
  fam="YUV")
V("IY41", "YUV", "Interlaced version of Y41P (line order 0, 2, 4, ... 1, 3, 5 ...)", cs="YUV", ch="4:1:1",
  fam="YUV")
V("IYU1", "YUV", "12 bit format used in mode 2 of the IEEE 1394 Digital Camera 1.04 standard", cs="YUV", ch="4:1:1",
  fam="YUV")
V("IYU2", "YUV", "24 bit format used in mode 2 of the IEEE 1394 Digital Camera 1.04 standard", cs="YUV", ch="4:4:4",
  fam="YUV")
V("IYUV", "YUV", "Intel Indeo iYUV 4:2:0", h="Intel", cs="YUV", ch="4:2:0", bd="8", fam="YUV")
V("NV12", "YUV", "8-bit Y plane followed by an interleaved U/V plane with 2x2 subsampling", cs="YUV", ch="4:2:0",
  bd="8", fam="YUV")
V("NV21", "YUV", "As NV12 with U and V reversed in the interleaved plane", cs="YUV", ch="4:2:0", bd="8", fam="YUV")
V("S422", "YUV", "Tekram VideoCap C210 YUV 4:2:2", h="Tekram", cs="YUV", ch="4:2:2", fam="YUV")
same("s422", "S422")
V("T420", "YUV", "Toshiba YUV 4:2:0", h="Toshiba", cs="YUV", ch="4:2:0", fam="YUV")
V("UYNV", "YUV", "A direct copy of UYVY registered by Nvidia to work around problems in some old codecs",
  h="Nvidia", cs="YUV", ch="4:2:2", bd="8", fam="YUV")
V("UYVP", "YUV", "YCbCr 4:2:2 extended precision 10-bits per component in U0Y0V0Y1 order", cs="YUV", ch="4:2:2",
  bd="10", fam="YUV")
V("UYVY", "YUV", "Uncompressed YUV 4:2:2", cs="YUV", ch="4:2:2", bd="8", fam="YUV")
V("V210", "YUV", "10-bit 4:2:2 Component Y'CbCr", cs="YUV", ch="4:2:2", bd="10", fam="YUV")
same("v210", "V210")
V("V422", "YUV", "Vitec Multimedia YUV 4:2:2 as for UYVY, but with different component ordering", h="Vitec",
  cs="YUV", ch="4:2:2", fam="YUV")
V("V655", "YUV", "Vitec Multimedia 16 bit YUV 4:2:2 (6:5:5) format", h="Vitec", cs="YUV", ch="4:2:2", fam="YUV")
V("VDTZ", "YUV", "Darim Vision VideoTizer YUV", h="Darim Vision", cs="YUV", fam="YUV")
V("VIDS", "YUV", "Vitec Multimedia YUV 4:2:2 CCIR 601 for V422", h="Vitec", cs="YUV", ch="4:2:2", fam="YUV")
V("VYU9", "YUV", "ATI YUV", h="ATI", cs="YUV", fam="YUV")
V("VYUY", "YUV", "ATI packed YUV", h="ATI", cs="YUV", ch="4:2:2", fam="YUV")
V("Y211", "YUV", "Packed YUV with Y sampled at every second pixel across each line and U and V sampled at every "
  "fourth pixel", cs="YUV", fam="YUV")
V("Y216", "YUV", "Packed YUV 4:2:2 with 16 bits per sample", cs="YUV", ch="4:2:2", bd="16", fam="YUV")
V("Y411", "YUV", "YUV 4:1:1 packed", cs="YUV", ch="4:1:1", fam="YUV")
V("Y41B", "YUV", "YUV 4:1:1 planar", cs="YUV", ch="4:1:1", fam="YUV")
V("Y41P", "YUV", "Conexant (ex Brooktree) YUV 4:1:1 raw", cs="YUV", ch="4:1:1", fam="YUV")
V("Y41T", "YUV", "Format as for Y41P, but the lsb of each Y component is used to signal pixel transparency",
  cs="YUV", ch="4:1:1", fam="YUV")
V("Y422", "YUV", "Direct copy of UYVY as used by ADS Technologies Pyro WebCam firewire camera", cs="YUV",
  ch="4:2:2", fam="YUV")
V("Y42B", "YUV", "YUV 4:2:2 planar", cs="YUV", ch="4:2:2", fam="YUV")
V("Y42T", "YUV", "Format as for UYVY, but the lsb of each Y component is used to signal pixel transparency",
  cs="YUV", ch="4:2:2", fam="YUV")
V("Y444", "YUV", "YUV 4:4:4", cs="YUV", ch="4:4:4", fam="YUV")
V("Y8  ", "", "Simple grayscale video", cs="Y", bd="8")
V("Y800", "", "Simple grayscale video", cs="Y", bd="8")
V("YC12", "YUV", "Intel YUV12", h="Intel", cs="YUV", fam="YUV")
V("YU12", "YUV", "YUV 4:2:0 planar", cs="YUV", ch="4:2:0", fam="YUV")
V("YU92", "YUV", "Intel YUV", h="Intel", cs="YUV", fam="YUV")
V("YUNV", "YUV", "A direct copy of YUY2 registered by Nvidia to work around problems in some old codecs",
  h="Nvidia", cs="YUV", ch="4:2:2", bd="8", fam="YUV")
V("YUV2", "YUV", "Apple Component Video (YUV 4:2:2)", h="Apple", cs="YUV", ch="4:2:2", fam="YUV")
V("YUV8", "YUV", "Winnov Caviar YUV8", h="Winnov", cs="YUV", fam="YUV")
V("YUV9", "YUV", "Intel YUV9", h="Intel", cs="YUV", fam="YUV")
V("YUVP", "YUV", "YCbCr 4:2:2 extended precision 10-bits per component in Y0U0Y1V0 order", cs="YUV", ch="4:2:2",
  bd="10", fam="YUV")
V("YUY2", "YUV", "YUV 4:2:2 as for UYVY but with different component ordering within the 32-bit macropixel",
  cs="YUV", ch="4:2:2", bd="8", fam="YUV")
V("YUYV", "YUV", "Duplicate of YUY2", cs="YUV", ch="4:2:2", bd="8", fam="YUV")
V("YV12", "YUV", "YVU 4:2:0 planar", cs="YUV", ch="4:2:0", bd="8", fam="YUV")
V("YV16", "YUV", "YVU 4:2:2 planar", cs="YUV", ch="4:2:2", fam="YUV")
V("YV92", "YUV", "Intel Smart Video Recorder YVU9", h="Intel", cs="YUV", fam="YUV")
V("YVU9", "YUV", "YVU9 planar", cs="YUV", fam="YUV")
V("YVYU", "YUV", "YUV 4:2:2 as for UYVY but with different component ordering within the 32-bit macropixel",
  cs="YUV", ch="4:2:2", fam="YUV")
V("R411", "YUV", "Radius DV YUV 4:1:1", h="Radius", cs="YUV", ch="4:1:1", fam="YUV")
V("R420", "YUV", "Radius DV YUV 4:2:0", h="Radius", cs="YUV", ch="4:2:0", fam="YUV")
V("AVUP", "YUV", "Avid 10-bit packed", h="Avid", cs="YUV", ch="4:2:2", bd="10", fam="YUV")

# DV (IEC 61834, SMPTE 314M, SMPTE 370M) and its makers' codes.
V("AVD1", "DV", "Avid DV100", h="Avid", fam="DV")
V("AVDV", "DV", "Avid DV", h="Avid", fam="DV")
V("CDV5", "DV", "Canopus SD50/DVHD", h="Canopus", fam="DV")
V("CDVC", "DV", "Canopus DV Codec", h="Canopus", fam="DV")
V("CDVH", "DV", "Canopus SD50/DVHD", h="Canopus", fam="DV")
V("DC25", "DV", "MainConcept ProDV Codec", h="MainConcept", fam="DV")
V("DCAP", "DV", "Pinnacle DV25 Codec", h="Pinnacle", fam="DV")
V("DV25", "DV", "DVCPRO", fam="DV")
same("dv25", "DV25")
V("DV50", "DV", "DVCPRO50", fam="DV")
same("dv50", "DV50")
V("DVC ", "DV", "DV NTSC", fam="DV")
same("dvc ", "DVC ")
V("DVCP", "DV", "DV PAL", fam="DV")
same("dvcp", "DVCP")
V("DVCS", "DV", "MainConcept DV Codec", h="MainConcept", fam="DV")
V("DVH1", "DV", "Pinnacle DVHD100 (DVCPRO HD)", h="Pinnacle", fam="DV")
V("dvhd", "DV", "DV 1125 lines at 30.00 Hz or 1250 lines at 25.00 Hz", fam="DV")
V("DVIS", "DV", "VSYNC DualMoon Iris DV codec", h="VSYNC", fam="DV")
V("DVL ", "DV", "Radius SoftDV 16:9 NTSC", h="Radius", fam="DV")
V("DVLP", "DV", "Radius SoftDV 16:9 PAL", h="Radius", fam="DV")
V("DVPN", "DV", "DV NTSC", fam="DV")
V("DVPP", "DV", "DV PAL", fam="DV")
V("dvsd", "DV", "Sony Digital Video (DV) 525 lines at 29.97 Hz or 625 lines at 25.00 Hz", h="Sony", fam="DV")
same("DVSD", "dvsd")
V("dvsl", "DV", "Sony Digital Video (DV) with 12.5 Mb/s compression (SDL)", h="Sony", fam="DV")
same("DVSL", "dvsl")
V("IPDV", "DV", "I-O Data Device Giga AVI DV Codec", h="I-O Data", fam="DV")
V("MDVF", "DV", "Pinnacle DV/DV50/DVHD100", h="Pinnacle", fam="DV")
V("PDVC", "DV", "I-O Data Device Digital Video Capture DV codec", h="I-O Data", fam="DV")
V("SL25", "DV", "SoftLab-NSK DVCPRO", h="SoftLab-NSK", fam="DV")
V("SL50", "DV", "SoftLab-NSK DVCPRO50", h="SoftLab-NSK", fam="DV")
V("SLDV", "DV", "SoftLab-NSK Forward DV Draw codec", h="SoftLab-NSK", fam="DV")

# JPEG, Motion JPEG and JPEG 2000.
V("ADVJ", "JPEG", "Avid M-JPEG (also known as AVRn)", h="Avid", fam="JPEG")
V("AJPG", "JPEG", "22fps JPEG-based codec for digital cameras", fam="JPEG")
V("AVDJ", "JPEG", "Avid Meridien JFIF with alpha channel", h="Avid", fam="JPEG")
V("AVI1", "JPEG", "MainConcept Motion JPEG Codec", h="MainConcept", fam="JPEG")
V("AVI2", "JPEG", "MainConcept Motion JPEG Codec", h="MainConcept", fam="JPEG")
V("AVID", "JPEG", "Avid Motion JPEG", h="Avid", fam="JPEG")
V("AVR ", "JPEG", "Avid ABVB/NuVista Motion JPEG with alpha channel", h="Avid", fam="JPEG")
V("AVRn", "JPEG", "Avid Motion JPEG", h="Avid", fam="JPEG")
same("AVRN", "AVRn")
V("CFCC", "JPEG", "Digital Processing Systems Perception Motion JPEG", h="DPS", fam="JPEG")
V("CJPG", "JPEG", "Creative Video Blaster Webcam Go JPEG", h="Creative Labs", fam="JPEG")
V("DMB1", "JPEG", "Matrox Rainbow Runner hardware compression (Motion JPEG)", h="Matrox", fam="JPEG")
V("DPS0", "JPEG", "DPS Reality Motion JPEG", h="DPS", fam="JPEG")
V("DPSC", "JPEG", "DPS PAR Motion JPEG", h="DPS", fam="JPEG")
V("FLJP", "JPEG", "D-Vision Field Encoded Motion JPEG with LSI Bitstream Format", h="D-Vision", fam="JPEG")
V("FMJP", "JPEG", "D-Vision fieldbased ISO Motion JPEG", h="D-Vision", fam="JPEG")
V("FRWA", "JPEG", "SoftLab-NSK Vision Forward Motion JPEG with alpha channel", h="SoftLab-NSK", fam="JPEG")
V("FRWD", "JPEG", "SoftLab-NSK Vision Forward Motion JPEG", h="SoftLab-NSK", fam="JPEG")
V("FRWT", "JPEG", "SoftLab-NSK Vision Forward Motion JPEG with alpha channel", h="SoftLab-NSK", fam="JPEG")
V("GEPJ", "JPEG", "White Pine (ex Paradigm Matrix) Motion JPEG Codec", h="White Pine", fam="JPEG")
V("GPEG", "JPEG", "Motion JPEG", fam="JPEG")
V("GPJM", "JPEG", "Pinnacle ReelTime Motion JPEG Codec", h="Pinnacle", fam="JPEG")
V("IJPG", "JPEG", "Intergraph JPEG", h="Intergraph", fam="JPEG")
V("IMJG", "JPEG", "Accom SphereOUS Motion JPEG with alpha channel", h="Accom", fam="JPEG")
V("JFIF", "JPEG", "Still Image JPEG DIB", fam="JPEG")
V("JPEG", "JPEG", "Still Image JPEG DIB", fam="JPEG")
V("jpeg", "JPEG", "Photo JPEG", fam="JPEG")
V("JPG", "JPEG", "JPEG compressed", fam="JPEG")
V("JPGL", "JPEG", "DIVIO JPEG Light for WebCams", h="DIVIO", fam="JPEG")
V("LJPG", "JPEG", "LEAD Motion JPEG Codec", h="LEAD Technologies", fam="JPEG")
V("Ljpg", "JPEG", "LEAD Motion JPEG Codec", h="LEAD Technologies", fam="JPEG")
V("MC24", "JPEG", "MainConcept Motion JPEG Codec", h="MainConcept", fam="JPEG")
V("MJPA", "JPEG", "Motion JPEG format A", fam="JPEG")
V("MJPB", "JPEG", "Motion JPEG format B", fam="JPEG")
V("MJPG", "JPEG", "Motion JPEG", fam="JPEG")
V("mJPG", "JPEG", "IBM Motion JPEG including Huffman tables", h="IBM", fam="JPEG")
V("MJPX", "JPEG", "Pegasus PICVideo Motion JPEG", h="Pegasus Imaging", fam="JPEG")
V("PGVV", "JPEG", "Radius Video Vision Telecast (adaptive JPEG)", h="Radius", fam="JPEG")
V("PIMJ", "JPEG", "Pegasus Imaging Lossless JPEG", h="Pegasus Imaging", cm="Lossless", fam="JPEG")
V("PIXL", "JPEG", "MiroVideo XL (Motion JPEG)", h="Pinnacle", fam="JPEG")
V("SLMJ", "JPEG", "SoftLab-NSK Forward Motion JPEG", h="SoftLab-NSK", fam="JPEG")
V("SWC1", "JPEG", "MainConcept Motion JPEG Codec", h="MainConcept", fam="JPEG")
V("TVJP", "JPEG", "TrueVision Field Encoded Motion JPEG", h="Truevision", fam="JPEG")
V("TVMJ", "JPEG", "Truevision TARGA Motion JPEG hardware codec", h="Truevision", fam="JPEG")
V("VJPG", "JPEG", "Video Communication Systems JPEG-based compression for RGB bitmaps", fam="JPEG")
V("WJPG", "JPEG", "AverMedia Winbond JPEG", h="AverMedia", fam="JPEG")
V("XJPG", "JPEG", "Xirlink JPEG", h="Xirlink", fam="JPEG")
V("IPJ2", "JPEG 2000", "Image Power JPEG 2000", h="Image Power", fam="JPEG 2000")
V("LJ2K", "JPEG 2000", "LEAD JPEG 2000", h="LEAD Technologies", fam="JPEG 2000")
V("MJ2C", "JPEG 2000", "Morgan Multimedia JPEG 2000", h="Morgan Multimedia", fam="JPEG 2000")
V("mjp2", "JPEG 2000", "Motion JPEG 2000", fam="JPEG 2000")

# MPEG-1 and MPEG-2 Video (ISO/IEC 11172-2, ISO/IEC 13818-2).
V("AEMI", "MPEG Video", "Array VideoONE MPEG-1 I-frame capture", h="Array Microsystems", ver="Version 1",
  fam="MPEG-1V")
V("AMPG", "MPEG Video", "Array VideoONE MPEG", h="Array Microsystems", fam="MPEG-V")
V("AVMP", "MPEG Video", "Avid IMX", h="Avid", ver="Version 2", fam="MPEG-2V")
V("BW10", "MPEG Video", "Data Translation Broadway MPEG capture", h="Data Translation", ver="Version 1",
  fam="MPEG-1V")
V("DVR ", "MPEG Video", "DVR-MS MPEG-2 Video", h="Microsoft", ver="Version 2", fam="MPEG-2V")
V("EM2V", "MPEG Video", "Etymonix MPEG-2 I-frame", h="Etymonix", ver="Version 2", fam="MPEG-2V")
V("LMP2", "MPEG Video", "LEAD MPEG-2", h="LEAD Technologies", ver="Version 2", fam="MPEG-2V")
V("MMES", "MPEG Video", "Matrox MPEG-2 I-frame", h="Matrox", ver="Version 2", fam="MPEG-2V")
V("MP2V", "MPEG Video", "Media Excel MPEG-2 Video", h="Media Excel", ver="Version 2", fam="MPEG-2V")
same("MP2v", "MP2V")
V("MPEG", "MPEG Video", "MPEG-1 Video I-frame", h="Chromatic Research", fam="MPEG-V")
same("mpeg", "MPEG")
V("MPG1", "MPEG Video", "MPEG-1 Video", ver="Version 1", fam="MPEG-1V")
same("mpg1", "MPG1")
V("MPG2", "MPEG Video", "MPEG-2 Video", ver="Version 2", fam="MPEG-2V")
same("mpg2", "MPG2")
V("MPGI", "MPEG Video", "Sigma Designs MPEG", h="Sigma Designs", fam="MPEG-V")
V("SLIF", "MPEG Video", "SoftLab-NSK MPEG-2 I-frames", h="SoftLab-NSK", ver="Version 2", fam="MPEG-2V")
V("XMPG", "MPEG Video", "Xing MPEG (I-frame only)", h="Xing", fam="MPEG-V")
V("DVMA", "", "Darim Vision DVMPEG (dummy for MPEG compressor)", h="Darim Vision")
V("YMPG", "", "YMPEG Alpha (dummy for MPEG-2 compressor)")

# MPEG-4 Visual (ISO/IEC 14496-2) and the pre-standard Microsoft MPEG-4 variants.
V("3IV1", "", "3ivx Delta 1.0 to 3.5", h="3ivx", fam="MPEG-4V")
V("3IV2", "MPEG-4 Visual", "3ivx Delta 4.0", h="3ivx", fam="MPEG-4V")
V("3IVX", "MPEG-4 Visual", "3ivx", h="3ivx", fam="MPEG-4V")
V("ATM4", "MPEG-4 Visual", "Nero Digital MPEG-4", h="Nero", fam="MPEG-4V")
V("DIVX", "MPEG-4 Visual", "DivX 4 and later", h="DivX", fam="MPEG-4V")
same("divx", "DIVX")
V("DM4V", "MPEG-4 Visual", "Dicas MPEGable MPEG-4", h="Dicas", fam="MPEG-4V")
V("DX50", "MPEG-4 Visual", "DivX 5", h="DivX", fam="MPEG-4V")
V("FMP4", "MPEG-4 Visual", "FFmpeg MPEG-4", h="FFmpeg", fam="MPEG-4V")
V("M4S2", "MPEG-4 Visual", "Microsoft ISO MPEG-4 video V1.1", h="Microsoft", fam="MPEG-4V")
V("MP4S", "MPEG-4 Visual", "Microsoft ISO MPEG-4 video V1.0", h="Microsoft", fam="MPEG-4V")
V("MP4V", "MPEG-4 Visual", "ISO MPEG-4 Visual", fam="MPEG-4V")
same("mp4v", "MP4V")
V("NDIG", "MPEG-4 Visual", "Nero Digital MPEG-4", h="Nero", fam="MPEG-4V")
V("RMP4", "MPEG-4 Visual", "Sigma Designs REALmagic MPEG-4", h="Sigma Designs", fam="MPEG-4V")
V("XVID", "MPEG-4 Visual", "XviD MPEG-4", h="XviD", fam="MPEG-4V")
V("XVIX", "", "Based on XviD MPEG-4 codec", fam="MPEG-4V")
V("PVMM", "", "PacketVideo MPEG-4", h="PacketVideo", fam="MPEG-4V")
V("MP41", "MS-MPEG4 v1", "Microsoft MPEG-4 version 1 (pre-standard)", h="Microsoft")
V("MPG4", "MS-MPEG4 v1", "Microsoft MPEG-4 version 1 (pre-standard)", h="Microsoft")
V("MP42", "MS-MPEG4 v2", "Microsoft MPEG-4 version 2 (pre-standard)", h="Microsoft")
V("MP43", "MS-MPEG4 v3", "Microsoft MPEG-4 version 3 (pre-standard)", h="Microsoft")
V("MPG3", "MS-MPEG4 v3", "Microsoft MPEG-4 version 3 (pre-standard)", h="Microsoft")
V("DIV3", "MS-MPEG4 v3", "DivX 3 Low-Motion (hacked Microsoft MPEG-4 version 3)", h="DivX")
V("DIV4", "MS-MPEG4 v3", "DivX 3 Fast-Motion (hacked Microsoft MPEG-4 version 3)", h="DivX")
V("AP41", "MS-MPEG4 v3", "AngelPotion Definitive (hacked Microsoft MPEG-4 version 3)", h="AngelPotion")
V("MDVD", "", "Alex MicroDVD Video (hacked Microsoft MPEG-4)")

# AVC, HEVC, H.26x.
V("AVC1", "AVC", "Advanced Video Coding", fam="AVC")
same("avc1", "AVC1")
V("DAVC", "AVC", "Dicas MPEGable H.264/MPEG-4 AVC base profile codec", h="Dicas", fam="AVC")
V("H264", "AVC", "H.264/MPEG-4 AVC", fam="AVC")
same("h264", "H264")
V("VSSH", "AVC", "Vanguard Software Solutions H.264", h="Vanguard Software Solutions", fam="AVC")
V("X264", "AVC", "x264 H.264/MPEG-4 AVC encoder", h="x264", fam="AVC")
same("x264", "X264")
V("H265", "HEVC", "H.265/HEVC", fam="HEVC")
V("BITM", "H.261", "Microsoft H.261", h="Microsoft", fam="H.261")
V("D261", "H.261", "DEC H.261", h="DEC", fam="H.261")
V("H261", "H.261", "ITU-T H.261", fam="H.261")
V("L261", "H.261", "LEAD H.261", h="LEAD Technologies", fam="H.261")
V("M261", "H.261", "Microsoft H.261", h="Microsoft", fam="H.261")
V("D263", "H.263", "DEC H.263", h="DEC", fam="H.263")
V("H263", "H.263", "ITU-T H.263", fam="H.263")
same("h263", "H263")
V("i263", "H.263", "Intel ITU H.263 videoconferencing", h="Intel", fam="H.263")
V("ILVR", "H.263", "ITU-T H.263+", fam="H.263")
V("L263", "H.263", "LEAD H.263", h="LEAD Technologies", fam="H.263")
V("M263", "H.263", "Microsoft H.263", h="Microsoft", fam="H.263")
V("S263", "H.263", "Sorenson Vision H.263", h="Sorenson", fam="H.263")
V("U263", "H.263", "UB Video StreamForce H.263", h="UB Video", fam="H.263")
V("VIV1", "H.263", "Vivo H.263", h="Vivo Software", fam="H.263")
V("VIV2", "H.263", "Vivo H.263", h="Vivo Software", fam="H.263")
V("VIVO", "H.263", "Vivo H.263 v2.00", h="Vivo Software", fam="H.263")
V("X263", "H.263", "Xirlink H.263", h="Xirlink", fam="H.263")
same("x263", "X263")

# Windows Media, VC-1 (SMPTE 421M).
V("WMV1", "WMV1", "Windows Media Video 7", h="Microsoft")
V("WMV2", "WMV2", "Windows Media Video 8", h="Microsoft")
V("WMV3", "VC-1", "Windows Media Video 9", h="Microsoft", fam="VC-1")
V("WMVA", "VC-1", "Windows Media Video 9 Advanced Profile (deprecated)", h="Microsoft", fam="VC-1")
V("WVC1", "VC-1", "Windows Media Video 9 Advanced Profile", h="Microsoft", fam="VC-1")
V("WMVP", "", "Windows Media Video 9 Image", h="Microsoft")
V("MSS1", "", "Windows Media Screen Video", h="Microsoft")
V("MSS2", "", "Windows Media Screen Video 9", h="Microsoft")
V("CRAM", "Microsoft Video 1", "Microsoft Video 1", h="Microsoft")
V("MSVC", "Microsoft Video 1", "Microsoft Video 1", h="Microsoft")
V("WHAM", "Microsoft Video 1", "Microsoft Video 1", h="Microsoft")

# Indeo and other Intel codes.
V("AEIK", "Indeo 3", "Intel Indeo Video 3.2", h="Intel")
V("IAN ", "Indeo 4", "Intel Indeo 4", h="Intel")
V("IR21", "Indeo 2", "Intel Indeo 2.1", h="Intel")
V("RT21", "Indeo 2", "Intel Real Time Video 2.1", h="Intel")
for n in range(30, 40):
    V("IV%d" % n, "Indeo 3", "Intel Indeo Video 3", h="Intel")
for n in range(40, 50):
    V("IV%d" % n, "Indeo 4", "Intel Indeo Video 4", h="Intel")
V("IV50", "Indeo 5", "Intel Indeo Video 5", h="Intel")
V("ANIM", "", "Intel RDX", h="Intel")
V("RVX ", "", "Intel RDX", h="Intel")
V("ILVC", "", "Intel Layered Video", h="Intel")
V("IMAC", "", "Intel hardware motion compensation", h="Intel")
V("CC12", "YUV", "Intel YUV12", h="Intel", cs="YUV", fam="YUV")

# Lossless and intermediate codecs.
V("ASLC", "", "AlparySoft Lossless Codec", h="AlparySoft", cm="Lossless")
V("CFHD", "CineForm", "CineForm HD", h="CineForm")
V("CHQX", "Canopus HQX", "Canopus HQX", h="Canopus")
V("CLLC", "Canopus Lossless", "Canopus Lossless", h="Canopus", cm="Lossless")
V("CUVC", "Canopus HQ", "Canopus HQ", h="Canopus")
V("CSCD", "CamStudio", "RenderSoft CamStudio lossless codec", h="RenderSoft", cm="Lossless")
V("FFV1", "FFV1", "FFmpeg video codec #1", h="FFmpeg", cm="Lossless")
V("FFVH", "HuffYUV", "FFmpeg Huffyuv variant (FFVHuff)", h="FFmpeg", cm="Lossless")
V("HFYU", "HuffYUV", "Huffman Lossless Codec", cm="Lossless")
V("LAGS", "Lagarith", "Lagarith Lossless Codec", cm="Lossless")
V("LOCO", "", "LOCO Lossless Codec", cm="Lossless")
V("LZO1", "", "LZO compressed (lossless)", cm="Lossless")
V("MCZM", "", "Theory MicroCosm Lossless 64bit RGB with alpha channel", h="Theory", cm="Lossless")
V("MSZH", "", "Lossless Codec Library (AVImszh)", cm="Lossless")
V("VBLE", "", "MarcFD VBLE Lossless Codec", cm="Lossless")
V("ZLIB", "", "Lossless Codec Library (AVIzlib)", cm="Lossless")
for n in range(8):
    V("SHR%d" % n, "SheerVideo", "BitJazz SheerVideo", h="BitJazz", cm="Lossless")
V("apch", "ProRes", "Apple ProRes 422 HQ", h="Apple", prof="422 HQ", cs="YUV", ch="4:2:2", bd="10")
V("apcn", "ProRes", "Apple ProRes 422", h="Apple", prof="422", cs="YUV", ch="4:2:2", bd="10")
V("apcs", "ProRes", "Apple ProRes 422 LT", h="Apple", prof="422 LT", cs="YUV", ch="4:2:2", bd="10")
V("apco", "ProRes", "Apple ProRes 422 Proxy", h="Apple", prof="422 Proxy", cs="YUV", ch="4:2:2", bd="10")
V("ap4h", "ProRes", "Apple ProRes 4444", h="Apple", prof="4444", ch="4:4:4")
V("AVDN", "VC-3", "Avid DNxHD", h="Avid", fam="VC-3")

# On2, Duck, Theora, VP8/VP9, AV1.
V("DUCK", "TrueMotion 1", "Duck TrueMotion 1.0", h="Duck")
V("TM20", "TrueMotion 2", "Duck TrueMotion 2.0", h="Duck")
V("TM2A", "", "Duck TrueMotion Archiver 2.0", h="Duck")
V("TM2X", "", "Duck TrueMotion 2X", h="Duck")
V("TR20", "", "Duck TrueMotion RT 2.0", h="Duck")
V("VP30", "VP3", "On2 VP3", h="On2")
V("VP31", "VP3", "On2 VP3", h="On2")
V("VP32", "VP3", "On2 VP3", h="On2")
V("VP40", "VP4", "On2 TrueCast VP4", h="On2")
V("VP50", "VP5", "On2 TrueCast VP5", h="On2")
V("VP60", "VP6", "On2 TrueCast VP6", h="On2")
V("VP61", "VP6", "On2 TrueCast VP6.1", h="On2")
V("VP62", "VP6", "On2 TrueCast VP6.2", h="On2")
V("VP6A", "VP6", "On2 TrueCast VP6 with alpha channel", h="On2")
V("VP6F", "VP6", "On2 TrueCast VP6 for Flash", h="On2")
V("FLV4", "VP6", "On2 TrueCast VP6 for Flash", h="On2")
V("VP70", "VP7", "On2 TrueMotion VP7", h="On2")
V("VP71", "VP7", "On2 TrueMotion VP7", h="On2")
V("VP72", "VP7", "On2 TrueMotion VP7", h="On2")
V("VP80", "VP8", "VP8", fam="VP8")
V("VP90", "VP9", "VP9", fam="VP9")
V("THEO", "Theora", "Xiph.Org Theora", h="Xiph.Org", fam="Theora")
V("AV01", "AV1", "AOMedia Video 1", h="AOMedia", fam="AV1")
V("AV02", "AV2", "AOMedia Video 2", h="AOMedia", fam="AV2")

# RealVideo.
V("RV10", "RealVideo 1", "RealVideo 1", h="RealNetworks")
same("rv10", "RV10")
V("RV13", "RealVideo 1", "RealVideo 1.3", h="RealNetworks")
V("RV20", "RealVideo 2", "RealVideo G2", h="RealNetworks")
same("rv20", "RV20")
V("RV30", "RealVideo 3", "RealVideo 8", h="RealNetworks")
same("rv30", "RV30")
V("RV40", "RealVideo 4", "RealVideo 9 and 10", h="RealNetworks")
same("rv40", "RV40")

# Sorenson, Flash, Apple.
V("SV10", "Sorenson 1", "Sorenson Video R1", h="Sorenson")
V("SVQ1", "Sorenson 1", "Sorenson Video 1", h="Sorenson")
V("SVQ2", "Sorenson 2", "Sorenson Video 2", h="Sorenson")
V("SVQ3", "Sorenson 3", "Sorenson Video 3", h="Sorenson")
V("SPRK", "Sorenson Spark", "Sorenson Spark", h="Sorenson")
V("FLV1", "Sorenson Spark", "Sorenson Spark (Flash H.263)", h="Sorenson")
V("8BPS", "Planar RGB", "Apple QuickTime Planar RGB", h="Apple", cs="RGB")
V("AZPR", "Apple Video", "Apple QuickTime Video (Road Pizza)", h="Apple")
V("AZRP", "Apple Video", "Apple QuickTime Video (Road Pizza)", h="Apple")
V("rpza", "Apple Video", "Apple QuickTime Video (Road Pizza)", h="Apple")
V("smc ", "", "Apple Graphics (SMC) codec (256 color)", h="Apple")
V("PXLT", "Pixlet", "Apple Pixlet Video", h="Apple")
V("QDGX", "", "Apple QuickDraw GX", h="Apple")
V("QDRW", "", "Apple QuickDraw", h="Apple")
V("TGA ", "", "Apple TGA (with alpha channel)", h="Apple")
V("TIFF", "TIFF", "Apple TIFF (with alpha channel)", h="Apple")
V("WRLE", "", "Apple QuickTime BMP", h="Apple")
V("kpcd", "", "Kodak Photo CD", h="Kodak")

# Other still-image formats.
V("PNG", "PNG", "Portable Network Graphics", fam="PNG")
V("PNG1", "PNG", "Portable Network Graphics", fam="PNG")
V("MPNG", "PNG", "Motion PNG", fam="PNG")

# Texture compression.
V("DXT1", "DXT1", "DirectX Texture Compression Format 1", h="Microsoft")
V("DXT2", "DXT2", "DirectX Texture Compression Format 2", h="Microsoft")
V("DXT3", "DXT3", "DirectX Texture Compression Format 3", h="Microsoft")
V("DXT4", "DXT4", "DirectX Texture Compression Format 4", h="Microsoft")
V("DXT5", "DXT5", "DirectX Texture Compression Format 5", h="Microsoft")
V("DXTC", "", "DirectX Texture Compression", h="Microsoft")
V("DXTn", "", "DirectX compressed texture (DXTn)", h="Microsoft")
V("DXTN", "", "DirectX compressed texture (DXTn)", h="Microsoft")
V("FXT1", "", "3dfx texture compression", h="3dfx")
V("NHVU", "", "Nvidia Texture Format (GEForce 3)", h="Nvidia")
V("NVDS", "", "Nvidia Texture Format", h="Nvidia")
V("NVHS", "", "Nvidia Texture Format (GEForce 3)", h="Nvidia")
V("NVHU", "", "Nvidia Texture Format (GEForce 3)", h="Nvidia")
for n in range(6):
    V("NVS%d" % n, "", "Nvidia Texture Compression Format", h="Nvidia")
    V("NVT%d" % n, "", "Nvidia Texture Format", h="Nvidia")

# Codecs known by their maker and name only.
V("1978", "", "A.M.Paredes predictor (lossless)", cm="Lossless")
V("3IV0", "", "3ivx", h="3ivx")
V("3IVD", "", "3ivx", h="3ivx")
V("AAS4", "", "Autodesk Animator codec (RLE)", h="Autodesk")
V("AASC", "", "Autodesk Animator codec (RLE)", h="Autodesk")
V("ACTL", "", "Streambox ACT-L2", h="Streambox")
V("ADV1", "", "Loronix WaveCodec", h="Loronix")
V("AFLC", "", "Autodesk Animator FLC (256 color)", h="Autodesk")
V("AFLI", "", "Autodesk Animator FLI (256 color)", h="Autodesk")
V("AMR ", "AMR", "Adaptive Multi-Rate", k="A", fam="AMR")
V("AP42", "", "AngelPotion Definitive", h="AngelPotion")
V("ASV1", "", "Asus Video", h="Asus")
V("ASV2", "", "Asus Video 2", h="Asus")
V("AUVX", "", "USH GmbH AUVX video codec", h="USH")
V("AV1X", "", "Avid 1:1x", h="Avid")
V("AVIS", "", "Wrapper for AviSynth (dummy)")
V("BHIV", "", "BeHere iVideo", h="BeHere")
V("BINK", "Bink", "RAD Game Tools Bink Video", h="RAD Game Tools")
V("BLOX", "", "Jan Jezabek BLOX MPEG codec")
V("BLZ0", "", "DivX for Blizzard decoder filter", h="DivX")
V("BT20", "", "Conexant Prosumer Video", h="Conexant")
V("BTCV", "", "Conexant Composite Video Codec", h="Conexant")
V("BTVC", "", "Conexant Composite Video", h="Conexant")
V("BW00", "", "BergWave (Wavelet)")
V("CGDI", "", "Camcorder Video (MS Office 97)", h="Microsoft")
V("CHAM", "", "Winnov Caviara Champagne", h="Winnov")
V("CTRX", "", "Citrix Scalable Video Codec", h="Citrix")
V("CVID", "Cinepak", "Cinepak by Radius", h="Radius")
same("cvid", "CVID")
V("CWLT", "", "Microsoft Color WLT DIB", h="Microsoft")
V("DCL1", "", "Data Connection Conferencing Codec", h="Data Connection")
V("DCT0", "", "WniWni Codec", h="WniWni")
V("DFSC", "", "DebugMode FrameServer VFW Codec", h="DebugMode")
V("DMK2", "", "ViewSonic V36 PDA Video", h="ViewSonic")
V("DP16", "", "YUV411 with DPCM 6-bit compression")
V("DP18", "", "YUV411 with DPCM 8-bit compression")
V("DP26", "", "YUV422 with DPCM 6-bit compression")
V("DP28", "", "YUV422 with DPCM 8-bit compression")
V("DP96", "", "YVU9 with DPCM 6-bit compression")
V("DP98", "", "YVU9 with DPCM 8-bit compression")
V("DP9L", "", "YVU9 with DPCM 6-bit compression and thinned-out")
V("DTMT", "", "Media-100 Codec", h="Media-100")
V("DTNT", "", "Media-100 Codec", h="Media-100")
V("DVE2", "", "InSoft DVE-2 Videoconferencing Codec", h="InSoft")
V("DVR1", "", "TARGA2000 Codec", h="Truevision")
V("DVX1", "", "Lucent DVX1000SP Video Decoder", h="Lucent")
V("DVX2", "", "Lucent DVX2000S Video Decoder", h="Lucent")
V("DVX3", "", "Lucent DVX3000S Video Decoder", h="Lucent")
V("DXSB", "DivX Subtitle", "DivX Subtitle", h="DivX", k="T")
V("EKQ0", "", "Elsa graphics card quick codec", h="Elsa")
V("ELK0", "", "Elsa graphics card codec", h="Elsa")
V("EQK0", "", "Elsa graphics card quick codec", h="Elsa")
V("ESCP", "", "Eidos Escape", h="Eidos")
V("ETV1", "", "eTreppid Video Codec", h="eTreppid")
V("ETV2", "", "eTreppid Video Codec", h="eTreppid")
V("ETVC", "", "eTreppid Video Codec", h="eTreppid")
V("FFDS", "", "FFDShow supported")
V("FLIC", "", "Autodesk FLI/FLC Animation", h="Autodesk")
V("FPS1", "Fraps", "Fraps", h="Beepa")
V("FRLE", "", "SoftLab-NSK Y16 + alpha RLE", h="SoftLab-NSK")
V("FRWU", "", "SoftLab-NSK Vision Forward Uncompressed", h="SoftLab-NSK")
V("FVF1", "", "Iterated Systems Fractal Video Frame", h="Iterated Systems")
V("G2M2", "", "GoToMeeting 2 Codec", h="Citrix")
V("G2M3", "", "GoToMeeting 3 Codec", h="Citrix")
V("GJPG", "", "Grand Tech GT891x Codec", h="Grand Tech")
V("GLCC", "", "Gigalink AV Capture codec", h="Gigalink")
V("GLZW", "", "Motion LZW")
V("GWLT", "", "Microsoft Greyscale WLT DIB", h="Microsoft")
V("HDX4", "", "Jomigo HDX4", h="Jomigo")
V("HMCR", "", "Rendition Motion Compensation Format", h="Rendition")
V("HMRR", "", "Rendition Motion Compensation Format", h="Rendition")
V("ICLB", "", "InSoft CellB Videoconferencing Codec", h="InSoft")
V("IDM0", "", "IDM Motion Wavelets 2.0", h="IDM")
V("KMVC", "", "Karl Morton's Video Codec")
V("LCMW", "", "LEAD Motion CMW Codec", h="LEAD Technologies")
V("LCW2", "", "LEAD MCMW Motion Wavelet", h="LEAD Technologies")
V("LEAD", "", "LEAD Video Codec", h="LEAD Technologies")
V("LGRY", "", "LEAD Grayscale Image", h="LEAD Technologies")
V("LSCR", "", "LEAD Screen Capture", h="LEAD Technologies")
V("LSVC", "", "Vianet Lightning Strike Vmail (Streaming)", h="Vianet")
V("LSVM", "", "Vianet Lightning Strike Vmail (Streaming)", h="Vianet")
V("LSVW", "", "Infinop Lightning Strike multiple bit rate video codec", h="Infinop")
V("LSVX", "", "Vianet Lightning Strike Video Codec", h="Vianet")
V("MC12", "", "ATI Motion Compensation Format", h="ATI")
V("MHFY", "", "A.M.Paredes mhuffyuv", cm="Lossless")
V("ML20", "", "Mimic MSN Messenger Webcam")
V("MNVD", "", "MindBend MindVid LT", h="MindBend")
V("MRCA", "", "FAST Multimedia Mrcodec", h="FAST Multimedia")
V("MVI1", "", "Motion Pixels MVI", h="Motion Pixels")
V("MVI2", "", "Motion Pixels MVI", h="Motion Pixels")
V("MWV1", "", "Aware Motion Wavelets", h="Aware")
V("NO16", "", "Theory None16 64bit uncompressed RAW", h="Theory")
V("NT00", "", "NewTek LightWave HDTV YUV with alpha channel", h="NewTek")
V("NTN1", "", "Nogatech Video Compression 1", h="Nogatech")
V("NTN2", "", "Nogatech Video Compression 2 (GrabBee hardware coder)", h="Nogatech")
V("NUV1", "", "NuppelVideo")
V("PHMO", "", "IBM Photomotion", h="IBM")
V("PVEZ", "", "Horizons Technology PowerEZ", h="Horizons Technology")
V("PVW2", "", "Pegasus Imaging Wavelet Compression", h="Pegasus Imaging")
V("PVWV", "", "Pegasus Imaging Wavelet 2000", h="Pegasus Imaging")
V("Q1.0", "", "Q-Team QPEG 1.0", h="Q-Team")
V("Q1.1", "", "Q-Team QPEG 1.1", h="Q-Team")
V("QPEG", "", "Q-Team QPEG 1.1", h="Q-Team")
V("QPEQ", "", "Q-Team QPEG 1.1", h="Q-Team")
V("RAVI", "", "GroupTRON ReferenceAVI codec (dummy for MPEG compressor)", h="GroupTRON")
V("ROQV", "", "Id RoQ File Video Decoder", h="Id Software")
V("RTV0", "", "NewTek VideoToaster", h="NewTek")
V("RUD0", "", "Rududu video codec")
V("SDCC", "", "Sun Digital Camera Codec", h="Sun")
V("SFMC", "", "CrystalNet Surface Fitting Method", h="CrystalNet")
V("SMSC", "", "Radius proprietary", h="Radius")
V("SMSD", "", "Radius proprietary", h="Radius")
V("SMSV", "", "WorldConnect Wavelet Streaming Video", h="WorldConnect")
same("smsv", "SMSV")
V("SNOW", "Snow", "Snow wavelet codec", h="FFmpeg")
V("SPIG", "", "Radius Spigot", h="Radius")
V("SQZ2", "", "Microsoft VXTreme Video Codec V2", h="Microsoft")
V("STVA", "", "ST CMOS Imager Data (Bayer)", h="ST Microelectronics")
V("STVB", "", "ST CMOS Imager Data (Nudged Bayer)", h="ST Microelectronics")
V("STVC", "", "ST CMOS Imager Data (Bunched)", h="ST Microelectronics")
V("STVX", "", "ST CMOS Imager Data (Extended CODEC Data Format)", h="ST Microelectronics")
V("STVY", "", "ST CMOS Imager Data (Extended CODEC Data Format with Correction Data)",
  h="ST Microelectronics")
V("TLMS", "", "TeraLogic Motion Intraframe Codec A", h="TeraLogic")
V("TLST", "", "TeraLogic Motion Intraframe Codec B", h="TeraLogic")
V("TMIC", "", "TeraLogic Motion Intraframe Codec 2", h="TeraLogic")
V("TMOT", "", "Horizons Technology TrueMotion S", h="Horizons Technology")
V("TSCC", "", "TechSmith Screen Capture Codec", h="TechSmith")
same("tscc", "TSCC")
V("TV10", "", "Tecomac Low-Bit Rate Codec", h="Tecomac")
V("TY0N", "", "Trident Decompression Driver", h="Trident")
V("TY2C", "", "Trident Decompression Driver", h="Trident")
V("TY2N", "", "Trident Decompression Driver", h="Trident")
V("UCOD", "", "ClearVideo (fractal compression-based codec)", h="eMajix")
V("ULTI", "Ultimotion", "IBM Ultimotion", h="IBM")
V("V261", "", "Lucent VX2000S", h="Lucent")
V("VCR1", "", "ATI Video Codec 1", h="ATI")
V("VCR2", "", "ATI Video Codec 2", h="ATI")
V("VCWV", "", "VideoCon wavelet")
V("VDOM", "", "VDOnet VDOWave", h="VDOnet")
V("VDOW", "", "VDOnet VDOWave", h="VDOnet")
V("VDST", "", "VirtualDub remote frameclient ICM driver", h="VirtualDub")
V("VGPX", "", "Alaris VideoGramPiX", h="Alaris")
V("VIFP", "", "Virtual Frame API Codec (VFAPI)")
V("VMNC", "", "VMware Video", h="VMware")
V("VQC1", "", "Vector-quantised codec 1")
V("VQC2", "", "Vector-quantised codec 2")
V("VSSV", "", "Vanguard Software Solutions Video Codec", h="Vanguard Software Solutions")
V("VTLP", "", "Alaris VideoGramPiX", h="Alaris")
V("VX1K", "", "Lucent VX1000S Video Codec", h="Lucent")
V("VX2K", "", "Lucent VX2000S Video Codec", h="Lucent")
V("VXSP", "", "Lucent VX1000SP Video Codec", h="Lucent")
V("WBVC", "", "Winbond W9960", h="Winbond")
V("WINX", "", "Winnov Software Compression", h="Winnov")
V("WNIX", "", "WniWni Codec", h="WniWni")
V("WNV1", "", "Winnov Hardware Compression", h="Winnov")
V("WNVA", "", "Winnov Hardware Compression", h="Winnov")
V("WRPR", "", "VideoTools VideoServer Client Codec (wrapper for AviSynth)", h="VideoTools")
V("WVLT", "", "IllusionHope Wavelet 9/7", h="IllusionHope")
V("XLV0", "", "NetXL XL Video Decoder", h="NetXL")
for n in range(10):
    V("XWV%d" % n, "", "XiWave Video Codec", h="XiWave")
V("XXAN", "", "Origin Video Codec (used in Wing Commander 3 and 4)", h="Origin")
V("XYZP", "", "Extended PAL format XYZ palette")
V("ZMBV", "", "Zip Motion Blocks Video", h="DOSBox")
V("ZPEG", "", "Metheus Video Zipper", h="Metheus")
V("ZYGO", "", "ZyGo Video", h="ZyGo")
V("subp", "VobSub", "The same subtitle format used on DVDs", k="T")

# Audio codes that occur among the four-character codes of the general table.
V("MP2A", "MPEG Audio", "Media Excel MPEG-2 Audio", h="Media Excel", k="A", fam="MPEG-A")
V("mp4a", "AAC", "ISO/IEC 14496-3 Advanced Audio Coding", k="A", fam="AAC")
same("MP4A", "mp4a")
V("Qclp", "QCELP", "Qualcomm PureVoice", h="Qualcomm", k="A")
V("QDM1", "QDesign", "QDesign Music 1", h="QDesign", ver="Version 1", k="A")
V("QDM2", "QDesign", "QDesign Music 2", h="QDesign", ver="Version 2", k="A")
V("SAMR", "AMR", "Adaptive Multi-Rate narrow band", prof="Narrow band", k="A", fam="AMR")
same("cyuv", "CYUV")
V("DMB2", "JPEG", "Paradigm Matrox Motion JPEG", h="Matrox", fam="JPEG")
V("DJPG", "JPEG", "Broadway 101 Motion JPEG codec", h="Data Translation", fam="JPEG")
for n in range(53, 59):
    V("SP%d" % n, "", "SunPlus Aiptek MegaCam Codec", h="SunPlus")
V("MSUD", "", "MSU Lossless video codec", h="MSU", cm="Lossless")
for n in range(3, 10):
    V("VCR%d" % n, "", "ATI Video Codec %d" % n, h="ATI")
for n in range(6, 10):
    V("NVS%d" % n, "", "Nvidia Texture Compression Format", h="Nvidia")
    V("NVT%d" % n, "", "Nvidia Texture Format", h="Nvidia")
V("M4CC", "", "ESS MPEG-4 Divio codec", h="ESS", fam="MPEG-4V")
V("UMP4", "", "UB Video MPEG-4", h="UB Video", fam="MPEG-4V")
V("SEDG", "", "Samsung MPEG-4", h="Samsung", fam="MPEG-4V")
V("DP02", "", "DynaPel MPEG-4", h="DynaPel", fam="MPEG-4V")
V("VIDM", "", "DivX 5.0 Pro supported codec", h="DivX", fam="MPEG-4V")
V("U<Y ", "YUV", "Discreet UC YUV 4:2:2:4 10 bit", h="Discreet", cs="YUV", ch="4:2:2", bd="10", fam="YUV")
V("U<YA", "YUV", "Discreet UC YUV 4:2:2:4 10 bit (with alpha channel)", h="Discreet", cs="YUVA", ch="4:2:2",
  bd="10", fam="YUV")
V("VIXL", "", "Miro Video XL", h="Pinnacle")
V("VDCT", "", "Vitec Multimedia Video Maker Pro DIB", h="Vitec")
V("MTGA", "", "Motion TGA images (24, 32 bpp)")

# Ut Video Codec Suite: lossless, 8 bits per component. The general table holds these rows in their own layout
# (format, "Ut Video", description, web address, two empty cells, colour space, chroma subsampling).
UT_VIDEO = {
    "ULH0": ("YUV", "4:2:0", "Ut Video YUV 4:2:0 (BT.709)"),
    "ULH2": ("YUV", "4:2:2", "Ut Video YUV 4:2:2 (BT.709)"),
    "ULRA": ("RGBA", "4:4:4:4", "Ut Video RGBA 4:4:4:4"),
    "ULRG": ("RGB", "4:4:4", "Ut Video RGB 4:4:4"),
    "ULY0": ("YUV", "4:2:0", "Ut Video YUV 4:2:0 (BT.601)"),
    "ULY2": ("YUV", "4:2:2", "Ut Video YUV 4:2:2 (BT.601)"),
}
for code, (space, chroma, text) in UT_VIDEO.items():
    V(code, "Ut Video", text, h="Ut Video", cs=space, ch=chroma, bd="8", cm="Lossless")


# ---------------------------------------------------------------------------------------------------------------
# WAVE format tags (mmreg.h registrations, RFC 2361), keyed by the tag in upper-case hexadecimal without leading
# zeros. f format, g name in the general table when it differs from f, fam family (general table), h maker or
# other hint, d description, prof profile or setting, ver version, bd bit depth, cm compression mode,
# br bit-rate mode (general table), url maker's web address. A list holds the entries of a repeated tag in order.
# ---------------------------------------------------------------------------------------------------------------

TAGS = {}


def A(tag, f="", d="", **kw):
    assert tag not in TAGS, tag
    entry = {"f": f, "d": d}
    entry.update(kw)
    TAGS[tag] = entry


A("0", "", "", gd="Unknown")
A("1", "PCM", "", gd="Microsoft PCM", fam="PCM", br="CBR")
A("2", "ADPCM", "Microsoft ADPCM", h="Microsoft", fam="ADPCM")
A("3", "PCM", "", gd="IEEE floating point", h="IEEE ", prof="Float", fam="PCM", br="CBR",
  url="https://www.microsoft.com/windows/")
A("4", "VSELP", "Compaq VSELP", h="Compaq")
A("5", "CVSD", "IBM CVSD", h="IBM")
A("6", "G.711", "ITU-T G.711 A-law", prof="A-law", fam="G.711")
A("7", "G.711", "ITU-T G.711 mu-law", prof="U-law", fam="G.711")
A("8", "DTS", "Microsoft DTS", h="Microsoft", fam="DTS")
A("9", "", "Microsoft DRM", h="Microsoft")
A("A", "WMA", "Windows Media Audio 9 Voice", h="Microsoft", prof="Voice", fam="WMA")
A("10", "ADPCM", "OKI ADPCM", h="OKI", fam="ADPCM")
A("11", "ADPCM", "Intel DVI ADPCM (IMA ADPCM)", h="Intel", fam="ADPCM")
A("12", "ADPCM", "Videologic MediaSpace ADPCM", h="Videologic", fam="ADPCM")
A("13", "ADPCM", "Sierra ADPCM", h="Sierra", fam="ADPCM")
A("14", "ADPCM", "Antex G.723 ADPCM", h="Antex", fam="ADPCM")
A("15", "", "DSP Solutions DigiSTD", h="DSP Solutions")
A("16", "", "DSP Solutions DigiFIX", h="DSP Solutions")
A("17", "ADPCM", "Dialogic OKI ADPCM", h="Dialogic", fam="ADPCM")
A("18", "ADPCM", "MediaVision ADPCM", h="MediaVision", fam="ADPCM")
A("19", "", "HP CU codec", h="HP")
A("1A", "", "HP Dynamic Voice", h="HP")
A("20", "ADPCM", "Yamaha ADPCM", h="Yamaha", fam="ADPCM")
A("21", "", "Speech Compression SONARC", h="Speech Compression")
A("22", "TrueSpeech", "DSP Group TrueSpeech", h="DSP Group")
A("23", "", "Echo Speech EchoSC1", h="Echo Speech")
A("24", "", "Audiofile AF36")
A("25", "aptX", "Audio Processing Technology aptX", h="Audio Processing Technology")
A("26", "", "Audiofile AF10")
A("27", "", "Aculab Prosody 1612", h="Aculab")
A("28", "", "Merging Technologies LRC", h="Merging Technologies")
A("30", "AC-2", "Dolby AC-2", h="Dolby")
A("31", "GSM 6.10", "Microsoft GSM 6.10", h="Microsoft")
A("32", "", "Microsoft MSN Audio", h="Microsoft")
A("33", "ADPCM", "Antex ADPCME", h="Antex", fam="ADPCM")
A("34", "", "Control Resources VQLPC", h="Control Resources")
A("35", "", "DSP Solutions DigiREAL", h="DSP Solutions")
A("36", "ADPCM", "DSP Solutions DigiADPCM", h="DSP Solutions", fam="ADPCM")
A("37", "", "Control Resources CR10", h="Control Resources")
A("38", "ADPCM", "Natural MicroSystems VBXADPCM", h="Natural MicroSystems", fam="ADPCM")
A("39", "ADPCM", "Crystal Semiconductor IMA ADPCM", h="Crystal Semiconductor", fam="ADPCM")
A("3A", "", "Echo Speech EchoSC3", h="Echo Speech")
A("3B", "ADPCM", "Rockwell ADPCM", h="Rockwell", fam="ADPCM")
A("3C", "", "Rockwell DigiTalk", h="Rockwell")
A("3D", "", "Xebec Multimedia", h="Xebec")
A("40", "ADPCM", "Antex G.721 ADPCM", h="Antex", fam="ADPCM")
A("41", "G.728", "Antex G.728 CELP", h="Antex")
TAGS["42"] = [dict(f="G.723.1", d="Microsoft MSG723", h="Microsoft")] * 3
A("45", "ADPCM", "Sharp G.726 ADPCM", h="Sharp", fam="ADPCM")
A("50", "MPEG Audio", "MPEG-1 or 2 layer 1 or 2", g="MPEG-1/2 L1/L2", fam="MPEG-1")
A("52", "", "InSoft RT24", h="InSoft")
A("53", "", "InSoft PAC", h="InSoft")
A("55", "MPEG Audio", "MPEG-1 or 2 layer 3", h="MP3", g="MPEG-1/2 L3", fam="MPEG-1")
A("59", "G.723", "Lucent G.723", h="Lucent")
A("60", "", "Cirrus Logic", h="Cirrus Logic")
A("61", "", "ESS Technology ESPCM", h="ESS")
A("62", "", "Voxware", h="Voxware")
A("63", "ATRAC", "Canopus ATRAC", h="Canopus")
A("64", "ADPCM", "APICOM G.726 ADPCM", h="APICOM", fam="ADPCM")
A("65", "ADPCM", "APICOM G.722 ADPCM", h="APICOM", fam="ADPCM")
A("66", "", "Microsoft DSAT", h="Microsoft")
A("67", "", "Microsoft DSAT Display", h="Microsoft")
A("69", "", "Voxware Byte Aligned", h="Voxware")
A("70", "", "Voxware AC8", h="Voxware")
A("71", "", "Voxware AC10", h="Voxware")
A("72", "", "Voxware AC16", h="Voxware")
A("73", "", "Voxware AC20", h="Voxware")
A("74", "", "Voxware MetaVoice (RT24)", h="Voxware")
A("75", "", "Voxware MetaSound (RT29)", h="Voxware")
A("76", "", "Voxware RT29HW", h="Voxware")
A("77", "", "Voxware VR12", h="Voxware")
A("78", "", "Voxware VR18", h="Voxware")
A("79", "", "Voxware TQ40", h="Voxware")
A("7A", "", "Voxware SC3", h="Voxware")
A("7B", "", "Voxware SC3", h="Voxware")
A("80", "", "Softsound", h="Softsound")
A("81", "", "Voxware TQ60", h="Voxware")
A("82", "", "Microsoft MSRT24", h="Microsoft")
A("83", "G.729", "AT&T G.729A", h="AT&T")
A("84", "", "Motion Pixels MVI MV12", h="Motion Pixels")
A("85", "ADPCM", "DataFusion G.726", h="DataFusion", fam="ADPCM")
A("86", "GSM 6.10", "DataFusion GSM 6.10", h="DataFusion")
A("88", "", "Iterated Systems Audio", h="Iterated Systems")
A("89", "", "OnLive", h="OnLive")
A("8A", "", "Multitude FT SX20", h="Multitude")
A("8B", "ADPCM", "Infocom ITS G.721 ADPCM", h="Infocom", fam="ADPCM")
A("8C", "G.729", "Convedia G.729", h="Convedia")
A("91", "", "Siemens Business Communications SBC24", h="Siemens")
A("92", "AC-3", "Dolby AC-3 over S/PDIF", h="Sonic Foundry", fam="AC3")
A("93", "G.723", "MediaSonic G.723", h="MediaSonic")
A("94", "", "Aculab Prosody 8kbps", h="Aculab")
A("97", "ADPCM", "ZyXEL ADPCM", h="ZyXEL", fam="ADPCM")
A("98", "", "Philips LPCBB", h="Philips")
A("99", "", "Studer Professional Audio Packed", h="Studer")
A("A0", "", "Malden PhonyTalk", h="Malden")
A("A1", "GSM 6.10", "Racal Recorder GSM", h="Racal")
A("A2", "", "Racal Recorder G.720.a", h="Racal")
A("A3", "G.723.1", "Racal Recorder G.723.1", h="Racal")
A("A4", "", "Racal Recorder Tetra ACELP", h="Racal")
A("B0", "AAC", "NEC AAC", h="NEC", fam="AAC")
A("FF", "AAC", "Raw AAC", fam="AAC")
A("100", "ADPCM", "Rhetorex ADPCM", h="Rhetorex", fam="ADPCM")
A("102", "", "IBM A-law", h="IBM")
A("103", "", "IBM AVC ADPCM", h="IBM")
A("111", "G.723", "Vivo G.723", h="Vivo Software")
A("112", "Siren", "Vivo Siren", h="Vivo Software")
A("120", "", "Philips Speech Processing CELP", h="Philips")
A("121", "", "Philips Speech Processing Grundig", h="Philips")
A("123", "G.723", "Digital G.723", h="Digital Equipment")
A("125", "ADPCM", "Sanyo LD ADPCM", h="Sanyo", fam="ADPCM")
A("130", "", "Sipro Lab ACELP.net", h="Sipro Lab")
A("131", "", "Sipro Lab ACELP 4800", h="Sipro Lab")
A("132", "", "Sipro Lab ACELP 8V3", h="Sipro Lab")
A("133", "G.729", "Sipro Lab G.729", h="Sipro Lab")
A("134", "G.729", "Sipro Lab G.729A", h="Sipro Lab")
TAGS["135"] = [dict(f="", d="Sipro Lab Kelvin", h="Sipro Lab")] * 2
TAGS["140"] = [dict(f="ADPCM", d="Dictaphone G.726 ADPCM", h="Dictaphone", fam="ADPCM")] * 3
A("150", "QCELP", "Qualcomm PureVoice", h="Qualcomm")
A("151", "QCELP", "Qualcomm HalfRate", h="Qualcomm")
A("155", "", "Ring Zero Systems TUBGSM", h="Ring Zero Systems")
A("160", "WMA", "Windows Media Audio 1", h="Microsoft", ver="Version 1", fam="WMA")
A("161", "WMA", "Windows Media Audio 2", h="Microsoft", ver="Version 2", fam="WMA")
A("162", "WMA", "Windows Media Audio 9 Professional", h="Microsoft", prof="Pro", ver="Version 3", fam="WMA")
A("163", "WMA", "Windows Media Audio 9 Lossless", h="Microsoft", prof="Lossless", cm="Lossless", fam="WMA")
A("170", "ADPCM", "Unisys NAP ADPCM", h="Unisys", fam="ADPCM")
A("171", "G.711", "Unisys NAP mu-law", h="Unisys", prof="U-law", fam="G.711")
A("172", "G.711", "Unisys NAP A-law", h="Unisys", prof="A-law", fam="G.711")
A("173", "", "Unisys NAP 16K", h="Unisys")
A("174", "", "SyCom ACM SYC008", h="SyCom")
A("175", "ADPCM", "SyCom ACM SYC701 G.726L", h="SyCom", fam="ADPCM")
A("176", "", "SyCom ACM SYC701 CELP54", h="SyCom")
A("177", "", "SyCom ACM SYC701 CELP68", h="SyCom")
A("178", "ADPCM", "Knowledge Adventure ADPCM", h="Knowledge Adventure", fam="ADPCM")
A("180", "AAC", "Fraunhofer IIS MPEG-2 AAC", h="Fraunhofer IIS", fam="AAC")
A("190", "DTS", "Digital Theater Systems DTS DS", h="Digital Theater Systems", fam="DTS")
A("200", "ADPCM", "Creative Labs ADPCM", h="Creative Labs", fam="ADPCM")
A("202", "", "Creative Labs FastSpeech8", h="Creative Labs")
A("203", "", "Creative Labs FastSpeech10", h="Creative Labs")
A("210", "ADPCM", "UHER ADPCM", h="UHER", fam="ADPCM")
A("215", "", "Ulead DV Audio", h="Ulead")
A("216", "", "Ulead DV Audio", h="Ulead")
A("220", "", "Quarterdeck", h="Quarterdeck")
A("230", "", "I-link VC", h="I-link")
A("240", "", "Aureal RAW Sport", h="Aureal")
A("241", "AC-3", "ESS Technology AC-3", h="ESS", fam="AC3")
A("260", "", "Consistent Software CS2", h="Consistent Software")
A("270", "ATRAC3", "Sony SCX", h="Sony")
A("271", "", "Sony SCY", h="Sony")
A("272", "ATRAC3", "Sony ATRAC3", h="Sony")
A("273", "", "Sony SPC", h="Sony")
A("280", "", "Telum Audio", h="Telum")
A("281", "", "Telum IA Audio", h="Telum")
A("285", "ADPCM", "Norcom Voice Systems ADPCM", h="Norcom", fam="ADPCM")
A("300", "", "Fujitsu FM Towns Snd", h="Fujitsu")
A("350", "", "Micronas", h="Micronas")
A("351", "", "Micronas CELP833", h="Micronas")
A("400", "", "Brooktree digital", h="Brooktree")
A("401", "", "Intel Music Coder", h="Intel")
A("402", "", "Intel Indeo audio", h="Intel")
A("450", "QDesign", "QDesign Music", h="QDesign")
A("500", "", "On2 VP7 audio", h="On2")
A("501", "", "On2 VP6 audio", h="On2")
A("680", "", "AT&T VME VMPCM", h="AT&T")
A("681", "", "AT&T TPC", h="AT&T")
A("700", "", "LightWave Lossless", cm="Lossless")
A("8AE", "", "ClearJump LiteWave", h="ClearJump")
A("AAC", "AAC", "Advanced Audio Coding", fam="AAC")
A("1000", "GSM 6.10", "Olivetti GSM", h="Olivetti")
A("1001", "ADPCM", "Olivetti ADPCM", h="Olivetti", fam="ADPCM")
A("1002", "", "Olivetti CELP", h="Olivetti")
A("1003", "", "Olivetti SBC", h="Olivetti")
A("1004", "", "Olivetti OPR", h="Olivetti")
A("1100", "", "Lernout & Hauspie codec", h="Lernout & Hauspie")
A("1101", "", "Lernout & Hauspie CELP", h="Lernout & Hauspie")
A("1102", "", "Lernout & Hauspie SBC8", h="Lernout & Hauspie")
A("1103", "", "Lernout & Hauspie SBC12", h="Lernout & Hauspie")
A("1104", "", "Lernout & Hauspie SBC16", h="Lernout & Hauspie")
A("1400", "", "Norris Communications", h="Norris")
A("1401", "", "ISIAudio")
A("1500", "", "Soundspace Musicompress")
A("1610", "AAC", "HE-AAC (HEAACWAVEINFO)", fam="AAC")
A("181C", "", "Voxware RT24 speech", h="Voxware")
A("1971", "", "Sonic Foundry lossless", h="Sonic Foundry", cm="Lossless")
A("1C03", "", "Lucent SX8300P speech", h="Lucent")
A("1C07", "G.723", "Lucent SX5363S G.723", h="Lucent")
A("1F03", "", "CUseeMe DigiTalk (ex-Rocwell)", h="CUseeMe")
A("1FC4", "", "NTCSoft ALF2CM ACM", h="NTCSoft")
A("2000", "AC-3", "Dolby AC-3", g="AC3", fam="AC3")
A("2001", "DTS", "Digital Theater Systems DTS", fam="DTS")
A("2002", "VSELP", "RealAudio 1 / 2 14.4", h="RealNetworks")
A("2003", "G.728", "RealAudio 1 / 2 28.8", h="RealNetworks")
A("2004", "Cooker", "RealAudio G2 / 8 Cook (low bitrate)", h="RealNetworks")
A("2005", "AC-3", "RealAudio 3 / 4 / 5 Music (DNET)", h="RealNetworks", fam="AC3")
A("2006", "AAC", "RealAudio 10 AAC (RAAC)", h="RealNetworks", fam="AAC")
A("2007", "AAC", "RealAudio 10 AAC+ (RACP)", h="RealNetworks", prof="HE-AAC", fam="AAC")
A("3313", "", "makeAVIS (fake AVI sound from AviSynth scripts)")
A("4143", "AAC", "Divio MPEG-4 AAC", h="Divio", fam="AAC")
A("4201", "AMR", "Nokia Adaptive Multi-Rate", h="Nokia", fam="AMR")
A("4243", "ADPCM", "Divio G.726", h="Divio", fam="ADPCM")
A("564C", "Vorbis", "LEAD Vorbis", h="LEAD Technologies", fam="Vorbis")
A("566F", "Vorbis", "Vorbis", fam="Vorbis")
A("5756", "WavPack", "WavPack", fam="WavPack")
A("674F", "Vorbis", "Ogg Vorbis (mode 1)", fam="Vorbis")
A("6750", "Vorbis", "Ogg Vorbis (mode 2)", fam="Vorbis")
A("6751", "Vorbis", "Ogg Vorbis (mode 3)", fam="Vorbis")
A("676F", "Vorbis", "Ogg Vorbis (mode 1+)", fam="Vorbis")
A("6770", "Vorbis", "Ogg Vorbis (mode 2+)", fam="Vorbis")
A("6771", "Vorbis", "Ogg Vorbis (mode 3+)", fam="Vorbis")
A("8180", "AAC", "Advanced Audio Coding", fam="AAC")
A("7A21", "AMR", "GSM-AMR (CBR, no SID)", fam="AMR")
A("7A22", "AMR", "GSM-AMR (VBR, including SID)", fam="AMR")
A("A100", "G.723.1", "Comverse Infosys G.723.1", h="Comverse Infosys")
A("A101", "", "Comverse Infosys AVQSBC", h="Comverse Infosys")
A("A102", "", "Comverse Infosys SBC", h="Comverse Infosys")
A("A103", "G.729", "Symbol Technologies G.729A", h="Symbol Technologies")
A("A104", "AMR", "VoiceAge AMR WB", h="VoiceAge", prof="Wide band", fam="AMR")
A("A105", "ADPCM", "Ingenient G.726", h="Ingenient", fam="ADPCM")
A("A106", "AAC", "ISO/MPEG-4 Advanced Audio Coding", fam="AAC")
A("A107", "ADPCM", "Encore G.726", h="Encore", fam="ADPCM")
A("A109", "Speex", "Speex voice", h="Xiph.Org")
A("DFAC", "", "DebugMode SonicFoundry Vegas FrameServer ACM", h="DebugMode")
A("F1AC", "FLAC", "Free Lossless Audio Codec", cm="Lossless", fam="FLAC")
A("FFFE", "", "Extensible wave format", g="PCM", fam="PCM")
A("FFFF", "", "Development (unregistered)")

# ---------------------------------------------------------------------------------------------------------------
# Matroska codec identifiers (Matroska codec-ID registry). Fields as for the WAVE tags, k the kind letter.
# ---------------------------------------------------------------------------------------------------------------

MK = {}


def M(cid, f="", d="", **kw):
    assert cid not in MK, cid
    entry = {"f": f, "d": d}
    entry.update(kw)
    MK[cid] = entry


M("V_UNCOMPRESSED", "", "Raw uncompressed video frames", k="V")
M("V_AV1", "AV1", "AOMedia Video 1", k="V", fam="AV1")
M("V_AV2", "AV2", "AOMedia Video 2", k="V", fam="AV2")
M("V_AVS", "AVS Video", "Audio Video Standard (AVS) video", k="V")
M("V_AVS2", "AVS2 Video", "AVS2 video", k="V")
M("V_AVS3", "AVS3 Video", "AVS3 video", k="V")
M("V_DIRAC", "Dirac", "Dirac", k="V", fam="Dirac")
M("V_FFV1", "FFV1", "FFmpeg video codec #1", k="V", cm="Lossless")
for level in ("SP", "ASP", "AP"):
    text = {"SP": "Simple Profile", "ASP": "Advanced Simple Profile", "AP": "Advanced Profile"}[level]
    M("V_MPEG4/ISO/" + level, "MPEG-4 Visual", "ISO/IEC 14496-2 " + text, k="V", fam="MPEG-4V")
    M("V_MPEG4/IS0/" + level, "MPEG-4 Visual", "ISO/IEC 14496-2 " + text, k="V", fam="MPEG-4V")
M("V_MPEG4/ISO/AVC", "AVC", "Advanced Video Coding", k="V", fam="AVC")
M("V_MPEG4/IS0/AVC", "AVC", "Advanced Video Coding", k="V", fam="AVC")
M("V_MPEGH/ISO/HEVC", "HEVC", "High Efficiency Video Coding", k="V", fam="HEVC")
M("V_MPEGI/ISO/VVC", "VVC", "Versatile Video Coding", k="V", fam="VVC")
M("V_MPEG4/MS/V2", "MS-MPEG4 v2", "Microsoft MPEG-4 version 2 (pre-standard)", h="Microsoft", k="V")
M("V_MPEG4/MS/V3", "MS-MPEG4 v3", "Microsoft MPEG-4 version 3 (pre-standard)", h="Microsoft", k="V")
M("V_MPEG1", "MPEG Video", "MPEG-1 Video", ver="Version 1", k="V", fam="MPEG-1V")
M("V_MPEG2", "MPEG Video", "MPEG-2 Video", ver="Version 2", k="V", fam="MPEG-2V")
M("V_PRORES", "ProRes", "Apple ProRes", k="V")
M("V_REAL/RV10", "RealVideo 1", "RealVideo 1", k="V")
M("V_REAL/RV20", "RealVideo 2", "RealVideo G2", k="V")
M("V_REAL/RV30", "RealVideo 3", "RealVideo 8", k="V")
M("V_REAL/RV40", "RealVideo 4", "RealVideo 9 and 10", k="V")
M("V_THEORA", "Theora", "Xiph.Org Theora", k="V", fam="Theora")
M("V_VP8", "VP8", "VP8", k="V", fam="VP8")
M("V_VP9", "VP9", "VP9", k="V", fam="VP9")

M("A_MPEG/L1", "MPEG Audio", "", gd="MPEG-1/2 Audio layer 1", h="MP1", g="MPEG-1/2 L1", k="A", fam="MPEG-A")
M("A_MPEG/L2", "MPEG Audio", "", gd="MPEG-1/2 Audio layer 2", h="MP2", g="MPEG-1/2 L2", k="A", fam="MPEG-A")
M("A_MPEG/L3", "MPEG Audio", "", gd="MPEG-1/2 Audio layer 3", h="MP3", g="MPEG-1/2 L3", k="A", fam="MPEG-A")
M("A_PCM/INT/BIG", "PCM", "Big-endian integer PCM", k="A", fam="PCM")
M("A_PCM/INT/LIT", "PCM", "Little-endian integer PCM", k="A", fam="PCM")
M("A_PCM/FLOAT/IEEE", "PCM", "IEEE floating point PCM", prof="Float", k="A", fam="PCM")
M("A_AC3", "AC-3", "Dolby AC-3", k="A", fam="AC3")
M("A_AC3/BSID9", "AC-3", "Dolby AC-3 with bsid 9", k="A", fam="AC3")
M("A_AC3/BSID10", "AC-3", "Dolby AC-3 with bsid 10", k="A", fam="AC3")
M("A_DTS", "DTS", "Digital Theater Systems", k="A", fam="DTS")
M("A_EAC3", "E-AC-3", "Dolby Digital Plus", k="A", fam="AC3")
M("A_FLAC", "FLAC", "Free Lossless Audio Codec", g="FLAC", k="A", fam="FLAC", br="VBR", cm="Lossless")
M("A_OPUS", "Opus", "Opus", k="A", fam="Opus")
M("A_TTA1", "TTA", "The True Audio lossless codec", k="A", cm="Lossless")
M("A_VORBIS", "Vorbis", "Xiph.Org Vorbis", k="A", fam="Vorbis", br="VBR")
M("A_WAVPACK4", "WavPack", "WavPack", k="A", fam="WavPack")
M("A_REAL/14_4", "VSELP", "RealAudio 1 (14.4)", k="A")
M("A_REAL/28_8", "G.728", "RealAudio 2 (28.8)", k="A")
M("A_REAL/COOK", "Cooker", "RealAudio G2 / 8 Cook", k="A")
M("A_REAL/SIPR", "Sipro", "RealAudio Sipro voice", k="A")
M("A_REAL/RALF", "RealAudio Lossless", "RealAudio Lossless Format", k="A", cm="Lossless")
M("A_REAL/ATRC", "ATRAC3", "Sony ATRAC3 in RealAudio 8", k="A")
M("A_TRUEHD", "TrueHD", "Dolby TrueHD", k="A", cm="Lossless")
M("A_MLP", "MLP", "Meridian Lossless Packing", k="A", cm="Lossless")
M("A_ALAC", "ALAC", "Apple Lossless Audio Codec", k="A", cm="Lossless")
M("A_AAC", "AAC", "Advanced Audio Coding", k="A", fam="AAC")
for cid, ver, prof, text in (
        ("A_AAC/MPEG2/MAIN", "Version 2", "Main", "MPEG-2 AAC Main"),
        ("A_AAC/MPEG2/LC", "Version 2", "LC", "MPEG-2 AAC Low Complexity"),
        ("A_AAC/MPEG2/LC/SBR", "Version 2", "HE-AAC / LC", "MPEG-2 AAC Low Complexity with SBR"),
        ("A_AAC/MPEG2/SSR", "Version 2", "SSR", "MPEG-2 AAC Scalable Sampling Rate"),
        ("A_AAC/MPEG4/MAIN", "Version 4", "Main", "MPEG-4 AAC Main"),
        ("A_AAC/MPEG4/MAIN/SBR", "Version 4", "", "MPEG-4 AAC Main with SBR"),
        ("A_AAC/MPEG4/MAIN/SBR/PS", "Version 4", "", "MPEG-4 AAC Main with SBR and PS"),
        ("A_AAC/MPEG4/MAIN/PS", "Version 4", "", "MPEG-4 AAC Main with PS"),
        ("A_AAC/MPEG4/LC", "Version 4", "LC", "MPEG-4 AAC Low Complexity"),
        ("A_AAC/MPEG4/LC/SBR", "Version 4", "HE-AAC / LC", "MPEG-4 AAC Low Complexity with SBR"),
        ("A_AAC/MPEG4/LC/SBR/PS", "Version 4", "HE-AACv2 / HE-AAC / LC",
         "MPEG-4 AAC Low Complexity with SBR and PS"),
        ("A_AAC/MPEG4/LC/PS", "Version 4", "", "MPEG-4 AAC Low Complexity with PS"),
        ("A_AAC/MPEG4/SSR", "Version 4", "SSR", "MPEG-4 AAC Scalable Sampling Rate"),
        ("A_AAC/MPEG4/LTP", "Version 4", "LTP", "MPEG-4 AAC Long Term Prediction")):
    M(cid, "AAC", text, ver=ver, prof=prof, k="A", fam="AAC")

M("S_TEXT/UTF8", "UTF-8", "UTF-8 Plain Text", k="T")
M("S_UTF8", "UTF-8", "UTF-8 Plain Text", k="T")
M("S_TEXT/SSA", "SSA", "Sub Station Alpha", k="T")
M("S_SSA", "SSA", "Sub Station Alpha", k="T")
M("S_TEXT/ASS", "ASS", "Advanced Sub Station Alpha", k="T")
M("S_ASS", "ASS", "Advanced Sub Station Alpha", k="T")
M("S_TEXT/USF", "USF", "Universal Subtitle Format", k="T")
M("S_USF", "USF", "Universal Subtitle Format", k="T")
M("S_KATE", "Kate", "Karaoke And Text Encapsulation", k="T")
M("S_DVBSUB", "DVB Subtitle", "Picture based subtitle format used in DVBs", k="T")
M("S_IMAGE/BMP", "Bitmap", "Bitmap", k="T")
M("S_VOBSUB", "VobSub", "The same subtitle format used on DVDs", k="T")
M("S_HDMV/PGS", "PGS", "The same subtitle format used on Blu-ray discs", k="T")
M("S_HDMV/TEXTST", "TextST", "Text subtitle format used on Blu-ray discs", k="T")
# WebVTT under the CodecID of the Matroska codec mapping (mkvmerge), and under those of WebM's first mapping, one per
# track kind (ffmpeg writes these).
M("S_TEXT/WEBVTT", "WebVTT", "Web Video Text Tracks", k="T")
for kind in ("SUBTITLES", "CAPTIONS", "DESCRIPTIONS"):
    M("D_WEBVTT/" + kind, "WebVTT", "Web Video Text Tracks", k="T")


# ---------------------------------------------------------------------------------------------------------------
# MPEG-4 / QuickTime sample-entry codes (MP4 registration authority, QuickTime File Format), RealMedia codes and
# the general table's own groups. Fields as for the four-character codes.
# ---------------------------------------------------------------------------------------------------------------

MP4_VIDEO = {}


def MV(code, f="", d="", **kw):
    assert code not in MP4_VIDEO, code
    entry = {"f": f, "d": d}
    entry.update(kw)
    MP4_VIDEO[code] = entry


MV("2vuy", "YUV", "", cs="YUV", ch="4:2:2", bd="8")
MV("2Vuy", "YUV", "", cs="YUV", ch="4:2:2", bd="8")
MV("8BPS", "Planar RGB", "Apple QuickTime Planar RGB", h="Apple", cs="RGB")
MV("apch", "ProRes", "", prof="422 HQ", cs="YUV", ch="4:2:2", bd="10")
MV("apcn", "ProRes", "", prof="422", cs="YUV", ch="4:2:2", bd="10")
MV("apcs", "ProRes", "", prof="422 LT", cs="YUV", ch="4:2:2", bd="10")
MV("apco", "ProRes", "", prof="422 Proxy", cs="YUV", ch="4:2:2", bd="10")
MV("ap4h", "ProRes", "", prof="4444", ch="4:4:4")
MV("ap4x", "ProRes", "", prof="4444 XQ", ch="4:4:4")
MV("aprh", "ProRes RAW", "", prof="HQ")
MV("aprn", "ProRes RAW", "")
# AVC-Intra (SMPTE RP 2027): the third character gives the class (1: 100, 2: 200, 5: 50).
for code in ("ai12", "ai13", "ai15", "ai16", "ai1p", "ai1q", "ai22", "ai23", "ai25", "ai26", "ai2p", "ai2q",
             "ai52", "ai53", "ai55", "ai56", "ai5p", "ai5q"):
    MV(code, "AVC", "AVC-Intra " + {"1": "100", "2": "200", "5": "50"}[code[2]])
MV("AVin", "AVC", "AVC-Intra")
MV("apv1", "APV", "Advanced Professional Video")
MV("AV01", "AV1", "AOMedia Video 1")
MV("av01", "AV1", "AOMedia Video 1")
MV("av02", "AV2", "AOMedia Video 2")
MV("AV1x", "", "Avid 1:1x", h="Avid")
MV("avc1", "AVC", "Advanced Video Coding")
MV("avc2", "AVC", "Advanced Video Coding")
MV("avc3", "AVC", "Advanced Video Coding")
MV("avc4", "AVC", "Advanced Video Coding")
MV("avcp", "", "Advanced Video Coding parameters")
MV("AVDJ", "JPEG", "Avid Meridien JFIF", h="Avid")
MV("AVdv", "DV", "Avid DV", h="Avid")
MV("AVd1", "DV", "Avid DV100", h="Avid")
MV("AVdh", "VC-3", "Avid DNxHR", h="Avid")
MV("AVdn", "VC-3", "Avid DNxHD", h="Avid")
MV("AVmp", "MPEG Video", "Avid IMX", h="Avid", ver="Version 2")
MV("avr ", "JPEG", "Avid ABVB/NuVista Motion JPEG", h="Avid")
MV("avs3", "AVS3 Video", "AVS3 video")
MV("b16g", "", "16-bit grayscale", cs="Y", bd="16")
MV("b32a", "", "32-bit grayscale with alpha", cs="YA", bd="16")
MV("b48r", "RGB", "48-bit RGB", cs="RGB", bd="16")
MV("b64a", "RGB", "64-bit ARGB", cs="RGBA", bd="16")
for code in ("brlt", "brxq", "brst", "brvm", "brhq", "brvl", "brvn"):
    MV(code, "Blackmagic RAW", "Blackmagic RAW", h="Blackmagic Design")
MV("CFHD", "CineForm", "CineForm HD", h="CineForm")
MV("CHQX", "Canopus HQX", "Canopus HQX", h="Canopus")
MV("CLLC", "Canopus Lossless", "Canopus Lossless", h="Canopus", cm="Lossless")
MV("CUVC", "Canopus HQ", "Canopus HQ", h="Canopus")
MV("cmyk", "", "CMYK", cs="CMYK")
MV("cvid", "Cinepak", "Cinepak", h="Radius")
MV("drac", "Dirac", "Dirac")
# DV (IEC 61834, SMPTE 314M, SMPTE 370M) in QuickTime.
MV("dv5n", "DV", "DVCPRO50 NTSC", h="Apple")
MV("dv5p", "DV", "DVCPRO50 PAL", h="Apple")
MV("dvc ", "DV", "DV NTSC", h="Apple")
MV("dvcp", "DV", "DV PAL", h="Apple")
MV("dvpp", "DV", "DVCPRO PAL", h="Apple")
for code in ("dvh1", "dvh2", "dvh3", "dvh4"):
    MV(code, "DV", "DVCPRO HD", h="Apple")
MV("dvh5", "DV", "DVCPRO HD 1080i50", h="Apple")
MV("dvh6", "DV", "DVCPRO HD 1080i60", h="Apple")
MV("dvhp", "DV", "DVCPRO HD 720p60", h="Apple")
MV("dvhq", "DV", "DVCPRO HD 720p50", h="Apple")
# Dolby Vision sample entries carry AVC or HEVC.
MV("dvav", "AVC", "Dolby Vision (AVC based)", h="Dolby")
MV("dva1", "AVC", "Dolby Vision (AVC based)", h="Dolby")
MV("dvhe", "HEVC", "Dolby Vision (HEVC based)", h="Dolby")
MV("encv", "", "Encrypted video")
MV("FFV1", "FFV1", "FFmpeg video codec #1", cm="Lossless")
MV("gif ", "GIF", "Graphics Interchange Format")
MV("Hap1", "Hap", "Hap")
MV("Hap5", "Hap", "Hap Alpha")
MV("HapY", "Hap", "Hap Q")
MV("h261", "H.261", "ITU-T H.261")
MV("h263", "H.263", "ITU-T H.263")
MV("H263", "H.263", "ITU-T H.263")
MV("h264", "AVC", "Advanced Video Coding")
for code in ("hdv1", "hdv2", "hdv3", "hdv4", "hdv5", "hdv6", "hdv7", "hdv8", "hdv9", "hdva"):
    MV(code, "MPEG Video", "HDV", ver="Version 2")
MV("hvc1", "HEVC", "High Efficiency Video Coding")
MV("hev1", "HEVC", "High Efficiency Video Coding")
MV("icod", "AIC", "Apple Intermediate Codec", h="Apple")
MV("jpeg", "JPEG", "Photo JPEG")
MV("kpcd", "", "Kodak Photo CD", h="Kodak")
MV("LMP2", "MPEG Video", "LEAD MPEG-2", h="LEAD Technologies", ver="Version 2")
MV("m1v ", "MPEG Video", "MPEG-1 Video", ver="Version 1")
MV("m2v1", "MPEG Video", "MPEG-2 Video", ver="Version 2")
MV("MMES", "MPEG Video", "Matrox MPEG-2 I-frame", h="Matrox", ver="Version 2")
MV("mmes", "MPEG Video", "Matrox MPEG-2 I-frame", h="Matrox", ver="Version 2")
MV("mjp2", "JPEG 2000", "Motion JPEG 2000")
MV("mjpa", "JPEG", "Motion JPEG format A")
MV("mjpb", "JPEG", "Motion JPEG format B")
MV("mp4v", "MPEG-4 Visual", "ISO/IEC 14496-2")
MV("mpeg", "MPEG Video", "MPEG Video")
for code, text in (("mx3n", "IMX 30 NTSC"), ("mx3p", "IMX 30 PAL"), ("mx4n", "IMX 40 NTSC"), ("mx4p", "IMX 40 PAL"),
                   ("mx5n", "IMX 50 NTSC"), ("mx5p", "IMX 50 PAL")):
    MV(code, "MPEG Video", text, h="Sony", ver="Version 2")
MV("ovc1", "VC-1", "SMPTE VC-1")
MV("png ", "PNG", "Portable Network Graphics")
MV("PNTG", "", "Apple MacPaint", h="Apple")
MV("r210", "RGB", "10-bit RGB", h="Blackmagic Design", cs="RGB", bd="10")
MV("R210", "RGB", "10-bit RGB", h="Blackmagic Design", cs="RGB", bd="10")
MV("raw ", "RGB", "Uncompressed RGB", cs="RGB")
MV("rle ", "RLE", "Apple Animation", h="Apple")
MV("rpza", "Apple Video", "Apple Video (Road Pizza)", h="Apple")
MV("s263", "H.263", "ITU-T H.263 (3GPP)")
for n in range(5):
    MV("Shr%d" % n, "SheerVideo", "BitJazz SheerVideo", h="BitJazz", cm="Lossless")
MV("SV10", "Sorenson 1", "Sorenson Video R1", h="Sorenson")
MV("SVQ1", "Sorenson 1", "Sorenson Video 1", h="Sorenson")
MV("SVQ2", "Sorenson 2", "Sorenson Video 2", h="Sorenson")
MV("SVQ3", "Sorenson 3", "Sorenson Video 3", h="Sorenson")
MV("v210", "YUV", "10-bit 4:2:2 Component Y'CbCr", cs="YUV", ch="4:2:2", bd="10")
MV("V210", "YUV", "10-bit 4:2:2 Component Y'CbCr", cs="YUV", ch="4:2:2", bd="10")
MV("vc-1", "VC-1", "SMPTE VC-1")
MV("vp08", "VP8", "VP8")
MV("vp09", "VP9", "VP9")
MV("vvc1", "VVC", "Versatile Video Coding")
MV("vvi1", "VVC", "Versatile Video Coding")
MV("WMV3", "VC-1", "Windows Media Video 9", h="Microsoft")
# Sony XDCAM, MPEG-2 Video.
for code in ("xd50", "xd51", "xd52", "xd53", "xd54", "xd55", "xd56", "xd57", "xd58", "xd59", "xd5a", "xd5b", "xd5c",
             "xd5d", "xd5e", "xd5f"):
    MV(code, "MPEG Video", "XDCAM HD422", h="Sony", ver="Version 2")
for code in ("xdv0", "xdv1", "xdv2", "xdv3", "xdv4", "xdv5", "xdv6", "xdv7", "xdv8", "xdv9", "xdva", "xdvb", "xdvc",
             "xdvd", "xdve", "xdvf"):
    MV(code, "MPEG Video", "XDCAM", h="Sony", ver="Version 2")
MV("xdhd", "MPEG Video", "XDCAM HD", h="Sony", ver="Version 2")
MV("xdh2", "MPEG Video", "XDCAM HD422", h="Sony", ver="Version 2")
MV("WRLE", "", "Apple QuickTime BMP", h="Apple")
MV("yuv2", "YUV", "Component Video", cs="YUV", ch="4:2:2", bd="8")
MV("yuvs", "YUV", "Component Video", cs="YUV", ch="4:2:2", bd="8")
MV("yuvu", "YUV", "Component Video", cs="YUV", ch="4:2:2", bd="8")

MP4_AUDIO = {}


def MA(code, f="", d="", **kw):
    assert code not in MP4_AUDIO, code
    entry = {"f": f, "d": d}
    entry.update(kw)
    MP4_AUDIO[code] = entry


MA(".mp3", "MPEG Audio", "MPEG-1 or 2 layer 3", h="MP3")
MA("a3ds", "Auro-Cx", "Auro-Cx 3D audio")
MA("A104", "AMR", "Adaptive Multi-Rate wide band", prof="Wide band")
MA("aac ", "AAC", "Advanced Audio Coding")
MA("ac-3", "AC-3", "Dolby AC-3")
MA("alac", "ALAC", "Apple Lossless Audio Codec", cm="Lossless")
MA("alaw", "G.711", "ITU-T G.711 A-law", prof="A-law")
MA("apac", "APAC", "Apple Positional Audio Codec", h="Apple")
MA("dtsc", "DTS", "DTS Coherent Acoustics")
MA("dtsh", "DTS", "DTS-HD with core")
MA("dtsl", "DTS", "DTS-HD lossless without core")
MA("dtse", "DTS", "DTS Express")
MA("dtsx", "DTS-UHD", "DTS-UHD")
MA("dvca", "", "DV audio")
MA("ec-3", "E-AC-3", "Dolby Digital Plus")
MA("enca", "", "Encrypted audio")
MA("fl32", "PCM", "32-bit floating point", prof="Float", bd="32")
MA("fl64", "PCM", "64-bit floating point", prof="Float", bd="64")
MA("fLaC", "FLAC", "Free Lossless Audio Codec", cm="Lossless")
MA("iamf", "IAMF", "Immersive Audio Model and Formats")
MA("ima4", "ADPCM", "IMA 4:1 ADPCM")
MA("in24", "PCM", "24-bit integer", bd="24")
MA("in32", "PCM", "32-bit integer", bd="32")
MA("ipcm", "PCM", "Integer PCM (ISO/IEC 23003-5)")
MA("lpcm", "PCM", "Linear PCM")
MA("MAC3", "MACE 3", "Macintosh Audio Compression/Expansion 3:1", h="Apple")
MA("MAC6", "MACE 6", "Macintosh Audio Compression/Expansion 6:1", h="Apple")
for code in ("mha1", "mha2", "mhm1", "mhm2"):
    MA(code, "MPEG-H 3D Audio", "MPEG-H 3D Audio")
MA("mlpa", "TrueHD", "Dolby TrueHD", cm="Lossless")
MA("nmos", "Nellymoser", "Nellymoser Asao")
MA("NONE", "PCM", "Uncompressed")
MA("owma", "WMA", "Windows Media Audio", h="Microsoft")
MA("Qclp", "QCELP", "Qualcomm PureVoice", h="Qualcomm")
MA("QDM1", "QDesign", "QDesign Music 1", h="QDesign", ver="Version 1")
MA("QDM2", "QDesign", "QDesign Music 2", h="QDesign", ver="Version 2")
MA("QDMC", "QDesign", "QDesign Music", h="QDesign")
MA("raw ", "PCM", "Unsigned 8-bit integer", bd="8")
MA("sac3", "AC-3", "Dolby AC-3")
MA("samr", "AMR", "Adaptive Multi-Rate narrow band", prof="Narrow band")
MA("sawb", "AMR", "Adaptive Multi-Rate wide band", prof="Wide band")
MA("sevc", "EVRC", "Enhanced Variable Rate Codec")
MA("sowt", "PCM", "Little-endian integer")
MA("twos", "PCM", "Big-endian integer")
MA("ulaw", "G.711", "ITU-T G.711 mu-law", prof="U-law")
MA("WMA2", "WMA", "Windows Media Audio 2", h="Microsoft", ver="Version 2")

MP4_TEXT = {
    "c608": dict(f="EIA-608", d="CEA-608 closed captions"),
    "c708": dict(f="EIA-708", d="CEA-708 closed captions"),
    "subp": dict(f="VobSub", d="The same subtitle format used on DVDs"),
    "text": dict(f="Timed Text", d="Apple text"),
    "sbtl": dict(f="Timed Text", d="Apple subtitle"),
    "dfxp": dict(f="TTML", d="Timed Text Markup Language"),
    "tx3g": dict(f="Timed Text", d="3GPP Timed Text"),
    "enct": dict(f="", d="Encrypted text"),
}

MP4_OTHER = {
    "mebx": dict(f="Timed Metadata Sample", d="Timed metadata"),
    "rtp ": dict(f="RTP", d="Real-time Transport Protocol hint track"),
    "Ovbi": dict(f="", d="Vertical blanking interval data", h="Omneon"),
}

# RealMedia stream codes and MIME types.
REAL_VIDEO = {
    "RV10": dict(f="RealVideo 1", d="RealVideo 1"),
    "RV13": dict(f="RealVideo 1", d="RealVideo 1.3"),
    "RV20": dict(f="RealVideo 2", d="RealVideo G2"),
    "RV30": dict(f="RealVideo 3", d="RealVideo 8"),
    "RV40": dict(f="RealVideo 4", d="RealVideo 9 and 10"),
}
REAL_AUDIO = {
    "14.4": dict(f="VSELP", d="RealAudio 1 (14.4)"),
    "14_4": dict(f="VSELP", d="RealAudio 1 (14.4)"),
    "lpcJ": dict(f="VSELP", d="RealAudio 1 (14.4)"),
    "28.8": dict(f="G.728", d="RealAudio 2 (28.8)"),
    "28_8": dict(f="G.728", d="RealAudio 2 (28.8)"),
    "atrc": dict(f="ATRAC3", d="Sony ATRAC3 in RealAudio 8"),
    "audio/X-MP3-draft-00": dict(f="MPEG Audio", h="MP3", d="MPEG-1 or 2 layer 3"),
    "audio/x-ralf-mpeg4": dict(f="RealAudio Lossless", d="RealAudio Lossless Format", cm="Lossless"),
    "audio/x-ralf-mpeg4-generic": dict(f="RealAudio Lossless", d="RealAudio Lossless Format", cm="Lossless"),
    "cook": dict(f="Cooker", d="RealAudio G2 / 8 Cook"),
    "dnet": dict(f="AC-3", d="RealAudio 3 / 4 / 5 Music (Dolby AC-3 based)"),
    "raac": dict(f="AAC", d="RealAudio 10 AAC"),
    "racp": dict(f="AAC", d="RealAudio 10 AAC+", prof="HE-AAC"),
    "rtrc": dict(f="", d="RealAudio"),
    "sipr": dict(f="Sipro", d="RealAudio Sipro voice"),
    "whrl": dict(f="", d="RealAudio"),
}

# Brands of the file-type box: format, hint, maker's address, profile (the "3gp6" and "CAQV" repeats keep the
# values of their first line).
BRANDS = {}


def B(brand, f, prof="", url="", h=""):
    BRANDS.setdefault(brand, dict(f=f, prof=prof, url=url, h=h))


ISO = "https://www.iso.org"
GPP = "https://www.3gpp.org"
APPLE = "https://www.apple.com"
NERO = "https://www.nero.com"
JPEG_ORG = "https://jpeg.org"
B("M4V ", "MPEG-4")
for b in ("isom", "iso2", "iso4", "iso5"):
    B(b, "MPEG-4", "Base Media", ISO)
B("mp41", "MPEG-4", "Base Media / Version 1", ISO)
B("mp42", "MPEG-4", "Base Media / Version 2", ISO)
B("avc1", "MPEG-4", "JVT", ISO)
for n in range(1, 6):
    B("3gp%d" % n, "MPEG-4", "3GPP Media Release %d" % n, GPP)
B("3gp6", "MPEG-4", "3GPP Media Release 6 Basic", GPP)
B("3gp7", "MPEG-4", "3GPP Media Release 7 Streaming Servers", GPP)
B("3g2a", "MPEG-4", "3GPP2 Media", "https://www.3gpp2.org")
B("3ge6", "MPEG-4", "3GPP Release 6 MBMS Extended Presentation", GPP)
B("3ge7", "MPEG-4", "3GPP Release 7 MBMS Extended Presentation", GPP)
B("3gg6", "MPEG-4", "3GPP Release 6 General", GPP)
B("3gp8", "MPEG-4", "", GPP)
B("3gp9", "MPEG-4", "", GPP)
B("CAQV", "MPEG-4", "Casio", "https://www.casio.com")
B("dby1", "MPEG-4", h="Dolby Extensions")
B("FACE", "MPEG-4", "Facebook", "https://www.facebook.com")
B("isml", "MPEG-4", "ISML", "https://www.microsoft.com", h="IIS Smooth Streaming file format")
B("JP20", "MPEG-4", "JPEG 2000", JPEG_ORG)
B("JPM ", "MPEG-4", "JPEG 2000 Compound Image", JPEG_ORG)
B("JPX ", "MPEG-4", "JPEG 2000 w/ extensions", JPEG_ORG)
B("KDDI", "MPEG-4", "3GPP2 EZMovie for KDDI 3G Cellphones", "https://www.kddi.com")
for b in ("avci", "avif", "heic", "heim", "heis", "heix", "mif1", "mif2", "mif3"):
    B(b, "HEIF")
for b in ("avcs", "avis", "msf1"):
    B(b, "MPEG-4", "HEIF Sequence")
B("MJ2S", "MPEG-4", "Motion JPEG 2000 Simple Profile", JPEG_ORG)
B("MJP2", "MPEG-4", "Motion JPEG 2000 General Profile", JPEG_ORG)
B("MQT ", "MPEG-4", "Sony/Mobile QuickTime", "https://www.sony.com")
B("MSNV", "MPEG-4", "Sony PSP", "https://www.sony.com")
B("ndas", "MPEG-4", "Nero Digital AAC Audio", NERO)
for b, text in (("ndsc", "Cinema"), ("ndsh", "HDTV"), ("ndsm", "Mobile"), ("ndsp", "Portable"), ("ndss", "Standard")):
    B(b, "MPEG-4", "Nero Digital %s Profile" % text, NERO)
for b, text in (("ndxc", "Cinema"), ("ndxh", "HDTV"), ("ndxm", "Mobile"), ("ndxp", "Portable"), ("ndxs", "Standard")):
    B(b, "MPEG-4", "Nero Digital AVC %s Profile" % text, NERO)
B("mmp4", "MPEG-4", "Mobile version", GPP)
B("mp71", "MPEG-4", "ISO 14496-12 MPEG-7 meta data", ISO)
B("mp7b", "MPEG-4", "ISO 14496-12 MPEG-7 meta data", ISO)
B("piff", "MPEG-4", "PIFF", "https://www.microsoft.com", h="Protected Interoperable File Format")
B("qt  ", "MPEG-4", "QuickTime", APPLE + "/quicktime/")
B("SDV ", "MPEG-4", "SD Memory Card Video", "https://www.sdcard.org")
B("M4A ", "MPEG-4", "Apple audio with iTunes info", APPLE + "/itunes/")
B("M4B ", "MPEG-4", "Apple audio with iTunes position", APPLE + "/itunes/")
B("M4P ", "MPEG-4", "AES encrypted audio", APPLE + "/itunes/")
B("M4VP", "MPEG-4", "Apple iPhone", APPLE + "/iphone/")
B("iphE", "MPEG-4", "Apple iPhone (Cellular)", APPLE + "/iphone/")
B("M4VH", "MPEG-4", "Apple TV", APPLE + "/appletv/")
B("QTCA", "MPEG-4", "Quicktime compressed archive", APPLE + "/quicktime/")
B("QTI ", "MPEG-4", "QuickTime Image", APPLE + "/quicktime/")
B("f4v ", "MPEG-4", "Adobe Flash", "https://www.adobe.com")

# General table groups other than the four-character-code, Matroska and format-tag blocks.
GENERAL_REAL = {  # RealAudio codes
    "14_4": ("VSELP", "RealAudio 1 (14.4)"), "14.4": ("VSELP", "RealAudio 1 (14.4)"),
    "lpcJ": ("VSELP", "RealAudio 1 (14.4)"), "28_8": ("G.728", "RealAudio 2 (28.8)"),
    "28.8": ("G.728", "RealAudio 2 (28.8)"), "cook": ("Cooker", "RealAudio G2 / 8 Cook"),
    "dnet": ("AC-3", "RealAudio 3 / 4 / 5 Music (Dolby AC-3 based)"), "sipr": ("Sipro", "RealAudio Sipro voice"),
    "rtrc": ("", "RealAudio"), "ralf": ("RealAudio Lossless", "RealAudio Lossless Format"),
    "whrl": ("", "RealAudio"), "atrc": ("ATRAC3", "Sony ATRAC3 in RealAudio 8"),
    "raac": ("AAC", "RealAudio 10 AAC"), "racp": ("AAC", "RealAudio 10 AAC+"),
}
GENERAL_OGG = {  # name, kind, family, bit-rate mode, description
    "OPUS": ("Opus", "A", "Opus", "", "Opus in Ogg"),
    "Vorbis": ("Vorbis", "A", "Vorbis", "VBR", "Xiph.Org Vorbis"),
    "Theora": ("Theora", "V", "Theora", "", "Xiph.Org Theora"),
}
GENERAL_MP4 = {  # MPEG-4 / QuickTime sample-entry codes: name, kind, family, description
    "mp4a": ("AAC", "A", "AAC", "ISO/IEC 14496-3 Advanced Audio Coding"),
    "mp4v": ("MPEG-4 Visual", "V", "MPEG-4V", "ISO/IEC 14496-2"),
    "avc1": ("AVC", "V", "AVC", "Advanced Video Coding"),
    "h263": ("H.263", "V", "H.263", "ITU-T H.263 (3GPP)"),
    "s263": ("H.263", "V", "H.263", "ITU-T H.263 (3GPP)"),
    "samr": ("AMR", "A", "AMR", "Adaptive Multi-Rate narrow band"),
    "sawb": ("AMR", "A", "AMR", "Adaptive Multi-Rate wide band"),
    "sevc": ("EVRC", "A", "", "Enhanced Variable Rate Codec"),
    "tx3g": ("Timed Text", "T", "", "3GPP Timed Text"),
    "encv": ("", "V", "", "Encrypted video"),
    "enca": ("", "A", "", "Encrypted audio"),
    "enct": ("", "T", "", "Encrypted text"),
    "ima4": ("ADPCM", "A", "ADPCM", "IMA 4:1 ADPCM"),
    "raw ": ("PCM", "A", "PCM", "Unsigned 8-bit integer"),
    "twos": ("PCM", "A", "PCM", "Big-endian integer"),
    "sowt": ("PCM", "A", "PCM", "Little-endian integer"),
    "alac": ("ALAC", "A", "", "Apple Lossless Audio Codec"),
    "sac3": ("AC-3", "A", "AC3", "Dolby AC-3"),
    "in24": ("PCM", "A", "PCM", "24-bit integer"),
    "in32": ("PCM", "A", "PCM", "32-bit integer"),
    "fl32": ("PCM", "A", "PCM", "32-bit floating point"),
    "fl64": ("PCM", "A", "PCM", "64-bit floating point"),
    "alaw": ("G.711", "A", "G.711", "ITU-T G.711 A-law"),
    "ulaw": ("G.711", "A", "G.711", "ITU-T G.711 mu-law"),
    ".mp3": ("MPEG-1/2 L3", "A", "MPEG-1", "MPEG-1 or 2 layer 3"),
}
GENERAL_MP4V2 = {  # names of the mp4v2 library
    "MPEG-4 AAC main": ("AAC Main", "MPEG-4 AAC Main"),
    "MPEG-4 AAC LC": ("AAC LC", "MPEG-4 AAC Low Complexity"),
    "MPEG-4 AAC SSR": ("AAC SSR", "MPEG-4 AAC Scalable Sampling Rate"),
    "MPEG-4 AAC LTP": ("AAC LTP", "MPEG-4 AAC Long Term Prediction"),
}
GENERAL_OWN = {  # the library's own names: name, kind, family, description
    "AVC": ("AVC", "V", "AVC", "Advanced Video Coding"),
    "MPEG-1V": ("MPEG-1 Video", "V", "MPEG-V", "MPEG-1 Video"),
    "MPEG-2V": ("MPEG-2 Video", "V", "MPEG-V", "MPEG-2 Video"),
    "MPEG-4V": ("MPEG-4 Visual", "V", "MPEG-4V", "MPEG-4 Visual"),
    "MPEG-1A": ("MPEG-1 Audio", "A", "MPEG-A", "MPEG-1 Audio"),
    "MPEG-1A L1": ("MPEG-1 Audio Layer 1", "A", "MPEG-A", "MPEG-1 Audio layer 1"),
    "MPEG-1A L2": ("MPEG-1 Audio Layer 2", "A", "MPEG-A", "MPEG-1 Audio layer 2"),
    "MPEG-1A L3": ("MPEG-1 Audio Layer 3", "A", "MPEG-A", "MPEG-1 Audio layer 3"),
    "MPEG-2A": ("MPEG-2 Audio", "A", "MPEG-A", "MPEG-2 Audio"),
    "MPEG-2A L1": ("MPEG-2 Audio Layer 1", "A", "MPEG-A", "MPEG-2 Audio layer 1"),
    "MPEG-2A L2": ("MPEG-2 Audio Layer 2", "A", "MPEG-A", "MPEG-2 Audio layer 2"),
    "MPEG-2A L3": ("MPEG-2 Audio Layer 3", "A", "MPEG-A", "MPEG-2 Audio layer 3"),
    "MPEG-2.5A": ("MPEG-2.5 Audio", "A", "MPEG-A", "MPEG-2.5 Audio"),
    "MPEG-2.5A L1": ("MPEG-2.5 Audio Layer 1", "A", "MPEG-A", "MPEG-2.5 Audio layer 1"),
    "MPEG-2.5A L2": ("MPEG-2.5 Audio Layer 2", "A", "MPEG-A", "MPEG-2.5 Audio layer 2"),
    "MPEG-2.5A L3": ("MPEG-2.5 Audio Layer 3", "A", "MPEG-A", "MPEG-2.5 Audio layer 3"),
    "APE": ("Monkey's Audio", "A", "", "Monkey's Audio"),
    "ALS": ("ALS", "A", "", "MPEG-4 Audio Lossless Coding"),
    "Vodei": ("", "", "", ""),
    "SWF ADPCM": ("ADPCM", "A", "ADPCM", "Flash ADPCM"),
    "AC3+": ("E-AC-3", "A", "AC3", "Dolby Digital Plus"),
    "TrueHD": ("TrueHD", "A", "", "Dolby TrueHD"),
    "VC-1": ("VC-1", "V", "VC-1", "SMPTE VC-1"),
    "LA": ("LA", "A", "", "Lossless Audio"),
}


# ---------------------------------------------------------------------------------------------------------------
# Rows.
# ---------------------------------------------------------------------------------------------------------------

def row(key, cells):
    """The text of one row: trailing empty cells left out, but at least one ";" so that the loader keeps it."""
    cells = list(cells)
    while cells and cells[-1] == "":
        cells.pop()
    for cell in [key] + cells:
        assert ";" not in cell and '"' not in cell and "\\" not in cell and "\n" not in cell and "\r" not in cell, key
        assert cell.isascii(), key
    return ";".join([key] + cells) if cells else key + ";"


def container_row(key, e):
    """Columns of every container table."""
    if e is None:
        return row(key, [])
    return row(key, [e.get("f", ""), e.get("h", ""), e.get("d", ""), e.get("url", ""), e.get("prof", ""),
                     e.get("ver", ""), e.get("cs", ""), e.get("ch", ""), e.get("bd", ""), e.get("cm", "")])


def general_row(key, name, code_kind, kind, family="", rate_mode="", description="", url=""):
    return row(key, [name, code_kind, kind, family, rate_mode, description, url])


def tag_entries(table_keys):
    """The WAVE-tag entries of a key list, repeated tags taking their entries in order."""
    seen = {}
    for key in table_keys:
        entry = TAGS.get(key)
        if isinstance(entry, list):
            entry = entry[seen.get(key, 0)]
        seen[key] = seen.get(key, 0) + 1
        yield key, entry


# Kind of code of the general table rows whose kind differs from that of their block.
GENERAL_CODE_KIND = {"RV10": "Real", "RV20": "Real", "RV30": "Real", "RV40": "Real", "1978": "2CC", "JPG": "",
                     "A_AAC/MPEG4/MAIN/SBR/PS": ""}


VIDEO_RIFF_CODES = set(KEYS_VIDEO_RIFF) - {"SPLC"}  # SPLC names an audio codec


def build_general():
    at = KEYS_GENERAL.index
    # Blocks of the general table, in table order: four-character codes, Matroska video and audio identifiers,
    # RealAudio codes, Ogg names, MPEG-4 sample-entry codes, mp4v2 names, the library's own names, WAVE format
    # tags, Matroska subtitle identifiers.
    blocks = [(0, "fourcc"), (at("V_UNCOMPRESSED"), "mk"), (at("14_4"), "real"), (at("OPUS"), "ogg"),
              (at("OPUS") + 3, "mp4"), (at("MPEG-4 AAC main"), "mp4v2"), (at("MPEG-1V") - 1, "own"),
              (at("0"), "tag"), (at("S_TEXT/UTF8"), "mk"), (len(KEYS_GENERAL), "")]
    tags = dict(((key, n), e) for n, (key, e) in enumerate(tag_entries(KEYS_GENERAL)))
    lines = []
    for (begin, block), (end, _) in zip(blocks, blocks[1:]):
        for index in range(begin, end):
            key = KEYS_GENERAL[index]
            if block == "fourcc":
                e = FOURCC.get(key, {})
                if key in UT_VIDEO:
                    lines.append(row(key, ["Ut Video", "Ut Video", e["d"], "", "", "", e["cs"], e["ch"]]))
                elif key == "FLV1":
                    # Kept in the layout it has always had: the kind of code one column to the right.
                    lines.append(row(key, [e["f"], "", "4CC", "V"]))
                else:
                    # A code known only by its name is a video code when AVI uses it as one.
                    kind = e.get("k", "V" if key in FOURCC or key in VIDEO_RIFF_CODES else "")
                    lines.append(general_row(key, e.get("g", e.get("f", "")), GENERAL_CODE_KIND.get(key, "4CC"),
                                             kind, e.get("fam", ""), e.get("br", ""), e.get("d", "")))
            elif block == "mk":
                e = MK[key]
                lines.append(general_row(key, e.get("g", e["f"]), GENERAL_CODE_KIND.get(key, "Mk"), e["k"],
                                         e.get("fam", ""), e.get("br", ""), e.get("gd", e["d"])))
            elif block == "real":
                name, text = GENERAL_REAL[key]
                lines.append(general_row(key, name, "Real", "A", "", "", text))
            elif block == "ogg":
                name, kind, family, mode, text = GENERAL_OGG[key]
                lines.append(general_row(key, name, "Ogg", kind, family, mode, text))
            elif block == "mp4":
                name, kind, family, text = GENERAL_MP4[key]
                lines.append(general_row(key, name, "4CC", kind, family, "", text))
            elif block == "mp4v2":
                name, text = GENERAL_MP4V2[key]
                lines.append(general_row(key, name, "Mp4v2", "A", "AAC", "", text))
            elif block == "own":
                name, kind, family, text = GENERAL_OWN[key]
                lines.append(general_row(key, name, "Orbicle", kind, family, "", text))
            else:
                e = tags[(key, index)] or {}
                lines.append(general_row(key, e.get("g", e.get("f", "")), "2CC", "A", e.get("fam", ""),
                                         e.get("br", ""), e.get("gd", e.get("d", "")), e.get("url", "")))
    return lines


def build_general_mpeg4():
    return [row(key, [BRANDS[key]["f"], BRANDS[key]["h"], "", BRANDS[key]["url"], BRANDS[key]["prof"]])
            for key in KEYS_GENERAL_MPEG4]


def build_simple(table_keys, knowledge):
    return [container_row(key, knowledge.get(key)) for key in table_keys]


def build_video_riff():
    lines = []
    for key in KEYS_VIDEO_RIFF:
        e = FOURCC.get(key)
        if key == "0x00000000":
            # The basic bitmap: its colour space follows from the bit count, not from the table.
            e = dict(e, cs="")
        elif e and e.get("cs") == "RGB" and e["f"] != "RGB":
            # An "RGB" colour space makes the AVI reader report the stream as uncompressed RGB: only the
            # uncompressed codes carry it here.
            e = dict(e, cs="")
        lines.append(container_row(key, e))
    return lines


def build_audio_riff():
    return [container_row(key, e) for key, e in tag_entries(KEYS_AUDIO_RIFF)]


def build_real_audio():
    return build_simple(KEYS_AUDIO_REAL, REAL_AUDIO)


TABLES = [
    # (file, C++ name, key list, builder, expected rows)
    ("Codec_Table_General.cpp", "Codec_Table_General_Text", KEYS_GENERAL, build_general, 1085),
    ("Codec_Tables_Container.cpp", "Codec_Table_General_Mpeg4_Text", KEYS_GENERAL_MPEG4, build_general_mpeg4, 74),
    ("Codec_Tables_Container.cpp", "Codec_Table_Video_Matroska_Text", KEYS_VIDEO_MATROSKA,
     lambda: build_simple(KEYS_VIDEO_MATROSKA, MK), 30),
    ("Codec_Tables_Container.cpp", "Codec_Table_Video_Mpeg4_Text", KEYS_VIDEO_MPEG4,
     lambda: build_simple(KEYS_VIDEO_MPEG4, MP4_VIDEO), 227),
    ("Codec_Tables_Container.cpp", "Codec_Table_Video_Real_Text", KEYS_VIDEO_REAL,
     lambda: build_simple(KEYS_VIDEO_REAL, REAL_VIDEO), 5),
    ("Codec_Tables_Container_Riff.cpp", "Codec_Table_Video_Riff_Text", KEYS_VIDEO_RIFF, build_video_riff, 724),
    ("Codec_Tables_Container.cpp", "Codec_Table_Audio_Matroska_Text", KEYS_AUDIO_MATROSKA,
     lambda: build_simple(KEYS_AUDIO_MATROSKA, MK), 36),
    ("Codec_Tables_Container.cpp", "Codec_Table_Audio_Mpeg4_Text", KEYS_AUDIO_MPEG4,
     lambda: build_simple(KEYS_AUDIO_MPEG4, MP4_AUDIO), 49),
    ("Codec_Tables_Container.cpp", "Codec_Table_Audio_Real_Text", KEYS_AUDIO_REAL, build_real_audio, 16),
    ("Codec_Tables_Container_Riff.cpp", "Codec_Table_Audio_Riff_Text", KEYS_AUDIO_RIFF, build_audio_riff, 244),
    ("Codec_Tables_Container.cpp", "Codec_Table_Text_Matroska_Text", KEYS_TEXT_MATROSKA,
     lambda: build_simple(KEYS_TEXT_MATROSKA, MK), 18),
    ("Codec_Tables_Container.cpp", "Codec_Table_Text_Mpeg4_Text", KEYS_TEXT_MPEG4,
     lambda: build_simple(KEYS_TEXT_MPEG4, MP4_TEXT), 8),
    ("Codec_Tables_Container_Riff.cpp", "Codec_Table_Text_Riff_Text", KEYS_TEXT_RIFF,
     lambda: build_simple(KEYS_TEXT_RIFF, FOURCC), 1),
    ("Codec_Tables_Container.cpp", "Codec_Table_Other_Mpeg4_Text", KEYS_OTHER_MPEG4,
     lambda: build_simple(KEYS_OTHER_MPEG4, MP4_OTHER), 3),
]

HEADERS = {
    "Codec_Table_General.cpp": "config/Codec_Table_General.h",
    "Codec_Tables_Container.cpp": "config/Codec_Tables_Container.h",
    "Codec_Tables_Container_Riff.cpp": "config/Codec_Tables_Container_Riff.h",
}


def check(lines, table_keys, expected):
    assert len(lines) == expected == len(table_keys), (len(lines), expected)
    for line, key in zip(lines, table_keys):
        assert line.split(";")[0] == key and ";" in line, line


def check_general(lines):
    kinds = {}
    for line in lines:
        cells = line.split(";")
        kind = cells[2] if len(cells) > 2 else ""
        kinds[kind] = kinds.get(kind, 0) + 1
    assert kinds == {"4CC": 729, "2CC": 237, "Mk": 61, "Orbicle": 24, "Real": 18, "Ut Video": 6, "Mp4v2": 4,
                     "Ogg": 3, "": 3}, kinds


def cpp_text(file_name, tables):
    out = ["// Generated by %s: edit the script and run it, not this file." % SCRIPT,
           "// clang-format off",
           "// Built-in codec table texts: one row per line, cells separated by \";\".",
           "#include \"%s\"" % HEADERS[file_name],
           "",
           "namespace orbicle {",
           ""]
    for name, lines in tables:
        out.append("// %d rows." % len(lines))
        out.append("extern const char %s[] =" % name)
        for line in lines:
            out.append('    "%s\\n"' % line)
        out.append("    ;")
        out.append("")
    out.append("} // namespace orbicle")
    return "\n".join(out) + "\n"


def main():
    files = {}
    total_container = 0
    for file_name, name, table_keys, builder, expected in TABLES:
        lines = builder()
        check(lines, table_keys, expected)
        if name == "Codec_Table_General_Text":
            check_general(lines)
        else:
            total_container += len(lines)
        files.setdefault(file_name, []).append((name, lines))
    assert total_container == 1435, total_container
    for file_name, tables in files.items():
        with open(os.path.join(HERE, file_name), "w", encoding="utf-8", newline="\n") as f:
            f.write(cpp_text(file_name, tables))
    return 0


if __name__ == "__main__":
    sys.exit(main())
