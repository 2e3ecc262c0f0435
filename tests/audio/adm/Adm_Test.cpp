// ADM documents written as text by the tests: recognition, the stream fill, restartable reading across buffers,
// the message store and its rendering, the generic, identifier and label checks, the chna hand-over, the carriage
// in WAV files, MXF generic streams and SMPTE ST 337 bursts, a process under a "," decimal locale, and hostile
// input.
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/adm/Adm_State.h"
#include "parsers/audio/adm/File_Adm.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/riff/File_Riff.h"
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"
#include "support/Riff_Writer.h"
#include "support/Scratch_Folder.h"
#include "support/St337_Writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace adm_test {

using orbicle::File_Adm;
using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<File_Adm>;

namespace {

// `id + 3` skips the "AC_" prefix, so AC_00011001 gives the block identifier AB_00011001_00000001;
// `id` must hold at least those three characters. The type is fixed to 0001, DirectSpeakers, and
// the elevation to 0.0, so an `id` whose first four digits are not 0001 would contradict its own
// type.
std::string Channel(const char* id, const char* name, const char* label, const char* azimuth) {
    return std::string("<audioChannelFormat audioChannelFormatID=\"") + id + "\" audioChannelFormatName=\"" + name +
           "\" typeLabel=\"0001\" typeDefinition=\"DirectSpeakers\">\n"
           "<audioBlockFormat audioBlockFormatID=\"AB_" +
           std::string(id + 3) + "_00000001\"><speakerLabel>" + label +
           "</speakerLabel><position coordinate=\"azimuth\">" + azimuth +
           "</position><position coordinate=\"elevation\">0.0</position></audioBlockFormat>\n"
           "</audioChannelFormat>\n";
}

// The default programme, whose name and one label are what "Main ((eng)Main mix)" is built from in
// the expected fields. It refers to ACO_1001, the content that Reference writes, so both must
// change together.
const std::string Programme =
    "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Main\" audioProgrammeLanguage=\"en\">\n"
    "<audioProgrammeLabel language=\"eng\">Main mix</audioProgrammeLabel>\n"
    "<audioContentIDRef>ACO_1001</audioContentIDRef>\n"
    "</audioProgramme>\n";

// The reference document, its parts replaceable by the tests.
std::string Reference(const std::string& programme = Programme, const std::string& extra = "",
                      const std::string& version = "ITU-R_BS.2076-2") {
    // `extra` goes in behind the last track UID, so an item added there is numbered after the ones
    // built in: an added audioObject is object 1, an added audioPackFormat is pack 1 and an added
    // audioChannelFormat is channel format 2. Expected paths such as "audioChannelFormat2
    // audioBlockFormat0" depend on this order. A replacement for `programme` has to bring its own
    // reference to ACO_1001.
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
    // A new parser is used for each call, so two results can be compared as text without anything
    // left over from an earlier document.
    Adm_Run run;
    run.Run(document, orbicle::No_Value, chunk);
    return run.All_Fields();
}

// A field that was not filled reads as empty text, which is why the tests compare with "" to say
// that a field must be absent.
std::string Audio(Adm_Run& run, const char* name) {
    return run.Field(StreamKind::Audio, name);
}

// A plain text search over the dump of the fields: it finds ConformanceErrors and
// ConformanceWarnings with whatever lies below them, but also the word inside a value. Test
// documents therefore must not contain it themselves.
bool Has_Conformance(const std::string& fields) {
    return fields.find("Conformance") != std::string::npos;
}

} // namespace

// Three documents: the reference in one piece, the same behind a byte-order mark in small buffers,
// and one whose version text has a stray letter at its end.
TEST(Adm, RecognisesTheReferenceDocument) {
    Adm_Run run;
    run.Run(Reference());
    EXPECT_EQ(run.Field(StreamKind::General, "Format"), "ADM");
    EXPECT_EQ(Audio(run, "Format"), "ADM");
    EXPECT_EQ(Audio(run, "Metadata_Format"), "ADM, Version 2");
    EXPECT_FALSE(Has_Conformance(run.All_Fields())) << run.All_Fields();

    // A byte-order mark and a file larger than the first buffer.
    Adm_Run bom;
    // With buffers of 100 bytes the first one holds the mark, the XML declaration and just the
    // start of the root element, so recognition has to carry on over later buffers.
    bom.Run("\xEF\xBB\xBF" + Reference(), orbicle::No_Value, 100);
    EXPECT_EQ(bom.Field(StreamKind::General, "Format"), "ADM");
    EXPECT_EQ(Audio(bom, "NumberOfChannelFormats"), "2");

    Adm_Run malformed;
    // "2076-2x" does not end in a plain number, so no version 2 may be read out of it. The text is
    // expected back whole behind "Version", and without a conformance message.
    malformed.Run(Reference(Programme, "", "ITU-R_BS.2076-2x"));
    EXPECT_EQ(Audio(malformed, "Metadata_Format"), "ADM, Version ITU-R_BS.2076-2x");
    EXPECT_FALSE(Has_Conformance(malformed.All_Fields()));
}

TEST(Adm, NeverAcceptsXmlWithoutAdmElements) {
    Adm_Run other;
    // The element name stands here as text inside a paragraph. A search for the bare word would
    // accept this document, a look at the element names does not.
    other.Run("<?xml version=\"1.0\"?><html><body><p>audioFormatExtended</p></body></html>");
    EXPECT_FALSE(other.Parser.Is_Accepted());

    // 20 MiB of XML without ADM: given up after the detection limit, not read to its end.
    std::string big = "<root>";
    // Each paragraph adds 3 + 1000 + 4 = 1007 bytes. The loop stops after 20826 of them, and with
    // the root tags the text has 20,971,795 bytes: twenty buffers of 1 MiB and a remainder of 275
    // bytes.
    const std::string filler(1000, 'a');
    while (big.size() < 20 * 1024 * 1024)
        big += "<p>" + filler + "</p>";
    big += "</root>";
    Adm_Run large;
    large.Run(big, orbicle::No_Value, 0x100000);
    EXPECT_FALSE(large.Parser.Is_Accepted());
    // This shows that feeding stopped early: had the parser asked for data up to the end, both
    // sizes would be equal.
    EXPECT_LT(large.Bytes_Fed, big.size());

    Adm_Run text;
    // The first ten buffers hold nothing but "x". Text in front of the first tag rules the input
    // out, even though a real audioFormatExtended element follows.
    text.Run(std::string(100, 'x') + "<audioFormatExtended/>", orbicle::No_Value, 10);
    EXPECT_FALSE(text.Parser.Is_Accepted());
}

TEST(Adm, EbuCoreKeepsTheLastFormat) {
    // The first format has a programme and no content, the second a content and no programme. A
    // merge of the two would show both counts, so the empty programme count is what proves that
    // the first was dropped. The count is expected to be absent, not "0".
    const std::string first =
        "<format><audioFormatExtended version=\"ITU-R_BS.2076-2\">" + Programme + "</audioFormatExtended></format>";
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
    // Links are given twice: the plain field counts from 0 and joins with " + ", its "/String"
    // form counts from 1, so track UIDs 0 and 1 read "0 + 1" and "1 + 2". The layout of the pack
    // is made of the speaker labels of its channel formats, in the order of its references.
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
    // Reads the flags column of a field instead of its value. The plain positions and their text
    // form carry different flags, and a mix-up there would not show in any of the values compared
    // above.
    const auto options = [&run](const char* name) {
        return run.Parser
            .Get_Field_By_Name(StreamKind::Audio, 0, vosk::WideString().Decode_Utf8(name), orbicle::InfoColumn::Flags)
            .Encode_Utf8();
    };
    EXPECT_EQ(options("Programme0 Pos"), "N NIY");
    EXPECT_EQ(options("Programme0 LinkedTo_Content_Pos"), "N NIY");
    EXPECT_EQ(options("Programme0 LinkedTo_Content_Pos/String"), "Y NIN");
}

TEST(Adm, ReadsTheSameInAnyPieces) {
    const std::string document = Reference();
    const std::string whole = Fields_Of(document);
    // Without this check a parser that filled nothing would pass, since empty text equals empty
    // text in every comparison that follows.
    ASSERT_FALSE(whole.empty());
    for (std::size_t chunk = 1; chunk <= 64; ++chunk)
        EXPECT_EQ(Fields_Of(document, chunk), whole) << "buffers of " << chunk;
    // Two buffers with the border at each possible byte, so that every tag, attribute, entity and
    // text is cut at each of its places once. The parser is driven by hand because the border must
    // move: the size is announced first, the two pieces follow in order, and the input is then
    // closed.
    for (std::size_t cut = 1; cut < document.size(); ++cut) {
        Adm_Run run;
        run.Parser.Open_Input(document.size());
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()), cut);
        run.Parser.Feed_Buffer(reinterpret_cast<const std::uint8_t*>(document.data()) + cut, document.size() - cut);
        run.Parser.Finalize_Input();
        // The assertion ends the test at the first bad cut. With an expectation, one fault would
        // print the whole field dump for thousands of positions.
        ASSERT_EQ(run.All_Fields(), whole) << "cut at " << cut;
    }
}

namespace {

// The smallest wrapper: no XML declaration and no line breaks. `body` is not checked, so a test
// may leave a tag or a value open in it; the end tag written here then becomes part of that open
// value.
std::string Document(const std::string& body, const std::string& version = "ITU-R_BS.2076-2") {
    return "<audioFormatExtended version=\"" + version + "\">" + body + "</audioFormatExtended>";
}

// The object and its pack are tied by the reference alone. The pack itself has to be written by
// the caller, otherwise the link leads nowhere.
std::string Object_With_Pack(const char* id, const char* pack) {
    return std::string("<audioObject audioObjectID=\"") + id + "\" audioObjectName=\"O\"><audioPackFormatIDRef>" +
           pack + "</audioPackFormatIDRef></audioObject>";
}

// A DirectSpeakers pack of ten channels named by their labels, and its channel formats.
std::string Ten_Channel_Bed(const char* pack, int first_channel) {
    // References and channel formats are built side by side in one loop, so that both lists have
    // the same identifiers in the same order.
    std::string refs;
    std::string channels;
    for (int i = 0; i < 10; ++i) {
        // "AC_0001" and four digits are 11 characters and the ending zero, which fits in 16. The
        // number is hexadecimal: from 0x1001 on, the ten channels are AC_00011001 to AC_0001100A.
        // Callers that make two beds keep the ranges apart, as with 0x1001 and 0x1011, since equal
        // identifiers would make both packs point to the first bed's channels.
        char id[16];
        std::snprintf(id, sizeof(id), "AC_0001%04X", first_channel + i);
        refs += std::string("<audioChannelFormatIDRef>") + id + "</audioChannelFormatIDRef>";
        channels += std::string("<audioChannelFormat audioChannelFormatID=\"") + id +
                    "\" audioChannelFormatName=\"C\" typeLabel=\"0001\"><audioBlockFormat audioBlockFormatID=\"AB_" +
                    (id + 3) + "_00000001\"><speakerLabel>L" + std::to_string(i) +
                    "</speakerLabel></audioBlockFormat></audioChannelFormat>";
    }
    return std::string("<audioPackFormat audioPackFormatID=\"") + pack +
           "\" audioPackFormatName=\"Bed\" typeLabel=\"0001\">" + refs + "</audioPackFormat>" + channels;
}

} // namespace

TEST(Adm, FillRules) {
    // An expected value of "" in Fields means that the field must be absent.
    struct Case {
        const char* Name;
        std::string Document;
        std::vector<std::pair<std::string, std::string>> Fields;
    };
    // 4096 contents, ACO_1000 to ACO_5095, are enough to bring the display down to a part. One
    // track UID and one channel format come behind them, to see which kinds still show up in that
    // state.
    std::string many;
    for (int i = 0; i < 4096; ++i)
        many += "<audioContent audioContentID=\"ACO_" + std::to_string(1000 + i) + "\" audioContentName=\"C\"/>";
    many += "<audioTrackUID UID=\"ATU_00000001\"/>"
            "<audioChannelFormat audioChannelFormatID=\"AC_00011001\" audioChannelFormatName=\"L\"/>";
    // The frame element has a version of its own besides the one of the document inside it. Both
    // are expected in the metadata format, the outer one first.
    const std::string transport =
        "<frame version=\"ITU-R_BS.2125-1\"><frameHeader/><audioFormatExtended version=\"ITU-R_BS.2076-2\">"
        "<audioTrackUID UID=\"ATU_00000001\"/></audioFormatExtended></frame>";
    // In the partial display the contents keep their count but lose their details, the track UIDs
    // vanish with their count, and the channel format still shows. In the link case AP_0001100a
    // finds the pack written AP_0001100A, while AP_0002100a finds none and leaves no position
    // behind, so the list is just "0". The two beds of ten channels count as 2 beds of 10
    // channels, not as 20 channels.
    const Case cases[] = {
        {"partial display",
         Document(many),
         {{"PartialDisplay", "Yes"},
          {"NumberOfContents", "4096"},
          {"Content0 ID", ""},
          {"TrackUID0", ""},
          {"NumberOfTrackUIDs", ""},
          {"ChannelFormat0", "L"}}},
        {"lower-case link",
         Document("<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"O\"><audioPackFormatIDRef>AP_0001100a"
                  "</audioPackFormatIDRef><audioPackFormatIDRef>AP_0002100a</audioPackFormatIDRef></audioObject>"
                  "<audioPackFormat audioPackFormatID=\"AP_0001100A\" audioPackFormatName=\"P\"/>"),
         {{"Object0 LinkedTo_PackFormat_Pos", "0"}}},
        {"beds",
         Document("<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Atmos_Master\"/>" +
                  Object_With_Pack("AO_1001", "AP_00011001") + Object_With_Pack("AO_1002", "AP_00011002") +
                  Ten_Channel_Bed("AP_00011001", 0x1001) + Ten_Channel_Bed("AP_00011002", 0x1011)),
         {{"NumberOfBeds", "2"},
          {"BedChannelCount", "10"},
          {"BedChannelCount/String", "10 channels"},
          {"NumberOfDynamicObjects", "0"}}},
        {"music",
         Document("<audioContent audioContentID=\"ACO_1001\" audioContentName=\"M\"><dialogue "
                  "nonDialogueContentKind=\"1\">0</dialogue></audioContent>"),
         {{"Content0 Mode", "Music"}}},
        {"frame", transport, {{"Metadata_Format", "S-ADM, Version 1 / ADM, Version 2"}}},
    };
    for (const Case& c : cases) {
        Adm_Run run;
        run.Run(c.Document);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(Audio(run, name.c_str()), value) << c.Name << ": " << name;
    }
}

TEST(Adm, PutsTracksInTrackIdOrder) {
    // The transport tracks of S-ADM frame headers are read from ADM-3 on; the order is checked on the model here.
    Adm_Run run;
    // The state is handed out as const and is written to here before the run. The test relies on
    // these items still being there when the document is read and the stream is filled.
    auto& state = const_cast<orbicle::Adm_State&>(*run.Parser.Get_State());
    // This reference stays in use while tracks are added below. That holds because tracks go into
    // the item list of another kind; a second transport added in the loop could move the one
    // referred to.
    orbicle::Adm_Item& transport = state.Add_Item(orbicle::Kind_transportTrackFormat);
    // The order of writing is not the order of the identifiers. 1, 2 and 4 leave a gap at 3, while
    // 0 and 70000 lie outside the range that can be a place in the list.
    for (const char* id : {"1", "2", "4", "0", "70000"}) {
        orbicle::Adm_Item& track = state.Add_Item(orbicle::Kind_audioTrack);
        track.Attributes[0] = id;
        // Just the first digit is used, so track 70000 refers to ATU_00000007.
        track.Elements[0].push_back(std::string("ATU_0000000") + id[0]);
        // The transport holds one marker per track in place of the track itself; the tracks are in
        // their own list.
        transport.Elements[0].push_back(orbicle::Element_Marker);
    }
    run.Run(Document("<audioTrackUID UID=\"ATU_00000001\"/>"));
    // A track identifier n lands at index n - 1: 1, 2 and 4 go to 0, 1 and 3. The two that cannot
    // be placed follow behind the last placed one in the order of writing, at 4 and 5, and index 6
    // shows that nothing else was added.
    const std::pair<const char*, const char*> expected[] = {
        {"Transport0 TrackIndex0", "ATU_00000001"}, {"Transport0 TrackIndex1", "ATU_00000002"},
        {"Transport0 TrackIndex3", "ATU_00000004"}, {"Transport0 TrackIndex4", "ATU_00000000"},
        {"Transport0 TrackIndex5", "ATU_00000007"}, {"Transport0 TrackIndex6", ""}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Audio(run, name), value) << name;
    // Index 2 is the place of the missing track 3. It is kept as an entry with a position, so the
    // later indexes do not shift, but it names no track UID.
    EXPECT_NE(Audio(run, "Transport0 TrackIndex2 Pos"), "");
    EXPECT_EQ(Audio(run, "Transport0 TrackIndex2").find("ATU"), std::string::npos);
}

// Twelve messages go into one list. The first nine, 0 to 8, are kept, the tenth becomes a marker
// and the rest are dropped, which bounds the memory that a bad document can take.
TEST(Adm, MessageStoreKeepsNineAndAMarker) {
    orbicle::Adm_Item item;
    for (int i = 0; i < 12; ++i)
        orbicle::Add_Message(item, orbicle::Warning,
                             ":audioObject3:audioObjectID:audioObjectID text " + std::to_string(i), orbicle::General);
    const auto& paths = item.Messages[orbicle::Warning][orbicle::General];
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths[8], ":audioObject3:audioObjectID:audioObjectID text 8");
    // The marker keeps the path of the message it replaces and puts "[...]" in place of its text,
    // so the cut shows at the right node of the report.
    EXPECT_EQ(paths[9], ":audioObject3:audioObjectID:[...]");
    // Coded messages are limited to nine too, but no marker is added behind them in their list.
    for (int i = 0; i < 12; ++i)
        orbicle::Add_Coded_Message(item, orbicle::Error, 0x80, orbicle::Not_Present, 0, orbicle::General);
    EXPECT_EQ(item.Messages[orbicle::Error][orbicle::General].size(), 9u);
}

// Messages are added by hand and rendered with different flags, so that the choice of slot, the
// profile gate and the limit can be seen without reading a document.
TEST(Adm, RenderingSlotsAndGates) {
    orbicle::Adm_State state;
    orbicle::Adm_Item& programme = state.Add_Item(orbicle::Kind_audioProgramme);
    // The expected texts show how a code is read. With 0x80 set, the rest is the index of an
    // attribute: 0x80 is audioProgrammeID and 0x82 is audioProgrammeLanguage. Without it, the code
    // is the index of a subelement: 1 is audioContentIDRef.
    orbicle::Add_Coded_Message(programme, orbicle::Error, 0x80, orbicle::Not_Present, 0, orbicle::General);
    orbicle::Add_Coded_Message(programme, orbicle::Error, 0x82, orbicle::Not_Present, 0, orbicle::AdvSS_Emission);
    // The text behind the path has a colon itself. Splitting at each colon would break it, and the
    // check below expects "a: b" to survive.
    orbicle::Add_Message(programme, orbicle::Warning, ":audioProgramme0:GeneralCompliance:\"foo\" a: b",
                         orbicle::General);
    // The number next to the code is carried into the text: it becomes the count of 200 in the
    // rendered message.
    orbicle::Add_Coded_Message(programme, orbicle::Error, 1, orbicle::Count_Not_Permitted, 200, orbicle::General);
    orbicle::Render_Lists lists;
    orbicle::Render_Item_Messages(state, orbicle::Kind_audioProgramme, 0, "Programme", lists, false, false, false);
    // Three errors are stored and two are rendered, because the AdvSS one waits for its profile.
    // Slot 0 holds the errors and slot 1 the warnings; the key is the path with spaces between its
    // parts.
    ASSERT_EQ(lists.Keys[0].size(), 2u);
    EXPECT_EQ(lists.Keys[0][0], "audioProgramme0 audioProgrammeID");
    EXPECT_EQ(lists.Texts[0][0], "audioProgrammeID attribute is not present");
    EXPECT_EQ(lists.Texts[0][1], "audioContentIDRef subelement count 200 is not permitted, max is 1");
    ASSERT_EQ(lists.Keys[1].size(), 1u);
    EXPECT_EQ(lists.Keys[1][0], "audioProgramme0 GeneralCompliance");
    EXPECT_EQ(lists.Texts[1][0], "\"foo\" a: b");
    // The AdvSS message is kept and renders once the profile is found; warnings as errors go to slot 0.
    EXPECT_EQ(programme.Messages[orbicle::Error][orbicle::AdvSS_Emission].size(), 1u);
    // Fresh lists, since rendering adds to what is there. With the first two flags set, slot 0
    // gets four messages: the two general errors, the AdvSS error as the third, and the warning.
    // Slot 1 stays empty.
    orbicle::Render_Lists all;
    orbicle::Render_Item_Messages(state, orbicle::Kind_audioProgramme, 0, "Programme", all, true, true, false);
    EXPECT_EQ(all.Keys[0].size(), 4u);
    EXPECT_TRUE(all.Keys[1].empty());
    EXPECT_EQ(all.Texts[0][2], "audioProgrammeLanguage attribute is not present (additional constraint from AdvSS "
                               "Emission v1)");

    // The 256th message of one slot within one element kind is not rendered.
    for (int i = 0; i < 30; ++i) {
        orbicle::Adm_Item& item = state.Add_Item(orbicle::Kind_audioObject);
        for (int k = 0; k < 9; ++k)
            orbicle::Add_Message(item, orbicle::Warning,
                                 ":audioObject" + std::to_string(i) + ":x:x " + std::to_string(k), orbicle::General);
    }
    // The same lists go through all thirty calls, so the limit of 255 is counted over the objects
    // together and not anew for each of them.
    orbicle::Render_Lists many;
    for (std::size_t n = 0; n < 30; ++n)
        orbicle::Render_Item_Messages(state, orbicle::Kind_audioObject, n, "Object", many, false, false, false);
    EXPECT_EQ(many.Keys[1].size(), 255u);
}

TEST(Adm, WarningsAsErrorsPublishEverythingAsErrors) {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false); // the first loading would undo the setting
    // The setting belongs to the whole process and has to be in place before the document is read.
    orbicle::Global_Config::Instance().Set_Warnings_Are_Errors(true);
    Adm_Run run;
    run.Run(Reference("<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Main\" foo=\"1\">"
                      "<audioContentIDRef>ACO_1001</audioContentIDRef></audioProgramme>"));
    // Taken back right after the run, before any check, so that the tests that follow in this
    // process see the usual setting.
    orbicle::Global_Config::Instance().Set_Warnings_Are_Errors(false);
    // An unknown attribute is a warning by default, as GenericChecksPublished shows with the same
    // message. Here it must appear under the errors, and the warnings must be gone rather than
    // doubled.
    EXPECT_EQ(Audio(run, "ConformanceErrors audioProgramme0 GeneralCompliance"),
              "\"foo\" attribute is not part of specs");
    EXPECT_EQ(Audio(run, "ConformanceWarnings"), "") << run.All_Fields();
}

TEST(Adm, GenericChecksPublished) {
    // Each case looks at one field of one document; a value of "" says that the field must not
    // exist.
    struct Case {
        const char* Name;
        std::string Document;
        const char* Field;
        std::string Value;
    };
    // 70 letters are reported as long. The UTF-8 text below also has 70 bytes, but just 35
    // characters of two bytes each, and must not be reported: the length is measured in
    // characters.
    const std::string long_ascii(70, 'a');
    std::string long_utf8;
    for (int i = 0; i < 35; ++i)
        long_utf8 += "\xC3\xA9";
    // Keeps the reference to ACO_1001 in place, so that the attributes under test are the one
    // source of messages.
    const auto programme = [](const std::string& attributes, const std::string& children = "") {
        return "<audioProgramme " + attributes + "><audioContentIDRef>ACO_1001</audioContentIDRef>" + children +
               "</audioProgramme>";
    };
    // The added object is number 1, behind the one of the reference document. It has an identifier
    // and a name, so what `children` holds decides about messages.
    const auto object = [](const std::string& children) {
        return Reference(Programme,
                         "<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"X\">" + children + "</audioObject>");
    };
    // The added channel format is number 2, behind Left and Right, and its one block is number 0.
    // The type 0003 selects the rules for Objects blocks.
    const auto objects_block = [](const std::string& children) {
        return Reference(Programme,
                         "<audioChannelFormat audioChannelFormatID=\"AC_00031001\" audioChannelFormatName=\"O\" "
                         "typeLabel=\"0003\"><audioBlockFormat audioBlockFormatID=\"AB_00031001_00000001\">" +
                             children + "</audioBlockFormat></audioChannelFormat>");
    };
    // The same with type 0001, whose blocks have other rules about positions than those of type
    // 0003, hence two helpers.
    const auto ds_block = [](const std::string& children) {
        return Reference(Programme,
                         "<audioChannelFormat audioChannelFormatID=\"AC_00011003\" audioChannelFormatName=\"D\" "
                         "typeLabel=\"0001\"><audioBlockFormat audioBlockFormatID=\"AB_00011003_00000001\">" +
                             children + "</audioBlockFormat></audioChannelFormat>");
    };
    const std::string position = "<position coordinate=\"azimuth\">0</position>";
    // The three "no ID" cases read one document at three depths: the count of errors, the node
    // marked "Yes" and the text at the leaf. Two unknown elements side by side count once, but
    // twice when a known element stands between them. A block with just an azimuth is reported,
    // while three different coordinates with a speaker label are not.
    const Case cases[] = {
        {"no ID", Reference(programme("audioProgrammeName=\"Main\"")), "ConformanceErrors", "1"},
        {"no ID node", Reference(programme("audioProgrammeName=\"Main\"")), "ConformanceErrors audioProgramme0", "Yes"},
        {"no ID text", Reference(programme("audioProgrammeName=\"Main\"")),
         "ConformanceErrors audioProgramme0 audioProgrammeID", "audioProgrammeID attribute is not present"},
        {"unknown attribute", Reference(programme("audioProgrammeID=\"APR_1001\" audioProgrammeName=\"M\" foo=\"1\"")),
         "ConformanceWarnings audioProgramme0 GeneralCompliance", "\"foo\" attribute is not part of specs"},
        {"twice",
         Reference(programme("audioProgrammeID=\"APR_1001\" audioProgrammeName=\"M\" audioProgrammeName=\"N\"")),
         "ConformanceErrors audioProgramme0 audioProgrammeName", "audioProgrammeName attribute shall be unique"},
        {"long", Reference(programme("audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" + long_ascii + "\"")),
         "ConformanceWarnings audioProgramme0 audioProgrammeName",
         "audioProgrammeName attribute value \"" + long_ascii + "\" is long"},
        {"not long", Reference(programme("audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" + long_utf8 + "\"")),
         "ConformanceWarnings", ""},
        {"unknown twice", object("<foo/><foo/>"), "ConformanceWarnings", "1"},
        {"unknown around a label", object("<foo/><audioObjectLabel>x</audioObjectLabel><foo/>"), "ConformanceWarnings",
         "2"},
        {"comment", object("<!-- c -->"), "ConformanceWarnings", ""},
        {"pack form",
         Reference(Programme, "<audioPackFormat audioPackFormatID=\"AP_0001100\" audioPackFormatName=\"P\" "
                              "typeLabel=\"0001\"/>"),
         "ConformanceErrors audioPackFormat1 audioPackFormatID",
         "\"AP_0001100\" is not a valid form (AP_yyyyxxxx form, yyyyxxxx being hexadecimal digits)"},
        {"one position", ds_block(position), "ConformanceErrors audioChannelFormat2 audioBlockFormat0 position",
         "position element is present"},
        {"three positions",
         ds_block("<speakerLabel>M+030</speakerLabel>" + position +
                  "<position coordinate=\"elevation\">0</position><position coordinate=\"distance\">1</position>"),
         "ConformanceErrors", ""},
        {"three gains", objects_block("<gain>1</gain><gain>1</gain><gain>1</gain>"),
         "ConformanceErrors audioChannelFormat2 audioBlockFormat0 gain",
         "gain subelement count 3 is not permitted, max is 1"},
    };
    for (const Case& c : cases) {
        Adm_Run run;
        run.Run(c.Document);
        EXPECT_EQ(Audio(run, c.Field), c.Value) << c.Name << "\n" << run.All_Fields();
    }
}

// The check returns something that counts as true when it has an objection, hence the negation.
// Packs take eight hexadecimal digits in either case behind "AP_", so seven digits or a "-" fail.
// Frames take 8 or 11 digits, both with or without a two-digit ending; 12 digits fail.
TEST(Adm, IdentifierForms) {
    const orbicle::Adm_State state;
    const std::pair<const char*, bool> packs[] = {{"AP_0001100a", true}, {"AP_0001100", false}, {"AP-00011001", false}};
    for (const auto& [id, valid] : packs)
        EXPECT_EQ(!orbicle::Check_ID_Form(state, id, orbicle::Kind_audioPackFormat), valid) << id;
    const std::pair<const char*, bool> frames[] = {{"FF_00000001", true},
                                                   {"FF_00000000001", true},
                                                   {"FF_00000001_01", true},
                                                   {"FF_00000000001_01", true},
                                                   {"FF_000000000001", false}};
    for (const auto& [id, valid] : frames)
        EXPECT_EQ(!orbicle::Check_ID_Form(state, id, orbicle::Kind_frameFormat), valid) << id;
}

namespace {

// Joins the lists of all rule sets of one severity in the order of those sets. Which set a message
// belongs to is lost, so tests that care about it read the item's lists directly.
std::vector<std::string> Messages_Of(const orbicle::Adm_Item& item, orbicle::Adm_Severity severity) {
    std::vector<std::string> all;
    for (const auto& list : item.Messages[severity])
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

} // namespace

// Links between many items, resolved through the index of each kind: the first item of an identifier, as written,
// else with the hexadecimal letters after the first "_" in either case.
TEST(Adm, LinksOfManyItems) {
    // Large enough that comparing each reference with each item would mean millions of
    // comparisons, and also enough to bring the display down to a part.
    constexpr int count = 3000;
    // `format` must take exactly one int and give at most 31 characters; the identifiers made here
    // have 12 or fewer.
    const auto hex = [](const char* format, int value) {
        char text[32];
        std::snprintf(text, sizeof(text), format, value);
        return std::string(text);
    };
    std::string objects, packs, uids;
    for (int i = 0; i < count; ++i) {
        // Object i names pack count - 1 - i, lower case, and track UID i.
        std::string pack = hex("AP_0003%04X", 0x1001 + count - 1 - i);
        // The letters are lowered behind the prefix only. "AP_" has an "A", which lies in the
        // range tested, and a lowered prefix would no longer match. For object 0 the value is
        // 0x1001 + 2999 = 0x1BB8, so AP_00031BB8 becomes AP_00031bb8.
        for (char& c : pack)
            if (c >= 'A' && c <= 'F' && &c > &pack[2]) c = static_cast<char>(c - 'A' + 'a');
        objects += "<audioObject audioObjectID=\"" + hex("AO_%04X", 0x1001 + i) +
                   "\" audioObjectName=\"O\"><audioPackFormatIDRef>" + pack + "</audioPackFormatIDRef>" +
                   "<audioTrackUIDRef>" + hex("ATU_%08X", i + 1) + "</audioTrackUIDRef></audioObject>";
        packs +=
            "<audioPackFormat audioPackFormatID=\"" + hex("AP_0003%04X", 0x1001 + i) + "\" audioPackFormatName=\"P\"/>";
        uids += "<audioTrackUID UID=\"" + hex("ATU_%08X", i + 1) + "\"/>";
    }
    // A second pack with the identifier of the first: links go to the first.
    packs += "<audioPackFormat audioPackFormatID=\"AP_00031001\" audioPackFormatName=\"Again\"/>";
    Adm_Run run;
    run.Run(Document(objects + packs + uids));
    // The packs run against the objects: object i links to pack 2999 - i. Thus object 0 gives
    // 2999, object 2999 gives 0 and object 1234 gives 1765, which an index mixed up with the
    // object's own number could not produce.
    EXPECT_EQ(Audio(run, "Object0 LinkedTo_PackFormat_Pos"), std::to_string(count - 1));
    EXPECT_EQ(Audio(run, "Object2999 LinkedTo_PackFormat_Pos"), "0");
    EXPECT_EQ(Audio(run, "Object1234 LinkedTo_PackFormat_Pos"), std::to_string(count - 1 - 1234));
    // So many items are shown in part: the track UIDs' links are checked, not shown.
    EXPECT_EQ(Audio(run, "PartialDisplay"), "Yes");
    // These words are part of the error for a reference without a target, so their absence shows
    // that the links were resolved, including those that are not displayed.
    EXPECT_EQ(run.All_Fields().find("shall match the"), std::string::npos);
}

TEST(Adm, ReferenceResolution) {
    // List is the index into the source item's Elements that holds the references, and Target is
    // the kind they should lead to. Warnings and Errors are compared whole, so an extra message
    // fails as well as a missing one.
    struct Case {
        orbicle::Adm_Kind Source;
        std::size_t List;
        orbicle::Adm_Kind Target;
        std::vector<std::string> References;
        const char* Own_Id;
        std::vector<std::string> Warnings;
        std::vector<std::string> Errors;
    };
    // None of the targets exist, and the outcome depends on the identifier. AO_0005 is a warning,
    // given once although the reference stands there three times. AP_00010002, in the range of the
    // common definitions, and ATU_00000000 give nothing. ATU_0000000A is an error. The stream
    // format gets both: an error for the missing channel format and a warning because 00011002
    // differs from its own 00011001.
    const Case cases[] = {
        {orbicle::Kind_audioContent,
         1,
         orbicle::Kind_audioObject,
         {"AO_0005", "AO_0005", "AO_0005"},
         "ACO_1001",
         {":audioContent0:audioObjectIDRef:audioObjectIDRef value \"AO_0005\" is not a known value"},
         {}},
        {orbicle::Kind_audioObject, 0, orbicle::Kind_audioPackFormat, {"AP_00010002"}, "AO_1001", {}, {}},
        {orbicle::Kind_audioObject, 5, orbicle::Kind_audioTrackUID, {"ATU_00000000"}, "AO_1001", {}, {}},
        {orbicle::Kind_audioObject,
         5,
         orbicle::Kind_audioTrackUID,
         {"ATU_0000000A"},
         "AO_1001",
         {},
         {":audioObject0:audioTrackUIDRef:audioTrackUIDRef value \"ATU_0000000A\" shall match the UID attribute of an "
          "audioTrackUID element"}},
        {orbicle::Kind_audioStreamFormat,
         0,
         orbicle::Kind_audioChannelFormat,
         {"AC_00011002"},
         "AS_00011001",
         {":audioStreamFormat0:audioChannelFormatIDRef:audioChannelFormatIDRef subelement with yyyyxxxx value "
          "\"00011002\" not same as audioStreamFormatID attribute yyyyxxxx value \"00011001\""},
         {":audioStreamFormat0:audioChannelFormatIDRef:audioChannelFormatIDRef value \"AC_00011002\" shall match the "
          "audioChannelFormatID attribute of an audioChannelFormat element"}},
    };
    // The state is new for each case and holds the source item alone, so messages cannot gather
    // from case to case.
    for (const Case& c : cases) {
        orbicle::Adm_State state;
        orbicle::Adm_Item& item = state.Add_Item(c.Source);
        item.Attributes[0] = c.Own_Id;
        item.Elements[c.List] = c.References;
        orbicle::Check_IDRefs(state, c.Source, 0, c.List, c.Target);
        EXPECT_EQ(Messages_Of(state.Kinds[c.Source].Items[0], orbicle::Warning), c.Warnings) << c.Own_Id;
        EXPECT_EQ(Messages_Of(state.Kinds[c.Source].Items[0], orbicle::Error), c.Errors) << c.Own_Id;
    }
    // Case of the hexadecimal letters after the underscore does not matter; the prefix does.
    orbicle::Adm_State state;
    state.Add_Item(orbicle::Kind_audioChannelFormat).Attributes[0] = "AC_0001100A";
    orbicle::Adm_Item& pack = state.Add_Item(orbicle::Kind_audioPackFormat);
    // The two references differ from the identifier in letter case: the first in its last digit,
    // which still matches, the second in its prefix, which does not. One error naming the second
    // is the result.
    pack.Elements[0] = {"AC_0001100a", "ac_0001100A"};
    orbicle::Check_IDRefs(state, orbicle::Kind_audioPackFormat, 0, 0, orbicle::Kind_audioChannelFormat);
    const std::vector<std::string> errors =
        Messages_Of(state.Kinds[orbicle::Kind_audioPackFormat].Items[0], orbicle::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"ac_0001100A\""), std::string::npos);
}

TEST(Adm, LabelChecksAndItemTypes) {
    // Label_Index and Definition_Index are places in the item's Attributes; they differ by kind, 3
    // and 2 for channel formats but 4 and 5 for track formats. Entry is handed on to Check_Labels,
    // and its value goes with the kind too.
    struct Case {
        orbicle::Adm_Kind Kind;
        std::size_t Entry;
        const char* Id;
        std::size_t Label_Index;
        const char* Label;
        std::size_t Definition_Index;
        const char* Definition;
        std::vector<std::string> Errors;
        std::vector<std::string> Warnings;
    };
    // When label and definition are both known but disagree, neither is taken as the right one:
    // 0001 asks for DirectSpeakers, Matrix asks for 0002, and both errors are given. The
    // lower-case "pcm" is not a known definition, so there is no label to ask for; one error and a
    // warning remain. The matching pair gives nothing.
    const Case cases[] = {
        {orbicle::Kind_audioChannelFormat,
         2,
         "AC_00011001",
         3,
         "0001",
         2,
         "Matrix",
         {":audioChannelFormat0:typeDefinition:typeDefinition attribute value \"Matrix\" shall be \"DirectSpeakers\" "
          "in "
          "order to match the term corresponding to typeLabel attribute value \"0001\"",
          ":audioChannelFormat0:typeLabel:typeLabel attribute value \"0001\" shall be \"0002\" in order to match the "
          "term corresponding to typeDefinition attribute value \"Matrix\""},
         {}},
        {orbicle::Kind_audioTrackFormat,
         3,
         "AT_00011001_01",
         4,
         "0001",
         5,
         "pcm",
         {":audioTrackFormat0:formatDefinition:formatDefinition attribute value \"pcm\" shall be \"PCM\" in order to "
          "match the term corresponding to formatLabel attribute value \"0001\""},
         {":audioTrackFormat0:formatDefinition:formatDefinition attribute value \"pcm\" is not a known value"}},
        {orbicle::Kind_audioTrackFormat, 3, "AT_00011001_01", 4, "0001", 5, "PCM", {}, {}},
    };
    for (const Case& c : cases) {
        orbicle::Adm_State state;
        orbicle::Adm_Item& item = state.Add_Item(c.Kind);
        item.Attributes[0] = c.Id;
        item.Attributes[c.Label_Index] = c.Label;
        item.Attributes[c.Definition_Index] = c.Definition;
        // Presence is kept as one bit per attribute index, apart from the text, and has to be set
        // by hand as no parser runs here. For the first case that is bits 3 and 2, together 12.
        // `1ULL` keeps the shift in 64 bits.
        item.Present_Attributes = (1ULL << c.Label_Index) | (1ULL << c.Definition_Index);
        orbicle::Check_Labels(state, c.Kind, 0, c.Entry);
        EXPECT_EQ(Messages_Of(state.Kinds[c.Kind].Items[0], orbicle::Error), c.Errors) << c.Definition;
        EXPECT_EQ(Messages_Of(state.Kinds[c.Kind].Items[0], orbicle::Warning), c.Warnings) << c.Definition;
    }
    orbicle::Adm_State state;
    orbicle::Adm_Item& pack = state.Add_Item(orbicle::Kind_audioPackFormat);
    pack.Attributes[0] = "AP_00031001";
    pack.Attributes[3] = "0003";
    // The type of an object comes from the pack it refers to. The label 0003 gives 2, the label
    // less one, and the second object refers to a pack that is not there, which gives 255 for an
    // unknown type.
    state.Add_Item(orbicle::Kind_audioObject).Elements[0] = {"AP_00031001"};
    state.Add_Item(orbicle::Kind_audioObject).Elements[0] = {"AP_00099999"};
    EXPECT_EQ(orbicle::Get_Item_Type(state, orbicle::Kind_audioObject, 0), 2);
    EXPECT_EQ(orbicle::Get_Item_Type(state, orbicle::Kind_audioObject, 1), 255);
}

TEST(Adm, ChnaHandOverAndQueries) {
    // Track numbers start at 1 and come in any order here. 3 and 1 make a list of three tracks,
    // with an empty one for the missing number 2; 0 and 70000 are out of range and leave no track
    // behind.
    File_Adm table;
    table.Add_Chna_Track_Uid(3, "ATU_00000003");
    table.Add_Chna_Track_Uid(1, "ATU_00000001");
    table.Add_Chna_Track_Uid(0, "ATU_00000009");
    table.Add_Chna_Track_Uid(70000, "ATU_00000009");
    const auto& tracks = table.Get_State()->Kinds[orbicle::Kind_audioTrack].Items;
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_TRUE(tracks[1].Elements[0].empty());
    EXPECT_EQ(tracks[2].Elements[0], std::vector<std::string>{"ATU_00000003"});

    // The document read first, the track list handed over after.
    Adm_Run late;
    // Here the parse is already over when the list arrives. The tracks must reach the state all
    // the same, because a container may hold the two chunks in either order.
    late.Run(Reference());
    late.Parser.Copy_Chna_From(&table);
    EXPECT_EQ(late.Parser.Get_State()->Kinds[orbicle::Kind_audioTrack].Items.size(), 3u);

    Adm_Run run;
    // This time the list is there before the document. Tracks 1 and 2 are described by the
    // document, track 3 is not, and track 4 has the zero identifier. One warning is expected in
    // total, for track 3; the zero identifier needs no description.
    run.Parser.Add_Chna_Track_Uid(1, "ATU_00000001");
    run.Parser.Add_Chna_Track_Uid(2, "ATU_00000002");
    run.Parser.Add_Chna_Track_Uid(3, "ATU_00000009");
    run.Parser.Add_Chna_Track_Uid(4, "ATU_00000000");
    run.Run(Reference());
    EXPECT_EQ(Audio(run, "Transport0"), "Yes");
    EXPECT_EQ(Audio(run, "Transport0 TrackIndex0"), "ATU_00000001");
    EXPECT_EQ(Audio(run, "TrackUID0 TrackIndex/String"), "1");
    EXPECT_EQ(Audio(run, "ConformanceWarnings"), "1") << run.All_Fields();
    EXPECT_EQ(Audio(run, "ConformanceWarnings transportTrackFormat audioTrack audioTrackUIDRef"),
              "\"ATU_00000009\" is referenced but its description is missing");

    EXPECT_EQ(run.Parser.Count_AudioFormatExtended(), 1u);
    // The lookups take the element name as written in the document. A kind that does not offer its
    // identifiers and a name without the "audio" in front both give an empty list instead of a
    // failure.
    EXPECT_EQ(run.Parser.Get_Ids_Of_Kind("audioProgramme"), std::vector<std::string>{"APR_1001"});
    EXPECT_TRUE(run.Parser.Get_Ids_Of_Kind("audioBlockFormat").empty());
    EXPECT_TRUE(run.Parser.Get_Ids_Of_Kind("Programme").empty());
    std::string name, label;
    ASSERT_TRUE(run.Parser.Get_Programme_Name_And_Label("APR_1001", name, label));
    EXPECT_EQ(name + "/" + label, "Main/Main mix");
    std::string track_format, channel_format, pack_format;
    // Three results come back through the arguments. The track UID has no reference to a track
    // format, which leaves the first one empty while the call still succeeds.
    ASSERT_TRUE(run.Parser.Get_TrackUID_Refs("ATU_00000001", track_format, channel_format, pack_format));
    EXPECT_EQ(track_format + "|" + channel_format + "|" + pack_format, "|AC_00011001|AP_00011001");
    EXPECT_FALSE(run.Parser.Has_MXF_LookUp());
}

TEST(Adm, WaveFilesCarryTheDocument) {
    using namespace riff_writer;
    // Track 2 of this list is what later appears at "Transport0 TrackIndex1", so that field shows
    // that the chunk reached the ADM parser and not just the document.
    const std::string chna = Chna_Chunk(
        {{1, "ATU_00000001", "AT_00011001_01", "AP_00011001"}, {2, "ATU_00000002", "AT_00011002_01", "AP_00011001"}});
    const std::string fmt = Chunk("fmt ", Wave_Format_Pcm(2, 48000, 24));
    // 48000 frames of two channels with three bytes are 288000 bytes a second, so this is a tenth
    // of a second of silence.
    const std::string data = Chunk("data", std::string(48000 * 6 / 10, '\0'));
    // The same document is carried once as plain text and once compressed. The muxing mode is the
    // one field expected to tell the two apart.
    for (const bool compressed : {false, true}) {
        const std::string wave =
            Build_Wave({fmt, chna, compressed ? Bxml_Chunk(Reference()) : Axml_Chunk(Reference()), data});
        trelvox_test::Container_Run<orbicle::File_Riff> run;
        run.Run(wave);
        EXPECT_EQ(run.Field(StreamKind::Audio, "Metadata_Format"), "ADM, Version 2") << run.All_Fields();
        EXPECT_EQ(run.Field(StreamKind::Audio, "Metadata_MuxingMode"), compressed ? "bxml" : "axml");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Programme0"), "Main ((eng)Main mix)");
        EXPECT_EQ(run.Field(StreamKind::Audio, "Transport0 TrackIndex1"), "ATU_00000002");
    }
}

namespace {

namespace k = klv_writer;

// A label of the elements register from its bytes 8-15: the items of the RIFF chunk, ADM and MCA sub-descriptors,
// which files map through their primer.
k::Key Element_Ul(std::uint64_t low) {
    // Bytes 0 to 7 are common to the labels built here. The loop writes the other eight with the
    // highest byte first: 0x0402030801000000 gives 04 at place 8, 02 at 9, 03 at 10, 08 at 11 and
    // 01 at 12.
    k::Key key = k::Key_From_Hex("060E2B340101010E0000000000000000");
    for (int i = 0; i < 8; ++i)
        key[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    return key;
}

// Dynamic local tags of the MXF file below.
constexpr std::uint16_t Sub_Descriptors = 0x8000, Chunk_Stream_ID = 0x8001, Chunk_ID = 0x8002,
                        Chunk_Stream_IDs = 0x8003, Local_Channels = 0x8004, Track_UID_Count = 0x8005,
                        Channel_Mappings = 0x8006, Local_Channel_ID = 0x8007, Track_UID = 0x8008,
                        Track_Channel_Format = 0x8009, Pack_Format = 0x800A, Stream_ID_Link1 = 0x800B,
                        Stream_ID_Link2 = 0x800C, Programme_ID = 0x800D, Label_Dictionary_ID = 0x800E,
                        Tag_Symbol = 0x800F, Tag_Name = 0x8010, Title = 0x8011;

// In MXF a dynamic tag means nothing without the primer, which maps it to its full label. The
// primer of the file is made with this list, so a tag added above needs its line here too.
const std::vector<std::pair<std::uint16_t, k::Key>> Dynamic_Tags = {
    {Sub_Descriptors, k::Sub_Descriptors_Ul()},
    {Chunk_Stream_ID, Element_Ul(0x0402030801000000)},
    {Chunk_ID, Element_Ul(0x0402030802000000)},
    {Chunk_Stream_IDs, Element_Ul(0x0402030806000000)},
    {Local_Channels, Element_Ul(0x0402030901000000)},
    {Track_UID_Count, Element_Ul(0x0402030902000000)},
    {Channel_Mappings, Element_Ul(0x0402030903000000)},
    {Local_Channel_ID, Element_Ul(0x0402030904000000)},
    {Track_UID, Element_Ul(0x0402030905000000)},
    {Track_Channel_Format, Element_Ul(0x0402030906000000)},
    {Pack_Format, Element_Ul(0x0402030907000000)},
    {Stream_ID_Link1, Element_Ul(0x0402030A01000000)},
    {Stream_ID_Link2, Element_Ul(0x0402030B01000000)},
    {Programme_ID, Element_Ul(0x0402030B02000000)},
    {Label_Dictionary_ID, Element_Ul(0x0103070101000000)},
    {Tag_Symbol, Element_Ul(0x0103070102000000)},
    {Tag_Name, Element_Ul(0x0103070103000000)},
    {Title, Element_Ul(0x0105100000000000)},
};

// An OP1a file of 24-bit stereo Broadcast Wave sound in two frame-wrapped elements, its source package described by
// a multiple descriptor: the Wave descriptor with a CHNA sub-descriptor (two channel mappings, the second of the
// pack given) and RIFF chunk references, and, as the multiple descriptor's own sub-descriptors, the "axml" chunk
// definition of stream 3, its ADM audio metadata and an ADM soundfield group label naming the programme given. The
// document is the generic stream of stream 3, in a partition of its own between the essence and the footer.
std::string Adm_Mxf_File(const std::string& document, const char* programme, const char* second_pack) {
    namespace t = k::tag;
    const k::Key wave_container = k::Key_From_Hex("060E2B34040101010D01030102060100");
    const k::Key adm_label = k::Key_From_Hex("060E2B340401010D0302022300000000");
    const std::uint32_t track_number = 0x16010101; // GC sound item, Broadcast Wave frame-wrapped element
    // The sets refer to each other by these numbers: 1 preface, 2 content storage, 10 source
    // package, 11 to 13 its track, sequence and clip, 20 multiple descriptor, 21 Wave descriptor,
    // 22 CHNA with its mappings 24 and 25, 23 chunk references, 30 chunk definition, 31 audio
    // metadata, 32 soundfield group label. A new set needs a free number and a reference from its
    // owner.
    const auto uid = [](std::uint32_t n) { return k::Uid(n); };
    // One channel mapping, tying a channel of the sound, counted from 1, to the track UID, track
    // and pack that the document should confirm. The texts are UTF-16 in the file, while the
    // document itself is UTF-8.
    const auto mapping = [&](std::uint32_t n, std::uint32_t channel, const char* track_uid, const char* track_ref,
                             const char* pack) {
        return k::Metadata_Set(k::Set_Key(0x81, 0x0F), uid(n),
                               {k::Item_U32(Local_Channel_ID, channel),
                                {Track_UID, k::Utf16_Be(track_uid)},
                                {Track_Channel_Format, k::Utf16_Be(track_ref)},
                                {Pack_Format, k::Utf16_Be(pack)}});
    };
    std::string sets =
        k::Metadata_Set(k::Preface_Key(), uid(1),
                        {k::Item_U16(t::Version, 0x0103), k::Item_Uid(t::ContentStorage, uid(2)),
                         k::Item_Uid(t::OperationalPattern, k::OP1a_Label()),
                         k::Item_Uids(t::EssenceContainers, {wave_container})}) +
        k::Metadata_Set(k::ContentStorage_Key(), uid(2), {k::Item_Uids(t::Packages, {uid(10)})}) +
        k::Metadata_Set(k::SourcePackage_Key(), uid(10),
                        {k::Item_Umid(t::PackageUID, k::Make_Umid(10)), k::Item_Uids(t::Tracks, {uid(11)}),
                         k::Item_Uid(t::Descriptor, uid(20))}) +
        k::Metadata_Set(k::TimelineTrack_Key(), uid(11),
                        {k::Item_U32(t::TrackID, 2), k::Item_U32(t::TrackNumber, track_number),
                         k::Item_Rational(t::EditRate, 25, 1), k::Item_U64(t::Origin, 0),
                         k::Item_Uid(t::Sequence, uid(12))}) +
        k::Metadata_Set(k::Sequence_Key(), uid(12),
                        {k::Item_Uid(t::DataDefinition, k::Sound_Data_Definition()), k::Item_U64(t::Duration, 2),
                         k::Item_Uids(t::StructuralComponents, {uid(13)})}) +
        k::Metadata_Set(k::SourceClip_Key(), uid(13),
                        {k::Item_Uid(t::DataDefinition, k::Sound_Data_Definition()), k::Item_U64(t::Duration, 2),
                         k::Item_U64(t::StartPosition, 0), k::Item_Umid(t::SourcePackageID, k::Zero_Umid()),
                         k::Item_U32(t::SourceTrackID, 0)}) +
        k::Metadata_Set(k::MultipleDescriptor_Key(), uid(20),
                        {k::Item_Rational(t::SampleRate, 25, 1), k::Item_Uid(t::EssenceContainer, wave_container),
                         k::Item_Uids(t::SubDescriptorUIDs, {uid(21)}),
                         k::Item_Uids(Sub_Descriptors, {uid(30), uid(31), uid(32)})}) +
        k::Metadata_Set(k::Set_Key(0x48), uid(21),
                        {k::Item_U32(t::LinkedTrackID, 2), k::Item_Rational(t::SampleRate, 25, 1),
                         k::Item_Uid(t::EssenceContainer, wave_container), k::Item_Rational(0x3D03, 48000, 1),
                         k::Item_U32(0x3D07, 2), k::Item_U32(0x3D01, 24), k::Item_U16(0x3D0A, 6),
                         k::Item_U32(0x3D09, 288000), k::Item_Uids(Sub_Descriptors, {uid(22), uid(23)})}) +
        k::Metadata_Set(k::Set_Key(0x81, 0x0E), uid(22),
                        {k::Item_U16(Local_Channels, 2), k::Item_U16(Track_UID_Count, 2),
                         k::Item_Uids(Channel_Mappings, {uid(24), uid(25)})}) +
        mapping(24, 1, "ATU_00000001", "AT_00011001_01", "AP_00011001") +
        mapping(25, 2, "ATU_00000002", "AT_00011002_01", second_pack) +
        k::Metadata_Set(k::Set_Key(0x81, 0x10), uid(23), {{Chunk_Stream_IDs, k::Batch(1, 4, k::Be32(3))}}) +
        k::Metadata_Set(k::Set_Key(0x81, 0x0D), uid(30), {k::Item_U32(Chunk_Stream_ID, 3), {Chunk_ID, "axml"}}) +
        k::Metadata_Set(k::Set_Key(0x81, 0x11), uid(31), {k::Item_U32(Stream_ID_Link1, 3)}) +
        k::Metadata_Set(k::Set_Key(0x81, 0x12), uid(32),
                        {k::Item_Uid(Label_Dictionary_ID, adm_label),
                         {Tag_Symbol, k::Utf16_Be("ADM")},
                         {Tag_Name, k::Utf16_Be("ADM")},
                         {Title, k::Utf16_Be("Main programme")},
                         k::Item_U32(Stream_ID_Link2, 3),
                         {Programme_ID, k::Utf16_Be(programme)}});
    // The primer is made from the finished sets, as its entries depend on the tags they use, but
    // it must stand in front of them in the file.
    sets = k::Primer_Pack(k::Primer_Entries_For(sets, Dynamic_Tags)) + sets;

    k::Partition_Fields header;
    // `sets` already includes the primer here, so both count as header metadata; taking the size
    // before the line above would cut the metadata short.
    header.Header_Byte_Count = sets.size();
    header.Body_SID = 1;
    header.Operational_Pattern = k::OP1a_Label();
    header.Essence_Containers = {wave_container};
    std::string body = sets;
    // Two frames of 48000 / 25 = 1920 samples with 6 bytes each, 11520 bytes per element. The
    // count matches the duration of 2 at 25 frames a second given in the track.
    for (int i = 0; i < 2; ++i)
        body += k::Klv(k::Essence_Key(0x16, 1, 0x01, 1), std::string(48000 / 25 * 6, '\0'));
    k::Partition_Fields generic = header;
    // Copied from the header, but without metadata. Its stream number is 3, the one that the chunk
    // definition, the chunk references, the audio metadata and the label all name; with another
    // number the document would belong to none of them.
    generic.Header_Byte_Count = 0;
    generic.Body_SID = 3;
    // The partition starts behind the header's pack and everything in `body`. The pack is made
    // here for its size alone, while its footer position is still open; a position has a fixed
    // width, so filling it in later does not move anything.
    generic.This_Partition = k::Partition_Pack(2, 4, header).size() + body.size();
    const std::string stream = k::Klv(k::Key_From_Hex("060E2B34010101050D01050901000000"), document);
    k::Partition_Fields footer = generic;
    footer.Body_SID = 0;
    footer.Previous_Partition = generic.This_Partition;
    footer.This_Partition = generic.This_Partition + k::Partition_Pack(3, 0x11, generic).size() + stream.size();
    // The place of the footer is known only now, after the sizes of everything before it. It goes
    // into all three packs, and the calls below build them again with the final values.
    header.Footer_Partition = generic.Footer_Partition = footer.Footer_Partition = footer.This_Partition;
    return k::Partition_Pack(2, 4, header) + body + k::Partition_Pack(3, 0x11, generic) + stream +
           k::Partition_Pack(4, 4, footer) +
           k::Random_Index_Pack({{1, 0}, {3, generic.This_Partition}, {0, footer.This_Partition}});
}

// Keeps conformance messages for the scope, and puts the previous limit back.
struct Conformance_Kept {
    // Saved has its initialiser run before this body, so it already holds the earlier limit when
    // the new one is set.
    Conformance_Kept() { orbicle::Global_Config::Instance().Set_Conformance_Limit(64); }
    ~Conformance_Kept() { orbicle::Global_Config::Instance().Set_Conformance_Limit(Saved); }
    Conformance_Kept(const Conformance_Kept&) = delete;
    // A copy would put the limit back a second time, at the end of its own scope, so copying is
    // ruled out.
    Conformance_Kept& operator=(const Conformance_Kept&) = delete;
    const std::int64_t Saved = orbicle::Global_Config::Instance().Get_Conformance_Limit();
};

} // namespace

TEST(Adm, MxfGenericStreamCarriesTheDocument) {
    // Has to live until the end of the test: the messages are compared after each run, and the
    // limit applies to all three.
    const Conformance_Kept kept;
    const std::string unknown_programme =
        "ADMAudioProgrammeID_ST2131 is not the ID of an audioProgramme of the ADM metadata (actual \"APR_1002\")";
    const std::string other_pack = "ADMAudioPackFormatID of ATU_00000002 is not the one of the audioTrackUID in the "
                                   "ADM metadata (actual AP_00011002, expected AP_00011001)";
    // The first file agrees with its document and must give no message about the listed MXF sets.
    // The other two have one wrong value each, and each must give its own message without setting
    // off the other one.
    const struct {
        const char* Programme;
        const char* Second_Pack;
        std::vector<std::string> Present;
        std::vector<std::string> Absent;
    } cases[] = {
        {"APR_1001",
         "AP_00011001",
         {},
         {"MXF RIFFChunk", "MXF ADMAudioMetadataSubDescriptor", "MXF ADMSoundfieldGroupLabelSubDescriptor",
          "MXF ADMChannelMapping", "MXF ADM_CHNASubDescriptor", "MXF GenericStream"}},
        {"APR_1002", "AP_00011001", {unknown_programme}, {other_pack}},
        {"APR_1001", "AP_00011002", {other_pack}, {unknown_programme}},
    };
    // The fields of the document are expected to be the same in all three cases: a disagreement
    // between container and document is reported, but does not keep the document from being shown.
    for (const auto& c : cases) {
        trelvox_test::Container_Run<orbicle::File_Mxf> run;
        run.Run(Adm_Mxf_File(Reference(), c.Programme, c.Second_Pack));
        const std::string fields = run.All_Fields();
        const std::pair<const char*, const char*> expected[] = {
            {"Metadata_Format", "ADM, Version 2"},
            {"Programme0", "Main ((eng)Main mix)"},
            {"NumberOfChannelFormats", "2"},
            {"PackFormat0 ChannelLayout", "M+030 M-030"},
            {"Transport0 TrackIndex0", "ATU_00000001"},
            {"Transport0 TrackIndex1", "ATU_00000002"},
            {"MCA Title", "Main programme"},
        };
        for (const auto& [name, value] : expected)
            EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name << "\n" << fields;
        for (const std::string& text : c.Present)
            EXPECT_NE(fields.find(text), std::string::npos) << c.Programme << " " << c.Second_Pack << ": " << text;
        for (const std::string& text : c.Absent)
            EXPECT_EQ(fields.find(text), std::string::npos) << c.Programme << " " << c.Second_Pack << ": " << text;
    }
}

namespace {

// Expectations are used here because the fatal assertions of GoogleTest need a function that
// returns void.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    // 31 is the largest window, 15, plus 16, which makes zlib write a gzip header and trailer
    // instead of its own.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // With room for the worst case, one call with Z_FINISH takes the whole input and ends the
    // stream; a smaller buffer would need a loop.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was made for the worst case, so it is cut to the bytes really written. This has
    // to come before anything uses its size.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One S-ADM burst in 16-bit words (SMPTE ST 2116): Pc data type 31 with format_info and assemble_info announced,
// then Pe (extended data type 1), Pf, format_info (format_type 1: gzip), assemble_info (one track), the gzip
// stream in whole pairs of words; padded to the burst period.
std::vector<std::uint8_t> Sadm_Burst16(const std::string& document, std::size_t period) {
    const std::string packed = Gzip(document);
    // Four words of 16 bits, high byte first: extended data type 1, then 0, format type 1 and 0.
    std::vector<std::uint8_t> payload = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
    payload.insert(payload.end(), packed.begin(), packed.end());
    // A pair of words is four bytes, so up to three zeros follow. With 1001 bytes of gzip data the
    // payload is 1009 bytes and grows to 1012.
    while (payload.size() % 4 != 0)
        payload.push_back(0);
    // The low five bits of 0x061F are 31, the data type. `period` is in bytes and must have room
    // for the preamble and the payload.
    return st337_writer::Burst16(0x061F, payload, period);
}

} // namespace

TEST(Adm, SmpteSt337BurstsInWaveCarryTheDocument) {
    // 16-bit stereo at 48 kHz: one burst every 40 ms is 7680 bytes.
    std::string samples;
    // The same burst three times, so each period carries a complete document. Reading it again
    // must leave the counts and links as they are for a single document.
    for (int i = 0; i < 3; ++i) {
        const std::vector<std::uint8_t> burst = Sadm_Burst16(Reference(), 7680);
        samples.append(burst.begin(), burst.end());
    }
    using namespace riff_writer;
    trelvox_test::Container_Run<orbicle::File_Riff> run;
    // Nothing in the file announces ADM: the format chunk claims plain 16-bit stereo and there is
    // no axml, bxml or chna chunk. The bursts have to be found in the samples.
    run.Run(Build_Wave({Chunk("fmt ", Wave_Format_Pcm(2, 48000, 16)), Chunk("data", samples)}));
    const std::pair<const char*, const char*> expected[] = {
        {"Metadata_Format", "ADM, Version 2"},
        {"Metadata_MuxingMode", "SMPTE ST 337 / SMPTE ST 2116 Level AX1"},
        {"Programme0", "Main ((eng)Main mix)"},
        {"Content0 Mode", "Dialogue (2)"},
        {"Object0 LinkedTo_TrackUID_Pos/String", "1 + 2"},
        {"PackFormat0 ChannelLayout", "M+030 M-030"},
        {"TrackUID1 SamplingRate", "48000"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Field(StreamKind::Audio, name), value) << name << "\n" << run.All_Fields();
    EXPECT_FALSE(Has_Conformance(run.All_Fields())) << run.All_Fields();
}

// Four ways to make a small parser work hard: too many items, too deep a nesting, in two buffer
// sizes, and a value without an end. The checks are on what was kept and how much was read.
TEST(Adm, BoundsOfHostileDocuments) {
    // 300,000 track UIDs: items stop at the model's bound and the document counts as partly parsed.
    std::string uids;
    uids.reserve(300000 * 30);
    for (int i = 0; i < 300000; ++i)
        uids += "<audioTrackUID UID=\"ATU_00000001\"/>";
    Adm_Run many;
    many.Run(Document(uids), orbicle::No_Value, 0x100000);
    EXPECT_EQ(Audio(many, "PartialParsing"), "Yes");
    // The count is expected to be exactly the bound, so the items are kept up to it and not thrown
    // away once it is passed.
    EXPECT_EQ(many.Parser.Get_State()->Item_Count(), orbicle::Adm_State::Maximum_Items);

    // Unknown elements nested 100,000 deep, whole and cut across buffers: skipped without recursion.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<u>";
    for (int i = 0; i < 100000; ++i)
        deep += "</u>";
    // 7777 is not a multiple of the three bytes of a start tag nor of the four of an end tag, so
    // the borders between buffers fall on different places inside the tags.
    for (const std::size_t chunk : {std::size_t(0x40000), std::size_t(7777)}) {
        Adm_Run run;
        run.Run(Reference(Programme,
                          "<audioObject audioObjectID=\"AO_1002\" audioObjectName=\"X\">" + deep + "</audioObject>"),
                orbicle::No_Value, chunk);
        // The object around the nested elements is still counted, so skipping them did not lose
        // the item they stand in.
        EXPECT_EQ(Audio(run, "NumberOfObjects"), "2") << chunk;
        EXPECT_EQ(Audio(run, "NumberOfTrackUIDs"), "2") << chunk;
    }

    // A value that never ends is held only up to the parser's maximum, then the parse ends with what was read.
    Adm_Run endless;
    // Set before the run, as it limits what the parser holds back while waiting for the end of an
    // element. The end tag that Document adds is no help: it lies inside the open quotes and is
    // part of the value.
    endless.Parser.Maximum_Element_Size = 4096;
    endless.Run(Document(Programme + "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"" +
                         std::string(100000, 'x')),
                orbicle::No_Value, 1000);
    EXPECT_EQ(Audio(endless, "NumberOfProgrammes"), "1");
    // More than 100,000 bytes are on offer. Staying below 20,000 shows that the parse ended at the
    // limit, and the programme count shows that what came before the value was kept.
    EXPECT_LT(endless.Bytes_Fed, 20000u);
}

TEST(Adm, BadInputEndsCleanly) {
    const std::string reference = Reference();
    // An attribute without quotes, character references out of range or unknown in a text that
    // does not end, an element name of 10 MiB, and a document that stops halfway.
    std::vector<std::string> inputs = {
        "<audioFormatExtended><audioProgramme audioProgrammeID=APR_1001 audioProgrammeName=\"x\">",
        "<audioFormatExtended><audioProgramme><audioContentIDRef>&amp;&#x41;&#99999999;&lt;&bogus;",
        "<audioFormatExtended><" + std::string(10 * 1024 * 1024, 'n') + "/>",
        reference.substr(0, reference.size() / 2),
    };
    // 200,000 references inside one attribute value. Decoding that moves the rest of the text for
    // each of them would take very long here.
    std::string entities = "<audioFormatExtended><audioProgramme audioProgrammeName=\"";
    for (int i = 0; i < 100000; ++i)
        entities += "&amp;&#65;";
    inputs.push_back(entities + "\"/></audioFormatExtended>");
    // 100,000 repeats of two subelements in one object, which strains the element lists and the
    // messages about their count.
    std::string repeated = "<audioFormatExtended><audioObject audioObjectID=\"AO_1001\">";
    for (int i = 0; i < 100000; ++i)
        repeated += "<gain>1</gain><audioObjectLabel>x</audioObjectLabel>";
    inputs.push_back(repeated + "</audioObject></audioFormatExtended>");
    // The first round adds the reference unchanged. After that, seven bytes are taken out at a
    // third of the length each time until 40 or fewer are left, so the damage grows and moves
    // through the document. Nothing is random, so a failure can be repeated.
    for (std::string garbled = reference; garbled.size() > 40; garbled.erase(garbled.size() / 3, 7))
        inputs.push_back(garbled);
    for (const std::string& input : inputs) {
        Adm_Run run;
        run.Run(input, orbicle::No_Value, 65536);
        const orbicle::Adm_State& state = *run.Parser.Get_State();
        for (const auto& kind : state.Kinds)
            for (const auto& item : kind.Items)
                for (const auto& severity : item.Messages)
                    for (const auto& list : severity)
                        EXPECT_LE(list.size(), 10u);
    }
}

namespace {

// The process under a locale whose decimal separator is ",": de_DE.UTF-8 compiled by localedef into a scratch
// folder and found through LOCPATH. Everything is put back at the end of the scope, whatever the test did.
class Comma_Locale {
public:
    // On each failure the constructor returns with Active false and a text in Reason instead of
    // throwing, so that the test can skip on a machine without localedef or its sources.
    Comma_Locale() {
        if (Folder.Path.empty()) {
            Reason = "no scratch folder";
            return;
        }
        const std::string output = Folder.Path + "/de_DE.UTF-8";
        const char* arguments[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", output.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both outputs go to /dev/null, so warnings of localedef do not end up in the test's own
        // output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // Looks the program up through PATH. Failure comes back as the return value, and then
        // there is no child to wait for.
        const int spawned =
            posix_spawnp(&child, "localedef", &actions, nullptr, const_cast<char* const*>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            Reason = "localedef cannot be run";
            return;
        }
        int status = 0;
        // The locale is loaded further down, so the child has to be finished first; waiting also
        // frees its process entry.
        waitpid(child, &status, 0);
        // localedef also ends with 1 when it only warned; whether the locale loads decides.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
            Reason = "localedef could not make de_DE.UTF-8";
            return;
        }
        // The value is copied before setenv changes it, since the pointer given by getenv may not
        // outlive that change.
        const char* previous_path = std::getenv("LOCPATH");
        if (previous_path) Previous_Path = previous_path;
        Had_Path = previous_path != nullptr;
        // Must come before the locale is made below: the C library looks at LOCPATH when it loads
        // one by name.
        setenv("LOCPATH", Folder.Path.c_str(), 1);
        // A null argument asks for the current setting without changing it. The text is copied, as
        // later calls of setlocale may overwrite it.
        Previous_C = std::setlocale(LC_ALL, nullptr);
        try {
            // Making a named locale throws when it cannot be loaded, and that happens before the
            // global one is replaced. Installing a named locale also sets the C locale, which is
            // what printf and strtod follow.
            Previous = std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (const std::runtime_error&) {
            Reason = "the locale made by localedef does not load";
            // Needed here because the destructor does nothing while Active is false, and LOCPATH
            // is already changed at this point.
            Restore_Path();
            return;
        }
        Active = true;
    }
    ~Comma_Locale() {
        if (!Active) return;
        // Putting the C++ locale back may set the C locale as well. The saved C setting is
        // therefore applied after it, so that it has the last word.
        std::locale::global(Previous);
        std::setlocale(LC_ALL, Previous_C.c_str());
        Restore_Path();
    }
    Comma_Locale(const Comma_Locale&) = delete;
    Comma_Locale& operator=(const Comma_Locale&) = delete;

    bool Active = false;
    std::string Reason;

private:
    void Restore_Path() {
        // An unset variable and an empty one are different for the process, so the variable is
        // removed again if it was not there before.
        if (Had_Path)
            setenv("LOCPATH", Previous_Path.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    // Members are set up before the constructor's body and destroyed after the destructor's, so
    // the folder object outlives the use of the locale inside it.
    const trelvox_test::Scratch_Folder Folder;
    std::locale Previous;
    std::string Previous_C;
    std::string Previous_Path;
    bool Had_Path = false;
};

std::string Decimal_Text(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

TEST(Adm, LeavesTheProcessLocaleAlone) {
    // Declared first, so it is destroyed last and the locale stays in force for everything below.
    const Comma_Locale comma;
    if (!comma.Active) GTEST_SKIP() << comma.Reason;
    // These two lines make sure that the test tests something: if the separator were still a
    // point, the checks further down would pass for any parser.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    ASSERT_EQ(Decimal_Text(1.5), "1,5");
    // Kept as a string, because the text behind the pointer may change with the next call of
    // setlocale.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const std::string global_before = std::locale().name();

    // The locale stays between the buffers of a parse, also when a chna list is handed over halfway and the parser
    // that held it is gone before the rest of the document is read.
    const std::string document = Reference();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(document.data());
    Adm_Run run;
    run.Parser.Open_Input(document.size());
    for (std::size_t at = 0; at < document.size(); at += 100) {
        // 1000 is a multiple of the step, so this runs once, between two buffers. `table` is gone
        // at the end of the block, and the parser must have taken what it needs from it by then.
        if (at == 1000) {
            File_Adm table;
            table.Add_Chna_Track_Uid(1, "ATU_00000001");
            table.Add_Chna_Track_Uid(2, "ATU_00000002");
            run.Parser.Copy_Chna_From(&table);
        }
        // The last piece is shorter unless the length is a multiple of 100.
        run.Parser.Feed_Buffer(bytes + at, std::min<std::size_t>(100, document.size() - at));
        ASSERT_EQ(std::setlocale(LC_ALL, nullptr), before) << "after byte " << at;
        ASSERT_EQ(Decimal_Text(1.5), "1,5") << "after byte " << at;
    }
    run.Parser.Finalize_Input();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(std::locale().name(), global_before);
    // The second track still shows up, so the list really was copied from the parser that is gone.
    EXPECT_EQ(Audio(run, "Transport0 TrackIndex1"), "ATU_00000002");
    // The positions "30.0" and "-30.0" are read in the "C" grammar: no message.
    EXPECT_FALSE(Has_Conformance(run.All_Fields())) << run.All_Fields();

    // Numbers: a gain of "0.5" is well formed and one of "0,5" is not; a frame of 20 ms lasts 20 ms.
    const auto objects = [](const char* gain) {
        return Document("<audioChannelFormat audioChannelFormatID=\"AC_00031001\" audioChannelFormatName=\"O\" "
                        "typeLabel=\"0003\"><audioBlockFormat audioBlockFormatID=\"AB_00031001_00000001\" "
                        "rtime=\"00:00:00.00000\" duration=\"00:00:01.50000\"><gain>" +
                        std::string(gain) +
                        "</gain><position coordinate=\"azimuth\">10.5</position><position "
                        "coordinate=\"elevation\">0</position></audioBlockFormat></audioChannelFormat>");
    };
    const std::string point = Fields_Of(objects("0.5"));
    // Under this locale a number read with the process's settings would take "0,5" as a half and
    // stop at the point in "0.5". The results expected are the other way round.
    const std::string comma_gain = Fields_Of(objects("0,5"));
    EXPECT_EQ(point.find("is malformed"), std::string::npos) << point;
    EXPECT_NE(comma_gain.find("gain element value \"0,5\" is malformed"), std::string::npos) << comma_gain;
    Adm_Run frame;
    // The document is cut in from its root element on. Its XML declaration has to stay out, as one
    // is not allowed in the middle of a document.
    frame.Run("<frame version=\"ITU-R_BS.2125-1\"><frameHeader><frameFormat frameFormatID=\"FF_00000001\" "
              "start=\"00:00:00.00000\" duration=\"00:00:00.02000\" type=\"full\"/></frameHeader>" +
              Reference().substr(Reference().find("<audioFormatExtended")) + "</frame>");
    EXPECT_EQ(Audio(frame, "Duration"), "20");

    // Two analyses on two threads at once give the same fields.
    const std::string expected = Fields_Of(Reference());
    std::string first, second;
    std::thread a([&first] { first = Fields_Of(Reference(), 50); });
    std::thread b([&second] { second = Fields_Of(Reference(), 70); });
    a.join();
    b.join();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

TEST(Adm, GraphOfAFile) {
    const trelvox_test::Scratch_Folder folder;
    ASSERT_FALSE(folder.Path.empty());
    const std::string document = Reference();
    // The report is made from a file, so the document is written to disk first and takes the path
    // of a real analysis instead of being fed to a parser.
    const std::string path = folder.Write("reference.xml", std::vector<std::uint8_t>(document.begin(), document.end()));
    orbicle::Orbicle_Internal analysis;
    orbicle::Global_Config& config = orbicle::Global_Config::Instance();
    // A process-wide option, taken back once the report is made and before the checks, so that
    // later tests get their usual report.
    config.Set_Option(u"Inform", u"Graph_Adm_Dot");
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    const std::string dot = orbicle::Compose_Library_Report(analysis).Encode_Utf8();
    config.Set_Option(u"Inform", u"");
    // The names with a bracket are the nodes of the graph, one for each of the four kinds. The
    // bare words are the names from the document, which should appear as their text.
    for (const char* node : {"Audio_Programme0 [", "Audio_Content0 [", "Audio_Object0 [", "Audio_PackFormat0 [", "Main",
                             "Dialog", "Stereo"})
        EXPECT_NE(dot.find(node), std::string::npos) << node << "\n" << dot;
}

TEST(Adm, DocumentIdsForTheContainerChecks) {
    // A parser that has read nothing has no identifiers to offer. It says so with an empty
    // optional, so a container can tell "no document" from a document without items.
    File_Adm unread;
    EXPECT_FALSE(orbicle::Get_Adm_Document_Ids(unread).has_value());
    Adm_Run run;
    // Given before the run, as a container does when it opens the chunk; the name comes back as
    // the muxing mode.
    orbicle::Set_Adm_Source_Chunk(run.Parser, "axml");
    run.Run(Reference());
    const std::optional<orbicle::Adm_Document_Ids> ids = orbicle::Get_Adm_Document_Ids(run.Parser);
    // An assertion, because the lines below look into the value and must not be reached without
    // one.
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(Audio(run, "Metadata_MuxingMode"), "axml");
    EXPECT_FALSE(ids->Has_Audio_MXF_LookUp);
    EXPECT_EQ(ids->Audio_Format_Extended_Count, 1u);
    // `at` throws for a kind that is missing from the map, which fails the test, where `[]` would
    // quietly add an empty list. Identifiers are expected in the order of the document.
    EXPECT_EQ(ids->Element_IDs.at("audioPackFormat"), std::vector<std::string>{"AP_00011001"});
    EXPECT_EQ(ids->Element_IDs.at("audioTrackUID"), (std::vector<std::string>{"ATU_00000001", "ATU_00000002"}));
    EXPECT_EQ(ids->Track_Uid_Refs.at("ATU_00000002").Channel_Format, "AC_00011002");
    EXPECT_EQ(ids->Programmes.at("APR_1001").First_Label, "Main mix");
}

} // namespace adm_test
