// The option tables of the firmware, job, log and alert commands: every Init stores each entry in its option
// global in table order, sets the entry count the hosts read, ends with the end entry, and its Uninit clears
// the globals again.
#include <argtable2.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "plat_info.h"
#include "velmar_alerts.h"
#include "velmar_fwupdate.h"
#include "velmar_jobqueue.h"

using vtest::EachFamily;

extern "C" {
void **VelmarVqlogExportInit(void);
void **VelmarVqlogViewInit(void);
void VelmarVqlogUninit(void **table);
void **VelmargetzullogInit(void);
void VelmargetzullogUninit(void **table);
void **VelmarClrselInit(void);
void VelmarClrselUninit(void **table);
void **VelmarGetlogInit(void);
void VelmarGetlogUninit(void **table);

// The export and view tables share vqlog_v, vqlog_type, vqlog_end and the entry count, so one
// table has to be released before the other is built.
extern struct arg_str *vqlog_f, *vqlog_p, *vqlog_u, *vqlog_l, *vqlog_type, *vqlog_b, *vqlog_c, *vqlog_e, *vqlog_n,
    *vqlog_r, *vqlog_s;
extern struct arg_lit *vqlog_v, *vqlog_i;
extern struct arg_int *vqlog_q;
extern struct arg_end *vqlog_end;
// A single count serves both log tables: it must read 7 after the export Init and 11 after the
// view Init, so Init has to store it on each call.
extern int vqlog_numopt;
extern struct arg_int *getzullog_s, *getzullog_c;
extern struct arg_lit *getzullog_i, *getzullog_more;
extern struct arg_end *getzullog_end;
extern int getzullog_numopt;
extern struct arg_str *clrsel_m;
extern struct arg_end *clrsel_end;
extern int clrsel_numopt;
extern struct arg_lit *getlog_i, *getlog_o, *getlog_A, *getlog_E, *getlog_R, *getlog_more;
extern struct arg_int *getlog_c;
extern struct arg_end *getlog_end;
extern int getlog_numopt;
extern struct arg_str *alerts_c, *alerts_i, *alerts_n;
extern struct arg_lit *alerts_f;
extern struct arg_end *alerts_end;
extern int alerts_numopt;
extern struct arg_str *jobqueue_x, *jobqueue_y, *jobqueue_i, *jobcreate_fqdd, *jobcreate_r, *jobcreate_s, *jobcreate_e;
extern struct arg_lit *jobqueue_all;
extern struct arg_end *jobqueue_end, *jobcreate_end;
extern int jobqueue_numopt;
}

namespace {

// A table and the globals that hold its entries, in table order (a null stands for an entry the file keeps
// to itself); the end entry is the last global.
struct TableCase {
    const char *name;
    void **(*init)();
    void (*uninit)(void **);
    // Held as a pointer because the list of cases is built before Init runs; the count is read
    // through it afterwards.
    const int *numopt;
    // Includes the end entry, so it is one more than the number of options: clrsel has one option
    // and a count of 2.
    int count;
    // Addresses of the globals, not their values, so the same case can look at them after Init and
    // again after Uninit.
    std::vector<void *const *> globals;
};

// Gives option globals of different argtable types one common pointer type so they fit in one
// list. The parameter must stay a reference: taken by value, the returned address would be that of
// a dead local copy.
template <typename T>
void *const *at(T *const &global) {
    return reinterpret_cast<void *const *>(&global);
}

// The position of a global in its list is the table index it is compared with, so a new option
// must be inserted at its table position and the count raised with it. In getsel the nulls hold
// indexes 2 and 3, which keeps getlog_o at index 4.
std::vector<TableCase> tables() {
    return {
        {"chassislog export",
         VelmarVqlogExportInit,
         VelmarVqlogUninit,
         &vqlog_numopt,
         7,
         {at(vqlog_f), at(vqlog_p), at(vqlog_u), at(vqlog_l), at(vqlog_v), at(vqlog_type), at(vqlog_end)}},
        {"chassislog view",
         VelmarVqlogViewInit,
         VelmarVqlogUninit,
         &vqlog_numopt,
         11,
         {at(vqlog_b), at(vqlog_c), at(vqlog_e), at(vqlog_i), at(vqlog_v), at(vqlog_n), at(vqlog_q), at(vqlog_r),
          at(vqlog_s), at(vqlog_type), at(vqlog_end)}},
        {"getzullog",
         VelmargetzullogInit,
         VelmargetzullogUninit,
         &getzullog_numopt,
         5,
         {at(getzullog_s), at(getzullog_c), at(getzullog_i), at(getzullog_more), at(getzullog_end)}},
        {"clrsel", VelmarClrselInit, VelmarClrselUninit, &clrsel_numopt, 2, {at(clrsel_m), at(clrsel_end)}},
        {"getsel",
         VelmarGetlogInit,
         VelmarGetlogUninit,
         &getlog_numopt,
         10,
         {at(getlog_i), at(getlog_c), nullptr, nullptr, at(getlog_o), at(getlog_A), at(getlog_E), at(getlog_R),
          at(getlog_more), at(getlog_end)}},
        {"eventfilters get",
         VelmarGetAlertsInit,
         VelmarAlertsUninit,
         &alerts_numopt,
         4,
         {at(alerts_c), at(alerts_i), at(alerts_f), at(alerts_end)}},
        {"eventfilters set",
         VelmarSetAlertsInit,
         VelmarAlertsUninit,
         &alerts_numopt,
         4,
         {at(alerts_c), at(alerts_i), at(alerts_n), at(alerts_end)}},
        {"jobqueue view",
         VelmarJobqueueViewInit,
         VelmarJobqueueUninit,
         &jobqueue_numopt,
         3,
         {at(jobqueue_x), at(jobqueue_i), at(jobqueue_end)}},
        {"jobqueue delete",
         VelmarJobqueueDeleteInit,
         VelmarJobqueueUninit,
         &jobqueue_numopt,
         4,
         {at(jobqueue_y), at(jobqueue_i), at(jobqueue_all), at(jobqueue_end)}},
        {"jobqueue create",
         VelmarJobqueueCreateInit,
         VelmarJobqueueUninit,
         &jobqueue_numopt,
         5,
         {at(jobcreate_fqdd), at(jobcreate_r), at(jobcreate_s), at(jobcreate_e), at(jobcreate_end)}},
        {"fwupdate",
         VelmarFwupdateInit,
         VelmarFwupdateUninit,
         &fwupdate_numopt,
         14,
         {at(fwupdate_option_m), at(fwupdate_option_u), at(fwupdate_option_g), at(fwupdate_option_a),
          at(fwupdate_option_d), at(fwupdate_option_s), at(fwupdate_option_c), at(fwupdate_option_f),
          at(fwupdate_option_v), at(fwupdate_option_p), at(fwupdate_option_o), at(fwupdate_option_r),
          at(fwupdate_option_x), at(fwupdate_end)}},
    };
}

} // namespace

TEST_P(EachFamily, OptionTablesFillTheirGlobalsInOrderAndClearThemAgain) {
    for (const TableCase &t : tables()) {
        // One case is built, checked and released before the next begins, because several cases
        // reuse the same globals.
        void **table = t.init();
        ASSERT_NE(table, nullptr) << t.name;
        EXPECT_EQ(*t.numopt, t.count) << t.name;
        // Guards the loop below, which indexes the list of globals up to the count; a shorter list
        // would be read past its end.
        ASSERT_EQ(t.globals.size(), static_cast<size_t>(t.count)) << t.name;
        for (int i = 0; i < t.count; ++i) {
            // Applies to the entries without a visible global too, and must come before the cast
            // below, which reads through the pointer.
            ASSERT_NE(table[i], nullptr) << t.name << " entry " << i;
            if (t.globals[i] != nullptr) {
                EXPECT_EQ(*t.globals[i], table[i]) << t.name << " entry " << i;
            }
            // Argtable structs begin with their arg_hdr, so an entry of any option type can be
            // read as one; arg_end sets the terminator flag there.
            const bool terminator = (static_cast<struct arg_hdr *>(table[i])->flag & ARG_TERMINATOR) != 0;
            // Checks both directions: the last entry must be the terminator, and no earlier entry
            // may be one, since argtable stops walking the table there. For clrsel, index 0 must
            // be an option and index 1 the end.
            EXPECT_EQ(terminator, i == t.count - 1) << t.name << " entry " << i;
        }
        t.uninit(table);
        for (void *const *g : t.globals) {
            // Here g is null only for a placeholder; the cleared global is the value it points to.
            if (g != nullptr) {
                EXPECT_EQ(*g, nullptr) << t.name;
            }
        }
    }
    // fwupdate -m takes up to 25 modules on the shared-storage chassis, else one per server slot.
    void **table = VelmarFwupdateInit();
    // A new table is needed because the loop's Uninit left fwupdate_option_m null, and the next
    // check reads through it.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(fwupdate_option_m->hdr.maxcount,
              family_ == "storage" ? 25 : static_cast<int>(_gPlatInfo()->numServerSlots));
    // The two calls after this one pass a null table: Uninit has to accept it, and the test passes
    // if they return normally.
    VelmarFwupdateUninit(table);
    VelmarFwupdateUninit(nullptr);
    VelmarJobqueueUninit(nullptr);
}
