// Fields, field lists, geometry definitions and indexes.
#pragma once

#include "arcobjects/esrienums.h"
#include "arcobjects/esrisystem.h"

// Declares the COM interfaces that describe a table's columns and indexes. A field list hands out
// fields, a shape field leads on to its geometry definition, and an index names its columns
// through a field list of its own. Methods return an HRESULT and pass results through pointer
// parameters; by COM convention the caller releases the objects and frees the strings it receives.
// Domains and spatial references appear only as pointers, so forward declarations are enough here.
struct IDomain;
struct ISpatialReference;

// The shape field's geometry: type (an esriGeometryType value), Z and M
// awareness, spatial reference and the spatial-index grid.
struct IGeometryDef : IUnknown {
    static constexpr IID iid = com::makeGuid("65E7D03C-8B97-47DA-989F-F063955D0C28");
    // The order of the virtual methods fixes the layout of the vtable. Inserting or moving one,
    // here or in the other interfaces, breaks callers and implementers that are not rebuilt
    // together.
    virtual HRESULT get_AvgNumPoints(LONG* count) = 0;
    virtual HRESULT get_GeometryType(LONG* geometryType) = 0;
    virtual HRESULT get_GridCount(LONG* count) = 0;
    virtual HRESULT get_GridSize(LONG index, double* size) = 0;
    // VARIANT_BOOL holds -1 for true and 0 for false, so compare with VARIANT_FALSE and not with
    // 1.
    virtual HRESULT get_HasM(VARIANT_BOOL* hasM) = 0;
    virtual HRESULT get_HasZ(VARIANT_BOOL* hasZ) = 0;
    virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;
};

// Derives from IUnknown and not from IGeometryDef, so a holder of this pointer has to query for
// IGeometryDef to read the values back.
struct IGeometryDefEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("F395D6E1-C6A9-4432-AAEC-028CE20B4587");
    virtual HRESULT put_AvgNumPoints(LONG count) = 0;
    virtual HRESULT put_GeometryType(LONG geometryType) = 0;
    virtual HRESULT put_GridCount(LONG count) = 0;
    virtual HRESULT put_GridSize(LONG index, double size) = 0;
    virtual HRESULT put_HasM(VARIANT_BOOL hasM) = 0;
    virtual HRESULT put_HasZ(VARIANT_BOOL hasZ) = 0;
    // The putref_ prefix marks a property that is set to an object reference, unlike the put_
    // methods, which take plain values.
    virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;
};

// The read side of one column. get_Domain's S_FALSE passes a SUCCEEDED test, so callers must check
// the returned pointer before using it.
struct IField : IUnknown {
    static constexpr IID iid = com::makeGuid("ADAE9552-9CB8-4153-A8C9-63C57A6FAC81");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_AliasName(BSTR* alias) = 0;
    // The enum can hold any 32-bit integer, so the answer may be a number that no enumerator
    // names.
    virtual HRESULT get_Type(esriFieldType* type) = 0;
    // The VARTYPE of the field's values.
    virtual HRESULT get_VarType(LONG* varType) = 0;
    virtual HRESULT get_Length(LONG* length) = 0;
    // In database terms precision counts all digits and scale those after the decimal point:
    // 123.45 needs precision 5 and scale 2.
    virtual HRESULT get_Precision(LONG* precision) = 0;
    virtual HRESULT get_Scale(LONG* scale) = 0;
    virtual HRESULT get_IsNullable(VARIANT_BOOL* nullable) = 0;
    virtual HRESULT get_Editable(VARIANT_BOOL* editable) = 0;
    virtual HRESULT get_Required(VARIANT_BOOL* required) = 0;
    // The caller owns the VARIANT and clears it after use, since it may hold a string or an
    // object.
    virtual HRESULT get_DefaultValue(VARIANT* value) = 0;
    // S_FALSE and a null domain when the field has none.
    virtual HRESULT get_Domain(IDomain** domain) = 0;
    virtual HRESULT get_DomainFixed(VARIANT_BOOL* fixed) = 0;
    virtual HRESULT get_GeometryDef(IGeometryDef** definition) = 0;
    // Whether the value may be stored in the field.
    virtual HRESULT CheckValue(VARIANT value, VARIANT_BOOL* valid) = 0;
};

// Extends IField, so one pointer both reads and writes a field. Its iid hides the inherited one,
// and the bases alias names the parent interface.
struct IFieldEdit : IField {
    static constexpr IID iid = com::makeGuid("300AA631-B207-11D0-BECA-00805F7C4268");
    using bases = com::Bases<IField>;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT put_AliasName(BSTR alias) = 0;
    virtual HRESULT put_Type(esriFieldType type) = 0;
    virtual HRESULT put_Length(LONG length) = 0;
    virtual HRESULT put_Precision(LONG precision) = 0;
    virtual HRESULT put_Scale(LONG scale) = 0;
    virtual HRESULT put_IsNullable(VARIANT_BOOL nullable) = 0;
    virtual HRESULT put_Editable(VARIANT_BOOL editable) = 0;
    virtual HRESULT put_Required(VARIANT_BOOL required) = 0;
    virtual HRESULT put_DefaultValue(VARIANT value) = 0;
    virtual HRESULT putref_Domain(IDomain* domain) = 0;
    virtual HRESULT put_DomainFixed(VARIANT_BOOL fixed) = 0;
    virtual HRESULT putref_GeometryDef(IGeometryDef* definition) = 0;
};

// An ordered list addressed by position. Positions are signed, which leaves room for the -1 that
// FindField gives for an unknown name.
struct IFields : IUnknown {
    static constexpr IID iid = com::makeGuid("5B67101E-BB15-4E32-A6B2-8334A43C8DF3");
    virtual HRESULT get_FieldCount(LONG* count) = 0;
    virtual HRESULT get_Field(LONG index, IField** field) = 0;
    // -1 when no field has the name (compared without regard to case).
    virtual HRESULT FindField(BSTR name, LONG* index) = 0;
    virtual HRESULT FindFieldByAliasName(BSTR alias, LONG* index) = 0;
};

// Extends IFields in the same way as IFieldEdit extends IField, so a list can be searched and
// changed through one pointer.
struct IFieldsEdit : IFields {
    static constexpr IID iid = com::makeGuid("6B2072E4-23F7-11D1-89D8-006097AFF44E");
    using bases = com::Bases<IFields>;
    virtual HRESULT AddField(IField* field) = 0;
    // Takes the field object itself; a caller that knows only a name has to go through FindField
    // and get_Field first.
    virtual HRESULT DeleteField(IField* field) = 0;
    virtual HRESULT put_FieldCount(LONG count) = 0;
    virtual HRESULT putref_Field(LONG index, IField* field) = 0;
    virtual HRESULT DeleteAllFields() = 0;
};

// The columns come as an IFields list, so one index can cover several fields in a given order.
struct IIndex : IUnknown {
    static constexpr IID iid = com::makeGuid("DA8DFCAA-B69A-427A-85C8-5C9060E19281");
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Fields(IFields** fields) = 0;
    virtual HRESULT get_IsUnique(VARIANT_BOOL* unique) = 0;
    virtual HRESULT get_IsAscending(VARIANT_BOOL* ascending) = 0;
};

// Like IGeometryDefEdit, this is separate from its read interface: reading an index back needs a
// query for IIndex.
struct IIndexEdit : IUnknown {
    static constexpr IID iid = com::makeGuid("087AEB3F-0A44-48A9-B71F-25C6AA7BEF42");
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT putref_Fields(IFields* fields) = 0;
    virtual HRESULT put_IsUnique(VARIANT_BOOL unique) = 0;
    virtual HRESULT put_IsAscending(VARIANT_BOOL ascending) = 0;
};

struct IIndexes : IUnknown {
    static constexpr IID iid = com::makeGuid("F92CCC09-2538-4C47-8A5E-B623E280AA6F");
    virtual HRESULT get_IndexCount(LONG* count) = 0;
    virtual HRESULT get_Index(LONG index, IIndex** result) = 0;
    // Gives a position, not the object; get_Index fetches the index at a position.
    virtual HRESULT FindIndex(BSTR name, LONG* index) = 0;
};

// What a new class of some kind must hold: the fields it requires, as the
// engine defines them.
struct IObjectClassDescription : IUnknown {
    static constexpr IID iid = com::makeGuid("6A68BEBC-8B1B-11D2-A06C-0000F877EBD6");
    virtual HRESULT get_RequiredFields(IFields** fields) = 0;
};

// These identify classes for creating objects, whereas the IID constants below identify
// interfaces. No class is named here for IIndexes or IObjectClassDescription.
inline constexpr CLSID CLSID_Field = com::makeGuid("F94F7534-9FDF-11D0-BEC7-00805F7C4268");
inline constexpr CLSID CLSID_Fields = com::makeGuid("F94F7535-9FDF-11D0-BEC7-00805F7C4268");
inline constexpr CLSID CLSID_GeometryDef = com::makeGuid("439A0D52-3915-11D1-9CA7-0000F8780619");
inline constexpr CLSID CLSID_Index = com::makeGuid("826E2701-4DA6-11D1-8824-0000F877762D");

// Taken from each interface's own iid, so the two spellings cannot drift apart.
inline constexpr IID IID_IGeometryDef = IGeometryDef::iid;
inline constexpr IID IID_IGeometryDefEdit = IGeometryDefEdit::iid;
inline constexpr IID IID_IField = IField::iid;
inline constexpr IID IID_IFieldEdit = IFieldEdit::iid;
inline constexpr IID IID_IFields = IFields::iid;
inline constexpr IID IID_IFieldsEdit = IFieldsEdit::iid;
inline constexpr IID IID_IIndex = IIndex::iid;
inline constexpr IID IID_IIndexEdit = IIndexEdit::iid;
inline constexpr IID IID_IIndexes = IIndexes::iid;
inline constexpr IID IID_IObjectClassDescription = IObjectClassDescription::iid;

// Each interface above has one entry here and one among the IID constants; a new interface needs
// both to be usable in the same way.
COM_SMARTPTR_TYPEDEF(IGeometryDef);
COM_SMARTPTR_TYPEDEF(IGeometryDefEdit);
COM_SMARTPTR_TYPEDEF(IField);
COM_SMARTPTR_TYPEDEF(IFieldEdit);
COM_SMARTPTR_TYPEDEF(IFields);
COM_SMARTPTR_TYPEDEF(IFieldsEdit);
COM_SMARTPTR_TYPEDEF(IIndex);
COM_SMARTPTR_TYPEDEF(IIndexEdit);
COM_SMARTPTR_TYPEDEF(IIndexes);
COM_SMARTPTR_TYPEDEF(IObjectClassDescription);
