// The code tables of ISO/IEC 13818-2 Annex B as the macroblock walk uses them: no code is the beginning of another,
// the codes of each table fill at most the whole code space (the three size and dual-prime tables fill it all), and
// the lookup arrays give every code back with its length.
#include "parsers/video/mpegv/Mpegv_Vlc_Tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mpegv_vlc_tables_test {

TEST(MpegvVlcTables, PrefixFreeAndFoundByTheLookup) {
    using orbicle::Mpegv_Vlc;
    struct Case {
        Mpegv_Vlc Table;
        std::size_t Count;
        bool Complete;
    };
    const Case cases[] = {
        {Mpegv_Vlc::Address_Increment, 34, false},
        {Mpegv_Vlc::Type_I, 2, false},
        {Mpegv_Vlc::Type_P, 7, false},
        {Mpegv_Vlc::Type_B, 11, false},
        {Mpegv_Vlc::Coded_Block_Pattern, 64, false},
        {Mpegv_Vlc::Motion_Code, 17, false},
        {Mpegv_Vlc::Dual_Prime, 3, true},
        {Mpegv_Vlc::Dc_Size_Luminance, 12, true},
        {Mpegv_Vlc::Dc_Size_Chrominance, 12, true},
        {Mpegv_Vlc::Dct_Zero, 223, false},
        {Mpegv_Vlc::Dct_One, 224, false},
    };
    for (const Case& c : cases) {
        const orbicle::Vlc_Table& table = orbicle::Get_Mpegv_Vlc_Table(c.Table);
        std::vector<std::string> codes;
        unsigned length = 0;
        for (std::size_t k = 0; table.Codes[k].Added_Bits != orbicle::Vlc_Code::End_Of_Codes; ++k) {
            length += table.Codes[k].Added_Bits;
            std::string bits;
            for (unsigned b = length; b-- > 0;)
                bits += (table.Codes[k].Code >> b) & 1 ? '1' : '0';
            codes.push_back(bits);
            // The lookup of the code followed by zero bits.
            const std::uint32_t pattern = table.Codes[k].Code << (table.Lookup_Bits - length);
            EXPECT_EQ(table.Index_Of_Pattern[pattern], k) << bits;
            EXPECT_EQ(table.Length_Of_Pattern[pattern], length) << bits;
        }
        EXPECT_EQ(codes.size(), c.Count) << static_cast<int>(c.Table);
        double space = 0;
        for (const std::string& a : codes) {
            space += 1.0 / static_cast<double>(1u << a.size());
            for (const std::string& b : codes) {
                if (&a == &b) continue;
                EXPECT_NE(b.compare(0, a.size(), a), 0) << a << " begins " << b;
            }
        }
        if (c.Complete)
            EXPECT_DOUBLE_EQ(space, 1.0) << static_cast<int>(c.Table);
        else
            EXPECT_LE(space, 1.0) << static_cast<int>(c.Table);
    }
}

} // namespace mpegv_vlc_tables_test
