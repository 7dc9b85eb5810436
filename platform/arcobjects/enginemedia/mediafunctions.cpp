/*
 * Hands out the module's functions as one table, through an entry point with C linkage that can be
 * looked up by its plain name.
 */
#include "arcobjects/enginemedia/mediafunctions.h"

#include "arcobjects/enginemedia/mediaparts.h"

extern "C" const aoengine::media::Functions* aoengineMediaFunctions()
{
    using namespace aoengine::media;
    // The entries must follow the member order of Functions; swapping the two WKT functions would
    // still compile.
    static const Functions functions = {
        openRaster,      closeRaster,    rasterNodata,    readRasterCells,     writeRasterFile,
        openTransform,   closeTransform, moveByTransform, coordinateSystemWkt, esriCoordinateSystemWkt,
        readTextureImage};
    return &functions;
}
