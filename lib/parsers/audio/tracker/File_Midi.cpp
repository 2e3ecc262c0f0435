// MIDI: refused.
#include "parsers/audio/tracker/File_Midi.h"

namespace orbicle {

// Rejects in the parse step itself, without looking at the buffer.
File_Midi::File_Midi() {
    Parser_Label = "MIDI";
}

void File_Midi::Parse_Whole_Buffer() {
    Reject_Parser("MIDI");
}

} // namespace orbicle
