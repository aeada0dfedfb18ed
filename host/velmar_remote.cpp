// velmar-remote: the remote-access host (remote interface).
//
//   velmar-remote [-u USER] [--client-addr ADDR] [--cap BITS] [--upload LOCAL=CONTROLLERPATH]...
//                 [--download CONTROLLERPATH=LOCAL]... [--chunk-out FILE] [--] SUBCOMMAND [OPTIONS...]
//
// Uploads and downloads are files of the transfer directory (/fwupd/<name>) only.
//
// The password is read from VELMAR_PASSWORD (never from the command line). The user is authenticated by the
// session manager before anything runs; the session id and privilege mask come from that login. Uploads are
// placed at their controller paths before the command runs; after it, the host buffer is written to standard
// output, the chunk-transfer file of the session is collected (to --chunk-out, else to standard output) and
// the downloads are copied out and removed from the controller. The certificate, keytab, signing-request and
// key commands move their files by themselves: "sslcertupload -f cert.pem -t 1" uploads cert.pem as
// /fwupd/sslcertupload.tmp, "sslcertdownload -f out.pem -t 1" collects /fwupd/sslcertdownload.tmp as out.pem.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_common.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_command.h"

namespace {

struct Transfer {
    std::string local, controller;
};

bool splitPair(const char *arg, std::string &left, std::string &right) {
    const char *eq = std::strchr(arg, '=');
    if (eq == nullptr) return false;
    left.assign(arg, eq);
    right.assign(eq + 1);
    return !left.empty() && !right.empty();
}

// The transfer files of the certificate, keytab, signing-request and key commands: the client names its own
// file with -f (and -k); the host puts an upload at the fixed controller path before the command and takes a
// download from there after it.
struct TransferRule {
    const char *subcommand;
    const char *option;
    const char *controllerPath;
    bool upload;
};

constexpr TransferRule kTransferRules[] = {
    {"sslcertupload", "-f", "/fwupd/sslcertupload.tmp", true},
    {"sslcertupload", "-k", "/fwupd/sslkeycertupload.tmp", true},
    {"krbkeytabupload", "-f", "/fwupd/sslcertupload.tmp", true},
    {"sshpkauth", "-f", "/fwupd/authorized_keys", true},
    {"sslcertdownload", "-f", "/fwupd/sslcertdownload.tmp", false},
    {"sslcsrgen", "-f", "/fwupd/sslcsrgen.tmp", false},
};

// The value of a short option in the words ("-f NAME" or "-fNAME"), or empty.
std::string optionValue(int argc, char **argv, int from, const char *option) {
    const size_t len = std::strlen(option);
    for (int k = from; k < argc; ++k) {
        if (std::strcmp(argv[k], option) == 0) return k + 1 < argc ? argv[k + 1] : "";
        if (std::strncmp(argv[k], option, len) == 0 && argv[k][len] != '\0') return argv[k] + len;
    }
    return {};
}

void transfersOf(int argc, char **argv, int subcommand, std::vector<Transfer> &uploads,
                 std::vector<Transfer> &downloads) {
    for (const TransferRule &r : kTransferRules) {
        if (std::strcmp(argv[subcommand], r.subcommand) != 0) continue;
        const std::string local = optionValue(argc, argv, subcommand + 1, r.option);
        if (local.empty()) continue;
        (r.upload ? uploads : downloads).push_back({local, r.controllerPath});
    }
}

int usage() {
    std::fprintf(stderr, "usage: velmar-remote [-u USER] [--client-addr ADDR] [--cap BITS] "
                         "[--upload LOCAL=PATH] [--download PATH=LOCAL] [--chunk-out FILE] [--] SUBCOMMAND ...\n");
    return 2;
}

// The host's own options, ahead of the subcommand.
struct Options {
    std::string user = "root", clientAddr = "192.0.2.10", chunkOut;
    unsigned long cap = 0;
    std::vector<Transfer> uploads, downloads;
    int subcommand = 0; // index of the subcommand word
};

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
        else if (a == "--cap") o.cap = std::strtoul(v, nullptr, 0);
        else if (a == "--chunk-out") o.chunkOut = v;
        else if (a == "--upload" && splitPair(v, t.local, t.controller)) o.uploads.push_back(t);
        else if (a == "--download" && splitPair(v, t.controller, t.local)) o.downloads.push_back(t);
        else return false;
    }
    o.subcommand = i;
    return i < argc;
}

// Removes the files the host placed (uploads the command has not taken away).
void removeUploads(const std::vector<std::string> &placed) {
    for (const std::string &file : placed) unlink(file.c_str());
}

// Places the uploads in the transfer directory (an empty file is a file too); false (after the message, with
// what was placed removed) when one cannot be placed. placed receives every file placed.
bool placeUploads(const std::vector<Transfer> &uploads, std::vector<std::string> &placed) {
    for (const Transfer &t : uploads) {
        const std::string dest = host::transferPath(t.controller);
        if (dest.empty() || !host::copyFile(t.local, dest)) {
            std::fprintf(stderr, "velmar-remote: cannot upload %s\n", t.local.c_str());
            removeUploads(placed);
            placed.clear();
            return false;
        }
        placed.push_back(dest);
    }
    return true;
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

// Collects the session's chunk-transfer file (to chunkOut, else to standard output) and removes it.
void collectChunkFile(uint32_t sid, const std::string &chunkOut) {
    char chunkName[64];
    std::snprintf(chunkName, sizeof chunkName, VELMAR_CHUNK_TRANSFER_FMT, sid);
    const std::string chunk = host::controllerPath(chunkName);
    if (chunk.empty() || access(chunk.c_str(), F_OK) != 0) return;
    if (!chunkOut.empty()) {
        host::copyFile(chunk, chunkOut);
    } else if (const velmar::File f(std::fopen(chunk.c_str(), "r")); f) {
        host::copyStream(f.get(), stdout);
    }
    unlink(chunk.c_str());
}

// Copies the downloads (files of the transfer directory only) out and removes them.
void collectDownloads(const std::vector<Transfer> &downloads) {
    for (const Transfer &t : downloads) {
        const std::string src = host::transferPath(t.controller);
        if (src.empty()) {
            std::fprintf(stderr, "velmar-remote: cannot download %s\n", t.controller.c_str());
            continue;
        }
        if (host::copyFile(src, t.local)) unlink(src.c_str());
    }
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parseOptions(argc, argv, o)) return usage();
    transfersOf(argc, argv, o.subcommand, o.uploads, o.downloads);

    const char *password = std::getenv("VELMAR_PASSWORD");
    uint32_t sid = 0, priv = 0;
    if (password == nullptr || ssn_login(o.user.c_str(), password, o.clientAddr.c_str(), &sid, &priv) != 0) {
        if (host::stateBroken("velmar-remote")) return 2;
        std::fprintf(stderr, "velmar-remote: login failed for user '%s'\n", o.user.c_str());
        host::reportStatus(VELMAR_ERR_PRIVILEGE);
        return 2;
    }
    std::vector<std::string> placed;
    if (!placeUploads(o.uploads, placed)) {
        ssn_close(sid);
        return 2;
    }
    VelmarStatus status = runRemote(argc, argv, o, sid, priv);
    if (status != VELMAR_OK) host::printStateCause("velmar-remote");
    collectChunkFile(sid, o.chunkOut);
    collectDownloads(o.downloads);
    // What the host uploaded (configuration files with passwords among them) does not stay on the controller
    // once the command has ended, as with the remote-access service.
    removeUploads(placed);
    status = host::outputStatus(status, "velmar-remote");
    ssn_close(sid);
    host::reportStatus(status);
    return host::exitCode(status);
}
