// The operational pattern the Preface declares against what the header metadata and the partitions hold: item and
// package complexity and the qualifiers of the generalized patterns, the essence container and durations of OP1a,
// the structure of OP-Atom, and a simpler pattern where one would describe the file.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace orbicle {

namespace {

// Value of the item complexity byte that marks OP-Atom. It lies outside the 1 to 3 of the
// generalized patterns, so the two cases exclude each other.
constexpr std::uint8_t OP_Atom = 0x10;

constexpr std::uint64_t Item_EssenceContainer = 0x3004;

// True for an empty string, so callers have to test the size first where that matters.
bool All_Bytes(const std::string& value, char byte) {
    return std::all_of(value.begin(), value.end(), [byte](char c) { return c == byte; });
}

// For OP-Atom the packages argument does not affect the name.
std::string Pattern_Name(std::uint8_t items, std::uint8_t packages) {
    return items == OP_Atom ? "OP-Atom" : Build_Mxf_OP_Text(items, packages);
}

// A batch of 16-byte labels whose length is exactly its count of items.
bool Is_Exact_Label_Batch(const std::string* value) {
    std::uint64_t count = 0;
    // The count is read first because compare would throw on a value shorter than four bytes.
    // Bytes 4 to 7 hold the item length, which must be 16; the literal needs its explicit length
    // since it begins with NUL bytes.
    if (!Read_Mxf_Batch_Count(value, count) || value->compare(4, 4, std::string("\0\0\0\x10", 4)) != 0) return false;
    // Two labels take 8 + 16 * 2 = 40 bytes; a value of 39 or 41 bytes is refused.
    return Batch_Header_Size + Uid_Size * count == value->size();
}

// What one package contributes to the rules, filled by stats_of and then merged over the packages
// of a kind. The two flags start true and are cleared by the first track that cannot be read
// fully.
struct Package_Stats {
    Mxf_Track_Classes Classes;
    std::uint64_t EssenceTrackCount = 0;
    std::uint64_t MaxComponentCount = 0;
    // Starts at the largest value so that the first track replaces it. A package without essence
    // tracks keeps it and so does not lower the merged minimum.
    std::uint64_t MinSourceClipCount = ~std::uint64_t(0);
    std::uint64_t MaxSourceClipCount = 0;
    // False once a clip cannot be placed in time, which makes MaxConcurrentPackages a lower bound.
    bool DurationsKnown = true;
    std::uint64_t MaxConcurrentPackages = 0;
    // False once a component is missing or its list is unreadable, which makes ReferencedPackages
    // possibly incomplete.
    bool ComponentsPresent = true;
    std::set<std::string> ReferencedPackages;
};

// Start or end of a clip on a common time line in seconds, so that tracks with different edit
// rates can be compared.
struct Clip_Event {
    double Time;
    bool Begin;
    std::string Umid;
};

} // namespace

// Works in stages: decode the declared pattern, collect the packages and essence containers,
// measure each package, then compare. The generalized rules, the OP1a rules and the OP-Atom rules
// follow in that order, and an OP1a file goes through the first two.
void File_Mxf::Check_Mxf_Operational_Pattern() {
    if (Is_Sub_Parser || Partitions.empty()) return;
    const Mxf_Partition& header = Partitions.front();
    // Later stages rely on the first partition being a header, whose minor version also decides
    // which rules apply.
    if (header.PartitionKind != Kind_Header || header.MajorVersion != 1 ||
        (header.MinorVersion != 2 && header.MinorVersion != 3))
        return;
    const bool minor_3 = header.MinorVersion == 3;
    const Mxf_Set_Items& preface = Get_Mxf_Set_Values(Preface_InstanceUID);
    const std::string* pattern = Find_Mxf_Property_Value(preface, Item_OperationalPattern);
    // The bytes between the compared groups, among them the version byte, are left free. The size
    // test comes first because bytes up to index 14 are read below.
    if (!pattern || pattern->size() != Uid_Size || pattern->compare(0, 4, "\x06\x0E\x2B\x34", 4) != 0 ||
        pattern->compare(8, 4, "\x0D\x01\x02\x01", 4) != 0)
        return;
    // Byte 12 gives the item complexity, byte 13 the package complexity and byte 14 the
    // qualifiers. Bytes 01 02 thus declare pattern 1b. The casts keep values from 0x80 up from
    // turning negative.
    const auto items = static_cast<std::uint8_t>((*pattern)[12]);
    const auto packages = static_cast<std::uint8_t>((*pattern)[13]);
    const auto qualifiers = static_cast<std::uint8_t>((*pattern)[14]);
    const bool generalized = items >= 1 && items <= 3 && packages >= 1 && packages <= 3;
    const bool op1a = items == 1 && packages == 1;
    // With minor version 2 only OP1a goes on, so the OP-Atom section at the end is reached with
    // minor version 3 alone.
    if (!op1a && (!minor_3 || (!generalized && items != OP_Atom))) return;
    const std::string name = Pattern_Name(items, packages);
    const auto emit = [this](const char* field, const std::string& text) {
        Emit_Error_Without_Offset(std::string("MXF OperationalPattern ") + field, text);
    };

    // Essence containers and the packages taken.
    std::set<std::uint32_t> body_sids;
    // UMIDs named by the essence container data. A source package counts as a file package here
    // only if its UID is in this set.
    std::set<std::string> linked;
    for (const auto& [uid, kind] : Set_Key_By_InstanceUID) {
        if (kind != Kind_EssenceContainerData) continue;
        const Mxf_Set_Items& values = Get_Mxf_Set_Values(uid);
        std::uint64_t sid = 0;
        // A BodySID of 0 is ignored, and the set counts a BodySID shared by several entries once.
        if (Read_Mxf_UInt_BE(Find_Mxf_Property_Value(values, Item_BodySID), 4, sid) && sid != 0)
            body_sids.insert(static_cast<std::uint32_t>(sid));
        const std::string* package = Find_Mxf_Property_Value(values, Item_LinkedPackageUID);
        if (package && package->size() == Umid_Size) linked.insert(*package);
    }
    std::vector<vosk::Unsigned128> list;
    const auto preface_record = Prefaces.find(Preface_InstanceUID);
    if (preface_record != Prefaces.end()) {
        const auto storage = ContentStorages.find(preface_record->second.ContentStorage);
        if (storage != ContentStorages.end()) list = storage->second.Packages;
    }
    // Falls back to the known packages when the content storage is missing or lists none, so the
    // rules still have something to measure.
    if (list.empty())
        for (const auto& [uid, package] : Packages)
            list.push_back(uid);
    std::vector<const Mxf_Package*> material;
    std::vector<std::pair<vosk::Unsigned128, const Mxf_Package*>> files;
    std::set<std::string> taken;
    for (const vosk::Unsigned128& uid : list) {
        const auto package = Packages.find(uid);
        const std::uint64_t kind = Get_Mxf_Set_Kind(uid);
        const std::string* package_uid = Find_Mxf_Property_Value(Get_Mxf_Set_Values(uid), Item_PackageUID);
        // The insert stands last in the condition, so a package that cannot be used does not claim
        // its UID. Of two usable packages with the same UID, the first one is kept.
        if (package == Packages.end() || kind == 0 || !package_uid || !taken.insert(*package_uid).second) continue;
        if (kind == Kind_MaterialPackage) material.push_back(&package->second);
        // The set's UID is kept beside the package because the descriptor lookup and the Primary
        // Package test need it.
        if (kind == Kind_SourcePackage && linked.count(*package_uid)) files.emplace_back(uid, &package->second);
    }

    // Classification requires a message list; what it adds here is dropped and not emitted by this
    // check.
    Conformance_Message_List discarded;
    // Lays the components of each essence track end to end in seconds, then sweeps over the clip
    // starts and ends of the whole package to find how many different file packages play at once.
    const auto stats_of = [&](const Mxf_Package& package) {
        Package_Stats stats;
        stats.Classes = Classify_Mxf_Package_Tracks(package, discarded);
        std::vector<Clip_Event> events;
        for (const Mxf_TrackKindEntry& entry : stats.Classes.Entries) {
            // Other kinds are left out of the track and clip counts, though those other than 'M'
            // still take part in the duration comparison further down.
            if (entry.Kind != 'V' && entry.Kind != 'A' && entry.Kind != 'D') continue;
            ++stats.EssenceTrackCount;
            const std::string* batch =
                Find_Mxf_Property_Value(Get_Mxf_Set_Values(entry.Track->Sequence), Item_StructuralComponents);
            std::uint64_t count = 0;
            // The track has already been counted, so an unreadable list still shows in
            // EssenceTrackCount. A minimum of 0 clips blocks the "not the simplest" finding that
            // needs one clip in each track.
            if (!Read_Mxf_Batch_Count(batch, count) || batch->compare(4, 4, std::string("\0\0\0\x10", 4)) != 0) {
                stats.MinSourceClipCount = 0;
                stats.DurationsKnown = false;
                stats.ComponentsPresent = false;
                continue;
            }
            stats.MaxComponentCount = std::max(stats.MaxComponentCount, count);
            // If the size does not fit the count, the list may be cut, so neither the durations
            // nor the references can be taken as complete.
            const bool exact = Batch_Header_Size + Uid_Size * count == batch->size();
            if (!exact) {
                stats.DurationsKnown = false;
                stats.ComponentsPresent = false;
            }
            // Seconds per edit unit. The numerator is in the upper half of the rate and the
            // denominator in the lower: 25/1 gives 0.04. It stays 0 when the rate is missing or
            // has a zero half, and then no duration can be converted.
            double unit = 0;
            std::uint64_t rate = 0;
            if (Read_Mxf_UInt_BE(Find_Mxf_Property_Value(*entry.Values, Item_EditRate), 8, rate) && (rate >> 32) != 0 &&
                (rate & 0xFFFFFFFF) != 0)
                unit = static_cast<double>(rate & 0xFFFFFFFF) / static_cast<double>(rate >> 32);
            const std::vector<vosk::Unsigned128> components = Read_Mxf_Uid_Batch(batch);
            double time = 0;
            std::uint64_t clips = 0;
            for (std::size_t i = 0; i < components.size(); ++i) {
                // In a list of the wrong size the final entry read may not be the real last one,
                // so it gets no special treatment.
                const bool last = i + 1 == components.size() && exact;
                if (!Set_Properties.count(components[i])) stats.ComponentsPresent = false;
                const Mxf_Set_Items& items_of = Get_Mxf_Set_Values(components[i]);
                const std::string* duration = Find_Mxf_Property_Value(items_of, Item_Duration);
                // DBL_MAX stands for an end that is not known. A duration of all ones is treated
                // as unknown too. On the last component this does no harm, as nothing has to be
                // placed after it, so DurationsKnown is kept.
                double end = DBL_MAX;
                std::uint64_t units = 0;
                if (unit != 0 && Read_Mxf_UInt_BE(duration, 8, units) && units != ~std::uint64_t(0))
                    end = time + static_cast<double>(units) * unit;
                else if (!last)
                    stats.DurationsKnown = false;
                if (Get_Mxf_Set_Kind(components[i]) == Kind_SourceClip) {
                    ++clips;
                    const std::string* umid = Find_Mxf_Property_Value(items_of, Item_SourcePackageID);
                    // A clip with an all-zero package UID names no package. It has been counted as
                    // a clip but adds no reference and no events.
                    if (umid && umid->size() == Umid_Size && !All_Bytes(*umid, '\0')) {
                        stats.ReferencedPackages.insert(*umid);
                        // The minimum length of half a unit keeps the start below ahead of the
                        // end. A clip with an unknown end is used only as the last one, where it
                        // runs on to the end of the time line.
                        if (end - time > unit / 2 && (end != DBL_MAX || last)) {
                            // Both ends are drawn in by a quarter unit so that rounding does not
                            // make neighbours overlap. At 25/1, a clip from 0 to 0.4 s gives
                            // events at 0.01 and 0.39, and the clip after it starts at 0.41.
                            events.push_back({time + unit / 4, true, *umid});
                            events.push_back({end - unit / 4, false, *umid});
                        }
                    }
                }
                // After an unknown end, time is DBL_MAX and adding a duration no longer changes
                // it. Later clips then have a length of 0 and produce no events.
                time = end;
            }
            stats.MinSourceClipCount = std::min(stats.MinSourceClipCount, clips);
            stats.MaxSourceClipCount = std::max(stats.MaxSourceClipCount, clips);
        }
        // Ends go before starts at equal times, so a clip that stops just as another begins does
        // not count as simultaneous.
        std::stable_sort(events.begin(), events.end(), [](const Clip_Event& a, const Clip_Event& b) {
            return a.Time < b.Time || (a.Time == b.Time && !a.Begin && b.Begin);
        });
        // Number of running clips for each file package. Its size is the number of different
        // packages playing, so picture and sound taken from the same package count as one.
        std::map<std::string, std::uint64_t> playing;
        for (const Clip_Event& event : events) {
            if (event.Begin) {
                ++playing[event.Umid];
                stats.MaxConcurrentPackages = std::max<std::uint64_t>(stats.MaxConcurrentPackages, playing.size());
                continue;
            }
            const auto found = playing.find(event.Umid);
            // The entry is removed when its last clip ends; left at zero it would still add to the
            // size.
            if (found != playing.end() && --found->second == 0) playing.erase(found);
        }
        return stats;
    };
    std::vector<Package_Stats> material_stats;
    for (const Mxf_Package* package : material)
        material_stats.push_back(stats_of(*package));
    std::vector<Package_Stats> file_stats;
    for (const auto& [uid, package] : files)
        file_stats.push_back(stats_of(*package));

    // Figures are merged as the extreme over packages, not as sums: two material packages with one
    // essence track each give m_tracks 1. The flags hold only if they hold for each package.
    std::uint64_t m_tracks = 0, m_max_clips = 0, m_min_clips = ~std::uint64_t(0), m_max_components = 0;
    std::uint64_t m_concurrent = 0, m_refs = 0, f_tracks = 0;
    bool m_known = true, m_present = true;
    for (const Package_Stats& stats : material_stats) {
        m_tracks = std::max(m_tracks, stats.EssenceTrackCount);
        m_max_clips = std::max(m_max_clips, stats.MaxSourceClipCount);
        m_min_clips = std::min(m_min_clips, stats.MinSourceClipCount);
        m_max_components = std::max(m_max_components, stats.MaxComponentCount);
        m_concurrent = std::max(m_concurrent, stats.MaxConcurrentPackages);
        m_known = m_known && stats.DurationsKnown;
        m_refs = std::max<std::uint64_t>(m_refs, stats.ReferencedPackages.size());
        m_present = m_present && stats.ComponentsPresent;
    }
    for (const Package_Stats& stats : file_stats)
        f_tracks = std::max(f_tracks, stats.EssenceTrackCount);

    // Track durations: the material packages' tracks, then the file packages'.
    struct Track_Duration {
        // In edit units of the track's own rate: 250 at 25/1 is 250 * 1 / 25 = 10 seconds.
        std::int64_t Duration;
        std::uint32_t Numerator;
        std::uint32_t Denominator;
        double Seconds() const { return static_cast<double>(Duration) * Denominator / Numerator; }
        double Unit() const { return static_cast<double>(Denominator) / Numerator; }
    };
    std::vector<Track_Duration> durations;
    std::size_t file_durations = 0;
    // Takes the Duration of the sequence itself, not a sum of its components. Tracks that are not
    // timeline tracks, or whose duration is unknown or rate unusable, are passed over rather than
    // reported.
    const auto add_durations = [&](const std::vector<Package_Stats>& all, bool file) {
        for (const Package_Stats& stats : all)
            for (const Mxf_TrackKindEntry& entry : stats.Classes.Entries) {
                std::uint64_t rate = 0;
                std::uint64_t duration = 0;
                if (entry.Kind == 'M' || Get_Mxf_Set_Kind(entry.InstanceUID) != Kind_TimelineTrack ||
                    !Read_Mxf_UInt_BE(Find_Mxf_Property_Value(*entry.Values, Item_EditRate), 8, rate) ||
                    !Read_Mxf_UInt_BE(Find_Mxf_Property_Value(Get_Mxf_Set_Values(entry.Track->Sequence), Item_Duration),
                                      8, duration) ||
                    duration == ~std::uint64_t(0) || (rate >> 32) == 0 || (rate & 0xFFFFFFFF) == 0)
                    continue;
                durations.push_back({static_cast<std::int64_t>(duration), static_cast<std::uint32_t>(rate >> 32),
                                     static_cast<std::uint32_t>(rate)});
                if (file) ++file_durations;
            }
    };
    // The order matters: material tracks come first, so durations[0], the reference for the
    // comparison, is a material track whenever one has a usable duration.
    add_durations(material_stats, false);
    add_durations(file_stats, true);
    // Index of the first track that departs from the reference. 0 can mean "none" because index 0
    // is the reference itself.
    std::size_t differing = 0;
    // Tolerates less than about one unit of the coarser rate. Against 250 at 25/1, a sound track
    // of 481000 at 48000/1 is 0.021 s longer and passes, while 251 at 25/1 is 0.04 s longer and
    // exceeds the limit of 0.03996. The factor 0.999 keeps a difference of exactly one unit from
    // slipping through by rounding.
    for (std::size_t i = 1; i < durations.size() && differing == 0; ++i)
        if (std::abs(durations[i].Seconds() - durations[0].Seconds()) >=
            0.999 * std::max(durations[i].Unit(), durations[0].Unit()))
            differing = i;

    // Without a material package there is nothing to measure item and package complexity on, and
    // the qualifier tests are skipped with them.
    if (generalized && !material.empty()) {
        if (items == 1 && m_max_clips > 1)
            emit("ItemComplexity",
                 "A Material Package Track has more than one Source Clip but the Operational Pattern is " + name +
                     " (actual " + std::to_string(m_max_clips) + " Source Clips)");
        // A maximum of one component and a minimum of one clip together mean that each track is a
        // single source clip. At least one file package duration must have been compared,
        // otherwise differing being 0 would prove nothing.
        if (minor_3 && items > 1 && m_max_components == 1 && m_min_clips == 1 && file_durations > 0 &&
            durations.size() >= 2 && differing == 0)
            emit("ItemComplexity", "Operational Pattern is not the simplest one, all Material Package Tracks have one "
                                   "Source Clip with the duration of the File Packages (actual " +
                                       name + ", expected " + Pattern_Name(1, packages) + ")");
        // A clip that could not be placed in time is not in the count, hence the "at least" when
        // durations are unknown. The finding itself stands, since more clips could only raise the
        // number.
        if (packages == 1 && m_concurrent >= 2)
            emit("PackageComplexity",
                 "Material Package Source Clips reference more than one File Package at a time but the Operational "
                 "Pattern is " +
                     name + " (actual " + (m_known ? "" : "at least ") + std::to_string(m_concurrent) +
                     " File Packages)");
        if ((packages == 1 || packages == 2) && material.size() > 1)
            emit("PackageComplexity", "Material Package is present more than once but the Operational Pattern is " +
                                          name + " (actual " + std::to_string(material.size()) + " Material Packages)");
        // With a single material package the third package complexity is not needed. For a
        // declared 2c, two packages at a time suggest 2b, and at most one suggests 2a. If
        // durations are unknown and several packages are referenced, both are offered.
        if (minor_3 && packages == 3 && material.size() == 1) {
            std::string expected;
            if (m_concurrent >= 2)
                expected = Pattern_Name(items, 2);
            else if (m_known || (m_present && m_refs < 2))
                expected = Pattern_Name(items, 1);
            else
                expected = Pattern_Name(items, 1) + " or " + Pattern_Name(items, 2);
            emit("PackageComplexity", "Operational Pattern is not the simplest one, there is one Material Package "
                                      "(actual " +
                                          name + ", expected " + expected + ")");
        }
        // Either proof is enough: a single package referenced in complete lists, or known
        // durations that show no two packages playing together.
        if (minor_3 && packages == 2 && ((m_present && m_refs == 1) || (m_known && m_concurrent == 1)))
            emit("PackageComplexity", "Operational Pattern is not the simplest one, Material Package Source Clips "
                                      "reference one File Package at a time (actual " +
                                          name + ", expected " + Pattern_Name(items, 1) + ")");
        // Bit 0 is a marker that has to be 1 in the generalized patterns. OP-Atom gives the same
        // bit another meaning, tested at the end of the method.
        if (!(qualifiers & 1)) emit("Qualifiers", "Marker bit of the qualifiers is 0");
        if (op1a && !body_sids.empty() && (qualifiers & 2))
            emit("Qualifiers", "External essence is signaled but the Essence Container is internal");
        // Bit 3 is compared with the largest track count of a file package. Qualifiers of 9, bits
        // 0 and 3, therefore suit a file package with two essence tracks but not one with a single
        // track.
        if (!files.empty()) {
            if (f_tracks == 1 && (qualifiers & 8))
                emit("Qualifiers", "Multi-track is signaled but each Essence Container has one Essence Track");
            if (f_tracks > 1 && !(qualifiers & 8))
                emit("Qualifiers", "Uni-track is signaled but an Essence Container has more than one Essence Track "
                                   "(actual " +
                                       std::to_string(f_tracks) + ")");
        }
    }

    const std::string* containers = Find_Mxf_Property_Value(preface, Item_EssenceContainers);
    // A malformed batch turns off both the OP1a label comparison and the OP-Atom entry count.
    const bool containers_valid = Is_Exact_Label_Batch(containers);
    // Returns false and leaves out untouched when the package has no descriptor reference of the
    // right size.
    const auto descriptor_of = [this](const vosk::Unsigned128& package_uid, vosk::Unsigned128& out) {
        const std::string* value = Find_Mxf_Property_Value(Get_Mxf_Set_Values(package_uid), Item_Descriptor);
        if (!value || value->size() != Uid_Size) return false;
        out = Read_Mxf_Uid(value->data());
        return true;
    };
    if (op1a) {
        if (body_sids.size() > 1)
            emit("EssenceContainer", "Essence Container is present more than once but the Operational Pattern is OP1a "
                                     "(actual " +
                                         std::to_string(body_sids.size()) + ")");
        // Durations are shown in their own units with their rates, because the raw numbers of two
        // tracks are not comparable without them.
        if (differing > 0) {
            const Track_Duration& actual = durations[differing];
            const Track_Duration& expected = durations[0];
            emit("Duration", "Tracks of the Material Package and of the File Package do not have the same duration "
                             "(actual " +
                                 std::to_string(actual.Duration) + " at " + std::to_string(actual.Numerator) + "/" +
                                 std::to_string(actual.Denominator) + ", expected " +
                                 std::to_string(expected.Duration) + " at " + std::to_string(expected.Numerator) + "/" +
                                 std::to_string(expected.Denominator) + ")");
        }
        if (containers_valid) {
            std::vector<std::string> labels;
            Read_Mxf_Batch_Items(containers, Uid_Size, labels);
            for (const auto& [uid, package] : files) {
                vosk::Unsigned128 descriptor;
                if (!descriptor_of(uid, descriptor)) continue;
                // For a multiple descriptor, the file descriptors it refers to are read into the
                // same list, so one loop serves both cases.
                std::vector<vosk::Unsigned128> described{descriptor};
                if (Get_Mxf_Set_Kind(descriptor) == Kind_MultipleDescriptor)
                    Read_Mxf_Uid_References(
                        Find_Mxf_Property_Value(Get_Mxf_Set_Values(descriptor), Item_FileDescriptors), true, described);
                for (const vosk::Unsigned128& file_descriptor : described) {
                    const std::string* label =
                        Find_Mxf_Property_Value(Get_Mxf_Set_Values(file_descriptor), Item_EssenceContainer);
                    // A descriptor without a well-formed label is skipped and not reported as
                    // missing from the Preface.
                    if (!label || label->size() != Uid_Size) continue;
                    if (std::none_of(labels.begin(), labels.end(),
                                     [label](const std::string& listed) { return Equal_Mxf_Values(*label, listed); }))
                        emit("EssenceContainer", "Essence Container of a File Descriptor is not in the Essence "
                                                 "Containers of the Preface (actual " +
                                                     Format_Mxf_Value_Text(*label) + ")");
                }
            }
        }
    }

    // From here on the rules are for OP-Atom alone.
    if (items != OP_Atom) return;
    if (files.size() != 1)
        emit("OPAtom", "Top-Level File Package count is not 1 (actual " + std::to_string(files.size()) + ")");
    if (f_tracks > 1)
        emit("OPAtom",
             "Top-Level File Package has more than one Essence Track (actual " + std::to_string(f_tracks) + ")");
    // Zero containers are reported as well as several, since OP-Atom needs exactly one.
    if (body_sids.size() != 1)
        emit("OPAtom", "Essence Container count is not 1 (actual " + std::to_string(body_sids.size()) + ")");
    if (material.size() > 1)
        emit("OPAtom", "Material Package is present more than once (actual " + std::to_string(material.size()) + ")");
    // The reference is compared only when there is exactly one file package. With none or several
    // there is no single right target, and the count has been reported above.
    const std::string* primary = Find_Mxf_Property_Value(preface, Item_PrimaryPackage);
    if (!primary)
        emit("OPAtom", "Primary Package is not present");
    else if (files.size() == 1 &&
             (primary->size() != Uid_Size || !Read_Mxf_Uid(primary->data()).Is_Equal(files[0].first)))
        emit("OPAtom", "Primary Package is not the Top-Level File Package");
    // The offset of the header partition is the number of bytes in front of it.
    if (header.PackOffset != 0)
        emit("OPAtom", "Run-In is present (actual " + std::to_string(header.PackOffset) + " bytes)");
    if (header.PartitionStatus != Status_Closed_Complete) emit("OPAtom", "Header Partition is not Closed Complete");
    bool header_elsewhere = false;
    bool mixed = false;
    std::map<std::uint32_t, std::uint64_t> partitions_per_sid;
    // One pass gathers what the messages below need. The two flags make their findings appear
    // once, however many partitions are concerned.
    for (std::size_t i = 0; i < Partitions.size(); ++i) {
        const Mxf_Partition& partition = Partitions[i];
        if (partition.PartitionKind == Kind_Footer && partition.IndexByteCount == 0)
            emit("OPAtom", "Index Table is not in the Footer Partition");
        if (i != 0 && partition.HeaderByteCount != 0) header_elsewhere = true;
        // A partition that names both a BodySID and an IndexSID holds essence and index data
        // together.
        if (partition.BodySID != 0 && partition.IndexSID != 0) mixed = true;
        if (partition.BodySID != 0) ++partitions_per_sid[partition.BodySID];
    }
    if (header_elsewhere) emit("OPAtom", "Header Metadata is in a Partition other than the Header Partition");
    if (mixed) emit("OPAtom", "A Partition contains data from more than one data stream");
    // The map is ordered, so the messages come out by ascending BodySID, one for each container
    // that is split.
    for (const auto& [sid, count] : partitions_per_sid)
        if (count > 1)
            emit("OPAtom", "Essence Container is in more than one Partition (BodySID " + std::to_string(sid) +
                               ", actual " + std::to_string(count) + " Partitions)");
    std::uint64_t container_count = 0;
    // The count is read again for its value, since the validity test above does not return it.
    if (containers_valid && Read_Mxf_Batch_Count(containers, container_count) && container_count != 1)
        emit("OPAtom", "Essence Containers of the Preface do not have a single entry (actual " +
                           std::to_string(container_count) + ")");
    for (const auto& [uid, package] : files) {
        vosk::Unsigned128 descriptor;
        if (descriptor_of(uid, descriptor) && Get_Mxf_Set_Kind(descriptor) == Kind_MultipleDescriptor)
            emit("OPAtom", "Descriptor of the Top-Level File Package is a Multiple Descriptor");
    }
    // The OP-Atom qualifiers describe the material package, so without one they have nothing to be
    // compared with.
    if (material.empty()) return;
    // Here bit 0 tells one source clip per track (0) from several (1), and bit 1 tells one
    // material track (0) from several (1). Qualifiers of 2 with a single track of one clip pass
    // the bit 0 tests and are reported by the last one.
    if (!(qualifiers & 1) && m_max_clips > 1)
        emit("OPAtom", "One Source Clip in each Material Package Essence Track is signaled but an Essence Track has "
                       "more than one Source Clip (actual " +
                           std::to_string(m_max_clips) + ")");
    // The maximum over the tracks is enough, because the bit is satisfied by a single track with
    // two or more clips.
    if ((qualifiers & 1) && m_max_clips < 2)
        emit("OPAtom", "More than one Source Clip in a Material Package Essence Track is signaled but each one has one "
                       "Source Clip");
    if (!(qualifiers & 2) && m_tracks > 1)
        emit("OPAtom", "One Material Package Essence Track is signaled but the Material Package has more than one "
                       "Essence Track (actual " +
                           std::to_string(m_tracks) + ")");
    if ((qualifiers & 2) && m_tracks < 2)
        emit("OPAtom", "More than one Material Package Essence Track is signaled but the Material Package has one "
                       "Essence Track");
}

} // namespace orbicle
