// Per-thread COM initialisation, the class registry and object creation.
#include "testobjects.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

using namespace comtest;

namespace {

// Runs f on a fresh thread, so that the test's own thread stays clean.
template <class F>
void onThread(F f)
{
    // Whatever f captures by reference outlives the new thread, because the caller stays blocked
    // until the join. An ASSERT that fails inside f leaves f alone; the test body then carries on
    // after onThread.
    std::thread t(f);
    t.join();
}

// Scope guard for the Cube class. Tests declare it before they start a thread, so the class stays
// registered for the thread's whole run and is removed even when the test returns early.
struct Registration {
    Registration() { com::registerClassOf<Cube>(CLSID_Cube); }
    ~Registration() { com::unregisterClass(CLSID_Cube); }
};

// A class whose construction runs out of memory.
class Unmakeable : public com::Object<Unmakeable, IShape> {
public:
    // The base is already constructed when this throws, so the tests can also check that a
    // half-made object does not stay in the live count.
    Unmakeable() { throw std::bad_alloc(); }
    // Needed to make the class concrete; it cannot run, as no construction completes.
    HRESULT get_Area(double*) override { return E_NOTIMPL; }
};

constexpr CLSID CLSID_Unmakeable = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5E11");

// Fixes everything but the interface, so callers vary just the IID and see the result and out
// pointer unchanged.
HRESULT createCube(REFIID iid, void** out)
{
    return CoCreateInstance(CLSID_Cube, nullptr, CLSCTX_ALL, iid, out);
}

}  // namespace

TEST(Apartment, FirstSecondAndOtherModel)
{
    onThread([] {
        EXPECT_FALSE(com::apartmentState().initialised);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        // A refused model adds nothing to the count: the three calls give 1, 2 and still 2, so two
        // CoUninitialize calls balance them.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(com::apartmentState().count, 2);
        CoUninitialize();
        // The count went from 2 to 1 here, and the thread stays initialised until it reaches 0.
        EXPECT_TRUE(com::apartmentState().initialised);
        CoUninitialize();
        EXPECT_FALSE(com::apartmentState().initialised);
        // Uninitialised again, any model may start.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // Refused again, this time from the multithreaded side. The single CoUninitialize below
        // therefore already ends the apartment.
        EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();  // unbalanced: ignored
        EXPECT_FALSE(com::apartmentState().initialised);
        // The reserved pointer must be null. The thread is uninitialised at this point, so the
        // refusal comes from the argument and not from an earlier model.
        EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(1), 0), E_INVALIDARG);
    });
}

TEST(Apartment, ThreadsAreIndependent)
{
    // Both start as failures, so a thread that never stored its result would fail the checks.
    HRESULT first = E_FAIL, second = E_FAIL;
    onThread([&] {
        first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // The inner thread asks for the other model while the outer one is still initialised.
        // State shared by the process would answer RPC_E_CHANGED_MODE instead of S_OK.
        std::thread inner([&] {
            second = CoInitialize(nullptr);
            CoUninitialize();
        });
        // Joined before the outer CoUninitialize, so that the two apartments really overlap.
        inner.join();
        CoUninitialize();
    });
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(second, S_OK);
}

TEST(Apartment, CreateInstanceOverTheRegistry)
{
    Registration registered;
    onThread([] {
        IUnknown* object = nullptr;
        // Being registered is not enough: the calling thread must be initialised first.
        EXPECT_EQ(CoCreateInstance(CLSID_Cube, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  CO_E_NOTINITIALIZED);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_Cube, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        IUnknownPtr unknown;
        // Attach takes over the reference that creation returned. Assigning the raw pointer would
        // add a second one and leave the first unreleased.
        unknown.Attach(object);
        EXPECT_EQ(OleRun(unknown), S_OK);
        // Building the pointer from another interface queries the object for ISolid and leaves it
        // empty if that is not supported, hence the check before use.
        ISolidPtr solid(unknown);
        double volume = 0;
        ASSERT_TRUE(solid);
        EXPECT_EQ(solid->get_Volume(&volume), S_OK);
        EXPECT_EQ(volume, 1.0);

        ISolidPtr viaPtr;
        EXPECT_EQ(viaPtr.CreateInstance(CLSID_Cube), S_OK);
        EXPECT_TRUE(viaPtr);
        IUnusedPtr unused;
        // The class is found but lacks the interface, which must be told apart from a class that
        // is not registered.
        EXPECT_EQ(unused.CreateInstance(CLSID_Cube), E_NOINTERFACE);
        EXPECT_FALSE(unused);

        const CLSID unknownClass = com::makeGuid("6D1C0A51-2F0B-4C8E-9E4B-1A2B3C4D5EFF");
        // A junk value, so that the null check below proves the failed call wrote the slot. The
        // old value can be overwritten because unknown owns that reference.
        object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(CoCreateInstance(unknownClass, nullptr, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
        // A non-null outer object asks for aggregation, which this class refuses.
        EXPECT_EQ(CoCreateInstance(CLSID_Cube, unknown, CLSCTX_ALL, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(CoCreateInstance(CLSID_Cube, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
        EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
        // The holders would otherwise release their objects at the end of the lambda, after
        // CoUninitialize.
        unknown = nullptr;
        solid = nullptr;
        viaPtr = nullptr;
        CoUninitialize();
    });
    // Registration is not tied to the thread's apartment and survives its end.
    EXPECT_TRUE(com::isClassRegistered(CLSID_Cube));
}

TEST(Apartment, CreationAndRunFailuresThroughFaultInjection)
{
    Registration registered;
    // Armed on this thread but fired on the other one. Without a count a fault fires once, so the
    // first creation fails and the second succeeds.
    com::faults().arm("CoCreateInstance", REGDB_E_CLASSNOTREG, u"class missing");
    com::faults().arm("OleRun", E_FAIL, u"cannot run");
    onThread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ISolidPtr solid;
        EXPECT_EQ(solid.CreateInstance(CLSID_Cube), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(com::peekErrorDescription(), u"class missing");
        EXPECT_EQ(solid.CreateInstance(CLSID_Cube), S_OK);
        EXPECT_EQ(OleRun(solid), E_FAIL);
        EXPECT_EQ(com::peekErrorDescription(), u"cannot run");
        // Drops the error object that the injected failure left on this thread.
        SetErrorInfo(0, nullptr);
        solid = nullptr;
        CoUninitialize();
    });
    // The injected failure is journalled as well: one failed call plus one successful call makes
    // 2.
    EXPECT_EQ(com::journal().count("CoCreateInstance"), 2u);
    EXPECT_TRUE(com::journal().contains("OleRun"));
}

TEST(Apartment, CreationHandsOutTheAskedInterfaceHoldingOneReference)
{
    Registration registered;
    com::registerClassOf<Unmakeable>(CLSID_Unmakeable);
    // Taken before any object is made, and compared once the thread has ended.
    const long before = com::liveObjects();
    onThread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        struct Case {
            IID iid;
            HRESULT hr;
        };
        const Case cases[] = {{IUnknown::iid, S_OK},
                              {ISolid::iid, S_OK},
                              {IShape::iid, S_OK},
                              {INamed::iid, S_OK},
                              {ISupportErrorInfo::iid, S_OK},
                              {IUnused::iid, E_NOINTERFACE}};
        // Watched by the journal, and unwatched as in a translation.
        for (bool journalled : {true, false}) {
            com::journal().enable(journalled);
            for (const Case& c : cases) {
                SCOPED_TRACE(com::formatGuid(c.iid) + (journalled ? " journalled" : ""));
                void* out = reinterpret_cast<void*>(1);
                ASSERT_EQ(createCube(c.iid, &out), c.hr);
                if (FAILED(c.hr)) {
                    EXPECT_EQ(out, nullptr);
                    continue;
                }
                // The pointer is the object's own for the interface.
                auto* object = static_cast<IUnknown*>(out);
                void* again = nullptr;
                // Asking again for the same interface must give the same address. The count goes 1
                // after creation, 2 after this query, then 1 and 0 with the releases, so each
                // object is destroyed within its own pass.
                ASSERT_EQ(object->QueryInterface(c.iid, &again), S_OK);
                EXPECT_EQ(again, out);
                EXPECT_EQ(static_cast<IUnknown*>(again)->Release(), 1u);
                EXPECT_EQ(object->Release(), 0u);
            }
            void* out = reinterpret_cast<void*>(1);
            // The bad_alloc from the constructor must arrive as a result code with a null pointer,
            // not as an exception leaving CoCreateInstance.
            EXPECT_EQ(CoCreateInstance(CLSID_Unmakeable, nullptr, CLSCTX_ALL, IShape::iid, &out),
                      E_OUTOFMEMORY);
            EXPECT_EQ(out, nullptr);
        }
        // An armed query fault fails the creation for that interface alone,
        // with the journal off too.
        com::faults().arm(com::queryFaultName(ISolid::iid), E_FAIL, u"no solid", com::kAlways);
        // The journal is still off here, from the last pass of the loop.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(createCube(ISolid::iid, &out), E_FAIL);
        EXPECT_EQ(out, nullptr);
        ASSERT_EQ(createCube(INamed::iid, &out), S_OK);
        EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u);
        // A fault armed with kAlways stays until it is reset, and the journal must be on again for
        // tests that count its entries.
        com::faults().reset();
        com::journal().enable(true);
        CoUninitialize();
    });
    EXPECT_EQ(com::liveObjects(), before);
    com::unregisterClass(CLSID_Unmakeable);
}
