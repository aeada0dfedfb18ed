// XML configuration service: whole-chassis export and import jobs. An export writes the chassis's
// configuration keys as an XML file (to the controller's /tmp for a local transfer, else to the share's file
// store); an import reads such a file back and applies it in one transaction. Jobs are kept as facts.
#include "xml_config.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "jobs_sim.h"
#include "session_rights.h"
#include "private_file.h"
#include "store.h"
#include "text_kit.h"

namespace {

// Keys whose values are secrets never leave the controller in an export.
bool secretKey(const std::string &key) {
    const std::string k = textkit::toLower(key);
    return k.find("password") != std::string::npos || k.find("passwd") != std::string::npos ||
           k.find("community") != std::string::npos || k.find("serviceaccesscode") != std::string::npos ||
           k.find("secret") != std::string::npos;
}

std::string escape(const std::string &v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string &v) {
    std::string out = v;
    for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
        size_t pos = 0;
        while ((pos = out.find(from, pos)) != std::string::npos) {
            out.replace(pos, std::strlen(from), to);
            pos += std::strlen(to);
        }
    }
    return out;
}

// Export and import run as jobs of the job store, so that the job queue shows them.
constexpr uint16_t kJobTypeXmlExport = 0x2A;
constexpr uint16_t kJobTypeXmlImport = 0x2B;

std::string recordJob(const char *operation, bool ok, const std::string &message) {
    sim::Job job;
    job.name = std::string(operation) + ": System Configuration";
    job.type = std::string(operation) == "Export" ? kJobTypeXmlExport : kJobTypeXmlImport;
    job.state = ok ? sim::kJobCompleted : sim::kJobFailed;
    job.status = ok ? "Completed" : "Failed";
    job.messageId = ok ? "SYS043" : "SYS044";
    job.message = message;
    job.percent = 100;
    const std::string id = sim::jobAdd(job);
    sim::journal("event", std::string("xml ") + operation + " job " + id, job.status);
    return id;
}

std::string exportText(uint32_t mode) {
    std::string xml = "<SystemConfiguration Model=\"ZHC\" ExportMode=\"";
    xml += mode == 2 ? "Replace" : "Clone";
    xml += "\">\n <Component FQDD=\"ZHC.Embedded.1\">\n";
    sim::Stmt s("SELECT key, idx, value FROM cfg ORDER BY key, idx");
    while (s.step()) {
        const std::string key = s.text(0);
        if (secretKey(key)) continue;
        xml += "  <Attribute Name=\"" + escape(key) + "\" Index=\"" + std::to_string(s.integer(1)) + "\">" +
               escape(s.text(2)) + "</Attribute>\n";
    }
    xml += " </Component>\n</SystemConfiguration>\n";
    return xml;
}

// Where a file of a location lives: the controller's /tmp for a local transfer, the share's file store else.
std::string shareFileId(const char *location, const char *file) { return std::string(location) + "|" + file; }

} // namespace

extern "C" {

uint32_t ExportXMLConfiguration(const char *location, const char *, const char *, const char *file, uint32_t mode,
                                uint32_t, uint32_t, uint32_t sid, char jobId[XML_JOB_ID_SIZE]) {
    if (file == nullptr || jobId == nullptr) return PLAT_XML_FAILED;
    jobId[0] = '\0';
    if (uint32_t f = sim::fault("ExportXMLConfiguration")) return f;
    if (sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN) != 0) return PLAT_XML_FAILED;
    if (location != nullptr && sim::factInt("share", location, "reachable", 1) == 0) return PLAT_XML_SHARE_UNREACHABLE;
    sim::Tx tx;
    const std::string xml = exportText(mode);
    if (location == nullptr) {
        char name[128];
        std::snprintf(name, sizeof name, "/tmp/%u_%s", sid, file);
        const std::string host = sim::hostPath(name);
        if (host.empty() || !privfile::writeWhole(host, xml)) return PLAT_XML_WRITE_FAILED;
    } else {
        sim::setFact("sharefile", shareFileId(location, file), "data", xml);
    }
    const std::string id = recordJob("Export", true, "Successfully exported system configuration XML file.");
    if (id.empty() || id.size() >= XML_JOB_ID_SIZE || !tx.commit()) return PLAT_XML_WRITE_FAILED;
    textkit::copyBounded(jobId, XML_JOB_ID_SIZE, id);
    return 0;
}

uint32_t ImportConfigurationXMLtoZHC(const char *location, const char *, const char *, const char *file, uint32_t,
                                     uint32_t sid, char jobId[XML_JOB_ID_SIZE]) {
    if (file == nullptr || jobId == nullptr) return PLAT_XML_FAILED;
    jobId[0] = '\0';
    if (uint32_t f = sim::fault("ImportConfigurationXMLtoZHC")) return f;
    if (sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN) != 0) return PLAT_XML_FAILED;
    std::string xml;
    if (location == nullptr) {
        char name[128];
        std::snprintf(name, sizeof name, "/tmp/%u_%s", sid, file);
        std::ifstream in(sim::hostPath(name), std::ios::binary);
        if (!in) return PLAT_XML_FILE_NOT_FOUND;
        std::stringstream ss;
        ss << in.rdbuf();
        xml = ss.str();
    } else {
        if (sim::factInt("share", location, "reachable", 1) == 0) return PLAT_XML_SHARE_UNREACHABLE;
        auto data = sim::fact("sharefile", shareFileId(location, file), "data");
        if (!data) return PLAT_XML_FILE_NOT_FOUND;
        xml = *data;
    }
    if (xml.find("<SystemConfiguration") == std::string::npos) return PLAT_XML_INVALID_FILE;
    static const std::regex attr(R"re(<Attribute Name="([^"]+)" Index="(\d+)">([^<]*)</Attribute>)re");
    sim::Tx tx;
    int changed = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), attr); it != std::sregex_iterator(); ++it) {
        const std::string key = unescape((*it)[1].str());
        const int64_t idx = std::stoll((*it)[2].str());
        const std::string value = unescape((*it)[3].str());
        if (secretKey(key)) continue;
        auto current = sim::cfgGet(key, idx);
        if (!current) return PLAT_XML_INVALID_FILE; // an attribute this controller does not have
        if (*current == value) continue;
        if (!sim::cfgSet(key, value, idx)) return PLAT_XML_WRITE_FAILED;
        ++changed;
    }
    if (changed == 0) {
        recordJob("Import", false, "The imported configuration matches the current configuration.");
        tx.commit();
        return PLAT_XML_NO_CHANGE;
    }
    const std::string id =
        recordJob("Import", true, "Successfully imported and applied system configuration XML file.");
    if (id.empty() || id.size() >= XML_JOB_ID_SIZE || !tx.commit()) return PLAT_XML_WRITE_FAILED;
    textkit::copyBounded(jobId, XML_JOB_ID_SIZE, id);
    return 0;
}

uint32_t GetJobStatusviaJobID(const char *jobId, uint32_t, uint32_t verbose, char *buffer, uint32_t size) {
    if (jobId == nullptr || buffer == nullptr || size == 0) return PLAT_XML_FAILED;
    auto job = sim::jobGet(jobId);
    if (!job) return PLAT_XML_FAILED;
    std::string text = std::string("Job ID = ") + jobId + ", Status = " + job->status;
    if (verbose) text += ", Name = " + job->name + ", Message = " + job->message;
    sim::copyOut(text, buffer, size);
    return 0;
}

int chassiscfg_regex_validate(const char *baseName) {
    if (baseName == nullptr || *baseName == '\0' || std::strlen(baseName) > 64) return 0;
    for (const char *p = baseName; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return 0;
    return 1;
}

uint32_t CheckForSetCommand(const char *location) {
    if (location == nullptr) return 0;
    for (const char *p = location; *p; ++p)
        if (std::iscntrl(static_cast<unsigned char>(*p)) || *p == ';' || *p == '|' || *p == '`' || *p == '$')
            return PLAT_ERR_XML_MALFORMED_LOCATION;
    return 0;
}

} // extern "C"
