// SAFEARRAY creation, bounds, element access and ownership.
#include "testobjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the SAFEARRAY functions call by call: bounds, element layout, locking, ownership of
// elements, resizing and the refusals of each. Each test builds its own arrays and must destroy
// them before it returns. The fixture counts live arrays and BSTRs when it is constructed and
// compares them again after the test body, so a leaked or doubly freed element fails the test even
// when its own checks pass. Faults armed by name make a single call fail in the middle of an
// otherwise valid sequence.
class SafeArrayTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, so its local com::Bstr and com::Variant holders have
    // already freed their texts; what still counts here was left behind.
    void TearDown() override
    {
        EXPECT_EQ(com::liveSafeArrays(), arrays_);
        EXPECT_EQ(com::liveBstrs(), bstrs_);
    }

private:
    // Set while the fixture is constructed, which GoogleTest does anew for each test, so arrays
    // left by an earlier test do not count against this one.
    long arrays_ = com::liveSafeArrays();
    long bstrs_ = com::liveBstrs();
};

}  // namespace

TEST_F(SafeArrayTest, VectorOfLongsFilledByIndex)
{
    // The lower bound comes before the count: four elements from 0 have the indices 0 to 3.
    SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
    EXPECT_EQ(a->rgsabound[0].cElements, 4u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    for (LONG i = 0; i < 4; ++i) {
        LONG value = i * 10;
        ASSERT_EQ(SafeArrayPutElement(a, &i, &value), S_OK);
    }
    // Accessing the data also locks the array, and the pointer is good only until the matching
    // unaccess.
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    EXPECT_EQ(static_cast<LONG*>(data)[3], 30);
    // Locked arrays cannot be destroyed.
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    // The one lock is already released, so a second release is an error and the lock count does
    // not go below zero.
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST_F(SafeArrayTest, BoundsAndIndexErrors)
{
    // A bound gives the count first and the lower bound second, so the upper bound is lower +
    // count - 1: -1 + 3 - 1 = 1 and 10 + 2 - 1 = 11.
    SAFEARRAYBOUND bounds[2] = {{3, -1}, {2, 10}};  // rows -1..1, columns 10..11
    SAFEARRAY* a = SafeArrayCreate(VT_R8, 2, bounds);
    ASSERT_NE(a, nullptr);
    // Dimensions are numbered from 1, so for two dimensions both 0 and 3 are out of range.
    struct BoundCase {
        UINT dim;
        HRESULT hr;
        LONG lower, upper;
    } dims[] = {{1, S_OK, -1, 1}, {2, S_OK, 10, 11}, {0, DISP_E_BADINDEX, 0, 0}, {3, DISP_E_BADINDEX, 0, 0}};
    for (const auto& c : dims) {
        // No dimension has 99 as a bound, so a call that succeeds without writing its result is
        // noticed.
        LONG lo = 99, hi = 99;
        EXPECT_EQ(SafeArrayGetLBound(a, c.dim, &lo), c.hr);
        EXPECT_EQ(SafeArrayGetUBound(a, c.dim, &hi), c.hr);
        if (SUCCEEDED(c.hr)) {
            EXPECT_EQ(lo, c.lower);
            EXPECT_EQ(hi, c.upper);
        }
    }
    // Each refused pair has one index just outside its range and the other inside, so a check that
    // looked at one dimension alone would let some of them through.
    struct IndexCase {
        LONG row, column;
        HRESULT hr;
    } indices[] = {{-1, 10, S_OK},           {1, 11, S_OK},           {-2, 10, DISP_E_BADINDEX},
                   {2, 10, DISP_E_BADINDEX}, {0, 9, DISP_E_BADINDEX}, {0, 12, DISP_E_BADINDEX}};
    for (const auto& c : indices) {
        LONG at[2] = {c.row, c.column};
        double value = 1.5;
        EXPECT_EQ(SafeArrayPutElement(a, at, &value), c.hr) << c.row << "," << c.column;
        EXPECT_EQ(SafeArrayGetElement(a, at, &value), c.hr);
        // Starts non-null to show that a refused index sets the pointer to null and does not leave
        // it stale.
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(SafeArrayPtrOfIndex(a, at, &p), c.hr);
        if (FAILED(c.hr)) {
            EXPECT_EQ(p, nullptr);
        }
    }
    EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayPtrOfIndex(a, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST_F(SafeArrayTest, TwoDimensionsLeftmostIndexVariesFastest)
{
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
    SAFEARRAY* a = SafeArrayCreate(VT_I2, 2, bounds);
    ASSERT_NE(a, nullptr);
    // The descriptor lists the bounds rightmost dimension first.
    EXPECT_EQ(a->rgsabound[0].cElements, 2u);
    // The value spells out its position: row 2, column 1 holds 21.
    for (LONG c = 0; c < 2; ++c)
        for (LONG r = 0; r < 3; ++r) {
            LONG at[2] = {r, c};
            SHORT value = SHORT(10 * r + c);
            ASSERT_EQ(SafeArrayPutElement(a, at, &value), S_OK);
        }
    // Element (r, c) lies at offset r + 3 * c, so the three rows of column 0 come first and (2, 1)
    // is the last of the six.
    const SHORT* data = static_cast<const SHORT*>(a->pvData);
    std::vector<SHORT> memory(data, data + 6);
    EXPECT_EQ(memory, (std::vector<SHORT>{0, 10, 20, 1, 11, 21}));

    // By-reference access writes straight into the array.
    LONG at[2] = {2, 1};
    void* p = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(a, at, &p), S_OK);
    *static_cast<SHORT*>(p) = -7;
    SHORT got = 0;
    ASSERT_EQ(SafeArrayGetElement(a, at, &got), S_OK);
    EXPECT_EQ(got, -7);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST_F(SafeArrayTest, ElementsOwnedByTheArray)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 2);
    ASSERT_NE(a, nullptr);
    LONG i = 0;
    // The explicit length keeps the embedded NUL; a copy made up to the first NUL would come back
    // as one character.
    com::Bstr text(std::u16string_view(u"n\0l", 3));
    // For a BSTR the element argument is the string itself, not its address as for numbers, and
    // the array stores a copy of it.
    ASSERT_EQ(SafeArrayPutElement(a, &i, text.get()), S_OK);
    ASSERT_EQ(SafeArrayPutElement(a, &i, text.get()), S_OK);  // the old copy is freed
    com::Bstr out;
    ASSERT_EQ(SafeArrayGetElement(a, &i, out.out()), S_OK);
    EXPECT_EQ(out.view(), text.view());
    // A different pointer shows that the element read is one more copy, which the holder frees
    // without touching the array's.
    EXPECT_NE(out.get(), text.get());
    // A slot that was never written holds a null BSTR, and reading it succeeds.
    i = 1;
    com::Bstr unset;
    ASSERT_EQ(SafeArrayGetElement(a, &i, unset.out()), S_OK);
    EXPECT_EQ(unset.get(), nullptr);

    SAFEARRAY* copy = nullptr;
    // The original is destroyed before the copy is read, so a copy sharing its strings would fail
    // here.
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    i = 0;
    com::Bstr fromCopy;
    ASSERT_EQ(SafeArrayGetElement(copy, &i, fromCopy.out()), S_OK);
    EXPECT_EQ(fromCopy.view(), text.view());
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);

    comtest::ISolidPtr cube = com::make<comtest::Cube>();
    SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    i = 0;
    // Interface pointers are passed directly too, and the array takes a reference of its own.
    ASSERT_EQ(SafeArrayPutElement(objects, &i, static_cast<IUnknown*>(static_cast<comtest::ISolid*>(cube))),
              S_OK);
    IUnknown* back = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects, &i, &back), S_OK);
    EXPECT_EQ(back, static_cast<IUnknown*>(static_cast<comtest::ISolid*>(cube)));
    // Reading the element added a reference for the caller; without this release the count below
    // would be 2.
    back->Release();
    EXPECT_EQ(SafeArrayDestroy(objects), S_OK);
    EXPECT_EQ(static_cast<comtest::Cube*>(static_cast<comtest::ISolid*>(cube))->refCount(), 1u);

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    com::Variant v(u"inside");
    // For VT_VARIANT the address of the value is passed and its text is copied, so v, the array
    // and got each free their own.
    ASSERT_EQ(SafeArrayPutElement(variants, &i, &v), S_OK);
    com::Variant got;
    ASSERT_EQ(SafeArrayGetElement(variants, &i, &got), S_OK);
    EXPECT_EQ(com::bstrView(got.bstrVal), u"inside");
    EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
}

TEST_F(SafeArrayTest, CreationRefusals)
{
    // A valid bound, so that in the loop below only the type can be the reason for a refusal.
    SAFEARRAYBOUND one{4, 0};
    const VARTYPE badTypes[] = {VT_EMPTY, VT_NULL, VT_VOID, 15, VT_ARRAY | VT_I4};
    for (VARTYPE vt : badTypes)
        EXPECT_EQ(SafeArrayCreate(vt, 1, &one), nullptr) << vt;
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    // 0x10000 * 0x10000 is 2^32 elements, a product that wraps to 0 in 32 bits; the size must be
    // computed wider or checked, or the array would seem tiny.
    SAFEARRAYBOUND huge[2] = {{0x10000, 0}, {0x10000, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
    // Ten elements starting at 2147483647 would need an upper bound nine past the largest LONG.
    SAFEARRAYBOUND wraps{10, 0x7FFFFFFF};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, &wraps), nullptr);

    // The fault named after SafeArrayCreate also stops SafeArrayCreateVector. It is used up by one
    // call: the next creation succeeds with no disarm between.
    com::faults().arm("SafeArrayCreate", E_OUTOFMEMORY);
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 3), nullptr);
    // An array without elements is valid: its upper bound is 0 + 0 - 1 = -1, so no index is
    // accepted.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_I4, 0, 0);
    ASSERT_NE(empty, nullptr);
    LONG ub = 0;
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &ub), S_OK);
    EXPECT_EQ(ub, -1);
    LONG i = 0;
    LONG value = 1;
    EXPECT_EQ(SafeArrayPutElement(empty, &i, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST_F(SafeArrayTest, AccessDataFailureThroughFaultInjection)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 8);
    com::faults().arm("SafeArrayAccessData", E_UNEXPECTED);
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(SafeArrayAccessData(a, &data), E_UNEXPECTED);
    EXPECT_EQ(data, nullptr);
    // The failed access must not leave a lock behind, or the destroy below would be refused.
    EXPECT_EQ(a->cLocks, 0u);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST_F(SafeArrayTest, RedimChangesTheLastDimension)
{
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        com::Bstr text(i == 0 ? u"a" : i == 1 ? u"b" : u"c");
        ASSERT_EQ(SafeArrayPutElement(a, &i, text.get()), S_OK);
    }
    // One element from 0, which makes the new upper bound 0.
    SAFEARRAYBOUND smaller{1, 0};
    ASSERT_EQ(SafeArrayRedim(a, &smaller), S_OK);  // frees "b" and "c"
    LONG ub = 9;
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &ub), S_OK);
    EXPECT_EQ(ub, 0);
    // Growing from one element to four adds the indices 1 to 3, which must start as null BSTRs and
    // not as leftover memory.
    SAFEARRAYBOUND larger{4, 0};
    ASSERT_EQ(SafeArrayRedim(a, &larger), S_OK);
    LONG i = 3;
    com::Bstr fresh;
    ASSERT_EQ(SafeArrayGetElement(a, &i, fresh.out()), S_OK);
    EXPECT_EQ(fresh.get(), nullptr);
    // The lock alone causes the refusal, as the same bound was accepted above; resizing could move
    // the data under whoever holds the lock.
    ASSERT_EQ(SafeArrayLock(a), S_OK);
    EXPECT_EQ(SafeArrayRedim(a, &smaller), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnlock(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}
