#pragma once

#include <string_view>

namespace journal::http {

// Whether an answer may go gzip-compressed to a client whose request said `acceptEncoding`: it lists gzip (or
// x-gzip) with a weight above zero, or it is exactly the journal client's own "UTF-8", which decodes gzip and
// deflate by design. Never otherwise: no header, identity only, gzip;q=0.
bool acceptsGzip(std::string_view acceptEncoding);

} // namespace journal::http
