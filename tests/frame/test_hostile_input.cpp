// Hostile input: values that would forge lines, indexes beyond their groups, paths that leave the controller
// root, XML files that skip the write rules, outside text in the logs, bytes that are not UTF-8, state of one
// line seen by the next, secrets and broken stores.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../host/host_common.h"
#include "access_code.h"
#include "chassis_log.h"
#include "fixture.h"
#include "os_svc.h"
#include "session_mgr.h"
#include "sim.h"
#include "store.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_getset.h"
#include "velmar_service.h"

using vtest::Chassis;

namespace {

namespace fs = std::filesystem;

std::string cfg(const char *key, int64_t idx = 0) { return sim::cfgGet(key, idx).value_or("<none>"); }

// The path is joined to the root by hand, without sim::hostPath, and must start with a slash. The
// stream creates no directories and reports no failure, so the parent directory has to exist.
// Binary mode keeps null bytes and carriage returns as given.
void putFile(const std::string &controllerPath, const std::string &text) {
    std::ofstream(sim::rootDir() + controllerPath, std::ios::binary) << text;
}

// Takes a host path, so callers add the root themselves. A file that cannot be opened reads as an
// empty string; comparing with a text that is not empty therefore also proves that the file is
// there.
std::string readHostFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Both columns come back as one string, "priv:enabled", so a single comparison notices a change to
// either. Parameters count from 1 here and result columns from 0.
std::string userPrivilege(int slot) {
    sim::Stmt s("SELECT priv || ':' || enabled FROM users WHERE idx=?1");
    s.bind(1, int64_t{slot});
    return s.step() ? s.text(0) : "<none>";
}

// stat follows links, so this is the mode of the target. The mask drops the file type bits. A
// missing file gives 0, which can't pass for the 0600 the tests expect.
mode_t modeOf(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Adds nothing to Chassis but a suite name of its own.
class Hostile : public Chassis {};

} // namespace

// Covers both ends of the rule: the write refuses a control character, and the export still
// escapes one that reached the store by another way.
TEST_F(Hostile, AValueWithAControlCharacterIsRefusedAndNeverExportedAsALineOfItsOwn) {
    const std::string before = cfg("ALERT_EMAIL_smtp_hostname_or_ipaddr");
    // A line feed, a trailing carriage return, a tab and 0x7F. The last lies above the printable
    // range, so a test for bytes below 0x20 alone would let it through.
    for (const char *value : {"mail.example\n[cfgUserAdmin]", "mail\r", "a\tb", "x\x7f"}) {
        auto r = run({"config", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", value});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << value;
        EXPECT_EQ(r.out, "ERROR: The specified object value is not valid.\n") << value;
        // The -c form has to give the same answer as the write, or a line could pass the check and
        // then fail when it is run for real.
        auto check = run({"config", "-c", "-g", "cfgRemoteHosts", "-o", "cfgRhostsSmtpServerIpAddr", value});
        EXPECT_EQ(check.status, VELMAR_ERR_SYNTAX) << value;
    }
    EXPECT_EQ(cfg("ALERT_EMAIL_smtp_hostname_or_ipaddr"), before);
    // The other writes of free text too, through the configuration manager or a property list.
    const std::string name = cfg("ZHC_name");
    // The first element names its type because the loop deduces the list's element type from it;
    // the bare braces after it give nothing to deduce from.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"setchassisname", "a\nb"},
                                                  {"setslotname", "-i", "1", "a\nb"},
                                                  {"setsysinfo", "-c", "chassislocation", "a\nb"},
                                                  {"setassettag", "-m", "chassis", "a\nb"}})
        EXPECT_NE(run(words).status, VELMAR_OK) << words[0];
    EXPECT_EQ(cfg("ZHC_name"), name);
    // A value the platform holds with a line break (no write stores one) is shown as a comment on one line.
    ASSERT_TRUE(sim::cfgSet("ALERT_EMAIL_smtp_hostname_or_ipaddr", "mail\n[cfgUserAdmin]\ncfgUserAdminPassword=x"));
    auto shown = run({"getconfig", "-g", "cfgRemoteHosts"});
    // Each stored line feed becomes the four characters \x0A, so a value with two of them stays on
    // one line behind the "#". The two searches after this one look for a real line feed before
    // the forged text, which would make it a group header or an object when the export is read
    // back.
    EXPECT_NE(shown.out.find("# cfgRhostsSmtpServerIpAddr=mail\\x0A[cfgUserAdmin]\\x0AcfgUserAdminPassword=x\n"),
              std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.out.find("\n[cfgUserAdmin]"), std::string::npos);
    EXPECT_EQ(shown.out.find("\ncfgUserAdminPassword"), std::string::npos);
}

TEST_F(Hostile, AnIndexBeyondTheGroupIsRefusedBeforeAnythingIsWritten) {
    const std::string root = userPrivilege(1);
    // The first three turn into 1, a valid slot, if they are cut short: 65537 is 65536 + 1,
    // 4294967297 is 2^32 + 1, and -65535 is 1 modulo 65536. Twenty nines do not fit in 64 bits at
    // all. The range therefore has to be checked before any narrowing.
    for (const char *index : {"65537", "4294967297", "-65535", "99999999999999999999"}) {
        auto r = run({"config", "-g", "cfgUserAdmin", "-i", index, "-o", "cfgUserAdminPrivilege", "0x1"});
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << index;
        EXPECT_EQ(r.out, "ERROR: Invalid index value. Only index values 1 - 16 are permitted.\n") << index;
        // The privilege and the enable flag are separate objects, so both are tried; userPrivilege
        // shows either change.
        EXPECT_NE(run({"config", "-g", "cfgUserAdmin", "-i", index, "-o", "cfgUserAdminEnable", "0"}).status, 0u);
    }
    EXPECT_EQ(userPrivilege(1), root);
    // The group file's index object too.
    putFile("/fwupd/u.txt", "[cfgUserAdmin]\ncfgUserAdminIndex=65537\ncfgUserAdminEnable=0\n");
    // Here the index arrives as a line of the file and not as an option, so it takes another way
    // to the same limit. Cut to 16 bits, 65537 would again be slot 1 and would disable that user.
    EXPECT_NE(run({"config", "-f", "u.txt"}, VELMAR_IF_REMOTE).status, 0u);
    EXPECT_EQ(userPrivilege(1), root);
}

TEST_F(Hostile, ThePathFunctionKeepsEveryControllerPathInsideTheRoot) {
    char out[1024];
    ASSERT_NE(plat_path("/fwupd/x", out, sizeof out), nullptr);
    EXPECT_EQ(std::string(out), sim::rootDir() + "/fwupd/x");
    // A null result is the refusal. "/tmp/.." would come back to the root itself and is refused
    // all the same, while "fwupd/x" and the empty path lack the leading slash.
    for (const char *refused : {"/../outside", "/fwupd/../../x", "/tmp/..", "..", "fwupd/x", ""})
        EXPECT_EQ(plat_path(refused, out, sizeof out), nullptr) << refused;
    // A symbolic link planted under the root leads nowhere, whether it is the file or a directory on the way.
    const std::string outside = dir_ + "/outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, sim::rootDir() + "/fwupd/linkdir");
    // The target outside/f is not created, so this link dangles. The refusal must come from the
    // link itself; a check that first asks whether the target exists would miss it.
    fs::create_symlink(outside + "/f", sim::rootDir() + "/fwupd/linkfile");
    EXPECT_EQ(plat_path("/fwupd/linkdir/f", out, sizeof out), nullptr);
    EXPECT_EQ(plat_path("/fwupd/linkfile", out, sizeof out), nullptr);
    // hostPath reports a refusal as an empty string, not as null. The last name does not exist
    // yet, which covers a path about to be created below a linked directory.
    EXPECT_EQ(sim::hostPath("/fwupd/linkdir/new"), "");
}

TEST_F(Hostile, FileOptionsNameFilesOfTheTransferDirectoryOnly) {
    // The two bait files exist and hold different rooms, so a path that reached one of them would
    // change the room to Outside or Tmp and not merely fail for want of a file.
    std::ofstream(dir_ + "/in.cfg") << "[cfgLocation]\ncfgLocationRoom=Outside\n";
    putFile("/tmp/in.cfg", "[cfgLocation]\ncfgLocationRoom=Tmp\n");
    const std::string room = cfg("CHASSIS_LOCATION_room");
    // The last case names the transfer directory itself with no file in it. Each one ends in the
    // same status, whether it leaves the directory by an absolute path, by a relative one or
    // through "..".
    for (const char *file : {"/../in.cfg", "/tmp/in.cfg", "../in.cfg", "/fwupd/../tmp/in.cfg", "/fwupd/"})
        EXPECT_EQ(run({"config", "-f", file}, VELMAR_IF_REMOTE).status, 0x6201u) << file;
    EXPECT_NE(run({"set", "-f", "/../in.cfg"}, VELMAR_IF_REMOTE).status, VELMAR_OK);
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), room);
    // The same kind of file in the right place is imported, which shows that the refusals above
    // came from the path and not from the content.
    putFile("/fwupd/in.cfg", "[cfgLocation]\ncfgLocationRoom=Lab\n");
    EXPECT_EQ(run({"config", "-f", "in.cfg"}, VELMAR_IF_REMOTE).status, VELMAR_OK);
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), "Lab");
    // The exporter is called directly here and not through run, so the test sets the output
    // context and captures standard output itself.
    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    vtest::StdoutCapture cap;
    cap.start();
    const VelmarStatus exported =
        VelmarGetconfigToFile(velmarConfigGroupTable, velmarConfigMappingTable, "/../out.cfg", nullptr);
    cap.stop();
    EXPECT_EQ(exported, VELMAR_ERR_FAILED);
    // The status alone would not show whether a file had been created before the failure.
    EXPECT_FALSE(fs::exists(dir_ + "/out.cfg"));
}

TEST_F(Hostile, ThePasswordScrubNeedsTheRightAndTouchesOnlyTheImportedFile) {
    const std::string secret = "[cfgUserAdmin]\ncfgUserAdminIndex=2\ncfgUserAdminPassword=S3cret\n";
    // The same text goes into a file outside the transfer directory and into one inside it, so
    // each refusal can be told from a scrub by comparing with the original.
    putFile("/tmp/victim.txt", secret);
    putFile("/fwupd/own.txt", secret);
    loginAs("operator");
    auto refused = run({"config", "-p", "-f", "own.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(refused.status, 0x2018u); // the platform's status, as every configuration write
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // The right has to be checked before the file is rewritten: a refusal that came afterwards
    // would already have removed the password line.
    EXPECT_EQ(readHostFile(sim::rootDir() + "/fwupd/own.txt"), secret);
    loginAs("root");
    // Having the right does not widen the choice of files; root meets the same path rule and
    // status as other file options.
    EXPECT_EQ(run({"config", "-p", "-f", "/tmp/victim.txt"}, VELMAR_IF_REMOTE).status, 0x6201u);
    EXPECT_EQ(readHostFile(sim::rootDir() + "/tmp/victim.txt"), secret);
    run({"config", "-p", "-f", "own.txt"}, VELMAR_IF_REMOTE);
    // Only the password line goes. The group header and the index stay, each with its line end.
    EXPECT_EQ(readHostFile(sim::rootDir() + "/fwupd/own.txt"), "[cfgUserAdmin]\ncfgUserAdminIndex=2\n");
    // putFile asks for no particular mode, so the 0600 comes from the scrub, which must not leave
    // the rewritten file open to others.
    EXPECT_EQ(modeOf(sim::rootDir() + "/fwupd/own.txt"), 0600u);
    // Every byte of the lines that stay is kept, a null byte among them (found by the fuzzer).
    const std::string nul("\0[x]\na\0b\ncfgUserAdminPassword=\0S3cret\nend", 41);
    putFile("/fwupd/nul.txt", nul);
    run({"config", "-p", "-f", "nul.txt"}, VELMAR_IF_REMOTE);
    // The lengths are given because a plain literal would end at its first null byte. Of the 41
    // bytes, the password line takes 29: 21 up to and including "=", the null, six for S3cret and
    // the line feed. That leaves 12, and "end" is kept without gaining a line feed.
    EXPECT_EQ(readHostFile(sim::rootDir() + "/fwupd/nul.txt"), std::string("\0[x]\na\0b\nend", 12));
}

TEST_F(Hostile, FilesTheControllerWritesReplaceAPlantedLinkAndArePrivate) {
    const std::string outside = dir_ + "/outside.txt";
    std::ofstream(outside) << "untouched";
    fs::create_symlink(outside, sim::rootDir() + "/fwupd/sslcertdownload.tmp");
    // The status is not checked while the link is in place; what counts is that the text behind it
    // stays the same.
    run({"sslcertdownload", "-f", "x.pem", "-t", "1"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(readHostFile(outside), "untouched");
    // remove takes away the link itself, or the file that took its place, without touching a
    // link's target. The next run then starts with nothing at that name, so its mode is that of a
    // newly created file.
    fs::remove(sim::rootDir() + "/fwupd/sslcertdownload.tmp");
    ASSERT_EQ(run({"sslcertdownload", "-f", "x.pem", "-t", "1"}, VELMAR_IF_REMOTE).status, VELMAR_OK);
    EXPECT_EQ(modeOf(sim::rootDir() + "/fwupd/sslcertdownload.tmp"), 0600u);
    // The chassis-log export is written privately under a temporary name.
    char *exported = nullptr;
    // The call returns a controller path, which hostPath turns into a host path. The string
    // belongs to the caller and has to stay alive until the last use, then go back through
    // XJVQLWRAPFreeGeneric.
    ASSERT_EQ(XJVQLWRAPExportLog(&exported, 0), 0);
    EXPECT_EQ(modeOf(sim::hostPath(exported)), 0600u);
    // A leftover temporary name would mean that the export was copied or abandoned and not renamed
    // into place.
    for (const auto &e : fs::directory_iterator(sim::rootDir() + "/tmp"))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    XJVQLWRAPFreeGeneric(exported);
}

TEST_F(Hostile, TheXmlImportGoesThroughTheWritePathAndAnXmlParser) {
    const std::string share = "10.0.0.9:/share";
    // Stores the text as the content of in.xml on the simulated share, under the key "share|file",
    // and imports it from there. No network is involved, and each call replaces the text of the
    // one before.
    auto importText = [&](const std::string &xml) {
        sim::setFact("sharefile", share + "|in.xml", "data", xml);
        return run({"set", "-f", "in.xml", "-t", "xml", "-l", share});
    };
    // The value is inserted without escaping, so a caller can pass a character reference and have
    // the parser decode it.
    auto attribute = [](const std::string &key, const std::string &value) {
        return "<SystemConfiguration><Component><Attribute Name=\"" + key + "\" Index=\"0\">" + value +
               "</Attribute></Component></SystemConfiguration>";
    };
    const std::string tag = cfg("RO_chassis_service_tag"), name = cfg("ZHC_name"), room = cfg("CHASSIS_LOCATION_room");
    EXPECT_NE(importText(attribute("RO_chassis_service_tag", "FORGED1")).status, VELMAR_OK);
    EXPECT_NE(importText(attribute("ZHC_name", "forged")).status, VELMAR_OK);
    // In the file this is the harmless text "&#10;"; it becomes a line feed only once parsed. The
    // control character rule must therefore be applied to the decoded value and not to the file's
    // bytes.
    EXPECT_NE(importText(attribute("CHASSIS_LOCATION_room", "Lab&#10;[cfgUserAdmin]")).status, VELMAR_OK);
    EXPECT_NE(importText(attribute("ZHC_fips", "1")).status, VELMAR_OK); // the FIPS rule asks on a terminal
    EXPECT_EQ(cfg("ZHC_fips"), "0");
    // The statuses above could be errors reported after a write, so the stored values are compared
    // as well.
    EXPECT_EQ(cfg("RO_chassis_service_tag"), tag);
    EXPECT_EQ(cfg("ZHC_name"), name);
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), room);
    // Any well-formed file: attributes in another order, comments, character and entity references.
    auto ok = importText("<?xml version=\"1.0\"?>\n<!-- exported elsewhere -->\n<SystemConfiguration>"
                         "<Component FQDD=\"ZHC.Embedded.1\"><!-- c --><Attribute Index=\"0\" "
                         "Name=\"CHASSIS_LOCATION_room\">Lab &amp; &#x41;<!-- x --></Attribute></Component>"
                         "</SystemConfiguration>");
    EXPECT_EQ(ok.status, VELMAR_OK) << ok.out;
    // "&amp;" gives "&", "&#x41;" gives "A", and the comment inside the element drops out without
    // splitting the text.
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), "Lab & A");
    // A malformed file, or an index of twenty digits, is refused with the invalid-file message.
    for (const std::string &bad :
         {std::string("<SystemConfiguration><Attribute Name=\"x\">"), std::string("not xml"),
          std::string("<SystemConfiguration><Attribute Name=\"CHASSIS_LOCATION_room\" "
                      "Index=\"99999999999999999999\">x</Attribute></SystemConfiguration>"),
          std::string("<SystemConfiguration><Attribute Name=\"CHASSIS_LOCATION_room\">\xff</Attribute>"
                      "</SystemConfiguration>")}) {
        // The third text is well-formed, but its index exceeds 64 bits. In the fourth, 0xFF cannot
        // occur in UTF-8, which is the encoding when none is declared. All four share one status
        // and one message.
        auto r = importText(bad);
        EXPECT_EQ(r.status, 7u) << bad;
        EXPECT_EQ(r.out.rfind("ERROR: Invalid file used for configuration XML file import operation.", 0), 0u);
    }
}

TEST_F(Hostile, TheXmlImportReadsEveryWellFormedFileAndOnlyThose) {
    const std::string share = "10.0.0.9:/share";
    auto importText = [&](const std::string &xml) {
        sim::setFact("sharefile", share + "|in.xml", "data", xml);
        return run({"set", "-f", "in.xml", "-t", "xml", "-l", share});
    };
    const std::string room = "<Attribute Name=\"CHASSIS_LOCATION_room\" Index=\"0\">";
    // Declared entities (one naming another), CDATA sections, a byte-order mark, blanks and a processing
    // instruction around the document element, single quotes and a character reference in an attribute.
    const struct {
        // The file to import, and what the room must hold afterwards.
        std::string xml, value;
    } good[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE SystemConfiguration [\n  <!-- lab -->\n"
         "  <!ENTITY site \"Hall &where;\">\n  <!ENTITY where 'B &#38;#38; C'>\n]>\n<SystemConfiguration>" +
             room + "&site; 2</Attribute></SystemConfiguration>\n",
         "Hall B & C 2"},
        {"\xEF\xBB\xBF<SystemConfiguration>" + room + "<![CDATA[<Rack> & 4]]>a</Attribute></SystemConfiguration>",
         "<Rack> & 4a"},
        {"<?pi x?>\n<SystemConfiguration><Attribute Index='0' Name='CHASSIS_LOC&#65;TION_room'>r&#xe9;</Attribute>"
         "</SystemConfiguration>\n<!-- end -->\n",
         "r\xC3\xA9"},
    };
    // In the first file "&#38;" is decoded when the entity is declared, leaving "B &#38; C", and
    // again when it is used, giving "B & C"; "site" may name "where" before its declaration
    // because the reference is resolved on use. In the third, "&#65;" is the A that completes the
    // attribute's name, and "&#xe9;" is stored as the UTF-8 bytes C3 A9.
    for (const auto &g : good) {
        auto r = importText(g.xml);
        EXPECT_EQ(r.status, VELMAR_OK) << g.xml << r.out;
        EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), g.value) << g.xml;
    }
    const std::string before = cfg("CHASSIS_LOCATION_room");
    // Not well-formed: an undeclared or external entity, an entity loop, two document elements, text after the
    // document element, an attribute named twice, a character XML forbids (as a byte or a reference), a
    // mismatched end tag, "--" in a comment, a declaration that is not first.
    for (const std::string &bad : std::vector<std::string>{
             "<SystemConfiguration>" + room + "&nowhere;</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><SystemConfiguration>" + room +
                 "&x;</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><SystemConfiguration>" + room +
                 "&a;</Attribute></SystemConfiguration>",
             "<SystemConfiguration>" + room + "x</Attribute></SystemConfiguration><SystemConfiguration/>",
             "<SystemConfiguration>" + room + "x</Attribute></SystemConfiguration>tail",
             std::string("<SystemConfiguration><Attribute Name=\"CHASSIS_LOCATION_room\" Name=\"ZHC_name\">x"
                         "</Attribute></SystemConfiguration>"),
             "<SystemConfiguration>" + room + "a\x01</Attribute></SystemConfiguration>",
             "<SystemConfiguration>" + room + "a&#1;</Attribute></SystemConfiguration>",
             "<SystemConfiguration>" + room + "a & b</Attribute></SystemConfiguration>",
             "<SystemConfiguration>" + room + "x</Attribut></SystemConfiguration>",
             "<SystemConfiguration><!-- a -- b -->" + room + "x</Attribute></SystemConfiguration>",
             "<!-- c --><?xml version=\"1.0\"?><SystemConfiguration>" + room + "x</Attribute></SystemConfiguration>",
         }) {
        // A bare ampersand, as in "a & b", is among these too: it has to be written as a reference
        // or stand in a CDATA section.
        auto r = importText(bad);
        EXPECT_EQ(r.status, 7u) << bad;
        EXPECT_EQ(r.out.rfind("ERROR: Invalid file used for configuration XML file import operation.", 0), 0u) << bad;
    }
    // In several of these files the attribute is complete before the error comes, as with the text
    // after the document element. An import that wrote while it read would have stored "x" by
    // then, so the whole file must be accepted before the first write.
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), before);
}

// What XML 1.0 says of the harder parts of a document, as a conformant parser reads them: markup in the
// replacement text of an entity, parameter entities of the internal subset, default attribute values it
// declares, another encoding the document declares; and what it refuses.
TEST_F(Hostile, TheXmlImportReadsTheFileAsXmlDefinesIt) {
    const std::string share = "10.0.0.9:/share";
    auto importText = [&](const std::string &xml) {
        sim::setFact("sharefile", share + "|in.xml", "data", xml);
        return run({"set", "-f", "in.xml", "-t", "xml", "-l", share});
    };
    const struct {
        std::string xml, value;
    } good[] = {
        {"<!DOCTYPE SystemConfiguration [<!ENTITY room \"<Attribute Name='CHASSIS_LOCATION_room' Index='0'>Hall "
         "&#38;#38; <![CDATA[<1>]]></Attribute>\">]><SystemConfiguration>&room;</SystemConfiguration>",
         "Hall & <1>"},
        {"<!DOCTYPE SystemConfiguration [<!ENTITY % unused \"<!ENTITY other 'x'>\"><!ENTITY room 'Hall 2'>]>"
         "<SystemConfiguration><Attribute Name=\"CHASSIS_LOCATION_room\">&room;</Attribute></SystemConfiguration>",
         "Hall 2"},
        {"<!DOCTYPE SystemConfiguration [<!ATTLIST Attribute Name CDATA 'CHASSIS_LOCATION_room'>]>"
         "<SystemConfiguration><Attribute>Hall 3</Attribute></SystemConfiguration>",
         "Hall 3"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SystemConfiguration><Attribute "
         "Name=\"CHASSIS_LOCATION_room\">Hall \xC9</Attribute></SystemConfiguration>",
         "Hall \xC3\x89"},
    };
    // The first entity brings the whole element with it: "&#38;#38;" decodes in two steps to "&",
    // and the CDATA section yields "<1>". The third file has no Name in its element and gets it
    // from the declared default. In the last, the single byte C9 is read as ISO-8859-1 and stored
    // as C3 89. The files without an Index write index 0, the one that cfg reads.
    for (const auto &g : good) {
        auto r = importText(g.xml);
        EXPECT_EQ(r.status, VELMAR_OK) << g.xml << r.out;
        EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), g.value) << g.xml;
    }
    const std::string before = cfg("CHASSIS_LOCATION_room");
    const std::string room = "<Attribute Name=\"CHASSIS_LOCATION_room\">";
    // An XML declaration inside the document, an encoding no one knows, an entity whose markup does not close
    // within it, an undeclared entity behind a parameter entity or an external subset (never read), an
    // external entity in an attribute value, a reference to an unparsed entity.
    for (const std::string &bad : std::vector<std::string>{
             "<SystemConfiguration><?xml version=\"1.0\"?>" + room + "x</Attribute></SystemConfiguration>",
             "<?xml version=\"1.0\" encoding=\"x-none\"?><SystemConfiguration>" + room +
                 "x</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!ENTITY open \"<Attribute Name='CHASSIS_LOCATION_room'>\">]><SystemConfiguration>"
             "&open;x</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!ENTITY % decl \"<!ENTITY room 'x'>\"> %decl;]><SystemConfiguration>" + room +
                 "&room;</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!ENTITY % ext SYSTEM \"file:///etc/passwd\"> %ext;]><SystemConfiguration>" + room +
                 "&room;</Attribute></SystemConfiguration>",
             "<!DOCTYPE S SYSTEM \"file:///etc/passwd\"><SystemConfiguration>" + room +
                 "&room;</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><SystemConfiguration>"
             "<Attribute Name=\"&x;\">x</Attribute></SystemConfiguration>",
             "<!DOCTYPE S [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><SystemConfiguration>" + room +
                 "&u;</Attribute></SystemConfiguration>",
         }) {
        // The text behind "%decl;" would declare room as "x", so a reader that expanded it would
        // import that value and return success. The refusal shows that the reference is left
        // unexpanded and room counts as undeclared.
        auto r = importText(bad);
        EXPECT_EQ(r.status, 7u) << bad;
        EXPECT_EQ(r.out.rfind("ERROR: Invalid file used for configuration XML file import operation.", 0), 0u) << bad;
    }
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), before);
    // Entities that grow beyond bounds are refused, and the refusal costs little.
    std::string laughs = "<!DOCTYPE S [<!ENTITY a0 \"laugh laugh laugh laugh laugh laugh laugh laugh\">";
    // Each level names the one below ten times. a0 has 47 characters, so a1 has 470 and a12 would
    // have 47 * 10^12, from a file of under a thousand bytes.
    for (int i = 1; i <= 12; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><SystemConfiguration>" + room + "&a12;</Attribute></SystemConfiguration>";
    // The limit must stop the expansion while it is under way. Measuring the finished text would
    // first need the memory for it, and this test would not come to an end.
    EXPECT_EQ(importText(laughs).status, 7u);
    EXPECT_EQ(cfg("CHASSIS_LOCATION_room"), before);
}

TEST_F(Hostile, TheChassisXmlFormsNeedConfigurationRightsWhateverWordsTheLineHolds) {
    // An empty but well-formed document, so that the import has no reason to fail except the
    // missing right.
    sim::setFact("sharefile", "10.0.0.9:/share|in.xml", "data", "<SystemConfiguration/>");
    loginAs("operator");
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"set", "-f", "in.xml", "-t", "xml", "-l", "//10.0.0.9/share", "-u", "serveruser",
                                   "-p", "x"},
          {"get", "-f", "out.xml", "-t", "xml", "-l", "//10.0.0.9/share", "-u", "server", "-p", "x"}}) {
        // Here -u and -p belong to the share, and its user names contain "server". A check that
        // looked for that word anywhere in the line could take these for another form of the
        // command and apply a different right.
        auto r = run(words);
        EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE) << words[0];
        EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n") << words[0];
    }
}

TEST_F(Hostile, OutsideTextGoesIntoTheLogsAsData) {
    uint32_t sid = 0, priv = 0;
    // The user name carries a line feed and then a line in the log's own layout, claiming a
    // successful login.
    EXPECT_NE(ssn_login("x\nMessage         = Login success for root", "guess", "192.0.2.1", &sid, &priv), 0u);
    // The line break to be escaped comes in through a %s argument, while the one that ends the
    // format is the message's own. The arguments therefore have to be treated as data before they
    // are merged into the text.
    TraceLogMessage(TRACE_LEVEL_DEBUG, "DEBUG: %s [%d]: trace %s\n", "velmar", 1, "a\nERROR: forged");
    auto log = run({"chassislog", "view"});
    EXPECT_EQ(log.out.find("\nMessage         = Login success for root"), std::string::npos) << log.out;
    // The escaped name must be found, or the search before this one would also pass if the failed
    // login had not been logged at all.
    EXPECT_NE(log.out.find("x\\x0AMessage"), std::string::npos);
    for (const auto &e : sim::journalEntries("trace"))
        EXPECT_EQ(e.text.find("\nERROR: forged"), std::string::npos) << e.text;
}

TEST_F(Hostile, BytesThatAreNotUtf8EndInAStatusAndLeaveNothingBehind) {
    auto cifs = run({"testcifsshare", "-u", "a", "-p", "b", "-l", "//10.0.0.1/s\xff"});
    EXPECT_NE(cifs.status, 0xFFFFFFFFu);
    // The mount point is named after the session, and the search below looks for a credentials
    // file anywhere under the root. Both have to be gone on the failing path too, not just after a
    // successful test of the share.
    EXPECT_FALSE(fs::exists(sim::hostPath("/tmp/test_mntpt_" + std::to_string(sid_))));
    for (const auto &e : fs::recursive_directory_iterator(sim::rootDir()))
        EXPECT_EQ(e.path().filename().string().find("cred"), std::string::npos) << e.path();
    // The results of these two lines are ignored: 0x8F is a continuation byte with no lead byte,
    // and the file holds 0xFF in a value. An exception that escaped from either would fail the
    // test.
    run({"chassislog", "export", "-l", "nfs1:/e\x8f"});
    putFile("/fwupd/f.ini", "[zhc.alert.1]\ncategory=audit\nseverity=critical\nsubcategory=\xff\naction=none\n");
    run({"set", "-f", "f.ini"}, VELMAR_IF_REMOTE);
    SUCCEED(); // reaching this line is the test: nothing was thrown across an entry point
}

TEST_F(Hostile, AProfileDescriptionNeverOutlivesItsLine) {
    // ProfileDesc is shared by all lines run in this process. The second line gives no -d, so a
    // pointer left by the first would lend it a description that it never named.
    run({"get", "list", "serverprofiles", "-m", "server-1", "-d", "first line", "--assign"});
    run({"set", "-f", "baseline.xml", "-t", "xml", "-l", "extended", "-m", "server-5"});
    EXPECT_EQ(ProfileDesc, nullptr);
}

TEST_F(Hostile, SecretsAreKeptPrivateAndTheAccessCodeOnlyAsAHash) {
    EXPECT_EQ(modeOf(sim::storePath()), 0600u);
    ASSERT_TRUE(sim::cfgSet("CHASSIS_LOCATION_room", "x")); // the WAL exists once something was written
    EXPECT_EQ(modeOf(sim::storePath() + "-wal"), 0600u);
    // The code is set by a separate program, as a user of the simulator would do it, so hashing
    // must happen on that way in.
    auto r = runProgram("velmar-sim", {"set", "cfg", "ServiceAccessCode", "Svc-Hash-9z"});
    EXPECT_EQ(r.status, 0xFFFFFFFFu); // velmar-sim writes no status file
    // Another process has changed the store, so it is opened again before the value is read here.
    sim_open((dir_ + "/chassis.db").c_str(), family_.c_str());
    const std::string stored = cfg("ServiceAccessCode");
    EXPECT_EQ(stored.find("Svc-Hash-9z"), std::string::npos);
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    EXPECT_EQ(VelmarIsServiceAccessCode("Svc-Hash-9z"), 1);
    // One character short: the whole code has to match, not just its beginning.
    EXPECT_EQ(VelmarIsServiceAccessCode("Svc-Hash-9"), 0);
    ASSERT_TRUE(sim::cfgSet("ServiceAccessCode", "Svc-Hash-9z")); // a code kept in the clear matches nothing
    EXPECT_EQ(VelmarIsServiceAccessCode("Svc-Hash-9z"), 0);
}

TEST_F(Hostile, ABrokenStoreIsNamedAndFailsWithAStatus) {
    // The fixture's own store is closed first, because the test opens a different one in this
    // process further down.
    sim_close();
    const std::string broken = dir_ + "/broken.db";
    // The file exists and can be opened; what fails is its content.
    std::ofstream(broken) << std::string(4096, 'g');
    for (const char *program : {"velmar", "velmar-remote"}) {
        auto r = runProgram(program, {"getled", "-m", "chassis"},
                            {"VELMAR_SIM_STORE=" + broken, "VELMAR_PASSWORD=zhc-admin"});
        EXPECT_EQ(r.status, host::kHostStateBroken) << program;
    }
    sim_open(broken.c_str(), "blade");
    // sim_open's outcome is not looked at here. The state check reports it, with a status and a
    // cause that names the file.
    char cause[256] = "";
    EXPECT_EQ(plat_state_check(cause, sizeof cause), PLAT_ERR_STORE_FAILURE);
    EXPECT_EQ(std::string(cause), "the store is not a readable database (" + broken + ")");
    sim_close();
    // Opening a good store must clear the failure; a state that stuck would break whatever runs
    // next in this process.
    sim_open((dir_ + "/chassis.db").c_str(), family_.c_str());
    EXPECT_EQ(plat_state_check(cause, sizeof cause), 0u);
}

TEST_F(Hostile, TheRemoteHostMovesOnlyTransferFilesAndRemovesItsUploads) {
    const std::string local = dir_ + "/upload.txt", empty = dir_ + "/empty.pem", got = dir_ + "/got";
    std::ofstream(local) << "[cfgLocation]\ncfgLocationRoom=Uploaded\n";
    std::ofstream(empty) << "";
    const std::vector<std::string> env = {"VELMAR_PASSWORD=zhc-admin"};
    auto outside = runProgram("velmar-remote", {"--upload", local + "=/../x.cfg", "getled", "-m", "chassis"}, env);
    // No status is checked for this upload; the test is that no file appears beside the root.
    EXPECT_FALSE(fs::exists(dir_ + "/x.cfg"));
    EXPECT_FALSE(fs::exists(sim::rootDir() + "/../x.cfg"));
    runProgram("velmar-remote", {"--download", "/../chassis.db=" + got, "getled", "-m", "chassis"}, env);
    // A download removes the controller's file once it has been delivered. Had "/../chassis.db"
    // been followed, the store itself would have been moved away to the client.
    EXPECT_TRUE(fs::exists(dir_ + "/chassis.db"));
    EXPECT_FALSE(fs::exists(got));
    auto r = runProgram("velmar-remote", {"--upload", local + "=/fwupd/in.cfg", "config", "-f", "in.cfg"}, env);
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    // The command has read the upload by now, and the host has removed it again.
    EXPECT_FALSE(fs::exists(sim::rootDir() + "/fwupd/in.cfg"));
    // An empty upload is a file: the command sees it and answers for an empty file.
    auto cert = runProgram("velmar-remote", {"sslcertupload", "-f", empty, "-t", "1"}, env);
    EXPECT_EQ(cert.status, 1u); // the command ran on the empty file (the host did not refuse it)
    EXPECT_EQ(cert.out, "ERROR: Unable to perform requested operation.\r\n");
    // The client's own path is given to -f, but on the controller the upload is kept under this
    // fixed name. It must be removed even though the command failed.
    EXPECT_FALSE(fs::exists(sim::rootDir() + "/fwupd/sslcertupload.tmp"));
}
