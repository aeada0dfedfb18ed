// Where the firmware versions of the simulated chassis live, for every service that shows one. Each version
// is one fact, and the firmware update service writes a finished update's new version into that same fact:
//   ZHC unit n              zhcunit <n> fwVersion   (full: major.minor.release.build)
//   server controller       server <loc> bladeFwVer (BIOS: bladeBIOSver, CPLD: bladeCpldVer)
//   IOM infrastructure, KVM fwtarget <id> version   (an IOM infrastructure device needs an update while its
//                           version differs from that of the controller's own image, tftp 127.0.0.1|iominf)
//   I/O module (switch)     iom <n> iomFwVersion    (hardware: iomHwVersion)
//   package component       hxp <index> version
// A target's update runs on the simulated clock and is settled when a service next looks at it, so a reader
// of a version settles what is due first.
#ifndef SIM_FW_VERSIONS_H
#define SIM_FW_VERSIONS_H

#include <string>
#include <string_view>

namespace sim {

// Settles every update of a target or package component whose time is up (cheap when none runs).
void settleFirmwareUpdates();

// Whether an update of a target of the update service ("zhc-active", "server-<loc>", "iominf-<n>", "kvm") is in
// flight: from its start until the end of its timeline on the simulated clock (an ended one is settled).
bool firmwareUpdateRunning(std::string_view target);
// Whether an update of either chassis controller is in flight, or the fact "zhc chassis fwUpdateInProgress" (a
// rehearsal's own, 0 in the profiles) holds one in flight by hand.
bool zhcFirmwareUpdateRunning();

// The controller's own short form of a ZHC firmware version: its major and minor number ("4.20" of
// "4.20.A00.201411141012").
std::string zhcShortVersion(std::string_view full);

// The full firmware version of a ZHC unit (1, 2), after settling what is due.
std::string zhcUnitVersion(std::string_view unit);

} // namespace sim

#endif
