// SuperString: its forms, the flag transitions of every constructor,
// assignment and accessor, the conversion paths and allocation failures.

#include "core/superstring.h"

#include "com/bstr.h"
#include "com/comerror.h"
#include "com/fault.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using wyn::ex::UString;

namespace {

// The valid forms as a word: B(STR), N(arrow), H(ost string), U(String).
std::string forms(const SuperString& s)
{
    // The letters come in a fixed order whatever order the forms were made in, so "BNU" is the
    // same state whether N or U came first. Only the flags are asked; a read through an accessor
    // could add a form and spoil the check.
    std::string f;
    if (s.hasBstr())
        f += 'B';
    if (s.hasStdString())
        f += 'N';
    if (s.hasOrxString())
        f += 'H';
    if (s.hasUString())
        f += 'U';
    return f;
}

std::u16string view(BSTR b)
{
    // Copies by length, so embedded NULs take part in comparisons, and a null BSTR compares equal
    // to the empty text.
    return std::u16string(com::bstrView(b));
}

// Compares the number of live BSTRs before and after each test. Locals of the test body are
// destroyed before TearDown runs, so a leaked string leaves the count too high and one freed twice
// can leave it too low.
class SuperStringTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(com::liveBstrs(), bstrsBefore_); }

private:
    long bstrsBefore_ = com::liveBstrs();
};

TEST_F(SuperStringTest, ConstructorsMakeExactlyOneFormValid)
{
    com::Bstr b(u"from bstr");
    const ORXObsoleteStringImp host("from host");
    const std::string narrow("from narrow");
    struct Case {
        SuperString value;
        const char* forms;
        const char* text;
    };
    // The casts pick the overload: the same host object is kept as H when passed by its own type
    // but becomes N through the interface. A null C string is a valid, empty narrow text, unlike
    // the default value, which has no valid form at all.
    Case cases[] = {
        {SuperString(), "", ""},
        {SuperString(b.get()), "B", "from bstr"},
        {SuperString(host), "H", "from host"},
        {SuperString(static_cast<const IORXString&>(host)), "N", "from host"},
        {SuperString(narrow), "N", "from narrow"},
        {SuperString("from c text"), "N", "from c text"},
        {SuperString(static_cast<const char*>(nullptr)), "N", ""},
        {SuperString(UString("from ustring")), "U", "from ustring"},
    };
    for (auto& c : cases) {
        // The forms are checked before the text, because stdString() may add the narrow form to
        // the value.
        EXPECT_EQ(forms(c.value), c.forms) << c.text;
        EXPECT_EQ(c.value.stdString(), c.text);
    }
}

TEST_F(SuperStringTest, DefaultValueReadsAsEmptyInEveryForm)
{
    SuperString s;
    EXPECT_EQ(s.bstr(), nullptr);
    EXPECT_EQ(s.stdString(), "");
    EXPECT_EQ(s.ustring(), UString());
    EXPECT_EQ(forms(s), "BNU");
    // Handing out a writable reference makes the other forms stale, as the caller may change the
    // text through it; that is why three valid forms drop to H alone.
    EXPECT_EQ(s.orxStringRef().length(), 0u);
    EXPECT_EQ(forms(s), "H");
}

TEST_F(SuperStringTest, EmptyNarrowTextIsTheNullBstr)
{
    SuperString s("");
    EXPECT_EQ(s.bstr(), nullptr);
    // The braces matter: with parentheses this line would declare a function.
    SuperString u{UString()};
    EXPECT_EQ(u.bstr(), nullptr);
}

TEST_F(SuperStringTest, ConversionPathsAndTheFlagsTheyLeave)
{
    struct Step {
        const char* action;
        const char* forms;
    };
    // Starting from a narrow text: each read adds its form (and the BSTR
    // it passes through), each write leaves its own form only.
    SuperString s("caf\xE9");
    // The steps share one object and each expects the state the one before it left, so they can't
    // be reordered. Host and narrow text convert into each other directly: after orxStringRef,
    // stdString gives "NH" without a B. From the UString the narrow text goes through the BSTR,
    // which gives "BNU".
    const std::pair<std::function<void()>, Step> steps[] = {
        {[&] { EXPECT_EQ(s.ustring(), UString(u"caf\u00E9")); }, {"ustring", "BNU"}},
        {[&] { EXPECT_EQ(view(s.bstr()), u"caf\u00E9"); }, {"bstr", "BNU"}},
        {[&] { s.orxStringRef(); }, {"orxStringRef", "H"}},
        {[&] { EXPECT_EQ(s.stdString(), "caf\xE9"); }, {"stdString", "NH"}},
        {[&] { EXPECT_EQ(view(s.bstr()), u"caf\u00E9"); }, {"bstr", "BNH"}},
        {[&] { s.ustringRef() += UString("!"); }, {"ustringRef", "U"}},
        {[&] { EXPECT_EQ(s.stdString(), "caf\xE9!"); }, {"stdString", "BNU"}},
        {[&] { s.stdStringRef() = "changed"; }, {"stdStringRef", "N"}},
        {[&] { EXPECT_EQ(s.ustring(), UString("changed")); }, {"ustring", "BNU"}},
        {[&] { s.bstrRef(); }, {"bstrRef", "B"}},
        {[&] { EXPECT_EQ(s.orxStringRef().str(), "changed"); }, {"orxStringRef", "H"}},
        {[&] { EXPECT_EQ(s.ustring(), UString("changed")); }, {"ustring", "BHU"}},
    };
    for (const auto& [run, step] : steps) {
        run();
        EXPECT_EQ(forms(s), step.forms) << step.action;
    }
}

TEST_F(SuperStringTest, NarrowConversionIsLossy)
{
    const UString text(u"a\u4E2Db\U0001F600\u20AC");
    SuperString s(text);
    EXPECT_EQ(view(s.bstr()), text.utf16());
    SuperString back(s.bstr());
    EXPECT_EQ(back.ustring(), text);  // BSTR to UString to BSTR: unchanged
    EXPECT_EQ(view(back.bstr()), text.utf16());
    // The surrogate pair counts as one character and gives one question mark, so five characters
    // become five bytes; the euro sign does exist in the system encoding, as 0x80.
    EXPECT_EQ(s.stdString(), "a?b?\x80");  // the system encoding cannot hold two of them
    EXPECT_EQ(s.orxStringRef().str(), "a?b?\x80");

    const char16_t lone[] = {u'x', 0xD800};
    // The array has no terminator, so the length is passed. A lone surrogate has no narrow form
    // and is replaced.
    com::Bstr b(std::u16string_view(lone, 2));
    EXPECT_EQ(SuperString(b.get()).stdString(), "x?");
}

TEST_F(SuperStringTest, HostStringsDecodeFromTheSystemEncoding)
{
    SuperString s(ORXObsoleteStringImp("na\xEFve \x80"));
    EXPECT_EQ(s.ustring(), UString(u"na\u00EFve \u20AC"));
    EXPECT_EQ(forms(s), "BHU");
    EXPECT_EQ(s.stdString(), "na\xEFve \x80");  // byte copy, not through the BSTR
}

TEST_F(SuperStringTest, Utf16HostStrings)
{
    struct Case {
        std::string bytes;
        std::u16string text;
    };
    // Bytes are paired low byte first, so AC 20 is U+20AC. Explicit lengths keep the zero bytes:
    // five bytes make two units and a rest that is dropped, and a single byte makes none.
    const Case cases[] = {
        {std::string("a\0b\0c", 5), u"ab"},  // odd last byte dropped
        {std::string("a", 1), u""},
        {std::string(), u""},
        {std::string("\xAC\x20\x00\x00z\x00", 6), std::u16string(u"\u20AC\0z", 3)},
    };
    for (const auto& c : cases) {
        SuperString s = SuperString::fromUtf16OrxString(ORXObsoleteStringImp(c.bytes));
        EXPECT_EQ(forms(s), "B");
        EXPECT_EQ(view(s.bstr()), c.text);
        // An empty result has to be a null BSTR, not an allocated one of length zero.
        if (c.text.empty()) {
            EXPECT_EQ(s.bstr(), nullptr);
        }
    }
}

TEST_F(SuperStringTest, BstrAssignment)
{
    SuperString s("narrow");
    // The pointer still belongs to s, and stays allocated when ustringRef() marks the BSTR form as
    // stale. Assigning it back must therefore not free it first, or the value would end up holding
    // freed memory.
    BSTR held = s.bstr();
    s.ustringRef();  // only the UString is valid now
    s = held;        // the very pointer it holds: kept, and the only valid form
    EXPECT_EQ(s.bstr(), held);
    EXPECT_EQ(forms(s), "B");

    com::Bstr other(u"other");
    s = other.get();
    // A BSTR from elsewhere is copied, so that both owners can free their own.
    EXPECT_NE(s.bstr(), other.get());
    EXPECT_EQ(view(s.bstr()), u"other");
    s = static_cast<BSTR>(nullptr);
    EXPECT_EQ(s.bstr(), nullptr);
    EXPECT_EQ(s.stdString(), "");
}

TEST_F(SuperStringTest, OtherAssignments)
{
    SuperString s(UString("start"));
    s = std::string("narrow");
    EXPECT_EQ(forms(s), "N");
    EXPECT_EQ(s.ustring(), UString("narrow"));
    s = "c text";
    EXPECT_EQ(forms(s), "N");
    // The source points into the buffer being replaced: "c text" from offset 2 is "text". An
    // assignment that cleared the old text first would read from what it had just destroyed.
    s = s.stdString().c_str() + 2;  // a text inside the narrow form itself
    EXPECT_EQ(s.stdString(), "text");
    s = s.stdString();  // self-assignment of the narrow form
    EXPECT_EQ(s.stdString(), "text");
    s = ORXObsoleteStringImp("host");
    EXPECT_EQ(forms(s), "H");
    s = s.orxStringRef();
    EXPECT_EQ(s.stdString(), "host");
    s = UString("ustring");
    EXPECT_EQ(forms(s), "U");
    EXPECT_EQ(s.stdString(), "ustring");
}

TEST_F(SuperStringTest, CopiesKeepFormsAndEmbeddedNuls)
{
    const char16_t withNul[] = u"a\0b";
    com::Bstr b(std::u16string_view(withNul, 3));
    SuperString original(b.get());
    EXPECT_EQ(SysStringLen(original.bstr()), 3u);
    // Adds the narrow form, so the copies below have two valid forms to carry over.
    original.stdString();

    SuperString copy(original);
    EXPECT_EQ(forms(copy), "BN");
    // Each object frees its own BSTR, so a shared pointer would be released twice.
    EXPECT_NE(copy.bstr(), original.bstr());
    EXPECT_EQ(SysStringLen(copy.bstr()), 3u);
    EXPECT_EQ(copy.stdString(), std::string("a\0b", 3));

    SuperString assigned("x");
    assigned = original;
    EXPECT_EQ(forms(assigned), "BN");
    EXPECT_EQ(SysStringLen(assigned.bstr()), 3u);
    assigned = assigned;
    EXPECT_EQ(SysStringLen(assigned.bstr()), 3u);

    SuperString empty;
    assigned = empty;  // a null source gives a null BSTR
    EXPECT_EQ(assigned.bstr(), nullptr);
    EXPECT_EQ(forms(assigned), "B");

    SuperString moved(std::move(copy));
    EXPECT_EQ(SysStringLen(moved.bstr()), 3u);
    // The moved-from value is meant to be used again: it has no valid form and reads as empty. The
    // forms are checked first because the read may add one.
    EXPECT_EQ(forms(copy), "");
    EXPECT_EQ(copy.bstr(), nullptr);
    assigned = std::move(moved);
    EXPECT_EQ(SysStringLen(assigned.bstr()), 3u);
}

TEST_F(SuperStringTest, OutParameterSlot)
{
    SuperString s;
    // The slot is written directly and s takes over the string. Nothing is lost only because s was
    // still empty; bstrRef() keeps an existing text, as the conversion steps show, and overwriting
    // that would leak it.
    BSTR* slot = s.bstrRef();
    *slot = SysAllocString(u"written by a callee");
    EXPECT_EQ(forms(s), "B");
    EXPECT_EQ(s.stdString(), "written by a callee");

    // On a value that holds a text, the [out] slot releases it first: the
    // fixture's BSTR count shows nothing leaks.
    SuperString full("already here");
    full.bstr();
    *full.bstrOut() = SysAllocString(u"replacement");
    EXPECT_EQ(forms(full), "B");
    EXPECT_EQ(full.stdString(), "replacement");
    SuperString untouched(UString("text"));
    // Asking for the slot is enough to discard the text, even when it was held only as a UString
    // and the callee writes nothing.
    EXPECT_EQ(*untouched.bstrOut(), nullptr);
    EXPECT_EQ(untouched.stdString(), "");
}

TEST_F(SuperStringTest, AllocationFailureThrowsOutOfMemory)
{
    // Returns S_OK when nothing is thrown, so an allocation that unexpectedly succeeds fails the
    // comparison with E_OUTOFMEMORY.
    auto failsWith = [](auto&& f) -> HRESULT {
        try {
            f();
        } catch (const CAtlException& e) {
            return e.m_hr;
        }
        return S_OK;
    };
    SuperString narrow("text");
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(failsWith([&] { narrow.bstr(); }), E_OUTOFMEMORY);
    EXPECT_EQ(forms(narrow), "N");            // nothing changed
    EXPECT_EQ(view(narrow.bstr()), u"text");  // the fault fired once

    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    // The successful read above left a BSTR in narrow, so copying it has to allocate. An armed
    // fault fires once, hence the new arm() before each attempt.
    EXPECT_EQ(failsWith([&] { SuperString copy(narrow); }), E_OUTOFMEMORY);
    // Made before the fault is armed; otherwise this allocation would use it up.
    com::Bstr b(u"b");
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(failsWith([&] { SuperString fromBstr(b.get()); }), E_OUTOFMEMORY);
    SuperString target("t");
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(failsWith([&] { target = b.get(); }), E_OUTOFMEMORY);
    // A failed assignment leaves the old text in place.
    EXPECT_EQ(target.stdString(), "t");
    com::faults().arm("SysAllocString", E_OUTOFMEMORY);
    EXPECT_EQ(
        failsWith([&] { SuperString::fromUtf16OrxString(ORXObsoleteStringImp(std::string("a\0", 2))); }),
        E_OUTOFMEMORY);
    // No text of zero length needs an allocation.
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, {}, com::kAlways);
    EXPECT_EQ(failsWith([] { SuperString().bstr(); }), S_OK);
    // This last fault is armed permanently and the fault table is shared, so without the reset
    // later tests would fail to allocate.
    com::faults().reset();
}

}  // namespace
