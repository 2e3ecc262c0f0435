// Opens the file named on the command line through the installed list interface and prints its General format and
// the DV analysis's frame count.
#include "core/AnalysisList.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    orbicle::AnalysisList list;
    list.Set_Option(u"ParseSpeed", u"1");
    list.Set_Option(u"File_DvDif_Analysis", u"1");
    vosk::WideString name;
    name.Decode_Utf8(argv[1]);
    if (list.Open(name) != 1) return 1;
    const vosk::WideString format = list.Get_Field(0, orbicle::StreamKind::General, 0, u"Format");
    const vosk::WideString frames = list.Get_Field(0, orbicle::StreamKind::Video, 0, u"FrameCount");
    std::printf("%s %s\n", format.Encode_Utf8().c_str(), frames.Encode_Utf8().c_str());
    return 0;
}
