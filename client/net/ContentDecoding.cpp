#include "ContentDecoding.h"

#include "HttpPost.h"

#include <QByteArray>
#include <QList>
#include <libdeflate.h>
#include <memory>

namespace journal {
namespace {

// Beyond this a body is taken for a broken or hostile one rather than a journal.
constexpr std::size_t largestDecodedBytes = std::size_t(1) << 31;
// A journal's JSON shrinks about twelve times; a declared length far beyond that is not taken on trust.
constexpr std::size_t mostTrustedRatio = 64;

using Decompressor = std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>;

// One of libdeflate's whole-buffer decompressions, with its wrapper.
using Decompress = libdeflate_result (*)(libdeflate_decompressor*, const void*, size_t, void*, size_t, size_t*,
                                         size_t*);

// Decompresses `in` whole, stream after stream, into a buffer that starts at `expected` bytes and doubles while too
// small; false when the bytes are not what `decompress` reads.
bool decompressAll(Decompress decompress, std::string_view in, std::size_t expected, std::size_t padding,
                   std::string& out) {
    const Decompressor decompressor(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor)
        throw HttpFailure("libdeflate could not start");
    std::size_t used = 0; // decoded so far
    std::size_t room = std::max<std::size_t>(expected, 64);
    while (!in.empty()) {
        out.resize(used + room + padding);
        std::size_t read = 0, written = 0;
        const libdeflate_result result =
            decompress(decompressor.get(), in.data(), in.size(), out.data() + used, room, &read, &written);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            if (used + room > largestDecodedBytes)
                throw HttpFailure("the answer is too large to decode");
            room *= 2;
            continue;
        }
        if (result != LIBDEFLATE_SUCCESS)
            return false;
        in.remove_prefix(read);
        used += written;
        room = std::max<std::size_t>(in.size() * 4, 64); // only concatenated gzip members come again
    }
    out.resize(used);
    return true;
}

std::size_t gzipDeclaredSize(std::string_view body) {
    if (body.size() < 4)
        return 0;
    std::size_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= std::size_t(static_cast<unsigned char>(body[body.size() - 4 + i])) << (8 * i);
    return size;
}

std::string undone(const std::string& body, const QByteArray& coding, std::size_t padding) {
    std::string plain;
    if (coding == "gzip" || coding == "x-gzip") {
        // A gzip stream ends with its length: one stream, as servers send, is decompressed in one go.
        const std::size_t expected = std::min(gzipDeclaredSize(body), body.size() * mostTrustedRatio);
        if (decompressAll(&libdeflate_gzip_decompress_ex, body, expected, padding, plain))
            return plain;
    } else if (coding == "deflate") {
        if (decompressAll(&libdeflate_zlib_decompress_ex, body, body.size() * 4, padding, plain) ||
            decompressAll(&libdeflate_deflate_decompress_ex, body, body.size() * 4, padding, plain))
            return plain;
    } else {
        throw HttpFailure("the answer's content coding \"" + coding.toStdString() + "\" is unknown");
    }
    throw HttpFailure("the answer is not the " + coding.toStdString() + " it says it is");
}

} // namespace

std::string undoContentCoding(std::string body, std::string_view contentEncoding, std::size_t padding) {
    const QList<QByteArray> codings =
        QByteArray(contentEncoding.data(), static_cast<qsizetype>(contentEncoding.size())).toLower().split(',');
    // Listed in the order they were applied: the last is undone first.
    for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
        const QByteArray name = coding->trimmed();
        if (!name.isEmpty() && name != "identity")
            body = undone(body, name, padding);
    }
    body.reserve(body.size() + padding);
    return body;
}

} // namespace journal
