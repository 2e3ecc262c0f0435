// Dolby E metadata in ADM documents: the dbmd tree read into the model, the value tests of its fields, their
// publication under the Dolby E emission profile, and the range and list routines they use.
#include "parsers/audio/adm/Adm_State.h"
#include "parsers/audio/adm/File_Adm.h"

#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace adm_dbmd_test {

using orbicle::Adm_Item;
using orbicle::File_Adm;
using orbicle::StreamKind;
using Adm_Run = trelvox_test::Container_Run<File_Adm>;

// Puts the segments inside the dbmd of a frame and the profile text at the head of
// audioFormatExtended, before the one audioProgramme. Without a profile argument no emission
// profile is in force, yet the value tests still store their messages in the model. The attr on
// dbmd is there for ModelAndUnknownPieces, which expects no message about it.
std::string Document(const std::string& segments, const std::string& profile = "") {
    return "<?xml version=\"1.0\"?><frame version=\"ITU-R_BS.2125-1\"><audioFormatExtended "
           "version=\"ITU-R_BS.2076-2\">" +
           profile +
           "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"Main\"/></audioFormatExtended>"
           "<audioFormatCustom><audioFormatCustomSet><dbmd attr=\"x\">" +
           segments + "</dbmd></audioFormatCustomSet></audioFormatCustom></frame>";
}

std::string Segment(const std::string& id, const std::string& body) {
    return "<metadataSegment ID=\"" + id + "\">" + body + "</metadataSegment>";
}

// Every stored message text of the model, of every item, severity and constraint set.
std::vector<std::string> Messages(Adm_Run& run) {
    std::vector<std::string> out;
    const orbicle::Adm_State* state = run.Parser.Get_State();
    for (const auto& kind : state->Kinds)
        for (const Adm_Item& item : kind.Items)
            for (const auto& lists : item.Messages)
                for (const auto& list : lists)
                    for (const auto& message : list)
                        if (!message.empty() && message[0] == ':') out.push_back(message);
    return out;
}

// Matches the end of each message, since a path with the position of the item stands before the
// part a case names. The size test must come first: for a message shorter than the wanted end the
// unsigned subtraction would wrap, and compare would throw for a position past the text.
std::size_t Count_Ending(const std::vector<std::string>& messages, const std::string& end) {
    std::size_t count = 0;
    for (const std::string& m : messages)
        count += m.size() >= end.size() && m.compare(m.size() - end.size(), end.size(), end) == 0;
    return count;
}

// Complete elements, every field well-formed and permitted; a case replaces one piece.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first place that matches is replaced, so a case has to name a piece that is unique
    // or comes first, such as ">12<" for dialNorm.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE records a failure and carries on, so the position is tested again here; replace at
    // npos would throw.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The value 12 of dialNorm and the text Main occur once each, which lets cases replace ">12<" and
// ">Main<" without touching other fields. compr1 and dynRng1 are empty with exists 0, and the
// complete case expects no value message for that.
const std::string Ac3_Program =
    "<ac3Program ID=\"0\"><programInfo><acMod>2</acMod><bsMod>0</bsMod><lfeOn>0</lfeOn></programInfo>"
    "<cMixLev>0</cMixLev><surMixLev>0</surMixLev><dSurMod>0</dSurMod><dialNorm>12</dialNorm>"
    "<copyRightB>0</copyRightB><origBs>0</origBs><langCode exists=\"0\"><langCod>0</langCod></langCode>"
    "<audioProdInfo exists=\"0\"><mixLevel>0</mixLevel><roomTyp>0</roomTyp></audioProdInfo>"
    "<extBsi1e exists=\"0\"><loRoCMixLev>0</loRoCMixLev><loRoSurMixLev>0</loRoSurMixLev>"
    "<ltRtCMixLev>0</ltRtCMixLev><ltRtSurMixLev>0</ltRtSurMixLev><dMixMod>0</dMixMod></extBsi1e>"
    "<extBsi2e exists=\"0\"><dSurExMod>0</dSurExMod><dHeadPhonMod>0</dHeadPhonMod><adConvTyp>0</adConvTyp>"
    "</extBsi2e><compr1 exists=\"0\"></compr1><dynRng1 exists=\"0\"></dynRng1>"
    "<programDescriptionText>Main</programDescriptionText></ac3Program>";
const std::string Dolby_E = "<dolbyE ID=\"0\"><programConfig>0</programConfig><frameRateCode>1</frameRateCode>"
                            "<smpteTimeCode>10:00:00:00</smpteTimeCode></dolbyE>";
const std::string Encode_Parameters = "<encodeParameters ID=\"0\"><hpFOn>1</hpFOn><bwLpFOn>1</bwLpFOn>"
                                      "<lfeLpFOn>1</lfeLpFOn><sur90On>0</sur90On><surAttOn>0</surAttOn>"
                                      "<rfPremphOn>0</rfPremphOn></encodeParameters>";

// With an empty from, the program goes in as it is and to is ignored; a caller can change the
// segment id alone by passing two empty strings. The default id 3 is the one permitted for a
// segment that holds an ac3Program.
std::string Ac3(const std::string& from = "", const std::string& to = "", const std::string& id = "3") {
    return Segment(id, from.empty() ? Ac3_Program : Replaced(Ac3_Program, from, to));
}
std::string DolbyE(const std::string& from = "", const std::string& to = "") {
    return Segment("1", from.empty() ? Dolby_E : Replaced(Dolby_E, from, to));
}

TEST(AdmDbmd, ValueTests) {
    struct Case {
        const char* Name;
        std::string Segments;
        std::string Message; // the end of the one message expected; empty: none of the dbmd values
    };
    // The cases sit on both sides of a limit where they can: acMod 1 fails and 7 passes, a
    // description of 32 characters passes and one of 33 fails, programConfig 6 is listed and 7 is
    // not. The exists attribute decides the last fields: compr1 with exists 1 may not be empty,
    // dynRng1 with exists 0 is still held to 0 to 5, and without exists its 9 draws nothing. Of
    // two dialNorm elements both are tested, so -1 is reported though 12 follows.
    const Case cases[] = {
        {"complete", Ac3() + DolbyE() + Segment("11", Encode_Parameters), ""},
        {"dialNorm 40", Ac3(">12<", ">40<"),
         ":dialNorm:dialNorm element value \"40\" is not permitted, permitted value is 0 to 31"},
        {"segment 1 with ac3Program", Ac3("", "", "1"),
         ":ID:ID attribute value \"1\" is not permitted, permitted value is 3"},
        {"segment 03", Ac3("", "", "03"), ":ID:ID attribute value \"03\" is malformed"},
        {"acMod 1", Ac3("<acMod>2", "<acMod>1"),
         ":acMod:acMod element value \"1\" is not permitted, permitted value is 2 to 7"},
        {"acMod 7", Ac3("<acMod>2", "<acMod>7"), ""},
        {"programConfig 6", DolbyE("<programConfig>0", "<programConfig>6"), ""},
        {"programConfig 7", DolbyE("<programConfig>0", "<programConfig>7"),
         ":programConfig:programConfig element value \"7\" is not permitted, permitted values are 0, 6, 11, 19"},
        {"short time code", DolbyE("10:00:00:00", "10:00"),
         ":smpteTimeCode:smpteTimeCode element value \"10:00\" is malformed"},
        {"description of 32", Ac3(">Main<", ">" + std::string(32, 'd') + "<"), ""},
        {"description of 33", Ac3(">Main<", ">" + std::string(33, 'd') + "<"), "\" length is more than 32"},
        {"compr1 exists 1, empty", Ac3("<compr1 exists=\"0\">", "<compr1 exists=\"1\">"),
         ":compr1:compr1 element value \"\" is malformed"},
        {"dynRng1 of 9", Ac3("<dynRng1 exists=\"0\">", "<dynRng1 exists=\"0\">9"),
         ":dynRng1:dynRng1 element value \"9\" is not permitted, permitted value is 0 to 5"},
        {"dynRng1 without exists", Ac3("<dynRng1 exists=\"0\">", "<dynRng1>9"), ""},
        {"two dialNorm", Ac3("<dialNorm>12</dialNorm>", "<dialNorm>-1</dialNorm><dialNorm>12</dialNorm>"),
         ":dialNorm:dialNorm element value \"-1\" is malformed"},
        {"encodeParameters", Segment("11", Replaced(Encode_Parameters, "ID=\"0\"", "ID=\"8\"")),
         ":ID:ID attribute value \"8\" is not permitted, permitted value is 0 to 7"},
        {"langCode", Ac3("<langCode exists=\"0\">", "<langCode exists=\"2\">"),
         ":exists:exists attribute value \"2\" is not permitted, permitted value is 0 to 1"},
        {"extBsi1e", Ac3("<dMixMod>0", "<dMixMod>4"),
         ":dMixMod:dMixMod element value \"4\" is not permitted, permitted value is 0 to 3"},
    };
    for (const Case& c : cases) {
        Adm_Run run;
        run.Run(Document(c.Segments));
        const std::vector<std::string> messages = Messages(run);
        // Counts messages by their three wordings, whatever field they name. Other path messages,
        // about unknown pieces for instance, do not count against a case.
        std::size_t value_messages = 0;
        for (const std::string& m : messages)
            value_messages += m.find(" is malformed") != std::string::npos ||
                              m.find(" is not permitted") != std::string::npos ||
                              m.find(" length is more than") != std::string::npos;
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        if (c.Message.empty()) {
            EXPECT_EQ(value_messages, 0u) << c.Name << "\n" << all;
        } else {
            // The two counts work together: the expected ending must occur once, and the total of
            // one shows that no other value was reported with it.
            EXPECT_EQ(Count_Ending(messages, c.Message), 1u) << c.Name << "\n" << all;
            EXPECT_EQ(value_messages, 1u) << c.Name << "\n" << all;
        }
    }
}

TEST(AdmDbmd, ModelAndUnknownPieces) {
    Adm_Run run;
    run.Run(Document(
        Ac3("<compr1 exists=\"0\"></compr1>", "<compr1 exists=\"1\">3</compr1><unknown/><unknown/><!-- note -->") +
        Segment("11", Replaced(Encode_Parameters, "<hpFOn>", "<hpFOn odd=\"1\" other=\"2\">"))));
    const orbicle::Adm_State& state = *run.Parser.Get_State();
    ASSERT_EQ(state.Kinds[orbicle::Kind_dbmd].Items.size(), 1u);
    ASSERT_EQ(state.Kinds[orbicle::Kind_metadataSegment].Items.size(), 2u);
    const Adm_Item& program = state.Kinds[orbicle::Kind_ac3Program].Items.at(0);
    EXPECT_EQ(program.Attributes[0], "0");
    // The element index follows the direct children of ac3Program in the order of Ac3_Program,
    // with programInfo as 0: dialNorm is 4 and compr1 is 11. Nested fields such as acMod do not
    // take a number in this list.
    EXPECT_EQ(orbicle::Texts_Of(program, 4), std::vector<std::string>{"12"});
    EXPECT_EQ(orbicle::Texts_Of(program, 11), std::vector<std::string>{"3"});
    // Attributes of a leaf: one warning each; of dbmd: none; an unknown element once, a comment never.
    const std::vector<std::string> messages = Messages(run);
    std::size_t leaf_attributes = 0, unknown = 0, on_dbmd = 0;
    for (const std::string& m : messages) {
        leaf_attributes +=
            m.find(":hpFOn:") != std::string::npos && m.find("attribute is not part") != std::string::npos;
        unknown += m.find("\"unknown\" element") != std::string::npos;
        on_dbmd += m.find("\"attr\"") != std::string::npos;
    }
    std::string all;
    for (const std::string& m : messages)
        all += m + "\n";
    EXPECT_EQ(leaf_attributes, 2u) << all;
    EXPECT_EQ(unknown, 1u);
    EXPECT_EQ(on_dbmd, 0u);
}

// Published only with the Dolby E emission profile in force.
TEST(AdmDbmd, PublishedUnderTheDolbyEProfile) {
    const std::string segment = Ac3(">12<", ">40<");
    // Both profiles are listed because the Dolby E one requires the AdvSS one; alone it would add
    // an error of its own to the fields.
    const std::string profiles =
        "<profileList><profile profileName=\"AdvSS Emission S-ADM Profile\" profileVersion=\"1\" "
        "profileLevel=\"2\">ITU-R BS.[ADM-NGA-EMISSION]-0</profile><profile profileName=\"Dolby E ADM and S-ADM "
        "Profile for emission\" profileVersion=\"1\" profileLevel=\"1\">Dolby E ADM and S-ADM Profile for "
        "emission</profile></profileList>";
    const std::string text = "dialNorm element value \"40\" is not permitted, permitted value is 0 to 31 "
                             "(additional constraint from Dolby E Profile for emission v1.2)";
    Adm_Run with;
    with.Run(Document(segment, profiles));
    EXPECT_NE(with.All_Fields().find(text), std::string::npos) << with.All_Fields();
    Adm_Run without;
    without.Run(Document(segment));
    EXPECT_EQ(without.All_Fields().find("dialNorm element value"), std::string::npos);
    // The message is still in the model, so it is its publication that depends on the profile and
    // not the test of the value.
    EXPECT_EQ(Count_Ending(Messages(without), "permitted value is 0 to 31"), 1u);
}

// Calls the routines on a bare item, without a document, and compares the whole list of messages,
// so order and number count as well as wording.
TEST(AdmDbmd, RangeRoutines) {
    using orbicle::Check_Attribute_Range;
    using orbicle::Check_Element_List;
    using orbicle::Check_Element_Range;
    const auto texts = [](const Adm_Item& item) {
        std::vector<std::string> out;
        for (const auto& message : item.Messages[orbicle::Error][orbicle::DolbyE_Emission])
            out.push_back(message);
        return out;
    };
    struct Case {
        const char* Name;
        std::function<void(Adm_Item&)> Run;
        std::vector<std::string> Expected;
    };
    // A permitted list whose first entry is 0 is taken as empty, and the case below expects no
    // message for 7 against it.
    const std::uint8_t no_list[1] = {0};
    const auto set = orbicle::DolbyE_Emission;
    // A range whose lower limit exceeds its upper one, 5 to 1, switches the test off, so 9 passes.
    // Equal limits shorten the wording: 1 to 1 reads "permitted value is 1".
    const std::vector<Case> cases = {
        {"8 against 0 to 7",
         [&](Adm_Item& i) { Check_Attribute_Range("8", 0, 7, i, "ID", set); },
         {":ID:ID attribute value \"8\" is not permitted, permitted value is 0 to 7"}},
        {"2 against 1 to 1",
         [&](Adm_Item& i) { Check_Attribute_Range("2", 1, 1, i, "ID", set); },
         {":ID:ID attribute value \"2\" is not permitted, permitted value is 1"}},
        {"no range", [&](Adm_Item& i) { Check_Attribute_Range("9", 5, 1, i, "ID", set); }, {}},
        {"list against 0 to 5",
         [&](Adm_Item& i) {
             // Each bad text gives its own message in list order: 1 passes, x is malformed, 9 is
             // out of range.
             Check_Element_Range({"1", "x", "9"}, 0, 5, i, "v", set);
         },
         {":v:v element value \"x\" is malformed",
          ":v:v element value \"9\" is not permitted, permitted value is 0 to 5"}},
        {"programConfig list",
         [&](Adm_Item& i) {
             Check_Element_List({"6", "7", "z", "8"}, orbicle::Program_Config_Values, i, "programConfig", set);
         },
         {":programConfig:programConfig element value \"7\" is not permitted, permitted values are 0, 6, 11, 19",
          ":programConfig:programConfig element value \"z\" is malformed"}},
        {"empty permitted list", [&](Adm_Item& i) { Check_Element_List({"7"}, no_list, i, "p", set); }, {}},
        {"last only",
         [&](Adm_Item& i) {
             // The last argument limits the test to the final text of the list; 9 is passed over
             // and 3 lies within 0 to 5.
             Check_Element_Range({"9", "3"}, 0, 5, i, "v", set, true);
         },
         {}},
        {"empty list", [&](Adm_Item& i) { Check_Element_Range({}, 0, 5, i, "v", set); }, {}},
    };
    for (const Case& c : cases) {
        Adm_Item item;
        c.Run(item);
        EXPECT_EQ(texts(item), c.Expected) << c.Name;
    }
    // The decimal form: only the exact decimal text of a 32-bit number passes.
    for (const char* text : {"07", "+7", " 7", "7 ", "7.0", "-1", "", "4294967296"}) {
        Adm_Item item;
        // The range covers every 32-bit number, so the single message can only come from the form
        // of the text. 4294967296 is one more than 0xFFFFFFFF and does not fit.
        Check_Attribute_Range(text, 0, 0xFFFFFFFFu, item, "n", set);
        EXPECT_EQ(texts(item).size(), 1u) << '"' << text << '"';
    }
    for (const char* text : {"7", "0", "4294967295"}) {
        Adm_Item item;
        Check_Attribute_Range(text, 0, 0xFFFFFFFFu, item, "n", set);
        EXPECT_TRUE(texts(item).empty()) << text;
    }
}

} // namespace adm_dbmd_test
