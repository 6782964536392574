#pragma once

#include <cstddef>
#include <string_view>

namespace journal {

// Whether `json` opens more than `levels` arrays and objects inside each other, read as far as needed without
// parsing. The parser holds a document of any depth, but copying, comparing and writing one recurse: a document
// from outside is measured first.
bool nestsDeeperThan(std::string_view json, std::size_t levels);

} // namespace journal
