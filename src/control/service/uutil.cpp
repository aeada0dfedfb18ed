// uutil: runs the controller's utility tool with the service engineer's own arguments.
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {

VelmarStatus VelmarUutil(int argc, char **argv) {
    return velmar::service::runEngineerTool(argc, argv, "/usr/bin/uutil", velmar::service::CodeWords::DropEveryDashP);
}

} // extern "C"
