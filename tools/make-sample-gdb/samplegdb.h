// The sample geodatabase of the main job: a file geodatabase made through
// the engine's own interfaces, holding a table with a field of every type, a
// point feature class with a coordinate system, Z and M, a coded-value and a
// range domain, and subtypes on both.
#pragma once

#include <string>

namespace samplegdb {

// What the sample holds, for the program's summary and the tests.
inline constexpr const char* kTableName = "Inspections";
inline constexpr const char* kPointClassName = "Wells";
inline constexpr const char* kCodedDomainName = "SurfaceType";
inline constexpr const char* kRangeDomainName = "DepthRange";
inline constexpr int kTableRows = 3;

// Creates the geodatabase at `path` (a folder ending in ".gdb" that does not
// exist yet) with `points` rows in the point class (at least the four named
// sample wells; more are spread over a grid).  COM must be initialised on
// the calling thread.  Returns an empty text on success, else what failed.
std::string createSampleGeodatabase(const std::string& path, long points = 4);

}  // namespace samplegdb
