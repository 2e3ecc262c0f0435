/*
 * Turns numeric codes found in image metadata into readable text: directory names, tag names, data
 * type names and sizes, and the meaning of selected values. Everything rests on constant tables
 * searched from the front, so there is no state to set up and no order in which the functions must
 * be called. A directory kind is a plain index into Exif_Directories, which picks the tag table to
 * search, since the same tag number means different things in different directories. Value codes
 * go through Find_Value, and Get_Exif_Value_Trace_Text chooses the table from the kind and tag
 * together. Unknown codes give an empty text, except tags, which fall back to their hexadecimal
 * number.
 */
#include "parsers/image/Exif_Names.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace orbicle {

namespace {

// Pairs a tag number with its display name. The name points to a string literal, so a row owns
// nothing and the pointer stays valid for the whole run.
struct Exif_Tag_Row {
    std::uint16_t Tag;
    const char16_t* Name;
};

// Pairs a value code with narrow text, unlike the UTF-16 names of the tag rows. Value is 32 bits
// wide, so a lookup compares the full number: 0x10001 does not match a row for 1 unless the caller
// masks it first.
struct Exif_Value_Row {
    std::uint32_t Value;
    const char* Text;
};

// Tag names per directory family (TIFF 6.0, Exif 3.0, DNG, the camera makers' notes as documented by their users,
// and CIPA DC-007 for the Multi-Picture Format).
constexpr Exif_Tag_Row Tiff_Tag_Names[] = {
    {0x000B, u"Processing software"},
    {0x00FE, u"Subfile type"},
    {0x00FF, u"Old subfile type"},
    {0x0100, u"Image width"},
    {0x0101, u"Image height"},
    {0x0102, u"Bits per sample"},
    {0x0103, u"Compression"},
    {0x0106, u"Photometric interpretation"},
    {0x0107, u"Thresholding"},
    {0x0108, u"Cell width"},
    {0x0109, u"Cell length"},
    {0x010A, u"Fill order"},
    {0x010D, u"Document name"},
    {0x010E, u"Description"},
    {0x010F, u"Manufacturer of image input equipment"},
    {0x0110, u"Model of image input equipment"},
    {0x0111, u"Strip offsets"},
    {0x0112, u"Orientation"},
    {0x0115, u"Samples per pixel"},
    {0x0116, u"Rows per strip"},
    {0x0117, u"Strip byte counts"},
    {0x0118, u"Min sample value"},
    {0x0119, u"Max sample value"},
    {0x011A, u"X resolution"},
    {0x011B, u"Y resolution"},
    {0x011C, u"Planar configuration"},
    {0x011D, u"Page name"},
    {0x011E, u"X position"},
    {0x011F, u"Y position"},
    {0x0122, u"Gray response unit"},
    {0x0128, u"Resolution unit"},
    {0x0129, u"Page number"},
    {0x012D, u"Transfer function"},
    {0x0131, u"Software used"},
    {0x0132, u"Date and time of file"},
    {0x013B, u"Artist"},
    {0x013C, u"Host computer"},
    {0x013D, u"Predictor"},
    {0x013E, u"White point"},
    {0x013F, u"Primary chromaticities"},
    {0x0141, u"Halftone hints"},
    {0x0142, u"Tile width"},
    {0x0143, u"Tile length"},
    {0x014A, u"Sub IFDs"},
    {0x014C, u"Ink set"},
    {0x0151, u"Target printer"},
    {0x0152, u"Extra samples"},
    {0x0153, u"Sample format"},
    {0x015B, u"JPEG quantization and/or Huffman tables"},
    {0x0200, u"JPEG process used"},
    {0x0201, u"JPEG interchange format bitstream offset"},
    {0x0202, u"JPEG interchange format bitstream length"},
    {0x0203, u"JPEG restart interval length"},
    {0x0205, u"JPEG lossless predictor-selection values list"},
    {0x0206, u"JPEG point transform values"},
    {0x0207, u"JPEG quantization tables offsets list"},
    {0x0208, u"JPEG DC Huffman tables offsets list"},
    {0x0209, u"JPEG Huffman AC tables offsets list"},
    {0x0211, u"Transformation matrix"},
    {0x0212, u"Chroma subsampling"},
    {0x0213, u"Chroma positioning"},
    {0x0214, u"Reference black and white"},
    {0x02BC, u"XMP"},
    {0x4746, u"Rating"},
    {0x4749, u"Rating (percent)"},
    {0x5001, u"ResolutionXUnit"},
    {0x5002, u"ResolutionYUnit"},
    {0x5003, u"ResolutionXLengthUnit"},
    {0x5004, u"ResolutionYLengthUnit"},
    {0x5005, u"PrintFlags"},
    {0x5006, u"PrintFlagsVersion"},
    {0x5007, u"PrintFlagsCrop"},
    {0x5008, u"PrintFlagsBleedWidth"},
    {0x5009, u"PrintFlagsBleedWidthScale"},
    {0x500A, u"HalftoneLPI"},
    {0x500B, u"HalftoneLPIUnit"},
    {0x500C, u"HalftoneDegree"},
    {0x500D, u"HalftoneShape"},
    {0x500E, u"HalftoneMisc"},
    {0x500F, u"HalftoneScreen"},
    {0x5010, u"JPEGQuality"},
    {0x5011, u"GridSize"},
    {0x5012, u"ThumbnailFormat"},
    {0x5013, u"ThumbnailWidth"},
    {0x5014, u"ThumbnailHeight"},
    {0x5015, u"ThumbnailColorDepth"},
    {0x5016, u"ThumbnailPlanes"},
    {0x5017, u"ThumbnailRawBytes"},
    {0x5018, u"ThumbnailLength"},
    {0x5019, u"ThumbnailCompressedSize"},
    {0x501A, u"ColorTransferFunction"},
    {0x501B, u"ThumbnailData"},
    {0x5020, u"ThumbnailImageWidth"},
    {0x5021, u"ThumbnailImageHeight"},
    {0x5022, u"ThumbnailBitsPerSample"},
    {0x5023, u"ThumbnailCompression"},
    {0x5024, u"ThumbnailPhotometricInterp"},
    {0x5025, u"ThumbnailDescription"},
    {0x5026, u"ThumbnailEquipMake"},
    {0x5027, u"ThumbnailEquipModel"},
    {0x5028, u"ThumbnailStripOffsets"},
    {0x5029, u"ThumbnailOrientation"},
    {0x502A, u"ThumbnailSamplesPerPixel"},
    {0x502B, u"ThumbnailRowsPerStrip"},
    {0x502C, u"ThumbnailStripByteCounts"},
    {0x502D, u"ThumbnailResolutionX"},
    {0x502E, u"ThumbnailResolutionY"},
    {0x502F, u"ThumbnailPlanarConfig"},
    {0x5030, u"ThumbnailResolutionUnit"},
    {0x5031, u"ThumbnailTransferFunction"},
    {0x5032, u"ThumbnailSoftware"},
    {0x5033, u"ThumbnailDateTime"},
    {0x5034, u"ThumbnailArtist"},
    {0x5035, u"ThumbnailWhitePoint"},
    {0x5036, u"ThumbnailPrimaryChromaticities"},
    {0x5037, u"ThumbnailYCbCrCoefficients"},
    {0x5038, u"ThumbnailYCbCrSubsampling"},
    {0x5039, u"ThumbnailYCbCrPositioning"},
    {0x503A, u"ThumbnailRefBlackWhite"},
    {0x503B, u"ThumbnailCopyright"},
    {0x5090, u"LuminanceTable"},
    {0x5091, u"ChrominanceTable"},
    {0x5100, u"FrameDelay"},
    {0x5101, u"LoopCount"},
    {0x5102, u"GlobalPalette"},
    {0x5103, u"IndexBackground"},
    {0x5104, u"IndexTransparent"},
    {0x5110, u"PixelUnits"},
    {0x5111, u"PixelsPerUnitX"},
    {0x5112, u"PixelsPerUnitY"},
    {0x5113, u"PaletteHistogram"},
    {0x828D, u"CFA Repeat Pattern Dim"},
    {0x828E, u"CFA pattern"},
    {0x828F, u"Battery Level"},
    {0x8298, u"Copyright"},
    {0x830E, u"Pixel scale"},
    {0x83BB, u"IPTC-NAA"},
    {0x8480, u"Intergraph matrix"},
    {0x8482, u"Model tie point"},
    {0x8546, u"SEM info"},
    {0x85D8, u"Model transform"},
    {0x8649, u"Photoshop image resources (PSIR)"},
    {0x8769, u"Exif IFD"},
    {0x8773, u"ICC profile"},
    {0x87AF, u"GeoTiff directory"},
    {0x87B0, u"GeoTiff double params"},
    {0x87B1, u"GeoTiff ASCII params"},
    {0x8825, u"GPS IFD"},
    {0x8829, u"Interlace"},
    {0x882A, u"Time Zone Offset"},
    {0x882B, u"Self Timer Mode"},
    {0x9003, u"Date Time Original"},
    {0x920B, u"Flash Energy"},
    {0x920C, u"Spatial Frequency Response"},
    {0x920D, u"Noise"},
    {0x920E, u"Focal plane X resolution"},
    {0x920F, u"Focal plane Y resolution"},
    {0x9210, u"Focal plane resolutionUnit"},
    {0x9211, u"Image Number"},
    {0x9212, u"Security Classification"},
    {0x9213, u"Image History"},
    {0x9214, u"Subject location"},
    {0x9215, u"Exposure index"},
    {0x9216, u"TIFF/EP Standard ID"},
    {0x9217, u"Sensing method"},
    {0x935C, u"Photoshop image source data"},
    {0x9C9B, u"Title (Windows Explorer)"},
    {0x9C9C, u"Comment (Windows Explorer)"},
    {0x9C9D, u"Author (Windows Explorer)"},
    {0x9C9E, u"Keywords (Windows Explorer)"},
    {0x9C9F, u"Subject (Windows Explorer)"},
    {0xA480, u"GDAL metadata"},
    {0xA481, u"GDAL no data"},
    {0xC44F, u"Annotations"},
    {0xC4A5, u"Print IM"},
    {0xC612, u"DNG Version"},
    {0xC613, u"DNG Backward Version"},
    {0xC614, u"Unique Camera Model"},
    {0xC615, u"Localized Camera Model"},
    {0xC616, u"CFA Plane Color"},
    {0xC617, u"CFA Layout"},
    {0xC618, u"Linearization Table"},
    {0xC619, u"Black Level Repeat Dim"},
    {0xC61A, u"Black Level"},
    {0xC61B, u"Black Level Delta H"},
    {0xC61C, u"Black Level Delta V"},
    {0xC61D, u"White Level"},
    {0xC61E, u"Default Scale"},
    {0xC634, u"Manufacturer notes"},
    {0xC635, u"Manufacturer notes safety"},
    {0xC65A, u"Calibration illuminant 1"},
    {0xC65B, u"Calibration illuminant 2"},
    {0xC691, u"Current ICC profile"},
    {0xCD49, u"Distance (JXL)"},
    {0xCD4A, u"Effort (JXL)"},
    {0xCD4B, u"Decode speed (JXL)"},
    {0xCEA1, u"SEAL"},
};

// Some numbers here also occur in Tiff_Tag_Names with other wording, so the result depends on the
// directory: 0x9214 is "Subject area" here and "Subject location" there. Merging the two tables
// would lose that difference.
constexpr Exif_Tag_Row Exif_Tag_Names[] = {
    {0x829A, u"Exposure time"},
    {0x829D, u"F number"},
    {0x8822, u"Exposure program"},
    {0x8824, u"Spectral sensitivity"},
    {0x8827, u"Photographic sensitivity"},
    {0x8828, u"Optoelectric coefficient"},
    {0x882A, u"Time zone offset"},
    {0x882B, u"Self timer mode"},
    {0x8830, u"Sensitivity type"},
    {0x8831, u"Standard output sensitivity"},
    {0x8832, u"Recommended exposure index"},
    {0x8833, u"ISOSpeed"},
    {0x8834, u"ISOSpeed latitude yyy"},
    {0x8835, u"ISOSpeed Latitude zzz"},
    {0x9000, u"Exif Version"},
    {0x9003, u"Date and time original"},
    {0x9004, u"Date and time digitized"},
    {0x9009, u"GooglePlusUploadCode"},
    {0x9010, u"Date and time offset file"},
    {0x9011, u"Date and time offset original"},
    {0x9012, u"Date and time offset digitized"},
    {0x9101, u"Meaning of each component"},
    {0x9102, u"Image compression mode"},
    {0x9201, u"Shutter speed"},
    {0x9202, u"Aperture"},
    {0x9203, u"Brightness"},
    {0x9204, u"Exposure bias"},
    {0x9205, u"Maximum lens aperture"},
    {0x9206, u"Subject distance"},
    {0x9207, u"Metering mode"},
    {0x9208, u"Light source"},
    {0x9209, u"Flash"},
    {0x920A, u"Lens focal length"},
    {0x9211, u"Image number"},
    {0x9212, u"Security classification"},
    {0x9213, u"Image history"},
    {0x9214, u"Subject area"},
    {0x927C, u"Manufacturer notes"},
    {0x9286, u"User comments"},
    {0x9290, u"Date and time subseconds file"},
    {0x9291, u"Date and time subseconds original"},
    {0x9292, u"Date and time subseconds digitized"},
    {0x9400, u"Ambient temperature"},
    {0x9401, u"Humidity"},
    {0x9402, u"Pressure"},
    {0x9403, u"Water depth"},
    {0x9404, u"Acceleration"},
    {0x9405, u"Camera elevation angle"},
    {0x9999, u"Settings (Xiaomi)"},
    {0x9A00, u"Model (Xiaomi)"},
    {0xA000, u"Flashpix version"},
    {0xA001, u"Colorspace"},
    {0xA002, u"Image width"},
    {0xA003, u"Image height"},
    {0xA004, u"Related sound file"},
    {0xA005, u"Interoperability IFD"},
    {0xA20B, u"Flash energy"},
    {0xA20C, u"Spatial Frequency Response"},
    {0xA20E, u"Focal plane X resolution"},
    {0xA20F, u"Focal plane Y resolution"},
    {0xA210, u"Focal plane resolutionUnit"},
    {0xA214, u"Subject location"},
    {0xA215, u"Exposure index"},
    {0xA217, u"Sensing method"},
    {0xA300, u"File source"},
    {0xA301, u"Scene type"},
    {0xA302, u"CFA pattern"},
    {0xA401, u"Custom image processing"},
    {0xA402, u"Exposure mode"},
    {0xA403, u"White balance"},
    {0xA404, u"Digital zoom ratio"},
    {0xA405, u"Focal length in 35mm film"},
    {0xA406, u"Scene capture type"},
    {0xA407, u"Gain control"},
    {0xA408, u"Contrast"},
    {0xA409, u"Saturation"},
    {0xA40A, u"Sharpness"},
    {0xA40C, u"Subject distance range"},
    {0xA420, u"Unique image ID"},
    {0xA430, u"Camera owner name"},
    {0xA431, u"Body serial number"},
    {0xA432, u"Lens specification"},
    {0xA433, u"Lens manufacturer"},
    {0xA434, u"Lens model"},
    {0xA435, u"Lens serial number"},
    {0xA436, u"Title"},
    {0xA437, u"Photographer"},
    {0xA438, u"Editor"},
    {0xA439, u"Camera firmware"},
    {0xA43A, u"RAW developing software"},
    {0xA43B, u"Editing software"},
    {0xA43C, u"Metadata editing software"},
    {0xA460, u"Composite image"},
    {0xA461, u"Composite image count"},
    {0xA500, u"Gamma"},
    {0xEA1C, u"Padding"},
    {0xEA1D, u"Offset schema (Microsoft)"},
    {0xFDE8, u"Owner name (Adobe)"},
    {0xFDE9, u"Serial number (Adobe)"},
    {0xFDEA, u"Lens (Adobe)"},
    {0xFE4C, u"Raw file (Adobe)"},
    {0xFE4D, u"Converter (Adobe)"},
    {0xFE4E, u"White balance 2 (Adobe)"},
    {0xFE51, u"Exposure (Adobe)"},
    {0xFE52, u"Shadows (Adobe)"},
    {0xFE53, u"Brightness (Adobe)"},
    {0xFE54, u"Contrast (Adobe)"},
    {0xFE55, u"Saturation (Adobe)"},
    {0xFE56, u"Sharpness (Adobe)"},
    {0xFE57, u"Smoothness (Adobe)"},
    {0xFE58, u"Moire filter (Adobe)"},
};

// GPS numbers start at 0 and collide with those of other directories: 0x000B is "Measurement
// precision" here but "Processing software" in the TIFF table. They can be resolved only together
// with the directory kind.
constexpr Exif_Tag_Row Gps_Tag_Names[] = {
    {0x0000, u"Version"},
    {0x0001, u"North or South Latitude"},
    {0x0002, u"Latitude"},
    {0x0003, u"East or West Longitude"},
    {0x0004, u"Longitude"},
    {0x0005, u"Altitude reference"},
    {0x0006, u"Altitude"},
    {0x0007, u"Time (atomic clock)"},
    {0x0008, u"satellites used for measurement"},
    {0x0009, u"Receiver status"},
    {0x000A, u"Measurement mode"},
    {0x000B, u"Measurement precision"},
    {0x000C, u"Speed unit"},
    {0x000D, u"Speed of GPS receiver"},
    {0x000E, u"Reference for direction of movement"},
    {0x000F, u"Direction of movement"},
    {0x0010, u"Reference for direction of image"},
    {0x0011, u"Direction of image"},
    {0x0012, u"Geodetic survey data used"},
    {0x0013, u"Reference for latitude of destination"},
    {0x0014, u"Latitude of destination"},
    {0x0015, u"Reference for longitude of destination"},
    {0x0016, u"Longitude of destination"},
    {0x0017, u"Reference for bearing of destination"},
    {0x0018, u"Bearing of destination"},
    {0x0019, u"Reference for distance to destination"},
    {0x001A, u"Distance to destination"},
    {0x001B, u"Name of processing method"},
    {0x001C, u"Name of area"},
    {0x001D, u"Date"},
    {0x001E, u"Differential correction"},
    {0x001F, u"Horizontal positioning error"},
};

// A short list with gaps: between 0x0002 and 0x1000 nothing is named, so a tag such as 0x0003 is
// shown as "0003".
constexpr Exif_Tag_Row Interop_Tag_Names[] = {
    {0x0001, u"Interoperability Index"}, {0x0002, u"Interoperability Version"}, {0x1000, u"Related Image File Format"},
    {0x1001, u"Related Image Width"},    {0x1002, u"Related Image Height"},
};

// Numbers left out of this list still produce a name, because Get_Exif_Tag_Name falls back to
// hexadecimal: 0x0002 is shown as "0002". Tags 0x0014 and 0x002E also have value texts in
// Get_Exif_Value_Trace_Text.
constexpr Exif_Tag_Row Apple_Tag_Names[] = {
    {0x0001, u"Maker Note Version"},
    {0x0003, u"Run Time"},
    {0x0004, u"AE Stable"},
    {0x0005, u"AE Target"},
    {0x0006, u"AE Average"},
    {0x0007, u"AF Stable"},
    {0x0008, u"Acceleration Vector"},
    {0x000A, u"HDR Image Type"},
    {0x000B, u"Burst UUID"},
    {0x000C, u"Focus Distance Range"},
    {0x000F, u"OIS Mode"},
    {0x0011, u"Content Identifier"},
    {0x0014, u"Image Capture Type"},
    {0x0015, u"Image Unique ID"},
    {0x0017, u"Live Photo Video Index"},
    {0x001A, u"Quality Hint"},
    {0x001D, u"Luminance Noise Amplitude"},
    {0x001F, u"Photos App Feature Flags"},
    {0x0021, u"HDR Headroom"},
    {0x0023, u"AF Performance"},
    {0x0027, u"Signal to Noise Ratio"},
    {0x002B, u"Photo Identifier"},
    {0x002D, u"Color Temperature"},
    {0x002E, u"Camera Type"},
    {0x002F, u"Focus Position"},
    {0x0030, u"HDR Gain"},
    {0x0038, u"AF Measured Depth"},
    {0x003D, u"AF Confidence"},
    {0x0040, u"Semantic Style"},
    {0x0041, u"Semantic Style Rendering Version"},
    {0x0042, u"Semantic Style Preset"},
};

// Tags 0x001B, 0x001E and 0x0022 also have their values translated in Get_Exif_Value_Trace_Text,
// which repeats the numbers as literals. A change to one of them has to be made in both places.
constexpr Exif_Tag_Row Nikon_Tag_Names[] = {
    {0x0001, u"Maker Note Version"},
    {0x0002, u"ISO"},
    {0x0003, u"Color Mode"},
    {0x0004, u"Quality"},
    {0x0005, u"White Balance"},
    {0x0006, u"Sharpness"},
    {0x0007, u"Focus Mode"},
    {0x0008, u"Flash Setting"},
    {0x0009, u"Flash Type"},
    {0x000B, u"White Balance Fine Tune"},
    {0x000C, u"White Balance Red/Blue Levels"},
    {0x000D, u"Program Shift"},
    {0x000E, u"Exposure Difference"},
    {0x000F, u"ISO Selection"},
    {0x0010, u"Data Dump"},
    {0x0011, u"Preview IFD"},
    {0x0012, u"Flash Exposure Compensation"},
    {0x0013, u"ISO Setting"},
    {0x0014, u"Color Balance A"},
    {0x0016, u"Image Boundary"},
    {0x0017, u"External Flash Exposure Compensation"},
    {0x0018, u"Flash Exposure Bracket Value"},
    {0x0019, u"Exposure Bracket Value"},
    {0x001A, u"Image Processing"},
    {0x001B, u"Crop HiSpeed"},
    {0x001C, u"Exposure Tuning"},
    {0x001D, u"Serial Number"},
    {0x001E, u"Color Space"},
    {0x001F, u"Vibration Reduction Info"},
    {0x0020, u"Image Authentication"},
    {0x0021, u"Face Detect"},
    {0x0022, u"Active D-Lighting"},
    {0x0023, u"Picture Control Data"},
    {0x0024, u"World Time"},
    {0x0025, u"ISO Info"},
    {0x002A, u"Vignette Control"},
    {0x002B, u"Distortion Info"},
    {0x002C, u"Unknown Info"},
};

// Quality (0x0102) and White Balance (0x0115) have value texts as well. Note that 0x0112 is a
// white balance adjustment in this directory, whereas the TIFF table uses the same number for the
// orientation.
constexpr Exif_Tag_Row Sony_Tag_Names[] = {
    {0x0010, u"Camera Info"},         {0x0020, u"Focus Info"},    {0x0102, u"Quality"},
    {0x0104, u"Flash Exposure Comp"}, {0x0105, u"Teleconverter"}, {0x0112, u"White Balance Fine Tune"},
    {0x0114, u"Camera Settings"},     {0x0115, u"White Balance"}, {0x0116, u"Extra Info"},
    {0x2001, u"Preview Image"},
};

// Gives names to tags only; Get_Exif_Value_Trace_Text has no case for this directory, so its
// values yield an empty text.
constexpr Exif_Tag_Row Canon_Tag_Names[] = {
    {0x0001, u"Canon Camera Settings"}, {0x0002, u"Canon Focal Length"}, {0x0004, u"Canon Shot Info"},
    {0x0005, u"Canon Panorama"},        {0x0006, u"Canon Image Type"},   {0x0007, u"Canon Firmware Version"},
    {0x0008, u"File Number"},           {0x0009, u"Owner Name"},
};

// Tags of the Multi-Picture Format index and of its individual images share this one table, since
// both are looked up under the same directory kind.
constexpr Exif_Tag_Row Mpf_Tag_Names[] = {
    {0xB000, u"MP Format Version Number"},
    {0xB001, u"Number of Images"},
    {0xB002, u"MP Entry"},
    {0xB003, u"Individual Image Unique ID list"},
    {0xB004, u"Total Number of Captured Frames"},
    {0xB000, u"MP Format Version"},
    {0xB101, u"MP Individual Image Number"},
    {0xB201, u"Panorama Scanning Orientation"},
    {0xB202, u"Panorama Horizontal Overlap"},
    {0xB203, u"Panorama Vertical Overlap"},
    {0xB204, u"Base Viewpoint Number"},
    {0xB205, u"Convergence Angle"},
    {0xB206, u"Baseline Length"},
    {0xB207, u"Divergence Angle"},
    {0xB208, u"Horizontal Axis Distance"},
    {0xB209, u"Vertical Axis Distance"},
    {0xB20A, u"Collimation Axis Distance"},
    {0xB20B, u"Yaw Angle"},
    {0xB20C, u"Pitch Angle"},
    {0xB20D, u"Roll Angle"},
};

// Describes one directory kind: which tag table applies and what the directory is called. Rows is
// borrowed from a static table and Count is its length, so the two must always be set together.
// Rows may be null when Count is 0.
struct Exif_Directory_Row {
    const Exif_Tag_Row* Rows;
    std::size_t Count;
    const char16_t* Name;
};

// Expands to the two initialisers Rows and Count, so the length cannot drift from the table it
// belongs to. The argument must be a real array, because std::size does not accept a bare pointer.
#define EXIF_TABLE(table) table, std::size(table)
// The position of a row is the directory kind, counted from 0: row 0 is the primary image, row 6
// is Exif and row 7 is GPS. The order therefore has to agree with the Exif_Kind_ constants, and
// inserting a row in the middle would shift the names of all later kinds. Several kinds share the
// TIFF table and differ just in their title. The two image rows have no tags: their Count of 0
// keeps the null pointer from being read.
const Exif_Directory_Row Exif_Directories[] = {
    {EXIF_TABLE(Tiff_Tag_Names), u"IFD0 (primary image)"},
    {EXIF_TABLE(Tiff_Tag_Names), u"Sub IFD"},
    {EXIF_TABLE(Tiff_Tag_Names), u"Sub IFD 2"},
    {EXIF_TABLE(Tiff_Tag_Names), u"Sub IFD 3"},
    {EXIF_TABLE(Tiff_Tag_Names), u"IFD2"},
    {EXIF_TABLE(Tiff_Tag_Names), u"IFD1 (thumbnail)"},
    {EXIF_TABLE(Exif_Tag_Names), u"Exif"},
    {EXIF_TABLE(Gps_Tag_Names), u"GPS"},
    {EXIF_TABLE(Interop_Tag_Names), u"Interoperability"},
    {EXIF_TABLE(Apple_Tag_Names), u"Apple Makernote"},
    {EXIF_TABLE(Nikon_Tag_Names), u"Nikon Makernote"},
    {EXIF_TABLE(Tiff_Tag_Names), u"Nikon Makernote Preview Image"},
    {EXIF_TABLE(Sony_Tag_Names), u"Sony Makernote"},
    {EXIF_TABLE(Canon_Tag_Names), u"Canon Makernote"},
    {EXIF_TABLE(Mpf_Tag_Names), u"MPF"},
    {nullptr, 0, u""}, // thumbnail image
    {nullptr, 0, u""}, // Nikon preview image
    {EXIF_TABLE(Tiff_Tag_Names), u"Page"},
};
#undef EXIF_TABLE

// Scans the half-open range from begin to end and returns the text of the first row whose value
// matches. A linear search lets the tables have gaps and needs no sorting.
const char* Find_Value(const Exif_Value_Row* begin, const Exif_Value_Row* end, std::uint32_t value) {
    for (const Exif_Value_Row* row = begin; row != end; ++row)
        if (row->Value == value) return row->Text;
    // A miss gives an empty string rather than null. Callers depend on this, because
    // Get_Exif_Value_Trace_Text converts the result to std::string, which must not be built from a
    // null pointer.
    return "";
}

// Takes the table by reference so that its length N is deduced and callers need not pass an end
// pointer. The call inside has three arguments and so resolves to the range version above, not to
// this template again.
template <std::size_t N> const char* Find_Value(const Exif_Value_Row (&table)[N], std::uint32_t value) {
    return Find_Value(table, table + N, value);
}

// Codes from 10 upwards are not listed and give an empty text.
constexpr Exif_Value_Row Exposure_Programs[] = {
    {0, "Not Defined"},
    {1, "Manual"},
    {2, "Program AE"},
    {3, "Aperture-priority AE"},
    {4, "Shutter speed priority AE"},
    {5, "Creative (Slow speed)"},
    {6, "Action (High speed)"},
    {7, "Portrait"},
    {8, "Landscape"},
    {9, "Bulb"},
};

// The codes are not consecutive: 2, 4 and 6 have no row and give an empty text. The entry 0xFFFF
// is a 16-bit value, which is why Get_Exif_Value_Trace_Text cuts the number to 16 bits before
// searching here.
constexpr Exif_Value_Row Levels[] = {
    {0, "Off"},          {1, "Low"},          {3, "Normal"},        {5, "High"},          {7, "Extra High"},
    {8, "Extra High 1"}, {9, "Extra High 2"}, {10, "Extra High 3"}, {11, "Extra High 4"}, {0xFFFF, "Auto"},
};

// Zero is a real setting here, "RAW", so a caller must not treat a value of 0 as absent.
constexpr Exif_Value_Row Sony_Qualities[] = {
    {0, "RAW"},
    {1, "Super Fine"},
    {2, "Fine"},
    {3, "Standard"},
    {4, "Economy"},
    {5, "Extra Fine"},
    {6, "RAW + JPEG/HEIF"},
    {7, "Compressed RAW"},
    {8, "Compressed RAW + JPEG"},
    {9, "Light"},
};

// Apart from 0 and 1 the codes go up in steps of 0x10, and just the exact values match: 0x10 is
// "Daylight" while 0x11 gives an empty text.
constexpr Exif_Value_Row Sony_White_Balances[] = {
    {0, "Auto"},        {1, "Color Temperature/Color Filter"},
    {0x10, "Daylight"}, {0x20, "Cloudy"},
    {0x30, "Shade"},    {0x40, "Tungsten"},
    {0x50, "Flash"},    {0x60, "Fluorescent"},
    {0x70, "Custom"},   {0x80, "Underwater"},
};

// Codes run from 1 to 8. Zero is not a valid orientation and gives an empty text, as does anything
// above 8.
constexpr Exif_Value_Row Orientations[] = {
    {1, "Horizontal (normal)"},
    {2, "Mirror horizontal"},
    {3, "Rotate 180"},
    {4, "Mirror vertical"},
    {5, "Mirror horizontal and rotate 270 CW"},
    {6, "Rotate 90 CW"},
    {7, "Mirror horizontal and rotate 90 CW"},
    {8, "Rotate 270 CW"},
};

// The numbering jumps from 4 to 9 and from 24 to 255. Values in the gaps give an empty text, which
// differs from code 0, whose text is "Unknown".
constexpr Exif_Value_Row Light_Sources[] = {
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (Incandescent)"},
    {4, "Flash"},
    {9, "Fine Weather"},
    {10, "Cloudy"},
    {11, "Shade"},
    {12, "Daylight Fluorescent"},
    {13, "Day White Fluorescent"},
    {14, "Cool White Fluorescent"},
    {15, "White Fluorescent"},
    {16, "Warm White Fluorescent"},
    {17, "Standard Light A"},
    {18, "Standard Light B"},
    {19, "Standard Light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO Studio Tungsten"},
    {255, "Other"},
};

// The high codes fit in 16 bits and are compared without masking, so the value must arrive
// zero-extended: 0xFFFF matches "Uncalibrated", 0xFFFFFFFF does not.
constexpr Exif_Value_Row Colour_Spaces[] = {
    {1, "sRGB"}, {2, "Adobe RGB"}, {0xFFFD, "Wide Gamut RGB"}, {0xFFFE, "ICC Profile"}, {0xFFFF, "Uncalibrated"},
};

// Code 0 has no row and therefore gives an empty text, not "Not a Composite Image", which is code
// 1.
constexpr Exif_Value_Row Composite_Images[] = {
    {1, "Not a Composite Image"},
    {2, "General Composite Image"},
    {3, "Composite Image Captured While Shooting"},
};

// The code tells both the sign of the altitude and the surface it is measured from: 0 and 1 refer
// to the ellipsoid, 2 and 3 to sea level, and the odd ones mean below.
constexpr Exif_Value_Row Altitude_References[] = {
    {0, "Positive ellipsoidal height (at or above ellipsoidal surface)"},
    {1, "Negative ellipsoidal height (below ellipsoidal surface)"},
    {2, "Positive sea level value (at or above sea level reference)"},
    {3, "Negative sea level value (below sea level reference)"},
};

// Codes 5, 7 and 16 have no row and give an empty text.
constexpr Exif_Value_Row Nikon_Crops[] = {
    {0, "Off"},
    {1, "1.3x Crop"},
    {2, "DX Crop"},
    {3, "5:4 Crop"},
    {4, "3:2 Crop"},
    {6, "16:9 Crop"},
    {8, "2.7x Crop"},
    {9, "DX Movie Crop"},
    {10, "1.3x Movie Crop"},
    {11, "FX Uncropped"},
    {12, "DX Uncropped"},
    {13, "2.8x Movie Crop"},
    {14, "1.4x Movie Crop"},
    {15, "1.5x Movie Crop"},
    {17, "1:1 Crop"},
};

// Kept apart from Colour_Spaces because the two numberings differ: code 4 exists here alone, and
// the 0xFFFD to 0xFFFF codes exist there alone.
constexpr Exif_Value_Row Nikon_Colour_Spaces[] = {{1, "sRGB"}, {2, "Adobe RGB"}, {4, "BT.2100"}};

constexpr Exif_Value_Row Apple_Capture_Types[] = {
    {1, "ProRAW"}, {2, "Portrait"}, {10, "Photo"}, {11, "Manual Focus"}, {12, "Scene"},
};

// Zero is a valid code, "Back Wide Angle", so it must not be taken for a missing value.
constexpr Exif_Value_Row Apple_Camera_Types[] = {{0, "Back Wide Angle"}, {1, "Back Normal"}, {6, "Front"}};

// TIFF 6.0 and the registered private codes of camera makers and imaging libraries.
constexpr Exif_Value_Row Tiff_Compressions[] = {
    {1, "Raw"},
    {2, "CCITT T.4/Group 3 1D Fax"},
    {3, "CCITT T.4/Group 3 Fax"},
    {4, "CCITT T.6/Group 4 Fax"},
    {5, "LZW"},
    {6, "JPEG"},
    {7, "JPEG"},
    {8, "Adobe Deflate"},
    {9, "JBIG B&W"},
    {10, "JBIG Color"},
    {99, "JPEG"},
    {262, "Kodak 262"},
    {32766, "Next"},
    {32767, "Sony ARW"},
    {32769, "Packed RAW"},
    {32770, "Samsung SRW"},
    {32771, "CCIRLEW"},
    {32772, "Samsung SRW 2"},
    {32773, "PackBits"},
    {32809, "Thunderscan"},
    {32867, "Kodak KDC"},
    {32895, "IT8CTPAD"},
    {32896, "IT8LW"},
    {32897, "IT8MP"},
    {32898, "IT8BL"},
    {32908, "PixarFilm"},
    {32909, "PixarLog"},
    {32946, "Deflate"},
    {32947, "DCS"},
    {33003, "Aperio JPEG 2000 YCbCr"},
    {33005, "Aperio JPEG 2000 RGB"},
    {34661, "JBIG"},
    {34676, "SGILog"},
    {34677, "SGILog24"},
    {34712, "JPEG 2000"},
    {34713, "Nikon NEF"},
    {34715, "JBIG2 TIFF FX"},
    {34718, "Microsoft Document Imaging (MDI) Binary Level Codec"},
    {34719, "Microsoft Document Imaging (MDI) Progressive Transform Codec"},
    {34720, "Microsoft Document Imaging (MDI) Vector"},
    {34887, "ESRI Lerc"},
    {34892, "Lossy JPEG"},
    {34925, "LZMA2"},
    {34926, "Zstd"},
    {34927, "WebP"},
    {34933, "PNG"},
    {34934, "JPEG XR"},
    {50000, "Zstd"},
    {50001, "WebP"},
    {50002, "JPEG XL"},
    {52546, "JPEG XL"},
    {65000, "Kodak DCR"},
    {65535, "Pentax PEF"},
};

} // namespace

// Several codes share one text: 6, 7 and 99 all give "JPEG", and 34926 and 50000 both give "Zstd".
// The text is thus for display and cannot be turned back into a code. An unlisted code gives an
// empty string.
const char* Get_Tiff_Compression_Name(std::uint32_t code) {
    return Find_Value(Tiff_Compressions, code);
}

// Returns a pointer to a literal that the caller must not free. An empty name has two meanings:
// the kind is out of range, or it is one of the two rows that stand for an embedded image.
const char16_t* Get_Exif_Directory_Name(std::uint8_t kind) {
    // The kind is unsigned, so testing the upper bound is enough to keep the index within the
    // table.
    return kind < std::size(Exif_Directories) ? Exif_Directories[kind].Name : u"";
}

// Looks the tag up in the table belonging to the directory kind and otherwise formats its number.
// A caller thus gets a usable label for unknown tags, for directories without a table and for
// kinds out of range. Tag 0x0001 becomes "North or South Latitude" for GPS and "Interoperability
// Index" for the interoperability directory.
vosk::WideString Get_Exif_Tag_Name(std::uint8_t kind, std::uint16_t tag) {
    if (kind < std::size(Exif_Directories)) {
        const Exif_Directory_Row& directory = Exif_Directories[kind];
        // The first matching row wins, so within a table the order matters only if a tag is listed
        // more than once. With a Count of 0 the loop body does not run and the null Rows is not
        // touched.
        for (std::size_t k = 0; k < directory.Count; ++k)
            if (directory.Rows[k].Tag == tag) return vosk::WideString(directory.Rows[k].Name);
    }
    // A 16-bit tag needs at most four hexadecimal digits plus the terminating zero, five
    // characters in total, so the output cannot be cut off.
    char text[8];
    // Pads with zeros to four upper-case digits, so tag 0x2C is written as "002C" and lines up
    // with other unknown tags.
    std::snprintf(text, sizeof text, "%04X", tag);
    return vosk::WideString().Decode_Utf8(text);
}

// Gives the size in bytes of one element, not of the whole entry: a caller multiplies it by the
// element count, so three RATIONAL values take 3 * 8 = 24 bytes. The type numbers here must stay
// in step with those in Get_Exif_Type_Name.
std::uint8_t Get_Exif_Type_Size(std::uint16_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 129:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    // A rational is a pair of 32-bit integers, numerator and denominator, hence 8 bytes like a
    // DOUBLE.
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        // Zero marks an unknown type. A caller has to test for it before dividing by the size, and
        // a length computed from it would be 0 whatever the count.
        return 0;
    }
}

// Covers the same type numbers as Get_Exif_Type_Size, so a type with an empty name here is one
// with size 0 there. The result is a literal and is not null.
const char* Get_Exif_Type_Name(std::uint16_t type) {
    switch (type) {
    case 1:
        return "BYTE";
    case 2:
        return "ASCII";
    case 3:
        return "SHORT";
    case 4:
        return "LONG";
    case 5:
        return "RATIONAL";
    case 6:
        return "SBYTE";
    case 7:
        return "UNDEFINED";
    case 8:
        return "SSHORT";
    case 9:
        return "SLONG";
    case 10:
        return "SRATIONAL";
    case 11:
        return "FLOAT";
    case 12:
        return "DOUBLE";
    case 13:
        return "IFD";
    case 129:
        return "UTF-8";
    default:
        return "";
    }
}

// Chooses how many decimals to show for a fraction. During the loop k becomes the number of digits
// needed for a power-of-ten denominator, and small fractions then get extra places so that they
// keep significant digits. The result lies between 0 and 23, since a 64-bit denominator has at
// most 20 digits. A denominator of 0 skips the loop and still yields a count, so the caller must
// handle that division itself.
std::uint8_t Get_Rational_Decimals(std::uint64_t numerator, std::uint64_t denominator) {
    // A whole number needs no decimals. This has to be decided first, because the code below
    // returns at least 1.
    if (denominator == 1) return 0;
    std::uint8_t k = 1;
    // Stops at 10 or below, not at 0, so that an exact power of ten ends as 10 and can be
    // recognised next: 1000 goes to 100 and then 10 with k = 3, while 125 goes to 12 and then 1,
    // also with k = 3.
    while (denominator > 10) {
        denominator /= 10;
        ++k;
    }
    // For a power of ten k decimals show the value exactly: 28/10 gets 1 and is 2.8, 285/100 gets
    // 2 and is 2.85.
    if (denominator == 10) return k;
    // Typical of short exposure times, where the leading decimals are zeros. 1/125 has k = 3 and
    // gets 6 places, 0.008000; 1/60 has k = 2 and gets 5, 0.01667.
    if (numerator == 1) return static_cast<std::uint8_t>(k + 3);
    // The same ratio written with larger numbers keeps its precision: 10/1250 has k = 4 and gets 6
    // places, just as 1/125 does. The next line does this for 100/12500, where k = 5 and the
    // result is again 6.
    if (numerator == 10) return static_cast<std::uint8_t>(k + 2);
    if (numerator == 100) return static_cast<std::uint8_t>(k + 1);
    // Other fractions get at least three decimals: 28/5 has k = 1 and is shown as 5.600, while a
    // denominator of 65536 has k = 5 and gets five.
    return k > 3 ? k : 3;
}

// Returns an empty string, not null, for a code outside the table, and so do the other name
// functions built on Find_Value.
const char* Get_Exif_Exposure_Program_Name(std::uint32_t value) {
    return Find_Value(Exposure_Programs, value);
}

// Decodes the flash bit field into a comma-separated text. Bit 0 tells whether the flash fired,
// bits 1 and 2 hold the strobe return, bits 3 and 4 the mode, bit 5 a missing flash and bit 6
// red-eye reduction. For 0x5F the result is "Auto, Fired, Red-eye reduction, Return detected". The
// mode and the fired state are always present, so the text is not empty even for 0.
std::string Build_Exif_Flash_Text(std::uint32_t value) {
    static const char* const Modes[4] = {"Unknown", "On", "Off", "Auto"};
    // The mask limits the index to 0 to 3, which matches the four entries of Modes whatever the
    // value holds. For 0x19 the shift gives 3, "Auto".
    std::string text = Modes[(value >> 3) & 3];
    text += value & 1 ? ", Fired" : ", Did not fire";
    if (value & 0x20) text += ", No flash function";
    if (value & 0x40) text += ", Red-eye reduction";
    // Strobe return is a two-bit number, not two flags. Just 2 and 3 add text; 0 and 1 are passed
    // over silently, so 0x19, where it is 0, ends after ", Fired".
    const std::uint32_t strobe = (value >> 1) & 3;
    if (strobe == 2) text += ", Return not detected";
    if (strobe == 3) text += ", Return detected";
    return text;
}

// Compares the full 32 bits, so a caller with a wider or sign-extended number has to reduce it to
// 16 bits before "Auto" can match.
const char* Get_Exif_Level_Name(std::uint32_t value) {
    return Find_Value(Levels, value);
}

const char* Get_Exif_Sony_Quality_Name(std::uint32_t value) {
    return Find_Value(Sony_Qualities, value);
}

// Meant for the Sony codes alone; they are not interchangeable with Light_Sources, where 1 is
// "Daylight" and not a colour temperature setting.
const char* Get_Exif_Sony_White_Balance_Name(std::uint32_t value) {
    return Find_Value(Sony_White_Balances, value);
}

// Explains a single numeric value in words. The kind is checked along with the tag because numbers
// repeat between directories: 0x0005 is the altitude reference for GPS but "White Balance" for
// Nikon. An empty result means either that the tag is not handled here or that its value is not
// listed, and the caller cannot tell which. A new tag needs a value table and a line under its
// kind.
std::string Get_Exif_Value_Trace_Text(std::uint8_t kind, std::uint16_t tag, std::uint32_t value) {
    // Handled before the switch because compression applies to a run of kinds, including ones
    // without a case of their own below. The comparison relies on the TIFF-style directories being
    // numbered up to Exif_Kind_Ifd1, so renumbering the kinds would change which directories get
    // this text.
    if ((kind <= Exif_Kind_Ifd1 || kind == Exif_Kind_Page) && tag == 0x0103) return Get_Tiff_Compression_Name(value);
    switch (kind) {
    case Exif_Kind_Ifd0:
    case Exif_Kind_Ifd1:
    case Exif_Kind_Page:
        if (tag == 0x0112) return Find_Value(Orientations, value);
        break;
    case Exif_Kind_Exif:
        if (tag == 0x9208) return Find_Value(Light_Sources, value);
        // The bits that Build_Exif_Flash_Text reads, 0 to 6, lie within the low byte, so the mask
        // discards nothing it uses.
        if (tag == 0x9209) return Build_Exif_Flash_Text(value & 0xFF);
        if (tag == 0xA001) return Find_Value(Colour_Spaces, value);
        if (tag == 0xA460) return Find_Value(Composite_Images, value);
        break;
    case Exif_Kind_Gps:
        if (tag == 0x0005) return Find_Value(Altitude_References, value);
        break;
    case Exif_Kind_Nikon:
        if (tag == 0x001B) return Find_Value(Nikon_Crops, value);
        if (tag == 0x001E) return Find_Value(Nikon_Colour_Spaces, value);
        // Keeps the low 16 bits so that the "Auto" code matches even if the value was
        // sign-extended: 0xFFFFFFFF becomes 0xFFFF.
        if (tag == 0x0022) return Get_Exif_Level_Name(value & 0xFFFF);
        break;
    case Exif_Kind_Sony:
        if (tag == 0x0102) return Get_Exif_Sony_Quality_Name(value);
        if (tag == 0x0115) return Get_Exif_Sony_White_Balance_Name(value);
        break;
    case Exif_Kind_Apple:
        if (tag == 0x0014) return Find_Value(Apple_Capture_Types, value);
        if (tag == 0x002E) return Find_Value(Apple_Camera_Types, value);
        break;
    default:
        break;
    }
    // Reached when the kind has no case or none of its tags matched; an unlisted value of a
    // handled tag has already returned an empty text above.
    return std::string();
}

} // namespace orbicle
