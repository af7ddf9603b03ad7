/*
 * Writes a JSON value as indented text and reads such text back by recursive descent. Writing goes
 * through append, which branches on the kind of value held and calls itself for elements and
 * members, all adding to one string. Reading uses one Parser per text, whose methods share the
 * read position pos_ and the first reason for failure. A failure returns false up through the
 * nested calls, and pos_ then tells where reading stopped. The caller's value is replaced only
 * once the whole text has been accepted.
 */
#include "eval/json_value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace eval {
namespace {

// Deeper nesting than any report has is refused rather than recursed into.
constexpr int kMaxDepth = 64;

void append_string(std::string& out, const std::string& s) {
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// JSON has no infinity or NaN, so both become null and read back as null. Whole values under 1e15
// in size are printed without a fraction or exponent, so 3.0 gives 3. Other values take 17 digits,
// so 0.1 gives 0.10000000000000001.
void append_number(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char text[32];
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", d);
    else
        std::snprintf(text, sizeof text, "%.17g", d);
    out += text;
}

bool flat_numbers(const JsonValue::Array& a) {
    for (const JsonValue& v : a)
        if (!v.is_number()) return false;
    return true;
}

// indent belongs to the line the value starts on: children go two spaces further in and the
// closing bracket returns to it. At indent 2, members start after four spaces and the brace after
// two. The value's own first line is not padded, because the caller has already written what
// stands before it.
void append(std::string& out, const JsonValue& v, int indent) {
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    if (v.is_null()) {
        out += "null";
    } else if (const bool* b = v.as_bool()) {
        out += *b ? "true" : "false";
    } else if (const double* d = v.as_number()) {
        append_number(out, *d);
    } else if (const std::string* s = v.as_string()) {
        append_string(out, *s);
    } else if (const JsonValue::Array* a = v.as_array()) {
        // One element that is not a number, even a null, moves the whole array to one element per
        // line.
        if (a->empty() || flat_numbers(*a)) {
            out += '[';
            for (std::size_t i = 0; i < a->size(); ++i) {
                if (i) out += ", ";
                append(out, (*a)[i], indent);
            }
            out += ']';
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < a->size(); ++i) {
            out += pad;
            append(out, (*a)[i], indent + 2);
            out += i + 1 < a->size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<std::size_t>(indent), ' ') + ']';
    } else if (const JsonValue::Object* o = v.as_object()) {
        if (o->empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (std::size_t i = 0; i < o->size(); ++i) {
            out += pad;
            append_string(out, (*o)[i].first);
            out += ": ";
            append(out, (*o)[i].second, indent + 2);
            out += i + 1 < o->size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<std::size_t>(indent), ' ') + '}';
    }
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Anything but white space after the value is refused: "1 2" fails with unexpected text at
    // byte 2. value may already be set by then, which is why parse_json passes in a local one.
    bool parse(JsonValue& value, std::string& error) {
        skip_space();
        if (!value_at(value, 0) || (skip_space(), pos_ != text_.size())) {
            if (error_.empty()) error_ = "unexpected text";
            error = "JSON: " + error_ + " at byte " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    // The first reason is kept, so a later call cannot replace the more exact one from deeper
    // down.
    bool fail(const char* why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    void skip_space() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' || text_[pos_] == '\r'))
            ++pos_;
    }
    // pos_ must lie within the text, as value_at has checked, since substr throws past the end. A
    // short remainder such as "tr" just compares unequal.
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return fail("unknown word");
        pos_ += word.size();
        return true;
    }
    // The first character decides the kind. depth counts the containers around the value, so a
    // number inside 64 arrays is read and one inside 65 is refused, which bounds the recursion.
    bool value_at(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return fail("nested too deeply");
        if (pos_ >= text_.size()) return fail("unexpected end");
        const char c = text_[pos_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            std::string s;
            if (!string(s)) return false;
            out = JsonValue(std::move(s));
            return true;
        }
        // The comma expression assigns out only after the word has matched, then yields true.
        if (c == 't') return literal("true") && (out = JsonValue(true), true);
        if (c == 'f') return literal("false") && (out = JsonValue(false), true);
        if (c == 'n') return literal("null") && (out = JsonValue(), true);
        return number(out);
    }
    // Takes the longest run of number characters and lets strtod judge it. "1-2" is refused
    // because strtod stops after the 1, and "5." because its last character is not a digit. pos_
    // then goes back so that the error points at the start of the number.
    bool number(JsonValue& out) {
        const std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) ||
                                       text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E' ||
                                       text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (pos_ == start) return fail("expected a value");
        // strtod needs a terminating zero, which a view into the text does not promise.
        const std::string token(text_.substr(start, pos_ - start));
        char* end = nullptr;
        const double d = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !std::isdigit(static_cast<unsigned char>(token.back()))) {
            pos_ = start;
            return fail("malformed number");
        }
        out = JsonValue(d);
        return true;
    }
    bool string(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end has nothing to escape, so the string counts as
            // unterminated.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    // from_chars stops at the first character that is not a hex digit, so ending
                    // four further on proves that all four are. The length is tested first to keep
                    // it from reading past the text.
                    if (pos_ + 4 > text_.size() ||
                        std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, code, 16).ptr !=
                            text_.data() + pos_ + 4)
                        return fail("bad \\u escape");
                    pos_ += 4;
                    // UTF-8 of the code unit; surrogate pairs are not joined (the reports write none).
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }
    // Empty brackets are handled before the loop, because the loop demands a value after each
    // comma: "[1,]" fails with "expected a value".
    bool array(JsonValue& out, int depth) {
        ++pos_;
        JsonValue::Array items;
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == ']') {
            ++pos_;
            out = JsonValue(std::move(items));
            return true;
        }
        for (;;) {
            skip_space();
            JsonValue item;
            if (!value_at(item, depth + 1)) return false;
            items.push_back(std::move(item));
            skip_space();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') {
                ++pos_;
                out = JsonValue(std::move(items));
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }
    // Works as array does, with a quoted name and a colon before each value. Names are not
    // compared, so a repeated one is stored twice and find returns the first.
    bool object(JsonValue& out, int depth) {
        ++pos_;
        JsonValue::Object members;
        skip_space();
        if (pos_ < text_.size() && text_[pos_] == '}') {
            ++pos_;
            out = JsonValue(std::move(members));
            return true;
        }
        for (;;) {
            skip_space();
            if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a member name");
            std::string key;
            if (!string(key)) return false;
            skip_space();
            if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':'");
            ++pos_;
            skip_space();
            JsonValue item;
            if (!value_at(item, depth + 1)) return false;
            members.emplace_back(std::move(key), std::move(item));
            skip_space();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') {
                ++pos_;
                out = JsonValue(std::move(members));
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// The pointer refers into this object's own member list, so it lasts only until the object is
// changed or destroyed.
const JsonValue* JsonValue::find(std::string_view key) const {
    const Object* o = as_object();
    if (o == nullptr) return nullptr;
    for (const auto& [k, v] : *o)
        if (k == key) return &v;
    return nullptr;
}

std::string format_json(const JsonValue& value) {
    std::string out;
    append(out, value, 0);
    out += '\n';
    return out;
}

bool parse_json(std::string_view text, JsonValue& value, std::string& error) {
    JsonValue parsed;
    if (!Parser(text).parse(parsed, error)) return false;
    value = std::move(parsed);
    return true;
}

}  // namespace eval
