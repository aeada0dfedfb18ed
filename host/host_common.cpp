#include "host_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "os_svc.h"

namespace host {

void reportStatus(uint32_t status) {
    const char *file = std::getenv("VELMAR_STATUS_FILE");
    if (file == nullptr || *file == '\0') return;
    if (FILE *f = std::fopen(file, "w")) {
        std::fprintf(f, "0x%08X\n", status);
        std::fclose(f);
    }
}

int exitCode(uint32_t status) { return status == 0 ? 0 : 1; }

bool copyFile(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    // Transferred files may hold keys: the copy is readable by its owner only.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool privateMode = fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!privateMode) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << in.rdbuf();
    return static_cast<bool>(out);
}

std::string controllerPath(const std::string &path) {
    char buf[4096];
    return plat_path(path.c_str(), buf, sizeof buf) ? std::string(buf) : std::string();
}

} // namespace host
