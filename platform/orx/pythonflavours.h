// The host's names of the Python flavours it can run: a key ("27",
// "ArcGISPro27") and the name the host shows for it.
#pragma once

#include "orx/orxapi.h"

#include "wyn/ustring.h"

namespace orxutil {

// The host's display name of the flavour with this key, compared exactly;
// false for a key the host does not know.
ORX_API bool pythonFlavourName(const wyn::ex::UString& key, wyn::ex::UString& name);

}  // namespace orxutil
