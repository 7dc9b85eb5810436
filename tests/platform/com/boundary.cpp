// Errors and objects crossing into and out of a library built with hidden
// visibility, as the plug-in is.
#include "hidden/client.h"
#include "testobjects.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Boundary, ComErrorThrownInsideIsCaughtOutside)
{
    try {
        // The handler matches only if both sides of the library boundary agree on the exception's
        // type. FAIL is reached when the call returns normally.
        hiddenclient::throwComError(E_ACCESSDENIED, u"no access");
        FAIL() << "no exception";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.Error(), E_ACCESSDENIED);
        EXPECT_EQ(e.Description(), u"no access");
    }
}

TEST(Boundary, AllocationErrorsCaughtInside)
{
    UINT length = 0;
    EXPECT_EQ(hiddenclient::makeBstr(u"four", length), S_OK);
    EXPECT_EQ(length, 4u);
    // The fault is armed out here and fires inside the library, so both sides share one fault
    // table. The failure comes back as a result code.
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(hiddenclient::makeBstr(u"four", length), E_OUTOFMEMORY);
}

TEST(Boundary, QueryFailureThrownThroughTheLibrary)
{
    comtest::ISolidPtr cube = com::make<comtest::Cube>();
    // An interface that Cube does not support is an ordinary false; the query throws only once the
    // armed fault turns the answer into E_UNEXPECTED.
    const IID probe = com::makeGuid("0B0C0D0E-0000-4000-8000-00000000AA01");
    EXPECT_FALSE(hiddenclient::query(cube, probe));
    EXPECT_TRUE(hiddenclient::query(cube, IID_IUnknown));
    com::faults().arm(com::queryFaultName(probe), E_UNEXPECTED);
    EXPECT_THROW(hiddenclient::query(cube, probe), com::ComError);
}

TEST(Boundary, ObjectsMadeOnOneSideAreDroppedOnTheOther)
{
    const long before = com::liveObjects();
    std::vector<IUnknown*> inside;
    std::vector<IUnknown*> outside;
    // Rounds of many objects, so that freed memory is reused on both sides.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 500; ++i) {
            inside.push_back(hiddenclient::makeCube(i));
            comtest::ISolidPtr cube = com::make<comtest::Cube>(i);
            // The temporary's reference is given up to the vector, while cube drops its own at the
            // end of the pass, leaving exactly one.
            outside.push_back(com::Ptr<IUnknown>(cube).Detach());
        }
        EXPECT_EQ(com::liveObjects(), before + 1000);
        for (std::size_t i = 0; i < inside.size(); ++i) {
            comtest::ISolidPtr solid(inside[i]);
            double volume = 0;
            ASSERT_TRUE(solid);
            EXPECT_EQ(solid->get_Volume(&volume), S_OK);
            // The edge is the index, so object 3 must report 27. Reused memory with stale contents
            // would give another volume.
            EXPECT_EQ(volume, static_cast<double>(i * i * i));
            // Released first, so that the next line drops the last reference. Objects from the
            // library die here, and those made here die in the library.
            solid = nullptr;
            inside[i]->Release();
            hiddenclient::release(outside[i]);
        }
        inside.clear();
        outside.clear();
        EXPECT_EQ(com::liveObjects(), before);
    }
}
