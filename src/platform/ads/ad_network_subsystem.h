#pragma once
// Hooks the simulated ad network into the World's frame: its due events are delivered at the
// start of every frame (BeginFrame) at the world's real time since start-up, and the network's
// application pause goes to every component's OnApplicationPause.
//
// The engine adds one per World; game code reaches the network through the World:
//   AdNetwork* ads = AdNetworkSubsystem::Find();   // null when the world has none

#include "platform/ads/ad_network.h"
#include "platform/core/world.h"

namespace qm {

class AdNetworkSubsystem final : public Subsystem {
 public:
  AdNetworkSubsystem(World& world, AdSettings settings);
  ~AdNetworkSubsystem() override;

  AdNetwork& network() { return network_; }
  void BeginFrame() override;

  // The network of the current World, or null.
  static AdNetwork* Find();
  // Creates the subsystem on `world` and returns its network.
  static AdNetwork& Install(World& world, AdSettings settings);

 private:
  void ForwardPause(bool paused);

  World& world_;
  AdNetwork network_;
};

}  // namespace qm
