#include "orx/host/geometrytools.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/rastertools.h"
#include "orx/iorxgeometrycurves.h"

#include <gtest/gtest.h>

namespace {

using namespace orxhost;

// A plug-in that ends the geometry it only borrowed must not free it under
// the feature; the feature still ends it with itself.
TEST(FeatureGeometry, TheFeatureOwnsItsGeometry)
{
    HostFeature feature;
    feature.setGeometry(geometryTools().createPoint(3, 4));
    feature.getGeometry()->destroy();
    ASSERT_TRUE(feature.hasGeometry());
    auto* point = static_cast<const IORXPoint*>(feature.getGeometryConst());
    EXPECT_EQ(point->getX(), 3);
    EXPECT_EQ(point->getY(), 4);

    feature.setGeometry(geometryTools().createPoint(5, 6));
    EXPECT_EQ(static_cast<const IORXPoint*>(feature.getGeometryConst())->getX(), 5);
}

TEST(FeatureGeometry, ADetachedGeometryBelongsToTheCaller)
{
    HostFeature feature;
    feature.setGeometry(geometryTools().createPoint(1, 2));
    IORXGeometry* taken = feature.detachGeometry();
    ASSERT_NE(taken, nullptr);
    EXPECT_FALSE(feature.hasGeometry());
    taken->destroy();
}

TEST(FeatureGeometry, ASessionComesWithTheHostsToolsAndResources)
{
    HostLogFile log;
    HostSession session(&log);
    EXPECT_EQ(session.getGeometryTools(), &geometryTools());
    EXPECT_EQ(session.getRasterTools(), &hostRasterTools());
    EXPECT_NE(session.getResources(), nullptr);
}

}  // namespace
