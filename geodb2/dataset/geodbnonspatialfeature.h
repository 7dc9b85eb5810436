// GeodbNonSpatialFeature: the feature object of a table row, and the base
// of every other feature class.  Reads a row's attributes, object ID,
// subtype name, class alias and, when asked, the relationships the row
// originates (one more host feature per relationship).
#pragma once

#include "core/geodbmessages.h"
#include "dataset/igeodbfeature.h"
#include "core/tabledescription.h"

#include "core/superstring.h"

#include "com/ptr.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

struct IElementCollection;
struct IFeatureWorkspace;
struct IRelationship;
struct IRelationshipClass;
struct ISet;
struct ITable;
class GeodbFields;
class GeodbReadPlan;
class GeodbReusedRowBuffer;
struct GeodbWritePlan;
class GeodbReaderSettings;
class GeodbWriterSettings;
class IORXLogFile;
class ORXObsoleteStringArrayImp;

inline constexpr int32_t kNoObjectId = std::numeric_limits<int32_t>::min();

class GeodbNonSpatialFeature : public IGeodbFeature {
public:
    // Reading: the table name comes from the settings' current table.
    GeodbNonSpatialFeature(IORXLogFile* log, GeodbReaderSettings* settings);
    // Writing: the description of the table written, which must outlive
    // the feature.
    GeodbNonSpatialFeature(IORXLogFile* log, const TableDescription& description,
                           GeodbWriterSettings* settings);
    ~GeodbNonSpatialFeature() override;

    [[nodiscard]] uint32_t fetchFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t isDone() override { return done_; }
    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t getOID(int32_t& oid) override;
    [[nodiscard]] uint32_t setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table) override;
    bool isRasterFlag() override { return false; }
    [[nodiscard]] uint32_t setRow(com::Ptr<IRow> row) override;
    [[nodiscard]] uint32_t setRowBuffer(com::Ptr<IRowBuffer> buffer, com::Ptr<ICursor> cursor,
                                        com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t setRowWithCursor(com::Ptr<IRow> row, com::Ptr<ICursor> cursor,
                                            com::Ptr<ITable> table) override;
    [[nodiscard]] uint32_t readFeature(IORXFeature& feature) override;
    [[nodiscard]] uint32_t finishRead() override;
    [[nodiscard]] uint32_t storeRow() override;
    [[nodiscard]] uint32_t validateRow();

    // The table's read plan, when the cursor has one; not owned.
    void setReadPlan(GeodbReadPlan* plan) { readPlan_ = plan; }
    // The table's write plan, kept by the writing cursor and built by the
    // first feature written; not owned.
    void setWritePlan(GeodbWritePlan* plan) { writePlan_ = plan; }
    // The buffer of a buffered insert that every row of the table fills,
    // kept by the insert cursor; not owned.
    void setReusedBuffer(GeodbReusedRowBuffer* reused) { reusedBuffer_ = reused; }
    // The insert cursor's element batch and table, for a feature whose
    // element goes to the batch instead of into a row; 1 for the kinds that
    // write rows.
    [[nodiscard]] virtual uint32_t setInsertTargets(com::Ptr<IElementCollection> batch,
                                                    com::Ptr<ITable> table);
    // The feature object writes one more row into the same buffer: nothing
    // of the row before is its own.  `geodbType` is the feature's
    // "geodb_type" as the cursor read it for this row (not owned; it lives
    // until the next row), so that the row's writer need not read it again.
    void beginNextRow(const std::string* geodbType)
    {
        cachedOid_ = kNoObjectId;
        givenType_ = geodbType;
    }
    // A reading cursor that keeps the object for its rows: the next row is
    // of the settings' current table; at the end of a row the object lets
    // the row and what it read go, and stands as it was made.
    void beginReadingRow();
    virtual void endReadingRow();

    [[nodiscard]] uint32_t readRow(IORXFeature& feature);
    void readOID(IORXFeature& feature);
    [[nodiscard]] uint32_t readRowValues(IORXFeature& feature);
    void readSubtypeName(IORXFeature& feature);
    // Whether a relationship of the row is current: the row's relationships
    // are read next, one feature each.
    [[nodiscard]] bool beginRelationships(IORXFeature& feature);
    [[nodiscard]] bool nextRelationship();
    [[nodiscard]] uint32_t readRelatedRow(IORXFeature& feature);
    [[nodiscard]] uint32_t writeAttributes(IORXFeature& feature);
    [[nodiscard]] uint32_t updateRow();
    [[nodiscard]] uint32_t insertFeature();

protected:
    // Reads the values of any row of the table into the feature.
    [[nodiscard]] uint32_t readValuesOf(com::Ptr<IRow> row, IORXFeature& feature);
    // The field list that writes into the buffer, made once and attached
    // again only when the buffer changes.
    GeodbFields& writingFieldsFor(const com::Ptr<IRowBuffer>& buffer);
    std::string classAlias();

    IORXLogFile* log_;
    std::string tableName_;
    com::Ptr<ITable> table_;
    uint32_t done_ = 0;
    GeodbReaderSettings* readerSettings_ = nullptr;
    // The description of the writing cursor, which outlives the feature.
    const TableDescription* description_;
    GeodbWriterSettings* writerSettings_ = nullptr;
    int32_t cachedOid_ = kNoObjectId;
    // The "geodb_type" of the row being written, when the cursor gave it.
    const std::string* givenType_ = nullptr;
    com::Ptr<IRow> row_;
    com::Ptr<IRowBuffer> rowBuffer_;
    com::Ptr<ICursor> cursor_;
    com::Ptr<ISet> relatedSet_;
    com::Ptr<IRelationshipClass> relationshipClass_;
    com::Ptr<IRelationship> currentRelationship_;
    // What the next fetch reads: the next row, or the current relationship
    // of the row read last.
    enum class FetchMode { Row, Relationship };
    FetchMode fetchMode_ = FetchMode::Row;
    // The feature read last is a relationship of the row, not the row.
    bool readRelationship_ = false;
    SuperString relationshipClassName_;
    std::string tableBrowseName_;
    const ORXObsoleteStringArrayImp* relationshipClassNames_ = nullptr;
    uint32_t relationshipPosition_ = 0;
    com::Ptr<IFeatureWorkspace> featureWorkspace_;
    GeodbReadPlan* readPlan_ = nullptr;
    GeodbWritePlan* writePlan_ = nullptr;
    GeodbReusedRowBuffer* reusedBuffer_ = nullptr;
    std::unique_ptr<GeodbFields> writingFields_;
    com::Ptr<IRowBuffer> writingFieldsBuffer_;
    bool planned_ = false;  // the row's values were read by the plan
};
