// The datasets of an enterprise geodatabase: the engine's own tables,
// feature classes and relationship classes, kept in the connected database
// by the PostgreSQL store and served by the engine's workspace over it.
#include "arcobjects/engine/enterpriseworkspace.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/pgstore.h"
#include "arcobjects/engine/workspace.h"
#include "com/fault.h"

#include <atomic>

namespace aoengine {

// Builds what is missing in two layers and hands out the result. The store and version store sit
// in shared_, which boundWorkspace passes on to the workspaces it makes, so the first of them to
// need datasets opens the connection for the others. datasets_ and versioning_ belong to this read
// point alone. A step that fails returns before its layer is recorded, so a later call tries that
// layer again.
HRESULT EnterpriseWorkspace::datasets(com::Ptr<IWorkspace>& out)
{
    if (!shared_->store) {
        std::unique_ptr<PgConnection> connection;
        if (HRESULT hr = PgConnection::open(settings_, connection); FAILED(hr))
            return hr;
        // The reference is taken before the pointer is moved into PgStore::open, because
        // VersionStore::attach below needs the same connection and the local pointer is empty by
        // then. It relies on the connection object living on in the store.
        PgConnection& pg = *connection;
        std::shared_ptr<Store> store;
        if (HRESULT hr = PgStore::open(std::move(connection), database_, false, store); FAILED(hr))
            return hr;
        std::unique_ptr<VersionStore> versions;
        if (HRESULT hr = VersionStore::attach(pg, store, versions); FAILED(hr))
            return hr;
        // Both members are set only after the connection, the store and the version store have all
        // succeeded. The test at the top looks at the store alone, so a store recorded without its
        // versions would be taken for a finished layer.
        shared_->store = std::move(store);
        shared_->versions = std::move(versions);
    }
    if (!datasets_) {
        // Each read point's workspace is its own: the key is never shared.
        static std::atomic<uint64_t> serial{0};
        // With a database named gis, the first read point gets the key "enterprise:gis#1" and the
        // next "enterprise:gis#2", although both work on one store. The counter is atomic, so two
        // threads cannot draw the same number.
        auto workspace =
            com::make<Workspace>(shared_->store, "enterprise:" + database_ + "#" + std::to_string(++serial));
        // The tables read through the shared stores, but at this workspace's own read point: its
        // kind, its name and, for a historical one, the state found when it was looked up.
        versioning_ = std::make_shared<VersionedTables>(shared_->versions, shared_->registrations, kind_,
                                                        name_, historicalState_);
        // The pointer is to this very object, and the destructor sets it back to null.
        versioning_->setVersion(static_cast<IVersion*>(this));
        // StartEditing may have come before any dataset was asked for. There was no versioning_ to
        // tell then and only editing_ was set, so the session is passed on here; without this,
        // tables opened later would not know of it.
        if (editing_)
            versioning_->startEditing();
        // Versioning is attached before the workspace is kept in datasets_, so no caller can open
        // a table that lacks it.
        workspace->setVersioning(versioning_);
        datasets_ = com::Ptr<IWorkspace>(static_cast<IWorkspace*>(workspace.GetInterfacePtr()));
    }
    // The caller gets a reference to the kept workspace, so repeated calls within one read point
    // work on the same object.
    out = datasets_;
    return S_OK;
}

EnterpriseWorkspace::~EnterpriseWorkspace()
{
    // Tables may outlive the workspace of their version; its session's
    // edit, never saved, goes with the workspace and frees the version.
    if (versioning_) {
        // versioning_ is a shared pointer and may live longer than this object. Clearing the
        // version first keeps it from holding a pointer to a destroyed workspace.
        versioning_->setVersion(nullptr);
        if (editing_)
            (void)versioning_->stopEditing(false);  // a discard that fails has lost the edit already
    }
}

namespace {

// Runs call on the feature workspace of the datasets.
template <class Call>
HRESULT onDatasets(EnterpriseWorkspace& self, HRESULT (EnterpriseWorkspace::*datasets)(com::Ptr<IWorkspace>&),
                   Call call)
{
    // This local reference keeps the inner workspace alive for the whole of call.
    com::Ptr<IWorkspace> workspace;
    // The first use may connect to the server here, so connection errors reach the caller of
    // whichever method came first.
    if (HRESULT hr = (self.*datasets)(workspace); FAILED(hr))
        return hr;
    // The conversion asks the workspace for the other interface and leaves the pointer null when
    // it has none, which the next test turns into an error.
    com::Ptr<IFeatureWorkspace> features(workspace);
    if (!features)
        return fail(E_NOINTERFACE, "The version's datasets cannot be reached.", IFeatureWorkspace::iid);
    return call(features.GetInterfacePtr());
}

}  // namespace

// Usable only inside members of EnterpriseWorkspace, since it needs this. The argument is an
// expression on f, the name of the lambda's parameter. The lambda captures by reference, which
// holds because onDatasets runs it before returning, while the method's arguments still exist.
#define AOE_ON_DATASETS(call)                                                                                \
    onDatasets(*this, &EnterpriseWorkspace::datasets, [&](IFeatureWorkspace* f) { return call; })

HRESULT EnterpriseWorkspace::OpenTable(BSTR name, ITable** table)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenTable");
    AOE_CHECK_OUT(table);
    *table = nullptr;
    // The out pointer was cleared above, so a failed connection leaves null rather than the
    // caller's old value. The other methods here that return an object follow the same order.
    return AOE_ON_DATASETS(f->OpenTable(name, table));
}

HRESULT EnterpriseWorkspace::CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                         BSTR configKeyword, ITable** table)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateTable");
    AOE_CHECK_OUT(table);
    *table = nullptr;
    // The arguments go through unchanged, and the inner workspace's result is returned as it is.
    return AOE_ON_DATASETS(f->CreateTable(name, fields, clsid, extClsid, configKeyword, table));
}

HRESULT EnterpriseWorkspace::OpenFeatureClass(BSTR name, IFeatureClass** featureClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenFeatureClass");
    AOE_CHECK_OUT(featureClass);
    *featureClass = nullptr;
    return AOE_ON_DATASETS(f->OpenFeatureClass(name, featureClass));
}

HRESULT EnterpriseWorkspace::CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                                esriFeatureType featureType, BSTR shapeFieldName,
                                                BSTR configKeyword, IFeatureClass** featureClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateFeatureClass");
    AOE_CHECK_OUT(featureClass);
    *featureClass = nullptr;
    return AOE_ON_DATASETS(f->CreateFeatureClass(name, fields, clsid, extClsid, featureType, shapeFieldName,
                                                 configKeyword, featureClass));
}

HRESULT EnterpriseWorkspace::OpenFeatureDataset(BSTR name, IFeatureDataset** dataset)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenFeatureDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    return AOE_ON_DATASETS(f->OpenFeatureDataset(name, dataset));
}

HRESULT EnterpriseWorkspace::CreateFeatureDataset(BSTR name, ISpatialReference* spatialReference,
                                                  IFeatureDataset** dataset)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateFeatureDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    return AOE_ON_DATASETS(f->CreateFeatureDataset(name, spatialReference, dataset));
}

HRESULT EnterpriseWorkspace::OpenRelationshipClass(BSTR name, IRelationshipClass** relationshipClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenRelationshipClass");
    AOE_CHECK_OUT(relationshipClass);
    *relationshipClass = nullptr;
    return AOE_ON_DATASETS(f->OpenRelationshipClass(name, relationshipClass));
}

HRESULT EnterpriseWorkspace::CreateRelationshipClass(
    BSTR name, IObjectClass* originClass, IObjectClass* destinationClass, BSTR forwardLabel,
    BSTR backwardLabel, esriRelCardinality cardinality, esriRelNotification notification,
    VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed, IFields* relationshipFields, BSTR originPrimaryKey,
    BSTR destinationPrimaryKey, BSTR originForeignKey, BSTR destinationForeignKey,
    IRelationshipClass** relationshipClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateRelationshipClass");
    AOE_CHECK_OUT(relationshipClass);
    *relationshipClass = nullptr;
    return AOE_ON_DATASETS(f->CreateRelationshipClass(
        name, originClass, destinationClass, forwardLabel, backwardLabel, cardinality, notification,
        isComposite, isAttributed, relationshipFields, originPrimaryKey, destinationPrimaryKey,
        originForeignKey, destinationForeignKey, relationshipClass));
}

HRESULT EnterpriseWorkspace::CreateQueryDef(IQueryDef** queryDef)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateQueryDef");
    AOE_CHECK_OUT(queryDef);
    *queryDef = nullptr;
    return AOE_ON_DATASETS(f->CreateQueryDef(queryDef));
}

// The domains of the datasets, kept in the same catalog.
namespace {

// Takes the same route as onDatasets but asks for the domains interface. Both helpers start from
// one inner workspace, so a domain added through this one belongs to the workspace that opens the
// tables.
template <class Call>
HRESULT onDomains(EnterpriseWorkspace& self, HRESULT (EnterpriseWorkspace::*datasets)(com::Ptr<IWorkspace>&),
                  Call call)
{
    com::Ptr<IWorkspace> workspace;
    if (HRESULT hr = (self.*datasets)(workspace); FAILED(hr))
        return hr;
    com::Ptr<IWorkspaceDomains> domains(workspace);
    if (!domains)
        return fail(E_NOINTERFACE, "The version's domains cannot be reached.", IWorkspaceDomains::iid);
    return call(domains.GetInterfacePtr());
}

}  // namespace

// The counterpart of AOE_ON_DATASETS, with d as the name to use in the expression.
#define AOE_ON_DOMAINS(call)                                                                                 \
    onDomains(*this, &EnterpriseWorkspace::datasets, [&](IWorkspaceDomains* d) { return call; })

HRESULT EnterpriseWorkspace::AddDomain(IDomain* domain, LONG* domainID)
{
    COM_FAULT_POINT("IWorkspaceDomains::AddDomain");
    AOE_CHECK_OUT(domainID);
    // The number is filled in by the inner workspace's AddDomain; nothing is numbered here.
    return AOE_ON_DOMAINS(d->AddDomain(domain, domainID));
}

HRESULT EnterpriseWorkspace::DeleteDomain(BSTR name)
{
    COM_FAULT_POINT("IWorkspaceDomains::DeleteDomain");
    // Even a deletion goes through datasets(), so it connects first when nothing has been opened
    // yet.
    return AOE_ON_DOMAINS(d->DeleteDomain(name));
}

HRESULT EnterpriseWorkspace::get_Domains(IEnumDomain** domains)
{
    COM_FAULT_POINT("IWorkspaceDomains::get_Domains");
    AOE_CHECK_OUT(domains);
    *domains = nullptr;
    return AOE_ON_DOMAINS(d->get_Domains(domains));
}

HRESULT EnterpriseWorkspace::get_DomainByName(BSTR name, IDomain** domain)
{
    COM_FAULT_POINT("IWorkspaceDomains::get_DomainByName");
    AOE_CHECK_OUT(domain);
    *domain = nullptr;
    return AOE_ON_DOMAINS(d->get_DomainByName(name, domain));
}

HRESULT EnterpriseWorkspace::get_DomainsByFieldType(esriFieldType type, IEnumDomain** domains)
{
    AOE_CHECK_OUT(domains);
    *domains = nullptr;
    return AOE_ON_DOMAINS(d->get_DomainsByFieldType(type, domains));
}

}  // namespace aoengine
