// Makers of the dataset and feature objects of each dataset kind.  The
// dataset folder's own kinds (tables, feature classes, network and graph
// features, relationship classes) are known from the start; the annotation
// and raster kinds register theirs, so that workspaces and cursors make the
// objects of every kind without including the kinds' headers.
#pragma once

#include "core/featuretypedefinition.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GeodbNonSpatialFeature;
class GeodbReaderSettings;
class GeodbWriterSettings;
class IGeodbDataset;
class IGeodbFeature;
class IORXLogFile;
class IORXString;
struct TableDescription;

struct GeodbKindMakers {
    // A dataset object that reads an existing dataset of the kind.
    IGeodbDataset* (*readingDataset)(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                     const IORXString& whereClause, GeodbReaderSettings* settings) = nullptr;
    // A dataset object that makes and writes a dataset of the kind.
    IGeodbDataset* (*writingDataset)(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                     ParameterDictionary* parameters,
                                     std::shared_ptr<GeodbAttributeDefinitions> definition,
                                     GeodbWriterSettings* settings) = nullptr;
    // A feature object that reads rows of the kind.
    IGeodbFeature* (*readingFeature)(IORXLogFile* log, GeodbReaderSettings* settings) = nullptr;
    // A feature object that writes one host feature into a table of the kind.
    GeodbNonSpatialFeature* (*writingFeature)(uint32_t kind, IORXLogFile* log,
                                              const TableDescription& description,
                                              GeodbWriterSettings* settings) = nullptr;
};

// Makers for classes whose constructors take the usual arguments: reading
// (name, log, where clause, settings) and writing (log, name, parameters,
// definition, settings) datasets; reading (log, settings) and writing (log,
// description, settings) features.  The class's header is included where
// they are used.
template <class Dataset>
IGeodbDataset* makeReadingDataset(uint32_t, const IORXString& name, IORXLogFile* log, const IORXString& where,
                                  GeodbReaderSettings* settings)
{
    return new Dataset(name, log, where, settings);
}

template <class Dataset>
IGeodbDataset*
makeWritingDataset(uint32_t, const IORXString& name, IORXLogFile* log, ParameterDictionary* parameters,
                   std::shared_ptr<GeodbAttributeDefinitions> definition, GeodbWriterSettings* settings)
{
    return new Dataset(log, name, parameters, std::move(definition), settings);
}

template <class Feature>
IGeodbFeature* makeReadingFeature(IORXLogFile* log, GeodbReaderSettings* settings)
{
    return new Feature(log, settings);
}

template <class Feature>
GeodbNonSpatialFeature* makeWritingFeature(uint32_t, IORXLogFile* log, const TableDescription& description,
                                           GeodbWriterSettings* settings)
{
    return new Feature(log, description, settings);
}

// Sets the makers the argument holds for the kind; a null maker leaves the
// kind's maker as it was.
void registerKindMakers(uint32_t kind, const GeodbKindMakers& makers);
// The kind's makers; every maker is null for a kind nothing makes.
const GeodbKindMakers& kindMakers(int64_t kind);
