/*
 * Presents a set of raster files as one grid of cells, computed on demand. Building a view fixes
 * the items, the grid, the bands and the cell type, then puts the items in the order in which they
 * are laid over each other. A read walks the items in that order, opens each file through a small
 * cache, maps the centres of grid cells to file cells, and folds the values found into per-cell
 * sums and counts, which are then written to the pixel block with a mask. The mosaic dataset's
 * band methods at the end obtain the view first and take both grid and cells from it.
 */
#include "arcobjects/engine/mosaicraster.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/mosaicdataset.h"
#include "arcobjects/engine/workspacefactory.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "com/fault.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace aoengine {

namespace {

// How far two cell sizes may differ, relatively, and still be the same.
constexpr double kCellTolerance = 1e-9;
// Cells read at once when a whole band is read.
constexpr int64_t kStripCells = 1 << 20;
// Raster files kept open between reads; more items are opened again.
constexpr size_t kMostOpenFiles = 32;
// File cells read at once for one item: a window beyond this (the cells of
// a large item under a coarse grid) is read row by row, or cell by cell.
constexpr uint64_t kMostWindowCells = uint64_t(1) << 22;
// Grid cells a mosaic may have; beyond this no raster of the host holds it.
constexpr int64_t kMostGridSide = 0x7FFFFFFF;

// Both ends of the item's cell size range are widened by the relative tolerance, so an item whose
// range ends at 10 still shows at 10.000000001. An item without a path is left out because there
// is no file to open for it.
bool shownAt(const MosaicItem& item, double cell)
{
    return item.cellSize > 0 && item.minimumCell <= cell * (1 + kCellTolerance) &&
           cell <= item.maximumCell * (1 + kCellTolerance) && !item.path.empty();
}

// A nodata value for cells no item covers when the items name none: the
// smallest value of a signed or real type, zero for an unsigned one.
double defaultNodata(rstPixelType type)
{
    // The real types use the negated maximum because numeric_limits::min() is the smallest
    // positive value, not the lowest one. Zero is an ordinary value of an unsigned type, so there
    // the mask, not the value, tells an uncovered cell from a black one.
    switch (type) {
    case PT_CHAR: return -128;
    case PT_SHORT: return -32768;
    case PT_LONG: return -2147483648.0;
    case PT_FLOAT: return -double(std::numeric_limits<float>::max());
    case PT_DOUBLE: return -std::numeric_limits<double>::max();
    default: return 0;
    }
}

// Cell types the mosaic reads into: the sub-byte ones widen to bytes.
rstPixelType readableType(rstPixelType type)
{
    return type <= PT_U4 ? PT_UCHAR : type;
}

// Measured from the centre of the item's footprint, not from its nearest edge, in the units of the
// mosaic's coordinates.
double centerDistance(const MosaicItem& item, double x, double y)
{
    return std::hypot((item.minX + item.maxX) / 2 - x, (item.minY + item.maxY) / 2 - y);
}

// Folds one item's cell into the running value. The first cell to arrive is taken as it is, so Min
// and Max need no starting value. First and Last are alike here because read() visits the items in
// reverse for Last: whichever cell arrives first stays. Mean and Blend only sum; read() divides by
// the count at the end, so 10, 20 and 60 become 90 with a count of 3, then 30.
void combineCell(MosaicOperator combine, double cell, double& value, uint32_t& count)
{
    if (count == 0) {
        value = cell;
        count = 1;
        return;
    }
    switch (combine) {
    case MosaicOperator::First:
    case MosaicOperator::Last: return;
    case MosaicOperator::Min: value = std::min(value, cell); break;
    case MosaicOperator::Max: value = std::max(value, cell); break;
    // A blend weighs the items alike here: no item has seamlines to feather
    // towards.
    case MosaicOperator::Mean:
    case MosaicOperator::Blend:
    case MosaicOperator::Sum: value += cell; break;
    }
    ++count;
}

}  // namespace

HRESULT MosaicView::build(Dataset dataset, std::vector<MosaicItem> items, const MosaicRule& rule,
                          std::unique_ptr<MosaicView>& out)
{
    // The name and the coordinate system must be set before the first open() below, which uses
    // them for its error text and its transformation.
    std::unique_ptr<MosaicView> view(new MosaicView());
    view->name_ = std::move(dataset.name);
    view->coordinateSystem_ = std::move(dataset.coordinateSystem);
    LONG bands = dataset.bands;
    rstPixelType pixelType = dataset.pixelType;
    // Only primary items set the cell size; 0 stands for none found yet.
    double finest = 0;
    for (const MosaicItem& item : items)
        if (item.category == kPrimaryItem && item.cellSize > 0 && (finest == 0 || item.cellSize < finest))
            finest = item.cellSize;
    // A grid handed in by the caller keeps its items as given; otherwise those not meant to be
    // seen at the finest cell size are dropped before the extent is taken, so they do not enlarge
    // it.
    if (!dataset.grid)
        std::erase_if(items, [&](const MosaicItem& item) { return !shownAt(item, finest); });
    // Ascending ids make the result independent of the order in which the items were passed: they
    // decide which file describes the dataset and, through the stable sort in order(), how ties
    // are resolved.
    std::sort(items.begin(), items.end(),
              [](const MosaicItem& a, const MosaicItem& b) { return a.id < b.id; });
    view->items_ = std::move(items);

    RasterInfo& grid = view->grid_;
    grid.compression = esriRasterCompressionUncompressed;
    if (dataset.grid) {
        grid.hasGrid = true;
        grid.anchorX = dataset.grid->left, grid.anchorY = dataset.grid->top;
        grid.cellX = grid.cellY = dataset.grid->cell;
        grid.columns = dataset.grid->columns, grid.rows = dataset.grid->rows;
    } else if (!view->items_.empty()) {
        double minX = view->items_[0].minX, minY = view->items_[0].minY;
        double maxX = view->items_[0].maxX, maxY = view->items_[0].maxY;
        for (const MosaicItem& item : view->items_) {
            minX = std::min(minX, item.minX), minY = std::min(minY, item.minY);
            maxX = std::max(maxX, item.maxX), maxY = std::max(maxY, item.maxY);
        }
        // The grid hangs from the upper left corner of the items' union, and rounding up adds any
        // extra to the right and bottom. A width of 100 at cell size 30 gives 3.33, so 4 columns;
        // the tolerance keeps a quotient such as 3.0000000000003 at 3 instead of adding an empty
        // column.
        grid.hasGrid = true;
        grid.anchorX = minX, grid.anchorY = maxY, grid.cellX = grid.cellY = finest;
        grid.columns = std::max<int64_t>(1, int64_t(std::ceil((maxX - minX) / finest - kCellTolerance)));
        const double columns = std::ceil((maxX - minX) / finest - kCellTolerance);
        const double rows = std::ceil((maxY - minY) / finest - kCellTolerance);
        // Compared as doubles, since the counts may exceed what an integer holds; the negated form
        // also refuses a NaN.
        if (!(columns <= double(kMostGridSide) && rows <= double(kMostGridSide)))
            return fail(E_FAIL,
                        u"The mosaic dataset " + view->name_ + u" would be " +
                            utf16(std::to_string(columns)) + u" x " + utf16(std::to_string(rows)) +
                            u" cells at its finest cell size: more than a raster holds.",
                        IRawPixels::iid);
        grid.columns = std::max<int64_t>(1, int64_t(columns));
        grid.rows = std::max<int64_t>(1, int64_t(rows));
    }
    // A dataset made without bands or cell type takes its first item's (of
    // those that can be read: one that cannot says so when its cells are).
    const RasterFile* first = nullptr;
    // Both pointers stay good for the rest of the function: items_ is not reordered until order()
    // runs, and no further file is opened that could push this one out of the cache.
    const MosaicItem* described = nullptr;
    HRESULT opened = S_OK;
    for (const MosaicItem& item : view->items_) {
        const OpenFile* file = nullptr;
        if (SUCCEEDED(opened = view->open(item.path, file))) {
            first = file->file.get();
            described = &item;
            break;
        }
    }
    // With no readable item there is nothing to derive the missing bands or cell type from, so the
    // last failure is returned. If both were given, the view is built all the same and the failure
    // surfaces when cells are read.
    if (!described && (bands <= 0 || pixelType == PT_UNKNOWN) && !view->items_.empty())
        return opened;
    // An item bound to a single file band contributes one band, however many its file has.
    if (described && bands <= 0)
        bands = described->fileBand >= 0 ? 1 : first->info().bands;
    if (described && pixelType == PT_UNKNOWN)
        pixelType = first->info().pixelType;
    // An empty dataset without bands or type ends up with one band of bytes.
    grid.bands = std::max<LONG>(bands, 1);
    grid.pixelType = readableType(pixelType == PT_UNKNOWN ? PT_UCHAR : pixelType);
    // Each band gets a nodata value here, which read() relies on when it dereferences the optional
    // without a check.
    for (LONG band = 0; band < grid.bands; ++band) {
        std::optional<double> nodata =
            first && band < first->info().bands ? first->nodata(band) : std::nullopt;
        grid.nodata.push_back(nodata ? *nodata : defaultNodata(grid.pixelType));
    }
    // Must come last: it needs the finished grid for its distances, and it replaces items_, to
    // which the pointer to the describing item refers.
    view->order(rule);
    out = std::move(view);
    return S_OK;
}

// Gives each item a sort key, smallest on top, and rebuilds items_ in that order. Items skipped
// under LockRaster are gone from the view afterwards, not merely hidden.
void MosaicView::order(const MosaicRule& rule)
{
    combine_ = rule.combine;
    const double left = grid_.anchorX, top = grid_.anchorY;
    const double centerX = left + grid_.cellX * double(grid_.columns) / 2;
    const double centerY = top - grid_.cellY * double(grid_.rows) / 2;
    std::vector<std::pair<double, const MosaicItem*>> keyed;
    for (const MosaicItem& item : items_) {
        double key = 0;
        switch (rule.method) {
        case MosaicMethod::ClosestToCenter: key = centerDistance(item, centerX, centerY); break;
        // The upper left corner of the grid serves as the north-west point.
        case MosaicMethod::NorthWest: key = centerDistance(item, left, top); break;
        case MosaicMethod::ByAttribute:
            // Items without a value come after those with one.
            key = item.orderValue ? std::fabs(*item.orderValue - rule.orderBase)
                                  : std::numeric_limits<double>::infinity();
            // Negating the key reverses the order only among items that have a value; the others
            // keep infinity and stay last. With base 10, values 8 and 15 have keys 2 and 5, so 8
            // comes first; descending they are -2 and -5, so 15 does.
            if (!rule.ascending && item.orderValue)
                key = -key;
            break;
        case MosaicMethod::LockRaster: {
            const auto at = std::find(rule.lockedItems.begin(), rule.lockedItems.end(), item.id);
            if (!rule.lockedItems.empty() && at == rule.lockedItems.end())
                continue;  // not locked: not shown
            // The position in the lock list is the key, so the list gives the order as well as the
            // choice. With an empty list no item is skipped and all keys are 0, which leaves the
            // items in id order.
            key = double(at - rule.lockedItems.begin());
            break;
        }
        default: key = rule.ascending ? item.id : -double(item.id); break;
        }
        keyed.emplace_back(key, &item);
    }
    // Stable, so that items with equal keys keep the id order that build() gave them.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The keys point into items_, so the items are copied out before it is replaced.
    std::vector<MosaicItem> ordered;
    for (const auto& [key, item] : keyed)
        ordered.push_back(*item);
    items_ = std::move(ordered);
}

// Finds the file in the cache or opens it, and leaves it at the front of the list, which runs from
// most to least recently used. The pointer handed out refers to a list entry: moving entries does
// not disturb it, but it dies when later opens push the entry off the end, so callers should not
// keep it.
HRESULT MosaicView::open(const std::u16string& path, const OpenFile*& file)
{
    const auto found =
        std::find_if(files_.begin(), files_.end(), [&](const OpenFile& open) { return open.path == path; });
    if (found != files_.end()) {
        files_.splice(files_.begin(), files_, found);
        file = &files_.front();
        return S_OK;
    }
    const auto refused = [&](const std::string& why) {
        return fail(E_FAIL,
                    u"The item " + path + u" of the mosaic dataset " + name_ + u" cannot be read: " +
                        utf16(why) + u".",
                    IRawPixels::iid);
    };
    std::string why;
    OpenFile opened{path, RasterFile::open(localPath(path), why), nullptr};
    if (!opened.file)
        return refused(why);
    opened.toFile =
        CoordinateTransform::between(coordinateSystem_, opened.file->info().coordinateSystem, why);
    // No transformation and no reason means that the coordinates can be used unchanged; only a
    // reason makes it a failure.
    if (!opened.toFile && !why.empty())
        return refused(why);
    files_.push_front(std::move(opened));
    // The newest entry is at the front, so the one dropped is the file unused for longest, never
    // the one about to be returned.
    if (files_.size() > kMostOpenFiles)
        files_.pop_back();
    file = &files_.front();
    return S_OK;
}

// Pairs cells of the requested window with the file cells under their centres, which amounts to
// nearest neighbour sampling. With grid cells of 10 and file cells of 30 from the same origin,
// grid column 4 has its centre at 45 and takes file column 1. Cells whose centre cannot be
// transformed or falls outside the file get no link.
void MosaicView::mapWindow(const OpenFile& open, const MosaicItem& item, int64_t row, int64_t column,
                           LONG width, LONG height, std::vector<CellLink>& links) const
{
    links.clear();
    // Only the window's cells under the item's footprint can lie in its file.
    const double left = grid_.anchorX + double(column) * grid_.cellX;
    const double top = grid_.anchorY - double(row) * grid_.cellY;
    // Clamping turns a footprint beside the window into an empty range, and is done on the double
    // so that a far-off position does not overflow LONG. For a window starting at 1000 with cells
    // of 10, a footprint from 1025 to 1100 gives columns 2 up to, but not including, 10.
    const auto clamped = [](double at, LONG count) { return LONG(std::clamp(at, 0.0, double(count))); };
    const LONG c0 = clamped(std::floor((item.minX - left) / grid_.cellX), width);
    const LONG c1 = clamped(std::ceil((item.maxX - left) / grid_.cellX), width);
    const LONG r0 = clamped(std::floor((top - item.maxY) / grid_.cellY), height);
    const LONG r1 = clamped(std::ceil((top - item.minY) / grid_.cellY), height);
    std::vector<double> x, y;
    for (LONG r = r0; r < r1; ++r)
        for (LONG c = c0; c < c1; ++c) {
            x.push_back(left + (c + 0.5) * grid_.cellX);
            y.push_back(top - (r + 0.5) * grid_.cellY);
        }
    // Starts as all moved, which is what the loop below needs when there is no transformation.
    std::vector<int> moved(x.size(), 1);
    if (open.toFile)
        open.toFile->move(x, y, moved);
    const RasterFileInfo& info = open.file->info();
    // Counts through the points in the order they were pushed, so both pairs of loops must run
    // over the same ranges in the same order.
    size_t k = 0;
    for (LONG r = r0; r < r1; ++r)
        for (LONG c = c0; c < c1; ++c, ++k) {
            const double fileColumn = std::floor((x[k] - info.originX) / info.cellX);
            const double fileRow = std::floor((info.originY - y[k]) / info.cellY);
            // The range is tested before the conversion to LONG, since a transformed point may lie
            // far beyond what LONG holds.
            if (moved[k] && fileColumn >= 0 && fileColumn < info.columns && fileRow >= 0 &&
                fileRow < info.rows)
                links.push_back({size_t(r) * size_t(width) + size_t(c), LONG(fileColumn), LONG(fileRow)});
        }
}

// Composes one window of a band into a plane of the block. Values are gathered as doubles with a
// count per cell, and converted to the band's type only once all the items needed are in. A
// failing item fails the whole read, before anything is written to the block.
HRESULT MosaicView::read(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane)
{
    if (band < 0 || band >= grid_.bands || block.type(plane) != grid_.pixelType)
        return fail(E_INVALIDARG, "The pixel block's plane is not of the band's pixel type.",
                    IRawPixels::iid);
    const LONG width = block.width(), height = block.height();
    const uint64_t count = uint64_t(width) * uint64_t(height);
    std::vector<double> values(count, 0);
    std::vector<uint32_t> counts(count, 0);
    const double left = grid_.anchorX + double(column) * grid_.cellX;
    const double top = grid_.anchorY - double(row) * grid_.cellY;
    const double right = left + width * grid_.cellX, bottom = top - height * grid_.cellY;
    const bool onTop = combine_ == MosaicOperator::First || combine_ == MosaicOperator::Last;
    // Cells that no item has filled yet; addItem() counts it down so that the loop can stop early.
    size_t uncovered = counts.size();
    const auto visit = [&](const MosaicItem& item) {
        // An item that only touches the window's edge shares no cell with it and is skipped
        // without opening its file.
        if (item.maxX <= left || item.minX >= right || item.maxY <= bottom || item.minY >= top)
            return S_OK;
        return addItem(item, band, row, column, width, height, values, counts, uncovered);
    };
    for (size_t k = 0; k < items_.size(); ++k) {
        // Last walks the list from the bottom up, so that the first value to reach a cell is the
        // one to keep.
        const MosaicItem& item = combine_ == MosaicOperator::Last ? items_[items_.size() - 1 - k] : items_[k];
        if (HRESULT hr = visit(item); FAILED(hr))
            return hr;
        // The items on top already cover every cell.
        if (onTop && uncovered == 0)
            break;
    }
    const uint32_t bytes = pixelTypeBytes(grid_.pixelType);
    uint8_t* cells = block.cells(plane);
    uint8_t* mask = block.mask(plane);
    // A set bit marks a cell with data. All start cleared, rounded up to whole bytes, so 10 cells
    // take 2 bytes.
    std::memset(mask, 0, (count + 7) / 8);
    const bool averaged = combine_ == MosaicOperator::Mean || combine_ == MosaicOperator::Blend;
    const double nodata = *grid_.nodata[size_t(band)];
    // The count, not the value, decides whether a cell is covered, since a real cell may happen to
    // equal the nodata value.
    for (uint64_t k = 0; k < count; ++k) {
        if (counts[k] == 0) {
            storeCell(grid_.pixelType, nodata, cells + k * bytes);
            continue;
        }
        storeCell(grid_.pixelType, averaged ? values[k] / counts[k] : values[k], cells + k * bytes);
        setMaskBit(mask, k);
    }
    block.setHasMask(plane, true);
    return S_OK;
}

// Reads the whole band row by row into one vector, in strips that bound the size of the block.
// Uncovered cells come out as the band's nodata value, as the mask is not passed on. After a
// failure the vector holds the strips read until then.
HRESULT MosaicView::readBand(LONG band, std::vector<double>& cells)
{
    const LONG columns = LONG(grid_.columns);
    // As many whole rows as fit in the strip size, but at least one: 4096 columns give 256 rows,
    // and more than 1048576 columns give one.
    const LONG strip =
        LONG(std::clamp<int64_t>(kStripCells / std::max<int64_t>(grid_.columns, 1), 1, grid_.rows));
    cells.clear();
    cells.reserve(size_t(grid_.columns) * size_t(grid_.rows));
    const uint32_t bytes = pixelTypeBytes(grid_.pixelType);
    for (int64_t row = 0; row < grid_.rows; row += strip) {
        const LONG rows = LONG(std::min<int64_t>(strip, grid_.rows - row));
        auto block = com::make<PixelBlock>(columns, rows, std::vector<rstPixelType>{grid_.pixelType});
        if (HRESULT hr = read(band, row, 0, *block, 0); FAILED(hr))
            return hr;
        for (uint64_t k = 0; k < uint64_t(columns) * uint64_t(rows); ++k)
            cells.push_back(loadCell(grid_.pixelType, block->cells(0) + k * bytes));
    }
    return S_OK;
}

// Fetches the file cell of each link, with values[k] belonging to links[k] whatever the order of
// reading. The links must not be empty, as the window is started from the first one. Several links
// may name the same file cell, as happens when the grid is finer than the file.
HRESULT MosaicView::readLinkedCells(const RasterFile& file, const MosaicItem& item, LONG band,
                                    const std::vector<CellLink>& links, std::vector<double>& values) const
{
    values.assign(links.size(), 0);
    const auto refused = [&](const std::string& why) {
        return fail(E_FAIL,
                    u"The item " + item.path + u" of the mosaic dataset " + name_ + u" cannot be read: " +
                        utf16(why) + u".",
                    IRawPixels::iid);
    };
    // The file cells a set of links wants, read as one window when it is
    // small enough; each link's value taken from it.
    std::vector<double> window;
    std::string why;
    const auto readWindow = [&](const std::vector<size_t>& which) -> HRESULT {
        // The smallest rectangle of file cells that holds all the chosen links, both ends
        // included.
        LONG c0 = links[which[0]].column, r0 = links[which[0]].row, c1 = c0, r1 = r0;
        for (size_t k : which) {
            c0 = std::min(c0, links[k].column), c1 = std::max(c1, links[k].column);
            r0 = std::min(r0, links[k].row), r1 = std::max(r1, links[k].row);
        }
        const LONG width = c1 - c0 + 1;
        if (!file.read(band, c0, r0, width, r1 - r0 + 1, window, why))
            return refused(why);
        for (size_t k : which)
            values[k] = window[size_t(links[k].row - r0) * size_t(width) + size_t(links[k].column - c0)];
        return S_OK;
    };
    std::vector<size_t> all(links.size());
    for (size_t k = 0; k < all.size(); ++k)
        all[k] = k;
    const auto span = [&](const std::vector<size_t>& which) {
        LONG c0 = links[which[0]].column, r0 = links[which[0]].row, c1 = c0, r1 = r0;
        for (size_t k : which) {
            c0 = std::min(c0, links[k].column), c1 = std::max(c1, links[k].column);
            r0 = std::min(r0, links[k].row), r1 = std::max(r1, links[k].row);
        }
        return uint64_t(c1 - c0 + 1) * uint64_t(r1 - r0 + 1);
    };
    // A window is also accepted when it has no more cells than there are links, as it then costs
    // no more than the values asked for. For 256 by 256 links that each step 10 file cells, the
    // span is 2551 by 2551, or 6507601 cells, which is over the limit of 4194304 and goes on to
    // the row-wise reading.
    if (span(all) <= std::max<uint64_t>(kMostWindowCells, links.size()))
        return readWindow(all);
    // A window too large for the cells it serves: file row by file row, and
    // a row whose cells lie too far apart cell by cell.
    std::map<LONG, std::vector<size_t>> rows;
    // Grouping by row in a sorted map reads the file from top to bottom and leaves out rows that
    // no link wants.
    for (size_t k = 0; k < links.size(); ++k)
        rows[links[k].row].push_back(k);
    for (const auto& [row, which] : rows) {
        if (span(which) <= kMostWindowCells) {
            if (HRESULT hr = readWindow(which); FAILED(hr))
                return hr;
            continue;
        }
        for (size_t k : which)
            if (HRESULT hr = readWindow({k}); FAILED(hr))
                return hr;
    }
    return S_OK;
}

// Lays one item over the window: opens its file, links the cells, reads them and combines those
// that hold data. An item without the band or without cells in the window changes nothing and is
// no error.
HRESULT MosaicView::addItem(const MosaicItem& item, LONG band, int64_t row, int64_t column, LONG width,
                            LONG height, std::vector<double>& values, std::vector<uint32_t>& counts,
                            size_t& uncovered)
{
    const OpenFile* open = nullptr;
    if (HRESULT hr = this->open(item.path, open); FAILED(hr))
        return hr;
    const RasterFile& file = *open->file;
    // An item bound to one file band supplies it as the mosaic's band 0 and has nothing for the
    // others; an unbound item maps bands one to one. With fileBand 2, band 0 reads file band 2 and
    // band 1 is skipped.
    const LONG source = item.fileBand >= 0 ? (band == 0 ? item.fileBand : -1) : band;
    if (source < 0 || source >= file.info().bands)
        return S_OK;  // the item has no cells of that band
    std::vector<CellLink> links;
    mapWindow(*open, item, row, column, width, height, links);
    // Also keeps the precondition of readLinkedCells(), which needs at least one link.
    if (links.empty())
        return S_OK;
    std::vector<double> fileCells;
    if (HRESULT hr = readLinkedCells(file, item, source, links, fileCells); FAILED(hr))
        return hr;
    const std::optional<double> nodata = file.nodata(source);
    for (size_t k = 0; k < links.size(); ++k) {
        const CellLink& link = links[k];
        const double cell = fileCells[k];
        if (std::isnan(cell) || (nodata && cell == *nodata))
            continue;  // the item's own nodata shows what lies below
        // Tested before combineCell(), which raises the count, so each cell is taken off once
        // however many items cover it.
        if (counts[link.cell] == 0)
            --uncovered;
        combineCell(combine_, cell, values[link.cell], counts[link.cell]);
    }
    return S_OK;
}

// MosaicDataset's bands: the mosaic view's grid and cells.

HRESULT MosaicDataset::bandGrid(const RasterInfo*& grid)
{
    MosaicView* view = nullptr;
    if (HRESULT hr = mosaicView(view); FAILED(hr))
        return hr;
    grid = &view->grid();
    return S_OK;
}

HRESULT MosaicDataset::readCells(LONG band, int64_t row, int64_t column, PixelBlock& block, LONG plane)
{
    MosaicView* view = nullptr;
    if (HRESULT hr = mosaicView(view); FAILED(hr))
        return hr;
    return view->read(band, row, column, block, plane);
}

// Computed from the grid rather than the items' footprints, so it covers whole cells: items 100
// wide at cell size 30 give an extent 120 wide.
HRESULT MosaicDataset::extentEnvelope(IEnvelope** extent)
{
    AOE_CHECK_OUT(extent);
    *extent = nullptr;
    const RasterInfo* grid = nullptr;
    if (HRESULT hr = bandGrid(grid); FAILED(hr))
        return hr;
    const double right = grid->anchorX + double(grid->columns) * grid->cellX;
    const double bottom = grid->anchorY - double(grid->rows) * grid->cellY;
    return newEnvelope(grid->anchorX, bottom, right, grid->anchorY, extent);
}

const BandSource::Refusals& MosaicDataset::bandRefusals() const
{
    // Static, so the reference returned outlives the call.
    static constexpr Refusals kRefusals{
        "A mosaic dataset's cells are its items'; add rasters to change them.",
        "A band's size is its mosaic dataset's.", "A band's extent is its mosaic dataset's.",
        "A mosaic dataset's nodata value is its items'."};
    return kRefusals;
}

}  // namespace aoengine
