// Word lists of the maker and product text operations (Encoded_Fields.cpp). Entries are ASCII and are compared
// with texts upper-cased by the ASCII mapping.
#include "framework/Encoded_Fields.h"

namespace orbicle {

// Company forms cut from the end of a maker text ("NIKON CORPORATION", "Foo, Inc.").
const std::string_view Maker_Suffix_Words[51] = {
    ".,LTD",         "5MP",         "AB",           "AG",      "CAMERA",   "CO",          "CO.",           "CO.,",
    "CO.LTD.",       "COMPANY",     "COMPUTER",     "CORP",    "CORP.",    "CORPORATION", "CORPORATION.",  "DIGITAL",
    "DIGITCAM",      "DSC",         "ELEC",         "ELEC.",   "ELECTRIC", "ELECTRONICS", "ENTERTAINMENT", "EUROPE",
    "FILM",          "FOTOTECHNIC", "GERMANY",      "GMBH",    "GROUP",    "IMAGING",     "INC",           "INC.",
    "INTERNATIONAL", "KOREA",       "LABORATORIES", "LIMITED", "LIVING",   "LTD",         "LTD.",          "MOBILE",
    "MOBILITY",      "OP",          "OPTICAL",      "PHOTO",   "PRODUCTS", "SOLUTIONS",   "SYSTEMS",       "TECH",
    "TECHNOLOGIES",  "TECHNOLOGY",  "WIRELESS",
};

// Makers recognised at the front of a product name, and written in their usual case when alone.
const std::string_view Known_Maker_Words[77] = {
    "ACER",     "AGFA",     "AIPTEK",     "APPLE",      "ASUS",        "ASHAMPOO", "BENQ",     "BUSHNELL",
    "CANON",    "CASIO",    "DIGILIFE",   "EPSON",      "FRAUNHOFER",  "FUJI",     "FUJIFILM", "GATEWAY",
    "GE",       "GOOGLE",   "HASSELBLAD", "HITACHI",    "HONOR",       "HP",       "HUAWEI",   "INSTA360",
    "JENOPTIK", "KODAK",    "KONICA",     "KYOCERA",    "JENOPTIFIED", "LEGEND",   "LEICA",    "LUMICRON",
    "MAGINON",  "MAMIYA",   "MEDION",     "MICROSOFT",  "MINOLTA",     "MOTOROLA", "MOULTRIE", "MUSTEK",
    "NIKON",    "ODYS",     "OLYMPUS",    "PANTECH",    "PARROT",      "PENTACON", "PIONEER",  "POLAROID",
    "RECONYX",  "RED",      "RICOH",      "ROLLEI",     "SAGEM",       "SAMSUNG",  "SANYO",    "SEALIFE",
    "SHARP",    "SIGMA",    "SKANHEX",    "SONY",       "SUNPLUS",     "SUPRA",    "T-MOBILE", "TESCO",
    "TOSHIBA",  "TRAVELER", "TRUST",      "VISTAQUEST", "VIVITAR",     "VIVO",     "VODAFONE", "XIAOMI",
    "YAKUMO",   "YASHICA",  "ZEISS",      "ZJMEDIA",    "ZTE",
};

// Words that introduce a version in a product text.
const std::string_view Version_Words[6] = {", VERSION:", "FILE VERSION", "RELEASE", "V", "VER", "VERSION"};

// Maker texts as devices write them, and the maker's usual name.
const std::string_view Maker_Alias_Map = "AGFA GEVAERT;Agfa\n"
                                         "AGFAPHOTO;Agfa\n"
                                         "BENQ;BenQ\n"
                                         "BENQ-SIEMENS;BenQ\n"
                                         "BLACKBERRY;BlackBerry\n"
                                         "CAMERA;\n"
                                         "CONCORD;Jenoptik\n"
                                         "CREATIVE;Creative Labs\n"
                                         "DEFAULT;\n"
                                         "DOCOMO;DoCoMo\n"
                                         "EASTMAN KODAK;KODAK\n"
                                         "FLIR SYSTEMS;FLIR\n"
                                         "FS-NIKON;Nikon\n"
                                         "FUJI;FUJIFILM\n"
                                         "GENERAL;GE\n"
                                         "GEDSC;GE\n"
                                         "GRANDTECH;Jenoptik\n"
                                         "HMD GLOBAL;HMD\n"
                                         "HEWLETT PACKARD;HP\n"
                                         "HEWLETT-PACKARD;HP\n"
                                         "JENIMAGE;JENOPTIK\n"
                                         "JK;Kodak\n"
                                         "KONICA MINOLTA;Konica Minolta\n"
                                         "KONICA;Konica Minolta\n"
                                         "LG CYON;LG\n"
                                         "LG MOBILE;LG\n"
                                         "LGE;LG\n"
                                         "MINOLTA;Konica Minolta\n"
                                         "MOTOROL;MOTOROLA\n"
                                         "NORITSU KOKI;Noritsu Koki\n"
                                         "NTT DOCOMO;DoCoMo\n"
                                         "OC;OpenCube\n"
                                         "OM;Olympus\n"
                                         "PENTAX RICOH;Ricoh\n"
                                         "PENTAX;Ricoh\n"
                                         "PLA100Z;Polaroid\n"
                                         "PRAKTICA;Pentacon\n"
                                         "RESEARCH IN MOTION;BlackBerry\n"
                                         "SAMSUNG ANYCALL;Samsung\n"
                                         "SAMSUNG DIGITAL IMA;Samsung\n"
                                         "SAMSUNG TECHWIN;Samsung\n"
                                         "SAMSUNG TECHWIN CO,.;Samsung\n"
                                         "SONY ERICSSON;Sony Ericsson\n"
                                         "SEIKO EPSON;Epson\n"
                                         "SKANHEX TECHWIN;Skanhex\n"
                                         "SUPRA / MAGINON;supra / Maginon\n"
                                         "T-MOBILE;T-Mobile\n"
                                         "TELEDYNE FLIR;FLIR\n"
                                         "THOMSON GRASS VALLEY;Grass Valley\n"
                                         "VIVICAM;Vivitar\n"
                                         "WWL;Polaroid\n"
                                         "XIAOYI;Xiaomi\n";

} // namespace orbicle
