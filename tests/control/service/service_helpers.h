// Helpers of the hidden service command tests: the access code, the runner's recorded calls, journal lines and
// platform-record changes.
#ifndef TESTS_CONTROL_SERVICE_SERVICE_HELPERS_H
#define TESTS_CONTROL_SERVICE_SERVICE_HELPERS_H

#include <string>
#include <vector>

namespace vtest::service {

// The access code the tests configure; the profiles configure none.
inline constexpr char kCode[] = "Svc-Access-7f3Q";
void setCode();

// The argument vectors (as JSON arrays) the runner was given for a program, oldest first.
std::vector<std::string> runnerCalls(const std::string &path);
// The texts of the journal entries of a kind ("event", "trace", "syslog").
std::vector<std::string> journalTexts(const std::string &kind);
// True when a journal entry of any kind holds the text.
bool journalMentions(const std::string &text);
// Changes a field of the platform record and makes the library read it again.
void setPlatInfo(const std::string &field, const std::string &value);

} // namespace vtest::service

#endif
