/*
 * Ties each annotation and dimension kind to the classes that read and write it. One template
 * turns a dataset class and a feature class into a set of four makers, and the registration
 * function hands over one set per kind.
 */
#include "annotation/geodbannotationkinds.h"

#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbannotationfeatureclass.h"
#include "annotation/geodbdimensionfeature.h"
#include "annotation/geodbdimensionfeatureclass.h"
#include "annotation/geodbproannofeature.h"
#include "core/geodbformattypes.h"
#include "dataset/geodbkindmakers.h"

namespace {

template <class Dataset, class Feature>
constexpr GeodbKindMakers kMakers{makeReadingDataset<Dataset>, makeWritingDataset<Dataset>,
                                  makeReadingFeature<Feature>, makeWritingFeature<Feature>};

}  // namespace

void registerAnnotationKinds()
{
    // The class that can also create tables is registered, since it inherits its reading.
    registerKindMakers(kKindAnnotation, kMakers<GeodbAnnotationFeatureClass_v9, GeodbAnnotationFeature>);
    registerKindMakers(kKindProAnnotation, kMakers<GeodbProAnnoFeatureClass, GeodbProAnnoFeature>);
    registerKindMakers(kKindDimension, kMakers<GeodbDimensionFeatureClass, GeodbDimensionFeature>);
}
