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
