/*
 * Holds the constant vocabulary and the built-in zone list that the montager's other code looks
 * things up in. start_up() gets its default zones by parsing BUILTIN_THEMES, while the card term
 * code sifts a card's name through STOP, WEAK_SINGLE, ING_THINGS, SCENE and TAIL to decide which
 * words may name it. Matching is by exact lower-case spelling, so an entry with a capital would
 * not meet the lowered names. Tables work in combination: a noun in SCENE_ADJ counts only if SCENE
 * holds it too, and "star", in both SCENE and TAIL, does not make a card scenery.
 */
#include "toolkit/montager/montager.h"

// The montager's fixed tables. Each table but TAIL is asked only whether it holds a word.

namespace montager {

// Kept as one line: the release check reads the zones from this text in the program file.
const char BUILTIN_THEMES[] =
    "THEMES = [{\"name\": \"floodplain_dusk\", \"start\": 1}, {\"name\": \"papyrus_channels\", \"start\": 24}, {\"name\": \"open_flood_night\", \"start\": 36}, {\"name\": \"frog_lagoon\", \"start\": 55}, {\"name\": \"night_channel\", \"start\": 61}, {\"name\": \"sandbank_island\", \"start\": 79}, {\"name\": \"moonlit_plain\", \"start\": 89}, {\"name\": \"night_hunters\", \"start\": 101}, {\"name\": \"reed_shallows\", \"start\": 110}, {\"name\": \"deep_channel\", \"start\": 119}, {\"name\": \"milky_way\", \"start\": 123}, {\"name\": \"mist_and_deep_night\", \"start\": 128}, {\"name\": \"burrow_night\", \"start\": 141}, {\"name\": \"first_light\", \"start\": 157}, {\"name\": \"delta_sunrise\", \"start\": 171}, {\"name\": \"morning_delta\", \"start\": 191}]\n";

// Words that never name a subject: articles, prepositions, the hours night, dusk and dawn, size and
// age words, activity words ending in "ing", adverbs, quantity words
const WordSet STOP = {
    "a", "above", "across", "after", "again", "all", "along", "always", "an", "and", "any", "anything", "around",
    "asleep", "at", "awake", "away", "back", "basking", "before", "below", "beyond", "breaking", "browsing",
    "calling", "calm", "closing", "coming", "dawn", "diving", "drifting", "drinking", "dusk", "each", "every",
    "everything", "everywhere", "fading", "falling", "feeding", "first", "flying", "from", "gathering", "going",
    "grazing", "great", "growing", "here", "hunting", "in", "into", "its", "just", "little", "more", "most",
    "moving", "nesting", "never", "night", "nothing", "now", "nowhere", "of", "old", "on", "one", "only",
    "opening", "out", "over", "own", "passing", "quiet", "quite", "resting", "rising", "setting", "settling",
    "singing", "sinking", "sleeping", "small", "soft", "some", "something", "somewhere", "standing", "still",
    "swimming", "that", "the", "then", "there", "this", "through", "toward", "towards", "turning", "two", "under",
    "very", "waiting", "waking", "walking", "warm", "watching", "when", "where", "while", "with", "young"
};

// Words that do not identify a creature on their own: colours, patterns, size and kind qualifiers,
// compass points, places of origin, general class words, manner and size words
const WordSet WEAK_SINGLE = {
    "african", "alaskan", "alpine", "amazon", "amazonian", "american", "andean", "animal", "animals", "antarctic",
    "arctic", "asian", "atlantic", "australian", "banded", "bird", "birds", "black", "blue", "boreal", "bornean",
    "bright", "brown", "californian", "canadian", "cape", "colony", "common", "congo", "creature", "creatures",
    "crimson", "eastern", "egyptian", "european", "falkland", "fast", "flock", "galapagos", "giant", "gold",
    "golden", "gray", "greater", "green", "grey", "herd", "highland", "himalayan", "huge", "indian", "insect",
    "insects", "javan", "kalahari", "lesser", "life", "long", "louisiana", "malagasy", "mexican", "mongolian",
    "nile", "northern", "okavango", "orange", "pacific", "pale", "patagonian", "pink", "purple", "quick", "red",
    "saharan", "scarlet", "scottish", "serengeti", "short", "siberian", "silver", "slow", "southern", "spotted",
    "striped", "sumatran", "thing", "things", "tibetan", "tiny", "tropical", "vast", "western", "white", "wild",
    "world", "yellow"
};

// Words ending in "ing" or "ings" that name things, not actions
const WordSet ING_THINGS = {
    "bedding", "building", "buildings", "bunting", "carving", "carvings", "ceiling", "ceilings", "clearing",
    "clearings", "clothing", "crossing", "crossings", "decking", "drawing", "drawings", "duckling", "ducklings",
    "dumpling", "dumplings", "engraving", "engravings", "etching", "etchings", "evening", "evenings", "fencing",
    "flooring", "gosling", "goslings", "herring", "herrings", "icing", "king", "kings", "landing", "landings",
    "lemming", "lemmings", "lightning", "mooring", "moorings", "morning", "mornings", "netting", "offspring",
    "painting", "paintings", "pudding", "railing", "railings", "rigging", "ring", "rings", "roofing", "sapling",
    "saplings", "seedling", "seedlings", "shelving", "sibling", "siblings", "sling", "slings", "spring", "springs",
    "starling", "starlings", "stocking", "stockings", "string", "strings", "swing", "swings", "thing", "things",
    "wedding", "wing", "wings"
};

// The last words of two-word creature names, in the order word endings are tested.
const std::vector<std::string_view> TAIL = {
    "fish", "star", "eel", "crab", "snail", "worm", "shrimp", "ray", "snake", "horse", "urchin", "cucumber",
    "clam", "wrasse", "grouper", "shark", "turtle", "polyp", "anemone", "eels", "bird", "cat", "beetle", "bat",
    "hog", "buck"
};

// Scene vocabulary: landscape, water, weather, light and hour, ground and plant words
const WordSet SCENE = {
    "aerial", "afternoon", "air", "bai", "bank", "banks", "bark", "bay", "beach", "boulder", "bracken", "branch",
    "branches", "breeze", "caldera", "canopy", "cave", "channel", "clearing", "cliff", "cloud", "clouds", "coast",
    "coral", "cove", "crater", "creek", "current", "cypress", "dark", "darkness", "dawn", "day", "daybreak",
    "daylight", "deep", "delta", "desert", "dune", "dusk", "estuary", "evening", "falls", "fern", "fjord", "flat",
    "flats", "flood", "floodplain", "flower", "flowers", "fog", "forest", "frost", "geyser", "glacier", "glen",
    "glow", "gorge", "grass", "heath", "heather", "hillside", "horizon", "hour", "hours", "ice", "inlet", "island",
    "kelp", "lagoon", "lake", "landscape", "lava", "leaf", "leaves", "ledge", "light", "litter", "log", "logs",
    "mangrove", "mangroves", "marsh", "meadow", "midday", "midnight", "mist", "moon", "moonlight", "moonlit",
    "moor", "morning", "moss", "mountain", "mud", "nature", "night", "nightfall", "noon", "ocean", "papyrus",
    "plain", "pool", "rain", "reed", "reeds", "reef", "ridge", "river", "rock", "root", "roots", "sand",
    "sandbank", "savanna", "scenery", "scrub", "sea", "seabed", "seafloor", "seed", "seeds", "shadow", "shallow",
    "shallows", "shore", "silence", "silt", "sky", "slope", "snow", "spring", "springs", "star", "starfield",
    "starlight", "starlit", "stars", "steppe", "storm", "stream", "sun", "sundown", "sunlight", "sunlit",
    "sunrise", "sunset", "sunup", "surf", "surface", "swamp", "swell", "taiga", "terrace", "terraces", "thicket",
    "tide", "tree", "trees", "trunk", "trunks", "tundra", "twilight", "undergrowth", "valley", "view", "vine",
    "vines", "volcano", "water", "waterfall", "wave", "waves", "weather", "wind", "wood", "woodland", "woods"
};

// A scene adjective and the scene noun it is read as.
const std::unordered_map<std::string_view, std::string_view> SCENE_ADJ = {
    {"misty", "mist"}, {"foggy", "fog"}, {"starry", "star"}, {"cloudy", "cloud"}, {"sandy", "sand"},
    {"rocky", "rock"}, {"grassy", "grass"}, {"icy", "ice"}, {"snowy", "snow"}, {"watery", "water"},
    {"sunny", "sun"}, {"stormy", "storm"}, {"windy", "wind"}, {"rainy", "rain"}, {"muddy", "mud"},
    {"leafy", "leaf"}, {"mossy", "moss"}, {"shady", "shadow"}, {"shadowy", "shadow"}
};

// People, their homes, streets, furniture, food and household things
const WordSet FURNITURE = {
    "adult", "adults", "bar", "barista", "bars", "basket", "baskets", "bench", "benches", "blanket", "blankets",
    "boots", "bottle", "bottles", "bowl", "bowls", "boy", "boys", "building", "buildings", "cake", "cakes",
    "campfire", "campfires", "candle", "candles", "carpet", "carpets", "chair", "chairs", "child", "children",
    "cities", "city", "cocktail", "coffee", "container", "cookie", "cookies", "corridor", "corridors", "couple",
    "couples", "crowd", "crowds", "cube", "cubes", "cup", "cups", "decorated", "decoration", "decorations",
    "dessert", "door", "doors", "drink", "drinks", "farmer", "farmers", "faucet", "fence", "fenced", "fences",
    "fisherman", "fishermen", "flag", "flags", "food", "footpath", "gate", "gates", "gingerbread", "girl", "girls",
    "glass", "glasses", "gloves", "guy", "guys", "hall", "halls", "hand", "hands", "herder", "herders", "home",
    "homes", "house", "houses", "human", "humans", "individual", "individuals", "indoor", "indoors", "jacket",
    "jewellery", "jewelry", "kid", "kids", "ladies", "lady", "lamp", "lamps", "lantern", "lanterns", "man", "men",
    "necklace", "necklaces", "ornament", "ornaments", "paved", "pavement", "pedestrian", "pedestrians", "people",
    "person", "persons", "pillow", "pillows", "plate", "plates", "rider", "riders", "road", "roads", "roof",
    "roofs", "rooftop", "rooftops", "room", "rooms", "rug", "rugs", "sailor", "sailors", "shepherd", "shepherds",
    "shoe", "shoes", "sign", "signs", "sink", "sled", "sledge", "sledges", "sleds", "sleigh", "sleighs",
    "staircase", "staircases", "stairs", "street", "streets", "tile", "tiles", "town", "towns", "training",
    "traveler", "travelers", "traveller", "travellers", "village", "villages", "visitor", "visitors", "walker",
    "walkers", "wall", "walls", "watching", "window", "windows", "woman", "women", "worker", "workers"
};

// Three-letter words that are not read.
const WordSet SHORT_STOP = {
    "age", "ago", "all", "any", "are", "but", "can", "day", "did", "end", "far", "few", "for", "get", "got", "had",
    "has", "her", "him", "his", "how", "its", "lay", "let", "lie", "low", "may", "new", "not", "now", "off", "one",
    "our", "out", "own", "per", "put", "ran", "run", "sat", "saw", "say", "see", "set", "she", "six", "ten", "too",
    "two", "use", "via", "was", "way", "who", "why", "yet", "you"
};

// Endings that make a longer word a form of a shorter one rather than a compound of it.
const WordSet ENDINGS = {"ers", "ery", "est", "ful", "ied", "ies", "ing", "ings", "ish", "ness"};

// Word families: each a set of words that count as names of one thing; no word is in two.
const std::vector<WordSet> SAY_KIN = {
    {"blaze", "bonfire", "campfire", "ember", "fire", "firelight", "fireplace", "firewood", "flame", "hearth"},
    {"lamp", "lamplight", "lantern"},
    {"candle", "candlelight", "candlestick"},
};

// The first hour whose sign words meet the title wins.
const std::vector<std::pair<std::string_view, WordSet>> TITLE_HOURS = {
    {"night", {"midnight", "moonlight", "moonlit", "night", "nights", "nighttime", "nocturnal"}},
    {"dusk", {"dusk", "evening", "gloaming", "nightfall", "sunset", "twilight"}},
    {"dawn", {"dawn", "daybreak", "morning", "sunrise"}},
};

// Plurals are listed beside "coral" and "reef", so an exact lookup finds either form without the
// word being made singular first. The set is narrower than the water words in SCENE: "ocean",
// "sea", "lagoon" and "water" are left out here, since they fit a view from above the surface as
// well as one below it. It is not a plain subset of SCENE either, because "underwater" is only in
// this one. A word added to one table therefore does not reach the other and has to be entered in
// both where both should know it.
const WordSet UNDERWATER = {"coral", "corals", "kelp", "reef", "reefs", "seabed", "seafloor", "underwater"};

// How the picture judge describes a picture rather than what it shows.
const WordSet FRAME_STOP = {
    "about", "above", "across", "after", "again", "against", "along", "also", "another", "appear", "appearing",
    "appears", "around", "background", "been", "before", "behind", "being", "below", "beside", "between",
    "captures", "capturing", "depicting", "depicts", "does", "doing", "down", "each", "even", "ever", "every",
    "featuring", "foreground", "from", "have", "having", "here", "image", "images", "into", "itself", "just",
    "large", "likely", "many", "more", "most", "much", "near", "once", "only", "onto", "other", "others", "over",
    "possibly", "scene", "setting", "several", "showing", "shown", "shows", "small", "some", "still", "surrounded",
    "than", "that", "their", "them", "themselves", "then", "there", "these", "they", "this", "those", "toward",
    "towards", "under", "upon", "various", "very", "view", "visible", "what", "when", "where", "which", "while",
    "whose", "with", "within", "without", "your", "yours"
};

// For each hour, the words that fit a picture of that hour. The three keys are spelled and ordered
// as in TITLE_HOURS, but the sets differ in kind: there no word belongs to two hours, while here
// they overlap on purpose of meaning. "moonlight" and "dark" fit both night and dusk, and "golden"
// fits both dusk and dawn, so such a word agrees with an hour without settling which one it is.
// "stars" stands under night alone, "sunset" under dusk alone and "sunrise" under dawn alone.
// Moving a shared word out of one set changes that hour only.
const std::vector<std::pair<std::string_view, WordSet>> HOUR_FRAME = {
    {"night", {"dark", "darkness", "illuminated", "lit", "midnight", "moonlight", "moonlit", "night", "nighttime",
               "starry", "stars"}},
    {"dusk", {"dark", "darkness", "dusk", "evening", "glow", "glowing", "golden", "illuminated", "lit", "moonlight",
              "moonlit", "night", "nighttime", "sunset", "twilight"}},
    {"dawn", {"dawn", "golden", "mist", "misty", "morning", "sunrise"}},
};

}  // namespace montager
