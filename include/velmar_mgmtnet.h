/* What the commands that change the management network of a server's controller share (setniccfg and
 * deploy): the test that a server is there to take the settings, the checks of a static address and the
 * server settings lists. */
#ifndef VELMAR_MGMTNET_H
#define VELMAR_MGMTNET_H

#ifdef __cplusplus
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "blade_loc.h"
#include "velmar_status.h"

namespace velmar::mgmtnet {

/* The text of a server location ("3", "3a"). */
std::string locationText(const BladeLoc &loc);

/* 0 when a server is at the location. Otherwise prints why and answers: 0x6201 ("Unable to perform
 * requested operation.") when its slot record or presence cannot be read, 0x5216 for an extension slot
 * (naming the slot that owns it, as the slot record gives it), 0x5202 when no server is there. */
VelmarStatus checkServerThere(const BladeLoc &loc);

/* "Group or object not supported by this server." and 0x620c for a storage-array blade's slot, else 0. */
VelmarStatus refuseStorageArray(const BladeLoc &loc);

/* The three values of a static address (address, subnet mask or prefix length, gateway): each is checked
 * and each invalid one printed; true when all three are valid. */
bool addressesValid(bool ipv6, const char *address, const char *mask, const char *gateway);

/* A server settings list: "bladeNum=<location>" followed by the items, each ",<key>=<value>". */
std::string serverList(std::string_view loc,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> items);

} // namespace velmar::mgmtnet
#endif

#endif
