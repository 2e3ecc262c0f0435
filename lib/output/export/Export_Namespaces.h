// Namespace URIs and schema locations that more than one standard export writes, each as its publisher gives it.
#pragma once

namespace orbicle {

inline constexpr char Schema_Instance_Namespace[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char Dublin_Core_Namespace[] = "http://purl.org/dc/elements/1.1/";
inline constexpr char Xalan_Namespace[] = "http://xml.apache.org/xalan";
inline constexpr char EbuCore_Namespace[] = "urn:ebu:metadata-schema:ebucore";
// The EBU's schema host, after "http://" or "https://", and the path of the EBUCore schema of 2017-10-09.
inline constexpr char Ebu_Schema_Host[] = "www.ebu.ch";
inline constexpr char EbuCore_Schema_Path[] = "/metadata/schemas/EBUCore/20171009/ebucore.xsd";

} // namespace orbicle
