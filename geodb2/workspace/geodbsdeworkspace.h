// The workspace of an enterprise geodatabase: a connection to a database
// server bound to a transactional version, a historical marker or a
// historical moment.  It knows the connected user, which qualifies version
// names, and whether the connection is historical (and so read only).
#pragma once

#include "core/geodbmessages.h"
#include "workspace/geodbworkspace.h"

#include <string>

class GeodbSDEWorkspace final : public GeodbWorkspace {
public:
    GeodbSDEWorkspace(IORXMappingFile* mappingFile, IORXLogFile* logFile,
                      IORXCoordSysManager* coordinateSystemService, const IORXString& formatTypeName,
                      const IORXString& keyword, bool historicalConnection);
    ~GeodbSDEWorkspace() override = default;

    // The base's open, then the connected user and version from the
    // workspace's connection properties.
    [[nodiscard]] uint32_t open(com::Ptr<IWorkspace> workspace) override;
    [[nodiscard]] uint32_t reportMissingDataset(const IORXStringArray& names) override;
    [[nodiscard]] uint32_t readVersionList(IORXFeature& feature, uint32_t& endOfList) override;
    [[nodiscard]] uint32_t readHistoricalVersionList(IORXFeature& feature, uint32_t& endOfList) override;
    [[nodiscard]] uint32_t nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion) override;
    bool needsFeatureTypeSorting() override { return false; }
    [[nodiscard]] uint32_t setSpatialDomain(double, double, double, double, double, double) override
    {
        return 1;
    }

    // A name without an owner becomes USER.name (the user in upper case).
    void qualifyVersionName(std::string& name) const;

    const std::string& versionName() const noexcept { return versionName_; }
    const std::string& userName() const noexcept { return userName_; }
    uint32_t dbmsKind() const noexcept { return dbmsKind_; }
    bool historicalConnection() const noexcept { return historicalConnection_; }

private:
    std::string versionName_;
    std::string userName_;
    uint32_t dbmsKind_ = 0;
    bool historicalConnection_;
};
