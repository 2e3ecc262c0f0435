// ADM delivery profiles and the checks that depend on them: the "AdmProfile" fields, the checks across items of a
// whole document (counts, identifiers, beds, common-definition channels, Dolby E numbering), and the checks of
// programmes, contents, objects and languages, asserted on the published conformance fields.
#include "parsers/audio/adm/Adm_State.h"
#include "parsers/audio/adm/File_Adm.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace adm_profile_checks_test {

using orbicle::File_Adm;
using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<File_Adm>;

namespace {

// Published messages of these three sets end in the suffix; the messages stored in the model do
// not have it, which is why the tests on Adm_State further down compare without one.
const char* const AdvSS_Suffix = " (additional constraint from AdvSS Emission v1)";
const char* const Atmos_Suffix = " (additional constraint from Dolby Atmos Master ADM Profile v1.0)";
const char* const DolbyE_Suffix = " (additional constraint from Dolby E Profile for emission v1.2)";

// The element text matters as well as the attributes: AdvSS level 3 is reported with this default
// text but not with the text other, and a Dolby E profile is recognised by its text even under
// another profileName.
std::string Profile(const std::string& name, const std::string& version, const std::string& level,
                    const std::string& text = "ITU-R BS.[ADM-NGA-EMISSION]-0") {
    return "<profile profileName=\"" + name + "\" profileVersion=\"" + version + "\" profileLevel=\"" + level + "\">" +
           text + "</profile>";
}
std::string AdvSS(const std::string& version = "1", const std::string& level = "2") {
    return Profile("AdvSS Emission S-ADM Profile", version, level);
}
const std::string Dolby_E_Name = "Dolby E ADM and S-ADM Profile for emission";
std::string Dolby_E() {
    return Profile(Dolby_E_Name, "1", "1", Dolby_E_Name);
}
std::string Profiles(const std::string& profiles) {
    return "<profileList>" + profiles + "</profileList>";
}

// extra is put in directly behind the closing quote of the name, so it has to begin with a blank,
// as the language cases do. The content reference always names ACO_1001, the one content of
// Document.
std::string Programme(const std::string& id, const std::string& name, const std::string& extra = "") {
    return "<audioProgramme audioProgrammeID=\"" + id + "\" audioProgrammeName=\"" + name + "\"" + extra +
           "><audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>";
}

// A small complete document: one programme, content, object, stereo pack, two channels and two track UIDs.
std::string Document(const std::string& body, const std::string& programmes = Programme("APR_1001", "Main")) {
    // The programmes argument replaces the default one instead of adding to it. What body adds
    // comes after the items built here, so its first audioObject is audioObject1 and its first
    // audioTrackUID would be audioTrackUID2 in the field names.
    return "<audioFormatExtended version=\"ITU-R_BS.2076-2\">" + programmes +
           "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"Content 1\">"
           "<audioObjectIDRef>AO_1001</audioObjectIDRef></audioContent>"
           "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"Object 1\">"
           "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>"
           "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef><audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>"
           "</audioObject>"
           "<audioTrackUID UID=\"ATU_00000001\"><audioChannelFormatIDRef>AC_00010001</audioChannelFormatIDRef>"
           "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioTrackUID>"
           "<audioTrackUID UID=\"ATU_00000002\"><audioChannelFormatIDRef>AC_00010002</audioChannelFormatIDRef>"
           "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef></audioTrackUID>" +
           body + "</audioFormatExtended>";
}

// A field that was not published comes back as an empty string, which the tests use to show that
// no message was drawn.
std::string Run_Field(const std::string& document, const std::string& field) {
    Adm_Run run;
    run.Run(document);
    return run.Field(StreamKind::Audio, field.c_str());
}

struct Field_Case {
    const char* Name;
    std::string Document;
    std::string Field;
    std::string Value;
};

void Expect_Fields(const std::vector<Field_Case>& cases) {
    // Each case has its own parser, and EXPECT lets the others go on after a failure; all fields
    // are printed with it, since a wrong field name looks the same as a missing message.
    for (const Field_Case& c : cases) {
        Adm_Run run;
        run.Run(c.Document);
        EXPECT_EQ(run.Field(StreamKind::Audio, c.Field.c_str()), c.Value) << c.Name << "\n" << run.All_Fields();
    }
}

// The schema is chosen by the caller because it decides a detected version: the Atmos_Master
// document has Version 1 without this wrapper and with the 2016 ebuCore schema, and no version
// with urn:other.
std::string Ebu_Core(const std::string& schema, const std::string& format) {
    return "<ebuCoreMain xmlns=\"" + schema + "\"><coreMetadata><format>" + format +
           "</format></coreMetadata></ebuCoreMain>";
}
std::string Adm_Information(const std::string& attributes) {
    return "<audioFormatCustom><audioFormatCustomSet><admInformation><profile " + attributes +
           "/></admInformation></audioFormatCustomSet></audioFormatCustom>";
}

} // namespace

TEST(AdmProfiles, RecordsAndFields) {
    // A single programme with the name Atmos_Master is enough for a profile record without any
    // profileList; with a second programme of that name the case expects none.
    const std::string atmos = Programme("APR_1001", "Atmos_Master");
    // One distinct profile is published in AdmProfile and its parts, with no numbered records. Two
    // formats give Multiple, plus records counted from the last one read: for AdvSS then Other,
    // Other is AdmProfile0 and AdvSS is AdmProfile1. The conformance fields count the other way,
    // in reading order, so the second profile is profile1 there. Versions that differ, 1 and 2,
    // leave only the common format name, and an exact repeat counts as one.
    const std::vector<Field_Case> cases = {
        {"one", Document(Profiles(AdvSS())), "AdmProfile", "AdvSS Emission, Version 1, Level 2"},
        {"one format", Document(Profiles(AdvSS())), "AdmProfile_Format", "AdvSS Emission"},
        {"one version", Document(Profiles(AdvSS())), "AdmProfile_Version", "1"},
        {"one level", Document(Profiles(AdvSS())), "AdmProfile_Level", "2"},
        {"one: no profile field", Document(Profiles(AdvSS())), "AdmProfile_Profile", ""},
        {"one: no records", Document(Profiles(AdvSS())), "AdmProfile AdmProfile0", ""},
        {"two formats", Document(Profiles(AdvSS() + Profile("Other", "2", "1"))), "AdmProfile", "Multiple"},
        {"two formats: format", Document(Profiles(AdvSS() + Profile("Other", "2", "1"))), "AdmProfile_Format",
         "Multiple"},
        {"two formats: last read first", Document(Profiles(AdvSS() + Profile("Other", "2", "1"))),
         "AdmProfile AdmProfile0", "Other, Version 2, Level 1"},
        {"two formats: second record", Document(Profiles(AdvSS() + Profile("Other", "2", "1"))),
         "AdmProfile AdmProfile1", "AdvSS Emission, Version 1, Level 2"},
        {"two formats: record field", Document(Profiles(AdvSS() + Profile("Other", "2", "1"))),
         "AdmProfile AdmProfile1 Level", "2"},
        {"two versions", Document(Profiles(AdvSS("1") + AdvSS("2"))), "AdmProfile", "AdvSS Emission"},
        {"two versions: format", Document(Profiles(AdvSS("1") + AdvSS("2"))), "AdmProfile_Format", "AdvSS Emission"},
        {"two versions: no version", Document(Profiles(AdvSS("1") + AdvSS("2"))), "AdmProfile_Version", ""},
        {"twice counts once", Document(Profiles(AdvSS() + AdvSS())), "AdmProfile",
         "AdvSS Emission, Version 1, Level 2"},
        {"twice: no records", Document(Profiles(AdvSS() + AdvSS())), "AdmProfile AdmProfile1", ""},
        {"atmos", Document("", atmos), "AdmProfile", "Dolby Atmos Master, Version 1"},
        {"atmos, other schema", Ebu_Core("urn:other", Document("", atmos)), "AdmProfile", "Dolby Atmos Master"},
        {"atmos, ebuCore 2016", Ebu_Core("urn:ebu:metadata-schema:ebuCore_2016", Document("", atmos)), "AdmProfile",
         "Dolby Atmos Master, Version 1"},
        {"two programmes: no record", Document("", atmos + Programme("APR_1002", "Atmos_Master")), "AdmProfile", ""},
        {"admInformation",
         Ebu_Core("urn:other", Document("") + Adm_Information("profileName=\"Dolby Atmos Master ADM Profile\" "
                                                              "profileVersion=\"1\"")),
         "AdmProfile", "Dolby Atmos Master, Version 1"},
        {"mpeg-h",
         Ebu_Core("urn:other", Document("") + Adm_Information("profileName=\"MPEG-H\" profileVersion=\"1\" "
                                                              "profileID=\"11\" levelID=\"3\"")),
         "AdmProfile", "MPEG-H, Version 1 (profileID=11, levelID=3)"},
        {"other with profile and level",
         Ebu_Core("urn:other", Document("") + Adm_Information("profileName=\"X\" profileID=\"4\" levelID=\"5\"")),
         "AdmProfile", "X, Profile 4, Level 5"},
        {"dolby e alone", Document(Profiles(Dolby_E())), "ConformanceErrors profile",
         std::string("Dolby E Emission profile requires AdvSS Emission profile") + DolbyE_Suffix},
        {"dolby e with advss", Document(Profiles(Dolby_E() + AdvSS())), "ConformanceErrors profile", ""},
        {"dolby e record", Document(Profiles(Dolby_E() + AdvSS())), "AdmProfile AdmProfile1",
         "Dolby E Emission, Version 1, Level 1"},
        {"dolby e by text", Document(Profiles(AdvSS() + Profile("Dolby E", "1", "2", Dolby_E_Name))),
         "ConformanceErrors profile1",
         "profileName attribute value \"Dolby E\" is not permitted" + std::string(DolbyE_Suffix)},
        {"dolby e level", Document(Profiles(AdvSS() + Profile("Dolby E", "1", "2", Dolby_E_Name))),
         "ConformanceErrors profile1 profileLevel",
         "profileLevel attribute value 2 is not permitted, permitted value is 1" + std::string(DolbyE_Suffix)},
        {"advss level 3", Document(Profiles(AdvSS("1", "3"))), "ConformanceErrors profile0 profileLevel",
         "profileLevel attribute value 3 is not permitted, max is 2" + std::string(AdvSS_Suffix)},
        {"advss level 3, other text", Document(Profiles(Profile("AdvSS Emission S-ADM Profile", "1", "3", "other"))),
         "ConformanceErrors profile0 profileLevel", ""},
    };
    Expect_Fields(cases);
}

// Texts holds name, version, profile and level in that order, and the number passed says how many
// of them may be used.
TEST(AdmProfiles, BuildProfileText) {
    orbicle::Adm_Profile_Record record;
    record.Texts[0] = "MPEG-H";
    record.Texts[1] = "2";
    record.Texts[3] = "4";
    // The profile text is empty and is left out along with its separator. For MPEG-H, profile and
    // level go into brackets as profileID and levelID; for other names they follow as Profile and
    // Level.
    EXPECT_EQ(orbicle::Build_Profile_Text(record, 4), "MPEG-H, Version 2 (levelID=4)");
    EXPECT_EQ(orbicle::Build_Profile_Text(record, 1), "MPEG-H");
    record.Texts[0] = "Other";
    record.Texts[2] = "7";
    // The level 4 set above is still in the record; a count of 3 stops before it.
    EXPECT_EQ(orbicle::Build_Profile_Text(record, 3), "Other, Version 2, Profile 7");
}

TEST(AdmProfiles, TheSameIdentifierTwiceWhateverTheProfiles) {
    const std::string pack = "<audioPackFormat audioPackFormatID=\"AP_00031001\" audioPackFormatName=\"P\" "
                             "typeLabel=\"0003\"/>";
    const std::string text = "audioPackFormatID value \"AP_00031001\" shall be unique";
    EXPECT_EQ(Run_Field(Document(pack + pack), "ConformanceErrors audioPackFormat1 audioPackFormatID"), text);
    // With a profile in force the text is the same and has no suffix, so the rule is a general one
    // and not a constraint of the profile.
    EXPECT_EQ(
        Run_Field(Document(Profiles(AdvSS()) + pack + pack), "ConformanceErrors audioPackFormat1 audioPackFormatID"),
        text);
    EXPECT_EQ(Run_Field(Document(pack + pack), "ConformanceErrors audioPackFormat0 audioPackFormatID"), "");
}

namespace {

std::string Programmes(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        char id[16];
        // The number is written in hexadecimal from 1001: the ninth programme is APR_1009 and the
        // tenth APR_100A. The identifiers differ, so no uniqueness message mixes with the count
        // messages.
        std::snprintf(id, sizeof(id), "APR_%04X", 0x1001 + i);
        all += Programme(id, "Programme 1");
    }
    return all;
}

// The block identifier is derived from the channel's by dropping the three characters AC_:
// AC_00011001 gives AB_00011001_00000001. An id shorter than three characters would make substr
// throw.
std::string Channel(const std::string& id, const std::string& name) {
    return "<audioChannelFormat audioChannelFormatID=\"" + id + "\" audioChannelFormatName=\"" + name +
           "\" typeLabel=\"0001\"><audioBlockFormat audioBlockFormatID=\"AB_" + id.substr(3) +
           "_00000001\"/></audioChannelFormat>";
}

// A DirectSpeakers pack of room-centric channels, and its channels.
std::string Bed(const std::vector<std::string>& names) {
    // References and channels are collected in one pass so that both follow the order of names;
    // the bed check reports that order from the references in the pack.
    std::string refs;
    std::string channels;
    for (std::size_t i = 0; i < names.size(); ++i) {
        char id[16];
        // Channel i gets the number 1001 plus i in hexadecimal, and the widest output, 7
        // characters, 8 digits and the final zero, just fills the 16 characters.
        std::snprintf(id, sizeof(id), "AC_0001%04X", static_cast<unsigned>(0x1001 + i));
        refs += std::string("<audioChannelFormatIDRef>") + id + "</audioChannelFormatIDRef>";
        channels += Channel(id, names[i]);
    }
    return "<audioPackFormat audioPackFormatID=\"AP_00011001\" audioPackFormatName=\"Bed\" typeLabel=\"0001\">" + refs +
           "</audioPackFormat>" + channels;
}

// Repeats one and the same reference, since the cases using it need only the number of references;
// 0 gives an object without tracks.
std::string Object(const std::string& id, int track_uids) {
    std::string refs;
    for (int i = 0; i < track_uids; ++i)
        refs += "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>";
    return "<audioObject audioObjectID=\"" + id + "\" audioObjectName=\"O\">" + refs + "</audioObject>";
}

} // namespace

TEST(AdmCrossChecks, PublishedMessages) {
    const std::string atmos = Programme("APR_1001", "Atmos_Master");
    // These four names alone form an order that is not permitted; the two surround names appended
    // to the copy below make it one that is.
    const std::vector<std::string> five_one = {"RoomCentricLeft", "RoomCentricRight", "RoomCentricCenter",
                                               "RoomCentricLFE"};
    std::vector<std::string> passing = five_one;
    passing.push_back("RoomCentricLeftSurround");
    passing.push_back("RoomCentricRightSurround");
    // Built by hand and not with Document, because that brings two track UIDs and the minimum of 2
    // needs a single one to fail. It has no dbmd either, so the three messages about missing
    // metadata appear.
    const std::string one_uid =
        "<audioFormatExtended version=\"ITU-R_BS.2076-2\">" + Profiles(AdvSS() + Dolby_E()) +
        "<audioTrackUID UID=\"ATU_00000001\"><audioPackFormatIDRef>AP_00010005</audioPackFormatIDRef>"
        "</audioTrackUID></audioFormatExtended>";
    // A count message sits on the item just past the limit, counted from 0: of 9 programmes with a
    // maximum of 8 it is audioProgramme8. With levels 1 and 2 listed together both limits apply,
    // at items 8 and 16 of 17. A count below a minimum is reported at the number of the first
    // absent item, audioTrackUID1 when there is one. AO_1012 is refused only when AO_1010 with
    // four track UIDs comes before it; the reverse order passes.
    const std::vector<Field_Case> cases = {
        {"level 1: ninth programme", Document(Profiles(AdvSS("1", "1")), Programmes(9)),
         "ConformanceErrors audioProgramme8 GeneralCompliance",
         "audioProgramme element count 9 is not permitted, max is 8" + std::string(AdvSS_Suffix)},
        {"level 1: eight programmes", Document(Profiles(AdvSS("1", "1")), Programmes(8)),
         "ConformanceErrors audioProgramme8 GeneralCompliance", ""},
        {"levels 1 and 2: programme 16", Document(Profiles(AdvSS("1", "1") + AdvSS("1", "2")), Programmes(17)),
         "ConformanceErrors audioProgramme16 GeneralCompliance",
         "audioProgramme element count 17 is not permitted, max is 16" + std::string(AdvSS_Suffix)},
        {"levels 1 and 2: programme 8", Document(Profiles(AdvSS("1", "1") + AdvSS("1", "2")), Programmes(17)),
         "ConformanceErrors audioProgramme8 GeneralCompliance",
         "audioProgramme element count 17 is not permitted, max is 8" + std::string(AdvSS_Suffix)},
        {"level 3 selects no limit", Document(Profiles(AdvSS("1", "3")), Programmes(17)),
         "ConformanceErrors audioProgramme8 GeneralCompliance", ""},
        {"no profile, no limit", Document("", Programmes(17)), "ConformanceErrors", ""},
        {"dolby e: one track UID", one_uid, "ConformanceErrors audioTrackUID1 GeneralCompliance",
         "audioTrackUID element count 1 is not permitted, min is 2" + std::string(DolbyE_Suffix)},
        {"dolby e: pack of the track UID", one_uid, "ConformanceErrors audioTrackUID0 audioPackFormatIDRef",
         "audioPackFormatIDRef attribute yyyy value \"0005\" is not permitted, permitted values are \"0002\" or "
         "\"0003\"" +
             std::string(DolbyE_Suffix)},
        {"dolby e: no encodeParameters", one_uid, "ConformanceErrors metadataSegment GeneralCompliance",
         "dolbyE is missing" + std::string(DolbyE_Suffix) + " / ac3Program is missing" + DolbyE_Suffix +
             " / encodeParameters is missing" + DolbyE_Suffix},
        {"atmos: reserved identifier", Document(Object("AO_1010", 4) + Object("AO_1012", 0), atmos),
         "ConformanceErrors audioObject2 audioObjectID",
         "audioObjectID value \"AO_1012\" is not permitted due to the ID of the DirectSpeakers typed object" +
             std::string(Atmos_Suffix)},
        {"atmos: earlier identifier", Document(Object("AO_1012", 0) + Object("AO_1010", 4), atmos),
         "ConformanceErrors audioObject1 audioObjectID", ""},
        {"no atmos: no reservation", Document(Object("AO_1010", 4) + Object("AO_1012", 0)),
         "ConformanceErrors audioObject2 audioObjectID", ""},
        {"atmos: bed order", Document(Bed(five_one), atmos),
         "ConformanceErrors audioPackFormat0 audioChannelFormatIDRef",
         "audioChannelFormatIDRef order \"RoomCentricLeft RoomCentricRight RoomCentricCenter RoomCentricLFE\" is not "
         "permitted" +
             std::string(Atmos_Suffix)},
        {"atmos: 5.1 bed", Document(Bed(passing), atmos), "ConformanceErrors audioPackFormat0 audioChannelFormatIDRef",
         ""},
        {"atmos: channel name", Document(Bed({"RoomCentricLeft", "Left"}), atmos),
         "ConformanceErrors audioChannelFormat1 audioChannelFormatName",
         "audioChannelFormatName \"Left\" is not permitted" + std::string(Atmos_Suffix)},
        {"no atmos: bed order", Document(Bed(five_one)), "ConformanceErrors audioPackFormat0 audioChannelFormatIDRef",
         ""},
    };
    Expect_Fields(cases);
}

namespace {

// Fills attributes and element lists by position, so the callers below rely on the index order of
// the model: an object's track references are list 5, its position offset list 9.
orbicle::Adm_Item& Add(orbicle::Adm_State& state, orbicle::Adm_Kind kind, const std::vector<std::string>& attributes,
                       const std::vector<std::vector<std::string>>& lists = {}) {
    orbicle::Adm_Item& item = state.Add_Item(kind);
    // The second bound drops entries beyond what Add_Item provided for this kind, instead of
    // writing past the end.
    for (std::size_t i = 0; i < attributes.size() && i < item.Attributes.size(); ++i) {
        item.Attributes[i] = attributes[i];
        // An empty text leaves the presence bit clear, so callers write "" to skip an attribute.
        // The one is widened to 64 bits first because a 32-bit int cannot be shifted by 32 or
        // more.
        if (!attributes[i].empty()) item.Present_Attributes |= std::uint64_t(1) << i;
    }
    for (std::size_t i = 0; i < lists.size() && i < item.Elements.size(); ++i)
        item.Elements[i] = lists[i];
    return item;
}

// Returns a copy of the list of one severity and set, so an expectation on it also states that the
// message was filed in the right place.
std::vector<std::string> Messages(const orbicle::Adm_Item& item, orbicle::Adm_Severity severity,
                                  orbicle::Adm_Constraint_Set set) {
    return item.Messages[severity][set];
}

} // namespace

TEST(AdmCrossChecks, MatrixPackChannels) {
    // A Matrix pack whose output is the common-definition stereo pack: its channels are expected; a pack number
    // beyond the table is not allocated.
    for (const char* out : {"AP_00010002", "AP_00010802", "AP_00010030"}) {
        orbicle::Adm_State state;
        Add(state, orbicle::Kind_audioFormatExtended, {});
        // List 0 holds the pack's channels, list 5 its input packs and list 6 its output pack;
        // list 5 is left empty here, so no input pack takes part.
        Add(state, orbicle::Kind_audioPackFormat, {"AP_00021001", "M", "Matrix", "0002"},
            {{"AC_00021001"}, {}, {}, {}, {}, {}, {out}});
        Add(state, orbicle::Kind_audioChannelFormat, {"AC_00021001", "M", "Matrix", "0002"});
        // The outer index is the channel's position, and each record pairs a block number with the
        // channel references of that block.
        state.Output_Channel_Records.resize(1);
        state.Output_Channel_Records[0].push_back({0, {"AC_00010001", "AC_00010002"}});
        // Block 0 names just the two stereo channels. In block 1 the first and third references,
        // 00010003 and 00010004, lie outside the stereo pack and the second lies inside, so errors
        // are due at references 0 and 2.
        state.Output_Channel_Records[0].push_back({1, {"AC_00010003", "AC_00010001", "AC_00010004"}});
        orbicle::Check_Cross_Items(state, 0);
        const orbicle::Adm_Item& channel = state.Kinds[orbicle::Kind_audioChannelFormat].Items[0];
        // Identifiers are hexadecimal: 0030 is 48, past 37, the last plain number for which
        // CommonPackChannelsAndBedOrders expects channels. 0802 on the other hand stands for the
        // same channels as 0002.
        const std::string number = std::string(out) == "AP_00010030" ? "30" : "";
        if (!number.empty()) {
            // An unallocated pack gives one Info message for each recorded block, and no channel
            // is reported as outside it, since there is nothing to compare with.
            EXPECT_EQ(Messages(channel, orbicle::Info, orbicle::General),
                      (std::vector<std::string>{
                          ":audioChannelFormat0:audioBlockFormat0:outputChannelFormatIDRef0:outputChannelFormatIDRef "
                          "value \"0030\" is not allocated in ITU-R BS.2094-1",
                          ":audioChannelFormat0:audioBlockFormat1:outputChannelFormatIDRef0:outputChannelFormatIDRef "
                          "value \"0030\" is not allocated in ITU-R BS.2094-1"}));
            EXPECT_TRUE(Messages(channel, orbicle::Error, orbicle::AdvSS_Emission).empty());
            continue;
        }
        EXPECT_TRUE(Messages(channel, orbicle::Info, orbicle::General).empty()) << out;
        EXPECT_EQ(Messages(channel, orbicle::Error, orbicle::AdvSS_Emission),
                  (std::vector<std::string>{
                      ":audioChannelFormat0:audioBlockFormat1:matrix0:outputChannelFormatIDRef0:Value \"AC_00010003\" "
                      "is not in corresponding outputPackFormatIDRef \"" +
                          std::string(out) + "\"",
                      ":audioChannelFormat0:audioBlockFormat1:matrix0:outputChannelFormatIDRef2:Value \"AC_00010004\" "
                      "is not in corresponding outputPackFormatIDRef \"" +
                          std::string(out) + "\""}))
            << out;
    }

    // Coefficients against the channels of the input pack's track UIDs.
    orbicle::Adm_State state;
    // The input side takes its channels from the track UIDs that name the input pack, not from the
    // common table.
    Add(state, orbicle::Kind_audioPackFormat, {"AP_00021001", "M", "Matrix", "0002"},
        {{"AC_00021001"}, {}, {}, {}, {}, {"AP_00011001"}});
    Add(state, orbicle::Kind_audioChannelFormat, {"AC_00021001", "M", "Matrix", "0002"});
    // List 2 is the channel reference and list 3 the pack reference. This pair makes AC_00011001
    // the only channel known for AP_00011001.
    Add(state, orbicle::Kind_audioTrackUID, {"ATU_00000001"}, {{}, {}, {"AC_00011001"}, {"AP_00011001"}});
    state.Coefficient_Records.resize(1);
    // Block 1 has two coefficients; the second, AC_00011002, has no track UID in the input pack,
    // so the message names coefficient1.
    state.Coefficient_Records[0].push_back({1, {"AC_00011001", "AC_00011002"}});
    orbicle::Check_Cross_Items(state, 0);
    EXPECT_EQ(Messages(state.Kinds[orbicle::Kind_audioChannelFormat].Items[0], orbicle::Error, orbicle::AdvSS_Emission),
              (std::vector<std::string>{
                  ":audioChannelFormat0:audioBlockFormat1:matrix0:coefficient1:coefficient value \"AC_00011002\" is "
                  "not in corresponding inputPackFormatIDRef \"AP_00011001\""}));
}

TEST(AdmCrossChecks, MatrixComparisonsStopAtTheirBound) {
    // 257 inputs against 256 recorded matrices of 256 coefficients: more comparisons than are made.
    orbicle::Adm_State state;
    // Each input pack is compared with 256 x 256 = 65536 coefficients. 256 inputs come to exactly
    // 16777216 comparisons, the number in the message; the 257th would bring 16842752 and goes
    // past it.
    std::vector<std::string> inputs;
    for (int i = 0; i < 257; ++i)
        inputs.push_back("AP_0001" + std::to_string(2000 + i));
    Add(state, orbicle::Kind_audioPackFormat, {"AP_00021001", "M", "Matrix", "0002"},
        {{"AC_00021001"}, {}, {}, {}, {}, inputs});
    Add(state, orbicle::Kind_audioChannelFormat, {"AC_00021001", "M", "Matrix", "0002"});
    // The one channel gets 256 records with 256 equal texts each, and no track UID is added, so
    // every comparison made fails.
    state.Coefficient_Records.assign(1, std::vector<orbicle::Block_Value_Record>(256));
    for (orbicle::Block_Value_Record& record : state.Coefficient_Records[0])
        record.Texts.assign(256, "AC_00011001");
    orbicle::Check_Cross_Items(state, 0);
    EXPECT_EQ(Messages(state.Kinds[orbicle::Kind_audioPackFormat].Items[0], orbicle::Warning, orbicle::General),
              (std::vector<std::string>{":audioPackFormat0:GeneralCompliance:references of the packs are not all "
                                        "checked, more than 16777216 comparisons"}));
    // Each channel keeps its nine messages and the marker, however many comparisons failed.
    EXPECT_EQ(Messages(state.Kinds[orbicle::Kind_audioChannelFormat].Items[0], orbicle::Error, orbicle::AdvSS_Emission)
                  .size(),
              10u);
}

TEST(AdmCrossChecks, CommonPackChannelsAndBedOrders) {
    EXPECT_EQ(orbicle::Get_Common_Pack_Channels(2), (std::vector<std::string>{"AC_00010001", "AC_00010002"}));
    // The list keeps the order of the pack, which is not ascending: 7 and 8 come first and 1 and 2
    // last. The expectation covers order as well as content.
    EXPECT_EQ(orbicle::Get_Common_Pack_Channels(0x80E),
              (std::vector<std::string>{"AC_00010007", "AC_00010008", "AC_00010003", "AC_00010004", "AC_00010005",
                                        "AC_00010006", "AC_00010001", "AC_00010002"}));
    // 0x802 gives the same channels as 2, so both identifiers of the pack can be looked up.
    EXPECT_EQ(orbicle::Get_Common_Pack_Channels(0x802), orbicle::Get_Common_Pack_Channels(2));
    // 37 is the last plain number with channels; 0 and 38 give an empty list and not an error. The
    // hexadecimal digits are lower case, which matters to a text comparison.
    EXPECT_EQ(orbicle::Get_Common_Pack_Channels(37).back(), "AC_0001002c");
    EXPECT_TRUE(orbicle::Get_Common_Pack_Channels(0).empty());
    EXPECT_TRUE(orbicle::Get_Common_Pack_Channels(38).empty());
    EXPECT_EQ(orbicle::Get_Room_Centric_Index("RoomCentricRightSurround"), 11);
    // The name is compared with its case, and -1 stands for a name not in the list.
    EXPECT_EQ(orbicle::Get_Room_Centric_Index("roomCentricLeft"), -1);
    // Orders are given as channel index numbers. A permitted order must match as a whole: 0 to 9
    // passes, its first four alone do not, and neither does an empty list.
    EXPECT_TRUE(orbicle::Is_Allowed_Bed_Order({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(orbicle::Is_Allowed_Bed_Order({0, 1, 2, 3}));
    EXPECT_FALSE(orbicle::Is_Allowed_Bed_Order({}));
}

TEST(AdmCrossChecks, DolbyEMetadataSegments) {
    struct Case {
        const char* Name;
        std::vector<std::vector<std::size_t>> Segments; // per segment: counts of dolbyE, ac3Program, encodeParameters
        std::vector<std::string> Messages;
    };
    const std::string at = ":metadataSegment0:GeneralCompliance:";
    // A segment with all three elements draws the message about mixing them and none about missing
    // ones, as each of them does exist. Nine ac3Program elements exceed the 8 allowed in a
    // segment. When dolbyE stands in two segments, the later one, metadataSegment1, is named.
    const Case cases[] = {
        {"both in one", {{1, 1, 1}}, {at + "only one of encodeParameters, ac3Program, dolbyE is permitted"}},
        {"none",
         {},
         {":metadataSegment:GeneralCompliance:dolbyE is missing",
          ":metadataSegment:GeneralCompliance:ac3Program is missing",
          ":metadataSegment:GeneralCompliance:encodeParameters is missing"}},
        {"one each",
         {{1, 0, 0}, {0, 9, 0}, {0, 0, 1}},
         {":metadataSegment1:GeneralCompliance:ac3Program element count 9 is not permitted, max is 8"}},
        {"twice",
         {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
         {":metadataSegment1:GeneralCompliance:only one metadataSegment element with encodeParameters, ac3Program, "
          "dolbyE is permitted"}},
    };
    for (const Case& c : cases) {
        orbicle::Adm_State state;
        state.Has_DolbyE_Emission = 1;
        for (const auto& counts : c.Segments) {
            orbicle::Adm_Item& segment = state.Add_Item(orbicle::Kind_metadataSegment);
            // The lists 0 to 2 are dolbyE, ac3Program and encodeParameters. Only their sizes
            // matter here, so each is filled with as many markers as the case asks for.
            for (std::size_t x = 0; x < 3; ++x)
                segment.Elements[x].assign(counts[x], orbicle::Element_Marker);
        }
        orbicle::Check_Cross_Items(state, 0);
        // Also true of the case named none, which adds no segment: the check itself creates an
        // item to hold its messages, and without one the access below would be out of bounds.
        ASSERT_FALSE(state.Kinds[orbicle::Kind_metadataSegment].Items.empty()) << c.Name;
        std::vector<std::string> found;
        // The messages of all segments are taken from item 0, though their paths name other
        // segments; the 16 characters compared are the length of ":metadataSegment" and leave out
        // messages about other pieces.
        for (const std::string& m :
             Messages(state.Kinds[orbicle::Kind_metadataSegment].Items[0], orbicle::Error, orbicle::DolbyE_Emission))
            if (m.compare(0, 16, ":metadataSegment") == 0) found.push_back(m);
        EXPECT_EQ(found, c.Messages) << c.Name;
    }
}

TEST(AdmCrossChecks, StoredMessages) {
    using namespace orbicle;
    struct Case {
        const char* Name;
        void (*Build)(Adm_State&);
        Adm_Kind Kind;
        std::size_t Item;
        Adm_Severity Severity;
        Adm_Constraint_Set Set;
        std::string Message; // empty: the item has no message of this severity and set
    };
    // These cases build states directly and read the messages before publication, hence no
    // suffixes. Kind and Item say where the message is stored, which need not be an item the
    // builder added.
    const Case cases[] = {
        {"dolby e: programme number",
         [](Adm_State& s) {
             // The expected number follows the position: programme 0 should be 1001 and programme
             // 1 should be 1002, so 1003 is refused.
             s.Has_DolbyE_Emission = 1;
             Add(s, Kind_audioProgramme, {"APR_1001"});
             Add(s, Kind_audioProgramme, {"APR_1003"});
         },
         Kind_audioProgramme, 1, Error, DolbyE_Emission,
         ":audioProgramme1:audioProgrammeID:audioProgrammeID attribute wwww value \"1003\" is not permitted, "
         "permitted value is \"1002\""},
        {"dolby e: object number",
         [](Adm_State& s) {
             // Two track references are the minimum, and 1001 is the number of the first object,
             // so neither check reports anything.
             s.Has_DolbyE_Emission = 1;
             Add(s, Kind_audioObject, {"AO_1001"}, {{}, {}, {}, {}, {}, {"ATU_00000001", "ATU_00000002"}});
         },
         Kind_audioObject, 0, Error, DolbyE_Emission, ""},
        {"dolby e: object track UIDs",
         [](Adm_State& s) {
             s.Has_DolbyE_Emission = 1;
             Add(s, Kind_audioObject, {"AO_1001"}, {{}, {}, {}, {}, {}, {"ATU_00000001"}});
         },
         Kind_audioObject, 0, Error, DolbyE_Emission,
         ":audioObject0:GeneralCompliance:audioTrackUIDRef element count 1 is not permitted, min is 2 and max is 6"},
        {"dolby e: track UID number",
         [](Adm_State& s) {
             // The second track UID should be 00000002; 5 is out of sequence.
             s.Has_DolbyE_Emission = 1;
             Add(s, Kind_audioTrackUID, {"ATU_00000001"});
             Add(s, Kind_audioTrackUID, {"ATU_00000005"});
         },
         Kind_audioTrackUID, 1, Error, DolbyE_Emission,
         ":audioTrackUID1:UID:UID attribute vvvvvvvv value \"00000005\" is not permitted, permitted value is "
         "\"00000002\""},
        {"dolby e: channel of a track UID",
         [](Adm_State& s) {
             // The track UID at position 0 may carry the first common channel under either number,
             // 0001 or 0801; 0007 is neither. With the second one the minimum of two track UIDs is
             // met.
             s.Has_DolbyE_Emission = 1;
             Add(s, Kind_audioTrackUID, {"ATU_00000001"}, {{}, {}, {"AC_00010007"}});
             Add(s, Kind_audioTrackUID, {"ATU_00000002"}, {{}, {}, {"AC_00010806"}});
         },
         Kind_audioTrackUID, 0, Error, DolbyE_Emission,
         ":audioTrackUID0:audioChannelFormatIDRef:audioChannelFormatIDRef attribute yyyy value \"0007\" is not "
         "permitted, permitted value is \"0001\" or \"0801\""},
        {"advss: track UID used twice",
         [](Adm_State& s) {
             // There are three references in all but the count is 2, because AO_1001 naming the
             // track UID twice counts once: what is counted is objects.
             s.Has_AdvSS_Emission = 1;
             Add(s, Kind_audioObject, {"AO_1001"}, {{}, {}, {}, {}, {}, {"ATU_00000001", "ATU_00000001"}});
             Add(s, Kind_audioObject, {"AO_1002"}, {{}, {}, {}, {}, {}, {"ATU_00000001"}});
             Add(s, Kind_audioTrackUID, {"ATU_00000001"}, {{}, {}, {"AC_00010001"}});
         },
         Kind_audioTrackUID, 0, Error, AdvSS_Emission,
         ":audioTrackUID0:GeneralCompliance:this audioTrackUID is used 2 times"},
        {"advss: channel referenced twice",
         [](Adm_State& s) {
             s.Has_AdvSS_Emission = 1;
             Add(s, Kind_audioPackFormat, {"AP_00011001"}, {{"AC_00011001"}});
             Add(s, Kind_audioPackFormat, {"AP_00011002"}, {{"AC_00011001"}});
             Add(s, Kind_audioChannelFormat, {"AC_00011001"});
         },
         Kind_audioChannelFormat, 0, Error, AdvSS_Emission,
         ":audioChannelFormat0:GeneralCompliance:this audioChannelFormat is referenced by 2 audioPackFormat"},
        {"advss: ADM version",
         [](Adm_State& s) {
             // Profile version 1 asks for ADM version 3. The builder adds no frame item; the
             // message is kept on one that the check makes.
             s.Has_AdvSS_Emission = 1;
             s.Profile_Versions = {1};
             s.Adm_Version = 2;
             Add(s, Kind_audioFormatExtended, {});
         },
         Kind_frame, 0, Error, AdvSS_Emission,
         ":GeneralCompliance:ADM version 2 is not permitted, permitted version is 3"},
        {"numIDs",
         [](Adm_State& s) {
             // numIDs is attribute 3, and the two empty texts before it stay absent. Its 1 is less
             // than the two track UIDs.
             Add(s, Kind_transportTrackFormat, {"TP_0001", "", "", "1"});
             Add(s, Kind_audioTrackUID, {"ATU_00000001"});
             Add(s, Kind_audioTrackUID, {"ATU_00000002"});
         },
         Kind_transportTrackFormat, 0, Error, AdvSS_Emission,
         ":transportTrackFormat0:numIDs:numIDs attribute value 1 is less than audioTrackUID element count 2"},
        {"numIDs with a leading zero",
         [](Adm_State& s) {
             // With 01 in place of 1 no message about the count is stored, as the text is not in
             // plain decimal form.
             Add(s, Kind_transportTrackFormat, {"TP_0001", "", "", "01"});
             Add(s, Kind_audioTrackUID, {"ATU_00000001"});
             Add(s, Kind_audioTrackUID, {"ATU_00000002"});
         },
         Kind_transportTrackFormat, 0, Error, AdvSS_Emission, ""},
        {"sample rate malformed",
         [](Adm_State& s) {
             Add(s, Kind_audioTrackUID, {"ATU_00000001", "48000,0"});
         },
         Kind_audioTrackUID, 0, Error, General,
         ":audioTrackUID0:sampleRate:sampleRate attribute value \"48000,0\" is malformed"},
        {"sample rate with leading blank",
         [](Adm_State& s) {
             // A leading blank is accepted where the comma in 48000,0 is not.
             Add(s, Kind_audioTrackUID, {"ATU_00000001", " 48000"});
         },
         Kind_audioTrackUID, 0, Error, General, ""},
        {"atmos: sample rate",
         [](Adm_State& s) {
             s.Atmos_Master = 1;
             Add(s, Kind_audioTrackUID, {"ATU_00000001", "44100"});
         },
         Kind_audioTrackUID, 0, Error, Atmos_Master_1_0,
         ":audioTrackUID0:sampleRate:sampleRate attribute value \"44100\" is not permitted"},
        {"atmos: programme against the carrying audio",
         [](Adm_State& s) {
             // Attributes 3 and 4 are start and end. They span 9 s, and the content duration of 10
             // passed to Check_Cross_Items below does not match.
             s.Atmos_Master = 1;
             Add(s, Kind_audioProgramme, {"APR_1001", "Atmos_Master", "", "00:00:00.00000", "00:00:09.00000"});
         },
         Kind_audioProgramme, 0, Error, Atmos_Master_1_0,
         ":audioProgramme0:end:start attribute value \"00:00:00.00000\" and end attribute value \"00:00:09.00000\" "
         "don't match content duration 10.000 s"},
        {"advss: matrix input not permitted",
         [](Adm_State& s) {
             s.Has_AdvSS_Emission = 1;
             Add(s, Kind_audioPackFormat, {"AP_00021001", "M", "Matrix", "0002"},
                 {{}, {}, {}, {}, {}, {"AP_00010006"}, {"AP_00010002"}});
         },
         Kind_audioPackFormat, 0, Error, AdvSS_Emission,
         ":audioPackFormat0:inputPackFormatIDRef0:inputPackFormatIDRef AP_00010006 is not permitted"},
        {"advss: objects pack without object",
         [](Adm_State& s) {
             s.Has_AdvSS_Emission = 1;
             Add(s, Kind_audioPackFormat, {"AP_00031001", "P", "Objects", "0003"});
         },
         Kind_audioPackFormat, 0, Error, AdvSS_Emission,
         ":audioPackFormat0:GeneralCompliance:this audioPackFormat is not referenced by any audioObject"},
        {"advss: offset of an object that is not top-level",
         [](Adm_State& s) {
             // List 9 is the position offset. No audioContent refers to the object, so it does not
             // count as top-level.
             s.Has_AdvSS_Emission = 1;
             Add(s, Kind_audioObject, {"AO_1001"}, {{}, {}, {}, {}, {}, {}, {}, {}, {}, {"1"}});
         },
         Kind_audioObject, 0, Error, AdvSS_Emission,
         ":audioObject0:positionOffset:positionOffset element is present but this is not a top-level audioObject"},
        {"advss: offset of a top-level object",
         [](Adm_State& s) {
             // The same object with a content that refers to it is top-level, and the offset
             // passes.
             s.Has_AdvSS_Emission = 1;
             Add(s, Kind_audioContent, {"ACO_1001"}, {{}, {"AO_1001"}});
             Add(s, Kind_audioObject, {"AO_1001"}, {{}, {}, {}, {}, {}, {}, {}, {}, {}, {"1"}});
         },
         Kind_audioObject, 0, Error, AdvSS_Emission, ""},
        {"atmos: objects with two track UIDs",
         [](Adm_State& s) {
             // The limit of one track reference comes from the pack type 0003; the object points
             // at that pack through list 0.
             s.Atmos_Master = 1;
             Add(s, Kind_audioPackFormat, {"AP_00031001", "P", "Objects", "0003"});
             Add(s, Kind_audioObject, {"AO_100B", "", "00:00:00.00000"},
                 {{"AP_00031001"}, {}, {}, {}, {}, {"ATU_00000001", "ATU_00000002"}});
         },
         Kind_audioObject, 0, Error, Atmos_Master_1_0,
         ":audioObject0:audioTrackUIDRef:audioTrackUIDRef element count 2 is not permitted, max is 1"},
        {"atmos: frequency",
         [](Adm_State& s) {
             // This one is filed as a Warning, where the other cases here look for errors.
             s.Atmos_Master = 1;
             Add(s, Kind_audioChannelFormat, {"AC_00031001", "O", "Objects", "0003"}, {{}, {"1"}});
         },
         Kind_audioChannelFormat, 0, Warning, Atmos_Master_1_0,
         ":audioChannelFormat0:frequency:frequency element should not be present"},
        {"atmos: bit depth",
         [](Adm_State& s) {
             // The bit depth is held against Atmos_Master_1_1, not the 1_0 set of the sample rate
             // case.
             s.Atmos_Master = 1;
             Add(s, Kind_audioTrackUID, {"ATU_00000001", "", "16"});
         },
         Kind_audioTrackUID, 0, Error, Atmos_Master_1_1,
         ":audioTrackUID0:bitDepth:bitDepth attribute value \"16\" is not permitted"},
        {"atmos: dialogue",
         [](Adm_State& s) {
             s.Atmos_Master = 1;
             Add(s, Kind_audioContent, {"ACO_1001"}, {{}, {}, {}, {"2"}});
             Add(s, Kind_dialogue, {"", "", "0"});
         },
         Kind_audioContent, 0, Error, Atmos_Master_1_0, ""},
    };
    for (const Case& c : cases) {
        Adm_State state;
        c.Build(state);
        // 10 is the duration in seconds of the audio that carries the document; the programme case
        // prints it as 10.000 s. Other tests pass 0.
        Check_Cross_Items(state, 10);
        // ASSERT guards the index, above all for a Kind the builder did not fill, as with
        // Kind_frame.
        ASSERT_LT(c.Item, state.Kinds[c.Kind].Items.size()) << c.Name;
        const std::vector<std::string> found = Messages(state.Kinds[c.Kind].Items[c.Item], c.Severity, c.Set);
        // An empty Message demands an empty list, while a given one must merely be among those
        // found, since a bare state can draw further messages.
        if (c.Message.empty())
            EXPECT_TRUE(found.empty()) << c.Name << ": " << (found.empty() ? "" : found[0]);
        else
            EXPECT_NE(std::find(found.begin(), found.end(), c.Message), found.end()) << c.Name;
    }
}

TEST(AdmProfiles, BothProfileListsAreCompared) {
    orbicle::Adm_State state;
    const auto profile = [&state](orbicle::Adm_Kind kind, const std::string& name) {
        orbicle::Adm_Item& item = state.Kinds[kind].Items.emplace_back();
        item.Attributes = {name, "1", "1"};
        // Bits 0, 1 and 2, for the three attributes just set.
        item.Present_Attributes = 7;
    };
    state.Kinds[orbicle::Kind_profileList_InFormat].Items.emplace_back().Elements = {{"a", "b"}};
    profile(orbicle::Kind_profile_InFormat, "A");
    profile(orbicle::Kind_profile_InFormat, "B");
    state.Kinds[orbicle::Kind_profileList_InHeader].Items.emplace_back().Elements = {{"b", "c"}};
    profile(orbicle::Kind_profile_InHeader, "B");
    profile(orbicle::Kind_profile_InHeader, "C");
    orbicle::Detect_Profiles(state);
    // B is in both lists and draws nothing; A is missing from the header and C from
    // audioFormatExtended, and each message is kept on the profile without a partner.
    EXPECT_EQ(Messages(state.Kinds[orbicle::Kind_profile_InFormat].Items[0], orbicle::Error, orbicle::DolbyE_Emission),
              (std::vector<std::string>{":profile0:No profile \"A\" found in frameHeader"}));
    EXPECT_TRUE(Messages(state.Kinds[orbicle::Kind_profile_InFormat].Items[1], orbicle::Error, orbicle::DolbyE_Emission)
                    .empty());
    EXPECT_EQ(Messages(state.Kinds[orbicle::Kind_profile_InHeader].Items[1], orbicle::Error, orbicle::DolbyE_Emission),
              (std::vector<std::string>{":profile1:No profile \"C\" found in audioFormatExtended"}));
    // The audioFormatExtended list is the one chosen: its records, the last read first.
    ASSERT_EQ(state.AdmInformation_Profiles.size(), 2u);
    // B rather than A shows the reversed order, and B rather than C shows that the header list was
    // not the source.
    EXPECT_EQ(state.AdmInformation_Profiles[0].Texts[0], "B");
}

TEST(AdmCrossChecks, ReferencesOnlyWhenTheDocumentIsComplete) {
    for (const std::uint8_t partial : {0, 1}) {
        orbicle::Adm_State state;
        Add(state, orbicle::Kind_audioFormatExtended, {});
        // The channel that the pack refers to does not exist, which is an error only if the
        // document was not read in part.
        Add(state, orbicle::Kind_audioPackFormat, {"AP_00011001", "P", "DirectSpeakers", "0001"}, {{"AC_00011001"}});
        state.Partial_Parsing = partial;
        orbicle::Check_Cross_Items(state, 0);
        const auto errors =
            Messages(state.Kinds[orbicle::Kind_audioPackFormat].Items[0], orbicle::Error, orbicle::General);
        EXPECT_EQ(errors.size(), partial ? 0u : 1u);
    }
}

TEST(AdmElementChecks, ProgrammesContentsObjects) {
    const std::string dolby_e = Profiles(AdvSS() + Dolby_E());
    const auto programme_name = [&](const std::string& name) { return Document(dolby_e, Programme("APR_1001", name)); };
    const std::string programme_form =
        "\" is not in the form \"Programme n\" or \"Programme n (description)\" (n = 1 to 4)" +
        std::string(DolbyE_Suffix);
    const std::string name_field = "ConformanceErrors audioProgramme0 audioProgrammeName";
    const auto content = [&](const std::string& id, const std::string& name, const std::string& children,
                             const std::string& profiles) {
        return "<audioFormatExtended version=\"ITU-R_BS.2076-2\">" + profiles + "<audioContent audioContentID=\"" + id +
               "\" audioContentName=\"" + name + "\">" + children +
               "</audioContent><audioObject audioObjectID=\"AO_1001\" audioObjectName=\"Object 1\"/>"
               "<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"Object 2\"/>"
               "<audioObject audioObjectID=\"AO_100A\" audioObjectName=\"Object 3\"/></audioFormatExtended>";
    };
    const std::string label_en = "<audioContentLabel language=\"en\">a</audioContentLabel>";
    const std::string atmos = Programme("APR_1001", "Atmos_Master");
    // The language goes in through extra, with the leading blank that Programme needs. programmes
    // is added behind the first one, so the tested programme stays audioProgramme0.
    const auto language = [&](const std::string& code, const std::string& profiles, const std::string& programmes) {
        return Document(profiles,
                        Programme("APR_1001", "Programme 1", " audioProgrammeLanguage=\"" + code + "\"") + programmes);
    };
    const std::string language_field = "ConformanceErrors audioProgramme0 audioProgrammeLanguage";
    // The suffix is a parameter because the same text is a general error without one and a
    // constraint of a profile with one.
    const auto malformed = [](const std::string& code, const char* suffix) {
        return "audioProgrammeLanguage attribute value \"" + code + "\" is malformed" + suffix;
    };
    // Names must match in full: n from 1 to 4 without a leading zero, then for a programme nothing
    // or a closed pair of brackets, which may be empty. The four digits of identifiers are
    // compared as text, so 100a and 100A differ. Language codes of two or three lower-case letters
    // pass in general, but en fails under AdvSS and eng fails with Atmos_Master. EN and en-US fail
    // without any profile. A start that differs from startTime is only a warning.
    const std::vector<Field_Case> cases = {
        {"Programme 1", programme_name("Programme 1"), name_field, ""},
        {"Programme 4 (Main)", programme_name("Programme 4 (Main)"), name_field, ""},
        {"Programme 2 ()", programme_name("Programme 2 ()"), name_field, ""},
        {"Programme 5", programme_name("Programme 5"), name_field,
         "audioProgrammeName attribute value \"Programme 5" + programme_form},
        {"Programme 1 Main", programme_name("Programme 1 Main"), name_field,
         "audioProgrammeName attribute value \"Programme 1 Main" + programme_form},
        {"programme 1", programme_name("programme 1"), name_field,
         "audioProgrammeName attribute value \"programme 1" + programme_form},
        {"Programme 1 (Main", programme_name("Programme 1 (Main"), name_field,
         "audioProgrammeName attribute value \"Programme 1 (Main" + programme_form},
        {"without dolby e", Document("", Programme("APR_1001", "Programme 5")), name_field, ""},
        {"Content 03", content("ACO_1001", "Content 03", "", dolby_e),
         "ConformanceErrors audioContent0 audioContentName",
         "audioContentName attribute value \"Content 03\" is not in the form \"Content n\" (n = 1 to 4)" +
             std::string(DolbyE_Suffix)},
        {"Content 3", content("ACO_1001", "Content 3", "", dolby_e), "ConformanceErrors audioContent0 audioContentName",
         ""},
        {"object wwww", content("ACO_1001", "C", "<audioObjectIDRef>AO_1002</audioObjectIDRef>", Profiles(AdvSS())),
         "ConformanceErrors audioContent0 audioObjectIDRef",
         "audioObjectIDRef wwww value 1002 is not same as audioContentID wwww value 1001" + std::string(AdvSS_Suffix)},
        {"object wwww, case",
         content("ACO_100A", "C", "<audioObjectIDRef>AO_100a</audioObjectIDRef>", Profiles(AdvSS())),
         "ConformanceErrors audioContent0 audioObjectIDRef",
         "audioObjectIDRef wwww value 100a is not same as audioContentID wwww value 100A" + std::string(AdvSS_Suffix)},
        {"label languages", content("ACO_1001", "C", label_en + label_en, ""),
         "ConformanceErrors audioContent0 audioContentLabel1 language",
         "language attribute value \"en\" shall be unique"},
        {"label languages: first", content("ACO_1001", "C", label_en + label_en, ""),
         "ConformanceErrors audioContent0 audioContentLabel0 language", ""},
        {"three letters", language("eng", "", ""), language_field, ""},
        {"three letters, second programme Atmos_Master", language("eng", "", atmos), language_field,
         malformed("eng", Atmos_Suffix)},
        {"two letters", language("en", "", ""), language_field, ""},
        {"two letters, advss", language("en", Profiles(AdvSS()), ""), language_field, malformed("en", AdvSS_Suffix)},
        {"upper case", language("EN", "", ""), language_field, malformed("EN", "")},
        {"region", language("en-US", "", ""), language_field, malformed("en-US", "")},
        {"object start",
         Document("<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"Object 2\" "
                  "start=\"00:00:00.00000\" startTime=\"00:00:01.00000\"/>"),
         "ConformanceWarnings audioObject1 start", "startTime attribute should be same as start attribute"},
        {"object label language",
         Document("<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"Object 2\"><audioObjectLabel "
                  "language=\"EN\">x</audioObjectLabel></audioObject>"),
         "ConformanceErrors audioObject1 audioObjectLabel0 language", "language attribute value \"EN\" is malformed"},
        {"object start malformed",
         Document("<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"Object 2\" start=\"abc\"/>"),
         "ConformanceErrors audioObject1 start", "start attribute value \"abc\" is malformed"},
        {"object duration",
         Document("<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"Object 2\" "
                  "duration=\"00:00:10.00000\"/>"),
         "ConformanceErrors audioObject1 duration", ""},
    };
    Expect_Fields(cases);
}

} // namespace adm_profile_checks_test
