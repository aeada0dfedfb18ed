// getfile: fetches one file by TFTP into the service transfer directory /tmp/d1 (emptied first). The file is
// stored there, never run.
#include <argtable2.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cmd_runner.h"
#include "os_svc.h"
#include "str_helpers.h"
#include "velmar.h"
#include "velmar_command.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

// Checks a TFTP request and carries it out as a chain of steps, where the first failure ends the
// command. VelmarGetFile parses the options, asks for full privilege and a matching code, and
// splits and checks the location, all before it touches the transfer directory. It then creates
// and empties the directory, runs the TFTP client and inspects what arrived. The handler reads the
// option objects declared here, so it must build the table before it looks at them.
#define GETFILE_OPTIONS(OPT)                                                                                           \
    OPT(arg_str, getfile_option_p, arg_str0("p", nullptr, nullptr, "Password"))                                        \
    OPT(arg_str, getfile_option_l, arg_str0("l", nullptr, nullptr, "tftp Ip"))                                         \
    OPT(arg_str, getfile_option_f, arg_str0("f", nullptr, nullptr, "file path"))
VELMAR_OPTION_TABLE(getfile, GETFILE_OPTIONS, 20)

extern "C" {
void **VelmarGetFileInit(void);
void VelmarGetFileUninit(void **table);
VELMAR_API int StrIsValidIPv4Address(const char *text);
}

namespace {

constexpr const char *kSource = "getfile";
// The command word plus three options with one value each: 1 + 3 * 2 = 7.
constexpr int kWords = 7;
constexpr size_t kMaxLocation = 256, kMaxFile = 64;
constexpr const char kTransferDir[] = "/tmp/d1/";
// The transfer directory is private to the controller's service account.
constexpr const char kMakeDirLine[] = "mkdir -p -m 700 /tmp/d1/";
constexpr const char kEmptyDirLine[] = "rm -rf /tmp/d1//*";
constexpr const char kTftp[] = "/usr/bin/tftp";

void trace(int line, std::string_view text) { velmar::traceDebug(kSource, line, text); }

// The detailed text goes to the trace alone, while the user sees the general failure message. The
// line is a parameter so that the trace names the failing step and not this helper.
VelmarStatus stepFailed(int line, const char *text) {
    trace(line, text);
    VelmarError(VELMAR_MSG_FAILED);
    return VELMAR_ERR_FAILED;
}

// The name is appended to the transfer directory, so a slash or a dot entry would point away from
// a file directly inside it. An empty name would leave just the directory.
bool plainFileName(const char *name) {
    return *name != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

} // namespace

extern "C" {

// Returns 1 for four decimal numbers of 0 to 255 separated by single dots, otherwise 0. Each part
// needs a digit first, which refuses "1..2"; "1.2.3" fails after the 3, where a dot is still due.
int StrIsValidIPv4Address(const char *text) {
    if (text == nullptr || *text == '\0' || StrIsInCharacterDomain(text, "0123456789.") == 0) return 0;
    int dots = 0;
    for (const char *p = text; *p; ++p) dots += *p == '.';
    if (dots > 3) return 0;
    int parts = 0;
    for (const char *p = text; parts < 4; ++parts) {
        if (*p < '0' || *p > '9') return 0;
        unsigned value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            // Testing after each digit keeps the value small however long the run of digits is:
            // 256 is refused at 25 * 10 + 6, and no overflow can build up.
            if (value > 255) return 0;
        }
        if (parts < 3) {
            if (*p != '.') return 0;
            ++p;
        } else if (*p != '\0') {
            // The fourth number must end the text, so trailing characters are refused.
            return 0;
        }
    }
    return 1;
}

void **VelmarGetFileInit(void) { return getfile_options.build(); }
void VelmarGetFileUninit(void **table) { getfile_options.release(table); }

VelmarStatus VelmarGetFile(int argc, char **argv) {
    if (argv == nullptr || argc != kWords) {
        trace(__LINE__, "Invalid number of arguments given\n");
        return velmar::service::syntaxError();
    }
    // Ties building and releasing the options to this scope, so each return below also releases
    // them.
    velmar::OptionTable table(VelmarGetFileInit, VelmarGetFileUninit);
    if (!table) return velmar::service::syntaxError();
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    if (getfile_option_p->count == 0 || getfile_option_l->count == 0 || getfile_option_f->count == 0) {
        trace(__LINE__, "One of the required parameter was not given\n");
        return velmar::service::syntaxError();
    }
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (!velmar::service::codeMatches(getfile_option_p->sval[0])) return velmar::service::syntaxError();
    // Both values are copied into strings, and the limits below exclude their bounds: the longest
    // location has 255 characters, the longest file name 63.
    const std::string location = getfile_option_l->sval[0], file = getfile_option_f->sval[0];
    if (location.size() >= kMaxLocation) {
        VelmarError("The location parameter is too long.\n Try the same command with a shorter path\n (specified "
                    "with the -l parameter) which is less than\n 256 characters in length.");
        return VELMAR_ERR_SYNTAX;
    }
    if (file.size() >= kMaxFile) {
        VelmarError("The file path is too long.\n Try the same command with a shorter file path\n (specified with the "
                    "-f parameter) which is less than\n %d characters in length.",
                    static_cast<int>(kMaxFile));
        return VELMAR_ERR_SYNTAX;
    }
    if (IsValidArgument(file.c_str()) == 0 || IsValidArgument(location.c_str()) == 0 || !plainFileName(file.c_str()))
        return velmar::service::invalidParameters();
    // host[/directory]: a location without a host (one that begins with "/") is refused with the others.
    const size_t slash = location.find('/');
    // With location "h/images" and file "a.bin", host is "h", directory "images" and the remote
    // name "images/a.bin". Without a slash, substr takes the whole text as host and the directory
    // stays empty.
    const std::string host = location.substr(0, slash);
    const std::string directory = slash == std::string::npos ? std::string() : location.substr(slash + 1);
    if (StrIsValidIPv4Address(host.c_str()) == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Inavlid tftp Ip provided Line:%d\n", __LINE__);
        trace(__LINE__, text);
        return velmar::service::invalidParameters();
    }

    // The directory has to exist before it is emptied, and both steps precede the transfer that
    // writes into it. With -p, mkdir also succeeds when the directory is already there.
    if (zul_sys_cmd(kMakeDirLine) != 0) return stepFailed(__LINE__, "/tmp/d1 directory creation failed\n");
    if (zul_sys_cmd(kEmptyDirLine) != 0) return stepFailed(__LINE__, "Cleaning of /tmp/d1 failed\n");
    std::string remote = directory.empty() ? file : directory + "/" + file;
    std::string local = std::string(kTransferDir) + file;
    std::string hostWord = host;
    char tftp[] = "tftp", v4[] = "-4", command[] = "-c", get[] = "get";
    // The argument list takes writable char pointers, hence the local arrays and the strings' own
    // buffers. Those strings must stay alive and unchanged until the call returns; the null ends
    // the list.
    char *args[] = {tftp, v4, hostWord.data(), command, get, remote.data(), local.data(), nullptr};
    std::FILE *stream = nullptr;
    const int exitStatus = execv_rpc(kTftp, args, &stream);
    // The stream is closed before the exit status is tested, so the failure return does not leave
    // it open.
    if (stream != nullptr) std::fclose(stream);
    if (exitStatus != 0) return stepFailed(__LINE__, "TFTP file transfer failed\n");
    char path[512];
    struct stat st {};
    // A zero exit status is not enough: the result must be a regular file with at least one byte.
    // lstat does not follow a symbolic link, so a link in its place fails the test.
    if (plat_path(local.c_str(), path, sizeof path) == nullptr || ::lstat(path, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size <= 0)
        return stepFailed(__LINE__, "Copied file has zero bytes size\n");
    VelmarPrint("Successfully copied %s to /tmp/d1", file.c_str());
    return VELMAR_OK;
}

} // extern "C"
