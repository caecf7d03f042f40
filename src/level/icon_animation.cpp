// Only the animation header here: its WrapMode and the renderer's share a name in qm.
#include "platform/anim/animation.h"
#include "platform/core/gameobject.h"


qm::Component* PlayIconAnimation(qm::GameObject* icon, const char* clip);

qm::Component* PlayIconAnimation(qm::GameObject* icon, const char* clip) {
  qm::Animation* anim = icon ? icon->GetComponent<qm::Animation>() : nullptr;
  if (anim) anim->Play(clip);
  return anim;
}
