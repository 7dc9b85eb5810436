/*
 * Turns the engine's spatial references into texts GDAL can read and moves points between two such
 * systems with GDAL's coordinate transformation. The calls go through the function table that
 * mediaFunctions returns. A reference first becomes a text in coordinateSystemText; two texts then
 * make a CoordinateTransform, whose handle is opened by between, used by move and closed by the
 * destructor. The text functions report failure as an empty string.
 */
#include "arcobjects/engine/rasterprojection.h"

#include "com/bstr.h"
#include "com/ptr.h"

#include "arcobjects/engine/medialibrary.h"

namespace aoengine {

// GDAL does the work, in the engine's media module.

std::unique_ptr<CoordinateTransform> CoordinateTransform::between(const std::string& from,
                                                                  const std::string& to, std::string& why)
{
    // An empty reason beside a null result means there is nothing to move, so text left over from
    // an earlier call has to go first.
    why.clear();
    if (from.empty() || to.empty())
        return nullptr;
    const media::Functions* media = mediaFunctions(why);
    if (!media)
        return nullptr;
    void* handle = media->openTransform(from, to, why);
    if (!handle)
        return nullptr;
    return std::unique_ptr<CoordinateTransform>(new CoordinateTransform(handle));
}

// A transformation was made, so the module is loaded.
CoordinateTransform::~CoordinateTransform()
{
    std::string unused;
    mediaFunctions(unused)->closeTransform(handle_);
}

void CoordinateTransform::move(std::vector<double>& x, std::vector<double>& y, std::vector<int>& moved) const
{
    std::string unused;
    mediaFunctions(unused)->moveByTransform(handle_, x, y, moved);
}

std::string coordinateSystemWkt(const std::string& text)
{
    std::string unused;
    const media::Functions* media = text.empty() ? nullptr : mediaFunctions(unused);
    return media ? media->coordinateSystemWkt(text) : std::string();
}

std::string esriCoordinateSystemWkt(const std::string& text)
{
    std::string unused;
    const media::Functions* media = text.empty() ? nullptr : mediaFunctions(unused);
    return media ? media->esriCoordinateSystemWkt(text) : std::string();
}

std::string coordinateSystemText(ISpatialReference* reference)
{
    if (!reference || com::Ptr<IUnknownCoordinateSystem>(reference))
        return {};
    LONG code = 0;
    // A positive factory code wins over the WKT: 4326 gives "EPSG:4326". Zero and negative codes
    // fall through to the export below.
    if (SUCCEEDED(reference->get_FactoryCode(&code)) && code > 0)
        return "EPSG:" + std::to_string(code);
    com::Ptr<IESRISpatialReferenceGEN> esri(reference);
    com::Bstr text;
    LONG characters = 0;
    if (!esri || FAILED(esri->ExportToESRISpatialReference(text.out(), &characters)) || text.view().empty())
        return {};
    std::string narrow;
    // Each UTF-16 unit from 0x80 up becomes one '?', so the text stays plain ASCII.
    for (char16_t c : text.view())
        narrow += c < 0x80 ? char(c) : '?';
    // The prefix tells GDAL to read the rest as WKT in the Esri flavour.
    return "ESRI::" + narrow;
}

}  // namespace aoengine
