// XML configuration service: whole-chassis export and import jobs. An export writes the chassis's
// configuration keys as an XML file (to the controller's /tmp for a local transfer, else to the share's file
// store); an import reads such a file back and applies it in one transaction. Jobs are kept as facts.
#include "xml_config.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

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
        xml += "  <Attribute Name=\"" + textkit::xmlEscape(key) + "\" Index=\"" + std::to_string(s.integer(1)) + "\">" +
               textkit::xmlEscape(s.text(2)) + "</Attribute>\n";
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

// ------------------------------------------------------------------------------------------- reading a file
// The file is parsed by pugixml, which keeps markup apart but checks less than the XML rules ask: the reader
// checks the rest itself, so that only a well-formed document is read. Every text is UTF-8 of XML characters;
// the document holds one element after its prolog and nothing but blanks, comments and processing instructions
// around it; no element names an attribute twice; and the references of texts and attribute values are those
// XML defines (the five predefined entities, character references) or general entities declared in the internal
// subset of the document type declaration, expanded here. Nothing outside the file is ever read: an external
// entity is refused.

constexpr size_t kMaxEntityDepth = 16;
constexpr size_t kMaxExpansion = 1u << 20; // bytes that entity references may add to a file

bool isXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// True when the text is UTF-8 of XML characters only.
bool xmlCharacters(std::string_view text) {
    uint32_t c = 0;
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += n)
        if (!textkit::nextUtf8(text, i, c, n) || !isXmlChar(c)) return false;
    return true;
}

void appendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool nameChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || std::isalnum(u) || c == '_' || c == ':' || c == '-' || c == '.';
}

// A character reference ("#65", "#x41"): its character, 0 when it is none.
uint32_t charReference(std::string_view ref) {
    if (ref.size() < 2 || ref[0] != '#') return 0;
    const bool hex = ref[1] == 'x';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t c = 0;
    for (char d : digits) {
        const int v = std::isdigit(static_cast<unsigned char>(d))           ? d - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(d)) ? std::tolower(d) - 'a' + 10
                                                                            : -1;
        if (v < 0) return 0;
        c = c * (hex ? 16 : 10) + static_cast<uint32_t>(v);
    }
    return isXmlChar(c) ? c : 0;
}

// Copies a text with its character references replaced by their characters; every other reference (the name
// between "&" and ";") is handed to other, which appends what it stands for. False when a reference is not
// well-formed or other refuses it.
template <class Other>
bool replaceReferences(std::string_view raw, std::string &out, Other &&other) {
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t semi = raw.find(';', i);
        if (semi == std::string_view::npos) return false;
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        i = semi;
        if (!ref.empty() && ref[0] == '#') {
            const uint32_t c = charReference(ref);
            if (c == 0) return false;
            appendUtf8(out, c);
        } else if (ref.empty() || !std::all_of(ref.begin(), ref.end(), nameChar) || !other(ref)) {
            return false;
        }
    }
    return true;
}

class References {
public:
    // The general entities of the internal subset (the text of the document type declaration after its name);
    // false when a declaration is malformed.
    bool declare(std::string_view doctype) {
        const size_t open = doctype.find('[');
        if (open == std::string_view::npos) return true;
        std::string_view rest = doctype.substr(open + 1);
        while (true) {
            const size_t at = rest.find_first_of("<\"'%]");
            if (at == std::string_view::npos) return false;
            if (rest[at] == ']') return true;
            if (rest[at] == '%') return false; // parameter entities are not read (nor loaded)
            if (rest[at] != '<') return false;
            rest.remove_prefix(at);
            size_t end;
            if (rest.substr(0, 4) == "<!--") {
                end = rest.find("-->");
                if (end == std::string_view::npos) return false;
                end += 3;
            } else if (rest.substr(0, 2) == "<?") {
                end = rest.find("?>");
                if (end == std::string_view::npos) return false;
                end += 2;
            } else {
                end = declarationEnd(rest);
                if (end == 0) return false;
                if (rest.substr(0, 8) == "<!ENTITY" && !entity(rest.substr(8, end - 9))) return false;
            }
            rest.remove_prefix(end);
        }
    }

    // The text with its references replaced; false when one is not declared, not well-formed or too much.
    bool expand(std::string_view raw, std::string &out) { return expand(raw, out, 0); }

private:
    struct Entity {
        std::string text; // the replacement text, character references already replaced
        bool external = false;
    };
    std::map<std::string, Entity, std::less<>> entities_;
    std::set<std::string, std::less<>> open_; // entities being expanded (a loop is refused)
    size_t added_ = 0;

    // The length of a markup declaration ("<!...>", quoted texts may hold ">"); 0 when it does not end.
    static size_t declarationEnd(std::string_view text) {
        char quote = 0;
        for (size_t i = 2; i < text.size(); ++i) {
            if (quote != 0) {
                if (text[i] == quote) quote = 0;
            } else if (text[i] == '"' || text[i] == '\'') {
                quote = text[i];
            } else if (text[i] == '>') {
                return i + 1;
            }
        }
        return 0;
    }

    static std::string_view skipBlanks(std::string_view t) {
        while (!t.empty() && (t[0] == ' ' || t[0] == '\t' || t[0] == '\n' || t[0] == '\r')) t.remove_prefix(1);
        return t;
    }

    // "name "value"" or "name SYSTEM ..." (an external entity: declared, never read); a parameter entity
    // ("% name ...") is refused.
    bool entity(std::string_view decl) {
        std::string_view t = skipBlanks(decl);
        if (t.size() == decl.size() || t.empty() || t[0] == '%') return false;
        size_t n = 0;
        while (n < t.size() && nameChar(t[n])) ++n;
        if (n == 0) return false;
        const std::string name(t.substr(0, n));
        t = skipBlanks(t.substr(n));
        Entity e;
        if (!t.empty() && (t[0] == '"' || t[0] == '\'')) {
            const size_t close = t.find(t[0], 1);
            if (close == std::string_view::npos || !skipBlanks(t.substr(close + 1)).empty()) return false;
            if (!literal(t.substr(1, close - 1), e.text)) return false;
        } else if (t.substr(0, 6) == "SYSTEM" || t.substr(0, 6) == "PUBLIC") {
            e.external = true;
        } else {
            return false;
        }
        entities_.emplace(name, std::move(e)); // the first declaration of a name holds
        return true;
    }

    // An entity's literal value: its character references are replaced now, entity references when it is used.
    static bool literal(std::string_view value, std::string &text) {
        if (value.find_first_of("<%") != std::string_view::npos) return false; // markup in an entity is not read
        return replaceReferences(value, text, [&](std::string_view ref) {
            text.append("&").append(ref).append(";");
            return true;
        });
    }

    bool expand(std::string_view raw, std::string &out, size_t depth) {
        return replaceReferences(raw, out, [&](std::string_view ref) {
            static constexpr std::pair<std::string_view, char> kPredefined[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            for (const auto &[name, c] : kPredefined) {
                if (ref == name) {
                    out += c;
                    return true;
                }
            }
            const auto e = entities_.find(ref);
            if (e == entities_.end() || e->second.external || depth >= kMaxEntityDepth || open_.count(ref) != 0)
                return false;
            added_ += e->second.text.size();
            if (added_ > kMaxExpansion) return false;
            open_.insert(e->first);
            const bool ok = expand(e->second.text, out, depth + 1);
            open_.erase(e->first);
            return ok;
        });
    }
};

// Checks a node and everything below it, and replaces the references of its texts and attribute values.
bool checkNode(pugi::xml_node node, References &refs) {
    if (!xmlCharacters(node.name())) return false;
    switch (node.type()) {
    case pugi::node_pcdata: {
        const std::string_view raw = node.value();
        if (raw.find("]]>") != std::string_view::npos || !xmlCharacters(raw)) return false;
        std::string text;
        if (!refs.expand(raw, text) || !xmlCharacters(text)) return false;
        node.set_value(text.c_str(), text.size());
        return true;
    }
    case pugi::node_comment:
        return std::string_view(node.value()).find("--") == std::string_view::npos && xmlCharacters(node.value());
    case pugi::node_cdata:
    case pugi::node_pi:
    case pugi::node_doctype: return xmlCharacters(node.value());
    default: break;
    }
    std::set<std::string_view> names;
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view raw = a.value();
        if (!names.insert(a.name()).second || !xmlCharacters(a.name()) || !xmlCharacters(raw) ||
            raw.find('<') != std::string_view::npos)
            return false;
        if (node.type() == pugi::node_declaration) continue;
        std::string value;
        if (!refs.expand(raw, value) || !xmlCharacters(value)) return false;
        a.set_value(value.c_str(), value.size());
    }
    for (pugi::xml_node c : node.children())
        if (!checkNode(c, refs)) return false;
    return true;
}

// The document element of a well-formed document; an empty node when the text is none.
pugi::xml_node documentElement(pugi::xml_document &doc, const std::string &xml) {
    constexpr unsigned kOptions = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol |
                                  pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi |
                                  pugi::parse_declaration | pugi::parse_doctype |
                                  pugi::parse_fragment; // text outside the document element is kept, and refused
    if (!doc.load_buffer(xml.data(), xml.size(), kOptions, pugi::encoding_auto)) return {};
    References refs;
    pugi::xml_node element;
    bool first = true;
    for (pugi::xml_node n : doc.children()) {
        switch (n.type()) {
        case pugi::node_declaration:
            if (!first) return {};
            break;
        case pugi::node_doctype:
            if (element || !refs.declare(n.value())) return {};
            break;
        case pugi::node_element:
            if (element) return {};
            element = n;
            break;
        case pugi::node_pcdata:
            if (std::string_view(n.value()).find_first_not_of(" \t\n\r") != std::string_view::npos) return {};
            break;
        case pugi::node_comment:
        case pugi::node_pi: break;
        default: return {};
        }
        first = false;
    }
    for (pugi::xml_node n : doc.children())
        if (!checkNode(n, refs)) return {};
    return element;
}

// An element's content: the text of every text and CDATA section below it, in document order.
std::string contentOf(pugi::xml_node node) {
    std::string text;
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
        else if (c.type() == pugi::node_element) text += contentOf(c);
    }
    return text;
}

// The Attribute elements of a well-formed configuration file (any attribute order, comments, character and
// entity references), in document order, each handed to visit; 7 for a file that is not one.
template <class Visit>
uint32_t readAttributes(const std::string &xml, Visit &&visit) {
    pugi::xml_document doc;
    const pugi::xml_node root = documentElement(doc, xml);
    if (!root || std::string_view(root.name()) != "SystemConfiguration") return PLAT_XML_INVALID_FILE;
    std::vector<pugi::xml_node> pending{root};
    std::vector<Attribute> found;
    // Depth-first, in document order.
    while (!pending.empty()) {
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node c : node.children())
            if (c.type() == pugi::node_element) children.push_back(c);
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
        if (node == root || std::string_view(node.name()) != "Attribute") continue;
        Attribute a;
        a.key = node.attribute("Name").value();
        if (a.key.empty()) return PLAT_XML_INVALID_FILE;
        uint32_t n = 0;
        if (const pugi::xml_attribute index = node.attribute("Index");
            index && !textkit::parseDecimal<uint32_t>(index.value(), 0, 0xFFFF, n))
            return PLAT_XML_INVALID_FILE;
        a.index = n;
        a.value = contentOf(node);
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
