// Spatial reference conversion through the host's coordinate-system
// service: names to Esri spatial references and back, the kinds of
// coordinate system, the spatial domain of new datasets, unit keywords and
// the failures of each step.
#include "core/geodbspatialreference.h"

#include "arcobjects/gpenvironment.h"

#include "workspacetesting.h"

#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"
#include "orx/host/coordsys.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hostsession.h"
#include "orx/orxpluginutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace wstest;
using orxhost::HostCoordSysManager;
using orxhost::HostString;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

// Serves as an invalid length and as an XY scale that was not given. NaN is unequal even to
// itself, so code that receives it cannot find it with an ordinary comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SpatialReferenceUnits, LengthsNameTheirOwnUnitOnly)
{
    // A length has to lie close to a unit of the table: 0.9999 still gives meters, and 0.3048 and
    // 0.3048006096 both give feet. There is no rounding to the nearest unit and no multiples, so
    // 0.5, 1.5 and 2000.0 are unknown, as are zero, negative lengths and NaN.
    struct Case {
        double metres;
        const char* keyword;
    } cases[] = {
        {0.00035277777777777776, "points"},
        {0.001, "millimeters"},
        {0.01, "centimeters"},
        {0.0254, "inches"},
        {0.1, "decimeters"},
        {0.3048, "feet"},
        {0.3048006096, "feet"},  // US survey feet
        {0.9144, "yards"},
        {0.9999, "meters"},
        {1.0, "meters"},
        {1000.0, "kilometers"},
        {1609.344, "miles"},
        {1609.347, "miles"},
        {1852.0, "nautical_miles"},
        // Lengths that are no unit of the table.
        {1.5, "unknown_units"},
        {2000.0, "unknown_units"},
        {0.5, "unknown_units"},
        {0.0, "unknown_units"},
        {-1.0, "unknown_units"},
        {kNaN, "unknown_units"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(unitNameForMetresPerUnit(c.metres)), c.keyword) << c.metres;
}

// The service as the host hands it over, counting its calls.
class CountingCoordSys final : public IORXCoordSysManager {
public:
    // Takes the log so that the real service behind the counters reports its own messages there.
    explicit CountingCoordSys(IORXLogFile* log) : service(log) {}
    uint32_t coordSysToFlavourText(const char* name, IORXString& text) override
    {
        ++toText;
        return service.coordSysToFlavourText(name, text);
    }
    uint32_t flavourTextToCoordSys(const char* text, IORXString& name) override
    {
        // Counted before the refusal is decided, so refused calls count too.
        ++toName;
        // A refusal returns without reaching the service. The name therefore keeps what the caller
        // put in it, and the service logs nothing.
        return refuseTexts ? 1 : service.flavourTextToCoordSys(text, name);
    }
    bool refuseTexts = false;
    // Public so that the fixture's helpers can ask the service directly without moving the
    // counters.
    HostCoordSysManager service;
    int toText = 0;
    int toName = 0;
};

// GeodbSpatialReference is created without arguments, so the log and the coordinate-system service
// reach it through process-wide objects. SetUp installs these for each test and TearDown takes
// them away again.
class SpatialReferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORXPluginStatics::setLogFile(&log);
        createUtilityCenter(&log, &services, &coordSys);
        // This reference belongs to the fixture and is given back by release() in TearDown.
        utilityCenterInstance()->addRef();
        // Release 10.0 is recent enough for high precision and for a missing XY scale; tests of
        // older releases set their own.
        writer.releaseMajor = 10;
        writer.releaseMinor = 0;
    }
    void TearDown() override
    {
        if (IGeodbUtilityCenter* center = utilityCenterInstance()) {
            // The COM object is dropped first, because the centre may no longer exist once the
            // fixture's reference has been released.
            center->releaseComObject();
            center->release();
        }
        // The statics still point to the log, a member that is destroyed right after this, so they
        // must not outlive the test.
        ORXPluginStatics::reset();
    }

    // Converts under the fixed dataset name roads and kind class, which is why these two words
    // appear as parameters of the messages expected below.
    uint32_t fromName(GeodbSpatialReference& reference, const std::string& name)
    {
        com::Ptr<ISpatialReference> out;
        const uint32_t status = reference.spatialReferenceFromCoordSys(HostString(name), HostString("roads"),
                                                                       HostString("class"), out);
        // On success the pointer handed out must be the very object the reference holds. On
        // failure the comparison is of the pointer with itself and says nothing.
        EXPECT_EQ(out.GetInterfacePtr(),
                  status ? out.GetInterfacePtr() : reference.spatialReference().GetInterfacePtr());
        return status;
    }

    // The start text shows whether the conversion wrote to the name: "unchanged" coming back means
    // that it did not.
    std::string backToName(GeodbSpatialReference& reference, uint32_t& status,
                           const char* start = "unchanged")
    {
        HostString name(start);
        status = reference.coordSysFromSpatialReference(name, HostString("roads"));
        return name.str();
    }

    std::string esriText(const char* name)
    {
        // The string goes in holding the name of the wanted flavour and comes back holding the
        // text.
        HostString text(HostCoordSysManager::kEsriFlavour);
        EXPECT_EQ(coordSys.service.coordSysToFlavourText(name, text), 0u);
        return text.str();
    }

    // A name the service keeps for the text.
    std::string registered(const std::string& text)
    {
        // Used both ways as well: the flavour goes in and the name comes out.
        HostString name(HostCoordSysManager::kEsriFlavour);
        EXPECT_EQ(coordSys.service.flavourTextToCoordSys(text.c_str(), name), 0u);
        return name.str();
    }

    // The order of these members matters. The session, the service and the writer settings are
    // built on the log and the plugin services on the session, so each has to be declared after
    // what it uses.
    orxhost::HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    CountingCoordSys coordSys{&log};
    GeodbWriterSettings writer{&log};
};

TEST_F(SpatialReferenceTest, NamesBecomeSpatialReferencesOfTheirKindAndComeBack)
{
    struct Case {
        const char* name;
        bool projected;
        double metres;
        const char* unit;
    } cases[] = {
        {"EPSG:4326", false, 111000.0, "decimal_degrees"},
        {"EPSG:32633", true, 1.0, "meters"},
        {"EPSG:2263", true, 0.304800609601219, "feet"},
        {"EPSG:3857", true, 1.0, "meters"},
    };
    for (const Case& c : cases) {
        GeodbSpatialReference reference;
        ASSERT_EQ(fromName(reference, c.name), 0u) << c.name << orxhost::test::describe(log);
        // Making a pointer to another interface asks the object for it and gives null if it has
        // none, so these two checks tell projected from geographic systems.
        EXPECT_EQ(com::Ptr<IProjectedCoordinateSystem>(reference.spatialReference()) != nullptr, c.projected);
        EXPECT_EQ(com::Ptr<IGeographicCoordinateSystem>(reference.spatialReference()) != nullptr,
                  !c.projected);
        EXPECT_EQ(reference.coordSysText().str(), esriText(c.name));
        // Survey feet and international feet differ by about 6e-7 metres, so this tolerance keeps
        // them apart although both are named feet.
        EXPECT_NEAR(reference.metresPerUnit(), c.metres, 1e-12);
        HostString unit;
        EXPECT_EQ(reference.unitName(unit), 0u);
        EXPECT_EQ(unit.str(), c.unit) << c.name;
        uint32_t status = 1;
        // The start text is "unchanged", so getting the EPSG name back proves that it was written.
        EXPECT_EQ(backToName(reference, status), c.name);
        EXPECT_EQ(status, 0u);
    }
    // The log is not cleared between the cases, so all four round trips have to be silent.
    EXPECT_EQ(log.records().size(), 0u) << orxhost::test::describe(log);
}

TEST_F(SpatialReferenceTest, AnEmptyNameIsAnUnknownSystemWithoutAskingTheService)
{
    GeodbSpatialReference reference;
    ASSERT_EQ(fromName(reference, ""), 0u);
    // The service is not asked about an empty name; the unknown system is made without it.
    EXPECT_EQ(coordSys.toText, 0);
    EXPECT_NE(com::Ptr<IUnknownCoordinateSystem>(reference.spatialReference()), nullptr);
    HostString unit;
    EXPECT_EQ(reference.unitName(unit), 0u);
    // An unknown system counts as metric: the keyword is meters and the factor is 1.0.
    EXPECT_EQ(unit.str(), "meters");
    EXPECT_EQ(reference.metresPerUnit(), 1.0);
    // An unknown system has no name to give: the name stays as it was.
    uint32_t status = 1;
    EXPECT_EQ(backToName(reference, status), "unchanged");
    // Having no name to give is no failure, so the status is 0 and nothing is logged.
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(coordSys.toName, 0);
    EXPECT_EQ(log.records().size(), 0u);
}

TEST_F(SpatialReferenceTest, LocalAndOtherTextsByTheirFirstWord)
{
    // The leading word LOCAL_CS decides the outcome: the text becomes an unknown coordinate system
    // instead of an error.
    const std::string local = "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"Meter\",1.0]]";
    GeodbSpatialReference reference;
    // The conversion takes names only, so the text is first registered with the service and then
    // goes in by the name it received.
    ASSERT_EQ(fromName(reference, registered(local)), 0u);
    EXPECT_NE(com::Ptr<IUnknownCoordinateSystem>(reference.spatialReference()), nullptr);

    // A vertical system alone is no coordinate system of a dataset.
    GeodbSpatialReference vertical;
    // The status is the message number itself here, whereas a name refused by the service returns
    // plain 1.
    EXPECT_EQ(fromName(vertical, "EPSG:5703"), kUnknownCoordSysText);
    EXPECT_TRUE(logged(log, kUnknownCoordSysText, kORXError, {"class", "roads", esriText("EPSG:5703")}));
}

TEST_F(SpatialReferenceTest, WhatTheServiceRefusesFailsWithAMessageOfItsOwn)
{
    // 901915 is the message of a text of no known kind; a refusal of the
    // service has messages of its own, after whatever the service said.
    {
        GeodbSpatialReference reference;
        // Two messages are expected: the service's own warning about the name, then an error that
        // adds the dataset.
        EXPECT_EQ(fromName(reference, "EPSG:999999"), 1u);
        EXPECT_TRUE(logged(log, orxhost::kMsgCoordSysUnknown, kORXWarning, {"EPSG:999999", "ESRI"}));
        EXPECT_TRUE(logged(log, kCoordSysNameRefused, kORXError, {"roads", "EPSG:999999", "ESRI"}));
        EXPECT_EQ(log.count(kUnknownCoordSysText), 0u) << orxhost::test::describe(log);
    }
    {
        // A text the service knows no coordinate system for, refused
        // without a word of the service's.
        log.clear();
        GeodbSpatialReference reference;
        ASSERT_EQ(fromName(reference, "EPSG:4326"), 0u);
        coordSys.refuseTexts = true;
        uint32_t status = 0;
        // The string held the flavour name when it went to the service, and the refusal left it
        // there. On a failed status the name must therefore not be used.
        EXPECT_EQ(backToName(reference, status), "ESRI");
        EXPECT_EQ(status, 1u);
        EXPECT_TRUE(logged(log, kCoordSysTextRefused, kORXError, {"roads", esriText("EPSG:4326"), "ESRI"}))
            << orxhost::test::describe(log);
        // The switched-off service says nothing, so this error is the only trace of the refusal.
        EXPECT_EQ(log.records().size(), 1u) << orxhost::test::describe(log);
    }
}

TEST_F(SpatialReferenceTest, TextsLongerThan2048CharactersAreNotCut)
{
    std::string text = esriText("EPSG:32633");
    const std::string longName(3000, 'x');
    // The system's name is 21 characters long. The 3000 that replace it put the text beyond 2048
    // by themselves, so a buffer of that size would change the name found on the way back.
    text.replace(text.find("WGS_1984_UTM_Zone_33N"), 21, longName);
    const std::string name = registered(text);
    GeodbSpatialReference reference;
    ASSERT_EQ(fromName(reference, name), 0u) << orxhost::test::describe(log);
    uint32_t status = 1;
    EXPECT_EQ(backToName(reference, status), name);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(reference.coordSysText().str(), text);
}

TEST_F(SpatialReferenceTest, FailuresOfTheSpatialReferenceAreReported)
{
    {
        GeodbSpatialReference reference;
        com::faults().arm("IESRISpatialReferenceGEN::ImportFromESRISpatialReference", E_INVALIDARG,
                          u"bad datum");
        EXPECT_EQ(fromName(reference, "EPSG:4326"), kCoordSysNotImported);
        // The text is the spatial reference's own error text.
        EXPECT_TRUE(logged(log, kCoordSysNotImported, kORXError,
                           {"class", "roads", std::to_string(E_INVALIDARG), "bad datum"}, false));
        ASSERT_EQ(log.count(kCoordSysNotImported), 1u);
        // The parameters are the kind, the dataset, the HRESULT in decimal and the error text, in
        // that order.
        EXPECT_EQ(log.messages(kCoordSysNotImported).front()->params[2], std::to_string(E_INVALIDARG));
        EXPECT_EQ(log.messages(kCoordSysNotImported).front()->params[3], "bad datum");
    }
    {
        GeodbSpatialReference reference;
        // The import works again without a reset, so the armed fault was used up by the one call
        // above.
        ASSERT_EQ(fromName(reference, "EPSG:4326"), 0u);
        com::faults().arm("IESRISpatialReferenceGEN::ExportToESRISpatialReference", E_FAIL, u"no text");
        uint32_t status = 0;
        // The export fails before the service is asked for a name, so the start text survives,
        // unlike after a refusal by the service.
        EXPECT_EQ(backToName(reference, status), "unchanged");
        EXPECT_EQ(status, kCoordSysNotExported);
        ASSERT_EQ(log.count(kCoordSysNotExported), 1u);
        const auto& params = log.messages(kCoordSysNotExported).front()->params;
        EXPECT_EQ(params[0], "roads");
        EXPECT_EQ(params[1], std::to_string(E_FAIL));
        EXPECT_EQ(params[2], "no text");
    }
    {
        // Nothing held: a warning, and no name.
        GeodbSpatialReference reference;
        // Starts at 1 so that the 0 below has to come from the call.
        uint32_t status = 1;
        EXPECT_EQ(backToName(reference, status), "unchanged");
        EXPECT_EQ(status, 0u);
        EXPECT_TRUE(logged(log, kNoCoordSys, kORXWarning, {"roads"}));
        HostString unit;
        // Without a spatial reference the name is only warned about, but the missing unit is an
        // error. The metres per unit still fall back to 1.0.
        EXPECT_EQ(reference.unitName(unit), kNoUnitName);
        EXPECT_TRUE(loggedNumber(log, kNoUnitName, kORXError));
        EXPECT_EQ(reference.metresPerUnit(), 1.0);
    }
}

class NewDatasetDomain : public SpatialReferenceTest {
protected:
    // Always asks for EPSG:32633. The extent form 0 takes origins and scales from the domain, and
    // 1 takes minimums and maximums. The domain is passed by reference because scales that are too
    // small are corrected in it.
    uint32_t forNewDataset(GeodbSpatialReference& reference, SpatialDomainSettings& domain,
                           const char* kind = "class", uint32_t extentForm = 0)
    {
        com::Ptr<ISpatialReference> out;
        const uint32_t status = reference.spatialReferenceForNewDataset(
            HostString("EPSG:32633"), HostString("roads"), HostString(kind), writer, domain, out, extentForm);
        // The pointer is compared on success only.
        if (status == 0) {
            EXPECT_EQ(out.GetInterfacePtr(), reference.spatialReference().GetInterfacePtr());
        }
        return status;
    }
    static bool highPrecision(const GeodbSpatialReference& reference)
    {
        // Starts as false, so a call that fails to answer reads as low precision.
        VARIANT_BOOL high = VARIANT_FALSE;
        com::Ptr<IControlPrecision2>(reference.spatialReference())->get_IsHighPrecision(&high);
        return high == VARIANT_TRUE;
    }
    SpatialDomainSettings domain;
};

TEST_F(NewDatasetDomain, WithoutAnXYScaleOldGeodatabasesOutsideProFail)
{
    // The limit lies between 9.1 and 9.2. Pro lifts it: 9.1 fails outside Pro and succeeds with
    // the flag set.
    struct Case {
        uint32_t major, minor;
        uint8_t pro;
        uint32_t status;
    } cases[] = {
        {9, 1, 0, kReleaseNeedsXYScale},
        {8, 3, 0, kReleaseNeedsXYScale},
        {9, 2, 0, 0},
        {10, 0, 0, 0},
        {9, 1, 1, 0},
    };
    // NaN and 0.0 both mean that no XY scale was given and have to behave alike.
    for (double scale : {kNaN, 0.0}) {
        for (const Case& c : cases) {
            log.clear();
            writer.releaseMajor = c.major;
            writer.releaseMinor = c.minor;
            writer.productIsArcGISPro = c.pro;
            domain.xyScale = scale;
            GeodbSpatialReference reference;
            EXPECT_EQ(forNewDataset(reference, domain), c.status) << c.major << "." << c.minor;
            if (c.status) {
                EXPECT_TRUE(logged(log, kReleaseNeedsXYScale, kORXError, {"roads"}));
                continue;
            }
            // Esri's defaults, in high precision.
            EXPECT_TRUE(highPrecision(reference));
            // Both values start at 0, so a result above 0 shows that the defaults were really set
            // on the spatial reference.
            double resolution = 0;
            com::Ptr<ISpatialReferenceResolution>(reference.spatialReference())
                ->get_XYResolution(VARIANT_TRUE, &resolution);
            EXPECT_GT(resolution, 0.0);
            double tolerance = 0;
            com::Ptr<ISpatialReferenceTolerance>(reference.spatialReference())->get_XYTolerance(&tolerance);
            EXPECT_GT(tolerance, 0.0);
        }
    }
}

TEST_F(NewDatasetDomain, TheGeoprocessingEnvironmentGivesItsOutputCoordinateSystem)
{
    // The environment as the writer loads it: from its file.
    com::Ptr<ISpatialReference> output;
    {
        GeodbSpatialReference web;
        ASSERT_EQ(fromName(web, "EPSG:3857"), 0u);
        // This pointer keeps the spatial reference alive after the object that made it has gone.
        output = web.spatialReference();
    }
    wstest::TempDir dir;
    const std::string file = dir.file("environment.env");
    {
        // The inner block releases the writing stream before the same file is opened for loading.
        com::Ptr<IGPEnvironmentManager> saved = create<IGPEnvironmentManager>(CLSID_GPEnvironmentManager);
        saved->putref_OutputCoordinateSystem(output);
        com::Ptr<IFile> stream = create<IFile>(CLSID_FileStream);
        ASSERT_EQ(stream->Open(com::Bstr(wstest::u16(file)).get(), 2), S_OK);
        ASSERT_EQ(com::Ptr<IPersistStream>(saved)->Save(com::Ptr<IStream>(stream), TRUE), S_OK);
    }
    com::Ptr<IFile> stream = create<IFile>(CLSID_FileStream);
    ASSERT_EQ(stream->Open(com::Bstr(wstest::u16(file)).get(), 1), S_OK);
    com::Ptr<IGPEnvironmentManager> environment = create<IGPEnvironmentManager>(CLSID_GPEnvironmentManager);
    ASSERT_EQ(com::Ptr<IPersistStream>(environment)->Load(com::Ptr<IStream>(stream)), S_OK);
    // The conversion finds the environment through the utility centre, so it has to be handed over
    // before the dataset is asked for.
    utilityCenterInstance()->setComObject(com::Ptr<IUnknown>(environment));
    writer.esriWorkspace =
        com::Ptr<IUnknown>(create<IPropertySet>(CLSID_PropertySet));  // set when writing begins

    // Leaves the XY scale out, so that the conversion turns to defaults and the environment
    // instead of the given domain.
    domain.xyScale = kNaN;
    GeodbSpatialReference reference;
    EXPECT_EQ(forNewDataset(reference, domain), 0u) << orxhost::test::describe(log);
    com::Bstr name;
    reference.spatialReference()->get_Name(name.out());
    com::Bstr expected;
    output->get_Name(expected.out());
    // The helper asks for EPSG:32633, but the environment holds EPSG:3857. Equal names therefore
    // mean that the environment's system replaced the requested one.
    EXPECT_EQ(name.str(), expected.str());

    // An environment the utilities cannot use fails with the utilities' text.
    utilityCenterInstance()->setComObject(com::Ptr<IUnknown>(create<IPropertySet>(CLSID_PropertySet)));
    GeodbSpatialReference refused;
    // A property set is not a geoprocessing environment. The conversion fails here and does not
    // fall back to the requested system.
    EXPECT_EQ(forNewDataset(refused, domain), 1u);
    EXPECT_TRUE(
        logged(log, kEnvironmentSpatialReference, kORXError,
               {"class", "roads", std::to_string(E_POINTER), "There is no geoprocessing environment."}))
        << orxhost::test::describe(log);
    // Takes the unusable object away before the fixture is torn down.
    utilityCenterInstance()->setComObject(nullptr);
}

TEST_F(NewDatasetDomain, OriginsAndScalesWithTheirMinimums)
{
    // An XY or Z scale below 1 is raised to 1, but an M scale below 1 becomes 100: the first row
    // turns 0.5, 0.25 and 0.5 into 1, 1 and 100. Exactly 1 is kept for all three, and larger
    // scales pass unchanged.
    struct Case {
        double xy, z, m;
        double xyAfter, zAfter, mAfter;
    } cases[] = {
        {0.5, 0.25, 0.5, 1.0, 1.0, 100.0},
        {1000.0, 10.0, 10000.0, 1000.0, 10.0, 10000.0},
        {1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        // Reset on each pass, because the conversion writes corrected scales back into the domain.
        domain = SpatialDomainSettings{};
        domain.xOrigin = -5000000.0;
        domain.yOrigin = -10000000.0;
        domain.zOrigin = -100000.0;
        domain.mOrigin = -100000.0;
        domain.xyScale = c.xy;
        domain.zScale = c.z;
        domain.mScale = c.m;
        GeodbSpatialReference reference;
        ASSERT_EQ(forNewDataset(reference, domain), 0u) << orxhost::test::describe(log);
        EXPECT_EQ(domain.xyScale, c.xyAfter);
        EXPECT_EQ(domain.zScale, c.zAfter);
        EXPECT_EQ(domain.mScale, c.mAfter);
        double x = 0, y = 0, units = 0;
        reference.spatialReference()->GetFalseOriginAndUnits(&x, &y, &units);
        EXPECT_EQ(x, -5000000.0);
        EXPECT_EQ(y, -10000000.0);
        // The units set on the spatial reference are the corrected scale, not the one that was
        // asked for.
        EXPECT_EQ(units, c.xyAfter);
        double z = 0, zUnits = 0, m = 0, mUnits = 0;
        reference.spatialReference()->GetZFalseOriginAndUnits(&z, &zUnits);
        reference.spatialReference()->GetMFalseOriginAndUnits(&m, &mUnits);
        EXPECT_EQ(z, -100000.0);
        EXPECT_EQ(zUnits, c.zAfter);
        EXPECT_EQ(mUnits, c.mAfter);
        EXPECT_TRUE(highPrecision(reference));
    }
    // Before 9.2 outside Pro the precision is the low one.
    writer.releaseMajor = 9;
    writer.releaseMinor = 1;
    GeodbSpatialReference old;
    // The domain still holds the last row with an XY scale of 1.0, so release 9.1 is not refused
    // here for lack of a scale.
    ASSERT_EQ(forNewDataset(old, domain), 0u);
    EXPECT_FALSE(highPrecision(old));
}

TEST_F(NewDatasetDomain, ExtentsSetTheDomains)
{
    domain.xOrigin = 100.0;
    domain.yOrigin = 200.0;
    domain.xMax = 1100.0;
    domain.yMax = 1200.0;
    domain.zOrigin = -10.0;
    domain.zMax = 90.0;
    domain.xyScale = 10.0;
    domain.mOrigin = 0.0;
    domain.mScale = 0.5;
    GeodbSpatialReference reference;
    // The last argument chooses the extent form, in which the maximums count.
    ASSERT_EQ(forNewDataset(reference, domain, "class", 1), 0u) << orxhost::test::describe(log);
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    reference.spatialReference()->GetDomain(&xMin, &xMax, &yMin, &yMax);
    reference.spatialReference()->GetZDomain(&zMin, &zMax);
    EXPECT_EQ(xMin, 100.0);
    EXPECT_EQ(yMin, 200.0);
    // The minimums have to match exactly, but a maximum may come out larger than asked for; what
    // matters is that the extent is covered.
    EXPECT_GE(xMax, 1100.0);
    EXPECT_GE(yMax, 1200.0);
    EXPECT_EQ(zMin, -10.0);
    EXPECT_GE(zMax, 90.0);
    // The M axis has no maximum to give and still goes by origin and scale, so the minimum applies
    // here too: 0.5 becomes 100.
    EXPECT_EQ(domain.mScale, 100.0);
}

TEST_F(NewDatasetDomain, RasterKindsTakeTheSpatialReferenceAsItIs)
{
    for (const char* kind : {"raster dataset", "mosaic dataset"}) {
        // For a feature class this scale would be raised to 1.0. That it stays at 0.5 shows that
        // the domain step is left out for raster kinds.
        domain.xyScale = 0.5;
        GeodbSpatialReference reference;
        ASSERT_EQ(forNewDataset(reference, domain, kind), 0u);
        EXPECT_EQ(domain.xyScale, 0.5) << kind;
    }
}

TEST_F(NewDatasetDomain, RefusedDomainsAreReportedByTheirStep)
{
    // The extent form decides which calls are made for XY and Z, so each fault is paired with the
    // form that reaches it. The M call is the same in both forms and appears twice. Only some of
    // the messages name the kind of dataset.
    struct Case {
        const char* point;
        uint32_t extentForm;
        uint32_t message;
        bool withKind;
    } cases[] = {
        {"ISpatialReference::SetFalseOriginAndUnits", 0, kXYDomainNotSet, true},
        {"ISpatialReference::SetZFalseOriginAndUnits", 0, kZDomainNotSet, false},
        {"ISpatialReference::SetDomain", 1, kXYExtentNotSet, true},
        {"ISpatialReference::SetZDomain", 1, kZExtentNotSet, true},
        {"ISpatialReference::SetMFalseOriginAndUnits", 0, kMDomainNotSet, false},
        {"ISpatialReference::SetMFalseOriginAndUnits", 1, kMDomainNotSet, false},
    };
    for (const Case& c : cases) {
        log.clear();
        domain = SpatialDomainSettings{};
        domain.xOrigin = domain.yOrigin = domain.zOrigin = domain.mOrigin = 0.0;
        domain.xMax = domain.yMax = domain.zMax = 1000.0;
        // All values are valid for either form, so the armed fault is the only cause of the
        // refusal.
        domain.xyScale = domain.zScale = domain.mScale = 1000.0;
        com::faults().arm(c.point, E_INVALIDARG, u"out of range");
        GeodbSpatialReference reference;
        // A refused domain returns 1 and puts the particular step into the message number alone.
        EXPECT_EQ(forNewDataset(reference, domain, "class", c.extentForm), 1u) << c.point;
        // A fault that was not reached must not carry over into the next case.
        com::faults().reset();
        const std::string hr = std::to_string(E_INVALIDARG);
        ASSERT_EQ(log.count(c.message), 1u) << c.point;
        const auto& params = log.messages(c.message).front()->params;
        const std::vector<std::string> expected =
            c.withKind ? std::vector<std::string>{"class", "roads", hr, "out of range"}
                       : std::vector<std::string>{"roads", hr, "out of range"};
        // Only the leading parameters are compared, so a message may carry more, but it must have
        // at least as many as expected.
        EXPECT_EQ(std::vector<std::string>(params.begin(), params.begin() + expected.size()), expected)
            << c.point;
    }
}

TEST_F(NewDatasetDomain, TheEnginesOwnRefusalTextReachesTheMessage)
{
    // An extent with its maximum below its minimum: refused by the
    // spatial reference itself, no fault armed.
    domain = SpatialDomainSettings{};
    // The minimum of 500 lies above the maximum of 100 on both axes.
    domain.xOrigin = domain.yOrigin = 500.0;
    domain.xMax = domain.yMax = 100.0;
    domain.xyScale = 1000.0;
    GeodbSpatialReference reference;
    EXPECT_EQ(forNewDataset(reference, domain, "class", 1), 1u);
    ASSERT_EQ(log.count(kXYExtentNotSet), 1u);
    const auto& params = log.messages(kXYExtentNotSet).front()->params;
    EXPECT_EQ(params[2], std::to_string(E_INVALIDARG));
    // The armed faults elsewhere bring their own text; here the text has to travel from the engine
    // through the error lookup into the last parameter.
    EXPECT_EQ(params[3], "The XY domain must be finite with its maximum above its minimum.");
}

TEST(SpatialReferenceErrorTexts, EveryKindNamesWhyACallFailed)
{
    for (REFCLSID clsid :
         {CLSID_UnknownCoordinateSystem, CLSID_ProjectedCoordinateSystem, CLSID_GeographicCoordinateSystem}) {
        com::Ptr<ISpatialReference> reference = create<ISpatialReference>(clsid);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->SetFalseOriginAndUnits(0.0, 0.0, -1.0), E_INVALIDARG);
        // The error text is read straight after the failing call, before another call can replace
        // it.
        EXPECT_EQ(getComErrorText(reference, ISpatialReference::iid),
                  "The XY false origin must be finite and the units positive.");
        // The same object is asked through a second interface, because the error text is looked up
        // for the interface whose call failed.
        com::Ptr<ISpatialReferenceResolution> resolution(reference);
        EXPECT_EQ(resolution->put_XYResolution(VARIANT_TRUE, 0.0), E_INVALIDARG);
        EXPECT_EQ(getComErrorText(resolution, ISpatialReferenceResolution::iid),
                  "The XY resolution must be positive.");
    }
    com::Ptr<IESRISpatialReferenceGEN> projected =
        create<IESRISpatialReferenceGEN>(CLSID_ProjectedCoordinateSystem);
    LONG read = 0;
    // The text breaks off after its opening bracket, so it cannot be parsed. The check that
    // follows looks for one word only and leaves the rest of the wording open.
    EXPECT_EQ(projected->ImportFromESRISpatialReference(com::Bstr(u"PROJCS[").get(), &read), E_INVALIDARG);
    EXPECT_NE(getComErrorText(projected, IESRISpatialReferenceGEN::iid).find("malformed"), std::string::npos);
}

TEST_F(NewDatasetDomain, AFailedConversionStopsBeforeTheDomain)
{
    com::Ptr<ISpatialReference> out;
    GeodbSpatialReference reference;
    // Calls the conversion directly because the helper has a fixed, valid name. The unknown name
    // fails before the domain is looked at, and the pointer handed in stays null.
    EXPECT_EQ(reference.spatialReferenceForNewDataset(HostString("EPSG:999999"), HostString("roads"),
                                                      HostString("class"), writer, domain, out),
              1u);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(logged(log, orxhost::kMsgCoordSysUnknown, kORXWarning, {"EPSG:999999", "ESRI"}));
}

}  // namespace
