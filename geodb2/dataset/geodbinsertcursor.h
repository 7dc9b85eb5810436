// GeodbInsertCursor: adds new rows to one table or feature class, either
// row by row or through a buffered ArcObjects insert cursor whose rows are
// stored at each flush.  A plain annotation class collects its elements
// and adds them in bulk at each flush.  A class created in this run is filled in load-only
// mode and may get spatial-index grid sizes estimated from what was
// written.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"

#include "dataset/geodbgridestimate.h"
#include "dataset/geodbreusedrowbuffer.h"
#include "dataset/geodbwritingcursor.h"

#include "com/bstr.h"

#include <memory>
#include <optional>

struct IAnnotationGraphicsLayer;
struct ICursor;
struct IElementCollection;
struct IFeatureClassLoad;
struct IField;
struct IRow;
struct IRowBuffer;
class GeodbNonSpatialFeature;

class GeodbInsertCursor final : public GeodbWritingCursor {
public:
    GeodbInsertCursor(IORXLogFile* log, uint32_t created, int32_t datasetKind,
                      const TableDescription& description, GeodbWriterSettings* settings);
    ~GeodbInsertCursor() override;

    uint32_t writeFeature(IORXFeature& feature) override;
    uint32_t flush() override;
    uint32_t finish() override;
    uint32_t applyPendingChanges() override { return 0; }
    uint32_t setTableAndCursor(com::Ptr<ITable> table) override;
    uint32_t createFeature(IORXFeature& feature, IGeodbFeature*& out) override;

    // The buffered path: the ArcObjects insert cursor and its table.
    [[nodiscard]] uint32_t setTableAndEsriCursor(com::Ptr<ICursor> cursor, com::Ptr<ITable> table);

    bool storedNewRow(int32_t& oid) const override;

    [[nodiscard]] uint32_t estimatesGrids() const { return estimateGrids_; }
    const GridSizeEstimate& gridEstimate() const { return estimate_; }

private:
    void decideGridEstimate();
    bool reusesRowBuffer() const;
    [[nodiscard]] uint32_t writeMetadata(IORXFeature& feature);
    [[nodiscard]] uint32_t createRow(com::Ptr<IRow>& row);
    [[nodiscard]] uint32_t createRowBuffer(com::Ptr<IRowBuffer>& buffer);
    void dropSpatialIndex();
    // The class's shape field, with its name; none when it is not found.
    com::Ptr<IField> shapeField(com::Bstr& shapeName);
    [[nodiscard]] uint32_t setGridSizes();
    void rebuildSpatialIndex();
    [[nodiscard]] uint32_t endLoadOnlyMode();
    bool hasStandardAnnotationFieldsOnly();
    [[nodiscard]] uint32_t openAnnotationLayer();
    [[nodiscard]] uint32_t addElementBatch();
    [[nodiscard]] uint32_t reportRefusedElements();
    // The feature object a row of that "geodb_type" is written through: the
    // one of the reused buffer, or one made for the row (held by `made`).
    [[nodiscard]] uint32_t rowFeatureFor(IORXFeature& feature, const std::string& type,
                                         std::unique_ptr<IGeodbFeature>& made, IGeodbFeature*& rowFeature);

    com::Ptr<ICursor> esriCursor_;
    com::Ptr<IFeatureClassLoad> classLoader_;
    // Plain annotation classes: the layer element batches are added through
    // and the elements gathered since the last flush.
    com::Ptr<IAnnotationGraphicsLayer> annotationLayer_;
    com::Ptr<IElementCollection> elementBatch_;
    // The row the direct path made for the feature being written.
    com::Ptr<IRow> createdRow_;
    // The buffered path into a table or simple feature class fills one
    // buffer for every row (see reusesRowBuffer) ...
    GeodbReusedRowBuffer reusedBuffer_;
    // ... and one feature object, kept from the first row that filled it.
    std::unique_ptr<GeodbNonSpatialFeature> reusedRowFeature_;
    // The "geodb_type" of the feature being written when it was not given
    // (kept for its storage).
    ORXObsoleteStringImp rowType_;
    // The object ID of the row the last writeFeature stored.
    std::optional<int32_t> storedOid_;
    uint32_t created_;
    uint32_t estimateGrids_ = 0;
    GridSizeEstimate estimate_;
};
