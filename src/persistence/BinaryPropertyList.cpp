/*
 * Decodes a binary property list into a tree of PlistValue. read() takes the sizes and the
 * position of the offset table from the trailer at the end of the file, then object() follows
 * references down from the top object, finding each one through offsetOf(). Each object starts
 * with a marker byte whose high nibble gives the kind and whose low nibble gives a size or count.
 * The reader keeps running totals of values and bytes for the whole parse, and a fault at any
 * depth ends it with Malformed.
 */
#include "persistence/BinaryPropertyList.h"

#include <unicode/unistr.h>

#include <bit>
#include <cstring>

#include "base/Utf8.h"

namespace orvex {
namespace {

// Thrown inside the reader for any fault; the public function turns it into nothing.
struct Malformed {};

// Used for one parse: the totals are not reset, and the bytes are only viewed, so they must
// outlive the reader.
class BinaryReader {
  public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    PlistValue read() {
        constexpr size_t kHeader = 8;
        constexpr size_t kTrailer = 32;
        // The smallest input accepted here is 41 bytes: header, trailer and one byte between them.
        if (bytes_.size() < kHeader + kTrailer + 1 || bytes_.substr(0, kHeader) != "bplist00") {
            throw Malformed{};
        }
        const size_t trailer = bytes_.size() - kTrailer;
        offsetSize_ = byteAt(trailer + 6);
        referenceSize_ = byteAt(trailer + 7);
        const uint64_t objects = unsignedAt(trailer + 8, 8);
        const uint64_t top = unsignedAt(trailer + 16, 8);
        const uint64_t table = unsignedAt(trailer + 24, 8);
        // Each later offset calculation relies on these limits. The table must fit before the
        // trailer: with the table at 20, the trailer at 30 and two-byte offsets, at most 5 objects
        // are allowed. Dividing, instead of multiplying the count, keeps a huge count from
        // overflowing.
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8 ||
            objects == 0 || top >= objects || table < kHeader || table > trailer ||
            objects > (trailer - table) / offsetSize_) {
            throw Malformed{};
        }
        objects_ = objects;
        table_ = table;
        return object(top, 0);
    }

  private:
    uint8_t byteAt(uint64_t at) const {
        if (at >= bytes_.size()) {
            throw Malformed{};
        }
        return static_cast<uint8_t>(bytes_[at]);
    }

    // A big-endian unsigned number of `size` (at most 8) bytes.
    uint64_t unsignedAt(uint64_t at, size_t size) const {
        // Compared by subtraction, because `at + size` could wrap around for a huge `at`.
        if (at > bytes_.size() || size > bytes_.size() - at) {
            throw Malformed{};
        }
        uint64_t value = 0;
        for (size_t index = 0; index < size; ++index) {
            value = (value << 8) | static_cast<uint8_t>(bytes_[at + index]);
        }
        return value;
    }

    // The object bytes start after the header and end before the offset table.
    uint64_t offsetOf(uint64_t object) const {
        if (object >= objects_) {
            throw Malformed{};
        }
        // Entry N of the table holds the position of object N: with the table at 100 and two-byte
        // offsets, object 3 is looked up at bytes 106 and 107.
        const uint64_t offset = unsignedAt(table_ + object * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= table_) {
            throw Malformed{};
        }
        return offset;
    }

    // Checks that `count` items of `size` bytes from `at` lie before the offset table.
    void requireRoom(uint64_t at, uint64_t count, uint64_t size) const {
        // Callers check here before they reserve memory or loop, so a made-up count cannot ask for
        // more items than the file has room for.
        if (at > table_ || (size != 0 && count > (table_ - at) / size)) {
            throw Malformed{};
        }
    }

    // The count in a marker's low nibble, or in the integer object after it when the nibble
    // is 0xF; `at` moves past what was read.
    uint64_t countAfter(uint8_t marker, uint64_t& at) const {
        const uint8_t nibble = marker & 0x0F;
        if (nibble != 0x0F) {
            return nibble;
        }
        const uint8_t intMarker = byteAt(at);
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) {
            throw Malformed{};
        }
        // The low nibble is a power of two. The bytes 5F 10 14 mean text with a count of 20: the
        // nibble F sends the reader to the marker 10, a one-byte integer, whose value is hex 14,
        // and `at` moves on by 2.
        const size_t size = size_t{1} << (intMarker & 0x0F);
        const uint64_t count = unsignedAt(at + 1, size);
        at += 1 + size;
        return count;
    }

    // UTF-16 big-endian text as UTF-8; an unpaired surrogate becomes U+FFFD.
    std::string utf16Text(uint64_t at, uint64_t units) const {
        std::u16string wide;
        wide.reserve(units);
        for (uint64_t index = 0; index < units; ++index) {
            wide += static_cast<char16_t>(unsignedAt(at + 2 * index, 2));
        }
        std::string text;
        icu::UnicodeString(wide.data(), static_cast<int32_t>(wide.size())).toUTF8String(text);
        return text;
    }

    // Counts bytes of text and data taken out of the file: shared objects may repeat one long
    // text many times over.
    void spend(uint64_t bytes) {
        // spent_ never passes the limit, so the subtraction cannot wrap.
        if (bytes > kMaxPropertyListBytes - spent_) {
            throw Malformed{};
        }
        spent_ += bytes;
    }

    // A dictionary key: ASCII or UTF-16 text.
    std::string keyText(uint64_t object) {
        uint64_t at = offsetOf(object);
        const uint8_t marker = byteAt(at++);
        // Reads the count before the kind is known to be text; other kinds are turned away at the
        // end.
        const uint64_t count = countAfter(marker, at);
        if ((marker >> 4) == 0x5) {
            requireRoom(at, count, 1);
            spend(count);
            return sanitizedUtf8(bytes_.substr(at, count));
        }
        if ((marker >> 4) == 0x6) {
            requireRoom(at, count, 2);
            // One UTF-16 unit takes at most three bytes in UTF-8, so the largest possible size is
            // charged before converting.
            spend(3 * count);
            return utf16Text(at, count);
        }
        throw Malformed{};
    }

    PlistValue object(uint64_t object, size_t depth) {
        // The depth limit also ends reference cycles, such as an array that contains itself.
        // Dictionary keys are read by keyText() and do not count as values.
        if (depth > kMaxPropertyListDepth || ++values_ > kMaxPropertyListValues) {
            throw Malformed{};
        }
        uint64_t at = offsetOf(object);
        const uint8_t marker = byteAt(at++);
        switch (marker >> 4) {
            case 0x0:
                // 08 is false and 09 is true; other markers of this group give an empty value.
                if (marker == 0x08 || marker == 0x09) {
                    return PlistValue(marker == 0x09);
                }
                return PlistValue();
            case 0x1: {
                const uint8_t power = marker & 0x0F;
                if (power > 4) {
                    throw Malformed{};
                }
                // Sixteen-byte integers hold 64-bit values in their low half.
                const size_t size = size_t{1} << power;
                // Only eight-byte and longer integers can come out negative: one byte FF gives
                // 255, eight bytes FF give -1.
                const uint64_t value =
                    unsignedAt(at + (size > 8 ? size - 8 : 0), std::min<size_t>(size, 8));
                // The read above skips the high half of a sixteen-byte integer, so the full size
                // is checked here against the table.
                requireRoom(at, size, 1);
                return PlistValue(static_cast<int64_t>(value));
            }
            case 0x2: {
                const uint8_t power = marker & 0x0F;
                if (power == 2) {
                    return PlistValue(static_cast<double>(
                        std::bit_cast<float>(static_cast<uint32_t>(unsignedAt(at, 4)))));
                }
                if (power == 3) {
                    return PlistValue(std::bit_cast<double>(unsignedAt(at, 8)));
                }
                throw Malformed{};
            }
            case 0x3:
                if (marker != 0x33) {
                    throw Malformed{};
                }
                return PlistValue(PlistValue::Date{std::bit_cast<double>(unsignedAt(at, 8))});
            case 0x4: {
                const uint64_t length = countAfter(marker, at);
                requireRoom(at, length, 1);
                spend(length);
                const auto* data = reinterpret_cast<const uint8_t*>(bytes_.data() + at);
                return PlistValue(PlistValue::Data(data, data + length));
            }
            case 0x5:
            case 0x6:
                // Starts again from the object's number, so the marker and count are read afresh
                // there.
                return PlistValue(keyText(object));
            case 0x8:
                // Keyed-archive identifiers carry nothing the readers use.
                return PlistValue();
            case 0xA: {
                const uint64_t count = countAfter(marker, at);
                // Makes the reserve below bounded by the size of the file.
                requireRoom(at, count, referenceSize_);
                PlistValue::Array array;
                array.reserve(count);
                for (uint64_t index = 0; index < count; ++index) {
                    array.push_back(this->object(
                        unsignedAt(at + index * referenceSize_, referenceSize_), depth + 1));
                }
                return PlistValue(std::move(array));
            }
            case 0xD: {
                const uint64_t count = countAfter(marker, at);
                requireRoom(at, count, 2 * uint64_t{referenceSize_});
                PlistValue::Dictionary dictionary;
                for (uint64_t index = 0; index < count; ++index) {
                    // All key references come first, then all value references. With two entries
                    // and one-byte references, the keys are at `at` and `at + 1`, their values at
                    // `at + 2` and `at + 3`.
                    const uint64_t key = unsignedAt(at + index * referenceSize_, referenceSize_);
                    const uint64_t value =
                        unsignedAt(at + (count + index) * referenceSize_, referenceSize_);
                    // The first of two equal keys wins.
                    std::string text = keyText(key);
                    // The value of a repeated key is not decoded at all, so a fault inside it goes
                    // unnoticed, though the key's text has already been charged.
                    if (!dictionary.contains(text)) {
                        dictionary.emplace(std::move(text), this->object(value, depth + 1));
                    }
                }
                return PlistValue(std::move(dictionary));
            }
            default:
                throw Malformed{};
        }
    }

    // The table position and both sizes are filled in by read() before the first object is
    // decoded.
    std::string_view bytes_;
    uint8_t offsetSize_ = 0;
    uint8_t referenceSize_ = 0;
    uint64_t objects_ = 0;
    uint64_t table_ = 0;
    size_t values_ = 0;
    uint64_t spent_ = 0;
};

}  // namespace

std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes) {
    try {
        // Only Malformed becomes nothing; other exceptions, such as a failed allocation, pass
        // through to the caller.
        return BinaryReader(bytes).read();
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

}  // namespace orvex
