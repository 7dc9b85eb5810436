// Query filters, spatial filters and query definitions.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

// Describes what to fetch from tables, in two separate ways. A query filter carries a field list
// and a where clause but names no table and runs nothing itself; a spatial filter adds a geometry
// and a relation to it, and passes wherever a query filter is accepted. A query definition stands
// apart from both: it names its own tables and opens the cursor itself through Evaluate.
struct ICursor;
struct IGeometry;

// The order of the virtual methods is the binary layout that COM callers rely on, and the spatial
// filter's methods follow these, so inserting or moving one shifts all the slots after it.
struct IQueryFilter : IUnknown {
    static constexpr IID iid = com::makeGuid("E5B21410-17A6-11D4-9F4B-00C04F79927C");
    // Comma-separated names of the fields to fetch; "*" or empty: all.
    virtual HRESULT get_SubFields(BSTR* subFields) = 0;
    virtual HRESULT put_SubFields(BSTR subFields) = 0;
    virtual HRESULT AddField(BSTR fieldName) = 0;
    virtual HRESULT get_WhereClause(BSTR* whereClause) = 0;
    virtual HRESULT put_WhereClause(BSTR whereClause) = 0;
};

struct ISpatialFilter : IQueryFilter {
    // Hides the inherited iid; without it ISpatialFilter::iid would name IQueryFilter, and a query
    // for the spatial interface would ask for the base one.
    static constexpr IID iid = com::makeGuid("C926A428-72B5-404F-B789-E7B825022F6A");
    using bases = com::Bases<IQueryFilter>;
    virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
    virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
    // With filterOwnsGeometry the filter may keep the geometry as it is.
    virtual HRESULT putref_GeometryEx(IGeometry* geometry, VARIANT_BOOL filterOwnsGeometry) = 0;
    virtual HRESULT get_GeometryField(BSTR* fieldName) = 0;
    virtual HRESULT put_GeometryField(BSTR fieldName) = 0;
    virtual HRESULT get_SpatialRel(esriSpatialRelEnum* relation) = 0;
    virtual HRESULT put_SpatialRel(esriSpatialRelEnum relation) = 0;
    // A nine-character DE-9IM pattern used with esriSpatialRelRelation.
    virtual HRESULT get_SpatialRelDescription(BSTR* description) = 0;
    // In DE-9IM notation T*F**F***, for example, means "within".
    virtual HRESULT put_SpatialRelDescription(BSTR description) = 0;
    virtual HRESULT get_SearchOrder(esriSearchOrder* order) = 0;
    virtual HRESULT put_SearchOrder(esriSearchOrder order) = 0;
};

// A query over one or more tables: SELECT subfields FROM tables WHERE clause.
struct IQueryDef : IUnknown {
    static constexpr IID iid = com::makeGuid("6091096F-83A2-4515-8CC1-E3CF85C0A1EA");
    virtual HRESULT get_SubFields(BSTR* subFields) = 0;
    virtual HRESULT put_SubFields(BSTR subFields) = 0;
    virtual HRESULT get_Tables(BSTR* tables) = 0;
    virtual HRESULT put_Tables(BSTR tables) = 0;
    virtual HRESULT get_WhereClause(BSTR* whereClause) = 0;
    virtual HRESULT put_WhereClause(BSTR whereClause) = 0;
    virtual HRESULT Evaluate(ICursor** cursor) = 0;
};

inline constexpr CLSID CLSID_QueryFilter = com::makeGuid("FDFEBD95-ED75-11D0-9A95-080009EC734B");
inline constexpr CLSID CLSID_SpatialFilter = com::makeGuid("FDFEBD96-ED75-11D0-9A95-080009EC734B");

// Taken from the iid members, so each id is written in one place.
inline constexpr IID IID_IQueryFilter = IQueryFilter::iid;
inline constexpr IID IID_ISpatialFilter = ISpatialFilter::iid;
inline constexpr IID IID_IQueryDef = IQueryDef::iid;

COM_SMARTPTR_TYPEDEF(IQueryFilter);
COM_SMARTPTR_TYPEDEF(ISpatialFilter);
COM_SMARTPTR_TYPEDEF(IQueryDef);
