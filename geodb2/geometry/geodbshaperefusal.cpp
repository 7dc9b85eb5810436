#include "geometry/geodbshaperefusal.h"

#include "core/geodbmessages.h"
#include "core/numberedmessages.h"

#include "orx/iorxlogfile.h"

namespace {

// The engine's answers for a shape outside the XY or Z domain and for one
// that is not simple enough to store.
constexpr HRESULT kShapeOutsideXYDomain = static_cast<HRESULT>(0x80040904);
constexpr HRESULT kShapeOutsideZDomain = static_cast<HRESULT>(0x80040905);
constexpr HRESULT kShapeNotSimpleEnough = static_cast<HRESULT>(0x80040907);

}  // namespace

bool reportKnownShapeRefusal(IORXLogFile* log, HRESULT hr, const std::string& name)
{
    if (hr == kShapeOutsideXYDomain || hr == kShapeOutsideZDomain) {
        logNumberedMessage(log, kORXError, kShapeOutsideDomain, name);
        return true;
    }
    if (hr == kShapeNotSimpleEnough) {
        logNumberedMessage(log, kORXError, kShapeNotSimple, name);
        return true;
    }
    return false;
}
