/*
 * Converts the model's entities to and from JSON, as text or as nlohmann trees. A Layout lists
 * each entity's members with a form for every value, and the same list drives reading and writing.
 * Input is first put on a JsonTape and decoded from there through ObjectReader; a DataStore read
 * from text is instead decoded element by element while the parser runs. Output goes through
 * overloads of write into a text or tree writer, with members in key order. Faults are thrown as
 * DocumentDecodingError with the path of the value concerned.
 */
#include "model/DocumentCodec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/Base64.h"
#include "base/DateFormats.h"
#include "model/ChannelMessage.h"
#include "model/ChannelStore.h"
#include "model/DataStore.h"
#include "model/InstalledSkillRecord.h"
#include "model/JsonCompactingIterator.h"
#include "model/JsonTape.h"
#include "model/JsonTextWriter.h"
#include "model/JsonTreeWriter.h"
#include "model/Skill.h"
#include "model/SkillManifest.h"

namespace orvex {

using nlohmann::json;

// The base class builds the message before the two strings are moved into the members. A path
// "actions[2].id" and a problem "expected a string" give "actions[2].id: expected a string"; an
// empty path leaves the problem alone.
DocumentDecodingError::DocumentDecodingError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

namespace {

// The version written into every document; readers accept any version and rely on the
// absent-member defaults for older files.
constexpr int kFormatVersion = 1;

// ---------------------------------------------------------------------------------------------
// Paths and failures

std::string memberPath(const std::string& path, std::string_view key) {
    // At the top there is no parent text, and so no leading dot.
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Where a value sits, as a chain of links through the frames of the readers above it. The
// text is only put together when something fails, so reading a member costs no string.
class Path {
  public:
    // The top of a value; `prefix` is the caller's place for it in a larger file, or empty.
    explicit Path(std::string_view prefix) : name_(prefix) {}

    // The new link points at this Path and views the key without copying it, so both must outlive
    // it. A temporary link passed straight into a reader is fine, since it lives until that call
    // returns.
    Path member(std::string_view key) const { return Path(this, key, 0, false); }
    Path element(size_t index) const { return Path(this, {}, index, true); }

    // Builds the text from the top down by recursion. For the id of the third action the links
    // give "", then "actions", then "actions[2]", then "actions[2].id".
    std::string text() const {
        if (parent_ == nullptr) {
            return std::string(name_);
        }
        if (isElement_) {
            return parent_->text() + "[" + std::to_string(index_) + "]";
        }
        return memberPath(parent_->text(), name_);
    }

  private:
    Path(const Path* parent, std::string_view name, size_t index, bool isElement)
        : parent_(parent), name_(name), index_(index), isElement_(isElement) {}

    // Null marks the top of the chain, whose name is the caller's prefix.
    const Path* parent_ = nullptr;
    std::string_view name_;
    size_t index_ = 0;
    // Kept apart from the name because a JSON key may itself be empty, so an empty name cannot
    // mark an element.
    bool isElement_ = false;
};

// One value on a tape: the token where it starts.
struct Value {
    // Borrowed: a Value means nothing once its tape is cleared or destroyed.
    const JsonTape* tape;
    // For an object the next position holds the first key; for an array it holds the first
    // element.
    size_t index;

    JsonTape::Kind kind() const { return tape->kind(index); }
    const JsonTape::Token& token() const { return tape->at(index); }
    std::string_view text() const { return tape->text(index); }
    bool isNull() const { return kind() == JsonTape::Kind::null; }
};

using Kind = JsonTape::Kind;

std::string describe(Value value) {
    switch (value.kind()) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return "a boolean";
        case Kind::integer:
        case Kind::unsignedInteger:
            return "an integer";
        case Kind::number:
            return "a number with a fraction";
        case Kind::string:
            return "a string";
        case Kind::array:
            return "an array";
        case Kind::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

// Being noreturn, it can end a function that returns a value. The chain of links is still alive
// here, so its text is built before the throw unwinds the frames that hold it.
[[noreturn]] void fail(const Path& path, std::string problem) {
    throw DocumentDecodingError(path.text(), std::move(problem));
}

[[noreturn]] void wrongType(Value value, const Path& path, std::string_view want) {
    fail(path, "expected " + std::string(want) + ", found " + describe(value));
}

// ---------------------------------------------------------------------------------------------
// Scalars

std::string readString(Value value, const Path& path) {
    if (value.kind() != Kind::string) {
        wrongType(value, path, "a string");
    }
    // Copied, so the result does not depend on the tape, which may be cleared as soon as the
    // element is decoded.
    return std::string(value.text());
}

bool readBool(Value value, const Path& path) {
    if (value.kind() != Kind::boolean) {
        wrongType(value, path, "a boolean");
    }
    return value.token().flag;
}

// Integers of any width are read through this, then range-checked.
template <class Int>
Int readInteger(Value value, const Path& path, std::string_view want) {
    // The tape keeps unsigned and signed integers apart, and either can hold a value that fits the
    // target, so both are handled. Read as uint16_t, 70000 is above 65535 and fails here.
    if (value.kind() == Kind::unsignedInteger) {
        const uint64_t number = value.token().unsignedInteger;
        if (number > static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
            fail(path, "expected " + std::string(want) + ", found an integer out of range");
        }
        return static_cast<Int>(number);
    }
    if (value.kind() == Kind::integer) {
        const int64_t number = value.token().integer;
        if constexpr (std::is_unsigned_v<Int>) {
            // The sign is tested before the cast: -1 as a uint64_t is 2^64 - 1, which would pass
            // the upper bound when Int is uint64_t.
            if (number < 0 || static_cast<uint64_t>(number) > std::numeric_limits<Int>::max()) {
                fail(path, "expected " + std::string(want) + ", found an integer out of range");
            }
        } else {
            // Both sides are signed here, so the comparison widens without changing a value.
            if (number < std::numeric_limits<Int>::min() ||
                number > std::numeric_limits<Int>::max()) {
                fail(path, "expected " + std::string(want) + ", found an integer out of range");
            }
        }
        return static_cast<Int>(number);
    }
    // Number tokens end here too, even when their value is whole, because an integer member does
    // no rounding.
    wrongType(value, path, want);
}

int64_t readInt64(Value value, const Path& path) {
    return readInteger<int64_t>(value, path, "an integer");
}
uint64_t readUInt64(Value value, const Path& path) {
    return readInteger<uint64_t>(value, path, "an unsigned integer");
}
int32_t readInt32(Value value, const Path& path) {
    return readInteger<int32_t>(value, path, "a 32-bit integer");
}
EntityID readEntityID(Value value, const Path& path) {
    return readInteger<EntityID>(value, path, "an unsigned 32-bit integer");
}
// Checked as 16 bits but returned as 64, so -1 and 65536 are refused while the caller gets a plain
// signed integer.
int64_t readKeyCode(Value value, const Path& path) {
    return readInteger<uint16_t>(value, path, "a key code from 0 to 65535");
}
// Port 0 is within the accepted range.
uint16_t readPort(Value value, const Path& path) {
    return readInteger<uint16_t>(value, path, "a port number from 0 to 65535");
}

// Integers are accepted where a number is wanted, so a file may say 2 instead of 2.0. Beyond 2^53
// they are rounded to the nearest double.
double readDouble(Value value, const Path& path) {
    switch (value.kind()) {
        case Kind::integer:
            return static_cast<double>(value.token().integer);
        case Kind::unsignedInteger:
            return static_cast<double>(value.token().unsignedInteger);
        case Kind::number:
            return value.token().number;
        default:
            wrongType(value, path, "a number");
    }
}

float readFloat(Value value, const Path& path) {
    // The writer prints the largest float as 3.4028235e+38, a little above it as a double; what
    // rounds to a finite float is in range. Halfway to 2^128 and beyond rounds to infinity.
    constexpr double kFirstOutOfRange = 0x1p128 - 0x1p103;
    double number = readDouble(value, path);
    // The bound itself is refused. The largest float is 2^128 - 2^104, so 2^128 - 2^103 lies
    // exactly between it and 2^128, and a tie rounds to the even side, which is infinity.
    if (std::abs(number) >= kFirstOutOfRange) {
        fail(path, "expected a number, found one out of range");
    }
    return static_cast<float>(number);
}

template <class Enum>
Enum readRawEnum(Value value, const Path& path) {
    // Only the range of the underlying type is checked, not whether an enumerator exists. A 9 in
    // an int32_t enumeration is kept and written back as 9, while 256 in a uint8_t one fails.
    return static_cast<Enum>(readInteger<std::underlying_type_t<Enum>>(
        value, path, "an integer of the enumeration's range"));
}

// ---------------------------------------------------------------------------------------------
// Base64, for image bytes

std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    // An empty vector may give a null pointer, which a string_view of length 0 allows.
    return Base64::encode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> readBase64(Value value, const Path& path) {
    // The type is checked first, so a value that is not text is reported as such and not as bad
    // base64.
    const std::string text = readString(value, path);
    std::string bytes;
    // The decoder knows nothing of paths; its error is caught so that the failure can name the
    // member.
    try {
        bytes = Base64::decode(text);
    } catch (const Base64Error& error) {
        fail(path, std::string("expected base64 text, found ") + error.what());
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------------------------
// Objects

// Reads the members of one JSON object. Absent and null members leave the target as it is,
// which holds the model's default; of repeated keys the last counts, as in a parsed tree.
class ObjectReader {
  public:
    // The kind is checked once here, which lets find treat the tokens that follow as pairs of key
    // and value. The path is kept by reference and must outlive the reader.
    ObjectReader(Value value, const Path& path) : value_(value), path_(path) {
        if (value_.kind() != Kind::object) {
            wrongType(value_, path_, "an object");
        }
    }

    const Path& path() const { return path_; }

    template <class T, class Read>
    void optional(std::string_view key, T& target, Read read) const {
        std::optional<Value> found = find(key);
        // Null counts as absent, so "webhookPort": null leaves the port at its default of 9823.
        if (found && !found->isNull()) {
            // The target is assigned only after the read has returned; if it throws, the target
            // keeps its old value.
            target = read(*found, path_.member(key));
        }
    }

    template <class Read>
    auto required(std::string_view key, Read read) const {
        // Unlike optional, this has no target to leave alone, so a missing member and a null one
        // both fail, for example as "launchers[0].trigger: required member is missing".
        std::optional<Value> found = find(key);
        if (!found || found->isNull()) {
            fail(path_.member(key), "required member is missing");
        }
        return read(*found, path_.member(key));
    }

  private:
    // Walks the whole object for each lookup and keeps the last match, which is why it does not
    // stop at the first one. The cost is the number of members for every member asked for.
    std::optional<Value> find(std::string_view key) const {
        const JsonTape& tape = *value_.tape;
        // For a container, size is used as the position on the tape where its content ends, not as
        // a count of members.
        const size_t end = value_.token().size;
        std::optional<Value> found;
        // The key is at index and its value at index + 1. Asking for what follows the value steps
        // over everything nested in it, so an inner object's keys are not mistaken for this one's.
        for (size_t index = value_.index + 1; index < end; index = tape.next(index + 1)) {
            if (tape.text(index) == key) {
                found = Value{&tape, index + 1};
            }
        }
        return found;
    }

    Value value_;
    const Path& path_;
};

// Calls `visit(value, index)` for each element of an array.
template <class Visit>
void forEachElement(Value array, Visit visit) {
    const JsonTape& tape = *array.tape;
    const size_t end = array.token().size;
    // Counts elements for the failure path, while index counts tokens and jumps past nested
    // content. In [[1, 2], 3] the 3 is element 1, though several tokens come before it.
    size_t position = 0;
    for (size_t index = array.index + 1; index < end; index = tape.next(index)) {
        visit(Value{&tape, index}, position++);
    }
}

// ---------------------------------------------------------------------------------------------
// AnyCodable

// Parameter values may nest, and reading them recurses; past this depth a document is refused
// rather than allowed to exhaust the stack.
constexpr int kMaxParameterNesting = 256;

// depth is the number of arrays and objects already open around the value. The outermost container
// has depth 0, so 256 nested containers are accepted and the 257th is refused; scalars are not
// limited.
AnyCodable readNestedAny(Value value, const Path& path, int depth) {
    switch (value.kind()) {
        // Inside parameters a null is a value of its own and its key is kept, whereas a null
        // member of an entity counts as absent.
        case Kind::null:
            return nullptr;
        case Kind::boolean:
            return value.token().flag;
        case Kind::integer:
            return value.token().integer;
        case Kind::unsignedInteger: {
            const uint64_t number = value.token().unsignedInteger;
            // Beyond the signed range an integer can only be kept as a number.
            if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                // 2^63 is one past the largest int64_t and becomes a double, so digits can be lost
                // and the value has the number case from then on.
                return static_cast<double>(number);
            }
            // In range it takes the same case as a signed integer. Equality compares cases, so a 5
            // from an unsigned token equals a 5 from a signed one.
            return static_cast<int64_t>(number);
        }
        case Kind::number:
            return value.token().number;
        case Kind::string:
            return std::string(value.text());
        case Kind::array: {
            // Tested before the elements are visited, so the recursion stops before going one
            // level deeper.
            if (depth >= kMaxParameterNesting) {
                fail(path, "expected at most " + std::to_string(kMaxParameterNesting) +
                               " levels of nesting, found more");
            }
            AnyCodable::Array items;
            forEachElement(value, [&](Value item, size_t index) {
                // The temporary link lives for the length of this call, which includes all the
                // recursion below it.
                items.push_back(readNestedAny(item, path.element(index), depth + 1));
            });
            return items;
        }
        case Kind::object: {
            if (depth >= kMaxParameterNesting) {
                fail(path, "expected at most " + std::to_string(kMaxParameterNesting) +
                               " levels of nesting, found more");
            }
            Parameters map;
            const JsonTape& tape = *value.tape;
            // The same walk over pairs as in ObjectReader::find, but every pair is used.
            for (size_t index = value.index + 1; index < value.token().size;
                 index = tape.next(index + 1)) {
                const std::string_view key = tape.text(index);
                AnyCodable item =
                    readNestedAny(Value{&tape, index + 1}, path.member(key), depth + 1);
                // Written files hold keys in order, which lets each land at the end in constant
                // time; a repeated key replaces the earlier value, as in a parsed tree.
                if (map.empty() || std::prev(map.end())->first < key) {
                    // With the keys a, c, b the first two are appended here; b is not above c and
                    // takes the ordinary insertion below.
                    map.emplace_hint(map.end(), key, std::move(item));
                } else {
                    // Assigns as well as inserts, so a second "a" overwrites the first, where a
                    // plain insert would keep the old value.
                    map.insert_or_assign(std::string(key), std::move(item));
                }
            }
            return map;
        }
        default:
            fail(path, "expected a JSON value, found " + describe(value));
    }
}

AnyCodable readAny(Value value, const Path& path) {
    return readNestedAny(value, path, 0);
}

Parameters readParameters(Value value, const Path& path) {
    if (value.kind() != Kind::object) {
        wrongType(value, path, "an object");
    }
    // The kind was checked above, so mapValue is not null. The map is moved out of the temporary
    // before that is destroyed.
    return std::move(*readAny(value, path).mapValue());
}

Preferences readPreferences(Value value, const Path& path) {
    return Preferences{readParameters(value, path)};
}

// ---------------------------------------------------------------------------------------------
// Writing values
//
// Each writer takes an output with JsonTextWriter's calls: the text writer for files, the tree
// writer for callers that embed a value in a larger structure.

// A 32-bit float written as the shortest decimal that reads back as the same float, so that a
// stored 0.1 looks like 0.1 in the file rather than 0.10000000149011612.
double shortestFloat(float value) {
    char buffer[64];
    // For 0.1f this writes "0.1", and parsing that gives the double 0.1. One byte of the buffer is
    // held back because to_chars writes no terminator and strtod needs one.
    auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

template <class Enum>
int64_t rawEnum(Enum value) {
    // Goes through the underlying type and then to 64 bits, so enumerations of any width share the
    // output's one signed call.
    return static_cast<int64_t>(static_cast<std::underlying_type_t<Enum>>(value));
}

// Left undefined, so that a type without a specialisation simply fails the Entity concept below
// instead of stopping the build.
template <class T>
struct Layout;

// The entities, whose members a Layout lists.
template <class T>
concept Entity = requires {
    Layout<T>::members;
};

template <class Out>
void write(Out& out, bool value) {
    out.boolean(value);
}

// Matches each integer width exactly, without conversion. bool also satisfies std::integral and is
// left to the overload above, so that a flag is not written as 1.
template <class Out, std::integral Int>
requires(!std::same_as<Int, bool>) void write(Out& out, Int value) {
    // The split keeps a uint64_t above 2^63 - 1 from turning negative on its way to the output.
    if constexpr (std::is_signed_v<Int>) {
        out.integer(value);
    } else {
        out.unsignedInteger(value);
    }
}

template <class Out>
void write(Out& out, double value) {
    out.number(value);
}

template <class Out>
void write(Out& out, float value) {
    // An exact match for float, so a float field comes here and is not promoted to the double
    // overload, which would print its full binary expansion.
    out.number(shortestFloat(value));
}

template <class Out>
void write(Out& out, const std::string& value) {
    out.string(value);
}

// Every writer is declared before any is defined, so that the generic ones below find them.
template <class Out>
void write(Out& out, const AnyCodable& value);
template <class Out>
void write(Out& out, const Parameters& params);
template <class Out, Entity T>
void write(Out& out, const T& entity);

template <class Out, class T>
void write(Out& out, const std::vector<T>& items) {
    out.beginArray();
    for (const auto& item : items) {
        write(out, item);
    }
    out.endArray();
}

template <class Out>
void write(Out& out, const Parameters& params) {
    out.beginObject();
    // The map iterates in ascending key order, the same order in which entities write their
    // members.
    for (const auto& [key, item] : params) {
        out.key(key);
        write(out, item);
    }
    out.endObject();
}

template <class Out>
void write(Out& out, const AnyCodable& value) {
    // The kind decides which accessor holds something, so each dereference below is valid.
    // Switching on the case also sends the integer 1 and the number 1.0 to different calls of the
    // output.
    switch (value.kind()) {
        case AnyCodable::Kind::null:
            out.null();
            return;
        case AnyCodable::Kind::boolean:
            out.boolean(*value.boolValue());
            return;
        case AnyCodable::Kind::integer:
            out.integer(*value.intValue());
            return;
        case AnyCodable::Kind::number:
            out.number(*value.doubleValue());
            return;
        case AnyCodable::Kind::string:
            out.string(*value.stringValue());
            return;
        case AnyCodable::Kind::array:
            write(out, *value.arrayValue());
            return;
        case AnyCodable::Kind::map:
            write(out, *value.mapValue());
            return;
    }
    // Reached only by a kind outside the enumeration; a value is still written so that the key or
    // element before it is not left without one.
    out.null();
}

template <class Out>
void write(Out& out, const Preferences& preferences) {
    // Written as the bare map, which matches readPreferences; the name of the inner field does not
    // appear in the file.
    write(out, preferences.values);
}

// ---------------------------------------------------------------------------------------------
// Forms (`as::...`): how a member's value is read from a tape and written to an output. Most
// values are written as their type says and differ only in the range their reader accepts.

namespace as {

// The reader is part of the type, so each form is a distinct empty type that can be passed on by
// type alone, with no pointer stored.
template <auto Read>
struct Checked {
    static auto read(Value value, const Path& path) { return Read(value, path); }
    template <class Out, class T>
    static void write(Out& out, const T& value) {
        // Qualified because the member function named write hides the free overloads. A qualified
        // name finds only what is declared above this point, so a new overload for a value type
        // must be declared before this namespace.
        orvex::write(out, value);
    }
};

inline constexpr Checked<readString> text{};
inline constexpr Checked<readBool> flag{};
inline constexpr Checked<readInt64> integer{};
inline constexpr Checked<readUInt64> unsignedInteger{};
inline constexpr Checked<readInt32> integer32{};
inline constexpr Checked<readEntityID> identifier{};
inline constexpr Checked<readKeyCode> keyCode{};
inline constexpr Checked<readPort> port{};
inline constexpr Checked<readDouble> number{};
inline constexpr Checked<readFloat> number32{};
inline constexpr Checked<readParameters> parameters{};
inline constexpr Checked<readPreferences> preferences{};

// Image bytes, as base64 text.
struct Base64Bytes {
    static std::vector<uint8_t> read(Value value, const Path& path) {
        return readBase64(value, path);
    }
    template <class Out>
    static void write(Out& out, const std::vector<uint8_t>& bytes) {
        // Goes out as one string; the generic overload for vectors would have written an array
        // with one number per byte.
        out.string(encodeBase64(bytes));
    }
};
inline constexpr Base64Bytes base64{};

// An enumeration, as its raw integer.
template <class Enum>
struct RawEnum {
    static Enum read(Value value, const Path& path) { return readRawEnum<Enum>(value, path); }
    template <class Out>
    static void write(Out& out, Enum value) {
        // Qualified, since inside this namespace the plain name means the variable template
        // declared just below.
        out.integer(orvex::rawEnum(value));
    }
};
template <class Enum>
inline constexpr RawEnum<Enum> rawEnum{};

struct ChannelTypeWord {
    static ChannelType read(Value value, const Path& path) {
        // An unknown word is refused, because a channel type has no spare value to hold it, unlike
        // the enumerations kept as raw integers.
        auto type = channelTypeFromRawWord(readString(value, path));
        if (!type) {
            fail(path, "unknown channel type");
        }
        return *type;
    }
    template <class Out>
    static void write(Out& out, ChannelType type) {
        out.string(rawWord(type));
    }
};
inline constexpr ChannelTypeWord channelType{};

struct UuidText {
    static Uuid read(Value value, const Path& path) {
        // Two different faults are possible: a value that is not text fails in readString, and
        // text that does not parse fails below.
        auto uuid = Uuid::parse(readString(value, path));
        if (!uuid) {
            fail(path, "expected a UUID");
        }
        return *uuid;
    }
    template <class Out>
    static void write(Out& out, const Uuid& uuid) {
        out.string(uuid.string());
    }
};
inline constexpr UuidText uuid{};

// A moment as seconds since 2001-01-01.
struct ReferenceDate {
    static WallTime read(Value value, const Path& path) {
        // The number may be an integer or have a fraction; 86400 is one day, hence 2001-01-02. A
        // number that the clock's type cannot hold gives nothing and fails below.
        auto time = checkedFromReferenceSeconds(readDouble(value, path));
        if (!time) {
            fail(path, "expected a date, found one out of range");
        }
        return *time;
    }
    template <class Out>
    static void write(Out& out, WallTime time) {
        out.number(referenceSeconds(time));
    }
};
inline constexpr ReferenceDate referenceDate{};

struct ISODate {
    // A date as text. It is not interchangeable with ReferenceDate: each form refuses what the
    // other writes.
    static WallTime read(Value value, const Path& path) {
        auto date = parseISO8601(readString(value, path));
        if (!date) {
            fail(path, "expected an ISO 8601 date-time");
        }
        return *date;
    }
    template <class Out>
    static void write(Out& out, WallTime time) {
        out.string(formatISO8601(time));
    }
};
inline constexpr ISODate isoDate{};

struct CategoryName {
    static SkillCategory read(Value value, const Path& path) {
        // No failure is raised here for an unfamiliar name; whatever categoryFromName returns is
        // used.
        return categoryFromName(readString(value, path));
    }
    template <class Out>
    static void write(Out& out, SkillCategory category) {
        out.string(categoryName(category));
    }
};
inline constexpr CategoryName category{};

// An object with a layout of its own.
template <Entity T>
struct Object {
    // Only declared here; the body needs readEntity and the layouts, which come further down.
    static T read(Value value, const Path& path);
    template <class Out>
    static void write(Out& out, const T& entity) {
        orvex::write(out, entity);
    }
};
// The Entity constraint is checked where this is named, so the Layout of a nested type has to
// stand above the Layout that mentions it.
template <Entity T>
inline constexpr Object<T> object{};

template <class Element>
struct ArrayOf {
    // Builds a new vector that replaces the field's default as a whole. An empty "channels" array
    // therefore gives no channels, while leaving the member out gives the default of one per
    // channel type.
    static auto read(Value value, const Path& path) {
        if (value.kind() != Kind::array) {
            wrongType(value, path, "an array");
        }
        // The element type follows from what the element's form returns, so it need not be spelled
        // out in the layouts.
        std::vector<decltype(Element::read(value, path))> items;
        forEachElement(value, [&](Value item, size_t index) {
            // Null elements are not skipped the way null members are; they reach the element's
            // reader, and each form used in an array here refuses them.
            items.push_back(Element::read(item, path.element(index)));
        });
        return items;
    }
    template <class Out, class T>
    static void write(Out& out, const std::vector<T>& items) {
        out.beginArray();
        for (const auto& item : items) {
            // Uses the element's own form, so an array of identifiers or objects is written
            // exactly as a single one would be.
            Element::write(out, item);
        }
        out.endArray();
    }
};
// The argument serves only to deduce the type, which lets a layout say as::arrayOf(as::text).
template <class Element>
constexpr ArrayOf<Element> arrayOf(Element) {
    return {};
}

}  // namespace as

// ---------------------------------------------------------------------------------------------
// Members

template <class T>
inline constexpr bool isOptional = false;
// Tells Member::write whether a field can be empty and so be left out.
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// One member of an entity: its key, the field that holds it and how its value is read and
// written (its form, one of `as`). A required member must be present and not null; an optional one,
// when absent or null, leaves the field at the model's default. A field that is a std::optional is
// written only when it holds a value; every other field is always written.
template <class Owner, class Field, class Form, bool Required>
struct Member {
    std::string_view key;
    // A pointer to member, so one constant description serves every instance of the owner.
    Field Owner::*field;

    void read(const ObjectReader& object, Owner& owner) const {
        if constexpr (Required) {
            // The form's read function is handed over uncalled; the ObjectReader finds the value
            // and supplies the path.
            owner.*field = object.required(key, Form::read);
        } else {
            // The field itself is passed by reference, so an absent member leaves its default in
            // place. For a std::optional field the assignment also makes it hold a value.
            object.optional(key, owner.*field, Form::read);
        }
    }

    template <class Out>
    void write(Out& out, const Owner& owner) const {
        const Field& value = owner.*field;
        if constexpr (isOptional<Field>) {
            // An empty optional leaves no key at all, not even a null. A field that is not
            // optional is written even at its default.
            if (value) {
                out.key(key);
                Form::write(out, *value);
            }
        } else {
            out.key(key);
            Form::write(out, value);
        }
    }
};

template <class Owner, class Field, class Form>
constexpr Member<Owner, Field, Form, false> member(std::string_view key, Field Owner::*field,
                                                   Form) {
    // Owner and Field are deduced from the pointer and Form from the third argument, which is
    // otherwise unused.
    return {key, field};
}

template <class Owner, class Field, class Form>
constexpr Member<Owner, Field, Form, true> required(std::string_view key, Field Owner::*field,
                                                    Form) {
    // Differs from member only in the type's last flag, which is tested at compile time.
    return {key, field};
}

// The version a document was written with: read only to check it is an integer, since readers
// accept any version and rely on the absent-member defaults for older files; written as this
// one.
template <class Owner>
struct FormatVersion {
    std::string_view key = "formatVersion";

    void read(const ObjectReader& object, Owner&) const {
        // std::ignore accepts any assignment, so the read happens only for its check: a
        // formatVersion of "1" in quotes fails, and a missing one passes.
        object.optional(key, std::ignore, readInt64);
    }
    template <class Out>
    void write(Out& out, const Owner&) const {
        out.key(key);
        orvex::write(out, kFormatVersion);
    }
};

// The "type" of a trigger, read before its members to choose them, and written among them.
template <class Payload>
struct TriggerTypeName {
    std::string_view key = "type";

    // Nothing to do: as::Trigger::read has already used this member to choose the payload type.
    void read(const ObjectReader&, Payload&) const {}
    template <class Out>
    void write(Out& out, const Payload&) const {
        out.key(key);
        // Casts a position in the variant to a TriggerKind, so the enumerators and the
        // alternatives of TriggerType must stay in the same order. as::Trigger::read relies on
        // this too.
        out.string(triggerKindName(static_cast<TriggerKind>(alternativeIndex())));
    }

  private:
    template <size_t Index = 0>
    static constexpr size_t alternativeIndex() {
        // Compares the alternatives one after another at compile time; for the third one Index
        // runs 0, 1, 2 and 2 is returned. A payload that is not in TriggerType runs past the last
        // alternative and does not compile.
        if constexpr (std::is_same_v<std::variant_alternative_t<Index, TriggerType>, Payload>) {
            return Index;
        } else {
            return alternativeIndex<Index + 1>();
        }
    }
};

// ---------------------------------------------------------------------------------------------
// The layouts: each entity's members, in the order they are read (which decides the fault that
// is reported first); they are written in ascending key order, the order of the sorted tree, so
// the text comes out byte for byte as the tree's pretty-printed dump would.

template <class Reference>
struct ReferenceLayout {
    // Shared by launcher and context references, whose members have the same keys. The
    // specialisations below inherit this tuple, each with pointers into its own type.
    static constexpr auto members = std::tuple{
        required("id", &Reference::id, as::identifier),
        member("isEnabled", &Reference::isEnabled, as::flag),
    };
};
template <>
struct Layout<LauncherReference> : ReferenceLayout<LauncherReference> {};
template <>
struct Layout<ContextReference> : ReferenceLayout<ContextReference> {};

template <>
struct Layout<StepRepeat> {
    static constexpr auto members = std::tuple{
        member("count", &StepRepeat::count, as::integer),
        member("delay", &StepRepeat::delay, as::number32),
    };
};

template <>
struct Layout<StepCompletion> {
    static constexpr auto members = std::tuple{
        member("onSuccess", &StepCompletion::onSuccess, as::rawEnum<StepPolicy>),
        member("onFailure", &StepCompletion::onFailure, as::rawEnum<StepPolicy>),
        member("delay", &StepCompletion::delay, as::number32),
    };
};

template <>
struct Layout<ActionReference> {
    // The id comes first, so when several members are faulty the id is the one reported.
    static constexpr auto members = std::tuple{
        required("id", &ActionReference::id, as::identifier),
        member("isEnabled", &ActionReference::isEnabled, as::flag),
        member("repeat", &ActionReference::repeat, as::object<StepRepeat>),
        member("completion", &ActionReference::completion, as::object<StepCompletion>),
    };
};

template <>
struct Layout<ShortcutCreatorNote> {
    static constexpr auto members = std::tuple{
        member("text", &ShortcutCreatorNote::text, as::text),
        member("author", &ShortcutCreatorNote::author, as::text),
        member("source", &ShortcutCreatorNote::source, as::text),
    };
};

template <>
struct Layout<Shortcut> {
    static constexpr auto members = std::tuple{
        required("id", &Shortcut::id, as::identifier),
        member("name", &Shortcut::name, as::text),
        member("isActive", &Shortcut::isActive, as::flag),
        member("iconData", &Shortcut::iconData, as::base64),
        member("actions", &Shortcut::actions, as::arrayOf(as::object<ActionReference>)),
        member("launchers", &Shortcut::launchers, as::arrayOf(as::object<LauncherReference>)),
        member("contexts", &Shortcut::contexts, as::arrayOf(as::object<ContextReference>)),
        member("editorRect", &Shortcut::editorRect, as::text),
        member("repeatCount", &Shortcut::repeatCount, as::integer),
        member("repeatPause", &Shortcut::repeatPause, as::number32),
        member("creatorNote", &Shortcut::creatorNote, as::object<ShortcutCreatorNote>),
    };
};

template <>
struct Layout<Action> {
    // The object {"id": 4} is a complete action with empty name, plug-in class and parameters.
    // Written back it has all five members, in the order editorRect, id, name, params,
    // pluginClass.
    static constexpr auto members = std::tuple{
        required("id", &Action::id, as::identifier),
        member("name", &Action::name, as::text),
        member("pluginClass", &Action::pluginClass, as::text),
        member("params", &Action::params, as::parameters),
        member("editorRect", &Action::editorRect, as::text),
    };
};

template <>
struct Layout<HotkeyStroke> {
    static constexpr auto members = std::tuple{
        required("keycode", &HotkeyStroke::keycode, as::keyCode),
        member("modifiers", &HotkeyStroke::modifiers, as::unsignedInteger),
    };
};

template <>
struct Layout<HotkeyTrigger> {
    // Only the first key code is required; a trigger without it is refused instead of standing for
    // some default key.
    static constexpr auto members = std::tuple{
        TriggerTypeName<HotkeyTrigger>{},
        required("keycode", &HotkeyTrigger::keycode, as::keyCode),
        member("modifiers", &HotkeyTrigger::modifiers, as::unsignedInteger),
        member("secondKeycode", &HotkeyTrigger::secondKeycode, as::keyCode),
        member("secondModifiers", &HotkeyTrigger::secondModifiers, as::unsignedInteger),
        member("sequenceStrokes", &HotkeyTrigger::sequenceStrokes,
               as::arrayOf(as::object<HotkeyStroke>)),
        member("sequenceTimeout", &HotkeyTrigger::sequenceTimeout, as::number),
        member("holdDuration", &HotkeyTrigger::holdDuration, as::number32),
        member("releaseOnly", &HotkeyTrigger::releaseOnly, as::flag),
        member("repeatEnabled", &HotkeyTrigger::repeatEnabled, as::flag),
        member("repeatDelay", &HotkeyTrigger::repeatDelay, as::number32),
    };
};

template <>
struct Layout<DateTrigger> {
    // "type" and "kind" are separate members: the first selects this payload, the second says
    // daily, weekly or monthly. An absent "days" and an empty array remain different values
    // through a load and a save.
    static constexpr auto members = std::tuple{
        TriggerTypeName<DateTrigger>{},
        member("kind", &DateTrigger::kind, as::rawEnum<DateTriggerKind>),
        member("time", &DateTrigger::time, as::text),
        member("days", &DateTrigger::days, as::arrayOf(as::integer)),
        member("overduePolicy", &DateTrigger::overduePolicy, as::rawEnum<DateOverduePolicy>),
        member("repeatMode", &DateTrigger::repeatMode, as::rawEnum<DateRepeatMode>),
        member("repeatCount", &DateTrigger::repeatCount, as::integer),
        member("repeatInterval", &DateTrigger::repeatInterval, as::text),
    };
};

template <>
struct Layout<ApplicationTrigger> {
    static constexpr auto members = std::tuple{
        TriggerTypeName<ApplicationTrigger>{},
        member("event", &ApplicationTrigger::event, as::rawEnum<ApplicationEvent>),
        member("applicationPath", &ApplicationTrigger::applicationPath, as::text),
    };
};

template <>
struct Layout<SystemTrigger> {
    static constexpr auto members = std::tuple{
        TriggerTypeName<SystemTrigger>{},
        member("event", &SystemTrigger::event, as::rawEnum<SystemEventKind>),
    };
};

template <>
struct Layout<ContextTrigger> {
    static constexpr auto members = std::tuple{
        TriggerTypeName<ContextTrigger>{},
        member("kind", &ContextTrigger::kind, as::rawEnum<ContextTriggerKind>),
    };
};

template <>
struct Layout<UsbTrigger> {
    // Here event is a plain 32-bit integer and not an enumeration, so its form is integer32.
    static constexpr auto members = std::tuple{
        TriggerTypeName<UsbTrigger>{},
        member("event", &UsbTrigger::event, as::integer32),
        member("vendorID", &UsbTrigger::vendorID, as::integer),
        member("productID", &UsbTrigger::productID, as::integer),
        member("productName", &UsbTrigger::productName, as::text),
        member("cookie", &UsbTrigger::cookie, as::integer),
        member("modifiers", &UsbTrigger::modifiers, as::unsignedInteger),
        member("params", &UsbTrigger::params, as::parameters),
    };
};

template <>
struct Layout<CalendarTrigger> {
    static constexpr auto members = std::tuple{
        TriggerTypeName<CalendarTrigger>{},
        member("kind", &CalendarTrigger::kind, as::integer32),
    };
};

template <>
struct Layout<NetworkTrigger> {
    static constexpr auto members = std::tuple{
        TriggerTypeName<NetworkTrigger>{},
        member("event", &NetworkTrigger::event, as::rawEnum<NetworkEventKind>),
    };
};

namespace as {

// A trigger: an object whose "type" names the alternative of TriggerType its members belong to.
struct Trigger {
    // The body follows readTriggerPayload, which it calls and which needs the layouts of all
    // payloads.
    static TriggerType read(Value value, const Path& path);
    template <class Out>
    static void write(Out& out, const TriggerType& trigger) {
        // The payload's own Layout holds the TriggerTypeName, so the "type" member is written
        // along with the others and needs no step here.
        std::visit([&out](const auto& payload) { orvex::write(out, payload); }, trigger);
    }
};
inline constexpr Trigger trigger{};

}  // namespace as

template <>
struct Layout<Launcher> {
    // The trigger is required: a launcher without one is refused and not given a default trigger.
    static constexpr auto members = std::tuple{
        required("id", &Launcher::id, as::identifier),
        member("name", &Launcher::name, as::text),
        required("trigger", &Launcher::trigger, as::trigger),
        member("editorRect", &Launcher::editorRect, as::text),
    };
};

template <>
struct Layout<ContextRule> {
    // No member is required, so {} decodes to an enabled rule of the general kind without
    // parameters.
    static constexpr auto members = std::tuple{
        member("kind", &ContextRule::kind, as::rawEnum<ContextRuleKind>),
        member("isEnabled", &ContextRule::isEnabled, as::flag),
        member("keySpecific", &ContextRule::keySpecific, as::flag),
        member("params", &ContextRule::params, as::parameters),
    };
};

template <>
struct Layout<Context> {
    static constexpr auto members = std::tuple{
        required("id", &Context::id, as::identifier),
        member("name", &Context::name, as::text),
        member("condition", &Context::condition, as::rawEnum<ContextCondition>),
        member("applicationPath", &Context::applicationPath, as::text),
        member("rules", &Context::rules, as::arrayOf(as::object<ContextRule>)),
        member("editorRect", &Context::editorRect, as::text),
    };
};

template <>
struct Layout<MenuItem> {
    // targetID is checked for range only; whether an entity with that identifier exists is not
    // looked up while decoding.
    static constexpr auto members = std::tuple{
        member("kind", &MenuItem::kind, as::rawEnum<MenuItemKind>),
        member("isShown", &MenuItem::isShown, as::flag),
        member("targetID", &MenuItem::targetID, as::identifier),
        member("separatorLabel", &MenuItem::separatorLabel, as::text),
        member("params", &MenuItem::params, as::parameters),
    };
};

template <>
struct Layout<OXMenu> {
    static constexpr auto members = std::tuple{
        required("id", &OXMenu::id, as::identifier),
        member("name", &OXMenu::name, as::text),
        member("showsName", &OXMenu::showsName, as::flag),
        member("imageIsTemplate", &OXMenu::imageIsTemplate, as::flag),
        member("iconData", &OXMenu::iconData, as::base64),
        member("items", &OXMenu::items, as::arrayOf(as::object<MenuItem>)),
        member("contexts", &OXMenu::contexts, as::arrayOf(as::object<ContextReference>)),
        member("launchers", &OXMenu::launchers, as::arrayOf(as::object<LauncherReference>)),
        member("editorRect", &OXMenu::editorRect, as::text),
        member("isMainMenu", &OXMenu::isMainMenu, as::flag),
    };
};

template <>
struct Layout<PaletteItem> {
    static constexpr auto members = std::tuple{
        member("kind", &PaletteItem::kind, as::rawEnum<PaletteItemKind>),
        member("isShown", &PaletteItem::isShown, as::flag),
        member("targetID", &PaletteItem::targetID, as::identifier),
        member("params", &PaletteItem::params, as::parameters),
    };
};

template <>
struct Layout<Palette> {
    static constexpr auto members = std::tuple{
        required("id", &Palette::id, as::identifier),
        member("name", &Palette::name, as::text),
        member("showOnActivate", &Palette::showOnActivate, as::flag),
        member("locationOrigin", &Palette::locationOrigin, as::rawEnum<PaletteOrigin>),
        member("location", &Palette::location, as::text),
        member("itemsInWidth", &Palette::itemsInWidth, as::integer),
        member("itemsImageSize", &Palette::itemsImageSize, as::integer),
        member("itemsFontSize", &Palette::itemsFontSize, as::integer),
        member("items", &Palette::items, as::arrayOf(as::object<PaletteItem>)),
        member("contexts", &Palette::contexts, as::arrayOf(as::object<ContextReference>)),
        member("launchers", &Palette::launchers, as::arrayOf(as::object<LauncherReference>)),
        member("titleOutside", &Palette::titleOutside, as::flag),
        member("outsideTransparency", &Palette::outsideTransparency, as::number),
        member("editorRect", &Palette::editorRect, as::text),
    };
};

template <>
struct Layout<NextIdentifiers> {
    // A missing counter stays at 1. That is enough for new entities, because DataStore::takeNextID
    // steps over identifiers already in use.
    static constexpr auto members = std::tuple{
        member("actions", &NextIdentifiers::actions, as::identifier),
        member("shortcuts", &NextIdentifiers::shortcuts, as::identifier),
        member("launchers", &NextIdentifiers::launchers, as::identifier),
        member("contexts", &NextIdentifiers::contexts, as::identifier),
        member("menus", &NextIdentifiers::menus, as::identifier),
        member("palettes", &NextIdentifiers::palettes, as::identifier),
    };
};

template <>
struct Layout<DataStore> {
    // When text is decoded, the six collections normally bypass these members, because
    // DataStoreStream takes their arrays first. They still serve writing, trees and collections
    // whose value is not an array. Their keys must match kCollections in DataStoreStream.
    static constexpr auto members = std::tuple{
        FormatVersion<DataStore>{},
        member("actions", &DataStore::actions, as::arrayOf(as::object<Action>)),
        member("shortcuts", &DataStore::shortcuts, as::arrayOf(as::object<Shortcut>)),
        member("launchers", &DataStore::launchers, as::arrayOf(as::object<Launcher>)),
        member("contexts", &DataStore::contexts, as::arrayOf(as::object<Context>)),
        member("menus", &DataStore::menus, as::arrayOf(as::object<OXMenu>)),
        member("palettes", &DataStore::palettes, as::arrayOf(as::object<Palette>)),
        member("nextIDs", &DataStore::nextIDs, as::object<NextIdentifiers>),
        member("preferences", &DataStore::preferences, as::preferences),
    };
};

template <>
struct Layout<ChannelConfig> {
    // The type is required since the model's default would silently turn an unnamed entry into a
    // channel of the first type.
    static constexpr auto members = std::tuple{
        required("type", &ChannelConfig::type, as::channelType),
        member("isEnabled", &ChannelConfig::isEnabled, as::flag),
        member("allowedSenders", &ChannelConfig::allowedSenders, as::arrayOf(as::text)),
        member("commandPrefix", &ChannelConfig::commandPrefix, as::text),
        member("outgoingWebhookURL", &ChannelConfig::outgoingWebhookURL, as::text),
        member("apiToken", &ChannelConfig::apiToken, as::text),
    };
};

template <>
struct Layout<ChannelStore> {
    // Members left out keep the model's defaults: channels disabled, the loopback limit on and the
    // public Telegram address.
    static constexpr auto members = std::tuple{
        member("channels", &ChannelStore::channels, as::arrayOf(as::object<ChannelConfig>)),
        member("webhookPort", &ChannelStore::webhookPort, as::port),
        member("isGloballyEnabled", &ChannelStore::isGloballyEnabled, as::flag),
        member("webhookAuthToken", &ChannelStore::webhookAuthToken, as::text),
        member("webhookLoopbackOnly", &ChannelStore::webhookLoopbackOnly, as::flag),
        member("telegramAPIBaseURL", &ChannelStore::telegramAPIBaseURL, as::text),
    };
};

template <>
struct Layout<ChannelMessage> {
    // An absent id keeps the random one made by the field's initialiser, so decoding such a text
    // twice gives two unequal messages.
    static constexpr auto members = std::tuple{
        member("id", &ChannelMessage::id, as::uuid),
        required("channelType", &ChannelMessage::channelType, as::channelType),
        member("sender", &ChannelMessage::sender, as::text),
        member("senderDisplayName", &ChannelMessage::senderDisplayName, as::text),
        member("text", &ChannelMessage::text, as::text),
        member("receivedAt", &ChannelMessage::receivedAt, as::referenceDate),
        member("isWebhook", &ChannelMessage::isWebhook, as::flag),
    };
};

template <>
struct Layout<Skill> {
    // installDate is ISO 8601 text, unlike receivedAt of a channel message, which is a number of
    // seconds. The entities are held in full, with the same layouts as in the main document.
    static constexpr auto members = std::tuple{
        required("id", &Skill::id, as::text),
        member("name", &Skill::name, as::text),
        member("description", &Skill::description, as::text),
        member("version", &Skill::version, as::text),
        member("author", &Skill::author, as::text),
        member("authorURL", &Skill::authorURL, as::text),
        member("category", &Skill::category, as::category),
        member("tags", &Skill::tags, as::arrayOf(as::text)),
        member("iconName", &Skill::iconName, as::text),
        member("minOrvexVersion", &Skill::minOrvexVersion, as::text),
        member("shortcuts", &Skill::shortcuts, as::arrayOf(as::object<Shortcut>)),
        member("actions", &Skill::actions, as::arrayOf(as::object<Action>)),
        member("launchers", &Skill::launchers, as::arrayOf(as::object<Launcher>)),
        member("contexts", &Skill::contexts, as::arrayOf(as::object<Context>)),
        member("installDate", &Skill::installDate, as::isoDate),
        member("sourceURL", &Skill::sourceURL, as::text),
        member("readme", &Skill::readme, as::text),
    };
};

template <>
struct Layout<SkillManifest> {
    static constexpr auto members = std::tuple{
        required("id", &SkillManifest::id, as::text),
        member("name", &SkillManifest::name, as::text),
        member("description", &SkillManifest::description, as::text),
        member("version", &SkillManifest::version, as::text),
        member("author", &SkillManifest::author, as::text),
        member("category", &SkillManifest::category, as::category),
        member("tags", &SkillManifest::tags, as::arrayOf(as::text)),
        member("downloadURL", &SkillManifest::downloadURL, as::text),
        member("iconName", &SkillManifest::iconName, as::text),
        member("stars", &SkillManifest::stars, as::integer),
        member("downloads", &SkillManifest::downloads, as::integer),
        member("sha256", &SkillManifest::sha256, as::text),
    };
};

template <>
struct Layout<InstalledSkillRecord> {
    // The keys differ from the field names: "shortcuts" fills shortcutIDs. The arrays hold bare
    // identifiers, where a Skill has whole objects under the same keys.
    static constexpr auto members = std::tuple{
        required("skillID", &InstalledSkillRecord::skillID, as::text),
        member("shortcuts", &InstalledSkillRecord::shortcutIDs, as::arrayOf(as::identifier)),
        member("actions", &InstalledSkillRecord::actionIDs, as::arrayOf(as::identifier)),
        member("launchers", &InstalledSkillRecord::launcherIDs, as::arrayOf(as::identifier)),
        member("contexts", &InstalledSkillRecord::contextIDs, as::arrayOf(as::identifier)),
    };
};

// ---------------------------------------------------------------------------------------------
// Reading and writing by layout

template <Entity T>
void readMembers(const ObjectReader& object, T& entity) {
    // The comma fold runs from left to right, so members are read in layout order and the first
    // fault thrown ends the rest.
    std::apply([&](const auto&... members) { (members.read(object, entity), ...); },
               Layout<T>::members);
}

template <Entity T>
T readEntity(Value value, const Path& path) {
    ObjectReader object(value, path);
    // Starts from the model's defaults, which is what gives absent members their values. If a
    // member throws, the half-filled entity is discarded.
    T entity;
    readMembers(object, entity);
    return entity;
}

template <Entity T>
T as::Object<T>::read(Value value, const Path& path) {
    return readEntity<T>(value, path);
}

// Builds the alternative at `index` of TriggerType and reads its members.
template <size_t Index = 0>
TriggerType readTriggerPayload(size_t index, const ObjectReader& object) {
    // Turns a position known only at run time into a type. For index 2 the instantiations for 0
    // and 1 pass it on, and the one for 2 builds its payload.
    if constexpr (Index < std::variant_size_v<TriggerType>) {
        if (index == Index) {
            std::variant_alternative_t<Index, TriggerType> payload;
            readMembers(object, payload);
            return payload;
        }
        return readTriggerPayload<Index + 1>(index, object);
    } else {
        // Ends the recursion so that the last instantiation compiles. as::Trigger::read passes
        // only positions inside the variant and does not get here.
        return HotkeyTrigger{};
    }
}

TriggerType as::Trigger::read(Value value, const Path& path) {
    ObjectReader object(value, path);
    // "type" is looked up before anything else, wherever it stands in the object, because it
    // decides which members are read.
    std::string type = object.required("type", readString);
    for (size_t index = 0; index < std::variant_size_v<TriggerType>; ++index) {
        // Exact comparison with the name of each kind, using the same pairing of kind and position
        // as TriggerTypeName.
        if (triggerKindName(static_cast<TriggerKind>(index)) == type) {
            return readTriggerPayload(index, object);
        }
    }
    fail(path.member("type"), "unknown trigger type");
}

// The positions of T's members in ascending key order.
template <Entity T>
constexpr auto keyOrder() {
    // A member's place in the tuple decides only when it is read; its place in the output comes
    // from this array of keys.
    constexpr auto keys = std::apply(
        [](const auto&... members) {
            return std::array<std::string_view, sizeof...(members)>{members.key...};
        },
        Layout<T>::members);
    std::array<size_t, keys.size()> order{};
    for (size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    // Sorts positions, not keys. For Action, listed as id, name, pluginClass, params, editorRect,
    // the result is 4, 0, 1, 3, 2.
    std::sort(order.begin(), order.end(),
              [&keys](size_t left, size_t right) { return keys[left] < keys[right]; });
    return order;
}

template <class Out, Entity T, size_t... Index>
void writeMembers(Out& out, const T& entity, std::index_sequence<Index...>) {
    // Computed at compile time, as it must be: the fold below uses each position as a template
    // argument of std::get.
    static constexpr auto order = keyOrder<T>();
    (std::get<order[Index]>(Layout<T>::members).write(out, entity), ...);
}

template <class Out, Entity T>
void write(Out& out, const T& entity) {
    out.beginObject();
    writeMembers(out, entity,
                 std::make_index_sequence<std::tuple_size_v<decltype(Layout<T>::members)>>());
    // Members left out as empty optionals wrote nothing at all, so an entity whose optionals are
    // empty still closes as a valid object.
    out.endObject();
}

// ---------------------------------------------------------------------------------------------
// Text

// The text is measured first and then written into a string of exactly its size: a document of
// many megabytes would otherwise pass through ever larger copies of itself.
template <class T>
std::string writeText(const T& value) {
    JsonTextLength length;
    // The first pass makes the same calls as the second but only adds up lengths. Both passes see
    // the same unchanged value, so the reserved size fits.
    JsonTextWriter<JsonTextLength> measure(length);
    write(measure, value);
    std::string text;
    // One allocation for the final text; if the two passes ever disagreed, the string would still
    // grow as usual.
    text.reserve(length.size());
    JsonTextWriter<std::string> writer(text);
    write(writer, value);
    return text;
}

std::string lineAndColumn(std::string_view text, size_t byte) {
    // nlohmann counts the byte it stopped at from 1.
    size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// ---------------------------------------------------------------------------------------------
// Reading text and trees

// Takes the parser's events and keeps none; it only learns where the text stops being JSON.
struct FaultLocator {
    size_t byte = 0;

    // Returning true keeps the parser going; this and the events below accept everything, so that
    // only a fault in the text ends the run.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // The parser reports the position here, and false tells it to stop instead of throwing.
    bool parse_error(std::size_t at, const std::string&, const json::exception&) {
        byte = at;
        return false;
    }
};

// Runs the parser over `text` into `handler`, with the whitespace between tokens compacted.
// Text that is not JSON throws, naming the line and column of the fault in the original text.
template <class Handler>
void parseInto(std::string_view text, Handler& handler) {
    const char* end = text.data() + text.size();
    // sax_parse also returns false when the handler refuses an event, so a handler that stops
    // early would have its text reported as not being JSON.
    if (json::sax_parse(JsonCompactingIterator(text.data(), end), JsonCompactingIterator(end, end),
                        &handler)) {
        return;
    }
    // The compacting iterator drops whitespace, so its positions do not fit the original text. The
    // second parse over the untouched text finds the real one, and it costs time only on failure.
    FaultLocator locator;
    json::sax_parse(text.begin(), text.end(), &locator);
    throw DocumentDecodingError("", "not valid JSON at " + lineAndColumn(text, locator.byte));
}

// Puts a parsed tree on a tape, walking it with a stack of its own so that no depth of nesting
// can exhaust the call stack.
void appendTree(JsonTape& tape, const json& root) {
    // A container whose beginning is already on the tape, and the child to be put there next.
    struct Open {
        const json* container;
        json::const_iterator next;
    };
    std::vector<Open> open;
    // Writes a scalar in full, but only the beginning of a container; the children come from the
    // loop below.
    auto put = [&](const json& value) {
        switch (value.type()) {
            case json::value_t::null:
                tape.null();
                return;
            case json::value_t::boolean:
                tape.boolean(value.get<bool>());
                return;
            case json::value_t::number_integer:
                // A tree may hold small positive integers as signed or as unsigned, depending on
                // how it was built. Both kinds go onto the tape as they are, and readInteger
                // accepts either.
                tape.integer(value.get<int64_t>());
                return;
            case json::value_t::number_unsigned:
                tape.unsignedInteger(value.get<uint64_t>());
                return;
            case json::value_t::number_float:
                tape.number(value.get<double>());
                return;
            case json::value_t::string:
                tape.string(value.get_ref<const std::string&>());
                return;
            case json::value_t::object:
                tape.beginObject();
                open.push_back(Open{&value, value.cbegin()});
                return;
            case json::value_t::array:
                tape.beginArray();
                open.push_back(Open{&value, value.cbegin()});
                return;
            default:
                // The path is empty because the position in the tree is not tracked during this
                // walk.
                throw DocumentDecodingError("", "expected JSON values only, found binary data");
        }
    };
    // When the root is a scalar nothing is opened, and the loop does not run.
    put(root);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.container->cend()) {
            // Closes the container once its children are through, so beginnings and ends pair up
            // in nesting order.
            tape.end();
            open.pop_back();
            continue;
        }
        // Takes a copy and advances before put is called: put may push onto the vector, which can
        // move its elements and leave top dangling. Nothing may use top after that call.
        const auto item = top.next++;
        if (top.container->is_object()) {
            tape.key(item.key());
        }
        put(*item);
    }
}

// Reads a whole document while the parser walks its text. Each element of the six collections
// goes onto a small tape, is decoded and is dropped before the next one starts; the rest of the
// document (counters, preferences, anything unknown) goes onto a tape of its own and is read
// last. Neither a tree nor a tape of the whole text ever exists. After the first element that
// cannot be decoded the parser still runs to the end, so that text that is not JSON is reported
// as such first, as it would be by a reader that parses everything before decoding.
class DataStoreStream {
  public:
    using string_t = json::string_t;

    // The text is viewed and not copied, so it must stay alive until read has returned.
    explicit DataStoreStream(std::string_view text) : text_(text) {}

    DataStore read() {
        // Drives all the event functions below. It throws by itself for text that is not JSON,
        // which is why a decoding fault stored meanwhile is looked at only afterwards.
        parseInto(text_, *this);
        // A fault in a collection's element is therefore reported ahead of one in the counters or
        // preferences, which have not been read yet.
        if (error_) {
            std::rethrow_exception(error_);
        }
        // A streamed collection left no key on this tape, so its field is still empty here. If the
        // document is not an object, this is the call that fails.
        DataStore store = readEntity<DataStore>(Value{&rest_, 0}, Path(""));
        // Starts at 1 because position 0 stands for no collection.
        for (size_t index = 1; index < kCollections.size(); ++index) {
            // A collection that did not stream keeps what the line above read for it.
            if (streamed_[index]) {
                moveCollection(static_cast<Collection>(index), store);
            }
        }
        return store;
    }

    // The parser's events.
    bool null() {
        return scalar([](JsonTape& tape) { tape.null(); });
    }
    bool boolean(bool value) {
        return scalar([value](JsonTape& tape) { tape.boolean(value); });
    }
    bool number_integer(json::number_integer_t value) {
        return scalar([value](JsonTape& tape) { tape.integer(value); });
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return scalar([value](JsonTape& tape) { tape.unsignedInteger(value); });
    }
    bool number_float(json::number_float_t value, const string_t&) {
        return scalar([value](JsonTape& tape) { tape.number(value); });
    }
    bool string(string_t& value) {
        return scalar([&value](JsonTape& tape) { tape.string(value); });
    }
    bool binary(json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& name) {
        // While an array streams, its keys belong to the current element, even when one of them is
        // called "actions".
        if (streaming_ != Collection::none) {
            // After a fault nothing more is recorded, but the events still have to be followed to
            // keep the depth right.
            if (!error_) {
                element_.key(name);
            }
            return true;
        }
        // A collection's key is held back until its value shows whether the member streams.
        pending_ = depth_ == 1 ? collectionNamed(name) : Collection::none;
        // Any other key goes to the rest at once, as does a collection's name found deeper in the
        // document, for example inside the preferences.
        if (pending_ == Collection::none) {
            rest_.key(name);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

  private:
    // The order must match kCollections and the size of streamed_, because values are cast to
    // positions and back.
    enum class Collection { none, actions, shortcuts, launchers, contexts, menus, palettes };
    static constexpr std::array<std::string_view, 7> kCollections = {
        "", "actions", "shortcuts", "launchers", "contexts", "menus", "palettes"};

    static Collection collectionNamed(std::string_view name) {
        for (size_t index = 1; index < kCollections.size(); ++index) {
            if (kCollections[index] == name) {
                return static_cast<Collection>(index);
            }
        }
        return Collection::none;
    }

    // Common path of all scalar events; put is given whichever tape is current.
    template <class Put>
    bool scalar(Put put) {
        if (streaming_ != Collection::none) {
            if (!error_) {
                put(element_);
            }
            // Depth 2 is directly inside the streamed array, so the scalar is a whole element.
            // With "actions": [7] it is decoded at once and gives "actions[0]: expected an object,
            // found an integer".
            if (depth_ == 2) {
                finishElement();
            }
            return true;
        }
        // The key that was held back must be on the tape before its value, as in "menus": null.
        keepPendingKey();
        put(rest_);
        return true;
    }

    bool open(bool isArray) {
        if (streaming_ != Collection::none) {
            if (!error_) {
                isArray ? element_.beginArray() : element_.beginObject();
            }
        } else if (pending_ != Collection::none && isArray) {
            // Neither the key nor the beginning of the array is recorded; the tape of elements
            // starts afresh with each element. The exchange clears the pending key so that it is
            // not written later.
            startStreaming(std::exchange(pending_, Collection::none));
        } else {
            keepPendingKey();
            isArray ? rest_.beginArray() : rest_.beginObject();
        }
        // Raised after the choice above. The document's object brings the depth to 1, a streamed
        // array to 2 and an element's object to 3.
        ++depth_;
        return true;
    }

    bool close() {
        // Lowered first, so the tests below see the depth outside the container that just closed.
        --depth_;
        if (streaming_ == Collection::none) {
            rest_.end();
        } else if (depth_ == 1) {
            // Back at depth 1 the streamed array itself has ended. Its beginning was not recorded,
            // so there is nothing to end on either tape.
            streaming_ = Collection::none;
        } else {
            if (!error_) {
                element_.end();
            }
            // The element's outermost container has closed and its tape is complete; inner
            // containers close at greater depths and do not get here.
            if (depth_ == 2) {
                finishElement();
            }
        }
        return true;
    }

    // A collection's member whose value is not an array stays with the rest of the document,
    // whose reader reports it.
    void keepPendingKey() {
        if (pending_ != Collection::none) {
            // Writes the key and clears it in one step, so a second call does nothing.
            rest_.key(kCollections[static_cast<size_t>(std::exchange(pending_, Collection::none))]);
        }
    }

    void startStreaming(Collection collection) {
        streaming_ = collection;
        // Set even when the array turns out to be empty, so that read moves an empty collection
        // into the store.
        streamed_[static_cast<size_t>(collection)] = true;
        // Paths count from the start of each array, so a repeated collection begins at 0 again.
        elementIndex_ = 0;
        // Of a repeated key the last counts, as in a parsed tree: what an earlier one collected
        // is swapped out and dropped.
        DataStore dropped;
        moveCollection(collection, dropped);
    }

    void finishElement() {
        if (!error_) {
            // Only decoding faults are held back until the text is finished; other exceptions,
            // such as running out of memory, pass through the parser at once.
            try {
                decodeElement();
            } catch (const DocumentDecodingError&) {
                // Because error_ blocks every later attempt, the first faulty element is the one
                // reported.
                error_ = std::current_exception();
            }
        }
        // Runs with or without a fault. The next element must start at position 0 of an empty
        // tape, where decodeElement looks for it.
        element_.clear();
        ++elementIndex_;
    }

    void decodeElement() {
        // Each link is a named local because it points at the one before it. Chaining the calls in
        // one declaration would leave the path pointing at destroyed temporaries.
        const Path root("");
        const Path collection = root.member(kCollections[static_cast<size_t>(streaming_)]);
        const Path path = collection.element(elementIndex_);
        const Value value{&element_, 0};
        switch (streaming_) {
            case Collection::actions:
                // Added only after decoding has succeeded, so the collection holds complete
                // entities in document order.
                collected_.actions.push_back(readEntity<Action>(value, path));
                return;
            case Collection::shortcuts:
                collected_.shortcuts.push_back(readEntity<Shortcut>(value, path));
                return;
            case Collection::launchers:
                collected_.launchers.push_back(readEntity<Launcher>(value, path));
                return;
            case Collection::contexts:
                collected_.contexts.push_back(readEntity<Context>(value, path));
                return;
            case Collection::menus:
                collected_.menus.push_back(readEntity<OXMenu>(value, path));
                return;
            case Collection::palettes:
                collected_.palettes.push_back(readEntity<Palette>(value, path));
                return;
            case Collection::none:
                return;
        }
    }

    // Moves one collection from what was streamed into `store` (or, with an empty store, resets
    // what was streamed).
    void moveCollection(Collection collection, DataStore& store) {
        switch (collection) {
            case Collection::actions:
                // A swap takes constant time whatever the size, and the entities are not copied.
                std::swap(store.actions, collected_.actions);
                return;
            case Collection::shortcuts:
                std::swap(store.shortcuts, collected_.shortcuts);
                return;
            case Collection::launchers:
                std::swap(store.launchers, collected_.launchers);
                return;
            case Collection::contexts:
                std::swap(store.contexts, collected_.contexts);
                return;
            case Collection::menus:
                std::swap(store.menus, collected_.menus);
                return;
            case Collection::palettes:
                std::swap(store.palettes, collected_.palettes);
                return;
            case Collection::none:
                return;
        }
    }

    std::string_view text_;
    // Open objects and arrays at the parser's position; 1 inside the document's own object.
    size_t depth_ = 0;
    // The collection whose key was just read and whose value has not begun. It is set only between
    // those two events.
    Collection pending_ = Collection::none;
    // The collection whose array the parser is inside, or none; this decides which tape the events
    // go to.
    Collection streaming_ = Collection::none;
    // Used only for the path of a fault.
    size_t elementIndex_ = 0;
    // Indexed by Collection; position 0 is unused.
    std::array<bool, 7> streamed_{};
    // Holds one element at a time, so its size follows the largest element and not the document.
    JsonTape element_;
    // A complete document object without the streamed members, ready for readEntity.
    JsonTape rest_;
    // Only its six vectors are used; counters and preferences are read from rest_ into the store
    // that is returned.
    DataStore collected_;
    std::exception_ptr error_;
};

template <class T, class Read>
T decodeText(std::string_view text, Read read) {
    if constexpr (std::is_same_v<T, DataStore>) {
        // The read function passed in is not used here, since the stream calls readEntity itself.
        return DataStoreStream(text).read();
    } else {
        // The other types are read from one tape of the whole text. It lives until read returns,
        // and the result owns its strings.
        JsonTape tape;
        JsonTapeRecorder recorder(tape);
        parseInto(text, recorder);
        return read(Value{&tape, 0}, Path(""));
    }
}

template <class T, class Read>
T decodeTree(const json& value, const std::string& basePath, Read read) {
    JsonTape tape;
    appendTree(tape, value);
    // The prefix leads every path in a failure: with basePath "skill" a missing id is reported at
    // "skill.id". The Path only views basePath, which outlives the call.
    return read(Value{&tape, 0}, Path(basePath));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The public templates, instantiated for each supported type.

#define ORVEX_JSON_CODEC(Type, read)                                      \
    template <>                                                           \
    json toJson<Type>(const Type& value) {                                \
        JsonTreeWriter tree;                                              \
        write(tree, value);                                               \
        return tree.take();                                               \
    }                                                                     \
    template <>                                                           \
    Type fromJson<Type>(const json& value, const std::string& basePath) { \
        return decodeTree<Type>(value, basePath, read);                   \
    }                                                                     \
    template <>                                                           \
    std::string encodeJsonText<Type>(const Type& value) {                 \
        return writeText(value);                                          \
    }                                                                     \
    template <>                                                           \
    Type decodeJsonText<Type>(std::string_view text) {                    \
        return decodeText<Type>(text, read);                              \
    }

// Types with a Layout are read by readEntity. AnyCodable, Parameters and Preferences have none and
// name readers of their own. A new entity needs a Layout above and a line here.
ORVEX_JSON_CODEC(DataStore, readEntity<DataStore>)
ORVEX_JSON_CODEC(Action, readEntity<Action>)
ORVEX_JSON_CODEC(Shortcut, readEntity<Shortcut>)
ORVEX_JSON_CODEC(Launcher, readEntity<Launcher>)
ORVEX_JSON_CODEC(Context, readEntity<Context>)
ORVEX_JSON_CODEC(OXMenu, readEntity<OXMenu>)
ORVEX_JSON_CODEC(Palette, readEntity<Palette>)
ORVEX_JSON_CODEC(AnyCodable, readAny)
ORVEX_JSON_CODEC(Parameters, readParameters)
ORVEX_JSON_CODEC(Preferences, readPreferences)
ORVEX_JSON_CODEC(ChannelStore, readEntity<ChannelStore>)
ORVEX_JSON_CODEC(ChannelConfig, readEntity<ChannelConfig>)
ORVEX_JSON_CODEC(ChannelMessage, readEntity<ChannelMessage>)
ORVEX_JSON_CODEC(Skill, readEntity<Skill>)
ORVEX_JSON_CODEC(SkillManifest, readEntity<SkillManifest>)
ORVEX_JSON_CODEC(InstalledSkillRecord, readEntity<InstalledSkillRecord>)

#undef ORVEX_JSON_CODEC

}  // namespace orvex
