// Fuzz target of the library's reports: the input goes through the registry (an analysis fed its buffers, the
// probe-all parser choosing), or with Flag_Target_2 it describes the streams and fields of an analysis directly;
// then the report is composed in one of the built-in and standard export forms (not the names that repeat one),
// the trailer's choice byte picking it, and in a template cut from the input. Every XML form must parse with tinyxml2
// (the exports binding every namespace prefix) and every JSON form with a strict reader, and the UTF-8 report
// (Get_Report_Text_Utf8) must be the encoded report byte for byte; a report that does not ends the process, so that the
// fuzzer keeps the input.
#include "Fuzz_Support.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "framework/File__Analyze.h"
#include "output/Output_Writers.h"

#include "Strict_Json.h"
#include "Xml_Namespaces.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Bit 4 of the flags: the template is the first line of the input (the rest is the source).
constexpr std::uint8_t Flag_Template = trelvox_fuzz::Flag_Target_1;
constexpr std::size_t Template_Limit = 256;
// Bit 5: the source is a description of streams and fields (Fill_Described_Analysis), not a file.
constexpr std::uint8_t Flag_Described = trelvox_fuzz::Flag_Target_2;
constexpr std::size_t Described_Stream_Limit = 64;
// Values repeated to a text of megabytes, at most: each costs megabytes and milliseconds in every report.
constexpr std::size_t Described_Large_Limit = 3;

// Xml_Documents: one or more complete documents, each from its XML declaration, each parsing on its own.
enum class Check { None, Xml, Xml_Fragment, Xml_Namespaced, Xml_Documents, Json };

struct Form {
    const char16_t* Name;
    Check Checked;
};

// "Graph_Dot": the audio-metadata graph, whose counts and link fields come from a report read back. The EBUCore
// names that only repeat another's composition ("EBUCore_1.8_ps" and "_sp", "EBUCore" and their JSON forms) are
// left out, and so are the PBCore names that repeat one: they would compose the same report again (the export
// tests check the names).
constexpr Form Forms[] = {
    {u"", Check::None},
    {u"HTML", Check::None},
    {u"CSV", Check::None},
    {u"XML", Check::Xml},
    {u"OBXML", Check::Xml},
    {u"KEXML", Check::Xml},
    {u"OLDXML", Check::Xml},
    {u"xmlwithattr", Check::Xml_Fragment},
    {u"JSON", Check::Json},
    {u"JSON_URL", Check::None},
    {u"Graph_Dot", Check::None},
    {u"EBUCore_1.5", Check::Xml_Namespaced},
    {u"EBUCore_1.6", Check::Xml_Namespaced},
    {u"EBUCore_1.8", Check::Xml_Namespaced},
    {u"EBUCore_1.8_parameterSegment", Check::Xml_Namespaced},
    {u"EBUCore_1.8_segmentParameter", Check::Xml_Namespaced},
    {u"EBUCore_1.5_JSON", Check::Json},
    {u"EBUCore_1.6_JSON", Check::Json},
    {u"EBUCore_1.8_JSON", Check::Json},
    {u"EBUCore_1.8_parameterSegment_JSON", Check::Json},
    {u"EBUCore_1.8_segmentParameter_JSON", Check::Json},
    {u"MPEG-7", Check::Xml_Namespaced},
    {u"MPEG-7_Strict", Check::Xml_Namespaced},
    {u"MPEG-7_Relaxed", Check::Xml_Namespaced},
    {u"MPEG-7_Extended_If_Needed", Check::Xml_Namespaced},
    {u"MPEG-7_Extended", Check::Xml_Namespaced},
    {u"FIMS_1.1", Check::Xml_Namespaced},
    {u"FIMS_1.2", Check::Xml_Namespaced},
    {u"FIMS_1.3", Check::Xml_Namespaced},
    {u"NISO_Z39.87", Check::Xml_Documents},
    {u"PBCore_1", Check::Xml_Namespaced},
    {u"PBCore_2.0", Check::Xml_Namespaced},
    {u"PBCore_2.1", Check::Xml_Namespaced},
};

// The date that the exports and "CreatedOn" write, for the two reports that are compared: the clock's second may
// turn between them.
std::uint64_t Fixed_Clock() {
    return 1700000000;
}

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "report form %s does not hold:\n%s\n", what, text.substr(0, 4000).c_str());
    std::abort();
}

void Check_Namespaced(const std::string& document) {
    tinyxml2::XMLDocument parsed;
    if (parsed.Parse(document.data(), document.size()) != tinyxml2::XML_SUCCESS) Fail("XML", document);
    if (!trelvox_test::Xml_Binds_Every_Prefix(parsed)) Fail("XML namespaces", document);
}

// One line per field: the first byte's low three bits give the kind (7 is read as General), its top bit starts a
// new stream of that kind, and with its bit 6 the value is repeated to a text of megabytes, which the UTF-8 report
// writes from its field; the rest of the line is the field name, "=" and the value (UTF-8). A name that the kind
// defines fills that row, any other becomes an extra field of the stream, in the order given.
void Fill_Described_Analysis(orbicle::Orbicle_Internal& analysis, const std::uint8_t* bytes, std::size_t size) {
    using orbicle::InfoColumn;
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    std::size_t streams = 0;
    std::size_t large = 0;
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        const std::string_view line(reinterpret_cast<const char*>(bytes) + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const std::size_t k = (static_cast<std::uint8_t>(line[0]) & 7) % orbicle::StreamKind_Count;
        const auto kind = static_cast<orbicle::StreamKind>(k);
        auto& kind_streams = analysis.Streams[k];
        if ((static_cast<std::uint8_t>(line[0]) & 0x80) || kind_streams.empty()) {
            if (streams == Described_Stream_Limit) continue;
            ++streams;
            kind_streams.emplace_back(config.Get_Field_Definitions(kind)->size());
            analysis.Stream_Extras[k].resize(kind_streams.size());
        }
        const std::string_view field = line.substr(1);
        const std::size_t equal = field.find('=');
        vosk::WideString name, value;
        name.Decode_Utf8(std::string(field.substr(0, equal)));
        if (equal != std::string_view::npos) value.Decode_Utf8(std::string(field.substr(equal + 1)));
        if ((static_cast<std::uint8_t>(line[0]) & 0x40) && !value.empty() && large < Described_Large_Limit) {
            ++large;
            const vosk::WideString unit = value;
            while (value.size() < orbicle::Large_Report_Piece)
                value += unit;
        }
        const std::uint64_t row = config.Get_Field_Definitions(kind)->Find_Row(name, 0);
        if (row != ~std::uint64_t(0)) {
            kind_streams.back().Get_Item_Growing(row) = value;
            continue;
        }
        vosk::WideStringTable& extras = analysis.Stream_Extras[k].back();
        vosk::WideStringList& extra = extras.Get_Row_Growing(extras.size());
        extra.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Name)) = name;
        extra.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Value)) = value;
        extra.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Flags)) = u"Y YTY";
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    Fuzz_Plan plan = Read_Plan(data, size);
    std::string section;
    if (plan.Flags & Flag_Template) {
        std::size_t end = 0;
        while (end < plan.Source_Size && end < Template_Limit && plan.Source[end] != '\n')
            ++end;
        section.assign(reinterpret_cast<const char*>(plan.Source), end);
        const std::size_t skip = end < plan.Source_Size ? end + 1 : end;
        plan.Source += skip;
        plan.Source_Size -= skip;
    }

    orbicle::Orbicle_Internal analysis;
    if (plan.Flags & Flag_Described) {
        Fill_Described_Analysis(analysis, plan.Source, plan.Source_Size);
    } else {
        analysis.Start_Buffer_Feed(plan.Source_Size);
        Buffer_Cutter cutter(plan);
        std::size_t position = 0;
        while (position < plan.Source_Size) {
            const std::size_t count = cutter.Next(position);
            Feed_Exact_Copy(plan.Source + position, count,
                            [&analysis](const std::uint8_t* bytes, std::size_t n) { analysis.Feed_Buffer(bytes, n); });
            position += count;
            if (analysis.Parser && analysis.Parser->Is_Finished()) break;
        }
        analysis.Finish_Buffer_Feed();
    }

    // One form an input: composing all of them made each input cost thirty reports, and the fuzzer reaches every
    // form through the choice byte (the corpus holds each seed under several choices).
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    {
        const Form& form = Forms[plan.Choice % std::size(Forms)];
        config.Set_Option(u"Inform", form.Name);
        orbicle::Set_Report_Clock(&Fixed_Clock);
        const std::string text = orbicle::Get_Report_Text({&analysis}).Encode_Utf8();
        Consume(text.data(), text.size());
        if (orbicle::Get_Report_Text_Utf8({&analysis}) != text) Fail("UTF-8", text);
        orbicle::Set_Report_Clock(nullptr);
        if (form.Checked == Check::Json && !trelvox_test::Strict_Json::Is_Valid(text)) Fail("JSON", text);
        if (form.Checked == Check::Xml_Documents) {
            const std::string_view declaration = "<?xml ";
            for (std::size_t at = text.find(declaration); at != std::string::npos;) {
                const std::size_t next = text.find(declaration, at + 1);
                Check_Namespaced(text.substr(at, next == std::string::npos ? next : next - at));
                at = next;
            }
        }
        if (form.Checked == Check::Xml || form.Checked == Check::Xml_Fragment ||
            (form.Checked == Check::Xml_Namespaced && !text.empty())) {
            const std::string document = form.Checked == Check::Xml_Fragment ? "<r>" + text + "</r>" : text;
            tinyxml2::XMLDocument parsed;
            if (parsed.Parse(document.data(), document.size()) != tinyxml2::XML_SUCCESS) Fail("XML", text);
            if (form.Checked == Check::Xml_Namespaced && !trelvox_test::Xml_Binds_Every_Prefix(parsed))
                Fail("XML namespaces", text);
        }
    }
    if (!section.empty()) {
        vosk::WideString layout;
        layout.Decode_Utf8("General;" + section + "\r\nVideo;" + section + "\r\nAudio;" + section);
        config.Set_Option(u"Inform", layout);
        const std::string text = orbicle::Get_Report_Text({&analysis}).Encode_Utf8();
        Consume(text.data(), text.size());
    }
    config.Set_Option(u"Inform", u"");
    return 0;
}
