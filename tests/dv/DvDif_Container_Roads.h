// The roads of a damaged DV stream through a container: each frame's bytes as captured (dv_damage::Frame_Samples)
// one sample of an AVI file (OpenDML type 2) or of a QuickTime movie, read by name through the library, which hands
// each sample to the DV parser. The lines must be those of the raw bytes.
#pragma once

#include "dv/DvDif_Damage_Oracle.h"
#include "dv/DvDif_Roads.h"

#include "Box_Writer.h"
#include "Riff_Writer.h"
#include "Scratch_Folder.h"

#include <string>
#include <vector>

namespace dv_test {

enum class Container { Avi, Mov };

inline const char* Container_Name(Container container) {
    return container == Container::Avi ? "AVI" : "MOV";
}

// The file of the container holding samples, one a frame as captured.
inline std::string Container_File(const dv_damage::Intact& intact, const std::vector<dv_damage::Bytes>& samples,
                                  Container container) {
    std::vector<std::string> frames;
    std::string raw;
    std::vector<std::uint32_t> sizes;
    for (const dv_damage::Bytes& sample : samples) {
        frames.emplace_back(sample.begin(), sample.end());
        raw += frames.back();
        sizes.push_back(static_cast<std::uint32_t>(sample.size()));
    }
    if (container == Container::Avi) {
        riff_writer::Avi_Options options;
        if (intact.Channels == 4) options.Dv_Handler = "dvhd";
        return riff_writer::Build_Avi(frames, options);
    }
    trelvox_test::Dv_Movie_Options movie;
    movie.Sample_Sizes = sizes;
    if (!intact.Is_50) {
        movie.Sample_Entry_Code = "dvc ";
        movie.Height = 480;
        movie.Media_Time_Scale = 30000;
        movie.Sample_Duration = 1001;
    }
    if (intact.Channels == 2) movie.Sample_Entry_Code = intact.Is_50 ? "dv5p" : "dv5n";
    if (intact.Channels == 4) {
        movie.Sample_Entry_Code = intact.Is_50 ? "dvh5" : "dvh6";
        movie.Width = 1920;
        movie.Height = 1080;
    }
    return trelvox_test::Make_Dv_Movie(raw, movie);
}

// The damaged stream through the container, read by name.
inline Analysed Library_In_Container(const dv_damage::Intact& intact, const dv_damage::Damage& damage,
                                     Container container, const trelvox_test::Scratch_Folder& folder) {
    const std::string file = Container_File(intact, dv_damage::Frame_Samples(intact, damage), container);
    const std::string path = folder.Write(container == Container::Avi ? "case.avi" : "case.mov",
                                          std::vector<std::uint8_t>(file.begin(), file.end()));
    return Library_By_Name(path);
}

} // namespace dv_test
