// MXF files whose descriptive-metadata tracks carry AS-11 Core, UK DPP and Segmentation frameworks, written with the
// KLV writer, for the tests of the exports that describe AS-11 programmes.
#pragma once

#include "Klv_Writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace as11_mxf_writer {

using klv_writer::Key;
using klv_writer::Local_Item;
namespace tag = klv_writer::tag;

// The three framework keys are values for Framework::Set, which Bytes passes on unchanged as the
// key of the framework's metadata set.
inline const Key Core_Key = klv_writer::Key_From_Hex("060E2B34025301010D01070B01010100");
inline const Key Segmentation_Key = klv_writer::Key_From_Hex("060E2B34025301010D01070B02010100");
inline const Key UKDPP_Key = klv_writer::Key_From_Hex("060E2B34025301010D0C010101010000");
inline const Key DM_Segment_Key = klv_writer::Set_Key(0x41, 0x00);
// This tag lies below 0x8000, so it cannot collide with the tags Bytes numbers upwards from there;
// its label DM_Framework_Ul is registered separately at the end of Bytes.
inline constexpr std::uint16_t DM_Framework_Tag = 0x6101;
inline const Key DM_Framework_Ul = klv_writer::Key_From_Hex("060E2B340101010206010104020C0000");

// An element label 06.0E.2B.34.01.01.01.0E with bytes 9-16 `low`.
inline Key Element(std::uint64_t low) {
    // Both halves are stored most significant byte first: i = 0 shifts by 56, i = 7 by 0. With low
    // = Core(5), bytes 9-16 become 0D 01 07 0B 01 01 01 05.
    Key key{};
    const std::uint64_t high = 0x060E2B340101010EULL;
    for (int i = 0; i < 8; ++i) {
        key[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        key[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    return key;
}
constexpr std::uint64_t Core(std::uint8_t nn) {
    return 0x0D01070B01010100ULL | nn;
}
constexpr std::uint64_t Segmentation(std::uint8_t nn) {
    return 0x0D01070B02010100ULL | nn;
}
// Here nn goes into the last byte but one, unlike the two functions above: UKDPP(5) is
// 0x0D0C010101010500. The shift binds tighter than the OR, so only nn moves.
constexpr std::uint64_t UKDPP(std::uint8_t nn) {
    return 0x0D0C010101010000ULL | std::uint64_t(nn) << 8;
}

// Header metadata with one material package whose descriptive-metadata tracks each hold one or more segments, every
// segment pointing to an AS-11 framework set.
class As11_Mxf {
public:
    struct Framework {
        Key Set;
        // Each pair is the low half of an element label, as Core, Segmentation or UKDPP return it,
        // and the value's bytes, already encoded by the caller.
        std::vector<std::pair<std::uint64_t, std::string>> Values;
        // Counted at the track's edit rate of 25/1, so 250 is ten seconds. The default 0 is still
        // written as an item.
        std::int64_t Duration = 0; // of its segment
    };
    // A track of segments, each with its framework.
    void Track(const std::vector<Framework>& frameworks) { Tracks.push_back(frameworks); }

    std::string Bytes() {
        std::string sets;
        std::vector<Key> track_uids;
        // Starts above 1 to 3, which the package, storage and preface take below. A first track
        // with one segment uses 100 for the track, 101 for the sequence, 102 for the segment and
        // 103 for its framework.
        std::uint32_t next = 100;
        std::uint32_t track_id = 3;
        for (const std::vector<Framework>& frameworks : Tracks) {
            const Key track = klv_writer::Uid(next++);
            const Key sequence = klv_writer::Uid(next++);
            std::vector<Key> segments;
            for (const Framework& framework : frameworks) {
                const Key segment = klv_writer::Uid(next++);
                const Key framework_uid = klv_writer::Uid(next++);
                segments.push_back(segment);
                sets += klv_writer::Metadata_Set(
                    DM_Segment_Key, segment,
                    {klv_writer::Item_Uid(DM_Framework_Tag, framework_uid),
                     klv_writer::Item_U64(tag::Duration, static_cast<std::uint64_t>(framework.Duration))});
                std::vector<Local_Item> items;
                for (const auto& [low, value] : framework.Values) {
                    // The tag comes from the count before the entry is added: the first value gets
                    // 0x8000, the third 0x8002. Numbering runs on across frameworks and tracks, so
                    // an element used twice gets two tags with the same label.
                    const auto local_tag = static_cast<std::uint16_t>(0x8000 + Dynamic.size());
                    Dynamic.emplace_back(local_tag, Element(low));
                    items.push_back({local_tag, value});
                }
                sets += klv_writer::Metadata_Set(framework.Set, framework_uid, items);
            }
            sets += klv_writer::Metadata_Set(klv_writer::Sequence_Key(), sequence,
                                             {klv_writer::Item_Uids(tag::StructuralComponents, segments)});
            sets += klv_writer::Metadata_Set(klv_writer::TimelineTrack_Key(), track,
                                             {klv_writer::Item_U32(tag::TrackID, track_id++),
                                              klv_writer::Item_Rational(tag::EditRate, 25, 1),
                                              klv_writer::Item_Uid(tag::Sequence, sequence)});
            track_uids.push_back(track);
        }
        const Key package = klv_writer::Uid(1);
        const Key storage = klv_writer::Uid(2);
        const Key preface = klv_writer::Uid(3);
        // The old sets are appended last, which puts the preface first, as MXF expects of header
        // metadata.
        sets = klv_writer::Metadata_Set(klv_writer::Preface_Key(), preface,
                                        {klv_writer::Item_Uid(tag::ContentStorage, storage)}) +
               klv_writer::Metadata_Set(klv_writer::ContentStorage_Key(), storage,
                                        {klv_writer::Item_Uids(tag::Packages, {package})}) +
               klv_writer::Metadata_Set(klv_writer::MaterialPackage_Key(), package,
                                        {klv_writer::Item_Umid(tag::PackageUID, klv_writer::Make_Umid(1)),
                                         klv_writer::Item_Uids(tag::Tracks, track_uids)}) +
               sets;
        klv_writer::Dv_File_Options options;
        options.Header_Metadata = sets;
        // A copy, so adding the framework tag leaves Dynamic, whose size numbers the tags,
        // unchanged.
        options.Dynamic_Tags = Dynamic;
        options.Dynamic_Tags.emplace_back(DM_Framework_Tag, DM_Framework_Ul);
        return klv_writer::Dv_File({}, options);
    }

private:
    std::vector<std::vector<Framework>> Tracks;
    // Local tag and full label of each value written, in order of use.
    std::vector<std::pair<std::uint16_t, Key>> Dynamic;
};

// The count constructor keeps a zero byte, so Byte(0) has length 1.
inline std::string Byte(std::uint8_t value) {
    return std::string(1, static_cast<char>(value));
}

} // namespace as11_mxf_writer
