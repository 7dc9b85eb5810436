// Reference counting, QueryInterface and the smart pointer's throw rules.
#include "testobjects.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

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

namespace {

// Interfaces enough to fill a class's identifier table: their identifiers
// differ in the first word only, as those of one family do.
template <uint32_t N>
struct IWide : IUnknown {
    static constexpr IID iid{
        0x7E2A0000u + N, 0x2F0B, 0x4C8E, {0x9E, 0x4B, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x00}};
};

// Reached both as a declared base and as a listed interface.
struct IWideRoot : IUnknown {
    static constexpr IID iid = com::makeGuid("7E2A1000-2F0B-4C8E-9E4B-1A2B3C4D5E00");
};
struct IWideLeaf : IWideRoot {
    static constexpr IID iid = com::makeGuid("7E2A1001-2F0B-4C8E-9E4B-1A2B3C4D5E00");
    using bases = com::Bases<IWideRoot>;
};

class Wide : public com::Object<Wide, IWideLeaf, IWide<0>, IWide<1>, IWide<2>, IWide<3>, IWide<4>, IWide<5>,
                                IWide<6>, IWide<7>, IWide<8>, IWide<9>, IWide<10>, IWide<11>, IWide<12>,
                                IWide<13>, IWide<14>, IWide<15>, IWide<16>, IWide<17>, IWide<18>, IWide<19>,
                                ISupportErrorInfo> {};

template <class I>
void* expectedAt(Wide* wide)
{
    return static_cast<I*>(wide);
}

template <uint32_t... N>
std::vector<std::pair<IID, void*>> wideCases(Wide* wide, std::integer_sequence<uint32_t, N...>)
{
    return {{IWide<N>::iid, expectedAt<IWide<N>>(wide)}...};
}

}  // namespace

TEST(Object, EveryInterfaceOfAWideClassIsFoundAtItsOwnPlace)
{
    com::Ptr<IWideLeaf> leaf = com::make<Wide>();
    Wide* wide = static_cast<Wide*>(leaf.GetInterfacePtr());
    auto cases = wideCases(wide, std::make_integer_sequence<uint32_t, 20>{});
    cases.push_back({IUnknown::iid, static_cast<IUnknown*>(static_cast<IWideLeaf*>(wide))});
    cases.push_back({IWideLeaf::iid, static_cast<IWideLeaf*>(wide)});
    cases.push_back({IWideRoot::iid, static_cast<IWideRoot*>(static_cast<IWideLeaf*>(wide))});
    cases.push_back({ISupportErrorInfo::iid, static_cast<ISupportErrorInfo*>(wide)});
    for (const auto& [iid, at] : cases) {
        void* out = nullptr;
        ASSERT_EQ(leaf->QueryInterface(iid, &out), S_OK) << com::formatGuid(iid);
        EXPECT_EQ(out, at) << com::formatGuid(iid);
        static_cast<IUnknown*>(out)->Release();
        EXPECT_EQ(wide->InterfaceSupportsErrorInfo(iid), S_OK) << com::formatGuid(iid);
    }
    EXPECT_EQ(wide->refCount(), 1u);

    // Identifiers sharing one of the two words with a listed one, and none.
    IID sameFirstWord = IWide<3>::iid;
    sameFirstWord.Data4[7] = 0x01;
    IID sameSecondWord = IWide<3>::iid;
    sameSecondWord.Data3 = 0x4C8F;
    const IID missing[] = {sameFirstWord, sameSecondWord, IWide<20>::iid, IUnused::iid, GUID_NULL};
    for (const IID& iid : missing) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(leaf->QueryInterface(iid, &out), E_NOINTERFACE) << com::formatGuid(iid);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(wide->InterfaceSupportsErrorInfo(iid), S_FALSE) << com::formatGuid(iid);
    }
}

TEST(Object, ReferencesTakenAndDroppedOnManyThreadsLeaveTheCountExact)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    const long before = com::liveObjects();
    std::vector<std::thread> threads;
    {
        ISolidPtr shared = com::make<Cube>();
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([solid = shared.GetInterfacePtr()] {
                for (int i = 0; i < kRounds; ++i) {
                    // A shared object and objects of the thread's own.
                    IShapePtr shape(solid);
                    ISolidPtr own = com::make<Cube>();
                    INamedPtr named(own);
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(static_cast<Cube*>(shared.GetInterfacePtr())->refCount(), 1u);
        EXPECT_EQ(com::liveObjects(), before + 1);
    }
    EXPECT_EQ(com::liveObjects(), before);
}

namespace {

// A class whose released objects are handed out again: reuseAsNew gives a
// kept object the state of a new one.
class Reused final : public com::Object<Reused, IShape> {
public:
    HRESULT get_Area(double* area) override
    {
        *area = area_;
        return S_OK;
    }
    void setArea(double area) { area_ = area; }
    void reuseAsNew() noexcept { area_ = 0.0; }

private:
    double area_ = 0.0;
};

constexpr CLSID CLSID_Reused = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E20");

IShape* createReused()
{
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Reused, nullptr, CLSCTX_ALL, IShape::iid, &out), S_OK);
    return static_cast<IShape*>(out);
}

}  // namespace

// A kept object counts as released, comes back as new, and what is beyond
// the number kept is deleted; the journal on (a query made at creation)
// and off take the same objects.
TEST(Object, ReleasedObjectsOfAReusingClassComeBackAsNewOnes)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    com::registerClassOf<Reused>(CLSID_Reused);
    const long before = com::liveObjects();
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "journal on" : "journal off");
        com::journal().enable(journal);
        std::vector<IShape*> shapes;
        for (std::size_t i = 0; i < com::detail::KeptObjects::kMaxObjects + 8; ++i) {
            shapes.push_back(createReused());
            ASSERT_NE(shapes.back(), nullptr);
            static_cast<Reused*>(shapes.back())->setArea(1.0 + static_cast<double>(i));
        }
        EXPECT_EQ(com::liveObjects(), before + static_cast<long>(shapes.size()));
        // The first released fill the store; the rest are deleted.
        IShape* lastKept = shapes[com::detail::KeptObjects::kMaxObjects - 1];
        for (IShape* shape : shapes)
            EXPECT_EQ(shape->Release(), 0u);
        EXPECT_EQ(com::liveObjects(), before);
        IShape* again = createReused();
        ASSERT_NE(again, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(again, lastKept) << "the object kept last comes first";
#else
        (void)lastKept;  // the sanitizer's build keeps no objects
#endif
        double area = -1.0;
        EXPECT_EQ(again->get_Area(&area), S_OK);
        EXPECT_EQ(area, 0.0);
        EXPECT_EQ(com::liveObjects(), before + 1);
        EXPECT_EQ(again->AddRef(), 2u);
        EXPECT_EQ(again->Release(), 1u);
        EXPECT_EQ(again->Release(), 0u);
    }
    com::journal().enable(true);
    com::unregisterClass(CLSID_Reused);
    CoUninitialize();
}

// A kept object handed out for IUnknown or for its class's first interface
// is the object itself through both, whichever was asked for first.
TEST(Object, AKeptObjectAskedForIUnknownOrItsFirstInterfaceIsTheObjectAsEvery)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    com::registerClassOf<Reused>(CLSID_Reused);
    for (const IID& asked : {IUnknown::iid, IShape::iid, IUnknown::iid}) {
        SCOPED_TRACE(com::formatGuid(asked));
        void* out = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_Reused, nullptr, CLSCTX_ALL, asked, &out), S_OK);
        IUnknown* made = static_cast<IUnknown*>(out);
        void* unknown = nullptr;
        void* shape = nullptr;
        ASSERT_EQ(made->QueryInterface(IUnknown::iid, &unknown), S_OK);
        ASSERT_EQ(made->QueryInterface(IShape::iid, &shape), S_OK);
        Reused* object = static_cast<Reused*>(static_cast<IShape*>(shape));
        EXPECT_EQ(unknown, static_cast<IUnknown*>(static_cast<IShape*>(object)));
        EXPECT_EQ(out, asked == IUnknown::iid ? unknown : shape);
        EXPECT_EQ(object->refCount(), 3u);
        static_cast<IUnknown*>(unknown)->Release();
        static_cast<IUnknown*>(shape)->Release();
        EXPECT_EQ(made->Release(), 0u);
    }
    com::unregisterClass(CLSID_Reused);
    CoUninitialize();
}

namespace {

// A reusing class that holds a reference to another object and says when
// letting go of it needs no call: such an object is kept without the
// general path, one that holds a reference takes it.
class Holding final : public com::Object<Holding, IShape> {
public:
    HRESULT get_Area(double* area) override
    {
        *area = held_ ? -1.0 : area_;
        return S_OK;
    }
    void setArea(double area) { area_ = area; }
    void hold(IShape* shape) { held_ = shape; }
    bool releasesWithoutCall() const noexcept { return !held_; }
    void releaseReferences() noexcept
    {
        if (IShape* shape = held_.GetInterfacePtr())
            shape->Release();
        held_.GetInterfacePtr() = nullptr;
    }
    void reuseAsNew() noexcept { area_ = 0.0; }

private:
    double area_ = 0.0;
    com::Ptr<IShape> held_;
};

constexpr CLSID CLSID_Holding = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E21");

}  // namespace

// Released objects that hold nothing and objects that hold a reference,
// more of them than are kept: every one is kept or deleted, what they held
// is let go of, and those handed out again are new.
TEST(Object, ReleasedObjectsHoldingAReferenceOrNoneAreKeptOrDeletedWhole)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    com::registerClassOf<Holding>(CLSID_Holding);
    com::registerClassOf<Reused>(CLSID_Reused);
    const long before = com::liveObjects();
    struct Case {
        const char* name;
        std::size_t holdingEvery;  // 0: none holds a reference
    } cases[] = {{"none holding", 0}, {"every other holding", 2}, {"all holding", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IShape*> shapes;
        for (std::size_t i = 0; i < com::detail::KeptObjects::kMaxObjects + 8; ++i) {
            void* out = nullptr;
            ASSERT_EQ(CoCreateInstance(CLSID_Holding, nullptr, CLSCTX_ALL, IShape::iid, &out), S_OK);
            auto* made = static_cast<Holding*>(static_cast<IShape*>(out));
            made->setArea(1.0 + static_cast<double>(i));
            if (c.holdingEvery != 0 && i % c.holdingEvery == 0) {
                IShape* held = createReused();
                ASSERT_NE(held, nullptr);
                made->hold(held);
                held->Release();  // the holder keeps the one reference
            }
            shapes.push_back(made);
        }
        for (IShape* shape : shapes)
            EXPECT_EQ(shape->Release(), 0u);
        EXPECT_EQ(com::liveObjects(), before);
        void* out = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_Holding, nullptr, CLSCTX_ALL, IShape::iid, &out), S_OK);
        auto* again = static_cast<IShape*>(out);
        double area = -2.0;
        EXPECT_EQ(again->get_Area(&area), S_OK);
        EXPECT_EQ(area, 0.0);
        EXPECT_EQ(again->Release(), 0u);
        EXPECT_EQ(com::liveObjects(), before);
    }
    com::unregisterClass(CLSID_Holding);
    com::unregisterClass(CLSID_Reused);
    CoUninitialize();
}
