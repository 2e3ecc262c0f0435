/*
 * Drives one analysis object's settings through the text call Set_Option and through typed setters
 * and getters, and checks that both routes see the same stored state. Set_Option takes a key and a
 * value and answers with text: empty when a plain setting was taken, the stored value for a "_get"
 * key, or a sentence saying why the value was refused. After a refusal the tests often read the
 * setting again, since what is kept differs from option to option. Each test builds its own
 * Analysis_Config, but some values come from the process-wide Global_Config, so a test that
 * changes that one has to put it back.
 */
#include "config/Analysis_Config.h"

#include "config/Global_Config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace analysis_config_test {

using orbicle::Analysis_Config;
using orbicle::Display_Captions_Mode;
using orbicle::Global_Config;
using vosk::WideString;

namespace {

// Whole answer for a key that Set_Option does not take. It is compared as text, so a change of
// wording there has to be repeated here.
const char16_t Option_Not_Known[] = u"Option not known";

// Sets a global setting for the length of a test and puts the old value back.
class Global_Parse_Speed {
public:
    // Old is initialised before the constructor body runs, so the previous speed is read before
    // the new one overwrites it. The destructor writes it back at the end of the scope, which
    // keeps one test's speed out of the next.
    explicit Global_Parse_Speed(float speed) : Old(Global().Get_ParseSpeed()) { Global().Set_ParseSpeed(speed); }
    ~Global_Parse_Speed() { Global().Set_ParseSpeed(Old); }

    // Hands out the one shared object, so a change made through the reference is seen by every
    // later reader in the process. Reset_To_Defaults(false) runs on each call, before the
    // reference is returned. A test that makes several changes in a row takes the reference once
    // and keeps it, as TryToFixFallsBackOnTheGlobalFlag does.
    static Global_Config& Global() {
        Global_Config::Instance().Reset_To_Defaults(false);
        return Global_Config::Instance();
    }

private:
    float Old;
};

} // namespace

// Several later tests lean on these defaults: a test that switches a flag off proves something
// because the flag starts on here.
TEST(AnalysisConfig, NewObjectHasTheDefaults) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"file_isseekable_get", u""), u"1");
    EXPECT_EQ(config.Set_Option(u"file_issub_get", u""), u"0");
    // The delay is printed with three decimals, so 10 reads back as "10.000".
    EXPECT_EQ(config.Set_Option(u"file_growingfile_delay_get", u""), u"10.000");
    EXPECT_EQ(config.Set_Option(u"file_buffer_read_size_get", u""), u"67108864");
    // Same setting as the line above, by getter: 64 * 1024 * 1024 = 67108864.
    EXPECT_EQ(config.Get_File_Buffer_Read_Size(), 64U * 1024 * 1024);
    // 255 means that no choice was given. It lies outside the two real answers, 0 and 1, and an
    // empty option value brings it back.
    EXPECT_EQ(config.Get_File_DefaultTimeCodeDropFrame(), 255);
    // No_Value marks a number that was not set, so that 0 stays usable as a real timestamp or
    // stream id.
    EXPECT_EQ(config.Get_File_Demux_FirstDts(), Analysis_Config::No_Value);
    EXPECT_EQ(config.Get_File_SubFile_StreamID(), Analysis_Config::No_Value);
    EXPECT_TRUE(config.Get_File_MergeBitRateInfo());
    EXPECT_TRUE(config.Get_File_ChannelLayout());
    EXPECT_TRUE(config.Get_File_MpegTs_StreamTypeTrust());
    EXPECT_FALSE(config.Get_File_DvDif_Analysis());
    EXPECT_EQ(config.Get_File_Hash(), 0U);
    EXPECT_EQ(config.Get_File_DisplayCaptions(), Display_Captions_Mode::Command);
    EXPECT_EQ(config.File_Current_End_Offset, Analysis_Config::No_Value);
    EXPECT_EQ(config.Read_Buffer_Size_Wanted, 65536U);
    EXPECT_EQ(config.Get_File_ProbeCaption(), u"");
    // With no callback registered the text is still complete and shows both addresses as 0, rather
    // than being empty.
    EXPECT_EQ(config.Get_Event_Callback_Text(), u"CallBack=memory://0;UserHandler=memory://0");
}

// The global speed is set before the object is built, so the expectation holds whether the object
// copies it when built or looks it up when read. The text form has one decimal: "1.0".
TEST(AnalysisConfig, ParseSpeedComesFromTheGlobalOne) {
    Global_Parse_Speed global(1.0F);
    Analysis_Config config;
    EXPECT_EQ(config.Get_File_ParseSpeed(), 1.0F);
    EXPECT_EQ(config.Set_Option(u"file_parsespeed_get", u""), u"1.0");
}

// The second argument of Set_File_ParseSpeed makes the speed a soft one, which gives way to a
// speed set by option. All speeds used here are exact in binary, so plain equality is enough.
TEST(AnalysisConfig, SoftParseSpeedKeepsAGivenOne) {
    Analysis_Config given;
    EXPECT_EQ(given.Set_Option(u"file_parsespeed", u"1"), u"");
    // The option already gave 1, so the soft 0.5 is dropped without any sign to the caller.
    given.Set_File_ParseSpeed(0.5F, true);
    EXPECT_EQ(given.Get_File_ParseSpeed(), 1.0F);

    Analysis_Config not_given;
    not_given.Set_File_ParseSpeed(0.25F, true);
    EXPECT_EQ(not_given.Get_File_ParseSpeed(), 0.25F);
    // A soft speed does not count as given: the next soft one replaces it.
    not_given.Set_File_ParseSpeed(0.75F, true);
    EXPECT_EQ(not_given.Get_File_ParseSpeed(), 0.75F);
}

// MD5 is bit 0 (0x01) of the hash mask and SHA-256 is 0x08. Once the flag is on, bit 0 outlives a
// list or a mask that lacks it.
TEST(AnalysisConfig, Md5FlagOwnsHashBitZero) {
    Analysis_Config config;
    config.Set_Option(u"file_md5", u"1");
    config.Set_Option(u"file_hash", u"SHA-256");
    // The list names SHA-256 alone, giving 0x08; the flag adds 0x01, which makes 0x09.
    EXPECT_EQ(config.Get_File_Hash(), 0x09U);
    config.Set_Option(u"file_md5", u"0");
    // Switching the flag off clears bit 0 and leaves the rest of the mask as it was: 0x09 becomes
    // 0x08.
    EXPECT_EQ(config.Get_File_Hash(), 0x08U);
    config.Set_File_Md5(true);
    config.Set_File_Hash(0x04);
    // The typed setters keep the same rule: mask 0x04 replaces the old 0x08, and the flag adds
    // 0x01 for 0x05.
    EXPECT_EQ(config.Get_File_Hash(), 0x05U);
}

TEST(AnalysisConfig, HashNamesUnknownOnesAndStoresTheKnown) {
    Analysis_Config config;
    // An unknown name does not make the call fail as a whole: md5 and SHA-256 are stored, and the
    // answer lists just the names left over. A caller that treats any answer as "nothing changed"
    // would be wrong here.
    EXPECT_EQ(config.Set_Option(u"file_hash", u"md5,SHA-256,crc32"),
              u"crc32 hash functions are unknown or disabled due to compilation options");
    EXPECT_EQ(config.Get_File_Hash(), 0x09U);
    // Names come back in one fixed spelling, whatever case they were given in: "md5" reads back as
    // "MD5".
    EXPECT_EQ(config.Set_Option(u"file_hash_get", u""), u"MD5,SHA-256");
    // A new list replaces the old one. The bits of SHA-1 and SHA-512 together make 0x22, with
    // nothing left of the former 0x09; bit 0 goes too, since here it came from a list and not from
    // file_md5. Several unknown names are joined with commas in the answer.
    EXPECT_EQ(config.Set_Option(u"file_hash", u"sha-1,Sha-512,x,y"),
              u"x,y hash functions are unknown or disabled due to compilation options");
    EXPECT_EQ(config.Get_File_Hash(), 0x22U);
    // An empty list is valid and clears every hash.
    EXPECT_EQ(config.Set_Option(u"file_hash", u""), u"");
    EXPECT_EQ(config.Get_File_Hash(), 0U);
}

TEST(AnalysisConfig, KeysAreLowerCasedUpToTheirFirstEqualsSign) {
    Analysis_Config config;
    // The mixed-case key is found, and the empty value switches the flag off, which shows because
    // it is on by default.
    EXPECT_EQ(config.Set_Option(u"File_IsSeekable", u""), u"");
    EXPECT_FALSE(config.Get_File_IsSeekable());
    // The equals sign does not split the text into key and value. The whole text is taken as the
    // key, and no option has that name.
    EXPECT_EQ(config.Set_Option(u"file_isseekable=1", u""), Option_Not_Known);
    EXPECT_EQ(config.Set_Option(u"file_nosuchoption", u"1"), Option_Not_Known);
    // The "file_" prefix is part of the key: "file_parsespeed" is known, the bare name is not.
    EXPECT_EQ(config.Set_Option(u"parsespeed", u"1"), Option_Not_Known);
}

// The record holds what the caller said, not what was accepted. An unknown key and the refused
// value "2" are both kept, and keys keep their upper-case letters.
TEST(AnalysisConfig, GivenOptionsRecordEveryCallAsSpelled) {
    Analysis_Config config;
    config.Set_Option(u"File_DvDif_Analysis", u"1");
    config.Set_Option(u"file_unknown", u"a");
    config.Set_Option(u"file_defaulttimecodedropframe", u"2");
    config.Set_Option(u"File_DvDif_Analysis", u"0");
    vosk::WideStringTable given = config.Get_Given_Options();
    // Four calls leave three entries, because the repeated key overwrites its value instead of
    // adding a row.
    ASSERT_EQ(given.size(), 3U);
    // Column 0 is the key and column 1 the value, so this reads the later "0" and not the first
    // "1".
    EXPECT_EQ(given.Get_Value_By_Key(u"File_DvDif_Analysis", 1), u"0");
    EXPECT_EQ(given.Get_Value_By_Key(u"file_unknown", 1), u"a");
    EXPECT_EQ(given.Get_Value_By_Key(u"file_defaulttimecodedropframe", 1), u"2");
}

// Every flag key that has a "_get" twin: the flag rule on the way in, "1" or "0" on the way out.
TEST(AnalysisConfig, FlagKeysFollowTheFlagRule) {
    // A key belongs in this list if an empty value and exactly "0" switch it off and other text
    // switches it on. Options that read a number, and file_channellayout, follow other rules and
    // are tested on their own.
    const char16_t* keys[] = {
        u"file_isseekable",
        u"file_issub",
        u"file_isdetectingduration",
        u"file_isreferenced",
        u"file_testcontinuousfilenames",
        u"file_testdirectory",
        u"file_keepinfo",
        u"file_stopafterfilled",
        u"file_stopsubstreamafterfilled",
        u"file_audio_mergemonostreams",
        u"file_demux_interleave",
        u"file_id_onlyroot",
        u"file_mpegts_forcemenu",
        u"file_mpegts_stream_type_trust",
        u"file_mpegts_atsc_transport_stream_id_trust",
        u"file_mpegts_realtime",
        u"file_mxf_timecodefrommaterialpackage",
        u"file_mxf_parseindex",
        u"file_bdmv_parsetargetedfile",
        u"file_dvdif_disableaudioifisincontainer",
        u"file_dvdif_ignoretransmittingflags",
        u"file_dvdif_analysis",
        u"file_ac3_ignorecrc",
    };
    for (const char16_t* key : keys) {
        SCOPED_TRACE(WideString(key).Encode_Utf8());
        // A new object for each key keeps one flag from hiding a fault in another, for instance if
        // two keys wrote to the same place.
        Analysis_Config config;
        WideString get = WideString(key) + u"_get";
        // The four values go on, off, on, off. Each step has to change the state left by the one
        // before, so a setter that does nothing cannot pass whatever the default is.
        EXPECT_EQ(config.Set_Option(key, u"yes"), u"");
        EXPECT_EQ(config.Set_Option(get, u""), u"1");
        EXPECT_EQ(config.Set_Option(key, u"0"), u"");
        EXPECT_EQ(config.Set_Option(get, u""), u"0");
        // The value is compared as text and not read as a number, so "00" is not "0" and switches
        // the flag on.
        EXPECT_EQ(config.Set_Option(key, u"00"), u"");
        EXPECT_EQ(config.Set_Option(get, u""), u"1");
        EXPECT_EQ(config.Set_Option(key, u""), u"");
        EXPECT_EQ(config.Set_Option(get, u""), u"0");
    }
}

// The two neighbouring DV flags are read as well, to show that switching one on does not spill
// into the others.
TEST(AnalysisConfig, DvAnalysisSwitchesOn) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"File_DvDif_Analysis", u"1"), u"");
    EXPECT_TRUE(config.Get_File_DvDif_Analysis());
    EXPECT_FALSE(config.Get_File_DvDif_IgnoreTransmittingFlags());
    EXPECT_FALSE(config.Get_File_DvDif_DisableAudioIfIsInContainer());
}

TEST(AnalysisConfig, NumberFlagsReadARoundedInteger) {
    // These two options read the value as a number and round it: "0.6" becomes 1 and is on, "0.4"
    // becomes 0 and is off. Text without a number counts as 0, so "abc" is off here although it
    // would switch on a flag of the table above.
    struct Case {
        const char16_t* Value;
        bool On;
    } cases[] = {{u"1", true}, {u"0", false}, {u"0.6", true}, {u"0.4", false}, {u"abc", false}, {u"", false}};
    for (const Case& c : cases) {
        Analysis_Config config;
        config.Set_Option(u"file_nextpacket", c.Value);
        config.Set_Option(u"file_demux_unpacketize", c.Value);
        EXPECT_EQ(config.Get_File_NextPacket(), c.On) << WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(config.Get_File_Demux_Unpacketize(), c.On) << WideString(c.Value).Encode_Utf8();
    }
}

TEST(AnalysisConfig, DefaultFrameRateForms) {
    // A fraction is divided, and a zero denominator leaves the numerator, so "25/0" gives 25. The
    // short forms "29.97" and "59.94" are replaced by 30/1.001 and 60/1.001, but "23.976" stays as
    // written: 24/1.001 would be about 23.976024, which EXPECT_DOUBLE_EQ tells apart. Text without
    // a number gives 0.
    struct Case {
        const char16_t* Value;
        double Rate;
    } cases[] = {
        {u"30000/1001", 30000.0 / 1001},
        {u"29.97", 30 / 1.001},
        {u"59.94", 60 / 1.001},
        {u"23.976", 23.976},
        {u"25", 25.0},
        {u"25/0", 25.0},
        {u"30.0", 30.0},
        {u"abc", 0.0},
    };
    for (const Case& c : cases) {
        Analysis_Config config;
        // The answer is empty even for "abc", so a caller learns of unreadable text just from the
        // rate of 0.
        EXPECT_EQ(config.Set_Option(u"file_defaultframerate", c.Value), u"");
        EXPECT_DOUBLE_EQ(config.Get_File_DefaultFrameRate(), c.Rate) << WideString(c.Value).Encode_Utf8();
        // No demux rate is set in this test, so the demux rate has to follow the default frame
        // rate.
        EXPECT_DOUBLE_EQ(config.Get_File_Demux_Rate(), c.Rate) << WideString(c.Value).Encode_Utf8();
    }
}

TEST(AnalysisConfig, FirstDtsTakesNanosecondsOrAClock) {
    // A colon in the value selects the clock form; without one the number is taken as nanoseconds.
    // Fields are filled from the hours down, so "1:2" is 1 hour 2 minutes: 3720 s, or
    // 3720000000000 ns. Decimals past the ninth are cut and not rounded, so 2.123456789999 s ends
    // in 789. Empty fields count as 0, which makes ":" the time 0.
    struct Case {
        const char16_t* Value;
        std::uint64_t Nanoseconds;
    } cases[] = {
        {u"00:00:01.5", 1500000000ULL},         {u"1:2", 3720000000000ULL}, {u"1000", 1000ULL},
        {u"0:0:2.123456789999", 2123456789ULL}, {u"0:1:0", 60000000000ULL}, {u":", 0ULL},
    };
    for (const Case& c : cases) {
        Analysis_Config config;
        EXPECT_EQ(config.Set_Option(u"file_demux_firstdts", c.Value), u"");
        EXPECT_EQ(config.Get_File_Demux_FirstDts(), c.Nanoseconds) << WideString(c.Value).Encode_Utf8();
    }
}

TEST(AnalysisConfig, DropFrameTakesEmptyZeroOrOneOnly) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"file_defaulttimecodedropframe", u"1"), u"");
    EXPECT_EQ(config.Get_File_DefaultTimeCodeDropFrame(), 1);
    EXPECT_EQ(config.Set_Option(u"file_defaulttimecodedropframe", u"2"),
              u"File_DefaultTimeCodeDropFrame value must be empty, 0 or 1");
    // The refused "2" must leave the earlier 1 in place.
    EXPECT_EQ(config.Get_File_DefaultTimeCodeDropFrame(), 1);
    EXPECT_EQ(config.Set_Option(u"file_defaulttimecodedropframe", u"0"), u"");
    EXPECT_EQ(config.Get_File_DefaultTimeCodeDropFrame(), 0);
    EXPECT_EQ(config.Set_Option(u"file_defaulttimecodedropframe", u""), u"");
    // Empty is a real value for this option: it takes the choice back and restores 255.
    EXPECT_EQ(config.Get_File_DefaultTimeCodeDropFrame(), 255);
}

// The getter gives true for "field" and false for "event", so the test starts with "FIELD" and
// reads again after the refused "frame" to see that true is kept.
TEST(AnalysisConfig, InitDataIsEventOrFieldInAnyCase) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"file_demux_initdata", u"FIELD"), u"");
    EXPECT_TRUE(config.Get_File_Demux_InitData());
    EXPECT_EQ(config.Set_Option(u"file_demux_initdata", u"frame"), u"Invalid value");
    EXPECT_TRUE(config.Get_File_Demux_InitData());
    EXPECT_EQ(config.Set_Option(u"file_demux_initdata", u"Event"), u"");
    EXPECT_FALSE(config.Get_File_Demux_InitData());
}

// One setting with three modes, reached by its own key and by three older-style flag keys that
// write to the same place. The last call wins, whichever key it used.
TEST(AnalysisConfig, DisplayCaptionsAndItsAliases) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"file_displaycaptions", u"Stream"), u"");
    EXPECT_EQ(config.Set_Option(u"file_displaycaptions_get", u""), u"Stream");
    // Mode names depend on case: "Content" is one of the modes, but "content" is refused and
    // leaves Stream in place.
    EXPECT_EQ(config.Set_Option(u"file_displaycaptions", u"content"), u"Unknown value");
    EXPECT_EQ(config.Get_File_DisplayCaptions(), Display_Captions_Mode::Stream);
    // This alias picks between two modes: "0" gives Command and "1" gives Content. Stream cannot
    // be the result of either call.
    EXPECT_EQ(config.Set_Option(u"file_commandonlymeansempty", u"0"), u"");
    EXPECT_EQ(config.Set_Option(u"file_displaycaptions_get", u""), u"Command");
    EXPECT_EQ(config.Set_Option(u"file_commandonlymeansempty", u"1"), u"");
    EXPECT_EQ(config.Set_Option(u"file_displaycaptions_get", u""), u"Content");
    // An empty value is not "0".
    EXPECT_EQ(config.Set_Option(u"file_eia608_displayemptystream", u""), u"");
    EXPECT_EQ(config.Get_File_DisplayCaptions(), Display_Captions_Mode::Stream);
    // The EIA-608 and EIA-708 keys share the one setting, so "0" for the second undoes what the
    // first had set.
    EXPECT_EQ(config.Set_Option(u"file_eia708_displayemptystream", u"0"), u"");
    EXPECT_EQ(config.Get_File_DisplayCaptions(), Display_Captions_Mode::Command);
}

// An option's name and value can come joined in the value, or the name can stand in the key. Names
// are found in any case.
TEST(AnalysisConfig, UrlReaderOptions) {
    Analysis_Config config;
    // The first "," or ";" ends the name and the rest is kept whole, so the later ";" stays in the
    // value "Agent;1".
    EXPECT_EQ(config.Set_Option(u"file_curl", u"UserAgent,Agent;1"), u"");
    EXPECT_EQ(config.Get_File_Curl_Option(u"useragent"), u"Agent;1");
    EXPECT_EQ(config.Set_Option(u"file_curl", u"Proxy;p1"), u"");
    // For this "_get" key the value is not ignored: it names the option to read.
    EXPECT_EQ(config.Set_Option(u"file_curl_get", u"PROXY"), u"p1");
    EXPECT_EQ(config.Set_Option(u"File_Curl,Proxy", u"p2"), u"");
    EXPECT_EQ(config.Get_File_Curl_Option(u"Proxy"), u"p2");
    // The name is already in the key, so the value is not split again and "a,b" keeps its comma.
    EXPECT_EQ(config.Set_Option(u"file_curl;HttpHeader", u"a,b"), u"");
    EXPECT_EQ(config.Get_File_Curl_Option(u"httpheader"), u"a,b");
    // Neither "," nor ";": nothing is stored.
    EXPECT_EQ(config.Set_Option(u"file_curl", u"Referer"), u"");
    EXPECT_EQ(config.Get_File_Curl_Option(u"referer"), u"");
    // A name that was never set reads as empty, just like one set to an empty value; no error
    // tells them apart.
    EXPECT_EQ(config.Set_Option(u"file_curl_get", u"nothing"), u"");
}

// 123 and 456 are not addresses of real objects, so the test reads the registration back as text
// and does nothing that would send an event.
TEST(AnalysisConfig, EventCallbackRegistration) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"File_Event_CallBackFunction", u"CallBack=memory://123;UserHandler=memory://456"),
              u"");
    EXPECT_TRUE(config.Has_Event_Callback());
    EXPECT_EQ(config.Get_Event_Callback_Text(), u"CallBack=memory://123;UserHandler=memory://456");
    // Text without the expected fields is refused with a message, whereas empty text is valid and
    // takes the registration away.
    EXPECT_EQ(config.Set_Option(u"file_event_callbackfunction", u"Foo=1"),
              u"Problem during Event_CallBackFunction value parsing");
    EXPECT_EQ(config.Set_Option(u"file_event_callbackfunction", u""), u"");
    EXPECT_FALSE(config.Has_Event_Callback());
}

// Settings come in as names and are stored as small numbers. The key is given in Base64 and stored
// as raw bytes.
TEST(AnalysisConfig, DecryptionSettings) {
    Analysis_Config config;
    config.Set_Option(u"file_encryption_format", u"AES");
    config.Set_Option(u"file_encryption_key", u"AAECAwQFBgcICQoLDA0ODw==");
    config.Set_Option(u"file_encryption_method", u"Segment");
    // The mode can be set with this key or with file_encryption_mode, used further down; both
    // write the same setting.
    config.Set_Option(u"file_encryption_modeofoperation", u"CBC");
    config.Set_Option(u"file_encryption_padding", u"PKCS7");
    // This phrase is kept as it stands instead of being decoded, so readers of the vector have to
    // expect either the phrase or raw bytes.
    config.Set_Option(u"file_encryption_initializationvector", u"Sequence number");
    EXPECT_EQ(config.Get_File_Encryption_Format(), 1U);
    std::string key = config.Get_File_Encryption_Key();
    // The size is asserted before the loop; the bytes must then count up from 0 to 15, which shows
    // both the decoding and the order.
    ASSERT_EQ(key.size(), 16U);
    for (std::size_t i = 0; i < key.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(key[i]), i);
    EXPECT_EQ(config.Get_File_Encryption_Method(), 1U);
    EXPECT_EQ(config.Get_File_Encryption_Mode(), 1U);
    EXPECT_EQ(config.Get_File_Encryption_Padding(), 1U);
    EXPECT_EQ(config.Get_File_Encryption_InitializationVector(), "Sequence number");

    // Names depend on case. Unlike the caption modes, an unknown format does not keep the old one
    // but falls back to 0, so a misspelt name drops the earlier setting.
    config.Set_Option(u"file_encryption_format", u"aes");
    config.Set_Option(u"file_encryption_mode", u"CTR");
    // Other text is decoded as Base64: these four characters become the two bytes 1 and 2.
    config.Set_Option(u"file_encryption_initializationvector", u"AQI=");
    EXPECT_EQ(config.Get_File_Encryption_Format(), 0U);
    EXPECT_EQ(config.Get_File_Encryption_Mode(), 0U);
    EXPECT_EQ(config.Get_File_Encryption_InitializationVector(), std::string("\x01\x02"));
}

// Goes through options with value forms of their own, mostly by writing text and reading it back,
// which fixes the number of decimals each "_get" prints.
TEST(AnalysisConfig, ValueForms) {
    Analysis_Config config;
    // The value is not a plain flag: "2018" selects the channel layout and "1" turns it off. The
    // default is on, so the second call is the one that shows a change.
    EXPECT_EQ(config.Set_Option(u"file_channellayout", u"2018"), u"");
    EXPECT_TRUE(config.Get_File_ChannelLayout());
    EXPECT_EQ(config.Set_Option(u"file_channellayout", u"1"), u"");
    EXPECT_FALSE(config.Get_File_ChannelLayout());

    config.Set_Option(u"file_subfile_streamid_set", u"5");
    EXPECT_EQ(config.Get_File_SubFile_StreamID(), 5U);
    // Empty text unsets the id and does not give 0, which would be a real id.
    config.Set_Option(u"file_subfile_streamid_set", u"");
    EXPECT_EQ(config.Get_File_SubFile_StreamID(), Analysis_Config::No_Value);

    // The count is signed: -3 must come back as -3 and not as a huge unsigned number.
    config.Set_Option(u"file_macroblocks_parse", u"-3");
    EXPECT_EQ(config.Set_Option(u"file_macroblocks_parse_get", u""), u"-3");
    // Printed with nine decimals, while the growing-file delay below has three.
    config.Set_Option(u"file_timetolive", u"1.5");
    EXPECT_EQ(config.Set_Option(u"file_timetolive_get", u""), u"1.500000000");
    config.Set_Option(u"file_growingfile_delay", u"2.25");
    EXPECT_EQ(config.Set_Option(u"file_growingfile_delay_get", u""), u"2.250");
    config.Set_Option(u"file_growingfile_force", u"0.5");
    EXPECT_TRUE(config.Get_File_GrowingFile_Force());
    config.Set_Option(u"file_buffer_read_size", u"1048576");
    EXPECT_EQ(config.Set_Option(u"file_buffer_read_size_get", u""), u"1048576");
    config.Set_Option(u"file_sequencefileskipframes", u"12");
    EXPECT_EQ(config.Get_File_SequenceFilesSkipFrames(), 12U);
    // The time code is stored as text, so the ";" before the frames is kept.
    config.Set_Option(u"file_defaulttimecode", u"01:00:00;00");
    EXPECT_EQ(config.Get_File_DefaultTimeCode(), "01:00:00;00");
    config.Set_Option(u"file_forceparser", u"DvDif");
    EXPECT_EQ(config.Set_Option(u"file_forceparser_get", u""), u"DvDif");
    config.Set_Option(u"file_filename", u"tape.dv");
    EXPECT_EQ(config.Set_Option(u"file_filename_get", u""), u"tape.dv");

    std::uint64_t hint = 0;
    // The option takes an address written as a number. Going through uintptr_t keeps all bits of
    // the pointer, and the same pointer and the same text must come back.
    WideString address = WideString().Format_Int64u(reinterpret_cast<std::uintptr_t>(&hint));
    config.Set_Option(u"file_buffer_size_hint_pointer", address);
    EXPECT_EQ(config.Get_File_Buffer_Size_Hint_Pointer(), &hint);
    EXPECT_EQ(config.Set_Option(u"file_buffer_size_hint_pointer_get", u""), address);

    EXPECT_EQ(config.Set_Option(u"file_expandsubs", u"1"), u"");
    EXPECT_TRUE(config.Get_File_ExpandSubs());
    EXPECT_EQ(config.Set_Option(u"file_expandsubs", u"0"), u"");
    EXPECT_FALSE(config.Get_File_ExpandSubs());

    EXPECT_FALSE(config.Is_Terminate_Requested());
    // The key alone makes the request. The empty value does not mean "off" here, as it does for
    // the flag keys.
    EXPECT_EQ(config.Set_Option(u"file_requestterminate", u""), u"");
    EXPECT_TRUE(config.Is_Terminate_Requested());
}

// These expectations hold for a build without the two features. The keys are still known, so the
// answer names the missing feature and is not the one for an unknown key, and a "_get" key gives
// the same sentence.
TEST(AnalysisConfig, FeaturesNotBuiltInSaySo) {
    Analysis_Config config;
    for (const char16_t* key : {u"file_ibi", u"file_ibi_create", u"file_ibi_useibiinfoifavailable"})
        EXPECT_EQ(config.Set_Option(key, u"1"), u"IBI support is disabled due to compilation options");
    for (const char16_t* key : {u"file_mmsh_describe_only", u"file_mmsh_describe_only_get"})
        EXPECT_EQ(config.Set_Option(key, u"1"), u"Libmms support is disabled due to compilation options");
}

TEST(AnalysisConfig, TryToFixFallsBackOnTheGlobalFlag) {
    // The reference is taken once and kept, so Global() does not run again between the changes
    // below.
    Global_Config& global = Global_Parse_Speed::Global();
    bool old = global.Get_TryToFix();
    Analysis_Config config;
    // The object was built before these changes and still follows both of them, so the global flag
    // is looked up at each reading and not copied at construction.
    global.Set_TryToFix(false);
    EXPECT_FALSE(config.Get_File_TryToFix());
    global.Set_TryToFix(true);
    EXPECT_TRUE(config.Get_File_TryToFix());
    global.Set_TryToFix(false);
    // With the global flag off, the object's own flag is enough to switch fixing on.
    config.Set_Option(u"file_trytofix", u"1");
    EXPECT_TRUE(config.Get_File_TryToFix());
    // Put back by hand. The checks above use EXPECT and not ASSERT, because an ASSERT that failed
    // would leave the test before this line.
    global.Set_TryToFix(old);
}
TEST(AnalysisConfig, StreamFilterByIdOrAudio) {
    Analysis_Config config;
    // Without a filter any id passes; 17 is a sample that must be turned down once a filter is
    // set.
    EXPECT_TRUE(config.Is_Stream_Id_Selected(17));
    EXPECT_FALSE(config.Has_Stream_Filter());
    EXPECT_EQ(config.Set_Option(u"file_filter", u"70000"), u"");
    EXPECT_TRUE(config.Has_Stream_Filter());
    // Ids are kept in 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
    EXPECT_TRUE(config.Is_Stream_Id_Selected(4464));
    EXPECT_FALSE(config.Is_Stream_Id_Selected(17));
    EXPECT_TRUE(config.Take_Filter_Changed());
    // Taking the change mark also clears it, so a caller sees each change once and must act on the
    // first true.
    EXPECT_FALSE(config.Take_Filter_Changed());
    EXPECT_FALSE(config.Get_File_Filter_Audio());
    EXPECT_EQ(config.Set_Option(u"file_filter", u"AUDIO"), u"");
    EXPECT_TRUE(config.Get_File_Filter_Audio());
    EXPECT_EQ(config.Set_Option(u"file_filter_get", u""), u"");
}

TEST(AnalysisConfig, DuplicateAnswersTargetsAndEndsSeeking) {
    Analysis_Config config;
    // The ";" separates two targets, and the answer gives their indexes in the order they were
    // listed.
    EXPECT_EQ(config.Set_Option(u"file_duplicate", u"memory:1;file:out.ts"), u"0;1");
    // Asking for a duplicate switches seeking off as a side effect; it is on in a new object.
    EXPECT_FALSE(config.Get_File_IsSeekable());
    EXPECT_TRUE(config.Has_Duplicate_Request(0));
    // One call makes one request, however many targets it lists. The request keeps the whole text,
    // so its index is not a target index: "file:out.ts" is target 1 of request 0.
    EXPECT_FALSE(config.Has_Duplicate_Request(1));
    EXPECT_EQ(config.Get_Duplicate_Request(0), u"memory:1;file:out.ts");
    EXPECT_EQ(config.Find_Duplicate_Target(u"file:out.ts"), 1U);
    EXPECT_EQ(config.Set_Option(u"file_duplicate_get", u""), u"1");
}

// Shows that the option reaches the caption parser and passes on its refusal. A share above 100 %
// is malformed, and the earlier text survives.
TEST(AnalysisConfig, ProbeCaptionKeepsItsRulesOnAMalformedValue) {
    Analysis_Config config;
    EXPECT_EQ(config.Set_Option(u"file_probecaption", u"mxf+1M"), u"");
    EXPECT_EQ(config.Set_Option(u"file_probecaption", u"101%"), u"File_ProbeCaption option malformed");
    EXPECT_EQ(config.Set_Option(u"file_probecaption_get", u""), u"mxf+1M");
}

} // namespace analysis_config_test
