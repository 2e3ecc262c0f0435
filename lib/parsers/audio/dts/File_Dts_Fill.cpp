// DTS stream fill: one value per layer found (object metadata, LBR, XLL, substream and core extensions, core),
// collapsed and joined into the Audio fields; the bit rate of the core and of the substream.
#include "parsers/audio/dts/File_Dts.h"

#include "config/Global_Config.h"
#include "parsers/audio/dts/Dts_Helpers.h"

#include <string>

namespace orbicle {

namespace {

vosk::WideString Wide(const std::string& text) {
    vosk::WideString wide;
    wide.Decode_Utf8(text);
    return wide;
}

std::string Decimal(double value) {
    vosk::WideString text;
    text.Format_Float64(value, 0);
    return text.Encode_Utf8();
}

// Indexes into Layer_Values. The order carries meaning: Fill_Es_Values loops over List_Channels to
// List_Layout as one run, and Populate_Streams uses the values from List_Channels to
// List_Compression_Mode to index Field_Names, so a new entry placed in between must be matched
// there. List_Objects sits last, outside that run, because it does not get an entry for every
// layer.
enum Layer_List : std::size_t {
    List_Profile,
    List_Channels,
    List_Positions,
    List_Positions2,
    List_Layout,
    List_BitDepth,
    List_SamplingRate,
    List_SamplesPerFrame,
    List_BitRate,
    List_BitRate_Mode,
    List_Compression_Mode,
    List_Objects
};

} // namespace

// Works in bits per second from the frame size, not from the nominal rate code. The result 0 means
// that no rate could be worked out.
double File_Dts::Get_Bit_Rate(bool with_substream) const {
    // Codes from 29 up name no fixed rate, so the whole sum is given up, substream part included.
    // With LBR present the core code is not consulted at all.
    if (Core_Bit_Rate_Code >= 29 && !(Presence_Flags & Has_Lbr)) return 0;
    double rate = 0;
    // Bits per frame divided by samples per frame, times the sampling rate. A core frame of 2012
    // bytes with 16 blocks at 48000 Hz gives 16096 / 512 * 48000 = 1509000. The tests keep the
    // table index in range and the divisor above zero; if one fails, the core adds nothing.
    if (!(Presence_Flags & Has_Lbr) && Core_Sampling_Frequency < 16 &&
        Dts_Core_Sampling_Rates[Core_Sampling_Frequency] != 0 && Core_Sample_Blocks != 0)
        rate = Core_Frame_Size * 8.0 / (Core_Sample_Blocks * 32.0) * Dts_Core_Sampling_Rates[Core_Sampling_Frequency];
    // A duration of 0 would divide by zero, and 0xFF stands for a value that was not read.
    if (with_substream && ExtSS_Frame_Duration != 0 && ExtSS_Frame_Duration != 0xFF && Asset_Max_Sample_Rate < 16) {
        // The duration counts units of 128 samples, scaled up by the shift of the sampling rate. A
        // duration of 4 with shift 0 is 4 << 7 = 512 samples, and with shift 1 it is 1024. The
        // value is widened to 64 bits before the shift.
        const double samples =
            static_cast<double>(std::uint64_t{ExtSS_Frame_Duration} << (Dts_Substream_Rate_Shifts[Asset_Max_Sample_Rate] + 7));
        rate += Dts_Substream_Sampling_Rates[Asset_Max_Sample_Rate] * (ExtSS_Fsize * 8.0) / samples;
    }
    return rate;
}

// Appends exactly one entry to each list from List_Channels to List_Compression_Mode, with an
// empty text where a value is unknown, so that the entries of a layer share one index. The caller
// pushes the profile name. With doubled_rate both the sampling rate and the samples per frame
// double, for example 48000 and 512 to 96000 and 1024, so the frame lasts as long as before; the
// bit rate stays that of the core.
void File_Dts::Fill_Core_Values(bool doubled_rate) {
    const unsigned f = doubled_rate ? 2 : 1;
    std::string bit_rate;
    // Codes 25 to 28 are the rates 1920 to 3840 kbit/s of ETSI TS 102 114 table 5-7; only open (29), variable (30)
    // and lossless (31) say nothing of the rate.
    if (Core_Bit_Rate_Code > 28)
        bit_rate = Core_Bit_Rate_Code == 29 ? "Open" : "Unknown";
    else
        bit_rate = Decimal(Get_Bit_Rate(false));
    const bool lfe = Core_Core_LFF != 0;
    // The channel tables are read for codes 0 to 15 only; higher codes have no fixed speaker
    // arrangement and get a text instead of a number. Fill_Es_Values tests for this exact text.
    if (Core_Core_AMODE > 15) {
        Layer_Values[List_Channels].push_back(u"User Defined");
        Layer_Values[List_Positions].push_back(Wide(std::string("User Defined") + (lfe ? ", LFE" : "")));
        Layer_Values[List_Positions2].push_back(Wide(std::string("User Defined") + (lfe ? ".1" : ".0")));
        Layer_Values[List_Layout].push_back(Wide(std::string("User Defined") + (lfe ? " LFE" : "")));
    } else {
        const Dts_Core_Channel_Texts& texts = Dts_Core_Channel_Table[Core_Core_AMODE];
        Layer_Values[List_Channels].push_back(Wide(std::to_string(Dts_Core_Channel_Counts[Core_Core_AMODE] + (lfe ? 1 : 0))));
        Layer_Values[List_Positions].push_back(Wide(std::string(texts.Positions) + (lfe ? ", LFE" : "")));
        Layer_Values[List_Positions2].push_back(Wide(std::string(texts.Positions2) + (lfe ? ".1" : ".0")));
        Layer_Values[List_Layout].push_back(Wide(std::string(texts.Layout) + (lfe ? " LFE" : "")));
    }
    static constexpr unsigned Bits[4] = {16, 20, 24, 24};
    Layer_Values[List_BitDepth].push_back(Core_Pcm_Resolution > 3 ? vosk::WideString()
                                                                  : Wide(std::to_string(Bits[Core_Pcm_Resolution])));
    Layer_Values[List_SamplingRate].push_back(
        Core_Sampling_Frequency > 15 ? vosk::WideString()
                                     : Wide(std::to_string(f * Dts_Core_Sampling_Rates[Core_Sampling_Frequency])));
    Layer_Values[List_SamplesPerFrame].push_back(Wide(std::to_string(f * Core_Sample_Blocks * 32u)));
    Layer_Values[List_BitRate].push_back(Wide(bit_rate));
    Layer_Values[List_BitRate_Mode].push_back(u"CBR");
    Layer_Values[List_Compression_Mode].push_back(u"Lossy");
}

// Lets Fill_Core_Values append a full core entry, then swaps its channel count and three speaker
// texts for ones with the extra surround channels. Bit depth, rates and modes stay as the core
// gave them.
void File_Dts::Fill_Es_Values() {
    Fill_Core_Values(false);
    if (!Core_Es && !(Presence_Flags & Has_Core_Xch)) return;
    const std::string last = Layer_Values[List_Channels].back().Encode_Utf8();
    // std::stoul throws on text without a number, so the user-defined case has to be caught first.
    unsigned count = last == "User Defined" ? 0 : static_cast<unsigned>(std::stoul(last));
    // One entry comes off these four lists and one goes back on each below, whichever branch is
    // taken; otherwise the lists would no longer line up by layer.
    for (std::size_t list = List_Channels; list <= List_Layout; ++list)
        Layer_Values[list].pop_back();
    // A discrete extension adds the number of channels it carries, a matrixed one a single back
    // centre. A 3/2 core with LFE counts 6, so the matrixed form gives 7.
    count += (Presence_Flags & Has_Core_Xch) ? Core_XCh_AMODE : 1;
    Layer_Values[List_Channels].push_back(Wide(std::to_string(count)));
    const bool lfe = Core_Core_LFF != 0;
    const bool xch = (Presence_Flags & Has_Core_Xch) != 0;
    if (Core_Core_AMODE == 9 && (!xch || Core_XCh_AMODE == 1)) {
        Layer_Values[List_Positions].push_back(Wide(std::string("Front: L C R, Side: L R, Back: C") + (lfe ? ", LFE" : "")));
        Layer_Values[List_Positions2].push_back(Wide(std::string("3/2/1") + (lfe ? ".1" : "")));
        Layer_Values[List_Layout].push_back(Wide(std::string("C L R Ls Rs Cs") + (lfe ? " LFE" : "")));
    } else if (Core_Core_AMODE == 9 && xch && Core_XCh_AMODE == 2) {
        Layer_Values[List_Positions].push_back(Wide(std::string("Front: L C R, Side: L R, Back: L R") + (lfe ? ", LFE" : "")));
        Layer_Values[List_Positions2].push_back(Wide(std::string("3/2/2") + (lfe ? ".1" : "")));
        Layer_Values[List_Layout].push_back(Wide(std::string("C L R Ls Rs Lrs Rrs") + (lfe ? " LFE" : "")));
    } else {
        // Arrangements without a known extended-surround layout get no position texts.
        for (std::size_t list = List_Positions; list <= List_Layout; ++list)
            Layer_Values[list].push_back(vosk::WideString());
    }
}

// Counterpart of Fill_Core_Values for layers described by the substream asset: again one entry for
// each list from List_Channels to List_Compression_Mode. Bit rate mode and compression are written
// as CBR and Lossy, and Populate_Streams overwrites them afterwards for lossless and object
// layers.
void File_Dts::Fill_Asset_Values() {
    bool back_centre = false;
    if (Asset_Total_Channels == 0xFF) {
        Layer_Values[List_Channels].push_back(vosk::WideString());
    } else {
        unsigned n = Asset_Total_Channels;
        unsigned a = 0;
        if ((Presence_Flags & Has_Core) && Core_Core_AMODE <= 15) a = Dts_Core_Channel_Counts[Core_Core_AMODE];
        if ((Presence_Flags & Has_Core) && Core_Core_LFF != 0 && Core_Core_LFF != 0xFF) ++a;
        // A matrixed back centre is folded into the core channels, so the asset total may leave it
        // out. With a 3/2 core plus LFE, a is 6: a total of 6 is raised to 7 and the speaker texts
        // are told of the back centre, while a total of 7 is left alone. A discrete extension
        // skips this step.
        if (!(Presence_Flags & Has_Core_Xch) && Core_Es && n < a + 1) {
            n = a + 1;
            back_centre = true;
        }
        Layer_Values[List_Channels].push_back(Wide(std::to_string(n)));
    }
    if (Speaker_Activity_Mask == 0xFFFF) {
        for (std::size_t list = List_Positions; list <= List_Layout; ++list)
            Layer_Values[list].push_back(vosk::WideString());
    } else {
        Layer_Values[List_Positions].push_back(Wide(Build_Dts_Channel_Positions_Text(Speaker_Activity_Mask, back_centre, false)));
        Layer_Values[List_Positions2].push_back(Wide(Build_Dts_Channel_Positions2_Text(Speaker_Activity_Mask, back_centre, false)));
        Layer_Values[List_Layout].push_back(Wide(Build_Dts_Channel_Layout_Text(Speaker_Activity_Mask, back_centre, false)));
    }
    // The resolution read from the lossless part takes precedence over the one declared by the
    // asset; 0xFF marks either as not read.
    if (Lossless_Bit_Resolution != 0xFF)
        Layer_Values[List_BitDepth].push_back(Wide(std::to_string(Lossless_Bit_Resolution)));
    else if (Asset_Bit_Resolution != 0xFF)
        Layer_Values[List_BitDepth].push_back(Wide(std::to_string(Asset_Bit_Resolution)));
    else
        Layer_Values[List_BitDepth].push_back(vosk::WideString());
    // The lossless rate index wins when it is a valid table index, otherwise the asset's rate is
    // used. The same code then selects the rate and the shift, which keeps sampling rate and
    // samples per frame consistent.
    const std::uint8_t code = Lossless_Freq_Index <= 15 ? Lossless_Freq_Index : Asset_Max_Sample_Rate;
    if (code > 15) {
        Layer_Values[List_SamplingRate].push_back(vosk::WideString());
        Layer_Values[List_SamplesPerFrame].push_back(vosk::WideString());
    } else {
        Layer_Values[List_SamplingRate].push_back(Wide(std::to_string(Dts_Substream_Sampling_Rates[code])));
        Layer_Values[List_SamplesPerFrame].push_back(
            ExtSS_Frame_Duration == 0xFF
                ? vosk::WideString()
                : Wide(std::to_string(std::uint64_t{ExtSS_Frame_Duration} << (Dts_Substream_Rate_Shifts[code] + 7))));
    }
    Layer_Values[List_BitRate].push_back(Wide(Decimal(Get_Bit_Rate(true))));
    Layer_Values[List_BitRate_Mode].push_back(u"CBR");
    Layer_Values[List_Compression_Mode].push_back(u"Lossy");
}

// Layers are appended from the richest to the plain core. That order shows in the output: it is
// the order of the joined texts, and without legacy display the first entry alone supplies the
// field.
void File_Dts::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DTS");
    Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"DTS");

    // The lists are only appended to below, so entries from an earlier call would otherwise mix
    // with the new ones.
    for (auto& list : Layer_Values)
        list.clear();
    const auto profile = [this](const char16_t* name) { Layer_Values[List_Profile].push_back(name); };
    // Changes the entry of the layer appended last, so it must run right after that layer's fill
    // call and before the next one.
    const auto set_last = [this](std::size_t list, const vosk::WideString& value) {
        if (!Layer_Values[list].empty()) Layer_Values[list].back() = value;
    };
    // The object count is stored only when it is not zero, so List_Objects may be shorter than the
    // other lists.
    const auto object_layer = [&]() {
        if (Dynamic_Object_Count != 0) Layer_Values[List_Objects].push_back(Wide(std::to_string(Dynamic_Object_Count)));
        set_last(List_BitRate, u"Unknown");
        set_last(List_BitRate_Mode, u"VBR");
        if (Presence_Flags & Has_Xll) set_last(List_Compression_Mode, u"Lossless");
    };
    if (Presence_Flags & Has_Imax) {
        profile(u"IMAX");
        Fill_Asset_Values();
        object_layer();
    }
    if (Presence_Flags & Has_Objects) {
        profile(u"X");
        Fill_Asset_Values();
        // These refer to elements that the loop below overwrites, so the new texts and the channel
        // sum are built as separate values first. Nothing may be appended to these two lists while
        // the references are in use.
        const vosk::WideString& layout = Layer_Values[List_Layout].back();
        const vosk::WideString& count = Layer_Values[List_Channels].back();
        if (Object_Bed_Extra_Channels != 0 && !layout.empty() && !count.empty()) {
            const vosk::WideString layout_x = Wide(layout.Encode_Utf8() + " Tfl Tfr Tbl Tbr");
            std::string positions = Layer_Values[List_Positions].back().Encode_Utf8();
            if (!positions.empty()) {
                // The height speakers go in front of the LFE so that it stays last: "Front: L C R,
                // LFE" becomes "Front: L C R, TopFront: L R, TopRear: L R, LFE".
                const std::size_t lfe = positions.find(", LFE");
                if (lfe == std::string::npos)
                    positions += ", TopFront: L R, TopRear: L R";
                else
                    positions.insert(lfe, ", TopFront: L R, TopRear: L R");
            }
            std::string positions2 = Layer_Values[List_Positions2].back().Encode_Utf8();
            if (!positions2.empty()) positions2 += ".4";
            const vosk::WideString channels =
                Wide(std::to_string(count.Parse_Int64u() + Object_Bed_Extra_Channels));
            // With IMAX present its entry is at index 0 and this layer's at index 1, and both get
            // the extended bed. Without it, index 0 is this layer.
            const std::size_t items = (Presence_Flags & Has_Imax) ? 2 : 1;
            for (std::size_t i = 0; i < items && i < Layer_Values[List_Channels].size(); ++i) {
                Layer_Values[List_Channels][i] = channels;
                Layer_Values[List_Layout][i] = layout_x;
                if (!positions.empty()) Layer_Values[List_Positions][i] = Wide(positions);
                if (!positions2.empty()) Layer_Values[List_Positions2][i] = Wide(positions2);
            }
        }
        object_layer();
    }
    if (Presence_Flags & Has_Lbr) {
        profile(u"Express");
        Fill_Asset_Values();
    }
    if (Presence_Flags & Has_Xll) {
        profile(u"MA");
        Fill_Asset_Values();
        set_last(List_BitRate, u"Unknown");
        set_last(List_BitRate_Mode, u"VBR");
        set_last(List_Compression_Mode, u"Lossless");
    }
    if (Presence_Flags & Has_Xxch) {
        profile(u"XXCH");
        Fill_Asset_Values();
    }
    if (Presence_Flags & Has_Xch) {
        profile(u"XCH");
        Fill_Asset_Values();
    }
    if (Presence_Flags & Has_Xbr) {
        profile(u"XBR");
        Fill_Asset_Values();
    }
    if (Presence_Flags & Has_X96) {
        profile(u"X96");
        Fill_Asset_Values();
    }
    // The names of the core extensions differ from those of the substream only in case, "XXCh"
    // against "XXCH" and "x96" against "X96", so the case must be kept to tell them apart.
    if (Presence_Flags & Has_Core_Xxch) {
        profile(u"XXCh");
        Fill_Core_Values(false);
    }
    if (Presence_Flags & Has_Core_X96) {
        profile(u"x96");
        Fill_Core_Values(true);
    }
    if (Presence_Flags & Has_Core_Xch) {
        profile(u"ES Discrete");
        Fill_Es_Values();
    } else if (Core_Es) {
        profile(u"ES Matrix");
        Fill_Es_Values();
    }
    if (Presence_Flags & Has_Core) {
        profile(u"Core");
        Fill_Core_Values(false);
    }

    // Each list collapses on its own: 48000 for two layers becomes one 48000, while 24 and 16 bits
    // stay apart. From here on an index no longer stands for the same layer across lists. Empty
    // entries take part in the comparison, so one unknown value keeps a list uncollapsed.
    for (auto& list : Layer_Values) {
        list.Set_Separator(0, u" / ");
        if (list.size() >= 2) {
            bool same = true;
            for (const auto& item : list)
                same = same && item == list.front();
            if (same) list.resize(1);
        }
    }
    // A plain core stream gets no profile; "Core" is kept only beside other layers.
    if (Layer_Values[List_Profile].size() == 1 && Layer_Values[List_Profile].front() == u"Core")
        Layer_Values[List_Profile].clear();

    const vosk::WideString profiles = Layer_Values[List_Profile].Join_Text();
    if (!profiles.empty()) {
        Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Profile", profiles);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", profiles);
    }
    bool ma = false;
    for (const auto& item : Layer_Values[List_Profile])
        ma = ma || item == u"MA";
    Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", ma ? u"DTS-HD" : u"DTS");

    const bool legacy = Global_Config::Instance().Get_LegacyStreamDisplay();
    // Indexed by Layer_List. The first slot is null because the profile was written above and the
    // loop starts at List_Channels.
    static constexpr const char* Field_Names[11] = {nullptr,        "Channel(s)",      "ChannelPositions",
                                                    "ChannelPositions/String2",       "ChannelLayout",
                                                    "BitDepth",     "SamplingRate",    "SamplesPerFrame",
                                                    "BitRate",      "BitRate_Mode",    "Compression_Mode"};
    // A VBR declared by the DTS-HD file header holds for the whole stream.
    const bool header_vbr = Query_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode") == u"VBR";
    for (std::size_t list = List_Channels; list <= List_Compression_Mode; ++list) {
        const vosk::WideStringList& values = Layer_Values[list];
        if (values.empty()) continue;
        // Without legacy display an empty first entry is not replaced by one from a later layer.
        vosk::WideString value = legacy ? values.Join_Text() : values.front();
        // Clearing the value makes the test below skip the field, so no placeholder lands in the
        // bit rate. Legacy display keeps it, as in "Unknown / 1509000".
        if (list == List_BitRate && !legacy && value == u"Unknown") value.clear();
        if (list == List_BitRate_Mode && header_vbr) continue;
        const bool replace = list == List_BitRate_Mode || list == List_Compression_Mode;
        if (!value.empty() || replace) Fill_Field_By_Name(StreamKind::Audio, 0, Field_Names[list], value, replace);
    }
    // Copied after the loop so that it picks up the mode just written, or the header's VBR if that
    // was kept.
    Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode",
                       Query_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode"));
    if (!Layer_Values[List_Objects].empty()) {
        const vosk::WideStringList& values = Layer_Values[List_Objects];
        Fill_Field_By_Name(StreamKind::Audio, 0, "NumberOfDynamicObjects",
                           legacy ? values.Join_Text() : values.front(), true);
    }
}

} // namespace orbicle
