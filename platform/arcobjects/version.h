// Versions of an enterprise geodatabase: transactional versions (a tree
// under DEFAULT, each owner-qualified), historical versions (DEFAULT as it
// was at a marker or moment), reconcile and post between a version and its
// parent, and the rows of a table that differ between two versions.
#pragma once

#include "com/bstr.h"
#include "com/ptr.h"
#include "com/unknown.h"
#include "com/variant.h"

struct IQueryFilter;
struct IRow;
struct ITable;
struct IVersion;

enum esriVersionAccess {
    esriVersionAccessPrivate = 0,
    esriVersionAccessPublic = 1,
    esriVersionAccessProtected = 2
};

// What a difference cursor delivers: rows inserted, deleted or updated in
// the version asked against the other one.
enum esriDifferenceType {
    esriDifferenceTypeInsert = 0,
    esriDifferenceTypeDeleteNoChange = 1,
    esriDifferenceTypeUpdateNoChange = 2,
};

enum esriConnectionDBMS {
    esriDBMS_Unknown = 0,
    esriDBMS_Oracle = 1,
    esriDBMS_Informix = 2,
    esriDBMS_SQLServer = 3,
    esriDBMS_DB2 = 4,
    esriDBMS_PostgreSQL = 5,
};

// A version's description, readable without connecting to the version.
struct IVersionInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C20-8E4B-4D59-A2C7-1B9E5D0F7A31");
    virtual HRESULT get_VersionName(BSTR* name) = 0;  // owner-qualified
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT get_Access(esriVersionAccess* access) = 0;
    virtual HRESULT get_Created(VARIANT* date) = 0;  // VT_DATE, UTC
    // Null (and S_OK) for the DEFAULT version.
    virtual HRESULT get_Parent(IVersionInfo** parent) = 0;
};

struct IEnumVersionInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C21-8E4B-4D59-A2C7-1B9E5D0F7A31");
    // S_FALSE and a null object at the end.
    virtual HRESULT Next(IVersionInfo** info) = 0;
    virtual HRESULT Reset() = 0;
};

struct IEnumBSTR : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C22-8E4B-4D59-A2C7-1B9E5D0F7A31");
    // S_FALSE and a null text at the end.
    virtual HRESULT Next(BSTR* text) = 0;
    virtual HRESULT Reset() = 0;
};

// A transactional version; the object is the workspace connected to it.
struct IVersion : IUnknown {
    static constexpr IID iid = com::makeGuid("1A945841-B381-11D1-9CE6-0000F8780619");
    virtual HRESULT get_VersionName(BSTR* name) = 0;
    virtual HRESULT get_VersionInfo(IVersionInfo** info) = 0;
    virtual HRESULT get_Access(esriVersionAccess* access) = 0;
    virtual HRESULT put_Access(esriVersionAccess access) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    // A child of this version, owned by the connected user; the name has no
    // owner.  0x800415B6 when the user has a version of that name already.
    virtual HRESULT CreateVersion(BSTR name, IVersion** version) = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT HasParent(VARIANT_BOOL* hasParent) = 0;
};

// A table with rows in conflict after a reconcile.  The object also answers
// IDataset for the table's name.
struct IConflictClass : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C23-8E4B-4D59-A2C7-1B9E5D0F7A31");
    // The object IDs in conflict.
    virtual HRESULT get_ObjectIDs(VARIANT* ids) = 0;  // VT_ARRAY | VT_I4
};

struct IEnumConflictClass : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C24-8E4B-4D59-A2C7-1B9E5D0F7A31");
    virtual HRESULT Next(IConflictClass** conflictClass) = 0;
    virtual HRESULT Reset() = 0;
};

// Reconcile and post of a version with a target version (its parent, or
// one of its ancestors).
struct IVersionEdit4 : IUnknown {
    static constexpr IID iid = com::makeGuid("69D4C025-1A2C-4CCA-B901-20EB2093AB6B");
    virtual HRESULT Reconcile4(BSTR targetVersion, VARIANT_BOOL acquireLock, VARIANT_BOOL abortIfConflicts,
                               VARIANT_BOOL childWins, VARIANT_BOOL columnLevel, VARIANT_BOOL* conflicts) = 0;
    // Whether the version is reconciled with the target's current state.
    virtual HRESULT CanPost(VARIANT_BOOL* canPost) = 0;
    virtual HRESULT Post(BSTR targetVersion) = 0;
    // The names of the tables whose rows differ from the last reconciled
    // target.
    virtual HRESULT get_ModifiedClasses(IEnumBSTR** names) = 0;
    // The tables in conflict found by the last reconcile.
    virtual HRESULT get_ConflictClasses(IEnumConflictClass** classes) = 0;
};

struct IVersionedWorkspace : IUnknown {
    static constexpr IID iid = com::makeGuid("1B256191-B380-11D1-9CE6-0000F8780619");
    // The versions the connected user may read.
    virtual HRESULT get_Versions(IEnumVersionInfo** versions) = 0;
    // 0x80041583 when there is none of that name.
    virtual HRESULT FindVersion(BSTR name, IVersion** version) = 0;
    virtual HRESULT get_DefaultVersion(IVersion** version) = 0;
};

struct IHistoricalMarker : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C25-8E4B-4D59-A2C7-1B9E5D0F7A31");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_TimeStamp(VARIANT* date) = 0;  // VT_DATE, UTC
};

struct IEnumHistoricalMarker : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C26-8E4B-4D59-A2C7-1B9E5D0F7A31");
    virtual HRESULT Next(IHistoricalMarker** marker) = 0;
    virtual HRESULT Reset() = 0;
};

// The DEFAULT version as it was at a moment; the object is the (read-only)
// workspace connected to it.
struct IHistoricalVersion : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C27-8E4B-4D59-A2C7-1B9E5D0F7A31");
    virtual HRESULT get_VersionName(BSTR* name) = 0;  // the marker, or the moment's text
    virtual HRESULT get_TimeStamp(VARIANT* date) = 0;
};

struct IHistoricalWorkspace : IUnknown {
    static constexpr IID iid = com::makeGuid("39C92BB1-28E4-4333-8FBC-4E32FB50AE63");
    virtual HRESULT get_HistoricalMarkers(IEnumHistoricalMarker** markers) = 0;
    virtual HRESULT FindHistoricalVersionByName(BSTR markerName, IHistoricalVersion** version) = 0;
    virtual HRESULT FindHistoricalVersionByTimeStamp(VARIANT date, IHistoricalVersion** version) = 0;
    virtual HRESULT AddHistoricalMarker(BSTR name, VARIANT date, IHistoricalMarker** marker) = 0;
};

struct IDatabaseConnectionInfo : IUnknown {
    static constexpr IID iid = com::makeGuid("6557F590-8A8E-4F2C-A910-4EAC2785F986");
    virtual HRESULT get_ConnectedDatabase(BSTR* database) = 0;
    virtual HRESULT get_ConnectedUser(BSTR* user) = 0;
    virtual HRESULT get_ConnectionDBMS(esriConnectionDBMS* dbms) = 0;
};

// The rows of one table that differ between two versions.
struct IDifferenceCursor : IUnknown {
    static constexpr IID iid = com::makeGuid("6F3A1C28-8E4B-4D59-A2C7-1B9E5D0F7A31");
    // S_FALSE at the end.  The row is null where the kind has none (a
    // deleted row) or the table's rows are not objects of their own.
    virtual HRESULT Next(LONG* objectId, IRow** row) = 0;
};

// A versioned table: its differences against the same table in another
// version.
struct IVersionedTable : IUnknown {
    static constexpr IID iid = com::makeGuid("AA983A4D-8488-11D2-AAE2-00C04FA37585");
    virtual HRESULT Differences(ITable* otherTable, esriDifferenceType type, IQueryFilter* filter,
                                IDifferenceCursor** cursor) = 0;
};

// Multi-user editing of a versioned workspace: versioned (mode 0, edits in
// the version's states) or non-versioned (mode 1, straight into the tables).
enum esriMultiuserEditSessionMode { esriMESMVersioned = 0, esriMESMNonVersioned = 1 };

struct IMultiuserWorkspaceEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("861573B8-DE0E-465A-90A9-1E5ABD99A8B5");
    virtual HRESULT SupportsMultiuserEditSessionMode(esriMultiuserEditSessionMode mode,
                                                     VARIANT_BOOL* supported) = 0;
    virtual HRESULT StartMultiuserEditing(esriMultiuserEditSessionMode mode) = 0;
};

// A table or feature class that can be registered as versioned.  Tables of
// a geodatabase that keeps no versions do not offer it.
struct IVersionedObject : IUnknown {
    static constexpr IID iid = com::makeGuid("4A1FB361-B863-11D1-9CE7-0000F8780619");
    // The version the object was opened in.
    virtual HRESULT get_Version(IVersion** version) = 0;
    virtual HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* registered) = 0;
    // Registering makes the table's rows, as they are, what every version
    // sees; a registered table stays registered.
    virtual HRESULT RegisterAsVersioned(VARIANT_BOOL registered) = 0;
};

// A table that can keep the history of its rows.
struct IArchivableClass : IUnknown {
    static constexpr IID iid = com::makeGuid("5A6D0742-CD6B-4502-9251-AF9CB7ACAD51");
    virtual HRESULT get_IsArchiving(VARIANT_BOOL* archiving) = 0;
};

// The class of an archiving table: its archive table holds each row with the
// moments it began and ceased to be current.
struct IClassArchive : IUnknown {
    static constexpr IID iid = com::makeGuid("C1EAA4CE-BF6D-4956-B4CF-8AEFC0568B83");
    virtual HRESULT get_Archive(ITable** archive) = 0;
};
