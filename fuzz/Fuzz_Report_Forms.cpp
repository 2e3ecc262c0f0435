// Fuzz target of the library's reports: the input goes through the registry (an analysis fed its buffers, the
// probe-all parser choosing), then the report is composed in every built-in form and in a template cut from the
// input. Every XML form must parse with tinyxml2 and every JSON form with a strict reader; a report that does not
// ends the process, so that the fuzzer keeps the input.
#include "Fuzz_Support.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "framework/File__Analyze.h"

#include "Strict_Json.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Bit 4 of the flags: the template is the first line of the input (the rest is the source).
constexpr std::uint8_t Flag_Template = trelvox_fuzz::Flag_Target_1;
constexpr std::size_t Template_Limit = 256;

enum class Check { None, Xml, Xml_Fragment, Json };

struct Form {
    const char16_t* Name;
    Check Checked;
};

// "Graph_Dot": the audio-metadata graph, whose counts and link fields come from a report read back.
constexpr Form Forms[] = {
    {u"", Check::None},          {u"HTML", Check::None},
    {u"CSV", Check::None},       {u"XML", Check::Xml},
    {u"OBXML", Check::Xml},      {u"KEXML", Check::Xml},
    {u"OLDXML", Check::Xml},     {u"xmlwithattr", Check::Xml_Fragment},
    {u"JSON", Check::Json},      {u"JSON_URL", Check::None},
    {u"Graph_Dot", Check::None},
};

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "report form %s does not parse:\n%s\n", what, text.substr(0, 4000).c_str());
    std::abort();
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

    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    for (const Form& form : Forms) {
        config.Set_Option(u"Inform", form.Name);
        const std::string text = orbicle::Get_Report_Text({&analysis}).Encode_Utf8();
        Consume(text.data(), text.size());
        if (form.Checked == Check::Json && !trelvox_test::Strict_Json::Is_Valid(text)) Fail("JSON", text);
        if (form.Checked == Check::Xml || form.Checked == Check::Xml_Fragment) {
            const std::string document = form.Checked == Check::Xml ? text : "<r>" + text + "</r>";
            tinyxml2::XMLDocument parsed;
            if (parsed.Parse(document.data(), document.size()) != tinyxml2::XML_SUCCESS) Fail("XML", text);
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
