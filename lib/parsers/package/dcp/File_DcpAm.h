// File_DcpAm: the asset map of a digital cinema package (Interop "ASSETMAP", SMPTE ST 429-9 "ASSETMAP.xml"), which
// gives the path of every asset of the package. With the types that the packing list it designates gives, its
// composition playlists become references, which the referenced-files resolver analyses.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"
#include "parsers/package/dcp/Dcp_Package.h"

#include <vector>

namespace orbicle {

class File_DcpAm : public File__Analyze, public File__HasReferences {
public:
    File_DcpAm();

    // Every asset whose Id the packing list lists takes the kind it does not know, and the original file name and
    // annotation it lacks; its paths stay.
    void Take_Packing_List_Info(const std::vector<Dcp_Asset>& packing_list);

    std::vector<Dcp_Asset> Assets;              // in document order
    std::uint64_t PackingList_Index = No_Value; // the asset flagged as the packing list

protected:
    bool Test_File_Header() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
};

} // namespace orbicle
