// Spatial references: Esri WKT in and out, domains, resolution, tolerance,
// and coordinates snapped to the grid they define.
#include "geometrytesting.h"

#include "com/bstr.h"
#include "com/fault.h"

using namespace geomtest;

namespace {

// Checks the spatial reference classes through their COM interfaces, mostly starting from one of
// three shared Esri texts. The helper that imports creates an object of a given class, feeds it
// text and checks the result code; the helper that exports reads the text back for comparison. The
// tests then query other interfaces of the same object for its name, units, domain, precision or
// tolerance, or attach it to geometries that are snapped to its grid. Order matters in places:
// precision is set before a domain is computed, and a reference is attached before snapping.
const char16_t* const kUtm33 = u"PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_"
                               u"1984\",SPHEROID[\"WGS_1984\",6378137.0,"
                               u"298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0."
                               u"0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                               u"PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                               u"PARAMETER[\"Central_Meridian\",15.0],"
                               u"PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
                               u"UNIT[\"Meter\",1.0],AUTHORITY[\"EPSG\",32633]]";
// The linear unit is what counts here: one unit is 0.3048006096012192 metres, so lengths given in
// metres must be divided by that factor. There is no AUTHORITY item and no projection PARAMETER,
// and the import is still expected to succeed.
const char16_t* const kFeetSystem =
    u"PROJCS[\"Some_Feet\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298."
    u"257223563]],"
    u"PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    u"UNIT[\"Foot_US\",0.3048006096012192]]";
// Serves both as valid input for a geographic system and as mismatched input for a projected one.
const char16_t* const kWgs84 =
    u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    u"PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

// Creates a fresh object per call, so it can't test a second import into an existing one. A wrong
// result code marks the test as failed but doesn't stop it, and the object is returned even when
// failure was expected; callers that want a refusal just drop it.
com::Ptr<ISpatialReference> imported(REFCLSID clsid, const char16_t* text, HRESULT expected = S_OK)
{
    com::Ptr<IESRISpatialReferenceGEN> sr = create<IESRISpatialReferenceGEN>(clsid);
    com::Bstr wkt(text);
    LONG read = 0;
    EXPECT_EQ(sr->ImportFromESRISpatialReference(wkt.get(), &read), expected);
    return com::Ptr<ISpatialReference>(sr);
}

// The reported length must equal the number of UTF-16 units in the returned string, with no
// terminator counted. An empty text therefore has to report 0.
std::u16string exported(ISpatialReference* sr)
{
    com::Bstr out;
    LONG n = 0;
    EXPECT_EQ(com::Ptr<IESRISpatialReferenceGEN>(sr)->ExportToESRISpatialReference(out.out(), &n), S_OK);
    EXPECT_EQ(static_cast<std::size_t>(n), out.view().size());
    return out.str();
}

TEST(SpatialReference, WktRoundTripsAndNamesTheSystem)
{
    com::Ptr<ISpatialReference> utm = imported(CLSID_ProjectedCoordinateSystem, kUtm33);
    EXPECT_EQ(exported(utm), kUtm33);
    com::Bstr name;
    utm->get_Name(name.out());
    EXPECT_EQ(name.view(), u"WGS_1984_UTM_Zone_33N");
    // The imported text ends in AUTHORITY["EPSG",32633], and the same number is expected as the
    // factory code.
    LONG code = 0;
    utm->get_FactoryCode(&code);
    EXPECT_EQ(code, 32633);
    // White space between items is dropped; the text is otherwise kept.
    com::Ptr<ISpatialReference> spaced =
        imported(CLSID_GeographicCoordinateSystem, u"GEOGCS[ \"GCS_WGS_1984\" ,\n DATUM[\"D_WGS_1984\"] ]");
    EXPECT_EQ(exported(spaced), u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]");
    // Longer than any fixed buffer: the whole text comes back.
    std::u16string longName(5000, u'x');
    com::Ptr<ISpatialReference> big =
        imported(CLSID_GeographicCoordinateSystem,
                 (u"GEOGCS[\"" + longName + u"\",UNIT[\"Degree\",0.01745]]").c_str());
    // The fixed text around the name is 33 characters: 8 for GEOGCS[" and 25 from the closing
    // quote to the last bracket. The export must therefore be 5033 long.
    EXPECT_EQ(exported(big).size(), longName.size() + 33);
}

TEST(SpatialReference, KindsAndUnits)
{
    com::Ptr<ISpatialReference> utm = imported(CLSID_ProjectedCoordinateSystem, kUtm33);
    EXPECT_TRUE(com::Ptr<IProjectedCoordinateSystem>(utm));
    // Converting a Ptr to another interface gives an empty pointer when the object doesn't support
    // it, which is how the kind of system is told apart.
    EXPECT_FALSE(com::Ptr<IGeographicCoordinateSystem>(utm));
    com::Ptr<ISpatialReference> feet = imported(CLSID_ProjectedCoordinateSystem, kFeetSystem);
    com::Ptr<ILinearUnit> unit;
    // Asserted rather than expected, because the next calls go through unit and would dereference
    // null if this failed.
    ASSERT_EQ(com::Ptr<IProjectedCoordinateSystem>(feet)->get_CoordinateUnit(&unit), S_OK);
    double metres = 0;
    unit->get_MetersPerUnit(&metres);
    EXPECT_EQ(metres, 0.3048006096012192);
    com::Bstr unitName;
    unit->get_Name(unitName.out());
    EXPECT_EQ(unitName.view(), u"Foot_US");
    com::Ptr<ISpatialReference> geographic = imported(CLSID_GeographicCoordinateSystem, kWgs84);
    EXPECT_TRUE(com::Ptr<IGeographicCoordinateSystem>(geographic));
    // Nothing is imported here, yet exporting must still succeed and give the empty text.
    com::Ptr<ISpatialReference> unknown = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    EXPECT_TRUE(com::Ptr<IUnknownCoordinateSystem>(unknown));
    EXPECT_EQ(exported(unknown), u"");
}

TEST(SpatialReference, MalformedOrMismatchedTextIsRefused)
{
    imported(CLSID_ProjectedCoordinateSystem, kWgs84,
             E_INVALIDARG);  // geographic text for a projected system
    // The closing bracket is missing here; the next text balances its brackets but has a number
    // with two decimal points.
    imported(CLSID_GeographicCoordinateSystem, u"GEOGCS[\"x\"", E_INVALIDARG);
    imported(CLSID_GeographicCoordinateSystem, u"GEOGCS[\"x\",UNIT[\"Degree\",1.2.3]]", E_INVALIDARG);
    imported(CLSID_GeographicCoordinateSystem, u"", E_INVALIDARG);
    imported(CLSID_UnknownCoordinateSystem, u"");  // an unknown system takes the empty text
    imported(CLSID_UnknownCoordinateSystem, u"LOCAL_CS[\"Unknown\"]");
    // Deep nesting ends cleanly.
    std::u16string deep;
    for (int i = 0; i < 200; ++i)
        deep += u"A[";
    // The brackets balance, 200 opened around a single 1 and 200 closed, so this text of 801
    // characters can't be refused for a missing bracket.
    deep += u"1";
    for (int i = 0; i < 200; ++i)
        deep += u"]";
    imported(CLSID_GeographicCoordinateSystem, deep.c_str(), E_INVALIDARG);
    // The failed import keeps the earlier text.
    com::Ptr<ISpatialReference> utm = imported(CLSID_ProjectedCoordinateSystem, kUtm33);
    // Imported directly instead of through the helper, since the point is to fail on an object
    // that already holds a good text.
    com::Bstr broken(u"PROJCS[");
    EXPECT_EQ(com::Ptr<IESRISpatialReferenceGEN>(utm)->ImportFromESRISpatialReference(broken.get(), nullptr),
              E_INVALIDARG);
    EXPECT_EQ(exported(utm), kUtm33);
}

TEST(SpatialReference, DomainsResolutionAndTolerance)
{
    com::Ptr<ISpatialReference> sr = imported(CLSID_ProjectedCoordinateSystem, kUtm33);
    // Starts as true so that the expected false can only come from the call. A newly imported
    // system has no XY precision until a domain or an origin with units is set.
    VARIANT_BOOL has = VARIANT_TRUE;
    sr->HasXYPrecision(&has);
    EXPECT_EQ(has, VARIANT_FALSE);
    // Must come before SetDomain, because the units expected below are those of a low precision
    // grid.
    com::Ptr<IControlPrecision2>(sr)->put_IsHighPrecision(VARIANT_FALSE);
    ASSERT_EQ(sr->SetDomain(0, 1000, 0, 500), S_OK);
    double xmin, xmax, ymin, ymax;
    sr->GetDomain(&xmin, &xmax, &ymin, &ymax);
    EXPECT_EQ(xmin, 0);
    EXPECT_NEAR(xmax, 1000, 1e-9);
    EXPECT_NEAR(ymax, 1000, 1e-9);  // the domain is square: the wider side decides
    double fx, fy, units;
    sr->GetFalseOriginAndUnits(&fx, &fy, &units);
    // The domain is 1000 wide and 500 high, so the larger side divides the grid: 2147483645 / 1000
    // = 2147483.645 units per metre.
    EXPECT_EQ(units, 2147483645.0 / 1000);
    // Zero width, zero units and a NaN origin are refused, as none of them can define a grid.
    EXPECT_EQ(sr->SetDomain(5, 5, 0, 1), E_INVALIDARG);
    EXPECT_EQ(sr->SetFalseOriginAndUnits(0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(sr->SetZFalseOriginAndUnits(kNaN, 10), E_INVALIDARG);

    com::Ptr<ISpatialReferenceResolution> resolution(sr);
    com::Ptr<ISpatialReferenceTolerance> tolerance(sr);
    resolution->SetDefaultXYResolution();
    resolution->SetDefaultZResolution();
    resolution->SetDefaultMResolution();
    tolerance->SetDefaultXYTolerance();
    // In metres the default tolerance of 0.001 is ten times the default resolution of 0.0001.
    double r = 0, t = 0, z = 0;
    resolution->get_XYResolution(VARIANT_TRUE, &r);
    tolerance->get_XYTolerance(&t);
    resolution->get_ZResolution(VARIANT_TRUE, &z);
    EXPECT_NEAR(r, 0.0001, 1e-18);
    EXPECT_EQ(t, 0.001);
    EXPECT_NEAR(z, 0.0001, 1e-18);
    EXPECT_EQ(tolerance->put_XYTolerance(-1), E_INVALIDARG);

    // In US feet the same ground distances are larger numbers.
    com::Ptr<ISpatialReference> feet = imported(CLSID_ProjectedCoordinateSystem, kFeetSystem);
    com::Ptr<ISpatialReferenceTolerance>(feet)->SetDefaultXYTolerance();
    // t still holds 0.001 from the metre system, so a call that wrote nothing would fail the
    // check: 0.001 / 0.3048006096012192 is about 0.00328.
    com::Ptr<ISpatialReferenceTolerance>(feet)->get_XYTolerance(&t);
    EXPECT_NEAR(t, 0.001 / 0.3048006096012192, 1e-15);
    com::Ptr<ISpatialReference> degrees = imported(CLSID_GeographicCoordinateSystem, kWgs84);
    com::Ptr<ISpatialReferenceResolution>(degrees)->SetDefaultXYResolution();
    com::Ptr<ISpatialReferenceResolution>(degrees)->get_XYResolution(VARIANT_TRUE, &r);
    EXPECT_EQ(r, 1e-9);
}

TEST(SpatialReference, HorizonDomainCoversTheGlobe)
{
    com::Ptr<ISpatialReference> degrees = imported(CLSID_GeographicCoordinateSystem, kWgs84);
    com::Ptr<IControlPrecision2>(degrees)->put_IsHighPrecision(VARIANT_TRUE);
    ASSERT_EQ(com::Ptr<ISpatialReferenceResolution>(degrees)->ConstructFromHorizon(), S_OK);
    double xmin, xmax, ymin, ymax;
    degrees->GetDomain(&xmin, &xmax, &ymin, &ymax);
    // The comparisons are strict: the domain has to reach past the limits, so that points lying
    // exactly on 180 or 90 degrees are inside it.
    EXPECT_LT(xmin, -180);
    EXPECT_GT(xmax, 180);
    EXPECT_LT(ymin, -90);
    EXPECT_GT(ymax, 90);
}

TEST(SpatialReference, GeometriesSnapToTheGrid)
{
    com::Ptr<ISpatialReference> sr = create<ISpatialReference>(CLSID_UnknownCoordinateSystem);
    // A coordinate becomes a whole number of steps from the origin. For x = 1.23456, (1.23456 +
    // 1000) * 100 = 100123.456, which snaps to 100123 and goes back to 1.23. Z has its own grid of
    // 10 units, so 3.14159 becomes 31 steps, or 3.1.
    ASSERT_EQ(sr->SetFalseOriginAndUnits(-1000, -1000, 100), S_OK);  // a resolution of 0.01
    sr->SetZFalseOriginAndUnits(0, 10);
    com::Ptr<IPoint> p = point(1.23456, 7.891, 3.14159);
    // The point needs its reference before snapping, since the grid comes from there. Snapping
    // changes the point in place.
    p->putref_SpatialReference(sr);
    ASSERT_EQ(p->SnapToSpatialReference(), S_OK);
    double x, y, z;
    p->QueryCoords(&x, &y);
    p->get_Z(&z);
    EXPECT_NEAR(x, 1.23, 1e-12);
    EXPECT_NEAR(y, 7.89, 1e-12);
    EXPECT_NEAR(z, 3.1, 1e-12);
    // Simplify snaps too, and an arc stays an arc through its snapped ends.
    com::Ptr<ICircularArc> arc = create<ICircularArc>(CLSID_CircularArc);
    // The ends lie slightly off the grid, at 1.001 and 1.0004, and both snap to 1.0.
    arc->PutCoords(point(0, 0), point(1.001, 0), point(0, 1.0004), esriArcCounterClockwise);
    com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
    VARIANT none = missing();
    line->AddSegment(com::Ptr<ISegment>(arc), &none, &none);
    com::Ptr<IGeometry>(line)->putref_SpatialReference(sr);
    ASSERT_EQ(com::Ptr<ITopologicalOperator>(line)->Simplify(), S_OK);
    // Read back from the polyline instead of through arc, so the check doesn't depend on whether
    // the two share one segment.
    com::Ptr<ISegment> snapped;
    line->get_Segment(0, &snapped);
    WKSPoint from{}, to{};
    snapped->QueryWKSFromPoint(&from);
    snapped->QueryWKSToPoint(&to);
    EXPECT_NEAR(from.X, 1.0, 1e-12);
    EXPECT_NEAR(to.Y, 1.0, 1e-12);
    EXPECT_TRUE(com::Ptr<ICircularArc>(snapped));
    // Parts take their shape's spatial reference.
    com::Ptr<IGeometry> firstPart;
    // Only the polyline was given the reference; its part was never assigned one directly.
    com::Ptr<IGeometryCollection>(line)->get_Geometry(0, &firstPart);
    com::Ptr<ISpatialReference> partReference;
    firstPart->get_SpatialReference(&partReference);
    EXPECT_TRUE(partReference == sr);
}

TEST(SpatialReference, CloneAndPrecisionEquality)
{
    com::Ptr<ISpatialReference> a = imported(CLSID_ProjectedCoordinateSystem, kUtm33);
    a->SetFalseOriginAndUnits(0, 0, 1000);
    com::Ptr<IClone> copy;
    ASSERT_EQ(com::Ptr<IClone>(a)->Clone(&copy), S_OK);
    EXPECT_TRUE(isEqual(a, copy));
    // b and copy refer to the same object, so changing the units through b changes the clone while
    // a keeps its 1000.
    com::Ptr<ISpatialReference> b(copy);
    VARIANT_BOOL equal = VARIANT_FALSE;
    a->IsPrecisionEqual(b, &equal);
    EXPECT_EQ(equal, VARIANT_TRUE);
    b->SetFalseOriginAndUnits(0, 0, 100);
    a->IsPrecisionEqual(b, &equal);
    EXPECT_EQ(equal, VARIANT_FALSE);
    // The texts still match, so the differing units alone must make the two unequal.
    EXPECT_FALSE(isEqual(a, b));
    // An unknown system cannot take a projected one's state.
    com::Ptr<IClone> unknown = create<IClone>(CLSID_UnknownCoordinateSystem);
    EXPECT_EQ(unknown->Assign(com::Ptr<IClone>(a)), E_INVALIDARG);
}

TEST(SpatialReference, FaultInjectionReachesTheCaller)
{
    com::Ptr<ISpatialReference> sr = imported(CLSID_ProjectedCoordinateSystem, kUtm33);
    // The fault is keyed by interface and method name. The cast is needed because the literal is
    // too large for a signed 32-bit HRESULT and would otherwise be unsigned.
    com::faults().arm("ISpatialReference::SetFalseOriginAndUnits", static_cast<HRESULT>(0x80040356),
                      u"refused");
    EXPECT_EQ(sr->SetFalseOriginAndUnits(0, 0, 10), static_cast<HRESULT>(0x80040356));
    VARIANT_BOOL has = VARIANT_TRUE;
    sr->HasXYPrecision(&has);
    EXPECT_EQ(has, VARIANT_FALSE);  // nothing was set
    // This object would normally export without error, so E_FAIL shows that the armed code comes
    // back unchanged. The export helper can't be used, as it expects S_OK.
    com::faults().arm("IESRISpatialReferenceGEN::ExportToESRISpatialReference", E_FAIL);
    com::Bstr out;
    EXPECT_EQ(com::Ptr<IESRISpatialReferenceGEN>(sr)->ExportToESRISpatialReference(out.out(), nullptr),
              E_FAIL);
}

}  // namespace
