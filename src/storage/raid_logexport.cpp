// The controller log export: the controller (or the enclosure) writes its TTY log, or its event log, to a local
// file on request; the file is then copied to a mounted network share or to the remote tool's transfer file,
// or shown: as a hex dump, as it is, or decoded record by record when it is an enclosure log page 0x80. The
// local file is removed and a mounted share unmounted on every path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "cmd_runner.h"
#include "os_svc.h"
#include "raid_set.h"
#include "text_kit.h"
#include "trace_log.h"
#include "velmar_command.h"
#include "velmar_mount.h"

using namespace velmar::storage;

namespace {

// Fetches a log from a controller or enclosure in one pass through RaidExportLog. It mounts the
// share if one is given, resolves the FQDD to an object id, has logRequest build the message and
// sends it, which leaves the log in a local file. That file then goes to exactly one place: the
// share first, else the transfer file, else the screen through show. Cleanup hangs on two local
// objects, Mount and LocalFile, so every return takes it along and their order of declaration
// matters. VelmarDumpLog and readControllerFile can also be called from outside.
constexpr const char *kSource = "util_raid";
constexpr const char *kCaller = "RaidExportLog";
constexpr uint32_t kSyslogChannel = 1, kSyslogNotice = 2;
constexpr const char *kTtyLogFile = "/tmp/velmartty.log";
constexpr const char *kTtyMountPoint = "/tmp/raidttylog";
constexpr const char *kEventLogMountPoint = "/tmp/eventlog";
constexpr const char *kRemoteTransfer = "/fwupd/%u_remoteraidttylog";
constexpr size_t kDestinationMax = 127;
constexpr size_t kPageHeader = 0x20, kRecordSize = 16;

// A controller file, mapped under the platform's root; removed when the owner goes.
struct LocalFile {
    std::string path;
    ~LocalFile() {
        char host[1024];
        if (!path.empty() && plat_path(path.c_str(), host, sizeof host) != nullptr) ::unlink(host);
    }
};

// The share mounted for the export: unmounted (twice, as the controller does) and its mount point removed.
struct Mount {
    // Stays null until the mount has succeeded, so a failed mount is neither unmounted nor its
    // directory removed.
    const char *point = nullptr;
    ~Mount() {
        if (point == nullptr) return;
        const std::string line = std::string("umount ") + point;
        zul_sys_cmd(line.c_str());
        zul_sys_cmd(line.c_str());
        // rmdir removes only an empty directory, so if the share were still mounted the files on
        // it would stay untouched.
        const char *argv[] = {"rmdir", point, nullptr};
        // Starts as null so that the owner below has a defined value even when no stream is handed
        // back.
        FILE *out = nullptr;
        execv_rpc("/bin/rmdir", const_cast<char *const *>(argv), &out);
        const velmar::File owned(out);
    }
};

// Copies a controller file with the runner's cp (source and destination as their own arguments); its exit
// status, the copy's output lines only traced.
int copyFile(const std::string &from, const std::string &to) {
    // Each name is an argument of its own, so blanks in a file name need no quoting. The cast only
    // meets the parameter type of execv_rpc.
    const char *argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    FILE *out = nullptr;
    const int status = execv_rpc("/bin/cp", const_cast<char *const *>(argv), &out);
    if (const velmar::File owned(out); owned) {
        char line[256];
        // A line longer than 255 characters is traced in pieces.
        while (std::fgets(line, sizeof line, owned.get()) != nullptr)
            velmar::traceDebug(kSource, __LINE__, std::string("cp: ") + line);
    }
    if (status != 0) VelmarError("Copy to remote share failed. Remote share might be write protected.");
    return status;
}

// The last path component of a file name; "." and ".." name no file of the share.
std::string_view lastComponent(std::string_view name) {
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name == "." || name == "..") return {};
    return name;
}

void writeOut(const void *data, size_t size) {
    // An empty vector may hand over a null pointer, so a size of zero is left out before fwrite.
    if (size > 0) std::fwrite(data, 1, size, stdout);
}

// A char array converts to a view that ends at its first zero byte; log bytes, which may contain
// zeros, have to use the form with a size.
void writeOut(std::string_view text) { writeOut(text.data(), text.size()); }

// ------------------------------------------------------------------------------------------ page 0x80
const char *sensorTypeName(uint8_t type) {
    switch (type) {
    case 0x01: return "Temperature";
    case 0x02: return "Voltage";
    case 0x03: return "Current";
    case 0x04: return "Fan";
    case 0x08: return "PSU";
    case 0x09: return "Power unit";
    case 0x0A: return "Cooling Device";
    case 0x0D: return "Drive Slot";
    case 0x11: return "Watchdog 1";
    case 0x15: return "Module/Board";
    case 0x1D: return "System Boot/Restart";
    case 0x23: return "Watchdog 2";
    case 0x28: return "Management Subsystem Health";
    case 0x2B: return "Version Change";
    default: return "Unknown";
    }
}

const char *eventText(uint8_t sensorType, uint8_t eventType, uint8_t data1) {
    // The top bit is masked off: 0x88 and 0x08 are the same kind.
    const uint8_t kind = eventType & 0x7F;
    const char *text = "Unknown";
    // A fallback for sensors without a table below: sensor 0x04 with kind 0x08 and data 1 gives
    // "Device Inserted". For sensor 0x08 the same data gives "PSU Failure", because its own table
    // is asked first.
    if (kind == 0x08) text = data1 == 0 ? "Device Removed" : data1 == 1 ? "Device Inserted" : "Unknown";
    // Only kinds 0x08 and 0x6F reach the sensor tables; any other kind is "Unknown" whatever its
    // data.
    if (kind != 0x08 && kind != 0x6F) return text;
    if (sensorType == 0x08) {
        switch (data1) {
        case 0x00: return "PSU Presence";
        case 0x01: return "PSU Failure";
        case 0x02: return "PSU Predictive Failure";
        case 0x03: return "PSU Input Lost";
        case 0x04: return "PSU Input Lost or Out of Range";
        case 0x05: return "PSU Input Out of Range";
        case 0xF5: return "Disable PSU ISR";
        default: break;
        }
    } else if (sensorType == 0x1D) {
        switch (data1) {
        case 0x00: return "Power up";
        case 0x01: return "Hard Reset";
        case 0x02: return "Warm Reset";
        case 0x04: return "Boot to Diagnostic";
        default: break;
        }
    }
    return text;
}

bool isEnclosurePage(const std::vector<uint8_t> &bytes) {
    // The size test must stay first, since bytes 0 to 7 are read after it.
    return bytes.size() >= 8 && bytes[0] == 0x80 && std::memcmp(bytes.data() + 4, "QARN", 4) == 0;
}

void decodePage(const std::vector<uint8_t> &bytes) {
    writeOut("Enclousre Page 0x80 Log Data:\n");
    char line[160];
    // Only whole records are read: a page of 0x45 bytes yields those at 0x20 and 0x30, and the
    // five bytes left over are ignored.
    for (size_t at = kPageHeader; at + kRecordSize <= bytes.size(); at += kRecordSize) {
        const uint8_t *rec = bytes.data() + at;
        // High byte first, unlike the time below: 01 2c is shown as 012c. A record with id 0 is
        // skipped, but the scan goes on, so later records still appear.
        const unsigned id = rec[0] * 256u + rec[1];
        if (id == 0) continue;
        writeOut(std::string(50, '*') + "\n");
        std::snprintf(line, sizeof line, "ID: %04x\n", id);
        writeOut(line);
        // Low byte first: 10 32 54 76 gives 0x76543210. The bytes are widened to uint32_t before
        // the shift, because shifting an int by 24 could reach its sign bit.
        const time_t when =
            static_cast<time_t>(static_cast<uint32_t>(rec[3]) | static_cast<uint32_t>(rec[4]) << 8 |
                                static_cast<uint32_t>(rec[5]) << 16 | static_cast<uint32_t>(rec[6]) << 24);
        char stamp[64] = "\n";
        // ctime_r ends its text with a line feed, so none is added when it is printed; the
        // replacement on failure is a bare line feed for the same reason.
        if (ctime_r(&when, stamp) == nullptr) std::snprintf(stamp, sizeof stamp, "\n");
        writeOut(std::string("Time: ") + stamp);
        std::snprintf(line, sizeof line, "Sensor Type: %s (0x%02x)\n", sensorTypeName(rec[10]), rec[10]);
        writeOut(line);
        std::snprintf(line, sizeof line, "Sensor Number: %02x\n", rec[11]);
        writeOut(line);
        std::snprintf(line, sizeof line, "Event Message: %s (0x%02x%02x%02x%02x)\n",
                      eventText(rec[10], rec[12], rec[13]), rec[12], rec[13], rec[14], rec[15]);
        writeOut(line);
        // Shows all 16 bytes, including 2 and 7 to 9, which no line above decodes.
        std::string raw = "Raw: ";
        for (size_t i = 0; i < kRecordSize; ++i) {
            if (i != 0) raw += ' ';
            textkit::appendHex(raw, rec[i]);
        }
        writeOut(raw + "\n");
    }
}

// Shows the local file on the screen by the output mode.
void show(const RaidSetRequest &r, bool eventLog, const std::string &local) {
    std::vector<uint8_t> bytes;
    // When the file can't be opened as a regular file, nothing is shown.
    if (!readControllerFile(local, bytes, kCaller)) return;
    if (r.outputMode == RAID_OUTPUT_SCREEN) {
        if (!eventLog) {
            VelmarDumpLog(bytes.data(), static_cast<uint32_t>(bytes.size()));
            return;
        }
        // The writes below go straight to stdout and not through VelmarPrint, so the flush comes
        // before them to keep the order of the output.
        VelmarFlushOutputBuffer();
        writeOut(std::string(r.fqdd[0]) + "\nPASS\n");
        writeOut(bytes.data(), bytes.size());
    } else if (r.outputMode == RAID_OUTPUT_DECODED) {
        VelmarFlushOutputBuffer();
        // The content decides, not the kind of log asked for: without the page's marks the bytes
        // go out unchanged.
        if (isEnclosurePage(bytes)) decodePage(bytes);
        else writeOut(bytes.data(), bytes.size());
    }
    std::fflush(stdout);
}

// The log request of the object: the TTY log (path in the payload) or the event log.
std::vector<uint8_t> logRequest(const RaidSetRequest &r, bool eventLog, uint32_t oid, const std::string &local) {
    const char *fqdd = r.fqdd[0];
    if (eventLog) {
        // A zeroed buffer of fixed size. Header and payload are copied in with memcpy, so the byte
        // buffer needs no alignment for either structure.
        std::vector<uint8_t> buffer(SMIL_EVENT_LOG_REQUEST, 0);
        uint16_t type = 0;
        getRaidObjType(r.raid_obj_type, &type);
        const SmilPassThruHeader header{oid, SMIL_RAID_EXPORT_EVENT_LOG, type, sizeof(SmilEventLogPayload)};
        std::memcpy(buffer.data(), &header, sizeof header);
        SmilEventLogPayload payload{};
        payload.flags = (r.flags & RAID_FLAG_EVENTLOG_I) ? 1 : 0;
        textkit::copyBounded(payload.path, sizeof payload.path, local);
        std::memcpy(buffer.data() + SMIL_PASSTHRU_HEADER_SIZE, &payload, sizeof payload);
        return buffer;
    }
    uint32_t type = 0;
    if (textkit::startsWithNoCase(fqdd, "RAID.")) type = SMIL_TYPE_CONTROLLER;
    else if (textkit::startsWithNoCase(fqdd, "Enclosure.")) type = SMIL_TYPE_ENCLOSURE;
    // For the 18 characters of the TTY path the buffer has 38 bytes and the payload length is 19,
    // the terminating zero included. The 20 extra bytes must cover the header and that zero, so
    // the header may take at most 19.
    std::vector<uint8_t> buffer(local.size() + 20, 0);
    const SmilPassThruHeader header{oid, SMIL_RAID_EXPORT_TTY_LOG, type, static_cast<uint32_t>(local.size() + 1)};
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + SMIL_PASSTHRU_HEADER_SIZE, local.c_str(), local.size() + 1);
    return buffer;
}

} // namespace

extern "C" {

void VelmarDumpLog(const uint8_t *buffer, uint32_t length) {
    if (buffer == nullptr) return;
    // Ten bytes make two rows, "0000:" with eight and "0008:" with two. The six absent cells are
    // filled with three blanks each, so the character column stays aligned.
    for (uint32_t at = 0; at < length; at += 8) {
        std::string line;
        char cell[16];
        std::snprintf(cell, sizeof cell, "%04x: ", at);
        line += cell;
        std::string chars;
        for (uint32_t i = at; i < at + 8; ++i) {
            if (i >= length) {
                line += "   ";
                continue;
            }
            std::snprintf(cell, sizeof cell, "%02x ", buffer[i]);
            line += cell;
            chars += buffer[i] >= 0x20 && buffer[i] <= 0x7E ? static_cast<char>(buffer[i]) : '.';
        }
        VelmarPrint("%s%s", line.c_str(), chars.c_str());
    }
}

VelmarStatus RaidExportLog(uint32_t sid, RaidSetRequest *request, uint32_t) {
    if (request == nullptr) return 1;
    RaidSetRequest &r = *request;
    const bool eventLog = r.raid_set_op == RAID_OP_EVENT_LOG;
    const std::string local = eventLog ? "/tmp/eventlog_" + std::to_string(sid) : std::string(kTtyLogFile);
    const char *mountPoint = eventLog ? kEventLogMountPoint : kTtyMountPoint;
    const bool shared = r.shareLocation[0] != '\0';
    // Declared before the LocalFile, so it is destroyed after it: the copy is finished and the
    // local file gone before the share is unmounted.
    Mount mount;
    if (shared) {
        // Zero means failure here, the opposite of the status calls below.
        if (mount_utility(r.shareLocation, r.shareUser, r.sharePassword, mountPoint) == 0) {
            VelmarPrint("Mount failed");
            return VELMAR_ERR_FAILED;
        }
        mount.point = mountPoint;
    }
    uint32_t oid = 0;
    // A failed lookup returns before anything is requested; only the mount has to be undone.
    if (const uint32_t s = GetObjIDByFQDD(r.fqdd[0], 1, r.raid_obj_type, &oid); s != 0) return s;
    const std::vector<uint8_t> buffer = logRequest(r, eventLog, oid, local);
    // Set up before the request is sent, so that a file left behind by a failed export is removed
    // too.
    LocalFile file{local};
    PassThruAnswer answer{};
    if (const uint32_t s = RaidPassThruBusyWait(sid, buffer.data(), static_cast<uint32_t>(buffer.size()), &answer,
                                                sizeof answer, kCaller);
        s != 0)
        return s;
    // The request can be delivered and still be refused, which is told by these two fields and not
    // by the status above. The TTY log then gives a fixed failure, the event log a status derived
    // from the answer.
    if (answer.primaryError != 0 || answer.secondaryError != 0) {
        os_log(kSyslogChannel, kSyslogNotice, "2. %s() primary = %d", kCaller, static_cast<int>(answer.primaryError));
        os_log(kSyslogChannel, kSyslogNotice, "2. %s() secondary = %d", kCaller,
               static_cast<int>(answer.secondaryError));
        if (!eventLog) return VELMAR_ERR_FAILED;
        return getStatusFromPopulator(0, &answer, r.fqdd[0]);
    }
    if (shared) {
        std::string_view name = lastComponent(r.fileName);
        // Without a usable name the share gets the local one, as in
        // "/tmp/raidttylog/velmartty.log".
        if (name.empty()) name = lastComponent(local);
        const std::string destination = std::string(mountPoint) + "/" + std::string(name);
        // The limit counts the whole path. "/tmp/raidttylog/" takes 16 characters, which leaves
        // 111 for the name; "/tmp/eventlog/" takes 14 and leaves 113.
        if (destination.size() > kDestinationMax) {
            VelmarError("Copy to remote share failed. Remote share might be write protected.");
            return VELMAR_ERR_FAILED;
        }
        return copyFile(local, destination);
    }
    if (r.outputMode == RAID_OUTPUT_SHARE) {
        char transfer[64];
        // A sid of 7 gives "/fwupd/7_remoteraidttylog".
        std::snprintf(transfer, sizeof transfer, kRemoteTransfer, sid);
        return copyFile(local, transfer);
    }
    show(r, eventLog, local);
    return VELMAR_OK;
}

} // extern "C"

namespace velmar::storage {

// False means the file could not be opened or is not a regular file, and bytes is then untouched.
// True can still come with fewer bytes than the file had, so callers must go by the size of the
// vector.
bool readControllerFile(const std::string &path, std::vector<uint8_t> &bytes, const char *caller) {
    char host[1024];
    if (plat_path(path.c_str(), host, sizeof host) == nullptr) return false;
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link.
    const velmar::Fd fd(::open(host, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read may return less than asked, so it is repeated until the size taken from fstat is
    // reached. An error or an early end stops the loop, and the resize below cuts off the part
    // that was not filled.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done < bytes.size()) os_log(kSyslogChannel, kSyslogNotice, "%s: error reading log file!", caller);
    bytes.resize(done);
    return true;
}

} // namespace velmar::storage
