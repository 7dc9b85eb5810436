// The callouts of written classic annotation: a line callout (text box,
// leader line, gap, style and accent bar) or a simple line callout (a
// leader line along a given path), made from the callout attributes and
// given to the text's own symbol or to its symbol-collection element.
#include "annotation/geodbannotationfeature.h"
#include "annotation/geodbannotationproperty.h"
#include "annotation/geodbtextplacer.h"
#include "annotation/geodbtextsymbolbuilder.h"

#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/writersettings.h"
#include "dataset/geodbesriobjects.h"

#include "arcobjects/annotation.h"
#include "arcobjects/geometryfactory.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxsession.h"

#include <map>

namespace {

// The classic line-callout style words, built on first use.
const std::map<std::string, LONG>& classicCalloutStyleCodes()
{
    // The lookup is exact, case included: "circularCW" gives 6, while "circularcw" is not found
    // and makes buildLineCallout fail.
    static const std::map<std::string, LONG> codes{{"base", 0},       {"midpoint", 1},   {"threepoint", 2},
                                                   {"fourpoint", 3},  {"underline", 4},  {"custom", 5},
                                                   {"circularCW", 6}, {"circularCCW", 7}};
    return codes;
}

// Tests presence alone, so an attribute with an empty or unreadable value still counts and still
// decides which kind of callout is built.
bool carriesAny(const IORXFeature& feature, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (feature.attributeExists(name))
            return true;
    return false;
}

// A host geometry made from its text form on a scratch feature, given
// back on every way out.
class ScratchGeometry {
public:
    ScratchGeometry(IORXSession* session, const std::string& text)
        : session_(session), feature_(session ? session->createFeature() : nullptr)
    {
        // A refused text leaves ok_ false although the feature exists, so geometry() then gives
        // null and callers need only that one test.
        ok_ = feature_ && feature_->setGeometryFromText(text.c_str()) == 0 && feature_->getGeometry();
    }
    ~ScratchGeometry()
    {
        // feature_ can be non-null only when there was a session, so session_ needs no test of its
        // own here.
        if (feature_)
            session_->destroyFeature(feature_);
    }
    // A copy would hand the same feature back to the session twice.
    ScratchGeometry(const ScratchGeometry&) = delete;
    ScratchGeometry& operator=(const ScratchGeometry&) = delete;
    // The geometry belongs to the scratch feature, so the pointer must not be used after this
    // object is gone.
    IORXGeometry* geometry() const { return ok_ ? feature_->getGeometry() : nullptr; }

private:
    IORXSession* session_;
    IORXFeature* feature_;
    bool ok_ = false;
};

}  // namespace

std::string GeodbAnnotationFeature::formatWord() const
{
    return formatWordOf(writerSettings_ ? writerSettings_->formatType : kFormatNone);
}

uint32_t GeodbAnnotationFeature::writeCallout(IORXFeature& feature, ITextSymbol* symbol)
{
    // buildCallout leaves background null when the feature asks for no callout. The symbol is then
    // left as it was, and the result is still 0.
    com::Ptr<ITextBackground> background;
    if (buildCallout(feature, CalloutTarget::OwnSymbol, background))
        return 1;
    if (!background)
        return 0;
    com::Ptr<IFormattedTextSymbol> formatted(symbol);
    // A symbol that does not offer IFormattedTextSymbol cannot take the background. This is
    // thrown, unlike the failures that come back as a status, so callers have to expect both.
    if (!formatted)
        throw com::ComError(E_POINTER);
    if (HRESULT hr = formatted->put_Background(background); FAILED(hr))
        return reportPropertyError("Background", "IFormattedTextSymbol", hr);
    return 0;
}

// The element's anchor point belongs to its callout here, so the callout
// is given first.
uint32_t GeodbAnnotationFeature::writeElementCallout(IORXFeature& feature, ISymbolCollectionElement* element)
{
    com::Ptr<ITextBackground> background;
    // SharedSymbol keeps the anchor out of the callout itself; it is put on the element further
    // down.
    if (buildCallout(feature, CalloutTarget::SharedSymbol, background))
        return 1;
    if (background)
        if (HRESULT hr = element->putref_Background(background); FAILED(hr))
            return reportPropertyError("putref_Background", "ISymbolCollectionElement", hr);
    // Done whether or not a callout was built: a feature that carries only an anchor point gets no
    // background, but its element still gets the point.
    com::Ptr<IPoint> anchor;
    if (buildAnchorPoint(feature, anchor))
        return 1;
    if (anchor)
        if (HRESULT hr = element->put_AnchorPoint(anchor); FAILED(hr))
            return reportPropertyError("put_AnchorPoint", "ISymbolCollectionElement", hr);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildCallout(IORXFeature& feature, CalloutTarget target,
                                              com::Ptr<ITextBackground>& background)
{
    // Null together with a return of 0 means that no callout was asked for; the builders set
    // background only once everything has succeeded.
    background = nullptr;
    // The line-callout attributes win over the leader-line ones. A feature with both
    // geodb_text_lc_gap and geodb_text_leader_line gets a line callout: the leader's colour, width
    // and tolerance still apply, but its path is not read.
    if (carriesAny(feature,
                   {"geodb_text_lc_style", "geodb_text_lc_gap", "geodb_text_lc_margin_left",
                    "geodb_text_lc_margin_right", "geodb_text_lc_margin_top", "geodb_text_lc_margin_bottom",
                    "geodb_text_lc_accent_bar_width", "geodb_text_lc_accent_bar_color"}))
        return buildLineCallout(feature, target, background);
    // An anchor point alone calls for a callout only on the text's own symbol, where the callout
    // is what holds the point. For a collection element the point needs no callout, so it does not
    // lead to one here.
    if (carriesAny(feature, {"geodb_text_leader_line", "geodb_text_leader_line_width",
                             "geodb_text_leader_line_color", "geodb_text_leader_line_tolerance"}) ||
        (target == CalloutTarget::OwnSymbol &&
         feature.attributeExists("geodb_text_leader_line_anchor_point")))
        return buildSimpleLineCallout(feature, target, background);
    return 0;
}

uint32_t GeodbAnnotationFeature::applyCalloutSettings(IORXFeature& feature, CalloutTarget target,
                                                      ICallout* callout)
{
    // The settings common to both kinds of callout. Lengths on the feature are in map units and
    // are scaled to points: a tolerance of 2 at 1.5 points per map unit is set as 3. Without the
    // attribute the callout keeps its own tolerance.
    double tolerance = 0.0;
    if (feature.getAttributeReal64("geodb_text_leader_line_tolerance", tolerance))
        if (HRESULT hr = callout->put_LeaderTolerance(tolerance * pointsPerMapUnit()); FAILED(hr))
            return reportPropertyError("put_LeaderTolerance", "ICallout", hr);
    if (target == CalloutTarget::OwnSymbol) {
        // An anchor that cannot be read fails the feature: written without
        // it, the callout would point nowhere the feature said.
        com::Ptr<IPoint> anchor;
        if (const uint32_t status = buildAnchorPoint(feature, anchor))
            return status;
        if (anchor)
            if (HRESULT hr = callout->put_AnchorPoint(anchor); FAILED(hr))
                return reportPropertyError("put_AnchorPoint", "ICallout", hr);
    }
    return 0;
}

uint32_t GeodbAnnotationFeature::buildLineCallout(IORXFeature& feature, CalloutTarget target,
                                                  com::Ptr<ITextBackground>& background)
{
    com::Ptr<ILineCallout> callout = makeEsriObject<ILineCallout>(CLSID_LineCallout);
    if (!callout)
        return reportNullPointer(log_);
    if (applyCalloutSettings(feature, target, com::Ptr<ICallout>(callout)))
        return 1;
    com::Ptr<ILineSymbol> leader;
    // leader stays null when neither colour nor width is given, and the callout then keeps the
    // leader line it was created with.
    if (buildLeaderSymbol(feature, leader))
        return 1;
    if (leader)
        if (HRESULT hr = callout->put_LeaderLine(leader); FAILED(hr))
            return reportPropertyError("putref_LeaderLine", "ILineCallout", hr);
    double gap = 0.0;
    if (feature.getAttributeReal64("geodb_text_lc_gap", gap))
        if (HRESULT hr = callout->put_Gap(gap * pointsPerMapUnit()); FAILED(hr))
            return reportPropertyError("put_Gap", "ILineCallout", hr);
    if (feature.attributeExists("geodb_text_lc_style")) {
        const std::string word = textAttributeOr(feature, "geodb_text_lc_style");
        const auto& codes = classicCalloutStyleCodes();
        const auto code = codes.find(word);
        // An unknown word fails the feature instead of falling back to some style; only a missing
        // attribute leaves the callout's style alone.
        if (code == codes.end())
            return logNumberedMessage(log_, kORXError, kCalloutStyleUnknown, formatWord(),
                                      "geodb_text_lc_style", word, tableName_);
        if (HRESULT hr = callout->put_Style(code->second); FAILED(hr))
            return reportPropertyError("put_Style", "ILineCallout", hr);
    }
    // The margins are reached through a second interface of the same callout object, so PutMargins
    // below changes the callout itself.
    com::Ptr<ITextMargins> margins(callout);
    if (!margins)
        throw com::ComError(E_POINTER);
    // PutMargins takes all four sides at once, so the present values are read first; otherwise a
    // side the feature does not mention would be set to 0.
    double sides[4] = {0.0, 0.0, 0.0, 0.0};  // left, top, right, bottom
    (void)margins->get_LeftMargin(&sides[0]);
    (void)margins->get_TopMargin(&sides[1]);
    (void)margins->get_RightMargin(&sides[2]);
    (void)margins->get_BottomMargin(&sides[3]);
    const char* names[4] = {"geodb_text_lc_margin_left", "geodb_text_lc_margin_top",
                            "geodb_text_lc_margin_right", "geodb_text_lc_margin_bottom"};
    // Only sides found on the feature are scaled, as those read from the callout are in points
    // already. With present margins of 5 each, a left margin of 2 at 1.5 points per map unit gives
    // 3, 5, 5, 5. The order of names has to match that of sides.
    for (int i = 0; i < 4; ++i)
        if (feature.getAttributeReal64(names[i], sides[i]))
            sides[i] *= pointsPerMapUnit();
    if (HRESULT hr = margins->PutMargins(sides[0], sides[1], sides[2], sides[3]); FAILED(hr))
        return reportPropertyError("PutMargins", "ITextMargins", hr);
    com::Ptr<ILineSymbol> accent;
    // The presence test comes first because buildLineSymbol makes a symbol even when both
    // attributes are missing, which would draw a bar nobody asked for.
    if (carriesAny(feature, {"geodb_text_lc_accent_bar_color", "geodb_text_lc_accent_bar_width"}) &&
        buildLineSymbol(feature, "geodb_text_lc_accent_bar_color", "geodb_text_lc_accent_bar_width", accent))
        return 1;
    // Set even when accent is null, so that a feature without accent attributes gets no bar rather
    // than the one a new callout may bring along.
    if (HRESULT hr = callout->put_AccentBar(accent); FAILED(hr))
        return reportPropertyError("putref_AccentBar", "ILineCallout", hr);
    // No attribute describes a border, so it is cleared for every line callout.
    if (HRESULT hr = callout->putref_Border(nullptr); FAILED(hr))
        return reportPropertyError("putref_Border", "ILineCallout", hr);
    background = com::Ptr<ITextBackground>(callout);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildSimpleLineCallout(IORXFeature& feature, CalloutTarget target,
                                                        com::Ptr<ITextBackground>& background)
{
    com::Ptr<ISimpleLineCallout> callout = makeEsriObject<ISimpleLineCallout>(CLSID_SimpleLineCallout);
    if (!callout)
        return reportNullPointer(log_);
    if (applyCalloutSettings(feature, target, com::Ptr<ICallout>(callout)))
        return 1;
    com::Ptr<ILineSymbol> symbol;
    if (buildLeaderSymbol(feature, symbol))
        return 1;
    if (symbol)
        if (HRESULT hr = callout->put_LineSymbol(symbol); FAILED(hr))
            return reportPropertyError("put_LineSymbol", "ISimpleLineCallout", hr);
    // The path is optional. A feature with only a leader colour, for example, still gets a simple
    // line callout, just without a line geometry.
    const std::string path = textAttributeOr(feature, "geodb_text_leader_line");
    if (!path.empty()) {
        com::Ptr<IPolyline> line;
        if (const uint32_t status = buildLeaderLine(path, line))
            return status;
        if (HRESULT hr = callout->put_LineGeometry(line); FAILED(hr))
            return reportPropertyError("put_LineGeometry", "ISimpleLineCallout", hr);
    }
    background = com::Ptr<ITextBackground>(callout);
    return 0;
}

// The leader line as the line writer makes it of the host geometry: arcs
// and several parts included.
uint32_t GeodbAnnotationFeature::buildLeaderLine(const std::string& text, com::Ptr<IPolyline>& line)
{
    // The text takes a detour: it becomes a host geometry on a scratch feature, is written into a
    // temporary line element, and the element's geometry is the result. The element itself is
    // dropped on return.
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session))
        return 1;
    // One message serves two failures: text that gives no geometry, and a geometry that cannot be
    // written as a polyline.
    auto refused = [&] {
        return logNumberedMessage(log_, kORXError, kLeaderLineUnread, formatWord(), "geodb_text_leader_line",
                                  tableName_);
    };
    ScratchGeometry scratch(session, text);
    if (!scratch.geometry())
        return refused();
    com::Ptr<IElement> element = makeEsriObject<IElement>(CLSID_LineElement);
    if (!element)
        return reportNullPointer(log_);
    if (writeIntoElement(*scratch.geometry(), esriGeometryPolyline, element))
        return refused();
    com::Ptr<IGeometry> shape;
    if (HRESULT hr = element->get_Geometry(&shape); FAILED(hr))
        return reportAnnotationProperty(log_, "get", "Geometry", "IElement", "annotation feature class",
                                        tableName_, hr, getComErrorTextOf(element, IElement::iid));
    // line is null when the element's shape is missing or is no polyline, and that counts as an
    // error, so a return of 0 promises a usable line.
    line = com::Ptr<IPolyline>(shape);
    if (!line)
        return reportNullPointer(log_);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildLeaderSymbol(IORXFeature& feature, com::Ptr<ILineSymbol>& symbol)
{
    symbol = nullptr;
    // Leaves symbol null with status 0, which tells the callers to keep the callout's own line
    // symbol. Without this test a plain simple line would replace it.
    if (!carriesAny(feature, {"geodb_text_leader_line_color", "geodb_text_leader_line_width"}))
        return 0;
    return buildLineSymbol(feature, "geodb_text_leader_line_color", "geodb_text_leader_line_width", symbol);
}

uint32_t GeodbAnnotationFeature::buildLineSymbol(IORXFeature& feature, const char* colorName,
                                                 const char* widthName, com::Ptr<ILineSymbol>& symbol)
{
    symbol = makeEsriObject<ILineSymbol>(CLSID_SimpleLineSymbol);
    if (!symbol)
        return reportNullPointer(log_);
    // Colour and width are independent: whichever is missing keeps the value of the newly created
    // symbol.
    if (feature.attributeExists(colorName)) {
        com::Ptr<IColor> color;
        if (const uint32_t status =
                symbolBuilder().buildColor(textAttributeOr(feature, colorName), false, color))
            return status;
        if (HRESULT hr = symbol->put_Color(color); FAILED(hr))
            return reportPropertyError("put_Color", "ISimpleLineSymbol", hr);
    }
    double width = 0.0;
    if (feature.getAttributeReal64(widthName, width))
        if (HRESULT hr = symbol->put_Width(width * pointsPerMapUnit()); FAILED(hr))
            return reportPropertyError("put_Width", "ISimpleLineSymbol", hr);
    return 0;
}

uint32_t GeodbAnnotationFeature::buildAnchorPoint(IORXFeature& feature, com::Ptr<IPoint>& point)
{
    // Null with status 0 means that no anchor was given; an anchor that is given but cannot be
    // read is an error.
    point = nullptr;
    const std::string text = textAttributeOr(feature, "geodb_text_leader_line_anchor_point");
    if (text.empty())
        return 0;
    IORXSession* session = nullptr;
    if (getUtilityService(log_, session))
        return 1;
    ScratchGeometry scratch(session, text);
    // The text has to describe a point. When the cast gives null, as for some other kind of
    // geometry, it is refused with the same message as unreadable text.
    const auto* hostPoint =
        scratch.geometry() ? static_cast<const IORXPoint*>(scratch.geometry()->castTo(kORXPoint)) : nullptr;
    if (!hostPoint)
        return logNumberedMessage(log_, kORXError, kAnchorPointUnread, formatWord(),
                                  "geodb_text_leader_line_anchor_point", tableName_);
    // Only x and y are carried over; a z value in the text is not used.
    point = makeEsriObject<IPoint>(CLSID_Point);
    if (!point)
        return reportNullPointer(log_);
    (void)point->PutCoords(hostPoint->getX(), hostPoint->getY());
    return 0;
}
