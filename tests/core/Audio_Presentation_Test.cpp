/*
 * Checks the texts presented for audio format fields and the renaming of speaker codes to the 2018
 * channel names. For format fields, a Stream holds a value list with room for the definition rows
 * of its kind, and Shown looks up a field's row and passes it with the list to the builder. The
 * builder's handled flag decides whether its text counts or the stored value stays. The two layout
 * builders work on plain texts and are called directly.
 */
#include "core/Audio_Presentation.h"

#include "framework/Field_Rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace audio_presentation_test {

using orbicle::Build_ChannelLayout_2018_Text;
using orbicle::Build_Extra_ChannelLayout_2018_Text;
using orbicle::Build_Highest_Format_Text;
using orbicle::Field_Rows;
using orbicle::StreamKind;
using vosk::WideString;

namespace {

WideString W(const std::string& text) {
    WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

// One stream of a kind with every definition row present, and a few of them set.
struct Stream {
    StreamKind Kind;
    orbicle::Stream_Value_List Values;

    // The list is sized to the full definition table, because the rules leave a stream alone when
    // its values stop short of the Format_AdditionalFeatures row. Fields not named here stay
    // empty.
    explicit Stream(StreamKind kind, std::vector<std::pair<std::string, std::string>> fields = {})
        : Kind(kind), Values(Field_Rows::Of(kind).Size()) {
        for (const auto& [name, value] : fields)
            Values.Get_Item_Growing(Field_Rows::Of(kind).Find(name)) = W(value);
    }

    // The presented value, or "(stored)" when the rules leave the field to the caller.
    std::string Shown(const std::string& field) const {
        // Handled with an empty text and not handled are different results. "(stored)" keeps them
        // apart, so an expected "" below means that the rules blank the field on purpose.
        bool handled = false;
        const WideString text = Build_Highest_Format_Text(Kind, Field_Rows::Of(Kind).Find(field), Values, handled);
        return handled ? text.Encode_Utf8() : std::string("(stored)");
    }
};

} // namespace

TEST(AudioPresentation, HeAacShownWithCommercialNameAndFeatures) {
    // The profile list runs from the highest profile to the lowest, while the features are shown
    // from the base upwards: "HE-AAC / LC" becomes "LC SBR". The level L2 moves into
    // Format_Profile and Format_Level is blanked.
    const Stream aac(StreamKind::Audio, {{"Format", "AAC"}, {"Format_Profile", "HE-AAC / LC"}, {"Format_Level", "L2"}});
    EXPECT_EQ(aac.Shown("Format_Commercial"), "HE-AAC");
    EXPECT_EQ(aac.Shown("Format_Commercial_IfAny"), "HE-AAC");
    EXPECT_EQ(aac.Shown("Format_AdditionalFeatures"), "LC SBR");
    EXPECT_EQ(aac.Shown("Format/String"), "AAC LC SBR");
    EXPECT_EQ(aac.Shown("Format/Info"), "Advanced Audio Codec Low Complexity with Spectral Band Replication");
    EXPECT_EQ(aac.Shown("Format_Level"), "");
    EXPECT_EQ(aac.Shown("Format_Profile"), "L2");
    EXPECT_EQ(aac.Shown("Format"), "AAC");

    // Both SBR and eSBR appear among the features, but the long description names just the
    // enhanced one.
    const Stream esbr(StreamKind::Audio, {{"Format", "AAC"}, {"Format_Profile", "HE-AAC+eSBR / LC"}});
    EXPECT_EQ(esbr.Shown("Format_Commercial"), "HE-AAC eSBR");
    EXPECT_EQ(esbr.Shown("Format_AdditionalFeatures"), "LC SBR eSBR");
    EXPECT_EQ(esbr.Shown("Format/Info"), "Advanced Audio Codec Low Complexity with Enhanced Spectral Band Replication");
}

TEST(AudioPresentation, DtsProfilesGiveCommercialNamesAndFeatureCodes) {
    // Core, the last item, adds no feature code. MA gives XLL and X stays X, again shown from the
    // lower layer to the higher.
    const Stream dtsx(StreamKind::Audio, {{"Format", "DTS"}, {"Format_Profile", "X / MA / Core"}});
    EXPECT_EQ(dtsx.Shown("Format_Commercial"), "DTS-HD MA + DTS:X");
    EXPECT_EQ(dtsx.Shown("Format_AdditionalFeatures"), "XLL X");
    EXPECT_EQ(dtsx.Shown("Format_Profile"), "");
    EXPECT_EQ(dtsx.Shown("Format/String"), "DTS XLL X");

    // Express changes Format itself to "DTS LBR", so nothing is left to show as an additional
    // feature.
    const Stream express(StreamKind::Audio, {{"Format", "DTS"}, {"Format_Profile", "Express"}});
    EXPECT_EQ(express.Shown("Format"), "DTS LBR");
    EXPECT_EQ(express.Shown("Format_Commercial"), "DTS Express");
    EXPECT_EQ(express.Shown("Format_AdditionalFeatures"), "");

    const Stream hra(StreamKind::Audio, {{"Format", "DTS"}, {"Format_Profile", "IMAX / XBR / Core"}});
    EXPECT_EQ(hra.Shown("Format_Commercial"), "DTS-HD HRA + IMAX Enhanced");
    // The answer is "DTS" and not "(stored)", so the rules handle a lone Core profile as well.
    const Stream plain(StreamKind::Audio,
                       {{"Format", "DTS"}, {"Format_Profile", "Core"}, {"Format_Commercial", "DTS"}});
    EXPECT_EQ(plain.Shown("Format_Commercial"), "DTS");
}

TEST(AudioPresentation, Ac3DependentSubstreamAndLosslessLayers) {
    // The profile lifts the shown name from the stored AC-3 to E-AC-3. Dep is listed as a feature
    // but is left out of Format/String, unlike JOC in the next stream.
    const Stream dep(StreamKind::Audio, {{"Format", "AC-3"}, {"Format_Profile", "E-AC-3+Dep / AC-3"}});
    EXPECT_EQ(dep.Shown("Format_AdditionalFeatures"), "Dep");
    EXPECT_EQ(dep.Shown("Format/String"), "E-AC-3");
    EXPECT_EQ(dep.Shown("Format/Info"), "Enhanced AC-3");
    EXPECT_EQ(dep.Shown("Format_Profile"), "Blu-ray Disc");

    const Stream joc(StreamKind::Audio, {{"Format", "E-AC-3"}, {"Format_Profile", "E-AC-3 JOC"}});
    EXPECT_EQ(joc.Shown("Format_AdditionalFeatures"), "JOC");
    EXPECT_EQ(joc.Shown("Format/String"), "E-AC-3 JOC");
    EXPECT_EQ(joc.Shown("Format/Info"), "Enhanced AC-3 with Joint Object Coding");
    EXPECT_EQ(joc.Shown("Format_Profile"), "");

    // The description starts from the stored Format, E-AC-3 with its JOC extension, and appends
    // MLP FBA behind it, although MLP FBA stands first in the profile.
    const Stream atmos(StreamKind::Audio, {{"Format", "E-AC-3"}, {"Format_Profile", "MLP FBA / JOC"}});
    EXPECT_EQ(atmos.Shown("Format/Info"), "Enhanced AC-3 with Joint Object Coding + Meridian Lossless Packing FBA");
    const Stream truehd(StreamKind::Audio, {{"Format", "MLP FBA"}, {"Format_Profile", "MLP FBA 16-ch / MLP FBA"}});
    EXPECT_EQ(truehd.Shown("Format/Info"), "Meridian Lossless Packing FBA with 16-channel presentation");
    EXPECT_EQ(truehd.Shown("Format_AdditionalFeatures"), "16-ch");
    EXPECT_EQ(truehd.Shown("Format_Profile"), "");
}

TEST(AudioPresentation, OnlyFormatFieldsOfGeneralAndAudioAreHandled) {
    // These values would give HE-AAC on an Audio stream, so the result depends on the kind alone.
    const Stream video(StreamKind::Video, {{"Format", "AAC"}, {"Format_Profile", "HE-AAC"}});
    EXPECT_EQ(video.Shown("Format_Commercial"), "(stored)");
    const Stream audio(StreamKind::Audio, {{"Format", "AAC"}, {"Format_Profile", "HE-AAC"}, {"Title", "x"}});
    EXPECT_EQ(audio.Shown("Title"), "(stored)");
    // On a General stream the level still shows up through Format_Profile, while Format_Level
    // itself is left to the caller.
    const Stream general(StreamKind::General, {{"Format", "AAC"}, {"Format_Level", "L4"}});
    EXPECT_EQ(general.Shown("Format_Level"), "(stored)"); // Audio only
    EXPECT_EQ(general.Shown("Format_Profile"), "L4");

    // A stream that holds no value at the Format_AdditionalFeatures row is left to the caller.
    Stream shorter(StreamKind::Audio);
    // Using the row's index as the item count makes a list that ends just before that row. Format
    // is then set and could be shown, yet it is still left to the caller.
    shorter.Values = orbicle::Stream_Value_List(Field_Rows::Of(StreamKind::Audio).Find("Format_AdditionalFeatures"));
    shorter.Values.Get_Item_Growing(Field_Rows::Of(StreamKind::Audio).Find("Format")) = u"AAC";
    EXPECT_EQ(shorter.Shown("Format"), "(stored)");
    bool handled = false;
    // A row number far outside the definitions must give an empty text and leave the flag false.
    EXPECT_EQ(Build_Highest_Format_Text(StreamKind::Audio, 1u << 30, shorter.Values, handled), u"");
    EXPECT_FALSE(handled);
}

TEST(AudioPresentation, ChannelLayoutsTakeThe2018Names) {
    struct Case {
        const char16_t* Layout;
        const char16_t* Format;
        const char16_t* Expected;
    };
    // The format decides some names: Cb stays for AC-3 and becomes Bfc for AAC. For MPEG-H 3D
    // Audio the LFE numbers drop by one, so LFE3 becomes LFE2 and must not be taken again as the
    // LFE2 that becomes LFE. The double space in the Xyz case has to survive.
    const Case cases[] = {
        {u"FL FR FC LFE BL BR", u"PCM", u"L R C LFE Lb Rb"},
        {u"FL FR FC LFE BL BR", u"AAC", u"L R C LFE Lb Rb"}, // renamed once, from the input code
        {u"Cb", u"AC-3", u"Cb"},
        {u"Cb", u"AAC", u"Bfc"},
        {u"C LFE2 LFE3", u"MPEG-H 3D Audio", u"C LFE LFE2"},
        {u"C LFE2 LFE3", u"AC-3", u"C LFE2 LFE3"},
        {u"LFE LFE2 LFE3", u"USAC", u"LFE LFE2 LFE3"},
        {u"SW Vhc Lvss Ltf", u"DTS-UHD", u"LFE Tfc Tsl Tfl"},
        {u"Xyz  FL", u"PCM", u"Xyz  L"}, // unknown codes and empty items pass unchanged
        {u"", u"PCM", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build_ChannelLayout_2018_Text(c.Layout, c.Format), WideString(c.Expected))
            << WideString(c.Layout).Encode_Utf8() << " / " << WideString(c.Format).Encode_Utf8();
}

TEST(AudioPresentation, ExtraFieldsCarryingLayoutsAreRenamed) {
    struct Case {
        const char16_t* Name;
        bool Handled;
    };
    // Object, Bed and Alt need a number that runs to the end of the name, and Object must not
    // follow other letters. ChannelLayout counts after a presentation prefix but not alone.
    const Case cases[] = {
        {u"BedChannelConfiguration", true},
        {u"Presentation0 ChannelLayout", true},
        {u"Object12", true},
        {u"Bed1", true},
        {u"Presentation0 Alt3", true},
        {u"Object", false},
        {u"ObjectA", false},
        {u"Object1 Name", false},
        {u"MyObject1", false},
        {u"ChannelLayout", false},
    };
    for (const Case& c : cases) {
        bool handled = false;
        const WideString answer =
            Build_Extra_ChannelLayout_2018_Text(StreamKind::Audio, c.Name, u"FL FR", u"", handled);
        EXPECT_EQ(handled, c.Handled) << WideString(c.Name).Encode_Utf8();
        // A name that is not handled gives the value back unchanged instead of an empty text.
        EXPECT_EQ(answer, c.Handled ? u"L R" : u"FL FR") << WideString(c.Name).Encode_Utf8();
    }
    // Object1 would be renamed on an Audio stream; on Video the same name is passed through.
    bool handled = false;
    EXPECT_EQ(Build_Extra_ChannelLayout_2018_Text(StreamKind::Video, u"Object1", u"FL", u"", handled), u"FL");
    EXPECT_FALSE(handled);
}

} // namespace audio_presentation_test
