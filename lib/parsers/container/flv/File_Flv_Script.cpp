// FLV script data: a name and a value in the AMF0 encoding (numbers, booleans, texts, objects, arrays, dates),
// read recursively under a nesting bound. Well-known properties become stream fields, others General fields of
// their own names; sizes that do not fit the file make the metadata's durations, rates and sizes untrusted.
#include "parsers/container/flv/File_Flv.h"

#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// Reads one script tag as two AMF0 values, a name and then its data, by a recursive descent that
// carries a key downwards and turns leaf values into stream fields or drops them.
// Parse_Script_Data resets the counters and starts the descent; Read_Script_Value switches on the
// type byte and reaches nested values through Read_Nested_Script_Value, which holds the depth
// bound. An end-of-object marker is reported to the enclosing loop through Object_End_Flags, keyed
// by Object_Level. Sizes that contradict the file raise Metadata_Unreliable during the walk, and
// the affected fields are cleared only after it, because properties can come in any order.
constexpr std::uint8_t Maximum_Nesting = 64;
// Keys of nested object properties grow by each level's property name; a longer key names no known property.
constexpr std::size_t Maximum_Key_Size = 1024;

// Indexed directly by the AMF0 type byte. Read_Script_Value turns away types above 17 before it
// looks here, so a new type needs both a row and a higher limit there.
constexpr const char* Type_Names[18] = {"DOUBLE",
                                        "UI8",
                                        "SCRIPTDATASTRING",
                                        "SCRIPTDATAOBJECT[n]",
                                        "SCRIPTDATASTRING defining the MovieClip path",
                                        "Null",
                                        "Undefined",
                                        "UI16",
                                        "SCRIPTDATAVARIABLE[ECMAArrayLength]",
                                        "EndOfObject",
                                        "SCRIPTDATAVARIABLE[n]",
                                        "SCRIPTDATADATE",
                                        "SCRIPTDATALONGSTRING",
                                        "Unsupported",
                                        "Recordset",
                                        "XML",
                                        "TypedObject",
                                        "AMF3 data"};

// Indexed by the AMF3 type code; the reader tests code < 13 first and leaves higher codes without
// a name in the trace.
constexpr const char* Amf3_Names[13] = {"Undefined", "Null",       "Boolean-false", "Boolean-true", "Integer",
                                        "Number",    "String",     "XML",           "Data",         "Array",
                                        "Object",    "XML String", "ByteArray"};

// The comparison is exact, case included, which is why callers list spellings such as haskeyframes
// and hasKeyframes side by side.
bool Is_One_Of(const std::string& key, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (key == name) return true;
    return false;
}

// The text before its first carriage return, then before its first line feed.
vosk::WideString First_Line(vosk::WideString text) {
    // Cutting at the carriage return first also settles CR LF pairs: "a\r\nb" becomes "a" and the
    // second search finds nothing. Text with neither character stays whole.
    std::size_t at = text.find(u'\r');
    if (at != vosk::WideString::npos) text.resize(at);
    at = text.find(u'\n');
    if (at != vosk::WideString::npos) text.resize(at);
    return text;
}

} // namespace

void File_Flv::Parse_Script_Data() {
    Label_Element("Meta");
    // Both counters restart for each tag, so a tag that was cut short inside an object cannot
    // shift the levels of the next one. The depth starts at 1 because the value read below is
    // itself the first level.
    Object_Level = 0;
    Nesting_Depth = 1;
    // The first value is the name of the script data. It is read under an empty key, so its text
    // is consumed but fills no field.
    Read_Script_Value(std::string());
    if (Getter_Bytes_Left() != 0 && Is_Element_Usable()) Read_Script_Value(std::string());
    // Tested after the whole value was read, since a contradicting size may follow the rates and
    // durations it discredits. Width, height and codec properties are kept.
    if (Metadata_Unreliable) {
        Meta_Duration = 0;
        Clear_Field_By_Name(StreamKind::Video, 0, "StreamSize");
        Clear_Field_By_Name(StreamKind::Video, 0, "BitRate");
        Clear_Field_By_Name(StreamKind::Video, 0, "Bits-(Pixel*Frame)");
        Clear_Field_By_Name(StreamKind::Audio, 0, "StreamSize");
        Clear_Field_By_Name(StreamKind::Audio, 0, "BitRate");
        Clear_Field_By_Name(StreamKind::General, 0, "Duration");
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate");
    }
}

// Each container goes through here for its children, so the depth is raised and lowered in pairs.
// It never passes 64, which also keeps the 8-bit Object_Level from wrapping.
void File_Flv::Read_Nested_Script_Value(const std::string& key) {
    if (Nesting_Depth < Maximum_Nesting) {
        ++Nesting_Depth;
        Read_Script_Value(key);
        --Nesting_Depth;
        return;
    }
    Mark_Data_Untrusted("Too many nested elements");
    // Moving to the end of the element leaves no bytes, and that stops the loops of all the
    // enclosing objects and arrays on their next test.
    Element_Read_Offset = Element_Data_Size;
}

void File_Flv::Read_Script_Value(const std::string& raw_key) {
    // Members of an object without a key arrive as "_" plus their name, so one leading underscore
    // is dropped: "_width" is handled as "width". A property whose own name begins with an
    // underscore loses it as well.
    const std::string key = !raw_key.empty() && raw_key[0] == '_' ? raw_key.substr(1) : raw_key;
    const char* name = key.c_str();
    std::uint8_t type = 0;
    Read_UInt8(type, "Type");
    if (!Is_Element_Usable()) return;
    if (type > 17) {
        // The length of an unknown type cannot be worked out, so nothing after it can be located
        // and the rest of the element is passed over.
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    Trace_FieldInfo_Add_Text(Type_Names[type]);

    switch (type) {
    case 0: {
        double value = 0;
        Read_Float64_BE(value, "Value");
        // Noted before the zero test below, because a rate of 0 still counts as written.
        if (Is_Element_Usable() && key == "audiodatarate") Audio_Data_Rate_Written = true;
        // Zero stands for "not known" and fills nothing. The value has been consumed by now, so
        // leaving early does not disturb the position of the next property.
        if (!Is_Element_Usable() || value == 0 || key.empty()) return;
        // An unknown source size becomes 0, which switches off the comparisons with audiosize and
        // videosize below.
        const double file_size = Source_Size == No_Value ? 0 : static_cast<double>(Source_Size);
        if (key == "width") {
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "Width", value, 0, true);
            Video_To_Parse = true;
        } else if (key == "height") {
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "Height", value, 0, true);
            Video_To_Parse = true;
        } else if (key == "duration") {
            // Seconds become milliseconds and are only held in the member here; no Duration field
            // is filled at this point.
            Meta_Duration = value * 1000;
        } else if (key == "audiodatarate") {
            // Data rates are given in thousands of bits per second: 128 is filled as 128000.
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate", value * 1000, 0, true);
        } else if (key == "framerate" || key == "videoframerate") {
            const vosk::WideString existing = Query_Field_By_Name(StreamKind::Video, 0, "FrameRate");
            // A rate of 1000 or more does not displace a plausible one below 1000: with 25 already
            // present, 25000 is ignored. With no earlier rate, 25000 is filled.
            if (!(existing.size() != 0 && existing.Parse_Float64() < 1000 && value >= 1000)) {
                Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", value, 3, true);
                Fill_Field_By_Name(StreamKind::Video, 0, "FrameRate_Mode", u"CFR", true);
            }
            Frame_Rate_Sampled = true;
            // Properties that describe video announce a video stream, whether or not a video tag
            // has been met.
            Video_To_Parse = true;
        } else if (key == "filesize") {
        } else if (key == "audiosize") {
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "StreamSize", value, 0, true);
            // A stream may be as large as the file but not larger. The field is filled first and
            // removed by Parse_Script_Data once the whole value is read.
            if (file_size != 0 && value > file_size) Metadata_Unreliable = true;
        } else if (key == "videosize") {
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "StreamSize", value, 0, true);
            if (file_size != 0 && value > file_size) Metadata_Unreliable = true;
            Video_To_Parse = true;
        } else if (key == "videodatarate") {
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "BitRate", value * 1000, 0, true);
            Video_To_Parse = true;
        } else if (key == "videocodecid") {
            Video_To_Parse = true;
        } else if (key == "audiodelay") {
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Delay", value > 0 ? value * 1000 : value, 0, true);
        } else if (key == "audiosamplerate") {
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "SamplingRate", value, 0, true);
        } else if (key == "audiosamplesize") {
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitDepth", value, 0, true);
        } else if (key == "totalduration") {
            Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", value * 1000, 0, true);
        } else if (key == "totaldatarate") {
            Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", value * 1000, 0, true);
        } else if (key == "totalframes") {
            Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameCount", value, 0, true);
        } else if (key == "bytelength") {
            // Unlike the stream sizes, this one has to equal the source size exactly; a difference
            // in either direction discredits the metadata.
            if (Source_Size != No_Value && value != file_size) Metadata_Unreliable = true;
        } else if (Is_One_Of(key, {"datasize", "lasttimestamp", "lastkeyframetimestamp", "lastkeyframelocation",
                                   "canSeekToEnd", "keyframes_times", "keyframes_filepositions", "aacaot",
                                   "audiochannels", "audiocodecid", "avclevel", "avcprofile", "moovPosition"})) {
        } else {
            // The remaining numbers become General fields under their own names. The empty
            // branches above keep known but unwanted properties from ending up here.
            Fill_Field_By_Name_Float(StreamKind::General, 0, name, value, 3, true);
        }
        return;
    }
    case 1: {
        std::uint8_t value = 0;
        Read_UInt8(value, "Value");
        if (!Is_Element_Usable() || key.empty()) return;
        // These flags are dropped on purpose; other booleans become a General field with Yes or
        // No.
        if (!Is_One_Of(key, {"haskeyframes", "hasKeyframes", "hasVideo", "stereo", "canSeekToEnd", "hasAudio",
                             "hasmetadata", "hasMetadata", "hasCuePoints", "canseekontime"}))
            Fill_Field_By_Name(StreamKind::General, 0, name, value ? u"Yes" : u"No", true);
        return;
    }
    case 2:
    case 4:
    case 12:
    case 15: {
        std::uint32_t size = 0;
        // Types 2 and 4 have a 16-bit length, types 12 and 15 a 32-bit one. Reading the wrong
        // width would misplace everything that follows.
        if (type == 2 || type == 4) {
            std::uint16_t short_size = 0;
            Read_UInt16_BE(short_size, "Value_Size");
            size = short_size;
        } else {
            Read_UInt32_BE(size, "Value_Size");
        }
        if (size == 0) return;
        vosk::WideString value;
        Read_Text_UTF8(size, value, "Value");
        // The key is tested after the read so that a text without a key, such as the script name,
        // is still consumed.
        if (!Is_Element_Usable() || key.empty()) return;
        if (type == 2) {
            // Only the short string is cut to its first line; the long types keep their line
            // breaks.
            value = First_Line(value);
            if (Is_One_Of(key, {"creator", "encoder", "Encoded_With", "Encoded_By"})) {
                Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", value, true);
            } else if (key == "creationdate") {
                const std::string text = value.Encode_Utf8();
                Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date",
                                   vosk::WideString().Format_Date_From_Text(text.c_str(), text.size()), true);
            } else if (key == "metadatacreator") {
                Fill_Field_By_Name(StreamKind::General, 0, "Tagged_Application", value, true);
            } else if (key == "title") {
                Fill_Field_By_Name(StreamKind::General, 0, "Title", value, true);
            } else if (key == "creation_time") {
                value += u" UTC";
                Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", value, true);
            } else if (!Is_One_Of(key, {"sourcedata", "audiocodecid", "videocodecid", "major_brand", "minor_version",
                                        "compatible_brands"})) {
                Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
            }
        } else if (type == 4) {
            if (value != u"unknown") Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
        } else if (key == "creator") {
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", value, true);
        } else if (key == "metadatacreator") {
            Fill_Field_By_Name(StreamKind::General, 0, "Tagged_Application", value, true);
        } else if (key == "creationdate") {
            const std::string text = value.Encode_Utf8();
            Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date",
                               vosk::WideString().Format_Date_From_Text(text.c_str(), text.size()), true);
        } else if (key != "liveXML") {
            Fill_Field_By_Name(StreamKind::General, 0, name, value, true);
        }
        return;
    }
    case 3:
    case 16: {
        // A typed object differs from a plain one only by the class name in front of its
        // properties.
        if (type == 16) {
            std::uint16_t size = 0;
            Read_UInt16_BE(size, "ClassName_Size");
            Skip_Text_UTF8(size, "ClassName");
        }
        // Each object has its own level and flag, so the end of an inner object does not end the
        // outer one.
        const std::uint8_t level = ++Object_Level;
        Object_End_Flags[level] = false;
        while (Getter_Bytes_Left() != 0 && Is_Element_Usable()) {
            std::uint16_t size = 0;
            // The name is peeked before it is read, because the trace element needs it when it is
            // opened. If the bytes left cannot hold it, it stays empty.
            Peek_UInt16_BE(size);
            std::string property;
            if (Getter_Bytes_Left() >= 2u + size)
                property.assign(reinterpret_cast<const char*>(Getter_Position()) + 2, size);
            Push_Element_Named(property.empty() ? "EndOfObject" : property.c_str());
            Read_UInt16_BE(size, "StringLength2");
            Skip_Text_UTF8(size, "StringData2");
            // Nested names are joined with underscores: "times" inside "keyframes" becomes
            // "keyframes_times", which the number branch recognises and drops.
            std::string child = key + "_" + property;
            // A name can have 65535 bytes and each level adds one, so without this cut keys could
            // grow to megabytes.
            if (child.size() > Maximum_Key_Size) child.resize(Maximum_Key_Size);
            Read_Nested_Script_Value(child);
            Pop_Element();
            // An end marker is an empty name followed by type 9. Reading that child sets the flag
            // of the current level, which is this object's again once its children have returned.
            if (Object_End_Flags[level]) break;
        }
        Object_End_Flags.erase(level);
        --Object_Level;
        return;
    }
    case 5:
    case 6:
    case 13:
        return;
    case 7: {
        std::uint16_t value = 0;
        Read_UInt16_BE(value, "Value");
        if (!Is_Element_Usable() || key.empty()) return;
        Fill_Field_By_Name(StreamKind::General, 0, name, vosk::WideString().Format_Int16u(value));
        return;
    }
    case 8: {
        std::uint32_t count32 = 0;
        Read_UInt32_BE(count32, "ECMAArrayLength");
        Trace_FieldInfo_Add_String(std::to_string(count32) + " elements");
        std::uint64_t count = count32;
        // The smallest element takes 3 bytes, two for the name length and one for the type, which
        // limits how many the remaining bytes can hold.
        Clamp_Count_To_Element(count, Getter_Bytes_Left(), 3, "ECMAArrayLength");
        for (std::uint64_t k = 0; k < count && Getter_Bytes_Left() != 0 && Is_Element_Usable(); ++k) {
            std::uint16_t size = 0;
            Peek_UInt16_BE(size);
            std::string element;
            if (Getter_Bytes_Left() >= 2u + size)
                element.assign(reinterpret_cast<const char*>(Getter_Position()) + 2, size);
            Push_Element_Named(element.empty() ? "EndOfObject" : element.c_str());
            Read_UInt16_BE(size, "StringLength");
            Skip_Text_UTF8(size, "StringData");
            // The array's own key is not put in front, so "width" in the top-level array arrives
            // as plain "width".
            Read_Nested_Script_Value(element);
            Pop_Element();
            const auto flag = Object_End_Flags.find(Object_Level);
            if (flag != Object_End_Flags.end() && flag->second) break;
        }
        return;
    }
    case 9:
        Trace_ElementInfo_Add_Text("EndOfObject");
        Object_End_Flags[Object_Level] = true;
        return;
    case 10:
    case 14: {
        std::uint32_t count32 = 0;
        Read_UInt32_BE(count32, "Count");
        std::uint64_t count = count32;
        // Elements have no names here, and the smallest is a lone type byte.
        Clamp_Count_To_Element(count, Getter_Bytes_Left(), 1, "Count");
        for (std::uint64_t k = 0; k < count && Getter_Bytes_Left() != 0 && Is_Element_Usable(); ++k)
            Read_Nested_Script_Value(key);
        return;
    }
    case 11: {
        double milliseconds = 0;
        Read_Float64_BE(milliseconds, "Value");
        Skip_UInt16_BE("Local_Offset_Minutes");
        if (!Is_Element_Usable()) return;
        const double seconds = milliseconds / 1000;
        // Converting a double outside the 32-bit range is undefined, so such values become 0; NaN
        // fails both comparisons and also gives 0. 1500 ms gives 1 second.
        const std::uint32_t whole = seconds > 0 && seconds < 4294967296.0 ? static_cast<std::uint32_t>(seconds) : 0;
        vosk::WideString text;
        text.Format_Date_Seconds1970_Int32u(whole);
        Trace_FieldInfo_Add_WideString(text);
        if (text.empty() || key.empty()) return;
        // Moves the zone from the front to the end: "UTC 2010-01-01 00:00:00" becomes "2010-01-01
        // 00:00:00 UTC".
        const std::size_t utc = text.find(u"UTC ");
        if (utc != vosk::WideString::npos) text.erase(utc, 4);
        text += u" UTC";
        Fill_Field_By_Name(StreamKind::General, 0, key == "metadatadate" ? "Tagged_Date" : name, text, true);
        return;
    }
    case 17: {
        std::uint8_t code = 0;
        Read_UInt8(code, "AMF3 type code");
        if (code < 13) Trace_FieldInfo_Add_Text(Amf3_Names[code]);
        // Codes 0 to 3 are complete in the code byte itself. Higher codes carry data that is not
        // decoded, so the rest of the element is skipped.
        if (code > 3) Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    default:
        return;
    }
}

} // namespace orbicle
