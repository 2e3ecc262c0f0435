// File__MultipleParsing: the probe-all parser, which recognises the format of a source that arrives in buffers
// and cannot be read twice from its start (standard input, URLs, buffers given by a caller, analyses nested in
// parsers, embedded pictures).
//
// It holds one instance of every candidate parser (the probe list of the registry), gives every buffer to each of
// them in order, drops those that reject and keeps the first that accepts. A candidate of the probe list is built
// when the first buffer reaches it: those after the one that accepts in the first buffer are never built. The candidates share its stream tables,
// configuration and trace text, so whatever the chosen one fills is already in the prober's tables. When every
// candidate has rejected, a File_Unknown takes their place and the prober is accepted and asked to finish.
#pragma once

#include "core/Parser_Registry.h"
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
    File__Analyze* Get_Candidate(std::size_t index) const;

    void Start_Input(std::uint64_t source_size) override;
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;

private:
    struct Candidate {
        std::unique_ptr<File__Analyze> Parser; // null until built
        Parser_Factory Factory = nullptr;      // builds the parser of a candidate not built yet
        bool Input_Ended = false;              // its input has been ended (Finalize_Input) since its input began
    };
    // The parser of the candidate, built (and its input begun, when the prober's has) on first use.
    File__Analyze& Built(Candidate& candidate) const;
    // Builds every candidate not built yet.
    void Build_All();
    // Keeps only the candidate at the index.
    void Keep_Only(std::size_t index);
    // Mirrors the status and the jump request of the single candidate on the prober; false when the candidate
    // had to be dropped.
    bool Follow_Single_Candidate();

    mutable std::vector<Candidate> Candidates;
    // The input as the last Start_Input began it, for the candidates built later.
    bool Input_Begun = false;
    bool Begun_As_Sub_Parser = false;
    std::uint64_t Begun_Size = No_Value;
    vosk::WideString Begun_Name;
};

} // namespace orbicle
