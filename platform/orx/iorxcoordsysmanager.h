// The host's coordinate-system service: the third host object handed to
// the plug-in's create calls.  It knows coordinate systems by the host's
// names (such as "EPSG:4326") and turns them into the text of a flavour
// (for "ESRI", Esri well-known text) and back.
#pragma once

#include "orx/orxapi.h"

#include <cstdint>

class IORXString;

class ORX_API IORXCoordSysManager {
public:
    virtual ~IORXCoordSysManager() = default;

    // `text` carries the flavour name in ("ESRI") and the flavour's text of
    // the named coordinate system out.  0 on success; otherwise non-zero and
    // `text` is left as it was.
    virtual uint32_t coordSysToFlavourText(const char* coordSysName, IORXString& text) = 0;
    // `name` carries the flavour name in and the host's coordinate-system
    // name of the flavour text out; a text the host does not know yet is
    // registered under a new name.  0 on success; otherwise non-zero and
    // `name` is left as it was.
    virtual uint32_t flavourTextToCoordSys(const char* flavourText, IORXString& name) = 0;
};
