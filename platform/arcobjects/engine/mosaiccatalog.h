// The catalog of a mosaic dataset: a polygon feature class with one row per
// item (its footprint, name, raster path, cell size and the cell size range
// it shows in), and a second class holding the boundary of the items.  The
// mosaic dataset's operations work on these rows.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/mosaicparameters.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/geometry.h"
#include "arcobjects/mosaicoperations.h"
#include "arcobjects/raster.h"
#include "arcobjects/row.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace aoengine {

// Item categories: a raster that was added, an overview the dataset made.
inline constexpr LONG kPrimaryItem = 1;
inline constexpr LONG kOverviewItem = 2;

// One row of the catalog as the mosaic reads it.
struct MosaicItem {
    LONG id = 0;
    LONG category = kPrimaryItem;
    std::u16string path;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;          // the footprint's envelope
    double cellSize = 0, minimumCell = 0, maximumCell = 0;  // LowPS, MinPS, MaxPS
    // The file band an item of one band shows (its tag "Band <n>"), or -1
    // for an item of all the file's bands.
    LONG fileBand = -1;
    std::optional<double> orderValue;  // of the field the rule orders by
};

// The raster of a row of a mosaic dataset's catalog: the file it names,
// or the one band of it the row shows.
HRESULT mosaicItemRaster(IRowBuffer* row, com::Ptr<IWorkspace> workspace, IRasterDataset** dataset);

// A polygon of one ring (closed, clockwise).
HRESULT makePolygon(const std::vector<WKSPoint>& ring, IGeometry** out);

// An integer a mosaic dataset's record keeps (0 when it keeps none).
int32_t recordNumber(const DatasetRecord& record, std::u16string_view name);

// The names of the classes mosaic datasets keep their items and boundaries
// in, and of the raster datasets of raster catalog items: they belong to
// their mosaic dataset or catalog and are not listed beside it.
std::set<std::u16string> mosaicOwnedClasses(const Catalog& catalog);

class MosaicCatalog {
public:
    MosaicCatalog(Workspace& workspace, DatasetRecord& mosaic) : workspace_(workspace), mosaic_(mosaic) {}

    // Creates the item and boundary classes of a new mosaic dataset and
    // notes their names in its record (the caller stores the record).
    static HRESULT create(Workspace& workspace, DatasetRecord& mosaic, ISpatialReference* reference);

    HRESULT catalog(IFeatureClass** out) const;
    HRESULT addRasters(IAddRastersParameters* parameters);
    HRESULT calculateCellSizeRanges();
    HRESULT buildBoundary(bool append);
    HRESULT defineOverviews(DefineOverviewsParameters& parameters);
    HRESULT generateOverviews(const GenerateOverviewsParameters& parameters);
    HRESULT select(ISelectionParameters* parameters, ICursor** cursor);
    // The boundary polygon, or null before one was built.
    HRESULT boundary(IGeometry** out) const;
    // The envelope of the added items (empty without items).
    HRESULT extent(IEnvelope** out) const;
    // Every item, with the values of `orderField` (none when empty).
    HRESULT items(const std::u16string& orderField, std::vector<MosaicItem>& out) const;
    // Whether the catalog has a field of that name.
    bool hasField(std::u16string_view name) const;
    // Drops both classes.
    HRESULT drop();

private:
    HRESULT openClass(std::u16string_view property, IFeatureClass** out) const;
    HRESULT addItems(const RasterType& type, std::vector<ItemSource>& sources, LONG duplicates, bool& added);
    // What a new catalog row holds beside its footprint and path.
    struct ItemValues {
        std::u16string name;
        std::u16string tag;
        LONG category = kPrimaryItem;
        // LowPS, HighPS, MinPS, MaxPS; all the cell size when not given.
        double low = 0, high = 0, minimum = 0, maximum = 0;
    };
    HRESULT insertItem(IFeatureClass* items, const ItemSource& source, ItemValues values);
    // The raster's outline in the mosaic's coordinate system, and its cell
    // size there.
    HRESULT footprint(const ItemSource& source, IGeometry** out, double& cell) const;
    // Writes the image of an overview row from the items below it.
    HRESULT renderOverview(IRow* overview, const std::string& image) const;
    // The folder of the overview images.
    std::u16string overviewFolder() const;

    Workspace& workspace_;
    DatasetRecord& mosaic_;
};

}  // namespace aoengine
