#pragma once

// Rasters of the host's raster model.  A raster is also a host geometry of
// kind kORXRaster: castTo(kORXRaster) gives this interface.

#include <cstdint>

#include "orx/iorxgeometry.h"

class IORXRasterBand;

// Size and georeferencing of a raster: the origin is the upper-left corner
// of the raster, the reference fractions the point of a cell its
// coordinates name (0.5, 0.5 the centre); the two trailing values are zero
// for every raster the plug-in makes.
class IORXRasterProperties {
public:
    virtual uint32_t getRowCount() const = 0;
    virtual uint32_t getColumnCount() const = 0;
    virtual double getCellSpacingX() const = 0;
    virtual double getCellSpacingY() const = 0;
    virtual double getReferenceFractionX() const = 0;
    virtual double getReferenceFractionY() const = 0;
    virtual double getOriginX() const = 0;
    virtual double getOriginY() const = 0;
    virtual double getRotation() const = 0;
    virtual double getShear() const = 0;
    virtual IORXRasterProperties* clone() const = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IORXRasterProperties() = default;
};

class IORXRaster : public IORXGeometry {
public:
    virtual const IORXRasterProperties& getProperties() const = 0;
    virtual uint32_t getBandCount() const = 0;
    virtual IORXRasterBand* getBand(uint32_t index) const = 0;
    // Takes the band: 0, or non-zero when refused (the band stays the caller's).
    virtual uint32_t appendBand(IORXRasterBand* band) = 0;

    // Where the cells come from.  The name of a raster read from an image
    // file is that file's path; storage kind 1 means cells in memory or from
    // populators, 2 a raster that stands for its file; the source format is
    // the name of the format that read it (empty for rasters made here).
    virtual const char* getName() const = 0;
    virtual uint32_t storageKind() const = 0;
    virtual const char* getSourceFormat() const = 0;

protected:
    ~IORXRaster() override = default;
};
