// The writer the host drives.  It opens the geodatabase through the
// workspace factory, reads its directives, lets the workspace begin
// writing, sends every feature down one of its roads (held for sorting,
// held as a relationship until the end, or written through the writing
// cursor of its type), and at close replays what it held, lets the
// workspace commit or roll back and reports the features it rejected.
#pragma once

#include "core/geodbmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/orxtvalhashdictionary.h"
#include "core/writerdirectives.h"

#include "com/ptr.h"
#include "orx/iorxwriter.h"
#include "wyn/ustring.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

struct IObject;
struct IObjectClass;
struct IUnknown;
class GeodbMosaicDataset;
class GeodbRasterDataset;
class GeodbRelationshipClass;
class GeodbWorkspace;
class GeodbWritingCursor;
class GeodbWriterSettings;
class IGeodbContext;
class IGeodbCursor;
class IGeodbDataset;
class IGeodbUtilityCenter;
class IORXFeature;
class IORXLogFile;
class IORXPipeline;
class IORXSession;

class GeodbWriter final : public IORXWriter {
public:
    GeodbWriter(std::string formatTypeName, std::string keyword);
    ~GeodbWriter() override;

    [[nodiscard]] uint32_t open(const char* datasetName) override;
    [[nodiscard]] uint32_t abort() override;
    [[nodiscard]] uint32_t close() override;
    [[nodiscard]] uint32_t getVersion() override { return 21; }
    [[nodiscard]] uint32_t write(IORXFeature& feature) override;
    [[nodiscard]] uint32_t operation7() override { return 0; }
    [[nodiscard]] uint32_t startTransaction() override;
    [[nodiscard]] uint32_t commitTransaction() override;
    [[nodiscard]] uint32_t rollbackTransaction() override;
    [[nodiscard]] uint32_t addDefinitionLine(IORXStringArray& line) override;

    const wyn::ex::UString& displayName() const { return displayName_; }
    GeodbWorkspace* workspace() const noexcept { return workspace_; }
    GeodbWriterSettings* settings() const noexcept { return settings_.get(); }
    bool rollsBack() const noexcept { return rollBack_; }
    [[nodiscard]] uint32_t failedFeatureCount() const noexcept
    {
        return static_cast<uint32_t>(failedFeatureCount_);
    }

    [[nodiscard]] uint32_t finishWriting();
    [[nodiscard]] uint32_t endPipeline(IORXPipeline*& pipeline);
    void computeSpatialDomain();
    // The running extent of the features held for sorting.
    struct Extent {
        double minX = std::numeric_limits<double>::infinity();
        double minY = std::numeric_limits<double>::infinity();
        double minZ = std::numeric_limits<double>::infinity();
        double maxX = -std::numeric_limits<double>::infinity();
        double maxY = -std::numeric_limits<double>::infinity();
        double maxZ = -std::numeric_limits<double>::infinity();
    };
    const Extent& sortedExtent() const noexcept { return extent_; }

    // The write roads.  A table feature's "geodb_type" is read once, into
    // rowType_, for the writer's checks and its cursor.
    [[nodiscard]] uint32_t writeTableFeature(IORXFeature& feature);
    [[nodiscard]] uint32_t writeTableFeatureOfType(IORXFeature& feature);
    void readRowType(const IORXFeature& feature);
    [[nodiscard]] uint32_t selectWritingCursor(IORXFeature& feature);
    // The first feature of a type not written before ends the write
    // context's transaction at the type boundary.
    [[nodiscard]] uint32_t endTransactionAtNewType(const std::string& type);
    // Writes the feature through its cursor; stored tells whether the
    // cursor took it (a skipped or failed feature was not).
    // `type` is the feature's "geodb_type" when known (else it is read).
    [[nodiscard]] uint32_t insertFeature(IORXFeature& feature, bool& stored, const std::string* type);
    void noteStoredRow(IORXFeature& feature, bool linksTextParts, bool related);
    [[nodiscard]] uint32_t writeAnnotationTextParts(IORXFeature& feature);
    [[nodiscard]] uint32_t skipUnplacedProAnnotation(IORXFeature& feature, const std::string* type,
                                                     bool& skip);
    bool isProAnnotation(IORXFeature& feature, const std::string* type);
    // The writing cursor behind currentCursor_; null for another kind.
    GeodbWritingCursor* writingCursor();
    static void firstVertexOfGeometry(IORXFeature& feature, double& x, double& y);
    [[nodiscard]] uint32_t handleFailedFeature(IORXFeature& feature);
    // A feature that was not written: passed over (0) when failed features
    // are ignored and handled; otherwise logged in full (1).
    [[nodiscard]] uint32_t reportFailedFeature(IORXFeature& feature);
    // The raster road: the feature type's raster dataset made ready, then
    // the feature stored into it (metadata features as its metadata).
    [[nodiscard]] uint32_t setupForWritingToRasterDataset(IORXFeature& feature);
    [[nodiscard]] uint32_t prepareRoadDataset(IORXFeature& feature, const std::string& type,
                                              IGeodbDataset*& dataset);
    [[nodiscard]] uint32_t dropUnsuitableDataset(IGeodbDataset* dataset, const char* caller);
    [[nodiscard]] uint32_t dropFeatureWithoutTarget(IORXFeature& feature);
    [[nodiscard]] uint32_t writeRasterFeature(IORXFeature& feature);
    // The mosaic road: the feature type's mosaic dataset made ready (and
    // kept for the close), then the feature's rasters added, its items
    // deleted or its metadata written.
    [[nodiscard]] uint32_t setupForWritingToMosaicDataset(IORXFeature& feature);
    [[nodiscard]] uint32_t writeMosaicFeature(IORXFeature& feature);
    // Finishes every mosaic dataset kept but those a feature of which failed.
    [[nodiscard]] uint32_t finishMosaicDatasets();
    [[nodiscard]] uint32_t createSorterPipeline();
    [[nodiscard]] uint32_t createRelationshipPipeline();
    [[nodiscard]] uint32_t createBadFeaturesPipeline();
    [[nodiscard]] uint32_t queueForSorting(IORXFeature& feature);
    [[nodiscard]] static uint32_t writeSortedFeature(IORXFeature* feature, void* writer);
    [[nodiscard]] static uint32_t writeRelationshipPipelineFeature(IORXFeature* feature, void* writer);
    // What both pipeline callbacks do: the feature written through `write`,
    // then given back to the session (the callback owns it).
    [[nodiscard]] static uint32_t deliverPipelineFeature(IORXFeature* feature, void* writer,
                                                         uint32_t (GeodbWriter::*write)(IORXFeature&));
    [[nodiscard]] uint32_t writeHeldRelationship(IORXFeature& feature);
    double defaultAnnotationTextSize(IORXFeature& feature);

    // Object IDs of rows written in this run that relationships point at:
    // per table browse name, source ID to stored ID.
    [[nodiscard]] uint32_t mapOIDSForRelationships(IORXFeature& feature);
    [[nodiscard]] uint32_t prepareRelationshipClass(IORXFeature& feature);
    [[nodiscard]] uint32_t writeRelationshipFeature(IORXFeature& feature);
    [[nodiscard]] uint32_t insertRelationship(IORXFeature& feature);
    [[nodiscard]] uint32_t deleteRelationship(IORXFeature& feature);
    [[nodiscard]] uint32_t prefetchRelatedObjects(com::Ptr<IObjectClass> objectClass);
    using OidMap = ORXTValHashDictionary<int64_t, int64_t>;
    const OidMap* oidMapOf(const std::string& table) const;

private:
    // The work of the host's calls; the calls above run it through the
    // host boundary's guard (geodbwriterentries.cpp).
    [[nodiscard]] uint32_t openUnguarded(const char* datasetName);
    [[nodiscard]] uint32_t abortUnguarded();
    [[nodiscard]] uint32_t closeUnguarded();
    [[nodiscard]] uint32_t writeUnguarded(IORXFeature& feature);
    [[nodiscard]] uint32_t startTransactionUnguarded();
    [[nodiscard]] uint32_t commitTransactionUnguarded();
    [[nodiscard]] uint32_t rollbackTransactionUnguarded();
    [[nodiscard]] uint32_t addDefinitionLineUnguarded(IORXStringArray& line);
    WriterDirectiveSource directiveSource() const;
    [[nodiscard]] uint32_t connect(const char* datasetName);
    [[nodiscard]] uint32_t closeOnce();
    uint32_t reportNoWorkspace();
    uint32_t noWriteContext(const char* call);
    [[nodiscard]] uint32_t createSortPipeline(IORXPipeline*& pipeline, const char* name,
                                              const char* definition);
    [[nodiscard]] uint32_t replayPipeline(IORXPipeline*& pipeline, uint32_t (*callback)(IORXFeature*, void*));
    void logRejectedSummary();
    void logOnce(const std::string& key, uint32_t number, const std::string& p1, const std::string& p2 = {});
    // The two IDs of a relationship feature and the names of the classes
    // they are rows of.
    struct RelationshipEnds {
        int64_t originId = 0;
        int64_t destinationId = 0;
        std::string originClass;
        std::string destinationClass;
    };
    [[nodiscard]] uint32_t readRelationshipEnds(IORXFeature& feature, RelationshipEnds& ends);
    [[nodiscard]] uint32_t relatedObject(const char* role, int64_t id, const std::string& className,
                                         com::Ptr<IObjectClass> objectClass, com::Ptr<IObject>& object);
    [[nodiscard]] uint32_t relatedObjects(const RelationshipEnds& ends, com::Ptr<IObject>& origin,
                                          com::Ptr<IObject>& destination);
    int64_t translatedId(int64_t id, const std::string& className, const char* role);
    [[nodiscard]] uint32_t updateAttributedRelationship(IORXFeature& feature,
                                                        com::Ptr<IUnknown> relationship);

    std::string formatTypeName_;
    const uint32_t datasetCategory_;  // of the format: tables, rasters or mosaics
    std::string keyword_;
    wyn::ex::UString displayName_;
    GeodbWorkspace* workspace_ = nullptr;
    IGeodbContext* writeContext_ = nullptr;
    IGeodbCursor* currentCursor_ = nullptr;
    // currentCursor_ as a writing cursor, looked at when it changes.  The
    // workspace deletes cursors over its open-cursor limit, so a new one may
    // come at an old one's address: every cursor it hands a writer is a
    // writing cursor with IGeodbCursor as its only base, so the answer is
    // the same for it.
    IGeodbCursor* castCursor_ = nullptr;
    GeodbWritingCursor* writingCursor_ = nullptr;
    // The "geodb_type" of the feature being written; empty without one.
    ORXObsoleteStringImp rowType_;
    IGeodbUtilityCenter* utilityCenter_ = nullptr;
    IORXSession* session_ = nullptr;
    WriterDirectiveValues directives_;
    int32_t failedFeatureCount_ = 0;
    IORXPipeline* badFeaturesPipeline_ = nullptr;
    bool rollBack_ = false;
    bool closed_ = false;
    // The status of a close that failed, answered by every later close.
    uint32_t closeFailure_ = 0;
    bool targetReady_ = false;
    std::string currentFeatureType_;
    std::string currentRelationshipFeatureType_;
    Extent extent_;
    std::unique_ptr<GeodbWriterSettings> settings_;
    std::unordered_set<std::string> boundaryTypes_;
    std::unordered_set<std::string> seenTypes_;
    std::optional<std::string> lastType_;  // the type of the feature before, seen already
    // What the parameters of the feature type named last say of its
    // geodatabase type: nothing (it has none), Pro annotation, or another.
    enum class ParameterKind { None, ProAnnotation, Other };
    std::optional<std::string> parameterKindType_;
    ParameterKind parameterKind_ = ParameterKind::None;
    bool sortingAnnounced_ = false;
    IORXPipeline* sorterPipeline_ = nullptr;
    ORXTValHashDictionary<std::string, uint32_t> rejectedFeatures_;
    bool uninitializeCom_ = false;
    ORXTValHashDictionary<std::string, std::shared_ptr<OidMap>> oidMaps_;
    // Rows relationships are made between, per class browse name and ID.
    using RelatedRows = ORXTValHashDictionary<int64_t, com::Ptr<IObject>>;
    ORXTValHashDictionary<std::string, std::shared_ptr<RelatedRows>> relationshipObjects_;
    std::unique_ptr<GeodbRelationshipClass> currentRelationshipClass_;
    IORXPipeline* relationshipPipeline_ = nullptr;
    // The mosaic feature types one of whose features failed.
    std::set<std::string> failedMosaicTypes_;
    // The mosaic datasets written, by feature type (owned), and the one of
    // the current feature type.
    std::map<std::string, std::unique_ptr<GeodbMosaicDataset>> mosaicDatasets_;
    GeodbMosaicDataset* currentMosaicDataset_ = nullptr;
    // The raster dataset of the current raster feature type (owned).
    std::unique_ptr<GeodbRasterDataset> currentRasterDataset_;
    // Warnings given once per feature type or class.
    std::unordered_set<std::string> warned_;
};
