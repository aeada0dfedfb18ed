// testcifsshare: whether the controller can mount a CIFS share with the given credentials and the SMB
// version it is set to use. The share is mounted on a mount point of the session, unmounted at once and the
// mount point removed; nothing on the share is read or written.
#include <unistd.h>

#include <argtable2.h>

#include <cstdio>
#include <cstring>

#include "cmd_runner.h"
#include "os_svc.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_mount.h"

extern "C" {
VELMAR_API struct arg_str *test_cifs_u;
VELMAR_API struct arg_str *test_cifs_p;
VELMAR_API struct arg_str *test_cifs_l;
VELMAR_API struct arg_end *test_cifs_end;
VELMAR_API int test_cifs_numopt = 4;
}

namespace {

void *g_table[4];

constexpr const char kZul917[] = "ZUL917 : The syntax of the specified command is not correct.\n"
                                 "       See the command help text. To see the help text, run\n"
                                 "       \"velmar help <subcommand>\"";
constexpr const char kUnmountFailed[] = "Unable to unmount CIFS share mounted with current SMB version.";

VelmarStatus VelmarTestCifsInit() {
    test_cifs_u = arg_str0("u", nullptr, nullptr, " Username of the remote share to where the file must be exported");
    test_cifs_p = arg_str0("p", nullptr, nullptr, "Password for the remote share to where the file must be exported");
    test_cifs_l = arg_str0("l", nullptr, nullptr, "Network share location to where the file must be exported");
    test_cifs_end = arg_end(20);
    g_table[0] = test_cifs_u;
    g_table[1] = test_cifs_p;
    g_table[2] = test_cifs_l;
    g_table[3] = test_cifs_end;
    return VELMAR_OK;
}

void VelmarTestCifsUninit() {
    arg_freetable(g_table, 4);
    test_cifs_u = nullptr;
    test_cifs_p = nullptr;
    test_cifs_l = nullptr;
    test_cifs_end = nullptr;
    std::memset(g_table, 0, sizeof g_table);
}

// Removes the mount point directory; true when it is gone.
bool removeMountPoint(const char *mountPoint) {
    char path[512];
    return plat_path(mountPoint, path, sizeof path) != nullptr && ::rmdir(path) == 0;
}

VelmarStatus testShare(int argc, char **argv) {
    const int sid = static_cast<int>(VelmarGetSidValue());
    velmar_debug_print("Test cifsshare process started");
    if (argv == nullptr) {
        TraceLogMessage(TRACE_LEVEL_ERROR, "ERROR: %s [%d]: ** ASSERT FAILED\n", "testcifsshare", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (arg_nullcheck(g_table) != 0) {
        VelmarError(kZul917);
        velmar_debug_print("Null check failed.");
        return VELMAR_ERR_SYNTAX;
    }
    if (arg_parse(argc, argv, g_table) > 0) {
        VelmarError(kZul917);
        velmar_debug_print("Arg parse failed.");
        return VELMAR_ERR_SYNTAX;
    }
    if (test_cifs_u->count == 0 || test_cifs_p->count == 0 || test_cifs_l->count == 0) {
        VelmarError(kZul917);
        velmar_debug_print("insufficient arguments");
        return VELMAR_ERR_SYNTAX;
    }
    VelmarStatus status = VELMAR_OK;
    if (std::strlen(test_cifs_u->sval[0]) > 256) {
        VelmarError("Specified user name is too long.");
        status = VELMAR_ERR_SYNTAX;
    }
    if (std::strlen(test_cifs_l->sval[0]) >= 256) {
        VelmarError("The location parameter is too long.\n Try the same command with a shorter path\n"
                    " (specified with the -l parameter) which is less than\n 256 characters in length.");
        status = VELMAR_ERR_SYNTAX;
    }
    if (status != VELMAR_OK) return status;

    char mountPoint[256];
    std::snprintf(mountPoint, sizeof mountPoint, "%s_%d", "/tmp/test_mntpt", sid);
    char user[257];
    std::snprintf(user, sizeof user, "%s", test_cifs_u->sval[0]);
    velmar_debug_print("Calling mount utility.");
    if (mount_utility(test_cifs_l->sval[0], user, test_cifs_p->sval[0], mountPoint) == 0) {
        velmar_debug_print("CIFS Share mounting failed.");
        VelmarError("ZUL0904 : The remote file location is not accessible or reachable.");
        return 0x101;
    }
    velmar_debug_print("test cifs mount success, Unmounting test cifs share");
    const char *umount[] = {"umount", "-l", mountPoint, nullptr};
    if (execv_rpc("/bin/umount", const_cast<char *const *>(umount), nullptr) == 0) {
        velmar_debug_print("cifs unmounting success removing mountpoint directory.");
        if (removeMountPoint(mountPoint)) {
            VelmarPrint("CIFS Share test successfull.");
            return VELMAR_OK;
        }
        velmar_debug_print("Unable to remove mountpoint directory.");
        VelmarError(kUnmountFailed);
        return 0x102;
    }
    velmar_debug_print("Unmounting failed mountpoint = %s", mountPoint);
    VelmarError(kUnmountFailed);
    if (!removeMountPoint(mountPoint)) velmar_debug_print("Unable to remove mountpoint directory.");
    // The share could not be unmounted: a failure, even when the mount point could be removed.
    return 0x102;
}

} // namespace

extern "C" {

VelmarStatus VelmarTestCifsShare(int argc, char **argv) {
    VelmarTestCifsInit();
    const VelmarStatus status = testShare(argc, argv);
    VelmarTestCifsUninit();
    return status;
}

VelmarStatus VelmarTestCifsShareHelp(void) {
    static constexpr char kRule[] = "-------------------------------------------------------------------------------";
    VelmarPrint("%s", "");
    VelmarPrint("testcifsshare -- %s\n", "Test cifs share with current SMB version");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar testcifsshare -u <username> -p <password> -l <CIFS share>\n");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    VelmarPrint("Valid Options:");
    VelmarPrint("-u : Username of the cifs share to be tested.");
    VelmarPrint("-p : Password for the cifs share to be tested.");
    VelmarPrint("-l : cifs share location to be tested.");
    VelmarPrint("%s", "");
    VelmarPrint("%s", kRule);
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
