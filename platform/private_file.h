/* Files the controller creates: written under a temporary name beside the target (opened with O_CREAT |
 * O_EXCL | O_NOFOLLOW, private), renamed over the target when complete and removed when not. A symbolic link
 * planted at the target is replaced, never followed; a killed writer leaves no partial file under the
 * target's name. Shared by the library and the simulated platform (header-only). */
#ifndef PLATFORM_PRIVATE_FILE_H
#define PLATFORM_PRIVATE_FILE_H

#ifdef __cplusplus
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace privfile {

/* The mode of a private file. */
constexpr mode_t kPrivateMode = 0600;

class Writer {
public:
    /* Opens a temporary file beside target (a path of this machine); ok() tells whether it could. */
    explicit Writer(std::string target, mode_t mode = kPrivateMode) : target_(std::move(target)) {
        if (target_.empty() || target_.back() == '/') return;
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            struct timespec ts {};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, ".%ld.%u.%lx.tmp", static_cast<long>(getpid()), ++counter,
                          static_cast<unsigned long>(ts.tv_nsec));
            temp_ = target_ + suffix;
            fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            temp_.clear();
            return;
        }
        if (mode != kPrivateMode && ::fchmod(fd_, mode) != 0) failed_ = true;
    }
    ~Writer() { abandon(); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    bool ok() const { return fd_ >= 0 && !failed_; }
    const std::string &tempPath() const { return temp_; }
    /* The file as a stream (owned by the writer; flushed and closed by commit). */
    std::FILE *stream() {
        if (stream_ == nullptr && fd_ >= 0) {
            stream_ = ::fdopen(fd_, "wb");
            if (stream_ == nullptr) failed_ = true;
        }
        return stream_;
    }

    bool write(std::string_view bytes) {
        if (stream_ != nullptr) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) failed_ = true;
            return ok();
        }
        for (size_t done = 0; ok() && done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) failed_ = true;
            else done += static_cast<size_t>(n);
        }
        return ok();
    }
    /* Gives the file its name; false (and nothing under the target's name changed) on any failure. */
    bool commit() {
        if (fd_ < 0) return false;
        bool good = !failed_;
        if (stream_ != nullptr) {
            if (std::ferror(stream_) != 0) good = false;
            if (std::fclose(stream_) != 0) good = false;
        } else if (::close(fd_) != 0) {
            good = false;
        }
        stream_ = nullptr;
        fd_ = -1;
        if (good && ::rename(temp_.c_str(), target_.c_str()) != 0) good = false;
        if (!good) ::unlink(temp_.c_str());
        temp_.clear();
        return good;
    }
    /* Removes the temporary file (nothing is written under the target's name). */
    void abandon() {
        if (stream_ != nullptr) std::fclose(stream_);
        else if (fd_ >= 0) ::close(fd_);
        stream_ = nullptr;
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

private:
    std::string target_, temp_;
    int fd_ = -1;
    std::FILE *stream_ = nullptr;
    bool failed_ = false;
};

/* Writes a whole private file; false when it could not be written (the target is then unchanged). */
inline bool writeWhole(const std::string &target, std::string_view bytes, mode_t mode = kPrivateMode) {
    Writer w(target, mode);
    return w.write(bytes) && w.commit();
}

/* Opens a file to append to it, privately and without following a symbolic link; -1 when it cannot. */
inline int openAppend(const std::string &path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
}

} // namespace privfile
#endif

#endif
