// Annotation elements kept in the engine: a text element with its symbol,
// font, colour and callout comes back from its row as it was stored, and
// its text box is the text's measured size at the class's reference scale.
#include "annotationtesting.h"

#include "win/fontface.h"

#include <cmath>

using namespace annotest;

namespace {

// Each test gets a new geodatabase with one annotation class, Labels, at reference scale 2000.
class AnnotationStore : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        workspace = makeGeodatabase(dir.path());
        annotation = makeAnnotationClass(workspace, u"Labels", 2000.0, 9, "[]");
    }

    // Fetches the row anew by its object id, so the tests look at what the row gives back and not
    // at the element they stored. The checks are EXPECT because ASSERT needs a function that
    // returns void; callers test the pointer themselves.
    com::Ptr<IElement> elementOf(LONG oid)
    {
        com::Ptr<IFeature> row;
        EXPECT_EQ(annotation->GetFeature(oid, &row), S_OK);
        com::Ptr<IElement> element;
        EXPECT_EQ(com::Ptr<IAnnotationFeature>(row)->get_Annotation(&element), S_OK);
        return element;
    }

    TempDir dir;
    // Declared after the directory and so destroyed before it: the engine's references are dropped
    // before the directory goes.
    com::Ptr<IWorkspace> workspace;
    com::Ptr<IFeatureClass> annotation;
};

// Stores one text whose symbol, callout and leader carry distinct values, then reads each back
// through the interface that owns it. Different com::Ptr types made from one another are views of
// the same object.
TEST_F(AnnotationStore, ElementsComeBackAsStored)
{
    com::Ptr<ITextSymbol> symbol = textSymbol(12.0, true, 1, 2);
    symbol->put_Color(rgb(200, 10, 30));
    com::Ptr<IFormattedTextSymbol>(symbol)->put_CharacterWidth(90.0);
    com::Ptr<ILineCallout> callout = create<ILineCallout>(CLSID_LineCallout);
    callout->put_Gap(3.0);
    callout->put_Style(5);
    // Four different margins, so that a mix-up of their order shows; the fourth is the bottom one
    // checked below.
    com::Ptr<ITextMargins>(callout)->PutMargins(1.0, 2.0, 3.0, 4.0);
    com::Ptr<ICallout>(callout)->put_AnchorPoint(point(-5.0, -6.0));
    com::Ptr<ILineSymbol> leader = create<ILineSymbol>(CLSID_SimpleLineSymbol);
    leader->put_Width(0.5);
    callout->put_LeaderLine(leader);
    com::Ptr<IFormattedTextSymbol>(symbol)->put_Background(com::Ptr<ITextBackground>(callout));
    // The last two arguments are the symbol id and the linked feature id, read back at the end as
    // 1 and 7.
    const LONG oid = storeText(annotation, u"Harbour \u00c5", symbol, point(10.0, 20.0), 1, 7);

    com::Ptr<IElement> element = elementOf(oid);
    ASSERT_TRUE(element);
    com::Bstr text;
    com::Ptr<ITextElement>(element)->get_Text(text.out());
    EXPECT_EQ(text.str(), u"Harbour \u00c5");
    com::Ptr<ITextSymbol> back;
    com::Ptr<ITextElement>(element)->get_Symbol(&back);
    ASSERT_TRUE(back);
    com::Ptr<IColor> color;
    back->get_Color(&color);
    LONG value = 0;
    color->get_RGB(&value);
    // Red is the lowest byte, then green, then blue: 200 + 10 * 256 + 30 * 65536 = 1968840.
    EXPECT_EQ(value, 200 | (10 << 8) | (30 << 16));
    com::Ptr<IFont> font;
    back->get_Font(&font);
    BOOL bold = FALSE;
    font->get_Bold(&bold);
    EXPECT_TRUE(bold);
    double width = 0.0;
    com::Ptr<IFormattedTextSymbol>(back)->get_CharacterWidth(&width);
    EXPECT_EQ(width, 90.0);
    com::Ptr<ITextBackground> background;
    com::Ptr<IFormattedTextSymbol>(back)->get_Background(&background);
    com::Ptr<ILineCallout> line(background);
    ASSERT_TRUE(line);
    // The callout must come back as its own class and not as the simpler kind of line callout.
    EXPECT_FALSE(com::Ptr<ISimpleLineCallout>(background));
    LONG style = 0;
    line->get_Style(&style);
    EXPECT_EQ(style, 5);
    double bottom = 0.0;
    com::Ptr<ITextMargins>(line)->get_BottomMargin(&bottom);
    EXPECT_EQ(bottom, 4.0);
    com::Ptr<IPoint> anchor;
    com::Ptr<ICallout>(line)->get_AnchorPoint(&anchor);
    double x = 0.0, y = 0.0;
    anchor->QueryCoords(&x, &y);
    EXPECT_EQ(x, -5.0);
    EXPECT_EQ(y, -6.0);
    LONG linked = 0;
    com::Ptr<IFeature> row;
    annotation->GetFeature(oid, &row);
    com::Ptr<IAnnotationFeature>(row)->get_LinkedFeatureID(&linked);
    EXPECT_EQ(linked, 7);
    LONG symbolId = 0;
    com::Ptr<ISymbolCollectionElement>(element)->get_SymbolID(&symbolId);
    EXPECT_EQ(symbolId, 1);

    // Rows of other classes have no annotation.
    com::Ptr<IFeatureClass> plain = makeFeatureClass(workspace, u"Plain", {esriGeometryPoint});
    insertRow(plain, {}, point(1.0, 2.0));
    com::Ptr<IFeature> other;
    plain->GetFeature(1, &other);
    EXPECT_FALSE(com::Ptr<IAnnotationFeature>(other));
}

// Works out the expected width from the font's advances, independently of GetTextSize, then checks
// that the text box is that width carried over to map units.
TEST_F(AnnotationStore, TextSizesAreTheFontsAdvances)
{
    HDC context = CreateCompatibleDC(nullptr);
    ASSERT_NE(context, nullptr);
    auto face = win::FontFace::of(false, false);
    ASSERT_TRUE(face);
    const struct {
        std::u16string text;
        double size;
    } cases[] = {{u"Main Street", 10.0}, {u"Wij", 24.0}, {u"River\nRoad", 8.0}};
    for (const auto& c : cases) {
        com::Ptr<ITextSymbol> symbol = textSymbol(c.size, false, 0, 3);
        double width = 0.0, height = 0.0;
        ASSERT_EQ(com::Ptr<ITextEnvelope>(symbol)->GetTextSize(context, nullptr, bstr(c.text).get(), &width,
                                                               &height),
                  S_OK);
        // The widest line, measured a hundred times larger at 96 pixels per inch.
        const LONG em = std::lround(c.size * 100 * 96 / 72.0);
        long widest = 0;
        size_t start = 0;
        // Takes one line per turn. In "River\nRoad" the lines are 0 to 5 and 6 to 10; the start
        // then becomes 11, past the length of 10, and the loop ends.
        while (start <= c.text.size()) {
            size_t end = c.text.find(u'\n', start);
            if (end == std::u16string::npos)
                end = c.text.size();
            long units = 0;
            for (size_t i = start; i < end; ++i)
                units += face->advanceUnits(c.text[i]);
            // Each line is rounded to whole pixels before the widest is taken; rounding the final
            // width instead could differ.
            widest = std::max(widest, std::lround(static_cast<double>(units) * em / face->unitsPerEm()));
            start = end + 1;
        }
        // Back from enlarged pixels to points: 5000 pixels are 37.5 points. The comparison is
        // exact, so the steps must round as the engine does.
        EXPECT_EQ(width, widest * 72.0 / 96.0 / 100.0);
    }
    // The text box at a point: the measured width in map units at 1:2000.
    com::Ptr<ITextSymbol> symbol = textSymbol(10.0, false, 0, 3);
    // QueryTextEnvelope takes no text argument and measures the one the symbol holds.
    symbol->put_Text(bstr(u"Main Street").get());
    com::Ptr<IAnnoClassDisplay> display;
    com::Ptr<IUnknown> extension;
    com::Ptr<IClass>(annotation)->get_Extension(&extension);
    com::Ptr<IDisplay> screen;
    // The class extension's display supplies the transformation that carries the reference scale.
    com::Ptr<IAnnoClassDisplay>(extension)->get_Display(&screen);
    com::Ptr<IDisplayTransformation> transformation;
    screen->get_DisplayTransformation(&transformation);
    com::Ptr<IEnvelope> envelope = create<IEnvelope>(CLSID_Envelope);
    ASSERT_EQ(com::Ptr<ITextEnvelope>(symbol)->QueryTextEnvelope(context, transformation, point(100.0, 200.0),
                                                                 envelope),
              S_OK);
    double w = 0.0, h = 0.0;
    com::Ptr<ITextEnvelope>(symbol)->GetTextSize(context, nullptr, bstr(u"Main Street").get(), &w, &h);
    double xmin = 0.0, xmax = 0.0;
    envelope->get_XMin(&xmin);
    envelope->get_XMax(&xmax);
    EXPECT_EQ(xmin, 100.0);
    // Points to inches, to metres, to map units: 72 points are 0.0254 m on paper and 50.8 m at
    // 1:2000. The subtraction can lose the last bits, hence the small tolerance.
    EXPECT_DOUBLE_EQ(xmax - xmin, w * 0.0254 / 72 * 2000);
    EXPECT_TRUE(DeleteDC(context));
}

}  // namespace
