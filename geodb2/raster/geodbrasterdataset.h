// GeodbRasterDataset: one raster dataset (or mosaic dataset read as one
// raster) of a geodatabase.  Reading yields exactly one raster feature for
// the whole dataset; writing creates the dataset from the first host
// raster (bands, cell type, origin, storage settings) or opens the
// existing one, and stores every host raster into it.
#pragma once

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"

#include "dataset/geodbplaindataset.h"
#include "core/tabledescription.h"

#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"

#include "com/ptr.h"

#include <cstdint>
#include <memory>
#include <string>

struct IMosaicFunction;
struct IRasterDataset;
struct IRasterDef;
struct IRasterStorageDef;
struct IRasterWorkspaceEx;
struct ISpatialReference;
struct ITable;
class GeodbReaderSettings;
class GeodbSpatialReference;
class GeodbWriterSettings;
class IORXLogFile;

using GeodbWriterParameters = ORXTValHashDictionary<std::string, std::string>;

struct IMetadata;

// Stores a metadata feature's "geodb_metadata_string" on a dataset (a
// feature without one changes nothing).
[[nodiscard]] uint32_t writeMetadataFeature(com::Ptr<IMetadata> metadata, IORXFeature& feature,
                                            IORXLogFile* log);

class GeodbRasterDataset final : public GeodbPlainDataset {
public:
    GeodbRasterDataset(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings);
    GeodbRasterDataset(IORXLogFile* log, const IORXString& name, const GeodbWriterParameters* parameters,
                       std::shared_ptr<void> unused, GeodbWriterSettings* settings);
    ~GeodbRasterDataset() override;

    [[nodiscard]] uint32_t open(com::Ptr<IDataset> dataset) override;
    bool isOpen() override { return static_cast<bool>(datasetObject_); }
    [[nodiscard]] uint32_t getPrivileges() override;

    // Reading: the schema, then one feature for the whole dataset (produced
    // on the first call, done on the next), then its metadata.
    [[nodiscard]] uint32_t initializeForReading(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t getSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t readNextFeature(IORXFeature& feature, bool& produced, bool& done);
    [[nodiscard]] uint32_t getMetadataSchema(IORXFeature& feature, bool& ready) override;
    [[nodiscard]] uint32_t getMetadata(IORXFeature& feature, bool& ready) override;

    // Writing: the dataset is defined and created, or opened, then takes
    // the raster feature and its metadata.
    [[nodiscard]] uint32_t defineForWriting(IORXFeature& feature, com::Ptr<IUnknown> workspace) override;
    [[nodiscard]] uint32_t create() override;
    [[nodiscard]] uint32_t initializeForWriting(com::Ptr<IDataset> dataset) override;
    [[nodiscard]] uint32_t writeFeature(IORXFeature& feature);
    [[nodiscard]] uint32_t writeMetadata(IORXFeature& feature);

    // Sets the reader's mosaic settings on a mosaic dataset's function.
    [[nodiscard]] uint32_t applyMosaicFunction(com::Ptr<IMosaicFunction> function);

    const ORXObsoleteStringImp& coordSysName() const { return coordSysName_; }

private:
    void readSpatialReference();
    std::string getConfigurationKeyword();
    [[nodiscard]] uint32_t resolveSpatialReference();
    [[nodiscard]] uint32_t buildStorageDefinition();
    [[nodiscard]] uint32_t applyIntegerParameter(const char* keyword, bool& applied, int32_t& value);

    GeodbReaderSettings* readerSettings_ = nullptr;
    bool featureRead_ = false;
    com::Ptr<IRasterDataset> rasterDataset_;
    com::Ptr<IDataset> datasetObject_;
    com::Ptr<IRasterWorkspaceEx> rasterWorkspace_;
    com::Ptr<ISpatialReference> esriSpatialReference_;
    com::Ptr<ITable> attributeTable_;
    std::unique_ptr<GeodbSpatialReference> spatialReference_;
    ORXObsoleteStringImp coordSysName_;
    com::Ptr<IRasterDef> rasterDefinition_;
    com::Ptr<IRasterStorageDef> storageDefinition_;
    TableDescription description_;
    GeodbWriterSettings* writerSettings_ = nullptr;
    const GeodbWriterParameters* parameters_ = nullptr;
    uint32_t bandCount_ = 0;
    int32_t pixelType_ = -1;
    bool descriptionNamed_ = false;
    double originX_ = 0, originY_ = 0;
    bool freshlyDefined_ = false;
};
