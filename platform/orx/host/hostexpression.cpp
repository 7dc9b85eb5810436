/*
 * Fills in an expression's function calls from a feature. Text without the evaluation wrapper is
 * expanded as it stands; wrapped text is split into a mode and a body, and the mode decides on
 * escaping. Both routes end in expand(), which works in UTF-8, with conversion from and to the
 * system encoding around it where needed.
 */
#include "orx/host/hostexpression.h"

#include "orx/host/hoststring.h"
#include "orx/host/hosttext.h"
#include "orx/iorxfeature.h"

#include <cctype>

namespace orxhost {

namespace {

// Expands @Function(argument) calls in UTF-8 text.
bool expand(const IORXFeature& feature, const std::string& text, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '@') {
            out += text[i++];
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
            ++j;
        if (j == i + 1 || j >= text.size() || text[j] != '(') {
            out += text[i++];  // a plain '@'
            continue;
        }
        // The first closing bracket ends the argument, so calls can't be nested.
        const std::size_t close = text.find(')', j);
        if (close == std::string::npos)
            return false;
        const std::string name = text.substr(i + 1, j - i - 1);
        const std::string argument = text.substr(j + 1, close - j - 1);
        if (name == "Value") {
            // As UTF-8: a value may hold characters the system encoding has not.
            HostString value;
            // If the attribute can't be fetched, nothing is added and the expansion still
            // succeeds.
            if (feature.getAttributeEncoded(argument.c_str(), "utf-8", value))
                out += value.str();
        } else if (name == "FeatureType" && argument.empty()) {
            out += systemToUtf8(feature.getFeatureType());
        } else {
            return false;
        }
        // Continues after the call in the source text, so an '@' inside an inserted value is not
        // expanded again.
        i = close + 1;
    }
    return true;
}

// The same for text of the system encoding.
bool expandSystem(const IORXFeature& feature, const std::string& text, std::string& out)
{
    // The local buffer leaves out untouched when the expansion fails.
    std::string expanded;
    if (!expand(feature, systemToUtf8(text), expanded))
        return false;
    out = utf8ToSystem(expanded);
    return true;
}

}  // namespace

bool evaluateHostExpression(const IORXFeature& feature, const std::string& expression, std::string& answer)
{
    static const std::string kPrefix = "@EvaluateExpression(";
    // An empty expression fails the prefix test first, so back() is never called on it.
    if (expression.rfind(kPrefix, 0) != 0 || expression.back() != ')')
        return expandSystem(feature, expression, answer);
    const std::string inner = expression.substr(kPrefix.size(), expression.size() - kPrefix.size() - 1);
    const std::size_t firstComma = inner.find(',');
    const std::size_t lastComma = inner.rfind(',');
    if (firstComma == std::string::npos || lastComma == firstComma)
        return false;
    const std::string mode = inner.substr(0, firstComma);
    // From "STRING,a,b,X" the mode is STRING and the body "a,b"; what follows the last comma is
    // not used.
    const std::string body = inner.substr(firstComma + 1, lastComma - firstComma - 1);
    if (mode == "STRING_ENCODED") {
        std::string expanded;
        // Unescaping comes before expansion and escaping after it, so inserted values are escaped
        // along with the rest.
        if (!expand(feature, unescapeText(body, 0), expanded))
            return false;
        answer = escapeText(expanded, 0);
        return true;
    }
    if (mode == "STRING")
        return expandSystem(feature, body, answer);
    return false;
}

}  // namespace orxhost
