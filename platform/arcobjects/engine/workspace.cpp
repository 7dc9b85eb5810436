/*
 * Implements the workspace object of a geodatabase kept in an SQLite store, together with the COM
 * interfaces that clients use on it. An open first looks in a process-wide registry keyed by
 * canonical location, and only a miss opens a Store and makes a new Workspace over it. Opening a
 * dataset runs from the store's catalog through a type check to datasetObject, which keeps one
 * entry per record ID in objects_. Creating one checks names and fields first, then writes the SQL
 * table and catalog record inside one Store::WriteScope, and asks datasetObject for the object
 * only after the commit. Edit sessions, transactions and the write lock live in the shared store,
 * which is why closing and compacting ask it before they write.
 */
#include "arcobjects/engine/workspace.h"

#include "arcobjects/dataset.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/domainobject.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/featuredataset.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/filterobjects.h"
#include "arcobjects/engine/graphdatamodel.h"
#include "arcobjects/engine/gridindex.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/mosaicdataset.h"
#include "arcobjects/engine/rastercatalog.h"
#include "arcobjects/engine/rasterdataset.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/fields.h"
#include "arcobjects/relationship.h"
#include "com/fault.h"

#include <unicode/uchar.h>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <set>

namespace aoengine {

namespace {

// Guards registry(). It is a plain, non-recursive mutex that the Workspace constructor and
// destructor take themselves, so no code may make or release a workspace while holding it.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The open workspaces by canonical location. The pointers hold no reference, so an entry does not
// keep its workspace alive; the destructor has to take its own entry out.
std::map<std::string, Workspace*>& registry()
{
    static std::map<std::string, Workspace*> workspaces;
    return workspaces;
}

// A forked child has its own process: its opens must not reach the
// parent's connections and write lock, which it shares only by copy.
void forgetParentWorkspaces()
{
    // No lock is taken here: the child starts with the forking thread alone, and a mutex that
    // another thread held at the moment of the fork would never be released in the child.
    registry().clear();
}

// Called on each open, but the function-local static registers the handler once per process. Only
// the third argument of pthread_atfork is given, the handler that runs in the child; the parent's
// registry stays as it is.
void watchForks()
{
    static const bool watching = pthread_atfork(nullptr, nullptr, forgetParentWorkspaces) == 0;
    (void)watching;
}

// The words must stand here in upper case, because isValidName upper-cases the name and then
// compares for equality. A lower-case entry would never match.
const char* const kReservedWords[] = {"ADD",
                                      "ALL",
                                      "ALTER",
                                      "AND",
                                      "ANY",
                                      "AS",
                                      "ASC",
                                      "BETWEEN",
                                      "BY",
                                      "CASE",
                                      "CHECK",
                                      "COLUMN",
                                      "CONSTRAINT",
                                      "CREATE",
                                      "CROSS",
                                      "CURRENT",
                                      "CURRENT_DATE",
                                      "CURRENT_TIME",
                                      "CURRENT_TIMESTAMP",
                                      "DATE",
                                      "DEFAULT",
                                      "DELETE",
                                      "DESC",
                                      "DISTINCT",
                                      "DROP",
                                      "ELSE",
                                      "END",
                                      "ESCAPE",
                                      "EXCEPT",
                                      "EXISTS",
                                      "FOR",
                                      "FOREIGN",
                                      "FROM",
                                      "FULL",
                                      "GLOB",
                                      "GROUP",
                                      "HAVING",
                                      "IN",
                                      "INDEX",
                                      "INNER",
                                      "INSERT",
                                      "INTERSECT",
                                      "INTO",
                                      "IS",
                                      "JOIN",
                                      "KEY",
                                      "LEFT",
                                      "LIKE",
                                      "LIMIT",
                                      "MATCH",
                                      "NATURAL",
                                      "NOT",
                                      "NULL",
                                      "OF",
                                      "ON",
                                      "OR",
                                      "ORDER",
                                      "OUTER",
                                      "PRIMARY",
                                      "REFERENCES",
                                      "RIGHT",
                                      "ROWID",
                                      "SELECT",
                                      "SET",
                                      "TABLE",
                                      "THEN",
                                      "TIMESTAMP",
                                      "TO",
                                      "UNION",
                                      "UNIQUE",
                                      "UPDATE",
                                      "USING",
                                      "VALUES",
                                      "WHEN",
                                      "WHERE",
                                      "WITH"};

// The field type of a key column that refers to the given field of another class. An object ID
// becomes a plain integer and a global ID a plain GUID, since the referring column repeats values
// instead of generating them, and createTableSql would make a second object-ID column another
// primary key. Other types stay as they are.
esriFieldType relationshipKeyType(const DatasetRecord& record, std::u16string_view field)
{
    int index = record.findField(field);
    // An unknown field counts as an integer key. CreateRelationshipClass refuses unknown primary
    // keys before it calls this, so the fallback does not decide anything there.
    if (index < 0)
        return esriFieldTypeInteger;
    esriFieldType type = record.fields[static_cast<size_t>(index)].type;
    return type == esriFieldTypeOID ? esriFieldTypeInteger
                                    : (type == esriFieldTypeGlobalID ? esriFieldTypeGUID : type);
}

}  // namespace

// The rule for dataset, field and key names. The tests run from cheap to costly and stop at the
// first failure; why is written only when the result is false, so callers read it only then.
bool isValidName(std::u16string_view name, std::string& why)
{
    if (name.empty()) {
        why = "a name cannot be empty";
        return false;
    }
    // The size counts UTF-16 code units, not characters: a character outside the basic plane would
    // count twice.
    if (name.size() > 160) {
        why = "a name is at most 160 characters long";
        return false;
    }
    // Letters and digits of any script count, as in a name like Pr\u00fcfer.
    auto isLetter = [](char16_t c) {
        // ASCII is compared by range, and ICU is asked only from 0x80 upwards. Each code unit is
        // judged alone, so the halves of a surrogate pair are no letters and characters outside
        // the basic plane are refused.
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x80 && u_isalpha(c));
    };
    auto isDigit = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0x80 && u_isdigit(c)); };
    if (!isLetter(name[0])) {
        why = "a name begins with a letter";
        return false;
    }
    for (char16_t c : name) {
        bool ok = isLetter(c) || isDigit(c) || c == u'_';
        if (!ok) {
            why = "a name holds letters, digits and underscores only";
            return false;
        }
    }
    // One upper-case copy serves both tests below and makes them blind to case: Order becomes
    // ORDER and is refused as reserved, and gdb_items becomes GDB_ITEMS and is refused by its
    // prefix.
    std::u16string upper = upperCase(name);
    for (const char* word : kReservedWords) {
        if (upper == utf16(word)) {
            why = std::string("'") + word + "' is a reserved word";
            return false;
        }
    }
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test: MY_GDB_X passes, GDB_X does not.
    if (upper.rfind(u"GDB_", 0) == 0 || upper.rfind(u"SQLITE_", 0) == 0) {
        why = "names beginning with GDB_ or SQLITE_ belong to the geodatabase itself";
        return false;
    }
    return true;
}

// Gives different spellings of one path the same registry key. weakly_canonical resolves the part
// of the path that exists and normalises the rest, so a location about to be created gets a key
// too. When resolving fails, the text as given is the key.
std::string Workspace::canonicalLocation(const std::string& location)
{
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(location, ec);
    return ec ? location : canonical.string();
}

// Hands out a referenced workspace for the location. When one is registered already, it is shared,
// and kind and create play no part; otherwise the store is opened, or made, and wrapped in a new
// Workspace that registers itself.
HRESULT Workspace::open(const std::string& location, StoreKind kind, bool create, IWorkspace** out)
{
    AOE_CHECK_OUT(out);
    *out = nullptr;
    std::string key = canonicalLocation(location);
    watchForks();
    {
        // The lock covers only the lookup and the AddRef. It must be released before the Workspace
        // is made below, since the constructor locks the same mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(key);
        if (it != registry().end()) {
            *out = static_cast<IWorkspace*>(it->second);
            (*out)->AddRef();
            return S_OK;
        }
    }
    std::shared_ptr<Store> store;
    if (HRESULT hr = Store::open(key, kind, create, store); FAILED(hr))
        return hr;
    // Detach passes the reference made here on to the caller. The store is opened under the
    // canonical key, not under the text the caller gave.
    auto workspace = com::make<Workspace>(std::move(store), key);
    *out = static_cast<IWorkspace*>(workspace.Detach());
    return S_OK;
}

// The graph flag is read through the member store_, because the parameter has been moved from by
// then; this needs store_ to be declared ahead of knowledgeGraph_ in the class.
Workspace::Workspace(std::shared_ptr<Store> store, std::string key)
    : store_(std::move(store)), key_(std::move(key)), knowledgeGraph_(holdsGraph(*store_))
{
    std::lock_guard<std::mutex> lock(registryMutex());
    registry()[key_] = this;
}

Workspace::~Workspace()
{
    {
        // The inner block ends the lock before the indexes are built, which may take long and must
        // not hold up opens of other locations.
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(key_);
        // The entry is erased only if it is still this object's own. Another workspace may have
        // been registered under the same key since, and in a forked child the registry may have no
        // entry at all.
        if (it != registry().end() && it->second == this)
            registry().erase(it);
    }
    buildGridsBeforeClose();
}

// A writer that leaves spatial indexes to be built builds them before it
// goes, so that readers find them ready.
HRESULT Workspace::buildGridsBeforeClose()
{
    // Runs only for a store that holds the write lock already, so closing a mere reader neither
    // takes the lock nor writes. With a transaction or an edit session still open nothing is
    // built, since that work is not settled yet.
    if (!store_->holdsWriteLock() || store_->inExplicitTransaction() || store_->isEditing())
        return S_OK;
    // GetErrorInfo takes the thread's pending error object away. It is put back at the end, so
    // that a caller who releases the workspace after a failed call can still read that call's
    // error, whatever the rebuilds report meanwhile.
    com::Ptr<IErrorInfo> pending;
    GetErrorInfo(0, &pending);
    for (const auto& record : store_->catalog().datasets()) {
        if (record->gridState != DatasetRecord::GridState::Stale || record->type != esriDTFeatureClass)
            continue;
        // Every stale class gets a write scope of its own, so a rebuild that fails costs only that
        // class its index, and the classes before it stay committed.
        Store::WriteScope scope(*store_);
        if (SUCCEEDED(scope.begin()) && SUCCEEDED(GridIndex(*store_, *record).rebuild()))
            (void)scope.commit();  // a rebuild that fails leaves the index stale
    }
    SetErrorInfo(0, pending);
    return S_OK;
}

// Turns a catalog record into its COM object, asked for as interface iid. The object is looked up
// by record ID first, so that opens of one dataset share an object while objects_ has an entry for
// it.
HRESULT Workspace::datasetObject(const std::shared_ptr<DatasetRecord>& record, REFIID iid, void** out)
{
    *out = nullptr;
    auto it = objects_.find(record->id);
    if (it != objects_.end())
        return it->second->QueryInterface(iid, out);
    if (record->type == esriDTRasterDataset) {
        // The raster's description is loaded before anything enters objects_, so a failed load
        // leaves no half-made entry behind.
        RasterInfo info;
        if (HRESULT hr = loadRasterInfo(*store_, record->id, info); FAILED(hr))
            return hr;
        auto dataset = com::make<RasterDataset>(*this, record, std::move(info));
        objects_[record->id] = static_cast<IRasterDataset2*>(dataset.GetInterfacePtr());
        // QueryInterface takes the caller's reference while the local smart pointer still holds
        // its own; the other branches follow the same order.
        return dataset->QueryInterface(iid, out);
    }
    if (record->type == esriDTMosaicDataset) {
        auto dataset = com::make<MosaicDataset>(*this, record);
        objects_[record->id] = static_cast<IMosaicDataset*>(dataset.GetInterfacePtr());
        return dataset->QueryInterface(iid, out);
    }
    if (record->type == esriDTFeatureDataset) {
        auto dataset = com::make<FeatureDataset>(*this, record);
        objects_[record->id] = static_cast<IFeatureDataset*>(dataset.GetInterfacePtr());
        return dataset->QueryInterface(iid, out);
    }
    // Whatever the branches above do not take becomes a Table: plain tables, feature classes and
    // relationship classes are one implementation class, which recordOf relies on.
    auto table = com::make<Table>(*this, record);
    objects_[record->id] = static_cast<ITable*>(table.GetInterfacePtr());
    return table->QueryInterface(iid, out);
}

// Drops the entry, so that the next datasetObject call for this ID makes a new object. An ID
// without an entry is no error.
void Workspace::forgetDataset(int64_t id)
{
    objects_.erase(id);
}

// Makes a new object on every call, unlike datasetObject, so two calls for one domain give two
// objects. The result is null when the catalog has no domain of that name.
com::Ptr<IDomain> Workspace::domainObject(std::u16string_view name)
{
    auto record = store_->catalog().findDomain(name);
    if (!record)
        return nullptr;
    auto domain = com::make<DomainObject>(*record);
    return com::Ptr<IDomain>(static_cast<IDomain*>(domain.GetInterfacePtr()));
}

// Finds the catalog record behind a COM object that a client passes in. The object is asked for
// ITable, then for IRelationshipClass, and the dynamic_cast accepts the answer only if a Table of
// this engine stands behind it. Null, and objects of another implementation, give null.
std::shared_ptr<DatasetRecord> Workspace::recordOf(IUnknown* dataset)
{
    if (!dataset)
        return nullptr;
    com::Ptr<ITable> table;
    if (SUCCEEDED(dataset->QueryInterface(IID_ITable, reinterpret_cast<void**>(&table))) && table)
        if (auto* own = dynamic_cast<Table*>(table.GetInterfacePtr()))
            return own->recordPtr();
    com::Ptr<IRelationshipClass> relationship;
    if (SUCCEEDED(dataset->QueryInterface(IID_IRelationshipClass, reinterpret_cast<void**>(&relationship))) &&
        relationship)
        if (auto* own = dynamic_cast<Table*>(relationship.GetInterfacePtr()))
            return own->recordPtr();
    return nullptr;
}

// IWorkspace

HRESULT Workspace::QueryInterface(REFIID riid, void** out)
{
    // The graph interface is answered only when the store holds a graph, so a client can tell a
    // knowledge graph from another geodatabase by this query. Without this test the base class
    // would offer the interface for every workspace.
    if (riid == IKnowledgeGraphWorkspace::iid && !knowledgeGraph_) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return Object::QueryInterface(riid, out);
}

// Reads the graph types from the store anew on each call and moves them into a model for the
// caller, so a model fetched earlier does not follow later changes to the types.
HRESULT Workspace::GetGraphDataModelCopy(IDEGraphDataModel** model)
{
    COM_FAULT_POINT("IKnowledgeGraphWorkspace::GetGraphDataModelCopy");
    AOE_CHECK_OUT(model);
    *model = nullptr;
    std::vector<GraphType> types;
    if (HRESULT hr = readGraphTypes(*store_, types); FAILED(hr))
        return hr;
    *model = graphDataModelCopy(std::move(types)).Detach();
    return S_OK;
}

// Keeps the stored graph types in step when a dataset goes: the type that bears the dataset's name
// is removed with it. In a geodatabase without a graph this succeeds and does nothing.
HRESULT Workspace::datasetRemoved(const DatasetRecord& record)
{
    return knowledgeGraph_ ? removeGraphType(*store_, record.name) : S_OK;
}

// The counterpart of datasetRemoved for a new name. The type is found by its former name, so the
// caller must pass both.
HRESULT Workspace::datasetRenamed(std::u16string_view before, std::u16string_view after)
{
    return knowledgeGraph_ ? renameGraphType(*store_, before, after) : S_OK;
}

// The view points into a temporary string. That is valid here because the temporary lives until
// the end of the whole statement, and so beyond the makePropertySet call.
HRESULT Workspace::get_ConnectionProperties(IPropertySet** properties)
{
    COM_FAULT_POINT("IWorkspace::get_ConnectionProperties");
    AOE_CHECK_OUT(properties);
    *properties =
        makePropertySet({{u"DATABASE", com::Variant(std::u16string_view(utf16(store_->location())))}})
            .Detach();
    return S_OK;
}

HRESULT Workspace::get_WorkspaceFactory(IWorkspaceFactory** factory)
{
    COM_FAULT_POINT("IWorkspace::get_WorkspaceFactory");
    AOE_CHECK_OUT(factory);
    *factory = makeWorkspaceFactory(store_->kind()).Detach();
    return S_OK;
}

HRESULT Workspace::get_Datasets(esriDatasetType type, IEnumDataset** datasets)
{
    COM_FAULT_POINT("IWorkspace::get_Datasets");
    return listDatasets(*this, 0, type, datasets);
}

HRESULT Workspace::get_DatasetNames(esriDatasetType type, IEnumDatasetName** names)
{
    COM_FAULT_POINT("IWorkspace::get_DatasetNames");
    return listDatasetNames(*this, 0, type, names);
}

HRESULT Workspace::get_PathName(BSTR* path)
{
    COM_FAULT_POINT("IWorkspace::get_PathName");
    return copyText(utf16(store_->location()), path);
}

HRESULT Workspace::get_Type(esriWorkspaceType* type)
{
    COM_FAULT_POINT("IWorkspace::get_Type");
    AOE_CHECK_OUT(type);
    *type = esriLocalDatabaseWorkspace;
    return S_OK;
}

// The answer comes from the kind of store, not from a look at the disk, so it holds even when the
// location has been moved or removed since the open.
HRESULT Workspace::IsDirectory(VARIANT_BOOL* isDirectory)
{
    COM_FAULT_POINT("IWorkspace::IsDirectory");
    AOE_CHECK_OUT(isDirectory);
    *isDirectory = store_->kind() == StoreKind::File ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Tests for the database file that the store kind implies, not just for the location, so an empty
// directory does not count as a geodatabase. The overload with an error code keeps an unreadable
// path from throwing; it counts as absent.
HRESULT Workspace::Exists(VARIANT_BOOL* exists)
{
    COM_FAULT_POINT("IWorkspace::Exists");
    AOE_CHECK_OUT(exists);
    std::error_code ec;
    *exists = std::filesystem::exists(Store::databaseFile(store_->location(), store_->kind()), ec)
                  ? VARIANT_TRUE
                  : VARIANT_FALSE;
    return S_OK;
}

// Runs one statement from the client. The text is first translated to the store's dialect, then
// prepared under a guard that admits reading and changing rows, and run inside a write scope if it
// writes. Rows that a query yields are not handed back.
HRESULT Workspace::ExecuteSQL(BSTR statement)
{
    COM_FAULT_POINT("IWorkspace::ExecuteSQL");
    std::string sql, error;
    if (!translateStatement(view(statement), sql, error))
        return fail(fdo::E_SQL_SYNTAX, "The SQL statement cannot be run: " + error + ".", IID_IWorkspace);
    // The guard works in both directions: allow goes in, and prepareGuarded leaves in it the
    // reason for a refusal, the error text, the tables written and whether text followed the first
    // statement.
    StatementGuard guard;
    guard.allow = StatementGuard::Allow::ReadAndChangeRows;
    Statement prepared;
    if (HRESULT hr = store_->prepareGuarded(sql, guard, prepared); FAILED(hr)) {
        // A statement that is understood but not permitted has a code of its own, so clients can
        // tell it from one that cannot be prepared.
        if (hr == fdo::E_SQL_REFUSED)
            return fail(fdo::E_SQL_REFUSED, "The SQL statement is refused: " + guard.refused + ".",
                        IID_IWorkspace);
        return fail(fdo::E_SQL_SYNTAX, "The SQL statement cannot be run: " + guard.error, IID_IWorkspace);
    }
    if (!prepared)
        return S_OK;  // nothing but blanks or a comment
    // Tested before anything runs, so that text with two statements is refused whole, not executed
    // up to the first semicolon.
    if (guard.trailingText)
        return fail(fdo::E_SQL_SYNTAX, "The text holds more than one statement.", IID_IWorkspace);
    bool writes = !prepared.readOnly();
    // The scope is begun only for statements that write, so a query can run without claiming the
    // write lock. Every early return below leaves it uncommitted.
    Store::WriteScope scope(*store_);
    if (writes)
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
    if (HRESULT hr = prepared.run("The SQL statement failed"); FAILED(hr))
        return hr;
    if (!writes)
        return S_OK;
    // What loads kept of their shapes no longer tells the rows: a statement
    // may change any of them, and triggers other tables' too.
    store_->catalog().forgetLoadedShapes();
    // Tables outside the catalog are passed over, as they have no record whose state could be out
    // of date.
    for (const std::string& table : guard.written) {
        auto record = store_->catalog().find(utf16(table));
        if (!record)
            continue;
        // The statement may have inserted rows with object IDs of its own choosing, so the counter
        // held in memory can no longer be relied on and is set back.
        record->nextOid = 0;
        if (record->type == esriDTFeatureClass)
            if (HRESULT hr = GridIndex(*store_, *record).invalidate(); FAILED(hr))
                return hr;
    }
    return scope.commit();
}

// IFeatureWorkspace

HRESULT Workspace::OpenTable(BSTR name, ITable** table)
{
    // The Open methods share one path: clear the result, find the name in the catalog, check the
    // record's type, and only then ask datasetObject. The type check comes first so that a name of
    // the wrong kind reports a missing table in plain words, not a bare E_NOINTERFACE.
    COM_FAULT_POINT("IFeatureWorkspace::OpenTable");
    AOE_CHECK_OUT(table);
    *table = nullptr;
    auto record = store_->catalog().find(view(name));
    if (!record || !record->isTableLike())
        return fail(fdo::E_TABLE_NOT_FOUND, u"There is no table " + std::u16string(view(name)) + u".",
                    IID_IFeatureWorkspace);
    return datasetObject(record, IID_ITable, reinterpret_cast<void**>(table));
}

HRESULT Workspace::OpenFeatureClass(BSTR name, IFeatureClass** featureClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenFeatureClass");
    AOE_CHECK_OUT(featureClass);
    *featureClass = nullptr;
    auto record = store_->catalog().find(view(name));
    // A name that exists but belongs to a plain table fails here with the same code as an unknown
    // name.
    if (!record || record->type != esriDTFeatureClass)
        return fail(fdo::E_TABLE_NOT_FOUND, u"There is no feature class " + std::u16string(view(name)) + u".",
                    IID_IFeatureWorkspace);
    return datasetObject(record, IID_IFeatureClass, reinterpret_cast<void**>(featureClass));
}

HRESULT Workspace::OpenFeatureDataset(BSTR name, IFeatureDataset** dataset)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenFeatureDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    auto record = store_->catalog().find(view(name));
    // Feature datasets have an error code of their own, unlike the other Open methods here, which
    // report a missing table.
    if (!record || record->type != esriDTFeatureDataset)
        return fail(fdo::E_FEATURE_DATASET_NOT_FOUND,
                    u"There is no feature dataset " + std::u16string(view(name)) + u".",
                    IID_IFeatureWorkspace);
    return datasetObject(record, IID_IFeatureDataset, reinterpret_cast<void**>(dataset));
}

HRESULT Workspace::CreateRasterDataset(BSTR name, LONG bandCount, rstPixelType pixelType,
                                       IRasterStorageDef* storage, BSTR configKeyword, IRasterDef* rasterDef,
                                       IGeometryDef*, IRasterDataset** dataset)
{
    COM_FAULT_POINT("IRasterWorkspaceEx::CreateRasterDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    // The name is checked here and not left to RasterDataset::create, so that the error carries
    // the raster interface's ID as its source.
    if (HRESULT hr = checkNewName(view(name), IRasterWorkspaceEx::iid); FAILED(hr))
        return hr;
    return RasterDataset::create(*this, view(name), bandCount, pixelType, storage, rasterDef, configKeyword,
                                 dataset);
}

HRESULT Workspace::OpenRasterDataset(BSTR name, IRasterDataset** dataset)
{
    COM_FAULT_POINT("IRasterWorkspaceEx::OpenRasterDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    auto record = store_->catalog().find(view(name));
    if (!record || record->type != esriDTRasterDataset)
        return fail(fdo::E_TABLE_NOT_FOUND,
                    u"There is no raster dataset " + std::u16string(view(name)) + u".",
                    IRasterWorkspaceEx::iid);
    return datasetObject(record, IRasterDataset::iid, reinterpret_cast<void**>(dataset));
}

HRESULT Workspace::OpenRasterCatalog(BSTR name, IUnknown** catalog)
{
    COM_FAULT_POINT("IRasterWorkspaceEx::OpenRasterCatalog");
    AOE_CHECK_OUT(catalog);
    *catalog = nullptr;
    auto record = store_->catalog().find(view(name));
    if (!record || !isRasterCatalog(*record))
        return fail(fdo::E_TABLE_NOT_FOUND,
                    u"There is no raster catalog " + std::u16string(view(name)) + u".",
                    IRasterWorkspaceEx::iid);
    // The result is typed as IUnknown, so the caller queries it for the interface it needs.
    return datasetObject(record, IID_IUnknown, reinterpret_cast<void**>(catalog));
}

HRESULT Workspace::CreateRasterCatalog(BSTR name, ISpatialReference* reference, BSTR configKeyword,
                                       IUnknown** catalog)
{
    COM_FAULT_POINT("IRasterWorkspaceEx::CreateRasterCatalog");
    return createRasterCatalog(*this, name, reference, configKeyword, catalog);
}

HRESULT Workspace::AddRasterCatalogItem(BSTR catalog, BSTR rasterFile, LONG* oid)
{
    COM_FAULT_POINT("IRasterWorkspaceEx::AddRasterCatalogItem");
    return addRasterCatalogItem(*this, catalog, rasterFile, oid);
}

HRESULT Workspace::OpenRelationshipClass(BSTR name, IRelationshipClass** relationshipClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::OpenRelationshipClass");
    AOE_CHECK_OUT(relationshipClass);
    *relationshipClass = nullptr;
    auto record = store_->catalog().find(view(name));
    if (!record || record->type != esriDTRelationshipClass)
        return fail(fdo::E_TABLE_NOT_FOUND,
                    u"There is no relationship class " + std::u16string(view(name)) + u".",
                    IID_IFeatureWorkspace);
    return datasetObject(record, IID_IRelationshipClass, reinterpret_cast<void**>(relationshipClass));
}

// Checks the form of the name, then that it is free. The catalog keeps datasets of all kinds under
// one set of names, so a table cannot take the name of a feature dataset. The iid is the interface
// that the error is reported for.
HRESULT Workspace::checkNewName(std::u16string_view name, const IID& iid)
{
    std::string why;
    if (!isValidName(name, why))
        return fail(fdo::E_INVALID_TABLE_NAME,
                    u"'" + std::u16string(name) + u"' is no valid dataset name: " + utf16(why) + u".", iid);
    if (store_->catalog().find(name))
        return fail(fdo::E_TABLE_ALREADY_EXISTS,
                    u"A dataset named " + std::u16string(name) + u" exists already.", iid);
    return S_OK;
}

namespace {

// Reads and checks the field list of a new class.
HRESULT readNewFields(Store& store, IFields* fields, bool featureClass, std::vector<FieldDef>& out)
{
    // Reads the client's fields into out in their order, normalises each one and refuses the list
    // at the first fault. The caller must pass an empty out, because the test for duplicates
    // compares with what it holds. Nothing is written to the store here.
    if (!fields)
        return fail(fdo::E_INVALID_FIELD, "A new class needs a field list.", IID_IFeatureWorkspace);
    LONG count = 0;
    if (HRESULT hr = fields->get_FieldCount(&count); FAILED(hr))
        return hr;
    int oids = 0, shapes = 0, globalIds = 0;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        if (HRESULT hr = fields->get_Field(i, &field); FAILED(hr))
            return hr;
        FieldDef def;
        if (HRESULT hr = readFieldDef(field, def); FAILED(hr))
            return hr;
        std::string why;
        if (!isValidName(def.name, why))
            return fail(fdo::E_INVALID_FIELD,
                        u"'" + def.name + u"' is no valid field name: " + utf16(why) + u".",
                        IID_IFeatureWorkspace);
        // Compared without regard to case, as SQLite compares column names: Name and NAME would
        // otherwise only fail later, in CREATE TABLE.
        for (const FieldDef& earlier : out)
            if (equalsNoCase(earlier.name, def.name))
                return fail(fdo::E_INVALID_FIELD, u"The field name " + def.name + u" is given twice.",
                            IID_IFeatureWorkspace);
        switch (def.type) {
        case esriFieldTypeOID: ++oids; break;
        case esriFieldTypeGeometry: ++shapes; break;
        case esriFieldTypeGlobalID: ++globalIds; break;
        default: break;
        }
        // The engine fills these two columns, so what the client set is overruled: they are never
        // null, not editable and cannot be left out.
        if (def.type == esriFieldTypeOID || def.type == esriFieldTypeGlobalID) {
            def.nullable = false;
            def.editable = false;
            def.required = true;
        }
        // Lengths are settled before the default value is converted below, because coerceValue
        // gets the whole definition and must see the final length.
        if (def.type == esriFieldTypeString && def.length <= 0)
            def.length = 255;
        // A GUID in its text form with braces is always 38 characters: 32 hex digits, 4 hyphens
        // and 2 braces. A length given by the client is therefore replaced.
        if (def.type == esriFieldTypeGUID || def.type == esriFieldTypeGlobalID)
            def.length = 38;
        if (def.type == esriFieldTypeGeometry)
            def.required = true;
        // An empty or null default means that there is none and is left alone. Any other is stored
        // in its converted form, so that later inserts start from a value of the field's own type.
        if (def.defaultValue.vt != VT_EMPTY && def.defaultValue.vt != VT_NULL) {
            com::Variant converted;
            if (HRESULT hr = coerceValue(def, def.defaultValue, converted); FAILED(hr))
                return fail(fdo::E_INVALID_FIELD,
                            u"The default value does not fit the field " + def.name + u".",
                            IID_IFeatureWorkspace);
            def.defaultValue = std::move(converted);
        }
        if (!def.domain.empty()) {
            auto domain = store.catalog().findDomain(def.domain);
            if (!domain)
                return fail(fdo::E_DOMAIN_NOT_FOUND,
                            u"There is no domain " + def.domain + u" for the field " + def.name + u".",
                            IID_IFeatureWorkspace);
            // The types must be equal, not just convertible: a domain for long integers does not
            // fit a short integer field.
            if (domain->fieldType != def.type)
                return fail(fdo::E_DOMAIN_INVALID,
                            u"The domain " + def.domain + u" is for another field type than " + def.name +
                                u".",
                            IID_IFeatureWorkspace);
        }
        out.push_back(std::move(def));
    }
    // The counts are judged only after the loop, when the whole list has been seen. There must be
    // exactly one object ID, since createTableSql makes it the table's single primary key.
    if (oids != 1)
        return fail(fdo::E_INVALID_FIELD, "A new class needs exactly one object-ID field.",
                    IID_IFeatureWorkspace);
    if (globalIds > 1)
        return fail(fdo::E_INVALID_FIELD, "A class has at most one global-ID field.", IID_IFeatureWorkspace);
    if (featureClass && shapes != 1)
        return fail(fdo::E_INVALID_FIELD, "A feature class needs exactly one geometry field.",
                    IID_IFeatureWorkspace);
    if (!featureClass && shapes != 0)
        return fail(fdo::E_INVALID_FIELD, "A table has no geometry field; create a feature class instead.",
                    IID_IFeatureWorkspace);
    return S_OK;
}

// Builds the CREATE TABLE text with the columns in record order. For fields ID (object ID), A
// (nullable) and B (not nullable) the columns read: ID INTEGER PRIMARY KEY AUTOINCREMENT, A with
// its type, B with its type and NOT NULL, each name quoted.
std::string createTableSql(const DatasetRecord& record)
{
    std::string sql = "CREATE TABLE " + quoteIdentifier(record.sqlTable()) + "(";
    bool first = true;
    for (const FieldDef& field : record.fields) {
        if (!first)
            sql += ", ";
        first = false;
        sql += quoteIdentifier(field.name);
        // In SQLite an INTEGER PRIMARY KEY column is the row ID itself, and AUTOINCREMENT keeps
        // the IDs of deleted rows from being given out again. The type text must stay exactly
        // INTEGER for this, so sqlTypeOf is bypassed.
        if (field.type == esriFieldTypeOID) {
            sql += " INTEGER PRIMARY KEY AUTOINCREMENT";
            continue;
        }
        sql += " ";
        sql += sqlTypeOf(field.type);
        if (!field.nullable)
            sql += " NOT NULL";
    }
    sql += ")";
    return sql;
}

// Point, multipoint, polyline, polygon and multipatch, by their geometry type numbers. The numbers
// leave a gap between 4 and 9, so a range test would admit other geometry kinds.
bool validShapeType(LONG type)
{
    return type == 1 || type == 2 || type == 3 || type == 4 || type == 9;
}

}  // namespace

// The common last part of CreateTable and createFeatureClass. The record must come with its name,
// type and checked fields; this adds the class identifiers, writes everything in one scope and
// returns the new object.
HRESULT Workspace::createClass(std::shared_ptr<DatasetRecord> record, IUID* clsid, IUID* extClsid,
                               BSTR configKeyword, const IID& iid, void** out)
{
    record->clsid = uidText(clsid);
    if (record->clsid.empty())
        record->clsid = utf16(record->type == esriDTFeatureClass ? kFeatureClassClsid : kObjectClassClsid);
    record->extClsid = uidText(extClsid);
    // An extension that was given but yields no text is an error, whereas no extension at all is
    // fine. A class identifier that yields no text is replaced by the default for the record's
    // type instead.
    if (extClsid && record->extClsid.empty())
        return fail(E_INVALIDARG, "The class extension identifier is no GUID.", IID_IFeatureWorkspace);
    record->configKeyword = std::u16string(view(configKeyword));
    // Must come before the table text is built: the record is passed to be adjusted, and both the
    // SQL table and the catalog entry are made from it afterwards.
    if (knowledgeGraph_)
        prepareGraphDataset(*record, record->configKeyword);
    // The table, the catalog entry, the graph type and the spatial index belong to one scope. A
    // failure at any step returns without a commit, so no class is left with only some of them.
    Store::WriteScope scope(*store_);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store_->exec(createTableSql(*record)); FAILED(hr))
        return hr;
    if (HRESULT hr = store_->catalog().insert(record); FAILED(hr))
        return hr;
    if (knowledgeGraph_)
        if (HRESULT hr = addGraphType(*store_, *record); FAILED(hr))
            return hr;
    // The class is still empty, so building its index now costs little and spares the first
    // spatial query or the closing of the workspace that work. Without grid levels there is
    // nothing to build.
    if (record->type == esriDTFeatureClass && !GridIndex::levels(*record).empty())
        if (HRESULT hr = GridIndex(*store_, *record).rebuild(); FAILED(hr))
            return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    // Asked for only after the commit, so that objects_ cannot hold an object whose table was
    // never committed.
    return datasetObject(record, iid, out);
}

HRESULT Workspace::CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, BSTR configKeyword,
                               ITable** table)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateTable");
    AOE_CHECK_OUT(table);
    *table = nullptr;
    // Name and fields are checked before createClass opens its scope, so a refused request never
    // needs the write lock.
    if (HRESULT hr = checkNewName(view(name), IID_IFeatureWorkspace); FAILED(hr))
        return hr;
    auto record = std::make_shared<DatasetRecord>();
    record->name = std::u16string(view(name));
    record->type = esriDTTable;
    if (HRESULT hr = readNewFields(*store_, fields, false, record->fields); FAILED(hr))
        return hr;
    return createClass(record, clsid, extClsid, configKeyword, IID_ITable, reinterpret_cast<void**>(table));
}

// Makes a feature class inside the feature dataset whose ID is parent, or outside any when parent
// is 0. It completes the record with what only feature classes have, the geometry field and the
// spatial index, and leaves the writing to createClass.
HRESULT Workspace::createFeatureClass(int64_t parent, BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                      esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                                      IFeatureClass** featureClass)
{
    AOE_CHECK_OUT(featureClass);
    *featureClass = nullptr;
    if (HRESULT hr = checkNewName(view(name), IID_IFeatureWorkspace); FAILED(hr))
        return hr;
    auto record = std::make_shared<DatasetRecord>();
    record->name = std::u16string(view(name));
    record->type = esriDTFeatureClass;
    record->parent = parent;
    record->featureType = featureType;
    if (HRESULT hr = readNewFields(*store_, fields, true, record->fields); FAILED(hr))
        return hr;
    // The index cannot be negative here, because readNewFields has just insisted on exactly one
    // geometry field. The reference points into the record, so changes made through it below are
    // stored.
    int shape = record->shapeIndex();
    FieldDef& shapeField = record->fields[static_cast<size_t>(shape)];
    // An empty name means the one geometry field of the list, whatever it is called. A name that
    // is given must be that field's, without regard to case.
    if (!view(shapeFieldName).empty() && !equalsNoCase(view(shapeFieldName), shapeField.name))
        return fail(fdo::E_INVALID_FIELD,
                    u"The field list has no geometry field " + std::u16string(view(shapeFieldName)) + u".",
                    IID_IFeatureWorkspace);
    record->shapeField = shapeField.name;
    if (!validShapeType(shapeField.geometry->geometryType))
        return fail(fdo::E_INVALID_FIELD,
                    "A feature class holds points, multipoints, polylines, polygons or "
                    "multipatches.",
                    IID_IFeatureWorkspace);
    // A class in a feature dataset takes the dataset's spatial reference when its own geometry
    // field has none. One that the field brings along is kept.
    if (parent != 0 && !shapeField.geometry->spatialReference)
        if (auto dataset = store_->catalog().byId(parent))
            shapeField.geometry->spatialReference = dataset->spatialReference;
    // Stale means that the index is still to be built. createClass does so when there are grid
    // levels, and buildGridsBeforeClose looks for the same state when the workspace goes.
    record->gridState = DatasetRecord::GridState::Stale;
    // Lists the spatial index among the class's indexes under a derived name: a geometry field
    // called Shape gives FDO_Shape.
    record->indexes.push_back(IndexDef{u"FDO_" + shapeField.name, {shapeField.name}, false, true});
    return createClass(record, clsid, extClsid, configKeyword, IID_IFeatureClass,
                       reinterpret_cast<void**>(featureClass));
}

HRESULT Workspace::CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                      esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                                      IFeatureClass** featureClass)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateFeatureClass");
    // The 0 stands for no parent, so the class is made outside any feature dataset and no spatial
    // reference is inherited.
    return createFeatureClass(0, name, fields, clsid, extClsid, featureType, shapeFieldName, configKeyword,
                              featureClass);
}

HRESULT Workspace::CreateFeatureDataset(BSTR name, ISpatialReference* spatialReference,
                                        IFeatureDataset** dataset)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateFeatureDataset");
    AOE_CHECK_OUT(dataset);
    *dataset = nullptr;
    if (HRESULT hr = checkNewName(view(name), IID_IFeatureWorkspace); FAILED(hr))
        return hr;
    auto record = std::make_shared<DatasetRecord>();
    record->name = std::u16string(view(name));
    record->type = esriDTFeatureDataset;
    record->spatialReference = unknownOf(spatialReference);
    // A feature dataset holds no rows and so gets no SQL table; its catalog record is all that is
    // written. Classes refer to it by ID through their parent field.
    Store::WriteScope scope(*store_);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store_->catalog().insert(record); FAILED(hr))
        return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    return datasetObject(record, IID_IFeatureDataset, reinterpret_cast<void**>(dataset));
}

HRESULT Workspace::CreateRelationshipClass(BSTR name, IObjectClass* originClass,
                                           IObjectClass* destinationClass, BSTR forwardLabel,
                                           BSTR backwardLabel, esriRelCardinality cardinality,
                                           esriRelNotification notification, VARIANT_BOOL isComposite,
                                           VARIANT_BOOL isAttributed, IFields* relationshipFields,
                                           BSTR originPrimaryKey, BSTR destinationPrimaryKey,
                                           BSTR originForeignKey, BSTR destinationForeignKey,
                                           IRelationshipClass** relationshipClass)
{
    // Relationships are kept in one of two ways. Simple ones need no table: a field of the
    // destination class holds the origin's key. Attributed ones are rows of the relationship
    // class's own table, each with both keys and any attributes. All checks come before the write
    // scope, so a refusal writes nothing.
    COM_FAULT_POINT("IFeatureWorkspace::CreateRelationshipClass");
    AOE_CHECK_OUT(relationshipClass);
    *relationshipClass = nullptr;
    if (HRESULT hr = checkNewName(view(name), IID_IFeatureWorkspace); FAILED(hr))
        return hr;
    auto origin = recordOf(originClass), destination = recordOf(destinationClass);
    // A null or foreign object has no record and is refused here, as is a relationship class: it
    // cannot itself be an end of another relationship.
    if (!origin || !destination || origin->type == esriDTRelationshipClass ||
        destination->type == esriDTRelationshipClass)
        return fail(fdo::E_RELATIONSHIP_INVALID,
                    "A relationship class relates two tables of this geodatabase.", IID_IFeatureWorkspace);
    if (cardinality < esriRelCardinalityOneToOne || cardinality > esriRelCardinalityManyToMany)
        return fail(fdo::E_RELATIONSHIP_INVALID, "There is no cardinality of that number.",
                    IID_IFeatureWorkspace);
    RelationshipDef rel;
    rel.originId = origin->id;
    rel.destinationId = destination->id;
    rel.forwardLabel = std::u16string(view(forwardLabel));
    rel.backwardLabel = std::u16string(view(backwardLabel));
    rel.cardinality = cardinality;
    rel.notification = notification;
    rel.composite = isComposite != VARIANT_FALSE;
    // Many-to-many always needs its own table, even when the caller says it has no attributes: one
    // foreign key field in a destination row can name only one origin row.
    rel.attributed = isAttributed != VARIANT_FALSE || cardinality == esriRelCardinalityManyToMany;
    rel.originPrimaryKey = std::u16string(view(originPrimaryKey));
    rel.destinationPrimaryKey = std::u16string(view(destinationPrimaryKey));
    rel.originForeignKey = std::u16string(view(originForeignKey));
    rel.destinationForeignKey = std::u16string(view(destinationForeignKey));
    if (origin->findField(rel.originPrimaryKey) < 0)
        return fail(fdo::E_RELATIONSHIP_INVALID,
                    u"The origin class has no field " + rel.originPrimaryKey + u".", IID_IFeatureWorkspace);

    auto record = std::make_shared<DatasetRecord>();
    record->name = std::u16string(view(name));
    record->type = esriDTRelationshipClass;
    // The class joins the feature dataset that both ends share: parents 5 and 5 give 5, while 5
    // and 7 give 0, outside any. Two ends without a parent give 0 as well.
    record->parent = origin->parent == destination->parent ? origin->parent : 0;
    if (rel.attributed) {
        // The relationships are rows of the class's own table: its object ID,
        // the two keys, then the attributes given.
        if (destination->findField(rel.destinationPrimaryKey) < 0)
            return fail(fdo::E_RELATIONSHIP_INVALID,
                        u"The destination class has no field " + rel.destinationPrimaryKey + u".",
                        IID_IFeatureWorkspace);
        // The table's object ID is always named RID, whatever the field list of the caller calls
        // its own.
        FieldDef oid;
        oid.name = u"RID";
        oid.type = esriFieldTypeOID;
        oid.nullable = false;
        oid.editable = false;
        oid.required = true;
        record->fields.push_back(oid);
        // The order of the two entries fixes the order of the columns: the origin's key comes
        // before the destination's. Each entry pairs the new column's name with the class and
        // field whose values it repeats.
        for (auto [key, owner, ownKey] :
             {std::tuple{rel.originForeignKey, origin, rel.originPrimaryKey},
              std::tuple{rel.destinationForeignKey, destination, rel.destinationPrimaryKey}}) {
            std::string why;
            if (!isValidName(key, why))
                return fail(fdo::E_RELATIONSHIP_INVALID, u"'" + key + u"' is no valid key field name.",
                            IID_IFeatureWorkspace);
            FieldDef field;
            field.name = key;
            field.type = relationshipKeyType(*owner, ownKey);
            // Text keys get 255 characters whatever the length of the field they refer to, and
            // GUID keys the 38 of their text form. Other types carry no length.
            field.length =
                field.type == esriFieldTypeString ? 255 : (field.type == esriFieldTypeGUID ? 38 : 0);
            record->fields.push_back(field);
        }
        if (relationshipFields) {
            LONG count = 0;
            if (HRESULT hr = relationshipFields->get_FieldCount(&count); FAILED(hr))
                return hr;
            for (LONG i = 0; i < count; ++i) {
                com::Ptr<IField> field;
                FieldDef def;
                if (HRESULT hr = relationshipFields->get_Field(i, &field); FAILED(hr))
                    return hr;
                if (HRESULT hr = readFieldDef(field, def); FAILED(hr))
                    return hr;
                std::string why;
                // Passed over, not refused, so that a caller may hand in an ordinary field list
                // with its own object ID. The table has RID already, and relationships have no
                // geometry.
                if (def.type == esriFieldTypeOID || def.type == esriFieldTypeGeometry)
                    continue;
                // findField sees everything added so far, so an attribute can repeat neither RID
                // nor a key nor an earlier attribute.
                if (!isValidName(def.name, why) || record->findField(def.name) >= 0)
                    return fail(fdo::E_INVALID_FIELD, u"'" + def.name + u"' is no valid attribute name here.",
                                IID_IFeatureWorkspace);
                record->fields.push_back(std::move(def));
            }
        }
    } else if (destination->findField(rel.originForeignKey) < 0) {
        return fail(fdo::E_RELATIONSHIP_INVALID,
                    u"The destination class has no field " + rel.originForeignKey + u".",
                    IID_IFeatureWorkspace);
    }
    record->relationship = rel;
    Store::WriteScope scope(*store_);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    // The same condition that filled in the field list above decides on the table. A simple
    // relationship class has no fields of its own and ends with its catalog record.
    if (rel.attributed)
        if (HRESULT hr = store_->exec(createTableSql(*record)); FAILED(hr))
            return hr;
    if (HRESULT hr = store_->catalog().insert(record); FAILED(hr))
        return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    return datasetObject(record, IID_IRelationshipClass, reinterpret_cast<void**>(relationshipClass));
}

HRESULT Workspace::CreateQueryDef(IQueryDef** queryDef)
{
    COM_FAULT_POINT("IFeatureWorkspace::CreateQueryDef");
    AOE_CHECK_OUT(queryDef);
    *queryDef = static_cast<IQueryDef*>(com::make<QueryDef>(*this).Detach());
    return S_OK;
}

// IWorkspaceEdit

HRESULT Workspace::StartEditing(VARIANT_BOOL)
{
    // The session is kept in the store, not in this object. While it is open, Compact refuses to
    // run and closing the workspace builds no indexes.
    COM_FAULT_POINT("IWorkspaceEdit::StartEditing");
    return store_->startEditing();
}

HRESULT Workspace::StopEditing(VARIANT_BOOL saveEdits)
{
    COM_FAULT_POINT("IWorkspaceEdit::StopEditing");
    // Any value but VARIANT_FALSE saves, so a client that passes 1 in place of VARIANT_TRUE, which
    // is -1, keeps its edits too.
    return store_->stopEditing(saveEdits != VARIANT_FALSE);
}

HRESULT Workspace::IsBeingEdited(VARIANT_BOOL* editing)
{
    COM_FAULT_POINT("IWorkspaceEdit::IsBeingEdited");
    AOE_CHECK_OUT(editing);
    *editing = store_->isEditing() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Workspace::StartEditOperation()
{
    COM_FAULT_POINT("IWorkspaceEdit::StartEditOperation");
    return store_->startEditOperation();
}

HRESULT Workspace::StopEditOperation()
{
    COM_FAULT_POINT("IWorkspaceEdit::StopEditOperation");
    return store_->stopEditOperation();
}

HRESULT Workspace::AbortEditOperation()
{
    COM_FAULT_POINT("IWorkspaceEdit::AbortEditOperation");
    return store_->abortEditOperation();
}

HRESULT Workspace::HasEdits(VARIANT_BOOL* hasEdits)
{
    COM_FAULT_POINT("IWorkspaceEdit::HasEdits");
    AOE_CHECK_OUT(hasEdits);
    *hasEdits = store_->hasEdits() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ITransactions

HRESULT Workspace::StartTransaction()
{
    // Explicit transactions are likewise state of the store, and they hold back Compact and the
    // index building at close just as an edit session does.
    COM_FAULT_POINT("ITransactions::StartTransaction");
    return store_->startTransaction();
}

HRESULT Workspace::CommitTransaction()
{
    COM_FAULT_POINT("ITransactions::CommitTransaction");
    return store_->commitTransaction();
}

HRESULT Workspace::AbortTransaction()
{
    COM_FAULT_POINT("ITransactions::AbortTransaction");
    return store_->abortTransaction();
}

HRESULT Workspace::InTransaction(VARIANT_BOOL* inTransaction)
{
    COM_FAULT_POINT("ITransactions::InTransaction");
    AOE_CHECK_OUT(inTransaction);
    *inTransaction = store_->inExplicitTransaction() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// IWorkspaceDomains

HRESULT Workspace::AddDomain(IDomain* domain, LONG* domainID)
{
    // The domain is read into a record of the engine's own and stored under a name that must be
    // new. Reading and the name check come first, so that a refusal needs no write scope.
    COM_FAULT_POINT("IWorkspaceDomains::AddDomain");
    auto record = std::make_shared<DomainRecord>();
    if (HRESULT hr = readDomain(domain, *record); FAILED(hr))
        return hr;
    std::string why;
    if (store_->catalog().findDomain(record->name))
        return fail(fdo::E_DOMAIN_ALREADY_EXISTS, u"A domain named " + record->name + u" exists already.",
                    IID_IWorkspaceDomains);
    Store::WriteScope scope(*store_);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store_->catalog().insertDomain(record); FAILED(hr))
        return hr;
    if (HRESULT hr = scope.commit(); FAILED(hr))
        return hr;
    // The caller may pass null if it does not want the ID. It is written only after the commit, so
    // a failed call leaves the caller's variable alone.
    if (domainID)
        *domainID = static_cast<LONG>(record->id);
    return S_OK;
}

HRESULT Workspace::DeleteDomain(BSTR name)
{
    COM_FAULT_POINT("IWorkspaceDomains::DeleteDomain");
    auto record = store_->catalog().findDomain(view(name));
    if (!record)
        return fail(fdo::E_DOMAIN_NOT_FOUND, u"There is no domain " + std::u16string(view(name)) + u".",
                    IID_IWorkspaceDomains);
    // A domain still in use cannot go, since fields refer to it by name and would be left with a
    // name that leads nowhere. The first dataset found to use it is named in the error.
    for (const auto& dataset : store_->catalog().datasets()) {
        bool used = false;
        for (const FieldDef& field : dataset->fields)
            used = used || equalsNoCase(field.domain, record->name);
        // Subtypes can assign domains of their own to fields, so looking at the fields alone would
        // miss a domain that only a subtype uses.
        for (const SubtypeDef& subtype : dataset->subtypes)
            for (const auto& [field, domainName] : subtype.domains)
                used = used || equalsNoCase(domainName, record->name);
        if (used)
            return fail(fdo::E_DOMAIN_IN_USE,
                        u"The domain " + record->name + u" is used by " + dataset->name + u".",
                        IID_IWorkspaceDomains);
    }
    Store::WriteScope scope(*store_);
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    if (HRESULT hr = store_->catalog().removeDomain(*record); FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT Workspace::get_Domains(IEnumDomain** domains)
{
    COM_FAULT_POINT("IWorkspaceDomains::get_Domains");
    AOE_CHECK_OUT(domains);
    auto list = com::make<EnumDomain>();
    // The list is filled now, with new objects, so domains added or removed later do not show in
    // an enumeration already handed out.
    for (const auto& record : store_->catalog().domains())
        list->append(domainObject(record->name));
    *domains = static_cast<IEnumDomain*>(list.Detach());
    return S_OK;
}

HRESULT Workspace::get_DomainByName(BSTR name, IDomain** domain)
{
    COM_FAULT_POINT("IWorkspaceDomains::get_DomainByName");
    AOE_CHECK_OUT(domain);
    *domain = domainObject(view(name)).Detach();
    // An unknown name is no failure: the call returns S_FALSE, which SUCCEEDED accepts, with a
    // null domain. Callers must test the pointer, not only the result code.
    return *domain ? S_OK : S_FALSE;
}

HRESULT Workspace::get_DomainsByFieldType(esriFieldType type, IEnumDomain** domains)
{
    COM_FAULT_POINT("IWorkspaceDomains::get_DomainsByFieldType");
    AOE_CHECK_OUT(domains);
    auto list = com::make<EnumDomain>();
    for (const auto& record : store_->catalog().domains())
        if (record->fieldType == type)
            list->append(domainObject(record->name));
    *domains = static_cast<IEnumDomain*>(list.Detach());
    return S_OK;
}

// IDatabaseCompact

HRESULT Workspace::Compact()
{
    COM_FAULT_POINT("IDatabaseCompact::Compact");
    // SQLite refuses VACUUM inside a transaction. Testing first gives the client a clear error,
    // and it is also why the statement below runs without a write scope, on the write lock alone.
    if (store_->inExplicitTransaction() || store_->isEditing())
        return fail(fdo::E_TRANSACTION_OPEN,
                    "A geodatabase is compacted outside transactions and edit sessions.",
                    IID_IDatabaseCompact);
    if (HRESULT hr = store_->acquireWriteLock(); FAILED(hr))
        return hr;
    return store_->exec("VACUUM");
}

HRESULT Workspace::CanCompact(VARIANT_BOOL* canCompact)
{
    COM_FAULT_POINT("IDatabaseCompact::CanCompact");
    // The same condition that Compact tests. The write lock is not tried here, so Compact can
    // still fail when it cannot get the lock, even after this has said yes.
    AOE_CHECK_OUT(canCompact);
    *canCompact = store_->inExplicitTransaction() || store_->isEditing() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT Workspace::get_IsBeingCompacted(VARIANT_BOOL* compacting)
{
    COM_FAULT_POINT("IDatabaseCompact::get_IsBeingCompacted");
    AOE_CHECK_OUT(compacting);
    *compacting = VARIANT_FALSE;
    return S_OK;
}

// IGeodatabaseRelease: the stored release, "major.minor.bugfix".

namespace {
// One part of the stored release, with part from 0 to 2. Scanning stops at the first piece that
// does not fit, and the parts not reached stay 0: "10.8" gives 10, 8 and 0, and a missing entry
// gives 0 for all three. The text is read from the catalog on each call.
LONG releasePart(Store& store, int part)
{
    std::string release;
    store.catalog().getInfo("release", release);
    LONG values[3] = {0, 0, 0};
    std::sscanf(release.c_str(), "%d.%d.%d", &values[0], &values[1], &values[2]);
    return values[part];
}
}  // namespace

HRESULT Workspace::get_MajorVersion(LONG* major)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_MajorVersion");
    AOE_CHECK_OUT(major);
    *major = releasePart(*store_, 0);
    return S_OK;
}

HRESULT Workspace::get_MinorVersion(LONG* minor)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_MinorVersion");
    AOE_CHECK_OUT(minor);
    *minor = releasePart(*store_, 1);
    return S_OK;
}

HRESULT Workspace::get_BugfixVersion(LONG* bugfix)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_BugfixVersion");
    AOE_CHECK_OUT(bugfix);
    *bugfix = releasePart(*store_, 2);
    return S_OK;
}

HRESULT Workspace::get_CurrentRelease(VARIANT_BOOL* current)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_CurrentRelease");
    AOE_CHECK_OUT(current);
    *current = VARIANT_TRUE;
    return S_OK;
}

}  // namespace aoengine
