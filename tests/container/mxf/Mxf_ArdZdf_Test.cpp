// The ARD_ZDF delivery profile check: the run's derived values, when it stops, and the header metadata group
// (Preface, Identification, Content Storage, packages and their tracks). The records are filled directly.
#include "Mxf_ArdZdf_Test_Support.h"
#include "Mxf_Test_Support.h"
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace mxf_ardzdf_test {

namespace {

using orbicle::Make_Mxf_Rational;
using orbicle::Make_Mxf_UInt_BE;
using orbicle::Make_Mxf_UL;
using orbicle::Mxf_Set_Items;
using orbicle::StreamKind;

constexpr std::size_t HDF_01a = 0, HDF_02a = 2, SDF_02 = 7, XDF_02 = 9;

constexpr std::uint64_t Preface_Uid = 1, Storage_Uid = 2;
constexpr std::uint64_t Label_High = 0x060E2B3404010101;

// A track of a package: its kind letter ('V', 'A', 'T' or 'M'), TrackID, edit rate numerator, origin item (empty:
// none) and, in a material package, the SourceTrackID of its one clip.
struct Track {
    char Kind;
    std::uint32_t TrackID;
    std::uint32_t Rate = 25;
    std::string Origin = Make_Mxf_UInt_BE(0, 8);
    std::uint32_t SourceTrackID = 0xFFFFFFFF;
};

using Message_Items = std::vector<std::pair<std::string, std::string>>;

// The texts of a list's messages, without their ids.
std::vector<std::string> Texts_Of(const Message_Items& items) {
    std::vector<std::string> out;
    for (const auto& [text, id] : items)
        out.push_back(text);
    return out;
}

// The Delta Entry Array of n entries; the second one's PosTableIndex is -1 when asked.
std::string Delta_Entries(std::uint32_t count, bool reordered_second = false) {
    std::string out = Make_Mxf_UInt_BE(count, 4) + Make_Mxf_UInt_BE(6, 4);
    for (std::uint32_t i = 0; i < count; ++i)
        out += (reordered_second && i == 1 ? std::string("\xFF", 1) : std::string(1, '\0')) + std::string(5, '\0');
    return out;
}

// A segment that meets a kind of that frame rate: constant size, or (flags given) long GOP with its index entries,
// the first of which points at an essence offset.
orbicle::Mxf_IndexSegment_Capture Segment(std::uint32_t rate, std::int64_t start = 0, const std::string& flags = "",
                                          std::uint64_t essence_offset = 0) {
    orbicle::Mxf_IndexSegment_Capture segment;
    Mxf_Set_Items& items = segment.Items;
    items[0x3F0B] = Make_Mxf_Rational(rate, 1);
    items[0x3F0C] = Make_Mxf_UInt_BE(static_cast<std::uint64_t>(start), 8);
    items[0x3F09] = Delta_Entries(2, rate == 50);
    items[0x3F11] = Make_Mxf_UInt_BE(1, 1);
    items[0x3F12] = Make_Mxf_UInt_BE(1, 1);
    items[0x3F13] = Make_Mxf_UInt_BE(0, 1);
    if (flags.empty()) {
        items[0x3F08] = Make_Mxf_UInt_BE(0, 1);
        items[0x3F0D] = Make_Mxf_UInt_BE(0, 8);
        items[0x3F05] = Make_Mxf_UInt_BE(1000, 4);
        return segment;
    }
    items[0x3F08] = Make_Mxf_UInt_BE(1, 1);
    items[0x3F0D] = Make_Mxf_UInt_BE(flags.size(), 8);
    items[0x3F05] = Make_Mxf_UInt_BE(0, 4);
    items[0x3F0A] = Make_Mxf_UInt_BE(flags.size(), 4) + Make_Mxf_UInt_BE(11, 4) + std::string(3, '\0') +
                    Make_Mxf_UInt_BE(essence_offset, 8);
    segment.Entry_Flags = flags;
    return segment;
}

// The header metadata of a file that meets the HDF profiles' Preface items; packages are added to its content
// storage.
class Header_Metadata {
public:
    Header_Metadata() {
        Parser.Preface_InstanceUID = Uid(Preface_Uid);
        Add_Set(Preface_Uid, {{0x3B05, Make_Mxf_UInt_BE(0x0103, 2)},
                              {0x0404050300000000, Make_Mxf_UInt_BE(1, 1)},
                              {0x3B09, Make_Mxf_UL(Label_High, 0x0D01020101010900)}});
        Parser.Prefaces[Uid(Preface_Uid)].ContentStorage = Uid(Storage_Uid);
        Parser.ContentStorages[Uid(Storage_Uid)];
    }

    static vosk::Unsigned128 Uid(std::uint64_t number) { return {number, 0}; }

    void Add_Set(std::uint64_t uid, Mxf_Set_Items items) {
        items[0x3C0A] = Make_Mxf_UL(0, uid);
        Parser.Set_Properties[Uid(uid)] = std::move(items);
    }
    Mxf_Set_Items& Preface() { return Parser.Set_Properties[Uid(Preface_Uid)]; }

    // A package listed by the content storage; a source package gets a multiple descriptor unless told otherwise.
    void Package(bool material, const std::vector<Track>& tracks, bool multiple = true) {
        orbicle::Mxf_Package& package = Parser.Packages[Uid(Next)];
        Parser.ContentStorages[Uid(Storage_Uid)].Packages.push_back(Uid(Next++));
        package.IsSourcePackage = !material;
        const std::uint64_t descriptor = Next;
        if (!material) {
            package.Descriptor = Uid(Next);
            Parser.Descriptors[Uid(Next++)].Type = multiple ? 1 : 0;
        }
        for (const Track& track : tracks) {
            const std::uint64_t track_uid = Next++, sequence = Next++, clip = Next++;
            std::uint64_t definition = 0x0103020201000000; // picture
            if (track.Kind == 'A') definition = 0x0103020202000000;
            if (track.Kind == 'T') definition = 0x0103020101000000;
            if (track.Kind == 'M') definition = 0x0103020110000000;
            Add_Set(sequence, {{0x0201, Make_Mxf_UL(Label_High, definition)}});
            Mxf_Set_Items items{{0x4B01, Make_Mxf_Rational(track.Rate, 1)}};
            if (!track.Origin.empty()) items[0x4B02] = track.Origin;
            if (!material && (track.Kind == 'V' || track.Kind == 'A')) {
                // The element key of a picture item, or of the sound item of the track, and a linked descriptor.
                const std::uint32_t number = track.Kind == 'V' ? 0x15010500 : 0x16010100 + track.TrackID;
                items[0x4804] = Make_Mxf_UInt_BE(number, 4);
                const std::uint64_t file_descriptor = Next++;
                Parser.Descriptors[Uid(descriptor)].SubDescriptors.push_back(Uid(file_descriptor));
                Parser.Descriptors[Uid(file_descriptor)].LinkedTrackID = track.TrackID;
                Add_Set(file_descriptor, {{0x3002, Make_Mxf_UInt_BE(track.TrackID, 8)}});
            }
            Add_Set(track_uid, items);
            orbicle::Mxf_Track& record = Parser.Tracks[Uid(track_uid)];
            record.Sequence = Uid(sequence);
            record.TrackID = track.TrackID;
            Parser.Components[Uid(sequence)].StructuralComponents = {Uid(clip)};
            Parser.Components[Uid(clip)].SourceTrackID = track.SourceTrackID;
            if (track.Kind == 'T') {
                Parser.Components[Uid(clip)].Timecode.StartTimecode = Start_Timecode;
                Parser.Components[Uid(clip)].Timecode.RoundedTimecodeBase = static_cast<std::uint16_t>(track.Rate);
            }
            package.Tracks.push_back(Uid(track_uid));
        }
    }

    // The usual pair: a material package playing the time code, picture and sound tracks of the file source
    // package (TrackIDs 1 to 2 + sound).
    void Usual_Packages(std::uint32_t rate = 25, std::uint32_t sound = 8) {
        std::vector<Track> material{{'T', 1, rate}}, source{{'T', 1, rate}};
        for (std::uint32_t id = 2; id <= 2 + sound; ++id) {
            material.push_back({id == 2 ? 'V' : 'A', id, rate, Make_Mxf_UInt_BE(0, 8), id});
            source.push_back({id == 2 ? 'V' : 'A', id, rate});
        }
        Package(true, material);
        Package(false, source);
    }

    // System items before the essence, with a time code equal to the start time code, at a content package rate.
    void System_Items(std::int16_t rate_code = 4, std::uint32_t frame_rate = 25) {
        Parser.SystemMetadataPack_Seen = Parser.SystemItem_Seen = Parser.System_Item_Before_Essence = true;
        Parser.SDTI_PackageRate_Code = rate_code;
        Parser.SDTI_TimeCode = vosk::Smpte_Timecode::Construct_From_Frame_Count(
            static_cast<std::uint64_t>(Start_Timecode), frame_rate - 1, 0);
    }
    std::int64_t Start_Timecode = 900000; // 10:00:00:00 at 25 frames per second

    // Partitions that meet a profile of that KAG size (the index table in the header partition, the essence in
    // one body partition unless told otherwise), listed by a random index pack that was read, and one index table
    // segment of constant-size edit units at 25 per second.
    void Partitions(std::uint32_t kag, bool body = true) {
        const auto partition = [&](std::uint8_t kind, std::uint64_t offset, std::uint64_t header_bytes) {
            orbicle::Mxf_Partition out;
            out.PartitionKind = kind;
            out.PartitionStatus = 4;
            out.PackOffset = offset;
            out.MajorVersion = 1;
            out.MinorVersion = 3;
            out.KAGSize = kag;
            out.HeaderByteCount = header_bytes;
            out.OperationalPattern = {0x0D01020101010900, Label_High};
            Parser.Rip_Entries.push_back({offset, 0});
            Parser.Parsed_Pack_Offsets.insert(offset);
            return out;
        };
        Parser.Partitions = {partition(2, 0, 2000000)};
        Parser.Partitions[0].IndexSID = 1;
        if (body) {
            Parser.Partitions.push_back(partition(3, 2500000, 0));
            Parser.Partitions.back().BodySID = 1;
        }
        Parser.Partitions.push_back(partition(4, 3000000, 2000000));
        Parser.RandomIndexPack_Done = true;
        Parser.Essence_Order = {1};
        Parser.IndexSegment_Captures = {Segment(25)};
    }

    // Makes the file meet "ARD_ZDF_HDF-02a", after Partitions(1), Usual_Packages() and System_Items(): sound
    // element keys 16.08.03.01 to 16.08.03.08, complete picture and sound descriptors, an AVC sub-descriptor, the
    // video stream of the picture essence, the essence elements in track order.
    void Meet_Hdf02a() {
        std::vector<std::uint32_t> order;
        for (auto& [uid, package] : Parser.Packages) {
            if (!package.IsSourcePackage) continue;
            for (const vosk::Unsigned128& track : package.Tracks) {
                Mxf_Set_Items& items = Parser.Set_Properties[track];
                if (!items.count(0x4804)) continue; // the time-code track
                const std::uint32_t id = Parser.Tracks[track].TrackID;
                const std::uint32_t number = id == 2 ? 0x15010500 : 0x16080300 + (id - 2);
                items[0x4804] = Make_Mxf_UInt_BE(number, 4);
                order.push_back(number);
            }
        }
        for (auto& [uid, descriptor] : Parser.Descriptors) {
            if (descriptor.LinkedTrackID == 2) {
                Parser.Set_Properties[uid] = mxf_ardzdf_support::Hdf02_Picture();
                descriptor.SubDescriptors = {Uid(Avc_Sub_Descriptor_Uid)};
            } else if (descriptor.LinkedTrackID >= 3 && descriptor.LinkedTrackID <= 10) {
                Parser.Set_Properties[uid] = mxf_ardzdf_support::Hdf02_Sound();
            }
        }
        Parser.Set_Properties[Uid(Avc_Sub_Descriptor_Uid)] = mxf_ardzdf_support::Hdf02_Avc_Sub_Descriptor();
        orbicle::Mxf_Essence& video = Parser.Essences[0x15010500];
        video.TrackID = 2;
        video.Parsers.clear();
        video.Parsers.push_back(
            std::make_unique<mxf_ardzdf_support::Video_Stand_In>(mxf_ardzdf_support::Hdf02_Video()));
        Parser.Essence_Order = order;
        for (orbicle::Mxf_IndexSegment_Capture& segment : Parser.IndexSegment_Captures)
            segment.Items[0x3F09] = Delta_Entries(static_cast<std::uint32_t>(order.size() + 1));
    }
    static constexpr std::uint64_t Avc_Sub_Descriptor_Uid = 9000;

    // The findings of the header metadata group alone.
    Message_Items Items(std::size_t profile, bool stop_at_first = false) {
        orbicle::Mxf_ArdZdf_Run run(profile, stop_at_first);
        Parser.Check_Mxf_ArdZdf_Header_Metadata(run);
        return run.List.Items;
    }
    std::vector<std::string> Texts(std::size_t profile, bool stop_at_first = false) {
        return Texts_Of(Items(profile, stop_at_first));
    }
    bool Has(std::size_t profile, const std::string& text) {
        const std::vector<std::string> texts = Texts(profile);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    orbicle::File_Mxf Parser;

private:
    std::uint64_t Next = 100;
};

TEST(MxfArdZdf, DerivedValuesOfTheProfileKinds) {
    const struct {
        std::size_t Profile;
        std::uint32_t Rate, Kag, Width, Height, Element_Key;
        std::uint8_t Audio_Class, Rate_Code;
    } cases[] = {
        {0, 25, 512, 1920, 1080, 0x15010500, 8, 4}, {3, 25, 1, 1920, 1080, 0x15010500, 16, 4},
        {4, 50, 1, 1280, 720, 0x15010500, 8, 10},   {6, 25, 512, 720, 576, 0x05010100, 1, 4},
        {7, 25, 1, 720, 576, 0x18010100, 8, 4},     {9, 50, 512, 3840, 2160, 0x15010500, 0, 10},
    };
    for (const auto& c : cases) {
        const orbicle::Mxf_ArdZdf_Run run(c.Profile, true);
        EXPECT_EQ(run.Frame_Rate, c.Rate) << c.Profile;
        EXPECT_EQ(run.Kag_Size, c.Kag) << c.Profile;
        EXPECT_EQ(run.Width, c.Width) << c.Profile;
        EXPECT_EQ(run.Height, c.Height) << c.Profile;
        EXPECT_EQ(run.Picture_Element_Key, c.Element_Key) << c.Profile;
        EXPECT_EQ(run.Audio_Class, c.Audio_Class) << c.Profile;
        EXPECT_EQ(run.Content_Package_Rate, c.Rate_Code) << c.Profile;
        EXPECT_EQ(run.List.Flag, 1);
    }
    const orbicle::Mxf_ArdZdf_Run hdf01(HDF_01a, false);
    EXPECT_EQ(hdf01.Max_Gop_Size, 12u);
    EXPECT_EQ(hdf01.Max_Index_Segment_Duration, 240u);
    const orbicle::Mxf_ArdZdf_Run xdf02(XDF_02, false);
    EXPECT_EQ(xdf02.Slice_Count, 8u);
    EXPECT_EQ(orbicle::Format_Mxf_Bytes_Hex(xdf02.Transfer_Hlg), "060E2B34.0401010D.04010101.010B0000");
    EXPECT_EQ(orbicle::Format_Mxf_Bytes_Hex(xdf02.Primaries_Bt709), "060E2B34.04010106.04010101.03030000");
    EXPECT_EQ(orbicle::Format_Mxf_Bytes_Hex(xdf02.Equations_Bt2020), "060E2B34.0401010D.04010101.02060000");
}

TEST(MxfArdZdf, MissingPrefaceOrStorageEndsTheRun) {
    {
        Header_Metadata file;
        file.Parser.Prefaces.clear();
        file.Usual_Packages();
        EXPECT_EQ(file.Texts(HDF_02a), std::vector<std::string>{"Preface is missing"});
    }
    {
        // Earlier findings stay; nothing about packages or tracks follows.
        Header_Metadata file;
        file.Preface().erase(0x3B05);
        file.Usual_Packages(30);
        file.Parser.ContentStorages.clear();
        EXPECT_EQ(file.Texts(HDF_02a), (std::vector<std::string>{"Preface Version is missing (expected 1.3)",
                                                                 "Content Storage is missing"}));
    }
    {
        // A source package with a plain descriptor is not the file Source Package.
        Header_Metadata file;
        file.Package(true, {{'V', 1}});
        file.Package(false, {{'V', 1, 30}}, false);
        EXPECT_EQ(file.Texts(HDF_02a), std::vector<std::string>{"Material Package or file Source Package is missing"});
    }
}

TEST(MxfArdZdf, PrefaceItemsByKind) {
    Header_Metadata file;
    file.Usual_Packages();
    file.Preface()[0x3B05] = Make_Mxf_UInt_BE(0x0102, 2);
    file.Preface().erase(0x0404050300000000);
    EXPECT_EQ(file.Texts(HDF_02a), (std::vector<std::string>{"Preface Version is wrong (actual 1.2, expected 1.3)",
                                                             "Is RIP Present is missing (expected 1)"}));
    // Neither item is looked at for the SD kinds, the flag not for the XDF kinds (whose frame rate is 50).
    EXPECT_TRUE(file.Texts(SDF_02).empty());
    EXPECT_FALSE(file.Has(XDF_02, "Is RIP Present is missing (expected 1)"));

    const struct {
        std::string Pattern; // empty: absent
        std::string Expected;
    } patterns[] = {
        {"", "Preface Operational Pattern is missing"},
        {Make_Mxf_UL(Label_High, 0x0D01020101020900),
         "Preface Operational Pattern is wrong (actual 060E2B34.04010101.0D010201.01020900, expected OP1a with "
         "internal essence)"},
        {Make_Mxf_UL(Label_High, 0x0D01020101010B00),
         "Preface Operational Pattern is wrong (actual 060E2B34.04010101.0D010201.01010B00, expected OP1a with "
         "internal essence)"},
        {Make_Mxf_UInt_BE(1, 4), "Preface Operational Pattern is wrong (actual 1, expected OP1a with internal "
                                 "essence)"},
    };
    for (const auto& c : patterns) {
        Header_Metadata op;
        op.Usual_Packages();
        if (c.Pattern.empty())
            op.Preface().erase(0x3B09);
        else
            op.Preface()[0x3B09] = c.Pattern;
        EXPECT_EQ(op.Texts(SDF_02), std::vector<std::string>{c.Expected});
    }
}

TEST(MxfArdZdf, IdentificationOfTheXdfKinds) {
    Header_Metadata file;
    file.Usual_Packages(50);
    EXPECT_TRUE(file.Has(XDF_02, "Identification is missing"));

    const auto identification = [&](std::uint64_t uid, const std::string& platform) {
        file.Add_Set(uid, {{0x3C01, "c"}, {0x3C02, "p"}, {0x3C03, "v"}, {0x3C07, "t"}, {0x3C08, platform}});
        file.Parser.Prefaces[Header_Metadata::Uid(Preface_Uid)].Identifications.push_back(Header_Metadata::Uid(uid));
    };
    identification(10, "");
    identification(11, "x");
    // Only the last one listed is tested.
    EXPECT_TRUE(file.Texts(XDF_02).empty());
    identification(12, "");
    EXPECT_EQ(file.Texts(XDF_02), std::vector<std::string>{"Identification Platform is missing"});
    file.Parser.Set_Properties[Header_Metadata::Uid(12)].erase(0x3C01);
    EXPECT_EQ(file.Texts(XDF_02), (std::vector<std::string>{"Identification Company Name is missing",
                                                            "Identification Platform is missing"}));
    // HDF and SD files get no Identification message.
    EXPECT_FALSE(file.Has(SDF_02, "Identification Company Name is missing"));
    EXPECT_FALSE(file.Has(HDF_02a, "Identification Company Name is missing"));
}

TEST(MxfArdZdf, PackagesOfTheContentStorage) {
    Header_Metadata file;
    file.Usual_Packages();
    file.Package(true, {{'V', 1, 30}});
    file.Package(false, {{'V', 1, 30}});
    // The first of each is the one checked.
    EXPECT_EQ(file.Texts(HDF_02a),
              (std::vector<std::string>{"More than 1 Material Package", "More than 1 file Source Package"}));
}

TEST(MxfArdZdf, TracksOfBothPackages) {
    using Items = Message_Items;
    {
        Header_Metadata file;
        file.Package(true, {{'T', 1, 30}, {'V', 2, 30, Make_Mxf_UInt_BE(0, 8), 7}, {'A', 3, 25, "", 0xFFFFFFFF}});
        file.Package(false, {{'T', 1, 25}, {'V', 7, 25, Make_Mxf_UInt_BE(3, 8)}});
        EXPECT_EQ(file.Items(HDF_02a),
                  (Items{{"Material Package Track Edit Rate is wrong (actual 30/1, expected 25/1)", "1-Material"},
                         {"Material Package Track Edit Rate is wrong (actual 30/1, expected 25/1)", "7"},
                         {"Track Origin is wrong (actual 3, expected 0)", "7"}}));
        // Long-GOP kinds do not look at the origin.
        EXPECT_EQ(file.Items(HDF_01a),
                  (Items{{"Material Package Track Edit Rate is wrong (actual 30/1, expected 25/1)", "1-Material"},
                         {"Material Package Track Edit Rate is wrong (actual 30/1, expected 25/1)", "7"},
                         {"Track Origin is not the same in all tracks (actual 3 and 0)", "7"}}));
    }
    {
        // HDF-01 source origins: negative, and different from the first valid one.
        Header_Metadata file;
        file.Package(true, {{'V', 1}});
        file.Package(false, {{'V', 1, 25, Make_Mxf_UInt_BE(~std::uint64_t(0), 8)},
                             {'A', 2, 25, ""},
                             {'A', 3, 25, Make_Mxf_UInt_BE(2, 8)}});
        EXPECT_EQ(file.Items(HDF_01a), (Items{{"Track Origin is wrong (actual -1, expected 0 or more)", "1"},
                                              {"Track Origin is not the same in all tracks (actual 2 and 0)", "3"}}));
    }
}

TEST(MxfArdZdf, DescriptiveMetadataTracks) {
    Header_Metadata file;
    file.Package(true, {{'V', 1, 50, Make_Mxf_UInt_BE(0, 8), 2}, {'M', 5, 50}});
    file.Package(false, {{'V', 2, 50}, {'M', 6, 50}});
    orbicle::Mxf_ArdZdf_Run xdf(XDF_02, false);
    EXPECT_FALSE(file.Parser.Check_Mxf_ArdZdf_Header_Metadata(xdf));
    EXPECT_EQ(xdf.Source_Kinds, "V");
    EXPECT_EQ(xdf.Source_Tracks.size(), 1u);
    EXPECT_EQ(xdf.Material_Kinds, "V");
    EXPECT_FALSE(file.Has(XDF_02, "Descriptive Metadata is present"));
    const std::vector<std::pair<std::string, std::string>> hdf = file.Items(HDF_02a);
    EXPECT_NE(
        std::find(hdf.begin(), hdf.end(), std::pair<std::string, std::string>{"Descriptive Metadata is present", ""}),
        hdf.end());
}

TEST(MxfArdZdf, StopAtFirstKeepsOneMessage) {
    Header_Metadata file;
    file.Preface().erase(0x3B05);
    file.Preface().erase(0x3B09);
    file.Package(true, {{'V', 1, 30}, {'A', 2, 30}});
    file.Package(false, {{'V', 1, 30}});
    EXPECT_GT(file.Texts(HDF_02a).size(), 3u);
    EXPECT_EQ(file.Texts(HDF_02a, true), std::vector<std::string>{"Preface Version is missing (expected 1.3)"});
    file.Preface()[0x3B05] = Make_Mxf_UInt_BE(0x0103, 2);
    EXPECT_EQ(file.Texts(HDF_02a, true), std::vector<std::string>{"Preface Operational Pattern is missing"});
    file.Preface()[0x3B09] = Make_Mxf_UL(Label_High, 0x0D01020101010900);
    EXPECT_EQ(file.Texts(HDF_02a, true),
              std::vector<std::string>{"Material Package Track Edit Rate is wrong (actual 30/1, expected 25/1)"});
}

// Through the profile driver: the findings of a requested profile are recorded with its name; a file that meets a
// profile gets its name in "CompliantWith" and, without the option, no message.
TEST(MxfArdZdf, RequestedProfileFindingsAreRecorded) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    const std::int64_t saved = global.Get_Conformance_Limit();
    global.Set_Conformance_Limit(32);
    orbicle::Analysis_Config config;
    {
        Header_Metadata file;
        file.Parser.Attach_Analysis(&config, nullptr);
        file.Parser.Create_Stream(StreamKind::General);
        file.Partitions(1);
        file.Parser.Prefaces.clear();
        file.Parser.Profile_Bits = 1u << HDF_02a;
        file.Parser.Check_Mxf_Profiles();
        ASSERT_TRUE(file.Parser.Conformance);
        std::vector<std::string> recorded;
        for (const auto& message : file.Parser.Conformance->Merged[0])
            recorded.push_back(message.Field_Name + " | " + message.Text);
        EXPECT_EQ(recorded, (std::vector<std::string>{"MXF MxfProfile | ARD_ZDF_HDF-02a: Video stream is missing",
                                                      "MXF MxfProfile | ARD_ZDF_HDF-02a: Preface is missing"}));
    }
    {
        Header_Metadata file;
        file.Parser.Attach_Analysis(&config, nullptr);
        file.Parser.Create_Stream(StreamKind::General);
        file.Partitions(1);
        file.Usual_Packages();
        file.System_Items();
        file.Meet_Hdf02a();
        file.Parser.Check_Mxf_Profiles();
        EXPECT_EQ(file.Parser.Query_Field_By_Name(StreamKind::General, 0, "CompliantWith").Encode_Utf8(),
                  "ARD_ZDF_HDF-02a");
        EXPECT_FALSE(file.Parser.Conformance && !file.Parser.Conformance->Merged[0].empty());
    }
    global.Set_Conformance_Limit(saved);
}

// ---- Partition group ----

std::vector<std::string> Partition_Texts(orbicle::File_Mxf& parser, std::size_t profile, bool stop_at_first = false) {
    orbicle::Mxf_ArdZdf_Run run(profile, stop_at_first);
    parser.Check_Mxf_ArdZdf_Partitions(run);
    return Texts_Of(run.List.Items);
}

TEST(MxfArdZdf, PartitionPacks) {
    constexpr std::size_t XDF_01 = 8;
    const std::string open_complete = "Header Partition status is wrong (actual Open Complete, expected ";
    const struct {
        std::size_t Profile;
        std::uint32_t Kag;
        void (*Change)(orbicle::File_Mxf&);
        std::vector<std::string> Expected;
    } cases[] = {
        {HDF_02a, 1, [](orbicle::File_Mxf&) {}, {}},
        {SDF_02,
         1,
         [](orbicle::File_Mxf& p) {
             for (auto& x : p.Partitions)
                 x.MinorVersion = 2;
         },
         {}},
        {HDF_02a,
         1,
         [](orbicle::File_Mxf& p) {
             for (auto& x : p.Partitions)
                 x.MinorVersion = 2;
         },
         {"Partition version is wrong (actual 1.2, expected 1.3)"}},
        {HDF_02a, 512, [](orbicle::File_Mxf&) {}, {"KAG size is wrong (actual 512, expected 1)"}},
        {XDF_02, 1, [](orbicle::File_Mxf&) {}, {"KAG size is wrong (actual 1, expected 512)"}},
        {HDF_02a,
         1,
         [](orbicle::File_Mxf& p) { p.Partitions[0].OperationalPattern.Low = 0x0D01020101010B00; },
         {"Partition Operational Pattern is wrong (actual 060E2B34.04010101.0D010201.01010B00, expected OP1a "
          "with internal essence)"}},
        {HDF_02a,
         1,
         [](orbicle::File_Mxf& p) { p.Partitions[0].PartitionStatus = 3; },
         {"Header Partition status is wrong (actual Open Complete, expected Closed Complete, Closed Incomplete or "
          "Open Incomplete)"}},
        {XDF_01, 512, [](orbicle::File_Mxf& p) { p.Partitions[0].PartitionStatus = 1; }, {}},
        {XDF_02,
         512,
         [](orbicle::File_Mxf& p) { p.Partitions[0].PartitionStatus = 1; },
         {"Header Partition status is wrong (actual Open Incomplete, expected Closed Complete)"}},
        {HDF_02a,
         1,
         [](orbicle::File_Mxf& p) {
             p.Partitions[0].PartitionStatus = 1;
             p.Partitions.back().HeaderByteCount = 0;
         },
         {"Header Metadata is missing in Footer Partition"}},
        {HDF_02a,
         1,
         [](orbicle::File_Mxf& p) { p.Partitions[0].PackOffset = 16; },
         {"Header Partition is missing", "Random Index Pack does not list all partitions"}},
        {SDF_02,
         1,
         [](orbicle::File_Mxf& p) { p.Partitions[0].HeaderByteCount = 1999999; },
         {"Header Metadata size in Header Partition is wrong (actual 1999999, expected at least 2000000)"}},
        {XDF_02, 512, [](orbicle::File_Mxf& p) { p.Partitions[0].HeaderByteCount = 1999999; }, {}},
        {HDF_02a, 1, [](orbicle::File_Mxf& p) { p.Partitions.pop_back(); }, {"Footer Partition is missing"}},
        {HDF_02a,
         1,
         [](orbicle::File_Mxf& p) {
             p.RandomIndexPack_Done = false;
             p.Parsed_Pack_Offsets.erase(3000000);
         },
         {"Random Index Pack is missing", "Partition is not parsed"}},
    };
    for (const auto& c : cases) {
        Header_Metadata file;
        file.Partitions(c.Kag);
        c.Change(file.Parser);
        EXPECT_EQ(Partition_Texts(file.Parser, c.Profile), c.Expected) << c.Profile << " " << c.Kag;
    }
    // Open Complete is reported for every kind.
    for (std::size_t profile = 0; profile < 10; ++profile) {
        Header_Metadata file;
        file.Partitions(orbicle::Mxf_ArdZdf_Run(profile, false).Kag_Size);
        file.Parser.Partitions[0].PartitionStatus = 3;
        const std::vector<std::string> texts = Partition_Texts(file.Parser, profile);
        ASSERT_EQ(texts.size(), 1u) << profile;
        EXPECT_EQ(texts[0].rfind(open_complete, 0), 0u) << profile;
    }
}

TEST(MxfArdZdf, BodyPartitionsAndStopping) {
    constexpr std::size_t XDF_01 = 8;
    Header_Metadata file;
    file.Partitions(1, false);
    orbicle::Mxf_Partition body = file.Parser.Partitions[1];
    body.PartitionKind = 3;
    body.PackOffset = 2500000;
    body.HeaderByteCount = 100;
    orbicle::Mxf_Partition generic = body;
    generic.PackOffset = 2600000;
    generic.PartitionStatus = 0x11;
    file.Parser.Partitions.insert(file.Parser.Partitions.begin() + 1, {body, generic});
    file.Parser.Rip_Entries = {{0, 0}, {2500000, 1}, {2600000, 2}, {3000000, 0}};
    file.Parser.Parsed_Pack_Offsets = {0, 2500000, 2600000, 3000000};
    orbicle::Mxf_ArdZdf_Run run(HDF_02a, false);
    EXPECT_FALSE(file.Parser.Check_Mxf_ArdZdf_Partitions(run));
    EXPECT_EQ(run.List.Items.size(), 1u);
    EXPECT_EQ(run.List.Items[0].first, "Header Metadata is present in Body Partition");
    ASSERT_EQ(run.Body_Partitions.size(), 1u);
    EXPECT_EQ(run.Body_Partitions[0]->PackOffset, 2500000u);
    EXPECT_EQ(run.Header_Partition, &file.Parser.Partitions.front());
    EXPECT_EQ(run.Footer_Partition, &file.Parser.Partitions.back());
    // Accepted for XDF-01 (whose KAG size differs).
    EXPECT_EQ(Partition_Texts(file.Parser, XDF_01),
              std::vector<std::string>{"KAG size is wrong (actual 1, expected 512)"});

    // Stopping at the first finding skips the random index pack; without the flag, header and footer copies that
    // differ are listed for the HDF kinds.
    file.Parser.RandomIndexPack_Done = false;
    file.Parser.Footer_Changed_Items.insert({0x0D01010101012F00, 0x3B05});
    const std::vector<std::string> differing = file.Parser.List_Mxf_Differing_Items(false);
    ASSERT_EQ(differing.size(), 1u);
    EXPECT_EQ(Partition_Texts(file.Parser, HDF_02a, true),
              std::vector<std::string>{"Header Metadata is present in Body Partition"});
    file.Parser.Partitions[1].HeaderByteCount = 0;
    EXPECT_TRUE(Partition_Texts(file.Parser, HDF_02a, true).empty());
    EXPECT_EQ(Partition_Texts(file.Parser, HDF_02a),
              (std::vector<std::string>{"Random Index Pack is missing",
                                        "Header Metadata property " + differing[0] +
                                            " is not the same in Header Partition and Footer Partition"}));
    EXPECT_EQ(Partition_Texts(file.Parser, SDF_02), std::vector<std::string>{"Random Index Pack is missing"});
}

// ---- Index table group ----

std::vector<std::string> Index_Texts(orbicle::File_Mxf& parser, std::size_t profile) {
    orbicle::Mxf_ArdZdf_Run run(profile, false);
    parser.Check_Mxf_ArdZdf_Index_Tables(run);
    return Texts_Of(run.List.Items);
}

// One I picture and P pictures.
std::string Gop(std::size_t count) {
    return std::string(1, '\0') + std::string(count - 1, '\x20');
}

TEST(MxfArdZdf, IndexTablesOfConstantSizeKinds) {
    orbicle::File_Mxf parser;
    parser.Essence_Order = {1};
    EXPECT_EQ(Index_Texts(parser, HDF_02a), std::vector<std::string>{"Index Table is missing"});

    parser.IndexSegment_Captures = {Segment(25), Segment(25)};
    EXPECT_TRUE(Index_Texts(parser, HDF_02a).empty());
    parser.IndexSegment_Captures[0].Items[0x3F11] = Make_Mxf_UInt_BE(0, 1);
    parser.IndexSegment_Captures[1].Items[0x3F05] = Make_Mxf_UInt_BE(1200, 4);
    parser.IndexSegment_Captures[1].Items[0x3F0D] = Make_Mxf_UInt_BE(3, 8);
    EXPECT_EQ(Index_Texts(parser, HDF_02a),
              (std::vector<std::string>{"Single Index Location is wrong (actual 0, expected 1)",
                                        "Edit Unit Byte Count is not constant (actual 1200 and 1000)"}));
    orbicle::Mxf_ArdZdf_Run durations(HDF_02a, false);
    parser.Check_Mxf_ArdZdf_Index_Tables(durations);
    EXPECT_EQ(durations.Index_Durations, std::set<std::uint64_t>{3});

    // With nine elements per content package the Delta Entry Array has ten entries.
    parser.IndexSegment_Captures = {Segment(25), Segment(25)};
    parser.Essence_Order.assign(9, 1);
    for (auto& segment : parser.IndexSegment_Captures)
        segment.Items[0x3F0A] = Make_Mxf_UInt_BE(0, 8);
    EXPECT_EQ(Index_Texts(parser, SDF_02), (std::vector<std::string>{"Delta Entry Array entry count is wrong (actual "
                                                                     "2, expected 10)",
                                                                     "Index Entry Array is present"}));
    parser.IndexSegment_Captures[0].Items[0x3F09] = Delta_Entries(10);
    parser.IndexSegment_Captures[1].Items[0x3F09] = Delta_Entries(10).substr(0, 20);
    parser.SDTI_Content_Package_Size = 1001;
    EXPECT_EQ(Index_Texts(parser, SDF_02),
              (std::vector<std::string>{"Index Entry Array is present",
                                        "Delta Entry Array size is wrong (actual 20, "
                                        "expected 68)",
                                        "Content Package size is not the Edit Unit Byte Count (actual 1001, "
                                        "expected 1000)"}));

    // XDF-02: an empty Index Entry Array, Index Duration 0, slices 0.
    parser.Essence_Order = {1};
    parser.SDTI_Content_Package_Size = -1;
    parser.IndexSegment_Captures = {Segment(50)};
    parser.IndexSegment_Captures[0].Items[0x3F09] = Delta_Entries(2);
    parser.IndexSegment_Captures[0].Items[0x3F0A] = Make_Mxf_UInt_BE(0, 8);
    EXPECT_TRUE(Index_Texts(parser, XDF_02).empty());
    parser.IndexSegment_Captures[0].Items[0x3F0A] = Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(11, 4);
    parser.IndexSegment_Captures[0].Items[0x3F0D] = Make_Mxf_UInt_BE(5, 8);
    parser.IndexSegment_Captures[0].Items[0x3F09][9] = 2;
    EXPECT_EQ(Index_Texts(parser, XDF_02),
              (std::vector<std::string>{"Index Duration is wrong (actual 5, expected 0)",
                                        "Delta Entry Array Slice is wrong (actual 2, expected 0)",
                                        "Index Entry Array header is wrong (actual 1 entries of 11 bytes, expected 0 "
                                        "entries of 0 bytes)"}));
}

TEST(MxfArdZdf, IndexTablesOfLongGopKinds) {
    constexpr std::size_t XDF_01 = 8;
    orbicle::File_Mxf parser;
    parser.Essence_Order = {1};
    parser.IndexSegment_Captures = {Segment(25, 0, Gop(12))};
    EXPECT_TRUE(Index_Texts(parser, HDF_01a).empty());
    parser.IndexSegment_Captures[0].Items[0x3F11] = Make_Mxf_UInt_BE(0, 1);
    parser.IndexSegment_Captures[0].Items[0x3F13] = Make_Mxf_UInt_BE(1, 1);
    EXPECT_EQ(Index_Texts(parser, HDF_01a),
              std::vector<std::string>{"Forward Index Direction is wrong (actual 1, expected 0)"});

    // A gap between segments: no GOP check.
    parser.IndexSegment_Captures = {Segment(25, 0, Gop(240)), Segment(25, 250, Gop(12))};
    EXPECT_EQ(Index_Texts(parser, HDF_01a),
              std::vector<std::string>{"Index Table Segments are not contiguous (actual start position 250, "
                                       "expected 240)"});
    parser.IndexSegment_Captures[1] = Segment(25, 240, Gop(12));
    EXPECT_EQ(Index_Texts(parser, HDF_01a),
              std::vector<std::string>{"Index Table GOP size is wrong (actual 240, expected 12 or less)"});

    // Picture order.
    parser.IndexSegment_Captures = {Segment(25, 0, std::string("\x00\x30\x30\x30\x20", 5))};
    EXPECT_EQ(Index_Texts(parser, HDF_01a),
              std::vector<std::string>{"Index Table consecutive B picture count is wrong (actual 3, expected 2 or "
                                       "less)"});
    parser.IndexSegment_Captures = {Segment(25, 0, std::string("\x20\x00\x20", 3))};
    EXPECT_EQ(Index_Texts(parser, HDF_01a), std::vector<std::string>{"Index Table does not start with an I picture"});

    // XDF-01 start positions, and incomplete segments.
    parser.IndexSegment_Captures = {Segment(50, 0, Gop(24) + Gop(24)), Segment(50, 48, Gop(24))};
    EXPECT_EQ(Index_Texts(parser, XDF_01),
              std::vector<std::string>{"Index Table Segment start position is wrong (actual 48, expected a multiple "
                                       "of 480)"});
    parser.IndexSegment_Captures[1].Entry_Flags.pop_back();
    parser.IndexSegment_Captures[0].Items[0x3F09] = Delta_Entries(2);
    EXPECT_EQ(Index_Texts(parser, XDF_01),
              (std::vector<std::string>{"Delta Entry Array does not apply temporal reordering to video only",
                                        "Index Table Segment start position is wrong (actual 48, expected a multiple "
                                        "of 480)",
                                        "Index Entry Array is not complete (actual 23 entries, expected 24)"}));
}

TEST(MxfArdZdf, IndexSegmentsAtTheEssenceStartOfBodyPartitions) {
    orbicle::File_Mxf parser;
    parser.Essence_Order = {1};
    orbicle::Mxf_Partition header, body1, body2;
    header.BodySID = 0;
    body1.BodySID = body2.BodySID = 1;
    body1.BodyOffset = 0;
    body2.BodyOffset = 5000;
    // The index table group after a partition group that found the header and both body partitions.
    const auto texts = [&] {
        orbicle::Mxf_ArdZdf_Run run(HDF_01a, false);
        run.Header_Partition = &header;
        run.Body_Partitions = {&body1, &body2};
        parser.Check_Mxf_ArdZdf_Index_Tables(run);
        return Texts_Of(run.List.Items);
    };
    parser.IndexSegment_Captures = {Segment(25, 0, Gop(12), 0), Segment(25, 12, Gop(6), 4000)};
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Index Table Segment does not start at the essence start of a Body Partition"});

    // Each body partition holds a whole GOP: the first one's GOP runs on into the second.
    parser.IndexSegment_Captures = {Segment(25, 0, Gop(6), 0), Segment(25, 6, std::string(6, '\x20') + Gop(6), 5000)};
    EXPECT_EQ(texts(), std::vector<std::string>{"Body Partition duration is less than 1 GOP"});
}

// ---- Partition layout ----

TEST(MxfArdZdf, PartitionLayoutByKind) {
    constexpr std::size_t XDF_01 = 8;
    // A partition: 'E' essence, 'I' index table, 'B' both, '-' neither.
    const auto make = [](char what) {
        orbicle::Mxf_Partition out;
        out.BodySID = what == 'E' || what == 'B' ? 1 : 0;
        out.IndexSID = what == 'I' || what == 'B' ? 2 : 0;
        return out;
    };
    const struct {
        std::size_t Profile;
        char Header;
        std::string Bodies;
        char Footer; // 0: none
        bool Stop_At_First;
        std::vector<std::string> Expected;
    } cases[] = {
        {XDF_02, 'B', "", 'I', false, {}},
        {XDF_02, 'B', "-", 'I', false, {"Body Partition is present"}},
        {HDF_02a, 'I', "E", 'I', false, {}},
        {HDF_02a, 'I', "EE", 'I', false, {"Essence is not in one Body Partition without Index Table"}},
        {SDF_02, 'I', "E", '-', false, {"Index Table is missing in Footer Partition"}},
        {HDF_01a, '-', "EII", 'I', false, {}},
        {HDF_01a, '-', "EII", '-', false, {"Index Table is missing in Footer Partition"}},
        {HDF_01a,
         'I',
         "E-",
         0,
         false,
         {"Essence or Index Table is present in Header Partition", "Index Table is missing in Body Partition"}},
        {HDF_01a, '-', "", 'I', false, {"Body Partition is missing"}},
        {XDF_01, '-', "EB", 'I', false, {"Last Index Table Segment is not in a separate Body Partition"}},
        {XDF_01, '-', "EB", 'I', true, {}},
        {XDF_01, '-', "E", 'I', false, {"Last Index Table Segment is not in a separate Body Partition"}},
        {XDF_01, '-', "EI", 'I', false, {}},
        {XDF_01, 'E', "", 'I', false, {"Index Table is missing in Header Partition"}},
        {XDF_01, 'B', "E", 'I', false, {"Body Partition is present with essence in Header Partition"}},
        {XDF_01,
         'I',
         "II",
         'I',
         false,
         {"Index Table is present in Header Partition with essence in Body Partitions",
          "First Body Partition does not contain only essence"}},
    };
    for (const auto& c : cases) {
        const orbicle::Mxf_Partition header = make(c.Header), footer = make(c.Footer);
        std::vector<orbicle::Mxf_Partition> bodies;
        for (const char what : c.Bodies)
            bodies.push_back(make(what));
        orbicle::Mxf_ArdZdf_Run run(c.Profile, c.Stop_At_First);
        run.Header_Partition = &header;
        run.Footer_Partition = c.Footer ? &footer : nullptr;
        for (const orbicle::Mxf_Partition& body : bodies)
            run.Body_Partitions.push_back(&body);
        const bool stopped = orbicle::Check_Mxf_ArdZdf_Partition_Layout(run);
        const std::vector<std::string> texts = Texts_Of(run.List.Items);
        EXPECT_EQ(texts, c.Expected) << c.Profile << " " << c.Header << c.Bodies;
        EXPECT_EQ(stopped, c.Stop_At_First && !texts.empty());
    }
}

// ---- The whole run ----

std::vector<std::string> Run_Texts(orbicle::File_Mxf& parser, std::size_t profile, bool stop_at_first = false) {
    const auto list = parser.Check_Mxf_ArdZdf_Profile(profile, stop_at_first);
    return list ? Texts_Of(list->Items) : std::vector<std::string>{};
}

TEST(MxfArdZdf, WholeRunOrderAndStopping) {
    Header_Metadata file;
    file.Usual_Packages();
    file.System_Items();
    file.Meet_Hdf02a();
    // No partitions: the header, footer, random index pack and index table messages; the rest is met.
    EXPECT_EQ(Run_Texts(file.Parser, HDF_02a),
              (std::vector<std::string>{"Header Partition is missing", "Footer Partition is missing",
                                        "Random Index Pack is missing", "Index Table is missing"}));
    EXPECT_EQ(Run_Texts(file.Parser, HDF_02a, true), std::vector<std::string>{"Header Partition is missing"});

    // A file that meets the profile; the other profiles differ in picture coding, frame size, frame rate,
    // partitions or sound tracks.
    file.Partitions(1);
    file.Meet_Hdf02a();
    const auto list = file.Parser.Check_Mxf_ArdZdf_Profile(HDF_02a, false);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(Texts_Of(list->Items), std::vector<std::string>{});
    for (std::size_t profile = 0; profile < 10; ++profile)
        EXPECT_EQ(Run_Texts(file.Parser, profile).empty(), profile == HDF_02a) << profile;
    // The video bitstream group runs first, and not when stopping at the first finding.
    file.Parser.Essences.clear();
    EXPECT_EQ(Run_Texts(file.Parser, HDF_02a).front(), "Video stream is missing");
    EXPECT_TRUE(Run_Texts(file.Parser, HDF_02a, true).empty());

    // A missing Preface ends the run, after the groups before it.
    file.Meet_Hdf02a();
    file.Parser.IndexSegment_Captures.clear();
    file.Parser.Prefaces.clear();
    EXPECT_EQ(Run_Texts(file.Parser, HDF_02a),
              (std::vector<std::string>{"Index Table is missing", "Preface is missing"}));
    EXPECT_EQ(Run_Texts(file.Parser, HDF_02a, true), std::vector<std::string>{"Preface is missing"});
}

// Whether a file meets a profile, without composing the findings after the first, says what the run of every finding
// says: also where only a group that never ends a run finds something (the video bitstream, the index tables), which
// the first-finding run leaves out.
TEST(MxfArdZdf, VerdictAgreesWithTheWholeRun) {
    Header_Metadata file;
    file.Usual_Packages();
    file.System_Items();
    const auto expect_agreement = [&file](const char* state) {
        for (std::size_t profile = 0; profile < 10; ++profile)
            EXPECT_EQ(file.Parser.Meets_Mxf_ArdZdf_Profile(profile), Run_Texts(file.Parser, profile).empty())
                << state << " " << profile;
    };
    file.Meet_Hdf02a();
    expect_agreement("no partitions");
    file.Partitions(1);
    file.Meet_Hdf02a();
    EXPECT_TRUE(file.Parser.Meets_Mxf_ArdZdf_Profile(HDF_02a));
    expect_agreement("met");
    file.Parser.Essences.clear();
    EXPECT_FALSE(file.Parser.Meets_Mxf_ArdZdf_Profile(HDF_02a));
    expect_agreement("no essence");
    file.Meet_Hdf02a();
    file.Parser.IndexSegment_Captures.clear();
    EXPECT_FALSE(file.Parser.Meets_Mxf_ArdZdf_Profile(HDF_02a));
    expect_agreement("no index table");
    file.Parser.Prefaces.clear();
    expect_agreement("no preface");
    EXPECT_FALSE(file.Parser.Meets_Mxf_ArdZdf_Profile(10));
}

// ---- Track layout, time-code tracks, system items ----

// The messages of the track layout group after a header metadata group that found nothing.
Message_Items Layout_Items(orbicle::File_Mxf& parser, std::size_t profile) {
    orbicle::Mxf_ArdZdf_Run run(profile, false);
    EXPECT_FALSE(parser.Check_Mxf_ArdZdf_Header_Metadata(run));
    run.List.Items.clear();
    parser.Check_Mxf_ArdZdf_Track_Layout(run);
    return run.List.Items;
}

TEST(MxfArdZdf, TrackLayoutOfThePackages) {
    using Items = Message_Items;
    constexpr std::size_t HDF_01b = 1, XDF_01 = 8;
    EXPECT_EQ(orbicle::Describe_Mxf_Track_Kinds("TVAAAAAAAAD"), "1 Timecode, 1 Video, 8 Audio, 1 ANC Data");
    {
        Header_Metadata file;
        file.Usual_Packages();
        file.System_Items();
        EXPECT_TRUE(Layout_Items(file.Parser, HDF_02a).empty());
        EXPECT_EQ(Layout_Items(file.Parser, HDF_01b),
                  (Items{{"Source Package tracks are not 1 Timecode, 1 Video and 16 Audio (actual 1 Timecode, 1 "
                          "Video, 8 Audio)",
                          ""}}));
    }
    const struct {
        std::string Kinds;
        bool Accepted;
    } xdf[] = {{"TVAAAAAAAAD", true}, {"TVAAAAAAAAAAAAAAAA", true}, {"TVAAAAAAAAAAAA", false}, {"TVDAAAAAAAA", false}};
    for (const auto& c : xdf) {
        Header_Metadata file;
        std::vector<Track> tracks;
        for (std::size_t i = 0; i < c.Kinds.size(); ++i)
            tracks.push_back({c.Kinds[i] == 'D' ? 'V' : c.Kinds[i], static_cast<std::uint32_t>(i + 1), 50});
        file.Package(true, tracks);
        file.Package(false, tracks);
        file.System_Items(10, 50);
        orbicle::Mxf_ArdZdf_Run run(XDF_01, false);
        file.Parser.Check_Mxf_ArdZdf_Header_Metadata(run);
        run.Source_Kinds = run.Material_Kinds = c.Kinds; // data tracks stand in for themselves
        run.List.Items.clear();
        file.Parser.Check_Mxf_ArdZdf_Track_Layout(run);
        const bool reported =
            !run.List.Items.empty() && run.List.Items[0].first.rfind("Source Package tracks are not 1 Timecode, 1 "
                                                                     "Video, 8 or 16 Audio and optionally 1 ANC Data "
                                                                     "(actual ",
                                                                     0) == 0;
        EXPECT_EQ(reported, !c.Accepted) << c.Kinds;
    }
    {
        // Material tracks that point at the source tracks in another order; a start time code one frame before
        // the system item's.
        Header_Metadata file;
        file.Package(true,
                     {{'T', 1}, {'V', 2, 25, Make_Mxf_UInt_BE(0, 8), 3}, {'A', 3, 25, Make_Mxf_UInt_BE(0, 8), 2}});
        file.Package(false, {{'T', 1}, {'V', 2}, {'A', 3}});
        file.System_Items();
        file.Parser.SDTI_TimeCode.Increment_Frame();
        EXPECT_EQ(Layout_Items(file.Parser, SDF_02),
                  (Items{{"Source Package tracks are not 1 Timecode, 1 Video and 8 Audio (actual 1 Timecode, 1 "
                          "Video, 1 Audio)",
                          ""},
                         {"Source Package start timecode is not the System Item one (actual 10:00:00:00, expected "
                          "10:00:00:01)",
                          "1-Source"},
                         {"Material Package track order is not the Source Package one", ""}}));
    }
    {
        // System items: missing, of another rate, without time code, discontinuous.
        Header_Metadata file;
        file.Usual_Packages(50);
        file.System_Items(4, 50);
        file.Parser.SDTI_UserTimecode_Missing = true;
        file.Parser.SDTI_Timecode_Discontinuous = true;
        EXPECT_EQ(Layout_Items(file.Parser, XDF_01),
                  (Items{{"System Item Content Package Rate is wrong (actual 25, expected 50)", ""},
                         {"Timecode is missing in a System Item", ""},
                         {"Timecode is not continuous in System Items", ""}}));
        file.Parser.SystemItem_Seen = false;
        file.Parser.SDTI_PackageRate_Code = -2;
        file.Parser.Components.begin()->second.StructuralComponents.clear(); // the material time-code sequence
        const Items items = Layout_Items(file.Parser, XDF_01);
        EXPECT_EQ(items.size(), 5u);
        EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"Timecode Track does not contain 1 Timecode Component",
                                                                 "1-Material"}));
        EXPECT_EQ(items[1].first, "System Item with System Metadata Pack and Package Metadata Set is missing or not "
                                  "first");
        EXPECT_EQ(items[2].first, "System Item Content Package Rate is not constant");
        file.Parser.SDTI_TimeCode = vosk::Smpte_Timecode();
        EXPECT_EQ(Layout_Items(file.Parser, XDF_01)[1],
                  (std::pair<std::string, std::string>{"Timecode is missing in System Item", ""}));
    }
}

// ---- Essence track walk ----

TEST(MxfArdZdf, EssenceTrackWalk) {
    using Items = Message_Items;
    Header_Metadata file;
    file.Usual_Packages(25, 2);
    orbicle::Mxf_ArdZdf_Run run(SDF_02, false);
    ASSERT_FALSE(file.Parser.Check_Mxf_ArdZdf_Header_Metadata(run));
    EXPECT_FALSE(file.Parser.Check_Mxf_ArdZdf_Essence_Tracks(run));
    ASSERT_FALSE(run.List.Items.empty());
    EXPECT_EQ(run.List.Items[0], (std::pair<std::string, std::string>{
                                     "Picture Element Key is wrong (actual 15010500, expected 18010100)", "2"}));
    EXPECT_EQ(run.Walked_TrackNumbers, (std::vector<std::uint32_t>{0x15010500, 0x16010103, 0x16010104}));
    ASSERT_NE(run.Video_Container_Duration, nullptr);
    EXPECT_EQ(*run.Video_Container_Duration, Make_Mxf_UInt_BE(2, 8));

    // A track without a linked descriptor, or whose descriptor has no items.
    for (auto& [uid, descriptor] : file.Parser.Descriptors)
        if (descriptor.LinkedTrackID == 3) descriptor.LinkedTrackID = 30;
    for (auto& [uid, descriptor] : file.Parser.Descriptors)
        if (descriptor.LinkedTrackID == 4) file.Parser.Set_Properties.erase(uid);
    orbicle::Mxf_ArdZdf_Run missing(HDF_02a, false);
    ASSERT_FALSE(file.Parser.Check_Mxf_ArdZdf_Header_Metadata(missing));
    EXPECT_FALSE(file.Parser.Check_Mxf_ArdZdf_Essence_Tracks(missing));
    Items found;
    for (const auto& item : missing.List.Items)
        if (item.first == "Essence Descriptor is missing") found.push_back(item);
    EXPECT_EQ(found, (Items{{"Essence Descriptor is missing", "3"}, {"Essence Descriptor is missing", "4"}}));
    EXPECT_EQ(missing.Walked_TrackNumbers.size(), 3u);

    // Stopping at the first finding ends the walk.
    orbicle::Mxf_ArdZdf_Run first(HDF_02a, true);
    ASSERT_FALSE(file.Parser.Check_Mxf_ArdZdf_Header_Metadata(first));
    EXPECT_TRUE(file.Parser.Check_Mxf_ArdZdf_Essence_Tracks(first));
    EXPECT_EQ(first.List.Items.size(), 1u);
    EXPECT_EQ(first.Walked_TrackNumbers.size(), 1u);
}

// ---- A DV50 file ----

// The findings of a small DV50 file against the profile of its content, reviewed once against the file's
// partitions (KAG 512, essence and index table in the header partition, no body partition, no index table in the
// footer), tracks (one sound track) and descriptors (the CDCI descriptor without Signal Standard, Transfer
// Characteristic, image offsets, Container Duration, Active Format Descriptor, Field Dominance and Stored F2 Offset;
// the AES3 descriptor of two channels without Sound Essence Coding and Container Duration); its system items run at
// 25 with the start time code.
TEST(MxfArdZdf, Dv50FileAgainstItsProfile) {
    orbicle::Global_Config& global = orbicle::Global_Config::Instance();
    const std::int64_t saved = global.Get_Conformance_Limit();
    global.Set_Conformance_Limit(32);
    const std::string file = mxf_test::Read_Fixture("mxf-dv50-pal-3.mxf");
    {
        mxf_test::Mxf_Run run;
        run.Parser.Profile_Bits = 1u << SDF_02;
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "ConformanceErrors MXF MxfProfile"),
                  "ARD_ZDF_SDF-02: KAG size is wrong (actual 512, expected 1) / ARD_ZDF_SDF-02: Header Metadata size "
                  "in Header Partition is wrong (actual 5632, expected at least 2000000) / ARD_ZDF_SDF-02: Header "
                  "Partition does not contain only the Index Table / ARD_ZDF_SDF-02: Essence is not in one Body "
                  "Partition without Index Table / ARD_ZDF_SDF-02: Index Table is missing in Footer Partition / "
                  "ARD_ZDF_SDF-02: Source Package tracks are not 1 Timecode, 1 Video and 8 Audio (actual 1 "
                  "Timecode, 1 Video, 1 Audio)");
        // The descriptors' findings go to their streams. The video stream itself (DVCPRO 50, 720 x 576,
        // interlaced bottom field first, 4:2:2, 8 bits), the element keys and order meet the profile.
        EXPECT_EQ(run.Field(StreamKind::Video, "ConformanceErrors MXF MxfProfile"),
                  "ARD_ZDF_SDF-02: Signal Standard is missing (expected 1) / ARD_ZDF_SDF-02: Transfer Characteristic "
                  "is missing (expected 060E2B34.04010101.04010101.01010000) / ARD_ZDF_SDF-02: Image Start Offset is "
                  "missing (expected 0) / ARD_ZDF_SDF-02: Image End Offset is missing (expected 0) / ARD_ZDF_SDF-02: "
                  "Video Container Duration is missing / ARD_ZDF_SDF-02: Active Format Descriptor is missing "
                  "(expected 0x00 or 0x20 or 0x40 or 0x50 or 0x04 or 0x24 or 0x44 or 0x4C) / ARD_ZDF_SDF-02: Field "
                  "Dominance is missing (expected 1) / ARD_ZDF_SDF-02: Stored F2 Offset is missing (expected 0)");
        EXPECT_EQ(run.Field(StreamKind::Audio, "ConformanceErrors MXF MxfProfile"),
                  "ARD_ZDF_SDF-02: Sound Essence Coding is missing (expected 060E2B34.0401010A.04020201.01000000 or "
                  "060E2B34.04010101.04020201.7F000000 or 060E2B34.04010101.04020202.031C0000) / ARD_ZDF_SDF-02: "
                  "Audio Container Duration is missing / ARD_ZDF_SDF-02: Channel Count is wrong (actual 2, expected "
                  "1)");
    }
    {
        mxf_test::Mxf_Run run;
        run.Run(file);
        EXPECT_EQ(trelvox_test::All_Fields(run.Parser).find("ARD_ZDF"), std::string::npos);
    }
    global.Set_Conformance_Limit(saved);
}

} // namespace

} // namespace mxf_ardzdf_test
