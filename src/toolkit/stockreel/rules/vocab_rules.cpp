/*
 * Holds the fixed word lists that the rules read, each a sorted array of string literals wrapped
 * in a WordTable. The tables are constant-initialised, so they are ready before any dynamic
 * initialiser runs. Code reaches a table by its variable or through table_by_name, which searches
 * the BY_NAME index; past_person_forms searches a smaller index in the same way, and both answer a
 * miss with one shared empty table. A word may stand in several tables, so changing it in one
 * leaves the others as they were. The patterns at the end are built on first call.
 */
#include "toolkit/stockreel/rules/vocab_rules.h"

#include <algorithm>
#include <iterator>

// The tables keep their entries packed, several to a line.
// clang-format off
namespace stockreel {

// The reject list's own vocabulary and the human world's tells.
constexpr std::string_view REJECT_LIST_WORDS_ENTRIES[] = {
    "3d", "abbey", "abbeys", "abstract", "acropolis", "adult", "advert", "advertising", "adverts",
    "aircraft", "airplane", "airport", "alien", "aliens", "amphitheater", "amphitheatre", "animated",
    "animation", "antenna", "antennas", "apartment", "apartments", "aquarium", "aqueduct", "aqueducts",
    "arena", "asphalt", "astronaut", "astronauts", "athlete", "atv", "audience", "audiences", "backdrop",
    "bar", "barista", "barn", "barns", "basilica", "basket", "bathroom", "bathrooms", "bathtub", "bathtubs",
    "bazaar", "bazaars", "bench", "bicycle", "bike", "billboard", "billboards", "blanket", "blankets",
    "bleachers", "bokeh", "boots", "bottle", "bottles", "bowl", "boy", "boys", "bridge", "building",
    "buildings", "bulldozer", "buoy", "bus", "bustling", "busy", "bystander", "bystanders", "cabin", "cable",
    "cafe", "cage", "cages", "cake", "camera", "cameras", "camp", "camper", "campfire", "camping", "candle",
    "candles", "cannon", "canoe", "canoeist", "car", "carpet", "cars", "cartoon", "castle", "cat",
    "cathedral", "cathedrals", "cats", "celebration", "celebrations", "celestial", "cemetery", "ceremonies",
    "ceremony", "cg", "cgi", "chair", "chairlift", "chairs", "chapel", "chapels", "child", "children",
    "christmas", "chroma", "church", "cigarette", "cigarettes", "citadel", "cities", "city", "cityscape",
    "cityscapes", "climber", "climbers", "cocktail", "coffee", "coliseum", "colosseum", "commuter",
    "commuters", "computer", "computers", "concert", "concerts", "concrete", "confetti", "construction",
    "container", "contemporary", "conveyor", "convoy", "cookie", "cookies", "cosmic", "cosmonaut", "costume",
    "costumes", "couple", "crowd", "crowded", "crowds", "cruise", "cube", "cubes", "cup", "cups",
    "deckchair", "decorated", "decoration", "decorations", "dessert", "diesel", "digger", "digital", "disco",
    "diver", "divers", "dock", "dog", "dogs", "downtown", "dragon", "dragons", "drawing", "drill",
    "drilling", "drink", "drinks", "drum", "drums", "electric", "elevator", "elevators", "enclosure",
    "escalator", "escalators", "event", "events", "excavator", "exhibit", "exhibition", "expressway",
    "factory", "fairy", "fantasy", "farm", "farmer", "farmers", "farmhouse", "fashion", "faucet", "fence",
    "fenced", "fences", "ferry", "festival", "festivals", "firework", "fireworks", "fisherman", "flag",
    "flip", "flops", "food", "footpath", "fort", "fortress", "forum", "fractal", "freediver", "freediving",
    "freeway", "freighter", "freighters", "fretboard", "futuristic", "garage", "garages", "garden",
    "gardens", "garland", "gasoline", "gate", "gingerbread", "girl", "girls", "glass", "glasses", "glitter",
    "gloves", "gondola", "graffiti", "grandstand", "grandstands", "graphic", "graphics", "graveyard",
    "greenscreen", "guitar", "guy", "hand", "hands", "harbor", "harbour", "headlight", "headlights",
    "headphones", "helicopter", "helicopters", "herder", "herders", "highway", "hiker", "hikers", "hiking",
    "hockey", "hologram", "holographic", "home", "hoodie", "horse", "horses", "hotel", "house", "houses",
    "human", "hurricane", "icebreaker", "illustration", "individual", "individuals", "indoor", "indoors",
    "industrial", "instrument", "instruments", "internet", "intro", "jacket", "jacuzzi", "jacuzzis", "jeans",
    "jeep", "jeeps", "jet", "jets", "jetski", "jetty", "jewellery", "jewelry", "jogging", "kaleidoscope",
    "kayak", "kayaker", "kayakers", "kid", "kids", "kitchen", "lady", "lamp", "lamps", "lantern", "lanterns",
    "laptop", "laptops", "laser", "lasers", "led", "leds", "lifeguard", "lighthouse", "locomotive",
    "locomotives", "logo", "loop", "lounger", "machine", "machinery", "madrasa", "mall", "malls", "man",
    "marina", "market", "mausoleum", "men", "metro", "minaret", "minarets", "mine", "mining", "model",
    "modern", "monasteries", "monastery", "monorail", "monument", "mosque", "motorbike", "motorboat",
    "motorboats", "motorcycle", "motorway", "museum", "nebula", "nebulae", "necklace", "necropolis", "neon",
    "obelisk", "obelisks", "office", "onlooker", "onlookers", "ornament", "ornaments", "otherworldly",
    "overlay", "packed", "paddleboard", "paddleboarding", "pagoda", "pagodas", "painting", "palace",
    "parade", "parades", "parasol", "parking", "particles", "parties", "party", "paved", "pavement",
    "pedestrian", "pedestrians", "people", "person", "persons", "petrol", "phone", "phones", "photographer",
    "piano", "pier", "pillow", "pipeline", "plane", "planet", "planets", "plastic", "plate", "player",
    "playground", "pool", "portrait", "poster", "powerline", "powerlines", "procession", "processions",
    "pylon", "pylons", "pyramid", "pyramids", "quad", "quarry", "radiator", "radiators", "railway",
    "reenacting", "reenactment", "reenactments", "reenactor", "reenactors", "render", "rendered",
    "rendering", "resort", "restaurant", "rider", "riders", "rig", "rink", "road", "roads", "robot",
    "robots", "roof", "rooftop", "rooftops", "room", "rowboat", "rower", "rowers", "rug", "ruin", "ruins",
    "runway", "sailboat", "sailor", "sandal", "sandals", "satellite", "scaffold", "scaffolding", "scooter",
    "scooters", "screen", "scuba", "selfie", "selfies", "shepherd", "shepherds", "shoe", "shoes", "shop",
    "shrine", "shrines", "sidewalk", "sign", "signs", "sink", "skater", "skaters", "skates", "skating",
    "ski", "skier", "skiers", "skiing", "skyline", "skylines", "skyscraper", "skyscrapers", "sled", "sledge",
    "sleigh", "smartphone", "smartphones", "sneakers", "snorkel", "snorkeler", "snorkelers", "snorkeling",
    "snorkelling", "snowboard", "snowboarder", "snowboarding", "snowmobile", "snowmobiles", "spacecraft",
    "spaceship", "spacesuit", "spacesuits", "sparkle", "sparkler", "sparklers", "sparkles", "spectator",
    "spectators", "speedboat", "speedboats", "sphinx", "stadium", "stage", "stages", "stairs", "statue",
    "street", "streetlight", "streetlights", "streets", "studio", "subway", "suitcase", "sunbed",
    "sunglasses", "supermarket", "supermarkets", "surfer", "surfers", "surfing", "surreal", "suv", "swimmer",
    "swimmers", "synagogue", "synagogues", "tank", "tanker", "tankers", "taxi", "taxis", "telescope",
    "television", "temple", "temples", "tent", "text", "throng", "throngs", "tile", "tiles", "tire", "tires",
    "tomb", "tombs", "tornado", "tornadoes", "tourist", "tourists", "towel", "towels", "tower", "town",
    "towns", "townscape", "townscapes", "toy", "toys", "tractor", "traffic", "trailer", "train", "training",
    "tram", "trams", "transition", "traveler", "traveller", "truck", "tsunami", "tugboat", "turbine",
    "turbines", "tv", "typhoon", "tyre", "tyres", "ufo", "umbrella", "umbrellas", "unicorn", "urban", "van",
    "vector", "vehicle", "vehicles", "vending", "vfx", "village", "violin", "visitor", "visitors", "walker",
    "walkers", "wall", "wallpaper", "walls", "watching", "wedding", "wheel", "wheels", "wifi", "windmill",
    "windmills", "window", "windsurfer", "windsurfers", "windsurfing", "woman", "women", "worker", "yacht",
    "ziggurat", "zipline", "ziplines", "ziplining", "zipwire", "zipwires", "zoo",
};
// Entries are single lower-case words, so a two-word spelling has to be joined before it can be
// found: neither "power" nor "line" stands here, but read_compounds turns "power line" into
// "powerline", which does. A plural counts only where it is listed: "castle" is here and "castles"
// is not. Some words appear in both British and American spelling, as "harbour" and "harbor" do.
constinit const WordTable REJECT_LIST_WORDS{REJECT_LIST_WORDS_ENTRIES};
// Each of these is also in REJECT_LIST_WORDS and in NATURE_MACHINES, so a word added here alone
// would break that nesting. "selfies" stands here in the plural only, while the reject list holds
// "selfie" too.
constexpr std::string_view HUMAN_LIST_TELLS_ENTRIES[] = {
    "advert", "adverts", "diesel", "gasoline", "hoodie", "petrol", "selfies", "vending", "wifi",
};
constinit const WordTable HUMAN_LIST_TELLS{HUMAN_LIST_TELLS_ENTRIES};
// Mixes the people, arms, dress and ships of the past with the ways of picturing them. Some
// entries are reject words as well, among them "statue", "painting", "animation" and "reenactor",
// so being on this list does not mean being off the other. Garments such as "toga" and "cloak" are
// here but not in PICTURED_SIGNS.
constexpr std::string_view PAST_RESCUE_ENTRIES[] = {
    "3d", "abbess", "abbesses", "abbot", "abbots", "admiral", "admirals", "animated", "animation", "archer",
    "archers", "armies", "armor", "armour", "army", "assyrians", "athenians", "aztec", "aztecs",
    "babylonian", "babylonians", "ballista", "baron", "barons", "battle", "battlefield", "battles",
    "byzantine", "byzantines", "caliph", "caliphs", "caravel", "caravels", "carrack", "carracks",
    "carthaginians", "carving", "carvings", "catapult", "catapults", "cavalry", "celtic", "celts",
    "centurion", "centurions", "cg", "cgi", "chainmail", "chariot", "chariots", "chieftain", "chieftains",
    "cloak", "cloaks", "consul", "consuls", "courtier", "courtiers", "cro-magnon", "cro-magnons", "crossbow",
    "crossbows", "crusader", "crusaders", "daimyo", "denisovan", "denisovans", "drawing", "druid", "druids",
    "duke", "dukes", "earl", "earls", "egyptians", "emperor", "emperors", "empress", "empresses",
    "engraving", "engravings", "flagship", "flagships", "fresco", "frescoes", "frigate", "frigates",
    "galleon", "galleons", "galley", "galleys", "gladiator", "gladiators", "greeks", "hominin", "hominins",
    "hoplite", "hoplites", "illustration", "inca", "incas", "infantry", "jester", "jesters", "khan",
    "knight", "knights", "lance", "lances", "legion", "legionaries", "legionary", "legions", "longbow",
    "longbows", "longship", "longships", "mayan", "mayans", "mongols", "mosaic", "mosaics", "musket",
    "muskets", "neanderthal", "neanderthals", "norse", "norsemen", "ottoman", "ottomans", "painting",
    "paintings", "patrician", "patricians", "peasant", "peasants", "persians", "phalanx", "pharaoh",
    "pharaohs", "phoenicians", "priestess", "priestesses", "prince", "princes", "princess", "princesses",
    "quiver", "quivers", "reenacting", "reenactment", "reenactments", "reenactor", "reenactors", "relief",
    "reliefs", "render", "rendered", "rendering", "robe", "robes", "romans", "samurai", "saxon", "saxons",
    "scribe", "scribes", "sculpture", "sculptures", "senator", "senators", "serf", "serfs", "shogun",
    "shoguns", "siege", "sieges", "soldier", "soldiers", "spartan", "spartans", "spear", "spears", "squire",
    "squires", "statue", "statues", "sultan", "sultans", "sumerians", "tapestries", "tapestry", "toga",
    "togas", "trebuchet", "trebuchets", "tribune", "tribunes", "trireme", "triremes", "trojans", "troops",
    "tsar", "tsars", "tunic", "tunics", "viking", "vikings", "vizier", "viziers", "warrior", "warriors",
    "warship", "warships", "watchman", "watchmen",
};
constinit const WordTable PAST_RESCUE{PAST_RESCUE_ENTRIES};
// Twenty kinds of building, each in singular and plural; a new kind needs both forms to keep the
// pairing. The singulars are all reject words too, while some plurals, such as "castles" and
// "churches", are not.
constexpr std::string_view LANDMARK_WORDS_ENTRIES[] = {
    "abbey", "abbeys", "basilica", "basilicas", "castle", "castles", "cathedral", "cathedrals", "chapel",
    "chapels", "church", "churches", "citadel", "citadels", "fortress", "fortresses", "mausoleum",
    "mausoleums", "minaret", "minarets", "monasteries", "monastery", "mosque", "mosques", "pagoda",
    "pagodas", "palace", "palaces", "pyramid", "pyramids", "shrine", "shrines", "synagogue", "synagogues",
    "temple", "temples", "tomb", "tombs", "tower", "towers",
};
constinit const WordTable LANDMARK_WORDS{LANDMARK_WORDS_ENTRIES};

// Signs, places and names.
constexpr std::string_view SETTING_WORDS_ENTRIES[] = {
    "abyss", "acacia", "alaska", "alps", "amazon", "andes", "antarctic", "antarctica", "arctic", "arroyo",
    "asteroid", "atacama", "atlantic", "atoll", "aurora", "badlands", "bamboo", "baobab", "bark", "bay",
    "bayou", "beach", "berg", "birch", "blizzard", "blossom", "bog", "borneo", "boulder", "branch",
    "breaker", "breakers", "breeze", "brook", "bush", "butte", "cactus", "canopy", "canyon", "caribbean",
    "cattail", "cave", "cavern", "cedar", "clearing", "cliff", "cloud", "coast", "coastline", "comet",
    "cone", "congo", "constellation", "coral", "cosmos", "cove", "crater", "creek", "current", "cypress",
    "dawn", "dell", "delta", "depths", "desert", "driftwood", "drizzle", "dune", "dusk", "dust", "eclipse",
    "erg", "estuary", "eucalyptus", "fen", "fern", "fir", "floe", "floodplain", "flower", "foam", "fog",
    "foothill", "forest", "frost", "fungus", "galaxy", "gale", "geyser", "glacier", "glade", "gobi", "gorge",
    "grass", "grassland", "gravel", "greenland", "hail", "hamada", "harbor", "harbour", "haze", "headland",
    "heath", "heather", "hill", "hillside", "himalaya", "himalayas", "hollow", "horizon", "hotspring", "ice",
    "iceberg", "icecap", "icefield", "iceland", "icicle", "inlet", "island", "islet", "ivy", "jungle",
    "kalahari", "kelp", "kelpforest", "lagoon", "lake", "lapland", "lava", "leaf", "liana", "lichen",
    "lightning", "lily", "lotus", "lunar", "mangrove", "maple", "marsh", "meadow", "mediterranean", "mesa",
    "meteor", "midnight", "mist", "mojave", "moon", "moonlight", "moonrise", "moonscape", "moor", "moorland",
    "moss", "mountain", "mudflat", "mushroom", "namib", "nebula", "negev", "nightfall", "oak", "oasis",
    "ocean", "okavango", "orbit", "orchid", "outback", "outcrop", "overcast", "pacific", "palm", "papyrus",
    "patagonia", "peak", "pebble", "permafrost", "petal", "pine", "plain", "planet", "plateau", "polar",
    "pond", "prairie", "rain", "rainbow", "rainfall", "rainforest", "rapids", "redwood", "reed", "reedbed",
    "reef", "ridge", "river", "riverbank", "rock", "rockies", "rockpool", "root", "rush", "sahara", "sahel",
    "saltflat", "sand", "sandbar", "sandstone", "sandstorm", "savanna", "savannah", "scree", "scrub",
    "scrubland", "sea", "seabed", "seafloor", "seagrass", "seamount", "seaweed", "seed", "sequoia",
    "serengeti", "shell", "shoal", "shore", "shoreline", "shrub", "siberia", "sinai", "sky", "skyscape",
    "slope", "snow", "snowdrift", "snowfall", "snowfield", "snowstorm", "solar", "sonoran", "space", "spray",
    "spring", "spruce", "star", "stardust", "starfield", "starlight", "steppe", "storm", "stream", "summit",
    "sunlight", "sunrise", "sunset", "supernova", "surf", "surface", "svalbard", "swamp", "swell", "talus",
    "thicket", "thunder", "tide", "tidepool", "tree", "trench", "trunk", "tundra", "twilight", "undergrowth",
    "underwater", "universe", "valley", "veld", "veldt", "vine", "void", "volcano", "wadi", "waterfall",
    "wave", "wetland", "whitecap", "willow", "wind", "wood", "woodland",
};
// Mostly singular nouns: "wave" and "cloud" are entries, "waves" and "clouds" are not, so a plural
// must be reduced first or looked for in another table. Names used in the plural stand as they
// are, such as "badlands" and "rapids". A few entries are reject words too: "harbor", "nebula" and
// "planet".
constinit const WordTable SETTING_WORDS{SETTING_WORDS_ENTRIES};
// Holds bodies of water, their edges, and the adjectives "coastal" and "tidal". Plurals are
// uneven: "lakes" and "waves" are entries, "bays" and "ponds" are not. The index knows this table
// as "_WATER_WORDS"; asking table_by_name for "WATER_WORDS" gives the empty table.
constexpr std::string_view WATER_WORDS_ENTRIES[] = {
    "bay", "beach", "beaches", "coast", "coastal", "coastline", "creek", "island", "islands", "lagoon",
    "lake", "lakes", "ocean", "oceans", "pond", "river", "rivers", "sea", "seas", "seashore", "seaside",
    "shore", "shoreline", "stream", "surf", "tidal", "tide", "water", "waterfall", "wave", "waves",
};
constinit const WordTable WATER_WORDS{WATER_WORDS_ENTRIES};
// Parts of plants and words for greenery in general. "tree" and "grass" are not among them; those
// two stand in SETTING_WORDS and NAME_NOT_PLACE. The index name carries a leading underscore.
constexpr std::string_view PLANT_WORDS_ENTRIES[] = {
    "blossom", "blossoms", "flower", "flowers", "foliage", "frond", "fronds", "greenery", "leaf", "leaves",
    "petal", "petals", "plant", "plants", "stem", "stems", "vegetation",
};
constinit const WordTable PLANT_WORDS{PLANT_WORDS_ENTRIES};
// Furniture is meant widely: people and their trades, clothes, food, rooms and streets, and even
// "watching" and "training". The whole table is also part of the tile family, so a word added here
// becomes one a tile sentence may refuse by.
constexpr std::string_view HUMAN_FURNITURE_ENTRIES[] = {
    "adult", "adults", "bar", "barista", "bars", "basket", "baskets", "bench", "benches", "blanket",
    "blankets", "boots", "bottle", "bottles", "bowl", "bowls", "boy", "boys", "building", "buildings",
    "cake", "cakes", "campfire", "campfires", "candle", "candles", "carpet", "carpets", "chair", "chairs",
    "child", "children", "cities", "city", "cocktail", "coffee", "container", "cookie", "cookies",
    "corridor", "corridors", "couple", "couples", "crowd", "crowds", "cube", "cubes", "cup", "cups",
    "decorated", "decoration", "decorations", "dessert", "door", "doors", "drink", "drinks", "farmer",
    "farmers", "faucet", "fence", "fenced", "fences", "fisherman", "fishermen", "flag", "flags", "food",
    "footpath", "gate", "gates", "gingerbread", "girl", "girls", "glass", "glasses", "gloves", "guy", "guys",
    "hall", "halls", "hand", "hands", "herder", "herders", "home", "homes", "house", "houses", "human",
    "humans", "individual", "individuals", "indoor", "indoors", "jacket", "jewellery", "jewelry", "kid",
    "kids", "ladies", "lady", "lamp", "lamps", "lantern", "lanterns", "man", "men", "necklace", "necklaces",
    "ornament", "ornaments", "paved", "pavement", "pedestrian", "pedestrians", "people", "person", "persons",
    "pillow", "pillows", "plate", "plates", "rider", "riders", "road", "roads", "roof", "roofs", "rooftop",
    "rooftops", "room", "rooms", "rug", "rugs", "sailor", "sailors", "shepherd", "shepherds", "shoe",
    "shoes", "sign", "signs", "sink", "sled", "sledge", "sledges", "sleds", "sleigh", "sleighs", "staircase",
    "staircases", "stairs", "street", "streets", "tile", "tiles", "town", "towns", "training", "traveler",
    "travelers", "traveller", "travellers", "village", "villages", "visitor", "visitors", "walker",
    "walkers", "wall", "walls", "watching", "window", "windows", "woman", "women", "worker", "workers",
};
constinit const WordTable HUMAN_FURNITURE{HUMAN_FURNITURE_ENTRIES};
// GENERIC_SETTING is contained in this table. The further words are ground and weather, such as
// "rock", "sand", "mud", "snow" and "thunder". A word added to the smaller table belongs here too
// if the nesting is to hold. Its index name is "_NO_SIGN".
constexpr std::string_view NO_SIGN_ENTRIES[] = {
    "aerial", "breeze", "cloud", "clouds", "cloudscape", "cloudy", "dawn", "drizzle", "dusk", "dust", "fog",
    "gale", "gravel", "haze", "horizon", "ice", "landscape", "lapse", "light", "lightning", "lights",
    "midnight", "mist", "moon", "moonlight", "moonrise", "mud", "nature", "night", "nightfall", "ocean",
    "overcast", "rain", "rainfall", "rock", "rocks", "sand", "scenery", "sea", "skies", "sky", "snow",
    "soil", "star", "starlight", "stars", "stone", "stones", "storm", "sun", "sunlight", "sunrise", "sunset",
    "surface", "thunder", "time", "timelapse", "twilight", "view", "water", "wave", "waves", "weather",
    "wind", "winds",
};
constinit const WordTable NO_SIGN{NO_SIGN_ENTRIES};
// "time" and "lapse" are listed apart as well as "timelapse", so "time lapse" is covered when a
// text is read word by word. "rock", "snow" and "rain" are absent and stand in NO_SIGN only, of
// these two tables.
constexpr std::string_view GENERIC_SETTING_ENTRIES[] = {
    "aerial", "cloud", "clouds", "cloudscape", "cloudy", "dawn", "dusk", "fog", "horizon", "landscape",
    "lapse", "light", "lights", "mist", "moon", "moonlight", "nature", "night", "ocean", "scenery", "sea",
    "skies", "sky", "star", "stars", "sun", "sunlight", "sunrise", "sunset", "time", "timelapse", "twilight",
    "view", "water", "wave", "waves", "weather", "wind",
};
constinit const WordTable GENERIC_SETTING{GENERIC_SETTING_ENTRIES};
// Plants, parts of plants and fungi. The singulars here are all in SETTING_WORDS as well, so a
// word such as "pine" or "palm" answers to both tables. Some trees of that table are not repeated
// here: "acacia", "baobab", "cypress" and "redwood".
constexpr std::string_view NAME_NOT_PLACE_ENTRIES[] = {
    "bamboo", "bark", "birch", "blossom", "branch", "bush", "cactus", "canopy", "cedar", "cone", "fern",
    "ferns", "fir", "flower", "flowers", "fungus", "grass", "ivy", "leaf", "leaves", "lichen", "maple",
    "moss", "mushroom", "oak", "orchid", "palm", "palms", "petal", "pine", "pines", "root", "seed", "shrub",
    "spruce", "thicket", "tree", "trees", "trunk", "undergrowth", "vine", "willow",
};
constinit const WordTable NAME_NOT_PLACE{NAME_NOT_PLACE_ENTRIES};
// Apart from "christmas" and "fairy", which are reject words, these entries come from NATURE_MADE.
// Not every word of that table is here: "crate" and "hay" are missing, for example.
constexpr std::string_view NAMED_BEFORE_WORDS_ENTRIES[] = {
    "box", "boxes", "christmas", "fairy", "post", "posts", "straw", "table", "tables", "wire", "wires",
};
constinit const WordTable NAMED_BEFORE_WORDS{NAMED_BEFORE_WORDS_ENTRIES};
// Wood as it grows or falls. "wood" and "wooden" are not entries: the first is in SETTING_WORDS,
// the second in NATURE_MADE, MADE_CREATURE_WORDS and MODIFIERS.
constexpr std::string_view NATURAL_WOOD_ENTRIES[] = {
    "bark", "branch", "branches", "driftwood", "limb", "limbs", "log", "logs", "stump", "stumps", "trunk",
    "trunks", "twig", "twigs",
};
constinit const WordTable NATURAL_WOOD{NATURAL_WOOD_ENTRIES};
// Single words only, so "comb", "cucumber" and "spider" also fit things that have nothing to do
// with the sea. This table alone cannot tell which is meant.
constexpr std::string_view DEEP_SEA_LIFE_ENTRIES[] = {
    "anglerfish", "anglerfishes", "comb", "ctenophore", "ctenophores", "cucumber", "cucumbers", "gulper",
    "jellyfish", "jellyfishes", "plankton", "siphonophore", "siphonophores", "spider", "spiders", "squid",
    "squids", "viperfish",
};
constinit const WordTable DEEP_SEA_LIFE{DEEP_SEA_LIFE_ENTRIES};

// Made things, captivity and photo junk.
constexpr std::string_view MADE_SUBJECTS_ENTRIES[] = {
    "airlock", "airlocks", "boat", "boats", "buoy", "buoys", "canoe", "canoes", "capsule", "capsules",
    "carriage", "carriages", "dhow", "dhows", "dome", "domes", "gondola", "gondolas", "kayak", "kayaks",
    "lander", "landers", "lighthouse", "lighthouses", "locomotive", "locomotives", "longship", "longships",
    "module", "modules", "mokoro", "observatories", "observatory", "probe", "probes", "raft", "rafts",
    "rover", "rovers", "satellite", "satellites", "ship", "ships", "shipwreck", "shipwrecks", "spacecraft",
    "spaceship", "spaceships", "station", "stations", "submarine", "submarines", "telescope", "telescopes",
    "train", "trains", "wreck", "wrecks",
};
// Vessels, craft and buildings that can be a subject in themselves. Some are reject words too,
// such as "lighthouse", "telescope" and "train", while plain "boat" and "ship" are not. Except for
// "mokoro" and "spacecraft", each kind stands in singular and plural.
constinit const WordTable MADE_SUBJECTS{MADE_SUBJECTS_ENTRIES};
// Parts, materials and general names for machines. It shares no entry with MADE_SUBJECTS: "hull"
// and "engine" are here, "ship" and "train" are there.
constexpr std::string_view MADE_KIN_ENTRIES[] = {
    "antenna", "antennas", "apparatus", "device", "devices", "engine", "engines", "equipment", "hull",
    "hulls", "instrument", "instruments", "machine", "machinery", "machines", "mechanical", "metal",
    "metallic", "panel", "panels", "robot", "robotic", "robots", "structure", "structures", "vehicle",
    "vehicles", "wheel", "wheels",
};
constinit const WordTable MADE_KIN{MADE_KIN_ENTRIES};
// Goes into the tile family whole. Fences are not here; "fence" reaches that family through
// TILE_WORDS and HUMAN_FURNITURE. "staircase" is in HUMAN_FURNITURE as well, so removing it here
// alone would leave it in the family.
constexpr std::string_view NATURE_MADE_ENTRIES[] = {
    "boardwalk", "boardwalks", "box", "boxes", "cardboard", "crate", "crates", "deck", "decking",
    "furniture", "hay", "hayloft", "haylofts", "haystack", "haystacks", "netting", "pallet", "pallets",
    "plank", "planks", "post", "posts", "railing", "railings", "staircase", "staircases", "straw", "table",
    "tables", "tarp", "tarpaulin", "tarpaulins", "tarps", "wire", "wires", "wooden",
};
constinit const WordTable NATURE_MADE{NATURE_MADE_ENTRIES};
// Wider than its name: besides machines it holds clothes ("jeans", "sneakers"), fuels, "downtown",
// "modern" and "contemporary". It takes in every word of HUMAN_LIST_TELLS. "car" and "train" are
// absent and reach the tile family through LISTED_MACHINES.
constexpr std::string_view NATURE_MACHINES_ENTRIES[] = {
    "advert", "advertising", "adverts", "aircraft", "apartment", "apartments", "billboard", "billboards",
    "cityscape", "computer", "computers", "contemporary", "desk", "desks", "diesel", "downtown", "elevator",
    "elevators", "escalator", "escalators", "expressway", "freeway", "garage", "garages", "gasoline",
    "graffiti", "headlight", "headlights", "headphones", "hoodie", "internet", "jeans", "keyboard",
    "keyboards", "laptop", "laptops", "locomotive", "locomotives", "mall", "malls", "metro", "modern",
    "monorail", "motorway", "mousepad", "parking", "petrol", "phone", "phones", "scooter", "scooters",
    "selfies", "skyline", "skyscraper", "skyscrapers", "smartphone", "smartphones", "sneakers",
    "streetlight", "streetlights", "subway", "sunglasses", "supermarket", "supermarkets", "taxi", "taxis",
    "television", "tram", "trams", "tv", "vending", "wifi", "wireless",
};
constinit const WordTable NATURE_MACHINES{NATURE_MACHINES_ENTRIES};
// Shares no entry with CAPTIVE_GUESS_WORDS: "zookeeper" and "captivity" are here, "zoo" and "cage"
// are there. A word moved between the two still stays in the tile family, since both feed it.
constexpr std::string_view CAPTIVE_WORDS_ENTRIES[] = {
    "aviaries", "aviary", "captive", "captivity", "feeder", "feeders", "kennel", "kennels", "leash",
    "leashes", "liger", "ligers", "petting", "tigon", "tigons", "trough", "troughs", "zookeeper",
    "zookeepers",
};
constinit const WordTable CAPTIVE_WORDS{CAPTIVE_WORDS_ENTRIES};
// Phrases with spaces, which a lookup of one word at a time cannot find. "white tiger" also lies
// inside "snow white tiger", and "white lion" inside "white lioness". The colour is part of each
// phrase: once "white" has been dropped as a modifier, only "tiger" is left.
constexpr std::string_view CAPTIVE_PHRASES_ENTRIES[] = {
    "golden tiger", "snow white tiger", "white lion", "white lioness", "white tiger",
};
constinit const WordTable CAPTIVE_PHRASES{CAPTIVE_PHRASES_ENTRIES};
// Mostly singular; "dolls" is the one plural that stands beside its singular. Both "clip-art" and
// "clipart" are listed, and the spelling with a space is in PICTURED_NEVER_PHRASES.
constexpr std::string_view PHOTO_JUNK_ENTRIES[] = {
    "balloon", "clip-art", "clipart", "costume", "doll", "dolls", "fabric", "figurine", "icon", "inflatable",
    "lego", "mascot", "mockup", "plush", "puppet", "seamless", "sticker", "template", "textile", "toy",
    "vector", "wallpaper",
};
constinit const WordTable PHOTO_JUNK{PHOTO_JUNK_ENTRIES};
// Nine things, each in singular and plural, whose singulars are all in PHOTO_JUNK. The words of
// that table left out here include "toy", "wallpaper", "vector" and "seamless". "costumes" and
// "balloons" are examples of plurals that PHOTO_JUNK lacks.
constexpr std::string_view PHOTO_JUNK_THINGS_ENTRIES[] = {
    "balloon", "balloons", "costume", "costumes", "doll", "dolls", "fabric", "fabrics", "figurine",
    "figurines", "icon", "icons", "inflatable", "inflatables", "puppet", "puppets", "textile", "textiles",
};
constinit const WordTable PHOTO_JUNK_THINGS{PHOTO_JUNK_THINGS_ENTRIES};
// Two-word phrases. "print" and "pattern" are too common to stand alone, so each is tied to a
// neighbour: "zebra print" is an entry and "zebra" is not. Order counts: "pattern design" and
// "print design" are listed, "design pattern" is not.
constexpr std::string_view PHOTO_JUNK_PHRASES_ENTRIES[] = {
    "animal print", "art print", "canvas print", "digital print", "fabric pattern", "fabric print",
    "giclee print", "gift wrap", "gift wrapping", "leopard print", "pattern background", "pattern design",
    "pattern swatch", "poster print", "print design", "repeat pattern", "repeated pattern",
    "repeating pattern", "screen print", "seamless pattern", "textile pattern", "textile print",
    "tileable pattern", "vector pattern", "wall print", "wallpaper pattern", "wrapping paper",
    "wrapping pattern", "zebra print",
};
constinit const WordTable PHOTO_JUNK_PHRASES{PHOTO_JUNK_PHRASES_ENTRIES};
// "cards" is listed in the plural alone, so a single "card" is no game word. Both "chessboard" and
// "chessboards" are entries beside "chess".
constexpr std::string_view GAME_WORDS_ENTRIES[] = {
    "baseball", "cards", "checkers", "chess", "chessboard", "chessboards", "dice", "jigsaw", "poker",
    "softball",
};
constinit const WordTable GAME_WORDS{GAME_WORDS_ENTRIES};
// "statue" itself is not here; it stands in the reject list, PAST_RESCUE, PICTURED_WORDS and
// PAST_PICTURES. This table is part of the tile family.
constexpr std::string_view STATUE_WORDS_ENTRIES[] = {
    "bust", "busts", "carving", "carvings", "sculpture", "sculptures",
};
constinit const WordTable STATUE_WORDS{STATUE_WORDS_ENTRIES};
// The inside of something people travel in: its seats and passages, and the bare words "inside",
// "interior" and "onboard". "corridor" and "interior" are also in ROOM_PARTS, so neither settles
// by itself whether the picture is of a vehicle or a house.
constexpr std::string_view RIDDEN_INSIDE_ENTRIES[] = {
    "aisle", "aisles", "berth", "berths", "cabin", "cabins", "compartment", "compartments", "corridor",
    "corridors", "inside", "interior", "interiors", "onboard", "seat", "seated", "seats", "sleeper",
    "sleepers",
};
constinit const WordTable RIDDEN_INSIDE{RIDDEN_INSIDE_ENTRIES};

// Creatures, their copies and their bones.
constexpr std::string_view DOMESTIC_WORDS_ENTRIES[] = {
    "cat", "cats", "cattle", "chicken", "chickens", "cow", "cows", "dog", "dogs", "donkey", "donkeys",
    "duck", "ducks", "geese", "goat", "goats", "goose", "hen", "hens", "horse", "horses", "lamb", "lambs",
    "pig", "pigs", "ponies", "pony", "rooster", "roosters", "sheep",
};
// Animals kept by people, with irregular plurals written out ("geese", "ponies"). Only some are
// reject words as well: cats, dogs and horses are, in both numbers, while "cow" and "sheep" are
// not.
constinit const WordTable DOMESTIC_WORDS{DOMESTIC_WORDS_ENTRIES};
// Names for animals in general, for their young and for their groups, and no species. Some have a
// second meaning: "school" is also in BUILT_KIND_WORDS, and "calf" is in CREATURE_HOMONYMS.
constexpr std::string_view CREATURE_KINDS_ENTRIES[] = {
    "amphibian", "amphibians", "animal", "animals", "bird", "birds", "calf", "calves", "chick", "chicks",
    "creature", "creatures", "cub", "cubs", "fish", "fishes", "flock", "flocks", "foal", "foals",
    "hatchling", "hatchlings", "herd", "herds", "insect", "insects", "juvenile", "juveniles", "mammal",
    "mammals", "pod", "pods", "predator", "predators", "prey", "pup", "pups", "reptile", "reptiles",
    "school", "schools", "wildlife",
};
constinit const WordTable CREATURE_KINDS{CREATURE_KINDS_ENTRIES};
// Animal names that are everyday words for something else, in the singular alone: "cranes" is not
// an entry. Two of them sit among made things in other tables: "crane" in LISTED_MACHINES and
// "rail" in TILE_WORDS.
constexpr std::string_view CREATURE_HOMONYMS_ENTRIES[] = {
    "bass", "calf", "crane", "cricket", "jay", "kite", "mole", "pike", "rail",
};
constinit const WordTable CREATURE_HOMONYMS{CREATURE_HOMONYMS_ENTRIES};
// Materials and ways of making that turn an animal's name into an object, as in "paper crane".
// "foam" is also in SETTING_WORDS and "wooden" in MODIFIERS, so the word has to be read together
// with the animal beside it.
constexpr std::string_view MADE_CREATURE_WORDS_ENTRIES[] = {
    "artificial", "balloon", "cardboard", "ceramic", "clay", "crochet", "crocheted", "fake", "felt", "foam",
    "inflatable", "knitted", "origami", "paper", "papier", "plastic", "porcelain", "rubber", "stuffed",
    "toy", "wooden",
};
constinit const WordTable MADE_CREATURE_WORDS{MADE_CREATURE_WORDS_ENTRIES};
// The shapes such an object takes, as in "owl figurine", each in singular and plural. "decorated"
// is not here, though HUMAN_FURNITURE has it next to "decoration".
constexpr std::string_view MADE_CREATURE_SHAPES_ENTRIES[] = {
    "cutout", "cutouts", "decoration", "decorations", "figure", "figures", "figurine", "figurines",
    "ornament", "ornaments", "shape", "shapes",
};
constinit const WordTable MADE_CREATURE_SHAPES{MADE_CREATURE_SHAPES_ENTRIES};
// A table of one word. "halloween" also stands in HOLIDAY_WORDS and LAST_RUNG_NEVER, and an edit
// here does not touch those.
constexpr std::string_view CREATURE_DECORATION_WORDS_ENTRIES[] = {
    "halloween",
};
constinit const WordTable CREATURE_DECORATION_WORDS{CREATURE_DECORATION_WORDS_ENTRIES};
// Exactly BONES_ALWAYS and BONES_BESIDE put together: seven words and four make these eleven, with
// none shared. A new word needs a place here and in one of the two, or the split no longer holds.
constexpr std::string_view BONES_WORDS_ENTRIES[] = {
    "bone", "bones", "fossil", "fossilised", "fossilized", "fossils", "skeleton", "skeletons", "skull",
    "skulls", "taxidermy",
};
constinit const WordTable BONES_WORDS{BONES_WORDS_ENTRIES};
// The part of BONES_WORDS that is also in the tile family. "bone" and "skull" are not in it, so a
// tile sentence that names only a skull does not meet the family through this table.
constexpr std::string_view BONES_ALWAYS_ENTRIES[] = {
    "fossil", "fossilised", "fossilized", "fossils", "skeleton", "skeletons", "taxidermy",
};
constinit const WordTable BONES_ALWAYS{BONES_ALWAYS_ENTRIES};
// The rest of BONES_WORDS, in singular and plural.
constexpr std::string_view BONES_BESIDE_ENTRIES[] = {
    "bone", "bones", "skull", "skulls",
};
constinit const WordTable BONES_BESIDE{BONES_BESIDE_ENTRIES};
// Words of showing and copying. It shares "exhibit", "exhibition", "exhibits", "museum" and
// "museums" with MUSEUM_WORDS; "exhibitions" is in that table and not in this one.
constexpr std::string_view BONES_DISPLAY_ENTRIES[] = {
    "cast", "casts", "collection", "display", "displayed", "exhibit", "exhibition", "exhibits", "mounted",
    "museum", "museums", "replica", "replicas", "specimen", "specimens",
};
constinit const WordTable BONES_DISPLAY{BONES_DISPLAY_ENTRIES};
// "prehistoric" is also in KIND_QUALIFIERS and PICTURED_TAILS. It is an adjective that may stand
// before any kind, so it counts here even where no animal of its own is named.
constexpr std::string_view EXTINCT_KIND_WORDS_ENTRIES[] = {
    "dinosaur", "dinosaurs", "prehistoric",
};
constinit const WordTable EXTINCT_KIND_WORDS{EXTINCT_KIND_WORDS_ENTRIES};
// Words that narrow a kind without naming it: take "woolly" from "woolly mammoth" and "mammoth" is
// left. Doubtful spellings are listed both ways ("saber" and "sabre", "woolly" and "wooly").
// "cave" and "steppe" are setting words as well, so which meaning holds depends on the word that
// follows.
constexpr std::string_view KIND_QUALIFIERS_ENTRIES[] = {
    "ancestral", "cave", "dire", "giant", "prehistoric", "saber", "sabre", "steppe", "woolly", "wooly",
};
constinit const WordTable KIND_QUALIFIERS{KIND_QUALIFIERS_ENTRIES};
// Ground, stone and plants, none of which names an enclosure. The words are found in the wild just
// as well, so on their own they say nothing of captivity.
constexpr std::string_view ENCLOSURE_GREEN_ENTRIES[] = {
    "boulder", "boulders", "bush", "bushes", "dirt", "foliage", "grass", "grasses", "grassy", "greenery",
    "ground", "leaf", "leaves", "log", "logs", "mud", "plant", "plants", "rock", "rocks", "shrub", "shrubs",
    "soil", "stone", "stones", "tree", "trees", "vegetation",
};
constinit const WordTable ENCLOSURE_GREEN{ENCLOSURE_GREEN_ENTRIES};
// Catch-all nouns that name nothing in particular. "thing" and "things" are also in ING_THINGS.
// The index name is "_MADE_SMALL".
constexpr std::string_view MADE_SMALL_ENTRIES[] = {
    "item", "items", "object", "objects", "thing", "things",
};
constinit const WordTable MADE_SMALL{MADE_SMALL_ENTRIES};

// Pictured cards: a subject no camera has seen.
constexpr std::string_view PICTURED_WORDS_ENTRIES[] = {
    "3d", "animated", "animation", "cg", "cgi", "drawing", "exhibit", "exhibition", "generated",
    "illustration", "monument", "museum", "painting", "render", "rendered", "rendering", "statue",
};
// Except for "generated", these words are all on the reject list too. For a subject that no camera
// has seen they describe the picture that is wanted, so the same word can speak for one card and
// against another.
constinit const WordTable PICTURED_WORDS{PICTURED_WORDS_ENTRIES};
// The moving part of PICTURED_WORDS: these five and no drawing, painting or statue. All five are
// also in PAST_PICTURES and PAST_RESCUE.
constexpr std::string_view PICTURED_MOTION_ENTRIES[] = {
    "3d", "animated", "animation", "cg", "cgi",
};
constinit const WordTable PICTURED_MOTION{PICTURED_MOTION_ENTRIES};
// Contained in PAST_RESCUE, which adds the people, arms and ships. Compared with PICTURED_WORDS it
// gains old arts such as "fresco" and "tapestry" and lacks "museum", "exhibit", "exhibition",
// "monument" and "generated".
constexpr std::string_view PAST_PICTURES_ENTRIES[] = {
    "3d", "animated", "animation", "carving", "carvings", "cg", "cgi", "drawing", "engraving", "engravings",
    "fresco", "frescoes", "illustration", "mosaic", "mosaics", "painting", "paintings", "relief", "reliefs",
    "render", "rendered", "rendering", "sculpture", "sculptures", "statue", "statues", "tapestries",
    "tapestry",
};
constinit const WordTable PAST_PICTURES{PAST_PICTURES_ENTRIES};
// The words that tie a picture to what it shows, as in "a painting of a knight" or "a mosaic
// showing a ship". "of" is by far the commonest of them and is also in STOPWORDS, so a text whose
// stopwords are gone has lost that tie.
constexpr std::string_view PICTURE_OF_ENTRIES[] = {
    "depict", "depicted", "depicting", "depicts", "features", "featuring", "illustrates", "illustrating",
    "of", "portraying", "portrays", "representing", "represents", "show", "showing", "shows",
};
constinit const WordTable PICTURE_OF{PICTURE_OF_ENTRIES};
// Kept apart from PICTURED_WORDS, with which it shares nothing. "digital", "graphic", "graphics"
// and "model" are reject words; "models" is not.
constexpr std::string_view PICTURED_JUDGE_WORDS_ENTRIES[] = {
    "digital", "graphic", "graphics", "model", "models",
};
constinit const WordTable PICTURED_JUDGE_WORDS{PICTURED_JUDGE_WORDS_ENTRIES};
// People, ships, arms and objects that place a scene in the past. It holds no way of picturing:
// "painting" and "statue" are in PAST_PICTURES instead. Beyond the people it adds finds such as
// "amphora", "mummy", "sarcophagus" and "scroll". PAST_VESSELS, PAST_NAMESAKES and PAST_SHARED are
// all contained in it, so a word taken out here should be looked for there.
constexpr std::string_view PICTURED_SIGNS_ENTRIES[] = {
    "abbess", "abbesses", "abbot", "abbots", "admiral", "admirals", "amphora", "amphorae", "archer",
    "archers", "armies", "armor", "armour", "army", "assyrians", "athenians", "aztec", "aztecs",
    "babylonian", "babylonians", "ballista", "baron", "barons", "battle", "battlefield", "battles", "bow",
    "bows", "byzantine", "byzantines", "caliph", "caliphs", "caravel", "caravels", "carrack", "carracks",
    "carthaginians", "catacomb", "catacombs", "catapult", "catapults", "cavalry", "celtic", "celts",
    "centurion", "centurions", "chainmail", "chariot", "chariots", "chieftain", "chieftains", "consul",
    "consuls", "courtier", "courtiers", "cro-magnon", "cro-magnons", "crossbow", "crossbows", "crusader",
    "crusaders", "daimyo", "denisovan", "denisovans", "druid", "druids", "duke", "dukes", "earl", "earls",
    "egyptians", "emperor", "emperors", "empress", "empresses", "flagship", "flagships", "frigate",
    "frigates", "galleon", "galleons", "galley", "galleys", "gladiator", "gladiators", "greeks",
    "hieroglyph", "hieroglyphics", "hieroglyphs", "hominin", "hominins", "hoplite", "hoplites", "inca",
    "incas", "infantry", "jester", "jesters", "khan", "knight", "knights", "lance", "lances", "legion",
    "legionaries", "legionary", "legions", "longbow", "longbows", "longship", "longships", "manuscript",
    "manuscripts", "mask", "masks", "mausoleum", "mayan", "mayans", "mongols", "mummies", "mummy", "musket",
    "muskets", "neanderthal", "neanderthals", "necropolis", "norse", "norsemen", "obelisk", "obelisks",
    "ottoman", "ottomans", "papyrus", "parchment", "patrician", "patricians", "peasant", "peasants",
    "persians", "phalanx", "pharaoh", "pharaohs", "phoenicians", "priestess", "priestesses", "prince",
    "princes", "princess", "princesses", "quiver", "quivers", "romans", "samurai", "sarcophagi",
    "sarcophagus", "saxon", "saxons", "scribe", "scribes", "scroll", "scrolls", "senator", "senators",
    "serf", "serfs", "shogun", "shoguns", "siege", "sieges", "soldier", "soldiers", "spartan", "spartans",
    "spear", "spears", "sphinx", "squire", "squires", "sultan", "sultans", "sumerians", "tomb", "tombs",
    "trebuchet", "trebuchets", "tribune", "tribunes", "trireme", "triremes", "trojans", "troops", "tsar",
    "tsars", "viking", "vikings", "vizier", "viziers", "warrior", "warriors", "warship", "warships",
    "watchman", "watchmen", "ziggurat", "ziggurats",
};
constinit const WordTable PICTURED_SIGNS{PICTURED_SIGNS_ENTRIES};
// Adjectives of age, people and period. Peoples stand here in the adjective form and in
// PICTURED_SIGNS as the plural noun: "roman" here and "romans" there, "greek" and "greeks",
// "persian" and "persians". Both "palaeolithic" and "paleolithic" are entries.
constexpr std::string_view PICTURED_TAILS_ENTRIES[] = {
    "ancient", "aztec", "babylonian", "byzantine", "cambrian", "carboniferous", "celtic", "cretaceous",
    "devonian", "egyptian", "eocene", "greek", "inca", "jurassic", "mayan", "medieval", "mesozoic",
    "miocene", "neolithic", "norse", "ordovician", "ottoman", "palaeolithic", "paleolithic", "paleozoic",
    "permian", "persian", "pleistocene", "pliocene", "prehistoric", "renaissance", "roman", "samurai",
    "saxon", "silurian", "triassic", "victorian", "viking",
};
constinit const WordTable PICTURED_TAILS{PICTURED_TAILS_ENTRIES};
// Arms whose names have other uses today, such as an arrow on a sign or a cyclist's helmet. None
// is in PICTURED_SIGNS, so a sword or a shield is no sign of the past by that table, while
// "spear", "crossbow" and "catapult" are.
constexpr std::string_view ARMS_HOMONYMS_ENTRIES[] = {
    "arrow", "arrows", "axe", "axes", "cannon", "cannons", "dagger", "daggers", "helmet", "helmets",
    "shield", "shields", "sword", "swords",
};
constinit const WordTable ARMS_HOMONYMS{ARMS_HOMONYMS_ENTRIES};
// Eight kinds of ship in singular and plural, all of them also in PAST_RESCUE and PICTURED_SIGNS.
// "flagship" is in those two and not here. "longship" is in MADE_SUBJECTS too, and "galley" in
// BUILT_KIND_WORDS.
constexpr std::string_view PAST_VESSELS_ENTRIES[] = {
    "caravel", "caravels", "carrack", "carracks", "frigate", "frigates", "galleon", "galleons", "galley",
    "galleys", "longship", "longships", "trireme", "triremes", "warship", "warships",
};
constinit const WordTable PAST_VESSELS{PAST_VESSELS_ENTRIES};
// Toys, copies, printed goods and graphic design. Some of its words are excused by
// PICTURED_UNLESS_PICTURE, so a hit here is not the last word for "icon" and "miniature".
// "costume" is shared with PAST_REENACTED.
constexpr std::string_view PICTURED_NEVER_ENTRIES[] = {
    "animatronic", "balloon", "balloons", "cartoon", "cartoons", "clipart", "costume", "costumes", "cutout",
    "cutouts", "emoji", "emojis", "figurine", "figurines", "icon", "icons", "inflatable", "inflatables",
    "isolated", "lego", "logo", "logos", "loop", "loops", "mascot", "mascots", "miniature", "miniatures",
    "plastic", "poster", "posters", "puppet", "puppets", "replica", "replicas", "seamless", "sticker",
    "stickers", "toy", "toys", "vector", "vectors", "wallpaper",
};
constinit const WordTable PICTURED_NEVER{PICTURED_NEVER_ENTRIES};
// Contained in PICTURED_NEVER. Both nouns can also name an old painting, which is why they are
// told apart from the rest; an entry added here has no effect on that table unless it is in it
// too.
constexpr std::string_view PICTURED_UNLESS_PICTURE_ENTRIES[] = {
    "icon", "icons", "miniature", "miniatures",
};
constinit const WordTable PICTURED_UNLESS_PICTURE{PICTURED_UNLESS_PICTURE_ENTRIES};
// The spelling with a space. "clipart" is covered by PICTURED_NEVER and the hyphened form by
// PHOTO_JUNK, so the three spellings live in three tables.
constexpr std::string_view PICTURED_NEVER_PHRASES_ENTRIES[] = {
    "clip art",
};
constinit const WordTable PICTURED_NEVER_PHRASES{PICTURED_NEVER_PHRASES_ENTRIES};
// Backdrops of cut-out pictures. A black one is not listed here: it is in LAST_RUNG_NEVER, and
// STUDIO_DARK matches it as a pattern. The plural "backgrounds" is no entry of this table, though
// that pattern takes it.
constexpr std::string_view PICTURED_BACKDROPS_ENTRIES[] = {
    "transparent background", "white background",
};
constinit const WordTable PICTURED_BACKDROPS{PICTURED_BACKDROPS_ENTRIES};
// Children only. "boy" and "girl" are not included, though the reject list and HUMAN_FURNITURE
// hold them next to these four.
constexpr std::string_view PICTURED_PERSONS_NEVER_ENTRIES[] = {
    "child", "children", "kid", "kids",
};
constinit const WordTable PICTURED_PERSONS_NEVER{PICTURED_PERSONS_NEVER_ENTRIES};
// Words of contests and training that show a present-day scene. No sport is named; the words of
// archery have a table of their own.
constexpr std::string_view PICTURED_SPORT_ENTRIES[] = {
    "championship", "championships", "competition", "competitions", "fitness", "gym", "sportswear",
};
constinit const WordTable PICTURED_SPORT{PICTURED_SPORT_ENTRIES};
// One sport whose words are also the past's, so its entries are spread over several tables:
// "archer" in PAST_NAMESAKES, "arrow" in ARMS_HOMONYMS and "bow" in PAST_SHARED. "archery" is
// found in this table alone.
constexpr std::string_view ARCHERY_WORDS_ENTRIES[] = {
    "archer", "archers", "archery", "arrow", "arrows", "bow", "bows",
};
constinit const WordTable ARCHERY_WORDS{ARCHERY_WORDS_ENTRIES};
// Contained in both CAPTIVE_GUESS_WORDS and BUILT_KIND_WORDS, and so part of the tile family by
// way of them.
constexpr std::string_view MUSEUM_WORDS_ENTRIES[] = {
    "exhibit", "exhibition", "exhibitions", "exhibits", "museum", "museums",
};
constinit const WordTable MUSEUM_WORDS{MUSEUM_WORDS_ENTRIES};
// Mixes one phrase with single words. "black background" has a space in it, so a test of one word
// at a time finds the others and misses that one.
constexpr std::string_view LAST_RUNG_NEVER_ENTRIES[] = {
    "black background", "halloween", "motion", "silhouette", "silhouettes",
};
constinit const WordTable LAST_RUNG_NEVER{LAST_RUNG_NEVER_ENTRIES};
// Names that people of today also go by, teams for example. Peoples are in the plural ("vikings",
// "spartans"), so the adjective in "viking ship" does not hit this table. The entries are all in
// PICTURED_SIGNS as well.
constexpr std::string_view PAST_NAMESAKES_ENTRIES[] = {
    "archer", "archers", "cavalry", "centurion", "centurions", "crusader", "crusaders", "gladiator",
    "gladiators", "greeks", "hoplite", "hoplites", "infantry", "knight", "knights", "legion", "legionaries",
    "legionary", "legions", "persians", "romans", "samurai", "spartans", "trojans", "vikings", "warrior",
    "warriors",
};
constinit const WordTable PAST_NAMESAKES{PAST_NAMESAKES_ENTRIES};
// Words of the past that fit the present just as well: there are soldiers, armies and masks now.
// All are in PICTURED_SIGNS and none in PAST_NAMESAKES. "bow" and "mask" are missing from
// PAST_RESCUE, while "army", "battle" and "soldier" are there.
constexpr std::string_view PAST_SHARED_ENTRIES[] = {
    "armies", "army", "battle", "battlefield", "battles", "bow", "bows", "mask", "masks", "soldier",
    "soldiers", "troops",
};
constinit const WordTable PAST_SHARED{PAST_SHARED_ENTRIES};
// Signs of the past being played by people of today. "historical" is the one entry that is not on
// the reject list. The forms of "reenact" are also in PAST_RESCUE, and "costume" is in
// PICTURED_NEVER.
constexpr std::string_view PAST_REENACTED_ENTRIES[] = {
    "costume", "costumes", "historical", "reenacting", "reenactment", "reenactments", "reenactor",
    "reenactors",
};
constinit const WordTable PAST_REENACTED{PAST_REENACTED_ENTRIES};

// The hour and the human world's kinds.
constexpr std::string_view NIGHT_SUBJECT_WORDS_ENTRIES[] = {
    "aurora", "candlelight", "fireflies", "firefly", "glow", "headlight", "headlights", "lamp", "lamplight",
    "lamps", "lantern", "lanterns", "light", "lights", "moon", "moonlight", "moonrise", "neon", "stars",
    "streetlamp", "streetlamps", "streetlight", "streetlights", "torch", "torches",
};
// Things that shine at night and can be a subject. It shares "moon", "stars", "glow" and "neon"
// with NIGHT_SIGNS, but "lamp", "torch" and "light" are here only, of the two. read_compounds
// writes "streetlight" for "streetlamp", so the lamp spelling matters for text that has not been
// through it.
constinit const WordTable NIGHT_SUBJECT_WORDS{NIGHT_SUBJECT_WORDS_ENTRIES};
// Words that say it is dark, whatever the subject is. "lights" is an entry and "light" is not, as
// the singular fits daylight too; likewise "stars" is listed and "star" is not.
constexpr std::string_view NIGHT_SIGNS_ENTRIES[] = {
    "aurora", "candlelight", "dark", "darkness", "dusk", "evening", "glow", "glowing", "illuminated",
    "illumination", "lamplight", "lights", "lit", "midnight", "moon", "moonlight", "moonlit", "neon",
    "night", "nightfall", "nights", "nighttime", "starry", "stars", "twilight",
};
constinit const WordTable NIGHT_SIGNS{NIGHT_SIGNS_ENTRIES};
// The two ends of the day, along with "golden". "dusk" and "twilight" are not here but in
// NIGHT_SIGNS, so those two hours count on the night's side. The index name is "_DAY_EDGE".
constexpr std::string_view DAY_EDGE_ENTRIES[] = {
    "dawn", "golden", "sunrise", "sunrises", "sunset", "sunsets",
};
constinit const WordTable DAY_EDGE{DAY_EDGE_ENTRIES};
// Buildings first, but also vehicles, boats, roads, farmland and written relics such as "scroll"
// and "tablet". Several words have a plain second meaning: "school", "square", "platform", "port".
// Since the table feeds the tile family, such a word can count against a tile whichever meaning
// the sentence had.
constexpr std::string_view BUILT_KIND_WORDS_ENTRIES[] = {
    "abbey", "abbeys", "acropolis", "agora", "alley", "alleys", "alleyway", "alleyways", "amphitheater",
    "amphitheaters", "amphitheatre", "amphitheatres", "amphora", "amphorae", "apartment", "apartments",
    "aqueduct", "aqueducts", "arcade", "arcades", "arena", "arenas", "avenue", "avenues", "bakery", "barn",
    "barns", "barracks", "basilica", "basilicas", "bathhouse", "baths", "battlements", "bazaar", "bazaars",
    "boat", "boats", "boulevard", "boulevards", "bridge", "bridges", "bus", "buses", "cafe", "cafes", "camp",
    "camping", "camps", "canal", "canals", "car", "cars", "castle", "castles", "catacomb", "catacombs",
    "cathedral", "cathedrals", "cemeteries", "cemetery", "chapel", "chapels", "church", "churches",
    "citadel", "citadels", "cloister", "cloisters", "coliseum", "colonnade", "colonnades", "colosseum",
    "cottage", "cottages", "courtyard", "courtyards", "crypt", "crypts", "dock", "docks", "drawbridge",
    "drawbridges", "elevator", "elevators", "escalator", "escalators", "exhibit", "exhibition",
    "exhibitions", "exhibits", "expressway", "expressways", "farm", "farmhouse", "farmhouses", "farms",
    "farmyard", "farmyards", "felucca", "feluccas", "fort", "fortress", "fortresses", "forts", "forum",
    "forums", "freeway", "freeways", "galleries", "gallery", "galley", "galleys", "garden", "gardens",
    "gravestone", "gravestones", "graveyard", "graveyards", "headstone", "headstones", "hieroglyph",
    "hieroglyphics", "hieroglyphs", "highway", "highways", "hospital", "hospitals", "hotel", "hotels", "hut",
    "huts", "inn", "inns", "inscription", "inscriptions", "jeep", "jeeps", "jetties", "jetty", "kitchen",
    "lane", "lanes", "libraries", "library", "lighthouse", "lighthouses", "lorries", "lorry", "madrasa",
    "madrasas", "mall", "manuscript", "manuscripts", "marina", "marinas", "market", "markets", "mausoleum",
    "mausoleums", "metro", "mill", "mills", "minaret", "minarets", "moat", "moats", "monasteries",
    "monastery", "monument", "monuments", "mosque", "mosques", "motorbike", "motorbikes", "motorcycle",
    "motorcycles", "motorway", "motorways", "mummies", "mummy", "museum", "museums", "necropolis", "obelisk",
    "obelisks", "observatories", "observatory", "orchard", "orchards", "pagoda", "pagodas", "palace",
    "palaces", "parchment", "pavement", "pavements", "piazza", "pier", "piers", "plaque", "plaques",
    "platform", "platforms", "plaza", "port", "ports", "prison", "prisons", "pyramid", "pyramids", "quay",
    "quays", "ramparts", "relic", "relics", "restaurant", "restaurants", "road", "roads", "ruin", "ruins",
    "sail", "sailboat", "sailboats", "sails", "sarcophagi", "sarcophagus", "school", "schools", "scooter",
    "scooters", "scroll", "scrolls", "ship", "ships", "shop", "shops", "shrine", "shrines", "sidewalk",
    "sidewalks", "skyscraper", "skyscrapers", "souk", "souks", "sphinx", "square", "squares", "stables",
    "stadium", "stadiums", "stall", "stalls", "station", "stations", "street", "streets", "stronghold",
    "strongholds", "subway", "synagogue", "tablet", "tablets", "tavern", "taverns", "taxi", "taxis",
    "temple", "temples", "tent", "tents", "theater", "theatre", "tomb", "tombs", "tombstone", "tombstones",
    "tower", "towers", "traffic", "trattoria", "trattorias", "truck", "trucks", "underground",
    "universities", "university", "van", "vans", "vehicle", "vehicles", "villa", "villas", "vineyard",
    "vineyards", "wharf", "wharves", "workshop", "workshops", "ziggurat", "ziggurats",
};
constinit const WordTable BUILT_KIND_WORDS{BUILT_KIND_WORDS_ENTRIES};
// Overlaps BUILT_KIND_WORDS widely without containing it or lying inside it. Some town words are
// listed in the plural alone: "churches", "shops", "cafes" and "restaurants" are entries, while
// their singulars are only in the other table. One church therefore does not count here and
// several do. In the tile family both tables are joined, and that difference is lost.
constexpr std::string_view CITY_KIND_WORDS_ENTRIES[] = {
    "aircraft", "airplane", "airport", "alleyway", "alleyways", "antenna", "antennas", "apartment",
    "apartments", "arcade", "arcades", "asphalt", "atv", "bathroom", "bathrooms", "bathtub", "bathtubs",
    "bicycle", "bike", "billboard", "billboards", "bulldozer", "buoy", "bus", "buses", "cable", "cafes",
    "camera", "cameras", "camper", "canal", "canals", "canoe", "car", "cars", "cathedral", "cathedrals",
    "chairlift", "chapels", "churches", "cinema", "cinemas", "cityscape", "cityscapes", "computer",
    "computers", "concrete", "construction", "conveyor", "convoy", "crossroads", "cruise", "digger",
    "district", "districts", "downtown", "drill", "drilling", "elevator", "elevators", "embankment",
    "embankments", "escalator", "escalators", "excavator", "expressway", "expressways", "factory", "ferry",
    "freeway", "freeways", "freighter", "freighters", "garage", "garages", "gondola", "graffiti",
    "headlight", "headlights", "headphones", "helicopters", "highway", "hoodie", "icebreaker", "jacuzzi",
    "jacuzzis", "jeans", "jeep", "jeeps", "jet", "jets", "kayak", "lamppost", "lampposts", "laptop",
    "laptops", "locomotive", "locomotives", "machine", "machinery", "mall", "malls", "metro", "monorail",
    "motorbike", "motorboat", "motorboats", "motorcycle", "motorway", "motorways", "neon", "offices",
    "parking", "pedestrians", "phone", "phones", "piazza", "piazzas", "pipeline", "plane", "plaza", "plazas",
    "powerline", "powerlines", "promenade", "promenades", "pylon", "pylons", "quad", "quay", "quays",
    "radiator", "radiators", "railway", "restaurants", "rig", "rowboat", "runway", "sailboat", "scaffold",
    "scaffolding", "scooter", "scooters", "shops", "sidewalk", "skyline", "skylines", "skyscraper",
    "skyscrapers", "smartphone", "smartphones", "sneakers", "snowmobile", "snowmobiles", "souk", "souks",
    "speedboat", "speedboats", "streetlight", "streetlights", "subway", "sunglasses", "supermarket",
    "supermarkets", "suv", "synagogue", "synagogues", "tanker", "tankers", "taxi", "taxis", "television",
    "televisions", "tire", "tires", "townscape", "townscapes", "tractor", "traffic", "trailer", "train",
    "tram", "trams", "tramway", "truck", "trucks", "tugboat", "turbine", "turbines", "tv", "tyre", "tyres",
    "van", "vaporetto", "vehicle", "vehicles", "wharf", "wharves", "wheel", "wheels", "windmill",
    "windmills", "yacht", "zipline", "ziplines", "ziplining", "zipwire", "zipwires",
};
constinit const WordTable CITY_KIND_WORDS{CITY_KIND_WORDS_ENTRIES};
// Street machines and street fittings, in singular and plural except for "parking" and
// "scaffolding". It depends on joined spellings: "street light" and "lamp post" match once
// read_compounds has made them "streetlight" and "lamppost". "crane" is a bird too and stands in
// CREATURE_HOMONYMS for that meaning.
constexpr std::string_view LISTED_MACHINES_ENTRIES[] = {
    "bicycle", "bicycles", "bike", "bikes", "bus", "buses", "car", "cars", "crane", "cranes", "lamppost",
    "lampposts", "lorries", "lorry", "motorbike", "motorbikes", "motorcycle", "motorcycles", "parking",
    "scaffolding", "scooter", "scooters", "streetlight", "streetlights", "taxi", "taxis", "tractor",
    "tractors", "train", "trains", "tram", "trams", "truck", "trucks", "van", "vans",
};
constinit const WordTable LISTED_MACHINES{LISTED_MACHINES_ENTRIES};

// The judge's sentences, its tiles and the plainer searches it writes.
constexpr std::string_view CAPTIVE_GUESS_WORDS_ENTRIES[] = {
    "aquarium", "aquariums", "cage", "cages", "enclosure", "enclosures", "exhibit", "exhibition",
    "exhibitions", "exhibits", "museum", "museums", "tank", "tanks", "terrarium", "terrariums", "vivarium",
    "vivariums", "zoo", "zoos",
};
// Places where an animal may be kept, each in singular and plural. Some have other meanings,
// "tank" above all, so these are weaker evidence than CAPTIVE_WORDS. MUSEUM_WORDS is contained
// here.
constinit const WordTable CAPTIVE_GUESS_WORDS{CAPTIVE_GUESS_WORDS_ENTRIES};
// Articles, possessives and short prepositions. Unlike AGAIN_STOP it holds "her", "his", "their",
// "onto" and "towards", and no words for footage. In the index this one has no leading underscore
// and AGAIN_STOP has one.
constexpr std::string_view AGAIN_SMALL_ENTRIES[] = {
    "a", "an", "and", "at", "by", "for", "from", "her", "his", "in", "into", "its", "of", "on", "onto",
    "the", "their", "to", "toward", "towards", "with",
};
constinit const WordTable AGAIN_SMALL{AGAIN_SMALL_ENTRIES};
// The first table named in TILE_FAMILY_TABLES. Only "rail", "tourist" and "tourists" enter the
// tile family through this table alone; the others are also in another table of that family, so
// taking one out here does not take it out of the family.
constexpr std::string_view TILE_WORDS_ENTRIES[] = {
    "cage", "car", "cars", "crowd", "enclosure", "fence", "glass", "modern", "paved", "pavement", "people",
    "person", "rail", "railing", "road", "tourist", "tourists", "vehicle", "vehicles", "wire",
};
constinit const WordTable TILE_WORDS{TILE_WORDS_ENTRIES};
// Put into the tile family directly by build_tile_family, before any named table. "bucket",
// "hose", "pipe" and the plural "faucets" come from here alone; "faucet", "sign" and "signs" are
// in HUMAN_FURNITURE as well.
constexpr std::string_view TILE_FAMILY_MORE_ENTRIES[] = {
    "bucket", "buckets", "faucet", "faucets", "hose", "hoses", "pipe", "pipes", "sign", "signs",
};
constinit const WordTable TILE_FAMILY_MORE{TILE_FAMILY_MORE_ENTRIES};
// Places people make or keep that lie under the open sky. Most are BUILT_KIND_WORDS too; the
// exceptions are "field", "meadow" and "paddock" with their plurals. A rule that counts built
// kinds as walls and roofs can use this table to tell these apart.
constexpr std::string_view OPEN_KINDS_ENTRIES[] = {
    "canal", "canals", "courtyard", "courtyards", "farm", "farms", "field", "fields", "garden", "gardens",
    "lane", "lanes", "meadow", "meadows", "moat", "moats", "orchard", "orchards", "paddock", "paddocks",
    "port", "ports", "vineyard", "vineyards",
};
constinit const WordTable OPEN_KINDS{OPEN_KINDS_ENTRIES};
// Joins small grammar words with those of the trade: "clip", "footage", "image", "stock", "video",
// "shot", "search". In "stock footage of a river" only "river" is not an entry. The index name is
// "_AGAIN_STOP".
constexpr std::string_view AGAIN_STOP_ENTRIES[] = {
    "a", "an", "and", "are", "as", "at", "by", "clip", "clips", "footage", "for", "from", "image", "images",
    "in", "into", "is", "of", "on", "or", "over", "scene", "search", "shot", "stock", "the", "through", "to",
    "under", "video", "was", "were", "with",
};
constinit const WordTable AGAIN_STOP{AGAIN_STOP_ENTRIES};
// Hours and parts of the day. The AT_HOUR pattern cuts only some of them from the end of a search:
// "harbour at night" loses its hour there, while "harbour at sunset" keeps it, though "sunset" is
// an entry here.
constexpr std::string_view AGAIN_HOURS_ENTRIES[] = {
    "dawn", "day", "daytime", "dusk", "evening", "midnight", "morning", "night", "nights", "sunrise",
    "sunset", "twilight",
};
constinit const WordTable AGAIN_HOURS{AGAIN_HOURS_ENTRIES};
// Feasts and the things that go with them. "jackolantern" is listed as one word with no hyphens,
// so text has to be in that form to match. "christmas" is the one entry that is also a reject
// word.
constexpr std::string_view HOLIDAY_WORDS_ENTRIES[] = {
    "carnival", "christmas", "diwali", "easter", "eid", "halloween", "hanukkah", "jackolantern",
    "jackolanterns", "pumpkin", "pumpkins", "ramadan", "santa", "thanksgiving", "valentine", "valentines",
    "xmas",
};
constinit const WordTable HOLIDAY_WORDS{HOLIDAY_WORDS_ENTRIES};

// The words of a search, a creature's tells and the world under.
constexpr std::string_view STOPWORDS_ENTRIES[] = {
    "a", "across", "among", "amongst", "an", "and", "around", "at", "by", "for", "from", "in", "into", "its",
    "near", "of", "on", "or", "over", "the", "their", "through", "to", "under", "with",
};
// The grammar words of a search, with more prepositions than the two AGAIN tables ("across",
// "among", "near"). Verbs such as "is" and "was" are not here; AGAIN_STOP has those. Look it up as
// "_STOPWORDS".
constinit const WordTable STOPWORDS{STOPWORDS_ENTRIES};
// Adjectives of colour, light, size, age and mood, with some nouns that serve the same way:
// "shadow", "hour", "dawn", "sunset". Several carry meaning in other tables: "white" in the phrase
// "white tiger", "giant" in KIND_QUALIFIERS, "modern" in NATURE_MACHINES. Dropping modifiers
// before those tables are read would lose that meaning. The index name is "_MODIFIERS".
constexpr std::string_view MODIFIERS_ENTRIES[] = {
    "amber", "ancient", "bare", "beautiful", "bending", "black", "blue", "bright", "brighter", "broken",
    "brown", "calm", "close", "closeup", "cloudy", "color", "colors", "colour", "colours", "dappled", "dark",
    "darker", "dawn", "daylight", "deep", "deeper", "distant", "drifting", "dry", "dusk", "dusty", "early",
    "empty", "evening", "faded", "fading", "first", "floating", "foggy", "frozen", "gentle", "giant",
    "gleaming", "glowing", "golden", "grassy", "gray", "green", "grey", "hazy", "high", "hour", "hours",
    "huge", "icy", "large", "last", "late", "lazy", "light", "lights", "lit", "long", "low", "midnight",
    "misty", "modern", "moonlit", "morning", "mossy", "narrow", "new", "night", "nightfall", "noon", "ochre",
    "old", "orange", "painted", "peaceful", "pink", "predawn", "purple", "quiet", "rainy", "red", "resting",
    "rising", "rocky", "rough", "sandy", "serene", "shadow", "shadows", "shallow", "shimmering", "short",
    "silver", "silvery", "sleeping", "sleepy", "slow", "small", "smooth", "snowy", "soft", "starry", "still",
    "striped", "sunlit", "sunny", "sunrise", "sunset", "suspended", "swaying", "tall", "tiny", "traditional",
    "tranquil", "twilight", "very", "waking", "waving", "weathered", "wet", "white", "wide", "wooden",
    "yellow",
};
constinit const WordTable MODIFIERS{MODIFIERS_ENTRIES};
// Nouns that end like a verb in "-ing", with their plurals. They are the exceptions to any test by
// ending: "building", "ceiling" and "king" name things, while "running" is absent and stays a verb
// form. A noun of this shape that is missing here looks like an action to such a test. The index
// name is "_ING_THINGS".
constexpr std::string_view ING_THINGS_ENTRIES[] = {
    "bedding", "building", "buildings", "bunting", "carving", "carvings", "ceiling", "ceilings", "clearing",
    "clearings", "clothing", "crossing", "crossings", "decking", "drawing", "drawings", "duckling",
    "ducklings", "dumpling", "dumplings", "engraving", "engravings", "etching", "etchings", "evening",
    "evenings", "fencing", "flooring", "gosling", "goslings", "herring", "herrings", "icing", "king",
    "kings", "landing", "landings", "lemming", "lemmings", "lightning", "mooring", "moorings", "morning",
    "mornings", "netting", "offspring", "painting", "paintings", "pudding", "railing", "railings", "rigging",
    "ring", "rings", "roofing", "sapling", "saplings", "seedling", "seedlings", "shelving", "sibling",
    "siblings", "sling", "slings", "spring", "springs", "starling", "starlings", "stocking", "stockings",
    "string", "strings", "swing", "swings", "thing", "things", "wedding", "wing", "wings",
};
constinit const WordTable ING_THINGS{ING_THINGS_ENTRIES};
// Parts of a building seen from within. Doors, halls, rooms, walls and windows are in
// HUMAN_FURNITURE as well; "attic", "cellar", "alcove" and "floor" are not. "landing" is listed in
// the singular alone.
constexpr std::string_view ROOM_PARTS_ENTRIES[] = {
    "alcove", "alcoves", "attic", "attics", "ceiling", "ceilings", "cellar", "cellars", "chamber",
    "chambers", "corner", "corners", "corridor", "corridors", "door", "doors", "doorway", "doorways",
    "floor", "floors", "hall", "halls", "interior", "interiors", "landing", "passage", "passages", "room",
    "rooms", "stair", "staircase", "staircases", "stairs", "stairway", "stairways", "wall", "walls",
    "window", "windows",
};
constinit const WordTable ROOM_PARTS{ROOM_PARTS_ENTRIES};
// Body parts, movements and habits that give an animal away when no animal is named. None is in
// CREATURE_KINDS. Some also fit people or machines: "swimming", "hunting" and "wing" are tells and
// no proof. Body parts are mostly in the plural, so "antlers" is an entry and "antler" is not.
constexpr std::string_view CREATURE_TELLS_ENTRIES[] = {
    "antlers", "beak", "beaks", "chirping", "feathered", "feathers", "feeding", "feeds", "fins", "fur",
    "gills", "graze", "grazes", "grazing", "hooves", "hunting", "hunts", "nesting", "nests", "paws",
    "perched", "perches", "perching", "plumage", "raptor", "raptors", "roosting", "roosts", "soar",
    "soaring", "soars", "swimming", "swims", "talons", "wade", "wades", "wading", "whiskers", "wing",
    "wings",
};
constinit const WordTable CREATURE_TELLS{CREATURE_TELLS_ENTRIES};
// Things of the world above the water, which speak against a scene set under it. Several are weak
// on their own, since a diver's view can mention "sky" or "sunset"; the strong ones are repeated
// in UNDER_STRONG_ABOVE.
constexpr std::string_view UNDER_ABOVE_ENTRIES[] = {
    "aerial", "building", "buildings", "cityscape", "cityscapes", "cloud", "clouds", "horizon", "mountain",
    "mountainous", "mountains", "residential", "road", "roads", "skies", "sky", "skyline", "skylines",
    "skyscraper", "skyscrapers", "street", "streets", "sunrise", "sunset",
};
constinit const WordTable UNDER_ABOVE{UNDER_ABOVE_ENTRIES};
// Contained in UNDER_ABOVE. A view from the air or a line of buildings leaves no room for an
// underwater reading, whereas "cloud", "mountain" and "road", which are only in the larger table,
// are less certain.
constexpr std::string_view UNDER_STRONG_ABOVE_ENTRIES[] = {
    "aerial", "cityscape", "cityscapes", "skyline", "skylines",
};
constinit const WordTable UNDER_STRONG_ABOVE{UNDER_STRONG_ABOVE_ENTRIES};

// The fire, the lamp and the candle: furniture words that stand for one another within a family.
constexpr std::string_view KIN_FIRE[] = {
    "blaze", "bonfire", "bonfires", "campfire", "campfires", "ember", "embers", "fire", "firelight",
    "fireplace", "fireplaces", "fires", "firewood", "flame", "flames", "hearth", "hearths",
};
// Lamps and lanterns with their light. "candlelight" belongs to the next family, so a lantern does
// not stand in for a candle.
constexpr std::string_view KIN_LAMP[] = {
    "lamp", "lamplight", "lamps", "lantern", "lanterns",
};
// No word is shared among the three families, so a word points to one family at most.
constexpr std::string_view KIN_CANDLE[] = {
    "candle", "candlelight", "candles", "candlestick", "candlesticks",
};
// The size is part of the type: a fourth family needs it raised or the code will not compile, and
// dropping one without lowering it leaves an empty table at the end. This array is not in BY_NAME,
// so table_by_name cannot reach it. To compare two words, find the family that holds both:
// "campfire" and "embers" share one, "campfire" and "lantern" do not.
constinit const std::array<WordTable, 3> FURNITURE_KIN{WordTable{KIN_FIRE}, WordTable{KIN_LAMP},
                                                        WordTable{KIN_CANDLE}};
// clang-format on

// The past's persons and their further forms.
constexpr std::string_view FORMS_CAVALRY[] = {"cavalryman", "cavalrymen"};
// Shared by the rows for "gladiator" and "gladiators", so both numbers lead to the same form.
constexpr std::string_view FORMS_GLADIATOR[] = {"gladiatorial"};
constexpr std::string_view FORMS_INFANTRY[] = {"infantryman", "infantrymen"};
// Gives the men for the body they serve in. "legionary" is a form here but no key of
// PAST_PERSON_FORMS, so looking it up as a person gives the empty table: the relation runs one
// way.
constexpr std::string_view FORMS_LEGION[] = {"legionaries", "legionary", "legionnaire", "legionnaires"};
constexpr std::string_view FORMS_PHARAOH[] = {"pharaonic"};
// Names the body and not a person, so a text that speaks only of the senate can still meet a card
// about senators.
constexpr std::string_view FORMS_SENATOR[] = {"senate"};
// Must stay sorted by person, because past_person_forms searches it by halves; a row out of place
// may be missed with no error. Singular and plural are separate keys, as the search wants the
// exact word. A person without further forms has no row and needs none. The size in the type must
// grow with each added row.
constinit const std::array<PersonForms, 10> PAST_PERSON_FORMS{{
    {"cavalry", WordTable{FORMS_CAVALRY}},
    {"gladiator", WordTable{FORMS_GLADIATOR}},
    {"gladiators", WordTable{FORMS_GLADIATOR}},
    {"infantry", WordTable{FORMS_INFANTRY}},
    {"legion", WordTable{FORMS_LEGION}},
    {"legions", WordTable{FORMS_LEGION}},
    {"pharaoh", WordTable{FORMS_PHARAOH}},
    {"pharaohs", WordTable{FORMS_PHARAOH}},
    {"senator", WordTable{FORMS_SENATOR}},
    {"senators", WordTable{FORMS_SENATOR}},
}};

namespace {

// The answer to each failed lookup. It is returned by reference, so it has to live for the whole
// run, which a namespace-scope constant does; a local one would leave the caller with a dangling
// reference.
constexpr WordTable NO_TABLE{};

// One row of the index: the name a caller asks by and the table it stands for.
struct Named {
    // Usually the variable's own name. Ten tables carry a leading underscore here that the
    // variable does not have, such as "_MODIFIERS" for MODIFIERS, and only the name written here
    // is found.
    std::string_view name;
    // Points at a table with static storage, so it stays valid for the run and is never owned or
    // freed. No row holds null, which lets table_by_name follow it without a test.
    const WordTable* table;
};

// Sorted by name, in code-point order.
constexpr Named BY_NAME[] = {
    {"AGAIN_SMALL", &AGAIN_SMALL},
    {"ARCHERY_WORDS", &ARCHERY_WORDS},
    {"ARMS_HOMONYMS", &ARMS_HOMONYMS},
    {"BONES_ALWAYS", &BONES_ALWAYS},
    {"BONES_BESIDE", &BONES_BESIDE},
    {"BONES_DISPLAY", &BONES_DISPLAY},
    {"BONES_WORDS", &BONES_WORDS},
    {"BUILT_KIND_WORDS", &BUILT_KIND_WORDS},
    {"CAPTIVE_GUESS_WORDS", &CAPTIVE_GUESS_WORDS},
    {"CAPTIVE_PHRASES", &CAPTIVE_PHRASES},
    {"CAPTIVE_WORDS", &CAPTIVE_WORDS},
    {"CITY_KIND_WORDS", &CITY_KIND_WORDS},
    {"CREATURE_DECORATION_WORDS", &CREATURE_DECORATION_WORDS},
    {"CREATURE_HOMONYMS", &CREATURE_HOMONYMS},
    {"CREATURE_KINDS", &CREATURE_KINDS},
    {"CREATURE_TELLS", &CREATURE_TELLS},
    {"DEEP_SEA_LIFE", &DEEP_SEA_LIFE},
    {"DOMESTIC_WORDS", &DOMESTIC_WORDS},
    {"ENCLOSURE_GREEN", &ENCLOSURE_GREEN},
    {"EXTINCT_KIND_WORDS", &EXTINCT_KIND_WORDS},
    {"GAME_WORDS", &GAME_WORDS},
    {"GENERIC_SETTING", &GENERIC_SETTING},
    {"HOLIDAY_WORDS", &HOLIDAY_WORDS},
    {"HUMAN_FURNITURE", &HUMAN_FURNITURE},
    {"HUMAN_LIST_TELLS", &HUMAN_LIST_TELLS},
    {"KIND_QUALIFIERS", &KIND_QUALIFIERS},
    {"LANDMARK_WORDS", &LANDMARK_WORDS},
    {"LAST_RUNG_NEVER", &LAST_RUNG_NEVER},
    {"LISTED_MACHINES", &LISTED_MACHINES},
    {"MADE_CREATURE_SHAPES", &MADE_CREATURE_SHAPES},
    {"MADE_CREATURE_WORDS", &MADE_CREATURE_WORDS},
    {"MADE_KIN", &MADE_KIN},
    {"MADE_SUBJECTS", &MADE_SUBJECTS},
    {"MUSEUM_WORDS", &MUSEUM_WORDS},
    {"NAMED_BEFORE_WORDS", &NAMED_BEFORE_WORDS},
    {"NAME_NOT_PLACE", &NAME_NOT_PLACE},
    {"NATURAL_WOOD", &NATURAL_WOOD},
    {"NATURE_MACHINES", &NATURE_MACHINES},
    {"NATURE_MADE", &NATURE_MADE},
    {"NIGHT_SIGNS", &NIGHT_SIGNS},
    {"NIGHT_SUBJECT_WORDS", &NIGHT_SUBJECT_WORDS},
    {"OPEN_KINDS", &OPEN_KINDS},
    {"PAST_NAMESAKES", &PAST_NAMESAKES},
    {"PAST_PICTURES", &PAST_PICTURES},
    {"PAST_REENACTED", &PAST_REENACTED},
    {"PAST_RESCUE", &PAST_RESCUE},
    {"PAST_SHARED", &PAST_SHARED},
    {"PAST_VESSELS", &PAST_VESSELS},
    {"PHOTO_JUNK", &PHOTO_JUNK},
    {"PHOTO_JUNK_PHRASES", &PHOTO_JUNK_PHRASES},
    {"PHOTO_JUNK_THINGS", &PHOTO_JUNK_THINGS},
    {"PICTURED_BACKDROPS", &PICTURED_BACKDROPS},
    {"PICTURED_JUDGE_WORDS", &PICTURED_JUDGE_WORDS},
    {"PICTURED_MOTION", &PICTURED_MOTION},
    {"PICTURED_NEVER", &PICTURED_NEVER},
    {"PICTURED_NEVER_PHRASES", &PICTURED_NEVER_PHRASES},
    {"PICTURED_PERSONS_NEVER", &PICTURED_PERSONS_NEVER},
    {"PICTURED_SIGNS", &PICTURED_SIGNS},
    {"PICTURED_SPORT", &PICTURED_SPORT},
    {"PICTURED_TAILS", &PICTURED_TAILS},
    {"PICTURED_UNLESS_PICTURE", &PICTURED_UNLESS_PICTURE},
    {"PICTURED_WORDS", &PICTURED_WORDS},
    {"PICTURE_OF", &PICTURE_OF},
    {"REJECT_LIST_WORDS", &REJECT_LIST_WORDS},
    {"RIDDEN_INSIDE", &RIDDEN_INSIDE},
    {"ROOM_PARTS", &ROOM_PARTS},
    {"SETTING_WORDS", &SETTING_WORDS},
    {"STATUE_WORDS", &STATUE_WORDS},
    {"TILE_FAMILY_MORE", &TILE_FAMILY_MORE},
    {"TILE_WORDS", &TILE_WORDS},
    {"UNDER_ABOVE", &UNDER_ABOVE},
    {"UNDER_STRONG_ABOVE", &UNDER_STRONG_ABOVE},
    {"_AGAIN_HOURS", &AGAIN_HOURS},
    {"_AGAIN_STOP", &AGAIN_STOP},
    {"_DAY_EDGE", &DAY_EDGE},
    {"_ING_THINGS", &ING_THINGS},
    {"_MADE_SMALL", &MADE_SMALL},
    {"_MODIFIERS", &MODIFIERS},
    {"_NO_SIGN", &NO_SIGN},
    {"_PLANT_WORDS", &PLANT_WORDS},
    {"_STOPWORDS", &STOPWORDS},
    {"_WATER_WORDS", &WATER_WORDS},
};

}  // namespace

// The further forms of one person of the past, or the empty table when there are none. The word
// must be in lower case and in a listed number: "legion" and "legions" are found, "Legion" is not.
const WordTable& past_person_forms(std::string_view person) {
    // Finds the first row that is not less than the word, which need not be the word itself.
    // "knight" falls between "infantry" and "legion" and lands on "legion".
    const auto it = std::lower_bound(PAST_PERSON_FORMS.begin(), PAST_PERSON_FORMS.end(), person,
                                     [](const PersonForms& p, std::string_view w) { return p.person < w; });
    // The end test comes first, since a word after "senators" lands past the last row, where there
    // is nothing to read. The equality test then turns away near misses such as "knight".
    return it != PAST_PERSON_FORMS.end() && it->person == person ? it->forms : NO_TABLE;
}

// Looks a table up by its index name, in the exact case. A wrong name raises no error and gives an
// empty table, so build_tile_family simply gains nothing from a misspelt name.
const WordTable& table_by_name(std::string_view name) {
    // Relies on the code-point order of BY_NAME, where "_" comes after the capitals. That puts the
    // underscored names last, and "NAMED_BEFORE_WORDS" before "NAME_NOT_PLACE", as "D" is less
    // than "_". "WATER_WORDS" lands on "_AGAIN_HOURS", is not equal to it and gives the empty
    // table. A new row sorted in some other way can make itself or others impossible to find.
    const auto it = std::lower_bound(std::begin(BY_NAME), std::end(BY_NAME), name,
                                     [](const Named& n, std::string_view w) { return n.name < w; });
    return it != std::end(BY_NAME) && it->name == name ? *it->table : NO_TABLE;
}

// The names in index order, underscored ones last. Each can be handed back to table_by_name and
// finds its table. FURNITURE_KIN and PAST_PERSON_FORMS have no row, so they do not appear.
std::vector<std::string_view> table_names() {
    std::vector<std::string_view> names;
    // The views point at string literals, so they outlive the vector that is returned.
    for (const auto& n : BY_NAME) names.push_back(n.name);
    return names;
}

// The dark word must stand right before the background: "black backgrounds" matches, "dark blue
// background" does not. Any run of white space may part the two. The pattern expects lower-case
// text, as do the three below.
const kv::re::Pattern& STUDIO_DARK() {
    static const kv::re::Pattern p{R"(\b(?:dark|black)\s+backgrounds?\b)"};
    return p;
}

// Signs of full daylight. The longer phrases need exactly one space: "clear sky" matches, "clear
// night sky" does not. The closing word boundary keeps "blue sky" from matching inside "blue
// skyline".
const kv::re::Pattern& NOON() {
    static const kv::re::Pattern p{
        R"(\b(?:sunny|daylight|daytime|sunlit|sunshine|sunlight|blue skies|blue sky|bright day|midday|noon|clear sky|clear skies)\b)"};
    return p;
}

// Pictures without colour, in either spelling of grey. The three words of "black and white" must
// stand together with single spaces, so "black-and-white" with hyphens does not match.
const kv::re::Pattern& BLACK_AND_WHITE() {
    static const kv::re::Pattern p{
        R"(\b(?:black and white|monochrome|monochromatic|grayscale|greyscale|sepia)\b)"};
    return p;
}

// A sky with the colour or weather seen from the ground. The adjective must stand directly before
// it: "cloudy skies" matches, "blue evening sky" does not. "starry sky" and "black sky" are no
// match, so a night sky is not taken for a daytime one by this pattern.
const kv::re::Pattern& EARTH_SKY() {
    static const kv::re::Pattern p{R"(\b(?:blue|cloudy|overcast|grey|gray|sunny|hazy|stormy) sk(?:y|ies)\b)"};
    return p;
}

}  // namespace stockreel
