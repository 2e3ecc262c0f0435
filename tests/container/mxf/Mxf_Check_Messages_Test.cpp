// The message helpers of the MXF delivery-profile and sub-descriptor checks: stream ids of package tracks, the
// per-package track check, the MCA label check, the counting of faulty label sub-descriptors, the package of a
// sub-descriptor, the ADM identifier form, the video stream match, the TrackIDs of a package and messages queued
// for a track's stream. The records are filled directly.
#include "Mxf_Test_Support.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace mxf_check_messages_test {

using mxf_test::Conformance_Limit;

namespace {

using orbicle::Conformance_Message_List;
using orbicle::File_Mxf;
using orbicle::Make_Mxf_Rational;
using orbicle::Make_Mxf_UInt_BE;
using orbicle::Make_Mxf_UL;
using orbicle::Mxf_TrackKindEntry;
using orbicle::StreamKind;

// "field | text" of every recorded message, errors then warnings.
std::vector<std::string> Texts_Of(const File_Mxf& parser) {
    // Walks the merged messages level by level, so a test can compare the whole outcome with one
    // vector. A parser whose Conformance was never set counts as having no findings and gives an
    // empty vector.
    std::vector<std::string> out;
    if (!parser.Conformance) return out;
    for (std::size_t level = 0; level < orbicle::Conformance_Level_Count; ++level)
        for (const auto& message : parser.Conformance->Merged[level])
            out.push_back(message.Field_Name + " | " + message.Text);
    return out;
}

// A data definition label of a track's sequence: byte 11 and 12 give the kind.
std::string Data_Definition(std::uint8_t byte11, std::uint8_t byte12) {
    // The two bytes are counted from 0. Data_Definition(2, 1) gives the low half
    // 0x0103020201000000, and (2, 2) gives 0x0103020202000000. The casts to 64 bits are needed
    // because a uint8_t is promoted to int, which a shift by 32 would overrun.
    return Make_Mxf_UL(0x060E2B3404010101,
                       0x0103020000000000 | std::uint64_t(byte11) << 32 | std::uint64_t(byte12) << 24);
}

// A parser with a package whose tracks are added one by one with their kind, TrackID, edit rate and origin.
struct Package_Builder {
    File_Mxf Parser;
    orbicle::Mxf_Package Package;
    // Goes up twice per Track call, once for the track and once for its sequence, so two tracks of
    // one builder can't share a record. The second word, 1 or 2, also keeps the two sorts of uid
    // apart.
    std::uint64_t Next_Uid = 1;

    explicit Package_Builder(bool source) { Package.IsSourcePackage = source; }

    // Fills both views the parser keeps of a track: the parsed record in Tracks (Sequence and
    // TrackID) and the raw items in Set_Properties. The sequence gets just its data definition,
    // which is what decides the track's kind. The returned uid is the key in both tables.
    vosk::Unsigned128 Track(std::uint8_t byte11, std::uint8_t byte12, std::uint32_t track_id,
                            const std::string& edit_rate, const std::string* origin = nullptr) {
        const vosk::Unsigned128 track_uid{Next_Uid++, 1};
        const vosk::Unsigned128 sequence_uid{Next_Uid++, 2};
        Parser.Tracks[track_uid].Sequence = sequence_uid;
        Parser.Tracks[track_uid].TrackID = track_id;
        orbicle::Mxf_Set_Items& items = Parser.Set_Properties[track_uid];
        items[0x4B01] = edit_rate;
        // A null origin leaves item 4B02 out altogether, which is different from an origin of 0.
        // The tests use both forms.
        if (origin) items[0x4B02] = *origin;
        Parser.Set_Properties[sequence_uid][0x0201] = Data_Definition(byte11, byte12);
        Package.Tracks.push_back(track_uid);
        return track_uid;
    }
};

// For a source package the track's own TrackID is the id, here 3. For a material package the id
// comes from the clip: Sequence {10, 0} leads to component {11, 0}, whose SourceTrackID is 2. Kind
// T takes the TrackID with a suffix for the sort of package, and kind M gives no id.
TEST(MxfCheckMessages, StreamIdsOfPackageTracks) {
    File_Mxf parser;
    orbicle::Mxf_Track track;
    track.TrackID = 3;
    track.Sequence = {10, 0};
    parser.Components[{10, 0}].StructuralComponents = {{11, 0}};
    parser.Components[{11, 0}].SourceTrackID = 2;
    orbicle::Mxf_Track no_id;
    orbicle::Mxf_Track two_clips;
    two_clips.TrackID = 4;
    two_clips.Sequence = {12, 0};
    // Both entries are the same clip with the same SourceTrackID, yet the expected text is empty:
    // a sequence must have one component for its source track to be used.
    parser.Components[{12, 0}].StructuralComponents = {{11, 0}, {11, 0}};
    const struct {
        const orbicle::Mxf_Track* Track;
        char Kind;
        bool Source;
        const char* Expected;
    } cases[] = {
        {&track, 'T', false, "3-Material"},
        {&track, 'T', true, "3-Source"},
        {&track, 'M', true, ""},
        {&track, 'V', true, "3"},
        {&track, 'V', false, "2"},
        {&two_clips, 'A', false, ""},
        {&no_id, 'V', true, ""},
    };
    for (const auto& c : cases) {
        Mxf_TrackKindEntry entry;
        entry.Track = c.Track;
        entry.Kind = c.Kind;
        EXPECT_EQ(parser.Build_Track_Stream_Id_Text(entry, c.Source), c.Expected) << c.Kind << c.Source;
    }
}

// The three blocks share one rules object and change it as they go, so their order matters: the
// second block turns on Descriptive_Metadata_Permitted and the third turns off Origin_Checked,
// while Strict_Origin stays on throughout.
TEST(MxfCheckMessages, PackageTracksAgainstTheProfileRules) {
    const std::string zero = Make_Mxf_UInt_BE(0, 8);
    const std::string five = Make_Mxf_UInt_BE(5, 8);
    const std::string negative = Make_Mxf_UInt_BE(0x8000000000000000, 8);
    orbicle::Mxf_Package_Track_Rules rules;
    rules.Origin_Checked = true;
    rules.Strict_Origin = true;
    {
        Package_Builder source(true);
        // Tracks 9 and 10 are the descriptive metadata ones. They give a single finding with an
        // empty id, while the later findings carry TrackID 4. Track 3 has no origin item and isn't
        // reported for it.
        source.Track(1, 0x10, 9, Make_Mxf_Rational(25, 1));
        source.Track(2, 1, 2, Make_Mxf_Rational(25, 1), &zero);
        source.Track(1, 0x10, 10, Make_Mxf_Rational(25, 1));
        source.Track(2, 2, 3, Make_Mxf_Rational(25, 1));
        source.Track(2, 2, 4, Make_Mxf_Rational(50, 1), &five);
        std::vector<Mxf_TrackKindEntry> tracks;
        std::string kinds;
        Conformance_Message_List list;
        // The return value tells whether to stop, not whether the package is correct: it is false
        // here although four findings are listed.
        EXPECT_FALSE(source.Parser.Check_Package_Tracks(rules, source.Package, tracks, kinds, list));
        EXPECT_EQ(kinds, "VAA");
        ASSERT_EQ(tracks.size(), 3u); // the descriptive metadata tracks are gone
        EXPECT_EQ(tracks[0].Kind, 'V');
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Descriptive Metadata is present", ""},
            {"Track Edit Rate is wrong (actual 50/1, expected 25/1)", "4"},
            {"Track Origin is wrong (actual 5, expected 0)", "4"},
            {"Track Origin is not the same in all tracks (actual 5 and 0)", "4"},
        };
        EXPECT_EQ(list.Items, expected);
        // After a complete pass the id is cleared, so that a later message added to the same list
        // isn't tied to the last track examined.
        EXPECT_EQ(list.Current_Id, "");
    }
    {
        // A material package: its own item names, no strict origin; descriptive metadata permitted.
        Package_Builder material(false);
        // The descriptive track is permitted this time and comes first. It is the one track with
        // 25/1, so the expected rate in the finding about the 50/1 track comes from it.
        material.Track(1, 0x10, 9, Make_Mxf_Rational(25, 1));
        material.Track(2, 1, 1, Make_Mxf_Rational(50, 1), &negative);
        rules.Descriptive_Metadata_Permitted = true;
        std::vector<Mxf_TrackKindEntry> tracks;
        std::string kinds;
        Conformance_Message_List list;
        EXPECT_FALSE(material.Parser.Check_Package_Tracks(rules, material.Package, tracks, kinds, list));
        ASSERT_EQ(list.Items.size(), 2u);
        EXPECT_EQ(list.Items[0].first, "Material Package Track Edit Rate is wrong (actual 50/1, expected 25/1)");
        EXPECT_EQ(list.Items[1].first,
                  "Material Package Track Origin is wrong (actual -9223372036854775808, expected 0)");
    }
    {
        // A negative origin under the strict rule; the list asks to stop at the first finding.
        Package_Builder source(true);
        source.Track(2, 1, 1, Make_Mxf_Rational(25, 1), &negative);
        // This edit rate differs from that of the track before and would give a second finding.
        // That one item is listed shows that the check stopped at the origin of track 1.
        source.Track(2, 2, 2, Make_Mxf_Rational(50, 1));
        rules.Origin_Checked = false;
        std::vector<Mxf_TrackKindEntry> tracks;
        std::string kinds;
        Conformance_Message_List list;
        list.Flag = 1;
        EXPECT_TRUE(source.Parser.Check_Package_Tracks(rules, source.Package, tracks, kinds, list));
        ASSERT_EQ(list.Items.size(), 1u);
        EXPECT_EQ(list.Items[0].first, "Track Origin is wrong (actual -9223372036854775808, expected 0 or more)");
        EXPECT_EQ(list.Current_Id, "1"); // kept on a stop
    }
}

// Big-endian UTF-16 for ASCII text: each character gets a zero byte in front, so "sg" becomes 00
// 73 00 67. No terminator is added.
std::string Utf16(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += '\0';
        out += c;
    }
    return out;
}

// The label is looked up first, and its vocabulary entry then supplies the expected symbol and
// name. An absent symbol is accepted, while an absent name is reported as an empty one. A label of
// 15 bytes isn't examined at all, so its wrong symbol and name give no message.
TEST(MxfCheckMessages, McaLabelsAgainstTheVocabulary) {
    const Conformance_Limit limit;
    const std::string set = "MXF ADMSoundfieldGroupLabelSubDescriptor";
    const std::string wording = "not in the vocabulary";
    const std::string five_one = Make_Mxf_UL(0x060E2B340401010D, 0x0302020100000000);
    const struct {
        std::string Label;
        const char* Symbol; // null: absent
        const char* Name;
        std::vector<std::string> Expected;
    } cases[] = {
        {five_one, "sg51", "5.1", {}},
        {five_one,
         "51",
         "5.1",
         {set + " MCATagSymbol | MCATagSymbol is not the one of the 5.1 label of the MCA Label Controlled Vocabulary "
                "(actual \"51\", expected \"sg51\")"}},
        {five_one,
         nullptr,
         nullptr,
         {set + " MCATagName | MCATagName is not the one of the 5.1 label of the MCA Label Controlled Vocabulary "
                "(actual \"\", expected \"5.1\")"}},
        {Make_Mxf_UL(0x060E2B3404010101, 0x0302029900000000),
         "sgX",
         "X",
         {set + " MCALabelDictionaryID | MCALabelDictionaryID is not in the vocabulary (actual "
                "060E2B34.04010101.03020299.00000000)"}},
        // Outside the Labels register, even with a vocabulary's low half.
        {Make_Mxf_UL(0x060E2B3404020101, 0x0302020100000000),
         "sg51",
         "5.1",
         {set + " MCALabelDictionaryID | MCALabelDictionaryID is not in the vocabulary (actual "
                "060E2B34.04020101.03020201.00000000)"}},
        {five_one.substr(0, 15), "51", "x", {}},
    };
    for (const auto& c : cases) {
        File_Mxf parser;
        orbicle::Analysis_Config config;
        parser.Attach_Analysis(&config, nullptr);
        // The items are keyed by 64-bit numbers here, not by the two-byte local tags that the
        // other sets use. Symbol and name are added only when the case has them, so that absent
        // and empty stay different.
        orbicle::Mxf_Set_Items items{{0x0103070101000000, c.Label}};
        if (c.Symbol) items[0x0103070102000000] = Utf16(c.Symbol);
        if (c.Name) items[0x0103070103000000] = Utf16(c.Name);
        const vosk::Unsigned128 sub{7, 7};
        // The parent map is empty, so the sub-descriptor has no descriptor whose stream the
        // message could go to. The message is recorded all the same.
        parser.Check_MCA_Label({}, sub, items, orbicle::Mxf_Soundfield_Group_Labels, "sg", set, wording);
        EXPECT_EQ(Texts_Of(parser), c.Expected) << c.Label.size();
        EXPECT_EQ(parser.St2131_Error_Count, 0u); // warnings
    }
}

// Three ways of naming the sub-descriptor are tried: the one held in Visited_SubDescriptor, none
// at all, and an explicit uid. The first ends at the audio stream through its parent, the second
// at no stream.
TEST(MxfCheckMessages, SubDescriptorErrorsAndCounts) {
    const Conformance_Limit limit;
    File_Mxf parser;
    orbicle::Analysis_Config config;
    parser.Attach_Analysis(&config, nullptr);
    const std::uint64_t position = parser.Create_Stream(StreamKind::Audio);
    parser.Fill_Field_By_Name(StreamKind::Audio, position, "ID", u"5");
    orbicle::Mxf_Descriptor sound; // no LinkedTrackID: the one audio stream
    sound.StreamKind = StreamKind::Audio;
    const vosk::Unsigned128 sub{3, 3};
    const orbicle::Mxf_SubDescriptor_Parents parents{{sub, &sound}};
    EXPECT_EQ(File_Mxf::Find_Parent_Descriptor(parents, sub), &sound);
    EXPECT_EQ(File_Mxf::Find_Parent_Descriptor(parents, {4, 4}), nullptr);
    EXPECT_FALSE(File_Mxf::Is_Audio_Descriptor(nullptr));

    // Emit_Current_SubDescriptor_Error takes no uid and reads this member instead, so it has to be
    // set before the call.
    parser.Visited_SubDescriptor = sub;
    parser.Emit_Current_SubDescriptor_Error(parents, "MXF Test", "Current");
    parser.Emit_SubDescriptor_Error(parents, nullptr, "MXF Test", "None");
    parser.Emit_SubDescriptor_Warning(parents, &sub, "MXF Test", "Warning");
    // Three messages were sent, but the last is a warning, so the count is 2 and the error level
    // holds two entries.
    EXPECT_EQ(parser.St2131_Error_Count, 2u); // an error counts even without a stream
    ASSERT_EQ(parser.Conformance->Merged[0].size(), 2u);
    EXPECT_EQ(parser.Conformance->Merged[0][0].Stream_Kind, static_cast<std::uint32_t>(StreamKind::Audio));
    EXPECT_EQ(parser.Conformance->Merged[0][1].Stream_Kind, static_cast<std::uint32_t>(StreamKind::None));

    // Three calls with different flags raise two counters by one each, so one of the calls counts
    // nowhere. The ADM counter is the caller's variable and the MCA counter belongs to the parser.
    std::uint64_t adm = 0;
    parser.Count_Label_SubDescriptor_Error({sub, true, true}, adm);
    parser.Count_Label_SubDescriptor_Error({sub, false, false}, adm);
    parser.Count_Label_SubDescriptor_Error({sub, true, false}, adm);
    EXPECT_EQ(adm, 1u);
    EXPECT_EQ(parser.MCA_Error_Count, 1u);
}

// The parents form the chain 1, 2, 3, 4, 5. From 3 one step reaches 4, and from 1 it takes three,
// the longest way allowed. 5 has a package of its own, 101, so the result 100 also shows that the
// search ends at the first ancestor with a package.
TEST(MxfCheckMessages, PackageOfASubDescriptorWithinThreeSteps) {
    const vosk::Unsigned128 package{100, 0};
    const orbicle::Mxf_Uid_Map child_to_parent{
        {{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}, {{3, 0}, {4, 0}}, {{4, 0}, {5, 0}}, {{9, 0}, {8, 0}}};
    const orbicle::Mxf_Uid_Map to_package{{{4, 0}, package}, {{5, 0}, {101, 0}}};
    EXPECT_TRUE(File_Mxf::Find_Package_Of_SubDescriptor({3, 0}, child_to_parent, to_package).Is_Equal(package));
    EXPECT_TRUE(File_Mxf::Find_Package_Of_SubDescriptor({1, 0}, child_to_parent, to_package).Is_Equal(package));
    // 9 has a parent but no ancestor with a package, and 7 has no parent. Both give the zero uid,
    // which is how the function says that nothing was found.
    EXPECT_TRUE(File_Mxf::Find_Package_Of_SubDescriptor({9, 0}, child_to_parent, to_package).Is_Zero());
    EXPECT_TRUE(File_Mxf::Find_Package_Of_SubDescriptor({7, 0}, child_to_parent, to_package).Is_Zero());
    // Four steps away: not found.
    const orbicle::Mxf_Uid_Map far{{{5, 0}, package}};
    EXPECT_TRUE(File_Mxf::Find_Package_Of_SubDescriptor({1, 0}, child_to_parent, far).Is_Zero());
}

// Digits is the number of hexadecimal digits after the prefix, in either letter case, and Second
// the number after a further underscore. With Second at 0 the text must end after the first group,
// so even a trailing underscore is refused.
TEST(MxfCheckMessages, AdmIdentifierForms) {
    const struct {
        const char* Text;
        const char* Prefix;
        std::size_t Digits, Second;
        bool Expected;
    } cases[] = {
        {"ATU_0000000a", "ATU_", 8, 0, true},
        {"ATU_0000000g", "ATU_", 8, 0, false},
        {"ATU_00000001_", "ATU_", 8, 0, false},
        {"AT_00010001_01", "AT_", 8, 2, true},
        {"AT_00010001-01", "AT_", 8, 2, false},
        {"AC_00010001_0F", "AC_", 8, 2, true},
        {"AC_00010001_0", "AC_", 8, 2, false},
        {"AP_00010001", "AC_", 8, 0, false},
        {"", "AP_", 8, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orbicle::Is_ADM_Id_Text(c.Text, c.Prefix, c.Digits, c.Second), c.Expected) << c.Text;
}

// The rate is stored as the text "50.000" and still matches the number 50. Each of the three
// refusals changes a single argument, so format, height and rate are each shown to count.
TEST(MxfCheckMessages, VideoStreamMatchAndTrackIds) {
    File_Mxf parser;
    orbicle::Analysis_Config config;
    parser.Attach_Analysis(&config, nullptr);
    EXPECT_FALSE(parser.Video_Stream_Matches("AVC", 1080, 50));
    const std::uint64_t position = parser.Create_Stream(StreamKind::Video);
    parser.Fill_Field_By_Name(StreamKind::Video, position, "Format", u"AVC");
    parser.Fill_Field_By_Name(StreamKind::Video, position, "Height", u"1080");
    parser.Fill_Field_By_Name(StreamKind::Video, position, "FrameRate", u"50.000");
    EXPECT_TRUE(parser.Video_Stream_Matches("AVC", 1080, 50));
    EXPECT_FALSE(parser.Video_Stream_Matches("AVC", 1080, 25));
    EXPECT_FALSE(parser.Video_Stream_Matches("AVC", 2160, 50));
    EXPECT_FALSE(parser.Video_Stream_Matches("DV", 1080, 50));

    Package_Builder builder(true);
    // Both outputs start with old content to show that a failed call empties them and doesn't
    // leave the caller with values of an earlier package.
    std::vector<std::uint32_t> ids{99};
    std::string text = "x";
    EXPECT_FALSE(builder.Parser.Collect_Package_Track_IDs(builder.Package, ids, text)); // no track
    EXPECT_TRUE(ids.empty() && text.empty());
    // The TrackIDs are 2, 3 and 2. The repeated one is kept once, which gives the list {2, 3} and
    // the text "2 3". The empty edit rate doesn't matter here.
    builder.Track(2, 1, 2, {});
    builder.Track(2, 2, 3, {});
    builder.Track(2, 2, 2, {});
    EXPECT_TRUE(builder.Parser.Collect_Package_Track_IDs(builder.Package, ids, text));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(text, "2 3");
    // One unknown uid makes the whole collection fail, although three tracks before it are
    // readable: the caller gets either the full list or nothing.
    builder.Package.Tracks.push_back({500, 0}); // not in the track table
    EXPECT_FALSE(builder.Parser.Collect_Package_Track_IDs(builder.Package, ids, text));
    EXPECT_TRUE(ids.empty() && text.empty());
}

TEST(MxfCheckMessages, TrackMessagesReachTheirStreamOnceItExists) {
    const Conformance_Limit limit;
    File_Mxf parser;
    orbicle::Analysis_Config config;
    parser.Attach_Analysis(&config, nullptr);
    const std::uint64_t position = parser.Create_Stream(StreamKind::Audio);
    // The stream's id has a second part. The message for track 2 must still find it, so the number
    // before the hyphen is what is compared.
    parser.Fill_Field_By_Name(StreamKind::Audio, position, "ID", u"2-1");
    parser.Defer_Track_Message(100, "MXF Test", "To two", 2);
    // No stream has track 7. Such a message is not lost when the queue is flushed: it is recorded
    // without a stream.
    parser.Defer_Track_Message(200, "MXF Test", "To nothing", 7);
    parser.Flush_Deferred_Conformance();
    EXPECT_TRUE(parser.Deferred_Messages.empty());
    ASSERT_EQ(parser.Conformance->Merged[0].size(), 2u);
    EXPECT_EQ(parser.Conformance->Merged[0][0].Text, "To two");
    EXPECT_EQ(parser.Conformance->Merged[0][0].Stream_Kind, static_cast<std::uint32_t>(StreamKind::Audio));
    EXPECT_EQ(parser.Conformance->Merged[0][1].Stream_Kind, static_cast<std::uint32_t>(StreamKind::None));
}

} // namespace

} // namespace mxf_check_messages_test
