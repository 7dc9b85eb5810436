/*
 * Lists the datasets of a geodatabase workspace, opens them for reading one by one, and on closing
 * ends the work of readers and writers. open comes first because it keeps the COM interfaces that
 * the rest calls. beginReading or setSearchConstraints then fills the read list, and
 * nextReadDataset or nextSchemaDefinition walks it with one shared index. Each name goes through
 * findDataset, which picks the lookup by format type, and then becomes a reading dataset. SELECT
 * definitions are kept apart and handed out by nextSelectDefinition. close finishes the cursors
 * before the write context and runs the closing SQL last.
 */
#include "workspace/geodbworkspace.h"
#include "dataset/geodbglobalids.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/status.h"
#include "workspace/geodbreadingdatasets.h"
#include "core/geodbutilities.h"

#include "core/geodbformattypes.h"
#include "core/geodbsqlsplitter.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/mosaic.h"
#include "arcobjects/raster.h"
#include "arcobjects/queryfilter.h"
#include "arcobjects/relationship.h"
#include "arcobjects/table.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/iorxstring.h"
#include "wyn/encoding.h"
#include "wyn/ustringarray.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kSource = "geodbworkspace";

// Not-found answers of a dataset open: the dataset is not there.  Every
// other failure is one: reading on without the dataset would lose it.
constexpr HRESULT kNotThere[] = {fdo::E_TABLE_NOT_FOUND, static_cast<HRESULT>(0x80041529u),
                                 fdo::E_FEATURE_DATASET_NOT_FOUND};
// The dataset is there, but no object came back.
constexpr HRESULT kThereButNoObject = static_cast<HRESULT>(0x80041352u);

// The geoprocessor class, made once before a failing table open is retried.
constexpr CLSID kGeoprocessorClsid = com::makeGuid("5374EC4C-1AA2-4829-A811-DE624ECEC23F");
// The lines the raster lookups report a missing raster workspace at.
constexpr int kRasterDatasetLookupLine = 4144;
// This value also steers findInRasterWorkspace, which opens a catalog when it is handed this one
// and a raster dataset otherwise, so the two lookup numbers must stay different.
constexpr int kRasterCatalogLookupLine = 4047;
// The line a failed subset listing of an extension dataset is reported at.
constexpr int kSubsetNamesLine = 1039;
// The lines the mosaic lookup reports its failures at.
constexpr int kMosaicHelperLine = 4077;
constexpr int kMosaicExtensionLine = 4082;
constexpr int kNoMosaicExtensionLine = 4083;
// The lines a mosaic dataset read as a raster catalog reports its failures at.
constexpr int kMosaicReferencedLine = 4115;
constexpr int kMosaicCatalogLine = 4126;

// Shared by every workspace of the process, not kept per object: the first failing table open in
// any of them uses up the retry in findTable.
bool geoprocessorRetryDone = false;

std::string text(const IORXString& s)
{
    return std::string(s.data(), s.length());
}

void assign(IORXString& out, const std::string& value)
{
    // The length is passed as a signed 32-bit count, so the value must be shorter than 2 GB.
    out.assignN(value.data(), static_cast<int32_t>(value.size()));
}

bool isProRuntime(const GeodbCommonSettings* settings)
{
    // Missing settings count as not Pro, so callers may pass a null pointer.
    return settings && (settings->productIsArcGISPro || settings->productIsProCompatibleServer);
}

// Reads the definition lines of the reader's or writer's own keyword, and
// those of the format type name only when they gave nothing.
template <class Read, class NothingRead>
uint32_t readOwnOrFormatDefinitions(IORXMappingFile& mapping, const std::string& keyword,
                                    const std::string& formatTypeName, Read read, NothingRead nothingRead)
{
    mapping.startLineIteration();
    if (read(keyword + "_DEF"))
        return 1;
    // The read callbacks store what they find in a member, and nothingRead looks at that member.
    // The fallback therefore depends on what the member holds at this point, not on whether a line
    // was seen.
    if (!nothingRead())
        return 0;
    // The first pass ran the iteration to its end, so it has to be started again or the second
    // keyword would find no lines.
    mapping.startLineIteration();
    return failedAsOne(read(formatTypeName + "_DEF"));
}

// Hands use(line, at) each definition line of the keyword that holds the
// word after its feature type name (at: where it stands first); stops at the
// first use that fails.
template <class Use>
uint32_t eachDefinitionHolding(IORXMappingFile& mapping, const std::string& keyword, std::string_view word,
                               Use use)
{
    ORXObsoleteStringArrayImp line;
    for (;;) {
        // One array serves every line, so it is emptied before the next line is read into it.
        line.clear();
        if (!mapping.nextLineWithKeyword(keyword.c_str(), line))
            return 0;
        // Element 0 is the keyword and element 1 the feature type name, so the search starts at 2;
        // a feature type that is itself called WHERE is not taken for the word. For the elements
        // "X_DEF", "roads", "WHERE", "id > 5" the callback gets position 2.
        for (uint32_t i = 2; i < line.count(); ++i) {
            if (line[i].str() != word)
                continue;
            if (use(line, i))
                return 1;
            // A later repeat of the word belongs to the text of the clause or statement and must
            // not be handled as a second definition.
            break;
        }
    }
}

}  // namespace

GeodbWorkspace::GeodbWorkspace(IORXMappingFile* mappingFile, IORXLogFile* logFile,
                               IORXCoordSysManager* coordinateSystemService, const IORXString& formatTypeName,
                               const IORXString& keyword)
    : logFile_(logFile), mappingFile_(mappingFile), coordinateSystemService_(coordinateSystemService),
      formatTypeName_(formatTypeName), keyword_(keyword), whereClauses_(orxHashString, 16, orxEqualString),
      attributeDefinitions_(
          std::make_unique<ORXTValHashDictionary<std::string, std::shared_ptr<GeodbAttributeDefinitions>>>(
              orxHashString, 16, orxEqualString)),
      writingCursors_(orxHashString, 20, orxEqualString)
{
    upperCaseNames_.reserve(17);
    productWord_ = wyn::ex::UString(productDisplayName(formatTypeName_.str()));
}

GeodbWorkspace::~GeodbWorkspace()
{
    // Ending the work is close's task: the cursors and the context are only
    // deleted here, without flushing or committing.
    writingCursors_.forEach([](const std::string&, IGeodbCursor*& cursor) {
        deleteCursor(cursor);
        cursor = nullptr;
    });
    deleteContext(writeContext_);
    writeContext_ = nullptr;
}

uint32_t GeodbWorkspace::open(com::Ptr<IWorkspace> workspace)
{
    // Listing, SQL and the dataset lookups use these pointers without testing them in many places,
    // so this must run before them.
    workspace_ = workspace;
    // A workspace without one of these interfaces is accepted; what needs
    // it fails when it is used.
    featureWorkspace_ = workspace_;
    workspaceEdit_ = workspace_;
    transactions_ = workspace_;
    if (transactions_) {
        com::Ptr<ITransactionsOptions> options(transactions_);
        // ArcObjects must never commit on its own.
        if (options)
            noteComResult(options->put_AutoCommitInterval(0), logFile_);
    }
    return 0;
}

uint32_t GeodbWorkspace::close(bool aborted)
{
    // A repeated close gives the first call's status and does nothing more, even when its aborted
    // argument differs.
    if (closed_)
        return closeStatus_;
    // Set before the work starts, so that an exception leaving closeOnce does not let a later
    // close run the ending a second time.
    closed_ = true;
    closeStatus_ = closeOnce(aborted);
    return closeStatus_;
}

uint32_t GeodbWorkspace::closeOnce(bool aborted)
{
    // The reader's closing SQL is skipped on an abort. If it fails, the method returns before any
    // of the writer's steps.
    if (readerSettings_ && !aborted &&
        runSqlStatements(wyn::ex::UString("End"), readerSettings_->endSqlStatements))
        return 1;
    if (!writerSettings_)
        return 0;
    // The cursors write their buffered rows before the write context ends
    // the transaction or edit session, so that none is written after it
    // (or, on an abort, so that the rollback takes them too).
    bool failedCursor = false;
    writingCursors_.forEach([&](const std::string&, IGeodbCursor*& cursor) {
        // Once one cursor has failed, the remaining ones are not finished, since the rollback
        // below discards their rows anyway. On an abort without a failure they are still finished.
        if (!failedCursor && cursor && finishCursor(cursor))
            failedCursor = true;
    });
    // A cursor that could not finish rolls the work back: its rows are not
    // all there.
    const bool contextFailed = writeContext_ && finishContext(writeContext_, !aborted && !failedCursor);
    // A global-ID field unregistered for this writer is a global-ID field
    // again also when its rows were rolled back.
    const bool restoreFailed = restoreGlobalIds(logFile_, *writerSettings_) != 0;
    // The three results are joined only here, so that a failed cursor or a failed commit does not
    // keep the global-ID fields from being restored.
    if (contextFailed || restoreFailed || failedCursor)
        return 1;
    // An abort that went through without trouble is a success, but the closing SQL belongs to
    // committed work and is not run.
    if (aborted)
        return 0;
    return runSqlStatements(wyn::ex::UString("End"), writerSettings_->endSqlStatements);
}

uint32_t GeodbWorkspace::nextReadDataset(IGeodbDataset*& dataset)
{
    dataset = nullptr;
    // The first call moves the state from NotStarted to HandingOut, and the end of the list moves
    // it to Done. After that a call answers 0 with a null dataset until the reading state is
    // reset.
    if (metadataState_ == MetadataState::NotStarted)
        metadataState_ = MetadataState::HandingOut;
    else if (metadataState_ != MetadataState::HandingOut)
        return 0;
    while (readIndex_ < readList_.count()) {
        // The index moves on before the open, so a name that fails is not tried again when the
        // caller asks for another dataset.
        const ORXObsoleteStringImp name = readList_[readIndex_++];
        if (openDatasetForReading(name, dataset)) {
            dataset = nullptr;
            return 1;
        }
        // A name that is missing or passed over leaves the dataset null and the loop goes on. A
        // status of 0 with a null dataset thus means the end of the list, not a skipped entry.
        if (dataset)
            return 0;
    }
    metadataState_ = MetadataState::Done;
    return 0;
}

bool GeodbWorkspace::nextSchemaDefinition(IORXString& name)
{
    // This advances the same index as nextReadDataset, so a name taken here is not opened there
    // afterwards.
    if (readIndex_ >= readList_.count())
        return false;
    const ORXObsoleteStringImp& entry = readList_[readIndex_++];
    name.assignN(entry.data(), static_cast<int32_t>(entry.length()));
    return true;
}

uint32_t GeodbWorkspace::beginReading(const IORXStringArray& parameters, GeodbReaderSettings* settings,
                                      bool allTableNames, bool allSchemas)
{
    // Clears the lists and indices of an earlier read; otherwise the names gathered below would be
    // appended to the old ones.
    resetReading();
    readerSettings_ = settings;
    // There are three ways to fill the list: a full listing when all names or schemas are wanted,
    // the feature types that match the given parameters, or, without parameters, the mapping
    // file's feature types with SELECT and WHERE definitions applied. Only the last one runs the
    // opening SQL.
    if (allTableNames || allSchemas) {
        if (listDatasets(0))
            return 1;
        // A request for table names needs nothing more, so the relationship work at the end is
        // skipped.
        if (allTableNames)
            return 0;
    } else {
        ORXObsoleteStringArrayImp featureTypes;
        if (mappingFile_)
            mappingFile_->fetchFeatureTypes(keyword_.data(), formatTypeName_.data(), parameters,
                                            "FETCH_IDS_AND_DEFS", featureTypes);
        if (parameters.count() != 0) {
            if (processFeatureList(featureTypes))
                return 1;
        } else {
            // The opening SQL runs before any definition is read or dataset opened, so what it
            // changes in the geodatabase is in place for the reading that follows.
            if (readerSettings_ &&
                runSqlStatements(wyn::ex::UString("Begin"), readerSettings_->beginSqlStatements))
                return 1;
            if (fetchIdsOnly(parameters, featureTypes))
                return 1;
            if (readWhereClauses())
                return 1;
            metadataState_ = MetadataState::NotStarted;
        }
    }
    // This has to come last, because relationship classes are matched against the read list that
    // the branches above have filled.
    if (readsRelationships() && readRelationshipClasses())
        return 1;
    return 0;
}

uint32_t GeodbWorkspace::readRelationshipClasses()
{
    // In this mode the listing collects into relationshipClassNames_ and leaves readList_ alone.
    if (listDatasets(1))
        return 1;
    if (relationshipClassNames_.count() == 0)
        return 0;

    // The ends of a relationship are known by their browse names, which need not equal the names
    // in the read list, so the datasets to be read are opened once here to get theirs. Names that
    // lead to no dataset are left out.
    ORXObsoleteStringArrayImp readNames;
    for (uint32_t i = 0; i < readList_.count(); ++i) {
        com::Ptr<IDataset> dataset;
        bool exists = false;
        if (findDataset(readList_[i], dataset, exists))
            return 1;
        if (dataset) {
            SuperString browseName;
            com::check(dataset->get_BrowseName(browseName.bstrOut()));
            readNames.append(browseName.stdString());
        }
    }

    // Maps the browse name of a class to the relationship classes it takes part in. A relationship
    // "owns" from "people" to "parcels" is entered under both keys; one that joins a class to
    // itself is entered twice under the same key.
    ORXTValHashDictionary<std::string, std::shared_ptr<ORXObsoleteStringArrayImp>> map(orxHashString, 16,
                                                                                       orxEqualString);
    bool mapMade = false;
    // Names to be removed are gathered first and taken out after the loop; removing them inside it
    // would shift the entries and make the index skip one.
    std::vector<std::string> dropped;
    for (uint32_t i = 0; i < relationshipClassNames_.count(); ++i) {
        const std::string name = relationshipClassNames_[i].str();
        com::Ptr<IRelationshipClass> relationshipClass;
        SuperString bstrName(name);
        HRESULT hr = featureWorkspace_->OpenRelationshipClass(bstrName.bstr(), &relationshipClass);
        // A relationship class that cannot be opened fails the whole read, while one whose end
        // class cannot be resolved is only warned about and dropped.
        if (FAILED(hr))
            return logNumberedMessage(logFile_, kORXError, kDatasetNotOpened, "relationship class", name,
                                      hresultText(hr),
                                      getComErrorText(featureWorkspace_, IFeatureWorkspace::iid));
        std::string ends[2];
        const char* endWords[2] = {"origin", "destination"};
        bool resolved = true;
        for (int end = 0; end < 2 && resolved; ++end) {
            com::Ptr<IObjectClass> objectClass;
            hr = end == 0 ? relationshipClass->get_OriginClass(&objectClass)
                          : relationshipClass->get_DestinationClass(&objectClass);
            if (FAILED(hr) || !objectClass) {
                logNumberedMessage(logFile_, kORXWarning, kRelationshipEndUnresolved, name, endWords[end],
                                   hresultText(FAILED(hr) ? hr : E_POINTER));
                resolved = false;
                break;
            }
            com::Ptr<IDataset> endDataset(objectClass);
            SuperString browseName;
            com::check(endDataset->get_BrowseName(browseName.bstrOut()));
            ends[end] = browseName.stdString();
        }
        if (!resolved) {
            dropped.push_back(name);
            continue;
        }
        // Both ends must be among the datasets being read; with only one of them the relationship
        // could not be followed and is dropped.
        if (!readNames.find(ends[0].c_str()) || !readNames.find(ends[1].c_str())) {
            logNumberedMessage(logFile_, kORXWarning, kRelationshipEndNotRead, name, ends[0], ends[1]);
            dropped.push_back(name);
            continue;
        }
        for (const std::string& end : ends) {
            // Taken by reference, so that the list made for a new key is stored in the map itself.
            std::shared_ptr<ORXObsoleteStringArrayImp>& entry = map[end];
            if (!entry)
                entry = std::make_shared<ORXObsoleteStringArrayImp>();
            entry->append(name);
        }
        mapMade = true;
    }
    for (const std::string& name : dropped) {
        // A dropped relationship class leaves both lists, so it is not opened as a dataset of its
        // own either.
        relationshipClassNames_.removeString(name.c_str());
        readList_.removeString(name.c_str());
    }
    // The settings are touched only if at least one relationship kept both ends. The feature
    // workspace is handed over together with the map.
    if (mapMade && readerSettings_) {
        map.forEach([&](const std::string& key, const std::shared_ptr<ORXObsoleteStringArrayImp>& value) {
            readerSettings_->relationshipMap.set(key, value);
        });
        readerSettings_->featureWorkspace = com::Ptr<IUnknown>(featureWorkspace_);
    }
    return 0;
}

uint32_t GeodbWorkspace::setSearchConstraints(GeodbReaderSettings* settings, IORXFeature& constraint)
{
    // Settings already given by an earlier call are kept; the argument is used only when there are
    // none.
    if (!readerSettings_)
        readerSettings_ = settings;
    // The reset comes before the list is filled, because it would empty the list again.
    resetReading();
    constraint.getListAttribute("orx_feature_type", readList_);
    ORXObsoleteStringImp searchType;
    constraint.getAttribute("orx_search_type", searchType);
    // The two version searches just raise a flag here.
    if (searchType.str() == "orx_get_version_list" || searchType.str() == "orx_get_historical_version_list")
        versionListRequested_ = true;
    return 0;
}

uint32_t GeodbWorkspace::findDataset(const IORXString& name, com::Ptr<IDataset>& dataset, bool& exists)
{
    // The two outputs tell three outcomes apart when the status is 0: a dataset was found, it is
    // not there (null and exists false), or it is there but could not be opened (null and exists
    // true). A nonzero status is a failure that ends the read.
    dataset = nullptr;
    exists = false;
    switch (datasetCategory(static_cast<GeodbFormatType>(formatTypeCode()))) {
    case kDatasetRaster: return findRasterDataset(name, dataset, exists);
    case kDatasetRasterCatalog:
        // A catalog name may also belong to a mosaic dataset, so the mosaic lookup runs when the
        // raster lookup gave no object; its exists then replaces the first one.
        if (findRasterCatalog(name, dataset, exists))
            return 1;
        if (dataset)
            return 0;
        return findMosaicCatalog(name, dataset, exists);
    case kDatasetMosaic: {
        com::Ptr<IUnknown> mosaic;
        if (findMosaicDataset(name, mosaic, exists))
            return 1;
        dataset = mosaic;
        return 0;
    }
    default: break;
    }
    // Relationship classes are tried when there are no reader settings or when relationships are
    // wanted. A name that is not one falls through to findTable, whose exists is then the answer.
    if (!readerSettings_ || readsRelationships()) {
        if (findRelationshipClass(name, dataset, exists))
            return 1;
        if (dataset)
            return 0;
    }
    return findTable(name, dataset, exists, featureWorkspace_);
}

void GeodbWorkspace::resetReading()
{
    // The lists and the indices into them go back together; an old index over a new list would
    // skip its first entries.
    readList_.clear();
    selectDefinitions_.clear();
    relationshipClassNames_.clear();
    readIndex_ = 0;
    selectIndex_ = 0;
    metadataState_ = MetadataState::NotStarted;
    versionListRequested_ = false;
}

uint32_t GeodbWorkspace::fetchIdsOnly(const IORXStringArray& parameters, IORXStringArray& featureTypes)
{
    // The SELECT definitions must be known before the feature types are added, as they decide
    // which types are left out below.
    if (readSelectDefinitions())
        return 1;
    if (selectDefinitions_.count() != 0) {
        ORXObsoleteStringArrayImp selected;
        if (mappingFile_)
            mappingFile_->fetchFeatureTypes(keyword_.data(), formatTypeName_.data(), parameters,
                                            "FETCH_IDS_ONLY", selected);
        // The definitions lie flat in groups of four: name, columns, tables and condition.
        // Stepping by 4 visits the names, so entries 0, 4 and 8 belong to the first three
        // definitions.
        for (uint32_t i = 0; i < selectDefinitions_.count(); i += 4) {
            // A type may be defined by a SELECT or asked for by its ID, not both: the two would
            // give it two sources, so this ends the read with an error.
            if (selected.find(selectDefinitions_.getElementText(i))) {
                logMessageWithParams(logFile_, kORXError, kSelectTypeAlsoSelected,
                                     {selectDefinitions_[i].view()});
                return 1;
            }
        }
        // Types defined by a SELECT are handed out by nextSelectDefinition and must not be opened
        // as datasets as well.
        removeSelectDefinedTypes(featureTypes);
    }
    for (uint32_t i = 0; i < featureTypes.count(); ++i)
        readList_.append(featureTypes.getElementText(i));
    return 0;
}

uint32_t GeodbWorkspace::processFeatureList(const IORXStringArray& names)
{
    for (uint32_t i = 0; i < names.count(); ++i)
        readList_.append(names.getElementText(i));
    return 0;
}

// Leaves the name as it is. datasetNameText calls it on each listed name before the name is
// collected.
void GeodbWorkspace::removeTableQualifier(std::string&) {}

bool GeodbWorkspace::acceptsDatasetType(int32_t type, com::Ptr<IUnknown> dataset)
{
    // The filter for listed names. Raster and mosaic formats accept both raster and mosaic
    // datasets, and a raster catalog format accepts catalogs and the mosaic datasets that keep
    // their own items.
    switch (datasetCategory(static_cast<GeodbFormatType>(formatTypeCode()))) {
    case kDatasetRaster:
    case kDatasetMosaic: return type == esriDTRasterDataset || type == esriDTMosaicDataset;
    case kDatasetRasterCatalog:
        if (type == esriDTMosaicDataset) {
            // Only a mosaic dataset that is not referenced is read as a
            // catalog; a name that cannot tell is not read.
            com::Ptr<IMosaicDatasetName> mosaicName;
            if (!dataset || FAILED(dataset.QueryInterface(IMosaicDatasetName::iid, &mosaicName)) ||
                !mosaicName)
                return false;
            VARIANT_BOOL referenced = VARIANT_TRUE;
            return SUCCEEDED(mosaicName->get_IsReferenced(&referenced)) && referenced == VARIANT_FALSE;
        }
        return type == esriDTRasterCatalog;
    default: break;
    }
    if (type == esriDTFeatureClass)
        return true;
    // Tables and relationship classes carry no geometry of their own, so a reader limited to
    // spatial data leaves them out. Without reader settings they are accepted.
    if (type == esriDTTable || type == esriDTRelationshipClass)
        return !(readerSettings_ && readerSettings_->translateSpatialDataOnly);
    return false;
}

double GeodbWorkspace::defaultXYScale()
{
    // Stands for "no default". A NaN compares unequal even to itself, so a caller has to test for
    // it with std::isnan.
    return std::numeric_limits<double>::quiet_NaN();
}

double GeodbWorkspace::defaultZScale()
{
    return std::numeric_limits<double>::quiet_NaN();
}

uint32_t GeodbWorkspace::setSpatialDomain(double, double, double, double, double, double)
{
    // No spatial domain can be set here: the values are ignored and the answer is a failure.
    return 1;
}

uint32_t GeodbWorkspace::reportMissingDataset(const IORXStringArray& names)
{
    logFile_->logMessageNumWithParams(kMissingDataset, names, kORXWarning);
    return 0;
}

uint32_t GeodbWorkspace::openDatasetForReading(const IORXString& name, IGeodbDataset*& dataset)
{
    // A nonzero status stops the read. A status of 0 with a null dataset means the name was passed
    // over, which nextReadDataset answers by going on to the next name.
    dataset = nullptr;
    com::Ptr<IDataset> esriDataset;
    bool exists = false;
    if (findDataset(name, esriDataset, exists))
        return 1;
    const std::string nameText = text(name);
    if (!esriDataset) {
        // A name that is not there gets the missing-dataset warning. One that is there but gave no
        // object gets a warning about the Python version instead, worded by whether the runtime is
        // Pro.
        if (!exists) {
            ORXObsoleteStringArrayImp names;
            names.append(nameText);
            (void)reportMissingDataset(names);  // a warning: the read goes on
        } else if (!isProRuntime(readerSettings_)) {
            logNumberedMessage(logFile_, kORXWarning, kDatasetUnopenableDesktop, nameText,
                               "Esri ArcGIS Python 3.6+", "Esri ArcGIS Python 3.7");
        } else {
            logNumberedMessage(logFile_, kORXWarning, kDatasetUnopenablePro, nameText,
                               "Esri ArcGIS Python 2.7");
        }
        return 0;
    }

    const uint32_t kind = datasetKindOf(name, logFile_, readerSettings_, esriDataset);
    const std::string whereClause = whereClauseFor(nameText);

    const bool spatialOnly = readerSettings_ && readerSettings_->translateSpatialDataOnly;
    // Stays null for invalid kinds and, when only spatial data is wanted, for tables and
    // relationships; adoptReadingDataset turns that into a warning and the read goes on.
    IGeodbDataset* made = nullptr;
    if (kind == kKindTable || kind == kKindRelationship || kind == kKindAttributedRelationship) {
        if (!spatialOnly)
            made = makeReadingDataset(kind, name, logFile_, whereClause, readerSettings_);
    } else if (kind == kKindInvalid) {
        // Datasets of other kinds are passed over.
    } else if (isSpatialGeodbType(kind) || kind == kKindRasterCatalog || kind == kKindAnnotation ||
               kind == kKindProAnnotation || kind == kKindDimension || kind == kKindRaster ||
               kind == kKindMosaicDataset) {
        made = makeReadingDataset(kind, name, logFile_, whereClause, readerSettings_);
    } else {
        // A kind that fits no branch is an error and not a skip, so a newly added kind has to be
        // placed in one of the branches above before it can be read.
        return logNumberedMessage(logFile_, kORXError, kUnexpectedObject);
    }
    // Always this word: the message names the reader's own product.
    return adoptReadingDataset(made, "Esri Geodatabase", nameText, esriDataset, dataset);
}

uint32_t GeodbWorkspace::adoptReadingDataset(IGeodbDataset* made, const char* product,
                                             const std::string& name, com::Ptr<IDataset> esriDataset,
                                             IGeodbDataset*& dataset)
{
    // From here on the made object belongs to this method: it is deleted if it cannot be
    // initialized and passes to the caller otherwise. The output is written only after the
    // initialization succeeded.
    if (!made) {
        logNumberedMessage(logFile_, kORXWarning, kDatasetKindNotRead, product, name);
        return 0;
    }
    if (initializeDatasetForReading(made, std::move(esriDataset))) {
        deleteDataset(made);
        return 1;
    }
    dataset = made;
    return 0;
}

std::string GeodbWorkspace::whereClauseFor(const std::string& name) const
{
    // A name without a clause gives an empty string, which means no restriction.
    const std::string* clause = whereClauses_.lookup(name);
    return clause ? *clause : std::string();
}

uint32_t GeodbWorkspace::runSqlStatements(const wyn::ex::UString& phase, const IORXStringArray& scripts)
{
    for (uint32_t i = 0; i < scripts.count(); ++i) {
        const std::string script = scripts.getElementText(i);
        // Scripts are stored in the escaped encoding and must be decoded before they are split, or
        // the splitter would see the escapes and not the characters.
        const wyn::ex::UString decoded =
            wyn::ex::UString::lossyFrom(script, wyn::ex::Encoding(wyn::ex::Encoding::Escaped));
        wyn::ex::UStringArray statements;
        // A problem in splitting is only a warning; the statements that were obtained are still
        // run.
        if (const uint32_t splitStatus = splitSqlStatements(decoded, statements))
            logNumberedMessage(logFile_, kORXWarning, splitStatus, script);
        for (const wyn::ex::UString& statement : statements) {
            std::u16string_view sql = statement.utf16();
            // A leading minus marks a statement that may fail. "-DROP TABLE t" runs as "DROP TABLE
            // t", and a failure is logged as a warning before the next statement runs. Without the
            // sign a failure is an error and the remaining statements and scripts are not run.
            const bool tolerated = !sql.empty() && sql.front() == u'-';
            if (tolerated)
                sql.remove_prefix(1);
            // Built after the sign is removed, so the log shows the text that is really executed.
            const wyn::ex::UString shown(sql.data(), sql.size());
            logNumberedMessageU(logFile_, kORXInform, kSqlStatementRun, phase, shown);
            com::Bstr bstr(sql);
            const HRESULT hr = workspace_->ExecuteSQL(bstr.get());
            if (FAILED(hr)) {
                logNumberedMessage(logFile_, tolerated ? kORXWarning : kORXError, kSqlStatementFailed,
                                   getComErrorText(workspace_, IWorkspace::iid));
                if (!tolerated)
                    return 1;
            }
        }
    }
    return 0;
}

// Hands every name of a listing, from its start, with its type to visit; a
// failing step or visit ends the walk with its status.
template <typename Visit>
uint32_t GeodbWorkspace::walkDatasetNames(com::Ptr<IEnumDatasetName> names, Visit&& visit)
{
    // An enumerator may have been used before; the reset makes the walk begin at its first name.
    noteComResult(names->Reset(), logFile_);
    for (;;) {
        // Declared inside the loop so that each step begins with a null pointer, which
        // nextDatasetName needs to recognize a step that returned nothing.
        com::Ptr<IDatasetName> name;
        bool done = false;
        if (const uint32_t status = nextDatasetName(names, name, done))
            return status;
        if (done)
            return 0;
        esriDatasetType type{};
        // A failure here does not end the walk: the name is still visited with whatever type
        // holds, which starts as zero.
        noteComResult(name->get_Type(&type), logFile_);
        if (const uint32_t status = visit(name, type))
            return status;
    }
}

uint32_t GeodbWorkspace::listDatasets(uint32_t relationshipsOnly)
{
    // With relationshipsOnly 0 the accepted names go to the read list; with 1 only relationship
    // classes are collected, into their own list.
    com::Ptr<IEnumDatasetName> names;
    const HRESULT hr = workspace_->get_DatasetNames(esriDTAny, &names);
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kDatasetNamesNotListed, hresultText(hr),
                                  getComErrorText(workspace_, IWorkspace::iid));
    if (!names)
        throw com::ComError(E_POINTER);
    return walkDatasetNames(names, [&](com::Ptr<IDatasetName> name, esriDatasetType type) -> uint32_t {
        // A feature dataset is a container and not itself something to read, so it is opened up
        // and its contents are listed in its place.
        if (type != esriDTFeatureDataset) {
            collectDatasetName(name, type, relationshipsOnly);
            return 0;
        }
        return listFeatureDatasetNames(name, relationshipsOnly);
    });
}

uint32_t GeodbWorkspace::listFeatureDatasetNames(com::Ptr<IDatasetName> name, uint32_t relationshipsOnly)
{
    // The order sets the order of reading: first the datasets of the extension, then the feature
    // classes, then the relationship classes.
    if (const uint32_t status = listFeatureDatasetContents(name, relationshipsOnly))
        return status;
    com::Ptr<IFeatureDatasetName> featureDatasetName(name);
    if (!featureDatasetName)
        throw com::ComError(E_POINTER);
    if (!relationshipsOnly) {
        com::Ptr<IEnumDatasetName> classes;
        noteComResult(featureDatasetName->get_FeatureClassNames(&classes), logFile_);
        if (classes)
            if (const uint32_t status = addDatasetNames(classes, 0))
                return status;
    }
    com::Ptr<IEnumDatasetName> relationships;
    noteComResult(featureDatasetName->get_RelationshipClassNames(&relationships), logFile_);
    // Relationship classes are listed in both modes. In the ordinary one they pass through
    // acceptsDatasetType like other names; in the other they are matched against the read list.
    if (relationships)
        return addDatasetNames(relationships, relationshipsOnly);
    return 0;
}

// A listing that fails part way fails the read: ending it quietly would
// read only some of the datasets as if they were all.
uint32_t GeodbWorkspace::nextDatasetName(com::Ptr<IEnumDatasetName> names, com::Ptr<IDatasetName>& name,
                                         bool& done)
{
    const HRESULT hr = names->Next(&name);
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kDatasetNamesNotListed, hresultText(hr),
                                  getComErrorText(names, IEnumDatasetName::iid));
    // The end is told by a success code other than S_OK, or by a step that succeeds without giving
    // a name.
    done = hr != S_OK || !name;
    return 0;
}

uint32_t GeodbWorkspace::listFeatureDatasetContents(com::Ptr<IDatasetName> featureDataset,
                                                    uint32_t relationshipsOnly)
{
    // Without a feature workspace the feature dataset cannot be opened, so its extension is passed
    // over; the caller still lists the classes from the name object.
    if (!featureWorkspace_)
        return 0;
    SuperString name;
    com::check(featureDataset->get_Name(name.bstrOut()));
    com::Ptr<IFeatureDataset> dataset;
    // The extension can be reached only from the opened feature dataset, not from its name, so it
    // is opened here just for that.
    const HRESULT hr = featureWorkspace_->OpenFeatureDataset(name.bstr(), &dataset);
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kFeatureDatasetNotOpened, name.stdString(),
                                  hresultText(hr),
                                  getComErrorText(featureWorkspace_, IFeatureWorkspace::iid));
    return listExtensionDatasets(dataset, relationshipsOnly);
}

// Datasets kept by a feature dataset's cadastral-fabric extension, each after
// its own subsets.  A feature dataset that can hold no extension has none.
uint32_t GeodbWorkspace::listExtensionDatasets(com::Ptr<IFeatureDataset> dataset, uint32_t relationshipsOnly)
{
    const com::Ptr<IFeatureDatasetExtensionContainer> container(dataset);
    if (!container)
        return 0;
    com::Ptr<IUnknown> extension;
    // A failing search for the extension is a warning and the listing goes on, but once the
    // extension is there, a failure to list its datasets or subsets ends the read.
    if (FAILED(container->FindExtension(esriDTCadastralFabric, &extension))) {
        logFile_->logMessageNum(kNoFeatureDatasetExtension, kORXWarning);
        return 0;
    }
    const com::Ptr<IDatasetContainer3> datasets(extension);
    if (!datasets)
        return 0;
    com::Ptr<IEnumDatasetName> names;
    if (FAILED(datasets->get_DatasetNames(esriDTCadastralFabric, &names)))
        return logNumberedMessage(logFile_, kORXError, kDatasetNamesNotListed);
    if (!names)
        return 0;
    return walkDatasetNames(names, [&](com::Ptr<IDatasetName> name, esriDatasetType type) -> uint32_t {
        com::Ptr<IEnumDatasetName> subsets;
        if (const HRESULT hr = name->get_SubsetNames(&subsets); FAILED(hr)) {
            logErrorWithLocation(logFile_, comErrorMessage("IDatasetName::get_SubsetNames", hr), kSource,
                                 kSubsetNamesLine);
            return 1;
        }
        if (subsets)
            if (const uint32_t status = addDatasetNames(subsets, relationshipsOnly))
                return status;
        collectDatasetName(name, type, relationshipsOnly);
        return 0;
    });
}

uint32_t GeodbWorkspace::addDatasetNames(com::Ptr<IEnumDatasetName> names, uint32_t relationshipsOnly)
{
    // Unlike listDatasets, this does not descend: every name given here goes straight to
    // collectDatasetName.
    return walkDatasetNames(names, [&](com::Ptr<IDatasetName> name, esriDatasetType type) -> uint32_t {
        collectDatasetName(name, type, relationshipsOnly);
        return 0;
    });
}

void GeodbWorkspace::collectDatasetName(com::Ptr<IDatasetName> name, int32_t type, uint32_t relationshipsOnly)
{
    if (relationshipsOnly) {
        if (type != esriDTRelationshipClass)
            return;
        const ORXObsoleteStringImp text = datasetNameText(name);
        // A relationship class is kept only if its name is already in the read list, compared in
        // normalized form. The read list must therefore be complete before a relationship listing
        // starts.
        if (containsNormalizedName(readList_, text, readerSettings_))
            relationshipClassNames_.appendString(text);
        return;
    }
    // The name object itself is passed along, because for mosaic datasets acceptsDatasetType has
    // to ask it whether the dataset is referenced.
    if (acceptsDatasetType(type, com::Ptr<IUnknown>(name)))
        readList_.appendString(datasetNameText(name));
}

ORXObsoleteStringImp GeodbWorkspace::datasetNameText(com::Ptr<IDatasetName> name)
{
    SuperString bstr;
    com::check(name->get_Name(bstr.bstrOut()));
    std::string narrow = bstr.stdString();
    removeTableQualifier(narrow);
    return ORXObsoleteStringImp(std::move(narrow));
}

bool GeodbWorkspace::readsRelationships() const
{
    // Relationships are read only with reader settings present, and not while version differences
    // are being read.
    return readerSettings_ && !readerSettings_->ignoreRelationshipInfo &&
           !readerSettings_->readVersionDifferences;
}

uint32_t GeodbWorkspace::findRasterDataset(const IORXString& name, com::Ptr<IDataset>& dataset, bool& exists)
{
    return findInRasterWorkspace(name, dataset, exists, kRasterDatasetLookupLine);
}

uint32_t GeodbWorkspace::findRasterCatalog(const IORXString& name, com::Ptr<IDataset>& dataset, bool& exists)
{
    return findInRasterWorkspace(name, dataset, exists, kRasterCatalogLookupLine);
}

// Raster datasets and catalogs are kept by the geodatabase's raster
// workspace.
uint32_t GeodbWorkspace::findInRasterWorkspace(const IORXString& name, com::Ptr<IDataset>& dataset,
                                               bool& exists, int line)
{
    dataset = nullptr;
    exists = false;
    // The pointer is null both when no workspace is open and when the workspace has no raster
    // interface; either way it is an error and not a missing dataset.
    const com::Ptr<IRasterWorkspaceEx> raster(rasterWorkspace());
    if (!raster) {
        logErrorWithLocation(logFile_, kNullPointerMessage, kSource, line);
        return 1;
    }
    SuperString bstr(name);
    com::Ptr<IUnknown> found;
    HRESULT hr = S_OK;
    if (line == kRasterCatalogLookupLine) {
        hr = raster->OpenRasterCatalog(bstr.bstr(), &found);
    } else {
        com::Ptr<IRasterDataset> opened;
        hr = raster->OpenRasterDataset(bstr.bstr(), &opened);
        // Held as a plain IUnknown so that catalogs and raster datasets share the steps below; the
        // query for IDataset comes at the end.
        found = opened;
    }
    // The failure is judged before the object is looked at, because this call also sets exists for
    // the caller.
    const uint32_t status = reportOpenFailure(name, exists, hr, raster, IRasterWorkspaceEx::iid);
    if (SUCCEEDED(hr) && found)
        dataset = com::Ptr<IDataset>(found);
    return status;
}

// Mosaic datasets are kept by the workspace's mosaic extension, which the
// extension helper finds.
uint32_t GeodbWorkspace::findMosaicDataset(const IORXString& name, com::Ptr<IUnknown>& mosaic, bool& exists)
{
    mosaic = nullptr;
    exists = false;
    com::Ptr<IUnknown> made;
    if (FAILED(CoCreateInstance(CLSID_MosaicWorkspaceExtensionHelper, nullptr, 0x17, IUnknown::iid,
                                reinterpret_cast<void**>(&made))) ||
        !made || FAILED(OleRun(made))) {
        // Dropping the object here lets the single null test below cover three failures: the
        // helper could not be made, could not be run, or does not offer the needed interface.
        made = nullptr;
    }
    const com::Ptr<IMosaicWorkspaceExtensionHelper> helper(made);
    if (!helper) {
        logErrorWithLocation(logFile_, kNullPointerMessage, kSource, kMosaicHelperLine);
        return 1;
    }
    com::Ptr<IMosaicWorkspaceExtension> extension;
    if (const HRESULT hr = helper->FindExtension(workspace_, &extension); FAILED(hr)) {
        logErrorWithLocation(logFile_, comErrorMessage("IMosaicWorkspaceExtension::FindExtension", hr),
                             kSource, kMosaicExtensionLine);
        return 1;
    }
    // The search may succeed and still return nothing, so the extension is tested apart from the
    // result code and reported under its own number.
    if (!extension) {
        logErrorWithLocation(logFile_, kNullPointerMessage, kSource, kNoMosaicExtensionLine);
        return 1;
    }
    SuperString bstr(name);
    com::Ptr<IMosaicDataset> opened;
    const HRESULT hr = extension->OpenMosaicDataset(bstr.bstr(), &opened);
    const uint32_t status = reportOpenFailure(name, exists, hr, extension, IMosaicWorkspaceExtension::iid);
    if (SUCCEEDED(hr))
        mosaic = opened;
    return status;
}

uint32_t GeodbWorkspace::findMosaicCatalog(const IORXString& name, com::Ptr<IDataset>& dataset, bool& exists)
{
    dataset = nullptr;
    com::Ptr<IUnknown> mosaic;
    if (findMosaicDataset(name, mosaic, exists))
        return 1;
    if (!mosaic) {
        // A mosaic dataset that exists but cannot be opened is thrown as an error here; answering
        // 0 would pass the name over.
        if (exists)
            throw com::ComError(E_POINTER);
        return 0;
    }
    // A mosaic dataset reads as a raster catalog through its catalog of
    // items; a referenced one has none of its own.
    const com::Ptr<IMosaicDataset> mosaicDataset(mosaic);
    if (!mosaicDataset)
        throw com::ComError(E_NOINTERFACE);
    VARIANT_BOOL referenced = VARIANT_FALSE;
    if (const HRESULT hr = mosaicDataset->get_Referenced(&referenced); FAILED(hr)) {
        logErrorWithLocation(logFile_, comErrorMessage("IMosaicDataset::get_Referenced", hr), kSource,
                             kMosaicReferencedLine);
        return 1;
    }
    // acceptsDatasetType already keeps referenced mosaic datasets out of a listing, so this stops
    // one that was asked for by name.
    if (referenced != VARIANT_FALSE)
        return logNumberedMessage(logFile_, kORXError, kReferencedMosaicDataset, text(name));
    com::Ptr<ITable> catalog;
    if (const HRESULT hr = mosaicDataset->get_Catalog(&catalog); FAILED(hr)) {
        logErrorWithLocation(logFile_, comErrorMessage("IMosaicDataset::get_Catalog", hr), kSource,
                             kMosaicCatalogLine);
        return 1;
    }
    // The caller gets the mosaic dataset's item table as the dataset, not the mosaic dataset
    // itself.
    dataset = com::Ptr<IDataset>(catalog);
    return 0;
}

uint32_t GeodbWorkspace::findRelationshipClass(const IORXString& name, com::Ptr<IDataset>& dataset,
                                               bool& exists)
{
    dataset = nullptr;
    SuperString bstr(name);
    com::Ptr<IRelationshipClass> relationshipClass;
    const HRESULT hr = featureWorkspace_->OpenRelationshipClass(bstr.bstr(), &relationshipClass);
    // For a name that is not a relationship class and is not found this gives 0 with exists false,
    // which lets findDataset go on to the table lookup.
    const uint32_t status =
        reportOpenFailure(name, exists, hr, com::Ptr<IUnknown>(featureWorkspace_), IFeatureWorkspace::iid);
    if (SUCCEEDED(hr) && relationshipClass)
        dataset = relationshipClass;
    return status;
}

uint32_t GeodbWorkspace::findTable(const IORXString& name, com::Ptr<IDataset>& dataset, bool& exists,
                                   com::Ptr<IFeatureWorkspace> featureWorkspace)
{
    dataset = nullptr;
    SuperString bstr(name);
    com::Ptr<ITable> table;
    HRESULT hr = featureWorkspace->OpenTable(bstr.bstr(), &table);
    // Any failing result triggers the retry, a plain "not found" included. Only the second result
    // is reported, so the first failure leaves no trace in the log.
    if (FAILED(hr) && !geoprocessorRetryDone) {
        // A first failing open is tried once more after the geoprocessor
        // was made, which loads what some datasets need; one attempt per
        // process, whether the geoprocessor could be made or not.
        geoprocessorRetryDone = true;
        com::Ptr<IUnknown> geoprocessor;
        CoCreateInstance(kGeoprocessorClsid, nullptr, 0x17, IUnknown::iid,
                         reinterpret_cast<void**>(&geoprocessor));
        geoprocessor = nullptr;
        hr = featureWorkspace->OpenTable(bstr.bstr(), &table);
    }
    const uint32_t status =
        reportOpenFailure(name, exists, hr, com::Ptr<IUnknown>(featureWorkspace), IFeatureWorkspace::iid);
    if (SUCCEEDED(hr) && table)
        dataset = table;
    return status;
}

uint32_t GeodbWorkspace::reportOpenFailure(const IORXString& name, bool& exists, HRESULT hr,
                                           com::Ptr<IUnknown> object, REFIID iid)
{
    // Sorts the result of an open. A success sets exists, a not-found code clears it, and both
    // answer 0. The code for "there but no object" sets exists and also answers 0, so the caller
    // can warn and go on. Anything else sets exists, is logged and returns a failure.
    exists = false;
    if (hr >= 0) {
        exists = true;
        return 0;
    }
    if (isOneOf(hr, kNotThere))
        return 0;
    exists = true;
    if (hr == kThereButNoObject)
        return 0;
    const std::string error = getComErrorText(object, iid);
    // The Oracle code for an identifier that is too long has nine characters, so the length test
    // only spares the search in shorter texts. It gets its own message in place of the general
    // one.
    if (error.size() > 8 && error.find("ORA-00972") != std::string::npos)
        return logNumberedMessage(logFile_, kORXError, kIdentifierTooLong, text(name));
    uint32_t status =
        logNumberedMessage(logFile_, kORXError, kDatasetNotOpened,
                           "table, feature class or relationship class", text(name), hresultText(hr), error);
    // Outside Pro a second message about Python follows, and its status replaces the first. The
    // casts are needed because the two settings pointers have different types; with neither set
    // the pointer is null and counts as not Pro.
    if (!isProRuntime(readerSettings_ ? static_cast<GeodbCommonSettings*>(readerSettings_)
                                      : static_cast<GeodbCommonSettings*>(writerSettings_)))
        status = logNumberedMessage(logFile_, kORXError, kPythonNeeded);
    return status;
}

uint32_t GeodbWorkspace::readWhereClauses()
{
    return readOwnOrFormatDefinitions(
        *mappingFile_, keyword_.str(), formatTypeName_.str(),
        [this](const std::string& keyword) { return readDefinitionWhereClauses(keyword); },
        [this] { return whereClauses_.empty(); });
}

uint32_t GeodbWorkspace::readDefinitionWhereClauses(const std::string& definitionKeyword)
{
    const auto keepClause = [this](const ORXObsoleteStringArrayImp& line, uint32_t at) -> uint32_t {
        // The clause is the single element after WHERE, so it has to be one quoted value in the
        // mapping file. "X_DEF", "roads", "WHERE", "id > 5" stores "id > 5" under "roads". A line
        // that ends with WHERE, or has an empty clause, stores nothing.
        if (at + 1 < line.count() && !line[at + 1].empty())
            whereClauses_.set(line[1].str(), line[at + 1].str());
        return 0;
    };
    return eachDefinitionHolding(*mappingFile_, definitionKeyword, "WHERE", keepClause);
}

uint32_t GeodbWorkspace::readSelectDefinitions()
{
    // Emptied first, because the fallback to the format type's own definitions is taken only when
    // this list is still empty after the first pass.
    selectDefinitions_.clear();
    selectIndex_ = 0;
    return readOwnOrFormatDefinitions(
        *mappingFile_, keyword_.str(), formatTypeName_.str(),
        [this](const std::string& keyword) { return collectSelectDefinitions(keyword); },
        [this] { return selectDefinitions_.count() == 0; });
}

uint32_t GeodbWorkspace::collectSelectDefinitions(const std::string& definitionKeyword)
{
    const auto keepSelect = [this](const ORXObsoleteStringArrayImp& line, uint32_t at) -> uint32_t {
        ORXObsoleteStringImp columns, tables, where;
        splitSelectStatement(line, at, columns, tables, where);
        // The condition may be missing, but a statement without columns or tables cannot be run,
        // so it ends the reading of definitions with an error.
        if (columns.empty() || tables.empty()) {
            logMessageWithParams(logFile_, kORXError, kSelectWithoutColumnsOrTables, {line[1].view()});
            return 1;
        }
        // Always four entries, with an empty condition stored as well: one entry fewer would shift
        // every later group for the readers that step by four.
        selectDefinitions_.appendString(line[1]);
        selectDefinitions_.appendString(columns);
        selectDefinitions_.appendString(tables);
        selectDefinitions_.appendString(where);
        return 0;
    };
    return eachDefinitionHolding(*mappingFile_, definitionKeyword, "SELECT", keepSelect);
}

void GeodbWorkspace::removeSelectDefinedTypes(IORXStringArray& featureTypes)
{
    std::vector<std::string> defined;
    for (uint32_t i = 0; i < selectDefinitions_.count(); i += 4)
        defined.push_back(selectDefinitions_[i].str());
    std::vector<std::string> kept;
    for (uint32_t i = 0; i < featureTypes.count(); ++i) {
        const std::string name = featureTypes.getElementText(i);
        bool isDefined = false;
        // Names are compared exactly, so a type written in another case stays in the list.
        for (const std::string& d : defined)
            isDefined = isDefined || d == name;
        if (!isDefined)
            kept.push_back(name);
    }
    // If nothing was removed the caller's list is left untouched. Otherwise it is rebuilt below in
    // its old order.
    if (kept.size() == featureTypes.count())
        return;
    featureTypes.clear();
    for (const std::string& name : kept)
        featureTypes.append(name.c_str());
}

HRESULT GeodbWorkspace::createQueryDef(com::Ptr<IQueryDef>& queryDef)
{
    // The pointer is cleared first, and a failure is returned unlogged for the caller to report.
    queryDef = nullptr;
    return featureWorkspace_->CreateQueryDef(&queryDef);
}

bool GeodbWorkspace::nextSelectDefinition(std::string& name, std::string& columns, std::string& tables,
                                          std::string& whereClause)
{
    constexpr uint32_t kGroupSize = 4;
    // The index counts definitions and not entries: at index 2 the group starts at entry 8, and at
    // least 12 entries must be present. Past the last whole group the outputs stay unchanged and
    // the answer is false.
    const uint32_t first = selectIndex_ * kGroupSize;
    if (first + kGroupSize > selectDefinitions_.count())
        return false;
    ++selectIndex_;
    name = selectDefinitions_.getElementText(first);
    columns = selectDefinitions_.getElementText(first + 1);
    tables = selectDefinitions_.getElementText(first + 2);
    whereClause = selectDefinitions_.getElementText(first + 3);
    return true;
}

com::Ptr<IUnknown> GeodbWorkspace::rasterWorkspace()
{
    com::Ptr<IUnknown> raster;
    // The result of the query is not looked at: a workspace without the interface simply gives
    // null, which findInRasterWorkspace tests for.
    if (workspace_)
        workspace_.QueryInterface(IRasterWorkspaceEx::iid, &raster);
    return raster;
}

com::Ptr<IWorkspaceDomains> GeodbWorkspace::workspaceDomains()
{
    return com::Ptr<IWorkspaceDomains>(workspace_);
}

uint32_t GeodbWorkspace::formatTypeCode() const
{
    // The reader's settings win when both are present. Without either the code is 0, and
    // findDataset and acceptsDatasetType choose their branch from that.
    if (readerSettings_)
        return static_cast<uint32_t>(readerSettings_->formatType);
    if (writerSettings_)
        return static_cast<uint32_t>(writerSettings_->formatType);
    return 0;
}

void GeodbWorkspace::resetGeoprocessorRetryForTesting()
{
    // The flag otherwise stays set for the life of the process, so a second test could not reach
    // the retry in findTable.
    geoprocessorRetryDone = false;
}

void GeodbWorkspace::splitSelectStatement(const IORXStringArray& words, uint32_t selectIndex,
                                          IORXString& columns, IORXString& tables, IORXString& whereClause)
{
    // Holds columns, tables and condition in that order, with part telling which one is being
    // filled. "X_DEF roads SELECT id, name FROM t WHERE id > 5" with the word SELECT at 2 gives
    // "id, name", "t" and "id > 5".
    std::string parts[3];
    int part = 0;
    const uint32_t count = words.count();
    for (uint32_t i = selectIndex + 1; i < count; ++i) {
        // The two words are matched in capitals only: a lower-case "from" stays in the column
        // list, the tables remain empty, and collectSelectDefinitions then refuses the statement.
        const std::string word = words.getElementText(i);
        // FROM ends the column list and WHERE the table list, once each;
        // the words after WHERE are the condition as written.
        if ((part == 0 && word == "FROM") || (part == 1 && word == "WHERE")) {
            ++part;
            continue;
        }
        // Each word brings a space in front, so a filled part starts with one that the trimming
        // below removes.
        parts[part] += ' ';
        parts[part] += word;
    }
    for (std::string& part : parts) {
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        // A part with no words, or with nothing but spaces, has no first position and must become
        // empty here; callers test for exactly that.
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
    }
    assign(columns, parts[0]);
    assign(tables, parts[1]);
    assign(whereClause, parts[2]);
}
