// Knowledge graphs: the graph data model kept with the datasets, the store
// keeping relationships true to their entities, and the portal sign-in that
// opening a service needs.
#include "knowledgegraphtesting.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace kgtest;

namespace {

// Gives each test its own sample graph: two persons, two places and three visits, two of them by
// the person in row 1. The row counts expected below start from these numbers.
class KnowledgeGraph : public ::testing::Test {
protected:
    void SetUp() override { graph = makeSampleGraph(); }

    aoengine::Store& store()
    {
        // The cast holds only because the workspace is the engine's own object. The store is
        // returned by reference and must not be used after the workspace is released.
        return static_cast<aoengine::Workspace*>(graph.workspace.GetInterfacePtr())->store();
    }

    LONG rows(ITable* table)
    {
        // Starting at -1 keeps a failed count from passing for an empty table.
        LONG count = -1;
        EXPECT_EQ(table->RowCount(nullptr, &count), S_OK);
        return count;
    }

    // Inserts one visit and returns the result of InsertRow instead of checking it, since the
    // tests expect refusals as well as successes. The cursor is unbuffered, so a refusal comes
    // from InsertRow itself. Fields 2 and 3 are the origin and the destination.
    HRESULT visit(const std::u16string& origin, const std::u16string& destination)
    {
        com::Ptr<ICursor> cursor;
        com::Ptr<IRowBuffer> buffer;
        EXPECT_EQ(graph.visits->Insert(VARIANT_FALSE, &cursor), S_OK);
        EXPECT_EQ(graph.visits->CreateRowBuffer(&buffer), S_OK);
        buffer->put_Value(1, com::Variant(static_cast<int32_t>(1999)));
        buffer->put_Value(2, com::Variant(std::u16string_view(origin)));
        buffer->put_Value(3, com::Variant(std::u16string_view(destination)));
        com::Variant oid;
        return cursor->InsertRow(buffer, &oid);
    }

    // Members are destroyed in reverse order, so the graph lets go of its workspace and tables
    // before the server goes.
    GraphServer server;
    SampleGraph graph;
};

// Fetches the model again on each call, so callers see renamed and deleted types. A workspace that
// is no knowledge graph fails the expectation and gives null.
com::Ptr<IDEGraphDataModel> modelOf(IWorkspace* workspace)
{
    com::Ptr<IKnowledgeGraphWorkspace> knowledgeGraph(workspace);
    com::Ptr<IDEGraphDataModel> model;
    EXPECT_TRUE(knowledgeGraph);
    if (knowledgeGraph)
        EXPECT_EQ(knowledgeGraph->GetGraphDataModelCopy(&model), S_OK);
    return model;
}

// Returns the names in the order of the model; the tests compare whole lists, so the order counts
// as well.
std::vector<std::string> entityNames(IWorkspace* workspace)
{
    com::Ptr<IGraphEntityTypes> types;
    EXPECT_EQ(modelOf(workspace)->get_GraphEntityTypes(&types), S_OK);
    LONG count = 0;
    types->get_Count(&count);
    std::vector<std::string> names;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IGraphEntityType> type;
        com::Bstr name;
        types->get_Item(i, &type);
        type->get_Name(name.out());
        names.push_back(narrow(name.view()));
    }
    return names;
}

bool hasRelationshipType(IWorkspace* workspace, const std::u16string& name)
{
    com::Ptr<IGraphRelationshipTypes> types;
    EXPECT_EQ(modelOf(workspace)->get_GraphRelationshipTypes(&types), S_OK);
    com::Ptr<IGraphRelationshipType> type;
    // A name that is not found may give S_FALSE, which SUCCEEDED would accept, so the result is
    // compared with S_OK.
    return types->GetByName(com::Bstr(name).get(), &type) == S_OK && type;
}

TEST_F(KnowledgeGraph, TheDataModelNamesEveryTypeByRole)
{
    EXPECT_EQ(entityNames(graph.workspace), (std::vector<std::string>{"Person", "Place"}));
    com::Ptr<IGraphEntityTypes> entities;
    modelOf(graph.workspace)->get_GraphEntityTypes(&entities);
    com::Ptr<IGraphEntityType> place;
    // Names are matched without regard to case: PLACE finds Place.
    ASSERT_EQ(entities->GetByName(com::Bstr(u"PLACE").get(), &place), S_OK);
    VARIANT_BOOL spatial = VARIANT_FALSE;
    place->get_IsSpatial(&spatial);
    EXPECT_EQ(spatial, VARIANT_TRUE);
    com::Ptr<IGraphEntityType> none;
    // Visited exists, but as a relationship type, so the entity types answer S_FALSE and leave the
    // pointer null.
    EXPECT_EQ(entities->GetByName(com::Bstr(u"Visited").get(), &none), S_FALSE);
    EXPECT_FALSE(none);
    EXPECT_TRUE(hasRelationshipType(graph.workspace, u"visited"));

    // Relationship types get their two ends, entity types a global ID.
    LONG index = -1;
    com::Ptr<IFields> visitFields;
    graph.visits->get_Fields(&visitFields);
    EXPECT_EQ(visitFields->FindField(com::Bstr(u"destinationGlobalID").get(), &index), S_OK);
    EXPECT_GE(index, 0);
    EXPECT_EQ(graph.personIds[0].size(), 38u);

    // Geodatabases that are no knowledge graphs do not answer for one.
    TempDir other;
    com::Ptr<IWorkspace> plain = createWorkspace(other, "plain.gdb");
    // The pointer asks for the interface when it is constructed and stays null if the workspace
    // does not offer it.
    EXPECT_FALSE(com::Ptr<IKnowledgeGraphWorkspace>(plain));
}

TEST_F(KnowledgeGraph, ARelationshipToAMissingEntityIsRefused)
{
    // A well-formed global ID that no entity has, so the refusal is about the missing entity and
    // not about the format.
    const std::u16string missing = u"{00000000-0000-0000-0000-000000000001}";
    // The only visit stored in this test; it brings the table from three rows to four.
    EXPECT_EQ(visit(graph.personIds[0], graph.placeIds[1]), S_OK);
    EXPECT_TRUE(FAILED(visit(missing, graph.placeIds[0])));
    EXPECT_NE(narrow(errorText()).find("origin entity that does not exist"), std::string::npos)
        << narrow(errorText());
    EXPECT_TRUE(FAILED(visit(graph.personIds[0], missing)));
    EXPECT_NE(narrow(errorText()).find("destination entity"), std::string::npos);

    // Buffered inserts are refused at the flush, and nothing of them stays.
    com::Ptr<ICursor> cursor;
    ASSERT_EQ(graph.visits->Insert(VARIANT_TRUE, &cursor), S_OK);
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(graph.visits->CreateRowBuffer(&buffer), S_OK);
    buffer->put_Value(2, com::Variant(std::u16string_view(missing)));
    buffer->put_Value(3, com::Variant(std::u16string_view(graph.placeIds[0])));
    com::Variant oid;
    HRESULT inserted = cursor->InsertRow(buffer, &oid);
    // The test accepts a refusal at either point: a failed insert counts as the result and Flush
    // is then skipped.
    HRESULT flushed = SUCCEEDED(inserted) ? cursor->Flush() : inserted;
    EXPECT_TRUE(FAILED(flushed));
    // The cursor is released before counting, so no buffered row is still pending when the table
    // is read.
    cursor = nullptr;
    EXPECT_EQ(rows(graph.visits), 4);
}

TEST_F(KnowledgeGraph, DeletingAnEntityDeletesItsRelationships)
{
    com::Ptr<IRow> ada;
    ASSERT_EQ(graph.persons->GetRow(1, &ada), S_OK);
    ASSERT_EQ(ada->Delete(), S_OK);
    // Two of the three visits started at the deleted person and go with it.
    EXPECT_EQ(rows(graph.visits), 1) << "Brook's visit stays";
    // The deletion stops at the relationships; the places at their other end stay.
    EXPECT_EQ(rows(com::Ptr<ITable>(graph.places)), 2);
}

TEST_F(KnowledgeGraph, RelationshipEndsLimitTheEntityTypes)
{
    ASSERT_EQ(aoengine::setRelationshipEnds(store(), u"Visited", u"Person", u"Place"), S_OK);
    EXPECT_EQ(visit(graph.personIds[1], graph.placeIds[0]), S_OK);
    // The same two IDs as above, swapped. Both entities exist, so only their types can be the
    // reason for the refusal.
    EXPECT_TRUE(FAILED(visit(graph.placeIds[0], graph.personIds[1]))) << "a place visits no one";
    // The ends must name existing entity types, and the type they are set on must be a
    // relationship type, which Person in the next call is not.
    EXPECT_TRUE(FAILED(aoengine::setRelationshipEnds(store(), u"Visited", u"Nobody", u"")));
    EXPECT_TRUE(FAILED(aoengine::setRelationshipEnds(store(), u"Person", u"", u"")));
}

TEST_F(KnowledgeGraph, TheModelFollowsDeletedAndRenamedDatasets)
{
    // The table pointer stays usable after the rename and is used again below to fetch a row.
    ASSERT_EQ(com::Ptr<IDataset>(graph.persons)->Rename(com::Bstr(u"Visitor").get()), S_OK);
    // The renamed type keeps its place in the list.
    EXPECT_EQ(entityNames(graph.workspace), (std::vector<std::string>{"Visitor", "Place"}));
    EXPECT_TRUE(FAILED(visit(u"{00000000-0000-0000-0000-000000000002}", graph.placeIds[0])))
        << "the renamed entity type still keeps its relationships true";
    // The counterpart to the refusal above: after the rename, existing persons are still found.
    EXPECT_EQ(visit(graph.personIds[1], graph.placeIds[0]), S_OK);

    ASSERT_EQ(com::Ptr<IDataset>(graph.visits)->Delete(), S_OK);
    EXPECT_FALSE(hasRelationshipType(graph.workspace, u"Visited"));
    com::Ptr<IRow> brook;
    // Row 2 had a visit in the dropped table, so deleting it would run into anything left over
    // from the relationship.
    ASSERT_EQ(graph.persons->GetRow(2, &brook), S_OK);
    EXPECT_EQ(brook->Delete(), S_OK) << "no trigger is left that names the dropped table";
}

TEST_F(KnowledgeGraph, CallersMayGiveEntityGlobalIdsButNotTwice)
{
    const std::u16string given = u"{5A5A5A5A-0000-4000-8000-000000000001}";
    // addRow gives back the global ID of the stored row, which must be the given one and not a
    // generated one.
    EXPECT_EQ(addRow(graph.persons, {{u"Name", com::Variant(std::u16string_view(u"Cy"))},
                                     {u"GlobalID", com::Variant(std::u16string_view(given))}}),
              given);
    com::Ptr<ICursor> cursor;
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(graph.persons->Insert(VARIANT_FALSE, &cursor), S_OK);
    ASSERT_EQ(graph.persons->CreateRowBuffer(&buffer), S_OK);
    // The value given above in lower case. In this table the global ID is field 2.
    buffer->put_Value(2, com::Variant(std::u16string_view(u"{5a5a5a5a-0000-4000-8000-000000000001}")));
    com::Variant oid;
    EXPECT_TRUE(FAILED(cursor->InsertRow(buffer, &oid))) << "global IDs compare without case";
    // Two sample persons and the one added; the refused row leaves nothing.
    EXPECT_EQ(rows(graph.persons), 3);
}

TEST_F(KnowledgeGraph, AServiceOpensOnlyWhileItsPortalIsSignedIn)
{
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_KnowledgeGraphWorkspaceFactory);
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(com::Bstr(u"URL").get(), com::Variant(std::u16string_view(kServiceUrl)));
    com::Ptr<IWorkspace> opened;
    // The address is valid, but nobody has signed in to its portal yet.
    EXPECT_EQ(factory->Open(properties, 0, &opened), E_ACCESSDENIED);

    com::Ptr<IServiceConnectionManager> manager =
        create<IServiceConnectionManager>(CLSID_ServiceConnectionManager);
    com::Bstr portal;
    // The portal is found from the service address alone, before signing in, because a caller
    // needs it to know where to sign in.
    ASSERT_EQ(manager->GetOwningSystemUrl(properties, portal.out()), S_OK);
    EXPECT_EQ(narrow(portal.view()), narrow(kPortalUrl));

    com::Ptr<IAGOSignOnX> signOn = create<IAGOSignOnX>(CLSID_AGOSignOnX);
    com::Bstr token;
    EXPECT_EQ(signOn->GetTokenWithCredentials(0, portal.get(), com::Bstr(u16(kUser)).get(),
                                              com::Bstr(u"wrong").get(), token.out(), nullptr, nullptr,
                                              nullptr),
              E_ACCESSDENIED);
    ASSERT_EQ(signOn->GetTokenWithCredentials(0, portal.get(), com::Bstr(u16(kUser)).get(),
                                              com::Bstr(u16(kPassword)).get(), token.out(), nullptr, nullptr,
                                              nullptr),
              S_OK);
    ASSERT_EQ(factory->Open(properties, 0, &opened), S_OK);
    // Opening hands back the workspace that is already open, so both pointers must be identical,
    // not just equal in content.
    EXPECT_EQ(opened.GetInterfacePtr(), graph.workspace.GetInterfacePtr())
        << "one workspace per knowledge graph";
    opened = nullptr;
    ASSERT_EQ(signOn->SignOut(0, portal.get()), S_OK);
    // graph.workspace is still open at this point; signing out must refuse a new Open all the
    // same.
    EXPECT_EQ(factory->Open(properties, 0, &opened), E_ACCESSDENIED);

    // The accounts keep a digest, never the password.
    const std::string accounts = (std::filesystem::path(server.dir.path()) / kHost / "accounts").string();
    std::ifstream in(accounts);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find(kPassword), std::string::npos);
    EXPECT_NE(text.str().find(kUser), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(accounts.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(KnowledgeGraph, AddressesThatNameNoServiceAreRefused)
{
    // Each address is wrong in its own way: a parent step in the path, another kind of service, a
    // parent step as the host, another scheme and an encoded slash inside a name.
    for (const char16_t* url :
         {u"https://graph.example.test/server/rest/services/Hosted/../KnowledgeGraphServer",
          u"https://graph.example.test/server/rest/services/Hosted/Field/FeatureServer",
          u"https://../server/rest/services/Field/KnowledgeGraphServer",
          u"ftp://graph.example.test/Field/KnowledgeGraphServer",
          u"https://graph.example.test/x/Fi%2Fld/KnowledgeGraphServer"}) {
        // Declared inside the loop, so each refusal has to bring its own reason.
        std::string why;
        EXPECT_FALSE(aoengine::parseServiceAddress(url, why)) << narrow(url);
        EXPECT_FALSE(why.empty());
    }
    com::Ptr<IServiceConnectionManager> manager =
        create<IServiceConnectionManager>(CLSID_ServiceConnectionManager);
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    // This address is well formed, so the refusal has to come from looking up its host and not
    // from parsing.
    properties->SetProperty(
        com::Bstr(u"URL").get(),
        com::Variant(std::u16string_view(
            u"https://elsewhere.example.test/server/rest/services/Field/KnowledgeGraphServer")));
    com::Bstr portal;
    EXPECT_TRUE(FAILED(manager->GetOwningSystemUrl(properties, portal.out()))) << "an unknown server";
}

}  // namespace
