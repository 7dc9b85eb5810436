// Attribute domains of the plug-in: definition texts read and written,
// coded-value and range domains created in a geodatabase with the checks
// and messages of each field type, and definitions compared.
#include "dataset/geodbcodedvaluedomain.h"
#include "dataset/geodbrangedomain.h"

#include "enginetesting.h"
#include "com/fault.h"
#include "com/object.h"
#include "orx/host/hostlogfile.h"

using namespace enginetest;
using wyn::ex::UString;

namespace {

UString u(const char16_t* text)
{
    return UString(text);
}

std::vector<std::string> itemsOf(const GeodbDomain& domain)
{
    std::vector<std::string> out;
    for (const UString& item : domain.items())
        out.push_back(item.toUtf8());
    return out;
}

// Picks the class by the start of the text. Whatever does not begin with range_domain becomes a
// coded-value domain, including a text without a keyword such as "Owner:smallint:1:One)".
std::unique_ptr<GeodbDomain> makeDomain(IORXLogFile* log, const UString& definition)
{
    if (definition.startsWith(u(u"range_domain")))
        return std::make_unique<GeodbRangeDomain>(log, definition);
    return std::make_unique<GeodbCodedValueDomain>(log, definition);
}

class DomainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workspace = createWorkspace(dir, "domains.gdb");
        // The same geodatabase seen through its domain interface; parse hands this to the domain,
        // which later adds itself there.
        target = com::Ptr<IWorkspaceDomains>(workspace);
    }

    uint32_t parse(GeodbDomain& domain) { return domain.parseDefinition(target); }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IWorkspaceDomains> target;
    // Shared by the cases within a test, so the loops that count messages clear it before each
    // case.
    orxhost::HostLogFile log;
};

TEST_F(DomainTest, DefinitionTextsAreReadIntoItems)
{
    // message: logged, and the status unless the base's parse failed (1).
    struct Case {
        const char16_t* definition;
        uint32_t message;
        std::vector<std::string> items;
        // Compared only for definitions that are accepted.
        bool referenceOnly;
    } cases[] = {
        {u"coded_domain(Surface)", 0, {"Surface"}, true},
        {u"coded_domain(Owner:char(20))", 0, {"Owner", "char(20)"}, true},
        {u"coded_domain(Owner:smallint)", 901857, {"Owner", "smallint"}, true},
        {u"coded_domain(Owner:char(x))", 901857, {"Owner", "char(x)"}, true},
        {u"coded_domain(Surface:smallint:1)", 901940, {"Surface", "smallint", "1"}, false},
        {u"coded_domain(Surface:smallint:1:Paved)", 0, {"Surface", "smallint", "1", "Paved"}, false},
        {u"coded_domain()", 901940, {}, true},
        {u"coded_domain(Owner:char(20):\"A:1\":\"Smith, Jr.\")",
         0,
         {"Owner", "char(20)", "A:1", "Smith, Jr."},
         false},
        {u"coded_domain(Owner:char(20):\"say \"\"hi\"\"\":Greeting)",
         0,
         {"Owner", "char(20)", "say \"hi\"", "Greeting"},
         false},
        {u"coded_domain(Owner:char(20):A:)", 0, {"Owner", "char(20)", "A", ""}, false},
        {u"Owner:smallint:1:One)", 0, {"Owner", "smallint", "1", "One"}, false},
        {u"range_domain(Depth)", 0, {"Depth"}, true},
        {u"range_domain(Depth:double:0)", 901852, {"Depth", "double", "0"}, false},
        {u"range_domain(Depth:double:0:250.5)", 0, {"Depth", "double", "0", "250.5"}, false},
        {u"range_domain()", 901852, {}, false},
    };
    for (const Case& c : cases) {
        log.clear();
        auto domain = makeDomain(&log, u(c.definition));
        uint32_t status = parse(*domain);
        // Checked for refused definitions too: the items read before the refusal stay in the
        // domain, such as Owner and smallint for "coded_domain(Owner:smallint)".
        EXPECT_EQ(itemsOf(*domain), c.items) << narrow(c.definition);
        if (c.message == 0) {
            EXPECT_EQ(status, 0u) << narrow(c.definition);
            EXPECT_EQ(domain->isReferenceOnly(), c.referenceOnly) << narrow(c.definition);
            // The first item is the domain's name.
            EXPECT_EQ(domain->getName().toUtf8(), c.items[0]);
        } else {
            // A definition with items returns the message number itself. One without, such as
            // "coded_domain()", logs 901940 but returns 1.
            EXPECT_EQ(status, c.items.empty() ? 1u : c.message) << narrow(c.definition);
            EXPECT_EQ(log.count(c.message), 1u) << narrow(c.definition);
        }
    }
    log.clear();
    // The text is valid here; the missing target alone makes parsing fail with 1 and a message of
    // its own.
    auto noTarget = makeDomain(&log, u(u"coded_domain(Surface)"));
    EXPECT_EQ(noTarget->parseDefinition(nullptr), 1u);
    EXPECT_EQ(log.count(901927), 1u);
}

TEST_F(DomainTest, HostTypeTextsNameTheDomain)
{
    // A character domain keeps its type and width in the host text, while the smallint and range
    // domains give their name alone. Codes, descriptions and bounds are left out, and a name with
    // a space is quoted again.
    struct Case {
        const char16_t* definition;
        const char* hostType;
    } cases[] = {
        {u"coded_domain(Surface:smallint:1:Paved)", "coded_domain(Surface)"},
        {u"coded_domain(Owner:char(20):A:Alpha)", "coded_domain(Owner:char(20))"},
        {u"coded_domain(\"Two words\":char(5))", "coded_domain(\"Two words\":char(5))"},
        {u"range_domain(Depth:double:0:1)", "range_domain(Depth)"},
    };
    for (const Case& c : cases) {
        auto domain = makeDomain(&log, u(c.definition));
        ASSERT_EQ(parse(*domain), 0u) << narrow(c.definition);
        UString text;
        domain->getHostTypeText(text);
        EXPECT_EQ(text.toUtf8(), c.hostType);
    }
}

// A created domain as the geodatabase holds it: codes or bounds as texts.
std::vector<std::string> storedValues(IWorkspaceDomains* target, const UString& name)
{
    std::vector<std::string> out;
    com::Ptr<IDomain> domain;
    // A marker in place of an empty list, so a refused domain can be expected by the same
    // comparison as a stored one.
    if (target->get_DomainByName(com::Bstr(name.utf16()).get(), &domain) != S_OK)
        return {"<missing>"};
    // The leading number is the VARIANT type: 2 is a 16-bit integer, 3 a 32-bit integer, 5 a
    // double, 7 a date and 8 a string. It catches a code stored under the wrong type although its
    // text looks right.
    auto describe = [&](const VARIANT& value) {
        com::Variant text;
        VariantChangeType(&text, &value, 0, VT_BSTR);
        return std::to_string(value.vt) + ":" + narrow(com::bstrView(text.bstrVal));
    };
    // Which interface the object answers to decides whether it is read as codes or as bounds.
    if (com::Ptr<ICodedValueDomain> coded(domain); coded) {
        LONG count = 0;
        coded->get_CodeCount(&count);
        for (LONG i = 0; i < count; ++i) {
            com::Variant value;
            com::Bstr description;
            coded->get_Value(i, &value);
            coded->get_Name(i, description.out());
            out.push_back(describe(value) + "=" + narrow(description.view()));
        }
    } else if (com::Ptr<IRangeDomain> range(domain); range) {
        com::Variant low, high;
        range->get_MinValue(&low);
        range->get_MaxValue(&high);
        out.push_back(describe(low));
        out.push_back(describe(high));
    }
    return out;
}

TEST_F(DomainTest, CodedValueDomainsAreCreatedWithCodesOfTheFieldType)
{
    struct Case {
        const char16_t* definition;
        // The message expected in the log, or 0 for a domain that is created. It is not always
        // what addToWorkspace returns.
        uint32_t status;
        // The cases show how codes are converted. 40000 exceeds the smallint maximum of 32767 but
        // fits an integer. " +12abc" becomes 12, since leading blanks and a sign are accepted and
        // reading stops at the first non-digit. For a boolean, y and TRUE become -1, n and False
        // become 0, and "1" is refused.
        std::vector<std::string> stored;  // "vartype:text=description"
    } cases[] = {
        {u"coded_domain(S1:smallint:1:Paved:2:Gravel)", 0, {"2:1=Paved", "2:2=Gravel"}},
        {u"coded_domain(S2:smallint:40000:Big)", 901944, {"<missing>"}},
        {u"coded_domain(S3:integer:40000:Big)", 0, {"3:40000=Big"}},
        {u"coded_domain(S4:smallint: +12abc:Twelve)", 0, {"2:12=Twelve"}},
        {u"coded_domain(S5:smallint:abc:None)", 901944, {"<missing>"}},
        {u"coded_domain(B1:boolean:y:Yes:n:No)", 0, {"2:-1=Yes", "2:0=No"}},
        {u"coded_domain(B2:boolean:TRUE:Yes:False:No)", 0, {"2:-1=Yes", "2:0=No"}},
        {u"coded_domain(B3:boolean:1:Yes)", 901943, {"<missing>"}},
        {u"coded_domain(R1:double:0.5:Half)", 0, {"5:0.5=Half"}},
        {u"coded_domain(C1:char(5):A:Alpha:B:Beta)", 0, {"8:A=Alpha", "8:B=Beta"}},
        {u"coded_domain(C2:char(5):A:Alpha:A:Again)", 901918, {"<missing>"}},
        {u"coded_domain(T1:texture:A:Alpha)", 901941, {"<missing>"}},
    };
    for (const Case& c : cases) {
        log.clear();
        GeodbCodedValueDomain domain(&log, u(c.definition));
        ASSERT_EQ(parse(domain), 0u) << narrow(c.definition);
        // The listed check failures return a plain 1, and the specific number is found only in the
        // log.
        EXPECT_EQ(domain.addToWorkspace(), c.status == 0 ? 0u
                                                         : (c.status == 901941 || c.status == 901943 ||
                                                                    c.status == 901944 || c.status == 901918
                                                                ? 1u
                                                                : c.status))
            << narrow(c.definition);
        if (c.status)
            EXPECT_EQ(log.count(c.status), 1u) << narrow(c.definition);
        else
            EXPECT_EQ(log.count(402018), 1u) << narrow(c.definition);
        // One refused code keeps the complete domain out of the geodatabase; no part of it is
        // stored.
        EXPECT_EQ(storedValues(target, domain.getName()), c.stored) << narrow(c.definition);
    }
    const orxhost::LogRecord* added = nullptr;
    log.clear();
    GeodbCodedValueDomain described(&log, u(u"coded_domain(D1:char(3):A:Alpha:B:Beta)"));
    parse(described);
    EXPECT_EQ(described.addToWorkspace(), 0u);
    added = log.lastMessage(402018);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->params[0], "D1");
    EXPECT_EQ(added->params[1], "char(3)");
    // The pairs are written as code:description and joined by a comma and two spaces.
    EXPECT_EQ(added->params[2], "A:Alpha,  B:Beta");
}

TEST_F(DomainTest, RangeDomainsCheckTheirBoundsByFieldType)
{
    struct Case {
        const char16_t* definition;
        uint32_t message;
        // Given only where the message names a value. With both bounds out of range, as in
        // 3000000000 and 4000000000, it is the lower one that is named.
        std::string offending;  // the value 901946 names
        // Equal bounds such as 2 and 2 are accepted; reversed ones are refused, with 901945 for
        // integers and 901931 for dates.
        std::vector<std::string> stored;
    } cases[] = {
        {u"range_domain(D1:double:0:250.5)", 0, "", {"5:0", "5:250.5"}},
        {u"range_domain(D2:double:2:2)", 0, "", {"5:2", "5:2"}},
        {u"range_domain(F1:boolean:0:1)", 901942, "", {"<missing>"}},
        {u"range_domain(F2:char(5):a:z)", 901878, "", {"<missing>"}},
        {u"range_domain(F3:guid:a:z)", 901727, "", {"<missing>"}},
        {u"range_domain(L1:integer:10:5)", 901945, "", {"<missing>"}},
        {u"range_domain(L2:integer:5:x)", 901946, "x", {"<missing>"}},
        {u"range_domain(L3:integer:3000000000:4000000000)", 901946, "3000000000", {"<missing>"}},
        {u"range_domain(L4:float:1e400:1)", 901946, "1e400", {"<missing>"}},
        {u"range_domain(L5:integer:1:20)", 0, "", {"3:1", "3:20"}},
        // The plug-in's checks let it pass; the geodatabase refuses the bound.
        {u"range_domain(L6:smallint:0:100000)", 901726, "", {"<missing>"}},
        {u"range_domain(T1:date:2020-01-01:2020-12-31)", 0, "", {"7:1/1/2020", "7:12/31/2020"}},
        {u"range_domain(T2:date:2021-01-01:2020-01-01)", 901931, "", {"<missing>"}},
        {u"range_domain(T3:date:yesterday:2020-01-01)", 901946, "yesterday", {"<missing>"}},
    };
    for (const Case& c : cases) {
        log.clear();
        GeodbRangeDomain domain(&log, u(c.definition));
        ASSERT_EQ(parse(domain), 0u) << narrow(c.definition);
        uint32_t status = domain.addToWorkspace();
        if (c.message == 0) {
            EXPECT_EQ(status, 0u) << narrow(c.definition) << " logged " << log.lines().size();
            EXPECT_EQ(log.count(402020), 1u) << narrow(c.definition);
        } else {
            EXPECT_EQ(status, 1u) << narrow(c.definition);
            // An assertion that ends the test, because the message is read through a pointer next.
            ASSERT_EQ(log.count(c.message), 1u) << narrow(c.definition);
            if (!c.offending.empty()) {
                EXPECT_EQ(log.lastMessage(c.message)->params[1], c.offending) << narrow(c.definition);
            }
        }
        std::vector<std::string> stored = storedValues(target, domain.getName());
        // Tests whether the expected text starts with "7:", a date. The text of a converted date
        // depends on the locale, so for dates the number of bounds and the type are compared
        // instead of the text.
        if (c.stored.size() == 2 && c.stored[0].rfind("7:", 0) == 0) {
            ASSERT_EQ(stored.size(), 2u);
            EXPECT_EQ(stored[0].substr(0, 2), "7:");
        } else {
            EXPECT_EQ(stored, c.stored) << narrow(c.definition);
        }
    }
}

TEST_F(DomainTest, ADateRangeWritesItsMinimumBeforeItFindsTheOrderWrong)
{
    GeodbRangeDomain domain(&log, u(u"range_domain(Late:date:2021-06-01:2020-01-01)"));
    ASSERT_EQ(parse(domain), 0u);
    EXPECT_EQ(domain.addToWorkspace(), 1u);
    // The failed call leaves its domain object behind, and that object can still be inspected.
    ASSERT_TRUE(domain.esriDomain());
    com::Variant minimum;
    com::Ptr<IRangeDomain>(domain.esriDomain())->get_MinValue(&minimum);
    // The date type shows that the minimum had been set before the two bounds were compared.
    EXPECT_EQ(minimum.vt, VT_DATE);
    const orxhost::LogRecord* message = log.lastMessage(901931);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->params[0], "Late");
}

TEST_F(DomainTest, DefinitionTextsRoundTripThroughTheGeodatabase)
{
    const char16_t* definitions[] = {
        u"coded_domain(Surface:smallint:1:Paved:2:Gravel)",
        u"coded_domain(Owner:char(20):\"A:1\":\"Smith, Jr.\":B:Brown)",
        u"coded_domain(Whole:integer:-5:Minus:7:Seven)",
        u"range_domain(Depth:double:0:250.5)",
        u"range_domain(Level:integer:-10:10)",
        // Dates read back as host date-time texts, the form they are given in here.
        u"coded_domain(Opened:date:20200101:First:20210630123000:Second)",
        u"range_domain(Season:date:20200301:20200601)",
    };
    // Each text takes the full way round: it is parsed and stored, found again by name, attached
    // to a fresh object, written out as text, and that text is compared with the first domain.
    for (const char16_t* definition : definitions) {
        auto created = makeDomain(&log, u(definition));
        ASSERT_EQ(parse(*created), 0u) << narrow(definition);
        ASSERT_EQ(created->addToWorkspace(), 0u) << narrow(definition);
        com::Ptr<IDomain> stored;
        ASSERT_EQ(target->get_DomainByName(com::Bstr(created->getName().utf16()).get(), &stored), S_OK);
        // Built without a definition, so whatever it later reports must come from the attached
        // domain.
        std::unique_ptr<GeodbDomain> read;
        if (created->isRangeDomain())
            read = std::make_unique<GeodbRangeDomain>(&log);
        else
            read = std::make_unique<GeodbCodedValueDomain>(&log);
        ASSERT_EQ(read->attach(stored), 0u);
        if (!created->isRangeDomain()) {
            EXPECT_TRUE(read->isReferenceOnly()) << "an attached domain holds no items";
        }
        UString declared, text;
        // An ArcObjects domain has a field type but no text width, so the width cannot be read
        // back and has to be supplied.
        if (std::u16string_view(definition).find(u"char(20)") != std::u16string_view::npos)
            declared = u(u"char(20)");
        // The argument works both ways: the declared type goes in and the complete definition
        // comes out.
        text = declared;
        ASSERT_EQ(read->getDefinitionText(text), 0u) << narrow(definition);
        bool same = false;
        EXPECT_EQ(created->matchesDefinition(text, same), 0u);
        EXPECT_TRUE(same) << narrow(definition) << " read back as " << text.toUtf8();
        // Coded domains without dates must return the same characters. For ranges and dates it is
        // enough that the definition matches.
        if (!created->isRangeDomain() &&
            std::u16string_view(definition).find(u"date") == std::u16string_view::npos) {
            EXPECT_EQ(text.toUtf8(), narrow(definition)) << "the text is the same, quoting included";
        }
    }
}

TEST_F(DomainTest, DefinitionsAreComparedWithoutWidthsAndWithBooleanCodes)
{
    struct Case {
        // The widths in char(10) and char(50) do not count, and boolean y and n equal the stored
        // codes -1 and 0, so a code of 1 differs. Date bounds are compared as written: 2020-1-1
        // does not match 2020-01-01 although it is the same day.
        const char16_t* mine;
        const char16_t* other;
        bool same;
    } cases[] = {
        {u"coded_domain(Surface:char(10):A:Asphalt)", u"coded_domain(Surface:char(50):A:Asphalt)", true},
        {u"coded_domain(Flag:boolean:y:Yes:n:No)", u"coded_domain(Flag:smallint:-1:Yes:0:No)", true},
        {u"coded_domain(Flag:boolean:y:Yes:n:No)", u"coded_domain(Flag:smallint:1:Yes:0:No)", false},
        {u"coded_domain(Code:integer:1:One)", u"coded_domain(Code:integer(9):1:One)", true},
        {u"coded_domain(Code:integer:1:One)", u"range_domain(Code:integer:1:One)", false},
        {u"coded_domain(Code:integer:1:One)", u"coded_domain(Code:integer:1:Uno)", false},
        {u"range_domain(Day:date:2020-01-01:2020-02-01)", u"range_domain(Day:date:2020-01-01:2020-02-01)",
         true},
        {u"range_domain(Day:date:2020-01-01:2020-02-01)", u"range_domain(Day:date:2020-1-1:2020-02-01)",
         false},
    };
    for (const Case& c : cases) {
        auto domain = makeDomain(&log, u(c.mine));
        ASSERT_EQ(parse(*domain), 0u);
        // Starts as the wrong answer, so the call has to set it.
        bool same = !c.same;
        // The status is 0 for different definitions as well; the answer is in same alone.
        EXPECT_EQ(domain->matchesDefinition(u(c.other), same), 0u);
        EXPECT_EQ(same, c.same) << narrow(c.mine) << " vs " << narrow(c.other);
    }
}

TEST_F(DomainTest, CodesOfRealFieldsResolveAsNumbers)
{
    // The codes are doubles, so a lookup has to compare numbers: 1e+06 and 1000000.0 both mean
    // 1000000, and 2.5e-1 means 0.25.
    GeodbCodedValueDomain created(&log, u(u"coded_domain(Depth:double:1000000:Deep:0.25:Shallow)"));
    ASSERT_EQ(parse(created), 0u);
    ASSERT_EQ(created.addToWorkspace(), 0u);
    com::Ptr<IDomain> stored;
    target->get_DomainByName(com::Bstr(u"Depth").get(), &stored);
    GeodbCodedValueDomain read(&log);
    EXPECT_EQ(read.attach(stored), 0u);
    // The host's texts of the values, not the domain's.
    for (auto [code, expected] :
         {std::pair{u"1e+06", "Deep"}, std::pair{u"1000000.0", "Deep"}, std::pair{u"2.5e-1", "Shallow"},
          std::pair{u"7", ""}, std::pair{u"1e+06x", ""}}) {
        // Fresh for each code, so an empty result means that nothing was found: 7 is a number but
        // no code, and 1e+06x is not a number as a whole.
        UString description;
        EXPECT_EQ(read.lookupDescription(u(code), description), 0u);
        EXPECT_EQ(description.toUtf8(), expected) << narrow(code);
    }
}

TEST_F(DomainTest, CodesResolveToDescriptionsAndBackFirstEntryWinning)
{
    // Road stands under both 1 and 3. From code to description this is harmless, but the way back
    // has to choose, and it takes the first entry, 1.
    GeodbCodedValueDomain created(&log, u(u"coded_domain(Kind:integer:1:Road:2:Path:3:Road)"));
    ASSERT_EQ(parse(created), 0u);
    ASSERT_EQ(created.addToWorkspace(), 0u);
    com::Ptr<IDomain> stored;
    target->get_DomainByName(com::Bstr(u"Kind").get(), &stored);
    GeodbCodedValueDomain read(&log);
    EXPECT_EQ(read.attach(stored), 0u);
    UString description(u"unchanged");
    EXPECT_EQ(read.lookupDescription(u(u"2"), description), 0u);
    EXPECT_EQ(description.toUtf8(), "Path");
    description = u(u"unchanged");
    // An unknown code is not an error: the status is still 0, so a caller that must know asks
    // isNotCode.
    EXPECT_EQ(read.lookupDescription(u(u"9"), description), 0u);
    EXPECT_EQ(description.toUtf8(), "unchanged") << "a text that is no code leaves the description alone";
    UString code;
    read.codeForDescription(u(u"Road"), code);
    EXPECT_EQ(code.toUtf8(), "1");
    EXPECT_TRUE(read.isNotCode(u(u"4")));
    EXPECT_FALSE(read.isNotCode(u(u"3")));
    UString fieldType;
    EXPECT_EQ(read.getFieldType(fieldType), 0u);
    EXPECT_EQ(fieldType.toUtf8(), "integer");
    // A range has no descriptions, so the lookup fails with 1 instead of finding nothing.
    GeodbRangeDomain range(&log);
    EXPECT_EQ(range.lookupDescription(u(u"1"), description), 1u);
}

TEST_F(DomainTest, ARefusedDomainIsReportedWithTheGeodatabasesText)
{
    GeodbCodedValueDomain first(&log, u(u"coded_domain(Twice:integer:1:One)"));
    ASSERT_EQ(parse(first), 0u);
    ASSERT_EQ(first.addToWorkspace(), 0u);
    // The same name with other codes: parsing accepts it, and the refusal comes from the
    // geodatabase when the domain is added.
    GeodbCodedValueDomain second(&log, u(u"coded_domain(Twice:integer:2:Two)"));
    ASSERT_EQ(parse(second), 0u);
    // Here the message number itself is returned, while the plug-in's own checks on codes and
    // bounds return 1.
    EXPECT_EQ(second.addToWorkspace(), 901877u);
    const orxhost::LogRecord* message = log.lastMessage(901877);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->params[0], "Twice");
    // The error code is logged as a signed decimal number, hence the cast.
    EXPECT_EQ(message->params[1], std::to_string(static_cast<int32_t>(fdo::E_DOMAIN_ALREADY_EXISTS)));
    EXPECT_NE(message->params[2].find("exists already"), std::string::npos);
    // A domain object that cannot be made surfaces as the COM error of its
    // first use.
    com::faults().arm(com::queryFaultName(IID_ICodedValueDomain), E_OUTOFMEMORY, {}, com::kAlways);
    GeodbCodedValueDomain third(&log, u(u"coded_domain(Third:integer:2:Two)"));
    ASSERT_EQ(parse(third), 0u);
    // This failure leaves as an exception and not as a status. The check does not end the test, so
    // the reset below runs even if nothing is thrown.
    EXPECT_THROW((void)third.addToWorkspace(), com::ComError);
    // The armed fault does not belong to this test's objects; left in place, it would break later
    // tests that use coded-value domains.
    com::faults().reset();
}

}  // namespace
