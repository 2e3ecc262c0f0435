// Conformance messages: recording with the parser's position, merging of repeated occurrences into ranges of
// frames, the cap on their number, and the report written as fields at the end of parsing.
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace orbicle {

namespace {

// Indexed by level number, so the order is fixed: 0 is an error, 1 a warning, 2 an information.
// Write_Fields appends the name to "Conformance" to build field names such as
// "ConformanceWarnings".
constexpr const char* Level_Names[Conformance_Level_Count] = {"Errors", "Warnings", "Infos"};
constexpr std::uint64_t Unknown = No_Value;

std::string Hex_Offset(std::uint64_t value) {
    return fmt::format("0x{:X}", value);
}

// HH:MM:SS.mmm of a time in nanoseconds, rounded to the nearest millisecond.
std::string Time_Text(std::uint64_t nanoseconds) {
    // The remainder is tested rather than half a millisecond added first, so a value near the top
    // of the 64-bit range cannot wrap. 1499999 ns gives 1 ms and 1500000 ns gives 2 ms.
    const std::uint64_t milliseconds = nanoseconds / 1000000 + (nanoseconds % 1000000 >= 500000 ? 1 : 0);
    return vosk::Smpte_Timecode::Construct_From_Frame_Count(milliseconds, 999, vosk::Smpte_Timecode::Flag_Fraction_Form)
        .Format_Text();
}

bool Ends_With_Digit(const std::string& text) {
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

// Builds a range for a single occurrence from the position last stored in the store, not from the
// parser's present one. The Last_ fields are left as constructed, which Describe_Occurrences
// prints as one value instead of "[a..b]". Outside a frame, the frame number and time are left
// unset but the byte offset is still recorded.
Conformance_Range Range_At(const Conformance_Store& store, bool outside_frame) {
    Conformance_Range range;
    if (outside_frame) {
        range.First_Frame_Count = Conformance_Outside_Frame;
    } else {
        range.First_Frame_Count = store.Frame_Count;
        range.First_Frame_Number = store.Frame_Number;
        range.First_Time = store.Time;
    }
    range.First_Byte_Offset = store.Byte_Offset;
    return range;
}

// A frame count that a later occurrence can continue (not unknown, not "outside any frame").
bool Is_Frame_Count(std::uint64_t count) {
    return count != Unknown && count != Conformance_Outside_Frame;
}

// The occurrences of a message as the frame, time and offset texts, and how many known parts each has.
struct Occurrence_Texts {
    std::string Frames, Times, Offsets;
    std::uint64_t Frame_Count = 0, Time_Count = 0, Offset_Count = 0;
};

// Joins the ranges with '+', keeping the three texts in step: the n-th part of each belongs to the
// same range, and an unknown part is written as "?". The counts leave out the "?" parts, so a
// count of 0 tells Message_Value that the whole text is worthless.
Occurrence_Texts Describe_Occurrences(const std::vector<Conformance_Range>& ranges) {
    Occurrence_Texts texts;
    std::size_t n = ranges.size();
    // A last range without a byte offset is taken as the overflow marker that Merge_Pending
    // appends. It is not printed as a range but as a final "...", for example "1+[3..5]+..." for
    // frames.
    const bool overflow = n != 0 && ranges.back().First_Byte_Offset == Unknown;
    if (overflow) --n;
    const auto add = [](std::string& text, const std::string& part) {
        if (!text.empty()) text += '+';
        text += part;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Conformance_Range& range = ranges[i];
        if (range.First_Frame_Count == Conformance_Outside_Frame) {
            add(texts.Frames, "conf");
            ++texts.Frame_Count;
        } else if (range.First_Frame_Number == Unknown) {
            add(texts.Frames, "?");
        } else {
            add(texts.Frames, range.Last_Frame_Number == Unknown
                                  ? std::to_string(range.First_Frame_Number)
                                  : "[" + std::to_string(range.First_Frame_Number) + ".." +
                                        std::to_string(range.Last_Frame_Number) + "]");
            ++texts.Frame_Count;
        }
        if (range.First_Time == Unknown) {
            add(texts.Times, "?");
        } else {
            add(texts.Times, range.Last_Time == Unknown
                                 ? Time_Text(range.First_Time)
                                 : "[" + Time_Text(range.First_Time) + ".." + Time_Text(range.Last_Time) + "]");
            ++texts.Time_Count;
        }
        if (range.First_Byte_Offset == Unknown) {
            add(texts.Offsets, "?");
        } else {
            add(texts.Offsets, range.Last_Byte_Offset == Unknown ? Hex_Offset(range.First_Byte_Offset)
                                                                 : "[" + Hex_Offset(range.First_Byte_Offset) + ".." +
                                                                       Hex_Offset(range.Last_Byte_Offset) + "]");
            ++texts.Offset_Count;
        }
    }
    if (overflow)
        for (std::string* text : {&texts.Frames, &texts.Times, &texts.Offsets})
            add(*text, "...");
    return texts;
}

// The message text with where it occurred: "text (frame 3, time 00:00:00.120, offset 0x2A)", the place joined
// into a final parenthesis of the text when it has one.
std::string Message_Value(const Conformance_Message& message) {
    const Occurrence_Texts texts = Describe_Occurrences(message.Ranges);
    // Also reached when the single range of a message has no byte offset: it counts as the marker,
    // all three counts stay 0 and the "..." texts are discarded. Messages added by
    // Add_Conformance_List_Messages rely on this to be written without a place.
    if (texts.Frame_Count == 0 && texts.Time_Count == 0 && texts.Offset_Count == 0) return message.Text;
    std::string value = message.Text;
    std::string suffix;
    // "Bad size (actual 5)" at frame 3 becomes "Bad size (actual 5, frame 3)": the closing
    // parenthesis is removed here and put back after the place.
    if (!value.empty() && value.back() == ')') {
        value.pop_back();
        suffix = ", ";
    } else {
        suffix = " (";
    }
    // When the one occurrence lies outside any frame, "conf" stands alone without the word "frame"
    // and without a time. Mixed with real frames it is an ordinary part, as in "frame conf+3".
    if (texts.Frames == "conf") {
        suffix += "conf";
    } else {
        if (texts.Frame_Count != 0) suffix += "frame " + texts.Frames;
        if (texts.Time_Count != 0) {
            if (texts.Frame_Count != 0) suffix += ", ";
            suffix += "time " + texts.Times;
        }
    }
    if (texts.Offset_Count != 0) {
        if (texts.Frame_Count != 0 || texts.Time_Count != 0) suffix += ", ";
        suffix += "offset " + texts.Offsets;
    }
    suffix += ')';
    return value + suffix;
}

} // namespace

// Queues a message for Merge_Pending, which later decides whether it opens a new entry or extends
// a known one. The position is kept once in the store, not in the message: each call overwrites
// it, even when the message turns out to be waiting already, and the merge applies the last one
// stored.
void File__Analyze::Add_Conformance_Message(const std::string& field_name, const std::string& text, std::uint8_t level,
                                            StreamKind kind, std::uint64_t position) {
    if (level >= Conformance_Level_Count) return;
    // The store is created by the first message, so a parser that reports nothing has none, and
    // flushing or publishing then returns at once. The warnings setting is read at this moment and
    // kept for the life of the store.
    if (!Conformance) {
        Conformance = std::make_unique<Conformance_Store>(this);
        Conformance->Warnings_Are_Errors = Global_Config::Instance().Get_Warnings_Are_Errors();
    }
    Conformance_Store& store = *Conformance;

    store.Frame_Count = Frame_Count;
    store.Frame_Number = Frame_Number;
    // In a sub-parser the frames of the current block are taken off the counters, so the message
    // points to the start of the block: a count of 10 with 2 frames in the block gives 8. Unknown
    // counters are left alone, since subtracting would turn No_Value into an ordinary number.
    if (Is_Sub_Parser) {
        if (store.Frame_Count != No_Value) store.Frame_Count -= Frames_In_Block;
        if (store.Frame_Number != No_Value) store.Frame_Number -= Frames_In_Block;
    }
    // Time is counted from the first PTS when that is known: a PTS of 5120000000 ns after a first
    // one of 5000000000 ns gives 120000000, shown as 00:00:00.120. Without a first PTS the raw PTS
    // is used, and without any PTS the DTS, which may itself be unknown.
    std::uint64_t time = No_Value;
    if (Timing_Current.PTS != No_Value && First_PTS != No_Value)
        time = Timing_Current.PTS - First_PTS;
    else if (Timing_Current.PTS != No_Value)
        time = Timing_Current.PTS;
    else
        time = Timing_Current.DTS;
    // Once frames of the block have been counted, one duration is taken off the time. The test for
    // No_Value comes first so that an unknown time stays unknown.
    if (time != No_Value && Frames_In_Block != 0 && Timing_Current.Duration != No_Value)
        time -= Timing_Current.Duration;
    store.Time = time;
    std::uint64_t bit_bytes = 0;
    // Whole bytes the bit reader has consumed, rounded down to the byte that holds the next bit.
    // With 64 bits at the start and 37 remaining, 8 - (37 + 7) / 8 = 3, and the 27 bits read do
    // end inside byte 3.
    if (Bit_Reader_Start_Bits != 0) bit_bytes = Bit_Reader_Start_Bits / 8 - (Bit_Reader.Bits_Remaining + 7) / 8;
    store.Byte_Offset = Read_Position() + bit_bytes;

    // Must come before the search below, so that a promoted warning is compared with the waiting
    // errors and stored among them.
    if (level == 1 && store.Warnings_Are_Errors) level = 0;

    // A message already waiting is not copied again.
    const auto stream_kind = static_cast<std::uint32_t>(kind);
    for (const Conformance_Message& pending : store.Pending[level])
        if (pending.Is_Same_Message(field_name, text, stream_kind, position)) return;
    Conformance_Message message;
    message.Field_Name = field_name;
    message.Text = text;
    message.Stream_Kind = stream_kind;
    message.Stream_Position = position;
    // A placeholder: Merge_Pending replaces it for a new message and ignores it for a known one.
    message.Ranges.emplace_back();
    store.Pending[level].push_back(std::move(message));
}

void Conformance_Store::Merge_Pending(bool outside_frame) {
    // The same limit applies twice: to the number of different messages of a level, and to the
    // number of ranges of each message.
    const auto cap = static_cast<std::uint64_t>(Global_Config::Instance().Get_Conformance_Limit());
    if (cap == 0) {
        // Nothing is ever written under a limit of 0: keeping the messages would only let them pile up.
        for (std::vector<Conformance_Message>& pending : Pending)
            pending.clear();
        return;
    }
    for (std::size_t level = 0; level < Conformance_Level_Count; ++level) {
        std::vector<Conformance_Message>& merged = Merged[level];
        for (Conformance_Message& message : Pending[level]) {
            Conformance_Message* known = nullptr;
            for (Conformance_Message& candidate : merged)
                if (candidate.Is_Same_Message(message)) {
                    known = &candidate;
                    break;
                }

            if (known) {
                std::vector<Conformance_Range>& ranges = known->Ranges;
                const std::uint64_t count = ranges.size();
                if (count < cap) {
                    // The new range goes to the front so that the last one stays the range a later
                    // frame can continue. It carries no byte offset, so at the back it would be
                    // read as the overflow marker.
                    if (outside_frame) {
                        Conformance_Range range;
                        range.First_Frame_Count = Conformance_Outside_Frame;
                        ranges.insert(ranges.begin(), range);
                        continue;
                    }
                    // Repeats in the same or the next frame widen the last range instead of adding
                    // one. A message at frame 3 and again at 4 and 5 ends as [3..5], while one at
                    // frame 7 after that starts a new range.
                    if (Frame_Count != Unknown && !ranges.empty()) {
                        Conformance_Range& last = ranges.back();
                        const auto continues = [this](std::uint64_t from) {
                            return Is_Frame_Count(from) && (Frame_Count == from || Frame_Count == from + 1);
                        };
                        if (continues(last.First_Frame_Count) || continues(last.Last_Frame_Count)) {
                            last.Last_Frame_Count = Frame_Count;
                            last.Last_Frame_Number = Frame_Number;
                            last.Last_Time = Time;
                            last.Last_Byte_Offset = Byte_Offset;
                            continue;
                        }
                    }
                    ranges.push_back(Range_At(*this, false));
                } else if (count == cap) {
                    // Adding the marker brings the count to cap + 1, where neither branch applies
                    // any more, so later occurrences change nothing and one marker is enough.
                    ranges.emplace_back(); // overflow marker: more occurrences than the cap
                }
                continue;
            }

            const std::uint64_t distinct = merged.size();
            if (distinct < cap) {
                message.Ranges.assign(1, Range_At(*this, outside_frame));
                merged.push_back(std::move(message));
                continue;
            }
            // With a limit of 2, the third different message adds this notice and makes the size
            // 3, so the notice is not added twice. Having no stream of its own, it is later
            // assigned to the store's default stream.
            if (distinct == cap) {
                Conformance_Message more;
                more.Field_Name = "GeneralCompliance";
                more.Text = "[More conformance errors...]";
                more.Stream_Kind = static_cast<std::uint32_t>(StreamKind::None);
                more.Stream_Position = Unknown;
                more.Ranges.emplace_back();
                merged.push_back(std::move(more));
            }
            break; // the remaining messages of this level are dropped
        }
        Pending[level].clear();
    }
}

void Conformance_Store::Write_Fields() {
    // Whatever is still waiting was not flushed with a frame, so it is recorded as lying outside
    // any frame.
    Merge_Pending(true);
    File__Analyze& parser = *Owner;
    for (std::size_t level = 0; level < Conformance_Level_Count; ++level) {
        std::vector<Conformance_Message>& merged = Merged[level];
        if (merged.empty()) continue;
        const std::string count_name = std::string("Conformance") + Level_Names[level];

        // Messages without a stream take the default one set by Publish_Conformance. This has to
        // happen before the grouping below, which uses kind and position as its key.
        for (Conformance_Message& message : merged)
            if (message.Stream_Kind == static_cast<std::uint32_t>(StreamKind::None)) {
                message.Stream_Kind = Stream_Kind;
                message.Stream_Position = Stream_Position;
            }

        // Streams in the order of their first message.
        std::vector<std::pair<std::uint32_t, std::uint64_t>> groups;
        for (const Conformance_Message& message : merged) {
            const std::pair<std::uint32_t, std::uint64_t> group(message.Stream_Kind, message.Stream_Position);
            bool seen = false;
            for (const auto& known : groups)
                seen = seen || known == group;
            if (!seen) groups.push_back(group);
        }

        for (const auto& [kind_number, position] : groups) {
            const auto kind = static_cast<StreamKind>(kind_number);
            // Counts the different messages of the stream, not their occurrences: one message
            // repeated in 50 frames adds 1.
            std::uint64_t count = 0;
            for (const Conformance_Message& message : merged)
                count += message.Stream_Kind == kind_number && message.Stream_Position == position;
            parser.Fill_Field_By_Name(kind, position, count_name.c_str(), vosk::Make_WideString_Int64u(count));

            // One buffer for the names of the fields: the count's name, a blank, the message's name or its start.
            std::string name = count_name + ' ';
            const std::size_t prefix = name.size();
            for (const Conformance_Message& message : merged) {
                if (message.Stream_Kind != kind_number || message.Stream_Position != position) continue;
                // "MXF MxfProfile" is listed under a parent "ConformanceErrors MXF" = "Yes".
                for (std::size_t blank = 1; blank < message.Field_Name.size(); ++blank) {
                    // Each blank inside the name ends one parent, so "A B C" gives parents "A" and
                    // "A B". A parent that already has a value is left as it is, which lets
                    // several messages share it.
                    if (message.Field_Name[blank] != ' ') continue;
                    name.resize(prefix);
                    name.append(message.Field_Name, 0, blank);
                    if (parser.Query_Field_By_Name_Ref(kind, position, name.c_str()).empty())
                        parser.Fill_Field_By_Name(kind, position, name.c_str(), vosk::WideString(u"Yes"));
                }
                vosk::WideString value;
                value.Decode_Utf8(Message_Value(message));
                name.resize(prefix);
                name += message.Field_Name;
                parser.Fill_Field_By_Name(kind, position, name.c_str(), value);
            }
        }
        // Emptied once written, so publishing again reports just the messages that came since.
        merged.clear();
    }
}

// Two texts are the same when they agree up to " (actual " and were added under the same
// Current_Id. After "Width (actual 5)", a "Width (actual 7)" is dropped and the first value stays.
// The return value is Flag in both cases.
std::uint8_t Conformance_Message_List::Add_Unique(const std::string& text) {
    // Compared in place: a checker adds hundreds of texts, each compared with those before it. A text is searched
    // for its key only when it begins with the new key.
    const auto key_of = [](std::string_view value) { return value.substr(0, value.find(" (actual ")); };
    const std::string_view key = key_of(text);
    // Beginning with the key is not enough, as "Width of crop" also begins with "Width". Comparing
    // the key lengths as well rules that out.
    for (const auto& [known_text, id] : Items)
        if (known_text.starts_with(key) && id == Current_Id && key_of(known_text).size() == key.size()) return Flag;
    Items.emplace_back(text, Current_Id);
    return Flag;
}

void File__Analyze::Flush_Frame_Conformance(bool outside_frame) {
    if (Conformance) Conformance->Merge_Pending(outside_frame);
}

// Sets the default stream for messages that name none, then writes all fields. Without a kind or a
// position the earlier default is kept.
void File__Analyze::Publish_Conformance(StreamKind kind, std::uint64_t position) {
    if (!Conformance) return;
    Conformance_Store& store = *Conformance;
    if (kind != StreamKind::None && position != No_Value) {
        store.Stream_Kind = static_cast<std::uint32_t>(kind);
        store.Stream_Position = position;
    }
    if (Is_Sub_Parser) {
        // A sub-parser's messages go to the deepest kind of stream it describes.
        for (const StreamKind candidate : {StreamKind::Menu, StreamKind::Image, StreamKind::Other, StreamKind::Text,
                                           StreamKind::Audio, StreamKind::Video})
            if (Count_Streams(candidate) != 0) {
                // The first kind in the list that has streams wins, so a sub-parser with both
                // video and audio reports under audio. This overrides the kind passed in, but the
                // stream position stays as set above.
                store.Stream_Kind = static_cast<std::uint32_t>(candidate);
                break;
            }
    }
    store.Write_Fields();
}

// Builds names in the form Write_Fields splits at blanks. A part ending in a digit gets a '_':
// prefix "AC3" and suffix "Frame2" give "AC3_ Frame2_". A null prefix means the parser's own
// label, and an empty suffix adds no blank.
std::string File__Analyze::Make_Conformance_Field_Name(const char* prefix, const char* suffix) const {
    std::string name = prefix ? prefix : Parser_Label;
    if (Ends_With_Digit(name)) name += '_';
    if (suffix) {
        if (!name.empty() && *suffix) name += ' ';
        name += suffix;
        if (Ends_With_Digit(name)) name += '_';
    }
    return name;
}

void File__Analyze::Add_Conformance_List_Messages(const std::string& field_name, const std::string& prefix,
                                                  const Conformance_Message_List& list, std::uint8_t level) {
    if (list.Items.empty()) return;
    // These messages describe the file as a whole: the read position is hidden so that they carry no offset.
    const std::uint64_t saved_offset = Source_Offset;
    std::uint64_t bit_bytes = 0;
    if (Bit_Reader_Start_Bits != 0) bit_bytes = Bit_Reader_Start_Bits / 8 - (Bit_Reader.Bits_Remaining + 7) / 8;
    // Chosen so that the offset Add_Conformance_Message computes comes out as exactly No_Value;
    // the unsigned arithmetic may wrap on the way. bit_bytes must therefore be worked out just as
    // it is there, and the real offset must be restored before parsing goes on.
    Source_Offset = No_Value - Buffer_Cursor - Element_Read_Offset - bit_bytes;

    for (const auto& [text, id] : list.Items) {
        StreamKind found_kind = StreamKind::None;
        std::uint64_t found_position = 0;
        if (!id.empty()) {
            vosk::WideString wanted;
            wanted.Decode_Utf8(id);
            // The hyphen keeps sub-streams in and other numbers out: for an ID of "3", both "3"
            // and "3-1" match but "31" does not.
            const vosk::WideString wanted_prefix = wanted + u"-";
            for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                          StreamKind::Image, StreamKind::Menu}) {
                const std::uint64_t count = Count_Streams(kind);
                for (std::uint64_t position = 0; position < count && found_kind == StreamKind::None; ++position) {
                    const vosk::WideString& stream_id = Query_Field_By_Name_Ref(kind, position, "ID");
                    if (stream_id == wanted || stream_id.starts_with(wanted_prefix)) {
                        found_kind = kind;
                        found_position = position;
                    }
                }
                if (found_kind != StreamKind::None) break;
            }
        }
        std::string message = prefix.empty() ? text : prefix + ": " + text;
        // When no stream has this ID, the message goes to the default stream, and the ID is added
        // to the text so that it is not lost.
        if (!id.empty() && found_kind == StreamKind::None) message += " (ID " + id + ")";
        Add_Conformance_Message(field_name, message, level, found_kind, found_position);
    }

    Source_Offset = saved_offset;
    // Merged at once, while the store still holds the hidden offset: the next message added would
    // overwrite it with a real position.
    Flush_Frame_Conformance(true);
}

} // namespace orbicle
