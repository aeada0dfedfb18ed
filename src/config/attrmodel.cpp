// The attribute model (device class, group, instance, attribute) and the INI import of set -f.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config_common.h"
#include "os_svc.h"
#include "str_helpers.h"
#include "trace_log.h"
#include "velmar.h"
#include "velmar_config.h"
#include "velmar_getset.h"
#include "text_kit.h"
#include "velmar_command.h"

using textkit::equalNoCase;

extern "C" {

// The group tables ship empty: the model's operations work on tables with content unchanged.
AttributeGroupInfo Kyvra_MetaDataTable[41];
// The row counts of these tables are repeated in kClasses, and the group lookups take their bounds
// from there. A table that grows or shrinks needs both numbers changed, or rows are missed or read
// past the end.
AttributeGroupInfo System_MetaDataTable[5];
AttributeGroupInfo VQ_MetaDataTable[1];
AttributeGroupInfo BIOS_MetaDataTable[11];
AttributeGroupInfo NIC_MetaDataTable[15];
// Descriptor of NIC instance n sits in slot n - 1. The entries must come from malloc or be null,
// because clearNicDescriptors releases them with free.
char *pVelmarGlobNICArray[256];
// VelmarSetFromFile raises this to 1 before it hands over a section, and VelmarSetConfigSection
// drops it to 0 whichever way it returns.
uint32_t file_flag = 0;

} // extern "C"

namespace {

constexpr const char kInvalidFqdd[] = "SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).";
constexpr const char kReadOnly[] = "The specified object is READ ONLY and cannot be modified.";

// Ties a class name to its group table and row count. The name is matched ignoring case on lookup
// and printed as it stands when all devices are listed.
struct ClassRow {
    const char *name;
    AttributeGroupInfo *table;
    int count;
};

// The order here is the order in which VelmarGetDisplayAllDevices lists the classes. Lookups scan
// from the top and take the first match, so the order does not matter to them.
const ClassRow kClasses[] = {
    {"Kyvra", Kyvra_MetaDataTable, 41}, {"System", System_MetaDataTable, 5}, {"KestrowController", VQ_MetaDataTable, 1},
    {"BIOS", BIOS_MetaDataTable, 11},   {"NIC", NIC_MetaDataTable, 15},
};

// The same comparison must have ordered the table rows, since binarySearch decides from its sign
// which half to drop.
int compareNames(const char *a, const char *b) { return textkit::compareNoCase(a, b, 64); }

// Setting each slot to null after the free makes a repeated call harmless and leaves printKeyLine
// with an empty descriptor instead of a dangling pointer.
void clearNicDescriptors() {
    for (char *&entry : pVelmarGlobNICArray) {
        std::free(entry);
        entry = nullptr;
    }
}

// Groups whose confirmation is the plain success line.
bool plainConfirmation(const AttributeGroupInfo &g) {
    // These are compared with the key field and are case-sensitive, while the last test below
    // looks at the name field. VelmarGetDisplayObject uses the same answer to leave out the key
    // line and ask for the bare value.
    static constexpr const char *kKeys[] = {"PSU", "ServerPwr", "SNMPAlert", "LCD", "ServerTopology", "VQAttributes"};
    for (const char *k : kKeys)
        if (g.key != nullptr && std::strcmp(g.key, k) == 0) return true;
    return g.name != nullptr && std::strcmp(g.name, "IMC") == 0;
}

// One binary search over rows sorted by name (compared ignoring case over 64 characters).
template <typename Row>
int binarySearch(const Row *rows, int count, const char *name) {
    // Both bounds are inclusive, so a count of 0 starts with high at -1 and the loop never runs.
    // With 5 rows the first probe is row 2; a name that sorts before it leaves rows 0 to 1, one
    // that sorts after it leaves rows 3 to 4.
    int low = 0, high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = rows[middle].name ? compareNames(name, rows[middle].name) : 1;
        if (c == 0) return middle;
        if (c < 0) high = middle - 1;
        else low = middle + 1;
    }
    return -1;
}

// The destination must hold 64 bytes. Longer text is cut to 63 characters plus the terminator, and
// passing it through %s keeps a percent sign in the text from being read as a format.
void copy64(char *out, const std::string &text) { std::snprintf(out, 64, "%s", text.c_str()); }

// An attribute found through its class, group and name.
struct AttributeRef {
    // The rows are indexes into table and into that group's attributes. They stay -1 until found,
    // so use them only after findAttribute has returned VELMAR_OK.
    AttributeGroupInfo *table = nullptr;
    int groupRow = -1, attributeRow = -1;
};

// The lookups of a write or a display: the class, the group, the attribute; 0, or the refusal after the
// FQDD message.
VelmarStatus findAttribute(const char *deviceClass, const char *group, const char *object, AttributeRef &ref) {
    // The steps depend on each other: the group is searched in the class's table, and the
    // attribute in the row the group search found. All three refusals print the same message, so
    // only the returned code tells which step failed.
    int count = 0;
    ref.table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (ref.table == nullptr) {
        VelmarError(kInvalidFqdd);
        return VELMAR_ERR_SYNTAX;
    }
    if (!VelmarIsValidGroup(deviceClass, group, &ref.groupRow)) {
        VelmarError(kInvalidFqdd);
        return VELMAR_ERR_INVALID_GROUP;
    }
    if (!VelmarIsValidAttribute(deviceClass, object, ref.groupRow, &ref.attributeRow)) {
        VelmarError(kInvalidFqdd);
        return VELMAR_ERR_INVALID_OBJECT;
    }
    return VELMAR_OK;
}

// An indexed group takes the instances 1 to its count; a group that is not indexed takes any.
VelmarStatus checkInstance(const AttributeGroupInfo &g, uint32_t instance) {
    // With an instance count of 16, for example, 0 and 17 are refused while 1 and 16 pass.
    // Instance 0 therefore gets through only for a group that is not indexed, and callers turn it
    // into 1 afterwards.
    if (g.instanceCount > 0 && (instance == 0 || instance > g.instanceCount)) {
        VelmarError("Invalid index value. Only index values %d - %d are permitted.", 1, g.instanceCount);
        return VELMAR_ERR_SYNTAX;
    }
    return VELMAR_OK;
}

// The key line of an attribute of a group instance, by class.
void printKeyLine(const char *deviceClass, const AttributeGroupInfo &g, uint32_t instance) {
    // BIOS has one fixed descriptor, so the instance does not appear in its key line.
    if (equalNoCase(deviceClass, "BIOS")) {
        VelmarPrint("[Key=BIOS.Setup.1-1#%s]", g.key ? g.key : "");
    } else if (equalNoCase(deviceClass, "NIC")) {
        // Instances count from 1 and slots from 0: instance 1 reads slot 0 and instance 256 reads
        // slot 255. Anything outside that range, or an unset slot, prints an empty descriptor.
        const char *descriptor = instance >= 1 && instance <= 256 ? pVelmarGlobNICArray[instance - 1] : nullptr;
        VelmarPrint("[Key=%s#%s]", descriptor ? descriptor : "", g.name ? g.name : "");
    } else {
        // A System group with the key LCD and instance 1 gives [Key=System.Embedded.1#LCD.1].
        VelmarPrint("[Key=%s.Embedded.1#%s.%u]", deviceClass, g.key ? g.key : "", instance);
    }
}

// The named groups of a class in table order: up to the first row without a name, never past the row count.
template <typename Fn>
void forEachNamedGroup(const char *deviceClass, Fn fn) {
    // An unknown class gives a null table, so the callback is never called and the callers print
    // nothing yet still return VELMAR_OK.
    int count = 0;
    const AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    for (int i = 0; table != nullptr && i < count && table[i].name != nullptr; ++i) fn(table[i]);
}

} // namespace

// Empty pieces are dropped, so leading, trailing and doubled dots make no difference: "a..b."
// gives "a" and "b". The text must not be null; VelmarParseGroupHeader passes an empty string in
// that case.
std::vector<std::string> VelmarSplitDescriptor(const char *text) {
    std::vector<std::string> parts;
    std::string current;
    for (const char *p = text; *p; ++p) {
        if (*p == '.') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

extern "C" {

// Returns the shared table itself, not a copy. On a null or unknown class the count is left
// untouched, so callers start it at 0 and test the returned pointer before using it.
AttributeGroupInfo *VelmarGetGroupInfoArr(const char *deviceClass, int *count) {
    if (deviceClass == nullptr) {
        velmar_debug_print("NULL Parameter (Device Class type)");
        return nullptr;
    }
    for (const ClassRow &c : kClasses) {
        if (equalNoCase(deviceClass, c.name)) {
            if (count != nullptr) *count = c.count;
            return c.table;
        }
    }
    return nullptr;
}

int VelmarBinarySearchGroup(const AttributeGroupInfo *table, int count, const char *name) {
    if (count == 1) return 0;
    // A first row without a name marks a table that has no content, which ends in -1 like a null
    // argument. The count is tested first so that row 0 of an empty table is not read.
    if (name == nullptr || table == nullptr || (count > 0 && table[0].name == nullptr)) {
        velmar::traceDebug("getsetcommon", __LINE__, "String Parameter is NULL");
        return -1;
    }
    return binarySearch(table, count, name);
}

int VelmarBinarySearchAttr(const AttributeInfo *rows, int count, const char *name) {
    if (count == 1) return 0;
    if (name == nullptr || rows == nullptr) {
        velmar_debug_print("String Parameter is NULL");
        return -1;
    }
    return binarySearch(rows, count, name);
}

// Returns 1 or 0 rather than a status. The row is written only on success, and a caller that just
// wants the check can pass null for it.
int VelmarIsValidGroup(const char *deviceClass, const char *group, int *groupRow) {
    int count = 0;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (table == nullptr) return 0;
    const int row = VelmarBinarySearchGroup(table, count, group);
    if (row < 0) return 0;
    if (groupRow != nullptr) *groupRow = row;
    return 1;
}

int VelmarIsValidAttribute(const char *deviceClass, const char *attribute, int groupRow, int *attributeRow) {
    int count = 0;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    // The group row is checked against the class's count before it is used as an index, so a row
    // of -1 from a failed search is refused here.
    if (table == nullptr || groupRow < 0 || groupRow >= count) return 0;
    const AttributeGroupInfo &g = table[groupRow];
    const int row = VelmarBinarySearchAttr(g.attributes, g.attributeCount, attribute);
    if (row < 0 || row >= g.attributeCount) return 0;
    if (attributeRow != nullptr) *attributeRow = row;
    return 1;
}

int VelmarIsValidPlatform(uint8_t) { return 1; }

// Splits a section header at its dots. "Kyvra.Users.2" gives class Kyvra, group Users, instance 2,
// and "Kyvra.Users" gives instance 1. The class and group buffers must hold 64 bytes each. On -1
// some outputs may already be written and others not. An index that is not a number becomes 0
// through atoi.
int VelmarParseGroupHeader(const char *header, char *deviceClass, char *group, uint32_t *instance) {
    const std::vector<std::string> parts = VelmarSplitDescriptor(header ? header : "");
    if (parts.empty()) return -1;
    copy64(deviceClass, parts[0]);
    if (parts.size() < 2) return -1;
    copy64(group, parts[1]);
    if (parts.size() < 3) {
        *instance = 1;
        return 0;
    }
    // These two groups have a dot in their own name, so the header splits into one part more and
    // the index moves to the fourth place. "System.Power.Supply.3" gives group Power.Supply and
    // instance 3; without the fourth part the header is refused.
    const bool alert = equalNoCase(parts[2], "Alert");
    const bool supply = equalNoCase(parts[2], "Supply");
    if (alert || supply) {
        copy64(group, alert ? "SNMP.Alert" : "Power.Supply");
        if (parts.size() < 4) return -1;
        *instance = static_cast<uint32_t>(std::atoi(parts[3].c_str()));
        return 0;
    }
    *instance = static_cast<uint32_t>(std::atoi(parts[2].c_str()));
    return 0;
}

// Runs the checks from the lookup to the privilege, then calls the attribute's setter and prints a
// confirmation. The quiet flag silences the privilege message and the confirmation, but not the
// refusals for the descriptor, a read-only object or the index.
VelmarStatus VelmarSetObjectValue(CallerContext *, const char *deviceClass, const char *group, const char *object,
                                  const char *value, uint32_t instance, int quiet, int validateOnly) {
    AttributeRef ref;
    if (VelmarStatus s = findAttribute(deviceClass, group, object, ref); s != VELMAR_OK) return s;
    AttributeGroupInfo &g = ref.table[ref.groupRow];
    const AttributeInfo &a = g.attributes[ref.attributeRow];
    const int groupRow = ref.groupRow, attributeRow = ref.attributeRow;
    VelmarIsValidPlatform(a.platformMask);
    if (a.access == 0) {
        VelmarError(kReadOnly);
        return VELMAR_ERR_REFUSED_STATE;
    }
    if (VelmarStatus s = checkInstance(g, instance); s != VELMAR_OK) return s;
    // A validating call ends here, before the privilege check and the setter. Passing validation
    // therefore says nothing about whether the caller has the rights for the write.
    if (validateOnly) return VELMAR_OK;
    // One shared bit is enough: an attribute with privileges 0x6 accepts a caller whose mask holds
    // only 0x4. An attribute with no bits set is refused to everyone.
    if ((VelmarGetPrivMask() & a.privileges) == 0) {
        if (!quiet) VelmarError(VELMAR_MSG_PRIVILEGE);
        return VELMAR_ERR_PRIVILEGE;
    }
    // Only a group that is not indexed can arrive with 0. Its setter and its key line are given
    // instance 1.
    if (instance == 0) instance = 1;
    if (a.set == nullptr) {
        VelmarError(kReadOnly);
        return VELMAR_ERR_REFUSED_STATE;
    }
    // The setter receives row numbers, not pointers, and has to look the table up again by class,
    // as VelmarGroupSetCommonFunction does.
    const VelmarStatus status = a.set(deviceClass, groupRow, attributeRow, instance, value, quiet);
    const bool nic = equalNoCase(deviceClass, "NIC");
    if (status == VELMAR_OK && !quiet) {
        static constexpr char kJobNote[] =
            "ZUL0977: Object value modified successfully. This value will not be applied to \n"
            "the target unless a job is created and the server is rebooted. \n"
            "Use jobqueue command to create commit and reboot jobs.";
        if (plainConfirmation(g)) {
            VelmarPrint("Object value modified successfully");
        } else {
            printKeyLine(deviceClass, g, instance);
            if (equalNoCase(deviceClass, "BIOS") || nic) VelmarPrint("%s", kJobNote);
            else VelmarPrint("Object value modified successfully");
        }
    }
    // This has to follow the confirmation, because printKeyLine reads the descriptor of the
    // instance. It runs whether the setter succeeded or failed, and also when quiet.
    if (nic) clearNicDescriptors();
    return status;
}

// Applies or validates the keys of one section in file order. A section without keys returns
// VELMAR_OK.
VelmarStatus VelmarSetConfigSection(CallerContext *context, IniSection *section, int validateOnly,
                                    int continueOnError) {
    // Declared before the first return, so its destructor clears the flag on every way out,
    // including the refusals and the alert branch.
    struct FlagReset {
        ~FlagReset() { file_flag = 0; }
    } reset;
    if (context == nullptr || section == nullptr) return VELMAR_ERR_SYNTAX;
    const char *header = inifileGetSectionName(section);
    if (header == nullptr) {
        velmar::traceAssert("set", __LINE__);
        return VELMAR_ERR_SYNTAX;
    }
    // Zeroed because the header parser can return before it has filled them. An empty class
    // matches no row of kClasses, so the keys of such a section are refused in findAttribute.
    char deviceClass[64] = {}, group[64] = {};
    uint32_t instance = 0;
    VelmarParseGroupHeader(header, deviceClass, group, &instance);
    velmar_debug_print("section %s line %d", header, inifileGetSectionLineNumber(section));
    // Alert sections do not go through the attribute tables. The whole section is handed over in
    // one call with its first key, and validation accepts it without looking at the keys.
    if (equalNoCase(deviceClass, "zhc") && equalNoCase(group, "alert")) {
        if (validateOnly) return VELMAR_OK;
        return ConfigureAlertSet(inifileGetKey(section, 0), 0, section, header);
    }
    VelmarStatus status = VELMAR_OK;
    for (int i = 0;; ++i) {
        IniKey *key = inifileGetKey(section, i);
        if (key == nullptr) break;
        const char *name = inifileGetKeyName(key);
        // The 1 before validateOnly is the quiet flag: a file import does not print a confirmation
        // for each key, and the message below names the object that failed.
        status =
            VelmarSetObjectValue(context, deviceClass, group, name, inifileGetKeyValue(key), instance, 1, validateOnly);
        if (status != VELMAR_OK) {
            VelmarError("Failed to configure object. Group: %s, Object = %s", group, name ? name : "");
            // When applying, the keys before the failing one stay set; nothing here takes them
            // back.
            if (!continueOnError) return status;
        }
    }
    return status;
}

// The null for a missing section is what ends the loops of VelmarSetFromFile, which count n up
// from 0.
IniSection *VelmarSetinifileGetSection(IniFile *file, int n) {
    if (file == nullptr || n < 0) return nullptr;
    return inifileGetSection(file, n);
}

VelmarStatus VelmarSetFromFile(CallerContext *context, const char *path, uint32_t options, uint32_t continueOnError) {
    if (context == nullptr || path == nullptr) return VELMAR_ERR_SYNTAX;
    // The file is a file of the transfer directory.
    const std::string hostPath = velmar::cfgcmd::transferFile(path);
    IniFile *file = nullptr;
    // An empty path means that the name was not accepted as a transfer file, and it is refused
    // before any open is tried.
    if (hostPath.empty() || inifileOpen(hostPath.c_str(), &file) != 0 || file == nullptr) return VELMAR_ERR_FAILED;
    // Declared after the open has succeeded, so the file is closed once on each return below and
    // never when opening failed.
    struct Closer {
        IniFile *f;
        ~Closer() { inifileClose(f); }
    } closer{file};
    // A file without a first section is an error; otherwise both loops would do nothing and
    // success would be reported.
    if (VelmarSetinifileGetSection(file, 0) == nullptr) return VELMAR_ERR_FILE_WRITE;
    // Every section is checked before anything is applied.
    for (int n = 0;; ++n) {
        IniSection *section = VelmarSetinifileGetSection(file, n);
        if (section == nullptr) break;
        // Set again for each section, because VelmarSetConfigSection clears it when it returns.
        file_flag = 1;
        if (VelmarStatus s = VelmarSetConfigSection(context, section, 1, static_cast<int>(continueOnError)); s != 0)
            return s;
    }
    // This option bit asks for validation only, so the run stops after the first pass and nothing
    // is applied.
    if (options & 0x20u) {
        VelmarPrint("ZHC configuration file is valid");
        return VELMAR_OK;
    }
    // Privilege refusals and setter failures can appear only in this pass, as validation returns
    // before both. A failure stops the import and leaves the earlier sections applied.
    for (int n = 0;; ++n) {
        IniSection *section = VelmarSetinifileGetSection(file, n);
        if (section == nullptr) break;
        file_flag = 1;
        if (VelmarStatus s = VelmarSetConfigSection(context, section, 0, static_cast<int>(continueOnError)); s != 0)
            return s;
    }
    VelmarPrint("ZHC configuration from file completed successfully");
    return VELMAR_OK;
}

VelmarStatus VelmarGroupSetCommonFunction(const char *deviceClass, int group, int attribute, uint32_t instance,
                                          const char *, int) {
    const uint32_t start = OSGetTickCount();
    int count = 0;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (table == nullptr || group < 0 || group >= count) return VELMAR_OK;
    char key[512];
    std::snprintf(key, sizeof key, "%s.Embedded.1#%s.%u#%s", deviceClass, table[group].key ? table[group].key : "",
                  instance, table[group].attributes[attribute].key ? table[group].attributes[attribute].key : "");
    velmar_debug_print("set %s (%u ms)", key, OSGetTimeDiff(start, OSGetTickCount()));
    return VELMAR_OK;
}

VelmarStatus VelmarGroupGetCommonFunction(const char *deviceClass, int group, int attribute, uint32_t instance,
                                          int displayMode, int valueOnly) {
    int count = 0;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (table == nullptr || group < 0 || group >= count) return VELMAR_OK;
    const AttributeInfo &a = table[group].attributes[attribute];
    char key[512];
    std::snprintf(key, sizeof key, "%s.Embedded.1#%s.%u#%s", deviceClass, table[group].key ? table[group].key : "",
                  instance, a.key ? a.key : "");
    velmar_debug_print("get %s", key);
    const char *value = "";
    const char *name = a.name ? a.name : "";
    // Mode 1 is the display of a single attribute and carries no marker. The other modes mark the
    // line by access: # for 0, !! for 2, nothing for the rest.
    if (displayMode == 1) {
        if (valueOnly) VelmarPrint("%s", value);
        else VelmarPrint("%s=%s", name, value);
    } else if (a.access == 0) {
        VelmarPrint("#%s=%s", name, value);
    } else if (a.access == 2) {
        VelmarPrint("!!%s=%s", name, value);
    } else {
        VelmarPrint("%s=%s", name, value);
    }
    return VELMAR_OK;
}

// The attribute's getter is not called and no value is read; the line always shows the fixed mask.
VelmarStatus VelmarGroupGetWriteOnlyObject(const char *deviceClass, int group, int attribute) {
    int count = 0;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    const char *name = (table && group >= 0 && group < count) ? table[group].attributes[attribute].name : nullptr;
    VelmarPrint("#%s=******** (Write-Only)", name ? name : "");
    return VELMAR_OK;
}

// ------------------------------------------------------------------ displays over the tables

VelmarStatus VelmarGetDisplayGroup(const char *deviceClass, int group, uint32_t instance, int displayMode) {
    int count = 0;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (table == nullptr || group < 0 || group >= count) {
        VelmarError(kInvalidFqdd);
        return VELMAR_ERR_SYNTAX;
    }
    const AttributeGroupInfo &g = table[group];
    if (g.attributeCount == 0) {
        VelmarError("ZUL0985: There are no attributes to be displayed under this group, for the current system "
                    "config.");
        return VELMAR_ERR_NOTHING_AVAILABLE;
    }
    VelmarPrint("%s", "");
    // The header has the form that VelmarParseGroupHeader reads back. A group that is not indexed
    // is written without a number, which the parser takes as instance 1.
    if (g.instanceCount == 0) VelmarPrint("[%s.%s]", deviceClass, g.name ? g.name : "");
    else VelmarPrint("[%s.%s.%d]", deviceClass, g.name ? g.name : "", static_cast<int>(instance));
    VelmarStatus status = VELMAR_OK;
    for (int i = 0; i < g.attributeCount && i < VELMAR_MAX_GROUP_ATTRIBUTES; ++i) {
        const AttributeInfo &a = g.attributes[i];
        // Attributes with access 4 or without a getter are left out without a message and do not
        // change the returned status.
        if (a.access == 4 || a.get == nullptr) continue;
        status = a.get(deviceClass, group, i, instance == 0 ? 1 : instance, displayMode, 0);
    }
    return status;
}

// Only Kyvra and System groups print lines. Other classes, and groups with an instance count of 0,
// print nothing and still return VELMAR_OK.
VelmarStatus VelmarDisplayGroupInstances(const char *deviceClass, int group) {
    int count = 0;
    const AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (table == nullptr || group < 0 || group >= count) return VELMAR_ERR_SYNTAX;
    const AttributeGroupInfo &g = table[group];
    const char *name = g.name ? g.name : "";
    for (int n = 1; n <= g.instanceCount; ++n) {
        if (equalNoCase(deviceClass, "Kyvra"))
            VelmarPrint("Kyvra.%s.%d [Key=Kyvra.Embedded.1#%s.%d]", name, n, g.key ? g.key : "", n);
        else if (equalNoCase(deviceClass, "System")) VelmarPrint("System.%s.%d", name, n);
    }
    return VELMAR_OK;
}

VelmarStatus VelmarGetToFile(const char *deviceClass, const char *group) {
    int count = 0, row = -1;
    AttributeGroupInfo *table = VelmarGetGroupInfoArr(deviceClass, &count);
    if (table == nullptr) {
        VelmarError(kInvalidFqdd);
        return VELMAR_ERR_SYNTAX;
    }
    if (!VelmarIsValidGroup(deviceClass, group, &row)) {
        VelmarError(kInvalidFqdd);
        return VELMAR_ERR_INVALID_GROUP;
    }
    const AttributeGroupInfo &g = table[row];
    if (g.instanceCount == 0) return VelmarGetDisplayGroup(deviceClass, row, 0, 0);
    VelmarStatus status = VELMAR_OK;
    // The Users group of Kyvra starts at instance 2, so a count of 16 prints 15 sections, 2 to 16.
    // The group name must match in case here, unlike in the lookup.
    const bool skipFirst = equalNoCase(deviceClass, "Kyvra") && g.name != nullptr && std::strcmp(g.name, "Users") == 0;
    // A failing instance does not stop the rest. The status keeps the latest failure, so a later
    // success cannot hide it.
    for (uint32_t n = skipFirst ? 2 : 1; n <= g.instanceCount; ++n)
        if (VelmarStatus s = VelmarGetDisplayGroup(deviceClass, row, n, 0); s != VELMAR_OK) status = s;
    return status;
}

VelmarStatus VelmarGetDisplayObject(const char *deviceClass, const char *group, const char *attribute,
                                    uint32_t instance) {
    AttributeRef ref;
    if (VelmarStatus s = findAttribute(deviceClass, group, attribute, ref); s != VELMAR_OK) return s;
    const AttributeGroupInfo &g = ref.table[ref.groupRow];
    if (VelmarStatus s = checkInstance(g, instance); s != VELMAR_OK) return s;
    if (instance == 0) instance = 1;
    const AttributeInfo &a = g.attributes[ref.attributeRow];
    // For these groups the key line is left out and the getter is told to print the value without
    // its name.
    const bool plain = plainConfirmation(g);
    if (!plain) printKeyLine(deviceClass, g, instance);
    return a.get != nullptr ? a.get(deviceClass, ref.groupRow, ref.attributeRow, instance, 1, plain ? 1 : 0)
                            : VelmarStatus{VELMAR_OK};
}

VelmarStatus VelmarGetDisplayGroupObjects(const char *deviceClass, const char *group, const char *attribute) {
    AttributeRef ref;
    if (VelmarStatus s = findAttribute(deviceClass, group, attribute, ref); s != VELMAR_OK) return s;
    const AttributeInfo &a = ref.table[ref.groupRow].attributes[ref.attributeRow];
    // The instance is fixed at 1 and mode 0 is used, so the line carries the access marker. An
    // attribute without a getter prints nothing and counts as success.
    return a.get != nullptr ? a.get(deviceClass, ref.groupRow, ref.attributeRow, 1, 0, 0) : VelmarStatus{VELMAR_OK};
}

VelmarStatus VelmarGetDisplayGroupList(const char *deviceClass) {
    forEachNamedGroup(deviceClass, [](const AttributeGroupInfo &g) { VelmarPrint("%s", g.name); });
    return VELMAR_OK;
}

VelmarStatus VelmarGetDisplayAllGroups(const char *deviceClass) {
    // The class is printed as the caller spelled it, not as kClasses has it, because the lookup
    // ignores case.
    forEachNamedGroup(deviceClass, [&](const AttributeGroupInfo &g) { VelmarPrint("%s.%s", deviceClass, g.name); });
    return VELMAR_OK;
}

VelmarStatus VelmarGetDisplayAllDevices(void) {
    for (const ClassRow &c : kClasses) VelmarGetDisplayAllGroups(c.name);
    return VELMAR_OK;
}

// Prints the refusal and then the valid class and group names. It returns the syntax error itself,
// so a caller can return its result directly.
VelmarStatus VelmarGetDisplaySyntaxError(void) {
    VelmarError(kInvalidFqdd);
    VelmarPrint("%s", "");
    VelmarPrint("%s", velmar::kHelpRule);
    VelmarPrint("Valid Options:");
    VelmarGetDisplayAllDevices();
    return VELMAR_ERR_SYNTAX;
}

} // extern "C"
