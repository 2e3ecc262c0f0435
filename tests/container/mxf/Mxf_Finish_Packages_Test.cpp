// The package walk of File_Mxf's finishing: the time-code streams of the packages' tracks and the reference time
// code, the application and library names, the track reference checks, track durations and frame rates, the
// stream sizes from constant element sizes and the commercial names. Most tests build the header-metadata records
// directly in a parser and run its finishing; a few go through whole files written with the KLV writer.
#include "Mxf_Test_Support.h"
#include "support/Klv_Writer.h"

#include <memory>
#include <string>
#include <vector>

namespace mxf_finish_packages_test {

namespace {

using klv_writer::Item_Text;
using klv_writer::Item_U64;
using klv_writer::Item_Uid;
using klv_writer::Item_Uids;
using klv_writer::Item_Umid;
using klv_writer::Metadata_Set;
using klv_writer::Uid;
using mxf_test::Mxf_Run;
using orbicle::File_Mxf;
using orbicle::No_Value;
using orbicle::StreamKind;

// Records point at each other by identifier, so the tests build links from small numbers. The high
// half is fixed and the low half is the number itself, which lets a test recognise a record by its
// Low value alone, such as 13 for Id(13).
vosk::Unsigned128 Id(std::uint64_t number) {
    vosk::Unsigned128 uid;
    uid.High = 0x0A0B0C0D00000000ULL;
    uid.Low = number;
    return uid;
}

// A parser accepted as MXF, with an analysis of its own, whose records a test fills before the finishing.
class Finish_Bench {
public:
    // The input is opened and accepted here, so a test can fill records and call the finishing
    // without feeding any bytes. The size is the length of the pretended file; the stream size
    // test places its footer inside the default 100000 bytes.
    explicit Finish_Bench(std::uint64_t size = 100000) {
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(size);
        Parser.Accept_Parser();
    }

    // A preface (the current one) naming the content storage and the identifications.
    void Preface(std::uint64_t preface, std::uint64_t storage, std::vector<std::uint64_t> identifications = {}) {
        // The subscript creates the preface on first use. A second call with the same number adds
        // to its identifications instead of replacing them.
        orbicle::Mxf_Preface& record = Parser.Prefaces[Id(preface)];
        record.ContentStorage = Id(storage);
        for (const std::uint64_t identification : identifications)
            record.Identifications.push_back(Id(identification));
        // Being stored among the Prefaces does not select a preface; this line makes it the
        // current one. The primary package test skips it on purpose and stores bare prefaces.
        Parser.Preface_InstanceUID = Id(preface);
    }

    // Packages keep the order of the list, which lets a test put a source package ahead of the
    // material one. With an empty list the loop never runs, so no storage record is made.
    void Storage(std::uint64_t storage, const std::vector<std::uint64_t>& packages) {
        for (const std::uint64_t package : packages)
            Parser.ContentStorages[Id(storage)].Packages.push_back(Id(package));
    }

    // The returned reference lets the caller add what only some tests need, such as the
    // Descriptor.
    orbicle::Mxf_Package& Package(std::uint64_t package, bool source, const std::vector<std::uint64_t>& tracks) {
        orbicle::Mxf_Package& record = Parser.Packages[Id(package)];
        record.IsSourcePackage = source;
        // A package has two identities: the instance identifier that the storage lists and the
        // PackageUID that source clips refer to. The offsets keep them apart: package 20 is stored
        // under Id(20), but its UID halves are Id(0x1014) and Id(0x2014).
        record.PackageUID_High = Id(package + 0x1000);
        record.PackageUID_Low = Id(package + 0x2000);
        for (const std::uint64_t track : tracks)
            record.Tracks.push_back(Id(track));
        return record;
    }

    // The track number is only the key of the record, while track_id is the TrackID that the
    // reference checks compare. The sequence is named by identifier and need not exist yet,
    // because the links are followed later.
    orbicle::Mxf_Track& Track(std::uint64_t track, std::uint32_t track_id, std::uint64_t sequence) {
        orbicle::Mxf_Track& record = Parser.Tracks[Id(track)];
        record.TrackID = track_id;
        record.Sequence = Id(sequence);
        // At 25 edit units a second, the default duration of 50 used below lasts two seconds.
        record.EditRate = 25;
        return record;
    }

    // An empty component list gives a record that carries only a duration, which is all that the
    // frame rate tests need.
    orbicle::Mxf_Component& Sequence(std::uint64_t sequence, const std::vector<std::uint64_t>& components,
                                     std::int64_t duration = 50) {
        orbicle::Mxf_Component& record = Parser.Components[Id(sequence)];
        record.Duration = duration;
        for (const std::uint64_t component : components)
            record.StructuralComponents.push_back(Id(component));
        return record;
    }

    // The start is a frame count, not a time: 900000 frames at base 25 are 36000 seconds, shown as
    // 10:00:00:00.
    orbicle::Mxf_Component& Timecode(std::uint64_t component, std::int64_t start, std::uint16_t base,
                                     bool drop_frame = false, std::int64_t duration = 50) {
        orbicle::Mxf_Component& record = Parser.Components[Id(component)];
        record.Duration = duration;
        // The time code carries the identifier of its component, so a test can tell from
        // TimeCode_Reference.InstanceUID which component was chosen.
        record.Timecode.InstanceUID = Id(component);
        record.Timecode.StartTimecode = start;
        record.Timecode.RoundedTimecodeBase = base;
        record.Timecode.DropFrame = drop_frame;
        return record;
    }

    // A package with one time-code track (track, sequence and component numbered after the package).
    void Timecode_Package(std::uint64_t package, bool source, std::uint32_t track_id, std::int64_t start,
                          std::uint16_t base = 25) {
        // Package 10 takes 11 for the track, 12 for the sequence and 13 for the time code. Package
        // numbers in one test must therefore lie at least four apart, or their records would
        // overlap.
        Package(package, source, {package + 1});
        Track(package + 1, track_id, package + 2);
        Sequence(package + 2, {package + 3});
        Timecode(package + 3, start, base);
    }

    // A field that was never filled reads as an empty text here, so the tests check for absence by
    // comparing with "".
    std::string Field(StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    std::string All_Fields() const { return trelvox_test::All_Fields(Parser); }

    // The parser is given a pointer to this object, so it is declared before Parser: members are
    // destroyed in reverse order and the configuration outlives the parser.
    orbicle::Analysis_Config Config;
    File_Mxf Parser;
};

// ---------------------------------------------------------------------------------------------------------------
// Time codes

TEST(MxfFinishPackages, TimeCodeStreamsMaterialFirstAndTheSourceIsTheReference) {
    for (const bool from_material : {false, true}) {
        SCOPED_TRACE(from_material ? "from the material package" : "default");
        Finish_Bench bench;
        bench.Preface(1, 2);
        bench.Storage(2, {20, 10}); // the source package is listed first
        bench.Timecode_Package(10, false, 1, 900000);
        bench.Timecode_Package(20, true, 1, 900025);
        // The choice has to be in place before the setup call, which is where the reference is
        // picked.
        bench.Parser.Timecode_From_MaterialPackage = from_material;
        // The setup is called on its own so that the reference can be examined before the
        // finishing runs.
        bench.Parser.Setup_Package_TimeCodes();

        // The low value names the chosen component: 13 belongs to material package 10 and 23 to
        // source package 20.
        EXPECT_EQ(bench.Parser.TimeCode_Reference.InstanceUID.Low, from_material ? 13u : 23u);
        // The start is divided by the base: 900000 / 25 = 36000 seconds for the material package
        // and 900025 / 25 = 36001 for the source.
        EXPECT_DOUBLE_EQ(bench.Parser.TimeCode_Reference_Seconds, from_material ? 36000.0 : 36001.0);
        // The same start in nanoseconds: 36001 seconds become 36001000000000.
        EXPECT_EQ(bench.Parser.Timing_Current.DTS, from_material ? 36000000000000ULL : 36001000000000ULL);
        // The events start at the reference too.
        EXPECT_EQ(bench.Config.Event_Start_Time, from_material ? 36000000000000ULL : 36001000000000ULL);
        // The material start is kept in both runs, whichever package supplies the reference.
        EXPECT_EQ(bench.Parser.TimeCode_Material.StartTimecode, 900000);

        bench.Parser.Run_Finishing();
        // The material stream comes first although the storage lists the source package first. The
        // count is asserted because the checks below read position 1.
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 2u);
        EXPECT_EQ(bench.Field(StreamKind::Other, "ID", 0), "1-Material");
        EXPECT_EQ(bench.Field(StreamKind::Other, "ID", 1), "1-Source");
        EXPECT_EQ(bench.Field(StreamKind::Other, "Type", 1), "Time code");
        EXPECT_EQ(bench.Field(StreamKind::Other, "Format", 1), "MXF TC");
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame", 0), "10:00:00:00");
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame", 1), "10:00:01:00");
        // The last frame is included in the count: 50 frames from 900025 end at 900074, which is
        // 49 frames, or 1 second and 24 frames, after 10:00:01:00.
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_LastFrame", 1), "10:00:02:24");
        EXPECT_EQ(bench.Field(StreamKind::Other, "FrameCount", 1), "50");
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_Settings", 0), "Material Package");
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_Settings", 1), "Source Package");
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_Stripped", 1), "Yes");
    }
}

// Two time-code components in one sequence: two frames apart they show the frame between them in one stream.
TEST(MxfFinishPackages, TwoComponentsTwoFramesApartGiveTheFrameBetween) {
    struct Case {
        std::int64_t Second_Start;
        std::vector<std::string> First_Frames;
    };
    // The rows pin the gap to exactly two. Starts 900000 and 900002 merge into one stream at
    // 900001, or 10:00:00:01, while gaps of three frames and of one frame leave two streams with
    // their own starts.
    const Case cases[] = {
        {900002, {"10:00:00:01"}},
        {900003, {"10:00:00:00", "10:00:00:03"}},
        {900001, {"10:00:00:00", "10:00:00:01"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Second_Start);
        Finish_Bench bench;
        bench.Preface(1, 2);
        bench.Storage(2, {10});
        bench.Package(10, true, {11});
        bench.Track(11, 1, 12);
        // Both components hang on the one sequence of the one track, so any second stream comes
        // from the components and not from another track.
        bench.Sequence(12, {13, 14});
        bench.Timecode(13, 900000, 25);
        bench.Timecode(14, test.Second_Start, 25);
        bench.Parser.Setup_Package_TimeCodes();
        bench.Parser.Run_Finishing();
        // The number of expected starts is also the expected number of streams, so a merge that
        // should not happen, or one that is missing, stops the test before a position that does
        // not exist is read.
        ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), test.First_Frames.size());
        for (std::size_t k = 0; k < test.First_Frames.size(); ++k)
            EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame", k), test.First_Frames[k]);
    }
}

// The same drop-frame time code runs with and without a fractional edit rate in the file. The flag
// changes the frame rate that is shown, but neither the first frame nor the reference time.
TEST(MxfFinishPackages, DropFrameWithoutFractionalEditRateKeepsTheWholeRate) {
    for (const bool fractional : {false, true}) {
        Finish_Bench bench;
        bench.Preface(1, 2);
        bench.Storage(2, {10});
        bench.Package(10, true, {11});
        bench.Track(11, 1, 12);
        bench.Sequence(12, {13});
        // Drop-frame counting skips two numbers in each minute except every tenth: 54 minutes of
        // an hour skip 108, and 30 * 3600 - 108 = 107892 frames show as 01:00:00;00.
        bench.Timecode(13, 107892, 30, true); // one hour in drop-frame counting
        bench.Parser.Has_Fractional_EditRate = fractional;
        bench.Parser.Setup_Package_TimeCodes();
        bench.Parser.Run_Finishing();
        EXPECT_EQ(bench.Field(StreamKind::Other, "FrameRate"), fractional ? "29.970" : "30.000");
        EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame"), "01:00:00;00");
        // The seconds use the factor 1001/1000 in both runs, even where the shown rate stays
        // 30.000: 107892 / 30 = 3596.4, and times 1.001 that is 3599.9964.
        EXPECT_DOUBLE_EQ(bench.Parser.TimeCode_Reference_Seconds, 107892.0 / 30 * 1001 / 1000);
    }
}

// Mended fault: a RoundedTimecodeBase of 0 was a divisor of the start time.
TEST(MxfFinishPackages, ZeroTimecodeBaseMakesNoReferenceAndNoDivision) {
    Finish_Bench bench;
    bench.Preface(1, 2);
    bench.Storage(2, {10});
    bench.Timecode_Package(10, true, 1, 900000, 0);
    bench.Parser.Setup_Package_TimeCodes();
    // Without a base the start cannot be turned into seconds, so the reference stays unset and its
    // seconds stay 0.
    EXPECT_FALSE(bench.Parser.TimeCode_Reference.Is_Set());
    EXPECT_EQ(bench.Parser.TimeCode_Reference_Seconds, 0);
    // Read again in the footer with another start: there is still nothing to compare.
    bench.Parser.TimeCodes[Id(13)].Occurrences = {{100, 900000}, {9000, 900050}};
    bench.Parser.Run_Finishing();
    // The track still gets its stream and its ID; only the values that need a rate, the first
    // frame and the frame rate, are left empty.
    ASSERT_EQ(bench.Parser.Count_Streams(StreamKind::Other), 1u);
    EXPECT_EQ(bench.Field(StreamKind::Other, "ID"), "1-Source");
    EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame"), "");
    EXPECT_EQ(bench.Field(StreamKind::Other, "FrameRate"), "");
    EXPECT_EQ(bench.All_Fields().find("Header timecode"), std::string::npos);
}

// The first run repeats the header's start in the footer and must stay silent. The second moves it
// by 50 frames, two seconds at base 25, so 10:00:02:00 replaces 10:00:00:00.
TEST(MxfFinishPackages, FooterTimeCodeOtherThanTheHeaderOneWinsAndIsReported) {
    for (const std::int64_t footer : {std::int64_t(900000), std::int64_t(900050)}) {
        Finish_Bench bench;
        bench.Preface(1, 2);
        bench.Storage(2, {10});
        bench.Timecode_Package(10, true, 1, 900000);
        bench.Parser.Setup_Package_TimeCodes();
        // This is set after the setup, which has seen only the header's start. The component
        // itself keeps 900000, so a first frame of 10:00:02:00 can only come from the second
        // occurrence.
        bench.Parser.TimeCodes[Id(13)].Occurrences = {{100, 900000}, {9000, footer}};
        bench.Parser.Run_Finishing();
        // The header value is reported as the actual one and the footer value as the expected one.
        // The text stops before the closing bracket, so anything the message adds after the value
        // does not matter.
        const std::string message =
            "Header timecode is not same as footer timecode (actual 10:00:00:00, expected 10:00:02:00";
        if (footer == 900000) {
            EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame"), "10:00:00:00");
            EXPECT_EQ(bench.All_Fields().find("Header timecode"), std::string::npos);
        } else {
            EXPECT_EQ(bench.Field(StreamKind::Other, "TimeCode_FirstFrame"), "10:00:02:00");
            EXPECT_NE(bench.All_Fields().find(message), std::string::npos) << bench.All_Fields();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Application and library

TEST(MxfFinishPackages, ApplicationAndLibraryNamesLoseTheirTrailingVersion) {
    // The inputs are UTF-16 like the texts of the identification record, while the results are
    // UTF-8 because Field converts what it reads.
    struct Case {
        const char16_t* Company;
        const char16_t* Product;
        const char16_t* Product_Version;
        const char16_t* Version_String;
        const char16_t* Platform;
        const char16_t* Toolkit_Version;
        const char* Name;
        const char* Version;
        const char* Library;
    };
    // In the first row the company and its space are cut from "X W 2.1", leaving "W 2.1". The last
    // word, "2.1", begins the version "2.1.0.0.0" and goes too, which leaves "W". The platform is
    // treated alike against the toolkit version, so "Linux 5.1" becomes "Linux".
    const Case cases[] = {
        {u"X", u"X W 2.1", u"2.1.0.0.0", u"", u"Linux 5.1", u"5.1.0.0.0", "W", "2.1.0.0.0", "Linux"},
        // Cut before the last space, not the first.
        {u"X", u"X Foo Bar 2.1", u"2.1.0.0.0", u"", u"My Lib 3", u"3.0.0.0.0", "Foo Bar", "2.1.0.0.0", "My Lib"},
        // A last word that the version does not begin with stays.
        {u"X", u"X Foo Bar", u"2.1.0.0.0", u"", u"Linux", u"", "Foo Bar", "2.1.0.0.0", "Linux"},
        // A company name that is not followed by a space is no prefix.
        {u"X", u"XW 2.1", u"2.1.0.0.0", u"", u"", u"", "XW", "2.1.0.0.0", ""},
        // No ProductVersion: VersionString gives the version the name is compared with.
        {u"X", u"X W 7", u"", u"7.4", u"", u"", "W", "7.4", ""},
        // A trailing space goes.
        {u"", u"Tool ", u"1.0.0.0.0", u"", u"", u"", "Tool", "1.0.0.0.0", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Finish_Bench bench;
        // The identification counts only because the preface lists it. Storage 2 is named but
        // never built, so the finishing also has to cope with a storage that has no record and no
        // packages.
        bench.Preface(1, 2, {5});
        orbicle::Mxf_Identification& identification = bench.Parser.Identifications[Id(5)];
        identification.CompanyName = test.Company;
        identification.ProductName = test.Product;
        identification.ProductVersion = test.Product_Version;
        identification.VersionString = test.Version_String;
        identification.Platform = test.Platform;
        identification.ToolkitVersion = test.Toolkit_Version;
        bench.Parser.Run_Finishing();
        EXPECT_EQ(bench.Field(StreamKind::General, "Encoded_Application_Name"), test.Name);
        EXPECT_EQ(bench.Field(StreamKind::General, "Encoded_Application_Version"), test.Version);
        EXPECT_EQ(bench.Field(StreamKind::General, "Encoded_Library_Name"), test.Library);
    }
}

// Identification 6 follows 5 in the preface's list and supplies the name. Identification 7 has a
// record but is not in the list, so it must not take part even though its number is the highest.
TEST(MxfFinishPackages, LastIdentificationListedWins) {
    Finish_Bench bench;
    bench.Preface(1, 2, {5, 6});
    bench.Parser.Identifications[Id(5)].ProductName = u"First";
    bench.Parser.Identifications[Id(6)].ProductName = u"Second";
    // Entries of Infos reach the General stream under their own key, beside the names that are
    // worked out from the record.
    bench.Parser.Identifications[Id(6)].Infos["Encoded_OperatingSystem_Name"] = u"Plan 9";
    bench.Parser.Identifications[Id(7)].ProductName = u"Not listed";
    bench.Parser.Run_Finishing();
    EXPECT_EQ(bench.Field(StreamKind::General, "Encoded_Application_Name"), "Second");
    EXPECT_EQ(bench.Field(StreamKind::General, "Encoded_OperatingSystem_Name"), "Plan 9");
}

// The identification, preface and package sets of a whole file reach the General stream.
TEST(MxfFinishPackages, FileIdentificationDateAndPackageNames) {
    namespace tag = klv_writer::tag;
    // The sets form one linked tree: the preface names identification 2 and storage 3, and the
    // storage names packages 10 and 20. The same numbers must be used on both sides of a link, or
    // the set would not be reached.
    const std::string sets =
        Metadata_Set(klv_writer::Preface_Key(), Uid(1),
                     {{tag::LastModifiedDate, klv_writer::Timestamp(2011, 2, 3, 4, 5, 6)},
                      Item_Uids(tag::Identifications, {Uid(2)}),
                      Item_Uid(tag::ContentStorage, Uid(3))}) +
        Metadata_Set(klv_writer::Identification_Key(), Uid(2),
                     {Item_Text(tag::CompanyName, "Acme"),
                      Item_Text(tag::ProductName, "Acme Cutter 3.2"),
                      {tag::ProductVersion, std::string(10, '\0')},
                      Item_Text(tag::VersionString, "3.2 beta"),
                      Item_Text(tag::Platform, "Unknown")}) +
        Metadata_Set(klv_writer::ContentStorage_Key(), Uid(3), {Item_Uids(tag::Packages, {Uid(10), Uid(20)})}) +
        Metadata_Set(klv_writer::MaterialPackage_Key(), Uid(10),
                     {Item_Umid(tag::PackageUID, klv_writer::Make_Umid(10)), Item_Text(tag::Name, "A")}) +
        Metadata_Set(klv_writer::SourcePackage_Key(), Uid(20),
                     {Item_Umid(tag::PackageUID, klv_writer::Make_Umid(20)), Item_Text(tag::Name, "B")});
    // One frame of essence is enough, since every check below reads the General stream.
    const std::vector<std::string> frames = mxf_test::Dv_Frames("ffmpeg-pal-3.dv", 1, mxf_test::Pal_Frame);
    klv_writer::Dv_File_Options options;
    options.Header_Metadata = sets;
    const std::string file = klv_writer::Dv_File(frames, options);
    Mxf_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application_CompanyName"), "Acme");
    // A ProductVersion of ten zero bytes is not stored: VersionString gives the version.
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application_Version"), "3.2 beta");
    // Both cuts apply to "Acme Cutter 3.2": the company prefix goes first, then "3.2", because the
    // version taken from VersionString, "3.2 beta", begins with it.
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Application_Name"), "Cutter");
    // Platform "Unknown" is no platform.
    EXPECT_EQ(run.Field(StreamKind::General, "Encoded_Library_Name"), "");
    // Only the date and time are searched for, so a time zone mark around them does not affect the
    // check.
    EXPECT_NE(run.Field(StreamKind::General, "Encoded_Date").find("2011-02-03 04:05:06"), std::string::npos)
        << run.All_Fields();
    // Both packages share one field. The test looks for each name in it and leaves their order and
    // separator open.
    const std::string names = run.Field(StreamKind::General, "PackageName");
    EXPECT_NE(names.find('A'), std::string::npos) << names;
    EXPECT_NE(names.find('B'), std::string::npos) << names;
}

// ---------------------------------------------------------------------------------------------------------------
// Primary package

TEST(MxfFinishPackages, PrimaryPackageOnlyWhenThePrefacesAgree) {
    // Each entry of Primaries becomes the primary package of a preface of its own, so two entries
    // mean two prefaces that disagree.
    struct Case {
        std::vector<std::uint64_t> Primaries;
        const char* Expected;
    };
    // Packages 10 and 20 are the material and the source package. The field stays empty when two
    // prefaces name different packages, and also for 99, which no package record has.
    const Case cases[] = {
        {{10}, "Material Package"},
        {{20}, "Source Package"},
        {{10, 20}, ""},
        {{99}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Expected);
        Finish_Bench bench;
        bench.Package(10, false, {});
        bench.Package(20, true, {});
        // The prefaces are stored directly under 100 and up, and none is made current, so the
        // result depends on the stored prefaces together and not on a selected one.
        for (std::size_t k = 0; k < test.Primaries.size(); ++k)
            bench.Parser.Prefaces[Id(100 + k)].PrimaryPackage = Id(test.Primaries[k]);
        bench.Parser.Run_Finishing();
        EXPECT_EQ(bench.Field(StreamKind::General, "PrimaryPackage"), test.Expected);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Track references

TEST(MxfFinishPackages, LinkedTrackIDOutsideTheSourcePackageIsReported) {
    // The value 0xFFFFFFFF marks a track whose TrackID was never read. It must not be listed as an
    // expected ID or cause a report.
    for (const std::uint32_t track_id : {2u, 0xFFFFFFFFu}) {
        Finish_Bench bench;
        bench.Preface(1, 2);
        bench.Storage(2, {20});
        bench.Package(20, true, {21}).Descriptor = Id(30);
        bench.Track(21, track_id, 22);
        orbicle::Mxf_Descriptor& descriptor = bench.Parser.Descriptors[Id(30)];
        // The descriptor links to track 3 while the package's only track has ID 2 or none, so the
        // link can never be met.
        descriptor.LinkedTrackID = 3;
        descriptor.LinkedTrackID_Offset = 0x400;
        bench.Parser.Run_Finishing();
        // The result is taken once and judged below in both directions: a position in the text
        // means that the report was made, npos that it was not.
        const std::size_t found =
            bench.All_Fields().find("Linked Track ID does not match any Track ID of the Source Package (actual 3, "
                                    "expected any of 2");
        // A track without TrackID leaves nothing to compare with.
        if (track_id == 2)
            EXPECT_NE(found, std::string::npos) << bench.All_Fields();
        else
            EXPECT_EQ(found, std::string::npos);
    }
}

// A clip on the material track points into the source package by PackageUID and track ID. The
// package is found but has only tracks 1 and 2, so a clip that names track 5 is reported.
TEST(MxfFinishPackages, SourceClipNamingAMissingTrackOfItsPackageIsReported) {
    Finish_Bench bench;
    bench.Preface(1, 2);
    bench.Storage(2, {10, 20});
    bench.Package(10, false, {11});
    bench.Track(11, 2, 12);
    const orbicle::Mxf_Package& source = bench.Package(20, true, {21, 23});
    // The clip is stored under the number that track 11 names as its sequence, so it is reached
    // directly and without a list of structural components.
    orbicle::Mxf_Component& clip = bench.Parser.Components[Id(12)];
    // The clip refers to the package by its UID halves and not by the instance identifier Id(20),
    // so they are copied from the record built above.
    clip.SourcePackageID_High = source.PackageUID_High;
    clip.SourcePackageID_Low = source.PackageUID_Low;
    clip.SourceTrackID = 5;
    clip.SourceTrackID_FileOffset = 0x600;
    bench.Track(21, 1, 22);
    bench.Track(23, 2, 24);
    bench.Parser.Run_Finishing();
    // The expected IDs are those of the referenced source package, in the order of its track list.
    // The material track's own ID plays no part.
    EXPECT_NE(bench.All_Fields().find("Source Clip Source Track ID of the Material Package does not match any Track "
                                      "ID of the referenced Source Package (actual 5, expected any of 1 2"),
              std::string::npos)
        << bench.All_Fields();
}

// ---------------------------------------------------------------------------------------------------------------
// Duration and frame rate of a track's stream

TEST(MxfFinishPackages, TrackEditRateWinsOverTheEssenceFrameRate) {
    struct Case {
        StreamKind Kind;
        const char16_t* Format;
        const char16_t* Essence_Rate;
        const char* Rate;
        const char* Original;
    };
    // A differing essence rate gives way to the track's 25.000 and is kept as FrameRate_Original;
    // an equal or absent one leaves no original. The PCM row is the exception: its 1000.000 stays,
    // while Dolby E, though audio too, follows the track.
    const Case cases[] = {
        {StreamKind::Video, u"DV", u"", "25.000", ""},
        {StreamKind::Video, u"DV", u"29.970", "25.000", "29.970"},
        {StreamKind::Video, u"DV", u"25.000", "25.000", ""},
        {StreamKind::Audio, u"PCM", u"1000.000", "1000.000", ""},
        {StreamKind::Audio, u"Dolby E", u"29.970", "25.000", "29.970"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Original);
        Finish_Bench bench;
        bench.Sequence(12, {}, 50);
        const std::uint64_t position = bench.Parser.Create_Stream(test.Kind);
        bench.Parser.Fill_Field_By_Name(test.Kind, position, "Format", test.Format);
        // The field is filled only when the row has a rate, so the first row tests a stream
        // without the field and not one with an empty text.
        if (*test.Essence_Rate) bench.Parser.Fill_Field_By_Name(test.Kind, position, "FrameRate", test.Essence_Rate);
        bench.Parser.Fill_Track_FrameRate(Id(12), 25, 2);
        // The duration is in milliseconds: 50 frames at 25 a second are 2 seconds, hence 2000.
        EXPECT_EQ(bench.Field(test.Kind, "Duration"), "2000");
        EXPECT_EQ(bench.Field(test.Kind, "FrameCount"), "50");
        EXPECT_EQ(bench.Field(test.Kind, "FrameRate"), test.Rate);
        EXPECT_EQ(bench.Field(test.Kind, "FrameRate_Original"), test.Original);
    }
}

// An essence parser that was given the essence in part counted 25 of the track's 50 frames: a clip left before its
// end, or frame-wrapped elements of whole frames of which fewer were read than the track holds, take the track's
// count; essence read to its end keeps the parser's.
TEST(MxfFinishPackages, TrackCountWhenTheEssenceWasReadInPart) {
    struct Case {
        const char* Name;
        bool Clip;
        bool Whole_Blocks;
        std::uint64_t Elements_Read;
        const char* Frame_Count;
    };
    // A clip counts as complete once one element was read to its end, so 0 gives the track's 50
    // and 1 keeps 25. Frame elements are compared with the track: 25 is below 50 and gives way, 50
    // is not. In the last row 25 elements prove nothing, because they are not whole frames.
    const Case cases[] = {
        {"clip left before its end", true, false, 0, "50"},
        {"clip read to its end", true, false, 1, "25"},
        {"frames read in part", false, true, 25, "50"},
        {"every frame read", false, true, 50, "25"},
        {"elements that are not frames", false, false, 25, "25"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        Finish_Bench bench;
        bench.Sequence(12, {}, 50);
        const std::uint64_t position = bench.Parser.Create_Stream(StreamKind::Video);
        // This stands for the count that the essence parser left behind. It differs from the
        // track's 50, so the result shows which source was used.
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, position, "FrameCount", u"25");
        orbicle::Mxf_Essence& essence = bench.Parser.Essences[0x15010500];
        essence.StreamKind = StreamKind::Video;
        essence.StreamPos = 1;
        essence.Clip_Wrapped = test.Clip;
        essence.Element_Total = test.Elements_Read;
        // The essence owns its parser, which gets no data here. It is present so that
        // Blocks_Are_Whole can say whether an element is a whole frame.
        essence.Parsers.push_back(std::make_unique<orbicle::File_DvDif>());
        essence.Parsers.front()->Blocks_Are_Whole = test.Whole_Blocks;
        bench.Parser.Fill_Track_FrameRate(Id(12), 25, 2);
        EXPECT_EQ(bench.Field(StreamKind::Video, "FrameCount"), test.Frame_Count);
        // The duration follows the track in every row, even where the frame count stays at the
        // parser's 25.
        EXPECT_EQ(bench.Field(StreamKind::Video, "Duration"), "2000");
    }
}

// A track may be spread over several streams, here 2-1 to 2-3, and one call has to reach them all.
// Stream 1 belongs to another track and must stay without a duration.
TEST(MxfFinishPackages, TrackDurationGoesToTheEarlierStreamsOfTheSameTrack) {
    Finish_Bench bench;
    bench.Sequence(12, {}, 100);
    for (const char16_t* id : {u"1", u"2-1", u"2-2", u"2-3"})
        bench.Parser.Fill_Field_By_Name(StreamKind::Audio, bench.Parser.Create_Stream(StreamKind::Audio), "ID", id);
    // The track holds 100 frames at 50 a second, so each of its streams gets 2000 milliseconds.
    bench.Parser.Fill_Track_FrameRate(Id(12), 50, 2);
    EXPECT_EQ(bench.Field(StreamKind::Audio, "Duration", 0), "");
    for (std::uint64_t position = 1; position < 4; ++position)
        EXPECT_EQ(bench.Field(StreamKind::Audio, "Duration", position), "2000");
}

// Nothing to describe: no stream, no rate or an unknown duration leave the fields alone.
TEST(MxfFinishPackages, TrackFrameRateWithoutRateOrStreamChangesNothing) {
    Finish_Bench bench;
    // A duration of -1 means that the length is unknown.
    bench.Sequence(12, {}, -1);
    bench.Sequence(13, {}, 50);
    // This call comes before any stream exists, so it has nothing to fill and must return without
    // touching a stream.
    bench.Parser.Fill_Track_FrameRate(Id(13), 25, 2); // no stream yet
    bench.Parser.Create_Stream(StreamKind::Video);
    // With a stream present, each of the next three calls lacks one thing: a known duration, a
    // rate other than 0 to divide by, and a component record, since 99 was never built.
    bench.Parser.Fill_Track_FrameRate(Id(12), 25, 2);
    bench.Parser.Fill_Track_FrameRate(Id(13), 0, 2);
    bench.Parser.Fill_Track_FrameRate(Id(99), 25, 2);
    EXPECT_EQ(bench.Field(StreamKind::Video, "Duration"), "");
    // The first call with a stream did pass a rate of 25, so this also shows that an unknown
    // duration holds back the rate and not only the duration.
    EXPECT_EQ(bench.Field(StreamKind::Video, "FrameRate"), "");
}

// ---------------------------------------------------------------------------------------------------------------
// Stream sizes from constant element sizes

TEST(MxfFinishPackages, StreamSizeCandidateAppliesToTheStreamThatStillHasItsID) {
    // The candidate below was noted for ID 2. In the second run the stream at that position has ID
    // 3, so the sizes must not be given to it.
    for (const char16_t* id : {u"2", u"3"}) {
        Finish_Bench bench(100000);
        bench.Parser.First_Footer_Offset = 90000; // a footer was read: the file is whole
        const std::uint64_t position = bench.Parser.Create_Stream(StreamKind::Video);
        bench.Parser.Fill_Field_By_Name(StreamKind::Video, position, "ID", id);
        // The candidate remembers the position and the ID it was made for, followed by the stream
        // size and the bit rate. Both are applied only if the ID still matches at the finishing.
        bench.Parser.StreamSize_Candidates.push_back({position, u"2", 72000, 2880000});
        bench.Parser.Run_Finishing();
        // The view makes this a comparison of the characters. Comparing the two pointers would
        // depend on where the literals are stored.
        const bool applies = id == std::u16string_view(u"2");
        EXPECT_EQ(bench.Field(StreamKind::Video, "StreamSize"), applies ? "72000" : "");
        EXPECT_EQ(bench.Field(StreamKind::Video, "BitRate"), applies ? "2880000" : "");
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Commercial names

TEST(MxfFinishPackages, CommercialNameOfTheOneVideoStream) {
    struct Case {
        int Video_Streams;
        const char16_t* Format;
        const char16_t* Commercial;
        const char* General;
        const char* General_IfAny;
    };
    // A sole DV stream gives the General names, with its own commercial name preferred to the
    // plain format. Two video streams leave no single one to name the file after, and JPEG 2000
    // without a commercial name adds nothing, so both stay at "MXF" with an empty second field.
    const Case cases[] = {
        {1, u"DV", u"", "MXF DV", "DV"},
        {1, u"DV", u"DVCPRO 50", "MXF DVCPRO 50", "DVCPRO 50"},
        {2, u"DV", u"", "MXF", ""},
        {1, u"JPEG 2000", u"", "MXF", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.General);
        Finish_Bench bench;
        for (int k = 0; k < test.Video_Streams; ++k) {
            const std::uint64_t position = bench.Parser.Create_Stream(StreamKind::Video);
            bench.Parser.Fill_Field_By_Name(StreamKind::Video, position, "Format", test.Format);
            if (*test.Commercial)
                bench.Parser.Fill_Field_By_Name(StreamKind::Video, position, "Format_Commercial_IfAny",
                                                test.Commercial);
        }
        // The naming step is called alone, so the streams need no packages, tracks or essence
        // behind them.
        bench.Parser.Fill_Commercial_Names();
        EXPECT_EQ(bench.Field(StreamKind::General, "Format_Commercial"), test.General);
        EXPECT_EQ(bench.Field(StreamKind::General, "Format_Commercial_IfAny"), test.General_IfAny);
    }
}

// Whole files are parsed here, so the commercial name has to come from the DV essence itself and
// not from a field that the test filled.
TEST(MxfFinishPackages, DvFilesAreNamedMxfDvAndMxfDvcpro50) {
    struct Case {
        const char* Fixture;
        std::uint32_t Frame_Size;
        const char* Commercial;
    };
    // The frame size must fit the fixture, because its data is cut into frames of that length. The
    // DV50 fixture has frames twice as long as the PAL ones.
    const Case cases[] = {
        {"ffmpeg-pal-3.dv", mxf_test::Pal_Frame, "MXF DVCAM"},
        {"pal-clean-10.dv", mxf_test::Pal_Frame, "MXF DV"},
        {"ntsc-clean-10.dv", mxf_test::Ntsc_Frame, "MXF DV"},
        {"ffmpeg-dv50-3.dv", 2 * mxf_test::Pal_Frame, "MXF DVCPRO 50"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Fixture);
        // Two frames are taken from each fixture, however many it holds, and wrapped without
        // header sets of the test's own.
        const std::string file = klv_writer::Dv_File(mxf_test::Dv_Frames(test.Fixture, 2, test.Frame_Size));
        Mxf_Run run;
        run.Run(file);
        EXPECT_EQ(run.Field(StreamKind::General, "Format_Commercial"), test.Commercial);
    }
}

} // namespace

} // namespace mxf_finish_packages_test
