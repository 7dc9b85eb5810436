// Spatial searches with line and polygon search shapes on a class of
// 100,000 unit squares: the rows selected are exactly the squares the shape
// meets, counted here independently of the engine.
#include "dataset/geodbfeatureclass.h"
#include "dataset/geodbquery.h"
#include "dataset/igeodbcursor.h"

#include "datasettesting.h"

#include <cmath>

using namespace dstest;

namespace {

constexpr int kColumns = 400;
constexpr int kRows = 250;  // 100,000 squares [i, i+1] x [j, j+1]

class SpatialSearch : public HostTest {
protected:
    void makeSquares()
    {
        workspace_ = makeGeodatabase(dir_.path());
        com::Ptr<IFeatureClass> squares = makeFeatureClass(workspace_, u"Squares", {esriGeometryPolygon},
                                                           {{u"Cell", esriFieldTypeInteger}});
        com::Ptr<ITable> table(squares);
        com::Ptr<ITransactions> transactions(workspace_);
        transactions->StartTransaction();
        com::Ptr<ICursor> inserter;
        table->Insert(VARIANT_TRUE, &inserter);
        com::Ptr<IRowBuffer> buffer;
        table->CreateRowBuffer(&buffer);
        const LONG cell = fieldIndex(table, u"Cell");
        for (int j = 0; j < kRows; ++j) {
            for (int i = 0; i < kColumns; ++i) {
                com::Ptr<IPointCollection> ring = create<IPointCollection>(CLSID_Polygon);
                WKSPoint corners[] = {{1.0 * i, 1.0 * j},
                                      {1.0 * i, j + 1.0},
                                      {i + 1.0, j + 1.0},
                                      {i + 1.0, 1.0 * j},
                                      {1.0 * i, 1.0 * j}};
                ring->AddWKSPoints(5, corners);
                buffer->put_Value(cell, com::Variant(int32_t{j * kColumns + i}));
                com::Ptr<IFeatureBuffer>(buffer)->putref_Shape(com::Ptr<IGeometry>(ring));
                com::Variant oid;
                inserter->InsertRow(buffer, oid.out());
            }
        }
        inserter->Flush();
        transactions->CommitTransaction();
        squaresClass_ = squares;
    }

    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        settings.useRichGeometry = 1;  // the geometry is not needed; rich reading skips the coordinates copy
    }

    long count(IORXFeature& constraint)
    {
        GeodbFeatureClass squares(orxhost::HostString("Squares"), &log, 5, orxhost::HostString(""),
                                  &settings);
        EXPECT_EQ(squares.initializeForReading(datasetOf(squaresClass_)), 0u);
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(squares), 0u);
        EXPECT_EQ(query.setFeatureSearch(constraint, kSearchSpatialFirst, 1, orxhost::HostString("")), 0u);
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(query.runSearch(nullptr, cursor), 0u) << orxhost::test::describe(log);
        long found = 0;
        for (long guard = 0; cursor && guard <= kColumns * kRows; ++guard) {
            orxhost::HostFeature feature;
            bool got = false, end = false;
            EXPECT_EQ(cursor->readNextFeature(feature, got, end), 0u);
            if (end)
                break;
            found += got ? 1 : 0;
        }
        delete cursor;
        return found;
    }

    TempDir dir_;
    com::Ptr<IWorkspace> workspace_;
    com::Ptr<IFeatureClass> squaresClass_;
};

TEST_F(SpatialSearch, PolygonAndLineShapesSelectTheSquaresTheyMeet)
{
    makeSquares();
    // A diamond |x - cx| + |y - cy| <= r: a square meets it when its nearest
    // point lies within r (no square only touches it: the numbers are off
    // the grid by a quarter).
    const double cx = 200.5, cy = 125.5, r = 60.25;
    long expected = 0;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const double dx = std::max({0.0, i - cx, cx - (i + 1)});
            const double dy = std::max({0.0, j - cy, cy - (j + 1)});
            expected += dx + dy <= r ? 1 : 0;
        }
    orxhost::HostFeature diamond;
    diamond.setGeometryType(4);
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{
             {cx - r, cy}, {cx, cy + r}, {cx + r, cy}, {cx, cy - r}, {cx - r, cy}})
        diamond.addCoordinate(x, y, 0);
    EXPECT_EQ(count(diamond), expected);

    // A horizontal line inside row 100 from x 10.5 to 20.5 meets 11 squares;
    // one along the grid line y = 50 from x 3.5 to 7.5 meets the squares on
    // both sides of it: 2 x 5.
    orxhost::HostFeature inside;
    inside.setGeometryType(2);
    inside.addCoordinate(10.5, 100.5, 0);
    inside.addCoordinate(20.5, 100.5, 0);
    EXPECT_EQ(count(inside), 11);
    orxhost::HostFeature along;
    along.setGeometryType(2);
    along.addCoordinate(3.5, 50, 0);
    along.addCoordinate(7.5, 50, 0);
    EXPECT_EQ(count(along), 10);
}

}  // namespace
