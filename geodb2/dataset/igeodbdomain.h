// An attribute domain as the plug-in sees it: resolving codes, describing
// itself as a host attribute type text and as a definition text, and
// creating itself in a geodatabase.  Statuses: 0 success, otherwise the
// number of the message just logged, or 1.
#pragma once

#include "core/geodbinterface.h"

#include "wyn/ustring.h"

#include <cstdint>

class IGeodbDomain : public GeodbInterface {
public:
    // On entry the host type text of the field the domain serves (or empty),
    // on return the definition text.
    [[nodiscard]] virtual uint32_t getDefinitionText(wyn::ex::UString& text) = 0;
    [[nodiscard]] virtual uint32_t lookupDescription(const wyn::ex::UString& code,
                                                     wyn::ex::UString& description) = 0;
    virtual bool isRangeDomain() = 0;
    virtual const wyn::ex::UString& getName() = 0;
    // On entry a host type text or empty; on return the field type text.
    [[nodiscard]] virtual uint32_t getFieldType(wyn::ex::UString& text) = 0;
    virtual bool isReferenceOnly() = 0;
    virtual void getHostTypeText(wyn::ex::UString& text) = 0;
    [[nodiscard]] virtual uint32_t matchesDefinition(const wyn::ex::UString& otherDefinition, bool& same) = 0;
    [[nodiscard]] virtual uint32_t addToWorkspace() = 0;
};
