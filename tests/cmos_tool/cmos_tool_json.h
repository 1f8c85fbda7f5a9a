// A strict reader of JSON text (RFC 8259) for the tests: a value, or a failure that names the
// offset where the text stops being JSON.
#pragma once
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    const JsonValue& operator[](const std::string& key) const
    {
        auto it = object.find(key);
        if (kind != Kind::object || it == object.end()) throw std::out_of_range("no key " + key);
        return it->second;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // The one value that the whole text holds.
    JsonValue document()
    {
        JsonValue v = value();
        space();
        if (at_ != text_.size()) fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& why) const
    {
        throw std::runtime_error("not JSON at offset " + std::to_string(at_) + ": " + why);
    }
    void space()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool take(const std::string& word)
    {
        if (text_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }
    JsonValue value()
    {
        space();
        JsonValue v;
        if (at_ >= text_.size()) fail("end of text");
        char c = text_[at_];
        if (c == '{') {
            v.kind = JsonValue::Kind::object;
            ++at_;
            space();
            if (take("}")) return v;
            do {
                space();
                if (at_ >= text_.size() || text_[at_] != '"') fail("a key");
                std::string key = string();
                space();
                if (!take(":")) fail("':'");
                if (!v.object.emplace(key, value()).second) fail("key " + key + " twice");
                space();
            } while (take(","));
            if (!take("}")) fail("'}'");
        } else if (c == '[') {
            v.kind = JsonValue::Kind::array;
            ++at_;
            space();
            if (take("]")) return v;
            do v.array.push_back(value());
            while ((space(), take(",")));
            if (!take("]")) fail("']'");
        } else if (c == '"') {
            v.kind = JsonValue::Kind::string;
            v.string = string();
        } else if (take("true") || take("false")) {
            v.kind = JsonValue::Kind::boolean;
            v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
        } else if (take("null")) {
        } else {
            v.kind = JsonValue::Kind::number;
            size_t start = at_;
            if (at_ < text_.size() && text_[at_] == '-') ++at_;
            if (at_ >= text_.size() || !std::isdigit(uint8_t(text_[at_]))) fail("a value");
            if (text_[at_] == '0' && at_ + 1 < text_.size() && std::isdigit(uint8_t(text_[at_ + 1])))
                fail("a leading zero");
            while (at_ < text_.size() &&
                   (std::isdigit(uint8_t(text_[at_])) || std::strchr(".eE+-", text_[at_])))
                ++at_;
            v.number = std::stod(text_.substr(start, at_ - start));
        }
        return v;
    }
    std::string string()
    {
        ++at_;  // the opening quote
        std::string s;
        while (at_ < text_.size() && text_[at_] != '"') {
            unsigned char c = uint8_t(text_[at_++]);
            if (c < 0x20) fail("a control character in a string");
            if (c != '\\') {
                s += char(c);
                continue;
            }
            if (at_ >= text_.size()) fail("end of text");
            char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/': s += e; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    if (at_ + 4 > text_.size()) fail("a short \\u");
                    unsigned code = std::stoul(text_.substr(at_, 4), nullptr, 16);
                    at_ += 4;
                    if (code > 0x7F) fail("\\u beyond ASCII (not needed here)");
                    s += char(code);
                    break;
                }
                default: fail("an unknown escape");
            }
        }
        if (!take("\"")) fail("end of string");
        return s;
    }

    const std::string& text_;
    size_t at_ = 0;
};
