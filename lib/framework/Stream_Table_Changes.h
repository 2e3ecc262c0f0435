// A count of the changes made to the stream tables of the parsers that run on this thread: values stored or
// emptied, extra fields and their options, streams created or removed, values that wait for their stream. A store
// of the text already held is not a change.
//
// The completion driver reads it around each of its passes: a pass that left it where it was changed nothing, so
// running that same pass again on the same tables finds nothing either. Changes made to other parsers' tables in
// the meantime only make such a pass run again.
#pragma once

#include <cstdint>

namespace orbicle {

inline thread_local std::uint64_t Stream_Table_Changes = 0;

inline void Count_Stream_Table_Change() {
    ++Stream_Table_Changes;
}

} // namespace orbicle
