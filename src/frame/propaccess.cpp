// Property access layer: class tables of the property table provider and configuration-manager keys.
#include <cstring>

#include "session_mgr.h"
#include "text_kit.h"
#include "velmar.h"
#include "velmar_prop.h"

using namespace velmar;

extern "C" {

// Routes property reads, writes and actions to the provider that owns them. A class name selects a
// table through this map, a set name selects a row in that table, and the row's handler is called
// with the current session id. Configuration keys take a separate path by key name, with variants
// for indexed entries. Both the map and the tables are walked to a null name, so that closing
// entry has to stay last.
const ClassTableMapEntry ClassToTableMap[] = {
    {"SYSTEM", GetoemSystemPropertyTableInterface},
    {"NIC", GetNicCfgTableInterface},
    {"LOG", GetLogTableInterface},
    {"SERVER", GetServerTableInterface},
    {"SWITCH", GetSwitchTableInterface},
    {"IOM", GetSwitchTableInterface},
    {"ZHC", GetZHCTableInterface},
    {"SESSION", GetSessionTableInterface},
    {"SENSOR", GetSensorTableInterface},
    {"DVD", GetDVDTableInterface},
    {nullptr, nullptr},
};

} // extern "C"

namespace {

// Finds the class's table; 0 with the table, or 0x6201.
VelmarStatus classTable(const char *cls, const PropertySetEntry **table) {
    for (const ClassTableMapEntry *e = ClassToTableMap; e->className != nullptr; ++e) {
        // The comparison is case-sensitive, and the first match decides: a missing getter or table
        // ends the search with an error.
        if (std::strcmp(e->className, cls) != 0) continue;
        if (e->getter == nullptr) return VELMAR_ERR_FAILED;
        *table = e->getter();
        return *table == nullptr ? VELMAR_ERR_FAILED : VELMAR_OK;
    }
    return VELMAR_ERR_FAILED;
}

// Keeps two failures apart: a class without a usable table gives the error from classTable, and a
// known class without the set gives VELMAR_ERR_NOT_FOUND. The row points into the provider's table
// and is not a copy.
VelmarStatus findSet(const char *cls, const char *set, const PropertySetEntry **row) {
    const PropertySetEntry *table = nullptr;
    if (VelmarStatus s = classTable(cls, &table); s != VELMAR_OK) return s;
    for (const PropertySetEntry *e = table; e->name != nullptr; ++e) {
        if (std::strcmp(e->name, set) == 0) {
            *row = e;
            return VELMAR_OK;
        }
    }
    return VELMAR_ERR_NOT_FOUND;
}

} // namespace

extern "C" {

VelmarStatus GetProperty(const char *cls, const char *set, uint32_t size, char *buf) {
    if (cls == nullptr || set == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_FAILED;
    const PropertySetEntry *row = nullptr;
    if (VelmarStatus s = findSet(cls, set, &row); s != VELMAR_OK) return s;
    // The set exists but has no read handler, which is reported differently from an unknown set.
    if (row->get == nullptr) return VELMAR_ERR_REFUSED_STATE;
    return row->get(VelmarGetSidValue(), buf, size);
}

VelmarStatus GetServerPropertyClt(const BladeLoc *loc, const char *cls, const char *set, uint32_t size, char *buf) {
    if (loc == nullptr || cls == nullptr || set == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_FAILED;
    const PropertySetEntry *row = nullptr;
    if (VelmarStatus s = findSet(cls, set, &row); s != VELMAR_OK) return s;
    // Reads for one server need their own handler; a row that has just the plain one is refused
    // here.
    if (row->getServer == nullptr) return VELMAR_ERR_REFUSED_STATE;
    return row->getServer(buf, size, loc, VelmarGetSidValue());
}

VelmarStatus GetServerProperty(const BladeLoc *loc, const char *cls, const char *set, uint32_t size, char *buf) {
    return GetServerPropertyClt(loc, cls, set, size, buf);
}

VelmarStatus SetProperty(const char *cls, const char *set, const char *list) {
    if (cls == nullptr || set == nullptr || list == nullptr) return VELMAR_ERR_FAILED;
    // A stored value holds no control character: an export writes one line per value.
    if (textkit::hasControl(list)) return PLAT_ERR_INVALID_VALUE;
    const PropertySetEntry *row = nullptr;
    if (VelmarStatus s = findSet(cls, set, &row); s != VELMAR_OK) return s;
    // A row without a write handler is read-only through this call.
    if (row->set == nullptr) return VELMAR_ERR_REFUSED_STATE;
    return row->set(VelmarGetSidValue(), list);
}

VelmarStatus PerformAction(const char *cls, const char *action) {
    if (cls == nullptr || action == nullptr) return VELMAR_ERR_FAILED;
    const PropertySetEntry *table = nullptr;
    if (VelmarStatus s = classTable(cls, &table); s != VELMAR_OK) return s;
    for (const PropertySetEntry *e = table; e->name != nullptr; ++e) {
        // The row name may appear anywhere in the action text, and the first such row wins. If one
        // row's name is contained in another's, the longer one must come earlier in the table to
        // be reached.
        if (std::strstr(action, e->name) == nullptr) continue;
        if (e->set == nullptr) return VELMAR_ERR_REFUSED_STATE;
        // The handler gets the complete action text, not just the part that matched.
        return e->set(VelmarGetSidValue(), action);
    }
    return VELMAR_ERR_NOT_FOUND;
}

VelmarStatus GetCfgmgrProperty(const char *key, char *buf, uint32_t size) {
    if (key == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_SYNTAX;
    // The special session reads through the configuration table interface, and the others query by
    // name with the default wait.
    if (VelmarGetSidValue() == ssn_special_sid()) return GetcfgMgrTableInterface()->get(key, buf, size);
    return cfgGetByName(CFG_WAIT_DEFAULT, cfgq::plain(), key, buf, size);
}

// Differs from the option read below in its wait setting alone; both use the same indexed query.
VelmarStatus GetCfgmgrFeatureProperty(uint32_t index, const char *key, char *buf, uint32_t size) {
    if (key == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_SYNTAX;
    return cfgGetByName(CFG_WAIT_FEATURE, cfgq::indexedRead(index), key, buf, size);
}

VelmarStatus GetCfgmgrOptionProperty(uint32_t index, const char *key, char *buf, uint32_t size) {
    if (key == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_SYNTAX;
    return cfgGetByName(CFG_WAIT_DEFAULT, cfgq::indexedRead(index), key, buf, size);
}

VelmarStatus SetCfgmgrProperty(const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return VELMAR_ERR_SYNTAX;
    // Unlike the read, a write takes this route for every session and passes the session id along.
    return GetcfgMgrTableInterface()->set(VelmarGetSidValue(), key, value);
}

VelmarStatus SetCfgmgrFeatureProperty(uint32_t index, const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return VELMAR_ERR_SYNTAX;
    // Indexed writes pass the session id for the privilege check, and features and options each
    // have their own query kind and wait.
    return cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_FEATURE, cfgq::featureWrite(index), key, value);
}

VelmarStatus SetCfgmgrOptionProperty(uint32_t index, const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return VELMAR_ERR_SYNTAX;
    return cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_DEFAULT, cfgq::optionWrite(index), key, value);
}

} // extern "C"
