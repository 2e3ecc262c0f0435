// Presentation of audio formats and channel layouts, computed when a field is read and never stored.
//
// Parsers store what the bitstream says: a format ("AAC", "DTS", "AC-3", "MLP FBA" ...), profile items in
// "Format_Profile" ("HE-AAC / LC", "X / MA / Core") and channel layouts as position codes ("FL FR FC LFE BL BR").
// The field queries present them the way users know them: commercial names ("HE-AAC", "DTS-HD Master Audio"),
// feature codes ("LC SBR", "XLL", "JOC") and the 2018 channel names ("L R C LFE Lb Rb").
#pragma once

#include "config/Stream_Kind.h"
#include "framework/Stream_Value_List.h"

#include "WideString.h"
#include "WideStringList.h"

#include <cstdint>

namespace orbicle {

// The presented value of a format field ("Format", "Format/String", "Format/Info", "Format_Commercial",
// "Format_Commercial_IfAny", "Format_Profile", "Format_AdditionalFeatures", and for Audio "Format_Level") of a
// General or Audio stream, from the stream's stored values (indexed by definition row). Sets handled when the
// text is the field's answer; otherwise answers the empty text and leaves handled as it was.
vosk::WideString Build_Highest_Format_Text(StreamKind kind, std::uint64_t field_row,
                                           const Stream_Value_List& stream_values, bool& handled);
// Whether Build_Highest_Format_Text may present the row (one of the format fields above).
bool Is_Highest_Format_Row(StreamKind kind, std::uint64_t field_row);

// A layout of space-separated channel codes in the 2018 naming ("FL FR FC LFE BL BR" gives "L R C LFE Lb Rb");
// AAC, USAC, MPEG-H 3D Audio and DTS-UHD also rename their own codes ("Cb" gives "Bfc").
vosk::WideString Build_ChannelLayout_2018_Text(const vosk::WideString& layout, const vosk::WideString& format);

// The value of an extra field of an Audio stream that carries a layout of object-based audio (the beds, objects
// and alternatives: "BedChannelConfiguration", names ending with " ChannelLayout", "Object3", "Bed1" ...) in the
// 2018 naming, with handled set; any other field's value unchanged, handled left as it was.
vosk::WideString Build_Extra_ChannelLayout_2018_Text(StreamKind kind, const vosk::WideString& name,
                                                     const vosk::WideString& value, const vosk::WideString& format,
                                                     bool& handled);

} // namespace orbicle
