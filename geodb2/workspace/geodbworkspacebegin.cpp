// Beginning to write: the template document, the "Begin" statements, the
// domains, the definition lines, the spatial-domain and write-option
// directives and the write context the transaction type chooses.
#include "workspace/geodbworkspace.h"

#include "core/comresult.h"
#include "core/geodbyesvalue.h"
#include "core/geodbkeywordtables.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/geodbpathfunctions.h"
#include "core/status.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "core/geodbutilities.h"

#include "arcobjects/gdbxmlimport.h"
#include "arcobjects/geodatabase.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "dataset/geodbcontexts.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"
#include "wyn/ustringarray.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Imports the schema of a workspace document into a geodatabase.
constexpr CLSID kGdbImporterClsid = com::makeGuid("109CA64F-DE77-46F0-9D73-720BFF4111A3");
// The file stream and the geoprocessing environment an environment-manager
// file is loaded into.
constexpr CLSID kFileStreamClsid = com::makeGuid("381D1AA1-C06F-11D2-9F82-00C04F8ED211");
constexpr CLSID kEnvironmentManagerClsid = com::makeGuid("2AAF2B97-8381-469B-A2A7-FBD19AE43688");
constexpr IID kEnvironmentManagerIid = com::makeGuid("91C2EDF4-6E2C-43F5-B526-E1A94F6615AA");
// The class context given to CoCreateInstance: 0x17 is 1 + 2 + 4 + 16, so in-process servers and
// handlers, local servers and remote servers may all supply the object.
constexpr DWORD kAnyServer = 0x17;

constexpr uint32_t kDefaultTransactionInterval = 1000;

template <class I>
com::Ptr<I> createRunning(REFCLSID clsid)
{
    com::Ptr<IUnknown> unknown;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, kAnyServer, IID_IUnknown, reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return {};
    OleRun(unknown);
    com::Ptr<I> wanted;
    unknown.QueryInterface(I::iid, &wanted);
    return wanted;
}

}  // namespace

// Runs the writing set-up in a fixed order and stops at the first failure, without undoing earlier
// steps. The template import and the "Begin" statements can both change the geodatabase, so they
// come before the domains and definitions are read.
uint32_t GeodbWorkspace::beginWriting(GeodbWriterSettings* settings)
{
    if (!settings) {
        logNumberedMessage(logFile_, kORXError, kNoWriterSettings);
        return 1;
    }
    if (importTemplateFile(settings->templateFile))
        return 1;
    if (runSqlStatements(wyn::ex::UString("Begin"), settings->beginSqlStatements))
        return 1;
    // Set only once the template and the "Begin" statements have succeeded. The directive readers
    // below write through writerSettings_ without a null check, so none of them may run before
    // this assignment.
    writerSettings_ = settings;
    // The || chain keeps the order and skips the rest after a failure. Domains come first because
    // the definition lines are checked against those the geodatabase has.
    if (loadDomains() || readDefinitionLines() || readSpatialDomain() || readWriteOptions())
        return 1;
    return chooseWriteContext();
}

// Works in two phases: a name mapping is generated first, and the import runs only when that
// mapping has no conflicts. An empty path means no template and counts as success.
uint32_t GeodbWorkspace::importTemplateFile(const std::string& path)
{
    if (path.empty())
        return 0;
    logNumberedMessage(logFile_, kORXInform, kTemplateImportStarted, path);
    com::Ptr<IGdbXmlImport> importer = createRunning<IGdbXmlImport>(kGdbImporterClsid);
    // Failure to create the importer leaves by exception, unlike the other failures here, which
    // are logged and answered with 1. Callers need to be ready for both.
    if (!importer)
        throw com::ComError(E_POINTER);
    SuperString bstrPath(path);
    com::Ptr<IEnumNameMapping> mapping;
    VARIANT_BOOL conflicts = VARIANT_FALSE;
    HRESULT hr = importer->GenerateNameMapping(bstrPath.bstr(), workspace_, &mapping, &conflicts);
    if (FAILED(hr)) {
        logNumberedMessage(logFile_, kORXError, kTemplateImportFailed, path, hresultText(hr),
                           getComErrorText(importer, IGdbXmlImport::iid));
        return 1;
    }
    // A name clash ends the import before ImportWorkspace is called, so nothing of the template is
    // imported. The clashing names are joined with ", " into a single message.
    if (conflicts == VARIANT_TRUE) {
        std::vector<std::string> names;
        collectEnumeratedNames(mapping, names);
        std::string joined;
        joinStrings(names, joined, ", ", false);
        logNumberedMessage(logFile_, kORXError, kTemplateNamesConflict, path, joined);
        return 1;
    }
    // Takes the mapping generated above, so both calls must use the same document and workspace.
    // The final VARIANT_TRUE asks for the schema only, without the rows.
    hr = importer->ImportWorkspace(bstrPath.bstr(), mapping, workspace_, VARIANT_TRUE);
    if (FAILED(hr)) {
        logNumberedMessage(logFile_, kORXError, kTemplateImportFailed, path, hresultText(hr),
                           getComErrorText(importer, IGdbXmlImport::iid));
        return 1;
    }
    logNumberedMessage(logFile_, kORXInform, kTemplateImported, path);
    return 0;
}

// Passes each line with the given keyword to addFeatureTypeDefinition and stops at the first one
// refused. anyLine tells the caller whether the keyword occurred at all, which the status alone
// cannot, since no lines is also a success.
uint32_t GeodbWorkspace::readDefinitionLinesOf(const std::string& key, bool& anyLine)
{
    anyLine = false;
    // The read position belongs to the mapping file, not to this loop. Without the restart, a
    // second pass with another keyword would begin where the first one ended.
    mappingFile_->startLineIteration();
    uint32_t index = 0;
    for (;;) {
        ORXObsoleteStringArrayImp line;
        if (!mappingFile_->nextLineWithKeyword(key.c_str(), line))
            return 0;
        anyLine = true;
        // The number passed on counts matching lines from 0: the third line with this keyword gets
        // 2, wherever it stands in the mapping file.
        if (addFeatureTypeDefinition(line, index++))
            return 1;
    }
}

uint32_t GeodbWorkspace::readDefinitionLines()
{
    bool anyLine = false;
    if (readDefinitionLinesOf(keyword_.str() + "_DEF", anyLine))
        return 1;
    // The format type's lines are a fallback, not an addition: a single line under the writer's
    // own keyword is enough for all lines under the format type name to be ignored.
    if (!anyLine && readDefinitionLinesOf(formatTypeName_.str() + "_DEF", anyLine))
        return 1;
    // Has to wait for the last line, because a domain named by one definition may be defined by a
    // later one.
    return checkPendingDomains();
}

// Collects the values in a local object and copies it to the writer settings at the end, so a bad
// directive leaves the settings' previous spatial domain in place.
uint32_t GeodbWorkspace::readSpatialDomain()
{
    SpatialDomainSettings domain;
    if (spatialDomainFromKeywords(domain))
        return 1;
    ORXObsoleteStringImp units;
    if (mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_ANNOTATION_UNITS", units) &&
        !units.empty() && unitFromName(logFile_, units.str(), domain.annotationUnits))
        return 1;
    domain.gridSize1 = 0.0;
    mappingFile_->fetchNumberDirective(keyword_.data(), formatTypeName_.data(), "_GRID_1", domain.gridSize1);
    writerSettings_->spatialDomain = domain;
    return 0;
}

// A missing directive gives 0.0 and succeeds, whereas text that is not a number is logged as an
// error. The status is then whatever logNumberedMessage returns, and callers take non-zero as
// failure.
uint32_t GeodbWorkspace::readOrigin(const char* suffix, const char* label, double& origin)
{
    origin = 0.0;
    ORXObsoleteStringImp value;
    if (!mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), suffix, value))
        return 0;
    if (textToDouble(value.str(), origin))
        return 0;
    return logNumberedMessage(logFile_, kORXError, kKeywordValueNotANumber, label, value.str());
}

// Here suffix selects the directive, while label and axes serve only the messages. The fallback is
// used only when the directive is missing; text that does not parse is an error and does not fall
// back.
uint32_t GeodbWorkspace::readScale(const char* suffix, const char* label, const char* axes, double fallback,
                                   double& scale)
{
    ORXObsoleteStringImp value;
    if (!mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), suffix, value)) {
        scale = fallback;
        return 0;
    }
    if (!textToDouble(value.str(), scale)) {
        return logNumberedMessage(logFile_, kORXError, kKeywordValueNotANumber, label, value.str());
    }
    // A negative scale is corrected rather than refused: "-1000" becomes 1000, and the warning
    // shows both the text as written and the value used.
    if (scale < 0.0) {
        scale = std::fabs(scale);
        logNumberedMessage(logFile_, kORXWarning, kNegativeScale,
                           productWord_.getLossyConversion(wyn::ex::Encoding::System), axes, value.str(),
                           doubleToString(scale));
    }
    return 0;
}

uint32_t GeodbWorkspace::spatialDomainFromKeywords(SpatialDomainSettings& domain)
{
    if (readOrigin("_X_ORIGIN", "X_ORIGIN", domain.xOrigin) ||
        readOrigin("_Y_ORIGIN", "Y_ORIGIN", domain.yOrigin))
        return 1;
    // The fallback scales come from virtual functions, so the kind of workspace decides them when
    // the mapping file is silent.
    if (readScale("_XY_SCALE", "XY_SCALE", "X, Y", defaultXYScale(), domain.xyScale))
        return 1;
    ORXObsoleteStringImp value;
    if (mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_HAS_MEASURES", value))
        domain.hasMeasures = gdbStringHoldsYesValue(value.str());
    if (mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_HAS_Z_VALUES", value)) {
        // Only the comparison with AUTO_DETECT ignores case, so "auto_detect" matches too; other
        // values go to the yes/no test in their original spelling. The cast to unsigned char is
        // needed because toupper is undefined for negative char values.
        std::string upper = value.str();
        for (char& c : upper)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (upper == "AUTO_DETECT")
            domain.zMode = SpatialDomainSettings::kAutoDetectZ;
        else
            domain.zMode = gdbStringHoldsYesValue(value.str()) ? SpatialDomainSettings::kHasZ
                                                               : SpatialDomainSettings::kNoZ;
    }
    // Tested outside the directive's block, so the message also appears when automatic detection
    // is the mode domain already had and no directive changed it.
    if (domain.zMode == SpatialDomainSettings::kAutoDetectZ)
        logNumberedMessage(logFile_, kORXInform, kAutoDetectZ);
    if (readOrigin("_Z_ORIGIN", "Z_ORIGIN", domain.zOrigin))
        return 1;
    if (readScale("_Z_SCALE", "Z_SCALE", "Z", defaultZScale(), domain.zScale))
        return 1;
    double defaultZ = 0.0;
    mappingFile_->fetchNumberDirective(keyword_.data(), formatTypeName_.data(), "_DEFAULT_Z_VALUE", defaultZ);
    // The default Z goes straight to the writer settings, not into domain, so it stays set even if
    // a later step of the set-up fails.
    writerSettings_->defaultZValue = defaultZ;
    logNumberedMessage(logFile_, kORXInform, kDefaultZValue, doubleToString(defaultZ));
    // Measures use the number fetch, so a fetch that reports no value quietly gives origin 0 and
    // scale 100 instead of stopping the writer.
    if (!mappingFile_->fetchNumberDirective(keyword_.data(), formatTypeName_.data(), "_MEASURES_ORIGIN",
                                            domain.mOrigin))
        domain.mOrigin = 0.0;
    if (!mappingFile_->fetchNumberDirective(keyword_.data(), formatTypeName_.data(), "_MEASURES_SCALE",
                                            domain.mScale))
        domain.mScale = 100.0;
    return 0;
}

uint32_t GeodbWorkspace::readWriteOptions()
{
    const std::string product = productWord_.getLossyConversion(wyn::ex::Encoding::System);
    ORXObsoleteStringImp value;
    mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_SIMPLIFY_GEOM", value);
    writerSettings_->simplifyGeometry = gdbStringHoldsYesValue(value.str());
    logNumberedMessage(logFile_, kORXInform,
                       writerSettings_->simplifyGeometry ? kSimplifyingGeometry : kNotSimplifyingGeometry,
                       product);
    ORXObsoleteStringImp mode("INSERT");
    // The preset "INSERT" is never parsed: without the directive, defaultOperation_ keeps the
    // value it had, initially 0 for insert. With it, a word such as UPDATE is turned into its
    // code, here 1, before it is logged.
    if (mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_WRITER_MODE", mode)) {
        if (parseDbOperation(mode.str(), "", defaultOperation_))
            return 1;
        logNumberedMessage(logFile_, kORXInform, kWriterModeDirective, mode.str());
    }
    return loadEnvironmentManagerFile();
}

uint32_t GeodbWorkspace::loadEnvironmentManagerFile()
{
    IGeodbUtilityCenter* center = utilityCenterInstance();
    com::Ptr<IUnknown> environment;
    if (center)
        center->getComObject(environment);
    // An environment the utility centre already holds wins, and the file directives are then not
    // even read. Otherwise the writer's directive is tried first and the general keyword second.
    // An empty path or a file that does not exist is passed over without a message.
    if (!environment) {
        ORXObsoleteStringImp path;
        if (!mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_ENV_MGR_FILE", path))
            mappingFile_->fetchKeywordValue("GEODATABASE_ENV_MGR_FILE", path);
        // The file is trusted configuration: a persisted geoprocessing
        // environment, loaded once per process.
        if (!path.empty() && isExistingFile(path.str())) {
            // Only the utility centre keeps it for the datasets this writer
            // makes: loaded without one it would be lost unseen.
            if (!center)
                return logNumberedMessage(logFile_, kORXError, kEnvironmentNotKept,
                                          productWord_.getLossyConversion(wyn::ex::Encoding::System),
                                          path.str());
            com::Ptr<IStream> stream = createRunning<IStream>(kFileStreamClsid);
            // Both pointers refer to one object: IFile opens the file and IStream is what Load
            // reads from, so Open must come first. If the stream could not be created, the check
            // on file catches that as well.
            com::Ptr<IFile> file(stream);
            if (!file) {
                logErrorWithLocation(logFile_, "NULL pointer check failed.", "geodbworkspace", 3173);
                return 1;
            }
            SuperString bstrPath(path.str());
            if (const HRESULT hr = file->Open(bstrPath.bstr(), 1); FAILED(hr)) {
                logErrorWithLocation(logFile_, comErrorMessage("IFile::Open()", hr), "geodbworkspace", 3176);
                return 1;
            }
            com::Ptr<IUnknown> manager = createRunning<IUnknown>(kEnvironmentManagerClsid);
            com::Ptr<IUnknown> managerInterface;
            if (manager)
                manager.QueryInterface(kEnvironmentManagerIid, &managerInterface);
            // One check on persist covers three failures: the manager was not created, it lacks
            // the requested interface, or it cannot be loaded from a stream.
            com::Ptr<IPersistStream> persist(managerInterface);
            if (!persist) {
                logErrorWithLocation(logFile_, "NULL pointer check failed.", "geodbworkspace", 3180);
                return 1;
            }
            if (const HRESULT hr = persist->Load(stream); FAILED(hr)) {
                logErrorWithLocation(logFile_, comErrorMessage("IPersistStream::Load()", hr),
                                     "geodbworkspace", 3183);
                return 1;
            }
            // Handed over only after a successful load, so a failed one leaves the centre without
            // an environment and a later writer tries again.
            center->setComObject(managerInterface);
        }
    }
    // Reached whether or not an environment file was used, so the settings carry the workspace on
    // every successful path.
    writerSettings_->esriWorkspace = com::Ptr<IUnknown>(workspace_);
    return 0;
}

// Builds the context that later writing goes through. Without a directive the type is
// TRANSACTIONS; a directive that yields empty text counts as NONE. Type names are compared
// exactly, so any other spelling is refused.
uint32_t GeodbWorkspace::chooseWriteContext()
{
    ORXObsoleteStringImp type("TRANSACTIONS");
    mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), "_TRANSACTION_TYPE", type);
    const std::string typeText = type.str();
    writerSettings_->transactionType = typeText;
    uint32_t interval = kDefaultTransactionInterval;
    uint32_t startNumber = 0;
    // Only these types use the interval and start number. With NONE the two directives are not
    // read, so a malformed number there raises no error.
    const bool counted = typeText == "TRANSACTIONS" || typeText == "VERSIONING" || typeText == "EDIT_SESSION";
    if (counted) {
        const struct {
            const char* suffix;
            const char* name;
            uint32_t message;
            // A reference to the local variable, so the loop stores each parsed number directly in
            // interval or startNumber. A missing or empty directive leaves the defaults, 1000 and
            // 0.
            uint32_t& target;
        } numbers[] = {{"_TRANSACTION_INTERVAL", "TRANSACTION_INTERVAL", kBadTransactionInterval, interval},
                       {"_TRANSACTION", "TRANSACTION", kBadTransactionNumber, startNumber}};
        for (const auto& number : numbers) {
            ORXObsoleteStringImp value;
            if (!mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), number.suffix,
                                              value) ||
                value.empty())
                continue;
            int32_t parsed = 0;
            // Negative numbers are refused before the cast, since -1 would otherwise turn into
            // 4294967295. Zero is accepted for both directives.
            if (!textToInt(value.data(), parsed) || parsed < 0)
                return logNumberedMessage(logFile_, kORXError, number.message, number.name, value.str());
            number.target = static_cast<uint32_t>(parsed);
        }
    }
    IGeodbContext* context = nullptr;
    if (typeText == "VERSIONING" || typeText == "EDIT_SESSION") {
        // Edit sessions take only the interval; a start number is reported and dropped, not
        // treated as an error.
        if (startNumber != 0)
            logNumberedMessage(logFile_, kORXWarning, kStartNumberIgnored, typeText);
        context = new GeodbEditSessionContext(logFile_, this, interval);
    } else if (typeText == "TRANSACTIONS") {
        context = new GeodbTransactionContext(logFile_, this, startNumber, interval);
    } else if (typeText == "NONE" || typeText.empty()) {
        context = new GeodbNullContext(logFile_, this);
    } else {
        return logNumberedMessage(logFile_, kORXError, kUnknownTransactionType, typeText);
    }
    // The old context is deleted only once a new one exists, so an unknown type leaves the
    // previous context in use. Deleting null on the first call does nothing.
    delete writeContext_;
    writeContext_ = context;
    // The context is already stored when it is announced, so if that fails the workspace still
    // owns it and its destructor deletes it.
    return failedAsOne(writeContext_->announce());
}
