// The coin icon with its legacy animation, built apart from the renderer's headers (the two
// share the name WrapMode).
#include <memory>

#include "platform/anim/animation.h"
#include "platform/core/gameobject.h"

namespace Quillmoor::testing {

qm::GameObject* MakeCoinIcon() {
  qm::GameObject* icon = qm::GameObject::Create("CoinIconAnim");
  auto* anim = icon->AddComponent<qm::Animation>();
  anim->playAutomatically = false;
  auto clip = std::make_shared<qm::AnimationClip>();
  clip->name = "CoinAnimation";
  clip->length = 0.5f;
  anim->clip = qm::Asset<qm::AnimationClip>(clip, "CoinAnimation");
  return icon;
}

bool IconPlaying(const qm::GameObject* icon) {
  return icon->GetComponent<qm::Animation>()->IsPlaying("CoinAnimation");
}

}  // namespace Quillmoor::testing
