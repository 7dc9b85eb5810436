// Query filters, spatial filters and query definitions.
#pragma once

#include "arcobjects/queryfilter.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <string>

namespace aoengine {

class Store;

// The properties every filter shares.
struct FilterText {
    std::u16string whereClause;
    // Empty until a caller names fields; get_SubFields turns the empty form into "*".
    std::u16string subFields;
};

// The IQueryFilter side of a filter: its sub-fields and where clause.  I is
// IQueryFilter or an interface that extends it.
template <class I>
class FilterTextSide : public I {
public:
    HRESULT get_SubFields(BSTR* subFields) override;
    HRESULT put_SubFields(BSTR subFields) override;
    HRESULT AddField(BSTR fieldName) override;
    HRESULT get_WhereClause(BSTR* whereClause) override;
    HRESULT put_WhereClause(BSTR whereClause) override;

protected:
    FilterText text_;
};

// Takes all its filter behaviour from FilterTextSide and adds none of its own.
class QueryFilter : public com::Object<QueryFilter, FilterTextSide<IQueryFilter>, ISupportErrorInfo> {};

// Adds to the text side a geometry and the way rows are to be compared with it. A new filter has
// no geometry, an empty geometry field name, the intersects relation and the spatial search order.
class SpatialFilter : public com::Object<SpatialFilter, FilterTextSide<ISpatialFilter>, ISupportErrorInfo> {
public:
    HRESULT get_Geometry(IGeometry** geometry) override;
    HRESULT putref_Geometry(IGeometry* geometry) override;
    HRESULT putref_GeometryEx(IGeometry* geometry, VARIANT_BOOL filterOwnsGeometry) override;
    HRESULT get_GeometryField(BSTR* fieldName) override;
    HRESULT put_GeometryField(BSTR fieldName) override;
    HRESULT get_SpatialRel(esriSpatialRelEnum* relation) override;
    HRESULT put_SpatialRel(esriSpatialRelEnum relation) override;
    HRESULT get_SpatialRelDescription(BSTR* description) override;
    HRESULT put_SpatialRelDescription(BSTR description) override;
    HRESULT get_SearchOrder(esriSearchOrder* order) override;
    HRESULT put_SearchOrder(esriSearchOrder order) override;

private:
    com::Ptr<IUnknown> geometry_;
    std::u16string geometryField_;
    esriSpatialRelEnum relation_ = esriSpatialRelIntersects;
    std::u16string description_;
    esriSearchOrder order_ = esriSearchOrderSpatial;
};

class Workspace;

class QueryDef : public com::Object<QueryDef, IQueryDef, ISupportErrorInfo> {
public:
    explicit QueryDef(Workspace& workspace);

    HRESULT get_SubFields(BSTR* subFields) override;
    HRESULT put_SubFields(BSTR subFields) override;
    HRESULT get_Tables(BSTR* tables) override;
    HRESULT put_Tables(BSTR tables) override;
    HRESULT get_WhereClause(BSTR* whereClause) override;
    HRESULT put_WhereClause(BSTR whereClause) override;
    HRESULT Evaluate(ICursor** cursor) override;

private:
    // Keeps the workspace alive as long as the definition exists. owner_ is a plain reference to
    // the same object and would dangle without this count.
    com::Ptr<IUnknown> workspace_;
    // The same object as workspace_, kept by its concrete type because Evaluate passes it to
    // QueryCursor::open.
    Workspace& owner_;
    // Starts as "*", where the filters start empty, so the getter can return it unchanged. An
    // empty string put here stays empty.
    std::u16string subFields_ = u"*";
    std::u16string tables_;
    std::u16string whereClause_;
};

}  // namespace aoengine
