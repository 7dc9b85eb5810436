/*
 * Tells the dataset kinds which functions create datasets and features for raster datasets, mosaic
 * datasets and raster catalogs. In each list the makers stand in a fixed order: dataset for
 * reading, dataset for writing, feature for reading; the last place stays null here.
 */
#include "raster/geodbrasterkinds.h"

#include "core/geodbformattypes.h"
#include "dataset/geodbkindmakers.h"
#include "raster/geodbmosaicdataset.h"
#include "raster/geodbrasterdataset.h"
#include "raster/geodbrasterfeature.h"

namespace {

// Mosaic datasets read as one mosaicked raster, through the raster
// dataset class.
IGeodbDataset* readRasterDataset(uint32_t, const IORXString& name, IORXLogFile* log, const IORXString&,
                                 GeodbReaderSettings* settings)
{
    return new GeodbRasterDataset(name, log, settings);
}

// Serves both dataset classes because their constructors take the same arguments. The attribute
// definitions are not passed on.
template <class Dataset>
IGeodbDataset* writeDataset(uint32_t, const IORXString& name, IORXLogFile* log,
                            ParameterDictionary* parameters, std::shared_ptr<GeodbAttributeDefinitions>,
                            GeodbWriterSettings* settings)
{
    return new Dataset(log, name, parameters, nullptr, settings);
}

IGeodbFeature* readRasterFeature(IORXLogFile* log, GeodbReaderSettings* settings)
{
    return new GeodbRasterFeature(log, settings);
}

}  // namespace

void registerRasterKinds()
{
    registerKindMakers(kKindRaster,
                       {readRasterDataset, writeDataset<GeodbRasterDataset>, readRasterFeature, nullptr});
    registerKindMakers(kKindMosaicDataset,
                       {readRasterDataset, writeDataset<GeodbMosaicDataset>, nullptr, nullptr});
    // Catalogs register no dataset makers here, only the feature reader.
    registerKindMakers(kKindRasterCatalog, {nullptr, nullptr, readRasterFeature, nullptr});
}
