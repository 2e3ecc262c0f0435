// ADM documents written as text by the tests: recognition, the stream fill, restartable reading across buffers,
// the message store and its rendering, the generic, identifier and label checks, the chna hand-over and the
// carriage in WAV files, and hostile input.
#include "parsers/audio/adm/Adm_State.h"
#include "parsers/audio/adm/File_Adm.h"

#include "config/Global_Config.h"
#include "support/Parser_Run.h"
#include "support/Riff_Writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

namespace adm_test {

using orbicle::File_Adm;
using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<File_Adm>;

namespace {

std::string Channel(const char* id, const char* name, const char* label, const char* azimuth) {
    return std::string("<audioChannelFormat audioChannelFormatID=\"") + id + "\" audioChannelFormatName=\"" + name +
           "\" typeLabel=\"0001\" typeDefinition=\"DirectSpeakers\">\n"
           "<audioBlockFormat audioBlockFormatID=\"AB_" +
           std::string(id + 3) + "_00000001\"><speakerLabel>" + label +
           "</speakerLabel><position coordinate=\"azimuth\">" + azimuth +
           "</position><position coordinate=\"elevation\">0.0</position></audioBlockFormat>\n"
           "</audioChannelFormat>\n";
}

const std::string Programme =
    "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Main\" audioProgrammeLanguage=\"en\">\n"
    "<audioProgrammeLabel language=\"eng\">Main mix</audioProgrammeLabel>\n"
    "<audioContentIDRef>ACO_1001</audioContentIDRef>\n"
    "</audioProgramme>\n";

// The reference document, its parts replaceable by the tests.
std::string Reference(const std::string& programme = Programme, const std::string& extra = "",
                      const std::string& version = "ITU-R_BS.2076-2") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<audioFormatExtended version=\"" + version + "\">\n" +
           programme +
           "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"Dialog\">\n"
           "<audioObjectIDRef>AO_1001</audioObjectIDRef>\n<dialogue dialogueContentKind=\"2\">1</dialogue>\n"
           "</audioContent>\n"
           "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"Stereo\">\n"
           "<audioPackFormatIDRef>AP_00011001</audioPackFormatIDRef>\n"
           "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>\n<audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>\n"
           "</audioObject>\n"
           "<audioPackFormat audioPackFormatID=\"AP_00011001\" audioPackFormatName=\"Stereo\" typeLabel=\"0001\" "
           "typeDefinition=\"DirectSpeakers\">\n"
           "<audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef>\n"
           "<audioChannelFormatIDRef>AC_00011002</audioChannelFormatIDRef>\n"
           "</audioPackFormat>\n" +
           Channel("AC_00011001", "Left", "M+030", "30.0") + Channel("AC_00011002", "Right", "M-030", "-30.0") +
           "<audioTrackUID UID=\"ATU_00000001\" sampleRate=\"48000\" bitDepth=\"24\">\n"
           "<audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef>\n"
           "<audioPackFormatIDRef>AP_00011001</audioPackFormatIDRef>\n</audioTrackUID>\n"
           "<audioTrackUID UID=\"ATU_00000002\" sampleRate=\"48000\" bitDepth=\"24\">\n"
           "<audioChannelFormatIDRef>AC_00011002</audioChannelFormatIDRef>\n"
           "<audioPackFormatIDRef>AP_00011001</audioPackFormatIDRef>\n</audioTrackUID>\n" +
           extra + "</audioFormatExtended>\n";
}

// The whole document as a file, in buffers of the chunk size.
std::string Fields_Of(const std::string& document, std::size_t chunk = 0x40000) {
    Adm_Run run;
    run.Run(document, orbicle::No_Value, chunk);
    return run.All_Fields();
}

std::string Audio(Adm_Run& run, const char* name) {
    return run.Field(StreamKind::Audio, name);
}

bool Has_Conformance(const std::string& fields) {
    return fields.find("Conformance") != std::string::npos;
}

} // namespace

TEST(Adm, RecognisesTheReferenceDocument) {
    Adm_Run run;
    run.Run(Reference());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "ADM");
    EXPECT_EQ(Audio(run, "Format"), "ADM");
    EXPECT_EQ(Audio(run, "Metadata_Format"), "ADM, Version 2");
    EXPECT_FALSE(Has_Conformance(run.All_Fields())) << run.All_Fields();

    // A byte-order mark and a file larger than the first buffer.
    Adm_Run bom;
    bom.Run("\xEF\xBB\xBF" + Reference(), orbicle::No_Value, 100);
    EXPECT_EQ(bom.Field(StreamKind::General, "Format"), "ADM");
    EXPECT_EQ(Audio(bom, "NumberOfChannelFormats"), "2");

    Adm_Run malformed;
    malformed.Run(Reference(Programme, "", "ITU-R_BS.2076-2x"));
    EXPECT_EQ(Audio(malformed, "Metadata_Format"), "ADM, Version ITU-R_BS.2076-2x");
    EXPECT_FALSE(Has_Conformance(malformed.All_Fields()));
}

TEST(Adm, NeverAcceptsXmlWithoutAdmElements) {
    Adm_Run other;
    other.Run("<?xml version=\"1.0\"?><html><body><p>audioFormatExtended</p></body></html>");
    EXPECT_FALSE(other.Parser.Is_Accepted());

    // 20 MiB of XML without ADM: given up after the detection limit, not read to its end.
    std::string big = "<root>";
    const std::string filler(1000, 'a');
    while (big.size() < 20 * 1024 * 1024)
        big += "<p>" + filler + "</p>";
    big += "</root>";
    Adm_Run large;
    large.Run(big, orbicle::No_Value, 0x100000);
    EXPECT_FALSE(large.Parser.Is_Accepted());
    EXPECT_LT(large.Bytes_Fed, big.size());

    Adm_Run text;
    text.Run(std::string(100, 'x') + "<audioFormatExtended/>", orbicle::No_Value, 10);
    EXPECT_FALSE(text.Parser.Is_Accepted());
}

TEST(Adm, EbuCoreKeepsTheLastFormat) {
    const std::string first = "<format><audioFormatExtended version=\"ITU-R_BS.2076-2\">" + Programme +
                              "</audioFormatExtended></format>";
    const std::string second =
        "<format><audioFormatExtended version=\"ITU-R_BS.2076-2\"><audioContent audioContentID=\"ACO_1002\" "
        "audioContentName=\"Other\"/></audioFormatExtended></format>";
    Adm_Run run;
    run.Run("<ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2016\"><coreMetadata>" + first + second +
            "</coreMetadata></ebuCoreMain>");
    EXPECT_EQ(Audio(run, "NumberOfContents"), "1");
    EXPECT_EQ(Audio(run, "NumberOfProgrammes"), "");
    EXPECT_EQ(Audio(run, "Content0"), "Other");
}

TEST(Adm, FillsTheReferenceDocument) {
    Adm_Run run;
    run.Run(Reference());
    const std::pair<const char*, const char*> expected[] = {
        {"NumberOfProgrammes", "1"},
        {"NumberOfContents", "1"},
        {"NumberOfObjects", "1"},
        {"NumberOfPackFormats", "1"},
        {"NumberOfChannelFormats", "2"},
        {"NumberOfTrackUIDs", "2"},
        {"Programme0", "Main ((eng)Main mix)"},
        {"Programme0 Label", "(eng)Main mix"},
        {"Programme0 Language", "en"},
        {"Programme0 Pos", "0"},
        {"Programme0 LinkedTo_Content_Pos", "0"},
        {"Programme0 LinkedTo_Content_Pos/String", "1"},
        {"Content0 Mode", "Dialogue (2)"},
        {"Object0 LinkedTo_TrackUID_Pos", "0 + 1"},
        {"Object0 LinkedTo_TrackUID_Pos/String", "1 + 2"},
        {"PackFormat0 ChannelLayout", "M+030 M-030"},
        {"ChannelFormat0 ChannelLayout", "M+030"},
        {"ChannelFormat0 Type", "Static"},
        {"TrackUID1 SamplingRate", "48000"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Audio(run, name), value) << name;
    const auto options = [&run](const char* name) {
        return run.Parser.Query_Field_By_Name(StreamKind::Audio, 0, name, orbicle::InfoColumn::Options).Encode_Utf8();
    };
    EXPECT_EQ(options("Programme0 Pos"), "N NIY");
    EXPECT_EQ(options("Programme0 LinkedTo_Content_Pos"), "N NIY");
    EXPECT_EQ(options("Programme0 LinkedTo_Content_Pos/String"), "Y NIN");
}

TEST(Adm, ReadsTheSameInAnyPieces) {
    const std::string document = Reference();
    const std::string whole = Fields_Of(document);
    ASSERT_FALSE(whole.empty());
    for (std::size_t chunk = 1; chunk <= 64; ++chunk)
        EXPECT_EQ(Fields_Of(document, chunk), whole) << "buffers of " << chunk;
    for (std::size_t cut = 1; cut < document.size(); ++cut) {
        Adm_Run run;
        run.Parser.Open_Input(orbicle::No_Value);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()), cut);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()) + cut, document.size() - cut);
        run.Parser.Finalize_Input();
        ASSERT_EQ(run.All_Fields(), whole) << "cut at " << cut;
    }
}

} // namespace adm_test
