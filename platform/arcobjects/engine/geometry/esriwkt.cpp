/*
 * Turns bracketed coordinate system text into a tree of nodes and writes such a tree back as text.
 * parse runs a recursive descent parser with a single forward cursor: text reads the top-level
 * nodes, parseNode a keyword and its bracket, and parseItem one entry, which may lead back to
 * parseNode. The first error stops the descent and its reason travels out through parse. Numbers
 * are checked while parsing but kept as text, so writing repeats their spelling, and Node::number
 * converts them on demand.
 */
#include "arcobjects/engine/geometry/esriwkt.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace aoengine::wkt {

namespace {

// Recursion is bounded so that a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Serves one input once, because the cursor is never rewound. It holds a view, so the input must
// outlive the parser.
class Parser {
public:
    explicit Parser(std::u16string_view input) : in_(input) {}

    bool text(Text& out)
    {
        skipSpace();
        if (pos_ == in_.size())
            return fail(u"the text is empty");
        for (;;) {
            Node node;
            if (!parseNode(node, 0))
                return false;
            // Nodes finished before a later error remain in out, so its content counts only when
            // the result is true.
            out.nodes.push_back(std::move(node));
            skipSpace();
            if (pos_ == in_.size())
                return true;
            if (in_[pos_] != u',')
                return fail(u"text after the coordinate system");
            // A comma commits to another node: "A[1],B[2]" gives two, while "A[1]," fails with a
            // missing keyword.
            ++pos_;
            skipSpace();
        }
    }

    std::u16string reason;

private:
    // Returns false so that callers can report and leave in one statement. The position is the
    // zero-based cursor at that moment, which for a malformed number is just past it.
    bool fail(std::u16string_view why)
    {
        reason = std::u16string(why) + u" at character " + toText(pos_);
        return false;
    }

    static std::u16string toText(std::size_t n)
    {
        // Decimal digits are plain ASCII, so widening them one by one is exact.
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }

    void skipSpace()
    {
        while (pos_ < in_.size() &&
               (in_[pos_] == u' ' || in_[pos_] == u'\t' || in_[pos_] == u'\r' || in_[pos_] == u'\n'))
            ++pos_;
    }

    static bool keywordChar(char16_t c)
    {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    }

    // Expects the cursor on the keyword's first character; callers skip the space before it.
    bool parseNode(Node& node, int depth)
    {
        // Top-level nodes have depth 0 and each child adds one, so a node at depth 64 is still
        // read and one at 65 is refused.
        if (depth > kMaxDepth)
            return fail(u"the text nests too deeply");
        const std::size_t start = pos_;
        while (pos_ < in_.size() && keywordChar(in_[pos_]))
            ++pos_;
        if (pos_ == start)
            return fail(u"a keyword is missing");
        node.keyword = std::u16string(in_.substr(start, pos_ - start));
        skipSpace();
        if (pos_ == in_.size() || (in_[pos_] != u'[' && in_[pos_] != u'('))
            return fail(u"'[' is missing");
        // Either bracket style is accepted, but a node must close with the kind it opened with:
        // "A(1]" fails because ']' is neither ')' nor a comma.
        const char16_t close = in_[pos_] == u'[' ? u']' : u')';
        ++pos_;
        skipSpace();
        // Handles "A[]" before the item loop, which requires at least one item. After a comma this
        // shortcut is gone, so "A[1,]" is an error.
        if (pos_ < in_.size() && in_[pos_] == close) {
            ++pos_;
            return true;
        }
        for (;;) {
            Item item;
            if (!parseItem(item, depth))
                return false;
            node.items.push_back(std::move(item));
            skipSpace();
            if (pos_ == in_.size())
                return fail(u"the text ends inside a bracket");
            if (in_[pos_] == close) {
                ++pos_;
                return true;
            }
            if (in_[pos_] != u',')
                return fail(u"',' is missing");
            ++pos_;
            skipSpace();
        }
    }

    // The first character decides the kind: a quote starts a text, a sign, dot or digit a number,
    // and anything else must be a nested node. A bare word without a bracket is therefore
    // rejected.
    bool parseItem(Item& item, int depth)
    {
        if (pos_ == in_.size())
            return fail(u"an item is missing");
        const char16_t c = in_[pos_];
        if (c == u'"') {
            ++pos_;
            const std::size_t start = pos_;
            // The text ends at the next quote, with no escape form, so a stored text can't contain
            // one. writeNode relies on this when it adds quotes without escaping.
            while (pos_ < in_.size() && in_[pos_] != u'"')
                ++pos_;
            if (pos_ == in_.size())
                return fail(u"a quoted text is not closed");
            item.kind = Item::Text;
            item.text = std::u16string(in_.substr(start, pos_ - start));
            ++pos_;
            return true;
        }
        if (c == u'-' || c == u'+' || c == u'.' || (c >= u'0' && c <= u'9')) {
            const std::size_t start = pos_;
            // Gathers characters that can occur in a number without regard to order; strtod then
            // has to consume them all. "1-2" is gathered whole but refused because strtod stops
            // after the 1.
            while (pos_ < in_.size() &&
                   (in_[pos_] == u'-' || in_[pos_] == u'+' || in_[pos_] == u'.' || in_[pos_] == u'e' ||
                    in_[pos_] == u'E' || (in_[pos_] >= u'0' && in_[pos_] <= u'9')))
                ++pos_;
            item.kind = Item::Number;
            item.text = std::u16string(in_.substr(start, pos_ - start));
            std::string narrow(item.text.begin(), item.text.end());
            char* end = nullptr;
            std::strtod(narrow.c_str(), &end);
            if (end != narrow.c_str() + narrow.size())
                return fail(u"a number is malformed");
            return true;
        }
        item.kind = Item::Child;
        // The child must exist before the recursion fills it. Copies of the item share this node.
        item.node = std::make_shared<Node>();
        return parseNode(*item.node, depth + 1);
    }

    std::u16string_view in_;
    std::size_t pos_ = 0;
};

// Output uses square brackets and no spaces, whatever the input had: A( 1.50 , "x" ) comes back as
// A[1.50,"x"].
void writeNode(const Node& node, std::u16string& out)
{
    out += node.keyword;
    out += u'[';
    for (std::size_t i = 0; i < node.items.size(); ++i) {
        if (i)
            out += u',';
        const Item& item = node.items[i];
        switch (item.kind) {
        case Item::Text:
            out += u'"';
            out += item.text;
            out += u'"';
            break;
        case Item::Number: out += item.text; break;
        case Item::Child: writeNode(*item.node, out); break;
        }
    }
    out += u']';
}

}  // namespace

// Looks at direct children only, matches case exactly and returns the first hit, or null. The tree
// owns the result, so the pointer must not outlive it.
const Node* Node::child(std::u16string_view wanted) const
{
    for (const Item& item : items)
        if (item.kind == Item::Child && item.node->keyword == wanted)
            return item.node.get();
    return nullptr;
}

// Takes the first quoted item wherever it stands, or an empty string if there is none.
std::u16string Node::name() const
{
    for (const Item& item : items)
        if (item.kind == Item::Text)
            return item.text;
    return {};
}

double Node::number(std::size_t index) const
{
    for (const Item& item : items) {
        if (item.kind != Item::Number)
            continue;
        // index counts numbers alone, skipping texts and children. In X["a",5,Y[1],7], number(1)
        // passes 5, dropping index to 0, and returns 7. Too few numbers give NaN.
        if (index-- == 0) {
            std::string narrow(item.text.begin(), item.text.end());
            return std::strtod(narrow.c_str(), nullptr);
        }
    }
    return std::nan("");
}

// Earlier content of out is dropped even when parsing fails; reason is written only on failure.
bool parse(std::u16string_view input, Text& out, std::u16string& reason)
{
    Parser parser(input);
    out.nodes.clear();
    if (parser.text(out))
        return true;
    reason = parser.reason;
    return false;
}

// Joins top-level nodes with the comma that the parser expects between them. A Text without nodes
// gives an empty string, which parse would refuse.
std::u16string write(const Text& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.nodes.size(); ++i) {
        if (i)
            out += u',';
        writeNode(text.nodes[i], out);
    }
    return out;
}

}  // namespace aoengine::wkt
