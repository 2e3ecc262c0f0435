// The cost of files whose work could grow faster than their size: playlists that name other playlists many times
// (two masters named in turn among them) and a master naming files of their own past the limit of streams, a DASH
// manifest naming an HLS master of many variants (of movies of DV tracks, and of MPEG-TS clips beside the same
// master named by an HLS master: streams whose sizes the completion derives),
// chained ID3v2 tags before the audio, compositions whose resources name one track file, ADM documents with many
// linked items, and PNG texts at their ceiling written as reports. The DV analysis reads every use of a track file
// (up to the limit of referenced analyses); the description alone reads it once. Each case is written into a
// scratch folder and described in a child process of its own; the child's maximum resident size and the time are
// printed.
//
//     build/bench/Bounded_Work_Bench [case ...]     (no case: all of them)
#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"

#include "Box_Writer.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The fixtures folder: the build names it; a build of this file alone reads it from the repository's root.
#ifndef TRELVOX_FIXTURES
#define TRELVOX_FIXTURES "tests/fixtures"
#endif

namespace {

const std::string Fixtures = TRELVOX_FIXTURES;

std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Hls_Master(std::size_t count, const std::string& variant) {
    std::string text = "#EXTM3U\n";
    for (std::size_t i = 0; i < count; ++i)
        text += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(i + 1) + "\n" + variant + "\n";
    return text;
}

// A master of count variants that name the given playlists in turn.
std::string Hls_Master_Alternating(std::size_t count, const std::vector<std::string>& variants) {
    std::string text = "#EXTM3U\n";
    for (std::size_t i = 0; i < count; ++i)
        text += "#EXT-X-STREAM-INF:BANDWIDTH=" + std::to_string(i + 1) + "\n" + variants[i % variants.size()] + "\n";
    return text;
}

// A DASH manifest of one video Representation whose BaseURL names the file.
std::string Dash_Naming(const std::string& name) {
    return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\"><Period>"
           "<AdaptationSet mimeType=\"video/mp2t\"><Representation id=\"1\" bandwidth=\"1\"><BaseURL>" +
           name + "</BaseURL></Representation></AdaptationSet></Period></MPD>\n";
}

// count media playlists, each naming a file of its own (a copy of bytes, named clip<i>.<extension>): a file that
// another road reaches brings its streams once, so that many streams take as many files. Answers their names.
std::vector<std::string> Distinct_Media(const std::string& folder, const std::string& bytes,
                                        const std::string& extension, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string clip = "clip" + std::to_string(i) + "." + extension;
        Write(folder + "/" + clip, bytes);
        names.push_back("media" + std::to_string(i) + ".m3u8");
        Write(folder + "/" + names.back(), "#EXTM3U\n#EXTINF:0.1,\n" + clip + "\n");
    }
    return names;
}

// A movie of 64 DV tracks that all read the first frame of the clip.
std::string Movie_Of_64_Tracks(const std::string& dv) {
    trelvox_test::Dv_Movie_Options options = trelvox_test::Ntsc_Dv_Movie_Options();
    options.Video_Track_Copies = 63;
    return trelvox_test::Make_Dv_Movie(dv.substr(0, 120000), options);
}

// A DASH manifest whose Representation names an HLS master of count / 64 variants, each naming a media playlist of
// a movie of 64 DV tracks of its own; answers the manifest's name.
std::string Dash_Over_Hls(const std::string& folder, const std::string& movie, std::size_t count) {
    const std::vector<std::string> variants = Distinct_Media(folder, movie, "mov", count / 64);
    Write(folder + "/master.m3u8", Hls_Master_Alternating(variants.size(), variants));
    Write(folder + "/dash.mpd", Dash_Naming("master.m3u8"));
    return folder + "/dash.mpd";
}

// An HLS master of count variants, each naming a media playlist of a copy of the MPEG-TS clip of its own, and the
// playlist that names that master: a DASH manifest's Representation (dash true) or an HLS master's one variant;
// answers its name.
std::string Over_Ts_Master(const std::string& folder, const std::string& ts, std::size_t count, bool dash) {
    const std::vector<std::string> variants = Distinct_Media(folder, ts, "ts", count);
    Write(folder + "/master.m3u8", Hls_Master_Alternating(count, variants));
    if (!dash) {
        Write(folder + "/top.m3u8", Hls_Master(1, "master.m3u8"));
        return folder + "/top.m3u8";
    }
    Write(folder + "/dash.mpd", Dash_Naming("master.m3u8"));
    return folder + "/dash.mpd";
}

std::string Uuid(std::size_t number) {
    const std::string digits = std::to_string(number);
    return "urn:uuid:00000000-0000-0000-0000-" + std::string(12 - digits.size(), '0') + digits;
}

// A composition of sequences of resources, all naming the track file of asset 3.
std::string Imf_Cpl(std::size_t resources, std::size_t sequences) {
    std::string list;
    for (std::size_t i = 0; i < resources; ++i)
        list += "<Resource xsi:type=\"TrackFileResourceType\"><Id>" + Uuid(10000 + i) +
                "</Id><EditRate>25 1</EditRate><IntrinsicDuration>10</IntrinsicDuration><EntryPoint>0</EntryPoint>"
                "<SourceDuration>10</SourceDuration><TrackFileId>" +
                Uuid(3) + "</TrackFileId></Resource>";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompositionPlaylist "
                       "xmlns=\"http://www.smpte-ra.org/schemas/2067-3/2016\" "
                       "xmlns:cc=\"http://www.smpte-ra.org/schemas/2067-2/2013\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><Id>" +
                       Uuid(902) +
                       "</Id><ContentTitle>T</ContentTitle><EditRate>25 1</EditRate><SegmentList><Segment>"
                       "<Id>" +
                       Uuid(801) + "</Id><SequenceList>";
    for (std::size_t s = 0; s < sequences; ++s)
        text += "<cc:MainImageSequence><Id>" + Uuid(20 + s) + "</Id><TrackId>" + Uuid(60 + s) + "</TrackId>" +
                "<ResourceList>" + list + "</ResourceList></cc:MainImageSequence>";
    return text + "</SequenceList></Segment></SegmentList></CompositionPlaylist>\n";
}

// A package of dv-a.mxf, its asset map and the composition; answers the composition's name.
std::string Imf_Package(const std::string& folder, std::size_t resources, std::size_t sequences) {
    std::filesystem::copy_file(Fixtures + "/dv-a.mxf", folder + "/dv-a.mxf");
    Write(folder + "/ASSETMAP.xml",
          "<?xml version=\"1.0\"?>\n<AssetMap xmlns=\"http://www.smpte-ra.org/schemas/429-9/2007/AM\"><Id>" +
              Uuid(900) + "</Id><AssetList><Asset><Id>" + Uuid(3) +
              "</Id><ChunkList><Chunk><Path>dv-a.mxf</Path></Chunk></ChunkList></Asset></AssetList></AssetMap>\n");
    Write(folder + "/CPL.xml", Imf_Cpl(resources, sequences));
    return folder + "/CPL.xml";
}

// Objects each naming one pack and one track UID, and those packs and track UIDs.
std::string Adm_Document(std::size_t count) {
    std::string objects, packs, uids;
    char id[64];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(id, sizeof id, "%04zX", 0x1001 + i % 0xEFFF);
        const std::string object(id);
        std::snprintf(id, sizeof id, "%08zX", i + 1);
        const std::string number(id);
        objects += "<audioObject audioObjectID=\"AO_" + object +
                   "\" audioObjectName=\"O\"><audioPackFormatIDRef>"
                   "AP_" +
                   number + "</audioPackFormatIDRef><audioTrackUIDRef>ATU_" + number +
                   "</audioTrackUIDRef></audioObject>\n";
        packs += "<audioPackFormat audioPackFormatID=\"AP_" + number + "\" audioPackFormatName=\"P\"/>\n";
        uids += "<audioTrackUID UID=\"ATU_" + number + "\"/>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<audioFormatExtended version=\"ITU-R_BS.2076-2\">\n" + objects +
           packs + uids + "</audioFormatExtended>\n";
}

std::string Png_Chunk(const char* type, const std::string& data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    const std::string body = type + data;
    chunk += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += static_cast<char>((crc >> shift) & 0xFF);
    return chunk;
}

// Forty zTXt chunks that each inflate to 60 MiB.
std::string Png_Texts() {
    const std::string text(60u << 20, 'a');
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
              static_cast<uLong>(text.size()), 9);
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n" + Png_Chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\0\0\0\0", 13));
    for (int i = 0; i < 40; ++i)
        png += Png_Chunk("zTXt", "Comment" + std::to_string(i) + std::string(2, '\0') + packed);
    std::string pixels = std::string(2, '\0');
    uLongf pixels_size = compressBound(2);
    std::string idat(pixels_size, '\0');
    compress(reinterpret_cast<Bytef*>(idat.data()), &pixels_size, reinterpret_cast<const Bytef*>(pixels.data()), 2);
    idat.resize(pixels_size);
    return png + Png_Chunk("IDAT", idat) + Png_Chunk("IEND", "");
}

struct Case {
    const char* Name;
    std::function<std::string(const std::string& folder)> Make; // writes the inputs, answers the name to open
    const char* Report;                                         // the report form written, null for none
    const char* Options = nullptr;                              // "key=value" set on the analysis
};

} // namespace

int main(int argc, char** argv) {
    std::string folder = (std::filesystem::temp_directory_path() / "bounded-work-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const std::string dv = Read(Fixtures + "/ffmpeg-ntsc-3.dv");
    const std::string ts = Read(Fixtures + "/aac-lc-20.ts");
    const std::string movie = Movie_Of_64_Tracks(dv);
    const char* const Ts_Limit = "File_References_Limit=8200";
    std::string tags;
    for (int i = 0; i < 100000; ++i)
        tags += std::string("ID3\x03\0\0\0\0\0\x0C"
                            "TIT2\0\0\0\x02\0\0\0a",
                            22);

    const std::vector<Case> cases = {
        // A master naming a master 4,096 times, which names a media playlist 4,096 times: the clip's streams once.
        {"hls-master-4096",
         [&](const std::string& f) {
             Write(f + "/clip.dv", dv);
             Write(f + "/media.m3u8", "#EXTM3U\n#EXTINF:0.1,\nclip.dv\n");
             Write(f + "/second.m3u8", Hls_Master(4096, "media.m3u8"));
             Write(f + "/master.m3u8", Hls_Master(4096, "second.m3u8"));
             return f + "/master.m3u8";
         },
         nullptr},
        // A master naming 65 media playlists, each of a movie of 64 DV tracks of its own: 4,160 streams, 4,096 of
        // them described.
        {"hls-distinct-4096",
         [&](const std::string& f) {
             const std::vector<std::string> variants = Distinct_Media(f, movie, "mov", 65);
             Write(f + "/master.m3u8", Hls_Master_Alternating(variants.size(), variants));
             return f + "/master.m3u8";
         },
         nullptr},
        // Two masters named in turn, each naming a media playlist 4,096 times.
        {"hls-two-masters",
         [&](const std::string& f) {
             Write(f + "/clip.dv", dv);
             Write(f + "/media.m3u8", "#EXTM3U\n#EXTINF:0.1,\nclip.dv\n");
             Write(f + "/x1.m3u8", Hls_Master(4096, "media.m3u8"));
             Write(f + "/y1.m3u8", Hls_Master(4096, "media.m3u8"));
             Write(f + "/master.m3u8", Hls_Master_Alternating(4096, {"x1.m3u8", "y1.m3u8"}));
             return f + "/master.m3u8";
         },
         nullptr},
        // One DASH Representation naming an HLS master of 1,024, 2,048 and 4,096 streams (16, 32 and 64 movies):
        // the merge of a result into a stream that the manifest made.
        {"dash-hls-1024", [&](const std::string& f) { return Dash_Over_Hls(f, movie, 1024); }, nullptr},
        {"dash-hls-2048", [&](const std::string& f) { return Dash_Over_Hls(f, movie, 2048); }, nullptr},
        {"dash-hls-4096", [&](const std::string& f) { return Dash_Over_Hls(f, movie, 4096); }, nullptr},
        // The same master of MPEG-TS clips named by a DASH Representation and by an HLS master: the completion of
        // the manifest's 4,096 merged streams takes the sum of their sizes once, not once per stream. Each clip and
        // its playlist are analyses of their own: the limit of referenced analyses is raised past them.
        {"dash-ts-1024", [&](const std::string& f) { return Over_Ts_Master(f, ts, 1024, true); }, nullptr, Ts_Limit},
        {"dash-ts-2048", [&](const std::string& f) { return Over_Ts_Master(f, ts, 2048, true); }, nullptr, Ts_Limit},
        {"dash-ts-4096", [&](const std::string& f) { return Over_Ts_Master(f, ts, 4096, true); }, nullptr, Ts_Limit},
        {"hls-ts-1024", [&](const std::string& f) { return Over_Ts_Master(f, ts, 1024, false); }, nullptr, Ts_Limit},
        {"hls-ts-2048", [&](const std::string& f) { return Over_Ts_Master(f, ts, 2048, false); }, nullptr, Ts_Limit},
        {"hls-ts-4096", [&](const std::string& f) { return Over_Ts_Master(f, ts, 4096, false); }, nullptr, Ts_Limit},
        {"hls-8x7",
         [&](const std::string& f) {
             Write(f + "/clip.dv", dv);
             Write(f + "/l7.m3u8", "#EXTM3U\n#EXTINF:0.1,\nclip.dv\n");
             for (int level = 6; level >= 0; --level)
                 Write(f + "/l" + std::to_string(level) + ".m3u8",
                       Hls_Master(8, "l" + std::to_string(level + 1) + ".m3u8"));
             return f + "/l0.m3u8";
         },
         nullptr},
        {"id3-mp3",
         [&](const std::string& f) {
             Write(f + "/tags.mp3", tags + Read(Fixtures + "/cbr-id3.mp3"));
             return f + "/tags.mp3";
         },
         nullptr},
        {"id3-wav",
         [&](const std::string& f) {
             Write(f + "/tags.wav", tags + Read(Fixtures + "/mp3.wav"));
             return f + "/tags.wav";
         },
         nullptr},
        {"id3-alone",
         [&](const std::string& f) {
             Write(f + "/tags.id3", tags);
             return f + "/tags.id3";
         },
         nullptr},
        {"imf-256", [&](const std::string& f) { return Imf_Package(f, 256, 1); }, nullptr, "File_DvDif_Analysis=1"},
        {"imf-1500", [&](const std::string& f) { return Imf_Package(f, 1500, 1); }, nullptr, "File_DvDif_Analysis=1"},
        {"imf-16x4096", [&](const std::string& f) { return Imf_Package(f, 4096, 16); }, nullptr,
         "File_DvDif_Analysis=1"},
        // Without the DV analysis the track file is analysed once for all its uses.
        {"imf-16x4096-info", [&](const std::string& f) { return Imf_Package(f, 4096, 16); }, nullptr},
        {"adm-20000",
         [&](const std::string& f) {
             Write(f + "/adm.xml", Adm_Document(20000));
             return f + "/adm.xml";
         },
         nullptr},
        {"adm-100000",
         [&](const std::string& f) {
             Write(f + "/adm.xml", Adm_Document(100000));
             return f + "/adm.xml";
         },
         nullptr},
        {"png-json",
         [&](const std::string& f) {
             Write(f + "/texts.png", Png_Texts());
             return f + "/texts.png";
         },
         "JSON"},
        {"png-text",
         [&](const std::string& f) {
             Write(f + "/texts.png", Png_Texts());
             return f + "/texts.png";
         },
         ""},
    };

    for (const Case& c : cases) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || std::string(argv[i]) == c.Name;
        if (!wanted) continue;
        const std::string where = folder + "/" + c.Name;
        std::filesystem::create_directories(where);
        const std::string name = c.Make(where);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            orbicle::Orbicle_Internal analysis;
            if (c.Options) {
                const std::string option = c.Options;
                const std::size_t equal = option.find('=');
                vosk::WideString key, value;
                key.Decode_Utf8(option.substr(0, equal));
                value.Decode_Utf8(option.substr(equal + 1));
                analysis.Set_Option(key, value);
            }
            vosk::WideString wide;
            wide.Decode_Utf8(name);
            analysis.Set_Option(u"File_ParseSpeed", u"1");
            if (analysis.Open_File(wide) == 0) std::_Exit(1);
            std::size_t written = 0;
            if (c.Report) {
                vosk::WideString form;
                form.Decode_Utf8(c.Report);
                orbicle::Global_Config::Instance().Set_Option(u"Inform", form);
                written = orbicle::Get_Report_Text_Utf8({&analysis}).size();
            }
            std::_Exit(c.Report && written == 0 ? 1 : 0);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-16s input %9.1f KB: maximum resident size %7.1f MB, %7.3f s%s\n", c.Name,
                    std::filesystem::file_size(name) / 1000.0, usage.ru_maxrss / 1024.0, seconds,
                    WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (failed)");
        std::fflush(stdout);
        std::filesystem::remove_all(where);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
