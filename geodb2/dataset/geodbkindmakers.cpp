/*
 * Keeps one table, indexed by dataset kind code, of the functions that construct dataset and
 * feature objects. The first access builds it with the makers set here; registerKindMakers then
 * fills or replaces single entries, and kindMakers hands out a kind's entry by reference. A caller
 * has to test a maker for null before calling it, because many kinds have some of the four and not
 * the others.
 */
#include "dataset/geodbkindmakers.h"

#include "core/geodbformattypes.h"
#include "dataset/geodbfeatureclass.h"
#include "dataset/geodbknowledgegraph.h"
#include "dataset/geodbnetworkfeature.h"
#include "dataset/geodbnonspatialfeature.h"
#include "dataset/geodbrelationshipclass.h"
#include "dataset/geodbspatialfeature.h"
#include "dataset/geodbtable.h"

#include <array>

namespace {

// One past the highest dataset kind code.
constexpr size_t kKindSlots = kKindGraphRelationship + 1;

// Passes the kind on to the constructor, which makeReadingDataset would drop: one class serves
// several kind codes, so the object has to be told which it reads.
IGeodbDataset* readFeatureClass(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                const IORXString& where, GeodbReaderSettings* settings)
{
    return new GeodbFeatureClass(name, log, static_cast<int32_t>(kind), where, settings);
}

IGeodbDataset* readRelationshipClass(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                     const IORXString& where, GeodbReaderSettings* settings)
{
    return new GeodbRelationshipClass(name, log, static_cast<int32_t>(kind), where, settings);
}

GeodbNonSpatialFeature* writeSpatialFeature(uint32_t kind, IORXLogFile* log,
                                            const TableDescription& description,
                                            GeodbWriterSettings* settings)
{
    return new GeodbSpatialFeature(log, description, static_cast<int32_t>(kind), settings);
}

using KindTable = std::array<GeodbKindMakers, kKindSlots>;

// The kinds whose classes live in this folder.
KindTable ownKinds()
{
    // The empty braces leave each maker null, so a kind not set below yields nulls and no stray
    // pointers.
    KindTable kinds{};
    for (const uint32_t kind : {kKindPoint, kKindMultipoint, kKindPolyline, kKindPolygon, kKindMultipatch})
        kinds[kind] = {readFeatureClass, makeWritingDataset<GeodbFeatureClass>,
                       makeReadingFeature<GeodbSpatialFeature>, writeSpatialFeature};
    kinds[kKindTable] = {makeReadingDataset<GeodbTable>, makeWritingDataset<GeodbTable>,
                         makeReadingFeature<GeodbNonSpatialFeature>,
                         makeWritingFeature<GeodbNonSpatialFeature>};
    kinds[kKindSimpleJunction] = {readFeatureClass, makeWritingDataset<GeodbFeatureClass>,
                                  makeReadingFeature<GeodbSimpleJunctionFeature>,
                                  makeWritingFeature<GeodbSimpleJunctionFeature>};
    kinds[kKindSimpleEdge] = {readFeatureClass, makeWritingDataset<GeodbFeatureClass>,
                              makeReadingFeature<GeodbSimpleEdgeFeature>,
                              makeWritingFeature<GeodbSimpleEdgeFeature>};
    kinds[kKindComplexEdge] = {readFeatureClass, makeWritingDataset<GeodbFeatureClass>,
                               makeReadingFeature<GeodbComplexEdgeFeature>,
                               makeWritingFeature<GeodbComplexEdgeFeature>};
    // A raster catalog reads as a feature class whose rows are rasters; its
    // features come from the raster kinds.
    kinds[kKindRasterCatalog].readingDataset = readFeatureClass;
    // Relationship classes get null feature makers: here they are made as datasets only.
    for (const uint32_t kind : {kKindRelationship, kKindAttributedRelationship})
        kinds[kind] = {readRelationshipClass, makeWritingDataset<GeodbRelationshipClass>, nullptr, nullptr};
    // For the graph kinds only the feature reader is set; their dataset makers stay null in this
    // table.
    kinds[kKindGraphEntity].readingFeature = makeReadingFeature<GeodbKnowledgeGraphEntityFeature>;
    kinds[kKindGraphRelationship].readingFeature = makeReadingFeature<GeodbKnowledgeGraphRelationshipFeature>;
    return kinds;
}

KindTable& registeredKinds()
{
    // A local static is built on first use, so a registration that runs during another file's
    // static initialization still finds a complete table.
    static KindTable kinds = ownKinds();
    return kinds;
}

}  // namespace

void registerKindMakers(uint32_t kind, const GeodbKindMakers& makers)
{
    // An unknown code is dropped silently, which keeps the index below inside the array.
    if (kind >= kKindSlots)
        return;
    GeodbKindMakers& slot = registeredKinds()[kind];
    // Merging maker by maker lets a kind be completed from elsewhere: registering just a
    // readingFeature for kKindRasterCatalog keeps the readFeatureClass set in ownKinds().
    if (makers.readingDataset)
        slot.readingDataset = makers.readingDataset;
    if (makers.writingDataset)
        slot.writingDataset = makers.writingDataset;
    if (makers.readingFeature)
        slot.readingFeature = makers.readingFeature;
    if (makers.writingFeature)
        slot.writingFeature = makers.writingFeature;
}

const GeodbKindMakers& kindMakers(int64_t kind)
{
    static const GeodbKindMakers kNone{};
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number.
    // Out-of-range codes get the shared empty entry, so the returned reference is valid for every
    // argument.
    if (kind < 0 || static_cast<uint64_t>(kind) >= kKindSlots)
        return kNone;
    return registeredKinds()[static_cast<size_t>(kind)];
}
