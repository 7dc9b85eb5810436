// Relationship classes and their relationships.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

struct IObject;
struct IObjectClass;
struct IRelationshipClass;

// One relationship between an origin and a destination object.  The
// relationships of an attributed class are also rows (IRow) of the
// relationship class's table.
struct IRelationship : IUnknown {
    static constexpr IID iid = com::makeGuid("FFB22E56-6020-4932-B743-C1770689BF3D");
    virtual HRESULT get_OriginObject(IObject** origin) = 0;
    virtual HRESULT get_DestinationObject(IObject** destination) = 0;
    virtual HRESULT get_RelationshipClass(IRelationshipClass** relationshipClass) = 0;
};

struct IRelationshipClass : IUnknown {
    static constexpr IID iid = com::makeGuid("22B00693-8895-11D2-8A0D-006097AFF44E");
    virtual HRESULT get_RelationshipClassID(LONG* id) = 0;
    virtual HRESULT get_OriginClass(IObjectClass** originClass) = 0;
    virtual HRESULT get_DestinationClass(IObjectClass** destinationClass) = 0;
    virtual HRESULT get_ForwardPathLabel(BSTR* label) = 0;
    virtual HRESULT get_BackwardPathLabel(BSTR* label) = 0;
    virtual HRESULT get_Cardinality(esriRelCardinality* cardinality) = 0;
    virtual HRESULT get_Notification(esriRelNotification* notification) = 0;
    virtual HRESULT get_IsComposite(VARIANT_BOOL* composite) = 0;
    virtual HRESULT get_OriginPrimaryKey(BSTR* field) = 0;
    virtual HRESULT get_DestinationPrimaryKey(BSTR* field) = 0;
    virtual HRESULT get_OriginForeignKey(BSTR* field) = 0;
    virtual HRESULT get_DestinationForeignKey(BSTR* field) = 0;
    virtual HRESULT get_IsAttributed(VARIANT_BOOL* attributed) = 0;
    virtual HRESULT CreateRelationship(IObject* origin, IObject* destination,
                                       IRelationship** relationship) = 0;
    virtual HRESULT DeleteRelationship(IObject* origin, IObject* destination) = 0;
    // S_FALSE and null when the two objects are not related.
    virtual HRESULT GetRelationship(IObject* origin, IObject* destination, IRelationship** relationship) = 0;
    // A set of IRelationship in which the object takes part.
    virtual HRESULT GetRelationshipsForObject(IObject* object, ISet** relationships) = 0;
    // A set of the IObject at the other end of the object's relationships.
    virtual HRESULT GetObjectsRelatedToObject(IObject* object, ISet** objects) = 0;
};

struct IEnumRelationshipClass : IUnknown {
    static constexpr IID iid = com::makeGuid("AF367C51-1EDB-42D6-BB25-CEEE4141DC2C");
    // S_FALSE and null at the end.
    virtual HRESULT Next(IRelationshipClass** relationshipClass) = 0;
    virtual HRESULT Reset() = 0;
};

inline constexpr IID IID_IRelationship = IRelationship::iid;
inline constexpr IID IID_IRelationshipClass = IRelationshipClass::iid;
inline constexpr IID IID_IEnumRelationshipClass = IEnumRelationshipClass::iid;

COM_SMARTPTR_TYPEDEF(IRelationship);
COM_SMARTPTR_TYPEDEF(IRelationshipClass);
COM_SMARTPTR_TYPEDEF(IEnumRelationshipClass);
