/*
 * Stores what callers set on filters and query definitions and hands it back through COM
 * out-parameters. The text half of both filters is one template, instantiated here for the plain
 * and the spatial interface; the spatial filter adds geometry, relation and search order as
 * further state. The text setters store strings without parsing them, so a wrong field name or
 * clause is not reported when it is set. Evaluate is where stored text is put to use: it passes
 * the definition's three strings and its workspace to QueryCursor::open.
 */
#include "arcobjects/engine/filterobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/querycursor.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/workspace.h"
#include "com/fault.h"

namespace aoengine {

namespace {

// An empty list and "*" both stand for all fields, so the first field named replaces them instead
// of being appended. Starting from "*", adding NAME and then AREA gives "NAME" and then
// "NAME,AREA". Duplicates are not looked for.
void addField(FilterText& text, std::u16string_view field)
{
    if (text.subFields.empty() || text.subFields == u"*") {
        text.subFields = std::u16string(field);
        return;
    }
    text.subFields += u",";
    text.subFields += field;
}

}  // namespace

template <class I>
HRESULT FilterTextSide<I>::get_SubFields(BSTR* subFields)
{
    COM_FAULT_POINT("IQueryFilter::get_SubFields");
    // An unset list reads back as "*" while text_ itself stays empty, so code that reads text_
    // directly has to treat the two alike, as addField does.
    return copyText(text_.subFields.empty() ? u"*" : text_.subFields, subFields);
}

template <class I>
HRESULT FilterTextSide<I>::put_SubFields(BSTR subFields)
{
    COM_FAULT_POINT("IQueryFilter::put_SubFields");
    text_.subFields = std::u16string(view(subFields));
    return S_OK;
}

template <class I>
HRESULT FilterTextSide<I>::AddField(BSTR fieldName)
{
    COM_FAULT_POINT("IQueryFilter::AddField");
    addField(text_, view(fieldName));
    return S_OK;
}

template <class I>
HRESULT FilterTextSide<I>::get_WhereClause(BSTR* whereClause)
{
    COM_FAULT_POINT("IQueryFilter::get_WhereClause");
    return copyText(text_.whereClause, whereClause);
}

template <class I>
HRESULT FilterTextSide<I>::put_WhereClause(BSTR whereClause)
{
    COM_FAULT_POINT("IQueryFilter::put_WhereClause");
    text_.whereClause = std::u16string(view(whereClause));
    return S_OK;
}

// The member definitions live in this source file, so other files can link only against the
// interfaces instantiated here. A filter over another interface needs a line of its own.
template class FilterTextSide<IQueryFilter>;
template class FilterTextSide<ISpatialFilter>;

HRESULT SpatialFilter::get_Geometry(IGeometry** geometry)
{
    COM_FAULT_POINT("ISpatialFilter::get_Geometry");
    AOE_CHECK_OUT(geometry);
    // The geometry is held as IUnknown, so the interface the caller wants is queried for on the
    // way out.
    return queryOut(geometry_.GetInterfacePtr(), IID_IGeometry, geometry);
}

HRESULT SpatialFilter::putref_Geometry(IGeometry* geometry)
{
    COM_FAULT_POINT("ISpatialFilter::putref_Geometry");
    geometry_ = unknownOf(geometry);
    return S_OK;
}

// The second argument plays no part: the geometry is stored just as by putref_Geometry.
HRESULT SpatialFilter::putref_GeometryEx(IGeometry* geometry, VARIANT_BOOL)
{
    COM_FAULT_POINT("ISpatialFilter::putref_GeometryEx");
    geometry_ = unknownOf(geometry);
    return S_OK;
}

HRESULT SpatialFilter::get_GeometryField(BSTR* fieldName)
{
    COM_FAULT_POINT("ISpatialFilter::get_GeometryField");
    return copyText(geometryField_, fieldName);
}

HRESULT SpatialFilter::put_GeometryField(BSTR fieldName)
{
    COM_FAULT_POINT("ISpatialFilter::put_GeometryField");
    geometryField_ = std::u16string(view(fieldName));
    return S_OK;
}

HRESULT SpatialFilter::get_SpatialRel(esriSpatialRelEnum* relation)
{
    COM_FAULT_POINT("ISpatialFilter::get_SpatialRel");
    AOE_CHECK_OUT(relation);
    *relation = relation_;
    return S_OK;
}

HRESULT SpatialFilter::put_SpatialRel(esriSpatialRelEnum relation)
{
    COM_FAULT_POINT("ISpatialFilter::put_SpatialRel");
    // A COM caller can pass any integer as the enumeration, hence the range test. Both ends are
    // accepted, so the undefined relation can be set as well. A refused number leaves relation_ as
    // it was.
    if (relation < esriSpatialRelUndefined || relation > esriSpatialRelRelation)
        return fail(E_INVALIDARG, "There is no spatial relation of that number.", IID_ISpatialFilter);
    relation_ = relation;
    return S_OK;
}

HRESULT SpatialFilter::get_SpatialRelDescription(BSTR* description)
{
    COM_FAULT_POINT("ISpatialFilter::get_SpatialRelDescription");
    return copyText(description_, description);
}

HRESULT SpatialFilter::put_SpatialRelDescription(BSTR description)
{
    COM_FAULT_POINT("ISpatialFilter::put_SpatialRelDescription");
    description_ = std::u16string(view(description));
    return S_OK;
}

HRESULT SpatialFilter::get_SearchOrder(esriSearchOrder* order)
{
    COM_FAULT_POINT("ISpatialFilter::get_SearchOrder");
    AOE_CHECK_OUT(order);
    *order = order_;
    return S_OK;
}

HRESULT SpatialFilter::put_SearchOrder(esriSearchOrder order)
{
    COM_FAULT_POINT("ISpatialFilter::put_SearchOrder");
    order_ = order;
    return S_OK;
}

// QueryDef

QueryDef::QueryDef(Workspace& workspace) : workspace_(static_cast<IWorkspace*>(&workspace)), owner_(workspace)
{
}

HRESULT QueryDef::get_SubFields(BSTR* subFields)
{
    COM_FAULT_POINT("IQueryDef::get_SubFields");
    return copyText(subFields_, subFields);
}

HRESULT QueryDef::put_SubFields(BSTR subFields)
{
    COM_FAULT_POINT("IQueryDef::put_SubFields");
    subFields_ = std::u16string(view(subFields));
    return S_OK;
}

HRESULT QueryDef::get_Tables(BSTR* tables)
{
    COM_FAULT_POINT("IQueryDef::get_Tables");
    return copyText(tables_, tables);
}

HRESULT QueryDef::put_Tables(BSTR tables)
{
    COM_FAULT_POINT("IQueryDef::put_Tables");
    tables_ = std::u16string(view(tables));
    return S_OK;
}

HRESULT QueryDef::get_WhereClause(BSTR* whereClause)
{
    COM_FAULT_POINT("IQueryDef::get_WhereClause");
    return copyText(whereClause_, whereClause);
}

HRESULT QueryDef::put_WhereClause(BSTR whereClause)
{
    COM_FAULT_POINT("IQueryDef::put_WhereClause");
    whereClause_ = std::u16string(view(whereClause));
    return S_OK;
}

HRESULT QueryDef::Evaluate(ICursor** cursor)
{
    COM_FAULT_POINT("IQueryDef::Evaluate");
    // The out-pointer is cleared before the query is opened, so a failure that does not touch it
    // leaves the caller with null and not a stale pointer.
    AOE_CHECK_OUT(cursor);
    *cursor = nullptr;
    // The strings go over as they stand now, so one definition can be changed and evaluated again.
    // An empty table list is not caught here; the result of open is the answer.
    return QueryCursor::open(owner_, subFields_, tables_, whereClause_, cursor);
}

}  // namespace aoengine
