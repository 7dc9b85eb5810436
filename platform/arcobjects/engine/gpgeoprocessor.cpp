#include "arcobjects/engine/gpgeoprocessor.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/sqlitestore.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace aoengine {

namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490u);

struct ToolRun {
    std::u16string folder;
    std::u16string name;
    std::u16string version;
};

// CreateFileGDB_management and CreateMobileGDB_management: folder, name
// and the geodatabase version ("CURRENT" or a release such as "10.0").
bool createGeodatabase(StoreKind kind, const ToolRun& run, GeoProcessorResult& result, std::u16string& output)
{
    std::string release;
    const bool current = run.version.empty() || run.version == u"CURRENT";
    if (!current && !storedReleaseOfVersion(run.version, release)) {
        result.addMessage(u"ERROR 000800: The value \"" + run.version + u"\" is not a geodatabase version.");
        return false;
    }
    com::Ptr<IWorkspaceFactory> factory = makeWorkspaceFactory(kind);
    com::Bstr folder(run.folder), name(run.name);
    com::Ptr<IWorkspaceName> created;
    if (FAILED(factory->Create(folder.get(), name.get(), nullptr, 0, &created))) {
        com::Ptr<IErrorInfo> error;
        std::u16string why = u"The geodatabase cannot be created.";
        if (GetErrorInfo(0, &error) == S_OK && error) {
            com::Bstr description;
            if (SUCCEEDED(error->GetDescription(description.out())) && !description.empty())
                why = description.str();
        }
        result.addMessage(u"ERROR 000210: " + why);
        return false;
    }
    com::Bstr path;
    created->get_PathName(path.out());
    output = path.str();
    if (!current) {
        std::shared_ptr<Store> store;
        if (FAILED(Store::open(localPath(output), kind, false, store)) ||
            FAILED(store->catalog().setInfo("release", release))) {
            result.addMessage(u"ERROR 000210: The geodatabase version cannot be recorded.");
            return false;
        }
    }
    return true;
}

using Tool = std::function<bool(const ToolRun&, GeoProcessorResult&, std::u16string&)>;

const std::map<std::u16string, Tool>& tools()
{
    static const std::map<std::u16string, Tool> table{
        {u"CreateFileGDB_management",
         [](const ToolRun& run, GeoProcessorResult& result, std::u16string& output) {
             return createGeodatabase(StoreKind::File, run, result, output);
         }},
        {u"CreateMobileGDB_management",
         [](const ToolRun& run, GeoProcessorResult& result, std::u16string& output) {
             return createGeodatabase(StoreKind::Mobile, run, result, output);
         }},
    };
    return table;
}

struct Registration {
    Registration()
    {
        com::registerClassOf<VariantArray>(CLSID_VarArray);
        com::registerClassOf<GeoProcessor>(CLSID_GeoProcessor);
    }
};

const Registration registration;

// Element index of the parameters as text; false when it is missing or
// cannot be a text.
bool parameterText(IVariantArray* parameters, LONG index, std::u16string& out)
{
    com::Variant value, converted;
    if (FAILED(parameters->get_Element(index, value.out())) || FAILED(converted.changeType(VT_BSTR, &value)))
        return false;
    out = std::u16string(com::bstrView(converted.bstrVal));
    return true;
}

} // namespace

bool storedReleaseOfVersion(const std::u16string& version, std::string& release)
{
    const std::string text = utf8(version);
    char* end = nullptr;
    const long major = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '.')
        return false;
    const char* minorText = end + 1;
    const long minor = std::strtol(minorText, &end, 10);
    if (end == minorText || *end != '\0' || major > 99 || minor > 99 || minor < 0)
        return false;
    if (major < 9 || (major == 9 && minor < 2))
        return false;
    release = std::to_string(major - 7) + "." + std::to_string(minor) + ".0";
    return true;
}

// VariantArray

HRESULT VariantArray::get_Count(LONG* count)
{
    COM_FAULT_POINT("IVariantArray::get_Count");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(items_.size());
    return S_OK;
}

HRESULT VariantArray::get_Element(LONG index, VARIANT* value)
{
    COM_FAULT_POINT("IVariantArray::get_Element");
    AOE_CHECK_OUT(value);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return fail(E_INVALIDARG, "No element at that index.", IID_IVariantArray);
    VariantInit(value);
    return VariantCopy(value, &items_[static_cast<std::size_t>(index)]);
}

HRESULT VariantArray::put_Element(LONG index, VARIANT value)
{
    COM_FAULT_POINT("IVariantArray::put_Element");
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return fail(E_INVALIDARG, "No element at that index.", IID_IVariantArray);
    items_[static_cast<std::size_t>(index)] = com::Variant(value);
    return S_OK;
}

HRESULT VariantArray::Add(VARIANT value)
{
    COM_FAULT_POINT("IVariantArray::Add");
    items_.emplace_back(value);
    return S_OK;
}

HRESULT VariantArray::Remove(LONG index)
{
    COM_FAULT_POINT("IVariantArray::Remove");
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return fail(E_INVALIDARG, "No element at that index.", IID_IVariantArray);
    items_.erase(items_.begin() + index);
    return S_OK;
}

HRESULT VariantArray::RemoveAll()
{
    COM_FAULT_POINT("IVariantArray::RemoveAll");
    items_.clear();
    return S_OK;
}

HRESULT VariantArray::InterfaceSupportsErrorInfo(REFIID iid)
{
    return iid == IID_IVariantArray ? S_OK : S_FALSE;
}

// GeoProcessorResult

HRESULT GeoProcessorResult::get_Status(LONG* status)
{
    COM_FAULT_POINT("IGeoProcessorResult::get_Status");
    AOE_CHECK_OUT(status);
    *status = status_;
    return S_OK;
}

HRESULT GeoProcessorResult::get_ReturnValue(VARIANT* value)
{
    COM_FAULT_POINT("IGeoProcessorResult::get_ReturnValue");
    AOE_CHECK_OUT(value);
    com::Variant(std::u16string_view(value_)).detach(*value);
    return S_OK;
}

HRESULT GeoProcessorResult::get_MessageCount(LONG* count)
{
    COM_FAULT_POINT("IGeoProcessorResult::get_MessageCount");
    AOE_CHECK_OUT(count);
    *count = static_cast<LONG>(messages_.size());
    return S_OK;
}

HRESULT GeoProcessorResult::GetMessage(LONG index, BSTR* message)
{
    COM_FAULT_POINT("IGeoProcessorResult::GetMessage");
    AOE_CHECK_OUT(message);
    *message = nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= messages_.size())
        return E_INVALIDARG;
    *message = com::Bstr(messages_[static_cast<std::size_t>(index)]).detach();
    return S_OK;
}

void GeoProcessorResult::finish(bool succeeded, std::u16string value)
{
    status_ = succeeded ? esriJobSucceeded : esriJobFailed;
    value_ = std::move(value);
}

// GeoProcessor

HRESULT GeoProcessor::Execute(BSTR toolName, IVariantArray* parameters, IUnknown*, IGeoProcessorResult** result)
{
    COM_FAULT_POINT("IGeoProcessor::Execute");
    AOE_CHECK_OUT(result);
    *result = nullptr;
    const std::u16string name(view(toolName));
    const auto tool = tools().find(name);
    if (tool == tools().end())
        return fail(kNotFound, u"No geoprocessing tool is named " + name + u".", IID_IGeoProcessor);

    com::Ptr<GeoProcessorResult> run = com::make<GeoProcessorResult>();
    run->addMessage(u"Executing: " + name);
    ToolRun arguments;
    bool succeeded = false;
    std::u16string output;
    if (!parameters || !parameterText(parameters, 0, arguments.folder) ||
        !parameterText(parameters, 1, arguments.name)) {
        run->addMessage(u"ERROR 000735: The folder and the name of the geodatabase are required.");
    } else {
        parameterText(parameters, 2, arguments.version);
        succeeded = tool->second(arguments, *run, output);
    }
    run->addMessage(succeeded ? u"Succeeded." : u"Failed to execute (" + name + u").");
    run->finish(succeeded, output);
    *result = run.Detach();
    return succeeded ? S_OK : fail(E_FAIL, u"The tool " + name + u" failed.", IID_IGeoProcessor);
}

HRESULT GeoProcessor::IsToolAvailable(BSTR toolName, VARIANT_BOOL* available)
{
    COM_FAULT_POINT("IGeoProcessor::IsToolAvailable");
    AOE_CHECK_OUT(available);
    *available = tools().count(std::u16string(view(toolName))) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GeoProcessor::InterfaceSupportsErrorInfo(REFIID iid)
{
    return iid == IID_IGeoProcessor ? S_OK : S_FALSE;
}

} // namespace aoengine
