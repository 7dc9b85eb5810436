#include "annotation/geodbtextplacer.h"

#include "core/comresult.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "geometry/geodbangles.h"

#include "arcobjects/annotation.h"
#include "arcobjects/geometrysegments.h"
#include "com/bstr.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <cmath>

namespace {

constexpr double kSameAngle = 0.001;
constexpr double kNaturalWidth = 100.0, kNaturalSpacing = 0.0, kNaturalWordSpacing = 100.0,
                 kSpacingSlack = 1.0;
constexpr int64_t kHundredfold = 100;
constexpr LONG kAlignFull = 3, kAlignLeft = 0, kAlignBottom = 3;
constexpr double kPi = 3.14159265358979323846;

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
    done_ = true;
    ready_ = false;
    piecesProduced_ = 0;
    // Each element starts afresh: nothing of an earlier element carries over.
    emptyText_ = false;
    xOffset_ = yOffset_ = 0.0;
    textElement_ = element;
    textSymbol_ = symbol;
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
        emptyText_ = true;
        text = u" ";
    }
    com::Bstr symbolText(text);
    if (FAILED(textSymbol_->put_Text(symbolText.get())))
        return message(kORXWarning, "Unable to update ITextElement text");
    bentBaseline_ = isBentBaseline(geometry);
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
        if (i == 0)
            first = angle;
        else if (std::fabs(angle - first) > kSameAngle)
            return true;
    }
    return false;
}

bool GeodbTextPlacer::initTextPath(com::Ptr<IGeometry> geometry)
{
    textPath_ = nullptr;
    com::Ptr<ISymbolCollectionElement> collection(textElement_);
    if (collection) {
        com::Ptr<ITextPath> path;
        noteComResult(collection->get_TextPath(&path), log_);
        textPath_ = path;
    }
    // A point anchor needs the symbol's line layout, which this engine does
    // not make.
    if (!textPath_ || geometryType_ == esriGeometryPoint)
        return false;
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
    if (textParser_->Next(&run) != S_OK)
        return false;
    runSymbol_ = run;
    return true;
}

double GeodbTextPlacer::computeVerticalShift(ITextSymbol* symbol) const
{
    double points = 0.0;
    com::Ptr<IFont> font;
    noteComResult(symbol->get_Font(&font), log_);
    if (font) {
        CY size{};
        noteComResult(font->get_Size(&size), log_);
        noteComResult(font->put_Size(CY{size.int64 * kHundredfold}), log_);
        TEXTMETRICOLE metrics;
        LONG pixels = 0;
        if (SUCCEEDED(font->QueryTextMetrics(&metrics))) {
            LONG alignment = kAlignBottom;
            noteComResult(symbol->get_VerticalAlignment(&alignment), log_);
            if (alignment == 0)
                pixels = metrics.tmHeight;
            else if (alignment == 1)
                pixels = metrics.tmHeight / 2;
            else if (alignment == 2)
                pixels = metrics.tmDescent;
        }
        const int dpi = GetDeviceCaps(measureDC_, LOGPIXELSY);
        if (dpi != 0)
            points = static_cast<double>(pixels) * 72.0 / dpi / kHundredfold;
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
    if (alignment == kAlignFull)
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

bool GeodbTextPlacer::advance(double& x, double& y, double& angle)
{
    return textPath_->Next(&x, &y, &angle) == S_OK;
}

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
    if (charIndex_ < n) {
        if (!advance(pieceX_, pieceY_, pieceAngle_))
            return message(kORXWarning, "Unexpected end of TextPath");
        piece += run[static_cast<size_t>(charIndex_++)];
        if (!bentBaseline_ && allowsWholeLines(runSymbol_)) {
            while (charIndex_ < n && run[static_cast<size_t>(charIndex_)] != u'\r' &&
                   run[static_cast<size_t>(charIndex_)] != u'\n') {
                piece += run[static_cast<size_t>(charIndex_++)];
                if (!advance(ignoredX, ignoredY, ignoredAngle))
                    return message(kORXWarning, "Unexpected end of TextPath");
            }
        }
    }
    double ox = 0.0, oy = 0.0;
    noteComResult(displayTransformation_->FromPoints(xOffset_, &ox), log_);
    noteComResult(displayTransformation_->FromPoints(yOffset_, &oy), log_);
    oy += verticalShift_;
    double sine = 0.0, cosine = 1.0;
    sinCosExact(pieceAngle_ * kPi / 180.0, sine, cosine);
    pieceX_ += ox * cosine - oy * sine;
    pieceY_ += ox * sine + oy * cosine;

    com::Ptr<IClone> elementClone;
    noteComResult(com::Ptr<IClone>(textElement_)->Clone(&elementClone), log_);
    com::Ptr<ITextElement> pieceElement(elementClone);
    if (!pieceElement)
        return message(kORXWarning, "Could not clone TextElement");
    com::Bstr pieceText(emptyText_ ? std::u16string() : piece);
    noteComResult(pieceElement->put_Text(pieceText.get()), log_);
    com::Ptr<IClone> symbolClone;
    noteComResult(com::Ptr<IClone>(runSymbol_)->Clone(&symbolClone), log_);
    com::Ptr<ITextSymbol> pieceSymbol(symbolClone);
    if (!pieceSymbol)
        return message(kORXWarning, "Could not clone TextSymbol");
    if (com::Ptr<ISimpleTextSymbol> simple(pieceSymbol); simple) {
        noteComResult(simple->put_XOffset(0.0), log_);
        noteComResult(simple->put_YOffset(0.0), log_);
    }
    noteComResult(pieceSymbol->put_HorizontalAlignment(kAlignLeft), log_);
    noteComResult(pieceSymbol->put_VerticalAlignment(kAlignBottom), log_);
    symbol = pieceSymbol;
    element = pieceElement;
    ++piecesProduced_;
    done_ = false;
    pieceProduced_ = true;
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
    ORXGeometryTools* tools = ORXPluginStatics::geometryTools();
    if (!pieceProduced_) {
        geometry = tools->createNullGeometry();
        return;
    }
    geometry = tools->createText(tools->createPoint(pieceX_, pieceY_), "", 1.0, pieceAngle_);
}
