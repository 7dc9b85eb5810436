/*
 * Creates a file geodatabase with two domains, a table that covers many field types and a point
 * class of any size from four points up. createSampleGeodatabase checks the path, makes the
 * domains, and hands them to makeInspections and makeWells, whose fields refer to them. The table
 * gets its few rows one at a time through store, while the points go through an insert cursor that
 * suits large numbers. Failures inside arrive as exceptions and leave as a message; an empty
 * string means success.
 */
#include "samplegdb.h"

#include "engineobjects.h"

#include "arcobjects/geometryenums.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace samplegdb {

namespace {

namespace fs = std::filesystem;

com::Ptr<IDomain> codedDomain(IWorkspaceDomains* domains)
{
    auto domain = create<IDomain>(CLSID_CodedValueDomain, "the coded-value domain");
    check(domain->put_Name(text(u"SurfaceType").get()), "naming the coded-value domain");
    check(domain->put_Description(text(u"Surface of the access road").get()), "describing the domain");
    check(domain->put_FieldType(esriFieldTypeSmallInteger), "the domain's field type");
    com::Ptr<ICodedValueDomain> codes(domain);
    // The codes are int16_t so that their variants match the domain's small integer type.
    const std::pair<int16_t, std::u16string_view> entries[] = {
        {1, u"Paved"}, {2, u"Gravel"}, {3, u"Dirt track"}};
    for (const auto& [code, name] : entries)
        check(codes->AddCode(com::Variant(code), text(name).get()), "adding a code");
    LONG id = 0;
    check(domains->AddDomain(domain, &id), "adding the coded-value domain");
    return domain;
}

// The domain runs from 0 to 250.5. The sample depths keep within it, and the well Glatt sits
// exactly on the upper end.
com::Ptr<IDomain> rangeDomain(IWorkspaceDomains* domains)
{
    auto domain = create<IDomain>(CLSID_RangeDomain, "the range domain");
    check(domain->put_Name(text(u"DepthRange").get()), "naming the range domain");
    check(domain->put_Description(text(u"Depth in metres").get()), "describing the domain");
    check(domain->put_FieldType(esriFieldTypeDouble), "the domain's field type");
    com::Ptr<IRangeDomain> range(domain);
    check(range->put_MinValue(com::Variant(0.0)), "the range's minimum");
    check(range->put_MaxValue(com::Variant(250.5)), "the range's maximum");
    LONG id = 0;
    check(domains->AddDomain(domain, &id), "adding the range domain");
    return domain;
}

// The specs set the order of the fields; a length of 0 leaves the engine's own. The rows below
// give no OBJECTID or GlobalID, since the engine fills those itself.
void makeInspections(IFeatureWorkspace* workspace, IDomain* coded, IDomain* range)
{
    const FieldSpec specs[] = {
        {u"OBJECTID", esriFieldTypeOID},
        {u"Surface", esriFieldTypeSmallInteger, 0, u"Road surface", coded},
        {u"Visits", esriFieldTypeInteger},
        {u"Rating", esriFieldTypeSingle},
        {u"Depth", esriFieldTypeDouble, 0, u"Depth (m)", range},
        {u"Inspector", esriFieldTypeString, 40},
        {u"InspectedOn", esriFieldTypeDate},
        {u"Photo", esriFieldTypeBlob},
        {u"SiteRef", esriFieldTypeGUID},
        {u"GlobalID", esriFieldTypeGlobalID},
        {u"Category", esriFieldTypeSmallInteger},
    };
    std::vector<com::Ptr<IField>> fields;
    for (const FieldSpec& spec : specs)
        fields.push_back(makeField(spec));
    com::Ptr<ITable> table;
    check(workspace->CreateTable(text(u"Inspections").get(), makeFields(fields), nullptr, nullptr, nullptr,
                                 &table),
          "creating the table");
    // Subtypes are set on the finished table, because they refer to its Category field by name.
    // Routine, listed first, becomes the default.
    addSubtypes(table, u"Category", {{1, u"Routine"}, {2, u"Emergency"}});

    // Each value has the C++ type of its field, such as int16_t for Surface, int32_t for Visits
    // and a float for Rating.
    store(table, {{u"Surface", com::Variant(int16_t{1})},
                  {u"Visits", com::Variant(int32_t{12})},
                  {u"Rating", com::Variant(4.5f)},
                  {u"Depth", com::Variant(12.75)},
                  {u"Inspector", com::Variant(u"Zo\u00eb M\u00fcller")},
                  {u"InspectedOn", com::Variant::fromDate(date(2024, 3, 15, 9, 30, 0))},
                  {u"Photo", blob(std::string_view("\x89PNG\r\n\x1a\n", 8))},
                  {u"SiteRef", com::Variant(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}")},
                  {u"Category", com::Variant(int16_t{1})}});
    // This row tries other edges: a date without a time, which means midnight, text outside Latin
    // script, and a blob that starts with a zero byte, hence the explicit length of 4.
    store(table, {{u"Surface", com::Variant(int16_t{2})},
                  {u"Visits", com::Variant(int32_t{3})},
                  {u"Rating", com::Variant(2.25f)},
                  {u"Depth", com::Variant(240.0)},
                  {u"Inspector", com::Variant(u"\u5c71\u7530 \u592a\u90ce")},
                  {u"InspectedOn", com::Variant::fromDate(date(2023, 11, 2))},
                  {u"Photo", blob(std::string_view("\0\1\2\3", 4))},
                  {u"SiteRef", com::Variant(u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")},
                  {u"Category", com::Variant(int16_t{2})}});
    store(table, {{u"Category", com::Variant(int16_t{1})}});  // every other value null
}

struct Well {
    std::u16string_view name;
    double x, y, z, m;
    int16_t surface;
    double depth;
    int16_t category;
};

// These wells come first in the class. Together they use all three surface codes and both
// categories, and their measures rise from 0 in steps of 1.25. The lower limit of four points
// makes sure that none is cut off.
constexpr Well kWells[] = {
    {u"Limmat", 8.5417, 47.3769, 408.0, 0.0, 1, 35.5, 1},
    {u"Sihl", 8.5275, 47.3686, 412.5, 1.25, 2, 120.0, 2},
    {u"Glatt", 8.5750, 47.4100, 430.0, 2.5, 3, 250.5, 1},
    {u"T\u00f6ss", 8.7240, 47.4990, 441.75, 3.75, 1, 8.0, 2},
};

// Creates the point class and fills it inside one transaction, if the workspace offers
// transactions. The subtypes are in place before the first row goes in.
void makeWells(IFeatureWorkspace* workspace, IDomain* coded, IDomain* range, long points)
{
    com::Ptr<ISpatialReference> reference = wgs84();
    const std::vector<com::Ptr<IField>> fields = {
        makeField({u"OBJECTID", esriFieldTypeOID}),
        shapeField(reference),
        makeField({u"Name", esriFieldTypeString, 30}),
        makeField({u"Surface", esriFieldTypeSmallInteger, 0, u"Road surface", coded}),
        makeField({u"Depth", esriFieldTypeDouble, 0, u"Depth (m)", range}),
        makeField({u"Category", esriFieldTypeSmallInteger}),
    };
    com::Ptr<IFeatureClass> featureClass;
    check(workspace->CreateFeatureClass(text(u"Wells").get(), makeFields(fields), nullptr, nullptr,
                                        esriFTSimple, text(u"Shape").get(), nullptr, &featureClass),
          "creating the point feature class");
    addSubtypes(featureClass, u"Category", {{1, u"Drinking water"}, {2, u"Monitoring"}});
    com::Ptr<ITable> table(featureClass);

    // Load-only mode is meant for bulk inserts, so it is used above 1000 points and only if the
    // class offers the interface. The test at the end must stay the same, or the mode would be
    // left on.
    com::Ptr<IFeatureClassLoad> load(featureClass);
    if (load && points > 1000)
        check(load->put_LoadOnlyMode(VARIANT_TRUE), "load-only mode");
    com::Ptr<ITransactions> transactions(workspace);
    if (transactions)
        check(transactions->StartTransaction(), "starting a transaction");
    com::Ptr<ICursor> inserter;
    check(table->Insert(VARIANT_TRUE, &inserter), "opening an insert cursor");
    // One buffer serves for every row. The loop therefore sets all four attributes and the shape
    // each time; one left out would keep the value of the row before.
    com::Ptr<IRowBuffer> buffer;
    check(table->CreateRowBuffer(&buffer), "creating a row buffer");
    // The indexes are looked up once here, not for each row as store does, which matters with
    // millions of points.
    const LONG nameField = fieldIndex(table, u"Name");
    const LONG surfaceField = fieldIndex(table, u"Surface");
    const LONG depthField = fieldIndex(table, u"Depth");
    const LONG categoryField = fieldIndex(table, u"Category");
    for (long i = 0; i < points; ++i) {
        const bool named = i < static_cast<long>(std::size(kWells));
        // Past the named wells the values follow from i, in rows of 1000 points. For i = 1004, x
        // is 8.004, y 47.001, Z 400 + 34 = 434, the measure 1004, the surface 1 + 2 = 3, the depth
        // 4 and the category 1. Depths end at 249, within the range domain.
        const Well well = named ? kWells[i]
                                : Well{u"",
                                       8.0 + static_cast<double>(i % 1000) * 0.001,
                                       47.0 + static_cast<double>(i / 1000) * 0.001,
                                       400.0 + static_cast<double>(i % 97),
                                       static_cast<double>(i),
                                       static_cast<int16_t>(1 + i % 3),
                                       static_cast<double>(i % 250),
                                       static_cast<int16_t>(1 + i % 2)};
        // Generated names count from 1, so i = 4, the first point after the named wells, is "Well
        // 5".
        std::u16string name = named ? std::u16string(well.name) : u"Well " + utf16(std::to_string(i + 1));
        check(buffer->put_Value(nameField, com::Variant(std::u16string_view(name))), "a well's name");
        check(buffer->put_Value(surfaceField, com::Variant(well.surface)), "a well's surface");
        check(buffer->put_Value(depthField, com::Variant(well.depth)), "a well's depth");
        check(buffer->put_Value(categoryField, com::Variant(well.category)), "a well's category");
        check(com::Ptr<IFeatureBuffer>(buffer)->putref_Shape(
                  pointShape(well.x, well.y, well.z, well.m, reference)),
              "a well's shape");
        com::Variant oid;
        check(inserter->InsertRow(buffer, oid.out()), "inserting a well");
    }
    // The cursor buffers its inserts, so they are flushed before the commit; a write error then
    // shows up here.
    check(inserter->Flush(), "writing the wells");
    if (transactions)
        check(transactions->CommitTransaction(), "committing the points");
    if (load && points > 1000)
        check(load->put_LoadOnlyMode(VARIANT_FALSE), "ending load-only mode");
}

}  // namespace

// Returns an empty string on success and otherwise a message for the user. The extension is
// compared exactly, so a name in ".GDB" is refused.
std::string createSampleGeodatabase(const std::string& path, long points)
{
    const fs::path target(path);
    if (target.extension() != ".gdb")
        return "the sample's name must end in .gdb: " + path;
    // With an error code given, exists reports trouble through ec instead of throwing, which
    // matters because this runs outside the try block.
    std::error_code ec;
    if (fs::exists(target, ec))
        return "the sample exists already: " + path;
    // Callers that pass fewer points still get the four named wells.
    if (points < 4)
        points = 4;
    try {
        com::Ptr<IWorkspace> workspace = createFileGeodatabase(path);
        com::Ptr<IWorkspaceDomains> domains(workspace);
        com::Ptr<IFeatureWorkspace> features(workspace);
        if (!domains || !features)
            return "the geodatabase lacks the domain or feature workspace interface";
        // The domains must be in the workspace before the table and the class are created, since
        // fields of both refer to them.
        com::Ptr<IDomain> coded = codedDomain(domains);
        com::Ptr<IDomain> range = rangeDomain(domains);
        makeInspections(features, coded, range);
        makeWells(features, coded, range, points);
    } catch (const Failure& failure) {
        return failure.what();
    } catch (const com::ComError& error) {
        return "an engine object was missing (HRESULT " + std::to_string(error.Error()) + ")";
    }
    return {};
}

}  // namespace samplegdb
