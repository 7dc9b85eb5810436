// Rows, row buffers, features and cursors.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

struct IEnvelope;
struct IFields;
struct IGeometry;
struct IObjectClass;
struct ITable;

// Values are VARIANTs of the field's type (IField::get_VarType); a null
// value is VT_NULL.
struct IRowBuffer : IUnknown {
    static constexpr IID iid = com::makeGuid("925D7DBD-FC97-4AD1-96B9-0870FA69D293");
    virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;
    virtual HRESULT put_Value(LONG index, VARIANT value) = 0;
    virtual HRESULT get_Fields(IFields** fields) = 0;
};

struct IRow : IRowBuffer {
    static constexpr IID iid = com::makeGuid("FCB01CB4-9F0B-11D0-BEC7-00805F7C4268");
    using bases = com::Bases<IRowBuffer>;
    virtual HRESULT get_HasOID(VARIANT_BOOL* hasOID) = 0;
    virtual HRESULT get_OID(LONG* oid) = 0;
    virtual HRESULT get_Table(ITable** table) = 0;
    // Writes the row's values to its table.
    virtual HRESULT Store() = 0;
    virtual HRESULT Delete() = 0;
};

struct IObject : IRow {
    static constexpr IID iid = com::makeGuid("1AFCDB34-AC09-11D2-8A1E-006097AFF44E");
    using bases = com::Bases<IRow, IRowBuffer>;
    virtual HRESULT get_Class(IObjectClass** objectClass) = 0;
};

struct IFeatureBuffer : IRowBuffer {
    static constexpr IID iid = com::makeGuid("956A4E53-2482-11D1-89D8-006097AFF44E");
    using bases = com::Bases<IRowBuffer>;
    virtual HRESULT get_Shape(IGeometry** shape) = 0;
    virtual HRESULT putref_Shape(IGeometry* shape) = 0;
};

struct IFeature : IObject {
    static constexpr IID iid = com::makeGuid("D4803EE9-79F4-11D0-97FC-0080C7F79481");
    using bases = com::Bases<IObject, IRow, IRowBuffer>;
    virtual HRESULT get_Shape(IGeometry** shape) = 0;
    virtual HRESULT putref_Shape(IGeometry* shape) = 0;
    virtual HRESULT get_ShapeCopy(IGeometry** shape) = 0;
    virtual HRESULT get_Extent(IEnvelope** extent) = 0;
    virtual HRESULT get_FeatureType(esriFeatureType* featureType) = 0;
};

// The subtype of one row.
struct IRowSubtypes : IUnknown {
    static constexpr IID iid = com::makeGuid("3DE9501B-8137-46DD-8A3F-A93C206D07C1");
    virtual HRESULT get_SubtypeCode(LONG* code) = 0;
    virtual HRESULT put_SubtypeCode(LONG code) = 0;
    // Sets every field to its default value for the row's subtype.
    virtual HRESULT InitDefaultValues() = 0;
};

// A row's check of its own values against its class before it is stored:
// its subtype, its fields' nullability and lengths, and their domains.
struct IValidate : IUnknown {
    static constexpr IID iid = com::makeGuid("80E4FF2C-475D-11D2-9932-0000F80372B4");
    // The reason (null when valid) and whether the row is valid.
    virtual HRESULT Validate(BSTR* errorMessage, VARIANT_BOOL* isValid) = 0;
};

// A search, update or insert cursor; each operation is only valid on the
// kind it belongs to.
struct ICursor : IUnknown {
    static constexpr IID iid = com::makeGuid("15AB20C5-D8F0-4E34-8835-5DF660A726DC");
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;
    // S_FALSE and a null row at the end.
    virtual HRESULT NextRow(IRow** row) = 0;
    virtual HRESULT UpdateRow(IRow* row) = 0;
    virtual HRESULT DeleteRow() = 0;
    // oid: receives the new row's object ID (VT_I4).
    virtual HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) = 0;
    virtual HRESULT Flush() = 0;
};

struct IFeatureCursor : IUnknown {
    static constexpr IID iid = com::makeGuid("D4803EF8-79F4-11D0-97FC-0080C7F79481");
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;
    virtual HRESULT NextFeature(IFeature** feature) = 0;
    virtual HRESULT UpdateFeature(IFeature* feature) = 0;
    virtual HRESULT DeleteFeature() = 0;
    virtual HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* oid) = 0;
    virtual HRESULT Flush() = 0;
};

inline constexpr IID IID_IRowBuffer = IRowBuffer::iid;
inline constexpr IID IID_IRow = IRow::iid;
inline constexpr IID IID_IObject = IObject::iid;
inline constexpr IID IID_IFeatureBuffer = IFeatureBuffer::iid;
inline constexpr IID IID_IFeature = IFeature::iid;
inline constexpr IID IID_IRowSubtypes = IRowSubtypes::iid;
inline constexpr IID IID_IValidate = IValidate::iid;
inline constexpr IID IID_ICursor = ICursor::iid;
inline constexpr IID IID_IFeatureCursor = IFeatureCursor::iid;

COM_SMARTPTR_TYPEDEF(IRowBuffer);
COM_SMARTPTR_TYPEDEF(IValidate);
COM_SMARTPTR_TYPEDEF(IRow);
COM_SMARTPTR_TYPEDEF(IObject);
COM_SMARTPTR_TYPEDEF(IFeatureBuffer);
COM_SMARTPTR_TYPEDEF(IFeature);
COM_SMARTPTR_TYPEDEF(IRowSubtypes);
COM_SMARTPTR_TYPEDEF(ICursor);
COM_SMARTPTR_TYPEDEF(IFeatureCursor);
