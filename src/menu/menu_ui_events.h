#pragma once
// The menu's event hub: buttons raise these events, windows and cameras subscribe to them, so
// no menu component holds a reference to another. Each Send* raises its event only when it
// has subscribers.

#include <functional>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"

namespace Quillmoor::Menu {

// The garage's fixed viewpoints; the names are the cinematic camera's animation states.
enum class MenuCameraTarget : int { Launch = 0, Start = 1, Orbit = 2, Character = 3, Finish = 4 };
QM_ENUM_NAMES(MenuCameraTarget, MenuCameraTarget::Launch, MenuCameraTarget::Start, MenuCameraTarget::Orbit,
              MenuCameraTarget::Character, MenuCameraTarget::Finish)
const char* MenuCameraTargetName(MenuCameraTarget target);

struct CarData;

// Answer of a purchase confirmation: true when the player confirmed.
using PurchaseAnswer = std::function<void(bool)>;

class MenuUIEvents final : public qm::Component {
  QM_COMPONENT(MenuUIEvents)

 public:
  static inline qm::Event<> OnTypeOfRaceButtonClicked;
  static inline qm::Event<> OnCancelTypeOfRaceButtonClicked;
  static inline qm::Event<> OnLevelsWindowButtonClicked;
  static inline qm::Event<> OnCancelLevelsWindowButtonClicked;
  static inline qm::Event<> OnCanvasSelectionButtonClicked;
  static inline qm::Event<> OnCancelCanvasSelectionButtonClicked;
  static inline qm::Event<> OnShowCanvasSelection;
  static inline qm::Event<> OnHideCanvasSelection;
  static inline qm::Event<> OnHideMainCamera;
  static inline qm::Event<MenuCameraTarget> OnCameraMove;
  // The camera ends the move under way at once (a return to the garage skips the fly-in).
  static inline qm::Event<> OnCameraSettle;
  static inline qm::Event<bool> OnCameraLockedToMove;
  static inline qm::Event<> OnCameraUnlockedToMove;
  static inline qm::Event<const CarData&> OnSwitchingCar;
  static inline qm::Event<> OnChoosingCar;
  static inline qm::Event<> OnEndChoosingCar;
  static inline qm::Event<> OnChoosingSpecialCar;
  static inline qm::Event<> OnEndChoosingSpecialCar;
  static inline qm::Event<int, PurchaseAnswer> OnPurchaseConfirmation;
  static inline qm::Event<> OnConfirmButtonClicked;
  static inline qm::Event<> OnCancelPurchaseButtonClicked;
  static inline qm::Event<int> OnStarChanged;

  static void SendTypeOfRaceButtonClicked() { OnTypeOfRaceButtonClicked.Invoke(); }
  static void SendCancelTypeOfRaceButtonClicked() { OnCancelTypeOfRaceButtonClicked.Invoke(); }
  static void SendLevelsWindowButtonClicked() { OnLevelsWindowButtonClicked.Invoke(); }
  static void SendCancelLevelsWindowButtonClicked() { OnCancelLevelsWindowButtonClicked.Invoke(); }
  static void SendCanvasSelectionButtonClicked() { OnCanvasSelectionButtonClicked.Invoke(); }
  static void SendCancelCanvasSelectionButtonClicked() { OnCancelCanvasSelectionButtonClicked.Invoke(); }
  static void SendShowCanvasSelection() { OnShowCanvasSelection.Invoke(); }
  static void SendHideCanvasSelection() { OnHideCanvasSelection.Invoke(); }
  static void SendHideMainCamera() { OnHideMainCamera.Invoke(); }
  static void SendCameraMove(MenuCameraTarget target) { OnCameraMove.Invoke(target); }
  static void SendCameraSettle() { OnCameraSettle.Invoke(); }
  static void SendCameraLockedToMove(bool locked) { OnCameraLockedToMove.Invoke(locked); }
  static void SendCameraUnlockedToMove() { OnCameraUnlockedToMove.Invoke(); }
  static void SendOnSwitchingCar(const CarData& car) { OnSwitchingCar.Invoke(car); }
  static void SendOnChoosingCar() { OnChoosingCar.Invoke(); }
  static void SendOnEndChoosingCar() { OnEndChoosingCar.Invoke(); }
  static void SendOnChoosingSpecialCar() { OnChoosingSpecialCar.Invoke(); }
  static void SendOnEndChoosingSpecialCar() { OnEndChoosingSpecialCar.Invoke(); }
  static void SendPurchaseConfirmation(int price, PurchaseAnswer answer) {
    OnPurchaseConfirmation.Invoke(price, std::move(answer));
  }
  static void SendConfirmButtonClicked() { OnConfirmButtonClicked.Invoke(); }
  static void SendCancelPurchaseButtonClicked() { OnCancelPurchaseButtonClicked.Invoke(); }
  static void SendStarChanged(int stars) { OnStarChanged.Invoke(stars); }

  // Drops every subscriber (tests).
  static void Reset();

  // The parameterless sends, for buttons bound in the scene (the instance has no state).
  template <class V>
  void Reflect(V& v) {
    v.Method("SendTypeOfRaceButtonClicked", &MenuUIEvents::TypeOfRace);
    v.Method("SendCancelTypeOfRaceButtonClicked", &MenuUIEvents::CancelTypeOfRace);
    v.Method("SendLevelsWindowButtonClicked", &MenuUIEvents::LevelsWindow);
    v.Method("SendCancelLevelsWindowButtonClicked", &MenuUIEvents::CancelLevelsWindow);
    v.Method("SendCanvasSelectionButtonClicked", &MenuUIEvents::CanvasSelection);
    v.Method("SendCancelCanvasSelectionButtonClicked", &MenuUIEvents::CancelCanvasSelection);
    v.Method("SendShowCanvasSelection", &MenuUIEvents::ShowCanvasSelection);
    v.Method("SendHideCanvasSelection", &MenuUIEvents::HideCanvasSelection);
    v.Method("SendHideMainCamera", &MenuUIEvents::HideMainCamera);
    v.Method("SendCameraUnlockedToMove", &MenuUIEvents::CameraUnlockedToMove);
    v.Method("SendOnChoosingSpecialCar", &MenuUIEvents::ChoosingSpecialCar);
    v.Method("SendOnEndChoosingSpecialCar", &MenuUIEvents::EndChoosingSpecialCar);
    v.Method("SendConfirmButtonClicked", &MenuUIEvents::ConfirmButton);
    v.Method("SendCancelPurchaseButtonClicked", &MenuUIEvents::CancelPurchaseButton);
  }

 private:
  void TypeOfRace() { SendTypeOfRaceButtonClicked(); }
  void CancelTypeOfRace() { SendCancelTypeOfRaceButtonClicked(); }
  void LevelsWindow() { SendLevelsWindowButtonClicked(); }
  void CancelLevelsWindow() { SendCancelLevelsWindowButtonClicked(); }
  void CanvasSelection() { SendCanvasSelectionButtonClicked(); }
  void CancelCanvasSelection() { SendCancelCanvasSelectionButtonClicked(); }
  void ShowCanvasSelection() { SendShowCanvasSelection(); }
  void HideCanvasSelection() { SendHideCanvasSelection(); }
  void HideMainCamera() { SendHideMainCamera(); }
  void CameraUnlockedToMove() { SendCameraUnlockedToMove(); }
  void ChoosingSpecialCar() { SendOnChoosingSpecialCar(); }
  void EndChoosingSpecialCar() { SendOnEndChoosingSpecialCar(); }
  void ConfirmButton() { SendConfirmButtonClicked(); }
  void CancelPurchaseButton() { SendCancelPurchaseButtonClicked(); }
};

}  // namespace Quillmoor::Menu

namespace Quillmoor::Menu {

// A request that exactly one component answers (the scene's coin wallet): whoever asks gets one
// answer, from the one that pays. Setting a second answerer while one is set is a programmer
// error: the check refuses it, and the first stays.
class PurchaseAnswerer {
 public:
  using Handler = std::function<void(int price, PurchaseAnswer answer)>;

  bool Set(const void* owner, Handler handler);
  // Only the owner's own clear takes effect.
  void Clear(const void* owner);
  bool present() const { return owner_ != nullptr; }
  // Asks the answerer; with none, the request is refused (answered "no") with a log line.
  void Request(int price, PurchaseAnswer answer) const;

 private:
  const void* owner_ = nullptr;
  Handler handler_;
};

}  // namespace Quillmoor::Menu

// Purchases between the buy buttons and what pays for them (the coin wallet). The buyer grants
// what it sold from the answer it gets; OnPurchaseCompleted only tells that a purchase was paid.
class PurchaseEvents {
 public:
  static inline Quillmoor::Menu::PurchaseAnswerer OnPurchaseRequested;
  static inline qm::Event<> OnPurchaseCompleted;

  static void RequestPurchase(int price, Quillmoor::Menu::PurchaseAnswer answer) {
    OnPurchaseRequested.Request(price, std::move(answer));
  }
  static void SendPurchaseCompleted() { OnPurchaseCompleted.Invoke(); }
  static void Reset() {
    OnPurchaseRequested = {};
    OnPurchaseCompleted.Clear();
  }
};
