// krbkeytabupload: the Kerberos keytab upload, carried out by sslcertupload with the type 5.
#include "config_common.h"
#include "velmar_handlers.h"

extern "C" {

// Runs the keytab upload by appending "-t" and "5" to a copy of the caller's arguments and passing
// the longer list to VelmarSslcertupload, whose status is returned unchanged; the help function
// only prints text.
VelmarStatus VelmarKrbkeytabupload(int argc, char **argv) {
    constexpr int kSlots = 64;
    // Three slots stay reserved for the two added arguments and the closing null. With argc at 61,
    // the largest count let through, the null lands in copy[63], the last slot.
    if (argc > kSlots - 3) {
        VelmarError("Insufficient resources to perform operation.");
        return VELMAR_ERR_RESOURCES;
    }
    static char kType[] = "-t", kKeytab[] = "5";
    char *copy[kSlots] = {};
    for (int i = 0; i < argc && argv != nullptr; ++i) copy[i] = argv[i];
    copy[argc] = kType;
    copy[argc + 1] = kKeytab;
    copy[argc + 2] = nullptr;
    return VelmarSslcertupload(argc + 2, argv != nullptr ? copy : nullptr);
}

VelmarStatus VelmarKrbkeytabuploadHelp(void) {
    VelmarPrint("%s", "");
    VelmarPrint("krbkeytabupload -- %s", VelmarCommandDescription("krbkeytabupload"));
    VelmarPrint("NOTE: This subcommand is only supported on the %s interface(s).", "remote");
    VelmarPrint("%s", "");
    VelmarPrint("Usage:\n");
    VelmarPrint("velmar krbkeytabupload -f <filename>");
    velmar::printHelpSection("Valid Options:");
    VelmarPrint("-f : source filename on local filesystem to upload from\n");
    velmar::printHelpSection("Usage Examples:");
    VelmarPrint("%s", "");
    VelmarPrint("- Upload a kerberos keytab file from the local filesystem");
    VelmarPrint("  velmar -r 192.168.0.120 -u <username> -p <password> krbkeytabupload -f krbkeytab.tab");
    VelmarPrint("%s", "");
    return VELMAR_OK;
}

} // extern "C"
