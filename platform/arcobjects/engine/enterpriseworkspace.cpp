/*
 * Connects to a PostgreSQL geodatabase, or makes one in it, and answers the plain workspace and
 * transaction calls. open settles the requested version, marker or moment before it constructs the
 * object, so a failed lookup yields no workspace. After that, calls take two routes: store_ serves
 * version states and raw SQL, while datasets and transactions are forwarded to an inner workspace
 * obtained through datasets(). What a historical workspace reads is a state number fixed at
 * opening, whereas a version is looked up by name each time.
 */
#include "arcobjects/engine/enterpriseworkspace.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/enterprisefactory.h"
#include "arcobjects/engine/pgstore.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/versionobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/bstr.h"
#include "com/fault.h"

#include <algorithm>

namespace aoengine {

HRESULT EnterpriseWorkspace::open(const EnterpriseConnection& connection, IPropertySet* properties,
                                  IWorkspace** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    std::unique_ptr<PgConnection> pg;
    if (HRESULT hr = PgConnection::open(connection.settings, pg); FAILED(hr))
        return hr;
    // Opening makes nothing: a database becomes a geodatabase only when it
    // is created as one (createGeodatabase).
    bool holds = false;
    // This has to run while pg is still held here, because VersionStore::open takes the connection
    // over below.
    if (HRESULT hr = PgStore::holdsGeodatabase(*pg, holds); FAILED(hr))
        return hr;
    if (!holds)
        return fail(fdo::E_BAD_STORE, "The database " + connection.settings.database +
                                          " holds no geodatabase: it is made one by creating the "
                                          "geodatabase in it, never by a connection.");
    std::unique_ptr<VersionStore> store;
    if (HRESULT hr = VersionStore::open(std::move(pg), store); FAILED(hr))
        return hr;
    // For a version, state stays 0 and is not used, since readState asks the store instead. The
    // two historical cases fill it in and keep the name as it was given.
    std::string name = connection.readPointName;
    int64_t state = 0;
    switch (connection.readPoint) {
    case ReadPointKind::Version: {
        VersionInfo version;
        if (HRESULT hr = store->findVersion(name, version); FAILED(hr))
            return hr;
        // The owner-qualified name replaces the one the caller typed, because name_ is the key for
        // every later state lookup in readState.
        name = version.qualifiedName();
        break;
    }
    case ReadPointKind::HistoricalMarker:
        if (HRESULT hr = store->stateOfMarker(name, state); FAILED(hr))
            return hr;
        break;
    case ReadPointKind::HistoricalMoment:
        if (HRESULT hr = store->stateAtMoment(name, state); FAILED(hr))
            return hr;
        break;
    }
    // What the workspace tells of its connection never holds the password.
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    // The entries are a working list from which a new property set is built, so removing the
    // password and adding the version leave the caller's set as it was.
    if (HRESULT hr = readProperties(properties, entries); FAILED(hr))
        return hr;
    // The match is exact, as is the one for VERSION below, so both rely on keys in upper case.
    std::erase_if(entries, [](const auto& entry) { return entry.first == u"PASSWORD"; });
    // A connection that named no version is told the one it reads (DEFAULT).
    const bool versionNamed = std::any_of(entries.begin(), entries.end(),
                                          [](const auto& entry) { return entry.first == u"VERSION"; });
    // A VERSION entry that is already present keeps the caller's spelling, even though name may
    // now be the qualified form. Marker and moment connections get no such entry. This must come
    // before name is moved into the constructor.
    if (connection.readPoint == ReadPointKind::Version && !versionNamed)
        entries.emplace_back(u"VERSION", com::Variant(std::u16string_view(utf16(name))));
    auto workspace = com::make<EnterpriseWorkspace>(std::shared_ptr<VersionStore>(std::move(store)),
                                                    connection.readPoint, std::move(name), state,
                                                    makePropertySet(entries), connection.settings.database);
    // The constructor takes no settings, so they are set before the pointer is handed out. They
    // come from the connection and not from the property set, whose PASSWORD entry is gone.
    workspace->settings_ = connection.settings;
    *out = static_cast<IWorkspace*>(workspace.Detach());
    return S_OK;
}

HRESULT EnterpriseWorkspace::createGeodatabase(const EnterpriseConnection& connection)
{
    // The version state model first: the catalog's gdb_info, made last,
    // marks a geodatabase whose creation was finished.  Both steps pass over
    // what an earlier, interrupted creation made already.
    std::unique_ptr<PgConnection> pg;
    if (HRESULT hr = PgConnection::open(connection.settings, pg); FAILED(hr))
        return hr;
    std::unique_ptr<VersionStore> versions;
    if (HRESULT hr = VersionStore::create(std::move(pg), versions); FAILED(hr))
        return hr;
    // The first connection went into this store, so dropping it gives that connection up before a
    // second one is opened for the catalog. The moved-from pg is empty and can be filled again.
    versions.reset();
    if (HRESULT hr = PgConnection::open(connection.settings, pg); FAILED(hr))
        return hr;
    // The store is discarded on return and just the status is passed on; a caller who wants a
    // workspace calls open next.
    std::shared_ptr<Store> store;
    return PgStore::open(std::move(pg), connection.settings.database, true, store);
}

EnterpriseWorkspace::EnterpriseWorkspace(std::shared_ptr<VersionStore> store, ReadPointKind kind,
                                         std::string name, int64_t state, com::Ptr<IPropertySet> properties,
                                         std::string database)
    : store_(std::move(store)), kind_(kind), name_(std::move(name)), historicalState_(state),
      properties_(std::move(properties)), database_(std::move(database))
{
}

// If a marker led to state 42 at opening, this returns 42 on every call without asking the server.
// A version at state 42 gives another number as soon as the store reports one for its name.
HRESULT EnterpriseWorkspace::readState(int64_t& state)
{
    if (historical()) {
        state = historicalState_;
        return S_OK;
    }
    return store_->stateOfVersion(name_, state);
}

HRESULT EnterpriseWorkspace::get_ConnectionProperties(IPropertySet** properties)
{
    COM_FAULT_POINT("IWorkspace::get_ConnectionProperties");
    AOE_CHECK_OUT(properties);
    // The set is rebuilt on each call, so a caller who changes the result does not alter
    // properties_.
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    if (HRESULT hr = readProperties(properties_, entries); FAILED(hr))
        return hr;
    *properties = makePropertySet(entries).Detach();
    return S_OK;
}

HRESULT EnterpriseWorkspace::get_WorkspaceFactory(IWorkspaceFactory** factory)
{
    COM_FAULT_POINT("IWorkspace::get_WorkspaceFactory");
    AOE_CHECK_OUT(factory);
    *factory = static_cast<IWorkspaceFactory*>(com::make<EnterpriseWorkspaceFactory>().Detach());
    return S_OK;
}

HRESULT EnterpriseWorkspace::get_Datasets(esriDatasetType type, IEnumDataset** datasets)
{
    COM_FAULT_POINT("IWorkspace::get_Datasets");
    AOE_CHECK_OUT(datasets);
    *datasets = nullptr;
    com::Ptr<IWorkspace> workspace;
    // The parameter named datasets hides the member function, hence the explicit this.
    if (HRESULT hr = this->datasets(workspace); FAILED(hr))
        return hr;
    return workspace->get_Datasets(type, datasets);
}

HRESULT EnterpriseWorkspace::get_DatasetNames(esriDatasetType type, IEnumDatasetName** names)
{
    COM_FAULT_POINT("IWorkspace::get_DatasetNames");
    AOE_CHECK_OUT(names);
    *names = nullptr;
    com::Ptr<IWorkspace> workspace;
    if (HRESULT hr = datasets(workspace); FAILED(hr))
        return hr;
    return workspace->get_DatasetNames(type, names);
}

HRESULT EnterpriseWorkspace::get_PathName(BSTR* path)
{
    COM_FAULT_POINT("IWorkspace::get_PathName");
    AOE_CHECK_OUT(path);
    return textOut("", path);  // a server connection has no path
}

HRESULT EnterpriseWorkspace::get_Type(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspace::get_Type");
    AOE_CHECK_OUT(type);
    *type = esriRemoteDatabaseWorkspace;
    return S_OK;
}

HRESULT EnterpriseWorkspace::IsDirectory(VARIANT_BOOL* isDirectory)
{
    COM_FAULT_POINT("IWorkspace::IsDirectory");
    AOE_CHECK_OUT(isDirectory);
    *isDirectory = VARIANT_FALSE;
    return S_OK;
}

// Answered without asking the server: open hands out a workspace only after it has connected and
// found the geodatabase.
HRESULT EnterpriseWorkspace::Exists(VARIANT_BOOL* exists)
{
    COM_FAULT_POINT("IWorkspace::Exists");
    AOE_CHECK_OUT(exists);
    *exists = VARIANT_TRUE;
    return S_OK;
}

// The statement goes to the version store's connection, while the transaction methods below act on
// the datasets' workspace. No version name or state is passed along with it.
HRESULT EnterpriseWorkspace::ExecuteSQL(BSTR statement)
{
    COM_FAULT_POINT("IWorkspace::ExecuteSQL");
    // The user's own statement is the job: it runs as given, on the server.
    if (HRESULT hr = store_->connection().exec(utf8(view(statement))); FAILED(hr))
        return hr;
    clearError();
    return S_OK;
}

// ITransactions

HRESULT EnterpriseWorkspace::datasetTransactions(com::Ptr<ITransactions>& out)
{
    com::Ptr<IWorkspace> workspace;
    if (HRESULT hr = datasets(workspace); FAILED(hr))
        return hr;
    // The conversion asks the inner workspace for ITransactions, and an empty result becomes
    // E_NOINTERFACE.
    out = com::Ptr<ITransactions>(workspace);
    return out ? S_OK : E_NOINTERFACE;
}

// Serves the three methods without arguments. The member pointer is called on the inner
// workspace's interface, so passing CommitTransaction reaches that object's method and does not
// come back to this class.
HRESULT EnterpriseWorkspace::onDatasetTransactions(HRESULT (ITransactions::*call)())
{
    com::Ptr<ITransactions> transactions;
    if (HRESULT hr = datasetTransactions(transactions); FAILED(hr))
        return hr;
    return (transactions.GetInterfacePtr()->*call)();
}

HRESULT EnterpriseWorkspace::StartTransaction()
{
    COM_FAULT_POINT("ITransactions::StartTransaction");
    // A historical read point is turned away here, before datasets() is called. Commit and abort
    // have no such check and leave the answer to the inner workspace.
    if (historical())
        return refuseHistorical(IID_ITransactions);
    return onDatasetTransactions(&ITransactions::StartTransaction);
}

HRESULT EnterpriseWorkspace::CommitTransaction()
{
    COM_FAULT_POINT("ITransactions::CommitTransaction");
    return onDatasetTransactions(&ITransactions::CommitTransaction);
}

HRESULT EnterpriseWorkspace::AbortTransaction()
{
    COM_FAULT_POINT("ITransactions::AbortTransaction");
    return onDatasetTransactions(&ITransactions::AbortTransaction);
}

// No transaction flag is kept in this class; the inner workspace is asked each time. The out
// parameter keeps this call from going through onDatasetTransactions.
HRESULT EnterpriseWorkspace::InTransaction(VARIANT_BOOL* inTransaction)
{
    COM_FAULT_POINT("ITransactions::InTransaction");
    AOE_CHECK_OUT(inTransaction);
    com::Ptr<ITransactions> transactions;
    if (HRESULT hr = datasetTransactions(transactions); FAILED(hr))
        return hr;
    return transactions->InTransaction(inTransaction);
}

}  // namespace aoengine
