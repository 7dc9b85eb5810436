// GeodbMosaicDataset's deleting of catalog items (selected by the
// where-builder clause or by the feature's match column values), its
// metadata, and the finishing steps the writer runs once at close.
#include "raster/geodbmosaicdataset.h"
#include "raster/geodbrasterdataset.h"

#include "raster/rastercom.h"

#include "core/commonwriterparams.h"
#include "core/dateconversion.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writermoderecord.h"
#include "core/writersettings.h"
#include "core/geodbutilities.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fields.h"
#include "arcobjects/mosaicoperations.h"
#include "com/comerror.h"
#include "orx/iorxfeature.h"
#include "wyn/datetime.h"

using namespace georaster;
using wyn::ex::UString;

namespace {

// Goes to the where-clause evaluation and the message about its result; the mosaic context below
// is used when a match column has no value.
constexpr const char* kWriterContext = "Geodatabase Writer";
constexpr const char* kMosaicWriterContext = "Geodatabase Mosaic Dataset Writer";
constexpr const char* kMatchColumnsWord = "orx_match_columns";

// Column names, COM error texts and the finished clause are built as std::string in the system
// encoding; this turns them into the UString that the messages and the query filter take.
UString systemText(const std::string& text)
{
    return UString::lossyFrom(text, wyn::ex::Encoding::System);
}

}  // namespace

// A where-builder clause for the feature's type wins; the match columns are consulted only if the
// settings hold none. The dataset is reopened first because the column types are read from its
// catalog. A result of 0 with skip set means that nothing was deleted for this feature, while a
// non-zero result is a failure.
uint32_t GeodbMosaicDataset::deleteItems(IORXFeature& feature, bool& skip)
{
    if (const uint32_t status = reopenMosaicDataset())
        return status;
    UString clause;
    UString builder;
    const char* type = feature.getFeatureType();
    if (settings_ && settings_->whereBuilderClause(type ? type : "", builder)) {
        bool empty = false;
        if (evaluateWhereClause(builder, feature, kWriterContext, log_, clause, true, empty))
            return 1;
        // An evaluation that comes out empty skips the feature, because a filter without a
        // condition would select the whole catalog.
        skip = empty;
        logNumberedMessageU(log_, kORXInform, kEvaluatedClause, UString(kWriterContext), clause);
    } else if (buildDeleteWhereClause(feature, clause, skip)) {
        return 1;
    }
    // This test has to come before the deletion: when a match value is missing,
    // buildDeleteWhereClause also returns 0 but leaves the clause unset.
    if (skip)
        return 0;
    return deleteSelectedItems(clause);
}

// Runs the clause as a query filter on the catalog and deletes row by row through the cursor.
// Nothing here takes a deletion back: if the third row fails, the method returns an error after
// two successful deletes.
uint32_t GeodbMosaicDataset::deleteSelectedItems(const UString& clause)
{
    com::Ptr<ISelectionParameters> selection =
        createRunningObject<ISelectionParameters>(CLSID_SelectionParameters);
    com::Ptr<IQueryFilter> filter = createRunningObject<IQueryFilter>(CLSID_QueryFilter);
    // Missing COM objects are thrown as ComError, whereas refused operations are logged and
    // returned as a status, so a caller has to expect both.
    if (!selection || !filter || !mosaicOperations_)
        throw com::ComError(E_POINTER);
    com::check(filter->put_WhereClause(com::Bstr(clause.utf16()).get()));
    com::check(selection->putref_QueryFilter(filter));
    logNumberedMessageU(log_, kORXInform, kSelectingItems, nameU_);
    com::Ptr<ICursor> cursor;
    // A clause the catalog cannot run fails here, before any item is read.
    if (HRESULT hr = mosaicOperations_->SelectCatalogItems(selection, nullptr, &cursor);
        FAILED(hr) || !cursor)
        return reportOperationFailure(hr, kNextItemFailed);
    uint32_t deleted = 0;
    for (;;) {
        // The pointer lives for one turn of the loop, so each row is released before NextRow hands
        // out another.
        com::Ptr<IRow> row;
        HRESULT hr = cursor->NextRow(&row);
        // S_FALSE is a success code that FAILED does not catch, so the end of the selection must
        // be recognised here, before the null row would be used for Delete.
        if (hr == S_FALSE || (SUCCEEDED(hr) && !row)) {
            // A clause that matches nothing is worth a warning but is no failure.
            if (deleted == 0)
                logNumberedMessageU(log_, kORXWarning, kNoItemsMatched, nameU_, clause);
            return 0;
        }
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kNextItemFailed, name_.str(), resultText(hr),
                                      getComErrorText(cursor, ICursor::iid));
        if (hr = row->Delete(); FAILED(hr))
            return logNumberedMessage(log_, kORXError, kRowNotChanged, "deleting", name_.str(),
                                      resultText(hr), getComErrorText(cursor, ICursor::iid));
        ++deleted;
    }
}

// Joins one equality per match column with AND. A char column NAME with the value King's Hill and
// a guid column GID with ab12 give NAME = 'King''s Hill' AND upper(GID) = '{AB12}'. The clause is
// assigned only after the last column, so a skipped or failed feature leaves it untouched.
uint32_t GeodbMosaicDataset::buildDeleteWhereClause(IORXFeature& feature, UString& clause, bool& skip)
{
    std::vector<std::string> columns;
    if (matchColumnsWithTypes(feature, columns))
        return 1;
    std::string text;
    // The list is flat, a name followed by its type, hence the step of two and the bound on i + 1.
    for (size_t i = 0; i + 1 < columns.size(); i += 2) {
        const std::string& column = columns[i];
        const std::string& type = columns[i + 1];
        if (!text.empty())
            text += " AND ";
        text += type == "guid" || type == "globalid" ? "upper(" + column + ")" : column;
        ORXObsoleteStringImp value;
        if (!feature.getAttributeByString(ORXObsoleteStringImp(column), value) || value.str().empty()) {
            // One missing or empty value gives up the whole feature: a clause without that
            // condition would be weaker and could match items of other features.
            skip = true;
            logNumberedMessageU(log_, kORXWarning, kKeyColumnMissing, UString(kMosaicWriterContext),
                                systemText(column));
            return 0;
        }
        text += " = ";
        std::string literal;
        if (const uint32_t status = matchValue(column, type, value.str(), literal))
            return status;
        text += literal;
    }
    clause = systemText(text);
    return 0;
}

// The value as a literal of the column's type: dates in the geodatabase's
// own form, texts and identifiers quoted, and numbers only when they are
// numbers, so that a value never adds a condition of its own.
uint32_t GeodbMosaicDataset::matchValue(const std::string& column, const std::string& type,
                                        const std::string& value, std::string& literal)
{
    // This test must agree with the one that puts upper() around the column, as the literal is
    // upper-cased here and the two sides would otherwise differ in case.
    const bool guid = type == "guid" || type == "globalid";
    if (type == "date") {
        wyn::ex::datetime::DateTimeParts parts;
        if (!wyn::ex::datetime::parseDateTime(value, "ORX|ISO", parts))
            return logNumberedMessage(log_, kORXError, kKeyDateUnreadable, value);
        appendDateLiteral(log_, settings_ ? settings_->formatType : kFormatNone,
                          settings_ ? settings_->dbmsKind : 0, parts, literal);
        return 0;
    }
    if (guid || type.find("char") != std::string::npos) {
        std::string text;
        // Inner quotes are doubled before the enclosing pair is added; the other way round, the
        // enclosing quotes would be doubled too.
        replaceAll(text, value, "'", "''");
        if (guid) {
            text = toUpperCase(text);
            // front() needs a non-empty text, which holds because buildDeleteWhereClause skips
            // empty values before calling. Braces are added only where missing, so ab12 and {ab12}
            // both become {AB12}.
            if (text.front() != '{')
                text = "{" + text + "}";
        }
        literal = "'" + text + "'";
        return 0;
    }
    if (!numericLiteral(value, literal))
        return logNumberedMessage(log_, kORXError, kBadKeyValue, value, column, name_.str());
    return 0;
}

// Appends each match column of the feature type's writer mode record together with its catalog
// type, in the name-then-type order that buildDeleteWhereClause steps through.
uint32_t GeodbMosaicDataset::matchColumnsWithTypes(IORXFeature& feature, std::vector<std::string>& list)
{
    WriterModeRecord record;
    const char* type = feature.getFeatureType();
    if (!settings_ || !lookupWriterModeRecord(*settings_, type ? type : "", record))
        return 0;
    for (const std::string& column : record.matchColumns) {
        std::string hostType;
        if (matchColumnType(column, hostType))
            return 1;
        list.push_back(column);
        list.push_back(hostType);
    }
    return 0;
}

// Finds the column in the catalog table and turns its field type into the type word on which
// matchValue chooses the form of the literal.
uint32_t GeodbMosaicDataset::matchColumnType(const std::string& column, std::string& type)
{
    if (!mosaicDataset_)
        throw com::ComError(E_POINTER);
    com::Ptr<ITable> catalog;
    if (HRESULT hr = mosaicDataset_->get_Catalog(&catalog); FAILED(hr) || !catalog)
        return logNumberedMessageU(log_, kORXError, kCatalogMissing, nameU_, systemText(resultText(hr)),
                                   getComErrorTextU(mosaicDataset_, IMosaicDataset::iid));
    com::Ptr<IFields> fields;
    com::check(catalog->get_Fields(&fields));
    LONG index = -1;
    SuperString name(column.c_str());
    if (HRESULT hr = fields->FindField(name.bstr(), &index); FAILED(hr))
        return logNumberedMessage(log_, kORXError, kUpdateKeyLookupFailed, resultText(hr),
                                  getComErrorText(fields, IFields::iid));
    // FindField reports an unknown name through the index -1 and not through a failing result, so
    // both are tested.
    if (index == -1)
        return logNumberedMessageU(log_, kORXError, kUpdateKeyMissing, systemText(column),
                                   UString(kMatchColumnsWord), nameU_);
    com::Ptr<IField> field;
    com::check(fields->get_Field(index, &field));
    esriFieldType fieldType{};
    com::check(field->get_Type(&fieldType));
    // A geometry has no literal that an equality could compare with.
    if (fieldType == esriFieldTypeGeometry)
        return logNumberedMessageU(log_, kORXError, kUpdateKeyIsGeometry, UString(kMatchColumnsWord), nameU_);
    UString text;
    if (normalizeAttributeType(log_, text, int32_t(fieldType)))
        return 1;
    type = text.getLossyConversion(wyn::ex::Encoding::System);
    return 0;
}

uint32_t GeodbMosaicDataset::writeMetadata(IORXFeature& feature)
{
    return writeMetadataFeature(com::Ptr<IMetadata>(mosaicDataset_), feature, log_);
}

// Custom band definitions are written whether or not items changed. The steps after them run in a
// fixed order, each under its own flag, and the first failure ends the sequence: without a
// boundary that was asked for, no overviews are built.
uint32_t GeodbMosaicDataset::finishWriting()
{
    if (writeCustomBandDefinitions())
        return 1;
    // Only an add or a delete of this run leaves operations to finish with.
    if (!mosaicOperations_)
        return 0;
    if (updateCellSizes_ && calculateCellSizeRanges())
        return 1;
    if (buildBoundary_ && buildBoundary())
        return 1;
    if (buildOverviews_ && buildOverviews())
        return 1;
    return 0;
}

// The error text is asked of mosaicOperations_, so this suits only calls made on that object; row
// and cursor failures are reported through the cursor instead.
uint32_t GeodbMosaicDataset::reportOperationFailure(HRESULT hr, uint32_t message)
{
    return logNumberedMessage(log_, kORXError, message, name_.str(), resultText(hr),
                              getComErrorText(mosaicOperations_, IMosaicDatasetOperation::iid));
}

// The announcement is logged before the operation starts, so the log shows which step is running.
// Only a failing HRESULT counts as a failure; S_FALSE passes as done.
template <class Operation>
uint32_t GeodbMosaicDataset::runAnnounced(uint32_t announcement, uint32_t failure, Operation operation)
{
    logNumberedMessage(log_, kORXInform, announcement, name_.str());
    if (HRESULT hr = operation(); FAILED(hr))
        return reportOperationFailure(hr, failure);
    return 0;
}

uint32_t GeodbMosaicDataset::calculateCellSizeRanges()
{
    com::Ptr<ICalculateCellSizeRangesParameters> parameters =
        createRunningObject<ICalculateCellSizeRangesParameters>(CLSID_CalculateCellSizeRangesParameters);
    return runAnnounced(kCalculatingCellSizes, kCellSizeRangesFailed,
                        [&] { return mosaicOperations_->CalculateCellSizeRanges(parameters, nullptr); });
}

uint32_t GeodbMosaicDataset::buildBoundary()
{
    com::Ptr<IBuildBoundaryParameters> parameters =
        createRunningObject<IBuildBoundaryParameters>(CLSID_BuildBoundaryParameters);
    if (!parameters)
        throw com::ComError(E_POINTER);
    // The boundary is made anew instead of being added to, since items deleted in this run may
    // have shrunk the covered area.
    com::check(parameters->put_AppendToExistingBoundary(VARIANT_FALSE));
    return runAnnounced(kBuildingBoundary, kBoundaryFailed,
                        [&] { return mosaicOperations_->BuildBoundary(parameters, nullptr); });
}

// Works in two stages: DefineOverviews settles which tiles there are to be, then GenerateOverviews
// makes their images. A failed definition ends the method, as there would be nothing sound to
// generate from.
uint32_t GeodbMosaicDataset::buildOverviews()
{
    com::Ptr<IOverviewTileParameters> tiles =
        createRunningObject<IOverviewTileParameters>(CLSID_DefineOverviewsParameters);
    // These are further interfaces of the one parameters object, so what is put through image and
    // definition also reaches DefineOverviews, which is given only tiles.
    com::Ptr<IOverviewImageParameters> image(tiles);
    com::Ptr<IOverviewDefinitionParameters> definition(tiles);
    if (!tiles || !image || !definition || !overviewStorage_)
        throw com::ComError(E_POINTER);
    // A value the definition refuses leaves the mosaic dataset's default.
    (void)tiles->put_Factor(LONG(overviewFactor_));
    (void)tiles->put_PixelSize(overviewPixelSize_);
    (void)tiles->put_TileColumns(LONG(overviewColumns_));
    (void)tiles->put_TileRows(LONG(overviewRows_));
    (void)tiles->put_Levels(LONG(overviewLevel_));
    com::Ptr<IUnknown> geometry;
    com::check(mosaicOperations_->get_OverviewGeometry(&geometry));
    com::check(tiles->putref_Geometry(geometry));
    // The starting value is never used as a fallback: a failing read throws, and otherwise the
    // overviews take the pyramid resampling of the storage definition.
    rstResamplingTypes resampling = RSP_NearestNeighbor;
    com::check(overviewStorage_->get_PyramidResampleType(&resampling));
    com::check(image->put_ResamplingType(LONG(resampling)));
    com::check(image->putref_StorageDef(overviewStorage_));
    com::check(definition->put_DefineMissingTiles(VARIANT_TRUE));
    if (HRESULT hr = mosaicOperations_->DefineOverviews(tiles, nullptr); FAILED(hr))
        return reportOperationFailure(hr, kOverviewsNotDefined);
    com::Ptr<IGenerateOverviewsParameters> generation =
        createRunningObject<IGenerateOverviewsParameters>(CLSID_GenerateOverviewsParameters);
    if (!generation)
        throw com::ComError(E_POINTER);
    // All three kinds are requested, so finished overview images are generated again as well.
    com::check(generation->put_GenerateMissingImages(VARIANT_TRUE));
    com::check(generation->put_GenerateStaleImages(VARIANT_TRUE));
    com::check(generation->put_GenerateFinishedImages(VARIANT_TRUE));
    return runAnnounced(kGeneratingOverviews, kOverviewsNotGenerated,
                        [&] { return mosaicOperations_->GenerateOverviews(generation, nullptr); });
}
