// GeodbVersion: one transactional version of an enterprise geodatabase, as
// the enterprise workspace handles it for one task: making a child of it,
// reconciling it with its parent and posting it there, deleting it.
#pragma once

#include "core/orxobsoletestringimp.h"

#include "arcobjects/version.h"
#include "com/ptr.h"

#include <cstdint>
#include <string>

class IORXLogFile;
class IORXString;
struct IVersionedWorkspace;

class GeodbVersion {
public:
    explicit GeodbVersion(IORXLogFile* logFile) : logFile_(logFile) {}
    virtual ~GeodbVersion() = default;
    GeodbVersion(const GeodbVersion&) = delete;
    GeodbVersion& operator=(const GeodbVersion&) = delete;

    // Keeps the version, its edit interface (null when it has none) and its
    // description; a null version or description raises E_POINTER.
    [[nodiscard]] uint32_t load(com::Ptr<IVersion> version);

    // A public child of this version named owner.name ("name" is what the
    // geodatabase is given).
    [[nodiscard]] uint32_t createChildVersion(const IORXString& childName);
    // The parent version found on the versioned workspace; 402013 for the
    // DEFAULT version, which has none.
    [[nodiscard]] uint32_t findParentVersion(IVersionedWorkspace* workspace, GeodbVersion*& parent);
    // Reconcile with the target, then post to it (a version that cannot be
    // posted is left reconciled: success, with warning 402007).  posted
    // tells which.
    [[nodiscard]] uint32_t reconcileAndPostTo(const std::string& target, bool& posted);
    [[nodiscard]] uint32_t reconcileWith(const std::string& target);
    [[nodiscard]] uint32_t postTo(const std::string& target, bool& posted);
    [[nodiscard]] uint32_t deleteVersion();

    const std::string& name() const noexcept { return name_; }
    const com::Ptr<IVersion>& version() const noexcept { return version_; }

    // owner.name into the whole name and the part after the dot: 901769
    // without a dot, 901768 with more than one.
    [[nodiscard]] static uint32_t splitChildVersionName(IORXLogFile* log, const std::string& name,
                                                        std::string& qualified, std::string& bare);

private:
    void logModifiedClasses(const std::string& target);
    std::string conflictClassList();

    IORXLogFile* logFile_;
    com::Ptr<IVersion> version_;
    com::Ptr<IVersionEdit4> edit_;
    com::Ptr<IVersionInfo> info_;
    std::string name_;
};
