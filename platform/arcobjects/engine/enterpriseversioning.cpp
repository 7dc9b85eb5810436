// The version side of the enterprise workspace: its edit session, the
// version it is bound to, the versions and historical versions it finds,
// reconcile and post, and what it tells of its connection (and, until its
// tables are datasets, its empty set of domains).
#include "arcobjects/engine/enterpriseworkspace.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/systemobjects.h"
#include "arcobjects/engine/versionobjects.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

namespace aoengine {

namespace {

// The release an enterprise geodatabase of this engine reports: the
// current one, as new local geodatabases do.
constexpr LONG kReleaseMajor = 3;
constexpr LONG kReleaseMinor = 0;
constexpr LONG kReleaseBugfix = 0;

// These properties exclude one another, and boundWorkspace removes them all before it adds one. A
// new kind of read point needs its property here as well as in readPointProperty.
constexpr const char16_t* kReadPointProperties[] = {u"VERSION", u"HISTORICAL_NAME", u"HISTORICAL_TIMESTAMP"};

// Gives the property that names a read point of this kind. Version leaves the switch for the last
// return, so every path returns a name.
const char16_t* readPointProperty(ReadPointKind kind)
{
    switch (kind) {
    case ReadPointKind::HistoricalMarker: return u"HISTORICAL_NAME";
    case ReadPointKind::HistoricalMoment: return u"HISTORICAL_TIMESTAMP";
    case ReadPointKind::Version: break;
    }
    return u"VERSION";
}

}  // namespace

// Makes a workspace for another read point of the same geodatabase. It takes over the connection
// properties with the read point replaced: SERVER, DATABASE and VERSION, asked for the marker
// "Survey", become SERVER, DATABASE and HISTORICAL_NAME=Survey. The caller owns the reference in
// out, which is not written on failure.
HRESULT EnterpriseWorkspace::boundWorkspace(ReadPointKind kind, std::string name, int64_t state,
                                            EnterpriseWorkspace** out)
{
    std::vector<std::pair<std::u16string, com::Variant>> entries;
    if (HRESULT hr = readProperties(properties_, entries); FAILED(hr))
        return hr;
    // Removing only the property of the new kind would not do: going from a version to a marker
    // would leave VERSION beside HISTORICAL_NAME, and the set would name two read points.
    std::erase_if(entries, [](const auto& entry) {
        return std::find(std::begin(kReadPointProperties), std::end(kReadPointProperties), entry.first) !=
               std::end(kReadPointProperties);
    });
    // Must come before the next statement, which moves name away. A moment is stored as its UTC
    // text, not as a date.
    entries.emplace_back(readPointProperty(kind), com::Variant(std::u16string_view(utf16(name))));
    auto workspace = com::make<EnterpriseWorkspace>(store_, kind, std::move(name), state,
                                                    makePropertySet(entries), database_);
    // The constructor does not take these two, so they are set afterwards. Sharing shared_ lets
    // the new workspace use the datasets connection already open, or open it for both; its edit
    // session, tables and reconcile result remain its own.
    workspace->settings_ = settings_;
    workspace->shared_ = shared_;
    *out = workspace.Detach();
    return S_OK;
}

// The one refusal for operations that need a transactional version. The iid is that of the
// interface the caller used, so the error names the right one.
HRESULT EnterpriseWorkspace::refuseHistorical(REFIID iid)
{
    return fail(E_ACCESSDENIED, "a historical version is read only", iid);
}

// Reads the version's record afresh on each call; nothing is cached here. Historical read points
// are refused first because their name_ is a marker or a moment, which must not be looked up as a
// version.
HRESULT EnterpriseWorkspace::versionRecord(VersionInfo& found)
{
    if (historical())
        return refuseHistorical(IVersion::iid);
    return store_->findVersion(name_, found);
}

// Leaves parent empty for a version that has none. It looks up name_ as a version without testing
// for a historical read point, which HasParent does before calling.
HRESULT EnterpriseWorkspace::parentName(std::string& parent)
{
    VersionInfo info;
    if (HRESULT hr = store_->findVersion(name_, info); FAILED(hr))
        return hr;
    parent = info.parentName;
    return S_OK;
}

// IWorkspaceEdit.  Edits of a version are states of their own; the session
// marks the unit the plug-in's writer saves or discards.

HRESULT EnterpriseWorkspace::StartEditing(VARIANT_BOOL)
{
    COM_FAULT_POINT("IWorkspaceEdit::StartEditing");
    if (historical())
        return refuseHistorical(IWorkspaceEdit::iid);
    if (editing_)
        return fail(fdo::E_ALREADY_EDITING, "the workspace is being edited already", IWorkspaceEdit::iid);
    // No connection is made for this. Without datasets the flag is all there is, and datasets()
    // starts the session on its tables when it makes them.
    editing_ = true;
    if (versioning_)
        versioning_->startEditing();
    return S_OK;
}

HRESULT EnterpriseWorkspace::StopEditing(VARIANT_BOOL saveEdits)
{
    COM_FAULT_POINT("IWorkspaceEdit::StopEditing");
    if (!editing_)
        return fail(fdo::E_NOT_EDITING, "the workspace is not being edited", IWorkspaceEdit::iid);
    // Both flags are cleared before the tables are told, so the session is over for this workspace
    // even when saving fails, and an operation still open ends with it.
    editing_ = false;
    inOperation_ = false;
    // Without versioning_ no dataset was opened through this workspace, so there is nothing to
    // save or discard.
    return versioning_ ? versioning_->stopEditing(saveEdits != VARIANT_FALSE) : S_OK;
}

HRESULT EnterpriseWorkspace::IsBeingEdited(VARIANT_BOOL* editing)
{
    AOE_CHECK_OUT(editing);
    *editing = editing_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT EnterpriseWorkspace::StartEditOperation()
{
    COM_FAULT_POINT("IWorkspaceEdit::StartEditOperation");
    if (!editing_)
        return fail(fdo::E_NOT_EDITING, "the workspace is not being edited", IWorkspaceEdit::iid);
    if (inOperation_)
        return fail(fdo::E_EDIT_OPERATION_OPEN, "an edit operation is open", IWorkspaceEdit::iid);
    // The tables are asked first and the flag is set only when they agree. A failed start thus
    // leaves no operation open, and StopEditOperation will refuse.
    if (versioning_)
        if (HRESULT hr = versioning_->startEditOperation(); FAILED(hr))
            return hr;
    inOperation_ = true;
    return S_OK;
}

HRESULT EnterpriseWorkspace::StopEditOperation()
{
    COM_FAULT_POINT("IWorkspaceEdit::StopEditOperation");
    if (!inOperation_)
        return fail(fdo::E_NOT_IN_EDIT_OPERATION, "no edit operation is open", IWorkspaceEdit::iid);
    inOperation_ = false;
    // True keeps the operation's edits within the session; AbortEditOperation passes false to drop
    // them. Keeping them is not saving, which waits for StopEditing.
    return versioning_ ? versioning_->stopEditOperation(true) : S_OK;
}

HRESULT EnterpriseWorkspace::AbortEditOperation()
{
    COM_FAULT_POINT("IWorkspaceEdit::AbortEditOperation");
    if (!inOperation_)
        return fail(fdo::E_NOT_IN_EDIT_OPERATION, "no edit operation is open", IWorkspaceEdit::iid);
    // Cleared before the tables undo their edits, so a new operation can be started even after an
    // undo that failed.
    inOperation_ = false;
    return versioning_ ? versioning_->stopEditOperation(false) : S_OK;
}

HRESULT EnterpriseWorkspace::HasEdits(VARIANT_BOOL* hasEdits)
{
    AOE_CHECK_OUT(hasEdits);
    // The session's edits are one state, committed when it is saved.
    *hasEdits = versioning_ && versioning_->hasEdits() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT EnterpriseWorkspace::SupportsMultiuserEditSessionMode(esriMultiuserEditSessionMode mode,
                                                              VARIANT_BOOL* supported)
{
    COM_FAULT_POINT("IMultiuserWorkspaceEdit::SupportsMultiuserEditSessionMode");
    AOE_CHECK_OUT(supported);
    // Versioned tables are edited in states only.
    *supported = mode == esriMESMVersioned ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT EnterpriseWorkspace::StartMultiuserEditing(esriMultiuserEditSessionMode mode)
{
    COM_FAULT_POINT("IMultiuserWorkspaceEdit::StartMultiuserEditing");
    // Other modes are refused here rather than quietly treated as versioned, in line with what
    // SupportsMultiuserEditSessionMode answers.
    if (mode != esriMESMVersioned)
        return fail(E_NOTIMPL, "versioned tables are edited in their versions only",
                    IMultiuserWorkspaceEdit::iid);
    // StartEditing ignores its argument, so the value passed makes no difference. Its checks for
    // historical and repeated editing apply here too.
    return StartEditing(VARIANT_FALSE);
}

// IVersion

HRESULT EnterpriseWorkspace::get_VersionName(BSTR* name)
{
    COM_FAULT_POINT("IVersion::get_VersionName");
    AOE_CHECK_OUT(name);
    // For a historical workspace this is the marker's name or the moment's UTC text, as name_
    // holds whichever the read point has.
    return textOut(name_, name);
}

HRESULT EnterpriseWorkspace::get_VersionInfo(IVersionInfo** info)
{
    COM_FAULT_POINT("IVersion::get_VersionInfo");
    AOE_CHECK_OUT(info);
    *info = nullptr;
    VersionInfo found;
    if (HRESULT hr = versionRecord(found); FAILED(hr))
        return hr;
    *info = com::make<VersionInfoObject>(store_, std::move(found)).Detach();
    return S_OK;
}

HRESULT EnterpriseWorkspace::get_Access(esriVersionAccess* access)
{
    COM_FAULT_POINT("IVersion::get_Access");
    AOE_CHECK_OUT(access);
    VersionInfo found;
    if (HRESULT hr = versionRecord(found); FAILED(hr))
        return hr;
    *access = static_cast<esriVersionAccess>(found.access);
    return S_OK;
}

HRESULT EnterpriseWorkspace::put_Access(esriVersionAccess access)
{
    COM_FAULT_POINT("IVersion::put_Access");
    if (historical())
        return refuseHistorical(IVersion::iid);
    // The test must come before the cast below, and it relies on private, public and protected
    // being consecutive numbers.
    if (access < esriVersionAccessPrivate || access > esriVersionAccessProtected)
        return fail(E_INVALIDARG, "the access is one of private, public and protected", IVersion::iid);
    // alterVersion takes the access and the description together. The present description is read
    // first and written back, or changing the access would lose it.
    VersionInfo found;
    if (HRESULT hr = versionRecord(found); FAILED(hr))
        return hr;
    return store_->alterVersion(name_, static_cast<VersionAccess>(access), found.description);
}

HRESULT EnterpriseWorkspace::get_Description(BSTR* description)
{
    COM_FAULT_POINT("IVersion::get_Description");
    AOE_CHECK_OUT(description);
    VersionInfo found;
    if (HRESULT hr = versionRecord(found); FAILED(hr))
        return hr;
    return textOut(found.description, description);
}

// The mirror of put_Access: the present access is read and written back with the new description.
// A historical version is refused inside versionRecord, so no separate test is needed.
HRESULT EnterpriseWorkspace::put_Description(BSTR description)
{
    COM_FAULT_POINT("IVersion::put_Description");
    VersionInfo found;
    if (HRESULT hr = versionRecord(found); FAILED(hr))
        return hr;
    return store_->alterVersion(name_, found.access, utf8(view(description)));
}

HRESULT EnterpriseWorkspace::CreateVersion(BSTR name, IVersion** version)
{
    COM_FAULT_POINT("IVersion::CreateVersion");
    AOE_CHECK_OUT(version);
    *version = nullptr;
    if (historical())
        return refuseHistorical(IVersion::iid);
    VersionInfo created;
    // The new version is made from the one this workspace is bound to, as private and with an
    // empty description; put_Access and put_Description can change both later.
    if (HRESULT hr = store_->createVersion(name_, utf8(view(name)), VersionAccess::Private, "", created);
        FAILED(hr))
        return hr;
    // Bound by the qualified name from the store's record, not by the text the caller gave. The 0
    // fills the place of the state, which matters for historical read points.
    return bound(ReadPointKind::Version, created.qualifiedName(), 0, version);
}

HRESULT EnterpriseWorkspace::Delete()
{
    COM_FAULT_POINT("IVersion::Delete");
    if (historical())
        return refuseHistorical(IVersion::iid);
    // Removes the version in the store, while this object stays bound to the name. Later calls
    // that look up its record go to the store with that name again.
    return store_->deleteVersion(name_);
}

HRESULT EnterpriseWorkspace::HasParent(VARIANT_BOOL* hasParent)
{
    COM_FAULT_POINT("IVersion::HasParent");
    AOE_CHECK_OUT(hasParent);
    std::string parent;
    // A historical read point skips the lookup and keeps parent empty, so it answers no instead of
    // failing.
    if (!historical())
        if (HRESULT hr = parentName(parent); FAILED(hr))
            return hr;
    *hasParent = parent.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

// IVersionEdit4

HRESULT EnterpriseWorkspace::Reconcile4(BSTR targetVersion, VARIANT_BOOL, VARIANT_BOOL,
                                        VARIANT_BOOL childWins, VARIANT_BOOL columnLevel,
                                        VARIANT_BOOL* conflicts)
{
    COM_FAULT_POINT("IVersionEdit4::Reconcile4");
    AOE_CHECK_OUT(conflicts);
    *conflicts = VARIANT_FALSE;
    if (historical())
        return refuseHistorical(IVersionEdit4::iid);
    // Conflicts are never resolved for a side: a reconcile that finds any
    // changes nothing, whichever side would win.
    (void)childWins;
    // The target is converted once, as the same text goes to the store and is remembered for
    // CanPost and get_ModifiedClasses.
    const std::string target = utf8(view(targetVersion));
    ConflictDetection detection =
        columnLevel != VARIANT_FALSE ? ConflictDetection::ByAttribute : ConflictDetection::ByObject;
    std::vector<VersionConflict> found;
    // The conflicts go to a local list first. When the call fails, the target and conflicts of the
    // last completed reconcile stay as they were and still belong together.
    if (HRESULT hr = store_->reconcile(name_, target, detection, found); FAILED(hr))
        return hr;
    // Target and conflicts are replaced together. If a reconcile finds two conflicts, the caller
    // gets VARIANT_TRUE, CanPost says no and Post refuses; a later one that finds none empties the
    // list and lifts both.
    reconciledTarget_ = target;
    conflicts_ = std::move(found);
    *conflicts = conflicts_.empty() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

HRESULT EnterpriseWorkspace::CanPost(VARIANT_BOOL* canPost)
{
    COM_FAULT_POINT("IVersionEdit4::CanPost");
    AOE_CHECK_OUT(canPost);
    *canPost = VARIANT_FALSE;
    // These cases are a plain no with S_OK, not an error: a read-only version, no reconcile
    // through this workspace yet, or a last one that found conflicts.
    if (historical() || reconciledTarget_.empty() || !conflicts_.empty())
        return S_OK;
    // A clean reconcile remembered here does not settle the matter, so the store has the last word
    // on whether this version can be posted to that target.
    bool can = false;
    if (HRESULT hr = store_->canPost(name_, reconciledTarget_, can); FAILED(hr))
        return hr;
    *canPost = can ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT EnterpriseWorkspace::Post(BSTR targetVersion)
{
    COM_FAULT_POINT("IVersionEdit4::Post");
    if (historical())
        return refuseHistorical(IVersionEdit4::iid);
    // The list is also empty before any reconcile, so passing this test does not show that one
    // took place. The store's post gets the target named now and decides the rest.
    if (!conflicts_.empty())
        return fail(fdo::E_VERSION_NOT_RECONCILED, "the version's last reconcile found conflicts",
                    IVersionEdit4::iid);
    return store_->post(name_, utf8(view(targetVersion)));
}

HRESULT EnterpriseWorkspace::get_ModifiedClasses(IEnumBSTR** names)
{
    COM_FAULT_POINT("IVersionEdit4::get_ModifiedClasses");
    AOE_CHECK_OUT(names);
    *names = nullptr;
    // Compares with the target of the last reconcile, or with the parent when there was none. A
    // version without a parent that was never reconciled has nothing to compare with and gives an
    // empty list, not an error.
    std::string target = reconciledTarget_;
    if (target.empty())
        if (HRESULT hr = parentName(target); FAILED(hr))
            return hr;
    std::vector<std::string> tables;
    if (!target.empty())
        if (HRESULT hr = store_->modifiedTables(name_, target, tables); FAILED(hr))
            return hr;
    *names = com::make<TextEnum>(std::move(tables)).Detach();
    return S_OK;
}

// Lists what the last reconcile found, and nothing before the first one. conflicts_ is passed
// without a move, because CanPost and Post still depend on it.
HRESULT EnterpriseWorkspace::get_ConflictClasses(IEnumConflictClass** classes)
{
    COM_FAULT_POINT("IVersionEdit4::get_ConflictClasses");
    AOE_CHECK_OUT(classes);
    *classes = com::make<ConflictClassEnum>(conflicts_).Detach();
    return S_OK;
}

// IVersionedWorkspace

HRESULT EnterpriseWorkspace::get_Versions(IEnumVersionInfo** versions)
{
    COM_FAULT_POINT("IVersionedWorkspace::get_Versions");
    AOE_CHECK_OUT(versions);
    *versions = nullptr;
    std::vector<VersionInfo> all;
    if (HRESULT hr = store_->versions(all); FAILED(hr))
        return hr;
    *versions = com::make<VersionInfoEnum>(store_, std::move(all)).Detach();
    return S_OK;
}

HRESULT EnterpriseWorkspace::FindVersion(BSTR name, IVersion** version)
{
    COM_FAULT_POINT("IVersionedWorkspace::FindVersion");
    AOE_CHECK_OUT(version);
    *version = nullptr;
    VersionInfo found;
    // The lookup comes before the workspace is made, so an unknown name fails here and no
    // workspace is bound to a missing version. The record also supplies the qualified name to bind
    // to.
    if (HRESULT hr = store_->findVersion(utf8(view(name)), found); FAILED(hr))
        return hr;
    return bound(ReadPointKind::Version, found.qualifiedName(), 0, version);
}

HRESULT EnterpriseWorkspace::get_DefaultVersion(IVersion** version)
{
    COM_FAULT_POINT("IVersionedWorkspace::get_DefaultVersion");
    com::Bstr name(utf16(VersionStore::kDefaultName));
    // FindVersion checks and clears the out pointer, so neither is done here. The Bstr owns the
    // text until the call has returned.
    return FindVersion(name.get(), version);
}

// IHistoricalWorkspace, IHistoricalVersion

HRESULT EnterpriseWorkspace::get_HistoricalMarkers(IEnumHistoricalMarker** markers)
{
    COM_FAULT_POINT("IHistoricalWorkspace::get_HistoricalMarkers");
    AOE_CHECK_OUT(markers);
    *markers = nullptr;
    std::vector<HistoricalMarker> all;
    if (HRESULT hr = store_->historicalMarkers(all); FAILED(hr))
        return hr;
    *markers = com::make<HistoricalMarkerEnum>(std::move(all)).Detach();
    return S_OK;
}

HRESULT EnterpriseWorkspace::FindHistoricalVersionByName(BSTR markerName, IHistoricalVersion** version)
{
    COM_FAULT_POINT("IHistoricalWorkspace::FindHistoricalVersionByName");
    AOE_CHECK_OUT(version);
    *version = nullptr;
    const std::string marker = utf8(view(markerName));
    int64_t state = 0;
    // The marker is resolved to its state once, at this point, and the new workspace carries that
    // number. The name is kept beside it for get_TimeStamp.
    if (HRESULT hr = store_->stateOfMarker(marker, state); FAILED(hr))
        return hr;
    return bound(ReadPointKind::HistoricalMarker, marker, state, version);
}

HRESULT EnterpriseWorkspace::FindHistoricalVersionByTimeStamp(VARIANT date, IHistoricalVersion** version)
{
    COM_FAULT_POINT("IHistoricalWorkspace::FindHistoricalVersionByTimeStamp");
    AOE_CHECK_OUT(version);
    *version = nullptr;
    std::optional<std::string> moment = propertyText(date);
    // No text form and no date at all are both refused, since reading the past needs a moment.
    // AddHistoricalMarker differs: there an absent date is accepted.
    if (!moment || moment->empty())
        return fail(E_INVALIDARG, "a historical version's moment is a date", IHistoricalWorkspace::iid);
    int64_t state = 0;
    if (HRESULT hr = store_->stateAtMoment(*moment, state); FAILED(hr))
        return hr;
    // The moment's UTC text becomes the new workspace's name, from which get_TimeStamp makes the
    // date again.
    return bound(ReadPointKind::HistoricalMoment, *moment, state, version);
}

HRESULT EnterpriseWorkspace::AddHistoricalMarker(BSTR name, VARIANT date, IHistoricalMarker** marker)
{
    COM_FAULT_POINT("IHistoricalWorkspace::AddHistoricalMarker");
    AOE_CHECK_OUT(marker);
    *marker = nullptr;
    std::optional<std::string> moment = propertyText(date);  // none: now
    if (!moment)
        return fail(E_INVALIDARG, "a historical marker's moment is a date", IHistoricalWorkspace::iid);
    const std::string markerName = utf8(view(name));
    // An empty moment is passed on as it is, so the time of such a marker is set by the store and
    // not here.
    if (HRESULT hr = store_->createHistoricalMarker(markerName, *moment); FAILED(hr))
        return hr;
    // Creating the marker returns no record, so the list is read back to find it. The caller then
    // gets the marker as stored, including a moment it may not have given itself.
    std::vector<HistoricalMarker> all;
    if (HRESULT hr = store_->historicalMarkers(all); FAILED(hr))
        return hr;
    for (HistoricalMarker& each : all)
        if (each.name == markerName) {
            *marker = com::make<HistoricalMarkerObject>(std::move(each)).Detach();
            return S_OK;
        }
    return fail(E_UNEXPECTED, "the historical marker " + markerName + " was not kept");
}

HRESULT EnterpriseWorkspace::get_TimeStamp(VARIANT* date)
{
    COM_FAULT_POINT("IHistoricalVersion::get_TimeStamp");
    AOE_CHECK_OUT(date);
    // A moment is its own time stamp and needs no query. A marker's workspace knows only its name,
    // so its moment is looked up in the store at each call.
    switch (kind_) {
    case ReadPointKind::HistoricalMoment: return momentOut(name_, date);
    case ReadPointKind::HistoricalMarker: {
        std::vector<HistoricalMarker> all;
        if (HRESULT hr = store_->historicalMarkers(all); FAILED(hr))
            return hr;
        for (const HistoricalMarker& each : all)
            if (each.name == name_)
                return momentOut(each.moment, date);
        // Reached when the marker is no longer in the list, for example because it was removed
        // after this workspace was made.
        return fail(fdo::E_HISTORICAL_MARKER_NOT_FOUND, "no historical marker " + name_);
    }
    case ReadPointKind::Version: break;
    }
    return fail(E_NOTIMPL, "a transactional version has no time stamp", IHistoricalVersion::iid);
}

// IDatabaseConnectionInfo, IGeodatabaseRelease

HRESULT EnterpriseWorkspace::get_ConnectedDatabase(BSTR* database)
{
    COM_FAULT_POINT("IDatabaseConnectionInfo::get_ConnectedDatabase");
    AOE_CHECK_OUT(database);
    return textOut(database_, database);
}

HRESULT EnterpriseWorkspace::get_ConnectedUser(BSTR* user)
{
    COM_FAULT_POINT("IDatabaseConnectionInfo::get_ConnectedUser");
    AOE_CHECK_OUT(user);
    // Asked of the store rather than read from the connection properties, which may name no USER
    // when the operating-system user connects.
    return textOut(store_->user(), user);
}

HRESULT EnterpriseWorkspace::get_ConnectionDBMS(esriConnectionDBMS* dbms)
{
    COM_FAULT_POINT("IDatabaseConnectionInfo::get_ConnectionDBMS");
    AOE_CHECK_OUT(dbms);
    *dbms = esriDBMS_PostgreSQL;
    return S_OK;
}

HRESULT EnterpriseWorkspace::get_MajorVersion(LONG* major)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_MajorVersion");
    AOE_CHECK_OUT(major);
    *major = kReleaseMajor;
    return S_OK;
}

HRESULT EnterpriseWorkspace::get_MinorVersion(LONG* minor)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_MinorVersion");
    AOE_CHECK_OUT(minor);
    *minor = kReleaseMinor;
    return S_OK;
}

HRESULT EnterpriseWorkspace::get_BugfixVersion(LONG* bugfix)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_BugfixVersion");
    AOE_CHECK_OUT(bugfix);
    *bugfix = kReleaseBugfix;
    return S_OK;
}

// The release numbers are constants of the engine and not read from the database, so the answer is
// the same for every connection.
HRESULT EnterpriseWorkspace::get_CurrentRelease(VARIANT_BOOL* current)
{
    COM_FAULT_POINT("IGeodatabaseRelease::get_CurrentRelease");
    AOE_CHECK_OUT(current);
    *current = VARIANT_TRUE;
    return S_OK;
}

}  // namespace aoengine
