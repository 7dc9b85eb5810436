// GeodbWriter's raster road: a writer of a raster-dataset format stores
// every feature into the raster dataset of its feature type, made ready
// once per feature type.
#include "core/geodbwriter.h"

#include "core/geodbentrypoints.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"
#include "dataset/igeodbdataset.h"
#include "raster/geodbrasterdataset.h"
#include "workspace/geodbworkspace.h"

#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <cstring>

namespace {

// The feature dump's list entries.
constexpr int32_t kDumpedListEntries = 20;

IORXLogFile* writerLog()
{
    return writerHostObjects().log;
}

}  // namespace

uint32_t GeodbWriter::setupForWritingToRasterDataset(IORXFeature& feature)
{
    const char* type = feature.getFeatureType();
    const std::string typeText = type ? type : "";
    // Only the latest type is remembered: features of types A, A, B prepare twice, but A, B, A
    // prepare three times. A null type counts as empty text.
    if (currentRasterDataset_ && typeText == currentFeatureType_)
        return 0;
    boundaryTypes_.insert(typeText);
    IGeodbDataset* dataset = nullptr;
    if (workspace_->prepareDatasetForWriting(ORXObsoleteStringImp(typeText), feature, dataset, targetReady_,
                                             0))
        return 1;
    // The cast gives null for a missing dataset and for one of another kind; either way the
    // previous raster dataset is let go here.
    currentRasterDataset_.reset(dynamic_cast<GeodbRasterDataset*>(dataset));
    if (!currentRasterDataset_) {
        // The failed cast left the object unowned, so it is deleted here; deleting null does
        // nothing.
        delete dataset;
        // A target that is not ready is no error: the answer is 0 without a dataset, and
        // writeRasterFeature then passes over the feature.
        if (targetReady_ == 0)
            return 0;
        return logNumberedMessage(writerLog(), kORXError, kUnsuitableObject,
                                  "GeodbWriter::setupForWritingToRasterDataset");
    }
    currentFeatureType_ = typeText;
    return 0;
}

uint32_t GeodbWriter::writeRasterFeature(IORXFeature& feature)
{
    if (targetReady_ == 0 || !currentRasterDataset_)
        return 0;
    ORXObsoleteStringImp type;
    // Metadata failures return 1 directly, without the ignoreFailedFeatures handling or the
    // feature dump below.
    if (feature.getAttribute("geodb_type", type) && type.str() == "geodb_metadata")
        return currentRasterDataset_->writeMetadata(feature) ? 1 : 0;
    if (currentRasterDataset_->writeFeature(feature) == 0)
        return 0;
    // When handleFailedFeature answers 0, the failure becomes a success and the feature is not
    // dumped.
    if (directives_.ignoreFailedFeatures && handleFailedFeature(feature) == 0)
        return 0;
    if (IORXLogFile* log = writerLog())
        log->logFeature(feature, kORXError, kDumpedListEntries);
    return 1;
}
