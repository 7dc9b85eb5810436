// Errors and objects crossing into and out of a library built with hidden
// visibility, as the plug-in is.
#include "hidden/client.h"
#include "testobjects.h"

#include <gtest/gtest.h>

TEST(Boundary, ComErrorThrownInsideIsCaughtOutside)
{
    try {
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
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(hiddenclient::makeBstr(u"four", length), E_OUTOFMEMORY);
}

TEST(Boundary, QueryFailureThrownThroughTheLibrary)
{
    comtest::ISolidPtr cube = com::make<comtest::Cube>();
    const IID probe = com::makeGuid("0B0C0D0E-0000-4000-8000-00000000AA01");
    EXPECT_FALSE(hiddenclient::query(cube, probe));
    EXPECT_TRUE(hiddenclient::query(cube, IID_IUnknown));
    com::faults().arm(com::queryFaultName(probe), E_UNEXPECTED);
    EXPECT_THROW(hiddenclient::query(cube, probe), com::ComError);
}
