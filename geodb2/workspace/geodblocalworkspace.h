// The workspaces of geodatabases in the file system: file geodatabase
// folders, personal geodatabase files and mobile geodatabase files.  They
// add a kind name for messages, compacting at the end of writing, the
// refusal of version lists, and reading the whole workspace when no
// feature types are named.
#pragma once

#include "core/geodbmessages.h"
#include "workspace/geodbworkspace.h"

class GeodbLocalWorkspace : public GeodbWorkspace {
public:
    using GeodbWorkspace::GeodbWorkspace;
    ~GeodbLocalWorkspace() override = default;

    [[nodiscard]] uint32_t close(bool aborted) override;
    [[nodiscard]] uint32_t setSearchConstraints(GeodbReaderSettings* settings,
                                                IORXFeature& constraint) override;
    [[nodiscard]] uint32_t beginWriting(GeodbWriterSettings* settings) override;
    [[nodiscard]] uint32_t readVersionList(IORXFeature& feature, bool& endOfList) override;
    [[nodiscard]] uint32_t readHistoricalVersionList(IORXFeature& feature, bool& endOfList) override;
    [[nodiscard]] uint32_t nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion) override;
    [[nodiscard]] uint32_t fetchIdsOnly(const IORXStringArray& parameters,
                                        IORXStringArray& featureTypes) override;
    [[nodiscard]] uint32_t processFeatureList(const IORXStringArray& names) override;
    // "File", "Personal" or "Mobile".
    virtual const char* getKindName() const = 0;

    [[nodiscard]] bool compressAtEnd() const noexcept { return compressAtEnd_; }

protected:
    // Reads the whole workspace when nothing was named.
    [[nodiscard]] uint32_t listAllWhenNothingNamed();
    void compact();

    bool compressAtEnd_ = false;
};

class GeodbFileBasedWorkspace final : public GeodbLocalWorkspace {
public:
    using GeodbLocalWorkspace::GeodbLocalWorkspace;
    const char* getKindName() const override { return "File"; }
};

class GeodbMobileWorkspace final : public GeodbLocalWorkspace {
public:
    using GeodbLocalWorkspace::GeodbLocalWorkspace;
    const char* getKindName() const override { return "Mobile"; }
};

// Personal geodatabases of older releases want their features sorted by
// feature type and keep the writer's spatial domain themselves.  No reader
// or writer reaches one (the entry points refuse their format names).
class GeodbMDBWorkspace final : public GeodbLocalWorkspace {
public:
    using GeodbLocalWorkspace::GeodbLocalWorkspace;
    bool needsFeatureTypeSorting() override;
    [[nodiscard]] uint32_t setSpatialDomain(double xOrigin, double yOrigin, double zOrigin, double xyScale,
                                            double zScale, double gridSize) override;
    double defaultXYScale() override { return 0.0; }
    double defaultZScale() override { return 0.0; }
    const char* getKindName() const override { return "Personal"; }
};
