// Workspaces given back after the store's cached statements were used (row
// inserts and updates, spatial index writes and searches) and statements
// were run beside them: the last release closes the database cleanly, in
// whichever order the objects go, and what was written is there afterwards.
#include "enginetesting.h"

using namespace enginetest;

namespace {

// Each test writes through table or feature objects, runs SQL on the same connection and then lets
// the objects go, for a file and for a mobile geodatabase. The parameter chooses the kind and with
// it the file name. One test opens the geodatabase again and reads what was kept. The other uses
// row, index and search statements together and releases its objects in two different orders.
class WorkspaceLifetime : public ::testing::TestWithParam<bool> {
protected:
    bool mobile() const { return GetParam(); }
    std::string name() const { return mobile() ? "life.geodatabase" : "life.gdb"; }

    // Field 0 is the OBJECTID, so the code goes into field 1. The row is released on return and
    // holds nothing open afterwards.
    static void storeRow(ITable* table, int32_t code)
    {
        com::Ptr<IRow> row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        row->put_Value(1, com::Variant(code));
        ASSERT_EQ(row->Store(), S_OK) << narrow(errorText());
    }
    static void run(IWorkspace* workspace, const char16_t* sql)
    {
        ASSERT_EQ(workspace->ExecuteSQL(com::Bstr(sql).get()), S_OK) << narrow(errorText());
    }
    // Opens the geodatabase by its path, so the caller must have released its own workspace first
    // for this to show what reached the disk. A value that is not a 32-bit integer is listed as
    // -1.
    std::vector<LONG> codes(const char16_t* table)
    {
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(openWorkspace(dir.file(name()), workspace, mobile()), S_OK) << narrow(errorText());
        com::Ptr<ITable> opened;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenTable(com::Bstr(table).get(), &opened), S_OK);
        std::vector<LONG> out;
        com::Ptr<ICursor> cursor;
        if (!opened || opened->Search(nullptr, VARIANT_FALSE, &cursor) != S_OK)
            return out;
        com::Ptr<IRow> row;
        while (cursor->NextRow(&row) == S_OK) {
            com::Variant value;
            row->get_Value(1, value.out());
            out.push_back(value.vt == VT_I4 ? value.lVal : -1);
            row = nullptr;
        }
        return out;
    }

    TempDir dir;
};

TEST_P(WorkspaceLifetime, AStoredRowThenAStatementThenTheLastRelease)
{
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, name(), mobile());
    ASSERT_TRUE(workspace);
    {
        // The inner scope releases the table before the SQL runs, which leaves the workspace
        // pointer as the last reference.
        com::Ptr<ITable> table =
            createTable(workspace, u"roads",
                        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"CODE", esriFieldTypeInteger)}));
        storeRow(table, 7);
    }
    run(workspace, u"INSERT INTO roads (OBJECTID, CODE) VALUES (2, 1)");
    // Raises both codes: the stored 7 becomes 8 and the inserted 1 becomes 2, the values read back
    // after the release.
    run(workspace, u"UPDATE roads SET CODE = CODE + 1");
    workspace = nullptr;
    EXPECT_EQ(codes(u"roads"), (std::vector<LONG>{8, 2}));
}

TEST_P(WorkspaceLifetime, CachedStatementsOfEveryKindThenObjectsReleasedInAnyOrder)
{
    for (bool tableLast : {false, true}) {
        SCOPED_TRACE(tableLast ? "the table goes last" : "the workspace goes last");
        // Both passes use the same file name, so each needs a folder of its own.
        TempDir fresh;
        com::Ptr<IWorkspace> workspace = createWorkspace(fresh, name(), mobile());
        ASSERT_TRUE(workspace);
        com::Ptr<IFeatureClass> wells = createFeatureClass(
            workspace, u"wells",
            fields({field(u"OBJECTID", esriFieldTypeOID), field(u"CODE", esriFieldTypeInteger),
                    geometryField(u"Shape", esriGeometryPoint)}));
        ASSERT_TRUE(wells);
        for (int i = 0; i < 3; ++i) {
            com::Ptr<IFeature> feature;
            ASSERT_EQ(wells->CreateFeature(&feature), S_OK);
            feature->putref_Shape(com::Ptr<IGeometry>(point(i, i)));
            feature->put_Value(1, com::Variant(static_cast<int32_t>(i)));
            ASSERT_EQ(feature->Store(), S_OK) << narrow(errorText());
            // A second store of the same row updates it and moves it in the index.
            feature->putref_Shape(com::Ptr<IGeometry>(point(i + 10, i + 10)));
            ASSERT_EQ(feature->Store(), S_OK) << narrow(errorText());
        }
        com::Ptr<ISpatialFilter> filter = create<ISpatialFilter>(CLSID_SpatialFilter);
        // After the second store the points lie at 10, 11 and 12 on both axes. The box from 9 to
        // 11.5 holds the first two, and an index entry left at an old place, 0 to 2, would not be
        // found in it.
        filter->putref_Geometry(com::Ptr<IGeometry>(envelope(9, 9, 11.5, 11.5)));
        filter->put_SpatialRel(esriSpatialRelIntersects);
        filter->put_GeometryField(com::Bstr(u"Shape").get());
        EXPECT_EQ(searchOids(com::Ptr<ITable>(wells), filter), (std::vector<LONG>{1, 2}));
        // Removes the feature with OBJECTID 1 by plain SQL. The same spatial search must then no
        // longer return it.
        run(workspace, u"DELETE FROM wells WHERE CODE = 0");
        // A statement that yields rows is accepted here too, although nobody reads them.
        run(workspace, u"SELECT count(*) FROM wells");
        EXPECT_EQ(searchOids(com::Ptr<ITable>(wells), filter), (std::vector<LONG>{2}));
        // With the workspace pointer gone first, the feature class alone must keep alive whatever
        // it needs for its own release.
        if (tableLast) {
            workspace = nullptr;
            filter = nullptr;
            wells = nullptr;
        } else {
            wells = nullptr;
            filter = nullptr;
            workspace = nullptr;
        }
    }
}

// Bool() gives false and then true, so the file kind runs before the mobile one.
INSTANTIATE_TEST_SUITE_P(Kinds, WorkspaceLifetime, ::testing::Bool());

}  // namespace
