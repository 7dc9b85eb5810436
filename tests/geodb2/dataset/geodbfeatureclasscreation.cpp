// Feature classes the writer creates: the geometry definition's spatial
// index grids (from the settings, from the geoprocessing environment or
// the writer's), the per-class origins and scales, Z, measures and the
// feature dataset, and the failures of each step.
#include "dataset/geodbfeatureclass.h"

#include "datasettesting.h"

#include "core/geodbmessages.h"
#include "core/writersettings.h"

#include "arcobjects/gpenvironment.h"

using namespace dstest;

namespace {

// One entry for the parameter dictionary. Values are text even where a number is meant, which lets
// a case pass something like "east".
struct Setting {
    const char* key;
    const char* value;
};

// Fixture for writing: create() fills the dictionary, defines the class and creates it, then
// grids() and storedDefinition() read the result back from the geodatabase. Those two use the
// object that create() leaves in featureClass, so create() has to run first. The geoprocessing
// environment travels separately, through the utility center.
class CreatedFeatureClass : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
        writer.formatType = kFormatFile;
        // Release 10.0 is the starting point; the grid test overwrites it for every case.
        writer.releaseMajor = 10;
        writer.releaseMinor = 0;
        // What writer begin gives without directives (file geodatabase).
        writer.spatialDomain.xOrigin = writer.spatialDomain.yOrigin = writer.spatialDomain.zOrigin = 0.0;
        // This 0 is the single grid of size 0 that the cases falling back on the writer's grid
        // expect.
        writer.spatialDomain.gridSize1 = 0.0;
        writer.spatialDomain.mOrigin = 0.0;
        // The measures case expects this 100 as its stored measure units, although it gives 0.5 as
        // the class's own scale.
        writer.spatialDomain.mScale = 100.0;
        writer.esriWorkspace = com::Ptr<IUnknown>(workspace);
    }
    // Lets go of the environment manager a test may have stored in the utility center before the
    // base tears down, so it is not held past the test.
    void TearDown() override
    {
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->releaseComObject();
        HostTest::TearDown();
    }

    // An environment with these spatial grids, kept where writing finds it.
    void useEnvironment(const std::vector<double>& grids)
    {
        com::Ptr<IGPEnvironmentManager> manager =
            dstest::create<IGPEnvironmentManager>(CLSID_GPEnvironmentManager);
        // The environment counts grid levels from 1, while the geometry definition read back in
        // grids() counts from 0. For {250, 1000}, level 1 gets 250 and level 2 gets 1000.
        LONG level = 1;
        for (double size : grids)
            ASSERT_EQ(manager->put_SpatialGrid(level++, size), S_OK);
        // Stored only after all sizes are set. A failed ASSERT above leaves just this helper, so
        // the test would go on without an environment.
        utilityCenterInstance()->setComObject(com::Ptr<IUnknown>(manager));
    }

    // Defines and creates the class; the status of the step that failed.
    uint32_t create(const std::string& name, const std::vector<Setting>& settings, bool hasZ = false)
    {
        // A new dictionary for each call, so settings of an earlier case cannot leak into this
        // one.
        parameters = ParameterDictionary(orxHashString, 16, orxEqualString);
        parameters.set("geodb_type", "geodb_point");
        for (const Setting& s : settings)
            parameters.set(s.key, s.value);
        if (hasZ)
            parameters.set("GEODB_HAS_Z_VALUES", "yes");
        featureClass =
            std::make_unique<GeodbFeatureClass>(&log, orxhost::HostString(name.c_str()), &parameters,
                                                std::make_shared<GeodbAttributeDefinitions>(), &writer);
        orxhost::HostFeature schema;
        // The coordinate system comes with the schema feature, not with the dictionary.
        schema.setCoordSys("EPSG:2056");
        // Creation is tried only after a successful definition. A nonzero result can come from
        // either step, so the tests tell them apart by the logged message.
        if (uint32_t status = featureClass->defineForWriting(schema, com::Ptr<IUnknown>(workspace)))
            return status;
        return featureClass->create();
    }

    // Reads the grid sizes back from the stored class. A missing definition or unreadable count
    // gives {-1}, which no case expects, so it shows up as a mismatch.
    std::vector<double> grids() const
    {
        std::vector<double> sizes;
        com::Ptr<IGeometryDef> definition = storedDefinition();
        LONG count = 0;
        if (!definition || FAILED(definition->get_GridCount(&count)))
            return {-1.0};
        for (LONG i = 0; i < count; ++i) {
            // Set anew for each level, so a size that cannot be read stays -1 and does not repeat
            // the previous one.
            double size = -1.0;
            definition->get_GridSize(i, &size);
            sizes.push_back(size);
        }
        return sizes;
    }

    // Goes from the created class to its fields, to the field named Shape and to that field's
    // geometry definition. Gives null when no class was created.
    com::Ptr<IGeometryDef> storedDefinition() const
    {
        com::Ptr<IFeatureClass> esriClass = featureClass->featureClass();
        if (!esriClass)
            return nullptr;
        com::Ptr<IFields> fields;
        esriClass->get_Fields(&fields);
        com::Ptr<IField> shape;
        fields->get_Field(fieldIndex(esriClass, u"Shape"), &shape);
        com::Ptr<IGeometryDef> definition;
        shape->get_GeometryDef(&definition);
        return definition;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    GeodbWriterSettings writer{&log};
    ParameterDictionary parameters{orxHashString, 16, orxEqualString};
    // Declared last and so destroyed first: it was given the addresses of the parameters and the
    // writer settings, which must outlive it.
    std::unique_ptr<GeodbFeatureClass> featureClass;
};

// Shows where the grids come from: the class's own grid settings first, then the loaded
// environment, then the writer's grid. The failing cases break one step each and check its
// message.
TEST_F(CreatedFeatureClass, SpatialIndexGrids)
{
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        std::vector<double> environment;  // empty: no environment loaded
        // The release is judged together with the product: 2.9 with this set uses the
        // environment's grid, while 9.1 without it does not.
        bool pro;
        uint32_t major, minor;
        const char* fault;
        // Only zero or nonzero is compared with the result; which error it was is checked through
        // the message.
        uint32_t status;
        std::vector<double> grids;
        uint32_t message;
        // "Grid" stands for the class name here, because the real name carries the number of the
        // case; the loop fills it in.
        std::vector<std::string> params;
    };
    // The first grid decides whether the settings count at all: with 0 for grid 1, the 70 for grid
    // 2 is ignored and the environment's 400 is used. With a valid first grid, a bad second one
    // such as -5 is an error, not a shorter list.
    const Case cases[] = {
        {"braced and underscored keys",
         {{"GEODB_GRID{1}", "1000"}, {"GEODB_GRID_2_", "3000"}},
         {},
         false,
         10,
         0,
         nullptr,
         0,
         {1000, 3000},
         0,
         {}},
        {"the braced key wins",
         {{"GEODB_GRID{1}", "500"}, {"GEODB_GRID_1_", "900"}},
         {},
         false,
         10,
         0,
         nullptr,
         0,
         {500},
         0,
         {}},
        {"a negative grid",
         {{"GEODB_GRID{1}", "1000"}, {"GEODB_GRID{2}", "-5"}},
         {},
         false,
         10,
         0,
         nullptr,
         kGridSizeNotANumber,
         {},
         kGridSizeNotANumber,
         {"GEODB_GRID{2}", "Grid", "-5"}},
        {"grid count refused",
         {{"GEODB_GRID{1}", "1000"}},
         {},
         false,
         10,
         0,
         "IGeometryDefEdit::put_GridCount",
         kGridCountRefused,
         {},
         kGridCountRefused,
         {"Grid", std::to_string(E_FAIL), "refused"}},
        {"grid size refused",
         {{"GEODB_GRID{1}", "1000"}},
         {},
         false,
         10,
         0,
         "IGeometryDefEdit::put_GridSize",
         kGridSizeRefused,
         {},
         kGridSizeRefused,
         {"GEODB_GRID{1}", "Grid", std::to_string(E_FAIL), "refused"}},
        {"the environment's grids", {}, {250, 1000}, false, 10, 0, nullptr, 0, {250, 1000}, 0, {}},
        {"a first grid of 0 is no grid setting",
         {{"GEODB_GRID{1}", "0"}, {"GEODB_GRID{2}", "70"}},
         {400},
         true,
         2,
         9,
         nullptr,
         0,
         {400},
         0,
         {}},
        {"an environment that sets no grids", {}, {0}, false, 10, 0, nullptr, 0, {0}, 0, {}},
        {"the tool fails",
         {},
         {250},
         false,
         10,
         0,
         "IGPUtilities::SetGridIndex",
         kGridIndexNotSet,
         {},
         kGridIndexNotSet,
         {"Grid", std::to_string(E_FAIL), "refused"}},
        {"a release before 9.2 takes the writer's grid",
         {{"GEODB_XYSCALE", "1000"}, {"GEODB_XORIGIN", "0"}, {"GEODB_YORIGIN", "0"}},
         {250},
         false,
         9,
         1,
         nullptr,
         0,
         {0},
         0,
         {}},
        {"no environment: the writer's grid", {}, {}, false, 10, 0, nullptr, 0, {0}, 0, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Drops the environment of the previous round; otherwise the cases that list none would
        // run with it.
        utilityCenterInstance()->releaseComObject();
        if (!c.environment.empty())
            useEnvironment(c.environment);
        writer.productIsArcGISPro = c.pro ? 1 : 0;
        writer.releaseMajor = c.major;
        writer.releaseMinor = c.minor;
        // Armed after the environment is filled, so only defining and creating the class can meet
        // the fault.
        if (c.fault)
            com::faults().arm(c.fault, E_FAIL, u"refused", com::kAlways);
        const std::string name = "Grid" + std::to_string(index++);
        const uint32_t created = create(name, c.settings);
        // Disarmed before anything is read back and before the next round builds its environment.
        com::faults().reset();
        EXPECT_EQ(created != 0, c.status != 0) << orxhost::test::describe(log);
        if (c.status == 0) {
            EXPECT_EQ(grids(), c.grids);
        } else {
            // A copy, since the case is const. Only an entry equal to "Grid" is replaced, so in
            // the grid size case it becomes "Grid4" while "GEODB_GRID{1}" stays as it is.
            std::vector<std::string> params = c.params;
            for (std::string& p : params)
                if (p == "Grid")
                    p = name;
            EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, params))
                << orxhost::test::describe(log);
        }
    }
}

// Creates one class per case and compares the origins and scales in its stored spatial reference,
// or checks the message when the settings are incomplete or not numeric.
TEST_F(CreatedFeatureClass, OriginsAndScalesOfTheClass)
{
    struct Case {
        const char* what;
        std::vector<Setting> settings;
        bool hasZ;
        uint32_t message;  // 0: created
        std::vector<std::string> params;
        // Expected values. Units of 0 mean that the group is not compared, so a case fills in only
        // what it is about and the first one checks only that creation succeeds.
        double x, y, xyUnits, z, zUnits, m, mUnits;
        // Cases that leave this out run with no XY scale from the writer; only the measures case
        // gives one, 100.
        double writerScale = SpatialDomainSettings::kNotGiven;
    };
    // The expected class names contain the position in this table, such as Scaled4 for the fifth
    // case, so inserting or moving a case means renumbering them. When both origins are missing,
    // the message names the X origin.
    const Case cases[] = {
        {"the writer's domain", {}, false, 0, {}, 0, 0, 0, 0, 0, 0, 0},
        {"an XY scale without origins",
         {{"GEODB_XYSCALE", "1000"}},
         false,
         kRequiredSettingMissing,
         {"GEODB_XORIGIN", "Scaled1"}},
        {"an origin that is no number",
         {{"GEODB_XYSCALE", "1000"}, {"GEODB_XORIGIN", "east"}, {"GEODB_YORIGIN", "0"}},
         false,
         kParameterNotInteger,
         {"GEODB_XORIGIN", "Scaled2", "east"}},
        {"XY alone for a class without Z",
         {{"GEODB_XYSCALE", "1000"}, {"GEODB_XORIGIN", "2400000"}, {"GEODB_YORIGIN", "1000000"}},
         false,
         0,
         {},
         2400000,
         1000000,
         1000,
         0,
         0,
         0,
         0},
        {"a class with Z needs Z origin and scale",
         {{"GEODB_XYSCALE", "1000"}, {"GEODB_XORIGIN", "2400000"}, {"GEODB_YORIGIN", "1000000"}},
         true,
         kRequiredSettingMissing,
         {"GEODB_ZORIGIN", "Scaled4"}},
        {"Z origin and scale",
         {{"GEODB_XYSCALE", "1000"},
          {"GEODB_XORIGIN", "2400000"},
          {"GEODB_YORIGIN", "1000000"},
          {"GEODB_ZORIGIN", "-500"},
          {"GEODB_ZSCALE", "100"}},
         true,
         0,
         {},
         2400000,
         1000000,
         1000,
         -500,
         100,
         0,
         0},
        // The writer's XY scale (an enterprise geodatabase's default) puts
        // the record's domain to use.
        {"measures without an XY scale of the class",
         {{"GEODB_MEASURES_ORIGIN", "-10"}, {"GEODB_MEASURES_SCALE", "0.5"}},
         false,
         0,
         {},
         0,
         0,
         0,
         0,
         0,
         -10,
         100,
         100},
        {"a measure origin that is no number",
         {{"GEODB_MEASURES_ORIGIN", "low"}},
         false,
         kParameterNotInteger,
         {"GEODB_MEASURES_ORIGIN", "Scaled7", "low"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        const std::string name = "Scaled" + std::to_string(index++);
        // Assigned in every round, so the 100 of the measures case does not reach the case after
        // it.
        writer.spatialDomain.xyScale = c.writerScale;
        const uint32_t status = create(name, c.settings, c.hasZ);
        if (c.message) {
            EXPECT_NE(status, 0u);
            EXPECT_TRUE(orxhost::test::logged(log, c.message, kORXError, c.params))
                << orxhost::test::describe(log);
            // No class was created, so there is no spatial reference to read.
            continue;
        }
        // Must stop the test on failure: without a class storedDefinition() gives null, and it is
        // dereferenced two lines further on.
        ASSERT_EQ(status, 0u) << orxhost::test::describe(log);
        com::Ptr<ISpatialReference> reference;
        ASSERT_EQ(storedDefinition()->get_SpatialReference(&reference), S_OK);
        // Start at 0, so a value that is not delivered differs from the nonzero units a case
        // expects.
        double x = 0, y = 0, units = 0, z = 0, zUnits = 0, m = 0, mUnits = 0;
        reference->GetFalseOriginAndUnits(&x, &y, &units);
        reference->GetMFalseOriginAndUnits(&m, &mUnits);
        if (c.xyUnits != 0) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(units, c.xyUnits);
        }
        // Z is read only for a case that expects it; the other created classes have no Z.
        if (c.zUnits != 0) {
            reference->GetZFalseOriginAndUnits(&z, &zUnits);
            EXPECT_EQ(z, c.z);
            EXPECT_EQ(zUnits, c.zUnits);
        }
        // For the measures case this compares -10, the origin given for the class, and 100.
        if (c.mUnits != 0) {
            EXPECT_EQ(m, c.m);
            EXPECT_EQ(mUnits, c.mUnits);
        }
    }
}

}  // namespace
