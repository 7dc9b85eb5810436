// Fields, field lists, geometry definitions and indexes as objects.
// A field made by a caller is free to edit; the fields of an existing
// class show its schema, and only the grid sizes of its geometry
// definition can be changed through them (see GeometryDef).
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/fields.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <functional>
#include <memory>
#include <vector>

namespace aoengine {

// The two constructors give two modes. A definition made by default allocates its own data and
// leaves attached_ false, so it belongs to its caller. The other form shares a class's
// GeometryDefData and sets attached_. Since the data is held through a shared_ptr, an attached
// definition keeps it alive for itself, and a change made to the same data elsewhere shows up in
// the getters here.
class GeometryDef : public com::Object<GeometryDef, IGeometryDef, IGeometryDefEdit, ISupportErrorInfo> {
public:
    // The data is allocated at once because data() dereferences data_ without a test. The
    // attaching constructor stores the pointer as given, so its caller must pass one that is not
    // null.
    GeometryDef() : data_(std::make_shared<GeometryDefData>()) {}
    // A definition that shows a class's own data; changes of its grid go to
    // the class through onGridChange.
    GeometryDef(std::shared_ptr<GeometryDefData> data, std::function<HRESULT()> onGridChange)
        : data_(std::move(data)), onGridChange_(std::move(onGridChange)), attached_(true)
    {
    }

    HRESULT get_AvgNumPoints(LONG* count) override;
    HRESULT get_GeometryType(LONG* geometryType) override;
    HRESULT get_GridCount(LONG* count) override;
    HRESULT get_GridSize(LONG index, double* size) override;
    HRESULT get_HasM(VARIANT_BOOL* hasM) override;
    HRESULT get_HasZ(VARIANT_BOOL* hasZ) override;
    HRESULT get_SpatialReference(ISpatialReference** reference) override;

    HRESULT put_AvgNumPoints(LONG count) override;
    HRESULT put_GeometryType(LONG geometryType) override;
    HRESULT put_GridCount(LONG count) override;
    HRESULT put_GridSize(LONG index, double size) override;
    HRESULT put_HasM(VARIANT_BOOL hasM) override;
    HRESULT put_HasZ(VARIANT_BOOL hasZ) override;
    HRESULT putref_SpatialReference(ISpatialReference* reference) override;

    // This is a reference to the live data and no snapshot: for an attached definition it follows
    // later changes of the class. Copy it if the values must stay fixed.
    const GeometryDefData& data() const { return *data_; }

private:
    HRESULT refuseSchemaChange();

    std::shared_ptr<GeometryDefData> data_;
    // Empty in a definition made by default, and calling an empty std::function throws, so it may
    // be called only in an attached definition that was given one. Its HRESULT lets a failure to
    // store the new grid reach whoever set the size.
    std::function<HRESULT()> onGridChange_;
    bool attached_ = false;
};

// A field is kept in three parts: the plain attributes in def_, and the geometry definition and
// the domain as counted interface pointers beside it. Code that needs the whole field has to
// gather all three, def_ alone is not enough.
class Field : public com::Object<Field, IFieldEdit, ISupportErrorInfo> {
public:
    Field() = default;
    // In this form geometry_ and domain_ stay null, even for a read-only field. A field that has
    // either of them at birth goes through the next constructor, which always makes it read only.
    explicit Field(FieldDef def, bool readOnly = false) : def_(std::move(def)), readOnly_(readOnly) {}
    // A field of an existing class, with its geometry definition and domain.
    Field(FieldDef def, com::Ptr<IGeometryDef> geometry, com::Ptr<IDomain> domain)
        : def_(std::move(def)), geometry_(std::move(geometry)), domain_(std::move(domain)), readOnly_(true)
    {
    }

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_AliasName(BSTR* alias) override;
    HRESULT get_Type(esriFieldType* type) override;
    HRESULT get_VarType(LONG* varType) override;
    HRESULT get_Length(LONG* length) override;
    HRESULT get_Precision(LONG* precision) override;
    HRESULT get_Scale(LONG* scale) override;
    HRESULT get_IsNullable(VARIANT_BOOL* nullable) override;
    HRESULT get_Editable(VARIANT_BOOL* editable) override;
    HRESULT get_Required(VARIANT_BOOL* required) override;
    HRESULT get_DefaultValue(VARIANT* value) override;
    HRESULT get_Domain(IDomain** domain) override;
    HRESULT get_DomainFixed(VARIANT_BOOL* fixed) override;
    HRESULT get_GeometryDef(IGeometryDef** definition) override;
    HRESULT CheckValue(VARIANT value, VARIANT_BOOL* valid) override;

    HRESULT put_Name(BSTR name) override;
    HRESULT put_AliasName(BSTR alias) override;
    HRESULT put_Type(esriFieldType type) override;
    HRESULT put_Length(LONG length) override;
    HRESULT put_Precision(LONG precision) override;
    HRESULT put_Scale(LONG scale) override;
    HRESULT put_IsNullable(VARIANT_BOOL nullable) override;
    HRESULT put_Editable(VARIANT_BOOL editable) override;
    HRESULT put_Required(VARIANT_BOOL required) override;
    HRESULT put_DefaultValue(VARIANT value) override;
    HRESULT putref_Domain(IDomain* domain) override;
    HRESULT put_DomainFixed(VARIANT_BOOL fixed) override;
    HRESULT putref_GeometryDef(IGeometryDef* definition) override;

    // The domain object a caller attached (null when none).
    IDomain* domainObject() const { return domain_; }

private:
    HRESULT refuseChange();

    FieldDef def_;
    com::Ptr<IGeometryDef> geometry_;
    // domainObject() hands this pointer out without a reference for the caller, so the result is
    // good only while the field lives and keeps this domain.
    com::Ptr<IDomain> domain_;
    bool readOnly_ = false;
};

// The order of the vector is the field order, and the LONG index of the interface methods is a
// position in it. Entries are held as IField, so a list can mix Field objects with other
// implementations.
class Fields : public com::Object<Fields, IFieldsEdit, ISupportErrorInfo> {
public:
    Fields() = default;
    explicit Fields(bool readOnly) : readOnly_(readOnly) {}

    HRESULT get_FieldCount(LONG* count) override;
    HRESULT get_Field(LONG index, IField** field) override;
    HRESULT FindField(BSTR name, LONG* index) override;
    HRESULT FindFieldByAliasName(BSTR alias, LONG* index) override;
    HRESULT AddField(IField* field) override;
    HRESULT DeleteField(IField* field) override;
    HRESULT put_FieldCount(LONG count) override;
    HRESULT putref_Field(LONG index, IField* field) override;
    HRESULT DeleteAllFields() override;

    // Does not look at readOnly_: a list built read only starts empty and is filled through here.
    // It is no interface method, so COM callers cannot reach it. Null pointers and duplicate names
    // are not tested.
    void append(com::Ptr<IField> field) { fields_.push_back(std::move(field)); }

private:
    HRESULT refuseChange();

    std::vector<com::Ptr<IField>> fields_;
    bool readOnly_ = false;
};

// Reads the whole definition of a field (any implementation of IField).
HRESULT readFieldDef(IField* field, FieldDef& out);

// The fields of a class as objects; geometry definitions are attached to
// the class's own data.
com::Ptr<IFields> makeFields(const DatasetRecord& record, const std::function<HRESULT()>& onGridChange,
                             const std::function<com::Ptr<IDomain>(std::u16string_view)>& domainOf);

class Index : public com::Object<Index, IIndex, IIndexEdit, ISupportErrorInfo> {
public:
    Index() = default;
    // The definition and the field list are stored as given and are not compared, so the caller
    // must pass two that describe the same fields.
    Index(IndexDef def, com::Ptr<IFields> fields, bool readOnly)
        : def_(std::move(def)), fields_(std::move(fields)), readOnly_(readOnly)
    {
    }

    HRESULT get_Name(BSTR* name) override;
    HRESULT get_Fields(IFields** fields) override;
    HRESULT get_IsUnique(VARIANT_BOOL* unique) override;
    HRESULT get_IsAscending(VARIANT_BOOL* ascending) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT putref_Fields(IFields* fields) override;
    HRESULT put_IsUnique(VARIANT_BOOL unique) override;
    HRESULT put_IsAscending(VARIANT_BOOL ascending) override;

private:
    HRESULT refuseChange();

    IndexDef def_;
    com::Ptr<IFields> fields_;
    bool readOnly_ = false;
};

class Indexes : public com::Object<Indexes, IIndexes, ISupportErrorInfo> {
public:
    HRESULT get_IndexCount(LONG* count) override;
    HRESULT get_Index(LONG index, IIndex** result) override;
    HRESULT FindIndex(BSTR name, LONG* index) override;

    // Both vectors grow together, so names_[i] belongs to indexes_[i]; whatever adds or removes an
    // entry must treat both alike. The name is a copy of its own, and a later put_Name on the
    // index object does not change it.
    void append(com::Ptr<IIndex> index, std::u16string name)
    {
        indexes_.push_back(std::move(index));
        names_.push_back(std::move(name));
    }

private:
    std::vector<com::Ptr<IIndex>> indexes_;
    std::vector<std::u16string> names_;
};

// Reads an index definition (name, field names, flags) through IIndex.
HRESULT readIndexDef(IIndex* index, IndexDef& out);

}  // namespace aoengine
