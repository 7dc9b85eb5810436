// The roads a feature takes through the writer: held for sorting, held as a
// relationship until every ordinary row exists, or written through the
// writing cursor of its type under the write context; and the failed-feature
// policy that counts or records the rows that could not be written.
#include "plugin/geodbwriter.h"

#include "plugin/geodbannotationtextparts.h"
#include "plugin/geodbentrypoints.h"
#include "core/geodbfeaturepredicates.h"
#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/status.h"
#include "core/stringutilities.h"
#include "core/writersettings.h"
#include "core/geodbspatialreference.h"
#include "workspace/geodbworkspace.h"
#include "geometry/orxendpointvisitor.h"

#include "dataset/igeodbcontext.h"
#include "arcobjects/spatialreference.h"
#include "dataset/igeodbcursor.h"
#include "dataset/geodbwritingcursor.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometry.h"
#include "orx/iorxgeometrytext.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxpipeline.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include <cmath>
#include <string_view>
#include <strings.h>

namespace {

constexpr const char* kSorterPipelineName = "GeodatabaseFeatureTypeSorterPipeline";
// The "|" characters are the separators that createSortPipeline names to addFactoryDefinition.
// Each feature is given its type as orx_feature_type and sorted on it, so the features come back
// in runs of one type, which lets selectWritingCursor return early for all but the first of a run.
constexpr const char* kSorterDefinition =
    "FACTORY_DEF|*|SortFactory|FACTORY_NAME|GeodatabaseFeatureTypeSorter|INPUT|FEATURE_TYPE|*|@"
    "SupplyAttributes("
    "orx_feature_type,@FeatureType())|SORT_BY|orx_feature_type|ALPHA|OUTPUT|SORTED|FEATURE_TYPE|*";
constexpr const char* kRelationshipPipelineName = "GeodatabaseRelationshipFeaturesPipeline";
// Same sorting as for ordinary rows, under its own factory name, so that held relationships also
// come back grouped by type.
constexpr const char* kRelationshipDefinition =
    "FACTORY_DEF|*|SortFactory|FACTORY_NAME|GeodatabaseRelationshipFeatures|INPUT|FEATURE_TYPE|*|@"
    "SupplyAttributes("
    "orx_feature_type,@FeatureType())|SORT_BY|orx_feature_type|ALPHA|OUTPUT|SORTED|FEATURE_TYPE|*";
constexpr const char* kBadFeaturesPipelineName = "badFeaturesPipeline";
// Ends with an open FEATURE_FILE value: createBadFeaturesPipeline appends the configured file
// name, so nothing may be added after it here.
constexpr const char* kBadFeaturesDefinition =
    "FACTORY_DEF|*|RecorderFactory|INPUT|FEATURE_TYPE|*|MODE|RECORD|FEATURE_FILE|";
// Carries field names from the cursor lookup to selectWritingCursor, which reports them and takes
// the attribute off the feature again.
constexpr const char* kUneditableFieldsAttribute = "geodb_private_uneditable_field_names";
constexpr const char* kProAnnotationType = "geodb_pro_annotation";
// 10 points in metres.
constexpr double kTenPointsInMetres = 0.0035277777777777777;

// Widens a range to take in one value. A NaN value fails both comparisons and leaves the range as
// it was, which queueForSorting relies on for features without a box. The tests are independent,
// so one value can set both ends of a range that starts inverted.
void grow(double value, double& minimum, double& maximum)
{
    if (value < minimum)
        minimum = value;
    if (value > maximum)
        maximum = value;
}

}  // namespace

// Says a message once per number and key for as long as warned_ lives. The separator keeps the
// pairs distinct: without it, number 1 with key "23" and number 12 with key "3" would both become
// "123".
void GeodbWriter::logOnce(const std::string& key, uint32_t number, const std::string& p1,
                          const std::string& p2)
{
    if (warned_.insert(std::to_string(number) + '\x1f' + key).second)
        logNumberedMessageU(writerLog(), kORXWarning, number, displayName_,
                            widen(p1, wyn::ex::Encoding::System), widen(p2, wyn::ex::Encoding::System));
}

// Chooses the road of one feature, and the order of the tests matters. Sorting comes first, so a
// queued feature goes through none of the later choices here; it is written when the sorter hands
// it back through writeSortedFeature. Relationships are held next, and what remains goes by the
// dataset's category.
uint32_t GeodbWriter::writeUnguarded(IORXFeature& feature)
{
    // The steps below use both pointers without testing them again.
    if (!workspace_ || !writeContext_) {
        noWriteContext("write");
        return 1;
    }
    // Features come in runs of one type: only a type other than the last
    // one's is looked up.
    const char* type = feature.getFeatureType();
    const std::string_view typeName = type ? type : "";
    // An unset lastType_ differs from every type, so the first feature is looked up even when its
    // type is empty.
    if (!lastType_ || typeName != *lastType_) {
        lastType_ = std::string(typeName);
        // The type is entered in seenTypes_ before the call, so createFromTemplateFeature runs
        // once per type. For types A, B, A it runs at the first A and at B; the second A changes
        // lastType_ but is already in the set.
        if (seenTypes_.insert(*lastType_).second && workspace_->createFromTemplateFeature(feature))
            return 1;
    }
    if (settings_->sortingNeeded)
        return failedAsOne(queueForSorting(feature));
    readRowType(feature);
    if (isRelationshipType(rowType_.view())) {
        if (!relationshipPipeline_) {
            logNumberedMessage(writerLog(), kORXError, kNoRelationshipPipeline);
            return 1;
        }
        return failedAsOne(relationshipPipeline_->processFeature(&feature));
    }
    const uint32_t category = datasetCategory_;
    if (category == kDatasetRaster) {
        if (setupForWritingToRasterDataset(feature))
            return 1;
        return writeRasterFeature(feature);
    }
    if (category == kDatasetMosaic) {
        if (setupForWritingToMosaicDataset(feature) || writeMosaicFeature(feature)) {
            // The finishing steps at close are then skipped for this mosaic dataset.
            failedMosaicTypes_.insert(featureTypeText(feature));
            return 1;
        }
        return 0;
    }
    return writeTableFeatureOfType(feature);
}

// rowType_ is one buffer reused for all rows. Without the clearing, a feature that has no
// geodb_type could be taken for the type of the row before it.
void GeodbWriter::readRowType(const IORXFeature& feature)
{
    if (!feature.getAttribute("geodb_type", rowType_))
        rowType_.str().clear();
}

// Entry for features coming back from the sorter. Their row type has to be read here, because
// writeUnguarded queued them before its own reading of it.
uint32_t GeodbWriter::writeTableFeature(IORXFeature& feature)
{
    readRowType(feature);
    return writeTableFeatureOfType(feature);
}

// Writes one ordinary row and what hangs on it. rowType_ must already hold this feature's type,
// since it is passed on to insertFeature. A return of 0 can also mean that the row was dropped or
// skipped.
uint32_t GeodbWriter::writeTableFeatureOfType(IORXFeature& feature)
{
    if (selectWritingCursor(feature))
        return 1;
    if (!targetReady_) {
        // Nothing to write into: the feature is dropped, said once per type.
        logOnce(featureTypeText(feature), kFeaturesDropped, featureTypeText(feature));
        return 0;
    }
    bool writeIt = false;
    if (writeContext_->beforeFeature(writeIt))
        return 1;
    if (writeIt) {
        // Kept apart from the status, because insertFeature also returns 0 for a skipped feature
        // and for a failure that the policy accepted. Neither has a new row whose ID could be
        // noted.
        bool stored = false;
        if (insertFeature(feature, stored, &rowType_.str()))
            return 1;
        const bool related = featureHasRelationships(feature);
        const bool parts = hasAnnotationTextParts(feature);
        if (stored)
            noteStoredRow(feature, parts, related);
        // The OID map is taken before the feature is turned into the rows
        // of its annotation text parts: those change its type and IDs.
        if (related && mapOIDSForRelationships(feature))
            return 1;
        if (parts && writeAnnotationTextParts(feature))
            return 1;
    }
    // Reached even when beforeFeature said not to write, so with this directive the transaction is
    // committed after each feature that gets this far.
    if (directives_.commitTransactionsAfterWrite && writeContext_->commitTransaction())
        return 1;
    return 0;
}

// Each text part turns the feature into a point of the part's annotation
// class, written like any feature; the first failure ends the feature.
uint32_t GeodbWriter::writeAnnotationTextParts(IORXFeature& feature)
{
    // All parts are collected before the first is written, because the loop reshapes this same
    // feature for each part and its original text would no longer be there to split.
    std::vector<AnnotationTextPart> parts;
    if (splitAnnotationText(feature, writerLog(), parts))
        return 1;
    for (const AnnotationTextPart& part : parts) {
        bool stored = false;
        // The type is passed as null because rowType_ still describes the original row.
        // isProAnnotation then reads geodb_type from the reshaped feature, unless its feature type
        // has parameters.
        if (setAnnotationPartAttributes(part, feature, *workspace_) ||
            insertFeature(feature, stored, nullptr))
            return 1;
        if (stored)
            noteStoredRow(feature, hasAnnotationTextParts(feature), featureHasRelationships(feature));
    }
    return 0;
}

// A new row's ID goes to the steps that refer to it: the feature's
// annotation text parts link to it, its relationships map its source ID to
// it.  Most features have neither, and pay for no lookup.
void GeodbWriter::noteStoredRow(IORXFeature& feature, bool linksTextParts, bool related)
{
    if (!linksTextParts && !related)
        return;
    const GeodbWritingCursor* writing = writingCursor();
    int32_t oid = 0;
    // Without a writing cursor, or when the last write made no new row, there is no ID to pass on
    // and the feature's attributes stay untouched.
    if (!writing || !writing->storedNewRow(oid))
        return;
    if (linksTextParts)
        feature.setAttributeInt("geodb_linked_feature_id", oid);
    if (related)
        feature.setAttributeInt("geodb_stored_oid", oid);
}

// Ends the running transaction the first time a type turns up, not at each change of type: for A,
// B, A it does so at the first A and at B. The type is recorded after the call succeeds, so a
// failed boundary is tried again with the next feature of that type.
uint32_t GeodbWriter::endTransactionAtNewType(const std::string& type)
{
    if (boundaryTypes_.count(type))
        return 0;
    if (writeContext_->endTransactionAtBoundary())
        return 1;
    boundaryTypes_.insert(type);
    return 0;
}

// Makes currentCursor_ and targetReady_ fit the feature's type. An empty type does not take the
// early return, since an empty currentFeatureType_ stands for no type selected yet.
uint32_t GeodbWriter::selectWritingCursor(IORXFeature& feature)
{
    // Compared where it is held: the type is mostly the one before.
    const char* given = feature.getFeatureType();
    if (!currentFeatureType_.empty() && currentFeatureType_ == std::string_view(given ? given : ""))
        return 0;
    const std::string type = given ? given : "";
    // Has to be read before endTransactionAtNewType, which adds the type to boundaryTypes_; read
    // afterwards it would be false even for a new type.
    const bool firstOfType = !boundaryTypes_.count(type);
    if (endTransactionAtNewType(type))
        return 1;
    if (firstOfType)
        feature.clearAttribute(kUneditableFieldsAttribute);
    bool skip = false;
    if (workspace_->findWritingCursor(feature, currentCursor_, targetReady_, 1, skip))
        return 1;
    // currentFeatureType_ is left alone, so the next feature of this type goes through the lookup
    // again.
    if (skip)
        return 0;
    ORXObsoleteStringImp names;
    if (feature.getAttribute(kUneditableFieldsAttribute, names)) {
        const std::string text = names.str();
        std::size_t start = 0;
        // Names are separated by tabs and empty ones are passed over. With "A", two tabs and "B",
        // the length is 4: end is 1 and A is reported, start 2 meets the second tab at once, then
        // end becomes 4 and B is reported. Start is then 5, which ends the loop.
        while (start < text.size()) {
            std::size_t end = text.find('\t', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                logNumberedMessageU(
                    writerLog(), kORXInform, kFieldNotWritable, displayName_,
                    widen(std::string_view(text).substr(start, end - start), wyn::ex::Encoding::System),
                    widen(type, wyn::ex::Encoding::System));
            start = end + 1;
        }
        feature.removeAttribute(kUneditableFieldsAttribute);
    }
    // Set last, so that a failure above does not let the next feature of this type take the early
    // return with a cursor that was not properly selected.
    currentFeatureType_ = type;
    return 0;
}

// Remembers the result of the dynamic_cast and repeats it when currentCursor_ points elsewhere. A
// null result is remembered too and means that the current cursor is of another kind, or that
// there is none.
GeodbWritingCursor* GeodbWriter::writingCursor()
{
    if (currentCursor_ != castCursor_) {
        castCursor_ = currentCursor_;
        writingCursor_ = dynamic_cast<GeodbWritingCursor*>(currentCursor_);
    }
    return writingCursor_;
}

// Writes the feature through the cursor of its present type. A 0 with stored false means it was
// skipped, unplaced, or failed and accepted by the failed-feature policy; a 1 ends the write.
uint32_t GeodbWriter::insertFeature(IORXFeature& feature, bool& stored, const std::string* type)
{
    stored = false;
    bool skip = false;
    // Looked up again although selectWritingCursor may just have done so: annotation text parts
    // arrive here directly, with a type changed since that selection.
    if (workspace_->findWritingCursor(feature, currentCursor_, targetReady_, 1, skip))
        return 1;
    if (skip)
        return 0;
    bool unplaced = false;
    if (skipUnplacedProAnnotation(feature, type, unplaced))
        return 1;
    if (unplaced) {
        logOnce(featureTypeText(feature), kUnplacedFeatureSkipped, featureTypeText(feature));
        return 0;
    }
    GeodbWritingCursor* writing = writingCursor();
    // A missing cursor counts as a failed write and so goes through the failed-feature policy like
    // a refused row.
    const uint32_t status = writing          ? writing->writeFeatureOfType(feature, type)
                            : currentCursor_ ? currentCursor_->writeFeature(feature)
                                             : 1;
    if (status == 0) {
        stored = true;
        return 0;
    }
    return reportFailedFeature(feature);
}

// Returns 0 when the policy absorbs the failure. If failures are not to be ignored, or the policy
// itself fails, the feature is logged as an error and the write fails. Failures are counted just
// when they may be ignored.
uint32_t GeodbWriter::reportFailedFeature(IORXFeature& feature)
{
    if (directives_.ignoreFailedFeatures && handleFailedFeature(feature) == 0)
        return 0;
    if (IORXLogFile* log = writerLog())
        log->logFeature(feature, kORXError, kFeatureDumpListEntries);
    return 1;
}

uint32_t GeodbWriter::skipUnplacedProAnnotation(IORXFeature& feature, const std::string* type, bool& skip)
{
    skip = false;
    if (!isProAnnotation(feature, type))
        return 0;
    // The feature's own coordinates are the starting values; a geometry with a first point
    // replaces them. One NaN among the two is enough to call the annotation unplaced.
    double x = feature.getXCoordinate(0), y = feature.getYCoordinate(0);
    firstVertexOfGeometry(feature, x, y);
    skip = std::isnan(x) || std::isnan(y);
    return 0;
}

// A feature type with parameters names its geodatabase type there, once
// for all its features; the features of any other type each name their own.
bool GeodbWriter::isProAnnotation(IORXFeature& feature, const std::string* type)
{
    const char* name = feature.getFeatureType();
    const std::string_view featureType = name ? name : "";
    if (!parameterKindType_ || featureType != *parameterKindType_) {
        parameterKindType_ = std::string(featureType);
        const ParameterDictionary* parameters = settings_->featureTypeParameters(*parameterKindType_);
        const std::string* value = parameters ? parameters->lookup("geodb_type") : nullptr;
        // Three outcomes are kept for the type. None leaves the decision to each feature.
        // Parameters without a geodb_type give Other, so for such a type the feature's own
        // attribute is not consulted. The comparison ignores case.
        parameterKind_ = !parameters ? ParameterKind::None
                         : value && strcasecmp(value->c_str(), kProAnnotationType) == 0
                             ? ParameterKind::ProAnnotation
                             : ParameterKind::Other;
    }
    if (parameterKind_ != ParameterKind::None)
        return parameterKind_ == ParameterKind::ProAnnotation;
    if (type)
        return strcasecmp(type->c_str(), kProAnnotationType) == 0;
    ORXObsoleteStringImp attribute;
    feature.getAttribute("geodb_type", attribute);  // left empty without one
    return strcasecmp(attribute.data(), kProAnnotationType) == 0;
}

// A geometry object holds the feature's vertices in place of its own
// coordinates: its first point (a text's location) is the first vertex.
void GeodbWriter::firstVertexOfGeometry(IORXFeature& feature, double& x, double& y)
{
    const IORXGeometry* geometry = feature.getGeometryConst();
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!geometry || !tools)
        return;
    ORXEndPointVisitor start(ORXEndPointVisitor::kStart, *tools);
    if (geometry->acceptGeometryVisitorConst(start) != 0)
        return;  // a geometry without points: the coordinates stand
    if (const IORXPoint* point = start.getFoundPoint()) {
        x = point->getX();
        y = point->getY();
    }
}

uint32_t GeodbWriter::handleFailedFeature(IORXFeature& feature)
{
    ++failedFeatureCount_;
    // A limit of -1 means no limit. The count is raised before the test, so with a limit of 2 the
    // first two failures pass and the third is refused; with 0 the first one already is.
    if (directives_.maxFailedFeatures != -1 && failedFeatureCount_ > directives_.maxFailedFeatures)
        return logNumberedMessage(writerLog(), kORXError, kTooManyFailedFeatures);
    if (directives_.dumpFailedFeatures) {
        if (!badFeaturesPipeline_ && createBadFeaturesPipeline())
            return 1;
        // The pipeline gets a copy, so the caller's feature is still intact for logging if
        // recording fails. The copy is destroyed here whatever the status.
        IORXFeature* copy = session_->createFeature();
        feature.cloneInto(*copy);
        const uint32_t status = badFeaturesPipeline_->processFeature(copy);
        session_->destroyFeature(copy);
        return status;
    }
    const std::string type = featureTypeText(feature);
    // Without dumping, the first failure of a type is logged in full as a warning, and later ones
    // just raise the type's count. Dumped features return above and do not enter these counts.
    if (uint32_t* count = rejectedFeatures_.lookup(type)) {
        ++*count;
        return 0;
    }
    rejectedFeatures_.set(type, 1);
    writerLog()->logFeature(feature, kORXWarning, kFeatureDumpListEntries);
    return 0;
}

// Fills the caller's pipeline member through the reference. A missing session and a refused
// creation both leave it null and end in the same message.
uint32_t GeodbWriter::createSortPipeline(IORXPipeline*& pipeline, const char* name, const char* definition)
{
    pipeline = session_ ? session_->createPipeline(name, 0) : nullptr;
    if (!pipeline)
        return logNumberedMessage(writerLog(), kORXError, kPipelineNotCreated);
    if (pipeline->addFactoryDefinition(definition, "|"))
        return logNumberedMessage(writerLog(), kORXError, kPipelineDefinitionRefused);
    return 0;
}

uint32_t GeodbWriter::createSorterPipeline()
{
    return createSortPipeline(sorterPipeline_, kSorterPipelineName, kSorterDefinition);
}

uint32_t GeodbWriter::createRelationshipPipeline()
{
    return createSortPipeline(relationshipPipeline_, kRelationshipPipelineName, kRelationshipDefinition);
}

// Called by handleFailedFeature when the first feature has to be recorded, so a run without such
// failures creates no pipeline.
uint32_t GeodbWriter::createBadFeaturesPipeline()
{
    badFeaturesPipeline_ = session_ ? session_->createPipeline(kBadFeaturesPipelineName, 0) : nullptr;
    if (!badFeaturesPipeline_)
        return logNumberedMessage(writerLog(), kORXError, kBadFeaturesPipelineFailed);
    const std::string definition = std::string(kBadFeaturesDefinition) + directives_.failedFeatureFile;
    if (badFeaturesPipeline_->addFactoryDefinition(definition.c_str(), "|"))
        return logNumberedMessage(writerLog(), kORXError, kBadFeaturesPipelineFailed);
    return 0;
}

uint32_t GeodbWriter::writeSortedFeature(IORXFeature* feature, void* context)
{
    return deliverPipelineFeature(feature, context, &GeodbWriter::writeTableFeature);
}

uint32_t GeodbWriter::writeRelationshipPipelineFeature(IORXFeature* feature, void* context)
{
    return deliverPipelineFeature(feature, context, &GeodbWriter::writeHeldRelationship);
}

// Common end of both pipeline callbacks. The context must be a pointer to the GeodbWriter, as the
// cast cannot check it. The delivered feature is owned here: it is destroyed after the write,
// whether that succeeded or not, so the write methods must not keep it.
uint32_t GeodbWriter::deliverPipelineFeature(IORXFeature* feature, void* context,
                                             uint32_t (GeodbWriter::*write)(IORXFeature&))
{
    auto* writer = static_cast<GeodbWriter*>(context);
    if (!feature || !writer)
        return 0;
    const uint32_t status = (writer->*write)(*feature);
    writer->session_->destroyFeature(feature);
    return status;
}

// Counterpart of writeTableFeatureOfType for relationships handed back by their pipeline: the
// class is prepared in place of selecting a cursor, and a relationship without a ready target is
// dropped with status 0.
uint32_t GeodbWriter::writeHeldRelationship(IORXFeature& feature)
{
    if (prepareRelationshipClass(feature))
        return 1;
    if (!targetReady_)
        return 0;
    bool writeIt = false;
    if (writeContext_->beforeFeature(writeIt))
        return 1;
    if (writeIt && writeRelationshipFeature(feature))
        return 1;
    return failedAsOne(directives_.commitTransactionsAfterWrite && writeContext_->commitTransaction());
}

// Completes the feature and adds it to the extent before handing it to the sorter. A missing
// geodb_type counts as geodb_table, so it gets no annotation text size unless its geometry is a
// text.
uint32_t GeodbWriter::queueForSorting(IORXFeature& feature)
{
    if (!sortingAnnounced_) {
        logNumberedMessage(writerLog(), kORXInform, kSortingFeatures);
        sortingAnnounced_ = true;
    }
    ORXObsoleteStringImp geodbType;
    if (!feature.getAttribute("geodb_type", geodbType))
        geodbType = ORXObsoleteStringImp("geodb_table");
    IORXGeometry* geometry = feature.getGeometry();
    auto* text = geometry && geometry->isOfKind(kORXText) ? dynamic_cast<IORXText*>(geometry) : nullptr;
    if (!text) {
        // An annotation without a text geometry has no object to hold the size, so the default
        // goes on the feature as an attribute.
        if (geodbType.str() == "geodb_annotation" && !feature.attributeExists("geodb_text_size"))
            feature.setAttributeReal("orx_text_size", defaultAnnotationTextSize(feature));
    } else if (text->getSize() == 0.0 || std::isnan(text->getSize())) {
        text->setSize(defaultAnnotationTextSize(feature));
    }
    // Started as NaN so that any bound the call leaves unset does not touch the extent, since grow
    // ignores NaN.
    double minX = NAN, maxX = NAN, minY = NAN, maxY = NAN, minZ = NAN, maxZ = NAN;
    feature.getBoundingBox3D(minX, maxX, minY, maxY, minZ, maxZ);
    grow(minX, extent_.minX, extent_.maxX);
    grow(maxX, extent_.minX, extent_.maxX);
    grow(minY, extent_.minY, extent_.maxY);
    grow(maxY, extent_.minY, extent_.maxY);
    // Only features with z values widen the z range.
    if (feature.getDimension() == 3) {
        grow(minZ, extent_.minZ, extent_.maxZ);
        grow(maxZ, extent_.minZ, extent_.maxZ);
    }
    if (!sorterPipeline_)
        return logNumberedMessage(writerLog(), kORXError, kNoRelationshipPipeline);
    return failedAsOne(sorterPipeline_->processFeature(&feature));
}

// Gives the size of 10-point text in the units of the feature's coordinate system, multiplied by
// its reference scale. At scale 1000 in metres that is about 3.53; with a unit of 0.3048 metres it
// is about 11.57.
double GeodbWriter::defaultAnnotationTextSize(IORXFeature& feature)
{
    GeodbSpatialReference reference;
    reference.reportRefusalsAs(kORXWarning);
    com::Ptr<ISpatialReference> converted;
    const char* coordSys = feature.getCoordSys();
    (void)reference.spatialReferenceFromCoordSys(ORXObsoleteStringImp(coordSys ? coordSys : ""),
                                                 ORXObsoleteStringImp(featureTypeText(feature)),
                                                 ORXObsoleteStringImp("class"),
                                                 converted);  // an unknown system measures in metres
    if (converted)
        reference.setSpatialReference(converted);
    double metres = reference.metresPerUnit();
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // the division below needs a positive number.
    if (!(metres > 0.0))
        metres = 1.0;
    double referenceScale = 1.0;
    if (!feature.getAttributeReal("geodb_text_ref_scale", referenceScale))
        referenceScale = 1.0;
    return (1.0 / metres) * kTenPointsInMetres * referenceScale;
}
