// The simulated controller's root directory as a file tree of this machine: made when it is missing, with a marker
// file that tells it is a root the simulation made, and emptied (create --force) only when it holds that marker.
// Emptying never follows a symbolic link (a link is removed, not what it names) and never enters another file
// system, so that a root named by mistake (VELMAR_SIM_ROOT=$HOME) loses nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

constexpr const char kMarkerText[] = "A simulated controller's root, made by velmar-sim: `velmar-sim create --force` "
                                     "empties it.\n";

// The file descriptor of a directory, closed at the end of its scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

int openDirAt(int at, const char *name) { return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

// The names in a directory (without "." and "..").
std::vector<std::string> entriesOf(int dirFd) {
    std::vector<std::string> names;
    const int copy = ::dup(dirFd);
    if (copy < 0) return names;
    DIR *d = ::fdopendir(copy);
    if (d == nullptr) {
        ::close(copy);
        return names;
    }
    while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

// Removes the entry name of the directory at (its path below the root is shown as path): a directory with what
// it holds, anything else as it is. What could not be removed is added to left.
void removeEntry(int at, const std::string &name, const std::string &path, dev_t device,
                 std::vector<std::string> &left) {
    struct stat st {};
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (st.st_dev != device) {
            left.push_back(path + " (another file system)");
            return;
        }
        const Fd dir(openDirAt(at, name.c_str()));
        struct stat opened {};
        // The directory opened must be the one looked at (not one put in its place since).
        if (dir.fd < 0 || ::fstat(dir.fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
            left.push_back(path);
            return;
        }
        for (const std::string &child : entriesOf(dir.fd)) removeEntry(dir.fd, child, path + "/" + child, device, left);
        if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) left.push_back(path);
        return;
    }
    if (::unlinkat(at, name.c_str(), 0) != 0 && errno != ENOENT) left.push_back(path);
}

} // namespace

void makeControllerRoot(const std::string &root) {
    std::error_code ec;
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 && errno == ENOENT) {
        if (const fs::path parent = fs::path(root).parent_path(); !parent.empty()) fs::create_directories(parent, ec);
        // Only the process whose mkdir made the root marks it: a directory that was there stays unmarked.
        if (::mkdir(root.c_str(), 0700) == 0) {
            const int fd = ::open((root + "/" + kControllerRootMarker).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                const ssize_t written = ::write(fd, kMarkerText, sizeof kMarkerText - 1);
                (void)written;
                ::close(fd);
            }
        }
    }
    fs::create_directories(fs::path(root) / "fwupd", ec);
    fs::create_directories(fs::path(root) / "tmp", ec);
}

std::string controllerRootRefusal(const std::string &root, const std::string &store) {
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0)
        return errno == ENOENT ? "" : "the controller root " + root + " cannot be read";
    const std::string kept = ": it is not emptied, and the store stays as it was";
    if (S_ISLNK(st.st_mode)) return "the controller root " + root + " is a symbolic link" + kept;
    if (!S_ISDIR(st.st_mode)) return "the controller root " + root + " is not a directory" + kept;
    const Fd dir(openDirAt(AT_FDCWD, root.c_str()));
    struct stat marker {};
    if (dir.fd < 0 || ::fstatat(dir.fd, kControllerRootMarker, &marker, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(marker.st_mode))
        return "the controller root " + root + " was not made by velmar-sim (it holds no " + kControllerRootMarker +
               ")" + kept;
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(root, ec), s = fs::weakly_canonical(store, ec);
    if (!r.empty() && std::mismatch(r.begin(), r.end(), s.begin(), s.end()).first == r.end())
        return "the store " + store + " lies inside its controller root " + root + kept;
    return "";
}

std::vector<std::string> emptyControllerRoot(const std::string &root) {
    std::vector<std::string> left;
    const Fd dir(openDirAt(AT_FDCWD, root.c_str()));
    struct stat st {};
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0) return left;
    for (const std::string &name : entriesOf(dir.fd))
        if (name != kControllerRootMarker) removeEntry(dir.fd, name, root + "/" + name, st.st_dev, left);
    return left;
}

} // namespace sim
