// Property access layer: class tables of the property table provider and configuration-manager keys.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg_reg.h"
#include "plat_info.h"
#include "session_mgr.h"
#include "velmar.h"
#include "velmar_prop.h"

using namespace velmar;

extern "C" {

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

const FabricSuffixRow fabricSuffixLengthConverter[4] = {
    {"Unsupported", "0"},
    {"ISCSI", "1"},
    {"FCoE-FIP", "2"},
    {"iSCSI/FCoE-FIP", "3"},
};

} // extern "C"

namespace {

// Finds the class's table; 0 with the table, or 0x6201.
VelmarStatus classTable(const char *cls, const PropertySetEntry **table) {
    for (const ClassTableMapEntry *e = ClassToTableMap; e->className != nullptr; ++e) {
        if (std::strcmp(e->className, cls) != 0) continue;
        if (e->getter == nullptr) return VELMAR_ERR_FAILED;
        *table = e->getter();
        return *table == nullptr ? VELMAR_ERR_FAILED : VELMAR_OK;
    }
    return VELMAR_ERR_FAILED;
}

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
    if (row->get == nullptr) return VELMAR_ERR_REFUSED_STATE;
    return row->get(VelmarGetSidValue(), buf, size);
}

VelmarStatus GetServerPropertyClt(const BladeLoc *loc, const char *cls, const char *set, uint32_t size, char *buf) {
    if (loc == nullptr || cls == nullptr || set == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_FAILED;
    const PropertySetEntry *row = nullptr;
    if (VelmarStatus s = findSet(cls, set, &row); s != VELMAR_OK) return s;
    if (row->getServer == nullptr) return VELMAR_ERR_REFUSED_STATE;
    return row->getServer(buf, size, loc, VelmarGetSidValue());
}

VelmarStatus GetServerProperty(const BladeLoc *loc, const char *cls, const char *set, uint32_t size, char *buf) {
    return GetServerPropertyClt(loc, cls, set, size, buf);
}

VelmarStatus SetProperty(const char *cls, const char *set, const char *list) {
    if (cls == nullptr || set == nullptr || list == nullptr) return VELMAR_ERR_FAILED;
    const PropertySetEntry *row = nullptr;
    if (VelmarStatus s = findSet(cls, set, &row); s != VELMAR_OK) return s;
    if (row->set == nullptr) return VELMAR_ERR_REFUSED_STATE;
    return row->set(VelmarGetSidValue(), list);
}

VelmarStatus PerformAction(const char *cls, const char *action) {
    if (cls == nullptr || action == nullptr) return VELMAR_ERR_FAILED;
    const PropertySetEntry *table = nullptr;
    if (VelmarStatus s = classTable(cls, &table); s != VELMAR_OK) return s;
    for (const PropertySetEntry *e = table; e->name != nullptr; ++e) {
        if (std::strstr(action, e->name) == nullptr) continue;
        if (e->set == nullptr) return VELMAR_ERR_REFUSED_STATE;
        return e->set(VelmarGetSidValue(), action);
    }
    return VELMAR_ERR_NOT_FOUND;
}

VelmarStatus GetCfgmgrProperty(const char *key, char *buf, uint32_t size) {
    if (key == nullptr || buf == nullptr || size == 0) return VELMAR_ERR_SYNTAX;
    if (VelmarGetSidValue() == ssn_special_sid()) return GetcfgMgrTableInterface()->get(key, buf, size);
    return cfgGetByName(CFG_WAIT_DEFAULT, cfgq::plain(), key, buf, size);
}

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
    return GetcfgMgrTableInterface()->set(VelmarGetSidValue(), key, value);
}

VelmarStatus SetCfgmgrFeatureProperty(uint32_t index, const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return VELMAR_ERR_SYNTAX;
    return cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_FEATURE, cfgq::featureWrite(index), key, value);
}

VelmarStatus SetCfgmgrOptionProperty(uint32_t index, const char *key, const char *value) {
    if (key == nullptr || value == nullptr) return VELMAR_ERR_SYNTAX;
    return cfgSetByNameWithPrivCheck(VelmarGetSidValue(), CFG_WAIT_DEFAULT, cfgq::optionWrite(index), key, value);
}

int iovGetMessage(const char *msgId, const char *language, IovMessage *result) {
    if (result == nullptr) return -1;
    std::memset(result, 0, sizeof *result);
    char *record = static_cast<char *>(std::calloc(1, MSGREG_RECORD_SIZE));
    if (record == nullptr) return -1;
    const char *lang = (language == nullptr || *language == '\0') ? "en" : language;
    if (MsgRegGetContentByMsgID(msgId, lang, 0, record) != 0) {
        std::free(record);
        return 1;
    }
    result->msgId = record + MSGREG_OFF_ID;
    result->msgText = record + MSGREG_OFF_TEXT;
    result->text2656 = record + 2656;
    result->text608 = record + 608;
    result->text32 = record + 32;
    result->record = record;
    return 0;
}

int iovFreeMessage(IovMessage *result) {
    if (result == nullptr) return -1;
    std::free(result->record);
    result->record = nullptr;
    return 0;
}

void printMsgRegError(int errorNumber) {
    char id[32];
    std::snprintf(id, sizeof id, "IOV%03d", errorNumber);
    IovMessage msg;
    if (iovGetMessage(id, "en", &msg) == 0) {
        VelmarPrint(" %s : %s", msg.msgId, msg.msgText);
        iovFreeMessage(&msg);
    } else {
        VelmarPrint(" Unknown Error code %d\n", errorNumber);
    }
}

int isConsoleAssignedPort(const char *list, const char *key) {
    if (list == nullptr || key == nullptr) return 0;
    char value[64] = {};
    if (parseValueFromList(list, key, value, sizeof value) != 0) return 0;
    return std::strcmp(value, "1") == 0 ? 1 : 0;
}

int isQorfEligible(const BladeLoc *loc, uint32_t code) {
    if (is_brumbold(loc) != 0) return 0;
    return (code >= 1 && code <= 6) || (code >= 0x0F && code <= 0x11) || (code >= 0x80 && code <= 0x82) ||
                   (code >= 0xE0 && code <= 0xE3)
               ? 1
               : 0;
}

const char *getFabricSuffixLengthConverter(const char *name) {
    if (name != nullptr)
        for (int row = 1; row <= 3; ++row)
            if (std::strcmp(fabricSuffixLengthConverter[row].name, name) == 0)
                return fabricSuffixLengthConverter[row].code;
    return fabricSuffixLengthConverter[0].code;
}

void printMacTypeDecoderHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("Fabric ID Decoder:\n");
    for (const FabricSuffixRow &row : fabricSuffixLengthConverter)
        VelmarPrint("%d: %s\n", std::atoi(row.code), row.name);
    VelmarPrint("%s", "");
}

VelmarStatus checkValidValueSet(const char *value, const char *forbidden) {
    if (value == nullptr || forbidden == nullptr) return VELMAR_ERR_FAILED;
    return std::strpbrk(value, forbidden) != nullptr ? VELMAR_ERR_FAILED : VELMAR_OK;
}

} // extern "C"
