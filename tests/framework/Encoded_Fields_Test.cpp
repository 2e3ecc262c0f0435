// Writing application, library and device names: the text operations, the model tables and the pass over the
// General stream, on fields filled by hand.
#include "Fill_Test_Support.h"
#include "Foreign_Locale.h"

#include "framework/Encoded_Fields.h"

#include <gtest/gtest.h>

#include <clocale>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

namespace encoded_fields_test {

namespace {

using fill_test::Fill_Test;
using orbicle::Encoded_Fields;
using orbicle::StreamKind;

constexpr StreamKind General = StreamKind::General;

using Fields = std::initializer_list<std::pair<const char*, const char*>>;

// Every field the pass reads or writes, so that a case can say that all others stay empty.
constexpr const char* Pass_Fields[] = {
    "Encoded_Application",
    "Encoded_Application/String",
    "Encoded_Application_CompanyName",
    "Encoded_Application_Name",
    "Encoded_Application_Version",
    "Encoded_Library",
    "Encoded_Library/String",
    "Encoded_Library_CompanyName",
    "Encoded_Library_Name",
    "Encoded_Library_Version",
    "Encoded_Hardware/String",
    "Encoded_Hardware_CompanyName",
    "Encoded_Hardware_Name",
    "Encoded_Hardware_Model",
    "Encoded_Hardware_Version",
    "Copyright",
    "Comment",
    "Description",
};

// Each test works on stream 0 of the General kind, which the constructor creates before the test
// body runs. The fields keep their contents from one case to the next inside a test, so loops over
// cases call Clear_All first.
class Encoded_Names : public Fill_Test {
protected:
    Encoded_Names() { Parser.Create_Stream(General); }

    void Fill(Fields fields) {
        for (const auto& [name, value] : fields)
            Parser.Fill_Field_By_Name(General, 0, name, Wide(value), true);
    }
    std::string Value(const char* name) { return Get(General, 0, name).Encode_Utf8(); }
    // The listed fields hold their texts, every other field of the pass is empty.
    void Expect(Fields expected, const std::string& context) {
        // Walks the whole field list and not just the expected entries, so a field filled by
        // surprise fails against an empty text. An expected name missing from Pass_Fields would
        // never be compared, so new fields must be added there too.
        for (const char* name : Pass_Fields) {
            std::string want;
            for (const auto& [expected_name, value] : expected)
                if (std::string(expected_name) == name) want = value;
            EXPECT_EQ(Value(name), want) << context << ": " << name;
        }
    }
    // Gives access to single steps of the pass on the same stream, so a step can be checked
    // without the ones that normally run around it.
    Encoded_Fields Fields_Of_Stream() { return Encoded_Fields(Parser, 0); }
    static std::uint64_t Field(const char* name) { return Row(General, name); }
    static vosk::WideString Wide(const char* text) {
        vosk::WideString wide;
        wide.Decode_Utf8(text);
        return wide;
    }
    // Reaches only the names in Pass_Fields. Other fields, such as LensMake, keep their value.
    void Clear_All() {
        for (const char* name : Pass_Fields)
            Parser.Clear_Field(General, 0, Field(name));
    }
};

// Result is the complete state after the pass. An input that should survive has to be listed
// again, and one left out must have been emptied: "Unknown" as a version with an empty Result
// means that the version is removed.
struct Pass_Case {
    const char* Label;
    Fields Input;
    Fields Result;
    // Set where a second run gives a different result from the first, which turns off the repeat
    // check for that case.
    bool Converges_Later = false;
};

// Several cases differ in one detail to pin a rule. HMD with "TA-1196" keeps its company, while
// HMD with "Nokia 7.2" becomes company Nokia and name 7.2. Google gets its HDR+ application split,
// while "google" only has its case corrected in the first run. The display text joins company and
// name, with the model in brackets if both are known, as in "Samsung Galaxy S9 (SM-G960F)".
// Without a name the model stands alone, as in "Apple iPhone 12".
const Pass_Case Pass_Cases[] = {
    {"iPhone version alone",
     {{"Encoded_Hardware_CompanyName", "Apple"},
      {"Encoded_Hardware_Model", "iPhone 12"},
      {"Encoded_Application", "14.2"}},
     {{"Encoded_Hardware_CompanyName", "Apple"},
      {"Encoded_Hardware_Model", "iPhone 12"},
      {"Encoded_Hardware/String", "Apple iPhone 12"},
      {"Encoded_Application_CompanyName", "Apple"},
      {"Encoded_Application_Name", "iOS"},
      {"Encoded_Application_Version", "14.2"},
      {"Encoded_Application/String", "Apple iOS 14.2"}}},
    {"Pentax",
     {{"Encoded_Hardware_Model", "PENTAX K-1"}, {"Encoded_Application_Name", "K-1"}},
     {{"Encoded_Hardware_CompanyName", "Ricoh"},
      {"Encoded_Hardware_Model", "Pentax K-1"},
      {"Encoded_Hardware/String", "Ricoh Pentax K-1"},
      {"Encoded_Application_CompanyName", "Ricoh"},
      {"Encoded_Application_Name", "Pentax K-1"},
      {"Encoded_Application/String", "Ricoh Pentax K-1"}}},
    {"HMD Global",
     {{"Encoded_Hardware_CompanyName", "HMD Global"}, {"Encoded_Hardware_Name", "Nokia 7.2"}},
     {{"Encoded_Hardware_CompanyName", "Nokia"},
      {"Encoded_Hardware_Name", "7.2"},
      {"Encoded_Hardware/String", "Nokia 7.2"}}},
    {"HMD model code",
     {{"Encoded_Hardware_CompanyName", "HMD"}, {"Encoded_Hardware_Model", "TA-1196"}},
     {{"Encoded_Hardware_CompanyName", "HMD"},
      {"Encoded_Hardware_Model", "TA-1196"},
      {"Encoded_Hardware/String", "HMD TA-1196"}}},
    {"HMD name as model",
     {{"Encoded_Hardware_CompanyName", "HMD"}, {"Encoded_Hardware_Model", "Nokia 7.2"}},
     {{"Encoded_Hardware_CompanyName", "Nokia"},
      {"Encoded_Hardware_Name", "7.2"},
      {"Encoded_Hardware/String", "Nokia 7.2"}}},
    {"Samsung name as model",
     {{"Encoded_Hardware_CompanyName", "SAMSUNG"}, {"Encoded_Hardware_Model", "Galaxy S21"}},
     {{"Encoded_Hardware_CompanyName", "Samsung"},
      {"Encoded_Hardware_Name", "Galaxy S21"},
      {"Encoded_Hardware/String", "Samsung Galaxy S21"}}},
    {"company as model",
     {{"Encoded_Hardware_CompanyName", "Canon"}, {"Encoded_Hardware_Model", "Canon"}},
     {{"Encoded_Hardware_CompanyName", "Canon"}, {"Encoded_Hardware/String", "Canon"}}},
    {"Google HDR+",
     {{"Encoded_Hardware_CompanyName", "Google"}, {"Encoded_Application", "HDR+ 1.0.199571065z"}},
     {{"Encoded_Hardware_CompanyName", "Google"},
      {"Encoded_Hardware/String", "Google"},
      {"Encoded_Application", "HDR+ 1.0.199571065z"},
      {"Encoded_Application_CompanyName", "Google"},
      {"Encoded_Application_Name", "HDR+"},
      {"Encoded_Application_Version", "1.0.199571065z"},
      {"Encoded_Application/String", "Google HDR+ 1.0.199571065z"}}},
    {"google HDR+ untouched",
     {{"Encoded_Hardware_CompanyName", "google"}, {"Encoded_Application", "HDR+ 1.0.199571065z"}},
     {{"Encoded_Hardware_CompanyName", "Google"},
      {"Encoded_Hardware/String", "Google"},
      {"Encoded_Application", "HDR+ 1.0.199571065z"}},
     true},
    {"GIMP comment alone", {{"Comment", "Created with GIMP"}}, {{"Encoded_Application", "GIMP"}}},
    {"GIMP with version",
     {{"Encoded_Application", "GIMP 2.10.30"}, {"Description", "Created with GIMP"}},
     {{"Encoded_Application", "GIMP 2.10.30"},
      {"Encoded_Application_Name", "GIMP"},
      {"Encoded_Application_Version", "2.10.30"},
      {"Encoded_Application/String", "GIMP 2.10.30"}}},
    {"GoPro",
     {{"Encoded_Hardware_CompanyName", "GoPro"}, {"Encoded_Application", "GoPro HERO"}},
     {{"Encoded_Hardware_CompanyName", "GoPro"},
      {"Encoded_Hardware/String", "GoPro"},
      {"Encoded_Application_CompanyName", "GoPro"},
      {"Encoded_Application_Name", "HERO"},
      {"Encoded_Application/String", "GoPro HERO"}}},
    {"maker word before the name",
     {{"Encoded_Application", "Sony Camera App 1.2"}},
     {{"Encoded_Application", "Sony Camera App 1.2"},
      {"Encoded_Application_CompanyName", "Sony"},
      {"Encoded_Application_Name", "Camera App"},
      {"Encoded_Application_Version", "1.2"},
      {"Encoded_Application/String", "Sony Camera App 1.2"}}},
    {"copyright naming the library",
     {{"Copyright", "x264"}, {"Encoded_Library_Name", "x264"}},
     {{"Encoded_Library_Name", "x264"}, {"Encoded_Library/String", "x264"}}},
    {"unknown version", {{"Encoded_Application_Version", "Unknown"}}, {}},
    {"display text given",
     {{"Encoded_Application/String", "Mine"}, {"Encoded_Application_Name", "Foo"}},
     {{"Encoded_Application/String", "Mine"}, {"Encoded_Application_Name", "Foo"}}},
    {"library name and version",
     {{"Encoded_Library", "FFmpeg 4.2.1"}},
     {{"Encoded_Library", "FFmpeg 4.2.1"},
      {"Encoded_Library_Name", "FFmpeg"},
      {"Encoded_Library_Version", "4.2.1"},
      {"Encoded_Library/String", "FFmpeg 4.2.1"}}},
    {"camera body by its Japanese name",
     {{"Encoded_Hardware_CompanyName", "CANON"}, {"Encoded_Hardware_Model", "Canon EOS Kiss X9"}},
     {{"Encoded_Hardware_CompanyName", "Canon"},
      {"Encoded_Hardware_Model", "EOS 200D"},
      {"Encoded_Hardware/String", "Canon EOS 200D"}}},
    {"phone code",
     {{"Encoded_Hardware_CompanyName", "samsung"}, {"Encoded_Hardware_Model", "SM-G960F"}},
     {{"Encoded_Hardware_CompanyName", "Samsung"},
      {"Encoded_Hardware_Model", "SM-G960F"},
      {"Encoded_Hardware_Name", "Galaxy S9"},
      {"Encoded_Hardware/String", "Samsung Galaxy S9 (SM-G960F)"}}},
    {"all empty", {}, {}},
};

TEST_F(Encoded_Names, PassNormalisesTheThreeGroupsAndIsIdempotent) {
    for (const Pass_Case& c : Pass_Cases) {
        // The cases share one stream, so a leftover from the case before would break the check
        // that unlisted fields are empty.
        Clear_All();
        Fill(c.Input);
        Parser.Complete_Encoded_Application(0);
        Expect(c.Result, c.Label);
        // The driver completes more than once: a second run changes nothing (but for a company whose case the
        // first run corrected, which then meets the rules that want it so).
        if (c.Converges_Later) continue;
        // This run starts from the fields the first one derived. It must not put the company in
        // front of a name again or rebuild a display text differently.
        Parser.Complete_Encoded_Application(0);
        Expect(c.Result, std::string(c.Label) + " (again)");
    }
}

TEST_F(Encoded_Names, PassGivesTheSameResultsUnderAForeignLocale) {
    locale_test::Foreign_Locale_Scope scope;
    // A Turkish case mapping would not turn "i" into "I"; the word lists use the ASCII mapping only.
    for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR"})
        if (std::setlocale(LC_ALL, name)) break;
    // setlocale returns null and changes nothing for a locale that is not installed. The loop
    // above then tries the next spelling, and if none exists the cases still run under the locale
    // already in force.
    for (const Pass_Case& c : Pass_Cases) {
        Clear_All();
        Fill(c.Input);
        Parser.Complete_Encoded_Application(0);
        Expect(c.Result, c.Label);
    }
    Clear_All();
    // Both texts contain a small "i". The model has to reach the key "EOS KISS X9I" to become "EOS
    // 800D", and a dotted Turkish capital would miss it. The company must also become "Canon"
    // first, because the camera table is chosen by that exact spelling.
    Fill({{"Encoded_Hardware_CompanyName", "canon inc."}, {"Encoded_Hardware_Model", "eos kiss x9i"}});
    Parser.Complete_Encoded_Application(0);
    EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "Canon");
    EXPECT_EQ(Value("Encoded_Hardware_Model"), "EOS 800D");
}

TEST_F(Encoded_Names, CompletionRunsThePassOnTheGeneralStream) {
    Fill({{"Encoded_Hardware_CompanyName", "Sony"}, {"Encoded_Hardware_Model", "401SO"}});
    // Goes through the general completion and not the pass itself, which shows that the pass is
    // part of it. The code 401SO is looked up as a name and stays in place as the model.
    Parser.Complete_Streams();
    EXPECT_EQ(Value("Encoded_Hardware_Name"), "Xperia Z3");
    EXPECT_EQ(Value("Encoded_Hardware_Model"), "401SO");
    // By now the name is filled in, and a repeated completion must neither replace it nor add the
    // code to the display text twice.
    Parser.Complete_Streams();
    EXPECT_EQ(Value("Encoded_Hardware_Name"), "Xperia Z3");
    EXPECT_EQ(Value("Encoded_Hardware/String"), "Sony Xperia Z3 (401SO)");
}

TEST_F(Encoded_Names, LensMakeIsNormalisedLikeADeviceMaker) {
    // LensMake is not in Pass_Fields, so the test fills it and reads it directly. The company form
    // is cut and the capitals of the maker stay.
    Parser.Fill_Field_By_Name(General, 0, "LensMake", u"NIKON CORPORATION");
    Parser.Complete_Encoded_Application(0);
    EXPECT_EQ(Value("LensMake"), "NIKON");
}

// ---- Text operations ----

struct Text_Case {
    const char* Input;
    const char* Result;
};

TEST_F(Encoded_Names, CleanTextRemovesWrappersPhrasesAndMarketingWords) {
    const std::uint64_t field = Field("Encoded_Application");
    // Removal has to repeat until nothing more matches. In "((R)R)Foo", taking out the inner "(R)"
    // joins the rest into a new "(R)", which must go too, and "< [x] >" loses two kinds of
    // wrapper. "0.0.0" counts as no content and is emptied, but a lone "0" is kept. Marketing
    // words are either dropped, like "DIGITAL CAMERA", or recased, like "ZOOM" to "Zoom".
    for (const Text_Case& c :
         {Text_Case{"[<encoded by Lavf>]", "Lavf"}, Text_Case{"0.0.0", ""}, Text_Case{"0", "0"},
          Text_Case{"Canon PowerShot SX260 HS DIGITAL CAMERA", "Canon PowerShot SX260 HS"},
          Text_Case{"COOLPIX S3100 ZOOM", "COOLPIX S3100 Zoom"}, Text_Case{"[ ]", ""}, Text_Case{"< [x] >", "x"},
          Text_Case{"KODAK EASYSHARE C813", "KODAK EasyShare C813"},
          Text_Case{"Digital Camera FinePix(R) S Series", "FinePix S"}, Text_Case{"made by ((R)R)Foo", "Foo"}}) {
        Clear_All();
        Fill({{"Encoded_Application", c.Input}});
        Fields_Of_Stream().Clean_Text(field);
        EXPECT_EQ(Value("Encoded_Application"), c.Result) << c.Input;
        // Cleaning does not split off a maker: texts that begin with Canon or KODAK leave the
        // device company empty.
        EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "") << c.Input;
    }
    // A Pentax text sets the device's company, whichever field it is in.
    Clear_All();
    Fill({{"Encoded_Application", "PENTAX K-1"}});
    Fields_Of_Stream().Clean_Text(field);
    EXPECT_EQ(Value("Encoded_Application"), "Pentax K-1");
    EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "Ricoh");
    Clear_All();
    Fill({{"Encoded_Hardware_CompanyName", "PENTAX Corporation"}});
    // Here the cleaned field is the company itself. The new company has to win over the cleaned
    // text, so the field ends as "Ricoh" and not as "Pentax".
    Fields_Of_Stream().Clean_Text(Field("Encoded_Hardware_CompanyName"));
    EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "Ricoh");
}

TEST_F(Encoded_Names, NormalizeMakerCutsCompanyFormsAndMapsAliases) {
    const std::uint64_t field = Field("Encoded_Hardware_CompanyName");
    for (const Text_Case& c :
         {Text_Case{"NIKON CORPORATION", "NIKON"}, Text_Case{"Samsung Techwin Co., Ltd.", "Samsung"},
          Text_Case{"EASTMAN KODAK COMPANY", "KODAK"}, Text_Case{"(C) 2014 Sony", "Sony"}, Text_Case{"CAMERA", ""},
          Text_Case{"A INC", "A INC"}, Text_Case{"oc", "OpenCube"}, Text_Case{"Foo Imaging-GmbH", "Foo"},
          Text_Case{"", ""}}) {
        Clear_All();
        Fill({{"Encoded_Hardware_CompanyName", c.Input}});
        Fields_Of_Stream().Normalize_Maker(field);
        EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), c.Result) << c.Input;
    }
}

TEST_F(Encoded_Names, SplitNameVersionFindsTheVersion) {
    // Text_After tells the two outcomes apart. It is empty when the text was nothing but a version
    // and was moved, and unchanged otherwise. Empty name and version mean that no split was made.
    struct Split_Case {
        const char* Text;
        const char* Version_Before;
        const char* Text_After;
        const char* Name_After;
        const char* Version_After;
    };
    const std::uint64_t text = Field("Encoded_Library");
    const std::uint64_t name = Field("Encoded_Library_Name");
    const std::uint64_t version = Field("Encoded_Library_Version");
    // A version needs a separator before it, so "Tool-3.4" is split and "Lavf58.29.100" is not.
    // Texts with "+", "&" or a comma may name several programs and are left alone. A word such as
    // "VERSION" goes into neither part. "V1.2" loses its letter, but "x1.2" keeps it. In "Foo 1.0"
    // the version is already known, and the name is still taken from the text.
    for (const Split_Case& c :
         {Split_Case{"FFmpeg 4.2.1", "", "FFmpeg 4.2.1", "FFmpeg", "4.2.1"}, Split_Case{"V1.2", "", "", "", "1.2"},
          Split_Case{"2.1.0", "", "", "", "2.1.0"}, Split_Case{"x1.2", "", "", "", "x1.2"},
          Split_Case{"Lavf58.29.100", "", "Lavf58.29.100", "", ""},
          Split_Case{"Adobe Photoshop CS6 (Windows)", "", "Adobe Photoshop CS6 (Windows)", "", ""},
          Split_Case{"Foo + Bar 1.0", "", "Foo + Bar 1.0", "", ""},
          Split_Case{"Foo & Bar 1.0", "", "Foo & Bar 1.0", "", ""},
          Split_Case{"Foo, Bar 1.0", "", "Foo, Bar 1.0", "", ""},
          Split_Case{"Foo VERSION 2.0", "", "Foo VERSION 2.0", "Foo", "2.0"},
          Split_Case{"Foo 1.0", "1.0", "Foo 1.0", "Foo", "1.0"},
          Split_Case{"Tool-3.4", "", "Tool-3.4", "Tool", "3.4"}}) {
        Clear_All();
        Fill({{"Encoded_Library", c.Text}, {"Encoded_Library_Version", c.Version_Before}});
        // The version field comes before the name field here. All three arguments are plain field
        // numbers, so a swapped pair would still compile.
        Fields_Of_Stream().Split_Name_Version(text, version, name);
        EXPECT_EQ(Value("Encoded_Library"), c.Text_After) << c.Text;
        EXPECT_EQ(Value("Encoded_Library_Name"), c.Name_After) << c.Text;
        EXPECT_EQ(Value("Encoded_Library_Version"), c.Version_After) << c.Text;
    }
}

TEST_F(Encoded_Names, MakerPrefixAndCase) {
    const std::uint64_t company = Field("Encoded_Hardware_CompanyName");
    const std::uint64_t model = Field("Encoded_Hardware_Model");
    Fill({{"Encoded_Hardware_Model", "CANON EOS 80D"}});
    // The prefix moves to the company as it was written, in capitals. Correcting the case is the
    // job of Case_Known_Maker, tested further down.
    Fields_Of_Stream().Split_Maker_Prefix(model, company);
    EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "CANON");
    EXPECT_EQ(Value("Encoded_Hardware_Model"), "EOS 80D");

    Clear_All();
    Fill({{"Encoded_Hardware_Model", "Sony"}});
    // The text is the maker and nothing else, so the model ends empty and the same word is not
    // left in both fields.
    Fields_Of_Stream().Split_Maker_Prefix(model, company);
    EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "Sony");
    EXPECT_EQ(Value("Encoded_Hardware_Model"), "");

    // A known company is cut from the name whatever its case, and not written twice.
    Clear_All();
    Fill({{"Encoded_Hardware_CompanyName", "Nikon"}, {"Encoded_Hardware_Model", "NIKON D750"}});
    Fields_Of_Stream().Split_Maker_Prefix(model, company);
    EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), "Nikon");
    EXPECT_EQ(Value("Encoded_Hardware_Model"), "D750");

    // Only some known makers are recased, to a capital followed by small letters: "INSTA360"
    // becomes "Insta360". "RED", "BENQ" and "zte" keep the form they came in, and so does a maker
    // that is not known.
    for (const Text_Case& c : {Text_Case{"RED", "RED"}, Text_Case{"Fujifilm", "Fujifilm"}, Text_Case{"BENQ", "BENQ"},
                               Text_Case{"canon", "Canon"}, Text_Case{"INSTA360", "Insta360"}, Text_Case{"zte", "zte"},
                               Text_Case{"Unknown Maker", "Unknown Maker"}}) {
        Clear_All();
        Fill({{"Encoded_Hardware_CompanyName", c.Input}});
        Fields_Of_Stream().Case_Known_Maker(company);
        EXPECT_EQ(Value("Encoded_Hardware_CompanyName"), c.Result) << c.Input;
    }
}

// ---- Model tables ----

TEST_F(Encoded_Names, CameraModelsByRegionalName) {
    // The pair is put into the application fields, not the hardware ones, because the lookup works
    // on whichever company and name fields it is given.
    struct Camera_Case {
        const char* Company;
        const char* Model;
        const char* Result;
    };
    // The model matches without regard to case, so "EOS Kiss X9" finds the key in capitals. The
    // company must match exactly: "canon" finds no table, which is why the maker's case has to be
    // corrected before the lookup. "EOS KISS X90" must not stop at the shorter key "EOS KISS X9".
    for (const Camera_Case& c :
         {Camera_Case{"Canon", "EOS KISS X9", "EOS 200D"}, Camera_Case{"Canon", "EOS Kiss X9", "EOS 200D"},
          Camera_Case{"Canon", "EOS KISS X90", "EOS 2000D"}, Camera_Case{"Canon", "EOS 200D Mark II", "EOS 250D"},
          Camera_Case{"Canon", "EOS KISS M50m2", "EOS M50 Mark II"}, Camera_Case{"canon", "EOS KISS X9", "EOS KISS X9"},
          Camera_Case{"OpenCube", "OCTK", "Toolkit"}}) {
        Clear_All();
        Fill({{"Encoded_Application_CompanyName", c.Company}, {"Encoded_Application_Name", c.Model}});
        Fields_Of_Stream().Lookup_Camera_Model(Field("Encoded_Application_CompanyName"),
                                               Field("Encoded_Application_Name"));
        EXPECT_EQ(Value("Encoded_Application_Name"), c.Result) << c.Company << " " << c.Model;
    }
    // Only whole keys match: a text holding a line of the table finds nothing.
    std::string_view name;
    EXPECT_FALSE(orbicle::Find_Key_Value(orbicle::Camera_Model_Names[0].Models, "EOS KISS X9;EOS 200D\nEOS KISS X90",
                                         true, name));
    // "EOS KISS" is the start of many keys, and an empty text would be found at the very beginning
    // by a plain substring search. Neither is a key, so both must fail.
    EXPECT_FALSE(orbicle::Find_Key_Value(orbicle::Camera_Model_Names[0].Models, "EOS KISS", true, name));
    EXPECT_FALSE(orbicle::Find_Key_Value(orbicle::Camera_Model_Names[0].Models, "", true, name));
    // A fatal check, because the name read on the next line has a meaning only after a match.
    ASSERT_TRUE(orbicle::Find_Key_Value(orbicle::Camera_Model_Names[0].Models, "EOS REBEL XSI", true, name));
    EXPECT_EQ(name, "EOS 450D");
}

TEST_F(Encoded_Names, PhoneModelsFillTheDeviceName) {
    struct Phone_Case {
        const char* Company;
        const char* Model;
        const char* Name_Before;
        const char* Name;
    };
    const std::uint64_t company = Field("Encoded_Hardware_CompanyName");
    const std::uint64_t model = Field("Encoded_Hardware_Model");
    const std::uint64_t name = Field("Encoded_Hardware_Name");
    // Unlike camera names, phone codes depend on case: "LT18i" is found and "LT18I" is not. Codes
    // that are cut short or run on, like "SM-X" and "C6903X", find nothing. Each maker has its own
    // table, so a Samsung code under Apple gives no name. A name that is already set, here "Mine",
    // is kept.
    for (const Phone_Case& c :
         {Phone_Case{"Sony", "401SO", "", "Xperia Z3"}, Phone_Case{"Sony Ericsson", "LT18i", "", "Xperia arc S"},
          Phone_Case{"Sony Ericsson", "LT18I", "", ""}, Phone_Case{"Samsung", "SM-G960F", "", "Galaxy S9"},
          Phone_Case{"Samsung", "SM-X", "", ""}, Phone_Case{"Sony", "C6903X", "", ""},
          Phone_Case{"Xiaomi", "21051182C", "", "Pad 5"}, Phone_Case{"Samsung", "SM-G960F", "Mine", "Mine"},
          Phone_Case{"Apple", "SM-G960F", "", ""}}) {
        Clear_All();
        Fill({{"Encoded_Hardware_CompanyName", c.Company},
              {"Encoded_Hardware_Model", c.Model},
              {"Encoded_Hardware_Name", c.Name_Before}});
        Fields_Of_Stream().Lookup_Phone_Model(company, model, name);
        EXPECT_EQ(Value("Encoded_Hardware_Name"), c.Name) << c.Company << " " << c.Model;
        // The code must survive the lookup, since the display text shows it in brackets behind the
        // name.
        EXPECT_EQ(Value("Encoded_Hardware_Model"), c.Model);
    }

    // A Samsung firmware version names the model.
    for (const Text_Case& c : {Text_Case{"G960FXXU2BRJ3", "SM-G960F"}, Text_Case{"ABC", ""}}) {
        Clear_All();
        Fill({{"Encoded_Hardware_CompanyName", "Samsung"}, {"Encoded_Application", c.Input}});
        // The start of the firmware version, "G960F", gives the model once "SM-" is put in front.
        // "ABC" yields no model.
        Fields_Of_Stream().Derive_Samsung_Model(company, Field("Encoded_Application"), model);
        EXPECT_EQ(Value("Encoded_Hardware_Model"), c.Result) << c.Input;
        // This step stops at the model. Finding "Galaxy S9" takes a phone lookup afterwards.
        EXPECT_EQ(Value("Encoded_Hardware_Name"), "");
    }
}

// The lines of a table, checked for their form: KEY ";" NAME, ASCII, each key once.
std::size_t Count_Lines(std::string_view table, bool empty_values = false) {
    // The set holds views into the table's own characters. That works because only the local view
    // is shortened and the characters stay where they are.
    std::set<std::string_view> keys;
    std::size_t count = 0;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        EXPECT_NE(end, std::string_view::npos) << "last line without its line feed";
        // Without this exit the loop would never end: npos + 1 wraps to 0, and nothing would be
        // removed from the table. The check above is an EXPECT because a fatal one cannot be used
        // in a function that returns a value.
        if (end == std::string_view::npos) break;
        const std::string_view line = table.substr(0, end);
        const std::size_t separator = line.find(';');
        // The key must not be empty, and neither must the name unless empty_values is set. "A;B"
        // passes with 2 < 3, while "A;" fails with 2 < 2.
        EXPECT_TRUE(separator != std::string_view::npos && separator > 0 &&
                    (empty_values || separator + 1 < line.size()))
            << line;
        EXPECT_EQ(line.find(';', separator + 1), std::string_view::npos) << line;
        // Allows 0x20 to 0x7E, so a tab or the carriage return of a "\r\n" line end is reported as
        // well as anything outside ASCII.
        for (char c : line)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) << line;
        // insert reports false for a key seen before. Keys are compared with their case, so two
        // spellings of one key would count as different.
        EXPECT_TRUE(keys.insert(line.substr(0, separator)).second) << "key twice: " << line;
        table.remove_prefix(end + 1);
        ++count;
    }
    return count;
}

TEST(Encoded_Tables, WordListsAndTablesHoldTheirEntries) {
    EXPECT_EQ(std::size(orbicle::Maker_Suffix_Words), 51u);
    EXPECT_EQ(std::size(orbicle::Known_Maker_Words), 77u);
    EXPECT_EQ(std::size(orbicle::Version_Words), 6u);
    // The alias table is the one that may hold lines without a value, hence the true.
    EXPECT_EQ(Count_Lines(orbicle::Maker_Alias_Map, true), 52u);

    // The order of the rows is fixed here because other checks reach the Canon table by index 0.
    EXPECT_STREQ(orbicle::Camera_Model_Names[0].Maker, "Canon");
    EXPECT_STREQ(orbicle::Camera_Model_Names[1].Maker, "OpenCube");
    EXPECT_EQ(Count_Lines(orbicle::Camera_Model_Names[1].Models), 2u);
    // The whole Canon table is compared as text, so adding or changing a model means editing this
    // literal and the line count below it.
    EXPECT_EQ(orbicle::Camera_Model_Names[0].Models,
              "EOS 1500D;EOS 2000D\nEOS 200D Mark II;EOS 250D\nEOS 3000D;EOS 4000D\nEOS 770D;EOS 77D\n"
              "EOS 8000D;EOS 760D\nEOS 9000D;EOS 77D\nEOS DIGITAL REBEL XT;EOS 350D\nEOS DIGITAL REBEL XTI;EOS 400D\n"
              "EOS DIGITAL REBEL;EOS 300D\nEOS HI;EOS 1200D\nEOS KISS DIGITAL N;EOS 350D\n"
              "EOS KISS DIGITAL X;EOS 400D\nEOS KISS DIGITAL;EOS 300D\nEOS KISS F;EOS 1000D\nEOS KISS M;EOS M50\n"
              "EOS KISS M2;EOS M50 Mark II\nEOS KISS M50m2;EOS M50 Mark II\nEOS KISS X10;EOS 250D\n"
              "EOS KISS X10I;EOS 850D\nEOS KISS X2;EOS 450D\nEOS KISS X3;EOS 500D\nEOS KISS X4;EOS 550D\n"
              "EOS KISS X5;EOS 600D\nEOS KISS X50;EOS 1100D\nEOS KISS X6I;EOS 650D\nEOS KISS X7;EOS 100D\n"
              "EOS KISS X70;EOS 1200D\nEOS KISS X7I;EOS 700D\nEOS KISS X80;EOS 1300D\nEOS KISS X8I;EOS 750D\n"
              "EOS KISS X9;EOS 200D\nEOS KISS X90;EOS 2000D\nEOS KISS X9I;EOS 800D\nEOS REBEL SL1;EOS 100D\n"
              "EOS REBEL SL2;EOS 200D\nEOS REBEL SL3;EOS 250D\nEOS REBEL T100;EOS 4000D\nEOS REBEL T1I;EOS 500D\n"
              "EOS REBEL T2I;EOS 550D\nEOS REBEL T3;EOS 1100D\nEOS REBEL T3I;EOS 600D\nEOS REBEL T4I;EOS 650D\n"
              "EOS REBEL T5;EOS 1200D\nEOS REBEL T5I;EOS 700D\nEOS REBEL T6;EOS 1300D\nEOS REBEL T6I;EOS 750D\n"
              "EOS REBEL T6S;EOS 760D\nEOS REBEL T7;EOS 2000D\nEOS REBEL T7I;EOS 800D\nEOS REBEL T8I;EOS 850D\n"
              "EOS REBEL XS;EOS 1000D\nEOS REBEL XSI;EOS 450D\n");
    EXPECT_EQ(Count_Lines(orbicle::Camera_Model_Names[0].Models), 52u);

    // Each phone table holds at most the codes of its maker's list, each once.
    const char* const makers[] = {"Sony", "Sony Ericsson", "Samsung", "Xiaomi"};
    // Upper limits in the same order as the makers above. Both arrays are indexed by table row, so
    // a new phone table needs an entry in each.
    const std::size_t most[] = {396, 70, 1075, 111};
    for (std::size_t i = 0; i < orbicle::Phone_Model_Row_Count; ++i) {
        EXPECT_STREQ(orbicle::Phone_Model_Names[i].Maker, makers[i]);
        const std::size_t lines = Count_Lines(orbicle::Phone_Model_Names[i].Models);
        EXPECT_GT(lines, 0u) << makers[i];
        EXPECT_LE(lines, most[i]) << makers[i];
    }
    // This table must be complete, at exactly its limit of 70. The others only have to be filled
    // and stay within theirs.
    EXPECT_EQ(Count_Lines(orbicle::Phone_Model_Names[1].Models), 70u);
}

// ---- Bad input ----

TEST_F(Encoded_Names, LongNestedAndBrokenTextsEnd) {
    // The texts built from here on repeat one removable piece thousands of times, so a step that
    // recursed per layer or started over after each removal would show up as a crash or a very
    // long run.
    std::string nested(10000, '[');
    nested += "Lavf";
    nested += std::string(10000, ']');
    std::string registered;
    for (int i = 0; i < 20000; ++i)
        registered += "(R)";
    std::string series = "x";
    for (int i = 0; i < 9000; ++i)
        series += " Series";
    std::string zoom;
    for (int i = 0; i < 13000; ++i)
        zoom += " ZOOM";
    std::string suffixes = "Foo";
    for (int i = 0; i < 16000; ++i)
        suffixes += " Inc";
    // Gives "Tool 1.1.1." and so on, 64,000 characters of version after the name, to put the
    // version search under load.
    std::string version = "Tool ";
    for (int i = 0; i < 32000; ++i)
        version += "1.";
    const std::string controls("\x01\x02[\x7f<\x1b\x00>]\t", 11);
    // Broken UTF-8 of several kinds: bytes that never occur in it, a lead byte followed by "(",
    // stray continuation bytes, and a three-byte sequence cut off after two. A maker word and a
    // version sit in between so that the text rules have something to find.
    const std::string invalid = "\xff\xfe PENTAX \xc3(\xa0\xa1 \xe2\x82 1.0";

    Fill({{"Encoded_Application", nested.c_str()},
          {"Encoded_Application_Name", registered.c_str()},
          {"Encoded_Library", series.c_str()},
          {"Encoded_Hardware_Model", zoom.c_str()},
          {"Encoded_Hardware_CompanyName", suffixes.c_str()},
          {"Encoded_Library_Name", version.c_str()},
          {"Comment", controls.c_str()}});
    // Handed over as raw bytes, whereas Fill would decode the text in Wide before the parser saw
    // it.
    Parser.Fill_Field_Text(General, 0, Field("Encoded_Application_CompanyName"), invalid.c_str());
    Parser.Complete_Encoded_Application(0);

    // Only the fields with a predictable outcome are checked from here on. For the others it is
    // enough that the pass returns.
    EXPECT_EQ(Value("Encoded_Application"), "Lavf");
    const std::string model = Value("Encoded_Hardware_Model");
    // " ZOOM" and " Zoom" have the same length, so only the leading blank is lost: 13,000 times 5
    // is 65,000, which leaves 64,999.
    EXPECT_EQ(model.size(), zoom.size() - 1);
    EXPECT_TRUE(model.find(" ZOOM") == std::string::npos);
    // All 16,000 suffixes must go, not just the last one. Comparing inside EXPECT_TRUE keeps a
    // failure from printing a text of that length.
    EXPECT_TRUE(Value("Encoded_Hardware_CompanyName") == "Foo");
    EXPECT_TRUE(Value("Encoded_Library") == "x");
}

} // namespace

} // namespace encoded_fields_test
