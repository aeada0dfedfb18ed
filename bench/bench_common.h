// What every benchmark of the program shares: the simulated chassis it runs on and the running of one command
// line in-process.
#ifndef VELMAR_BENCH_COMMON_H
#define VELMAR_BENCH_COMMON_H

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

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

// Meets the store as a new process does: a new connection, whose read cache is empty, and nothing the simulation
// remembered of the store in this process (the platform record, the chassis log's searches).
inline void coldStore() { sim_forget(); }

// Times the part of each iteration that counts (the benchmark is registered with UseManualTime) and reports its
// mean against the most it may take: counters "us" (the mean wall-clock time), "cpu_us" (the mean processor time
// of the thread, the figure to read on a busy machine), "limit_us" and "of_limit" (the mean as a share of the
// limit; at most 1 meets it: the benchmark program exits 1 when a figure is beyond its limit).
class Limit {
public:
    Limit(benchmark::State &state, double limitUs) : state_(state), limitUs_(limitUs) {}
    Limit(const Limit &) = delete;
    Limit &operator=(const Limit &) = delete;
    ~Limit() {
        if (state_.iterations() == 0) return;
        const auto n = static_cast<double>(state_.iterations());
        state_.counters["us"] = wallUs_ / n;
        state_.counters["cpu_us"] = cpuUs_ / n;
        state_.counters["limit_us"] = limitUs_;
        state_.counters["of_limit"] = wallUs_ / n / limitUs_;
    }
    // Runs f as the timed part of an iteration and gives back what it returned; timeMore times a further part of
    // the same iteration.
    template <typename F>
    auto time(F &&f) {
        iterationUs_ = 0;
        return timeMore(std::forward<F>(f));
    }
    template <typename F>
    auto timeMore(F &&f) {
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        const auto start = std::chrono::steady_clock::now();
        auto result = f();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        wallUs_ += us;
        cpuUs_ += static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) * 1e6 +
                  static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) / 1e3;
        iterationUs_ += us;
        state_.SetIterationTime(iterationUs_ / 1e6);
        return result;
    }

private:
    benchmark::State &state_;
    double limitUs_;
    double wallUs_ = 0, cpuUs_ = 0;
    double iterationUs_ = 0; // the timed parts of the iteration under way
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
