// The option globals of the configuration and security commands are exported from libvelmar.so under their
// names, with the entry counts of their tables (the command kit declares them; a table lost or miscounted
// there would go unnoticed by the commands themselves).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Exported {
    const char *table;
    int count;               // entries of the table, the end entry included
    const char *entries[17]; // the exported entry globals, ended by none
};

constexpr Exported kTables[] = {
    {"certdownload", 3, {"certdownload_f", "certdownload_t", "certdownload_end"}},
    {"certupload", 4, {"certupload_f", "certupload_k", "certupload_t", "certupload_end"}},
    {"certview", 3, {"certview_t", "certview_A", "certview_end"}},
    {"closessn", 4, {"closessn_a", "closessn_i", "closessn_u", "closessn_end"}},
    {"config",
     9,
     {"config_f", "config_g", "config_o", "config_i", "config_p", "config_c", "config_value", "config_m",
      "config_end"}},
    {"fcp", 3, {"fcp_option_p", "fcp_option_action", "fcp_end"}},
    {"getconfig",
     9,
     {"getconfig_f", "getconfig_g", "getconfig_o", "getconfig_i", "getconfig_u", "getconfig_h", "getconfig_v",
      "getconfig_m", "getconfig_end"}},
    {"getssninfo", 3, {"getssninfo_u", "getssninfo_A", "getssninfo_end"}},
    {"getxml",
     16,
     {"getxml_f", "getxml_l", "getxml_u", "getxml_p", "getxml_t", "getxml_m", "getxml_d", "getxml_list",
      "getxml_profiles", "getxml_export", "getxml_s", "getxml_assign", "getxml_clone", "getxml_replace",
      "getxml_includeph", "getxml_end"}},
    {"setnew", 6, {"setnew_c", "setnew_f", "setnew_fqdd", "setnew_value", "setnew_continue", "setnew_end"}},
    {"setxml",
     12,
     {"setxml_f", "setxml_l", "setxml_u", "setxml_p", "setxml_t", "setxml_m", "setxml_s", "setxml_import",
      "setxml_assign", "setxml_delete", "setxml_profiles", "setxml_end"}},
    {"sshpkauth",
     8,
     {"sshpkauth_v", "sshpkauth_d", "sshpkauth_i", "sshpkauth_k", "sshpkauth_p", "sshpkauth_t", "sshpkauth_f",
      "sshpkauth_end"}},
    {"sslcsrgen", 4, {"sslcsrgen_g", "sslcsrgen_f", "sslcsrgen_s", "sslcsrgen_end"}},
    {"tf", 2, {"tf_arg1", "tf_end", "tf_argtable"}},
    {"tldap", 4, {"tldap_userName", "tldap_passWd", "tldap_debugLvl", "tldap_end", "tldap_argtable"}},
};

} // namespace

TEST(OptionExports, EveryOptionGlobalOfTheConfigurationCommandsIsExportedWithItsCount) {
    const std::string path = std::string(VELMAR_BIN_DIR) + "/../lib/libvelmar.so";
    void *lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const Exported &t : kTables) {
        for (const char *const *e = t.entries; *e != nullptr; ++e)
            EXPECT_NE(dlsym(lib, *e), nullptr) << *e << " is not exported";
        const std::string numopt = std::string(t.table) + "_numopt";
        const auto *count = static_cast<const int *>(dlsym(lib, numopt.c_str()));
        ASSERT_NE(count, nullptr) << numopt << " is not exported";
        EXPECT_EQ(*count, t.count) << numopt;
    }
    dlclose(lib);
}
