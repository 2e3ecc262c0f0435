// The built-in schema of Dolby Vision metadata documents (versions 4.0.2, 5.1.0 and 6.0.0): element, attribute and
// value rules as static tables, and the collector that counts each distinct schema problem once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbicle {

// Value kinds: 0 container, 1 empty, 2 text, 3 non-negative integer, 4 integer, 5 boolean, 6 decimal, 7 float,
// 8 date and time, 9 UUID, 10 one of the permitted values, 11 gamut by name, 12 transfer by name.
struct DolbyVision_Value_Type {
    std::uint8_t Kind;
    double Minimum;
    double Maximum;
    std::uint8_t Minimum_Exclusive;
    std::uint8_t List_Minimum;
    std::uint8_t List_Maximum; // 0: not a list
    const char* const* Permitted; // null-ended, kind 10 only
};

struct DolbyVision_Schema_Attribute {
    const char* Name; // null ends an array
    std::uint8_t Required;
    const DolbyVision_Value_Type* Type;
    const char* Fixed;
};

struct DolbyVision_Schema_Element {
    const char* Name; // null ends an array
    std::uint8_t Minimum;
    std::uint8_t Maximum; // 0: unbounded
    std::uint8_t Version_Mask; // 0 every version, 1 version 4.0.2 only, 2 version 5.1.0 only
    const DolbyVision_Value_Type* Content;
    const DolbyVision_Schema_Element* Children;
    const DolbyVision_Schema_Attribute* Attributes;
    std::uint8_t Flags; // 1 content not examined, 2 children in any order, 4 choice
};

// Root tables of versions 4.0.2 and 5.1.0, and of version 6.0.0.
extern const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyLabsMDF[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyVisionGlobalDataGSP[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyVisionFrameData[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V5_DolbyVisionIntegratedData[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyLabsMDF[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyVisionGlobalDataGSP[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyVisionFrameData[];
extern const DolbyVision_Schema_Element DolbyVision_Schema_V6_DolbyVisionIntegratedData[];

// Each distinct problem key once, in the order of first appearance, with its first text and its count. At most
// Maximum_Keys keys are kept; problems under further keys are only counted (a hostile document cannot grow the
// list without bound).
class Schema_Message_Collector {
public:
    static constexpr std::size_t Maximum_Keys = 1024;

    struct Entry {
        std::string Text;
        std::uint64_t Count = 0;
    };

    void Add(const std::string& key, const std::string& text);

    std::vector<std::string> Keys;
    std::map<std::string, Entry> Entries;
    std::uint64_t Not_Listed = 0;
};

// Schema number helpers.
std::string Format_Schema_Number(double value);
bool Parse_Schema_Number(const std::string& text, std::uint8_t kind, double& value);
bool Is_Schema_Date_Time(const std::string& text);

} // namespace orbicle
