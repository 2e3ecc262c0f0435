#include "Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace base64_test {

using vosk::Decode_Base64;
using vosk::Encode_Base64;

// RFC 4648, section 10.
TEST(Base64, StandardTestVectorsBothWays) {
    struct Case {
        const char* Bytes;
        const char* Text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Encode_Base64(c.Bytes), c.Text);
        EXPECT_EQ(Decode_Base64(c.Text), c.Bytes);
    }
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    EXPECT_EQ(Decode_Base64(Encode_Base64(bytes)), bytes);
}

TEST(Base64, DecodingStopsAtTheFirstPadAndSkipsForeignCharacters) {
    EXPECT_EQ(Decode_Base64("Zm8=Zm9v"), "fo");
    EXPECT_EQ(Decode_Base64("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(Decode_Base64("Z"), "");
    EXPECT_EQ(Decode_Base64("!!!"), "");
}

TEST(Base64, EveryLengthRoundTripsWithoutLineBreaks) {
    std::string bytes;
    for (int length = 0; length < 200; ++length) {
        const std::string text = Encode_Base64(bytes);
        EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(Decode_Base64(text), bytes);
        bytes += static_cast<char>(length * 37 + 11);
    }
    EXPECT_EQ(Encode_Base64(std::string(1, '\xFF')), "/w==");
}

TEST(Base64, PaddingEndsTheDataWhereverItStands) {
    struct Case {
        const char* Text;
        const char* Bytes;
    } cases[] = {
        {"Zg==Zm9v", "f"},    // third position, groups follow
        {"Zm8=Zm9v", "fo"},   // fourth position
        {"Zm9v=Zm9v", "foo"}, // first position of a group: nothing more, not all-ones bits
        {"Zm9vY=", "foo"},    // second position
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode_Base64(c.Text), c.Bytes) << c.Text;
}

} // namespace base64_test
