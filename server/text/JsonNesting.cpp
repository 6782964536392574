/*
 * Counts nesting in one pass, ignoring brackets inside strings and any character after a backslash
 * there, and stops as soon as the depth passes `levels`.
 */
#include "text/JsonNesting.h"

namespace journal {

bool nestsDeeperThan(std::string_view json, std::size_t levels) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With `levels` 0, the first bracket already returns true.
            if (++depth > levels)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer at depth 0 is ignored, so the unsigned depth never wraps.
            --depth;
        }
    }
    return false;
}

} // namespace journal
