// Knowledge graphs: a graph service whose entity types and relationship
// types are tables and feature classes of a feature workspace, its graph data
// model, and the portal sign-in that opening a service needs.
#pragma once

#include "arcobjects/esrisystem.h"
#include "arcobjects/workspace.h"

struct IGraphEntityType : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B01");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // Whether the entities of the type have a shape (a feature class).
    virtual HRESULT get_IsSpatial(VARIANT_BOOL* spatial) = 0;
};

struct IGraphRelationshipType : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B02");
    virtual HRESULT get_Name(BSTR* name) = 0;
    // The entity type a relationship may start (end) at; empty: any.
    virtual HRESULT get_OriginEntityType(BSTR* name) = 0;
    virtual HRESULT get_DestinationEntityType(BSTR* name) = 0;
};

// A collection of types.  GetByName answers S_OK with the type of that name
// (names compare without case), or S_FALSE and null when there is none.
struct IGraphEntityTypes : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B03");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, IGraphEntityType** type) = 0;
    virtual HRESULT GetByName(BSTR name, IGraphEntityType** type) = 0;
};

struct IGraphRelationshipTypes : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B04");
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, IGraphRelationshipType** type) = 0;
    virtual HRESULT GetByName(BSTR name, IGraphRelationshipType** type) = 0;
};

// A copy of the graph data model, as it was when it was taken.
struct IDEGraphDataModel : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B05");
    virtual HRESULT get_GraphEntityTypes(IGraphEntityTypes** types) = 0;
    virtual HRESULT get_GraphRelationshipTypes(IGraphRelationshipTypes** types) = 0;
};

// Answered by the workspace of a knowledge graph, beside IFeatureWorkspace.
struct IKnowledgeGraphWorkspace : IUnknown {
    static constexpr IID iid = com::makeGuid("32A9F774-84F8-4BD4-B4E0-FA134E5346AA");
    virtual HRESULT GetGraphDataModelCopy(IDEGraphDataModel** model) = 0;
};

// Knows which portal owns a service.
struct IServiceConnectionManager : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B06");
    // service holds the service address as "URL".
    virtual HRESULT GetOwningSystemUrl(IPropertySet* service, BSTR* portalUrl) = 0;
};

// The portal sign-on of the process.  A sign-in lasts until it is signed
// out or the process ends; services of a portal open only while it lasts.
struct IAGOSignOnX : IUnknown {
    static constexpr IID iid = com::makeGuid("5B0E2C41-7A7D-4C1E-9C57-2E1F4D6A8B07");
    virtual HRESULT SignOut(OLE_HANDLE hWnd, BSTR portalUrl) = 0;
    virtual HRESULT GetTokenWithCredentials(OLE_HANDLE hWnd, BSTR portalUrl, BSTR user, BSTR password,
                                            BSTR* token, BSTR* referer, LONG* expiresMinutes,
                                            VARIANT_BOOL* ssl) = 0;
};

// The user's list of portals.
struct IPortalManagerX : IUnknown {
    static constexpr IID iid = com::makeGuid("F32CEF98-3A2E-487E-89CD-59DCC109182A");
    virtual HRESULT get_PortalCount(LONG* count) = 0;
    virtual HRESULT get_Portal(LONG index, BSTR* url) = 0;
    virtual HRESULT AddPortal(BSTR url) = 0;
};

inline constexpr CLSID CLSID_ServiceConnectionManager = com::makeGuid("9BBDB188-9217-490E-A68B-507955DA6F0E");
inline constexpr CLSID CLSID_AGOSignOnX = com::makeGuid("3FA5A2BB-38E0-4446-934B-75E03E8C14A6");
