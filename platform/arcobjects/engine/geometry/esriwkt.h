// The Esri well-known text of coordinate systems: a tree of KEYWORD[...]
// nodes whose items are quoted texts, numbers or nodes, read and written
// back exactly (without the white space between items).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace aoengine::wkt {

struct Node;

struct Item {
    enum Kind { Text, Number, Child } kind = Text;
    std::u16string text;  // a text's value or a number as written
    std::shared_ptr<Node> node;
};

struct Node {
    std::u16string keyword;
    std::vector<Item> items;

    const Node* child(std::u16string_view keyword) const;
    // The first quoted text (the name of most nodes).
    std::u16string name() const;
    // The first number item after the name, NaN when there is none.
    double number(std::size_t index = 0) const;
};

// A whole text: one or more nodes separated by commas
// (a horizontal system, optionally followed by a vertical one).
struct Text {
    std::vector<Node> nodes;
};

// False (with a reason) for malformed text.
bool parse(std::u16string_view input, Text& out, std::u16string& reason);
std::u16string write(const Text& text);

}  // namespace aoengine::wkt
