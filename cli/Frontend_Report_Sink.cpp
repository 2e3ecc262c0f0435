/*
 * Gathers appended text and passes it to the receiver in pieces that end at a line end. Both
 * operators and Append go through Took, which decides whether a piece is due; Finish must come
 * last, as it alone hands on an unfinished line.
 */
#include "Frontend_Report_Sink.h"

#include <algorithm>
#include <utility>

namespace trelvox {

Report_Sink::Report_Sink(Piece_Receiver receiver, std::size_t piece_size)
    : Receiver(std::move(receiver)), Piece_Size(piece_size) {}

Report_Sink& Report_Sink::operator+=(std::string_view text) {
    const std::size_t from = Held.size();
    Held.append(text);
    Took(from);
    return *this;
}

Report_Sink& Report_Sink::operator+=(char c) {
    const std::size_t from = Held.size();
    Held.push_back(c);
    Took(from);
    return *this;
}

void Report_Sink::Append(std::size_t count, char c) {
    const std::size_t from = Held.size();
    Held.append(count, c);
    Took(from);
}

void Report_Sink::Took(std::size_t from) {
    // Only the new bytes are searched: a long line appended in many small parts costs no more than its length.
    const std::size_t last = std::string_view(Held).substr(from).rfind('\n');
    if (last != std::string_view::npos) Line_End = from + last + 1;
    // A single line longer than Piece_Size stays held until its line end arrives.
    if (Held.size() <= Piece_Size || Line_End == 0) return;
    // The view points into Held and is valid only during the call.
    Receiver(std::string_view(Held).substr(0, Line_End));
    Held.erase(0, Line_End);
    Line_End = 0;
}

void Report_Sink::Finish() {
    if (!Held.empty()) Receiver(Held);
    Held.clear();
    Line_End = 0;
}

} // namespace trelvox
