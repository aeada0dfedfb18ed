// What the address reports (getmacaddress in its views, getqorfaddr) share: their tables, the property lists
// they read, the cells of their rows, the locations of a slot and the fabric rules of the all-address and
// assignment-type views.
#ifndef VELMAR_REPORTS_MACADDR_COMMON_H
#define VELMAR_REPORTS_MACADDR_COMMON_H

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blade_loc.h"
#include "velmar.h"
#include "velmar_reports.h"
#include "velmar_status.h"

extern "C" {

/* A column of a tag-column report: its header and width. */
typedef struct ColumnWidthRow {
    const char *header;
    uint32_t width;
} ColumnWidthRow;

/* A module group of the address report: its label, the class and set that list it, its module bit. */
typedef struct ModuleSourceRow {
    const char *label;
    const char *propClass;
    const char *propSet;
    uint8_t moduleBit;
} ModuleSourceRow;

extern const ModuleSourceRow macaddrTable[];
extern const ColumnWidthRow fieldTable[];
extern const ColumnWidthRow fieldiSCSITable[];
extern const ColumnWidthRow fieldAllMACTable[];
extern const ColumnWidthRow fieldConsoleTableAll[];

/* "Enabled" for a partition status text beginning with '2', "Disabled" for '3', else "Unknown". */
const char *decodePartitonStatus(const char *text);

/* The views of getmacaddress: default, iSCSI and extended; all addresses; assignment type. */
VelmarStatus VelmarShowMacAddressInfo(uint32_t moduleMask, char *moduleName, uint32_t optionMask);
VelmarStatus VelmarShowAllMacAddresses(uint32_t moduleMask);
VelmarStatus VelmarShowConsoleMacAddresses(uint32_t assignmentType, char *moduleName, uint32_t moduleMask);

} // extern "C"

namespace velmar::macaddr {

/* Size of the lists and address records the views read. */
constexpr uint32_t kListSize = 65535;
/* Module bits of macaddrTable and of the module mask. */
constexpr uint8_t kChassisBit = 1, kServerBit = 2, kSwitchBit = 4;
constexpr const char *kNotInstalled = "Not Installed";
constexpr const char *kNotApplicable = "N/A";
constexpr const char *kPresent = "Present";
constexpr const char *kNotPresent = "Not Present";
/* Characters of the controller's and the I/O modules' MAC addresses that the views show at the most. */
constexpr size_t kMacShown = 63;

/* A property list read once and looked up by key (the reports' own). */
using PropList = reports::PropList;

/* Reads a property set, a server's set or a location's address record into a list of size bytes; a failed
 * read leaves an empty list, except that the record of a location without a server (0x5202) keeps its slot's
 * settings. Each returns the platform's status. */
VelmarStatus readSet(const char *cls, const char *set, PropList &out, uint32_t size = kListSize);
VelmarStatus readServerSet(const BladeLoc &loc, const char *cls, const char *set, PropList &out,
                           uint32_t size = kListSize);
VelmarStatus readRecord(const BladeLoc &loc, PropList &out, uint32_t size = kListSize);
/* The controller's MAC address (configuration key RO_chassis_mac_addr1), cut to what the views show. */
VelmarStatus readChassisMac(std::string &mac);

/* A row of cells, each padded with spaces to its width (longer values are not cut). */
class Row {
public:
    Row &cell(std::string_view value, size_t width);
    Row &raw(std::string_view text) {
        text_ += text;
        return *this;
    }
    const std::string &text() const { return text_; }
    void print() const;

private:
    std::string text_;
};
/* The header of a column table, each header padded to its width. */
void printHeader(const ColumnWidthRow *columns);
/* Runs a view; a failed allocation prints "Unable to allocate memory needed to perform operation." and gives
 * 0x6207, so that no exception leaves it. */
template <typename View>
VelmarStatus guarded(View view) {
    try {
        return view();
    } catch (const std::bad_alloc &) {
        VelmarError(VELMAR_MSG_NO_MEMORY);
        return VELMAR_ERR_NO_MEMORY;
    }
}

/* Location text ("3", "3a") and the name of its row ("Server-3a"). */
std::string locText(const BladeLoc &loc);
inline std::string serverName(const BladeLoc &loc) { return "Server-" + locText(loc); }
/* Slot status 3 or 5: an extension slot of a multi-slot server. */
bool isExtensionStatus(uint32_t status);
/* The locations of a slot: sub-slots 1 to the slot's sub-slot count, or the slot alone. */
std::vector<BladeLoc> slotLocations(uint32_t slot, const BladeSlotInfo &info);
/* The locations of a slot that a module name selects: a sub-slot of the slot named with its letter, all the
 * slot's locations when the text after the name's first '-' is the slot number, else none. With
 * subSlotsOnly, a letter selects nothing in a slot without sub-slots. */
std::vector<BladeLoc> namedLocations(uint32_t slot, const BladeSlotInfo &info, const char *name, bool subSlotsOnly);
/* "Extension(<master>)" from BladeGetMasterSlot, with an empty number when that call fails. */
std::string extensionText(uint32_t slot);

/* The secure-mode query of I/O module n (its status is stored in status) with the system-log line of a module in
 * secure mode; true when it is in secure mode. */
bool switchSecure(uint32_t n, VelmarStatus &status);
/* "Present" for iomPresent<n> 1, "Extension(<v>)" for 3 with an iomMasterSlot<n> v other than "0", else
 * "Not Present". */
std::string switchPresence(const PropList &io, const std::string &n);
/* What a switch row shows as its address: "Not Installed" when absent, "N/A" in secure mode, else its MAC. */
std::string switchAddress(const PropList &io, const std::string &n, bool present, bool secure);

/* What every view of getmacaddress does: it walks macaddrTable, reads the lists of its sections and keeps the
 * status of the last platform call it made. */
class AddressView {
public:
    virtual ~AddressView() = default;
    /* Prints the header, then the section of each row of macaddrTable that wanted() accepts. */
    VelmarStatus run(const ColumnWidthRow *columns, uint32_t moduleMask);

protected:
    virtual bool wanted(uint8_t moduleBit, uint32_t moduleMask) const { return (moduleBit & moduleMask) != 0; }
    virtual void chassis(const std::string &mac) = 0;
    virtual void servers() = 0;
    virtual void switches(const PropList &io) = 0;
    /* SERVER BladeIPInfo into ipInfo_ and BladeInfo into bladeInfo; false (the section ends) when one fails. */
    bool readServerLists(PropList &bladeInfo);
    /* Walks the server slots: every slot, or only the one the module name names, followed by the slot a double
     * server also holds (one stride higher) when bladeWidth<location> of the last location in widths is "2".
     * A slot record that cannot be read prints the plain failure line and ends the walk. visit returns false
     * to skip the rest of a slot's locations. */
    void walkSlots(const char *name, bool subSlotsOnly, const PropList &widths,
                   const std::function<bool(const BladeLoc &, const BladeSlotInfo &)> &visit);
    /* The server controller's address: its chassis-assigned MAC when that is in effect, else its own. */
    std::string controllerMac(const BladeLoc &loc, const PropList &record, bool *chassisAssigned = nullptr) const;

    VelmarStatus status_ = VELMAR_ERR_FAILED;
    PropList ipInfo_;
};

/* The fabrics of a server row: 1 on the shared-storage and sled chassis, else numServerFabrics. */
uint32_t fabricCount();
/* A type code text decoded with decodeMtFtNumStrs and the fabric type text of its fabric (or none). */
std::string decodeType(std::string_view code, const char *fabricTypeText);

/* One server fabric as the all-address and assignment-type views see it. */
struct Fabric {
    uint32_t number = 0;
    char letter = 'A';
    uint32_t p1 = 1, p2 = 2;   /* its ports */
    std::string ftText;        /* the fabric's type code in the server's fabric records */
    bool present = false;      /* fabricPresent<f> */
    long t1 = 0;               /* type code of function 1 of port p1 */
    std::string typeText;      /* the type of function 1 (or of the card) decoded */
    bool selected = false;     /* fabricSelected<f> */
    bool inEffect = false;     /* selected, and the server qualifies */
    long pc = 0;               /* functions per port */
    bool reserved() const;     /* a reserved fabric */
    bool notInstalled() const; /* no functions, type None or no card */
    /* The type cell of a reserved fabric: "PCIe Expansion" for fabric B of a slot in the lower half. */
    std::string reservedType(uint32_t slot) const;
};
/* Fabric f of a server row; ftCodes are the fabric type codes of its slot (fabricTypeCodes). */
Fabric readFabric(uint32_t f, const PropList &record, bool qualifies, const std::vector<std::string> &ftCodes);

} // namespace velmar::macaddr

#endif
