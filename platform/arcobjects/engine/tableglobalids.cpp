// The global-ID registration of a table: a writer that keeps the global IDs
// of the rows it copies turns the class's global-ID field into a GUID field
// that takes the values given, and registers it again when it is done.  The
// field's name is kept in the catalog while it is unregistered, so that a
// later writer can register it even after one that stopped half-way.
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

namespace aoengine {

namespace {

std::string registrationKey(const DatasetRecord& record)
{
    return unregisteredGlobalIdKey(record.id);
}

// While the field takes the values writers give, the database refuses a
// value given twice, so that no row that could not be registered is stored.
std::string uniqueIndexName(const DatasetRecord& record)
{
    return quoteIdentifier("gdb_unregistered_gid_" + std::to_string(record.id));
}

}  // namespace

std::u16string Table::unregisteredGlobalIdField()
{
    if (record_->unregisteredGlobalId.empty())
        return {};
    const int index = record_->findField(record_->unregisteredGlobalId);
    if (index < 0 || record_->fields[static_cast<size_t>(index)].type != esriFieldTypeGUID)
        return {};
    return record_->fields[static_cast<size_t>(index)].name;
}

HRESULT Table::get_HasGlobalID(VARIANT_BOOL* has)
{
    COM_FAULT_POINT("IClassGlobalIDs::get_HasGlobalID");
    AOE_CHECK_OUT(has);
    *has = VARIANT_FALSE;
    if (HRESULT hr = checkAlive(IClassGlobalIDs::iid); FAILED(hr))
        return hr;
    *has = record_->globalIdIndex() >= 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Table::get_GlobalIDFieldName(BSTR* name)
{
    COM_FAULT_POINT("IClassGlobalIDs::get_GlobalIDFieldName");
    AOE_CHECK_OUT(name);
    *name = nullptr;
    if (HRESULT hr = checkAlive(IClassGlobalIDs::iid); FAILED(hr))
        return hr;
    const int index = record_->globalIdIndex();
    const std::u16string field =
        index >= 0 ? record_->fields[static_cast<size_t>(index)].name : unregisteredGlobalIdField();
    return copyText(field, name);
}

HRESULT Table::UnregisterGlobalID(BSTR fieldName)
{
    COM_FAULT_POINT("IGlobalIDRegistration::UnregisterGlobalID");
    if (HRESULT hr = checkAlive(IGlobalIDRegistration::iid); FAILED(hr))
        return hr;
    if (HRESULT hr = checkFieldsMayChange(); FAILED(hr))
        return hr;
    const int index = record_->findField(view(fieldName));
    if (index < 0 || record_->fields[static_cast<size_t>(index)].type != esriFieldTypeGlobalID)
        return fail(fdo::E_INVALID_FIELD,
                    u"The table " + record_->name + u" has no global-ID field " +
                        std::u16string(view(fieldName)) + u".",
                    IGlobalIDRegistration::iid);
    FieldDef& field = record_->fields[static_cast<size_t>(index)];
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store().catalog().setInfo(registrationKey(*record_), utf8(field.name)); FAILED(hr))
        return hr;
    if (HRESULT hr =
            store().exec("CREATE UNIQUE INDEX " + uniqueIndexName(*record_) + " ON " +
                         quoteIdentifier(record_->sqlTable()) + " (" + quoteIdentifier(field.name) + ")");
        FAILED(hr))
        return hr;
    // The column keeps its NOT NULL: a row written without a value gets one
    // of its own, as under a registered field.
    const FieldDef before = field;
    field.type = esriFieldTypeGUID;
    field.editable = true;
    record_->unregisteredGlobalId = field.name;
    if (HRESULT hr = store().catalog().save(*record_); FAILED(hr)) {
        field = before;
        record_->unregisteredGlobalId.clear();
        return hr;
    }
    return scope.commit();
}

HRESULT Table::RegisterGlobalID(BSTR fieldName)
{
    COM_FAULT_POINT("IGlobalIDRegistration::RegisterGlobalID");
    if (HRESULT hr = checkAlive(IGlobalIDRegistration::iid); FAILED(hr))
        return hr;
    if (HRESULT hr = checkFieldsMayChange(); FAILED(hr))
        return hr;
    if (record_->globalIdIndex() >= 0)
        return fail(fdo::E_INVALID_FIELD, u"The table " + record_->name + u" has a global-ID field already.",
                    IGlobalIDRegistration::iid);
    const int index = record_->findField(view(fieldName));
    if (index < 0 || record_->fields[static_cast<size_t>(index)].type != esriFieldTypeGUID)
        return fail(fdo::E_INVALID_FIELD,
                    u"The table " + record_->name + u" has no GUID field " + std::u16string(view(fieldName)) +
                        u".",
                    IGlobalIDRegistration::iid);
    FieldDef& field = record_->fields[static_cast<size_t>(index)];
    Store::WriteScope scope(store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store().catalog().setInfo(registrationKey(*record_), ""); FAILED(hr))
        return hr;
    if (HRESULT hr = store().exec("DROP INDEX IF EXISTS " + uniqueIndexName(*record_)); FAILED(hr))
        return hr;
    const FieldDef before = field;
    field.type = esriFieldTypeGlobalID;
    field.editable = false;
    field.nullable = false;
    const std::u16string unregistered = std::move(record_->unregisteredGlobalId);
    record_->unregisteredGlobalId.clear();
    if (HRESULT hr = store().catalog().save(*record_); FAILED(hr)) {
        field = before;
        record_->unregisteredGlobalId = unregistered;
        return hr;
    }
    return scope.commit();
}

}  // namespace aoengine
