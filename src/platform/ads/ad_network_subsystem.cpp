/*
 * Binds one ad network to one World: BeginFrame pumps the network's queue, and a pause event
 * raised during that pump comes back through ForwardPause to the same World within the call.
 */
#include "platform/ads/ad_network_subsystem.h"

#include <memory>
#include <utility>

namespace qm {

AdNetworkSubsystem::AdNetworkSubsystem(World& world, AdSettings settings)
    : world_(world), network_(std::move(settings)) {
  network_.onApplicationPause.Add(this, &AdNetworkSubsystem::ForwardPause);
}

AdNetworkSubsystem::~AdNetworkSubsystem() {
  // Must name the same object and method as the constructor's Add to match it.
  network_.onApplicationPause.Remove(this, &AdNetworkSubsystem::ForwardPause);
}

void AdNetworkSubsystem::BeginFrame() { network_.DeliverDue(Time::realtimeAsDouble()); }

void AdNetworkSubsystem::ForwardPause(bool paused) { world_.SendApplicationPause(paused); }

// The pointer aims into the subsystem, so it must not outlive it.
AdNetwork* AdNetworkSubsystem::Find() {
  World* w = World::CurrentOrNull();
  if (!w) return nullptr;
  AdNetworkSubsystem* s = w->GetSubsystem<AdNetworkSubsystem>();
  return s ? &s->network() : nullptr;
}

AdNetwork& AdNetworkSubsystem::Install(World& world, AdSettings settings) {
  return world.AddSubsystem(std::make_unique<AdNetworkSubsystem>(world, std::move(settings)))->network();
}

}  // namespace qm
