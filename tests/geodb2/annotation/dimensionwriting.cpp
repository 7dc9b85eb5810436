// Host features written through the plug-in's insert cursor into a
// dimension class it created: absent attributes take their defaults (end
// repeats begin, line repeats end, an all-zero text point is empty), the
// host geometry has no effect, and refused features log their numbers and
// store nothing.
#include "dimensiontesting.h"

#include "arcobjects/fdoerrors.h"
#include "com/fault.h"
#include "orx/iorxgeometryall.h"

#include <functional>
#include <map>

using namespace annotest;

namespace {

// Writes features through the insert cursor of a newly created dimension class and checks what
// reading the class back returns. dimension builds a host feature from a map of attribute texts,
// the cursor writes it, and DimensionWriter::readBack fetches the stored result. One test checks
// the values filled in for attributes that were left out; the other makes each write fail, through
// bad values or an armed COM fault, and expects a logged message and an empty class. In both, the
// cursor is finished and released before the class is read.
class DimensionWriting : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        settings.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        writer = std::make_unique<DimensionWriter>(log, settings, workspace);
    }

    // An attribute missing from the map is never set on the feature, which is how a test makes it
    // absent. The type must be the name of the class being written, as both tests pass it.
    static std::unique_ptr<orxhost::HostFeature> dimension(const char* type,
                                                           const std::map<std::string, std::string>& values)
    {
        auto feature = std::make_unique<orxhost::HostFeature>();
        feature->setFeatureType(type);
        for (const auto& [name, value] : values)
            feature->setAttribute(name.c_str(), value.c_str());
        return feature;
    }

    // Destruction runs from the bottom up, so the writer is gone before the workspace it points
    // to, and the workspace before its directory. Cursors are local to the tests and go earlier
    // still.
    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    std::unique_ptr<DimensionWriter> writer;
};

TEST_F(DimensionWriting, AbsentAttributesTakeTheirDefaults)
{
    auto cursor = writer->createClass("Defaults");
    ASSERT_TRUE(cursor);
    // Begin only, text at the origin, "Yes", and a host geometry far away.
    auto first = dimension("Defaults", {{"geodb_dim_style_id", "0"},
                                        {"geodb_dim_begin_dimension_x", "2.5"},
                                        {"geodb_dim_begin_dimension_y", "-1"},
                                        {"geodb_dim_text_x", "0"},
                                        {"geodb_dim_using_custom_length", "Yes"}});
    // Far from every coordinate in the attributes, so any use of it would show up in the position
    // checked at the end.
    first->setGeometry(orxhost::geometryTools().createPoint2D(1000.0, 1000.0));
    // Begin and end: the line point takes the end's; "1" is no true text.
    auto second = dimension("Defaults", {{"geodb_dim_style_id", "1"},
                                         {"geodb_dim_begin_dimension_x", "0"},
                                         {"geodb_dim_begin_dimension_y", "0"},
                                         {"geodb_dim_end_dimension_x", "3"},
                                         {"geodb_dim_end_dimension_y", "4"},
                                         {"geodb_dim_text_x", "1"},
                                         {"geodb_dim_using_custom_length", "1"},
                                         {"geodb_dim_marker_display", "2"}});
    ASSERT_EQ(cursor->writeFeature(*first), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(cursor->writeFeature(*second), 0u) << orxhost::test::describe(log);
    // Both steps come before reading: finish completes the insertion and its status is checked,
    // then the reset releases the cursor.
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();

    const auto back = writer->readBack("Defaults");
    ASSERT_EQ(back.size(), 2u) << orxhost::test::describe(log);
    // Expected numbers by position in the result, 0 being the first feature written. The first
    // gives only begin (2.5, -1), so end and line both read (2.5, -1) and the length is 0. The
    // second runs from (0, 0) to (3, 4), so its length is 5, the root of 9 + 16. Its text point
    // gives x alone, and y is filled with 0. The extension line angle, set by neither feature,
    // reads as a quarter turn in radians.
    const struct {
        size_t index;
        const char* name;
        double expected;
    } reals[] = {
        {0, "geodb_dim_end_dimension_x", 2.5},
        {0, "geodb_dim_end_dimension_y", -1.0},
        {0, "geodb_dim_line_x", 2.5},
        {0, "geodb_dim_line_y", -1.0},
        {0, "geodb_dim_text_x", 0.0},
        {0, "geodb_dim_text_y", 0.0},
        {0, "geodb_dim_length", 0.0},
        {0, "geodb_dim_extn_line_angle", 1.5707963267948966},
        {0, "geodb_dim_text_angle", 0.0},
        {0, "geodb_dim_custom_length", 0.0},
        {0, "geodb_dim_begin_dimension_z", 0.0},
        {1, "geodb_dim_line_x", 3.0},
        {1, "geodb_dim_line_y", 4.0},
        {1, "geodb_dim_length", 5.0},
        {1, "geodb_dim_text_x", 1.0},
        {1, "geodb_dim_text_y", 0.0},
    };
    for (const auto& c : reals) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.name);
        // Compared exactly, without a tolerance, so a value that is rounded or converted on the
        // way through the geodatabase fails here.
        EXPECT_EQ(real(*back[c.index], c.name), c.expected);
    }
    EXPECT_EQ(attribute(*back[0], "geodb_dim_using_custom_length"), "true");
    EXPECT_EQ(attribute(*back[1], "geodb_dim_using_custom_length"), "false");
    // A new class holds just the Default style, whose ID is 0, yet a feature naming style 1 is
    // accepted and keeps that ID.
    EXPECT_EQ(attribute(*back[1], "geodb_dim_style_id"), "1");
    EXPECT_EQ(attribute(*back[1], "geodb_dim_marker_display"), "2");
    // The host geometry was not written: the feature sits at its line point.
    double x = 0.0, y = 0.0;
    // Asserted, because the coordinate read next exists only if there is one.
    ASSERT_EQ(back[0]->numCoords(), 1u);
    (void)back[0]->getCoordinate(0, x, y);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(y, -1.0);
}

TEST_F(DimensionWriting, RefusedFeaturesNameTheirFaultAndStoreNothing)
{
    auto cursor = writer->createClass("Refusals");
    ASSERT_TRUE(cursor);
    // Values for the cases where the fault, not the input, has to cause the refusal.
    const std::map<std::string, std::string> good{{"geodb_dim_style_id", "0"},
                                                  {"geodb_dim_end_dimension_x", "1"}};
    struct Case {
        const char* what;
        std::map<std::string, std::string> values;
        // Null when the attribute values alone must be refused; hr is then not used.
        const char* fault;
        HRESULT hr;
        uint32_t message;
        // Text that must occur in the log: the missing attribute, the refused value, the property
        // that failed or the class name.
        const char* named;
    };
    // The same call, put_DimensionShape, fails in three rows with different codes. The incomplete
    // and invalid codes have messages of their own that name the class, while a plain E_FAIL gives
    // the general 901907 naming the property. The display row adds geodb_dim_line_display because
    // the shared values contain no display attribute to set.
    const Case cases[] = {
        {"no style id", {{"geodb_dim_end_dimension_x", "1"}}, nullptr, S_OK, 901959, "geodb_dim_style_id"},
        {"style refused", {{"geodb_dim_style_id", "-4"}}, nullptr, S_OK, 901960, "-4"},
        {"style set fails", good, "IDimensionFeature::put_StyleID", E_FAIL, 901907, "StyleID"},
        {"display set fails",
         {{"geodb_dim_style_id", "0"}, {"geodb_dim_line_display", "1"}},
         "IDimensionFeature::put_DimensionLineDisplay",
         E_FAIL,
         901907,
         "DimensionLineDisplay"},
        {"text point refused", good, "IDimensionShape::put_TextPoint", E_FAIL, 901907, "TextPoint"},
        {"shape incomplete", good, "IDimensionFeature::put_DimensionShape", fdo::E_DIMENSION_SHAPE_INCOMPLETE,
         901993, "Refusals"},
        {"shape invalid", good, "IDimensionFeature::put_DimensionShape", fdo::E_DIMENSION_SHAPE_INVALID,
         901994, "Refusals"},
        {"shape refused", good, "IDimensionFeature::put_DimensionShape", E_FAIL, 901907, "DimensionShape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps a message from the previous case from passing for this one, since several cases
        // expect the same number.
        log.clear();
        if (c.fault)
            com::faults().arm(c.fault, c.hr, u"refused", 1);
        auto feature = dimension("Refusals", c.values);
        EXPECT_NE(cursor->writeFeature(*feature), 0u);
        EXPECT_TRUE(orxhost::test::loggedNumber(log, c.message, kORXError)) << orxhost::test::describe(log);
        EXPECT_NE(orxhost::test::describe(log).find(c.named), std::string::npos);
        // The checks above do not stop the test when they fail, so this line is still reached and
        // no fault carries over into the next case.
        com::faults().reset();
    }
    // One cursor serves all the cases, so this also shows that it can still be finished after
    // eight refused writes.
    ASSERT_EQ(cursor->finish(), 0u);
    cursor.reset();
    EXPECT_TRUE(writer->readBack("Refusals").empty());
}

}  // namespace
