// Certificates and the Kerberos keytab: upload, download, view, regeneration, and the transfer files of the
// remote-access host.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "security_helpers.h"
#include "store.h"
#include "velmar_handlers.h"

using vtest::CertAndKey;
using vtest::cfg;
using vtest::Chassis;
using vtest::controllerFileExists;
using vtest::controllerFileText;
using vtest::events;
using vtest::putControllerFile;

// The tests run the certificate and keytab commands against a simulated controller and judge them
// by status, printed text, transfer files, configuration keys, events and table rows. An upload
// starts with content placed at a fixed transfer path, and a download leaves its result at
// another. The fixture's helpers chain these steps: the current certificate is downloaded, a new
// one is issued over its key, uploaded, and its name read back through the view command. Type 1
// uploads need that chain, because a certificate of a foreign key is refused, while type 6 brings
// its own key. Three tests leave this path: one calls the handlers directly with paths, one feeds
// the formatter a plain description, and one runs the real programs with client files.
extern "C" VelmarStatus VelmarShowCert(char *description, int labelled);

namespace {

// Certificate and keytab uploads both take their content from this path, so the name after -f in a
// remote command is not where the content comes from. Its absence after a command shows that the
// transfer file was cleaned up.
constexpr const char kCertFile[] = "/fwupd/sslcertupload.tmp";
// Holds the private key of a type 6 upload. A refused command has to remove it as well, even when
// its type takes no key.
constexpr const char kKeyFile[] = "/fwupd/sslkeycertupload.tmp";
// Printed for the directory services' CA certificate and for a keytab, neither of which replaces
// the web server's certificate.
constexpr const char kUploaded[] = "Certificate successfully uploaded to the ZHC.\n";
// Printed for types 1 and 6, which both replace the web server's certificate. The adjacent
// literals join into one text with a line break after "reset" and one at the end.
constexpr const char kUploadedServer[] = "Certificate successfully uploaded to the ZHC. The ZHC will now reset\nto "
                                         "enable the new certificate and may be offline temporarily.\n";

// A keytab of one entry for principal@realm.
std::string keytab(const std::string &principal, const std::string &realm) {
    // Writes a 16-bit number with its high byte first: 300 becomes 0x01 0x2C, and 12 becomes 0x00
    // 0x0C. The braces build the string from two characters, so a zero byte is kept and does not
    // end it.
    auto u16 = [](size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    // The leading 1 is the number of name components. The principal goes in whole as that single
    // component, slash included, and realm and principal each carry their length in front.
    std::string entry = u16(1) + u16(realm.size()) + realm + u16(principal.size()) + principal;
    // The explicit lengths are needed because a literal that starts with a zero byte would
    // otherwise give an empty string. The last number pair ends in the key length, 32, which must
    // stay equal to the count of 'k' bytes; KeytabUpload searches the stored row for exactly that
    // run.
    entry +=
        std::string("\0\0\0\1", 4) + std::string("\0\0\0\0", 4) + "\x02" + u16(18) + u16(32) + std::string(32, 'k');
    // Taken once the entry is complete, and counts neither itself nor the file header. For
    // "HTTP/zhc" at "CORP.EXAMPLE" the names take 2 + 14 + 10 = 26 bytes and the rest 45, so n is
    // 71.
    const uint32_t n = static_cast<uint32_t>(entry.size());
    // High byte first again: 71 is written as 00 00 00 47 in hex, and the whole file is then 2 + 4
    // + 71 = 77 bytes.
    const std::string size{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)};
    return std::string("\x05\x02", 2) + size + entry;
}

} // namespace

// The helpers keep no state of their own; what they return is read from the simulated controller
// at the moment of the call. The order of calls therefore matters: renewed() gives a certificate
// for whichever key is current when it is called.
class Certs : public Chassis {
protected:
    // Writes the certificate file and then runs sslcertupload over the remote interface. A type 6
    // test must put the key file in place before calling this, since only the certificate is
    // written here. The words come by value because the command name is inserted in front of them.
    vtest::Result upload(const std::string &content, std::vector<std::string> words) {
        putControllerFile(kCertFile, content);
        words.insert(words.begin(), "sslcertupload");
        return run(words, VELMAR_IF_REMOTE);
    }
    // The web server's certificate as a download gives it (the controller makes its own on first use).
    std::string currentCertificate() {
        // The name "current.pem" only satisfies the syntax check; the content is read from the
        // transfer path.
        run({"sslcertdownload", "-t", "1", "-f", "current.pem"}, VELMAR_IF_REMOTE);
        const std::string pem = controllerFileText("/fwupd/sslcertdownload.tmp");
        // The download leaves its file in place for the host to fetch, so it is removed here.
        // Otherwise a later check of a download could pass on this old content.
        std::filesystem::remove(sim::hostPath("/fwupd/sslcertdownload.tmp"));
        return pem;
    }
    // A certificate that a certificate authority issued for the controller's current key.
    std::string renewed(const std::string &cn, const std::string &org = "Test Org") {
        // The result carries the controller's present public key under a new name, which is what a
        // type 1 upload requires. The download inside happens before the caller's own upload
        // writes its file.
        return vtest::certificateOverKeyOf(currentCertificate(), cn, org);
    }
    // Reads the name from the labelled view. The subject is printed before the issuer, so the
    // first match is the subject's name; without a match, as when the view fails, the result is
    // empty.
    std::string commonName(int type) {
        auto r = run({"sslcertview", "-t", std::to_string(type)});
        // Must match the formatter's column padding exactly. If the width changed, the search
        // would miss and the helper would return an empty name.
        const std::string label = "Common Name (CN)         : ";
        const size_t at = r.out.find(label);
        // The value runs from the end of the label to the next line break. With the 27-character
        // label at 100 and the break at 130, it starts at 127 and is 3 characters long, as for
        // "zhc".
        return at == std::string::npos ? "" : r.out.substr(at + label.size(), r.out.find('\n', at) - at - label.size());
    }
};

TEST_F(Certs, UploadSyntaxRefusalsStillRemoveTheTransferFiles) {
    struct Case {
        std::vector<std::string> words;
        std::string out;
    };
    const std::string both = "ERROR: Invalid syntax. Both -f and -t must be specified.\n";
    // Covers both directions: type 6 without a key file, and a key file given with another type.
    const std::string six = "ERROR: Invalid syntax. Need -f, -k, and -t when using type 6.\n";
    for (const Case &c : std::vector<Case>{
             {{}, "ERROR: The syntax of the command specified is not correct.\n"},
             {{"-f", "c.pem"}, both},
             {{"-t", "1"}, both},
             {{"-t", "6", "-f", "c.pem"}, six},
             {{"-t", "1", "-f", "c.pem", "-k", "k.pem"}, six},
             {{"-t", "3", "-f", "c.pem"}, "ERROR: Invalid Cert Type specified, expected 1, 2, 5, or 6\n"},
             {{"-t", "1", "-f", "c.pem", "-x"}, "ERROR: The syntax of the command specified is not correct.\n"}}) {
        // Put back on each round, because the round before is expected to have deleted it.
        putControllerFile(kKeyFile, "key");
        auto r = upload("cert", c.words);
        EXPECT_EQ(r.status, VELMAR_ERR_SYNTAX) << c.out;
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(controllerFileExists(kCertFile));
        EXPECT_FALSE(controllerFileExists(kKeyFile));
    }
    // A refusal for bad words leaves no trace in the chassis log, for any of the cases above.
    EXPECT_TRUE(events().empty());
}

TEST_F(Certs, ServerCertificateUploadReplacesTheStoredOne) {
    EXPECT_EQ(commonName(1), "ZHC Default certificate"); // the self-signed one the chassis starts with
    auto r = upload(renewed("zhc.example.test"), {"-t", "257", "-f", "mycert.pem"}); // the low byte of 257 is 1
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kUploadedServer);
    EXPECT_FALSE(controllerFileExists(kCertFile));
    EXPECT_EQ(cfg("WEBSERVER_needrestart"), "1");
    // Compares the whole list, so this also shows that the download and view commands run before
    // it submitted no event of their own.
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{{"ZHC8575", "0,0"}}));
    bool logged = false;
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || (e.text == "ZUL SSL Certificate has been changed" && e.detail == "2,2");
    EXPECT_TRUE(logged);
    EXPECT_EQ(commonName(1), "zhc.example.test");
}

TEST_F(Certs, UploadsThatAreNotWhatTheirTypeSaysAreRefused) {
    auto garbage = upload("not a certificate at all", {"-t", "2", "-f", "ca.pem"});
    EXPECT_EQ(garbage.status, VELMAR_ERR_SYNTAX);
    // Content of the wrong kind gives the syntax status but prints nothing, unlike the refusals
    // for wrong words, which explain themselves.
    EXPECT_EQ(garbage.out, "");
    EXPECT_FALSE(controllerFileExists(kCertFile));
    // This key receives a path only when a CA certificate is accepted, so an empty value means
    // that nothing was stored.
    EXPECT_EQ(cfg("CERTS_SSL_zulsslcacert"), "");

    auto view = run({"sslcertview", "-t", "2"}); // no CA certificate was ever stored
    EXPECT_EQ(view.status, 0x2E01u);
    EXPECT_EQ(view.out, "ERROR: Unable to perform requested operation.\n");

    // Both pairs are valid in themselves. Only the combination of one certificate with the other's
    // key is wrong, so the refusal must come from comparing the two.
    const CertAndKey mine = vtest::makeCertificate("a.example"), other = vtest::makeCertificate("b.example");
    putControllerFile(kKeyFile, other.key);
    auto mismatch = upload(mine.cert, {"-t", "6", "-f", "c", "-k", "k"});
    EXPECT_EQ(mismatch.status, VELMAR_ERR_SYNTAX);
    EXPECT_FALSE(controllerFileExists(kKeyFile));
    EXPECT_EQ(commonName(1), "ZHC Default certificate");

    // A well-formed keytab under a certificate type shows that the content is checked against the
    // type asked for.
    auto keytabAsCert = upload(keytab("HTTP/zhc", "CORP.EXAMPLE"), {"-t", "1", "-f", "c"});
    EXPECT_EQ(keytabAsCert.status, VELMAR_ERR_SYNTAX);
    EXPECT_TRUE(events().empty());
}

// The web server serves a certificate only with a key it holds: that of the pending signing request or of the
// current certificate. A certificate of any other key is refused as content of the wrong kind, and nothing
// changes.
TEST_F(Certs, AServerCertificateMustBeOfAKeyTheControllerHolds) {
    // Kept for two checks: that the refusal leaves the stored certificate byte for byte the same,
    // and, further down, that its key stops being accepted once it has been replaced.
    const std::string before = currentCertificate();
    const std::string stranger = vtest::makeCertificate("stranger.example").cert;
    auto refused = upload(stranger, {"-t", "1", "-f", "c"});
    EXPECT_EQ(refused.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(controllerFileExists(kCertFile));
    EXPECT_EQ(currentCertificate(), before);
    EXPECT_EQ(cfg("WEBSERVER_needrestart"), "0");
    EXPECT_TRUE(events().empty());

    // A signing request's key: its certificate is taken.
    for (auto [key, value] : {std::pair{"CSR_cn", "zhc01.corp.example"},
                              {"CSR_o", "Corp Inc"},
                              {"CSR_ou", "Lab"},
                              {"CSR_l", "Springfield"},
                              {"CSR_s", "Ohio"},
                              {"CSR_email", "admin@corp.example"}})
        vtest::setCfg(key, value);
    const auto generated = run({"sslcsrgen", "-g"});
    ASSERT_EQ(generated.status, VELMAR_OK) << generated.out;
    // The simulated clock is moved on before the request is read, as its row is expected to be
    // there only after that.
    sim::advanceClock(60000);
    sim::Stmt csr("SELECT pem FROM csr WHERE id=1");
    ASSERT_TRUE(csr.step());
    const std::string request = csr.text(0);
    // A pending request adds one more accepted key but does not open the upload to others, so the
    // same foreign certificate is refused again.
    EXPECT_EQ(upload(stranger, {"-t", "1", "-f", "c"}).status, VELMAR_ERR_SYNTAX);
    auto signedRequest = upload(vtest::certificateOverKeyOf(request, "signed.example"), {"-t", "1", "-f", "c"});
    EXPECT_EQ(signedRequest.status, VELMAR_OK);
    EXPECT_EQ(signedRequest.out, kUploadedServer);
    EXPECT_EQ(commonName(1), "signed.example");
    // The key of the certificate it replaced is no longer the controller's; the current one still is.
    EXPECT_EQ(upload(vtest::certificateOverKeyOf(before, "old.example"), {"-t", "1", "-f", "c"}).status,
              VELMAR_ERR_SYNTAX);
    // By now the current certificate is "signed.example", so this one is issued over the signing
    // request's key and not over the chassis's first key.
    EXPECT_EQ(upload(renewed("renewed.example"), {"-t", "1", "-f", "c"}).status, VELMAR_OK);
    EXPECT_EQ(commonName(1), "renewed.example");
    // The directory services' CA certificate is no key of the controller's: any certificate is one.
    EXPECT_EQ(upload(stranger, {"-t", "2", "-f", "c"}).status, VELMAR_OK);
}

TEST_F(Certs, CaCertificateAndKeyPairUploads) {
    const CertAndKey ca = vtest::makeCertificate("Corp Root CA");
    auto r = upload(ca.cert, {"-t", "2", "-f", "ca.pem"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kUploaded);
    // The configuration holds a path as the mark of a stored CA certificate, not the certificate
    // text.
    EXPECT_EQ(cfg("CERTS_SSL_zulsslcacert"), "/tmp/zulsslcacert");
    EXPECT_EQ(commonName(2), "Corp Root CA");

    const CertAndKey ck = vtest::makeCertificate("web.example");
    putControllerFile(kKeyFile, ck.key);
    // The key comes with the certificate, so this pair is accepted although the controller never
    // held its key, which type 1 would have required.
    auto pair = upload(ck.cert, {"-t", "6", "-f", "c.pem", "-k", "k.pem"});
    EXPECT_EQ(pair.status, VELMAR_OK);
    EXPECT_EQ(pair.out, kUploadedServer);
    EXPECT_FALSE(controllerFileExists(kKeyFile));
    EXPECT_EQ(commonName(1), "web.example");
    // Only the latest event is compared, since the CA upload came before it. A pair is reported
    // under another id than a type 1 upload, which gives ZHC8575.
    EXPECT_EQ(events().back().first, "ZHC8578");
    // The store keeps certificates, never the private key.
    sim::Stmt s("SELECT COUNT(*) FROM certs WHERE data LIKE '%PRIVATE KEY%' OR pubkey LIKE '%PRIVATE KEY%'");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), 0);
}

TEST_F(Certs, EmptyOversizedAndMissingUploadsFail) {
    // An empty certificate or key file ends the upload with status 1, logged with it.
    const CertAndKey pair = vtest::makeCertificate("pair.example");
    // Each row is key file, certificate file and command words. The first row has an empty key
    // file although type 1 takes none, and that file must be removed too.
    for (const auto &[key, cert, words] : std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>{
             {"", "", {"-t", "1", "-f", "c"}},
             {"", pair.cert, {"-t", "6", "-f", "c", "-k", "k"}},
             {pair.key, "", {"-t", "6", "-f", "c", "-k", "k"}}}) {
        putControllerFile(kKeyFile, key);
        auto empty = upload(cert, words);
        // The word count in the failure message tells the type 1 row, with 4 words, from the type
        // 6 rows, with 6.
        EXPECT_EQ(empty.status, 1u) << words.size();
        EXPECT_EQ(empty.out, "ERROR: Unable to perform requested operation.\n");
        EXPECT_FALSE(controllerFileExists(kCertFile));
        EXPECT_FALSE(controllerFileExists(kKeyFile));
    }
    bool loggedEmpty = false;
    for (const auto &e : sim::journalEntries("syslog"))
        loggedEmpty = loggedEmpty || e.text == "velmar sslcertupload failed, STATUS = 0x1";
    EXPECT_TRUE(loggedEmpty);
    EXPECT_TRUE(events().empty());

    const std::string cert = renewed("big.example");
    // Line breaks after the PEM text change its size but not the certificate. A text of 1,200
    // bytes gets 64,337 of them here and reaches 65,537, one over the limit.
    auto big = upload(cert + std::string(65536 - cert.size() + 1, '\n'), {"-t", "1", "-f", "c"});
    EXPECT_EQ(big.status, VELMAR_ERR_FAILED) << "a file over 64 KiB is refused, not cut";
    EXPECT_FALSE(controllerFileExists(kCertFile));
    // One line break fewer gives exactly 65,536 bytes, which is still accepted. This also shows
    // that the padding was not the reason for the refusal above.
    auto atLimit = upload(cert + std::string(65536 - cert.size(), '\n'), {"-t", "1", "-f", "c"});
    EXPECT_EQ(atLimit.status, VELMAR_OK);

    // Runs the command without upload(), which would write a file. The accepted upload just before
    // has already taken the transfer file away.
    auto missing = run({"sslcertupload", "-t", "1", "-f", "c"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(missing.status, VELMAR_ERR_FAILED);
    bool logged = false;
    for (const auto &e : sim::journalEntries("syslog"))
        logged = logged || e.text == "velmar sslcertupload failed, STATUS = 0x6201";
    EXPECT_TRUE(logged);

    // Done last, as the login stays in force for the commands after it. The certificate is one
    // that was accepted a moment ago, so only the privilege can be the reason for the refusal.
    loginAs("operator");
    auto refused = upload(cert, {"-t", "1", "-f", "c"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Certs, KeytabUpload) {
    putControllerFile(kCertFile, keytab("HTTP/zhc.corp.example", "CORP.EXAMPLE"));
    auto r = run({"krbkeytabupload", "-f", "zhc.keytab"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, kUploaded);
    EXPECT_EQ(cfg("CERTS_KRB5_keytab"), "/tmp/krb5.keytab");
    EXPECT_EQ(events().back().first, "ZHC8577");
    // Only the principals and a fingerprint are kept, not the keys.
    sim::Stmt s("SELECT data, info FROM certs WHERE type=5");
    ASSERT_TRUE(s.step());
    // The name component and the realm are joined with "@" for storing.
    EXPECT_EQ(s.text(1), "HTTP/zhc.corp.example@CORP.EXAMPLE");
    EXPECT_EQ(s.text(0).find(std::string(32, 'k')), std::string::npos);

    // The keytab command sets the type itself, so a -t option is a syntax error even though the
    // value would suit the certificate command.
    auto ownType = run({"krbkeytabupload", "-f", "x", "-t", "1"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(ownType.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(ownType.out, "ERROR: The syntax of the command specified is not correct.\n");

    putControllerFile(kCertFile, "-----BEGIN CERTIFICATE-----\n");
    EXPECT_EQ(run({"krbkeytabupload", "-f", "x"}, VELMAR_IF_REMOTE).status, VELMAR_ERR_SYNTAX);

    // With the command name in front this makes 62 words. The refusal is about their number and
    // has its own status, so it comes before the words are judged as options.
    std::vector<std::string> many(61, "-f");
    auto tooMany = run(
        [&] {
            many.insert(many.begin(), "krbkeytabupload");
            return many;
        }(),
        VELMAR_IF_REMOTE);
    EXPECT_EQ(tooMany.status, VELMAR_ERR_RESOURCES);
    EXPECT_EQ(tooMany.out, "ERROR: Insufficient resources to perform operation.\n");
}

TEST_F(Certs, DownloadWritesTheTransferFile) {
    auto noFile = run({"sslcertdownload", "-t", "1"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(noFile.status, VELMAR_ERR_FAILED);
    // A missing -f and a missing -t share this message but not the status. Without -t the type is
    // judged as well, which adds a second line and gives the syntax status.
    EXPECT_EQ(noFile.out, "ERROR: Invalid syntax. Both -f and -t must be specified.\n");
    auto noType = run({"sslcertdownload", "-f", "x"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(noType.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(noType.out, "ERROR: Invalid syntax. Both -f and -t must be specified.\n"
                          "ERROR: Invalid Cert Type specified, expected 0 or 1\n\n");
    EXPECT_EQ(run({"sslcertdownload", "-f", "x", "-t", "5"}, VELMAR_IF_REMOTE).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run({"sslcertdownload"}, VELMAR_IF_REMOTE).status, VELMAR_ERR_SYNTAX);

    auto r = run({"sslcertdownload", "-f", "cert.pem", "-t", "1"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Certificate successfully downloaded from the ZHC\n");
    const std::string pem = controllerFileText("/fwupd/sslcertdownload.tmp");
    EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----\n", 0), 0u);
    sim::Stmt s("SELECT data FROM certs WHERE type=1");
    ASSERT_TRUE(s.step());
    // The download is a plain copy of the stored text, with nothing re-encoded.
    EXPECT_EQ(pem, s.text(0));

    loginAs("operator");
    auto refused = run({"sslcertdownload", "-f", "cert.pem", "-t", "1"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    // The operator is still logged in here, yet the injected failure is what gets reported, so the
    // size query comes before the privilege refusal. The message shows the status in decimal:
    // 0x2E05 is 11781.
    sim::setFault("SSL_certsize", 0x2E05, 1);
    auto size = run({"sslcertdownload", "-f", "cert.pem", "-t", "1"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(size.status, 0x2E05u);
    EXPECT_EQ(size.out, "ERROR: SSL_certsize failed, status = 11781\n");
}

TEST_F(Certs, DownloadSizeLimit) {
    // Written straight into the table because an upload of this size would be refused. The content
    // is only zero bytes, which a download does not examine.
    ASSERT_TRUE(sim::exec("INSERT INTO certs(type, data) VALUES(2, zeroblob(65537))"));
    auto big = run({"sslcertdownload", "-f", "ca.pem", "-t", "2"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(big.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(big.out, "ERROR: SSL Certificate too large: 65537 bytes, max is 32K\n");
    // The largest size that still goes through, one byte below the refused one.
    ASSERT_TRUE(sim::exec("UPDATE certs SET data=zeroblob(65536) WHERE type=2"));
    auto limit = run({"sslcertdownload", "-f", "ca.pem", "-t", "2"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(limit.status, VELMAR_OK);
    EXPECT_EQ(controllerFileText("/fwupd/sslcertdownload.tmp").size(), 65536u);
}

TEST_F(Certs, HandlersCalledDirectlyFromALocalHostUsePaths) {
    // The table rows admit the remote interface only; a host that calls the handlers itself names files.
    const std::string cert = renewed("direct.example");
    putControllerFile("/fwupd/direct.pem", cert);
    // The handler takes the interface from this context and not from its words. With a local one,
    // -f is read as a path on the controller.
    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    std::string words[] = {"sslcertupload", "-t", "1", "-f", "/fwupd/direct.pem"};
    // The handlers take writable char pointers, so the words live in named strings that outlast
    // the call. The closing null pointer is not part of the count of 5.
    char *argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(), nullptr};
    vtest::StdoutCapture cap;
    cap.start();
    EXPECT_EQ(VelmarSslcertupload(5, argv), VELMAR_OK);
    cap.stop();
    EXPECT_EQ(commonName(1), "direct.example");

    // Set again because commonName() has run another command since the first call.
    VelmarSetOutputContext(VELMAR_IF_FIRMWARE);
    std::string down[] = {"sslcertdownload", "-t", "1", "-f", "sslcertfile"};
    char *dargv[] = {down[0].data(), down[1].data(), down[2].data(), down[3].data(), down[4].data(), nullptr};
    cap.start();
    EXPECT_EQ(VelmarSslcertdownload(5, dargv), VELMAR_OK);
    cap.stop();
    // The download still goes to the transfer path, not to the name given, and returns exactly the
    // bytes that were uploaded.
    EXPECT_EQ(controllerFileText("/fwupd/sslcertdownload.tmp"), cert);
}

TEST(ShowCert, LabelsAndBareValues) {
    const std::string description =
        "serial=1234\nsubject= /C=DE/ST=Berlin/L=Mitte/O=Org/OU=Unit/CN=zhc/emailAddress=a@b\n"
        "issuer= /C=US/CN=Root\nnotBefore=Jan  1 00:00:00 2026 GMT\n"
        "notAfter=Jan  1 00:00:00 2027 GMT\n";
    vtest::StdoutCapture cap;
    // The formatter takes a writable text, so it gets a copy, and the second call below starts
    // from a fresh one.
    std::string copy = description;
    cap.start();
    VelmarSetOutputBuffer(nullptr, 0);
    EXPECT_EQ(VelmarShowCert(copy.data(), 1), VELMAR_OK);
    std::string labelled = cap.stop();
    // Parts missing from a name get no line, so the issuer shows only its country and common name.
    // The e-mail address of the subject is not shown in either form.
    EXPECT_EQ(labelled, "Serial Number            : 1234\n"
                        "\nSubject Information:\n"
                        "Country Code (CC)        : DE\n"
                        "State (S)                : Berlin\n"
                        "Locality (L)             : Mitte\n"
                        "Organization (O)         : Org\n"
                        "Organizational Unit (OU) : Unit\n"
                        "Common Name (CN)         : zhc\n"
                        "\nIssuer Information:\n"
                        "Country Code (CC)        : US\n"
                        "Common Name (CN)         : Root\n"
                        "\nValid From               : Jan  1 00:00:00 2026 GMT\n"
                        "Valid To                 : Jan  1 00:00:00 2027 GMT\n\n");
    copy = description;
    cap.start();
    VelmarShowCert(copy.data(), 0);
    EXPECT_EQ(cap.stop(), "1234\nDE\nBerlin\nMitte\nOrg\nUnit\nzhc\nUS\nRoot\nJan  1 00:00:00 2026 GMT\n"
                          "Jan  1 00:00:00 2027 GMT\n\n");
    // An overlong description is cut at the 1,024-byte output text, never beyond.
    std::string big;
    // Each line is 3 + 120 + 1 = 124 bytes, so the text is 24,800 bytes long, far more than the
    // output can hold.
    for (int i = 0; i < 200; ++i) big += "CN=" + std::string(120, 'x') + "\n";
    cap.start();
    VelmarShowCert(big.data(), 1);
    EXPECT_LE(cap.stop().size(), 1024u);
}

TEST_F(Certs, ViewOptions) {
    auto bad = run({"sslcertview", "-t", "3"});
    EXPECT_EQ(bad.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(bad.out, "ERROR: Invalid certificate type specified with -t option.\n");
    EXPECT_EQ(run({"sslcertview", "-A"}).status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(run({"sslcertview"}).status, VELMAR_ERR_SYNTAX);

    ASSERT_EQ(upload(renewed("view.example", "View Org"), {"-t", "1", "-f", "c"}).status, VELMAR_OK);
    auto r = run({"sslcertview", "-t", "1", "-A"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Only the start is compared, since the validity dates that follow depend on the time of the
    // run. The names appear twice because the issued certificate shows the same subject and
    // issuer.
    EXPECT_EQ(r.out.rfind("1234\nDE\nView Org\nview.example\nDE\nView Org\nview.example\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Common Name"), std::string::npos) << "no labels";
}

TEST_F(Certs, ResetRegeneratesTheSelfSignedCertificate) {
    ASSERT_EQ(upload(renewed("custom.example"), {"-t", "1", "-f", "c"}).status, VELMAR_OK);
    ASSERT_EQ(commonName(1), "custom.example");
    // The upload has just set this flag to 1. Without clearing it, the check below would pass even
    // if the reset never asked for a restart.
    ASSERT_TRUE(sim::cfgSet("WEBSERVER_needrestart", "0"));
    // This command ignores extra words, whereas sslsshresetcfg refuses them.
    auto r = run({"sslresetcfg", "ignored", "words"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Certificate regenerated successfully and webserver will be restarted\n");
    EXPECT_EQ(commonName(1), "ZHC Default certificate");
    EXPECT_EQ(cfg("WEBSERVER_needrestart"), "1");

    loginAs("operator");
    auto refused = run({"sslresetcfg"});
    EXPECT_EQ(refused.status, 0x2018u);
    EXPECT_EQ(refused.out, "Insufficient user privileges to perform operation.\n");
    EXPECT_EQ(run({"sslsshresetcfg"}).status, 0x2018u);
}

TEST_F(Certs, AFailedResetIsAFailureAndRestartsNothing) {
    ASSERT_TRUE(sim::cfgSet("WEBSERVER_needrestart", "0"));
    ASSERT_TRUE(sim::setFault("SSLResetToDefault", 0x2E05, 1));
    auto r = run({"sslresetcfg"});
    EXPECT_EQ(r.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(r.out, "ERROR: Unable to perform requested operation.\n");
    EXPECT_EQ(cfg("WEBSERVER_needrestart"), "0");
    // The same step fails again with another code. 0x2E05 was turned into the general failure,
    // while 0x2018 is passed on as the privilege refusal.
    ASSERT_TRUE(sim::setFault("SSLResetToDefault", 0x2018, 1));
    r = run({"sslresetcfg"});
    EXPECT_EQ(r.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(r.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Certs, SshHostKeyReset) {
    auto extra = run({"sslsshresetcfg", "now"});
    EXPECT_EQ(extra.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(extra.out, "ERROR: ZUL917 : The syntax of the specified command is not correct.\n       See the command "
                         "help text. To see the help text, run\n       \"velmar help <subcommand>\"\n");
    auto r = run({"sslsshresetcfg"});
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "Generation of new self-signed certificate for ssh initiated successfully.\nIt may take serveral "
                     "minutes to complete the operation.\n");
    const auto calls = sim::journalEntries("runner");
    ASSERT_FALSE(calls.empty());
    // The trailing "&" puts the script in the background, so the command reports only that the
    // generation was started, not that it finished.
    EXPECT_EQ(calls.back().text, "sh /usr/sbin/sshdresetcfg.sh &");
}

TEST_F(Certs, RemoteHostMovesUploadAndDownloadFiles) {
    const CertAndKey ck = vtest::makeCertificate("roundtrip.example");
    const std::string certPath = dir_ + "/client-cert.pem", keyPath = dir_ + "/client-key.pem",
                      outPath = dir_ + "/client-out.pem";
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // program reads it.
    std::ofstream(certPath) << ck.cert;
    std::ofstream(keyPath) << ck.key;
    const std::vector<std::string> env = {"VELMAR_PASSWORD=zhc-admin"};

    auto up =
        runProgram("velmar-remote", {"-u", "root", "sslcertupload", "-t", "6", "-f", certPath, "-k", keyPath}, env);
    EXPECT_EQ(up.status, VELMAR_OK);
    // The remote interface ends each printed line with CRLF; the line break inside the text stays as it is.
    EXPECT_EQ(up.out, "Certificate successfully uploaded to the ZHC. The ZHC will now reset\nto enable the new "
                      "certificate and may be offline temporarily.\r\n");
    auto down = runProgram("velmar-remote", {"-u", "root", "sslcertdownload", "-t", "1", "-f", outPath}, env);
    EXPECT_EQ(down.status, VELMAR_OK);
    std::ifstream in(outPath);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), ck.cert);
    // Nothing stays behind in the transfer directory.
    for (const auto &e : std::filesystem::directory_iterator(sim::hostPath("/fwupd")))
        ADD_FAILURE() << "left in /fwupd: " << e.path();

    const std::string keytabPath = dir_ + "/zhc.keytab";
    // Binary mode keeps the keytab's bytes as they are where text mode would translate line
    // breaks.
    std::ofstream(keytabPath, std::ios::binary) << keytab("HTTP/zhc", "CORP.EXAMPLE");
    auto krb = runProgram("velmar-remote", {"-u", "root", "krbkeytabupload", "-f", keytabPath}, env);
    EXPECT_EQ(krb.status, VELMAR_OK);
    EXPECT_EQ(krb.out, "Certificate successfully uploaded to the ZHC.\r\n");
    EXPECT_FALSE(controllerFileExists(kCertFile));

    // The same command through the local program is refused before its words matter, since the
    // command table admits uploads over the remote interface only.
    auto local = runProgram("velmar", {"sslcertupload", "-t", "1", "-f", certPath});
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
}
