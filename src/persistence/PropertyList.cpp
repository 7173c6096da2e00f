#include "persistence/PropertyList.h"

#include <plist/plist.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/Base64.h"
#include "base/DateFormats.h"
#include "base/Utf8.h"
#include "persistence/BinaryPropertyList.h"

namespace orvex {
namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(void* pointer) const { std::free(pointer); }
};

// Converts libplist's tree; nothing when it nests deeper than the bound.
std::optional<PlistValue> convert(plist_t node, size_t depth) {
    if (depth > kMaxPropertyListDepth) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlistValue(value != 0);
        }
        case PLIST_UINT: {
            // The format keeps integers as 64 bits; negative values come back as their two's
            // complement.
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return PlistValue(static_cast<int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PlistValue(value);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            return PlistValue(sanitizedUtf8(text ? std::string_view(text, length) : ""));
        }
        case PLIST_DATA: {
            char* raw = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &raw, &length);
            std::unique_ptr<char, MallocFree> owned(raw);
            const auto* bytes = reinterpret_cast<const uint8_t*>(raw);
            return PlistValue(raw ? PlistValue::Data(bytes, bytes + length) : PlistValue::Data{});
        }
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            return PlistValue(PlistValue::Date{seconds + microseconds / 1e6});
        }
        case PLIST_ARRAY: {
            PlistValue::Array array;
            const uint32_t size = plist_array_get_size(node);
            array.reserve(size);
            for (uint32_t index = 0; index < size; ++index) {
                auto element = convert(plist_array_get_item(node, index), depth + 1);
                if (!element) {
                    return std::nullopt;
                }
                array.push_back(std::move(*element));
            }
            return PlistValue(std::move(array));
        }
        case PLIST_DICT: {
            PlistValue::Dictionary dictionary;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            std::unique_ptr<void, MallocFree> ownedIterator(iterator);
            while (true) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, &key, &value);
                std::unique_ptr<char, MallocFree> ownedKey(key);
                if (!key || !value) {
                    break;
                }
                auto converted = convert(value, depth + 1);
                if (!converted) {
                    return std::nullopt;
                }
                // The first of two equal keys wins, as in the earlier application's reader.
                dictionary.emplace(sanitizedUtf8(key), std::move(*converted));
            }
            return PlistValue(std::move(dictionary));
        }
        default:
            // Keyed-archive identifiers and anything newer carry nothing the readers use.
            return PlistValue();
    }
}

}  // namespace

AnyCodable PlistValue::toAnyCodable() const {
    return std::visit(
        [](const auto& value) -> AnyCodable {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return AnyCodable();
            } else if constexpr (std::is_same_v<T, Data>) {
                return AnyCodable(Base64::encode(
                    std::string_view(reinterpret_cast<const char*>(value.data()), value.size())));
            } else if constexpr (std::is_same_v<T, Date>) {
                // A date beyond what wall time can hold (or not a number) has no text.
                auto time = checkedFromReferenceSeconds(value.seconds);
                return time ? AnyCodable(formatISO8601(*time)) : AnyCodable();
            } else if constexpr (std::is_same_v<T, Array>) {
                AnyCodable::Array array;
                for (const PlistValue& element : value) {
                    array.push_back(element.toAnyCodable());
                }
                return AnyCodable(std::move(array));
            } else if constexpr (std::is_same_v<T, Dictionary>) {
                AnyCodable::Map map;
                for (const auto& [key, element] : value) {
                    map.emplace(key, element.toAnyCodable());
                }
                return AnyCodable(std::move(map));
            } else {
                return AnyCodable(value);
            }
        },
        value_);
}

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxPropertyListBytes) {
        return std::nullopt;
    }
    if (bytes.starts_with("bplist00")) {
        return parseBinaryPropertyList(bytes);
    }
    // XML text never holds a NUL byte, and the library stops the process on texts that do.
    if (bytes.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) {
        return std::nullopt;
    }
    PlistHandle owned(root);
    return convert(root, 0);
}

}  // namespace orvex
