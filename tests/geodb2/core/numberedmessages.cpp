#include "core/numberedmessages.h"

#include "orx/host/hostlogfile.h"
#include "orx/host/hosttest.h"

#include "com/errorinfo.h"
#include "com/object.h"

#include <gtest/gtest.h>

namespace {

using orxhost::HostLogFile;
using orxhost::test::logged;

constexpr IID kTableIid = com::makeGuid("11111111-2222-3333-4444-555555555555");

// Gives the result in answer whatever interface is asked about, so one object can play the
// supporting, the refusing and the S_FALSE case.
struct ErrorReporter : com::Object<ErrorReporter, ISupportErrorInfo> {
    HRESULT answer = S_OK;
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return answer; }
};

// Offers IErrorInfo but not ISupportErrorInfo, so a query for the latter fails; the method bodies
// only make the class concrete.
struct Silent : com::Object<Silent, IErrorInfo> {
    HRESULT GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetDescription(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHelpContext(DWORD*) override { return E_NOTIMPL; }
};

TEST(NumberedMessages, EightParametersAlwaysAndTheStatusRule)
{
    HostLogFile log;
    // Only the kORXError call returns its message number; the warning and the inform return 0
    // although they are logged too.
    EXPECT_EQ(logNumberedMessage(&log, kORXWarning, 901800, "a"), 0u);
    EXPECT_EQ(logNumberedMessage(&log, kORXError, 901800, "a", "b"), 901800u);
    EXPECT_EQ(logNumberedMessage(&log, kORXInform, 901801), 0u);
    ASSERT_EQ(log.records().size(), 3u);
    for (const auto& r : log.records())
        EXPECT_EQ(r.params.size(), 8u);
    EXPECT_EQ(log.records()[1].params, (std::vector<std::string>{"a", "b", "", "", "", "", "", ""}));
    EXPECT_TRUE(logged(log, 901800, kORXWarning, {"a"}));

    // U+03A9 must arrive in the record as its UTF-8 bytes CE A9, and the record must remember that
    // it came from UStrings.
    EXPECT_EQ(
        logNumberedMessageU(&log, kORXError, 402375, wyn::ex::UString(u"\u03a9"), wyn::ex::UString(u"x")),
        402375u);
    const auto* r = log.lastMessage(402375);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->fromUStrings);
    EXPECT_EQ(r->params, (std::vector<std::string>{"\xCE\xA9", "x", "", "", "", "", "", ""}));

    // The status depends on the severity and number alone, so a null log still returns 5.
    EXPECT_EQ(logNumberedMessage(nullptr, kORXError, 5), 5u);
}

TEST(NumberedMessages, LocatedErrorLinesReadExactly)
{
    HostLogFile log;
    logErrorWithLocation(&log, "NULL pointer check failed.", "geodb2/core/x.cpp", 2290);
    // The HRESULT is printed as a signed 32-bit number: E_FAIL is 0x80004005, and 2147500037 -
    // 4294967296 = -2147467259.
    logErrorWithLocation(&log, comErrorMessage("ITable::Search", E_FAIL), "P", 7);
    const auto lines = log.textLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "NULL pointer check failed.   File: geodb2/core/x.cpp   Line #: 2290");
    EXPECT_EQ(lines[1], "Error occurred using ITable::Search. HRESULT = -2147467259.   File: P   Line #: 7");
    EXPECT_EQ(log.records()[0].severity, kORXError);
    EXPECT_EQ(comErrorMessage("X", 0x00000001), "Error occurred using X. HRESULT = 1.");

    // The location names the file within the source tree.
    GEODB_LOG_NULL_POINTER(&log);
    // Finding the location right after the message and its three spaces fixes the whole prefix,
    // while the line number stays open so that edits above don't break the test.
    EXPECT_EQ(log.textLines().back().find("File: tests/geodb2/core/numberedmessages.cpp   Line #: "),
              std::string("NULL pointer check failed.   ").size());
}

TEST(NumberedMessages, ComErrorTextPrefersTheFirstRecord)
{
    auto reporter = com::make<ErrorReporter>();
    com::setErrorRecords(E_FAIL, u"outer", {u"first record", u"second"});
    EXPECT_EQ(getComErrorText(com::Ptr<ISupportErrorInfo>(reporter), kTableIid), "first record");

    // With no records set, the description itself is the answer; U+00E9 becomes the single byte E9
    // in the narrow text.
    com::setErrorText(E_FAIL, u"caf\u00e9 plain");
    EXPECT_EQ(getComErrorText(com::Ptr<ISupportErrorInfo>(reporter), kTableIid), "caf\xE9 plain");
    // Reading took the error object.
    EXPECT_EQ(getComErrorText(com::Ptr<ISupportErrorInfo>(reporter), kTableIid), "");

    // The U variant keeps a character outside Latin-1, compared here as UTF-16.
    com::setErrorText(E_FAIL, u"\u03a9 text");
    EXPECT_EQ(getComErrorTextU(com::Ptr<ISupportErrorInfo>(reporter), kTableIid).utf16(), u"\u03a9 text");
}

TEST(NumberedMessages, ComErrorTextIsEmptyWithoutSupport)
{
    // An object without ISupportErrorInfo leaves the thread's error alone.
    auto silent = com::make<Silent>();
    // Set once for the whole test: the two refused reads must leave it there for the S_FALSE read
    // to find.
    com::setErrorText(E_FAIL, u"kept");
    EXPECT_EQ(getComErrorText(com::Ptr<IErrorInfo>(silent), kTableIid), "");
    EXPECT_EQ(com::peekErrorDescription(), u"kept");

    auto reporter = com::make<ErrorReporter>();
    reporter->answer = E_FAIL;
    EXPECT_EQ(getComErrorText(com::Ptr<ISupportErrorInfo>(reporter), kTableIid), "");
    EXPECT_EQ(com::peekErrorDescription(), u"kept");

    reporter->answer = S_FALSE;  // any success goes on
    EXPECT_EQ(getComErrorText(com::Ptr<ISupportErrorInfo>(reporter), kTableIid), "kept");
    EXPECT_EQ(getComErrorText(com::Ptr<ISupportErrorInfo>(nullptr), kTableIid), "");
    // The error object belongs to the thread and would outlive this test, so it is cleared.
    SetErrorInfo(0, nullptr);
}

TEST(NumberedMessages, OncePerKey)
{
    HostLogFile log;
    std::unordered_set<std::string> keys;
    const std::string key = onceKey("roads", 901924);
    EXPECT_EQ(key, "roads.901924");
    logNumberedMessageOnce(keys, key, &log, kORXWarning, 901924, "2", "roads", "3");
    logNumberedMessageOnce(keys, key, &log, kORXWarning, 901924, "2", "roads", "3");
    // Same number but another key, so it is logged: one record for roads and one for rivers make
    // the count of 2.
    logNumberedMessageOnce(keys, onceKey("rivers", 901924), &log, kORXWarning, 901924, "2", "rivers", "3");
    EXPECT_EQ(log.count(901924), 2u);
}

}  // namespace
