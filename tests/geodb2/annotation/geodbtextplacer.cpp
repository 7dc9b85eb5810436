// Text placed along baselines: one piece per character on a bent
// baseline, at the positions the font's advances give along the curve; the
// rest of a line on a straight one with natural spacing.
#include "annotation/geodbtextplacer.h"

#include "annotationtesting.h"

#include "win/fontface.h"

#include <cmath>

using namespace annotest;

namespace {

// The placer needs the display transformation of an annotation class, so each test gets a class of
// reference scale 1000, and place() runs the placer over one text and collects what it hands out.
class TextPlacement : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
        annotation = makeAnnotationClass(workspace, u"Labels", 1000.0, 9, "[]");
        com::Ptr<IUnknown> extension;
        // The transformation is reached in steps: the class's extension, the extension's display,
        // and the display's transformation. It carries the class's reference scale, which turns
        // points into map units.
        com::Ptr<IClass>(annotation)->get_Extension(&extension);
        com::Ptr<IDisplay> display;
        com::Ptr<IAnnoClassDisplay>(extension)->get_Display(&display);
        display->get_DisplayTransformation(&transformation);
    }

    com::Ptr<ITextElement> element(const std::u16string& text, ITextSymbol* symbol, IGeometry* where)
    {
        com::Ptr<ITextElement> made = create<ITextElement>(CLSID_TextElement);
        made->put_Text(bstr(text).get());
        made->put_Symbol(symbol);
        com::Ptr<IElement>(made)->put_Geometry(where);
        return made;
    }

    // Every piece's text and position.
    struct Piece {
        std::u16string text;
        double x, y, angle;
    };
    // Runs the placer in the order it needs: transformation, placeText(), then nextPart() until
    // isDone(). A refused text gives an empty list, so tests check the size before they index.
    std::vector<Piece> place(const std::u16string& text, ITextSymbol* symbol, IGeometry* where,
                             esriGeometryType type)
    {
        GeodbTextPlacer placer(&log);
        EXPECT_EQ(placer.setDisplayTransformation(transformation), 0u);
        std::vector<Piece> pieces;
        if (placer.placeText(element(text, symbol, where), com::Ptr<ITextSymbol>(symbol), where, type) != 0)
            return pieces;
        while (!placer.isDone()) {
            com::Ptr<ITextElement> pieceElement;
            com::Ptr<ITextSymbol> pieceSymbol;
            // pieceX(), pieceY() and pieceAngle() describe the piece handed out last, so they are
            // read before the next call of nextPart().
            if (placer.nextPart(pieceElement, pieceSymbol) != 0)
                break;
            com::Bstr pieceText;
            pieceElement->get_Text(pieceText.out());
            pieces.push_back({pieceText.str(), placer.pieceX(), placer.pieceY(), placer.pieceAngle()});
            LONG vertical = 0;
            pieceSymbol->get_VerticalAlignment(&vertical);
            // Code 3 is the bottom alignment, which the symbols passed in by these tests have as
            // well.
            EXPECT_EQ(vertical, 3);
        }
        // Also catches a loop that broke off early, as the placer's count would then differ from
        // the pieces collected.
        EXPECT_EQ(placer.partCount(), static_cast<int32_t>(pieces.size()));
        return pieces;
    }

    // The circle through (0, 0), (50, 50) and (100, 0) has its centre at (50, 0) and radius 50, so
    // this is its upper half, run clockwise from the left. Those simple numbers let the test below
    // compute positions by hand.
    com::Ptr<IGeometry> arc()
    {
        com::Ptr<IConstructCircularArc> made = create<IConstructCircularArc>(CLSID_CircularArc);
        made->ConstructThreePoints(point(0.0, 0.0), point(50.0, 50.0), point(100.0, 0.0), VARIANT_FALSE);
        com::Ptr<ISegmentCollection> line = create<ISegmentCollection>(CLSID_Polyline);
        line->AddSegment(com::Ptr<ISegment>(made), nullptr, nullptr);
        return com::Ptr<IGeometry>(line);
    }

    // The middle vertex at 40 makes two segments in one direction, so a placer that took every
    // line of more than one segment for bent would fail.
    com::Ptr<IGeometry> straight()
    {
        com::Ptr<IPointCollection> line = create<IPointCollection>(CLSID_Polyline);
        for (double x : {0.0, 40.0, 100.0})
            line->AddPoint(point(x, 0.0), nullptr, nullptr);
        return com::Ptr<IGeometry>(line);
    }

    TempDir dir;
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> annotation;
    com::Ptr<IDisplayTransformation> transformation;
};

TEST_F(TextPlacement, OnePiecePerCharacterAlongABentBaseline)
{
    com::Ptr<ITextSymbol> symbol = textSymbol(10.0, false, 0, 3);
    const std::u16string text = u"Road";
    auto pieces = place(text, symbol, arc(), esriGeometryPolyline);
    ASSERT_EQ(pieces.size(), 4u) << orxhost::test::describe(log);

    // Each character starts where the advances before it end, along the
    // arc of radius 50 about (50, 0) from (0, 0).
    auto face = win::FontFace::of(false, false);
    // An em of 10 points at 96 pixels per inch, enlarged 100 times: 1333.33, rounded to 1333.
    // Advances are rounded to whole pixels at this size, and the expected positions must be
    // rounded in the same way to agree within 1e-9.
    const long em = std::lround(10.0 * 100 * 96 / 72);
    double distance = 0.0;
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].text, text.substr(i, 1));
        // The arc starts at angle pi and the angle falls as the distance grows. At distance 0 this
        // gives x = 50 - 50 = 0 and y = 0, the start of the baseline.
        const double theta = 3.14159265358979323846 - distance / 50.0;
        EXPECT_NEAR(pieces[i].x, 50.0 + 50.0 * std::cos(theta), 1e-9);
        EXPECT_NEAR(pieces[i].y, 50.0 * std::sin(theta), 1e-9);
        const long pixels =
            std::lround(static_cast<double>(face->advanceUnits(text[i])) * em / face->unitsPerEm());
        // Undoes the enlargement step by step: pixels to points, points to metres, and metres to
        // map units at 1:1000. A full em of 1333 pixels is 9.9975 points, or about 3.527 map
        // units.
        distance += pixels * 72.0 / 96.0 / 100.0 * 0.0254 / 72.0 * 1000.0;
    }
    // The angles follow the curve, turning clockwise.
    EXPECT_GT(pieces[0].angle, pieces[3].angle);
    // At its start the arc runs straight up, which is 90 degrees.
    EXPECT_GT(pieces[0].angle, 80.0);
}

TEST_F(TextPlacement, StraightBaselines)
{
    // Two collinear segments are straight: the line is one piece.
    com::Ptr<ITextSymbol> natural = textSymbol(10.0, false, 0, 3);
    auto whole = place(u"Main St", natural, straight(), esriGeometryPolyline);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].text, u"Main St");
    EXPECT_EQ(whole[0].x, 0.0);

    // Changed spacing, or full alignment, gives one piece per character.
    com::Ptr<ITextSymbol> spaced = textSymbol(10.0, false, 0, 3);
    com::Ptr<IFormattedTextSymbol>(spaced)->put_CharacterSpacing(5.0);
    EXPECT_EQ(place(u"Main", spaced, straight(), esriGeometryPolyline).size(), 4u);
    com::Ptr<ITextSymbol> slight = textSymbol(10.0, false, 0, 3);
    // A width of 100.9 still counts as natural, so the test for changed spacing is not an exact
    // comparison with 100.
    com::Ptr<IFormattedTextSymbol>(slight)->put_CharacterWidth(100.9);
    EXPECT_EQ(place(u"Main", slight, straight(), esriGeometryPolyline).size(), 1u);
    // Horizontal code 3 is full alignment.
    com::Ptr<ITextSymbol> full = textSymbol(10.0, false, 3, 3);
    EXPECT_EQ(place(u"Main", full, straight(), esriGeometryPolyline).size(), 4u);

    // A bare ampersand is given to the parser escaped; tags cut runs.
    auto escaped = place(u"A & B", natural, straight(), esriGeometryPolyline);
    ASSERT_EQ(escaped.size(), 1u);
    // The piece carries the character as it was typed; the escaping does not show in the result.
    EXPECT_EQ(escaped[0].text, u"A & B");
    // The tags themselves are no part of the pieces' texts, and the second run starts to the right
    // of the first on the same baseline.
    auto runs = place(u"<BOL>Big</BOL>Small", natural, straight(), esriGeometryPolyline);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, u"Big");
    EXPECT_EQ(runs[1].text, u"Small");
    EXPECT_GT(runs[1].x, runs[0].x);
}

TEST_F(TextPlacement, PointAnchorsLayTheirLinesOut)
{
    // Every kind of line break starts a line; each line is one piece at the
    // start of its own baseline, the lines one line height apart.
    com::Ptr<ITextSymbol> natural = textSymbol(10.0, false, 0, 3);
    auto lines = place(u"a\nbb\rc", natural, point(10.0, 20.0), esriGeometryPoint);
    ASSERT_EQ(lines.size(), 3u) << orxhost::test::describe(log);
    EXPECT_EQ(lines[0].text, u"a");
    EXPECT_EQ(lines[1].text, u"bb");
    EXPECT_EQ(lines[2].text, u"c");
    for (const Piece& piece : lines)
        EXPECT_EQ(piece.x, 10.0);
    EXPECT_EQ(lines[0].y, 20.0);
    // y falls from line to line, as the lines run downwards from the anchor. The step is measured
    // here and used again below.
    const double step = lines[0].y - lines[1].y;
    EXPECT_GT(step, 0.0);
    EXPECT_NEAR(lines[1].y - lines[2].y, step, 1e-12);

    // Centred lines start half their width left of the anchor.
    com::Ptr<ITextSymbol> centred = textSymbol(10.0, false, 1, 3);
    auto middle = place(u"Main\nSt", centred, point(10.0, 20.0), esriGeometryPoint);
    ASSERT_EQ(middle.size(), 2u);
    // "Main" is wider than "St", so its half width takes it further to the left.
    EXPECT_LT(middle[0].x, middle[1].x);
    EXPECT_LT(middle[1].x, 10.0);

    // Changed spacing cuts every line into characters, each moved onto its
    // own baseline.
    com::Ptr<ITextSymbol> spaced = textSymbol(10.0, false, 0, 3);
    com::Ptr<IFormattedTextSymbol>(spaced)->put_CharacterSpacing(5.0);
    auto characters = place(u"ab\ncd", spaced, point(10.0, 20.0), esriGeometryPoint);
    ASSERT_EQ(characters.size(), 4u);
    EXPECT_EQ(characters[2].text, u"c");
    EXPECT_EQ(characters[2].x, 10.0);
    // The step was measured with natural spacing, so this also shows that character spacing leaves
    // the line height alone.
    EXPECT_NEAR(characters[2].y, 20.0 - step, 1e-12);
    EXPECT_GT(characters[3].x, characters[2].x);
    EXPECT_NEAR(characters[3].y, characters[2].y, 1e-9);
}

TEST_F(TextPlacement, Refusals)
{
    GeodbTextPlacer placer(&log);
    com::Ptr<ITextElement> pieceElement;
    com::Ptr<ITextSymbol> pieceSymbol;
    // Before any text has been placed, asking for a piece is an error and not an empty success.
    EXPECT_EQ(placer.nextPart(pieceElement, pieceSymbol), 1u);
    EXPECT_EQ(placer.setDisplayTransformation(nullptr), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, kTextPlacement, kORXError,
                                      {"Cannot access the Annotation Feature Class display tranformation"}));
    ASSERT_EQ(placer.setDisplayTransformation(transformation), 0u);
    com::Ptr<ITextSymbol> symbol = textSymbol(10.0, false, 0, 3);
    EXPECT_EQ(placer.placeText(nullptr, symbol, point(1.0, 1.0), esriGeometryPoint), 1u);
    EXPECT_TRUE(orxhost::test::logged(log, kTextPlacement, kORXWarning, {"Invalid input for text"}));
    // A point anchor needs a line layout.
    com::faults().arm("ITextFormatting::LineLayout", E_FAIL, u"no layout", 1);
    EXPECT_EQ(
        placer.placeText(element(u"A", symbol, point(1.0, 1.0)), symbol, point(1.0, 1.0), esriGeometryPoint),
        1u);
    EXPECT_TRUE(orxhost::test::logged(log, kTextPlacement, kORXWarning, {"Cannot initilize ITextPath"}));
    // After a failed placement the placer counts as done, so a loop over its pieces ends at once.
    EXPECT_TRUE(placer.isDone());
    IORXGeometry* geometry = nullptr;
    // With no piece at hand the caller still gets a geometry object, of the null kind and not a
    // null pointer, and has to release it.
    placer.partGeometry(geometry);
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(geometry->isKind(kORXNull));
    ORXPluginStatics::geometryTools()->releaseGeometry(geometry);
}

}  // namespace
