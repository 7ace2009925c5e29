#include "progress_meter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "display_numbers.h"

namespace tessel::tools {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

int TerminalWidth(std::FILE* stream) {
  struct winsize size {};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  return 80;
}

}  // namespace

bool ProgressMeter::WantedOn(std::FILE* stream) {
  const char* ci = std::getenv("CI");
  if (ci && *ci) return false;
  return isatty(fileno(stream)) == 1;
}

ProgressMeter::ProgressMeter(bool enabled, int64_t total_bytes, std::FILE* stream)
    : enabled_(enabled), total_bytes_(total_bytes), stream_(stream) {
  start_ = last_draw_ = Clock::now();
}

ProgressMeter::~ProgressMeter() { Finish(); }

void ProgressMeter::MaybeDraw(uint64_t records, uint64_t bytes) {
  Clock::time_point now = Clock::now();
  if (now - last_draw_ < kRedrawEvery) return;
  last_draw_ = now;
  Draw(records, bytes, std::chrono::duration<double>(now - start_).count());
}

void ProgressMeter::Draw(uint64_t records, uint64_t bytes, double seconds) {
  std::string figures = WithThousands(records) + " records";
  if (seconds > 0) {
    figures += "  " + WithThousands(static_cast<uint64_t>(records / seconds)) + "/s";
  }
  std::string bar;
  if (total_bytes_ > 0) {
    double done = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_bytes_));
    char percent[8];
    std::snprintf(percent, sizeof(percent), "%3d%%", static_cast<int>(done * 100));
    if (done > 0 && seconds > 0) {
      figures += "  " + ClockDuration(seconds * (1 - done) / done) + " left";
    }
    int width = TerminalWidth(stream_) - static_cast<int>(figures.size()) - 10;
    if (width >= 10) {
      int filled = static_cast<int>(done * width);
      bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] ";
    }
    bar += percent;
    bar += "  ";
  }
  // "\r" and erase-to-end keep the line in place; nothing else is needed from the terminal.
  std::fprintf(stream_, "\r%s%s\x1b[K", bar.c_str(), figures.c_str());
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressMeter::Finish() {
  if (!drawn_) return;
  std::fprintf(stream_, "\r\x1b[K");
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace tessel::tools
