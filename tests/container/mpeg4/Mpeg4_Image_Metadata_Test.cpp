// The metadata parsers that QuickTime/MP4 and HEIF hand blocks to: an XMP item of an image file and the ICC profile
// of a colour box.
#include "Mpeg4_Test_Support.h"

#include "support/Icc_Writer.h"

namespace mpeg4_test {
namespace mpeg4_image_metadata_test {
namespace {

using trelvox_test::Box;
using trelvox_test::Dv_Movie_Options;
using trelvox_test::Full_Box;
using trelvox_test::Make_Dv_Movie;

// The title is pasted in unescaped, so it must not contain "<" or "&".
std::string Xmp_Title(const std::string& title) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description><dc:title><rdf:Alt><rdf:li>" + title +
           "</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The argument must be complete boxes, headers included; they go into the sample entry of a
// two-frame PAL movie.
std::string Movie_With_Video_Boxes(const std::string& boxes) {
    Dv_Movie_Options o;
    o.Sample_Entry_Boxes = boxes;
    return Make_Dv_Movie(Pal_Frames(2), o);
}

} // namespace

TEST(Mpeg4ImageMetadata, XmpItemOfImageFile) {
    const std::string xmp = Xmp_Title("Sunset");
    // Item 1, unprotected, of type "mime", then its name and content type. Each terminator is
    // appended explicitly because concatenating a literal drops its own.
    const std::string infe = Full_Box("infe", 2, 0,
                                      U16(1) + U16(0) + "mime" + "xmp" + std::string(1, '\0') + "application/rdf+xml" +
                                          std::string(1, '\0'));
    const std::string hdlr = Full_Box("hdlr", 0, 0, U32(0) + "pict" + std::string(13, '\0'));
    // The item lies in "idat" (construction method 1), at offset 0.
    const std::string iloc = Full_Box("iloc", 1, 0,
                                      std::string{0x44, 0x00} + U16(1) + U16(1) + U16(1) + U16(0) + U16(1) + U32(0) +
                                          U32(static_cast<std::uint32_t>(xmp.size())));
    // "idat" comes before "iloc", so the parser has to keep the item's bytes until their location
    // is known. The extent counts from the start of the "idat" payload, so offset 0 holds whatever
    // the size of the boxes before it.
    const std::string file =
        Box("ftyp", std::string("heic") + U32(0) + "mif1heic") +
        Full_Box("meta", 0, 0, hdlr + Full_Box("iinf", 0, 0, U16(1) + infe) + Box("idat", xmp) + iloc);
    Mpeg4_Run run;
    run.Run(file);
    EXPECT_EQ(run.Field(StreamKind::General, "Title"), "Sunset");
}

TEST(Mpeg4ImageMetadata, ColourBoxProfile) {
    icc_writer::Profile_Form form;
    form.Model = "sRGB";
    Mpeg4_Run run;
    // The type "prof" announces an embedded ICC profile, whose bytes follow directly.
    run.Run(Movie_With_Video_Boxes(Box("colr", "prof" + icc_writer::Profile(form))));
    // This form of the box carries no colour code numbers, so both values have to come from the
    // profile.
    EXPECT_EQ(run.Field(StreamKind::Video, "colour_primaries"), "BT.709");
    EXPECT_EQ(run.Field(StreamKind::Video, "transfer_characteristics"), "sRGB/sYCC");
}

} // namespace mpeg4_image_metadata_test
} // namespace mpeg4_test
