// Templates of the "Summary" output, one row per stream kind: kind name;template. The templates are written in
// the template language of the library's text outputs (field references between "%", optional groups between
// "[" and "]").
#include "config/Language_Tables_Data.h"

namespace orbicle {

// Each row is one line whose first semicolon ends the kind name; the templates hold no other
// semicolon or line break. The raw literal keeps every backslash as written: inside the arguments
// of $if, literal parentheses are written "\(" and "\)", unlike in the square-bracket groups,
// where they stand bare. Separators sit in the group of the value they belong to, so they go when
// that value is absent: width 1920 and height 1080 give "1920*1080", as the star belongs to the
// width's group. In the chapters row the total stands outside any group, so a total of 12 with
// nothing else known gives "12 chapters".
const char Summary_Templates_Text[] =
    R"TBL(General;[%Format/String%][ (%Format_Profile%)][ (%Format_Commercial_IfAny%)]$if(%Format/String%,$: $)%FileSize/String%[, %Duration/String%]$if(%ConformanceErrors%, \(%ConformanceErrors% conformance errors\))$if(%ConformanceWarnings%, \(%ConformanceWarnings% conformance warnings\))
Video;[%Language/String%, ][%BitRate/String%$if(%BitRate_Nominal/String%, \(%BitRate_Nominal/String%\)), ][%Width%*][%Height%][ (%DisplayAspectRatio/String%), ][$at$ %FrameRate/String%, ][%Format/String%][ (%CodecID/Hint%)][ (%Standard%)]$if(%MuxingMode%, \(%MuxingMode%\))$if(%Format_Version%, \(%Format_Version%\))$if(%Format_Profile%, \(%Format_Profile%\))$if(%Format_Settings%, \(%Format_Settings%\))[ (%Format_Commercial_IfAny%)][, %HDR_Format_Commercial%]$if(%ConformanceErrors%, \(%ConformanceErrors% conformance errors\))$if(%ConformanceWarnings%, \(%ConformanceWarnings% conformance warnings\))
Audio;[%Language/String%, ][%BitRate/String%$if(%BitRate_Nominal/String%, \(%BitRate_Nominal/String%\)), ][%SamplingRate/String%, ][%BitDepth/String%, ][%Channel(s)_Original/String%  / ][%Channel(s)/String%, ][%Format/String%][ (%CodecID/Hint%)]$if(%MuxingMode%, \(%MuxingMode%\))$if(%Format_Version%, \(%Format_Version%\))$if(%Format_Profile%, \(%Format_Profile%\))$if(%Format_Settings%, \(%Format_Settings%\))[ (%Format_Commercial_IfAny%)][, %NumberOfProgrammes% programmes][, %NumberOfObjects% objects][, %NumberOfPresentations% presentations][, %NumberOfSubstreams% substreams][ (%AdmProfile_Format% ADM profile)]$if(%ConformanceErrors%, \(%ConformanceErrors% conformance errors\))$if(%ConformanceWarnings%, \(%ConformanceWarnings% conformance warnings\))
Text;[%Language/String%, ][%Format/String%][ (%Format_Commercial_IfAny%)]$if(%MuxingMode%, \(%MuxingMode%\))$if(%ConformanceErrors%, \(%ConformanceErrors% conformance errors\))$if(%ConformanceWarnings%, \(%ConformanceWarnings% conformance warnings\))
Image;[%Language/String%, ][%Width%*][%Height%][ (%DisplayAspectRatio/String%)][, %Format/String%]$if(%ConformanceErrors%, \(%ConformanceErrors% conformance errors\))$if(%ConformanceWarnings%, \(%ConformanceWarnings% conformance warnings\))
Chapters;[%Language/String%, ]%Total% chapters[, %Format/String%][ (%Format_Commercial_IfAny%)]$if(%ConformanceErrors%, \(%ConformanceErrors% conformance errors\))$if(%ConformanceWarnings%, \(%ConformanceWarnings% conformance warnings\))
)TBL";

} // namespace orbicle
