// Fault injection (once, N times, always) and the call journal.
#include "testobjects.h"
#include "livecheck.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace comtest;

namespace {

// Calls get_Area n times and returns the results.
std::vector<HRESULT> areaCalls(IShape* shape, int n)
{
    std::vector<HRESULT> results;
    // One variable takes the area of each call and is never looked at: the tests compare only the
    // sequence of HRESULTs.
    double area = 0;
    for (int i = 0; i < n; ++i)
        results.push_back(shape->get_Area(&area));
    return results;
}

}  // namespace

TEST(Faults, OnceNTimesAndAlways)
{
    // The same cube serves all the rows, so a row must not leave anything armed for the next one.
    ISolidPtr cube = com::make<Cube>();
    struct Case {
        int times;
        std::vector<HRESULT> expected;
    } cases[] = {
        {1, {E_FAIL, S_OK, S_OK, S_OK}},
        {3, {E_FAIL, E_FAIL, E_FAIL, S_OK}},
        {com::kAlways, {E_FAIL, E_FAIL, E_FAIL, E_FAIL}},
        {0, {S_OK, S_OK, S_OK, S_OK}},
    };
    for (const auto& c : cases) {
        // The empty third argument arms the fault without error text. With times 3 the first three
        // of the four calls below use up the shots and the fourth reaches the real method, giving
        // E_FAIL three times and then S_OK.
        com::faults().arm("IShape::get_Area", E_FAIL, {}, c.times);
        EXPECT_EQ(areaCalls(cube, 4), c.expected) << "times " << c.times;
        // A fault armed with kAlways does not run out by itself, so it is removed here before the
        // row with 0 expects four successes.
        com::faults().reset();
    }
}

TEST(Faults, ArmedTextBecomesTheThreadsErrorInfo)
{
    ISolidPtr cube = com::make<Cube>();
    com::faults().arm("ISolid::get_Volume", static_cast<HRESULT>(0x80040351u), u"The table is locked.");
    double volume = 0;
    EXPECT_EQ(cube->get_Volume(&volume), static_cast<HRESULT>(0x80040351u));
    IErrorInfo* raw = nullptr;
    // GetErrorInfo hands its reference to the caller and empties the thread's slot, so it can be
    // read only once for each error.
    ASSERT_EQ(GetErrorInfo(0, &raw), S_OK);
    com::Ptr<IErrorInfo> info;
    // Attach takes over that reference without adding one, so the smart pointer does the only
    // release.
    info.Attach(raw);
    com::Bstr text;
    info->GetDescription(text.out());
    EXPECT_EQ(text.str(), u"The table is locked.");

    // A fault without text leaves no stale error info behind.
    com::setErrorText(E_FAIL, u"stale");
    com::faults().arm("ISolid::get_Volume", E_FAIL);
    EXPECT_EQ(cube->get_Volume(&volume), E_FAIL);
    // S_FALSE means that the slot is empty: the fault removed the text set just before, which
    // would otherwise be taken for its own.
    EXPECT_EQ(GetErrorInfo(0, &raw), S_FALSE);

    // A success code can be armed too: the method returns it untouched.
    com::faults().arm("ISolid::get_Volume", S_FALSE);
    // The value -1 is no volume of a cube, so finding it afterwards shows that the armed result
    // replaced the method's own work.
    volume = -1;
    EXPECT_EQ(cube->get_Volume(&volume), S_FALSE);
    EXPECT_EQ(volume, -1);
}

TEST(Faults, ArmedRecords)
{
    ISolidPtr cube = com::make<Cube>();
    com::faults().armWithRecords("INamed::get_Name", E_FAIL, u"outer", {u"record one"});
    INamedPtr named(cube);
    com::Bstr name;
    EXPECT_EQ(named->get_Name(name.out()), E_FAIL);
    IErrorInfo* raw = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &raw), S_OK);
    com::Ptr<IErrorInfo> info;
    info.Attach(raw);
    // This constructor queries the error object for IErrorRecords and leaves the pointer null if
    // the interface is missing, hence the check before it is used.
    com::Ptr<IErrorRecords> records(info);
    ASSERT_TRUE(records);
    IErrorInfo* first = nullptr;
    ASSERT_EQ(records->GetErrorInfo(0, 0, &first), S_OK);
    com::Bstr text;
    first->GetDescription(text.out());
    // The record came as a raw pointer with its own reference, which has to be dropped by hand.
    // The description is already in text by then.
    first->Release();
    EXPECT_EQ(text.str(), u"record one");
}

TEST(Faults, DisarmResetAndFiredCounts)
{
    ISolidPtr cube = com::make<Cube>();
    // Two of the five shots are used below, so the fault is still live when disarm removes it.
    com::faults().arm("IShape::get_Area", E_FAIL, {}, 5);
    EXPECT_TRUE(com::faults().armed("IShape::get_Area"));
    areaCalls(cube, 2);
    EXPECT_EQ(com::faults().fired("IShape::get_Area"), 2);
    com::faults().disarm("IShape::get_Area");
    EXPECT_FALSE(com::faults().armed("IShape::get_Area"));
    EXPECT_EQ(areaCalls(cube, 1), std::vector<HRESULT>{S_OK});
    com::faults().arm("IShape::get_Area", E_FAIL, {}, 1);
    areaCalls(cube, 2);
    EXPECT_FALSE(com::faults().armed("IShape::get_Area"));  // spent
    // The count is 1 and not 3: the two shots fired under the earlier arming do not carry over to
    // the new one.
    EXPECT_EQ(com::faults().fired("IShape::get_Area"), 1);
    com::faults().arm("IShape::get_Area", E_FAIL, {}, com::kAlways);
    com::faults().reset();
    EXPECT_EQ(areaCalls(cube, 1), std::vector<HRESULT>{S_OK});
    EXPECT_EQ(com::faults().fired("IShape::get_Area"), 0);
}

TEST(Faults, AFaultArmedAfterSomeCallsLetsThemThroughFirst)
{
    ISolidPtr cube = com::make<Cube>();
    // The 2 is the number of calls let through and the final 1 the number of shots. Calls one and
    // two succeed, the third fails, and the fourth succeeds because the shot is spent.
    com::faults().armAfter("IShape::get_Area", 2, E_FAIL, u"third", 1);
    EXPECT_EQ(areaCalls(cube, 4), (std::vector<HRESULT>{S_OK, S_OK, E_FAIL, S_OK}));
    EXPECT_EQ(com::faults().fired("IShape::get_Area"), 1);
    com::faults().reset();
}

TEST(Faults, JournalRecordsCallsInOrder)
{
    ISolidPtr cube = com::make<Cube>();
    // Clearing after the cube exists keeps whatever its creation recorded out of the exact list
    // compared below.
    com::journal().clear();
    double v;
    cube->get_Volume(&v);
    cube->get_Area(&v);
    cube->get_Volume(&v);
    com::faults().arm("IShape::get_Area", E_FAIL);
    cube->get_Area(&v);  // failed calls are journalled too
    EXPECT_EQ(com::journal().calls(), (std::vector<std::string>{"ISolid::get_Volume", "IShape::get_Area",
                                                                "ISolid::get_Volume", "IShape::get_Area"}));
    EXPECT_EQ(com::journal().count("ISolid::get_Volume"), 2u);
    EXPECT_FALSE(com::journal().contains("INamed::get_Name"));
    com::journal().clear();
    EXPECT_TRUE(com::journal().calls().empty());

    // Turned off, calls are not recorded but faults still fire.
    com::journal().enable(false);
    com::faults().arm("IShape::get_Area", E_FAIL);
    EXPECT_EQ(cube->get_Area(&v), E_FAIL);
    EXPECT_TRUE(com::journal().calls().empty());
    // The journal is shared by the tests of the process, so it has to be turned on again. The
    // count of 1 below also shows that the call made while it was off was not added later.
    com::journal().enable(true);
    cube->get_Area(&v);
    EXPECT_EQ(com::journal().count("IShape::get_Area"), 1u);
}

TEST(Faults, ConcurrentCallsTakeEachShotOnce)
{
    ISolidPtr cube = com::make<Cube>();
    // Eight threads with 50 calls each make 400 calls for 100 shots. Exactly 100 failures come out
    // only if no shot is lost or taken by two threads.
    com::faults().arm("IShape::get_Area", E_FAIL, u"busy", 100);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The threads share a plain pointer and leave the reference count alone. The cube outlives
    // them because they are joined before it goes out of scope.
    IShape* shape = cube;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (HRESULT hr : areaCalls(shape, 50))
                if (FAILED(hr))
                    ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 100);
    // Nothing clears the journal in this test, so the exact number relies on it holding no
    // get_Area entries at the start.
    EXPECT_EQ(com::journal().count("IShape::get_Area"), 400u);
}

TEST(LiveCheck, FailsATestThatLeavesObjectsAlive)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The check is called by hand as if the test had ended, which lets one test go through several
    // endings.
    geodb::test::LiveObjectCheck check;
    long widgets = 2;
    // The counter reads widgets by reference, so it must be unregistered before that variable goes
    // out of scope.
    com::liveCounters().registerCounter("test widgets", [&] { return widgets; });
    // The macro expects exactly one failure with this text, so only one kind of leftover may exist
    // at a time. That is why widgets goes back to 0 before the cube is leaked.
    EXPECT_NONFATAL_FAILURE(check.OnTestEnd(*info), "\"test widgets\" is 2");
    widgets = 0;
    ISolidPtr leaked = com::make<Cube>();
    EXPECT_NONFATAL_FAILURE(check.OnTestEnd(*info), "\"COM objects\" is 1");
    leaked = nullptr;
    com::liveCounters().unregisterCounter("test widgets");

    // It also clears the faults, the journal and the thread's error info.
    com::faults().arm("X::Y", E_FAIL);
    com::journal().record("X::Y");
    com::setErrorText(E_FAIL, u"left over");
    // This call is not wrapped: with the cube released and the counter gone, any failure it
    // reports would fail this test.
    check.OnTestEnd(*info);
    EXPECT_FALSE(com::faults().armed("X::Y"));
    EXPECT_TRUE(com::journal().calls().empty());
    EXPECT_TRUE(com::peekErrorDescription().empty());
}
