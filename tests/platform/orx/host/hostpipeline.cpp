/*
 * Runs factory pipelines made by a HostSession from definition to destruction: definitions are
 * added, features fed in, results drawn through a callback or closed off by finish, then the
 * pipeline is given back to the session. The fixture holds the log and the session; feed pushes
 * features in and collect records and ends what comes out. Sorting, recording and chaining are
 * judged by what is delivered or written, failures by the returned number and the logged message.
 * Factories have to be defined before the features they should handle are fed.
 */
#include "orx/host/hostpipeline.h"

#include "orx/host/featurejson.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"
#include "orx/host/hostsession.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"

#include "com/fault.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace orxhost {
namespace {

// Meant to be split at "|". It takes features of any type, stores each one's type in the attribute
// orx_feature_type and sorts by that attribute as text, so the supply step must run before the
// sort has a key to work with.
const char* kSortDefinition =
    "FACTORY_DEF|*|SortFactory|FACTORY_NAME|GeodatabaseFeatureTypeSorter|INPUT|FEATURE_TYPE|*|"
    "@SupplyAttributes(orx_feature_type,@FeatureType())|SORT_BY|orx_feature_type|ALPHA|OUTPUT|SORTED|"
    "FEATURE_TYPE|*";

// Context handed to collect through outputFeatures. types and ids grow together, so the same index
// in both describes one delivered feature.
struct Collected {
    std::vector<std::string> types;
    std::vector<std::string> ids;
    std::size_t stopAfter = 0;  // answer non-zero at this delivery (0: never)
    // Has to be set before delivery starts, because collect ends each feature through it without
    // checking for null.
    HostSession* session = nullptr;
};

// Receives one delivered feature and owns it from then on: it copies out what the tests compare,
// then ends the feature through the session. The type and id must be read before destroyFeature,
// which leaves nothing to read.
uint32_t collect(IORXFeature* feature, void* context)
{
    auto* c = static_cast<Collected*>(context);
    c->types.push_back(feature->getFeatureType());
    HostString id;
    feature->getAttribute("id", id);
    c->ids.push_back(id.str());
    c->session->destroyFeature(feature);
    // The size is tested after the push, so stopAfter = 1 answers 77 on the first delivery. 77 is
    // an arbitrary non-zero number that the caller can recognise when outputFeatures returns it.
    return c->stopAfter && c->types.size() == c->stopAfter ? 77 : 0;
}

class PipelineTest : public testing::Test {
protected:
    // Sends one feature per pair, in the order given, which is the order the stable sort must keep
    // among equal keys.
    void feed(IORXPipeline& p, const std::vector<std::pair<const char*, const char*>>& features)
    {
        for (auto [type, id] : features) {
            IORXFeature* f = session.createFeature();
            f->setFeatureType(type);
            f->setAttribute("id", id);
            EXPECT_EQ(p.processFeature(f), 0u);
            session.destroyFeature(f);  // the pipeline keeps its own copy
        }
    }

    // Declared before the session, which is given its address: members are destroyed in reverse
    // order, so the log outlives the session that writes to it.
    HostLogFile log;
    HostSession session{&log};
};

TEST_F(PipelineTest, SortsByFeatureTypeStablyAndHandsEveryFeatureOn)
{
    IORXPipeline* p = session.createPipeline("GeodatabaseFeatureTypeSorterPipeline", 0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->addFactoryDefinition(kSortDefinition, "|"), 0u);
    // Text order puts upper case before lower case, so "Zones" leads. Equal types keep their input
    // order: lakes 2 before 5, roads 1 before 3. The ids are what prove the sort stable, as the
    // types alone would look the same either way.
    feed(*p, {{"roads", "1"}, {"lakes", "2"}, {"roads", "3"}, {"Zones", "4"}, {"lakes", "5"}});
    Collected c;
    c.session = &session;
    EXPECT_EQ(p->outputFeatures(collect, &c), 0u);
    EXPECT_EQ(c.types, (std::vector<std::string>{"Zones", "lakes", "lakes", "roads", "roads"}));
    EXPECT_EQ(c.ids, (std::vector<std::string>{"4", "2", "5", "1", "3"}));
    EXPECT_EQ(p->finish(), 0u);
    // destroyPipeline takes the pointer by reference and sets it to null, so a stale pointer is
    // not left with the caller.
    session.destroyPipeline(p);
    EXPECT_EQ(p, nullptr);
}

TEST_F(PipelineTest, SuppliedAttributeCarriesTheType)
{
    IORXPipeline* p = session.createPipeline("s", 0);
    p->addFactoryDefinition(kSortDefinition, "|");
    feed(*p, {{"roads", "1"}});
    // The lambda below captures nothing and reaches this state through the context pointer, in the
    // same way as collect.
    struct Seen {
        std::string supplied;
        HostSession* session;
    } seen{{}, &session};
    p->outputFeatures(
        [](IORXFeature* f, void* ctx) -> uint32_t {
            auto* s = static_cast<Seen*>(ctx);
            HostString v;
            f->getAttribute("orx_feature_type", v);
            s->supplied = v.str();
            s->session->destroyFeature(f);
            return 0;
        },
        &seen);
    EXPECT_EQ(seen.supplied, "roads");
    session.destroyPipeline(p);
}

TEST_F(PipelineTest, StoppedDeliveryEndsTheRest)
{
    IORXPipeline* p = session.createPipeline("s", 0);
    p->addFactoryDefinition(kSortDefinition, "|");
    feed(*p, {{"c", "1"}, {"a", "2"}, {"b", "3"}});
    Collected c;
    c.session = &session;
    // The sorted order is a, b, c, so the first delivery is "a". Its non-zero answer comes back
    // from outputFeatures, and b and c are left for destroyPipeline to end.
    c.stopAfter = 1;
    EXPECT_EQ(p->outputFeatures(collect, &c), 77u);
    EXPECT_EQ(c.types, std::vector<std::string>{"a"});
    session.destroyPipeline(p);  // nothing is left alive: the check after the test sees to it
}

TEST_F(PipelineTest, FeaturesNeverAskedForEndWithThePipeline)
{
    IORXPipeline* p = session.createPipeline("s", 0);
    p->addFactoryDefinition(kSortDefinition, "|");
    feed(*p, {{"c", "1"}, {"a", "2"}});
    EXPECT_EQ(p->finish(), 0u);
    // finish does not discard features that were not drawn: both still wait here, and destroying
    // the pipeline ends them. The count belongs to HostPipeline and not to the interface, hence
    // the cast.
    EXPECT_EQ(static_cast<HostPipeline*>(p)->pendingCount(), 2u);
    session.destroyPipeline(p);
}

TEST_F(PipelineTest, RecorderWritesEveryFeatureToItsFile)
{
    // The process id in the name keeps test processes running at the same time from writing to one
    // file.
    const std::string path = testing::TempDir() + "recorder_test_" + std::to_string(getpid()) + ".ffs";
    IORXPipeline* p = session.createPipeline("badFeaturesPipeline", 0);
    const std::string def =
        "FACTORY_DEF|*|RecorderFactory|INPUT|FEATURE_TYPE|*|MODE|RECORD|FEATURE_FILE|" + path;
    ASSERT_EQ(p->addFactoryDefinition(def.c_str(), "|"), 0u);
    feed(*p, {{"roads", "1"}, {"lakes", "2"}});
    EXPECT_EQ(p->finish(), 0u);
    session.destroyPipeline(p);

    std::ifstream in(path);
    std::string line;
    std::vector<std::string> types;
    // The file holds one feature per line as JSON. The recorder does not sort, so the types come
    // back in the order they were fed.
    while (std::getline(in, line)) {
        HostFeature f;
        std::string error;
        ASSERT_TRUE(featureFromJsonLine(line, f, error)) << error;
        types.push_back(f.getFeatureType());
    }
    EXPECT_EQ(types, (std::vector<std::string>{"roads", "lakes"}));
    std::remove(path.c_str());
}

TEST_F(PipelineTest, RecorderThatCannotWriteReportsItsFile)
{
    IORXPipeline* p = session.createPipeline("bad", 0);
    p->addFactoryDefinition("FACTORY_DEF|*|RecorderFactory|MODE|RECORD|FEATURE_FILE|/nonexistent/dir/x.ffs",
                            "|");
    IORXFeature* f = session.createFeature();
    // The unwritable path shows up when a feature is processed, and the answer is the message
    // number itself. The feature stays with the caller after the failure and is ended below.
    EXPECT_EQ(p->processFeature(f), uint32_t(kMsgPipelineRecordFailed));
    EXPECT_TRUE(test::logged(log, kMsgPipelineRecordFailed, kORXError, {"bad", "/nonexistent/dir/x.ffs"}));
    session.destroyFeature(f);
    session.destroyPipeline(p);
}

TEST_F(PipelineTest, BadDefinitionsAreRefusedWithAMessage)
{
    // Each entry breaks one rule: a wrong leading word, an unknown factory, a sort without
    // SORT_BY, an unknown sort order, an unknown function, a recorder without FEATURE_FILE, and a
    // word left over at the end.
    const char* bad[] = {
        "SORT|*|SortFactory",
        "FACTORY_DEF|*|MagicFactory",
        "FACTORY_DEF|*|SortFactory|INPUT|FEATURE_TYPE|*",
        "FACTORY_DEF|*|SortFactory|SORT_BY|orx_feature_type|SIDEWAYS",
        "FACTORY_DEF|*|SortFactory|INPUT|FEATURE_TYPE|*|@Frobnicate(x)|SORT_BY|a|ALPHA",
        "FACTORY_DEF|*|RecorderFactory|MODE|RECORD",
        "FACTORY_DEF|*|SortFactory|SORT_BY|a|ALPHA|EXTRA",
    };
    IORXPipeline* p = session.createPipeline("p", 0);
    for (const char* def : bad) {
        // Without clearing, the message logged for the previous definition would satisfy the check
        // for this one.
        log.clear();
        EXPECT_EQ(p->addFactoryDefinition(def, "|"), uint32_t(kMsgPipelineBadDefinition)) << def;
        EXPECT_TRUE(test::loggedNumber(log, kMsgPipelineBadDefinition, kORXError)) << def;
    }
    // A refused definition must not leave a half-built factory in the pipeline.
    EXPECT_EQ(static_cast<HostPipeline*>(p)->factoryCount(), 0u);
    session.destroyPipeline(p);
}

TEST_F(PipelineTest, NumericSortAndChainedFactories)
{
    IORXPipeline* p = session.createPipeline("p", 0);
    // The separator is whatever the second argument says: this definition uses ";" and the next
    // one "|" in the same pipeline.
    ASSERT_EQ(p->addFactoryDefinition("FACTORY_DEF;*;SortFactory;SORT_BY;id;NUMERIC", ";"), 0u);
    ASSERT_EQ(p->addFactoryDefinition("FACTORY_DEF|*|SortFactory|INPUT|FEATURE_TYPE|b|SORT_BY|id|ALPHA", "|"),
              0u);
    // The numeric sort gives 9, 10, 100, x. The second factory lets 10 and x pass, holds back 9
    // and 100, and sorts those as text, where "100" comes before "9".
    feed(*p, {{"a", "10"}, {"b", "9"}, {"a", "x"}, {"b", "100"}});
    Collected c;
    c.session = &session;
    p->outputFeatures(collect, &c);
    // The first factory sorts numerically (no number last); the second takes
    // only type b and sorts those as text, after the a features passed on.
    EXPECT_EQ(c.ids, (std::vector<std::string>{"10", "x", "100", "9"}));
    session.destroyPipeline(p);
}

TEST_F(PipelineTest, FaultsReachEveryFailurePath)
{
    // An armed fault fails one call and is then spent, as the second addFactoryDefinition below
    // shows by succeeding. The empty name is refused on its own account.
    com::faults().arm("IORXSession::createPipeline", E_FAIL);
    EXPECT_EQ(session.createPipeline("p", 0), nullptr);
    EXPECT_EQ(session.createPipeline("", 0), nullptr);

    IORXPipeline* p = session.createPipeline("p", 0);
    com::faults().arm("IORXPipeline::addFactoryDefinition", E_FAIL);
    EXPECT_NE(p->addFactoryDefinition(kSortDefinition, "|"), 0u);
    ASSERT_EQ(p->addFactoryDefinition(kSortDefinition, "|"), 0u);
    feed(*p, {{"a", "1"}});
    com::faults().arm("IORXPipeline::outputFeatures", E_FAIL);
    Collected c;
    c.session = &session;
    EXPECT_NE(p->outputFeatures(collect, &c), 0u);
    com::faults().arm("IORXPipeline::finish", E_FAIL);
    // A failing finish answers the message number and logs the pipeline's name with the step that
    // failed.
    EXPECT_EQ(p->finish(), uint32_t(kMsgPipelineFailed));
    EXPECT_TRUE(test::logged(log, kMsgPipelineFailed, kORXError, {"p", "finishing"}));
    session.destroyPipeline(p);
}

}  // namespace
}  // namespace orxhost
