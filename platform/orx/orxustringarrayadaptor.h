// The host-array adaptor of a toolkit string array: the toolkit strings as
// a host string array of UTF-8 texts (what IORXLogFile's
// logMessageNumWithUStrings takes).
#pragma once

#include "orx/orxapi.h"

#include "orx/orxsimplestring.h"

namespace wyn::ex {
class UStringArray;
}

class ORX_API ORXUStringArrayAdaptor final : public ORXSimpleStringArray {
public:
    // Texts that UTF-8 cannot hold (unpaired surrogates) are replaced.
    explicit ORXUStringArrayAdaptor(const wyn::ex::UStringArray& strings);
};
