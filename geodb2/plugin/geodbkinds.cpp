/*
 * Runs the annotation and raster kind registrations once per process, even under concurrent first
 * calls.
 */
#include "plugin/geodbkinds.h"

#include "annotation/geodbannotationkinds.h"
#include "raster/geodbrasterkinds.h"

#include <mutex>

void registerGeodbKinds()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        registerAnnotationKinds();
        registerRasterKinds();
    });
}
