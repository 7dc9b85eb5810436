/*
 * Gathers what one read needs (a table or table names, clauses, a search shape, other row sources)
 * and returns a cursor over the rows found. The setters come first and mostly just store;
 * runSearch then goes one of two ways. With table names but no table it evaluates the query
 * definition; otherwise it builds a filter and searches the source that search() picks. The search
 * shape and relation reach the filter way alone. Status 0 with a null cursor means there is
 * nothing to read, so a caller must test both.
 */
#include "dataset/geodbquery.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/status.h"
#include "dataset/geodbsearchcursor.h"
#include "dataset/geodbsearchsources.h"
#include "dataset/geodbtable.h"
#include "dataset/igeodbtable.h"
#include "geometry/geodbcompoundgeometry.h"
#include "geometry/geodbpathgeometry.h"
#include "geometry/geodbpointgeometry.h"

#include "core/geodbspatialreference.h"

#include "core/geodbfeaturepredicates.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/queryfilter.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"
#include "core/orxobsoletestringimp.h"

namespace {

struct RelationChoice {
    uint32_t callerCode;
    int32_t relation;
};

// Codes 8 and 9 have no entry and are treated as unknown. Codes 10 and 11 share one relation and
// differ in the description text that applySearchSettings stores for them.
constexpr RelationChoice kRelations[] = {
    {0, esriSpatialRelUndefined}, {1, esriSpatialRelIntersects}, {2, esriSpatialRelEnvelopeIntersects},
    {3, esriSpatialRelTouches},   {4, esriSpatialRelOverlaps},   {5, esriSpatialRelCrosses},
    {6, esriSpatialRelWithin},    {7, esriSpatialRelContains},   {10, esriSpatialRelRelation},
    {11, esriSpatialRelRelation},
};

// Disjoint-free equality: the interiors and the boundaries meet, nothing
// of either lies outside the other.
constexpr const char* kEqualsRelation = "TFFFTFFFT";

// Failure is thrown as a ComError, not returned as a status, so callers use the result without a
// null test. An object that lacks the wanted interface counts as a failure too.
template <class I>
com::Ptr<I> createOrThrow(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(hr))
        hr = OleRun(object);
    if (FAILED(hr))
        throw com::ComError(hr, nullptr);
    com::Ptr<I> wanted(object);
    if (!wanted)
        throw com::ComError(E_NOINTERFACE, nullptr);
    return wanted;
}

std::string text(const IORXString& value)
{
    return std::string(value.data(), value.length());
}

// A point or path writer fills its shape from the feature's first
// coordinate list; a feature without coordinates leaves it empty.
template <class Writer>
uint32_t buildFromCoordinates(Writer& writer, IORXFeature& feature)
{
    // The list must go back to the feature whether or not it had coordinates, and not before the
    // writer has finished with it.
    IORXCoordinateList* list = feature.getCoordinateList(0, 0);
    uint32_t status = 0;
    if (list && list->hasCoordinates())
        status = writer.buildFromFeature(feature, *list);
    if (list)
        feature.releaseCoordinateList(list);
    return failedAsOne(status);
}

}  // namespace

GeodbQuery::GeodbQuery(IORXLogFile* log, GeodbReaderSettings* settings) : log_(log), settings_(settings) {}

GeodbQuery::~GeodbQuery() = default;

com::Ptr<IQueryFilter> GeodbQuery::filter() const
{
    return filter_;
}

com::Ptr<IGeometry> GeodbQuery::searchGeometry() const
{
    return searchGeometry_;
}

// The query keeps the table's address, so the table must live until the search has run. The shared
// settings are changed here too, which makes this table the current one for whatever reads them
// next.
uint32_t GeodbQuery::setTable(IGeodbTable& table)
{
    table_ = &table;
    if (settings_) {
        settings_->currentTableName = ORXObsoleteStringImp(table.getName());
        settings_->auxiliaryText = text(table.getAuxiliaryText());
        // The features of a table read name the feature dataset holding
        // it; a descriptor's auxiliary text is something else.
        const auto* rows = dynamic_cast<const GeodbTable*>(&table);
        // Any other kind of table writes an empty name, so that the feature dataset of a table set
        // earlier does not linger in the settings.
        settings_->featureDatasetName = rows ? text(rows->featureDatasetName()) : std::string();
    }
    return 0;
}

uint32_t GeodbQuery::setWhereClause(const SuperString& whereClause)
{
    whereClause_ = whereClause;
    return 0;
}

// Names are added to those already held: "A" and "B" give "A,B", and a later call with "C" gives
// "A,B,C". An empty array changes nothing.
uint32_t GeodbQuery::setTables(const IORXStringArray& tables)
{
    for (uint32_t i = 0; i < tables.count(); ++i)
        tables_ += (tables_.empty() ? "" : ",") + std::string(tables.getElementText(i));
    return 0;
}

uint32_t GeodbQuery::setSubFieldText(const SuperString& subFields)
{
    subFields_ = subFields;
    return 0;
}

void GeodbQuery::setFeatureLayer(com::Ptr<IUnknown> layer)
{
    featureLayer_ = layer;
}

void GeodbQuery::setSecondSource(com::Ptr<IUnknown> source)
{
    secondSource_ = source;
}

void GeodbQuery::setThirdSource(com::Ptr<IUnknown> source)
{
    thirdSource_ = source;
}

// An unknown code still returns 0: code 8, for example, logs a warning and searches by
// intersection. Code 0 stores the undefined relation, which makes buildFilter ignore the search
// shape even though one was set.
uint32_t GeodbQuery::applySearchSettings(uint32_t searchOrder, uint32_t relation,
                                         const IORXString& relationText)
{
    attributeFirst_ = searchOrder == kSearchAttributeFirst;
    spatialRelation_ = esriSpatialRelIntersects;
    bool known = false;
    for (const RelationChoice& choice : kRelations) {
        if (choice.callerCode == relation) {
            spatialRelation_ = choice.relation;
            known = true;
            break;
        }
    }
    if (!known && log_)
        log_->logMessageNum(kUnknownSpatialRelation, kORXWarning);
    // The description is not cleared for other codes; an old one does no harm, since buildFilter
    // reads it just for esriSpatialRelRelation.
    if (relation == 10)
        relationDescription_ = kEqualsRelation;
    else if (relation == 11)
        relationDescription_ = text(relationText);
    return 0;
}

// The box gets no spatial reference here, unlike the shape of setFeatureSearch. Its four
// coordinates are passed on as given, without a check that the minimum lies below the maximum.
uint32_t GeodbQuery::setEnvelopeSearch(double minX, double minY, double maxX, double maxY,
                                       uint32_t searchOrder, uint32_t relation,
                                       const IORXString& relationText)
{
    com::Ptr<IGeometryFactory> factory = createOrThrow<IGeometryFactory>(CLSID_GeometryEnvironment);
    com::Ptr<IGeometry> geometry;
    com::check(factory->CreateEmptyGeometryByType(esriGeometryEnvelope, &geometry));
    com::Ptr<IEnvelope> envelope(geometry);
    noteComResult(envelope->put_XMin(minX), log_);
    noteComResult(envelope->put_YMin(minY), log_);
    noteComResult(envelope->put_XMax(maxX), log_);
    noteComResult(envelope->put_YMax(maxY), log_);
    searchGeometry_ = geometry;
    return applySearchSettings(searchOrder, relation, relationText);
}

// The shape is created first and handed to a writer that fills it in place. After a failure
// `geometry` may therefore point to an empty or half-filled shape, and the caller must use it only
// when the status is 0.
uint32_t GeodbQuery::buildSearchGeometry(IORXFeature& feature, com::Ptr<IGeometry>& geometry)
{
    switch (feature.getGeometryType()) {
    case kORXFeaturePoint: {
        GeodbPointGeometry writer(log_, static_cast<const TableDescription*>(nullptr));
        geometry = createOrThrow<IGeometry>(CLSID_Point);
        (void)writer.setSourceGeometry(geometry, esriGeometryPoint);  // a new point of the kind it is given
        return buildFromCoordinates(writer, feature);
    }
    case kORXFeatureArea:
        if (feature.queryAreaFlag(0))
            return 1;
        // Past its own test an area is built exactly like a line, from coordinate list 0; the two
        // differ just in the class and kind of the shape created.
        [[fallthrough]];
    case kORXFeatureLine: {
        const bool area = feature.getGeometryType() == kORXFeatureArea;
        GeodbPathGeometry writer(log_, nullptr, 1, 0);
        geometry = createOrThrow<IGeometry>(area ? CLSID_Polygon : CLSID_Polyline);
        if (writer.setSourceGeometry(geometry, area ? esriGeometryPolygon : esriGeometryPolyline))
            return 1;
        return buildFromCoordinates(writer, feature);
    }
    case kORXFeatureDonut:
    case kORXFeatureAggregate: {
        uint32_t partType = 0;
        // One shape has to hold every part, so the parts must agree in type. Three points become
        // one multipoint and two lines one polyline; a common type that is neither point nor line
        // gives a polygon.
        if (!allPartsSameType(feature, partType)) {
            if (log_) {
                log_->logMessageNum(kMixedConstraintParts, kORXError);
                log_->logFeature(feature, kORXError, kFeatureDumpListEntries);
            }
            return 1;
        }
        const esriGeometryType kind = partType == kORXFeaturePoint  ? esriGeometryMultipoint
                                      : partType == kORXFeatureLine ? esriGeometryPolyline
                                                                    : esriGeometryPolygon;
        geometry = createOrThrow<IGeometry>(kind == esriGeometryMultipoint ? CLSID_Multipoint
                                            : kind == esriGeometryPolyline ? CLSID_Polyline
                                                                           : CLSID_Polygon);
        // There is no table behind a search shape, so a local description tells the writer whether
        // to expect Z: true for dimension 3, false for 2. It is declared before the writer, which
        // keeps its address valid for the writer's whole life.
        TableDescription description;
        description.hasZ = feature.getDimension() == 3;
        GeodbCompoundGeometry writer(log_, &description, 1, nullptr);
        if (writer.setSourceGeometry(geometry, kind))
            return 1;
        return failedAsOne(writer.buildFromFeature(feature));
    }
    default: return logNumberedMessage(log_, kORXError, kConstraintGeometryType);
    }
}

uint32_t GeodbQuery::setFeatureSearch(IORXFeature& feature, uint32_t searchOrder, uint32_t relation,
                                      const IORXString& relationText)
{
    // The shape stays local until everything has worked, so a failed call leaves the search shape
    // and relation set earlier as they were.
    com::Ptr<IGeometry> geometry;
    if (const uint32_t status = buildSearchGeometry(feature, geometry))
        return status;
    // A null name is treated like an empty one: the shape is then searched with no spatial
    // reference set here.
    const std::string coordSys = feature.getCoordSys() ? feature.getCoordSys() : "";
    if (!coordSys.empty()) {
        GeodbSpatialReference reference;
        com::Ptr<ISpatialReference> esriReference;
        if (reference.spatialReferenceFromCoordSys(ORXObsoleteStringImp(coordSys),
                                                   ORXObsoleteStringImp("(query feature)"),
                                                   ORXObsoleteStringImp("constraint"), esriReference))
            return 1;
        noteComResult(geometry->putref_SpatialReference(esriReference), log_);
    }
    searchGeometry_ = geometry;
    return applySearchSettings(searchOrder, relation, relationText);
}

// Leaves the result in filter_ for search() to use. `searchable` turns false, with status 0, when
// the table cannot answer the constraint; the caller must then skip the search.
uint32_t GeodbQuery::buildFilter(IGeodbCursor*& cursor, bool& searchable)
{
    (void)cursor;
    searchable = true;
    const std::string& where = whereClause_.stdString();
    const std::string& subFields = subFields_.stdString();
    if (spatialRelation_ != esriSpatialRelUndefined) {
        // A table without shapes cannot be searched by one. Ending with a warning and no cursor
        // avoids returning rows to which the constraint was never applied.
        if (!table_->isFeatureClass()) {
            logNumberedMessage(log_, kORXWarning, kSpatialSearchOnTable, text(table_->getName()));
            searchable = false;
            return 0;
        }
        com::Ptr<ISpatialFilter> spatial = createOrThrow<ISpatialFilter>(CLSID_SpatialFilter);
        // The temporary SuperString lives until the end of the statement, so its bstr() has to be
        // used within the same one.
        noteComResult(spatial->put_GeometryField(SuperString(table_->getShapeFieldName()).bstr()), log_);
        noteComResult(
            spatial->put_SearchOrder(attributeFirst_ ? esriSearchOrderAttribute : esriSearchOrderSpatial),
            log_);
        noteComResult(spatial->put_SpatialRel(static_cast<esriSpatialRelEnum>(spatialRelation_)), log_);
        if (spatialRelation_ == esriSpatialRelRelation)
            noteComResult(spatial->put_SpatialRelDescription(SuperString(relationDescription_).bstr()), log_);
        if (!where.empty())
            noteComResult(spatial->put_WhereClause(whereClause_.bstr()), log_);
        if (!subFields.empty())
            noteComResult(spatial->put_SubFields(subFields_.bstr()), log_);
        noteComResult(spatial->putref_GeometryEx(searchGeometry_, VARIANT_TRUE), log_);
        filter_ = spatial;
        return 0;
    }
    // Nothing restricts the read, so the filter is null, which asks for every row. The assignment
    // also drops a filter left by an earlier run. Subfields alone, with no where clause, still
    // need a filter.
    if (where.empty() && subFields.empty()) {
        filter_ = nullptr;
        return 0;
    }
    filter_ = createOrThrow<IQueryFilter>(CLSID_QueryFilter);
    if (!where.empty())
        noteComResult(filter_->put_WhereClause(whereClause_.bstr()), log_);
    if (!subFields.empty())
        noteComResult(filter_->put_SubFields(subFields_.bstr()), log_);
    return 0;
}

// On success the caller receives the new cursor through a plain pointer and has to dispose of it.
// On failure it is deleted here, `cursor` stays untouched and the caller's own `failure` code is
// returned: 1 for the second and third sources, 2 for the feature layer.
uint32_t GeodbQuery::wrapCursor(com::Ptr<IUnknown> esriCursor, IGeodbCursor*& cursor, uint32_t failure)
{
    auto* search =
        new GeodbSearchCursor(log_, table_->getDatasetKind(), table_->getCoordSysName(), settings_);
    if (search->setTableAndCursor(esriCursor)) {
        delete search;
        return failure;
    }
    cursor = search;
    return 0;
}

// Sources are tried by rank: the third before the second, either before the feature layer, and the
// table last. Just one is searched; if it fails, the next is not tried.
uint32_t GeodbQuery::search(IGeodbCursor*& cursor)
{
    const std::string tableName = text(table_->getName());
    if (thirdSource_ || secondSource_) {
        const bool third = thirdSource_ != nullptr;
        com::Ptr<ICursor> esriCursor;
        HRESULT hr = S_OK;
        std::string errorText;
        if (third) {
            com::Ptr<ITableSearchSource> source(thirdSource_);
            hr = source->Search(filter_, VARIANT_FALSE, &esriCursor);
            // The error text is fetched right after the failing call, because COM keeps one error
            // object per thread and a later call may replace it.
            if (FAILED(hr))
                errorText = getComErrorText(source, ITableSearchSource::iid);
        } else {
            com::Ptr<ISelectionSearchSource> source(secondSource_);
            hr = source->Search(filter_, VARIANT_FALSE, &esriCursor);
            if (FAILED(hr))
                errorText = getComErrorText(source, ISelectionSearchSource::iid);
        }
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError,
                                      third ? kThirdSourceSearchFailed : kSecondSourceSearchFailed, tableName,
                                      int64ToString(hr), errorText);
        // A search that succeeds without giving a cursor is no error: the status is 0 and `cursor`
        // stays null, as runProxySearch set it.
        return esriCursor ? wrapCursor(com::Ptr<IUnknown>(esriCursor), cursor, 1) : 0;
    }
    if (featureLayer_) {
        com::Ptr<IMEFeatureLayer> layer(featureLayer_);
        com::Ptr<IFeatureCursor> featureCursor;
        const HRESULT hr = layer->SearchFeatures(filter_, VARIANT_FALSE, &featureCursor);
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kFeatureLayerSearchFailed, tableName,
                                      int64ToString(hr), getComErrorText(layer, IMEFeatureLayer::iid));
        com::Ptr<ICursor> esriCursor(featureCursor);
        return esriCursor ? wrapCursor(com::Ptr<IUnknown>(esriCursor), cursor, 2) : 0;
    }
    // The table receives the query itself, not the filter; filter() hands that out, so buildFilter
    // must have run by now.
    return table_->createSearchCursor(*this, VARIANT_FALSE, cursor);
}

// A table that is set wins over table names. With neither, runProxySearch returns 0 and a null
// cursor.
uint32_t GeodbQuery::runSearch(GeodbWorkspace*, IGeodbCursor*& cursor)
{
    if (!table_ && !tables_.empty()) {
        cursor = nullptr;
        return evaluateQueryDefinition(cursor);
    }
    return runProxySearch(cursor);
}

// Needed before runSearch when the read goes by table names; without it that read fails.
void GeodbQuery::setQueryDefinition(com::Ptr<IQueryDef> definition)
{
    queryDefinition_ = definition;
}

// A feature type defined by a SELECT: the workspace's query definition over
// the named tables, read as rows of a table.
uint32_t GeodbQuery::evaluateQueryDefinition(IGeodbCursor*& cursor)
{
    const std::string name = settings_ ? settings_->currentTableName.str() : std::string();
    // A missing definition is reported as a failed search with E_POINTER, since there is no
    // HRESULT of a call to show.
    if (!queryDefinition_)
        return logNumberedMessage(log_, kORXError, kSearchFailed, name, int64ToString(E_POINTER));
    const SuperString tables(tables_);
    // Each step runs only if the one before succeeded, so `hr` keeps the first failure for the
    // message. The subfields are passed even when empty, the where clause only when it has text.
    HRESULT hr = queryDefinition_->put_Tables(tables.bstr());
    if (SUCCEEDED(hr))
        hr = queryDefinition_->put_SubFields(subFields_.bstr());
    if (SUCCEEDED(hr) && !whereClause_.stdString().empty())
        hr = queryDefinition_->put_WhereClause(whereClause_.bstr());
    com::Ptr<ICursor> esriCursor;
    if (SUCCEEDED(hr))
        hr = queryDefinition_->Evaluate(&esriCursor);
    // Unlike in search(), success without a cursor is an error here and is logged as E_POINTER.
    if (FAILED(hr) || !esriCursor)
        return logNumberedMessage(log_, kORXError, kSearchFailed, name,
                                  int64ToString(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(queryDefinition_, IQueryDef::iid));
    // wrapCursor cannot serve here because it asks table_ for kind and coordinate system, and this
    // way runs with no table. The rows are therefore read as those of a plain table with an empty
    // coordinate system name.
    auto* search = new GeodbSearchCursor(log_, kKindTable, ORXObsoleteStringImp(), settings_);
    if (search->setTableAndCursor(com::Ptr<IUnknown>(esriCursor))) {
        delete search;
        return 1;
    }
    cursor = search;
    return 0;
}

uint32_t GeodbQuery::runProxySearch(IGeodbCursor*& cursor)
{
    // Cleared first, so that the early returns below leave a null cursor and not whatever the
    // caller passed in.
    cursor = nullptr;
    if (!table_)
        return 0;
    bool searchable = true;
    if (const uint32_t status = buildFilter(cursor, searchable))
        return status;
    if (!searchable)
        return 0;
    return search(cursor);
}
