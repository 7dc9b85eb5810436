// The host's feature expressions, as far as a plug-in asks for them:
//   @EvaluateExpression(STRING_ENCODED,<text in the escaped form>,<context>)
//   @EvaluateExpression(STRING,<text>,<context>)
// evaluate the text with its embedded functions expanded: @Value(name) is
// the feature's attribute, @FeatureType() its type.  The answer of the
// STRING_ENCODED form is in the escaped form again.
#pragma once

#include <string>

class IORXFeature;

namespace orxhost {

// False for an unknown function or a malformed expression.
bool evaluateHostExpression(const IORXFeature& feature, const std::string& expression, std::string& answer);

}  // namespace orxhost
