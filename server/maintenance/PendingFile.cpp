/*
 * Writes a file under a hidden temporary name beside its target and moves it into place only on
 * publish. If the object is destroyed unpublished, it removes the partial file and SQLite's
 * companion files. syncFile and syncFolderOf flush the data and the directory entry, so a
 * published file survives a crash.
 */
#include "maintenance/PendingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace journal::maintenance {
namespace {

void sync(const std::filesystem::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    // errno is kept before close; when open itself failed, there is no descriptor to close.
    if (descriptor < 0 || ::fsync(descriptor) != 0) {
        const int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        throw std::runtime_error("не записывается на диск " + path.string() + ": " + std::strerror(error));
    }
    ::close(descriptor);
}

} // namespace

void syncFile(const std::filesystem::path& file) {
    sync(file, O_RDONLY);
}

void syncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent, which means the current directory.
    sync(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
}

PendingFile::PendingFile(std::filesystem::path target)
    : target_(std::move(target))
    , temporary_(target_.parent_path() /
                 ("." + target_.filename().string() + ".partial-" + std::to_string(::getpid()))) {
    // A leftover with the same name from an earlier run is cleared; a missing one is no error.
    std::filesystem::remove(temporary_);
}

PendingFile::~PendingFile() {
    if (published_)
        return;
    // SQLite's own files of an unfinished copy go too.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::remove(temporary_.string() + suffix, ignored);
    }
}

void PendingFile::publish() {
    // The data is flushed before the rename, so the target name never points at content still in
    // buffers.
    syncFile(temporary_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw std::runtime_error("не переименовывается " + temporary_.string() + " в " + target_.string() + ": " +
                                 std::strerror(errno));
    // Set right after the rename, so a failing folder sync does not lead the destructor to remove
    // files.
    published_ = true;
    syncFolderOf(target_);
}

} // namespace journal::maintenance
