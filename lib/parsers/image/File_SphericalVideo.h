// File_SphericalVideo: spherical (360 degree) video metadata in RDF/XML, an "rdf:SphericalVideo" element whose
// "GSpherical:" children carry the projection, the stitching software and the stereo mode. It marks a Video stream
// as spatial and copies each child into a field of it; the stereo mode becomes the multi-view fields.
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

class File_SphericalVideo : public File__Analyze {
public:
    File_SphericalVideo();

    bool Test_File_Header() override;
};

} // namespace orbicle
