#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace journal {

// An answer's body with its content coding undone, as its Content-Encoding names it: gzip (or x-gzip) and deflate
// (zlib's wrapper, or raw as some servers send it), several in the order applied; none or identity leaves the body
// as it is. The result keeps `padding` bytes of room behind its end, for the JSON parser to read it where it is.
// Throws HttpFailure for a coding it does not know and for a body its coding does not describe.
std::string undoContentCoding(std::string body, std::string_view contentEncoding, std::size_t padding);

} // namespace journal
