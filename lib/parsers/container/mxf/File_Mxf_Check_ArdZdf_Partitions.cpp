// The partition group of the ARD_ZDF profile check: partition packs, the header, footer and body partitions, the
// header metadata size, the random index pack, and the header metadata of header and footer compared.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace orbicle {

namespace {

constexpr std::uint8_t Status_Open_Incomplete = 1;
// In bytes. The message for this limit spells the number out, so both have to change together.
constexpr std::uint64_t Minimum_Header_Metadata_Size = 2000000;

// The header partition statuses a kind accepts, and the text that names them.
bool Is_Header_Status_Accepted(std::uint8_t kind, std::uint8_t status, const char*& expected) {
    // The text in expected completes the caller's message, from the comma to the closing
    // parenthesis. It is set on each path, also when the status is accepted, so the caller never
    // appends a null pointer.
    if (kind == ArdZdf_XDF_02) {
        expected = ", expected Closed Complete)";
        return status == Status_Closed_Complete;
    }
    if (kind == ArdZdf_XDF_01) {
        expected = ", expected Closed Complete or Open Incomplete)";
        return status == Status_Closed_Complete || status == Status_Open_Incomplete;
    }
    expected = ", expected Closed Complete, Closed Incomplete or Open Incomplete)";
    return status == Status_Closed_Complete || status == Status_Open_Incomplete || status == Status_Closed_Incomplete;
}

} // namespace

// Fills Header_Partition, Footer_Partition and Body_Partitions for the layout check while it tests
// the packs. The run must come in with an empty body list, since partitions are appended to it.
// The stored pointers refer to elements of Partitions, which must not be moved or removed while
// the run is in use.
bool File_Mxf::Check_Mxf_ArdZdf_Partitions(Mxf_ArdZdf_Run& run) {
    for (const Mxf_Partition& partition : Partitions) {
        // The SD kinds are exempt from the version test; the others need exactly 1.3.
        if (!Is_ArdZdf_SD_Kind(run.Kind) && (partition.MajorVersion != 1 || partition.MinorVersion != 3) &&
            run.Add("Partition version is wrong (actual " + std::to_string(partition.MajorVersion) + "." +
                    std::to_string(partition.MinorVersion) + ", expected 1.3)"))
            return true;
        if (partition.KAGSize != run.Kag_Size &&
            run.Add("KAG size is wrong (actual " + std::to_string(partition.KAGSize) + ", expected " +
                    std::to_string(run.Kag_Size) + ")"))
            return true;
        const vosk::Unsigned128& pattern = partition.OperationalPattern;
        if (!Is_Mxf_OP1a_Internal_Label(pattern.High, pattern.Low) &&
            run.Add("Partition Operational Pattern is wrong (actual " +
                    Format_Mxf_Value_Text(Make_Mxf_UL(pattern.High, pattern.Low)) +
                    ", expected OP1a with internal essence)"))
            return true;

        const std::string status = Get_Mxf_Partition_Status_Name(partition.PartitionStatus);
        switch (partition.PartitionKind) {
        case Kind_Header: {
            const char* expected = nullptr;
            if (!Is_Header_Status_Accepted(run.Kind, partition.PartitionStatus, expected) &&
                run.Add("Header Partition status is wrong (actual " + status + expected))
                return true;
            // A header pack counts as the file's header just at offset 0. One found elsewhere
            // still has its status checked, but leaves Header_Partition unset.
            if (partition.PackOffset == 0) run.Header_Partition = &partition;
            break;
        }
        case Kind_Body:
            // Generic stream partitions leave the switch before the status test and the list, so
            // the layout check does not take them for essence or index partitions.
            if (partition.PartitionStatus == Status_Generic_Stream) break;
            if (partition.PartitionStatus != Status_Closed_Complete &&
                run.Add("Body Partition status is wrong (actual " + status + ", expected Closed Complete)"))
                return true;
            // The XDF kinds may repeat the header metadata in body partitions, the other kinds may
            // not.
            if (!Is_ArdZdf_XDF_Kind(run.Kind) && partition.HeaderByteCount != 0 &&
                run.Add("Header Metadata is present in Body Partition"))
                return true;
            // Kept in the order of the walk, because the layout check gives the first and the last
            // body partition a special role.
            run.Body_Partitions.push_back(&partition);
            break;
        case Kind_Footer:
            if (partition.PartitionStatus != Status_Closed_Complete &&
                run.Add("Footer Partition status is wrong (actual " + status + ", expected Closed Complete)"))
                return true;
            // With more than one footer pack the last one walked is kept.
            run.Footer_Partition = &partition;
            break;
        default:
            break;
        }
    }

    const Mxf_Partition* header = run.Header_Partition;
    const Mxf_Partition* footer = run.Footer_Partition;
    // Add may return false after a missing partition, so the code goes on with null pointers and
    // the later conditions test them again.
    if (!header && run.Add("Header Partition is missing")) return true;
    if (!footer && run.Add("Footer Partition is missing")) return true;
    // A header that is not Closed Complete may hold provisional metadata, so the footer then has
    // to carry a copy. A HeaderByteCount of 0 means that it has none.
    if (header && footer && header->PartitionStatus != Status_Closed_Complete && footer->HeaderByteCount == 0 &&
        run.Add("Header Metadata is missing in Footer Partition"))
        return true;
    // A size of 1999999 is reported, 2000000 passes. The XDF kinds have no minimum.
    if (header && !Is_ArdZdf_XDF_Kind(run.Kind) && header->HeaderByteCount < Minimum_Header_Metadata_Size &&
        run.Add("Header Metadata size in Header Partition is wrong (actual " + std::to_string(header->HeaderByteCount) +
                ", expected at least 2000000)"))
        return true;
    // From here on the results of Add are ignored, which works because a run that stops at the
    // first message has already left.
    if (run.Stop_At_First()) return false;

    // The random index pack: it counts as present once it was handled.
    if (!RandomIndexPack_Done) run.Add("Random Index Pack is missing");
    // The index is compared in both directions: first the listed offsets for which no pack was
    // parsed, then the partitions for which the index has no entry. Each mismatch adds its own
    // message.
    for (const auto& [offset, body_sid] : Rip_Entries)
        if (!Parsed_Pack_Offsets.count(offset)) run.Add("Partition is not parsed");
    for (const Mxf_Partition& partition : Partitions)
        if (!Find_RandomIndexPack_Entry(partition.PackOffset))
            run.Add("Random Index Pack does not list all partitions");

    // The comparison is limited to a Closed Complete header, as the metadata of an open or
    // incomplete one can rightly differ from the final values in the footer.
    if (Is_ArdZdf_HDF_Kind(run.Kind) && header && header->PartitionStatus == Status_Closed_Complete)
        for (const std::string& text : List_Mxf_Differing_Items(false))
            run.Add("Header Metadata property " + text + " is not the same in Header Partition and Footer Partition");
    return false;
}

} // namespace orbicle
