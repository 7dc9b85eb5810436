// Geometric networks: feature classes of junctions and edges whose features
// are joined where their shapes meet.  The logical network behind them
// numbers its elements (junctions and edges, separately) and knows which
// junctions each edge element runs between.  A complex edge is one feature
// made of several edge elements, cut where junctions lie on its vertices.
#pragma once

#include "arcobjects/geometry.h"

struct IFeatureDataset;

enum esriElementType { esriETNone = 0, esriETJunction = 1, esriETEdge = 2 };

enum esriNetworkFeatureAncillaryRole { esriNFARNone = 0, esriNFARSource = 1, esriNFARSink = 2 };

// The name of the field that keeps a junction's ancillary role.
inline constexpr const char16_t* kAncillaryRoleField = u"AncillaryRole";

// Iterates the element ids of a lookup.
struct IEnumNetEID : IUnknown {
    static constexpr IID iid = com::makeGuid("5DB91DB4-AFB4-11D0-9CCD-00805F74D243");
    virtual HRESULT Reset() = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    // S_FALSE and eid 0 after the last one.
    virtual HRESULT Next(LONG* eid) = 0;
};

// The logical network of a geometric network.
struct INetwork : IUnknown {
    static constexpr IID iid = com::makeGuid("AC243718-FA0C-41CD-BD3D-5FDA49BC7348");
    virtual HRESULT get_ElementCount(esriElementType type, LONG* count) = 0;
};

// Element ids of features and the features of element ids.
struct INetElements : IUnknown {
    static constexpr IID iid = com::makeGuid("5DB91DB3-AFB4-11D0-9CCD-00805F74D243");
    virtual HRESULT GetEIDs(LONG classId, LONG oid, esriElementType type, IEnumNetEID** eids) = 0;
    // The class and object of an element, and its place in the feature
    // (the position of an edge element along a complex edge, from 1; 0 for
    // the other elements).  An orphan junction belongs to class 0.
    virtual HRESULT QueryIDs(LONG eid, esriElementType type, LONG* classId, LONG* oid, LONG* subId) = 0;
};

struct INetTopology : IUnknown {
    static constexpr IID iid = com::makeGuid("803B5FF1-0AB3-11D1-9CD6-00805F74D243");
    virtual HRESULT GetFromToJunctionEIDs(LONG edgeEID, LONG* fromJunctionEID, LONG* toJunctionEID) = 0;
};

struct IGeometricNetwork : IUnknown {
    static constexpr IID iid = com::makeGuid("395B3F79-2F19-4392-AF75-0BFFF2ABA8B2");
    virtual HRESULT get_Network(INetwork** network) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
};

// A feature class that takes part in a geometric network.
struct INetworkClass : IUnknown {
    static constexpr IID iid = com::makeGuid("EE2896B0-5ED8-11D2-AA8A-00C04FA37B82");
    virtual HRESULT get_GeometricNetwork(IGeometricNetwork** network) = 0;
};

// Any network feature: joins a stored feature to its network.
struct INetworkFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("317E551C-55FC-11D1-AE55-0000F80372B4");
    virtual HRESULT Connect() = 0;
};

struct IEdgeFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("84FBB0C8-EA84-11D1-AECC-0000F80372B4");
    virtual HRESULT get_FromJunctionEID(LONG* eid) = 0;
    virtual HRESULT get_ToJunctionEID(LONG* eid) = 0;
};

struct ISimpleEdgeFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("4DBC418C-EA1A-11D1-AA91-00C04FA37B81");
    virtual HRESULT get_EID(LONG* eid) = 0;
};

struct IComplexEdgeFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("66F783AE-EA1B-11D1-AA91-00C04FA37B81");
    // Junction features along the edge, its ends included.
    virtual HRESULT get_JunctionFeatureCount(LONG* count) = 0;
    virtual HRESULT get_GeometryForEdgeElement(LONG edgeEID, IGeometry** geometry) = 0;
    // Joins the edge to its network, cut at the junctions on its vertices.
    virtual HRESULT ConnectAtIntermediateVertices() = 0;
};

struct IComplexNetworkFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("6BD2B5C0-C503-11D1-AEA9-0000F80372B4");
    virtual HRESULT get_EdgeElementCount(LONG* count) = 0;
};

struct ISimpleJunctionFeature : IUnknown {
    static constexpr IID iid = com::makeGuid("F9B04A4A-557A-11D1-AE55-0000F80372B4");
    // Edge features that end or pass at the junction.
    virtual HRESULT get_EdgeFeatureCount(LONG* count) = 0;
    virtual HRESULT get_EID(LONG* eid) = 0;
};

// Whether a junction is a source or sink of flow; kept in the class's
// field kAncillaryRoleField.
struct INetworkAncillaryRole : IUnknown {
    static constexpr IID iid = com::makeGuid("2C411BAE-EA1A-11D1-AA91-00C04FA37B81");
    virtual HRESULT get_AncillaryRole(esriNetworkFeatureAncillaryRole* role) = 0;
    virtual HRESULT put_AncillaryRole(esriNetworkFeatureAncillaryRole role) = 0;
};

// Builds a geometric network over feature classes of one feature dataset
// from the features they hold.
struct INetworkLoader : IUnknown {
    static constexpr IID iid = com::makeGuid("F1D03A76-A743-44FC-BCF9-D14B2062D285");
    virtual HRESULT putref_FeatureDataset(IFeatureDataset* dataset) = 0;
    virtual HRESULT put_NetworkName(BSTR name) = 0;
    // A junction or edge class of the dataset (by its feature type).
    virtual HRESULT AddFeatureClass(BSTR className) = 0;
    virtual HRESULT LoadNetwork() = 0;
};

inline constexpr CLSID CLSID_NetworkLoader = com::makeGuid("0E5D6D74-459E-4C6B-96EB-9293DF6F3CE1");

inline constexpr IID IID_IEnumNetEID = IEnumNetEID::iid;
inline constexpr IID IID_INetwork = INetwork::iid;
inline constexpr IID IID_INetElements = INetElements::iid;
inline constexpr IID IID_INetTopology = INetTopology::iid;
inline constexpr IID IID_IGeometricNetwork = IGeometricNetwork::iid;
inline constexpr IID IID_INetworkClass = INetworkClass::iid;
inline constexpr IID IID_INetworkFeature = INetworkFeature::iid;
inline constexpr IID IID_IEdgeFeature = IEdgeFeature::iid;
inline constexpr IID IID_ISimpleEdgeFeature = ISimpleEdgeFeature::iid;
inline constexpr IID IID_IComplexEdgeFeature = IComplexEdgeFeature::iid;
inline constexpr IID IID_IComplexNetworkFeature = IComplexNetworkFeature::iid;
inline constexpr IID IID_ISimpleJunctionFeature = ISimpleJunctionFeature::iid;
inline constexpr IID IID_INetworkAncillaryRole = INetworkAncillaryRole::iid;
inline constexpr IID IID_INetworkLoader = INetworkLoader::iid;

COM_SMARTPTR_TYPEDEF(IEnumNetEID);
COM_SMARTPTR_TYPEDEF(INetwork);
COM_SMARTPTR_TYPEDEF(INetElements);
COM_SMARTPTR_TYPEDEF(INetTopology);
COM_SMARTPTR_TYPEDEF(IGeometricNetwork);
COM_SMARTPTR_TYPEDEF(INetworkClass);
COM_SMARTPTR_TYPEDEF(INetworkFeature);
COM_SMARTPTR_TYPEDEF(IEdgeFeature);
COM_SMARTPTR_TYPEDEF(ISimpleEdgeFeature);
COM_SMARTPTR_TYPEDEF(IComplexEdgeFeature);
COM_SMARTPTR_TYPEDEF(IComplexNetworkFeature);
COM_SMARTPTR_TYPEDEF(ISimpleJunctionFeature);
COM_SMARTPTR_TYPEDEF(INetworkAncillaryRole);
COM_SMARTPTR_TYPEDEF(INetworkLoader);
