// The search cursor and the row features: every row of a table or feature
// class becomes a host feature with its format attributes and point
// geometry; fetch failures; rows that yield several features come out last
// collected first.
#include "dataset/geodbsearchcursor.h"

#include "dataset/geodbfeatureclass.h"
#include "dataset/geodbkindmakers.h"
#include "dataset/geodbnonspatialfeature.h"
#include "arcobjects/fdoerrors.h"
#include "dataset/geodbquery.h"
#include "dataset/igeodbfeature.h"

#include "datasettesting.h"

#include "arcobjects/geometrysegments.h"

#include "orx/iorxgeometryall.h"

#include <set>

using namespace dstest;

namespace {

// Each test works on a workspace of its own, made in the fixture's directory. A test builds its
// tables in the engine, opens them through openClass or openTable, and reads them with readAll.
// Tests that must see a failing status, the row itself or a single call drive the query and the
// cursor by hand, because readAll expects status 0 from each fetch.
class SearchCursor : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
    }

    // Every feature of the dataset, in delivery order.
    std::vector<std::unique_ptr<orxhost::HostFeature>> readAll(IGeodbTable& table)
    {
        // A new query and cursor are made on each call, so reading the same table twice starts
        // again at its first row. The settings go in by address: a test may change them between
        // two calls without opening the table again.
        GeodbQuery query(&log, &settings);
        // The checks in this helper and in the two openers are EXPECT, since gtest's ASSERT macros
        // return without a value and so cannot stand in a function that returns one.
        EXPECT_EQ(query.setTable(table), 0u);
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(query.runSearch(nullptr, cursor), 0u);
        std::vector<std::unique_ptr<orxhost::HostFeature>> features;
        // A search that failed has been reported by the EXPECT above but has not stopped the
        // function; without this return the loop would call through a null cursor.
        if (!cursor)
            return features;
        // The bound keeps a cursor that never reports its end from hanging the run. It counts
        // fetches, not features, so a test that wants all its features from here has to stay
        // within 200 fetches, empty ones included.
        for (int guard = 0; guard < 200; ++guard) {
            // Each fetch gets a feature of its own, because those that are kept move into the
            // result. One filled by a fetch that delivers nothing is dropped at the end of the
            // pass.
            auto feature = std::make_unique<orxhost::HostFeature>();
            bool got = false, end = false;
            EXPECT_EQ(cursor->readNextFeature(*feature, got, end), 0u) << orxhost::test::describe(log);
            if (end)
                break;
            // Neither got nor end is a valid outcome: the fetch gave no feature but the table is
            // not finished, as after a single failed fetch. The loop then simply asks again.
            if (got)
                features.push_back(std::move(feature));
        }
        // runSearch hands the cursor over to its caller, so every test that calls it deletes the
        // cursor itself. The features already read do not depend on it and are returned after it
        // is gone.
        delete cursor;
        return features;
    }

    // The kind has to suit the shape type of the class: the tests here pass 1 for points, 2 for
    // multipoints and 3 for polylines. The object is given the addresses of the fixture's log and
    // settings, so it must not be used after the fixture.
    std::unique_ptr<GeodbFeatureClass> openClass(IUnknown* esriClass, const char* name, int32_t kind)
    {
        auto featureClass = std::make_unique<GeodbFeatureClass>(orxhost::HostString(name), &log, kind,
                                                                orxhost::HostString(""), &settings);
        EXPECT_EQ(featureClass->initializeForReading(datasetOf(esriClass)), 0u);
        return featureClass;
    }

    std::unique_ptr<GeodbTable> openTable(IUnknown* esriTable, const char* name)
    {
        auto table =
            std::make_unique<GeodbTable>(orxhost::HostString(name), &log, orxhost::HostString(""), &settings);
        EXPECT_EQ(table->initializeForReading(datasetOf(esriTable)), 0u);
        return table;
    }

    // Members are destroyed in reverse order, so the workspace pointer is released before the
    // directory object it was made from. Keep dir declared first.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
};

TEST_F(SearchCursor, PointRowsWithZAndM)
{
    com::Ptr<IFeatureDataset> dataset;
    // The class is created inside this feature dataset, not directly in the workspace; that is
    // where the expected geodb_feature_dataset value "Survey" comes from.
    com::Ptr<IFeatureWorkspace>(workspace)->CreateFeatureDataset(bstr(u"Survey").get(), wgs84(), &dataset);
    com::Ptr<IFeatureClass> esriClass =
        makeFeatureClass(workspace, u"Wells", {esriGeometryPoint, true, true, wgs84()},
                         {{u"Code", esriFieldTypeInteger}}, dataset);
    insertRow(esriClass, {{u"Code", com::Variant(int32_t{7})}},
              com::Ptr<IGeometry>(point(10.5, 50.25, 120.0, 3.5, wgs84())));
    auto wells = openClass(esriClass, "Wells", 1);
    auto features = readAll(*wells);
    ASSERT_EQ(features.size(), 1u);
    const orxhost::HostFeature& feature = *features[0];
    EXPECT_STREQ(feature.getFeatureType(), "Wells");
    EXPECT_STREQ(feature.getCoordSys(), "EPSG:4326");
    EXPECT_EQ(attribute(feature, "geodb_oid"), "1");
    EXPECT_EQ(attribute(feature, "geodb_type"), "geodb_point");
    EXPECT_EQ(attribute(feature, "geodb_feature_dataset"), "Survey");
    // The two extra ordinates travel differently: the measure 3.5 arrives as the text of an
    // attribute, while the height 120 is the third ordinate of the host coordinate checked below.
    EXPECT_EQ(attribute(feature, "geodb_measures"), "3.5");
    EXPECT_EQ(attribute(feature, "Code"), "7");
    EXPECT_EQ(feature.getGeometryType(), 1u);
    EXPECT_EQ(feature.getDimension(), 3);
    double x = 0, y = 0, z = 0;
    // getCoordinate3D returns 0 on success. The ordinates were chosen to be exact in binary (10.5,
    // 50.25, 120), so they can be compared with EXPECT_EQ and no tolerance.
    ASSERT_EQ(feature.getCoordinate3D(0, x, y, z), 0);
    EXPECT_EQ(x, 10.5);
    EXPECT_EQ(y, 50.25);
    EXPECT_EQ(z, 120.0);
}

TEST_F(SearchCursor, RichGeometryGivesAHostPoint)
{
    settings.useRichGeometry = 1;
    com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, u"Wells", {esriGeometryPoint, true});
    insertRow(esriClass, {}, com::Ptr<IGeometry>(point(1, 2, 3.0)));
    auto wells = openClass(esriClass, "Wells", 1);
    auto features = readAll(*wells);
    ASSERT_EQ(features.size(), 1u);
    const IORXGeometry* geometry = features[0]->getGeometryConst();
    ASSERT_NE(geometry, nullptr);
    // The static_cast is only right for the type asked of castTo, so the constant and the target
    // type have to change together. The geometry is borrowed from the feature, which must stay
    // alive in the vector meanwhile.
    const auto* hostPoint = static_cast<const IORXPoint*>(geometry->castTo(kORXPoint));
    ASSERT_NE(hostPoint, nullptr);
    EXPECT_EQ(hostPoint->getZ(), 3.0);
    EXPECT_EQ(attribute(*features[0], "geodb_type"), "geodb_point");
    EXPECT_EQ(attribute(*features[0], "geodb_feature_is_simple"), "yes");
}

TEST_F(SearchCursor, MultipointsReadAsPointsOrMultipoints)
{
    com::Ptr<IFeatureClass> multipoints = makeFeatureClass(workspace, u"Clusters", {esriGeometryMultipoint});
    com::Ptr<IPointCollection> one = create<IPointCollection>(CLSID_Multipoint);
    one->AddPoint(point(1, 1), nullptr, nullptr);
    com::Ptr<IPointCollection> two = create<IPointCollection>(CLSID_Multipoint);
    two->AddPoint(point(1, 1), nullptr, nullptr);
    two->AddPoint(point(2, 2), nullptr, nullptr);
    // The format type follows the shape of each row, not the kind of the class: one point gives
    // geodb_point, two give geodb_multipoint, and the row inserted without a shape is still
    // delivered, as geodb_undefined.
    insertRow(multipoints, {}, com::Ptr<IGeometry>(one));
    insertRow(multipoints, {}, com::Ptr<IGeometry>(two));
    insertRow(multipoints, {});
    auto clusters = openClass(multipoints, "Clusters", 2);
    auto features = readAll(*clusters);
    ASSERT_EQ(features.size(), 3u);
    EXPECT_EQ(attribute(*features[0], "geodb_type"), "geodb_point");  // a single point
    EXPECT_EQ(attribute(*features[1], "geodb_type"), "geodb_multipoint");
    EXPECT_EQ(features[1]->numCoords(), 2u);
    EXPECT_EQ(attribute(*features[2], "geodb_type"), "geodb_undefined");  // no shape
}

TEST_F(SearchCursor, TableRowsWithSubtypeNamesAndAliases)
{
    com::Ptr<ITable> esriTable = makeTable(workspace, u"Owners", {{u"Kind", esriFieldTypeSmallInteger}});
    com::Ptr<ISubtypes> subtypes(esriTable);
    subtypes->put_SubtypeFieldName(bstr(u"Kind").get());
    subtypes->AddSubtype(1, bstr(u"Private").get());
    subtypes->AddSubtype(2, bstr(u"Public").get());
    // The stored code selects the subtype name: 2 was added as "Public", while 9 was never added,
    // so that row comes out without a name but is still read.
    insertRow(esriTable, {{u"Kind", com::Variant(int16_t{2})}});
    insertRow(esriTable, {{u"Kind", com::Variant(int16_t{9})}});
    settings.aliasMode = kAliasOnDataFeatures;
    settings.logOid = 1;
    auto owners = openTable(esriTable, "Owners");
    auto features = readAll(*owners);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(attribute(*features[0], "geodb_type"), "geodb_table");
    EXPECT_EQ(attribute(*features[0], "geodb_subtype_name"), "Public");
    EXPECT_EQ(attribute(*features[1], "geodb_subtype_name"), "<absent>");  // no subtype of that code
    EXPECT_EQ(attribute(*features[0], "geodb_feature_class_alias"), "Owners");
    EXPECT_STREQ(features[0]->getCoordSys(), "");
    EXPECT_TRUE(orxhost::test::logged(log, 402390, kORXInform, {"2"}));

    // The table stays open across this change. The first row had the name "Public" in the read
    // before, so its absence now shows that the setting counts for a new read and not only when
    // the table is opened.
    settings.resolveSubtypeNames = 0;
    features = readAll(*owners);
    EXPECT_EQ(attribute(*features[0], "geodb_subtype_name"), "<absent>");
}

// What belongs to the table is asked for once per cursor, whatever the
// number of rows; a subtype name that could not be had is asked for again.
TEST_F(SearchCursor, TableFactsAreReadOncePerCursor)
{
    com::Ptr<ITable> esriTable = makeTable(
        workspace, u"Owners", {{u"Kind", esriFieldTypeSmallInteger}, {u"Note", esriFieldTypeString}});
    com::Ptr<ISubtypes> subtypes(esriTable);
    subtypes->put_SubtypeFieldName(bstr(u"Kind").get());
    subtypes->AddSubtype(1, bstr(u"Private").get());
    subtypes->AddSubtype(2, bstr(u"Public").get());
    auto insertRows = [&] {
        // The kinds alternate so that both subtypes occur within the first two rows and again
        // later. Rows 0, 2 and 4 are "Private", rows 1 and 3 "Public"; the checks on single
        // features below rely on this order.
        for (const int16_t kind : {1, 2, 1, 2, 1})
            insertRow(esriTable, {{u"Kind", com::Variant(kind)}});
    };
    settings.aliasMode = kAliasOnDataFeatures;
    auto owners = openTable(esriTable, "Owners");
    const char* perTable[] = {"IField::get_Name", "IField::get_AliasName", "IObjectClass::get_AliasName",
                              "ISubtypes::get_SubtypeFieldName", "ISubtypes::get_SubtypeName"};
    std::vector<std::size_t> counts[2];
    // Rows pile up over the two passes: the first reads 5, the second 10. A call made per row
    // would double its count from one pass to the next.
    for (auto& count : counts) {
        insertRows();
        // Cleared after the rows are inserted and before they are read, so that calls made by the
        // insertion do not enter the counts.
        com::journal().clear();
        ASSERT_FALSE(readAll(*owners).empty());
        for (const char* call : perTable)
            count.push_back(com::journal().count(call));
    }
    EXPECT_EQ(counts[0], counts[1]);  // 5 rows and 10 rows
    // Equal counts alone would also hold if nothing were called. The journal still holds the
    // second pass, where 10 rows with two different codes ask for two names, one per code.
    EXPECT_EQ(com::journal().count("ISubtypes::get_SubtypeName"), 2u);

    // Row 0 has kind 1 and loses its name to this fault. Row 2 has the same kind and does get
    // "Private", which it could not if the failed lookup had been remembered as the answer for
    // that code.
    com::faults().arm("ISubtypes::get_SubtypeName", E_FAIL);
    auto features = readAll(*owners);
    ASSERT_EQ(features.size(), 10u);
    EXPECT_EQ(attribute(*features[0], "geodb_subtype_name"), "<absent>");
    EXPECT_EQ(attribute(*features[2], "geodb_subtype_name"), "Private");
    EXPECT_EQ(attribute(*features[3], "geodb_subtype_name"), "Public");
    // The alias attribute is named after the field with "_alias" added. The rows were given no
    // value for Note, so the alias is delivered whether or not the test stored anything in the
    // field.
    EXPECT_EQ(attribute(*features[4], "Note_alias"), "Note");
}

TEST_F(SearchCursor, TheRowJustReadIsHandedOutForFeatureClassesOnly)
{
    com::Ptr<ITable> esriTable = makeTable(workspace, u"Owners", {});
    insertRow(esriTable, {});
    com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, u"Wells", {});
    insertRow(esriClass, {}, com::Ptr<IGeometry>(point(1, 1)));
    for (bool isClass : {false, true}) {
        // The feature class is held through its base type, so one loop body reads both sorts of
        // table and the only difference left is the row handed out.
        std::unique_ptr<GeodbTable> table =
            isClass ? std::unique_ptr<GeodbTable>(openClass(esriClass, "Wells", 1))
                    : openTable(esriTable, "Owners");
        GeodbQuery query(&log, &settings);
        EXPECT_EQ(query.setTable(*table), 0u);
        IGeodbCursor* cursor = nullptr;
        ASSERT_EQ(query.runSearch(nullptr, cursor), 0u);
        orxhost::HostFeature feature;
        com::Ptr<IRow> row;
        bool got = false, end = false;
        ASSERT_EQ(cursor->readNextFeatureAndRow(row, feature, got, end), 0u);
        EXPECT_TRUE(got);
        // For a plain table got is true while the row stays null. A caller must therefore look at
        // got to learn whether a feature came, never at the row pointer.
        EXPECT_EQ(row != nullptr, isClass);
        delete cursor;
    }
}

TEST_F(SearchCursor, FetchFailures)
{
    com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, u"Wells", {});
    insertRow(esriClass, {}, com::Ptr<IGeometry>(point(1, 1)));
    insertRow(esriClass, {}, com::Ptr<IGeometry>(point(2, 2)));
    auto wells = openClass(esriClass, "Wells", 1);

    // A failure that is not the end skips one fetch; reading goes on.
    // The message carries the engine's reason.
    com::faults().arm("IFeatureCursor::NextFeature", E_FAIL,
                      u"The next row cannot be read: page 7 is damaged", 1);
    // The one failed fetch uses up no row: three fetches are made before the end is met, the first
    // gives nothing, and both rows still arrive.
    EXPECT_EQ(readAll(*wells).size(), 2u);
    // The second parameter is the HRESULT printed as a signed decimal: E_FAIL is 0x80004005, which
    // reads as -2147467259 in 32 bits.
    EXPECT_TRUE(
        orxhost::test::logged(log, 901774, kORXWarning,
                              {"Wells", "-2147467259", "The next row cannot be read: page 7 is damaged"}));

    // The codes of an exhausted cursor end the table, warned once per table.
    com::faults().arm("IFeatureCursor::NextFeature", static_cast<HRESULT>(0x8004151C), {}, com::kAlways);
    EXPECT_EQ(readAll(*wells).size(), 0u);
    // This second read has a cursor of its own but uses the same open table. The single message
    // expected below shows that the warning is remembered beyond the life of one cursor.
    EXPECT_EQ(readAll(*wells).size(), 0u);
    com::faults().disarm("IFeatureCursor::NextFeature");
    EXPECT_EQ(log.messages(402399).size(), 1u);

    // A cursor that fails for ever, or a statement stopped at its time
    // limit, has rows it cannot give: the read fails, it does not end.
    const struct {
        HRESULT hr;
        int32_t times;
        // The number of calls up to and including the one that gives up. A plain E_FAIL is put up
        // with until kMaxConsecutiveFailures fetches in a row have failed; the time limit ends the
        // read at the first.
        uint32_t failedFetches;
    } endings[] = {{E_FAIL, com::kAlways, kMaxConsecutiveFailures}, {fdo::E_SQL_TIME_LIMIT, 1, 1}};
    for (const auto& e : endings) {
        // Both endings log the same message number, so what the case before left behind is removed
        // first.
        log.clear();
        GeodbQuery query(&log, &settings);
        ASSERT_EQ(query.setTable(*wells), 0u);
        IGeodbCursor* cursor = nullptr;
        ASSERT_EQ(query.runSearch(nullptr, cursor), 0u);
        com::faults().arm("IFeatureCursor::NextFeature", e.hr, u"was stopped", e.times);
        orxhost::HostFeature feature;
        bool got = false, end = false;
        uint32_t status = 0, calls = 0;
        // Failures below the limit return status 0 without an end, so the loop goes on through
        // them. The bound of twice the limit stops a cursor that never gives up, and the count
        // check below then fails.
        while (status == 0 && !end && calls < 2 * kMaxConsecutiveFailures) {
            status = cursor->readNextFeature(feature, got, end);
            ++calls;
        }
        com::faults().disarm("IFeatureCursor::NextFeature");
        delete cursor;
        // The same constant serves as the status returned and as the number of the logged error.
        EXPECT_EQ(status, kRowsNotRead) << e.hr;
        EXPECT_EQ(calls, e.failedFetches) << e.hr;
        EXPECT_TRUE(orxhost::test::logged(log, kRowsNotRead, kORXError,
                                          {"Wells", std::to_string(e.hr), "was stopped"}));
    }
}

// Every piece of a row split at its arcs is a feature of the row's type.
TEST_F(SearchCursor, SplitPiecesCarryTheRowsFeatureType)
{
    com::Ptr<IFeatureClass> esriClass = makeFeatureClass(workspace, u"Roads", {esriGeometryPolyline});
    com::Ptr<ISegmentCollection> road = create<ISegmentCollection>(CLSID_Polyline);
    com::Ptr<ILine> first = create<ILine>(CLSID_Line);
    first->PutCoords(point(0, 0), point(10, 0));
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // The arguments are centre, start, end and direction. From (10,0), straight below the centre
    // (10,5), counterclockwise to (15,5) is a quarter circle of radius 5, and its ends meet the
    // two lines, so the path is continuous.
    arc->PutCoords(point(10, 5), point(10, 0), point(15, 5), esriArcCounterClockwise);
    com::Ptr<ILine> last = create<ILine>(CLSID_Line);
    last->PutCoords(point(15, 5), point(15, 15));
    for (com::Ptr<ISegment> segment :
         {com::Ptr<ISegment>(first), com::Ptr<ISegment>(arc), com::Ptr<ISegment>(last)})
        road->AddSegment(segment, nullptr, nullptr);
    insertRow(esriClass, {}, com::Ptr<IGeometry>(road));
    settings.splitAtArcs = 1;
    // The feature class is a temporary that is gone once this statement ends; the pieces are
    // objects of their own and remain usable. Line, arc and line give the three pieces, all with
    // the object id of the one row.
    const auto pieces = readAll(*openClass(esriClass, "Roads", 3));
    ASSERT_EQ(pieces.size(), 3u) << orxhost::test::describe(log);
    for (const auto& piece : pieces) {
        EXPECT_STREQ(piece->getFeatureType(), "Roads");
        EXPECT_EQ(attribute(*piece, "geodb_oid"), "1");
    }
}

// The cursor reads every row of a class through one feature object: nothing
// of a row split into pieces reaches the rows after it.
TEST_F(SearchCursor, RowsAfterASplitRowCarryTheirOwnAttributes)
{
    com::Ptr<IFeatureClass> esriClass =
        makeFeatureClass(workspace, u"Roads", {esriGeometryPolyline}, {{u"Code", esriFieldTypeInteger}});
    com::Ptr<ISegmentCollection> curved = create<ISegmentCollection>(CLSID_Polyline);
    com::Ptr<ILine> first = create<ILine>(CLSID_Line);
    first->PutCoords(point(0, 0), point(10, 0));
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    arc->PutCoords(point(10, 5), point(10, 0), point(15, 5), esriArcCounterClockwise);
    curved->AddSegment(com::Ptr<ISegment>(first), nullptr, nullptr);
    curved->AddSegment(com::Ptr<ISegment>(arc), nullptr, nullptr);
    com::Ptr<ISegmentCollection> straight = create<ISegmentCollection>(CLSID_Polyline);
    com::Ptr<ILine> line = create<ILine>(CLSID_Line);
    line->PutCoords(point(20, 0), point(30, 0));
    straight->AddSegment(com::Ptr<ISegment>(line), nullptr, nullptr);
    // Each Code equals the object id its row receives in insertion order, so one list of expected
    // values can check both attributes.
    insertRow(esriClass, {{u"Code", com::Variant(int32_t{1})}}, com::Ptr<IGeometry>(curved));
    insertRow(esriClass, {{u"Code", com::Variant(int32_t{2})}}, com::Ptr<IGeometry>(straight));
    insertRow(esriClass, {{u"Code", com::Variant(int32_t{3})}});
    insertRow(esriClass, {{u"Code", com::Variant(int32_t{4})}}, com::Ptr<IGeometry>(curved));
    settings.splitAtArcs = 1;
    const auto pieces = readAll(*openClass(esriClass, "Roads", 3));
    // The curved shape, a line and an arc, splits in two, and the straight one stays whole: rows 1
    // to 4 give 2, 1, 1 and 2 features. The row without a shape still counts for one.
    const std::vector<std::string> oids = {"1", "1", "2", "3", "4", "4"};
    ASSERT_EQ(pieces.size(), oids.size()) << orxhost::test::describe(log);
    for (size_t i = 0; i < oids.size(); ++i) {
        EXPECT_EQ(attribute(*pieces[i], "geodb_oid"), oids[i]) << i;
        EXPECT_EQ(attribute(*pieces[i], "Code"), oids[i]) << i;
    }
    EXPECT_EQ(attribute(*pieces[2], "geodb_type"), "geodb_polyline");
    // Two coordinates are the ends of this row's own line; more would mean that vertices of the
    // split row before it were still there.
    EXPECT_EQ(pieces[2]->numCoords(), 2u);
    EXPECT_EQ(attribute(*pieces[3], "geodb_type"), "geodb_undefined");
    // The row without a shape follows one that had a geometry, so a coordinate left in the shared
    // feature object would show up here.
    EXPECT_EQ(pieces[3]->numCoords(), 0u);
}

TEST_F(SearchCursor, KindsWithoutAReadingClassFail)
{
    IGeodbFeature* feature = nullptr;
    // A return of 1 is failure and leaves the pointer null. For the same kind 16 the last argument
    // decides: 0 fails here, 1 makes a feature below.
    EXPECT_EQ(createGeodbFeature(feature, &log, 16, &settings, 0), 1u);
    EXPECT_EQ(feature, nullptr);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901966, kORXError));
    EXPECT_EQ(createGeodbFeature(feature, &log, 16, &settings, 1), 0u);
    ASSERT_NE(feature, nullptr);
    delete feature;
    // The caller owns the feature that was made. The pointer is cleared after the delete so that
    // it does not dangle into the failing calls that follow.
    feature = nullptr;
    EXPECT_EQ(createGeodbFeature(feature, &log, 0, &settings, 0), 1u);
    EXPECT_EQ(createGeodbFeature(feature, &log, 24, &settings, 0), 1u);
}

// A kind that lives above this folder makes its features once it has
// registered its makers; the makers it does not give stay as they were.
TEST_F(SearchCursor, ARegisteredKindMakesItsFeatures)
{
    IGeodbFeature* feature = nullptr;
    EXPECT_EQ(createGeodbFeature(feature, &log, kKindArc, &settings, 0), 1u);
    GeodbKindMakers makers;
    // The maker returns a new object that passes through createGeodbFeature to the caller, who
    // deletes it. Its parameters hide the fixture members of the same names, so it works on the
    // log and settings given to the call.
    makers.readingFeature = [](IORXLogFile* log, GeodbReaderSettings* settings) -> IGeodbFeature* {
        return new GeodbNonSpatialFeature(log, settings);
    };
    registerKindMakers(kKindArc, makers);
    EXPECT_EQ(createGeodbFeature(feature, &log, kKindArc, &settings, 0), 0u);
    EXPECT_NE(dynamic_cast<GeodbNonSpatialFeature*>(feature), nullptr);
    delete feature;
    EXPECT_EQ(kindMakers(kKindArc).writingFeature, nullptr);
    // Registering an empty set takes nothing away: the reading maker given above is still there
    // afterwards. Registration merges into what exists, and this call cannot be used to undo it.
    registerKindMakers(kKindArc, {});
    EXPECT_NE(kindMakers(kKindArc).readingFeature, nullptr);
    EXPECT_NE(kindMakers(kKindTable).writingDataset, nullptr);
}

TEST_F(SearchCursor, RelationshipFeaturesComeOutLastCollectedFirst)
{
    com::Ptr<ITable> origins = makeTable(workspace, u"Parcels", {{u"CODE", esriFieldTypeInteger}});
    com::Ptr<ITable> destinations = makeTable(workspace, u"Owners", {{u"CODE", esriFieldTypeInteger}});
    com::Ptr<IRelationshipClass> relationship;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->CreateRelationshipClass(
                  bstr(u"ParcelOwners").get(), com::Ptr<IObjectClass>(origins),
                  com::Ptr<IObjectClass>(destinations), bstr(u"to").get(), bstr(u"from").get(),
                  esriRelCardinalityOneToMany, esriRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
                  bstr(u"CODE").get(), nullptr, bstr(u"CODE").get(), nullptr, &relationship),
              S_OK);
    // One parcel and two owners share the CODE 7 that joins the tables, so reading the single
    // parcel yields 1 + 2 = 3 features.
    insertRow(origins, {{u"CODE", com::Variant(int32_t{7})}});
    const LONG first = insertRow(destinations, {{u"CODE", com::Variant(int32_t{7})}});
    const LONG second = insertRow(destinations, {{u"CODE", com::Variant(int32_t{7})}});

    auto names = std::make_shared<ORXObsoleteStringArrayImp>();
    names->append("ParcelOwners");
    com::Bstr browseName;
    com::Ptr<IDataset>(origins)->get_BrowseName(browseName.out());
    // The map is keyed by the browse name of the origin table, taken from the dataset itself
    // rather than written out, and holds the names of the relationship classes to follow for it.
    settings.relationshipMap.insert(SuperString(browseName.get()).stdString(), names);
    settings.featureWorkspace = com::Ptr<IUnknown>(workspace);

    auto parcels = openTable(origins, "Parcels");
    auto features = readAll(*parcels);
    ASSERT_EQ(features.size(), 3u) << orxhost::test::describe(log);
    // Collected: the row, then one feature per relationship; handed out
    // from the last one back.
    EXPECT_EQ(attribute(*features[2], "geodb_type"), "geodb_table");
    EXPECT_EQ(attribute(*features[2], "geodb_feature_has_relationships"), "yes");
    EXPECT_EQ(attribute(*features[1], "geodb_type"), "geodb_relationship");
    EXPECT_EQ(attribute(*features[0], "geodb_type"), "geodb_relationship");
    EXPECT_STREQ(features[0]->getFeatureType(), "ParcelOwners");
    // The test does not fix which of the two relationships comes first, so the ids are compared as
    // a set. Had one owner been delivered twice, the set would hold a single id and the comparison
    // would fail.
    std::set<std::string> destinationOids{attribute(*features[0], "geodb_rel_destination_oid"),
                                          attribute(*features[1], "geodb_rel_destination_oid")};
    EXPECT_EQ(destinationOids, (std::set<std::string>{std::to_string(first), std::to_string(second)}));
    EXPECT_EQ(attribute(*features[0], "geodb_rel_origin_oid"), "1");

    // Splitting at arcs and following relationships exclude each other. With both on, the first
    // fetch fails with status 1 and logs an error, so the cursor is driven by hand here.
    settings.splitAtArcs = 1;
    GeodbQuery query(&log, &settings);
    EXPECT_EQ(query.setTable(*parcels), 0u);
    IGeodbCursor* cursor = nullptr;
    ASSERT_EQ(query.runSearch(nullptr, cursor), 0u);
    orxhost::HostFeature feature;
    bool got = false, end = false;
    EXPECT_EQ(cursor->readNextFeature(feature, got, end), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 402413, kORXError));
    delete cursor;
}

}  // namespace
