// VARIANT ownership: init, clear, copy and the holder.
#include "testobjects.h"

#include <gtest/gtest.h>

using namespace comtest;

// Checks who owns the value in a VARIANT, both with the plain functions and with com::Variant, the
// holder that clears itself. The tests set the type tag and the matching union member by hand, act
// on the value, then look at what remains: live BSTR and array counts, an object's reference
// count, or a target that a failed call must not change. A plain VARIANT has no destructor, so a
// test has to clear it or hand its value over itself.
TEST(Variant, ClearFreesWhatTheValueOwns)
{
    long bstrs = com::liveBstrs(), arrays = com::liveSafeArrays();
    ISolidPtr cube = com::make<Cube>();
    {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(v.vt, VT_EMPTY);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(u"owned");
        EXPECT_EQ(VariantClear(&v), S_OK);
        EXPECT_EQ(v.vt, VT_EMPTY);

        v.vt = VT_UNKNOWN;
        // Storing the pointer takes no reference, so the AddRef below supplies the one that
        // VariantClear releases.
        v.punkVal = static_cast<ISolid*>(cube);
        cube->AddRef();
        // One reference is the smart pointer's and one the variant's.
        EXPECT_EQ(static_cast<Cube*>(static_cast<ISolid*>(cube))->refCount(), 2u);
        EXPECT_EQ(VariantClear(&v), S_OK);
        EXPECT_EQ(static_cast<Cube*>(static_cast<ISolid*>(cube))->refCount(), 1u);

        v.vt = VT_ARRAY | VT_BSTR;
        v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
        LONG i = 1;
        com::Bstr element(u"x");  // the array keeps its own copy
        ASSERT_EQ(SafeArrayPutElement(v.parray, &i, element.get()), S_OK);
        // Clearing destroys the array together with the string it holds.
        EXPECT_EQ(VariantClear(&v), S_OK);
    }
    // Compared after the block has ended, when the string held by element is gone too.
    EXPECT_EQ(com::liveSafeArrays(), arrays);
    EXPECT_EQ(com::liveBstrs(), bstrs);
}

TEST(Variant, ByReferenceValuesAreNotFreed)
{
    BSTR text = SysAllocString(u"not the variant's");
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_BSTR;
    v.pbstrVal = &text;
    // With VT_BYREF the variant only points at the caller's variable, so clearing it frees nothing
    // and the text must still be readable.
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(com::bstrView(text), u"not the variant's");

    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 4);
    v.vt = VT_BYREF | VT_ARRAY | VT_R8;
    v.pparray = &array;
    EXPECT_EQ(VariantClear(&v), S_OK);
    // Reading the dimension count shows that the array outlived the clear; the test still owns it
    // and destroys it.
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    SysFreeString(text);
}

TEST(Variant, CopyIsDeepAndCopyIndDereferences)
{
    com::Variant text(std::u16string_view(u"a\0b", 3));
    com::Variant copy(text);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(com::bstrView(copy.bstrVal), std::u16string_view(u"a\0b", 3));

    // Three elements from 1 end at 1 + 3 - 1 = 3; a copy that lost the lower bound would report 2.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 1, 3);
    com::Variant arr;
    arr.vt = VT_ARRAY | VT_I4;
    // The holder owns the array from here on, so the test does not destroy it itself.
    arr.parray = array;
    com::Variant arrCopy(arr);
    EXPECT_NE(arrCopy.parray, arr.parray);
    LONG ub = 0;
    EXPECT_EQ(SafeArrayGetUBound(arrCopy.parray, 1, &ub), S_OK);
    EXPECT_EQ(ub, 3);

    LONG target = 77;
    com::Variant ref;
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    // Copying a by-reference value copies the pointer, so both variants refer to target.
    com::Variant shallow(ref);
    EXPECT_EQ(shallow.plVal, &target);
    com::Variant value;
    ASSERT_EQ(VariantCopyInd(&value, &ref), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 77);

    // By-reference VARIANT holding a by-reference value is refused.
    com::Variant inner;
    inner.vt = VT_BYREF | VT_I4;
    inner.plVal = &target;
    com::Variant outer;
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &inner;
    EXPECT_EQ(VariantCopyInd(&value, &outer), E_INVALIDARG);
    // The inner variant now holds a value of its own, so only one reference has to be followed.
    // Changing the tag by hand loses nothing, as a by-reference value owns nothing.
    inner.vt = VT_BSTR;
    inner.bstrVal = SysAllocString(u"inner");
    ASSERT_EQ(VariantCopyInd(&value, &outer), S_OK);
    EXPECT_EQ(com::bstrView(value.bstrVal), u"inner");
    // In place: the reference becomes its own value.
    ASSERT_EQ(VariantCopyInd(&ref, &ref), S_OK);
    // Source and target are the same variant, so the value must be read through the pointer before
    // the pointer is overwritten.
    EXPECT_EQ(ref.vt, VT_I4);
}

TEST(Variant, BadTypesAreRefusedWithoutTouchingTheValue)
{
    // Some of these are real types in a place where they cannot stand: VT_VARIANT, for example, is
    // valid by reference or as an array element but not as a plain value.
    const VARTYPE bad[] = {15,
                           32,
                           0x0FFF,
                           VT_VARIANT,
                           VT_VOID,
                           VT_ARRAY | VT_NULL,
                           VT_BYREF | VT_EMPTY,
                           0x8000 | VT_I4,
                           0x1000 | VT_I4};
    for (VARTYPE vt : bad) {
        // A plain VARIANT, so that no destructor tries to clear the bad type.
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(v.vt, vt);
        // The target must keep its type, so the source's type has to be checked before the target
        // is cleared.
        com::Variant dest(int32_t(5));
        EXPECT_EQ(VariantCopy(&dest, &v), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(dest.vt, VT_I4);
        v.vt = VT_EMPTY;
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, nullptr), E_INVALIDARG);
}

TEST(Variant, CopyFailureLeavesTheTargetAlone)
{
    com::Variant source(u"text");
    com::Variant dest(int32_t(9));
    // Armed after both holders are built, so that the failing allocation is the one inside
    // VariantCopy.
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(VariantCopy(&dest, &source), E_OUTOFMEMORY);
    // The copy must be complete before the old value is given up; clearing first would leave the
    // target empty here.
    EXPECT_EQ(dest.vt, VT_I4);
    EXPECT_EQ(dest.lVal, 9);
}

TEST(Variant, HolderConstructorsAndHandOver)
{
    // The casts pick the constructor, and the width of the argument decides the type tag.
    EXPECT_EQ(com::Variant(int32_t(3)).vt, VT_I4);
    EXPECT_EQ(com::Variant(int16_t(3)).vt, VT_I2);
    EXPECT_EQ(com::Variant(int64_t(3)).vt, VT_I8);
    EXPECT_EQ(com::Variant(2.0).vt, VT_R8);
    EXPECT_EQ(com::Variant(2.0f).vt, VT_R4);
    com::Variant yes(true);
    EXPECT_EQ(yes.vt, VT_BOOL);
    // VARIANT_TRUE is -1, with all bits set, so a C++ true stored as 1 would be wrong.
    EXPECT_EQ(yes.boolVal, VARIANT_TRUE);
    EXPECT_EQ(com::Variant(false).boolVal, VARIANT_FALSE);
    EXPECT_EQ(com::Variant::fromDate(1.5).vt, VT_DATE);
    EXPECT_EQ(com::Variant::null().vt, VT_NULL);
    // An error value with this code is how Automation marks an optional argument that was left
    // out.
    com::Variant missing = com::Variant::missing();
    EXPECT_EQ(missing.vt, VT_ERROR);
    EXPECT_EQ(missing.scode, DISP_E_PARAMNOTFOUND);

    com::Variant text(u"moved");
    com::Variant moved(std::move(text));
    // The source is emptied by the move, so just one holder frees the text.
    EXPECT_EQ(text.vt, VT_EMPTY);
    VARIANT raw;
    VariantInit(&raw);
    // Between detach and attach the plain VARIANT is the text's only owner, and nothing would free
    // it.
    moved.detach(raw);
    EXPECT_EQ(moved.vt, VT_EMPTY);
    com::Variant back;
    back.attach(raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(com::bstrView(back.bstrVal), u"moved");
    EXPECT_EQ(back.changeType(VT_BOOL), DISP_E_TYPEMISMATCH);
    // The failed conversion left the text in place; out() frees it before handing out the slot, so
    // a callee can write there without leaking it.
    VARIANT* slot = back.out();
    EXPECT_EQ(slot->vt, VT_EMPTY);
}

// A holder reused for values of every kind, as rows of values are refilled:
// what it held before is freed whatever the two kinds are, and it holds the
// new value and nothing else.
TEST(Variant, HolderReusedAcrossKindsFreesWhatItHeld)
{
    long bstrs = com::liveBstrs();
    ISolidPtr cube = com::make<Cube>();
    auto* counted = static_cast<Cube*>(static_cast<ISolid*>(cube));
    // The list keeps copies of these temporaries, which are gone after this statement: one text
    // and one reference to the cube remain in it.
    const std::vector<com::Variant> values = {com::Variant(int32_t(7)),
                                              com::Variant(2.5),
                                              com::Variant::fromDate(45000.0),
                                              com::Variant::null(),
                                              com::Variant(u"text"),
                                              com::Variant(static_cast<IUnknown*>(cube.GetInterfacePtr())),
                                              com::Variant()};
    // All 49 ordered pairs are tried, including each kind replaced by its own.
    for (const com::Variant& first : values) {
        for (const com::Variant& second : values) {
            com::Variant slot(first);
            slot = second;
            EXPECT_EQ(slot.vt, second.vt);
            if (second.vt == VT_BSTR) {
                EXPECT_EQ(com::bstrView(slot.bstrVal), u"text");
            } else if (second.vt == VT_R8) {
                EXPECT_EQ(slot.dblVal, 2.5);
            }
            const bool holdsCube = second.vt == VT_UNKNOWN;
            // Two references belong to cube and the list, and the slot adds a third only while it
            // holds the cube. A first value that was not released would show as 3 where 2 is
            // expected.
            EXPECT_EQ(counted->refCount(), holdsCube ? 3u : 2u);
            EXPECT_EQ(slot.clear(), S_OK);
            EXPECT_EQ(slot.vt, VT_EMPTY);
            // Clearing resets the value as well as the tag.
            EXPECT_EQ(slot.lVal, 0);
            ASSERT_EQ(VariantCopy(slot.out(), &second), S_OK);
            EXPECT_EQ(slot.vt, second.vt);
        }
    }
    EXPECT_EQ(counted->refCount(), 2u);      // the list's copy and ours
    EXPECT_EQ(com::liveBstrs(), bstrs + 1);  // the list's text
}
