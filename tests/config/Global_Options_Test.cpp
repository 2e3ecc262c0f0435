#include "config/Global_Config.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace global_options_test {

using orbicle::Global_Config;
using vosk::WideString;

namespace {

WideString W(const std::string& utf8) {
    WideString text;
    text.Decode_Utf8(utf8);
    return text;
}

std::vector<WideString> Split(const WideString& text, const WideString& separator) {
    std::vector<WideString> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t found = text.find(separator, start);
        parts.push_back(text.substr(start, found - start));
        if (found == WideString::npos) return parts;
        start = found + separator.size();
    }
}

class GlobalOptions : public ::testing::Test {
protected:
    void SetUp() override { Config.Reset_To_Defaults(); }
    WideString Set(const WideString& key, const WideString& value = {}) { return Config.Set_Option(key, value); }
    WideString Get(const WideString& key) { return Config.Set_Option(key, {}); }
    Global_Config Config;
};

} // namespace

TEST_F(GlobalOptions, KeysAreCaseInsensitiveUpToTheEqualsSign) {
    for (const char16_t* key : {u"complete", u"Complete", u"COMPLETE"}) {
        EXPECT_EQ(Set(u"complete", u"0"), u"");
        EXPECT_EQ(Set(key, u"1"), u"");
        EXPECT_EQ(Get(u"Complete_Get"), u"1");
    }
    EXPECT_EQ(Set(u"complete=1"), u"Option not known");
    EXPECT_EQ(Set(u"complete", u"0"), u"");
    EXPECT_EQ(Get(u"complete_get"), u"");
}

TEST_F(GlobalOptions, UnknownKeysChangeNothing) {
    EXPECT_EQ(Set(u"no_such_option", u"1"), u"Option not known");
    EXPECT_EQ(Get(u"parsespeed_gett"), u"Option not known");
    // Keys without a "_get" partner.
    EXPECT_EQ(Get(u"charset_config_get"), u"Option not known");
    EXPECT_EQ(Get(u"conformance_limit_get"), u"Option not known");
    EXPECT_EQ(Set(u"", u"1"), u"");
    EXPECT_EQ(Get(u"parsespeed_get"), u"0.500");
    EXPECT_EQ(Config.Get_LineSeparator(), u"\r\n");
}

TEST_F(GlobalOptions, NumbersAreReadLeniently) {
    EXPECT_EQ(Set(u"ParseSpeed", u"abc"), u"");
    EXPECT_EQ(Get(u"parsespeed_get"), u"0.000");
    EXPECT_EQ(Set(u"ParseSpeed", u"1"), u"");
    EXPECT_EQ(Get(u"ParseSpeed_Get"), u"1.000");
    EXPECT_EQ(Config.Get_ParseSpeed(), 1.0F);

    EXPECT_EQ(Set(u"timeout", u""), u"");
    EXPECT_EQ(Get(u"timeout_get"), u"18446744073709551615");
    EXPECT_EQ(Set(u"timeout", u"30"), u"");
    EXPECT_EQ(Config.Get_TimeOut(), 30);

    EXPECT_EQ(Set(u"formatdetection_maximumoffset", u"-1"), u"");
    EXPECT_EQ(Get(u"formatdetection_maximumoffset_get"), u"-1");
    EXPECT_EQ(Set(u"formatdetection_maximumoffset", u"1000"), u"");
    EXPECT_EQ(Get(u"formatdetection_maximumoffset_get"), u"1000");

    EXPECT_EQ(Get(u"mpegts_maximumoffset_get"), u"67108864");
    EXPECT_EQ(Set(u"mpegts_maximumscanduration", u"1.5"), u"");
    EXPECT_EQ(Get(u"mpegts_maximumscanduration_get"), u"1500000000");
    EXPECT_EQ(Set(u"mpegts_maximumscanduration", u"1e300"), u"");
    EXPECT_EQ(Config.Get_MpegTs_MaximumScanDuration(), INT64_MAX);
    EXPECT_EQ(Set(u"mpegts_vbrdetection_delta", u"0.25"), u"");
    EXPECT_EQ(Get(u"mpegts_vbrdetection_delta_get"), u"0.250000000");
    EXPECT_EQ(Get(u"initdatanotrepeated_occurences_get"), u"18446744073709551615");
    EXPECT_EQ(Get(u"verbosity_get"), u"0.500");
}

TEST_F(GlobalOptions, FlagForms) {
    struct Case {
        const char16_t* Key;
        const char16_t* Value;
        const char16_t* Get_Key;
        const char16_t* Answer;
    };
    const Case cases[] = {
        {u"readbyhuman", u"0", u"readbyhuman_get", u"0"},
        {u"legacy", u"1", u"legacy_get", u"1"},
        {u"legacy", u"0.6", u"legacy_get", u"1"}, // rounded to nearest
        {u"blockmethod", u"x", u"blockmethod_get", u"1"},
        {u"blockmethod", u"", u"blockmethod_get", u""},
        {u"acceptsignals", u"0", u"acceptsignals_get", u"0"},
        {u"acceptsignals", u"no", u"acceptsignals_get", u"1"},
        {u"acceptsignals", u"", u"acceptsignals_get", u"0"},
        {u"https", u"0", u"https_get", u"0"},
        {u"https", u"1", u"https_get", u"1"},
        {u"no-https", u"", u"https_get", u"0"},
        {u"enable_ffmpeg", u"1", u"enable_ffmpeg_get", u"1"},
        {u"format_profile_split", u"1", u"format_profile_split_get", u"1"},
        {u"mpegts_forcestreamdisplay", u"1", u"mpegts_forcestreamdisplay_get", u"1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(c.Key, c.Value), u"") << WideString(c.Key).Encode_Utf8();
        EXPECT_EQ(Get(c.Get_Key), c.Answer)
            << WideString(c.Key).Encode_Utf8() << "=" << WideString(c.Value).Encode_Utf8();
    }
    EXPECT_EQ(Get(u"no-https_get"), u"Option not known");
}

TEST_F(GlobalOptions, DemuxNames) {
    EXPECT_EQ(Set(u"Demux", u"Frame"), u"");
    EXPECT_EQ(Config.Get_Demux(), 1);
    EXPECT_EQ(Get(u"demux_get"), u"Frame");
    EXPECT_EQ(Set(u"Demux", u"ALL"), u"");
    EXPECT_EQ(Get(u"demux_get"), u"All");
    EXPECT_EQ(Set(u"Demux", u"video"), u"");
    EXPECT_EQ(Config.Get_Demux(), 0);
    EXPECT_EQ(Get(u"demux_get"), u"");
}

TEST_F(GlobalOptions, EscapedAndFileValues) {
    EXPECT_EQ(Set(u"LineSeparator", u"cstr://a\\tb"), u"");
    EXPECT_EQ(Get(u"lineseparator_get"), u"a\tb");

    char name[] = "/tmp/gcfg_option_XXXXXX";
    const int descriptor = mkstemp(name);
    ASSERT_GE(descriptor, 0);
    const std::string content = "\xC3\xA9t\xC3\xA9";
    ASSERT_EQ(write(descriptor, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(descriptor);
    EXPECT_EQ(Set(u"TagSeparator", u"file://" + W(name)), u"");
    EXPECT_EQ(Config.Get_TagSeparator(), u"\u00E9t\u00E9");
    unlink(name);

    // A file that cannot be read sets the option from an empty text.
    EXPECT_EQ(Set(u"TagSeparator", u"file:///nonexistent/value.txt"), u"");
    EXPECT_EQ(Config.Get_TagSeparator(), u"");
}

TEST_F(GlobalOptions, TextSettings) {
    EXPECT_EQ(Set(u"Version", u"MyApp;1.0\r\nignored"), u"");
    EXPECT_EQ(Get(u"version_get"), u"MyApp;1.0");
    EXPECT_EQ(Set(u"CarriageReturnReplace", u"a\nb"), u"\\r or \\n in CarriageReturnReplace is not supported");
    EXPECT_EQ(Get(u"carriagereturnreplace_get"), u" / ");
    EXPECT_EQ(Set(u"CarriageReturnReplace", u"|"), u"");
    EXPECT_EQ(Get(u"carriagereturnreplace_get"), u"|");
    EXPECT_EQ(Set(u"streammax", u"a;b"), u"");
    EXPECT_EQ(Get(u"streammax_get"), u"");
    EXPECT_EQ(Get(u"language_get"), u"");
    EXPECT_EQ(Set(u"ssh_knownhostsfilename", u"/k"), u"");
    EXPECT_EQ(Set(u"ssh_knownhostsfilename", u""), u"");
    EXPECT_EQ(Config.Get_Ssh_KnownHostsFileName(), u"/k");
    EXPECT_EQ(Set(u"SSL_CertificateFormat", u"PEM"), u"");
    EXPECT_EQ(Config.Get_Ssl_CertificateFormat(), u"PEM");
}

TEST_F(GlobalOptions, SecurityChecksGoOffOnlyOnExplicitYes) {
    struct Case {
        const char16_t* Value;
        bool Ignored;
    };
    const Case cases[] = {{u"", false}, {u"0", false},   {u"2", false}, {u"off", false},
                          {u"1", true}, {u"true", true}, {u"YES", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(Set(u"ssl_ignoresecurity", c.Value), u"");
        EXPECT_EQ(Set(u"ssh_ignoresecurity", c.Value), u"");
        EXPECT_EQ(Config.Get_Ssl_IgnoreSecurity(), c.Ignored) << WideString(c.Value).Encode_Utf8();
        EXPECT_EQ(Config.Get_Ssh_IgnoreSecurity(), c.Ignored);
    }
}

TEST_F(GlobalOptions, TraceSettings) {
    for (const char16_t* value : {u"XML", u"Xml", u"KEXML"}) {
        EXPECT_EQ(Set(u"Trace_Format", value), u"");
        EXPECT_EQ(Config.Get_Trace_Format(), 2);
    }
    EXPECT_EQ(Set(u"DetailsFormat", u"csv"), u"");
    EXPECT_EQ(Get(u"trace_format_get"), u"CSV");
    EXPECT_EQ(Get(u"detailsformat_get"), u"CSV");
    EXPECT_EQ(Set(u"trace_format", u"other"), u"");
    EXPECT_EQ(Get(u"trace_format_get"), u"Tree");

    EXPECT_EQ(Set(u"Trace_Level", u"0.7"), u"");
    EXPECT_EQ(Get(u"trace_level_get"), u"0.700");
    EXPECT_EQ(Config.Get_Trace_Modificators(), ~0u);
    EXPECT_EQ(Set(u"Details", u"0"), u"");
    EXPECT_EQ(Get(u"details_get"), u"0.000");
    EXPECT_EQ(Set(u"DetailsLevel", u"1"), u"");
    EXPECT_EQ(Get(u"detailslevel_get"), u"1.000");

    EXPECT_EQ(Set(u"DetailsModificator", u"Foo;1"), u"");
    EXPECT_EQ(Set(u"DetailsModificator", u"bar;yes"), u"");
    EXPECT_EQ(Set(u"DetailsModificator", u"baz;1;2"), u"");
    EXPECT_EQ(Config.Set_Option(u"detailsmodificator_get", u"foo"), u"1");
    EXPECT_EQ(Config.Set_Option(u"detailsmodificator_get", u"bar"), u"0");
    EXPECT_EQ(Config.Set_Option(u"detailsmodificator_get", u"baz"), u"");
}

TEST_F(GlobalOptions, TraceLevelWithXmlTemplateSelectsXmlTrace) {
    EXPECT_EQ(Set(u"Inform", u"XML"), u"");
    EXPECT_EQ(Get(u"inform_get"), u"XML");
    EXPECT_EQ(Set(u"Trace_Level", u"1"), u"");
    EXPECT_EQ(Get(u"inform_get"), u"");
    EXPECT_EQ(Config.Get_Trace_Format(), 2);
}

TEST_F(GlobalOptions, RicherValuesGoThroughTheirParsers) {
    EXPECT_EQ(Set(u"mp4profile", u"CMAF"), u"Unknown MP4 profile CMAF");
    EXPECT_EQ(Set(u"conformance_limit", u"abc"), u"Invalid Conformance_Limit value");
    EXPECT_EQ(Config.Get_Conformance_Limit(), 32);
    EXPECT_EQ(Set(u"conformance_limit", u"INF"), u"");
    EXPECT_EQ(Config.Get_Conformance_Limit(), -1);
    EXPECT_EQ(Set(u"inform_compress", u"ZLIB+BASE64"), u"");
    EXPECT_EQ(Get(u"inform_compress_get"), u"zlib+base64");
    EXPECT_EQ(Set(u"cover_data", u"jpeg"), u"Unsupported");
    EXPECT_EQ(Set(u"Collection_Display", u"ALWAYS"), u"");
    EXPECT_EQ(Config.Get_Collection_Display(), 3);
    EXPECT_EQ(Set(u"collection_trigger", u"1.5"), u"");
    EXPECT_EQ(Config.Get_Collection_Trigger(), 1500);
    EXPECT_EQ(Set(u"hideparameter", u"Video_Format,Audio_Foo"), u"Audio_Foo is unknown");
    EXPECT_EQ(Config.Get_Field_Info_By_Name(orbicle::StreamKind::Video, u"Format", orbicle::InfoColumn::Flags),
              u"N YTN");
    EXPECT_EQ(Get(u"profile_list"), u"ADM\r\nMP4\r\nUSAC");
    EXPECT_EQ(Get(u"mp4profile_list"), u"CMAF");
    EXPECT_EQ(Set(u"parseonlyknownextensions", u"mkv"), u"");
    EXPECT_EQ(Get(u"parseonlyknownextensions_getlist"), u"mkv");
    EXPECT_TRUE(Config.Is_Known_Extensions_Only());
}

TEST_F(GlobalOptions, OtherChoices) {
    EXPECT_EQ(Set(u"AcquisitionDataOutputMode", u"SegmentParameter"), u"");
    EXPECT_EQ(Config.Get_AcquisitionDataOutputMode(), 2);
    EXPECT_EQ(Set(u"AcquisitionDataOutputMode", u"sideways"), u"Invalid value");
    EXPECT_EQ(Config.Get_AcquisitionDataOutputMode(), 2);

    EXPECT_EQ(Set(u"urlencode", u"Guess"), u"");
    EXPECT_EQ(Config.Get_UrlEncode(), 1);
    EXPECT_EQ(Set(u"urlencode", u"1"), u"");
    EXPECT_EQ(Config.Get_UrlEncode(), 2);
    EXPECT_EQ(Set(u"urlencode", u"0"), u"");
    EXPECT_EQ(Config.Get_UrlEncode(), 0);

    EXPECT_EQ(Set(u"warning", u"Error"), u"");
    EXPECT_TRUE(Config.Get_Warnings_Are_Errors());
    EXPECT_EQ(Set(u"trytofix", u"0"), u"");
    EXPECT_FALSE(Config.Get_TryToFix());

    EXPECT_EQ(Set(u"parseunknownextensions", u"0"), u"");
    EXPECT_EQ(Get(u"parseonlyknownextensions_get"), u"1");
    EXPECT_EQ(Get(u"parseunknownextensions_get"), u"");
    EXPECT_EQ(Set(u"parseunknownextensions", u"1"), u"");
    EXPECT_EQ(Get(u"parseunknownextensions_get"), u"1");

    EXPECT_EQ(Set(u"showfiles_set", u"Nothing;x\r\nVideoOnly"), u"");
    EXPECT_EQ(Config.Get_ShowFiles().Nothing, 0u);
    EXPECT_EQ(Config.Get_ShowFiles().VideoOnly, 1u);
}

TEST_F(GlobalOptions, InformationAnswers) {
    EXPECT_EQ(Get(u"Info_Version"), u"OrbicleLib - v26.10");
    EXPECT_EQ(Get(u"info_url"), u"https://orvane.example/orbicle");
    EXPECT_EQ(Get(u"kexml_streamkinds"), u"General,Video,Audio,Text,Other,Image,Menu");
    EXPECT_EQ(Config.Set_Option(u"kexml_fields", u"general"), u"");
    const WideString video_fields = Config.Set_Option(u"kexml_fields", u"Video");
    const std::vector<WideString> names = Split(video_fields, u",");
    ASSERT_GT(names.size(), 10u);
    for (const WideString& name : names)
        EXPECT_EQ(name.find_first_of(u"/ ()-"), WideString::npos);
    EXPECT_EQ(names[0], u"StreamOrder");

    const WideString codecs = Get(u"info_codecs");
    EXPECT_NE(codecs.find(u"\r\n55;MPEG-1/2 L3;2CC;A;MPEG-1;"), WideString::npos);
    EXPECT_EQ(codecs.substr(codecs.size() - 2), u"\r\n");
    for (const char16_t* key : {u"info_canhandleurls", u"info_graph_svg_plugin_state"}) {
        const WideString answer = Get(key);
        EXPECT_TRUE(answer == u"0" || answer == u"1");
    }
}

TEST_F(GlobalOptions, OutputFormatListings) {
    const WideString text = Get(u"info_outputformats");
    const std::vector<WideString> lines = Split(text, u"\r\n");
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], u"Text                : Text text/plain");
    EXPECT_EQ(lines[4], u"EBUCore_1.8_ps      : EBUCore 1.8 (XML; acq. metadata: parameter then segment) text/xml");

    EXPECT_EQ(Set(u"LineSeparator", u"\n"), u"");
    EXPECT_EQ(Split(Get(u"info_outputformats"), u"\n").size(), 17u);
    const std::vector<WideString> csv = Split(Get(u"info_outputformats_csv"), u"\r\n");
    ASSERT_EQ(csv.size(), 17u);
    EXPECT_EQ(csv[0], u"Text,Text,text/plain");

    const WideString json = Get(u"info_outputformats_json");
    EXPECT_EQ(json.find_first_of(u"\r\n"), WideString::npos);
    EXPECT_EQ(json.rfind(u"{\"output\":[{\"name\":\"Text\",\"desc\":\"Text\",\"mime\":\"text/plain\"},", 0), 0u);
    EXPECT_EQ(json.substr(json.size() - 2), u"]}");
}

TEST_F(GlobalOptions, ParameterListings) {
    const std::vector<WideString> rows = Split(Config.Set_Option(u"info_parameters_csv", u""), u"\r\n");
    ASSERT_GT(rows.size(), 1823u);
    EXPECT_EQ(rows[0], u"General");
    EXPECT_EQ(rows[1], u"Count;");
    // Kinds are separated by one empty row, then the next kind's name.
    EXPECT_EQ(rows[361], u"");
    EXPECT_EQ(rows[362], u"Video");

    const std::vector<WideString> complete = Split(Config.Set_Option(u"info_parameters_csv", u"Complete"), u"\r\n");
    EXPECT_EQ(complete.size(), rows.size());
    EXPECT_EQ(complete[1].rfind(u"Count;;;N NI", 0), 0u);

    // The text layout puts a described field's name in 25 columns; the listing restores the default language.
    EXPECT_EQ(Set(u"Language", u"Format;Formatto"), u"");
    const WideString text = Get(u"info_parameters");
    EXPECT_NE(text.find(u"\r\nCodec                     : Deprecated\r\n"), WideString::npos);
    EXPECT_EQ(Config.Translate(u"Format"), u"Format");
}

} // namespace global_options_test
