// COM results the plug-in survives are noted: the first failure at each place
// is logged with the place and the error text, later ones there are not.
#include "core/comresult.h"

#include "orx/host/hostlogfile.h"

#include "com/errorinfo.h"

#include <gtest/gtest.h>

namespace {

using orxhost::HostLogFile;
using orxhost::LogRecord;

// One place in the source, reached as often as asked.
bool noteHere(HRESULT hr, IORXLogFile* log)
{
    return noteComResult(hr, log);
}

}  // namespace

TEST(ComResult, TheFirstFailureAtAPlaceIsLoggedOnceWithItsPlaceAndText)
{
    HostLogFile log;
    EXPECT_TRUE(noteHere(S_OK, &log));
    EXPECT_TRUE(noteHere(S_FALSE, &log));
    EXPECT_TRUE(log.records().empty());

    com::setErrorText(E_FAIL, u"the table is gone");
    EXPECT_FALSE(noteHere(E_FAIL, &log));
    EXPECT_FALSE(noteHere(E_FAIL, &log));
    SetErrorInfo(0, nullptr);
    ASSERT_EQ(log.records().size(), 1u);
    const LogRecord& first = log.records()[0];
    EXPECT_EQ(first.kind, LogRecord::kText);
    EXPECT_EQ(first.severity, kORXWarning);
    EXPECT_NE(first.text.find("comresult.cpp:"), std::string::npos) << first.text;
    EXPECT_NE(first.text.find("0x80004005"), std::string::npos) << first.text;
    EXPECT_NE(first.text.find("the table is gone"), std::string::npos) << first.text;

    // Another place logs its own first failure; without a log nothing is.
    EXPECT_FALSE(noteComResult(E_NOINTERFACE, &log));
    EXPECT_FALSE(noteComResult(E_NOINTERFACE, nullptr));
    EXPECT_EQ(log.records().size(), 2u);
}
