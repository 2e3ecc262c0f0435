// Whether a nested analysis names every definition row (a field index below its kind's definitions) by the
// definition's own name, so that a reader of every field of the analysis may take those names from Field_Rows
// instead of copying each one out of the analysis. The library's own analyses do; the core, which makes them,
// registers the check that recognises them when it is linked. Without a check, no analysis is taken to do so.
#pragma once

namespace orbicle {

class Nested_Analysis;

using Analysis_Row_Names_Check = bool (*)(const Nested_Analysis& analysis);

// Called once by the core while the program starts; answers the check registered before.
Analysis_Row_Names_Check Register_Analysis_Row_Names_Check(Analysis_Row_Names_Check check);
bool Names_Rows_As_Defined(const Nested_Analysis& analysis);

} // namespace orbicle
