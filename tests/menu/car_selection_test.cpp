// The car on show, ownership, the lock and Play, and priced purchases through the confirmation
// dialog and the coin wallet, on a small garage built in the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/buy_button.h"
#include "menu/car_load.h"
#include "menu/car_lock.h"
#include "menu/car_selection.h"
#include "menu/character_selection.h"
#include "menu/menu_test_util.h"
#include "menu/menu_windows.h"
#include "menu/purchases.h"
#include "platform/core/log.h"
#include "platform/ui/canvas.h"

namespace Quillmoor::Menu::Testing {
namespace {

// Four cars (car 2 is the offer car, car 3 the special car), a Play button, the lock with its
// buy button, the confirmation dialog and the wallet.
std::string Garage(int cars = 4) {
  // Prices follow the index: car 0 costs 0, car 1 costs 1000, car 2 costs 2000 and car 3 costs
  // 3000. The purchase tests count on these numbers.
  std::string templates, data;
  for (int i = 0; i < cars; ++i) {
    // The templates are inactive and named Car0, Car1 and so on. The cars on show are their
    // clones, so the tests look for names ending in (Clone). Each template ends in a comma because
    // more objects always follow it.
    templates += R"({ "id": "car)" + std::to_string(i) + R"(", "name": "Car)" + std::to_string(i) +
                 R"(", "active": false, "children": [ {"id": "b)" + std::to_string(i) + R"("} ] },)";
    // The comma goes in front of every entry but the first, so the list has none left over at its
    // end.
    data += std::string(i ? "," : "") + R"({ "Prefab": {"ref": "car)" + std::to_string(i) + R"("}, "Price": )" +
            std::to_string(1000 * i) + R"(, "Name": "CAR)" + std::to_string(i) + R"(" })";
  }
  // The wallet's panel and its text both point at the one Message object, so a test can read from
  // it both whether a message is up and what it says.
  return "[" + templates + R"(
    { "id": "spot", "transform": { "position": [1, 0, 2] } },
    { "id": "garage", "name": "Garage", "components": [ { "type": "CarSelection", "fields": {
        "_carsTransform": {"ref": "spot"}, "_carsData": [)" + data + R"(] } } ] },
    { "id": "play", "name": "PlayButton", "components": [ { "type": "PlayButton" } ] },
    { "id": "lock", "name": "Lock", "components": [ { "type": "CanvasGroup" }, { "type": "Lock" } ],
      "children": [
        { "id": "buy", "name": "BuyCarButton", "components": [ { "type": "Button" },
          { "type": "BuyCarButton", "fields": { "_carSelection": {"ref": "garage"} } } ] } ] },
    { "id": "wallet", "name": "Wallet", "components": [ { "type": "CoinWallet", "fields": {
        "_messagePanel": {"ref": "message"}, "_messageText": {"ref": "message"}, "_balanceText": {"ref": "balance"} } } ] },
    { "id": "balance", "name": "Balance", "components": [ { "type": "Text" } ] },
    { "id": "message", "name": "Message", "components": [ { "type": "Text" } ] },
    { "id": "dialog", "name": "Dialog", "components": [ { "type": "PurchaseConfirmationDialog", "fields": {
        "_window": {"ref": "window"} } } ],
      "children": [ { "id": "window", "name": "DialogWindow" } ] }
  ])";
}

// Start() loads the garage and runs one frame, returning false if the scene does not load. Values
// that the garage should find at its start have to be put into the store before that call. The
// helpers look objects up by name, so only one garage should be loaded at a time.
class CarSelectionTest : public MenuTest {
 protected:
  bool Start(int cars = 4) {
    if (!Load(Garage(cars))) return false;
    Frame();
    return true;
  }
  CarSelection* selection() { return Get<CarSelection>("Garage"); }
  // The clone of car `i` on show (exactly one is active).
  static std::vector<std::string> ShownCars() {
    // Looks past the four cars of the default garage and collects every active clone, so comparing
    // the whole list catches a second car left on show as well as a wrong one.
    std::vector<std::string> out;
    for (int i = 0; i < 8; ++i)
      if (Active("Car" + std::to_string(i) + "(Clone)")) out.push_back("Car" + std::to_string(i));
    return out;
  }
  bool LockShown() { return Get<Lock>("Lock")->shown(); }
  void Buy() {
    // The press only asks for the purchase. Paying needs a Confirm() on the dialog afterwards.
    Get<qm::Button>("BuyCarButton")->Press();
  }
};

TEST_F(CarSelectionTest, AFirstStartOwnsAndShowsCarZero) {
  ASSERT_TRUE(Start());
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(store.GetInt("CarIndex", -1), 0);
  EXPECT_EQ(store.GetInt("BoughtCar0", -1), 1);
  EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car0"});
  // The cars are spawned under the spot, at its position.
  EXPECT_EQ(qm::GameObject::Find("Car0(Clone)")->transform()->position(), (qm::Vector3{1, 0, 2}));
}

TEST_F(CarSelectionTest, AStoredIndexOutsideTheListShowsCarZeroAndStoresIt) {
  // With four cars the valid indices are 0 to 3, so 4 is the first one past the end, 99 is far
  // outside and -1 lies below the start.
  for (int stored : {4, 99, -1}) {
    SCOPED_TRACE(stored);
    store.SetInt("CarIndex", stored);
    ASSERT_TRUE(Start());
    EXPECT_EQ(selection()->GetCarIndex(), 0);
    // The default differs from both 0 and the stored -1, so neither a missing key nor an unchanged
    // value can pass.
    EXPECT_EQ(store.GetInt("CarIndex", -7), 0);
    EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car0"});
    // The old garage has to go before the next pass loads another with the same names, or the
    // lookups could find the wrong objects.
    world.UnloadScene(world.activeScene());
    Frame();
    Reset();
  }
}

// A car stepped onto in an earlier visit, never bought: the next visit opens on it under its
// lock, without Play, and keeps the choice.
TEST_F(CarSelectionTest, AStoredCarNotOwnedOpensUnderItsLock) {
  store.SetInt("CarIndex", 1);
  ASSERT_TRUE(Start());
  Frame();
  EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car1"});
  EXPECT_TRUE(LockShown());
  EXPECT_FALSE(Active("PlayButton"));
  EXPECT_EQ(store.GetInt("CarIndex", -1), 1);
}

TEST_F(CarSelectionTest, StepsWrapAtBothEndsAndStoreTheCarOnShowOwnedOrNot) {
  ASSERT_TRUE(Start());
  // Left from car 0 wraps to car 3, right from there wraps back to 0, and one more step right
  // reaches car 1.
  selection()->SelectLeft();
  EXPECT_EQ(selection()->GetCarIndex(), 3);
  EXPECT_EQ(store.GetInt("CarIndex", -1), 3);
  EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car3"});
  selection()->SelectRight();
  EXPECT_EQ(selection()->GetCarIndex(), 0);
  selection()->SelectRight();
  EXPECT_EQ(store.GetInt("CarIndex", -1), 1) << "a car that is not owned is stored too";
}

TEST_F(CarSelectionTest, ACarNotOwnedHidesPlayAndShowsTheLockAndOnlyOneCountsAsOwned) {
  store.SetInt("BoughtCar1", 2);  // any value but 1 is not owned
  store.SetInt("BoughtCar2", 1);
  ASSERT_TRUE(Start());
  std::vector<std::string> order;
  // The three listeners write to one list, so the test checks the order of the events and not just
  // that they were raised.
  MenuUIEvents::OnEndChoosingSpecialCar.Add(this, nullptr, [&] { order.push_back("EndSpecial"); });
  MenuUIEvents::OnEndChoosingCar.Add(this, nullptr, [&] { order.push_back("End"); });
  MenuUIEvents::OnChoosingCar.Add(this, nullptr, [&] { order.push_back("Choosing"); });

  selection()->SelectRight();
  EXPECT_EQ(order, (std::vector<std::string>{"EndSpecial", "Choosing"}));
  EXPECT_FALSE(Active("PlayButton"));
  EXPECT_TRUE(LockShown());
  EXPECT_TRUE(Get<qm::CanvasGroup>("Lock")->blocksRaycasts) << "the covered controls take no press";

  order.clear();
  // Car 2 was stored as bought, so this step ends with End where the step to car 1 ended with
  // Choosing.
  selection()->SelectRight();
  EXPECT_EQ(order, (std::vector<std::string>{"EndSpecial", "End"}));
  EXPECT_TRUE(Active("PlayButton"));
  EXPECT_FALSE(LockShown());
}

TEST_F(CarSelectionTest, RewardedUnlocksOwnAndShowTheLastTwoCarsButDoNotMoveAnOwnedChoice) {
  ASSERT_TRUE(Start());
  // Car 2 is not owned yet, so the unlock both records it and moves the choice to it. With four
  // cars the offer car is index 2 and the special car index 3.
  selection()->UnlockOfferCar();
  EXPECT_EQ(store.GetInt("BoughtCar2", 0), 1);
  EXPECT_EQ(selection()->GetCarIndex(), 2);
  selection()->UnlockSpecialCar();
  EXPECT_EQ(store.GetInt("BoughtCar3", 0), 1);
  EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car3"});
  EXPECT_TRUE(Active("PlayButton"));

  // The gates raise their unlock again at every garage start: the player's car stays on show.
  selection()->SetCarIndex(0, true);
  // Car 2 is owned by now, so the same call has to leave the choice on car 0.
  selection()->UnlockOfferCar();
  EXPECT_EQ(selection()->GetCarIndex(), 0);
  EXPECT_EQ(store.GetInt("CarIndex", -1), 0);
}

TEST_F(CarSelectionTest, RewardedBuyOwnsTheCarOnShowAndLiftsTheLock) {
  ASSERT_TRUE(Start());
  selection()->SetCarIndex(1, true);
  ASSERT_TRUE(LockShown());
  // No coins were stored and car 1 costs 1000, so ownership here cannot come from a payment.
  Get<BuyCarButton>("BuyCarButton")->RewardedBuy();
  EXPECT_EQ(store.GetInt("BoughtCar1", 0), 1);
  EXPECT_FALSE(LockShown());
  EXPECT_TRUE(Active("PlayButton"));
}

TEST_F(CarSelectionTest, APurchaseWithEnoughCoinsPaysOwnsAndShowsTheBalance) {
  store.SetInt("Coins", 2500);
  ASSERT_TRUE(Start());
  EXPECT_EQ(Get<qm::Text>("Balance")->text, "2500");
  // Car 2 costs 2000, so 2500 coins leave 500 after the purchase.
  selection()->SetCarIndex(2, true);
  int confirmations = 0;
  MenuUIEvents::OnConfirmButtonClicked.Add(this, nullptr, [&] { ++confirmations; });

  Buy();
  EXPECT_TRUE(Active("DialogWindow"));
  EXPECT_EQ(store.GetInt("Coins", 0), 2500) << "nothing is paid before the player confirms";
  Get<PurchaseConfirmationDialog>("Dialog")->Confirm();
  EXPECT_FALSE(Active("DialogWindow"));
  EXPECT_EQ(store.GetInt("Coins", 0), 500);
  EXPECT_EQ(store.GetInt("BoughtCar2", 0), 1);
  EXPECT_EQ(Get<qm::Text>("Balance")->text, "500");
  EXPECT_FALSE(LockShown());
  EXPECT_TRUE(Active("PlayButton"));
  EXPECT_EQ(confirmations, 1);
}

TEST_F(CarSelectionTest, TooFewCoinsOrACancelChangeNothing) {
  // Car 1 costs 1000, so 300 coins fall 700 short, the number the message has to name.
  store.SetInt("Coins", 300);
  ASSERT_TRUE(Start());
  selection()->SetCarIndex(1, true);

  Buy();
  // Cancelling comes first, while no message has been shown, so a message here could only come
  // from the cancel itself.
  Get<PurchaseConfirmationDialog>("Dialog")->Cancel();
  EXPECT_FALSE(Active("Message"));
  EXPECT_FALSE(store.HasKey("BoughtCar1"));

  Buy();
  Get<PurchaseConfirmationDialog>("Dialog")->Confirm();
  EXPECT_EQ(store.GetInt("Coins", 0), 300);
  EXPECT_FALSE(store.HasKey("BoughtCar1"));
  EXPECT_TRUE(LockShown());
  ASSERT_TRUE(Active("Message"));
  EXPECT_EQ(Get<qm::Text>("Message")->text, "Not enough coins: 700 more needed");
  Run(3.2);
  EXPECT_FALSE(Active("Message")) << "the message goes after a few seconds";
}

TEST_F(CarSelectionTest, ABuyPressWithNoConfirmationListenerChangesNothing) {
  store.SetInt("Coins", 5000);
  ASSERT_TRUE(Start());
  selection()->SetCarIndex(1, true);
  // The coins would cover car 1 five times over, so once the dialog is gone its absence is the
  // only thing that can stop the purchase.
  qm::GameObject::Find("Dialog")->SetActive(false);
  world.Step(kFrame);
  Destroy(qm::GameObject::Find("Dialog"));
  Frame();
  Buy();
  EXPECT_EQ(store.GetInt("Coins", 0), 5000);
  EXPECT_FALSE(store.HasKey("BoughtCar1"));
}

// Exactly one component answers a purchase: without a wallet the request is refused (and said
// so); a second wallet is a programmer error that the check refuses, leaving the first to pay.
TEST_F(CarSelectionTest, APurchaseHasExactlyOneAnswerer) {
  store.SetInt("Coins", 5000);
  ASSERT_TRUE(Start());
  // The capture has to begin before the second wallet is added, because the failed check is logged
  // while that component is being added.
  qm::LogCapture log;
  qm::GameObject* second = qm::GameObject::Create("SecondWallet");
  second->AddComponent<CoinWallet>();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Error, "check failed"));
  selection()->SetCarIndex(1, true);
  Buy();
  Get<PurchaseConfirmationDialog>("Dialog")->Confirm();
  // One payment of 1000 leaves 4000. If both wallets had answered, 3000 would be left.
  EXPECT_EQ(store.GetInt("Coins", 0), 4000) << "paid once";
  EXPECT_EQ(store.GetInt("BoughtCar1", 0), 1);

  // Both wallets go, so nothing is left to answer. The remaining 4000 coins would pay for car 2 at
  // 2000, which rules out a refusal for lack of coins.
  Destroy(qm::GameObject::Find("Wallet"));
  Destroy(second);
  Frame();
  selection()->SetCarIndex(2, true);
  Buy();
  Get<PurchaseConfirmationDialog>("Dialog")->Confirm();
  EXPECT_TRUE(log.Contains(qm::LogLevel::Warning, "refused: no coin wallet in the scene"));
  EXPECT_EQ(store.GetInt("Coins", 0), 4000);
  EXPECT_FALSE(store.HasKey("BoughtCar2"));
  EXPECT_TRUE(LockShown());
}

TEST_F(CarSelectionTest, TheWalletRefusesANegativePriceAndKeepsItsBalance) {
  store.SetInt("Coins", 10);
  ASSERT_TRUE(Start());
  int answers = 0;
  // Starts as true, so a false can only have been written by the callback.
  bool answer = true;
  // Goes straight to the wallet without the dialog. Simply subtracting -50 would raise the balance
  // from 10 to 60, so the check for 10 shows that the price was turned down.
  PurchaseEvents::RequestPurchase(-50, [&](bool ok) {
    ++answers;
    answer = ok;
  });
  // Read with no frame in between, so the answer has to arrive before RequestPurchase returns, and
  // exactly once.
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(answer);
  EXPECT_EQ(store.GetInt("Coins", 0), 10);
}

}  // namespace
}  // namespace Quillmoor::Menu::Testing
