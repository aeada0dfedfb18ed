// Stores made whole or not at all, and the cause of a broken store named for every command: an unknown family and
// a profile overlay that cannot be used make no store and leave an existing one as it was; every store has a
// controller root of its own; a full, read-only, unreadable or damaged store, or one that is no file, is named as
// such, and what needs nothing written still works on a full or read-only file system.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../../host/host_common.h"
#include "fixture.h"
#include "os_svc.h"
#include "plat_status.h"
#include "sim.h"
#include "store.h"

using vtest::Chassis;

namespace {

namespace fs = std::filesystem;

const std::string kFailed = "ERROR: Unable to perform requested operation.\n";

// A status as the hosts write it into the status file.
std::string statusWord(uint32_t status) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X", status);
    return word;
}
const std::string kBrokenState = statusWord(host::kHostStateBroken), kSuccess = statusWord(0);

class StoreMaking : public Chassis {
protected:
    // The names in the test's directory that begin with prefix, to show that a refused store left nothing behind.
    std::set<std::string> names(const std::string &prefix) const {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind(prefix, 0) == 0) out.insert(e.path().filename().string());
        return out;
    }
    // A program on another store of the test's directory, with the environment's variables given.
    vtest::ProgramRun on(const std::string &store, const std::string &program, const std::vector<std::string> &args,
                         std::vector<std::string> env = {}) {
        env.push_back("VELMAR_SIM_STORE=" + store);
        env.push_back("VELMAR_PASSWORD=zhc-admin");
        return launch(program, args, {.env = env});
    }
    // The value of a configuration key in another store, read by velmar-sim.
    std::string cfgOf(const std::string &store, const std::string &key) {
        return on(store, "velmar-sim", {"get", "cfg", key}).out;
    }
};

} // namespace

TEST_F(StoreMaking, AnUnknownFamilyIsRefusedBeforeAnythingIsCreated) {
    const std::string store = dir_ + "/mistyped.db";
    for (const std::string family : {"sleds", "Sled", "bogus", ""}) {
        const std::string refusal = "unknown family '" + family + "'; the families are blade, storage, sled";
        if (!family.empty()) {
            const vtest::ProgramRun r =
                on(store, "velmar", {"getled", "-m", "chassis"}, {"VELMAR_SIM_FAMILY=" + family});
            EXPECT_EQ(r.statusWord, kBrokenState) << family;
            EXPECT_EQ(r.exitCode, 2) << family;
            EXPECT_EQ(r.out, "") << family;
            EXPECT_EQ(r.err, "velmar: the store was not made: " + refusal + " (" + store + ")\n");
            const vtest::ProgramRun remote =
                on(store, "velmar-remote", {"-u", "root", "getled"}, {"VELMAR_SIM_FAMILY=" + family});
            EXPECT_EQ(remote.statusWord, kBrokenState) << family;
        }
        const vtest::ProgramRun created = on(store, "velmar-sim", {"create", "--family", family});
        EXPECT_EQ(created.exitCode, 1) << family;
        EXPECT_EQ(created.err, "velmar-sim: create: " + refusal + "\n");
        EXPECT_EQ(names("mistyped"), std::set<std::string>{}) << family; // no store, log or controller root
    }
    // In-process: no store is opened, and the check names why.
    EXPECT_NE(sim_open(store.c_str(), "sleds"), 0);
    char cause[256] = "";
    EXPECT_EQ(plat_state_check(cause, sizeof cause), PLAT_ERR_STORE_FAILURE);
    EXPECT_EQ(std::string(cause), "the store was not made: unknown family 'sleds'; the families are blade, storage, "
                                  "sled (" +
                                      store + ")");
    sim_close();
    EXPECT_EQ(names("mistyped"), std::set<std::string>{});
    // Once the family is right the store is made and seeded whole.
    const vtest::ProgramRun fixed = on(store, "velmar", {"getled", "-m", "chassis"}, {"VELMAR_SIM_FAMILY=sled"});
    EXPECT_EQ(fixed.statusWord, kSuccess) << fixed.err;
    EXPECT_EQ(
        cfgOf(store, "RO_chassis_service_tag"),
        on(dir_ + "/reference.db", "velmar-sim", {"get", "cfg", "RO_chassis_service_tag"}, {"VELMAR_SIM_FAMILY=sled"})
            .out);
    sim_open((dir_ + "/chassis.db").c_str(), family_.c_str());
}

TEST_F(StoreMaking, AnOverlayThatCannotBeUsedIsNamedAndTheStoreStaysWhole) {
    const std::string store = dir_ + "/lab.db", lab = dir_ + "/lab";
    ASSERT_EQ(on(store, "velmar-sim", {"create", "--family", "blade"}).exitCode, 0);
    ASSERT_EQ(on(store, "velmar-sim", {"set", "cfg", "CHASSIS_LOCATION_room", "Rack 12"}).exitCode, 0);
    const std::string kept = dir_ + "/root/fwupd/kept.bin";
    std::ofstream(kept) << "the chassis's file";
    fs::create_directories(lab + "/blade");
    std::ofstream(lab + "/notadir") << "x";
    struct Case {
        std::string overlay, file, text, error;
    };
    const std::vector<Case> cases = {
        {dir_ + "/nolab", "", "", "the profile overlay " + dir_ + "/nolab (VELMAR_SIM_PROFILES) does not exist"},
        {lab + "/notadir", "", "", "the profile overlay " + lab + "/notadir (VELMAR_SIM_PROFILES) is not a directory"},
        {lab, "slots.json", "{\"facts\": {\"server\": {\"4\": {\"present\": 1}}",
         "the profile file " + lab +
             "/blade/slots.json is not valid JSON: parse error at line 1, column 43: syntax "
             "error while parsing object - unexpected end of input; expected '}'"},
        {lab, "slots.json", "[1, 2]", "the profile file " + lab + "/blade/slots.json does not hold an object"},
        // Sections of another form than the seed reads: refused as well, never a crash of the program.
        {lab, "slots.json", R"({"facts": {"server": 5}})",
         "the profile with the overlay " + lab +
             " (VELMAR_SIM_PROFILES) does not have the form of a profile: cannot use key() for non-object iterators"},
        {lab, "slots.json", R"({"users": [5]})",
         "the profile with the overlay " + lab +
             " (VELMAR_SIM_PROFILES) does not have the form of a profile: cannot use value() with number"},
    };
    for (const Case &c : cases) {
        if (!c.file.empty()) std::ofstream(lab + "/blade/" + c.file) << c.text;
        const std::vector<std::string> env = {"VELMAR_SIM_PROFILES=" + c.overlay};
        const vtest::ProgramRun r = on(store, "velmar-sim", {"create", "--family", "blade", "--force"}, env);
        EXPECT_EQ(r.exitCode, 1) << c.error;
        EXPECT_EQ(r.err, "velmar-sim: create: " + c.error + " (" + store + ")\n");
        EXPECT_EQ(cfgOf(store, "CHASSIS_LOCATION_room"), "Rack 12\n") << c.error;
        EXPECT_TRUE(fs::exists(kept)) << c.error;
        // A store that is missing is not made of part of its profile either.
        const std::string fresh = dir_ + "/fresh.db";
        const vtest::ProgramRun first = on(fresh, "velmar", {"getled", "-m", "chassis"}, env);
        EXPECT_EQ(first.statusWord, kBrokenState) << c.error;
        EXPECT_EQ(first.err, "velmar: the store was not made: " + c.error + " (" + fresh + ")\n");
        EXPECT_FALSE(fs::exists(fresh)) << c.error;
        // Nor is a controller root of its own left behind.
        std::vector<std::string> ownRoot = env;
        ownRoot.push_back("VELMAR_SIM_ROOT=");
        EXPECT_EQ(on(fresh, "velmar", {"getled", "-m", "chassis"}, ownRoot).statusWord, kBrokenState) << c.error;
        EXPECT_FALSE(fs::exists(fresh)) << c.error;
        EXPECT_FALSE(fs::exists(fresh + "-root")) << c.error;
    }
    // The overlay mended: the store is made again from it.
    std::ofstream(lab + "/blade/slots.json") << R"({"cfg": {"CHASSIS_LOCATION_room": "Lab"}})";
    const vtest::ProgramRun r =
        on(store, "velmar-sim", {"create", "--family", "blade", "--force"}, {"VELMAR_SIM_PROFILES=" + lab});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(cfgOf(store, "CHASSIS_LOCATION_room"), "Lab\n");
}

TEST_F(StoreMaking, EveryStoreHasAControllerRootOfItsOwn) {
    const std::string a = dir_ + "/a.db", b = dir_ + "/b.db";
    const std::vector<std::string> defaultRoot = {"VELMAR_SIM_ROOT="};
    EXPECT_EQ(on(a, "velmar-sim", {"path"}, defaultRoot).out, "store " + a + "\nroot " + a + "-root\n");
    EXPECT_EQ(on(b, "velmar-sim", {"path"}, defaultRoot).out, "store " + b + "\nroot " + b + "-root\n");
    // One chassis's files are not another's: an upload to a's transfer directory stays there, and remaking b
    // leaves it.
    std::ofstream(a + "-root/fwupd/image.bin") << "a's image";
    EXPECT_FALSE(fs::exists(b + "-root/fwupd/image.bin"));
    EXPECT_EQ(on(b, "velmar-sim", {"create", "--force"}, defaultRoot).exitCode, 0);
    EXPECT_TRUE(fs::exists(a + "-root/fwupd/image.bin"));
    // VELMAR_SIM_ROOT still names another root.
    EXPECT_EQ(on(a, "velmar-sim", {"path"}, {"VELMAR_SIM_ROOT=" + dir_ + "/elsewhere"}).out,
              "store " + a + "\nroot " + dir_ + "/elsewhere\n");
}

// create --force empties only a controller root that the simulation made (it holds the marker), never following a
// link out of it; any other root is named, and neither it nor the store is touched.
TEST_F(StoreMaking, CreateForceEmptiesOnlyARootTheSimulationMadeAndNeverFollowsALink) {
    const std::string outside = dir_ + "/outside";
    fs::create_directories(outside + "/deep");
    std::ofstream(outside + "/precious.txt") << "not the chassis's";
    std::ofstream(outside + "/deep/also.txt") << "not the chassis's either";
    // A directory of the user's named as the root, a link to one, and a root made by a store holding the store.
    const std::string home = dir_ + "/home", linked = dir_ + "/linked", made = dir_ + "/made";
    fs::create_directories(home + "/documents");
    std::ofstream(home + "/documents/thesis.txt") << "years of work";
    fs::create_directory_symlink(home, linked);
    ASSERT_EQ(on(dir_ + "/elsewhere.db", "velmar-sim", {"create"}, {"VELMAR_SIM_ROOT=" + made}).exitCode, 0);
    const std::string kept = ": it is not emptied, and the store stays as it was";
    struct Case {
        std::string store, root, refusal;
    };
    const std::vector<Case> refused = {
        {dir_ + "/home.db", home,
         "the controller root " + home + " was not made by velmar-sim (it holds no .velmar-sim-root)" + kept},
        {dir_ + "/linked.db", linked, "the controller root " + linked + " is a symbolic link" + kept},
        {made + "/inside.db", made, "the store " + made + "/inside.db lies inside its controller root " + made + kept},
    };
    for (const Case &c : refused) {
        const std::vector<std::string> env = {"VELMAR_SIM_ROOT=" + c.root};
        ASSERT_EQ(on(c.store, "velmar-sim", {"create"}, env).exitCode, 0) << c.root;
        ASSERT_EQ(on(c.store, "velmar-sim", {"set", "cfg", "CHASSIS_LOCATION_room", "Rack 12"}, env).exitCode, 0);
        const vtest::ProgramRun r = on(c.store, "velmar-sim", {"create", "--force"}, env);
        EXPECT_EQ(r.exitCode, 1) << c.root;
        EXPECT_EQ(r.err, "velmar-sim: create: " + c.refusal + " (" + c.store + ")\n");
        EXPECT_EQ(on(c.store, "velmar-sim", {"get", "cfg", "CHASSIS_LOCATION_room"}, env).out, "Rack 12\n");
        EXPECT_EQ(vtest::fileText(home + "/documents/thesis.txt"), "years of work") << c.root;
    }
    EXPECT_TRUE(fs::exists(made + "/inside.db"));

    // A root the store made: everything in it goes, the links themselves and not what they lead to.
    const std::string store = dir_ + "/own.db", root = store + "-root";
    const std::vector<std::string> defaultRoot = {"VELMAR_SIM_ROOT="};
    ASSERT_EQ(on(store, "velmar-sim", {"create"}, defaultRoot).exitCode, 0);
    ASSERT_TRUE(fs::is_regular_file(root + "/.velmar-sim-root"));
    std::ofstream(root + "/fwupd/image.bin") << "an upload";
    fs::create_directories(root + "/tmp/a/b");
    std::ofstream(root + "/tmp/a/b/c.txt") << "x";
    fs::create_directory_symlink(outside, root + "/tmp/a/to-outside");
    fs::create_symlink(outside + "/precious.txt", root + "/fwupd/to-precious");
    fs::create_directory_symlink(outside, root + "/share");
    const vtest::ProgramRun r = on(store, "velmar-sim", {"create", "--force"}, defaultRoot);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::set<std::string> left;
    for (const auto &e : fs::recursive_directory_iterator(root)) left.insert(e.path().string().substr(root.size()));
    EXPECT_EQ(left, (std::set<std::string>{"/.velmar-sim-root", "/fwupd", "/tmp"}));
    EXPECT_EQ(vtest::fileText(outside + "/precious.txt"), "not the chassis's");
    EXPECT_EQ(vtest::fileText(outside + "/deep/also.txt"), "not the chassis's either");
}

TEST_F(StoreMaking, AStoreThatIsNoDatabaseIsNamed) {
    struct Case {
        const char *name, *cause;
        void (*make)(const std::string &path);
    };
    static const Case kCases[] = {
        {"garbage.db", "the store is not a readable database",
         [](const std::string &p) { std::ofstream(p) << std::string(4096, 'g'); }},
        {"damaged.db", "the store is damaged",
         [](const std::string &p) {
             // A whole store whose pages after the first are overwritten.
             sim_open(p.c_str(), "blade");
             sim::exec("PRAGMA wal_checkpoint(TRUNCATE)");
             sim_close();
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(1024);
             const std::string junk(64 * 1024, '\xee');
             f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
        {"directory.db", "the store is not a regular file", [](const std::string &p) { fs::create_directory(p); }},
    };
    for (const Case &c : kCases) {
        const std::string path = dir_ + "/" + c.name;
        c.make(path);
        const std::string cause = std::string(c.cause) + " (" + path + ")";
        for (const char *program : {"velmar", "velmar-remote", "velmar-sim"}) {
            const vtest::ProgramRun r =
                on(path, program, {program == std::string("velmar-sim") ? "kinds" : "getsysinfo"});
            EXPECT_NE(r.exitCode, 0) << program << " " << c.name;
            EXPECT_EQ(r.err, std::string(program) + ": " + cause + "\n") << program;
        }
        EXPECT_FALSE(fs::exists(path + "-root")) << c.name; // nothing is made beside what is no store
    }
    sim_open((dir_ + "/chassis.db").c_str(), family_.c_str());
}

namespace {

// Gives this test's process a mount namespace of its own and a small file system of its own at dir, so that the
// test can fill it or make it read-only; false when the machine allows neither namespace.
bool ownFileSystem(const std::string &dir, const char *options) {
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    fs::create_directories(dir);
    return mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
}

// Writes into dir until its file system has no room left.
void fill(const std::string &dir) {
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {}
    ::write(fd, block.data(), 1); // the last partial block
    ::close(fd);
}

} // namespace

TEST_F(StoreMaking, AFullOrReadOnlyFileSystemIsNamedAndReadsStillWork) {
    const std::string mnt = dir_ + "/small", store = mnt + "/chassis.db";
    if (!ownFileSystem(mnt, "size=2m")) GTEST_SKIP() << "no mount namespace on this machine";
    struct Unmount {
        std::string dir;
        ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
    } unmount{mnt};
    const std::vector<std::string> root = {"VELMAR_SIM_ROOT=" + mnt + "/root"};
    ASSERT_EQ(on(store, "velmar-sim", {"create", "--family", "blade"}, root).exitCode, 0);
    const std::vector<std::string> write = {"config", "-g", "cfgLocation", "-o", "cfgLocationRoom", "Rack 9"};
    const std::string reading = on(store, "velmar", {"getled", "-m", "chassis"}, root).out;
    auto check = [&](const std::string &cause, const std::string &when) {
        // A read needs nothing written: it works.
        const vtest::ProgramRun read = on(store, "velmar", {"getled", "-m", "chassis"}, root);
        EXPECT_EQ(read.statusWord, kSuccess) << when << ": " << read.err;
        EXPECT_EQ(read.out, reading) << when;
        EXPECT_EQ(on(store, "velmar-sim", {"get", "cfg", "CHASSIS_LOCATION_room"}, root).exitCode, 0) << when;
        // A write fails with the command's own text; the host names the cause.
        const vtest::ProgramRun w = on(store, "velmar", write, root);
        EXPECT_EQ(w.exitCode, 1) << when; // the command's own failure
        EXPECT_EQ(w.out, kFailed) << when;
        EXPECT_EQ(w.err, "velmar: " + cause + " (" + store + ")\n") << when;
        const vtest::ProgramRun set = on(store, "velmar-sim", {"set", "cfg", "CHASSIS_LOCATION_room", "x"}, root);
        EXPECT_EQ(set.exitCode, 1) << when;
        EXPECT_EQ(set.err, "velmar-sim: write failed: " + cause + " (" + store + ")\n") << when;
    };
    auto dropLog = [&] {
        for (const char *suffix : {"-wal", "-shm"}) fs::remove(store + suffix);
    };

    fill(mnt);
    check("the store's file system is full", "full");
    // The log's shared memory cannot be made on a full file system: the store is still read.
    fs::remove(mnt + "/filler");
    ASSERT_EQ(on(store, "velmar-sim", {"get", "cfg", "CHASSIS_LOCATION_room"}, root).exitCode, 0);
    dropLog();
    fill(mnt);
    check("the store's file system is full", "full, no shared memory");
    // A store cannot be made where there is no room; nothing is left of it.
    const vtest::ProgramRun made = on(mnt + "/new.db", "velmar", {"getled", "-m", "chassis"}, root);
    EXPECT_EQ(made.statusWord, kBrokenState);
    EXPECT_EQ(made.err, "velmar: the store was not made: the store's file system is full (" + mnt + "/new.db)\n");
    EXPECT_FALSE(fs::exists(mnt + "/new.db"));
    // nor of a controller root of its own
    EXPECT_EQ(on(mnt + "/own.db", "velmar", {"getled", "-m", "chassis"}, {"VELMAR_SIM_ROOT="}).statusWord,
              kBrokenState);
    EXPECT_FALSE(fs::exists(mnt + "/own.db"));
    EXPECT_FALSE(fs::exists(mnt + "/own.db-root"));

    fs::remove(mnt + "/filler");
    ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    check("the store is read-only", "read-only");
    ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT, "size=2m"), 0);
    dropLog();
    ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    check("the store is read-only", "read-only, no log");
}
