// fru_test: runs the controller's FRU test tool with the service engineer's own arguments.
#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {

VelmarStatus VelmarFruTest(int argc, char **argv) {
    return velmar::service::runEngineerTool(argc, argv, "/usr/bin/fru_test",
                                            velmar::service::CodeWords::DropDashPBeforeCode);
}

} // extern "C"
