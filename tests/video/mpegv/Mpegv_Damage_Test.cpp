// Damaged and hostile MPEG video: cut, flipped and shuffled streams, headers and user data of every size, and long
// groups of pictures. Every run ends (the reader's guard fails a parser that does not progress), nothing is read
// outside its buffer (the sanitizer tree), and the table of picture slots stays bounded.
#include "Mpegv_Test_Support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mpegv_damage_test {

using namespace mpegv_test;
using orbicle::StreamKind;
using trelvox_test::Read_Fixture;

namespace {

// The first group of pictures of the MPEG-2 fixture, with captions in its pictures.
std::string First_Group() {
    const std::string bytes = Read_Fixture("m2v-pal-16x9-21.m2v");
    return bytes.substr(0, bytes.find(std::string("\0\0\1\xB3", 4), 4));
}

void Run_All_Ways(const std::string& bytes) {
    for (const bool macroblocks : {false, true}) {
        Mpegv_Run run;
        run.Config.Set_File_Macroblocks_Parse(macroblocks ? 1 : 0);
        run.Run(bytes, orbicle::No_Value, 4096);
        EXPECT_TRUE(run.Parser.Is_Finished());
    }
}

} // namespace

TEST(MpegvDamage, CutFlippedAndShuffledStreams) {
    const Stand_In_Guard guard;
    const std::string group = First_Group();
    for (std::size_t cut = 100; cut < group.size(); cut += 2311)
        Run_All_Ways(group.substr(0, cut));
    for (std::size_t at = 4; at < group.size(); at += 1601) {
        std::string flipped = group;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
        flipped[at / 2] = static_cast<char>(flipped[at / 2] ^ 0x5A);
        Run_All_Ways(flipped);
    }
    // The elements in another order.
    std::vector<std::string> elements;
    for (std::size_t at = 0; at < group.size();) {
        std::size_t next = group.find(std::string("\0\0\1", 3), at + 3);
        if (next == std::string::npos) next = group.size();
        elements.push_back(group.substr(at, next - at));
        at = next;
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::vector<std::string> shuffled = elements;
        for (std::size_t k = shuffled.size(); k > 1; --k)
            std::swap(shuffled[k - 1], shuffled[(k * 2654435761u + seed * 40503u) % k]);
        std::string bytes;
        for (const std::string& element : shuffled)
            bytes += element;
        Run_All_Ways(bytes);
    }
}

// Every header and user data cut at every size, with and without the bytes that follow.
TEST(MpegvDamage, ElementsOfEverySize) {
    const Stand_In_Guard guard;
    scw::Sequence custom;
    custom.Intra_Matrix.assign(64, 16);
    scw::Display_Ext colour;
    colour.Colour = true;
    const std::string elements[] = {
        scw::Sequence_Header(custom),
        scw::Sequence_Extension(),
        scw::Sequence_Display_Extension(colour),
        scw::Picture_Spatial_Scalable_Extension(1),
        scw::Group_Of_Pictures(),
        scw::Picture_Header({1, 3}),
        scw::Picture_Coding_Extension(),
        scw::Ga94_Captions(5),
        scw::User_Data(std::string("\x43\x43\x01\xF8\x8A\x12\x34", 7)),
        scw::User_Data(std::string("\x03\x81\x11\x12", 4)),
        scw::User_Data(std::string("DTG1\x41\xF8", 6)),
        scw::User_Data(std::string("GA94\x06\x1F\x00\x10", 8)),
        scw::User_Data("encoded by TMPGEnc (ver. 2.5)"),
    };
    const std::string before = scw::Sequence_Header() + scw::Sequence_Extension() + scw::Group_Of_Pictures() +
                               scw::Picture_Header() + scw::Picture_Coding_Extension() + scw::Slice();
    for (const std::string& element : elements)
        for (std::size_t size = 4; size <= element.size(); ++size) {
            const std::string cut = element.substr(0, size);
            Mpegv_Run at_end;
            at_end.Run(Padded(before + cut));
            Mpegv_Run followed;
            followed.Run(
                Padded(before + cut + scw::Picture_Header({2, 2}) + scw::Picture_Coding_Extension() + scw::Slice()));
            EXPECT_TRUE(followed.Parser.Is_Accepted());
        }
}

// Groups of a thousand pictures, one after another: the temporal_reference of 10 bits wraps, and the table of picture
// slots is trimmed at 2048 entries.
TEST(MpegvDamage, LongGroupsOfPictures) {
    const Stand_In_Guard guard;
    scw::Stream_Builder stream;
    stream.Sequence_Start();
    for (int group = 0; group < 6; ++group) {
        stream.Group(scw::Gop());
        for (std::uint16_t k = 0; k < 2048; ++k)
            stream.Picture_With({static_cast<std::uint16_t>(k % 1024), std::uint8_t(k == 0 ? 1 : 2)}, {},
                                k % 7 == 0 ? scw::Ga94_Captions(static_cast<std::uint8_t>(k)) : std::string());
    }
    Mpegv_Run run;
    run.Run(stream.Bytes);
    EXPECT_TRUE(run.Parser.Is_Finished());
    EXPECT_LE(run.Parser.Temporal_References.size(), 3072U);
    EXPECT_LE(run.Parser.Caption_Bytes_Held, orbicle::File_Mpegv::Caption_Bytes_Limit);
    EXPECT_EQ(run.Field(StreamKind::Video, "Format_Profile"), "Main@Main");
}

} // namespace mpegv_damage_test
