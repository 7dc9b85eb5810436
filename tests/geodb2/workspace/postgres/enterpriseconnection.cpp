// Enterprise connections through the workspace factory against a real
// server: keywords with the default version's fall-back, one cached
// connection per login, refused logins, connection files and pinning.
#include "postgrestesting.h"

#include "workspace/geodbsdeworkspace.h"
#include "workspace/geodbworkspacefactory.h"

#include "workspacetesting.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace wstest;
using orxhost::test::logged;

constexpr const char* kSde = "GEODATABASE_SDE";
constexpr const char* kPassword = "Pass-Word";

class EnterpriseServer : public FactoryTest {
protected:
    void SetUp() override
    {
        PGTEST_REQUIRE_SERVER();
        database_ = std::make_unique<pgtest::ScratchDatabase>();
        role_ = "gis_" + database_->name();
        ASSERT_EQ(database_->admin().exec("CREATE ROLE " + *aoengine::pgIdentifier(role_) +
                                          " LOGIN SUPERUSER PASSWORD '" + kPassword + "'"),
                  S_OK);
        address_ = pgtest::serverAddress();
        if (address_.port.empty())
            address_.port = "5432";
    }
    void TearDown() override
    {
        FactoryTest::TearDown();
        if (database_) {
            database_.reset();
            (void)pgtest::connect()->exec("DROP ROLE IF EXISTS " + *aoengine::pgIdentifier(role_));
        }
    }
    void mapLogin(const std::string& password, const std::string& version)
    {
        const std::string server = "GEODB_SERVER " + address_.host,
                          instance = "GEODB_INSTANCE " + address_.port, user = "GEODB_USERID " + role_,
                          secret = "GEODB_PASSWORD " + password, chosen = "GEODB_VERSION " + version;
        useMapping({server, instance, user, secret, chosen});
    }
    bool passwordLogged(const std::string& password) const
    {
        for (const auto& record : log.records()) {
            if (record.text.find(password) != std::string::npos)
                return true;
            for (const std::string& param : record.params)
                if (param.find(password) != std::string::npos)
                    return true;
        }
        return false;
    }

    std::unique_ptr<pgtest::ScratchDatabase> database_;
    std::string role_;
    pgtest::ServerAddress address_;
};

TEST_F(EnterpriseServer, WritersWithOneLoginShareOneConnection)
{
    mapLogin(kPassword, "SDE.DEFAULT");
    GeodbWorkspace* first = nullptr;
    GeodbWorkspace* second = nullptr;
    ASSERT_EQ(openWriter(kSde, database_->name(), &first), 0u) << orxhost::test::describe(log);
    ASSERT_EQ(openWriter(kSde, database_->name(), &second), 0u) << orxhost::test::describe(log);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<IWorkspace*>(first->esriWorkspace()),
              static_cast<IWorkspace*>(second->esriWorkspace()));
    auto& factory = *GeodbWorkspaceFactory::existingInstance();
    EXPECT_EQ(factory.cachedConnections(), 1u);
    EXPECT_EQ(factory.referenceCount(), 2);
    auto& workspace = dynamic_cast<GeodbSDEWorkspace&>(*first);
    EXPECT_EQ(workspace.userName(), role_);
    EXPECT_FALSE(workspace.historicalConnection());
    const auto* connected = log.lastMessage(kEnterpriseConnected);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->params[0], address_.host);
    EXPECT_EQ(connected->params[1], database_->name());
    EXPECT_EQ(connected->params[2], "transactional version");
    EXPECT_EQ(connected->params[3], "SDE.DEFAULT");
    EXPECT_EQ(connected->params[5], role_);
    EXPECT_TRUE(logged(log, kEnterpriseRelease, kORXInform, {writerSettings.releaseText, "unknown"}));
    EXPECT_FALSE(passwordLogged(kPassword));

    // Another version is another connection.
    mapLogin(kPassword, "DEFAULT");
    ASSERT_EQ(openWriter(kSde, database_->name()), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(factory.cachedConnections(), 2u);
}

TEST_F(EnterpriseServer, ARefusedLoginIsReportedWithoutItsPassword)
{
    mapLogin("Wrong-Word", "DEFAULT");
    EXPECT_EQ(openWriter(kSde, database_->name()), 1u);
    EXPECT_TRUE(orxhost::test::loggedNumber(log, kEnterpriseLoginRefused, kORXError));
    EXPECT_TRUE(logged(log, kEnterpriseLoginRefused, kORXError, {"-2147220973"}, false));
    EXPECT_FALSE(passwordLogged("Wrong-Word"));
}

TEST_F(EnterpriseServer, AReaderConnectsThroughAConnectionFileAndPinsAPersistentFactory)
{
    const std::string path = dir.file("gis.sde");
    std::ofstream(path) << "[geodatabase connection]\nSERVER=" << address_.host
                        << "\nINSTANCE=" << address_.port << "\nDATABASE=" << database_->name()
                        << "\nUSER=" << role_ << "\nVERSION=DEFAULT\n";
    // The file holds no password: the open parameters give it.
    orxhost::HostStringArray parameters;
    for (const std::string& entry : {std::string("GEODB"), std::string("CONNECTION_FILE"), path,
                                     std::string("PASSWORD"), std::string(kPassword)})
        parameters.append(entry.c_str());
    readerSettings.persistentConnection = 1;
    GeodbWorkspace* workspace = nullptr;
    orxhost::HostString type(kSde), key(keyword), name("ignored");
    ASSERT_EQ(GeodbWorkspaceFactory::openWorkspace(GeodbWorkspaceFactory::instance(&log), &mapping, nullptr,
                                                   type, key, name, &parameters, readerSettings, workspace),
              0u)
        << orxhost::test::describe(log);
    opened.push_back(workspace);
    EXPECT_EQ(GeodbWorkspaceFactory::existingInstance()->isPinned(), 1u);
    const auto* connected = log.lastMessage(kEnterpriseConnected);
    ASSERT_NE(connected, nullptr);
    EXPECT_EQ(connected->params[1], database_->name());
    // The file's version stays, qualified by the connected user.
    const std::string version = dynamic_cast<GeodbSDEWorkspace&>(*workspace).versionName();
    EXPECT_TRUE(version.ends_with(".DEFAULT")) << version;
    EXPECT_FALSE(passwordLogged(kPassword));
}

}  // namespace
