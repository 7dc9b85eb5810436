// Reference counting, QueryInterface and the smart pointer's throw rules.
#include "testobjects.h"

#include <gtest/gtest.h>

using namespace comtest;

TEST(Object, QueryInterfaceAnswersListedInterfacesAndDeclaredBases)
{
    ISolidPtr solid = com::make<Cube>(2.0);
    ASSERT_TRUE(solid);
    struct Case {
        IID iid;
        bool found;
    } cases[] = {{IUnknown::iid, true},   {IShape::iid, true},   {ISolid::iid, true},
                 {INamed::iid, true},     {IUnused::iid, false}, {ISupportErrorInfo::iid, true},
                 {IErrorInfo::iid, false}};
    for (const auto& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        HRESULT hr = solid->QueryInterface(c.iid, &out);
        EXPECT_EQ(hr, c.found ? S_OK : E_NOINTERFACE) << com::formatGuid(c.iid);
        EXPECT_EQ(out != nullptr, c.found);
        if (out)
            static_cast<IUnknown*>(out)->Release();
    }
    EXPECT_EQ(solid->QueryInterface(IShape::iid, nullptr), E_POINTER);
}

TEST(Object, IUnknownIdentityIsTheSameThroughEveryInterface)
{
    ISolidPtr solid = com::make<Cube>();
    INamedPtr named(solid);
    IUnknownPtr a(solid), b(named);
    EXPECT_EQ(a.GetInterfacePtr(), b.GetInterfacePtr());
}

TEST(Object, LastReleaseDeletesAndLiveCountFollows)
{
    long before = com::liveObjects();
    {
        ISolidPtr solid = com::make<Cube>();
        EXPECT_EQ(com::liveObjects(), before + 1);
        ISolid* raw = solid;
        EXPECT_EQ(raw->AddRef(), 2u);
        EXPECT_EQ(raw->Release(), 1u);
        IShapePtr shape(solid);
        INamedPtr named(shape);
        EXPECT_TRUE(named);
    }
    EXPECT_EQ(com::liveObjects(), before);
}

TEST(Object, InterfaceSupportsErrorInfoForImplementedInterfaces)
{
    com::Ptr<ISupportErrorInfo> support = com::make<Cube>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(ISolid::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IShape::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IUnused::iid), S_FALSE);
}

TEST(Ptr, NullUseThrowsEPointer)
{
    ISolidPtr none;
    try {
        double v;
        none->get_Volume(&v);
        FAIL() << "no exception";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
    EXPECT_THROW(*none, com::ComError);
    EXPECT_FALSE(none);
    none.Release();  // no-op on null
}

TEST(Ptr, MissingInterfaceLeavesNullOtherFailuresThrow)
{
    ISolidPtr solid = com::make<Cube>();
    IUnusedPtr unused(solid);
    EXPECT_FALSE(unused);

    com::faults().arm(com::queryFaultName(IUnused::iid), E_OUTOFMEMORY, u"no room", 1);
    try {
        IUnusedPtr failing(solid);
        FAIL() << "no exception";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.Error(), E_OUTOFMEMORY);
        EXPECT_EQ(e.Description(), u"no room");
    }
    // Armed once: the next query is answered normally again.
    IUnusedPtr again(solid);
    EXPECT_FALSE(again);
}

TEST(Ptr, AttachDetachAndOutParameter)
{
    ISolidPtr solid = com::make<Cube>(3.0);
    IShape* raw = nullptr;
    ASSERT_EQ(solid->QueryInterface(IShape::iid, reinterpret_cast<void**>(&raw)), S_OK);
    IShapePtr shape;
    shape.Attach(raw);  // takes over the reference from QueryInterface
    double area = 0;
    EXPECT_EQ(shape->get_Area(&area), S_OK);
    EXPECT_DOUBLE_EQ(area, 54.0);

    IShape* detached = shape.Detach();
    EXPECT_FALSE(shape);
    detached->Release();

    INamedPtr named;
    ASSERT_EQ(solid.QueryInterface(INamed::iid, &named), S_OK);
    EXPECT_TRUE(named);
    // operator& releases what was held before handing out the slot.
    ASSERT_EQ(solid->QueryInterface(INamed::iid, reinterpret_cast<void**>(&named)), S_OK);
    EXPECT_TRUE(named);
}

TEST(Ptr, CheckThrowsWithTheThreadsErrorText)
{
    com::setErrorText(E_FAIL, u"table is locked", ISolid::iid);
    try {
        com::check(E_FAIL);
        FAIL() << "no exception";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        EXPECT_EQ(e.Description(), u"table is locked");
    }
    // The error took the thread's error info.
    IErrorInfo* left = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
    EXPECT_EQ(com::check(S_FALSE), S_FALSE);
}
