// What the analyses of the pieces of one sequence share (the track files that a composition plays one after the
// other, each read by an analysis of its own, in order): a parser of a piece that counts over the whole sequence
// keeps its sums here, of a type of its own, and names the fields it filled with them; the merge of the sequence
// takes those fields from the last piece that has them.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

struct Piece_Sequence_Record {
    void Add_Total_Field(const std::string& name) {
        if (std::find(Total_Fields.begin(), Total_Fields.end(), name) == Total_Fields.end())
            Total_Fields.push_back(name);
    }

    std::vector<std::string> Total_Fields;
    // The sums of the parser that keeps them (the DV analysis's counters).
    std::shared_ptr<void> Parser_Sums;
};

} // namespace orbicle
