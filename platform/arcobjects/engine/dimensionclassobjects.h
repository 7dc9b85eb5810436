// The objects of a dimension class: its styles, its class extension (the
// styles and the reference scale, kept in the class's extension
// properties) and the description of the fields a new class requires.
#pragma once

#include "arcobjects/dimension.h"
#include "arcobjects/table.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace aoengine {

class DimensionStyle : public com::Object<DimensionStyle, IDimensionStyle, ISupportErrorInfo> {
public:
    DimensionStyle() = default;
    DimensionStyle(LONG id, std::u16string name) : id_(id), name_(std::move(name)) {}
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_ID(LONG* id) override;

private:
    LONG id_ = -1;
    std::u16string name_;
};

class DimensionStyles : public com::Object<DimensionStyles, IDimensionStyles, ISupportErrorInfo> {
public:
    HRESULT get_StyleCount(LONG* count) override;
    HRESULT AddStyle(IDimensionStyle* style) override;
    HRESULT get_Style(LONG index, IDimensionStyle** style) override;
    HRESULT FindStyle(BSTR name, IDimensionStyle** style) override;
    // [{"id", "name"}, ...]
    nlohmann::json record() const;
    void load(const nlohmann::json& record);

private:
    struct Entry {
        LONG id;
        std::u16string name;
    };
    std::vector<Entry> styles_;
};

class DimensionClassExtension : public com::Object<DimensionClassExtension, IDimensionClassExtension,
                                                   IClassExtension, ISupportErrorInfo> {
public:
    DimensionClassExtension();
    HRESULT Init(IClass* ownerClass, IPropertySet* properties) override;
    HRESULT Shutdown() override;
    HRESULT get_DimensionStyles(IDimensionStyles** styles) override;
    HRESULT UpdateProperties() override;
    HRESULT get_ReferenceScale(double* scale) override;
    HRESULT put_ReferenceScale(double scale) override;
    HRESULT get_ReferenceScaleUnits(LONG* units) override;
    HRESULT put_ReferenceScaleUnits(LONG units) override;

private:
    IClass* owner_ = nullptr;  // the class owns its extension
    double referenceScale_ = 0.0;
    LONG units_ = 0;
    com::Ptr<DimensionStyles> styles_;
};

// The fields a dimension class requires: the object id, the shape and the
// dimension fields.
class DimensionClassDescription
    : public com::Object<DimensionClassDescription, IObjectClassDescription, ISupportErrorInfo> {
public:
    HRESULT get_RequiredFields(IFields** fields) override;
};

// A field list of the given names and types.
HRESULT requiredFieldList(std::span<const std::pair<const char16_t*, esriFieldType>> required,
                          IFields** fields);

void registerDimensionClassObjects();

}  // namespace aoengine
