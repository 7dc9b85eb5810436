// Helpers of the knowledge-graph tests: a server root of the test's own with
// one portal account, and a small graph built through the engine's
// interfaces: entity types Person (a table) and Place (points), and the
// relationship type Visited from a Person to a Place.
#pragma once

#include "enginetesting.h"

#include "arcobjects/engine/graphdatamodel.h"
#include "arcobjects/engine/graphservices.h"
#include "arcobjects/engine/portalobjects.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/knowledgegraph.h"

#include <string>
#include <vector>

namespace kgtest {

using namespace enginetest;

// The same address stands below as narrow text, and kHost is its host part, under which
// GraphServer registers the account; a change to one has to be made in the others too.
inline constexpr char16_t kServiceUrl[] =
    u"https://graph.example.test/server/rest/services/Hosted/Field/KnowledgeGraphServer";
inline constexpr const char* kServiceUrlText =
    "https://graph.example.test/server/rest/services/Hosted/Field/KnowledgeGraphServer";
inline constexpr const char* kHost = "graph.example.test";
inline constexpr char16_t kPortalUrl[] = u"https://graph.example.test/portal";
inline constexpr const char* kUser = "analyst";
inline constexpr const char* kPassword = "s3cret pass";
inline constexpr char16_t kRelationshipKeyword[] = u"KNOWLEDGE_GRAPH_RELATIONSHIP_TABLE";

// The server root and the portal state are set through free functions, so they belong to the
// process and not to this object: keep one GraphServer alive at a time, and create it before
// createService.
class GraphServer {
public:
    GraphServer()
    {
        aoengine::setServerRoot(dir.path());
        // The reset comes before the account is added, so the test starts with this one account
        // and nothing left by an earlier test.
        aoengine::resetPortalState();
        EXPECT_EQ(aoengine::addPortalAccount(kHost, u16(kUser), u16(kPassword)), S_OK);
    }
    ~GraphServer()
    {
        // This body runs before the member dir is destroyed, so the engine is turned away from the
        // directory while that still exists.
        aoengine::resetPortalState();
        aoengine::setServerRoot("");
    }
    // A copy's destructor would reset the shared state while the original was still in use.
    GraphServer(const GraphServer&) = delete;
    GraphServer& operator=(const GraphServer&) = delete;

    TempDir dir;
};

inline com::Ptr<IWorkspace> createService(const std::u16string& url = kServiceUrl)
{
    com::Ptr<IWorkspace> workspace;
    EXPECT_EQ(aoengine::createKnowledgeGraphService(url, &workspace), S_OK) << narrow(errorText());
    return workspace;
}

// The keyword in the configuration argument is what asks CreateTable for a relationship type
// instead of a plain table. The caller passes the type's own fields only: makeSampleGraph gives
// OBJECTID and Year, yet later fills originGlobalID and destinationGlobalID in the same table.
inline com::Ptr<ITable> createRelationshipType(IWorkspace* workspace, const std::u16string& name,
                                               IFields* typeFields)
{
    com::Ptr<IFeatureWorkspace> features(workspace);
    com::Ptr<ITable> table;
    EXPECT_EQ(features->CreateTable(com::Bstr(name).get(), typeFields, nullptr, nullptr,
                                    com::Bstr(kRelationshipKeyword).get(), &table),
              S_OK)
        << narrow(errorText());
    return table;
}

// Inserts a row with the given values (by field name) through an insert
// cursor and answers its global ID (empty for a row without one).
inline std::u16string addRow(ITable* table,
                             std::initializer_list<std::pair<std::u16string, com::Variant>> values,
                             IGeometry* shape = nullptr)
{
    com::Ptr<ICursor> cursor;
    com::Ptr<IRowBuffer> buffer;
    EXPECT_EQ(table->Insert(VARIANT_FALSE, &cursor), S_OK);
    EXPECT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    com::Ptr<IFields> rowFields;
    buffer->get_Fields(&rowFields);
    for (const auto& [name, value] : values) {
        // An unknown name leaves a negative index and fails the test, but EXPECT_GE does not stop
        // the loop.
        LONG index = -1;
        rowFields->FindField(com::Bstr(name).get(), &index);
        EXPECT_GE(index, 0) << narrow(name);
        EXPECT_EQ(buffer->put_Value(index, value), S_OK) << narrow(errorText());
    }
    // Pass a shape only for a feature class, whose row buffer offers IFeatureBuffer; a plain
    // table's rows leave it null.
    if (shape)
        EXPECT_EQ(com::Ptr<IFeatureBuffer>(buffer)->putref_Shape(shape), S_OK);
    com::Variant oid;
    // Without an inserted row there is no object ID to read back, so the failure is recorded and
    // the empty string returned.
    if (HRESULT hr = cursor->InsertRow(buffer, &oid); FAILED(hr)) {
        ADD_FAILURE() << narrow(errorText());
        return {};
    }
    // Callers don't supply the global ID, so it is taken from the stored row, found by the object
    // ID that InsertRow put into oid.
    com::Ptr<IRow> row;
    EXPECT_EQ(table->GetRow(oid.lVal, &row), S_OK);
    LONG id = -1;
    rowFields->FindField(com::Bstr(u"GlobalID").get(), &id);
    com::Variant value;
    // The order matters: a null row or a missing field ends the test before get_Value is reached,
    // and a null value fails the VT_BSTR check.
    if (!row || id < 0 || FAILED(row->get_Value(id, &value)) || value.vt != VT_BSTR)
        return {};
    return std::u16string(com::bstrView(value.bstrVal));
}

// The ID vectors follow insertion order: personIds[0] is Ada and [1] Brook, placeIds[0] is Harbour
// and [1] Hill.
struct SampleGraph {
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> persons;
    com::Ptr<IFeatureClass> places;
    com::Ptr<ITable> visits;
    std::vector<std::u16string> personIds;
    std::vector<std::u16string> placeIds;
};

// Two persons, two places, three visits.
inline SampleGraph makeSampleGraph()
{
    SampleGraph graph;
    graph.workspace = createService();
    graph.persons =
        createTable(graph.workspace, u"Person",
                    fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Name", esriFieldTypeString, 40)}));
    graph.places = createFeatureClass(
        graph.workspace, u"Place",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Label", esriFieldTypeString, 40),
                geometryField(u"Shape", esriGeometryPoint)}));
    graph.visits = createRelationshipType(
        graph.workspace, u"Visited",
        fields({field(u"OBJECTID", esriFieldTypeOID), field(u"Year", esriFieldTypeInteger)}));
    for (const char16_t* name : {u"Ada", u"Brook"})
        graph.personIds.push_back(
            addRow(graph.persons, {{u"Name", com::Variant(std::u16string_view(name))}}));
    com::Ptr<ITable> placeTable(graph.places);
    graph.placeIds.push_back(
        addRow(placeTable, {{u"Label", com::Variant(std::u16string_view(u"Harbour"))}}, point(10, 20)));
    graph.placeIds.push_back(
        addRow(placeTable, {{u"Label", com::Variant(std::u16string_view(u"Hill"))}}, point(30, 40)));
    // Takes positions in the ID vectors, so both persons and places must be inserted first;
    // visit(0, 1, 2002) links Ada to Hill.
    auto visit = [&](size_t person, size_t place, int32_t year) {
        addRow(graph.visits,
               {{u"originGlobalID", com::Variant(std::u16string_view(graph.personIds[person]))},
                {u"destinationGlobalID", com::Variant(std::u16string_view(graph.placeIds[place]))},
                {u"Year", com::Variant(year)}});
    };
    // Ada has two visits and Brook one, while Hill is visited twice and Harbour once, so a mix-up
    // of origin and destination shows in the counts by name.
    visit(0, 0, 2001);
    visit(0, 1, 2002);
    visit(1, 1, 2003);
    return graph;
}

}  // namespace kgtest
