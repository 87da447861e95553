// Side-by-side timing for the benchmarks that compare our code with a peer: both sides run in
// the same loop, each timed around its own call, and the order of the two alternates from one
// iteration to the next so that neither always meets the caches the other left. Each
// benchmark reports side_ns and peer_ns (per iteration) and ratio = side_ns / peer_ns, and runs
// ten repetitions with the median, minimum and maximum of every counter.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pairtiming {

using Clock = std::chrono::steady_clock;

// Time spent on each side over one benchmark run.
class PairTimer {
 public:
  // Runs side and peer once each, in alternating order, adding each one's time to its total.
  template <typename Side, typename Peer>
  void run(Side&& side, Peer&& peer) {
    if (sideFirst_) {
      sideTime_ += timed(side);
      peerTime_ += timed(peer);
    } else {
      peerTime_ += timed(peer);
      sideTime_ += timed(side);
    }
    sideFirst_ = !sideFirst_;
  }

  // Times one call on its own, for a third party timed beside the pair.
  template <typename F>
  static Clock::duration timed(F&& f) {
    Clock::time_point t0 = Clock::now();
    f();
    return Clock::now() - t0;
  }

  // side_ns, peer_ns and ratio for the run.
  void report(benchmark::State& state) const {
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    const double side = Nanoseconds(sideTime_) / n, peer = Nanoseconds(peerTime_) / n;
    state.counters["side_ns"] = side;
    state.counters["peer_ns"] = peer;
    state.counters["ratio"] = side / peer;
  }

  static double Nanoseconds(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

 private:
  Clock::duration sideTime_{}, peerTime_{};
  bool sideFirst_ = true;
};

inline double Minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline double Maximum(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Ten repetitions by default, and the spread (minimum, maximum) beside the median; for Apply.
inline void Paired(benchmark::internal::Benchmark* b) {
  b->Repetitions(10)->ComputeStatistics("min", Minimum)->ComputeStatistics("max", Maximum);
}

}  // namespace pairtiming
