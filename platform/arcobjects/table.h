// Object classes: tables, feature classes, subtypes and class extensions.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

struct ICursor;
struct IDomain;
struct IEnumRelationshipClass;
struct IFeature;
struct IFeatureBuffer;
struct IFeatureCursor;
struct IFeatureDataset;
struct IField;
struct IFields;
struct IIndex;
struct IIndexes;
struct IQueryFilter;
struct IRow;
struct IRowBuffer;

// What every table and feature class has: fields, indexes, the object-ID
// field and the class identifiers it was created with.
struct IClass : IUnknown {
    static constexpr IID iid = com::makeGuid("46C7DCA9-2632-446C-8E8C-8804DDD7780C");
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT get_Indexes(IIndexes** indexes) = 0;
    virtual HRESULT AddField(IField* field) = 0;
    virtual HRESULT DeleteField(IField* field) = 0;
    virtual HRESULT AddIndex(IIndex* index) = 0;
    virtual HRESULT DeleteIndex(IIndex* index) = 0;
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;
    virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
    virtual HRESULT get_OIDFieldName(BSTR* name) = 0;
    virtual HRESULT get_CLSID(IUID** clsid) = 0;
    virtual HRESULT get_EXTCLSID(IUID** extClsid) = 0;
    // The class extension object; S_OK and null when the class has none.
    virtual HRESULT get_Extension(IUnknown** extension) = 0;
    virtual HRESULT get_ExtensionProperties(IPropertySet** properties) = 0;
};

struct ITable : IClass {
    static constexpr IID iid = com::makeGuid("FCB01CB5-9F0B-11D0-BEC7-00805F7C4268");
    using bases = com::Bases<IClass>;
    // A new row, stored at once with the fields' default values.
    virtual HRESULT CreateRow(IRow** row) = 0;
    virtual HRESULT GetRow(LONG oid, IRow** row) = 0;
    // oids: a VARIANT array of VT_I4 object IDs.
    virtual HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) = 0;
    virtual HRESULT CreateRowBuffer(IRowBuffer** buffer) = 0;
    virtual HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) = 0;
    virtual HRESULT DeleteSearchedRows(IQueryFilter* filter) = 0;
    virtual HRESULT RowCount(IQueryFilter* filter, LONG* count) = 0;
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
    virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;
    // With buffering, rows are written when the buffer fills and at Flush,
    // where the errors of buffered rows surface.
    virtual HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) = 0;
};

struct IObjectClass : IClass {
    static constexpr IID iid = com::makeGuid("1AFCDB31-AC09-11D2-8A1E-006097AFF44E");
    using bases = com::Bases<IClass>;
    virtual HRESULT get_ObjectClassID(LONG* id) = 0;
    virtual HRESULT get_RelationshipClasses(esriRelRole role, IEnumRelationshipClass** classes) = 0;
    virtual HRESULT get_AliasName(BSTR* alias) = 0;
};

struct IFeatureClass : IObjectClass {
    static constexpr IID iid = com::makeGuid("D4803EE6-79F4-11D0-97FC-0080C7F79481");
    using bases = com::Bases<IObjectClass, IClass>;
    // An esriGeometryType value.
    virtual HRESULT get_ShapeType(LONG* shapeType) = 0;
    virtual HRESULT get_FeatureType(esriFeatureType* featureType) = 0;
    virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
    virtual HRESULT get_AreaField(IField** field) = 0;
    virtual HRESULT get_LengthField(IField** field) = 0;
    // Null when the class stands at the top level of the workspace.
    virtual HRESULT get_FeatureDataset(IFeatureDataset** dataset) = 0;
    virtual HRESULT get_FeatureClassID(LONG* id) = 0;
    virtual HRESULT CreateFeature(IFeature** feature) = 0;
    virtual HRESULT GetFeature(LONG oid, IFeature** feature) = 0;
    virtual HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
    virtual HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) = 0;
    virtual HRESULT FeatureCount(IQueryFilter* filter, LONG* count) = 0;
    virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
    virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
    virtual HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) = 0;
};

// While load-only mode is on the spatial index is not maintained; it is
// rebuilt in one pass when the mode is switched off.
struct IFeatureClassLoad : IUnknown {
    static constexpr IID iid = com::makeGuid("98BE78DD-DEBF-4E38-BC13-C459B6D93209");
    virtual HRESULT get_LoadOnlyMode(VARIANT_BOOL* loadOnly) = 0;
    virtual HRESULT put_LoadOnlyMode(VARIANT_BOOL loadOnly) = 0;
};

struct IEnumSubtype : IUnknown {
    static constexpr IID iid = com::makeGuid("A69C8B0E-386E-472B-87F7-90815196B90C");
    // S_FALSE at the end.
    virtual HRESULT Next(LONG* code, BSTR* name) = 0;
    virtual HRESULT Reset() = 0;
};

// Subtypes of a class: codes of the subtype field with names, and per
// subtype the default value and domain of each field.
struct ISubtypes : IUnknown {
    static constexpr IID iid = com::makeGuid("AEF78514-848F-11D2-AABA-00C04FA37B82");
    virtual HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) = 0;
    virtual HRESULT get_DefaultSubtypeCode(LONG* code) = 0;
    virtual HRESULT put_DefaultSubtypeCode(LONG code) = 0;
    virtual HRESULT get_DefaultValue(LONG subtypeCode, BSTR fieldName, VARIANT* value) = 0;
    virtual HRESULT put_DefaultValue(LONG subtypeCode, BSTR fieldName, VARIANT value) = 0;
    // S_FALSE and a null domain when the field has none for the subtype.
    virtual HRESULT get_Domain(LONG subtypeCode, BSTR fieldName, IDomain** domain) = 0;
    virtual HRESULT putref_Domain(LONG subtypeCode, BSTR fieldName, IDomain* domain) = 0;
    virtual HRESULT get_SubtypeFieldName(BSTR* name) = 0;
    virtual HRESULT put_SubtypeFieldName(BSTR name) = 0;
    virtual HRESULT get_SubtypeFieldIndex(LONG* index) = 0;
    virtual HRESULT get_SubtypeName(LONG subtypeCode, BSTR* name) = 0;
    virtual HRESULT get_Subtypes(IEnumSubtype** subtypes) = 0;
    virtual HRESULT AddSubtype(LONG subtypeCode, BSTR name) = 0;
    virtual HRESULT DeleteSubtype(LONG subtypeCode) = 0;
};

// Schema changes of an existing class.
struct IClassSchemaEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("4B35F814-0417-47E3-8DFC-CAD58746693B");
    virtual HRESULT AlterDefaultValue(BSTR fieldName, VARIANT value) = 0;
    virtual HRESULT AlterDomain(BSTR fieldName, IDomain* domain) = 0;
    virtual HRESULT AlterFieldAliasName(BSTR fieldName, BSTR alias) = 0;
    virtual HRESULT AlterAliasName(BSTR alias) = 0;
    virtual HRESULT AlterClassExtensionCLSID(IUID* extClsid, IPropertySet* properties) = 0;
};

// Whether a class keeps global IDs, and the field that holds them: also the
// field unregistered through IGlobalIDRegistration, while it takes the
// values writers give.
struct IClassGlobalIDs : IUnknown {
    static constexpr IID iid = com::makeGuid("310E1637-77D5-4847-9361-F98EEF1E5BAC");
    virtual HRESULT get_HasGlobalID(VARIANT_BOOL* has) = 0;
    virtual HRESULT get_GlobalIDFieldName(BSTR* name) = 0;
};

// Registering makes a GUID field the class's global-ID field again;
// unregistering makes the global-ID field a GUID field that keeps the
// values written into it (a row without one gets its own; a value given
// twice is refused).
struct IGlobalIDRegistration : IUnknown {
    static constexpr IID iid = com::makeGuid("F14139C3-B498-4B42-AA6C-5960028554E0");
    virtual HRESULT RegisterGlobalID(BSTR fieldName) = 0;
    virtual HRESULT UnregisterGlobalID(BSTR fieldName) = 0;
};

// Implemented by class extension objects: the class hands itself and the
// extension's stored properties to a new extension.
struct IClassExtension : IUnknown {
    static constexpr IID iid = com::makeGuid("91BF1E49-09F2-4206-8BEB-C3985D4B9FC3");
    virtual HRESULT Init(IClass* ownerClass, IPropertySet* properties) = 0;
    virtual HRESULT Shutdown() = 0;
};

inline constexpr IID IID_IClass = IClass::iid;
inline constexpr IID IID_ITable = ITable::iid;
inline constexpr IID IID_IObjectClass = IObjectClass::iid;
inline constexpr IID IID_IFeatureClass = IFeatureClass::iid;
inline constexpr IID IID_IFeatureClassLoad = IFeatureClassLoad::iid;
inline constexpr IID IID_IEnumSubtype = IEnumSubtype::iid;
inline constexpr IID IID_ISubtypes = ISubtypes::iid;
inline constexpr IID IID_IClassSchemaEdit = IClassSchemaEdit::iid;
inline constexpr IID IID_IClassExtension = IClassExtension::iid;

// Class identifiers given to CreateTable and CreateFeatureClass.
inline constexpr const char* kObjectClassClsid = "{7A566981-C114-11D2-8A28-006097AFF44E}";
inline constexpr const char* kFeatureClassClsid = "{52353152-891A-11D0-BEC6-00805F7C4268}";

COM_SMARTPTR_TYPEDEF(IClass);
COM_SMARTPTR_TYPEDEF(ITable);
COM_SMARTPTR_TYPEDEF(IObjectClass);
COM_SMARTPTR_TYPEDEF(IFeatureClass);
COM_SMARTPTR_TYPEDEF(IFeatureClassLoad);
COM_SMARTPTR_TYPEDEF(IEnumSubtype);
COM_SMARTPTR_TYPEDEF(ISubtypes);
COM_SMARTPTR_TYPEDEF(IClassSchemaEdit);
COM_SMARTPTR_TYPEDEF(IClassExtension);
