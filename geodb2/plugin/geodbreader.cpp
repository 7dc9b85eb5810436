/*
 * Connects a reader to a geodatabase, gathers what is to be read, and turns the host's constraints
 * into search settings. An open connects through the workspace factory, takes in definition lines,
 * then directives, and last tells the workspace to begin reading; each step fills the settings or
 * options that later steps use. Setting constraints on a reader that is not yet open runs that
 * same sequence first. Zero means success in the calls that return a status, while the two bool
 * queries return true for yes. The workspace, cursor, dataset and utility centre are raw pointers
 * that the destructor gives back in a fixed order.
 */
#include "plugin/geodbreader.h"
#include "plugin/geodbkinds.h"

#include "core/geodbmessages.h"
#include "core/archivewhere.h"
#include "core/status.h"
#include "plugin/geodbentrypoints.h"
#include "core/geodbformattypes.h"
#include "core/geodbreleasechecks.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbdataset.h"
#include "workspace/geodbworkspace.h"
#include "workspace/geodbworkspacefactory.h"

#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "orx/iorxsession.h"
#include "orx/orxpluginutil.h"

#include "com/apartment.h"

using wyn::ex::UString;

namespace {

// The opening, closing and abort messages go to the host's plug-in log;
// a host that has not set one gets them in the reader's log.
void logProductMessage(IORXLogFile* readerLog, uint32_t number, int32_t severity, const UString& word)
{
    IORXLogFile* pluginLog = ORXPluginStatics::logFile();
    LogFile::log(pluginLog ? pluginLog : readerLog, MessagePack(number, severity, {word}));
}

}  // namespace

// The settings take their log from the host objects, so those must be in place before a reader is
// constructed.
GeodbReader::GeodbReader(std::string formatTypeName, std::string keyword)
    : formatTypeName_(std::move(formatTypeName)), keyword_(std::move(keyword)),
      displayName_("Esri Geodatabase"), typeWhereClauses_(orxHashString, 16, orxEqualString),
      settings_(std::make_unique<GeodbReaderSettings>(readerHostObjects().log))
{
    // Every successful initialisation (S_FALSE too) is balanced on
    // destruction; a thread already in another model is left alone.
    uninitializeCom_ = SUCCEEDED(CoInitialize(nullptr));
    // Reads the member, not the parameter, which has been moved from by now. The text set in the
    // initialiser list only holds until this line.
    displayName_ = UString(productDisplayName(formatTypeName_));
    registerGeodbKinds();
}

GeodbReader::~GeodbReader()
{
    // Needs the session, so it runs before session_ is cleared and the utility centre released
    // below.
    options_.search.clearSpatialConstraint(session_);
    settings_.reset();
    // The cursor goes before its dataset, and both go before the workspace they were opened from.
    deleteCurrentCursor();
    deleteCurrentDataset();
    if (utilityCenter_)
        utilityCenter_->releaseComObject();
    if (workspace_)
        GeodbWorkspaceFactory::release(GeodbWorkspaceFactory::existingInstance(), workspace_);
    session_ = nullptr;  // the utility centre owns it
    if (utilityCenter_) {
        utilityCenter_->release();
        utilityCenter_ = nullptr;
    }
    if (uninitializeCom_)
        CoUninitialize();
    rasterTypeList_.Release();
}

IORXLogFile* GeodbReader::log() const
{
    return readerHostObjects().log;
}

IORXMappingFile* GeodbReader::mapping() const
{
    return readerHostObjects().mapping;
}

// The result holds a copy of the session pointer and names as they are now, so a source built
// before the host services are connected does not see a session set afterwards.
ReaderDirectiveSource GeodbReader::directiveSource() const
{
    ReaderDirectiveSource source;
    source.log = log();
    source.mapping = mapping();
    source.keyword = keyword_;
    source.formatTypeName = formatTypeName_;
    source.displayName = displayName_;
    source.session = session_;
    return source;
}

UString GeodbReader::closingWord() const
{
    return UString(formatTypeName_ == kw::ESRI_KNOWLEDGE_GRAPH ? "Esri Knowledge" : "Esri Geodatabase");
}

// The two list queries are recognised by exactly five parameters with the query name at index 1.
// They are answered before the opened_ test, so they work on an open reader too, and they neither
// connect nor mark the reader as open. An ordinary open on an open reader succeeds at once and
// ignores its arguments, which is what lets the host call open after setConstraints has already
// done the work.
uint32_t GeodbReader::openUnguarded(const char* datasetName, IORXStringArray& params)
{
    if (params.count() == 5) {
        const std::string query = params.getElementText(1);
        if (query == "DYNAMIC_SELECT_MOSAIC_RASTER_TYPE_QUERY")
            return failedAsOne(listRasterTypes());
        if (query == "DYNAMIC_SELECT_MOSAIC_RASTER_TEMPLATE_QUERY")
            return failedAsOne(listRasterTemplates(params));
    }
    if (opened_)
        return 0;
    return openReading(datasetName, params);
}

uint32_t GeodbReader::openReading(const char* datasetName, const IORXStringArray& params)
{
    if (connectToDataset(datasetName, params))
        return 1;
    if (fetchDefinitionLines())
        return 1;
    // Parameters, when there are any, replace the mapping file's directives altogether. The lazy
    // open passes an empty array and so takes the directive route.
    const uint32_t directives = params.count() > 0 ? parseReaderParameters(params) : fetchReaderDirectives();
    if (directives)
        return 1;
    // Comes after the directives because the two retrieve flags in options_ are filled by them.
    if (workspace_->beginReading(params, settings_.get(), options_.retrieveAllTableNames,
                                 options_.retrieveAllSchemas))
        return 1;
    // Set only once every step has succeeded, so a failed open can be tried again;
    // connectToDataset then gives back the workspace left over.
    opened_ = true;
    return 0;
}

uint32_t GeodbReader::connectToDataset(const char* datasetName, const IORXStringArray& params)
{
    const UString openingWord(productDisplayName(formatTypeName_));
    logProductMessage(log(), kReaderOpening, kORXInform, openingWord);
    if (ensureHostServices())
        return 1;
    recordInstalledProduct(*settings_);

    // Built after ensureHostServices, which is handed session_, because the source copies that
    // pointer.
    ReaderDirectiveSource source = directiveSource();
    ORXObsoleteStringImp persistent;
    // Without the directive the setting keeps its value. It must be settled before openWorkspace,
    // which receives the settings.
    if (source.fetch("_PERSISTENT_CONNECTION", persistent))
        settings_->persistentConnection = gdbStringHoldsYesValue(persistent.str());

    GeodbWorkspaceFactory* factory = GeodbWorkspaceFactory::instance(log());
    if (!factory)
        return reportNoWorkspace();
    // A workspace left by an open that failed later is given back before a
    // new one is opened.
    if (workspace_)
        GeodbWorkspaceFactory::release(factory, workspace_);
    // The release above was handed the factory, so the pointer is fetched and checked anew instead
    // of being reused.
    factory = GeodbWorkspaceFactory::instance(log());
    if (!factory)
        return reportNoWorkspace();
    const ORXObsoleteStringImp typeName(formatTypeName_), keyword(keyword_),
        dataset(datasetName ? datasetName : "");
    return GeodbWorkspaceFactory::openWorkspace(factory, mapping(), readerHostObjects().extra, typeName,
                                                keyword, dataset, &params, *settings_, workspace_)
               ? 1
               : 0;
}

uint32_t GeodbReader::ensureHostServices()
{
    return connectHostServices(readerHostObjects(), utilityCenter_, session_);
}

// The logger's return value is passed on as the failure status of the open, so it has to stay
// non-zero.
uint32_t GeodbReader::reportNoWorkspace()
{
    return logNumberedMessageU(log(), kORXError, kNoWorkspaceFactory, displayName_);
}

// A non-empty _DATASET wins. Failing that, the mere presence of _CONNECTION_FILE is enough: the
// name is handed back empty and the call succeeds, without passing on the file's own text. With
// neither, an error naming both directives is logged and its status returned.
uint32_t GeodbReader::fetchDatasetName(ORXObsoleteStringImp& name)
{
    const ReaderDirectiveSource source = directiveSource();
    if (source.fetch("_DATASET", name) && !name.empty())
        return 0;
    ORXObsoleteStringImp connectionFile;
    if (source.fetch("_CONNECTION_FILE", connectionFile)) {
        name = ORXObsoleteStringImp();
        return 0;
    }
    return logNumberedMessageU(log(), kORXError, kNoDatasetName, displayName_, UString("DATASET"),
                               UString("_CONNECTION_FILE"));
}

uint32_t GeodbReader::fetchReaderDirectives()
{
    // The leading :: selects the free function; without it the name would resolve to this member,
    // which takes no arguments.
    return ::fetchReaderDirectives(directiveSource(), options_, *settings_);
}

uint32_t GeodbReader::parseReaderParameters(const IORXStringArray& params)
{
    return ::parseReaderParameters(directiveSource(), params, options_, *settings_);
}

// Having no mapping file is not an error, since a reader may be driven by parameters alone.
// Running out of matching lines is the normal end of the loop; a line that fails to process stops
// it.
uint32_t GeodbReader::fetchDefinitionLines()
{
    IORXMappingFile* file = mapping();
    if (!file)
        return 0;
    const std::string name = keyword_ + "_DEF";
    // Starts again from the top of the file, so that lines passed by an earlier iteration are not
    // missed.
    file->startLineIteration();
    for (;;) {
        ORXObsoleteStringArrayImp line;
        if (!file->nextLineWithKeyword(name.c_str(), line))
            return 0;
        if (processDefinitionLine(line))
            return 1;
    }
}

// Index 1 holds the feature type, and name and value pairs follow from index 2. For example, the
// six elements X_DEF, roads, geodb_where_wwjd, A=1, WIDTH, number store the clause A=1 for roads
// and leave WIDTH as its only attribute name.
uint32_t GeodbReader::processDefinitionLine(const IORXStringArray& line)
{
    // A line without a feature type defines nothing.
    if (line.count() < 2)
        return 0;
    const std::string featureType = line.getElementText(1);
    std::vector<std::string> names;
    // Testing i + 1 drops a trailing name without a value: with five elements the pair at 2 and 3
    // is read, then i is 4 and 5 < 5 ends the loop.
    for (uint32_t i = 2; i + 1 < line.count(); i += 2) {
        const std::string name = line.getElementText(i);
        const std::string value = line.getElementText(i + 1);
        if (name == "geodb_type")
            continue;
        if (name == "geodb_where_wwjd") {
            // An empty clause is not stored, so it does not replace one from an earlier line for
            // the same type.
            if (!value.empty())
                typeWhereClauses_.set(featureType, value);
        } else if (name == "orx_attribute_reading") {
            // Other values are passed over silently, and the name never becomes an attribute.
            if (value == "defined")
                settings_->definedAttributeTypes.push_back(featureType);
        } else {
            names.push_back(name);
        }
    }
    // Recorded even when the list is empty, as for a line that holds only directives.
    settings_->attributeNames.set(featureType, names);
    return 0;
}

uint32_t GeodbReader::abortUnguarded()
{
    logProductMessage(log(), kReaderAborting, kORXWarning, closingWord());
    // Must precede close, which hands this flag to the workspace. The guarded close is called, not
    // closeUnguarded, so an exception while closing is reported there and the abort still returns
    // success.
    aborted_ = true;
    (void)close();  // an abort succeeds; a failed close has logged its own message
    return 0;
}

// A failed End statement fails the close, and so the read: its message is
// an error.
uint32_t GeodbReader::closeUnguarded()
{
    logProductMessage(log(), kReaderClosing, kORXInform, closingWord());
    // Closing without a workspace succeeds. The workspace object itself is kept here and given
    // back by the destructor or the next connect.
    if (workspace_ && workspace_->close(aborted_))
        return 1;
    return 0;
}

// Decides from the format type name given at construction, so it can be answered before an open. A
// personal geodatabase falls to the default and is reported as unsupported.
bool GeodbReader::isWorkspaceKindSupportedUnguarded()
{
    switch (workspaceCategory(formatTypeFromName(formatTypeName_))) {
    case kWorkspaceEnterprise:
    case kWorkspaceFile:
    case kWorkspaceKnowledgeGraph:
    case kWorkspaceMobile: return true;
    default: return false;
    }
}

// Fills a flat list that alternates category and property. Asking for orx_all_features gives four
// elements: orx_all_features, orx_feature_type, orx_all_features, orx_where. An asterisk lists
// every category; a null or unknown one leaves the list empty and returns false.
bool GeodbReader::getPropertiesUnguarded(const char* category, IORXStringArray& properties)
{
    struct Category {
        const char* name;
        std::vector<const char*> properties;
    };
    const WorkspaceCategory kind = workspaceCategory(settings_->formatType);
    std::vector<const char*> metadata = {"orx_feature_type",
                                         "orx_feature_identifier",
                                         "orx_contains_spatial_column",
                                         "orx_geometry",
                                         "orx_dimension",
                                         "orx_min_x",
                                         "orx_min_y",
                                         "orx_max_x",
                                         "orx_max_y"};
    // The entry count is offered for personal and file geodatabases only.
    if (kind == kWorkspacePersonal || kind == kWorkspaceFile)
        metadata.push_back("orx_num_entries");
    const std::vector<Category> categories = {
        {"orx_search_type",
         {"orx_all_features", "orx_envelope_intersects", "orx_metadata", "orx_get_version_list",
          "orx_get_historical_version_list"}},
        {"orx_all_features", {"orx_feature_type", "orx_where"}},
        {"orx_envelope_intersects", {"orx_feature_type", "orx_where"}},
        {"orx_metadata", metadata},
        {"orx_get_version_list",
         {"orx_version_access", "orx_version_creation_time", "orx_version_description", "orx_version_name",
          "orx_version_parent_name"}},
        {"orx_get_historical_version_list", {"orx_historical_version_timestamp", "orx_version_name"}},
    };
    properties.clear();
    const std::string wanted = category ? category : "";
    bool matched = false;
    for (const Category& c : categories) {
        if (wanted != "*" && wanted != c.name)
            continue;
        matched = true;
        for (const char* property : c.properties) {
            properties.append(c.name);
            properties.append(property);
        }
    }
    return matched;
}

int32_t GeodbReader::queryOptionUnguarded(int32_t option)
{
    return option == 1 ? static_cast<int32_t>(settings_->useRichGeometry) : 0;
}

uint32_t GeodbReader::setConstraintsUnguarded(IORXFeature& constraint)
{
    if (!opened_) {
        // The lazy open runs the whole open (definition lines and the start
        // of reading included), so that a later open finds nothing missing.
        ORXObsoleteStringImp datasetName;
        if (fetchDatasetName(datasetName))
            return 1;
        const ORXObsoleteStringArrayImp noParameters;
        if (openReading(datasetName.data(), noParameters))
            return 1;
    }
    return failedAsOne(parseConstraintFeature(constraint));
}

// Starts by undoing the previous constraint: cursor, spatial search, where clause and read mode.
// Nothing carries over from one call to the next, even if this one then fails.
uint32_t GeodbReader::parseConstraintFeature(IORXFeature& constraint)
{
    deleteCurrentCursor();
    options_.search.clearSpatialConstraint(session_);
    options_.whereClause = std::string();
    options_.readMode = kReadFeatures;

    if (!workspace_ || workspace_->setSearchConstraints(settings_.get(), constraint))
        return 1;

    ORXObsoleteStringImp where;
    if (constraint.getAttributeEncoded("orx_where", "utf-16le", where))
        options_.whereClause = SuperString::fromUtf16OrxString(where);
    // Runs whether or not the constraint has its own where clause, so the archive clause still
    // applies. The reset above keeps it from piling up over repeated calls.
    joinWhereClauses(options_.whereClause, options_.archiveWhereClause);

    ORXObsoleteStringImp searchType;
    constraint.getAttribute("orx_search_type", searchType);
    const std::string& type = searchType.str();
    if (type == "orx_all_features")
        return 0;
    if (type == "orx_envelope_intersects") {
        ReaderSearchSettings& search = options_.search;
        search.envelopeGiven = true;
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        if (constraint.getBoundingBox(minX, maxX, minY, maxY) != 0)
            return 1;
        // The bounding box arrives as minimum and maximum x, then minimum and maximum y, but the
        // envelope is stored as minimum x, minimum y, maximum x, maximum y. A box of 0, 10, 5, 20
        // is therefore stored as 0, 5, 10, 20.
        search.envelope[0] = minX;
        search.envelope[1] = minY;
        search.envelope[2] = maxX;
        search.envelope[3] = maxY;
        search.searchMethod = kRelationIntersects;
        logNumberedMessage(log(), kORXInform, kEnvelopeConstraint, doubleToString(minX), doubleToString(minY),
                           doubleToString(maxX), doubleToString(maxY));
        return 0;
    }
    if (type == "orx_metadata") {
        options_.readMode = kReadMetadata;
        return 0;
    }
    if (type == "orx_get_version_list") {
        options_.readMode = kReadVersionList;
        return 0;
    }
    if (type == "orx_get_historical_version_list") {
        options_.readMode = kReadHistoricalVersionList;
        return 0;
    }
    // Reached for any search type not matched above. By then the previous constraint has been
    // cleared and the new where clause is in place.
    return logNumberedMessage(log(), kORXError, kUnknownSearchType, "orx_search_type", type,
                              displayName_.getLossyConversion(wyn::ex::Encoding::System));
}
