// The progress line of `tessel group` on a terminal: records answered, the rate, and, when the
// input's size is known, a bar and the time left. It draws only on a terminal, so a pipe, a log
// file or a CI job never sees it. Update is cheap enough to call once per record: it looks at
// the clock every few hundred calls and redraws at most a few times a second.
// Not thread-safe.
#ifndef TESSEL_TOOLS_PROGRESS_METER_H_
#define TESSEL_TOOLS_PROGRESS_METER_H_

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace tessel::tools {

class ProgressMeter {
 public:
  // Whether a progress line belongs on `stream`: a terminal, and not a CI job (CI set).
  static bool WantedOn(std::FILE* stream);

  // `total_bytes` is the input's size, or -1 when it is not known (a pipe).
  ProgressMeter(bool enabled, int64_t total_bytes, std::FILE* stream = stderr);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // `records` answered so far, covering `bytes` of the input.
  void Update(uint64_t records, uint64_t bytes) {
    if (!enabled_ || ++calls_ % kCallsPerClockLook != 0) return;
    MaybeDraw(records, bytes);
  }
  // Redraws now if due, however few calls came since the last look (for slow streams).
  void Tick(uint64_t records, uint64_t bytes) {
    if (enabled_) MaybeDraw(records, bytes);
  }
  // Clears the line, so that what is printed next starts on a clean line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr uint64_t kCallsPerClockLook = 256;

  void MaybeDraw(uint64_t records, uint64_t bytes);
  void Draw(uint64_t records, uint64_t bytes, double seconds);

  bool enabled_;
  bool drawn_ = false;
  int64_t total_bytes_;
  std::FILE* stream_;
  uint64_t calls_ = 0;
  Clock::time_point start_;
  Clock::time_point last_draw_;
};

}  // namespace tessel::tools

#endif  // TESSEL_TOOLS_PROGRESS_METER_H_
