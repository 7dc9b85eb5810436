/*
 * Extends the base workspace for geodatabases in the file system. Closing, search constraints, the
 * start of writing and the choice of features run the base's version first and give 1 if it fails.
 * The reading calls then fall back to listing all datasets when the read list is empty.
 * beginWriting stores the wish for compacting in compressAtEnd_, and close acts on it later.
 * Version requests are answered here without the base.
 */
#include "workspace/geodblocalworkspace.h"

#include "core/geodbmessages.h"
#include "core/geodbyesvalue.h"
#include "core/numberedmessages.h"
#include "core/status.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/workspace.h"
#include "com/comerror.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/iorxstring.h"

uint32_t GeodbLocalWorkspace::close(bool aborted)
{
    // A workspace already closed gets only the base's answer, so a repeated close does not compact
    // again.
    if (closed_)
        return GeodbWorkspace::close(aborted);
    if (GeodbWorkspace::close(aborted))
        return 1;
    // Compacting runs also after an abort when it was asked for; it never
    // fails the close.
    if (compressAtEnd_)
        compact();
    return 0;
}

// Runs after the base's close, so workspace_ must still be held at that point. A failure is logged
// as a warning, whether it comes as a result code or as a thrown ComError.
void GeodbLocalWorkspace::compact()
{
    try {
        com::Ptr<IDatabaseCompact> compactor(workspace_);
        const HRESULT hr = compactor->Compact();
        // The code is logged as a signed decimal number: 0x80004005 appears as -2147467259.
        if (FAILED(hr))
            logNumberedMessage(logFile_, kORXWarning, kCompactFailed,
                               std::to_string(static_cast<int32_t>(hr)),
                               getComErrorText(compactor, IDatabaseCompact::iid));
        else
            logNumberedMessage(logFile_, kORXInform, kCompacted, getKindName());
    } catch (const com::ComError&) {
        logNumberedMessage(logFile_, kORXWarning, kCompactError);
    }
}

uint32_t GeodbLocalWorkspace::setSearchConstraints(GeodbReaderSettings* settings, IORXFeature& constraint)
{
    if (GeodbWorkspace::setSearchConstraints(settings, constraint))
        return 1;
    // This returns success but skips the listing, so an empty read list stays empty here.
    if (versionListRequested_) {
        logNumberedMessage(logFile_, kORXWarning, kVersionSearchRefused, "orx_search_type",
                           "orx_get_version_list", getKindName());
        return 0;
    }
    return listAllWhenNothingNamed();
}

uint32_t GeodbLocalWorkspace::beginWriting(GeodbWriterSettings* settings)
{
    if (GeodbWorkspace::beginWriting(settings))
        return 1;
    ORXObsoleteStringImp value;
    // Reset first, so a value from an earlier start of writing does not carry over when the
    // directive is absent or empty.
    compressAtEnd_ = false;
    if (mappingFile_ &&
        mappingFile_->fetchDirective(keyword_.data(), getKindName(), "_COMPRESS_AT_END", value) &&
        !value.empty())
        compressAtEnd_ = gdbStringHoldsYesValue(value.str());
    return 0;
}

uint32_t GeodbLocalWorkspace::readVersionList(IORXFeature&, bool& endOfList)
{
    endOfList = true;
    logNumberedMessage(logFile_, kORXWarning, kNoVersionList, getKindName());
    return 0;
}

uint32_t GeodbLocalWorkspace::readHistoricalVersionList(IORXFeature&, bool& endOfList)
{
    endOfList = true;
    logNumberedMessage(logFile_, kORXWarning, kNoHistoricalVersionList, getKindName());
    return 0;
}

// Only enterprise geodatabases keep versions to tell differences between.
uint32_t GeodbLocalWorkspace::nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion)
{
    dataset = nullptr;
    companion = nullptr;
    return logNumberedMessage(logFile_, kORXError, kNoVersionDifferences, getKindName());
}

uint32_t GeodbLocalWorkspace::fetchIdsOnly(const IORXStringArray& parameters, IORXStringArray& featureTypes)
{
    if (GeodbWorkspace::fetchIdsOnly(parameters, featureTypes))
        return 1;
    return listAllWhenNothingNamed();
}

uint32_t GeodbLocalWorkspace::processFeatureList(const IORXStringArray& names)
{
    if (GeodbWorkspace::processFeatureList(names))
        return 1;
    return listAllWhenNothingNamed();
}

// Must follow the base's handling of the names, since only a read list that is still empty leads
// to a full listing. Names already in it are left as they are.
uint32_t GeodbLocalWorkspace::listAllWhenNothingNamed()
{
    if (readList_.count() != 0)
        return 0;
    return failedAsOne(listDatasets(0));
}

bool GeodbMDBWorkspace::needsFeatureTypeSorting()
{
    if (!writerSettings_)
        return false;
    const GeodbWriterSettings& settings = *writerSettings_;
    const auto major = static_cast<int32_t>(settings.releaseMajor);
    const auto minor = static_cast<int32_t>(settings.releaseMinor);
    // Releases 8.3 and 9.1 count as before 9.2, while 9.2 and 10.0 do not; the minor number
    // matters only when the major one is 9.
    const bool before92 = major < 9 || (major == 9 && minor < 2);
    // A scale that was not given (NaN) is not 0.0.
    return settings.spatialDomain.xyScale == 0.0 && definitionWithoutXYScale_ && before92;
}

uint32_t GeodbMDBWorkspace::setSpatialDomain(double xOrigin, double yOrigin, double zOrigin, double xyScale,
                                             double zScale, double gridSize)
{
    // Without writer settings there is nowhere to keep the values, so the call fails with 1.
    if (!writerSettings_)
        return 1;
    SpatialDomainSettings& domain = writerSettings_->spatialDomain;
    domain.xOrigin = xOrigin;
    domain.yOrigin = yOrigin;
    domain.zOrigin = zOrigin;
    domain.xyScale = xyScale;
    domain.zScale = zScale;
    // Only the grid size yields to an earlier value: 250 already set stays when 1000 is offered,
    // while 0.0 is replaced. The other five values are overwritten.
    if (domain.gridSize1 == 0.0)
        domain.gridSize1 = gridSize;
    return 0;
}
