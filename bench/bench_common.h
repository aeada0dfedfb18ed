// What every benchmark of the program shares: the simulated chassis it runs on and the running of one command
// line in-process.
#ifndef VELMAR_BENCH_COMMON_H
#define VELMAR_BENCH_COMMON_H

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"
#include "velmar_output.h"

namespace bench {

// A simulated chassis in a temporary directory, with the default administrator logged in locally.
struct Chassis {
    std::string family;
    std::string dir;
    uint32_t sid = 0, priv = 0;
    std::string store() const { return dir + "/chassis.db"; }
};

// Fills a new chassis (records, sessions...) after its store is created and root is logged in; it may log in
// another user by setting sid and priv.
using Seed = std::function<void(Chassis &)>;

namespace detail {

struct Chassis_registry {
    std::map<std::string, std::unique_ptr<Chassis>> all;
    Chassis_registry() = default;
    Chassis_registry(const Chassis_registry &) = delete;
    Chassis_registry &operator=(const Chassis_registry &) = delete;
    // The store connection is the simulation's own static and may already be gone here: only the files go.
    ~Chassis_registry() {
        for (const auto &[key, c] : all) {
            std::error_code ec;
            std::filesystem::remove_all(c->dir, ec);
        }
    }
};

inline Chassis_registry &registry() {
    static Chassis_registry r;
    return r;
}

} // namespace detail

// The process-wide chassis of a family (and of a seeded variant of it, named by variant): created on first use,
// made the store of the simulation again when another one was used in between (the simulation keeps one store
// per process), and its session made the one of the command lines.
inline Chassis &chassis(const std::string &family, const std::string &variant = {}, const Seed &seed = {}) {
    auto &all = detail::registry().all;
    const std::string key = variant.empty() ? family : family + "/" + variant;
    auto it = all.find(key);
    if (it == all.end()) {
        auto c = std::make_unique<Chassis>();
        c->family = family;
        char tmpl[] = "/tmp/velmar-bench-XXXXXX";
        c->dir = mkdtemp(tmpl);
        setenv("VELMAR_SIM_TIMESCALE", "0", 1);
        sim_open(c->store().c_str(), family.c_str());
        ssn_open_local("root", &c->sid, &c->priv);
        if (seed) seed(*c);
        it = all.emplace(key, std::move(c)).first;
    } else if (it->second->store() != sim_store_path()) {
        sim_open(it->second->store().c_str(), family.c_str());
    }
    VelmarSetSidValue(it->second->sid);
    VelmarSetPrivMask(it->second->priv);
    return *it->second;
}

// Reports an iteration's mean wall-clock time against the most it may take: counters "us" (the mean) and
// "of_limit" (the mean as a share of the limit; at most 1 meets it). Made before the benchmark's loop, it
// reports when the loop is done.
class Limit {
public:
    Limit(benchmark::State &state, double limitUs)
        : state_(state), limitUs_(limitUs), start_(std::chrono::steady_clock::now()) {}
    Limit(const Limit &) = delete;
    Limit &operator=(const Limit &) = delete;
    ~Limit() {
        if (state_.iterations() == 0) return;
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count() /
                          static_cast<double>(state_.iterations());
        state_.counters["us"] = us;
        state_.counters["limit_us"] = limitUs_;
        state_.counters["of_limit"] = us / limitUs_;
    }

private:
    benchmark::State &state_;
    double limitUs_;
    std::chrono::steady_clock::time_point start_;
};

// One command line ("velmar" and the words), built once and run as often as wanted into the host buffer given,
// from the interface given.
class Line {
public:
    Line(std::vector<std::string> words, uint32_t iface, char *buffer, uint32_t size)
        : words_(std::move(words)), iface_(iface), buffer_(buffer), size_(size) {
        words_.insert(words_.begin(), "velmar");
        for (auto &w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
    }
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;
    ~Line() { VelmarSetOutputBuffer(nullptr, 0); }

    VelmarStatus run() {
        buffer_[0] = '\0';
        VelmarSetOutputBuffer(buffer_, size_); // remote context: output stays in the buffer
        return VelmarMain(static_cast<int>(words_.size()), argv_.data(), iface_);
    }

private:
    std::vector<std::string> words_;
    std::vector<char *> argv_;
    uint32_t iface_;
    char *buffer_;
    uint32_t size_;
};

} // namespace bench

#endif
