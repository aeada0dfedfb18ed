// velmar-remote: the remote-access host (remote interface).
//
//   velmar-remote [-u USER] [--client-addr ADDR] [--cap BITS] [--upload LOCAL=/fwupd/NAME]...
//                 [--download /fwupd/NAME=LOCAL]... [--chunk-out FILE] [--] SUBCOMMAND [OPTIONS...]
//
// Uploads and downloads named on the command line are files of the transfer directory (/fwupd/<name>) only.
//
// The password is read from VELMAR_PASSWORD (never from the command line). The user is authenticated by the
// session manager before anything runs; the session id and privilege mask come from that login. Uploads are
// placed at their controller paths before the command runs; after it, the host buffer is written to standard
// output, the chunk-transfer file of the session is collected (to --chunk-out, else to standard output) and
// the downloads are copied out and removed from the controller.
//
// The commands that move a client file name it themselves, and the host moves it as the remote-access service
// does (kTransferRules): "sslcertupload -f cert.pem -t 1" uploads cert.pem as /fwupd/sslcertupload.tmp,
// "set -f cfg.xml -t xml" uploads cfg.xml as /tmp/<session id>_xmlconfig, "get -f cfg.xml -t xml" brings the
// export /tmp/<session id>_cfg.xml to cfg.xml, "fwupdate -p -u -d IMAGE" uploads IMAGE as /fwupd/fwimg.tmp and
// "raid set exportlog:<FQDD> -f FILE" brings /fwupd/<session id>_remoteraidttylog to FILE.
//
// Every exit writes VELMAR_STATUS_FILE; the host's own failures have statuses of their own (host::HostStatus).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host_common.h"
#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_command.h"

namespace {

constexpr const char *kProgram = "velmar-remote";

// A file moved between the client and the controller. An implied transfer comes from the command's own file
// option: its controller path may hold "{sid}" (the session id), it is always removed from the controller after
// the command, and a download reaches the client only when the command succeeded.
struct Transfer {
    std::string local, controller;
    bool implied = false;
    std::string renamed; // an implied upload that the command renames: the controller path it moves to
};

bool splitPair(const char *arg, std::string &left, std::string &right) {
    const char *eq = std::strchr(arg, '=');
    if (eq == nullptr) return false;
    left.assign(arg, eq);
    right.assign(eq + 1);
    return !left.empty() && !right.empty();
}

// The words of the command line from the subcommand on.
struct Line {
    int argc;
    char **argv;
    int subcommand;

    // The value of a short option ("-f NAME" or "-fNAME"), or empty.
    std::string value(const char *option) const {
        const size_t len = std::strlen(option);
        for (int k = subcommand + 1; k < argc; ++k) {
            if (std::strcmp(argv[k], option) == 0) return k + 1 < argc ? argv[k + 1] : "";
            if (std::strncmp(argv[k], option, len) == 0 && argv[k][len] != '\0') return argv[k] + len;
        }
        return {};
    }
    bool has(const char *word) const {
        for (int k = subcommand + 1; k < argc; ++k)
            if (std::strcmp(argv[k], word) == 0) return true;
        return false;
    }
};

// The chassis form of the XML configuration export and import: an XML file without a network share.
bool xmlChassisFile(const Line &l) {
    const std::string module = l.value("-m");
    return textkit::equalNoCase(l.value("-t"), "xml") && l.value("-l").empty() &&
           (module.empty() || textkit::equalNoCase(module, "chassis"));
}

// A firmware image that the client uploads (-p).
bool firmwareUpload(const Line &l) { return l.has("-p"); }

// The controller log export to the remote tool: raid [set] exportlog:<FQDD> (or exportTTYlog) without a share
// and without showing the log.
bool raidLogToClient(const Line &l) {
    int at = l.subcommand + 1;
    if (at < l.argc && textkit::equalNoCase(l.argv[at], "set")) ++at;
    if (at >= l.argc) return false;
    const std::string_view op = l.argv[at];
    const size_t colon = op.find(':');
    const std::string_view name = op.substr(0, colon);
    if (!textkit::equalNoCase(name, "exportlog") && !textkit::equalNoCase(name, "exportTTYlog")) return false;
    return l.value("-l").empty() && !l.has("-v") && !l.has("-vv");
}

// The client files of the commands that move one: the client names its own file with the option; the host puts
// an upload at the controller path before the command and takes a download from there after it. In a controller
// path "{name}" is the option's value, which must then be a plain file name.
struct TransferRule {
    const char *subcommand;
    const char *option;
    const char *controllerPath;
    bool upload;
    bool (*applies)(const Line &) = nullptr;
    const char *renamedTo = nullptr;    // an upload that the command renames: where it goes
    const char *defaultLocal = nullptr; // a download whose option is not given: the client's file
};

constexpr TransferRule kTransferRules[] = {
    {"sslcertupload", "-f", "/fwupd/sslcertupload.tmp", true},
    {"sslcertupload", "-k", "/fwupd/sslkeycertupload.tmp", true},
    {"krbkeytabupload", "-f", "/fwupd/sslcertupload.tmp", true},
    {"sshpkauth", "-f", "/fwupd/authorized_keys", true},
    {"sslcertdownload", "-f", "/fwupd/sslcertdownload.tmp", false},
    {"sslcsrgen", "-f", "/fwupd/sslcsrgen.tmp", false},
    // The XML import takes the client's file as the session's upload and renames it after the -f name; the
    // export leaves its file under the session id and the -f name.
    {"set", "-f", "/tmp/{sid}_xmlconfig", true, xmlChassisFile, "/tmp/{sid}_{name}"},
    {"get", "-f", "/tmp/{sid}_{name}", false, xmlChassisFile},
    {"fwupdate", "-d", "/fwupd/fwimg.tmp", true, firmwareUpload},
    // Without -f the log keeps the name of the controller's own log file, as on a share.
    {"raid", "-f", "/fwupd/{sid}_remoteraidttylog", false, raidLogToClient, nullptr, "velmartty.log"},
};

// A controller path of a rule with the option's value put in; empty when the value is no plain name.
std::string rulePath(const char *pattern, const std::string &name) {
    std::string path = pattern;
    if (const size_t at = path.find("{name}"); at != std::string::npos) {
        if (!host::plainName(name)) return {};
        path.replace(at, 6, name);
    }
    return path;
}

// The transfers that the command line implies; a controller path that a --upload or --download names already
// is left to that one.
void impliedTransfers(const Line &l, std::vector<Transfer> &uploads, std::vector<Transfer> &downloads) {
    const auto named = [](const std::vector<Transfer> &list, const std::string &path) {
        for (const Transfer &t : list)
            if (t.controller == path) return true;
        return false;
    };
    for (const TransferRule &r : kTransferRules) {
        if (std::strcmp(l.argv[l.subcommand], r.subcommand) != 0) continue;
        if (r.applies != nullptr && !r.applies(l)) continue;
        std::string local = l.value(r.option);
        if (local.empty() && r.defaultLocal != nullptr) local = r.defaultLocal;
        if (local.empty()) continue;
        Transfer t;
        t.local = local;
        t.controller = rulePath(r.controllerPath, local);
        t.implied = true;
        if (t.controller.empty()) continue; // the command refuses such a name itself
        if (r.renamedTo != nullptr) t.renamed = rulePath(r.renamedTo, local);
        std::vector<Transfer> &list = r.upload ? uploads : downloads;
        if (!named(list, t.controller)) list.push_back(t);
    }
}

int usage() {
    std::fputs(
        "usage: velmar-remote [-u USER] [--client-addr ADDR] [--cap BITS] [--upload LOCAL=/fwupd/NAME]...\n"
        "                     [--download /fwupd/NAME=LOCAL]... [--chunk-out FILE] [--] SUBCOMMAND [OPTIONS...]\n"
        "  VELMAR_PASSWORD               the user's password (required; never on the command line)\n"
        "  -u USER                       the user to log in as (default root)\n"
        "  --client-addr ADDR            the client's address as the controller sees it (default 192.0.2.10)\n"
        "  --cap BITS                    the client's capability bits (1: chunked output)\n"
        "  --upload LOCAL=/fwupd/NAME    places a client file in the transfer directory before the command\n"
        "  --download /fwupd/NAME=LOCAL  brings a file of the transfer directory to the client after the command\n"
        "  --chunk-out FILE              saves the chunked output (chassislog export, --cap 1 listings) in FILE\n"
        "Client files named by the commands move by themselves: sslcertupload -f/-k, krbkeytabupload -f,\n"
        "sshpkauth -f, sslcertdownload -f, sslcsrgen -f, set/get -f NAME.xml -t xml, fwupdate -p -u -d IMAGE,\n"
        "raid set exportlog:FQDD [-f FILE].\n"
        "VELMAR_STATUS_FILE receives the status of every run. Exit: 0 success, 1 the command failed, 2 the host\n"
        "failed (its own status).\n",
        stderr);
    return host::finish(kProgram, host::kHostUsage);
}

// The host's own options, ahead of the subcommand.
struct Options {
    std::string user = "root", clientAddr = "192.0.2.10", chunkOut;
    unsigned long cap = 0;
    std::vector<Transfer> uploads, downloads;
    int subcommand = 0; // index of the subcommand word
};

bool parseCap(const char *text, unsigned long &cap) {
    char *end = nullptr;
    errno = 0;
    cap = std::strtoul(text, &end, 0);
    return *text != '\0' && *text != '-' && *end == '\0' && errno == 0 && cap <= 0xFFFF;
}

// Reads the host's options; false on a malformed one or without a subcommand.
bool parseOptions(int argc, char **argv, Options &o) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.rfind("-", 0) != 0) break;
        if (i + 1 >= argc) return false;
        const char *v = argv[++i];
        Transfer t;
        if (a == "-u") o.user = v;
        else if (a == "--client-addr") o.clientAddr = v;
        else if (a == "--cap") {
            if (!parseCap(v, o.cap)) return false;
        } else if (a == "--chunk-out") o.chunkOut = v;
        else if (a == "--upload" && splitPair(v, t.local, t.controller)) o.uploads.push_back(t);
        else if (a == "--download" && splitPair(v, t.controller, t.local)) o.downloads.push_back(t);
        else return false;
    }
    o.subcommand = i;
    return i < argc;
}

// The client side of the transfers, before anything runs: every upload can be read and every client file to be
// written can be made. 0, or the host status after its message.
uint32_t checkClientFiles(const Options &o) {
    for (const Transfer &t : o.uploads)
        if (const int e = host::clientReadable(t.local); e != 0) {
            std::fprintf(stderr, "%s: cannot upload %s: %s\n", kProgram, t.local.c_str(), std::strerror(e));
            return host::kHostUpload;
        }
    std::vector<std::string> targets;
    for (const Transfer &t : o.downloads) targets.push_back(t.local);
    if (!o.chunkOut.empty()) targets.push_back(o.chunkOut);
    for (const std::string &target : targets)
        if (const int e = host::clientWritable(target); e != 0) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, target.c_str(), std::strerror(e));
            return host::kHostClientWrite;
        }
    return 0;
}

// The machine path of a transfer's controller path: an implied one with the session id put in, a named one
// only in the transfer directory.
std::string machinePath(const Transfer &t, const std::string &controller, uint32_t sid) {
    if (!t.implied) return host::transferPath(controller);
    std::string path = controller;
    if (const size_t at = path.find("{sid}"); at != std::string::npos) path.replace(at, 5, std::to_string(sid));
    return host::controllerPath(path);
}

// Removes the files the host placed or the command left for it.
void removeFiles(const std::vector<std::string> &files) {
    for (const std::string &file : files) unlink(file.c_str());
}

// Places the uploads (an empty file is a file too); 0, or the host status after the message, with what was
// placed removed. placed receives every controller file to remove once the command has ended.
uint32_t placeUploads(const std::vector<Transfer> &uploads, uint32_t sid, std::vector<std::string> &placed) {
    for (const Transfer &t : uploads) {
        const std::string dest = machinePath(t, t.controller, sid);
        host::CopyResult copied;
        if (!dest.empty()) copied = host::copyFile(t.local, dest, false);
        if (dest.empty() || !copied) {
            if (dest.empty())
                std::fprintf(stderr, "%s: cannot upload %s to %s: not a file of the transfer directory\n", kProgram,
                             t.local.c_str(), t.controller.c_str());
            else
                std::fprintf(stderr, "%s: cannot upload %s: %s\n", kProgram, t.local.c_str(),
                             std::strerror(copied.error));
            removeFiles(placed);
            placed.clear();
            return host::kHostUpload;
        }
        placed.push_back(dest);
        if (!t.renamed.empty())
            if (const std::string renamed = machinePath(t, t.renamed, sid); !renamed.empty()) placed.push_back(renamed);
    }
    return 0;
}

// Runs the command line in the library on the remote interface and writes the host buffer to standard output.
VelmarStatus runRemote(int argc, char **argv, const Options &o, uint32_t sid, uint32_t priv) {
    // argv for the library: the program word, then the subcommand and its options.
    std::vector<char *> args;
    args.push_back(const_cast<char *>("velmar"));
    for (int k = o.subcommand; k < argc; ++k) args.push_back(argv[k]);
    args.push_back(nullptr);

    setenv("REMOTE_ADDR", o.clientAddr.c_str(), 1);
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);
    VelmarSetCapability(static_cast<uint16_t>(o.cap));
    VelmarSetRemoteVelmarCmd(argv[o.subcommand]);
    static char buffer[1024 * 1024];
    VelmarSetOutputBuffer(buffer, sizeof buffer);
    const VelmarStatus status = VelmarMain(static_cast<int>(args.size()) - 1, args.data(), VELMAR_IF_REMOTE);
    host::writeWhole(buffer);
    VelmarSetOutputBuffer(nullptr, 0);
    return status;
}

// A failure of the host after the command: the first one counts.
void hostFailure(uint32_t &failure, uint32_t status) {
    if (failure == 0) failure = status;
}

// Collects the session's chunk-transfer file (to chunkOut, else to standard output) and removes it.
void collectChunkFile(uint32_t sid, const std::string &chunkOut, uint32_t &failure) {
    char chunkName[64];
    std::snprintf(chunkName, sizeof chunkName, VELMAR_CHUNK_TRANSFER_FMT, sid);
    const std::string chunk = host::controllerPath(chunkName);
    if (chunk.empty() || access(chunk.c_str(), F_OK) != 0) return;
    if (!chunkOut.empty()) {
        if (const host::CopyResult c = host::copyFile(chunk, chunkOut, true); !c) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, chunkOut.c_str(), std::strerror(c.error));
            hostFailure(failure, c.atSource ? host::kHostDownload : host::kHostClientWrite);
        }
    } else if (const velmar::File f(std::fopen(chunk.c_str(), "r")); f) {
        host::copyStream(f.get(), stdout);
    }
    unlink(chunk.c_str());
}

// Copies the downloads out and removes them: a named one once it reached the client, an implied one always
// (and it reaches the client only after a command that succeeded).
void collectDownloads(const std::vector<Transfer> &downloads, uint32_t sid, bool succeeded, uint32_t &failure) {
    for (const Transfer &t : downloads) {
        const std::string src = machinePath(t, t.controller, sid);
        if (t.implied && !succeeded) {
            if (!src.empty()) unlink(src.c_str());
            continue;
        }
        if (src.empty()) {
            std::fprintf(stderr, "%s: cannot download %s: %s\n", kProgram, t.controller.c_str(),
                         t.implied ? "the controller refuses the path" : "not a file of the transfer directory");
            hostFailure(failure, host::kHostDownload);
            continue;
        }
        const host::CopyResult c = host::copyFile(src, t.local, true);
        if (!c && c.atSource) {
            std::fprintf(stderr, "%s: cannot download %s: %s\n", kProgram, t.controller.c_str(),
                         std::strerror(c.error));
            hostFailure(failure, host::kHostDownload);
        } else if (!c) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, t.local.c_str(), std::strerror(c.error));
            hostFailure(failure, host::kHostClientWrite);
        }
        if (c || t.implied) unlink(src.c_str());
    }
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) return usage();
    impliedTransfers(Line{argc, argv, o.subcommand}, o.uploads, o.downloads);
    if (const uint32_t s = checkClientFiles(o); s != 0) return host::finish(kProgram, s);

    const char *password = std::getenv("VELMAR_PASSWORD");
    if (password == nullptr || *password == '\0')
        return host::fail(kProgram, host::kHostNoPassword, "no password given for user '%s' (set VELMAR_PASSWORD)",
                          o.user.c_str());
    uint32_t sid = 0, priv = 0;
    if (ssn_login(o.user.c_str(), password, o.clientAddr.c_str(), &sid, &priv) != 0) {
        if (host::stateBroken(kProgram)) return host::finish(kProgram, host::kHostStateBroken);
        return host::fail(kProgram, host::kHostLoginFailed, "login failed for user '%s'", o.user.c_str());
    }
    std::vector<std::string> placed;
    if (const uint32_t s = placeUploads(o.uploads, sid, placed); s != 0) {
        ssn_close(sid);
        return host::finish(kProgram, s);
    }
    VelmarStatus status = runRemote(argc, argv, o, sid, priv);
    uint32_t failure = 0;
    collectChunkFile(sid, o.chunkOut, failure);
    collectDownloads(o.downloads, sid, status == VELMAR_OK, failure);
    // What the host uploaded (configuration files with passwords among them) does not stay on the controller
    // once the command has ended, as with the remote-access service.
    removeFiles(placed);
    if (status == VELMAR_OK) status = failure;
    status = host::outputStatus(status, kProgram);
    ssn_close(sid);
    return host::finish(kProgram, status);
}
