/*
 * Exposes one feature dataset record of the workspace's catalog as a COM object. Simple getters
 * answer from the shared DatasetRecord, while Rename and the metadata setter change that record in
 * memory first, save it through the store and put the old value back when saving fails. Delete
 * takes the member datasets along under one write scope. Operations that need a living dataset
 * call checkAlive first, because a client can still hold the object after its record is dropped.
 * metadataOf and storeMetadata work on a plain record and are not tied to this class.
 */
#include "arcobjects/engine/featuredataset.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/nameobjects.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

namespace aoengine {

HRESULT metadataOf(const DatasetRecord& record, IPropertySet** properties)
{
    AOE_CHECK_OUT(properties);
    auto set = com::make<XmlPropertySet>();
    // A record without metadata still gives a property set, only with no document set on it, so
    // the caller gets an object either way.
    if (record.metadata)
        set->setDocument(*record.metadata);
    *properties = static_cast<IPropertySet*>(set.Detach());
    return S_OK;
}

HRESULT storeMetadata(Store& store, DatasetRecord& record, IPropertySet* properties, const IID& iid)
{
    std::u16string xml;
    // Both refusals come before the record is touched, so a null or non-XML property set leaves
    // the old metadata in place.
    if (!properties || !xmlDocumentOf(properties, xml))
        return fail(E_INVALIDARG, "Metadata is given as an XML property set.", iid);
    // The catalog saves the record as it stands in memory, so the new text has to go in before
    // save. The old value is kept, including the state of having none, to undo that.
    std::optional<std::u16string> before = record.metadata;
    record.metadata = xml;
    Store::WriteScope scope(store);
    HRESULT hr = scope.begin();
    if (SUCCEEDED(hr))
        hr = store.catalog().save(record);
    if (SUCCEEDED(hr))
        hr = scope.commit();
    // This one check covers a failure of begin, save or commit. Without it, holders of the record
    // would read metadata that was never stored.
    if (FAILED(hr))
        record.metadata = before;
    return hr;
}

FeatureDataset::FeatureDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record)
    : workspace_(workspace), workspaceRef_(static_cast<IWorkspace*>(&workspace)), record_(std::move(record))
{
}

FeatureDataset::~FeatureDataset()
{
    // The workspace is told by id that this object is gone. workspaceRef_ is released only after
    // this body has run, so the workspace still exists for the call.
    workspace_.forgetDataset(record_->id);
}

HRESULT FeatureDataset::checkAlive()
{
    if (record_->dropped)
        return fail(fdo::E_FEATURE_DATASET_NOT_FOUND,
                    u"The feature dataset " + record_->name + u" no longer exists.", IID_IDataset);
    return S_OK;
}

HRESULT FeatureDataset::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_Name");
    return copyText(record_->name, name);
}

HRESULT FeatureDataset::get_FullName(IName** name)
{
    COM_FAULT_POINT("IDataset::get_FullName");
    AOE_CHECK_OUT(name);
    *name = static_cast<IName*>(com::make<DatasetName>(workspace_, record_).Detach());
    return S_OK;
}

HRESULT FeatureDataset::get_BrowseName(BSTR* name)
{
    COM_FAULT_POINT("IDataset::get_BrowseName");
    return copyText(record_->name, name);
}

HRESULT FeatureDataset::put_BrowseName(BSTR)
{
    COM_FAULT_POINT("IDataset::put_BrowseName");
    return fail(E_INVALIDARG, "The browse name of a local dataset is its name.", IID_IDataset);
}

HRESULT FeatureDataset::get_Type(esriDatasetType* type)
{
    COM_FAULT_POINT("IDataset::get_Type");
    AOE_CHECK_OUT(type);
    *type = esriDTFeatureDataset;
    return S_OK;
}

HRESULT FeatureDataset::get_Category(BSTR* category)
{
    COM_FAULT_POINT("IDataset::get_Category");
    return copyText(u"Feature Dataset", category);
}

HRESULT FeatureDataset::get_Subsets(IEnumDataset** subsets)
{
    COM_FAULT_POINT("IDataset::get_Subsets");
    if (HRESULT hr = checkAlive(); FAILED(hr))
        return hr;
    // The record's id is passed as the parent, with esriDTAny so that the members are not narrowed
    // to one type.
    return listDatasets(workspace_, record_->id, esriDTAny, subsets);
}

HRESULT FeatureDataset::get_Workspace(IWorkspace** workspace)
{
    COM_FAULT_POINT("IDataset::get_Workspace");
    AOE_CHECK_OUT(workspace);
    *workspace = workspaceRef_.GetInterfacePtr();
    (*workspace)->AddRef();
    return S_OK;
}

HRESULT FeatureDataset::get_PropertySet(IPropertySet** properties)
{
    COM_FAULT_POINT("IDataset::get_PropertySet");
    AOE_CHECK_OUT(properties);
    *properties = makePropertySet({}).Detach();
    return S_OK;
}

HRESULT FeatureDataset::CanDelete(VARIANT_BOOL* canDelete)
{
    COM_FAULT_POINT("IDataset::CanDelete");
    AOE_CHECK_OUT(canDelete);
    *canDelete = VARIANT_TRUE;
    return S_OK;
}

HRESULT FeatureDataset::Delete()
{
    COM_FAULT_POINT("IDataset::Delete");
    if (HRESULT hr = checkAlive(); FAILED(hr))
        return hr;
    // The classes inside go with it, relationship classes first.
    std::vector<com::Ptr<IDataset>> members;
    // This loop only collects the members. Deleting them here would change the catalog while its
    // list is being walked.
    for (const auto& record : workspace_.store().catalog().datasets()) {
        if (record->parent != record_->id)
            continue;
        com::Ptr<IDataset> member;
        if (HRESULT hr = workspace_.datasetObject(record, IID_IDataset, reinterpret_cast<void**>(&member));
            FAILED(hr))
            return hr;
        // Relationship classes go to the front and the rest to the back. Records in the order A,
        // R1, B, R2, with R1 and R2 as relationship classes, give R2, R1, A, B.
        if (record->type == esriDTRelationshipClass)
            members.insert(members.begin(), member);
        else
            members.push_back(member);
    }
    // The scope opens before the first member is deleted and commits after the dataset's own
    // record is removed, so each early return in between leaves without a commit.
    Store::WriteScope scope(workspace_.store());
    if (HRESULT hr = scope.begin(); FAILED(hr))
        return hr;
    for (auto& member : members)
        if (HRESULT hr = member->Delete(); FAILED(hr))
            return hr;
    // The dataset's record goes last, after the members that name it as their parent.
    if (HRESULT hr = workspace_.store().catalog().remove(*record_); FAILED(hr))
        return hr;
    return scope.commit();
}

HRESULT FeatureDataset::CanRename(VARIANT_BOOL* canRename)
{
    COM_FAULT_POINT("IDataset::CanRename");
    AOE_CHECK_OUT(canRename);
    *canRename = VARIANT_TRUE;
    return S_OK;
}

HRESULT FeatureDataset::Rename(BSTR name)
{
    COM_FAULT_POINT("IDataset::Rename");
    if (HRESULT hr = checkAlive(); FAILED(hr))
        return hr;
    std::string why;
    if (!isValidName(view(name), why))
        return fail(fdo::E_INVALID_TABLE_NAME, "The name is no valid dataset name: " + why + ".",
                    IID_IDataset);
    auto existing = workspace_.store().catalog().find(view(name));
    // The comparison is by record pointer, so a name that already leads to this same dataset is no
    // conflict.
    if (existing && existing != record_)
        return fail(fdo::E_TABLE_ALREADY_EXISTS, "A dataset of that name exists already.", IID_IDataset);
    // saveRecord writes the name held in the record, so it is changed first and restored if saving
    // fails.
    std::u16string before = record_->name;
    record_->name = std::u16string(view(name));
    HRESULT hr = workspace_.store().saveRecord(*record_);
    if (FAILED(hr))
        record_->name = before;
    return hr;
}

HRESULT FeatureDataset::CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                           esriFeatureType featureType, BSTR shapeFieldName,
                                           BSTR configKeyword, IFeatureClass** featureClass)
{
    COM_FAULT_POINT("IFeatureDataset::CreateFeatureClass");
    if (HRESULT hr = checkAlive(); FAILED(hr))
        return hr;
    // The only thing added here is the record's id as the parent; the workspace checks the
    // arguments and creates the class.
    return workspace_.createFeatureClass(record_->id, name, fields, clsid, extClsid, featureType,
                                         shapeFieldName, configKeyword, featureClass);
}

HRESULT FeatureDataset::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGeoDataset::get_SpatialReference");
    AOE_CHECK_OUT(reference);
    // The record holds the reference as a general interface pointer, so the caller's
    // ISpatialReference is obtained by a query.
    return queryOut(record_->spatialReference.GetInterfacePtr(), IID_ISpatialReference, reference);
}

HRESULT FeatureDataset::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IGeoDataset::get_Extent");
    AOE_CHECK_OUT(extent);
    *extent = nullptr;
    return fail(E_NOTIMPL, "Extents need the geometry classes.", IID_IGeoDataset);
}

HRESULT FeatureDataset::get_Metadata(IPropertySet** properties)
{
    COM_FAULT_POINT("IMetadata::get_Metadata");
    return metadataOf(*record_, properties);
}

HRESULT FeatureDataset::put_Metadata(IPropertySet* properties)
{
    COM_FAULT_POINT("IMetadata::put_Metadata");
    if (HRESULT hr = checkAlive(); FAILED(hr))
        return hr;
    return storeMetadata(workspace_.store(), *record_, properties, IID_IMetadata);
}

}  // namespace aoengine
