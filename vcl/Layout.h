// The stored layout of a form: a tree of objects, each with a name, a class
// and properties, read from text such as
//
//   object Form6: TForm6
//     Left = 0
//     Caption = 'Form6'
//     object Image2: TImage
//       Picture = {89504E47...}
//     end
//   end
//
// Values are integers, identifiers, quoted strings ('' stands for a quote) or
// binary data in hexadecimal between braces.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LayoutValue {
    enum Kind { Integer, Identifier, String, Binary } kind = Integer;
    int64_t integer = 0;
    std::string text;            // identifier or string (UTF-8)
    std::vector<uint8_t> bytes;  // binary
};

struct LayoutObject {
    std::string name;
    std::string className;
    std::vector<std::pair<std::string, LayoutValue>> properties;
    std::vector<LayoutObject> children;

    const LayoutValue* Find(const std::string& property) const;
};

// Raises Exception with the line of the first error.
LayoutObject ParseLayout(const std::string& text);
