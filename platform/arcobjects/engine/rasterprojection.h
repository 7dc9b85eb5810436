// Points of raster files moved between coordinate systems, through GDAL's
// coordinate transformation: the footprints of mosaic items whose file is
// in another coordinate system than their mosaic dataset, and the cells
// read from them.
#pragma once

#include "arcobjects/spatialreference.h"

#include <memory>
#include <string>
#include <vector>

namespace aoengine {

class CoordinateTransform {
public:
    // Null when either system is unknown (to GDAL as well) or both are the
    // same: nothing to move; null with the reason when GDAL cannot relate
    // them.
    static std::unique_ptr<CoordinateTransform> between(const std::string& from, const std::string& to,
                                                        std::string& why);
    ~CoordinateTransform();
    CoordinateTransform(const CoordinateTransform&) = delete;
    CoordinateTransform& operator=(const CoordinateTransform&) = delete;

    // Moves the points in place; `moved[k]` is false where point k cannot
    // be moved.
    void move(std::vector<double>& x, std::vector<double>& y, std::vector<int>& moved) const;

private:
    explicit CoordinateTransform(void* handle) : handle_(handle) {}
    void* handle_;  // the media module's
};

// The coordinate system of an engine spatial reference as GDAL reads it
// ("EPSG:<code>" or its Esri WKT); empty for an unknown one.
std::string coordinateSystemText(ISpatialReference* reference);

// A coordinate system text (as coordinateSystemText gives it) as WKT;
// empty when GDAL cannot read it.
std::string coordinateSystemWkt(const std::string& text);
// The same in the Esri flavour, as the engine's spatial references take it.
std::string esriCoordinateSystemWkt(const std::string& text);

}  // namespace aoengine
