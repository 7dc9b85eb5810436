// GeodbSpatialFeature: the feature object of a feature-class row.  The
// shape's geometry type chooses a converter; the row becomes one host
// feature, or several when the converter hands the shape out in pieces,
// each piece carrying the row's attributes.  Geometry goes straight onto
// the feature (classic) or as a host geometry object (rich), as the reader
// asks.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "dataset/geodbnonspatialfeature.h"

#include "geometry/igeodbgeometry.h"

#include <memory>
#include <string>
#include <vector>

struct IFeatureBuffer;
class GeodbPointGeometry;
struct IGeometry;

class GeodbSpatialFeature : public GeodbNonSpatialFeature {
public:
    GeodbSpatialFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbSpatialFeature(IORXLogFile* log, const TableDescription& description, int32_t datasetKind,
                        GeodbWriterSettings* settings);
    ~GeodbSpatialFeature() override;

    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t setRow(com::Ptr<IRow> row) override;
    [[nodiscard]] uint32_t setRowBuffer(com::Ptr<IRowBuffer> buffer, com::Ptr<ICursor> cursor,
                                        com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t setRowWithCursor(com::Ptr<IRow> row, com::Ptr<ICursor> cursor,
                                            com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t finishRead() override;
    void endReadingRow() override;

    [[nodiscard]] virtual uint32_t determineGeometryType();
    [[nodiscard]] virtual uint32_t createGeometryReader(const com::Ptr<IGeometry>& shape);
    [[nodiscard]] virtual uint32_t createCurveGeometryReader(const com::Ptr<IGeometry>& shape);
    [[nodiscard]] uint32_t createMultipatchReader(const com::Ptr<IGeometry>& shape);
    [[nodiscard]] virtual uint32_t readAttributes(IORXFeature& feature);
    [[nodiscard]] virtual uint32_t readGeometry(IORXGeometry*& geometry, GeodbNameValueList& pairs);
    [[nodiscard]] virtual uint32_t readGeometryIntoFeature(IORXFeature& feature);
    [[nodiscard]] virtual uint32_t writeGeometry(IORXGeometry& geometry, const std::string& name);
    [[nodiscard]] virtual uint32_t writeCurveGeometry(IORXFeature& feature);
    // The converter that builds the row's shape from a host shape of this type.
    std::unique_ptr<IGeodbGeometry> makeShapeWriter(uint32_t hostType, bool fromFeature);
    // The converter for the geometry: the kept one, or one made for it and
    // held by `made`; null when the geometry cannot be written.
    IGeodbGeometry* shapeWriterFor(IORXGeometry& geometry, std::unique_ptr<IGeodbGeometry>& made);
    [[nodiscard]] virtual uint32_t readLinkedAnnotation(IORXFeature& feature);

    // Writing steps.
    [[nodiscard]] uint32_t clearReusedShape();
    bool writesShape(IORXFeature& feature) const;
    [[nodiscard]] uint32_t applyMeasuresAttribute(IORXFeature& feature);
    [[nodiscard]] uint32_t convertMeasuresToReals(std::vector<double>& measures, const std::string& text);
    [[nodiscard]] uint32_t shapeFieldHasMeasures(bool& measured);
    [[nodiscard]] uint32_t writePointParts(IORXFeature& feature);
    [[nodiscard]] uint32_t beginNextPointRow(com::Ptr<IRow>& created);
    [[nodiscard]] uint32_t writeRowPerPoint(IORXGeometry& geometry, const std::string& name,
                                            IORXFeature& feature);

    // The feature type and the table's name for the shape writers'
    // messages (shapeTypeName_, tableNameText_).
    const std::string& keepShapeTypeName(const char* type);
    const IORXString& tableNameText();
    // Whether the compound converter reads the shape.
    bool isMultiPart(const com::Ptr<IGeometry>& shape);

    int32_t geometryType() const { return geometryType_; }
    IGeodbGeometry* geometryConverter() const { return converter_.get(); }

protected:
    // The rich form: a host geometry typed by its class, with its
    // parameters and the converter's pairs.
    [[nodiscard]] uint32_t readRichGeometry(IORXFeature& feature);
    // Classic arcs and ellipses become host arcs and ellipses again.
    void rebuildClassicCurve(IORXFeature& feature);
    void rebuildArc(IORXFeature& feature);
    void rebuildEllipse(IORXFeature& feature);
    void logPieceOid(IORXFeature& feature);
    // Keeps the row's attributes for its later pieces; 1 when the host
    // gives no feature to keep them in.
    [[nodiscard]] uint32_t cacheRowAttributes(IORXFeature& feature);
    // The row's type and attributes onto a later piece, from the cache.
    void copyCachedRow(IORXFeature& feature);
    virtual bool isAnnotationFeature() const { return false; }
    void destroyAttributeCache();

    int32_t geometryType_ = 0;
    com::Ptr<IUnknown> derivedInterface_;
    com::Ptr<IFeatureBuffer> featureBuffer_;
    std::unique_ptr<IGeodbGeometry> converter_;
    // The converter when it is the point reader that createGeometryReader
    // made, which reads the points of later rows too; null otherwise.
    GeodbPointGeometry* pointReader_ = nullptr;
    // Writing into a reused buffer of a point class: the point writer of
    // every row.
    std::unique_ptr<IGeodbGeometry> keptPointWriter_;
    IORXFeature* attributeCache_ = nullptr;
    // The type of the feature whose shape is being written and the table's
    // name as the shape writers take it, kept for their storage: long names
    // cost no allocation a row.
    std::string shapeTypeName_;
    ORXObsoleteStringImp tableNameText_;
};
