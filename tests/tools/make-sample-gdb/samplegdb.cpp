// The sample geodatabase: what the main job reads is really in it, as the
// engine sees it.
#include "samplegdb.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryenums.h"
#include "arcobjects/spatialreference.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Creates the sample geodatabase in a fresh temporary directory and inspects it through the
// engine's own interfaces. A test first calls createSampleGeodatabase, which returns an empty
// string on success and a message otherwise, and then open, which fills the workspace that the
// table and domain lookups go through. The expected values are fixed properties of the sample, so
// they must change together with the code that makes it.
std::u16string u16(const std::string& text)
{
    // Widens byte by byte, one UTF-16 unit for each char, which fits ASCII text such as the path
    // used here; multi-byte UTF-8 characters are not decoded.
    return std::u16string(text.begin(), text.end());
}

class SampleGeodatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer, and pattern holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "samplegdb-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Only the name is settled here. Nothing exists at the path until a test creates the
        // geodatabase.
        path = (fs::path(dir) / "sample.gdb").string();
    }
    void TearDown() override
    {
        // The workspace is let go before its files are deleted.
        workspace = nullptr;
        // With an error code remove_all reports failure without throwing, so a cleanup problem
        // does not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Needs the geodatabase to exist at path already, so it comes after createSampleGeodatabase in
    // a test.
    void open()
    {
        com::Ptr<IUnknown> unknown;
        ASSERT_EQ(CoCreateInstance(CLSID_FileGDBWorkspaceFactory, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&unknown)),
                  S_OK);
        com::Ptr<IWorkspaceFactory> factory(unknown);
        ASSERT_EQ(factory->OpenFromFile(com::Bstr(u16(path)).get(), 0, &workspace), S_OK);
    }

    com::Ptr<ITable> table(const char16_t* name)
    {
        com::Ptr<ITable> found;
        // EXPECT is used because ASSERT can only return from a function without a result. On
        // failure the caller gets what OpenTable left in the pointer, hence the ASSERT_TRUE on it
        // in the test.
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(name).get(), &found), S_OK);
        return found;
    }

    LONG rows(ITable* of)
    {
        // Starts at -1, which no real count equals, so a call that leaves it untouched cannot pass
        // for an empty table.
        LONG count = -1;
        of->RowCount(nullptr, &count);
        return count;
    }

    std::string dir;
    std::string path;
    com::Ptr<IWorkspace> workspace;
};

TEST_F(SampleGeodatabase, HoldsATableWithEveryFieldType)
{
    ASSERT_EQ(samplegdb::createSampleGeodatabase(path), "");
    open();
    com::Ptr<ITable> inspections = table(u"Inspections");
    ASSERT_TRUE(inspections);
    EXPECT_EQ(rows(inspections), samplegdb::kTableRows);
    com::Ptr<IFields> fields;
    inspections->get_Fields(&fields);
    LONG count = 0;
    fields->get_FieldCount(&count);
    // A set, because several fields may share a type; only which types occur matters, not how
    // often.
    std::set<esriFieldType> types;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        fields->get_Field(i, &field);
        esriFieldType type = esriFieldTypeSmallInteger;
        field->get_Type(&type);
        types.insert(type);
    }
    const std::set<esriFieldType> every = {
        esriFieldTypeSmallInteger, esriFieldTypeInteger, esriFieldTypeSingle, esriFieldTypeDouble,
        esriFieldTypeString,       esriFieldTypeDate,    esriFieldTypeOID,    esriFieldTypeBlob,
        esriFieldTypeGUID,         esriFieldTypeGlobalID};
    // Equality works both ways: a missing type fails, and so does a type outside the list, such as
    // a geometry field.
    EXPECT_EQ(types, every);
    VARIANT_BOOL hasSubtypes = VARIANT_FALSE;
    com::Ptr<ISubtypes>(inspections)->get_HasSubtype(&hasSubtypes);
    EXPECT_TRUE(hasSubtypes);
}

TEST_F(SampleGeodatabase, HoldsThePointClassWithZMAndACoordinateSystem)
{
    // The second argument sets the number of wells; the row count below must match it.
    ASSERT_EQ(samplegdb::createSampleGeodatabase(path, 10), "");
    open();
    com::Ptr<IFeatureClass> wells;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"Wells").get(), &wells),
              S_OK);
    EXPECT_EQ(rows(com::Ptr<ITable>(wells)), 10);
    LONG shapeType = 0;
    wells->get_ShapeType(&shapeType);
    EXPECT_EQ(shapeType, esriGeometryPoint);
    com::Ptr<ISpatialReference> reference;
    com::Ptr<IGeoDataset>(wells)->get_SpatialReference(&reference);
    // The conversion to the geographic interface serves as the type test: it gives a null pointer
    // if the reference is of another kind.
    EXPECT_TRUE(com::Ptr<IGeographicCoordinateSystem>(reference));

    com::Ptr<IFeatureCursor> cursor;
    ASSERT_EQ(wells->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    com::Ptr<IFeature> first;
    ASSERT_EQ(cursor->NextFeature(&first), S_OK);
    com::Ptr<IGeometry> shape;
    first->get_Shape(&shape);
    com::Ptr<IPoint> point(shape);
    ASSERT_TRUE(point);
    // Both start at values other than the expected 408 and 0, so a getter that writes nothing is
    // noticed.
    double z = 0, m = -1;
    point->get_Z(&z);
    point->get_M(&m);
    EXPECT_EQ(z, 408.0);
    EXPECT_EQ(m, 0.0);
}

TEST_F(SampleGeodatabase, HoldsBothDomains)
{
    ASSERT_EQ(samplegdb::createSampleGeodatabase(path), "");
    open();
    com::Ptr<IWorkspaceDomains> domains(workspace);
    com::Ptr<IDomain> coded, range;
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"SurfaceType").get(), &coded), S_OK);
    ASSERT_EQ(domains->get_DomainByName(com::Bstr(u"DepthRange").get(), &range), S_OK);
    LONG codes = 0;
    com::Ptr<ICodedValueDomain>(coded)->get_CodeCount(&codes);
    EXPECT_EQ(codes, 3);
    com::Variant maximum;
    com::Ptr<IRangeDomain>(range)->get_MaxValue(maximum.out());
    // Reads the double member of the variant directly. 250.5 has an exact binary form, so plain
    // equality is enough.
    EXPECT_EQ(maximum.dblVal, 250.5);
}

TEST_F(SampleGeodatabase, RefusesToOverwriteOrToMisname)
{
    ASSERT_EQ(samplegdb::createSampleGeodatabase(path), "");
    // The first call left a geodatabase at this path, so the same call must now return a message.
    EXPECT_NE(samplegdb::createSampleGeodatabase(path), "");
    // Nothing exists under this name; it is the ending other than .gdb that has to be refused.
    EXPECT_NE(samplegdb::createSampleGeodatabase((fs::path(dir) / "sample.sqlite").string()), "");
}

}  // namespace
