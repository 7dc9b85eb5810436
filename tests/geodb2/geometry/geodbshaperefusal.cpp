// The check for vertices that are not finite numbers, on shapes of many
// vertices whose coordinates are read in blocks.
#include "geometry/geodbshaperefusal.h"

#include "segmenttesting.h"

#include "arcobjects/geometrycollections.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace segtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

class ShapeRefusal : public HostTest {};

// A polyline through `count` vertices, vertex `bad` (if any) given x (or y).
com::Ptr<IGeometry> lineOf(LONG count, LONG bad = -1, double x = kNaN, bool atY = false)
{
    com::Ptr<IGeometry> shape = polyline();
    std::vector<WKSPoint> points;
    for (LONG i = 0; i < count; ++i) {
        WKSPoint p{static_cast<double>(i), 0.5 * static_cast<double>(i)};
        if (i == bad)
            (atY ? p.Y : p.X) = x;
        points.push_back(p);
    }
    EXPECT_EQ(com::Ptr<IPointCollection>(shape)->AddWKSPoints(count, points.data()), S_OK);
    return shape;
}

TEST_F(ShapeRefusal, FindsAVertexThatIsNotFiniteInAnyBlock)
{
    struct Case {
        LONG count, bad;
        double x;
        bool atY;
    };
    // The first vertex, the last of a block, the first of the next one, the
    // very last vertex, and a shape of one vertex fewer than a block; in x
    // and in y.
    for (const Case& c :
         {Case{2000, 0, kNaN, false}, Case{2000, 511, kInfinity, false}, Case{2000, 512, kNaN, false},
          Case{2000, 1999, -kInfinity, false}, Case{511, 510, kNaN, false}, Case{2000, 700, kInfinity, true},
          Case{3, 2, kNaN, true}}) {
        SCOPED_TRACE(c.bad);
        EXPECT_FALSE(hasOnlyFiniteVertices(lineOf(c.count, c.bad, c.x, c.atY)));
    }
    EXPECT_TRUE(hasOnlyFiniteVertices(lineOf(2000)));
    EXPECT_TRUE(hasOnlyFiniteVertices(lineOf(0)));
    // The largest and smallest finite values are finite.
    constexpr double kLargest = std::numeric_limits<double>::max();
    EXPECT_TRUE(hasOnlyFiniteVertices(lineOf(600, 513, kLargest)));
    EXPECT_TRUE(hasOnlyFiniteVertices(lineOf(600, 514, -kLargest, true)));
    EXPECT_TRUE(hasOnlyFiniteVertices(lineOf(4, 1, std::numeric_limits<double>::denorm_min())));
}

TEST_F(ShapeRefusal, ACollectionThatRefusesBlocksIsReadVertexByVertex)
{
    const char* kBlocks = "IPointCollection::QueryWKSPoints";
    com::faults().arm(kBlocks, E_FAIL, u"no blocks", com::kAlways);
    EXPECT_FALSE(hasOnlyFiniteVertices(lineOf(2000, 1500)));
    EXPECT_TRUE(hasOnlyFiniteVertices(lineOf(1200)));
    EXPECT_EQ(com::faults().fired(kBlocks), 2);
    com::faults().disarm(kBlocks);
}

}  // namespace
