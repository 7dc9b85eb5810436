// The enterprise workspace factory without a server: how connection
// properties and connection files are read, and what it refuses.
#include "enginetesting.h"

#include "arcobjects/engine/enterpriseconnection.h"
#include "arcobjects/engine/enterprisefactory.h"
#include "arcobjects/fdoerrors.h"
#include "com/fault.h"
#include "com/oledate.h"

#include <fstream>

using namespace enginetest;
using aoengine::EnterpriseConnection;
using aoengine::ReadPointKind;

namespace {

// Goes through the same COM class creation a client would use, so the tests reach the factory by
// its class id and interface only. It relies on the class being registered at the time of the
// call.
com::Ptr<IWorkspaceFactory> enterpriseFactory()
{
    return create<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
}

// Builds a property set from name and text pairs. Each value goes in as a string variant, so a
// property of another type, such as a date, has to be set on the returned object by the test
// itself.
com::Ptr<IPropertySet> properties(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries)
{
    com::Ptr<IPropertySet> set = create<IPropertySet>(CLSID_PropertySet);
    for (const auto& [name, value] : entries)
        set->SetProperty(com::Bstr(name).get(), com::Variant(std::u16string_view(value)));
    return set;
}

std::string writeFile(TempDir& dir, const std::string& name, const std::string& text)
{
    std::string path = dir.file(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // factory can then read the whole file as soon as the path is returned.
    std::ofstream(path) << text;
    return path;
}

// One row of input and expected result: the SERVER and INSTANCE properties as given, and the host
// and port that must come out of them.
struct InstanceCase {
    const char16_t* server;
    const char16_t* instance;
    const char* host;
    const char* port;
};

TEST(EnterpriseConnection, ServerAndInstanceGiveHostAndPort)
{
    // A bare instance is the port and SERVER is the host. In "sde:postgresql:other.example,5434"
    // the instance brings its own host, which wins over SERVER. In "sde:postgresql:5435" the last
    // part is only a port, so the host falls back to SERVER, here "/run/pg".
    for (const InstanceCase& test :
         {InstanceCase{u"db.example", u"5433", "db.example", "5433"},
          InstanceCase{u"db.example", u"sde:postgresql:other.example,5434", "other.example", "5434"},
          InstanceCase{u"/run/pg", u"sde:postgresql:5435", "/run/pg", "5435"}}) {
        EnterpriseConnection connection;
        ASSERT_EQ(
            aoengine::connectionFromProperties(
                properties({{u"SERVER", test.server}, {u"INSTANCE", test.instance}, {u"DATABASE", u"gis"}}),
                connection),
            S_OK);
        EXPECT_EQ(connection.settings.host, test.host);
        EXPECT_EQ(connection.settings.port, test.port);
        EXPECT_EQ(connection.settings.database, "gis");
    }
    // The last part "db" has no comma and is no number, so no port can be taken from it and the
    // properties are refused as a bad argument.
    EnterpriseConnection connection;
    EXPECT_EQ(
        aoengine::connectionFromProperties(properties({{u"INSTANCE", u"sde:postgresql:db"}}), connection),
        E_INVALIDARG);
    // The text belongs to the call just made, so it is read before the next failing call can
    // replace it.
    EXPECT_NE(errorText().find(u"names no port"), std::u16string::npos);
    EXPECT_EQ(aoengine::connectionFromProperties(nullptr, connection), E_POINTER);
}

TEST(EnterpriseConnection, AuthenticationAndTheReadPoint)
{
    EnterpriseConnection connection;
    // With OSA both USER and PASSWORD are dropped although they were given.
    ASSERT_EQ(aoengine::connectionFromProperties(
                  properties({{u"USER", u"gis"}, {u"PASSWORD", u"secret"}, {u"AUTHENTICATION_MODE", u"OSA"}}),
                  connection),
              S_OK);
    EXPECT_TRUE(connection.osAuthentication);
    EXPECT_TRUE(connection.settings.user.empty()) << "the operating-system user logs in";
    EXPECT_TRUE(connection.settings.password.empty());
    // Without a version or historical property the read point is the version named DEFAULT.
    EXPECT_EQ(connection.readPoint, ReadPointKind::Version);
    EXPECT_EQ(connection.readPointName, "DEFAULT");

    // The same connection object is passed in again, so the user and password left empty by the
    // OSA case must now be filled from the new properties.
    ASSERT_EQ(aoengine::connectionFromProperties(properties({{u"USER", u"gis"},
                                                             {u"PASSWORD", u"secret"},
                                                             {u"VERSION", u"gis.work"},
                                                             {u"HISTORICAL_NAME", u"ignored"}}),
                                                 connection),
              S_OK);
    EXPECT_EQ(connection.settings.user, "gis");
    EXPECT_EQ(connection.settings.password, "secret");
    EXPECT_EQ(connection.readPointName, "gis.work") << "a version wins over a marker";

    // With no VERSION present the marker name counts, and it has to replace both the kind and the
    // name left by the previous call.
    ASSERT_EQ(aoengine::connectionFromProperties(properties({{u"HISTORICAL_NAME", u"year end"}}), connection),
              S_OK);
    EXPECT_EQ(connection.readPoint, ReadPointKind::HistoricalMarker);
    EXPECT_EQ(connection.readPointName, "year end");

    com::Ptr<IPropertySet> set = properties({});
    SYSTEMTIME time;
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 5;
    time.wHour = 14;
    time.wMinute = 30;
    DATE date = 0;
    // The result is a count of days since 30 December 1899 with the time as a fraction: 5 March
    // 2024 at 14:30 gives 45356 and 14.5/24, about 45356.604.
    ASSERT_TRUE(SystemTimeToVariantTime(&time, &date));
    com::Variant moment;
    // The type tag and the value are set by hand and must agree. A date sits inside the variant
    // itself, so there is nothing allocated to release.
    moment.vt = VT_DATE;
    moment.date = date;
    set->SetProperty(com::Bstr(u"HISTORICAL_TIMESTAMP").get(), moment);
    ASSERT_EQ(aoengine::connectionFromProperties(set, connection), S_OK);
    EXPECT_EQ(connection.readPoint, ReadPointKind::HistoricalMoment);
    // The moment is written out as a timestamp with an explicit zero offset, so the clock time in
    // the property is taken as UTC and not shifted.
    EXPECT_EQ(connection.readPointName, "2024-03-05 14:30:00.000+00");
}

TEST(EnterpriseConnection, ConnectionFilesHoldPropertiesButNoPassword)
{
    TempDir dir;
    // The text mixes a section header, a comment line, an entry with spaces around the equals sign
    // and a password, so each has to be handled for the checks below to hold.
    std::string path =
        writeFile(dir, "gis.sde",
                  "[geodatabase connection]\n# made by hand\nSERVER=db.example\nINSTANCE = 5432\n"
                  "DATABASE=gis\nUSER=gis\nPASSWORD=never kept\nVERSION=gis.work\n");
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    VARIANT_BOOL is = VARIANT_FALSE;
    ASSERT_EQ(factory->IsWorkspace(com::Bstr(u16(path)).get(), &is), S_OK);
    EXPECT_EQ(is, VARIANT_TRUE);
    com::Ptr<IPropertySet> read;
    ASSERT_EQ(factory->ReadConnectionPropertiesFromFile(com::Bstr(u16(path)).get(), &read), S_OK);
    LONG count = 0;
    ASSERT_EQ(read->get_Count(&count), S_OK);
    // SERVER, INSTANCE, DATABASE, USER and VERSION make five. The header, the comment and the
    // password add nothing.
    EXPECT_EQ(count, 5);
    com::Variant value;
    ASSERT_EQ(read->GetProperty(com::Bstr(u"INSTANCE").get(), value.out()), S_OK);
    // The spaces around the equals sign are not part of the value.
    EXPECT_EQ(com::bstrView(value.bstrVal), u"5432");
    com::Variant password;
    // Asking for the password still succeeds, but the answer is an empty variant, not an empty
    // string.
    ASSERT_EQ(read->GetProperty(com::Bstr(u"PASSWORD").get(), password.out()), S_OK);
    EXPECT_EQ(password.vt, VT_EMPTY);

    // The first file has neither the extension nor the header. The second has both, but its entry
    // lacks an equals sign. Reading either must fail and leave the output pointer null.
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"plain.txt", "SERVER=db\n"},
                                     {"broken.sde", "[geodatabase connection]\nSERVER\n"}}) {
        std::string bad = writeFile(dir, name, text);
        ASSERT_EQ(factory->IsWorkspace(com::Bstr(u16(bad)).get(), &is), S_OK);
        com::Ptr<IPropertySet> none;
        EXPECT_EQ(factory->ReadConnectionPropertiesFromFile(com::Bstr(u16(bad)).get(), &none), E_INVALIDARG)
            << name;
        EXPECT_FALSE(none);
    }
    // This is the error of the last pass, for broken.sde, where the bare SERVER stands on the
    // second line.
    EXPECT_NE(errorText().find(u"line 2"), std::u16string::npos);
    com::Ptr<IWorkspace> opened;
    EXPECT_EQ(factory->OpenFromFile(com::Bstr(u16(dir.file("missing.sde"))).get(), 0, &opened), E_INVALIDARG);
    EXPECT_FALSE(opened);
}

TEST(EnterpriseWorkspaceFactory, CreatesInTheDatabaseItsPropertiesNameAndMakesNoFile)
{
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    TempDir dir;
    com::Ptr<IWorkspaceName> name;
    // The folder and file name are usable, so the refusal comes from the empty property set: the
    // database to create in is taken from there, and the message has to name the property.
    EXPECT_EQ(factory->Create(com::Bstr(u16(dir.path())).get(), com::Bstr(u"c.sde").get(), properties({}), 0,
                              &name),
              E_INVALIDARG);
    EXPECT_FALSE(name);
    EXPECT_NE(errorText().find(u"DATABASE"), std::u16string::npos) << narrow(errorText());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is made";
}

TEST(EnterpriseWorkspaceFactory, DescribesItselfAndKnowsNoLocalGeodatabase)
{
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    TempDir dir;
    // A real local geodatabase, so the factory has to turn down something that is a workspace of
    // another kind, and not merely a path that does not exist.
    com::Ptr<IWorkspace> local = createWorkspace(dir, "local.gdb");
    // Starts as true so that a call which leaves the output untouched fails the check.
    VARIANT_BOOL is = VARIANT_TRUE;
    EXPECT_EQ(factory->IsWorkspace(com::Bstr(u16(dir.file("local.gdb"))).get(), &is), S_OK);
    EXPECT_EQ(is, VARIANT_FALSE);

    esriWorkspaceType type = esriFileSystemWorkspace;
    EXPECT_EQ(factory->get_WorkspaceType(&type), S_OK);
    EXPECT_EQ(type, esriRemoteDatabaseWorkspace);
    com::Bstr one, many;
    EXPECT_EQ(factory->get_WorkspaceDescription(VARIANT_FALSE, one.out()), S_OK);
    EXPECT_EQ(factory->get_WorkspaceDescription(VARIANT_TRUE, many.out()), S_OK);
    EXPECT_EQ(one.str(), u"Enterprise Geodatabase");
    EXPECT_EQ(many.str(), u"Enterprise Geodatabases");

    com::Ptr<IUID> id;
    ASSERT_EQ(factory->GetClassID(&id), S_OK);
    com::Variant value;
    ASSERT_EQ(id->get_Value(value.out()), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    // The class id comes back as text. It is parsed and compared as a GUID, so the check is on the
    // value and not on how it is spelled.
    GUID parsed{};
    ASSERT_TRUE(com::parseGuid(com::bstrView(value.bstrVal), parsed));
    EXPECT_EQ(parsed, CLSID_SdeWorkspaceFactory);
}

TEST(EnterpriseWorkspaceFactory, TakenAwayAndPutBack)
{
    // The registration is shared by the whole process, so it has to be restored before this test
    // ends, or later tests could not create the factory.
    com::unregisterClass(CLSID_SdeWorkspaceFactory);
    IUnknown* unknown = nullptr;
    EXPECT_NE(CoCreateInstance(CLSID_SdeWorkspaceFactory, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown)),
              S_OK);
    EXPECT_EQ(unknown, nullptr);
    aoengine::registerEnterpriseWorkspaceFactory();
    EXPECT_TRUE(enterpriseFactory());
}

TEST(EnterpriseWorkspaceFactory, AnInjectedFaultIsAnsweredAsArmed)
{
    com::Ptr<IWorkspaceFactory> factory = enterpriseFactory();
    ASSERT_TRUE(factory);
    // Armed only after the factory exists, by interface and method name. The checks that follow do
    // not end the test on failure, so the reset is reached and the fault does not leak into other
    // tests.
    com::faults().arm("IWorkspaceFactory::IsWorkspace", E_ACCESSDENIED, u"no access");
    VARIANT_BOOL is = VARIANT_TRUE;
    EXPECT_EQ(factory->IsWorkspace(com::Bstr(u"x").get(), &is), E_ACCESSDENIED);
    EXPECT_EQ(errorText(), u"no access");
    com::faults().reset();
}

}  // namespace
