"""Facts of the game that more than one content tool needs, stated once.

The tools import these names; nothing else repeats them. A change here is a change to the
game: rerun every generator (tests/content/regenerate.sh lists them) and commit the output.
"""

# Career levels, numbered 1..LEVEL_COUNT; the career scene holds one level group per number and
# the garage one level button per number.
LEVEL_COUNT = 12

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
