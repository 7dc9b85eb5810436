// The class registry file: a class of a library the program does not link is
// created once the registry loads that library.
#include "testobjects.h"

#include "testsupport.h"

#include <fstream>

using namespace comtest;

namespace {

// Registered by the server library when it loads (tests/platform/com/server).
constexpr CLSID CLSID_RegisteredCube = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E20");
constexpr CLSID CLSID_MissingServer = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E21");

class ClassRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string file = dir_.file("classes.reg");
        std::ofstream(file) << "# a comment line and a malformed one are passed over\nnot-a-guid x\n"
                            << com::formatGuid(CLSID_RegisteredCube) << ' ' << COM_TEST_SERVER << '\n'
                            << com::formatGuid(CLSID_MissingServer) << " no-such-library.so\n";
        com::useClassRegistryFile(file);
    }
    void TearDown() override { com::useClassRegistryFile({}); }

    static HRESULT create(REFCLSID clsid)
    {
        ISolidPtr solid;
        return solid.CreateInstance(clsid);
    }

private:
    testsupport::TempDir dir_{"classes"};
};

}  // namespace

TEST_F(ClassRegistry, LoadsTheLibraryOfAClassOnItsFirstCreation)
{
    EXPECT_FALSE(com::isClassRegistered(CLSID_RegisteredCube));
    EXPECT_EQ(create(CLSID_RegisteredCube), S_OK);
    EXPECT_TRUE(com::isClassRegistered(CLSID_RegisteredCube));
    EXPECT_EQ(create(CLSID_RegisteredCube), S_OK);
}

TEST_F(ClassRegistry, ClassesWithoutALoadableLibraryAreNotRegistered)
{
    EXPECT_EQ(create(CLSID_MissingServer), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(create(com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E22")), REGDB_E_CLASSNOTREG);
}
