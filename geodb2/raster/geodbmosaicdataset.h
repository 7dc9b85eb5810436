// GeodbMosaicDataset: a mosaic dataset of a geodatabase, for writing only.
// It binds to an existing mosaic dataset or defines and creates a new one
// from the feature type's parameters (band count, cell type, raster type,
// duplicate handling, the finishing steps and overview storage).
#pragma once

#include "dataset/geodbplaindataset.h"

#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IArray;
struct IMosaicDatasetOperation;
struct IRasterTypeObject;
struct IRasterWorkspaceEx;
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
class IORXFeature;
class IORXLogFile;

using GeodbWriterParameters = ORXTValHashDictionary<std::string, std::string>;

// What to do with a raster that the mosaic dataset holds already.
enum class DuplicateAction : uint32_t { Allow = 1, Exclude = 2, Overwrite = 3 };

class GeodbMosaicDataset final : public GeodbPlainDataset {
public:
    GeodbMosaicDataset(IORXLogFile* log, const IORXString& name, const GeodbWriterParameters* parameters,
                       std::shared_ptr<void> unused, GeodbWriterSettings* settings);
    ~GeodbMosaicDataset() override;

    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    bool isOpen() override { return static_cast<bool>(dataset_); }

    // A mosaic dataset is read as one raster, through the raster dataset:
    // reading through this object throws.
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadata(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getPrivileges() override;

    // Writing: the dataset is defined and created, or opened; its features
    // add rasters or delete catalog items, or carry its metadata.
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& feature, com::Ptr<IUnknown> workspace) override;
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;

    // Adds the rasters a feature names (a file or folder, a dataset of a
    // geodatabase, a whole geodatabase) through the raster type and the
    // duplicate action; 0, 402151, or 1 for any other failure.
    [[nodiscard]] uint32_t addRasters(IORXFeature& feature, const std::string& connectionFile);
    // Deletes the catalog items the feature selects (the where-builder
    // clause or the match columns); skip is set when the feature is passed
    // over.  0, 1 or the number of the error logged.
    [[nodiscard]] uint32_t deleteItems(IORXFeature& feature, bool& skip);
    [[nodiscard]] uint32_t writeMetadata(IORXFeature& feature);
    // At close: custom bands, then cell size ranges, boundary and overviews
    // as the parameters ask, once, over everything added and deleted.
    [[nodiscard]] uint32_t finishWriting();
    // Writes the BAND_INFO bands of a new "CUSTOM" mosaic dataset that
    // received rasters; the first finishing step.
    [[nodiscard]] uint32_t writeCustomBandDefinitions();
    uint32_t addedCount() const { return addedCount_; }
    // Counts a raster added to the mosaic dataset (tests of the finishing steps).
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

    // Adding rasters.
    [[nodiscard]] uint32_t readFeatureRasterAttributes(IORXFeature& feature);
    [[nodiscard]] uint32_t detectInputDataType();
    [[nodiscard]] uint32_t prepareRasterType();
    void enableItemTemplate();
    [[nodiscard]] uint32_t reopenMosaicDataset();
    [[nodiscard]] uint32_t addFromFiles();
    [[nodiscard]] uint32_t addFromDatasets();
    [[nodiscard]] uint32_t addWholeWorkspace(IWorkspace* source, IRasterWorkspaceEx* raster,
                                             const std::string& workspacePath, IUnknown* factory);
    [[nodiscard]] uint32_t addRasterDataset(IRasterWorkspaceEx* raster, const std::string& name);
    [[nodiscard]] uint32_t addRasterCatalog(IRasterWorkspaceEx* raster, const std::string& name);
    [[nodiscard]] uint32_t addWithCrawler();
    bool matchesInputFilter(const std::string& name) const;
    [[nodiscard]] uint32_t runAddRastersTool(const std::string& target, const std::string& input);
    std::string toolTarget() const;

    // Deleting items and finishing.
    [[nodiscard]] uint32_t buildDeleteWhereClause(IORXFeature& feature, wyn::ex::UString& clause, bool& skip);
    [[nodiscard]] uint32_t matchColumnsWithTypes(IORXFeature& feature, std::vector<std::string>& list);
    [[nodiscard]] uint32_t matchColumnType(const std::string& column, std::string& type);
    [[nodiscard]] uint32_t matchValue(const std::string& column, const std::string& type,
                                      const std::string& value, std::string& literal);
    [[nodiscard]] uint32_t deleteSelectedItems(const wyn::ex::UString& clause);
    [[nodiscard]] uint32_t calculateCellSizeRanges();
    // Logs a failed operation of the mosaic dataset as `message` (the
    // dataset's name, the result and the operation's error text) and
    // answers the message number.
    [[nodiscard]] uint32_t reportOperationFailure(HRESULT hr, uint32_t message);
    // Runs a finishing operation (a call answering an HRESULT) announced
    // as `announcement`; 0, or its failure reported as `failure`.
    template <class Operation>
    [[nodiscard]] uint32_t runAnnounced(uint32_t announcement, uint32_t failure, Operation operation);
    [[nodiscard]] uint32_t buildBoundary();
    [[nodiscard]] uint32_t buildOverviews();

    com::Ptr<IDataset> dataset_;
    com::Ptr<IWorkspace> workspace_;
    com::Ptr<ISpatialReference> spatialReference_;
    com::Ptr<ICreateMosaicDatasetParameters> createParameters_;
    com::Ptr<IMosaicWorkspaceExtensionHelper> extensionFinder_;
    com::Ptr<IMosaicWorkspaceExtension> mosaicExtension_;
    com::Ptr<IMosaicDataset> mosaicDataset_;
    com::Ptr<IRasterTypeNameList> rasterTypeNames_;
    com::Ptr<IArray> productProperties_;
    com::Ptr<IMosaicDatasetOperation> mosaicOperations_;
    com::Ptr<IUnknown> crawler_;
    com::Ptr<IRasterTypeObject> rasterType_;
    wyn::ex::UString nameU_;
    std::unique_ptr<GeodbSpatialReference> spatialReferenceRecord_;
    ORXObsoleteStringImp coordinateSystem_;
    com::Ptr<IRasterStorageDef> overviewStorage_;
    GeodbWriterSettings* settings_ = nullptr;
    const GeodbWriterParameters* parameters_ = nullptr;
    uint16_t bandCount_ = 0;
    int32_t pixelType_ = -1;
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
    // What the feature being added names.
    std::string currentRasterType_;
    std::string rasterPath_;
    std::string inputDataType_;
    std::string inputFilter_ = "*";
    std::string currentTemplate_;
    std::string connectionFile_;
    std::vector<std::string> bandInfo_;
    DuplicateAction duplicateAction_ = DuplicateAction::Allow;
};
