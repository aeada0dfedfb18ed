// The operations of the simulation that a failure can be injected into (velmar-sim fail OP, sim::setFault): the
// names the services ask sim::fault about, found in their sources when the simulation is built
// (sim/fault_points.cmake), so that the list is never copied by hand.
#ifndef SIM_FAULT_POINTS_H
#define SIM_FAULT_POINTS_H

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One operation, or a family of them: a name that holds <word> (exec:<path>, <cls>.<set>.get) stands for every
// name with some text in the place of each <word>.
struct FaultPoint {
    std::string_view name;
    std::string_view source; // the file of the service that asks for it
};

// Every operation, by name.
std::span<const FaultPoint> faultPoints();
// Whether a failure can be injected into op (a listed name, or one of a listed family).
bool isFaultPoint(std::string_view op);

// While checking is on (the tests), every name that sim::fault is asked about and that is not an operation of the
// list is kept, so that a call the build could not follow is found.
void checkFaultPoints(bool on);
std::vector<std::string> unlistedFaultPoints();
// Set by checkFaultPoints; sim::fault then hands each name to noteFaultPointAsked.
inline bool faultPointChecking = false;
void noteFaultPointAsked(std::string_view op);

} // namespace sim

#endif
