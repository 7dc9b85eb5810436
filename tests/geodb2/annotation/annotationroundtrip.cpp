// The generated annotation geodatabase read to feature lines by the host
// driver, written into a new geodatabase (whose annotation class the
// writer creates) and read again: the classic annotation comes back with
// the same texts, places, symbols and callouts.
#include "commandrun.h"
#include "annotationtesting.h"

#include "orx/host/featurejson.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace annotest;
using json = nlohmann::json;

namespace {

// Runs one translator command in a shell and hands back its status, which the tests compare with 0
// or 1. What the program prints is added to the caller's string, so a test that passes the same
// string to several runs can show the whole chain when a later step fails.
int runTranslation(const std::string& arguments, std::string& output)
{
    // Error output is merged into standard output so that message numbers can be searched for in
    // one string, and standard input is empty so that the program cannot wait for a terminal. The
    // arguments go in unquoted, so paths must hold no spaces or shell characters.
    const std::string command = std::string(ORX_TRANSLATE_PROGRAM) + " " + arguments + " 2>&1 </dev/null";
    const testsupport::CommandRun run = testsupport::runCommand(command);
    // Appended, not assigned: the output of earlier runs stays in the string.
    output += run.output;
    return run.status;
}

// The row's own fields, which the lines carry along but which the writer
// makes from the annotation attributes; the object id field is named by
// the writer.
const char* const kRowFields[] = {"OBJECTID",          "Object_ID", "ELEMENT", "FEATUREID",
                                  "ANNOTATIONCLASSID", "SYMBOLID",  "STATUS"};

// The features of one feature type, by their text.
std::map<std::string, json> featuresOf(const std::string& path, const std::string& type)
{
    // The key is the JSON dump of the text attribute, not the bare text. Two features of the same
    // text would fall together under one key, so the sizes the tests compare are numbers of
    // distinct texts.
    std::map<std::string, json> features;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // With exceptions switched off, a line that does not parse gives a discarded value, which
        // is no object and is passed over by the test below.
        json feature = json::parse(line, nullptr, false);
        if (feature.is_object() && feature.value("feature_type", "") == type)
            features[feature["attributes"]["geodb_text_string"].dump()] = feature;
    }
    return features;
}

// A Pro class in WGS 1984 at 1:1000 with two texts of their own symbols.
void storeProText(IFeatureClass* pro, const std::u16string& text, double height, LONG horizontal,
                  const char16_t* style, IGeometry* where)
{
    // The graphic is built from the inside out: text symbol, reference to that symbol, graphic,
    // row. Height, alignment, font style, text and place come from the caller; the angle, offset,
    // underline, letter width and colour are the same for each text.
    com::Ptr<ICIMTextSymbol> symbol = create<ICIMTextSymbol>(CLSID_CIMTextSymbol);
    symbol->put_Height(height);
    symbol->put_Angle(15.0);
    symbol->put_OffsetX(1.0);
    symbol->put_HorizontalAlignment(horizontal);
    symbol->put_VerticalAlignment(1);
    symbol->put_FontFamilyName(bstr(u"Liberation Sans").get());
    symbol->put_FontStyleName(bstr(style).get());
    symbol->put_Underline(VARIANT_TRUE);
    symbol->put_LetterWidth(90.0);
    com::Ptr<IDoubleArray> values = create<IDoubleArray>(CLSID_DoubleArray);
    for (double value : {0.0, 128.0, 255.0, 255.0})
        values->Add(value);
    com::Ptr<ICIMRGBColor> colour = create<ICIMRGBColor>(CLSID_CIMRGBColor);
    colour->put_Values(values);
    com::Ptr<ICIMSolidFill> fill = create<ICIMSolidFill>(CLSID_CIMSolidFill);
    fill->put_Color(colour);
    // The text's colour is not a property of the text symbol itself. It sits in a solid fill,
    // which is a layer of a polygon symbol, which the text symbol holds.
    com::Ptr<ICIMMultiLayerSymbol> polygon = create<ICIMMultiLayerSymbol>(CLSID_CIMPolygonSymbol);
    polygon->AddLayer(fill);
    symbol->put_Symbol(polygon);
    com::Ptr<ICIMSymbolReference> reference = create<ICIMSymbolReference>(CLSID_CIMSymbolReference);
    reference->put_Symbol(symbol);
    com::Ptr<ICIMTextGraphic> graphic = create<ICIMTextGraphic>(CLSID_CIMTextGraphic);
    graphic->put_Symbol(reference);
    graphic->put_Text(bstr(text).get());
    graphic->put_Shape(where);
    com::Ptr<IFeature> row;
    // A fatal assertion leaves only this function, which must return void for it; the caller goes
    // on. It stands here because the calls below need a row.
    ASSERT_EQ(pro->CreateFeature(&row), S_OK);
    com::Ptr<IMEAnnotationFeature> feature(row);
    EXPECT_EQ(feature->put_Annotation(graphic), S_OK);
    EXPECT_EQ(feature->put_AnnotationClassID(0), S_OK);
    // The annotation and its class id are put on the row first, and Store writes them together.
    EXPECT_EQ(row->Store(), S_OK);
}

// Changes the SQLite file of a geodatabase directly, past the engine, so that a test can store
// contents the engine's own interfaces would not be asked to write.
void rawSql(const std::string& gdb, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((gdb + "/geodatabase.sqlite").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is null when the statement succeeded, and sqlite3_free takes null without harm.
    sqlite3_free(error);
    // Closed before the translator opens the same file. When the last connection to a database in
    // WAL mode closes, SQLite normally folds the log back in and removes the side files that
    // leftBeside looks for.
    sqlite3_close(db);
}

// Tells whether SQLite's side files still lie next to the database, which would mean that a
// connection was not closed in order or a transaction was left unfinished.
bool leftBeside(const std::string& gdb)
{
    // SQLite puts the suffix after the whole file name, as in geodatabase.sqlite-wal.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (std::filesystem::exists(gdb + "/geodatabase.sqlite" + suffix))
            return true;
    return false;
}

// Gives each test its own directory with a source.gdb that holds the classic class Labels and the
// Pro class ProLabels. The round trip and the damage test start from it; the other tests write
// their own feature lines and only use the directory.
class AnnotationRoundTrip : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The workspace and class pointers are locals, released when SetUp returns, so the fixture
        // itself holds no reference to source.gdb by the time the translator is started on it.
        com::Ptr<IWorkspace> workspace = makeGeodatabase(dir.path(), "source.gdb");
        makeGeneratedLabels(workspace);
        com::Ptr<IFeatureClass> pro = makeProAnnotationClass(workspace, u"ProLabels", 1000.0, wgs84());
        // The two texts differ in height, alignment, font style and place, so a writer that gave
        // both the same symbol or mixed them up would show in the comparison.
        storeProText(pro, u"Harbour", 12.0, 2, u"Bold", point(10.0, 50.0));
        storeProText(pro, u"Mole", 8.0, 1, u"Italic", point(11.0, 51.0));
    }

    TempDir dir;
};

// Classic texts come back drawn with the new class's one symbol, Symbol1,
// carrying their own differences as overrides; Pro texts with the new
// class's label class, whose symbol is the collection's first.  The Pro
// class is made anew as a classic class that the geoprocessor upgrades.
TEST_F(AnnotationRoundTrip, AnnotationReadsBackAsWritten)
{
    // The chain is source.gdb to first.jsonl to copy.gdb to second.jsonl. Both line files come
    // from the same reader, so comparing them shows what the write in between changed.
    const std::string source = dir.path() + "/source.gdb", copy = dir.path() + "/copy.gdb",
                      first = dir.path() + "/first.jsonl", second = dir.path() + "/second.jsonl";
    std::string output;
    // Each step needs the file the step before it made, so a failed run ends the test at once.
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + source + " -o " + first, output), 0) << output;
    ASSERT_EQ(runTranslation("write GEODATABASE_FILE " + copy + " -i " + first, output), 0) << output;
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + copy + " -o " + second, output), 0) << output;

    // The number of distinct texts and the kind expected in each class.
    const struct {
        const char* type;
        size_t count;
        const char* kind;
    } classes[] = {{"Labels", 3, "geodb_annotation"}, {"ProLabels", 2, "geodb_pro_annotation"}};
    for (const auto& c : classes) {
        const auto before = featuresOf(first, c.type), after = featuresOf(second, c.type);
        // Held against a fixed number first: without it, two empty reads would agree with each
        // other and pass.
        ASSERT_EQ(before.size(), c.count) << output;
        ASSERT_EQ(after.size(), before.size()) << output;
        for (const auto& [text, feature] : before) {
            SCOPED_TRACE(text);
            // Checked before at() is used, which would throw for a text that did not come back.
            ASSERT_EQ(after.count(text), 1u);
            EXPECT_EQ(after.at(text)["attributes"]["geodb_type"], c.kind);
            // Copies, because fields are erased from them before the comparison.
            json expected = feature, got = after.at(text);
            // The loop goes over pointers so that the erasing reaches the two objects themselves
            // and not temporary copies of them.
            for (json* f : {&expected, &got}) {
                // Erasing a name that is not there does nothing, so one list serves both classes.
                // The symbol id goes too: it refers to the symbol collection of its own class, and
                // the new class has a different collection.
                for (const char* name : kRowFields)
                    (*f)["attributes"].erase(name);
                (*f)["attributes"].erase("geodb_symbol_id");
            }
            // Whatever is left must be equal as a whole, so an attribute lost, added or changed by
            // the write fails here, and both sides are printed.
            EXPECT_EQ(got, expected) << "before " << expected.dump() << "\nafter  " << got.dump();
        }
    }
}

// A point feature carrying two texts as geodb_text{N}. lists, and one
// carrying its text as plain attributes: after the points, each text is a
// feature of its annotation class, linked to its point.
TEST_F(AnnotationRoundTrip, TextPartsBecomeFeaturesOfTheirAnnotationClasses)
{
    const std::string target = dir.path() + "/parts.gdb", lines = dir.path() + "/parts.jsonl",
                      back = dir.path() + "/back.jsonl";
    // A schema line names a class, its coordinate system and, in orx_geometry{0}, the kind of its
    // features. The two schema lines go out before the wells, whose text parts name these classes.
    const json classic = {{"schema",
                           {{"feature_type", "Labels"},
                            {"coordinate_system", "EPSG:4326"},
                            {"attributes", {{"orx_geometry{0}", "geodb_annotation"}}}}}};
    const json pro = {{"schema",
                       {{"feature_type", "ProLabels"},
                        {"coordinate_system", "EPSG:4326"},
                        {"attributes", {{"orx_geometry{0}", "geodb_pro_annotation"}}}}}};
    // Makes one point feature at (x, 0) with the given text attributes added to its own. In these
    // brace lists a pair that starts with a string becomes an object member, as in {"real64":
    // 1.5}, while a pair of numbers stays an array, as in the vertices [[x, 0.0]].
    auto well = [](const char* name, double x, json texts) {
        json attributes = {{"geodb_type", "geodb_point"}, {"Name", name}};
        attributes.update(texts);
        return json{{"feature_type", "Wells"},
                    {"coordinate_system", "EPSG:4326"},
                    {"attributes", attributes},
                    {"shape", {{"type", 1}, {"dimension", 2}, {"vertices", {{x, 0.0}}}}}};
    };
    // The well stands at (1, 0) and its two parts at (1.5, 2.5) and (3, 4), so a text placed at
    // the well instead of at its own coordinates would be noticed. Part 0 also claims a linked
    // feature 99, which must not survive, and the index {x} is no number, so that attribute must
    // not become a text.
    const json listed = well("W1", 1.0,
                             {{"geodb_text{0}.geodb_text_feat_class_name", "Labels"},
                              {"geodb_text{0}.geodb_text_x_coord", {{"real64", 1.5}}},
                              {"geodb_text{0}.geodb_text_y_coord", {{"real64", 2.5}}},
                              {"geodb_text{0}.geodb_text_string", "A"},
                              {"geodb_text{0}.geodb_linked_feature_id", {{"int32", 99}}},
                              {"geodb_text{1}.geodb_text_feat_class_name", "Labels"},
                              {"geodb_text{1}.geodb_text_x_coord", {{"real64", 3.0}}},
                              {"geodb_text{1}.geodb_text_y_coord", {{"real64", 4.0}}},
                              {"geodb_text{1}.geodb_text_string", "B"},
                              {"geodb_text{x}.geodb_text_string", "not a part"}});
    // Without a list index the same attribute names describe a single text, here one for the Pro
    // class.
    const json plain = well("W2", 5.0,
                            {{"geodb_text_feat_class_name", "ProLabels"},
                             {"geodb_text_x_coord", {{"real64", 6.0}}},
                             {"geodb_text_y_coord", {{"real64", 7.0}}},
                             {"geodb_text_string", "C"}});
    {
        // The block closes the stream, so the lines are on disk before the translator reads them.
        std::ofstream out(lines);
        for (const json& line : {classic, pro, listed, plain})
            out << line.dump() << "\n";
    }
    std::string output;
    ASSERT_EQ(runTranslation("write GEODATABASE_FILE " + target + " -i " + lines, output), 0) << output;
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + target + " -o " + back, output), 0) << output;

    std::vector<json> wells;
    std::map<std::string, json> texts;
    std::ifstream in(back);
    for (std::string line; std::getline(in, line);) {
        // Unlike featuresOf, this loop does not skip a line that fails to parse: value() throws on
        // anything but an object, and the test fails.
        json feature = json::parse(line, nullptr, false);
        const std::string type = feature.value("feature_type", "");
        if (type == "Wells")
            wells.push_back(feature);
        else if (type == "Labels" || type == "ProLabels")
            texts[feature["attributes"]["geodb_text_string"]["text"].get<std::string>()] = feature;
    }
    // Two wells show that the points were kept beside their texts. Three texts show that both list
    // parts and the plain one arrived and that the {x} attribute made none.
    ASSERT_EQ(wells.size(), 2u) << output;
    ASSERT_EQ(texts.size(), 3u) << output;
    const struct {
        const char* text;
        const char* type;
        const char* kind;
        const char* well;
        double x, y;
    } expected[] = {{"A", "Labels", "geodb_annotation", "W1", 1.5, 2.5},
                    {"B", "Labels", "geodb_annotation", "W1", 3.0, 4.0},
                    {"C", "ProLabels", "geodb_pro_annotation", "W2", 6.0, 7.0}};
    // The object ids as read back, by well name. They are kept as JSON values, so the comparison
    // with the link below covers the type of the number as well.
    std::map<std::string, json> oids;
    for (const json& w : wells)
        oids[w["attributes"]["Name"]["text"].get<std::string>()] = w["attributes"]["geodb_oid"];
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        ASSERT_EQ(texts.count(e.text), 1u);
        // The object is const, and [] on a const object needs the key to exist: the geometry must
        // be present in the line, even if only as null.
        const json& text = texts.at(e.text);
        EXPECT_EQ(text["feature_type"], e.type);
        EXPECT_EQ(text["attributes"]["geodb_type"], e.kind);
        // The texts link to their point, not to what the part said.
        EXPECT_EQ(text["attributes"]["geodb_linked_feature_id"], oids.at(e.well)) << text.dump();
        // Classic texts come as text geometries, Pro ones at their shape.
        const json at = text["geometry"].is_null() ? json{{"x", text["shape"]["vertices"][0][0]},
                                                          {"y", text["shape"]["vertices"][0][1]}}
                                                   : text["geometry"]["location"];
        // The coordinates used are multiples of 0.5, which binary numbers hold exactly, so they
        // can be compared without a tolerance.
        EXPECT_EQ(at["x"], e.x);
        EXPECT_EQ(at["y"], e.y);
    }
}

// Pro texts with nothing to place them at are left out, said once, and the
// write goes on: a text whose location is not a number, one at a point
// that is not, and a text part of a well that gives no place.
TEST_F(AnnotationRoundTrip, ProTextsWithoutAPlaceAreLeftOut)
{
    const std::string target = dir.path() + "/unplaced.gdb", lines = dir.path() + "/unplaced.jsonl",
                      back = dir.path() + "/back.jsonl";
    const json pro = {{"schema",
                       {{"feature_type", "ProLabels"},
                        {"coordinate_system", "EPSG:4326"},
                        {"attributes", {{"orx_geometry{0}", "geodb_pro_annotation"}}}}}};
    // The coordinates are taken as JSON values so that the string "NaN" can be given in place of a
    // number.
    auto point = [](json x, json y) { return json{{"type", "point"}, {"x", x}, {"y", y}}; };
    auto text = [&](const char* value, json at) {
        return json{
            {"feature_type", "ProLabels"},
            {"coordinate_system", "EPSG:4326"},
            {"attributes", {{"geodb_type", "geodb_pro_annotation"}}},
            {"geometry",
             {{"type", "text"}, {"text", value}, {"size", 2.0}, {"rotation", 0.0}, {"location", at}}}};
    };
    // The well has a point of its own at (5, 6), but its text part gives no coordinates. The text
    // is then expected to be left out, not put at the well.
    const json well = {{"feature_type", "Wells"},
                       {"coordinate_system", "EPSG:4326"},
                       {"attributes",
                        {{"geodb_type", "geodb_point"},
                         {"Name", "Brunnen Süd"},
                         {"geodb_text_feat_class_name", "ProLabels"},
                         {"geodb_text_string", "nowhere"}}},
                       {"geometry", point(5.0, 6.0)}};
    {
        std::ofstream out(lines);
        // The order matters to the test: the text that can be placed comes first, and the well
        // comes after the two that cannot, so finding it again shows that the write went on past
        // them.
        for (const json& line : {pro, text("Mühle", point(1.0, 2.0)), text("lost", point("NaN", 2.0)),
                                 text("adrift", point(3.0, "NaN")), well})
            out << line.dump() << "\n";
    }
    std::string output;
    ASSERT_EQ(runTranslation("write GEODATABASE_FILE " + target + " -i " + lines, output), 0) << output;
    // The message must be there at all. The next check could not tell, because find and rfind are
    // equal too when both find nothing.
    EXPECT_NE(output.find("402497"), std::string::npos) << output;
    // The first and the last place of the number being the same means it was printed once, though
    // three texts were left out.
    EXPECT_EQ(output.find("402497"), output.rfind("402497")) << output;
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + target + " -o " + back, output), 0) << output;
    const auto texts = featuresOf(back, "ProLabels");
    ASSERT_EQ(texts.size(), 1u) << output;
    const json& placed = texts.begin()->second;
    EXPECT_EQ(placed["attributes"]["geodb_text_string"]["text"], "Mühle");
    // The place may be in the text geometry or in the shape, so whichever the reader gave is used.
    const json at = placed["geometry"].is_null() ? json{{"x", placed["shape"]["vertices"][0][0]},
                                                        {"y", placed["shape"]["vertices"][0][1]}}
                                                 : placed["geometry"]["location"];
    EXPECT_EQ(at["x"], 1.0);
    EXPECT_EQ(at["y"], 2.0);
    std::ifstream in(back);
    int wells = 0;
    for (std::string line; std::getline(in, line);)
        wells += json::parse(line, nullptr, false).value("feature_type", "") == "Wells" ? 1 : 0;
    // Losing its text must not cost the well itself.
    EXPECT_EQ(wells, 1) << output;
}

// A damaged stored element fails the read at its row with a numbered
// error; nothing escapes as an exception and nothing is left beside the
// geodatabase.
TEST_F(AnnotationRoundTrip, ADamagedElementFailsTheReadWithANumberedError)
{
    const std::string source = dir.path() + "/source.gdb";
    // The shared beginning of a classic element, left open on purpose: each case adds the
    // remaining members and the closing brace. The text is a list of character units, here the
    // single unit 65, an A.
    const std::string element = R"({"kind":"textElement","text":[65],"symbol":null,"scaleText":true,)";
    // Each record breaks one expectation: a string for a number, a number far beyond any integer
    // type, a geometry string with no geometry in it, a text that is a string instead of a list of
    // units, and 100000 nested arrays, which can exhaust the stack of a parser that recurses once
    // per level.
    const struct {
        const char* what;
        const char* table;
        std::string record;
    } cases[] = {
        {"a size given as text", "Labels",
         element + R"("geometry":"","symbolId":-1,"size":"ten","parts":[]})"},
        {"an id beyond its type", "Labels",
         element + R"("geometry":"","symbolId":1e300,"size":10,"parts":[]})"},
        {"geometry of garbage", "Labels",
         element + R"("geometry":"zz0q","symbolId":-1,"size":10,"parts":[]})"},
        {"a text of no units", "Labels", R"({"kind":"textElement","text":"A","symbol":null})"},
        {"nested arrays", "Labels", std::string(100000, '[') + std::string(100000, ']')},
        {"a Pro height given as text", "ProLabels",
         R"({"kind":"cimTextGraphic","text":[65],"symbol":{"kind":"cimSymbolReference",)"
         R"("symbol":{"kind":"cimTextSymbol","height":"big"}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record goes into an SQL literal in single quotes, where a quote inside must be
        // doubled: it's would become it''s. The double quotes of the JSON need nothing.
        std::string quoted;
        for (char ch : c.record)
            quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        // The cast stores the bytes as a blob; the bare literal would be stored as text. Row 1
        // must exist in both classes, since an UPDATE that matches no row still succeeds.
        rawSql(source, std::string("UPDATE \"") + c.table + "\" SET \"ELEMENT\" = CAST('" + quoted +
                           "' AS BLOB) WHERE \"OBJECTID\" = 1");
        // New for each case, so the message of an earlier case cannot satisfy the searches below.
        std::string output;
        // Exactly 1 is wanted and not just any failure, so that a run ended in some other way is
        // not taken for a reported error.
        EXPECT_EQ(
            runTranslation("read GEODATABASE_FILE " + source + " -o " + dir.path() + "/out.jsonl", output), 1)
            << output;
        EXPECT_NE(output.find("901907"), std::string::npos) << output;
        // The text of an exception from the JSON library carries the word json, so finding it
        // would mean that such a text reached the user. The output path ends in .jsonl, so the
        // message must not name that file either.
        EXPECT_EQ(output.find("json"), std::string::npos) << output;
        EXPECT_FALSE(leftBeside(source)) << output;
    }
}

// Texts of several scripts, graphics and dimensions written by the host
// driver into new classic, Pro and dimension classes and read back: the
// texts keep their angle, size, callout and leader; the graphics are
// stored as the elements of their kinds.
TEST_F(AnnotationRoundTrip, WrittenClassesKeepAnglesSizesCalloutsLeadersAndGraphics)
{
    const std::string target = dir.path() + "/written.gdb", lines = dir.path() + "/written.jsonl",
                      back = dir.path() + "/back.jsonl";
    ORXGeometryTools& tools = orxhost::geometryTools();
    // The features are held by pointer so that the addresses add() returns stay valid while the
    // vector grows.
    std::vector<std::unique_ptr<orxhost::HostFeature>> features;
    // Each class is defined from its first feature: its kind, coordinate
    // system and reference scale.
    auto add = [&](const char* type, IORXGeometry* geometry) {
        features.push_back(std::make_unique<orxhost::HostFeature>());
        orxhost::HostFeature& feature = *features.back();
        feature.setFeatureType(type);
        feature.setCoordSys("EPSG:3857");
        feature.setGeometry(geometry);
        const std::string name(type);
        // The kind follows from the class name: Beschriftung is classic, ProTexte is Pro, and any
        // other name is taken for a dimension class.
        feature.setAttribute("geodb_type", name == "Beschriftung" ? "geodb_annotation"
                                           : name == "ProTexte"   ? "geodb_pro_annotation"
                                                                  : "geodb_dimension");
        feature.setAttributeReal("geodb_text_ref_scale", 2000.0);
        // Handed back so that the caller can set more attributes; nothing is written until the
        // features are turned into lines further down.
        return &feature;
    };
    // Five points for four corners: the last repeats the first to close the ring. square(0, 0, 10)
    // runs (0,0), (0,10), (10,10), (10,0), (0,0).
    auto square = [&](double x0, double y0, double size) {
        const double xs[] = {x0, x0, x0 + size, x0 + size, x0}, ys[] = {y0, y0 + size, y0 + size, y0, y0};
        return tools.createAreaFromLine(tools.createLineXY(5, xs, ys));
    };
    // The leader attributes take a geometry in its text form. A passing feature is used only to
    // get that form from the host.
    auto asText = [](IORXGeometry* geometry) {
        orxhost::HostFeature holder;
        holder.setGeometry(geometry);
        ORXObsoleteStringImp text;
        holder.getGeometryAsText(text);
        return text.str();
    };
    // Size 5 and rotation 60, which must come back as geodb_text_size and geodb_text_angle.
    orxhost::HostFeature* street =
        add("Beschriftung", tools.createText(tools.createPoint2D(10.0, 20.0), "Straße", 5.0, 60.0));
    street->setAttribute("geodb_text_lc_style", "midpoint");
    street->setAttributeReal("geodb_text_lc_gap", 1.5);
    orxhost::HostFeature* city =
        add("Beschriftung", tools.createText(tools.createPoint2D(30.0, 40.0), "東京", 2.0, 0.0));
    // Two separate lines, (30,40) to (25,35) and (26,34) to (20,30). They start at the text's
    // place and end at the anchor point set below, and the break between them keeps them from
    // being one simple line.
    IORXMultiCurve* leader = tools.createMultiCurve();
    const double lx[] = {30.0, 25.0}, ly[] = {40.0, 35.0}, mx[] = {26.0, 20.0}, my[] = {34.0, 30.0};
    leader->appendPart(tools.createLineXY(2, lx, ly));
    leader->appendPart(tools.createLineXY(2, mx, my));
    city->setAttribute("geodb_text_leader_line", asText(leader).c_str());
    city->setAttribute("geodb_text_leader_line_anchor_point",
                       asText(tools.createPoint2D(20.0, 30.0)).c_str());
    add("Beschriftung", square(0, 0, 10))->setAttribute("orx_color", "1,0,0");
    add("Beschriftung", tools.createEllipse(tools.createPoint2D(50.0, 50.0), 4.0, 2.0, 0.0, 0))
        ->setAttribute("orx_fill_color", "0,0,1");
    // The hole runs from 102 to 104 inside the outer square from 100 to 110; 0 is the result for a
    // boundary that was accepted.
    IORXDonut* donut = tools.createDonutFromArea(square(100, 100, 10));
    ASSERT_EQ(donut->addInnerBoundary(square(102, 102, 2)), 0);
    add("Beschriftung", donut)->setAttribute("orx_fill_color", "0,1,0");
    // A line and an area together fit no single element kind, so this one has to be stored as a
    // group.
    IORXAggregate* mixed = tools.createAggregate();
    const double ax[] = {0.0, 5.0}, ay[] = {0.0, 5.0};
    mixed->appendPart(tools.createLineXY(2, ax, ay));
    mixed->appendPart(square(20, 20, 5));
    add("Beschriftung", mixed)->setAttribute("orx_color", "0,0,0");
    add("ProTexte", tools.createText(tools.createPoint2D(5.0, 6.0), "Ærø", 1.0, 30.0));
    orxhost::HostFeature* measure = add("Masse", tools.createPoint2D(0.0, 0.0));
    // The values are given as strings, yet the angle is expected back as a real number. The
    // dimension runs from (0, 0) to (30, 40), independent of the feature's own point.
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, const char*>>{{"geodb_type", "geodb_dimension"},
                                                          {"geodb_dim_style_id", "0"},
                                                          {"geodb_dim_begin_dimension_x", "0"},
                                                          {"geodb_dim_begin_dimension_y", "0"},
                                                          {"geodb_dim_end_dimension_x", "30"},
                                                          {"geodb_dim_end_dimension_y", "40"},
                                                          {"geodb_dim_text_angle", "15"}})
        measure->setAttribute(name, value);
    {
        std::ofstream out(lines);
        // The lines keep the order in which the features were added, and the check of the element
        // kinds at the end depends on it.
        for (const auto& feature : features)
            out << orxhost::featureToJsonLine(*feature) << "\n";
    }
    std::string output;
    ASSERT_EQ(runTranslation("write GEODATABASE_FILE " + target + " -i " + lines, output), 0) << output;
    ASSERT_EQ(runTranslation("read GEODATABASE_FILE " + target + " -o " + back, output), 0) << output;

    std::map<std::string, json> texts;
    std::vector<json> classic, pro, dimensions;
    std::ifstream in(back);
    for (std::string line; std::getline(in, line);) {
        json feature = json::parse(line, nullptr, false);
        const std::string type = feature.value("feature_type", "");
        if (type == "Masse")
            dimensions.push_back(feature);
        if (type == "Beschriftung")
            classic.push_back(feature);
        if (type == "ProTexte")
            pro.push_back(feature);
        const json& geometry = feature["geometry"];
        // Only features with a text geometry are filed here, by their text. Graphics and Pro texts
        // do not get in, which is why Pro texts are looked up in their own list.
        if (geometry.is_object() && geometry.value("type", "") == "text")
            texts[geometry.value("text", "")] = feature;
    }
    // Two texts, the square, the ellipse, the donut and the aggregate.
    ASSERT_EQ(classic.size(), 6u) << output;
    ASSERT_EQ(texts.count("Straße"), 1u) << output;
    const json& streetBack = texts.at("Straße")["attributes"];
    EXPECT_NEAR(streetBack["geodb_text_angle"]["real64"].get<double>(), 60.0, 1e-9) << streetBack.dump();
    EXPECT_NEAR(streetBack["geodb_text_size"]["real64"].get<double>(), 5.0, 1e-9) << streetBack.dump();
    EXPECT_NEAR(streetBack["geodb_text_ref_scale"]["real64"].get<double>(), 2000.0, 1e-9);
    EXPECT_EQ(streetBack["geodb_text_lc_style"], "midpoint");
    EXPECT_NEAR(streetBack["geodb_text_lc_gap"]["real64"].get<double>(), 1.5, 1e-9);
    ASSERT_EQ(texts.count("東京"), 1u) << output;
    const json& cityBack = texts.at("東京")["attributes"];
    ASSERT_TRUE(cityBack.contains("geodb_text_leader_line")) << cityBack.dump();
    // The leader must still be a curve of several parts; joined into one line it would have lost
    // the break between them.
    EXPECT_NE(cityBack.dump().find("multicurve"), std::string::npos) << cityBack.dump();
    EXPECT_TRUE(cityBack.contains("geodb_text_leader_line_anchor_point")) << cityBack.dump();
    // Pro texts come at their shape, their text in the attributes.
    ASSERT_EQ(pro.size(), 1u) << output;
    const json& proBack = pro[0]["attributes"];
    EXPECT_EQ(proBack["geodb_text_string"]["text"], "Ærø") << proBack.dump();
    EXPECT_NEAR(proBack["geodb_text_angle"]["real64"].get<double>(), 30.0, 1e-9);
    EXPECT_EQ(proBack["geodb_type"], "geodb_pro_annotation");
    ASSERT_EQ(dimensions.size(), 1u) << output;
    EXPECT_NEAR(dimensions[0]["attributes"]["geodb_dim_text_angle"]["real64"].get<double>(), 15.0, 1e-9)
        << dimensions[0].dump();

    // The graphics, as the engine keeps them.
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    // The graphics are checked by opening the written geodatabase through the engine in this
    // process, after both translator runs have ended.
    com::Ptr<IPropertySet> properties = create<IPropertySet>(CLSID_PropertySet);
    properties->SetProperty(bstr(u"DATABASE").get(), com::Variant(std::u16string_view(u16(target))));
    com::Ptr<IWorkspace> workspace;
    ASSERT_EQ(factory->Open(properties, 0, &workspace), S_OK);
    com::Ptr<IFeatureClass> labels;
    ASSERT_EQ(com::Ptr<IFeatureWorkspace>(workspace)->OpenFeatureClass(bstr(u"Beschriftung").get(), &labels),
              S_OK);
    std::vector<std::string> kinds;
    com::Ptr<IFeatureCursor> rows;
    // No filter means each row of the class, and the cursor is told not to recycle its row
    // objects.
    ASSERT_EQ(labels->Search(nullptr, VARIANT_FALSE, &rows), S_OK);
    // The row is released before the next one is fetched into the same pointer. The loop ends on
    // any result but S_OK or on an empty row.
    for (com::Ptr<IFeature> row; rows->NextFeature(&row) == S_OK && row; row = nullptr) {
        com::Ptr<IElement> element;
        com::Ptr<IAnnotationFeature>(row)->get_Annotation(&element);
        // Making one pointer from another asks the object for that interface and gives an empty
        // pointer if it has none, so the first interface that answers names the kind.
        kinds.push_back(com::Ptr<ITextElement>(element)        ? "text"
                        : com::Ptr<IGroupElement>(element)     ? "group"
                        : com::Ptr<IFillShapeElement>(element) ? "polygon"
                                                               : "other");
    }
    // In the order written: two texts, then square, ellipse and donut, then the aggregate. The
    // ellipse counts as a polygon because its element is a fill shape.
    EXPECT_EQ(kinds, (std::vector<std::string>{"text", "text", "polygon", "polygon", "polygon", "group"}));
}

}  // namespace
