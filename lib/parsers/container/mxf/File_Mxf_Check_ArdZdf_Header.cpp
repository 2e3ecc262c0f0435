// The header metadata group of the ARD_ZDF profile check: Preface, Identification, Content Storage, the one
// Material Package and file Source Package, and the checks of their tracks.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <span>
#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint64_t Item_Is_Rip_Present = 0x0404050300000000;
constexpr std::uint64_t Item_Operational_Pattern = 0x3B09;
constexpr std::uint8_t Descriptor_Type_Multiple_Byte = 1;

struct Identification_Item {
    std::uint64_t Key;
    const char* Name;
};
constexpr Identification_Item Identification_Items[] = {
    {0x3C01, "Company Name"},    {0x3C02, "Product Name"}, {0x3C03, "Product Version"},
    {0x3C07, "Toolkit Version"}, {0x3C08, "Platform"},
};
// The caller must make sure that 8 bytes follow the given position, as nothing is checked here.
// The cast to an unsigned byte keeps a value such as 0xFF from being sign-extended and overwriting
// the higher bytes.
std::uint64_t Read_Be8(const std::string& value, std::size_t at) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out = out << 8 | static_cast<std::uint8_t>(value[at + i]);
    return out;
}

} // namespace

// Fills in run.Material_Package, run.Source_Package and the track and kind lists that the essence
// track walk reads, so it has to come first. A true result ends the checks, either because Add
// asked for it or because a set that the rest depends on is missing.
bool File_Mxf::Check_Mxf_ArdZdf_Header_Metadata(Mxf_ArdZdf_Run& run) {
    const auto preface = Prefaces.find(Preface_InstanceUID);
    const auto preface_values = Set_Properties.find(Preface_InstanceUID);
    // Both the parsed Preface and its raw items are needed below. The result of Add is ignored
    // here, since there is nothing to go on with.
    if (preface == Prefaces.end() || preface_values == Set_Properties.end()) {
        run.Add("Preface is missing");
        return true;
    }
    const Mxf_Set_Items& items = preface_values->second;

    // Version and random index pack flag.
    std::vector<Mxf_ExpectedItem> expected;
    // The version is compared as two big-endian bytes, 01 03. The list can stay empty for a kind
    // that needs neither item.
    if (!Is_ArdZdf_SD_Kind(run.Kind))
        expected.push_back({Item_Preface_Version, "Preface Version", {Make_Mxf_UInt_BE(0x0103, 2)}, false});
    if (Is_ArdZdf_HDF_Kind(run.Kind))
        expected.push_back({Item_Is_Rip_Present, "Is RIP Present", {Make_Mxf_UInt_BE(1, 1)}, false});
    if (Check_Mxf_Items_Against_Expected(items, expected, run.List)) return true;

    // Operational pattern.
    const std::string* pattern = Find_Mxf_Property_Value(items, Item_Operational_Pattern);
    // The size is compared before the two halves are read, at bytes 0 and 8, so that a short value
    // is reported as wrong and never read past its end.
    if (!pattern) {
        if (run.Add("Preface Operational Pattern is missing")) return true;
    } else if (pattern->size() != Label_Size ||
               !Is_Mxf_OP1a_Internal_Label(Read_Be8(*pattern, 0), Read_Be8(*pattern, 8))) {
        if (run.Add("Preface Operational Pattern is wrong (actual " + Format_Mxf_Value_Text(*pattern) +
                    ", expected OP1a with internal essence)"))
            return true;
    }

    // Identification: the last one listed.
    if (Is_ArdZdf_XDF_Kind(run.Kind)) {
        const std::vector<vosk::Unsigned128>& listed = preface->second.Identifications;
        // An empty list is turned into the end iterator first, because back() on an empty vector
        // is undefined. An empty list and an unresolved reference thus give the same finding.
        const auto identification = listed.empty() ? Set_Properties.end() : Set_Properties.find(listed.back());
        if (identification == Set_Properties.end()) {
            if (run.Add("Identification is missing")) return true;
        } else {
            for (const Identification_Item& item : Identification_Items) {
                const std::string* value = Find_Mxf_Property_Value(identification->second, item.Key);
                // An item that is present but empty counts as missing.
                if ((!value || value->empty()) && run.Add("Identification " + std::string(item.Name) + " is missing"))
                    return true;
            }
        }
    }

    // Content storage and its packages.
    const auto storage = ContentStorages.find(preface->second.ContentStorage);
    if (storage == ContentStorages.end()) {
        run.Add("Content Storage is missing");
        return true;
    }
    for (const vosk::Unsigned128& reference : storage->second.Packages) {
        const auto package = Packages.find(reference);
        // A reference that leads to no parsed package is passed over without a finding; it shows
        // up below only if one of the two packages is then lacking.
        if (package == Packages.end()) continue;
        if (!package->second.IsSourcePackage) {
            // The first Material Package is kept for all later checks, and each further one adds a
            // finding without replacing it.
            if (!run.Material_Package)
                run.Material_Package = &package->second;
            else if (run.Add("More than 1 Material Package"))
                return true;
            continue;
        }
        const auto descriptor = Descriptors.find(package->second.Descriptor);
        // Only a Source Package described by a multiple descriptor is taken as the file one.
        // Others are skipped, so they do not count towards the limit of one.
        if (descriptor == Descriptors.end() || descriptor->second.Type != Descriptor_Type_Multiple_Byte) continue;
        if (!run.Source_Package)
            run.Source_Package = &package->second;
        else if (run.Add("More than 1 file Source Package"))
            return true;
    }
    // Later code dereferences both pointers without a test, so this must end the checks whatever
    // Add returns.
    if (!run.Material_Package || !run.Source_Package) {
        run.Add("Material Package or file Source Package is missing");
        return true;
    }

    // Descriptive metadata only in the XDF kinds; origins of 0 only where each edit unit has one size; in HDF-01
    // the file Source Package's origins alike.
    Mxf_Package_Track_Rules rules;
    rules.Descriptive_Metadata_Permitted = Is_ArdZdf_XDF_Kind(run.Kind);
    rules.Frame_Rate = run.Frame_Rate;
    rules.Origin_Checked = !Is_ArdZdf_Long_Gop_Kind(run.Kind);
    rules.Strict_Origin = run.Kind == ArdZdf_HDF_01;
    // The kind lists are emptied before they are handed over to be filled. In the return below,
    // the Source Package's tracks are checked only if the Material Package's check did not ask to
    // stop.
    run.Material_Kinds.clear();
    run.Source_Kinds.clear();
    return Check_Package_Tracks(rules, *run.Material_Package, run.Material_Tracks, run.Material_Kinds, run.List) ||
           Check_Package_Tracks(rules, *run.Source_Package, run.Source_Tracks, run.Source_Kinds, run.List);
}

} // namespace orbicle
