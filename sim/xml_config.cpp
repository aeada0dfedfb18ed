// XML configuration service: whole-chassis export and import jobs. An export writes the chassis's
// configuration keys as an XML file (to the controller's /tmp for a local transfer, else to the share's file
// store); an import reads such a file back and applies it in one transaction. Jobs are kept as facts.
#include "xml_config.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "cfg_mgr.h"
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

// The text of the file to import: the controller's /tmp for a local transfer, the share's file store else.
uint32_t fileText(const char *location, const char *file, uint32_t sid, std::string &xml) {
    if (location == nullptr) {
        char name[128];
        std::snprintf(name, sizeof name, "/tmp/%u_%s", sid, file);
        const std::string host = sim::hostPath(name);
        std::ifstream in(host, std::ios::binary);
        if (host.empty() || !in) return PLAT_XML_FILE_NOT_FOUND;
        std::stringstream ss;
        ss << in.rdbuf();
        xml = ss.str();
        return 0;
    }
    if (sim::factInt("share", location, "reachable", 1) == 0) return PLAT_XML_SHARE_UNREACHABLE;
    auto data = sim::fact("sharefile", shareFileId(location, file), "data");
    if (!data) return PLAT_XML_FILE_NOT_FOUND;
    xml = *data;
    return 0;
}

struct Attribute {
    std::string key, value;
    uint32_t index = 0;
};

// The text of an XML node's content or attribute, released by its owner.
struct XmlText {
    xmlChar *text;
    ~XmlText() { xmlFree(text); }
    std::string str() const { return text ? reinterpret_cast<const char *>(text) : ""; }
};

struct XmlDocument {
    xmlDocPtr doc;
    ~XmlDocument() { xmlFreeDoc(doc); }
};

// The Attribute elements of a well-formed configuration file (any attribute order, comments, character and
// entity references), in document order, each handed to visit; 7 for a file that is not one.
template <class Visit>
uint32_t readAttributes(const std::string &xml, Visit &&visit) {
    if (xml.size() > static_cast<size_t>(INT32_MAX)) return PLAT_XML_INVALID_FILE;
    // No network, no external entities or DTDs are loaded; the parser's own limits on entity expansion stay.
    const XmlDocument doc{xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "import.xml", nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
    if (doc.doc == nullptr) return PLAT_XML_INVALID_FILE;
    xmlNodePtr root = xmlDocGetRootElement(doc.doc);
    if (root == nullptr || !xmlStrEqual(root->name, BAD_CAST "SystemConfiguration")) return PLAT_XML_INVALID_FILE;
    std::vector<xmlNodePtr> pending{root};
    std::vector<Attribute> found;
    // Depth-first, in document order.
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
            if (c->type == XML_ELEMENT_NODE) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
        if (node == root || !xmlStrEqual(node->name, BAD_CAST "Attribute")) continue;
        const XmlText name{xmlGetProp(node, BAD_CAST "Name")};
        const XmlText index{xmlGetProp(node, BAD_CAST "Index")};
        const XmlText value{xmlNodeGetContent(node)};
        Attribute a;
        a.key = name.str();
        if (a.key.empty()) return PLAT_XML_INVALID_FILE;
        uint32_t n = 0;
        if (index.text != nullptr && !textkit::parseDecimal<uint32_t>(index.str(), 0, 0xFFFF, n))
            return PLAT_XML_INVALID_FILE;
        a.index = n;
        a.value = value.str();
        found.push_back(std::move(a));
    }
    for (const Attribute &a : found) {
        if (secretKey(a.key)) continue;
        if (uint32_t s = visit(a); s != 0) return s;
    }
    return 0;
}

} // namespace

extern "C" {

uint32_t ExportXMLConfiguration(const char *location, const char *, const char *, const char *file, uint32_t mode,
                                uint32_t, uint32_t, uint32_t sid, char jobId[XML_JOB_ID_SIZE]) {
    if (file == nullptr || jobId == nullptr) return PLAT_XML_FAILED;
    jobId[0] = '\0';
    if (uint32_t f = sim::fault("ExportXMLConfiguration")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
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

uint32_t ReadConfigurationXMLAttributes(const char *location, const char *, const char *, const char *file,
                                        uint32_t sid, XmlConfigAttributeFn fn, void *context) {
    if (file == nullptr || fn == nullptr) return PLAT_XML_FAILED;
    if (uint32_t f = sim::fault("ReadConfigurationXMLAttributes")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    std::string xml;
    if (uint32_t s = fileText(location, file, sid, xml); s != 0) return s;
    return readAttributes(xml,
                          [&](const Attribute &a) { return fn(a.key.c_str(), a.index, a.value.c_str(), context); });
}

uint32_t RecordConfigurationXMLImport(uint32_t, uint32_t outcome, char jobId[XML_JOB_ID_SIZE]) {
    if (jobId == nullptr) return PLAT_XML_FAILED;
    jobId[0] = '\0';
    sim::Tx tx;
    const std::string id =
        outcome == 0 ? recordJob("Import", true, "Successfully imported and applied system configuration XML file.")
        : outcome == PLAT_XML_NO_CHANGE
            ? recordJob("Import", false, "The imported configuration matches the current configuration.")
            : recordJob("Import", false, "Unable to import the system configuration XML file.");
    if (id.empty() || id.size() >= XML_JOB_ID_SIZE || !tx.commit()) return PLAT_XML_WRITE_FAILED;
    textkit::copyBounded(jobId, XML_JOB_ID_SIZE, id);
    return 0;
}

// The import of the service itself: every attribute through the configuration manager's checked write (the
// session's rights, no control character, only keys the controller has), in one transaction.
uint32_t ImportConfigurationXMLtoZHC(const char *location, const char *user, const char *password, const char *file,
                                     uint32_t, uint32_t sid, char jobId[XML_JOB_ID_SIZE]) {
    if (file == nullptr || jobId == nullptr) return PLAT_XML_FAILED;
    jobId[0] = '\0';
    if (uint32_t f = sim::fault("ImportConfigurationXMLtoZHC")) return f;
    struct Apply {
        uint32_t sid;
        int changed = 0;
    } apply{sid};
    sim::Tx tx;
    const uint32_t s = ReadConfigurationXMLAttributes(
        location, user, password, file, sid,
        [](const char *key, uint32_t index, const char *value, void *ctx) -> uint32_t {
            auto &a = *static_cast<Apply *>(ctx);
            auto current = sim::cfgGet(key, index);
            if (!current) return PLAT_XML_INVALID_FILE; // an attribute this controller does not have
            if (*current == value) return 0;
            if (index > 0x1FF) return PLAT_XML_INVALID_FILE;
            CfgKeyQualifier q{};
            if (index != 0) q.flags = 0x80000000u | (index << 16); // the instance in the qualifier's flags
            if (cfgSetByNameWithPrivCheck(a.sid, 0, q, key, value) != 0) return PLAT_XML_INVALID_FILE;
            ++a.changed;
            return 0;
        },
        &apply);
    if (s != 0) return s;
    const uint32_t outcome = apply.changed == 0 ? uint32_t{PLAT_XML_NO_CHANGE} : 0u;
    if (!tx.commit()) return PLAT_XML_WRITE_FAILED;
    if (uint32_t r = RecordConfigurationXMLImport(sid, outcome, jobId); r != 0) return r;
    if (outcome != 0) jobId[0] = '\0';
    return outcome;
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
