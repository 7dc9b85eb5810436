// A feature dataset: a named group of feature classes and relationship
// classes sharing one spatial reference.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/workspace.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

// A COM face over a catalog record that is shared, not copied: a rename or new metadata set here
// shows to other holders of the same record, and a drop made elsewhere shows here.
class FeatureDataset
    : public com::Object<FeatureDataset, IFeatureDataset, IGeoDataset, IMetadata, ISupportErrorInfo> {
public:
    FeatureDataset(Workspace& workspace, std::shared_ptr<DatasetRecord> record);
    ~FeatureDataset() override;

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_FullName(IName** name) override;
    HRESULT get_BrowseName(BSTR* name) override;
    HRESULT put_BrowseName(BSTR name) override;
    HRESULT get_Type(esriDatasetType* type) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT get_Subsets(IEnumDataset** subsets) override;
    HRESULT get_Workspace(IWorkspace** workspace) override;
    HRESULT get_PropertySet(IPropertySet** properties) override;
    HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
    HRESULT Delete() override;
    HRESULT CanRename(VARIANT_BOOL* canRename) override;
    HRESULT Rename(BSTR name) override;
    HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                               esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                               IFeatureClass** featureClass) override;

    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT get_Extent(IEnvelope** extent) override;

    HRESULT get_Metadata(IPropertySet** properties) override;
    HRESULT put_Metadata(IPropertySet* properties) override;

private:
    // Fails once the record is marked dropped. Methods that change the dataset or list its members
    // call it before anything else.
    HRESULT checkAlive();

    // Gives access to the engine's own methods, which IWorkspace does not offer. It owns nothing
    // and relies on workspaceRef_.
    Workspace& workspace_;
    // Counted reference to the same workspace, which keeps workspace_ valid for as long as this
    // object lives.
    com::Ptr<IWorkspace> workspaceRef_;
    std::shared_ptr<DatasetRecord> record_;
};

// Metadata of any dataset record, as an XML property set.
HRESULT metadataOf(const DatasetRecord& record, IPropertySet** properties);
// Replaces the metadata and saves the record; on failure the record keeps its former metadata. The
// iid names the interface reported when the property set is refused.
HRESULT storeMetadata(Store& store, DatasetRecord& record, IPropertySet* properties, const IID& iid);

}  // namespace aoengine
