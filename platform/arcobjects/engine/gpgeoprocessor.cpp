/*
 * Runs geoprocessing tools by name and reports how they went. Execute finds the tool in a fixed
 * table, turns the caller's variants into a list of texts and passes it to the tool's function
 * together with a result object. The function adds its error messages to that object, sets the
 * output text and returns whether it succeeded; Execute then closes the result with finish and
 * hands it out, on failure too. The tools reach geodatabases through workspace factories and take
 * the reason for some failures from the thread's error object, which has to be read directly after
 * the failing call.
 */
#include "arcobjects/engine/gpgeoprocessor.h"

#include "arcobjects/engine/annoupgrade.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/mosaicdataset.h"
#include "arcobjects/engine/mosaicparameters.h"
#include "arcobjects/engine/rastertypeobjects.h"
#include "arcobjects/engine/store.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace aoengine {

namespace {

// Returned for a tool name that is not in the table, so a caller can tell it from the E_FAIL of a
// tool that ran and failed.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490u);

// A tool's parameters as texts, in order.
struct ToolRun {
    std::vector<std::u16string> arguments;
    // A position past the end reads as empty, so a tool treats an argument left out and an empty
    // one alike.
    std::u16string argument(size_t index) const { return index < arguments.size() ? arguments[index] : u""; }
};

// CreateFileGDB_management and CreateMobileGDB_management: folder, name
// and the geodatabase version ("CURRENT" or a release such as "10.0").
bool createGeodatabase(StoreKind kind, const ToolRun& run, GeoProcessorResult& result, std::u16string& output)
{
    const std::u16string version = run.argument(2);
    if (run.argument(0).empty() || run.argument(1).empty()) {
        result.addMessage(u"ERROR 000735: The folder and the name of the geodatabase are required.");
        return false;
    }
    // The version is checked before anything is created, so a bad one leaves nothing on disk. No
    // version at all means the same as "CURRENT".
    std::string release;
    const bool current = version.empty() || version == u"CURRENT";
    if (!current && !storedReleaseOfVersion(version, release)) {
        result.addMessage(u"ERROR 000800: The value \"" + version + u"\" is not a geodatabase version.");
        return false;
    }
    com::Ptr<IWorkspaceFactory> factory = makeWorkspaceFactory(kind);
    com::Bstr folder(run.argument(0)), name(run.argument(1));
    com::Ptr<IWorkspaceName> created;
    if (FAILED(factory->Create(folder.get(), name.get(), nullptr, 0, &created))) {
        // GetErrorInfo takes the error object off the thread, so it can be read once, and before
        // another call replaces it. The general sentence stays when there is no object or its
        // description is empty.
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
    // The factory is given no version, so an older release is written into the finished
    // geodatabase's catalog afterwards. A current one keeps what the factory recorded.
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

// The description of the thread's last error, or the fallback when there is none. Reading it also
// clears it, so a second call for the same failure gives the fallback.
std::u16string lastErrorText(std::u16string fallback)
{
    com::Ptr<IErrorInfo> error;
    com::Bstr description;
    if (GetErrorInfo(0, &error) == S_OK && error && SUCCEEDED(error->GetDescription(description.out())) &&
        !description.empty())
        return description.str();
    return fallback;
}

bool openGeodatabase(const std::u16string& path, com::Ptr<IWorkspace>& workspace)
{
    // The ending alone picks the factory: a path that ends in ".sde" goes to the enterprise one,
    // and everything else to the file geodatabase one. The comparison is case-sensitive, and
    // something has to stand before the ending.
    const bool enterprise = path.size() > 4 && path.compare(path.size() - 4, 4, u".sde") == 0;
    com::Ptr<IWorkspaceFactory> factory;
    if (FAILED(CoCreateInstance(enterprise ? CLSID_SdeWorkspaceFactory : CLSID_FileGDBWorkspaceFactory,
                                nullptr, 23, IWorkspaceFactory::iid, reinterpret_cast<void**>(&factory))))
        return false;
    // The workspace pointer is tested as well as the result code, so callers can use it without a
    // check of their own.
    return SUCCEEDED(factory->OpenFromFile(com::Bstr(path).get(), 0, &workspace)) && workspace;
}

// The crawler of an input: the files of a path on disk, or the raster
// dataset or the table of raster paths a geodatabase holds by that name.
bool crawlerOf(const std::u16string& input, bool recurse, com::Ptr<IUnknown>& crawler)
{
    // Passing an error code makes exists return false on a file system error instead of throwing.
    std::error_code ignored;
    const std::string local = localPath(input);
    // A file geodatabase is itself a folder on disk. Without this test its internal files would be
    // crawled as if they were input rasters.
    const bool geodatabase = local.size() > 4 && (local.ends_with(".gdb") || local.ends_with(".sde"));
    if (!geodatabase && std::filesystem::exists(local, ignored)) {
        com::Ptr<FileCrawler> files = com::make<FileCrawler>();
        if (FAILED(files->put_Path(com::Bstr(input).get())))
            return false;
        (void)files->put_Recurse(recurse ? VARIANT_TRUE : VARIANT_FALSE);  // a file has nothing below
        crawler = com::Ptr<IUnknown>(static_cast<IFileCrawler*>(files.GetInterfacePtr()));
        return true;
    }
    // The part before the last separator is the geodatabase and the rest is the name inside it:
    // "C:\data\a.gdb\scenes" gives "C:\data\a.gdb" and "scenes".
    const size_t split = input.find_last_of(u"\\/");
    com::Ptr<IWorkspace> workspace;
    if (split == std::u16string::npos || !openGeodatabase(input.substr(0, split), workspace))
        return false;
    const com::Bstr name(input.substr(split + 1));
    // A raster dataset is tried first, and a table only if that does not open, so the raster wins
    // where both could answer to the name.
    com::Ptr<IRasterDataset> raster;
    if (SUCCEEDED(com::Ptr<IRasterWorkspaceEx>(workspace)->OpenRasterDataset(name.get(), &raster))) {
        com::Ptr<RasterDatasetCrawler> one = com::make<RasterDatasetCrawler>();
        (void)one->putref_RasterDataset(raster);  // takes any dataset
        crawler = com::Ptr<IUnknown>(static_cast<IRasterDatasetCrawler*>(one.GetInterfacePtr()));
        return true;
    }
    com::Ptr<ITable> table;
    if (FAILED(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(name.get(), &table)))
        return false;
    com::Ptr<TableCrawler> rows = com::make<TableCrawler>();
    (void)rows->putref_Table(table);  // takes any table
    crawler = com::Ptr<IUnknown>(static_cast<ITableCrawler*>(rows.GetInterfacePtr()));
    return true;
}

// AddRastersToMosaicDataset_management: target "<geodatabase>\<mosaic
// dataset>", raster type, input (a file or folder, a raster dataset or a
// table of raster paths in a geodatabase, "<geodatabase>\<name>"), ...,
// "SUBFOLDERS" or not (11), the duplicate word (12).  The cell sizes,
// boundary and overviews are left to their own operations.
bool addRastersToMosaicDataset(const ToolRun& run, GeoProcessorResult& result, std::u16string& output)
{
    // Follows the same rule as ToolRun::argument: a missing position is empty. Callers may thus
    // stop after the input and still get no subfolders and duplicates allowed.
    const auto argument = [&](size_t index) {
        return index < run.arguments.size() ? run.arguments[index] : u"";
    };
    const std::u16string target = argument(0), typeName = argument(1), input = argument(2);
    // Splits the target as crawlerOf splits its input. A target without a separator names no
    // geodatabase and is reported as missing.
    const size_t split = target.find_last_of(u"\\/");
    if (split == std::u16string::npos || input.empty()) {
        result.addMessage(u"ERROR 000735: The target mosaic dataset and the input are required.");
        return false;
    }
    com::Ptr<IWorkspace> workspace;
    if (!openGeodatabase(target.substr(0, split), workspace)) {
        result.addMessage(u"ERROR 000732: Mosaic Dataset: " + target + u" does not exist.");
        return false;
    }
    com::Ptr<IMosaicWorkspaceExtension> extension;
    com::Ptr<IMosaicDataset> mosaic;
    // The extension of the workspace opens the dataset. Failure of either step gets the same
    // message, since to the user both mean that the target cannot be reached.
    if (FAILED(com::make<MosaicWorkspaceExtensionHelper>()->FindExtension(workspace, &extension)) ||
        FAILED(extension->OpenMosaicDataset(com::Bstr(target.substr(split + 1)).get(), &mosaic))) {
        result.addMessage(u"ERROR 000732: Mosaic Dataset: " + target + u" does not exist.");
        return false;
    }
    // The type is looked up before the input is examined, so an unknown type is reported first
    // when both are wrong.
    com::Ptr<RasterType> type = RasterType::installed(typeName);
    if (!type) {
        result.addMessage(u"ERROR 000622: The raster type " + typeName + u" is not installed.");
        return false;
    }
    com::Ptr<IUnknown> crawler;
    if (!crawlerOf(input, argument(11) == u"SUBFOLDERS", crawler)) {
        result.addMessage(u"ERROR 000732: Input Data: " + input + u" does not exist or is not supported.");
        return false;
    }
    com::Ptr<AddRastersParameters> parameters = com::make<AddRastersParameters>();
    // Only the two words tested below change the handling of duplicates. Any other text, an empty
    // one included, allows them.
    const std::u16string duplicates = argument(12);
    (void)parameters->putref_Crawler(crawler);  // the parameters keep whatever they are given
    (void)parameters->putref_RasterType(
        com::Ptr<IUnknown>(static_cast<IRasterTypeObject*>(type.GetInterfacePtr())));
    (void)parameters->put_DuplicateItemsAction(
        duplicates == u"OVERWRITE_DUPLICATES" ? esriDuplicateItemsOverwrite
        : duplicates == u"EXCLUDE_DUPLICATES" ? esriDuplicateItemsExclude
                                              : esriDuplicateItemsAllow);
    // The outcome is threefold: a failure code, S_FALSE when nothing new was found, and S_OK.
    // S_FALSE is a success code, so it earns a warning and the tool still succeeds.
    const HRESULT hr = com::Ptr<IMosaicDatasetOperation>(mosaic)->AddRasters(parameters, nullptr);
    if (FAILED(hr)) {
        result.addMessage(u"ERROR 999999: " + lastErrorText(u"The rasters could not be added."));
        return false;
    }
    if (hr == S_FALSE)
        result.addMessage(u"WARNING 001000: Nothing new was found in " + input + u".");
    output = target;
    return true;
}

// UpgradeDataset_management: "<geodatabase>\<class>"; classic annotation
// classes become Pro annotation classes.
bool upgradeDataset(const ToolRun& run, GeoProcessorResult& result, std::u16string& output)
{
    const std::u16string input = run.argument(0);
    const size_t split = input.find_last_of(u"\\/");
    com::Ptr<IWorkspace> workspace;
    if (split == std::u16string::npos || !openGeodatabase(input.substr(0, split), workspace)) {
        result.addMessage(u"ERROR 000732: Input Dataset: " + input + u" does not exist.");
        return false;
    }
    // The upgrade gets the result object itself, and no message is added here when it fails.
    if (!upgradeAnnotationClass(com::Ptr<IFeatureWorkspace>(workspace), input.substr(split + 1), result))
        return false;
    // The class is upgraded under its own name, so the output is the input path.
    output = input;
    return true;
}

using Tool = std::function<bool(const ToolRun&, GeoProcessorResult&, std::u16string&)>;

// Execute and IsToolAvailable both search this table, so a tool added here is at once found by
// both. Names match exactly, case included. The table is built on the first call.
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
        {u"AddRastersToMosaicDataset_management", addRastersToMosaicDataset},
        {u"UpgradeDataset_management", upgradeDataset},
    };
    return table;
}

// The static instance below registers both classes during static initialization, which makes them
// available by class id.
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
    // The conversion goes into a second variant, so the element keeps its type. A number, for
    // instance, arrives as its digits.
    com::Variant value, converted;
    if (FAILED(parameters->get_Element(index, value.out())) || FAILED(converted.changeType(VT_BSTR, &value)))
        return false;
    out = std::u16string(com::bstrView(converted.bstrVal));
    return true;
}

}  // namespace

// Turns a version such as "10.0" into the release text kept in the catalog: the major number less
// 7, the minor number, then ".0". So "10.0" gives "3.0.0" and "9.3" gives "2.3.0". When it returns
// false, release is left unchanged.
bool storedReleaseOfVersion(const std::u16string& version, std::string& release)
{
    const std::string text = utf8(version);
    char* end = nullptr;
    const long major = std::strtol(text.c_str(), &end, 10);
    // Both numbers are required, with a point directly after the first, so "10" and ".5" fail.
    if (end == text.c_str() || *end != '.')
        return false;
    const char* minorText = end + 1;
    const long minor = std::strtol(minorText, &end, 10);
    // The minor number has to end the text, which rules out "10.0.1". The limit of 99 also catches
    // numbers too large for strtol, which come back as the largest long.
    if (end == minorText || *end != '\0' || major > 99 || minor > 99 || minor < 0)
        return false;
    // The oldest version accepted is 9.2, stored as "2.2.0". A negative major number fails here
    // too.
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
    // VariantCopy first clears its target. The caller's memory may hold anything, so it has to
    // become an empty variant before that. The caller then owns the copy and clears it.
    VariantInit(value);
    return VariantCopy(value, &items_[static_cast<std::size_t>(index)]);
}

HRESULT VariantArray::put_Element(LONG index, VARIANT value)
{
    COM_FAULT_POINT("IVariantArray::put_Element");
    // Replaces an element that exists. The array grows only through Add, so an index equal to the
    // count is refused.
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
    // Later elements move down by one, so a caller that removes several by index should go from
    // the highest to the lowest.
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
    // Tells COM callers that error objects accompany failures of this one interface.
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
    // The text goes into a temporary variant whose content is then handed over, so the caller has
    // to clear it. The value is text for every tool.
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
    // A bad index returns the bare code here, without the error object that VariantArray sets for
    // the same mistake.
    if (index < 0 || static_cast<std::size_t>(index) >= messages_.size())
        return E_INVALIDARG;
    *message = com::Bstr(messages_[static_cast<std::size_t>(index)]).detach();
    return S_OK;
}

// Execute calls this once, after the tool has returned. The value is stored for a failed run as
// well, with whatever output the tool had set by then.
void GeoProcessorResult::finish(bool succeeded, std::u16string value)
{
    status_ = succeeded ? esriJobSucceeded : esriJobFailed;
    value_ = std::move(value);
}

// GeoProcessor

HRESULT GeoProcessor::Execute(BSTR toolName, IVariantArray* parameters, IUnknown*,
                              IGeoProcessorResult** result)
{
    COM_FAULT_POINT("IGeoProcessor::Execute");
    AOE_CHECK_OUT(result);
    *result = nullptr;
    const std::u16string name(view(toolName));
    // The search comes before the result object is made, so an unknown name leaves the caller with
    // a null result, while a tool that ran and failed leaves one with messages.
    const auto tool = tools().find(name);
    if (tool == tools().end())
        return fail(kNotFound, u"No geoprocessing tool is named " + name + u".", IID_IGeoProcessor);

    com::Ptr<GeoProcessorResult> run = com::make<GeoProcessorResult>();
    run->addMessage(u"Executing: " + name);
    ToolRun arguments;
    LONG count = 0;
    // Without parameters, or when their count cannot be read, the tool still runs, sees empty
    // arguments and reports the required ones itself.
    if (parameters && SUCCEEDED(parameters->get_Count(&count)))
        for (LONG i = 0; i < count; ++i) {
            std::u16string text;
            // The empty text holds the place of the element. Tools read arguments by position, so
            // skipping element 3 would move the duplicate word from position 12 to 11.
            if (!parameterText(parameters, i, text))
                text.clear();  // a value that is no text counts as empty
            arguments.arguments.push_back(std::move(text));
        }
    std::u16string output;
    const bool succeeded = tool->second(arguments, *run, output);
    run->addMessage(succeeded ? u"Succeeded." : u"Failed to execute (" + name + u").");
    run->finish(succeeded, output);
    *result = run.Detach();
    // The result has already been handed over at this point. On E_FAIL the caller can therefore
    // still read the messages, and has to release the object as after a success.
    return succeeded ? S_OK : fail(E_FAIL, u"The tool " + name + u" failed.", IID_IGeoProcessor);
}

// Gives the answer through available and returns S_OK for an unknown name too, unlike Execute,
// which fails on it.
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

}  // namespace aoengine
