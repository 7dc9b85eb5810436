// GeodbWriter's mosaic road: a writer of a mosaic-dataset format hands every
// feature to the mosaic dataset of its feature type, which adds the rasters
// an inserting feature names, deletes the items a deleting feature selects
// or takes a metadata feature's metadata; at close each mosaic dataset is
// finished once.
#include "plugin/geodbwriter.h"

#include "plugin/geodbentrypoints.h"
#include "core/geodbfeaturepredicates.h"
#include "core/numberedmessages.h"
#include "core/writermoderecord.h"
#include "core/writersettings.h"
#include "dataset/igeodbdataset.h"
#include "raster/geodbmosaicdataset.h"
#include "workspace/geodbworkspace.h"

#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

uint32_t GeodbWriter::setupForWritingToMosaicDataset(IORXFeature& feature)
{
    const std::string typeText = featureTypeText(feature);
    if (currentMosaicDataset_ && typeText == currentFeatureType_)
        return 0;
    IGeodbDataset* dataset = nullptr;
    if (prepareRoadDataset(feature, typeText, dataset))
        return 1;
    std::unique_ptr<GeodbMosaicDataset> prepared(dynamic_cast<GeodbMosaicDataset*>(dataset));
    if (!prepared) {
        currentMosaicDataset_ = nullptr;
        return dropUnsuitableDataset(dataset, "GeodbWriter::setupForWritingToMosaicDataset");
    }
    // The dataset held for the type keeps what was added before.
    auto [entry, added] = mosaicDatasets_.try_emplace(typeText);
    if (added)
        entry->second = std::move(prepared);
    currentMosaicDataset_ = entry->second.get();
    currentFeatureType_ = typeText;
    return 0;
}

uint32_t GeodbWriter::writeMosaicFeature(IORXFeature& feature)
{
    if (!targetReady_ || !currentMosaicDataset_)
        return dropFeatureWithoutTarget(feature);
    if (isMetadataFeature(feature))
        return currentMosaicDataset_->writeMetadata(feature);
    uint32_t operation = settings_->featureOperationFor(feature);
    bool skip = false;
    if (workspace_->resolveWriteMode(feature, operation, skip))
        return 1;
    if (skip)
        return 0;
    switch (operation) {
    case kOperationInsert: {
        const std::string connectionFile =
            directiveSource().fetchConnectionFileDirective().getLossyConversion(wyn::ex::Encoding::System);
        if (currentMosaicDataset_->addRasters(feature, connectionFile) == 0)
            return 0;
        // Passed over or not, the failed add leaves its dataset unfinished.
        failedMosaicTypes_.insert(currentFeatureType_);
        if (!directives_.ignoreFailedFeatures)
            return 1;
        return reportFailedFeature(feature);
    }
    case kOperationDelete: {
        // A delete that failed is a failed feature, not a quiet success.
        bool nothingDeleted = false;
        return currentMosaicDataset_->deleteItems(feature, nothingDeleted);
    }
    case kOperationUpdate: return logNumberedMessage(writerLog(), kORXError, kMosaicUpdateRefused);
    default: return logNumberedMessage(writerLog(), kORXError, kMosaicOperationRefused);
    }
}

uint32_t GeodbWriter::finishMosaicDatasets()
{
    // A mosaic dataset one of whose features failed is left as the failure
    // left it, and said so; the others are brought up to date.
    for (auto& [type, mosaic] : mosaicDatasets_) {
        if (failedMosaicTypes_.count(type)) {
            logNumberedMessage(writerLog(), kORXWarning, kMosaicNotFinished, type);
            continue;
        }
        if (mosaic->finishWriting())
            return 1;
    }
    return 0;
}
