// File__HasReferences: the mix-in of the parsers whose files may name other files (MXF locators and source
// packages, package formats, clip side files). It holds the resolver that opens and merges the referenced files;
// the resolver is made by the parser when it meets its first reference, and stays null while there is none.
#pragma once

#include "framework/File__References_Resolver.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class Analysis_Config;
class File__Analyze;

class File__HasReferences {
public:
    File__HasReferences() = default;
    File__HasReferences(const File__HasReferences&) = delete;
    File__HasReferences& operator=(const File__HasReferences&) = delete;
    virtual ~File__HasReferences();

    // Makes the resolver of the parser (called once, before the first reference is added).
    void Create_Resolver(File__Analyze* parser, Analysis_Config* config);
    // Opens, parses and merges the references; nothing without a resolver.
    void Open_Referenced_Sources();
    // The resolver's seek answer; 0 without a resolver.
    std::int64_t Seek_Referenced_Sources(std::uint64_t method, std::uint64_t value);

    // Null: no referenced file is resolved by this parser.
    std::unique_ptr<File__References_Resolver> Resolver;
    std::uint8_t References_Flag = 0;
    // In packet-by-packet mode the application regains control once the references are opened, before their first
    // packet (set by the package and manifest parsers).
    bool Pause_After_References = false;
};

} // namespace orbicle
