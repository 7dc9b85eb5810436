#include "annotation/geodbannotationkinds.h"

#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbannotationfeatureclass.h"
#include "annotation/geodbdimensionfeature.h"
#include "annotation/geodbdimensionfeatureclass.h"
#include "annotation/geodbproannofeature.h"
#include "core/geodbformattypes.h"
#include "dataset/geodbkindmakers.h"

namespace {

template <class Dataset>
IGeodbDataset* readDataset(uint32_t, const IORXString& name, IORXLogFile* log, const IORXString& where,
                           GeodbReaderSettings* settings)
{
    return new Dataset(name, log, where, settings);
}

template <class Dataset>
IGeodbDataset*
writeDataset(uint32_t, const IORXString& name, IORXLogFile* log, ParameterDictionary* parameters,
             std::shared_ptr<GeodbAttributeDefinitions> definition, GeodbWriterSettings* settings)
{
    return new Dataset(log, name, parameters, std::move(definition), settings);
}

template <class Feature>
IGeodbFeature* readFeature(IORXLogFile* log, GeodbReaderSettings* settings)
{
    return new Feature(log, settings);
}

template <class Feature>
GeodbNonSpatialFeature* writeFeature(uint32_t, IORXLogFile* log, const TableDescription& description,
                                     GeodbWriterSettings* settings)
{
    return new Feature(log, description, settings);
}

template <class Dataset, class Feature>
constexpr GeodbKindMakers kMakers{readDataset<Dataset>, writeDataset<Dataset>, readFeature<Feature>,
                                  writeFeature<Feature>};

}  // namespace

void registerAnnotationKinds()
{
    registerKindMakers(kKindAnnotation, kMakers<GeodbAnnotationFeatureClass_v9, GeodbAnnotationFeature>);
    registerKindMakers(kKindProAnnotation, kMakers<GeodbProAnnoFeatureClass, GeodbProAnnoFeature>);
    registerKindMakers(kKindDimension, kMakers<GeodbDimensionFeatureClass, GeodbDimensionFeature>);
}
