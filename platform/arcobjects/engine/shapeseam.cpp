/*
 * Writes a spatial reference as lines of text and builds a new object from such text.
 * encodeSpatialReference probes the object's interfaces and writes lines for what it finds, so a
 * missing key means "not stated", not zero. decodeSpatialReference splits the text into a key map,
 * creates the class that kind names, imports the WKT, and then applies precision, origins and
 * tolerances to it. The two functions share the key names and the order of the numbers in a line,
 * so a change to one needs the matching change in the other.
 */
#include "arcobjects/engine/shapeseam.h"

#include "arcobjects/engine/engineerror.h"
#include "com/apartment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace aoengine {

namespace {

// Seventeen significant digits let a double come back from text unchanged. NaN gets one fixed
// spelling, which strtod in the decoder reads as NaN again.
std::u16string number(double value)
{
    if (std::isnan(value))
        return u"nan";
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return utf16(buffer);
}

}  // namespace

// One "key=value" line each; the WKT comes last, as it may hold anything.
HRESULT encodeSpatialReference(ISpatialReference* reference, std::u16string& text)
{
    text.clear();
    if (!reference)
        return E_POINTER;
    const char16_t* kind = u"unknown";
    // The kind is found by which interface the object answers to; one that answers to neither
    // stays "unknown".
    com::Ptr<IProjectedCoordinateSystem> projected(reference);
    com::Ptr<IGeographicCoordinateSystem> geographic(reference);
    if (projected)
        kind = u"projected";
    else if (geographic)
        kind = u"geographic";
    text += u"kind=" + std::u16string(kind) + u"\n";
    VARIANT_BOOL hasXY = VARIANT_FALSE, hasZ = VARIANT_FALSE, hasM = VARIANT_FALSE;
    reference->HasXYPrecision(&hasXY);
    reference->HasZPrecision(&hasZ);
    reference->HasMPrecision(&hasM);
    // NaN marks a number its getter did not supply; it is written as "nan", not as a believable
    // zero.
    double x = NAN, y = NAN, xy = NAN, z = NAN, zu = NAN, m = NAN, mu = NAN;
    if (hasXY) {
        reference->GetFalseOriginAndUnits(&x, &y, &xy);
        text += u"xy=" + number(x) + u" " + number(y) + u" " + number(xy) + u"\n";
    }
    if (hasZ) {
        reference->GetZFalseOriginAndUnits(&z, &zu);
        text += u"z=" + number(z) + u" " + number(zu) + u"\n";
    }
    if (hasM) {
        reference->GetMFalseOriginAndUnits(&m, &mu);
        text += u"m=" + number(m) + u" " + number(mu) + u"\n";
    }
    com::Ptr<IControlPrecision2> precision(reference);
    VARIANT_BOOL high = VARIANT_TRUE;
    if (precision && SUCCEEDED(precision->get_IsHighPrecision(&high)))
        text += u"high=" + std::u16string(high ? u"1" : u"0") + u"\n";
    com::Ptr<ISpatialReferenceTolerance> tolerance(reference);
    if (tolerance) {
        double xyt = NAN, zt = NAN, mt = NAN;
        tolerance->get_XYTolerance(&xyt);
        tolerance->get_ZTolerance(&zt);
        tolerance->get_MTolerance(&mt);
        text += u"tolerance=" + number(xyt) + u" " + number(zt) + u" " + number(mt) + u"\n";
    }
    com::Ptr<IESRISpatialReferenceGEN> wkt(reference);
    if (wkt) {
        com::Bstr body;
        LONG characters = 0;
        // A failed export only leaves the wkt line out; the encoding still succeeds.
        if (SUCCEEDED(wkt->ExportToESRISpatialReference(body.out(), &characters)))
            text += u"wkt=" + body.str();
    }
    return S_OK;
}

HRESULT decodeSpatialReference(std::u16string_view text, ISpatialReference** reference)
{
    AOE_CHECK_OUT(reference);
    *reference = nullptr;
    std::map<std::u16string, std::u16string> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t equals = text.find(u'=', start);
        if (equals == std::u16string_view::npos)
            break;
        std::u16string key(text.substr(start, equals - start));
        // WKT runs to the end of the text, whatever line breaks or equals signs it holds; other
        // values end at their line break. From "kind=geographic\nxy=-400 -400 1000\n" come the
        // entries kind = "geographic" and xy = "-400 -400 1000".
        size_t end = key == u"wkt" ? text.size() : text.find(u'\n', equals);
        if (end == std::u16string_view::npos)
            end = text.size();
        entries[key] = std::u16string(text.substr(equals + 1, end - equals - 1));
        start = end + 1;
    }
    // A missing kind reads as empty text and so gives the unknown coordinate system.
    std::u16string kind = entries[u"kind"];
    const CLSID& clsid = kind == u"projected"    ? CLSID_ProjectedCoordinateSystem
                         : kind == u"geographic" ? CLSID_GeographicCoordinateSystem
                                                 : CLSID_UnknownCoordinateSystem;
    com::Ptr<ISpatialReference> made;
    if (HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ISpatialReference,
                                      reinterpret_cast<void**>(&made));
        FAILED(hr))
        return hr;
    if (!entries[u"wkt"].empty()) {
        com::Ptr<IESRISpatialReferenceGEN> wkt(made);
        LONG read = 0;
        if (!wkt)
            return fail(E_NOINTERFACE, "The spatial reference takes no Esri text.");
        if (HRESULT hr = wkt->ImportFromESRISpatialReference(com::Bstr(entries[u"wkt"]).get(), &read);
            FAILED(hr))
            return hr;
    }
    // Reads count numbers, two or three, parted by spaces. Where strtod finds no number it does
    // not advance, so that slot and those after it become NaN: "5 7" read for three gives 5, 7,
    // NaN.
    auto triple = [&](const char16_t* key, double* out, int count) {
        std::string value = utf8(entries[key]);
        const char* p = value.c_str();
        for (int i = 0; i < count; ++i) {
            char* end = nullptr;
            out[i] = std::strtod(p, &end);
            if (end == p)
                out[i] = NAN;
            p = end;
        }
    };
    com::Ptr<IControlPrecision2> precision(made);
    // Testing with count keeps an absent key apart from an empty one; without the key the object
    // keeps the setting it has.
    if (precision && entries.count(u"high"))
        precision->put_IsHighPrecision(entries[u"high"] == u"1" ? VARIANT_TRUE : VARIANT_FALSE);
    double values[3];
    if (entries.count(u"xy")) {
        triple(u"xy", values, 3);
        made->SetFalseOriginAndUnits(values[0], values[1], values[2]);
    }
    if (entries.count(u"z")) {
        triple(u"z", values, 2);
        made->SetZFalseOriginAndUnits(values[0], values[1]);
    }
    if (entries.count(u"m")) {
        triple(u"m", values, 2);
        made->SetMFalseOriginAndUnits(values[0], values[1]);
    }
    com::Ptr<ISpatialReferenceTolerance> tolerance(made);
    if (tolerance && entries.count(u"tolerance")) {
        triple(u"tolerance", values, 3);
        // A NaN tolerance was unknown when the text was written, so the object's own is kept.
        if (!std::isnan(values[0]))
            tolerance->put_XYTolerance(values[0]);
        if (!std::isnan(values[1]))
            tolerance->put_ZTolerance(values[1]);
        if (!std::isnan(values[2]))
            tolerance->put_MTolerance(values[2]);
    }
    *reference = made.Detach();
    return S_OK;
}

}  // namespace aoengine
