// A small JSON value with a writer and a strict reader, enough for the evaluation's report
// files. Numbers are doubles written with 17 significant digits, so they read back exactly.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace eval {

class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;  // in written order

    JsonValue() = default;  // null
    JsonValue(bool b) : value_(b) {}
    JsonValue(double d) : value_(d) {}
    JsonValue(int i) : value_(static_cast<double>(i)) {}
    JsonValue(long i) : value_(static_cast<double>(i)) {}
    JsonValue(long long i) : value_(static_cast<double>(i)) {}
    JsonValue(unsigned long i) : value_(static_cast<double>(i)) {}
    JsonValue(unsigned long long i) : value_(static_cast<double>(i)) {}
    JsonValue(const char* s) : value_(std::string(s)) {}
    JsonValue(std::string s) : value_(std::move(s)) {}
    JsonValue(Array a) : value_(std::move(a)) {}
    JsonValue(Object o) : value_(std::move(o)) {}

    bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
    bool is_bool() const { return std::holds_alternative<bool>(value_); }
    bool is_number() const { return std::holds_alternative<double>(value_); }
    bool is_string() const { return std::holds_alternative<std::string>(value_); }
    bool is_array() const { return std::holds_alternative<Array>(value_); }
    bool is_object() const { return std::holds_alternative<Object>(value_); }

    // Accessors of a value of the wrong kind return nullptr.
    const bool* as_bool() const { return std::get_if<bool>(&value_); }
    const double* as_number() const { return std::get_if<double>(&value_); }
    const std::string* as_string() const { return std::get_if<std::string>(&value_); }
    const Array* as_array() const { return std::get_if<Array>(&value_); }
    const Object* as_object() const { return std::get_if<Object>(&value_); }
    // The member of an object, nullptr when absent or not an object.
    const JsonValue* find(std::string_view key) const;

private:
    std::variant<std::monostate, bool, double, std::string, Array, Object> value_;
};

// Indented by two spaces per level; arrays of numbers stay on one line.
std::string format_json(const JsonValue& value);

// The whole text must be one value. On failure returns false with error saying where.
bool parse_json(std::string_view text, JsonValue& value, std::string& error);

}  // namespace eval
