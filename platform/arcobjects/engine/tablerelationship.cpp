// The relationship-class side of the dataset object: its definition and
// the relationships between rows.  Plain classes keep a relationship in
// the destination row's foreign key; attributed (and many-to-many) classes
// keep each relationship as a row of their own table.
#include "arcobjects/engine/cursorobject.h"
#include "arcobjects/engine/domainobject.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/rowobject.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

namespace aoengine {

namespace {

// Null and empty equal nothing, not even each other, as with NULL in SQL. DeleteRelationship
// relies on this: a destination whose foreign key is null is not taken as related to an origin
// whose key is null too.
bool compareVariants(const VARIANT& a, const VARIANT& b)
{
    bool aNull = a.vt == VT_NULL || a.vt == VT_EMPTY, bNull = b.vt == VT_NULL || b.vt == VT_EMPTY;
    return !aNull && !bNull && compareValues(a, b) == 0;
}

// The same Table type also serves datasets without a relationship definition, so the methods below
// answer with this error when record_->relationship is null.
HRESULT noRelationship()
{
    return fail(E_NOINTERFACE, "The dataset is no relationship class.", IID_IRelationshipClass);
}

// The rows of table whose field equals value, in object-ID order.
HRESULT rowsWhereEqual(Table& table, const std::u16string& fieldName, const VARIANT& value,
                       std::vector<com::Ptr<IRow>>& out)
{
    // Emptied first so that a caller may use one vector for several searches, as checkCardinality
    // does, and so that the early S_OK below means "no rows".
    out.clear();
    DatasetRecord& record = table.record();
    int index = record.findField(fieldName);
    if (index < 0)
        return fail(fdo::E_FIELD_NOT_FOUND,
                    u"The class " + record.name + u" has no field " + fieldName + u".",
                    IID_IRelationshipClass);
    const FieldDef& field = record.fields[static_cast<size_t>(index)];
    com::Variant key;
    FieldDef keyField = field;
    // The key is coerced and bound as a plain integer or GUID, not as a system-managed ID.
    // keyField is a copy, so the class's own field definition keeps its type.
    if (keyField.type == esriFieldTypeOID)
        keyField.type = esriFieldTypeInteger;
    if (keyField.type == esriFieldTypeGlobalID)
        keyField.type = esriFieldTypeGUID;
    // A null key ends here as well, so an object without a key value has no related rows, and the
    // caller sees no error.
    if (FAILED(coerceValue(keyField, value, key)) || key.vt == VT_NULL)
        return S_OK;  // no value of the field's type: nothing can match
    Statement statement;
    std::string oid = quoteIdentifier(record.fields[static_cast<size_t>(record.oidIndex())].name);
    // Table and column names cannot be bound as parameters, so they are quoted into the SQL text;
    // the key value itself is bound to the question mark.
    if (HRESULT hr =
            table.store().prepare("SELECT " + oid + " FROM " + quoteIdentifier(record.sqlTable()) +
                                      " WHERE " + quoteIdentifier(field.name) + " = ? ORDER BY " + oid,
                                  statement);
        FAILED(hr))
        return hr;
    if (HRESULT hr = bindValue(statement, 1, keyField, key); FAILED(hr))
        return hr;
    // Only object IDs are collected here. The statement is read to its end before the cursor turns
    // the IDs into row objects of the table.
    std::vector<int64_t> oids;
    StepResult rc;
    while ((rc = statement.step()) == StepResult::Row)
        oids.push_back(statement.columnInt(0));
    // The loop stops on an error as well as at the end of the rows. Without this test a failed
    // read would pass for a short but complete result.
    if (rc != StepResult::Done)
        return statement.failure("The related rows cannot be read");
    auto cursor = com::make<Cursor>(table, Cursor::Kind::Search, false);
    if (HRESULT hr = cursor->openRows(std::move(oids)); FAILED(hr))
        return hr;
    com::Ptr<IRow> row;
    HRESULT hr;
    while ((hr = cursor->NextRow(&row)) == S_OK)
        out.push_back(row);
    // The loop ends on anything other than S_OK. Running out of rows is a success, so only a real
    // failure is passed on; out may then hold the rows read before it.
    return FAILED(hr) ? hr : S_OK;
}

// Opens the dataset and returns the implementation object behind its interface, or null if that
// fails. The returned pointer carries no reference of its own: holder owns it and must outlive
// each use of the pointer.
Table* tableObject(Workspace& workspace, const std::shared_ptr<DatasetRecord>& record,
                   com::Ptr<ITable>& holder)
{
    if (FAILED(workspace.datasetObject(record, IID_ITable, reinterpret_cast<void**>(&holder))) || !holder)
        return nullptr;
    return dynamic_cast<Table*>(holder.GetInterfacePtr());
}

}  // namespace

// Looks up both classes by ID on each call, so a class removed since the last call is noticed.
// Success also proves that record_->relationship is set, which is why originKeyOf and relatedRows
// use it afterwards without another test.
HRESULT Table::relationshipEnds(std::shared_ptr<DatasetRecord>& origin,
                                std::shared_ptr<DatasetRecord>& destination)
{
    if (!record_->relationship)
        return noRelationship();
    if (HRESULT hr = checkAlive(IID_IRelationshipClass); FAILED(hr))
        return hr;
    origin = store().catalog().byId(record_->relationship->originId);
    destination = store().catalog().byId(record_->relationship->destinationId);
    if (!origin || !destination)
        return fail(fdo::E_TABLE_NOT_FOUND, "A class of the relationship class no longer exists.",
                    IID_IRelationshipClass);
    return S_OK;
}

// The value of keyField in an object, and the dataset the object is of.
HRESULT Table::keyOf(IObject* object, const std::u16string& keyField, com::Variant& key, int64_t expectedId)
{
    if (!object)
        return fail(E_POINTER, "There is no object.", IID_IRelationshipClass);
    com::Ptr<ITable> table;
    if (HRESULT hr = object->get_Table(&table); FAILED(hr))
        return hr;
    // The column index and the class check below need the catalog record, which is found from the
    // object's table.
    auto record = Workspace::recordOf(table);
    if (!record)
        return fail(fdo::E_RELATIONSHIP_INVALID, "The object is no row of this geodatabase.",
                    IID_IRelationshipClass);
    // An expectedId of 0 turns the class check off. Without the check, a row of another class that
    // happens to have a field of the same name would supply a wrong key.
    if (expectedId && record->id != expectedId)
        return fail(fdo::E_RELATIONSHIP_INVALID,
                    u"The object is a row of " + record->name +
                        u", not of the class the "
                        u"relationship class relates.",
                    IID_IRelationshipClass);
    int index = record->findField(keyField);
    if (index < 0)
        return fail(fdo::E_FIELD_NOT_FOUND, u"The object's class has no field " + keyField + u".",
                    IID_IRelationshipClass);
    // A null value is still a success here. CreateRelationship refuses it, while relatedRows lets
    // it through and finds nothing.
    return object->get_Value(index, &key);
}

// Whether a new relationship keeps to the class's cardinality.  On an
// attributed class (this table holds the relationships) a destination takes
// part in one relationship unless many-to-many, an origin in one when
// one-to-one.  On a plain one-to-one class (this table is the destination
// class) no other destination row may hold the origin's key already.
HRESULT Table::checkCardinality(const RelationshipDef& def, const VARIANT& originKey,
                                const VARIANT& destinationKey, IObject* destination)
{
    std::vector<com::Ptr<IRow>> rows;
    if (!def.attributed) {
        // Here the search runs over the destination class, so this method has to be called on that
        // class's Table and not on the relationship class.
        if (HRESULT hr = rowsWhereEqual(*this, def.originForeignKey, originKey, rows); FAILED(hr))
            return hr;
        // The destination may already hold this key, and relating the same pair again is allowed.
        // If the destination is row 7 and the search finds only row 7, the check passes; if it
        // finds 7 and 9, row 9 makes it fail.
        LONG own = -1;
        if (destination)
            (void)destination->get_OID(&own);
        for (const auto& row : rows) {
            LONG oid = 0;
            if (SUCCEEDED(row->get_OID(&oid)) && oid != own)
                return fail(fdo::E_RELATIONSHIP_INVALID,
                            "The origin object is related already, and the relationship class is one-to-one.",
                            IID_IRelationshipClass);
        }
        return S_OK;
    }
    // Neither side is limited in a many-to-many class, so no search is needed.
    if (def.cardinality == esriRelCardinalityManyToMany)
        return S_OK;
    // This limit holds for one-to-one and one-to-many alike. With A related to D1 in a one-to-many
    // class, A to D2 passes, but B to D1 is refused.
    if (HRESULT hr = rowsWhereEqual(*this, def.destinationForeignKey, destinationKey, rows); FAILED(hr))
        return hr;
    if (!rows.empty())
        return fail(fdo::E_RELATIONSHIP_INVALID, "The destination object is related already.",
                    IID_IRelationshipClass);
    // In a one-to-many class the origin may have more relationships, so the check ends here. Only
    // one-to-one goes on to search for the origin's key.
    if (def.cardinality != esriRelCardinalityOneToOne)
        return S_OK;
    if (HRESULT hr = rowsWhereEqual(*this, def.originForeignKey, originKey, rows); FAILED(hr))
        return hr;
    if (!rows.empty())
        return fail(fdo::E_RELATIONSHIP_INVALID,
                    "The origin object is related already, and the relationship class is one-to-one.",
                    IID_IRelationshipClass);
    return S_OK;
}

HRESULT Table::get_RelationshipClassID(LONG* id)
{
    COM_FAULT_POINT("IRelationshipClass::get_RelationshipClassID");
    AOE_CHECK_OUT(id);
    *id = static_cast<LONG>(record_->id);
    return S_OK;
}

// The result is set to null before the lookups, so a caller never finds an old pointer there after
// a failure.
HRESULT Table::get_OriginClass(IObjectClass** originClass)
{
    COM_FAULT_POINT("IRelationshipClass::get_OriginClass");
    AOE_CHECK_OUT(originClass);
    *originClass = nullptr;
    std::shared_ptr<DatasetRecord> origin, destination;
    if (HRESULT hr = relationshipEnds(origin, destination); FAILED(hr))
        return hr;
    return workspace_.datasetObject(origin, IID_IObjectClass, reinterpret_cast<void**>(originClass));
}

// Both ends are resolved even though one is returned, so this fails when the origin class is gone,
// although the destination class still exists.
HRESULT Table::get_DestinationClass(IObjectClass** destinationClass)
{
    COM_FAULT_POINT("IRelationshipClass::get_DestinationClass");
    AOE_CHECK_OUT(destinationClass);
    *destinationClass = nullptr;
    std::shared_ptr<DatasetRecord> origin, destination;
    if (HRESULT hr = relationshipEnds(origin, destination); FAILED(hr))
        return hr;
    return workspace_.datasetObject(destination, IID_IObjectClass,
                                    reinterpret_cast<void**>(destinationClass));
}

// The label comes from the stored definition. Unlike the class getters, this does not look up the
// related classes and so does not depend on their existence.
HRESULT Table::get_ForwardPathLabel(BSTR* label)
{
    COM_FAULT_POINT("IRelationshipClass::get_ForwardPathLabel");
    if (!record_->relationship)
        return noRelationship();
    return copyText(record_->relationship->forwardLabel, label);
}

HRESULT Table::get_BackwardPathLabel(BSTR* label)
{
    COM_FAULT_POINT("IRelationshipClass::get_BackwardPathLabel");
    if (!record_->relationship)
        return noRelationship();
    return copyText(record_->relationship->backwardLabel, label);
}

// On a dataset without a relationship definition the call fails before the output is written.
HRESULT Table::get_Cardinality(esriRelCardinality* cardinality)
{
    COM_FAULT_POINT("IRelationshipClass::get_Cardinality");
    AOE_CHECK_OUT(cardinality);
    if (!record_->relationship)
        return noRelationship();
    *cardinality = record_->relationship->cardinality;
    return S_OK;
}

HRESULT Table::get_Notification(esriRelNotification* notification)
{
    COM_FAULT_POINT("IRelationshipClass::get_Notification");
    AOE_CHECK_OUT(notification);
    if (!record_->relationship)
        return noRelationship();
    *notification = record_->relationship->notification;
    return S_OK;
}

// VARIANT_TRUE is -1, not 1, so the C++ bool is mapped explicitly instead of being cast.
HRESULT Table::get_IsComposite(VARIANT_BOOL* composite)
{
    COM_FAULT_POINT("IRelationshipClass::get_IsComposite");
    AOE_CHECK_OUT(composite);
    if (!record_->relationship)
        return noRelationship();
    *composite = record_->relationship->composite ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Names the field of the origin class whose value identifies an origin; originKeyOf reads it from
// the object.
HRESULT Table::get_OriginPrimaryKey(BSTR* field)
{
    COM_FAULT_POINT("IRelationshipClass::get_OriginPrimaryKey");
    if (!record_->relationship)
        return noRelationship();
    return copyText(record_->relationship->originPrimaryKey, field);
}

// Names a field of the destination class. Only the attributed branches below read it, since a
// plain class links through the origin's key alone.
HRESULT Table::get_DestinationPrimaryKey(BSTR* field)
{
    COM_FAULT_POINT("IRelationshipClass::get_DestinationPrimaryKey");
    if (!record_->relationship)
        return noRelationship();
    return copyText(record_->relationship->destinationPrimaryKey, field);
}

// Where this field lives depends on the storage: in a plain class it is a column of the
// destination class, in an attributed class a column of this table.
HRESULT Table::get_OriginForeignKey(BSTR* field)
{
    COM_FAULT_POINT("IRelationshipClass::get_OriginForeignKey");
    if (!record_->relationship)
        return noRelationship();
    return copyText(record_->relationship->originForeignKey, field);
}

// In an attributed class this is the column of this table that holds the destination's key. The
// plain branches below do not use it.
HRESULT Table::get_DestinationForeignKey(BSTR* field)
{
    COM_FAULT_POINT("IRelationshipClass::get_DestinationForeignKey");
    if (!record_->relationship)
        return noRelationship();
    return copyText(record_->relationship->destinationForeignKey, field);
}

// This flag also picks the storage path in CreateRelationship, DeleteRelationship, relatedRows and
// checkCardinality.
HRESULT Table::get_IsAttributed(VARIANT_BOOL* attributed)
{
    COM_FAULT_POINT("IRelationshipClass::get_IsAttributed");
    AOE_CHECK_OUT(attributed);
    if (!record_->relationship)
        return noRelationship();
    *attributed = record_->relationship->attributed ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The common first step of CreateRelationship and DeleteRelationship. Besides the key it hands
// back the destination's record, which both use to check that the other object is of the right
// class. A null key is passed on for the caller to judge.
HRESULT Table::originKeyOf(IObject* origin, std::shared_ptr<DatasetRecord>& destination, com::Variant& key)
{
    std::shared_ptr<DatasetRecord> originRecord;
    if (HRESULT hr = relationshipEnds(originRecord, destination); FAILED(hr))
        return hr;
    return keyOf(origin, record_->relationship->originPrimaryKey, key, originRecord->id);
}

HRESULT Table::CreateRelationship(IObject* origin, IObject* destination, IRelationship** relationship)
{
    COM_FAULT_POINT("IRelationshipClass::CreateRelationship");
    // The output is optional: a caller that passes null still gets the relationship stored, just
    // no object for it.
    if (relationship)
        *relationship = nullptr;
    std::shared_ptr<DatasetRecord> destinationRecord;
    com::Variant originKey, destinationKey;
    if (HRESULT hr = originKeyOf(origin, destinationRecord, originKey); FAILED(hr))
        return hr;
    // originKeyOf has already refused datasets without a relationship definition, so the pointer
    // is set here. That call has to stay first.
    const RelationshipDef& def = *record_->relationship;
    // A relationship stored under a null key could not be found again, because rowsWhereEqual
    // returns nothing for null.
    if (originKey.vt == VT_NULL || originKey.vt == VT_EMPTY)
        return fail(fdo::E_RELATIONSHIP_INVALID, "The origin object has no primary key value.",
                    IID_IRelationshipClass);
    if (def.attributed) {
        if (HRESULT hr = keyOf(destination, def.destinationPrimaryKey, destinationKey, destinationRecord->id);
            FAILED(hr))
            return hr;
        if (destinationKey.vt == VT_NULL || destinationKey.vt == VT_EMPTY)
            return fail(fdo::E_RELATIONSHIP_INVALID, "The destination object has no primary key value.",
                        IID_IRelationshipClass);
        // No destination object is passed, since the attributed checks compare keys only. The
        // check has to come before the insert, or the new row would count against itself.
        if (HRESULT hr = checkCardinality(def, originKey, destinationKey, nullptr); FAILED(hr))
            return hr;
        // Starting from the defaults gives the relationship's other attributes their initial
        // values; only the two key columns are set below.
        RowValues values;
        initDefaults(values, false);
        int originColumn = record_->findField(def.originForeignKey);
        int destinationColumn = record_->findField(def.destinationForeignKey);
        // The key columns of this table may have another type than the key fields they refer to.
        // An object ID used as primary key, for instance, has to be turned into a value of the
        // foreign key column.
        if (HRESULT hr = coerceValue(record_->fields[static_cast<size_t>(originColumn)], originKey,
                                     values.values[static_cast<size_t>(originColumn)]);
            FAILED(hr))
            return hr;
        if (HRESULT hr = coerceValue(record_->fields[static_cast<size_t>(destinationColumn)], destinationKey,
                                     values.values[static_cast<size_t>(destinationColumn)]);
            FAILED(hr))
            return hr;
        if (HRESULT hr = insertRow(values); FAILED(hr))
            return hr;
        // The insert leaves the new object ID in values.oid, not in the column's slot. It is
        // copied there so that the row object shows its ID, and this must happen before values is
        // moved into makeRow.
        int oidField = record_->oidIndex();
        values.values[static_cast<size_t>(oidField)].vt = VT_I4;
        values.values[static_cast<size_t>(oidField)].lVal = static_cast<LONG>(values.oid);
        // Each column now holds a default, a key or the new ID, so all of them are marked as
        // known.
        values.known.assign(values.known.size(), true);
        com::Ptr<Row> row = makeRow(std::move(values), false);
        // The inserted row doubles as the relationship object, so it is given its two ends here.
        row->setRelationship(origin, destination);
        // Detach hands the row's reference to the caller. Without a receiver, row releases the
        // object and the stored relationship stays.
        if (relationship)
            *relationship = static_cast<IRelationship*>(row.Detach());
        return S_OK;
    }
    // The destination row takes the origin's key.
    if (!destination)
        return fail(E_POINTER, "There is no destination object.", IID_IRelationshipClass);
    com::Ptr<ITable> destinationTable;
    if (HRESULT hr = destination->get_Table(&destinationTable); FAILED(hr))
        return hr;
    // The class is checked here directly because the destination's own key is not needed. The
    // column index below comes from the destination class's record, so on a row of another class
    // it could address a different field.
    auto destinationOfObject = Workspace::recordOf(destinationTable);
    if (!destinationOfObject || destinationOfObject->id != destinationRecord->id)
        return fail(fdo::E_RELATIONSHIP_INVALID, "The destination object is not of the destination class.",
                    IID_IRelationshipClass);
    // Only one-to-one needs a search. In a one-to-many class the single foreign key already limits
    // a destination to one origin: if row 7 holds key 1 and is related to origin 2, its key
    // becomes 2 and the earlier relationship ends.
    if (def.cardinality == esriRelCardinalityOneToOne) {
        com::Ptr<ITable> holder;
        Table* destinations = tableObject(workspace_, destinationRecord, holder);
        if (!destinations)
            return fail(fdo::E_TABLE_NOT_FOUND, "The destination class cannot be opened.",
                        IID_IRelationshipClass);
        // Called on the destination class's Table because the plain check searches its own table.
        // The empty variant stands in for the destination key, which that branch does not read.
        if (HRESULT hr = destinations->checkCardinality(def, originKey, com::Variant(), destination);
            FAILED(hr))
            return hr;
    }
    LONG keyColumn = destinationRecord->findField(def.originForeignKey);
    if (HRESULT hr = destination->put_Value(keyColumn, originKey); FAILED(hr))
        return hr;
    // put_Value changes only the row object in memory; Store writes the new key to the table.
    if (HRESULT hr = destination->Store(); FAILED(hr))
        return hr;
    if (relationship) {
        // A plain relationship has no row of its own, so a separate object is built that ties this
        // class to the two objects.
        auto made = com::make<SimpleRelationship>(
            com::Ptr<IRelationshipClass>(static_cast<IRelationshipClass*>(this)), com::Ptr<IObject>(origin),
            com::Ptr<IObject>(destination));
        *relationship = static_cast<IRelationship*>(made.Detach());
    }
    return S_OK;
}

// Removes each link row between the two objects in an attributed class, or clears the
// destination's foreign key in a plain one. A pair that is not related is no error in either case.
HRESULT Table::DeleteRelationship(IObject* origin, IObject* destination)
{
    COM_FAULT_POINT("IRelationshipClass::DeleteRelationship");
    std::shared_ptr<DatasetRecord> destinationRecord;
    com::Variant originKey, destinationKey;
    if (HRESULT hr = originKeyOf(origin, destinationRecord, originKey); FAILED(hr))
        return hr;
    const RelationshipDef& def = *record_->relationship;
    if (def.attributed) {
        if (HRESULT hr = keyOf(destination, def.destinationPrimaryKey, destinationKey, destinationRecord->id);
            FAILED(hr))
            return hr;
        std::vector<com::Ptr<IRow>> rows;
        // The search narrows by the origin's key alone; the loop below then picks the rows that
        // also hold the destination's key.
        if (HRESULT hr = rowsWhereEqual(*this, def.originForeignKey, originKey, rows); FAILED(hr))
            return hr;
        int destinationColumn = record_->findField(def.destinationForeignKey);
        // A pair may have several link rows in a many-to-many class, so the deletes share one
        // write scope. A failed delete returns before commit is reached.
        Store::WriteScope scope(store());
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
        for (auto& row : rows) {
            com::Variant key;
            row->get_Value(destinationColumn, &key);
            if (compareVariants(key, destinationKey))
                if (HRESULT hr = row->Delete(); FAILED(hr))
                    return hr;
        }
        return scope.commit();
    }
    com::Variant foreignKey;
    if (HRESULT hr = keyOf(destination, def.originForeignKey, foreignKey, destinationRecord->id); FAILED(hr))
        return hr;
    // The key has to match before it is cleared. If the destination holds key 5 and the given
    // origin has key 3, it belongs to another origin and must keep its key.
    if (!compareVariants(foreignKey, originKey))
        return S_OK;  // not related: nothing to delete
    LONG keyColumn = destinationRecord->findField(def.originForeignKey);
    // Setting the key to null ends the relationship, while the destination row itself stays. Store
    // is still needed to write the change.
    if (HRESULT hr = destination->put_Value(keyColumn, com::Variant::null()); FAILED(hr))
        return hr;
    return destination->Store();
}

// Has relatedRows build all relationships of the origin and scans them for the destination, so the
// cost grows with the number of related rows. When nothing matches, or destination is null, the
// result is S_FALSE with a null output.
HRESULT Table::GetRelationship(IObject* origin, IObject* destination, IRelationship** relationship)
{
    COM_FAULT_POINT("IRelationshipClass::GetRelationship");
    AOE_CHECK_OUT(relationship);
    *relationship = nullptr;
    com::Ptr<ISet> set;
    if (HRESULT hr = relatedRows(origin, false, &set); FAILED(hr))
        return hr;
    com::Ptr<IUnknown> item;
    while (set->Next(&item) == S_OK) {
        com::Ptr<IRelationship> candidate(item);
        com::Ptr<IObject> other;
        if (candidate && SUCCEEDED(candidate->get_DestinationObject(&other)) && other) {
            LONG a = 0, b = 0;
            // Object IDs are compared, not pointers, because relatedRows reads the related rows
            // anew and returns other row objects than the caller's.
            if (SUCCEEDED(other->get_OID(&a)) && destination && SUCCEEDED(destination->get_OID(&b)) &&
                a == b) {
                *relationship = candidate.Detach();
                return S_OK;
            }
        }
    }
    return S_FALSE;
}

// Finds the partners of an object from either side of the relationship class. objectsWanted
// selects what goes into the set: the objects on the other side, or one relationship object for
// each pair. It does the work for GetRelationship, GetRelationshipsForObject and
// GetObjectsRelatedToObject.
HRESULT Table::relatedRows(IObject* object, bool objectsWanted, ISet** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    std::shared_ptr<DatasetRecord> originRecord, destinationRecord;
    if (HRESULT hr = relationshipEnds(originRecord, destinationRecord); FAILED(hr))
        return hr;
    const RelationshipDef& def = *record_->relationship;
    if (!object)
        return fail(E_POINTER, "There is no object.", IID_IRelationshipClass);
    com::Ptr<ITable> objectTable;
    if (HRESULT hr = object->get_Table(&objectTable); FAILED(hr))
        return hr;
    auto objectRecord = Workspace::recordOf(objectTable);
    if (!objectRecord || (objectRecord->id != originRecord->id && objectRecord->id != destinationRecord->id))
        return fail(fdo::E_RELATIONSHIP_INVALID, "The object is of neither class of the relationship class.",
                    IID_IRelationshipClass);
    // When a class is related to itself both IDs are equal, and the object is then treated as an
    // origin.
    bool isOrigin = objectRecord->id == originRecord->id;
    auto result = com::make<Set>();
    com::Ptr<IObject> self(object);
    // The holders keep both tables referenced until the method returns; the raw Table pointers
    // below depend on them.
    com::Ptr<ITable> originHolder, destinationHolder;
    Table* originTable = tableObject(workspace_, originRecord, originHolder);
    Table* destinationTable = tableObject(workspace_, destinationRecord, destinationHolder);
    if (!originTable || !destinationTable)
        return fail(fdo::E_TABLE_NOT_FOUND, "A class of the relationship class cannot be opened.",
                    IID_IRelationshipClass);
    // Takes the pair as origin and destination whichever side the search began from, so the
    // relationship objects get their ends the right way round. relationshipRow is null for plain
    // classes.
    auto addPair = [&](com::Ptr<IObject> origin, com::Ptr<IObject> destination, IRow* relationshipRow) {
        if (objectsWanted) {
            result->append(isOrigin ? destination.GetInterfacePtr() : origin.GetInterfacePtr());
            return;
        }
        // In an attributed class the link row itself serves as the relationship object, once it
        // knows its two ends.
        if (relationshipRow) {
            auto* row = dynamic_cast<Row*>(relationshipRow);
            row->setRelationship(origin, destination);
            result->append(static_cast<IRelationship*>(row));
            return;
        }
        auto made = com::make<SimpleRelationship>(
            com::Ptr<IRelationshipClass>(static_cast<IRelationshipClass*>(this)), origin, destination);
        result->append(static_cast<IRelationship*>(made.GetInterfacePtr()));
    };
    com::Variant key;
    if (def.attributed) {
        // The lookup takes two steps. For an origin, its primary key selects link rows by
        // originForeignKey, then each row's destinationForeignKey selects rows of the destination
        // class by destinationPrimaryKey. For a destination, the same steps run with the roles
        // swapped.
        const std::u16string& ownKey = isOrigin ? def.originPrimaryKey : def.destinationPrimaryKey;
        if (HRESULT hr = keyOf(object, ownKey, key, objectRecord->id); FAILED(hr))
            return hr;
        std::vector<com::Ptr<IRow>> links;
        if (HRESULT hr = rowsWhereEqual(*this, isOrigin ? def.originForeignKey : def.destinationForeignKey,
                                        key, links);
            FAILED(hr))
            return hr;
        int otherColumn = record_->findField(isOrigin ? def.destinationForeignKey : def.originForeignKey);
        for (auto& link : links) {
            com::Variant otherKey;
            if (HRESULT hr = link->get_Value(otherColumn, &otherKey); FAILED(hr))
                return hr;
            std::vector<com::Ptr<IRow>> others;
            Table& otherTable = isOrigin ? *destinationTable : *originTable;
            // This runs one query for each link row. A link whose partner no longer exists finds
            // no rows and adds nothing to the set.
            if (HRESULT hr =
                    rowsWhereEqual(otherTable, isOrigin ? def.destinationPrimaryKey : def.originPrimaryKey,
                                   otherKey, others);
                FAILED(hr))
                return hr;
            for (auto& other : others) {
                com::Ptr<IObject> otherObject(other);
                addPair(isOrigin ? self : otherObject, isOrigin ? otherObject : self, link);
            }
        }
    } else if (isOrigin) {
        if (HRESULT hr = keyOf(object, def.originPrimaryKey, key, objectRecord->id); FAILED(hr))
            return hr;
        std::vector<com::Ptr<IRow>> rows;
        // The destinations hold the origin's key, so one search of their class finds all partners.
        if (HRESULT hr = rowsWhereEqual(*destinationTable, def.originForeignKey, key, rows); FAILED(hr))
            return hr;
        for (auto& row : rows)
            addPair(self, com::Ptr<IObject>(row), nullptr);
    } else {
        // Here the object carries the link itself: its foreign key is looked up among the origin
        // class's primary keys. A destination with a null foreign key gets an empty set.
        if (HRESULT hr = keyOf(object, def.originForeignKey, key, objectRecord->id); FAILED(hr))
            return hr;
        std::vector<com::Ptr<IRow>> rows;
        if (HRESULT hr = rowsWhereEqual(*originTable, def.originPrimaryKey, key, rows); FAILED(hr))
            return hr;
        for (auto& row : rows)
            addPair(com::Ptr<IObject>(row), self, nullptr);
    }
    *out = static_cast<ISet*>(result.Detach());
    // An object without relationships gets S_OK and an empty set, so callers have to look into the
    // set to tell; the output stays null only on failure.
    return S_OK;
}

// Accepts an object of either class; the set holds relationship objects, not rows of the other
// class.
HRESULT Table::GetRelationshipsForObject(IObject* object, ISet** relationships)
{
    COM_FAULT_POINT("IRelationshipClass::GetRelationshipsForObject");
    return relatedRows(object, false, relationships);
}

// Uses the same search, but the set holds just the objects on the other side, and no relationship
// objects are built.
HRESULT Table::GetObjectsRelatedToObject(IObject* object, ISet** objects)
{
    COM_FAULT_POINT("IRelationshipClass::GetObjectsRelatedToObject");
    return relatedRows(object, true, objects);
}

}  // namespace aoengine
