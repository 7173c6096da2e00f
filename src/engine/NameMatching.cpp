#include "engine/NameMatching.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace orvex {

namespace {

icu::UnicodeString folded(const std::string& text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return value;
}

}  // namespace

bool namesEqual(const std::string& a, const std::string& b) {
    return folded(a) == folded(b);
}

bool nameContains(const std::string& name, const std::string& part) {
    return folded(name).indexOf(folded(part)) >= 0;
}

}  // namespace orvex
