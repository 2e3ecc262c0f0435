/*
 * Tests Global_Config from the outside: an object is reset, options are set by name, and lookups
 * are compared with the expected texts. Most tests use a fixture that resets a fresh object first;
 * those about the reset itself, the shared instance and threads handle their own object. Events go
 * to a plain callback function that stores them in the global Last_Event, which tests clear before
 * they count. Two tests hold tables across option changes to pin the rule that a table in use is
 * replaced and not edited. The rest cover the reading of option files and concurrent first use.
 */
#include "config/Global_Config.h"

#include "config/Stream_Kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace global_config_test {

using orbicle::Global_Config;
using orbicle::InfoColumn;
using orbicle::StreamKind;
using vosk::WideString;

namespace {

WideString W(const std::string& utf8) {
    WideString text;
    text.Decode_Utf8(utf8);
    return text;
}

// A temporary file removed at the end of the test.
struct Temp_File {
    std::string Path;
    explicit Temp_File(const std::string& content) {
        // mkstemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/gcfg_test_XXXXXX";
        const int descriptor = mkstemp(name);
        Path = name;
        if (descriptor >= 0) {
            const ssize_t written = write(descriptor, content.data(), content.size());
            (void)written;
            close(descriptor);
        }
    }
    // Runs also when a failed ASSERT leaves the test early.
    ~Temp_File() { unlink(Path.c_str()); }
};

// Records what the global callback receives.
struct Received_Event {
    std::vector<unsigned char> Bytes;
    std::uint64_t Size = 0;
    std::uint64_t Handle = 0;
    std::u16string Wide;
    std::string Local;
    int Count = 0;
};
// Global because the callback is a plain function pointer and cannot carry a test's own state.
// Assign {} to it before counting, or events from an earlier test are counted too.
Received_Event Last_Event;

// Copies the bytes and both texts during the call, so a test never reads the sender's memory
// afterwards.
void Record_Event(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
    Last_Event.Bytes.assign(record, record + size);
    Last_Event.Size = size;
    Last_Event.Handle = handle;
    ++Last_Event.Count;
    // A log record has 352 bytes and ends with two pointers of 8 bytes, at 336 and 344. They are
    // taken out with memcpy because a byte pointer promises no alignment. A record of another size
    // leaves Wide and Local as they were.
    if (size == 352) {
        const char16_t* wide = nullptr;
        const char* local = nullptr;
        std::memcpy(&wide, record + 336, sizeof wide);
        std::memcpy(&local, record + 344, sizeof local);
        // A string must not be constructed from a null pointer, so null is stored as empty text.
        Last_Event.Wide = wide ? wide : u"";
        Last_Event.Local = local ? local : "";
    }
}

WideString Callback_Text(std::uint64_t handle) {
    const auto address = reinterpret_cast<std::uintptr_t>(&Record_Event);
    return W("CallBack=memory://" + std::to_string(address) + ";UserHandler=memory://" + std::to_string(handle));
}

// Reads four bytes with the lowest first, whatever the byte order of the machine. The bytes 00 00
// 0F 00 give 0x000F0000. The caller must make sure that offset + 3 is within the record.
std::uint32_t U32_At(const std::vector<unsigned char>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[offset + i];
    return value;
}

class GlobalConfigAfterReset : public ::testing::Test {
protected:
    // Each test gets its own Config, already reset once; a further plain reset within a test
    // therefore does nothing.
    void SetUp() override { Config.Reset_To_Defaults(); }
    Global_Config Config;
};

} // namespace

// Construction alone does not give usable settings: the separators are empty until the first
// reset. The ADM profile is the exception to zero, with 0xFF in both numbers.
TEST(GlobalConfig, BeforeAnyResetSettingsAreZero) {
    Global_Config config;
    EXPECT_EQ(config.Get_LineSeparator(), u"");
    EXPECT_EQ(config.Get_ParseSpeed(), 0.0F);
    EXPECT_EQ(config.Get_Conformance_Limit(), 0);
    EXPECT_EQ(config.Get_AdmProfile().Version, 0xFF);
    EXPECT_EQ(config.Get_AdmProfile().Profile, 0xFF);
}

// Pins every default that the getters expose here, so a changed default has to be changed on
// purpose in both places.
TEST(GlobalConfig, FirstResetSetsDefaults) {
    Global_Config config;
    config.Reset_To_Defaults();
    EXPECT_EQ(config.Get_LineSeparator(), u"\r\n");
    EXPECT_EQ(config.Get_TagSeparator(), u" / ");
    EXPECT_EQ(config.Get_ColumnSeparator(), u";");
    EXPECT_EQ(config.Get_Quote(), u"\"");
    EXPECT_EQ(config.Get_DecimalPoint(), u".");
    EXPECT_EQ(config.Get_CarriageReturnReplace(), u" / ");
    EXPECT_EQ(config.Get_ParseSpeed(), 0.5F);
    EXPECT_EQ(config.Get_Verbosity(), 0.5F);
    EXPECT_EQ(config.Get_Conformance_Limit(), 32);
    EXPECT_EQ(config.Get_Collection_Trigger(), -2);
    EXPECT_EQ(config.Get_Collection_Display(), 1);
    EXPECT_EQ(config.Get_TimeOut(), -1);
    EXPECT_EQ(config.Get_InitDataNotRepeated_Occurrences(), -1);
    EXPECT_EQ(config.Get_VariableGopDetection_Occurrences(), 4);
    // 64 * 1024 * 1024.
    EXPECT_EQ(config.Get_MpegTs_MaximumOffset(), 67108864);
    // Does not fit in 32 bits, so the setting needs a 64-bit type all the way through.
    EXPECT_EQ(config.Get_MpegTs_MaximumScanDuration(), 30000000000);
    EXPECT_EQ(config.Get_UsacProfile(), 255);
    EXPECT_EQ(config.Get_UrlEncode(), 1);
    EXPECT_TRUE(config.Get_Https());
    EXPECT_TRUE(config.Get_AcceptSignals());
    EXPECT_TRUE(config.Get_ReadByHuman());
    EXPECT_EQ(config.Get_ShowFiles().TextOnly, 1u);
    EXPECT_EQ(config.Get_Trace_Modificators(), 0u);
    EXPECT_FALSE(config.Get_Ssl_IgnoreSecurity());
    // A term without a translation is its own text.
    EXPECT_EQ(config.Translate(u"Yes"), u"Yes");
}

// Reset_To_Defaults can be called by several users of one object: only the first call sets values,
// so a later one does not undo options that were set in between.
TEST_F(GlobalConfigAfterReset, SecondPlainResetChangesNothing) {
    EXPECT_EQ(Config.Set_Option(u"ParseSpeed", u"1"), u"");
    EXPECT_EQ(Config.Set_Option(u"LineSeparator", u"\n"), u"");
    Config.Reset_To_Defaults();
    EXPECT_EQ(Config.Get_ParseSpeed(), 1.0F);
    EXPECT_EQ(Config.Get_LineSeparator(), u"\n");
}

// Passing true resets even an object that is already set up. Language, template, mapping, parse
// speed and callback go back to their defaults, while the profile options set here stay.
TEST_F(GlobalConfigAfterReset, ForcedResetRestoresDefaultsButKeepsProfiles) {
    Config.Set_Option(u"language", u"Format;Formatto");
    Config.Set_Option(u"inform", u"General;%Format%");
    Config.Set_Option(u"custommapping", u"MPEG-4,Title,Name");
    Config.Set_Option(u"ParseSpeed", u"1");
    // The option value is not stored as written: "cmaf" reads back as "cmfc".
    EXPECT_EQ(Config.Set_Option(u"mp4profile", u"cmaf"), u"");
    EXPECT_EQ(Config.Set_Option(u"mxfprofile", u"ARD_ZDF"), u"");
    // One value sets two fields: "auto" sets Auto to 1, and the ending "-1" of the other part
    // gives Version 1.
    EXPECT_EQ(Config.Set_Option(u"admprofile", u"auto,itu-r_bs.2076-1"), u"");
    EXPECT_EQ(Config.Set_Option(u"usacprofile", u"No Profile"), u"");
    EXPECT_EQ(Config.Set_Event_Callback(Callback_Text(7)), u"");
    // Makes sure the language was really in effect, since otherwise the check after the reset
    // would pass without proving anything.
    ASSERT_EQ(Config.Translate(u"Format"), u"Formatto");

    Config.Reset_To_Defaults(true);
    EXPECT_EQ(Config.Get_ParseSpeed(), 0.5F);
    EXPECT_EQ(Config.Translate(u"Format"), u"Format");
    EXPECT_TRUE(Config.Get_Inform().empty());
    EXPECT_FALSE(Config.Has_CustomMapping(u"MPEG-4", u"Title"));
    EXPECT_EQ(Config.Get_Event_Callback(), nullptr);
    EXPECT_EQ(Config.Get_Event_UserHandle(), 0u);
    EXPECT_EQ(Config.Get_Mp4Profile(), "cmfc");
    EXPECT_EQ(Config.Get_MxfProfile(), "ARD_ZDF");
    EXPECT_EQ(Config.Get_AdmProfile().Auto, 1);
    EXPECT_EQ(Config.Get_AdmProfile().Version, 1);
    EXPECT_EQ(Config.Get_UsacProfile(), 255);

    // A forced reset drops a callback: nothing is delivered afterwards.
    Last_Event = {};
    Config.Send_Log_Event(0xC0, 0xFF, 0, u"lost");
    EXPECT_EQ(Last_Event.Count, 0);
}

// A term that no language knew is translated once a language gives it a text, and is itself again after a forced
// reset; the language of another configuration answers for that one only.
TEST_F(GlobalConfigAfterReset, TermsFollowTheLanguageThatGivesThem) {
    // Asked before a language is set on purpose: if the term is remembered as itself here, that
    // must not hide the text given next.
    EXPECT_EQ(Config.Translate(u"Unlisted_Term"), u"Unlisted_Term");
    Config.Set_Option(u"language", u"Unlisted_Term;Terme");
    EXPECT_EQ(Config.Translate(u"Unlisted_Term"), u"Terme");
    // A second object with the default language, asked while the first one has its own, shows that
    // terms are not shared between the two.
    Global_Config other;
    other.Reset_To_Defaults();
    EXPECT_EQ(other.Translate(u"Unlisted_Term"), u"Unlisted_Term");
    EXPECT_EQ(Config.Translate(u"Unlisted_Term"), u"Terme");
    Config.Reset_To_Defaults(true);
    EXPECT_EQ(Config.Translate(u"Unlisted_Term"), u"Unlisted_Term");
}

// Readers of other threads hold references into the tables without the lock: the options that rebuild them leave
// a table in use as it was (a held one keeps its rows and stays alive), and the built-in tables stay where they are.
TEST_F(GlobalConfigAfterReset, OptionsNeverChangeATableInUse) {
    // Holding this reference keeps the table alive through all the changes below.
    const orbicle::Field_Definitions_Ref video = Config.Get_Field_Definitions(StreamKind::Video);
    // A deep copy of the rows, to compare with later. The held reference alone could not show a
    // change.
    const vosk::WideStringTable video_rows = *video;
    // A reference into a built-in table and not a copy, so the later comparison with "PCM" reads
    // the same place again.
    const WideString& codec =
        Config.Get_Codec_Info_By_Container(StreamKind::Audio, Global_Config::Container_Riff, u"1", 1);
    const vosk::WideStringListMap& formats = Config.Get_Format_Table();
    const std::size_t format_count = formats.size();
    ASSERT_EQ(codec, u"PCM");

    // Three rounds, so that tables are replaced and built anew several times. Each round ends with
    // a forced reset, after which a newly fetched table must have the original rows as well.
    for (int round = 0; round < 3; ++round) {
        Config.Set_Option(u"language", u"raw");
        Config.Set_Option(u"hideparameter", u"Video_Width");
        Config.Set_Option(u"info_parameters", u"");
        Config.Set_Option(u"info_codecs", u"");
        Config.Set_Option(u"showparameter", u"Video_Width");
        Config.Reset_To_Defaults(true);
        EXPECT_TRUE(std::equal(video->begin(), video->end(), video_rows.begin(), video_rows.end()));
        EXPECT_EQ(codec, u"PCM");
        EXPECT_EQ(formats.size(), format_count);
        const orbicle::Field_Definitions_Ref again = Config.Get_Field_Definitions(StreamKind::Video);
        EXPECT_TRUE(std::equal(again->begin(), again->end(), video_rows.begin(), video_rows.end()));
    }
    // A change shows in the table in use, not in the one held.
    Config.Set_Option(u"hideparameter", u"Video_Width");
    // The row is found in the held table and used on the current one. This works because hiding a
    // field changes its flags and not its position.
    const std::uint64_t width = video->Find_Row(u"Width", 0);
    ASSERT_NE(width, vosk::WideStringTable::No_Index);
    EXPECT_EQ(Config.Get_Field_Info(StreamKind::Video, width, InfoColumn::Flags)[0], u'N');
    const std::size_t flags = orbicle::Index_Of(InfoColumn::Flags);
    EXPECT_EQ(video->Get_Cell(width, flags), video_rows.Get_Cell(width, flags));
}

// A language and shown fields that change at every set keep no table of the contents before: a table out of use goes
// when its last reader lets it go (the memory stays flat), and one a reader still holds stays as it was.
TEST_F(GlobalConfigAfterReset, TablesOutOfUseGoWithTheirLastReader) {
    // Loads every kind first, so the count taken next already includes them and a later rise can
    // come only from replaced tables.
    for (std::size_t kind = 0; kind < orbicle::StreamKind_Count; ++kind)
        Config.Get_Field_Definitions(kind); // every kind in use
    const std::uint64_t in_use = Global_Config::Get_Field_Definition_Table_Count();
    // This reader keeps one old Video table alive, which accounts for the "+ 1" in the limit
    // below.
    orbicle::Field_Definitions_Ref held = Config.Get_Field_Definitions(StreamKind::Video);
    const vosk::WideStringTable held_rows = *held;

    // Three option changes in each of 300 rounds: if replaced tables were kept, the count would
    // soon pass the limit. The field hidden in a round is at row 20 to 219, well within the 398
    // rows of Video.
    for (std::uint64_t value = 0; value < 300; ++value) {
        Config.Set_Option(u"language", u"Format;Format " + vosk::Make_WideString_Int64u(value));
        // A field of its own hidden at every set, and the one before shown again.
        const WideString field = Config.Get_Field_Info(StreamKind::Video, 20 + value % 200, InfoColumn::Name);
        Config.Set_Option(u"hideparameter", u"Video_" + field);
        Config.Set_Option(u"showparameter", u"Video_" + field);
        ASSERT_LE(Global_Config::Get_Field_Definition_Table_Count(), in_use + 1) << "after value " << value;
    }
    // The last value set is 299, so the current table did follow the changes while the held one
    // stayed as it was.
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"Format", InfoColumn::Name_Translated), u"Format 299");
    EXPECT_TRUE(std::equal(held->begin(), held->end(), held_rows.begin(), held_rows.end()));
    // Letting go of the last reference removes the old table at once, and the count is back at its
    // starting level.
    held.reset();
    EXPECT_LE(Global_Config::Get_Field_Definition_Table_Count(), in_use);
}

// The instance lives as long as the process, so options set on it here would be seen by other
// tests. This one therefore only does a plain reset and reads.
TEST(GlobalConfig, InstanceIsOneObjectSetUpByItsUsers) {
    Global_Config& config = Global_Config::Instance();
    EXPECT_EQ(&config, &Global_Config::Instance());
    config.Reset_To_Defaults();
    EXPECT_EQ(config.Get_LineSeparator(), u"\r\n");
    EXPECT_EQ(&Global_Config::Get_Empty_String(), &Global_Config::Get_Empty_String());
    EXPECT_TRUE(Global_Config::Get_Empty_String().empty());
}

TEST_F(GlobalConfigAfterReset, CodecAndFormatLookups) {
    EXPECT_EQ(Config.Get_Codec_Info_By_Container(StreamKind::Audio, Global_Config::Container_Riff, u"1", 1), u"PCM");
    EXPECT_EQ(Config.Get_Codec_Info_By_Container(StreamKind::Audio, Global_Config::Container_Riff, u"1", 5), u"");
    // Keys are compared with their spaces: " BIT" is in the table and "BIT" is not.
    EXPECT_EQ(Config.Get_Codec_Info_By_Container(StreamKind::Video, Global_Config::Container_Riff, u" BIT", 1), u"RGB");
    EXPECT_EQ(Config.Get_Codec_Info_By_Container(StreamKind::Video, Global_Config::Container_Riff, u"BIT", 1), u"");
    // Pairs without a table, or out of range, answer the shared empty text.
    EXPECT_EQ(&Config.Get_Codec_Info_By_Container(StreamKind::Image, Global_Config::Container_Mpeg4, u"jpeg", 1),
              &Global_Config::Get_Empty_String());
    EXPECT_EQ(&Config.Get_Codec_Info_By_Container(StreamKind::Text, Global_Config::Container_Real, u"x", 1),
              &Global_Config::Get_Empty_String());
    EXPECT_EQ(Config.Get_Codec_Info_By_Container(StreamKind::Audio, 4, u"1", 1), u"");
    EXPECT_EQ(Config.Get_Codec_Info_By_Container(static_cast<StreamKind>(9), 3, u"1", 1), u"");

    EXPECT_EQ(Config.Get_Codec_Info(u"55", 1), u"MPEG-1/2 L3");
    // The same lookup limited to one kind: "55" is an audio entry and gives nothing when asked for
    // as video.
    EXPECT_EQ(Config.Find_Codec_Info_By_Kind(u"55", 1, StreamKind::Audio), u"MPEG-1/2 L3");
    EXPECT_EQ(Config.Find_Codec_Info_By_Kind(u"55", 1, StreamKind::Video), u"");
    EXPECT_EQ(Config.Find_Codec_Info_By_Kind(u"ULH0", 1, StreamKind::Video), u"");

    // Column 4 is the parser. Format names are compared exactly, so "dv" finds nothing.
    EXPECT_EQ(Config.Get_Format_Info(u"DV", 4), u"DvdDif");
    EXPECT_EQ(Config.Get_Format_Info(u"dv", 4), u"");
    EXPECT_FALSE(Config.Get_Format_Table().empty());
    EXPECT_EQ(Config.Get_Encoder_Library_Info(0, u"413", 1), u"5.0.0");
    EXPECT_EQ(Config.Get_Encoder_Library_Info(1, u"48", 2), u"");
    EXPECT_EQ(Config.Get_Encoder_Library_Info(4, u"413", 1), u"");
}

TEST_F(GlobalConfigAfterReset, FieldLookups) {
    EXPECT_EQ(Config.Get_Field_Info(StreamKind::General, 3, InfoColumn::Name), u"StreamKind");
    EXPECT_EQ(Config.Get_Field_Info(StreamKind::General, 3, InfoColumn::Value), u"General");
    EXPECT_EQ(Config.Get_Field_Info(StreamKind::Video, 18, InfoColumn::Name), u"Format");
    // A row past the end, or a kind without a table, gives empty text, so callers may probe
    // without checking sizes.
    EXPECT_EQ(Config.Get_Field_Info(StreamKind::General, 100000, InfoColumn::Name), u"");
    EXPECT_EQ(Config.Get_Field_Info(StreamKind::None, 3, InfoColumn::Name), u"");
    // The reference can be followed even for None: it leads to an empty table.
    EXPECT_TRUE(Config.Get_Field_Definitions(StreamKind::None)->empty());
    EXPECT_EQ(Config.Get_Field_Definitions(StreamKind::Menu)->size(), 101u);

    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"Format", InfoColumn::Flags), u"N YTY");
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"format", InfoColumn::Flags), u"");
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"Codec", InfoColumn::Description), u"Deprecated");
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"Format", InfoColumn::Description), u"");

    // Translated labels are filled at load.
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::General, u"Duration/String3", InfoColumn::Name_Translated),
              Config.Translate(u"Duration"));
    // Both parts of the name are translated on their own and joined with "/" again.
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::General, u"Format/Info", InfoColumn::Name_Translated),
              Config.Translate(u"Format") + u"/" + Config.Translate(u"Info"));
}

TEST_F(GlobalConfigAfterReset, LanguageRefillsLoadedLabels) {
    // Loads the Video table before the language is set. Without this step the test would only show
    // labels filled at first load, not labels refilled later.
    ASSERT_FALSE(Config.Get_Field_Definitions(StreamKind::Video)->empty());
    Config.Set_Language(vosk::WideStringTable(u"Format;Formatto"));
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"Format", InfoColumn::Name_Translated), u"Formatto");
    EXPECT_EQ(Config.Translate(u"Yes / No"), u"Yes / No");

    // Option names are accepted in any case: other tests here write "language".
    Config.Set_Option(u"Language", u"raw");
    EXPECT_TRUE(Config.Get_Language_Is_Raw());
    // In raw mode a label is the field name, with no part translated.
    EXPECT_EQ(Config.Get_Field_Info_By_Name(StreamKind::Video, u"Format/Info", InfoColumn::Name_Translated),
              u"Format/Info");
    // Raw mode also leaves out the grouping of digits that the normal mode applies.
    EXPECT_EQ(Config.Translate_Number_With_Unit(u"1234.5", u" ms"), u"1234.5 ms");
}

TEST_F(GlobalConfigAfterReset, LanguageCodes) {
    // Codes are found whatever their case.
    EXPECT_EQ(Config.Get_Iso639_1_From_Iso639_2(u"FRE"), u"fr");
    // The way back is not symmetric: "fre" leads to "fr", but "fr" gives "fra".
    EXPECT_EQ(Config.Get_Iso639_2_From_Iso639_1(u"fr"), u"fra");
    EXPECT_EQ(&Config.Get_Iso639_1_From_Iso639_2(u"xxx"), &Global_Config::Get_Empty_String());
    EXPECT_EQ(Config.Translate_Language_Code(u"fre"), u"French");
    // Goes from a language name to its code, and ignores case as well.
    EXPECT_EQ(Global_Config::Find_Language_Code(u"french"), u"fr");
    EXPECT_EQ(Config.Translate_With_Prefix(u"Language_", u"fr"), u"French");
    // Digits are grouped by thousands with a space, so "1234" becomes "1 234" before the unit is
    // added.
    EXPECT_EQ(Config.Translate_Number_With_Unit(u"1234", u" ms"), u"1 234 ms");
}

TEST_F(GlobalConfigAfterReset, CustomMappingAndTemplateSections) {
    // Has must be asked before Get, since the getter itself adds an absent pair.
    EXPECT_FALSE(Config.Has_CustomMapping(u"MPEG-4", u"Title"));
    Config.Set_Option(u"CustomMapping", u"MPEG-4,Title,Name");
    EXPECT_TRUE(Config.Has_CustomMapping(u"MPEG-4", u"Title"));
    EXPECT_EQ(Config.Get_CustomMapping(u"MPEG-4", u"Title"), u"Name");
    // Asking for an absent pair adds it with an empty name.
    EXPECT_EQ(Config.Get_CustomMapping(u"MPEG-4", u"Album"), u"");
    EXPECT_TRUE(Config.Has_CustomMapping(u"MPEG-4", u"Album"));

    // The first line names a section and its text; "Video" has no ";" and so has empty text. A
    // section that is not there, such as "Audio", gives the same answer.
    Config.Set_Option(u"Inform", u"General;%Format%\r\nVideo");
    EXPECT_EQ(Config.Get_Inform_Section(u"General"), u"%Format%");
    EXPECT_EQ(Config.Get_Inform_Section(u"Video"), u"");
    EXPECT_EQ(Config.Get_Inform_Section(u"Audio"), u"");
}

TEST_F(GlobalConfigAfterReset, LogEventReachesTheGlobalCallback) {
    Last_Event = {};
    // Without a callback the event is dropped, and it is not kept for one that is registered
    // later.
    Config.Send_Log_Event(0xC0, 0xFF, 1, u"nobody listens");
    EXPECT_EQ(Last_Event.Count, 0);

    // The callback can also be registered by option name, with the same text that
    // Set_Event_Callback takes.
    ASSERT_EQ(Config.Set_Option(u"Event_CallBackFunction", Callback_Text(42)), u"");
    // The arguments are distinct so that each can be recognised in the record: 0xC0 is expected in
    // byte 312, 0xFE in byte 313 and the number at offset 316.
    Config.Send_Log_Event(0xC0, 0xFE, 0xF0F00101, u"File read error");
    ASSERT_EQ(Last_Event.Count, 1);
    EXPECT_EQ(Last_Event.Size, 352u);
    EXPECT_EQ(Last_Event.Handle, 42u);
    EXPECT_EQ(U32_At(Last_Event.Bytes, 0), 0x000F0000u);
    // The record states its own size, which must agree with the size passed to the callback.
    EXPECT_EQ(U32_At(Last_Event.Bytes, 8), 352u);
    EXPECT_EQ(U32_At(Last_Event.Bytes, 16), 0u);
    EXPECT_EQ(Last_Event.Bytes[24], 0xFF);
    EXPECT_EQ(Last_Event.Bytes[312], 0xC0);
    EXPECT_EQ(Last_Event.Bytes[313], 0xFE);
    EXPECT_EQ(U32_At(Last_Event.Bytes, 316), 0xF0F00101u);
    EXPECT_EQ(U32_At(Last_Event.Bytes, 320), 0xFFFFFFFFu);
    // The same message arrives twice, as UTF-16 and as narrow text.
    EXPECT_EQ(Last_Event.Wide, u"File read error");
    EXPECT_EQ(Last_Event.Local, "File read error");

    // A narrow message is widened, so a receiver can read the wide text for both kinds of call.
    Config.Send_Log_Event_Narrow(0xC0, 0xFF, 0, "narrow");
    EXPECT_EQ(Last_Event.Wide, u"narrow");
}

TEST_F(GlobalConfigAfterReset, CallbackRegistrationParsing) {
    // 123 is no real function, so no event may be sent while it is registered. Only the parsing is
    // checked.
    ASSERT_EQ(Config.Set_Event_Callback(u"CallBack=memory://123;UserHandler=memory://456"), u"");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Config.Get_Event_Callback()), 123u);
    EXPECT_EQ(Config.Get_Event_UserHandle(), 456u);
    // "UserHandle" is accepted beside "UserHandler". A part that is not given keeps its value, so
    // the callback is still 123.
    EXPECT_EQ(Config.Set_Event_Callback(u"UserHandle=memory://9"), u"");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Config.Get_Event_Callback()), 123u);
    EXPECT_EQ(Config.Get_Event_UserHandle(), 9u);
    // A refused value leaves the registration as it was.
    EXPECT_EQ(Config.Set_Event_Callback(u"UserHandler=memory://5;Foo=1;CallBack=memory://1"),
              u"Problem during Event_CallBackFunction value parsing");
    EXPECT_EQ(Config.Get_Event_UserHandle(), 9u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Config.Get_Event_Callback()), 123u);
    // An empty value is no error: it removes the callback and the handle together.
    EXPECT_EQ(Config.Set_Event_Callback(u""), u"");
    EXPECT_EQ(Config.Get_Event_Callback(), nullptr);
    EXPECT_EQ(Config.Get_Event_UserHandle(), 0u);
}

TEST(GlobalConfig, OptionFileReadsOnlyBoundedRegularFiles) {
    const Temp_File file("caf\xC3\xA9\n");
    // The content is decoded from UTF-8, and the line feed at the end is kept.
    EXPECT_EQ(orbicle::Read_Option_File(W(file.Path)), u"caf\u00E9\n");
    // A path that cannot be read and one that is a directory both give empty text, just as an
    // empty file would.
    EXPECT_EQ(orbicle::Read_Option_File(u"/nonexistent/option.txt"), u"");
    EXPECT_EQ(orbicle::Read_Option_File(u"/tmp"), u"");
    // A FIFO without a writer is refused at once instead of blocking.
    const std::string fifo = file.Path + ".fifo";
    // An ASSERT, since without the FIFO the next check would only test a missing file again.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(orbicle::Read_Option_File(W(fifo)), u"");
    unlink(fifo.c_str());

    // A larger file gives its first 4 MiB, cut before a character split by the limit.
    std::string large(orbicle::Option_File_Max_Size - 1, 'a');
    large += "\xC3\xA9tail";
    const Temp_File big(large);
    const WideString text = orbicle::Read_Option_File(W(big.Path));
    EXPECT_EQ(text.size(), orbicle::Option_File_Max_Size - 1);
    EXPECT_EQ(text.back(), u'a');
}

// All threads ask for the same table and codec right after the reset, so the first load of each
// happens under contention.
TEST(GlobalConfig, ConcurrentFirstUseLoadsOnce) {
    Global_Config config;
    config.Reset_To_Defaults();
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<WideString> answers(8);
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&config, &answers, i] {
            WideString answer = config.Get_Field_Info(StreamKind::Audio, 18, InfoColumn::Name);
            // A different term in each thread, so that new terms are looked up and remembered at
            // the same time.
            answer += config.Translate(u"Term_" + vosk::Make_WideString_Int64u(i));
            answer += config.Get_Codec_Info_By_Container(StreamKind::Audio, Global_Config::Container_Riff, u"1", 1);
            answers[i] = answer;
        });
    // The answers may be read only after every thread has been joined.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], u"FormatTerm_" + vosk::Make_WideString_Int64u(i) + u"PCM");
    // The table holds its 285 rows once, not once for each thread that asked first.
    EXPECT_EQ(config.Get_Field_Definitions(StreamKind::Audio)->size(), 285u);
}

} // namespace global_config_test
