/*
 * Checks a HostSession as the maker and ender of the objects a plug-in borrows, and as the holder
 * of its switch, properties and registered formats. Objects come from create calls and go back
 * through the matching destroy calls, which clear the caller's pointer; shared live counters, read
 * by name, show what is still out. HostPluginServices wraps a session and hands out that same
 * object, and armed faults make its calls fail.
 */
#include "orx/host/hostsession.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hoststring.h"
#include "orx/iorxfeaturevector.h"
#include "orx/iorxformat.h"

#include "com/fault.h"
#include "com/live.h"

#include <gtest/gtest.h>

namespace orxhost {
namespace {

// Searches a snapshot of the live counters by name. An unknown name gives -1, so a misspelt or
// missing counter cannot pass for a count of zero.
long counter(const std::string& name)
{
    for (const auto& [n, v] : com::liveCounters().snapshot())
        if (n == name)
            return v;
    return -1;
}

TEST(HostSession, ScratchObjectsAreCountedUntilGivenBack)
{
    HostSession session;
    IORXFeature* f = session.createFeature();
    IORXFeatureVector* v = session.createFeatureVector();
    IORXString* s = session.createString();
    IORXStringArray* a = session.createStringArray();
    EXPECT_EQ(counter("host features"), 1);
    EXPECT_EQ(counter("host feature vectors"), 1);
    // Strings and string arrays share one counter, so one of each makes 2.
    EXPECT_EQ(counter("host session strings"), 2);

    // An appended feature belongs to the vector but still counts as live: f and these two make 3.
    v->append(session.createFeature());
    v->append(session.createFeature());
    EXPECT_EQ(counter("host features"), 3);
    // Taking a feature out of the vector hands it back to the caller, who must now destroy it.
    IORXFeature* first = v->removeNext();
    session.destroyFeature(first);
    EXPECT_EQ(first, nullptr);
    session.destroyFeatureVector(v);  // ends what it still holds
    EXPECT_EQ(v, nullptr);
    session.destroyFeature(f);
    session.destroyString(s);
    session.destroyStringArray(a);
    // Destroying a null pointer is allowed and must not lower the count.
    IORXFeature* none = nullptr;
    session.destroyFeature(none);
    EXPECT_EQ(counter("host features"), 0);
    EXPECT_EQ(counter("host session strings"), 0);
}

TEST(HostSession, FeatureVectorOrder)
{
    HostSession session;
    IORXFeatureVector* v = session.createFeatureVector();
    for (const char* t : {"a", "b", "c"}) {
        IORXFeature* f = session.createFeature();
        f->setFeatureType(t);
        v->append(f);
    }
    // Features can be taken from both ends: c from the back, then a from the front, which leaves b
    // for clearAndDestroy. The vector itself stays usable after that and still has to be
    // destroyed.
    IORXFeature* last = v->removeLast();
    EXPECT_STREQ(last->getFeatureType(), "c");
    IORXFeature* next = v->removeNext();
    EXPECT_STREQ(next->getFeatureType(), "a");
    EXPECT_EQ(v->count(), 1u);
    session.destroyFeature(last);
    session.destroyFeature(next);
    v->clearAndDestroy();
    EXPECT_EQ(v->count(), 0u);
    session.destroyFeatureVector(v);
}

TEST(HostSession, ServicesHandOutTheSessionAndFail)
{
    HostSession session;
    HostPluginServices services(session);
    EXPECT_EQ(services.getService(4), nullptr);
    IORXSessionService* service = services.getService(IORXPluginServices::kSessionService);
    ASSERT_NE(service, nullptr);
    IORXSession* s = nullptr;
    // create puts the wrapped session into the out pointer and makes no new one. giveBack only
    // clears that pointer; the session lives on the stack here and must survive it.
    EXPECT_EQ(service->create(&s), 0u);
    EXPECT_EQ(s, &session);
    EXPECT_EQ(service->giveBack(&s), 0u);
    EXPECT_EQ(s, nullptr);

    com::faults().arm("IORXSessionService::create", E_FAIL);
    // s is null from giveBack, and a failed create has to leave it so.
    EXPECT_NE(service->create(&s), 0u);
    EXPECT_EQ(s, nullptr);
    com::faults().arm("IORXPluginServices::getService", E_FAIL);
    EXPECT_EQ(services.getService(5), nullptr);
    com::faults().arm("IORXSessionService::giveBack", E_FAIL);
    EXPECT_NE(service->giveBack(&s), 0u);
}

TEST(HostSession, SwitchPropertiesAndFormats)
{
    HostSession session;
    session.getSwitch()->set(1);
    session.getSwitch()->set(0);
    // The switch keeps the values in the order they were set, not just the latest one.
    EXPECT_EQ(session.hostSwitch().history(), (std::vector<int32_t>{1, 0}));

    session.properties().setProperty("ORXETKey_OEMApplicationVersion", "2023.1");
    HostString v;
    // The answer is 1 when the property exists and 0 when it does not; the value goes to the out
    // string.
    EXPECT_EQ(session.getPropertyStore()->getProperty("ORXETKey_OEMApplicationVersion", v), 1);
    EXPECT_EQ(v.str(), "2023.1");
    EXPECT_EQ(session.getPropertyStore()->getProperty("other", v), 0);

    // The smallest reader that will do: it opens anything and reports the end on the first read.
    struct NullReader : IORXFormatReader {
        uint32_t open(const char*, const IORXStringArray&) override { return 0; }
        uint32_t read(IORXFeature&, uint32_t& end) override
        {
            end = 1;
            return 0;
        }
        uint32_t close() override { return 0; }
    };
    // Registered with a reader maker, no writer maker, the format's facts as name and value pairs,
    // and a function that adjusts names. The null writer maker is why createWriter answers null
    // below although the format is known.
    session.registerFormat("PNGRASTER", HostFormat{[] { return new NullReader; },
                                                   nullptr,
                                                   {"RASTER", "YES", "FILE_EXTENSIONS", ".png"},
                                                   [](const std::string& n) { return n + "_fixed"; }});
    // The array is both question and answer: it goes in naming the format and comes back holding
    // only that format's facts.
    HostStringArray info{"FORMAT_NAME", "PNGRASTER"};
    EXPECT_EQ(session.getProperty("orx_session_prop_format_info", info), 1);
    EXPECT_EQ(info.toVector(), (std::vector<std::string>{"RASTER", "YES", "FILE_EXTENSIONS", ".png"}));
    HostStringArray unknown{"FORMAT_NAME", "NOPE"};
    EXPECT_EQ(session.getProperty("orx_session_prop_format_info", unknown), 0);

    IORXFormatReader* r = session.createReader("PNGRASTER", 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(session.createWriter("PNGRASTER", 0), nullptr);
    EXPECT_EQ(session.createReader("NOPE", 0, 0), nullptr);
    session.destroyReader(r);
    EXPECT_EQ(r, nullptr);

    session.fixName("PNGRASTER", "a b", "", v);
    EXPECT_EQ(v.str(), "a b_fixed");
    // A format that is not registered has no name function, so the name comes through unchanged
    // and replaces the earlier result in v.
    session.fixName("OTHER", "a b", "", v);
    EXPECT_EQ(v.str(), "a b");
}

}  // namespace
}  // namespace orxhost
