#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// A parsed JSON value as a flat list of tokens, with the text of strings and keys in one
// buffer. A container's opening token holds the index of its closing one, so a reader skips
// any value in one step and can look at an object's members as often as it likes; filling it
// needs no recursion, so nesting depth costs only memory. Cleared and refilled for each entity
// while a large document streams through, it keeps its capacity and allocates almost nothing.
// A value type used on one thread at a time.
class JsonTape {
  public:
    enum class Kind : uint8_t {
        null,
        boolean,
        integer,
        unsignedInteger,
        number,
        string,
        key,
        object,
        array,
        end,
    };

    struct Token {
        Kind kind = Kind::null;
        bool flag = false;
        // Strings and keys: the length of their text; objects and arrays: the index of the
        // closing token.
        size_t size = 0;
        union {
            int64_t integer = 0;
            uint64_t unsignedInteger;
            double number;
            size_t offset;  // of a string's or key's text
        };
    };

    void clear() {
        tokens_.clear();
        chars_.clear();
        open_.clear();
    }
    bool empty() const { return tokens_.empty(); }
    // Open containers, as the tape is being filled.
    size_t depth() const { return open_.size(); }

    void null() { push(Kind::null); }
    void boolean(bool value) { push(Kind::boolean).flag = value; }
    void integer(int64_t value) { push(Kind::integer).integer = value; }
    void unsignedInteger(uint64_t value) { push(Kind::unsignedInteger).unsignedInteger = value; }
    void number(double value) { push(Kind::number).number = value; }
    void string(std::string_view text) { pushText(Kind::string, text); }
    void key(std::string_view text) { pushText(Kind::key, text); }
    void beginObject() { open(Kind::object); }
    void beginArray() { open(Kind::array); }
    // Closes the innermost open object or array.
    void end() {
        tokens_[open_.back()].size = tokens_.size();
        open_.pop_back();
        push(Kind::end);
    }

    const Token& at(size_t index) const { return tokens_[index]; }
    Kind kind(size_t index) const { return tokens_[index].kind; }
    std::string_view text(size_t index) const {
        const Token& token = tokens_[index];
        return {chars_.data() + token.offset, token.size};
    }
    // The index just past the value that starts at `index`.
    size_t next(size_t index) const {
        const Token& token = tokens_[index];
        return token.kind == Kind::object || token.kind == Kind::array ? token.size + 1 : index + 1;
    }

  private:
    Token& push(Kind kind) {
        Token& token = tokens_.emplace_back();
        token.kind = kind;
        return token;
    }
    void pushText(Kind kind, std::string_view text) {
        Token& token = push(kind);
        token.offset = chars_.size();
        token.size = text.size();
        chars_.append(text);
    }
    void open(Kind kind) {
        open_.push_back(tokens_.size());
        push(kind);
    }

    std::vector<Token> tokens_;
    std::string chars_;
    std::vector<size_t> open_;
};

// Records nlohmann's parse events onto a tape.
class JsonTapeRecorder {
  public:
    using json = nlohmann::json;

    explicit JsonTapeRecorder(JsonTape& tape) : tape_(tape) {}

    bool null() {
        tape_.null();
        return true;
    }
    bool boolean(bool value) {
        tape_.boolean(value);
        return true;
    }
    bool number_integer(json::number_integer_t value) {
        tape_.integer(value);
        return true;
    }
    bool number_unsigned(json::number_unsigned_t value) {
        tape_.unsignedInteger(value);
        return true;
    }
    bool number_float(json::number_float_t value, const json::string_t&) {
        tape_.number(value);
        return true;
    }
    bool string(json::string_t& text) {
        tape_.string(text);
        return true;
    }
    bool binary(json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) {
        tape_.beginObject();
        return true;
    }
    bool key(json::string_t& text) {
        tape_.key(text);
        return true;
    }
    bool end_object() {
        tape_.end();
        return true;
    }
    bool start_array(std::size_t) {
        tape_.beginArray();
        return true;
    }
    bool end_array() {
        tape_.end();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  private:
    JsonTape& tape_;
};

}  // namespace orvex
