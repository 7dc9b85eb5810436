// Stand-in for the numbered-message functions until the shared ones land;
// same names and arguments, so call sites stay as they are.
#pragma once

#include "core/orxobsoletestringimp.h"
#include "orx/iorxlogfile.h"
#include "wyn/ustring.h"

#include <string>

namespace pending {

// With a null log nothing is sent, yet the result is the same: the message number for severity
// kORXError, otherwise 0, so a caller can return it directly as its status.
inline uint32_t logNumberedMessage(IORXLogFile* log, int32_t severity, uint32_t number, std::string p1,
                                   std::string p2, std::string p3, std::string p4, std::string p5,
                                   std::string p6, std::string p7, std::string p8)
{
    if (log) {
        ORXObsoleteStringArrayImp params;
        // All eight texts go in, empty ones too, so p3 is at index 2 whatever the others hold.
        for (const std::string* p : {&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8})
            params.append(std::string_view(*p));
        log->logMessageNumWithParams(number, params, severity);
    }
    return severity == kORXError ? number : 0;
}

inline uint32_t logNumberedMessageU(IORXLogFile* log, int32_t severity, uint32_t number, wyn::ex::UString p1,
                                    wyn::ex::UString p2, wyn::ex::UString p3, wyn::ex::UString p4,
                                    wyn::ex::UString p5, wyn::ex::UString p6, wyn::ex::UString p7,
                                    wyn::ex::UString p8)
{
    if (log) {
        ORXObsoleteStringArrayImp params;
        for (const wyn::ex::UString* p : {&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8})
            params.append(std::string_view(p->getLossyConversion(wyn::ex::Encoding::Default)));
        log->logMessageNumWithUStrings(number, params, severity);
    }
    return severity == kORXError ? number : 0;
}

} // namespace pending

using pending::logNumberedMessage;
using pending::logNumberedMessageU;
