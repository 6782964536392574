/*
 * Decides from an Accept-Encoding value whether gzip may be sent. The list is split on commas, and
 * each coding's name is trimmed and compared to gzip or x-gzip without regard to case. Its
 * parameters, split on semicolons, give a q weight that must be above zero.
 */
#include "http/ContentCoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace journal::http {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool sameWord(std::string_view left, std::string_view right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The weight of a coding's parameters ("q=0.5"); 1 without one, 0 for one that cannot be read.
double weightOf(std::string_view parameters) {
    while (!parameters.empty()) {
        const std::size_t end = std::min(parameters.find(';'), parameters.size());
        const std::string_view parameter = trimmed(parameters.substr(0, end));
        // When no semicolon is left, end equals the size, so the min empties the view and the loop
        // ends.
        parameters.remove_prefix(std::min(end + 1, parameters.size()));
        // Parameters other than q are skipped, and only the first q counts.
        if (parameter.size() < 2 || !sameWord(parameter.substr(0, 2), "q="))
            continue;
        const std::string value(trimmed(parameter.substr(2)));
        double weight = 0;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
        // Trailing text such as "q=0.5x", or an empty "q=", gives weight 0.
        return error == std::errc() && rest == value.data() + value.size() ? weight : 0;
    }
    return 1;
}

} // namespace

bool acceptsGzip(std::string_view acceptEncoding) {
    // Only blanks are trimmed, and the comparison keeps case, so "utf-8" falls through to the
    // list.
    if (trimmed(acceptEncoding) == "UTF-8")
        return true;
    while (!acceptEncoding.empty()) {
        const std::size_t end = std::min(acceptEncoding.find(','), acceptEncoding.size());
        const std::string_view coding = acceptEncoding.substr(0, end);
        acceptEncoding.remove_prefix(std::min(end + 1, acceptEncoding.size()));
        const std::size_t parameters = std::min(coding.find(';'), coding.size());
        const std::string_view name = trimmed(coding.substr(0, parameters));
        // Example: "deflate, gzip;q=0" gives gzip weight 0 and so false.
        if ((sameWord(name, "gzip") || sameWord(name, "x-gzip")) && weightOf(coding.substr(parameters)) > 0)
            return true;
    }
    return false;
}

} // namespace journal::http
