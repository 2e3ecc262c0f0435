// Report_Sink: where the report writers put their text. It holds what they append and hands it on in pieces of
// whole lines as soon as more than a piece's size is held, so that a report of a long transfer is never held in
// memory whole. A piece always ends just after a "\n": a UTF-8 sequence or a "\r\n" never spans two pieces, and
// each piece can be converted for the console on its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace trelvox {

class Report_Sink {
public:
    static constexpr std::size_t Default_Piece_Size = 64 * 1024;
    using Piece_Receiver = std::function<void(std::string_view piece)>;

    explicit Report_Sink(Piece_Receiver receiver, std::size_t piece_size = Default_Piece_Size);
    Report_Sink(const Report_Sink&) = delete;
    Report_Sink& operator=(const Report_Sink&) = delete;

    Report_Sink& operator+=(std::string_view text);
    Report_Sink& operator+=(char c);
    void Append(std::size_t count, char c);
    // Hands on whatever is still held, a last line without line end included.
    void Finish();

private:
    void Took(std::size_t from);

    Piece_Receiver Receiver;
    std::size_t Piece_Size;
    std::string Held;
    // Just after the last "\n" of Held; 0 when Held has none.
    std::size_t Line_End = 0;
};

} // namespace trelvox
