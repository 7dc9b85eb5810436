/*
 * Provides the COM objects through which clients list, name and open the installed raster types. A
 * name from the list, or one the caller already has, is put into a RasterTypeName, whose Open
 * builds a new RasterType through RasterType::installed. That object carries the description, file
 * filter and item templates, which takesFile and templateEnabled consult later. A static object
 * registers the creatable classes while the program or library is being loaded.
 */
#include "arcobjects/engine/rastertypeobjects.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "com/apartment.h"
#include "com/fault.h"

namespace aoengine {

namespace {

// These are the names clients can list. Each one also needs its branch in RasterType::installed,
// or a listed name could not be opened.
constexpr std::u16string_view kInstalled[] = {kRasterDatasetType, kTableType};
// The raster files "Raster Dataset" takes.
constexpr std::u16string_view kRasterFileFilter =
    u"*.tif;*.tiff;*.img;*.png;*.jpg;*.jpeg;*.jp2;*.bil;*.asc;*.dem";
// The type's flag that it reads files.
constexpr LONG kReadsFiles = 1;

// Folds the letters A to Z alone, independent of the locale; an accented capital stays as it is
// and does not match its small form.
std::u16string lower(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

}  // namespace

HRESULT RasterTypeNames::get_Count(LONG* count)
{
    COM_FAULT_POINT("IRasterTypeNameList::get_Count");
    AOE_CHECK_OUT(count);
    *count = LONG(std::size(kInstalled));
    return S_OK;
}

HRESULT RasterTypeNames::get_Element(LONG index, BSTR* text)
{
    COM_FAULT_POINT("IRasterTypeNameList::get_Element");
    if (index < 0 || size_t(index) >= std::size(kInstalled))
        return fail(E_INVALIDARG, "No raster type at that index.", IRasterTypeNameList::iid);
    return copyText(kInstalled[size_t(index)], text);
}

HRESULT RasterTypeNames::get_RasterTypeNames(IRasterTypeNameList** names)
{
    COM_FAULT_POINT("IRasterTypeNameSource::get_RasterTypeNames");
    // Each call makes a new list object, and Detach hands its reference over to the caller, who
    // has to release it.
    AOE_CHECK_OUT(names);
    *names = com::make<RasterTypeNames>().Detach();
    return S_OK;
}

RasterTypeTemplate::RasterTypeTemplate(std::u16string name, std::u16string description, bool enabled)
    : name_(std::move(name)), description_(std::move(description)), enabled_(enabled)
{
}

HRESULT RasterTypeTemplate::get_Description(BSTR* text)
{
    COM_FAULT_POINT("IRasterTypeTemplate::get_Description");
    return copyText(description_, text);
}

HRESULT RasterTypeTemplate::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IRasterTypeTemplate::get_Name");
    return copyText(name_, name);
}

HRESULT RasterTypeTemplate::put_Enabled(VARIANT_BOOL enabled)
{
    COM_FAULT_POINT("IRasterTypeTemplate::put_Enabled");
    // Any nonzero value enables the template, so a client that passes 1 in place of VARIANT_TRUE,
    // which is -1, is understood too.
    enabled_ = enabled != VARIANT_FALSE;
    return S_OK;
}

HRESULT RasterTypeTemplates::get_Count(LONG* count)
{
    COM_FAULT_POINT("IRasterTypeTemplateList::get_Count");
    AOE_CHECK_OUT(count);
    *count = LONG(items.size());
    return S_OK;
}

HRESULT RasterTypeTemplates::get_Element(LONG index, IRasterTypeTemplate** element)
{
    COM_FAULT_POINT("IRasterTypeTemplateList::get_Element");
    // The result is set to null before the index is checked, so a failed call leaves no stale
    // pointer. On success the caller gets a reference of its own beside the one the list keeps.
    AOE_CHECK_OUT(element);
    *element = nullptr;
    if (index < 0 || size_t(index) >= items.size())
        return fail(E_INVALIDARG, "No item template at that index.", IRasterTypeTemplateList::iid);
    *element = com::Ptr<IRasterTypeTemplate>(items[size_t(index)]).Detach();
    return S_OK;
}

// An object created this way has no name, filter or templates: its flags are 0, its template list
// is null and takesFile accepts every file.
RasterType::RasterType() = default;

// Matches the name without regard to case and returns null for an unknown one. Type and templates
// are built anew each time, so enabling a template on one object does not affect another.
com::Ptr<RasterType> RasterType::installed(std::u16string_view name)
{
    com::Ptr<RasterType> type;
    if (equalsNoCase(name, kRasterDatasetType)) {
        type = com::make<RasterType>();
        type->name_ = kRasterDatasetType;
        type->description_ = u"Raster files and raster datasets, one item per raster.";
        type->filter_ = kRasterFileFilter;
        type->templates_ = com::make<RasterTypeTemplates>();
        // At first one item is made per raster, since the whole-raster template starts enabled and
        // the band template disabled.
        type->templates_->items.push_back(com::make<RasterTypeTemplate>(std::u16string(kWholeRasterTemplate),
                                                                        u"One item per raster.", true));
        type->templates_->items.push_back(com::make<RasterTypeTemplate>(
            std::u16string(kBandTemplate), u"One item per band of a raster.", false));
    } else if (equalsNoCase(name, kTableType)) {
        // Filter and templates stay unset for this type, so get_Flags reports 0 and get_Templates
        // gives a null list.
        type = com::make<RasterType>();
        type->name_ = kTableType;
        type->description_ = u"The rasters of a raster catalog, one item per row.";
    }
    return type;
}

HRESULT RasterType::get_Name(BSTR* name)
{
    COM_FAULT_POINT("IRasterTypeObject::get_Name");
    return copyText(name_, name);
}

HRESULT RasterType::put_Name(BSTR name)
{
    COM_FAULT_POINT("IRasterTypeObject::put_Name");
    name_ = std::u16string(view(name));
    return S_OK;
}

HRESULT RasterType::get_Description(BSTR* text)
{
    COM_FAULT_POINT("IRasterTypeObject::get_Description");
    return copyText(description_, text);
}

HRESULT RasterType::put_Description(BSTR text)
{
    COM_FAULT_POINT("IRasterTypeObject::put_Description");
    description_ = std::u16string(view(text));
    return S_OK;
}

HRESULT RasterType::get_DataSourceFilter(BSTR* filter)
{
    COM_FAULT_POINT("IRasterTypeObject::get_DataSourceFilter");
    return copyText(filter_, filter);
}

HRESULT RasterType::put_DataSourceFilter(BSTR filter)
{
    COM_FAULT_POINT("IRasterTypeObject::put_DataSourceFilter");
    filter_ = std::u16string(view(filter));
    return S_OK;
}

// Worked out from the filter at each call, so putting an empty filter also clears the flag for
// reading files.
HRESULT RasterType::get_Flags(LONG* flags)
{
    COM_FAULT_POINT("IRasterTypeObject::get_Flags");
    AOE_CHECK_OUT(flags);
    *flags = filter_.empty() ? 0 : kReadsFiles;
    return S_OK;
}

// A type without templates succeeds with a null list, so callers must test the pointer as well as
// the result.
HRESULT RasterType::get_Templates(IRasterTypeTemplateList** templates)
{
    COM_FAULT_POINT("IRasterTypeObject::get_Templates");
    AOE_CHECK_OUT(templates);
    *templates = templates_ ? com::Ptr<IRasterTypeTemplateList>(templates_).Detach() : nullptr;
    return S_OK;
}

// Template names must match exactly, case included, unlike type names. The first match decides,
// and an unknown name counts as disabled.
bool RasterType::templateEnabled(std::u16string_view name) const
{
    if (!templates_)
        return false;
    for (const auto& item : templates_->items)
        if (item->name() == name)
            return item->enabled();
    return false;
}

// Compares the end of the name with each pattern after dropping its leading star, ignoring ASCII
// case. With "*.tif;*.tiff", "Scan.TIF" becomes "scan.tif" and ends in ".tif", so it is taken. An
// empty filter takes every name.
bool RasterType::takesFile(std::u16string_view fileName) const
{
    if (filter_.empty())
        return true;
    const std::u16string name = lower(fileName);
    size_t start = 0;
    // A trailing semicolon yields one more, empty pattern, which is skipped below; otherwise it
    // would match every name.
    while (start <= filter_.size()) {
        size_t end = filter_.find(u';', start);
        if (end == std::u16string::npos)
            end = filter_.size();
        std::u16string pattern = lower(std::u16string_view(filter_).substr(start, end - start));
        if (pattern.size() > 1 && pattern[0] == u'*')
            pattern.erase(0, 1);
        // The length test comes first because the unsigned subtraction would wrap around for a
        // name shorter than the pattern.
        if (!pattern.empty() && name.size() >= pattern.size() &&
            name.compare(name.size() - pattern.size(), pattern.size(), pattern) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Shares its field with the name string, so whichever of the two was put last is what Open looks
// up. The name is not checked until then.
HRESULT RasterTypeName::put_TypeName(BSTR name)
{
    COM_FAULT_POINT("IRasterTypeNameObject::put_TypeName");
    name_ = std::u16string(view(name));
    return S_OK;
}

HRESULT RasterTypeName::get_NameString(BSTR* text)
{
    COM_FAULT_POINT("IName::get_NameString");
    return copyText(name_, text);
}

HRESULT RasterTypeName::put_NameString(BSTR text)
{
    COM_FAULT_POINT("IName::put_NameString");
    name_ = std::u16string(view(text));
    return S_OK;
}

HRESULT RasterTypeName::Open(IUnknown** object)
{
    COM_FAULT_POINT("IName::Open");
    AOE_CHECK_OUT(object);
    *object = nullptr;
    // The lookup gives a new type object at each Open; its reference passes to the caller through
    // Detach below.
    com::Ptr<RasterType> type = RasterType::installed(name_);
    if (!type)
        return fail(E_INVALIDARG, u"No raster type named \"" + name_ + u"\" is installed.", IID_IName);
    *object = static_cast<IRasterTypeObject*>(type.Detach());
    return S_OK;
}

void registerRasterTypeClasses()
{
    com::registerClassOf<RasterTypeNames>(rastertypes::kNameSourceClass);
    com::registerClassOf<RasterTypeName>(rastertypes::kRasterTypeNameClass);
    com::registerClassOf<RasterType>(rastertypes::kRasterTypeClass);
}

namespace {

// Exists for the side effect of its constructor, which lets the registration run as part of static
// initialization.
struct Registration {
    Registration() { registerRasterTypeClasses(); }
};

// Nothing refers to this object by name, so the classes are registered only if the linker keeps
// this object file in the program or library.
const Registration registration;

}  // namespace

}  // namespace aoengine
