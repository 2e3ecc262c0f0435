// Fuzz target of the DCP and IMF package readers (packing list, asset map, composition playlist), the companion
// documents they open and the referenced-files resolver behind them. Each input finds an empty folder (the
// process's input folder, Input_Folder): the source up to its first zero byte is the document read, the rest is its
// companion (the asset map beside a packing list or a playlist, the packing list "PKL.xml" that an asset map may
// name). The trailer's choice picks the reader (0 "DcpPkg", 1 "DcpAm", 2 "DcpCpl", then in turn); the source is fed
// in the plan's buffers and finalized, which analyses what the references name, and every field is read back; the
// files are removed afterwards, so nothing outside the folder is ever opened and the next input finds it empty.
// Trailer bits of this target (Fuzz_Support.h): Flag_Target_1 also writes the companion as the playlist "CPL.xml"
// and the track file "track.mxf", so that references open.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "parsers/package/dcp/File_DcpAm.h"
#include "parsers/package/dcp/File_DcpCpl.h"
#include "parsers/package/dcp/File_DcpPkl.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    trelvox_fuzz::Input_Folder("trelvox-fuzz-dcp-");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelvox_fuzz;
    const Fuzz_Plan input = Read_Plan(data, size);
    const std::string& folder = Input_Folder("trelvox-fuzz-dcp-");
    if (folder.empty()) return 0;
    const auto write = [&folder](const char* name, const std::uint8_t* bytes, std::size_t count) {
        Write_File(folder + "/" + name, bytes, count);
    };

    // The document, then its companion after the first zero byte.
    Fuzz_Plan plan = input;
    const void* zero = input.Source_Size ? std::memchr(input.Source, 0, input.Source_Size) : nullptr;
    const std::uint8_t* companion = nullptr;
    std::size_t companion_size = 0;
    if (zero) {
        plan.Source_Size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - input.Source);
        companion = plan.Source + plan.Source_Size + 1;
        companion_size = input.Source_Size - plan.Source_Size - 1;
    }

    std::unique_ptr<orbicle::File__Analyze> parser;
    const char* document = nullptr;
    const char* companion_name = "ASSETMAP.xml";
    switch (input.Choice % 3) {
    case 0:
        parser = std::make_unique<orbicle::File_DcpPkl>();
        document = "PKL.xml";
        break;
    case 1:
        parser = std::make_unique<orbicle::File_DcpAm>();
        document = "ASSETMAP.xml";
        companion_name = "PKL.xml";
        break;
    default:
        parser = std::make_unique<orbicle::File_DcpCpl>();
        document = "CPL.xml";
        break;
    }
    write(document, plan.Source, plan.Source_Size);
    if (companion) {
        write(companion_name, companion, companion_size);
        if (input.Flags & Flag_Target_1) {
            write("CPL.xml", companion, companion_size);
            write("track.mxf", companion, companion_size);
        }
    }
    const Trace_Scope trace(plan);

    orbicle::Analysis_Config config;
    Register_Event_Consumer(config);
    config.Set_File_ParseSpeed((input.Flags & Flag_Quick_Parse) ? 0.5F : 1.0F);
    std::string trace_text;
    parser->Attach_Analysis(&config, &trace_text);
    parser->Source_Name = vosk::WideString().Decode_Utf8(folder + "/" + document);
    Feed_Parser(*parser, plan, !(input.Flags & Flag_Not_Seekable));
    Read_All_Fields(*parser);
    Consume(trace_text.data(), trace_text.size());
    // The parser goes before the configuration it is attached to, as in an analysis: its references helper lets go
    // of what it put in the configuration.
    parser.reset();
    Clear_Input_Folder(folder);
    return 0;
}
