// The C2PA chunk of a WAVE file: its manifest store reaches the General stream.
#include "Riff_Test_Support.h"
#include "support/Jumbf_Writer.h"
#include "support/Riff_Writer.h"

#include <string>

namespace riff_c2pa_test {

namespace {

using namespace riff_test;
namespace rw = riff_writer;

} // namespace

TEST(RiffC2pa, ManifestStoreChunk) {
    const std::string wave =
        rw::Build_Wave({rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 16)),
                        rw::Chunk("C2PA", jumbf_writer::Manifest_Store()), rw::Chunk("data", std::string(400, '\0'))});
    Riff_Run run;
    run.Run(wave);
    EXPECT_EQ(run.Field(StreamKind::General, "C2PA_Present"), "Yes") << run.All_Fields();
    EXPECT_EQ(run.Field(StreamKind::Audio, "Format"), "PCM");

    // The chunk as the file's last one.
    const Trace_On trace;
    Riff_Run last;
    last.Run(
        rw::Build_Wave({rw::Chunk("fmt ", rw::Wave_Format_Pcm(2, 48000, 16)), rw::Chunk("data", std::string(400, '\0')),
                        rw::Chunk("C2PA", jumbf_writer::Manifest_Store())}));
    EXPECT_EQ(last.Field(StreamKind::General, "C2PA_Present"), "Yes");
    EXPECT_NE(last.Trace.find("C2PA Claim Signature"), std::string::npos) << last.Trace;
}

} // namespace riff_c2pa_test
