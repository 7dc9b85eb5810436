// Rows, features and row buffers.  A row holds its values as VARIANTs of
// the fields' types; a shape read from the store stays encoded until it is
// asked for.
#pragma once

#include "arcobjects/engine/geometry/pointobject.h"
#include "arcobjects/engine/tableobject.h"
#include "arcobjects/relationship.h"
#include "arcobjects/row.h"
#include "com/errorinfo.h"
#include "com/object.h"

namespace aoengine {

class Row : public com::Object<Row, IFeature, IFeatureBuffer, IRowSubtypes, IRelationship, IValidate,
                               ISupportErrorInfo> {
public:
    // table: the row's table; schema: the fields when the row comes from a
    // query over several tables (then table is null).
    Row(com::Ptr<ITable> table, Table* owner, std::shared_ptr<const DatasetRecord> schema, RowValues values,
        bool isBuffer);

    HRESULT QueryInterface(REFIID riid, void** out) override;

    RowValues& values() { return values_; }
    Table* owner() const { return owner_; }
    bool isBuffer() const { return isBuffer_; }
    // The relationship this row stands for (rows of attributed relationship
    // classes).
    void setRelationship(com::Ptr<IObject> origin, com::Ptr<IObject> destination);

    // IRowBuffer
    HRESULT get_Value(LONG index, VARIANT* value) override;
    HRESULT put_Value(LONG index, VARIANT value) override;
    HRESULT get_Fields(IFields** fields) override;
    // IRow
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
    HRESULT get_OID(LONG* oid) override;
    HRESULT get_Table(ITable** table) override;
    HRESULT Store() override;
    HRESULT Delete() override;
    // IObject
    HRESULT get_Class(IObjectClass** objectClass) override;
    // IFeature, IFeatureBuffer
    HRESULT get_Shape(IGeometry** shape) override;
    HRESULT putref_Shape(IGeometry* shape) override;
    HRESULT get_ShapeCopy(IGeometry** shape) override;
    HRESULT get_Extent(IEnvelope** extent) override;
    HRESULT get_FeatureType(esriFeatureType* featureType) override;
    // IRowSubtypes
    HRESULT get_SubtypeCode(LONG* code) override;
    HRESULT put_SubtypeCode(LONG code) override;
    HRESULT InitDefaultValues() override;
    // IRelationship
    HRESULT get_OriginObject(IObject** origin) override;
    HRESULT get_DestinationObject(IObject** destination) override;
    HRESULT get_RelationshipClass(IRelationshipClass** relationshipClass) override;
    // IValidate
    HRESULT Validate(BSTR* errorMessage, VARIANT_BOOL* isValid) override;

private:
    const DatasetRecord& schema() const { return *schema_; }
    // QueryInterface for every interface but the feature buffer of a
    // feature while queries are not watched.
    HRESULT queryOther(REFIID riid, void** out);
    // Rows of a Pro annotation class hold CIM graphics.
    bool isProAnnotation() const;
    HRESULT checkIndex(LONG index) const;
    // The rarer part of put_Value: a shape, a conversion, a refusal.
    [[gnu::noinline]] HRESULT putOtherValue(LONG index, const VARIANT& value);
    // The rarer part of get_Value: a shape to decode, a value that owns
    // what it holds.
    [[gnu::noinline]] HRESULT copyValueOut(LONG index, VARIANT& value);
    // Decodes the shape held encoded in field `shape`, the shape field;
    // decoded, when given, takes a reference to it as a geometry.
    HRESULT decodeShapeValue(int shape, IGeometry** decoded = nullptr);
    // The stored shape, as a geometry and as its identity.
    HRESULT decodeStoredShape(com::Ptr<IGeometry>& shape, com::Ptr<IUnknown>& identity);
    HRESULT setShape(IUnknown* shape);
    // geometry: the shape as a geometry, null with it.
    HRESULT setShape(IUnknown* shape, IGeometry* geometry);

    com::Ptr<ITable> table_;
    Table* owner_;
    std::shared_ptr<const DatasetRecord> schema_;
    RowValues values_;
    bool isBuffer_;
    com::Ptr<IObject> origin_;
    com::Ptr<IObject> destination_;
    // The point decoded last, filled again for the next point once no one
    // else holds it: a cursor refilling the row reads point after point.
    com::Ptr<PointObject> lastPoint_;
};

// A relationship of a relationship class whose relationships are kept in
// the destination rows' foreign keys.
class SimpleRelationship : public com::Object<SimpleRelationship, IRelationship, ISupportErrorInfo> {
public:
    SimpleRelationship(com::Ptr<IRelationshipClass> owner, com::Ptr<IObject> origin,
                       com::Ptr<IObject> destination)
        : owner_(std::move(owner)), origin_(std::move(origin)), destination_(std::move(destination))
    {
    }
    HRESULT get_OriginObject(IObject** origin) override;
    HRESULT get_DestinationObject(IObject** destination) override;
    HRESULT get_RelationshipClass(IRelationshipClass** relationshipClass) override;

private:
    com::Ptr<IRelationshipClass> owner_;
    com::Ptr<IObject> origin_;
    com::Ptr<IObject> destination_;
};

}  // namespace aoengine
