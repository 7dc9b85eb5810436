#include "arcobjects/engine/gridindex.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/sqldialect.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <utility>

namespace aoengine {

namespace {

constexpr int64_t kOffset = int64_t(1) << 29;
constexpr int64_t kRange = int64_t(1) << 30;
// Shapes too large for every level, or outside the cells' range, go here;
// every search reads this cell.
constexpr int64_t kOverflowCell = -1;
constexpr int64_t kMostCellsPerShape = 4;
constexpr int64_t kMostCellsOnTopLevel = 64;
constexpr int64_t kMostColumnsScanned = 256;

int64_t cellKey(int64_t level, int64_t ix, int64_t iy)
{
    return (level << 61) | ((ix + kOffset) << 30) | (iy + kOffset);
}

// The floor of a value in the cells' range, which is checked first: the
// floor of a value is at least -kOffset exactly when the value is, and below
// kOffset exactly when the value is.
int64_t cellFloor(double value)
{
    const auto whole = static_cast<int64_t>(value);
    return static_cast<double>(whole) > value ? whole - 1 : whole;
}

bool cellRange(double low, double high, double size, int64_t& first, int64_t& last)
{
    const double a = low / size, b = high / size;
    if (!(a >= -static_cast<double>(kOffset)) || !(b < static_cast<double>(kOffset)))
        return false;
    first = cellFloor(a);
    last = cellFloor(b);
    return true;
}

using Entry = std::pair<int64_t, int64_t>;
constexpr int kDigitBits = 8;
constexpr size_t kDigits = 64 / kDigitBits;
constexpr size_t kDigitValues = size_t(1) << kDigitBits;

// A cell key as an unsigned number of the same order: the overflow cell,
// negative, comes first.
uint64_t orderedKey(int64_t cell)
{
    return static_cast<uint64_t>(cell) ^ (uint64_t(1) << 63);
}

// Sorts entries made in ascending object ID order by cell, keeping that
// order among the entries of one cell: a sort by the whole pair then.  Only
// the digits in which keys differ are counted, in one pass, and sorted by,
// from the lowest, each keeping the order of the one before: the cells of
// a class are near one another, and their keys share their high digits.
void sortByCell(std::vector<Entry>& entries)
{
    uint64_t anySet = 0, allSet = ~uint64_t(0);
    for (const Entry& entry : entries) {
        const uint64_t key = orderedKey(entry.first);
        anySet |= key;
        allSet &= key;
    }
    std::array<size_t, kDigits> varying{};  // the digits that differ, lowest first
    size_t varyingCount = 0;
    for (size_t digit = 0; digit < kDigits; ++digit)
        if (((anySet ^ allSet) >> (digit * kDigitBits)) & (kDigitValues - 1))
            varying[varyingCount++] = digit;
    if (varyingCount == 0)
        return;
    std::vector<std::array<size_t, kDigitValues>> counts(varyingCount);
    for (auto& count : counts)
        count.fill(0);
    for (const Entry& entry : entries) {
        const uint64_t key = orderedKey(entry.first);
        for (size_t i = 0; i < varyingCount; ++i)
            ++counts[i][(key >> (varying[i] * kDigitBits)) & (kDigitValues - 1)];
    }
    std::vector<Entry> sorted(entries.size());
    for (size_t i = 0; i < varyingCount; ++i) {
        const size_t digit = varying[i];
        auto& count = counts[i];
        size_t start = 0;
        for (size_t& c : count)
            start += std::exchange(c, start);
        for (const Entry& entry : entries)
            sorted[count[(orderedKey(entry.first) >> (digit * kDigitBits)) & (kDigitValues - 1)]++] = entry;
        entries.swap(sorted);
    }
}

}  // namespace

bool Envelope::valid() const
{
    return std::isfinite(xmin) && std::isfinite(ymin) && std::isfinite(xmax) && std::isfinite(ymax) &&
           xmin <= xmax && ymin <= ymax;
}

Envelope Envelope::none()
{
    return {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
}

void Envelope::include(const Envelope& other)
{
    xmin = std::min(xmin, other.xmin);
    ymin = std::min(ymin, other.ymin);
    xmax = std::max(xmax, other.xmax);
    ymax = std::max(ymax, other.ymax);
}

bool envelopeOfShape(const uint8_t* data, size_t size, Envelope& out)
{
    if (!data || !size)
        return false;
    if (FAILED(shapeEnvelope(data, size, out.xmin, out.ymin, out.xmax, out.ymax)))
        return false;
    return out.valid();
}

std::vector<double> GridIndex::levels(const DatasetRecord& record)
{
    std::vector<double> sizes;
    int shape = record.shapeIndex();
    if (shape < 0 || !record.fields[static_cast<size_t>(shape)].geometry)
        return sizes;
    for (double size : record.fields[static_cast<size_t>(shape)].geometry->gridSizes) {
        if (!(size > 0.0) || !std::isfinite(size))
            break;
        if (!sizes.empty() && size <= sizes.back())
            break;
        sizes.push_back(size);
        if (sizes.size() == 3)
            break;
    }
    return sizes;
}

double GridIndex::defaultSize(const Envelope& extent, int64_t count)
{
    double area = (extent.xmax - extent.xmin) * (extent.ymax - extent.ymin);
    if (count <= 0 || !(area > 0.0) || !std::isfinite(area))
        return 1000.0;
    double size = std::sqrt(area / static_cast<double>(count));
    return size > 0.0 && std::isfinite(size) ? size : 1000.0;
}

int64_t GridIndex::pointCell(const std::vector<double>& levels, double x, double y)
{
    // One cell on the finest level whose cells' range holds the point.
    for (size_t level = 0; level < levels.size(); ++level) {
        int64_t ix, iy;
        if (cellRange(x, x, levels[level], ix, ix) && cellRange(y, y, levels[level], iy, iy))
            return cellKey(static_cast<int64_t>(level), ix, iy);
    }
    return kOverflowCell;
}

void GridIndex::cellsFor(const std::vector<double>& levels, const Envelope& envelope,
                         std::vector<int64_t>& keys)
{
    keys.clear();
    for (size_t level = 0; level < levels.size(); ++level) {
        int64_t x0, x1, y0, y1;
        if (!cellRange(envelope.xmin, envelope.xmax, levels[level], x0, x1) ||
            !cellRange(envelope.ymin, envelope.ymax, levels[level], y0, y1))
            continue;
        int64_t count = (x1 - x0 + 1) * (y1 - y0 + 1);
        bool last = level + 1 == levels.size();
        if (count <= kMostCellsPerShape || (last && count <= kMostCellsOnTopLevel)) {
            for (int64_t x = x0; x <= x1; ++x)
                for (int64_t y = y0; y <= y1; ++y)
                    keys.push_back(cellKey(static_cast<int64_t>(level), x, y));
            return;
        }
    }
    keys.push_back(kOverflowCell);
}

HRESULT GridIndex::createTable()
{
    return store_.exec("CREATE TABLE IF NOT EXISTS " + record_.indexTable() +
                       "(cell INTEGER NOT NULL, oid INTEGER NOT NULL, PRIMARY KEY(cell, oid)) WITHOUT ROWID");
}

HRESULT GridIndex::add(int64_t oid, const Envelope& envelope)
{
    return writeCells("INSERT OR IGNORE INTO " + record_.indexTable() + "(cell, oid) VALUES(?, ?)", oid,
                      envelope);
}

HRESULT GridIndex::remove(int64_t oid, const Envelope& envelope)
{
    return writeCells("DELETE FROM " + record_.indexTable() + " WHERE cell = ? AND oid = ?", oid, envelope);
}

// Runs sql, which binds a cell key and an object ID, once for each cell the
// envelope is entered under.
HRESULT GridIndex::writeCells(const std::string& sql, int64_t oid, const Envelope& envelope)
{
    std::vector<int64_t> keys;
    cellsFor(levels(record_), envelope, keys);
    Statement statement;
    if (HRESULT hr = store_.cached(sql, statement); FAILED(hr))
        return hr;
    for (int64_t key : keys) {
        statement.bindInt(1, key);
        statement.bindInt(2, oid);
        StepResult result = statement.step();
        if (result != StepResult::Done) {
            HRESULT hr = statement.failure("The spatial index cannot be written");
            statement.reset();
            return hr;
        }
        statement.reset();
    }
    return S_OK;
}

HRESULT GridIndex::drop()
{
    if (HRESULT hr = store_.exec("DROP TABLE IF EXISTS " + record_.indexTable()); FAILED(hr))
        return hr;
    record_.gridState = DatasetRecord::GridState::None;
    return store_.catalog().save(record_);
}

HRESULT GridIndex::invalidate()
{
    if (record_.gridState != DatasetRecord::GridState::Current)
        return S_OK;
    record_.gridState = DatasetRecord::GridState::Stale;
    return store_.catalog().save(record_);
}

// The object ID and envelope of every shape of the class, in no set order:
// what a load kept of the shapes it added where it kept each, else read from
// the table.
template <class Visit>
HRESULT GridIndex::eachShape(Visit visit)
{
    if (record_.loadedShapes && record_.loadedShapes->keepsEach()) {
        record_.loadedShapes->forEach(visit);
        return S_OK;
    }
    int shape = record_.shapeIndex();
    std::string shapeColumn = quoteIdentifier(record_.fields[static_cast<size_t>(shape)].name);
    std::string oidColumn = quoteIdentifier(record_.fields[static_cast<size_t>(record_.oidIndex())].name);
    Statement scan;
    if (HRESULT hr =
            store_.prepare("SELECT " + oidColumn + ", " + shapeColumn + " FROM " +
                               quoteIdentifier(record_.sqlTable()) + " WHERE " + shapeColumn + " IS NOT NULL",
                           scan);
        FAILED(hr))
        return hr;
    StepResult rc;
    while ((rc = scan.step()) == StepResult::Row) {
        Envelope envelope;
        std::span<const uint8_t> shapeBytes = scan.columnBlob(1);
        if (envelopeOfShape(shapeBytes.data(), shapeBytes.size(), envelope))
            visit(scan.columnInt(0), envelope);
    }
    return rc == StepResult::Done ? S_OK : scan.failure("The shapes cannot be read for the spatial index");
}

void GridIndex::addEntries(const std::vector<double>& levels, int64_t oid, const Envelope& envelope,
                           std::vector<int64_t>& keys, std::vector<std::pair<int64_t, int64_t>>& entries)
{
    // A point, the most shapes of the classes with most shapes, has a cell
    // of its own.
    if (envelope.xmin == envelope.xmax && envelope.ymin == envelope.ymax) {
        entries.emplace_back(pointCell(levels, envelope.xmin, envelope.ymin), oid);
        return;
    }
    cellsFor(levels, envelope, keys);
    for (int64_t key : keys)
        entries.emplace_back(key, oid);
}

HRESULT GridIndex::rebuild()
{
    int shape = record_.shapeIndex();
    if (shape < 0)
        return S_OK;
    // With grid sizes given, each shape's cells are had as it is met; else
    // the sizes come from the extent of them all, known only at the end.
    std::vector<double> grid = levels(record_);
    const bool sized = !grid.empty();
    std::vector<std::pair<int64_t, Envelope>> shapes;
    std::vector<std::pair<int64_t, int64_t>> entries;
    if (record_.loadedShapes && record_.loadedShapes->keepsEach()) {
        if (sized)
            entries.reserve(record_.loadedShapes->count());
        else
            shapes.reserve(record_.loadedShapes->count());
    }
    std::vector<int64_t> keys;
    Envelope extent = Envelope::none();
    int64_t count = 0;
    // Whether the shapes come in ascending object ID order, as they are
    // stored and loaded: their entries then need sorting by cell only.
    bool ascending = true;
    int64_t lastOid = INT64_MIN;
    HRESULT read = eachShape([&](int64_t oid, const Envelope& envelope) {
        ++count;
        ascending = ascending && oid > lastOid;
        lastOid = oid;
        if (sized) {
            addEntries(grid, oid, envelope, keys, entries);
            return;
        }
        extent.include(envelope);
        shapes.emplace_back(oid, envelope);
    });
    if (FAILED(read))
        return read;

    auto& geometry = record_.fields[static_cast<size_t>(shape)].geometry;
    if (!sized) {
        if (geometry)
            geometry->gridSizes = {defaultSize(extent, count)};
        grid = levels(record_);
        entries.reserve(shapes.size());
        for (const auto& [oid, envelope] : shapes)
            addEntries(grid, oid, envelope, keys, entries);
    }
    if (ascending)
        sortByCell(entries);  // no shape has a cell twice: the pairs are unique
    else {
        std::sort(entries.begin(), entries.end());
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    }

    if (HRESULT hr = store_.exec("DROP TABLE IF EXISTS " + record_.indexTable()); FAILED(hr))
        return hr;
    if (HRESULT hr = createTable(); FAILED(hr))
        return hr;
    if (HRESULT hr = insertEntries(entries); FAILED(hr))
        return hr;
    record_.gridState = DatasetRecord::GridState::Current;
    return store_.catalog().save(record_);
}

HRESULT GridIndex::insertEntries(const std::vector<std::pair<int64_t, int64_t>>& entries)
{
    return store_.insertPairs(record_.indexTable() + "(cell, oid)", entries,
                              "The spatial index cannot be written");
}

HRESULT GridIndex::candidates(const Envelope& query, std::vector<int64_t>& oids)
{
    oids.clear();
    std::vector<double> grid = levels(record_);
    Statement range;
    if (HRESULT hr = store_.cached(
            "SELECT cell, oid FROM " + record_.indexTable() + " WHERE cell BETWEEN ? AND ?", range);
        FAILED(hr))
        return hr;
    auto scan = [&](int64_t low, int64_t high, int64_t yLow, int64_t yHigh) -> HRESULT {
        range.bindInt(1, low);
        range.bindInt(2, high);
        StepResult rc;
        while ((rc = range.step()) == StepResult::Row) {
            int64_t key = range.columnInt(0);
            int64_t iy = (key & (kRange - 1)) - kOffset;
            if (key < 0 || (iy >= yLow && iy <= yHigh))
                oids.push_back(range.columnInt(1));
        }
        HRESULT hr = rc == StepResult::Done ? S_OK : range.failure("The spatial index cannot be read");
        range.reset();
        return hr;
    };
    if (HRESULT hr = scan(kOverflowCell, kOverflowCell, 0, 0); FAILED(hr))
        return hr;
    for (size_t level = 0; level < grid.size(); ++level) {
        double size = grid[level];
        auto clampCell = [&](double v) {
            double c = std::floor(v / size);
            c = std::max(c, -static_cast<double>(kOffset));
            c = std::min(c, static_cast<double>(kOffset - 1));
            return static_cast<int64_t>(c);
        };
        int64_t x0 = clampCell(query.xmin), x1 = clampCell(query.xmax);
        int64_t y0 = clampCell(query.ymin), y1 = clampCell(query.ymax);
        auto lv = static_cast<int64_t>(level);
        if (x1 - x0 + 1 > kMostColumnsScanned) {
            if (HRESULT hr = scan(cellKey(lv, x0, y0), cellKey(lv, x1, y1), y0, y1); FAILED(hr))
                return hr;
            continue;
        }
        for (int64_t x = x0; x <= x1; ++x)
            if (HRESULT hr = scan(cellKey(lv, x, y0), cellKey(lv, x, y1), y0, y1); FAILED(hr))
                return hr;
    }
    std::sort(oids.begin(), oids.end());
    oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
    return S_OK;
}

}  // namespace aoengine
