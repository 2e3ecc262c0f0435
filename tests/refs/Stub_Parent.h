// A small parent parser of the tests' own that refers to files: its resolver is fed hand-made references, and its
// stream tables receive what the references hold.
#pragma once

#include "refs/Refs_Test_Support.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include <string>

namespace refs_test {

using orbicle::File__References_Resolver;
using orbicle::No_Value;
using orbicle::Referenced_Source;
using orbicle::StreamKind;

// Kinds of references, as numbers.
inline constexpr std::int32_t Video = 1;
inline constexpr std::int32_t Audio = 2;

class Stub_Parent : public orbicle::File__Analyze, public orbicle::File__HasReferences {};

// A parent "list.xml" in the folder, with its own configuration and tables.
struct Parent_Run {
    orbicle::Analysis_Config Config;
    Stub_Parent Parser;
    Recorder Events;

    explicit Parent_Run(const std::string& folder) {
        Write_File(folder + "/list.xml", std::string(100, ' '));
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_Option(u"File_Event_CallBackFunction", Events.Registration());
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Source_Name = Wide(folder + "/list.xml");
        Parser.Source_Size = 100;
        Parser.Create_Stream(StreamKind::General);
        Parser.Create_Resolver(&Parser, &Config);
    }
    File__References_Resolver& Resolver() { return *Parser.Resolver; }
    Referenced_Source& Add(std::int32_t kind, const std::string& name, std::uint64_t id = No_Value) {
        auto source = std::make_unique<Referenced_Source>();
        source->StreamKind = kind;
        source->StreamID = id;
        if (!name.empty()) source->Append_Path(Wide(name));
        Referenced_Source& added = *source;
        Resolver().Add_Source(std::move(source));
        return added;
    }
    std::string Field(StreamKind kind, std::uint64_t position, const char* name) {
        return Narrow(Parser.Query_Field_By_Name(kind, position, name));
    }
    std::string Warnings() {
        Parser.Publish_Conformance(StreamKind::None, No_Value);
        return Field(StreamKind::General, 0, "ConformanceWarnings References");
    }
};

} // namespace refs_test
