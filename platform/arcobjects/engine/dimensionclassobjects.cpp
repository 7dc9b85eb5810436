/*
 * Holds the styles and reference scale of a dimension class in memory and exchanges them with the
 * class's extension properties. Init loads the values, the setters and AddStyle change only the
 * memory copy, and UpdateProperties writes scale, units and styles together. The style list keeps
 * plain id and name pairs and makes a new style object for each lookup, so renaming a returned
 * style does not rename the entry. Registration lets COM create the style, the description and the
 * extension by class id.
 */
#include "arcobjects/engine/dimensionclassobjects.h"
#include "arcobjects/engine/recordvalues.h"

#include "arcobjects/engine/annotationobjects.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/esrisystem.h"
#include "com/apartment.h"
#include "com/bstr.h"

namespace aoengine {

using json = nlohmann::json;

// DimensionStyle

HRESULT DimensionStyle::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IDimensionStyle::get_Name");
    return copyText(name_, name);
}

// Changes this object alone. Empty and duplicate names are refused later, when the style is
// offered to AddStyle.
HRESULT DimensionStyle::put_Name(BSTR name)
{
    COM_FAULT_POINT("IDimensionStyle::put_Name");
    name_ = std::u16string(com::bstrView(name));
    return S_OK;
}

// A style made through the class factory reports -1; one obtained from a style list reports the id
// of its entry.
HRESULT DimensionStyle::get_ID(LONG* id)
{
    COM_FAULT_POINT("IDimensionStyle::get_ID");
    AOE_CHECK_OUT(id);
    *id = id_;
    return S_OK;
}

// DimensionStyles

HRESULT DimensionStyles::get_StyleCount(LONG* count)
{
    COM_FAULT_POINT("IDimensionStyles::get_StyleCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(styles_.size());
    return S_OK;
}

// Only the name is taken from the given style. Its own id is ignored and not updated, so a caller
// who needs the assigned id has to look the style up again with FindStyle. Names are compared
// exactly, including case.
HRESULT DimensionStyles::AddStyle(IDimensionStyle* style)
{
    COM_FAULT_POINT("IDimensionStyles::AddStyle");
    if (!style)
        return fail(E_POINTER, "No dimension style to add.", IID_IDimensionStyles);
    com::Bstr name;
    if (HRESULT hr = style->get_Name(name.out()); FAILED(hr))
        return hr;
    const std::u16string text(com::bstrView(name.get()));
    if (text.empty())
        return fail(E_INVALIDARG, "A dimension style needs a name.", IID_IDimensionStyles);
    for (const Entry& entry : styles_)
        if (entry.name == text)
            return fail(E_INVALIDARG, "The class has a dimension style of that name.", IID_IDimensionStyles);
    // One more than the highest id, not the number of entries, because loaded ids may have gaps: 0
    // and 3 lead to 4, where the count would give 2 and could later collide with 3. The first
    // style of an empty list gets 0, and new ids are never negative.
    LONG next = 0;
    for (const Entry& entry : styles_)
        next = std::max(next, entry.id + 1);
    styles_.push_back(Entry{next, text});
    return S_OK;
}

// The index is a position in the list, not a style id. Outside the range the result is null with
// S_FALSE, which FAILED does not catch, so callers have to test for it.
HRESULT DimensionStyles::get_Style(LONG index, IDimensionStyle** style)
{
    COM_FAULT_POINT("IDimensionStyles::get_Style");
    AOE_CHECK_OUT(style);
    *style = nullptr;
    if (index < 0 || index >= static_cast<LONG>(styles_.size()))
        return S_FALSE;
    const Entry& entry = styles_[static_cast<size_t>(index)];
    return com::make<DimensionStyle>(entry.id, entry.name)
        ->QueryInterface(IID_IDimensionStyle, reinterpret_cast<void**>(style));
}

HRESULT DimensionStyles::FindStyle(BSTR name, IDimensionStyle** style)
{
    COM_FAULT_POINT("IDimensionStyles::FindStyle");
    AOE_CHECK_OUT(style);
    *style = nullptr;
    const std::u16string_view wanted = com::bstrView(name);
    // Delegating to get_Style by position keeps the creation of style objects in one place. If a
    // loaded list repeats a name, the first entry wins.
    for (size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i].name == wanted)
            return get_Style(static_cast<LONG>(i), style);
    return S_FALSE;
}

// Writes the entries in list order, so positions survive a save and reload as well as ids.
json DimensionStyles::record() const
{
    json entries = json::array();
    for (const Entry& entry : styles_)
        entries.push_back(json{{"id", entry.id}, {"name", unitsOf(entry.name)}});
    return entries;
}

// Replaces the list rather than adding to it, and a record that is not an array leaves it empty.
// Entries without an integer id are skipped, since features refer to styles by id; a missing name
// becomes an empty one. Names are not checked for duplicates here, unlike in AddStyle.
void DimensionStyles::load(const json& record)
{
    styles_.clear();
    if (!record.is_array())
        return;
    for (const json& entry : record)
        if (entry.is_object() && entry.contains("id") && entry.at("id").is_number_integer())
            styles_.push_back(Entry{recordValue<LONG>(entry.at("id")),
                                    entry.contains("name") ? textOf(entry.at("name")) : u""});
}

// DimensionClassExtension

DimensionClassExtension::DimensionClassExtension() : styles_(com::make<DimensionStyles>()) {}

HRESULT DimensionClassExtension::Init(IClass* ownerClass, IPropertySet* properties)
{
    COM_FAULT_POINT("IClassExtension::Init");
    // Kept without AddRef: the class holds its extension, and a counted pointer back would form a
    // cycle that keeps both alive.
    owner_ = ownerClass;
    if (!properties)
        return S_OK;
    // A property that is absent or does not convert leaves the member as it was, so a class
    // without these properties keeps scale 0 and units 0 and Init still succeeds.
    com::Variant value;
    if (SUCCEEDED(properties->GetProperty(com::Bstr(kDimReferenceScaleProperty).get(), value.out())) &&
        SUCCEEDED(value.changeType(VT_R8)))
        referenceScale_ = value.dblVal;
    if (SUCCEEDED(properties->GetProperty(com::Bstr(kDimReferenceScaleUnitsProperty).get(), value.out())) &&
        SUCCEEDED(value.changeType(VT_I4)))
        units_ = value.lVal;
    styles_->load(jsonProperty(properties, kDimStylesProperty));
    return S_OK;
}

// There is no reference to give back, because owner_ is not counted; the styles go with the
// object.
HRESULT DimensionClassExtension::Shutdown()
{
    return S_OK;
}

// The class's own styles: styles added to them belong to the class once
// its properties are updated.
HRESULT DimensionClassExtension::get_DimensionStyles(IDimensionStyles** styles)
{
    COM_FAULT_POINT("IDimensionClassExtension::get_DimensionStyles");
    return styles_->QueryInterface(IID_IDimensionStyles, reinterpret_cast<void**>(styles));
}

HRESULT DimensionClassExtension::UpdateProperties()
{
    COM_FAULT_POINT("IDimensionClassExtension::UpdateProperties");
    // These are the names that Init reads, so a value added here needs a matching read there. The
    // cast stores the units as a 32-bit integer, the type Init converts to.
    const std::pair<const char16_t*, com::Variant> values[] = {
        {kDimReferenceScaleProperty, com::Variant(referenceScale_)},
        {kDimReferenceScaleUnitsProperty, com::Variant(static_cast<int32_t>(units_))},
        {kDimStylesProperty, com::Variant(std::u16string_view(jsonText(styles_->record())))}};
    return keepExtensionProperties(owner_, kDimensionExtensionClsid, values, IID_IDimensionClassExtension);
}

HRESULT DimensionClassExtension::get_ReferenceScale(double* scale)
{
    COM_FAULT_POINT("IDimensionClassExtension::get_ReferenceScale");
    AOE_CHECK_OUT(scale);
    *scale = referenceScale_;
    return S_OK;
}

HRESULT DimensionClassExtension::put_ReferenceScale(double scale)
{
    COM_FAULT_POINT("IDimensionClassExtension::put_ReferenceScale");
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // refused along with negative values. Zero is allowed and is also the initial value.
    if (!(scale >= 0.0))
        return fail(E_INVALIDARG, "A reference scale is not negative.", IID_IDimensionClassExtension);
    referenceScale_ = scale;
    return S_OK;
}

HRESULT DimensionClassExtension::get_ReferenceScaleUnits(LONG* units)
{
    COM_FAULT_POINT("IDimensionClassExtension::get_ReferenceScaleUnits");
    AOE_CHECK_OUT(units);
    *units = units_;
    return S_OK;
}

// Takes any value; unlike the scale, the units are not checked.
HRESULT DimensionClassExtension::put_ReferenceScaleUnits(LONG units)
{
    COM_FAULT_POINT("IDimensionClassExtension::put_ReferenceScaleUnits");
    units_ = units;
    return S_OK;
}

// DimensionClassDescription

HRESULT requiredFieldList(std::span<const std::pair<const char16_t*, esriFieldType>> required,
                          IFields** fields)
{
    AOE_CHECK_OUT(fields);
    *fields = nullptr;
    // The list stays in a local pointer until it is complete, so a failure on the way releases it
    // and leaves the caller's pointer null.
    com::Ptr<IFieldsEdit> list;
    if (HRESULT hr = CoCreateInstance(CLSID_Fields, nullptr, CLSCTX_ALL, IID_IFieldsEdit,
                                      reinterpret_cast<void**>(&list));
        FAILED(hr))
        return hr;
    for (const auto& [name, type] : required) {
        com::Ptr<IFieldEdit> field;
        if (HRESULT hr = CoCreateInstance(CLSID_Field, nullptr, CLSCTX_ALL, IID_IFieldEdit,
                                          reinterpret_cast<void**>(&field));
            FAILED(hr))
            return hr;
        field->put_Name(com::Bstr(name).get());
        field->put_Type(type);
        if (HRESULT hr = list->AddField(com::Ptr<IField>(field)); FAILED(hr))
            return hr;
    }
    return list->QueryInterface(IID_IFields, reinterpret_cast<void**>(fields));
}

HRESULT DimensionClassDescription::get_RequiredFields(IFields** fields)
{
    COM_FAULT_POINT("IObjectClassDescription::get_RequiredFields");
    std::vector<std::pair<const char16_t*, esriFieldType>> required = {{u"OBJECTID", esriFieldTypeOID},
                                                                       {u"SHAPE", esriFieldTypeGeometry}};
    // The names are passed as pointers into the table, not as copies. The dimension fields follow
    // the object ID and shape in table order, which is also the order of the resulting list.
    for (const DimensionFieldSpec& field : kDimensionFields)
        required.emplace_back(field.name, field.type);
    return requiredFieldList(required, fields);
}

void registerDimensionClassObjects()
{
    com::registerClass(CLSID_DimensionStyle, [](REFIID iid, void** out) -> HRESULT {
        return com::make<DimensionStyle>()->QueryInterface(iid, out);
    });
    com::registerClass(CLSID_DimensionClassDescription, [](REFIID iid, void** out) -> HRESULT {
        return com::make<DimensionClassDescription>()->QueryInterface(iid, out);
    });
    // The extension's class id is kept as text, the form UpdateProperties passes on, and so has to
    // be parsed here. If it does not parse, the extension is not registered and no error is
    // reported.
    CLSID extension;
    if (com::parseGuid(kDimensionExtensionClsid, extension))
        com::registerClass(extension, [](REFIID iid, void** out) -> HRESULT {
            return com::make<DimensionClassExtension>()->QueryInterface(iid, out);
        });
}

}  // namespace aoengine
