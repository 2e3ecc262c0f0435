// The checks of an S-ADM frame header (ITU-R BS.2125): the timing and type of each frameFormat, turned into the
// stream's summary fields, and the track list of each transportTrackFormat.
#include "Adm_Numbers.h"
#include "Adm_State.h"

#include "WideString.h"

#include <set>
#include <string>

namespace orbicle {

namespace {

// Checks the items of a frame header once they are read and fills summary fields from them.
// Finish_Frame_Format takes the last frameFormat, puts its start, type, flow ID and averaged
// duration into Extra_Fields, and sets Is_Local_Time_Reference. Check_Transport_Track_Format takes
// the last transportTrackFormat and compares its counts and the IDs of its audioTracks. The
// duration sum and count live in Adm_State and carry over from one frameFormat to the next, so
// each frameFormat should be finished exactly once, before the next is added.
constexpr std::uint8_t Frame_Attribute_Bit = 0x80;
// Later durations no longer enter the mean, so the reported value stays put after the fifth valid
// one.
constexpr float Frame_Durations_Averaged = 5;

// frameFormat attributes.
constexpr std::uint8_t Ff_Start = 1, Ff_Duration = 2, Ff_Type = 3, Ff_Time_Reference = 4, Ff_Flow_ID = 5;
// transportTrackFormat attributes.
constexpr std::uint8_t Tt_Num_Tracks = 2, Tt_Num_IDs = 3;

bool Has(const Adm_Item& item, std::size_t index) {
    return index < 64 && index < item.Attributes.size() && ((item.Present_Attributes >> index) & 1);
}

// Sets the entry unless it already holds a non-empty text.
void Keep_First(std::map<std::string, std::string>& fields, const char* name, const std::string& text) {
    // Indexing creates a missing entry, so an empty text leaves an empty entry behind, which a
    // non-empty text from a later frame can still fill.
    std::string& entry = fields[name];
    if (entry.empty()) entry = text;
}

} // namespace

void Adm_State::Finish_Frame_Format() {
    std::vector<Adm_Item>& items = Kinds[Kind_frameFormat].Items;
    if (items.empty()) return;
    Adm_Item& item = items.back();

    Read_Time_Attribute(Kind_frameFormat, Ff_Start); // reports a malformed start
    if (Has(item, Ff_Start)) Keep_First(Extra_Fields, "TimeCode_FirstFrame", item.Attributes[Ff_Start]);

    const vosk::Smpte_Timecode duration = Read_Time_Attribute(Kind_frameFormat, Ff_Duration);
    // An absent or invalid duration is left out of both sum and count, so it cannot distort the
    // mean.
    if (Has(item, Ff_Duration) && duration.Is_Valid()) {
        const double seconds = duration.Get_Seconds(false);
        if (Frame_Duration_Count < Frame_Durations_Averaged) {
            Frame_Duration_Sum = static_cast<float>(static_cast<double>(Frame_Duration_Sum) + seconds);
            Frame_Duration_Count += 1.0F;
        }
        // The count is at least 1 here, because the branch above has just raised it unless it had
        // already reached the limit.
        const double mean = static_cast<double>(Frame_Duration_Sum / Frame_Duration_Count);
        vosk::WideString text;
        // The same mean is given as a rate or as milliseconds: frames of 0.02 s give a FrameRate
        // of about 50 in a sub-parser and a Duration of 20 otherwise. Both are overwritten with
        // each frame, unlike the fields set through Keep_First, so they follow the mean as it
        // settles.
        if (Is_Sub_Parser) {
            text.Format_Float64(1.0 / mean, 3);
            Extra_Fields["FrameRate"] = text.Encode_Utf8();
        } else {
            text.Format_Float64(mean * 1000, 0);
            Extra_Fields["Duration"] = text.Encode_Utf8();
        }
    }

    if (Has(item, Ff_Type)) {
        // Three outcomes: "header" and "full" pass, "divided", "intermediate" and "all" are errors
        // of the AdvSS emission profile only, and other texts are malformed in general. The code
        // passed on is the attribute index with the top bit set, here 3 | 0x80 = 0x83.
        const std::string& type = item.Attributes[Ff_Type];
        // Stored before the test, so the summary also shows a type that is then reported.
        Keep_First(Extra_Fields, "Metadata_Format_Type", type);
        if (type == "divided" || type == "intermediate" || type == "all")
            Add_Coded_Value_Message(item, Error, Ff_Type | Frame_Attribute_Bit, Value_Not_Permitted, *this, type,
                                    AdvSS_Emission);
        else if (type != "header" && type != "full")
            Add_Coded_Value_Message(item, Error, Ff_Type | Frame_Attribute_Bit, Value_Malformed, *this, type, General);
    }

    // An absent time reference becomes an empty text: it draws no message but counts as not local
    // below.
    const std::string reference = Has(item, Ff_Time_Reference) ? item.Attributes[Ff_Time_Reference] : std::string();
    if (Has(item, Ff_Time_Reference)) {
        if (reference == "total")
            Add_Coded_Value_Message(item, Error, Ff_Time_Reference | Frame_Attribute_Bit, Value_Not_Permitted, *this,
                                    reference, AdvSS_Emission);
        else if (reference != "local")
            Add_Coded_Value_Message(item, Error, Ff_Time_Reference | Frame_Attribute_Bit, Value_Malformed, *this,
                                    reference, General);
    }
    // Set anew for each frameFormat, so a "local" from an earlier frame does not linger.
    Is_Local_Time_Reference = reference == "local";

    if (Has(item, Ff_Flow_ID)) Keep_First(Extra_Fields, "FlowID", item.Attributes[Ff_Flow_ID]);
}

void Adm_State::Check_Transport_Track_Format() {
    std::vector<Adm_Item>& transports = Kinds[Kind_transportTrackFormat].Items;
    if (transports.empty()) return;
    Adm_Item& transport = transports.back();
    // Counted from 0 over the stored transportTrackFormats, and used to name this one in the
    // message.
    const std::size_t position = transports.size() - 1;

    if (Has(transport, Tt_Num_Tracks) && Has(transport, Tt_Num_IDs) &&
        transport.Attributes[Tt_Num_Tracks] != transport.Attributes[Tt_Num_IDs])
        Add_Message(transport, Error,
                    ":transportTrackFormat" + std::to_string(position) + ":numIDs:numIDs attribute value " +
                        In_Quotes(transport.Attributes[Tt_Num_IDs]) + " is not same as numTracks attribute value " +
                        In_Quotes(transport.Attributes[Tt_Num_Tracks]),
                    AdvSS_Emission);

    // The audioTracks of this transportTrackFormat: the last ones, one per marker.
    std::vector<Adm_Item>& tracks = Kinds[Kind_audioTrack].Items;
    const std::size_t markers = Texts_Of(transport, 0).size();
    // The smaller number is used so that the subtraction in the loop cannot go below zero. With 6
    // stored tracks and 2 markers the loop visits indexes 4 and 5, which the messages call
    // audioTrack0 and audioTrack1.
    const std::size_t count = markers < tracks.size() ? markers : tracks.size();
    // Both sets last for one call, so IDs and references must be unique within one
    // transportTrackFormat and may recur in another.
    std::set<std::string> track_ids, refs;
    for (std::size_t p = 0; p < count; ++p) {
        Adm_Item& track = tracks[tracks.size() - count + p];
        const std::string location = ":audioTrack" + std::to_string(p);
        const auto message = [&](const std::string& text) { Add_Message(track, Error, location + text, General); };
        if (Has(track, 0)) {
            const std::string& id = track.Attributes[0];
            std::uint32_t number = 0;
            // The insertion comes first, so a repeated ID is reported as a duplicate only, and a
            // track gets at most one trackID message.
            if (!track_ids.insert(id).second)
                message(":trackID:trackID value " + In_Quotes(id) + " shall be unique");
            else if (!Adm_Read_Decimal(id, number))
                message(":trackID:trackID attribute value " + In_Quotes(id) + " is malformed");
            else if (number == 0)
                message(":trackID:trackID attribute value " + In_Quotes(id) +
                        " is not permitted, permitted values are [1...]");
        }
        for (const std::string& ref : Texts_Of(track, 0)) {
            // Tested before the insertion, so this reference is reported as not permitted each
            // time and never as a duplicate. The set spans the tracks: a reference used by two of
            // them is reported on the later one.
            if (ref == "ATU_00000000")
                message(":audioTrackUIDRef:audioTrackUIDRef element value \"ATU_00000000\" is not permitted");
            else if (!refs.insert(ref).second)
                message(":audioTrackUIDRef:audioTrackUIDRef element value " + In_Quotes(ref) + " shall be unique");
        }
    }

    // Only the success of the conversion matters here; the number itself is not used.
    std::uint32_t number = 0;
    if (Has(transport, Tt_Num_IDs) && !Adm_Read_Decimal(transport.Attributes[Tt_Num_IDs], number))
        Add_Coded_Value_Message(transport, Error, Tt_Num_IDs | Frame_Attribute_Bit, Value_Malformed, *this,
                                transport.Attributes[Tt_Num_IDs], General);
    // The element reader lifts the audioTrack messages into the transportTrackFormat right after this.
}

} // namespace orbicle
