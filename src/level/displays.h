#pragma once
// Small markers and read-outs of a level: the bobbing arrow, the spinning marker, the
// elapsed-time label and the statistics panel of the stored counters. (The speed read-out,
// SpeedStats, has a file of its own.)

#include "platform/core/component.h"
#include "platform/core/validation.h"
#include "platform/core/math.h"
#include "platform/ui/graphic.h"
#include "platform/ui/widgets.h"

// Bobs up and down about where it started (Amp metres at Freq rad/s) and turns 0.5 degrees
// per frame about its own vertical axis.
class ArrowPointer final : public qm::Behaviour {
  QM_COMPONENT(ArrowPointer)

 public:
  float t = 0.0f;
  float Amp = 0.25f;
  float Freq = 2.0f;
  float Offset = 0.0f;
  qm::Vector3 StartPos;

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("Amp", Amp);
    v.Field("Freq", Freq);
  }
};

// Turns _speed degrees per frame about its own depth (z) axis.
class RotateObject final : public qm::Behaviour {
  QM_COMPONENT(RotateObject)

 public:
  float _speed = 0.5f;

  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_speed", _speed);
  }
};

// Real time since its first frame as "mm : ss : cc" (minutes are not wrapped into hours).
class Timer final : public qm::Behaviour {
  QM_COMPONENT(Timer)

 public:
  qm::Ref<qm::Text> timerLabel;
  float starttime = 0.0f;
  float timecount = 0.0f;
  int minutes = 0;
  int seconds = 0;
  int fraction = 0;

  void Start() override;
  void Update() override;
  // "{0:00} : {1:00} : {2:00}" of minutes, seconds and hundredths of `elapsed` seconds.
  static std::string Format(float elapsed, int* minutes = nullptr, int* seconds = nullptr, int* fraction = nullptr);
  void Validate(qm::ContentProblems& p) const override { p.Require("timerLabel", timerLabel); }

  template <class V>
  void Reflect(V& v) {
    v.Field("timerLabel", timerLabel);
  }
};

// The player's counters, read from the store when the panel first shows.
class Statistics final : public qm::Behaviour {
  QM_COMPONENT(Statistics)

 public:
  qm::Ref<qm::Text> TotalPassed;
  qm::Ref<qm::Text> TotalFailed;
  qm::Ref<qm::Text> PassedLevels;
  qm::Ref<qm::Text> TotalCollisions;
  qm::Ref<qm::Text> TotalScores;  // the coin balance, "<n> coins"
  qm::Ref<qm::Text> levelXpTXT;
  qm::Ref<qm::Slider> levelXP;    // experience, clamped into the slider's range

  void Start() override { LoadState(); }
  void LoadState();
  void Validate(qm::ContentProblems& p) const override {
    p.Require("TotalPassed", TotalPassed);
    p.Require("TotalFailed", TotalFailed);
    p.Require("PassedLevels", PassedLevels);
    p.Require("TotalCollisions", TotalCollisions);
    p.Require("TotalScores", TotalScores);
    p.Require("levelXpTXT", levelXpTXT);
    p.Require("levelXP", levelXP);
  }

  template <class V>
  void Reflect(V& v) {
    v.Field("TotalPassed", TotalPassed);
    v.Field("TotalFailed", TotalFailed);
    v.Field("PassedLevels", PassedLevels);
    v.Field("TotalCollisions", TotalCollisions);
    v.Field("TotalScores", TotalScores);
    v.Field("levelXpTXT", levelXpTXT);
    v.Field("levelXP", levelXP);
    v.Method("LoadState", &Statistics::LoadState);
  }
};
