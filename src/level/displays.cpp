/*
 * Moves a level's small markers and fills its text read-outs. ArrowPointer, RotateObject and Timer
 * redo their work in every Update, whereas Statistics reads the stored counters only when
 * LoadState runs, so a later change shows after the next call. ArrowPointer and Timer each take a
 * reference in Start, a position or a clock reading, and measure from it.
 */
#include "level/displays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/coin_wallet.h"
#include "game/keys.h"
#include "platform/core/registration.h"
#include "platform/core/text.h"
#include "platform/core/time.h"

QM_REGISTER_COMPONENT(ArrowPointer);
QM_REGISTER_COMPONENT(RotateObject);
QM_REGISTER_COMPONENT(Timer);
QM_REGISTER_COMPONENT(Statistics);

namespace Keys = Quillmoor::Keys;
namespace Core = Quillmoor::Core;

void ArrowPointer::Start() { StartPos = transform()->position(); }

void ArrowPointer::Update() {
  t += qm::Time::deltaTime();
  Offset = Amp * std::sin(t * Freq);
  // The height is set from StartPos, not added to the current position, so the bob can't
  // accumulate. With Amp 0.25 and Freq 2 the first peak comes at about t = 0.79.
  transform()->SetPosition(StartPos + qm::Vector3{0, Offset, 0});
  transform()->Rotate(qm::Vector3{0, 0.5f, 0});
}

void RotateObject::Update() { transform()->Rotate(qm::Vector3{0, 0, _speed}); }

// ---- Timer -------------------------------------------------------------------------------------

std::string Timer::Format(float elapsed, int* minutesOut, int* secondsOut, int* fractionOut) {
  const int m = static_cast<int>(std::floor(elapsed / 60.0f));
  const int s = static_cast<int>(std::floor(std::fmod(elapsed, 60.0f)));
  // Hundredths are the remainder of the scaled time: 75.25 s gives 7525, which leaves 25, so the
  // text reads "01 : 15 : 25".
  const int f = static_cast<int>(std::floor(std::fmod(elapsed * 100.0f, 100.0f)));
  if (minutesOut) *minutesOut = m;
  if (secondsOut) *secondsOut = s;
  if (fractionOut) *fractionOut = f;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d : %02d : %02d", m, s, f);
  return buf;
}

void Timer::Start() { starttime = qm::Time::realtimeSinceStartup(); }

void Timer::Update() {
  timecount = qm::Time::realtimeSinceStartup() - starttime;
  const std::string text = Format(timecount, &minutes, &seconds, &fraction);
  if (timerLabel) timerLabel->text = text;
}

// ---- Statistics --------------------------------------------------------------------------------

void Statistics::LoadState() {
  auto show = [](const qm::Ref<qm::Text>& label, const Keys::IntKey& key) {
    if (label) label->text = std::to_string(Keys::Get(key));
  };
  show(TotalPassed, Keys::kTotalPassed);
  show(TotalFailed, Keys::kTotalFailed);
  show(PassedLevels, Keys::kPassedLevels);
  show(TotalCollisions, Keys::kTotalCollisions);
  if (TotalScores) {
    const int coins = Core::CoinWallet().Balance();
    TotalScores->text = std::to_string(coins) + (coins == 1 ? " coin" : " coins");
  }
  if (qm::Slider* slider = levelXP.get()) {
    const float xp = static_cast<float>(Keys::Get(Keys::kLevelXp));
    // Experience past the slider's maximum is cut to it, and the label repeats the slider's value,
    // not the stored one.
    slider->SetValue(std::clamp(xp, 0.0f, slider->maxValue()));
    if (levelXpTXT) levelXpTXT->text = qm::Strings::FromFloat(slider->value());
  }
}
