/*
 * Implements the row object that serves as table row, feature, feature buffer and relationship,
 * choosing by schema and state which of those interfaces it admits to. Values sit in values_ at
 * the index of their field in schema_, with a parallel known flag that is set when a value is
 * written. A shape may stay an encoded blob until it is read, so code touching the shape has to
 * handle both forms. Writes change only the row's memory until Store hands the values to the
 * owning table. SimpleRelationship, near the end, is a lighter pair of objects with their
 * relationship class.
 */
#include "arcobjects/engine/rastercatalog.h"
#include "arcobjects/engine/rowobject.h"

#include "arcobjects/engine/rowvalidation.h"

#include "arcobjects/engine/annotationobjects.h"
#include "arcobjects/engine/cimobjects.h"
#include "arcobjects/engine/dimensionobjects.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldobjects.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/networkobjects.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/geometryfactory.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

#include <cstring>

namespace aoengine {

namespace {

// The byte count a non-null BSTR keeps just before its first code unit,
// read in place: the texts of every row are measured here.
uint32_t byteLengthOf(BSTR text) noexcept
{
    // For the text "abc" this gives 6: two bytes for each of three code units, with the terminator
    // not counted.
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
    return bytes;
}
using Base =
    com::Object<Row, IFeature, IFeatureBuffer, IRowSubtypes, IRelationship, IValidate, ISupportErrorInfo>;
}  // namespace

// The owner is a plain pointer, not a counted reference, and may be null. Without one a row gets
// no spatial reference on its shapes and no shape check, validates as good, and refuses Store and
// Delete.
Row::Row(com::Ptr<ITable> table, Table* owner, std::shared_ptr<const DatasetRecord> schema, RowValues values,
         bool isBuffer)
    : table_(std::move(table)), owner_(owner), schema_(std::move(schema)), values_(std::move(values)),
      isBuffer_(isBuffer)
{
    // The flags are indexed with the same numbers as the values, so both lists must be equally
    // long. Flags added here start as false.
    if (values_.known.size() != values_.values.size())
        values_.known.resize(values_.values.size(), false);
}

// The feature buffer, asked of every row read, is answered without a walk
// of the interfaces while no fault or journal watches queries; any other
// query goes the long way by a tail call.
HRESULT Row::QueryInterface(REFIID riid, void** out)
{
    // A relaxed read is enough because the counter only chooses between two routes; no other data
    // is read on the strength of it.
    if (riid == IID_IFeatureBuffer && out && schema_->type == esriDTFeatureClass &&
        com::detail::gFaultPointsWatched.load(std::memory_order_relaxed) == 0) {
        *out = static_cast<IFeatureBuffer*>(this);
        // The pointer given out carries a reference that the caller has to release.
        AddRef();
        return S_OK;
    }
    return queryOther(riid, out);
}

// The order of the tests matters: first the refusals for this kind of row, then the interfaces
// answered by helper objects, then the network interfaces, and last the interfaces Row itself
// implements.
HRESULT Row::queryOther(REFIID riid, void** out)
{
    bool feature = schema_->type == esriDTFeatureClass;
    // The feature interfaces a reader asks of every row it is handed are
    // answered before the refusals and the other objects' interfaces are
    // looked at.
    if (feature && (riid == IID_IFeatureBuffer || (riid == IID_IFeature && !isBuffer_)))
        return Base::QueryInterface(riid, out);
    // One end is enough to count as a relationship; a row that setRelationship gave neither end
    // refuses IRelationship.
    bool relationship = origin_ || destination_;
    // Base lists all these interfaces and would answer for them, so rows that lack the role must
    // be stopped here. A plain table row refuses IFeature, and a buffer of a feature class refuses
    // IRow while still answering IFeatureBuffer.
    bool refused = ((riid == IID_IFeature || riid == IID_IFeatureBuffer) && !feature) ||
                   (riid == IID_IRelationship && !relationship) ||
                   ((riid == IID_IRow || riid == IID_IObject || riid == IID_IFeature) && isBuffer_);
    if (refused) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    // Dimension, raster catalog and annotation interfaces come from a helper object made anew for
    // each query and given this row. Two queries therefore yield two helpers, and whatever must
    // outlast one of them belongs in the row's values.
    if (feature && riid == IID_IDimensionFeature) {
        if (schema_->featureType != esriFTDimension) {
            if (out)
                *out = nullptr;
            return E_NOINTERFACE;
        }
        AOE_CHECK_OUT(out);
        // The cast through IFeature settles which of the row's base interfaces supplies the
        // IRowBuffer. The temporary helper survives this statement only through the reference its
        // QueryInterface hands out.
        return com::make<DimensionFeature>(com::Ptr<IRowBuffer>(static_cast<IFeature*>(this)))
            ->QueryInterface(riid, out);
    }
    if (feature && riid == IRasterCatalogItem::iid) {
        // An owner is required besides the feature type, because the item is given the owner's
        // workspace.
        if (schema_->featureType != esriFTRasterCatalogItem || !owner_) {
            if (out)
                *out = nullptr;
            return E_NOINTERFACE;
        }
        AOE_CHECK_OUT(out);
        return com::make<RasterCatalogItem>(com::Ptr<IRowBuffer>(static_cast<IFeature*>(this)),
                                            owner_->workspace())
            ->QueryInterface(riid, out);
    }
    if (feature && riid == IID_IMEAnnotationFeature) {
        // Annotation classes divide by their extension class: a row answers either
        // IMEAnnotationFeature or the IAnnotationFeature pair, not both.
        if (schema_->featureType != esriFTAnnotation || !isProAnnotation()) {
            if (out)
                *out = nullptr;
            return E_NOINTERFACE;
        }
        AOE_CHECK_OUT(out);
        return com::make<ProAnnotationFeature>(com::Ptr<IRowBuffer>(static_cast<IFeature*>(this)))
            ->QueryInterface(riid, out);
    }
    if (feature && (riid == IID_IAnnotationFeature || riid == IID_IAnnotationFeature2)) {
        if (schema_->featureType != esriFTAnnotation || isProAnnotation()) {
            if (out)
                *out = nullptr;
            return E_NOINTERFACE;
        }
        AOE_CHECK_OUT(out);
        return com::make<AnnotationFeature>(com::Ptr<IRowBuffer>(static_cast<IFeature*>(this)))
            ->QueryInterface(riid, out);
    }
    // Rows of junction and edge classes answer the network interfaces.
    if (feature)
        if (HRESULT hr = queryNetworkFeature(*this, riid, out); hr != E_NOINTERFACE)
            return hr;
    // Also reached when queryNetworkFeature says E_NOINTERFACE, which means the interface is not
    // its concern. Any other result from it, failures included, has already been returned as
    // final.
    return Base::QueryInterface(riid, out);
}

// Compares parsed GUIDs instead of their texts, so a difference in letter case does not matter. An
// extension ID that cannot be parsed counts as not matching, and the two values are compared only
// after both were parsed.
bool Row::isProAnnotation() const
{
    CLSID pro;
    CLSID extension;
    return com::parseGuid(kProAnnotationExtensionClsid, pro) &&
           com::parseGuid(utf8(schema_->extClsid), extension) && pro == extension;
}

void Row::setRelationship(com::Ptr<IObject> origin, com::Ptr<IObject> destination)
{
    origin_ = std::move(origin);
    destination_ = std::move(destination);
}

// get_Value and putOtherValue both come here for a bad index, so reading and writing report it
// alike.
HRESULT Row::checkIndex(LONG index) const
{
    if (index < 0 || static_cast<size_t>(index) >= values_.values.size())
        return fail(E_INVALIDARG, "There is no field of that index.", IID_IRowBuffer);
    return S_OK;
}

// Turns the encoded shape into a geometry held in the shape's value slot. With decoded given, the
// caller also receives a reference to that same geometry. When there is nothing to decode, or the
// stored shape is empty, decoded is left untouched, so callers must set it to null first.
HRESULT Row::decodeShapeValue(int shape, IGeometry** decoded)
{
    if (shape < 0 || !values_.shapeEncoded)
        return S_OK;
    // Clearing comes before decoding: if the slot holds the last decoded point, this drops that
    // reference, without which decodeStoredShape could not find the point free for reuse.
    com::Variant& value = values_.values[static_cast<size_t>(shape)];
    value.clear();
    value.vt = VT_NULL;
    // An empty blob stands for a null shape, and the slot stays VT_NULL.
    if (!values_.shapeBlob.empty()) {
        com::Ptr<IGeometry> geometry;
        com::Ptr<IUnknown> identity;
        if (HRESULT hr = decodeStoredShape(geometry, identity); FAILED(hr))
            return hr;
        if (owner_)
            owner_->assignSpatialReference(geometry, shape);
        value.vt = VT_UNKNOWN;
        // The slot takes over the reference without a further AddRef. It holds the object's
        // IUnknown, which setShape later compares to recognise the same object.
        value.punkVal = identity.Detach();
        if (decoded && value.punkVal)
            *decoded = geometry.Detach();
    }
    // Reached only after success. A failed decoding leaves flag and blob in place, so the next
    // read tries again.
    values_.shapeEncoded = false;
    values_.shapeBlob.clear();
    return S_OK;
}

// Yields the geometry and its COM identity, reusing the previous point object where possible to
// spare an allocation.
HRESULT Row::decodeStoredShape(com::Ptr<IGeometry>& shape, com::Ptr<IUnknown>& identity)
{
    const uint8_t* data = values_.shapeBlob.data();
    const size_t size = values_.shapeBlob.size();
    // A count of 1 means that only this row still holds the point. If a caller had kept it,
    // writing new coordinates into it would change a shape that caller believes is its own.
    if (lastPoint_ && lastPoint_->refCount() == 1 && decodePointInto(data, size, *lastPoint_)) {
        // A point's identity is its first interface: no query is needed.
        auto* point = static_cast<IPoint*>(lastPoint_.GetInterfacePtr());
        shape = point;
        identity = static_cast<IUnknown*>(point);
        return S_OK;
    }
    if (HRESULT hr = decodeShape(data, size, &shape); FAILED(hr))
        return hr;
    identity = unknownOf(shape.GetInterfacePtr());
    // A decoded point is remembered for the next call. The cast gives null for a point of another
    // class, and then the next point is decoded into a new object.
    esriGeometryType type = esriGeometryNull;
    if (SUCCEEDED(shape->get_GeometryType(&type)) && type == esriGeometryPoint)
        lastPoint_ = dynamic_cast<PointObject*>(shape.GetInterfacePtr());
    return S_OK;
}

// Finds the geometry interface of whatever object was passed. Null skips the query and is stored
// as a null shape.
HRESULT Row::setShape(IUnknown* shape)
{
    com::Ptr<IGeometry> geometry;
    if (shape &&
        (FAILED(shape->QueryInterface(IID_IGeometry, reinterpret_cast<void**>(&geometry))) || !geometry))
        return fail(fdo::E_SHAPE_TYPE_MISMATCH, "The shape is no geometry.", IID_IFeature);
    return setShape(shape, geometry.GetInterfacePtr());
}

// Both arguments are the same object: shape gives its identity, geometry the interface that
// checkShape needs. Callers already holding an IGeometry pass it twice and save a query.
HRESULT Row::setShape(IUnknown* shape, IGeometry* geometry)
{
    int index = schema_->shapeIndex();
    if (index < 0)
        return fail(E_NOINTERFACE, "The row has no shape field.", IID_IFeature);
    com::Variant& value = values_.values[static_cast<size_t>(index)];
    values_.shapeEncoded = false;
    values_.shapeBlob.clear();
    if (!shape) {
        value = com::Variant::null();
    } else {
        if (owner_)
            // A row of the table's own record knows the shape field's place.
            if (HRESULT hr = owner_->checkShape(
                    geometry, schema_.get() == &owner_->record() ? index : owner_->record().shapeIndex());
                FAILED(hr))
                return hr;
        // A buffer filled row after row is mostly given the object it holds
        // again, with new coordinates: it is kept as it is held.
        const com::Ptr<IUnknown> identity = unknownOf(shape);
        if (value.vt != VT_UNKNOWN || value.punkVal != identity.GetInterfacePtr())
            value = com::Variant(identity.GetInterfacePtr());
    }
    // A shape set to null is marked too: known tells that the slot was written, not that it holds
    // something.
    values_.known[static_cast<size_t>(index)] = true;
    return S_OK;
}

HRESULT Row::get_Value(LONG index, VARIANT* value)
{
    COM_FAULT_POINT("IRowBuffer::get_Value");
    AOE_CHECK_OUT(value);
    // Zeroed means VT_EMPTY, so a caller who gets an error still has a variant that can be
    // cleared.
    std::memset(value, 0, sizeof *value);  // VariantInit, without a call for every value read
    if (index < 0 || static_cast<size_t>(index) >= values_.values.size())
        return checkIndex(index);
    // Numbers and dates, most values read, are copied as they stand.
    const VARIANT& held = values_.values[static_cast<size_t>(index)];
    // While the shape is encoded its slot does not yet hold the shape, so that state sends reads
    // to copyValueOut, which decodes when the index is the shape's.
    if (com::ownsNothing(held.vt) && !values_.shapeEncoded) {
        *value = held;
        return S_OK;
    }
    return copyValueOut(index, *value);
}

// The target must be empty on entry, as it is overwritten without being cleared; get_Value has
// zeroed it.
HRESULT Row::copyValueOut(LONG index, VARIANT& value)
{
    // Only a shape still encoded needs decoding (and finding the shape field).
    if (values_.shapeEncoded && index == schema_->shapeIndex())
        if (HRESULT hr = decodeShapeValue(index); FAILED(hr))
            return hr;
    const VARIANT& held = values_.values[static_cast<size_t>(index)];
    if (com::ownsNothing(held.vt)) {
        value = held;
        return S_OK;
    }
    // A text is copied into a text of its length.
    if (held.vt == VT_BSTR) {
        // The explicit length keeps null characters inside a text. A null result means lack of
        // memory only if the held text was not null itself.
        value.bstrVal = SysAllocStringLen(held.bstrVal, SysStringLen(held.bstrVal));
        if (!value.bstrVal && held.bstrVal)
            return E_OUTOFMEMORY;
        // The type is set after the allocation, so a failure leaves the variant empty.
        value.vt = VT_BSTR;
        return S_OK;
    }
    return VariantCopy(&value, &held);
}

HRESULT Row::put_Value(LONG index, VARIANT value)
{
    COM_FAULT_POINT("IRowBuffer::put_Value");
    // A number or date of the field's own type, most of what is written,
    // goes over a value that owns nothing as it stands: no conversion, and
    // none of the checks and messages of the other values below.
    if (index >= 0 && static_cast<size_t>(index) < values_.values.size()) {
        // Fields and values share one order, so the index checked against the values also picks
        // the field.
        const FieldDef& field = schema_->fields[static_cast<size_t>(index)];
        VARIANT& held = values_.values[static_cast<size_t>(index)];
        // Both variants must own nothing, because this is a plain structure copy: a text held
        // before would leak. VT_EMPTY and VT_NULL, the two lowest types, are left to the longer
        // route, as is a value of another type, such as a VT_I4 given to a field of doubles.
        if (field.editable && field.type != esriFieldTypeOID && field.type != esriFieldTypeGeometry &&
            value.vt > VT_NULL && value.vt == varTypeOf(field.type) && com::ownsNothing(value.vt) &&
            com::ownsNothing(held.vt)) {
            held = value;
            values_.known[static_cast<size_t>(index)] = true;
            return S_OK;
        }
    }
    return putOtherValue(index, value);
}

// Takes what put_Value could not copy directly. The index is checked first since the field is
// looked up with it, and editability comes before the shape, so a geometry field that is not
// editable refuses new shapes too.
HRESULT Row::putOtherValue(LONG index, const VARIANT& value)
{
    if (HRESULT hr = checkIndex(index); FAILED(hr))
        return hr;
    const FieldDef& field = schema_->fields[static_cast<size_t>(index)];
    // Global IDs are the engine's to give, except where the field says that
    // callers may give them (the entities of a knowledge graph).
    if (field.type == esriFieldTypeOID || !field.editable)
        return fail(fdo::E_INVALID_VALUE, u"The field " + field.name + u" is not editable.", IID_IRowBuffer);
    if (field.type == esriFieldTypeGeometry) {
        // An empty variant and a null one both remove the shape.
        if (value.vt == VT_EMPTY || value.vt == VT_NULL)
            return setShape(nullptr);
        if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
            return fail(DISP_E_TYPEMISMATCH, "A shape is given as a geometry object.", IID_IRowBuffer);
        // A VT_DISPATCH pointer can be read as punkVal, since the variant's pointers share storage
        // and IDispatch derives from IUnknown.
        return setShape(value.punkVal);
    }
    com::Variant& held = values_.values[static_cast<size_t>(index)];
    // A text over a text as long, as a field of codes or names is mostly
    // given row after row, is copied over it in place.
    if (value.vt == VT_BSTR && held.vt == VT_BSTR && field.type == esriFieldTypeString && value.bstrVal &&
        held.bstrVal && byteLengthOf(value.bstrVal) == byteLengthOf(held.bstrVal)) {
        // The ranges may overlap if the caller passes the held text itself, hence memmove. "ABC"
        // over "XYZ" is 6 bytes over 6, and the held length and terminator stay right; "ABCD" has
        // another length and goes to coerceValue.
        std::memmove(held.bstrVal, value.bstrVal, byteLengthOf(value.bstrVal));
        values_.known[static_cast<size_t>(index)] = true;
        return S_OK;
    }
    // The flag below is set only once the conversion has succeeded.
    if (HRESULT hr = coerceValue(field, value, held); FAILED(hr))
        return hr;
    values_.known[static_cast<size_t>(index)] = true;
    return S_OK;
}

HRESULT Row::get_Fields(IFields** fields)
{
    COM_FAULT_POINT("IRowBuffer::get_Fields");
    AOE_CHECK_OUT(fields);
    // Rows of a table are given the table's fields object; a row without an owner builds one from
    // its schema at each call.
    if (owner_) {
        *fields = owner_->fieldsObject().Detach();
        return S_OK;
    }
    *fields = makeFields(*schema_, nullptr, nullptr).Detach();
    return S_OK;
}

HRESULT Row::get_HasOID(VARIANT_BOOL* hasOID)
{
    COM_FAULT_POINT("IRow::get_HasOID");
    // A buffer answers no even where its schema has an object ID field.
    AOE_CHECK_OUT(hasOID);
    *hasOID = schema_->oidIndex() >= 0 && !isBuffer_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Row::get_OID(LONG* oid)
{
    COM_FAULT_POINT("IRow::get_OID");
    AOE_CHECK_OUT(oid);
    if (schema_->oidIndex() < 0)
        return fail(E_FAIL, "The row has no object ID.", IID_IRow);
    *oid = static_cast<LONG>(values_.oid);
    return S_OK;
}

HRESULT Row::get_Table(ITable** table)
{
    COM_FAULT_POINT("IRow::get_Table");
    AOE_CHECK_OUT(table);
    *table = table_.GetInterfacePtr();
    if (*table)
        (*table)->AddRef();
    return S_OK;
}

// Passes the complete value set to the table, known flags included, and a shape that was not read
// goes along still encoded.
HRESULT Row::Store()
{
    COM_FAULT_POINT("IRow::Store");
    if (!owner_ || isBuffer_)
        return fail(E_FAIL, "Only a row of a table can be stored.", IID_IRow);
    return owner_->updateRow(values_);
}

HRESULT Row::Delete()
{
    COM_FAULT_POINT("IRow::Delete");
    if (!owner_ || isBuffer_)
        return fail(E_FAIL, "Only a row of a table can be deleted.", IID_IRow);
    return owner_->deleteRow(values_.oid);
}

HRESULT Row::get_Class(IObjectClass** objectClass)
{
    COM_FAULT_POINT("IObject::get_Class");
    AOE_CHECK_OUT(objectClass);
    *objectClass = nullptr;
    // A row without a table reports a null class and S_OK.
    if (!table_)
        return S_OK;
    return table_->QueryInterface(IID_IObjectClass, reinterpret_cast<void**>(objectClass));
}

// Returns the geometry the row itself holds, so changes the caller makes to it show in the row;
// get_ShapeCopy is for callers who need their own. A null shape is a null pointer with S_OK.
HRESULT Row::get_Shape(IGeometry** shape)
{
    COM_FAULT_POINT("IFeature::get_Shape");
    AOE_CHECK_OUT(shape);
    *shape = nullptr;
    int index = schema_->shapeIndex();
    if (index < 0)
        return fail(E_NOINTERFACE, "The row has no shape field.", IID_IFeature);
    // A shape decoded now is handed out as the geometry it was decoded as.
    if (values_.shapeEncoded)
        return decodeShapeValue(index, shape);
    const VARIANT& value = values_.values[static_cast<size_t>(index)];
    if (value.vt != VT_UNKNOWN || !value.punkVal)
        return S_OK;
    return queryOut(value.punkVal, IID_IGeometry, shape);
}

HRESULT Row::putref_Shape(IGeometry* shape)
{
    COM_FAULT_POINT("IFeature::putref_Shape");
    return setShape(shape, shape);
}

HRESULT Row::get_ShapeCopy(IGeometry** shape)
{
    COM_FAULT_POINT("IFeature::get_ShapeCopy");
    AOE_CHECK_OUT(shape);
    *shape = nullptr;
    int index = schema_->shapeIndex();
    if (index < 0)
        return fail(E_NOINTERFACE, "The row has no shape field.", IID_IFeature);
    // A copy made through the encoding: the caller may change it freely.
    std::vector<uint8_t> blob;
    // The encoded bytes are copied and the row keeps its blob, so taking a copy does not force the
    // row's own shape to be decoded.
    if (values_.shapeEncoded) {
        blob = values_.shapeBlob;
    } else {
        const VARIANT& value = values_.values[static_cast<size_t>(index)];
        if (value.vt != VT_UNKNOWN || !value.punkVal)
            return S_OK;
        com::Ptr<IGeometry> geometry;
        if (FAILED(queryOut(value.punkVal, IID_IGeometry, &geometry)) || !geometry)
            return S_OK;
        if (HRESULT hr = encodeShape(geometry, blob); FAILED(hr))
            return hr;
    }
    if (blob.empty())
        return S_OK;
    if (HRESULT hr = decodeShape(blob.data(), blob.size(), shape); FAILED(hr))
        return hr;
    // The copy is a newly decoded geometry and needs the table's spatial reference, just as
    // decodeShapeValue gives it to the held shape.
    if (owner_)
        owner_->assignSpatialReference(*shape);
    return S_OK;
}

// A row whose shape is null yields a newly created envelope instead of a null pointer. A row
// without a shape field fails with the error of get_Shape.
HRESULT Row::get_Extent(IEnvelope** extent)
{
    COM_FAULT_POINT("IFeature::get_Extent");
    AOE_CHECK_OUT(extent);
    *extent = nullptr;
    com::Ptr<IGeometry> shape;
    if (HRESULT hr = get_Shape(&shape); FAILED(hr))
        return hr;
    if (shape)
        return shape->get_Envelope(extent);
    return CoCreateInstance(CLSID_Envelope, nullptr, CLSCTX_ALL, IID_IEnvelope,
                            reinterpret_cast<void**>(extent));
}

HRESULT Row::get_FeatureType(esriFeatureType* featureType)
{
    COM_FAULT_POINT("IFeature::get_FeatureType");
    AOE_CHECK_OUT(featureType);
    *featureType = schema_->featureType;
    return S_OK;
}

// A null, empty or unconvertible value reads as code 0 with S_OK; the error is kept for classes
// without a subtype field.
HRESULT Row::get_SubtypeCode(LONG* code)
{
    COM_FAULT_POINT("IRowSubtypes::get_SubtypeCode");
    AOE_CHECK_OUT(code);
    *code = 0;
    int index = schema_->subtypeField.empty() ? -1 : schema_->findField(schema_->subtypeField);
    if (index < 0)
        return fail(fdo::E_SUBTYPE_INVALID, "The class has no subtypes.", IID_IRowSubtypes);
    com::Variant number;
    const VARIANT& value = values_.values[static_cast<size_t>(index)];
    if (value.vt != VT_NULL && value.vt != VT_EMPTY &&
        SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4)))
        *code = number.lVal;
    return S_OK;
}

HRESULT Row::put_SubtypeCode(LONG code)
{
    COM_FAULT_POINT("IRowSubtypes::put_SubtypeCode");
    int index = schema_->subtypeField.empty() ? -1 : schema_->findField(schema_->subtypeField);
    if (index < 0)
        return fail(fdo::E_SUBTYPE_INVALID, "The class has no subtypes.", IID_IRowSubtypes);
    // Converted to the field's own type in a temporary, so a failed conversion leaves the old code
    // in the row.
    com::Variant converted;
    if (HRESULT hr = coerceValue(schema_->fields[static_cast<size_t>(index)],
                                 com::Variant(static_cast<int32_t>(code)), converted);
        FAILED(hr))
        return hr;
    values_.values[static_cast<size_t>(index)] = std::move(converted);
    values_.known[static_cast<size_t>(index)] = true;
    return S_OK;
}

// Fills the row with the defaults of its subtype, or of the fields where the subtype names none.
// Values already in those slots are overwritten.
HRESULT Row::InitDefaultValues()
{
    COM_FAULT_POINT("IRowSubtypes::InitDefaultValues");
    LONG code = 0;
    int subtypeIndex = schema_->subtypeField.empty() ? -1 : schema_->findField(schema_->subtypeField);
    // Unlike get_SubtypeCode, a missing or unconvertible code falls back to the class's default
    // subtype and not to 0.
    if (subtypeIndex >= 0) {
        com::Variant number;
        const VARIANT& value = values_.values[static_cast<size_t>(subtypeIndex)];
        if (value.vt != VT_NULL && value.vt != VT_EMPTY &&
            SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4)))
            code = number.lVal;
        else
            code = schema_->defaultSubtype;
    }
    const SubtypeDef* subtype = schema_->findSubtype(code);
    for (size_t i = 0; i < schema_->fields.size(); ++i) {
        const FieldDef& field = schema_->fields[i];
        // IDs and shapes take no defaults. The subtype field is left as found, since its value is
        // what selects the defaults.
        if (field.type == esriFieldTypeOID || field.type == esriFieldTypeGeometry ||
            field.type == esriFieldTypeGlobalID || static_cast<int>(i) == subtypeIndex)
            continue;
        // The subtype's entry wins over the field's own. With a field default of 5 and a subtype
        // default of 9 the row gets 9; if the subtype has no entry for the field, it gets 5.
        const VARIANT* value = &field.defaultValue;
        if (subtype) {
            // The map is searched by upper-case field name, so its keys must be upper case.
            auto it = subtype->defaults.find(upperCase(field.name));
            if (it != subtype->defaults.end())
                value = &it->second;
        }
        // VT_EMPTY means no default and leaves the slot alone, even when it is the subtype's entry
        // that is empty. A VT_NULL default is written like any other value.
        if (value->vt == VT_EMPTY)
            continue;
        values_.values[i] = com::Variant(*value);
        values_.known[i] = true;
    }
    return S_OK;
}

// An end that was not given comes back as null with S_OK, here and in get_DestinationObject.
HRESULT Row::get_OriginObject(IObject** origin)
{
    COM_FAULT_POINT("IRelationship::get_OriginObject");
    AOE_CHECK_OUT(origin);
    *origin = origin_.GetInterfacePtr();
    if (*origin)
        (*origin)->AddRef();
    return S_OK;
}

HRESULT Row::get_DestinationObject(IObject** destination)
{
    COM_FAULT_POINT("IRelationship::get_DestinationObject");
    AOE_CHECK_OUT(destination);
    *destination = destination_.GetInterfacePtr();
    if (*destination)
        (*destination)->AddRef();
    return S_OK;
}

// A row serving as a relationship finds its class by asking its own table for the interface.
HRESULT Row::get_RelationshipClass(IRelationshipClass** relationshipClass)
{
    COM_FAULT_POINT("IRelationship::get_RelationshipClass");
    AOE_CHECK_OUT(relationshipClass);
    *relationshipClass = nullptr;
    if (!table_)
        return S_OK;
    return table_->QueryInterface(IID_IRelationshipClass, reinterpret_cast<void**>(relationshipClass));
}

HRESULT SimpleRelationship::get_OriginObject(IObject** origin)
{
    COM_FAULT_POINT("IRelationship::get_OriginObject");
    AOE_CHECK_OUT(origin);
    *origin = origin_.GetInterfacePtr();
    if (*origin)
        (*origin)->AddRef();
    return S_OK;
}

HRESULT SimpleRelationship::get_DestinationObject(IObject** destination)
{
    COM_FAULT_POINT("IRelationship::get_DestinationObject");
    AOE_CHECK_OUT(destination);
    *destination = destination_.GetInterfacePtr();
    if (*destination)
        (*destination)->AddRef();
    return S_OK;
}

// The class is held directly here, so it is shared with an added reference where Row has to query
// its table.
HRESULT SimpleRelationship::get_RelationshipClass(IRelationshipClass** relationshipClass)
{
    COM_FAULT_POINT("IRelationship::get_RelationshipClass");
    AOE_CHECK_OUT(relationshipClass);
    *relationshipClass = owner_.GetInterfacePtr();
    if (*relationshipClass)
        (*relationshipClass)->AddRef();
    return S_OK;
}

}  // namespace aoengine

namespace aoengine {

// An invalid row is an answer, not an error: the result stays S_OK, isValid is false and the
// reason comes as a text the caller must free. For a valid row the message is null.
HRESULT Row::Validate(BSTR* errorMessage, VARIANT_BOOL* isValid)
{
    COM_FAULT_POINT("IValidate::Validate");
    AOE_CHECK_OUT(errorMessage);
    AOE_CHECK_OUT(isValid);
    std::u16string reason;
    // Without an owner there is no catalog to validate against, so the row counts as valid.
    const bool valid =
        !owner_ || validateRowValues(schema(), owner_->workspace().store().catalog(), values_, reason);
    *isValid = valid ? VARIANT_TRUE : VARIANT_FALSE;
    *errorMessage = valid ? nullptr : SysAllocStringLen(reason.data(), static_cast<UINT>(reason.size()));
    return S_OK;
}

}  // namespace aoengine
