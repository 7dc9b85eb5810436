/*
 * Lifts the global ID registration of tables and puts it back later. unregisterGlobalIds adds each
 * table it changes to a list in the writer settings, and restoreGlobalIds walks that list,
 * registers the fields again and empties it. Failed COM calls on the registration path are logged
 * and returned as a status, but a table that lacks a needed interface raises a COM error.
 */
#include "dataset/geodbglobalids.h"

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/fields.h"
#include "arcobjects/table.h"
#include "com/bstr.h"
#include "com/comerror.h"

namespace {

// The interface the table answers, or the COM error a missing one is.
template <class I>
com::Ptr<I> tableInterface(const com::Ptr<ITable>& table)
{
    // The conversion asks the table for the interface. Throwing here lets the callers use the
    // result without testing it.
    com::Ptr<I> result(table);
    if (!result)
        throw com::ComError(E_POINTER);
    return result;
}

uint32_t registrationFailed(IORXLogFile* log, const char* step, const std::string& field,
                            const std::string& tableName, HRESULT hr,
                            const com::Ptr<IGlobalIDRegistration>& registration)
{
    return logNumberedMessage(log, kORXError, kGlobalIdRegistrationFailed, step, field, tableName,
                              int64ToString(hr), getComErrorText(registration, IGlobalIDRegistration::iid));
}

}  // namespace

// Needs both the setting and a workspace of one of the three kinds below; missing settings count
// as not asked for.
bool preservesGlobalIds(const GeodbWriterSettings* settings)
{
    if (!settings || !settings->preserveGlobalId)
        return false;
    switch (workspaceCategory(settings->formatType)) {
    case kWorkspaceEnterprise:
    case kWorkspaceFile:
    case kWorkspaceMobile: return true;
    default: return false;
    }
}

// Both interfaces are fetched before anything is changed, so a table that lacks one is left as it
// was.
uint32_t unregisterGlobalIds(IORXLogFile* log, com::Ptr<ITable> table, const std::string& tableName,
                             GeodbWriterSettings& settings)
{
    const auto globalIds = tableInterface<IClassGlobalIDs>(table);
    VARIANT_BOOL has = VARIANT_FALSE;
    const auto registration = tableInterface<IGlobalIDRegistration>(table);
    if (HRESULT hr = globalIds->get_HasGlobalID(&has); FAILED(hr))
        return registrationFailed(log, "unregister", "", tableName, hr, registration);
    // A table without a global ID is a success and is not put on the list, so restoring does not
    // touch it.
    if (has != VARIANT_TRUE)
        return 0;
    com::Bstr field;
    if (HRESULT hr = globalIds->get_GlobalIDFieldName(field.out()); FAILED(hr))
        return registrationFailed(log, "unregister", "", tableName, hr, registration);
    const std::string name = SuperString(field.get()).stdString();
    if (HRESULT hr = registration->UnregisterGlobalID(field.get()); FAILED(hr))
        return registrationFailed(log, "unregister", name, tableName, hr, registration);
    // Listed only once the registration is really gone. The pointer held in the list keeps the
    // table alive until restoreGlobalIds clears it.
    settings.unregisteredGlobalIds.push_back({com::Ptr<IUnknown>(table), tableName});
    return 0;
}

// Registers the field only if it is now a plain GUID field, so calling this for a table that is
// already registered changes nothing.
uint32_t registerGlobalIds(IORXLogFile* log, com::Ptr<ITable> table, const std::string& tableName)
{
    const auto globalIds = tableInterface<IClassGlobalIDs>(table);
    const auto registration = tableInterface<IGlobalIDRegistration>(table);
    com::Bstr field;
    if (HRESULT hr = globalIds->get_GlobalIDFieldName(field.out()); FAILED(hr))
        return registrationFailed(log, "register", "", tableName, hr, registration);
    if (!field.get() || com::bstrView(field.get()).empty())
        return 0;
    // A field that cannot be found counts as nothing to register, not as a failure.
    LONG index = -1;
    if (FAILED(table->FindField(field.get(), &index)) || index < 0)
        return 0;
    com::Ptr<IFields> fields;
    com::Ptr<IField> found;
    esriFieldType type = esriFieldTypeString;
    // The order matters: each call uses what the one before it delivered, and the first that fails
    // ends the chain.
    if (FAILED(table->get_Fields(&fields)) || !fields || FAILED(fields->get_Field(index, &found)) || !found ||
        FAILED(found->get_Type(&type)) || type != esriFieldTypeGUID)
        return 0;  // registered already, or not a field of this writer's making
    if (HRESULT hr = registration->RegisterGlobalID(field.get()); FAILED(hr))
        return registrationFailed(log, "register", SuperString(field.get()).stdString(), tableName, hr,
                                  registration);
    return 0;
}

uint32_t restoreGlobalIds(IORXLogFile* log, GeodbWriterSettings& settings)
{
    uint32_t status = 0;
    // One failing table does not keep the others from being registered; the status only remembers
    // that at least one failed.
    for (const auto& unregistered : settings.unregisteredGlobalIds)
        if (registerGlobalIds(log, com::Ptr<ITable>(unregistered.table), unregistered.name))
            status = 1;
    // Cleared after failures too, so a second call does not try those tables again, and the
    // references to them are released.
    settings.unregisteredGlobalIds.clear();
    return status;
}
