/*
 * Turns the source named for an add into a flat list of item sources, and keeps the settings of
 * the other mosaic operations. A crawler is first pointed at a folder or file, a raster dataset or
 * a table; its collect then appends an entry with name and path for each raster found, and for a
 * raster dataset also the grid read from its first band. The parameter objects do no work
 * themselves: they hold values for the operation that reads them and refuse a few that are out of
 * range. A static object registers the classes by class id when the program starts or loads this
 * code.
 */
#include "arcobjects/engine/mosaicparameters.h"

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/cursorrows.h"
#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/outparams.h"
#include "arcobjects/engine/rastertypeobjects.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/geometry.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/fault.h"
#include "com/variant.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace aoengine {

namespace {

// Folds the letters A to Z alone, whatever the locale; other letters keep their case, so a filter
// with an accented capital does not match its small form.
std::u16string lowerText(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return out;
}

// Compares whole path components, so /data/ab is not inside /data/a, as a test on the text's
// beginning would claim. The root itself counts as inside. Nothing is resolved here, so both paths
// must already be canonical.
bool isInside(const fs::path& candidate, const fs::path& root)
{
    auto c = candidate.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++c)
        if (c == candidate.end() || *c != *r)
            return false;
    return true;
}

// The files of a folder, in name order; links are followed only to
// what lies inside the named folder, so that a folder cannot lead the add
// elsewhere on the machine.
void walkFolder(const fs::path& folder, const fs::path& root, bool recurse, std::vector<fs::path>& files)
{
    // With an error code the iterator reports trouble instead of throwing: a subfolder that cannot
    // be opened adds no files, and the walk goes on with its neighbours.
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    // The file system promises no order, so sorting is what makes the list repeatable. Files and
    // subfolders are sorted together, and the files of a subfolder appear at the place of its
    // name.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& entry : entries) {
        std::error_code ignored;
        // Links must be tested first, because is_directory and is_regular_file follow them. A link
        // to a folder is passed over even when it points inside the root, so the recursion cannot
        // run in a circle.
        if (entry.is_symlink(ignored)) {
            // The target is fully resolved before the comparison, so a chain of links or a ".." in
            // one is judged by where it ends. A broken link sets the error and is skipped.
            const fs::path target = fs::canonical(entry.path(), ignored);
            if (ignored || !isInside(target, root) || !fs::is_regular_file(target, ignored))
                continue;
            // The link's own path is kept, not the target's, so the item is named after the link.
            files.push_back(entry.path());
        } else if (entry.is_directory(ignored)) {
            if (recurse)
                walkFolder(entry.path(), root, recurse, files);
        } else if (entry.is_regular_file(ignored)) {
            files.push_back(entry.path());
        }
    }
}

// Item paths are written with backslashes, so a local data/a.tif is listed as data\a.tif.
std::u16string windowsPath(const fs::path& path)
{
    std::u16string text = utf16(path.string());
    std::replace(text.begin(), text.end(), u'/', u'\\');
    return text;
}

// Drops the last extension only: a.b.tif gives a.b.
std::u16string stemOf(const fs::path& path)
{
    return utf16(path.stem().string());
}

// Shared by the setters that a crawler over a single object refuses; the error is reported under
// IDataSourceCrawler.
HRESULT notCrawled(std::string_view what)
{
    return fail(E_NOTIMPL, what, IDataSourceCrawler::iid);
}

}  // namespace

// Case is ignored and a star acts as a wildcard at either end: "*.tif" tests the ending, "dem*"
// the beginning, "*dem*" any position, and "dem.tif" the whole name. An empty filter or "*" leaves
// no core and so takes every name.
bool matchesNameFilter(std::u16string_view name, std::u16string_view filter)
{
    const bool leading = !filter.empty() && filter.front() == u'*';
    const bool trailing = !filter.empty() && filter.back() == u'*';
    std::u16string core;
    for (char16_t c : filter)
        if (c != u'*')
            core += c;
    const std::u16string text = lowerText(name);
    core = lowerText(core);
    if (core.empty())
        return true;
    if (leading && trailing)
        return text.find(core) != std::u16string::npos;
    // The length is tested first because the sizes are unsigned: for the name "a" and the core
    // ".tif", 1 - 4 would wrap to a huge position and compare would throw.
    if (leading)
        return text.size() >= core.size() && text.compare(text.size() - core.size(), core.size(), core) == 0;
    // No length test is needed here, since compare cuts its range at the end of a shorter name,
    // which then simply differs.
    if (trailing)
        return text.compare(0, core.size(), core) == 0;
    return text == core;
}

// SourceObjectCrawler

HRESULT SourceObjectCrawler::get_DataSource(BSTR* source)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_DataSource");
    // The name is asked of the source object at each call, not stored. With no source set, or one
    // that is no IDataset, the answer is an empty text and not an error.
    com::Ptr<IDataset> dataset(sourceObject());
    if (!dataset)
        return copyText(u"", source);
    return dataset->get_Name(source);
}

HRESULT SourceObjectCrawler::get_Recurse(VARIANT_BOOL* recurse)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_Recurse");
    AOE_CHECK_OUT(recurse);
    *recurse = VARIANT_FALSE;
    return S_OK;
}

// Refused for either value, even the false that get_Recurse reports.
HRESULT SourceObjectCrawler::put_Recurse(VARIANT_BOOL)
{
    return notCrawled("A " + std::string(sourceKind()) + " has no subfolders.");
}

// Nothing to rewind: the source is one object, and no place in it is remembered between calls.
HRESULT SourceObjectCrawler::Reset()
{
    return S_OK;
}

// The star is the pattern that matchesNameFilter takes as every name.
HRESULT SourceObjectCrawler::get_Filter(BSTR* filter)
{
    return copyText(u"*", filter);
}

HRESULT SourceObjectCrawler::put_Filter(BSTR)
{
    return notCrawled("A " + std::string(sourceKind()) + " crawler takes no file filter.");
}

// FileCrawler

HRESULT FileCrawler::get_DataSource(BSTR* source)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_DataSource");
    return copyText(path_, source);
}

// Tells how many files the last collect took, or 0 after Reset. It does not walk the folder, so a
// new path or filter shows in the count only after another collect.
HRESULT FileCrawler::get_Count(LONG* count)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_Count");
    AOE_CHECK_OUT(count);
    *count = found_;
    return S_OK;
}

HRESULT FileCrawler::get_Recurse(VARIANT_BOOL* recurse)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_Recurse");
    AOE_CHECK_OUT(recurse);
    *recurse = recurse_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT FileCrawler::put_Recurse(VARIANT_BOOL recurse)
{
    COM_FAULT_POINT("IFileCrawler::put_Recurse");
    // Any nonzero value counts as true, so a caller passing 1 gets the same as with VARIANT_TRUE,
    // which is -1. The other flag setters below test in the same way.
    recurse_ = recurse != VARIANT_FALSE;
    return S_OK;
}

// Clears the count alone; path, filter and recursion stay, and collect walks the folder from its
// start each time anyway.
HRESULT FileCrawler::Reset()
{
    COM_FAULT_POINT("IDataSourceCrawler::Reset");
    found_ = 0;
    return S_OK;
}

HRESULT FileCrawler::get_Filter(BSTR* filter)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_Filter");
    return copyText(filter_, filter);
}

HRESULT FileCrawler::put_Filter(BSTR filter)
{
    COM_FAULT_POINT("IDataSourceCrawler::put_Filter");
    filter_ = std::u16string(view(filter));
    return S_OK;
}

// The path must exist when it is set, and a refused one leaves the former path in place. The text
// is stored as given, so get_Path returns the caller's own spelling and localPath is applied again
// at each use.
HRESULT FileCrawler::put_Path(BSTR path)
{
    COM_FAULT_POINT("IFileCrawler::put_Path");
    const std::u16string text(view(path));
    std::error_code error;
    if (text.empty() || !fs::exists(localPath(text), error))
        return fail(E_INVALIDARG, u"The path " + text + u" does not exist.", IDataSourceCrawler::iid);
    path_ = text;
    return S_OK;
}

HRESULT FileCrawler::get_Path(BSTR* path)
{
    COM_FAULT_POINT("IFileCrawler::get_Path");
    return copyText(path_, path);
}

// Appends to sources without clearing it, so entries already there stay. A folder is walked and
// filtered, while a single file is taken as named.
HRESULT FileCrawler::collect(const RasterType& type, std::vector<ItemSource>& sources)
{
    if (path_.empty())
        return fail(E_INVALIDARG, "The file crawler has no path.", IDataSourceCrawler::iid);
    const fs::path start(localPath(path_));
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(start, error)) {
        // The root is resolved for the comparison with link targets, but the walk begins at the
        // path as given, so the listed files keep the caller's spelling.
        const fs::path root = fs::canonical(start, error);
        if (error)
            return fail(E_INVALIDARG, u"The folder " + path_ + u" cannot be read.", IDataSourceCrawler::iid);
        walkFolder(start, root, recurse_, files);
        // A file must pass both tests: the raster type has to take it and its name has to match
        // the filter. With the filter "*.tif", a.tif still drops out if the type does not take it.
        const auto unwanted = [&](const fs::path& file) {
            const std::u16string name = utf16(file.filename().string());
            return !type.takesFile(name) || !matchesNameFilter(name, filter_);
        };
        // remove_if keeps the order of what remains, so the name order from walkFolder survives.
        files.erase(std::remove_if(files.begin(), files.end(), unwanted), files.end());
    } else {
        // Neither the raster type nor the name filter is asked about a file named outright.
        files.push_back(start);
    }
    // Taken from this walk's own list, not from sources, which may hold entries of earlier crawls.
    found_ = LONG(files.size());
    // The grid is left empty, as no file has been opened at this point.
    for (const fs::path& file : files)
        sources.push_back({stemOf(file), windowsPath(file), std::nullopt});
    return S_OK;
}

// RasterDatasetCrawler

HRESULT RasterDatasetCrawler::putref_RasterDataset(IRasterDataset* dataset)
{
    COM_FAULT_POINT("IRasterDatasetCrawler::putref_RasterDataset");
    // Accepted without a test; a null or unsuitable dataset is reported by collect.
    dataset_ = dataset;
    return S_OK;
}

HRESULT RasterDatasetCrawler::get_Count(LONG* count)
{
    COM_FAULT_POINT("IDataSourceCrawler::get_Count");
    AOE_CHECK_OUT(count);
    *count = dataset_ ? 1 : 0;
    return S_OK;
}

// Yields one entry, with its grid filled in. Size, cell type and extent are read from the first
// band and stand for the whole dataset; the band count comes from the collection. The raster type
// plays no part.
HRESULT RasterDatasetCrawler::collect(const RasterType&, std::vector<ItemSource>& sources)
{
    if (!dataset_)
        return fail(E_INVALIDARG, "The raster dataset crawler has no raster dataset.",
                    IDataSourceCrawler::iid);
    // The same object is needed through two more interfaces: IDataset for its name and workspace,
    // and IRasterBandCollection for its bands.
    com::Ptr<IDataset> dataset(dataset_);
    com::Ptr<IRasterBandCollection> bands(dataset_);
    if (!dataset || !bands)
        return fail(E_INVALIDARG, "The raster dataset is not one of a geodatabase.", IDataSourceCrawler::iid);
    com::Bstr name;
    com::Ptr<IWorkspace> workspace;
    com::Bstr folder;
    if (HRESULT hr = dataset->get_Name(name.out()); FAILED(hr))
        return hr;
    if (HRESULT hr = dataset->get_Workspace(&workspace); FAILED(hr))
        return hr;
    if (HRESULT hr = workspace->get_PathName(folder.out()); FAILED(hr))
        return hr;
    com::Ptr<IRasterBand> first;
    com::Ptr<IEnvelope> extent;
    RasterFileInfo info;
    if (HRESULT hr = bands->get_Count(&info.bands); FAILED(hr))
        return hr;
    if (HRESULT hr = bands->Item(0, &first); FAILED(hr))
        return hr;
    com::Ptr<IRasterProps> props(first);
    if (!props)
        return fail(E_INVALIDARG, "The raster dataset's bands show no properties.", IDataSourceCrawler::iid);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (FAILED(props->get_Width(&info.columns)) || FAILED(props->get_Height(&info.rows)) ||
        FAILED(props->get_PixelType(&info.pixelType)) || FAILED(props->get_Extent(&extent)) || !extent ||
        FAILED(extent->QueryCoords(&minX, &minY, &maxX, &maxY)))
        return fail(E_FAIL, "The raster dataset's extent cannot be read.", IDataSourceCrawler::iid);
    // Must come before the divisions below, which would otherwise divide by zero.
    if (info.columns < 1 || info.rows < 1)
        return fail(E_INVALIDARG, u"The raster dataset " + name.str() + u" holds no cells.",
                    IDataSourceCrawler::iid);
    // The origin is the upper left corner, hence the smallest x with the largest y, and both cell
    // sizes come out positive. An extent of x 100 to 400 and y 0 to 200 with 300 columns and 100
    // rows gives origin (100, 200), cellX 1 and cellY 2.
    info.originX = minX;
    info.originY = maxY;
    info.cellX = (maxX - minX) / info.columns;
    info.cellY = (maxY - minY) / info.rows;
    // The path is the workspace's path with the dataset's name after it, as a raster in a
    // geodatabase has no file of its own to point to.
    sources.push_back({name.str(), folder.str() + u"\\" + name.str(), info});
    return S_OK;
}

// TableCrawler

HRESULT TableCrawler::get_Table(ITable** table)
{
    COM_FAULT_POINT("ITableCrawler::get_Table");
    // The temporary pointer takes a reference of its own and Detach passes it to the caller, who
    // must release it; the crawler's reference is untouched. The other getters of objects below
    // work the same way.
    AOE_CHECK_OUT(table);
    *table = com::Ptr<ITable>(table_).Detach();
    return S_OK;
}

HRESULT TableCrawler::get_RasterFieldName(BSTR* name)
{
    return copyText(field_, name);
}

HRESULT TableCrawler::put_RasterFieldName(BSTR name)
{
    COM_FAULT_POINT("ITableCrawler::put_RasterFieldName");
    field_ = std::u16string(view(name));
    return S_OK;
}

HRESULT TableCrawler::get_WhereClause(BSTR* clause)
{
    return copyText(where_, clause);
}

HRESULT TableCrawler::put_WhereClause(BSTR clause)
{
    COM_FAULT_POINT("ITableCrawler::put_WhereClause");
    where_ = std::u16string(view(clause));
    return S_OK;
}

HRESULT TableCrawler::putref_Table(ITable* table)
{
    COM_FAULT_POINT("ITableCrawler::putref_Table");
    table_ = table;
    return S_OK;
}

// The zero is written first, so a crawler without a table answers 0 with S_OK rather than an
// error.
HRESULT TableCrawler::get_Count(LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = 0;
    return table_ ? table_->RowCount(nullptr, count) : S_OK;
}

// Appends an entry for each row whose field holds a path. The table, clause and field can be set
// in any order, as they are first used together here.
HRESULT TableCrawler::collect(const RasterType&, std::vector<ItemSource>& sources)
{
    if (!table_)
        return fail(E_INVALIDARG, "The table crawler has no table.", IDataSourceCrawler::iid);
    com::Ptr<IQueryFilter> filter;
    // With no clause the filter stays null, which asks Search for all rows.
    if (!where_.empty()) {
        if (HRESULT hr = CoCreateInstance(CLSID_QueryFilter, nullptr, 23, IQueryFilter::iid,
                                          reinterpret_cast<void**>(&filter));
            FAILED(hr))
            return hr;
        if (HRESULT hr = filter->put_WhereClause(com::Bstr(where_).get()); FAILED(hr))
            return hr;
    }
    com::Ptr<ICursor> cursor;
    if (HRESULT hr = table_->Search(filter, VARIANT_FALSE, &cursor); FAILED(hr))
        return hr;
    LONG index = -1;
    // Looked up on the cursor and not the table, because the index is used on the cursor's rows.
    // It starts at -1, so a lookup that succeeds without finding the field is also reported as
    // missing.
    if (HRESULT hr = cursor->FindField(com::Bstr(field_).get(), &index); FAILED(hr) || index < 0)
        return fail(E_INVALIDARG, u"The table has no field " + field_ + u" of raster paths.",
                    IDataSourceCrawler::iid);
    return eachCursorRow(cursor, [&](IRow* row) {
        com::Variant value;
        if (HRESULT got = row->get_Value(index, value.out()); FAILED(got))
            return got;
        // A row with a null, a value that is not text or an empty text is skipped with S_OK, so
        // one blank row does not fail the add.
        if (value.vt != VT_BSTR || SysStringLen(value.bstrVal) == 0)
            return S_OK;
        const std::u16string path(view(value.bstrVal));
        // The path is listed just as the table spells it; localPath serves only to cut out the
        // item name. Whether the file exists is not tested here.
        sources.push_back({stemOf(fs::path(localPath(path))), path, std::nullopt});
        return S_OK;
    });
}

// AddRastersParameters

HRESULT AddRastersParameters::putref_Crawler(IUnknown* crawler)
{
    COM_FAULT_POINT("IAddRastersParameters::putref_Crawler");
    // Any object is accepted; its kind is not tested at this point.
    crawler_ = crawler;
    return S_OK;
}

HRESULT AddRastersParameters::get_Crawler(IUnknown** crawler)
{
    COM_FAULT_POINT("IAddRastersParameters::get_Crawler");
    AOE_CHECK_OUT(crawler);
    *crawler = com::Ptr<IUnknown>(crawler_).Detach();
    return S_OK;
}

HRESULT AddRastersParameters::putref_RasterType(IUnknown* rasterType)
{
    COM_FAULT_POINT("IAddRastersParameters::putref_RasterType");
    rasterType_ = rasterType;
    return S_OK;
}

HRESULT AddRastersParameters::get_RasterType(IUnknown** rasterType)
{
    COM_FAULT_POINT("IAddRastersParameters::get_RasterType");
    AOE_CHECK_OUT(rasterType);
    *rasterType = com::Ptr<IUnknown>(rasterType_).Detach();
    return S_OK;
}

HRESULT AddRastersParameters::put_DuplicateItemsAction(LONG action)
{
    COM_FAULT_POINT("IAddRastersParameters::put_DuplicateItemsAction");
    // Testing the two ends relies on Allow and Overwrite being the lowest and highest actions. A
    // refused number leaves the former choice in place.
    if (action < esriDuplicateItemsAllow || action > esriDuplicateItemsOverwrite)
        return fail(E_INVALIDARG, "There is no duplicate item action of that number.",
                    IAddRastersParameters::iid);
    duplicates_ = action;
    return S_OK;
}

HRESULT AddRastersParameters::get_DuplicateItemsAction(LONG* action)
{
    AOE_CHECK_OUT(action);
    *action = duplicates_;
    return S_OK;
}

// SelectionParameters

HRESULT SelectionParameters::get_QueryFilter(IQueryFilter** out)
{
    AOE_CHECK_OUT(out);
    *out = com::Ptr<IQueryFilter>(filter).Detach();
    return S_OK;
}

HRESULT SelectionParameters::put_SelectAll(VARIANT_BOOL all)
{
    // Kept apart from the query filter: setting one does not clear the other, so a reader of both
    // has to decide which comes first.
    selectAll = all != VARIANT_FALSE;
    return S_OK;
}

HRESULT SelectionParameters::putref_QueryFilter(IQueryFilter* given)
{
    COM_FAULT_POINT("ISelectionParameters::putref_QueryFilter");
    filter = given;
    return S_OK;
}

HRESULT BuildBoundaryParameters::put_AppendToExistingBoundary(VARIANT_BOOL value)
{
    append = value != VARIANT_FALSE;
    return S_OK;
}

// DefineOverviewsParameters

HRESULT DefineOverviewsParameters::get_ForceOverviewTiles(VARIANT_BOOL* out)
{
    AOE_CHECK_OUT(out);
    *out = force ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_ForceOverviewTiles(VARIANT_BOOL value)
{
    force = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_DefineMissingTiles(VARIANT_BOOL* out)
{
    AOE_CHECK_OUT(out);
    *out = defineMissing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Reports definedLevels, the same number as get_LevelCount, and not the levels asked for through
// put_Levels. No setter here changes it.
HRESULT DefineOverviewsParameters::get_OverviewsDefined(LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = definedLevels;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_DefineMissingTiles(VARIANT_BOOL value)
{
    defineMissing = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_Extent(IUnknown** out)
{
    AOE_CHECK_OUT(out);
    *out = com::Ptr<IUnknown>(extent).Detach();
    return S_OK;
}

HRESULT DefineOverviewsParameters::putref_Extent(IUnknown* value)
{
    extent = value;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_LevelCount(LONG* count)
{
    AOE_CHECK_OUT(count);
    *count = definedLevels;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_PixelSize(double* size)
{
    AOE_CHECK_OUT(size);
    *size = pixelSize;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_PixelSize(double size)
{
    // Written as a negated test so that NaN is refused too: every comparison with NaN is false,
    // and size < 0 would let it through. Zero is accepted.
    if (!(size >= 0))
        return fail(E_INVALIDARG, "An overview pixel size is not negative.", IOverviewTileParameters::iid);
    pixelSize = size;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_TileColumns(LONG* columns)
{
    AOE_CHECK_OUT(columns);
    *columns = tileColumns;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_TileColumns(LONG columns)
{
    tileColumns = columns;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_TileRows(LONG* rows)
{
    AOE_CHECK_OUT(rows);
    *rows = tileRows;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_TileRows(LONG rows)
{
    tileRows = rows;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_Levels(LONG* out)
{
    AOE_CHECK_OUT(out);
    *out = levels;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_Levels(LONG value)
{
    levels = value;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_Factor(LONG* out)
{
    AOE_CHECK_OUT(out);
    *out = factor;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_Factor(LONG value)
{
    // Zero has to pass as the default, so 1 and the negative values are tested apart instead of
    // with value < 2.
    if (value == 1 || value < 0)
        return fail(E_INVALIDARG, "An overview factor is 0 (the default) or at least 2.",
                    IOverviewTileParameters::iid);
    factor = value;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_TileWidth(double* width)
{
    AOE_CHECK_OUT(width);
    *width = tileWidth;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_TileHeight(double* height)
{
    AOE_CHECK_OUT(height);
    *height = tileHeight;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_Geometry(IUnknown** out)
{
    AOE_CHECK_OUT(out);
    *out = com::Ptr<IUnknown>(geometry).Detach();
    return S_OK;
}

HRESULT DefineOverviewsParameters::putref_Geometry(IUnknown* value)
{
    geometry = value;
    return S_OK;
}

HRESULT DefineOverviewsParameters::get_StorageDef(IRasterStorageDef** out)
{
    AOE_CHECK_OUT(out);
    *out = com::Ptr<IRasterStorageDef>(storage).Detach();
    return S_OK;
}

HRESULT DefineOverviewsParameters::putref_StorageDef(IRasterStorageDef* value)
{
    storage = value;
    return S_OK;
}

HRESULT DefineOverviewsParameters::put_ResamplingType(LONG type)
{
    // The range test relies on the nearest neighbour and cubic convolution constants being the
    // ends of the numbering.
    if (type < RSP_NearestNeighbor || type > RSP_CubicConvolution)
        return fail(E_INVALIDARG, "There is no resampling of that number.", IOverviewImageParameters::iid);
    resampling = type;
    return S_OK;
}

// GenerateOverviewsParameters

HRESULT GenerateOverviewsParameters::put_GenerateMissingImages(VARIANT_BOOL value)
{
    // The missing, stale and finished flags are independent; setting one leaves the other two as
    // they were.
    missing = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT GenerateOverviewsParameters::get_GenerateMissingImages(VARIANT_BOOL* out)
{
    AOE_CHECK_OUT(out);
    *out = missing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GenerateOverviewsParameters::put_GenerateStaleImages(VARIANT_BOOL value)
{
    stale = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT GenerateOverviewsParameters::get_GenerateStaleImages(VARIANT_BOOL* out)
{
    AOE_CHECK_OUT(out);
    *out = stale ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT GenerateOverviewsParameters::put_GenerateFinishedImages(VARIANT_BOOL value)
{
    finished = value != VARIANT_FALSE;
    return S_OK;
}

// DeleteMosaicDatasetParameters

HRESULT DeleteMosaicDatasetParameters::put_DeleteOverviewImages(VARIANT_BOOL value)
{
    // Only records the choice; no image is removed until a deletion reads these parameters.
    overviewImages = value != VARIANT_FALSE;
    return S_OK;
}

HRESULT DeleteMosaicDatasetParameters::get_DeleteOverviewImages(VARIANT_BOOL* out)
{
    AOE_CHECK_OUT(out);
    *out = overviewImages ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DeleteMosaicDatasetParameters::put_DeleteItemCache(VARIANT_BOOL value)
{
    itemCache = value != VARIANT_FALSE;
    return S_OK;
}

namespace {

// Ties each class to its class id in a constructor, so that the registration runs without a call
// from elsewhere. A new class that callers create by id needs its own line here.
struct Registration {
    Registration()
    {
        com::registerClassOf<FileCrawler>(CLSID_FileCrawler);
        com::registerClassOf<RasterDatasetCrawler>(CLSID_RasterDatasetCrawler);
        com::registerClassOf<TableCrawler>(CLSID_TableCrawler);
        com::registerClassOf<AddRastersParameters>(CLSID_AddRastersParameters);
        com::registerClassOf<SelectionParameters>(CLSID_SelectionParameters);
        com::registerClassOf<CalculateCellSizeRangesParameters>(CLSID_CalculateCellSizeRangesParameters);
        com::registerClassOf<BuildBoundaryParameters>(CLSID_BuildBoundaryParameters);
        com::registerClassOf<DefineOverviewsParameters>(CLSID_DefineOverviewsParameters);
        com::registerClassOf<GenerateOverviewsParameters>(CLSID_GenerateOverviewsParameters);
        com::registerClassOf<DeleteMosaicDatasetParameters>(CLSID_DeleteMosaicDatasetParameters);
    }
};

// Exists for the effect of its constructor during static initialisation; without this object none
// of the classes above would be registered here.
const Registration registration;

}  // namespace

}  // namespace aoengine
