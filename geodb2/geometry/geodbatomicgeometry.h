// GeodbAtomicGeometry: the base of the converters of single-part shapes
// (points, paths and rings, triangle fans and strips).  It holds the source
// shape (reading) or the part under construction (writing), the exhausted
// flag, the Z and M facts of the table being written, and the steps that
// give a new shape the table's spatial reference and store a finished part.
#pragma once

#include "core/comobject.h"
#include "core/geodbmessages.h"
#include "geometry/igeodbgeometry.h"

#include "com/ptr.h"

#include <cstdint>
#include <string>

struct IFeatureBuffer;
struct IGeometry;
struct IGeometryCollection;
struct IUnknown;
struct TableDescription;
class GeodbReaderSettings;
class IORXCoordinateList;
class IORXLogFile;

class GeodbAtomicGeometry : public IGeodbGeometry {
public:
    // Reading: the converter reads a shape.
    GeodbAtomicGeometry(IORXLogFile* log, GeodbReaderSettings* settings);
    // Writing: the converter builds shapes for the described table.
    GeodbAtomicGeometry(IORXLogFile* log, const TableDescription* description);
    ~GeodbAtomicGeometry() override;

    [[nodiscard]] uint32_t isExhausted() override { return exhausted_; }

    [[nodiscard]] virtual uint32_t setSourceGeometry(com::Ptr<IGeometry> shape, int32_t geometryType);  //  1
    [[nodiscard]] virtual uint32_t setTargetFeatureBuffer(com::Ptr<IFeatureBuffer> buffer,
                                                          int32_t geometryType);                        // 2
    [[nodiscard]] virtual uint32_t setTargetElement(com::Ptr<IUnknown> element, int32_t geometryType);  //  3
    [[nodiscard]] virtual uint32_t setTargetObject(com::Ptr<IUnknown> object, int32_t geometryType);    //  4
    [[nodiscard]] virtual uint32_t setTargetCollection(com::Ptr<IGeometryCollection> collection,
                                                       int32_t geometryType);  // 5
    [[nodiscard]] virtual uint32_t addPartFromGeometry(IORXGeometry& geometry,
                                                       const std::string& name) = 0;  // 6
    [[nodiscard]] virtual uint32_t addPartFromFeature(IORXFeature& feature,
                                                      IORXCoordinateList& list) = 0;  // 7
    [[nodiscard]] virtual uint32_t checkSourceType() = 0;                             //  8
    [[nodiscard]] virtual uint32_t buildFromGeometry(IORXGeometry& geometry,
                                                     const std::string& name) = 0;  //  9
    [[nodiscard]] virtual uint32_t buildFromFeature(IORXFeature& feature,
                                                    IORXCoordinateList& list) = 0;  // 10
    [[nodiscard]] virtual uint32_t storePart(const std::string& name);              // 11
    [[nodiscard]] virtual uint32_t storeInFeatureBuffer(const std::string& name);   // 12
    [[nodiscard]] virtual uint32_t storeInElement();                                // 13
    [[nodiscard]] virtual uint32_t storeInObject();                                 // 14

    // Facts of the table being written; 0 without a table description.
    [[nodiscard]] uint32_t hasZ() const;
    [[nodiscard]] uint32_t hasM() const;
    [[nodiscard]] uint32_t shapeFlag3() const;

    // A feature without coordinates becomes 3D when the source shape is
    // Z-aware.
    void applyZDimension(IORXFeature& feature);
    // Makes the geometry the part under construction, with the table's
    // spatial reference.
    void attachNewGeometry(com::Ptr<IGeometry> geometry);

    int32_t geometryType() const { return geometryType_; }
    const com::Ptr<IGeometry>& shape() const { return shape_; }

protected:
    IORXLogFile* log_;
    int32_t geometryType_ = 0;
    com::Ptr<IGeometry> shape_;
    uint32_t exhausted_ = 0;
    GeodbReaderSettings* readerSettings_ = nullptr;
    com::Ptr<IFeatureBuffer> targetFeatureBuffer_;
    const TableDescription* description_ = nullptr;
    com::Ptr<IGeometryCollection> targetCollection_;
    com::Ptr<IUnknown> targetElement_;
    com::Ptr<IUnknown> targetObject_;
    // The part under construction when its maker set every coordinate it
    // has and all were finite: storing it needs no look at its vertices.
    const IGeometry* finiteShape_ = nullptr;
};

// An engine object for the converters, made as every platform object is
// (see createRunningObject); null when any step fails.
template <class I>
[[gnu::always_inline]] inline com::Ptr<I> createEsriObject(REFCLSID clsid)
{
    return createRunningObject<I>(clsid);
}
