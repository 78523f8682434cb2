#include "progress_bar.hpp"

#include <cmath>
#include <cstdio>

namespace sarnel::program {

namespace {

// The bar appears once a command has run this long, and is redrawn at most this often.
constexpr auto kDelay = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);
constexpr int kWidth = 30;

}  // namespace

std::atomic<bool> ProgressBar::stop_{false};

void ProgressBar::begin(const char* command) {
  command_ = command;
  drawn_ = false;
  start_ = Clock::now();
  next_draw_ = start_ + kDelay;
}

bool ProgressBar::report(double fraction) {
  if (stop_requested()) return false;
  if (show_) {
    const auto now = Clock::now();
    if (now >= next_draw_) {
      draw(fraction);
      next_draw_ = now + kRedraw;
    }
  }
  return true;
}

void ProgressBar::draw(double fraction) {
  const int filled = static_cast<int>(std::floor(fraction * kWidth));
  std::string bar(static_cast<std::size_t>(kWidth), ' ');
  for (int k = 0; k < filled && k < kWidth; ++k) bar[static_cast<std::size_t>(k)] = '#';
  std::fprintf(stderr, "\r%s [%s] %3d%%", command_.c_str(), bar.c_str(), static_cast<int>(fraction * 100));
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::end() {
  // The bar goes: the line is left as it was before it.
  if (drawn_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
  drawn_ = false;
}

}  // namespace sarnel::program
