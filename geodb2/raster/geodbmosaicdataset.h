// GeodbMosaicDataset: a mosaic dataset of a geodatabase, for writing only.
// It binds to an existing mosaic dataset or defines and creates a new one
// from the feature type's parameters (band count, cell type, raster type,
// duplicate handling, the finishing steps and overview storage).
#pragma once

#include "dataset/igeodbdataset.h"

#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IArray;
struct ICreateMosaicDatasetParameters;
struct IMosaicDataset;
struct IMosaicWorkspaceExtension;
struct IMosaicWorkspaceExtensionHelper;
struct IRasterStorageDef;
struct IRasterTypeNameList;
struct ISpatialReference;
struct IWorkspace;
class GeodbSpatialReference;
class GeodbWriterSettings;
class IORXLogFile;

using GeodbWriterParameters = ORXTValHashDictionary<std::string, std::string>;

// What to do with a raster that the mosaic dataset holds already.
enum class DuplicateAction : uint32_t { Allow = 1, Exclude = 2, Overwrite = 3 };

class GeodbMosaicDataset final : public IGeodbDataset {
public:
    GeodbMosaicDataset(IORXLogFile* log, const IORXString& name, const GeodbWriterParameters* parameters,
                       std::shared_ptr<void> unused, GeodbWriterSettings* settings);
    ~GeodbMosaicDataset() override;

    bool getDatasetFlag() override { return false; }
    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    const IORXString& getShapeFieldName() override { return shapeFieldName_; }
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, uint32_t& ready) override;
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature& feature, uint32_t& ready) override;
    [[nodiscard]] uint32_t getMetadata(IORXFeature& feature, uint32_t& ready) override;
    const IORXString& getName() override { return name_; }
    int32_t getDatasetKind() override { return kind_; }
    [[nodiscard]] uint32_t getPrivileges() override;
    ORXObsoleteStringImp getOIDFieldName() override { return shapeFieldName_; }
    bool isOpen() override { return static_cast<bool>(dataset_); }
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& feature, com::Ptr<IUnknown> workspace) override;

    // Writes the BAND_INFO bands of a new "CUSTOM" mosaic dataset that
    // received rasters; the first finishing step.
    [[nodiscard]] uint32_t writeCustomBandDefinitions();
    // Counts a raster added to the mosaic dataset.
    void countAdded() { ++addedCount_; }

    // The settings read from the parameters.
    uint16_t bandCount() const { return bandCount_; }
    int32_t pixelType() const { return pixelType_; }
    DuplicateAction duplicateAction() const { return duplicateAction_; }
    bool updatesCellSizes() const { return updateCellSizes_; }
    bool buildsBoundary() const { return buildBoundary_; }
    bool buildsOverviews() const { return buildOverviews_; }
    bool created() const { return created_; }
    const std::string& rasterType() const { return rasterTypeParameter_; }
    const std::string& productDefinition() const { return productDefinition_; }
    com::Ptr<IMosaicDataset> mosaicDataset() const;
    com::Ptr<IRasterStorageDef> overviewStorage() const;
    com::Ptr<ICreateMosaicDatasetParameters> createParameters() const;

private:
    [[nodiscard]] uint32_t findMosaicExtension();
    [[nodiscard]] uint32_t readDefinitionParameters();
    [[nodiscard]] uint32_t readWriterParameters();
    [[nodiscard]] uint32_t readOverviewNumbers();
    [[nodiscard]] uint32_t readStorageParameters();
    [[nodiscard]] uint32_t validateRasterType(std::string& text);
    [[nodiscard]] uint32_t makeSpatialReference();
    // Hands the built-in bands of the product to the creation parameters.
    [[nodiscard]] uint32_t productBands();
    void addBandRow(const char* name, const char* minimum, const char* maximum);
    [[nodiscard]] static uint32_t notImplemented(const char* operation);
    bool parameter(const char* keyword, std::string& value) const;

    com::Ptr<IDataset> dataset_;
    com::Ptr<IWorkspace> workspace_;
    com::Ptr<ISpatialReference> spatialReference_;
    com::Ptr<ICreateMosaicDatasetParameters> createParameters_;
    com::Ptr<IMosaicWorkspaceExtensionHelper> extensionFinder_;
    com::Ptr<IMosaicWorkspaceExtension> mosaicExtension_;
    com::Ptr<IMosaicDataset> mosaicDataset_;
    com::Ptr<IRasterTypeNameList> rasterTypeNames_;
    com::Ptr<IArray> productProperties_;
    IORXLogFile* log_ = nullptr;
    ORXObsoleteStringImp name_;
    wyn::ex::UString nameU_;
    int32_t kind_;
    std::unique_ptr<GeodbSpatialReference> spatialReferenceRecord_;
    ORXObsoleteStringImp coordinateSystem_;
    com::Ptr<IRasterStorageDef> overviewStorage_;
    GeodbWriterSettings* settings_ = nullptr;
    const GeodbWriterParameters* parameters_ = nullptr;
    uint16_t bandCount_ = 0;
    int32_t pixelType_ = -1;
    ORXObsoleteStringImp shapeFieldName_;
    std::string rasterTypeParameter_;
    std::string rasterTypeFile_;
    std::string productDefinition_;
    uint16_t overviewFactor_ = 0;
    int16_t overviewLevel_ = 0;
    double overviewPixelSize_ = 0;
    uint16_t overviewColumns_ = 0;
    uint16_t overviewRows_ = 0;
    bool updateCellSizes_ = true;
    bool buildBoundary_ = true;
    bool buildOverviews_ = false;
    bool created_ = false;
    uint16_t addedCount_ = 0;
    std::string rasterTemplateParameter_;
    std::vector<std::string> bandInfo_;
    DuplicateAction duplicateAction_ = DuplicateAction::Allow;
};
