/*
 * Serves one dataset record of a workspace, be it a table, a feature class or a relationship
 * class, through COM interfaces for rows, schema, subtypes and loading. A new row passes from a
 * plan of the columns through checks, shape encoding and binding to an INSERT, and then to the
 * grid index; an update or deletion takes the old shape out of that index first. Schema changes
 * edit the shared record in memory and save it in the catalog inside a write scope. Field objects,
 * default values and SQL texts are kept until the record's generation number moves.
 */
#include "arcobjects/engine/rastercatalog.h"
#include "arcobjects/engine/tableobject.h"

#include "arcobjects/engine/cursorobject.h"
#include "arcobjects/engine/domainobject.h"
#include "arcobjects/engine/networkobjects.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/featuredataset.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/geometry/pointobject.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/rowobject.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"
#include "com/safearray.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include <climits>

namespace aoengine {

namespace {

// Buffered rows go to the database many to a statement: a statement's step
// costs more than the row it adds.  The parameters of one statement stay
// within the least any SQLite build allows.
constexpr size_t kMaxParametersPerInsert = 999;

using Base = com::Object<Table, ITable, IFeatureClass, IDataset, IGeoDataset, ISubtypes, IClassSchemaEdit,
                         IFeatureClassLoad, IMetadata, IRelationshipClass, IVersionedObject, IArchivableClass,
                         IVersionedTable, IClassGlobalIDs, IGlobalIDRegistration, ISupportErrorInfo>;

// Walks its own copy of the subtypes, taken when the enumerator was made, so subtypes added to or
// deleted from the class meanwhile do not disturb a walk in progress.
class EnumSubtype : public com::Object<EnumSubtype, IEnumSubtype, ISupportErrorInfo> {
public:
    explicit EnumSubtype(std::vector<SubtypeDef> subtypes) : subtypes_(std::move(subtypes)) {}
    HRESULT Next(LONG* code, BSTR* name) override
    {
        COM_FAULT_POINT("IEnumSubtype::Next");
        AOE_CHECK_OUT(code);
        AOE_CHECK_OUT(name);
        *name = nullptr;
        // At the end the caller gets S_FALSE and a null name. The position stays where it is, so
        // further calls give the same answer until Reset.
        if (position_ >= subtypes_.size())
            return S_FALSE;
        *code = subtypes_[position_].code;
        return copyText(subtypes_[position_++].name, name);
    }
    HRESULT Reset() override
    {
        COM_FAULT_POINT("IEnumSubtype::Reset");
        position_ = 0;
        return S_OK;
    }

private:
    std::vector<SubtypeDef> subtypes_;
    size_t position_ = 0;
};

// Holds relationship class objects that get_RelationshipClasses has opened before handing the
// enumerator out, so a class that cannot be opened fails that call and not a later Next.
class EnumRelationshipClass
    : public com::Object<EnumRelationshipClass, IEnumRelationshipClass, ISupportErrorInfo> {
public:
    void append(com::Ptr<IRelationshipClass> item) { items_.push_back(std::move(item)); }
    HRESULT Next(IRelationshipClass** item) override
    {
        COM_FAULT_POINT("IEnumRelationshipClass::Next");
        return nextItem(items_, position_, item);
    }
    HRESULT Reset() override
    {
        COM_FAULT_POINT("IEnumRelationshipClass::Reset");
        position_ = 0;
        return S_OK;
    }

private:
    std::vector<com::Ptr<IRelationshipClass>> items_;
    size_t position_ = 0;
};

// The stored name of a domain given to a field: it must be a domain of the
// geodatabase and be for the field's type.  No domain gives an empty name.
HRESULT storedDomainName(const Catalog& catalog, IDomain* domain, esriFieldType type, REFIID iid,
                         std::u16string& name)
{
    // Cleared before anything can return, so that a null domain gives an empty name. putref_Domain
    // takes the empty name as the order to remove a subtype's domain, AlterDomain as the order to
    // leave the field without one.
    name.clear();
    if (!domain)
        return S_OK;
    com::Bstr text;
    if (HRESULT hr = domain->get_Name(text.out()); FAILED(hr))
        return hr;
    auto stored = catalog.findDomain(text.view());
    if (!stored)
        return fail(fdo::E_DOMAIN_NOT_FOUND, u"The domain " + text.str() + u" is not in the geodatabase.",
                    iid);
    // The type compared is that of the catalog's domain of this name, not what the object handed
    // in says of itself, as the stored domain is the one the field will refer to.
    if (stored->fieldType != type)
        return fail(fdo::E_DOMAIN_INVALID, u"The domain " + text.str() + u" is for another field type.", iid);
    name = stored->name;
    return S_OK;
}

// The names come in the order of the record's fields. batchSql writes one parameter for each field
// in that same order and bindRow binds them by position, so the three have to stay in step: a
// field left out here would shift every value after it into the wrong column.
std::string columnList(const DatasetRecord& record)
{
    std::string out;
    for (size_t i = 0; i < record.fields.size(); ++i) {
        if (i)
            out += ", ";
        out += quoteIdentifier(record.fields[i].name);
    }
    return out;
}

// The record must have an object-ID field: oidIndex gives a negative number for none, which the
// cast would turn into a huge position.
std::string oidColumn(const DatasetRecord& record)
{
    return quoteIdentifier(record.fields[static_cast<size_t>(record.oidIndex())].name);
}

bool isIntegerType(esriFieldType type)
{
    return type == esriFieldTypeSmallInteger || type == esriFieldTypeInteger;
}

// Keeps the grid of a class right after its sizes were changed through a
// geometry definition: the index must be built again.
HRESULT applyGridChange(const std::weak_ptr<Store>& weakStore, const std::weak_ptr<DatasetRecord>& weakRecord)
{
    // A geometry definition can be held by a caller longer than its class or store lives, so both
    // are held weakly and looked up only when a change arrives. A record still in memory whose
    // dataset was deleted is caught by the dropped flag.
    auto store = weakStore.lock();
    auto record = weakRecord.lock();
    if (!store || !record || record->dropped)
        return fail(fdo::E_TABLE_NOT_FOUND, "The class of this geometry definition no longer exists.");
    Store::WriteScope scope(*store);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // Only a current index turns stale. Any other state stays as it is, since put_LoadOnlyMode
    // rebuilds whatever is marked stale and would otherwise build an index the class did not have.
    if (record->gridState == DatasetRecord::GridState::Current)
        record->gridState = DatasetRecord::GridState::Stale;
    if (HRESULT hr = store->catalog().save(*record); FAILED(hr))
        return hr;
    return scope.commit();
}

}  // namespace

// workspaceRef_ holds the workspace for as long as the table lives, and that is what keeps the
// plain reference workspace_ valid, in the destructor too.
Table::Table(Workspace& workspace, std::shared_ptr<DatasetRecord> record)
    : workspace_(workspace), workspaceRef_(static_cast<IWorkspace*>(&workspace)), record_(std::move(record))
{
}

// Both steps run while the members still exist: the workspace is released only when workspaceRef_
// goes, after this body has ended, so workspace_ can still be called here.
Table::~Table()
{
    shutDownExtension();
    workspace_.forgetDataset(record_->id);
}

// Tells the extension, if one was created, that the class lets go of it. An object without
// IClassExtension has nothing to be told and is passed over. extension_ itself stays set, so a
// caller that goes on using the table has to clear it, as AlterClassExtensionCLSID does.
void Table::shutDownExtension()
{
    if (!extension_)
        return;
    com::Ptr<IClassExtension> extension;
    if (SUCCEEDED(extension_->QueryInterface(IID_IClassExtension, reinterpret_cast<void**>(&extension))) &&
        extension)
        extension->Shutdown();
}

// The C++ class implements the interfaces of every kind of dataset, so the base class alone would
// hand out all of them. Those that do not fit the record's type are refused first: a plain table
// asked for IFeatureClass answers E_NOINTERFACE, because feature is false for it. Callers can
// therefore tell the kind of a dataset by the interfaces it offers.
HRESULT Table::QueryInterface(REFIID riid, void** out)
{
    bool feature = record_->type == esriDTFeatureClass;
    bool relationship = record_->type == esriDTRelationshipClass;
    bool rows = record_->isTableLike();
    bool refused = ((riid == IID_IFeatureClass || riid == IID_IGeoDataset || riid == IID_IFeatureClassLoad) &&
                    !feature) ||
                   ((riid == IID_ITable || riid == IID_IClass || riid == IID_IObjectClass ||
                     riid == IClassGlobalIDs::iid || riid == IGlobalIDRegistration::iid) &&
                    !rows) ||
                   ((riid == IID_ISubtypes || riid == IID_IClassSchemaEdit) && (relationship || !rows)) ||
                   (riid == IID_IRelationshipClass && !relationship);
    // Only an enterprise geodatabase's tables are versioned; only those
    // registered have differences.
    VersionedTables* versioning = workspace_.versioning();
    const bool versionedObject = riid == IVersionedObject::iid || riid == IArchivableClass::iid;
    if (versionedObject || riid == IVersionedTable::iid) {
        // Asked of every table: a failing query fails as other queries do.
        if (com::detail::anyQueryFaultArmed())
            if (HRESULT hr = com::faultCheck(com::queryFaultName(riid)); hr != S_OK)
                return hr;
        refused = !versioning || !rows || relationship;
        std::optional<VersionedTableLayout> layout;
        // IVersionedObject and IArchivableClass are answered for any table that could be
        // versioned. IVersionedTable also needs a registration that exists, and one that cannot be
        // read counts as none, so the lookup runs for that interface alone.
        if (!refused && !versionedObject)
            refused = FAILED(versioning->registration(*record_, layout)) || !layout;
    }
    if (refused) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    // The network interfaces get the first try. Only E_NOINTERFACE passes the question on to the
    // base class; success and any other failure are the final answer.
    if (HRESULT hr = queryNetworkClass(*this, riid, out); hr != E_NOINTERFACE)
        return hr;
    return Base::QueryInterface(riid, out);
}

// The record is shared and can outlive the stored dataset, so an object still held after a
// deletion learns of it through the dropped flag. The identifier given only names the interface
// the error is reported for.
HRESULT Table::checkAlive(const IID& iid) const
{
    if (record_->dropped)
        return fail(fdo::E_TABLE_NOT_FOUND, u"The dataset " + record_->name + u" no longer exists.", iid);
    return S_OK;
}

// Callers share one fields object until the record's generation moves, after which a new one is
// built and the old one stays with whoever still holds it. The callbacks given to it capture weak
// pointers and not this table, because the fields object can be held after the table is gone.
com::Ptr<IFields> Table::fieldsObject()
{
    if (!fields_ || fieldsGeneration_ != record_->generation) {
        std::weak_ptr<Store> store = workspace_.storePtr();
        std::weak_ptr<DatasetRecord> record = record_;
        Workspace* workspace = &workspace_;
        std::weak_ptr<Store> alive = workspace_.storePtr();
        fields_ = makeFields(
            *record_, [store, record]() { return applyGridChange(store, record); },
            [workspace, alive](std::u16string_view name) -> com::Ptr<IDomain> {
                // The store's weak pointer is tried before the plain workspace pointer is used, so
                // a field asked for its domain after the store has closed gets null.
                return alive.lock() ? workspace->domainObject(name) : nullptr;
            });
        fieldsGeneration_ = record_->generation;
    }
    return fields_;
}

// Writes the record as it now stands in memory. A failure does not undo the caller's change to the
// record, so each caller keeps the old values and puts them back itself; saveAltered does this for
// a single part.
HRESULT Table::saveSchema()
{
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store().catalog().save(*record_); FAILED(hr))
        return hr;
    return scope.commit();
}

// Row values

void Table::makeDefaults(RowValues& row) const
{
    // Three sources are laid over each other, the later one winning: the field's own default, the
    // default subtype's code in the subtype field, and that subtype's defaults. A field with the
    // default 5 for which the default subtype gives 7 starts at 7.
    const auto& fields = record_->fields;
    row.values.assign(fields.size(), com::Variant());
    row.known.assign(fields.size(), false);
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& field = fields[i];
        // The object ID has no default and is not marked known. initDefaults puts the real number
        // in for a row that is to be stored.
        if (field.type == esriFieldTypeOID) {
            row.values[i] = com::Variant::null();
            continue;
        }
        // A field without a default becomes null and stays unknown. The difference matters later,
        // since updateRow writes the known fields and leaves the others as they are stored.
        if (field.defaultValue.vt != VT_EMPTY && field.defaultValue.vt != VT_NULL) {
            row.values[i] = field.defaultValue;
            row.known[i] = true;
        } else {
            row.values[i] = com::Variant::null();
        }
    }
    int subtypeField = record_->subtypeField.empty() ? -1 : record_->findField(record_->subtypeField);
    if (subtypeField >= 0) {
        com::Variant code(static_cast<int32_t>(record_->defaultSubtype));
        com::Variant converted;
        // A code that does not convert to the subtype field's type leaves whatever the field's own
        // default put there; the subtype's other defaults are applied all the same.
        if (SUCCEEDED(coerceValue(fields[static_cast<size_t>(subtypeField)], code, converted))) {
            row.values[static_cast<size_t>(subtypeField)] = std::move(converted);
            row.known[static_cast<size_t>(subtypeField)] = true;
        }
        if (const SubtypeDef* subtype = record_->findSubtype(record_->defaultSubtype)) {
            for (const auto& [name, value] : subtype->defaults) {
                int index = record_->findField(name);
                // Only an empty variant is passed over. A subtype default of null does replace the
                // field's default, which lets a subtype say that the field starts without a value.
                if (index >= 0 && value.vt != VT_EMPTY) {
                    row.values[static_cast<size_t>(index)] = value;
                    row.known[static_cast<size_t>(index)] = true;
                }
            }
        }
    }
}

// The defaults change only with the schema: they are worked out once for it
// and copied into every new row.
HRESULT Table::initDefaults(RowValues& row, bool forBuffer)
{
    if (defaultsGeneration_ != record_->generation) {
        makeDefaults(defaults_);
        defaultsGeneration_ = record_->generation;
    }
    row.values = defaults_.values;
    row.known = defaults_.known;
    if (!forBuffer) {
        const int oid = record_->oidIndex();
        if (oid >= 0) {
            // The type tag can be set in place because the default of this field is a null
            // variant, which owns nothing to free. The cast loses nothing for numbers from the
            // table's own counter, which assignOid keeps within 32 bits.
            row.values[static_cast<size_t>(oid)].vt = VT_I4;
            row.values[static_cast<size_t>(oid)].lVal = static_cast<LONG>(row.oid);
        }
    }
    return S_OK;
}

HRESULT Table::assignOid(int64_t& oid)
{
    // A versioned table's keys come from its sequence, unique across the
    // versions and their writers.
    if (VersionedTables* versioning = workspace_.versioning()) {
        std::optional<VersionedTableLayout> layout;
        if (HRESULT hr = versioning->registration(*record_, layout); FAILED(hr))
            return hr;
        if (layout)
            return versioning->store().nextObjectId(layout->id, oid);
    }
    // Zero means the counter has not been worked out yet. It starts one past the higher of the
    // largest stored key and the highest key the store has issued, so the number of a deleted last
    // row is not given again: with 12 as the largest stored and 15 as the highest issued, the next
    // is 16.
    if (record_->nextOid == 0) {
        Statement statement;
        std::string sql =
            "SELECT max(" + oidColumn(*record_) + ") FROM " + quoteIdentifier(record_->sqlTable());
        if (HRESULT hr = store().prepare(sql, statement); FAILED(hr))
            return hr;
        int64_t highest = statement.step() == StepResult::Row ? statement.columnInt(0) : 0;
        highest = std::max(highest, store().highestIssuedKey(record_->sqlTable()));
        record_->nextOid = highest + 1;
    }
    // This brings sqlTable_ up to date with the record; the call below uses that name, and a table
    // renamed since the last insert would otherwise be asked for by its old one.
    refreshInsertTexts();
    std::optional<int64_t> issued;
    // The store may issue the key itself, told by the second argument which key was last used.
    // When it does, its number counts and nextOid is left alone; when it issues none, nextOid is
    // used and moved on below.
    if (HRESULT hr = store().issueKey(sqlTable_, record_->nextOid - 1, issued); FAILED(hr))
        return hr;
    const int64_t next = issued ? *issued : record_->nextOid;
    // The interfaces hand object IDs out as 32-bit LONG values, so 2147483647 is the last that can
    // be given. The check comes before the counter moves.
    if (next > INT32_MAX)
        return fail(fdo::E_INVALID_VALUE, u"The table " + record_->name + u" has no object IDs left.",
                    IID_ITable);
    oid = next;
    if (!issued)
        ++record_->nextOid;
    return S_OK;
}

// Judges one value before it is stored. Object IDs and global IDs, and a GUID field that is about
// to take a new identifier, pass unseen because the engine fills them in; a missing value there is
// no error.
HRESULT Table::checkPlannedValue(const RowValues& row, size_t i)
{
    const FieldDef& field = record_->fields[i];
    if (field.type == esriFieldTypeOID || field.type == esriFieldTypeGlobalID ||
        takesNewGlobalId(field, row.values[i]))
        return S_OK;
    if (field.type == esriFieldTypeGeometry) {
        // A row carries its shape either as encoded bytes or as a geometry object. Encoded bytes
        // count as a shape when there are any, an object when the variant really holds a pointer.
        // A missing shape is refused only where the field does not allow nulls.
        bool hasShape = row.shapeEncoded ? !row.shapeBlob.empty()
                                         : (row.values[i].vt == VT_UNKNOWN && row.values[i].punkVal);
        if (!hasShape && !field.nullable)
            return fail(fdo::E_NOT_NULLABLE, u"The feature has no shape.", IID_ITable);
        return S_OK;
    }
    // Only nulls and texts have rules to check.
    const VARTYPE vt = row.values[i].vt;
    if (vt != VT_NULL && vt != VT_EMPTY && vt != VT_BSTR)
        return S_OK;
    return checkValue(field, row.values[i]);
}

// Goes over every field of the record, whereas prepareInsert looks only at the fields a plan has
// listed as able to refuse a value.
HRESULT Table::checkRowValues(const RowValues& row)
{
    for (size_t i = 0; i < record_->fields.size(); ++i)
        if (HRESULT hr = checkPlannedValue(row, i); FAILED(hr))
            return hr;
    return S_OK;
}

// Works out once what each field needs, so that the rows of a batch only follow the lists: how
// each column is bound, which fields can refuse a value and which may need a new identifier. The
// lists hold positions in the record's fields, so a plan is of no use once those fields have
// changed.
void Table::planInsert(InsertPlan& plan)
{
    plan.columns.clear();
    plan.checked.clear();
    plan.globalIds.clear();
    plan.shape = record_->shapeIndex();
    plan.keyColumn.clear();
    const std::u16string& unregistered = record_->unregisteredGlobalId;
    for (size_t i = 0; i < record_->fields.size(); ++i) {
        const FieldDef& field = record_->fields[i];
        const bool shape = static_cast<int>(i) == plan.shape;
        // The name stays empty for a class without an object-ID field, and keysCounted takes that
        // as the sign that the store cannot number the rows.
        if (field.type == esriFieldTypeOID)
            plan.keyColumn = utf8(field.name);
        plan.columns.push_back(field.type == esriFieldTypeOID ? InsertPlan::Column::Oid
                               : shape                        ? InsertPlan::Column::Shape
                                                              : InsertPlan::Column::Value);
        // While the class's global-ID field is unregistered it has the plain GUID type and is
        // known only by the name kept in the record. It is listed here as well, since its rows may
        // still need an identifier of their own.
        const bool newGlobalId =
            field.type == esriFieldTypeGlobalID ||
            (field.type == esriFieldTypeGUID && !unregistered.empty() && field.name == unregistered);
        if (newGlobalId)
            plan.globalIds.push_back(i);
        // A rule can refuse only a missing value of a field that needs one,
        // or a text longer than its field.
        if (field.type == esriFieldTypeOID || field.type == esriFieldTypeGlobalID)
            continue;
        // A nullable text field of length 50 is listed, because a text can be too long for it; a
        // nullable number field is not, because nothing given to it here would be refused.
        if (!field.nullable || (field.type == esriFieldTypeString && field.length > 0))
            plan.checked.push_back(i);
    }
}

HRESULT Table::writeShape(RowValues& row, std::vector<uint8_t>& scratch, std::span<const uint8_t>& shape)
{
    return writeShape(record_->shapeIndex(), row, scratch, shape);
}

// Gives the shape's bytes as a view, not a copy: either of the row's own blob or of scratch, so
// both must stay unchanged until the shape has been bound and stored. The view is empty when there
// is no shape field or the row holds no geometry. Bytes already encoded are preferred to the
// geometry object.
HRESULT Table::writeShape(int field, RowValues& row, std::vector<uint8_t>& scratch,
                          std::span<const uint8_t>& shape)
{
    shape = {};
    if (field < 0)
        return S_OK;
    if (row.shapeEncoded) {
        shape = row.shapeBlob;
        return S_OK;
    }
    const VARIANT& value = row.values[static_cast<size_t>(field)];
    if (value.vt != VT_UNKNOWN || !value.punkVal)
        return S_OK;
    com::Ptr<IGeometry> geometry;
    // A variant of this type can hold any COM object, so it has to be asked whether it is a
    // geometry before it is encoded.
    if (FAILED(queryOut(value.punkVal, IID_IGeometry, &geometry)) || !geometry)
        return fail(fdo::E_SHAPE_TYPE_MISMATCH, "The shape is no geometry.", IID_IFeature);
    if (HRESULT hr = encodeShape(geometry, scratch); FAILED(hr))
        return hr;
    shape = scratch;
    return S_OK;
}

// Does all that can be done for a row before a statement is at hand: the checks, which are cheap,
// then the encoding of the shape, then new identifiers. A row refused by a check has cost no
// encoding.
HRESULT Table::prepareInsert(const InsertPlan& plan, RowValues& row, std::vector<uint8_t>& scratch,
                             std::span<const uint8_t>& shape)
{
    for (size_t i : plan.checked)
        if (HRESULT hr = checkPlannedValue(row, i); FAILED(hr))
            return hr;
    if (HRESULT hr = writeShape(plan.shape, row, scratch, shape); FAILED(hr))
        return hr;
    // Identifiers are made last, when nothing here can refuse the row any more, and are written
    // into the row itself, so the caller can read them from it after the insert. A registered
    // field with a value of its own is otherwise left to takesNewGlobalId.
    for (size_t i : plan.globalIds)
        if ((record_->fields[i].type == esriFieldTypeGlobalID &&
             (row.values[i].vt == VT_NULL || row.values[i].vt == VT_EMPTY)) ||
            takesNewGlobalId(record_->fields[i], row.values[i]))
            row.values[i] = com::Variant(std::u16string_view(newGuidText()));
    return S_OK;
}

// Drops the kept texts when they were built for an older state of the record. The table name is
// read at the same moment, so the name and the texts built from it belong to the same generation.
void Table::refreshInsertTexts()
{
    if (insertSqlGeneration_ == record_->generation)
        return;
    insertSql_.clear();
    fullBatchSql_ = {};
    lastBatchSql_ = {};
    sqlTable_ = record_->sqlTable();
    insertSqlGeneration_ = record_->generation;
}

// Keeps one text for single rows, one for full batches and one for the last shorter size asked
// for. With 10 fields a full batch is 99 rows, so 7 rows left over use the last slot, and a later
// request for 8 replaces it. The reference given is to the kept text and can change with the next
// call.
const std::string& Table::insertSql(size_t rows)
{
    refreshInsertTexts();
    if (rows == 1) {
        if (insertSql_.empty())
            insertSql_ = batchSql(1);
        return insertSql_;
    }
    BatchSql& kept = rows == rowsPerInsert() ? fullBatchSql_ : lastBatchSql_;
    if (kept.rows != rows) {
        kept.sql = batchSql(rows);
        kept.rows = rows;
    }
    return kept.sql;
}

// Repeats the same group of parameters for each row: two rows of three fields end in
// VALUES(?,?,?),(?,?,?). The name comes from sqlTable_, which must be current; insertSql refreshes
// it before it calls here.
std::string Table::batchSql(size_t rows) const
{
    std::string values = "(";
    for (size_t i = 0; i < record_->fields.size(); ++i)
        values += i ? ",?" : "?";
    values += ")";
    std::string sql =
        "INSERT INTO " + quoteIdentifier(sqlTable_) + "(" + columnList(*record_) + ") VALUES" + values;
    for (size_t i = 1; i < rows; ++i)
        sql += "," + values;
    return sql;
}

// Binds one row of a statement that may hold many. firstParameter is the number of the row's first
// parameter, counted from 1: with four columns the third row of a batch starts at 9. The shape's
// bytes are not copied, so the caller keeps them in place until the statement is reset or bound
// anew.
HRESULT Table::bindRow(const InsertPlan& plan, Statement& statement, int firstParameter, const RowValues& row,
                       std::span<const uint8_t> shape, bool countedKey)
{
    for (size_t i = 0; i < plan.columns.size(); ++i) {
        const int position = firstParameter + static_cast<int>(i);
        switch (plan.columns[i]) {
        case InsertPlan::Column::Oid:
            // A null key leaves the numbering to the store. keysCounted allows this only when the
            // number the store will give is the one the row already carries, so row.oid stays
            // right without being read back.
            if (countedKey)
                statement.bindNull(position);
            else
                statement.bindInt(position, row.oid);
            break;
        case InsertPlan::Column::Shape:
            // The shape is kept until the statement is reset: each row's
            // encoding is not copied again.
            if (!shape.empty())
                statement.bindHeldBlob(position, shape.data(), shape.size());
            else
                statement.bindNull(position);
            break;
        case InsertPlan::Column::Value: {
            // The values most rows hold are bound here, any other as
            // bindValue binds it.
            const VARIANT& value = row.values[i];
            if (value.vt == VT_I4)
                statement.bindInt(position, value.lVal);
            else if (value.vt == VT_R8)
                statement.bindDouble(position, value.dblVal);
            else if (value.vt == VT_BSTR)
                statement.bindText(position, view(value.bstrVal));
            else if (HRESULT hr = bindValue(statement, position, record_->fields[i], value); FAILED(hr))
                return hr;
            break;
        }
        }
    }
    return S_OK;
}

// The answer is the same for every row, so it is asked once for a batch. There is something to do
// after an insert when the grid index is maintained or when a load is gathering the envelopes of
// its shapes; in neither case need the envelope be worked out.
Table::InsertFollowUp Table::followUp()
{
    GridIndex grid(store(), *record_);
    const bool indexed = grid.maintained();
    return {indexed, indexed || record_->loadedShapes.has_value()};
}

// Runs after the row is stored and enters its envelope where followUp said it is wanted. A row
// without a shape, or with one that has no envelope, is entered nowhere and still counts as a
// success.
HRESULT Table::finishInsert(const InsertFollowUp& follow, const RowValues& row,
                            std::span<const uint8_t> shape)
{
    Envelope envelope;
    if (!follow.wanted || shape.empty() || !envelopeOfShape(shape.data(), shape.size(), envelope))
        return S_OK;
    if (record_->loadedShapes)
        record_->loadedShapes->add(row.oid, envelope);
    return follow.indexed ? GridIndex(store(), *record_).add(row.oid, envelope) : S_OK;
}

// Makes a plan for just this row. insertMany works with one plan for all its rows and calls
// insertOne directly.
HRESULT Table::insertPrepared(RowValues& row)
{
    InsertPlan plan;
    planInsert(plan);
    return insertOne(plan, row);
}

// Stores one row with its own object ID bound, into the table itself or, for a versioned table, at
// the editor's state. It is also what insertMany falls back on when a whole batch fails, so it
// prepares the row again from the start and does not rely on any earlier encoding.
HRESULT Table::insertOne(const InsertPlan& plan, RowValues& row)
{
    std::optional<VersionedTableLayout> versioned;
    VersionEditor* editor = nullptr;
    if (HRESULT hr = versionedTarget(versioned, editor); FAILED(hr))
        return hr;
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> shape;
    if (HRESULT hr = prepareInsert(plan, row, scratch, shape); FAILED(hr))
        return hr;
    Statement statement;
    if (HRESULT hr = store().cached(versioned ? versionedInsertSql(*versioned) : insertSql(1), statement);
        FAILED(hr))
        return hr;
    HRESULT hr = bindRow(plan, statement, 1, row, shape, false);
    // The versioned statement has one parameter more than the record has fields, the state the row
    // belongs to, which comes last: with 6 fields it is number 7.
    if (versioned)
        statement.bindInt(static_cast<int>(record_->fields.size()) + 1, editor->state());
    if (SUCCEEDED(hr) && statement.step() != StepResult::Done)
        hr = statement.failure("The row cannot be stored");
    // The shape bound above points into scratch or into the row, so the statement is reset before
    // they can go away. The text of a failure has already been taken from it by then.
    statement.reset();
    if (FAILED(hr))
        return hr;
    store().noteWrite();
    if (versioned)
        return S_OK;  // the grid indexes the table's own rows only
    return finishInsert(followUp(), row, shape);
}

// A store searches its keys for each row stored with one, to refuse a key
// in use; it gives the rows that come without, in one statement, the ones
// after the highest it ever gave, with no search.  The rows leave their
// object IDs to the store only when these are exactly those.
HRESULT Table::keysCounted(const InsertPlan& plan, std::span<RowValues* const> rows, KeyCount& keys,
                           bool& counted)
{
    counted = false;
    if (plan.keyColumn.empty() || rows.empty())
        return S_OK;
    // The store is asked at the first batch and again after a failed one; in between, storedRows
    // carries the count forward and saves the question.
    if (!keys.known) {
        refreshInsertTexts();
        if (HRESULT hr = store().nextCountedKey(sqlTable_, plan.keyColumn, keys.next); FAILED(hr))
            return hr;
        keys.known = true;
    }
    // Without a next key from the store there is nothing to compare with, and the rows go in with
    // their own object IDs bound.
    if (!keys.next)
        return S_OK;
    // The IDs must run on from the store's next key without a gap and in order. With 101 as the
    // next key, rows 101, 102, 103 can be left to the store; rows 101, 103 cannot, because the
    // second would be stored as 102.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->oid != *keys.next + static_cast<int64_t>(i))
            return S_OK;
    counted = true;
    return S_OK;
}

// The store's count then passes the highest key stored, if it was behind.
void Table::KeyCount::storedRows(std::span<RowValues* const> rows)
{
    if (!next)
        return;
    // The count only moves up. If the next key was 101 and rows 150 and 151 were stored, it
    // becomes 152; rows with lower numbers than the count leave it where it is.
    for (const RowValues* row : rows)
        next = std::max(*next, row->oid + 1);
}

// Divides the parameters a statement may have among the columns. Ten columns give 99 rows, 990
// parameters in all. The inner limit avoids a division by zero and the outer one gives a table
// with more than 999 columns one row to a statement.
size_t rowsPerInsert(size_t columns)
{
    return std::max<size_t>(kMaxParametersPerInsert / std::max<size_t>(columns, 1), 1);
}

size_t Table::rowsPerInsert() const
{
    // The qualified name is needed to reach the free function, which the member of the same name
    // hides.
    return aoengine::rowsPerInsert(record_->fields.size());
}

// Stores rows that already have their object IDs, as many to a statement as fit. A refused row
// does not stop the others: it is counted in refusals, with the code and text of the first
// refusal, and the call still returns S_OK. The caller therefore has to look at refusals; the
// result reports only that the target of the rows could not be found.
HRESULT Table::insertMany(std::span<RowValues> rows, InsertRefusals& refusals)
{
    auto refuse = [&refusals](HRESULT hr) {
        // The text is read at once, while it still belongs to this failure; a later one would put
        // its own in its place.
        if (refusals.count++ == 0) {
            refusals.first = hr;
            refusals.firstText = com::peekErrorDescription();
        }
    };
    // The plan's storage is kept from one batch to the next.
    InsertPlan& plan = insertPlan_;
    planInsert(plan);
    // A versioned table's rows go one by one into the session's state.
    std::optional<VersionedTableLayout> versioned;
    VersionEditor* editor = nullptr;
    if (HRESULT hr = versionedTarget(versioned, editor); FAILED(hr))
        return hr;
    if (versioned) {
        for (RowValues& row : rows)
            if (HRESULT one = insertOne(plan, row); FAILED(one))
                refuse(one);
        return S_OK;
    }
    const InsertFollowUp follow = followUp();
    const size_t perStatement = rowsPerInsert();
    const int columns = static_cast<int>(record_->fields.size());
    // Each row of a statement needs a buffer of its own, because all the encoded shapes must stay
    // in place until the statement has run. The buffers are used again for the next batch.
    std::vector<std::vector<uint8_t>> scratch(perStatement);
    std::vector<std::span<const uint8_t>> shapes(perStatement);
    std::vector<RowValues*> ready;
    ready.reserve(perStatement);
    // Full batches share one kept statement, rewound between them since
    // each binds every parameter again, and reset at the end: it must not
    // point at the rows' shapes (see bindRow) once they are gone.
    Statement kept;
    Statement shorter;
    // Nothing but these statements writes the table between two of them.
    KeyCount keys;
    // With 99 rows to a statement, 250 rows are taken as 99, 99 and 52.
    for (size_t first = 0; first < rows.size(); first += perStatement) {
        const size_t count = std::min(perStatement, rows.size() - first);
        ready.clear();
        for (size_t i = 0; i < count; ++i) {
            RowValues& row = rows[first + i];
            // The slot is chosen by the number of rows accepted so far, not by i. A refused row's
            // slot is used again by the next one, so shapes[k] always belongs to ready[k] in the
            // loops below.
            if (HRESULT hr = prepareInsert(plan, row, scratch[ready.size()], shapes[ready.size()]);
                FAILED(hr)) {
                refuse(hr);
                continue;
            }
            ready.push_back(&row);
        }
        if (ready.empty())
            continue;
        // A shorter batch gets a statement of its own for the rows left:
        // kept too when it ends the rows, as its size comes again when the
        // flushes are of one size; one made for it alone when rows of the
        // batch were refused.
        Statement* statement = &kept;
        HRESULT hr = S_OK;
        if (ready.size() != perStatement) {
            if (shorter)
                shorter.reset();
            hr = ready.size() == count ? store().cached(insertSql(ready.size()), shorter)
                                       : store().prepare(insertSql(ready.size()), shorter);
            statement = &shorter;
        } else if (kept) {
            kept.rewind();
        } else {
            hr = store().cached(insertSql(perStatement), kept);
        }
        bool counted = false;
        if (SUCCEEDED(hr))
            hr = keysCounted(plan, ready, keys, counted);
        for (size_t i = 0; i < ready.size() && SUCCEEDED(hr); ++i)
            hr = bindRow(plan, *statement, 1 + static_cast<int>(i) * columns, *ready[i], shapes[i], counted);
        if (SUCCEEDED(hr) && statement->step() != StepResult::Done)
            hr = statement->failure("The rows cannot be stored");
        if (FAILED(hr)) {
            if (*statement)
                statement->reset();
            // The failed statement stored none of them: each row alone, so
            // that only the refused ones are left out.
            for (RowValues* row : ready)
                if (HRESULT one = insertOne(plan, *row); FAILED(one))
                    refuse(one);
            // The rows just stored one by one have moved the store's count without storedRows
            // hearing of it, so the next batch has to ask for the next key again.
            keys.known = false;
            continue;
        }
        keys.storedRows(ready);
        store().noteWrite();
        for (size_t i = 0; i < ready.size(); ++i)
            if (HRESULT one = finishInsert(follow, *ready[i], shapes[i]); FAILED(one))
                refuse(one);
    }
    if (kept)
        kept.reset();
    if (shorter)
        shorter.reset();
    return S_OK;
}

HRESULT Table::insertRow(RowValues& row)
{
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    if (HRESULT hr = beginVersionedEdit(); FAILED(hr))
        return hr;
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // Zero stands for a row without an object ID yet. A row that brings one keeps it, so a caller
    // can store a row under a number of its choice.
    if (row.oid == 0)
        if (HRESULT hr = assignOid(row.oid); FAILED(hr))
            return hr;
    if (HRESULT hr = insertPrepared(row); FAILED(hr))
        return hr;
    return scope.commit();
}

namespace {

// The stored shape of a row, for taking it out of the spatial index.
HRESULT storedEnvelope(Store& store, const DatasetRecord& record, int64_t oid, Envelope& envelope,
                       bool& found)
{
    // Nothing found is no failure: the class may have no shape field, the row may not exist, its
    // shape may be null, or the shape may have no envelope. The caller learns of all four through
    // found alone.
    found = false;
    int shape = record.shapeIndex();
    if (shape < 0)
        return S_OK;
    Statement statement;
    std::string sql = "SELECT " + quoteIdentifier(record.fields[static_cast<size_t>(shape)].name) + " FROM " +
                      quoteIdentifier(record.sqlTable()) + " WHERE " + oidColumn(record) + " = ?";
    if (HRESULT hr = store.prepare(sql, statement); FAILED(hr))
        return hr;
    statement.bindInt(1, oid);
    if (statement.step() != StepResult::Row || statement.isNull(0))
        return S_OK;
    // The bytes belong to the statement's current row, so the envelope is worked out while the
    // statement is still alive and only numbers leave this function.
    std::span<const uint8_t> bytes = statement.columnBlob(0);
    found = envelopeOfShape(bytes.data(), bytes.size(), envelope);
    return S_OK;
}

// Takes a row's stored shape, if it has one, out of the class's grid index.
HRESULT unindexStoredShape(Store& store, const DatasetRecord& record, GridIndex& grid, int64_t oid)
{
    // Has to run while the old shape is still in the table. The grid is told the old envelope
    // along with the object ID, and after the row has been changed or deleted that envelope can no
    // longer be read.
    Envelope old;
    bool found = false;
    if (HRESULT hr = storedEnvelope(store, record, oid, old, found); FAILED(hr))
        return hr;
    return found ? grid.remove(oid, old) : S_OK;
}

HRESULT rowGone(const DatasetRecord& record, int64_t oid)
{
    return fail(fdo::E_ROW_NOT_FOUND,
                u"The row " + utf16(std::to_string(oid)) + u" of " + record.name + u" no longer exists.",
                IID_IRow);
}

}  // namespace

// The envelopes gathered since a load began describe the shapes as they were added. A changed or
// deleted row can make them wrong, so they are dropped and the extent is found by a scan again.
HRESULT Table::beginRowChange()
{
    if (HRESULT hr = checkAlive(IID_IRow); FAILED(hr))
        return hr;
    record_->loadedShapes.reset();
    return S_OK;
}

// Writes the known fields of a row that is already stored. Checks and the encoding of the shape
// come before the write scope opens. Inside it the order matters: the old shape leaves the grid,
// then the row is overwritten, then the new shape enters the grid. Object IDs and global IDs are
// never written.
HRESULT Table::updateRow(RowValues& row)
{
    if (HRESULT hr = beginRowChange(); FAILED(hr))
        return hr;
    for (size_t i = 0; i < record_->fields.size(); ++i) {
        const FieldDef& field = record_->fields[i];
        // Fields not known keep what is stored, so only those about to be written are checked. The
        // shape is left to writeShape.
        if (row.known[i] && field.type != esriFieldTypeOID && field.type != esriFieldTypeGeometry &&
            field.type != esriFieldTypeGlobalID)
            if (HRESULT hr = checkValue(field, row.values[i]); FAILED(hr))
                return hr;
    }
    int shapeIndex = record_->shapeIndex();
    bool shapeKnown = shapeIndex >= 0 && row.known[static_cast<size_t>(shapeIndex)];
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> shape;
    if (shapeKnown)
        if (HRESULT hr = writeShape(row, scratch, shape); FAILED(hr))
            return hr;
    // A versioned table's row is changed as a row of the session's state.
    std::optional<VersionedTableLayout> versioned;
    VersionEditor* editor = nullptr;
    if (HRESULT hr = versionedTarget(versioned, editor); FAILED(hr))
        return hr;
    // A versioned table's rows are changed in the adds table of its registration, for the id 7
    // gdb_adds_7, where the columns have names made from the field positions; other rows are
    // changed in the class's own table.
    std::string sql =
        "UPDATE " +
        (versioned ? "gdb_adds_" + std::to_string(versioned->id) : quoteIdentifier(record_->sqlTable())) +
        " SET ";
    // Fields are skipped below, so the number of a parameter is not the position of its field.
    // This list keeps the link: with fields 2 and 5 known, field 5 is the second parameter.
    std::vector<size_t> columns;
    for (size_t i = 0; i < record_->fields.size(); ++i) {
        esriFieldType type = record_->fields[i].type;
        if (!row.known[i] || type == esriFieldTypeOID || type == esriFieldTypeGlobalID)
            continue;
        sql += (columns.empty() ? "" : ", ") +
               (versioned ? versionedColumn(i) : quoteIdentifier(record_->fields[i].name)) + " = ?";
        columns.push_back(i);
    }
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    GridIndex grid(store(), *record_);
    const bool indexed = !versioned && grid.maintained();
    // The statement below finds rows of the editor's own state only, so the editor is first asked
    // to have the row there. If it knows no such row, the row is reported as gone.
    if (versioned && !columns.empty()) {
        bool found = false;
        if (HRESULT hr = editor->own(versioned->name, row.oid, found); FAILED(hr))
            return hr;
        if (!found)
            return rowGone(*record_, row.oid);
    }
    if (shapeKnown && indexed)
        if (HRESULT hr = unindexStoredShape(store(), *record_, grid, row.oid); FAILED(hr))
            return hr;
    // A row without a field to write needs no statement, and then nothing is said about whether it
    // still exists.
    if (!columns.empty()) {
        sql += versioned ? " WHERE object_id = ? AND state_id = ?" : " WHERE " + oidColumn(*record_) + " = ?";
        Statement statement;
        if (HRESULT hr = store().cached(sql, statement); FAILED(hr))
            return hr;
        HRESULT hr = S_OK;
        for (size_t k = 0; k < columns.size() && SUCCEEDED(hr); ++k) {
            size_t i = columns[k];
            if (static_cast<int>(i) == shapeIndex) {
                // A known shape without bytes is stored as null, which is how a row loses its
                // shape. It has already been taken out of the grid above and is not entered again.
                if (!shape.empty())
                    statement.bindBlob(static_cast<int>(k) + 1, shape.data(), shape.size());
                else
                    statement.bindNull(static_cast<int>(k) + 1);
            } else {
                hr = bindValue(statement, static_cast<int>(k) + 1, record_->fields[i], row.values[i]);
            }
        }
        // The parameters of the WHERE clause follow those of the SET list: with three columns
        // written, the object ID is number 4 and the state number 5.
        statement.bindInt(static_cast<int>(columns.size()) + 1, row.oid);
        if (versioned)
            statement.bindInt(static_cast<int>(columns.size()) + 2, editor->state());
        if (SUCCEEDED(hr) && statement.step() != StepResult::Done)
            hr = statement.failure("The row cannot be stored");
        // An UPDATE that matches no row succeeds in SQL, so the number of changed rows is the only
        // sign of a missing one. It is read before the reset and only after a success.
        const int64_t changed = SUCCEEDED(hr) ? statement.changes() : 0;
        statement.reset();
        if (FAILED(hr))
            return hr;
        if (changed == 0)
            return rowGone(*record_, row.oid);
    }
    if (shapeKnown && !shape.empty() && indexed) {
        Envelope envelope;
        if (envelopeOfShape(shape.data(), shape.size(), envelope))
            if (HRESULT hr = grid.add(row.oid, envelope); FAILED(hr))
                return hr;
    }
    return scope.commit();
}

// Removes a row together with what depends on it, in one scope. The related rows come first,
// because the key that links them is read from the row itself; the grid entry comes next, because
// its envelope is read from the stored shape; the row goes last.
HRESULT Table::deleteRow(int64_t oid)
{
    if (HRESULT hr = beginRowChange(); FAILED(hr))
        return hr;
    // A deletion reaches related rows and, in a graph, rows its triggers
    // delete: no load keeps its shapes past it.
    store().catalog().forgetLoadedShapes();
    std::optional<VersionedTableLayout> versioned;
    VersionEditor* editor = nullptr;
    if (HRESULT hr = versionedTarget(versioned, editor); FAILED(hr))
        return hr;
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // A versioned table's row is taken away at the session's state.
    if (versioned) {
        if (HRESULT hr = editor->erase(versioned->name, oid); FAILED(hr))
            return hr;
        store().noteWrite();
        return scope.commit();
    }
    // Relationships go with the object: rows of attributed classes are
    // deleted, foreign keys of plain classes cleared (or, for composite
    // classes, the related objects deleted too).
    for (const auto& rel : store().catalog().datasets()) {
        if (rel->type != esriDTRelationshipClass || !rel->relationship)
            continue;
        const RelationshipDef& def = *rel->relationship;
        bool origin = def.originId == record_->id, destination = def.destinationId == record_->id;
        if (!origin && !destination)
            continue;
        // Classes are linked by the value of a key field, which need not be the object ID, so the
        // row's own key is looked up for each relationship class it takes part in.
        const std::u16string& ownKey = origin ? def.originPrimaryKey : def.destinationPrimaryKey;
        int keyIndex = record_->findField(ownKey);
        if (keyIndex < 0)
            continue;
        Statement keyStatement;
        if (HRESULT hr = store().prepare("SELECT " + quoteIdentifier(ownKey) + " FROM " +
                                             quoteIdentifier(record_->sqlTable()) + " WHERE " +
                                             oidColumn(*record_) + " = ?",
                                         keyStatement);
            FAILED(hr))
            return hr;
        keyStatement.bindInt(1, oid);
        // A row without a key value is related to nothing, and a row that does not exist is
        // reported by the DELETE at the end, so both cases simply move on.
        if (keyStatement.step() != StepResult::Row || keyStatement.isNull(0))
            continue;
        Statement change;
        std::string sql;
        // An attributed class keeps a row of its own for each pair, with a key column for either
        // side. The column is chosen by the side the deleted row is on, and only the pair goes;
        // the object on the other side stays.
        if (def.attributed) {
            const std::u16string& key = origin ? def.originForeignKey : def.destinationForeignKey;
            sql =
                "DELETE FROM " + quoteIdentifier(rel->sqlTable()) + " WHERE " + quoteIdentifier(key) + " = ?";
        } else if (origin) {
            auto target = store().catalog().byId(def.destinationId);
            if (!target)
                continue;
            sql = def.composite ? "DELETE FROM " + quoteIdentifier(target->sqlTable()) + " WHERE " +
                                      quoteIdentifier(def.originForeignKey) + " = ?"
                                : "UPDATE " + quoteIdentifier(target->sqlTable()) + " SET " +
                                      quoteIdentifier(def.originForeignKey) + " = NULL WHERE " +
                                      quoteIdentifier(def.originForeignKey) + " = ?";
        } else {
            // In a class that is not attributed the destination row holds the foreign key itself.
            // It disappears with the row, so a deleted destination leaves nothing to tidy up.
            continue;
        }
        if (HRESULT hr = store().prepare(sql, change); FAILED(hr))
            return hr;
        const FieldDef& keyField = record_->fields[static_cast<size_t>(keyIndex)];
        // The key goes from one statement to the other as a value of its own field, so it is bound
        // in the form its type calls for and not as text.
        com::Variant key;
        if (HRESULT hr = readValue(keyStatement, 0, keyField, key); FAILED(hr))
            return hr;
        if (HRESULT hr = bindValue(change, 1, keyField, key); FAILED(hr))
            return hr;
        if (change.step() != StepResult::Done)
            return change.failure("The relationships of the row cannot be removed");
    }
    GridIndex grid(store(), *record_);
    if (grid.maintained())
        if (HRESULT hr = unindexStoredShape(store(), *record_, grid, oid); FAILED(hr))
            return hr;
    Statement statement;
    if (HRESULT hr = store().prepare("DELETE FROM " + quoteIdentifier(record_->sqlTable()) + " WHERE " +
                                         oidColumn(*record_) + " = ?",
                                     statement);
        FAILED(hr))
        return hr;
    statement.bindInt(1, oid);
    if (statement.step() != StepResult::Done)
        return statement.failure("The row cannot be deleted");
    if (statement.changes() == 0)
        return fail(fdo::E_ROW_NOT_FOUND,
                    u"The row " + utf16(std::to_string(oid)) + u" of " + record_->name + u" does not exist.",
                    IID_IRow);
    return scope.commit();
}

// The row gets a com::Ptr to the table beside the plain pointer, and shares the record, so a row
// still held by a caller has its table to turn to when it is stored or deleted.
com::Ptr<Row> Table::makeRow(RowValues values, bool isBuffer)
{
    return com::make<Row>(com::Ptr<ITable>(static_cast<ITable*>(this)), this, record_, std::move(values),
                          isBuffer);
}

// Reads a single row as a list of one through a search cursor, so that it comes about in the same
// way as the rows of GetRows. The caller chooses the error for a row that is not there; a failure
// of the cursor itself is passed on unchanged.
HRESULT Table::readRow(int64_t oid, com::Ptr<Row>& row, HRESULT notFound)
{
    std::vector<int64_t> oids{oid};
    auto cursor = com::make<Cursor>(*this, Cursor::Kind::Search, false);
    if (HRESULT hr = cursor->openRows(oids); FAILED(hr))
        return hr;
    com::Ptr<IRow> found;
    HRESULT hr = cursor->NextRow(&found);
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE || !found)
        return fail(notFound,
                    u"There is no row " + utf16(std::to_string(oid)) + u" in " + record_->name + u".",
                    IID_ITable);
    row = com::Ptr<Row>(dynamic_cast<Row*>(found.GetInterfacePtr()));
    return S_OK;
}

// A row is stored at once with its defaults, so the object handed out already has its object ID
// and exists in the table. A buffer is only made in memory; it takes no object ID and needs no
// write scope.
HRESULT Table::createRowObject(bool isBuffer, com::Ptr<Row>& out)
{
    RowValues values;
    if (!isBuffer) {
        if (HRESULT hr = beginVersionedEdit(); FAILED(hr))
            return hr;
        Store::WriteScope scope(store());
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
        if (HRESULT hr = assignOid(values.oid); FAILED(hr))
            return hr;
        // The object ID must have been assigned before this, as initDefaults copies it from the
        // row into the object-ID field.
        initDefaults(values, false);
        if (HRESULT hr = insertPrepared(values); FAILED(hr))
            return hr;
        if (HRESULT hr = scope.commit(); FAILED(hr))
            return hr;
        // What was stored is known; Store writes what changes after.
        values.known.assign(values.known.size(), false);
    } else {
        initDefaults(values, true);
    }
    out = makeRow(std::move(values), isBuffer);
    return S_OK;
}

// Opens a search or update cursor for the table and the feature class interfaces alike; iid says
// which cursor interface the caller receives. The kind 1 means update, any other number search.
// The result is null unless the whole call succeeds up to the final query.
HRESULT Table::openCursor(IQueryFilter* filter, bool recycling, int kind, void** out, const IID& iid)
{
    *out = nullptr;
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    auto cursor =
        com::make<Cursor>(*this, kind == 1 ? Cursor::Kind::Update : Cursor::Kind::Search, recycling);
    if (HRESULT hr = cursor->openSearch(filter); FAILED(hr))
        return hr;
    return cursor->QueryInterface(iid, out);
}

HRESULT Table::openInsertCursor(bool buffered, void** out, const IID& iid)
{
    *out = nullptr;
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    // The lock is asked for when the cursor is opened, so a caller that cannot have it is told
    // here and not at its first row.
    if (HRESULT hr = store().acquireWriteLock(); FAILED(hr))
        return hr;
    // A versioned table's session edit begins before the rows' write scopes.
    if (HRESULT hr = beginVersionedEdit(); FAILED(hr))
        return hr;
    auto cursor = com::make<Cursor>(*this, Cursor::Kind::Insert, false);
    cursor->setBuffered(buffered);
    return cursor->QueryInterface(iid, out);
}

HRESULT Table::openRowsCursor(const VARIANT& oids, bool recycling, void** out, const IID& iid)
{
    *out = nullptr;
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    // Object IDs arrive as an array of 32-bit or 64-bit integers or of variants, and are brought
    // to one list of 64-bit numbers for the cursor. Anything else, a null array included, is
    // refused.
    std::vector<int64_t> list;
    if (oids.vt == (VT_ARRAY | VT_I4) && oids.parray) {
        // These starting values describe an empty array, so the loop runs zero times if the bounds
        // cannot be read.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(oids.parray, 1, &lower);
        SafeArrayGetUBound(oids.parray, 1, &upper);
        auto* data = static_cast<const LONG*>(oids.parray->pvData);
        // The data pointer stands at the element of the lower bound, whatever that bound is. An
        // array from 1 to 3 is therefore read as data[0] to data[2].
        for (LONG i = 0; i <= upper - lower; ++i)
            list.push_back(data[i]);
    } else if (oids.vt == (VT_ARRAY | VT_I8) && oids.parray) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(oids.parray, 1, &lower);
        SafeArrayGetUBound(oids.parray, 1, &upper);
        auto* data = static_cast<const int64_t*>(oids.parray->pvData);
        list.assign(data, data + (upper - lower + 1));
    } else if (oids.vt == (VT_ARRAY | VT_VARIANT) && oids.parray) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(oids.parray, 1, &lower);
        SafeArrayGetUBound(oids.parray, 1, &upper);
        auto* data = static_cast<const VARIANT*>(oids.parray->pvData);
        for (LONG i = 0; i <= upper - lower; ++i) {
            com::Variant number;
            // Elements may have different types as long as they convert: the text "12" is taken as
            // 12. A single element that does not convert refuses the whole list, before a cursor
            // is made.
            if (FAILED(VariantChangeType(&number, &data[i], 0, VT_I4)))
                return fail(E_INVALIDARG, "An object ID of the list is no number.", IID_ITable);
            list.push_back(number.lVal);
        }
    } else {
        return fail(E_INVALIDARG, "The object IDs are given as an array of VT_I4 or VT_I8.", IID_ITable);
    }
    auto cursor = com::make<Cursor>(*this, Cursor::Kind::Search, recycling);
    if (HRESULT hr = cursor->openRows(std::move(list)); FAILED(hr))
        return hr;
    return cursor->QueryInterface(iid, out);
}

// ITable / IClass

HRESULT Table::get_Fields(IFields** fields)
{
    COM_FAULT_POINT("IClass::get_Fields");
    AOE_CHECK_OUT(fields);
    *fields = fieldsObject().Detach();
    return S_OK;
}

HRESULT Table::get_Indexes(IIndexes** indexes)
{
    COM_FAULT_POINT("IClass::get_Indexes");
    AOE_CHECK_OUT(indexes);
    // The list is built anew from the record at each call, while the fields inside it are those of
    // the shared fields object, so an index shows the same field objects as get_Fields.
    auto list = com::make<Indexes>();
    com::Ptr<IFields> all = fieldsObject();
    for (const IndexDef& def : record_->indexes) {
        auto fields = com::make<Fields>(true);
        for (const auto& name : def.fields) {
            // The position stays negative for a name that is not among the fields; such a member
            // is left out and the index is listed with the others it has.
            LONG index = -1;
            all->FindField(com::Bstr(name).get(), &index);
            com::Ptr<IField> field;
            if (index >= 0 && SUCCEEDED(all->get_Field(index, &field)))
                fields->append(field);
        }
        auto index = com::make<Index>(
            def, com::Ptr<IFields>(static_cast<IFieldsEdit*>(fields.GetInterfacePtr())), true);
        list->append(com::Ptr<IIndex>(static_cast<IIndex*>(index.GetInterfacePtr())), def.name);
    }
    *indexes = static_cast<IIndexes*>(list.Detach());
    return S_OK;
}

// Adds the column to the database, fills it for the rows there are, and only then enters the field
// in the record. Everything that can be judged from the definition alone is refused before the
// write scope opens.
HRESULT Table::AddField(IField* field)
{
    COM_FAULT_POINT("IClass::AddField");
    if (HRESULT hr = checkAlive(IID_IClass); FAILED(hr))
        return hr;
    if (HRESULT hr = checkFieldsMayChange(); FAILED(hr))
        return hr;
    FieldDef def;
    if (HRESULT hr = readFieldDef(field, def); FAILED(hr))
        return hr;
    std::string why;
    // The reason stays empty when the name is valid but already used, and the message below tells
    // the two cases apart by that.
    if (!isValidName(def.name, why) || record_->findField(def.name) >= 0)
        return fail(fdo::E_INVALID_FIELD,
                    u"The field " + def.name + u" cannot be added: " +
                        utf16(why.empty() ? "the name is taken" : why) + u".",
                    IID_IClass);
    if (def.type == esriFieldTypeOID || def.type == esriFieldTypeGeometry || def.type == esriFieldTypeRaster)
        return fail(fdo::E_INVALID_FIELD,
                    "Object-ID, geometry and raster fields are given when a class is created.", IID_IClass);
    if (def.type == esriFieldTypeGlobalID && record_->globalIdIndex() >= 0)
        return fail(fdo::E_INVALID_FIELD, "The class has a global-ID field already.", IID_IClass);
    if (def.type == esriFieldTypeString && def.length <= 0)
        def.length = 255;
    if (def.type == esriFieldTypeGUID || def.type == esriFieldTypeGlobalID) {
        def.length = 38;
        if (def.type == esriFieldTypeGlobalID) {
            def.nullable = false;
            def.editable = false;
        }
    }
    // The default is converted to the field's type once, so the value saved with the field and the
    // value written into the existing rows are the same.
    bool hasDefault = def.defaultValue.vt != VT_EMPTY && def.defaultValue.vt != VT_NULL;
    if (hasDefault) {
        com::Variant converted;
        if (HRESULT hr = coerceValue(def, def.defaultValue, converted); FAILED(hr))
            return hr;
        def.defaultValue = std::move(converted);
    }
    // Existing rows have no value for a new column, so a field without nulls must bring one for
    // them. A global-ID field is exempt, since each row is given an identifier of its own below.
    if (!def.nullable && !hasDefault && def.type != esriFieldTypeGlobalID)
        return fail(fdo::E_INVALID_FIELD,
                    "A field that does not allow nulls needs a default value for the rows "
                    "there are.",
                    IID_IClass);
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    std::string table = quoteIdentifier(record_->sqlTable());
    if (HRESULT hr = store().exec("ALTER TABLE " + table + " ADD COLUMN " + quoteIdentifier(def.name) + " " +
                                  sqlTypeOf(def.type));
        FAILED(hr))
        return hr;
    if (hasDefault || def.type == esriFieldTypeGlobalID) {
        Statement fill;
        if (HRESULT hr =
                store().prepare("UPDATE " + table + " SET " + quoteIdentifier(def.name) + " = ?", fill);
            FAILED(hr))
            return hr;
        if (def.type == esriFieldTypeGlobalID) {
            // Every row there is gets its own identifier.
            Statement each;
            if (HRESULT hr = store().prepare("UPDATE " + table + " SET " + quoteIdentifier(def.name) +
                                                 " = ? WHERE " + oidColumn(*record_) + " = ?",
                                             each);
                FAILED(hr))
                return hr;
            Statement rows;
            if (HRESULT hr = store().prepare("SELECT " + oidColumn(*record_) + " FROM " + table, rows);
                FAILED(hr))
                return hr;
            while (rows.step() == StepResult::Row) {
                // A statement that has run has to be reset before SQLite takes new values for its
                // parameters.
                each.reset();
                each.bindText(1, std::u16string_view(newGuidText()));
                each.bindInt(2, rows.columnInt(0));
                if (each.step() != StepResult::Done)
                    return each.failure("The field cannot be filled");
            }
        } else {
            if (HRESULT hr = bindValue(fill, 1, def, def.defaultValue); FAILED(hr))
                return hr;
            if (fill.step() != StepResult::Done)
                return fill.failure("The field cannot be filled");
        }
    }
    // The field is added at the end, so the positions of the other fields stay as they were, and a
    // failed save can undo the step by removing the last entry.
    record_->fields.push_back(def);
    if (HRESULT hr = store().catalog().save(*record_); FAILED(hr)) {
        record_->fields.pop_back();
        return hr;
    }
    return scope.commit();
}

HRESULT Table::DeleteField(IField* field)
{
    COM_FAULT_POINT("IClass::DeleteField");
    if (HRESULT hr = checkAlive(IID_IClass); FAILED(hr))
        return hr;
    if (HRESULT hr = checkFieldsMayChange(); FAILED(hr))
        return hr;
    if (!field)
        return fail(E_POINTER, "There is no field to delete.", IID_IClass);
    com::Bstr name;
    if (HRESULT hr = field->get_Name(name.out()); FAILED(hr))
        return hr;
    int index = record_->findField(name.view());
    if (index < 0)
        return fail(fdo::E_FIELD_NOT_FOUND, u"There is no field " + name.str() + u".", IID_IClass);
    // The class cannot do without its object ID, shape or subtype field, so these are refused, as
    // is a field that an index still uses: the index has to be deleted first.
    const FieldDef& def = record_->fields[static_cast<size_t>(index)];
    if (def.type == esriFieldTypeOID || def.type == esriFieldTypeGeometry ||
        equalsNoCase(def.name, record_->subtypeField))
        return fail(fdo::E_INVALID_FIELD, u"The field " + def.name + u" cannot be deleted.", IID_IClass);
    for (const IndexDef& indexDef : record_->indexes)
        for (const auto& member : indexDef.fields)
            if (equalsNoCase(member, def.name))
                return fail(fdo::E_INVALID_FIELD,
                            u"The field " + def.name + u" is part of the index " + indexDef.name + u".",
                            IID_IClass);
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store().exec("ALTER TABLE " + quoteIdentifier(record_->sqlTable()) + " DROP COLUMN " +
                                  quoteIdentifier(def.name));
        FAILED(hr))
        return hr;
    // The name is copied because def refers to the entry that the next line erases, and the name
    // is still needed after that.
    std::u16string removed = def.name;
    record_->fields.erase(record_->fields.begin() + index);
    // Subtypes keep their defaults and domains under the upper-case field name. The entries go
    // with the field, or a new field of the same name would inherit them.
    for (SubtypeDef& subtype : record_->subtypes) {
        subtype.defaults.erase(upperCase(removed));
        subtype.domains.erase(upperCase(removed));
    }
    if (HRESULT hr = store().catalog().save(*record_); FAILED(hr))
        return hr;
    return scope.commit();
}

namespace {
// The index names of an SQLite database share one space, so the class's id keeps equal names of
// two classes apart. The index byName of class 12 becomes gdb_index_12_BYNAME. The upper case lets
// DeleteIndex arrive at the same name however the index was spelled.
std::string indexSqlName(const DatasetRecord& record, const std::u16string& name)
{
    return quoteIdentifier("gdb_index_" + std::to_string(record.id) + "_" + utf8(upperCase(name)));
}
}  // namespace

HRESULT Table::AddIndex(IIndex* index)
{
    COM_FAULT_POINT("IClass::AddIndex");
    if (HRESULT hr = checkAlive(IID_IClass); FAILED(hr))
        return hr;
    IndexDef def;
    if (HRESULT hr = readIndexDef(index, def); FAILED(hr))
        return hr;
    std::string why;
    if (!isValidName(def.name, why))
        return fail(E_INVALIDARG, u"'" + def.name + u"' is no valid index name.", IID_IClass);
    if (def.fields.empty())
        return fail(E_INVALIDARG, "An index needs at least one field.", IID_IClass);
    for (const IndexDef& existing : record_->indexes)
        if (equalsNoCase(existing.name, def.name))
            return fail(E_INVALIDARG, u"The class has an index " + def.name + u" already.", IID_IClass);
    // A first pass over the fields makes sure that each one exists and finds out whether a shape
    // is among them, before anything is changed. The column list it builds is used only for an
    // ordinary index.
    bool spatial = false;
    std::string columns;
    for (const auto& name : def.fields) {
        int position = record_->findField(name);
        if (position < 0)
            return fail(fdo::E_FIELD_NOT_FOUND, u"There is no field " + name + u" to index.", IID_IClass);
        if (record_->fields[static_cast<size_t>(position)].type == esriFieldTypeGeometry)
            spatial = true;
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(name);
    }
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // A geometry field makes this a spatial index, which is the class's grid and not an SQL index.
    // It holds the shape field alone, and a class has no more than one.
    if (spatial) {
        if (def.fields.size() != 1)
            return fail(E_INVALIDARG, "A spatial index holds the shape field alone.", IID_IClass);
        for (const IndexDef& existing : record_->indexes)
            for (const auto& member : existing.fields)
                if (equalsNoCase(member, record_->shapeField))
                    return fail(E_INVALIDARG, "The class has a spatial index already.", IID_IClass);
        record_->indexes.push_back(def);
        if (HRESULT hr = GridIndex(store(), *record_).rebuild(); FAILED(hr))
            return hr;
    } else {
        if (HRESULT hr = store().exec(std::string(def.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                                      indexSqlName(*record_, def.name) + " ON " +
                                      quoteIdentifier(record_->sqlTable()) + "(" + columns + ")");
            FAILED(hr))
            return hr;
        record_->indexes.push_back(def);
        if (HRESULT hr = store().catalog().save(*record_); FAILED(hr))
            return hr;
    }
    return scope.commit();
}

HRESULT Table::DeleteIndex(IIndex* index)
{
    COM_FAULT_POINT("IClass::DeleteIndex");
    if (HRESULT hr = checkAlive(IID_IClass); FAILED(hr))
        return hr;
    if (!index)
        return fail(E_POINTER, "There is no index to delete.", IID_IClass);
    com::Bstr name;
    if (HRESULT hr = index->get_Name(name.out()); FAILED(hr))
        return hr;
    for (auto it = record_->indexes.begin(); it != record_->indexes.end(); ++it) {
        if (!equalsNoCase(it->name, name.view()))
            continue;
        // A spatial index is recognised by its only field being the class's shape field. This is
        // worked out now, as the entry is erased before its index is dropped.
        bool spatial = it->fields.size() == 1 && equalsNoCase(it->fields[0], record_->shapeField) &&
                       !record_->shapeField.empty();
        Store::WriteScope scope(store());
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
        // The copy outlives the entry, which is gone after the next line. The iterator is of no
        // use then either, so the loop is left by a return on every path from here.
        std::u16string removed = it->name;
        record_->indexes.erase(it);
        if (spatial) {
            if (HRESULT hr = GridIndex(store(), *record_).drop(); FAILED(hr))
                return hr;
        } else {
            if (HRESULT hr = store().exec("DROP INDEX IF EXISTS " + indexSqlName(*record_, removed));
                FAILED(hr))
                return hr;
            if (HRESULT hr = store().catalog().save(*record_); FAILED(hr))
                return hr;
        }
        return scope.commit();
    }
    return fail(E_INVALIDARG, u"The class has no index " + name.str() + u".", IID_IClass);
}

HRESULT Table::FindField(BSTR name, LONG* index)
{
    COM_FAULT_POINT("IClass::FindField");
    AOE_CHECK_OUT(index);
    *index = record_->findField(view(name));
    return S_OK;
}

HRESULT Table::get_HasOID(VARIANT_BOOL* hasOID)
{
    COM_FAULT_POINT("IClass::get_HasOID");
    AOE_CHECK_OUT(hasOID);
    *hasOID = record_->oidIndex() >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Table::get_OIDFieldName(BSTR* name)
{
    COM_FAULT_POINT("IClass::get_OIDFieldName");
    int index = record_->oidIndex();
    return copyText(index >= 0 ? record_->fields[static_cast<size_t>(index)].name : std::u16string(), name);
}

HRESULT Table::get_CLSID(IUID** clsid)
{
    COM_FAULT_POINT("IClass::get_CLSID");
    AOE_CHECK_OUT(clsid);
    *clsid = makeUid(record_->clsid).Detach();
    return S_OK;
}

HRESULT Table::get_EXTCLSID(IUID** extClsid)
{
    COM_FAULT_POINT("IClass::get_EXTCLSID");
    // A class without an extension answers S_OK with a null identifier, so the caller has to test
    // the pointer and not the result.
    AOE_CHECK_OUT(extClsid);
    *extClsid = record_->extClsid.empty() ? nullptr : makeUid(record_->extClsid).Detach();
    return S_OK;
}

// Creates the extension at the first request and keeps it for the later ones. S_OK with a null
// pointer stands for three cases: no extension is set, its identifier cannot be read as a GUID, or
// it is not registered on this machine. Other failures to create it are passed on.
HRESULT Table::get_Extension(IUnknown** extension)
{
    COM_FAULT_POINT("IClass::get_Extension");
    AOE_CHECK_OUT(extension);
    *extension = nullptr;
    if (record_->extClsid.empty())
        return S_OK;
    if (!extension_) {
        CLSID clsid;
        if (!com::parseGuid(utf8(record_->extClsid), clsid))
            return S_OK;
        com::Ptr<IUnknown> object;
        HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
        if (hr == REGDB_E_CLASSNOTREG)
            return S_OK;  // an extension this process does not have: the class works without it
        if (FAILED(hr))
            return hr;
        com::Ptr<IClassExtension> init;
        if (SUCCEEDED(object->QueryInterface(IID_IClassExtension, reinterpret_cast<void**>(&init))) && init) {
            com::Ptr<IPropertySet> properties = makePropertySet(record_->extProperties);
            if (FAILED(hr = init->Init(static_cast<ITable*>(this), properties)))
                return hr;
        }
        // Kept only once Init has succeeded, so a failed start leaves nothing behind and the next
        // request tries from the beginning.
        extension_ = object;
    }
    *extension = extension_.GetInterfacePtr();
    (*extension)->AddRef();
    return S_OK;
}

HRESULT Table::get_ExtensionProperties(IPropertySet** properties)
{
    COM_FAULT_POINT("IClass::get_ExtensionProperties");
    AOE_CHECK_OUT(properties);
    *properties = makePropertySet(record_->extProperties).Detach();
    return S_OK;
}

namespace {

// A row object as the interface Out; the row interfaces are reached through
// IFeature, the feature buffer directly.
template <class Out>
Out* rowInterface(Row* row)
{
    if constexpr (std::is_base_of_v<Out, IFeature>)
        return static_cast<Out*>(static_cast<IFeature*>(row));
    else
        return static_cast<Out*>(row);
}

}  // namespace

// Serves CreateRow, CreateFeature and both buffer methods; iid is the interface that a deleted
// class is reported for. Detach passes the reference held here on to the caller, who releases it.
template <class Out>
HRESULT Table::handOutNewRow(bool isBuffer, REFIID iid, Out** out)
{
    *out = nullptr;
    if (HRESULT hr = checkAlive(iid); FAILED(hr))
        return hr;
    com::Ptr<Row> created;
    if (HRESULT hr = createRowObject(isBuffer, created); FAILED(hr))
        return hr;
    *out = rowInterface<Out>(created.Detach());
    return S_OK;
}

// The counterpart for rows already stored, shared by GetRow and GetFeature. A row that does not
// exist is an error here, not a null result with success.
template <class Out>
HRESULT Table::handOutStoredRow(LONG oid, REFIID iid, Out** out)
{
    *out = nullptr;
    if (HRESULT hr = checkAlive(iid); FAILED(hr))
        return hr;
    com::Ptr<Row> found;
    if (HRESULT hr = readRow(oid, found, fdo::E_ROW_NOT_FOUND); FAILED(hr))
        return hr;
    *out = rowInterface<Out>(found.Detach());
    return S_OK;
}

HRESULT Table::CreateRow(IRow** row)
{
    COM_FAULT_POINT("ITable::CreateRow");
    AOE_CHECK_OUT(row);
    return handOutNewRow(false, IID_ITable, row);
}

HRESULT Table::GetRow(LONG oid, IRow** row)
{
    COM_FAULT_POINT("ITable::GetRow");
    AOE_CHECK_OUT(row);
    return handOutStoredRow(oid, IID_ITable, row);
}

HRESULT Table::GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor)
{
    COM_FAULT_POINT("ITable::GetRows");
    AOE_CHECK_OUT(cursor);
    return openRowsCursor(oids, recycling != VARIANT_FALSE, reinterpret_cast<void**>(cursor), IID_ICursor);
}

HRESULT Table::CreateRowBuffer(IRowBuffer** buffer)
{
    COM_FAULT_POINT("ITable::CreateRowBuffer");
    AOE_CHECK_OUT(buffer);
    return handOutNewRow(true, IID_ITable, buffer);
}

// Applies a change to each row the filter finds, all inside one write scope. The first row that
// fails ends the walk and its error is returned before the commit is reached. The change gets both
// the cursor and the row, as a deletion goes through the one and an update through the other.
template <class Change>
HRESULT Table::changeSearched(IQueryFilter* filter, bool recycling, Change change)
{
    // A versioned table's session edit begins before the write scope.
    if (HRESULT hr = beginVersionedEdit(); FAILED(hr))
        return hr;
    com::Ptr<ICursor> cursor;
    if (HRESULT hr = openCursor(filter, recycling, 1, reinterpret_cast<void**>(&cursor), IID_ICursor);
        FAILED(hr))
        return hr;
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    com::Ptr<IRow> row;
    HRESULT hr;
    while ((hr = cursor->NextRow(&row)) == S_OK)
        if (HRESULT changed = change(*cursor, row.GetInterfacePtr()); FAILED(changed))
            return changed;
    // The loop ends at S_FALSE, the normal end of the rows, as well as on an error. Only the error
    // keeps the changes from being committed.
    if (FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT Table::UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer)
{
    COM_FAULT_POINT("ITable::UpdateSearchedRows");
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    // Values are taken over by field position, which makes sense only for a buffer with this
    // table's own fields. A buffer of another class, or an object that is not the engine's, is
    // refused.
    Row* source = dynamic_cast<Row*>(buffer);
    if (!source || source->owner() != this)
        return fail(E_INVALIDARG, "The buffer must come from this table.", IID_ITable);
    return changeSearched(filter, false, [&](ICursor&, IRow* row) {
        RowValues& values = dynamic_cast<Row*>(row)->values();
        const RowValues& changes = source->values();
        for (size_t i = 0; i < record_->fields.size(); ++i) {
            esriFieldType type = record_->fields[i].type;
            // Only what was set in the buffer is taken over; the rest of each row stays as it is.
            // Object IDs and global IDs belong to the row and are never taken from a buffer.
            if (!changes.known[i] || type == esriFieldTypeOID || type == esriFieldTypeGlobalID)
                continue;
            values.values[i] = changes.values[i];
            values.known[i] = true;
            // The encoded bytes travel with the value. writeShape prefers them to the geometry
            // object, so a row that kept its own would be written with its old shape again.
            if (static_cast<int>(i) == record_->shapeIndex()) {
                values.shapeEncoded = changes.shapeEncoded;
                values.shapeBlob = changes.shapeBlob;
            }
        }
        return updateRow(values);
    });
}

HRESULT Table::deleteSearched(IQueryFilter* filter)
{
    // The row object is not looked at, only the cursor's place in the rows, so the cursor may use
    // one object for all of them.
    return changeSearched(filter, true, [](ICursor& cursor, IRow*) { return cursor.DeleteRow(); });
}

HRESULT Table::DeleteSearchedRows(IQueryFilter* filter)
{
    COM_FAULT_POINT("ITable::DeleteSearchedRows");
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    return deleteSearched(filter);
}

// Counts by walking a search cursor to its end, so the number agrees with the rows Search gives
// for the same filter. The cost grows with the rows found. The count is written only after the
// last row was read, and stays 0 after an error.
HRESULT Table::countRows(IQueryFilter* filter, LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = 0;
    if (HRESULT hr = checkAlive(IID_ITable); FAILED(hr))
        return hr;
    com::Ptr<ICursor> cursor;
    if (HRESULT hr = openCursor(filter, true, 0, reinterpret_cast<void**>(&cursor), IID_ICursor); FAILED(hr))
        return hr;
    com::Ptr<IRow> row;
    HRESULT hr;
    LONG counted = 0;
    while ((hr = cursor->NextRow(&row)) == S_OK)
        ++counted;
    if (FAILED(hr))
        return hr;
    *count = counted;
    return S_OK;
}

HRESULT Table::RowCount(IQueryFilter* filter, LONG* count)
{
    COM_FAULT_POINT("ITable::RowCount");
    return countRows(filter, count);
}

HRESULT Table::Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor)
{
    COM_FAULT_POINT("ITable::Search");
    AOE_CHECK_OUT(cursor);
    return openCursor(filter, recycling != VARIANT_FALSE, 0, reinterpret_cast<void**>(cursor), IID_ICursor);
}

HRESULT Table::Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor)
{
    COM_FAULT_POINT("ITable::Update");
    AOE_CHECK_OUT(cursor);
    // Taken before the rows are searched, so a caller that cannot write is told so before it has
    // read any.
    if (HRESULT hr = store().acquireWriteLock(); FAILED(hr))
        return hr;
    return openCursor(filter, recycling != VARIANT_FALSE, 1, reinterpret_cast<void**>(cursor), IID_ICursor);
}

HRESULT Table::Insert(VARIANT_BOOL useBuffering, ICursor** cursor)
{
    COM_FAULT_POINT("ITable::Insert");
    AOE_CHECK_OUT(cursor);
    return openInsertCursor(useBuffering != VARIANT_FALSE, reinterpret_cast<void**>(cursor), IID_ICursor);
}

// IObjectClass

HRESULT Table::get_ObjectClassID(LONG* id)
{
    COM_FAULT_POINT("IObjectClass::get_ObjectClassID");
    AOE_CHECK_OUT(id);
    *id = static_cast<LONG>(record_->id);
    return S_OK;
}

HRESULT Table::get_RelationshipClasses(esriRelRole role, IEnumRelationshipClass** classes)
{
    COM_FAULT_POINT("IObjectClass::get_RelationshipClasses");
    AOE_CHECK_OUT(classes);
    *classes = nullptr;
    auto list = com::make<EnumRelationshipClass>();
    for (const auto& rel : store().catalog().datasets()) {
        if (rel->type != esriDTRelationshipClass || !rel->relationship)
            continue;
        bool origin = rel->relationship->originId == record_->id;
        bool destination = rel->relationship->destinationId == record_->id;
        // A class related to itself is origin and destination at once and fits every role. It is
        // still listed once, since each dataset is looked at once.
        bool wanted = (role == esriRelRoleOrigin && origin) ||
                      (role == esriRelRoleDestination && destination) ||
                      (role == esriRelRoleAny && (origin || destination));
        if (!wanted)
            continue;
        com::Ptr<IRelationshipClass> item;
        if (HRESULT hr =
                workspace_.datasetObject(rel, IID_IRelationshipClass, reinterpret_cast<void**>(&item));
            FAILED(hr))
            return hr;
        list->append(item);
    }
    *classes = static_cast<IEnumRelationshipClass*>(list.Detach());
    return S_OK;
}

HRESULT Table::get_AliasName(BSTR* alias)
{
    COM_FAULT_POINT("IObjectClass::get_AliasName");
    // A class without an alias goes by its name, so the caller gets a text to show in either case.
    return copyText(record_->alias.empty() ? record_->name : record_->alias, alias);
}

// IFeatureClass

HRESULT Table::get_ShapeType(LONG* shapeType)
{
    COM_FAULT_POINT("IFeatureClass::get_ShapeType");
    AOE_CHECK_OUT(shapeType);
    // A class without a shape field answers 0 with S_OK. With one, the type comes from the field's
    // geometry definition and not from the shapes stored.
    int shape = record_->shapeIndex();
    *shapeType = shape >= 0 ? record_->fields[static_cast<size_t>(shape)].geometry->geometryType : 0;
    return S_OK;
}

HRESULT Table::get_FeatureType(esriFeatureType* featureType)
{
    COM_FAULT_POINT("IFeatureClass::get_FeatureType");
    AOE_CHECK_OUT(featureType);
    *featureType = record_->featureType;
    return S_OK;
}

HRESULT Table::get_ShapeFieldName(BSTR* name)
{
    COM_FAULT_POINT("IFeatureClass::get_ShapeFieldName");
    return copyText(record_->shapeField, name);
}

HRESULT Table::get_AreaField(IField** field)
{
    COM_FAULT_POINT("IFeatureClass::get_AreaField");
    AOE_CHECK_OUT(field);
    *field = nullptr;  // this engine keeps no derived area field
    return S_OK;
}

HRESULT Table::get_LengthField(IField** field)
{
    COM_FAULT_POINT("IFeatureClass::get_LengthField");
    AOE_CHECK_OUT(field);
    *field = nullptr;  // this engine keeps no derived length field
    return S_OK;
}

HRESULT Table::get_FeatureDataset(IFeatureDataset** dataset)
{
    COM_FAULT_POINT("IFeatureClass::get_FeatureDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    // A parent of 0 marks a class that stands on its own. It answers S_OK with a null dataset, as
    // does one whose parent is not in the catalog.
    if (record_->parent == 0)
        return S_OK;
    auto parent = store().catalog().byId(record_->parent);
    if (!parent)
        return S_OK;
    return workspace_.datasetObject(parent, IID_IFeatureDataset, reinterpret_cast<void**>(dataset));
}

HRESULT Table::get_FeatureClassID(LONG* id)
{
    COM_FAULT_POINT("IFeatureClass::get_FeatureClassID");
    AOE_CHECK_OUT(id);
    *id = static_cast<LONG>(record_->id);
    return S_OK;
}

HRESULT Table::CreateFeature(IFeature** feature)
{
    COM_FAULT_POINT("IFeatureClass::CreateFeature");
    AOE_CHECK_OUT(feature);
    return handOutNewRow(false, IID_IFeatureClass, feature);
}

HRESULT Table::GetFeature(LONG oid, IFeature** feature)
{
    COM_FAULT_POINT("IFeatureClass::GetFeature");
    AOE_CHECK_OUT(feature);
    return handOutStoredRow(oid, IID_IFeatureClass, feature);
}

HRESULT Table::GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor)
{
    COM_FAULT_POINT("IFeatureClass::GetFeatures");
    AOE_CHECK_OUT(cursor);
    return openRowsCursor(oids, recycling != VARIANT_FALSE, reinterpret_cast<void**>(cursor),
                          IID_IFeatureCursor);
}

HRESULT Table::CreateFeatureBuffer(IFeatureBuffer** buffer)
{
    COM_FAULT_POINT("IFeatureClass::CreateFeatureBuffer");
    AOE_CHECK_OUT(buffer);
    return handOutNewRow(true, IID_IFeatureClass, buffer);
}

HRESULT Table::FeatureCount(IQueryFilter* filter, LONG* count)
{
    COM_FAULT_POINT("IFeatureClass::FeatureCount");
    return countRows(filter, count);
}

HRESULT Table::Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor)
{
    COM_FAULT_POINT("IFeatureClass::Search");
    AOE_CHECK_OUT(cursor);
    return openCursor(filter, recycling != VARIANT_FALSE, 0, reinterpret_cast<void**>(cursor),
                      IID_IFeatureCursor);
}

HRESULT Table::Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor)
{
    COM_FAULT_POINT("IFeatureClass::Update");
    AOE_CHECK_OUT(cursor);
    if (HRESULT hr = store().acquireWriteLock(); FAILED(hr))
        return hr;
    return openCursor(filter, recycling != VARIANT_FALSE, 1, reinterpret_cast<void**>(cursor),
                      IID_IFeatureCursor);
}

HRESULT Table::Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor)
{
    COM_FAULT_POINT("IFeatureClass::Insert");
    AOE_CHECK_OUT(cursor);
    return openInsertCursor(useBuffering != VARIANT_FALSE, reinterpret_cast<void**>(cursor),
                            IID_IFeatureCursor);
}

// IDataset

HRESULT Table::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_Name");
    return copyText(record_->name, name);
}

HRESULT Table::get_FullName(IName** name)
{
    COM_FAULT_POINT("IDataset::get_FullName");
    AOE_CHECK_OUT(name);
    *name = static_cast<IName*>(com::make<DatasetName>(workspace_, record_).Detach());
    return S_OK;
}

HRESULT Table::get_BrowseName(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_BrowseName");
    return copyText(record_->name, name);
}

HRESULT Table::put_BrowseName(BSTR)
{
    COM_FAULT_POINT("IDataset::put_BrowseName");
    return fail(E_INVALIDARG, "The browse name of a local dataset is its name.", IID_IDataset);
}

HRESULT Table::get_Type(esriDatasetType* type)
{
    COM_FAULT_POINT("IDataset::get_Type");
    AOE_CHECK_OUT(type);
    *type = shownDatasetType(*record_);
    return S_OK;
}

HRESULT Table::get_Category(BSTR* category)
{
    COM_FAULT_POINT("IDataset::get_Category");
    // The order decides: whether the record is a raster catalog is asked before its type, so that
    // it is named as one whatever its type is.
    const char16_t* text = isRasterCatalog(*record_)                  ? u"Raster Catalog"
                           : record_->type == esriDTFeatureClass      ? u"Feature Class"
                           : record_->type == esriDTRelationshipClass ? u"Relationship Class"
                                                                      : u"Table";
    return copyText(text, category);
}

HRESULT Table::get_Subsets(IEnumDataset** subsets)
{
    COM_FAULT_POINT("IDataset::get_Subsets");
    AOE_CHECK_OUT(subsets);
    *subsets = static_cast<IEnumDataset*>(com::make<EnumDataset>().Detach());
    return S_OK;
}

HRESULT Table::get_Workspace(IWorkspace** workspace)
{
    COM_FAULT_POINT("IDataset::get_Workspace");
    // The member only lends its pointer, so the caller's reference has to be added by hand.
    AOE_CHECK_OUT(workspace);
    *workspace = workspaceRef_.GetInterfacePtr();
    (*workspace)->AddRef();
    return S_OK;
}

HRESULT Table::get_PropertySet(IPropertySet** properties)
{
    COM_FAULT_POINT("IDataset::get_PropertySet");
    AOE_CHECK_OUT(properties);
    *properties = makePropertySet({}).Detach();
    return S_OK;
}

HRESULT Table::CanDelete(VARIANT_BOOL* canDelete)
{
    COM_FAULT_POINT("IDataset::CanDelete");
    AOE_CHECK_OUT(canDelete);
    *canDelete = record_->dropped ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// Takes the class apart from the outside in: relationship classes that refer to it, its rows, its
// grid index table, its catalog record, and last the workspace's knowledge of it. All of it lies
// in one write scope, committed when every step has succeeded.
HRESULT Table::Delete()
{
    COM_FAULT_POINT("IDataset::Delete");
    if (HRESULT hr = checkAlive(IID_IDataset); FAILED(hr))
        return hr;
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // Relationship classes of a deleted class go with it.
    if (record_->type != esriDTRelationshipClass) {
        for (const auto& rel : store().catalog().datasets()) {
            if (rel->type != esriDTRelationshipClass || !rel->relationship)
                continue;
            // What is deleted in this loop is itself a relationship class, for which the
            // surrounding condition is false, so the deletions go no more than one level deep.
            if (rel->relationship->originId != record_->id && rel->relationship->destinationId != record_->id)
                continue;
            com::Ptr<IDataset> dependent;
            if (HRESULT hr =
                    workspace_.datasetObject(rel, IID_IDataset, reinterpret_cast<void**>(&dependent));
                FAILED(hr))
                return hr;
            if (HRESULT hr = dependent->Delete(); FAILED(hr))
                return hr;
        }
    }
    if (record_->isTableLike())
        if (HRESULT hr = store().exec("DROP TABLE IF EXISTS " + quoteIdentifier(record_->sqlTable()));
            FAILED(hr))
            return hr;
    // A class that has no index table is no error here, thanks to IF EXISTS.
    if (HRESULT hr = store().exec("DROP TABLE IF EXISTS " + record_->indexTable()); FAILED(hr))
        return hr;
    if (HRESULT hr = store().catalog().remove(*record_); FAILED(hr))
        return hr;
    if (HRESULT hr = workspace_.datasetRemoved(*record_); FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT Table::CanRename(VARIANT_BOOL* canRename)
{
    COM_FAULT_POINT("IDataset::CanRename");
    AOE_CHECK_OUT(canRename);
    *canRename = record_->dropped ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT Table::Rename(BSTR name)
{
    COM_FAULT_POINT("IDataset::Rename");
    if (HRESULT hr = checkAlive(IID_IDataset); FAILED(hr))
        return hr;
    std::string why;
    if (!isValidName(view(name), why))
        return fail(fdo::E_INVALID_TABLE_NAME, "The name is no valid dataset name: " + why + ".",
                    IID_IDataset);
    auto existing = store().catalog().find(view(name));
    // Finding this very record under the new name is no clash, so a name that still leads to the
    // class itself is let through.
    if (existing && existing != record_)
        return fail(fdo::E_TABLE_ALREADY_EXISTS, "A dataset of that name exists already.", IID_IDataset);
    std::u16string before = record_->name;
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // Runs before the record takes the new name, as the record must still give the name the table
    // has now.
    if (record_->isTableLike())
        if (HRESULT hr = store().exec("ALTER TABLE " + quoteIdentifier(record_->sqlTable()) + " RENAME TO " +
                                      quoteIdentifier(view(name)));
            FAILED(hr))
            return hr;
    record_->name = std::u16string(view(name));
    if (HRESULT hr = store().catalog().save(*record_); FAILED(hr)) {
        record_->name = before;
        return hr;
    }
    // The workspace is told both names, so it can find the class under the old one. If it fails,
    // the record goes back to that name, as after a failed save.
    if (HRESULT hr = workspace_.datasetRenamed(before, record_->name); FAILED(hr)) {
        record_->name = before;
        return hr;
    }
    return scope.commit();
}

// IGeoDataset

HRESULT Table::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGeoDataset::get_SpatialReference");
    AOE_CHECK_OUT(reference);
    int shape = record_->shapeIndex();
    IUnknown* held =
        shape >= 0 ? record_->fields[static_cast<size_t>(shape)].geometry->spatialReference.GetInterfacePtr()
                   : nullptr;
    return queryOut(held, IID_ISpatialReference, reference);
}

HRESULT Table::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IGeoDataset::get_Extent");
    AOE_CHECK_OUT(extent);
    *extent = nullptr;
    if (HRESULT hr = checkAlive(IID_IGeoDataset); FAILED(hr))
        return hr;
    return extentOfShapes(extent);
}

// The envelope of every shape of the class (empty when it has none), in
// the class's spatial reference.
HRESULT Table::extentOfShapes(IEnvelope** extent)
{
    // Finds the extent in the cheapest way there is: a class without a shape field gets an empty
    // envelope, one being loaded may have the extent at hand from the shapes added, and only
    // otherwise are all stored shapes read.
    int shape = record_->shapeIndex();
    com::Ptr<IEnvelope> envelope;
    if (HRESULT hr = CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_ALL, IID_IEnvelope,
                                      reinterpret_cast<void**>(&envelope));
        FAILED(hr))
        return hr;
    if (shape >= 0) {
        std::string column = quoteIdentifier(record_->fields[static_cast<size_t>(shape)].name);
        std::optional<VersionedSource> source;
        if (HRESULT hr = versionedSource(source); FAILED(hr))
            return hr;
        if (source)
            record_->loadedShapes.reset();  // the version's rows are not the table's
        if (record_->loadedShapes)
            return finishExtent(record_->loadedShapes->extent(), envelope, extent);
        Statement scan;
        if (HRESULT hr = store().prepare("SELECT " + column + " FROM " + rowSource(source, "?1") + " WHERE " +
                                             column + " IS NOT NULL",
                                         scan);
            FAILED(hr))
            return hr;
        // The row source uses parameter 1 for the state only when the table is versioned; without
        // a version there is no parameter to bind.
        if (source)
            scan.bindInt(1, source->state);
        Envelope total = Envelope::none();
        StepResult rc;
        while ((rc = scan.step()) == StepResult::Row) {
            Envelope one;
            std::span<const uint8_t> shape = scan.columnBlob(0);
            if (envelopeOfShape(shape.data(), shape.size(), one))
                total.include(one);
        }
        // The loop also ends when a read fails. An extent of only some of the shapes would look
        // like a good one, so anything but the regular end is an error.
        if (rc != StepResult::Done)
            return scan.failure("The shapes cannot be read");
        return finishExtent(total, envelope, extent);
    }
    *extent = envelope.Detach();
    return S_OK;
}

// The envelope object of the class's extent (left empty when no shape
// widened it), in the class's spatial reference.
HRESULT Table::finishExtent(const Envelope& total, com::Ptr<IEnvelope>& envelope, IEnvelope** extent)
{
    // An extent that no shape was added to has its minimum above its maximum, and the envelope
    // object is then left empty. A single point has them equal and passes: 3, 4, 3, 4 is a valid
    // extent.
    if (total.xmin <= total.xmax)
        if (HRESULT hr = envelope->PutCoords(total.xmin, total.ymin, total.xmax, total.ymax); FAILED(hr))
            return hr;
    com::Ptr<ISpatialReference> reference;
    if (SUCCEEDED(get_SpatialReference(&reference)) && reference)
        (void)envelope->putref_SpatialReference(reference);  // an envelope cannot refuse one
    *extent = envelope.Detach();
    return S_OK;
}

// A class loaded from no shapes at all has the extent of the shapes added,
// kept as they are, and, in a store no other process can write while this
// one holds it, each shape's envelope for the grid: the end of a load then
// needs no scan for either.  A class that cannot be asked keeps none and is
// scanned as before.
void Table::startLoadedShapes()
{
    record_->loadedShapes.reset();
    int shape = record_->shapeIndex();
    std::optional<VersionedSource> source;
    if (shape < 0 || FAILED(versionedSource(source)) || source)
        return;
    std::string column = quoteIdentifier(record_->fields[static_cast<size_t>(shape)].name);
    Statement probe;
    if (FAILED(store().prepare("SELECT 1 FROM " + quoteIdentifier(record_->sqlTable()) + " WHERE " + column +
                                   " IS NOT NULL LIMIT 1",
                               probe)))
        return;
    // The query asks for one row with a shape. Being done at once means there is none and the
    // gathering can start; a row means the class had shapes before the load, which would be
    // missing from the extent. A failed query is treated like the latter.
    if (probe.step() != StepResult::Done)
        return;
    const auto& geometry = record_->fields[static_cast<size_t>(shape)].geometry;
    record_->loadedShapes.emplace(store().kind() != StoreKind::Enterprise,
                                  geometry && geometry->geometryType == esriGeometryPoint);
}

namespace {

// The extent of a shape that is not empty; a point's without making an
// envelope object, as every point written is checked.  point is the shape
// when it is one of the engine's points, else null.
bool extentOf(IGeometry* shape, const PointObject* point, esriGeometryType type, Envelope& extent)
{
    if (point) {
        const geom::Vertex& vertex = point->vertex();
        if (vertex.isEmpty())
            return false;
        // A point's extent has no width or height: the point 3, 4 gives 3, 4, 3, 4.
        extent = {vertex.x, vertex.y, vertex.x, vertex.y};
        return true;
    }
    if (type == esriGeometryPoint) {
        com::Ptr<IPoint> foreign(shape);
        double x = 0.0, y = 0.0;
        // A point from elsewhere has no vertex to look at, so its coordinates are asked for. One
        // without a number for x or y counts as empty.
        if (!foreign || FAILED(foreign->QueryCoords(&x, &y)) || std::isnan(x) || std::isnan(y))
            return false;
        extent = {x, y, x, y};
        return true;
    }
    VARIANT_BOOL empty = VARIANT_TRUE;
    com::Ptr<IEnvelope> bounds;
    if (FAILED(shape->get_IsEmpty(&empty)) || empty || FAILED(shape->get_Envelope(&bounds)) || !bounds)
        return false;
    return SUCCEEDED(bounds->QueryCoords(&extent.xmin, &extent.ymin, &extent.xmax, &extent.ymax));
}

}  // namespace

HRESULT Table::checkShape(IGeometry* shape)
{
    return checkShape(shape, record_->shapeIndex());
}

// Tests a shape against the geometry definition of one field, in the order type, Z, M and
// position, and reports the first thing that does not fit. A missing shape passes; whether one is
// needed is for checkPlannedValue to say.
HRESULT Table::checkShape(IGeometry* shape, int index)
{
    if (index < 0 || !shape)
        return S_OK;
    const GeometryDefData& def = *record_->fields[static_cast<size_t>(index)].geometry;
    // The engine's own points, written once per row, are read directly;
    // the class is final, so its type tells one at less cost than a cast.
    const auto* point =
        typeid(*shape) == typeid(PointObject) ? static_cast<const PointObject*>(shape) : nullptr;
    // The starting value is already right for the engine's own points, so only other shapes are
    // asked for their type.
    esriGeometryType type = esriGeometryPoint;
    if (!point)
        if (HRESULT hr = shape->get_GeometryType(&type); FAILED(hr))
            return hr;
    if (type != def.geometryType)
        return fail(fdo::E_SHAPE_TYPE_MISMATCH,
                    u"The shape's geometry type does not fit the feature class " + record_->name + u".",
                    IID_IFeature);
    VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
    if (point) {
        hasZ = point->zAware() ? VARIANT_TRUE : VARIANT_FALSE;
        hasM = point->mAware() ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        // A shape that does not offer one of these interfaces has no such values, and the flag
        // keeps its starting value of false.
        com::Ptr<IZAware> zAware(shape);
        com::Ptr<IMAware> mAware(shape);
        if (zAware)
            zAware->get_ZAware(&hasZ);
        if (mAware)
            mAware->get_MAware(&hasM);
    }
    // A mismatch either way is refused: a class with Z values takes no shape without them, and a
    // class without takes none that has them. The same holds for measures below.
    if ((hasZ != VARIANT_FALSE) != def.hasZ)
        return fail(fdo::E_SHAPE_AWARENESS_MISMATCH,
                    def.hasZ ? u"The feature class has Z values; the shape has none."
                             : u"The shape has Z values; the feature class has none.",
                    IID_IFeature);
    if ((hasM != VARIANT_FALSE) != def.hasM)
        return fail(fdo::E_SHAPE_AWARENESS_MISMATCH,
                    def.hasM ? u"The feature class has measures; the shape has none."
                             : u"The shape has measures; the feature class has none.",
                    IID_IFeature);
    ISpatialReference* reference = shapeReference(def);
    VARIANT_BOOL hasDomain = VARIANT_FALSE;
    // A class without a spatial reference, or with one that has no precision set, has no domain to
    // hold the shape against, and any position is accepted.
    if (reference && SUCCEEDED(reference->HasXYPrecision(&hasDomain)) && hasDomain) {
        double xmin, xmax, ymin, ymax;
        Envelope bounds;
        // The edges belong to the domain: with x from 0 to 100, a shape that ends at 100 passes
        // and one that ends at 100.5 does not. An empty shape has no extent and passes as well.
        if (SUCCEEDED(reference->GetDomain(&xmin, &xmax, &ymin, &ymax)) &&
            extentOf(shape, point, type, bounds) &&
            (bounds.xmin < xmin || bounds.xmax > xmax || bounds.ymin < ymin || bounds.ymax > ymax))
            return fail(fdo::E_SHAPE_OUT_OF_DOMAIN,
                        u"The shape lies outside the spatial reference's domain of " + record_->name + u".",
                        IID_IFeature);
    }
    return S_OK;
}

void Table::assignSpatialReference(IGeometry* shape)
{
    assignSpatialReference(shape, record_->shapeIndex());
}

void Table::assignSpatialReference(IGeometry* shape, int index)
{
    // Without a shape, a shape field or a reference of the class, the shape keeps whatever
    // reference it has.
    if (index < 0 || !shape)
        return;
    if (ISpatialReference* reference = shapeReference(*record_->fields[static_cast<size_t>(index)].geometry))
        (void)shape->putref_SpatialReference(reference);  // a decoded shape takes any reference
}

ISpatialReference* Table::shapeReference(const GeometryDefData& def)
{
    // The definition's reference has to be turned into the interface used here, which is asked of
    // the object. The result is kept together with the pointer it came from and asked for again
    // only when a definition brings another one, as this runs for every shape. The caller gets the
    // pointer without a reference of its own.
    if (!(def.spatialReference == shapeReferenceSource_)) {
        shapeReferenceSource_ = def.spatialReference;
        shapeReference_ = def.spatialReference.GetInterfacePtr();
    }
    return shapeReference_.GetInterfacePtr();
}

// The schema changes of ISubtypes and IClassSchemaEdit

HRESULT Table::namedField(BSTR name, REFIID iid, FieldDef*& field)
{
    // The pointer given back leads into the record's list of fields, so it holds good only as long
    // as no field is added or removed.
    int index = record_->findField(view(name));
    if (index < 0)
        return fail(fdo::E_FIELD_NOT_FOUND, u"There is no field " + std::u16string(view(name)) + u".", iid);
    field = &record_->fields[static_cast<size_t>(index)];
    return S_OK;
}

// The first step of the methods that change a field: it adds to namedField the test that the class
// still exists, which the reading methods do without.
HRESULT Table::fieldToChange(BSTR name, REFIID iid, FieldDef*& field)
{
    if (HRESULT hr = checkAlive(iid); FAILED(hr))
        return hr;
    return namedField(name, iid, field);
}

HRESULT Table::noSubtype(LONG code)
{
    return fail(fdo::E_SUBTYPE_INVALID, u"There is no subtype " + utf16(std::to_string(code)) + u".",
                IID_ISubtypes);
}

HRESULT Table::subtypeToChange(LONG code, SubtypeDef*& subtype)
{
    // Looks through the list itself because the caller means to change the subtype. The pointer is
    // valid until a subtype is added or deleted.
    for (SubtypeDef& candidate : record_->subtypes)
        if (candidate.code == code) {
            subtype = &candidate;
            return S_OK;
        }
    return noSubtype(code);
}

// Puts a new value in place, saves the record, and brings the old value back if that fails, so
// memory and catalog stay in step. The part must belong to this table's record, since the save
// writes the record as a whole. The value is passed as a copy, so it may be built from the part
// itself.
template <class Value>
HRESULT Table::saveAltered(Value& part, Value value)
{
    Value before = std::move(part);
    part = std::move(value);
    HRESULT hr = saveSchema();
    if (FAILED(hr))
        part = std::move(before);
    return hr;
}

// ISubtypes

HRESULT Table::get_HasSubtype(VARIANT_BOOL* hasSubtype)
{
    COM_FAULT_POINT("ISubtypes::get_HasSubtype");
    AOE_CHECK_OUT(hasSubtype);
    *hasSubtype = record_->subtypeField.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT Table::get_DefaultSubtypeCode(LONG* code)
{
    COM_FAULT_POINT("ISubtypes::get_DefaultSubtypeCode");
    AOE_CHECK_OUT(code);
    *code = record_->defaultSubtype;
    return S_OK;
}

HRESULT Table::put_DefaultSubtypeCode(LONG code)
{
    COM_FAULT_POINT("ISubtypes::put_DefaultSubtypeCode");
    if (HRESULT hr = checkAlive(IID_ISubtypes); FAILED(hr))
        return hr;
    if (!record_->findSubtype(code))
        return noSubtype(code);
    return saveAltered(record_->defaultSubtype, code);
}

HRESULT Table::get_DefaultValue(LONG subtypeCode, BSTR fieldName, VARIANT* value)
{
    COM_FAULT_POINT("ISubtypes::get_DefaultValue");
    AOE_CHECK_OUT(value);
    // An out parameter may hold anything on entry, so it is initialised and not cleared, which
    // would try to free what it seems to hold.
    VariantInit(value);
    FieldDef* field = nullptr;
    if (HRESULT hr = namedField(fieldName, IID_ISubtypes, field); FAILED(hr))
        return hr;
    const SubtypeDef* subtype = record_->findSubtype(subtypeCode);
    // An unknown code is refused only where the class has subtypes. A class without any answers
    // every code with the field's own default.
    if (!subtype && !record_->subtypes.empty())
        return noSubtype(subtypeCode);
    if (subtype) {
        // The subtype's entry comes before the field's default, in the same order of preference
        // that makeDefaults follows for new rows.
        auto it = subtype->defaults.find(upperCase(field->name));
        if (it != subtype->defaults.end())
            return VariantCopy(value, &it->second);
    }
    return VariantCopy(value, &field->defaultValue);
}

HRESULT Table::put_DefaultValue(LONG subtypeCode, BSTR fieldName, VARIANT value)
{
    COM_FAULT_POINT("ISubtypes::put_DefaultValue");
    FieldDef* field = nullptr;
    if (HRESULT hr = fieldToChange(fieldName, IID_ISubtypes, field); FAILED(hr))
        return hr;
    if (field->type == esriFieldTypeOID || field->type == esriFieldTypeGeometry ||
        field->type == esriFieldTypeGlobalID)
        return fail(fdo::E_INVALID_FIELD, u"The field " + field->name + u" takes no default value.",
                    IID_ISubtypes);
    com::Variant converted;
    if (HRESULT hr = coerceValue(*field, value, converted); FAILED(hr))
        return hr;
    SubtypeDef* subtype = nullptr;
    if (HRESULT hr = subtypeToChange(subtypeCode, subtype); FAILED(hr))
        return hr;
    // The change is made in a copy of the whole list of defaults, which then replaces the list.
    // That way a failed save can restore it in one step, whether the entry was new or replaced an
    // older one.
    auto defaults = subtype->defaults;
    defaults[upperCase(field->name)] = std::move(converted);
    return saveAltered(subtype->defaults, std::move(defaults));
}

HRESULT Table::get_Domain(LONG subtypeCode, BSTR fieldName, IDomain** domain)
{
    COM_FAULT_POINT("ISubtypes::get_Domain");
    AOE_CHECK_OUT(domain);
    *domain = nullptr;
    FieldDef* field = nullptr;
    if (HRESULT hr = namedField(fieldName, IID_ISubtypes, field); FAILED(hr))
        return hr;
    std::u16string name = field->domain;
    // A domain set for the subtype takes the place of the field's own. A code that no subtype has
    // is no error here, unlike in get_DefaultValue, and gives the field's domain.
    if (const SubtypeDef* subtype = record_->findSubtype(subtypeCode)) {
        auto it = subtype->domains.find(upperCase(field->name));
        if (it != subtype->domains.end())
            name = it->second;
    }
    // No domain is an ordinary answer, told by S_FALSE and a null pointer, so a test for failure
    // alone does not notice it.
    if (name.empty())
        return S_FALSE;
    *domain = workspace_.domainObject(name).Detach();
    return *domain ? S_OK : S_FALSE;
}

HRESULT Table::putref_Domain(LONG subtypeCode, BSTR fieldName, IDomain* domain)
{
    COM_FAULT_POINT("ISubtypes::putref_Domain");
    FieldDef* field = nullptr;
    if (HRESULT hr = fieldToChange(fieldName, IID_ISubtypes, field); FAILED(hr))
        return hr;
    std::u16string name;
    if (HRESULT hr = storedDomainName(store().catalog(), domain, field->type, IID_ISubtypes, name);
        FAILED(hr))
        return hr;
    SubtypeDef* subtype = nullptr;
    if (HRESULT hr = subtypeToChange(subtypeCode, subtype); FAILED(hr))
        return hr;
    auto domains = subtype->domains;
    // Without a domain the subtype's entry is removed and not left empty, because an empty entry
    // would hide the field's own domain in get_Domain.
    if (name.empty())
        domains.erase(upperCase(field->name));
    else
        domains[upperCase(field->name)] = name;
    return saveAltered(subtype->domains, std::move(domains));
}

HRESULT Table::get_SubtypeFieldName(BSTR* name)
{
    COM_FAULT_POINT("ISubtypes::get_SubtypeFieldName");
    return copyText(record_->subtypeField, name);
}

HRESULT Table::put_SubtypeFieldName(BSTR name)
{
    COM_FAULT_POINT("ISubtypes::put_SubtypeFieldName");
    if (HRESULT hr = checkAlive(IID_ISubtypes); FAILED(hr))
        return hr;
    std::u16string field;
    if (!view(name).empty()) {
        FieldDef* named = nullptr;
        if (HRESULT hr = namedField(name, IID_ISubtypes, named); FAILED(hr))
            return hr;
        if (!isIntegerType(named->type))
            return fail(fdo::E_SUBTYPE_INVALID, "A subtype field is a short or long integer field.",
                        IID_ISubtypes);
        // The name is stored as the record spells it, not as the caller wrote it.
        field = named->name;
    }
    // Both values are kept, since an empty name clears the subtypes too: without a field to hold
    // their codes they have no meaning. Naming another field keeps them.
    std::u16string before = record_->subtypeField;
    auto subtypes = record_->subtypes;
    record_->subtypeField = field;
    if (field.empty())
        record_->subtypes.clear();
    HRESULT hr = saveSchema();
    if (FAILED(hr)) {
        record_->subtypeField = before;
        record_->subtypes = subtypes;
    }
    return hr;
}

HRESULT Table::get_SubtypeFieldIndex(LONG* index)
{
    COM_FAULT_POINT("ISubtypes::get_SubtypeFieldIndex");
    AOE_CHECK_OUT(index);
    *index = record_->subtypeField.empty() ? -1 : record_->findField(record_->subtypeField);
    return S_OK;
}

HRESULT Table::get_SubtypeName(LONG subtypeCode, BSTR* name)
{
    COM_FAULT_POINT("ISubtypes::get_SubtypeName");
    AOE_CHECK_OUT(name);
    *name = nullptr;
    const SubtypeDef* subtype = record_->findSubtype(subtypeCode);
    if (!subtype)
        return noSubtype(subtypeCode);
    return copyText(subtype->name, name);
}

HRESULT Table::get_Subtypes(IEnumSubtype** subtypes)
{
    COM_FAULT_POINT("ISubtypes::get_Subtypes");
    AOE_CHECK_OUT(subtypes);
    *subtypes = static_cast<IEnumSubtype*>(com::make<EnumSubtype>(record_->subtypes).Detach());
    return S_OK;
}

HRESULT Table::AddSubtype(LONG subtypeCode, BSTR name)
{
    COM_FAULT_POINT("ISubtypes::AddSubtype");
    if (HRESULT hr = checkAlive(IID_ISubtypes); FAILED(hr))
        return hr;
    if (record_->subtypeField.empty())
        return fail(fdo::E_SUBTYPE_INVALID, "Name the subtype field before adding subtypes.", IID_ISubtypes);
    int index = record_->findField(record_->subtypeField);
    // A short integer field holds -32768 to 32767, so the code 40000 is refused there but accepted
    // when the subtype field is a long integer.
    if (record_->fields[static_cast<size_t>(index)].type == esriFieldTypeSmallInteger &&
        (subtypeCode < -32768 || subtypeCode > 32767))
        return fail(fdo::E_SUBTYPE_INVALID, "The subtype code does not fit the subtype field.",
                    IID_ISubtypes);
    if (view(name).empty())
        return fail(fdo::E_SUBTYPE_INVALID, "A subtype needs a name.", IID_ISubtypes);
    for (const SubtypeDef& subtype : record_->subtypes) {
        if (subtype.code == subtypeCode)
            return fail(fdo::E_SUBTYPE_INVALID,
                        u"There is a subtype " + utf16(std::to_string(subtypeCode)) + u" already.",
                        IID_ISubtypes);
        // Names are compared exactly, so Main and MAIN count as two subtypes, whereas index names
        // are compared without regard to case.
        if (subtype.name == view(name))
            return fail(fdo::E_SUBTYPE_INVALID,
                        u"There is a subtype named " + std::u16string(view(name)) + u" already.",
                        IID_ISubtypes);
    }
    SubtypeDef subtype;
    subtype.code = subtypeCode;
    subtype.name = std::u16string(view(name));
    record_->subtypes.push_back(subtype);
    HRESULT hr = saveSchema();
    if (FAILED(hr))
        record_->subtypes.pop_back();
    return hr;
}

HRESULT Table::DeleteSubtype(LONG subtypeCode)
{
    COM_FAULT_POINT("ISubtypes::DeleteSubtype");
    if (HRESULT hr = checkAlive(IID_ISubtypes); FAILED(hr))
        return hr;
    for (auto it = record_->subtypes.begin(); it != record_->subtypes.end(); ++it) {
        if (it->code != subtypeCode)
            continue;
        SubtypeDef removed = *it;
        // Kept as a number because the erase makes the iterator invalid. If the save fails, the
        // subtype goes back to the same place, so the order that get_Subtypes shows is unchanged.
        size_t position = static_cast<size_t>(it - record_->subtypes.begin());
        record_->subtypes.erase(it);
        HRESULT hr = saveSchema();
        if (FAILED(hr))
            record_->subtypes.insert(record_->subtypes.begin() + static_cast<std::ptrdiff_t>(position),
                                     removed);
        return hr;
    }
    return noSubtype(subtypeCode);
}

// IClassSchemaEdit

HRESULT Table::AlterDefaultValue(BSTR fieldName, VARIANT value)
{
    COM_FAULT_POINT("IClassSchemaEdit::AlterDefaultValue");
    FieldDef* field = nullptr;
    if (HRESULT hr = fieldToChange(fieldName, IID_IClassSchemaEdit, field); FAILED(hr))
        return hr;
    com::Variant converted;
    if (HRESULT hr = coerceValue(*field, value, converted); FAILED(hr))
        return hr;
    // This is the field's own default. A subtype with an entry for the field goes on using that
    // one, both for new rows and in get_DefaultValue.
    return saveAltered(field->defaultValue, std::move(converted));
}

HRESULT Table::AlterDomain(BSTR fieldName, IDomain* domain)
{
    COM_FAULT_POINT("IClassSchemaEdit::AlterDomain");
    FieldDef* field = nullptr;
    if (HRESULT hr = fieldToChange(fieldName, IID_IClassSchemaEdit, field); FAILED(hr))
        return hr;
    std::u16string name;
    if (HRESULT hr = storedDomainName(store().catalog(), domain, field->type, IID_IClassSchemaEdit, name);
        FAILED(hr))
        return hr;
    // A null domain has given an empty name by now, which leaves the field without a domain.
    // Domains set for single subtypes are not touched and still come first.
    return saveAltered(field->domain, std::move(name));
}

HRESULT Table::AlterFieldAliasName(BSTR fieldName, BSTR alias)
{
    COM_FAULT_POINT("IClassSchemaEdit::AlterFieldAliasName");
    FieldDef* field = nullptr;
    if (HRESULT hr = fieldToChange(fieldName, IID_IClassSchemaEdit, field); FAILED(hr))
        return hr;
    return saveAltered(field->alias, std::u16string(view(alias)));
}

HRESULT Table::AlterAliasName(BSTR alias)
{
    COM_FAULT_POINT("IClassSchemaEdit::AlterAliasName");
    if (HRESULT hr = checkAlive(IID_IClassSchemaEdit); FAILED(hr))
        return hr;
    return saveAltered(record_->alias, std::u16string(view(alias)));
}

HRESULT Table::AlterClassExtensionCLSID(IUID* extClsid, IPropertySet* properties)
{
    COM_FAULT_POINT("IClassSchemaEdit::AlterClassExtensionCLSID");
    if (HRESULT hr = checkAlive(IID_IClassSchemaEdit); FAILED(hr))
        return hr;
    std::u16string text = uidText(extClsid);
    // An empty text can mean that no identifier was given or that it was no GUID. Only the second
    // is an error; a null identifier takes the extension away from the class.
    if (extClsid && text.empty())
        return fail(E_INVALIDARG, "The class extension identifier is no GUID.", IID_IClassSchemaEdit);
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    // The properties are read before the record is touched, so a property set that cannot be read
    // changes nothing.
    if (HRESULT hr = readProperties(properties, entries); FAILED(hr))
        return hr;
    auto beforeClsid = record_->extClsid;
    auto beforeProperties = record_->extProperties;
    record_->extClsid = text;
    record_->extProperties = std::move(entries);
    HRESULT hr = saveSchema();
    if (FAILED(hr)) {
        record_->extClsid = beforeClsid;
        record_->extProperties = beforeProperties;
        return hr;
    }
    // The running extension is let go only after the new setting has been saved; a failed save
    // leaves it at work. The next get_Extension then creates the one now set, with its new
    // properties.
    shutDownExtension();
    extension_ = nullptr;
    return S_OK;
}

// IFeatureClassLoad

HRESULT Table::get_LoadOnlyMode(VARIANT_BOOL* loadOnly)
{
    COM_FAULT_POINT("IFeatureClassLoad::get_LoadOnlyMode");
    AOE_CHECK_OUT(loadOnly);
    *loadOnly = record_->loadOnly ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Table::put_LoadOnlyMode(VARIANT_BOOL loadOnly)
{
    COM_FAULT_POINT("IFeatureClassLoad::put_LoadOnlyMode");
    if (HRESULT hr = checkAlive(IID_IFeatureClassLoad); FAILED(hr))
        return hr;
    bool on = loadOnly != VARIANT_FALSE;
    // Setting the mode it already has does nothing. A repeated start must not throw away the
    // envelopes gathered so far, nor a repeated end touch the index.
    if (on == record_->loadOnly)
        return S_OK;
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    GridIndex grid(store(), *record_);
    if (on) {
        // Rows loaded now are not entered; the index is built afterwards.
        if (HRESULT hr = grid.invalidate(); FAILED(hr))
            return hr;
    } else if (record_->gridState == DatasetRecord::GridState::Stale) {
        // An index rebuilt while loading (sizes changed, index added again)
        // is current already; only one left stale is built, once, here.
        if (HRESULT hr = grid.rebuild(); FAILED(hr))
            return hr;
    }
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    // The mode changes only after the commit, so a failure leaves the class in the mode it was in.
    // The gathered envelopes are started or dropped last; at the end of a load they are thus still
    // there while the index is rebuilt.
    record_->loadOnly = on;
    if (on)
        startLoadedShapes();
    else
        record_->loadedShapes.reset();
    return S_OK;
}

// IMetadata

HRESULT Table::get_Metadata(IPropertySet** properties)
{
    COM_FAULT_POINT("IMetadata::get_Metadata");
    return metadataOf(*record_, properties);
}

HRESULT Table::put_Metadata(IPropertySet* properties)
{
    COM_FAULT_POINT("IMetadata::put_Metadata");
    if (HRESULT hr = checkAlive(IID_IMetadata); FAILED(hr))
        return hr;
    return storeMetadata(store(), *record_, properties, IID_IMetadata);
}

}  // namespace aoengine
