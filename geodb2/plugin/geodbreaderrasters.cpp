// GeodbReader's list queries for the host's user interface: the raster
// types the installed ArcGIS offers for mosaic datasets and the templates
// of one of them.  They are asked through open with a special parameter
// list and answered name by name through readSchema; no geodatabase is
// opened for them.
#include "plugin/geodbreader.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "raster/rastertemplates.h"

#include "arcobjects/esrisystem.h"
#include "com/apartment.h"
#include "com/comerror.h"

using wyn::ex::UString;

namespace {

constexpr DWORD kAllContexts = 23;

// An object of the class, run and asked for the interface; a class that
// cannot be made raises the COM error of a null pointer.
template <class I>
com::Ptr<I> createRunning(REFCLSID clsid)
{
    com::Ptr<IUnknown> object;
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, kAllContexts, IUnknown::iid, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object)
        throw com::ComError(E_POINTER);
    OleRun(object);
    com::Ptr<I> typed(object);
    if (!typed)
        throw com::ComError(E_POINTER);
    return typed;
}

UString textOf(BSTR text)
{
    return UString(text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view());
}

// Hands the list's names to `visit` in order while it answers true.
template <class Visit>
void forEachRasterTypeName(const com::Ptr<IUnknown>& names, Visit visit)
{
    const com::Ptr<IRasterTypeNameList> list(names);
    LONG count = 0;
    com::check(list->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        SuperString name;
        com::check(list->get_Element(i, name.bstrOut()));
        if (!visit(textOf(name.bstr())))
            return;
    }
}

}  // namespace

uint32_t GeodbReader::fetchRasterTypeNames()
{
    com::Ptr<IRasterTypeNameSource> source =
        createRunning<IRasterTypeNameSource>(rastertypes::kNameSourceClass);
    rasterTypeList_.Release();
    com::Ptr<IRasterTypeNameList> list;
    const HRESULT hr = source->get_RasterTypeNames(&list);
    rasterTypeList_ = list;
    if (FAILED(hr))
        return logNumberedMessage(log(), kORXError, kRasterTypeListFailed, std::to_string(hr));
    return 0;
}

uint32_t GeodbReader::listRasterTypes()
{
    if (ensureHostServices())
        return 1;
    if (const uint32_t status = fetchRasterTypeNames())
        return status;
    forEachRasterTypeName(rasterTypeList_, [this](const UString& name) {
        rasterTypeNames_.push_back(name);
        return true;
    });
    listingMode_ = true;
    return 0;
}

uint32_t GeodbReader::checkRasterTypeName(const UString& name)
{
    bool offered = false;
    forEachRasterTypeName(rasterTypeList_, [&](const UString& candidate) {
        offered = candidate == name;
        return !offered;
    });
    if (offered)
        return 0;
    return logNumberedMessageU(log(), kORXError, kRasterTypeNotOffered, name);
}

uint32_t GeodbReader::listRasterTemplates(const IORXStringArray& params)
{
    const char* entry = params.getElementText(0);
    if (!entry || !*entry)
        return logNumberedMessage(log(), kORXError, kRasterTypeNameMissing);
    const UString name = UString::lossyFrom(entry, wyn::ex::Encoding::System);
    if (name.empty())
        return logNumberedMessageU(log(), kORXError, kRasterTypeNameMissing);

    if (ensureHostServices())
        return 1;
    if (!rasterTypeList_ && fetchRasterTypeNames())
        return 1;
    if (checkRasterTypeName(name))
        return 1;

    com::Ptr<IRasterTypeNameObject> typeName =
        createRunning<IRasterTypeNameObject>(rastertypes::kRasterTypeNameClass);
    SuperString nameText(name);
    com::check(typeName->put_TypeName(nameText.bstr()));
    const com::Ptr<IName> opener(typeName);
    com::Ptr<IUnknown> opened;
    com::check(opener->Open(&opened));
    const com::Ptr<IRasterTypeObject> rasterType(opened);

    const bool listed = forEachRasterTemplate(*rasterType, [this](IRasterTypeTemplate&, BSTR templateName) {
        rasterTypeNames_.push_back(textOf(templateName));
        return false;
    });
    if (!listed) {
        rasterTemplateMessages_.push_back(UString(kNoTemplatesText));
        logNumberedMessageU(log(), kORXWarning, kRasterTypeWithoutTemplates, name);
    }
    listingMode_ = true;
    return 0;
}
