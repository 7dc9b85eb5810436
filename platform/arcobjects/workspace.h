// Workspace factories, workspaces and workspace names; editing and
// transactions of a workspace.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

// Declares the abstract COM interfaces through which callers open, describe, fill and edit a
// geodatabase, with the class ids that start the chain. Control runs from a factory, created by
// CoCreateInstance, through Open or OpenFromFile to an IWorkspace; its editing, transaction,
// domain and maintenance sides are separate interfaces, asked for with QueryInterface. Every
// method is pure virtual and answers an HRESULT, with results returned through out pointers, and a
// returned interface pointer is a reference the caller must release. The order of methods in a
// struct is its vtable order, so callers and implementers must be built from the same declaration.
struct IDomain;
struct IEnumDomain;
struct IEnumDataset;
struct IEnumDatasetName;
struct IFeatureClass;
struct IFeatureDataset;
struct IFields;
struct IObjectClass;
struct IQueryDef;
struct IRelationshipClass;
struct ISpatialReference;
struct ITable;
struct IWorkspace;
struct IWorkspaceName;

struct IWorkspaceFactory : IUnknown {
    // The id belongs to the type, so a template can take it from T::iid. It is the interface's
    // identity in QueryInterface: change it and objects built with the old value no longer answer
    // for it.
    static constexpr IID iid = com::makeGuid("F173FC16-D63A-11D1-AA81-00C04FA33A15");
    // Creates a geodatabase named name in the folder parentDirectory.
    virtual HRESULT Create(BSTR parentDirectory, BSTR name, IPropertySet* connectionProperties,
                           OLE_HANDLE hWnd, IWorkspaceName** workspaceName) = 0;
    // Opens the geodatabase the property set names ("DATABASE").
    virtual HRESULT Open(IPropertySet* connectionProperties, OLE_HANDLE hWnd, IWorkspace** workspace) = 0;
    virtual HRESULT OpenFromFile(BSTR fileName, OLE_HANDLE hWnd, IWorkspace** workspace) = 0;
    // The answer is in the flag, while the HRESULT only tells whether the question could be
    // answered. VARIANT_TRUE is -1, not 1, so compare the flag with VARIANT_FALSE.
    virtual HRESULT IsWorkspace(BSTR fileName, VARIANT_BOOL* isWorkspace) = 0;
    // Yields the same kind of property set that Open takes, so a caller can inspect or alter the
    // settings before opening.
    virtual HRESULT ReadConnectionPropertiesFromFile(BSTR fileName, IPropertySet** connectionProperties) = 0;
    virtual HRESULT GetClassID(IUID** classID) = 0;
    virtual HRESULT get_WorkspaceType(esriWorkspaceType* type) = 0;
    // The caller owns the returned BSTR and frees it with SysFreeString, as with the other BSTR
    // out parameters here.
    virtual HRESULT get_WorkspaceDescription(VARIANT_BOOL plural, BSTR* description) = 0;
};

// Describes a workspace by path, factory and connection properties, so that it can be passed
// around without being opened.
struct IWorkspaceName : IUnknown {
    static constexpr IID iid = com::makeGuid("EB34789C-59C2-438D-B1F6-814415C6615C");
    virtual HRESULT get_PathName(BSTR* path) = 0;
    virtual HRESULT put_PathName(BSTR path) = 0;
    virtual HRESULT get_WorkspaceFactoryProgID(BSTR* progID) = 0;
    // The factory is named by ProgID text, such as "esriDataSourcesGDB.FileGDBWorkspaceFactory",
    // not by CLSID.
    virtual HRESULT put_WorkspaceFactoryProgID(BSTR progID) = 0;
    virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;
    virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;
    virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;
    virtual HRESULT get_Type(esriWorkspaceType* type) = 0;
    virtual HRESULT get_BrowseName(BSTR* name) = 0;
};

struct IWorkspace : IUnknown {
    static constexpr IID iid = com::makeGuid("D4803EE1-79F4-11D0-97FC-0080C7F79481");
    virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;
    virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;
    // Hands out the datasets themselves; get_DatasetNames is the lighter choice when a listing is
    // enough.
    virtual HRESULT get_Datasets(esriDatasetType type, IEnumDataset** datasets) = 0;
    // The top-level datasets of the type (esriDTAny: all) in creation order.
    virtual HRESULT get_DatasetNames(esriDatasetType type, IEnumDatasetName** names) = 0;
    virtual HRESULT get_PathName(BSTR* path) = 0;
    virtual HRESULT get_Type(esriWorkspaceType* type) = 0;
    virtual HRESULT IsDirectory(VARIANT_BOOL* isDirectory) = 0;
    virtual HRESULT Exists(VARIANT_BOOL* exists) = 0;
    // Runs one SQL statement on the geodatabase.
    virtual HRESULT ExecuteSQL(BSTR statement) = 0;
};

// Opens and creates the contents of a workspace; query the IWorkspace for it. A feature class
// inside a feature dataset is opened by its own name, without the dataset's.
struct IFeatureWorkspace : IUnknown {
    static constexpr IID iid = com::makeGuid("D9CAB491-3F69-11D1-B095-0000F8780820");
    virtual HRESULT OpenTable(BSTR name, ITable** table) = 0;
    virtual HRESULT CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid, BSTR configKeyword,
                                ITable** table) = 0;
    virtual HRESULT OpenFeatureClass(BSTR name, IFeatureClass** featureClass) = 0;
    // shapeFieldName must name the geometry field contained in fields, since that field carries
    // the geometry type and spatial reference.
    virtual HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extClsid,
                                       esriFeatureType featureType, BSTR shapeFieldName, BSTR configKeyword,
                                       IFeatureClass** featureClass) = 0;
    virtual HRESULT OpenFeatureDataset(BSTR name, IFeatureDataset** dataset) = 0;
    // The spatial reference is given here because the feature classes in the dataset share it.
    virtual HRESULT CreateFeatureDataset(BSTR name, ISpatialReference* spatialReference,
                                         IFeatureDataset** dataset) = 0;
    virtual HRESULT OpenRelationshipClass(BSTR name, IRelationshipClass** relationshipClass) = 0;
    // For a one-to-many relationship without attributes, originPrimaryKey is a field of the origin
    // class and originForeignKey a field of the destination class: origin key 7 relates to each
    // destination row whose foreign key holds 7. A many-to-many or attributed relationship keeps
    // its pairs in a table of its own, and only then do the destination keys and
    // relationshipFields come into play.
    virtual HRESULT CreateRelationshipClass(BSTR name, IObjectClass* originClass,
                                            IObjectClass* destinationClass, BSTR forwardLabel,
                                            BSTR backwardLabel, esriRelCardinality cardinality,
                                            esriRelNotification notification, VARIANT_BOOL isComposite,
                                            VARIANT_BOOL isAttributed, IFields* relationshipFields,
                                            BSTR originPrimaryKey, BSTR destinationPrimaryKey,
                                            BSTR originForeignKey, BSTR destinationForeignKey,
                                            IRelationshipClass** relationshipClass) = 0;
    virtual HRESULT CreateQueryDef(IQueryDef** queryDef) = 0;
};

// An edit session holds every change until StopEditing saves or discards
// it; an edit operation is a unit inside it that can be aborted alone.
struct IWorkspaceEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("995D5C92-15C6-11D2-89ED-006097AFF44E");
    // Calls nest: StartEditing, then StartEditOperation and its stop or abort, any number of
    // times, then StopEditing. With two operations, the second aborted, StopEditing(VARIANT_TRUE)
    // saves the changes of the first alone.
    virtual HRESULT StartEditing(VARIANT_BOOL withUndoRedo) = 0;
    virtual HRESULT StopEditing(VARIANT_BOOL saveEdits) = 0;
    virtual HRESULT IsBeingEdited(VARIANT_BOOL* editing) = 0;
    virtual HRESULT StartEditOperation() = 0;
    virtual HRESULT StopEditOperation() = 0;
    // Takes the place of StopEditOperation for a failed operation; the session stays open for the
    // next one.
    virtual HRESULT AbortEditOperation() = 0;
    // Ask before StopEditing to learn whether there is anything to save.
    virtual HRESULT HasEdits(VARIANT_BOOL* hasEdits) = 0;
};

// Pair each StartTransaction with one commit or abort, on error paths too. An ArcObjects edit
// session manages its own transactions, so use these for direct updates outside one.
struct ITransactions : IUnknown {
    static constexpr IID iid = com::makeGuid("F05D9BC1-D03C-11D1-887F-0000F877762D");
    virtual HRESULT StartTransaction() = 0;
    virtual HRESULT CommitTransaction() = 0;
    virtual HRESULT AbortTransaction() = 0;
    virtual HRESULT InTransaction(VARIANT_BOOL* inTransaction) = 0;
};

// Offered by workspaces that commit on their own every N changes.
struct ITransactionsOptions : IUnknown {
    static constexpr IID iid = com::makeGuid("6E45153F-DF82-11D1-AA82-00C04FA37585");
    // Automatic commits limit what an abort can undo: at an interval of 1000, after 2500 changes
    // the first 2000 are already committed.
    virtual HRESULT put_AutoCommitInterval(LONG interval) = 0;
    virtual HRESULT get_AutoCommitInterval(LONG* interval) = 0;
};

// Domains belong to the workspace, and fields of its tables refer to them. SUCCEEDED accepts the
// S_FALSE of get_DomainByName, so test the pointer before using it.
struct IWorkspaceDomains : IUnknown {
    static constexpr IID iid = com::makeGuid("D80957F0-8883-11D2-AABB-00C04FA37B82");
    virtual HRESULT AddDomain(IDomain* domain, LONG* domainID) = 0;
    virtual HRESULT DeleteDomain(BSTR name) = 0;
    virtual HRESULT get_Domains(IEnumDomain** domains) = 0;
    // S_FALSE and a null domain when none has the name.
    virtual HRESULT get_DomainByName(BSTR name, IDomain** domain) = 0;
    virtual HRESULT get_DomainsByFieldType(esriFieldType type, IEnumDomain** domains) = 0;
};

// Reclaims the space of deleted rows.
struct IDatabaseCompact : IUnknown {
    static constexpr IID iid = com::makeGuid("660214D1-7C1B-11D3-80EA-00C04F686238");
    virtual HRESULT Compact() = 0;
    virtual HRESULT CanCompact(VARIANT_BOOL* canCompact) = 0;
    virtual HRESULT get_IsBeingCompacted(VARIANT_BOOL* compacting) = 0;
};

// The release of the geodatabase's schema.
struct IGeodatabaseRelease : IUnknown {
    static constexpr IID iid = com::makeGuid("1E525447-5A6A-4EF5-9683-C5114AA045DD");
    // Compare major first, then minor, then bugfix: 3.0.9 is older than 3.1.0.
    virtual HRESULT get_MajorVersion(LONG* major) = 0;
    virtual HRESULT get_MinorVersion(LONG* minor) = 0;
    virtual HRESULT get_BugfixVersion(LONG* bugfix) = 0;
    virtual HRESULT get_CurrentRelease(VARIANT_BOOL* current) = 0;
};

inline constexpr CLSID CLSID_FileGDBWorkspaceFactory = com::makeGuid("71FE75F0-EA0C-4406-873E-B7D53748AE7E");
inline constexpr CLSID CLSID_SqliteWorkspaceFactory = com::makeGuid("DEB394DD-6F72-4C2C-AB4D-4C4E04CBBF9F");
inline constexpr CLSID CLSID_SdeWorkspaceFactory = com::makeGuid("D9B4FA40-D6D9-11D1-AA81-00C04FA33A15");
inline constexpr CLSID CLSID_KnowledgeGraphWorkspaceFactory =
    com::makeGuid("10BE8ACD-4B84-4958-9231-A9A8B92C2709");
// Creates an empty name object, to be filled through the put_ methods of IWorkspaceName.
inline constexpr CLSID CLSID_WorkspaceName = com::makeGuid("01900F52-89EC-477F-A488-7DF77535CE8D");

// The customary COM spellings, copied from the types so that each GUID is written once.
inline constexpr IID IID_IWorkspaceFactory = IWorkspaceFactory::iid;
inline constexpr IID IID_IWorkspaceName = IWorkspaceName::iid;
inline constexpr IID IID_IWorkspace = IWorkspace::iid;
inline constexpr IID IID_IFeatureWorkspace = IFeatureWorkspace::iid;
inline constexpr IID IID_IWorkspaceEdit = IWorkspaceEdit::iid;
inline constexpr IID IID_ITransactions = ITransactions::iid;
inline constexpr IID IID_ITransactionsOptions = ITransactionsOptions::iid;
inline constexpr IID IID_IWorkspaceDomains = IWorkspaceDomains::iid;
inline constexpr IID IID_IDatabaseCompact = IDatabaseCompact::iid;
inline constexpr IID IID_IGeodatabaseRelease = IGeodatabaseRelease::iid;

// An interface added above needs its line here as well to get a smart pointer type.
COM_SMARTPTR_TYPEDEF(IWorkspaceFactory);
COM_SMARTPTR_TYPEDEF(IWorkspaceName);
COM_SMARTPTR_TYPEDEF(IWorkspace);
COM_SMARTPTR_TYPEDEF(IFeatureWorkspace);
COM_SMARTPTR_TYPEDEF(IWorkspaceEdit);
COM_SMARTPTR_TYPEDEF(ITransactions);
COM_SMARTPTR_TYPEDEF(ITransactionsOptions);
COM_SMARTPTR_TYPEDEF(IWorkspaceDomains);
COM_SMARTPTR_TYPEDEF(IDatabaseCompact);
COM_SMARTPTR_TYPEDEF(IGeodatabaseRelease);
