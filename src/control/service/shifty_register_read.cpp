// shifty_register_read: runs the controller's shift-register read tool; no text of the caller reaches it.
#include <string_view>

#include "velmar.h"
#include "velmar_handlers.h"
#include "velmar_service.h"

extern "C" {

VelmarStatus VelmarShiftyrgtrRead(int argc, char **argv) {
    if (argv == nullptr || argc != 3) return velmar::service::syntaxError();
    if (VelmarStatus s = velmar::service::requireFullPrivilege(); s != VELMAR_OK) return s;
    if (std::string_view(argv[1]) != "-p" || !velmar::service::codeMatches(argv[2]))
        return velmar::service::syntaxError();
    char tool[] = "shifty_register_read";
    char *args[] = {tool, nullptr};
    return velmar::service::runTool("/usr/bin/shifty_register_read", args);
}

} // extern "C"
