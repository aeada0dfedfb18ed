// sshpkauth: the six public-key slots of the service account: view, upload (text or uploaded file), delete.
#include <argtable2.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cfg_mgr.h"
#include "chassis_log.h"
#include "config_common.h"
#include "session_mgr.h"
#include "str_helpers.h"
#include "velmar_handlers.h"
#include "velmar_prop.h"

using velmar::File;

// -i, -k and -p are text options, not integers, because they must accept "svcacct", "all" and
// hexadecimal values; readKeyIndex and privilegeBits do the conversion.
#define SSHPKAUTH_OPTIONS(OPT)                                                                                         \
    OPT(arg_lit, sshpkauth_v, arg_lit0("v", nullptr, "view"))                                                          \
    OPT(arg_lit, sshpkauth_d, arg_lit0("d", nullptr, "delete"))                                                        \
    OPT(arg_str, sshpkauth_i, arg_str0("i", nullptr, "index", nullptr))                                                \
    OPT(arg_str, sshpkauth_k, arg_str0("k", nullptr, "keyindex", nullptr))                                             \
    OPT(arg_str, sshpkauth_p, arg_str0("p", nullptr, "privilege", nullptr))                                            \
    OPT(arg_str, sshpkauth_t, arg_str0("t", nullptr, "text", nullptr))                                                 \
    OPT(arg_str, sshpkauth_f, arg_str0("f", nullptr, "file", nullptr))
VELMAR_OPTION_TABLE(sshpkauth, SSHPKAUTH_OPTIONS, 20)

extern "C" {

void **VelmarSshpkauthInit(void);
void VelmarSshpkauthUninit(void **table);
// Declared early because storeKey calls it before its definition. Both arguments are controller
// paths, which the function maps itself, so a caller must not pass the result of path().
int SshpkauthMoveFile(const char *source, const char *destination);

} // extern "C"

namespace {

// The file constants are controller paths and go through path() before a file is opened. storeKey
// saves this one unmapped as the configuration value.
constexpr const char kKeyFile[] = "/var/home/zuluser/.ssh/authorized_keys";
constexpr const char kWorkFile[] = "/tmp/auth_keys";
constexpr const char kUploadFile[] = "/fwupd/authorized_keys";
constexpr const char kKeysCfg[] = "CERTS_PK_authorized_keys";
// Stands in the key file as the line of an empty slot. Since the line number is the slot number, a
// slot is overwritten with this word and its line is not removed.
constexpr const char kUndefined[] = "UNDEFINED";
constexpr const char kIndexMessage[] = "Invalid syntax. User index must be svcacct and key index between 1 and 6.";
constexpr const char kSaveFailed[] = "Failed to save key file.";
constexpr int kSlots = 6;
constexpr size_t kKeyTextMax = 4096;
constexpr size_t kCommentMax = 16;
// Must stay above the 4095 decoded bytes that keyTextValid lets through.
constexpr size_t kDecodeBuffer = 4096;

std::string path(const char *controllerPath) { return velmar::cfgcmd::controllerFile(controllerPath); }

// Slot 3 gives "ZHC_SVC_ACCT_PRIVILEGE_3"; slots count from 1 here as in the key file.
std::string privilegeKey(int slot) { return "ZHC_SVC_ACCT_PRIVILEGE_" + std::to_string(slot); }

void event(const char *id) { XJVQLWRAPSubmitEvent(id, 0, 0); }
// The typed key index is passed as an argument of "%s", so a percent sign in it is not taken as a
// format.
void event(const char *id, const char *keyIndex) { XJVQLWRAPSubmitEventPrintfStyle(id, 0, 0, "%s", keyIndex); }

// Lets a caller report, log and return in one statement. The event id differs by the step that
// failed, while the user sees the same message.
VelmarStatus saveFailed(const char *id, const char *keyIndex) {
    VelmarError("%s", kSaveFailed);
    event(id, keyIndex);
    return VELMAR_ERR_FAILED;
}

// The lines of a file without their line ends; empty when it is missing, empty or unreadable.
std::vector<std::string> readLines(const std::string &file) {
    std::vector<std::string> lines;
    File f(std::fopen(file.c_str(), "r"));
    if (!f) return lines;
    char line[kKeyTextMax];
    while (std::fgets(line, sizeof line, f.get()) != nullptr) {
        std::string text = line;
        // Only the line feed is removed. A blank line is kept as an empty string, so entry n - 1
        // still belongs to slot n.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    return lines;
}

// Reads a big-endian length: the bytes 00 00 00 07 give 7. Widening each byte to uint32_t first
// keeps a high top byte from being shifted into the sign of an int.
uint32_t be32(const unsigned char *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Decodes the Base64 blob through the libcrypto BIO chain; -1 when the stream cannot be made.
int decodeBase64(const std::string &blob, unsigned char *out, size_t outSize) {
    // The stream reads straight from the string, so blob must outlive it; mode "r" is what makes
    // the const_cast harmless. keyTextValid has already refused an empty blob.
    FILE *stream = fmemopen(const_cast<char *>(blob.data()), blob.size(), "r");
    if (stream == nullptr) return -1;
    BIO *b64 = BIO_new(BIO_f_base64());
    // BIO_NOCLOSE leaves the stream with this function, which is why it is closed by hand on both
    // the failure and the normal path.
    BIO *source = BIO_new_fp(stream, BIO_NOCLOSE);
    if (b64 == nullptr || source == nullptr) {
        // Either pointer may be null here, and BIO_free accepts that. The two are not chained yet,
        // so each is freed by itself.
        BIO_free(b64);
        BIO_free(source);
        std::fclose(stream);
        return -1;
    }
    // Reads from b64 now pull their input from source, and BIO_free_all below releases the whole
    // chain.
    BIO_push(b64, source);
    // The blob is one line without a line end; without this flag the decoder expects the line
    // breaks of the usual Base64 layout.
    BIO_set_flags(b64, BIO_FLAGS_BASE64_NO_NL);
    // Decoded data is shorter than its Base64 text, so blob.size() is a sufficient limit and
    // outSize guards the buffer. The count, zero and negative values included, goes to the caller
    // for checking.
    const int n = BIO_read(b64, out, static_cast<int>(std::min(blob.size(), outSize)));
    BIO_free_all(b64);
    std::fclose(stream);
    return n;
}

// The decoded blob: length 7, the type word, two (RSA) or four (DSA) counted fields, nothing after.
bool blobMatches(const unsigned char *p, size_t n, std::string_view type) {
    // The size test must come first: it covers the 4 length bytes and the 7 letters of the type
    // word that the other two tests read.
    if (n < 11 || be32(p) != 7 || std::string_view(reinterpret_cast<const char *>(p + 4), 7) != type) return false;
    // An RSA key holds the exponent and the modulus, a DSA key holds p, q, g and y.
    const int fields = type == "ssh-rsa" ? 2 : 4;
    size_t pos = 11;
    for (int i = 0; i < fields; ++i) {
        // pos never passes n, so the unsigned difference cannot wrap around.
        if (n - pos < 4) return false;
        // Read as signed, a length from 0x80000000 upwards turns negative and is refused together
        // with zero.
        const auto len = static_cast<int32_t>(be32(p + pos));
        pos += 4;
        if (len <= 0 || static_cast<size_t>(len) > n - pos) return false;
        pos += static_cast<size_t>(len);
    }
    // Bytes left after the last field make the blob invalid even when every field was well formed.
    return pos == n;
}

// The type word, a blank, the blob, a blank: the blob must decode to exactly what its length promises and
// hold a public key of the type word.
bool keyTextValid(const std::string &text) {
    // Eight characters are needed before text[7] may be read.
    if (text.size() < 8 || text[7] != ' ') return false;
    const std::string type = text.substr(0, 7);
    if (type != "ssh-rsa" && type != "ssh-dss") return false;
    // The blank after the blob is required even when no comment follows; it marks where the blob
    // ends, and upload relies on it to find the comment.
    const size_t second = text.find(' ', 8);
    if (second == std::string::npos) return false;
    const std::string blob = text.substr(8, second - 8);
    const size_t length = blob.size();
    // Four Base64 characters carry three bytes, less one for each "=": 372 characters without
    // padding promise 279 bytes, and 8 characters ending in "==" promise 6 - 2 = 4.
    long expected = static_cast<long>(std::floor(static_cast<double>(length) * 0.75));
    if (length >= 2 && blob.compare(length - 2, 2, "==") == 0) expected -= 2;
    else if (length >= 1 && blob.back() == '=') expected -= 1;
    // Refuses an empty blob before the decoder is started and keeps the result below the size of
    // the buffer.
    if (expected <= 0 || expected > 4095) return false;
    std::vector<unsigned char> decoded(kDecodeBuffer);
    const int n = decodeBase64(blob, decoded.data(), decoded.size());
    // A decoder that stops early at a bad character, or fails with -1, misses the expected count.
    // As expected is positive, n can be converted to size_t after this test.
    if (n != expected) return false;
    return blobMatches(decoded.data(), static_cast<size_t>(n), type);
}

// The key text of an uploaded key file: the one-line form, or a block in the form of RFC 4716.
std::string keyTextOfFile(FILE *f) {
    std::vector<std::string> lines;
    // Two characters more than the longest key, for the line feed and the terminator, so a
    // one-line key of 4096 characters is read in one piece.
    char buffer[kKeyTextMax + 2];
    while (std::fgets(buffer, sizeof buffer, f) != nullptr) lines.emplace_back(buffer);
    auto chopped = [](std::string line) {
        if (!line.empty()) line.pop_back();
        return line;
    };
    if (lines.empty()) return {};
    // Without a marker line the file is taken as the one-line form, and lines after the first are
    // ignored.
    if (lines[0].find("PUBLIC KEY") == std::string::npos) return chopped(lines[0]);
    std::string text, comment;
    bool first = true;
    for (const std::string &line : lines) {
        // Skips the opening and the closing marker, which both contain these words.
        if (line.find("PUBLIC KEY") != std::string::npos) continue;
        if (line.find("Comment: ") != std::string::npos) {
            const size_t open = line.find('"');
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            // Takes what stands between the first two quotes and leaves the comment empty when
            // either is missing. After the cut to 16 characters, "admin workstation 7" becomes
            // "admin workstatio".
            comment = close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
            if (comment.size() > kCommentMax) comment.resize(kCommentMax);
            continue;
        }
        // The block form has no type word in front, so it is derived from the first body line. If
        // neither beginning is found no word is added, and keyTextValid judges the text as it is.
        if (first) {
            if (line.find("AAAAB3NzaC1yc2") != std::string::npos) text += "ssh-rsa ";
            else if (line.find("AAAAB3NzaC1kc3") != std::string::npos) text += "ssh-dss ";
            first = false;
        }
        text += chopped(line);
    }
    // The blank goes in even when the comment is empty, because keyTextValid needs it behind the
    // blob.
    if (!text.empty()) text += " " + comment;
    return text;
}

// Describes one slot write for storeKey. A delete is the same write with "UNDEFINED" as the text
// and "0x0" as the privilege. keyIndex is borrowed from the parsed options, so a request must not
// outlive the option table.
struct KeyRequest {
    int slot;
    const char *keyIndex; // the -k text as typed
    bool remove;          // a one-slot delete
    std::string text;
    std::string privilege;
};

// Writes the key file anew from the work copy, with the key text as line slot.
bool writeKeyFile(const KeyRequest &r) {
    // The old lines come from the work copy because storeKey has moved the key file there, and the
    // open below would truncate it in any case.
    const std::vector<std::string> old = readLines(path(kWorkFile));
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // write cannot land in another file.
    const int fd = ::open(path(kKeyFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) return false;
    // Once fdopen succeeds the stream owns the descriptor and closes it; before that it has to be
    // closed by hand.
    File f(fdopen(fd, "w"));
    if (!f) {
        ::close(fd);
        return false;
    }
    const std::string keyLine = r.text.find('\n') == std::string::npos ? r.text + "\n" : r.text;
    bool ok = true;
    // With one old line and slot 4 the file gets 4 lines: the old key, two of "UNDEFINED" and the
    // new key. With five old lines and slot 2 it keeps 5 and only the second changes.
    const int lines = std::max(static_cast<int>(old.size()), r.slot);
    for (int n = 1; n <= lines && ok; ++n) {
        if (n == r.slot) ok = std::fputs(keyLine.c_str(), f.get()) >= 0;
        else if (n <= static_cast<int>(old.size()))
            ok = std::fprintf(f.get(), "%s\n", old[static_cast<size_t>(n - 1)].c_str()) >= 0;
        else ok = std::fprintf(f.get(), "%s\n", kUndefined) >= 0;
    }
    // Flushing brings out write errors, such as a full disk, while they can still be returned; the
    // close that follows reports nothing.
    return std::fflush(f.get()) == 0 && ok;
}

// Writes key/value pairs in one configuration transaction; abandoned when any write or the commit fails.
bool saveInTransaction(const std::vector<std::pair<std::string, std::string>> &items) {
    // An id that is still 0 after the open counts as failure, even when the call itself reported
    // success.
    uint32_t tx = 0;
    if (cfgUnitOfWorkOp(CFG_UOW_OPEN, &tx) != 0 || tx == 0) return false;
    for (const auto &[key, value] : items)
        if (cfgSetByName(CFG_WAIT_DEFAULT, velmar::cfgq::inTransaction(tx), key.c_str(), value.c_str()) != 0) {
            cfgUnitOfWorkOp(CFG_UOW_ABANDON, &tx);
            return false;
        }
    // A failed commit leaves the transaction to be given up, so the abandon is needed here as
    // well.
    if (cfgUnitOfWorkOp(CFG_UOW_COMMIT, &tx) != 0) {
        cfgUnitOfWorkOp(CFG_UOW_ABANDON, &tx);
        return false;
    }
    return true;
}

// The id of an account of the account files (/etc/passwd, /etc/group) themselves, read with the C library's
// readers of those files: a statically linked program cannot load the library's name-service modules, which
// getpwnam and getgrnam would load.
template <typename Entry, typename Id>
bool accountId(const char *file, const char *name, Entry *(*next)(FILE *), char *Entry::*nameOf, Id Entry::*idOf,
               Id &id) {
    // The member pointers let one loop serve passwd and group entries. id is written only on a
    // match, so a caller must not use it after false.
    FILE *f = std::fopen(file, "re");
    if (f == nullptr) return false;
    bool found = false;
    while (const Entry *e = next(f)) {
        if (std::strcmp(e->*nameOf, name) != 0) continue;
        // The readers return storage that they reuse, so the number is copied out before the next
        // read or the close.
        id = e->*idOf;
        found = true;
        break;
    }
    std::fclose(f);
    return found;
}

// Leaves the key file readable by the SSH service only: mode 0640, the service account's owner and group.
void finishKeyFile() {
    // Runs at the end of storeKey whether it succeeded or not. After a rollback the work copy has
    // normally been moved back already, and the unlink then does nothing.
    unlink(path(kWorkFile).c_str());
    const std::string file = path(kKeyFile);
    struct stat st {};
    // With no key file there is nothing to give rights to.
    if (stat(file.c_str(), &st) != 0) return;
    chmod(file.c_str(), 0640);
    uid_t user = 0;
    gid_t group = 0;
    // The owner changes only when both ids were found. A failed chown is traced and does not alter
    // the result of the command.
    if (accountId("/etc/passwd", "zuluser", fgetpwent, &passwd::pw_name, &passwd::pw_uid, user) &&
        accountId("/etc/group", "zulusers", fgetgrent, &group::gr_name, &group::gr_gid, group) &&
        chown(file.c_str(), user, group) != 0)
        velmar::traceDebug("sshpkauth", __LINE__, "SSHPKAUTH chown failed.");
}

// Moves the key file to the work copy, writes a new one from it, then saves path and privilege in
// the configuration. The work copy is the way back: when either later step fails, the new file is
// dropped and the copy moved into place again.
VelmarStatus storeKey(const KeyRequest &r) {
    const char *backupFailed = r.remove ? "SWC8538" : "SWC8535";
    // The destructor covers every return below, after any rollback, so the work copy is not left
    // behind and a restored file also gets its mode and owner.
    struct Finish {
        ~Finish() { finishKeyFile(); }
    } finish;
    if (SshpkauthMoveFile(kKeyFile, kWorkFile) != 0) return saveFailed(backupFailed, r.keyIndex);
    if (!writeKeyFile(r)) {
        unlink(path(kKeyFile).c_str());
        SshpkauthMoveFile(kWorkFile, kKeyFile);
        return saveFailed(backupFailed, r.keyIndex);
    }
    // Both values are saved together after the file is written, so the configuration does not get
    // the new privilege while the slot still holds its old line.
    if (!saveInTransaction({{kKeysCfg, kKeyFile}, {privilegeKey(r.slot), r.privilege}})) {
        unlink(path(kKeyFile).c_str());
        SshpkauthMoveFile(kWorkFile, kKeyFile);
        return saveFailed("SWC8538", r.keyIndex);
    }
    if (r.remove) {
        VelmarPrint("Key successfully deleted");
        event("SWC8539", r.keyIndex);
    } else {
        VelmarPrint("Key successfully uploaded");
        event("SWC8540", r.keyIndex);
    }
    return VELMAR_OK;
}

// The request is taken by value because the key text is completed or shortened here before it is
// stored.
VelmarStatus upload(KeyRequest r) {
    if (sshpkauth_f->count > 0) {
        // The text comes from the fixed upload location; the value given to -f is not used as a
        // path here.
        File f(std::fopen(path(kUploadFile).c_str(), "r"));
        if (!f) return saveFailed("SWC8535", r.keyIndex);
        r.text = keyTextOfFile(f.get());
    }
    // -t is used only when the file gave no text, so a file takes precedence when both are
    // present.
    if (r.text.empty() && sshpkauth_t->count > 0) r.text = sshpkauth_t->sval[0];
    if (r.text.empty()) return saveFailed("SWC8536", r.keyIndex);
    if (r.text.size() > kKeyTextMax) {
        VelmarError("Key is too long.");
        event("SWC8537", r.keyIndex);
        return VELMAR_ERR_FAILED;
    }
    if (!keyTextValid(r.text)) {
        VelmarError("Key text appears to be corrupt.");
        event("SWC8536", r.keyIndex);
        return VELMAR_ERR_FAILED;
    }
    // keyTextValid guarantees this blank. With a 372-character blob it is at position 380, so the
    // comment starts at 381, and a text of size 381 has none.
    const size_t commentAt = r.text.find(' ', 8) + 1;
    if (commentAt >= r.text.size()) {
        const std::string added = std::string("service_") + r.keyIndex;
        // Slot text "2" gives "service_2". The index is used as typed, so "0x2" gives
        // "service_0x2". The addition is cut so that the text stays within kKeyTextMax.
        r.text += added.substr(0, kKeyTextMax > r.text.size() ? kKeyTextMax - r.text.size() : 0);
        VelmarPrint("No comment for Key: Adding %s%s automatically.", "service_", r.keyIndex);
    } else if (r.text.size() - commentAt > kCommentMax) {
        r.text.resize(commentAt + kCommentMax);
    }
    return storeKey(r);
}

// The file is removed only after the transaction has gone through, so a failed save leaves the
// keys and their privileges as they were.
VelmarStatus deleteAll() {
    std::vector<std::pair<std::string, std::string>> items = {{kKeysCfg, "[UNDEFINED]"}};
    // All six privileges and the key file entry share one transaction, so the slots are cleared
    // together or not at all.
    for (int n = 1; n <= kSlots; ++n) items.emplace_back(privilegeKey(n), "0x0");
    if (!saveInTransaction(items)) {
        VelmarError("%s", kSaveFailed);
        event("SWC8533");
        return VELMAR_ERR_FAILED;
    }
    unlink(path(kKeyFile).c_str());
    event("SWC8534");
    VelmarPrint("All keys successfully deleted");
    return VELMAR_OK;
}

// format is used only when numbered is true, which is why view may pass a null pointer for a
// single slot. A failed read prints an empty privilege and returns the error.
VelmarStatus showPrivilege(const char *format, int slot, bool numbered) {
    char value[16] = "";
    const uint32_t rc =
        cfgGetByName(CFG_WAIT_DEFAULT, velmar::cfgq::plain(), privilegeKey(slot).c_str(), value, sizeof value);
    if (rc != 0) value[0] = '\0';
    if (numbered) VelmarPrint(format, slot, value);
    else VelmarPrint("Privilege=%s", value);
    return rc;
}

VelmarStatus view(bool all, int slot) {
    const std::vector<std::string> lines = readLines(path(kKeyFile));
    if (!all) {
        // run has limited slot to 1 through 6; a slot beyond the end of the file has never been
        // written and shows as undefined.
        const bool have = slot <= static_cast<int>(lines.size());
        VelmarPrint("Key=%s", have ? lines[static_cast<size_t>(slot - 1)].c_str() : kUndefined);
        return showPrivilege(nullptr, slot, false);
    }
    for (size_t n = 0; n < lines.size(); ++n) VelmarPrint("Key %d=%s", static_cast<int>(n + 1), lines[n].c_str());
    // Pads the list to six entries: with two lines in the file, keys 3 to 6 are printed as
    // undefined.
    for (int n = static_cast<int>(lines.size()) + 1; n <= kSlots; ++n) VelmarPrint("Key %d=%s", n, kUndefined);
    VelmarStatus rc = VELMAR_OK;
    for (int n = 1; n <= kSlots; ++n) rc = showPrivilege("Privilege %d=%s", n, true);
    return rc;
}

// A privilege text as StrIsNumeric (decimal) or StrIsHexValue (hexadecimal) accepts it.
uint32_t privilegeBits(const char *text) {
    // Decimal is tried first, so "10" is ten while "0x10" is sixteen; strtoul accepts the prefix
    // in base 16.
    if (StrIsNumeric(text)) return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
}

// The -k value: a slot from 1 to 6, or "all" (all true, slot 6); a number above 6 gives 7. False (after the
// index message) for a value that is not a number.
bool readKeyIndex(const char *keyIndex, bool &all, long &slot) {
    all = false;
    // Without -k the slot stays 0, which run refuses with the index message.
    slot = 0;
    if (keyIndex == nullptr) return true;
    if (std::strcmp(keyIndex, "all") == 0) {
        all = true;
        // Any slot in the valid range would do here; it lets "all" pass the range check in run.
        slot = kSlots;
        return true;
    }
    char *end = nullptr;
    // strtoul sets errno on overflow but does not clear it, so an older error would otherwise
    // refuse a good number.
    errno = 0;
    // Base 0 takes the base from the prefix: "0x2" is 2 and "010" is 8. Trailing characters, as in
    // "2x", are refused below.
    const unsigned long n = std::strtoul(keyIndex, &end, 0);
    if (errno != 0 || end == keyIndex || *end != '\0') {
        VelmarPrint("%s", kIndexMessage);
        return false;
    }
    // Clamping before the conversion to long keeps huge values from turning negative: "-1" wraps
    // to the largest unsigned value and becomes 7, which run refuses.
    slot = n > static_cast<unsigned long>(kSlots) ? kSlots + 1 : static_cast<long>(n);
    return true;
}

// The options of an upload; the last refusal (after every message), reported once -i and -k are checked.
VelmarStatus uploadOptions() {
    // Each check prints its own message and a later one replaces the stored status, so the user
    // sees all the problems in one run.
    VelmarStatus pending = VELMAR_OK;
    if (sshpkauth_p->count > 0 && !StrIsNumeric(sshpkauth_p->sval[0]) && !StrIsHexValue(sshpkauth_p->sval[0])) {
        VelmarError("Invalid syntax. Privilege level incorrectly specified.");
        pending = VELMAR_ERR_SYNTAX;
    }
    if (sshpkauth_f->count > 0 && VelmarGetOutputContext() != VELMAR_IF_REMOTE) {
        VelmarError("The specified option is not supported with the interface being used. It is only supported "
                    "on the %s interface(s).",
                    "remote");
        pending = VELMAR_ERR_NOT_SUPPORTED;
    }
    if (sshpkauth_t->count == 0 && sshpkauth_f->count == 0) {
        VelmarError("Invalid syntax. Missing key text or key file option.");
        pending = VELMAR_ERR_SYNTAX;
    }
    return pending;
}

// Deletes or uploads a key for a caller with configuration rights.
VelmarStatus change(bool remove, bool all, long slot, const char *keyIndex) {
    SsnRecord record;
    std::memset(&record, 0, sizeof record);
    // A session that cannot be read is treated like one without the right, and this stands before
    // every change to file or configuration.
    if (ssn_entry_getinfop(VelmarGetSidValue(), &record) != 0 || (record.privMask & VELMAR_PRIV_CONFIG_ADMIN) == 0)
        return velmar::cfgcmd::privilegeError();
    if (remove && all) return deleteAll();
    // Starts out as a delete request; an upload replaces the text and, when -p is given, the
    // privilege.
    KeyRequest request{static_cast<int>(slot), keyIndex, remove, kUndefined, "0x0"};
    if (remove) return storeKey(request);
    // A key slot never gets privileges its uploader does not hold; without -p it gets none.
    if (sshpkauth_p->count > 0) {
        // Leaves the requested bits that the session lacks: a request for 0x1f from a session
        // holding 0x0f leaves 0x10 and is refused.
        if ((privilegeBits(sshpkauth_p->sval[0]) & ~record.privMask) != 0) return velmar::cfgcmd::privilegeError();
        request.privilege = sshpkauth_p->sval[0];
    }
    // The placeholder must go, because upload reads -t only while the text is empty.
    request.text.clear();
    return upload(request);
}

// Parses the options, settles the action and the slot, and only then calls view or change. The
// table lives in this frame, so keyIndex and the option pointers stay valid throughout the call.
VelmarStatus run(int argc, char **argv) {
    velmar::OptionTable table(VelmarSshpkauthInit, VelmarSshpkauthUninit);
    if (argc <= 1) return velmar::cfgcmd::syntaxError();
    if (!table) return VELMAR_ERR_SYNTAX;
    if (VelmarStatus s = table.parse(argc, argv); s != VELMAR_OK) return s;
    // The three actions exclude each other: -d wins over -v, and with neither the command is an
    // upload.
    const bool remove = sshpkauth_d->count > 0, show = !remove && sshpkauth_v->count > 0, put = !remove && !show;
    bool all = false;
    long slot = 0;
    const char *keyIndex = sshpkauth_k->count > 0 ? sshpkauth_k->sval[0] : nullptr;
    if (!readKeyIndex(keyIndex, all, slot)) return VELMAR_ERR_SYNTAX;
    // The upload checks print their messages first, but a bad -i or -k decides the returned
    // status.
    const VelmarStatus pending = put ? uploadOptions() : VelmarStatus{VELMAR_OK};
    if (sshpkauth_i->count == 0 || std::strcmp(sshpkauth_i->sval[0], "svcacct") != 0 || keyIndex == nullptr ||
        slot < 1 || slot > kSlots) {
        VelmarError("%s", kIndexMessage);
        return VELMAR_ERR_SYNTAX;
    }
    if (pending != VELMAR_OK) return pending;
    if (show) return view(all, static_cast<int>(slot));
    return change(remove, all, slot, keyIndex);
}

} // namespace

extern "C" {

// Copies the file and then removes the source, which also works between file systems, where rename
// fails. Returns 0 on success and -1 on failure.
int SshpkauthMoveFile(const char *source, const char *destination) {
    File in(std::fopen(path(source).c_str(), "rb"));
    // A source that cannot be opened counts as nothing to move, so the first upload works without
    // an existing key file.
    if (!in) return 0;
    const std::string to = path(destination);
    // The work copy is private to this command: created anew, exclusively, readable by its owner only.
    const bool work = std::strcmp(destination, kWorkFile) == 0;
    // O_EXCL fails on an existing file, so a work copy left from an earlier run has to go first.
    if (work) unlink(to.c_str());
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (work ? O_EXCL : O_TRUNC);
    const int fd = ::open(to.c_str(), flags, work ? 0600 : 0640);
    if (fd < 0) return -1;
    char block[512];
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(block, 1, sizeof block, in.get())) > 0) {
        // A short write counts as an error too, since a cut-off copy must not lead to the removal
        // of the source.
        if (::write(fd, block, n) != static_cast<ssize_t>(n)) {
            velmar::traceDebug("sshpkauth", __LINE__, "sshpkauth write failed");
            ok = false;
        }
    }
    // The close stands first so that it runs after a failed write as well, and its own error makes
    // the copy fail.
    ok = ::close(fd) == 0 && ok;
    if (!ok) return -1;
    in.reset();
    // The source is removed only after the complete copy has been closed. Every earlier failure
    // leaves it in place, which is what storeKey relies on when the backup fails.
    return unlink(path(source).c_str()) == 0 ? 0 : -1;
}

void **VelmarSshpkauthInit(void) { return sshpkauth_options.build(); }

void VelmarSshpkauthUninit(void **table) { sshpkauth_options.release(table); }

VelmarStatus VelmarSshpkauth(int argc, char **argv) {
    // Only the pointer is tested here; run refuses a command without arguments.
    if (argv == nullptr) {
        velmar::traceAssert("sshpkauth", __LINE__);
        return VELMAR_ERR_FAILED;
    }
    return run(argc, argv);
}

VelmarStatus VelmarSshpkauthHelp(void) {
    // An empty text printed through "%s" gives a blank line without an empty format string.
    VelmarPrint("%s", "");
    VelmarPrint("sshpkauth -- %s", VelmarCommandDescription("sshpkauth"));
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar sshpkauth -i svcacct -k <key_index> -p <privilege> -t <PK_key_text>");
    VelmarPrint("velmar sshpkauth -i svcacct -k <key_index> -p <privilege> -f <PK_key_file>");
    VelmarPrint("velmar sshpkauth -v -i svcacct -k all|<key_index>");
    VelmarPrint("velmar sshpkauth -d -i svcacct -k all|<key_index>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-i : index for the user, it must be svcacct for ZHC");
    VelmarPrint(
        "-k : <key_index> : index from 1 to 6 (or all for -v / -d options) to assign the PK key being uploaded");
    VelmarPrint("-p : <privilege> : level to give to user for this PK key");
    VelmarPrint("-t : key text for PK key");
    VelmarPrint("-f : file containing key text to upload");
    VelmarPrint("    NOTE: This option is only supported on the %s interface(s).", "remote");
    VelmarPrint("-v : view privilege and key text");
    VelmarPrint("-d : delete key and privilege for index provided\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("- View all keys:");
    VelmarPrint("  velmar sshpkauth -i svcacct -k all -v\n");
    VelmarPrint("- Delete all keys:");
    VelmarPrint("  velmar sshpkauth -i svcacct -k all -d\n");
    VelmarPrint("- Upload key at index 2 using text option:");
    VelmarPrint("  velmar sshpkauth -i svcacct -k 2 -p 0xfff -t \"key text\"\n");
    VelmarPrint("- Upload key at index 1 using file upload option:");
    VelmarPrint("  velmar sshpkauth -i svcacct -k 1 -p 0xfff -f idrsa.pub\n");
    return VELMAR_OK;
}

} // extern "C"
