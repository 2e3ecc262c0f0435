// The header metadata group of the ARD_ZDF profile check: Preface, Identification, Content Storage, the one
// Material Package and file Source Package, and the checks of their tracks.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <span>
#include <string>
#include <vector>

namespace orbicle {

namespace {

constexpr std::uint64_t Item_Preface_Version = 0x3B05;
constexpr std::uint64_t Item_Is_Rip_Present = 0x0404050300000000;
constexpr std::uint64_t Item_Operational_Pattern = 0x3B09;
constexpr std::uint64_t Item_Edit_Rate = 0x4B01;
constexpr std::uint64_t Item_Origin = 0x4B02;
constexpr std::uint8_t Descriptor_Type_Multiple = 1;
constexpr std::uint32_t Unset_Id = 0xFFFFFFFF;
constexpr std::size_t Label_Size = 16;

struct Identification_Item {
    std::uint64_t Key;
    const char* Name;
};
constexpr Identification_Item Identification_Items[] = {
    {0x3C01, "Company Name"},    {0x3C02, "Product Name"}, {0x3C03, "Product Version"},
    {0x3C07, "Toolkit Version"}, {0x3C08, "Platform"},
};

std::uint64_t Read_Be8(const std::string& value, std::size_t at) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i)
        out = out << 8 | static_cast<std::uint8_t>(value[at + i]);
    return out;
}

} // namespace

std::string File_Mxf::Get_Mxf_Track_Id_Text(const Mxf_TrackKindEntry& entry, const Mxf_Package& package) const {
    if (entry.Kind == 'M' || !entry.Track || entry.Track->TrackID == Unset_Id) return std::string();
    const std::string id = std::to_string(entry.Track->TrackID);
    if (entry.Kind == 'T') return id + (package.IsSourcePackage ? "-Source" : "-Material");
    if (package.IsSourcePackage) return id;
    const auto sequence = Components.find(entry.Track->Sequence);
    if (sequence == Components.end() || sequence->second.StructuralComponents.size() != 1) return std::string();
    const auto clip = Components.find(sequence->second.StructuralComponents.front());
    if (clip == Components.end() || clip->second.SourceTrackID == Unset_Id) return std::string();
    return std::to_string(clip->second.SourceTrackID);
}

bool File_Mxf::Check_Package_Tracks(const Mxf_Package& package, std::uint8_t profile_kind, std::uint32_t frame_rate,
                                    std::vector<Mxf_TrackKindEntry>& entries, std::string& kinds,
                                    Conformance_Message_List& list) const {
    Mxf_Track_Classes classes = Classify_Mxf_Package_Tracks(package, list);
    if (classes.Stopped) return true;
    kinds = classes.Kinds;
    entries.clear();

    const bool material = !package.IsSourcePackage;
    const bool constant_size = !Is_ArdZdf_Long_Gop_Kind(profile_kind);
    const Mxf_ExpectedItem checked[] = {
        {Item_Edit_Rate,
         material ? "Material Package Track Edit Rate" : "Track Edit Rate",
         {Make_Mxf_Rational(frame_rate, 1)},
         false},
        {Item_Origin, material ? "Material Package Track Origin" : "Track Origin", {Make_Mxf_UInt_BE(0, 8)}, true},
    };
    const std::span<const Mxf_ExpectedItem> entries_checked(checked, constant_size ? 2 : 1);
    const bool origins_alike = profile_kind == ArdZdf_HDF_01 && !material;
    bool has_reference = false;
    std::string reference;
    bool stop = false;

    for (const Mxf_TrackKindEntry& entry : classes.Entries) {
        list.Current_Id = Get_Mxf_Track_Id_Text(entry, package);
        if (entry.Kind == 'M') {
            if (!Is_ArdZdf_XDF_Kind(profile_kind) && list.Add_Unique("Descriptive Metadata is present")) stop = true;
        } else {
            entries.push_back(entry);
            const Mxf_Set_Items& values = entry.Values ? *entry.Values : Get_Mxf_Set_Values(entry.InstanceUID);
            if (Check_Mxf_Items_Against_Expected(values, entries_checked, list)) stop = true;
            if (!stop && origins_alike) {
                const std::string* found = Find_Mxf_Property_Value(values, Item_Origin);
                const std::string origin = found ? *found : Make_Mxf_UInt_BE(0, 8);
                if (origin.size() != 8 || (static_cast<std::uint8_t>(origin[0]) & 0x80) != 0) {
                    stop = list.Add_Unique("Track Origin is wrong (actual " + Format_Mxf_Value_Text(origin) +
                                           ", expected 0 or more)") != 0;
                } else if (!has_reference) {
                    has_reference = true;
                    reference = origin;
                } else if (origin != reference) {
                    stop = list.Add_Unique("Track Origin is not the same in all tracks (actual " +
                                           Format_Mxf_Value_Text(origin) + " and " + Format_Mxf_Value_Text(reference) +
                                           ")") != 0;
                }
            }
        }
        if (stop) break;
    }
    list.Current_Id.clear();
    return stop;
}

bool File_Mxf::Check_Mxf_ArdZdf_Header_Metadata(Mxf_ArdZdf_Run& run) {
    const auto preface = Prefaces.find(Preface_InstanceUID);
    const auto preface_values = Set_Properties.find(Preface_InstanceUID);
    if (preface == Prefaces.end() || preface_values == Set_Properties.end()) {
        run.Add("Preface is missing");
        return true;
    }
    const Mxf_Set_Items& items = preface_values->second;

    // Version and random index pack flag.
    std::vector<Mxf_ExpectedItem> expected;
    if (!Is_ArdZdf_SD_Kind(run.Kind))
        expected.push_back({Item_Preface_Version, "Preface Version", {Make_Mxf_UInt_BE(0x0103, 2)}, false});
    if (Is_ArdZdf_HDF_Kind(run.Kind))
        expected.push_back({Item_Is_Rip_Present, "Is RIP Present", {Make_Mxf_UInt_BE(1, 1)}, false});
    if (Check_Mxf_Items_Against_Expected(items, expected, run.List)) return true;

    // Operational pattern.
    const std::string* pattern = Find_Mxf_Property_Value(items, Item_Operational_Pattern);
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
        const auto identification = listed.empty() ? Set_Properties.end() : Set_Properties.find(listed.back());
        if (identification == Set_Properties.end()) {
            if (run.Add("Identification is missing")) return true;
        } else {
            for (const Identification_Item& item : Identification_Items) {
                const std::string* value = Find_Mxf_Property_Value(identification->second, item.Key);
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
        if (package == Packages.end()) continue;
        if (!package->second.IsSourcePackage) {
            if (!run.Material_Package)
                run.Material_Package = &package->second;
            else if (run.Add("More than 1 Material Package"))
                return true;
            continue;
        }
        const auto descriptor = Descriptors.find(package->second.Descriptor);
        if (descriptor == Descriptors.end() || descriptor->second.Type != Descriptor_Type_Multiple) continue;
        if (!run.Source_Package)
            run.Source_Package = &package->second;
        else if (run.Add("More than 1 file Source Package"))
            return true;
    }
    if (!run.Material_Package || !run.Source_Package) {
        run.Add("Material Package or file Source Package is missing");
        return true;
    }

    return Check_Package_Tracks(*run.Material_Package, run.Kind, run.Frame_Rate, run.Material_Tracks,
                                run.Material_Kinds, run.List) ||
           Check_Package_Tracks(*run.Source_Package, run.Kind, run.Frame_Rate, run.Source_Tracks, run.Source_Kinds,
                                run.List);
}

} // namespace orbicle
