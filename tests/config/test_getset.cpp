// get and set: form routing, the job status form, the attribute descriptor, the INI import, XML export and
// import jobs and the server profile operations.
#include <argtable2.h>

#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "store.h"
#include "velmar_getset.h"

using vtest::Chassis;

namespace {

// Tests compare whole outputs with this text, so the indentation of the later lines and the final
// line end are part of what is checked.
const std::string kZul917 = "ERROR: ZUL917 : The syntax of the specified command is not correct.\n"
                            "       See the command help text. To see the help text, run\n"
                            "       \"velmar help <subcommand>\"\n";
// Different failures print this one line, so a test that expects it must also check the status to
// tell a bad group from a bad object or bad syntax.
const std::string kInvalidFqdd = "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n";

// The path is the controller's own, and sim::hostPath maps it to the file on the test host. The
// stream is a temporary, so the file is flushed and closed when the statement ends and the next
// command can read it. Binary mode keeps line ends as given.
void writeControllerFile(const char *path, const std::string &text) {
    std::ofstream(sim::hostPath(path), std::ios::binary) << text;
}

class GetSet : public Chassis {
protected:
    // Runs the same words as run() but as the remote interface. Which of the two a test uses
    // matters, because several forms are accepted on one and refused on the other.
    vtest::Result remote(const std::vector<std::string> &words) { return run(words, VELMAR_IF_REMOTE); }
};

class StorageGetSet : public GetSet {
protected:
    // Opens the storage family in place of the inherited set-up, which is not called, so the tests
    // of this class can expect other forms than GetSet's.
    void SetUp() override { open("storage"); }
};

} // namespace

TEST_F(GetSet, FormsAreChosenBeforeAnythingRuns) {
    // Without -t this form is turned down with the general message. The next call adds -t xml but
    // comes from the local side without a share, and there the interface is the reason given.
    auto blade = remote({"get", "-f", "file.txt"});
    EXPECT_EQ(blade.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(blade.out, "ERROR: Invalid subcommand specified.\n");
    auto local = run({"get", "-f", "file.xml", "-t", "xml"});
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(local.out, "ERROR: The specified subcommand is not supported with the interface being used. It is only "
                         "supported on the remote interface(s).\n");
    // The text is the one an incomplete \"set A.B\" gets, but the status here is VELMAR_ERR_FAILED
    // and not VELMAR_ERR_SYNTAX, so both have to be checked.
    auto dashes = run({"set", "--", "x"});
    EXPECT_EQ(dashes.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(dashes.out, kZul917);
    // No cfg.ini is written first. A missing file would give VELMAR_ERR_FAILED, as the INI import
    // test shows, so this status means the interface is checked before the file is opened.
    EXPECT_EQ(run({"set", "-f", "cfg.ini"}).status, VELMAR_ERR_NOT_SUPPORTED);
}

TEST_F(StorageGetSet, EventFilterExportWithoutTypeIsNoForm) {
    auto r = remote({"get", "-f", "file.txt"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    // Just the seven characters of the prefix are compared, which leaves the wording of the
    // message open. If the output is shorter, substr returns what there is and the check fails
    // without throwing.
    EXPECT_EQ(r.out.substr(0, 7), "ERROR: ");
}

TEST_F(GetSet, XmlStatusForm) {
    // The range takes its element type from the first list, which names it, and the second is
    // converted to that type. Both calls are remote, so the refusal comes from the words and not
    // from the interface.
    for (std::vector<std::string> words :
         {std::vector<std::string>{"get", "xmlstatus"}, {"get", "xmlstatus", "12", "-V"}}) {
        auto r = remote(words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX);
    }
    EXPECT_EQ(run({"get", "xmlstatus", "JID_1"}).status, VELMAR_ERR_SYNTAX); // not from a local shell
    // A well-formed but unknown job has the same status as a malformed request, so the message is
    // what tells them apart.
    auto unknown = remote({"get", "xmlstatus", "JID_999"});
    EXPECT_EQ(unknown.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(unknown.out, "ERROR: Failed to get the job status.\n");
    // A real job is needed for the accepted form, and an export to a share creates one.
    auto exported = run({"get", "-f", "cfg.xml", "-t", "xml", "-l", "10.0.0.9:/share"});
    ASSERT_EQ(exported.status, VELMAR_OK) << exported.out;
    // The job name runs from \"JID_\" up to the next double quote in the printed text. The
    // assertion comes before the cut because substr throws when its start is npos.
    const size_t at = exported.out.find("JID_");
    ASSERT_NE(at, std::string::npos);
    const std::string job = exported.out.substr(at, exported.out.find('"', at) - at);
    // Extra words after the job are accepted here. The export already reports Completed without
    // the clock being advanced, unlike the server profile operations further down.
    auto status = remote({"get", "xmlstatus", job, "-v", "extra"});
    EXPECT_EQ(status.status, VELMAR_OK);
    // Finding the text at position 0 is a prefix test, so whatever follows the job name may
    // change.
    EXPECT_EQ(status.out.rfind("Job ID = " + job + ", Status = Completed, Name = Export: System Configuration", 0), 0u);
}

TEST_F(GetSet, AttributeDescriptors) {
    // The rows show which check wins. \"A.B.C 1 2\" has too many options, but with an index,
    // \"A.B.1.C 1 2\" is an invalid FQDD. Index 0 is refused on its own. A -c before the
    // descriptor gives ZUL0909, and one after the value gives ZUL917. The last four rows share one
    // text and differ in status: unknown group, unknown object or syntax.
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    } cases[] = {
        {{"set", "A", "1"},
         VELMAR_ERR_SYNTAX,
         "ERROR: ZUL0909 : Invalid subcommand syntax. Specify the object name.\n"},
        {{"set", ".", "1"},
         VELMAR_ERR_SYNTAX,
         "ERROR: ZUL0910 : Invalid subcommand syntax: Specify group and object name.\n"},
        {{"set", "A.B.0.C", "1"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid index value\n"},
        {{"set", "A.B"}, VELMAR_ERR_SYNTAX, kZul917},
        {{"set", "A.B.C", "1", "2"}, VELMAR_ERR_SYNTAX, "ERROR: Invalid syntax. Too many options specified.\n"},
        {{"set", "A.B.1.C", "1", "2"}, VELMAR_ERR_SYNTAX, kInvalidFqdd},
        {{"set", "A.B.1.2.3.C", "1"}, VELMAR_ERR_SYNTAX, ""},
        {{"set", "-c", "A.B.C", "1"},
         VELMAR_ERR_SYNTAX,
         "ERROR: ZUL0909 : Invalid subcommand syntax. Specify the object name.\n"},
        {{"set", "A.B.C", "1", "-c"}, VELMAR_ERR_SYNTAX, kZul917},
        {{"set", "kyvra.Users.1.Name", "x"}, VELMAR_ERR_INVALID_GROUP, kInvalidFqdd},
        {{"set", "System.Power.Supply.1.Name", "-5"}, VELMAR_ERR_INVALID_GROUP, kInvalidFqdd},
        {{"set", "KestrowController.Any.Thing", "1"}, VELMAR_ERR_INVALID_OBJECT, kInvalidFqdd},
        {{"set", "zhc.alert.x", "1"}, VELMAR_ERR_SYNTAX, kInvalidFqdd},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.status, c.status) << c.words[1];
        // The comparison is exact, so the row with an empty text requires that the refusal prints
        // nothing at all.
        EXPECT_EQ(r.out, c.out) << c.words[1];
    }
    // The value is 2048 characters long, the dash plus 2047 letters. The leading dash is not the
    // reason for the refusal: \"-5\" in the table above gets as far as the group lookup.
    const std::string longValue = "-" + std::string(2047, 'v');
    auto tooLong = run({"set", "A.B.C", longValue});
    EXPECT_EQ(tooLong.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(tooLong.out, "");
}

// No chassis is opened here, because these functions are called directly and work on their
// arguments and the static tables.
TEST(AttributeModel, HeadersAndSearches) {
    char cls[64], group[64];
    // 99 is a marker that no header below contains, so a later check can tell whether the parser
    // wrote to the instance.
    uint32_t instance = 99;
    // The last part is the instance when it is a number, and all between the class and it is the
    // group. \"Kyvra.SNMP.Alert.3\" therefore gives \"SNMP.Alert\" and 3, with the inner dot kept.
    EXPECT_EQ(VelmarParseGroupHeader("Kyvra.SNMP.Alert.3", cls, group, &instance), 0);
    EXPECT_STREQ(group, "SNMP.Alert");
    EXPECT_EQ(instance, 3u);
    instance = 99;
    // Without a number this header fails and the caller's instance stays as it was, so a caller
    // must look at the return value before using it.
    EXPECT_EQ(VelmarParseGroupHeader("Kyvra.SNMP.Alert", cls, group, &instance), -1);
    EXPECT_EQ(instance, 99u);
    // A zhc header may leave the number out. The instance was still 99 before this call, so the 1
    // checked next was written by it as the default.
    EXPECT_EQ(VelmarParseGroupHeader("zhc.alert", cls, group, &instance), 0);
    EXPECT_EQ(instance, 1u);
    EXPECT_EQ(VelmarParseGroupHeader("zhc", cls, group, &instance), -1);
    AttributeGroupInfo one[1] = {};
    // The entry is zeroed and its name is null, so the index 0 returned here does not come from a
    // matching name.
    EXPECT_EQ(VelmarBinarySearchGroup(one, 1, "anything"), 0);
    // A search that finds nothing returns -1. Index 0 is a valid result, so callers have to
    // compare with -1 and not test for zero.
    EXPECT_EQ(VelmarBinarySearchGroup(Kyvra_MetaDataTable, 41, "Users"), -1);
    EXPECT_EQ(VelmarIsValidPlatform(0x7F), 1);
}

TEST_F(GetSet, IniImportChecksEverySectionBeforeApplying) {
    ASSERT_TRUE(sim::cfgSet("ServiceAccessCode", "unused")); // keeps the store's key set unchanged otherwise
    writeControllerFile("/fwupd/filters.ini", "[zhc.alert.1]\ncategory=audit\nseverity=critical\naction=none\n");
    // With -c the file is checked and the text reports it as valid, which gives a known good
    // section for the mixed file below.
    auto check = remote({"set", "-f", "/fwupd/filters.ini", "-c"});
    EXPECT_EQ(check.status, VELMAR_OK) << check.out;
    EXPECT_EQ(check.out, "ZHC configuration file is valid\n");
    // The first section is the one that just passed, so the failure can only come from the second.
    // Its group and object are named in the second error line, without the class and the instance.
    writeControllerFile("/fwupd/mixed.ini", "[zhc.alert.1]\ncategory=audit\nseverity=critical\naction=none\n"
                                            "[Kyvra.Users.2]\nName=alice\n");
    auto mixed = remote({"set", "-f", "/fwupd/mixed.ini"});
    EXPECT_EQ(mixed.status, VELMAR_ERR_INVALID_GROUP);
    EXPECT_EQ(mixed.out, "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n"
                         "ERROR: Failed to configure object. Group: Users, Object = Name\n");
    // A file with nothing but a comment exists but has no section, and its status differs from
    // that of a missing file.
    writeControllerFile("/fwupd/empty.ini", "; nothing here\n");
    EXPECT_EQ(remote({"set", "-f", "/fwupd/empty.ini"}).status, VELMAR_ERR_FILE_WRITE);
    EXPECT_EQ(remote({"set", "-f", "/fwupd/missing.ini"}).status, VELMAR_ERR_FAILED);
    // The login changes the user for the commands after it, so this step stays last. The file
    // already passed the check above, which leaves the privilege as the reason for the refusal.
    loginAs("operator");
    auto refused = remote({"set", "-f", "/fwupd/filters.ini"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
}

TEST_F(GetSet, XmlExportAndImportRoundTripAsJobs) {
    // The export has to come before the setting is changed, because the file on the share is what
    // the import later restores from.
    ASSERT_EQ(run({"get", "-f", "chassis.xml", "-t", "xml", "-l", "10.0.0.9:/share"}).status, VELMAR_OK);
    const std::string before = sim::cfgGet("REPOSITORY_smb_version").value_or("");
    // The stored value must differ from \"1\" for this to work: otherwise the first import would
    // find nothing to change and could not return VELMAR_OK.
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "1"));
    auto imported = run({"set", "-f", "chassis.xml", "-t", "xml", "-l", "10.0.0.9:/share"});
    EXPECT_EQ(imported.status, VELMAR_OK) << imported.out;
    EXPECT_EQ(imported.out.rfind("Import configuration XML file operation initiated.", 0), 0u);
    // value_or gives an empty text on both sides when the key is not set, so an absent value and
    // an empty one count as equal here.
    EXPECT_EQ(sim::cfgGet("REPOSITORY_smb_version").value_or(""), before);
    auto again = run({"set", "-f", "chassis.xml", "-t", "xml", "-l", "10.0.0.9:/share"});
    EXPECT_EQ(again.status, 9u); // nothing to change
    auto jobs = run({"jobqueue", "view"});
    EXPECT_NE(jobs.out.find("Job Name=Export: System Configuration"), std::string::npos);
    EXPECT_NE(jobs.out.find("Job Name=Import: System Configuration"), std::string::npos);
    // No secret leaves the controller in an export.
    for (const std::string &id : sim::factIds("sharefile")) {
        // The check reads the stored content of each file on the simulated share, not what the
        // command printed.
        const std::string data = sim::factOr("sharefile", id, "data", "");
        EXPECT_EQ(data.find("ServiceAccessCode"), std::string::npos);
        // The first letter is left out so that names ending in \"Password\" and \"password\" both
        // match, and the closing quote limits the match to the end of a quoted name.
        EXPECT_EQ(data.find("assword\""), std::string::npos);
    }
    // A file that is not on the share has a status of its own, apart from the one for an import
    // with nothing to change.
    auto missing = run({"set", "-f", "nosuch.xml", "-t", "xml", "-l", "10.0.0.9:/share"});
    EXPECT_EQ(missing.status, 8u);
}

TEST_F(GetSet, RemoteImportTakesTheUploadedFile) {
    // A remote export without a share leaves its file in /tmp under the session number and the
    // given name. In session 5, local.xml would be /tmp/5_local.xml.
    ASSERT_EQ(remote({"get", "-f", "local.xml", "-t", "xml"}).status, VELMAR_OK);
    const std::string exported = "/tmp/" + std::to_string(sid_) + "_local.xml";
    ASSERT_TRUE(std::filesystem::exists(sim::hostPath(exported)));
    // The rename plays the part of the client's upload. The import looks for the session's file
    // with the fixed ending _xmlconfig, whatever name -f gives.
    std::filesystem::rename(sim::hostPath(exported), sim::hostPath("/tmp/" + std::to_string(sid_) + "_xmlconfig"));
    ASSERT_TRUE(sim::cfgSet("REPOSITORY_smb_version", "1"));
    auto r = remote({"set", "-f", "cfg.xml", "-t", "xml"});
    EXPECT_EQ(r.status, VELMAR_OK) << r.out;
    // The import moves the upload to the name given with -f. No _xmlconfig is left after that, so
    // the same command fails when it is repeated without a new upload.
    EXPECT_TRUE(std::filesystem::exists(sim::hostPath("/tmp/" + std::to_string(sid_) + "_cfg.xml")));
    auto noUpload = remote({"set", "-f", "cfg.xml", "-t", "xml"});
    EXPECT_EQ(noUpload.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(noUpload.out, "ERROR: velmar command failed\n");
}

TEST_F(GetSet, FileNameRules) {
    // A null name is a tested input with a defined result, the same as for a wrong extension.
    EXPECT_EQ(VelmarIsFileXmlType(nullptr), VELMAR_ERR_FAILED);
    // An extension with no name before it is a syntax error, which is how the command can print
    // \"Filename missing\" and not the message about the file type.
    EXPECT_EQ(VelmarIsFileXmlType(".xml"), VELMAR_ERR_SYNTAX);
    EXPECT_EQ(VelmarIsFileXmlType("x.x"), VELMAR_ERR_FILE_WRITE);
    // The extension is compared without regard to case.
    EXPECT_EQ(VelmarIsFileXmlType("a.XML"), VELMAR_OK);
    EXPECT_EQ(VelmarIsFileXmlType("a.txt"), VELMAR_ERR_FAILED);
    auto txt = run({"get", "-f", "cfg.txt", "-t", "xml", "-l", "10.0.0.9:/share"});
    EXPECT_EQ(txt.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(txt.out,
              "ERROR: Incorrect file type specified. Make sure to specify xml as extension of the filename.\n");
    EXPECT_EQ(run({"get", "-f", ".xml", "-t", "xml", "-l", "10.0.0.9:/share"}).out,
              "ERROR: Filename missing. Specify filename with .xml extension.\n");
    // The name has 65 letters, 69 characters with the extension, so it is over the limit whether
    // or not the extension is counted.
    auto longName = run({"get", "-f", std::string(65, 'n') + ".xml", "-t", "xml", "-l", "10.0.0.9:/share"});
    EXPECT_EQ(longName.status, VELMAR_ERR_SYNTAX);
    EXPECT_NE(longName.out.find("less than\n 64 characters in length."), std::string::npos);
    auto both = run({"get", "-f", "a.xml", "-t", "xml", "--clone", "--replace", "-l", "10.0.0.9:/share"});
    EXPECT_EQ(both.out, "ERROR: Specify only one option, Clone/Replace.\n");
    // getopt_long by itself would take --cl as short for --clone, but here the abbreviation must
    // fail.
    EXPECT_EQ(run({"get", "-f", "a.xml", "-t", "xml", "--cl", "-l", "10.0.0.9:/share"}).status, VELMAR_ERR_FAILED);
    // A share of the //host/share form with a user but no password is no valid form here. With -m
    // the same kind of share gets a message about the missing credentials, as the profile test
    // below shows.
    auto noPassword = run({"get", "-f", "p.xml", "-t", "xml", "-l", "//10.0.0.9/share", "-u", "user"});
    EXPECT_EQ(noPassword.out, "ERROR: Invalid subcommand specified.\n");
}

TEST_F(GetSet, ServerProfileLifecycle) {
    // \"extended\" in place of a share address selects the extended storage. The command only
    // starts the capture, and the result has to be asked for with -s.
    auto capture = run({"get", "-f", "web.xml", "-t", "xml", "-l", "extended", "-m", "server-1", "-d", "web tier"});
    EXPECT_EQ(capture.status, VELMAR_OK);
    EXPECT_EQ(capture.out, "Server profile operation initiated successfully. Check the status of operation using the "
                           "command \"velmar get -m server-1 -s\".\n");
    EXPECT_EQ(run({"get", "-m", "server-1", "-s"}).out, "Server profile export operation is in progress.\n");
    // The operation ends by the simulated clock. Without this step the next query would still
    // report it as in progress.
    sim::advanceClock(5000);
    EXPECT_EQ(run({"get", "-m", "server-1", "-s"}).out, "Server profile export operation has completed.\n");
    auto list = run({"get", "list", "serverprofiles", "-l", "extended"});
    // The new profile is row 2 because the storage already holds one. The column padding is part
    // of the comparison.
    EXPECT_NE(list.out.find("2        Extended Storage     web.xml                          web tier\n"),
              std::string::npos)
        << list.out;

    // Messages name the profile without its extension, \"web\", while the listing that follows
    // shows the file name, web.xml.
    EXPECT_EQ(run({"set", "-f", "web.xml", "-t", "xml", "-l", "extended", "-m", "server-3", "--assign"}).out,
              "Successfully assigned profile web to server-3.\n");
    auto shown = run({"get", "list", "serverprofiles", "-m", "server-3", "--assign"});
    EXPECT_EQ(shown.out, " <Server>         <Profile Location>               <Profile Assigned>\n"
                         " server-3         Extended Storage                 web.xml\n");
    EXPECT_EQ(run({"set", "delete", "serverprofiles", "-m", "server-3", "--assign"}).out,
              "Successfully removed profile assgined to server-3.\n");
    // This depends on the removal just before: server-3 held the sole assignment, so \"all\" now
    // finds none and the command fails.
    auto none = run({"set", "delete", "serverprofiles", "-m", "all", "--assign"});
    EXPECT_EQ(none.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(none.out, "ERROR: Unable to remove profile assigned to all blades. Because profiles are not assigned to "
                        "any blade.\n");
    EXPECT_EQ(run({"set", "delete", "serverprofiles", "-f", "web.xml", "-l", "extended", "-t", "xml"}).out,
              "Successfully deleted web server profile from share.\n");

    // The refusal is about the server and not the profile, with a status for a state that does not
    // allow the operation.
    auto absent = run({"set", "-f", "baseline.xml", "-t", "xml", "-l", "extended", "-m", "server-4"});
    EXPECT_EQ(absent.status, VELMAR_ERR_REFUSED_STATE);
    EXPECT_EQ(absent.out, "ERROR: Server 4 is not present.\n");
    auto cifs = run({"get", "-f", "p.xml", "-t", "xml", "-l", "//10.0.0.9/share", "-m", "server-1"});
    EXPECT_EQ(cifs.out, "ERROR: Both Username and Password must be specified.\n");
}

TEST_F(GetSet, ProfilesNeedTheirPrivilegesAndRoom) {
    // Fifteen profiles plus the one the storage starts with make the maximum of 16, so the capture
    // that follows would be one too many.
    for (int i = 0; i < 15; ++i) sim::setFact("srvprofile", "p" + std::to_string(i), "data", "<ServerProfile/>");
    auto full = run({"get", "-f", "one.xml", "-t", "xml", "-l", "extended", "-m", "server-1"});
    EXPECT_EQ(full.status, 0x1e7u);
    EXPECT_NE(full.out.find("Extended Storage contains the maximum number (16) of profiles."), std::string::npos);
    // An operator may list profiles but not capture one. The storage is still full at this point,
    // so the privilege message also shows that the privilege is checked before the room.
    loginAs("operator");
    EXPECT_EQ(run({"get", "list", "serverprofiles", "-l", "extended"}).status, VELMAR_OK);
    auto refused = run({"get", "-f", "two.xml", "-t", "xml", "-l", "extended", "-m", "server-1"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Chassis, ProfilesNeedTheExtendedStorage) {
    // The fact must be set before the command runs. Even a plain status query is then refused,
    // since every form with a server profile needs the storage.
    sim::setFact("extendedStorage", "chassis", "status", "0");
    auto r = run({"get", "-m", "server-1", "-s"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Server Profiles are available only when Flash Media is present and the Extended Storage "
                     "feature is enabled and healthy.\n");
}

TEST_F(GetSet, ProfilesOnAShareAreAppliedAssignedAndCopiedByTheirBaseNames) {
    ASSERT_EQ(run({"get", "-f", "web.xml", "-t", "xml", "-l", "10.0.0.9:/share", "-m", "server-1"}).status, VELMAR_OK);
    // The capture runs on the simulated clock, so it has to finish before the profile on the share
    // is applied.
    sim::advanceClock(5000);
    // The same text as for a capture is printed, except that it points to \"velmar set\" and not
    // \"velmar get\" for the status.
    auto applied = run({"set", "-f", "web.xml", "-t", "xml", "-l", "10.0.0.9:/share", "-m", "server-1"});
    EXPECT_EQ(applied.status, VELMAR_OK) << applied.out;
    EXPECT_EQ(applied.out, "Server profile operation initiated successfully. Check the status of operation using the "
                           "command \"velmar set -m server-1 -s\".\n");
    sim::advanceClock(5000);
    // An assignment from a share copies the profile to the extended storage first and records it there.
    auto assigned = run({"set", "-f", "web.xml", "-t", "xml", "-l", "10.0.0.9:/share", "-m", "server-3", "--assign"});
    EXPECT_EQ(assigned.status, VELMAR_OK) << assigned.out;
    EXPECT_EQ(assigned.out, "Successfully assigned profile web to server-3.\n");
    EXPECT_EQ(run({"get", "list", "serverprofiles", "-m", "server-3", "--assign"}).out,
              " <Server>         <Profile Location>               <Profile Assigned>\n"
              " server-3         Extended Storage                 web.xml\n");
    ASSERT_EQ(run({"get", "-f", "db.xml", "-t", "xml", "-l", "10.0.0.9:/share", "-m", "server-2"}).status, VELMAR_OK);
    sim::advanceClock(5000);
    // With --import and no -m the profile is only copied to the extended storage, and no server is
    // involved.
    auto copied = run({"set", "-f", "db.xml", "-t", "xml", "-l", "10.0.0.9:/share", "--import"});
    EXPECT_EQ(copied.status, VELMAR_OK) << copied.out;
    EXPECT_EQ(copied.out, "Successfully copied server profile db from network share to extended storage\n");
}

TEST(GetSetTables, EntriesInOrderWithTheirDataTypesAndGlossaries) {
    struct Entry {
        const char *shortopts, *longopts, *datatype, *glossary;
    };
    // A std::string must not be built from a null pointer. The marker also keeps a missing text
    // apart from an empty one, so a null glossary does not pass for \"\".
    auto text = [](const char *s) { return std::string(s ? s : "<none>"); };
    // Entries are compared by position, so their order is checked too. The assertion on the table
    // leaves just this lambda, and the test goes on with the next table.
    auto check = [&](void **(*init)(), void (*uninit)(void **), const std::vector<Entry> &expected) {
        void **table = init();
        ASSERT_NE(table, nullptr);
        for (size_t i = 0; i < expected.size(); ++i) {
            // Argtable entries of every kind begin with an arg_hdr, which is what makes this cast
            // valid without knowing the kind.
            const auto *hdr = static_cast<const struct arg_hdr *>(table[i]);
            SCOPED_TRACE(i);
            EXPECT_EQ(text(hdr->shortopts), text(expected[i].shortopts));
            EXPECT_EQ(text(hdr->longopts), text(expected[i].longopts));
            EXPECT_EQ(text(hdr->datatype), text(expected[i].datatype));
            EXPECT_EQ(text(hdr->glossary), text(expected[i].glossary));
        }
        // The terminator must come right after the last expected entry, so an option added to a
        // table without a row here makes the test fail.
        EXPECT_TRUE(static_cast<const struct arg_hdr *>(table[expected.size()])->flag & ARG_TERMINATOR);
        // The table is released after the comparisons, because the headers read above belong to
        // it.
        uninit(table);
        uninit(nullptr); // nothing to free
    };
    // Both file-form tables begin with the file and share options.
    auto withShare = [](std::vector<Entry> rest) {
        std::vector<Entry> rows = {{"f", nullptr, "file", "save ZUL configuration to file"},
                                   {"l", nullptr, "location", "Remote share"},
                                   {"u", nullptr, "username", "Username for remote share"},
                                   {"p", nullptr, "password", "Password for remote share"}};
        rows.insert(rows.end(), rest.begin(), rest.end());
        return rows;
    };
    // Four shared rows and eleven of its own put the terminator at index 15. Entries with neither
    // a short nor a long name are plain words on the command line.
    check(VelmarXMLGetconfigInit, VelmarXMLGetUninit,
          withShare({{"t", nullptr, "FileType", "filetype must be xml"},
                     {"m", nullptr, "module", "module can be chassis or server-n"},
                     {"d", nullptr, "Description", "Description of server profile"},
                     {nullptr, nullptr, "list", "list"},
                     {nullptr, nullptr, "serverprofiles", "serverprofiles"},
                     {nullptr, "export", nullptr, "export option"},
                     {"s", nullptr, nullptr, nullptr},
                     {nullptr, "assign", nullptr, "To list assigned profiles"},
                     {nullptr, "clone", nullptr, "clone option"},
                     {nullptr, "replace", nullptr, "replace option"},
                     {nullptr, "includeph", nullptr, nullptr}}));
    check(VelmarXMLSetconfigInit, VelmarXMLSetUninit,
          withShare({{"t", nullptr, "type", "Type of file"},
                     {"m", nullptr, "module", "module can be chassis or server-n"},
                     {"s", nullptr, nullptr, nullptr},
                     {nullptr, "import", nullptr, "import option"},
                     {nullptr, "assign", nullptr, "import option"},
                     {nullptr, nullptr, "delete", "Delete server profile"},
                     {nullptr, nullptr, "serverprofiles", "delete server profile"}}));
    // This table has no share options, so its rows are passed without withShare and the terminator
    // is at index 5.
    check(VelmarSetNewInit, VelmarSetNewUninit,
          {{"c", nullptr, nullptr, nullptr},
           {"f", nullptr, "file", nullptr},
           {nullptr, nullptr, "<string>", "fqdd"}, // argtable's own data type text
           {nullptr, nullptr, "value", nullptr},
           {nullptr, "continue", nullptr, nullptr}});
}

namespace {

// Groups of class System, sorted by name, for the displays and writes over a table with content; the shipped
// (empty) table is restored afterwards.
class FilledAttributeTable : public GetSet {
protected:
    void SetUp() override {
        GetSet::SetUp();
        // The shipped content is saved before the first write to the table. saved_ must have at
        // least as many entries as the table, or this copy runs past its end.
        std::copy(std::begin(System_MetaDataTable), std::end(System_MetaDataTable), saved_);
        auto attribute = [](const char *name, uint32_t access) {
            return AttributeInfo{name, name, VELMAR_PRIV_CONFIG_ADMIN,     access,
                                 0,    0,    VelmarGroupGetCommonFunction, VelmarGroupSetCommonFunction};
        };
        auto group = [](const char *name, const char *key, uint8_t instances) {
            // The braces zero all fields that are not set below, so a group has no attributes
            // until its entries and attributeCount are filled in together.
            AttributeGroupInfo g{};
            g.name = name;
            g.key = key;
            g.instanceCount = instances;
            return g;
        };
        // The names must stay in ascending order, because groups are found by binary search. An
        // instance count of 0 makes a group that is not indexed.
        System_MetaDataTable[0] = group("Alpha", "AlphaKey", 0);
        System_MetaDataTable[0].attributes[0] = attribute("Name", 1);
        System_MetaDataTable[0].attributes[1] = attribute("Secret", 4);
        System_MetaDataTable[0].attributeCount = 2;
        System_MetaDataTable[1] = group("Beta", "BetaKey", 3);
        System_MetaDataTable[1].attributes[0] = attribute("Mode", 2);
        System_MetaDataTable[1].attributeCount = 1;
        // Gamma is left without attributes on purpose, for the display that has nothing to show.
        System_MetaDataTable[2] = group("Gamma", "GammaKey", 0);
        System_MetaDataTable[3] = group("Power.Supply", "PSU", 6);
        System_MetaDataTable[3].attributes[0] = attribute("Name", 1);
        System_MetaDataTable[3].attributeCount = 1;
        System_MetaDataTable[4] = group("Users", "UserKey", 2);
        System_MetaDataTable[4].attributes[0] = attribute("Name", 1);
        System_MetaDataTable[4].attributeCount = 1;
    }
    void TearDown() override {
        // The table is global, so it is put back for later tests. AttributeDescriptors, for one,
        // expects System.Power.Supply to be an unknown group, which it would not be with this
        // content.
        std::copy(std::begin(saved_), std::end(saved_), System_MetaDataTable);
        GetSet::TearDown();
    }
    // What a display prints, and its status.
    template <typename Fn>
    vtest::Result shown(Fn fn) {
        vtest::StdoutCapture cap;
        cap.start();
        const VelmarStatus status = fn();
        // Output may still be in the program's buffer when the function returns. It is flushed
        // before the capture stops, or its text would be missing from the result.
        VelmarFlushOutputBuffer();
        return {status, cap.stop()};
    }

    AttributeGroupInfo saved_[5];
};

} // namespace

TEST_F(FilledAttributeTable, WritesConfirmByClassAndCheckTheInstance) {
    // The key line is built from the class, the group's key and the instance: System, BetaKey and
    // 2.
    auto beta = run({"set", "System.Beta.2.Mode", "x"});
    EXPECT_EQ(beta.status, VELMAR_OK);
    EXPECT_EQ(beta.out, "[Key=System.Embedded.1#BetaKey.2]\nObject value modified successfully\n");
    // Names are matched without regard to case. The class is shown as it was typed, \"system\",
    // while the key comes from the table.
    auto alpha = run({"set", "system.alpha.Name", "x"}); // not indexed: instance 0 shows as 1
    EXPECT_EQ(alpha.out, "[Key=system.Embedded.1#AlphaKey.1]\nObject value modified successfully\n");
    // 6 is the last instance allowed for this group. No key line is printed for it, although the
    // table gives it a key.
    EXPECT_EQ(run({"set", "System.Power.Supply.6.Name", "x"}).out, "Object value modified successfully\n");
    // Beta has three instances, so 4 is the first index beyond the range, and the message shows
    // the range.
    auto beyond = run({"set", "System.Beta.4.Mode", "x"});
    EXPECT_EQ(beyond.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(beyond.out, "ERROR: Invalid index value. Only index values 1 - 3 are permitted.\n");
    EXPECT_EQ(run({"set", "System.Beta.Mode", "x"}).status, VELMAR_ERR_SYNTAX); // instance 0 of an indexed group
    auto readOnly = run({"set", "System.Alpha.Nothing", "x"});
    EXPECT_EQ(readOnly.status, VELMAR_ERR_INVALID_OBJECT);
    // The write to Alpha succeeded before the login, so the user is the one thing that differs.
    loginAs("operator");
    auto refused = run({"set", "System.Alpha.Name", "x"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(FilledAttributeTable, DisplaysOverTheTables) {
    EXPECT_EQ(shown([] { return VelmarGetDisplayAllGroups("System"); }).out,
              "System.Alpha\nSystem.Beta\nSystem.Gamma\nSystem.Power.Supply\nSystem.Users\n");
    EXPECT_EQ(shown([] { return VelmarGetDisplayGroupList("System"); }).out,
              "Alpha\nBeta\nGamma\nPower.Supply\nUsers\n");
    EXPECT_EQ(shown([] { return VelmarGetDisplayGroupList("Kyvra"); }).out, ""); // the shipped table: no groups
    // The access values decide what is shown: Name with 1 is printed plainly, Secret with 4 is
    // left out, and Mode with 2 gets the \"!!\" prefix in the next check.
    EXPECT_EQ(shown([] { return VelmarGetToFile("System", "Alpha"); }).out, "\n[System.Alpha]\nName=\n");
    EXPECT_EQ(shown([] { return VelmarGetToFile("System", "Beta"); }).out,
              "\n[System.Beta.1]\n!!Mode=\n\n[System.Beta.2]\n!!Mode=\n\n[System.Beta.3]\n!!Mode=\n");
    auto empty = shown([] { return VelmarGetToFile("System", "Gamma"); });
    EXPECT_EQ(empty.status, VELMAR_ERR_NOTHING_AVAILABLE);
    EXPECT_EQ(empty.out, "ERROR: ZUL0985: There are no attributes to be displayed under this group, for the current "
                         "system config.\n");
    // The number is the position of the group in the table, and 1 is Beta.
    EXPECT_EQ(shown([] { return VelmarDisplayGroupInstances("System", 1); }).out,
              "System.Beta.1\nSystem.Beta.2\nSystem.Beta.3\n");
    // A single object is shown with its key line and without the \"!!\" that the group displays
    // put before Mode.
    EXPECT_EQ(shown([] { return VelmarGetDisplayObject("System", "Beta", "Mode", 2); }).out,
              "[Key=System.Embedded.1#BetaKey.2]\nMode=\n");
    // Power.Supply shows the bare value with no key line and no name, as its writes do. The value
    // is empty, so just the line end is left.
    EXPECT_EQ(shown([] { return VelmarGetDisplayObject("System", "Power.Supply", "Name", 1); }).out, "\n");
    EXPECT_EQ(shown([] { return VelmarGetDisplayObject("System", "Beta", "Mode", 4); }).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(shown([] { return VelmarGetDisplayGroupObjects("System", "Beta", "Mode"); }).out, "!!Mode=\n");
    auto syntax = shown([] { return VelmarGetDisplaySyntaxError(); });
    EXPECT_EQ(syntax.status, VELMAR_ERR_SYNTAX);
    // The error text ends its own line, so the added line end makes an empty line before the 79
    // dashes. The options are read from the tables, so they list the groups filled in by SetUp.
    EXPECT_EQ(syntax.out, kInvalidFqdd + "\n" + std::string(79, '-') +
                              "\nValid Options:\nSystem.Alpha\nSystem.Beta\nSystem.Gamma\nSystem.Power.Supply\n"
                              "System.Users\n");
}
