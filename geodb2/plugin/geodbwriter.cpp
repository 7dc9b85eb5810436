/*
 * Opens a geodatabase for writing, replays held features at close and ends the work by commit or
 * rollback. Opening connects to the workspace, reads the directives, begins writing and then
 * builds the pipelines that hold features back. Closing runs in a fixed order: mosaics, pending
 * updates, sorted features, relationships, then the workspace itself. The flag rollBack_ ties the
 * steps together: a failure or an abort sets it, nothing here clears it, and finishWriting hands
 * it to the workspace. The destructor runs finishWriting too, so a writer that was not closed
 * still ends its work.
 */
#include "plugin/geodbwriter.h"
#include "plugin/geodbkinds.h"

#include "dataset/geodbrelationshipclass.h"
#include "raster/geodbmosaicdataset.h"
#include "raster/geodbrasterdataset.h"

#include "plugin/geodbentrypoints.h"
#include "core/geodbformattypes.h"
#include "core/status.h"
#include "plugin/geodbreader.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"
#include "workspace/geodbworkspace.h"
#include "workspace/geodbworkspacefactory.h"

#include "com/apartment.h"
#include "com/comerror.h"
#include "dataset/igeodbcontext.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxpipeline.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <cmath>

namespace {

using wyn::ex::UString;

// The largest coordinate span a spatial domain holds in integer units.
constexpr double kSpatialDomainUnits = 2147483645.0;
// Used when no held feature had a z: a default z of 0 gives the range -20000 to 20000.
constexpr double kDefaultZHalfRange = 20000.0;
// The spatial grid is sized so that this many cells span the domain along a side.
constexpr double kGridCells = 256.0;
constexpr uint32_t kRejectedLineWidth = 78;

// Five percent of the coordinate's size, so -200 gives 10. Zero would give no margin at all and
// gets 1 instead.
double margin(double v)
{
    return v == 0.0 ? 1.0 : 0.05 * std::fabs(v);
}

// The largest power of ten of at least 10 below units / span, else 1.
double scaleFor(double span)
{
    // A span of nothing (every z the same) counts as one unit.
    const double ratio = kSpatialDomainUnits / (span > 0.0 ? span : 1.0);
    // Too wide a span leaves no room for a scale of 10, and whole units are used.
    if (!(ratio > 10.0))
        return 1.0;
    double scale = 10.0;
    // The comparison is strict, so the scaled span stays below the limit. A span of 1000 gives a
    // ratio of about 2147483.6 and a scale of 1000000.
    while (scale * 10.0 < ratio)
        scale *= 10.0;
    return scale;
}

}  // namespace

// The category is computed from the member, not the parameter, which has been moved from by then;
// this relies on formatTypeName_ being declared before datasetCategory_. The display name is a
// placeholder until the body sets the product's own.
GeodbWriter::GeodbWriter(std::string formatTypeName, std::string keyword)
    : formatTypeName_(std::move(formatTypeName)),
      datasetCategory_(datasetCategory(formatTypeFromName(formatTypeName_))), keyword_(std::move(keyword)),
      displayName_("Esri Geodatabase"), settings_(std::make_unique<GeodbWriterSettings>(writerLog())),
      rejectedFeatures_(orxHashString, 16, orxEqualString), oidMaps_(orxHashString, 16, orxEqualString),
      relationshipObjects_(orxHashString, 16, orxEqualString)
{
    // Every successful initialisation (S_FALSE too) is balanced.
    const HRESULT hr = CoInitialize(nullptr);
    // RPC_E_CHANGED_MODE means the thread already runs COM in another mode. That call took no
    // reference, so the destructor must not give one back.
    uninitializeCom_ = hr != RPC_E_CHANGED_MODE && SUCCEEDED(hr);
    displayName_ = UString(productDisplayName(formatTypeName_));
    registerGeodbKinds();
}

GeodbWriter::~GeodbWriter()
{
    // After a close this finds nothing left to end.  A destructor lets no
    // COM error out: the one that ended the writing reached the host already.
    try {
        (void)finishWriting();
    } catch (const com::ComError&) {
    }
    // From here on the order matters: whatever holds COM objects must let go of them before
    // CoUninitialize at the end.
    currentRasterDataset_.reset();
    currentRelationshipClass_.reset();
    relationshipObjects_.clear();
    // Only borrowed from the map below, so it is cleared before the map deletes the dataset.
    currentMosaicDataset_ = nullptr;
    mosaicDatasets_.clear();
    settings_->esriWorkspace = nullptr;
    settings_->secondGeodatabaseObject = nullptr;
    if (utilityCenter_)
        utilityCenter_->releaseComObject();
    // The workspace received a raw pointer to the settings in beginWriting, so it is released
    // before they are destroyed.
    if (workspace_)
        GeodbWorkspaceFactory::release(GeodbWorkspaceFactory::instance(writerLog()), workspace_);
    settings_.reset();
    if (utilityCenter_) {
        utilityCenter_->release();
        utilityCenter_ = nullptr;
    }
    session_ = nullptr;
    oidMaps_.clear();
    if (uninitializeCom_)
        CoUninitialize();
}

// Built afresh on each call, so it carries the mapping and display name as they stand then. Both
// the persistent connection and the directives are read through it.
WriterDirectiveSource GeodbWriter::directiveSource() const
{
    WriterDirectiveSource source;
    source.log = writerLog();
    source.mapping = writerHostObjects().mapping;
    source.keyword = keyword_;
    source.formatTypeName = formatTypeName_;
    source.displayName = displayName_;
    return source;
}

// Only a missing workspace factory keeps its own status; other failures answer 1. Failures from
// beginWriting onwards also mark the work for rollback, while earlier ones have no writing to
// undo.
uint32_t GeodbWriter::openUnguarded(const char* datasetName)
{
    if (const uint32_t status = connect(datasetName))
        return status == kNoWorkspaceFactory ? status : 1;
    if (fetchWriterDirectives(directiveSource(), directives_, *settings_))
        return 1;
    if (workspace_->beginWriting(settings_.get())) {
        rollBack_ = true;
        return 1;
    }
    // The transaction calls are refused until this is set.
    writeContext_ = workspace_->writeContext();
    settings_->sortingNeeded = workspace_->needsFeatureTypeSorting();
    // The sorter exists only for workspaces that need features ordered by type, whereas the
    // relationship pipeline is built for every open. A null pipeline counts as a failure even when
    // its creation reported success.
    if (settings_->sortingNeeded) {
        if (createSorterPipeline() || !sorterPipeline_) {
            rollBack_ = true;
            return 1;
        }
        logNumberedMessage(writerLog(), kORXInform, kSortingPipelineBuilt);
    }
    if (createRelationshipPipeline() || !relationshipPipeline_) {
        rollBack_ = true;
        return 1;
    }
    return 0;
}

// Fills settings_ with the product and connection details before openWorkspace receives them. The
// host services come first because they supply the session and the utility centre.
uint32_t GeodbWriter::connect(const char* datasetName)
{
    if (connectHostServices(writerHostObjects(), utilityCenter_, session_))
        return 1;
    // Every directive and definition comes from the mapping file.
    if (!writerHostObjects().mapping) {
        logNumberedMessageU(writerLog(), kORXError, kNoMappingFile, displayName_);
        return 1;
    }
    recordInstalledProduct(*settings_);
    fetchPersistentConnection(directiveSource(), *settings_);
    GeodbWorkspaceFactory* factory = GeodbWorkspaceFactory::instance(writerLog());
    // A workspace left by an open that failed later is given back first.
    if (factory && workspace_) {
        GeodbWorkspaceFactory::release(factory, workspace_);
        // Asked for again, not reused, because the release was given the factory along with the
        // workspace.
        factory = GeodbWorkspaceFactory::instance(writerLog());
    }
    if (!factory)
        return reportNoWorkspace();
    const ORXObsoleteStringImp typeName(formatTypeName_), keyword(keyword_),
        dataset(datasetName ? datasetName : "");
    // Folded to 1 so that no status from here can be taken for the missing factory.
    return GeodbWorkspaceFactory::openWorkspace(factory, writerHostObjects().mapping,
                                                writerHostObjects().extra, typeName, keyword, dataset,
                                                nullptr, *settings_, workspace_)
               ? 1
               : 0;
}

// Its answer is the status that openUnguarded compares with kNoWorkspaceFactory, so it must be
// passed on as it is.
uint32_t GeodbWriter::reportNoWorkspace()
{
    return logNumberedMessageU(writerLog(), kORXError, kNoWorkspaceFactory, displayName_);
}

// The work of closing is done once. Further calls answer 0 after a success and the first failure's
// status after a failure.
uint32_t GeodbWriter::closeUnguarded()
{
    if (closed_)
        return 0;
    // A close that failed rolled the work back: trying again ends what it
    // left, but never turns the failure into a success.
    if (closeFailure_) {
        (void)finishWriting();  // its failure is the one answered again
        return closeFailure_;
    }
    closeFailure_ = closeOnce();
    return closeFailure_;
}

// The order is part of the contract: held features are replayed while the workspace is still open,
// and finishWriting comes last because it ends the pipelines and closes the workspace.
uint32_t GeodbWriter::closeOnce()
{
    if (finishMosaicDatasets()) {
        rollBack_ = true;
        return 1;
    }
    // Every failing step marks the work for rolling back: a later close or
    // the destructor must never commit what this close refused.
    // The batched updates and deletes of the features that were written are
    // applied also after a feature failed: a close that commits must not
    // drop them (an abort rolls everything back anyway).
    if (workspace_ && workspace_->flushPendingUpdates()) {
        rollBack_ = true;
        return 1;
    }
    if (sorterPipeline_) {
        // The extent is complete only now that no more features arrive, and the domain must be set
        // before the first sorted feature is written.
        computeSpatialDomain();
        // No flag is set here, since replayPipeline has marked the rollback before it answers a
        // failure.
        if (const uint32_t status = replayPipeline(sorterPipeline_, writeSortedFeature))
            return status;
    }
    if (relationshipPipeline_) {
        // The rows relationships lead to must be in the tables before they
        // are fetched, also where no commit has written them yet.
        if (workspace_ && workspace_->flushWritingCursors()) {
            rollBack_ = true;
            return 1;
        }
        if (const uint32_t status = replayPipeline(relationshipPipeline_, writeRelationshipPipelineFeature))
            return status;
    }
    if (settings_->truncatedTextValues != 0)
        logNumberedMessageU(writerLog(), kORXWarning, kTextValuesCut, displayName_,
                            UString(std::to_string(settings_->truncatedTextValues).c_str()));
    if (finishWriting() == 0) {
        IORXLogFile* pluginLog = ORXPluginStatics::logFile();
        LogFile::log(pluginLog ? pluginLog : writerLog(),
                     MessagePack(kWriterClosing, kORXInform, {displayName_}));
        closed_ = true;
        return 0;
    }
    // Set after the attempt, so that another finishWriting, from a repeated close or the
    // destructor, rolls back.
    rollBack_ = true;
    return logNumberedMessage(writerLog(), kORXError, kFinishingFailed);
}

// Has the pipeline deliver its features to the callback, then finishes it. The callbacks are
// static, so the writer travels as the untyped pointer.
uint32_t GeodbWriter::replayPipeline(IORXPipeline*& pipeline, uint32_t (*callback)(IORXFeature*, void*))
{
    if (pipeline->outputFeatures(callback, this)) {
        rollBack_ = true;
        return logNumberedMessage(writerLog(), kORXError, kPipelineDeliveryFailed);
    }
    if (pipeline->finish()) {
        rollBack_ = true;
        session_->destroyPipeline(pipeline);
        return logNumberedMessage(writerLog(), kORXError, kPipelineFinishFailed);
    }
    return 0;
}

// Shared by close, a repeated close and the destructor, so it must bear being run again. Pipelines
// and related rows are let go before the workspace closes.
uint32_t GeodbWriter::finishWriting()
{
    (void)endPipeline(badFeaturesPipeline_);  // a failure there is only warned about
    (void)endPipeline(sorterPipeline_);
    (void)endPipeline(relationshipPipeline_);
    // The related rows were needed while the relationships were written.
    currentRelationshipClass_.reset();
    relationshipObjects_.clear();
    // When this fails, the context, the cursor and the rejected counts are left as they were, and
    // the summary is not logged until a later call succeeds.
    if (workspace_ && workspace_->close(rollBack_))
        return 1;
    writeContext_ = nullptr;
    currentCursor_ = nullptr;
    if (!rejectedFeatures_.empty())
        logRejectedSummary();
    // Emptied so that the destructor's run does not log the same summary twice.
    rejectedFeatures_.clear();
    return 0;
}

// Writes one line per feature type with its count, framed by dashes. The caller checks that there
// is something to report.
void GeodbWriter::logRejectedSummary()
{
    IORXLogFile* log = writerLog();
    const std::string dashes(kRejectedLineWidth, '-');
    log->logMessageString(dashes.c_str(), kORXWarning);
    log->logMessageString("                          Rejected Features Summary", kORXWarning);
    log->logMessageString(dashes.c_str(), kORXWarning);
    rejectedFeatures_.forEach([&](const std::string& type, uint32_t& count) {
        logNumberedMessage(log, kORXWarning, kRejectedFeatureCount, type, std::to_string(count));
    });
    log->logMessageString(dashes.c_str(), kORXWarning);
}

// Answers 0 even when finishing fails, which is only logged. The pointer is nulled after
// destruction, making a second call for the same pipeline harmless.
uint32_t GeodbWriter::endPipeline(IORXPipeline*& pipeline)
{
    if (!session_) {
        if (pipeline)
            logNumberedMessage(writerLog(), kORXError, kNoSessionForPipeline);
        return 0;
    }
    // The session's switch is on while the pipeline is finished and destroyed, but off around the
    // two warnings. Each path with a session leaves it off.
    IORXSwitch* onOff = session_->getSwitch();
    if (onOff)
        onOff->set(1);
    if (pipeline) {
        if (const uint32_t failure = pipeline->finish()) {
            if (onOff)
                onOff->set(0);
            logNumberedMessage(writerLog(), kORXWarning, failure);
            logNumberedMessage(writerLog(), kORXWarning, kPipelineFinishFailed);
            if (onOff)
                onOff->set(1);
        }
        session_->destroyPipeline(pipeline);
        pipeline = nullptr;
    }
    if (onOff)
        onOff->set(0);
    return 0;
}

// Turns the extent of the held features into an origin, scales and a grid size. For x 1000 to 2000
// and y 1000 to 1500 the origin is 950, 950 and the width 1150, which gives a scale of 1000000, a
// side of about 2147.48 and a grid size of about 8.39.
void GeodbWriter::computeSpatialDomain()
{
    // Works on a copy, so sortedExtent still answers the measured values.
    Extent e = extent_;
    // Both bounds still at their starting infinities mean that no z was seen.
    if (e.minZ == std::numeric_limits<double>::infinity() &&
        e.maxZ == -std::numeric_limits<double>::infinity()) {
        e.minZ = settings_->defaultZValue - kDefaultZHalfRange;
        e.maxZ = settings_->defaultZValue + kDefaultZHalfRange;
    }
    e.minX = std::floor(e.minX - margin(e.minX));
    e.minY = std::floor(e.minY - margin(e.minY));
    // The longer side decides for both axes, since x and y share one scale.
    const double width = std::max((e.maxX + margin(e.maxX)) - e.minX, (e.maxY + margin(e.maxY)) - e.minY);
    const double xyScale = scaleFor(width);
    const double zScale = scaleFor(e.maxZ - e.minZ);
    // The upper bounds are moved out to where the scale's integer range ends, so the domain
    // reaches beyond the data.
    e.maxX = e.minX + kSpatialDomainUnits / xyScale;
    e.maxY = e.minY + kSpatialDomainUnits / xyScale;
    e.maxZ = e.minZ + kSpatialDomainUnits / zScale;
    const double gridSize = std::max((e.maxX - e.minX) / kGridCells, (e.maxY - e.minY) / kGridCells);
    if (workspace_)
        (void)workspace_->setSpatialDomain(e.minX, e.minY, e.minZ, xyScale, zScale,
                                           gridSize);  // kinds that keep none answer 1
    logNumberedMessage(writerLog(), kORXInform, kSpatialDomainComputed, doubleToString(e.minX),
                       doubleToString(e.minY), doubleToString(e.minZ), doubleToString(xyScale),
                       doubleToString(zScale), doubleToString(gridSize));
}

// Only marks the work; the rollback itself happens in finishWriting, at close or destruction.
uint32_t GeodbWriter::abortUnguarded()
{
    rollBack_ = true;
    return 0;
}

// The name of the refused call goes into the message, which is otherwise the same for all three
// transaction calls.
uint32_t GeodbWriter::noWriteContext(const char* call)
{
    return logNumberedMessageU(writerLog(), kORXError, kNoWriteContext, displayName_, UString(call));
}

uint32_t GeodbWriter::startTransactionUnguarded()
{
    // A context exists from a successful beginWriting until finishWriting succeeds; outside that
    // span there is nothing to start a transaction on.
    if (!writeContext_) {
        noWriteContext("startTransaction");
        return 1;
    }
    return failedAsOne(writeContext_->startTransaction());
}

uint32_t GeodbWriter::commitTransactionUnguarded()
{
    if (!writeContext_) {
        noWriteContext("commitTransaction");
        return 1;
    }
    return failedAsOne(writeContext_->commitTransaction());
}

uint32_t GeodbWriter::rollbackTransactionUnguarded()
{
    if (!writeContext_) {
        noWriteContext("rollbackTransaction");
        return 1;
    }
    return failedAsOne(writeContext_->rollbackTransaction());
}

// Answers 0 in every case, so a bad definition does not stop the host. Lines of fewer than two
// elements, and lines that come before a workspace is open, are passed over silently.
uint32_t GeodbWriter::addDefinitionLineUnguarded(IORXStringArray& line)
{
    if (line.count() < 2 || !workspace_)
        return 0;
    (void)workspace_->addFeatureTypeDefinition(line, 99999);  // it logs its own error
    return 0;
}
