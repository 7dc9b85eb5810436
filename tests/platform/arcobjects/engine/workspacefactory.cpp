// Creating and opening file and mobile geodatabases through their factories.
#include "enginetesting.h"

#include "com/fault.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

using namespace enginetest;

namespace {

// The tests make geodatabases of two kinds, a folder and a single file, and check which paths
// open, which are refused and with what code. Kind carries what differs between the two, so the
// creation tests run once for each. The other tests plant text files, empty files and foreign
// SQLite databases in a temporary folder, and compare bytes before and after to show that a look
// or a refused open changes nothing. Property sets, which carry the connection settings, are
// tested beside them, and the last test makes an open fail on purpose.
struct Kind {
    const char* name;
    bool mobile;
    const char* file;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Kind.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

class WorkspaceFactoryKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(WorkspaceFactoryKinds, CreateThenOpenGivesTheStoredGeodatabase)
{
    TempDir dir;
    Kind kind = GetParam();
    com::Ptr<IWorkspaceName> name;
    // Create takes the parent folder and a bare name and gives back a name object. The workspace
    // itself is opened in a later step.
    ASSERT_EQ(factory(kind.mobile)
                  ->Create(com::Bstr(u16(dir.path())).get(), com::Bstr(u"data").get(), nullptr, 0, &name),
              S_OK)
        << narrow(errorText());
    com::Bstr path;
    name->get_PathName(path.out());
    EXPECT_EQ(narrow(path.view()), dir.file(kind.file)) << "the kind's extension is added to the name";
    // A file geodatabase is a folder and a mobile one a single file, so the two answers must be
    // opposite.
    EXPECT_EQ(std::filesystem::is_directory(dir.file(kind.file)), !kind.mobile);

    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(openWorkspace(dir.file(kind.file), workspace, kind.mobile), S_OK) << narrow(errorText());
    VARIANT_BOOL exists = VARIANT_FALSE;
    workspace->Exists(&exists);
    EXPECT_EQ(exists, VARIANT_TRUE);

    // The name opens the same workspace object.
    com::Ptr<IUnknown> viaName;
    ASSERT_EQ(com::Ptr<IName>(name)->Open(&viaName), S_OK);
    // COM identity can be judged only on IUnknown pointers, as other interfaces of one object may
    // have different addresses. The workspace is still held here, so the name must lead to that
    // open object and not to a second one.
    EXPECT_EQ(com::Ptr<IUnknown>(workspace.GetInterfacePtr()), viaName);

    VARIANT_BOOL is = VARIANT_FALSE;
    factory(kind.mobile)->IsWorkspace(com::Bstr(u16(dir.file(kind.file))).get(), &is);
    EXPECT_EQ(is, VARIANT_TRUE);
    // The folder that holds a geodatabase is not one itself.
    factory(kind.mobile)->IsWorkspace(com::Bstr(u16(dir.path())).get(), &is);
    EXPECT_EQ(is, VARIANT_FALSE);
}

TEST_P(WorkspaceFactoryKinds, CreatingOverAnExistingGeodatabaseIsRefused)
{
    TempDir dir;
    Kind kind = GetParam();
    // The returned workspace is dropped at once, so what stands in the way below is the
    // geodatabase on disk and not an open connection.
    createWorkspace(dir, kind.file, kind.mobile);
    com::Ptr<IWorkspaceName> again;
    // This time the name already has its extension and must still lead to the existing
    // geodatabase. The code expected is the HRESULT form of the Windows error for something that
    // exists already.
    EXPECT_EQ(
        factory(kind.mobile)
            ->Create(com::Bstr(u16(dir.path())).get(), com::Bstr(u16(kind.file)).get(), nullptr, 0, &again),
        static_cast<HRESULT>(0x800700B7u));
    EXPECT_NE(errorText().find(u"exists already"), std::u16string::npos);
}

// The lambda makes the test name suffix, which may hold only letters, digits and underscores, so
// the kind's name is used and not its file name.
INSTANTIATE_TEST_SUITE_P(Kinds, WorkspaceFactoryKinds,
                         ::testing::Values(Kind{"File", false, "data.gdb"},
                                           Kind{"Mobile", true, "data.geodatabase"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkspaceFactory, OpenFailuresGiveTheCodesCallersTellApart)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("plain.gdb"));
    std::ofstream(dir.file("junk.geodatabase")) << "this is no database at all, only some text";
    // The temporary stream creates the file and closes it at once, leaving it with zero bytes.
    std::ofstream(dir.file("empty.geodatabase"));
    // The first two codes are the HRESULT forms of file not found and path not found: one is for a
    // missing geodatabase in a folder that exists, the other for a missing parent folder. Text is
    // no database and gives E_BAD_STORE, but SQLite takes a file of zero bytes for an empty
    // database, so that one fails only as not being a geodatabase.
    struct Case {
        std::string path;
        bool mobile;
        HRESULT expected;
    } cases[] = {
        {dir.file("missing.gdb"), false, static_cast<HRESULT>(0x80070002u)},
        {dir.file("nofolder/missing.gdb"), false, static_cast<HRESULT>(0x80070003u)},
        {dir.file("plain.gdb"), false, fdo::E_NOT_A_GEODATABASE},
        {dir.file("junk.geodatabase"), true, fdo::E_BAD_STORE},
        {dir.file("empty.geodatabase"), true, fdo::E_NOT_A_GEODATABASE},
        {dir.file("plain.gdb"), true, fdo::E_NOT_A_GEODATABASE},
    };
    for (const Case& c : cases) {
        com::Ptr<IWorkspace> workspace;
        EXPECT_EQ(openWorkspace(c.path, workspace, c.mobile), c.expected) << c.path;
        EXPECT_FALSE(workspace);
        EXPECT_FALSE(errorText().empty()) << c.path;
    }
}

// A SQLite database of someone else's, with one table of rows.
void makeForeignDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('keep me')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Closing ends the connection before a test reads the file's bytes for comparison.
    sqlite3_close(db);
}

// Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives an
// empty string, just as an empty file does.
std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WorkspaceFactory, IsWorkspaceAnswersOnlyForTheEnginesGeodatabases)
{
    TempDir dir;
    createWorkspace(dir, "closed.geodatabase", true);  // closed again: nothing holds it
    {
        // Stays open during all the checks below, so IsWorkspace also has to answer for a file
        // that is in use.
        com::Ptr<IWorkspace> held = createWorkspace(dir, "held.geodatabase", true);
        createWorkspace(dir, "real.gdb");
        std::ofstream(dir.file("text.geodatabase")) << "only some text";
        std::ofstream(dir.file("empty.geodatabase"));
        makeForeignDatabase(dir.file("foreign.geodatabase"));
        std::filesystem::create_directory(dir.file("folder.geodatabase"));
        std::filesystem::create_directory(dir.file("foreign.gdb"));
        // The folder has the right extension and a database under the expected name, yet its
        // content is foreign, so name and layout alone must not be enough.
        makeForeignDatabase(dir.file("foreign.gdb/geodatabase.sqlite"));
        std::filesystem::create_directory(dir.file("empty.gdb"));
        const std::string foreignBefore = contentsOf(dir.file("foreign.geodatabase"));

        struct Case {
            const char* name;
            bool mobile;
            bool expected;
        } cases[] = {
            {"closed.geodatabase", true, true},
            {"held.geodatabase", true, true},
            {"real.gdb", false, true},
            {"text.geodatabase", true, false},
            {"empty.geodatabase", true, false},
            {"foreign.geodatabase", true, false},
            {"folder.geodatabase", true, false},
            {"missing.geodatabase", true, false},
            {"foreign.gdb", false, false},
            {"empty.gdb", false, false},
            {"closed.geodatabase", false, false},
            {"real.gdb", true, false},
        };
        for (const Case& c : cases) {
            // Starts as the opposite of the expected answer, so a call that leaves it unwritten
            // fails the check.
            VARIANT_BOOL is = c.expected ? VARIANT_FALSE : VARIANT_TRUE;
            // A negative answer is still a successful call, even for a path that does not exist.
            EXPECT_EQ(factory(c.mobile)->IsWorkspace(com::Bstr(u16(dir.file(c.name))).get(), &is), S_OK)
                << c.name;
            EXPECT_EQ(is, c.expected ? VARIANT_TRUE : VARIANT_FALSE)
                << c.name << (c.mobile ? " (mobile)" : " (file)");
        }
        EXPECT_EQ(contentsOf(dir.file("foreign.geodatabase")), foreignBefore) << "looking changes nothing";
        EXPECT_EQ(contentsOf(dir.file("empty.geodatabase")), "");
        // The held workspace still works after the looks at its file.
        com::Ptr<ITable> table = createTable(held, u"after", fields({field(u"OBJECTID", esriFieldTypeOID)}));
        com::Ptr<IRow> row;
        // A look that disturbed the open connection's locks or journal would show in this write.
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        EXPECT_EQ(row->Store(), S_OK) << narrow(errorText());
    }
}

TEST(WorkspaceFactory, AForeignDatabaseIsRefusedAndLeftAsItWas)
{
    TempDir dir;
    std::ofstream(dir.file("empty.geodatabase"));
    makeForeignDatabase(dir.file("foreign.geodatabase"));
    const std::string before = contentsOf(dir.file("foreign.geodatabase"));
    for (const char* name : {"foreign.geodatabase", "empty.geodatabase"}) {
        com::Ptr<IWorkspace> workspace;
        // SQLite can open both files, so the refusal has to come from what they contain.
        EXPECT_EQ(openWorkspace(dir.file(name), workspace, true), fdo::E_NOT_A_GEODATABASE) << name;
        EXPECT_FALSE(workspace);
        EXPECT_NE(errorText().find(u"not a geodatabase of this engine"), std::u16string::npos) << name;
    }
    // Neither its journal mode nor its rows were touched.
    EXPECT_EQ(contentsOf(dir.file("foreign.geodatabase")), before);
    EXPECT_EQ(contentsOf(dir.file("empty.geodatabase")), "");
    // A connection that switched the database to write-ahead logging could leave this file beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("foreign.geodatabase-wal")));
}

TEST(WorkspaceFactory, BackslashesInPathsAreFolderSeparators)
{
    TempDir dir;
    createWorkspace(dir, "slashes.gdb");
    std::string windowsStyle = dir.file("slashes.gdb");
    // Every slash is turned, the leading one too, so the whole path has to be translated and not
    // just its last part.
    for (char& c : windowsStyle)
        if (c == '/')
            c = '\\';
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(openWorkspace(windowsStyle, workspace), S_OK) << narrow(errorText());
}

TEST(WorkspaceFactory, ConnectionPropertiesNameTheDatabase)
{
    TempDir dir;
    com::Ptr<IWorkspace> workspace = createWorkspace(dir, "props.gdb");
    com::Ptr<IPropertySet> properties;
    ASSERT_EQ(workspace->get_ConnectionProperties(&properties), S_OK);
    com::Variant database;
    properties->GetProperty(com::Bstr(u"DATABASE").get(), &database);
    ASSERT_EQ(database.vt, VT_BSTR);
    // The property holds the resolved path, which can differ from the one given when the temporary
    // folder is reached through a symbolic link.
    EXPECT_EQ(narrow(com::bstrView(database.bstrVal)),
              std::filesystem::weakly_canonical(dir.file("props.gdb")).string());
    com::Ptr<IPropertySet> none = create<IPropertySet>(CLSID_PropertySet);
    com::Ptr<IWorkspace> notOpened;
    // An empty set names no database, so there is nothing to open.
    EXPECT_EQ(factory()->Open(none, 0, &notOpened), E_INVALIDARG);
}

TEST(PropertySets, AllPropertiesCopyIntoAnotherSet)
{
    com::Ptr<IPropertySet> source = create<IPropertySet>(CLSID_PropertySet);
    source->SetProperty(com::Bstr(u"SERVER").get(), text(u"gis"));
    source->SetProperty(com::Bstr(u"Port").get(), com::Variant(static_cast<int32_t>(5151)));
    // Replaces the value stored under SERVER and adds no third entry: three calls leave two
    // properties, and the copy later reads "replaced".
    source->SetProperty(com::Bstr(u"server").get(), text(u"replaced"));
    LONG count = 0;
    source->get_Count(&count);
    EXPECT_EQ(count, 2) << "names compare without regard to case";
    com::Variant names, values;
    // Names and values come out as two matching lists, which SetProperties takes back in the same
    // form.
    ASSERT_EQ(source->GetAllProperties(&names, &values), S_OK);
    com::Ptr<IPropertySet> copy = create<IPropertySet>(CLSID_PropertySet);
    ASSERT_EQ(copy->SetProperties(names, values), S_OK);
    VARIANT_BOOL equal = VARIANT_FALSE;
    copy->IsEqual(source, &equal);
    EXPECT_EQ(equal, VARIANT_TRUE);
    com::Variant server, absent;
    copy->GetProperty(com::Bstr(u"Server").get(), &server);
    EXPECT_EQ(com::bstrView(server.bstrVal), u"replaced");
    EXPECT_EQ(copy->GetProperty(com::Bstr(u"VERSION").get(), &absent), S_OK);
    EXPECT_EQ(absent.vt, VT_EMPTY) << "an absent property reads as empty";
    // Reading an absent property succeeds, but removing one is an error.
    EXPECT_EQ(copy->RemoveProperty(com::Bstr(u"VERSION").get()), E_INVALIDARG);
    // Names without their values are refused.
    EXPECT_EQ(copy->SetProperties(names, com::Variant()), E_INVALIDARG);
}

TEST(WorkspaceFactory, AnInjectedOpenFailureReachesTheCaller)
{
    TempDir dir;
    createWorkspace(dir, "faulty.gdb");
    // The fault is armed only after the geodatabase has been made, and is used up by the first
    // open. The second open shows that the failure left nothing behind that blocks the path.
    com::faults().arm("IWorkspaceFactory::Open", E_FAIL, u"injected");
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(openWorkspace(dir.file("faulty.gdb"), workspace), E_FAIL);
    EXPECT_EQ(errorText(), u"injected");
    EXPECT_EQ(openWorkspace(dir.file("faulty.gdb"), workspace), S_OK) << "the fault fired once";
}

}  // namespace
