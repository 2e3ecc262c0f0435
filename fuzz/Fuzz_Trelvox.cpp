// Fuzz target of the trelvox reports over the DV analysis: a DV parser with the analysis on sends its frame events
// to a Frontend_Core, as a file read by the command does, then one report is written from the kept events and from
// the fields the parser filled: the text report, the own XML report or a Final Cut report. It is written twice,
// through a sink that hands it on in pieces and as one composed text; the pieces must join into the composed text
// and end after a line end, and each piece is converted for the console.
// Trailer (Fuzz_Support.h): the choice byte sets the verbosity, (10 - choice % 11) tenths (0: every frame), and the
// Final Cut version, 3 + choice / 11 % 3; Flag_Target_2 and Flag_Target_3 choose the report (neither: text,
// Flag_Target_2: own XML, Flag_Target_3: Final Cut); Flag_Target_1 leaves the text report without header and
// footer; the seek value sets the sink's piece size, 1 + its low 14 bits; the other flags are those of the DV
// target (the analysis is always on).
#include "Fuzz_Support.h"

#include "Command_Line.h"
#include "Frontend_Core.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "parsers/dv/File_DvDif.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace trelvox_fuzz;

// The fields of the one source: stream 0 of each kind of the parser's tables.
class Parser_Fields final : public trelvox::Field_Source {
public:
    explicit Parser_Fields(orbicle::File__Base& parser) : Parser(parser) {}
    std::uint64_t Get_File_Count() override { return 1; }
    vosk::WideString Get_Field(std::uint64_t file_position, orbicle::StreamKind kind,
                               const vosk::WideString& name) override {
        if (file_position != 0) return {};
        return Parser.Get_Field_By_Name(kind, 0, name);
    }
    bool Was_Opened(std::uint64_t file_position) override {
        return file_position == 0 && Parser.Count_Streams(orbicle::StreamKind::General) != 0;
    }

private:
    orbicle::File__Base& Parser;
};

// A name with markup and multi-byte characters, so that every escape and conversion is on the road.
vosk::WideString Source_Name() {
    vosk::WideString name;
    name.Decode_Utf8("/tapes/Bänd 1 & <2> \"☕\".dv");
    return name;
}

// The front-end lives for the whole process: its list and the library's tables are set up once.
trelvox::Frontend_Core& Core() {
    static trelvox::Frontend_Core core;
    return core;
}

vosk::WideString Core_Registration(trelvox::Frontend_Core& core) {
    const std::string text =
        "CallBack=memory://" +
        std::to_string(reinterpret_cast<std::uintptr_t>(&trelvox::Frontend_Core::Receive_Library_Event)) +
        ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&core));
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

// The source's start, as the file reader announces it before the parser gets its first buffer.
void Send_File_Start(trelvox::Frontend_Core& core) {
    std::array<unsigned char, orbicle::Event_Size_File_Start> record{};
    orbicle::Init_General_Event_Header(record.data(), orbicle::Event_Code_File_Start, record.size());
    trelvox::Frontend_Core::Receive_Library_Event(record.data(), record.size(),
                                                  reinterpret_cast<std::uintptr_t>(&core));
}

[[noreturn]] void Fail(const char* report, const char* what) {
    std::fprintf(stderr, "fuzz_trelvox: %s report: %s\n", report, what);
    std::abort();
}

// The composed text is a copy: the core rebuilds its own text on the next Compose_ call.
void Check_Report(const char* report, std::size_t piece_size, const std::function<void(trelvox::Report_Sink&)>& write,
                  const std::string composed) {
    std::string joined;
    bool open_line = false;
    trelvox::Report_Sink sink(
        [&](std::string_view piece) {
            if (open_line) Fail(report, "a piece that is not the last ends inside a line");
            if (piece.empty()) Fail(report, "an empty piece");
            open_line = piece.back() != '\n';
            joined += piece;
            const std::string console = trelvox::Convert_For_Console(piece);
            Consume(console.data(), console.size());
        },
        piece_size);
    write(sink);
    sink.Finish();
    if (joined != composed) Fail(report, "the pieces differ from the composed text");
    Consume(composed.data(), composed.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    Core();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Fuzz_Plan plan = Read_Plan(data, size);
    const Trace_Scope trace(plan);
    trelvox::Frontend_Core& core = Core();
    core.Prepare_Open();

    orbicle::Analysis_Config config;
    config.Set_Event_Callback(Core_Registration(core));
    config.Set_File_ParseSpeed((plan.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    config.Set_File_DvDif_Analysis(true);
    config.Set_File_IsSeekable(!(plan.Flags & Flag_Not_Seekable));

    std::string trace_text;
    orbicle::File_DvDif parser;
    parser.Attach_Analysis(&config, &trace_text);
    Parser_Fields fields(parser);
    core.Set_Field_Source(&fields);
    core.Note_Source_Positions(Source_Name(), 0, 1);
    Send_File_Start(core);

    Feed_Parser(parser, plan, config.Get_File_IsSeekable(), [&parser, &plan](std::size_t buffers) {
        if ((plan.Flags & Flag_Seek) && buffers == 2) parser.Request_Seek(plan.Seek_Method, plan.Seek_Value, 0);
    });
    Consume(trace_text.data(), trace_text.size());

    core.Verbosity = static_cast<float>(10 - plan.Choice % 11) / 10.0F;
    core.Show_Header = core.Show_Footer = !(plan.Flags & Flag_Target_1);
    core.Xml_Output = core.FinalCut_V3 = core.FinalCut_V4 = core.FinalCut_V5 = false;
    const std::size_t piece_size = 1 + (plan.Seek_Value & 0x3FFF);

    if (plan.Flags & Flag_Target_3) {
        const int version = 3 + plan.Choice / 11 % 3;
        Check_Report(
            "final cut", piece_size,
            [&core, version](trelvox::Report_Sink& sink) { core.Write_FinalCut_Report(sink, version); },
            core.Compose_FinalCut_Report(version));
    } else if (plan.Flags & Flag_Target_2) {
        Check_Report(
            "xml", piece_size, [&core](trelvox::Report_Sink& sink) { core.Write_Xml_Report(sink); },
            core.Compose_Xml_Report());
    } else {
        Check_Report(
            "text", piece_size, [&core](trelvox::Report_Sink& sink) { core.Write_Report(sink); },
            core.Compose_Report());
    }
    for (const trelvox::Frontend_Core::Source_Failure& failure : core.Source_Failures()) {
        Consume(failure.Name.data(), failure.Name.size() * sizeof(char16_t));
        Consume(failure.Reason.data(), failure.Reason.size());
    }

    core.Set_Field_Source(nullptr);
    core.Clear_Frame_Events();
    return 0;
}
