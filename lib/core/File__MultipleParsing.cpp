#include "core/File__MultipleParsing.h"

#include "config/Analysis_Config.h"
#include "core/Parser_Registry.h"
#include "parsers/archive/File_Unknown.h"

#include <algorithm>
#include <span>
#include <utility>

namespace orbicle {

File__MultipleParsing::File__MultipleParsing() {
    const std::span<const Parser_Entry> list = Get_Probe_Candidate_List();
    Candidates.reserve(list.size());
    for (const Parser_Entry& entry : list)
        if (entry.Factory) Candidates.push_back({nullptr, entry.Factory, false});
}

File__MultipleParsing::File__MultipleParsing(std::vector<std::unique_ptr<File__Analyze>> candidates) {
    for (std::unique_ptr<File__Analyze>& parser : candidates)
        if (parser) Candidates.push_back({std::move(parser), nullptr, false});
}

// The candidates go before the File__Base part, which may own the stream tables they share.
File__MultipleParsing::~File__MultipleParsing() = default;

File__Analyze& File__MultipleParsing::Built(Candidate& candidate) const {
    if (!candidate.Parser) {
        candidate.Parser = candidate.Factory();
        File__Analyze& parser = *candidate.Parser;
        // As Start_Input would have begun it with the others.
        if (Input_Begun) {
            parser.Attach_Analysis(Per_File_Config, Trace_Output, Stream_Values, Stream_Extra_Fields);
            parser.Is_Sub_Parser = Begun_As_Sub_Parser;
            parser.Source_Name = Begun_Name;
            parser.Open_Input(Begun_Size);
        }
    }
    return *candidate.Parser;
}

File__Analyze* File__MultipleParsing::Get_Candidate(std::size_t index) const {
    return index < Candidates.size() ? &Built(Candidates[index]) : nullptr;
}

void File__MultipleParsing::Build_All() {
    for (Candidate& candidate : Candidates)
        Built(candidate);
}

std::unique_ptr<File__Analyze> File__MultipleParsing::Take_Chosen_Parser() {
    if (Candidates.size() != 1) return nullptr;
    Built(Candidates.front());
    std::unique_ptr<File__Analyze> chosen = std::move(Candidates.front().Parser);
    Candidates.clear();
    return chosen;
}

void File__MultipleParsing::Start_Input(std::uint64_t source_size) {
    Input_Begun = true;
    Begun_As_Sub_Parser = Is_Sub_Parser;
    Begun_Size = source_size;
    Begun_Name = Source_Name;
    for (Candidate& candidate : Candidates) {
        candidate.Input_Ended = false;
        if (!candidate.Parser) continue; // begun so when built
        File__Analyze& parser = *candidate.Parser;
        parser.Attach_Analysis(Per_File_Config, Trace_Output, Stream_Values, Stream_Extra_Fields);
        parser.Is_Sub_Parser = Is_Sub_Parser;
        parser.Source_Name = Source_Name;
        parser.Open_Input(source_size);
    }
}

void File__MultipleParsing::Handle_Discontinuity() {
    Build_All();
    for (Candidate& candidate : Candidates)
        candidate.Parser->Resync_After_Jump();
}

void File__MultipleParsing::Keep_Only(std::size_t index) {
    Candidate kept = std::move(Candidates[index]);
    Candidates.clear();
    Candidates.push_back(std::move(kept));
}

bool File__MultipleParsing::Follow_Single_Candidate() {
    File__Analyze& chosen = Built(Candidates.front());

    // A jump to exactly the end of a known input is the chosen parser's way of saying it has read all it wants:
    // it is finished here, like a reader would at the end of the data, so that it keeps the source and completes
    // its streams instead of being dropped for the placeholder.
    if (Source_Size != No_Value && chosen.Goto_Offset == Source_Size) {
        chosen.Goto_Offset = No_Value;
        chosen.Run_Finishing();
    }
    if (chosen.Is_Finished() && !chosen.Is_Accepted()) {
        Candidates.clear();
        return false;
    }

    const std::uint32_t status = chosen.Status_Word;
    if ((status & Status_Accepted) && !Is_Accepted()) {
        if (Parser_Label.empty()) Parser_Label = chosen.Parser_Label;
        Accept_Parser();
    }
    if ((status & Status_Filled) && !Is_Filled()) Run_Fill();
    if ((status & Status_Updated) && !Is_Updated()) Run_Update_If_Accepted();
    if ((status & Status_Finished) && !Is_Finished()) Request_Finish();

    if (chosen.Goto_Offset < Source_Size) Goto_Offset = chosen.Goto_Offset;

    // A parser writes its element trace at the end of its input only into an empty text.
    if (Trace_Output) Trace_Output->clear();
    return true;
}

void File__MultipleParsing::Parse_Whole_Buffer() {
    const std::uint64_t cursor = std::min(Buffer_Cursor, Buffer_Length);
    const std::uint8_t* data = Buffer_Data ? Buffer_Data + cursor : nullptr;
    const std::uint64_t size = Buffer_Length - cursor;

    // The jump the single candidate asked for has been carried out by this parser's reader (the pending target
    // is then cleared): the candidate goes on where the reader now reads.
    if (Candidates.size() == 1 && Built(Candidates.front()).Goto_Offset != No_Value) {
        File__Analyze& single = *Candidates.front().Parser;
        single.Goto_Offset = Goto_Offset;
        if (Goto_Offset == No_Value) single.Set_Source_Offset(Source_Offset + cursor);
    }

    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length == Source_Size;
    // A candidate that rejects is destroyed at once; its slot (no parser, no factory) goes with the others' when
    // one candidate is left or the pass ends: the rest of the list moves once, not once per candidate dropped.
    const auto dropped = [](const Candidate& slot) { return !slot.Parser && !slot.Factory; };
    std::size_t running = Candidates.size();
    std::size_t index = 0;
    while (index < Candidates.size()) {
        Candidate& candidate = Candidates[index];
        File__Analyze& parser = Built(candidate);
        parser.Feed_Buffer(data, size);
        // A candidate that asked to read elsewhere in the input (a movie whose index, read last, sends it back
        // to its samples) has not reached its end with this buffer: it goes on from there, and its input is
        // ended only when the data ends for it.
        const bool wants_more = parser.Goto_Offset < Source_Size;
        if (at_end && !candidate.Input_Ended && !wants_more) {
            candidate.Input_Ended = true;
            // The candidates share one configuration, whose end-of-input mark must not keep the later ones from
            // parsing what they hold.
            const bool done = Per_File_Config && Per_File_Config->Finalize_Input_Done;
            if (Per_File_Config) Per_File_Config->Finalize_Input_Done = false;
            parser.Finalize_Input();
            if (Per_File_Config) Per_File_Config->Finalize_Input_Done = done;
        }

        if (parser.Is_Finished() && !parser.Is_Accepted()) {
            candidate.Parser.reset();
            candidate.Factory = nullptr;
            --running;
            ++index;
            continue;
        }
        if (running > 1 && parser.Is_Accepted()) {
            Keep_Only(index);
            running = 1;
            index = 0;
        }
        if (running == 1) {
            // This candidate is the one left.
            if (index != 0) {
                std::erase_if(Candidates, dropped);
                index = 0;
            }
            if (!Follow_Single_Candidate()) break;
        }
        ++index;
    }
    std::erase_if(Candidates, dropped);

    // A source without a size may never end (a character device, a pipe): one of zeros or of no format would be read
    // for ever by a candidate that bounds nothing itself (a box of size 0 runs to the end, a text waits for its line
    // end). Once none has accepted within the detection limit, where the candidates that search for a sync give up
    // on a file of no format, the source is taken for one of no known format.
    if (!Is_Sub_Parser && Source_Size == No_Value && !Is_Accepted() && Source_Offset + Buffer_Length >= Detection_Limit)
        Candidates.clear();

    // This parser reads nothing itself: what it was given has gone to the candidates.
    Element_Read_Offset = size;

    if (Candidates.empty()) {
        auto unknown = std::make_unique<File_Unknown>();
        unknown->Source_Offset = Source_Offset + Buffer_Length;
        Candidates.push_back({std::move(unknown), nullptr, false});
        Start_Input(Source_Size);
        Accept_Parser();
        Request_Finish();
    }
}

void File__MultipleParsing::Conclude_Streams() {
    if (Candidates.size() == 1 && Built(Candidates.front()).Is_Accepted()) Candidates.front().Parser->Request_Finish();
}

} // namespace orbicle
