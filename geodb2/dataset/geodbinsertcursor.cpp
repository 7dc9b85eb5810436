/*
 * Writes new rows along one of three routes, chosen at set-up and recognised later by which member
 * is set. With annotationLayer_ set, elements are gathered in elementBatch_; otherwise, with
 * esriCursor_ set, row buffers go through the insert cursor; with neither, a row is created for
 * each feature. A caller sets the table first, then alternates writeFeature and flush, and calls
 * finish last. writeFeature passes through rowFeatureFor and createFeature to a feature object
 * that does the actual writing. For a class created in this run, the set-up may also start
 * load-only mode and a grid estimate, which finish brings to an end.
 */
#include "dataset/geodbinsertcursor.h"
#include "dataset/geodbglobalids.h"

#include "dataset/geodbesriobjects.h"
#include "dataset/geodbnonspatialfeature.h"
#include "dataset/igeodbfeature.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbformattypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/smallstrings.h"
#include "core/status.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/graphicslayer.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "core/geodbutilities.h"

#include <cmath>
#include <memory>
#include <set>

namespace {

// Matches the three sizes GridSizeEstimate computes; setGridSizes also compares its level count
// with this to decide whether the second and third sizes are written.
constexpr LONG kFileGridCount = 3;
// How a refused element's report names the element's text.
constexpr const char* kSourceTextMarker = " - Source Text = ";

// Text that is not a number answers false, so "0" and "0.0" read as zero but "abc" does not.
bool readsAsZero(const std::string& text)
{
    double value = 0.0;
    return textToDouble(text, value) && value == 0.0;
}

// The estimate applies when a first grid is given as a number and either it
// is 0 or no XY scale fixes the class's own grid.
bool gridSettingAllowsEstimate(const ParameterDictionary& parameters, const char* key)
{
    std::string value;
    double number = 0.0;
    // A key that is absent, empty or not a number rules the estimate out for that key;
    // decideGridEstimate handles the case of no key at all before it asks here.
    if (!lookupParameter(parameters, key, value) || value.empty() || !textToDouble(value, number))
        return false;
    if (number == 0.0)
        return true;
    // A first grid of "500" gets here: with GEODB_XYSCALE absent, empty or "0" the answer is true,
    // with "10000" it is false. An unreadable scale such as "abc" counts as a scale and also gives
    // false.
    std::string scale;
    return !lookupParameter(parameters, "GEODB_XYSCALE", scale) || scale.empty() || readsAsZero(scale);
}

}  // namespace

GeodbInsertCursor::GeodbInsertCursor(IORXLogFile* log, uint32_t created, int32_t datasetKind,
                                     const TableDescription& description, GeodbWriterSettings* settings)
    : GeodbWritingCursor(log, datasetKind, description, settings), created_(created)
{
}

GeodbInsertCursor::~GeodbInsertCursor()
{
    // Covers a cursor that goes without a completed finish, including one whose finish returned
    // early. After a finish that got through, classLoader_ is null and nothing happens here.
    if (classLoader_)
        (void)endLoadOnlyMode();  // normally done by finish; its messages are logged there
}

uint32_t GeodbInsertCursor::endLoadOnlyMode()
{
    if (!classLoader_)
        return 0;
    const HRESULT hr = classLoader_->put_LoadOnlyMode(VARIANT_FALSE);
    // Let go before the result is looked at, so that the mode is ended at most once: after a
    // failure the destructor does not try again or log a second time.
    classLoader_ = nullptr;
    if (SUCCEEDED(hr))
        return 0;
    // These three refusals share one numbered message; other failures are logged with the call and
    // its place in the source.
    if (hr == fdo::E_NOT_IN_EDIT_OPERATION || hr == fdo::E_LOAD_ONLY_MODE_IN_USE ||
        hr == fdo::E_LOAD_ONLY_MODE_REFUSED)
        return logNumberedMessage(log_, kORXError, kLoadOnlyNotEnded, description_.name.str());
    logErrorWithLocation(log_, comErrorMessage("IFeatureClassLoad::put_LoadOnlyMode(FALSE)", hr), __FILE__,
                         __LINE__);
    return 1;
}

// A plain annotation class gathers its elements and adds them in bulk;
// one with fields of its own, or while features are validated, takes its
// rows one by one.  Without an element batch rows go one by one too.
uint32_t GeodbInsertCursor::setTableAndCursor(com::Ptr<ITable> table)
{
    // The base set-up has to come first, because the checks below work on table_ and
    // featureClass_, which this class does not assign itself.
    if (GeodbWritingCursor::setTableAndCursor(table))
        return 1;
    if (datasetKind_ != kKindAnnotation || (settings_ && settings_->validateFeatures) ||
        !hasStandardAnnotationFieldsOnly())
        return 0;
    if (openAnnotationLayer())
        return 1;
    elementBatch_ = makeEsriObject<IElementCollection>(CLSID_ElementCollection);
    // createFeature and flush choose the batch route by annotationLayer_ alone, so clearing it is
    // what sends the rows one by one. The set-up still succeeds, whereas a layer that cannot be
    // opened fails it.
    if (!elementBatch_)
        annotationLayer_ = nullptr;
    return 0;
}

bool GeodbInsertCursor::hasStandardAnnotationFieldsOnly()
{
    // Collects field names in lower case so that the comparison ignores case. With requiredToo
    // false, fields marked as required are left out, so the table's own required fields do not
    // count against it.
    auto lowerNames = [](IFields* fields, bool requiredToo) {
        std::set<std::string> names;
        LONG count = 0;
        // An unreadable list throws instead of giving a shorter set: a name missing from the
        // table's set could make a class with extra fields pass for a plain one.
        if (!fields || FAILED(fields->get_FieldCount(&count)))
            throw com::ComError(E_POINTER);
        for (LONG i = 0; i < count; ++i) {
            com::Ptr<IField> field;
            VARIANT_BOOL required = VARIANT_FALSE;
            com::Bstr name;
            if (FAILED(fields->get_Field(i, &field)) || !field || FAILED(field->get_Required(&required)) ||
                FAILED(field->get_Name(name.out())))
                throw com::ComError(E_POINTER);
            if (requiredToo || required == VARIANT_FALSE)
                names.insert(toLowerCase(SuperString(name.get()).stdString()));
        }
        return names;
    };
    com::Ptr<IObjectClassDescription> description =
        makeEsriObject<IObjectClassDescription>(CLSID_AnnotationClassDescription);
    com::Ptr<IFields> requiredFields, tableFields;
    if (!description || FAILED(description->get_RequiredFields(&requiredFields)) ||
        FAILED(table_->get_Fields(&tableFields)))
        return false;  // not known to be plain: rows one by one
    const std::set<std::string> standard = lowerNames(requiredFields, true);
    // A table whose one optional field outside the standard set is "Remarks" yields "remarks",
    // which is not found, and the class is written row by row.
    for (const std::string& name : lowerNames(tableFields, false))
        if (!standard.count(name))
            return false;
    return true;
}

uint32_t GeodbInsertCursor::openAnnotationLayer()
{
    com::Ptr<IDataset> dataset(table_);
    // Both are preconditions of the batch route: the dataset leads to the workspace and the
    // feature class to its feature dataset. A missing one throws and is not reported as a numbered
    // message.
    if (!dataset || !featureClass_)
        throw com::ComError(E_POINTER);
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureDataset> featureDataset;
    (void)dataset->get_Workspace(&workspace);                  // the factory refuses a missing one
    (void)featureClass_->get_FeatureDataset(&featureDataset);  // none for a class outside a feature dataset
    com::Ptr<IGraphicsLayerFactory> factory =
        makeEsriObject<IGraphicsLayerFactory>(CLSID_GraphicsLayerFactory);
    if (!factory)
        throw com::ComError(E_POINTER);
    com::Ptr<IAnnotationGraphicsLayer> layer;
    const HRESULT hr = factory->OpenGraphicsLayer(com::Ptr<IFeatureWorkspace>(workspace), featureDataset,
                                                  SuperString(description_.name.str()).bstr(), &layer);
    if (FAILED(hr) || !layer)
        return logNumberedMessage(log_, kORXError, kAnnotationLayerNotOpened, description_.name.str(),
                                  hresultText(hr), getComErrorText(factory, IGraphicsLayerFactory::iid));
    // Stored only after the layer was really opened, since a non-null annotationLayer_ switches
    // the whole cursor to the batch route.
    annotationLayer_ = layer;
    return 0;
}

uint32_t GeodbInsertCursor::setTableAndEsriCursor(com::Ptr<ICursor> cursor, com::Ptr<ITable> table)
{
    // May already have chosen the batch route for an annotation class. The insert cursor is still
    // stored below, but createFeature and flush test annotationLayer_ before it.
    if (setTableAndCursor(table))
        return 1;
    esriCursor_ = cursor;
    if (!table_) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    if (created_) {
        com::Ptr<IUnknown> extension;
        (void)com::Ptr<IClass>(table_)->get_Extension(&extension);  // none when it cannot be read
        const bool enterprise = settings_ && workspaceCategory(settings_->formatType) == kWorkspaceEnterprise;
        // A class extension keeps load-only mode off in an enterprise geodatabase only; a class
        // with an extension in a file geodatabase, or one without in an enterprise geodatabase,
        // still uses it.
        if (!(extension && enterprise)) {
            classLoader_ = table_;
            // Null when the table does not offer the interface; the rows are then written in
            // normal mode.
            if (classLoader_) {
                const HRESULT hr = classLoader_->put_LoadOnlyMode(VARIANT_TRUE);
                if (FAILED(hr)) {
                    logNumberedMessage(log_, kORXWarning, kLoadOnlyNotSet, description_.name.str(),
                                       hresultText(hr),
                                       getComErrorText(classLoader_, IFeatureClassLoad::iid));
                    // Not being able to set the mode is only a warning. The pointer is cleared so
                    // that endLoadOnlyMode does not end a mode that was not started, and only
                    // after the message has read its error text from it.
                    classLoader_ = nullptr;
                }
            }
        }
    }
    decideGridEstimate();
    return 0;
}

void GeodbInsertCursor::decideGridEstimate()
{
    if (!created_ || datasetKind_ == kKindTable || !settings_)
        return;
    // A first grid not given counts as 0.
    const double gridSize1 =
        std::isnan(settings_->spatialDomain.gridSize1) ? 0.0 : settings_->spatialDomain.gridSize1;
    // A first grid size other than 0 in the settings is kept, whatever the feature type's
    // parameters say.
    if (gridSize1 != 0.0)
        return;
    const ParameterDictionary* parameters = settings_->featureTypeParameters(description_.name.str());
    std::string value;
    // The first grid may be given under either of two key spellings; when neither is present, the
    // estimate is made. A key present with an empty value is different: it goes on to the test
    // below, which refuses it.
    if (!parameters || (!lookupParameter(*parameters, "GEODB_GRID{1}", value) &&
                        !lookupParameter(*parameters, "GEODB_GRID_1_", value))) {
        estimateGrids_ = 1;
        return;
    }
    if (gridSettingAllowsEstimate(*parameters, "GEODB_GRID{1}") ||
        gridSettingAllowsEstimate(*parameters, "GEODB_GRID_1_"))
        estimateGrids_ = 1;
}

uint32_t GeodbInsertCursor::createRow(com::Ptr<IRow>& row)
{
    // Without a feature class the target is a plain table, and the row comes from the table
    // itself. createRowBuffer makes the same distinction.
    if (!featureClass_) {
        const HRESULT hr = table_->CreateRow(&row);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kRowNotCreated, description_.name.str(),
                                      hresultText(hr), getComErrorText(table_, ITable::iid));
        return 0;
    }
    com::Ptr<IFeature> feature;
    const HRESULT hr = featureClass_->CreateFeature(&feature);
    if (FAILED(hr)) {
        // Coordinates outside the spatial domain get a message of their own, so that they can be
        // told from other failures to create the feature.
        const uint32_t number = hr == fdo::E_FEATURE_OUT_OF_DOMAIN || hr == fdo::E_COORDINATES_OUT_OF_DOMAIN
                                    ? kFeatureOutsideDomain
                                    : kFeatureNotCreated;
        return logNumberedMessage(log_, kORXError, number, description_.name.str(), hresultText(hr),
                                  getComErrorText(featureClass_, IFeatureClass::iid));
    }
    row = feature;
    return 0;
}

uint32_t GeodbInsertCursor::createRowBuffer(com::Ptr<IRowBuffer>& buffer)
{
    if (!featureClass_) {
        const HRESULT hr = table_->CreateRowBuffer(&buffer);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kBufferNotCreated, "row", hresultText(hr));
        return 0;
    }
    com::Ptr<IFeatureBuffer> featureBuffer;
    const HRESULT hr = featureClass_->CreateFeatureBuffer(&featureBuffer);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kBufferNotCreated, "feature", hresultText(hr));
    buffer = featureBuffer;
    return 0;
}

// Tables and the simple feature classes, whose rows get their shape whole
// from one call; the other kinds write parts, elements or network links
// beside the field list, so each of their rows gets a fresh buffer.
bool GeodbInsertCursor::reusesRowBuffer() const
{
    return isSimpleKind(datasetKind_);
}

uint32_t GeodbInsertCursor::createFeature(IORXFeature& feature, IGeodbFeature*& out)
{
    if (GeodbWritingCursor::createFeature(feature, out))
        return 1;
    // Owns the object while its target is attached, so each early return below deletes it. `out`
    // is null meanwhile and is set again only on success, when ownership passes to the caller.
    std::unique_ptr<IGeodbFeature> made(out);
    out = nullptr;
    // Tested before esriCursor_, because both can be set for a plain annotation class and the
    // batch then takes the element.
    if (annotationLayer_) {
        // The element goes to the batch: no row is made for it.
        if (static_cast<GeodbNonSpatialFeature*>(made.get())->setInsertTargets(elementBatch_, table_))
            return 1;
    } else if (!esriCursor_) {
        com::Ptr<IRow> row;
        if (createRow(row) || made->setRow(row))
            return 1;
        // Remembered so that writeFeature can delete the row if writing the feature's values
        // fails.
        createdRow_ = row;
    } else if (reusedBuffer_.buffer()) {
        if (made->setRowBuffer(reusedBuffer_.buffer(), esriCursor_, table_))
            return 1;
        // The cast is unchecked: the base createFeature must make objects derived from
        // GeodbNonSpatialFeature. The batch route above and the object kept by writeFeature rely
        // on the same rule.
        static_cast<GeodbNonSpatialFeature*>(made.get())->setReusedBuffer(&reusedBuffer_);
    } else {
        com::Ptr<IRowBuffer> buffer;
        if (createRowBuffer(buffer) || made->setRowBuffer(buffer, esriCursor_, table_))
            return 1;
        // A buffer whose first values cannot be read is used for its row
        // alone; the next row tries again with a fresh one.
        if (reusesRowBuffer() && reusedBuffer_.take(buffer))
            static_cast<GeodbNonSpatialFeature*>(made.get())->setReusedBuffer(&reusedBuffer_);
    }
    out = made.release();
    return 0;
}

uint32_t GeodbInsertCursor::rowFeatureFor(IORXFeature& feature, const std::string& type,
                                          std::unique_ptr<IGeodbFeature>& made, IGeodbFeature*& rowFeature)
{
    // Once an object is kept, later rows go through it and `made` stays empty; the cursor remains
    // its owner. beginNextRow has to run before each further row, as the object still belongs to
    // the previous one.
    if (reusedRowFeature_) {
        reusedRowFeature_->beginNextRow(&type);
        rowFeature = reusedRowFeature_.get();
        return 0;
    }
    IGeodbFeature* created = nullptr;
    if (createFeature(feature, created))
        return 1;
    made.reset(created);
    rowFeature = created;
    return 0;
}

uint32_t GeodbInsertCursor::writeMetadata(IORXFeature& feature)
{
    ORXObsoleteStringImp xml;
    // A metadata feature without the XML attribute succeeds and writes nothing.
    if (!feature.getAttribute("geodb_metadata_string", xml))
        return 0;
    return failedAsOne(writeMetadataXml(com::Ptr<IMetadata>(table_), xml, log_));
}

uint32_t GeodbInsertCursor::writeFeature(IORXFeature& feature)
{
    // Cleared before anything can fail, so that storedNewRow does not answer the previous
    // feature's ID after a failure or a metadata feature.
    storedOid_.reset();
    const std::string* type = givenRowType_;
    if (!type) {
        // rowType_ lives on between features, so a feature without the attribute must empty it or
        // it would take the type of an earlier one.
        if (!feature.getAttribute("geodb_type", rowType_))
            rowType_.str().clear();
        type = &rowType_.str();
    }
    // Metadata belongs to the table: it leaves here before a row is made, gets no object ID and is
    // not counted in the grid estimate.
    if (*type == "geodb_metadata")
        return writeMetadata(feature);
    if (conformFeatureDimension(feature))
        return 1;
    // rowFeature points either into `made` or to reusedRowFeature_, so it must not be used once
    // `made` has been reset below.
    std::unique_ptr<IGeodbFeature> made;
    IGeodbFeature* rowFeature = nullptr;
    if (rowFeatureFor(feature, *type, made, rowFeature))
        return 1;
    const uint32_t status = rowFeature->writeFeature(feature);
    // The ID goes to later steps (linked annotation, relationships) only for
    // a row that was stored: a failed row has none to refer to.
    int32_t oid = 0;
    if (status == 0 && rowFeature->getOID(oid))
        storedOid_ = oid;
    // The first row to fill the reused buffer hands its object over to the cursor. This comes
    // before the status check, so the object is kept even when that first row failed, and it stays
    // paired with the buffer.
    if (made && reusedBuffer_.buffer() && !reusedRowFeature_ && reusesRowBuffer())
        reusedRowFeature_.reset(static_cast<GeodbNonSpatialFeature*>(made.release()));
    // Frees an object made for this row alone before createdRow_ is deleted or let go; after the
    // hand-over above it does nothing.
    made.reset();
    if (status) {
        // A row the direct path made exists already: a feature that fails
        // must not leave it behind half written.
        if (createdRow_)
            (void)createdRow_->Delete();  // the failure of the feature is what is reported
        createdRow_ = nullptr;
        return 1;
    }
    createdRow_ = nullptr;
    // Reached only after a successful write, so failed features do not influence the grid sizes.
    if (estimateGrids_)
        estimate_.addFeature(feature);
    return 0;
}

bool GeodbInsertCursor::storedNewRow(int32_t& oid) const
{
    // `oid` is left untouched when the last writeFeature stored no row with an ID.
    if (!storedOid_)
        return false;
    oid = *storedOid_;
    return true;
}

uint32_t GeodbInsertCursor::flush()
{
    // The same order of tests as in createFeature: the gathered elements are in the batch even
    // when an insert cursor is set too.
    if (annotationLayer_)
        return addElementBatch();
    // On the direct route the cursor holds back no rows, so there is nothing to send.
    if (!esriCursor_)
        return 0;
    const HRESULT hr = esriCursor_->Flush();
    if (SUCCEEDED(hr))
        return 0;
    if (hr == fdo::E_NOT_IN_EDIT_OPERATION)
        return logNumberedMessage(log_, kORXError, kFlushRefusedRows, description_.name.str());
    return logNumberedMessage(log_, kORXError, kFlushFailed, description_.name.str(), hresultText(hr),
                              getComErrorText(esriCursor_, ICursor::iid));
}

// The batch is cleared once it was added, refused elements or not: the
// elements that were stored must not be stored again by a later flush.
uint32_t GeodbInsertCursor::addElementBatch()
{
    com::Ptr<IGraphicsLayerBulkAdd> bulk(annotationLayer_);
    if (!bulk || !elementBatch_)
        throw com::ComError(E_POINTER);
    LONG count = 0;
    if (HRESULT hr = elementBatch_->get_Count(&count); FAILED(hr))
        throw com::ComError(hr);
    if (count == 0) {
        (void)elementBatch_->Clear();  // an empty batch holds nothing to lose
        return 0;
    }
    HRESULT hr = bulk->BeginAddElements();
    // S_FALSE is a success code and passes the FAILED test below; here it means that some elements
    // were refused while the call as a whole went through.
    if (SUCCEEDED(hr))
        hr = bulk->DoAddElements(elementBatch_, 0);
    if (FAILED(hr)) {
        (void)bulk->EndAddElements();  // leaves the layer ready for the next batch; the failure is reported
        // This return comes before the Clear further down, so the elements stay in the batch and a
        // later flush offers them again.
        return logNumberedMessage(log_, kORXError, kElementBatchNotAdded, description_.name.str(),
                                  hresultText(hr),
                                  getComErrorText(annotationLayer_, IAnnotationGraphicsLayer::iid));
    }
    // The refusal report is fetched while the add is still open, before EndAddElements and before
    // the batch is emptied.
    const uint32_t refused = hr == S_FALSE ? reportRefusedElements() : 0;
    (void)bulk->EndAddElements();  // the elements are stored already
    (void)elementBatch_->Clear();  // see above
    return failedAsOne(refused);
}

uint32_t GeodbInsertCursor::reportRefusedElements()
{
    com::Bstr message, detail;
    (void)annotationLayer_->GetRefusalReport(message.out(), detail.out());  // empty texts without a report
    const std::string text = SuperString(message.get()).stdString();
    const std::string reason = SuperString(detail.get()).stdString();
    // With failed features ignored, refusals are logged as warnings and 0 is answered, so the
    // flush succeeds.
    const bool ignored = settings_ && settings_->ignoreFailedFeatures;
    const auto severity = ignored ? kORXWarning : kORXError;
    const size_t marker = text.find(kSourceTextMarker);
    uint32_t number = 0;
    if (marker == std::string::npos) {
        number = logNumberedMessage(log_, severity, kElementsRefused, description_.name.str(), text, reason);
    } else {
        // The report "Bad font - Source Text = Main\r\nStreet" is split at the marker into "Bad
        // font" and "Main\r\nStreet"; the line break becomes a space, so the message shows "Main
        // Street" on one line.
        std::string rest;
        replaceAll(rest, text.substr(marker + std::string_view(kSourceTextMarker).size()), "\r\n", " ");
        number = logNumberedMessage(log_, severity, kElementsRefusedWithText, description_.name.str(),
                                    text.substr(0, marker), rest, reason);
    }
    return ignored ? 0 : number;
}

uint32_t GeodbInsertCursor::finish()
{
    const WorkspaceCategory category = settings_ ? workspaceCategory(settings_->formatType) : kWorkspaceNone;
    // Rows must all be written by now, as the estimate uses the sampled boxes, the feature count
    // and the table's extent. Personal geodatabases keep the grid they have.
    if (estimateGrids_ && featureClass_ && category != kWorkspacePersonal) {
        // The index is dropped before the grid sizes change and added again afterwards, so that it
        // is built with the new sizes. Trouble with the index is only logged, while a failure to
        // set the sizes fails the close.
        dropSpatialIndex();
        if (setGridSizes())
            return 1;
        rebuildSpatialIndex();
    }
    // Load-only mode ends here rather than when the cursor goes, so that a
    // failure to end it fails the writer's close instead of following it.
    if (endLoadOnlyMode())
        return 1;
    // Comes last, after load-only mode has ended, and its result becomes the result of finish.
    return preservesGlobalIds(settings_) ? registerGlobalIds(log_, table_, description_.name.str()) : 0;
}

void GeodbInsertCursor::dropSpatialIndex()
{
    com::Ptr<IClass> klass(table_);
    com::Ptr<IIndexes> indexes;
    if (FAILED(klass->get_Indexes(&indexes)) || !indexes)
        return;
    LONG count = 0;
    (void)indexes->get_IndexCount(&count);
    // Collected first and deleted in a second loop, because deleting during the walk would change
    // the positions get_Index counts by.
    std::vector<com::Ptr<IIndex>> spatial;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IIndex> index;
        com::Ptr<IFields> fields;
        if (FAILED(indexes->get_Index(i, &index)) || !index || FAILED(index->get_Fields(&fields)) || !fields)
            continue;
        LONG fieldCount = 0;
        (void)fields->get_FieldCount(&fieldCount);
        for (LONG f = 0; f < fieldCount; ++f) {
            com::Ptr<IField> field;
            esriFieldType type = esriFieldTypeString;
            if (SUCCEEDED(fields->get_Field(f, &field)) && field && SUCCEEDED(field->get_Type(&type)) &&
                type == esriFieldTypeGeometry) {
                spatial.push_back(index);
                // One geometry field makes the index spatial; stopping here keeps it from being
                // listed, and deleted, twice.
                break;
            }
        }
    }
    for (const auto& index : spatial) {
        const HRESULT hr = klass->DeleteIndex(index);
        if (FAILED(hr))
            logNumberedMessage(log_, kORXWarning, kSpatialIndexNotDropped, description_.name.str(),
                               hresultText(hr), getComErrorText(featureClass_, IFeatureClass::iid));
    }
}

com::Ptr<IField> GeodbInsertCursor::shapeField(com::Bstr& shapeName)
{
    (void)featureClass_->get_ShapeFieldName(shapeName.out());  // an empty name finds no field
    com::Ptr<IClass> klass(table_);
    LONG position = -1;
    com::Ptr<IFields> fields;
    com::Ptr<IField> field;
    // FindField gives -1 for an unknown name, so the position is checked apart from the result
    // code. The caller gets the name in shapeName as well; rebuildSpatialIndex forms the index
    // name from it.
    if (klass && SUCCEEDED(klass->FindField(shapeName.get(), &position)) && position >= 0 &&
        SUCCEEDED(klass->get_Fields(&fields)) && fields && SUCCEEDED(fields->get_Field(position, &field)))
        return field;
    return nullptr;
}

uint32_t GeodbInsertCursor::setGridSizes()
{
    com::Bstr shapeName;
    com::Ptr<IField> field = shapeField(shapeName);
    com::Ptr<IGeometryDef> definition;
    if (field)
        (void)field->get_GeometryDef(&definition);
    com::Ptr<IGeometryDefEdit> edit(definition);
    // One test covers three cases: no shape field, no geometry definition, and a definition that
    // cannot be edited.
    if (!edit) {
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    // Stays 0 when the extent cannot be read; the estimate then falls back to its default size
    // unless boxes were sampled.
    double area = 0.0;
    com::Ptr<IEnvelope> extent;
    if (com::Ptr<IGeoDataset> geo{table_}; geo && SUCCEEDED(geo->get_Extent(&extent)) && extent) {
        double width = 0.0, height = 0.0;
        (void)extent->get_Width(&width);
        (void)extent->get_Height(&height);
        area = width * height;
    }
    // Points are not sampled, so 100 points over an extent of 400 by 100 give sqrt(40000 / 100) =
    // 20, and 60 and 180 for the higher levels. Two sampled boxes of 10 by 2 give an average of (1
    // + 0.2 + 0.2) / 2 = 0.7, above 0.5, hence (10 - 2) * 0.5 + 2 = 6, then 18 and 54.
    estimate_.computeGridSizes(area);
    // Three levels are used only in file geodatabases and not for point classes; everywhere else
    // the first size alone is set.
    const LONG grids =
        settings_ && workspaceCategory(settings_->formatType) == kWorkspaceFile && datasetKind_ != kKindPoint
            ? kFileGridCount
            : 1;
    // The count goes first, since the sizes that follow are addressed by level and levels 1 and 2
    // exist only with a count of 3.
    if (HRESULT hr = edit->put_GridCount(grids); FAILED(hr)) {
        logErrorWithLocation(log_, comErrorMessage("IGeometryDefEdit::put_GridCount", hr), __FILE__,
                             __LINE__);
        return 1;
    }
    if (HRESULT hr = edit->put_GridSize(0, estimate_.gridSize1); FAILED(hr)) {
        const std::string call =
            "IGeometryDefEdit::put_GridSize(0, " + doubleToString(estimate_.gridSize1) + ")";
        logErrorWithLocation(log_, comErrorMessage(call.c_str(), hr), __FILE__, __LINE__);
        return 1;
    }
    if (grids == kFileGridCount) {
        (void)edit->put_GridSize(1, estimate_.gridSize2);  // the sizes grow with the level: they fit
        (void)edit->put_GridSize(2, estimate_.gridSize3);
    }
    return 0;
}

void GeodbInsertCursor::rebuildSpatialIndex()
{
    com::Bstr shapeName;
    com::Ptr<IField> shape = shapeField(shapeName);
    // Logged as an error, but finish is not told and goes on to end load-only mode; the class is
    // then left without the new index.
    if (!shape) {
        logNumberedMessage(log_, kORXError, kNoShapeFieldForIndex, description_.name.str());
        return;
    }
    com::Ptr<IFieldsEdit> indexFields = makeEsriObject<IFieldsEdit>(CLSID_Fields);
    com::Ptr<IIndexEdit> indexEdit = makeEsriObject<IIndexEdit>(CLSID_Index);
    // The same object seen through its other interface: what is set through indexEdit is what
    // AddIndex receives. It is null when indexEdit is, so the test below covers both. A shape
    // field named "SHAPE" gives an index named "SHAPE_INDEX".
    com::Ptr<IIndex> index(indexEdit);
    if (!indexFields || !index) {
        GEODB_LOG_NULL_POINTER(log_);
        return;
    }
    (void)indexFields->AddField(shape);
    (void)indexEdit->putref_Fields(com::Ptr<IFields>(indexFields));
    (void)indexEdit->put_Name(SuperString(SuperString(shapeName.get()).stdString() + "_INDEX").bstr());
    const HRESULT hr = com::Ptr<IClass>(table_)->AddIndex(index);
    if (FAILED(hr))
        logNumberedMessage(log_, kORXWarning, kSpatialIndexNotAdded, description_.name.str(), hresultText(hr),
                           getComErrorText(featureClass_, IFeatureClass::iid));
}
