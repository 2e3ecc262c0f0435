// The NISO Z39.87 export: the technical metadata of every still image of an analysed file as a MIX 2.0 document,
// with the user's descriptive metadata merged into "mix:Extension".
#pragma once

#include "WideString.h"

namespace orbicle {

class Orbicle_Internal;
class Output_Node;

// One complete document (declaration included) per Image stream, one after the other; one empty "mix:mix"
// document for a file without images. Empty when the external-metadata merge fails (it has sent its log message).
vosk::WideString Compose_Niso_Report(Orbicle_Internal& analysis, const vosk::WideString& metadata_table,
                                     const vosk::WideString& metadata_template);
// A new "mix:mix" with its namespaces, owned by the caller.
Output_Node* Make_Niso_Root();
// "mix:numerator" and, for a decimal with a fraction, "mix:denominator": 2.540 gives 254 over 100, 72.000 gives 72.
void Append_Niso_Rational(Output_Node& node, const vosk::WideString& value);

} // namespace orbicle
