// Host attributes into the row buffer of a row being written: every host
// attribute kind into every field type, the values refused with their
// messages, names matched without regard to case, texts cut to their
// field, subtypes and resolved domain descriptions.
#include "dataset/geodbfields.h"

#include "dataset/geodbcodedvaluedomain.h"

#include "datasettesting.h"

#include "core/writersettings.h"

#include <functional>

using namespace dstest;

namespace {

using Setter = std::function<void(IORXFeature&)>;

// Checks GeodbFields in its writing role. write() makes a row buffer from the current table,
// attaches it to a GeodbFields built from a table description and the writer settings, and returns
// the status of writeRowValues. stored() then reads a field of the buffer back as text; the row
// itself is never stored in the table. Two tests loop over lists of cases, and others arm a fault
// in an engine call and expect the row to be refused. Tests that need a domain put it into the
// workspace and into writer.domains, and then point table at a table that uses it.
class WritingFields : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        writer.formatType = kFormatFile;
        workspace = makeGeodatabase(dir.path());
        // Text is five code units wide; the tests that cut or just fill a text depend on this
        // width.
        table = makeTable(workspace, u"Samples",
                          {{u"Small", esriFieldTypeSmallInteger},
                           {u"Whole", esriFieldTypeInteger},
                           {u"Big", esriFieldTypeBigInteger},
                           {u"Single", esriFieldTypeSingle},
                           {u"Real", esriFieldTypeDouble},
                           {u"Text", esriFieldTypeString, 5},
                           {u"Day", esriFieldTypeDate},
                           {u"Ident", esriFieldTypeGUID},
                           {u"Bytes", esriFieldTypeBlob}});
    }

    // Writes the feature into a fresh row buffer: the status, and the
    // buffer to read back.
    uint32_t write(IORXFeature& feature, com::Ptr<IRowBuffer>& buffer, const TableDescription& description)
    {
        // The buffer is made from whatever table points to, so a test that switches tables must do
        // so before it writes.
        EXPECT_EQ(table->CreateRowBuffer(&buffer), S_OK);
        com::Ptr<IFields> fields;
        buffer->get_Fields(&fields);
        GeodbFields list(&log, description, &writer, com::Ptr<IUnknown>(table));
        // The fields come from the buffer itself, so the positions used for writing belong to the
        // buffer being filled.
        list.attachRowBuffer(fields, buffer);
        return list.writeRowValues(feature);
    }

    // A description with nothing but the name, which means no subtypes. The name also appears in
    // the messages about refused values.
    uint32_t write(IORXFeature& feature, com::Ptr<IRowBuffer>& buffer)
    {
        TableDescription description;
        description.name = ORXObsoleteStringImp("Samples");
        return write(feature, buffer, description);
    }

    // Looks the position up in the current table, which has to be the one the buffer came from.
    LONG index(const std::u16string& field) { return fieldIndex(table, field); }

    // Values that have no text of their own come back as markers in angle brackets, which keeps a
    // null apart from an empty text.
    std::string stored(IRowBuffer* buffer, const std::u16string& field)
    {
        com::Variant v;
        EXPECT_EQ(buffer->get_Value(index(field), &v), S_OK);
        com::Variant text;
        if (v.vt == VT_NULL)
            return "<null>";
        // Tested before the conversion, because VariantChangeType turns an empty variant into an
        // empty text and the two could no longer be told apart.
        if (v.vt == VT_EMPTY)
            return "<empty>";
        if (v.vt == VT_UNKNOWN)
            return "<blob>";
        // The first test above is needed for a similar reason: a null cannot be converted to a
        // text at all.
        if (VariantChangeType(&text, &v, 0, VT_BSTR) != S_OK)
            return "<?>";
        std::string out;
        // Each code unit is narrowed to one char, which is right for ASCII only. Tests with other
        // characters compare the BSTR itself.
        for (char16_t c : std::u16string_view(text.bstrVal, SysStringLen(text.bstrVal)))
            out += static_cast<char>(c);
        return out;
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<ITable> table;
    // Shared by all writes of a test, so its counters add up over them and its settings stay until
    // they are changed.
    GeodbWriterSettings writer{&log};
};

// The limits show in the numbers: 70000 is above the 32767 of a smallint, and 5000000000 is above
// the 2147483647 of an integer but fits a big integer. "yes" becomes -1, the value of
// VARIANT_TRUE. An empty text is stored as a null in a double or date field, but as an empty text
// in a text field.
TEST_F(WritingFields, HostValuesIntoEveryFieldType)
{
    struct Case {
        const char* name;
        // The column to read back. It is kept apart from the attribute name because some cases
        // write the name in another case.
        std::u16string field;
        Setter set;
        uint32_t status;
        std::string stored;  // read back as text; empty when the row is refused
        // Zero means that no message is checked. The invalid date relies on this: its case expects
        // the refusal and names no message.
        uint32_t message = 0;
    } cases[] = {
        {"int16 into smallint", u"Small", [](IORXFeature& f) { f.setAttributeInt16("Small", -7); }, 0, "-7"},
        {"text into smallint", u"Small", [](IORXFeature& f) { f.setAttribute("Small", "12"); }, 0, "12"},
        {"yes into smallint", u"Small", [](IORXFeature& f) { f.setAttribute("Small", "yes"); }, 0, "-1"},
        {"out of range for smallint", u"Small", [](IORXFeature& f) { f.setAttributeInt("Small", 70000); }, 1,
         "", 402027},
        {"word into smallint", u"Small", [](IORXFeature& f) { f.setAttribute("Small", "many"); }, 1, "",
         402027},
        {"int32 into integer", u"Whole", [](IORXFeature& f) { f.setAttributeInt("Whole", 123456); }, 0,
         "123456"},
        {"int64 into integer", u"Whole", [](IORXFeature& f) { f.setAttributeInt64("Whole", 5000000000); }, 1,
         "", 402027},
        {"int64 into big integer", u"Big", [](IORXFeature& f) { f.setAttributeInt64("Big", 5000000000); }, 0,
         "5000000000"},
        {"real into single", u"Single", [](IORXFeature& f) { f.setAttributeReal("Single", 1.5); }, 0, "1.5"},
        {"real into double", u"Real", [](IORXFeature& f) { f.setAttributeReal("Real", 2.25); }, 0, "2.25"},
        {"text into double", u"Real", [](IORXFeature& f) { f.setAttribute("Real", "3.5"); }, 0, "3.5"},
        {"word into double", u"Real", [](IORXFeature& f) { f.setAttribute("Real", "lots"); }, 1, "", 402027},
        {"empty text into double", u"Real", [](IORXFeature& f) { f.setAttribute("Real", ""); }, 0, "<null>"},
        {"number into text", u"Text", [](IORXFeature& f) { f.setAttributeInt("Text", 42); }, 0, "42"},
        {"long text is cut", u"Text", [](IORXFeature& f) { f.setAttribute("Text", "abcdefgh"); }, 0, "abcde"},
        {"empty text", u"Text", [](IORXFeature& f) { f.setAttribute("Text", ""); }, 0, ""},
        {"date", u"Day", [](IORXFeature& f) { f.setAttribute("Day", "20240131"); }, 0, "<date>"},
        {"no date", u"Day", [](IORXFeature& f) { f.setAttribute("Day", "20241399"); }, 1, ""},
        {"empty date", u"Day", [](IORXFeature& f) { f.setAttribute("Day", "00000000"); }, 0, "<null>"},
        {"guid gains braces", u"Ident",
         [](IORXFeature& f) { f.setAttribute("Ident", "8C1D5E4B-1111-2222-3333-444455556666"); }, 0,
         "{8C1D5E4B-1111-2222-3333-444455556666}"},
        {"bytes into blob", u"Bytes",
         [](IORXFeature& f) { f.setAttributeEncoded("Bytes", "\x01\x02\x03", 3, "orx-binary"); }, 0,
         "<blob>"},
        {"null into double", u"Real", [](IORXFeature& f) { f.setAttributeNull("Real", 9); }, 0, "<null>"},
        {"null into text", u"Text", [](IORXFeature& f) { f.setAttributeNull("Text", 12); }, 0, "<null>"},
        {"null into date", u"Day", [](IORXFeature& f) { f.setAttributeNull("Day", 11); }, 0, "<null>"},
        {"empty text into date", u"Day", [](IORXFeature& f) { f.setAttribute("Day", ""); }, 0, "<null>"},
        {"name in other case", u"Whole", [](IORXFeature& f) { f.setAttributeInt("WHOLE", 9); }, 0, "9"},
        {"text name in other case", u"Text", [](IORXFeature& f) { f.setAttribute("TEXT", "abc"); }, 0, "abc"},
        {"date name in other case", u"Day", [](IORXFeature& f) { f.setAttribute("DAY", "20240131"); }, 0,
         "<date>"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count below cannot include a message from an earlier
        // one.
        log.clear();
        orxhost::HostFeature feature;
        c.set(feature);
        com::Ptr<IRowBuffer> buffer;
        EXPECT_EQ(write(feature, buffer), c.status) << c.name << orxhost::test::describe(log);
        if (c.message)
            EXPECT_EQ(log.count(c.message), 1u) << c.name;
        // A refused row may have been filled in part, so its buffer is not looked at.
        if (c.status)
            continue;
        std::string got = stored(buffer, c.field);
        // The text form of a date depends on the locale, so the marker leads to a comparison of
        // the type and the number instead.
        if (c.stored == "<date>") {
            com::Variant v;
            buffer->get_Value(index(c.field), &v);
            EXPECT_EQ(v.vt, VT_DATE) << c.name;
            // A DATE counts days from 30 December 1899; the time would be the fraction, which is
            // zero here.
            EXPECT_EQ(v.date, 45322.0) << c.name;  // 2024-01-31 at midnight
        } else {
            EXPECT_EQ(got, c.stored) << c.name;
        }
    }
    // The writer is not reset between the cases, so this is the total over the whole list, in
    // which one text is too long for its field.
    EXPECT_EQ(writer.truncatedTextValues, 1u);
}

// The text has six code units for a field of five. Cutting at five would keep half of the pair, so
// the cut moves back to four.
TEST_F(WritingFields, CuttingATextKeepsSurrogatePairsWhole)
{
    orxhost::HostFeature feature;
    // Four letters and a character outside the basic plane: five units
    // would split its pair.
    const std::string bytes = testsupport::utf16leBytes(u"abcd\U0001F600");
    // The length is given in bytes, 12 for the six code units.
    feature.setAttributeEncoded("Text", bytes.data(), static_cast<uint32_t>(bytes.size()), "utf-16le");
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(write(feature, buffer), 0u);
    EXPECT_EQ(stored(buffer, u"Text"), "abcd");
}

TEST_F(WritingFields, TextsBeyondAsciiKeepEveryCodeUnit)
{
    orxhost::HostFeature feature;
    feature.setAttribute("Text", "Zo\xEB \x80");  // the system encoding: e with diaeresis, euro sign
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(write(feature, buffer), 0u);
    com::Variant v;
    ASSERT_EQ(buffer->get_Value(index(u"Text"), &v), S_OK);
    ASSERT_EQ(v.vt, VT_BSTR);
    // Five code units just fill the field, so nothing is cut. The BSTR is compared directly
    // because stored() would lose the upper byte of the euro sign.
    EXPECT_EQ(com::bstrView(v.bstrVal), u"Zo\u00EB \u20AC");
}

TEST_F(WritingFields, SubtypeCodesNamesAndResolvedDescriptions)
{
    GeodbCodedValueDomain* surface = nullptr;
    {
        auto domain = std::make_shared<GeodbCodedValueDomain>(
            &log, wyn::ex::UString(u"coded_domain(Surface:smallint:1:Paved:2:Gravel)"));
        // The definition is parsed before the domain is added, since parsing is what gives the
        // domain its name and codes.
        ASSERT_EQ(domain->parseDefinition(com::Ptr<IWorkspaceDomains>(workspace)), 0u);
        ASSERT_EQ(domain->addToWorkspace(), 0u);
        // The plain pointer stays valid after this block because writer.domains shares ownership
        // of the domain.
        surface = domain.get();
        writer.domains[domain->getName()] = domain;
        // The test has filled the map itself, so it also sets the flag that says the domains are
        // loaded.
        writer.domainsLoaded = true;
    }
    com::Ptr<ITable> roads =
        makeTable(workspace, u"Roads",
                  {{u"Kind", esriFieldTypeInteger},
                   {u"Surface", esriFieldTypeSmallInteger, 0, u"", surface->esriDomain()}});
    // From here on write(), index() and stored() work on Roads.
    table = roads;
    // The two maps must mirror each other, code to name and name to code. The description only
    // points to them, so they have to outlive the writes below.
    GeodbSubtypeCodeNames codes(orxHashUInt32, 16, orxEqualUInt32);
    GeodbSubtypeNameCodes names(orxHashString, 16, orxEqualString);
    codes.set(10, "Primary");
    codes.set(20, "Secondary");
    names.set("Primary", 10);
    names.set("Secondary", 20);
    TableDescription description;
    description.name = ORXObsoleteStringImp("Roads");
    description.subtypeCodes = &codes;
    description.subtypeNames = &names;
    description.subtypeFieldName = "Kind";
    // Used when a feature gives neither the subtype field nor geodb_subtype_name. The "default"
    // case shows it: 10 is stored, the status is 0 and a message is logged.
    description.defaultSubtypeCode = 10;
    struct Case {
        const char* name;
        Setter set;
        uint32_t status;
        std::string kind;
        std::string surfaceValue;
        uint32_t message = 0;
    } cases[] = {
        {"code", [](IORXFeature& f) { f.setAttributeInt("Kind", 20); }, 0, "20", "<null>"},
        {"unknown code", [](IORXFeature& f) { f.setAttributeInt("Kind", 7); }, 1, "", "", 402023},
        {"not integral", [](IORXFeature& f) { f.setAttributeReal("Kind", 2.5); }, 1, "", "", 402023},
        {"by name", [](IORXFeature& f) { f.setAttribute("geodb_subtype_name", "Secondary"); }, 0, "20",
         "<null>"},
        {"unknown name", [](IORXFeature& f) { f.setAttribute("geodb_subtype_name", "Tertiary"); }, 1, "", "",
         402023},
        {"default", [](IORXFeature&) {}, 0, "10", "<null>", 901987},
        {"description", [](IORXFeature& f) { f.setAttribute("Surface_resolved", "Gravel"); }, 0, "10", "2"},
        {"description as value", [](IORXFeature& f) { f.setAttribute("Surface", "Gravel"); }, 1, "", "",
         402027},
    };
    // A description finds its code only through Surface_resolved, where "Gravel" gives 2; the same
    // text as the value of Surface is refused. A subtype of 2.5 is refused with the same message
    // as the unknown code 7.
    for (const Case& c : cases) {
        log.clear();
        orxhost::HostFeature feature;
        c.set(feature);
        com::Ptr<IRowBuffer> buffer;
        EXPECT_EQ(write(feature, buffer, description), c.status) << c.name << orxhost::test::describe(log);
        if (c.message)
            EXPECT_EQ(log.count(c.message), 1u) << c.name;
        if (c.status)
            continue;
        EXPECT_EQ(stored(buffer, u"Kind"), c.kind) << c.name;
        EXPECT_EQ(stored(buffer, u"Surface"), c.surfaceValue) << c.name;
    }
    // An update leaves a missing subtype field alone.
    writer.currentFeatureOperation = kOperationUpdate;
    orxhost::HostFeature update;
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(write(update, buffer, description), 0u);
    // The same feature without attributes got the default 10 in the loop above, where the
    // operation had not been set to an update.
    EXPECT_EQ(stored(buffer, u"Kind"), "<null>");
}

TEST_F(WritingFields, RefusedValueStopsTheRow)
{
    // Fails one put_Value. Whole is the only attribute of the feature, so that is the field the
    // message must name.
    com::faults().arm("IRowBuffer::put_Value", E_INVALIDARG, u"not here", 1);
    orxhost::HostFeature feature;
    feature.setAttributeInt("Whole", 5);
    com::Ptr<IRowBuffer> buffer;
    EXPECT_EQ(write(feature, buffer), 1u);
    EXPECT_TRUE(
        orxhost::test::logged(log, 901844, kORXError, {"Whole", "Samples", "-2147024809", "not here"}));
}

}  // namespace

namespace {

// A blob the stream refuses fails the row with the field, the table and
// the refusal; nothing is stored in its place.
TEST_F(WritingFields, RefusedBlobImportFailsTheRow)
{
    com::faults().arm("IMemoryBlobStream::ImportMemory", E_OUTOFMEMORY, u"no room", 1);
    orxhost::HostFeature feature;
    // The length is given so that the three bytes are taken as they are and not as a text that
    // ends at a zero.
    const std::string bytes("\x01\x02\x03", 3);
    feature.setAttributeEncoded("Bytes", bytes.data(), 3, "orx-binary");
    com::Ptr<IRowBuffer> buffer;
    EXPECT_EQ(write(feature, buffer), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, 402117, kORXError, {"Bytes", "Samples", "-2147024882"}))
        << orxhost::test::describe(log);
}

}  // namespace

namespace {

// A description beyond ASCII arrives in the host's system encoding and
// finds its code.
TEST_F(WritingFields, DescriptionsBeyondAsciiFindTheirCodes)
{
    auto domain = std::make_shared<GeodbCodedValueDomain>(
        &log, wyn::ex::UString(u"coded_domain(Ground:smallint:1:Wiese:2:Geb\u00fcsch)"));
    ASSERT_EQ(domain->parseDefinition(com::Ptr<IWorkspaceDomains>(workspace)), 0u);
    ASSERT_EQ(domain->addToWorkspace(), 0u);
    // Registered under the name taken from the parsed definition, so this has to come after
    // parseDefinition.
    writer.domains[domain->getName()] = domain;
    writer.domainsLoaded = true;
    table = makeTable(workspace, u"Plots",
                      {{u"Ground", esriFieldTypeSmallInteger, 0, u"", domain->esriDomain()}});
    TableDescription description;
    description.name = ORXObsoleteStringImp("Plots");
    orxhost::HostFeature feature;
    // The byte FC stands for the same letter as U+00FC in the definition. The two match only if
    // the attribute is converted before the descriptions are compared.
    feature.setAttribute("Ground_resolved", "Geb\xFCsch");
    com::Ptr<IRowBuffer> buffer;
    ASSERT_EQ(write(feature, buffer, description), 0u) << orxhost::test::describe(log);
    EXPECT_EQ(stored(buffer, u"Ground"), "2");
}

}  // namespace
