// Raster catalogs: a polygon feature class of raster items, each row the
// footprint, name and raster dataset of one item.  An item's cells are
// copied into a raster dataset of its own when it is added, with its own
// coordinate system; the item datasets belong to their catalog and are
// not listed beside it.
#pragma once

#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/raster.h"
#include "arcobjects/row.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>

namespace aoengine {

// The field of a catalog row that names its item's raster dataset.
inline constexpr std::u16string_view kCatalogRasterField = u"Raster";
// The property of an item dataset's record that names its catalog.
inline constexpr std::u16string_view kCatalogOwnerProperty = u"RasterCatalog";

bool isRasterCatalog(const DatasetRecord& record);

// The spatial reference of a coordinate system GDAL gave as WKT; null for
// a file without one.
HRESULT spatialReferenceFromWkt(const std::string& wkt, com::Ptr<ISpatialReference>& reference);
// The type a dataset shows: a feature class of raster items is a raster
// catalog.
esriDatasetType shownDatasetType(const DatasetRecord& record);

// The fields every class of raster footprints starts with (raster catalogs
// and the catalogs of mosaic datasets): the object ID and the polygon
// footprint in `reference`.
DatasetRecord footprintLayout(ISpatialReference* reference);

// Creates the catalog's feature class (footprints in `reference`).
HRESULT createRasterCatalog(Workspace& workspace, BSTR name, ISpatialReference* reference, BSTR configKeyword,
                            IUnknown** catalog);
// Copies the raster file into a new item dataset and adds its row.
HRESULT addRasterCatalogItem(Workspace& workspace, BSTR catalog, BSTR path, LONG* oid);

// A row of a raster catalog as an item: the raster dataset it names.
class RasterCatalogItem : public com::Object<RasterCatalogItem, IRasterCatalogItem, ISupportErrorInfo> {
public:
    RasterCatalogItem(com::Ptr<IRowBuffer> row, Workspace& workspace);
    HRESULT get_RasterDataset(IRasterDataset** dataset) override;

private:
    com::Ptr<IRowBuffer> row_;
    Workspace& workspace_;
    com::Ptr<IWorkspace> workspaceRef_;
};

}  // namespace aoengine
