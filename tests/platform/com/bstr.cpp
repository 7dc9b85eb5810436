// BSTR allocation, lengths, embedded NULs and the owning holder.
#include "com/bstr.h"
#include "com/errorinfo.h"
#include "com/fault.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Every test leaves the BSTR count where it found it.
class BstrTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(com::liveBstrs(), before_); }

private:
    long before_ = com::liveBstrs();
};

}  // namespace

TEST_F(BstrTest, LayoutIsLengthPrefixedAndNulTerminated)
{
    const OLECHAR text[] = u"a\0b\0c";
    BSTR b = SysAllocStringLen(text, 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 5u);
    EXPECT_EQ(SysStringByteLen(b), 10u);
    uint32_t prefix;
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 10u);
    EXPECT_EQ(b[5], u'\0');
    EXPECT_EQ(com::bstrView(b), std::u16string_view(text, 5));
    SysFreeString(b);
}

TEST_F(BstrTest, NullIsTheEmptyText)
{
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_TRUE(com::bstrView(nullptr).empty());
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    // A null source gives a zero-filled text of the asked length.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(zeros, nullptr);
    EXPECT_EQ(com::bstrView(zeros), std::u16string_view(u"\0\0\0", 3));
    SysFreeString(zeros);
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST_F(BstrTest, ByteLengthsKeepOddBytes)
{
    BSTR b = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(SysStringLen(b), 1u);
    EXPECT_EQ(std::memcmp(b, "abc", 3), 0);
    SysFreeString(b);
}

TEST_F(BstrTest, SizesBeyondASigned32BitCountAreRefused)
{
    EXPECT_EQ(SysAllocStringLen(u"x", 0x7FFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringLen(u"x", 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen("x", 0xFFFFFFFFu), nullptr);
    BSTR target = SysAllocString(u"keep");
    EXPECT_EQ(SysReAllocStringLen(&target, u"x", 0x80000000u), FALSE);
    EXPECT_EQ(com::bstrView(target), u"keep");
    SysFreeString(target);

    // The holder checks the length before it reads the text.
    const char16_t one = u'x';
    std::u16string_view tooLong(&one, com::kMaxBstrLength + 1);
    try {
        com::Bstr b(tooLong);
        FAIL() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(e.m_hr, E_INVALIDARG);
    }
}

TEST_F(BstrTest, ReallocationMayReadFromTheOldText)
{
    BSTR b = SysAllocString(u"hello world");
    ASSERT_EQ(SysReAllocStringLen(&b, b + 6, 5), TRUE);
    EXPECT_EQ(com::bstrView(b), u"world");
    ASSERT_EQ(SysReAllocString(&b, u"again"), TRUE);
    EXPECT_EQ(com::bstrView(b), u"again");
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
    SysFreeString(b);
}

TEST_F(BstrTest, AllocationFailureThroughFaultInjection)
{
    com::faults().arm("SysAllocString", E_OUTOFMEMORY, {}, 2);
    EXPECT_EQ(SysAllocString(u"a"), nullptr);
    try {
        com::Bstr b(u"text");
        FAIL() << "no exception";
    } catch (const CAtlException& e) {
        EXPECT_EQ(HRESULT(e), E_OUTOFMEMORY);
    }
    BSTR ok = SysAllocString(u"a");
    EXPECT_NE(ok, nullptr);
    SysFreeString(ok);
    EXPECT_EQ(com::faults().fired("SysAllocString"), 2);
    // Allocations are frequent: they are not journalled.
    EXPECT_FALSE(com::journal().contains("SysAllocString"));
}

// Texts freed and allocated again, of every length about the sizes kept
// for reuse, hold what they were given (or zeros) and their own length.
TEST_F(BstrTest, TextsAllocatedAfterOthersWereFreedHoldOnlyTheirOwnContents)
{
    std::vector<BSTR> texts;
    for (int round = 0; round < 3; ++round) {
        for (UINT length = 0; length < 140; ++length) {
            const std::u16string given(length, static_cast<char16_t>(u'a' + round));
            texts.push_back(round == 1 ? SysAllocStringLen(nullptr, length)
                                       : SysAllocStringLen(given.data(), length));
            ASSERT_NE(texts.back(), nullptr);
            ASSERT_EQ(SysStringLen(texts.back()), length);
            const std::u16string expected = round == 1 ? std::u16string(length, u'\0') : given;
            EXPECT_EQ(std::u16string(texts.back(), length), expected) << round << " " << length;
            EXPECT_EQ(texts.back()[length], u'\0');
        }
        // Freed in the order made, so that the next round takes them back
        // for other lengths.
        for (BSTR text : texts)
            SysFreeString(text);
        texts.clear();
    }
}

TEST_F(BstrTest, HolderCopiesMovesAndHandsOut)
{
    com::Bstr a(std::u16string_view(u"x\0y", 3));
    com::Bstr b = a;
    EXPECT_EQ(b.view(), a.view());
    EXPECT_NE(b.get(), a.get());
    com::Bstr c = std::move(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(c.length(), 3u);
    EXPECT_TRUE(c == b);

    BSTR copy = c.copy();
    com::Bstr owner = com::Bstr::attach(copy);
    EXPECT_EQ(owner.view(), c.view());

    // out() frees what was held before the callee fills the slot.
    BSTR* slot = owner.out();
    EXPECT_EQ(*slot, nullptr);
    *slot = SysAllocString(u"filled");
    EXPECT_EQ(owner.str(), u"filled");

    BSTR mine = owner.detach();
    EXPECT_TRUE(owner.empty());
    SysFreeString(mine);

    com::Bstr empty(u"");
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty.copy(), nullptr);
}
