/*
 * Holds a raster as one set of properties and a growing list of bands, and ends both when the
 * raster is destroyed. Bands are reached by index, and the bounding box is worked out from the
 * properties at each call. A clone is built in steps: properties first, then name and source, then
 * the bands one by one, each through its own copy; if one band fails, the whole clone is dropped.
 */
#include "orx/host/raster.h"

#include <utility>

#include "com/fault.h"
#include "orx/host/livecount.h"
#include "orx/host/rasterband.h"
#include "orx/iorxvisitor.h"

namespace orxhost {

// Band properties add to the same counter, so its value is the sum of both kinds of properties.
LiveCount& rasterPropertiesCounter();  // rasterband.cpp

namespace {

LiveCount liveRasters("host rasters");

}  // namespace

MemoryRasterProperties::MemoryRasterProperties(uint32_t rows, uint32_t columns, double cellSpacingX,
                                               double cellSpacingY, double referenceFractionX,
                                               double referenceFractionY, double originX, double originY,
                                               double rotation, double shear)
    : rows_(rows), columns_(columns), spacingX_(cellSpacingX), spacingY_(cellSpacingY),
      fractionX_(referenceFractionX), fractionY_(referenceFractionY), originX_(originX), originY_(originY),
      rotation_(rotation), shear_(shear)
{
    // clone() comes through this constructor too, so copies are counted and the destructor's
    // decrement balances each of them.
    ++rasterPropertiesCounter();
}

MemoryRasterProperties::~MemoryRasterProperties()
{
    --rasterPropertiesCounter();
}

IORXRasterProperties* MemoryRasterProperties::clone() const
{
    return new MemoryRasterProperties(rows_, columns_, spacingX_, spacingY_, fractionX_, fractionY_, originX_,
                                      originY_, rotation_, shear_);
}

MemoryRaster::MemoryRaster(IORXRasterProperties* properties) : properties_(properties)
{
    ++liveRasters;
}

MemoryRaster::~MemoryRaster()
{
    // The vector holds plain pointers, so its own end would leave the bands alive.
    for (IORXRasterBand* band : bands_)
        band->destroy();
    properties_->destroy();
    --liveRasters;
}

IORXRasterBand* MemoryRaster::getBand(uint32_t index) const
{
    return index < bands_.size() ? bands_[index] : nullptr;
}

uint32_t MemoryRaster::appendBand(IORXRasterBand* band)
{
    // A refused band is not stored and stays with the caller; after a 0 the raster will destroy
    // it.
    if (com::faultPointHit("IORXRaster::appendBand") != S_OK || band == nullptr)
        return 1;
    bands_.push_back(band);
    return 0;
}

void* MemoryRaster::castTo(int kind)
{
    // The void pointer is made from an IORXRaster pointer, so the caller must cast it back to
    // exactly that type.
    return kind == kORXRaster ? static_cast<IORXRaster*>(this) : nullptr;
}

int MemoryRaster::isOfKind(int code) const
{
    return code == kORXRaster ? 1 : 0;
}

int MemoryRaster::acceptGeometryVisitor(IORXGeometryVisitor& visitor)
{
    return visitor.visitRaster(*this);
}

int MemoryRaster::acceptGeometryVisitorConst(IORXGeometryVisitorConst& visitor) const
{
    return visitor.visitRaster(*this);
}

void MemoryRaster::setSource(std::string name, uint32_t storageKind, std::string sourceFormat)
{
    name_ = std::move(name);
    storageKind_ = storageKind;
    sourceFormat_ = std::move(sourceFormat);
}

IORXGeometry* MemoryRaster::clone() const
{
    auto* raster = new MemoryRaster(properties_->clone());
    raster->setSource(name_, storageKind_, sourceFormat_);
    for (const IORXRasterBand* band : bands_) {
        // Only the host's own band class has copy(); a band of another class gives null here and
        // ends the clone.
        const auto* memoryBand = dynamic_cast<const MemoryRasterBand*>(band);
        MemoryRasterBand* copied = memoryBand ? memoryBand->copy() : nullptr;
        if (copied == nullptr) {
            // This also ends the properties and the bands copied so far.
            raster->destroy();
            return nullptr;
        }
        raster->bands_.push_back(copied);
    }
    return raster;
}

int MemoryRaster::getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const
{
    minX = properties_->getOriginX();
    // Origin (500, 1000), 200 columns of 2 and 100 rows of 3 give x from 500 to 900 and y from 700
    // to 1000: the origin is the upper left corner and rows run downwards.
    maxX = minX + properties_->getColumnCount() * properties_->getCellSpacingX();
    maxY = properties_->getOriginY();
    minY = maxY - properties_->getRowCount() * properties_->getCellSpacingY();
    return 0;
}

int MemoryRaster::getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                                   double& maxZ) const
{
    minZ = maxZ = 0;
    return getBoundingBox(minX, maxX, minY, maxY);
}

long MemoryRaster::liveCount()
{
    return liveRasters.value();
}

}  // namespace orxhost
