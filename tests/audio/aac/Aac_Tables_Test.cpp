// The MPEG-4 audio tables: channel configurations, sampling frequency indices and object type names.
#include "parsers/audio/Audio_Object_Types.h"
#include "parsers/audio/Channel_Configuration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace aac_tables_test {

namespace {

using Call = std::string (*)();

// Each row holds a capture-free lambda, which converts to the plain function pointer Call; a
// lambda that captured a local would not compile here. Numeric results pass through
// std::to_string, so rows for functions of different signatures share one table and one
// comparison.
struct Table_Case {
    const char* Name;
    Call Run;
    // Compared with the std::string that Run returns, so by content and not by pointer. It must
    // not be null; a row that wants no text uses "".
    const char* Expected;
};

} // namespace

TEST(AacTables, ChannelAndFrequencyFunctions) {
    // Several inputs appear once per flag value because the flag changes the answer: 40000 Hz is
    // index 17 with the USAC flag and 4 without, 8000 Hz is 8 and 11. Others pin the edges:
    // configuration 14 names itself when unwrapped but gives an empty text when wrapped, and 21
    // falls back to "ChannelLayout 21".
    const Table_Case cases[] = {
        {"layout 6 legacy", [] { return orbicle::Get_Channel_Layout_From_Configuration(6, false, false); },
         "C L R Ls Rs LFE"},
        {"layout 6 extended", [] { return orbicle::Get_Channel_Layout_From_Configuration(6, true, false); },
         "L R C LFE Ls Rs"},
        {"layout 13 legacy", [] { return orbicle::Get_Channel_Layout_From_Configuration(13, false, false); },
         "C L R Lw Rw Lss Rss Lsr Rsr Cs LFE LFE2 Cv Lv Rv Lvss Rvss Ts Lvr Rvr Cvr Cb Lb Rb"},
        {"layout 14 legacy", [] { return orbicle::Get_Channel_Layout_From_Configuration(14, false, false); },
         "ChannelLayout14"},
        {"layout 14 legacy wrapped", [] { return orbicle::Get_Channel_Layout_From_Configuration(14, false, true); },
         ""},
        {"layout 1 wrapped", [] { return orbicle::Get_Channel_Layout_From_Configuration(1, true, true); }, " (M)"},
        {"summary 13", [] { return orbicle::Get_Channel_Summary_From_Configuration(13, false); }, "22.2"},
        {"summary 13 extended", [] { return orbicle::Get_Channel_Summary_From_Configuration(13, true); }, "22.2"},
        {"summary 7", [] { return orbicle::Get_Channel_Summary_From_Configuration(7, false); }, "7.1"},
        {"summary 8", [] { return orbicle::Get_Channel_Summary_From_Configuration(8, false); }, "2.0"},
        {"count text 0", [] { return orbicle::Get_Channel_Count_Text_From_Configuration(0); }, ""},
        {"count text 13", [] { return orbicle::Get_Channel_Count_Text_From_Configuration(13); }, "24"},
        {"count text 21", [] { return orbicle::Get_Channel_Count_Text_From_Configuration(21); }, "ChannelLayout 21"},
        {"layout of indices",
         [] {
             // 99 has no speaker name, so the text carries the number itself: L, R, 99. The second
             // argument is the number of entries and must match the array.
             const std::int32_t indices[] = {0, 1, 99};
             return orbicle::Build_Channel_Layout_Text(indices, 3);
         },
         "L R 99"},
        {"layout of list",
         [] {
             // A negative index has no name either and is printed with its sign, so it must not be
             // used as a table position before it is checked.
             return orbicle::Build_Channel_Layout_Text_From_List({0, 1, -5});
         },
         "L R -5"},
        {"layout of empty list", [] { return orbicle::Build_Channel_Layout_Text_From_List({}); }, ""},
        {"summary of list",
         [] {
             // Indices 0 to 5 make up 5.1, and 99, which has no known place, is counted behind the
             // plus sign, hence "5.1+1".
             return orbicle::Build_Channel_Summary_Text_From_List({0, 1, 2, 3, 4, 5, 99});
         },
         "5.1+1"},
        {"summary of empty list", [] { return orbicle::Build_Channel_Summary_Text_From_List({}); }, ""},
        {"index 40000 USAC", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(40000, true)); }, "17"},
        {"index 40000", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(40000, false)); }, "4"},
        {"index 8000 USAC", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(8000, true)); }, "8"},
        {"index 8000", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(8000, false)); }, "11"},
        {"index 48000", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(48000, true)); }, "3"},
        {"index 44100 USAC", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(44100, true)); }, "4"},
        {"index 96000", [] { return std::to_string(orbicle::Get_Sampling_Frequency_Index(96000, false)); }, "0"},
        {"type 29 format", [] { return std::string(orbicle::Get_Audio_Object_Type_Format_Name(29)); },
         "ParametricStereo"},
        {"type 29 codec", [] { return std::string(orbicle::Get_Audio_Object_Type_Codec_Name(29)); }, "PS"},
        {"type 31 format", [] { return std::string(orbicle::Get_Audio_Object_Type_Format_Name(31)); }, ""},
        {"type 31 codec", [] { return std::string(orbicle::Get_Audio_Object_Type_Codec_Name(31)); }, "(escape)"},
        {"type 20 format", [] { return std::string(orbicle::Get_Audio_Object_Type_Format_Name(20)); }, "ER AAC"},
        {"type 20 profile", [] { return std::string(orbicle::Get_Audio_Object_Type_Profile_Name(20)); }, ""},
        {"type 37 profile", [] { return std::string(orbicle::Get_Audio_Object_Type_Profile_Name(37)); }, "non-core"},
        {"type 38 codec", [] { return std::string(orbicle::Get_Audio_Object_Type_Codec_Name(38)); }, "SLS non-core"},
        {"type 0 all",
         [] {
             // Starting from a std::string makes each + append text. The three names are joined so
             // that one comparison with "" proves all three empty for type 0.
             return std::string(orbicle::Get_Audio_Object_Type_Format_Name(0)) +
                    orbicle::Get_Audio_Object_Type_Profile_Name(0) + orbicle::Get_Audio_Object_Type_Codec_Name(0);
         },
         ""},
        {"type 255 all",
         [] {
             // 255 is the largest 8-bit value and has no names. The lookups must still give valid
             // empty text, because building a std::string from a null pointer is undefined.
             return std::string(orbicle::Get_Audio_Object_Type_Format_Name(255)) +
                    orbicle::Get_Audio_Object_Type_Profile_Name(255) + orbicle::Get_Audio_Object_Type_Codec_Name(255);
         },
         ""},
    };
    // EXPECT_EQ does not end the loop, so one run reports all failing rows; the streamed name
    // tells which row failed, as the line number is the same for all.
    for (const Table_Case& c : cases)
        EXPECT_EQ(c.Run(), c.Expected) << c.Name;
}

} // namespace aac_tables_test
