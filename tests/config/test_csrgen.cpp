// sslcsrgen: required subject fields, generation and its wait, status and download.
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fixture.h"
#include "security_helpers.h"
#include "store.h"

using vtest::Chassis;
using vtest::controllerFileText;
using vtest::setCfg;

namespace {

// Runs the sslcsrgen command against a simulated chassis and compares its status and complete
// output. A test fills the CSR_ settings first, because generation refuses an incomplete subject,
// and then spoils one field, right or read to reach a single failure. Injected faults last for a
// given number of calls, which makes refused reads and slow generations repeatable. Requests that
// were produced are parsed back with OpenSSL, so both the subject and the signature are checked
// and not just the success message.
const std::string kFailedLine = "ERROR: Unable to perform requested operation.\n";

void setSubject() {
    setCfg("CSR_cn", "zhc01.corp.example");
    setCfg("CSR_o", "Corp Inc");
    setCfg("CSR_ou", "Lab");
    setCfg("CSR_l", "Springfield");
    setCfg("CSR_s", "Ohio");
    setCfg("CSR_email", "admin@corp.example");
    setCfg("CSR_cc", "US");
}

// The subject of a PEM signing request, one-line form, or empty when it is none.
std::string requestSubject(const std::string &pem) {
    // The memory BIO reads the bytes of pem in place, so pem must stay unchanged until the parse
    // is done. The BIO is freed before the null check so that both ways out release it.
    BIO *b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509_REQ *req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    if (req == nullptr) return {};
    char text[512];
    // Writes at most 512 bytes including the terminator; a longer subject would be cut, not
    // overrun.
    X509_NAME_oneline(X509_REQ_get_subject_name(req), text, sizeof text);
    // A get0 call lends the key: req still owns it, so it is not freed here and must be used
    // before X509_REQ_free.
    EVP_PKEY *key = X509_REQ_get0_pubkey(req);
    const bool signedOk = key != nullptr && X509_REQ_verify(req, key) == 1;
    X509_REQ_free(req);
    // A request whose signature does not match its own key gives a text no expected subject
    // equals, so the failing comparison names the reason.
    return signedOk ? text : "bad signature";
}

} // namespace

TEST_F(Chassis, CsrNeedsItsSubjectFields) {
    auto none = run({"sslcsrgen"}); // no options: -g
    EXPECT_EQ(none.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(none.out, "ERROR: The Common Name (CN) field of the CSR Security group must\nbe configured before a CSR "
                        "can be generated.\n");
    setSubject();
    // All other fields are filled, so the message can only come from the organization unit.
    setCfg("CSR_ou", "");
    auto ou = run({"sslcsrgen", "-g"});
    EXPECT_EQ(ou.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(ou.out, "ERROR: The Organization Unit field of the CSR Security group must\nbe configured before a CSR "
                      "can be generated.\n");
    setCfg("CSR_ou", "Lab");
    setCfg("CSR_cc", ""); // the country code is not required
    auto ok = run({"sslcsrgen", "-g"});
    EXPECT_EQ(ok.status, VELMAR_OK);
    EXPECT_EQ(ok.out, "A CSR was generated successfully\n");
}

TEST_F(Chassis, CsrSubjectReadFailures) {
    setSubject();
    // The last read made decides: a refused right is the privilege error, another failure is passed back.
    sim::setFault("cfgGetByName", 0x2018, 1);
    // The fault covers a single read, so this run uses it up and the next one starts with its own.
    auto refused = run({"sslcsrgen", "-g"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
    sim::setFault("cfgGetByName", 0x2E21, 1);
    auto failed = run({"sslcsrgen", "-g"});
    // The code 0x2E21 comes back unchanged as the status, while the text is only the general
    // failure line.
    EXPECT_EQ(failed.status, 0x2E21u);
    EXPECT_EQ(failed.out, kFailedLine);
}

TEST_F(Chassis, CsrOptionRules) {
    auto both = run({"sslcsrgen", "-s", "-g"});
    EXPECT_EQ(both.status, VELMAR_ERR_SYNTAX);
    EXPECT_EQ(both.out, "ERROR: The -s option is not valid with any other options.\n");
    setSubject();
    // The subject is complete, so the interface alone causes the refusal. It comes before any
    // generation, as the -s below still finds nothing.
    auto local = run({"sslcsrgen", "-g", "-f", "csr.txt"});
    EXPECT_EQ(local.status, VELMAR_ERR_NOT_SUPPORTED);
    EXPECT_EQ(local.out, "The specified option is not supported with the interface being used. It is only supported on "
                         "the remote interface(s).\n");
    auto status = run({"sslcsrgen", "-s"}); // nothing generated yet
    EXPECT_EQ(status.status, 0x2E01u);
    EXPECT_EQ(status.out, kFailedLine);
    EXPECT_EQ(run({"sslcsrgen", "-q"}).status, VELMAR_ERR_SYNTAX);

    loginAs("operator");
    // The settings from above are still complete, so only the operator's missing right can stop
    // this run.
    auto refused = run({"sslcsrgen", "-g"});
    EXPECT_EQ(refused.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(refused.out, "ERROR: Insufficient user privileges to perform operation.\n");
}

TEST_F(Chassis, CsrGenerateAndDownloadOnTheRemoteInterface) {
    setSubject();
    // Run in process, the command leaves the request in the controller's own file; the name after
    // -f does not appear in the result.
    auto r = run({"sslcsrgen", "-g", "-f", "ignored-name.txt"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    EXPECT_EQ(r.out, "CSR generated and downloaded from ZHC successfully\n");
    // The order is that of the encoded subject, C first and emailAddress last, not the order in
    // which setSubject stores the fields.
    EXPECT_EQ(requestSubject(controllerFileText("/fwupd/sslcsrgen.tmp")),
              "/C=US/ST=Ohio/L=Springfield/O=Corp Inc/OU=Lab/CN=zhc01.corp.example/emailAddress=admin@corp.example");
    EXPECT_EQ(run({"sslcsrgen", "-s"}).out, "A CSR was generated successfully\n");
    // Without -g the request already made is fetched again, and the message therefore speaks of a
    // download only.
    auto again = run({"sslcsrgen", "-f", "x"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(again.out, "CSR file downloaded from ZHC successfully\n");
}

TEST_F(Chassis, CsrWaitPollsSixtyTimes) {
    setSubject();
    // 59 failing polls leave the 60th to succeed. Each failing poll prints a line, hence 59
    // failure lines before the success text, and 60 polls in 60000 ms make one second each on the
    // simulated clock.
    sim::setFault("SSL_csrgen_status", 0x2E13, 59);
    const int64_t before = sim::clockMs();
    auto late = run({"sslcsrgen", "-g"});
    EXPECT_EQ(late.status, VELMAR_OK);
    std::string expected;
    for (int i = 0; i < 59; ++i) expected += kFailedLine;
    EXPECT_EQ(late.out, expected + "A CSR was generated successfully\n");
    EXPECT_EQ(sim::clockMs() - before, 60000);

    // One more failure uses up all 60 polls. The expected text already holds 59 lines, so one is
    // added, and nothing about a download may follow.
    sim::setFault("SSL_csrgen_status", 0x2E13, 60);
    auto timeout = run({"sslcsrgen", "-g", "-f", "x"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(timeout.status, VELMAR_ERR_TIMEOUT);
    EXPECT_EQ(timeout.out, expected + kFailedLine);
    EXPECT_EQ(timeout.out.find("downloaded"), std::string::npos);
}

TEST_F(Chassis, CsrThroughTheRemoteHost) {
    setSubject();
    const std::string out = dir_ + "/request.csr";
    auto r = runProgram("velmar-remote", {"-u", "root", "sslcsrgen", "-g", "-f", out}, {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // If the program wrote no file, pem stays empty, requestSubject returns an empty string and
    // the search below fails the test.
    std::ifstream in(out);
    std::stringstream pem;
    pem << in.rdbuf();
    EXPECT_NE(requestSubject(pem.str()).find("/CN=zhc01.corp.example"), std::string::npos);
    // The remote program's download removes the controller's copy once the file has been
    // delivered.
    EXPECT_FALSE(vtest::controllerFileExists("/fwupd/sslcsrgen.tmp"));
}
