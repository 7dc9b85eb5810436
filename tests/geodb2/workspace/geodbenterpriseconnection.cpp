// Enterprise connections without a server: the connection properties and
// their checks, the choice of version, marker or moment, the cache key, and
// how each failure of the connect is reported.
#include "workspace/geodbworkspacefactory.h"

#include "workspacetesting.h"

#include "arcobjects/fdoerrors.h"
#include "com/fault.h"

#include <gtest/gtest.h>

namespace {

using namespace wstest;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

constexpr const char* kSde = "GEODATABASE_SDE";

// The tests reach no server because they arm a fault on IWorkspaceFactory::Open or fail before it.
// A fault armed with kAlways outlasts the call it was meant for, so each test that arms one also
// disarms it.
class EnterpriseConnection : public FactoryTest {
protected:
    com::Ptr<IPropertySet> properties(std::initializer_list<std::pair<const char16_t*, const char*>> entries)
    {
        com::Ptr<IPropertySet> set;
        set.CreateInstance(CLSID_PropertySet, nullptr, 0x17);
        // The narrow value is widened character by character, which is right for ASCII text only.
        for (const auto& [name, value] : entries)
            EXPECT_EQ(set->SetProperty(com::Bstr(name).get(), com::Variant(std::u16string_view(std::u16string(
                                                                  value, value + strlen(value))))),
                      S_OK);
        return set;
    }
    GeodbWorkspaceFactory& factory() { return *GeodbWorkspaceFactory::instance(&log); }
};

// The fault on Open would end in kEnterpriseNotConnected, as E_FAIL does in the next test. A count
// of 0 for that message therefore shows that the login was refused before the connect.
TEST_F(EnterpriseConnection, IncompleteLoginsAreRefusedBeforeAnyConnect)
{
    com::faults().arm("IWorkspaceFactory::Open", E_FAIL, u"must not be reached", com::kAlways);
    auto refused = [&](std::initializer_list<std::string_view> lines, uint32_t message,
                       std::vector<std::string> params) {
        log.clear();
        useMapping(lines);
        EXPECT_EQ(openWriter(kSde, "gis"), 1u);
        EXPECT_TRUE(logged(log, message, kORXError, params));
        EXPECT_EQ(log.count(kEnterpriseNotConnected), 0u);
    };
    // Without an instance the general connection failure is reported. The parts that were not
    // given stay in the parameters as empty strings, around the server and the dataset name.
    refused({"GEODB_SERVER db.example"}, kEnterpriseConnectionFailed, {"db.example", "", "", "gis", ""});
    // A user without a password is refused just like a password without a user.
    refused({"GEODB_SERVER db.example", "GEODB_INSTANCE 5432", "GEODB_USERID editor"},
            kEnterpriseCredentialsMissing, {""});
    refused({"GEODB_SERVER db.example", "GEODB_INSTANCE 5432", "GEODB_PASSWORD secret"},
            kEnterpriseCredentialsMissing, {""});
    com::faults().disarm("IWorkspaceFactory::Open");
}

TEST_F(EnterpriseConnection, EachFailedConnectIsReportedByItsResult)
{
    // The password holds a '|' and occurs nowhere else in the mapping, so any trace of it in a
    // record can only come from the password itself.
    useMapping({"GEODB_SERVER db.example", "GEODB_INSTANCE 5432", "GEODB_USERID editor",
                "GEODB_PASSWORD Se|cret", "GEODB_VERSION SDE.DEFAULT"});
    // `times` is the number of Open calls the fault answers. The missing version needs 3, as the
    // writer tries the default version under each of its names before it gives up, and a smaller
    // number would leave a later try without the fault.
    struct Case {
        HRESULT hr;
        int times;
        std::vector<uint32_t> messages;
    } cases[] = {
        {fdo::E_LOGIN_FAILED, 1, {kEnterpriseLoginRefused}},
        {E_FAIL, 1, {kEnterpriseNotConnected, kEnterpriseConnectionFailed, kPythonNeeded}},
        // The default version under all three of its names.
        {fdo::E_VERSION_NOT_FOUND, 3, {kVersionPropertyNotFound}},
    };
    for (const Case& c : cases) {
        log.clear();
        com::faults().arm("IWorkspaceFactory::Open", c.hr, u"refused", c.times);
        EXPECT_EQ(openWriter(kSde, "gis"), 1u);
        for (uint32_t number : c.messages)
            EXPECT_TRUE(loggedNumber(log, number, kORXError)) << number;
        // Both the finished text and the single parameters are searched, as a password could sit
        // in a parameter that the text does not show.
        for (const auto& record : log.records()) {
            EXPECT_EQ(record.text.find("Se|cret"), std::string::npos);
            for (const std::string& param : record.params)
                EXPECT_EQ(param.find("Se|cret"), std::string::npos);
        }
        com::faults().disarm("IWorkspaceFactory::Open");
    }
    // The log still holds the last case, since it is cleared only at the start of a pass. The
    // mapping asks for SDE.DEFAULT, but the message names the version without its owner.
    EXPECT_TRUE(logged(log, kVersionPropertyNotFound, kORXError, {"DEFAULT", "VERSION"}));

    // A database that holds no geodatabase: a reader is refused, a writer
    // makes it one (here refused too) and connects again when it could.
    log.clear();
    com::faults().arm("IWorkspaceFactory::Open", fdo::E_BAD_STORE, u"refused", com::kAlways);
    com::journal().clear();
    EXPECT_EQ(openReader(kSde, "gis"), 1u);
    EXPECT_TRUE(loggedNumber(log, kEnterpriseStoreRefused, kORXError));
    // The journal was cleared just before the read, so 0 shows that this reader never tried to
    // create a geodatabase.
    EXPECT_EQ(com::journal().count("IWorkspaceFactory::Create"), 0u);
    log.clear();
    com::faults().arm("IWorkspaceFactory::Create", fdo::E_BAD_STORE, u"no server", 1);
    EXPECT_EQ(openWriter(kSde, "gis"), 1u);
    // The result is given as a signed decimal number. The text "no server" is that of the fault on
    // Create, so the writer reports the failed creation and not the refused Open that led to it.
    EXPECT_TRUE(
        logged(log, kGeodatabaseNotCreated, kORXError, {"Enterprise", "gis", "-2147220965", "no server"}));
    EXPECT_EQ(log.count(kEnterpriseStoreRefused), 0u);
    com::faults().disarm("IWorkspaceFactory::Open");
    log.clear();
    com::faults().arm("IWorkspaceFactory::Open", fdo::E_LOGIN_FAILED, u"refused");
    EXPECT_EQ(openWriter(kSde, "gis"), 1u);
    EXPECT_TRUE(logged(log, kEnterpriseLoginRefused, kORXError, {"-2147220973", "refused"}));
    // None of the failed connects may leave an entry behind, or a later open would be handed a
    // connection that was never made.
    EXPECT_EQ(factory().cachedConnections(), 0u);
}

TEST_F(EnterpriseConnection, VersionWinsOverMarkerAndAnUnreadableMomentFails)
{
    com::faults().arm("IWorkspaceFactory::Open", fdo::E_BAD_STORE, u"stop here", com::kAlways);
    // A writer answers a bad store by trying to create the geodatabase, so Create has to be
    // stopped as well as Open.
    com::faults().arm("IWorkspaceFactory::Create", fdo::E_BAD_STORE, u"stop here", com::kAlways);
    // All three choices are given at once. The version is used and a single warning names the two
    // that are passed over. There is no user or password either, which makes this an
    // operating-system login.
    useMapping({"GEODB_SERVER db", "GEODB_INSTANCE 5432", "GEODB_VERSION editor.work",
                "GEODB_HISTORICAL_VERSION_NAME spring", "GEODB_HISTORICAL_VERSION_TIMESTAMP 2024-01-01"});
    EXPECT_EQ(openWriter(kSde, "gis"), 1u);
    EXPECT_TRUE(logged(log, kOsaConnection, kORXInform));
    EXPECT_TRUE(logged(log, kVersionChoicesIgnored, kORXWarning,
                       {"Transactional Version", "Historical Marker and Historical Date and Time"}));

    log.clear();
    // Now the timestamp is the only choice and has to be read. In the mapping above it was passed
    // over.
    useMapping({"GEODB_SERVER db", "GEODB_INSTANCE 5432", "GEODB_HISTORICAL_VERSION_TIMESTAMP not a date"});
    EXPECT_EQ(openWriter(kSde, "gis"), 1u);
    EXPECT_TRUE(loggedNumber(log, kUnreadableDateTime, kORXError));
    EXPECT_EQ(log.count(kEnterpriseStoreRefused), 0u);
    com::faults().disarm("IWorkspaceFactory::Open");
    com::faults().disarm("IWorkspaceFactory::Create");
}

TEST_F(EnterpriseConnection, AnUnreadableConnectionFileIsNamed)
{
    // The file is never written, so the path leads nowhere. The error has to carry the full path
    // as it was given in the mapping.
    useMapping({"GEODB_CONNECTION_FILE " + dir.file("missing.sde")});
    EXPECT_EQ(openWriter(kSde, "gis"), 1u);
    EXPECT_TRUE(logged(log, kConnectionFileUnreadable, kORXError, {dir.file("missing.sde")}));
}

// An operating-system login takes no user or password: given, they are
// passed over with a warning naming where they came from.
TEST_F(EnterpriseConnection, AnOperatingSystemLoginPassesOverAUserAndPassword)
{
    struct Case {
        const char* what;
        std::vector<std::string> file;  // lines after the header
        bool warned;
    } cases[] = {
        {"user", {"SERVER=db", "INSTANCE=5432", "AUTHENTICATION_MODE=OSA", "USER=editor"}, true},
        {"password given with the keywords", {"SERVER=db", "INSTANCE=5432", "AUTHENTICATION_MODE=OSA"}, true},
        {"neither", {"SERVER=db", "INSTANCE=5432", "AUTHENTICATION_MODE=OSA"}, false},
    };
    com::faults().arm("IWorkspaceFactory::Open", fdo::E_BAD_STORE, u"stop here", com::kAlways);
    com::faults().arm("IWorkspaceFactory::Create", fdo::E_BAD_STORE, u"stop here", com::kAlways);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a file of its own, so the path in the warning can only come from the
        // current case.
        const std::string path = dir.file("login" + std::to_string(index++) + ".sde");
        std::string text = "[geodatabase connection]\n";
        for (const std::string& line : c.file)
            text += line + "\n";
        writeFile(path, text);
        log.clear();
        // The description also steers the test: a case with "keywords" in its text gets the
        // password line. Rewording it would change what is tested.
        if (std::string(c.what).find("keywords") != std::string::npos)
            useMapping({"GEODB_CONNECTION_FILE " + path, "GEODB_PASSWORD secret"});
        else
            useMapping({"GEODB_CONNECTION_FILE " + path});
        EXPECT_EQ(openWriter(kSde, "gis"), 1u);
        // The comparison works both ways, so the case without user and password fails if the
        // warning appears.
        EXPECT_EQ(static_cast<bool>(logged(log, kOsaIgnoresCredentials, kORXWarning, {path})), c.warned)
            << orxhost::test::describe(log);
        // The connect was tried: the login was not refused.
        EXPECT_EQ(log.count(kEnterpriseCredentialsMissing), 0u) << orxhost::test::describe(log);
        const auto lines = log.textLines();
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    com::faults().disarm("IWorkspaceFactory::Open");
    com::faults().disarm("IWorkspaceFactory::Create");
}

TEST_F(EnterpriseConnection, TheCacheKeyTellsLoginsApartAndHoldsNoPassword)
{
    auto key = [&](std::initializer_list<std::pair<const char16_t*, const char*>> entries) {
        return factory().connectionKey(properties(entries));
    };
    // The password must not be readable in the key, yet the checks below want another password to
    // give another key. The key therefore has to depend on it in some other form.
    const std::string plain =
        key({{u"SERVER", "s"}, {u"INSTANCE", "1"}, {u"USER", "a"}, {u"PASSWORD", "pw|x"}});
    EXPECT_EQ(plain.find("pw|x"), std::string::npos);
    EXPECT_EQ(plain, key({{u"SERVER", "s"}, {u"INSTANCE", "1"}, {u"USER", "a"}, {u"PASSWORD", "pw|x"}}));
    // Another password, or a '|' moved between fields, is another login.
    EXPECT_NE(plain, key({{u"SERVER", "s"}, {u"INSTANCE", "1"}, {u"USER", "a"}, {u"PASSWORD", "pw|y"}}));
    // Joining the given values with a plain '|' would make s|1|a of both logins, and the second
    // would be handed the connection of the first.
    EXPECT_NE(key({{u"SERVER", "s|1"}, {u"USER", "a"}}),
              key({{u"SERVER", "s"}, {u"INSTANCE", "1"}, {u"USER", "a"}}));
    // Operating-system logins are told apart by server, instance, database
    // and version only; historical connections by their marker.
    EXPECT_EQ(key({{u"SERVER", "s"}, {u"AUTHENTICATION_MODE", "OSA"}, {u"USER", "x"}}),
              key({{u"SERVER", "s"}, {u"AUTHENTICATION_MODE", "OSA"}}));
    EXPECT_NE(key({{u"SERVER", "s"}, {u"HISTORICAL_NAME", "spring"}}),
              key({{u"SERVER", "s"}, {u"HISTORICAL_NAME", "autumn"}}));
    // The marker counts only when no version is given, the same precedence that the connect
    // follows when both are in the mapping.
    EXPECT_TRUE(GeodbWorkspaceFactory::isHistoricalConnection(properties({{u"HISTORICAL_NAME", "spring"}})));
    EXPECT_FALSE(GeodbWorkspaceFactory::isHistoricalConnection(
        properties({{u"VERSION", "a.b"}, {u"HISTORICAL_NAME", "spring"}})));
}

}  // namespace
