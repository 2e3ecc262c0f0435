#include "parsers/package/dash/File_DashMpd.h"

#include "config/Analysis_Config.h"
#include "parsers/package/Package_Companion.h"
#include "parsers/package/dash/DashMpd_Template.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>

namespace orbicle {

namespace {

using vosk::WideString;

bool Dash_Named(const tinyxml2::XMLElement* element, const char* name) {
    return element->Name() && std::strcmp(element->Name(), name) == 0;
}

WideString Dash_Text(const char* text) {
    WideString value;
    if (text) value.Decode_Utf8(text);
    return value;
}

} // namespace

File_DashMpd::File_DashMpd() {
    Parser_Label = "DashMpd";
    Stream_Id_Widths[0] = 16;
    Stream_Id_Formats[0] = 99;
    Pause_After_References = true;
}

bool File_DashMpd::Test_File_Header() {
    // The root is looked at before the document is held and parsed: any other document is refused at its start.
    vosk::Xml_Root look;
    if (!Look_Xml_Root(look)) return false;
    const std::string_view ns = look.Default_Namespace;
    if (look.Name != "MPD" || !look.Has_Default_Namespace ||
        (ns != "urn:mpeg:DASH:schema:MPD:2011" && ns != "urn:mpeg:dash:schema:mpd:2011" &&
         ns != "urn:3GPP:ns:PSS:AdaptiveHTTPStreamingMPD:2009")) {
        Reject_Parser("DashMpd");
        return false;
    }
    tinyxml2::XMLDocument document;
    if (!Load_Xml_Buffer(document)) return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        Reject_Parser("DashMpd");
        return false;
    }
    Accept_Parser("DashMpd");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DASH MPD");
    if (Per_File_Config) Per_File_Config->Set_File_Id_OnlyRoot(false);
    Create_Resolver(this, Per_File_Config);
    Directory = vosk::Get_Path_Directory(Source_Name);
    // A manifest named by another document keeps that document's package root.
    Resolver->Package_Folder = Manifest_Package_Root(*this);

    // The presentation's length is its Period's when it has only one.
    std::uint64_t periods = 0;
    for (const tinyxml2::XMLElement* period = root->FirstChildElement("Period"); period && periods < 2;
         period = period->NextSiblingElement("Period"))
        ++periods;
    if (periods == 1) Presentation_Seconds = DashMpd_Duration_Seconds(root->Attribute("mediaPresentationDuration"));
    for (const tinyxml2::XMLElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Dash_Named(child, "BaseURL")) {
            if (Base_Url.empty()) Base_Url = Dash_Text(child->GetText());
        } else if (Dash_Named(child, "Period")) {
            Read_Period(child);
        }
    }

    // The whole document is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    return true;
}

void File_DashMpd::Read_Period(const tinyxml2::XMLElement* period) {
    const double period_seconds = DashMpd_Duration_Seconds(period->Attribute("duration"));
    Period_Seconds = period_seconds > 0 ? period_seconds : Presentation_Seconds;
    for (const tinyxml2::XMLElement* child = period->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (Dash_Named(child, "AdaptationSet"))
            Read_AdaptationSet(child);
        else if (Dash_Named(child, "Representation"))
            Read_3gpp_Representation(child);
    }
}

void File_DashMpd::Read_AdaptationSet(const tinyxml2::XMLElement* adaptation_set) {
    DashMpd_Template record(Base_Url, Directory);
    record.Characters_Left = &Characters_Left;
    record.Probe_Allowed = Source_Name.find(u"://") == WideString::npos;
    record.Presentation_Seconds = Period_Seconds;
    record.Read_AdaptationSet_Attributes(adaptation_set);
    for (const tinyxml2::XMLElement* child = adaptation_set->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (Dash_Named(child, "SegmentTemplate")) {
            record.Read_SegmentTemplate_Attributes(child);
            record.Read_SegmentTimeline(child);
        } else if (Dash_Named(child, "Representation")) {
            Read_Representation(child, record);
        }
    }
}

void File_DashMpd::Read_Representation(const tinyxml2::XMLElement* representation,
                                       const DashMpd_Template& adaptation_set) {
    // Past the resolver's bound a reference is only counted (the resolver reports it once); its names are not made.
    if (Resolver->Count_Sources() >= File__References_Resolver::Max_Sources) {
        Resolver->Add_Source(std::make_unique<Referenced_Source>());
        return;
    }
    const std::unique_ptr<DashMpd_Template> record = DashMpd_Template::Clone_For_Representation(adaptation_set);
    record->Read_Representation_Attributes(representation);
    for (const tinyxml2::XMLElement* child = representation->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (Dash_Named(child, "BaseURL")) {
            record->Append_Name(Base_Url + Dash_Text(child->GetText()));
        } else if (Dash_Named(child, "SegmentTemplate")) {
            record->Read_SegmentTemplate_Attributes(child);
            // A timeline of the Representation's own replaces the one it inherits.
            if (child->FirstChildElement("SegmentTimeline")) {
                record->Clear_Timeline();
                record->Read_SegmentTimeline(child);
            }
        } else if (Dash_Named(child, "SegmentBase")) {
            for (const tinyxml2::XMLElement* init = child->FirstChildElement("Initialization"); init;
                 init = init->NextSiblingElement("Initialization"))
                if (const char* url = init->Attribute("sourceURL")) record->Append_Name(Base_Url + Dash_Text(url));
        } else if (Dash_Named(child, "SegmentList")) {
            for (const tinyxml2::XMLElement* item = child->FirstChildElement(); item;
                 item = item->NextSiblingElement()) {
                if (Dash_Named(item, "Initialization")) {
                    if (const char* url = item->Attribute("sourceURL"))
                        record->Append_Name(Base_Url + Dash_Text(url));
                } else if (Dash_Named(item, "SegmentURL")) {
                    const char* media = item->Attribute("media");
                    const char* range = item->Attribute("mediaRange");
                    // A file cut into byte ranges is listed once, at its first range.
                    if (media && (!range || std::strncmp(range, "0-", 2) == 0))
                        record->Append_Name(Base_Url + Dash_Text(media));
                }
            }
        }
    }
    record->Expand_Segment_Names();
    Hand_Over(*record);
}

void File_DashMpd::Read_3gpp_Representation(const tinyxml2::XMLElement* representation) {
    DashMpd_Template record(Base_Url, Directory);
    record.Characters_Left = &Characters_Left;
    record.Read_AdaptationSet_Attributes(representation);
    bool seen = false;
    for (const tinyxml2::XMLElement* info = representation->FirstChildElement("SegmentInfo"); info;
         info = info->NextSiblingElement("SegmentInfo")) {
        seen = true;
        for (const tinyxml2::XMLElement* item = info->FirstChildElement(); item; item = item->NextSiblingElement())
            if (Dash_Named(item, "InitialisationSegmentURL") || Dash_Named(item, "Url"))
                if (const char* url = item->Attribute("sourceURL")) record.Append_Name(Base_Url + Dash_Text(url));
    }
    if (seen) Hand_Over(record);
}

void File_DashMpd::Hand_Over(DashMpd_Template& record) {
    if (record.Names_Dropped && !Names_Dropped_Reported) {
        Names_Dropped_Reported = true;
        Add_Conformance_Message("References", "More than 1048576 file names in a reference, the rest is ignored", 1,
                                StreamKind::General, 0);
    }
    Resolver->Add_Source(std::move(record.Source));
}

void File_DashMpd::Conclude_Streams() {
    Open_Referenced_Sources();
}

std::int64_t File_DashMpd::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

} // namespace orbicle
