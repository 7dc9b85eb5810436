// Appearances (colour, transparency, texture) and textures of surfaces, and
// the session's resources that hold them, with the texture rasters, under
// 32-bit references.  The references a surface or appearance holds point
// into the resources.
#pragma once

#include <cstdint>

#include "orx/iorxgeometry.h"

class IORXRaster;  // a raster geometry (orx/iorxraster.h)

class IORXAppearance {
public:
    // Colour components from 0 to 1; non-zero (unchanged) for others.
    virtual int setDiffuseColor(double red, double green, double blue) = 0;
    virtual bool getDiffuseColor(double& red, double& green, double& blue) const = 0;
    // 1 opaque, 0 transparent; non-zero (unchanged) outside.
    virtual int setAlpha(double alpha) = 0;
    virtual bool getAlpha(double& alpha) const = 0;
    // Answers 1 when set (a reference of at least 1), 0 otherwise.
    virtual int setTextureReference(int32_t reference) = 0;
    virtual bool getTextureReference(int32_t& reference) const = 0;
    // A copy, the caller's.
    virtual IORXAppearance* clone() const = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IORXAppearance() = default;
};

class IORXTexture {
public:
    // Answers 1 when set (a reference of at least 1), 0 otherwise.
    virtual int setRasterReference(int32_t reference) = 0;
    virtual bool getRasterReference(int32_t& reference) const = 0;
    virtual IORXTexture* clone() const = 0;
    virtual void destroy() = 0;

protected:
    virtual ~IORXTexture() = default;
};

// Owns what is added to it; the getters hand out copies, the caller's
// (appearances and textures end with ORXGeometryTools::releaseAppearance and
// releaseTexture, rasters with IORXGeometry::destroy).  References start at
// 1 and are never reused.
class IORXResources {
public:
    // 0 and the new reference; non-zero (the object stays the caller's) for a
    // null object.
    virtual int addAppearance(IORXAppearance* appearance, int32_t& reference) = 0;
    virtual int addTexture(IORXTexture* texture, int32_t& reference) = 0;
    // Takes a raster geometry (kind kORXRaster).
    virtual int addRaster(IORXGeometry* raster, int32_t& reference) = 0;
    // Null for an unknown reference.
    virtual IORXAppearance* getAppearance(int32_t reference) const = 0;
    virtual IORXTexture* getTexture(int32_t reference) const = 0;
    virtual IORXRaster* getRaster(int32_t reference) const = 0;

protected:
    virtual ~IORXResources() = default;
};
