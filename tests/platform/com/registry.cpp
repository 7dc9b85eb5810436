// Finding classes to create: many classes, replaced and removed ones, and
// creations while other threads register classes.
#include "testobjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace comtest;

namespace {

// Class IDs of this test's own, numbered.
CLSID classNumber(uint32_t n)
{
    CLSID clsid = com::makeGuid("3F1D0000-6A2B-4E5C-8D7E-9F0A1B2C3D4E");
    clsid.Data1 += n;
    return clsid;
}

// A factory making cubes whose side tells which factory made them.
com::ClassFactory cubesOfSide(double side)
{
    return [side](REFIID riid, void** out) -> HRESULT {
        auto cube = com::make<Cube>(side);
        return cube->QueryInterface(riid, out);
    };
}

// The side of a new object of the class, or -1 when none is made.
double sideOfNew(REFCLSID clsid)
{
    ISolidPtr solid;
    if (FAILED(solid.CreateInstance(clsid)) || !solid)
        return -1;
    double volume = 0;
    if (FAILED(solid->get_Volume(&volume)))
        return -1;
    // Sides are small whole numbers: the cube root of the volume is exact.
    return std::round(std::cbrt(volume));
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

}  // namespace

TEST_F(Registry, CreationsGoOnWhileOtherClassesComeAndGo)
{
    constexpr uint32_t kSteady = 5000;
    constexpr uint32_t kChanging = 5001;
    com::registerClass(classNumber(kSteady), cubesOfSide(3));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> creators;
    for (int t = 0; t < 4; ++t)
        creators.emplace_back([&] {
            if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
                ++wrong;
                return;
            }
            while (!done.load()) {
                if (sideOfNew(classNumber(kSteady)) != 3)
                    ++wrong;
                const double side = sideOfNew(classNumber(kChanging));
                if (side != -1 && side != 4 && side != 5)
                    ++wrong;
            }
            CoUninitialize();
        });
    for (int round = 0; round < 2000; ++round) {
        com::registerClass(classNumber(kChanging), cubesOfSide(round % 2 ? 4 : 5));
        if (round % 3 == 0)
            com::unregisterClass(classNumber(kChanging));
        com::registerClass(classNumber(kChanging + 1 + round % 50), cubesOfSide(1));
    }
    done = true;
    for (auto& thread : creators)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    com::unregisterClass(classNumber(kSteady));
    for (uint32_t n = kChanging; n <= kChanging + 50; ++n)
        com::unregisterClass(classNumber(n));
}

TEST_F(Registry, ManyClassesAreFoundReplacedAndRemoved)
{
    // More classes than the lock-free table takes (the concurrent test above
    // runs first, on the table itself): the rest are found too.
    constexpr uint32_t kClasses = 1500;
    for (uint32_t n = 0; n < kClasses; ++n)
        com::registerClass(classNumber(n), cubesOfSide(n % 7 + 1));
    const std::vector<CLSID> listed = com::registeredClasses();
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    for (uint32_t n = 0; n < kClasses; ++n) {
        ASSERT_EQ(sideOfNew(classNumber(n)), n % 7 + 1) << n;
        EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), classNumber(n))) << n;
    }

    // Registering again replaces; removing leaves the class unknown.
    struct Case {
        uint32_t n;
        bool replace;
    } cases[] = {{0, true}, {1, false}, {kClasses / 2, true}, {kClasses - 2, false}, {kClasses - 1, true}};
    for (const Case& c : cases) {
        if (c.replace)
            com::registerClass(classNumber(c.n), cubesOfSide(10));
        else
            com::unregisterClass(classNumber(c.n));
    }
    for (const Case& c : cases) {
        EXPECT_EQ(sideOfNew(classNumber(c.n)), c.replace ? 10 : -1) << c.n;
        EXPECT_EQ(com::isClassRegistered(classNumber(c.n)), c.replace) << c.n;
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        const HRESULT hr = CoCreateInstance(classNumber(c.n), nullptr, CLSCTX_ALL, IID_IUnknown,
                                            reinterpret_cast<void**>(&object));
        EXPECT_EQ(hr, c.replace ? S_OK : REGDB_E_CLASSNOTREG) << c.n;
        if (object)
            object->Release();
    }

    for (uint32_t n = 0; n < kClasses; ++n)
        com::unregisterClass(classNumber(n));
    const std::vector<CLSID> left = com::registeredClasses();
    for (uint32_t n = 0; n < kClasses; n += 97)
        EXPECT_FALSE(std::binary_search(left.begin(), left.end(), classNumber(n))) << n;
    EXPECT_EQ(sideOfNew(classNumber(kClasses - 1)), -1);
    // A class registered again after its removal is found again.
    com::registerClass(classNumber(3), cubesOfSide(2));
    EXPECT_EQ(sideOfNew(classNumber(3)), 2);
    com::unregisterClass(classNumber(3));
}

namespace {

// Creators that make cubes of a side of their own: 2 from the checked
// creator, 3 from the one for the common path.
template <int Side>
HRESULT cubeCreator(REFIID riid, void** out)
{
    auto cube = com::make<Cube>(static_cast<double>(Side));
    return cube->QueryInterface(riid, out);
}

}  // namespace

// A class given two creators is made by the one for the common path while
// no fault is armed and the journal is off, and by the checked one
// otherwise; a class given one creator is made by it either way.
TEST_F(Registry, TheCommonPathTakesItsOwnCreatorAndWatchedCreationsTheChecked)
{
    const CLSID both = classNumber(900);
    const CLSID one = classNumber(901);
    com::registerClassCreators(both, &cubeCreator<2>, &cubeCreator<3>);
    com::registerClassCreator(one, &cubeCreator<2>);
    struct Case {
        const char* name;
        bool journal;
        bool armed;
        double bothSide;
    } cases[] = {
        {"common path", false, false, 3}, {"journal on", true, false, 2}, {"a fault armed", false, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        com::journal().enable(c.journal);
        if (c.armed)
            com::faults().arm("SomeOtherPoint", E_FAIL, u"", com::kAlways);
        for (int round = 0; round < 2; ++round) {  // the second finds the remembered class
            EXPECT_EQ(sideOfNew(both), c.bothSide);
            EXPECT_EQ(sideOfNew(one), 2);
        }
        if (c.armed)
            com::faults().disarm("SomeOtherPoint");
    }
    com::journal().enable(true);
    com::unregisterClass(both);
    com::unregisterClass(one);
}
