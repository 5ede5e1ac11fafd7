/*
 * Parses layout text into a tree of objects by recursive descent. Object reads a header, then
 * takes nested objects and name = value pairs until it meets end; Value tells the kind of a value
 * from its first character. They share one position, which only moves forward, and a line count
 * that SkipSpace keeps, so that Fail can report the line reached. PeekWord skips blanks but does
 * not take the word: its caller steps over it.
 */
#include "Layout.h"

#include <cctype>

#include "Exceptions.h"
#include "Messages.h"

// Names must match exactly, case included. Of repeated properties the first is found; the pointer
// refers into this object.
const LayoutValue* LayoutObject::Find(const std::string& property) const {
    for (const auto& [name, value] : properties)
        if (name == property) return &value;
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    LayoutObject Document() {
        LayoutObject root = Object();
        SkipSpace();
        // Only blanks may follow the outermost end.
        if (pos_ != text_.size()) Fail();
        return root;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
    size_t line_ = 1;  // no more lines than characters: it cannot overflow

    [[noreturn]] void Fail() const {
        throw Exception(Messages::Fill(Messages::kInvalidLayout, {std::to_wstring(line_)}));
    }

    void SkipSpace() {
        // The cast matters: isspace is undefined for negative char values, which bytes above 127
        // can be.
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
    }

    bool IsNameChar(char c) const { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    std::string Name() {
        SkipSpace();
        size_t start = pos_;
        while (pos_ < text_.size() && IsNameChar(text_[pos_])) ++pos_;
        if (pos_ == start) Fail();
        return text_.substr(start, pos_ - start);
    }

    void Expect(char c) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != c) Fail();
        ++pos_;
    }

    bool PeekWord(const char* word) {
        SkipSpace();
        size_t n = std::char_traits<char>::length(word);
        // The word must end here too, so a property called endpoint is not taken for end.
        return text_.compare(pos_, n, word) == 0 && (pos_ + n >= text_.size() || !IsNameChar(text_[pos_ + n]));
    }

    LayoutObject Object(int depth = 0) {
        // The outermost object has depth 0, so 17 levels are accepted; the limit bounds the
        // recursion.
        if (depth > 16 || !PeekWord("object")) Fail();
        pos_ += 6;
        LayoutObject object;
        object.name = Name();
        Expect(':');
        object.className = Name();
        while (true) {
            // Tested before a property name is read, so neither end nor object can name a
            // property.
            if (PeekWord("end")) {
                pos_ += 3;
                return object;
            }
            if (PeekWord("object")) {
                object.children.push_back(Object(depth + 1));
                continue;
            }
            std::string property = Name();
            Expect('=');
            object.properties.emplace_back(property, Value());
        }
    }

    LayoutValue Value() {
        SkipSpace();
        if (pos_ >= text_.size()) Fail();
        LayoutValue value;
        char c = text_[pos_];
        if (c == '\'') {
            value.kind = LayoutValue::String;
            ++pos_;
            while (true) {
                // A string must close on the line it opens on.
                if (pos_ >= text_.size() || text_[pos_] == '\n') Fail();
                if (text_[pos_] == '\'') {
                    // Two quotes in a row stand for one: 'it''s' gives it's.
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                        value.text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                value.text += text_[pos_++];
            }
        } else if (c == '{') {
            value.kind = LayoutValue::Binary;
            ++pos_;
            // -1 means no first digit is waiting. For 4D, high becomes 4, then 4 * 16 + 13 = 77 is
            // stored. Blanks and line breaks may stand between digits.
            int high = -1;
            while (true) {
                SkipSpace();
                if (pos_ >= text_.size()) Fail();
                char h = text_[pos_++];
                if (h == '}') break;
                if (!std::isxdigit(static_cast<unsigned char>(h))) Fail();
                int digit = std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10);
                if (high < 0) {
                    high = digit;
                } else {
                    value.bytes.push_back(uint8_t(high * 16 + digit));
                    high = -1;
                }
            }
            // An odd number of digits leaves half a byte.
            if (high >= 0) Fail();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = LayoutValue::Integer;
            bool negative = c == '-';
            if (negative) ++pos_;
            size_t start = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                value.integer = value.integer * 10 + (text_[pos_++] - '0');
                // The bound is applied before the sign, so the lowest number accepted is
                // -2147483647.
                if (value.integer > 0x7FFFFFFF) Fail();
            }
            // A minus sign alone is no number.
            if (pos_ == start) Fail();
            if (negative) value.integer = -value.integer;
        } else {
            value.kind = LayoutValue::Identifier;
            // Any other first character ends up here, and Name fails if it cannot be part of a
            // name.
            value.text = Name();
        }
        return value;
    }
};

}  // namespace

LayoutObject ParseLayout(const std::string& text) { return Parser(text).Document(); }
