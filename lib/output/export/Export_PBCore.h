// The PBCore exports: one analysed file as a PBCore 2 instantiation document (schema 2.0 or 2.1) or as a PBCore
// 1.2.1 description document, whose only filled part is the instantiation.
#pragma once

#include "config/Stream_Kind.h"

#include "WideString.h"

#include <cstdint>

namespace orbicle {

class Orbicle_Internal;
class Output_Node;

// version_2_1: the 2.1 schema location, else 2.0; the documents differ in nothing else.
vosk::WideString Compose_PBCore2_Report(Orbicle_Internal& analysis, bool version_2_1);
// At most one "instantiationEssenceTrack" for the stream: Other streams and Menus other than time codes get none.
void Append_PBCore2_Essence_Track(Output_Node& parent, Orbicle_Internal& analysis, StreamKind kind,
                                  std::uint64_t stream);
// "Moving Image", "Sound", "Static Image", "Text" by the first kind present in that order, else empty.
vosk::WideString Get_PBCore2_Media_Type(Orbicle_Internal& analysis);

vosk::WideString Compose_PBCore1_Report(Orbicle_Internal& analysis);
// At most one "pbcoreEssenceTrack" under the instantiation: Other and Image streams and Menus other than time
// codes get none.
void Append_PBCore1_Essence_Track(Output_Node& instantiation, Orbicle_Internal& analysis, StreamKind kind,
                                  std::uint64_t stream);
// "Video", "Sound", "Static Image", "Text" by the first kind present in that order, else empty.
vosk::WideString Get_PBCore1_Media_Type(Orbicle_Internal& analysis);

} // namespace orbicle
