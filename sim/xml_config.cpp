// XML configuration service: whole-chassis export and import jobs. An export writes the chassis's
// configuration keys as an XML file (to the controller's /tmp for a local transfer, else to the share's file
// store); an import reads such a file back and applies it in one transaction. Jobs are kept as facts.
#include "xml_config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// The library declares its guard against entity expansion only under the name of its own build option.
#if VELMAR_EXPAT_AMPLIFICATION_GUARD
#define XML_DTD 1
#endif
#include <expat.h>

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
    if (ok && !id.empty()) sim::jobLogCompletion(id, sim::clockMs());
    sim::journal("event", std::string("xml ") + operation + " job " + id, job.status);
    return id;
}

// The attributes that list gives (none: every configuration key, as stored), less the secret keys, as an XML
// file; false when list failed.
bool exportText(uint32_t mode, XmlConfigListFn list, void *context, std::string &xml) {
    struct Row {
        std::string key, value;
        uint32_t index;
    };
    std::vector<Row> rows;
    if (list != nullptr) {
        const XmlConfigAttributeFn emit = [](const char *key, uint32_t index, const char *value, void *to) -> uint32_t {
            if (key == nullptr || value == nullptr || index > 0xFFFF) return PLAT_XML_FAILED;
            static_cast<std::vector<Row> *>(to)->push_back({key, value, index});
            return 0;
        };
        if (list(emit, &rows, context) != 0) return false;
    } else {
        sim::Stmt s("SELECT key, idx, value FROM cfg ORDER BY key, idx");
        while (s.step())
            if (s.integer(1) >= 0 && s.integer(1) <= 0xFFFF)
                rows.push_back({s.text(0), s.text(2), static_cast<uint32_t>(s.integer(1))});
    }
    xml = "<SystemConfiguration Model=\"ZHC\" ExportMode=\"";
    xml += mode == 2 ? "Replace" : "Clone";
    xml += "\">\n <Component FQDD=\"ZHC.Embedded.1\">\n";
    for (const Row &r : rows)
        if (!secretKey(r.key))
            xml += "  <Attribute Name=\"" + textkit::xmlEscape(r.key) + "\" Index=\"" + std::to_string(r.index) +
                   "\">" + textkit::xmlEscape(r.value) + "</Attribute>\n";
    xml += " </Component>\n</SystemConfiguration>\n";
    return true;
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

// ------------------------------------------------------------------------------------------- reading a file
// The file is read by expat, a conformant XML 1.0 parser: it checks that the document is well-formed (one
// document element, UTF-8 or another encoding the document declares, characters XML allows, no attribute named
// twice), expands character references and the general entities of the internal subset, and guards against
// entity expansion that grows beyond bounds. Nothing outside the file is ever read: parameter entities are never
// loaded (nor the external subset), and a reference to an external entity, or to one left undeclared because a
// declaration was not read, makes the file invalid. What is left here is the configuration file's own shape.

struct Reader {
    XML_Parser parser = nullptr;
    bool refused = false;
    size_t depth = 0;
    std::vector<Attribute> found; // in the order of their start tags
    std::vector<size_t> open;     // the Attribute elements being read (indexes into found)
    std::vector<bool> isAttribute;
#if !VELMAR_EXPAT_AMPLIFICATION_GUARD
    size_t text = 0; // bytes of text and attribute values handed over: a bound of expansion of our own
#endif

    void refuse() {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

#if !VELMAR_EXPAT_AMPLIFICATION_GUARD
    static constexpr size_t kMaxText = 16u << 20;
    bool grew(size_t n) {
        text += n;
        return text > kMaxText;
    }
#else
    static constexpr bool grew(size_t) { return false; }
#endif
};

// An Attribute element below the document element: its Name (required) and Index (a decimal number of 16 bits,
// 0 when absent).
bool attributeOf(const XML_Char **atts, Attribute &a, Reader &r) {
    bool named = false;
    for (size_t i = 0; atts[i] != nullptr; i += 2) {
        const std::string_view name = atts[i], value = atts[i + 1];
        if (r.grew(value.size())) return false;
        if (name == "Name") {
            a.key = value;
            named = true;
        } else if (name == "Index" && !textkit::parseDecimal<uint32_t>(value, 0, 0xFFFF, a.index)) {
            return false;
        }
    }
    return named && !a.key.empty();
}

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **atts) {
    auto &r = *static_cast<Reader *>(data);
    if (r.refused) return;
    const std::string_view element = name;
    if (r.depth++ == 0 && element != "SystemConfiguration") return r.refuse();
    const bool attribute = r.depth > 1 && element == "Attribute";
    r.isAttribute.push_back(attribute);
    if (!attribute) return;
    Attribute a;
    if (!attributeOf(atts, a, r)) return r.refuse();
    r.open.push_back(r.found.size());
    r.found.push_back(std::move(a));
}

void XMLCALL endElement(void *data, const XML_Char *) {
    auto &r = *static_cast<Reader *>(data);
    if (r.refused || r.isAttribute.empty()) return;
    if (r.isAttribute.back()) r.open.pop_back();
    r.isAttribute.pop_back();
    --r.depth;
}

// An element's content is the text of everything below it (text, CDATA sections, nested elements' text).
void XMLCALL characters(void *data, const XML_Char *s, int len) {
    auto &r = *static_cast<Reader *>(data);
    if (r.refused || len <= 0) return;
    if (r.grew(static_cast<size_t>(len))) return r.refuse();
    for (size_t i : r.open) r.found[i].value.append(s, static_cast<size_t>(len));
}

// An external entity is never read.
int XMLCALL externalEntity(XML_Parser, const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *) {
    return XML_STATUS_ERROR;
}

// An entity whose declaration was not read (it stands behind a parameter entity or in the external subset).
void XMLCALL skippedEntity(void *data, const XML_Char *, int) { static_cast<Reader *>(data)->refuse(); }

// The Attribute elements of a well-formed configuration file (any attribute order, comments, character and
// entity references), in document order; false for a file that is not one.
bool readDocument(const std::string &xml, std::vector<Attribute> &found) {
    struct Parser {
        XML_Parser p = XML_ParserCreate(nullptr);
        ~Parser() {
            if (p != nullptr) XML_ParserFree(p);
        }
    } parser;
    if (parser.p == nullptr) return false;
    Reader r;
    r.parser = parser.p;
    XML_SetUserData(parser.p, &r);
    XML_SetParamEntityParsing(parser.p, XML_PARAM_ENTITY_PARSING_NEVER);
#if VELMAR_EXPAT_AMPLIFICATION_GUARD
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.p, 100.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.p, 1u << 20);
#endif
    XML_SetElementHandler(parser.p, startElement, endElement);
    XML_SetCharacterDataHandler(parser.p, characters);
    XML_SetExternalEntityRefHandler(parser.p, externalEntity);
    XML_SetSkippedEntityHandler(parser.p, skippedEntity);
    constexpr size_t kChunk = 1u << 20;
    size_t at = 0;
    do {
        const size_t n = std::min(kChunk, xml.size() - at);
        at += n;
        if (XML_Parse(parser.p, xml.data() + at - n, static_cast<int>(n), at == xml.size()) != XML_STATUS_OK)
            return false;
    } while (at < xml.size());
    if (r.refused) return false;
    found = std::move(r.found);
    return true;
}

// Hands every attribute of the file that is not a secret to visit; 7 for a file that is not a configuration file.
template <class Visit>
uint32_t readAttributes(const std::string &xml, Visit &&visit) {
    std::vector<Attribute> found;
    if (!readDocument(xml, found)) return PLAT_XML_INVALID_FILE;
    for (const Attribute &a : found) {
        if (secretKey(a.key)) continue;
        if (uint32_t s = visit(a); s != 0) return s;
    }
    return 0;
}

} // namespace

extern "C" {

uint32_t ExportXMLConfiguration(const char *location, const char *user, const char *password, const char *file,
                                uint32_t mode, uint32_t interfaceCode, uint32_t includePasswordHashes, uint32_t sid,
                                char jobId[XML_JOB_ID_SIZE]) {
    return ExportXMLConfigurationOf(location, user, password, file, mode, interfaceCode, includePasswordHashes, sid,
                                    jobId, nullptr, nullptr);
}

uint32_t ExportXMLConfigurationOf(const char *location, const char *, const char *, const char *file, uint32_t mode,
                                  uint32_t, uint32_t, uint32_t sid, char jobId[XML_JOB_ID_SIZE], XmlConfigListFn list,
                                  void *context) {
    if (file == nullptr || jobId == nullptr) return PLAT_XML_FAILED;
    jobId[0] = '\0';
    if (uint32_t f = sim::fault("ExportXMLConfiguration")) return f;
    if (uint32_t r = sim::requirePrivileges(sid, VELMAR_PRIV_CONFIG_ADMIN); r != 0) return r;
    if (location != nullptr && sim::factInt("share", location, "reachable", 1) == 0) return PLAT_XML_SHARE_UNREACHABLE;
    sim::Tx tx;
    std::string xml;
    if (!exportText(mode, list, context, xml)) return PLAT_XML_FAILED;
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
