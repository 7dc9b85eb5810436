// Reading feature lines as a stream (simdjson On-Demand), straight into
// the host's features and geometries, without a document per line.  Each
// reader here answers only "read" or "not read": it declines every value
// that is not plainly well formed, and the caller then reads the line
// through the document reader, whose messages say what is wrong.  So the
// stream readers may refuse more, but never accept what the document
// reader refuses, and fill the same feature from what both accept.
#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string_view>

#include "orx/iorxfeature.h"

class IORXFeature;
class IORXGeometry;

namespace orxhost {

struct AttributeValue;

namespace ondemand = simdjson::ondemand;

// A number as the document reader takes it: a JSON number, or "NaN",
// "Infinity", "-Infinity".
bool streamReal(ondemand::value value, double& out);

// Sets `v` to the integer of a typed value ({"int8": 5}, {"int64": -3}) of
// that type; false when the type's range does not hold it.  `value` is the
// number of a text without a sign, `negative` that of one with a minus.
bool setTypedInteger(ORXAttributeType type, uint64_t value, AttributeValue& v);
bool setNegativeTypedInteger(ORXAttributeType type, int64_t negative, AttributeValue& v);

// The bytes of a base64 text; false when it is none.
bool fromBase64(std::string_view text, std::string& out);

// Walks a value to its end, checking that it is well formed; declines one
// that nests deeper than `levels`.  So no line the stream takes nests
// deeper than the document reader allows (256 levels: geometries take at
// most 64 of two levels each, the members nobody reads kSkipLevels more),
// and the depth of the text is checked only when the stream declines.
constexpr int kSkipLevels = 32;
bool streamSkip(ondemand::value value, int levels = kSkipLevels);

// A new geometry (the caller's), or null when declined.
IORXGeometry* geometryFromStream(ondemand::value value);

// Fills the feature (after reset) from one padded line.
bool featureFromStream(ondemand::parser& parser, const simdjson::padded_string_view line,
                       IORXFeature& feature);

}  // namespace orxhost
