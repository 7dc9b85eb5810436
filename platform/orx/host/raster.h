/*
 * Declares how raster data and its placement are passed through the host's interfaces. Properties
 * are fixed at construction and have no setters, so another holder gets its own set by cloning. A
 * raster is filled after construction, with bands through appendBand and, where it has a source,
 * through setSource. What its getters hand out still belongs to it and ends with it. The
 * destructors are private, so objects of both classes are made with new and ended through
 * destroy().
 */
#pragma once

// The host's rasters and raster properties.  A raster owns its properties
// and its bands and is a host geometry of kind kORXRaster, whose box is the
// raster's extent.  Live rasters are counted ("host rasters").
//
// Fault point: IORXRaster::appendBand refuses with 1.

#include <cstdint>
#include <string>
#include <vector>

#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"

namespace orxhost {

class MemoryRasterProperties final : public IORXRasterProperties {
public:
    // Rows come before columns but X before Y, and the values are stored unchecked; swapped
    // arguments of the same type would go unnoticed.
    MemoryRasterProperties(uint32_t rows, uint32_t columns, double cellSpacingX, double cellSpacingY,
                           double referenceFractionX, double referenceFractionY, double originX,
                           double originY, double rotation, double shear);
    uint32_t getRowCount() const override { return rows_; }
    uint32_t getColumnCount() const override { return columns_; }
    double getCellSpacingX() const override { return spacingX_; }
    double getCellSpacingY() const override { return spacingY_; }
    double getReferenceFractionX() const override { return fractionX_; }
    double getReferenceFractionY() const override { return fractionY_; }
    double getOriginX() const override { return originX_; }
    double getOriginY() const override { return originY_; }
    double getRotation() const override { return rotation_; }
    double getShear() const override { return shear_; }
    // The copy is a separate object that its receiver must destroy.
    IORXRasterProperties* clone() const override;
    void destroy() override { delete this; }

private:
    ~MemoryRasterProperties() override;
    uint32_t rows_, columns_;
    double spacingX_, spacingY_, fractionX_, fractionY_, originX_, originY_, rotation_, shear_;
};

// Storage kinds of IORXRaster::storageKind.
inline constexpr uint32_t kInMemoryStorage = 1;
// A new raster starts as kInMemoryStorage; another kind comes in only through setSource.
inline constexpr uint32_t kFileStorage = 2;

class MemoryRaster final : public IORXRaster {
public:
    // Takes the properties.
    explicit MemoryRaster(IORXRasterProperties* properties);

    // IORXRaster
    const IORXRasterProperties& getProperties() const override { return *properties_; }
    uint32_t getBandCount() const override { return static_cast<uint32_t>(bands_.size()); }
    // Null for an index at or past getBandCount(): with three bands, 0 to 2 are valid and 3 gives
    // null. Do not destroy the band returned.
    IORXRasterBand* getBand(uint32_t index) const override;
    // Returns 0 when the raster has taken the band. The same band must not be appended twice,
    // since the destructor would then destroy it twice.
    uint32_t appendBand(IORXRasterBand* band) override;
    const char* getName() const override { return name_.c_str(); }
    uint32_t storageKind() const override { return storageKind_; }
    const char* getSourceFormat() const override { return sourceFormat_.c_str(); }

    // Marks the raster as read from a file by the host's image reader.
    void setSource(std::string name, uint32_t storageKind, std::string sourceFormat);

    // IORXGeometry
    void* castTo(int kind) override;
    int isOfKind(int code) const override;
    int isCollectionCandidate() const override { return 0; }
    // The type code does not tell a raster apart; isOfKind and castTo with kORXRaster do.
    unsigned getTypeCode() const override { return kORXTypeNone; }
    int acceptGeometryVisitor(IORXGeometryVisitor& visitor) override;
    int acceptGeometryVisitorConst(IORXGeometryVisitorConst& visitor) const override;
    int getDimension() const override { return 2; }
    bool hasMeasures() const override { return false; }
    bool hasVertexValues(const char*) const override { return false; }
    // A raster has no vertex order to turn round.
    void reverse() override {}
    // Null when one of the bands cannot be copied, so check before use.
    IORXGeometry* clone() const override;
    int getBoundingBox(double& minX, double& maxX, double& minY, double& maxY) const override;
    int getBoundingBox3D(double& minX, double& maxX, double& minY, double& maxY, double& minZ,
                         double& maxZ) const override;
    void destroy() override { delete this; }

    static long liveCount();

private:
    ~MemoryRaster() override;
    // Must not be null: getProperties() and the destructor use it without a check.
    IORXRasterProperties* properties_;
    // Owned, in the order appended, which is also the index getBand takes.
    std::vector<IORXRasterBand*> bands_;
    std::string name_;
    uint32_t storageKind_ = kInMemoryStorage;
    std::string sourceFormat_;
};

}  // namespace orxhost
