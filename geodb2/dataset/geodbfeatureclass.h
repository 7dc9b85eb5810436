// GeodbFeatureClass: the table of a geodatabase feature class, a table with
// one geometry field.  Adds the class's geometry field, geometry definition
// and spatial reference, the geometry keyword that names its kind, and the
// geometry parts of the schema and metadata features.  The annotation,
// dimension and Pro annotation classes are built on it.
#pragma once

#include "core/geodbmessages.h"
#include "dataset/geodbtable.h"

#include "arcobjects/esrienums.h"

#include <memory>
#include <string>

struct IFeatureClass;
struct IFeatureDataset;
struct IGeometryDef;
struct IGeometryDefEdit;
struct ISpatialReference;
class GeodbSpatialReference;

class GeodbFeatureClass : public GeodbTable {
public:
    GeodbFeatureClass(const IORXString& tableName, IORXLogFile* log, int32_t datasetKind,
                      const IORXString& whereClause, GeodbReaderSettings* settings);
    GeodbFeatureClass(IORXLogFile* log, const IORXString& featureTypeName,
                      ParameterDictionary* settingsDictionary,
                      std::shared_ptr<GeodbAttributeDefinitions> definition, GeodbWriterSettings* settings);
    ~GeodbFeatureClass() override;

    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    const IORXString& getShapeFieldName() override;
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace) override;
    bool isFeatureClass() override { return true; }
    [[nodiscard]] uint32_t addGeometryMetadata(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t addSystemFields() override;
    [[nodiscard]] uint32_t afterCreate() override;
    [[nodiscard]] uint32_t prepareForWriting() override;

    [[nodiscard]] virtual uint32_t applySpatialReference();                                          // 37
    [[nodiscard]] virtual uint32_t setGeometryListAttribute(IORXFeature& feature, bool& supported);  // 38
    [[nodiscard]] virtual uint32_t setupSpatialReference();                                          // 39
    [[nodiscard]] virtual uint32_t getGeometryKeyword(std::string& keyword, bool& supported);        // 40

    [[nodiscard]] uint32_t readShapeFieldName();
    [[nodiscard]] uint32_t readGeometryDef();
    [[nodiscard]] uint32_t readFeatureDatasetSpatialReference();
    [[nodiscard]] uint32_t addExtentMetadata(IORXFeature& feature);

    // Defining and creating a new class.
    [[nodiscard]] uint32_t readGeometryKindSetting(IORXFeature& schema);
    [[nodiscard]] uint32_t resolveFeatureDataset(IORXFeature& schema);
    [[nodiscard]] uint32_t openFeatureDataset(const std::string& name);
    [[nodiscard]] uint32_t createFeatureDataset(const std::string& name);
    [[nodiscard]] uint32_t readHasZ(IORXFeature& schema);
    [[nodiscard]] uint32_t addShapeField();
    [[nodiscard]] uint32_t buildGeometryDef();
    [[nodiscard]] uint32_t setSpatialIndexGrids(com::Ptr<IGeometryDefEdit> edit);
    [[nodiscard]] uint32_t setGridsFromEnvironment(com::Ptr<IGeometryDefEdit> edit,
                                                   com::Ptr<IUnknown> environment);
    bool hasGridSettings();
    [[nodiscard]] uint32_t readHasMeasures(VARIANT_BOOL& hasM);
    [[nodiscard]] uint32_t buildSpatialReference(const std::string& name, bool forFeatureDataset);
    [[nodiscard]] uint32_t readRequiredDoubleSetting(double& out, const char* key);
    [[nodiscard]] uint32_t readDoubleSetting(double& out, const char* key);

    double classXYScale() const { return classXYScale_; }
    com::Ptr<IFeatureDataset> featureDataset() const;
    com::Ptr<ISpatialReference> spatialReference() const;

    com::Ptr<IFeatureClass> featureClass() const;
    com::Ptr<IGeometryDef> geometryDef() const;

protected:
    // What a new class is made as: its instance class id, its extension's
    // class id (none for a simple class) and its feature type.
    virtual const char* newClassInstanceClsid() const;
    virtual const char* newClassExtensionClsid() const { return nullptr; }
    virtual esriFeatureType newClassFeatureType() const { return esriFTSimple; }
    // A class just created becomes this dataset's class and table.
    void bindCreatedClass(com::Ptr<IFeatureClass> created);
    // Deletes a class created in this run whose set-up failed, so that a
    // later run creates it anew; answers the status of the failure.
    [[nodiscard]] uint32_t discardCreatedClass(uint32_t status);

    com::Ptr<IFeatureClass> featureClass_;
    com::Ptr<IFeatureDataset> featureDataset_;
    com::Ptr<ISpatialReference> spatialReference_;
    std::unique_ptr<GeodbSpatialReference> geodbSpatialReference_;
    com::Ptr<IGeometryDef> geometryDef_;
    ORXObsoleteStringArrayImp textList_;
    double classXYScale_ = 0.0;
};
