#include "engine/NameMatching.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace orvex {

namespace {

// The canonical composed form (NFC), case-folded: a "Café" typed with a combining accent finds
// the "Café" stored with a precomposed one. Folding can undo the composition, so the folded text
// is composed again.
icu::UnicodeString folded(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    if (U_FAILURE(status) || nfc == nullptr) {
        return value.foldCase(U_FOLD_CASE_DEFAULT);
    }
    value = nfc->normalize(value, status);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString composed = nfc->normalize(value, status);
    return U_SUCCESS(status) ? composed : value;
}

}  // namespace

bool namesEqual(const std::string& a, const std::string& b) {
    return folded(a) == folded(b);
}

bool nameContains(const std::string& name, const std::string& part) {
    return folded(name).indexOf(folded(part)) >= 0;
}

}  // namespace orvex
