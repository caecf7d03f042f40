// Synthesised placeholder sounds. Mono at 22050 Hz; every sound is made from a fixed seed, so two
// runs give the same samples. Loops (engine, skid, alarm, ambient) use whole numbers of cycles
// over their length, and their noise is cross-faded over the loop point, so they repeat
// without a click.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/audio/audio.h"

namespace qm {

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// Small deterministic noise source (xorshift), uniform in [-1, 1].
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1u) {}
  float Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t s_;
};

std::vector<float> Render(double seconds, const std::function<float(double t, int i)>& f) {
  auto n = static_cast<int>(std::lround(seconds * kRate));
  std::vector<float> out(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = f(static_cast<double>(i) / kRate, i);
  return out;
}

void Normalise(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m <= 0) return;
  for (float& v : s) v *= peak / m;
}

// Renders `seconds` plus a tail, then folds the tail over the start with a linear cross-fade
// so the end joins the beginning smoothly.
std::vector<float> RenderLoop(double seconds, double fade, const std::function<float(double t, int i)>& f) {
  std::vector<float> all = Render(seconds + fade, f);
  auto n = static_cast<std::size_t>(std::lround(seconds * kRate));
  std::size_t tail = all.size() - n;
  for (std::size_t i = 0; i < tail; ++i) {
    float w = static_cast<float>(i) / static_cast<float>(tail);  // 0 at the loop start
    all[i] = all[i] * w + all[n + i] * (1.0f - w);
  }
  all.resize(n);
  return all;
}

std::vector<float> Alarm() {
  // Siren sweeping 700..1300 Hz once a second; 2 s loop.
  double phase = 0;
  return Render(2.0, [&](double t, int) {
    double tri = 1.0 - 2.0 * std::fabs(std::fmod(t, 1.0) - 0.5) * 2.0;  // -1..1 triangle at 1 Hz
    double f = 1000.0 + 300.0 * tri;
    phase += kTwoPi * f / kRate;
    return static_cast<float>(std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5);
  });
}

std::vector<float> Crash() {
  Noise noise(23);
  float lp = 0;
  return Render(0.9, [&](double t, int) {
    lp += 0.3f * (noise.Next() - lp);
    double body = std::exp(-t / 0.15);
    double thump = std::sin(kTwoPi * 60.0 * t) * std::exp(-t / 0.08);
    double metal = (std::sin(kTwoPi * 1830.0 * t) + 0.7 * std::sin(kTwoPi * 2470.0 * t)) * std::exp(-t / 0.25);
    return static_cast<float>(lp * body * 1.6 + thump * 0.9 + metal * 0.25);
  });
}

std::vector<float> Click() {
  Noise noise(5);
  return Render(0.03, [&](double t, int) {
    return static_cast<float>((std::sin(kTwoPi * 2000.0 * t) * 0.7 + noise.Next() * 0.3) * std::exp(-t / 0.006));
  });
}

std::vector<float> Ambient() {
  // Distant city: low rumbling noise and a faint hum; 4 s loop.
  Noise noise(71);
  float lp1 = 0, lp2 = 0;
  return RenderLoop(4.0, 0.5, [&](double t, int) {
    lp1 += 0.02f * (noise.Next() - lp1);
    lp2 += 0.02f * (lp1 - lp2);
    double hum = 0.05 * std::sin(kTwoPi * 55.0 * t) + 0.03 * std::sin(kTwoPi * 82.5 * t);
    double swell = 0.8 + 0.2 * std::sin(kTwoPi * 0.25 * t);
    return static_cast<float>(lp2 * 6.0 * swell + hum);
  });
}

struct Generator {
  const char* name;
  std::vector<float> (*make)();
  float peak;
};
// The engine's own placeholder sounds. The game's sounds (engine, horn, skid, coin, win, lose)
// are content files, written by tools/game_art.py.
constexpr Generator kGenerators[] = {
    {"alarm", &Alarm, 0.7f}, {"crash", &Crash, 0.9f}, {"click", &Click, 0.6f}, {"ambient", &Ambient, 0.5f}};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Generate(std::string_view kind) {
  for (const Generator& g : kGenerators) {
    if (kind != g.name) continue;
    std::vector<float> s = g.make();
    Normalise(s, g.peak);
    return std::make_shared<AudioClip>(g.name, 1, kRate, std::move(s));
  }
  return nullptr;
}

const std::vector<std::string>& AudioClip::GeneratedNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Generator& g : kGenerators) n.emplace_back(g.name);
    return n;
  }();
  return names;
}

}  // namespace qm
