// The simulated profiles: each family's files are merged into one profile, so a fact (a configuration key, a
// fact field, any other value) lives in one file only and no object names a key twice; else the file read
// last silently decides which one the chassis has.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path profileDir() { return fs::path(__FILE__).parent_path().parent_path().parent_path() / "sim" / "profiles"; }

std::vector<fs::path> jsonFiles(const fs::path &dir) {
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Parses a file and returns the keys that an object of it names more than once.
std::vector<std::string> repeatedKeys(const fs::path &file, json &out) {
    std::ifstream in(file);
    std::vector<std::set<std::string>> open;
    std::vector<std::string> repeated;
    out = json::parse(
        in,
        [&](int, json::parse_event_t event, json &parsed) {
            if (event == json::parse_event_t::object_start) open.emplace_back();
            else if (event == json::parse_event_t::object_end && !open.empty()) open.pop_back();
            else if (event == json::parse_event_t::key && !open.empty() && !open.back().insert(parsed).second)
                repeated.push_back(parsed.get<std::string>());
            return true;
        },
        false, true);
    return repeated;
}

// Every value of a file that is no object, by its path of keys; the file's own description excepted.
void leafPaths(const json &node, const std::string &path, std::vector<std::string> &out) {
    if (!node.is_object() || node.empty()) {
        out.push_back(path);
        return;
    }
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (path.empty() && it.key() == "description") continue;
        leafPaths(it.value(), path + "/" + it.key(), out);
    }
}

} // namespace

TEST(Profiles, EveryFactLivesInOneProfileFile) {
    const fs::path root = profileDir();
    ASSERT_TRUE(fs::is_directory(root)) << root;
    size_t families = 0;
    for (const auto &family : fs::directory_iterator(root)) {
        if (!family.is_directory()) continue;
        ++families;
        std::map<std::string, std::vector<std::string>> owners;
        for (const fs::path &file : jsonFiles(family.path())) {
            json profile;
            const std::vector<std::string> repeated = repeatedKeys(file, profile);
            ASSERT_FALSE(profile.is_discarded()) << file;
            for (const std::string &key : repeated) ADD_FAILURE() << file << " names the key " << key << " twice";
            std::vector<std::string> paths;
            leafPaths(profile, "", paths);
            for (const std::string &p : paths) owners[p].push_back(file.filename().string());
        }
        for (const auto &[path, files] : owners)
            if (files.size() > 1)
                ADD_FAILURE() << family.path().filename() << path << " is in " << files[0] << " and " << files[1];
    }
    EXPECT_EQ(families, 3u);
}
