// The IDataset side of a dataset kept as one catalog record of a local
// workspace (raster and mosaic datasets).  Derived gives its dataset type,
// category and properties, says what deleting it removes beside its record,
// and offers record_, workspace_, workspaceRef_ and checkAlive to this base.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/workspace.h"
#include "com/fault.h"

namespace aoengine {

// Derived passes itself as the template argument and calls to it are bound at compile time.
// Besides the members listed above it must supply datasetProperties(), deleteOwnRecords() and the
// constants kDatasetType, kDatasetCategory and kRenameRefusal. Members that are private in Derived
// need this base as a friend.
template <class Derived>
class RecordDataset : public IDataset {
public:
    HRESULT get_Name(BSTR* name) override
    {
        COM_FAULT_POINT("IDataset::get_Name");
        return copyText(self().record_->name, name);
    }

    HRESULT get_FullName(IName** name) override
    {
        COM_FAULT_POINT("IDataset::get_FullName");
        // Detach hands the new object's own reference to the caller, so no AddRef follows.
        // get_Workspace shares a pointer this object keeps and therefore has to add one.
        AOE_CHECK_OUT(name);
        *name = static_cast<IName*>(com::make<DatasetName>(self().workspace_, self().record_).Detach());
        return S_OK;
    }

    HRESULT get_BrowseName(BSTR* name) override
    {
        COM_FAULT_POINT("IDataset::get_BrowseName");
        return copyText(self().record_->name, name);
    }

    // Refused because get_BrowseName and get_Name both read the record's name; there is no
    // separate text to set.
    HRESULT put_BrowseName(BSTR) override
    {
        COM_FAULT_POINT("IDataset::put_BrowseName");
        return fail(E_INVALIDARG, "The browse name of a local dataset is its name.", IID_IDataset);
    }

    HRESULT get_Type(esriDatasetType* type) override
    {
        COM_FAULT_POINT("IDataset::get_Type");
        AOE_CHECK_OUT(type);
        *type = Derived::kDatasetType;
        return S_OK;
    }

    HRESULT get_Category(BSTR* category) override
    {
        COM_FAULT_POINT("IDataset::get_Category");
        return copyText(Derived::kDatasetCategory, category);
    }

    // A local dataset reports no subsets as a null enumerator with S_OK, so callers have to test
    // the pointer and not just the result.
    HRESULT get_Subsets(IEnumDataset** subsets) override
    {
        COM_FAULT_POINT("IDataset::get_Subsets");
        AOE_CHECK_OUT(subsets);
        *subsets = nullptr;
        return S_OK;
    }

    HRESULT get_Workspace(IWorkspace** workspace) override
    {
        COM_FAULT_POINT("IDataset::get_Workspace");
        // workspaceRef_ must hold a workspace by now, since AddRef is called through it.
        AOE_CHECK_OUT(workspace);
        *workspace = self().workspaceRef_.GetInterfacePtr();
        (*workspace)->AddRef();
        return S_OK;
    }

    HRESULT get_PropertySet(IPropertySet** properties) override
    {
        COM_FAULT_POINT("IDataset::get_PropertySet");
        AOE_CHECK_OUT(properties);
        *properties = makePropertySet(self().datasetProperties()).Detach();
        return S_OK;
    }

    HRESULT CanDelete(VARIANT_BOOL* canDelete) override
    {
        COM_FAULT_POINT("IDataset::CanDelete");
        AOE_CHECK_OUT(canDelete);
        *canDelete = VARIANT_TRUE;
        return S_OK;
    }

    // Removes the dataset's own records and its catalog record in one write.
    HRESULT Delete() override
    {
        COM_FAULT_POINT("IDataset::Delete");
        // Asked before the write scope opens, so a dataset that is gone fails without a write
        // being started.
        if (HRESULT hr = self().checkAlive(IID_IDataset); FAILED(hr))
            return hr;
        Store& store = self().workspace_.store();
        Store::WriteScope scope(store);
        if (HRESULT hr = scope.begin(); FAILED(hr))
            return hr;
        // Both removals run inside the one scope, and commit is reached only when both succeed. A
        // failure in either returns with the scope uncommitted.
        if (HRESULT hr = self().deleteOwnRecords(); FAILED(hr))
            return hr;
        if (HRESULT hr = store.catalog().remove(*self().record_); FAILED(hr))
            return hr;
        return scope.commit();
    }

    HRESULT CanRename(VARIANT_BOOL* canRename) override
    {
        COM_FAULT_POINT("IDataset::CanRename");
        AOE_CHECK_OUT(canRename);
        *canRename = VARIANT_FALSE;
        return S_OK;
    }

    // Agrees with CanRename, which answers false; the wording of the refusal comes from Derived.
    HRESULT Rename(BSTR) override
    {
        COM_FAULT_POINT("IDataset::Rename");
        return fail(E_NOTIMPL, Derived::kRenameRefusal, IID_IDataset);
    }

private:
    // The cast is unchecked: it holds only while Derived really inherits from
    // RecordDataset<Derived>.
    Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace aoengine
