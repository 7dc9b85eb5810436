// GeodbTableInfo: a light descriptor over an ArcObjects dataset that
// already exists.  The workspaces ask it for the dataset kind before they
// choose the class that reads or writes the dataset; it also gives the
// name, shape field, coordinate system, privileges and versioning flag, and
// can open a search cursor.  It reads no schema and writes nothing: those
// operations answer 1.
#pragma once

#include "core/geodbmessages.h"
#include "dataset/igeodbtable.h"

#include "core/orxobsoletestringimp.h"

#include "com/ptr.h"
#include "wyn/ustring.h"

#include <cstdint>

struct IDataset;
struct IFeatureClass;
struct ISpatialReference;
struct ITable;
class IORXLogFile;
class GeodbReaderSettings;

class GeodbTableInfo final : public IGeodbTable {
public:
    // An empty name is read from the dataset on first request.
    GeodbTableInfo(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings);
    ~GeodbTableInfo() override;

    // Keeps the dataset with its table and feature-class interfaces (null
    // where the dataset has none).
    void setDataset(com::Ptr<IDataset> dataset);

    bool getDatasetFlag() override;
    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    const IORXString& getShapeFieldName() override;
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature&, bool&) override { return 1; }
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature&, bool&) override { return 1; }
    [[nodiscard]] uint32_t getMetadata(IORXFeature&, bool&) override { return 1; }
    const IORXString& getName() override;
    int32_t getDatasetKind() override;
    [[nodiscard]] uint32_t getPrivileges() override;
    ORXObsoleteStringImp getOIDFieldName() override { return whereClause_; }
    bool isOpen() override { return true; }
    [[nodiscard]] uint32_t create() override { return 1; }
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace) override;
    bool isFeatureClass() override { return featureClass_ != nullptr; }
    bool getTableFlag() override { return false; }
    bool hasSubFieldList() override { return false; }
    const IORXString& getWhereClause() override { return whereClause_; }
    const IORXString& getCoordSysName() override;
    [[nodiscard]] uint32_t createSearchCursor(GeodbQuery& query, VARIANT_BOOL recycling,
                                              IGeodbCursor*& cursor) override;
    const IORXString& getAuxiliaryText() override { return whereClause_; }
    void setTableFlag() override {}
    [[nodiscard]] uint32_t createInsertCursor(IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t createUpdateCursor(IGeodbCursor*& cursor) override;
    [[nodiscard]] uint32_t createDifferenceCursor(IGeodbCursor*& cursor,
                                                  com::Ptr<ITable> otherVersion) override;

    // The queries behind the accessors; each fills its member.
    void readDatasetKind();
    void readFeatureClassKind();
    void readGeometryKind();
    void readName();
    void readShapeFieldName();
    void readCoordinateSystem();
    void readSpatialReference(com::Ptr<ISpatialReference>& reference);

    const com::Ptr<IDataset>& dataset() const noexcept { return dataset_; }
    const com::Ptr<ITable>& table() const noexcept { return table_; }
    const com::Ptr<IFeatureClass>& featureClass() const noexcept { return featureClass_; }

private:
    IORXLogFile* log_;
    GeodbReaderSettings* settings_;
    ORXObsoleteStringImp name_;
    ORXObsoleteStringImp shapeFieldName_;
    ORXObsoleteStringImp coordinateSystemName_;
    uint32_t datasetKind_ = 0;
    wyn::ex::UString productWord_;
    com::Ptr<IDataset> dataset_;
    com::Ptr<ITable> table_;
    com::Ptr<IFeatureClass> featureClass_;
    ORXObsoleteStringImp whereClause_;
};
