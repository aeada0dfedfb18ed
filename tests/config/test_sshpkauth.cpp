// sshpkauth: the service account's key slots, key validation and the key file.
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "security_helpers.h"
#include "store.h"

using vtest::cfg;
using vtest::Chassis;
using vtest::controllerFileExists;
using vtest::controllerFileText;
using vtest::events;
using vtest::putControllerFile;

namespace {

// The path as the controller sees it; sim::hostPath turns it into the real file for stat.
constexpr const char kKeyFile[] = "/var/home/zuluser/.ssh/authorized_keys";
// Kept without prefix and newline because the command prints it in two forms: with "ERROR: " for a
// wrong user or number, and without it when the key index is not a number.
constexpr const char kIndex[] = "Invalid syntax. User index must be svcacct and key index between 1 and 6.";
constexpr const char kCorrupt[] = "ERROR: Key text appears to be corrupt.\n";

// The words are taken by value, so putting the subcommand in front leaves the caller's list alone.
std::vector<std::string> sshpk(std::vector<std::string> words) {
    words.insert(words.begin(), "sshpkauth");
    return words;
}

// The key text with its blob replaced.
std::string withBlob(const std::string &key, const std::string &blob) {
    // The tail starts at the second blank and so keeps the comment and the blank before it. A key
    // without a second blank makes the last substr throw std::out_of_range.
    const size_t first = key.find(' '), second = key.find(' ', first + 1);
    return key.substr(0, first + 1) + blob + key.substr(second);
}

// Returns the Base64 field between the first and second blanks, so the key needs a comment or at
// least a trailing blank.
std::string blobOf(const std::string &key) {
    const size_t first = key.find(' '), second = key.find(' ', first + 1);
    return key.substr(first + 1, second - first - 1);
}

// Encodes a length as the SSH key format stores it, in four bytes with the most significant first;
// 7 becomes 00 00 00 07. The initializer list keeps the zero bytes, which a C string would end at.
std::string be32(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

} // namespace

// Builds on the chassis and gives each test an RSA key of its own, generated after the chassis is
// set up.
class SshKeys : public Chassis {
protected:
    void SetUp() override {
        Chassis::SetUp();
        key_ = vtest::makeSshRsaKey("alice@laptop");
    }
    // One line of type word, blob and comment without a newline, so tests add the line end
    // themselves. Its comment has 12 characters, which is under the 16 that an upload keeps.
    std::string key_;
};

TEST_F(SshKeys, ArgumentRules) {
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    };
    const std::string indexError = std::string("ERROR: ") + kIndex + "\n";
    // The order of checks shows in the output. A bad user or key index ends the command, but a bad
    // privilege is reported and parsing goes on, so "high" yields two errors. "2a" is refused
    // although it starts with a digit, and the user index is case-sensitive.
    for (const Case &c : std::vector<Case>{
             {{}, VELMAR_ERR_SYNTAX, "ERROR: The syntax of the command specified is not correct.\n"},
             {{"-v", "-i", "svcacct", "-k", "7"}, VELMAR_ERR_SYNTAX, indexError},
             {{"-v", "-i", "svcacct"}, VELMAR_ERR_SYNTAX, indexError},
             {{"-v", "-i", "SVCACCT", "-k", "1"}, VELMAR_ERR_SYNTAX, indexError},
             {{"-v", "-i", "svcacct", "-k", "x"}, VELMAR_ERR_SYNTAX, std::string(kIndex) + "\n"},
             {{"-v", "-i", "svcacct", "-k", "2a"}, VELMAR_ERR_SYNTAX, std::string(kIndex) + "\n"},
             {{"-i", "svcacct", "-k", "1", "-p", "0x1"},
              VELMAR_ERR_SYNTAX,
              "ERROR: Invalid syntax. Missing key text or key file option.\n"},
             {{"-i", "svcacct", "-k", "1", "-p", "high"},
              VELMAR_ERR_SYNTAX,
              "ERROR: Invalid syntax. Privilege level incorrectly specified.\n"
              "ERROR: Invalid syntax. Missing key text or key file option.\n"},
             {{"-i", "svcacct", "-k", "1", "-f", "id.pub"},
              VELMAR_ERR_NOT_SUPPORTED,
              "ERROR: The specified option is not supported with the interface being used. It is only supported on "
              "the remote interface(s).\n"},
         }) {
        auto r = run(sshpk(c.words));
        EXPECT_EQ(r.status, c.status) << c.out;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(SshKeys, ViewWithoutKeyFile) {
    // Privileges live in the configuration and keys in the file, so a view must show slot 3's
    // privilege even though no key file exists.
    ASSERT_TRUE(sim::cfgSet("ZHC_SVC_ACCT_PRIVILEGE_3", "0x1ff"));
    auto all = run(sshpk({"-v", "-i", "svcacct", "-k", "all"}));
    EXPECT_EQ(all.status, VELMAR_OK);
    EXPECT_EQ(all.out, "Key 1=UNDEFINED\nKey 2=UNDEFINED\nKey 3=UNDEFINED\nKey 4=UNDEFINED\nKey 5=UNDEFINED\n"
                       "Key 6=UNDEFINED\nPrivilege 1=0x0\nPrivilege 2=0x0\nPrivilege 3=0x1ff\nPrivilege 4=0x0\n"
                       "Privilege 5=0x0\nPrivilege 6=0x0\n");
    // A key index may be written in hexadecimal. Viewing one slot leaves the slot number out of
    // the labels.
    auto one = run(sshpk({"-v", "-i", "svcacct", "-k", "0x3"}));
    EXPECT_EQ(one.out, "Key=UNDEFINED\nPrivilege=0x1ff\n");
}

TEST_F(SshKeys, UploadIntoAnEmptySlotFillsTheLinesBelow) {
    // The line number is the slot number, so a key for slot 4 needs three filler lines before it.
    // Slots 5 and 6 get no line and still read as UNDEFINED in the view.
    auto r = run(sshpk({"-i", "svcacct", "-k", "4", "-p", "0x1ff", "-t", key_}));
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Key successfully uploaded\n");
    EXPECT_EQ(controllerFileText(kKeyFile), "UNDEFINED\nUNDEFINED\nUNDEFINED\n" + key_ + "\n");
    EXPECT_EQ(cfg("ZHC_SVC_ACCT_PRIVILEGE_4"), "0x1ff");
    EXPECT_EQ(cfg("CERTS_PK_authorized_keys"), kKeyFile);
    EXPECT_EQ(events().back(), (std::pair<std::string, std::string>{"SWC8540", "4"}));
    struct stat st {};
    // An ASSERT, because the mode below means nothing if stat failed. The mask 0777 strips the
    // file type bits and leaves the permissions.
    ASSERT_EQ(stat(sim::hostPath(kKeyFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The temporary copy must be gone after a successful upload; the failed save is checked for
    // the same further down.
    EXPECT_FALSE(controllerFileExists("/tmp/auth_keys"));

    auto view = run(sshpk({"-v", "-i", "svcacct", "-k", "4"}));
    EXPECT_EQ(view.out, "Key=" + key_ + "\nPrivilege=0x1ff\n");
    EXPECT_EQ(run(sshpk({"-v", "-i", "svcacct", "-k", "all"})).out,
              "Key 1=UNDEFINED\nKey 2=UNDEFINED\nKey 3=UNDEFINED\nKey 4=" + key_ +
                  "\nKey 5=UNDEFINED\nKey 6=UNDEFINED\nPrivilege 1=0x0\nPrivilege 2=0x0\nPrivilege 3=0x0\n"
                  "Privilege 4=0x1ff\nPrivilege 5=0x0\nPrivilege 6=0x0\n");
}

TEST_F(SshKeys, CommentsAreAddedOrCut) {
    // Cutting after the last blank leaves type, blob and blank. That blank matters: the same text
    // without it is refused as corrupt in the next test.
    const std::string bare = key_.substr(0, key_.rfind(' ') + 1); // a trailing blank, no comment
    auto r = run(sshpk({"-i", "svcacct", "-k", "2", "-p", "1", "-t", bare}));
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "No comment for Key: Adding service_2 automatically.\nKey successfully uploaded\n");
    // The added comment takes its number from the slot and goes straight after the existing blank.
    EXPECT_EQ(controllerFileText(kKeyFile), "UNDEFINED\n" + bare + "service_2\n");

    // The comment has 20 letters and is cut to the first 16, a to p.
    const std::string longComment = bare + "abcdefghijklmnopqrst";
    EXPECT_EQ(run(sshpk({"-i", "svcacct", "-k", "1", "-t", longComment})).status, VELMAR_OK);
    // Slot 1 held the filler line that the upload to slot 2 wrote, and the new key replaces it.
    // Cutting at the first newline compares that line alone.
    EXPECT_EQ(controllerFileText(kKeyFile).substr(0, controllerFileText(kKeyFile).find('\n')),
              bare + "abcdefghijklmnop");
    EXPECT_EQ(cfg("ZHC_SVC_ACCT_PRIVILEGE_1"), "0x0") << "an upload without -p grants nothing";
}

TEST_F(SshKeys, CorruptKeysAreRefusedAndChangeNothing) {
    // Decoded so that the variants can be built field by field and encoded again; otherwise they
    // would fail as bad Base64 and not reach the inner checks.
    const std::string blob = vtest::unbase64(blobOf(key_));
    // Skips 11 bytes, the 4-byte length and the 7 letters of "ssh-rsa". "ssh-dss" is also 7 long,
    // so the lengths stay consistent and just the name disagrees with the type word.
    const std::string dssNamed = be32(7) + "ssh-dss" + blob.substr(11);
    // A complete extra field with its own length, unlike the single "z" below, which is too short
    // to hold even a length.
    const std::string thirdField = blob + be32(1) + "x";
    const std::vector<std::string> corrupt = {
        key_.substr(0, key_.rfind(' ')),                                 // nothing after the blob
        withBlob(key_, blobOf(key_).substr(0, blobOf(key_).size() - 4)), // cut short: length and data disagree
        withBlob(key_, "!!!!" + blobOf(key_).substr(4)),                 // not Base64
        withBlob(key_, vtest::base64(dssNamed)),                         // inner name differs from the type word
        withBlob(key_, vtest::base64(thirdField)),                       // a third field for ssh-rsa
        withBlob(key_, vtest::base64(blob + "z")),                       // a byte left over
        "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGN1Ym9pZGVhbGx5c2hvcnRrZXl0ZXh0Zm9yYQ comment",
    };
    for (const std::string &text : corrupt) {
        auto r = run(sshpk({"-i", "svcacct", "-k", "2", "-p", "0x1", "-t", text}));
        EXPECT_EQ(r.status, VELMAR_ERR_FAILED) << text;
        EXPECT_EQ(r.out, kCorrupt) << text;
    }
    // No upload has succeeded in this test, so the file's absence shows that none of the refused
    // keys was written, not even as filler lines.
    EXPECT_FALSE(controllerFileExists(kKeyFile));
    EXPECT_EQ(events().back(), (std::pair<std::string, std::string>{"SWC8536", "2"}));

    // The key in front is valid, so it is the length that is refused, with a message other than
    // the one for corrupt text.
    auto tooLong = run(sshpk({"-i", "svcacct", "-k", "2", "-t", key_ + std::string(4096, 'x')}));
    EXPECT_EQ(tooLong.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(tooLong.out, "ERROR: Key is too long.\n");
}

TEST_F(SshKeys, UploadRightsAndPrivileges) {
    loginAs("operator");
    auto operatorUpload = run(sshpk({"-i", "svcacct", "-k", "1", "-t", key_}));
    EXPECT_EQ(operatorUpload.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(operatorUpload.out, "ERROR: Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(run(sshpk({"-v", "-i", "svcacct", "-k", "1"})).status, VELMAR_OK) << "viewing needs no rights";

    // A configuration administrator without every right cannot hand a slot rights beyond its own.
    ASSERT_TRUE(sim::exec("UPDATE users SET priv=3 WHERE name='operator'"));
    // A new login after the update, so that the session is opened with the changed rights.
    loginAs("operator");
    // 0xfff has bits that are not in the caller's 3, so the upload is refused before a file
    // exists. The next upload asks for exactly 3 and passes.
    auto beyond = run(sshpk({"-i", "svcacct", "-k", "1", "-p", "0xfff", "-t", key_}));
    EXPECT_EQ(beyond.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_FALSE(controllerFileExists(kKeyFile));
    EXPECT_EQ(run(sshpk({"-i", "svcacct", "-k", "1", "-p", "3", "-t", key_})).status, VELMAR_OK);
    // The privilege is stored as it was typed, "3" and not "0x3".
    EXPECT_EQ(cfg("ZHC_SVC_ACCT_PRIVILEGE_1"), "3");

    // If this call fails, the delete is refused as a lack of rights instead of being carried out.
    sim::setFault("ssn_entry_getinfop", 0x2E01, 1);
    EXPECT_EQ(run(sshpk({"-d", "-i", "svcacct", "-k", "1"})).status, VELMAR_ERR_PRIVILEGE);
}

TEST_F(SshKeys, DeleteOneAndAll) {
    ASSERT_EQ(run(sshpk({"-i", "svcacct", "-k", "1", "-p", "0x1", "-t", key_})).status, VELMAR_OK);
    ASSERT_EQ(run(sshpk({"-i", "svcacct", "-k", "2", "-p", "0x3", "-t", key_})).status, VELMAR_OK);
    auto one = run(sshpk({"-d", "-i", "svcacct", "-k", "2"}));
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, "Key successfully deleted\n");
    // The deleted slot keeps its line as UNDEFINED even at the end of the file.
    EXPECT_EQ(controllerFileText(kKeyFile), key_ + "\nUNDEFINED\n");
    EXPECT_EQ(cfg("ZHC_SVC_ACCT_PRIVILEGE_2"), "0x0");
    EXPECT_EQ(events().back().first, "SWC8539");

    auto all = run(sshpk({"-d", "-i", "svcacct", "-k", "all"}));
    EXPECT_EQ(all.status, VELMAR_OK);
    EXPECT_EQ(all.out, "All keys successfully deleted\n");
    // Deleting all keys removes the file itself instead of leaving filler lines, and the
    // configuration entry for it is reset as well.
    EXPECT_FALSE(controllerFileExists(kKeyFile));
    EXPECT_EQ(cfg("CERTS_PK_authorized_keys"), "[UNDEFINED]");
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(cfg("ZHC_SVC_ACCT_PRIVILEGE_" + std::to_string(n)), "0x0");
    EXPECT_EQ(events().back().first, "SWC8534");
}

TEST_F(SshKeys, FailedSaveRestoresTheKeyFile) {
    ASSERT_EQ(run(sshpk({"-i", "svcacct", "-k", "1", "-p", "0x1", "-t", key_})).status, VELMAR_OK);
    // Slot 1 is filled first so that there is a file to restore; the copy is compared as a whole
    // after each failure.
    const std::string before = controllerFileText(kKeyFile);
    // Armed after the first upload so that it hits a configuration write of the second one, by
    // which time the key file may already have changed.
    sim::setFault("cfgSetByName", 0x2E05, 1);
    auto r = run(sshpk({"-i", "svcacct", "-k", "3", "-p", "0x1", "-t", key_}));
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Failed to save key file.\n");
    EXPECT_EQ(events().back(), (std::pair<std::string, std::string>{"SWC8538", "3"}));
    // Equality also rules out a leftover filler line for slot 2, which an upload to slot 3 would
    // have added.
    EXPECT_EQ(controllerFileText(kKeyFile), before);
    EXPECT_EQ(cfg("ZHC_SVC_ACCT_PRIVILEGE_3"), "0x0");
    EXPECT_FALSE(controllerFileExists("/tmp/auth_keys"));

    // The previous fault was set for one hit and is used up, so it is set again for the delete.
    sim::setFault("cfgSetByName", 0x2E05, 1);
    auto all = run(sshpk({"-d", "-i", "svcacct", "-k", "all"}));
    EXPECT_EQ(all.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(events().back().first, "SWC8533");
    EXPECT_EQ(controllerFileText(kKeyFile), before);
    EXPECT_EQ(cfg("CERTS_PK_authorized_keys"), kKeyFile) << "the transaction was abandoned";
}

TEST_F(SshKeys, KeyFilesOfTheRemoteHost) {
    const std::string blob = blobOf(key_);
    std::string rfc = "---- BEGIN SSH2 PUBLIC KEY ----\nComment: \"rsa-key-20261227-with-a-long-name\"\n";
    // Splits the blob into lines of 64 characters, which the reader has to join again. substr
    // stops at the end of the text, so the last line may be shorter.
    for (size_t i = 0; i < blob.size(); i += 64) rfc += blob.substr(i, 64) + "\n";
    rfc += "---- END SSH2 PUBLIC KEY ----\n";
    // Both files lie on the host running velmar-remote, outside the controller's file tree; -f is
    // refused on the local interface.
    const std::string rfcFile = dir_ + "/id_rfc4716.pub", lineFile = dir_ + "/id_rsa.pub";
    std::ofstream(rfcFile) << rfc;
    std::ofstream(lineFile) << key_ << "\n";
    const std::vector<std::string> env = {"VELMAR_PASSWORD=zhc-admin"};

    auto a = runProgram("velmar-remote",
                        {"-u", "root", "sshpkauth", "-i", "svcacct", "-k", "1", "-p", "0x1", "-f", rfcFile}, env);
    EXPECT_EQ(a.status, VELMAR_OK) << a.out;
    auto b = runProgram("velmar-remote",
                        {"-u", "root", "sshpkauth", "-i", "svcacct", "-k", "2", "-p", "0x1", "-f", lineFile}, env);
    EXPECT_EQ(b.status, VELMAR_OK) << b.out;
    // The multi-line form has no type word outside the blob, so "ssh-rsa" must be supplied. Its
    // comment loses the quotes and is cut to 16 characters, while the one-line key arrives
    // unchanged.
    EXPECT_EQ(controllerFileText(kKeyFile), "ssh-rsa " + blob + " rsa-key-20261227\n" + key_ + "\n");
    // The transferred copy must not stay on the controller once the keys are stored.
    EXPECT_FALSE(controllerFileExists("/fwupd/authorized_keys"));
}
