// Knowledge graphs through the workspace factory: the service directives,
// the portal sign-in and where credentials may go, and the dataset class the
// graph data model gives each name.
#include "workspacetesting.h"

#include "knowledgegraphtesting.h"

#include "core/geodbmessages.h"
#include "dataset/igeodbdataset.h"
#include "workspace/geodbknowledgegraphworkspace.h"
#include "workspace/geodbreadingdatasets.h"

#include "orx/host/hostfeature.h"

#include <fstream>

using namespace wstest;
using orxhost::test::logged;
using orxhost::test::loggedNumber;

namespace {

// Fixture of the graph tests: SetUp prepares the keyword and the sample graph, useDirectives
// replaces the mapping file, and openGraph then opens the service by its URL. Directives and
// reader settings have to be in place before openGraph, because the sign-in happens during that
// call.
class KnowledgeGraphOpen : public FactoryTest {
protected:
    void SetUp() override
    {
        // The keyword matches the prefix of the directives that useDirectives writes, as in
        // KG_SERVER.
        keyword = "KG";
        graph = kgtest::makeSampleGraph();
    }

    // An empty argument leaves its whole directive line out instead of writing a blank value. With
    // "" and "pw" the text holds KG_SERVER and KG_PASSWORD only, which is how the
    // missing-directive test makes its cases.
    void useDirectives(const std::string& user, const std::string& password)
    {
        std::vector<std::string> lines{std::string("KG_SERVER ") + kgtest::kServiceUrlText};
        if (!user.empty())
            lines.push_back("KG_USER_NAME " + user);
        if (!password.empty())
            lines.push_back("KG_PASSWORD " + password);
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        // A fresh mapping file replaces the previous one, so a directive from an earlier pass of a
        // loop cannot stand in for one left out now.
        mapping = orxhost::HostMappingFile(&log);
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(mapping.loadText(text));
    }

    // Gives null both when the open fails and when the factory returns another class of workspace.
    // The status check does not stop the test, so callers assert on the pointer before using it.
    GeodbKnowledgeGraphWorkspace* openGraph()
    {
        GeodbWorkspace* workspace = nullptr;
        EXPECT_EQ(openReader("ESRI_KNOWLEDGE_GRAPH", kgtest::kServiceUrlText, &workspace), 0u) << logText();
        return dynamic_cast<GeodbKnowledgeGraphWorkspace*>(workspace);
    }

    // Opens the dataset only to learn its class and deletes it again. The result is 0 when no
    // dataset came back, and the reader's status goes out through the reference.
    uint32_t datasetKind(GeodbWorkspace* workspace, const char* name, uint32_t& status)
    {
        IGeodbDataset* dataset = nullptr;
        status = workspace->openDatasetForReading(orxhost::HostString(name), dataset);
        // The kind has to be read before the dataset is deleted on the next line.
        const uint32_t kind = dataset ? static_cast<uint32_t>(dataset->getDatasetKind()) : 0;
        deleteDataset(dataset);
        return kind;
    }

    std::string logText() const
    {
        std::string text;
        for (const std::string& line : log.lines())
            text += line + "\n";
        return text;
    }

    // Its directory has a folder for the host with a file named portal in it; the credentials test
    // rewrites that file to change the portal that owns the service.
    kgtest::GraphServer server;
    kgtest::SampleGraph graph;
};

TEST_F(KnowledgeGraphOpen, SignsInToTheOwningPortalAndOpensTheService)
{
    useDirectives(kgtest::kUser, kgtest::kPassword);
    GeodbKnowledgeGraphWorkspace* workspace = openGraph();
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(aoengine::isSignedIn(kgtest::kPortalUrl));
    // This test leaves persistentConnection alone, so a successful open by itself must not pin the
    // factory.
    EXPECT_FALSE(GeodbWorkspaceFactory::instance(nullptr)->isPinned()) << "pinned only when persistent";

    // The portal was added to the user's list once.
    com::Ptr<IPortalManagerX> portals = create<IPortalManagerX>(CLSID_AGOSignOnX);
    LONG count = 0;
    portals->get_PortalCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(workspace->findEntityType(wyn::ex::UString("place")));
    // Entity and relationship types are looked up apart: Visited exists, but only as a
    // relationship. The lower-case "place" above finds the type that is opened as Place further
    // down, so case does not matter.
    EXPECT_FALSE(workspace->findEntityType(wyn::ex::UString("Visited")));
    EXPECT_TRUE(workspace->findRelationshipType(wyn::ex::UString("Visited")));
}

TEST_F(KnowledgeGraphOpen, DirectivesAreDecodedFromTheHostsEscapedForm)
{
    // A user and password with a percent sign, a blank and letters beyond
    // ASCII, given as the host writes them.
    const std::u16string user = u"zo\u00eb", password = u"pa%ss w\u00f6rd \u20ac";
    // The account gets the plain text while the directives get the escaped form, so the sign-in
    // can only succeed if the directives are decoded on the way.
    ASSERT_EQ(aoengine::addPortalAccount(kgtest::kHost, user, password), S_OK);
    const auto escaped = [](const std::u16string& text) {
        return wyn::ex::UString(text).getLossyConversion(wyn::ex::Encoding::Escaped);
    };
    // Characters up to FF take two hex digits and higher ones take %u with four: the percent sign
    // becomes %25, the blank %20, U+00F6 %F6 and U+20AC %u20AC. Checking this first separates an
    // encoding failure from a decoding one.
    ASSERT_EQ(escaped(password), "pa%25ss%20w%F6rd%20%u20AC");
    useDirectives(escaped(user), escaped(password));
    ASSERT_NE(openGraph(), nullptr);
    EXPECT_TRUE(aoengine::isSignedIn(kgtest::kPortalUrl));
}

TEST_F(KnowledgeGraphOpen, APersistentConnectionPinsTheFactory)
{
    useDirectives(kgtest::kUser, kgtest::kPassword);
    // Has to be set before the open, which is when the factory decides on pinning.
    readerSettings.persistentConnection = 1;
    ASSERT_NE(openGraph(), nullptr);
    EXPECT_TRUE(GeodbWorkspaceFactory::instance(nullptr)->isPinned());
}

TEST_F(KnowledgeGraphOpen, AMissingDirectiveStopsBeforeAnythingIsConnected)
{
    struct Case {
        const char* user;
        const char* password;
        const char* missing;
    } cases[] = {{"", "pw", "Username"}, {kgtest::kUser, "", "Password"}};
    for (const Case& c : cases) {
        log.clear();
        useDirectives(c.user, c.password);
        EXPECT_EQ(openReader("ESRI_KNOWLEDGE_GRAPH", kgtest::kServiceUrlText), 1u);
        EXPECT_TRUE(logged(log, kGraphDirectiveMissing, kORXError, {c.missing})) << logText();
        // The missing directive is the reason reported; neither of these broader messages may be
        // added to it.
        EXPECT_EQ(log.count(kNoKnowledgeGraphFactory), 0u);
        EXPECT_EQ(log.count(kProCompatibilityRequired), 0u);
        EXPECT_FALSE(aoengine::isSignedIn(kgtest::kPortalUrl));
    }
}

TEST_F(KnowledgeGraphOpen, CredentialsGoOnlyToAnHttpsPortalOfTheServer)
{
    // The first row reaches the default portal with a wrong password. The next two are refused for
    // their address, one for plain http and one for another host, although the password is right.
    // The last has the server's host and https, and its different path does no harm.
    struct Case {
        const char* portal;  // what the server says owns it; empty: the default
        const char* password;
        bool signsIn;
    } cases[] = {
        {"", "wrong", false},
        {"http://graph.example.test/portal", kgtest::kPassword, false},
        {"https://collector.example.test/portal", kgtest::kPassword, false},
        {"https://graph.example.test/arcgis", kgtest::kPassword, true},
    };
    for (const Case& c : cases) {
        log.clear();
        // Forgets the sign-ins and the portal list of the previous case; otherwise the count below
        // would include them.
        aoengine::resetPortalState();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the open reads it. The default case writes an empty line.
        std::ofstream(fs::path(server.dir.path()) / kgtest::kHost / "portal") << c.portal << "\n";
        useDirectives(kgtest::kUser, c.password);
        GeodbWorkspace* workspace = nullptr;
        EXPECT_EQ(openReader("ESRI_KNOWLEDGE_GRAPH", kgtest::kServiceUrlText, &workspace),
                  c.signsIn ? 0u : 1u)
            << c.portal << logText();
        if (!c.signsIn) {
            EXPECT_TRUE(logged(log, kPortalSignInFailed, kORXError, {kgtest::kServiceUrlText})) << logText();
            com::Ptr<IPortalManagerX> portals = create<IPortalManagerX>(CLSID_AGOSignOnX);
            LONG count = 0;
            portals->get_PortalCount(&count);
            // The address is judged before the portal is added, the password after it. A wrong
            // password therefore leaves one portal in the list, and a refused address leaves none.
            EXPECT_EQ(count, *c.portal ? 0 : 1) << "a refused portal is not added to the list";
        }
        EXPECT_EQ(logText().find(kgtest::kPassword), std::string::npos) << "the password is never logged";
    }
}

TEST_F(KnowledgeGraphOpen, TheGraphDataModelChoosesTheDatasetClass)
{
    useDirectives(kgtest::kUser, kgtest::kPassword);
    GeodbKnowledgeGraphWorkspace* workspace = openGraph();
    ASSERT_NE(workspace, nullptr);
    // A table of the feature workspace that the model does not name.
    com::Ptr<ITable> stray = kgtest::createTable(
        graph.workspace, u"Stray", kgtest::fields({kgtest::field(u"OBJECTID", esriFieldTypeOID)}));
    aoengine::Store& store = static_cast<aoengine::Workspace*>(graph.workspace.GetInterfacePtr())->store();
    // The table stays in the feature workspace and only its graph type goes, which makes Stray
    // differ from Nowhere, a name that exists in neither place.
    ASSERT_EQ(aoengine::removeGraphType(store, u"Stray"), S_OK);

    // Place is an entity type too, yet it opens as a point dataset while Person opens as a plain
    // graph entity. A missing name gives no dataset but status 0; a table outside the model gives
    // no dataset and an error status.
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t status;
    } cases[] = {
        {"Person", kKindGraphEntity, 0},        {"Place", kKindPoint, 0},
        {"Visited", kKindGraphRelationship, 0}, {"Nowhere", 0, 0},
        {"Stray", 0, kNotAGraphType},
    };
    for (const Case& c : cases) {
        log.clear();
        uint32_t status = 0;
        EXPECT_EQ(datasetKind(workspace, c.name, status), c.kind) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
    }
    // The loop cleared the log for each case, so both names are opened once more to find their
    // messages together.
    log.clear();
    uint32_t status = 0;
    datasetKind(workspace, "Nowhere", status);
    EXPECT_TRUE(logged(log, kMissingDataset, kORXWarning, {"Nowhere"}));
    datasetKind(workspace, "Stray", status);
    EXPECT_TRUE(logged(log, kNotAGraphType, kORXError, {"Stray"}));

    bool end = false;
    orxhost::HostFeature feature;
    // The version list counts as read and ends at once with a warning, whereas asking for version
    // differences below is an error.
    EXPECT_EQ(workspace->readVersionList(feature, end), 0u);
    EXPECT_TRUE(end);
    EXPECT_TRUE(loggedNumber(log, kNoVersionList, kORXWarning));
    IGeodbDataset* dataset = nullptr;
    com::Ptr<IUnknown> companion;
    EXPECT_EQ(workspace->nextDataset(dataset, companion), kNoVersionDifferences);
    EXPECT_TRUE(logged(log, kNoVersionDifferences, kORXError, {"Knowledge graph"}));
    EXPECT_EQ(workspace->defaultXYScale(), 100.0);
}

}  // namespace
