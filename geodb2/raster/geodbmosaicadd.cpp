// GeodbMosaicDataset's adding of rasters: a feature names a file or folder,
// a dataset of a geodatabase or a whole geodatabase; crawlers find the
// rasters and the mosaic dataset's add operation takes them with the raster
// type and the duplicate action of the feature type, or the geoprocessing
// tool does for raster catalogs that cannot be opened directly.
#include "raster/geodbmosaicdataset.h"

#include "raster/rastercom.h"
#include "raster/rastertemplates.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/smallstrings.h"
#include "core/status.h"
#include "core/stringutilities.h"
#include "core/superstring.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/gpgeoprocessor.h"
#include "arcobjects/mosaicoperations.h"
#include "arcobjects/rastertype.h"
#include "arcobjects/workspace.h"
#include "com/comerror.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

using namespace georaster;

namespace {

constexpr const char* kFileInput = "FILE";
constexpr const char* kDatasetInput = "DATASET";
constexpr const char* kCatalogInput = "CATALOG";
constexpr const char* kRasterDatasetType = "Raster Dataset";
constexpr const char* kInputWords = "FILE, DATASET, CATALOG";
constexpr const char* kDatasetRasterTypes = "Raster Dataset, Table";
constexpr const char* kAddRastersTool = "AddRastersToMosaicDataset_management";
// A raster catalog the workspace cannot open is left to the tool.
constexpr HRESULT kCatalogNotOpenable = fdo::E_TABLE_NOT_FOUND;

// The length test must come first: for a text shorter than the ending, the subtraction would wrap
// around. A text equal to the ending also counts, so ".gdb" alone passes.
bool endsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool endsWithGeodatabase(const std::string& text)
{
    return endsWith(text, ".gdb") || endsWith(text, ".sde");
}

// Changes only the ASCII letters A to Z and leaves other bytes alone, so the result does not
// depend on the locale and multi-byte characters are not damaged.
std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The flag separates an attribute that is missing from one that is there but empty; the returned
// text is empty in both cases. The raster path has a message of its own for each.
std::string attributeText(const IORXFeature& feature, const char* name, bool& present)
{
    ORXObsoleteStringImp value;
    present = feature.getAttribute(name, value) != 0;
    return present ? value.str() : std::string();
}

// Gives the geoprocessing tool the word for the action that addWithCrawler passes as a number.
// Both must express the same choice, or rasters added through the tool would treat duplicates
// differently.
const char* duplicateWord(DuplicateAction action)
{
    switch (action) {
    case DuplicateAction::Overwrite: return "OVERWRITE_DUPLICATES";
    case DuplicateAction::Exclude: return "EXCLUDE_DUPLICATES";
    default: return "ALLOW_DUPLICATES";
    }
}

}  // namespace

// The order of the steps matters: the attributes decide the input kind and the raster type, the
// template is enabled on that raster type, and the mosaic dataset is reopened before anything is
// added to it. The first step that fails ends the feature.
uint32_t GeodbMosaicDataset::addRasters(IORXFeature& feature, const std::string& connectionFile)
{
    logNumberedMessage(log_, kORXInform, kAddingRasters, name_.str());
    // Kept for toolTarget, which falls back on it when the workspace gives no path.
    connectionFile_ = connectionFile;
    if (readFeatureRasterAttributes(feature))
        return 1;
    // A word given by the feature wins. The path is examined only when the attribute is missing or
    // empty.
    if (inputDataType_.empty() && detectInputDataType())
        return 1;
    if (prepareRasterType())
        return 1;
    enableItemTemplate();
    if (const uint32_t status = reopenMosaicDataset())
        return status;
    if (equalsIgnoreCaseKey(inputDataType_, kFileInput))
        return failedAsOne(addFromFiles());
    if (equalsIgnoreCaseKey(inputDataType_, kDatasetInput) ||
        equalsIgnoreCaseKey(inputDataType_, kCatalogInput))
        return failedAsOne(addFromDatasets());
    // Any other word adds nothing: the feature fails rather than pass as
    // added.
    logNumberedMessage(log_, kORXError, kUnknownMosaicValue, inputDataType_, "geodb_input_data_type",
                       kInputWords);
    return 1;
}

uint32_t GeodbMosaicDataset::readFeatureRasterAttributes(IORXFeature& feature)
{
    // These fields belong to one feature. They are reset before anything is read, so a value of
    // the previous feature cannot apply to one that does not set it.
    currentRasterType_.clear();
    rasterPath_.clear();
    inputDataType_.clear();
    currentTemplate_.clear();
    inputFilter_ = "*";
    bool present = false;
    const std::string path = attributeText(feature, "geodb_raster_path", present);
    if (!present)
        return logNumberedMessage(log_, kORXError, kRasterPathMissing, name_.str());
    if (path.empty())
        return logNumberedMessage(log_, kORXError, kRasterPathEmpty, name_.str());
    // Brings the path to one form, without quotes and with backslashes, as the splitting later
    // expects: "C:/data/a.tif" in quotes becomes C:\data\a.tif. A path of nothing but quotes
    // passes the check above and ends up empty here, so later steps test for empty again.
    for (char c : path)
        if (c != '"')
            rasterPath_ += c == '/' ? '\\' : c;
    std::string type = attributeText(feature, "geodb_raster_type", present);
    if (present) {
        if (validateRasterType(type))
            return 1;
        currentRasterType_ = type;
    }
    // The call in the initializer sets the flag that the condition then tests. An attribute that
    // is present but empty still replaces the default; an empty filter then behaves like "*" in
    // matchesInputFilter.
    if (std::string value = attributeText(feature, "geodb_input_data_type", present); present)
        inputDataType_ = value;
    if (std::string value = attributeText(feature, "geodb_input_data_filter", present); present)
        inputFilter_ = value;
    if (std::string value = attributeText(feature, "geodb_raster_template", present); present)
        currentTemplate_ = value;
    return 0;
}

// Looks at the last two pieces of the path only. C:\data\a.gdb\dem and C:\data\a.gdb both give
// DATASET, the first for its parent and the second for itself, while C:\data\a.tif gives FILE.
uint32_t GeodbMosaicDataset::detectInputDataType()
{
    if (rasterPath_.empty())
        return logNumberedMessage(log_, kORXError, kRasterPathEmpty, name_.str());
    const std::vector<std::string> pieces = splitAt(rasterPath_, '\\');
    const std::string& item = pieces.back();
    // A path ending in a backslash has an empty last piece and so names no item; it is refused
    // rather than guessed at.
    if (item.empty())
        return logNumberedMessage(log_, kORXError, kRasterPathEndsInSeparator, name_.str());
    // The endings are compared as written: on this system "A.GDB" is a
    // folder of its own, not the geodatabase "A.gdb".
    const bool inGeodatabase =
        endsWithGeodatabase(item) || (pieces.size() > 1 && endsWithGeodatabase(pieces[pieces.size() - 2]));
    inputDataType_ = inGeodatabase ? kDatasetInput : kFileInput;
    return 0;
}

uint32_t GeodbMosaicDataset::prepareRasterType()
{
    // A raster type file takes precedence even over the type the feature names. The feature's type
    // comes next, and the parameter is used only when neither is given.
    if (!rasterTypeFile_.empty())
        currentRasterType_ = rasterTypeFile_;
    else if (currentRasterType_.empty())
        currentRasterType_ = rasterTypeParameter_;
    if (currentRasterType_.empty())
        return logNumberedMessage(log_, kORXError, kRasterTypeMissing, name_.str());
    com::Ptr<IRasterTypeNameObject> typeName =
        createRunningObject<IRasterTypeNameObject>(rastertypes::kRasterTypeNameClass);
    if (!typeName)
        throw com::ComError(E_POINTER);
    SuperString text(currentRasterType_.c_str());
    com::check(typeName->put_TypeName(text.bstr()));
    com::Ptr<IName> opener(typeName);
    com::Ptr<IUnknown> opened;
    // The raster type is reached by opening its name object. Anything but a plain S_OK counts as a
    // failure here, including success codes that would pass a FAILED test.
    if (!opener || opener->Open(&opened) != S_OK)
        throw com::ComError(E_POINTER);
    rasterType_ = com::Ptr<IRasterTypeObject>(opened);
    return 0;
}

void GeodbMosaicDataset::enableItemTemplate()
{
    // The feature's own template comes before the one set for the feature type. With neither, the
    // raster type keeps the templates it has enabled. This must run after prepareRasterType, which
    // supplies the raster type.
    const std::string wanted = currentTemplate_.empty() ? rasterTemplateParameter_ : currentTemplate_;
    if (wanted.empty())
        return;
    if (!rasterType_)
        throw com::ComError(E_POINTER);
    (void)forEachRasterTemplate(*rasterType_, [&wanted](IRasterTypeTemplate& item, BSTR name) {
        // Names are compared exactly, including case. The matching template is switched on, and no
        // other template is switched off here.
        if (textOf(name) != wanted)
            return false;
        com::check(item.put_Enabled(VARIANT_TRUE));
        return true;
    });  // a type without templates has none to enable
}

uint32_t GeodbMosaicDataset::reopenMosaicDataset()
{
    if (!mosaicExtension_)
        throw com::ComError(E_POINTER);
    // The dataset held from an earlier feature is let go before the new one is opened into the
    // same pointer.
    mosaicDataset_.Release();
    SuperString name(name_.str().c_str());
    if (HRESULT hr = mosaicExtension_->OpenMosaicDataset(name.bstr(), &mosaicDataset_); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kMosaicNotOpened, name_.str(), resultText(hr),
                                  getComErrorText(mosaicExtension_, IMosaicWorkspaceExtension::iid));
    // The add operation is another interface of the dataset just opened. It has to be fetched
    // again after each reopening, or addWithCrawler would go on working through the earlier
    // object.
    mosaicOperations_ = com::Ptr<IMosaicDatasetOperation>(mosaicDataset_);
    return 0;
}

// Handles a single file as well as a folder, which is searched with its subfolders. Filtering is
// left to the crawler here, unlike in addWholeWorkspace, which compares the names itself.
uint32_t GeodbMosaicDataset::addFromFiles()
{
    com::Ptr<IFileCrawler> crawler = createRunningObject<IFileCrawler>(CLSID_FileCrawler);
    if (!crawler)
        throw com::ComError(E_POINTER);
    // addWithCrawler takes the crawler from this field. It is the same object as the local
    // pointer, so the path, recursion and filter set below reach it too.
    crawler_ = crawler;
    SuperString path(rasterPath_.c_str());
    if (HRESULT hr = crawler->put_Path(path.bstr()); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRasterPathRefused, rasterPath_, resultText(hr),
                                  getComErrorText(crawler, IDataSourceCrawler::iid));
    (void)crawler->put_Recurse(VARIANT_TRUE);  // a crawler that cannot recurse still adds the folder
    if (com::Ptr<IDataSourceCrawler> source(crawler); source) {
        SuperString filter(inputFilter_.c_str());
        (void)source->put_Filter(filter.bstr());  // a refused filter leaves every name
    }
    return failedAsOne(addWithCrawler());
}

// The common last step for files, raster datasets and catalogs. It expects crawler_ to point at
// its source, rasterType_ to be opened and mosaicOperations_ to belong to the reopened dataset.
uint32_t GeodbMosaicDataset::addWithCrawler()
{
    com::Ptr<IAddRastersParameters> parameters =
        createRunningObject<IAddRastersParameters>(CLSID_AddRastersParameters);
    if (!parameters || !mosaicOperations_)
        throw com::ComError(E_POINTER);
    com::check(parameters->putref_Crawler(crawler_));
    com::check(parameters->putref_RasterType(rasterType_));
    // The enumerator's number goes to the interface unchanged, so the values of DuplicateAction
    // must stay those the add operation understands.
    com::check(parameters->put_DuplicateItemsAction(LONG(duplicateAction_)));
    const HRESULT hr = mosaicOperations_->AddRasters(parameters, nullptr);
    if (FAILED(hr))
        return reportOperationFailure(hr, kRastersNotAdded);
    // S_FALSE is a success code and gets past the FAILED test. It is warned about and the feature
    // succeeds, but the add is not counted.
    if (hr == S_FALSE) {
        logNumberedMessageU(log_, kORXWarning, kNothingNewAdded,
                            wyn::ex::UString::lossyFrom(rasterPath_, wyn::ex::Encoding::System), nameU_);
        return 0;
    }
    // Counts add operations, not rasters: a folder holding 200 rasters raises it by one.
    ++addedCount_;
    return 0;
}

// Splits the path into a workspace and an item. C:\data\a.gdb\dem gives the workspace
// C:\data\a.gdb and the item dem, whereas C:\data\a.gdb is itself the workspace and all its raster
// datasets are meant.
uint32_t GeodbMosaicDataset::addFromDatasets()
{
    if (rasterPath_.empty())
        return logNumberedMessage(log_, kORXError, kRasterPathEmpty, name_.str());
    std::vector<std::string> pieces = splitAt(rasterPath_, '\\');
    const std::string item = pieces.back();
    const bool whole = endsWithGeodatabase(item);
    std::string workspacePath = rasterPath_;
    if (!whole) {
        pieces.pop_back();
        workspacePath.clear();
        joinStrings(pieces, workspacePath, "\\", false);
    }
    // An .sde connection file needs the enterprise factory; every other path is tried as a file
    // geodatabase. The ending is taken from whichever part names the workspace.
    const bool enterprise = endsWith(whole ? item : workspacePath, ".sde");
    com::Ptr<IWorkspaceFactory> factory = createRunningObject<IWorkspaceFactory>(
        enterprise ? CLSID_SdeWorkspaceFactory : CLSID_FileGDBWorkspaceFactory);
    if (!factory)
        throw com::ComError(E_POINTER);
    SuperString path(workspacePath.c_str());
    VARIANT_BOOL isWorkspace = VARIANT_FALSE;
    // A failed check and a negative answer are handled alike: in neither case is there a workspace
    // to open.
    if (FAILED(factory->IsWorkspace(path.bstr(), &isWorkspace)) || isWorkspace == VARIANT_FALSE) {
        logNumberedMessage(log_, kORXError, kNotInAWorkspace, item);
        return 1;
    }
    com::Ptr<IWorkspace> source;
    if (HRESULT hr = factory->OpenFromFile(path.bstr(), 0, &source); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kSourceWorkspaceNotOpened, workspacePath, name_.str(),
                                  resultText(hr), getComErrorText(factory, IWorkspaceFactory::iid));
    com::Ptr<IRasterWorkspaceEx> raster(source);
    if (!raster)
        return logNumberedMessage(log_, kORXError, kSourceWithoutRasters, name_.str());
    // From here the raster type decides the road, not the input word: DATASET and CATALOG are
    // treated the same. "Raster Dataset" opens datasets, a type containing "table" in any case
    // opens a catalog, and other types are refused.
    if (equalsIgnoreCaseKey(currentRasterType_, kRasterDatasetType)) {
        // One crawler serves the whole call. For a whole workspace, addRasterDataset points it at
        // each dataset in turn.
        crawler_ = createRunningObject<IRasterDatasetCrawler>(CLSID_RasterDatasetCrawler);
        const uint32_t status = whole ? addWholeWorkspace(source, raster, workspacePath, factory)
                                      : addRasterDataset(raster, item);
        if (status)
            return 1;
    } else if (lowered(currentRasterType_).find("table") != std::string::npos) {
        crawler_ = createRunningObject<ITableCrawler>(CLSID_TableCrawler);
        uint32_t status = addRasterCatalog(raster, item);
        // This status asks for the other way of adding and is not an error yet. It must be handled
        // before the general test below, which would otherwise fail every catalog that needs the
        // tool.
        if (status == kCatalogNeedsTool)
            status = runAddRastersTool(toolTarget(), rasterPath_);
        if (status)
            return 1;
    } else {
        logNumberedMessage(log_, kORXError, kUnknownMosaicValue, currentRasterType_,
                           "the raster type of geodatabase input", kDatasetRasterTypes);
        return 1;
    }
    // Finding nothing to add is only a warning, and the feature still succeeds.
    if (addedCount_ == 0)
        logNumberedMessage(log_, kORXWarning, kNothingAdded, name_.str());
    else if (whole)
        logNumberedMessage(log_, kORXInform, kWorkspaceAdded, std::to_string(addedCount_), name_.str());
    return 0;
}

// Adds the raster datasets one at a time. The first one that fails ends the listing, and those
// added before it are not taken back here.
uint32_t GeodbMosaicDataset::addWholeWorkspace(IWorkspace* source, IRasterWorkspaceEx* raster,
                                               const std::string& workspacePath, IUnknown* factory)
{
    com::Ptr<IEnumDataset> datasets;
    if (HRESULT hr = source->get_Datasets(esriDTRasterDataset, &datasets); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRasterDatasetsNotListed, workspacePath, resultText(hr),
                                  getComErrorTextOf(factory, IWorkspaceFactory::iid));
    for (;;) {
        com::Ptr<IDataset> dataset;
        if (!datasets || datasets->Next(&dataset) != S_OK || !dataset)
            return 0;
        SuperString name;
        com::check(dataset->get_Name(name.bstrOut()));
        const std::string text = textOf(name.bstr());
        if (!inputFilter_.empty() && !matchesInputFilter(text))
            continue;
        if (addRasterDataset(raster, text))
            return 1;
    }
}

// Needs crawler_ to be a raster dataset crawler already, as addFromDatasets arranges; with another
// kind the interface query gives null and this throws.
uint32_t GeodbMosaicDataset::addRasterDataset(IRasterWorkspaceEx* raster, const std::string& name)
{
    SuperString text(name.c_str());
    com::Ptr<IRasterDataset> dataset;
    if (HRESULT hr = raster->OpenRasterDataset(text.bstr(), &dataset); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kSourceRasterNotOpened, name, name_.str(), resultText(hr),
                                  getComErrorTextOf(raster, IRasterWorkspaceEx::iid));
    com::Ptr<IRasterDatasetCrawler> crawler(crawler_);
    if (!crawler)
        throw com::ComError(E_POINTER);
    com::check(crawler->putref_RasterDataset(dataset));
    return failedAsOne(addWithCrawler());
}

uint32_t GeodbMosaicDataset::addRasterCatalog(IRasterWorkspaceEx* raster, const std::string& name)
{
    SuperString text(name.c_str());
    com::Ptr<IUnknown> catalog;
    const HRESULT hr = raster->OpenRasterCatalog(text.bstr(), &catalog);
    // Tested before the general failure check because this code is a failure as well. Only this
    // one sends the catalog to the tool; other failures are reported.
    if (hr == kCatalogNotOpenable)
        return kCatalogNeedsTool;
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kSourceRasterNotOpened, name, name_.str(), resultText(hr),
                                  getComErrorTextOf(raster, IRasterWorkspaceEx::iid));
    com::Ptr<ITableCrawler> crawler(crawler_);
    if (!crawler)
        throw com::ComError(E_POINTER);
    com::check(crawler->putref_Table(com::Ptr<ITable>(catalog)));
    return failedAsOne(addWithCrawler());
}

// Compares without regard to ASCII case, and stars at the ends decide how: "*dem*" matches names
// containing dem, "*dem" those ending in it, "dem*" those beginning with it, and "dem" only that
// name. So "DEM*" takes dem_north but not old_dem.
bool GeodbMosaicDataset::matchesInputFilter(const std::string& name) const
{
    const bool leading = !inputFilter_.empty() && inputFilter_.front() == '*';
    const bool trailing = !inputFilter_.empty() && inputFilter_.back() == '*';
    std::string core;
    for (char c : inputFilter_)
        if (c != '*')
            core += c;
    const std::string text = lowered(name);
    core = lowered(core);
    // A filter that is empty or made only of stars leaves nothing to compare and takes every name.
    if (core.empty())
        return true;
    if (leading && trailing)
        return text.find(core) != std::string::npos;
    if (leading)
        return endsWith(text, core.c_str());
    // A name shorter than the filter text is compared at its own length and so comes out unequal;
    // no length test is needed.
    if (trailing)
        return text.compare(0, core.size(), core) == 0;
    return text == core;
}

// Builds the path by which the tool finds the mosaic dataset: the workspace path, or the
// connection file when that is empty, then a backslash and the dataset name.
std::string GeodbMosaicDataset::toolTarget() const
{
    SuperString path;
    if (workspace_)
        (void)workspace_->get_PathName(path.bstrOut());  // no path: the connection file names the target
    const std::string folder = textOf(path.bstr());
    return (folder.empty() ? connectionFile_ : folder) + "\\" + name_.str();
}

// Passes the raster path as the tool's input instead of an opened object, which is what makes it
// usable for a catalog that OpenRasterCatalog could not open.
uint32_t GeodbMosaicDataset::runAddRastersTool(const std::string& target, const std::string& input)
{
    com::Ptr<IVariantArray> arguments = createRunningObject<IVariantArray>(CLSID_VarArray);
    if (!arguments) {
        logErrorWithLocation(log_, kNullPointerMessage, "geodbmosaicdataset", __LINE__);
        return 1;
    }
    // The tool reads its arguments by position. The entries that carry no choice, such as "#",
    // hold places and cannot be dropped without shifting the ones after them.
    const std::string values[] = {target,
                                  currentRasterType_,
                                  input,
                                  "NO_CELL_SIZES",
                                  "NO_BOUNDARY",
                                  "NO_OVERVIEWS",
                                  "-1",
                                  "#",
                                  "#",
                                  "",
                                  "Category=1",
                                  "NO_SUBFOLDERS",
                                  duplicateWord(duplicateAction_)};
    for (const std::string& value : values)
        com::check(arguments->Add(textVariant(value)));
    com::Ptr<IGeoProcessor> geoprocessor = createRunningObject<IGeoProcessor>(CLSID_GeoProcessor);
    if (!geoprocessor) {
        logErrorWithLocation(log_, kNullPointerMessage, "geodbmosaicdataset", __LINE__);
        return 1;
    }
    SuperString tool(kAddRastersTool);
    com::Ptr<IGeoProcessorResult> result;
    const HRESULT hr = geoprocessor->Execute(tool.bstr(), arguments, nullptr, &result);
    if (FAILED(hr)) {
        // The error text is fetched before the message calls below, since further COM calls can
        // replace the thread's error information.
        const wyn::ex::UString why = getComErrorTextU(geoprocessor, IGeoProcessor::iid);
        LONG count = 0;
        // A failed run may leave no result object, so it is tested first. The tool's own messages,
        // when there are any, go to the log ahead of the numbered error.
        if (result && SUCCEEDED(result->get_MessageCount(&count)))
            for (LONG i = 0; i < count; ++i) {
                SuperString message;
                if (SUCCEEDED(result->GetMessage(i, message.bstrOut())) && log_)
                    log_->logMessageString(("ArcGIS Message: " + textOf(message.bstr())).c_str(), kORXInform);
            }
        const auto u = [](const std::string& text) {
            return wyn::ex::UString::lossyFrom(text, wyn::ex::Encoding::System);
        };
        return logNumberedMessageU(log_, kORXError, kAddRastersToolFailed, u(input), nameU_,
                                   u(resultText(hr)), why);
    }
    // A successful run counts as one addition, so that addFromDatasets does not warn that nothing
    // was added.
    ++addedCount_;
    return 0;
}
