#pragma once
// The remapping row of the settings panel: one driving action at a time (the arrows step
// through them), its game-controller button and its key. Pressing the button's or the key's
// field listens for the next pad button or key and stores it (game/bindings.h); Escape or the
// pad's Back while listening keeps the old one. The press that started listening never binds
// itself: listening waits until every pad button is up.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/validation.h"

namespace qm {
class Text;
}

namespace Quillmoor {

class BindingSettings final : public qm::Behaviour {
  QM_COMPONENT(BindingSettings)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("actionText", actionText);
    p.Require("padText", padText);
    p.Require("keyText", keyText);
  }
  qm::Ref<qm::Text> actionText;
  qm::Ref<qm::Text> padText;
  qm::Ref<qm::Text> keyText;

  void NextAction();
  void PreviousAction();
  void ListenPad();
  void ListenKey();
  void ResetBindings();

  int action() const { return action_; }
  bool listening() const { return listen_ != Listen::None; }

  void Start() override;
  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("actionText", actionText);
    v.Field("padText", padText);
    v.Field("keyText", keyText);
    v.Method("NextAction", &BindingSettings::NextAction);
    v.Method("PreviousAction", &BindingSettings::PreviousAction);
    v.Method("ListenPad", &BindingSettings::ListenPad);
    v.Method("ListenKey", &BindingSettings::ListenKey);
    v.Method("ResetBindings", &BindingSettings::ResetBindings);
  }

 private:
  enum class Listen { None, Pad, Key };
  void Show();
  int action_ = 0;
  Listen listen_ = Listen::None;
  bool armed_ = false;  // every pad button was up since listening began
};

}  // namespace Quillmoor
