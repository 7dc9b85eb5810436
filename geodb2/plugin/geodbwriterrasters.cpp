// GeodbWriter's raster road: a writer of a raster-dataset format stores
// every feature into the raster dataset of its feature type, made ready
// once per feature type.
#include "plugin/geodbwriter.h"

#include "plugin/geodbentrypoints.h"
#include "core/geodbfeaturepredicates.h"
#include "core/numberedmessages.h"
#include "core/status.h"
#include "core/writersettings.h"
#include "dataset/igeodbdataset.h"
#include "raster/geodbrasterdataset.h"
#include "workspace/geodbworkspace.h"

#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <cstring>

// The raster and mosaic roads make the dataset of a feature type ready the
// same way.
uint32_t GeodbWriter::prepareRoadDataset(IORXFeature& feature, const std::string& type,
                                         IGeodbDataset*& dataset)
{
    boundaryTypes_.insert(type);
    dataset = nullptr;
    return workspace_->prepareDatasetForWriting(ORXObsoleteStringImp(type), feature, dataset, targetReady_,
                                                0);
}

// Nothing to write into: the feature is dropped, said once per type, as on
// the table road.
uint32_t GeodbWriter::dropFeatureWithoutTarget(IORXFeature& feature)
{
    const std::string typeText = featureTypeText(feature);
    logOnce(typeText, kFeaturesDropped, typeText);
    return 0;
}

// A dataset of another kind than the road writes is dropped; it fails the
// feature only when the target was ready for writing.
uint32_t GeodbWriter::dropUnsuitableDataset(IGeodbDataset* dataset, const char* caller)
{
    delete dataset;
    if (!targetReady_)
        return 0;
    return logNumberedMessage(writerLog(), kORXError, kUnsuitableObject, caller);
}

uint32_t GeodbWriter::setupForWritingToRasterDataset(IORXFeature& feature)
{
    const std::string typeText = featureTypeText(feature);
    if (currentRasterDataset_ && typeText == currentFeatureType_)
        return 0;
    IGeodbDataset* dataset = nullptr;
    if (prepareRoadDataset(feature, typeText, dataset))
        return 1;
    currentRasterDataset_.reset(dynamic_cast<GeodbRasterDataset*>(dataset));
    if (!currentRasterDataset_)
        return dropUnsuitableDataset(dataset, "GeodbWriter::setupForWritingToRasterDataset");
    currentFeatureType_ = typeText;
    return 0;
}

uint32_t GeodbWriter::writeRasterFeature(IORXFeature& feature)
{
    if (!targetReady_ || !currentRasterDataset_)
        return dropFeatureWithoutTarget(feature);
    if (isMetadataFeature(feature))
        return failedAsOne(currentRasterDataset_->writeMetadata(feature));
    if (currentRasterDataset_->writeFeature(feature) == 0)
        return 0;
    return reportFailedFeature(feature);
}
