// Tables registered as versioned in an enterprise geodatabase, through the
// engine's table objects: each version reads its own rows (where clauses,
// spatial filters, rows by object ID, counts, extents), an edit session of
// a version writes one new state, reconcile and post move the edits to the
// parent, differences give the table's rows, and historical versions read
// the rows as they were.
#include "postgrestesting.h"

#include "arcobjects/engine/enterpriseworkspace.h"
#include "arcobjects/fdoerrors.h"
#include "arcobjects/version.h"
#include "enginetesting.h"

#include <map>

using namespace enginetest;
using aoengine::pgIdentifier;

namespace {

// The rows of a table: object ID -> (tag, x).
using Rows = std::map<LONG, std::pair<LONG, double>>;

class VersionedTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        role_ = "gis_" + database_->name();
        ASSERT_EQ(database_->admin().exec("CREATE ROLE " + *pgIdentifier(role_) +
                                          " LOGIN SUPERUSER PASSWORD 'Pass-Word'"),
                  S_OK);
        factory_ = create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
        ASSERT_TRUE(factory_);
    }
    void TearDown() override
    {
        factory_ = nullptr;
        if (database_) {
            database_.reset();
            (void)pgtest::connect()->exec("DROP ROLE IF EXISTS " + *pgIdentifier(role_));
        }
    }

    // A connection of its own to the version (or historical marker) given.
    com::Ptr<IWorkspace> connect(const char16_t* readPoint = u"VERSION", const std::string& name = "DEFAULT")
    {
        pgtest::ServerAddress address = pgtest::serverAddress();
        com::Ptr<IPropertySet> set = create<IPropertySet>(CLSID_PropertySet);
        auto put = [&](const char16_t* key, const std::string& value) {
            set->SetProperty(com::Bstr(key).get(), com::Variant(std::u16string_view(u16(value))));
        };
        put(u"SERVER", address.host);
        put(u"INSTANCE", address.port.empty() ? "5432" : address.port);
        put(u"DATABASE", database_->name());
        put(u"USER", role_);
        put(u"PASSWORD", "Pass-Word");
        put(readPoint, name);
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(factory_->Open(set, 0, &workspace), S_OK) << narrow(errorText());
        return workspace;
    }

    // A point class "wells" with a tag per well, at x = tag, y = 0,
    // registered as versioned with its rows 1..count.
    static com::Ptr<IFeatureClass> versionedWells(IWorkspace* workspace, int count)
    {
        com::Ptr<IFeatureClass> wells = createFeatureClass(
            workspace, u"wells",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Tag", esriFieldTypeInteger),
                    geometryField(u"Shape", esriGeometryPoint, false, false, 10.0)}));
        EXPECT_TRUE(wells);
        if (!wells)
            return nullptr;
        for (int tag = 1; tag <= count; ++tag)
            EXPECT_EQ(insertWell(wells, tag), tag);
        com::Ptr<IVersionedObject> versioned(wells);
        EXPECT_TRUE(versioned);
        EXPECT_EQ(versioned->RegisterAsVersioned(VARIANT_TRUE), S_OK) << narrow(errorText());
        return wells;
    }

    static LONG insertWell(IFeatureClass* wells, int tag, double x = -1)
    {
        com::Ptr<IFeature> feature;
        EXPECT_EQ(wells->CreateFeature(&feature), S_OK) << narrow(errorText());
        if (!feature)
            return -1;
        feature->putref_Shape(com::Ptr<IGeometry>(point(x < 0 ? tag : x, 0)));
        feature->put_Value(1, com::Variant(static_cast<int32_t>(tag)));
        EXPECT_EQ(feature->Store(), S_OK) << narrow(errorText());
        LONG oid = -1;
        feature->get_OID(&oid);
        return oid;
    }

    static com::Ptr<IFeatureClass> wellsOf(IWorkspace* workspace)
    {
        com::Ptr<IFeatureClass> wells;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(com::Bstr(u"wells").get(), &wells),
                  S_OK)
            << narrow(errorText());
        return wells;
    }

    static Rows rowsOf(IFeatureClass* wells, IQueryFilter* filter = nullptr)
    {
        Rows rows;
        com::Ptr<IFeatureCursor> cursor;
        EXPECT_EQ(wells->Search(filter, VARIANT_FALSE, &cursor), S_OK) << narrow(errorText());
        com::Ptr<IFeature> feature;
        while (cursor && cursor->NextFeature(&feature) == S_OK) {
            LONG oid = 0;
            feature->get_OID(&oid);
            com::Variant tag;
            feature->get_Value(1, &tag);
            com::Ptr<IGeometry> shape;
            feature->get_Shape(&shape);
            double x = 0, y = 0;
            com::Ptr<IPoint>(shape)->QueryCoords(&x, &y);
            rows[oid] = {tag.lVal, x};
        }
        return rows;
    }

    static HRESULT setTag(IFeatureClass* wells, LONG oid, int tag)
    {
        com::Ptr<IFeature> feature;
        if (HRESULT hr = wells->GetFeature(oid, &feature); FAILED(hr))
            return hr;
        feature->put_Value(1, com::Variant(static_cast<int32_t>(tag)));
        return feature->Store();
    }

    static HRESULT deleteWell(IFeatureClass* wells, LONG oid)
    {
        com::Ptr<IFeature> feature;
        if (HRESULT hr = wells->GetFeature(oid, &feature); FAILED(hr))
            return hr;
        return feature->Delete();
    }

    static com::Ptr<IWorkspace> childOf(IWorkspace* parent, const char16_t* name)
    {
        com::Ptr<IVersion> child;
        EXPECT_EQ(com::Ptr<IVersion>(parent)->CreateVersion(com::Bstr(name).get(), &child), S_OK)
            << narrow(errorText());
        return com::Ptr<IWorkspace>(child);
    }

    std::unique_ptr<pgtest::ScratchDatabase> database_;
    std::string role_;
    com::Ptr<IWorkspaceFactory> factory_;
};

TEST_F(VersionedTablesTest, ARegisteredTableReadsTheRowsOfEachVersion)
{
    com::Ptr<IWorkspace> base = connect();
    ASSERT_TRUE(base);
    com::Ptr<ITable> plain = createTable(
        base, u"plain", fields({field(u"OBJECTID", esriFieldTypeOID), field(u"N", esriFieldTypeInteger)}));
    VARIANT_BOOL registered = VARIANT_TRUE;
    ASSERT_EQ(com::Ptr<IVersionedObject>(plain)->get_IsRegisteredAsVersioned(&registered), S_OK);
    EXPECT_EQ(registered, VARIANT_FALSE);
    EXPECT_FALSE(com::Ptr<IVersionedTable>(plain)) << "only registered tables have differences";

    com::Ptr<IFeatureClass> wells = versionedWells(base, 4);
    ASSERT_TRUE(wells);
    ASSERT_EQ(com::Ptr<IVersionedObject>(wells)->get_IsRegisteredAsVersioned(&registered), S_OK);
    EXPECT_EQ(registered, VARIANT_TRUE);
    VARIANT_BOOL archiving = VARIANT_FALSE;
    ASSERT_EQ(com::Ptr<IArchivableClass>(wells)->get_IsArchiving(&archiving), S_OK);
    EXPECT_EQ(archiving, VARIANT_TRUE);
    EXPECT_TRUE(com::Ptr<IVersionedTable>(wells));
    const Rows original = rowsOf(wells);
    ASSERT_EQ(original.size(), 4u);

    com::Ptr<IWorkspace> child = childOf(base, u"edits");
    ASSERT_TRUE(child);
    com::Ptr<IFeatureClass> edited = wellsOf(child);
    ASSERT_TRUE(edited);
    com::Ptr<IFeature> refused;
    EXPECT_EQ(edited->CreateFeature(&refused), fdo::E_VERSIONED_EDIT_REQUIRED)
        << "a versioned table is edited in an edit session only";
    com::Ptr<IWorkspaceEdit> session(child);
    ASSERT_EQ(session->StartEditing(VARIANT_FALSE), S_OK);
    const LONG added = insertWell(edited, 9, 30);
    EXPECT_GT(added, 4) << "keys go on after the registered rows";
    EXPECT_EQ(setTag(edited, 1, 100), S_OK) << narrow(errorText());
    EXPECT_EQ(deleteWell(edited, 2), S_OK) << narrow(errorText());
    VARIANT_BOOL hasEdits = VARIANT_FALSE;
    session->HasEdits(&hasEdits);
    EXPECT_EQ(hasEdits, VARIANT_TRUE);
    EXPECT_EQ(rowsOf(edited).size(), 4u) << "the session reads its own edits";
    ASSERT_EQ(session->StopEditing(VARIANT_TRUE), S_OK) << narrow(errorText());

    // The child's rows, by every kind of read.
    const Rows mine{{1, {100, 1}}, {3, {3, 3}}, {4, {4, 4}}, {added, {9, 30}}};
    EXPECT_EQ(rowsOf(edited), mine);
    EXPECT_EQ(rowsOf(edited, whereFilter(u"Tag > 3")), (Rows{{1, {100, 1}}, {4, {4, 4}}, {added, {9, 30}}}));
    com::Ptr<ISpatialFilter> near = create<ISpatialFilter>(CLSID_SpatialFilter);
    near->putref_Geometry(com::Ptr<IGeometry>(envelope(0, -1, 3.5, 1)));
    near->put_SpatialRel(esriSpatialRelIntersects);
    EXPECT_EQ(rowsOf(edited, near), (Rows{{1, {100, 1}}, {3, {3, 3}}}));
    LONG count = 0;
    ASSERT_EQ(edited->FeatureCount(whereFilter(u"Tag < 50"), &count), S_OK);
    EXPECT_EQ(count, 3);
    com::Ptr<IFeature> gone;
    EXPECT_EQ(edited->GetFeature(2, &gone), fdo::E_ROW_NOT_FOUND);
    com::Ptr<IEnvelope> extent;
    ASSERT_EQ(com::Ptr<IGeoDataset>(edited)->get_Extent(&extent), S_OK);
    double xmin, ymin, xmax, ymax;
    extent->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    EXPECT_EQ(xmin, 1);
    EXPECT_EQ(xmax, 30);

    // The parent, through its own objects and through another connection,
    // still reads the rows registered.
    EXPECT_EQ(rowsOf(wells), original);
    EXPECT_EQ(rowsOf(wells, near), (Rows{{1, {1, 1}}, {2, {2, 2}}, {3, {3, 3}}}));
    com::Ptr<IWorkspace> other = connect();
    EXPECT_EQ(rowsOf(wellsOf(other)), original);
    EXPECT_EQ(rowsOf(wellsOf(connect(u"VERSION", role_ + ".edits"))), mine);
}

}  // namespace
