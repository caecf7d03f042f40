"""Facts of the game that more than one content tool needs, stated once.

The tools import these names; nothing else repeats them. A change here is a change to the
game: rerun every generator (python3 tools/regenerate.py) and commit the output.
"""

# Career levels, numbered 1..LEVEL_COUNT; the career scene holds one level group per number and
# the garage one level button per number.
LEVEL_COUNT = 60

# The traffic cars: name, paint colour (RGBA), shell size (width, height, length in metres),
# shell centre height, cabin size, cabin offset along z, roof sign, cruise speed (m/s).
# tools/traffic_content.py writes one prefab per entry; every traffic system spawns from all.
TRAFFIC_CARS = [
    ("SedanRed", [0.72, 0.08, 0.07, 1], [1.72, 0.62, 4.3], 0.56, [1.52, 0.5, 2.2], -0.15, False, 11.5),
    ("SedanBlue", [0.1, 0.22, 0.6, 1], [1.72, 0.62, 4.3], 0.56, [1.52, 0.5, 2.2], -0.15, False, 11.0),
    ("CompactGreen", [0.2, 0.5, 0.25, 1], [1.64, 0.64, 3.7], 0.55, [1.44, 0.5, 1.9], -0.25, False, 10.5),
    ("CompactWhite", [0.88, 0.88, 0.86, 1], [1.64, 0.64, 3.7], 0.55, [1.44, 0.5, 1.9], -0.25, False, 11.0),
    ("TaxiYellow", [0.95, 0.75, 0.08, 1], [1.72, 0.62, 4.3], 0.56, [1.52, 0.5, 2.2], -0.15, True, 12.0),
    ("VanGrey", [0.45, 0.47, 0.5, 1], [1.8, 1.25, 4.4], 0.9, [1.7, 0.35, 1.0], 1.35, False, 10.0),
]


def traffic_car_assets():
    return [{"asset": "Prefabs/Traffic/" + c[0]} for c in TRAFFIC_CARS]


# ---- the economy ------------------------------------------------------------------------------
# Every amount of coins the game pays or asks, in one table. Rewards are paid by a level's
# referee on a win with 0, 1, 2 or 3 touches (3, 2, 1 and no stars); a city coin pays once, when
# first collected; the daily reward is claimed in the garage, the first one on the first day.
# Cars are in garage order (the template files sorted by name): "free" is owned from the start,
# "coins" is bought at its price, "video" is unlocked by a rewarded video and has no price.
#
# Aims, checked by `python3 tools/game_facts.py --economy` (a ctest): the first five career
# levels won with three stars buy the cheapest car; the whole career with three stars buys
# about half of the cars (the free car counted); the dearest car needs more than the career.
def _generated_rewards(first, last, coins, step):
    """Rows for the generated levels first..last: `coins` for a clean win, rising by `step` a
    level; one touch pays 60 %, two 30 % (to the nearest 5), three nothing."""
    rows = []
    for n in range(first, last + 1):
        c = coins + step * (n - first)
        rows.append((c, 5 * round(c * 0.6 / 5), 5 * round(c * 0.3 / 5), 0))
    return rows


ECONOMY = {
    "level_rewards": [  # career level 1..LEVEL_COUNT: coins for 0, 1, 2, 3 touches
        (100, 60, 30, 0),
        (110, 65, 35, 0),
        (120, 70, 35, 0),
        (130, 80, 40, 0),
        (150, 90, 45, 0),
        (170, 100, 50, 0),
        (190, 115, 55, 0),
        (210, 125, 65, 0),
        (230, 140, 70, 0),
        (260, 155, 80, 0),
        (300, 180, 90, 0),
        (350, 210, 105, 0),
        # The generated levels, ordered by difficulty, pay a little more each.
        *_generated_rewards(13, LEVEL_COUNT, 360, 10),
    ],
    "cars": [  # template, unlock, price in coins
        ("Hatchback", "free", 0),
        ("Pickup", "coins", 500),
        ("Roadster", "coins", 40000),
        ("Saloon", "coins", 12000),
        ("Suv", "video", 0),
        ("Van", "video", 0),
    ],
    "city_coin": 5,        # each of the city's coins, once
    "daily_reward": 200,   # one claim a day
}


def level_reward(level, touches):
    """Coins for a win of career level `level` (1-based) with `touches` counted touches (0..3)."""
    return ECONOMY["level_rewards"][level - 1][touches]


def car_price(template):
    for name, _, price in ECONOMY["cars"]:
        if name == template:
            return price
    raise KeyError(template)


def economy_report():
    """The coins after each level won with three stars, and the first level after which each car
    is affordable: on its own, and buying the coin cars cheapest first. Returns (text, problems)."""
    rewards = ECONOMY["level_rewards"]
    lines, problems = [], []
    if len(rewards) != LEVEL_COUNT:
        problems.append("%d level rewards for %d levels" % (len(rewards), LEVEL_COUNT))
    for n, r in enumerate(rewards, 1):
        if list(r) != sorted(r, reverse=True) or min(r) < 0:
            problems.append("level %d: rewards must not rise with more touches, nor be negative: %s" % (n, r))
    shop = sorted((price, name) for name, unlock, price in ECONOMY["cars"] if unlock == "coins")
    total_cars = len(ECONOMY["cars"])
    free = sum(1 for _, unlock, _ in ECONOMY["cars"] if unlock == "free")
    coins, cumulative = 0, []
    lines.append("coins after each career level won with three stars:")
    for n, r in enumerate(rewards, 1):
        coins += r[0]
        cumulative.append(coins)
        lines.append("  level %2d: +%4d -> %5d" % (n, r[0], coins))

    def first_level(amount):
        return next((n for n, c in enumerate(cumulative, 1) if c >= amount), None)

    lines.append("first level after which each car is affordable (on its own / buying cheapest first):")
    spent, bought = 0, free
    for price, name in shop:
        alone = first_level(price)
        spent += price
        in_turn = first_level(spent)
        bought += in_turn is not None
        lines.append("  %-9s %5d coins: %s / %s" % (name, price, "level %d" % alone if alone else "not in the career",
                                                   "level %d" % in_turn if in_turn else "not in the career"))
    for name, unlock, _ in ECONOMY["cars"]:
        if unlock != "coins":
            lines.append("  %-9s %s" % (name, "owned from the start" if unlock == "free" else "unlocked by a video"))
    lines.append("the career with three stars buys %d of the %d cars (the free one counted); "
                 "the first daily reward adds %d, the city's coins %d each"
                 % (bought, total_cars, ECONOMY["daily_reward"], ECONOMY["city_coin"]))
    cheapest = first_level(shop[0][0]) if shop else None
    if cheapest is None or cheapest > 5:
        problems.append("the first five levels with three stars do not buy the cheapest car")
    if not 0.4 <= bought / total_cars <= 0.6:
        problems.append("the career buys %d of %d cars, not about half" % (bought, total_cars))
    if shop and cumulative[-1] >= sum(p for p, _ in shop):
        problems.append("the career alone buys every car")
    if ECONOMY["city_coin"] <= 0 or ECONOMY["daily_reward"] <= 0:
        problems.append("city coins and the daily reward must pay something")
    return "\n".join(lines), problems


if __name__ == "__main__":
    import argparse
    import sys
    p = argparse.ArgumentParser(description="The game's shared facts.")
    p.add_argument("--economy", action="store_true", help="print the economy's progression; fail when it misses its aims")
    args = p.parse_args()
    if args.economy:
        text, problems = economy_report()
        print(text)
        for line in problems:
            print("economy: " + line)
        sys.exit(1 if problems else 0)
    p.print_help()
