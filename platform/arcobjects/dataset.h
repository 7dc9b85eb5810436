// Datasets, dataset names and feature datasets.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

struct IEnumDataset;
struct IEnumDatasetName;
struct IEnvelope;
struct IFeatureClass;
struct IFields;
struct ISpatialReference;
struct IWorkspace;
struct IWorkspaceName;

struct IDataset : IUnknown {
    static constexpr IID iid = com::makeGuid("2D04C042-7766-11D0-B77D-00805F7CED21");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_FullName(IName** name) = 0;
    virtual HRESULT get_BrowseName(BSTR* name) = 0;
    virtual HRESULT put_BrowseName(BSTR name) = 0;
    virtual HRESULT get_Type(esriDatasetType* type) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    // The datasets a feature dataset holds, in creation order.
    virtual HRESULT get_Subsets(IEnumDataset** subsets) = 0;
    virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
    virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
    virtual HRESULT CanDelete(VARIANT_BOOL* canDelete) = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT CanRename(VARIANT_BOOL* canRename) = 0;
    virtual HRESULT Rename(BSTR name) = 0;
};

struct IEnumDataset : IUnknown {
    static constexpr IID iid = com::makeGuid("CFBDF98D-0389-4025-9987-E452E6E08FD6");
    // S_FALSE and a null dataset at the end.
    virtual HRESULT Next(IDataset** dataset) = 0;
    virtual HRESULT Reset() = 0;
};

struct IDatasetName : IUnknown {
    static constexpr IID iid = com::makeGuid("6C06DB0F-6F8A-4D16-846C-CF3F72122648");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Type(esriDatasetType* type) = 0;
    virtual HRESULT get_Category(BSTR* category) = 0;
    virtual HRESULT get_WorkspaceName(IWorkspaceName** workspaceName) = 0;
    virtual HRESULT get_SubsetNames(IEnumDatasetName** names) = 0;
};

struct IEnumDatasetName : IUnknown {
    static constexpr IID iid = com::makeGuid("47A3BE51-929C-4915-9608-1DB82B532DC9");
    // S_FALSE and a null name at the end.
    virtual HRESULT Next(IDatasetName** name) = 0;
    virtual HRESULT Reset() = 0;
};

struct IFeatureDatasetName : IUnknown {
    static constexpr IID iid = com::makeGuid("89E7591A-C287-11D1-AA77-00C04FA33A15");
    virtual HRESULT get_FeatureClassNames(IEnumDatasetName** names) = 0;
    virtual HRESULT get_RelationshipClassNames(IEnumDatasetName** names) = 0;
};

struct IFeatureDataset : IDataset {
    static constexpr IID iid = com::makeGuid("066D5124-A29C-4886-BADA-EF2A399528F7");
    using bases = com::Bases<IDataset>;
    virtual HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                       esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                                       IFeatureClass** featureClass) = 0;
};

// What an extension of a feature dataset (a cadastral fabric, say) holds.
struct IDatasetContainer3 : IUnknown {
    static constexpr IID iid = com::makeGuid("C826E861-DBFA-4B86-95FE-8352E287E284");
    virtual HRESULT get_DatasetNames(esriDatasetType type, IEnumDatasetName** names) = 0;
};

// The extensions of a feature dataset, one per dataset type.  Feature
// datasets that can hold none do not offer it.
struct IFeatureDatasetExtensionContainer : IUnknown {
    static constexpr IID iid = com::makeGuid("23869B3A-1AD9-468B-9E52-6FDC3C261FDA");
    virtual HRESULT FindExtension(esriDatasetType type, IUnknown** extension) = 0;
};

// A dataset with a spatial reference and an extent.
struct IGeoDataset : IUnknown {
    static constexpr IID iid = com::makeGuid("34C20004-4D3C-11D0-92D8-00805F7C28B0");
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
};

// Privileges of the connected user on a dataset: a sum of esriSQLPrivilege.
struct ISQLPrivilege : IUnknown {
    static constexpr IID iid = com::makeGuid("A867A185-C5CB-11D2-AAE2-00C04FA37849");
    virtual HRESULT get_SQLPrivileges(LONG* privileges) = 0;
};

// A dataset's metadata document, as an XML property set.
struct IMetadata : IUnknown {
    static constexpr IID iid = com::makeGuid("5DE04A82-24E4-11D3-A641-0008C7D3AE50");
    virtual HRESULT get_Metadata(IPropertySet** properties) = 0;
    virtual HRESULT put_Metadata(IPropertySet* properties) = 0;
};

inline constexpr IID IID_IDataset = IDataset::iid;
inline constexpr IID IID_IEnumDataset = IEnumDataset::iid;
inline constexpr IID IID_IDatasetName = IDatasetName::iid;
inline constexpr IID IID_IEnumDatasetName = IEnumDatasetName::iid;
inline constexpr IID IID_IFeatureDatasetName = IFeatureDatasetName::iid;
inline constexpr IID IID_IFeatureDataset = IFeatureDataset::iid;
inline constexpr IID IID_IGeoDataset = IGeoDataset::iid;
inline constexpr IID IID_ISQLPrivilege = ISQLPrivilege::iid;
inline constexpr IID IID_IMetadata = IMetadata::iid;

COM_SMARTPTR_TYPEDEF(IDataset);
COM_SMARTPTR_TYPEDEF(IEnumDataset);
COM_SMARTPTR_TYPEDEF(IDatasetName);
COM_SMARTPTR_TYPEDEF(IEnumDatasetName);
COM_SMARTPTR_TYPEDEF(IFeatureDatasetName);
COM_SMARTPTR_TYPEDEF(IFeatureDataset);
COM_SMARTPTR_TYPEDEF(IGeoDataset);
COM_SMARTPTR_TYPEDEF(ISQLPrivilege);
COM_SMARTPTR_TYPEDEF(IMetadata);
