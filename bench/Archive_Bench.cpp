// Disc images and archives from the page cache, against a plain read loop (what `dd if=FILE of=/dev/null bs=64k`
// does) over the same file, in one run:
//   - a 700 MB DV file (tests/fixtures/ffmpeg-pal-3.dv repeated) as VIDEO_TS/VTS_01_1.VOB of an ISO 9660 image,
//     with the fixture itself as VTS_01_0.IFO: at most 2 times the read loop, and at most 1.25 times the same DV
//     file analysed alone;
//   - a 1 GB tar holding one member: at most 4 times the read loop.
// Every analysis is whole (ParseSpeed 1) through the library. The files are written to a folder made with mkdtemp
// (under TMPDIR, else /tmp), read once to fill the page cache, and removed at the end. Each time is the best of
// three runs.
//
//   Archive_Bench
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include "Iso_Writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef TRELVOX_FIXTURES
#define TRELVOX_FIXTURES "tests/fixtures"
#endif

namespace {

constexpr std::uint64_t Dv_Frame = 144000;
constexpr std::uint64_t Block_Frames = 64; // 9,216,000 bytes: a whole number of 2,048-byte sectors
constexpr std::uint64_t Blocks = 76;       // 700 MB
constexpr std::uint64_t Tar_Member = std::uint64_t{1} << 30;

std::string Read_Fixture(const char* name) {
    std::ifstream file(std::string(TRELVOX_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool Append(const std::string& path, const std::string& bytes, std::uint64_t times, bool truncate) {
    std::ofstream out(path, std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
    for (std::uint64_t k = 0; k < times && out; ++k)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

void Put_Both32(std::string& image, std::size_t at, std::uint32_t value) {
    for (unsigned k = 0; k < 4; ++k) {
        image[at + k] = static_cast<char>(value >> (8 * k));
        image[at + 7 - k] = static_cast<char>(value >> (8 * k));
    }
}

// The image holds the first block of the VOB; the rest is appended to the file, and the VOB's record and the
// volume's size say the whole of it.
bool Write_Image(const std::string& path, const std::string& fixture, const std::string& block) {
    using trelvox_test::Iso_Writer;
    trelvox_test::Iso_Entry vob = trelvox_test::Iso_File("VTS_01_1.VOB;1", block);
    vob.Length = static_cast<std::uint32_t>(block.size() * Blocks);
    std::string image = Iso_Writer::Image(
        trelvox_test::Iso_Volume{},
        {trelvox_test::Iso_Folder("VIDEO_TS", {trelvox_test::Iso_File("VTS_01_0.IFO;1", fixture), vob})});
    if (image.size() % 2048 != 0 || image.compare(image.size() - block.size(), block.size(), block) != 0) return false;
    Put_Both32(image, 16 * 2048 + 80, static_cast<std::uint32_t>((image.size() + block.size() * (Blocks - 1)) / 2048));
    return Append(path, image, 1, true) && Append(path, block, Blocks - 1, false);
}

bool Write_Tar(const std::string& path) {
    std::string header(512, '\0');
    const std::string name = "member.bin";
    std::copy(name.begin(), name.end(), header.begin());
    const auto octal = [&](std::size_t at, std::size_t width, std::uint64_t value) {
        char digits[24];
        std::snprintf(digits, sizeof(digits), "%0*llo", static_cast<int>(width - 1),
                      static_cast<unsigned long long>(value));
        std::copy(digits, digits + width - 1, header.begin() + static_cast<std::ptrdiff_t>(at));
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, Tar_Member);
    octal(136, 12, 1049545845);
    header[156] = '0';
    std::copy_n("ustar\0" "00", 8, header.begin() + 257);
    std::fill_n(header.begin() + 148, 8, ' ');
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    char check[8];
    std::snprintf(check, sizeof(check), "%06o", sum);
    std::copy_n(check, 7, header.begin() + 148);
    return Append(path, header, 1, true) && Append(path, std::string(1 << 20, 'x'), Tar_Member >> 20, false) &&
           Append(path, std::string(1024, '\0'), 1, false);
}

std::uint64_t Read_Loop(const std::string& path) {
    static std::vector<char> buffer(65536);
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return 0;
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t count = read(descriptor, buffer.data(), buffer.size());
        if (count <= 0) break;
        total += static_cast<std::uint64_t>(count);
    }
    close(descriptor);
    return total;
}

std::string Analyse(const std::string& path) {
    orbicle::Orbicle_Internal analysis;
    analysis.Set_Option(u"ParseSpeed", u"1");
    vosk::WideString wide;
    wide.Decode_Utf8(path);
    analysis.Open_File(wide);
    return analysis.Get_Field_By_Name(orbicle::StreamKind::General, 0, u"Format").Encode_Utf8();
}

template <typename Run> double Best_Of_Three(Run run) {
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Report(const char* name, double time, double against, double target) {
    const double ratio = time / against;
    std::printf("%-22s %8.3f s / %6.3f s = %5.2f (target at most %.2f)%s\n", name, time, against, ratio, target,
                ratio <= target ? "" : "  MISSED");
}

} // namespace

int main() {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    const std::string fixture = Read_Fixture("ffmpeg-pal-3.dv");
    if (fixture.size() < Dv_Frame) {
        std::fprintf(stderr, "Archive_Bench: cannot read ffmpeg-pal-3.dv\n");
        return 1;
    }
    const std::uint64_t fixture_frames = fixture.size() / Dv_Frame;
    std::string block;
    for (std::uint64_t k = 0; k < Block_Frames; ++k)
        block.append(fixture, static_cast<std::size_t>((k % fixture_frames) * Dv_Frame), Dv_Frame);

    const char* temporary = std::getenv("TMPDIR");
    std::string folder_template = std::string(temporary && *temporary ? temporary : "/tmp") + "/archive_bench_XXXXXX";
    if (!mkdtemp(folder_template.data())) {
        std::perror("Archive_Bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folder_template;
    const std::string dv = (folder / "alone.dv").string();
    const std::string iso = (folder / "dvd.iso").string();
    const std::string tar = (folder / "one.tar").string();
    int result = 0;
    if (!Append(dv, block, Blocks, true) || !Write_Image(iso, fixture, block) || !Write_Tar(tar)) {
        std::fprintf(stderr, "Archive_Bench: cannot write the files in %s\n", folder.c_str());
        result = 1;
    } else {
        const std::string iso_format = Analyse(iso), dv_format = Analyse(dv), tar_format = Analyse(tar);
        std::printf("formats: %s, %s, %s\n", iso_format.c_str(), dv_format.c_str(), tar_format.c_str());
        if (iso_format != "ISO 9660 / DV" || dv_format != "DV" || tar_format != "TAR") {
            std::fprintf(stderr, "Archive_Bench: unexpected formats\n");
            result = 1;
        } else {
            for (const std::string& path : {dv, iso, tar})
                Read_Loop(path);
            const double iso_time = Best_Of_Three([&] { Analyse(iso); });
            const double iso_read = Best_Of_Three([&] { Read_Loop(iso); });
            const double dv_time = Best_Of_Three([&] { Analyse(dv); });
            const double tar_time = Best_Of_Three([&] { Analyse(tar); });
            const double tar_read = Best_Of_Three([&] { Read_Loop(tar); });
            std::printf("image %llu bytes, DV %llu bytes, tar %llu bytes\n",
                        static_cast<unsigned long long>(std::filesystem::file_size(iso)),
                        static_cast<unsigned long long>(std::filesystem::file_size(dv)),
                        static_cast<unsigned long long>(std::filesystem::file_size(tar)));
            Report("image / read", iso_time, iso_read, 2);
            Report("image / DV alone", iso_time, dv_time, 1.25);
            Report("tar / read", tar_time, tar_read, 4);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
