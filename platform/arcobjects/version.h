// A transactional version of an enterprise geodatabase, as far as saving an
// edit session needs it: its name, and reconciling it with another version.
#pragma once

#include "com/bstr.h"
#include "com/ptr.h"
#include "com/unknown.h"

struct IVersion : IUnknown {
    static constexpr IID iid = com::makeGuid("3A1C8E50-2B7F-4D6A-9E41-7C05D2B8F913");
    virtual HRESULT get_VersionName(BSTR* name) = 0;
};

struct IVersionEdit4 : IUnknown {
    static constexpr IID iid = com::makeGuid("3A1C8E51-2B7F-4D6A-9E41-7C05D2B8F913");
    virtual HRESULT Reconcile4(BSTR targetVersion, VARIANT_BOOL acquireLock, VARIANT_BOOL abortIfConflicts,
                               VARIANT_BOOL childWins, VARIANT_BOOL columnLevel, VARIANT_BOOL* conflicts) = 0;
};

struct ITable;

// A table or feature class that can be registered as versioned.  Tables of
// a geodatabase that keeps no versions do not offer it.
struct IVersionedObject : IUnknown {
    static constexpr IID iid = com::makeGuid("4A1FB361-B863-11D1-9CE7-0000F8780619");
    // The version the object was opened in.
    virtual HRESULT get_Version(IVersion** version) = 0;
    virtual HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* registered) = 0;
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
