// The literal word tables of the visual vocabulary, each as it is written: sets in plain character order
// where their order has no meaning, lists and mappings in their own order. The vocabulary builds every
// derived table from these at its first use (visual_words/build.cpp).
#include "kvbase/visual_words/literals.h"

namespace kvbase::visual_words::literals {

namespace {

// Mostly singular names; "geese" and "mice" are here beside "goose" and "mouse", to which
// IRREGULAR maps them. "cat" and "dog" are absent and stand in PET_WORDS. The array takes its
// length from the list, so a word is added without a count, but a forgotten comma makes the
// compiler join two neighbouring literals into one word that matches nothing.
constexpr std::string_view CREATURES_[] = {
    "addax",       "adder",        "adelie",      "albatross",   "alligator",   "alpaca",        "anaconda",
    "anchovy",     "anemone",      "angelfish",   "ant",         "anteater",    "antelope",      "aphid",
    "armadillo",   "auk",          "avocet",      "axolotl",     "baboon",      "badger",        "barnacle",
    "barracuda",   "bass",         "bat",         "bear",        "beaver",      "bee",           "beetle",
    "beluga",      "bison",        "bittern",     "blackbird",   "boa",         "boar",          "bobcat",
    "booby",       "buffalo",      "bumblebee",   "bunting",     "bustard",     "butterfly",     "buzzard",
    "caiman",      "calf",         "camel",       "capybara",    "caracal",     "cardinal",      "caribou",
    "carp",        "cassowary",    "caterpillar", "catfish",     "cattle",      "centipede",     "chaffinch",
    "chameleon",   "chamois",      "cheetah",     "chimpanzee",  "chinchilla",  "chinstrap",     "chipmunk",
    "cicada",      "clam",         "clownfish",   "coati",       "cobra",       "cockatoo",      "cod",
    "condor",      "coot",         "cormorant",   "cougar",      "cow",         "coyote",        "crab",
    "crane",       "cricket",      "crocodile",   "crow",        "cuckoo",      "curlew",        "cuttlefish",
    "damselfly",   "deer",         "dingo",       "dolphin",     "dormouse",    "dove",          "dragonfly",
    "dromedary",   "duck",         "dugong",      "eagle",       "earthworm",   "echidna",       "eel",
    "egret",       "eider",        "eland",       "elephant",    "elk",         "emperor",       "emu",
    "ermine",      "falcon",       "fawn",        "fennec",      "finch",       "firefly",       "fish",
    "flamingo",    "flounder",     "fox",         "frigatebird", "frog",        "fulmar",        "gannet",
    "gazelle",     "gecko",        "geese",       "gentoo",      "gharial",     "gibbon",        "giraffe",
    "gnat",        "goat",         "godwit",      "goldfinch",   "goose",       "gorilla",       "goshawk",
    "grasshopper", "grebe",        "grouper",     "grouse",      "guanaco",     "guillemot",     "gull",
    "halibut",     "hare",         "harrier",     "hawk",        "hedgehog",    "heron",         "herring",
    "hippo",       "hippopotamus", "hog",         "honeybee",    "hoopoe",      "hornbill",      "hornet",
    "horse",       "hummingbird",  "humpback",    "hyena",       "hyrax",       "ibex",          "ibis",
    "iguana",      "impala",       "jackal",      "jackdaw",     "jaguar",      "jay",           "jellyfish",
    "jerboa",      "kangaroo",     "kestrel",     "kingfisher",  "kite",        "kittiwake",     "kiwi",
    "koala",       "komodo",       "kookaburra",  "krill",       "kudu",        "ladybird",      "ladybug",
    "langur",      "lapwing",      "lark",        "leech",       "lemming",     "lemur",         "leopard",
    "limpet",      "linnet",       "lion",        "lioness",     "lionfish",    "lizard",        "llama",
    "lobster",     "locust",       "loon",        "loris",       "lynx",        "macaque",       "macaw",
    "mackerel",    "magpie",       "mallard",     "mamba",       "manatee",     "manta",         "mantis",
    "marlin",      "marmot",       "marten",      "meerkat",     "merlin",      "mice",          "midge",
    "millipede",   "mink",         "minke",       "mole",        "mongoose",    "monkey",        "moorhen",
    "moose",       "moray",        "mosquito",    "moth",        "mouse",       "murre",         "muskox",
    "muskrat",     "mussel",       "narwhal",     "newt",        "nightingale", "nightjar",      "ocelot",
    "octopus",     "okapi",        "opossum",     "orangutan",   "orca",        "oriole",        "oryx",
    "osprey",      "ostrich",      "otter",       "owl",         "oyster",      "oystercatcher", "panda",
    "parakeet",    "parrot",       "parrotfish",  "partridge",   "peacock",     "peccary",       "pelican",
    "penguin",     "peregrine",    "petrel",      "pheasant",    "pig",         "pigeon",        "pika",
    "pike",        "pipefish",     "pipit",       "plankton",    "platypus",    "plover",        "pony",
    "porcupine",   "porpoise",     "possum",      "prawn",       "pronghorn",   "ptarmigan",     "puffin",
    "puma",        "python",       "quail",       "quokka",      "rabbit",      "raccoon",       "rail",
    "rattlesnake", "raven",        "reindeer",    "rhino",       "rhinoceros",  "robin",         "rook",
    "sable",       "sailfish",     "salamander",  "salmon",      "sandgrouse",  "sandpiper",     "sardine",
    "scallop",     "scorpion",     "seagull",     "seahorse",    "seal",        "seaotter",      "serval",
    "shark",       "shearwater",   "sheep",       "shrew",       "shrike",      "shrimp",        "sidewinder",
    "silkworm",    "skink",        "skua",        "skunk",       "sloth",       "slug",          "snail",
    "snake",       "snipe",        "sparrow",     "sparrowhawk", "spider",      "sponge",        "spoonbill",
    "springbok",   "squid",        "squirrel",    "stag",        "starfish",    "starling",      "stingray",
    "stoat",       "stork",        "swallow",     "swan",        "swordfish",   "tapir",         "tarantula",
    "tarsier",     "teal",         "termite",     "tern",        "terrapin",    "thrush",        "tiger",
    "toad",        "tortoise",     "toucan",      "trout",       "tuatara",     "tuna",          "turtle",
    "urchin",      "vicuna",       "viper",       "vole",        "vulture",     "wagtail",       "wallaby",
    "walrus",      "warbler",      "warthog",     "wasp",        "weasel",      "weevil",        "whale",
    "wheatear",    "wildcat",      "wildebeest",  "wolf",        "wolverine",   "wombat",        "woodpecker",
    "worm",        "wrasse",       "wren",        "yak",         "zebra",
};

// Landscape, weather, plants and sky, mostly in the singular, together with proper names of
// regions. The names in NAMED_LANDS are all repeated here, so a region added there has its
// counterpart to add in this list.
constexpr std::string_view SETTING_[] = {
    "abyss",      "acacia",        "alaska",    "alps",          "amazon",    "andes",       "antarctic",
    "antarctica", "arctic",        "arroyo",    "asteroid",      "atacama",   "atlantic",    "atoll",
    "aurora",     "badlands",      "bamboo",    "baobab",        "bark",      "bay",         "bayou",
    "beach",      "berg",          "birch",     "blizzard",      "blossom",   "bog",         "borneo",
    "boulder",    "branch",        "breaker",   "breakers",      "breeze",    "brook",       "bush",
    "butte",      "cactus",        "canopy",    "canyon",        "caribbean", "cattail",     "cave",
    "cavern",     "cedar",         "clearing",  "cliff",         "cloud",     "coast",       "coastline",
    "comet",      "cone",          "congo",     "constellation", "coral",     "cosmos",      "cove",
    "crater",     "creek",         "current",   "cypress",       "dawn",      "dell",        "delta",
    "depths",     "desert",        "driftwood", "drizzle",       "dune",      "dusk",        "dust",
    "eclipse",    "erg",           "estuary",   "eucalyptus",    "fen",       "fern",        "fir",
    "floe",       "floodplain",    "flower",    "foam",          "fog",       "foothill",    "forest",
    "frost",      "fungus",        "galaxy",    "gale",          "geyser",    "glacier",     "glade",
    "gobi",       "gorge",         "grass",     "grassland",     "gravel",    "greenland",   "hail",
    "hamada",     "harbor",        "harbour",   "haze",          "headland",  "heath",       "heather",
    "hill",       "hillside",      "himalaya",  "himalayas",     "hollow",    "horizon",     "hotspring",
    "ice",        "iceberg",       "icecap",    "icefield",      "iceland",   "icicle",      "inlet",
    "island",     "islet",         "ivy",       "jungle",        "kalahari",  "kelp",        "kelpforest",
    "lagoon",     "lake",          "lapland",   "lava",          "leaf",      "liana",       "lichen",
    "lightning",  "lily",          "lotus",     "lunar",         "mangrove",  "maple",       "marsh",
    "meadow",     "mediterranean", "mesa",      "meteor",        "midnight",  "mist",        "mojave",
    "moon",       "moonlight",     "moonrise",  "moonscape",     "moor",      "moorland",    "moss",
    "mountain",   "mudflat",       "mushroom",  "namib",         "nebula",    "negev",       "nightfall",
    "oak",        "oasis",         "ocean",     "okavango",      "orbit",     "orchid",      "outback",
    "outcrop",    "overcast",      "pacific",   "palm",          "papyrus",   "patagonia",   "peak",
    "pebble",     "permafrost",    "petal",     "pine",          "plain",     "planet",      "plateau",
    "polar",      "pond",          "prairie",   "rain",          "rainbow",   "rainfall",    "rainforest",
    "rapids",     "redwood",       "reed",      "reedbed",       "reef",      "ridge",       "river",
    "riverbank",  "rock",          "rockies",   "rockpool",      "root",      "rush",        "sahara",
    "sahel",      "saltflat",      "sand",      "sandbar",       "sandstone", "sandstorm",   "savanna",
    "savannah",   "scree",         "scrub",     "scrubland",     "sea",       "seabed",      "seafloor",
    "seagrass",   "seamount",      "seaweed",   "seed",          "sequoia",   "serengeti",   "shell",
    "shoal",      "shore",         "shoreline", "shrub",         "siberia",   "sinai",       "sky",
    "skyscape",   "slope",         "snow",      "snowdrift",     "snowfall",  "snowfield",   "snowstorm",
    "solar",      "sonoran",       "space",     "spray",         "spring",    "spruce",      "star",
    "stardust",   "starfield",     "starlight", "steppe",        "storm",     "stream",      "summit",
    "sunlight",   "sunrise",       "sunset",    "supernova",     "surf",      "surface",     "svalbard",
    "swamp",      "swell",         "talus",     "thicket",       "thunder",   "tide",        "tidepool",
    "tree",       "trench",        "trunk",     "tundra",        "twilight",  "undergrowth", "underwater",
    "universe",   "valley",        "veld",      "veldt",         "vine",      "void",        "volcano",
    "wadi",       "waterfall",     "wave",      "wetland",       "whitecap",  "willow",      "wind",
    "wood",       "woodland",
};

// Traces and parts of animals and trees, in the singular. "driftwood" is a setting as well, and
// "fur" is also one of the MADE_THINGS.
constexpr std::string_view DETAIL_[] = {
    "antler", "burrow", "den", "driftwood", "egg", "feather", "footprint", "fur", "hive",
    "hoof",   "horn",   "log", "nest",      "paw", "stump",   "track",     "web",
};

// The same six words make up the "pets" family further down and are also in HUMAN_BAN and
// LIVESTOCK, so a pet added here alone leaves those three without it.
constexpr std::string_view PET_WORDS_[] = {
    "cat", "cats", "dog", "dogs", "horse", "horses",
};

// Wrecks in both numbers. "wreck", "wreckage" and "shipwreck" also stand in POLAR_BANS, the two
// plurals do not.
constexpr std::string_view MADE_SUBJECTS_[] = {
    "shipwreck", "shipwrecks", "wreck", "wreckage", "wrecks",
};

// Light, weather, water and filming words that fit almost any scene. Many of them, such as
// "ocean", "storm" and "moon", are in SETTING too, so a word can be a setting and generic at once.
constexpr std::string_view GENERIC_WORDS_[] = {
    "aerial",  "breeze",    "cloud",    "clouds",   "cloudscape", "cloudy",    "current",  "currents",
    "dawn",    "depth",     "depths",   "drizzle",  "dusk",       "fog",       "gale",     "haze",
    "horizon", "landscape", "lapse",    "light",    "lightning",  "lights",    "midnight", "mist",
    "moon",    "moonlight", "moonrise", "nature",   "night",      "nightfall", "ocean",    "overcast",
    "rain",    "rainfall",  "scenery",  "sea",      "skies",      "sky",       "star",     "starlight",
    "stars",   "storm",     "sun",      "sunlight", "sunrise",    "sunset",    "surface",  "thunder",
    "time",    "timelapse", "twilight", "view",     "water",      "wave",      "waves",    "weather",
    "wind",    "winds",
};

// Worlds and objects beyond the night sky's general look. The list has no word in common with
// COSMOS_SKY, so a word moved from one to the other has to be taken out of the first.
constexpr std::string_view COSMOS_FAR_[] = {
    "asteroid", "asteroids", "jupiter",    "lunar",  "mars",   "mercury", "moonscape", "nebula",
    "nebulae",  "neptune",   "orbit",      "orbits", "planet", "planets", "pluto",     "saturn",
    "solar",    "supernova", "supernovae", "uranus", "venus",  "void",
};

// Words for the sky as a whole. "milky" is the first half of a two-word name, the form a one-word
// lookup can meet; COSMOS_PLACES holds the whole phrase.
constexpr std::string_view COSMOS_SKY_[] = {
    "andromeda", "cosmos", "galaxies", "galaxy",    "milky",
    "skyscape",  "space",  "stardust", "starfield", "universe",
};

// Words for the whole planet; "earth" and "world" are in NEVER_A_PLACE as well.
constexpr std::string_view GLOBAL_WORDS_[] = {
    "earth",
    "globe",
    "world",
    "worlds",
};

// The three layers are also keys of DEEP_EARTH_KINDS: "core" and "mantle" lead to molten lava
// there, "crust" to rock strata.
constexpr std::string_view DEEP_EARTH_STRUCTURE_[] = {
    "core",
    "crust",
    "mantle",
};

// Together with the three layers above, these eleven words are exactly the keys of
// DEEP_EARTH_KINDS. A word added here needs a row there too, or the two fall out of step.
constexpr std::string_view DEEP_EARTH_WORDS_MORE_[] = {
    "basalt", "bedrock", "geothermal", "granite", "iron",   "lava",
    "magma",  "metal",   "molten",     "nickel",  "strata",
};

// Rock, volcano and metalworking words. "lava", "magma", "molten" and "strata" are shared with the
// list above; "foundry", "forge" and "steel" bring in the works of people.
constexpr std::string_view DEEP_EARTH_FREE_[] = {
    "casting",   "crater",   "craters", "erupting", "eruption",   "erupts",  "forge",     "forging",
    "foundries", "foundry",  "furnace", "furnaces", "geological", "geology", "lava",      "magma",
    "molten",    "smelting", "steel",   "strata",   "volcanic",   "volcano", "volcanoes",
};

// Words for people and things they made, grouped by subject and not sorted, so a search by halves
// would miss words. The 24 families of FAMILY_TABLES hold the same words between them, divided by
// kind: "cabin" is in "built_places", "lamp" in "firelight". A word added or dropped here needs
// the same change in a family, or the flat list and the families disagree about it. Plurals are
// listed one by one, and many are left out, such as "cabins" and "towers".
constexpr std::string_view HUMAN_BAN_[] = {
    "people",       "person",
    "persons",      "man",
    "woman",        "men",
    "women",        "boy",
    "girl",         "boys",
    "girls",        "child",
    "children",     "kid",
    "kids",         "couple",
    "tourist",      "tourists",
    "crowd",        "hiker",
    "hikers",       "hiking",
    "skier",        "skiers",
    "skiing",       "ski",
    "snowboard",    "snowboarder",
    "snowboarding", "climber",
    "climbers",     "portrait",
    "model",        "fashion",
    "selfie",       "guy",
    "lady",         "adult",
    "human",        "hand",
    "hands",        "athlete",
    "player",       "worker",
    "fisherman",    "sailor",
    "photographer", "traveler",
    "traveller",    "cruise",
    "yacht",        "city",
    "town",         "village",
    "street",       "streets",
    "road",         "roads",
    "highway",      "traffic",
    "car",          "cars",
    "truck",        "bus",
    "train",        "railway",
    "building",     "buildings",
    "house",        "houses",
    "home",         "cabin",
    "hotel",        "resort",
    "pool",         "neon",
    "indoor",       "indoors",
    "room",         "office",
    "shop",         "market",
    "cafe",         "restaurant",
    "church",       "bridge",
    "harbor",       "harbour",
    "marina",       "pier",
    "dock",         "ferry",
    "airport",      "plane",
    "airplane",     "tent",
    "camp",         "camping",
    "festival",     "party",
    "concert",      "wedding",
    "dog",          "dogs",
    "cat",          "cats",
    "horse",        "horses",
    "farm",         "tractor",
    "flag",         "window",
    "diver",        "divers",
    "scuba",        "snorkel",
    "snorkeler",    "snorkelers",
    "snorkeling",   "snorkelling",
    "swimmer",      "swimmers",
    "surfer",       "surfers",
    "surfing",      "kayaker",
    "kayakers",     "skater",
    "skaters",      "windsurfer",
    "windsurfers",  "windsurfing",
    "paddleboard",  "paddleboarding",
    "jetski",       "rower",
    "rowers",       "canoeist",
    "freediver",    "freediving",
    "lifeguard",    "skating",
    "skates",       "hockey",
    "watching",     "training",
    "jogging",      "boots",
    "gloves",       "jacket",
    "sled",         "sledge",
    "sleigh",       "snowmobile",
    "snowmobiles",  "chairlift",
    "gondola",      "cable",
    "helicopter",   "helicopters",
    "runway",       "satellite",
    "telescope",    "lighthouse",
    "cannon",       "wall",
    "walls",        "fence",
    "fences",       "gate",
    "bench",        "sign",
    "signs",        "lamp",
    "lamps",        "lantern",
    "lanterns",     "candle",
    "candles",      "campfire",
    "footpath",     "stairs",
    "tower",        "castle",
    "monument",     "statue",
    "cemetery",     "graveyard",
    "playground",   "garden",
    "gardens",      "icebreaker",
    "tugboat",      "sailboat",
    "kayak",        "canoe",
    "rowboat",      "jetty",
    "buoy",         "kitchen",
    "bar",          "barista",
    "coffee",       "cocktail",
    "drink",        "drinks",
    "cup",          "cups",
    "glass",        "glasses",
    "bottle",       "bottles",
    "plate",        "bowl",
    "cube",         "cubes",
    "cookie",       "cookies",
    "gingerbread",  "food",
    "dessert",      "cake",
    "container",    "sink",
    "faucet",       "zoo",
    "aquarium",     "exhibition",
    "exhibit",      "museum",
    "tank",         "enclosure",
    "rink",         "stadium",
    "arena",        "studio",
    "backdrop",     "animated",
    "animation",    "cartoon",
    "render",       "rendering",
    "rendered",     "cg",
    "cgi",          "3d",
    "illustration", "drawing",
    "painting",     "poster",
    "logo",         "text",
    "abstract",     "fractal",
    "vehicle",      "vehicles",
    "suv",          "jeep",
    "jeeps",        "quad",
    "atv",          "motorbike",
    "motorcycle",   "bike",
    "bicycle",      "van",
    "camper",       "convoy",
    "trailer",      "excavator",
    "bulldozer",    "digger",
    "quarry",       "construction",
    "mine",         "mining",
    "conveyor",     "industrial",
    "factory",      "machine",
    "machinery",    "pipeline",
    "drill",        "drilling",
    "rig",          "wheel",
    "wheels",       "tire",
    "tires",        "tyre",
    "tyres",        "flip",
    "flops",        "sandal",
    "sandals",      "shoe",
    "shoes",        "chair",
    "chairs",       "deckchair",
    "pillow",       "towel",
    "towels",       "umbrella",
    "umbrellas",    "parasol",
    "sunbed",       "lounger",
    "cigarette",    "cigarettes",
    "toy",          "toys",
    "suitcase",     "basket",
    "decoration",   "decorations",
    "decorated",    "ornament",
    "ornaments",    "jewelry",
    "jewellery",    "necklace",
    "blanket",      "blankets",
    "carpet",       "rug",
    "temple",       "temples",
    "pyramid",      "pyramids",
    "ruin",         "ruins",
    "mosque",       "palace",
    "fort",         "fortress",
    "spaceship",    "spacecraft",
    "ufo",          "alien",
    "aliens",       "robot",
    "robots",       "futuristic",
    "surreal",      "otherworldly",
    "hologram",     "holographic",
    "digital",      "graphic",
    "graphics",     "vector",
    "wallpaper",    "sparkle",
    "sparkles",     "kaleidoscope",
    "planet",       "planets",
    "fantasy",      "dragon",
    "dragons",      "unicorn",
    "turbine",      "turbines",
    "windmill",     "windmills",
    "pylon",        "pylons",
    "powerline",    "powerlines",
    "antenna",      "antennas",
    "sidewalk",     "pavement",
    "concrete",     "asphalt",
    "roof",         "rooftop",
    "rooftops",     "tile",
    "tiles",        "urban",
    "cage",         "cages",
    "guitar",       "fretboard",
    "piano",        "violin",
    "drum",         "drums",
    "instrument",   "instruments",
    "fenced",       "paved",
    "scaffold",     "scaffolding",
    "astronaut",    "astronauts",
    "cosmonaut",    "spacesuit",
    "spacesuits",   "individual",
    "individuals",  "walker",
    "walkers",      "visitor",
    "visitors",     "pedestrian",
    "pedestrians",  "shepherd",
    "shepherds",    "farmer",
    "farmers",      "rider",
    "riders",       "herder",
    "herders",      "nebula",
    "nebulae",      "cosmic",
    "celestial",    "tornado",
    "tornadoes",    "hurricane",
    "typhoon",      "tsunami",
    "greenscreen",  "chroma",
    "screen",       "vfx",
    "cgi",          "overlay",
    "transition",   "intro",
    "loop",         "busy",
    "bustling",     "crowded",
    "crowds",       "packed",
    "throng",       "throngs",
    "commuter",     "commuters",
    "event",        "events",
    "ceremony",     "ceremonies",
    "festivals",    "celebration",
    "celebrations", "parade",
    "parades",      "concerts",
    "parties",      "audience",
    "spectators",
};

// Names of families, not words of a script. They have to be spelled as in FAMILY_TABLES,
// underscore included, since nothing in this file checks the match.
constexpr std::string_view HUMAN_FABRIC_[] = {
    "art", "built_places", "kitchen", "modern", "music", "people_modern", "vessels",
};

// Both words also belong to the "people_modern" family, apart from the plainer persons such as
// "visitor".
constexpr std::string_view PLACE_PERSONS_[] = {
    "tourist",
    "tourists",
};

// The child, kid, boy and girl words are in HUMAN_BAN too; the baby and toddler words are not, so
// this list is no mere subset of it.
constexpr std::string_view CHILD_WORDS_[] = {
    "child", "children", "kid",  "kids",   "boy",     "boys",
    "girl",  "girls",    "baby", "babies", "toddler", "toddlers",
};

// Close to the "media" family but not equal: it leaves out "cartoon", "abstract" and "fractal" and
// takes in "painting", which has the family "pictures" to itself.
constexpr std::string_view MEDIA_WORDS_[] = {
    "animated", "animation", "render",       "rendering", "rendered", "cg",
    "cgi",      "3d",        "illustration", "drawing",   "painting", "poster",
};

// Family names again, the two for buildings and streets: general structures such as "wall" and
// particular places such as "castle".
constexpr std::string_view NATURE_MADE_FAMILIES_[] = {
    "built_generic",
    "built_places",
};

// The seven families that FAMILY_TREATMENT marks "never", with "persons" added, which is marked
// "lifted" there. A family newly marked "never" therefore raises the question of a place in this
// list.
constexpr std::string_view HEAD_NEVER_FAMILIES_[] = {
    "persons", "captive", "media", "unreal", "junk", "disaster", "cosmos", "pictures",
};

// Modern things beside the "modern" family; none of them is in HUMAN_BAN, so they widen what the
// families cover. "selfies" is here while its singular is a "people_modern" word. The radiator and
// bathroom words follow the alphabetical run.
constexpr std::string_view MODERN_MORE_[] = {
    "advert",      "advertising",  "adverts",    "aircraft",    "apartment",    "apartments", "billboard",
    "billboards",  "camera",       "cameras",    "cityscape",   "computer",     "computers",  "contemporary",
    "diesel",      "downtown",     "electric",   "elevator",    "elevators",    "escalator",  "escalators",
    "expressway",  "freeway",      "garage",     "garages",     "gasoline",     "graffiti",   "headlight",
    "headlights",  "headphones",   "hoodie",     "internet",    "jeans",        "jet",        "jets",
    "laptop",      "laptops",      "locomotive", "locomotives", "mall",         "malls",      "metro",
    "modern",      "monorail",     "motorway",   "parking",     "petrol",       "phone",      "phones",
    "plastic",     "scooter",      "scooters",   "selfies",     "skyline",      "skyscraper", "skyscrapers",
    "smartphone",  "smartphones",  "sneakers",   "streetlight", "streetlights", "subway",     "sunglasses",
    "supermarket", "supermarkets", "taxi",       "taxis",       "television",   "tram",       "trams",
    "tv",          "vending",      "wifi",       "zipline",     "ziplines",     "ziplining",  "zipwire",
    "zipwires",    "radiator",     "radiators",  "bathtub",     "bathtubs",     "bathroom",   "bathrooms",
    "jacuzzi",     "jacuzzis",
};

// Motor vessels in both numbers, none of which is in the "vessels" family.
constexpr std::string_view VESSELS_MORE_[] = {
    "freighter", "freighters", "tanker", "tankers", "motorboat", "motorboats", "speedboat", "speedboats",
};

// Historic and sacred buildings with barns and a few modern ones. "skyscraper", "skyscrapers",
// "subway" and "metro" stand in MODERN_MORE as well, so these four are both built and modern.
// Amphitheatre has both of its spellings.
constexpr std::string_view BUILT_MORE_[] = {
    "abbey",    "abbeys",    "acropolis",   "amphitheater", "amphitheatre", "aqueduct",   "aqueducts",
    "basilica", "bazaar",    "bazaars",     "cathedral",    "cathedrals",   "chapel",     "chapels",
    "citadel",  "colosseum", "coliseum",    "forum",        "madrasa",      "mausoleum",  "minaret",
    "minarets", "monastery", "monasteries", "necropolis",   "obelisk",      "obelisks",   "pagoda",
    "pagodas",  "shrine",    "shrines",     "sphinx",       "synagogue",    "synagogues", "tomb",
    "tombs",    "ziggurat",  "barn",        "barns",        "farmhouse",    "skyscraper", "skyscrapers",
    "subway",   "metro",
};

// Everyday people, buildings and gear, mostly in both numbers. "king" and "queen" are singular
// here; their plurals are found in HUMAN_TRACES.
constexpr std::string_view HUMANS_[] = {
    "abbey",      "alley",       "anchor",    "anchors",    "baker",     "bakers",      "bakery",
    "bell",       "bells",       "boat",      "boats",      "bridge",    "bridges",     "cabin",
    "cabins",     "candle",      "candles",   "carriage",   "carriages", "cart",        "carts",
    "castle",     "castles",     "cathedral", "cathedrals", "chapel",    "child",       "children",
    "chimney",    "chimneys",    "church",    "churches",   "cities",    "city",        "clock",
    "clocks",     "cloister",    "cloisters", "cottage",    "cottages",  "courtyard",   "crew",
    "door",       "doors",       "families",  "family",     "farm",      "farmer",      "farmers",
    "farms",      "fisherman",   "fishermen", "fortress",   "garden",    "gardens",     "guard",
    "guards",     "harbor",      "harbour",   "house",      "houses",    "hut",         "huts",
    "inn",        "keeper",      "keepers",   "king",       "kitchen",   "knight",      "knights",
    "lamp",       "lamps",       "lane",      "lantern",    "lanterns",  "libraries",   "library",
    "lighthouse", "lighthouses", "man",       "market",     "markets",   "men",         "merchant",
    "merchants",  "mill",        "mills",     "miner",      "miners",    "monasteries", "monastery",
    "monk",       "monks",       "net",       "nets",       "nun",       "nuns",        "oar",
    "oars",       "palace",      "people",    "person",     "pilgrim",   "pilgrims",    "port",
    "potter",     "potters",     "priest",    "priests",    "queen",     "railway",     "road",
    "roads",      "roof",        "roofs",     "rope",       "ropes",     "sail",        "sailor",
    "sailors",    "sails",       "shepherd",  "shepherds",  "ship",      "ships",       "soldier",
    "soldiers",   "station",     "stations",  "street",     "streets",   "tavern",      "temple",
    "temples",    "tower",       "towers",    "town",       "towns",     "train",       "trains",
    "traveler",   "travelers",   "traveller", "travellers", "village",   "villager",    "villagers",
    "villages",   "wagon",       "wagons",    "wall",       "walls",     "weaver",      "weavers",
    "window",     "windows",     "woman",     "women",      "worker",    "workers",
};

// Persons, arms, buildings and objects of past ages. Peoples appear in the plural, "vikings" or
// "aztecs"; the singular forms that also serve as adjectives are in PAST_PEOPLE_TAILS and
// ERA_TAILS. "papyrus" is here as a writing material though SETTING lists it among its plants and
// places.
constexpr std::string_view HISTORY_WORDS_[] = {
    "abbess",       "abbesses",      "abbot",        "abbots",        "acropolis",     "agora",
    "amphitheater", "amphitheaters", "amphitheatre", "amphitheatres", "amphora",       "amphorae",
    "aqueduct",     "aqueducts",     "archer",       "archers",       "armies",        "army",
    "arrow",        "arrows",        "assyrians",    "athenians",     "axe",           "axes",
    "aztecs",       "babylonians",   "ballista",     "banner",        "banners",       "barracks",
    "basilica",     "basilicas",     "bathhouse",    "bathhouses",    "baths",         "battle",
    "battlefield",  "battlefields",  "battles",      "bazaar",        "bazaars",       "bishop",
    "bishops",      "blacksmith",    "blacksmiths",  "brazier",       "braziers",      "byzantines",
    "caliph",       "caliphs",       "caravan",      "caravans",      "caravanserai",  "carthaginians",
    "catapult",     "catapults",     "cavalry",      "celts",         "centurion",     "centurions",
    "chainmail",    "chariot",       "chariots",     "chieftain",     "chieftains",    "chronicle",
    "chronicles",   "citadel",       "citadels",     "coliseum",      "colonnade",     "colonnades",
    "colosseum",    "consul",        "consuls",      "courtier",      "courtiers",     "crossbow",
    "crossbows",    "crusader",      "crusaders",    "crypt",         "crypts",        "dagger",
    "daggers",      "daimyo",        "drawbridge",   "drawbridges",   "druid",         "druids",
    "duke",         "dukes",         "dungeon",      "dungeons",      "dynasties",     "dynasty",
    "earl",         "earls",         "egyptians",    "emperor",       "emperors",      "empress",
    "empresses",    "forge",         "forges",       "forum",         "forums",        "fresco",
    "frescoes",     "frescos",       "galley",       "galleys",       "gladiator",     "gladiators",
    "greeks",       "hearth",        "hearths",      "hieroglyph",    "hieroglyphics", "hieroglyphs",
    "hoplite",      "hoplites",      "incas",        "infantry",      "inscription",   "inscriptions",
    "jester",       "jesters",       "khan",         "knight",        "knights",       "lance",
    "lances",       "legion",        "legionaries",  "legionary",     "legions",       "longbow",
    "longbows",     "longship",      "longships",    "madrasa",       "madrasas",      "manuscript",
    "manuscripts",  "mausoleum",     "mausoleums",   "mayans",        "minaret",       "minarets",
    "moat",         "moats",         "mongols",      "monolith",      "mosaic",        "mosaics",
    "mummies",      "mummy",         "musket",       "muskets",       "necropolis",    "nobleman",
    "noblemen",     "norsemen",      "obelisk",      "obelisks",      "ottomans",      "pagoda",
    "pagodas",      "papyrus",       "parchment",    "patrician",     "patricians",    "peasant",
    "peasants",     "persians",      "phalanx",      "pharaoh",       "pharaohs",      "phoenicians",
    "pope",         "popes",         "portcullis",   "pottery",       "priestess",     "priestesses",
    "prince",       "princes",       "princess",     "princesses",    "pyre",          "pyres",
    "quiver",       "quivers",       "rampart",      "ramparts",      "relic",         "relics",
    "romans",       "ronin",         "samurai",      "sarcophagi",    "sarcophagus",   "saxons",
    "scribe",       "scribes",       "scroll",       "scrolls",       "scythe",        "scythes",
    "senate",       "senator",       "senators",     "serf",          "serfs",         "shield",
    "shields",      "shogun",        "shoguns",      "shrine",        "shrines",       "siege",
    "sieges",       "soldier",       "soldiers",     "spartans",      "spear",         "spears",
    "sphinx",       "squire",        "squires",      "sultan",        "sultans",       "sumerians",
    "sword",        "swords",        "tapestries",   "tapestry",      "throne",        "thrones",
    "tomb",         "tombs",         "trebuchet",    "trebuchets",    "tribune",       "tribunes",
    "trireme",      "triremes",      "trojans",      "tsar",          "tsars",         "urn",
    "urns",         "vikings",       "vizier",       "viziers",       "warrior",       "warriors",
    "warship",      "warships",      "watchman",     "watchmen",      "ziggurat",      "ziggurats",
};

// Ships, their parts and those aboard. "frigate", "galleon", "liner" and "steamship" are shared
// with VESSEL_WORDS, so a new kind of ship may belong in both.
constexpr std::string_view SEA_HISTORY_WORDS_[] = {
    "admiral",    "admirals",  "brig",      "brigs",      "captain", "captains", "caravel",   "caravels",
    "carrack",    "carracks",  "clipper",   "clippers",   "deck",    "decks",    "fireship",  "fireships",
    "flagship",   "flagships", "frigate",   "frigates",   "galleon", "galleons", "gunner",    "gunners",
    "hull",       "hulls",     "lifeboat",  "lifeboats",  "liner",   "liners",   "mast",      "masts",
    "navies",     "navy",      "passenger", "passengers", "rigging", "schooner", "schooners", "steamship",
    "steamships", "steward",   "stewards",
};

// "cro-magnon" is written with its hyphen, so it can match just a token that kept it; split at the
// hyphen, neither half is in the list.
constexpr std::string_view DEEP_PAST_PERSONS_[] = {
    "cro-magnon", "cro-magnons", "denisovan",   "denisovans",
    "hominin",    "hominins",    "neanderthal", "neanderthals",
};

// People who are not tied to the deep past by the word alone: a hunter or a tribe fits other times
// too. The clan and tribe words are also EMBLEM_OWNERS.
constexpr std::string_view DEEP_PAST_HUNTERS_[] = {
    "clan", "clans", "gatherer", "gatherers", "hunter", "hunters", "tribe", "tribes",
};

// Fire and hunting gear. "spear" and "spears" count among the ARMS too, and "hearth" among the
// HISTORY_WORDS, so these words are evidence beside other words more than proof of a period.
constexpr std::string_view HUNT_SIGNS_[] = {
    "campfire", "campfires", "flint", "flints",    "hearth",     "hearths",
    "javelin",  "javelins",  "spear", "spearhead", "spearheads", "spears",
};

// Parts and trades of a walled place. "kiln" and "kilns" are among the MADE_THINGS as well;
// "battlements" is listed in the plural alone, as in BUILT_KINDS.
constexpr std::string_view FORTIFICATION_WORDS_[] = {
    "battlements", "beacon",  "beacons",  "brick",   "bricks",   "garrison",   "garrisons",   "kiln",
    "kilns",       "parapet", "parapets", "walkway", "walkways", "watchtower", "watchtowers",
};

// Occupations in both numbers, with a few roles that are no trade: emigrant, patient, survivor.
// "doctor" is a title in PERSON_TITLES too, so it can stand before a name.
constexpr std::string_view TRADE_WORDS_[] = {
    "cook",       "cooks",       "curator",      "curators",  "doctor",     "doctors",     "driver",
    "drivers",    "electrician", "electricians", "emigrant",  "emigrants",  "engineer",    "engineers",
    "lookout",    "lookouts",    "mechanic",     "mechanics", "nurse",      "nurses",      "officer",
    "officers",   "operator",    "operators",    "patient",   "patients",   "pilot",       "pilots",
    "plumber",    "plumbers",    "porter",       "porters",   "researcher", "researchers", "scientist",
    "scientists", "stoker",      "stokers",      "surgeon",   "surgeons",   "survivor",    "survivors",
};

// Institutions in both numbers. Not each of them is under a roof: "cemetery" is here as well.
// "workshop" returns in FARM_INTERIOR_WORDS.
constexpr std::string_view INDOOR_PLACE_WORDS_[] = {
    "cemeteries", "cemetery", "galleries",     "gallery",     "hospital", "hospitals",
    "museum",     "museums",  "observatories", "observatory", "prison",   "prisons",
    "school",     "schools",  "universities",  "university",  "workshop", "workshops",
};

// Art and its makers; the two painting words are also DETERMINED_MARKS.
constexpr std::string_view GALLERY_WORDS_[] = {
    "artist", "artists", "canvas", "canvases", "painting", "paintings", "sculpture", "sculptures",
};

// Words with a second reading that is no thing at all: "painting" is a verb form too, and "square"
// an adjective.
constexpr std::string_view DETERMINED_MARKS_[] = {
    "painting",
    "paintings",
    "square",
    "squares",
};

// The part of DETERMINED_MARKS that concerns squares, kept as a list of its own, so a new form has
// to be written in both.
constexpr std::string_view SQUARE_WORDS_[] = {
    "square",
    "squares",
};

// Streets, shops and traffic. "cafes", "churches", "offices", "pedestrians", "restaurants" and
// "shops" come without their singulars, which are found in HUMAN_BAN. Many others, such as "taxi"
// and "skyline", are in MODERN_MORE too.
constexpr std::string_view CITY_WORDS_[] = {
    "alleyway",    "alleyways",    "apartment",   "apartments",  "arcade",      "arcades",      "billboard",
    "billboards",  "cafes",        "canal",       "canals",      "cathedral",   "cathedrals",   "chapels",
    "churches",    "cinema",       "cinemas",     "crossroads",  "district",    "districts",    "downtown",
    "elevator",    "elevators",    "embankment",  "embankments", "escalator",   "escalators",   "expressway",
    "expressways", "freeway",      "freeways",    "garage",      "garages",     "graffiti",     "headlight",
    "headlights",  "lamppost",     "lampposts",   "laptop",      "laptops",     "locomotive",   "locomotives",
    "mall",        "malls",        "metro",       "monorail",    "motorway",    "motorways",    "neon",
    "offices",     "parking",      "pedestrians", "phone",       "phones",      "piazza",       "piazzas",
    "plaza",       "plazas",       "promenade",   "promenades",  "quay",        "quays",        "restaurants",
    "scooter",     "scooters",     "shops",       "skyline",     "skylines",    "skyscraper",   "skyscrapers",
    "smartphone",  "smartphones",  "souk",        "souks",       "streetlight", "streetlights", "subway",
    "supermarket", "supermarkets", "synagogue",   "synagogues",  "taxi",        "taxis",        "television",
    "televisions", "tram",         "trams",       "tramway",     "vaporetto",   "wharf",        "wharves",
};

// Farm buildings together with studies, cellars and monastery rooms. Apart from "farm" and
// "farms", the words of FARM_MARKS are all in here, so a new farm building concerns both lists.
constexpr std::string_view FARM_INTERIOR_WORDS_[] = {
    "archive",   "archives",  "attic",       "attics",    "barn",        "barns",      "book",
    "books",     "bookshelf", "bookshelves", "cellar",    "cellars",     "dairies",    "dairy",
    "desk",      "desks",     "dormitories", "dormitory", "farmhouse",   "farmhouses", "farmyard",
    "farmyards", "hallway",   "hallways",    "hayloft",   "haystack",    "haystacks",  "henhouse",
    "infirmary", "librarian", "librarians",  "orchard",   "orchards",    "paddock",    "paddocks",
    "parlor",    "parlour",   "pigsty",      "refectory", "scriptorium", "silo",       "silos",
    "stables",   "vineyard",  "vineyards",   "workshop",  "workshops",
};

// Single sites and landmarks, with three instruments among them: guitar, piano and violin belong
// to the "music" family, not to the buildings.
constexpr std::string_view PLACE_MARKS_[] = {
    "arena",    "cafe",       "castle",  "castles",  "cemetery",  "dock",       "exhibit",
    "exhibits", "ferries",    "ferry",   "fort",     "fortress",  "fortresses", "gondola",
    "gondolas", "graveyard",  "guitar",  "hotel",    "hotels",    "lighthouse", "lighthouses",
    "marina",   "market",     "markets", "monument", "monuments", "mosque",     "mosques",
    "museum",   "museums",    "office",  "palace",   "palaces",   "piano",      "pier",
    "piers",    "playground", "pyramid", "pyramids", "resort",    "resorts",    "restaurant",
    "shop",     "stadium",    "statue",  "statues",  "temple",    "temples",    "violin",
};

// Traffic, phones and high buildings. "buses" and "trucks" are listed here though the "modern"
// family has just their singulars.
constexpr std::string_view MODERN_MARKS_[] = {
    "airport", "billboard", "billboards", "bus",         "buses",      "car",         "cars",
    "highway", "metro",     "motorway",   "neon",        "phone",      "phones",      "railway",
    "scooter", "scooters",  "skyscraper", "skyscrapers", "smartphone", "smartphones", "subway",
    "taxi",    "taxis",     "television", "tram",        "trams",      "truck",       "trucks",
};

// Broad evidence of people: parts of buildings, boats, clothes, roads and persons. Both spellings
// are given where they differ, "armor" and "armour", "traveler" and "traveller", since a lookup
// compares the letters as they stand.
constexpr std::string_view HUMAN_TRACES_[] = {
    "anchor",     "anchors",  "arch",      "arches",    "armor",      "armour",    "avenue",    "avenues",
    "balconies",  "balcony",  "bell",      "bells",     "boat",       "boats",     "boulevard", "boulevards",
    "bridge",     "bridges",  "bust",      "busts",     "cabin",      "cabins",    "camp",      "camps",
    "canoe",      "canoes",   "catacomb",  "catacombs", "child",      "children",  "chimney",   "chimneys",
    "clock",      "clocks",   "column",    "columns",   "corridor",   "corridors", "crew",      "crowd",
    "crowds",     "crown",    "crowns",    "deck",      "decks",      "dome",      "domes",     "door",
    "doors",      "families", "family",    "fence",     "fences",     "fleet",     "fleets",    "fountain",
    "fountains",  "garden",   "gardens",   "gate",      "gates",      "guard",     "guards",    "hall",
    "halls",      "helmet",   "helmets",   "house",     "houses",     "hull",      "hulls",     "hunter",
    "hunters",    "hut",      "huts",      "kayak",     "kayaks",     "king",      "kings",     "lamp",
    "lamps",      "lane",     "lanes",     "lantern",   "lanterns",   "man",       "mast",      "masts",
    "men",        "mill",     "mills",     "net",       "nets",       "oar",       "oars",      "people",
    "person",     "persons",  "pillar",    "pillars",   "queen",      "queens",    "relief",    "reliefs",
    "rigging",    "road",     "roads",     "roof",      "roofs",      "rope",      "ropes",     "ruin",
    "ruins",      "sail",     "sailor",    "sailors",   "sails",      "ship",      "ships",     "staircase",
    "staircases", "station",  "stations",  "torch",     "torches",    "tower",     "towers",    "town",
    "towns",      "traveler", "travelers", "traveller", "travellers", "village",   "villages",  "wall",
    "walls",      "weaver",   "weavers",   "window",    "windows",    "woman",     "women",     "worker",
    "workers",
};

// A subset of MODERN_MORE: words that mostly describe another thing, as in "electric light", and
// not the thing itself. "selfies" and "wifi" are among them although they are nouns.
constexpr std::string_view MODERN_ADJECTIVES_[] = {
    "advert",   "advertising", "adverts", "contemporary", "diesel",  "electric", "gasoline",
    "internet", "modern",      "petrol",  "plastic",      "selfies", "vending",  "wifi",
};

// Words of human life with another sense beside it: "mine" is also a pronoun, "pool" can be
// natural water, "training" a verb form.
constexpr std::string_view HUMAN_HOMONYMS_[] = {
    "cable", "cables", "construction", "drill",    "drills", "machine", "machines", "mine",
    "mines", "model",  "models",       "parties",  "party",  "player",  "players",  "pool",
    "pools", "rig",    "rigs",         "training", "wheel",  "wheels",
};

// The farm buildings of FARM_INTERIOR_WORDS with "farm" and "farms" added, and without its studies
// and monastery rooms.
constexpr std::string_view FARM_MARKS_[] = {
    "barn",      "barns",   "dairies",  "dairy",   "farm",     "farmhouse", "farmhouses", "farms", "farmyard",
    "farmyards", "hayloft", "henhouse", "paddock", "paddocks", "pigsty",    "silo",       "silos", "stables",
};

// Farm and house animals in both numbers, the pets among them. "cattle" and "sheep" have one form
// each.
constexpr std::string_view LIVESTOCK_[] = {
    "cat",     "cats", "cattle", "chicken", "chickens", "cow",    "cows",  "dog",     "dogs",     "donkey",
    "donkeys", "duck", "ducks",  "geese",   "goat",     "goats",  "goose", "hen",     "hens",     "horse",
    "horses",  "lamb", "lambs",  "pig",     "pigs",     "ponies", "pony",  "rooster", "roosters", "sheep",
};

// Extinct animals in the singular, not dinosaurs alone: the dodo, the mammoth and the trilobite
// are here. "aurochs" ends in "s" but is a singular, and the sabertooth has both spellings.
constexpr std::string_view EXTINCT_[] = {
    "allosaurus",    "ammonite",       "ankylosaurus",  "anomalocaris",       "apatosaurus",
    "archaeopteryx", "aurochs",        "brachiosaurus", "brontosaurus",       "carnotaurus",
    "deinonychus",   "dimetrodon",     "dinosaur",      "diplodocus",         "dodo",
    "dunkleosteus",  "edmontosaurus",  "eurypterid",    "gallimimus",         "giganotosaurus",
    "glyptodon",     "glyptodont",     "hadrosaur",     "ichthyosaur",        "iguanodon",
    "mammoth",       "mastodon",       "megaloceros",   "megalodon",          "megatherium",
    "moa",           "mosasaur",       "oviraptor",     "pachycephalosaurus", "parasaurolophus",
    "plesiosaur",    "pliosaur",       "pteranodon",    "pterodactyl",        "pterosaur",
    "quagga",        "quetzalcoatlus", "sabertooth",    "sabretooth",         "sauropod",
    "smilodon",      "spinosaurus",    "stegosaurus",   "therizinosaurus",    "theropod",
    "thylacine",     "titanosaur",     "triceratops",   "trilobite",          "troodon",
    "tyrannosaur",   "tyrannosaurus",  "velociraptor",
};

// Endings, not words. "saur" does not cover "saurus", since "stegosaurus" ends in "us"; both are
// needed, one for "hadrosaur" and one for "stegosaurus".
constexpr std::string_view EXTINCT_SUFFIXES_[] = {
    "saurus", "saur", "odon", "therium", "ceratops", "suchus", "pteryx", "mimus", "venator", "odus",
};

// Names that end like extinct ones but are not to be taken for them: four end in "odon", and
// "neoceratodus" in "odus". A new ending above may call for new exceptions here.
constexpr std::string_view EXTINCT_LIVING_[] = {
    "chaetodon", "cynodon", "neoceratodus", "solenodon", "xenodon",
};

// The part of EXTINCT_SUFFIXES that points to dinosaurs. "odon" is left out because it also ends
// "mastodon" and "smilodon"; the names below make up for it with "iguanodon" and "troodon".
constexpr std::string_view DINOSAUR_SUFFIXES_[] = {
    "saurus", "saur", "ceratops", "mimus", "venator",
};

// Names told one by one, each of them in EXTINCT as well. "velociraptor", "theropod" and
// "deinonychus" have no ending from the list above, so without this table they would go
// unrecognised by it.
constexpr std::string_view DINOSAUR_NAMES_[] = {
    "deinonychus", "dinosaur",       "hadrosaur", "iguanodon", "oviraptor",   "pteranodon", "pterodactyl",
    "pterosaur",   "quetzalcoatlus", "sauropod",  "theropod",  "triceratops", "troodon",    "velociraptor",
};

// Periods and "prehistoric". The stone ages "neolithic" and "paleolithic", the latter in both
// spellings, stand in PAST_TITLE_WORDS too.
constexpr std::string_view DEEP_TIME_[] = {
    "cambrian",    "carboniferous", "cretaceous", "devonian",    "eocene",       "jurassic",  "mesozoic",
    "miocene",     "neolithic",     "ordovician", "paleolithic", "palaeolithic", "paleozoic", "permian",
    "pleistocene", "pliocene",      "silurian",   "triassic",    "prehistoric",
};

// Words that make a living animal's name an extinct one: "dire" before wolf, "cave" before bear,
// "woolly" before rhinoceros. "cave" and "steppe" are settings in their own right, so they carry
// this sense just in such a place.
constexpr std::string_view EXTINCT_QUALIFIERS_[] = {
    "ancestral", "cave", "dire", "prehistoric", "saber", "sabre", "steppe", "woolly", "wooly",
};

// "giant" is kept apart because living animals bear it too, the giant tortoise for one.
constexpr std::string_view EXTINCT_QUALIFIERS_WEAK_[] = {
    "giant",
};

// Words of death and remains; "fossilised" is given in both spellings.
constexpr std::string_view DEATH_SIGNS_[] = {
    "bones",      "died",    "extinct", "extinction", "fossil",    "fossilised",
    "fossilized", "fossils", "remains", "skeleton",   "skeletons",
};

// Words at which a run of name words ends. "chunk" is the lower-case form of the marker "CHUNK"
// that proper_nouns also treats as a boundary.
constexpr std::string_view NAME_BREAK_[] = {
    "a", "an", "and", "at", "chunk", "in", "of", "on", "the",
};

// One of these after "of" makes _figure answer false: "top of the hill" speaks of a real hill,
// while "sea of sand" has none and passes as a figure.
constexpr std::string_view DETERMINERS_[] = {
    "a", "an", "her", "his", "its", "my", "our", "that", "the", "their", "these", "this", "those",
};

// _figure looks for these in the few words before a position, not at it: in "silent like a wolf",
// tested at "wolf", the cue "like" makes the answer true if it lies inside the window.
constexpr std::string_view FIGURE_CUES_[] = {
    "like", "no", "not", "than", "unlike", "without",
};

// Lengths in both numbers and both spellings, "meter" and "metre"; "km" is the one abbreviation.
constexpr std::string_view MEASURE_WORDS_[] = {
    "feet",  "foot",   "inch",  "inches", "kilometer", "kilometers", "kilometre", "kilometres", "km",
    "meter", "meters", "metre", "metres", "mile",      "miles",      "yard",      "yards",
};

// Two words that go before "station" and tell what kind it is.
constexpr std::string_view STATION_KINDS_[] = {
    "research",
    "weather",
};

// Three of the four are in PLACE_PREPS as well; "against" is not, so this list can't be cut from
// that one.
constexpr std::string_view GASKET_PREPS_[] = {
    "against",
    "around",
    "of",
    "on",
};

// Pronouns, modal verbs and "to", after which a word such as "duck" or "seal" tends to be a verb:
// "they duck". "that" is a determiner as well and "not" a figure cue.
constexpr std::string_view VERB_CUES_[] = {
    "also", "can",   "cannot", "could", "he",   "i",      "it",    "may",  "might",
    "must", "never", "not",    "shall", "she",  "should", "still", "that", "they",
    "to",   "we",    "which",  "who",   "will", "would",  "you",
};

// The words of SETTLEMENT_WORDS without "downtown" and "metropolis".
constexpr std::string_view HUMAN_ZONE_ONLY_[] = {
    "cities", "city", "street", "streets", "town", "towns", "village", "villages",
};

// Inner parts of a building, each of them in HUMAN_TRACES too.
constexpr std::string_view HUMAN_FURNITURE_HALL_[] = {
    "corridor", "corridors", "door", "doors", "hall", "halls", "staircase", "staircases",
};

// Plurals whose singulars are in HUMAN_BAN, such as "benches" for "bench" and "ladies" for "lady".
// Of the plurals themselves just "crowds" is also in that list.
constexpr std::string_view HUMAN_FURNITURE_PLURALS_[] = {
    "adults",  "bars",      "baskets",    "benches",  "bowls",     "cakes",   "campfires",
    "carpets", "cities",    "couples",    "crowds",   "fishermen", "flags",   "gates",
    "guys",    "homes",     "humans",     "ladies",   "necklaces", "pillows", "plates",
    "roofs",   "rooms",     "rugs",       "sailors",  "sledges",   "sleds",   "sleighs",
    "towns",   "travelers", "travellers", "villages", "windows",   "workers",
};

// The words beside the persons' tables that name a people after a run of names.
constexpr std::string_view A_PEOPLE_MORE_[] = {
    "crew",   "crews",   "elder", "elders", "families", "family", "herder",   "herders",
    "hunter", "hunters", "nomad", "nomads", "tribe",    "tribes", "villager", "villagers",
};

// Persons by trade, rank or age. _titled_name looks a capitalised word up here as it is written
// and then once more by its stem, so a regular plural can be found by either way. "crew" stands in
// the singular alone.
constexpr std::string_view HUMAN_PERSONS_[] = {
    "abbess",    "abbesses",   "abbot",    "abbots",     "admiral",     "admirals",  "baker",
    "bakers",    "bishop",     "bishops",  "blacksmith", "blacksmiths", "boy",       "boys",
    "captain",   "captains",   "child",    "children",   "crew",        "farmer",    "farmers",
    "fisherman", "fishermen",  "girl",     "girls",      "guard",       "guards",    "gunner",
    "gunners",   "keeper",     "keepers",  "king",       "kings",       "knight",    "knights",
    "librarian", "librarians", "man",      "men",        "merchant",    "merchants", "miner",
    "miners",    "monk",       "monks",    "nun",        "nuns",        "passenger", "passengers",
    "people",    "person",     "persons",  "pilgrim",    "pilgrims",    "potter",    "potters",
    "priest",    "priests",    "queen",    "queens",     "sailor",      "sailors",   "shepherd",
    "shepherds", "soldier",    "soldiers", "steward",    "stewards",    "traveler",  "travelers",
    "traveller", "travellers", "villager", "villagers",  "watchman",    "watchmen",  "weaver",
    "weavers",   "woman",      "women",    "worker",     "workers",
};

// Ranks, warriors and peoples of past ages. "samurai", "cavalry" and "infantry" have one form.
// "knight", "abbess" and "watchman" are in HUMAN_PERSONS too, so a person can belong to both
// lists.
constexpr std::string_view PAST_PERSONS_[] = {
    "abbess",     "abbesses",    "abbot",      "abbots",        "admiral",     "admirals",   "archer",
    "archers",    "assyrians",   "athenians",  "aztecs",        "babylonians", "baron",      "barons",
    "byzantines", "caliph",      "caliphs",    "carthaginians", "cavalry",     "celts",      "centurion",
    "centurions", "chieftain",   "chieftains", "consul",        "consuls",     "courtier",   "courtiers",
    "crusader",   "crusaders",   "daimyo",     "druid",         "druids",      "duke",       "dukes",
    "earl",       "earls",       "egyptians",  "emperor",       "emperors",    "empress",    "empresses",
    "gladiator",  "gladiators",  "greeks",     "hoplite",       "hoplites",    "incas",      "infantry",
    "jester",     "jesters",     "khan",       "knight",        "knights",     "legion",     "legionaries",
    "legionary",  "legions",     "mayans",     "mongols",       "norsemen",    "ottomans",   "patrician",
    "patricians", "peasant",     "peasants",   "persians",      "pharaoh",     "pharaohs",   "phoenicians",
    "priestess",  "priestesses", "prince",     "princes",       "princess",    "princesses", "romans",
    "samurai",    "saxons",      "scribe",     "scribes",       "senator",     "senators",   "serf",
    "serfs",      "shogun",      "shoguns",    "spartans",      "squire",      "squires",    "sultan",
    "sultans",    "sumerians",   "tribune",    "tribunes",      "trojans",     "tsar",       "tsars",
    "vikings",    "vizier",      "viziers",    "warrior",       "warriors",    "watchman",   "watchmen",
};

// Weapons, armour, warships and words of battle. "cannon" comes without "cannons", and the shield
// is missing; both stand in ARMS_HOMONYMS.
constexpr std::string_view ARMS_[] = {
    "armor",       "armour",    "arrow",   "arrows",    "axe",        "axes",      "ballista", "battle",
    "battlefield", "battles",   "cannon",  "caravel",   "caravels",   "carrack",   "carracks", "catapult",
    "catapults",   "chainmail", "chariot", "chariots",  "crossbow",   "crossbows", "dagger",   "daggers",
    "flagship",    "flagships", "frigate", "frigates",  "galleon",    "galleons",  "galley",   "galleys",
    "helmet",      "helmets",   "lance",   "lances",    "longbow",    "longbows",  "longship", "longships",
    "musket",      "muskets",   "phalanx", "quiver",    "quivers",    "siege",     "sieges",   "spear",
    "spears",      "sword",     "swords",  "trebuchet", "trebuchets", "trireme",   "triremes", "warship",
    "warships",
};

// Burials, writings and monuments. "papyrus" is shared with SETTING and "sphinx" with
// HISTORY_WORDS, so neither word decides by itself that a relic is meant.
constexpr std::string_view RELIC_KINDS_[] = {
    "amphora",    "amphorae",    "catacomb",  "catacombs",  "hieroglyph",  "hieroglyphics", "hieroglyphs",
    "manuscript", "manuscripts", "mausoleum", "mummies",    "mummy",       "necropolis",    "obelisk",
    "obelisks",   "papyrus",     "parchment", "sarcophagi", "sarcophagus", "scroll",        "scrolls",
    "sphinx",     "tomb",        "tombs",     "ziggurat",   "ziggurats",
};

// Arms whose names are used for other things too: an arrow on a sign, a helmet for a ride. This is
// no subset of ARMS, as the shield words and "cannons" are missing there.
constexpr std::string_view ARMS_HOMONYMS_[] = {
    "arrow",   "arrows", "axe",     "axes",   "cannon",  "cannons", "dagger",
    "daggers", "helmet", "helmets", "shield", "shields", "sword",   "swords",
};

// Peoples in the form that goes before a noun, as in "viking ship". Apart from "spartan", the
// words are repeated in ERA_TAILS.
constexpr std::string_view PAST_PEOPLE_TAILS_[] = {
    "aztec", "babylonian", "byzantine", "celtic",  "inca",   "mayan",
    "norse", "ottoman",    "saxon",     "spartan", "viking",
};

// Fighting men and things often shown in pictures. "bow" has several senses: a weapon, a ship's
// front, a ribbon. The mask words also have a list to themselves, MASK_WORDS.
constexpr std::string_view PICTURED_MORE_[] = {
    "armies", "army", "bow", "bows", "mask", "masks", "soldier", "soldiers", "troops",
};

// Animals that are pieces of a game as well: the bat that strikes a ball and the rook on a
// chessboard. CREATURES has both in the singular.
constexpr std::string_view GAME_CREATURES_[] = {
    "bat",
    "bats",
    "rook",
    "rooks",
};

// Exactly the words of the families "persons" and "people_modern", less "spacesuit" and
// "spacesuits". A person added to one of those families has to be added here by hand.
constexpr std::string_view PEOPLE_WORDS_[] = {
    "people",     "person",      "persons",     "man",         "woman",          "men",
    "women",      "boy",         "girl",        "boys",        "girls",          "child",
    "children",   "kid",         "kids",        "couple",      "tourist",        "tourists",
    "crowd",      "hiker",       "hikers",      "hiking",      "skier",          "skiers",
    "skiing",     "ski",         "snowboard",   "snowboarder", "snowboarding",   "climber",
    "climbers",   "portrait",    "model",       "fashion",     "selfie",         "guy",
    "lady",       "adult",       "human",       "hand",        "hands",          "athlete",
    "player",     "worker",      "fisherman",   "sailor",      "photographer",   "traveler",
    "traveller",  "diver",       "divers",      "scuba",       "snorkel",        "snorkeler",
    "snorkelers", "snorkeling",  "snorkelling", "swimmer",     "swimmers",       "surfer",
    "surfers",    "surfing",     "kayaker",     "kayakers",    "skater",         "skaters",
    "windsurfer", "windsurfers", "windsurfing", "paddleboard", "paddleboarding", "jetski",
    "rower",      "rowers",      "canoeist",    "freediver",   "freediving",     "lifeguard",
    "skating",    "skates",      "hockey",      "watching",    "training",       "jogging",
    "boots",      "gloves",      "jacket",      "astronaut",   "astronauts",     "cosmonaut",
    "individual", "individuals", "walker",      "walkers",     "visitor",        "visitors",
    "pedestrian", "pedestrians", "shepherd",    "shepherds",   "farmer",         "farmers",
    "rider",      "riders",      "herder",      "herders",
};

// Names for the young of animals, with "cow" and "cows" among them. "kid" and "kids" also mean
// children and are in CHILD_WORDS, so the word alone does not tell which is meant.
constexpr std::string_view YOUNG_OF_SPECIES_[] = {
    "calf", "calves", "chick",     "chicks",     "cow",  "cows",  "cub",       "cubs",
    "fawn", "fawns",  "fledgling", "fledglings", "foal", "foals", "hatchling", "hatchlings",
    "joey", "joeys",  "juvenile",  "juveniles",  "kid",  "kids",  "kitten",    "kittens",
    "lamb", "lambs",  "piglet",    "piglets",    "pup",  "pups",
};

// Inscribed stones and plates beside RELIC_KINDS, in both numbers; the two lists share no word.
constexpr std::string_view RELIC_KIND_MORE_[] = {
    "gravestone", "gravestones", "headstone", "headstones", "inscription", "inscriptions", "plaque",
    "plaques",    "relic",       "relics",    "tablet",     "tablets",     "tombstone",    "tombstones",
};

// "contemporary" and "modern" come from MODERN_ADJECTIVES, "urban" from the "modern" family.
constexpr std::string_view MODERN_ERA_WORDS_[] = {
    "contemporary",
    "modern",
    "urban",
};

// Words for a town seen from afar, as opposed to the places in it that CITY_WORDS lists.
constexpr std::string_view CITY_VIEW_WORDS_[] = {
    "cityscape", "cityscapes", "skyline", "skylines", "townscape", "townscapes",
};

// Holds the eight words of HUMAN_ZONE_ONLY and two more, "downtown" and "metropolis", which has no
// plural here.
constexpr std::string_view SETTLEMENT_WORDS_[] = {
    "city", "cities", "town", "towns", "village", "villages", "street", "streets", "downtown", "metropolis",
};

// The same four words are what the station row of BUILT_KINDS gives as its second half, so the two
// should change together.
constexpr std::string_view MACHINE_AGE_CALLED_[] = {
    "elevator",
    "elevators",
    "escalator",
    "escalators",
};

// Most of the church row of BUILT_KINDS; "basilica", "cloister" and "crypt" are left out.
constexpr std::string_view CHRISTIAN_KIND_[] = {
    "abbey",   "abbeys", "cathedral", "cathedrals",  "chapel",
    "chapels", "church", "churches",  "monasteries", "monastery",
};

// Adjectives for antiquity. "viking", "medieval" and the like are absent, so this is a narrower
// list than ERA_TAILS.
constexpr std::string_view ANCIENT_AGES_[] = {
    "ancient", "assyrian", "aztec",      "babylonian", "carthaginian", "egyptian", "greek",  "inca",
    "mayan",   "persian",  "phoenician", "roman",      "spartan",      "sumerian", "trojan",
};

// People in general, without trades. "couple", "guy" and "lady" lack their plurals, while "adults"
// and "humans" are given, though HUMAN_BAN leaves those two out.
constexpr std::string_view VISIBLE_PERSONS_[] = {
    "adult",  "adults",  "boy",     "boys",     "child",  "children",   "couple",      "crowd",
    "crowds", "girl",    "girls",   "guy",      "human",  "humans",     "individual",  "individuals",
    "kid",    "kids",    "lady",    "man",      "men",    "pedestrian", "pedestrians", "people",
    "person", "persons", "visitor", "visitors", "walker", "walkers",    "woman",       "women",
};

// Shows, parades and re-enactments with their onlookers. IRREGULAR maps "stages" to itself, which
// matters beside the animal "stag" in CREATURES: no plural rule can shorten the word to that.
constexpr std::string_view PAST_EVENT_WORDS_[] = {
    "stage",      "stages",      "parade",       "parades",    "procession",  "processions", "spectator",
    "spectators", "audience",    "audiences",    "grandstand", "grandstands", "bleachers",   "event",
    "events",     "reenactment", "reenactments", "reenactor",  "reenactors",  "reenacting",  "costume",
    "costumes",   "onlooker",    "onlookers",    "bystander",  "bystanders",
};

// The same four words as SPACE_CITY, written out a second time, so a change to one does not reach
// the other.
constexpr std::string_view PAST_LIVING_WORDS_[] = {
    "city",
    "cities",
    "town",
    "towns",
};

// "marina" is a "built_places" word; its plural is not in the family and is added here.
constexpr std::string_view PAST_UNFREED_[] = {
    "marina",
    "marinas",
};

// Fences and barriers. The three fence words are in HUMAN_BAN as well, the railings and barriers
// are not.
constexpr std::string_view PAST_SITE_WORDS_[] = {
    "fence", "fences", "fenced", "railing", "railings", "barrier", "barriers",
};

// Two words for wood as a building material, to be read beside the fences above.
constexpr std::string_view PAST_SITE_SIGNS_[] = {
    "wooden",
    "timber",
};

// Equal to FLAG_WORDS just below but a table apart, so either can change without the other.
constexpr std::string_view PAST_FLAG_WORDS_[] = {
    "flag",
    "flags",
};

// "flag" belongs to the "furnishings" family and to the EMBLEM_CUES as well; "flags" is missing
// from the family.
constexpr std::string_view FLAG_WORDS_[] = {
    "flag",
    "flags",
};

// Both forms are also in PICTURED_MORE.
constexpr std::string_view MASK_WORDS_[] = {
    "mask",
    "masks",
};

// Magic and costume play. None of the words is in the "unreal" family, which has dragons and
// unicorns instead.
constexpr std::string_view FANTASY_WORDS_[] = {
    "wizard",    "wizards",    "witch",      "witches",   "wand",       "wands",
    "sorcerer",  "sorcerers",  "sorceress",  "spellbook", "spellbooks", "cosplay",
    "cosplayer", "cosplayers", "witchcraft", "cauldron",  "cauldrons",
};

// Ages and peoples in the form that goes with a noun. The list is not sorted, so a search by
// halves would fail on it. It covers PAST_PEOPLE_TAILS but for "spartan".
constexpr std::string_view ERA_TAILS_[] = {
    "ancient", "medieval",   "roman",   "greek",     "egyptian",    "viking",    "norse",
    "saxon",   "celtic",     "samurai", "victorian", "renaissance", "byzantine", "ottoman",
    "persian", "babylonian", "aztec",   "mayan",     "inca",
};

// Buildings, arms and events of the Middle Ages. Singulars and plurals are uneven: "castle" has
// both, "abbey" and "cathedral" one each.
constexpr std::string_view OLD_MEDIEVAL_[] = {
    "abbey",     "castle", "castles",  "cathedral", "chainmail", "crossbow",  "crusade",
    "crusades",  "joust",  "jousting", "knight",    "knights",   "lance",     "longbow",
    "monastery", "plague", "siege",    "squire",    "squires",   "trebuchet",
};

// Railways, factories and machines. Most of the words belong to the "modern" family although they
// fit the steam age too; "locomotive" and "tram" come from MODERN_MORE instead.
constexpr std::string_view STEAM_AGE_[] = {
    "bicycle",  "bicycles",   "cable",      "cables",      "construction", "factories",
    "factory",  "industrial", "locomotive", "locomotives", "machine",      "machinery",
    "machines", "railway",    "railways",   "traffic",     "train",        "trains",
    "tram",     "trams",      "wheel",      "wheels",
};

// Arms and craft of the later wars. Some words have another sense: "tank" is also in the "captive"
// family beside the aquarium, and "trench" is a sea floor feature in DEEP_SEA_STRONG.
constexpr std::string_view MODERN_PAST_WORDS_[] = {
    "artillery", "battleship", "battleships", "bayonet",    "bayonets",  "biplane",    "biplanes",
    "grenade",   "grenades",   "liner",       "liners",     "regiment",  "regiments",  "rifle",
    "rifles",    "shrapnel",   "steamship",   "steamships", "submarine", "submarines", "tank",
    "tanks",     "trench",     "trenches",    "zeppelin",   "zeppelins",
};

// Ages and peoples as a title may name them, with "medieval" and "paleolithic" in two spellings
// each.
constexpr std::string_view PAST_TITLE_WORDS_[] = {
    "ancient",     "aztec",     "babylonian", "byzantine",   "celtic",      "celts",   "inca",
    "mayan",       "mediaeval", "medieval",   "neolithic",   "norse",       "ottoman", "palaeolithic",
    "paleolithic", "pharaoh",   "pharaohs",   "prehistoric", "renaissance", "roman",   "romans",
    "samurai",     "saxon",     "saxons",     "victorian",   "viking",      "vikings",
};

// First halves of the names of the three ages. Alone each means a material: "iron" is a DEEP_EARTH
// word, "stone" one of the MATERIAL_WORDS, "bronze" an emblem's metal.
constexpr std::string_view PAST_TITLE_AGES_[] = {
    "bronze",
    "iron",
    "stone",
};

// Kinds of vessel in both numbers, with the general "ship" and "vessel". The small boats and
// ferries are elsewhere, in the "vessels" family.
constexpr std::string_view VESSEL_WORDS_[] = {
    "frigate",   "frigates",   "galleon", "galleons", "liner",     "liners",
    "longship",  "longships",  "ship",    "ships",    "steamship", "steamships",
    "submarine", "submarines", "vessel",  "vessels",  "warship",   "warships",
};

// Parts of a ship that are buildings on land: "bridge" and "cabin" are both "built_places" words,
// so the company they keep has to decide.
constexpr std::string_view VESSEL_PARTS_[] = {
    "bridge",
    "bridges",
    "cabin",
    "cabins",
};

// Running water that may pass through a town. "canal" is also one of the CITY_WORDS and
// HUMAN_PLACES.
constexpr std::string_view RIVER_WORDS_[] = {
    "canal",
    "canals",
    "river",
    "rivers",
};

// Prepositions that can lead to a place name, "off" and "of" included. "toward" and "towards" are
// both listed.
constexpr std::string_view PLACE_PREPS_[] = {
    "above", "across", "along",   "around",     "at",   "behind", "below",   "beneath", "beside", "beyond",
    "by",    "from",   "in",      "inside",     "into", "near",   "of",      "off",     "on",     "outside",
    "over",  "past",   "through", "throughout", "to",   "toward", "towards", "under",   "upon",   "within",
};

// A subset of PLACE_PREPS: those that tell where a journey starts or ends, as in "from Venice",
// and not where the scene is.
constexpr std::string_view ORIGIN_PREPS_[] = {
    "from",
    "to",
    "toward",
    "towards",
};

// Words of arriving and heading somewhere. Verb forms are listed one by one, and unevenly: "land"
// itself is missing beside "landed" and "landing".
constexpr std::string_view DESTINATION_CUES_[] = {
    "arrive",   "arrived", "arrives", "arriving", "bound",  "destined", "docked",   "docking", "due",
    "head",     "headed",  "heading", "heads",    "landed", "landing",  "reach",    "reached", "reaches",
    "reaching", "sail",    "sailed",  "sailing",  "sails",  "steamed",  "steaming",
};

// Words that make a following "from" name an origin, as in "brought from Egypt".
constexpr std::string_view ORIGIN_CUES_[] = {
    "born", "brought", "came", "carried", "come", "comes", "coming", "imported", "shipped",
};

// Words that may stand between a preposition and a name, as in "in ancient Rome" or "through the
// Alps". Four of them, "eastern" and its fellows, are COMPASS_WORDS too.
constexpr std::string_view PLACE_ARTICLES_[] = {
    "ancient",  "central",  "city",  "dark",     "eastern", "entire",  "far",      "great", "high", "holy",
    "imperial", "island",   "lower", "medieval", "modern",  "new",     "northern", "old",   "port", "quiet",
    "sleeping", "southern", "the",   "town",     "upper",   "village", "western",  "whole", "wide",
};

// The eight direction words, which NEVER_A_PLACE repeats in full.
constexpr std::string_view COMPASS_WORDS_[] = {
    "east", "eastern", "north", "northern", "south", "southern", "west", "western",
};

// Hours that follow "at" just as a place would: "at dawn" against "at Troy".
constexpr std::string_view AT_TIMES_[] = {
    "dawn", "dusk", "midnight", "night", "nightfall", "sunset",
};

// Heads of phrases that tie a name to a person or a people: "the reign of", "the armies of". A
// name after one of them need not be a place.
constexpr std::string_view OWNER_HEADS_[] = {
    "age",   "ages",  "armies", "army",   "birth",   "court",  "day",     "days",  "death",
    "fall",  "fleet", "fleets", "legend", "legends", "legion", "legions", "life",  "memory",
    "name",  "names", "reign",  "reigns", "rise",    "rule",   "stories", "story", "tale",
    "tales", "time",  "times",  "troops", "year",    "years",
};

// Sacred buildings and things that are named after whom they honour, as in "temple of Saturn",
// where the name is a god and no planet.
constexpr std::string_view SACRED_HEADS_[] = {
    "altar",   "altars", "basilica", "basilicas", "cathedral", "cathedrals", "chapel",
    "chapels", "church", "churches", "cult",      "mosque",    "mosques",    "shrine",
    "shrines", "statue", "statues",  "temple",    "temples",
};

// Words that are written with a capital but name no spot to show: months, weekdays, feasts,
// continents, directions. "chunk" is here too, the lower-case form of the marker "CHUNK". "march"
// and "may" are months and ordinary words at once.
constexpr std::string_view NEVER_A_PLACE_[] = {
    "advent",   "africa",    "america",   "americas",  "antarctica", "april",   "arctic",       "asia",
    "august",   "australia", "autumn",    "carnival",  "christmas",  "chunk",   "december",     "diwali",
    "earth",    "east",      "easter",    "eastern",   "episode",    "equinox", "europe",       "february",
    "friday",   "god",       "gods",      "halloween", "hanukkah",   "january", "july",         "june",
    "lent",     "march",     "may",       "midsummer", "monday",     "night",   "north",        "northern",
    "november", "october",   "passover",  "pole",      "poles",      "ramadan", "saturday",     "september",
    "solstice", "south",     "southern",  "spring",    "summer",     "sunday",  "thanksgiving", "thursday",
    "tonight",  "tuesday",   "wednesday", "west",      "western",    "winter",  "world",
};

// Each of these is a word of SETTING as well. "arctic" and "antarctica" are settings too but are
// not in this list; they stand in NEVER_A_PLACE.
constexpr std::string_view NAMED_LANDS_[] = {
    "alaska",    "alps",      "amazon",  "andes",         "antarctic", "atacama",  "atlantic",
    "borneo",    "caribbean", "congo",   "gobi",          "greenland", "himalaya", "himalayas",
    "iceland",   "kalahari",  "lapland", "mediterranean", "mojave",    "namib",    "negev",
    "okavango",  "outback",   "pacific", "patagonia",     "rockies",   "sahara",   "sahel",
    "serengeti", "siberia",   "sinai",   "sonoran",       "svalbard",
};

// Stars and constellations by single words, so a name of two words is present by one of them,
// "dipper" or "cross". "orion" is not here but in SPACE_WORDS.
constexpr std::string_view SKY_NAMES_[] = {
    "altair",     "antares",  "aquila",     "arcturus",  "auriga",  "betelgeuse", "bootes",
    "canopus",    "carina",   "cassiopeia", "centaurus", "cepheus", "cross",      "crux",
    "cygnus",     "deneb",    "dipper",     "draco",     "gemini",  "hydra",      "lyra",
    "magellanic", "pegasus",  "perseus",    "plough",    "polaris", "puppis",     "rigel",
    "scorpio",    "scorpius", "sirius",     "taurus",    "vega",    "vela",
};

// Titles in the singular, without full stops: "mr", "st". "tsar" has "czar" beside it.
// _titled_name asks for a capital on the title and on the word after it, as in "King Arthur".
constexpr std::string_view PERSON_TITLES_[] = {
    "abbess",  "abbot",   "admiral", "baron",  "bishop",   "brother",   "caliph",  "captain",
    "czar",    "doctor",  "duchess", "duke",   "earl",     "emperor",   "empress", "father",
    "general", "khan",    "king",    "lady",   "lord",     "miss",      "mother",  "mr",
    "mrs",     "pharaoh", "pope",    "prince", "princess", "professor", "queen",   "saint",
    "shogun",  "sir",     "sister",  "st",     "sultan",   "tsar",
};

// The two titles that also begin place names and church names, picked out of PERSON_TITLES.
constexpr std::string_view SAINT_TITLES_[] = {
    "saint",
    "st",
};

// Verbs, conjunctions and relative words that come after a noun: in "the seal is" the word before
// "is" is a thing and not an action. "like" and "than" are figure cues as well.
constexpr std::string_view NOUN_USE_MORE_[] = {
    "and",  "are",    "as",    "but",   "can",   "could", "did",  "does", "for",     "had",   "has",
    "is",   "itself", "like",  "may",   "might", "off",   "or",   "than", "that",    "was",   "were",
    "when", "where",  "which", "while", "who",   "whose", "will", "with", "without", "would",
};

// Words that mean an animal or an office. The singulars are in CREATURES, and "emperor" is in
// PERSON_TITLES too.
constexpr std::string_view CREATURE_TITLES_[] = {
    "cardinal",
    "cardinals",
    "emperor",
    "emperors",
};

// Words that settle the doubt about CREATURE_TITLES in the animal's favour: "emperor penguin",
// "cardinal bird". "fish" has no separate plural.
constexpr std::string_view TITLE_COMPANIONS_[] = {
    "bird", "birds", "chick", "chicks", "fish", "penguin", "penguins",
};

// Words that turn an animal into an image of one, as in "winged lion" or "bronze horse".
constexpr std::string_view EMBLEM_QUALIFIERS_[] = {
    "bronze", "carved", "gilded", "heraldic", "marble", "sculpted", "winged",
};

// Peoples, armies and states that bear an animal as a sign, as in "the eagle of the legion". The
// peoples are those of HISTORY_WORDS and PAST_PERSONS, in the same plural form, so a people added
// there may be wanted here.
constexpr std::string_view EMBLEM_OWNERS_[] = {
    "armies",        "army",     "assyrians", "athenians", "aztecs",      "babylonians", "byzantines",
    "carthaginians", "cavalry",  "celts",     "clan",      "clans",       "dynasties",   "dynasty",
    "egyptians",     "empire",   "empires",   "greeks",    "guild",       "guilds",      "incas",
    "infantry",      "kingdom",  "kingdoms",  "legion",    "legionaries", "legions",     "mayans",
    "mongols",       "norsemen", "ottomans",  "persians",  "phoenicians", "republic",    "republics",
    "romans",        "saxons",   "senate",    "spartans",  "sumerians",   "tribe",       "tribes",
    "trojans",       "vikings",
};

// Things that carry an emblem: banners, gates, ships, pillars. Words such as "head", "gate" and
// "ship" are common by themselves.
constexpr std::string_view EMBLEM_CUES_[] = {
    "banner",   "banners", "carved",  "carving",    "carvings",    "column", "columns", "crest",
    "crests",   "emblem",  "emblems", "figurehead", "figureheads", "flag",   "flags",   "gate",
    "gates",    "head",    "heads",   "longship",   "longships",   "mast",   "masts",   "painted",
    "pillar",   "pillars", "prow",    "prows",      "roof",        "roofs",  "sail",    "sails",
    "sculpted", "ship",    "ships",   "statue",     "statues",
};

// Three of the EMBLEM_CUES, set apart from common ones such as "head" and "roof". "figureheads"
// and "prows" are in that list but not in this one.
constexpr std::string_view EMBLEM_ALWAYS_[] = {
    "carved",
    "figurehead",
    "prow",
};

// Words that point to the deep sea with little doubt. "oceanfloor" is written as one word and so
// matches just that spelling.
constexpr std::string_view DEEP_SEA_STRONG_[] = {
    "abyss",      "abyssal", "anglerfish", "bioluminescence", "bioluminescent", "hydrothermal",
    "oceanfloor", "seabed",  "seafloor",   "submersible",     "submersibles",   "trench",
    "trenches",   "vent",    "vents",
};

// Words that mean the deep sea next to others but something common alone: a chimney on a house, a
// floor in a room.
constexpr std::string_view DEEP_SEA_WEAK_[] = {
    "chimney", "chimneys", "depth", "depths", "floor", "plume", "plumes", "smoker", "smokers",
};

// Looks to ask for, in an order of their own. "deep sea" is a phrase, so the table can't be tested
// one word at a time.
constexpr std::string_view DEEP_LOOK_[] = {
    "deep sea",
    "seabed",
    "seafloor",
    "abyss",
};

// Much of DEEP_SEA_STRONG, without the anglerfish, the trenches and the vents, and with plain
// water and darkness words added.
constexpr std::string_view DEEP_SEA_FREE_[] = {
    "abyss",       "abyssal",      "bioluminescence", "bioluminescent", "dark",   "darkness",
    "deep",        "depths",       "hydrothermal",    "marine",         "murky",  "ocean",
    "oceans",      "sea",          "seabed",          "seafloor",       "seas",   "submarine",
    "submersible", "submersibles", "underwater",      "water",          "waters",
};

// Bright, shallow water, the opposite of the deep. "seaweed" and "clear" are included, and the
// order is not alphabetical.
constexpr std::string_view SUNLIT_WORDS_[] = {
    "turquoise",   "shallow",  "shallows", "sunlit", "sunlight", "sunbeams", "coral",
    "corals",      "reef",     "reefs",    "lagoon", "lagoons",  "snorkel",  "snorkeling",
    "snorkelling", "tropical", "seagrass", "kelp",   "clear",    "seaweed",  "sunny",
};

// Sky, shore and land words, in both numbers for the most part, that a picture taken under water
// would hardly bear.
constexpr std::string_view SURFACE_WORDS_[] = {
    "sky",       "skies",    "cloud",     "clouds",     "cloudy",    "sunset",  "sunsets",   "sunrise",
    "sunrises",  "horizon",  "beach",     "beaches",    "shore",     "shores",  "shoreline", "coast",
    "coastline", "coastal",  "wave",      "waves",      "surf",      "island",  "islands",   "cliff",
    "cliffs",    "dune",     "dunes",     "rain",       "rainbow",   "storm",   "storms",    "soil",
    "dirt",      "mud",      "grass",     "grasses",    "grassland", "lawn",    "garden",    "gardens",
    "field",     "fields",   "meadow",    "meadows",    "forest",    "forests", "woodland",  "tree",
    "trees",     "leaf",     "leaves",    "flower",     "flowers",   "park",    "street",    "road",
    "skyline",   "skylines", "cityscape", "cityscapes",
};

// Places under the surface. The coral, reef and kelp words are in SUNLIT_WORDS too, so a word can
// mean under water and shallow at once.
constexpr std::string_view UNDERWATER_SIGNS_[] = {
    "coral", "corals", "kelp", "reef", "reefs", "seabed", "seafloor", "underwater",
};

// "underwater" fits a lake or a river as well as the sea. It is in UNDERWATER_SIGNS and SEA_LOOK
// too.
constexpr std::string_view UNDER_NOT_SEA_[] = {
    "underwater",
};

// Open country, from hills to shores, ordered by kind. "woods" has no singular here.
constexpr std::string_view LAND_NEEDS_[] = {
    "landscape", "hills",   "hill",   "hillside", "hillsides",   "valley",   "valleys",  "plain",
    "plains",    "field",   "fields", "meadow",   "meadows",     "moor",     "moorland", "heath",
    "desert",    "dunes",   "steppe", "savanna",  "savannah",    "prairie",  "tundra",   "mountains",
    "mountain",  "forest",  "woods",  "woodland", "countryside", "farmland", "ridge",    "plateau",
    "canyon",    "glacier", "coast",  "shore",
};

// Places below ground, dug or natural. Some have kin in the UNDER_KIN tables, such as the metro,
// cave, mine and crypt words; bunkers, burrows, sewers and tunnels have none there.
constexpr std::string_view UNDER_WORDS_[] = {
    "bunker",  "bunkers", "burrow", "burrows", "catacomb",    "catacombs", "cave",   "cavern",
    "caverns", "caves",   "cellar", "cellars", "crypt",       "crypts",    "grotto", "grottoes",
    "grottos", "metro",   "mine",   "mines",   "sewer",       "sewers",    "shaft",  "shafts",
    "subway",  "subways", "tunnel", "tunnels", "underground", "vault",     "vaults",
};

// Fire, rock and melting metal. "furnace", "forge" and "foundry" are allowed signs, while the
// people and tools around them are in the list that follows; the two share no word.
constexpr std::string_view APART_SIGNS_SIGNS_[] = {
    "lava",     "magma",   "molten",     "volcano",    "volcanoes", "volcanic",    "eruption",  "eruptions",
    "erupting", "erupts",  "crater",     "craters",    "fissure",   "fissures",    "glowing",   "embers",
    "ember",    "furnace", "furnaces",   "forge",      "forging",   "foundry",     "foundries", "smelting",
    "smelter",  "steel",   "strata",     "stratum",    "sediment",  "sedimentary", "basalt",    "granite",
    "bedrock",  "geology", "geological", "geothermal", "geyser",    "geysers",     "obsidian",  "canyon",
    "canyons",  "cave",    "caves",      "cavern",     "caverns",   "crystal",     "crystals",  "mineral",
    "minerals", "quarry",  "cutaway",
};

// Workers, tools, rooms, kitchens and finished goods. The hot metal of a smithy fits the list
// above, and "blacksmith", "anvil" or "sword" from this one tells the smithy from the depths of
// the earth.
constexpr std::string_view APART_SIGNS_REFUSE_[] = {
    "blacksmith", "blacksmiths", "smith",     "smiths",  "worker",    "workers",    "craftsman",  "craftsmen",
    "man",        "men",         "woman",     "women",   "person",    "people",     "hand",       "hands",
    "workshop",   "workshops",   "anvil",     "anvils",  "hammer",    "hammers",    "tool",       "tools",
    "machine",    "machines",    "machinery", "factory", "factories", "industrial", "building",   "buildings",
    "room",       "rooms",       "table",     "tables",  "kitchen",   "stove",      "stoves",     "oven",
    "ovens",      "pan",         "pans",      "pot",     "pots",      "fireplace",  "fireplaces", "candle",
    "candles",    "lamp",        "lamps",     "car",     "cars",      "road",       "roads",      "street",
    "streets",    "city",        "cities",    "house",   "houses",    "window",     "windows",    "door",
    "doors",      "sword",       "swords",    "blade",   "blades",    "knife",      "knives",     "jewelry",
    "jewellery",  "coin",        "coins",
};

// Things made by hand or machine, nearly all in both numbers. Some words have a natural sense too:
// "rail" is a bird in CREATURES and "fur" a DETAIL of an animal.
constexpr std::string_view MADE_THINGS_[] = {
    "airlock",     "alley",      "alleys",   "anchor",   "anchors",   "anvil",     "anvils",    "bench",
    "benches",     "blanket",    "blankets", "boat",     "boats",     "book",      "books",     "bowl",
    "bowls",       "bridge",     "bridges",  "cabin",    "cabins",    "cable",     "cables",    "camp",
    "candle",      "candles",    "canoe",    "canoes",   "carriage",  "carriages", "cart",      "carts",
    "carving",     "carvings",   "castle",   "castles",  "cathedral", "chair",     "chairs",    "chapel",
    "chisel",      "chisels",    "church",   "cloth",    "cloths",    "cup",       "cups",      "desk",
    "desks",       "dock",       "docks",    "dome",     "domes",     "door",      "doors",     "engine",
    "engines",     "fireplace",  "fort",     "fortress", "fresco",    "frescoes",  "fur",       "furnace",
    "furnaces",    "furs",       "gate",     "gates",    "gondola",   "gondolas",  "hall",      "halls",
    "hammer",      "hammers",    "harbor",   "harbors",  "harbour",   "harbours",  "hearth",    "hearths",
    "house",       "houses",     "hull",     "hulls",    "hut",       "huts",      "ink",       "jar",
    "jars",        "jetties",    "jetty",    "kettle",   "kettles",   "kiln",      "kilns",     "kitchen",
    "kitchens",    "lamp",       "lamps",    "lane",     "lanes",     "lantern",   "lanterns",  "laptop",
    "laptops",     "lighthouse", "loom",     "looms",    "map",       "maps",      "market",    "markets",
    "module",      "modules",    "mosaic",   "mosaics",  "net",       "nets",      "oar",       "oars",
    "observatory", "oven",       "ovens",    "page",     "pages",     "painting",  "paintings", "palace",
    "palaces",     "paper",      "pen",      "pens",     "pier",      "piers",     "plate",     "plates",
    "platform",    "platforms",  "pot",      "pots",     "pottery",   "quay",      "quays",     "raft",
    "rafts",       "rail",       "rails",    "road",     "roads",     "rooftop",   "rooftops",  "room",
    "rooms",       "rope",       "ropes",    "rug",      "rugs",      "ruin",      "ruins",     "sail",
    "sails",       "screen",     "screens",  "scroll",   "scrolls",   "ship",      "ships",     "shop",
    "shops",       "spacecraft", "square",   "squares",  "stall",     "stalls",    "station",   "stations",
    "statue",      "statues",    "stove",    "stoves",   "street",    "streets",   "table",     "tables",
    "telescope",   "telescopes", "temple",   "temples",  "tent",      "tents",     "tool",      "tools",
    "torch",       "torches",    "train",    "trains",   "tunnel",    "tunnels",   "vase",      "vases",
    "vessel",      "vessels",    "wagon",    "wagons",   "wheel",     "wheels",    "window",    "windows",
};

// Substances that can be the ground of a scene or a thing's material. "rocks" and "stones" have
// plurals, the rest are mass words.
constexpr std::string_view MATERIAL_WORDS_[] = {
    "dust", "gravel", "mud", "rock", "rocks", "sand", "soil", "stone", "stones",
};

// Events of the sky and the weather, in the singular. The values that TOPIC_SYNONYMS gives,
// "aurora", "meteor" and "eclipse", are all in this list.
constexpr std::string_view TOPIC_PHENOMENA_[] = {
    "aurora",  "blizzard", "comet",     "eclipse",  "hail",      "meteor",
    "monsoon", "rainbow",  "sandstorm", "snowfall", "snowstorm", "thunderstorm",
};

// Things that shine and so can be the subject of a dark picture. Unlike NIGHT_SIGNS it has no
// words for the dark itself.
constexpr std::string_view NIGHT_SUBJECT_WORDS_[] = {
    "aurora",      "candlelight",  "fireflies", "firefly", "glow",     "headlight",  "headlights",
    "lamp",        "lamplight",    "lamps",     "lantern", "lanterns", "light",      "lights",
    "moon",        "moonlight",    "moonrise",  "neon",    "stars",    "streetlamp", "streetlamps",
    "streetlight", "streetlights", "torch",     "torches",
};

// Words that say it is dark or lit against the dark. "dark", "midnight" and "nightfall" are here
// and not in the list above, while "lantern" and "torch" are there and not here.
constexpr std::string_view NIGHT_SIGNS_[] = {
    "aurora",    "candlelight", "dark",         "darkness",  "dusk",   "evening",   "glow",
    "glowing",   "illuminated", "illumination", "lamplight", "lights", "lit",       "midnight",
    "moon",      "moonlight",   "moonlit",      "neon",      "night",  "nightfall", "nights",
    "nighttime", "starry",      "stars",        "twilight",
};

// Bodies, events and instruments of astronomy, with "rocket" and "spacecraft". The planets are
// named one by one, without "earth".
constexpr std::string_view SPACE_WORDS_[] = {
    "andromeda",     "asteroid",       "asteroids",  "astronaut", "astronauts", "comet",     "comets",
    "constellation", "constellations", "cosmos",     "crater",    "craters",    "eclipse",   "eclipses",
    "galaxies",      "galaxy",         "jupiter",    "lunar",     "mars",       "mercury",   "meteor",
    "meteors",       "milky",          "nebula",     "nebulae",   "neptune",    "orbit",     "orbits",
    "orion",         "planet",         "planets",    "pleiades",  "pluto",      "rocket",    "rockets",
    "saturn",        "solar",          "spacecraft", "stardust",  "starfield",  "supernova", "supernovae",
    "telescope",     "telescopes",     "universe",   "uranus",    "venus",
};

// Scenes in space without the names of planets. "nebula" and "supernova" come without their
// plurals, which COSMOS_FAR has.
constexpr std::string_view COSMOS_SETTING_[] = {
    "asteroid",  "asteroids", "aurora",   "comet",     "comets",    "constellation", "constellations",
    "cosmos",    "eclipse",   "galaxies", "galaxy",    "lunar",     "meteor",        "meteors",
    "moonscape", "nebula",    "orbit",    "orbits",    "planet",    "planets",       "skyscape",
    "solar",     "space",     "stardust", "starfield", "supernova", "universe",      "void",
};

// Single bodies of the solar system. The earth is left out; "ceres" and "pluto" are in, and so are
// the seven moons listed next.
constexpr std::string_view SPACE_BODIES_[] = {
    "callisto", "ceres",   "deimos", "enceladus", "europa", "ganymede", "jupiter", "mars",   "mercury",
    "moon",     "neptune", "phobos", "pluto",     "saturn", "sun",      "titan",   "uranus", "venus",
};

// A subset of SPACE_BODIES. "moon" is not in it, although the larger list has the word.
constexpr std::string_view SPACE_MOONS_[] = {
    "callisto", "deimos", "enceladus", "europa", "ganymede", "phobos", "titan",
};

// People, machines and rooms of a place lived in beyond the earth. "station" and "dome" have
// earthly senses as well.
constexpr std::string_view COSMOS_SETTLED_[] = {
    "airlock",     "airlocks", "astronaut", "astronauts", "capsule",    "capsules", "colonies", "colonist",
    "colonists",   "colony",   "cosmonaut", "cosmonauts", "crew",       "dome",     "domes",    "greenhouse",
    "greenhouses", "lander",   "landers",   "module",     "modules",    "robot",    "robots",   "rover",
    "rovers",      "settler",  "settlers",  "spacesuit",  "spacesuits", "station",  "stations",
};

// Those of COSMOS_SETTLED that act as persons, the robots counted among them.
constexpr std::string_view COSMOS_PERSONS_[] = {
    "astronaut", "astronauts", "colonist", "colonists", "cosmonaut", "cosmonauts",
    "crew",      "robot",      "robots",   "settler",   "settlers",
};

// Both kinds of craft are in COSMOS_THINGS as well, beside rockets and shuttles.
constexpr std::string_view COSMOS_CRAFT_[] = {
    "probe",
    "probes",
    "spaceship",
    "spaceships",
};

// Objects in space, real and imagined: "warp" and "wormhole" stand beside "comet". "station" is
// also a stop on a railway, so the word alone does not prove space.
constexpr std::string_view COSMOS_THINGS_[] = {
    "asteroid", "asteroids",  "comet",      "comets",   "eclipse",   "eclipses",   "galaxies",
    "galaxy",   "hyperspace", "meteor",     "meteors",  "nebula",    "nebulae",    "portal",
    "portals",  "probe",      "probes",     "pulsar",   "pulsars",   "quasar",     "quasars",
    "rocket",   "rockets",    "shuttle",    "shuttles", "spaceship", "spaceships", "station",
    "stations", "supernova",  "supernovae", "warp",     "wormhole",  "wormholes",
};

// Two-word things, kept apart from the single words because a lookup one word at a time can't find
// them.
constexpr std::string_view COSMOS_THING_PHRASES_[] = {
    "black hole",
    "black holes",
};

// Half of the "cosmos" family; the other half, "nebula" and "nebulae", is among the COSMOS_THINGS.
constexpr std::string_view COSMOS_JUDGE_WORDS_[] = {
    "celestial",
    "cosmic",
};

// The same seven words as the "space_made" family, so the two change together. "helicopter" is in
// it, while "helicopters" is a word of the family "modern".
constexpr std::string_view SPACE_MADE_[] = {
    "satellite", "telescope", "helicopter", "spacecraft", "spaceship", "planet", "planets",
};

// Lights and glitter made by people, which look much like stars in a picture: sparklers, lasers,
// bokeh.
constexpr std::string_view SPACE_BANS_[] = {
    "fireworks", "firework",  "bokeh",     "glitter", "confetti", "disco", "laser", "lasers",
    "sparkler",  "sparklers", "christmas", "garland", "fairy",    "led",   "leds",  "particles",
};

// The two SPACE_BANS that can be meant in earnest by a script; both are common adjectives before
// other nouns.
constexpr std::string_view SPACE_BANS_SAID_[] = {
    "christmas",
    "fairy",
};

// Goods and costumes in both numbers, none of which is in HUMAN_BAN.
constexpr std::string_view PHOTO_JUNK_THINGS_[] = {
    "icon",    "icons",    "textile",  "textiles",  "fabric",     "fabrics",
    "costume", "costumes", "balloon",  "balloons",  "doll",       "dolls",
    "puppet",  "puppets",  "figurine", "figurines", "inflatable", "inflatables",
};

// Words of an inner room in both numbers. The plurals "rooms", "screens" and "windows" are not in
// HUMAN_BAN.
constexpr std::string_view SPACE_INTERIOR_[] = {
    "indoor", "indoors", "room", "rooms", "screen", "screens", "wall", "walls", "window", "windows",
};

// Holds the words of PAST_LIVING_WORDS, without villages and streets.
constexpr std::string_view SPACE_CITY_[] = {
    "cities",
    "city",
    "town",
    "towns",
};

// Travellers in space, robots and suits. "cosmonauts" is the one word here that HUMAN_BAN lacks.
constexpr std::string_view SPACE_SAID_MORE_[] = {
    "astronaut", "astronauts", "cosmonaut", "cosmonauts", "robot", "robots", "spacesuit", "spacesuits",
};

// What a cold scene shows, in both noun and adjective: "snow" and "snowy", "ice" and "icy".
// Countries such as Iceland are left to POLAR_SIGNS.
constexpr std::string_view POLAR_LOOK_[] = {
    "snow",   "snowy",    "ice",        "icy",        "iceberg", "icebergs", "glacier", "glaciers",
    "frozen", "arctic",   "antarctica", "antarctic",  "polar",   "blizzard", "frost",   "tundra",
    "sleet",  "snowfall", "snowstorm",  "permafrost", "floe",    "floes",    "icicle",  "icicles",
};

// Warm seas and wet lands together. "swamp" and "marsh" occur in cool countries as well.
constexpr std::string_view WET_TROPICS_[] = {
    "coral",    "corals",     "reef",      "reefs",     "lagoon",   "lagoons", "atoll",      "atolls",
    "jungle",   "rainforest", "mangrove",  "mangroves", "tropical", "monsoon", "underwater", "seabed",
    "seafloor", "seashell",   "seashells", "swamp",     "marsh",    "wetland", "wetlands",
};

// Coasts by country, region and adjective. The table holds single words, so a name of two words is
// present by one part, as with "lanka".
constexpr std::string_view SEA_PLACES_[] = {
    "mediterranean", "caribbean",  "hawaii",   "hawaiian",    "bali",      "maldives",  "fiji",
    "tahiti",        "seychelles", "zanzibar", "philippines", "indonesia", "thailand",  "thai",
    "kerala",        "goa",        "lanka",    "florida",     "miami",     "malibu",    "cancun",
    "bahamas",       "cuba",       "greece",   "greek",       "croatia",   "portugal",  "italy",
    "italian",       "brazil",     "kuakata",  "bazar",       "trinidad",  "mauritius", "murcia",
    "algarve",       "riviera",    "cornwall", "devon",       "brittany",  "normandy",
};

// Animals of the sea and its shores. Some lack a plural, such as "starfish" and "lobster", and
// "walrus" and "penguin" bring in the cold coasts.
constexpr std::string_view SEA_CREATURES_[] = {
    "fish",    "shark",  "sharks",   "whale",   "whales",   "dolphin",   "dolphins",
    "seal",    "seals",  "starfish", "crab",    "crabs",    "jellyfish", "turtle",
    "turtles", "gull",   "gulls",    "seagull", "seagulls", "pelican",   "pelicans",
    "octopus", "shrimp", "lobster",  "manatee", "walrus",   "penguin",   "penguins",
};

// Waters of any kind, salt and fresh, with their shores. It is wider than SEA_WATER in having
// lakes and rivers and narrower in lacking foam, spray and currents.
constexpr std::string_view WATER_UNLESS_[] = {
    "sea",      "seas",      "ocean",  "wave",      "waves", "surf",    "tide",      "tidal",
    "beach",    "beaches",   "shore",  "shoreline", "coast", "coastal", "coastline", "seaside",
    "seashore", "bay",       "island", "islands",   "lake",  "lakes",   "river",     "rivers",
    "water",    "waterfall", "pond",   "stream",    "creek",
};

// Salt water, its movement and its edge. The plain word "water" is missing on purpose of sense: it
// is as true of a pond and stands in FRESH_WATER.
constexpr std::string_view SEA_WATER_[] = {
    "abyss",     "abyssal",   "bay",      "beach",     "beaches", "breaker",  "breakers", "coast",
    "coastal",   "coastline", "current",  "currents",  "depths",  "foam",     "island",   "islands",
    "ocean",     "offshore",  "pelagic",  "sea",       "seas",    "seashore", "seaside",  "shore",
    "shoreline", "spray",     "surf",     "swell",     "swells",  "tidal",    "tide",     "tides",
    "wave",      "waves",     "whitecap", "whitecaps",
};

// Inland water, though "shore", "shoreline" and "water" fit the sea too; those three make up
// SHARED_WATER.
constexpr std::string_view FRESH_WATER_[] = {
    "creek", "lake", "lakes", "pond", "river", "rivers", "shore", "shoreline", "stream", "water", "waterfall",
};

// The words of FRESH_WATER that say nothing about salt or fresh. The two shore words are in
// SEA_WATER as well.
constexpr std::string_view SHARED_WATER_[] = {
    "shore",
    "shoreline",
    "water",
};

// Three of the UNDERWATER_SIGNS, without the coral, reef and kelp of shallow water.
constexpr std::string_view SEA_LOOK_[] = {
    "underwater",
    "seabed",
    "seafloor",
};

// Green and flowering things, ordered by kind, with plurals and adjectives written out. "field" is
// included although it need not be green.
constexpr std::string_view VEGETATION_[] = {
    "tree",     "trees",    "forest",   "forests",   "woods",      "woodland",    "meadow",    "meadows",
    "grass",    "grasses",  "grassy",   "grassland", "lawn",       "field",       "fields",    "farmland",
    "orchard",  "vineyard", "garden",   "gardens",   "flower",     "flowers",     "blossom",   "blossoms",
    "bloom",    "blooms",   "petal",    "petals",    "leaf",       "leaves",      "foliage",   "branch",
    "branches", "bush",     "bushes",   "shrub",     "shrubs",     "plant",       "plants",    "vegetation",
    "greenery", "lush",     "moss",     "fern",      "ferns",      "mushroom",    "mushrooms", "ivy",
    "vine",     "vines",    "hedge",    "hedges",    "wildflower", "wildflowers", "daisy",     "daisies",
    "tulip",    "tulips",   "lavender", "sunflower", "sunflowers", "poppy",       "poppies",   "pine",
    "pines",    "oak",      "birch",    "spruce",    "seed",       "seeds",       "seedling",  "seedlings",
    "sprout",   "sprouts",  "forested",
};

// Apart from "jungle" and "rainforest", all of these are in VEGETATION too. Grass, shrubs and
// plain trees are not listed, so they remain the milder part of it.
constexpr std::string_view GREEN_NEVER_[] = {
    "forest",   "forests", "forested", "woods",  "woodland",   "meadow",     "meadows",  "lawn",  "orchard",
    "vineyard", "garden",  "gardens",  "lush",   "greenery",   "moss",       "fern",     "ferns", "ivy",
    "hedge",    "hedges",  "tulip",    "tulips", "sunflower",  "sunflowers", "lavender", "pine",  "pines",
    "oak",      "birch",   "spruce",   "jungle", "rainforest", "farmland",
};

// What is found in a wood, from canopy to fallen logs. The three JUDGE_GREEN_FILLERS are part of
// it.
constexpr std::string_view GREEN_FOREST_[] = {
    "tree",        "trees", "forest",   "forests",    "forested", "woods",    "woodland",
    "wooded",      "leaf",  "leaves",   "foliage",    "branch",   "branches", "canopy",
    "undergrowth", "moss",  "mossy",    "fern",       "ferns",    "ivy",      "vine",
    "vines",       "lush",  "greenery", "vegetation", "plant",    "plants",   "mushroom",
    "mushrooms",   "liana", "lianas",   "trunk",      "trunks",   "log",      "logs",
};

// Open, low growth. "plain" is an ordinary adjective as well as a landscape.
constexpr std::string_view GREEN_GRASS_[] = {
    "grass",  "grasses", "grassy",    "grassland", "grasslands", "plain", "plains", "prairie",
    "steppe", "scrub",   "scrubland", "bush",      "bushes",     "shrub", "shrubs",
};

// Words for growth of no certain kind, gathered from GREEN_FOREST and GREEN_GRASS: "plant" from
// the one, "shrub" from the other.
constexpr std::string_view GREEN_GENERIC_[] = {
    "bush", "bushes", "grass", "grasses", "grassy", "plant", "plants", "shrub", "shrubs", "vegetation",
};

// Words that praise greenness without naming a plant; each is a GREEN_FOREST word as well.
constexpr std::string_view JUDGE_GREEN_FILLERS_[] = {
    "foliage",
    "greenery",
    "lush",
};

// Plants of hot countries. "palm" is a TROPICAL sign, "cactus" a DESERT one and "baobab" a SAVANNA
// one, so the list cuts across the climates.
constexpr std::string_view HOT_PLANTS_[] = {
    "palm", "palms", "cactus", "cacti", "saguaro", "baobab", "baobabs",
};

// Cold places and cold weather in one list. The part that also fits an ordinary winter, such as
// "snow", "frost" and "ice", is repeated in CLIMATE_WEAK_POLAR; the place names are not.
constexpr std::string_view POLAR_SIGNS_[] = {
    "alaska",    "antarctic", "antarctica", "arctic",    "blizzard",  "floe",       "floes",    "frost",
    "frozen",    "glacier",   "glaciers",   "greenland", "ice",       "iceberg",    "icebergs", "iceland",
    "icelandic", "icy",       "lapland",    "norway",    "norwegian", "permafrost", "polar",    "siberia",
    "sleet",     "snow",      "snowy",      "svalbard",  "tundra",    "winter",
};

// What would contradict a polar picture: hot places, trees and farmland, animals of warm seas,
// wrecks. Pines and spruces are banned with the rest, and the order goes by kind.
constexpr std::string_view POLAR_BANS_[] = {
    "desert",     "dune",       "dunes",         "cactus",     "sahara",    "tropical",    "palm",
    "palms",      "jungle",     "rainforest",    "savanna",    "savannah",  "safari",      "coral",
    "reef",       "lagoon",     "sunny",         "turquoise",  "summer",    "mexico",      "mexican",
    "cabo",       "hawaii",     "hawaiian",      "bali",       "thailand",  "thai",        "caribbean",
    "florida",    "california", "australia",     "australian", "maldives",  "philippines", "indonesia",
    "brazil",     "tahiti",     "fiji",          "cancun",     "bahamas",   "cuba",        "greece",
    "greek",      "spain",      "spanish",       "italy",      "italian",   "croatia",     "portugal",
    "egypt",      "dubai",      "mediterranean", "miami",      "malibu",    "seychelles",  "mauritius",
    "zanzibar",   "goa",        "kerala",        "lanka",      "vietnam",   "malaysia",    "singapore",
    "bangladesh", "india",      "indian",        "africa",     "african",   "kenya",       "tanzania",
    "madagascar", "kuakata",    "bazar",         "trinidad",   "tree",      "trees",       "forest",
    "forests",    "forested",   "woods",         "woodland",   "wooded",    "pine",        "pines",
    "spruce",     "fir",        "firs",          "birch",      "evergreen", "evergreens",  "branch",
    "branches",   "leaf",       "leaves",        "foliage",    "bush",      "bushes",      "shrub",
    "shrubs",     "plant",      "plants",        "vegetation", "grass",     "grassy",      "meadow",
    "meadows",    "lush",       "greenery",      "field",      "fields",    "farmland",    "orchard",
    "vineyard",   "garden",     "gardens",       "cityscape",  "skyline",   "townscape",   "snowman",
    "snowmen",    "arid",       "rusted",        "rusty",      "abandoned", "wreck",       "shipwreck",
    "wreckage",   "dolphin",    "dolphins",      "manatee",    "turtle",    "turtles",     "shark",
    "sharks",
};

// Shores and waters, which a polar scene may have as well as a warm one. None of the words is in
// POLAR_BANS.
constexpr std::string_view POLAR_UNLESS_[] = {
    "beach", "sand",  "sandy", "seaside",   "coast",  "coastal", "sea",  "ocean", "waves",
    "wave",  "water", "shore", "shoreline", "island", "bay",     "lake", "river",
};

// Deserts by name and by feature, with "oasis" beside its plural "oases". "dromedary" is the one
// animal.
constexpr std::string_view DESERT_SIGNS_[] = {
    "arabian",   "arid",  "atacama", "cacti", "cactus",  "desert",   "deserts", "dromedary",
    "dune",      "dunes", "erg",     "gobi",  "hamada",  "kalahari", "mesa",    "mojave",
    "namib",     "negev", "oases",   "oasis", "outback", "saguaro",  "sahara",  "saharan",
    "sandstorm", "sinai", "sonoran", "wadi",  "wadis",
};

// Signs taken from DESERT_SIGNS that also fit other places: dunes stand along many coasts.
constexpr std::string_view DESERT_WEAK_[] = {
    "arid",
    "dune",
    "dunes",
};

// Hot and wet places, their reefs and forests. "monsoon" is weather and not a place, and "lanka"
// is one half of a two-word name.
constexpr std::string_view TROPICAL_SIGNS_[] = {
    "amazon",  "atoll",   "atolls",      "bali",       "belize",      "borneo",   "caribbean", "congo",
    "coral",   "corals",  "fiji",        "hawaii",     "indonesia",   "jungle",   "jungles",   "kerala",
    "lagoon",  "lagoons", "lanka",       "madagascar", "maldives",    "mangrove", "mangroves", "monsoon",
    "palm",    "palms",   "philippines", "rainforest", "rainforests", "reef",     "reefs",     "seychelles",
    "sumatra", "tahiti",  "thailand",    "tropical",   "tropics",     "vietnam",  "zanzibar",
};

// Signs of the dry heat, each of them in DESERT_SIGNS too: warm is not enough to be tropical.
constexpr std::string_view TROPICAL_BANS_MORE_[] = {
    "desert", "deserts", "dune", "dunes", "cactus", "cacti", "sahara", "arid",
};

// Looks that go with wet forest. "mist" and "dense" say little alone and fit cool woods too.
constexpr std::string_view TROPICAL_LOOK_MORE_[] = {
    "humid", "mist", "misty", "dense", "verdant", "orchid", "orchids", "bamboo", "banana", "bananas",
};

// Grassland of Africa by name, tree and park. "maasai" and "masai" are two spellings of one name,
// and "savanna" has "savannah".
constexpr std::string_view SAVANNA_SIGNS_[] = {
    "acacia",   "acacias", "baobab",  "baobabs",  "kruger",   "maasai",    "mara", "masai",
    "okavango", "sahel",   "savanna", "savannah", "savannas", "serengeti", "veld", "veldt",
};

// Reefs and rainforest, which are hot like the savanna but wet.
constexpr std::string_view SAVANNA_BANS_MORE_[] = {
    "coral",  "reef",     "reefs",  "lagoon",  "atoll",      "underwater",
    "seabed", "seafloor", "jungle", "jungles", "rainforest", "rainforests",
};

// What such a plain shows besides its animals. "termite" and "mound" belong together but are
// single words here.
constexpr std::string_view SAVANNA_LOOK_MORE_[] = {
    "savanna", "savannah", "acacia", "acacias", "termite", "mound", "mounds", "waterhole", "waterholes",
};

// The POLAR_SIGNS that a mountain or a winter elsewhere also shows; a name such as "svalbard" is
// not among them.
constexpr std::string_view CLIMATE_WEAK_POLAR_[] = {
    "frost", "frozen", "glacier", "glaciers", "ice", "icy", "sleet", "snow", "snowy", "winter",
};

// Palms also grow around an oasis and along mild coasts. Both words are in TROPICAL_SIGNS and
// HOT_PLANTS.
constexpr std::string_view CLIMATE_WEAK_TROPICAL_[] = {
    "palm",
    "palms",
};

// The one word of DESERT_WEAK that describes dryness and names no landform.
constexpr std::string_view CLIMATE_WEAK_DESERT_[] = {
    "arid",
};

// Signs from TROPICAL_SIGNS that name a thing in the sea; reefs exist in cold water too.
constexpr std::string_view CLIMATE_LONE_TROPICAL_[] = {
    "reef",
    "reefs",
};

// Names of climates, not words of a script: the two with little green growth.
constexpr std::string_view GREEN_BANNING_CLIMATES_[] = {
    "polar",
    "desert",
};

// Summer and autumn with their adjectives and plurals. "spring" is left out and stands among the
// SETTING words, where it can be water as well.
constexpr std::string_view WARM_SEASONS_[] = {
    "autumn", "autumnal", "autumns", "midsummer", "summer", "summers", "summertime",
};

// Features of temperate country, ordered by kind, in both numbers. Trees, farmland and a few
// animals of the woods, deer, elk, moose, fox and squirrel, are listed with the landforms proper.
constexpr std::string_view LANDFORMS_[] = {
    "rural",     "countryside", "alpine",    "evergreen", "evergreens", "branch",   "branches",  "bush",
    "bushes",    "shrub",       "shrubs",    "leaf",      "leaves",     "foliage",  "spruce",    "fir",
    "firs",      "log",         "logs",      "trunk",     "trunks",     "deer",     "elk",       "moose",
    "fox",       "foxes",       "squirrel",  "squirrels", "lake",       "lakes",    "pond",      "ponds",
    "river",     "rivers",      "stream",    "streams",   "creek",      "brook",    "waterfall", "waterfalls",
    "fjord",     "fjords",      "forest",    "forests",   "woods",      "woodland", "tree",      "trees",
    "pine",      "pines",       "birch",     "meadow",    "meadows",    "field",    "fields",    "farmland",
    "farm",      "valley",      "valleys",   "canyon",    "gorge",      "hill",     "hills",     "mountain",
    "mountains", "volcano",     "volcanic",  "cave",      "caves",      "cliff",    "cliffs",    "grass",
    "grassland", "prairie",     "steppe",    "swamp",     "marsh",      "wetland",  "wetlands",  "garden",
    "gardens",   "park",        "orchard",   "vineyard",  "moor",       "heath",    "plateau",   "plain",
    "plains",    "desert",      "dune",      "dunes",     "reef",       "ridge",    "ridges",    "rock",
    "rocks",     "peak",        "peaks",     "slope",     "slopes",     "crag",     "crags",     "boulder",
    "boulders",  "hillside",    "hillsides", "ravine",    "ravines",    "glen",
};

// Animal names with a common second meaning: a crane lifts loads, a kite flies on a string, a rail
// carries trains. All nine are in CREATURES, so a match there is in doubt for these.
constexpr std::string_view CREATURE_HOMONYMS_[] = {
    "bass", "calf", "crane", "cricket", "jay", "kite", "mole", "pike", "rail",
};

// Buildings, markets and ports that a scene can take place in. The plurals are uneven: "obelisk"
// and "hotel" lack theirs. Theatre and amphitheatre have both spellings.
constexpr std::string_view HUMAN_PLACES_[] = {
    "abbey",      "abbeys",      "acropolis",  "agora",     "amphitheater", "amphitheatre", "apartment",
    "apartments", "aqueduct",    "aqueducts",  "arcade",    "arcades",      "arena",        "bakery",
    "barn",       "barns",       "barracks",   "basilica",  "bathhouse",    "baths",        "bazaar",
    "bazaars",    "boulevard",   "boulevards", "canal",     "canals",       "castle",       "castles",
    "catacombs",  "cathedral",   "cathedrals", "chapel",    "chapels",      "church",       "churches",
    "citadel",    "cloister",    "cloisters",  "coliseum",  "colosseum",    "cottage",      "cottages",
    "courtyard",  "courtyards",  "crypt",      "dock",      "docks",        "farm",         "farmhouse",
    "farmhouses", "farms",       "fort",       "fortress",  "fortresses",   "forum",        "garden",
    "gardens",    "harbor",      "harbour",    "hotel",     "hut",          "huts",         "inn",
    "inns",       "kitchen",     "libraries",  "library",   "lighthouse",   "lighthouses",  "madrasa",
    "mall",       "market",      "markets",    "mausoleum", "mill",         "mills",        "minaret",
    "minarets",   "monasteries", "monastery",  "mosque",    "mosques",      "necropolis",   "obelisk",
    "orchard",    "orchards",    "pagoda",     "pagodas",   "palace",       "palaces",      "piazza",
    "pier",       "plaza",       "port",       "ports",     "pyramid",      "pyramids",     "quay",
    "ramparts",   "restaurant",  "shrine",     "shrines",   "skyscraper",   "skyscrapers",  "souk",
    "souks",      "stables",     "station",    "stations",  "subway",       "synagogue",    "tavern",
    "taverns",    "temple",      "temples",    "theater",   "theatre",      "tomb",         "tombs",
    "villa",      "villas",      "vineyard",   "vineyards", "wharf",        "ziggurat",
};

// Phrases and single words side by side. "low earth orbit" contains "earth orbit" and "orbit", so
// a search inside a text finds the shorter entries wherever the longest one stands.
constexpr std::string_view COSMOS_PLACES_[] = {
    "asteroid belt", "deep space", "earth orbit",  "galaxy",         "low earth orbit", "lunar base",
    "lunar colony",  "mars base",  "mars colony",  "martian colony", "milky way",       "moon base",
    "nebula",        "orbit",      " outer space", " shuttle",       "solar system",    "space shuttle",
    "space station", "spacecraft", "spaceship",
};

// The words of "persons". Hands, boots, gloves and a jacket are counted in because each shows that
// someone is there.
constexpr std::string_view FAMILY_TABLES_0_[] = {
    "people",    "person",   "persons", "man",       "woman",      "men",         "women",
    "boy",       "girl",     "boys",    "girls",     "child",      "children",    "kid",
    "kids",      "couple",   "crowd",   "guy",       "lady",       "adult",       "human",
    "hand",      "hands",    "worker",  "fisherman", "sailor",     "traveler",    "traveller",
    "watching",  "training", "boots",   "gloves",    "jacket",     "individual",  "individuals",
    "walker",    "walkers",  "visitor", "visitors",  "pedestrian", "pedestrians", "shepherd",
    "shepherds", "farmer",   "farmers", "rider",     "riders",     "herder",      "herders",
};

// The words of "people_modern": tourism, sport, photography and space travel, which place a person
// in recent times. It includes the gear, such as "spacesuit" and "snorkel".
constexpr std::string_view FAMILY_TABLES_1_[] = {
    "tourist",        "tourists",  "hiker",      "hikers",      "hiking",       "skier",       "skiers",
    "skiing",         "ski",       "snowboard",  "snowboarder", "snowboarding", "climber",     "climbers",
    "portrait",       "model",     "fashion",    "selfie",      "photographer", "athlete",     "player",
    "diver",          "divers",    "scuba",      "snorkel",     "snorkeler",    "snorkelers",  "snorkeling",
    "snorkelling",    "swimmer",   "swimmers",   "surfer",      "surfers",      "surfing",     "kayaker",
    "kayakers",       "skater",    "skaters",    "windsurfer",  "windsurfers",  "windsurfing", "paddleboard",
    "paddleboarding", "jetski",    "rower",      "rowers",      "canoeist",     "freediver",   "freediving",
    "lifeguard",      "skating",   "skates",     "hockey",      "jogging",      "astronaut",   "astronauts",
    "cosmonaut",      "spacesuit", "spacesuits",
};

// The words of "built_generic": parts of houses and streets that belong to no particular place or
// age.
constexpr std::string_view FAMILY_TABLES_2_[] = {
    "city",     "town",   "village", "street", "streets", "road",     "roads",    "building", "buildings",
    "house",    "houses", "home",    "room",   "indoor",  "indoors",  "wall",     "walls",    "window",
    "fence",    "fences", "gate",    "bench",  "sign",    "signs",    "stairs",   "roof",     "rooftop",
    "rooftops", "tile",   "tiles",   "fenced", "paved",   "footpath", "pavement",
};

// The words of "built_places": sites with a use of their own. Plurals are few; garden, temple,
// pyramid and ruin have theirs.
constexpr std::string_view FAMILY_TABLES_3_[] = {
    "cabin",      "hotel",  "resort",  "pool",     "office",   "shop",      "market",     "cafe",
    "restaurant", "church", "bridge",  "harbor",   "harbour",  "marina",    "pier",       "dock",
    "tent",       "camp",   "camping", "festival", "party",    "concert",   "wedding",    "farm",
    "lighthouse", "tower",  "castle",  "monument", "cemetery", "graveyard", "playground", "garden",
    "gardens",    "jetty",  "temple",  "temples",  "pyramid",  "pyramids",  "ruin",       "ruins",
    "mosque",     "palace", "fort",    "fortress", "quarry",   "mine",      "mining",     "stadium",
    "arena",      "rink",
};

// The words of "furnishings": household goods and ornaments, with sledges and the flag.
constexpr std::string_view FAMILY_TABLES_4_[] = {
    "chair",     "chairs",  "pillow",    "basket",   "decoration", "decorations", "decorated", "ornament",
    "ornaments", "jewelry", "jewellery", "necklace", "blanket",    "blankets",    "carpet",    "rug",
    "shoe",      "shoes",   "sled",      "sledge",   "sleigh",     "flag",
};

// The words of "firelight": lights that burn or glow. Torches are not in it.
constexpr std::string_view FAMILY_TABLES_5_[] = {
    "lamp", "lamps", "lantern", "lanterns", "candle", "candles", "campfire",
};

// The words of "kitchen". Words with wider senses, "glass", "bar" and "plate", are left out of the
// family's own signs in FAMILY_SIGNS_0_.
constexpr std::string_view FAMILY_TABLES_6_[] = {
    "kitchen", "bar",         "barista", "coffee",  "cocktail", "drink",     "drinks", "cup",    "cups",
    "glass",   "glasses",     "bottle",  "bottles", "plate",    "bowl",      "cube",   "cubes",  "cookie",
    "cookies", "gingerbread", "food",    "dessert", "cake",     "container", "sink",   "faucet",
};

// The words of "beach_gear". "flip" and "flops" are the halves of one compound, each of which
// matches alone.
constexpr std::string_view FAMILY_TABLES_7_[] = {
    "deckchair", "sunbed", "lounger", "flip",     "flops", "sandal", "sandals",   "parasol",    "umbrella",
    "umbrellas", "towel",  "towels",  "suitcase", "toy",   "toys",   "cigarette", "cigarettes",
};

// The words of "vessels", all in the singular; VESSELS_MORE adds motor vessels in both numbers.
constexpr std::string_view FAMILY_TABLES_8_[] = {
    "cruise", "yacht", "ferry",   "icebreaker", "tugboat", "sailboat",
    "kayak",  "canoe", "rowboat", "buoy",       "gondola",
};

// The words of "modern": traffic, machines, power lines and road surfaces. "helicopters" is here
// while "helicopter" is a word of "space_made", so the two forms of one word get their treatment
// by two rows.
constexpr std::string_view FAMILY_TABLES_9_[] = {
    "highway",     "traffic",   "car",          "cars",        "truck",      "bus",         "train",
    "railway",     "neon",      "airport",      "plane",       "airplane",   "tractor",     "snowmobile",
    "snowmobiles", "chairlift", "cable",        "helicopters", "runway",     "vehicle",     "vehicles",
    "suv",         "jeep",      "jeeps",        "quad",        "atv",        "motorbike",   "motorcycle",
    "bike",        "bicycle",   "van",          "camper",      "convoy",     "trailer",     "excavator",
    "bulldozer",   "digger",    "construction", "conveyor",    "industrial", "factory",     "machine",
    "machinery",   "pipeline",  "drill",        "drilling",    "rig",        "wheel",       "wheels",
    "tire",        "tires",     "tyre",         "tyres",       "turbine",    "turbines",    "windmill",
    "windmills",   "pylon",     "pylons",       "powerline",   "powerlines", "antenna",     "antennas",
    "sidewalk",    "concrete",  "asphalt",      "urban",       "scaffold",   "scaffolding",
};

// The words of "space_made", the same as in SPACE_MADE.
constexpr std::string_view FAMILY_TABLES_10_[] = {
    "satellite", "telescope", "helicopter", "spacecraft", "spaceship", "planet", "planets",
};

// The words of "captive": signs that an animal is kept. "tank" is here for this sense, though
// MODERN_PAST_WORDS has it as a weapon.
constexpr std::string_view FAMILY_TABLES_11_[] = {
    "zoo", "aquarium", "tank", "enclosure", "cage", "cages",
};

// The words of "relics": places where old things are shown, not the old things themselves, which
// RELIC_KINDS lists.
constexpr std::string_view FAMILY_TABLES_12_[] = {
    "exhibition",
    "exhibit",
    "museum",
};

// The words of "art". The broader evidence for the family, such as frescoes and tapestries, is in
// FAMILY_SIGNS_2_.
constexpr std::string_view FAMILY_TABLES_13_[] = {
    "statue",
};

// The words of "pictures", kept apart from "art" because the two have different treatments,
// "never" and "signs".
constexpr std::string_view FAMILY_TABLES_14_[] = {
    "painting",
};

// The words of "arms"; the fuller list of weapons is ARMS.
constexpr std::string_view FAMILY_TABLES_15_[] = {
    "cannon",
};

// The words of "media": pictures that are made and not filmed. "3d" begins with a digit, so it can
// match just a token that may hold one.
constexpr std::string_view FAMILY_TABLES_16_[] = {
    "animated", "animation", "cartoon",      "render",  "rendering", "rendered", "cg",
    "cgi",      "3d",        "illustration", "drawing", "poster",    "abstract", "fractal",
};

// The words of "unreal": beings and styles that no camera meets. Robots are counted in.
constexpr std::string_view FAMILY_TABLES_17_[] = {
    "ufo",     "alien",        "aliens",  "robot",  "robots",  "futuristic",
    "surreal", "otherworldly", "fantasy", "dragon", "dragons", "unicorn",
};

// The words of "junk": titles, effects and backgrounds of editing. Some are everyday words as
// well, "loop", "text" and "screen" among them.
constexpr std::string_view FAMILY_TABLES_18_[] = {
    "logo",      "text",       "hologram", "holographic",  "digital",     "graphic",  "graphics", "vector",
    "wallpaper", "sparkle",    "sparkles", "kaleidoscope", "greenscreen", "chroma",   "screen",   "vfx",
    "overlay",   "transition", "intro",    "loop",         "studio",      "backdrop",
};

// The words of "disaster". The tornado has its plural, the others do not.
constexpr std::string_view FAMILY_TABLES_19_[] = {
    "tornado", "tornadoes", "hurricane", "typhoon", "tsunami",
};

// The words of "cosmos"; the two adjectives also form COSMOS_JUDGE_WORDS.
constexpr std::string_view FAMILY_TABLES_20_[] = {
    "nebula",
    "nebulae",
    "cosmic",
    "celestial",
};

// The words of "pets", equal to PET_WORDS, and the one family with a treatment named after itself.
constexpr std::string_view FAMILY_TABLES_21_[] = {
    "cat", "cats", "dog", "dogs", "horse", "horses",
};

// The words of "music"; each of them is repeated in the wider FAMILY_SIGNS_1_.
constexpr std::string_view FAMILY_TABLES_22_[] = {
    "guitar", "fretboard", "piano", "violin", "drum", "drums", "instrument", "instruments",
};

// The words of "bustle": crowds and festivities. "festivals", "concerts" and "parties" are here,
// while their singulars are "built_places" words.
constexpr std::string_view FAMILY_TABLES_23_[] = {
    "busy",       "bustling",  "crowded",     "crowds",       "packed", "throng",
    "throngs",    "commuter",  "commuters",   "event",        "events", "ceremony",
    "ceremonies", "festivals", "celebration", "celebrations", "parade", "parades",
    "concerts",   "parties",   "audience",    "spectators",
};

// Gives each numbered list its family name; the number ties nothing together but the array's name,
// so this table is where to look up what a list is for. The arrays must be defined above it, as
// the initialiser refers to them. Each name needs a row in FAMILY_TREATMENT.
constexpr Named FAMILY_TABLES_[] = {
    {"persons", Words{FAMILY_TABLES_0_}},       {"people_modern", Words{FAMILY_TABLES_1_}},
    {"built_generic", Words{FAMILY_TABLES_2_}}, {"built_places", Words{FAMILY_TABLES_3_}},
    {"furnishings", Words{FAMILY_TABLES_4_}},   {"firelight", Words{FAMILY_TABLES_5_}},
    {"kitchen", Words{FAMILY_TABLES_6_}},       {"beach_gear", Words{FAMILY_TABLES_7_}},
    {"vessels", Words{FAMILY_TABLES_8_}},       {"modern", Words{FAMILY_TABLES_9_}},
    {"space_made", Words{FAMILY_TABLES_10_}},   {"captive", Words{FAMILY_TABLES_11_}},
    {"relics", Words{FAMILY_TABLES_12_}},       {"art", Words{FAMILY_TABLES_13_}},
    {"pictures", Words{FAMILY_TABLES_14_}},     {"arms", Words{FAMILY_TABLES_15_}},
    {"media", Words{FAMILY_TABLES_16_}},        {"unreal", Words{FAMILY_TABLES_17_}},
    {"junk", Words{FAMILY_TABLES_18_}},         {"disaster", Words{FAMILY_TABLES_19_}},
    {"cosmos", Words{FAMILY_TABLES_20_}},       {"pets", Words{FAMILY_TABLES_21_}},
    {"music", Words{FAMILY_TABLES_22_}},        {"bustle", Words{FAMILY_TABLES_23_}},
};

// One row for each of the 24 families, under five treatments: "lifted", "said", "signs", "never"
// and "pets". The rows are grouped by treatment and so stand in another order than FAMILY_TABLES,
// which means the two can be matched by name and not by position.
constexpr Pair FAMILY_TREATMENT_[] = {
    {"persons", "lifted"},    {"built_generic", "lifted"}, {"furnishings", "lifted"}, {"firelight", "lifted"},
    {"built_places", "said"}, {"people_modern", "said"},   {"beach_gear", "said"},    {"vessels", "said"},
    {"modern", "said"},       {"space_made", "said"},      {"relics", "said"},        {"arms", "said"},
    {"bustle", "said"},       {"kitchen", "signs"},        {"music", "signs"},        {"art", "signs"},
    {"captive", "never"},     {"media", "never"},          {"unreal", "never"},       {"junk", "never"},
    {"disaster", "never"},    {"cosmos", "never"},         {"pictures", "never"},     {"pets", "pets"},
};

// Signs for "kitchen": bread, ovens and drinks that the family itself lacks, beside the clearer
// part of its own words.
constexpr std::string_view FAMILY_SIGNS_0_[] = {
    "bakeries", "bakery",   "banquet", "banquets", "barista", "bottle", "bottles", "bread",
    "cake",     "cocktail", "coffee",  "cookie",   "cookies", "cup",    "cups",    "dessert",
    "dough",    "faucet",   "feast",   "feasts",   "flour",   "kettle", "kitchen", "kitchens",
    "loaf",     "loaves",   "oven",    "ovens",    "soup",    "tea",    "teapot",  "wine",
};

// Signs for "music": the whole family and more instruments, mostly in both numbers.
constexpr std::string_view FAMILY_SIGNS_1_[] = {
    "bagpipes", "cello",   "cellos",  "drum",     "drums",      "flute",       "flutes", "fretboard",
    "guitar",   "guitars", "harp",    "harps",    "instrument", "instruments", "lute",   "lutes",
    "piano",    "pianos",  "trumpet", "trumpets", "violin",     "violins",
};

// Signs for "art": carved, woven and painted works. "painting" is among them although it has its
// own family, "pictures".
constexpr std::string_view FAMILY_SIGNS_2_[] = {
    "carving",    "carvings", "engraving", "engravings", "fresco",   "frescoes",  "frescos",
    "mosaic",     "mosaics",  "mural",     "murals",     "painting", "paintings", "sculpture",
    "sculptures", "statue",   "statues",   "tapestries", "tapestry",
};

// Covers exactly the three families whose treatment is "signs". A fourth family given that
// treatment needs a row here.
constexpr Named FAMILY_SIGNS_[] = {
    {"kitchen", Words{FAMILY_SIGNS_0_}},
    {"music", Words{FAMILY_SIGNS_1_}},
    {"art", Words{FAMILY_SIGNS_2_}},
};

// Each half is one string of words parted by single spaces. Neighbouring literals are joined by
// the compiler, so a part that goes on in the next line has to end in a space: without it "moats"
// and "drawbridge" would become one word. A word may occur in several rows: "tomb" is in the
// temple row and the burial row, "crypt" in the church row and the burial row, so the order of
// rows counts for a reader that stops at the first match.
constexpr Pair BUILT_KINDS_[] = {
    {"castle castles fortress fortresses fort forts citadel citadels stronghold strongholds moat moats "
     "drawbridge drawbridges battlements ramparts",
     "castle castles fortress fortresses fort forts citadel citadels stronghold strongholds tower towers "
     "ruin ruins bridge bridges"},
    {"colosseum coliseum amphitheatre amphitheater amphitheatres amphitheaters arena arenas",
     "colosseum coliseum amphitheatre amphitheater amphitheatres amphitheaters arena arenas stadium stadiums "
     "ruin ruins monument monuments"},
    {"temple temples forum forums acropolis agora aqueduct aqueducts pyramid pyramids obelisk obelisks "
     "sphinx ziggurat ziggurats tomb tombs necropolis mausoleum mausoleums colonnade colonnades",
     "ruin ruins monument monuments"},
    {"church churches chapel chapels cathedral cathedrals basilica basilicas abbey abbeys monastery "
     "monasteries cloister cloisters crypt crypts",
     "church churches chapel chapels cathedral cathedrals basilica basilicas abbey abbeys monastery "
     "monasteries tower towers"},
    {"shrine shrines pagoda pagodas", "shrine shrines pagoda pagodas temple temples"},
    {"mosque mosques minaret minarets madrasa madrasas",
     "mosque mosques minaret minarets madrasa madrasas tower towers"},
    {"tomb tombs crypt crypts catacomb catacombs necropolis mausoleum mausoleums cemetery cemeteries "
     "graveyard graveyards",
     "tomb tombs cemetery cemeteries graveyard graveyards necropolis mausoleum mausoleums"},
    {"harbour harbor harbours harbors port ports marina marinas pier piers dock docks quay quays wharf "
     "wharves jetty jetties",
     "harbour harbor marina pier piers dock docks jetty"},
    {"market markets bazaar bazaars souk souks stall stalls",
     "market markets bazaar bazaars souk souks shop shops"},
    {"boat boats sail sails ship ships galley galleys felucca feluccas", "sailboat sailboats"},
    {"camp camps camping tent tents", "camp tent tents"},
    {"lighthouse lighthouses", "lighthouse lighthouses tower towers"},
    {"farm farms farmhouse farmhouses barn barns farmyard farmyards",
     "farm farms farmhouse farmhouses barn barns"},
    {"museum museums exhibition exhibitions exhibit exhibits gallery galleries",
     "museum museums exhibition exhibit exhibits"},
    {"hotel hotels inn inns tavern taverns", "hotel hotels inn inns tavern taverns"},
    {"cafe cafes restaurant restaurants trattoria trattorias", "cafe cafes restaurant restaurants"},
    {"car cars taxi taxis traffic bus buses truck trucks lorry lorries scooter scooters motorbike motorbikes "
     "motorcycle motorcycles van vans jeep jeeps",
     "vehicle vehicles"},
    {"expressway expressways motorway motorways freeway freeways highway highways",
     "expressway motorway highway freeway"},
    {"street streets road roads pavement pavements avenue avenues boulevard boulevards lane lanes alley "
     "alleys alleyway alleyways",
     "sidewalk sidewalks pavement"},
    {"station stations subway metro underground platform platforms",
     "escalator escalators elevator elevators"},
};

// From a place to its adjective, several places to one: "tokyo", "kyoto" and "japan" all give
// "japanese". Read backwards the table has no single answer; LAND_OF goes the other way.
constexpr Pair DEMONYMS_[] = {
    {"rome", "roman"},         {"egypt", "egyptian"}, {"nile", "egyptian"},   {"greece", "greek"},
    {"athens", "greek"},       {"sparta", "spartan"}, {"venice", "venetian"}, {"tokyo", "japanese"},
    {"kyoto", "japanese"},     {"japan", "japanese"}, {"china", "chinese"},   {"persia", "persian"},
    {"babylon", "babylonian"}, {"india", "indian"},
};

// From an adjective to a country, one row each. "venetian" leads to a city, and LAND_WITHIN takes
// Venice on to Italy. "thai" and "french" show why the pairs are written out: no rule on endings
// would give them.
constexpr Pair LAND_OF_[] = {
    {"moroccan", "morocco"},     {"norwegian", "norway"},    {"mongolian", "mongolia"},
    {"welsh", "wales"},          {"icelandic", "iceland"},   {"scottish", "scotland"},
    {"irish", "ireland"},        {"english", "england"},     {"french", "france"},
    {"spanish", "spain"},        {"italian", "italy"},       {"turkish", "turkey"},
    {"portuguese", "portugal"},  {"swiss", "switzerland"},   {"austrian", "austria"},
    {"german", "germany"},       {"dutch", "netherlands"},   {"egyptian", "egypt"},
    {"greek", "greece"},         {"japanese", "japan"},      {"chinese", "china"},
    {"indian", "india"},         {"thai", "thailand"},       {"vietnamese", "vietnam"},
    {"peruvian", "peru"},        {"mexican", "mexico"},      {"chilean", "chile"},
    {"bolivian", "bolivia"},     {"argentine", "argentina"}, {"brazilian", "brazil"},
    {"kenyan", "kenya"},         {"tanzanian", "tanzania"},  {"namibian", "namibia"},
    {"venetian", "venice"},      {"finnish", "finland"},     {"swedish", "sweden"},
    {"danish", "denmark"},       {"polish", "poland"},       {"russian", "russia"},
    {"korean", "korea"},         {"nepalese", "nepal"},      {"tibetan", "tibet"},
    {"jordanian", "jordan"},     {"tunisian", "tunisia"},    {"canadian", "canada"},
    {"australian", "australia"},
};

// From an adjective to a region that is no single country; the countries such a region touches are
// found in LAND_WITHIN, which has a row for each of these seven.
constexpr Pair REGION_OF_[] = {
    {"alpine", "alps"},
    {"himalayan", "himalayas"},
    {"andean", "andes"},
    {"amazonian", "amazon"},
    {"siberian", "siberia"},
    {"patagonian", "patagonia"},
    {"scandinavian", "scandinavia"},
};

// The row of "venice", one city in one country.
constexpr std::string_view LAND_WITHIN_0_[] = {
    "italy",
};

// The row of "wales". The relation runs both ways, as England's own row names Wales.
constexpr std::string_view LAND_WITHIN_1_[] = {
    "england",
};

// The row of "scotland", which like that of Wales leads to England and not to the other neighbour.
constexpr std::string_view LAND_WITHIN_2_[] = {
    "england",
};

// The row of "england", the counterpart of the two rows before it.
constexpr std::string_view LAND_WITHIN_3_[] = {
    "scotland",
    "wales",
};

// The row of "tibet". Tibet is itself a value in the row of the Himalayas.
constexpr std::string_view LAND_WITHIN_4_[] = {
    "china",
    "nepal",
};

// The row of "alps": five countries that share the range, not in alphabetical order.
constexpr std::string_view LAND_WITHIN_5_[] = {
    "italy", "switzerland", "austria", "france", "germany",
};

// The row of "himalayas", the key REGION_OF gives for "himalayan".
constexpr std::string_view LAND_WITHIN_6_[] = {
    "nepal",
    "india",
    "tibet",
    "china",
};

// The row of "andes". The order is not alphabetical, so it may carry a preference.
constexpr std::string_view LAND_WITHIN_7_[] = {
    "peru",
    "bolivia",
    "chile",
    "argentina",
};

// The row of "amazon", whose countries overlap with those of the Andes in Peru and Bolivia.
constexpr std::string_view LAND_WITHIN_8_[] = {
    "brazil",
    "peru",
    "bolivia",
};

// The row of "siberia", wholly within one country.
constexpr std::string_view LAND_WITHIN_9_[] = {
    "russia",
};

// The row of "patagonia", shared by two countries that are in the Andes row too.
constexpr std::string_view LAND_WITHIN_10_[] = {
    "argentina",
    "chile",
};

// The row of "scandinavia", taken in its wide sense with Finland and Iceland.
constexpr std::string_view LAND_WITHIN_11_[] = {
    "norway", "sweden", "denmark", "finland", "iceland",
};

// From a place to lands that contain it, touch it or lie in it, so a row is a loose kinship and no
// strict order: Wales leads to England and England to Wales. Code that follows the rows from one
// to the next would go round in a circle there. The plural keys "alps", "andes" and "himalayas"
// have no singular row.
constexpr Named LAND_WITHIN_[] = {
    {"venice", Words{LAND_WITHIN_0_}},     {"wales", Words{LAND_WITHIN_1_}},
    {"scotland", Words{LAND_WITHIN_2_}},   {"england", Words{LAND_WITHIN_3_}},
    {"tibet", Words{LAND_WITHIN_4_}},      {"alps", Words{LAND_WITHIN_5_}},
    {"himalayas", Words{LAND_WITHIN_6_}},  {"andes", Words{LAND_WITHIN_7_}},
    {"amazon", Words{LAND_WITHIN_8_}},     {"siberia", Words{LAND_WITHIN_9_}},
    {"patagonia", Words{LAND_WITHIN_10_}}, {"scandinavia", Words{LAND_WITHIN_11_}},
};

// The row of "train": the ways it runs on. "rail" is also a bird in CREATURES.
constexpr std::string_view RIDDEN_WAY_0_[] = {
    "rail", "railroad", "railroads", "rails", "railway", "railways",
};

// The row of "trains", the same six words as for the singular; both have to be changed together.
constexpr std::string_view RIDDEN_WAY_1_[] = {
    "rail", "railroad", "railroads", "rails", "railway", "railways",
};

// Singular and plural have a row each because a key is a single word. "railway" is a value here
// and no key.
constexpr Named RIDDEN_WAY_[] = {
    {"train", Words{RIDDEN_WAY_0_}},
    {"trains", Words{RIDDEN_WAY_1_}},
};

// The row of "snowy": from the adjective to the noun and its other form.
constexpr std::string_view LOOK_KIN_0_[] = {
    "snow",
    "snows",
};

// The row of "snow", back to the adjective.
constexpr std::string_view LOOK_KIN_1_[] = {
    "snowy",
};

// The row of "icy".
constexpr std::string_view LOOK_KIN_2_[] = {
    "ice",
};

// The row of "ice", the mirror of the one before.
constexpr std::string_view LOOK_KIN_3_[] = {
    "icy",
};

// The row of "frozen": the other forms of the verb, irregular "froze" among them, which no rule on
// endings would find.
constexpr std::string_view LOOK_KIN_4_[] = {
    "freeze",
    "freezes",
    "froze",
    "freezing",
};

// The row of "tropical". There is no row back from "tropics".
constexpr std::string_view LOOK_KIN_5_[] = {
    "tropics",
    "tropic",
};

// The row of "polar". "pole" is also a stick, so the kinship runs from the adjective to the noun
// alone.
constexpr std::string_view LOOK_KIN_6_[] = {
    "pole",
    "poles",
};

// The row of "coral".
constexpr std::string_view LOOK_KIN_7_[] = {
    "corals",
};

// The row of "corals", back to the singular.
constexpr std::string_view LOOK_KIN_8_[] = {
    "coral",
};

// Words that show the same look in another form. A row counts in the direction it is written:
// snow, ice and coral have rows both ways, "frozen", "tropical" and "polar" just one. A word is
// never listed as its own kin, so a reader of the table has to accept the key itself as well.
constexpr Named LOOK_KIN_[] = {
    {"snowy", Words{LOOK_KIN_0_}}, {"snow", Words{LOOK_KIN_1_}},   {"icy", Words{LOOK_KIN_2_}},
    {"ice", Words{LOOK_KIN_3_}},   {"frozen", Words{LOOK_KIN_4_}}, {"tropical", Words{LOOK_KIN_5_}},
    {"polar", Words{LOOK_KIN_6_}}, {"coral", Words{LOOK_KIN_7_}},  {"corals", Words{LOOK_KIN_8_}},
};

// The row of "mountain": what a mountain scene holds without saying so.
constexpr std::string_view IMPLIED_LANDFORMS_0_[] = {
    "peak",  "peaks",  "summit", "summits", "valley", "valleys",
    "ridge", "ridges", "slope",  "slopes",  "hill",   "hills",
};

// The row of "mountains", equal to the singular's, so a change goes into both.
constexpr std::string_view IMPLIED_LANDFORMS_1_[] = {
    "peak",  "peaks",  "summit", "summits", "valley", "valleys",
    "ridge", "ridges", "slope",  "slopes",  "hill",   "hills",
};

// The row of "cliff". It names the plural "cliffs", as that is a key of its own.
constexpr std::string_view IMPLIED_LANDFORMS_2_[] = {
    "ridge",
    "ridges",
    "cliffs",
};

// The row of "cliffs", with the singular in place of the plural; otherwise the same as the row
// before.
constexpr std::string_view IMPLIED_LANDFORMS_3_[] = {
    "ridge",
    "ridges",
    "cliff",
};

// The row of "iceberg": the short name in both numbers.
constexpr std::string_view IMPLIED_LANDFORMS_4_[] = {
    "berg",
    "bergs",
};

// The row of "icebergs", the same two words.
constexpr std::string_view IMPLIED_LANDFORMS_5_[] = {
    "berg",
    "bergs",
};

// The row of "sea": its edge and its waves. "ocean" is not among them; LANDFORM_KIN joins those
// two.
constexpr std::string_view IMPLIED_LANDFORMS_6_[] = {
    "shore", "shoreline", "coast", "coastline", "waves", "wave",
};

// The row of "ocean", the same six words as for "sea".
constexpr std::string_view IMPLIED_LANDFORMS_7_[] = {
    "shore", "shoreline", "coast", "coastline", "waves", "wave",
};

// From a landform to others that come with it. It is one-way: a mountain implies a valley, but
// "valley" has no row that would imply a mountain. Singular and plural keys have separate rows.
constexpr Named IMPLIED_LANDFORMS_[] = {
    {"mountain", Words{IMPLIED_LANDFORMS_0_}}, {"mountains", Words{IMPLIED_LANDFORMS_1_}},
    {"cliff", Words{IMPLIED_LANDFORMS_2_}},    {"cliffs", Words{IMPLIED_LANDFORMS_3_}},
    {"iceberg", Words{IMPLIED_LANDFORMS_4_}},  {"icebergs", Words{IMPLIED_LANDFORMS_5_}},
    {"sea", Words{IMPLIED_LANDFORMS_6_}},      {"ocean", Words{IMPLIED_LANDFORMS_7_}},
};

// The row of "night sky".
constexpr std::string_view GENERAL_MOODS_OWN_0_[] = {
    "sky", "skies", "stars", "starlight", "starry",
};

// The row of "clouds at dusk"; the dusk in the phrase has no word of its own in the row.
constexpr std::string_view GENERAL_MOODS_OWN_1_[] = {
    "cloud",
    "clouds",
};

// The row of "misty landscape": mist, fog and haze, each as noun and adjective.
constexpr std::string_view GENERAL_MOODS_OWN_2_[] = {
    "mist", "misty", "fog", "foggy", "haze", "hazy",
};

// The row of "calm water at dusk": lakes, rivers and sheltered or shallow water, with the open sea
// as well.
constexpr std::string_view GENERAL_MOODS_OWN_3_[] = {
    "lake", "lakes",  "pond",    "ponds", "river", "rivers",  "sea",      "ocean", "bay",
    "loch", "lagoon", "estuary", "fjord", "marsh", "wetland", "wetlands", "delta", "shore",
};

// The row of "horizon at sunset". Sunrise counts for it as much as sunset does.
constexpr std::string_view GENERAL_MOODS_OWN_4_[] = {
    "horizon", "sunset", "sunsets", "sunrise", "sunrises",
};

// The keys are whole phrases and the values single words, the ones that belong to each mood. The
// key's own words need not all appear: "landscape" is in the third key and not in its row.
constexpr Named GENERAL_MOODS_OWN_[] = {
    {"night sky", Words{GENERAL_MOODS_OWN_0_}},         {"clouds at dusk", Words{GENERAL_MOODS_OWN_1_}},
    {"misty landscape", Words{GENERAL_MOODS_OWN_2_}},   {"calm water at dusk", Words{GENERAL_MOODS_OWN_3_}},
    {"horizon at sunset", Words{GENERAL_MOODS_OWN_4_}},
};

// Signs for "railway" below ground. "tube" is here as the common name of a city line.
constexpr std::string_view UNDER_KIN_SIGNS_0_[] = {
    "metro", "metros", "railway", "railways", "subway", "subways", "train", "trains", "tube", "tubes",
};

// Signs for "cave", the same seven words as the cave's names.
constexpr std::string_view UNDER_KIN_SIGNS_1_[] = {
    "cave", "cavern", "caverns", "caves", "grotto", "grottoes", "grottos",
};

// Signs for "mine", with the miners, who are no name for the place and so are missing from its
// names.
constexpr std::string_view UNDER_KIN_SIGNS_2_[] = {
    "mine", "miner", "miners", "mines", "shaft", "shafts",
};

// Signs for "crypt": "tomb" is a sign but not one of the names.
constexpr std::string_view UNDER_KIN_SIGNS_3_[] = {
    "catacomb", "catacombs", "crypt", "crypts", "tomb", "tombs", "vault", "vaults",
};

// The same four keys in the same order as UNDER_KIN_NAMES. These words show which kind of
// underground place is meant, and those below name it; a new kind needs a row in both.
constexpr Named UNDER_KIN_SIGNS_[] = {
    {"railway", Words{UNDER_KIN_SIGNS_0_}},
    {"cave", Words{UNDER_KIN_SIGNS_1_}},
    {"mine", Words{UNDER_KIN_SIGNS_2_}},
    {"crypt", Words{UNDER_KIN_SIGNS_3_}},
};

// Names for "railway": stations, platforms and escalators, which are seen below ground. "train"
// and "railway" are signs but not in this row.
constexpr std::string_view UNDER_KIN_NAMES_0_[] = {
    "escalator", "escalators", "metro",   "metros", "platform", "platforms",   "station",
    "stations",  "subway",     "subways", "tube",   "tubes",    "underground",
};

// Names for "cave". The grotto has two plurals, "grottoes" and "grottos".
constexpr std::string_view UNDER_KIN_NAMES_1_[] = {
    "cave", "cavern", "caverns", "caves", "grotto", "grottoes", "grottos",
};

// Names for "mine", without the miners.
constexpr std::string_view UNDER_KIN_NAMES_2_[] = {
    "mine",
    "mines",
    "shaft",
    "shafts",
};

// Names for "crypt". Cellars are added, which are not among its signs.
constexpr std::string_view UNDER_KIN_NAMES_3_[] = {
    "catacomb", "catacombs", "cellar", "cellars", "crypt", "crypts", "vault", "vaults",
};

// Partner of UNDER_KIN_SIGNS. The rows of the cave agree in both tables; in the other three each
// side has words the other lacks.
constexpr Named UNDER_KIN_NAMES_[] = {
    {"railway", Words{UNDER_KIN_NAMES_0_}},
    {"cave", Words{UNDER_KIN_NAMES_1_}},
    {"mine", Words{UNDER_KIN_NAMES_2_}},
    {"crypt", Words{UNDER_KIN_NAMES_3_}},
};

// Phrases of two words, each led back to one word of TOPIC_PHENOMENA. Several phrases share a
// target, five of them "aurora", so the table is read from left to right. "shooting stars" is
// given in the plural alone.
constexpr Pair TOPIC_SYNONYMS_[] = {
    {"northern lights", "aurora"}, {"southern lights", "aurora"},  {"polar lights", "aurora"},
    {"aurora borealis", "aurora"}, {"aurora australis", "aurora"}, {"shooting stars", "meteor"},
    {"meteor shower", "meteor"},   {"lunar eclipse", "eclipse"},   {"solar eclipse", "eclipse"},
};

// Words for "night", the adjective "nocturnal" included.
constexpr std::string_view TITLE_HOURS_0_[] = {
    "midnight", "moonlight", "moonlit", "night", "nights", "nighttime", "nocturnal",
};

// Words for "dusk". Sunset and nightfall are both counted here and not as night.
constexpr std::string_view TITLE_HOURS_1_[] = {
    "dusk", "evening", "gloaming", "nightfall", "sunset", "twilight",
};

// Words for "dawn", with "morning", which lasts longer than the dawn itself.
constexpr std::string_view TITLE_HOURS_2_[] = {
    "dawn",
    "daybreak",
    "morning",
    "sunrise",
};

// Three hours with no word shared between them, so a word leads to one hour at most. There is no
// row for full day.
constexpr Named TITLE_HOURS_[] = {
    {"night", Words{TITLE_HOURS_0_}},
    {"dusk", Words{TITLE_HOURS_1_}},
    {"dawn", Words{TITLE_HOURS_2_}},
};

// From a body to its adjective: six bodies have one here, and other planets such as Neptune do
// not.
constexpr Pair BODY_ADJECTIVES_[] = {
    {"moon", "lunar"},     {"mars", "martian"},     {"venus", "venusian"},
    {"jupiter", "jovian"}, {"saturn", "saturnian"}, {"earth", "terrestrial"},
};

// Pairs of near neighbours among landforms. The left word repeats, "hill" in five rows, so a map
// with one value for a key would lose four of them. "peak" and "mountain" stand at the left and
// the right in different rows, and "lake" does too.
constexpr Pair LANDFORM_KIN_[] = {
    {"hill", "hillside"},   {"sea", "ocean"},     {"coast", "coastline"}, {"coastal", "coastline"},
    {"shore", "shoreline"}, {"hill", "mountain"}, {"hill", "highland"},   {"hill", "upland"},
    {"hill", "peak"},       {"lake", "loch"},     {"lake", "lochan"},     {"lake", "tarn"},
    {"valley", "glen"},     {"stream", "river"},  {"stream", "brook"},    {"stream", "creek"},
    {"stream", "beck"},     {"gorge", "ravine"},  {"gorge", "canyon"},    {"woods", "forest"},
    {"woodland", "forest"}, {"marsh", "wetland"}, {"marsh", "swamp"},     {"marsh", "bog"},
    {"marsh", "fen"},       {"peak", "summit"},   {"cliff", "crag"},      {"lagoon", "lake"},
    {"pool", "pond"},       {"peak", "mountain"},
};

// Three kin of "meadow", set apart from the landforms because they are green.
constexpr Pair GREEN_KIN_[] = {
    {"meadow", "field"},
    {"meadow", "pasture"},
    {"meadow", "grassland"},
};

// The row of "science", mostly astronomy and the laboratory. Both numbers are given where a word
// has them, irregular ones such as "nebulae" included.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_0_[] = {
    "asteroid",       "asteroids",  "astronaut",  "astronauts", "astronomer", "astronomers",
    "atom",           "atoms",      "chemistry",  "comet",      "comets",     "constellation",
    "constellations", "cosmos",     "eclipse",    "electron",   "electrons",  "experiment",
    "experiments",    "formula",    "formulas",   "galaxies",   "galaxy",     "jupiter",
    "laboratories",   "laboratory", "magnet",     "magnets",    "mars",       "mercury",
    "meteor",         "meteorite",  "meteorites", "meteors",    "microscope", "microscopes",
    "molecule",       "molecules",  "nebula",     "nebulae",    "neptune",    "observatories",
    "observatory",    "orbit",      "orbits",     "pendulum",   "physics",    "planet",
    "planets",        "pluto",      "rocket",     "rockets",    "satellite",  "satellites",
    "saturn",         "spacecraft", "telescope",  "telescopes", "universe",   "uranus",
    "venus",
};

// The row of "religion". "candle", "bell" and their like are shared unevenly with other rows:
// candles are here, bells are not. "buddha" follows after the sorted run.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_1_[] = {
    "abbey",      "abbeys",     "altar",      "altars",     "angel",       "angels",    "basilica",
    "bishop",     "bishops",    "blessing",   "blessings",  "buddhist",    "candle",    "candles",
    "cathedral",  "cathedrals", "ceremonies", "ceremony",   "chapel",      "chapels",   "choir",
    "choirs",     "church",     "churches",   "cloister",   "cloisters",   "cross",     "crosses",
    "crypt",      "crypts",     "hymn",       "hymns",      "icon",        "icons",     "incense",
    "liturgy",    "matins",     "minaret",    "minarets",   "monasteries", "monastery", "monk",
    "monks",      "mosque",     "mosques",    "nun",        "nuns",        "offering",  "offerings",
    "pagoda",     "pagodas",    "pilgrim",    "pilgrimage", "pilgrims",    "prayer",    "prayers",
    "priest",     "priestess",  "priests",    "psalm",      "psalms",      "relic",     "relics",
    "ritual",     "rituals",    "saint",      "saints",     "sanctuaries", "sanctuary", "scripture",
    "scriptures", "shrine",     "shrines",    "stupa",      "stupas",      "temple",    "temples",
    "vespers",    "buddha",
};

// The row of "buildings", with parts such as roofs and doors. "cathedral" and "temple" stand in
// the row of religion as well, and "keep" is also a plain verb.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_2_[] = {
    "amphitheater", "amphitheatre", "aqueduct",   "aqueducts", "arch",      "arches",     "archway",
    "attic",        "attics",       "balconies",  "balcony",   "barn",      "barns",      "battlement",
    "battlements",  "belfries",     "belfry",     "bell",      "bridge",    "bridges",    "cabin",
    "cabins",       "castle",       "castles",    "cathedral", "cellar",    "cellars",    "chimney",
    "chimneys",     "citadel",      "citadels",   "colosseum", "column",    "columns",    "cottage",
    "cottages",     "courtyard",    "courtyards", "dome",      "domes",     "door",       "doors",
    "drawbridge",   "facade",       "facades",    "fort",      "fortress",  "fortresses", "forts",
    "galleries",    "gallery",      "gate",       "gates",     "hall",      "halls",      "house",
    "houses",       "hut",          "huts",       "keep",      "keeps",     "lantern",    "lighthouse",
    "lighthouses",  "manor",        "manors",     "mansion",   "mansions",  "mill",       "mills",
    "moat",         "moats",        "monument",   "monuments", "palace",    "palaces",    "pillar",
    "pillars",      "pyramid",      "pyramids",   "rampart",   "ramparts",  "roof",       "roofs",
    "ruin",         "ruins",        "spire",      "spires",    "staircase", "stairs",     "statue",
    "statues",      "temple",       "terrace",    "terraces",  "tower",     "towers",     "villa",
    "villas",       "wall",         "walls",      "windmill",  "windmills", "window",     "windows",
};

// The row of "places": towns, streets and waterfronts. "inn" is shared with travel.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_3_[] = {
    "alley",     "alleys",      "arcade",       "arcades",  "avenue",       "avenues",       "bazaar",
    "bazaars",   "boulevard",   "boulevards",   "canal",    "canals",       "cities",        "city",
    "cobbled",   "cobblestone", "cobblestones", "district", "districts",    "embankment",    "fountain",
    "fountains", "harbor",      "harbors",      "harbour",  "harbours",     "inn",           "inns",
    "lane",      "lanes",       "market",       "markets",  "neighborhood", "neighbourhood", "pier",
    "piers",     "plaza",       "plazas",       "port",     "ports",        "promenade",     "promenades",
    "quarter",   "quarters",    "quay",         "quays",    "rooftop",      "rooftops",      "skyline",
    "skylines",  "souk",        "souks",        "square",   "squares",      "street",        "streets",
    "suburb",    "suburbs",     "tavern",       "taverns",  "town",         "towns",         "village",
    "villages",  "waterfront",
};

// The row of "travel": journeys and luggage. Boats, ferries, railways, ships and trains are in the
// transportation row too, so such words count for both.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_4_[] = {
    "backpack",  "boat",        "boats",      "campsite",    "caravan",   "caravans",   "compass",
    "compasses", "destination", "expedition", "expeditions", "explorer",  "explorers",  "ferries",
    "ferry",     "hostel",      "hostels",    "inn",         "inns",      "luggage",    "map",
    "maps",      "milestone",   "milestones", "nomad",       "nomads",    "pilgrimage", "railway",
    "railways",  "road",        "roads",      "sail",        "sails",     "ship",       "ships",
    "station",   "stations",    "suitcase",   "suitcases",   "tent",      "tents",      "train",
    "trains",    "voyage",      "voyages",    "wanderer",    "wanderers",
};

// The row of "transportation": vehicles and their parts. "cabin" is shared with buildings and
// "deck" with nothing else here.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_5_[] = {
    "airship",   "airships",   "anchor",    "anchors",    "balloon",     "balloons", "barge",    "barges",
    "bicycle",   "bicycles",   "boat",      "boats",      "cabin",       "cabins",   "cable",    "canoe",
    "canoes",    "carriage",   "carriages", "cart",       "carts",       "deck",     "decks",    "dock",
    "docks",     "ferries",    "ferry",     "funicular",  "gondola",     "gondolas", "helm",     "hull",
    "hulls",     "lifeboat",   "lifeboats", "locomotive", "locomotives", "mast",     "masts",    "metro",
    "oar",       "oars",       "raft",      "rafts",      "rails",       "railway",  "railways", "rowboat",
    "rudder",    "rudders",    "ship",      "ships",      "sled",        "sledge",   "sledges",  "sleds",
    "steamboat", "steamboats", "steamship", "steamships", "subway",      "tracks",   "train",    "trains",
    "tram",      "trams",      "tramway",   "wagon",      "wagons",
};

// The row of "industry": old crafts and heavy works. "chimney" and "mill" are also buildings, and
// "mint" is a plant as well as a place where coins are made.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_6_[] = {
    "anvil",    "anvils",    "blacksmith", "blacksmiths", "boiler",      "boilers",      "breweries",
    "brewery",  "carpenter", "carpenters", "chimney",     "coal",        "cog",          "cogs",
    "cooper",   "coopers",   "copper",     "crane",       "cranes",      "distilleries", "distillery",
    "engine",   "engines",   "factories",  "factory",     "forge",       "forges",       "foundries",
    "foundry",  "furnace",   "furnaces",   "gears",       "glassblower", "glassblowers", "iron",
    "kiln",     "kilns",     "lathe",      "lathes",      "loom",        "looms",        "lumber",
    "machine",  "machines",  "mill",       "mills",       "mine",        "miner",        "miners",
    "mines",    "mining",    "mint",       "mints",       "potter",      "potters",      "pottery",
    "press",    "presses",   "printing",   "quarries",    "quarry",      "sawmill",      "sawmills",
    "shipyard", "shipyards", "smelter",    "smelters",    "smith",       "smiths",       "spinning",
    "steel",    "tanneries", "tannery",    "timber",      "warehouse",   "warehouses",   "weaving",
    "wheel",    "wheels",    "workshop",   "workshops",
};

// The row of "food", with the people who make it and the fields it comes from.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_7_[] = {
    "baker",      "bakeries", "bakers",    "bakery",     "banquet",  "banquets", "bowl",    "bowls",
    "bread",      "broth",    "butter",    "cake",       "cakes",    "cheese",   "chef",    "chefs",
    "chocolate",  "cinnamon", "cocoa",     "coffee",     "cook",     "cooks",    "cup",     "cups",
    "dough",      "feast",    "feasts",    "fishmonger", "flour",    "garlic",   "jar",     "jars",
    "kettle",     "kettles",  "kitchen",   "kitchens",   "loaf",     "loaves",   "onion",   "onions",
    "orchard",    "orchards", "oven",      "ovens",      "pastries", "pastry",   "pie",     "pies",
    "plate",      "plates",   "porridge",  "recipe",     "recipes",  "rice",     "soup",    "spice",
    "spices",     "stew",     "stews",     "sugar",      "tea",      "teapot",   "teapots", "vegetable",
    "vegetables", "vineyard", "vineyards", "wheat",      "wine",
};

// The row of "music". "hymn" and "choir" are in the row of religion and "bell" in that of
// buildings, so a church scene gathers matches in three rows.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_8_[] = {
    "bagpipe",  "bagpipes",   "ballad",     "ballads",   "bell",     "bells",   "cello",   "cellos",
    "chant",    "chanting",   "chants",     "choir",     "choirs",   "chord",   "chords",  "concert",
    "concerts", "drum",       "drums",      "flute",     "flutes",   "guitar",  "guitars", "harp",
    "harps",    "hymn",       "hymns",      "lullabies", "lullaby",  "lute",    "lutes",   "melodies",
    "melody",   "music",      "musician",   "musicians", "opera",    "operas",  "organ",   "organs",
    "piano",    "pianos",     "rhythm",     "rhythms",   "singer",   "singers", "singing", "song",
    "songs",    "symphonies", "symphony",   "trumpet",   "trumpets", "tune",    "tunes",   "violin",
    "violins",  "orchestra",  "orchestras",
};

// The row of "education": writing, books and schools. "map" is shared with travel and "desk" with
// business.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_9_[] = {
    "alphabet",    "archive",      "archives",   "atlas",       "atlases",   "blackboard", "blackboards",
    "book",        "books",        "bookshelf",  "bookshelves", "chalk",     "chapter",    "chapters",
    "classroom",   "classrooms",   "college",    "colleges",    "desk",      "desks",      "dictionaries",
    "dictionary",  "encyclopedia", "globe",      "globes",      "ink",       "lecture",    "lectures",
    "lesson",      "lessons",      "letter",     "letters",     "libraries", "library",    "manuscript",
    "manuscripts", "map",          "maps",       "page",        "pages",     "parchment",  "pen",
    "pencil",      "pencils",      "pens",       "quill",       "quills",    "reading",    "scholar",
    "scholars",    "school",       "schools",    "scribe",      "scribes",   "scroll",     "scrolls",
    "shelf",       "shelves",      "student",    "students",    "studies",   "study",      "teacher",
    "teachers",    "universities", "university", "vellum",      "writing",
};

// The row of "health". "ward" is listed for the hospital, though the word has other uses.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_10_[] = {
    "apothecaries", "apothecary", "bandage",     "bandages",  "clinic",     "clinics",     "doctor",
    "doctors",      "healer",     "healers",     "healing",   "herbal",     "hospital",    "hospitals",
    "infirmaries",  "infirmary",  "medicine",    "medicines", "nurse",      "nurses",      "patient",
    "patients",     "pharmacies", "pharmacy",    "physician", "physicians", "potion",      "potions",
    "remedies",     "remedy",     "stethoscope", "surgeon",   "surgeons",   "thermometer", "tincture",
    "tinctures",    "ward",       "wards",
};

// The row of "business", from merchants and ledgers to offices. "warehouse" is an industry word
// too.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_11_[] = {
    "auction",    "auctions",  "bank",       "banker",     "bankers",     "banks",      "briefcase",
    "briefcases", "clerk",     "clerks",     "coin",       "coins",       "contract",   "contracts",
    "counting",   "desk",      "desks",      "downtown",   "exchange",    "guild",      "guilds",
    "invoice",    "invoices",  "ledger",     "ledgers",    "meeting",     "meetings",   "merchant",
    "merchants",  "office",    "offices",    "paperwork",  "shop",        "shopkeeper", "shopkeepers",
    "shops",      "signature", "signatures", "skyscraper", "skyscrapers", "stall",      "stalls",
    "telegraph",  "trade",     "trader",     "traders",    "trades",      "typewriter", "typewriters",
    "warehouse",
};

// The row of "sports". "cricket" is also an insect in CREATURES and one of the CREATURE_HOMONYMS.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_12_[] = {
    "archer",     "archers",  "archery",  "arena",    "arenas",    "athlete",   "athletes", "baseball",
    "basketball", "boxer",    "boxers",   "boxing",   "climber",   "climbers",  "climbing", "cricket",
    "cycling",    "cyclist",  "cyclists", "diver",    "divers",    "fencing",   "football", "golf",
    "gymnast",    "gymnasts", "hockey",   "marathon", "marathons", "race",      "races",    "racing",
    "regatta",    "regattas", "rink",     "rinks",    "rower",     "rowers",    "rowing",   "rugby",
    "runner",     "runners",  "sailing",  "skate",    "skater",    "skaters",   "skating",  "ski",
    "skier",      "skiers",   "skiing",   "soccer",   "stadium",   "stadiums",  "surfer",   "surfers",
    "surfing",    "swimmer",  "swimmers", "tennis",   "wrestler",  "wrestlers", "yacht",    "yachts",
};

// The row of "fashion": clothes, cloth and jewels, with armour and crowns among them. "armor",
// "armour" and the two spellings of jewellery are all given.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_13_[] = {
    "armor",      "armour",   "boot",    "boots",      "cloak",        "cloaks",  "cloth",     "cloths",
    "costume",    "costumes", "cotton",  "crown",      "crowns",       "dress",   "dresses",   "embroidered",
    "embroidery", "fabric",   "fabrics", "garment",    "garments",     "glove",   "gloves",    "gown",
    "gowns",      "hat",      "hats",    "helmet",     "helmets",      "jewel",   "jewellery", "jewelry",
    "jewels",     "lace",     "linen",   "necklace",   "necklaces",    "needle",  "needles",   "robe",
    "robes",      "scarf",    "scarves", "seamstress", "seamstresses", "sewing",  "shoe",      "shoes",
    "silk",       "silks",    "tailor",  "tailors",    "thread",       "threads", "uniform",   "uniforms",
    "velvet",     "wool",
};

// The row of "computer". "machine" and "cable" are shared with the rows of industry and
// transportation and can outweigh nothing by themselves.
constexpr std::string_view PIXABAY_CATEGORY_WORDS_14_[] = {
    "algorithm",  "algorithms", "binary",     "cable",       "cables",   "chip",      "chips",
    "circuit",    "circuits",   "code",       "coding",      "computer", "computers", "data",
    "datacenter", "digital",    "electronic", "electronics", "keyboard", "keyboards", "machine",
    "machines",   "monitor",    "monitors",   "network",     "networks", "pixel",     "pixels",
    "processor",  "processors", "program",    "programs",    "robot",    "robots",    "screen",
    "screens",    "server",     "servers",    "software",    "terminal", "terminals",
};

// The names are values of Pixabay's category parameter, so their spelling is fixed from outside.
// The rows share many words, "cathedral" in religion and buildings or "machine" in industry and
// computer; a text can thus match several categories, and the order of the rows may matter where
// they tie.
constexpr Named PIXABAY_CATEGORY_WORDS_[] = {
    {"science", Words{PIXABAY_CATEGORY_WORDS_0_}},   {"religion", Words{PIXABAY_CATEGORY_WORDS_1_}},
    {"buildings", Words{PIXABAY_CATEGORY_WORDS_2_}}, {"places", Words{PIXABAY_CATEGORY_WORDS_3_}},
    {"travel", Words{PIXABAY_CATEGORY_WORDS_4_}},    {"transportation", Words{PIXABAY_CATEGORY_WORDS_5_}},
    {"industry", Words{PIXABAY_CATEGORY_WORDS_6_}},  {"food", Words{PIXABAY_CATEGORY_WORDS_7_}},
    {"music", Words{PIXABAY_CATEGORY_WORDS_8_}},     {"education", Words{PIXABAY_CATEGORY_WORDS_9_}},
    {"health", Words{PIXABAY_CATEGORY_WORDS_10_}},   {"business", Words{PIXABAY_CATEGORY_WORDS_11_}},
    {"sports", Words{PIXABAY_CATEGORY_WORDS_12_}},   {"fashion", Words{PIXABAY_CATEGORY_WORDS_13_}},
    {"computer", Words{PIXABAY_CATEGORY_WORDS_14_}},
};

// From a plural to its singular where a rule on endings would go wrong. Some rows map a word to
// itself: "sheep" and "trout" have one form, and "does" and "stages" are kept whole so that
// cutting their endings can't turn them into other words, such as the animal "stag".
constexpr Pair IRREGULAR_[] = {
    {"geese", "goose"},   {"mice", "mouse"},    {"wolves", "wolf"},   {"leaves", "leaf"},
    {"calves", "calf"},   {"hooves", "hoof"},   {"lives", "life"},    {"elves", "elf"},
    {"shelves", "shelf"}, {"fungi", "fungus"},  {"cacti", "cactus"},  {"octopi", "octopus"},
    {"oxen", "ox"},       {"deer", "deer"},     {"sheep", "sheep"},   {"fish", "fish"},
    {"moose", "moose"},   {"bison", "bison"},   {"krill", "krill"},   {"salmon", "salmon"},
    {"trout", "trout"},   {"squid", "squid"},   {"shrimp", "shrimp"}, {"plankton", "plankton"},
    {"does", "does"},     {"stages", "stages"},
};

// Names of two words whose parts mislead: a brittle star is no star, a prairie dog no dog. Two
// rows lead to themselves, "sea lion" and "prairie dog", which keeps the name whole. The values
// are singular.
constexpr Pair CREATURE_COMPOUNDS_[] = {
    {"sea star", "starfish"},       {"brittle star", "starfish"}, {"feather star", "starfish"},
    {"basket star", "starfish"},    {"cushion star", "starfish"}, {"sun star", "starfish"},
    {"moon jelly", "jellyfish"},    {"sea lion", "sea lion"},     {"sea cow", "manatee"},
    {"prairie dog", "prairie dog"}, {"mountain lion", "puma"},
};

// From a word to a picture that can be found for it, since no camera reaches the core or the
// mantle. The keys are the words of DEEP_EARTH_STRUCTURE and DEEP_EARTH_WORDS_MORE. Each value is
// a key of DEEP_EARTH_SECOND: "mantle" gives "molten lava", and that gives "lava flow".
constexpr Pair DEEP_EARTH_KINDS_[] = {
    {"core", "molten lava"},
    {"mantle", "molten lava"},
    {"magma", "lava flow"},
    {"molten", "molten lava"},
    {"lava", "lava flow"},
    {"geothermal", "lava flow"},
    {"crust", "rock strata layers"},
    {"strata", "rock strata layers"},
    {"bedrock", "rock strata layers"},
    {"basalt", "basalt rock columns"},
    {"granite", "granite rock surface"},
    {"iron", "molten iron"},
    {"nickel", "molten metal"},
    {"metal", "molten metal"},
};

// A second choice for each of the seven values above, so a new value there needs a row here. "lava
// flow" and "molten metal" occur on both sides: "iron" leads to "molten iron", on to "molten
// metal", and from there to "molten metal pouring", where the chain ends.
constexpr Pair DEEP_EARTH_SECOND_[] = {
    {"molten lava", "lava flow"},
    {"lava flow", "glowing lava"},
    {"rock strata layers", "canyon rock layers"},
    {"basalt rock columns", "basalt cliff"},
    {"granite rock surface", "granite rock"},
    {"molten iron", "molten metal"},
    {"molten metal", "molten metal pouring"},
};

}  // namespace

// From here on the private arrays get their public names. A const at namespace scope is private to
// its source unless an extern declaration came before it, so a table for use elsewhere has to be
// declared in the header as well as defined here. The arrays above build Words inside constexpr
// tables, so that constructor works at compile time.
const Words CREATURES{CREATURES_};
const Words SETTING{SETTING_};
const Words DETAIL{DETAIL_};
const Words PET_WORDS{PET_WORDS_};
const Words MADE_SUBJECTS{MADE_SUBJECTS_};
const Words GENERIC_WORDS{GENERIC_WORDS_};
const Words COSMOS_FAR{COSMOS_FAR_};
const Words COSMOS_SKY{COSMOS_SKY_};
const Words GLOBAL_WORDS{GLOBAL_WORDS_};
const Words DEEP_EARTH_STRUCTURE{DEEP_EARTH_STRUCTURE_};
const Words DEEP_EARTH_WORDS_MORE{DEEP_EARTH_WORDS_MORE_};
const Words DEEP_EARTH_FREE{DEEP_EARTH_FREE_};
const Words HUMAN_BAN{HUMAN_BAN_};
const Words HUMAN_FABRIC{HUMAN_FABRIC_};
const Words PLACE_PERSONS{PLACE_PERSONS_};
const Words CHILD_WORDS{CHILD_WORDS_};
const Words MEDIA_WORDS{MEDIA_WORDS_};
const Words NATURE_MADE_FAMILIES{NATURE_MADE_FAMILIES_};
const Words HEAD_NEVER_FAMILIES{HEAD_NEVER_FAMILIES_};
const Words MODERN_MORE{MODERN_MORE_};
const Words VESSELS_MORE{VESSELS_MORE_};
const Words BUILT_MORE{BUILT_MORE_};
const Words HUMANS{HUMANS_};
const Words HISTORY_WORDS{HISTORY_WORDS_};
const Words SEA_HISTORY_WORDS{SEA_HISTORY_WORDS_};
const Words DEEP_PAST_PERSONS{DEEP_PAST_PERSONS_};
const Words DEEP_PAST_HUNTERS{DEEP_PAST_HUNTERS_};
const Words HUNT_SIGNS{HUNT_SIGNS_};
const Words FORTIFICATION_WORDS{FORTIFICATION_WORDS_};
const Words TRADE_WORDS{TRADE_WORDS_};
const Words INDOOR_PLACE_WORDS{INDOOR_PLACE_WORDS_};
const Words GALLERY_WORDS{GALLERY_WORDS_};
const Words DETERMINED_MARKS{DETERMINED_MARKS_};
const Words SQUARE_WORDS{SQUARE_WORDS_};
const Words CITY_WORDS{CITY_WORDS_};
const Words FARM_INTERIOR_WORDS{FARM_INTERIOR_WORDS_};
const Words PLACE_MARKS{PLACE_MARKS_};
const Words MODERN_MARKS{MODERN_MARKS_};
const Words HUMAN_TRACES{HUMAN_TRACES_};
const Words MODERN_ADJECTIVES{MODERN_ADJECTIVES_};
const Words HUMAN_HOMONYMS{HUMAN_HOMONYMS_};
const Words FARM_MARKS{FARM_MARKS_};
const Words LIVESTOCK{LIVESTOCK_};
const Words EXTINCT{EXTINCT_};
const Words EXTINCT_SUFFIXES{EXTINCT_SUFFIXES_};
const Words EXTINCT_LIVING{EXTINCT_LIVING_};
const Words DINOSAUR_SUFFIXES{DINOSAUR_SUFFIXES_};
const Words DINOSAUR_NAMES{DINOSAUR_NAMES_};
const Words DEEP_TIME{DEEP_TIME_};
const Words EXTINCT_QUALIFIERS{EXTINCT_QUALIFIERS_};
const Words EXTINCT_QUALIFIERS_WEAK{EXTINCT_QUALIFIERS_WEAK_};
const Words DEATH_SIGNS{DEATH_SIGNS_};
const Words NAME_BREAK{NAME_BREAK_};
const Words DETERMINERS{DETERMINERS_};
const Words FIGURE_CUES{FIGURE_CUES_};
const Words MEASURE_WORDS{MEASURE_WORDS_};
const Words STATION_KINDS{STATION_KINDS_};
const Words GASKET_PREPS{GASKET_PREPS_};
const Words VERB_CUES{VERB_CUES_};
const Words HUMAN_ZONE_ONLY{HUMAN_ZONE_ONLY_};
const Words HUMAN_FURNITURE_HALL{HUMAN_FURNITURE_HALL_};
const Words HUMAN_FURNITURE_PLURALS{HUMAN_FURNITURE_PLURALS_};
const Words A_PEOPLE_MORE{A_PEOPLE_MORE_};
const Words HUMAN_PERSONS{HUMAN_PERSONS_};
const Words PAST_PERSONS{PAST_PERSONS_};
const Words ARMS{ARMS_};
const Words RELIC_KINDS{RELIC_KINDS_};
const Words ARMS_HOMONYMS{ARMS_HOMONYMS_};
const Words PAST_PEOPLE_TAILS{PAST_PEOPLE_TAILS_};
const Words PICTURED_MORE{PICTURED_MORE_};
const Words GAME_CREATURES{GAME_CREATURES_};
const Words PEOPLE_WORDS{PEOPLE_WORDS_};
const Words YOUNG_OF_SPECIES{YOUNG_OF_SPECIES_};
const Words RELIC_KIND_MORE{RELIC_KIND_MORE_};
const Words MODERN_ERA_WORDS{MODERN_ERA_WORDS_};
const Words CITY_VIEW_WORDS{CITY_VIEW_WORDS_};
const Words SETTLEMENT_WORDS{SETTLEMENT_WORDS_};
const Words MACHINE_AGE_CALLED{MACHINE_AGE_CALLED_};
const Words CHRISTIAN_KIND{CHRISTIAN_KIND_};
const Words ANCIENT_AGES{ANCIENT_AGES_};
const Words VISIBLE_PERSONS{VISIBLE_PERSONS_};
const Words PAST_EVENT_WORDS{PAST_EVENT_WORDS_};
const Words PAST_LIVING_WORDS{PAST_LIVING_WORDS_};
const Words PAST_UNFREED{PAST_UNFREED_};
const Words PAST_SITE_WORDS{PAST_SITE_WORDS_};
const Words PAST_SITE_SIGNS{PAST_SITE_SIGNS_};
const Words PAST_FLAG_WORDS{PAST_FLAG_WORDS_};
const Words FLAG_WORDS{FLAG_WORDS_};
const Words MASK_WORDS{MASK_WORDS_};
const Words FANTASY_WORDS{FANTASY_WORDS_};
const Words ERA_TAILS{ERA_TAILS_};
const Words OLD_MEDIEVAL{OLD_MEDIEVAL_};
const Words STEAM_AGE{STEAM_AGE_};
const Words MODERN_PAST_WORDS{MODERN_PAST_WORDS_};
const Words PAST_TITLE_WORDS{PAST_TITLE_WORDS_};
const Words PAST_TITLE_AGES{PAST_TITLE_AGES_};
const Words VESSEL_WORDS{VESSEL_WORDS_};
const Words VESSEL_PARTS{VESSEL_PARTS_};
const Words RIVER_WORDS{RIVER_WORDS_};
const Words PLACE_PREPS{PLACE_PREPS_};
const Words ORIGIN_PREPS{ORIGIN_PREPS_};
const Words DESTINATION_CUES{DESTINATION_CUES_};
const Words ORIGIN_CUES{ORIGIN_CUES_};
const Words PLACE_ARTICLES{PLACE_ARTICLES_};
const Words COMPASS_WORDS{COMPASS_WORDS_};
const Words AT_TIMES{AT_TIMES_};
const Words OWNER_HEADS{OWNER_HEADS_};
const Words SACRED_HEADS{SACRED_HEADS_};
const Words NEVER_A_PLACE{NEVER_A_PLACE_};
const Words NAMED_LANDS{NAMED_LANDS_};
const Words SKY_NAMES{SKY_NAMES_};
const Words PERSON_TITLES{PERSON_TITLES_};
const Words SAINT_TITLES{SAINT_TITLES_};
const Words NOUN_USE_MORE{NOUN_USE_MORE_};
const Words CREATURE_TITLES{CREATURE_TITLES_};
const Words TITLE_COMPANIONS{TITLE_COMPANIONS_};
const Words EMBLEM_QUALIFIERS{EMBLEM_QUALIFIERS_};
const Words EMBLEM_OWNERS{EMBLEM_OWNERS_};
const Words EMBLEM_CUES{EMBLEM_CUES_};
const Words EMBLEM_ALWAYS{EMBLEM_ALWAYS_};
const Words DEEP_SEA_STRONG{DEEP_SEA_STRONG_};
const Words DEEP_SEA_WEAK{DEEP_SEA_WEAK_};
const Words DEEP_LOOK{DEEP_LOOK_};
const Words DEEP_SEA_FREE{DEEP_SEA_FREE_};
const Words SUNLIT_WORDS{SUNLIT_WORDS_};
const Words SURFACE_WORDS{SURFACE_WORDS_};
const Words UNDERWATER_SIGNS{UNDERWATER_SIGNS_};
const Words UNDER_NOT_SEA{UNDER_NOT_SEA_};
const Words LAND_NEEDS{LAND_NEEDS_};
const Words UNDER_WORDS{UNDER_WORDS_};
const Words APART_SIGNS_SIGNS{APART_SIGNS_SIGNS_};
const Words APART_SIGNS_REFUSE{APART_SIGNS_REFUSE_};
const Words MADE_THINGS{MADE_THINGS_};
const Words MATERIAL_WORDS{MATERIAL_WORDS_};
const Words TOPIC_PHENOMENA{TOPIC_PHENOMENA_};
const Words NIGHT_SUBJECT_WORDS{NIGHT_SUBJECT_WORDS_};
const Words NIGHT_SIGNS{NIGHT_SIGNS_};
const Words SPACE_WORDS{SPACE_WORDS_};
const Words COSMOS_SETTING{COSMOS_SETTING_};
const Words SPACE_BODIES{SPACE_BODIES_};
const Words SPACE_MOONS{SPACE_MOONS_};
const Words COSMOS_SETTLED{COSMOS_SETTLED_};
const Words COSMOS_PERSONS{COSMOS_PERSONS_};
const Words COSMOS_CRAFT{COSMOS_CRAFT_};
const Words COSMOS_THINGS{COSMOS_THINGS_};
const Words COSMOS_THING_PHRASES{COSMOS_THING_PHRASES_};
const Words COSMOS_JUDGE_WORDS{COSMOS_JUDGE_WORDS_};
const Words SPACE_MADE{SPACE_MADE_};
const Words SPACE_BANS{SPACE_BANS_};
const Words SPACE_BANS_SAID{SPACE_BANS_SAID_};
const Words PHOTO_JUNK_THINGS{PHOTO_JUNK_THINGS_};
const Words SPACE_INTERIOR{SPACE_INTERIOR_};
const Words SPACE_CITY{SPACE_CITY_};
const Words SPACE_SAID_MORE{SPACE_SAID_MORE_};
const Words POLAR_LOOK{POLAR_LOOK_};
const Words WET_TROPICS{WET_TROPICS_};
const Words SEA_PLACES{SEA_PLACES_};
const Words SEA_CREATURES{SEA_CREATURES_};
const Words WATER_UNLESS{WATER_UNLESS_};
const Words SEA_WATER{SEA_WATER_};
const Words FRESH_WATER{FRESH_WATER_};
const Words SHARED_WATER{SHARED_WATER_};
const Words SEA_LOOK{SEA_LOOK_};
const Words VEGETATION{VEGETATION_};
const Words GREEN_NEVER{GREEN_NEVER_};
const Words GREEN_FOREST{GREEN_FOREST_};
const Words GREEN_GRASS{GREEN_GRASS_};
const Words GREEN_GENERIC{GREEN_GENERIC_};
const Words JUDGE_GREEN_FILLERS{JUDGE_GREEN_FILLERS_};
const Words HOT_PLANTS{HOT_PLANTS_};
const Words POLAR_SIGNS{POLAR_SIGNS_};
const Words POLAR_BANS{POLAR_BANS_};
const Words POLAR_UNLESS{POLAR_UNLESS_};
const Words DESERT_SIGNS{DESERT_SIGNS_};
const Words DESERT_WEAK{DESERT_WEAK_};
const Words TROPICAL_SIGNS{TROPICAL_SIGNS_};
const Words TROPICAL_BANS_MORE{TROPICAL_BANS_MORE_};
const Words TROPICAL_LOOK_MORE{TROPICAL_LOOK_MORE_};
const Words SAVANNA_SIGNS{SAVANNA_SIGNS_};
const Words SAVANNA_BANS_MORE{SAVANNA_BANS_MORE_};
const Words SAVANNA_LOOK_MORE{SAVANNA_LOOK_MORE_};
const Words CLIMATE_WEAK_POLAR{CLIMATE_WEAK_POLAR_};
const Words CLIMATE_WEAK_TROPICAL{CLIMATE_WEAK_TROPICAL_};
const Words CLIMATE_WEAK_DESERT{CLIMATE_WEAK_DESERT_};
const Words CLIMATE_LONE_TROPICAL{CLIMATE_LONE_TROPICAL_};
const Words GREEN_BANNING_CLIMATES{GREEN_BANNING_CLIMATES_};
const Words WARM_SEASONS{WARM_SEASONS_};
const Words LANDFORMS{LANDFORMS_};
const Words CREATURE_HOMONYMS{CREATURE_HOMONYMS_};
const Words HUMAN_PLACES{HUMAN_PLACES_};
const Words COSMOS_PLACES{COSMOS_PLACES_};
// The named lists, the pairs and the plain words have three different wrapper types, so the type
// chosen here has to fit the shape of the array: a name with words, two strings, or single
// strings.
const NamedList FAMILY_TABLES{FAMILY_TABLES_};
const Pairs FAMILY_TREATMENT{FAMILY_TREATMENT_};
const NamedList FAMILY_SIGNS{FAMILY_SIGNS_};
const Pairs BUILT_KINDS{BUILT_KINDS_};
const Pairs DEMONYMS{DEMONYMS_};
const Pairs LAND_OF{LAND_OF_};
const Pairs REGION_OF{REGION_OF_};
const NamedList LAND_WITHIN{LAND_WITHIN_};
const NamedList RIDDEN_WAY{RIDDEN_WAY_};
const NamedList LOOK_KIN{LOOK_KIN_};
const NamedList IMPLIED_LANDFORMS{IMPLIED_LANDFORMS_};
const NamedList GENERAL_MOODS_OWN{GENERAL_MOODS_OWN_};
const NamedList UNDER_KIN_SIGNS{UNDER_KIN_SIGNS_};
const NamedList UNDER_KIN_NAMES{UNDER_KIN_NAMES_};
const Pairs TOPIC_SYNONYMS{TOPIC_SYNONYMS_};
const NamedList TITLE_HOURS{TITLE_HOURS_};
const Pairs BODY_ADJECTIVES{BODY_ADJECTIVES_};
const Pairs LANDFORM_KIN{LANDFORM_KIN_};
const Pairs GREEN_KIN{GREEN_KIN_};
const NamedList PIXABAY_CATEGORY_WORDS{PIXABAY_CATEGORY_WORDS_};
const Pairs IRREGULAR{IRREGULAR_};
const Pairs CREATURE_COMPOUNDS{CREATURE_COMPOUNDS_};
const Pairs DEEP_EARTH_KINDS{DEEP_EARTH_KINDS_};
const Pairs DEEP_EARTH_SECOND{DEEP_EARTH_SECOND_};

}  // namespace kvbase::visual_words::literals
