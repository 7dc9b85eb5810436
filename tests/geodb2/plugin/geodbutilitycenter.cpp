// The utility centre: kind keywords, its life under readers and writers,
// the host session from service 5 and the measure context.
#include "core/geodbutilitycenter.h"

#include "com/fault.h"
#include "com/object.h"
#include "plugin/geodbentrypoints.h"
#include "core/orxobsoletestringimp.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"
#include "orx/host/hosttest.h"
#include "orx/iorxreader.h"
#include "orx/iorxwriter.h"

#include "orx/iorxcoordsysmanager.h"

#include <gtest/gtest.h>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;

// A coordinate-system service that is only handed around.
struct UnusedCoordSys final : IORXCoordSysManager {
    // Both conversions answer 1 and leave the output string untouched. The fixture compares only
    // the address of this object.
    uint32_t coordSysToFlavourText(const char*, IORXString&) override { return 1; }
    uint32_t flavourTextToCoordSys(const char*, IORXString&) override { return 1; }
};

// Adds no methods to IUnknown. It has its own IID so that Thing has an interface to implement.
struct ITestThing : IUnknown {
    static constexpr IID iid = com::makeGuid("6E1C2E51-7F43-4B39-9D57-1D7C1F0A2B01");
};

// Has no behaviour of its own; KeptComObject follows its lifetime through com::liveObjects().
class Thing : public com::Object<Thing, ITestThing> {};

// A utility centre made and released around each test.
class UtilityCenter : public ::testing::Test {
protected:
    // Creation publishes the centre through utilityCenterInstance() and leaves no reference for
    // the test. The addRef() here takes the one reference, so a single release() ends the centre.
    void SetUp() override
    {
        createUtilityCenter(&log, &services, &extra);
        center = utilityCenterInstance();
        ASSERT_NE(center, nullptr);
        center->addRef();
    }
    void TearDown() override
    {
        // A test that has already released the centre leaves no instance, and a second release
        // through the stale center pointer must not happen. The global instance is therefore
        // asked, not the member.
        if (utilityCenterInstance())
            utilityCenterInstance()->release();
        EXPECT_EQ(utilityCenterInstance(), nullptr);
    }

    // The order of these members matters: session takes the address of log and services refers to
    // session, so each must be built after the one it uses and destroyed before it. TearDown()
    // ends the centre while all of them are still alive.
    HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    UnusedCoordSys extra;
    // Dangles once a test has released the centre, so it must not be used after that.
    IGeodbUtilityCenter* center = nullptr;
};

// Covers the numbers 0 to 24. The gap at 19 to 21 and the values just outside the range, 0 and 24,
// give the same keyword as kind 16.
TEST_F(UtilityCenter, KindToKeyword)
{
    struct Row {
        uint32_t kind;
        const char* keyword;
    } rows[] = {
        {1, "geodb_point"},         {2, "geodb_multipoint"},       {3, "geodb_polyline"},
        {4, "geodb_arc"},           {5, "geodb_polygon"},          {6, "geodb_ellipse"},
        {7, "geodb_annotation"},    {8, "geodb_pro_annotation"},   {9, "geodb_dimension"},
        {10, "geodb_table"},        {11, "geodb_simple_junction"}, {12, "geodb_simple_edge"},
        {13, "geodb_complex_edge"}, {14, "geodb_metadata"},        {15, "geodb_multipatch"},
        {16, "geodb_invalid"},      {17, "geodb_relationship"},    {18, "geodb_attributed_relationship"},
        {19, "geodb_invalid"},      {20, "geodb_invalid"},         {21, "geodb_invalid"},
        {22, "kg_entity"},          {23, "kg_relationship"},       {0, "geodb_invalid"},
        {24, "geodb_invalid"},
    };
    for (const Row& row : rows) {
        // Starts with other text, so a call that left the string alone for an unknown kind would
        // fail the comparison.
        ORXObsoleteStringImp keyword("previous");
        center->kindKeyword(row.kind, keyword);
        EXPECT_EQ(keyword.str(), row.keyword) << row.kind;
    }
}

// The reverse lookup is narrower than the forward one: kinds 17 and 18 have keywords, but those
// are not recognised here. Matching is exact in case and length, so capitals or a trailing space
// make a keyword unknown. The vector kinds are 1 to 6 and 10.
TEST_F(UtilityCenter, KeywordToKind)
{
    struct Row {
        const char* keyword;
        bool known;
        uint32_t kind;
        bool vector;
    } rows[] = {
        {"geodb_point", true, 1, true},
        {"geodb_simple_junction", true, 11, false},
        {"geodb_multipoint", true, 2, true},
        {"geodb_polyline", true, 3, true},
        {"geodb_arc", true, 4, true},
        {"geodb_simple_edge", true, 12, false},
        {"geodb_complex_edge", true, 13, false},
        {"geodb_polygon", true, 5, true},
        {"geodb_ellipse", true, 6, true},
        {"geodb_annotation", true, 7, false},
        {"geodb_pro_annotation", true, 8, false},
        {"geodb_dimension", true, 9, false},
        {"geodb_table", true, 10, true},
        {"geodb_metadata", true, 14, false},
        {"geodb_multipatch", true, 15, false},
        {"kg_entity", true, 22, false},
        {"kg_relationship", true, 23, false},
        {"geodb_relationship", false, 16, false},
        {"geodb_attributed_relationship", false, 16, false},
        {"geodb_invalid", false, 16, false},
        {"GEODB_POINT", false, 16, false},
        {"geodb_line", false, 16, false},
        {"geodb_raster", false, 16, false},
        {"geodb_point ", false, 16, false},
        {"", false, 16, false},
    };
    for (const Row& row : rows) {
        // 99 is no row's expected kind, so an unknown keyword passes only if the failed lookup
        // itself writes 16.
        uint32_t kind = 99;
        EXPECT_EQ(center->kindFromKeyword(ORXObsoleteStringImp(row.keyword), kind), row.known) << row.keyword;
        EXPECT_EQ(kind, row.kind) << row.keyword;
        EXPECT_EQ(center->isVectorKind(ORXObsoleteStringImp(row.keyword)), row.vector) << row.keyword;
    }
    // A keyword with a NUL inside is not the keyword before it.
    uint32_t kind = 0;
    // The length must be given: 11 characters of keyword, the NUL and the x make 13. Built from
    // the literal alone, the string would end at the NUL and equal the valid keyword.
    ORXObsoleteStringImp embedded(std::string("geodb_point\0x", 13));
    EXPECT_FALSE(center->kindFromKeyword(embedded, kind));
}

TEST_F(UtilityCenter, SessionComesFromServiceFiveOnce)
{
    EXPECT_EQ(center->getPluginServices(), &services);
    EXPECT_EQ(center->getExtraArg(), &extra);
    IORXSession* first = nullptr;
    EXPECT_EQ(getUtilityService(&log, first), 0u);
    EXPECT_EQ(first, &session);
    IORXSession* second = nullptr;
    EXPECT_EQ(getUtilityService(&log, second), 0u);
    EXPECT_EQ(second, first);
    // Two requests leave one session outstanding, so the second was answered from the session the
    // centre already holds.
    EXPECT_EQ(services.sessionService().outstanding(), 1);
    center->release();  // the last reference gives the session back
    EXPECT_EQ(services.sessionService().outstanding(), 0);
    EXPECT_TRUE(log.records().empty());
}

TEST_F(UtilityCenter, SessionThatCannotBeMadeIsAskedForAgain)
{
    // The fault lasts for two calls, so the first two requests fail and the third reaches the real
    // service. This shows that a failure is not remembered.
    com::faults().arm("IORXSessionService::create", E_FAIL, {}, 2);
    HostLogFile caller;
    // Starts non-null, so the null check below proves that the failed call clears the output.
    IORXSession* session = reinterpret_cast<IORXSession*>(1);
    EXPECT_EQ(getUtilityService(&caller, session), 901800u);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(getUtilityService(&caller, session), 901800u);
    EXPECT_EQ(log.count(901800), 2u);  // number only, on the centre's log file
    EXPECT_TRUE(logged(caller, 901800, kORXError, {}));
    EXPECT_EQ(caller.count(901800), 2u);  // eight empty parameters, on the caller's
    EXPECT_EQ(caller.lastMessage(901800)->params.size(), 8u);
    EXPECT_EQ(getUtilityService(&caller, session), 0u);  // the fault is spent
    EXPECT_NE(session, nullptr);
}

TEST_F(UtilityCenter, SessionGivenBackAtTheEnd)
{
    IORXSession* session = nullptr;
    EXPECT_EQ(getUtilityService(&log, session), 0u);
    // Armed only after the session has been obtained, because it is given back during the last
    // release. The failure is logged, and the centre must still go away, as TearDown() checks.
    com::faults().arm("IORXSessionService::giveBack", E_FAIL);
    center->release();
    EXPECT_TRUE(orxhost::test::loggedNumber(log, 901801, kORXError));
}

// Does without the fixture because the centre must be created with no services. Separate log files
// show which message goes where: 901669 to the centre's and 901800 to the caller's, once for each
// request.
TEST(UtilityCenterAlone, WithoutServiceFive)
{
    HostLogFile centerLog, caller;
    createUtilityCenter(&centerLog, nullptr, nullptr);
    IGeodbUtilityCenter* center = utilityCenterInstance();
    center->addRef();
    IORXSession* session = nullptr;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(getUtilityService(&caller, session), 901800u);
    EXPECT_EQ(centerLog.count(901669), 2u);
    EXPECT_EQ(caller.count(901800), 2u);
    center->release();
    EXPECT_EQ(utilityCenterInstance(), nullptr);

    // No centre at all: no session, the same message.
    EXPECT_EQ(getUtilityService(&caller, session), 901800u);
}

TEST_F(UtilityCenter, KeptComObject)
{
    com::Ptr<IUnknown> none;
    center->getComObject(none);
    EXPECT_EQ(none, nullptr);
    {
        com::Ptr<IUnknown> thing(com::make<Thing>());
        center->setComObject(thing);
        center->setComObject(thing);  // the same object again keeps one reference
        com::Ptr<IUnknown> out;
        center->getComObject(out);
        EXPECT_EQ(out, thing);
    }
    EXPECT_EQ(com::liveObjects(), 1);  // the centre's reference
    // One release must be enough to free the object. Had the second setComObject() added a
    // reference, the object would still be alive after this and the count would stay at 1.
    center->releaseComObject();
    EXPECT_EQ(com::liveObjects(), 0);
}

TEST_F(UtilityCenter, MeasureContextIsMadeOnce)
{
    HDC first = center->createMeasureContext();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(center->createMeasureContext(), first);
    EXPECT_EQ(win::liveGdiObjects(), 2);  // the context and its bitmap
    center->release();
    EXPECT_EQ(win::liveGdiObjects(), 0);
}

TEST_F(UtilityCenter, MeasureContextFailuresLeaveNothingBehind)
{
    // The later the failing step, the more there is to undo: when SelectObject fails, the context
    // and the bitmap both exist already and must both be freed.
    for (const char* call : {"CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject"}) {
        com::faults().arm(call, E_FAIL);
        EXPECT_EQ(center->createMeasureContext(), nullptr) << call;
        EXPECT_EQ(win::liveGdiObjects(), 0) << call;
    }
    // A failed attempt is not cached, so the next call builds the context afresh.
    EXPECT_NE(center->createMeasureContext(), nullptr);
}

TEST(UtilityCenterLife, SharedByReadersAndWriters)
{
    HostLogFile first, second, third;
    orxhost::HostSession session(&first);
    orxhost::HostPluginServices services(session);
    ORX_initialize(&services);
    ORXObsoleteStringArrayImp params;

    IORXReader* a = nullptr;
    ORX_createReader(&first, nullptr, nullptr, &a, "GEODATABASE_FILE", "A");
    a->open("a.gdb", params);
    IORXWriter* b = nullptr;
    ORX_createWriter(&second, nullptr, nullptr, &b, "GEODATABASE_FILE", "B");
    b->open("b.gdb");
    // The cast reaches logFile(), which is asked of the concrete class here.
    auto* center = static_cast<GeodbUtilityCenter*>(utilityCenterInstance());
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->logFile(), &first);  // the first creator's
    // One reference belongs to the reader and one to the writer, so destroying the reader leaves
    // the centre in place and destroying the writer ends it.
    EXPECT_EQ(utilityCenterReferenceCount(), 2);
    ORX_destroyReader(a);
    EXPECT_EQ(utilityCenterInstance(), center);
    ORX_destroyWriter(b);
    EXPECT_EQ(utilityCenterInstance(), nullptr);
    EXPECT_EQ(services.sessionService().outstanding(), 0);

    IORXReader* c = nullptr;
    ORX_createReader(&third, nullptr, nullptr, &c, "GEODATABASE_FILE", "C");
    c->open("c.gdb", params);
    // The earlier centre ended with its last user, so this is a new one that takes the log file of
    // its own first creator and keeps nothing of the old one.
    EXPECT_EQ(static_cast<GeodbUtilityCenter*>(utilityCenterInstance())->logFile(), &third);
    ORX_destroyReader(c);
    EXPECT_EQ(utilityCenterInstance(), nullptr);
    // The services are local to this test, so the plugin must drop its pointer to them before they
    // are destroyed.
    ORX_initialize(nullptr);
}

}  // namespace
