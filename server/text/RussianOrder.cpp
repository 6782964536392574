/*
 * Orders Russian text through an ICU collator opened for the "ru" locale: text() compares letters,
 * and natural() also reads runs of digits as numbers. Each is built once, on first use, and
 * shared. compare() orders two UTF-8 strings directly. sortKey() gives a byte string whose plain
 * byte order matches compare(), for keys that are kept and compared many times.
 */
#include "text/RussianOrder.h"

#include <algorithm>
#include <stdexcept>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

namespace journal {

const RussianOrder& RussianOrder::text() {
    static const RussianOrder order(false);
    return order;
}

const RussianOrder& RussianOrder::natural() {
    static const RussianOrder order(true);
    return order;
}

RussianOrder::RussianOrder(bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("ru", &status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU has no Russian collation");
    // Secondary strength weighs letters and accents but not case, so two texts that differ only in
    // case compare equal.
    ucol_setStrength(collator_, UCOL_SECONDARY);
    // With numeric collation on, "2" sorts before "10".
    if (numeric)
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
}

RussianOrder::~RussianOrder() {
    ucol_close(collator_);
}

int RussianOrder::compare(std::string_view left, std::string_view right) const {
    UErrorCode status = U_ZERO_ERROR;
    return ucol_strcollUTF8(collator_, left.data(), static_cast<int32_t>(left.size()), right.data(),
                            static_cast<int32_t>(right.size()), &status);
}

std::string RussianOrder::sortKey(std::string_view utf8) const {
    UErrorCode status = U_ZERO_ERROR;
    // strcollUTF8 reads a broken sequence as U+FFFD; so does this conversion.
    std::u16string wide(utf8.size(), u'\0');
    int32_t wideLength = 0;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        throw std::runtime_error("cannot read the text to sort");
    // Written first into a buffer of its own: the key is kept, and a string cut to it would keep the whole buffer.
    thread_local std::string buffer;
    buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(wideLength) * 3 + 16));
    int32_t keyLength = ucol_getSortKey(collator_, wide.data(), wideLength, reinterpret_cast<uint8_t*>(buffer.data()),
                                        static_cast<int32_t>(buffer.size()));
    // When the buffer is short, ICU returns the length the key needs, so the second call writes
    // the key whole.
    if (keyLength > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(keyLength));
        keyLength =
            ucol_getSortKey(collator_, wide.data(), wideLength, reinterpret_cast<uint8_t*>(buffer.data()), keyLength);
    }
    return buffer.substr(0, static_cast<std::size_t>(keyLength));
}

} // namespace journal
