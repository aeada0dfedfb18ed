// eventfilters and ConfigureAlertSet: the FQDD grammar, listing, setting, the INI export and its import.
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>

#include "fixture.h"
#include "inifile.h"
#include "store.h"
#include "velmar_alerts.h"

using vtest::Chassis;

namespace {

constexpr const char *kSyntax = "ERROR: The syntax of the command specified is not correct.\n";
constexpr const char *kBadFqdd = "ERROR: SWC0244 : Invalid Fully Qualified Device Descriptor (FQDD).\n";

// The blade enclosure (no internal shared storage) and the shared-storage chassis.
class EventFilters : public Chassis {
protected:
    // Maps each event id to its notification value as stored, leaving out filters without such a
    // field. Comparing two of these maps shows whether any filter changed between them.
    std::map<std::string, std::string> notifications() {
        std::map<std::string, std::string> out;
        for (const auto &[id, fields] : sim::factsOfKind("eventFilter"))
            for (const auto &[f, v] : fields)
                if (f == "notify") out[id] = v;
        return out;
    }
    // A filter that does not exist yields "?", which matches no real value, so a mistyped event id
    // fails the check.
    std::string notify(const char *eventId) { return sim::factOr("eventFilter", eventId, "notify", "?"); }
    // The requests the event filter service received to set actions.
    std::vector<nlohmann::json> setRequests() {
        // Returns the requests in the order of the journal, which keeps growing during a test.
        // Callers therefore note the size before a command and look at the last entry after it.
        std::vector<nlohmann::json> out;
        for (const auto &e : sim::journalEntries("event"))
            if (e.text == "event filter actions") out.push_back(nlohmann::json::parse(e.detail));
        return out;
    }
    // Counts the headings of a listing. The newline in the search text ties it to the start of a
    // line, and the first block is found too because a listing opens with an empty line.
    size_t blocks(const std::string &out) {
        size_t n = 0;
        for (size_t at = out.find("\nzhc.alert."); at != std::string::npos; at = out.find("\nzhc.alert.", at + 1)) ++n;
        return n;
    }
};

class EventFiltersStorage : public EventFilters {
protected:
    // Replaces the base set-up entirely, so the shared-storage chassis is the one store that gets
    // opened.
    void SetUp() override { open("storage"); }
};

// Sections of an INI text applied one after another as the configuration import does.
std::vector<VelmarStatus> importSections(const std::string &dir, const std::string &text, std::string *printed) {
    const std::string path = dir + "/alerts.ini";
    {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    IniFile *ini = nullptr;
    EXPECT_EQ(inifileOpen(path.c_str(), &ini), 0);
    std::vector<VelmarStatus> out;
    vtest::StdoutCapture cap;
    cap.start();
    // Section numbers start at 0, and the null pointer past the last one ends the loop. The call
    // gets the first key together with its section, and one call handles all the keys of the
    // section.
    for (int n = 0; IniSection *s = inifileGetSection(ini, n); ++n)
        out.push_back(ConfigureAlertSet(inifileGetKey(s, 0), 0, s, inifileGetSectionName(s)));
    *printed = cap.stop();
    inifileClose(ini);
    return out;
}

} // namespace

TEST_F(EventFilters, CommandWordsAndHelpForms) {
    struct Case {
        std::vector<std::string> words;
        std::string prefix; // expected start of the output
    };
    // Help needs exactly one known subcommand after it: none, an extra word or the unknown "list"
    // are syntax errors. Get needs a value for -c, and set needs both -c and -n. Command words
    // ignore case, and "?" works like "help".
    const std::vector<Case> cases = {
        {{"eventfilters"}, kSyntax},
        {{"eventfilters", "bogus"}, kSyntax},
        {{"eventfilters", "help"}, kSyntax},
        {{"eventfilters", "help", "get", "x"}, kSyntax},
        {{"eventfilters", "help", "list"}, kSyntax},
        {{"eventfilters", "get"}, kSyntax},
        {{"eventfilters", "get", "-c"}, kSyntax},
        {{"eventfilters", "set", "-c", "zhc.alert.all"}, kSyntax},
        {{"eventfilters", "set", "-n", "none"}, kSyntax},
        {{"eventfilters", "HELP", "Get"}, "velmar eventfilters get -- Displays the list of eventfilter settings\n\n"},
        {{"eventfilters", "?", "set"}, "velmar eventfilters set -- Configures the actions and notifications\n"},
    };
    for (const Case &c : cases) {
        auto r = run(c.words);
        // A refused line is a failure; the help forms succeed.
        EXPECT_EQ(r.status, c.prefix == kSyntax ? VELMAR_ERR_SYNTAX : VELMAR_OK) << c.words.back();
        EXPECT_EQ(r.out.substr(0, c.prefix.size()), c.prefix) << c.words.back() << ": " << r.out;
    }
    EXPECT_EQ(run({"help", "eventfilters"}).out,
              "\n"
              "Eventfilters . Eventfilter management command\n"
              "\n"
              "Eventfilters has multiple subcommands, view the help as shown below.\n"
              "\n"
              "Usage:\n"
              "\n"
              "velmar eventfilters help get\n"
              "velmar eventfilters help set\n");
}

TEST_F(EventFilters, HelpListsStorageOnlyWhereTheChassisHasIt) {
    auto get = run({"eventfilters", "help", "get"});
    // Without shared storage the list closes up, so Updates is number 3 here; the storage chassis
    // shows it as number 4.
    EXPECT_NE(get.out.find("Valid Category Values:\n1. All\n2. System\n3. Updates\n4. Audit\n5. Config\n"),
              std::string::npos)
        << get.out;
    EXPECT_NE(get.out.find("Where, category is mandatory, subcategory and severity are optional.\nA severity cannot "
                           "precede a subcategory.\n\n"),
              std::string::npos);
    // The set help must not mention storage anywhere, including its examples.
    auto set = run({"eventfilters", "help", "set"});
    EXPECT_EQ(set.out.find("storage"), std::string::npos);
    EXPECT_NE(set.out.find("Category is mandatory, subcategory and severity are optional.\nA Severity cannot precede a "
                           "subcategory.\n"),
              std::string::npos);
}

TEST_F(EventFiltersStorage, HelpListsStorageWithSharedStorage) {
    EXPECT_NE(run({"eventfilters", "help", "get"}).out.find("2. System\n3. Storage\n4. Updates\n"), std::string::npos);
    EXPECT_NE(run({"eventfilters", "help", "set"}).out.find("zhc.alert.storage.critical -n email,snmp"),
              std::string::npos);
}

TEST_F(EventFilters, FqddGrammar) {
    struct Case {
        const char *fqdd;
        // An empty text switches the check to the block count, so a case that expects no output at
        // all cannot be written in this table.
        std::string out; // whole output, or "" to test the number of blocks
        VelmarStatus status;
        size_t blocks;
    };
    // The parts are category, sub-category and severity, in that order. With two parts the second
    // may be either, so the error names both; with three, severity is checked first, and audit.x.y
    // fails on y although x is unknown too. "all" takes no further part. "null" skips the
    // sub-category: system.null.critical finds all five critical system filters.
    const std::vector<Case> cases = {
        {"zhc.alert.all.critical", kBadFqdd, 1, 0},
        {"zhc.alert.audit.critical.x", kBadFqdd, 1, 0},
        {"zhc.alert.", kBadFqdd, 1, 0},
        {"zhc.alert", kBadFqdd, 1, 0},
        {"zhc.alert.system.psu.critical.x", kBadFqdd, 1, 0},
        {"zhc.warn.system", kBadFqdd, 1, 0},
        {"kyvra.alert.system", kBadFqdd, 1, 0},
        {"zhc.alert.audit.x.y", "ERROR: Invalid severity value.\n", 6, 0},
        {"zhc.alert.storage", "ERROR: Invalid category value.\n", 4, 0},
        {"zhc.alert.fans", "ERROR: Invalid category value.\n", 4, 0},
        {"zhc.alert.audit.us1", "ERROR: Invalid severity/subcategory\n", 11, 0},
        {"zhc.alert.audit.us1.info", "ERROR: Invalid subcategory\n", 11, 0},
        {"zhc.alert.audit.xyz", "ERROR: Invalid severity/subcategory\n", 11, 0},
        {"zhc.alert.system..critical", "ERROR: Invalid subcategory\n", 11, 0},
        {"zhc.alert.system.psu9", "ERROR: Invalid severity/subcategory\n", 11, 0},
        {"zhc.alert.audit", "", 0, 3},
        {"ZHC.Alert.Audit.Warning", "", 0, 2},
        {"zhc.alert.audit.usr", "", 0, 2},
        {"zhc.alert.audit.usr.info", "", 0, 1},
        {"zhc.alert.system.null.critical", "", 0, 5},
        {"zhc.alert.worknotes", "", 0, 1},
        {"zhc.alert.updates.fan", "No configuration found for the entered parameters.\n", 8, 0},
    };
    for (const Case &c : cases) {
        auto r = run({"eventfilters", "get", "-c", c.fqdd});
        // The statuses tell the stages apart: 1 for the shape, 4 for the category, 6 for the
        // severity, 11 for the sub-category, and 8 when all words are valid but no filter matches.
        EXPECT_EQ(r.status, c.status) << c.fqdd;
        if (!c.out.empty()) EXPECT_EQ(r.out, c.out) << c.fqdd;
        else EXPECT_EQ(blocks(r.out), c.blocks) << c.fqdd << ": " << r.out;
    }
}

TEST_F(EventFilters, ASubcategoryIsCutToNineLettersBeforeTheRegistryCheck) {
    // Registers a code of exactly nine letters that no filter uses, so that passing the registry
    // check and finding a filter can be told apart.
    sim::setFact("msgSubCategory", "POWERSUPP", "name", "Power Supply Unit");
    // The 11 letters are cut to POWERSUPP, which is registered, so the lookup runs and ends with
    // status 8, no configuration. Checked uncut, the word would be refused as an unknown
    // sub-category.
    auto cut = run({"eventfilters", "get", "-c", "zhc.alert.system.powersupply"});
    EXPECT_EQ(cut.status, 8u);
    EXPECT_EQ(cut.out, "No configuration found for the entered parameters.\n");
    EXPECT_EQ(run({"eventfilters", "get", "-c", "zhc.alert.system.powersupp"}).status, 8u);
    // Eight letters are not completed to the registered nine: the cut shortens long words but does
    // not make prefixes match.
    EXPECT_EQ(run({"eventfilters", "get", "-c", "zhc.alert.system.powersup"}).out,
              "ERROR: Invalid severity/subcategory\n");
}

TEST_F(EventFilters, ListingBlockAndItsNumberingWithoutStorage) {
    // The number in the heading is the position in this listing, not the event id, so a query with
    // one result starts at 1.
    auto one = run({"eventfilters", "get", "-c", "zhc.alert.system.psu.critical"});
    EXPECT_EQ(one.status, VELMAR_OK);
    EXPECT_EQ(one.out, "\n"
                       "zhc.alert.1\n"
                       "\n"
                       "Event ID                     = 2101\n"
                       "category                     = system\n"
                       "severity                     = critical\n"
                       "Sub-Cat Desc                 = Power Supply\n"
                       "Sub-Category                 = PSU\n"
                       "Notifications                = snmp, email\n"
                       "Permitted Notifications      = snmp, email, syslog\n");
    // PSU2 is one of the PSU filters; the registry has no description for the code itself. The lcd bit alone
    // shows as none.
    auto psu = run({"eventfilters", "get", "-c", "zhc.alert.system.psu.info"});
    EXPECT_NE(psu.out.find("Sub-Category                 = PSU2\n"), std::string::npos);
    // The description line is left out entirely when the registry has none, and no empty value is
    // printed.
    EXPECT_EQ(psu.out.find("Sub-Cat Desc"), std::string::npos);
    auto lcd = run({"eventfilters", "get", "-c", "zhc.alert.system.srv.info"});
    EXPECT_NE(lcd.out.find("Notifications                = none\n"), std::string::npos) << lcd.out;

    auto all = run({"eventfilters", "get", "-c", "zhc.alert.all"});
    EXPECT_EQ(all.status, VELMAR_OK);
    EXPECT_EQ(all.out.find("storage"), std::string::npos);
    // Counted from the store and not written as constants, so the test still holds when filters
    // are added to the seed data.
    size_t storage = 0, total = 0;
    for (const auto &[id, fields] : sim::factsOfKind("eventFilter")) {
        ++total;
        for (const auto &[f, v] : fields)
            if (f == "category" && v == "2") ++storage;
    }
    // Makes sure there are storage filters to hide; without any, the checks below would pass even
    // if nothing was left out.
    ASSERT_GT(storage, 0u);
    EXPECT_EQ(blocks(all.out), total - storage);
    // The last number must equal the count of shown filters, so hidden ones leave no gaps. The
    // newline after the number keeps 2 from matching 21, and the next check shows that numbering
    // stops there.
    EXPECT_NE(all.out.find("\nzhc.alert." + std::to_string(total - storage) + "\n"), std::string::npos);
    EXPECT_EQ(all.out.find("\nzhc.alert." + std::to_string(total - storage + 1) + "\n"), std::string::npos);
}

TEST_F(EventFiltersStorage, StorageIsAValidCategoryWithSharedStorage) {
    auto r = run({"eventfilters", "get", "-c", "zhc.alert.storage.critical"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Category and severity together select two filters here, and the same category word is
    // refused on a chassis without shared storage.
    EXPECT_EQ(blocks(r.out), 2u);
    EXPECT_NE(r.out.find("category                     = storage\n"), std::string::npos);
}

TEST_F(EventFilters, ServiceErrorsOfTheListing) {
    struct Case {
        uint32_t code;
        const char *fqdd;
        std::string out;
    };
    // The text for 0x2C14 depends on the question: with one word after the category it may have
    // been either kind, with a recognised severity it must be the sub-category. The last row
    // covers a code without a text of its own. The status is 14 in all cases.
    const std::vector<Case> cases = {
        {0x2C11, "zhc.alert.system", "ERROR: Invalid category\n"},
        {0x2C14, "zhc.alert.system", "ERROR: Invalid severity/subcategory\n"},
        {0x2C14, "zhc.alert.system.critical", "ERROR: Invalid subcategory\n"},
        {0xFFFFFFFFu, "zhc.alert.all", "ERROR: Cannot complete the requested event filter action\n"},
        {0x2825, "zhc.alert.all", "ERROR: Send to lcd is not permitted\n"},
        {0x1234, "zhc.alert.all", "ERROR: Unknown error\n"},
    };
    for (const Case &c : cases) {
        // The fault is set anew for each case and lasts for one call, so no error carries over
        // into the next row.
        sim::setFault("XJEVTFltrGetCfgObjs", c.code, 1);
        auto r = run({"eventfilters", "get", "-c", c.fqdd});
        EXPECT_EQ(r.status, 14u) << c.code;
        EXPECT_EQ(r.out, c.out) << c.code;
    }
}

TEST_F(EventFilters, NotificationLists) {
    struct Case {
        const char *n;
        VelmarStatus status;
        std::string out;
        // Signed and 64 bits wide, so that -1 can mark a refused list while 0xFF000000 stays a
        // positive value.
        int64_t mask; // requested of the service, -1 when nothing is sent
    };
    // The mask joins one bit for each name: snmp 0x8 and email 0x10 give 0x18, and syslog is
    // 0x100. "all" is sent as a special value, not as the sum of the names. An empty entry, as in
    // "snmp," or "snmp,,email", is refused like an unknown name.
    const std::vector<Case> cases = {
        {"snmp,email", 0, "Set success\n", 0x18},
        {"SYSLOG", 0, "Set success\n", 0x100},
        {"all", 0, "Set success\n", 0xFF000000},
        {"none", 0, "Set success\n", 0},
        {"snmp,none", 13, "ERROR: Notification all/none should come alone.\n", -1},
        {"all,email", 13, "ERROR: Notification all/none should come alone.\n", -1},
        {"snmp,", 12, "ERROR: Invalid notification value.\n", -1},
        {"snmp,,email", 12, "ERROR: Invalid notification value.\n", -1},
        {"fax", 12, "ERROR: Invalid notification value.\n", -1},
    };
    for (const Case &c : cases) {
        const size_t before = setRequests().size();
        auto r = run({"eventfilters", "set", "-c", "zhc.alert.system.tmp.critical", "-n", c.n});
        EXPECT_EQ(r.status, c.status) << c.n;
        EXPECT_EQ(r.out, c.out) << c.n;
        const auto req = setRequests();
        if (c.mask < 0) {
            // A bad list must be caught before the service is asked, so the journal has not grown.
            EXPECT_EQ(req.size(), before) << c.n;
            continue;
        }
        // Asserted because the checks below read the last request, which would belong to an
        // earlier case if this one had sent nothing.
        ASSERT_EQ(req.size(), before + 1) << c.n;
        EXPECT_EQ(req.back()["mask"], c.mask) << c.n;
        EXPECT_EQ(req.back()["category"], 1);
        EXPECT_EQ(req.back()["severity"], 1);
        // The sub-category reaches the service in capitals although it was typed in small letters.
        EXPECT_EQ(req.back()["subcategory"], "TMP");
    }
    // all gives the filter every notification it permits.
    run({"eventfilters", "set", "-c", "zhc.alert.system.tmp.critical", "-n", "all"});
    // The service does not store the value 0xFF000000 it was sent, but replaces it with the bits
    // this filter permits.
    EXPECT_EQ(notify("2121"), "0x11e");
    run({"eventfilters", "set", "-c", "zhc.alert.system.tmp.critical", "-n", "email,snmp"});
    // The new list replaces the old value and is not added to it, so the other bits of 0x11e are
    // gone. The listing then names snmp first although email was typed first: the order of
    // printing is fixed.
    EXPECT_EQ(notify("2121"), "0x18");
    EXPECT_NE(run({"eventfilters", "get", "-c", "zhc.alert.system.tmp.critical"})
                  .out.find("Notifications         "
                            "       = snmp, email\n"),
              std::string::npos);
}

TEST_F(EventFilters, SetRefusalsChangeNothing) {
    const auto before = notifications();
    struct Case {
        std::vector<std::string> words;
        VelmarStatus status;
        std::string out;
    };
    // The first five rows fail on the FQDD, in the same stages as get. Set always answers "Invalid
    // subcategory" for ps2, where get would name severity as well. For a valid FQDD without a
    // match, set reports 14 from the service where get gives 8.
    const std::vector<Case> cases = {
        {{"-c", "zhc.alert.all.info", "-n", "none"}, 1, kBadFqdd},
        {{"-c", "zhc.alert.storage", "-n", "none"}, 4, "ERROR: Invalid category value.\n"},
        {{"-c", "zhc.alert.system.psu.high", "-n", "none"}, 6, "ERROR: Invalid severity value.\n"},
        {{"-c", "zhc.alert.system.ps2", "-n", "none"}, 11, "ERROR: Invalid subcategory\n"},
        {{"-c", "zhc.alert.system.xyz.critical", "-n", "none"}, 11, "ERROR: Invalid subcategory\n"},
        // The filter permits no SNMP trap: the service refuses every matching filter.
        {{"-c", "zhc.alert.worknotes", "-n", "snmp"}, 14, "ERROR: All alert settings have failed\n"},
        // FAN is a known sub-category, but no filter of the updates category has it.
        {{"-c", "zhc.alert.updates.fan", "-n", "email"}, 14, "ERROR: Invalid filter setting\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {"eventfilters", "set"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        auto r = run(words);
        EXPECT_EQ(r.status, c.status) << c.words[1];
        EXPECT_EQ(r.out, c.out) << c.words[1];
    }
    // Comes after the loop because the operator stays logged in for the rest of the test, and the
    // cases above need a user who may change filters.
    loginAs("operator");
    auto priv = run({"eventfilters", "set", "-c", "zhc.alert.all", "-n", "none"});
    EXPECT_EQ(priv.status, VELMAR_ERR_PRIVILEGE);
    EXPECT_EQ(priv.out, "ERROR: Insufficient user privileges to perform operation.\n");
    // One comparison at the end covers all the refusals above, including the one for the operator.
    EXPECT_EQ(notifications(), before);
    // Reading needs no right.
    EXPECT_EQ(run({"eventfilters", "get", "-c", "zhc.alert.worknotes"}).status, VELMAR_OK);
}

TEST_F(EventFilters, SomeFiltersRefusingIsReportedAndTheOthersAreSet) {
    // Every filter but the work notes one permits SNMP traps: that one keeps its setting, the others change.
    auto r = run({"eventfilters", "set", "-c", "zhc.alert.all", "-n", "snmp"});
    // A partial success still returns the failure status, so a caller cannot conclude from it that
    // nothing was changed.
    EXPECT_EQ(r.status, 14u);
    EXPECT_EQ(r.out, "ERROR: Few alert settings have failed\n");
    EXPECT_EQ(notify("2601"), "0x0");
    // This filter had snmp and email, 0x18, before. The value 0x8 shows that the new list replaced
    // both.
    EXPECT_EQ(notify("2101"), "0x8");
}

TEST_F(EventFilters, ExportOnlyOnTheRemoteInterface) {
    auto local = run({"eventfilters", "get", "-c", "zhc.alert.all", "-f"});
    // The refusal on a local interface counts as success, so a script has to look at the text to
    // notice that nothing was exported.
    EXPECT_EQ(local.status, VELMAR_OK);
    EXPECT_EQ(local.out, "Requested operation not supported for the platform\n");
    sim::setFault("XJEVTFltrGetCfgObjs", 0x110, 1);
    // With -f the value of -c is required but not examined, so "x" gets past the grammar and the
    // service is reached. Its failure is reported by the status alone, without any text.
    auto failed = run({"eventfilters", "get", "-c", "x", "-f"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(failed.status, VELMAR_ERR_FAILED);
    EXPECT_EQ(failed.out, "");
}

TEST_F(EventFilters, ExportWritesOneSectionPerFilter) {
    auto r = run({"eventfilters", "get", "-c", "ignored", "-f"}, VELMAR_IF_REMOTE);
    EXPECT_EQ(r.status, VELMAR_OK);
    // The first sections, in event-id order of the system category.
    const std::string first =
        "[zhc.alert.1]\ncategory=system\nseverity=critical\nsubcategory=PSU\naction=snmp,email\n\n"
        "[zhc.alert.2]\ncategory=system\nseverity=warning\nsubcategory=PSU\naction=snmp\n\n"
        "[zhc.alert.3]\ncategory=system\nseverity=info\nsubcategory=PSU\naction=none\n\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first);
    EXPECT_NE(r.out.find("subcategory=TMP\naction=snmp,email,syslog\n\n"), std::string::npos);
    // The one HTTP filter is left out of the export, although the listing of all filters includes
    // it.
    EXPECT_EQ(r.out.find("HTTP"), std::string::npos);
    EXPECT_EQ(r.out.find("storage"), std::string::npos);
    EXPECT_NE(r.out.find("category=worknotes\nseverity=info\nsubcategory=WRK\naction=none\n\n"), std::string::npos);
    // Sections are numbered without gaps over all categories.
    std::regex header(R"(\[zhc\.alert\.(\d+)\])");
    int expected = 0;
    // The counter is raised before the comparison, so the nth heading must carry the number n.
    // After the loop it holds the number of sections.
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), header); it != std::sregex_iterator(); ++it)
        EXPECT_EQ(std::stoi((*it)[1]), ++expected);
    EXPECT_EQ(expected, 21); // the 27 filters but the HTTP one and the 5 storage ones
}

TEST_F(EventFiltersStorage, ExportedSectionsImportBackToTheSameFilters) {
    // The sections carry the shown notifications (snmp, email, syslog); an lcd-only filter exports as none.
    auto shownBits = [&] {
        std::map<std::string, unsigned long> out;
        for (const auto &[id, v] : notifications()) out[id] = std::stoul(v, nullptr, 16) & 0x118u;
        return out;
    };
    const auto original = shownBits();
    auto exported = run({"eventfilters", "get", "-c", "x", "-f"}, VELMAR_IF_REMOTE);
    ASSERT_EQ(exported.status, VELMAR_OK);
    ASSERT_NE(exported.out.find("category=storage"), std::string::npos);
    // Wipes all the settings first, so that the values compared at the end can have come only from
    // the import.
    ASSERT_EQ(run({"eventfilters", "set", "-c", "zhc.alert.all", "-n", "none"}).status, VELMAR_OK);
    // Confirms that the wipe had an effect; otherwise an import that did nothing would pass.
    ASSERT_NE(shownBits(), original);
    std::string printed;
    for (VelmarStatus s : importSections(dir_, exported.out, &printed)) EXPECT_EQ(s, VELMAR_OK);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(shownBits(), original);
    // What the sections do not carry is not restored: this filter was set to none and stays at 0x0
    // after the import.
    EXPECT_EQ(notify("2143"), "0x0");
    // Importing the same sections again changes nothing.
    const auto once = notifications();
    importSections(dir_, exported.out, &printed);
    // Compares the full stored values, not just the shown bits.
    EXPECT_EQ(notifications(), once);
}

TEST_F(EventFilters, ImportOfOneSection) {
    struct Case {
        std::string section;
        VelmarStatus status;
        std::string printed;
        // A request can be sent and still fail, so this is independent of the status: the last two
        // cases expect a mask and an error.
        int64_t mask; // mask applied, -1 when nothing was sent
    };
    // Unknown keys and unreadable values are reported as a corrupt file and name the offending
    // line. A readable recurrence, such as 5, passes that check, but the group is then refused
    // before anything is sent. In section 7 the fifth key repeats the sub-category, so the unknown
    // sixth key goes unnoticed.
    const std::vector<Case> cases = {
        {"[zhc.alert.1]\ncategory=audit\nseverity=warning\nsubcategory=USR\naction=snmp,email\n", 0, "", 0x18},
        {"[zhc.alert.1]\nCATEGORY=Audit\nSeverity=WARNING\nsubcategory=USR\naction=snmp,syslog\n", 0, "", 0x108},
        {"[zhc.alert.2]\ncategory=bogus\nseverity=warning\n", VELMAR_ERR_FAILED,
         "ERROR: File Corrupt for Group zhc.alert.2\nERROR: Object category=bogus\n", -1},
        {"[zhc.alert.3]\ncategory=audit\naction=ipmi\n", VELMAR_ERR_FAILED,
         "ERROR: File Corrupt for Group zhc.alert.3\nERROR: Object action=ipmi\n", -1},
        {"[zhc.alert.4]\ncategory=audit\ncolour=red\n", VELMAR_ERR_FAILED,
         "ERROR: File Corrupt for Group zhc.alert.4\nERROR: Object colour=red\n", -1},
        {"[zhc.alert.5]\ncategory=audit\nrecurrence=1x\n", VELMAR_ERR_FAILED,
         "ERROR: File Corrupt for Group zhc.alert.5\nERROR: Object recurrence=1x\n", -1},
        {"[zhc.alert.6]\ncategory=audit\nseverity=warning\nrecurrence=5\naction=snmp\n", VELMAR_ERR_FAILED,
         "ERROR: Could not configure Group zhc.alert.6\n", -1},
        // Keys after the fifth are not read.
        {"[zhc.alert.7]\ncategory=audit\nseverity=info\nsubcategory=USR\naction=email\nsubcategory=USR\nbogus=1\n", 0,
         "", 0x10},
        // Without keys: category 0, severity 0, no sub-category, mask 0, which the service refuses.
        {"[zhc.alert.8]\n", VELMAR_ERR_FAILED, "ERROR: Failed to configure for Group zhc.alert.8\n", 0},
        {"[zhc.alert.9]\ncategory=audit\nseverity=info\nsubcategory=FAN\naction=none\n", VELMAR_ERR_FAILED,
         "ERROR: Failed to configure for Group zhc.alert.9\n", 0},
    };
    for (const Case &c : cases) {
        const size_t before = setRequests().size();
        std::string printed;
        const auto status = importSections(dir_, c.section, &printed);
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0], c.status) << c.section;
        EXPECT_EQ(printed, c.printed) << c.section;
        const auto req = setRequests();
        if (c.mask < 0) {
            EXPECT_EQ(req.size(), before) << c.section;
            continue;
        }
        // Exactly one request for each section, also when the service refuses it.
        ASSERT_EQ(req.size(), before + 1) << c.section;
        EXPECT_EQ(req.back()["mask"], c.mask) << c.section;
    }
    const auto req = setRequests();
    // The oldest request belongs to the first section and shows how the words translate: audit is
    // 4, warning is 2, and snmp with email is 0x18.
    EXPECT_EQ(req[0], (nlohmann::json{{"category", 4}, {"severity", 2}, {"subcategory", "USR"}, {"mask", 0x18}}));
    // The second section set this filter to snmp and syslog, replacing the 0x18 of the first. The
    // refused sections that follow name the audit category too and must leave the value alone.
    EXPECT_EQ(notify("2402"), "0x108");
    EXPECT_EQ(notify("2401"), "0x10");
    const nlohmann::json empty{{"category", 0}, {"severity", 0}, {"subcategory", ""}, {"mask", 0}};
    // The last two sections both send a request, so the one without keys is the second from the
    // end.
    EXPECT_EQ(req[req.size() - 2], empty);
}

TEST_F(EventFilters, TheReaderRemembersTheLastSeverity) {
    std::string printed;
    importSections(dir_, "[zhc.alert.1]\ncategory=system\nseverity=critical\nsubcategory=PSU\naction=none\n", &printed);
    // WhatIsSeverity is a global that the reader sets while it reads a section and does not reset
    // when done, so the value can be inspected after the import.
    EXPECT_EQ(WhatIsSeverity, 100);
    importSections(dir_, "[zhc.alert.1]\ncategory=system\nseverity=warning\nsubcategory=PSU\naction=none\n", &printed);
    // The second section replaces the value left by the first; the two differ in severity alone.
    EXPECT_EQ(WhatIsSeverity, 99);
}

TEST_F(EventFilters, RemoteClientsGetTheSectionsWithTheirLineEnds) {
    auto r = runProgram("velmar-remote", {"-u", "root", "eventfilters", "get", "-c", "zhc.alert.all", "-f"},
                        {"VELMAR_PASSWORD=zhc-admin"});
    EXPECT_EQ(r.status, VELMAR_OK);
    // Line ends become \r\n, with one exception: of the two newlines that close a section, just
    // the second gets the carriage return, so the action line ends in a bare \n. Clients that
    // split on \r\n depend on these exact bytes.
    const std::string first = "[zhc.alert.1]\r\ncategory=system\r\nseverity=critical\r\nsubcategory=PSU\r\n"
                              "action=snmp,email\n\r\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first);
    // The same words given to the local program show that the interface, not the command line,
    // decides whether an export is possible.
    auto local = runProgram("velmar", {"eventfilters", "get", "-c", "zhc.alert.all", "-f"});
    EXPECT_EQ(local.status, VELMAR_OK);
    EXPECT_EQ(local.out, "Requested operation not supported for the platform\n");
}
