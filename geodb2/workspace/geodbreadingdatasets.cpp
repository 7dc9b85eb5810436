#include "workspace/geodbreadingdatasets.h"

#include "workspace/geodbtableinfo.h"

#include "core/geodbformattypes.h"
#include "core/orxobsoletestringimp.h"

#include "annotation/geodbannotationfeatureclass.h"
#include "annotation/geodbdimensionfeatureclass.h"
#include "arcobjects/dataset.h"
#include "dataset/geodbfeatureclass.h"
#include "dataset/geodbrelationshipclass.h"
#include "dataset/geodbtable.h"
#include "dataset/igeodbcontext.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbdataset.h"
#include "raster/geodbmosaicdataset.h"
#include "raster/geodbrasterdataset.h"

uint32_t datasetKindOf(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings,
                       com::Ptr<IDataset> dataset)
{
    GeodbTableInfo info(name, log, settings);
    info.setDataset(dataset);
    return static_cast<uint32_t>(info.getDatasetKind());
}

IGeodbDataset* makeReadingDataset(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                  const std::string& whereClause, GeodbReaderSettings* settings)
{
    const ORXObsoleteStringImp where(whereClause);
    if (kind == kKindTable)
        return new GeodbTable(name, log, where, settings);
    // The annotation kinds are spatial too: they are told apart first.
    if (kind == kKindAnnotation)
        return new GeodbAnnotationFeatureClass_v9(name, log, where, settings);
    if (kind == kKindProAnnotation)
        return new GeodbProAnnoFeatureClass(name, log, where, settings);
    if (kind == kKindDimension)
        return new GeodbDimensionFeatureClass(name, log, where, settings);
    if (isSpatialGeodbType(kind) || kind == kKindRasterCatalog)
        return new GeodbFeatureClass(name, log, static_cast<int32_t>(kind), where, settings);
    if (kind == kKindRaster || kind == kKindMosaicDataset)
        return new GeodbRasterDataset(name, log, settings);
    if (kind == kKindRelationship || kind == kKindAttributedRelationship)
        return new GeodbRelationshipClass(name, log, static_cast<int32_t>(kind), where, settings);
    return nullptr;
}

IGeodbDataset* makeWritingDataset(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                  ORXTValHashDictionary<std::string, std::string>* parameters,
                                  std::shared_ptr<GeodbAttributeDefinitions> definition,
                                  GeodbWriterSettings* settings)
{
    switch (kind) {
    case kKindTable: return new GeodbTable(log, name, parameters, std::move(definition), settings);
    case kKindPoint:
    case kKindMultipoint:
    case kKindPolyline:
    case kKindPolygon:
    case kKindMultipatch:
    case kKindSimpleJunction:
    case kKindSimpleEdge:
    case kKindComplexEdge:
        return new GeodbFeatureClass(log, name, parameters, std::move(definition), settings);
    case kKindRaster: return new GeodbRasterDataset(log, name, parameters, nullptr, settings);
    case kKindMosaicDataset: return new GeodbMosaicDataset(log, name, parameters, nullptr, settings);
    case kKindAnnotation:
        return new GeodbAnnotationFeatureClass_v9(log, name, parameters, std::move(definition), settings);
    case kKindProAnnotation:
        return new GeodbProAnnoFeatureClass(log, name, parameters, std::move(definition), settings);
    case kKindDimension:
        return new GeodbDimensionFeatureClass(log, name, parameters, std::move(definition), settings);
    case kKindRelationship:
    case kKindAttributedRelationship:
        return new GeodbRelationshipClass(log, name, parameters, std::move(definition), settings);
    default: break;
    }
    // Raster catalogs do not write.
    return nullptr;
}

uint32_t initializeDatasetForReading(IGeodbDataset* dataset, com::Ptr<IDataset> esriDataset)
{
    return dataset->initializeForReading(esriDataset);
}

void deleteDataset(IGeodbDataset* dataset)
{
    delete dataset;
}

uint32_t finishCursor(IGeodbCursor* cursor)
{
    return cursor->finish();
}

void deleteCursor(IGeodbCursor* cursor)
{
    delete cursor;
}

uint32_t finishContext(IGeodbContext* context, uint32_t commit)
{
    return context->finish(commit);
}

void deleteContext(IGeodbContext* context)
{
    delete context;
}
