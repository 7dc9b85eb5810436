/*
 * Implements the COM objects that describe fields, geometry definitions and indexes, and converts
 * between them and the engine's plain definitions. makeFields turns a stored record into a field
 * list for clients; readFieldDef and readIndexDef go the other way, using interface calls alone.
 * An object is either free for editing or belongs to an existing class. In the second case the
 * setters of Field, Fields and Index refuse through refuseChange, and GeometryDef accepts nothing
 * but grid changes, which it reports through onGridChange_. Lookups by name return a success with
 * index -1 when nothing matches.
 */
#include "arcobjects/engine/fieldobjects.h"

#include "arcobjects/domain.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

#include <cmath>

namespace aoengine {

namespace {

VARIANT_BOOL boolOf(bool value)
{
    // VARIANT_TRUE is -1, so a plain cast of true, which gives 1, would not equal it.
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// GeometryDef

HRESULT GeometryDef::refuseSchemaChange()
{
    return fail(fdo::E_INVALID_FIELD,
                "The geometry definition of an existing class can change only its grid.",
                IID_IGeometryDefEdit);
}

HRESULT GeometryDef::get_AvgNumPoints(LONG* count)
{
    COM_FAULT_POINT("IGeometryDef::get_AvgNumPoints");
    AOE_CHECK_OUT(count);
    *count = data_->avgNumPoints;
    return S_OK;
}

HRESULT GeometryDef::get_GeometryType(LONG* geometryType)
{
    COM_FAULT_POINT("IGeometryDef::get_GeometryType");
    AOE_CHECK_OUT(geometryType);
    *geometryType = data_->geometryType;
    return S_OK;
}

HRESULT GeometryDef::get_GridCount(LONG* count)
{
    COM_FAULT_POINT("IGeometryDef::get_GridCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(data_->gridSizes.size());
    return S_OK;
}

HRESULT GeometryDef::get_GridSize(LONG index, double* size)
{
    COM_FAULT_POINT("IGeometryDef::get_GridSize");
    AOE_CHECK_OUT(size);
    // With two grids the valid indexes are 0 and 1; a negative one is rejected before the cast to
    // an unsigned type.
    if (index < 0 || static_cast<size_t>(index) >= data_->gridSizes.size())
        return fail(E_INVALIDARG, "There is no grid of that index.", IID_IGeometryDef);
    *size = data_->gridSizes[static_cast<size_t>(index)];
    return S_OK;
}

HRESULT GeometryDef::get_HasM(VARIANT_BOOL* hasM)
{
    COM_FAULT_POINT("IGeometryDef::get_HasM");
    AOE_CHECK_OUT(hasM);
    *hasM = boolOf(data_->hasM);
    return S_OK;
}

HRESULT GeometryDef::get_HasZ(VARIANT_BOOL* hasZ)
{
    COM_FAULT_POINT("IGeometryDef::get_HasZ");
    AOE_CHECK_OUT(hasZ);
    *hasZ = boolOf(data_->hasZ);
    return S_OK;
}

HRESULT GeometryDef::get_SpatialReference(ISpatialReference** reference)
{
    COM_FAULT_POINT("IGeometryDef::get_SpatialReference");
    AOE_CHECK_OUT(reference);
    // The data keeps the reference as a general interface pointer, and the query gives the caller
    // the interface asked for.
    return queryOut(data_->spatialReference.GetInterfacePtr(), IID_ISpatialReference, reference);
}

HRESULT GeometryDef::put_AvgNumPoints(LONG count)
{
    COM_FAULT_POINT("IGeometryDefEdit::put_AvgNumPoints");
    // attached_ marks the definition of an existing class. The same guard stands in each setter
    // here except the two for the grid.
    if (attached_)
        return refuseSchemaChange();
    data_->avgNumPoints = count;
    return S_OK;
}

HRESULT GeometryDef::put_GeometryType(LONG geometryType)
{
    COM_FAULT_POINT("IGeometryDefEdit::put_GeometryType");
    if (attached_)
        return refuseSchemaChange();
    data_->geometryType = geometryType;
    return S_OK;
}

HRESULT GeometryDef::put_GridCount(LONG count)
{
    COM_FAULT_POINT("IGeometryDefEdit::put_GridCount");
    if (count < 0 || count > 3)
        return fail(E_INVALIDARG, "A spatial index has one to three grids.", IID_IGeometryDefEdit);
    // Sizes already set are kept and new ones start at 0. Going from one grid of 100 to three
    // gives 100, 0, 0, and going back to one drops the last two.
    data_->gridSizes.resize(static_cast<size_t>(count), 0.0);
    // There is no attached_ check, because the grid of an existing class may change. The callback
    // lets the owner act on the change, and its result becomes the result of this call; a free
    // definition has no callback.
    return onGridChange_ ? onGridChange_() : S_OK;
}

HRESULT GeometryDef::put_GridSize(LONG index, double size)
{
    COM_FAULT_POINT("IGeometryDefEdit::put_GridSize");
    if (index < 0 || static_cast<size_t>(index) >= data_->gridSizes.size())
        return fail(E_INVALIDARG, "There is no grid of that index; set the grid count first.",
                    IID_IGeometryDefEdit);
    // The negated comparison also catches NaN, for which size >= 0.0 is false; a plain size < 0.0
    // would let it through. Infinity passes the comparison and is caught by isfinite.
    if (!(size >= 0.0) || !std::isfinite(size))
        return fail(E_INVALIDARG, "A grid size must be a positive number.", IID_IGeometryDefEdit);
    data_->gridSizes[static_cast<size_t>(index)] = size;
    return onGridChange_ ? onGridChange_() : S_OK;
}

HRESULT GeometryDef::put_HasM(VARIANT_BOOL hasM)
{
    COM_FAULT_POINT("IGeometryDefEdit::put_HasM");
    if (attached_)
        return refuseSchemaChange();
    // Any value other than VARIANT_FALSE counts as true, so a client that passes 1 instead of -1
    // is understood.
    data_->hasM = hasM != VARIANT_FALSE;
    return S_OK;
}

HRESULT GeometryDef::put_HasZ(VARIANT_BOOL hasZ)
{
    COM_FAULT_POINT("IGeometryDefEdit::put_HasZ");
    if (attached_)
        return refuseSchemaChange();
    data_->hasZ = hasZ != VARIANT_FALSE;
    return S_OK;
}

HRESULT GeometryDef::putref_SpatialReference(ISpatialReference* reference)
{
    COM_FAULT_POINT("IGeometryDefEdit::putref_SpatialReference");
    if (attached_)
        return refuseSchemaChange();
    data_->spatialReference = unknownOf(reference);
    return S_OK;
}

// Field

HRESULT Field::refuseChange()
{
    return fail(fdo::E_INVALID_FIELD, u"The field " + def_.name + u" belongs to an existing class.",
                IID_IFieldEdit);
}

HRESULT Field::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IField::get_Name");
    return copyText(def_.name, name);
}

HRESULT Field::get_AliasName(BSTR* alias)
{
    COM_FAULT_POINT("IField::get_AliasName");
    // An empty alias means that none was set, and the name stands in for it. readFieldDef relies
    // on this and turns an alias equal to the name back into an empty one.
    return copyText(def_.alias.empty() ? def_.name : def_.alias, alias);
}

HRESULT Field::get_Type(esriFieldType* type)
{
    COM_FAULT_POINT("IField::get_Type");
    AOE_CHECK_OUT(type);
    *type = def_.type;
    return S_OK;
}

HRESULT Field::get_VarType(LONG* varType)
{
    COM_FAULT_POINT("IField::get_VarType");
    AOE_CHECK_OUT(varType);
    *varType = varTypeOf(def_.type);
    return S_OK;
}

HRESULT Field::get_Length(LONG* length)
{
    COM_FAULT_POINT("IField::get_Length");
    AOE_CHECK_OUT(length);
    *length = def_.length;
    return S_OK;
}

HRESULT Field::get_Precision(LONG* precision)
{
    COM_FAULT_POINT("IField::get_Precision");
    AOE_CHECK_OUT(precision);
    *precision = def_.precision;
    return S_OK;
}

HRESULT Field::get_Scale(LONG* scale)
{
    COM_FAULT_POINT("IField::get_Scale");
    AOE_CHECK_OUT(scale);
    *scale = def_.scale;
    return S_OK;
}

HRESULT Field::get_IsNullable(VARIANT_BOOL* nullable)
{
    COM_FAULT_POINT("IField::get_IsNullable");
    AOE_CHECK_OUT(nullable);
    *nullable = boolOf(def_.nullable);
    return S_OK;
}

HRESULT Field::get_Editable(VARIANT_BOOL* editable)
{
    COM_FAULT_POINT("IField::get_Editable");
    AOE_CHECK_OUT(editable);
    *editable = boolOf(def_.editable);
    return S_OK;
}

HRESULT Field::get_Required(VARIANT_BOOL* required)
{
    COM_FAULT_POINT("IField::get_Required");
    AOE_CHECK_OUT(required);
    *required = boolOf(def_.required);
    return S_OK;
}

HRESULT Field::get_DefaultValue(VARIANT* value)
{
    COM_FAULT_POINT("IField::get_DefaultValue");
    AOE_CHECK_OUT(value);
    // VariantCopy clears its target first, and the caller's VARIANT may hold garbage. Without the
    // initialisation it could free a pointer that was never allocated.
    VariantInit(value);
    return VariantCopy(value, &def_.defaultValue);
}

HRESULT Field::get_Domain(IDomain** domain)
{
    COM_FAULT_POINT("IField::get_Domain");
    AOE_CHECK_OUT(domain);
    *domain = domain_.GetInterfacePtr();
    // No domain is reported as S_FALSE with a null pointer. That passes a FAILED check, so callers
    // have to test the pointer as well.
    if (!*domain)
        return S_FALSE;
    (*domain)->AddRef();
    return S_OK;
}

HRESULT Field::get_DomainFixed(VARIANT_BOOL* fixed)
{
    COM_FAULT_POINT("IField::get_DomainFixed");
    AOE_CHECK_OUT(fixed);
    *fixed = boolOf(def_.domainFixed);
    return S_OK;
}

HRESULT Field::get_GeometryDef(IGeometryDef** definition)
{
    COM_FAULT_POINT("IField::get_GeometryDef");
    AOE_CHECK_OUT(definition);
    *definition = geometry_.GetInterfacePtr();
    // A field without a geometry definition gives S_OK and a null pointer, unlike get_Domain with
    // its S_FALSE.
    if (*definition)
        (*definition)->AddRef();
    return S_OK;
}

HRESULT Field::CheckValue(VARIANT value, VARIANT_BOOL* valid)
{
    COM_FAULT_POINT("IField::CheckValue");
    AOE_CHECK_OUT(valid);
    com::Variant converted;
    com::Ptr<IErrorInfo> keep;
    // The value is first converted to the field's type and the converted value is then checked, so
    // a value of another type is valid if it converts and passes.
    bool ok = SUCCEEDED(coerceValue(def_, value, converted)) && SUCCEEDED(checkValue(def_, converted));
    // GetErrorInfo takes the error object off the thread and keep releases it. Otherwise a caller
    // could later read the failed check as the error of some other call.
    GetErrorInfo(0, &keep);  // a failed check is an answer, not a failure
    *valid = boolOf(ok);
    return S_OK;
}

HRESULT Field::put_Name(BSTR name)
{
    COM_FAULT_POINT("IFieldEdit::put_Name");
    if (readOnly_)
        return refuseChange();
    def_.name = std::u16string(view(name));
    return S_OK;
}

HRESULT Field::put_AliasName(BSTR alias)
{
    COM_FAULT_POINT("IFieldEdit::put_AliasName");
    if (readOnly_)
        return refuseChange();
    def_.alias = std::u16string(view(alias));
    return S_OK;
}

HRESULT Field::put_Type(esriFieldType type)
{
    COM_FAULT_POINT("IFieldEdit::put_Type");
    if (readOnly_)
        return refuseChange();
    // The range test works because the field types are numbered between these two; a type added
    // outside that range would be refused.
    if (type < esriFieldTypeSmallInteger || type > esriFieldTypeBigInteger)
        return fail(E_INVALIDARG, "There is no field type of that number.", IID_IFieldEdit);
    def_.type = type;
    // These two types are filled by the engine and not by the user, so the flags follow from the
    // type. The other setters do not look at the type, so a flag set after this call replaces the
    // one given here.
    if (type == esriFieldTypeOID || type == esriFieldTypeGlobalID) {
        def_.nullable = false;
        def_.editable = false;
        def_.required = true;
    }
    // The text form of a GUID has 32 hex digits, 4 hyphens and 2 braces, which makes 38
    // characters. A length set before the type is overwritten.
    if (type == esriFieldTypeGUID || type == esriFieldTypeGlobalID)
        def_.length = 38;
    return S_OK;
}

HRESULT Field::put_Length(LONG length)
{
    COM_FAULT_POINT("IFieldEdit::put_Length");
    if (readOnly_)
        return refuseChange();
    if (length < 0)
        return fail(E_INVALIDARG, "A field length cannot be negative.", IID_IFieldEdit);
    def_.length = length;
    return S_OK;
}

HRESULT Field::put_Precision(LONG precision)
{
    COM_FAULT_POINT("IFieldEdit::put_Precision");
    if (readOnly_)
        return refuseChange();
    def_.precision = precision;
    return S_OK;
}

HRESULT Field::put_Scale(LONG scale)
{
    COM_FAULT_POINT("IFieldEdit::put_Scale");
    if (readOnly_)
        return refuseChange();
    def_.scale = scale;
    return S_OK;
}

HRESULT Field::put_IsNullable(VARIANT_BOOL nullable)
{
    COM_FAULT_POINT("IFieldEdit::put_IsNullable");
    if (readOnly_)
        return refuseChange();
    def_.nullable = nullable != VARIANT_FALSE;
    return S_OK;
}

HRESULT Field::put_Editable(VARIANT_BOOL editable)
{
    COM_FAULT_POINT("IFieldEdit::put_Editable");
    if (readOnly_)
        return refuseChange();
    def_.editable = editable != VARIANT_FALSE;
    return S_OK;
}

HRESULT Field::put_Required(VARIANT_BOOL required)
{
    COM_FAULT_POINT("IFieldEdit::put_Required");
    if (readOnly_)
        return refuseChange();
    def_.required = required != VARIANT_FALSE;
    return S_OK;
}

HRESULT Field::put_DefaultValue(VARIANT value)
{
    COM_FAULT_POINT("IFieldEdit::put_DefaultValue");
    if (readOnly_)
        return refuseChange();
    // VariantCopy frees the former default and duplicates a string, so the caller keeps ownership
    // of its own value.
    return VariantCopy(&def_.defaultValue, &value);
}

HRESULT Field::putref_Domain(IDomain* domain)
{
    COM_FAULT_POINT("IFieldEdit::putref_Domain");
    if (readOnly_)
        return refuseChange();
    // The domain is held twice: the object for get_Domain and its name in the definition. The name
    // is read once, here, so renaming the domain object later does not alter def_.domain. A null
    // domain clears both.
    domain_ = domain;
    def_.domain.clear();
    if (domain) {
        com::Bstr name;
        if (HRESULT hr = domain->get_Name(name.out()); FAILED(hr))
            return hr;
        def_.domain = name.str();
    }
    return S_OK;
}

HRESULT Field::put_DomainFixed(VARIANT_BOOL fixed)
{
    COM_FAULT_POINT("IFieldEdit::put_DomainFixed");
    if (readOnly_)
        return refuseChange();
    def_.domainFixed = fixed != VARIANT_FALSE;
    return S_OK;
}

HRESULT Field::putref_GeometryDef(IGeometryDef* definition)
{
    COM_FAULT_POINT("IFieldEdit::putref_GeometryDef");
    if (readOnly_)
        return refuseChange();
    // The object is referenced and not copied, so later edits to the same geometry definition show
    // through this field.
    geometry_ = definition;
    return S_OK;
}

// Fields

HRESULT Fields::refuseChange()
{
    return fail(fdo::E_INVALID_FIELD, "The field list of an existing class changes through the class.",
                IID_IFieldsEdit);
}

HRESULT Fields::get_FieldCount(LONG* count)
{
    COM_FAULT_POINT("IFields::get_FieldCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(fields_.size());
    return S_OK;
}

HRESULT Fields::get_Field(LONG index, IField** field)
{
    COM_FAULT_POINT("IFields::get_Field");
    AOE_CHECK_OUT(field);
    *field = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= fields_.size())
        return fail(E_INVALIDARG, "There is no field of that index.", IID_IFields);
    *field = fields_[static_cast<size_t>(index)].GetInterfacePtr();
    // A slot can be empty after put_FieldCount, so a valid index may still give a null field with
    // S_OK.
    if (*field)
        (*field)->AddRef();
    return S_OK;
}

HRESULT Fields::FindField(BSTR name, LONG* index)
{
    COM_FAULT_POINT("IFields::FindField");
    AOE_CHECK_OUT(index);
    *index = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        com::Bstr fieldName;
        // Empty slots and fields whose name cannot be read are passed over. Case is ignored and
        // the first match wins.
        if (fields_[i] && SUCCEEDED(fields_[i]->get_Name(fieldName.out())) &&
            equalsNoCase(fieldName.view(), view(name))) {
            *index = static_cast<LONG>(i);
            break;
        }
    }
    // Not finding the field is no error; the caller has to test for -1, as FieldAccess::indexOf
    // does.
    return S_OK;
}

HRESULT Fields::FindFieldByAliasName(BSTR alias, LONG* index)
{
    COM_FAULT_POINT("IFields::FindFieldByAliasName");
    AOE_CHECK_OUT(index);
    *index = -1;
    for (size_t i = 0; i < fields_.size(); ++i) {
        com::Bstr fieldAlias;
        // A Field without an alias reports its name as the alias, so it is found here by its name.
        if (fields_[i] && SUCCEEDED(fields_[i]->get_AliasName(fieldAlias.out())) &&
            equalsNoCase(fieldAlias.view(), view(alias))) {
            *index = static_cast<LONG>(i);
            break;
        }
    }
    return S_OK;
}

HRESULT Fields::AddField(IField* field)
{
    COM_FAULT_POINT("IFieldsEdit::AddField");
    if (readOnly_)
        return refuseChange();
    if (!field)
        return fail(E_POINTER, "There is no field to add.", IID_IFieldsEdit);
    // The list takes its own reference. Names are not compared, so a second field of the same name
    // is accepted and FindField will return the earlier one.
    fields_.emplace_back(field);
    return S_OK;
}

HRESULT Fields::DeleteField(IField* field)
{
    COM_FAULT_POINT("IFieldsEdit::DeleteField");
    if (readOnly_)
        return refuseChange();
    // COM identity is defined on IUnknown: two interface pointers to one object may differ, but
    // their IUnknown pointers are equal. Both sides are therefore compared as IUnknown.
    com::Ptr<IUnknown> identity(field);
    for (auto it = fields_.begin(); it != fields_.end(); ++it) {
        if (com::Ptr<IUnknown>(it->GetInterfacePtr()) == identity) {
            // Erasing invalidates the iterator, so the method returns at once. If the same object
            // is listed twice, the later entry stays.
            fields_.erase(it);
            return S_OK;
        }
    }
    return fail(fdo::E_FIELD_NOT_FOUND, "The field is not in the list.", IID_IFieldsEdit);
}

HRESULT Fields::put_FieldCount(LONG count)
{
    COM_FAULT_POINT("IFieldsEdit::put_FieldCount");
    if (readOnly_)
        return refuseChange();
    if (count < 0)
        return fail(E_INVALIDARG, "A field count cannot be negative.", IID_IFieldsEdit);
    // Growing adds empty slots to be filled by putref_Field, and shrinking releases the fields at
    // the end. For three new fields, set the count to 3 and then assign indexes 0 to 2.
    fields_.resize(static_cast<size_t>(count));
    return S_OK;
}

HRESULT Fields::putref_Field(LONG index, IField* field)
{
    COM_FAULT_POINT("IFieldsEdit::putref_Field");
    if (readOnly_)
        return refuseChange();
    if (index < 0 || static_cast<size_t>(index) >= fields_.size())
        return fail(E_INVALIDARG, "There is no field of that index; set the field count first.",
                    IID_IFieldsEdit);
    // Null is accepted here, unlike in AddField, and empties the slot. readFieldDef refuses such a
    // slot when the field is read.
    fields_[static_cast<size_t>(index)] = field;
    return S_OK;
}

HRESULT Fields::DeleteAllFields()
{
    COM_FAULT_POINT("IFieldsEdit::DeleteAllFields");
    if (readOnly_)
        return refuseChange();
    fields_.clear();
    return S_OK;
}

HRESULT readFieldDef(IField* field, FieldDef& out)
{
    // An empty slot of a field list arrives here as null. The reads below write straight into out,
    // so after any failure it may be partly filled and must not be used.
    if (!field)
        return fail(E_POINTER, "A field of the list is missing.");
    com::Bstr name, alias;
    VARIANT_BOOL nullable = VARIANT_TRUE, editable = VARIANT_TRUE, required = VARIANT_FALSE,
                 fixed = VARIANT_FALSE;
    HRESULT hr;
    // The chain stops at the first failing call, and hr then holds that call's error.
    if (FAILED(hr = field->get_Name(name.out())) || FAILED(hr = field->get_AliasName(alias.out())) ||
        FAILED(hr = field->get_Type(&out.type)) || FAILED(hr = field->get_Length(&out.length)) ||
        FAILED(hr = field->get_Precision(&out.precision)) || FAILED(hr = field->get_Scale(&out.scale)) ||
        FAILED(hr = field->get_IsNullable(&nullable)) || FAILED(hr = field->get_Editable(&editable)) ||
        FAILED(hr = field->get_Required(&required)) || FAILED(hr = field->get_DomainFixed(&fixed)) ||
        FAILED(hr = field->get_DefaultValue(&out.defaultValue)))
        return hr;
    out.name = name.str();
    // get_AliasName gives the name when no alias is set, so an equal alias is stored as none. The
    // comparison is exact: for the name OWNER, the alias Owner is kept.
    out.alias = alias.view() == name.view() ? std::u16string() : alias.str();
    out.nullable = nullable != VARIANT_FALSE;
    out.editable = editable != VARIANT_FALSE;
    out.required = required != VARIANT_FALSE;
    out.domainFixed = fixed != VARIANT_FALSE;
    com::Ptr<IDomain> domain;
    if (FAILED(hr = field->get_Domain(&domain)))
        return hr;
    out.domain.clear();
    // get_Domain may succeed with S_FALSE and no object, so the pointer decides, not the result
    // code.
    if (domain) {
        com::Bstr domainName;
        if (FAILED(hr = domain->get_Name(domainName.out())))
            return hr;
        out.domain = domainName.str();
    }
    // Clears what an earlier use of out may have left, so a field of another type never carries a
    // geometry definition.
    out.geometry.reset();
    if (out.type == esriFieldTypeGeometry) {
        com::Ptr<IGeometryDef> geometry;
        if (FAILED(hr = field->get_GeometryDef(&geometry)))
            return hr;
        if (!geometry)
            return fail(fdo::E_INVALID_FIELD,
                        u"The geometry field " + out.name + u" has no geometry definition.");
        // A fresh copy of the values is made, so later edits to the client's geometry definition
        // do not reach the engine's.
        auto data = std::make_shared<GeometryDefData>();
        VARIANT_BOOL hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
        LONG grids = 0;
        ISpatialReference* reference = nullptr;
        // get_SpatialReference stands last because it returns a raw pointer that has to be
        // released; no later call in the chain can fail while it is held.
        if (FAILED(hr = geometry->get_GeometryType(&data->geometryType)) ||
            FAILED(hr = geometry->get_AvgNumPoints(&data->avgNumPoints)) ||
            FAILED(hr = geometry->get_HasZ(&hasZ)) || FAILED(hr = geometry->get_HasM(&hasM)) ||
            FAILED(hr = geometry->get_GridCount(&grids)) ||
            FAILED(hr = geometry->get_SpatialReference(&reference)))
            return hr;
        data->hasZ = hasZ != VARIANT_FALSE;
        data->hasM = hasM != VARIANT_FALSE;
        // unknownOf has to take its own reference before the one from the getter is released, or
        // the object could be destroyed in between.
        data->spatialReference = unknownOf(reference);
        if (reference)
            reference->Release();
        for (LONG i = 0; i < grids; ++i) {
            double size = 0;
            if (FAILED(hr = geometry->get_GridSize(i, &size)))
                return hr;
            data->gridSizes.push_back(size);
        }
        // Assigned only when all grid sizes have been read, so out.geometry is either complete or
        // empty.
        out.geometry = data;
    }
    return S_OK;
}

com::Ptr<IFields> makeFields(const DatasetRecord& record, const std::function<HRESULT()>& onGridChange,
                             const std::function<com::Ptr<IDomain>(std::u16string_view)>& domainOf)
{
    // The list is built in the order of record.fields, so an index into it is also an index into
    // the record's fields.
    auto fields = com::make<Fields>(true);
    for (const FieldDef& def : record.fields) {
        com::Ptr<IGeometryDef> geometry;
        // The definition receives the record's geometry data together with the callback, which is
        // how a grid change made by a client gets back to the owner.
        if (def.geometry)
            geometry = com::make<GeometryDef>(def.geometry, onGridChange).GetInterfacePtr();
        // Calling an empty std::function throws, so a missing domainOf is treated like a field
        // without a domain.
        com::Ptr<IDomain> domain = def.domain.empty() || !domainOf ? nullptr : domainOf(def.domain);
        auto field = com::make<Field>(def, geometry, domain);
        // append is used because AddField refuses once a list is read-only.
        fields->append(com::Ptr<IField>(static_cast<IFieldEdit*>(field.GetInterfacePtr())));
    }
    return com::Ptr<IFields>(static_cast<IFieldsEdit*>(fields.GetInterfacePtr()));
}

// Index

HRESULT Index::refuseChange()
{
    return fail(E_INVALIDARG, "The index belongs to an existing class.", IID_IIndexEdit);
}

HRESULT Index::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IIndex::get_Name");
    return copyText(def_.name, name);
}

HRESULT Index::get_Fields(IFields** fields)
{
    COM_FAULT_POINT("IIndex::get_Fields");
    AOE_CHECK_OUT(fields);
    *fields = fields_.GetInterfacePtr();
    // An index that was never given fields returns null with S_OK; readIndexDef turns that into an
    // error.
    if (*fields)
        (*fields)->AddRef();
    return S_OK;
}

HRESULT Index::get_IsUnique(VARIANT_BOOL* unique)
{
    COM_FAULT_POINT("IIndex::get_IsUnique");
    AOE_CHECK_OUT(unique);
    *unique = boolOf(def_.unique);
    return S_OK;
}

HRESULT Index::get_IsAscending(VARIANT_BOOL* ascending)
{
    COM_FAULT_POINT("IIndex::get_IsAscending");
    AOE_CHECK_OUT(ascending);
    *ascending = boolOf(def_.ascending);
    return S_OK;
}

HRESULT Index::put_Name(BSTR name)
{
    COM_FAULT_POINT("IIndexEdit::put_Name");
    if (readOnly_)
        return refuseChange();
    def_.name = std::u16string(view(name));
    return S_OK;
}

HRESULT Index::putref_Fields(IFields* fields)
{
    COM_FAULT_POINT("IIndexEdit::putref_Fields");
    if (readOnly_)
        return refuseChange();
    // The field list is shared with the caller. Its names are read only in readIndexDef, so fields
    // added before then still count.
    fields_ = fields;
    return S_OK;
}

HRESULT Index::put_IsUnique(VARIANT_BOOL unique)
{
    COM_FAULT_POINT("IIndexEdit::put_IsUnique");
    if (readOnly_)
        return refuseChange();
    def_.unique = unique != VARIANT_FALSE;
    return S_OK;
}

HRESULT Index::put_IsAscending(VARIANT_BOOL ascending)
{
    COM_FAULT_POINT("IIndexEdit::put_IsAscending");
    if (readOnly_)
        return refuseChange();
    def_.ascending = ascending != VARIANT_FALSE;
    return S_OK;
}

HRESULT Indexes::get_IndexCount(LONG* count)
{
    COM_FAULT_POINT("IIndexes::get_IndexCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(indexes_.size());
    return S_OK;
}

HRESULT Indexes::get_Index(LONG index, IIndex** result)
{
    COM_FAULT_POINT("IIndexes::get_Index");
    AOE_CHECK_OUT(result);
    *result = nullptr;
    // The entries must not be null, because the reference is added below without a test.
    if (index < 0 || static_cast<size_t>(index) >= indexes_.size())
        return fail(E_INVALIDARG, "There is no index of that number.", IID_IIndexes);
    *result = indexes_[static_cast<size_t>(index)].GetInterfacePtr();
    (*result)->AddRef();
    return S_OK;
}

HRESULT Indexes::FindIndex(BSTR name, LONG* index)
{
    COM_FAULT_POINT("IIndexes::FindIndex");
    AOE_CHECK_OUT(index);
    *index = -1;
    // The position in names_ is returned as the index for get_Index, so names_ and indexes_ have
    // to keep the same order.
    for (size_t i = 0; i < names_.size(); ++i)
        if (equalsNoCase(names_[i], view(name)))
            *index = static_cast<LONG>(i);
    return S_OK;
}

HRESULT readIndexDef(IIndex* index, IndexDef& out)
{
    if (!index)
        return fail(E_POINTER, "There is no index.");
    com::Bstr name;
    VARIANT_BOOL unique = VARIANT_FALSE, ascending = VARIANT_TRUE;
    com::Ptr<IFields> fields;
    HRESULT hr;
    if (FAILED(hr = index->get_Name(name.out())) || FAILED(hr = index->get_IsUnique(&unique)) ||
        FAILED(hr = index->get_IsAscending(&ascending)) || FAILED(hr = index->get_Fields(&fields)))
        return hr;
    // The name is stored before the field list is checked, because the error message below uses
    // it.
    out.name = name.str();
    out.unique = unique != VARIANT_FALSE;
    out.ascending = ascending != VARIANT_FALSE;
    out.fields.clear();
    if (!fields)
        return fail(E_INVALIDARG, u"The index " + out.name + u" has no fields.");
    LONG count = 0;
    if (FAILED(hr = fields->get_FieldCount(&count)))
        return hr;
    // Only the names are kept, in list order, which is the column order of a compound index. A
    // list with no entries passes and gives an index without columns.
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        com::Bstr fieldName;
        // The null test stands before get_Name, so an empty slot is not dereferenced. It leaves hr
        // a success, which is why the return has to choose between hr and E_POINTER.
        if (FAILED(hr = fields->get_Field(i, &field)) || !field ||
            FAILED(hr = field->get_Name(fieldName.out())))
            return FAILED(hr) ? hr : fail(E_POINTER, "A field of the index is missing.");
        out.fields.push_back(fieldName.str());
    }
    return S_OK;
}

}  // namespace aoengine
