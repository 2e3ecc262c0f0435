// File__MultipleParsing: the probe-all parser, which recognises the format of a source that arrives in buffers
// and cannot be read twice from its start (standard input, URLs, buffers given by a caller, analyses nested in
// parsers, embedded pictures).
//
// It holds one instance of every candidate parser (the probe list of the registry), gives every buffer to each of
// them in order, drops those that reject and keeps the first that accepts. The candidates share its stream tables,
// configuration and trace text, so whatever the chosen one fills is already in the prober's tables. When every
// candidate has rejected, a File_Unknown takes their place and the prober is accepted and asked to finish.
#pragma once

#include "framework/File__Analyze.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class File__MultipleParsing : public File__Analyze {
public:
    // Every candidate of the probe list that this build has, in order.
    File__MultipleParsing();
    // A prober over the given candidates, in the given order (callers and tests that probe a smaller set).
    explicit File__MultipleParsing(std::vector<std::unique_ptr<File__Analyze>> candidates);
    ~File__MultipleParsing() override;

    // When exactly one candidate remains, hands it over to the caller (the analysis installs it as its parser in
    // place of the prober); otherwise null and nothing changes.
    std::unique_ptr<File__Analyze> Take_Chosen_Parser();

    // The candidates still in the running, in order.
    std::size_t Get_Candidate_Count() const { return Candidates.size(); }
    File__Analyze* Get_Candidate(std::size_t index) const {
        return index < Candidates.size() ? Candidates[index].Parser.get() : nullptr;
    }

    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;

private:
    struct Candidate {
        std::unique_ptr<File__Analyze> Parser;
        bool Input_Ended = false; // its input has been ended (Finalize_Input) since its input began
    };
    // Keeps only the candidate at the index.
    void Keep_Only(std::size_t index);
    // Mirrors the status and the jump request of the single candidate on the prober; false when the candidate
    // had to be dropped.
    bool Follow_Single_Candidate();

    std::vector<Candidate> Candidates;
};

} // namespace orbicle
