// The thread's error object, error objects and error records.
#include "testobjects.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

std::u16string descriptionOf(IErrorInfo* info)
{
    // out() lends the holder's slot to the callee, and the holder then frees the string it
    // received.
    com::Bstr text;
    EXPECT_EQ(info->GetDescription(text.out()), S_OK);
    return text.str();
}

}  // namespace

TEST(ErrorInfo, GuidsAreThePlatformOnes)
{
    // Interfaces are looked up by these values, so a wrong digit would make queries for the
    // standard interfaces fail.
    EXPECT_EQ(com::formatGuid(IID_ISupportErrorInfo), "{DF0B3D60-548F-101B-8E65-08002B2BD119}");
    EXPECT_EQ(com::formatGuid(IID_IErrorRecords), "{0C733A67-2A1C-11CE-ADE5-00AA0044773D}");
    EXPECT_EQ(com::formatGuid(IID_IErrorInfo), "{1CF2B120-547D-101B-8E65-08002B2BD119}");
}

TEST(ErrorInfo, ReadingTakesTheThreadsObject)
{
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(CreateErrorInfo(&create), S_OK);
    com::Ptr<ICreateErrorInfo> creator;
    creator.Attach(create);
    // Named strings, because the setters take a pointer to non-const text and need a writable
    // buffer.
    std::u16string description = u"Cannot open table";
    std::u16string source = u"Engine";
    creator->SetDescription(description.data());
    creator->SetSource(source.data());
    creator->SetGUID(comtest::ISolid::iid);
    creator->SetHelpContext(17);

    // Queries the same object for its reading side; what was set through creator is read back
    // through this pointer.
    com::Ptr<IErrorInfo> info(creator);
    ASSERT_TRUE(info);
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    EXPECT_EQ(com::peekErrorDescription(), description);  // peeking leaves it

    IErrorInfo* taken = nullptr;
    // The thread's reference passes to the caller, which is why it is attached and not copied.
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    com::Ptr<IErrorInfo> got;
    got.Attach(taken);
    // The very object that was set comes back, not a copy of its texts.
    EXPECT_EQ(got, info);
    EXPECT_EQ(descriptionOf(got), description);
    com::Bstr src;
    EXPECT_EQ(got->GetSource(src.out()), S_OK);
    EXPECT_EQ(src.str(), source);
    GUID guid;
    EXPECT_EQ(got->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, comtest::ISolid::iid);
    DWORD context = 0;
    EXPECT_EQ(got->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 17u);

    // Now the thread has none.
    taken = reinterpret_cast<IErrorInfo*>(1);
    // S_FALSE counts as success, so callers must not take it to mean that an object was returned.
    // The junk value proves the slot is cleared.
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
    EXPECT_EQ(taken, nullptr);
    EXPECT_TRUE(com::peekErrorDescription().empty());
}

TEST(ErrorInfo, ArgumentChecksAndClearing)
{
    IErrorInfo* out = nullptr;
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    // The reserved argument must be 0, for reading and for setting alike.
    EXPECT_EQ(GetErrorInfo(1, &out), E_INVALIDARG);
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateErrorInfo(nullptr), E_INVALIDARG);
    com::setErrorText(E_FAIL, u"first");
    com::setErrorText(E_FAIL, u"second");  // replaces, releasing the first
    EXPECT_EQ(com::peekErrorDescription(), u"second");
    // Setting null is a valid way to clear the thread's object.
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(GetErrorInfo(0, &out), S_FALSE);
    com::Ptr<IErrorInfo> info = com::make<com::ErrorObject>();
    EXPECT_EQ(info->GetDescription(nullptr), E_POINTER);
}

TEST(ErrorInfo, EachThreadHasItsOwn)
{
    com::setErrorText(E_FAIL, u"main thread");
    // These start values differ from the expected ones, so a thread that did nothing would be
    // noticed.
    std::u16string seen = u"unset";
    HRESULT otherHr = S_OK;
    std::thread other([&] {
        IErrorInfo* info = nullptr;
        otherHr = GetErrorInfo(0, &info);
        com::setErrorText(E_FAIL, u"other thread");  // released when the thread ends
        seen = com::peekErrorDescription();
    });
    other.join();
    EXPECT_EQ(otherHr, S_FALSE);
    EXPECT_EQ(seen, u"other thread");
    // The text set on the other thread, and its release when that thread ended, left this thread's
    // object alone.
    EXPECT_EQ(com::peekErrorDescription(), u"main thread");
}

TEST(ErrorInfo, RecordsCarryTheirOwnErrorObjects)
{
    // One outer error with two records, each with a text of its own. All of it is reached through
    // the thread's single error object.
    com::setErrorRecords(E_FAIL, u"outer", {u"first record", u"second record"});
    IErrorInfo* raw = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &raw), S_OK);
    com::Ptr<IErrorInfo> outer;
    outer.Attach(raw);
    EXPECT_EQ(descriptionOf(outer), u"outer");

    // The outer object also answers for IErrorRecords, which is how a reader finds the details.
    com::Ptr<IErrorRecords> records(outer);
    ASSERT_TRUE(records);
    ULONG count = 0;
    ASSERT_EQ(records->GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 2u);
    IErrorInfo* first = nullptr;
    // Records are numbered from 0, so index 0 gives the first text.
    ASSERT_EQ(records->GetErrorInfo(0, GetUserDefaultLCID(), &first), S_OK);
    com::Ptr<IErrorInfo> firstInfo;
    firstInfo.Attach(first);
    EXPECT_NE(firstInfo, outer);
    EXPECT_EQ(descriptionOf(firstInfo), u"first record");
    ERRORINFO basic;
    ASSERT_EQ(records->GetBasicErrorInfo(1, &basic), S_OK);
    EXPECT_EQ(basic.hrError, E_FAIL);

    IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
    // With two records the valid indexes are 0 and 1. Index 2 must fail and also null the out
    // pointer.
    EXPECT_TRUE(FAILED(records->GetErrorInfo(2, 0, &none)));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(FAILED(records->GetBasicErrorInfo(2, &basic)));
    EXPECT_EQ(records->GetRecordCount(nullptr), E_INVALIDARG);

    // A plain error object has no records.
    com::Ptr<IErrorInfo> plain = com::make<com::ErrorObject>();
    // The query fails quietly and leaves the pointer empty, so a reader can try it on any error
    // object.
    com::Ptr<IErrorRecords> noRecords(plain);
    EXPECT_FALSE(noRecords);
}

TEST(ErrorInfo, RecordsAddedByHand)
{
    IErrorRecords* raw = nullptr;
    ASSERT_EQ(com::createErrorRecords(&raw), S_OK);
    com::Ptr<IErrorRecords> records;
    records.Attach(raw);
    ERRORINFO basic;
    basic.hrError = E_ACCESSDENIED;
    com::Ptr<IErrorInfo> custom = com::make<com::ErrorObject>();
    // The temporary pointer queries for the writing interface and releases it at the end of the
    // statement. The cast is there because the parameter is not const.
    com::Ptr<ICreateErrorInfo>(custom)->SetDescription(const_cast<LPOLESTR>(u"denied"));
    ASSERT_EQ(records->AddErrorRecord(&basic, 0, nullptr, custom, 0), S_OK);
    // The error object is optional, so this second record has none.
    ASSERT_EQ(records->AddErrorRecord(&basic, 0, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(records->AddErrorRecord(nullptr, 0, nullptr, nullptr, 0), E_INVALIDARG);
    IErrorInfo* info = nullptr;
    ASSERT_EQ(records->GetErrorInfo(0, 0, &info), S_OK);
    // The record returns the same object with an added reference, which the Release below gives
    // back.
    EXPECT_EQ(info, custom.GetInterfacePtr());
    info->Release();
    IUnknown* object = nullptr;
    // Success with a null object: callers must test the pointer as well as the result.
    ASSERT_EQ(records->GetCustomErrorObject(1, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, nullptr);
    DISPPARAMS params;
    EXPECT_EQ(records->GetErrorParameters(0, &params), S_OK);
    // The record was added without parameters, and that reads back as zero arguments, not as an
    // error.
    EXPECT_EQ(params.cArgs, 0u);
}
