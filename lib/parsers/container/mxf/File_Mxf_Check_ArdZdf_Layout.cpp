// The partition layout group of the ARD_ZDF profile check: which partitions hold the essence and which the index
// table segments.
#include "parsers/container/mxf/Mxf_ArdZdf.h"

namespace orbicle {

namespace {

// In MXF a BodySID of zero says that the partition carries no essence container data.
bool Has_Essence(const Mxf_Partition& partition) {
    return partition.BodySID != 0;
}
// Independent of Has_Essence: one partition can carry both, and the layouts below differ in
// whether that is accepted.
bool Has_Index(const Mxf_Partition& partition) {
    return partition.IndexSID != 0;
}

// The HDF-01 body layout: essence alone in the first body partition, an index table in each later one.
bool Check_Body_Layout(Mxf_ArdZdf_Run& run) {
    const std::vector<const Mxf_Partition*>& bodies = run.Body_Partitions;
    // This test has to stay first, because front() on an empty vector is undefined.
    if (bodies.empty()) return run.Add("Body Partition is missing");
    if ((!Has_Essence(*bodies.front()) || Has_Index(*bodies.front())) &&
        run.Add("First Body Partition does not contain only essence"))
        return true;
    // Starts at 1 because the first body partition has its own rule above. Several partitions
    // without an index give one message apiece, unless Add returns true.
    for (std::size_t i = 1; i < bodies.size(); ++i)
        if (!Has_Index(*bodies[i]) && run.Add("Index Table is missing in Body Partition")) return true;
    return false;
}

// A missing footer passes here without a message, since the partition walk in
// Check_Mxf_ArdZdf_Partitions reports that case itself.
bool Check_Footer_Index(Mxf_ArdZdf_Run& run) {
    return run.Footer_Partition && !Has_Index(*run.Footer_Partition) &&
           run.Add("Index Table is missing in Footer Partition");
}

} // namespace

// Works on what Check_Mxf_ArdZdf_Partitions stored in the run, so it must come after it, and
// Header_Partition must not be null. A true result means that Add asked to stop.
bool Check_Mxf_ArdZdf_Partition_Layout(Mxf_ArdZdf_Run& run) {
    const Mxf_Partition& header = *run.Header_Partition;
    const std::vector<const Mxf_Partition*>& bodies = run.Body_Partitions;
    switch (run.Kind) {
    case ArdZdf_HDF_01:
        if ((Has_Essence(header) || Has_Index(header)) &&
            run.Add("Essence or Index Table is present in Header Partition"))
            return true;
        return Check_Body_Layout(run) || Check_Footer_Index(run);
    case ArdZdf_SDF_01:
    case ArdZdf_XDF_02:
        if ((!Has_Essence(header) || !Has_Index(header)) &&
            run.Add("Essence or Index Table is not in Header Partition"))
            return true;
        return !bodies.empty() && run.Add("Body Partition is present");
    case ArdZdf_HDF_02:
    case ArdZdf_HDF_03:
    case ArdZdf_SDF_02:
        if ((Has_Essence(header) || !Has_Index(header)) &&
            run.Add("Header Partition does not contain only the Index Table"))
            return true;
        // The size is compared first, so front() is not reached on an empty list. Two body
        // partitions fail even if the first one is right.
        if ((bodies.size() != 1 || !Has_Essence(*bodies.front()) || Has_Index(*bodies.front())) &&
            run.Add("Essence is not in one Body Partition without Index Table"))
            return true;
        return run.Kind == ArdZdf_SDF_02 && Check_Footer_Index(run);
    case ArdZdf_XDF_01:
        // This kind has two layouts, and the header's BodySID picks one: everything in the header,
        // or essence in body partitions laid out as in HDF-01.
        if (Has_Essence(header)) {
            if (!Has_Index(header) && run.Add("Index Table is missing in Header Partition")) return true;
            return !bodies.empty() && run.Add("Body Partition is present with essence in Header Partition");
        }
        if (Has_Index(header) && run.Add("Index Table is present in Header Partition with essence in Body Partitions"))
            return true;
        if (Check_Body_Layout(run)) return true;
        // An empty list was already reported by Check_Body_Layout.
        if (bodies.empty() || run.Stop_At_First()) return false;
        // Essence, essence with index, index alone passes. A single body partition fails, as it is
        // the essence one and leaves no place for a separate last index segment.
        return (bodies.size() < 2 || Has_Essence(*bodies.back())) &&
               run.Add("Last Index Table Segment is not in a separate Body Partition");
    default:
        return false;
    }
}

} // namespace orbicle
