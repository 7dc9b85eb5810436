// The workspace of an enterprise geodatabase: a connection to a database
// server bound to a transactional version, a historical marker or a
// historical moment.  It knows the connected user, which qualifies version
// names, and whether the connection is historical (and so read only); it
// lists versions and markers, reads the differences against a second
// version, and writes in a child version that it reconciles with its parent
// and posts there when writing ends.
#pragma once

#include "core/geodbmessages.h"
#include "workspace/geodbworkspace.h"

#include "arcobjects/version.h"

#include <memory>
#include <string>

class GeodbVersion;
class IGeodbDataset;

class GeodbSDEWorkspace final : public GeodbWorkspace {
public:
    GeodbSDEWorkspace(IORXMappingFile* mappingFile, IORXLogFile* logFile,
                      IORXCoordSysManager* coordinateSystemService, const IORXString& formatTypeName,
                      const IORXString& keyword, bool historicalConnection);
    ~GeodbSDEWorkspace() override;

    // The base's open, then the version interfaces, the DBMS, the connected
    // user and version.
    [[nodiscard]] uint32_t open(com::Ptr<IWorkspace> workspace) override;
    // The base's close, then (writers asked to) reconcile and post.
    [[nodiscard]] uint32_t close(bool aborted) override;
    [[nodiscard]] uint32_t beginReading(const IORXStringArray& parameters, GeodbReaderSettings* settings,
                                        bool allTableNames, bool allSchemas) override;
    [[nodiscard]] uint32_t setSearchConstraints(GeodbReaderSettings* settings,
                                                IORXFeature& constraint) override;
    [[nodiscard]] uint32_t beginWriting(GeodbWriterSettings* settings) override;
    [[nodiscard]] uint32_t reportMissingDataset(const IORXStringArray& names) override;
    [[nodiscard]] uint32_t readVersionList(IORXFeature& feature, bool& endOfList) override;
    [[nodiscard]] uint32_t readHistoricalVersionList(IORXFeature& feature, bool& endOfList) override;
    [[nodiscard]] uint32_t nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion) override;
    bool needsFeatureTypeSorting() override { return false; }
    [[nodiscard]] uint32_t setSpatialDomain(double, double, double, double, double, double) override
    {
        return 1;
    }
    void resetReading() override;
    void removeTableQualifier(std::string& name) override;
    double defaultXYScale() override { return kEnterpriseScale; }
    double defaultZScale() override { return kEnterpriseScale; }
    // Multi-user editing, versioned or not as the transaction type says.
    [[nodiscard]] uint32_t startEditing() override;

    // A name without an owner becomes USER.name (the user in upper case).
    void qualifyVersionName(std::string& name) const;
    // Makes the child of the connection's version; the name is qualified in
    // place.
    [[nodiscard]] uint32_t createChildVersion(IORXString& childName);
    [[nodiscard]] uint32_t findVersion(const std::string& name, GeodbVersion*& version);
    [[nodiscard]] uint32_t findHistoricalVersion(const std::string& marker,
                                                 com::Ptr<IHistoricalVersion>& out);
    [[nodiscard]] uint32_t checkChildVersionDatasets();
    [[nodiscard]] uint32_t prepareReconcileAndPost();

    const std::string& versionName() const noexcept { return versionName_; }
    const std::string& userName() const noexcept { return userName_; }
    uint32_t dbmsKind() const noexcept { return dbmsKind_; }
    bool historicalConnection() const noexcept { return historicalConnection_; }
    bool reconcileAndPost() const noexcept { return reconcileAndPost_; }
    bool deleteChildAfterReconcile() const noexcept { return deleteChildAfterReconcile_; }
    const com::Ptr<IVersionedWorkspace>& comparisonWorkspace() const noexcept { return comparisonWorkspace_; }

private:
    static constexpr double kEnterpriseScale = 100.0;

    [[nodiscard]] uint32_t readDbmsKind();
    [[nodiscard]] uint32_t setUpDifferences();
    [[nodiscard]] uint32_t reconcileAndPostToParent();
    [[nodiscard]] uint32_t fillVersionFeature(IORXFeature& feature, GeodbVersion& version);
    std::string writerDirective(const char* suffix, bool& present) const;

    std::string versionName_;
    com::Ptr<IVersionedWorkspace> versionedWorkspace_;
    com::Ptr<IEnumVersionInfo> versionInfos_;
    com::Ptr<IVersionedWorkspace> comparisonWorkspace_;
    com::Ptr<IHistoricalWorkspace> historicalWorkspace_;
    com::Ptr<IEnumHistoricalMarker> historicalMarkers_;
    std::string userName_;
    uint32_t dbmsKind_ = 0;
    bool reconcileAndPost_ = false;
    bool deleteChildAfterReconcile_ = true;
    com::Ptr<IMultiuserWorkspaceEdit> multiuserEdit_;
    bool historicalConnection_;
    // A historical version is compared (by marker or moment).
    bool historicalComparison_ = false;
    // The dataset nextDataset handed out last; the workspace keeps it.
    std::unique_ptr<IGeodbDataset> differenceDataset_;
    uint32_t enterpriseCloseStatus_ = 0;
};
