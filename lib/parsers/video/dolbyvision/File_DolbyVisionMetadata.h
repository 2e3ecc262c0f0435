// File_DolbyVisionMetadata: a Dolby Vision metadata document, the XML file of colour-grading and mastering tools
// that describes the content mapping of a programme (roots DolbyLabsMDF, DolbyVisionGlobalDataGSP,
// DolbyVisionIntegratedData, DolbyVisionIntegratedWrapper, DolbyVisionGlobalData, DolbyVisionFrameData). The whole
// document is read in the file-header test: the layout of versions 2 to 5 (one track with global data and shots,
// DolbyVision_Metadata_Xml.cpp) or the Track/Channel layout of version 6 (DolbyVision_Metadata_Tracks.cpp), the
// Dolby Vision summary, the consistency, version and structure checks (DolbyVision_Metadata_Checks.cpp) and the
// schema check (DolbyVision_Metadata_Schema.cpp).
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/video/dolbyvision/DolbyVision_Metadata.h"
#include "parsers/video/dolbyvision/DolbyVision_Schema.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace orbicle {

// ---- Element helpers of the whole family: names are matched on their local name (after the last ":") ----
bool Xml_Local_Name_Is(const tinyxml2::XMLElement* element, const char* name);
const tinyxml2::XMLElement* Xml_First_Child_Named(const tinyxml2::XMLElement* element, const char* name);
const tinyxml2::XMLElement* Xml_Next_Sibling_Named(const tinyxml2::XMLElement* element, const char* name);
// The text without leading and trailing space, tab, CR and LF; null gives an empty text.
std::string Trim_Xml_Text(const char* text);
// The numbers between spaces and commas (runs of separators give no empty piece); a piece that does not read
// gives 0. Tab and line breaks do not separate.
std::vector<double> Parse_Number_List(const char* text);
// The pieces between runs of space, tab, CR and LF.
std::vector<std::string> Split_On_Whitespace(const std::string& text);
// The leading decimal integer as the C library reads it (blanks, a sign, digits); 0 when no digit comes first.
long long Leading_Integer(const char* text);
// True for the major versions 2, 4, 5 and 6.
bool Is_Known_Major_Version(const std::string& version);
// The raw root element of a buffer that does not parse (after a byte-order mark, declarations and comments) has
// the local name DolbyLabsMDF.
bool Root_Is_DolbyLabsMDF(const std::uint8_t* buffer, std::size_t size);
// The text of the root's "Version" child, when it has one, into version.
void Read_Version_Child(const tinyxml2::XMLElement* root, std::string& version);

// The summary's primaries entry of a record in units of 0.00002 (source model 255, explicit primaries; red, green,
// blue and white in 1/32767), and whether the record holds all eight chromaticities.
DolbyVision_Source_Primaries Make_DolbyVision_Primaries_Entry(const Mastering_Display_Values& values);
bool Has_All_DolbyVision_Chromaticities(const Mastering_Display_Values& values);

// The frame ranges of the shots: distinct starts, the lowest start and the highest end.
struct Shot_Range {
    std::set<std::uint64_t> Starts;
    std::uint64_t Lowest_Start = ~std::uint64_t(0);
    std::uint64_t Highest_End = 0;

    void Add_Shot(std::uint64_t start, std::uint64_t duration);
};

class File_DolbyVisionMetadata;

// What the entry hands to the reader of the version-6 tracks.
struct Track_Parse_Context {
    const std::vector<const tinyxml2::XMLElement*>* Tracks;
    File_DolbyVisionMetadata* Parser;
    Shot_Range* Shots;
    DolbyVision_Collected_Metadata* Summary;
    bool Root_Is_Mdf;

    Track_Parse_Context(const std::vector<const tinyxml2::XMLElement*>* tracks, File_DolbyVisionMetadata* parser,
                        Shot_Range* shots, DolbyVision_Collected_Metadata* summary, bool root_is_mdf)
        : Tracks(tracks), Parser(parser), Shots(shots), Summary(summary), Root_Is_Mdf(root_is_mdf) {}
};

class File_DolbyVisionMetadata : public File__Analyze {
public:
    File_DolbyVisionMetadata();

    // Working state of one run of the file-header test.
    struct Run_State {
        DolbyVision_Collected_Metadata Summary;
        Shot_Range Shots;
        std::uint8_t Next_Target_Id = 255;
        bool Shot_Has_Level5 = false;
        bool Some_Shot_Without_Level5 = false;
        double Image_Aspect_Ratio = 0;
    };

    // Records a message in the conformance store (kind 0, flag 1, no extra text); level 0 error, 1 warning.
    void Add_Message(const std::string& field_name, const std::string& text, std::uint8_t level);

    // Layouts of versions 2 to 5.
    void Parse_Output_And_Revision(const tinyxml2::XMLElement* output, const tinyxml2::XMLElement* revision,
                                   const tinyxml2::XMLElement* track, Run_State& run);
    void Parse_Global_Data_Child(const tinyxml2::XMLElement* child, Run_State& run);
    void Parse_Target_Display(const tinyxml2::XMLElement* target, Run_State& run);
    void Parse_Mastering_Display(const tinyxml2::XMLElement* display, Run_State& run);
    void Parse_Shot(const tinyxml2::XMLElement* shot, Run_State& run);
    void Parse_Level_Block(const tinyxml2::XMLElement* block, Run_State& run);

    // Layout of version 6.
    void Parse_Track_List(const Track_Parse_Context& context);
    static void Parse_Gamut(const tinyxml2::XMLElement* gamut, Mastering_Display_Values& values);

    // Checks.
    void Check_Shot_Coverage(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& shots);
    void Check_Track_Consistency(const tinyxml2::XMLElement* root);
    void Check_Version_And_Structure(const tinyxml2::XMLElement* root, const tinyxml2::XMLElement* track,
                                     const std::string& version, bool schema_ran);
    // The schema check; true when it ran (the version is one it knows).
    bool Check_Schema(const tinyxml2::XMLElement* root, const std::string& version);
    void Check_Schema_Element(const tinyxml2::XMLElement* element, const DolbyVision_Schema_Element& rule,
                              std::uint8_t version_bit, std::string& path, Schema_Message_Collector& collector);
    static void Check_Schema_Value(const char* text, const DolbyVision_Value_Type& type,
                                   const tinyxml2::XMLElement* element, const std::string& path,
                                   Schema_Message_Collector& collector);
    static std::string Describe_Value_Type(const DolbyVision_Value_Type& type);
    static void Check_Track_Types(const tinyxml2::XMLElement* root, const std::string& root_path,
                                  Schema_Message_Collector& collector);

    struct Check_List_Separator {
        const bool& Skip;
        const bool& Comma_Expected;
        File_DolbyVisionMetadata& Parser;
        const std::string& Version;
        void operator()(const tinyxml2::XMLElement* element) const;
    };
    struct Collect_Target_Ids {
        std::set<std::string>& Ids;
        const char*& Peak_Text;
        void operator()(const tinyxml2::XMLElement* element) const;
    };

protected:
    bool Test_File_Header() override;
};

} // namespace orbicle
