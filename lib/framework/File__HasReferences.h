// File__HasReferences: the mix-in of the parsers whose files may name other files (MXF locators and source
// packages, package formats). It holds the resolver that opens and merges the referenced files; the resolver is
// made on demand by the parser that meets a reference, and stays null while no reference is resolved.
#pragma once

#include <cstdint>
#include <memory>

namespace orbicle {

class File__References_Resolver;

class File__HasReferences {
public:
    File__HasReferences() = default;
    File__HasReferences(const File__HasReferences&) = delete;
    File__HasReferences& operator=(const File__HasReferences&) = delete;
    virtual ~File__HasReferences() = default;

    // Null: no referenced file is resolved by this parser.
    File__References_Resolver* Resolver = nullptr;
    std::uint8_t References_Flag = 0;
};

} // namespace orbicle
