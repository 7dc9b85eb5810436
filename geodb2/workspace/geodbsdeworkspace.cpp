/*
 * Adds versions, historical markers and multi-user editing to the base workspace. open() has to
 * come first, because it fetches the interfaces, user and version name that later calls use. For a
 * read of differences, beginReading() sets up a comparison workspace and nextDataset() pairs each
 * dataset with its table there. For a write, beginWriting() settles whether to reconcile and post,
 * and close() does it after the base has closed. Methods that return a status give 0 for success,
 * and several throw com::ComError when an interface they need is null.
 */
#include "workspace/geodbsdeworkspace.h"

#include "workspace/geodbtableinfo.h"
#include "core/geodbutilities.h"
#include "core/status.h"
#include "workspace/geodbversion.h"

#include "core/dateconversion.h"
#include "core/geodbyesvalue.h"
#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "dataset/geodbcontexts.h"
#include "dataset/igeodbdataset.h"
#include "dataset/igeodbtable.h"

#include "arcobjects/dataset.h"
#include "arcobjects/table.h"
#include "arcobjects/workspace.h"
#include "com/bstr.h"
#include "com/comerror.h"
#include "com/variant.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxmappingfile.h"

#include <cctype>
#include <memory>
#include <strings.h>

namespace {

// Select, insert, update and delete: what a child version's writer needs.
constexpr uint32_t kAllPrivileges = 15;
constexpr const char* kDefaultVersion = "DEFAULT";

// The code is logged as a signed 32-bit number, so E_POINTER (0x80004003) reads as -2147467261.
std::string decimal(HRESULT hr)
{
    return std::to_string(static_cast<int32_t>(hr));
}

// A connection property as text; absent reads as empty.
std::string propertyText(IPropertySet* properties, const char16_t* name)
{
    com::Variant value, text;
    // A failed lookup counts as an absent property, so the caller gets an empty string and no
    // error.
    if (FAILED(properties->GetProperty(com::Bstr(name).get(), value.out())) || value.vt == VT_EMPTY)
        return {};
    com::check(text.changeType(VT_BSTR, &value));
    return SuperString(text.bstrVal).stdString();
}

const char* accessText(esriVersionAccess access)
{
    // Any value other than private and public ends in "protected", so an unexpected code still
    // gets a text.
    switch (access) {
    case esriVersionAccessPrivate: return "private";
    case esriVersionAccessPublic: return "public";
    default: break;
    }
    return "protected";
}

}  // namespace

GeodbSDEWorkspace::GeodbSDEWorkspace(IORXMappingFile* mappingFile, IORXLogFile* logFile,
                                     IORXCoordSysManager* coordinateSystemService,
                                     const IORXString& formatTypeName, const IORXString& keyword,
                                     bool historicalConnection)
    : GeodbWorkspace(mappingFile, logFile, coordinateSystemService, formatTypeName, keyword),
      historicalConnection_(historicalConnection)
{
}

// Defined here because differenceDataset_ deletes an IGeodbDataset, a class the header only
// forward-declares.
GeodbSDEWorkspace::~GeodbSDEWorkspace() = default;

uint32_t GeodbSDEWorkspace::open(com::Ptr<IWorkspace> workspace)
{
    // The base goes first, since readDbmsKind() below works on workspace_, which this class does
    // not set itself. A null workspace fails even if the base accepts it.
    if (GeodbWorkspace::open(workspace) || !workspace)
        return 1;
    // Later calls test these members for null: findVersion() throws without the first,
    // findHistoricalVersion() throws without the second, and startEditing() falls back to the base
    // without the third.
    versionedWorkspace_ = queryOrThrow<IVersionedWorkspace>(workspace);
    historicalWorkspace_ = queryOrThrow<IHistoricalWorkspace>(workspace);
    multiuserEdit_ = queryOrThrow<IMultiuserWorkspaceEdit>(workspace);
    com::Ptr<IPropertySet> properties;
    const HRESULT hr = workspace->get_ConnectionProperties(&properties);
    // A null result with a success code is a failure too. E_POINTER then takes the code's place,
    // so that the message does not report a success value. The lookups further down do the same.
    if (FAILED(hr) || !properties)
        return logNumberedMessage(logFile_, kORXError, kAnnotationPropertyNotSet, "get",
                                  "ConnectionProperties", "IWorkspace", "Enterprise Geodatabase", "workspace",
                                  decimal(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(workspace, IWorkspace::iid), "");
    if (readDbmsKind())
        return 1;
    userName_ = propertyText(properties, u"USER");
    versionName_ = propertyText(properties, u"VERSION");
    // Needs userName_ from above: user "gis" with version "edits" gives "GIS.edits". On a
    // historical connection the name stays as it was read.
    if (!historicalConnection_)
        qualifyVersionName(versionName_);
    return 0;
}

uint32_t GeodbSDEWorkspace::readDbmsKind()
{
    com::Ptr<IDatabaseConnectionInfo> info = queryOrThrow<IDatabaseConnectionInfo>(workspace_);
    if (!info)
        throw com::ComError(E_POINTER);
    esriConnectionDBMS code = esriDBMS_Unknown;
    const HRESULT hr = info->get_ConnectionDBMS(&code);
    // An unreadable DBMS is only a warning: the kind becomes 0 and the open goes on.
    if (FAILED(hr)) {
        logNumberedMessage(logFile_, kORXWarning, kDbmsNotKnown, decimal(hr),
                           getComErrorText(info, IDatabaseConnectionInfo::iid));
        dbmsKind_ = 0;
        return 0;
    }
    toDbmsKind(static_cast<int32_t>(code), dbmsKind_);
    return 0;
}

void GeodbSDEWorkspace::qualifyVersionName(std::string& name) const
{
    // Any dot counts as an owner, so qualifying a name twice changes nothing.
    if (name.find('.') != std::string::npos)
        return;
    std::string owner = userName_;
    // The cast to unsigned char matters for letters outside ASCII, because toupper is undefined
    // for negative values other than EOF.
    for (char& c : owner)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    name = owner + "." + name;
}

void GeodbSDEWorkspace::removeTableQualifier(std::string& name)
{
    // On these three kinds the part up to the first dot is dropped, so "city.gis.roads" becomes
    // "gis.roads". This has to happen before the user's name is compared with the start of what
    // remains.
    const bool databaseQualified =
        dbmsKind_ == kDbmsSqlServer || dbmsKind_ == kDbmsDb2 || dbmsKind_ == kDbmsPostgreSql;
    if (const size_t dot = name.find('.'); databaseQualified && dot != std::string::npos)
        name.erase(0, dot + 1);
    // The owner is removed only when the reader settings ask for it; without reader settings the
    // work ends here.
    if (!readerSettings_ || !readerSettings_->removeTableQualifier || userName_.empty())
        return;
    // With user "GIS", "gis.roads" has its dot at index 3 and becomes "roads", while "gis2.roads"
    // has a '2' there and stays whole. The size test keeps that index inside the name.
    if (name.size() > userName_.size() && name[userName_.size()] == '.' &&
        strncasecmp(name.c_str(), userName_.c_str(), userName_.size()) == 0)
        name.erase(0, userName_.size() + 1);
}

uint32_t GeodbSDEWorkspace::reportMissingDataset(const IORXStringArray& names)
{
    // Logged as a warning with status 0, so a caller that must fail on a missing dataset has to
    // return its own error, as nextDataset() does.
    logFile_->logMessageNumWithParams(kEnterpriseMissingDataset, names, kORXWarning);
    return 0;
}

// Versions and historical markers

uint32_t GeodbSDEWorkspace::findVersion(const std::string& name, GeodbVersion*& version)
{
    version = nullptr;
    if (!versionedWorkspace_)
        throw com::ComError(E_POINTER);
    SuperString text(name);
    com::Ptr<IVersion> found;
    const HRESULT hr = versionedWorkspace_->FindVersion(text.bstr(), &found);
    if (FAILED(hr) || !found)
        return logNumberedMessage(
            logFile_, kORXError, kVersionNotFound, name, decimal(FAILED(hr) ? hr : E_POINTER),
            getComErrorText(versionedWorkspace_, IVersionedWorkspace::iid), "", "", "", "", "");
    // The record is owned here until it has loaded, so a failed load frees it. After the release
    // it belongs to the caller, who must delete it; on failure the caller's pointer stays null.
    auto record = std::make_unique<GeodbVersion>(logFile_);
    if (record->load(found))
        return 1;
    version = record.release();
    return 0;
}

uint32_t GeodbSDEWorkspace::findHistoricalVersion(const std::string& marker,
                                                  com::Ptr<IHistoricalVersion>& out)
{
    out = nullptr;
    if (!historicalWorkspace_)
        throw com::ComError(E_POINTER);
    SuperString text(marker);
    const HRESULT hr = historicalWorkspace_->FindHistoricalVersionByName(text.bstr(), &out);
    if (FAILED(hr) || !out) {
        // Cleared again because the call may have failed after writing to it; a logged failure
        // always leaves the caller with null.
        out = nullptr;
        return logNumberedMessage(logFile_, kORXError, kHistoricalVersionNotFound, marker,
                                  decimal(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(historicalWorkspace_, IHistoricalWorkspace::iid));
    }
    return 0;
}

void GeodbSDEWorkspace::resetReading()
{
    GeodbWorkspace::resetReading();
    // Each enumerator is fetched once and then kept. If this method has not supplied them,
    // readVersionList() reports an empty list but readHistoricalVersionList() throws.
    if (!versionInfos_ && versionedWorkspace_)
        com::check(versionedWorkspace_->get_Versions(&versionInfos_));
    if (!historicalMarkers_ && historicalWorkspace_)
        com::check(historicalWorkspace_->get_HistoricalMarkers(&historicalMarkers_));
    // Only the version list starts again; the markers go on where they
    // stopped.
    if (versionInfos_)
        com::check(versionInfos_->Reset());
}

uint32_t GeodbSDEWorkspace::readVersionList(IORXFeature& feature, bool& endOfList)
{
    // Starts as true so that every early return, failures included, also tells the caller to stop.
    // Only a completely filled feature sets it to false.
    endOfList = true;
    if (!versionInfos_)
        return 0;
    com::Ptr<IVersionInfo> info;
    // An enumerator ends with S_FALSE, which is a success code, so the test is against S_OK and
    // not FAILED().
    if (versionInfos_->Next(&info) != S_OK || !info)
        return 0;
    SuperString name;
    com::check(info->get_VersionName(name.bstrOut()));
    GeodbVersion* found = nullptr;
    // The listed entry supplies just the name; the version itself is looked up again by it. One
    // that can no longer be found fails the read and is not skipped.
    if (findVersion(name.stdString(), found))
        return 1;
    std::unique_ptr<GeodbVersion> version(found);
    if (fillVersionFeature(feature, *version))
        return 1;
    endOfList = false;
    return 0;
}

uint32_t GeodbSDEWorkspace::fillVersionFeature(IORXFeature& feature, GeodbVersion& version)
{
    com::Ptr<IVersionInfo> info;
    com::check(version.version()->get_VersionInfo(&info));
    if (!info)
        throw com::ComError(E_POINTER);
    esriVersionAccess access = esriVersionAccessPrivate;
    com::Variant created;
    SuperString description, parentName;
    com::Ptr<IVersionInfo> parent;
    com::check(info->get_Access(&access));
    com::check(info->get_Created(created.out()));
    com::check(info->get_Description(description.bstrOut()));
    com::check(info->get_Parent(&parent));
    // A version without a parent, such as DEFAULT, keeps an empty parent name.
    if (parent)
        com::check(parent->get_VersionName(parentName.bstrOut()));
    feature.setFeatureType("VersionInfo");
    feature.setAttribute("orx_version_access", accessText(access));
    feature.setAttribute("orx_version_creation_time", variantDateToString(created).c_str());
    feature.setAttribute("orx_version_description", description.stdString().c_str());
    feature.setAttribute("orx_version_name", version.name().c_str());
    feature.setAttribute("orx_version_parent_name", parentName.stdString().c_str());
    return 0;
}

uint32_t GeodbSDEWorkspace::readHistoricalVersionList(IORXFeature& feature, bool& endOfList)
{
    endOfList = true;
    if (!historicalMarkers_)
        throw com::ComError(E_POINTER);
    com::Ptr<IHistoricalMarker> marker;
    if (historicalMarkers_->Next(&marker) != S_OK || !marker)
        return 0;
    SuperString name;
    com::check(marker->get_Name(name.bstrOut()));
    com::Ptr<IHistoricalVersion> version;
    // The time stamp is read from the historical version, so each marker is first resolved to one
    // by its name.
    if (findHistoricalVersion(name.stdString(), version))
        return 1;
    com::Variant moment;
    com::check(version->get_TimeStamp(moment.out()));
    feature.setAttribute("orx_historical_version_timestamp", variantDateToString(moment).c_str());
    feature.setAttribute("orx_version_name", name.stdString().c_str());
    endOfList = false;
    return 0;
}

// Reading

std::string GeodbSDEWorkspace::writerDirective(const char* suffix, bool& present) const
{
    ORXObsoleteStringImp value;
    // present separates a directive that is missing from one that is there but empty; both give an
    // empty text. Without a mapping file, nothing is present.
    present =
        mappingFile_ && mappingFile_->fetchDirective(keyword_.data(), formatTypeName_.data(), suffix, value);
    return value.str();
}

uint32_t GeodbSDEWorkspace::checkChildVersionDatasets()
{
    bool present = false;
    // The checks matter only when a child version is named and the read list has entries;
    // otherwise this succeeds without opening a dataset.
    if (writerDirective("_CHILD_VERSION_NAME", present).empty() || readList_.count() == 0)
        return 0;
    for (uint32_t i = 0; i < readList_.count(); ++i) {
        const ORXObsoleteStringImp name = readList_[i];
        com::Ptr<IDataset> dataset;
        bool exists = false;
        if (findDataset(name, dataset, exists))
            return 1;
        // A dataset that is not found, without the search itself failing, is passed over here.
        if (!dataset)
            continue;
        GeodbTableInfo info(name, logFile_, readerSettings_);
        info.setDataset(dataset);
        if (!info.getDatasetFlag())
            return logNumberedMessage(logFile_, kORXError, kChildDatasetNotVersioned, name.str());
        // All four bits must be set: 1 + 2 + 4 + 8 = 15. A mask of 7 lacks one of them and is
        // refused.
        if (info.getPrivileges() != kAllPrivileges)
            return logNumberedMessage(logFile_, kORXError, kChildDatasetPrivileges, userName_, name.str());
    }
    return 0;
}

uint32_t GeodbSDEWorkspace::beginReading(const IORXStringArray& parameters, GeodbReaderSettings* settings,
                                         bool allTableNames, bool allSchemas)
{
    // The child version check runs only if the base succeeded, and it works on the read list as
    // the base's call left it.
    if (GeodbWorkspace::beginReading(parameters, settings, allTableNames, allSchemas) ||
        checkChildVersionDatasets())
        return 1;
    if (!readerSettings_ || !readerSettings_->readVersionDifferences)
        return 0;
    return setUpDifferences();
}

uint32_t GeodbSDEWorkspace::setUpDifferences()
{
    const std::string marker = readerSettings_->compareHistoricalVersionName.str();
    const std::string moment = readerSettings_->compareHistoricalVersionTimestamp.str();
    const std::string version = readerSettings_->compareTransactionalVersion.str();
    // Exactly one of the three settings must be given. This test refuses none, and the next
    // refuses every pair: marker with moment, or version with either.
    if (marker.empty() && moment.empty() && version.empty())
        return logNumberedMessage(logFile_, kORXError, kComparisonVersionMissing);
    if ((!marker.empty() && !moment.empty()) || (!version.empty() && (!marker.empty() || !moment.empty())))
        return logNumberedMessage(logFile_, kORXError, kComparisonVersionsTogether);
    // Just one setting is filled from here on, so an empty version means that a marker or a moment
    // was given.
    historicalComparison_ = version.empty();
    // The comparison must be of the connection's own sort: historical with historical,
    // transactional with transactional.
    if (historicalComparison_ && !historicalConnection_)
        return logNumberedMessage(logFile_, kORXError, kHistoricalComparisonOfVersion);
    if (!historicalComparison_ && historicalConnection_)
        return logNumberedMessage(logFile_, kORXError, kTransactionalComparisonOfMarker);

    // Cleared before the lookups, so a failure below does not leave the comparison workspace of an
    // earlier read in place.
    comparisonWorkspace_ = nullptr;
    if (!version.empty()) {
        GeodbVersion* found = nullptr;
        if (findVersion(version, found))
            return 1;
        std::unique_ptr<GeodbVersion> record(found);
        comparisonWorkspace_ = queryOrThrow<IVersionedWorkspace>(record->version());
        return 0;
    }
    com::Ptr<IHistoricalVersion> historical;
    if (!marker.empty()) {
        // A marker that cannot be found fails the read: without it there is
        // nothing to compare with.
        if (findHistoricalVersion(marker, historical))
            return 1;
    } else {
        com::Variant date;
        if (parseDateTimeToVariant(logFile_, moment, *date.out()))
            return 1;
        if (!historicalWorkspace_)
            throw com::ComError(E_POINTER);
        const HRESULT hr = historicalWorkspace_->FindHistoricalVersionByTimeStamp(date, &historical);
        if (FAILED(hr) || !historical)
            return logNumberedMessage(logFile_, kORXError, kHistoricalVersionNotFound, moment,
                                      decimal(FAILED(hr) ? hr : E_POINTER),
                                      getComErrorText(historicalWorkspace_, IHistoricalWorkspace::iid));
    }
    // A historical version is kept through the same interface as a transactional one, so
    // nextDataset() opens comparison tables the same way for both.
    comparisonWorkspace_ = queryOrThrow<IVersionedWorkspace>(historical);
    return 0;
}

uint32_t GeodbSDEWorkspace::setSearchConstraints(GeodbReaderSettings* settings, IORXFeature& constraint)
{
    if (GeodbWorkspace::setSearchConstraints(settings, constraint))
        return 1;
    // Repeats the check made in beginReading(), because the read list is looked at again after the
    // base has applied the constraint.
    return checkChildVersionDatasets();
}

uint32_t GeodbSDEWorkspace::nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion)
{
    dataset = nullptr;
    companion = nullptr;
    // This destroys the dataset handed out by the previous call, so the caller must be done with
    // it before asking for the next.
    differenceDataset_.reset();
    IGeodbDataset* next = nullptr;
    // At the end of the list the status is 0 and dataset stays null, which is how the caller tells
    // the end from a failure.
    if (const uint32_t status = nextReadDataset(next); status || !next)
        return status;
    // Ownership is taken at once, so each error return below leaves the object with the workspace
    // and the caller with null.
    differenceDataset_.reset(next);
    com::Ptr<IFeatureWorkspace> comparison = queryOrThrow<IFeatureWorkspace>(comparisonWorkspace_);
    if (!comparison)
        return logNumberedMessage(logFile_, kORXError, kComparisonWorkspaceUnusable);
    const ORXObsoleteStringImp name(next->getName());
    com::Ptr<IDataset> other;
    bool exists = false;
    // A comparison table that cannot be opened is never used.
    if (findTable(name, other, exists, comparison))
        return 1;
    // A status of 0 from findTable() does not prove that there is a table, so the pointer is
    // tested as well.
    com::Ptr<ITable> otherTable(other);
    if (!otherTable) {
        ORXObsoleteStringArrayImp names;
        names.append(name.data());
        (void)reportMissingDataset(names);  // a warning; the read of this table fails
        return 1;
    }
    // A dataset that is not an IGeodbTable skips both checks and is paired as it is.
    if (auto* table = dynamic_cast<IGeodbTable*>(next)) {
        if (!table->getDatasetFlag())
            return logNumberedMessage(logFile_, kORXError, kComparisonDatasetNotVersioned, name.str());
        VARIANT_BOOL archiving = VARIANT_FALSE;
        com::Ptr<IArchivableClass> archivable = queryOrThrow<IArchivableClass>(otherTable);
        // Archiving is required only against a marker or a moment. The null test comes first, so
        // the call after it is made only on a valid interface, and a failed call counts as not
        // archiving.
        if (historicalComparison_ &&
            (!archivable || FAILED(archivable->get_IsArchiving(&archiving)) || archiving == VARIANT_FALSE))
            return logNumberedMessage(logFile_, kORXError, kComparisonDatasetNotArchiving, name.str());
    }
    // The outputs are set only after every check has passed. The dataset is lent, not given: the
    // caller must not delete it.
    dataset = next;
    companion = otherTable;
    return 0;
}

// Writing

uint32_t GeodbSDEWorkspace::startEditing()
{
    if (!multiuserEdit_)
        return GeodbWorkspace::startEditing();
    esriMultiuserEditSessionMode mode = esriMESMVersioned;
    // Only the exact text "VERSIONING" keeps the versioned mode; any other type, or no writer
    // settings, means non-versioned editing. That mode is asked for first, and a failed query
    // counts as unsupported.
    if (!writerSettings_ || writerSettings_->transactionType != "VERSIONING") {
        mode = esriMESMNonVersioned;
        VARIANT_BOOL supported = VARIANT_FALSE;
        if (FAILED(multiuserEdit_->SupportsMultiuserEditSessionMode(mode, &supported)) ||
            supported == VARIANT_FALSE)
            return logNumberedMessage(logFile_, kORXError, kNonVersionedEditingUnsupported, "", "", "", "",
                                      "", "", "", "");
    }
    const HRESULT hr = multiuserEdit_->StartMultiuserEditing(mode);
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kEditingNotStarted, decimal(hr),
                                  getComErrorText(multiuserEdit_, IMultiuserWorkspaceEdit::iid));
    return 0;
}

uint32_t GeodbSDEWorkspace::createChildVersion(IORXString& childName)
{
    std::string name(childName.data(), childName.length());
    // The caller's string receives the qualified name before the parent is looked up, so it stays
    // changed even if a later step fails.
    qualifyVersionName(name);
    childName.assign(name.c_str());
    GeodbVersion* found = nullptr;
    if (findVersion(versionName_, found))
        return 1;
    std::unique_ptr<GeodbVersion> parent(found);
    return failedAsOne(parent->createChildVersion(childName));
}

uint32_t GeodbSDEWorkspace::beginWriting(GeodbWriterSettings* settings)
{
    // The base has to go first, because the reconcile check looks at writeContext_, which this
    // class does not create.
    if (GeodbWorkspace::beginWriting(settings))
        return 1;
    return prepareReconcileAndPost();
}

uint32_t GeodbSDEWorkspace::prepareReconcileAndPost()
{
    bool present = false;
    const std::string reconcile = writerDirective("_RECONCILE_AND_POST", present);
    // A missing directive leaves the member's default: no reconcile here, and further down,
    // deletion of the child.
    if (present)
        reconcileAndPost_ = gdbStringHoldsYesValue(reconcile);
    if (!reconcileAndPost_)
        return 0;
    // Refused before anything is written, since the reconcile needs a writer that works in an edit
    // session.
    if (!writeContext_ || writeContext_->isEditSession() != 1)
        return logNumberedMessage(logFile_, kORXError, kReconcileNeedsVersioning, versionName_,
                                  "TRANSACTION_TYPE", "VERSIONING");
    // DEFAULT under any owner and in any case: it has no parent to post to,
    // and finding that out only at the end would come after the writing.
    const size_t dot = versionName_.rfind('.');
    // Only the part after the last dot is compared: "SDE.Default" gives "Default" and is refused,
    // while "GIS.edits" gives "edits" and passes.
    const std::string bare = dot == std::string::npos ? versionName_ : versionName_.substr(dot + 1);
    if (strcasecmp(bare.c_str(), kDefaultVersion) == 0)
        return logNumberedMessage(logFile_, kORXError, kReconcileOfDefaultVersion, "VERSION");
    const std::string deleteChild = writerDirective("_DELETE_CHILD_AFTER_RECONCILE_AND_POST", present);
    if (present)
        deleteChildAfterReconcile_ = gdbStringHoldsYesValue(deleteChild);
    logNumberedMessage(logFile_, kORXInform, kReconcileAndPostPlanned, versionName_);
    return 0;
}

uint32_t GeodbSDEWorkspace::close(bool aborted)
{
    // A repeated close answers the first one's status.
    if (closed_)
        return enterpriseCloseStatus_;
    enterpriseCloseStatus_ = GeodbWorkspace::close(aborted);
    // Reconciling needs a clean base close, no abort, and a writer that asked for it.
    // writeContext_ is read after the base's close, so that close must leave it set or the post is
    // silently skipped.
    if (!enterpriseCloseStatus_ && !aborted && writeContext_ && reconcileAndPost_)
        enterpriseCloseStatus_ = reconcileAndPostToParent();
    return enterpriseCloseStatus_;
}

uint32_t GeodbSDEWorkspace::reconcileAndPostToParent()
{
    GeodbVersion* found = nullptr;
    if (findVersion(versionName_, found))
        return 1;
    std::unique_ptr<GeodbVersion> child(found);
    // found can be reused because child already owns the first record; the parent's record gets
    // its own owner just below.
    if (child->findParentVersion(versionedWorkspace_, found))
        return 1;
    std::unique_ptr<GeodbVersion> parent(found);
    // The reconcile's own edit session, after the writer's has ended.
    GeodbEditSessionContext session(logFile_, this, 0);
    if (session.begin())
        return 1;
    bool posted = false;
    // A failed reconcile ends the session without committing, and the method returns 1 whatever
    // that finish returns.
    if (child->reconcileAndPostTo(parent->name(), posted)) {
        (void)session.finish(0);  // the failure is the reconcile's, logged already
        return 1;
    }
    // The commit must succeed before the child may be deleted; if it fails, the method returns
    // with the child still there.
    if (session.finish(1))
        return 1;
    // A child that was not posted still holds the only copy of its edits.
    if (posted && deleteChildAfterReconcile_)
        (void)child->deleteVersion();  // a child left over does not fail the writer
    return 0;
}
