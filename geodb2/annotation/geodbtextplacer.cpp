/*
 * Splits one text element into pieces, each with its own text, symbol, position and angle. A
 * caller sets the display transformation, places an element, then fetches the pieces one by one
 * and asks for a piece's geometry before fetching the next. Placing prepares two helpers that run
 * side by side: a parser that yields runs of text with their symbols, and a text path that yields
 * one position per character. The character index, the line index and the path must move in step,
 * or later pieces land in the wrong place.
 */
#include "annotation/geodbtextplacer.h"

#include "core/comresult.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "geometry/geodbangles.h"

#include "arcobjects/annotation.h"
#include "arcobjects/geometrysegments.h"
#include "arcobjects/geometrycollections.h"
#include "arcobjects/geometryfactory.h"
#include "com/bstr.h"
#include "com/variant.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cmath>

namespace {

// A copy made through the object's IClone; null when it cannot be made.
template <class I, class Source>
com::Ptr<I> cloneOf(const com::Ptr<Source>& source)
{
    com::Ptr<IClone> copy;
    if (com::Ptr<IClone> original(source); original)
        (void)original->Clone(&copy);  // a refused copy is the null answer
    return com::Ptr<I>(copy);
}

constexpr double kSameAngle = 0.001;
constexpr double kNaturalWidth = 100.0, kNaturalSpacing = 0.0, kNaturalWordSpacing = 100.0,
                 kSpacingSlack = 1.0;
constexpr int64_t kHundredfold = 100;
// Horizontal and vertical codes share this list and overlap: 3 is full across but bottom upright,
// and 1 is center in both.
constexpr LONG kAlignFull = 3, kAlignLeft = 0, kAlignBottom = 3, kAlignTop = 0, kAlignCenter = 1,
               kAlignBaseline = 2;
constexpr size_t kValuesPerLine = 4;  // x1 y1 x2 y2
constexpr double kPi = 3.14159265358979323846;

// Makes each break a CR LF pair, so a, LF, b, CR, c becomes a, CR LF, b, CR LF, c. An existing
// pair passes unchanged, because LF looks back for a CR and CR looks ahead for an LF.
std::u16string normalisedBreaks(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
        if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))
            out += u'\n';
    }
    return out;
}

std::u16string escapedForXml(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

GeodbTextPlacer::GeodbTextPlacer(IORXLogFile* log) : log_(log) {}

GeodbTextPlacer::~GeodbTextPlacer() = default;

uint32_t GeodbTextPlacer::message(int32_t severity, const char* text)
{
    logNumberedMessage(log_, severity, kTextPlacement, text);
    return 1;
}

// Must succeed before placeText, because layout, path setup and the vertical shift use both the
// context and the transformation. Both are cleared first, so a failure does not leave the older
// pair in use.
uint32_t GeodbTextPlacer::setDisplayTransformation(com::Ptr<IDisplayTransformation> transformation)
{
    measureDC_ = nullptr;
    displayTransformation_ = nullptr;
    IGeodbUtilityCenter* center = utilityCenterInstance();
    measureDC_ = center ? center->createMeasureContext() : nullptr;
    if (!measureDC_)
        return message(kORXError, "Failed to create mock display for text placement");
    displayTransformation_ = transformation;
    if (!displayTransformation_)
        return message(kORXError, "Cannot access the Annotation Feature Class display tranformation");
    return 0;
}

uint32_t GeodbTextPlacer::placeText(com::Ptr<ITextElement> element, com::Ptr<ITextSymbol> symbol,
                                    com::Ptr<IGeometry> geometry, int32_t geometryType)
{
    // Until the setup below has finished, the placer counts as done and not ready, so an early
    // return leaves nextPart answering 1.
    done_ = true;
    ready_ = false;
    piecesProduced_ = 0;
    // Each element starts afresh: nothing of an earlier element carries over.
    emptyText_ = false;
    xOffset_ = yOffset_ = 0.0;
    textElement_ = element;
    textSymbol_ = symbol;
    pieceElementTemplate_ = nullptr;
    pieceSymbolTemplate_ = nullptr;
    geometryType_ = geometryType;
    if (!geometry || !textElement_ || !textSymbol_)
        return message(kORXWarning, "Invalid input for text");
    com::Bstr stored;
    if (FAILED(textElement_->get_Text(stored.out())))
        return message(kORXWarning, "Unable to get ITextSymbol text");
    if (com::Ptr<ISimpleTextSymbol> simple(textSymbol_); simple) {
        noteComResult(simple->get_XOffset(&xOffset_), log_);
        noteComResult(simple->get_YOffset(&yOffset_), log_);
    }
    std::u16string text = normalisedBreaks(stored.view());
    if (text.empty()) {
        // A single space stands in for empty text so that layout, path and parser have a character
        // to place; nextPart then gives that piece an empty string.
        emptyText_ = true;
        text.assign(1, u' ');
    }
    // The symbol must hold this text first, because line layout and the text path work from the
    // symbol. The line geometries follow, since a point anchor takes its path from the first of
    // them; the vertical shift waits for the first run's symbol.
    com::Bstr symbolText(text);
    if (FAILED(textSymbol_->put_Text(symbolText.get())))
        return message(kORXWarning, "Unable to update ITextElement text");
    bentBaseline_ = isBentBaseline(geometry);
    lineGeometries_.clear();
    lineIndex_ = 0;
    if (!bentBaseline_)
        buildLineGeometries(geometry, text);
    if (!initTextPath(geometry))
        return message(kORXWarning, "Cannot initilize ITextPath");
    if (!initTextParser(text))
        return message(kORXWarning, "Cannot initilize ITextParser");
    if (!nextRunSymbol())
        return message(kORXWarning, "ITextParser did not generate a symbol");
    verticalShift_ = computeVerticalShift(runSymbol_);
    done_ = false;
    ready_ = true;
    charIndex_ = 0;
    return 0;
}

bool GeodbTextPlacer::isBentBaseline(IGeometry* geometry) const
{
    com::Ptr<ISegmentCollection> segments(geometry);
    if (!segments)
        return false;
    VARIANT_BOOL nonLinear = VARIANT_FALSE;
    noteComResult(segments->HasNonLinearSegments(&nonLinear), log_);
    if (nonLinear == VARIANT_TRUE)
        return true;
    LONG count = 0;
    noteComResult(segments->get_SegmentCount(&count), log_);
    if (count < 2)
        return false;
    double first = 0.0;
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<ISegment> segment;
        noteComResult(segments->get_Segment(i, &segment), log_);
        com::Ptr<ILine> line(segment);
        if (!line)
            return true;
        double angle = 0.0;
        noteComResult(line->get_Angle(&angle), log_);
        // Comparing with the first angle rather than the previous one also catches slow turning:
        // with 0, 0.0008 and 0.0016 each step is below 0.001, but the third angle is 0.0016 from
        // the first.
        if (i == 0)
            first = angle;
        else if (std::fabs(angle - first) > kSameAngle)
            return true;
    }
    return false;
}

// The symbol lays its lines out at the anchor: one straight baseline per
// line, found where the horizontal alignment puts the anchor on the curve.
void GeodbTextPlacer::buildLineGeometries(IGeometry* geometry, const std::u16string& text)
{
    if (text.empty())
        return;
    std::u16string layoutText = text;
    // Text that ends in a break gets a space, so the line after the break has a character during
    // layout.
    if (layoutText.back() == u'\n' || layoutText.back() == u'\r')
        layoutText += u' ';
    com::Bstr layoutBstr(layoutText);
    noteComResult(textSymbol_->put_Text(layoutBstr.get()), log_);
    com::Ptr<IGeometry> anchor;
    if (com::Ptr<ICurve> curve(geometry); curve) {
        LONG alignment = kAlignLeft;
        noteComResult(textSymbol_->get_HorizontalAlignment(&alignment), log_);
        // The ratio is a share of the curve's length, so on a curve 80 long center lands at 40 and
        // right, code 2, at 80; left and full stay at the start.
        const double ratio = alignment == kAlignCenter ? 0.5 : alignment == 2 ? 1.0 : 0.0;
        com::Ptr<IPoint> along;
        if (SUCCEEDED(CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint,
                                       reinterpret_cast<void**>(&along))) &&
            SUCCEEDED(curve->QueryPoint(esriNoExtension, ratio, VARIANT_TRUE, along)))
            anchor = com::Ptr<IGeometry>(along);
    } else if (com::Ptr<IPoint>(geometry)) {
        anchor = geometry;
    }
    com::Variant layout;
    if (anchor) {
        com::Ptr<ITextFormatting> formatting(textSymbol_);
        if (!formatting)
            throw com::ComError(E_NOINTERFACE);
        if (SUCCEEDED(formatting->LineLayout(measureDC_, displayTransformation_, anchor, layout.out())) &&
            layout.vt == (VT_ARRAY | VT_R8))
            addLineGeometries(layout.parray);
    }
    // Puts the text back without the extra space, because initTextPath sets the path up from this
    // same symbol.
    com::Bstr original(text);
    noteComResult(textSymbol_->put_Text(original.get()), log_);
}

void GeodbTextPlacer::addLineGeometries(SAFEARRAY* values)
{
    LONG lower = 0, upper = -1;
    noteComResult(SafeArrayGetLBound(values, 1, &lower), log_);
    noteComResult(SafeArrayGetUBound(values, 1, &upper), log_);
    // An empty array has an upper bound one below its lower bound, which gives 0. Values after the
    // last full group of four are ignored, so 10 values make two lines.
    const auto count = static_cast<size_t>(upper - lower + 1);
    if (count < kValuesPerLine)
        return;
    double* data = nullptr;
    if (FAILED(SafeArrayAccessData(values, reinterpret_cast<void**>(&data))))
        return;
    for (size_t i = 0; i + kValuesPerLine <= count; i += kValuesPerLine) {
        com::Ptr<IPointCollection> line;
        com::Ptr<IPoint> from, to;
        if (FAILED(CoCreateInstance(CLSID_Polyline, nullptr, CLSCTX_ALL, IID_IPointCollection,
                                    reinterpret_cast<void**>(&line))) ||
            FAILED(CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint,
                                    reinterpret_cast<void**>(&from))) ||
            FAILED(CoCreateInstance(CLSID_Point, nullptr, CLSCTX_ALL, IID_IPoint,
                                    reinterpret_cast<void**>(&to))))
            throw com::ComError(E_POINTER);
        noteComResult(from->PutCoords(data[i], data[i + 1]), log_);
        noteComResult(to->PutCoords(data[i + 2], data[i + 3]), log_);
        noteComResult(line->AddPoint(from, nullptr, nullptr), log_);
        noteComResult(line->AddPoint(to, nullptr, nullptr), log_);
        lineGeometries_.emplace_back(line);
    }
    noteComResult(SafeArrayUnaccessData(values), log_);
}

// Takes the text path from the element itself and fails if there is none. The geometry goes in
// before Setup, which prepares the path for this symbol's text.
bool GeodbTextPlacer::initTextPath(com::Ptr<IGeometry> geometry)
{
    textPath_ = nullptr;
    com::Ptr<ISymbolCollectionElement> collection(textElement_);
    if (collection) {
        com::Ptr<ITextPath> path;
        noteComResult(collection->get_TextPath(&path), log_);
        textPath_ = path;
    }
    if (!textPath_)
        return false;
    if (geometryType_ == esriGeometryPoint) {
        // A point anchor runs the text along a copy of its first line.
        pointPathGeometry_ = nullptr;
        // Without a laid-out line a point has nothing to run along, and the method fails. The copy
        // keeps the stored line apart from the path, since startLine still reads its start point.
        if (!lineGeometries_.empty()) {
            com::Ptr<IPointCollection> copy;
            if (SUCCEEDED(CoCreateInstance(CLSID_Polyline, nullptr, CLSCTX_ALL, IID_IPointCollection,
                                           reinterpret_cast<void**>(&copy))) &&
                SUCCEEDED(copy->AddPointCollection(com::Ptr<IPointCollection>(lineGeometries_.front()))))
                pointPathGeometry_ = com::Ptr<IGeometry>(copy);
        }
        if (!pointPathGeometry_)
            return false;
        geometry = pointPathGeometry_;
    }
    if (FAILED(textPath_->putref_Geometry(geometry)))
        return false;
    return SUCCEEDED(textPath_->Setup(measureDC_, displayTransformation_, textSymbol_));
}

bool GeodbTextPlacer::initTextParser(const std::u16string& text)
{
    textParser_ = nullptr;
    com::Ptr<ITextParser> parser;
    if (FAILED(CoCreateInstance(CLSID_TextParser, nullptr, CLSCTX_ALL, IID_ITextParser,
                                reinterpret_cast<void**>(&parser))))
        return false;
    com::Bstr plain(text);
    // The raw text goes first so that formatting tags in it can take effect; text the parser
    // refuses is offered again with its special characters escaped, to be read as plain letters.
    if (FAILED(parser->put_Text(plain.get()))) {
        com::Bstr escaped(escapedForXml(text));
        if (FAILED(parser->put_Text(escaped.get())))
            return false;
    }
    if (FAILED(parser->putref_TextSymbol(textSymbol_)) || FAILED(parser->Reset()))
        return false;
    textParser_ = parser;
    return true;
}

bool GeodbTextPlacer::nextRunSymbol()
{
    com::Ptr<ITextSymbol> run;
    // S_FALSE is a success code too, so the exact test for S_OK makes it end the runs instead of
    // passing for another one.
    if (textParser_->Next(&run) != S_OK)
        return false;
    runSymbol_ = run;
    // The old template was cloned from the previous run's symbol and would carry that formatting
    // into the new run.
    pieceSymbolTemplate_ = nullptr;
    return true;
}

// Pieces are bottom aligned, so this finds how far text must drop to keep the symbol's own
// alignment: nothing for bottom, the full height for top, the descent for baseline. The result is
// in map units, negative for down.
double GeodbTextPlacer::computeVerticalShift(ITextSymbol* symbol) const
{
    double points = 0.0;
    com::Ptr<IFont> font;
    noteComResult(symbol->get_Font(&font), log_);
    if (font) {
        CY size{};
        noteComResult(font->get_Size(&size), log_);
        // A hundredfold size loses less to whole-pixel rounding. At 96 dpi, a height of 1600
        // pixels gives 1600 * 72 / 96 / 100 = 12 points. The size is changed on the font the
        // symbol handed out, so it is set back below.
        noteComResult(font->put_Size(CY{size.int64 * kHundredfold}), log_);
        TEXTMETRICOLE metrics;
        LONG pixels = 0;
        if (SUCCEEDED(font->QueryTextMetrics(&metrics))) {
            LONG alignment = kAlignBottom;
            noteComResult(symbol->get_VerticalAlignment(&alignment), log_);
            // For center with several lines, an ascent of 1500 with external leading 50 and
            // internal leading 300 gives 575 pixels on the first line and 625 on later ones.
            if (alignment == kAlignTop)
                pixels = metrics.tmHeight;
            else if (alignment == kAlignCenter && hasSeveralLines())
                pixels = (metrics.tmAscent - metrics.tmExternalLeading - metrics.tmInternalLeading) / 2 +
                         (lineIndex_ > 0 ? metrics.tmExternalLeading : 0);
            else if (alignment == kAlignCenter)
                pixels = metrics.tmHeight / 2;
            else if (alignment == kAlignBaseline)
                pixels = metrics.tmDescent;
        }
        const int dpi = GetDeviceCaps(measureDC_, LOGPIXELSY);
        if (dpi != 0)
            points = static_cast<double>(pixels) * 72.0 / dpi / kHundredfold;
        LONG alignment = kAlignBottom;
        noteComResult(symbol->get_VerticalAlignment(&alignment), log_);
        if (alignment == kAlignCenter && hasSeveralLines() && lineIndex_ > 0) {
            double leading = 0.0;
            if (com::Ptr<IFormattedTextSymbol> formatted(symbol); formatted)
                noteComResult(formatted->get_Leading(&leading), log_);
            points += leading;
        }
        noteComResult(font->put_Size(size), log_);
    }
    double mapUnits = 0.0;
    noteComResult(displayTransformation_->FromPoints(points, &mapUnits), log_);
    return -mapUnits;
}

bool GeodbTextPlacer::allowsWholeLines(ITextSymbol* symbol) const
{
    LONG alignment = kAlignLeft;
    noteComResult(symbol->get_HorizontalAlignment(&alignment), log_);
    if (alignment == kAlignFull && !hasSeveralLines())
        return false;
    if (com::Ptr<IFormattedTextSymbol> formatted(symbol); formatted) {
        double width = kNaturalWidth, spacing = kNaturalSpacing, words = kNaturalWordSpacing;
        noteComResult(formatted->get_CharacterWidth(&width), log_);
        noteComResult(formatted->get_CharacterSpacing(&spacing), log_);
        noteComResult(formatted->get_WordSpacing(&words), log_);
        return std::fabs(width - kNaturalWidth) <= kSpacingSlack &&
               std::fabs(spacing - kNaturalSpacing) <= kSpacingSlack &&
               std::fabs(words - kNaturalWordSpacing) <= kSpacingSlack;
    }
    return true;
}

// Walks over the line breaks at the current character, one text line each.
uint32_t GeodbTextPlacer::skipLineBreaks(std::u16string_view run, bool& startOfLine)
{
    const auto n = static_cast<int32_t>(run.size());
    startOfLine = piecesProduced_ == 0;
    double x = 0.0, y = 0.0, angle = 0.0;
    auto isBreak = [&](int32_t i) {
        return run[static_cast<size_t>(i)] == u'\r' || run[static_cast<size_t>(i)] == u'\n';
    };
    // Break characters take positions on the path too, so each one costs an advance, but a pair
    // counts as one line. CR LF CR LF moves the path and charIndex_ by 4 and lineIndex_ by 2.
    while (charIndex_ < n && isBreak(charIndex_)) {
        if (!advance(x, y, angle))
            return message(kORXWarning, "Unexpected end of TextPath");
        ++charIndex_;
        startOfLine = true;
        if (charIndex_ < n && run[static_cast<size_t>(charIndex_ - 1)] == u'\r' &&
            run[static_cast<size_t>(charIndex_)] == u'\n') {
            if (!advance(x, y, angle))
                return message(kORXWarning, "Unexpected end of TextPath");
            ++charIndex_;
        }
        ++lineIndex_;
        verticalShift_ = computeVerticalShift(runSymbol_);
    }
    return 0;
}

// Notes where the current line's first character fell on the text path
// and where its own baseline starts.
uint32_t GeodbTextPlacer::startLine()
{
    // These values stay until another line starts, so pieces from a later run on the same line get
    // the same move.
    lineFirstCharX_ = pieceX_;
    lineFirstCharY_ = pieceY_;
    if (lineIndex_ < 0 || static_cast<size_t>(lineIndex_) >= lineGeometries_.size())
        return message(kORXWarning, "Line geometry count does not match line break count");
    com::Ptr<IPoint> from;
    if (SUCCEEDED(lineGeometries_[static_cast<size_t>(lineIndex_)]->get_FromPoint(&from)) && from)
        noteComResult(from->QueryCoords(&lineStartX_, &lineStartY_), log_);
    return 0;
}

// Uses up one character position, so it must be called once for each character taken from a run,
// even when the position is not wanted. A result other than S_OK counts as the end of the path.
bool GeodbTextPlacer::advance(double& x, double& y, double& angle)
{
    return textPath_->Next(&x, &y, &angle) == S_OK;
}

// Returns 0 with a piece, or 1 when the placer is not ready or a step fails. The two outputs are
// set after the cloning has worked, so a failure leaves them as they were.
uint32_t GeodbTextPlacer::nextPart(com::Ptr<ITextElement>& element, com::Ptr<ITextSymbol>& symbol)
{
    pieceProduced_ = false;
    done_ = true;
    if (!ready_)
        return 1;
    com::Bstr runText;
    noteComResult(runSymbol_->get_Text(runText.out()), log_);
    const std::u16string_view run = runText.view();
    const auto n = static_cast<int32_t>(run.size());
    std::u16string piece;
    double ignoredX = 0.0, ignoredY = 0.0, ignoredAngle = 0.0;
    if (bentBaseline_) {
        // Every character, a line break included, is a piece of its own.
        if (charIndex_ < n) {
            piece += run[static_cast<size_t>(charIndex_++)];
            if (!advance(pieceX_, pieceY_, pieceAngle_))
                return message(kORXWarning, "Unexpected end of TextPath");
        }
    } else {
        bool startOfLine = false;
        if (hasSeveralLines() && skipLineBreaks(run, startOfLine))
            return 1;
        if (charIndex_ < n) {
            if (!advance(pieceX_, pieceY_, pieceAngle_))
                return message(kORXWarning, "Unexpected end of TextPath");
            piece += run[static_cast<size_t>(charIndex_++)];
            if (startOfLine && startLine())
                return 1;
            if (allowsWholeLines(runSymbol_)) {
                // The first character fixes the position and angle of the whole piece. The others
                // still advance the path, so the next piece starts in the right place; a break
                // ends the piece because the next line has its own baseline.
                while (charIndex_ < n && run[static_cast<size_t>(charIndex_)] != u'\r' &&
                       run[static_cast<size_t>(charIndex_)] != u'\n') {
                    piece += run[static_cast<size_t>(charIndex_++)];
                    if (!advance(ignoredX, ignoredY, ignoredAngle))
                        return message(kORXWarning, "Unexpected end of TextPath");
                }
            }
        }
        // The text path lays all lines along one path; each line moves onto
        // its own baseline.
        if (hasSeveralLines()) {
            // If the line's first character fell at (10, 5) and its baseline starts at (0, -3), a
            // piece at (14, 5) moves by (-10, -8) to (4, -3).
            pieceX_ += lineStartX_ - lineFirstCharX_;
            pieceY_ += lineStartY_ - lineFirstCharY_;
        }
    }
    // Offsets and vertical shift run along and across the text, so they turn with the piece's
    // angle. At 90 degrees, 2 along and -3 across add 3 to x and 2 to y.
    double ox = 0.0, oy = 0.0;
    noteComResult(displayTransformation_->FromPoints(xOffset_, &ox), log_);
    noteComResult(displayTransformation_->FromPoints(yOffset_, &oy), log_);
    oy += verticalShift_;
    double sine = 0.0, cosine = 1.0;
    sinCosExact(pieceAngle_ * kPi / 180.0, sine, cosine);
    pieceX_ += ox * cosine - oy * sine;
    pieceY_ += ox * sine + oy * cosine;

    if (!pieceElementTemplate_) {
        pieceElementTemplate_ = cloneOf<ITextElement>(textElement_);
        if (!pieceElementTemplate_)
            return message(kORXWarning, "Could not clone TextElement");
        noteComResult(pieceElementTemplate_->put_Text(com::Bstr(std::u16string()).get()), log_);
    }
    com::Ptr<ITextElement> pieceElement = cloneOf<ITextElement>(pieceElementTemplate_);
    if (!pieceElement)
        return message(kORXWarning, "Could not clone TextElement");
    com::Bstr pieceText(emptyText_ ? std::u16string() : piece);
    noteComResult(pieceElement->put_Text(pieceText.get()), log_);
    // Offsets and alignment are already worked into the piece's coordinates, so the template drops
    // them; kept, they would move the text a second time.
    if (!pieceSymbolTemplate_) {
        pieceSymbolTemplate_ = cloneOf<ITextSymbol>(runSymbol_);
        if (!pieceSymbolTemplate_)
            return message(kORXWarning, "Could not clone TextSymbol");
        noteComResult(pieceSymbolTemplate_->put_Text(com::Bstr(std::u16string()).get()), log_);
        if (com::Ptr<ISimpleTextSymbol> simple(pieceSymbolTemplate_); simple) {
            noteComResult(simple->put_XOffset(0.0), log_);
            noteComResult(simple->put_YOffset(0.0), log_);
        }
        noteComResult(pieceSymbolTemplate_->put_HorizontalAlignment(kAlignLeft), log_);
        noteComResult(pieceSymbolTemplate_->put_VerticalAlignment(kAlignBottom), log_);
    }
    com::Ptr<ITextSymbol> pieceSymbol = cloneOf<ITextSymbol>(pieceSymbolTemplate_);
    if (!pieceSymbol)
        return message(kORXWarning, "Could not clone TextSymbol");
    symbol = pieceSymbol;
    element = pieceElement;
    ++piecesProduced_;
    done_ = false;
    pieceProduced_ = true;
    // Fetching the next run at once means done_ is already set when the last piece goes out. The
    // character index restarts with each run, while the path and line index carry on, because a
    // line can span runs.
    if (charIndex_ >= n) {
        if (!nextRunSymbol()) {
            done_ = true;
        } else {
            verticalShift_ = computeVerticalShift(runSymbol_);
            charIndex_ = 0;
        }
    }
    return 0;
}

void GeodbTextPlacer::partGeometry(IORXGeometry*& geometry) const
{
    // Describes the piece of the latest nextPart call, or gives a null geometry if that call
    // produced none. The text geometry holds an empty string, as the words are in the element; the
    // angle is in degrees.
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!pieceProduced_) {
        geometry = tools->createNullGeometry();
        return;
    }
    geometry = tools->createText(tools->createPoint(pieceX_, pieceY_), "", 1.0, pieceAngle_);
}
