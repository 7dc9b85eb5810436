/*
 * Turns table rows into host features and host features into table rows. On reading, a row is set,
 * and fetchFeature then delivers the row itself followed by one feature for each relationship
 * found for it, with fetchMode_ telling which comes next and done_ marking the end. endReadingRow
 * clears this state before another row is read. On writing, writeFeature fills the row or row
 * buffer, validates it if asked, and stores it by cursor update, by the row's own store or by
 * cursor insert, depending on which of row_, rowBuffer_ and cursor_ are set.
 */
#include "dataset/geodbnonspatialfeature.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/status.h"
#include "dataset/geodbfields.h"
#include "dataset/geodbreadplan.h"
#include "dataset/geodbsubtypecode.h"

#include "core/geodbutilities.h"

#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/graphicslayer.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

namespace {

// A table that does not offer the interface arrives as null and counts as having no subtypes.
bool hasSubtypes(com::Ptr<ISubtypes> subtypes)
{
    VARIANT_BOOL has = VARIANT_FALSE;
    if (subtypes)
        (void)subtypes->get_HasSubtype(&has);  // a failure reads as no subtypes
    return has != VARIANT_FALSE;
}

}  // namespace

namespace {

// Features that read have no table to write.
const TableDescription kNoDescription;

}  // namespace

// description_ points at the empty description, so it is a valid pointer on reading objects too.
GeodbNonSpatialFeature::GeodbNonSpatialFeature(IORXLogFile* log, GeodbReaderSettings* settings)
    : log_(log), readerSettings_(settings), description_(&kNoDescription)
{
    if (settings)
        tableName_ = settings->currentTableName.str();
}

// The description is kept by address and read again when the field list is built, so it must
// outlive this object.
GeodbNonSpatialFeature::GeodbNonSpatialFeature(IORXLogFile* log, const TableDescription& description,
                                               GeodbWriterSettings* settings)
    : log_(log), tableName_(description.name.str()), description_(&description), writerSettings_(settings)
{
}

GeodbNonSpatialFeature::~GeodbNonSpatialFeature() = default;

// Always answers with the failure status: a plain table row has no use for an element collection.
uint32_t GeodbNonSpatialFeature::setInsertTargets(com::Ptr<IElementCollection>, com::Ptr<ITable>)
{
    return 1;
}

void GeodbNonSpatialFeature::beginReadingRow()
{
    // Mostly the name of the row before: compared, not copied.
    if (readerSettings_ && tableName_ != readerSettings_->currentTableName.str())
        tableName_ = readerSettings_->currentTableName.str();
}

void GeodbNonSpatialFeature::endReadingRow()
{
    // Drops the row, the table and the relationship objects, so none of them is held between rows.
    row_ = nullptr;
    table_ = nullptr;
    done_ = 0;
    cachedOid_ = kNoObjectId;
    relatedSet_ = nullptr;
    relationshipClass_ = nullptr;
    currentRelationship_ = nullptr;
    // The next row must start with itself and not in the middle of this row's relationships.
    fetchMode_ = FetchMode::Row;
    readRelationship_ = false;
    relationshipClassNames_ = nullptr;
    relationshipPosition_ = 0;
    featureWorkspace_ = nullptr;
    // The plan and its flag are cleared together, because readSubtypeName uses the plan without a
    // test when planned_ is set.
    readPlan_ = nullptr;
    planned_ = false;
}

uint32_t GeodbNonSpatialFeature::fetchFeature(IORXFeature& feature)
{
    // Delivers one feature for each call. For a row with two relationships, the first call gives
    // the row and leaves the mode at Relationship, the second gives the first relationship, and
    // the third gives the second, finds no more and returns the mode to Row. That last call
    // therefore reaches finishRead, which sets done_.
    if (readFeature(feature))
        return 1;
    if (fetchMode_ == FetchMode::Row && finishRead())
        return 1;
    return 0;
}

uint32_t GeodbNonSpatialFeature::finishRead()
{
    // The mode is tested here as well, so a direct call cannot end a row that still has
    // relationships to give.
    if (fetchMode_ != FetchMode::Relationship)
        done_ = 1;
    return 0;
}

uint32_t GeodbNonSpatialFeature::getOID(int32_t& oid)
{
    // The result is 1 when an id was found and 0 when not, the reverse of the status codes used
    // elsewhere. A held row is the sole source: if it fails to answer, the cached id is not tried.
    if (row_) {
        LONG value = 0;
        if (FAILED(row_->get_OID(&value)))
            return 0;
        oid = value;
        return 1;
    }
    if (cachedOid_ == kNoObjectId)
        return 0;
    oid = cachedOid_;
    return 1;
}

uint32_t GeodbNonSpatialFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    row_ = std::move(row);
    table_ = std::move(table);
    return 0;
}

uint32_t GeodbNonSpatialFeature::setRow(com::Ptr<IRow> row)
{
    // For callers that have just the row: the table is asked of the row, which must not be null.
    row_ = row;
    com::Ptr<ITable> table;
    noteComResult(row_->get_Table(&table), log_);
    table_ = table;
    return 0;
}

uint32_t GeodbNonSpatialFeature::setRowBuffer(com::Ptr<IRowBuffer> buffer, com::Ptr<ICursor> cursor,
                                              com::Ptr<ITable> table)
{
    // row_ is passed back unchanged. With no row held, storeRow later inserts this buffer through
    // the cursor.
    rowBuffer_ = buffer;
    // Not virtual: a feature class's own step takes the row as its buffer.
    return GeodbNonSpatialFeature::setRowWithCursor(row_, cursor, table);
}

uint32_t GeodbNonSpatialFeature::setRowWithCursor(com::Ptr<IRow> row, com::Ptr<ICursor> cursor,
                                                  com::Ptr<ITable> table)
{
    row_ = row;
    cursor_ = cursor;
    table_ = table;
    return 0;
}

uint32_t GeodbNonSpatialFeature::readFeature(IORXFeature& feature)
{
    // A table row has no shape, so the feature is first given the empty geometry of whichever
    // geometry model is in use.
    if (readerSettings_ && readerSettings_->useRichGeometry) {
        if (ORXGeometryTools* tools = ORXPluginStatics::geometryTools())
            feature.setGeometry(tools->createNullGeometry());
    } else {
        feature.setGeometryType(kORXFeatureNone);
    }
    // Records the mode this feature is read in, since both readers below may change fetchMode_ for
    // the next call.
    readRelationship_ = fetchMode_ != FetchMode::Row;
    const uint32_t status = readRelationship_ ? readRelatedRow(feature) : readRow(feature);
    return failedAsOne(status);
}

uint32_t GeodbNonSpatialFeature::readRow(IORXFeature& feature)
{
    // The feature type is set before the values are read, because readRowValues checks the plan
    // against it.
    feature.setFeatureType(tableName_.c_str());
    if (readerSettings_->aliasMode != kAliasNone)
        feature.setAttribute("geodb_feature_class_alias", classAlias().c_str());
    feature.setAttribute("geodb_type", "geodb_table");
    readOID(feature);
    // Has to run before readSubtypeName, which relies on planned_ and on the subtype code of the
    // row just read.
    if (readRowValues(feature))
        return 1;
    if (readerSettings_->resolveSubtypeNames)
        readSubtypeName(feature);
    // Looks ahead for a first relationship, so fetchFeature knows whether the row is finished.
    if (readerSettings_->relationshipMap.size() != 0)
        fetchMode_ = beginRelationships(feature) ? FetchMode::Relationship : FetchMode::Row;
    // Tested after the search, so rows without relationships can still be read with splitting on.
    if (fetchMode_ != FetchMode::Row && (readerSettings_->splitAtArcs || readerSettings_->splitComplexEdges))
        return logNumberedMessage(log_, kORXError, kRelationshipsWhileSplitting);
    return 0;
}

void GeodbNonSpatialFeature::readOID(IORXFeature& feature)
{
    VARIANT_BOOL hasOid = VARIANT_FALSE;
    noteComResult(row_->get_HasOID(&hasOid), log_);
    // Tables without object ids are allowed; their features get no geodb_oid.
    if (!hasOid)
        return;
    LONG oid = 0;
    noteComResult(row_->get_OID(&oid), log_);
    feature.setAttributeInt("geodb_oid", oid);
    if (readerSettings_->logOid)
        logNumberedMessage(log_, kORXInform, kObjectIdRead, int64ToString(oid));
}

uint32_t GeodbNonSpatialFeature::readValuesOf(com::Ptr<IRow> row, IORXFeature& feature)
{
    // Builds a field reader for this one row. It serves rows that no plan fits, and the attributes
    // of a relationship.
    GeodbFields fields(log_, readerSettings_);
    fields.attachRow(row, com::Ptr<ISubtypes>(table_));
    return failedAsOne(fields.readRowValues(feature));
}

std::string GeodbNonSpatialFeature::classAlias()
{
    // The plan already knows the alias, which saves asking the table again for each row.
    if (readPlan_)
        return readPlan_->classAlias();
    com::Ptr<IObjectClass> objectClass(table_);
    com::Bstr alias;
    noteComResult(objectClass->get_AliasName(alias.out()), log_);
    return SuperString(alias.get()).stdString();
}

uint32_t GeodbNonSpatialFeature::readRowValues(IORXFeature& feature)
{
    // A plan is used just for the feature type it was made for; other rows are read field by
    // field. The answer is kept in planned_ for the subtype step.
    planned_ = readPlan_ && readPlan_->fits(feature.getFeatureType());
    if (planned_)
        return readPlan_->readValues(row_, feature);
    return readValuesOf(row_, feature);
}

void GeodbNonSpatialFeature::readSubtypeName(IORXFeature& feature)
{
    // The plan supplies both the code and the name, so the table need not be asked. An empty name
    // leaves the attribute out, as it does on the unplanned route.
    if (planned_) {
        if (!readPlan_->hasSubtypes())
            return;
        const ORXObsoleteStringImp& name = readPlan_->subtypeName(readPlan_->subtypeCode());
        if (!name.empty())
            feature.setAttributeFromString("geodb_subtype_name", name);
        return;
    }
    com::Ptr<ISubtypes> subtypes(table_);
    if (!hasSubtypes(subtypes))
        return;
    // Without a plan the name is found in steps: the subtype field's name gives its index, the
    // index gives the row's value, the value gives the code, and the code gives the name.
    com::Bstr fieldName;
    noteComResult(subtypes->get_SubtypeFieldName(fieldName.out()), log_);
    com::Ptr<IFields> fields;
    noteComResult(row_->get_Fields(&fields), log_);
    LONG index = -1;
    noteComResult(fields->FindField(fieldName.get(), &index), log_);
    com::Variant value;
    noteComResult(row_->get_Value(index, value.out()), log_);
    const int32_t code = subtypeCodeOf(value);
    com::Bstr name;
    noteComResult(subtypes->get_SubtypeName(code, name.out()), log_);
    if (!name.empty())
        feature.setAttributeFromString("geodb_subtype_name",
                                       ORXObsoleteStringImp(SuperString(name.get()).stdString()));
}

bool GeodbNonSpatialFeature::beginRelationships(IORXFeature& feature)
{
    // The search state is cleared first, so nextRelationship starts at the first listed class and
    // not where an earlier row stopped.
    featureWorkspace_ = readerSettings_->featureWorkspace;
    relationshipPosition_ = 0;
    relationshipClass_ = nullptr;
    currentRelationship_ = nullptr;
    relatedSet_ = nullptr;
    relationshipClassName_ = std::string();
    relationshipClassNames_ = nullptr;
    // The browse name is the key of the relationship map and is later compared with the origin
    // class of each relationship class.
    tableBrowseName_ = gdbGetBrowseName(table_);
    const auto* names = readerSettings_->relationshipMap.lookup(tableBrowseName_);
    if (!names || !*names)
        return false;
    // Points into the settings' map, so the list must stay in place until the row is finished.
    relationshipClassNames_ = names->get();
    if (relationshipClassNames_->count() == 0)
        return false;
    // Set as soon as the table has relationship classes listed, before it is known whether this
    // row takes part in one.
    feature.setAttribute("geodb_feature_has_relationships", "yes");
    return nextRelationship();
}

bool GeodbNonSpatialFeature::nextRelationship()
{
    // Each round first takes from the open set and, when that is used up, opens the next suitable
    // class and goes round again. If the first class has no relationships for the row and the
    // second has two, the first call passes over the empty set and returns the first of the two;
    // the next call returns the other.
    for (;;) {
        if (relationshipClass_ && relatedSet_) {
            com::Ptr<IUnknown> next;
            if (relatedSet_->Next(&next) != S_FALSE && next) {
                currentRelationship_ = next;
                return true;
            }
        }
        relationshipClass_ = nullptr;
        relatedSet_ = nullptr;
        if (!relationshipClassNames_ || !featureWorkspace_)
            return false;
        bool opened = false;
        while (relationshipPosition_ < relationshipClassNames_->count()) {
            // The position moves on as the name is taken, so a later call continues with the class
            // after this one.
            const ORXObsoleteStringImp& name = (*relationshipClassNames_)[relationshipPosition_++];
            relationshipClassName_ = name.str();
            com::Ptr<IRelationshipClass> relationshipClass;
            if (FAILED(featureWorkspace_->OpenRelationshipClass(relationshipClassName_.bstr(),
                                                                &relationshipClass)) ||
                !relationshipClass)
                return false;
            com::Ptr<IObjectClass> origin;
            noteComResult(relationshipClass->get_OriginClass(&origin), log_);
            com::Ptr<IDataset> originDataset(origin);
            com::Bstr browseName;
            if (originDataset)
                noteComResult(originDataset->get_BrowseName(browseName.out()), log_);
            // Classes that do not start from this table are passed over, so a relationship is read
            // from its origin row, whose id becomes geodb_rel_origin_oid.
            if (SuperString(browseName.get()).stdString() != tableBrowseName_)
                continue;
            com::Ptr<ISet> related;
            noteComResult(relationshipClass->GetRelationshipsForObject(com::Ptr<IObject>(row_), &related),
                          log_);
            // Puts the set at its start before Next is called on it.
            if (related)
                noteComResult(related->Reset(), log_);
            relationshipClass_ = relationshipClass;
            relatedSet_ = related;
            opened = true;
            break;
        }
        if (!opened)
            return false;
    }
}

uint32_t GeodbNonSpatialFeature::readRelatedRow(IORXFeature& feature)
{
    // nextRelationship must have found a relationship before this is called; otherwise there is
    // nothing to describe.
    if (!relationshipClass_ || !currentRelationship_)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    LONG originOid = 0;
    noteComResult(row_->get_OID(&originOid), log_);
    cachedOid_ = originOid;
    com::Ptr<IObject> destination;
    noteComResult(currentRelationship_->get_DestinationObject(&destination), log_);
    LONG destinationOid = 0;
    noteComResult(destination->get_OID(&destinationOid), log_);
    // The feature is named after the relationship class and not after the table the row came from.
    feature.setFeatureType(relationshipClassName_.stdString().c_str());
    feature.setAttributeInt("geodb_rel_origin_oid", originOid);
    feature.setAttributeInt("geodb_rel_destination_oid", destinationOid);
    VARIANT_BOOL attributed = VARIANT_FALSE;
    noteComResult(relationshipClass_->get_IsAttributed(&attributed), log_);
    if (!attributed) {
        feature.setAttribute("geodb_type", "geodb_relationship");
    } else {
        feature.setAttribute("geodb_type", "geodb_attributed_relationship");
        // An attributed relationship is itself a row, so its values are read in the same way as a
        // table row's.
        if (readValuesOf(com::Ptr<IRow>(currentRelationship_), feature))
            return 1;
    }
    // Moves on last, because it replaces currentRelationship_, which the steps above still read.
    fetchMode_ = nextRelationship() ? FetchMode::Relationship : FetchMode::Row;
    return 0;
}

uint32_t GeodbNonSpatialFeature::writeAttributes(IORXFeature& feature)
{
    // With neither a row nor a buffer there is nothing to fill, and that counts as success.
    if (!row_ && !rowBuffer_)
        return 0;
    // A held row takes precedence over the buffer.
    GeodbFields& fieldList =
        row_ ? writingFieldsFor(com::Ptr<IRowBuffer>(row_)) : writingFieldsFor(rowBuffer_);
    fieldList.attachReusedBuffer(reusedBuffer_);
    if (!writePlan_)
        return fieldList.writeRowValues(feature);
    // The plan is prepared against the attached fields before the values are written by it.
    fieldList.planWriting(*writePlan_);
    return fieldList.writePlannedValues(feature, *writePlan_);
}

GeodbFields& GeodbNonSpatialFeature::writingFieldsFor(const com::Ptr<IRowBuffer>& buffer)
{
    // Made once and kept for later features, so table_ must be set before the first write.
    if (!writingFields_)
        writingFields_ =
            std::make_unique<GeodbFields>(log_, *description_, writerSettings_, com::Ptr<IUnknown>(table_));
    // The field list is fetched again just when the buffer changes. A run of inserts through one
    // buffer therefore attaches it once.
    if (writingFieldsBuffer_ != buffer) {
        com::Ptr<IFields> fields;
        (void)buffer->get_Fields(&fields);  // a row buffer always has its field list
        writingFields_->attachRowBuffer(fields, buffer);
        writingFieldsBuffer_ = buffer;
    }
    return *writingFields_;
}

uint32_t GeodbNonSpatialFeature::writeFeature(IORXFeature& feature)
{
    // The order matters: validation looks at the values just written, and a row that fails it is
    // not stored.
    if (writeAttributes(feature))
        return 1;
    if (writerSettings_ && writerSettings_->validateFeatures)
        if (const uint32_t status = validateRow())
            return status;
    return failedAsOne(storeRow());
}

// The row, or the buffer, checks its values against its class (subtype,
// domains, nullability, lengths) before it is stored.
uint32_t GeodbNonSpatialFeature::validateRow()
{
    com::Ptr<IUnknown> target = row_ ? com::Ptr<IUnknown>(row_) : com::Ptr<IUnknown>(rowBuffer_);
    if (!target)
        return 0;
    // A target that cannot be validated throws, so a requested check is not skipped silently.
    com::Ptr<IValidate> validation(target);
    if (!validation)
        throw com::ComError(E_POINTER, nullptr);
    com::Bstr message;
    // Starts as false, so the row passes just when the call reports it valid. A call that fails
    // and a row that breaks a rule get different messages.
    VARIANT_BOOL valid = VARIANT_FALSE;
    const HRESULT hr = validation->Validate(message.out(), &valid);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRowNotValidated, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(validation, IValidate::iid));
    if (valid == VARIANT_FALSE)
        return logNumberedMessage(log_, kORXError, kRowInvalid, tableName_,
                                  SuperString(message.get()).stdString());
    return 0;
}

uint32_t GeodbNonSpatialFeature::storeRow()
{
    // A row together with a cursor means an update, and the current operation must agree. A row
    // alone, or a buffer with a cursor, goes to insertFeature.
    if (row_ && cursor_) {
        if (!writerSettings_ || writerSettings_->currentFeatureOperation != kOperationUpdate) {
            logNumberedMessage(log_, kORXError, kUnexpectedObject);
            return 1;
        }
        return failedAsOne(updateRow());
    }
    return failedAsOne(insertFeature());
}

uint32_t GeodbNonSpatialFeature::updateRow()
{
    // The row goes back through the cursor it was set with, which writes the changed values in
    // place.
    const HRESULT hr = cursor_->UpdateRow(row_);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRowNotChanged, "updating", tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(cursor_, ICursor::iid));
    return 0;
}

uint32_t GeodbNonSpatialFeature::insertFeature()
{
    // A row without a cursor stores itself. Its id is not cached, since getOID can ask the row.
    if (row_) {
        const HRESULT hr = row_->Store();
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kRowNotStored, tableName_,
                                      int64ToString(static_cast<int32_t>(hr)),
                                      getComErrorText(row_, IRow::iid));
        return 0;
    }
    // A buffer cannot store itself, so without a cursor the insert is refused.
    if (!cursor_)
        return logNumberedMessage(log_, kORXError, kUnsuitableObject,
                                  "GeodbNonSpatialFeature::insertFeature()");
    com::Variant oid;
    const HRESULT hr = cursor_->InsertRow(rowBuffer_, &oid);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRowNotInserted, tableName_,
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(cursor_, ICursor::iid));
    // Keeps the new id so that getOID can answer when there is no row: an insert returning 17 as
    // VT_I4 makes it give 17. Other types are read from the 64-bit member and narrowed, and an
    // empty or null result leaves the cached id as it was.
    if (oid.vt != VT_EMPTY && oid.vt != VT_NULL)
        cachedOid_ = oid.vt == VT_I4 ? oid.lVal : static_cast<int32_t>(oid.llVal);
    return 0;
}
