/*
 * Works on one geodatabase version through its COM interfaces: it creates a child, finds the
 * parent, reconciles with a target, posts to it and deletes the version. load must run first,
 * since it fills the version, edit and description pointers and the name that the other methods
 * use; a method that finds its pointer null throws E_POINTER. Refusals by the geodatabase are
 * logged and come back as a nonzero status. Posting follows a reconcile without conflicts, and
 * deleteVersion drops the pointers again.
 */
#include "workspace/geodbversion.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/geodbutilities.h"

#include "arcobjects/dataset.h"
#include "arcobjects/fdoerrors.h"
#include "com/comerror.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"

namespace {

constexpr const char* kCreatedVersionDescription = "Corvane Software Created Version";

// The code is shown as a signed number, so E_POINTER (0x80004003) reads -2147467261.
std::string decimal(HRESULT hr)
{
    return std::to_string(static_cast<int32_t>(hr));
}

}  // namespace

uint32_t GeodbVersion::load(com::Ptr<IVersion> version)
{
    if (!version)
        throw com::ComError(E_POINTER);
    version_ = version;
    // A version without the edit interface still loads and can create children or be deleted;
    // reconcileWith and postTo are the methods that then throw.
    edit_ = queryOrThrow<IVersionEdit4>(version);
    info_ = nullptr;
    com::check(version->get_VersionInfo(&info_));
    if (!info_)
        throw com::ComError(E_POINTER);
    SuperString name;
    com::check(info_->get_VersionName(name.bstrOut()));
    name_ = name.stdString();
    return 0;
}

uint32_t GeodbVersion::splitChildVersionName(IORXLogFile* log, const std::string& name,
                                             std::string& qualified, std::string& bare)
{
    // "ann.work" gives qualified "ann.work" and bare "work". "work" fails for having no dot, and
    // "ann.work.old" fails because its first and last dots differ. The outputs are written only
    // when the name passes.
    const size_t dot = name.find('.');
    if (dot == std::string::npos)
        return logNumberedMessage(log, kORXError, kChildVersionNameWithoutOwner, name);
    if (dot != name.rfind('.'))
        return logNumberedMessage(log, kORXError, kChildVersionNameDots, "CHILD_VERSION_NAME", name);
    qualified = name;
    bare = name.substr(dot + 1);
    return 0;
}

uint32_t GeodbVersion::createChildVersion(const IORXString& childName)
{
    std::string qualified, bare;
    if (const uint32_t status = splitChildVersionName(
            logFile_, std::string(childName.data(), childName.length()), qualified, bare))
        return status;
    if (!version_)
        throw com::ComError(E_POINTER);
    com::Ptr<IVersion> child;
    SuperString bareText(bare);
    // Only the part after the dot goes to the geodatabase; the owner part serves the messages
    // below.
    HRESULT hr = version_->CreateVersion(bareText.bstr(), &child);
    if (hr == fdo::E_VERSION_ALREADY_EXISTS)
        return logNumberedMessage(logFile_, kORXError, kChildVersionExists, qualified, "CHILD_VERSION_NAME");
    // A call that succeeds without returning a version counts as a failure too and is logged as
    // E_POINTER, because its own result would read as success.
    if (FAILED(hr) || !child)
        return logNumberedMessage(logFile_, kORXError, kChildVersionNotCreated, qualified, name_,
                                  decimal(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(version_, IVersion::iid));
    // By the time a property is set the child already exists in the geodatabase; a failure here is
    // reported and returned, and the child is not deleted.
    auto propertyFailed = [&](const char* property, HRESULT failed) {
        return logNumberedMessage(logFile_, kORXError, kAnnotationPropertyNotSet, "set", property, "IVersion",
                                  "Enterprise Geodatabase", "workspace", decimal(failed),
                                  getComErrorText(child, IVersion::iid), "");
    };
    if (FAILED(hr = child->put_Access(esriVersionAccessPublic)))
        return propertyFailed("Access", hr);
    SuperString description(kCreatedVersionDescription);
    if (FAILED(hr = child->put_Description(description.bstr())))
        return propertyFailed("Description", hr);
    logNumberedMessage(logFile_, kORXInform, kChildVersionCreated, qualified, name_);
    return 0;
}

uint32_t GeodbVersion::findParentVersion(IVersionedWorkspace* workspace, GeodbVersion*& parent)
{
    // Null on every failing return, so the caller may use parent only after a status of 0. The
    // record is then the caller's to delete.
    parent = nullptr;
    if (!info_ || !workspace)
        throw com::ComError(E_POINTER);
    com::Ptr<IVersionInfo> parentInfo;
    com::check(info_->get_Parent(&parentInfo));
    if (!parentInfo)
        return logNumberedMessage(logFile_, kORXError, kVersionWithoutParent, name_);
    SuperString parentName;
    com::check(parentInfo->get_VersionName(parentName.bstrOut()));
    com::Ptr<IVersion> found;
    // The description gives just the parent's name, while a record needs the version object, so
    // the workspace is asked to find it by that name.
    const HRESULT hr = workspace->FindVersion(parentName.bstr(), &found);
    if (FAILED(hr) || !found)
        return logNumberedMessage(
            logFile_, kORXError, kVersionNotFound, parentName.stdString(),
            decimal(FAILED(hr) ? hr : E_POINTER),
            getComErrorText(com::Ptr<IVersionedWorkspace>(workspace), IVersionedWorkspace::iid));
    auto* record = new GeodbVersion(logFile_);
    if (record->load(found)) {
        delete record;
        return 1;
    }
    parent = record;
    return 0;
}

uint32_t GeodbVersion::reconcileAndPostTo(const std::string& target, bool& posted)
{
    posted = false;
    // Any reconcile failure, conflicts included, ends here before a post is tried. Its status is
    // reduced to 1, while the status of postTo is passed on unchanged.
    if (reconcileWith(target))
        return 1;
    return postTo(target, posted);
}

uint32_t GeodbVersion::reconcileWith(const std::string& target)
{
    if (!edit_)
        throw com::ComError(E_POINTER);
    logNumberedMessage(logFile_, kORXInform, kReconcileStarting, name_, target);
    SuperString targetText(target);
    VARIANT_BOOL conflicts = VARIANT_FALSE;
    // The flags ask for a lock on the target and for no abort on conflicts, so conflicts are told
    // through the last argument and their classes can still be listed.
    const HRESULT hr = edit_->Reconcile4(targetText.bstr(), VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                         VARIANT_FALSE, &conflicts);
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kReconcileFailed, name_, target, decimal(hr),
                                  getComErrorText(edit_, IVersionEdit4::iid));
    // Conflicts are treated as an error although the call itself succeeded: returning here is what
    // keeps reconcileAndPostTo from posting.
    if (conflicts != VARIANT_FALSE)
        return logNumberedMessage(logFile_, kORXError, kReconcileFoundConflicts, name_, target,
                                  conflictClassList());
    logNumberedMessage(logFile_, kORXInform, kReconciled, name_, target);
    logModifiedClasses(target);
    return 0;
}

void GeodbVersion::logModifiedClasses(const std::string& target)
{
    com::Ptr<IEnumBSTR> names;
    com::check(edit_->get_ModifiedClasses(&names));
    std::string list;
    if (names) {
        com::check(names->Reset());
        SuperString name;
        // Two classes give "roads, rivers", and none gives an empty list that is still logged. The
        // loop continues on S_OK alone, so a failing step ends the list just as its end does.
        while (names->Next(name.bstrOut()) == S_OK) {
            list += (list.empty() ? "" : ", ") + name.stdString();
        }
    }
    logNumberedMessage(logFile_, kORXInform, kModifiedClasses, name_, target, list);
}

std::string GeodbVersion::conflictClassList()
{
    com::Ptr<IEnumConflictClass> classes;
    com::check(edit_->get_ConflictClasses(&classes));
    std::string list;
    if (!classes)
        return list;
    com::check(classes->Reset());
    com::Ptr<IConflictClass> conflict;
    // The separator depends on a flag and not on the list being empty, because an entry may itself
    // be empty: a nameless class followed by "roads" gives ", roads". The pointer is released
    // before Next writes the following class into it.
    for (bool first = true; classes->Next(&conflict) == S_OK && conflict; first = false, conflict = nullptr) {
        // The class in conflict is the table's own class: its dataset name
        // names it (empty when it tells none).
        SuperString table;
        if (com::Ptr<IDataset> dataset = queryOrThrow<IDataset>(conflict))
            (void)dataset->get_Name(table.bstrOut());  // no name: an empty entry
        list += (first ? "" : ", ") + table.stdString();
    }
    return list;
}

uint32_t GeodbVersion::postTo(const std::string& target, bool& posted)
{
    posted = false;
    if (!edit_)
        throw com::ComError(E_POINTER);
    VARIANT_BOOL canPost = VARIANT_FALSE;
    com::check(edit_->CanPost(&canPost));
    // This is a success with posted left false, so a caller that needs to know whether the edits
    // reached the target must look at posted and not only at the status.
    if (canPost == VARIANT_FALSE) {
        logNumberedMessage(logFile_, kORXWarning, kVersionCannotPost, name_, "");
        return 0;
    }
    logNumberedMessage(logFile_, kORXInform, kPostStarting, name_, target);
    SuperString targetText(target);
    const HRESULT hr = edit_->Post(targetText.bstr());
    if (SUCCEEDED(hr)) {
        logNumberedMessage(logFile_, kORXInform, kPosted, name_, target);
        posted = true;
        return 0;
    }
    // Three known refusals get a message of their own; any other code is logged with its number
    // and the COM error text.
    switch (hr) {
    case fdo::E_VERSION_NOT_RECONCILED:
        return logNumberedMessage(logFile_, kORXError, kPostNotReconciled, name_, target);
    case fdo::E_VERSION_CANNOT_POST:
        return logNumberedMessage(logFile_, kORXError, kPostRefused, name_, target);
    case fdo::E_VERSION_REDEFINED:
        return logNumberedMessage(logFile_, kORXError, kPostVersionRedefined, name_, target);
    default: break;
    }
    return logNumberedMessage(logFile_, kORXError, kPostFailed, name_, target, decimal(hr),
                              getComErrorText(edit_, IVersionEdit4::iid));
}

uint32_t GeodbVersion::deleteVersion()
{
    if (!version_)
        throw com::ComError(E_POINTER);
    const HRESULT hr = version_->Delete();
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kChildVersionNotDeleted, name_, decimal(hr),
                                  getComErrorText(version_, IVersion::iid));
    logNumberedMessage(logFile_, kORXInform, kChildVersionDeleted, name_);
    // The pointers are dropped only once the delete succeeded, so a failed delete can be tried
    // again. Afterwards the methods that need them throw instead of calling into a deleted
    // version; the name is kept.
    version_ = nullptr;
    edit_ = nullptr;
    info_ = nullptr;
    return 0;
}
