/*
 * Saves and loads whole files through POSIX and stdio calls, reporting failure as false; saving
 * pauses halfway for a process-wide hook, if one is set.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

CAtomicWriteHook AtomicWriteHook = nullptr;

// write may take fewer bytes than asked, so the loop advances past what was taken until none
// remain.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

void SetAtomicWriteHook(CAtomicWriteHook hook) {
    AtomicWriteHook = hook;
}

bool WriteFileAtomically(const std::string& path, std::string_view data) {
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Five bytes split into 2 and 3; empty data still runs the hook and yields an empty file.
    const size_t half = data.size() / 2;
    bool ok = WriteAll(fd, data.data(), half);
    if (ok && AtomicWriteHook) AtomicWriteHook();
    ok = ok && WriteAll(fd, data.data() + half, data.size() - half);
    // Flushed before the rename, so the final name does not point at data still unwritten.
    ok = ok && ::fsync(fd) == 0;
    // close comes first in the expression, so the descriptor is closed even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& data, size_t maxSize) {
    data.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    size_t got;
    bool ok = true;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before appending: exactly maxSize bytes pass, one more fails.
        if (data.size() + got > maxSize) {
            ok = false;
            break;
        }
        data.append(buffer, got);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) data.clear();
    return ok;
}
