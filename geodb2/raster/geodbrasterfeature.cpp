// GeodbRasterFeature: the class, and reading a raster into a host raster.
#include "raster/geodbrasterfeature.h"

#include "raster/geodbrasterdataset.h"
#include "raster/geodbrasterpopulator.h"
#include "coercion/interleavedbandcachepopulator.h"
#include "raster/rastercom.h"

#include "coercion/cellmodel.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbpathfunctions.h"
#include "core/geodbtypevisitor.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/superstring.h"

#include "arcobjects/dataset.h"
#include "arcobjects/geometry.h"
#include "arcobjects/raster.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "orx/iorxfeature.h"
#include "orx/iorxpalette.h"
#include "orx/iorxraster.h"
#include "orx/iorxrasterband.h"
#include "orx/iorxrastertools.h"
#include "orx/orxutil.h"

#include <cstring>
#include <fstream>

using namespace georaster;
using wyn::ex::UString;

namespace {

// Esri pixel types named in messages.
constexpr int32_t kFirstComplexPixelType = PT_COMPLEX;
// retrieveBandProperties tests these two as an inclusive range, so a pixel type lying between them
// in the engine's enumeration is also reported as COMPLEX rather than UNKNOWN.
constexpr int32_t kLastComplexPixelType = PT_CLONG;
// The interpretation code of a band the host could not make.
constexpr ORX_Interpretation kNoInterpretation = static_cast<ORX_Interpretation>(-1);

// The VARIANT type a band's nodata value must come in; VT_EMPTY for the
// interpretations that take no nodata value.
VARTYPE nodataVarType(ORX_Interpretation interpretation)
{
    using enum ORX_Interpretation;
    // retrieveNodataValue compares this type for equality and converts nothing, so a UINT16 band
    // takes a VT_UI2 value and passes over the same number held as VT_I4. The colour channels
    // share the entry of the plain type of their width. Each entry must be as wide as the band's
    // cell, because the cell's bytes are copied straight out of the VARIANT.
    switch (interpretation) {
    case REAL64: return VT_R8;
    case REAL32: return VT_R4;
    case UINT32: return VT_UI4;
    case INT32: return VT_I4;
    case UINT16:
    case RED16:
    case GREEN16:
    case BLUE16: return VT_UI2;
    case INT16: return VT_I2;
    case UINT8:
    case RED8:
    case GREEN8:
    case BLUE8: return VT_UI1;
    case INT8: return VT_I1;
    default: return VT_EMPTY;
    }
}

}  // namespace

// For reading. The table name comes from the reader settings; without settings it is empty. It
// serves as the feature type, as the fallback for orx_basename and as the name in log messages.
GeodbRasterFeature::GeodbRasterFeature(IORXLogFile* log, GeodbReaderSettings* settings)
    : GeodbSpatialFeature(log, settings), writeLog_(log),
      name_(settings ? settings->currentTableName : ORXObsoleteStringImp())
{
}

// For writing. Here the name is taken from the table description, and the dataset itself arrives
// later through bindForWriting.
GeodbRasterFeature::GeodbRasterFeature(IORXLogFile* log, TableDescription description,
                                       GeodbWriterSettings* settings, int32_t datasetKind)
    : GeodbSpatialFeature(log, description, datasetKind, settings), writeLog_(log), name_(description.name)
{
}

GeodbRasterFeature::~GeodbRasterFeature() = default;

// Stores the target and its storage definition without calling the engine. The definition is
// supplied by the caller here, whereas on the reading side attachRasterDataset asks the engine for
// it.
uint32_t GeodbRasterFeature::bindForWriting(com::Ptr<IRasterDataset> dataset,
                                            com::Ptr<IRasterStorageDef> storage, bool freshlyDefined)
{
    rasterDataset_ = std::move(dataset);
    storageDefinition_ = std::move(storage);
    freshlyDefined_ = freshlyDefined;
    return 0;
}

uint32_t GeodbRasterFeature::finishRead()
{
    done_ = 1;
    return 0;
}

// Makes the dataset the one that later reads use and fetches its storage definition. This has to
// succeed before readFeature: retrieveBandProperties takes the tile size from the definition and
// readStorageAttributes its compression and pyramid values, and both throw when it is missing.
uint32_t GeodbRasterFeature::attachRasterDataset(com::Ptr<IRasterDataset> dataset)
{
    rasterDataset_ = std::move(dataset);
    com::Ptr<IRasterStorageDefReader> reader =
        createRunningObject<IRasterStorageDefReader>(CLSID_RasterStorageDefReader);
    if (!reader)
        throw com::ComError(E_POINTER);
    (void)reader->putref_RasterDataset(rasterDataset_);  // a failure shows as no storage definition below
    // Dropped before the query, so that a failed one cannot leave the definition of a previously
    // attached dataset paired with the new one.
    storageDefinition_.Release();
    // A raster the engine cannot describe (a mosaic whose items cannot be
    // read) says why.
    if (HRESULT hr = reader->get_StorageDef(&storageDefinition_); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRasterNotReadable, name_.str(), resultText(hr),
                                  getComErrorText(reader, IRasterStorageDefReader::iid));
    // The call can succeed and still hand back nothing, which counts as a failure because reading
    // bands depends on the definition.
    if (!storageDefinition_)
        return reportNullPointer(log_);
    return 0;
}

// Binds the feature to one row of a raster catalog. The row's object ID is looked up again through
// the table's IFeatureClass interface, the resulting item yields its own raster dataset, and that
// dataset is attached exactly as a standalone one would be.
uint32_t GeodbRasterFeature::setRowAndTable(com::Ptr<IRow> row, com::Ptr<ITable> table)
{
    if (GeodbSpatialFeature::setRowAndTable(row, table))
        return 1;
    const com::Ptr<IFeatureClass> catalog(table);
    if (!catalog)
        return reportNullPointer(log_);
    int32_t oid = 0;
    if (!getOID(oid))
        return 0;
    com::Ptr<IFeature> item;
    if (HRESULT hr = catalog->GetFeature(oid, &item); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IFeatureClass::GetFeature", hr);
        return 1;
    }
    const com::Ptr<IRasterCatalogItem> catalogItem(item);
    if (!catalogItem)
        return reportNullPointer(log_);
    com::Ptr<IRasterDataset> itemDataset;
    if (HRESULT hr = catalogItem->get_RasterDataset(&itemDataset); FAILED(hr)) {
        // The engine's reason names the item (a raster file that is gone,
        // say); the located error alone does not.
        const std::string why = getComErrorText(catalogItem, IRasterCatalogItem::iid);
        // The reason was collected into a string beforehand, so the logging calls made here cannot
        // disturb the error text they are meant to report.
        GEODB_LOG_COM_ERROR(log_, "IRasterCatalogItem::get_RasterDataset", hr);
        logNumberedMessage(log_, kORXError, kRasterNotReadable, name_.str(), resultText(hr), why);
        return 1;
    }
    {
        // This object serves just to work out the coordinate system name and is gone at the end of
        // the block. The cells are read from itemDataset itself, attached below.
        GeodbRasterDataset temporary(name_, log_, readerSettings_);
        // An item whose dataset cannot be opened is read without a
        // coordinate system; its messages tell why.
        if (temporary.initializeForReading(com::Ptr<IDataset>(itemDataset)) == 0)
            coordSysName_ = temporary.coordSysName();
    }
    // From here on readAttributes also reads the row's columns, and readFeature sets the
    // coordinate system and looks for a Name attribute. For a standalone dataset the flag stays
    // unset and those steps are skipped.
    catalogItem_ = true;
    return attachRasterDataset(itemDataset);
}

// A catalog item has a row whose columns become attributes; a standalone raster has none, so the
// base class is not asked. In both cases the first band's attribute table is kept in
// attributeTable_.
uint32_t GeodbRasterFeature::readAttributes(IORXFeature& feature)
{
    if (catalogItem_ && GeodbSpatialFeature::readAttributes(feature))
        return 1;
    return readFirstBandTable(rasterDataset_, log_, "GeodbRasterFeature::readAttributes", attributeTable_);
}

// Success with a null table means that the first band has no attribute table. A dataset without a
// band collection throws, while a missing first band is logged under the caller's name and returns
// 1.
uint32_t readFirstBandTable(com::Ptr<IRasterDataset> dataset, IORXLogFile* log, const char* caller,
                            com::Ptr<ITable>& table)
{
    const com::Ptr<IRasterBandCollection> bands(dataset);
    if (!bands)
        throw com::ComError(E_POINTER);
    com::Ptr<IRasterBand> first;
    if (FAILED(bands->Item(0, &first)) || !first) {
        logNumberedMessage(log, kORXError, kUnsuitableObject, caller);
        return 1;
    }
    // Cleared first, since the result of the next call is ignored: a table left over from an
    // earlier raster would otherwise pass for this band's.
    table.Release();
    (void)first->get_AttributeTable(&table);  // a band without a table answers null
    return 0;
}

// Builds the whole feature: attributes first, then the raster geometry, then the storage
// attributes, coordinate system and base name. The attributes have to come first because the base
// name of a catalog item is looked up among them at the end.
uint32_t GeodbRasterFeature::readFeature(IORXFeature& feature)
{
    if (readAttributes(feature))
        return 1;
    IORXGeometry* geometry = nullptr;
    GeodbNameValueList pairs;
    if (readGeometry(geometry, pairs))
        return 1;
    // The visitor starts with the undefined keyword and is sent through the geometry to find its
    // type. If it still holds that keyword afterwards, geodb_type says so, and the storage
    // attributes and the feature type are not set.
    GeodbTypeVisitor visitor(GeodbTypeVisitor::kUndefined);
    if (geometry->acceptGeometryVisitorConst(visitor)) {
        // The feature has not been given the geometry yet, so it must be destroyed here; after
        // setGeometry this method no longer frees it.
        geometry->destroy();
        return 1;
    }
    feature.setGeometry(geometry);
    feature.setAttribute("geodb_type", visitor.getKeyword().c_str());
    if (visitor.getKeyword() != GeodbTypeVisitor::kUndefined) {
        if (readStorageAttributes(feature))
            return 1;
        feature.setFeatureType(name_.data());
    }
    if (catalogItem_)
        feature.setCoordSys(coordSysName_.data());
    ORXObsoleteStringImp basename;
    // A catalog holds many rasters under one table name, so an item goes by its own Name value
    // when it has one. The table name is the fallback, and the regular choice for a standalone
    // raster.
    if (catalogItem_ && feature.getAttribute("Name", basename))
        feature.setAttributeFromString("orx_basename", basename);
    else
        feature.setAttribute("orx_basename", name_.data());
    return 0;
}

// Turns the storage definition into four geodb_raster_ attributes. The results of the four queries
// are ignored, so a value the engine refuses is written as the default set here: nearest
// neighbour, uncompressed, quality 0 or level 0.
uint32_t GeodbRasterFeature::readStorageAttributes(IORXFeature& feature)
{
    if (!storageDefinition_)
        throw com::ComError(E_POINTER);
    // The storage definition answers what it holds; a value it cannot give
    // stays at its default.
    rstResamplingTypes resample = RSP_NearestNeighbor;
    LONG quality = 0, level = 0;
    esriRasterCompressionType compression = esriRasterCompressionUncompressed;
    (void)storageDefinition_->get_PyramidResampleType(&resample);
    (void)storageDefinition_->get_CompressionQuality(&quality);
    (void)storageDefinition_->get_CompressionType(&compression);
    (void)storageDefinition_->get_PyramidLevel(&level);
    feature.setAttribute("geodb_raster_pyramid_resample_type", pyramidResampleKeyword(resample).c_str());
    feature.setAttributeInt("geodb_raster_compression_quality", quality);
    feature.setAttribute("geodb_raster_compression_type", rasterCompressionKeyword(compression).c_str());
    feature.setAttributeInt("geodb_raster_pyramid_level", level);
    return 0;
}

// Creates the host raster, still without bands, from the size and extent of the properties passed
// in. The caller owns the result and must destroy it if a later step fails.
uint32_t GeodbRasterFeature::makeRasterProperties(com::Ptr<IRasterProps> properties, IORXRasterTools& factory,
                                                  IORXRaster*& raster)
{
    if (!properties)
        throw com::ComError(E_POINTER);
    LONG columns = 0, rows = 0;
    com::check(properties->get_Width(&columns));
    com::check(properties->get_Height(&rows));
    com::Ptr<IEnvelope> extent;
    com::check(properties->get_Extent(&extent));
    if (!extent)
        throw com::ComError(E_POINTER);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    com::check(extent->get_XMin(&xMin));
    com::check(extent->get_YMin(&yMin));
    com::check(extent->get_XMax(&xMax));
    com::check(extent->get_YMax(&yMax));
    // An empty raster has no cell size; it keeps a unit one.
    const double cellX = columns > 0 ? (xMax - xMin) / columns : 1.0;
    // For example, 50 rows over an extent from y 100 to y 200 give a cell height of 2.0. The test
    // on the count also keeps a raster without rows from dividing by zero.
    const double cellY = rows > 0 ? (yMax - yMin) / rows : 1.0;
    // The origin passed is xMin and yMax, the upper left corner of the extent. The engine's counts
    // are signed, so they are held at zero or above before the cast; a count of -1 would otherwise
    // become 4294967295.
    raster = factory.createRaster(factory.createRasterProperties(uint32_t(std::max<LONG>(rows, 0)),
                                                                 uint32_t(std::max<LONG>(columns, 0)), cellX,
                                                                 cellY, 0.5, 0.5, xMin, yMax, 0, 0));
    if (!raster)
        return reportNullPointer(log_);
    return 0;
}

// Produces the host raster with its bands and palettes. On entry geometry must be null or a
// geometry that may be destroyed, because whatever it holds is destroyed first. It is set again
// only after everything has succeeded, so a failure leaves it null.
uint32_t GeodbRasterFeature::readGeometry(IORXGeometry*& geometry, GeodbNameValueList&)
{
    if (geometry) {
        geometry->destroy();
        geometry = nullptr;
    }
    IORXRasterTools* factory = nullptr;
    if (const uint32_t status = getRasterTools(log_, name_.str(), factory))
        return status;
    const com::Ptr<IRasterBandCollection> bands(rasterDataset_);
    if (!bands)
        throw com::ComError(E_POINTER);
    com::Ptr<IRasterBand> first;
    if (HRESULT hr = bands->Item(0, &first); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRasterNotReadable, name_.str(), resultText(hr),
                                  getComErrorText(bands, IRasterBandCollection::iid));
    // The first band alone supplies the width, height and extent of the whole raster.
    const com::Ptr<IRasterProps> properties(first);
    if (!first || !properties)
        return reportNullPointer(log_);
    IORXRaster* raster = nullptr;
    if (makeRasterProperties(properties, *factory, raster))
        return 1;
    if (addBands(*raster, *factory)) {
        // The raster has not been handed to the caller yet, so a failure in its bands or palettes
        // has to destroy it here.
        factory->destroyRaster(raster);
        return 1;
    }
    geometry = raster;
    return 0;
}

// Describes each engine band as a host band, then gives the raster a populator that supplies the
// cells, and finally adds palettes. Nodata is carried in one of two ways: as a value for each
// band, or, in single alpha mode, as one extra band after all the others.
uint32_t GeodbRasterFeature::addBands(IORXRaster& raster, IORXRasterTools& factory)
{
    // The mode needs the reader setting and a dataset that does not offer IUnmanagedRasterDataset.
    // A dataset that offers it gets separate nodata values even when the setting asks for an alpha
    // band.
    const bool singleAlpha = readerSettings_ && readerSettings_->nodataHandling == kNodataSingleAlphaBand &&
                             !com::Ptr<IUnmanagedRasterDataset>(rasterDataset_);
    const com::Ptr<IRasterBandCollection> bands(rasterDataset_);
    LONG count = 0;
    com::check(bands->get_Count(&count));
    std::vector<IORXRasterBandProperties*> hostBands;
    std::vector<IORXTile*> nodataValues;
    std::vector<ORX_Interpretation> interpretations;
    // Cleared by the first band whose channel cell type is not UINT16, and used solely to choose
    // the width of the alpha band.
    bool all16 = true;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IRasterBand> band;
        com::check(bands->Item(i, &band));
        IORXRasterBandProperties* hostBand = nullptr;
        const uint32_t status = retrieveBandProperties(band, uint32_t(i), uint32_t(count), hostBand, factory);
        // Stored before the status is examined, since a failed call may still have produced a
        // band; destroyBandLists then receives it along with the earlier ones.
        hostBands.push_back(hostBand);
        IORXTile* nodata = nullptr;
        uint32_t nodataStatus = 0;
        if (!status) {
            interpretations.push_back(hostBand->getInterpretation());
            if (singleAlpha)
                all16 = all16 && coercion::channelCellType(hostBand->getInterpretation()) ==
                                     ORX_Interpretation::UINT16;
            else
                nodataStatus = retrieveNodataValue(band, *hostBand, factory, nodata);
        }
        // A band without a nodata value gets a null entry, so position i in this list and in
        // hostBands stays the same band.
        nodataValues.push_back(nodata);
        if (status || nodataStatus) {
            destroyBandLists(hostBands, nodataValues);
            return 1;
        }
    }
    if (singleAlpha && count > 0) {
        // Three 16-bit bands get an ALPHA16 band; if one of the three has 8-bit cells, the alpha
        // band is ALPHA8.
        const ORX_Interpretation alpha = all16 ? ORX_Interpretation::ALPHA16 : ORX_Interpretation::ALPHA8;
        // The added band takes its tile size from the first band. The entries added to the two
        // other lists below keep all three the same length. With no bands at all there is no size
        // to copy, which is why the count is tested first.
        hostBands.push_back(factory.createBandProperties(
            "geodb_nodata", alpha, 1, hostBands[0]->getTileRows(), hostBands[0]->getTileColumns()));
        interpretations.push_back(alpha);
        nodataValues.push_back(nullptr);
    }
    IORXRasterInterleavedTilePopulator* populator =
        new GeodbRasterPopulator(interpretations, rasterDataset_, log_, name_, singleAlpha);
    if (createBandCachePopulators(raster, populator, hostBands, nodataValues, kBandSequentialLayout, factory))
        return 1;
    // The count is the engine's own, without the alpha band, which therefore is not considered for
    // a palette.
    return addPalettes(raster, factory, uint32_t(count));
}

// Gives a palette to bands interpreted as plain UINT8 or UINT16. Colour channels such as RED8 are
// passed over, as their cells are intensities and not keys into a colour table. A null palette
// from readBandPalette means there is no colormap and is not an error.
uint32_t GeodbRasterFeature::addPalettes(IORXRaster& raster, IORXRasterTools& factory, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        IORXRasterBand* hostBand = raster.getBand(i);
        if (!hostBand)
            return reportNullPointer(log_);
        const ORX_Interpretation interpretation = hostBand->getProperties().getInterpretation();
        if (interpretation != ORX_Interpretation::UINT8 && interpretation != ORX_Interpretation::UINT16)
            continue;
        IORXPalette* palette = nullptr;
        if (readBandPalette(interpretation, factory, palette))
            return 1;
        // A nonzero answer means the band refused the palette, which then still belongs to this
        // method and has to be destroyed.
        if (palette && hostBand->takePalette(palette)) {
            palette->destroy();
            GEODB_LOG_NULL_POINTER(log_);
            return 1;
        }
    }
    return 0;
}

// Works out the host interpretation and tile size of one band. Index and count go into the choice
// of interpretation, so the same pixel type can map differently depending on the band's place in
// the raster. On failure hostBand may be non-null, and the caller must then free it.
uint32_t GeodbRasterFeature::retrieveBandProperties(com::Ptr<IRasterBand> band, uint32_t index,
                                                    uint32_t count, IORXRasterBandProperties*& hostBand,
                                                    IORXRasterTools& factory)
{
    hostBand = nullptr;
    SuperString bandName;
    (void)band->get_Bandname(bandName.bstrOut());  // a band without a name is named empty
    const std::string nameText = textOf(bandName.bstr());
    const com::Ptr<IRawPixels> pixels(band);
    if (!pixels) {
        logNumberedMessage(log_, kORXError, kUnsuitableObject, "GeodbRasterFeature::retrieveBandProperties");
        return 1;
    }
    com::Ptr<IPnt> size = createRunningObject<IPnt>(CLSID_Pnt);
    if (!size)
        throw com::ComError(E_POINTER);
    // A block of one cell is enough: it is created just to ask for its pixel type, and no cells
    // are read into it.
    com::check(size->SetCoords(1.0, 1.0));
    com::Ptr<IPixelBlock> block;
    if (HRESULT hr = pixels->CreatePixelBlock(size, &block); FAILED(hr)) {
        logNumberedMessage(log_, kORXError, kPixelBlockNotCreated, name_.str(), resultText(hr),
                           getComErrorText(pixels, IRawPixels::iid));
        return 1;
    }
    if (!block)
        throw com::ComError(E_POINTER);
    rstPixelType pixelType = PT_UNKNOWN;
    com::check(block->get_PixelType(0, &pixelType));
    const ORX_Interpretation interpretation =
        interpretationFromEsriPixelType(pixelType, int32_t(count), int32_t(index));
    if (interpretation == kNoInterpretation) {
        // The type is rejected either way; this only selects the word used in the message.
        const bool complex = pixelType >= kFirstComplexPixelType && pixelType <= kLastComplexPixelType;
        logNumberedMessage(log_, kORXError, kPixelTypeUnknown, complex ? "COMPLEX" : "UNKNOWN", nameText,
                           name_.str());
        return 1;
    }
    // The host cell is a whole byte, so engine types of 1, 2 or 4 bits are widened to it. A 4-bit
    // band with values 0 to 15 is read as UINT8, with a warning that its type has changed.
    if (interpretation == ORX_Interpretation::UINT8 && pixelType <= PT_U4)
        logNumberedMessage(log_, kORXWarning, kPixelTypeWidened, nameText, name_.str());
    if (!storageDefinition_)
        throw com::ComError(E_POINTER);
    LONG tileRows = 0, tileColumns = 0;
    com::check(storageDefinition_->get_TileHeight(&tileRows));
    com::check(storageDefinition_->get_TileWidth(&tileColumns));
    hostBand = factory.createBandProperties(nameText.c_str(), interpretation, 1,
                                            uint32_t(std::max<LONG>(tileRows, 0)),
                                            uint32_t(std::max<LONG>(tileColumns, 0)));
    if (!hostBand || hostBand->getInterpretation() == kNoInterpretation) {
        logNumberedMessage(log_, kORXError, kHostBandNotMade,
                           std::string(coercion::interpretationName(interpretation)));
        return 1;
    }
    return 0;
}

// Fetches the band's nodata value as a tile of one cell. A return of 0 with a null tile means that
// the band has none, and this is also the outcome when the value cannot be read or used: such
// cases at most log a warning and the read goes on. Only a band without IRasterProps fails.
uint32_t GeodbRasterFeature::retrieveNodataValue(com::Ptr<IRasterBand> band,
                                                 const IORXRasterBandProperties& hostBand,
                                                 IORXRasterTools& factory, IORXTile*& nodata)
{
    nodata = nullptr;
    const com::Ptr<IRasterProps> properties(band);
    if (!properties) {
        logNumberedMessage(log_, kORXError, kUnsuitableObject, "GeodbRasterFeature::retrieveNodataValue");
        return 1;
    }
    com::Variant value;
    if (HRESULT hr = properties->get_NoDataValue(&value); FAILED(hr)) {
        logNumberedMessage(log_, kORXWarning, kNodataNotRead, name_.str(), resultText(hr),
                           getComErrorText(properties, IRasterProps::iid));
        return 0;
    }
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return 0;
    const ORX_Interpretation interpretation = hostBand.getInterpretation();
    const VARTYPE wanted = nodataVarType(interpretation);
    if (wanted == VT_EMPTY) {
        logNumberedMessage(log_, kORXWarning, kCellTypeNotSupported,
                           std::string(coercion::interpretationName(interpretation)));
        return 0;
    }
    // Only a value of the band's own type is its nodata value: one of
    // another type (an array of values among them) leaves the band without
    // one.
    if (value.vt != wanted)
        return 0;
    IORXTile* tile = factory.createTile(interpretation, 1, 1);
    if (!tile)
        return 0;
    // The members of the VARIANT's union all begin at the same address, so llVal serves as the
    // start of the value whatever its type. For a UINT16 band that is the two bytes of uiVal. The
    // type test above is what makes this copy valid.
    if (tile->copyCellsFrom(&value.llVal, coercion::bytesPerCell(interpretation))) {
        tile->destroy();
        return 0;
    }
    nodata = tile;
    return 0;
}

// Builds a palette from two tiles of one row and n columns: keys in the band's own cell type, and
// an RGB24 colour for each key. The colormap comes from the dataset's first band, whichever band
// the palette is for.
uint32_t GeodbRasterFeature::readBandPalette(ORX_Interpretation interpretation, IORXRasterTools& factory,
                                             IORXPalette*& palette)
{
    palette = nullptr;
    com::Ptr<IRasterColormap> colormap;
    if (readFirstBandColormap(colormap))
        return 1;
    if (!colormap)
        return 0;
    std::vector<uint16_t> keys;
    std::vector<uint8_t> colours;
    if (readColormapEntries(colormap, keys, colours))
        return 1;
    const uint32_t n = uint32_t(keys.size());
    IORXTile* valueTile = factory.createTile(ORX_Interpretation::RGB24, 1, n);
    IORXTile* keyTile = nullptr;
    if (interpretation == ORX_Interpretation::UINT16) {
        keyTile = factory.createTile(ORX_Interpretation::UINT16, 1, n);
        if (keyTile)
            (void)keyTile->copyCellsFrom(keys.data(), keys.size() * 2);  // the size is the tile's
    } else if (interpretation == ORX_Interpretation::UINT8) {
        keyTile = factory.createTile(ORX_Interpretation::UINT8, 1, n);
        // The keys are gathered as 16-bit values, but the tile has one byte per cell, so they are
        // narrowed into their own buffer before the copy.
        std::vector<uint8_t> low(keys.begin(), keys.end());
        if (keyTile)
            (void)keyTile->copyCellsFrom(low.data(), low.size());  // the size is the tile's
    }
    // An interpretation other than UINT8 or UINT16 also ends here, because no key tile was made
    // for it. Whichever tile does exist is released before returning.
    if (!keyTile || !valueTile) {
        if (keyTile)
            keyTile->destroy();
        if (valueTile)
            valueTile->destroy();
        GEODB_LOG_NULL_POINTER(log_);
        return 1;
    }
    (void)valueTile->copyCellsFrom(colours.data(), colours.size());  // three bytes per key, the tile's size
    palette = factory.createPalette("", keyTile, valueTile);
    return 0;
}

// Tells no colormap apart from failure: a band that reports none returns 0 with a null pointer,
// while a band that claims one and then yields null is an error.
uint32_t GeodbRasterFeature::readFirstBandColormap(com::Ptr<IRasterColormap>& colormap)
{
    colormap.Release();
    const com::Ptr<IRasterBandCollection> bands(rasterDataset_);
    if (!bands)
        return reportNullPointer(log_);
    com::Ptr<IRasterBand> first;
    if (HRESULT hr = bands->Item(0, &first); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "RasterBandCollection::Item", hr);
        return 1;
    }
    if (!first)
        return reportNullPointer(log_);
    VARIANT_BOOL has = VARIANT_FALSE;
    if (HRESULT hr = first->HasColormap(&has); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IRasterBand::HasColormap", hr);
        return 1;
    }
    if (has != VARIANT_TRUE)
        return 0;
    if (HRESULT hr = first->get_Colormap(&colormap); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IRasterBand::get_Colormap", hr);
        return 1;
    }
    if (!colormap)
        return reportNullPointer(log_);
    return 0;
}

// IRasterColormap2 is the minimum. Where IRasterColormap3 is offered as well, the colormap is read
// through a saved file, which states the key of each colour; otherwise the colour array is read
// and the position serves as key. Both ways add one key and three colour bytes per entry.
uint32_t GeodbRasterFeature::readColormapEntries(com::Ptr<IRasterColormap> colormap,
                                                 std::vector<uint16_t>& keys, std::vector<uint8_t>& colours)
{
    if (!com::Ptr<IRasterColormap2>(colormap))
        return logNumberedMessage(log_, kORXError, kColormapUnreadable);
    if (com::Ptr<IRasterColormap3>(colormap))
        return readColormapFile(colormap, keys, colours);
    return readRemappedColours(colormap, keys, colours);
}

uint32_t GeodbRasterFeature::readColormapFile(com::Ptr<IRasterColormap> colormap, std::vector<uint16_t>& keys,
                                              std::vector<uint8_t>& colours)
{
    const com::Ptr<IRasterColormap3> files(colormap);
    const UString path = orxutil::tempFileName(UString(), UString(), UString());
    SuperString pathText(path);
    if (HRESULT hr = files->SaveAs(pathText.bstr()); FAILED(hr)) {
        // A colour map that cannot be written out would read as an empty
        // one; it is reported instead.
        removeFileIfPresent(path.getLossyConversion(wyn::ex::Encoding::System));
        GEODB_LOG_COM_ERROR(log_, "IRasterColormap3::SaveAs", hr);
        return 1;
    }
    {
        // The enclosing block closes the stream before the file is removed, since Windows normally
        // refuses to delete a file that is still open.
        std::ifstream in(path.getLossyConversion(wyn::ex::Encoding::System));
        int32_t value = 0, red = 0, green = 0, blue = 0;
        // Each entry is four integers: a line "7 255 0 128" adds key 7 and the bytes 255, 0, 128.
        // The loop ends at the end of the file or at the first text that is not a number.
        while (in >> value >> red >> green >> blue) {
            keys.push_back(uint16_t(value));
            colours.push_back(uint8_t(red));
            colours.push_back(uint8_t(green));
            colours.push_back(uint8_t(blue));
        }
    }
    removeFileIfPresent(path.getLossyConversion(wyn::ex::Encoding::System));
    return 0;
}

uint32_t GeodbRasterFeature::readRemappedColours(com::Ptr<IRasterColormap> colormap,
                                                 std::vector<uint16_t>& keys, std::vector<uint8_t>& colours)
{
    const com::Ptr<IRasterColormap2> remapped(colormap);
    com::Variant value;
    if (HRESULT hr = remapped->get_RemappedColors(&value); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "IRasterColormap2::get_RemappedColors", hr);
        return 1;
    }
    SAFEARRAY* array = arrayOf(value);
    // The colours are 32-bit values; another array is not read as one.
    if (!array || SafeArrayGetElemsize(array) != sizeof(uint32_t))
        return reportNullPointer(log_);
    void* data = nullptr;
    // Locks the array while its memory is read. No path between here and the unlock leaves the
    // method early, and one added later would have to unlock first.
    if (HRESULT hr = SafeArrayAccessData(array, &data); FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "SafeArrayAccessData", hr);
        return 1;
    }
    const ULONG n = array->rgsabound[0].cElements;
    for (ULONG i = 0; i < n; ++i) {
        uint32_t colour;
        // Red is in the lowest byte, then green, then blue, and the top byte is dropped. A colour
        // of 0x00336699 therefore adds 0x99, 0x66, 0x33, the order the RGB24 tile is filled in.
        std::memcpy(&colour, static_cast<const uint8_t*>(data) + i * 4, 4);
        keys.push_back(uint16_t(i));
        colours.push_back(uint8_t(colour));
        colours.push_back(uint8_t(colour >> 8));
        colours.push_back(uint8_t(colour >> 16));
    }
    (void)SafeArrayUnaccessData(array);  // unlocking an array that was locked does not fail
    return 0;
}
