// File_DcpPkl: the packing list of a digital cinema package (Interop, SMPTE ST 429-8) or of an interoperable master
// package (SMPTE ST 2067-2), which lists the package's assets with their types. With the paths that the package's
// asset map gives, its composition playlists become references, which the referenced-files resolver analyses.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "parsers/package/dcp/Dcp_Package.h"

#include <vector>

namespace orbicle {

class File_DcpPkl : public File__Analyze, public File__HasReferences {
public:
    File_DcpPkl();

    // Every asset whose Id the asset map lists takes the asset map's record (its paths), keeping its own kind.
    void Take_Asset_Map_Records(const std::vector<Dcp_Asset>& asset_map);

    std::vector<Dcp_Asset> Assets; // in document order

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
