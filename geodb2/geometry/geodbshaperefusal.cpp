#include "geometry/geodbshaperefusal.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"

#include "arcobjects/fdoerrors.h"
#include "orx/iorxlogfile.h"

bool reportKnownShapeRefusal(IORXLogFile* log, HRESULT hr, const std::string& name)
{
    if (hr == fdo::E_SHAPE_TYPE_MISMATCH || hr == fdo::E_SHAPE_AWARENESS_MISMATCH) {
        logNumberedMessage(log, kORXError, kShapeDoesNotFitClass, name);
        return true;
    }
    if (hr == fdo::E_SHAPE_OUT_OF_DOMAIN) {
        logNumberedMessage(log, kORXError, kShapeOutsideSpatialDomain, name);
        return true;
    }
    return false;
}
