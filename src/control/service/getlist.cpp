// getlist: lists the service transfer directory /tmp/d1, or a directory under /zhc/temp of the service flash
// partition (mounted at /tmp/d2 for the listing).
#include <cstdio>
#include <string>
#include <string_view>

#include "chassis_family.h"
#include "cmd_runner.h"
#include "plat_info.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

namespace {

// Chooses between two directory listings after checking privilege, code and path. A transfer path
// goes straight to the ls helper; a flash path first goes through creating a mount point and
// mounting the partition, and is unmounted after the listing. The directory text reaches ls as an
// argument of its own and is not part of the mount or unmount command lines.
constexpr const char *kSource = "getlist";
// The command word plus -p and -d with a value each: 1 + 2 * 2 = 5.
constexpr int kWords = 5;
constexpr size_t kMaxDirectory = 256;
constexpr std::string_view kFlashPrefix = "/zhc/temp", kTransferPrefix = "/tmp/d1";
constexpr const char kMountPoint[] = "/tmp/d2/";
constexpr const char kMakeMountPointLine[] = "mkdir -p -m 700 /tmp/d2/";
constexpr const char kUnmountLine[] = "umount /tmp/d2/";

void trace(int line, std::string_view text) { velmar::traceDebug(kSource, line, text); }

// Runs ls in long format, sorted by time with the oldest entry first. The words are copied into
// writable storage because the argument list holds plain char pointers.
VelmarStatus list(const char *directory) {
    char ls[] = "ls", order[] = "-ltr";
    std::string dir = directory;
    char *args[] = {ls, order, dir.data(), nullptr};
    return velmar::service::runTool("/bin/ls", args);
}

VelmarStatus listFlash(const std::string &directory) {
    trace(__LINE__, "File path given = " + directory + "\n");
    // The chassis family decides which device holds the partition, so it must be known before the
    // mount line is built.
    const bool blade = ChassisFamilyOf(_gPlatInfo()->platformType) == CHASSIS_FAMILY_BLADE_ENCLOSURE;
    const std::string mountLine =
        std::string("mount -t vfat ") + (blade ? "/dev/sdd1" : "/dev/sda1") + " " + kMountPoint;
    if (zul_sys_cmd(kMakeMountPointLine) != 0) {
        trace(__LINE__, "Local directorycreation failed\n");
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    if (zul_sys_cmd(mountLine.c_str()) != 0) {
        trace(__LINE__, "Mount Failed\n");
        VelmarError(VELMAR_MSG_FAILED);
        return VELMAR_ERR_FAILED;
    }
    // The partition is unmounted again whatever the listing did.
    const VelmarStatus listed = list((std::string(kMountPoint) + "/" + directory).c_str());
    // A failed unmount overrides the listing's status, so the command fails even if the listing
    // was printed.
    if (zul_sys_cmd(kUnmountLine) != 0) {
        VelmarError("Unable to unmount CIFS share mounted with current SMB version.");
        trace(__LINE__, "Local directory unmounting failed\n");
        return VELMAR_ERR_FAILED;
    }
    return listed;
}

} // namespace

extern "C" {

VelmarStatus VelmarGetList(int argc, char **argv) {
    if (argv == nullptr || argc != kWords) {
        trace(__LINE__, "Invalid number of arguments given\n");
        return velmar::service::syntaxError();
    }
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    bool code = false;
    // Looks at each adjacent pair of words, so -p and -d may come in either order. The index stops
    // one short of the end because argv[i + 1] is read.
    for (int i = 1; i + 1 < argc; ++i)
        code = code || (std::string_view(argv[i]) == "-p" && velmar::service::codeMatches(argv[i + 1]));
    if (!code) return velmar::service::syntaxError();
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != "-d") continue;
        const std::string_view dir = argv[i + 1];
        // The parent check comes before the prefix tests because "/zhc/temp/.." begins with an
        // accepted prefix and yet leads out of it. A path of exactly 256 characters still passes.
        if (dir.size() > kMaxDirectory || textkit::hasParentComponent(dir)) break;
        if (dir.substr(0, kFlashPrefix.size()) == kFlashPrefix) return listFlash(std::string(dir));
        // Just the prefix is used here: "/tmp/d1/x" also lists /tmp/d1 itself. The first -d
        // decides, and later ones are not tried.
        if (dir.substr(0, kTransferPrefix.size()) == kTransferPrefix) return list("/tmp/d1");
        break;
    }
    // No directory that may be listed: a -d outside the two places, one with "..", one too long, or none.
    velmar::service::invalidParameters();
    trace(__LINE__, "Inavlid input parameter provided\n");
    return VELMAR_ERR_SYNTAX;
}

} // extern "C"
