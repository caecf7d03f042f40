// Synthesised game sounds. Mono at 22050 Hz; every sound is made from a fixed seed, so two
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

// Attack-release envelope over a note of `length` seconds.
float Envelope(double t, double length, double attack, double release) {
  if (t < 0 || t > length) return 0.0f;
  double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  double r = release > 0 ? std::min(1.0, (length - t) / release) : 1.0;
  return static_cast<float>(a * r);
}

// Band-limited sawtooth from its first harmonics.
float Saw(double phase, int harmonics) {
  double v = 0;
  for (int k = 1; k <= harmonics; ++k) v += std::sin(phase * k) / k;
  return static_cast<float>(v);
}

std::vector<float> Engine() {
  // 50 Hz firing at pitch 1 (a small four-cylinder near idle); 1 s holds 50 whole cycles.
  Noise noise(11);
  float lp = 0;
  return RenderLoop(1.0, 0.05, [&](double t, int) {
    double ph = kTwoPi * 50.0 * t;
    float tone = Saw(ph, 10) * 0.6f + static_cast<float>(std::sin(ph * 0.5)) * 0.5f;
    float pulse = 0.65f + 0.35f * static_cast<float>(std::fabs(std::sin(kTwoPi * 25.0 * t)));
    lp += 0.15f * (noise.Next() - lp);
    return (tone * pulse + lp * 0.8f);
  });
}

std::vector<float> Horn() {
  // Two horn tones sounding together, as on most cars.
  return Render(0.7, [](double t, int) {
    float v = Saw(kTwoPi * 415.0 * t, 6) + Saw(kTwoPi * 523.0 * t, 6);
    return v * Envelope(t, 0.7, 0.01, 0.06);
  });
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

std::vector<float> Skid() {
  // Tyre squeal: a wavering 900 Hz tone over band-passed noise; 1 s loop.
  Noise noise(37);
  float y1 = 0, y2 = 0;
  const double w = kTwoPi * 1100.0 / kRate, r = 0.97;
  const auto a1 = static_cast<float>(2 * r * std::cos(w)), a2 = static_cast<float>(-r * r);
  return RenderLoop(1.0, 0.05, [&](double t, int) {
    float y = noise.Next() * 0.1f + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    double f = 900.0 + 25.0 * std::sin(kTwoPi * 6.0 * t);
    return static_cast<float>(std::sin(kTwoPi * f * t) * 0.5) + y * 0.6f;
  });
}

// A note of frequency f from `start` lasting `length`, with a plucked decay.
float Note(double t, double start, double length, double f, double decay) {
  double u = t - start;
  if (u < 0 || u > length) return 0.0f;
  double v = std::sin(kTwoPi * f * u) + 0.3 * std::sin(kTwoPi * 2 * f * u);
  return static_cast<float>(v * std::exp(-u / decay)) * Envelope(u, length, 0.004, 0.02);
}

std::vector<float> Coin() {
  return Render(0.35, [](double t, int) {
    return Note(t, 0.0, 0.08, 987.77, 0.2) + Note(t, 0.07, 0.28, 1318.51, 0.12);
  });
}

std::vector<float> Win() {
  // Rising C major arpeggio, the top note held.
  const double f[] = {523.25, 659.25, 783.99, 1046.5};
  return Render(1.2, [&](double t, int) {
    float v = 0;
    for (int i = 0; i < 3; ++i) v += Note(t, 0.15 * i, 0.16, f[i], 0.3);
    return v + Note(t, 0.45, 0.75, f[3], 0.35);
  });
}

std::vector<float> Lose() {
  // Falling minor figure, slower, the last note held.
  const double f[] = {392.0, 311.13, 261.63};
  return Render(1.3, [&](double t, int) {
    float v = Note(t, 0.0, 0.3, f[0], 0.4) + Note(t, 0.3, 0.3, f[1], 0.4);
    return v + Note(t, 0.6, 0.7, f[2], 0.45);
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
constexpr Generator kGenerators[] = {
    {"engine", &Engine, 0.8f}, {"horn", &Horn, 0.8f},  {"alarm", &Alarm, 0.7f}, {"crash", &Crash, 0.9f},
    {"skid", &Skid, 0.6f},     {"coin", &Coin, 0.7f},  {"win", &Win, 0.7f},     {"lose", &Lose, 0.7f},
    {"click", &Click, 0.6f},   {"ambient", &Ambient, 0.5f},
};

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
