// testcifsshare: whether the controller can mount a CIFS share with the given credentials and the SMB
// version it is set to use. The share is mounted on a mount point of the session, unmounted at once and the
// mount point removed; nothing on the share is read or written.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cmd_runner.h"
#include "os_svc.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_mount.h"

// Tests a CIFS share by mounting it for a moment and reporting how far that got. The entry point
// builds the option table and hands it to testShare, which parses into the test_cifs_* globals,
// checks lengths, mounts, unmounts and removes the directory. Success is reported only when the
// last three steps all worked. Each failure gives the user a message, and debug output records the
// step reached.
#define TEST_CIFS_OPTIONS(OPT)                                                                                         \
    OPT(arg_str, test_cifs_u,                                                                                          \
        arg_str0("u", nullptr, nullptr, " Username of the remote share to where the file must be exported"))           \
    OPT(arg_str, test_cifs_p,                                                                                          \
        arg_str0("p", nullptr, nullptr, "Password for the remote share to where the file must be exported"))           \
    OPT(arg_str, test_cifs_l,                                                                                          \
        arg_str0("l", nullptr, nullptr, "Network share location to where the file must be exported"))
VELMAR_OPTION_TABLE(test_cifs, TEST_CIFS_OPTIONS, 20)

namespace {

// Separate codes let a caller tell a share that could not be mounted from one that was mounted but
// not cleaned up.
constexpr VelmarStatus kNotMounted = 0x101, kNotUnmounted = 0x102;
constexpr const char kUnmountFailed[] = "Unable to unmount CIFS share mounted with current SMB version.";

void **VelmarTestCifsInit() { return test_cifs_options.build(); }

void VelmarTestCifsUninit(void **table) { test_cifs_options.release(table); }

// Removes the mount point directory; true when it is gone.
bool removeMountPoint(const char *mountPoint) {
    char path[512];
    // rmdir removes only an empty directory that is not a mount point, so it fails while the share
    // is still attached and cannot delete files on it.
    return plat_path(mountPoint, path, sizeof path) != nullptr && ::rmdir(path) == 0;
}

// The three options, each given once; the ZUL917 message and the trace of the reason otherwise.
VelmarStatus parseOptions(const velmar::OptionTable &table, int argc, char **argv) {
    // The third argument selects the rule for parse errors, while the count test below covers
    // options left out altogether.
    if (VelmarStatus s = table.parse(argc, argv, velmar::kZul917Rule); s != VELMAR_OK) {
        velmar_debug_print("Arg parse failed.");
        return s;
    }
    if (test_cifs_u->count == 0 || test_cifs_p->count == 0 || test_cifs_l->count == 0) {
        VelmarError("%s", velmar::kZul917Message);
        velmar_debug_print("insufficient arguments");
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

// Takes the table by reference because the caller owns it; the option values must stay valid until
// the mount call has returned.
VelmarStatus testShare(const velmar::OptionTable &table, int argc, char **argv) {
    const int sid = static_cast<int>(VelmarGetSidValue());
    velmar_debug_print("Test cifsshare process started");
    if (argv == nullptr) {
        velmar::traceAssert("testcifsshare", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    if (VelmarStatus s = parseOptions(table, argc, argv); s != VELMAR_OK) return s;
    VelmarStatus status = VELMAR_OK;
    // Both lengths are checked before returning, so a user with two overlong values sees both
    // messages. A name may have 256 characters, a location at most 255.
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
    // The session number keeps tests of different sessions apart: session 12 uses
    // /tmp/test_mntpt_12.
    std::snprintf(mountPoint, sizeof mountPoint, "%s_%d", "/tmp/test_mntpt", sid);
    // Room for the longest accepted name and its null, so the copy is never cut short.
    char user[257];
    std::snprintf(user, sizeof user, "%s", test_cifs_u->sval[0]);
    velmar_debug_print("Calling mount utility.");
    // Zero means failure here, the reverse of execv_rpc below, where zero means success.
    if (mount_utility(test_cifs_l->sval[0], user, test_cifs_p->sval[0], mountPoint) == 0) {
        velmar_debug_print("CIFS Share mounting failed.");
        VelmarError("ZUL0904 : The remote file location is not accessible or reachable.");
        return kNotMounted;
    }
    velmar_debug_print("test cifs mount success, Unmounting test cifs share");
    // With -l the share is detached from the directory tree at once, even if it is still busy,
    // which lets the directory be removed straight afterwards. The null ends the argument vector.
    const char *umount[] = {"umount", "-l", mountPoint, nullptr};
    if (execv_rpc("/bin/umount", const_cast<char *const *>(umount), nullptr) == 0) {
        velmar_debug_print("cifs unmounting success removing mountpoint directory.");
        if (removeMountPoint(mountPoint)) {
            VelmarPrint("CIFS Share test successfull.");
            return VELMAR_OK;
        }
        velmar_debug_print("Unable to remove mountpoint directory.");
        // A leftover directory gives the same message and code as a failed unmount; only the debug
        // output tells the two apart.
        VelmarError(kUnmountFailed);
        return kNotUnmounted;
    }
    velmar_debug_print("Unmounting failed mountpoint = %s", mountPoint);
    VelmarError(kUnmountFailed);
    if (!removeMountPoint(mountPoint)) velmar_debug_print("Unable to remove mountpoint directory.");
    // The share could not be unmounted: a failure, even when the mount point could be removed.
    return kNotUnmounted;
}

} // namespace

extern "C" {

VelmarStatus VelmarTestCifsShare(int argc, char **argv) {
    const velmar::OptionTable table(VelmarTestCifsInit, VelmarTestCifsUninit);
    // A table that could not be built ends the command here, before argv is looked at.
    if (!table) return VELMAR_ERR_NO_MEMORY;
    return testShare(table, argc, argv);
}

VelmarStatus VelmarTestCifsShareHelp(void) {
    velmar::printHelpHead("testcifsshare");
    VelmarPrint("velmar testcifsshare -u <username> -p <password> -l <CIFS share>\n");
    velmar::printHelpRule();
    VelmarPrint("Valid Options:");
    VelmarPrint("-u : Username of the cifs share to be tested.");
    VelmarPrint("-p : Password for the cifs share to be tested.");
    VelmarPrint("-l : cifs share location to be tested.");
    velmar::printHelpRule();
    return VELMAR_OK;
}

} // extern "C"
