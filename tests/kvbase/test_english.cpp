// The reading of English: what each sentence is about, by the grammar and the lexicon, against tables a
// careful reader wrote by hand, and the reading kept beside the plan.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvbase/english.h"

namespace en = kvbase::english;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Row {
    long chunk = 0;
    std::string text, about;
};

std::vector<Row> rows_of(const fs::path& tsv) {
    std::vector<Row> rows;
    std::istringstream in(slurp(tsv));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t a = line.find('\t'), b = line.rfind('\t');
        if (a == std::string::npos || a == b) continue;
        rows.push_back({std::stol(line.substr(0, a)), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rows;
}

fs::path scripts_dir() { return fs::path(KV_FIXTURES_DIR) / "scripts"; }

std::vector<fs::path> tables() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(scripts_dir()))
        if (e.path().string().ends_with(".about.tsv")) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// What a sentence is about, as one text, the same way the hand-made tables write it.
std::string about_of(const en::Sentence& s) { return en::about_text(s); }

}  // namespace

TEST(English, EveryTableRowThroughTheOneReading) {
    ASSERT_TRUE(en::available());
    auto all = tables();
    ASSERT_FALSE(all.empty());
    std::size_t agreed = 0, total = 0;
    for (const fs::path& tsv : all) {
        std::string stem = tsv.filename().string();
        stem = stem.substr(0, stem.size() - std::string(".about.tsv").size());
        fs::path script = tsv.parent_path() / (stem + ".txt");
        ASSERT_TRUE(fs::exists(script)) << script;
        std::vector<Row> rows = rows_of(tsv);
        en::Reading r = en::read_script(slurp(script));
        ASSERT_EQ(r.sentences.size(), rows.size()) << stem;
        std::size_t agree = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const en::Sentence& s = r.sentences[i];
            EXPECT_EQ(s.chunk, rows[i].chunk) << stem << ": " << s.text;
            EXPECT_EQ(s.text, rows[i].text) << stem;
            std::string got = about_of(s);
            if (got == rows[i].about) ++agree;
            else
                std::printf("%s row %zu: %s\n  table: %s\n  read:  %s\n", stem.c_str(), i + 1, s.text.c_str(),
                            rows[i].about.c_str(), got.c_str());
            // A thing said only in a likeness, an idiom or as a verb is never what a sentence is about.
            for (const std::string& a : s.about)
                EXPECT_EQ(std::find(s.idle.begin(), s.idle.end(), a), s.idle.end()) << stem << ": " << s.text;
        }
        double share = static_cast<double>(agree) / static_cast<double>(rows.size());
        std::printf("%s: %zu of %zu rows (%.1f%%)\n", stem.c_str(), agree, rows.size(), 100.0 * share);
        EXPECT_GE(share, 0.95) << stem;
        agreed += agree;
        total += rows.size();
    }
    // And over all the tables together.
    EXPECT_GE(static_cast<double>(agreed) / static_cast<double>(total), 0.95);
}

// One script, one sentence a line after a CHUNK header: what each is about.
std::vector<std::string> abouts(const std::vector<std::string>& sentences) {
    std::string script = "CHUNK 1\n";
    for (const std::string& s : sentences) script += s + " ";
    std::vector<std::string> out;
    for (const en::Sentence& s : en::read_script(script).sentences) out.push_back(en::about_text(s));
    return out;
}

TEST(English, MainClauseSubjectPronounsAndWhatIsNeverTheSubject) {
    struct Case {
        std::vector<std::string> sentences;
        std::vector<std::string> about;
    };
    const std::vector<Case> cases{
        // A verb that is also a creature's name; an inverted subject; a plural said alike.
        {{"The mist snakes along the river."}, {"-"}},
        {{"Up the path come the tea pickers."}, {"picker"}},
        // The same where the grammar reads the place as the verb's subject and the real one as its object.
        {{"Down the lane drives a rusty red tractor, with a dog behind it."}, {"tractor"}},
        // A verb's "-s" form that the grammar would read as a noun of a clause said of the subject.
        {{"The shepherd's son packs the bales into the barn."}, {"son"}},
        // Senses counted alike: the made thing one can film, not the crowd.
        {{"Beside the wall stand three old hives.", "They are painted blue."}, {"hive", "hive"}},
        {{"The fish swim past the heron."}, {"fish"}},
        // The subject of a clause led by "where" is not what the sentence is about, nor what "it" goes back
        // to.
        {{"At the corner of the field, where the channel spills over a little fall of stone, a kingfisher "
          "sits on "
          "an old bamboo stake.",
          "It is small and bright."},
         {"kingfisher", "kingfisher"}},
        // A plural pronoun goes back to the thing of its number, though another was said first.
        {{"The farmer walks behind the ducks, and he guides them into the field.",
          "They spread out across the water."},
         {"farmer", "duck"}},
        // Kinds from the lexicon, for a creature no list of ours names.
        {{"A pair of mynas land on the buffalo's back.", "They are neat brown birds."}, {"myna", "myna"}},
        // Likenesses and sayings name nothing, and nothing of theirs is carried on.
        {{"The langur sits as quiet as a mouse.", "It watches the road."}, {"langur", "langur"}},
        {{"The early bird catches the worm.", "It is a long day."}, {"-", "-"}},
        {{"The lorry climbs the hill at a snail's pace.", "It stops by the gate."}, {"lorry", "lorry"}},
        // A noun the lexicon lacks is a thing; a kind word may stand for it afterwards.
        {{"A drongo perches on the wire.", "It is a slim black bird.", "The bird darts after a moth."},
         {"drongo", "drongo", "drongo"}},
        // The place, the light and the weather are nothing one can film as a subject.
        {{"The rain falls on the hills, and the light fades."}, {"-"}},
        // "He" and "she" keep to whom they meant; a creature's "she" is no person said "he" before.
        {{"The falconer pulls on a glove.",
          "He takes the peregrine out first, and she steps up onto his fist.",
          "Today she is just right, and he writes the figure in a notebook."},
         {"falconer", "falconer+peregrine", "peregrine+falconer"}},
        // A possessive goes back to what was said before it, not to a thing said after it.
        {{"Inside the mews live his birds.", "The falconer pulls on a glove.",
          "He takes the peregrine out, and she steps onto his fist."},
         {"bird", "falconer", "falconer+peregrine"}},
        // "A ewe" said as English says it, not as the grammar spells it; a female creature's "she".
        {{"In the corner, a ewe lies down.", "She stands and turns round."}, {"ewe", "ewe"}},
        // A number with "of"; a creature's name before a verb's "-s" form; a noun the grammar knows only as a
        // verb; a verb's "-s" form that a verb acts on.
        {{"Two of the collies lie asleep on the step."}, {"collie"}},
        {{"The peregrine folds her wings and drops."}, {"peregrine"}},
        {{"The shepherd takes the bike up onto the open fell to check the ewes."}, {"shepherd"}},
        {{"The mice eat the sheep nuts from the sacks."}, {"mouse"}},
        // An opening phrase set off by a comma holds no subject; a body's part said as someone's is no doer.
        {{"High on the hill, the ewes and lambs are spread out among the rocks."}, {"ewe+lamb"}},
        {{"The son carries two lambs under his arms, and the ewes follow him."}, {"son+ewe"}},
        // "It" after "this" means what "this" said; "one of them" is one of the ones "it" may mean later; a
        // made thing named before "they" is not what it means after a creature of its number.
        {{"A lamb lies in the straw.", "The shepherd rubs it with straw.",
          "She has seen this a thousand times, but it still makes her day."},
         {"lamb", "shepherd", "shepherd"}},
        {{"The weak lambs live in pens.", "The girl feeds them from bottles, while they butt at the teats.",
          "One of them has been living in a box.", "It follows the girl everywhere."},
         {"lamb", "girl", "lamb", "lamb"}},
        // A pronoun after a creature said once; a sentence with no verb names nothing.
        {{"The moose wades into the pond.", "It drinks for a long time.", "Goodnight."},
         {"moose", "moose", "-"}},
        // Things "and" joins as doers, also across main clauses.
        {{"The geese and the sailors wait on the quay.", "The heron fishes, and the otter swims."},
         {"goose+sailor", "heron+otter"}},
        // A name is the person or the animal it was given to, wherever it is said; the lexicon knows no
        // names, or knows one as something else ("tom").
        {{"The old shepherd, Tom, walks the fell.", "Tom stops at the gate.", "The dog waits for Tom."},
         {"shepherd", "shepherd", "dog"}},
        {{"His daughter Ellie follows him with a hammer.", "Ellie's brother carries the pails.",
          "Ellie pours the tea."},
         {"daughter", "brother", "daughter"}},
        {{"Under the table lies an old collie called Meg.", "Meg lifts her head."}, {"collie", "collie"}},
        // A liquid is the place, though the lexicon also files it under a part of something ("sap"); a noun
        // the grammar knows and the lexicon lacks is a thing; a creature at work is no phrase naming an act
        // ("a fox trots", not the dance); a place word opening the sentence is no command.
        {{"The sap starts to run.", "Inside, the evaporator stands on a brick arch."}, {"-", "evaporator"}},
        {{"Round the corner, a fox trots down the road.", "It stops by a gate."}, {"fox", "fox"}},
        // In a script about creatures a word's animal sense is the one meant, but not for a stuff or a colour
        // said uncounted: "a fawn" is the deer, "the colour of copper" no butterfly.
        {{"A heron stands in the reeds.", "A fawn lies in the grass.", "The otter swims past a moose.",
          "The sun turns the water the colour of copper."},
         {"heron", "fawn", "otter", "-"}},
        // A name set beside a thing is that thing's, not the plain man's: said after the thing, before it, or
        // given to what a pronoun meant; a word the lexicon reads as something else (a game) is the person
        // the
        // script says it is.
        {{"The fireman, a quiet man called Bram, climbs onto the footplate.",
          "Bram shovels coal into the firebox."},
         {"fireman", "fireman"}},
        {{"At noon the postman arrives, a thin man called Ivo.", "Ivo leans his bicycle on the wall."},
         {"postman", "postman"}},
        {{"Pavel, the young ranger who works here, starts the truck.", "Pavel drives slowly down the track."},
         {"ranger", "ranger"}},
        {{"A postman walks up the lane.", "He is a tall thin man called Ivo.", "A girl waves to Ivo.",
          "Ivo waves back."},
         {"postman", "postman", "girl", "postman"}},
        // A boat may be "she"; "his" in "his apprentice" is someone else; what was "she" is a later "it" only
        // where nothing else fits.
        {{"A fishing boat comes into the harbour.", "She is painted blue, and she sits low in the water."},
         {"boat", "boat"}},
        {{"His apprentice sweeps the floor.", "A cat sleeps in the corner.", "She never wakes.",
          "The apprentice is young, but she works hard."},
         {"apprentice", "cat", "cat", "apprentice"}},
        {{"A foal lies in the straw.", "The mare stands, and she licks it all over.", "It shakes its head."},
         {"foal", "mare", "foal"}},
        // "They" after single doers of two main clauses; a group word is of the creatures most said as many.
        {{"A wren starts to sing, and then a thrush joins in.", "They sing until dark."},
         {"wren+thrush", "wren+thrush"}},
        {{"The reindeer dig for lichen.", "A wolf watches the reindeer.", "A cow leads the herd.",
          "The herd follows her."},
         {"reindeer", "wolf", "cow", "reindeer"}},
        // A place said first with no comma, then the verb and its subject.
        {{"At the top of the hill stands a small stone chapel.", "On the far bank stand two old mills."},
         {"chapel", "mill"}},
        // A thing set beside a word says what it is ("his float": the cart, not a fish's bladder); a measure
        // or
        // a group of things is those things; a unit of people is itself what one films.
        {{"Here the carter loads his float, a small electric cart with an open back.",
          "His float hums out of the yard."},
         {"carter", "float"}},
        {{"Only a handful of people cross on the last boat.", "A small herd of goats crosses the road."},
         {"person", "goat"}},
        {{"The whole crew is on deck.", "The family eats supper in the cabin."}, {"crew", "family"}},
        // Words whose senses are not counted: the climber is no vine, the gull no dupe; an appliance is a
        // thing.
        {{"The climbers come down from the peaks.", "The gulls dive on the nets.",
          "The stove roars in the corner."},
         {"climber", "gull", "stove"}},
        // Words the grammar knows in too few forms: a verb only with an object, a noun in one number, a
        // noun it guesses to be an adjective; a noun that is an adjective too, made its verb's subject.
        {{"For an hour the team warm their feet by the stove.",
          "When the gate swings open, the bus noses out into the rain.",
          "The barges chug on past the mill, one behind the other.",
          "Far up on the cliff above us, the moose have come out to feed.",
          "Wildebeest graze on the plain, and the jeep passes close to them.",
          "The stereo crackles on the shelf."},
         {"team", "bus", "barge", "moose", "wildebeest+jeep", "stereo"}},
        // A main clause after ", and" that reads as more things of a list; a list that goes on does not.
        {{"A brown mare trots past with her foal close behind, and a tall girl in a green coat runs beside "
          "her.",
          "Now and then a calf takes fright and breaks into a run, and the walkers scatter like leaves.",
          "The pickers walk to the field.",
          "Each of them carries a pail on one arm, and a rake or a hoe in the other hand."},
         {"mare+girl", "calf+walker", "picker", "picker"}},
        // Words the lexicon lists whole as a name or a figure, said as an adjective and a noun; doors and
        // gates; a place word opening the sentence.
        {{"A little dog barks at the gate.", "The mares are black and white horses.",
          "The horses stop at the rocks.", "The heavy doors slide shut behind them.",
          "Back at the depot, the team wash the mud from the boots."},
         {"dog", "mare", "mare", "door", "team"}},
        // Names: after a role set off with a hyphened word, given by a copula to its subject, set off
        // before a thing set beside them.
        {{"The ranger, a short red-haired woman called Bronwen, checks the gate.",
          "Bronwen walks on to the stile.", "The skipper, Nia, stands at the bow.",
          "Her partner is a quiet man called Emyr, who steers the boat.", "Emyr sits at the tiller.",
          "A shepherd called Huw climbs the hill.",
          "Beside him trots his collie, Bramble, a shaggy little dog.", "Bramble stops at the gate."},
         {"ranger", "ranger", "skipper", "partner", "partner", "shepherd", "collie", "collie"}},
        // Every name a sentence gives; a thing set off between the subject and its verb; opening phrases one
        // after another.
        {{"A pony called Pip grazes by the fence, and his owner, a boy called Tom, waits by the gate.",
          "Tom opens the gate.", "Three old men, neighbours from the farm, sit on the bench.",
          "Further off, near a line of old willows, a woman is mending a net."},
         {"pony+owner", "owner", "man", "woman"}},
        // A gang or a crew is people after animals too; a mate whose usual sense is a person is no animal's;
        // a tool's sense before a part's that texts never use.
        {{"A heron stands in the reeds.", "The gang stops work and sits down on the bank.",
          "A gull lands on the rail.", "The mate coils the ropes on the deck.",
          "The carpenters work on the roof.", "Their hammers ring out across the yard."},
         {"heron", "gang", "gull", "mate", "carpenter", "hammer"}},
        // A made thing another sense names, among made things of its kind; stations and flags are things.
        {{"A barge and a fishing boat lie at the quay.", "The tug tows the barge out to sea.",
          "The fire station stands at the end of the lane.", "The flag flutters over the tent."},
         {"barge+boat", "tug", "station", "flag"}},
        // Toys are things; a name after "a boy of twelve"; two names set off after one plural.
        {{"The boys fly box kites on the hill.", "The kites climb into the wind.",
          "His helper, a boy of twelve named Otto, sweeps the floor.", "Otto empties the pan.",
          "Her two pickers, Ana and Rui, come in from the rows.", "Rui carries the crates."},
         {"boy", "kite", "helper", "helper", "picker", "picker"}},
        // A name makes a person of a role whose usual sense is no one; a word no lexicon has, said as many,
        // by its singular; another phrase of the place after the first; a made thing of no kind one names; a
        // gathering of people; a group after an article the grammar read as a verb.
        {{"The hand, Ivo, sits by the gate.", "Ivo waves to the driver.",
          "The netmakers sit on the quay and mend their nets.",
          "Among the warm stones near the huts, the toads come out to feed.",
          "Among the old sacks round the barrels, the mice come out to eat.",
          "The slabs are stacked by the wall.", "The audience claps at the end of the song.",
          "The crew go home to their beds."},
         {"hand", "hand", "netmaker", "toad", "mouse", "slab", "audience", "crew"}},
        // "One of" many things is one of them, which a later "it" may mean.
        {{"The boy picks up one of the kittens, and it mews at him."}, {"boy+kitten"}},
        // "It" with the light or the hour is no thing; nor is the subject of a clause led by "by the
        // time"; what is smelt of a thing is no thing.
        {{"The old mill stands by the stream.", "By nine it is dark outside.", "It is late now.",
          "By the time the bread is out, the sun has risen over the roofs.",
          "The smell of bread drifts down the lane."},
         {"mill", "-", "-", "-", "-"}},
        // A name after an adjective, before its thing; two names given at once; a name after its thing's
        // clause.
        {{"Old Tomas, the miller, opens the sluice.", "Tomas watches the wheel.",
          "Two pickers called Ana and Rui walk up the row.", "Rui carries the crate.",
          "The man who keeps the boats, Hamid, rows across.", "Hamid ties the rope."},
         {"miller", "miller", "picker", "picker", "man", "man"}},
        // A word the same in both numbers, said with a plural verb, is what a later "they" means.
        {{"The deckhands pull on the ropes.", "The herring are silver and blue, and they shine like coins."},
         {"deckhand", "herring"}},
        // A shape's word for a thing of that shape; a furnace, a tube; food someone made, and the creature a
        // meat is named for; a workplace, but not a farm.
        {{"The wedges ring under the mallets.", "The kiln glows all night.", "The barrels sit in the cellar.",
          "The loaves cool on a rack by the door.", "The chickens scratch in the yard.",
          "The ropewalk goes dark.", "The farm lies below the hill."},
         {"wedge", "kiln", "barrel", "loaf", "chicken", "ropewalk", "-"}},
        // A person the last sentence spoke of is "he" before a "he" of longer ago; "it" with a measure is the
        // thing measured.
        {{"A ginger tomcat sleeps on the wall.", "He wakes when the sun reaches him.",
          "The goats belong to a herdsman called Vasil, who milks them at dawn.",
          "Every evening he counts them at the gate.", "A narrowboat lies at the quay.",
          "It is seventy feet long and painted green."},
         {"tomcat", "tomcat", "goat", "herdsman", "narrowboat", "narrowboat"}},
        // "Her" said as what the subject's verb reaches is never that subject.
        {{"The boat lies on the slip.",
          "The boatman, a tall thin man called Olaf, walks around her once before he goes home.",
          "He runs a hand along her side."},
         {"boat", "boatman", "boatman"}},
        // Some of many said before; a pair said with a plural verb; a verb's "-s" form is no noun's "-ing".
        {{"The collies wait by the gate.", "Most of them are black and white collies.",
          "In the afternoon a pair of house martins begin to circle the eaves.",
          "One ewe breaks away and makes a run for the wall, and a groan goes up from the crowd."},
         {"collie", "collie", "martin", "ewe"}},
        // A name set off at the sentence's end, after a thing said with a place.
        {{"A young shepherd called Dafydd walks out to the post with his dog, Gwen.",
          "Gwen drops flat in the grass."},
         {"shepherd", "dog"}},
        // What a sentence calls "it" is not its "she", and "she" goes on meaning the one the last sentence
        // called "her".
        {{"A diver called Suri drops the oysters into the basket at her side.",
          "A moray eel watches her from a crack in the rock.",
          "It will not bother her if she leaves it alone.",
          "After a minute, she kicks up toward the light with a heavy basket."},
         {"diver", "eel", "eel", "diver"}},
        // What is sensed of things is none of them; a clause said of a subject without "that", and one led
        // by "than", are no main clauses; ones the words set apart are no kind word for those said before;
        // a creature's young said with a possessive; "her" said as an object is no subject said after it.
        {{"The geese graze by the poplars.", "A wren sings in the hedge.",
          "Their long shadows stretch across the beds.",
          "The shadows of the hives stretch out across the grass.",
          "A woman in a straw hat cuts sweet peas, and their scent drifts across the plots.",
          "The weed they want is the tangle, the long brown kelp at the edge of the tide.",
          "The tractor is older than he is, and it coughs before its engine catches.",
          "A woman called Annie and her daughters pour the tea.",
          "The children of the village sit on the wall.", "A roe doe and her fawn step out of the bracken."},
         {"goose", "wren", "-", "-", "woman", "-", "tractor", "woman+daughter", "child", "doe+fawn"}},
        // A part of a body where no creature is there to have it, and a whole the word's other sense is a
        // part
        // of is: a clock's hands.
        {{"High above the square, the old clock tower rises over the roofs.",
          "For three days now the hands have stood still at twenty past four.",
          "A farmer walks along the row.", "The hands are cold and wet."},
         {"tower", "hand", "farmer", "-"}},
        {{"The shepherd stands by the post, and he whistles.", "The dog drops flat in the grass.",
          "The ewes lift their heads and stare at her, and one of them stamps a foot.",
          "The shepherd gives a low whistle, and she walks on towards them."},
         {"shepherd", "dog", "ewe", "shepherd+dog"}},
        // A name is the thing its sentence opens with, whatever is set beside it ("an old man", a breed said
        // with a capital, "the farmer's eldest son"), and after a word of place; a family's name with its
        // article; a made thing of a made thing already spoken of is part of that one.
        {{"The burner, an old man called Walter, has bricked up the doors.", "He feeds the fires with coal.",
          "Walter sleeps in a little hut.",
          "The oldest sow, a huge ginger Tamworth called Duchess, leads the way.",
          "Duchess has found a wallow.", "Ewan, the farmer's eldest son, stands at the tiller.",
          "When the boat bumps, Ewan throws a rope.", "It belongs to Jess, a young farmer who owns the sows.",
          "Jess drives the truck back down the track."},
         {"burner", "burner", "burner", "sow", "sow", "son", "son", "boat", "farmer"}},
        {{"A family called the MacLeods lives on the island, and they keep sheep.", "The MacLeods work hard.",
          "A train rattles along the embankment, and its whistle sounds thin and small."},
         {"family", "family", "train"}},
        // A noun the lexicon also knows as an adjective, before a helping verb; one spelt the British way,
        // which the grammar knows only as a verb; a machine set beside the land it stands on is not the land.
        {{"The tender has brought fresh water.", "A team of moulders stands at the benches.",
          "The moulders wash the clay from their arms.",
          "There is only one tractor on the island, a little grey machine that is older than the farmer.",
          "The whole island glows."},
         {"tender", "moulder", "moulder", "tractor", "-"}},
        // A place said first in phrases of its own, then the verb and its subject; a clause "and" joins to a
        // clause led by "where" with no comma before it is led by "where" too.
        {{"Out drops a brick, as neat as a loaf from a tin.",
          "Down the walk, with their backs to the wheel, go the spinners.",
          "Beyond it lies the harbour, where the fishing boats ride at their moorings and the gulls wheel "
          "over "
          "the quay."},
         {"brick", "spinner", "-"}},
        // A pair said with a verb that agrees with the creatures, after a place set off by a comma and after
        // a
        // clause that ends in an adjective; a sort of made thing one films, said itself.
        {{"Above the hill farm, a pair of red kites circle slowly on the warm air.",
          "Along the main drain, where the water is deep and slow, a pair of otters have their holt.",
          "At the far end of the hall, the furnace has been burning since four o'clock."},
         {"kite", "otter", "furnace"}},
        // A name right after its thing said as someone's; main clauses ", and" joins that the grammar tangles
        // when read as one are read each alone.
        {{"The master founder, a broad grey-haired man named Arthur, has worked here since he was fifteen.",
          "Arthur's son Tom, the youngest of the team, keeps an eye on the heat.", "Tom strikes the bell.",
          "The ranger is a young man from the valley, and he carries the water jugs up the hundred and "
          "twelve "
          "steps two at a time."},
         {"founder", "son", "son", "ranger"}},
        // A phrase that names someone, though its last word is a part of a body; a British spelling in the
        // sense its American one usually has.
        {{"Her hired hand, a tall lad of seventeen, has come up with her.",
          "The moulds go into a press, which squeezes them slowly all night."},
         {"hand", "mould"}},
        // A structure that stands on its own is a thing, and so is a stone wall built across the land; a
        // likeness is said of a thing, not of the light; "a greedy old thing" is one.
        {{"High on a bald hill above the forest, a wooden tower stands on four steel legs.",
          "The old stone walls run up the hill in crooked lines.",
          "A little further on, a kingfisher is perched on a stake.", "It is as bright as a jewel.",
          "It is a greedy old thing, and it would eat the willow too."},
         {"tower", "wall", "kingfisher", "kingfisher", "kingfisher"}},
        // A made thing's part said as its is that thing; a participle after the verb of a place said first.
        {{"The truck's ramp comes down with a clang, and the dogs sort the bullocks from the cows.",
          "At the back of the herd rides the hired hand, a lanky young man called Dai, on a stout grey cob."},
         {"truck+dog", "hand"}},
        // A name given by what the subject is said to be is the subject's; names given to what a possessive
        // means, a name each.
        {{"The skipper's deckhand is his nephew, Rory, a quiet lad of twenty.",
          "Rory coils the ropes on the deck.", "Her helper is a boy of twelve called Sami.",
          "Sami carries the buckets to the cart."},
         {"deckhand", "deckhand", "helper", "helper"}},
        {{"The pony is called Biscuit, and she is twelve years old.", "Biscuit trots to the gate.",
          "At dawn the old keeper, John Hart, unlocks the gate.", "John walks along the wall.",
          "John Hart stops by the pond."},
         {"pony", "pony", "keeper", "keeper", "keeper"}},
        {{"Two old horses stand in the stable.",
          "Their names are Bill and Ben, and they have pulled the barge together for years.",
          "Bill leads the way along the towpath."},
         {"horse", "horse", "horse"}},
        // What a participle after a comma says of a part is no clause of its own; a made thing's "its" part
        // is
        // that thing, a creature's own made thing is not; a person's hands are the person.
        {{"The keeper lifts a puffin from the burrow and holds it still, its feet kicking at the air.",
          "The warden takes a gull from the net and weighs it, its wings pinned against her arm.",
          "The oven is lit before dawn.", "Its iron door glows with the heat.",
          "The mixer starts with a shudder, and its paddle turns slowly.",
          "The ringer takes a gull out of its bag.", "The farmer's hands are cold."},
         {"keeper", "warden", "oven", "oven", "mixer", "ringer", "farmer"}},
        // A kind word after two things of its kind is the kind; "they" after doers "and" joined is them; "a
        // pair of" a creature the grammar does not know.
        {{"A few coots paddle out, and then two moorhens follow.",
          "The birds feed along the edge of the reeds.",
          "The shepherd and his son walk out, and they open the gate.",
          "Then a pair of goldeneye arrive, diving as they come."},
         {"coot+moorhen", "bird", "shepherd+son", "goldeneye"}},
        // A word means the sense the words around it name ("a shower of rain": the weather; "a ring of iron":
        // the wheel's tyre, not its band).
        {{"A shower of rain drums on the tin roof of the barn.",
          "The smith heats a hoop of iron in the fire.",
          "The tyre is a ring of iron that shrinks as it cools."},
         {"-", "smith", "tyre"}},
        // The thing said after the verb where a place, or a doing, is said first; a ruff of fur is no bird.
        {{"Guarding the gate is an old grey goose.", "Walking is good exercise for the horses.",
          "Behind her trots her pony, a fat little grey.", "In the corner is a small iron stove.",
          "The collie has a thick ruff of fur around her neck.", "She lies down by the stove.",
          "After lunch the shepherd goes back up the hill."},
         {"goose", "-", "pony", "stove", "collie", "collie", "shepherd"}},
        // A kind of the doer set beside it after a comma is that doer; a noun the grammar made a verb after
        // "a",
        // "of" or "each" has no subject.
        {{"Two red deer graze on the slope.",
          "In their summer coats they are handsome animals, the stags with dark manes and a white patch "
          "behind "
          "each ear.",
          "Over the reeds come the first geese, big grey birds that fly in long lines and call like a pack "
          "of "
          "hounds."},
         {"deer", "deer", "goose"}},
        // A name the script writes with a capital inside a sentence is a name, though the lexicon knows the
        // word (a bird, a verb); what is set beside it after any word is its thing, one of those said after
        // "of" too; a name of two words is said after by its first.
        {{"Martin, the skipper, stands at the wheel.", "Martin steers the trawler out past the buoys.",
          "Here lives Rob Dyer, a small grey-haired thatcher who has worked these roofs for years.",
          "Rob climbs the ladder with a bundle of reed.",
          "Pip, the smallest of the terriers, sits by the door.", "She watches Rob and Martin."},
         {"skipper", "skipper", "thatcher", "thatcher", "terrier", "terrier"}},
        // A boat's name of two words after "called"; an article and its noun are no phrase of the lexicon
        // ("a gate"); a distance said first; a group of people owned by a possessive.
        {{"At the quay, a blue launch called the Morning Star waits for the tide.", "He opens a gate.",
          "The gate swings shut behind him.", "A little way off, a grey heron stands in the shallows.",
          "The Morning Star has a crew of three.", "Its crew, two brothers from the town, coil the ropes."},
         {"launch", "-", "gate", "heron", "launch", "crew"}},
        // A possessive is never followed by a verb, nor a thing's word read as the participle of the word
        // that says what it is like; a number the grammar made the subject is its thing's; "and" joins a
        // person to the subject before a verb the grammar read as a participle.
        // A wide sort of animal with no creature before it is itself, never a thing or a person before.
        {{"His saw bites into the log.", "On the hill stands a small white cottage with a green door.",
          "Along the lane stand a dozen old cottages.",
          "The farmer and the boy run to shut the sluice gates.", "The animal stops by the gate."},
         {"saw", "cottage", "cottage", "farmer+boy", "animal"}},
        // A word of order said first, then the verb and its thing; a place with "in" and a verb the grammar
        // reads as a command; a noun the lexicon has and the grammar lacks, before a verb that is also a
        // noun; things joined by "and" are no word the lexicon runs together ("rod and iron": no andiron).
        {{"Next comes a tall wooden cart, which carries the hay.",
          "In its window sit jars of every size, from tiny pots to a tall glass bottle.",
          "Ewan, the ferryman, ties up at the jetty.", "Ewan steers by feel in the fog.",
          "He fixes the gate to the post with a hazel rod and iron hooks."},
         {"cart", "jar", "ferryman", "ferryman", "ferryman"}},
        // An adverb of time said first, then the verb and its subject, which the grammar leaves unlinked
        // or reads as a verb; a phrase with a verb of its own after it is no such subject. A vehicle "of"
        // people is theirs, not them. A word made to name one who does a thing names the worker before a
        // bird or a substance. A subject after a place phrase with an article of its own.
        {{"Then come the masons from the quarry down the road, wiping the dust off their hands.",
          "Soon come the first swallows of the year, skimming low over the pond.",
          "By evening the last boats have tied up below the lock.",
          "The vans of the traders crowd the square.", "The builders arrive at eight.",
          "The weavers sit at their looms.",
          "A fox barks by the gate, and somewhere in the dark the deer are moving."},
         {"mason", "swallow", "boat", "van", "builder", "weaver", "fox+deer"}},
        // A second doer after ", and" and a place, the first clause's after a place with no comma; a number
        // said alone; "after a while": a time, not a clause; a first and a family name, and names set off
        // after the many a sentence opens with, one named there as a man.
        {{"A heron stands in the reeds, and above it the swallows skim the water.",
          "Out in the bay the fishing boats are heading home, and a gull follows them.",
          "The lambs come down from the fell.",
          "Twelve are still missing, and the shepherd goes back for them.",
          "A badger snuffles along the hedge.", "After a while it turns into the wood.",
          "Two wardens climb out of the van, Ruth Pengelly and a tall man called Owen.",
          "Ruth checks the nets.", "Owen writes in the log."},
         {"heron+swallow", "boat+gull", "lamb", "lamb+shepherd", "badger", "badger", "warden", "warden",
          "warden"}},
        // What a name is said to be: a word whose usual sense is no person, after the copula that follows a
        // sentence where the name acts, its first name a word too; after ", but" and a time; an animal.
        {{"Martin Brennan runs the forge beside the river.",
          "He is the iron founder, like his uncle before him.", "Then Martin lifts the ladle."},
         {"founder", "founder", "founder"}},
        {{"Nell keeps the tea room by the harbour, but on winter evenings she is the coxswain of the "
          "lifeboat.",
          "Nell pulls on her boots."},
         {"coxswain", "coxswain"}},
        {{"The shepherd has two dogs.", "Nell is a small black collie with a white chest.",
          "Nell crouches by the gate."},
         {"shepherd", "collie", "collie"}},
        // An owned group of creatures is the creatures; the subject of a clause said without "that" of what a
        // verb acts on is none; nor is a participle's part after a comma, nor a noun the grammar gives a past
        // form after the sentence's verb; "her" of "Tom, her apprentice," is not the apprentice's.
        {{"The carter fixes the wheel.", "His herd of red goats has broken through the fence.",
          "The baker opens the shop, and she knows what every fisherman in the village wants.",
          "She is the first baker the village has had in ten years.",
          "The van pulls away from the gate, its lights flashing like stars.",
          "The foal trots beside his mother with his tail held up high.", "The smith lights the forge.",
          "Tom, her apprentice, arrives on a bicycle, shaking the rain from his hood.",
          "He is eighteen, and he came from the coast last spring."},
         {"carter", "goat", "baker", "baker", "van", "foal", "smith", "apprentice", "apprentice"}},
        // "It is" an animal that no thing before is a kind of, where the last sentence spoke of none: that
        // animal; a kind word after a thing of its kind said earlier in its own sentence is that thing.
        {{"A wren hops along the wall.", "The farmer finds something in the hay.",
          "It is a field mouse, no bigger than his thumb.", "Three sparrows sit on the gate.",
          "Two crows land on the fence, and the birds call loudly."},
         {"wren", "farmer", "mouse", "sparrow", "crow"}},
        // A name the lexicon knows as a word, set beside a thing it lacks.
        // ... and one said after a number of things' lengths.
        {{"Beside the shop, Joy, the postwoman, props her bicycle against the wall.",
          "Joy waves to the baker.", "Two doors down, Maggie, the grocer, sweeps the step."},
         {"postwoman", "postwoman", "grocer"}},
        // A family name with a capital inside it, a name's possessive and a name among the words set beside
        // a name.
        {{"Fiona McLaren, the shepherd, walks up the hill.", "Fiona opens the gate.",
          "Ewan, Fiona's son, follows with the dog.", "Ewan whistles.",
          "Nell, the Ardmore piper, plays at the gate."},
         {"shepherd", "shepherd", "son", "son", "piper"}},
        // A family after one animal said alone is no family of the animals said before that.
        {{"The goats graze along the ridge.", "A cuckoo calls from the birch scrub.",
          "Inside the tent, the family eats stew from tin bowls."},
         {"goat", "cuckoo", "family"}},
        // A word neither the grammar nor the lexicon has, a noun run before a person's word, is a person of
        // its own; main clauses joined by ", and" read apart where the grammar joins a noun list across them.
        {{"Behind him comes a woman with twin boys.",
          "The postwoman stops for a coffee on her round, and she tells the baker the news.",
          "At nine o'clock the farmer opens the top gate, and the boys walk slowly round behind the flock."},
         {"woman", "postwoman", "farmer+boy"}},
        // What a name is, said anywhere in the script, is that name from its first word: by a copula after
        // the name, after names joined by "and", or after "he" or "she" of the sentence before, whose one
        // name
        // does something; over a plain woman or a friend; the one of many; a family name said alone.
        {{"Ines pegs the nets along the quay.", "A woman called Rosa brings the coffee.",
          "Rosa is the harbourmaster, and she knows every boat.", "Ines is the eldest of the menders.",
          "At noon Piet Kramer ties up his boat.", "He is the skipper of the Anna.", "Kramer waves.",
          "Ines and her old friend Jana are both menders now.", "Jana sews quickly."},
         {"mender", "harbourmaster", "harbourmaster", "mender", "skipper", "skipper", "skipper", "mender",
          "mender"}},
        // Main clauses joined by ", and" where the grammar reads the first one's verb as a noun; a creature
        // the
        // sentence goes on to call "it" is not its "she".
        {{"The radio crackles with the forecast, and the old boatman listens by the stove.",
          "The shepherdess walks along the wall.",
          "One lamb is shivering badly, and she wraps it in a sack."},
         {"radio+boatman", "shepherdess", "lamb+shepherdess"}},
        // Kin said of someone whose own word is known: the inverse tie names that one, by a possessive or by
        // a name's; kin of no known tie stays the kin.
        {{"Hugh Parry runs the mill with his son Owen.", "He is the miller.", "Owen carries the sacks.",
          "Owen and his father load the cart.", "The baker's daughter, Ruth, opens the shop.",
          "Her father kneads the dough.", "His mother waves from the door."},
         {"miller", "miller", "son", "son+miller", "daughter", "baker", "mother"}},
        // A name given after "he is", of the one the sentence before spoke of; a role said after a word of
        // when; the one among the words set beside a name before a word that names no one; a name's kin.
        {{"A thatcher has set his ladder against the barn.",
          "He is Tom Webb, and he has thatched here for years.", "Tom climbs up.",
          "Sam Reed has fished this river since he was a small boy.",
          "Today he is a boatman, with a boat of his own.", "Sam rows across.",
          "In the morning Anna, the only potter left in the village, opens her shop.",
          "Anna's son Piet sweeps the step."},
         {"thatcher", "thatcher", "thatcher", "boatman", "boatman", "boatman", "potter", "son"}},
        // One of many said to be a plain woman is one of them; the one of a number of them set beside a name.
        {{"One of the drovers this year is a woman called Ilse Berg, who farms by the lake.", "Ilse waves.",
          "Piet, the younger of the two drovers, opens the gate.", "Piet whistles."},
         {"drover", "drover", "drover", "drover"}},
        // A narrower kind after "he is" is the creature just said, not one named long before; a named
        // creature's word is that one, not another named creature of a narrower kind.
        {{"The vicar's great-grandfather built the tower.", "A scruffy dog trots over from the stall.",
          "He is a mongrel with one white ear.", "Bruna is a curly brown dog.", "Lupo is a grey mongrel.",
          "Suddenly Bruna stops and starts to dig."},
         {"great-grandfather", "dog", "dog", "dog", "mongrel", "dog"}},
        // One or some of the many said before, by a superlative alone; what one of them is said to be is a
        // figure of it, which may be "he" or "she", said after by its figure's word, first after "out".
        {{"The puppeteer sets the puppets out on a blanket.",
          "The oldest is a little carved queen with a chipped nose.", "Her crown is chipped.",
          "Out pops the little queen.", "The queen bows."},
         {"puppeteer", "puppet", "puppet", "puppet", "puppet"}},
        {{"First the pipes must come out, every one of them.",
          "The biggest are as tall as a lamp post, and the smallest is no longer than a pencil."},
         {"pipe", "pipe"}},
        // A measure said by one thing of a sort names no thing; a made thing said to be a creature.
        {{"The fliers are unpacking a kite the size of a barn.", "It comes out of a long canvas bag.",
          "It is a dragon, thirty metres long.", "Then the dragon lifts off the grass."},
         {"flier", "kite", "kite", "kite"}},
        // A name said after "she is called", of what "she" means.
        {{"There are eight divers on the boat this morning.", "The oldest among them is seventy.",
          "She is called Emi, and she has dived off these rocks for fifty years.",
          "Emi takes three deep breaths."},
         {"diver", "diver", "diver", "diver"}},
        // A stuff someone works is a thing; the ground is not.
        {{"The wool is dried on long racks.", "Then the leather is oiled and left in the sun.",
          "The mud is deep by the gate."},
         {"wool", "leather", "-"}},
        // What a name is, said as someone's to someone, as what they work as, or as the best of a sort.
        {{"Ifan lives at the top of the lane.", "He is Bryn's neighbour, and he keeps bees.",
          "Ifan lifts a frame from the hive.", "Later Sioned arrives with the milk.",
          "She has worked here for a year as Nia's assistant.", "Sioned carries the churn to the dairy.",
          "Hana sells noodles by the bridge.",
          "She is the finest cook in the town, and her stall is always busy.", "Hana stirs the pot."},
         {"neighbour", "neighbour", "neighbour", "assistant", "assistant", "assistant", "cook", "cook+stall",
          "cook"}},
        // Not what someone did as another did it; a title is no first name.
        {{"Huw has made boots for forty years, as his father did before him.", "Huw is the cobbler here.",
          "Huw cuts the sole.", "Mrs Ellis is at the gate, and her dog barks at the van."},
         {"cobbler", "cobbler", "cobbler", "woman+dog"}},
        // A long opening phrase set off by a comma; a closing one with a word the grammar lacks.
        {{"In a small yard at the back of the old mill, a grey van waits by the gate.",
          "The old carts stand at the back of the barn, on the cobbles nearest the door."},
         {"van", "cart"}},
        // What is worn is a thing where it is no one's; a plural that is a word of its own in slang is the
        // singular's plural.
        {{"The finished boots stand in a row on the shelf.", "The farmer crosses the yard.",
          "Her boots are caked with mud.", "The threads are hung up to dry."},
         {"boot", "farmer", "farmer", "thread"}},
        // A plural that is a word of its own is still said by its singular; those who do a thing, not
        // where it is done.
        {{"The stalls stand in rows under the awnings.", "The chains lie on the riverbed.",
          "Then the cleaners arrive with brooms.", "Behind the case lies the bellows."},
         {"stall", "chain", "cleaner", "bellows"}},
        // One who works a machine is said to be one.
        {{"Ceri brings in the last bus of the night.",
          "She has been a driver for twenty years, and she knows every bend.",
          "Ceri parks the bus in the yard."},
         {"driver", "driver", "driver"}},
        // A word's other sense the whole script speaks of, wherever it is said.
        {{"The organ stands on the west wall of the church.", "Its pipes rise almost to the roof.",
          "The wind from the bellows makes the pipes sing.", "No other instrument in the county is as old."},
         {"organ", "organ", "-", "instrument"}},
        {{"The surgeon lifts out the organ.", "It is the liver of a cow."}, {"surgeon", "-"}},
        // Only "and" joins doers: a clause after ", but" adds none.
        {{"The farmer tries the gate, but the bull stands in the way.", "Then the bull walks off."},
         {"farmer", "bull"}},
        // A thing set off after a name, read without it; an animal's word beside a name, the animal.
        {{"Nell, his old dog, lies curled by the stove.",
          "Bosun, the old grey seal, hauls out on the rocks."},
         {"dog", "seal"}},
        // What a name is, said of the one the sentence before names (a name that does nothing, one said with
        // a word of how), in a later clause, as the subject the name is, or as one from somewhere set off by
        // the name; a compound's head; one whose usual sense is an animal.
        {{"Down at the quay stands a woman called Hilde, with a knife in her belt.",
          "She is a net mender, and she has worked here all her life.", "Hilde threads the needle."},
         {"mender", "mender", "mender"}},
        {{"Petra Lind and her old horse, Max, come down the track.",
          "She has ploughed these fields for years, and she is the best ploughman in the district.",
          "Olaf hardly speaks at the wheel.", "He is the ferryman, and the river is his."},
         {"ploughman+horse", "ploughman", "ferryman", "ferryman"}},
        {{"The first rider to go out is Nell Harper, on a grey pony.", "Nell waits at the line.",
          "Tonight a roper from Texas, Dale Boone, has drawn the black calf.",
          "Dale ties his rope to the horn."},
         {"rider", "rider", "roper", "roper"}},
        // The woman whose name and work a later sentence says is that work from her first sentence on.
        {{"A woman comes up the path.", "Her name is Ida Berg, and she is the head gardener of the estate.",
          "Ida kneels by the roses.", "Tilly Vance waits by the gate.",
          "She is ten, and she is the youngest racer the club has ever had.", "Tilly climbs in."},
         {"gardener", "gardener", "gardener", "racer", "racer", "racer"}},
        // A boat's name of two words after "she is called the"; not a later clause that says how she looks.
        {{"A boat waits at the quay.", "She is called the Elsa Marie, and she is painted white.",
          "The skipper hauls in the anchor, and the Elsa Marie turns for home."},
         {"boat", "boat", "skipper+boat"}},
        // A main clause after ", and there are": what is there joins the doers.
        {{"The first basket comes up streaming with water, and there are two eels inside it, black and "
          "angry.",
          "The bucket comes up streaming with water, and there are three frogs inside it."},
         {"basket+eel", "bucket+frog"}},
        // A name the script says nothing more of is a man or a woman, as the pronouns after it say; what a
        // name is, said after a phrase of when.
        {{"Greta Lund walks down the lane with a basket.", "She stops at the gate.", "Greta opens it.",
          "Early in the morning Piet crosses the yard.", "He feeds the hens.",
          "Not far off, Kimi is gathering shells from a ledge.",
          "At thirty she is the oldest diver on the boat, and she learned the work from her mother.",
          "Kimi surfaces."},
         {"woman", "woman", "woman", "man", "man", "diver", "diver", "diver"}},
        // A group said with how many it holds; not creatures said with their number.
        {{"A team of six pulls the boat up the beach.", "A herd of forty cows moves on."}, {"team", "cow"}},
        // A role said with where; two names set off before the many they are; a name first said as a plain
        // man after a sentence of one who has none; a place word before a name is no thing of its own.
        {{"Ivo is the blacksmith here, and he has worked the forge for years.", "Ivo lifts the hammer.",
          "Jago and Wenna, two children from the village, run along the beach.", "Jago finds a crab.",
          "The ferryman comes down to the jetty.", "Mr Pryce is a tall, quiet man of sixty.",
          "Mr Pryce unties the rope.",
          "Two stalls along, Mabel, a jam maker from the next village, is setting out her jars.",
          "Mabel smiles."},
         {"blacksmith", "blacksmith", "child", "child", "ferryman", "ferryman", "ferryman", "maker",
          "maker"}},
        // A named animal set beside whose it is, a person's or many's, is that one's kind; a name said after
        // ", and her name is".
        {{"Morwenna is the innkeeper.", "Morwenna's dog, a wiry terrier called Rusty, waits by the door.",
          "Rusty barks at the postman.", "The twins' cat, a fat tabby called Pudding, sleeps on the step.",
          "Pudding yawns.", "A grey horse stands by the fence.",
          "She is an old carthorse, and her name is Hazel.", "Hazel shakes her mane."},
         {"innkeeper", "dog", "dog", "cat", "cat", "horse", "horse", "horse"}},
        // A group with a plural verb, by its family's name too; fungi are things, lichen the ground's cover;
        // a
        // clause led by "whatever".
        {{"The crew have hauled the nets aboard.", "The Tregarthen family have farmed here for a century.",
          "The morels grow under the old elms.", "They are brown and wrinkled.",
          "The lichen spreads over the rocks.", "Whatever the keeper says, the old ram stays in the field."},
         {"crew", "family", "morel", "morel", "-", "ram"}},
        // "They" after two people said one at a time, each called "he" or "she"; a word whose senses the
        // texts hardly counted names the thing one films ("caravan", not the procession).
        {{"The waller walks up the field, and he looks at the gap.",
          "His niece follows with the bag, and she hands him a stone.", "They use no string.",
          "The caravans stand in a row behind the barns."},
         {"waller", "niece", "waller+niece", "caravan"}},
        // A role said as what someone calls themself or works or trained as; a name given to one of the
        // many said before, as "the oldest of them"; an owner's name opening the sentence; a plural made
        // with "es" whose base less one letter is another word.
        {{"Hester Vaughan walks the headland.", "She calls herself a grower.", "Hester waves.",
          "Meg Hollis trained as a nurse in Leeds.", "Meg smiles.", "Ivo Kerr works as the cook on the boat.",
          "Ivo stirs the pot."},
         {"grower", "grower", "grower", "nurse", "nurse", "cook", "cook"}},
        {{"Three giraffes stand in the straw.", "The oldest of them, Juno, came here as a calf.",
          "Juno stands as still as a statue while the vet trims her hooves.",
          "Ben's old dog lies in the doorway.", "Penhale's battered van stands in the lane.",
          "Each crate holds twenty bunches of radishes.", "The crosses stand on the hill."},
         {"giraffe", "giraffe", "giraffe", "dog", "van", "crate", "cross"}},
        // Some of the many said before, told by where they are; a person named by a word made for one who
        // does a thing, whatever the word's usual sense.
        {{"The tiles come out of the kiln.", "The ones nearest the door are black.",
          "Two charcoal burners live in the wood."},
         {"tile", "tile", "burner"}},
        // "Both" after "and", which the grammar would read as a pair of its own; a pair said with a singular
        // verb.
        {{"The ferryman and both his dogs walk home.", "A pair of swans glides past."},
         {"ferryman+dog", "swan"}},
        // A name first said after a sentence of no one, with no man or woman said of it, is not the first
        // word of that sentence the lexicon has some person's sense for.
        {{"One shed is the back half of a railway carriage, painted green.",
          "Stan Webb is always the first to arrive.", "He is a keen gardener."},
         {"shed", "gardener", "gardener"}},
        // A role said after another verb, after a comma between words of what sort, or after a comma that
        // follows words naming no one; a family name that is a word too.
        {{"At nine o'clock Mary Field crosses the yard.", "She owns the farm and is its head shepherd.",
          "Mary whistles."},
         {"shepherd", "shepherd", "shepherd"}},
        {{"Owen Rees mends the wall.", "He is a tall, quiet mason from the next valley.",
          "Owen lifts a stone."},
         {"mason", "mason", "mason"}},
        {{"Ada Lloyd sweeps the step.", "She is ninety now, the oldest weaver in the town.", "Ada smiles."},
         {"weaver", "weaver", "weaver"}},
        // "He is" past a sentence that speaks of no one.
        {{"Down by the river, a tall man called Aled is mending a net.",
          "The gulls wheel over the water, calling.", "He is a fisherman from the harbour town.",
          "Aled waves."},
         {"fisherman", "gull", "fisherman", "fisherman"}},
        // A named one's role word is that one, not a narrower kind said since.
        {{"The driver, Ben, parks the van.", "A chauffeur in a grey cap walks past.", "The driver waves."},
         {"driver", "chauffeur", "driver"}},
        // "Beside her" after a thing said of her may be her.
        {{"The nurse drives up the lane in a small car, with a basket of eggs on the seat beside her.",
          "She has worked here for years."},
         {"nurse", "nurse"}},
        // A thing's owner before a word the grammar may take for a plural noun ("lies"): the owner's, not
        // "is".
        {{"The mill's cat lies on a sack by the stove."}, {"cat"}},
        // "The way" a preposition leads opens no clause of manner.
        {{"On the way back the tractor stops at the gate, and the farmer climbs down.",
          "All the way down the hill the cart rattles."},
         {"tractor+farmer", "cart"}},
        // A shape's word that names something built is that building.
        {{"A copper dome shines above the roofs of the old town."}, {"dome"}},
        // "Them" said again after a comma is not the first of a list.
        {{"The pickers come up the lane.", "There are twenty of them, women and girls from the village."},
         {"picker", "picker"}},
        // A preposition keeps the noun phrase after it: the place said first, the thing after its verb.
        {{"At the top of the lane, beside the chapel, stands the little school, "
          "with a bell and a clock above the gate."},
         {"school"}},
        // Two names, then what they both are; a given name that is also a word opens the sentence.
        {{"Pat and Malcolm climb the steps to the lookout.", "They are volunteer watchkeepers.",
          "Pat opens the logbook."},
         {"watchkeeper", "watchkeeper", "watchkeeper"}},
        {{"Ruth unlocks the shed.", "Behind her comes Dennis with the flask.",
          "They are both beekeepers from the village.", "Dennis lifts the first lid."},
         {"beekeeper", "beekeeper", "beekeeper", "beekeeper"}},
        // A work the lexicon knows only as a man; a plain man, where nothing says more.
        {{"Peter Hale walks along the bank.", "He has worked here all his life.",
          "He has been the decoyman since his father died."},
         {"decoyman", "decoyman", "decoyman"}},
        {{"Aled is a young man from the village.", "Aled mends the nets."}, {"man", "man"}},
        // An animal's name that is a made thing's word; a breed said with a capital; an owner's animal.
        {{"Biscuit is a fat Shetland pony with a white blaze.", "Biscuit trots to the gate."},
         {"pony", "pony"}},
        {{"The farm's old pony is called Biscuit.", "Biscuit trots to the gate."}, {"pony", "pony"}},
        // A plain man or woman said after to be someone is that one throughout.
        {{"At noon a man comes in from the cold with a sack over his shoulder.",
          "He is Arthur, the shepherd from the top farm, and he has brought a fleece.",
          "He sets it down by the door."},
         {"shepherd", "shepherd", "shepherd"}},
        {{"A woman steps off the bus with a basket.", "She is Mair, a farmer from the hill.",
          "Mair walks up the lane."},
         {"farmer", "farmer", "farmer"}},
        // What a name does in one sentence and works as in the next.
        {{"Beside the window sits Elin, a young woman in a green apron.",
          "She came to the bakery as an apprentice last spring.", "Elin shapes the loaves."},
         {"apprentice", "apprentice", "apprentice"}},
        // The same past a sentence of no one.
        {{"At the end of the yard sits Huw, an old man in a cap.", "The hens scratch by the door.",
          "He came to the farm as a shepherd forty years ago.", "Huw lights his pipe."},
         {"shepherd", "hen", "shepherd", "shepherd"}},
        // "Once" that says when opens no clause.
        {{"At once every marmot on the slope dives into its burrow."}, {"marmot"}},
        {{"Once a week a tanker truck comes up the valley road."}, {"truck"}},
        // A time said first, before a name the grammar does not know.
        {{"Every morning at six Bronwen Price unlocks the door and lights the stove.",
          "She has run the cafe for twenty years, and her mother ran it before her."},
         {"woman", "woman+mother"}},
        {{"A curlew walks across the mud.", "Every few steps it stops and pulls out a worm."},
         {"curlew", "curlew"}},
        // A given name the lexicon has as a word is a man's or a woman's, by the grammar's list of names;
        // not a time or a plant a sentence opens with bare.
        {{"Tom feeds the hens."}, {"man"}},
        {{"Anna opens the gate."}, {"woman"}},
        {{"May brings the first swallows.", "Heather covers the hill."}, {"-", "-"}},
        // "The other" alone is the one of those said before that was not.
        {{"Two herons stand in the shallows.", "One of them has caught an eel.",
          "The other watches it enviously."},
         {"heron", "heron", "heron"}},
        // Kin said with their family's name.
        {{"The Larsen twins run up their drive with the black dog leaping around them."}, {"twin"}},
        // A word whose usual sense is a place, a way or a part of the body names the made thing where the
        // sentence says what it is built of, has or where it stands.
        {{"High on the ridge, above the last of the pines, stands a stone refuge with a red door."},
         {"refuge"}},
        {{"The old hall has tall windows and a slate roof."}, {"hall"}},
        {{"At the end of the hall stands a wooden chest."}, {"chest"}},
        // "The two of them", "both of them": two people, not the many things said last.
        {{"Gwen tips the apples into the mill.", "She is a farmer.",
          "Her father folds the cloths into parcels.", "The parcels are piled up on the press.",
          "Then the two of them turn the screw together."},
         {"farmer", "farmer", "father", "parcel", "farmer+father"}},
        {{"The shepherd and his son walk up the hill.", "The ewes follow them.",
          "Both of them stop at the gate."},
         {"shepherd+son", "ewe", "shepherd+son"}},
        // Eggs one films, and what they hatch into.
        {{"A moorhen has built her nest in the reeds.", "Six speckled eggs lie in the nest.",
          "In three weeks they will hatch into chicks.", "They will swim behind their mother."},
         {"moorhen", "egg", "chick", "chick"}},
        // Drops of rain are the rain, not a theatre's curtain.
        {{"The first heavy drops fall on the saddles, and the ponies turn their tails to the wind."},
         {"pony"}},
        // Main clauses ", and" joins, where the grammar joined the nouns either side and read the verb as a
        // noun.
        {{"The chairmaker treads on the pedal, and the billet spins fast toward him, then back again as the "
          "pole springs up."},
         {"chairmaker+billet"}},
        // A name, then what that one is: after "Her name is", "who" after the work, a kin word set off
        // before the name, a work said as a title, one of many set off after the name, the one a sentence
        // names among two.
        {{"Before dawn a young woman unlocks the gate of the yard.",
          "Her name is Ffion, and she is the farrier here.", "Ffion lights the forge."},
         {"farrier", "farrier", "farrier"}},
        {{"A woman in a green coat kneels by the hives.",
          "Her name is Nia, and she is the beekeeper who looks after them."},
         {"beekeeper", "beekeeper"}},
        {{"Her brother, Tomos, is a fisherman, and he brings the catch up from the quay.",
          "Tomos sorts the crabs."},
         {"fisherman", "fisherman"}},
        {{"Sergeant Lewis walks the line of horses.", "Lewis stops by the grey.",
          "Every morning Farmer Giles walks his cows to the river.", "Giles whistles as he goes."},
         {"sergeant", "sergeant", "farmer", "farmer"}},
        {{"Gwen, one of the pickers, fills her basket before noon.", "Gwen sings as she works."},
         {"picker", "picker"}},
        {{"The first to arrive is the cook, a tall man in a white apron called Bruno.",
          "He lights the big stove.", "Bruno tastes the soup."},
         {"cook", "cook", "cook"}},
        {{"A young woman called Jess, who helps Ruth in the dairy, carries the churns out to the cart.",
          "She is Ruth's apprentice.", "Jess lifts the last churn."},
         {"apprentice", "apprentice", "apprentice"}},
        // One of the animals said just before, by a word of age or size.
        {{"Two collies lie by the door.",
          "The older of the two is Fly, a black and white collie with one blue eye.",
          "Fly watches the gate."},
         {"collie", "collie", "collie"}},
        {{"Two greyhounds wait in the van.",
          "The bigger one, Rex, is six, and he has won every race this year.", "Rex steps down first."},
         {"greyhound", "greyhound", "greyhound"}},
        // "his" in a clause is the man the script has called "he", not the robin; so the robin stays "it".
        {{"Walter sweeps the shavings into a heap, and he whistles as he works.",
          "The robin comes every day at this hour, because Walter always leaves it a few crumbs from his "
          "breakfast on the windowsill.",
          "It perches on the handle of a saw and watches him."},
         {"man", "robin", "robin"}},
        // A work set beside a man is a person, whatever the lexicon's senses of the word; "them" is no thing;
        // "a long, patient face" is no patient; the cox is the one who steers, not the enzyme.
        {{"In the first boat sits the swan marker, a tall man in a scarlet jacket with a white feather in "
          "his cap.",
          "His name is Alistair, and he has counted the swans on this river for twenty years.",
          "Alistair leans out over the side."},
         {"marker", "marker", "marker"}},
        {{"Two donkeys doze by the wall.",
          "The older of them is Toby, a grey donkey with a long, patient face.", "He brays at the visitors."},
         {"donkey", "donkey", "donkey"}},
        {{"The cox calls for a turn, and the crew bring the boat slowly round in a wide circle, half of them "
          "rowing and half of them backing."},
         {"cox+crew"}},
        // Of many said as the doers of main clauses one after another, "they" is the last.
        {{"As the lane grows steeper, the walkers stop for breath, but the ponies climb on without a pause.",
          "They were bred for these hills."},
         {"walker", "pony"}},
        {{"The shearers take off their boots at the door, and the sheep crowd back into the pen.",
          "They huddle together in the corner."},
         {"shearer+sheep", "sheep"}},
        // "each" said of the subject; a place said first after ", and".
        {{"The ewes each carry a red mark on the shoulder.",
          "Under every beam hang nets, and on the nets sit the gulls, in long grey rows."},
         {"ewe", "net+gull"}},
        // A person's word the grammar reads as a modifier of the verb's "-s" form ("drives" of a sort).
        {{"The man drives slowly back up through the town, with the chimes switched off now for the sake of "
          "the "
          "babies asleep in their prams."},
         {"man"}},
        // A name set beside its work after words of what sort, one after another; or what a clause set off
        // after the name says it is.
        {{"At the wheel sits Nell, a broad, sunburnt clam digger who has worked this bay since she was a "
          "girl.",
          "She parks at the top of the beach.", "Bryn, a thin, grey-haired ferryman, unties the rope.",
          "Here works Gareth, who has been a currier for forty years.",
          "He shaves the hide with a long blade."},
         {"digger", "digger", "ferryman", "currier", "currier"}},
        // The many a sentence opens with, each given a name after its verb; a work that is the subject of
        // "is" and a name; a pronoun's work said sentences after her name.
        {{"Two divers climb into the boat, a tall woman called Kerry and a young man called Josh.",
          "Josh starts the engine.", "Their skipper is Ewan, a short quiet man with a beard.",
          "Ewan watches the sky.", "Bethan has kept the lighthouse for ten years.",
          "At dawn she climbs the stairs with a lamp.", "The gulls wake before her.",
          "It is a long climb, like a walk up a mountain.",
          "She is the keeper here, and she knows every step.", "Bethan puts the lamp on the shelf."},
         {"diver", "diver", "skipper", "skipper", "keeper", "keeper", "gull", "-", "keeper", "keeper"}},
        // An animal's name: given where it is ("here is called"), or set off after what it does.
        {{"The smallest pony here is called Button, and he is very old.", "Button eats from a bucket.",
          "Pickle sleeps by the stove all morning, a fat tabby cat with one white paw.",
          "Pickle wakes at noon."},
         {"pony", "pony", "cat", "cat"}},
        // A place said first, then the verb and its subject: after a word of how high, before words of what
        // sort; what belongs to people ("of the merchants") is not the people; what is with the thing after a
        // comma has no clause of its own.
        {{"Under the bridge sit small green boats with their oars shipped.",
          "High above the yard turns a rusty iron weathervane.",
          "Along the quay stand the tall warehouses of the merchants.",
          "Along the harbour stand the old huts of the net makers, with their floats and ropes hung on the "
          "doors."},
         {"boat", "weathervane", "warehouse", "hut"}},
        // How many of the ones said before, against a number; what they wear, set off, is no clause.
        {{"The ponies graze on the common all summer.",
          "There are more than forty of them this year, in every colour from black to cream.",
          "The painters arrive at half past six in a white van and park beside the signal box at the south "
          "end.",
          "There are eleven of them this season, in white overalls and orange helmets, with harnesses "
          "buckled "
          "over their shoulders."},
         {"pony", "pony", "painter", "painter"}},
        // One who only does something in a clause of why is not the "he" after the one it meant before.
        {{"The old shepherd walks up to the top field.",
          "The gate hangs open, because a walker left it that way.",
          "He ties it shut with a length of twine."},
         {"shepherd", "gate", "shepherd"}},
        // "It" of a day or an hour, whatever the words before it; "it has been cold all night" is the
        // thing's.
        {{"The old mill stands by the river.", "It is the first Monday of March, and the water is high.",
          "The farmer opens the gate.", "It is nearly midnight when the last cow comes in."},
         {"mill", "-", "farmer", "-"}},
        // A word the lexicon lacks that ends in a stretch of land is one; a bird's may end in a word of a
        // place.
        {{"The showground fills up by noon.", "The mudflats shine in the low sun.",
          "The stubblefield glints with frost.", "A firecrest flits through the branches."},
         {"-", "-", "-", "firecrest"}},
        // "It" of the clock's time.
        {{"The bakery is on the corner of the square.",
          "It is five o'clock in the morning, and the ovens are already hot.",
          "The tractor stands by the barn.", "It is half past six, and the farmer is in the kitchen."},
         {"bakery", "oven", "tractor", "farmer"}},
        // A place said first, then a subject of its own before its verb, and a clause of when after it.
        {{"Down at the quay a fisherman called Ian mends his net before he takes it out, as his father did.",
          "Out in the yard a driver walks round his bus before he starts it."},
         {"fisherman", "driver"}},
        // A place said of "it" before the verb, its subject after; a thing the sentence calls "its" is not
        // its "her".
        {{"At the end of the pier a hut leans into the wind, and inside it sits the harbour master with his "
          "pipe.",
          "The vet lifts the puppy onto the table.", "Its nose is dry, and its ears are hot under her hand.",
          "She gives it a small white pill."},
         {"hut+master", "vet", "puppy", "vet"}},
        // A clause after ", so" adds no doer to the first, whatever that one is; "it" of an hour of the day.
        {{"The wind howls all night, so the boats stay in the harbour.",
          "The ferry waits at the quay, so the fog must be thick on the river.",
          "The church stands on the hill.", "It is six in the evening, and the bells are ringing."},
         {"-", "ferry", "church", "bell"}},
        // How a place is, said of "it" beside a word of the place; a word of warmth with one of the time.
        {{"The chapel sits on the ridge.", "It is cold out here, and the wind smells of snow.",
          "A robin perches on the fence.", "Inside, it is calm and quiet.", "The dog sleeps by the stove.",
          "It is warm now.", "The lamb drinks.", "It is warm and soft, and it smells of milk."},
         {"chapel", "-", "robin", "-", "dog", "-", "lamb", "lamb"}},
        // A "her" after two names "and" joins is another's, and so is one past another person said between.
        {{"A woman called Ines waves from the car.", "Jory and Kenan tie a rope to her bumper.",
          "Jory tells the story of the nurse and her cakes."},
         {"woman", "jory+kenan", "jory"}},
        {{"A woman called Ines waves from the car.", "The driver and Kenan tie a rope to her bumper.",
          "Kenan waves."},
         {"woman", "driver+kenan", "kenan"}},
        // Two main clauses the grammar reads wrong as a whole ("round them"), each read alone.
        {{"The cook hands out mugs of cocoa from a flask, and the drivers wrap their fingers round them."},
         {"cook+driver"}},
        // A given name the lexicon has as a plant, written with a capital inside a sentence.
        {{"By the pond, Rose and her grandson Alfie are pulling weeds.",
          "Rose goes round the beds with a bucket.", "Heather covers the hill."},
         {"woman+grandson", "woman", "-"}},
        // A group of people is "they" too; "since then" says when, and opens no clause.
        {{"The drivers drink their tea.", "The crew have worked all night, yet they are as cheerful as ever.",
          "The girl plants lettuce.", "Since then she has sown beans, and the slugs have found them."},
         {"driver", "crew", "girl", "girl+slug"}},
        // "The first to come is ..."; an aside set off by commas; a way of saying in what order.
        {{"The first to come, as always, is Ines Varga, a retired postwoman who has kept bees here for "
          "years.",
          "The skipper ties up.",
          "His two deckhands swing the catch ashore, box after box, while the crane groans above them."},
         {"postwoman", "skipper", "deckhand"}},
        // The second "as" of a likeness says no one's work; "she" after a vehicle is its owner, called so
        // before.
        {{"The bakers are busy.", "Mary lifts the loaves out.", "She works as quick as a juggler.",
          "The supervisor picks up the phone and listens with her eyes closed.",
          "Here comes the supervisor's own truck.", "She will drive up and down the roads all night."},
         {"baker", "woman", "woman", "supervisor", "truck", "supervisor"}},
        // A question's word opens no clause of its own; the weather's verb says nothing of a thing, unlike a
        // verb of what a creature does, said as a noun.
        {{"The old man digs his plot.", "Which beans will he grow next year, and where will the potatoes go?",
          "When will he rest?", "The dog sleeps.", "It has been raining all night.",
          "A heron stands in the shallows.", "It has been fishing here since dawn."},
         {"man", "man", "man", "dog", "-", "heron", "heron"}},
        // A time is no one set beside a name, whatever its rarer senses; the stuff a thing is made of, after
        // "of", is no verb's subject.
        {{"Late in the day, Tom Ashby, the farmer who owns this land, drives his bike up the hill.",
          "Tom walks along the wall.", "Behind a row of steel sinks, the filleters are already at work."},
         {"farmer", "farmer", "filleter"}},
        // "It" after the phrase a sentence opens with goes back past it; a boat's name of two words with an
        // article; how things were left, after "with", are no doers.
        {{"The old boat sits in the yard.", "With a coat of paint, it will float again.",
          "The first to come in is the Morning Star, a blue trawler.",
          "Out in the harbour, the Morning Star rides at her mooring, with her deck scrubbed and her nets "
          "piled on the stern."},
         {"boat", "boat", "trawler", "trawler"}},
        // Each of two names set off by commas is its thing; a name no lexicon has, set off first; "each"
        // of many is "they" after it; "it" of a time near the hour.
        {{"Ellis, the welder, and Nadia, the crane driver, walk down to the quay.", "Nadia checks the ropes.",
          "Oskar, who has mended nets here for most of his life, sits on the quay.", "At noon he goes home.",
          "Each mast is taller than the lighthouse, yet from the hill they look as thin as needles.",
          "They sway in the wind.", "The windmill turns on the hill.",
          "It is a little after five in the morning, and the sky over the fields is grey."},
         {"welder+driver", "driver", "man", "man", "mast", "mast", "windmill", "-"}},
        // A given name the grammar knows, written with its capital inside the sentence as a subject, is a
        // person's, though the lexicon has the word as an idea; not a plant's that opens a sentence.
        {{"At dawn Ruth opens the gate.", "Heather covers the hill."}, {"woman", "-"}},
        // "In case" leads a clause of why.
        {{"A small boy rides the pony.", "His mother walks beside him, in case he falls."},
         {"boy", "mother"}},
        // Phrases of the place said first, set off by commas or led by "where", then the verb and its subject
        // (with what is said of the subject after it); not where a subject comes before the verb.
        {{"In a hollow of the moor, at the end of a stony track, stand two grey cottages with blue shutters.",
          "Where the lane meets the beach, beside the slipway, stands a tall wooden hut.",
          "Near the pier a small kiosk sells ice creams and maps.",
          "At the foot of the hill the old ferryman rests on a bench."},
         {"cottage", "hut", "kiosk", "ferryman"}},
        // A room or a storey of a building is a thing one films; a comma the grammar reads as "and" does not
        // join the room to the people in it.
        {{"The boiler room is hot and noisy.", "The attic is full of old trunks.",
          "In the back kitchen, the cook and her daughters shell peas by the window."},
         {"room", "attic", "cook+daughter"}},
        // So is a barrier built, a flue, a ladder and a passage indoors; the ground and a lane are not.
        {{"The old fence leans in the wind.", "The chimney has been smoking since dawn.",
          "The stone wall is waist high.", "A rope ladder hangs from the loft.",
          "The village hall is full tonight.", "The mud is deep by the gate.", "The lane is quiet."},
         {"fence", "chimney", "wall", "ladder", "hall", "-", "-"}},
        // What names a person, and what says who a pronoun is: a time said with "o'clock" is no clock the
        // name is set beside; a noun a preposition leads after "has been" is no work ("put in charge"); a
        // word of when that opens the sentence is no first name; a "her" a preposition leads is someone
        // else; a given name says "she" as well as a "she" said before does. A well dug is a thing.
        {{"At ten o'clock, Bethan, his niece, opens the shop.",
          "Bethan sweeps the step, because later she will paint it.",
          "Today Nell is working, and she has been put in charge of the till.", "She counts the coins.",
          "The skipper mends a net with Bill, who has sailed beside her for years.", "Bill coils the rope.",
          "Just after noon, Margaret Pryce walks in out of the snow.", "She is ninety.",
          "Where should the new well go?"},
         {"niece", "niece", "woman", "woman", "skipper", "man", "woman", "woman", "well"}},
        // A group of people, though its usual sense names no organisation, is not the animals said before it;
        // a flock is.
        {{"The ducks swim on the pond.", "The band plays a march by the water.",
          "The flock settles on the bank."},
         {"duck", "band", "duck"}},
        // A question's "will" before a name is no first name.
        {{"Tess, the shepherd's daughter, feeds the lambs.", "Will Tess stay awake until midnight?"},
         {"daughter", "daughter"}},
        // A clause of who or whose set off after a name that opens the sentence does not hide the name as
        // the subject.
        {{"Old Tom Pugh, who has mended his boats here for fifty years, is first on the quay.",
          "Frank, who has farmed here since he was a boy, carries a sack of feed."},
         {"man", "man"}},
        // A name set off before what it is, said as something's ("its driver"); a word that opens a place is
        // no animal's name, though the lexicon has it as a noun.
        {{"Here comes the bus.", "Irene, its driver, opens the luggage hatch.",
          "At the edge of the town, the bus station sits beside the river under a long roof of glass and "
          "iron.",
          "Hassan sells papers.", "At his feet lies Biscuit, an old brown dog."},
         {"bus", "driver", "station", "man", "dog"}},
        // A place or a time said before a name is not what the name is, nor is a place said first then the
        // name its subject's place; a "that" said as a noun's determiner opens no clause.
        {{"In the end Tom makes a saddle.", "After lunch Tom sells it.",
          "For that reason the man never makes a saddle."},
         {"man", "man", "man"}},
        // A frame built into a building is a thing one films.
        {{"The window glows.", "The frame is sound."}, {"window", "frame"}},
        // Two names set off before the many they are are each one of them; "the elder" says no more of what
        // one is.
        {{"Marco keeps two dogs.", "They are Pepper and Lulu, two scruffy brown dogs.",
          "Lulu stops beneath an oak.", "Lulu is the elder, and she is nine."},
         {"man", "dog", "dog", "dog"}},
        // "He" goes back to the person so called, not to an animal's word the sentence before said beside
        // them (a tool, here).
        {{"Arthur Kemp, the saddler, opens the door.", "He lights the stove.",
          "Under the window stands the stitching clam, a pair of wooden jaws that hold the leather while "
          "Arthur sews.",
          "He sits with it gripped between his knees."},
         {"saddler", "saddler", "clam", "saddler"}},
        // A noun said to be of a solid stuff is the made thing its word may be ("nail" of a finger, usually);
        // a stuff said of a wood is the trees.
        {{"A row of brass nails gleams along the edge.", "An old oak wood spreads across the slope."},
         {"nail", "-"}},
        // The way a place's name ends in is no person's name, though the grammar lists it as one; a platform
        // built and a dead creature's body are things one films; stones laid as the ground are the place.
        {{"At seven, Mill Lane is still quiet.", "The wet lane shines under the lamps.",
          "By noon the scaffold wraps the chapel.", "Whole carcasses hang from steel hooks.",
          "The cobbles are wet from the rain."},
         {"-", "-", "scaffold", "carcass", "-"}},
        // A roof is a thing one films, as a part of a building; "there is no" names nothing; an adjective
        // opening the sentence is no name; a shape of light is the light.
        {{"The new roof shines in the low sun.", "There is no shade anywhere.",
          "Long strips of light fall through the windows.",
          "The sun rises, and long bars of light slant between the trunks."},
         {"roof", "-", "-", "-"}},
        // A number said of a thing is the thing's; a word of where said twice over is the adverb it is.
        {{"Machine number five will not start.", "Bus number nine pulls in.",
          "Round and round go the shirts behind the glass."},
         {"machine", "bus", "shirt"}},
        // A thing's word after a stuff's is the thing, not an adjective said of the stuff; a saint's name
        // names a church, no person.
        {{"On the edge of the town stands an old stone stable with a slate roof.",
          "The tower of Saint Anne's church is tall."},
         {"stable", "tower"}},
        // "Next door" is a place said first; an enclosure built is a thing one films; the heat of a thing is
        // felt, not the thing.
        {{"Next door is the forge, where Sam works.",
          "At the top is the nacelle, a long box the size of a bus.",
          "Beneath the floor the heat of a charcoal fire rises all night."},
         {"forge", "nacelle", "-"}},
        // A name given to what an object pronoun means is the thing the sentence before spoke of, and the
        // pronoun is not the namer's.
        {{"What will the boat be called?", "Tom has named her Kittiwake.",
          "The Kittiwake slides down the rails."},
         {"boat", "man", "boat"}},
        // A plural whose own sense no text uses is the singular's word ("bones" no instrument).
        {{"The bones are saved for the soup.", "The rings are lowered into the well."}, {"bone", "ring"}},
        // A part of a thing that a rarer sense makes a measure is the part; a container of things is the
        // things.
        {{"The windows of the caravans light up.", "A box of matches sits on the shelf."},
         {"window", "match"}},
        // A word of when before a name set off with what it is is no first name of it.
        {{"Today Rosa, the costume maker, sits at a machine.", "Rosa has never missed a deadline."},
         {"maker", "maker"}},
        // So is one that many call so.
        {{"From under the stall slips a thin black cat.",
          "The cooks call her Pepper, and they save the fish heads for her.", "Pepper gulps it down."},
         {"cat", "cook", "cat"}},
        // A verb of saying is read with its speaker after it only after a comma: what a verb acts on, or an
        // adjective after it, is no speaker.
        {{"Anna, the apprentice, sweeps the floor.",
          "She had never held a plane before October, but now she can shave a plank as thin as paper.",
          "Frost lies white on the yard, and the sky over the hills is turning from grey to gold."},
         {"apprentice", "apprentice", "-"}},
        // Creatures said as many are no verb before another verb.
        {{"A few mud crabs creep out from under the roots, larger and darker than the fiddlers, and they "
          "keep "
          "to the shadows."},
         {"crab"}},
        // A first name the lexicon writes only with a capital, or the word for one of a people, is no work
        // said as a title before a family name.
        {{"Daniel Mensah, the head gardener, unlocks the glasshouse.",
          "He has grown orchids since he was a boy.", "At nine the gate creaks and Frank Hollis walks in.",
          "Frank, a carter from the village, leans on the counter."},
         {"gardener", "gardener", "gate+carter", "carter"}},
        // A time said first ends at its number; a question's "will" is no first name, set off or not.
        {{"Agnes, the cook, scrubs the pans.", "At half past six Agnes locks the gate of the yard.",
          "Will Isaac, her grandson, take over the farm one day?",
          "Isaac is nineteen and works at the mill."},
         {"cook", "cook", "grandson", "grandson"}},
        // A plural thing after the stuff it is made of, turned round to before its verb or read as the noun a
        // clause of the stuff (or of any noun right before it) opens with, is no verb.
        {{"Along the back wall stand four old leather chairs, each facing a mirror.",
          "The rusty iron bolts have worked loose.", "The door hinges have rusted solid."},
         {"chair", "bolt", "hinge"}},
        // "There is" and "there are" say the things after the verb, each of those "and" joins, the phrase
        // ending at a preposition the lexicon knows as a noun too ("in").
        {{"There is a kiln in the yard.", "There are mugs and plates on the dresser."},
         {"kiln", "mug+plate"}},
        // A time said first before its own comma is put in keeps the clause after it ("so that" after the
        // verb's); a name given to what the pronoun opening the sentence means, by another clause's doer, is
        // that thing.
        {{"Every few weeks the sheep must be moved, so that the grass can grow.",
          "A grey goose waddles across the yard.",
          "It has slept in the barn all winter, and Ruth calls it the Major.",
          "The Major hisses at the dog."},
         {"sheep", "goose", "goose+woman", "goose"}},
        // A word written with its marks is the lexicon's word without them, and keeps them.
        {{"The little café by the harbour opens at eight.", "Two old châteaux stand on the hill."},
         {"café", "château"}},
        // A word whose usual sense is no thing, said to hang or lie, is the made thing another sense is, not
        // one another sense makes land.
        {{"Over the gate hangs a painted sign that says Eggs.", "The yard lies white under the snow."},
         {"sign", "-"}},
        // A building of one person said with an article is the building; a holder of creatures is the
        // creatures.
        {{"The forge of a blacksmith stands at the crossroads.", "A crate of hens waits on the cart."},
         {"forge", "hen"}},
        // A word of when before a name is no first name of it, and a word of what sort after "is" says no
        // plain man or woman.
        {{"Pip, the terrier, naps.",
          "Meanwhile Pip has jumped onto the bench and is sniffing at the white cloth.",
          "Meanwhile Rosa is stitching the white hem.", "Rosa, the costume maker, smiles."},
         {"terrier", "terrier", "maker", "maker"}},
        // Things listed after the verb are all its subject, whatever number the verb says, and coins are
        // things; not the kinds of the first thing, said after it.
        {{"Along the wall hang a saw, two chisels and a mallet.",
          "On the sill sits a jug, a bowl and a vase.",
          "Inside the loft live his pigeons, a tumbler, two homers and a fantail.",
          "Out of the drawer come a ruler, a pencil and a handful of coins.",
          "Beside the hearth are a poker and a brush."},
         {"saw+chisel+mallet", "jug+bowl+vase", "pigeon", "ruler+pencil+coin", "poker+brush"}},
        // A creature said as a toy or of a stuff is a made thing, which "she" does not stand for.
        {{"Nell, the nanny, opens the box.", "Inside it lies a toy rabbit.", "She sets it on the bed.",
          "On the shelf sit two china cats."},
         {"nanny", "rabbit", "nanny", "cat"}},
        // A clause after ", and" that opens with a word of place has its subject after the verb.
        {{"A van stops, and out jumps a boy with a rucksack.",
          "The door swings open, and in march the soldiers."},
         {"van+boy", "door+soldier"}},
        // A solid with sorts of its own is a stuff one works, as glass is; ice is the place.
        {{"A blob of glass sags from the rod.", "The glass glows orange.", "The ice on the pond is thick."},
         {"glass", "glass", "-"}},
        // "It is" a day said after what sort it is, or early, says the hour, not the thing before; a day is
        // no one's name.
        {{"The old bakery stands on the corner.",
          "It is a grey Friday in January, and rain drums on the roof.", "The old mill stands by the weir.",
          "It is early on a grey morning in October, and a thin mist lies over the pond."},
         {"bakery", "-", "mill", "-"}},
        // What a participle's phrase opening the sentence names is not the "it" after its comma; an "it"
        // holding the place of a clause after is no thing.
        {{"The weaver lifts the rug.", "Laid out across the table, it is as wide as a bed.",
          "The kiln cools slowly.", "Is it not odd that mud can become a cup?"},
         {"weaver", "rug", "kiln", "-"}},
        // A plural after a number and the stuff it is made of is no verb.
        {{"Along the wall stand three oak barrels in a line."}, {"barrel"}},
        // A name set beside what it is as a place's ("the inn's cook"), that place's word written with its
        // marks or not, is that thing.
        {{"Meanwhile Ned, the inn's cook, fires up the stove.", "Later Ned wipes the tables.",
          "Then Flo, the café's owner, unlocks the door."},
         {"cook", "cook", "owner"}},
        // A word the lexicon has first as a part of the body under another name, and by its own name as a
        // made thing, is the made thing ("the lid").
        {{"The lid rattles, and the kettle boils.",
          "The lid of the box is propped open, and the boy leans in."},
         {"lid+kettle", "lid+boy"}},
        // A heap's word whose usual sense is a made thing, said of many things said bare, is those things; of
        // one thing with its article it is the made thing.
        {{"A stack of crates waits by the gate.", "The stack of the old brickworks smokes."},
         {"crate", "stack"}},
        // A place said first, then its verb and thing: a word its determiner leads, or that a verb said of
        // one follows, is a noun of the place; a noun the grammar lacks, after a number of it or its owner,
        // is still read.
        {{"At the far end stands a shed with a tin roof.",
          "Behind the village green stands a chapel with a bell.",
          "On the bench lie a dozen gouges, from broad ones to narrow.",
          "On its shelves stand four hundred jars.",
          "On its shelves sit a lamp, two walking sticks and a boot."},
         {"shed", "chapel", "gouge", "jar", "lamp+stick+boot"}},
        // "There is" said of things listed is said of each of them; the word of where is no thing's name.
        {{"There is a kettle, a stove and a sink that drips all night.",
          "There is a goat and a cow, a few hens and a pig.", "There was a cart, a horse and a driver."},
         {"kettle+stove+sink", "goat+cow+hen+pig", "cart+horse+driver"}},
        // A name set beside its thing after a place of two words is that thing's, not the place's; a thing
        // said after "then" is the subject, not a place said first.
        {{"Up in the top paddock, Rex, a black pony, is rolling in the mud.",
          "Rex, who is greedy, eats the apples.",
          "Then Moss, the old collie, comes trotting up from the yard, slow and stiff, as if he had all "
          "day."},
         {"pony", "pony", "collie"}},
        // A thing of nature painted or carved is that made thing; a sink, and walking sticks, are made
        // things.
        {{"A painted sun hangs above the little stage.", "A sink stands under the window.",
          "Two walking sticks lean by the door."},
         {"sun", "sink", "stick"}},
        // A name after a thing, with a creature of its own set beside it, is that creature's; two names each
        // set beside its thing, one from somewhere, are those two; "neither of them", "the two of them" are
        // the doers before it.
        {{"While Tom paints the boat, Ann, the boatbuilder, arrives with the oars.",
          "Ann ties the oars to the rack.",
          "Ivo, a baker from the town, and Lena, the old postwoman, walk up the lane together.",
          "Ben and Kate stack the chairs before noon, and neither of them says a word.",
          "Tom shuts the gate, Ann bolts the shed, and the two of them walk home across the field."},
         {"boatbuilder", "boatbuilder", "baker+postwoman", "man+woman", "man+boatbuilder"}},
        // An "it" the sentence is about after a pronoun is a matter, not a creature the pronoun is not; a
        // creature whose plural is the same, listed after the verb, is one of its subjects.
        {{"Nell, the groom, fills the nets.",
          "Captain, an old bay cob, is kept in today, and he is not pleased about it.",
          "In the tide pool live starfish, hermit crabs and an old lobster."},
         {"groom", "cob", "starfish+crab+lobster"}},
        // An article left unlinked before a bird's name the grammar takes for a word of what sort is the
        // bird's.
        {{"Lower down, a wheatear flits along the wall."}, {"wheatear"}},
        // "It takes" how long or how much "to" do a thing stands for the deed, not the thing before it; a
        // given name that is a word of what sort too is a person's, first in the sentence or inside it.
        {{"The crow lands on the wall.", "It takes the crust away to the trees to hide it.",
          "It takes almost an hour to fill the sack.", "It will take a week for the paint to dry.",
          "Frank Hale has kept the lamp in the same tower for years.", "He polishes the glass every morning.",
          "At noon Frank opens the door."},
         {"crow", "crow", "-", "-", "man", "man", "man"}},
        // A given name the lexicon lacks, or a month's, set beside a person's word, is a person's wherever
        // it is said; a name's "he" and "she" said after it count by most, and a pronoun of the next
        // sentence is not of a name another name was said before in its own.
        {{"By the lake, Dennis and June, a retired teacher, are sitting on a bench.",
          "Dennis lights his pipe.", "June folds her map and puts it away.",
          "June wants to walk on, and Dennis wants to stay.", "She picks up her bag.",
          "Dennis takes her hand.", "Dennis laughs, and he stands up."},
         {"man+teacher", "man", "teacher", "teacher+man", "teacher", "man", "man"}},
        // A given name the lexicon has as a feeling, written with its capital inside a sentence, is a
        // person's, and the pronoun after it hers; a planet's name the grammar lists as a given name is no
        // one.
        {{"At dusk Ruth opens the dome.",
          "Ruth swings the telescope round to Saturn, which hangs low over the trees.", "She smiles.",
          "Through the glass, Saturn looks very small."},
         {"woman", "woman", "woman", "-"}},
        // A noun right before another and its verb is the compound's first word, not a thing with a clause of
        // its own.
        {{"Behind the door, the wool sack is tied shut with string."}, {"sack"}},
        // "After", "since" and the like before an hour or a year are prepositions, not the opening of a
        // clause.
        // The first of a group of people is the group's.
        {{"After seven the dogs walk in.", "Since 1987 the old bus has stood here.",
          "After seven dogs have come in, the gate is shut.", "The first of the crowd arrive early."},
         {"dog", "bus", "gate", "crowd"}},
        // "It is as thick as ..." is a likeness of the thing said before, however the grammar links it.
        {{"The new hawser is finished.",
          "It is as thick as an arm and as long as three barges laid end to end."},
         {"hawser", "hawser"}},
        // A front door is a door, and a door said after it still one.
        {{"At nine the front doors are opened, and the children run in.", "The door bangs shut behind them."},
         {"door+child", "door"}},
        // A blanket is a made thing, though a rarer sense of the word is whatever covers; a blanket of snow
        // is the snow.
        {{"Clean blankets are carried in from the line.", "A thick blanket of snow covers the hill."},
         {"blanket", "-"}},
        // A word's rarer sense the script speaks of by the words of that sense's gloss is the one it means
        // ("arrows" among bows, shooting and straight flight; not the mark on a sign).
        {{"The archers string their bows at the end of the field.", "Each of them has shot for years.",
          "The arrows fly straight and thud into the straw.", "The arrows are pulled out by hand."},
         {"archer", "archer", "arrow", "arrow"}},
        // A word whose usual sense is no thing, said to be worked by hand, is the made thing ("spring": the
        // coil, not the season).
        {{"Each spring is tied to the frame with twine."}, {"spring"}},
        // A word more often said of how a thing is, after its article and before its verb, is the noun.
        // An hour set off by commas before the subject is no phrase of what it wears.
        {{"The still hisses as it warms.", "Week by week the well goes deeper.",
          "On Monday, at nine, the ferry sails again."},
         {"still", "well", "ferry"}},
        // A number of "more" is that many more of the one said before, which a later "they" goes back to.
        {{"At noon the first coach pulls into the square, its windows misted.",
          "Behind it come six more, with bikes on their roofs.", "They park in a long line."},
         {"coach", "coach", "coach"}},
        // Words said apart that the lexicon writes as one word are the last word's thing: no heavyweight, no
        // acrobat's cartwheel, no eccentric.
        {{"Three heavy weights hang in the shaft.", "Against the barn lean two old cart wheels.",
          "A large fruit cake sits on the table."},
         {"weight", "wheel", "cake"}},
        // "It is" two words of the weather or the light, or "getting" one, is of the place; not words of how
        // a
        // thing is.
        {{"A blackbird sings on the wall.", "It is cool and grey.", "The soup is on the stove.",
          "It is hot and thick.", "A robin hops along the fence.", "It is getting cold now."},
         {"blackbird", "-", "soup", "soup", "robin", "-"}},
        // What the eye takes in is no picture: the view is of the place.
        {{"From the top of the hill the view stretches for miles.",
          "A picture of the old mill hangs by the door."},
         {"-", "picture"}},
        // A heap of things listed is each of them; pieces of stuffs listed are no things.
        {{"A heap of sacks, ropes and buckets waits by the door.",
          "A saddle may have thirty or more pieces of leather, metal and wool, each one fitted by hand."},
         {"sack+rope+bucket", "saddle"}},
        // A given name before a family name the lexicon lacks is a name, though the given name is a word too;
        // so is one after a word of what sort that opens the sentence; the founder is a person, not the
        // horse's ailment.
        {{"Frank Mellor, the night porter, locks the gates.", "He has worked here since he was a boy.",
          "Old Ned, who has mended nets here for years, sits on the wall.", "He hums as he works.",
          "Agnes Moss, the master founder, checks the moulds."},
         {"porter", "porter", "man", "man", "founder"}},
        // A name given after a verb and what the one wears is the one the sentence opens with; a question's
        // helping verb is no first name.
        {{"Then the conductor comes in, a small man in black called Ivo Lane.", "Does Ivo smile?",
          "Is Ivo pleased?"},
         {"conductor", "conductor", "conductor"}},
        // A plain man set beside someone is that one: a later "he" is the apprentice, and a "she" not him.
        {{"Ada Lowe, the weaver, has worked this loom for years.",
          "Beside her works Tom, her apprentice, a tall young man with a soft voice and scorched sleeves.",
          "He came to the mill two winters ago.",
          "Every so often Tom stops the loom, and Ada checks the cloth.", "How does she know when to stop?"},
         {"weaver", "apprentice", "apprentice", "apprentice+weaver", "weaver"}},
        // A piece cut from a whole is a thing, a piece of the sky is the sky; a noun said twice with "by" or
        // "after" says how or how many.
        {{"Each strip is nailed to the frame.", "A strip of blue sky shows between the roofs.",
          "Brick by brick the chimney goes up.", "Row after row of jars stand on the shelves."},
         {"strip", "-", "chimney", "jar"}},
        // What "whichever" leads is no subject of the sentence; a name that ends in the word of a thing the
        // script speaks of is that thing; an order said first is no thing, what follows its verb is.
        {{"The cat dozes on the bonnet of whichever van came in last.", "Kell Mill stands by the river.",
          "The mill has ground corn for two hundred years.",
          "Next in the queue is a lorry, loaded with hay."},
         {"cat", "mill", "mill", "lorry"}},
        // "Everything" is no thing; "or so" is no noun; a metal before a noun says what it is made of; a
        // plural the grammar leaves out of a list is one of the things listed.
        {{"Everything in the shop is covered in dust.", "The keeper rests in his hut.",
          "Every hour or so he climbs the tower.", "Two copper pans hang over the stove.",
          "Hoes, forks and a barrow lean against the shed."},
         {"-", "keeper", "keeper", "pan", "hoe+fork+barrow"}},
        // Many people said between a name and a "she" are not whom the "she" means; a made thing someone has,
        // said with "his", is no part of the thing before it.
        {{"Sam leans on the gate and talks with the pickers.", "She has known them for years.",
          "The hall was built by a local carpenter in 1920, and his portrait still hangs above the stage."},
         {"woman", "woman", "hall+portrait"}},
        // A metal the script speaks of by its own words is the metal, not the usual sense of its word.
        {{"The saddler cuts a strip of soft grey lead with his knife.",
          "The lead keeps its shape once it is lifted away, heavy and dull as old metal.",
          "He bends it round the horse's back."},
         {"saddler", "lead", "saddler"}},
        // "It is" slow work is of no thing, though "and" follows; the way something is done, said after
        // "which is how", is no main clause; wood counted is logs, each a thing.
        {{"The pickers fill a basket.", "It is slow work, and hard on the back.",
          "The belt leaves both his hands free, which is how a good mason can lay bricks twice as fast as a "
          "beginner.",
          "A stack of split logs waits by the stove.", "The logs crack in the fire."},
         {"picker", "-", "belt", "log", "log"}},
        // A plural that is a verb's "-s" form too, said after a stuff and before its own verb, is the things
        // made of it.
        {{"The oak barrels wait along the far wall.", "The leather straps hang from the hooks.",
          "The copper pots stand on the shelf."},
         {"barrel", "strap", "pot"}},
        // Things listed after "there are", the first with a phrase of its own, are each of them.
        {{"There are lorries from the quarry, a tractor, an old van and a bus full of children.",
          "There are boats with red sails, a ferry and two tugs in the harbour."},
         {"lorry+tractor+van+bus", "boat+ferry+tug"}},
        // "He was born" says no work of his, though the lexicon has someone by the name Born.
        {{"The vet waves from her van.", "Bert Lowe walks up from the cottage, leaning on a stick.",
          "He was born in the cottage ninety years ago."},
         {"vet", "man", "man"}},
        // A verb's "-s" form after "and" is the verb of the one the sentence opens with, not a noun joined to
        // the thing before it.
        {{"Ada, the keeper, waits.",
          "Ada closes the hut, leaves the torch on its shelf by the window and walks slowly back to the "
          "van."},
         {"keeper", "keeper"}},
        // Metal itself is a stuff worked by hand, as a metal is.
        {{"The hot metal is poured into the moulds.", "It cools slowly in the sand."}, {"metal", "metal"}},
        // A word in "-ing" that says what a thing is for, between its determiner or number and the thing, is
        // no verb nor the thing itself; one a determiner leads is a noun where its sense is a thing.
        {{"Along the wall stand four drying racks, each loaded with wet sheets.",
          "The drying shed smells of smoke."},
         {"rack", "shed"}},
        {{"The old brick building on the corner is empty now."}, {"building"}},
        // A word of what sort that opens a sentence as a name, an animal set beside it, is the animal.
        {{"Rose, the oldest of the cows, leads the herd in.", "She stops at the gate."}, {"cow", "cow"}},
        // "First" after the thing is no thing of its own.
        {{"Out comes the tray first, a flat sheet of tin."}, {"tray"}},
        // A word the lexicon lacks that opens a sentence keeps its capital: a name.
        {{"Hamid is sweeping the yard before the rain.",
          "Lior has packed the boxes, and cannot find the lid."},
         {"hamid", "lior"}},
        // A group said as many with a plain verb is its subject.
        {{"The team step aside, and the cart rolls through.", "Under the bridge, the crew grow quiet."},
         {"team+cart", "crew"}},
        // A given name the lexicon has only as the plural of a name is a name; one of two names "and" joins
        // is a doer too, though the lexicon lacks it.
        {{"Ellis waves from the wheelhouse, and he grins.", "Sam and Ellis carry the crate to the cart."},
         {"man", "sam+man"}},
        // Things said after the verb turned to the front keep what is said of them; a plural after its stuff
        // is the things.
        {{"Along the quay sit six old boats, each painted a different colour.",
          "On the wall hang iron hooks."},
         {"boat", "hook"}},
        // Many said after "of" that the grammar lacks as a noun are the things.
        {{"Hundreds of lanterns glow in the square.", "Dozens of cheeses sit in the cellar."},
         {"lantern", "cheese"}},
        // Many said bare after ", and" are the doers of a clause of their own.
        {{"Families wait along the river with bowls of noodles, and children wave glow sticks in the dark."},
         {"family+child"}},
        // A word the script names living kinds of means the living thing, which is the place; not where it
        // names none.
        {{"The tulips stand in rows in the greenhouse.", "Most of the plants are sold in the spring."},
         {"-", "-"}},
        {{"The old power plant stands by the river."}, {"plant"}},
        // A given name that opens a sentence is someone's where the sentence goes on to say "she" or "he" as
        // the name says; not the plant it is also the word for, said alone.
        {{"Rose opens the gate when she hears the cows."}, {"woman"}},
        {{"Heather covers the hill."}, {"-"}},
        // A measure said after a thing by another thing of that measure is no subject.
        {{"A loaf the length of my arm lies on the board.", "A crab the colour of sand scuttles away."},
         {"loaf", "crab"}},
        // A place said by "them" before one thing and its verb is the place, and the thing the subject.
        {{"The riders trot past the gate.", "Behind them rolls a van pulling a horsebox."}, {"rider", "van"}},
        // Things set beside what a verb acts on, with a clause of their own, are no doers.
        {{"The baker is watching for mice, small grey thieves that creep along the shelves like shadows."},
         {"baker"}},
        // "It" said with a part of a body is an animal the script read as one, though its word's usual
        // sense is a made thing.
        {{"A heron waits on the bank.", "A gull calls overhead.", "A shore crab hides under the weed.",
          "A grey seal lies on the sand.", "It scratches its belly with a flipper."},
         {"heron", "gull", "crab", "seal", "seal"}},
        // The many "they" goes back to stay what they were called, though the copula names a narrower kind.
        {{"A flock of little birds lands on the wire.",
          "They are swallows, resting before the long flight south.", "Soon they lift off together."},
         {"bird", "bird", "bird"}},
        // How it is inside a place said first, with no comma, is said of the place.
        {{"The tent flaps in the wind.", "Inside the tent it is very warm."}, {"tent", "-"}},
        // A name set off after two phrases of where, with what it is, is what it is.
        {{"Upstairs, behind the big front door, Maud, the keeper, is already at her desk."}, {"keeper"}},
        // Past a "him" that is someone else's, the "he" of the clause "and" joins after the name is the
        // name's.
        {{"Kit, the baker, waits by the oven.",
          "Oskari has worked beside him for years, and he still sings every morning.",
          "Kit and Oskari lift the tray."},
         {"baker", "man", "baker+man"}},
        // What a name is, said by the subject it is given to, a subject with "of" after it, a clause "and"
        // joins or after the name with no comma, is that one from then on.
        {{"The keeper of the lighthouse is a woman called Morwenna, and she has lived on the rock for nine "
          "years.",
          "Morwenna climbs the stairs with a can of oil."},
         {"keeper", "keeper"}},
        {{"A pony waits by the gate, and the pony is called Bramble.",
          "Bramble carries the milk churns down to the road."},
         {"pony", "pony"}},
        {{"The boy is Tavish, from the croft below the hill.", "Tavish opens the gate for the pony."},
         {"boy", "boy"}},
        {{"Under the eaves of the tall house, Agatha the clock mender has her little shop.",
          "Agatha winds each clock with a brass key."},
         {"mender", "mender"}},
        // A "he" past an animal no one called so, whose sentence speaks of him, is the one it meant before.
        {{"The diver, a young man called Kai, takes a breath and dives.",
          "A green turtle slides past him like a slow shadow.",
          "He reaches the sand at the bottom and picks up a shell."},
         {"diver", "turtle", "diver"}},
        // "Last of all" opening the sentence is no subject.
        {{"The other passengers climb down from the bus.",
          "Last of all comes the old postman, with a sack over his shoulder."},
         {"passenger", "postman"}},
        // A word two names were given may be "she" of one and "he" of the other.
        {{"Greta, the younger of the two weavers, sits by the window.", "She threads the loom with red wool.",
          "At the long bench Greta works beside Tomas, her fellow weaver, winding the bobbins.",
          "Every few minutes he stops and stretches his back."},
         {"weaver", "weaver", "weaver", "weaver"}},
        // A word after a determiner and an adjective is no verb, nor a word of where that opens the sentence.
        {{"Along the empty track the lorry waits still by the rails, like a sleeping animal.",
          "Down the empty road the old bus rolls past the shops."},
         {"lorry", "bus"}},
        // A place said first with a clause of that, then its verb and the thing.
        {{"Up the lane that climbs to the old farm comes a rusty tractor, with a dog on the trailer."},
         {"tractor"}},
        // An "of" a clause's verb leaves at its end is no noun the grammar read as the main verb's.
        {{"The ferry and the tug leave the quay.",
          "At dusk the clouds that the skipper warned of begin to gather over the hill.",
          "They grow dark and heavy."},
         {"ferry+tug", "-", "-"}},
        {{"The rafts that the old keeper spoke of drift slowly past the weir."}, {"raft"}},
        // A spiritual being is the figure a painting or a carving shows of it.
        {{"The painter climbs down from the scaffold, and the painted saints glow along the wall.",
          "Above the door a carved angel holds a trumpet to its lips."},
         {"painter+saint", "angel"}},
        // A bare noun "and" joins after a preposition's noun is that noun's fellow, not the subject's.
        {{"Out climb the children in their winter boots and woolly hats, talking and laughing together.",
          "In the yard the dogs with their thick coats and muddy paws wait by the gate."},
         {"child", "dog"}},
        // A name set beside what it is, of two colours "and" joins, or after a verb and where it is.
        {{"Ned parks the van by the gate.",
          "Pip, his small brown and white terrier, jumps down from the seat.", "Pip noses along the hedge."},
         {"man", "terrier", "terrier"}},
        {{"Only the night porter stays behind, a quiet old man named Amos who sleeps by the door.",
          "Amos locks the gate at ten."},
         {"porter", "porter"}},
        // Some of a thing's own are themselves, not their owner.
        {{"The garden was laid out by the vicar's grandmother before the war, and some of her roses still "
          "flower by the wall.",
          "Some of her hens peck along the path."},
         {"-", "hen"}},
        // A word whose usual sense is a part of a plant means the part of a made whole said near, where the
        // sentence names no plant.
        {{"On the hill above the village stands an old windmill.", "The miller climbs the ladder to the cap.",
          "Slowly the blades begin to turn in the wind."},
         {"windmill", "miller", "blade"}},
        {{"The long blades of grass bend in the wind by the path."}, {"-"}},
        // A name set beside a word for one who does a thing that the lexicon has only as a verb.
        {{"Beside the furnace stands Ned, the moulder, with a shovel.",
          "Ned packs the wet loam round the core."},
         {"moulder", "moulder"}},
        {{"Every morning the founder meets Ned, the moulder, at the gate.",
          "Ned packs the wet loam round the core."},
         {"founder", "moulder"}},
        // A cry's "what" opens no clause: what it says of is the one whose sound it is.
        {{"The geese waddle across the yard to the pond.", "What a noise they make!",
          "What a racket the ducks make, quacking at the gate!", "What a fine sight it is!"},
         {"goose", "goose", "duck", "-"}},
        // A word said once as made of a solid stuff is that made thing wherever it is said after; not a fire
        // of wood, which is no fireplace.
        {{"The clerk carries an old leather ledger down to the cellar.",
          "The ledger holds every sale the shop has made."},
         {"clerk", "ledger"}},
        {{"Tom feeds the wood fire with split logs.", "By morning the fire will be lit again."},
         {"man", "-"}},
        // The subject of a question a verb tells is no subject of the sentence.
        {{"The keeper stands by the door and tells the walkers what the barometer says."}, {"keeper"}},
        // A place said first with no comma, its noun read as one a clause is said of.
        {{"From the cabin windows the estuary looks very wide, with the mudflats showing pale under the "
          "water.",
          "On her desk lies a brass telescope that once belonged to the old captain."},
         {"-", "telescope"}},
        // "A pair of them" is two of them.
        {{"Jackdaws hop along the wall of the yard.",
          "A pair of them sit on the gate, watching the children eat."},
         {"jackdaw", "jackdaw"}},
        // A stuff made or won for use is a thing one films; the ground, steam, a plant's juice, the spray
        // off the waves and a colour are the place.
        {{"The ink is thick and black.", "The wax drips down the candle.",
          "The coal burns slowly in the grate.", "The petrol sloshes in the can."},
         {"ink", "wax", "coal", "petrol"}},
        {{"The sand is warm underfoot.", "The steam rises from the pot.", "The juice drips into the bowl.",
          "The spray flies over the bow.", "Then the colour drains out of the sky."},
         {"-", "-", "-", "-", "-"}},
        // A natural thing's word that names a made part too means that part beside its whole.
        {{"The old boat lies on the slipway.", "The hull is painted blue."}, {"boat", "hull"}},
        // A measure of a stuff of nature is that stuff.
        {{"Outside, the clouds are breaking, and patches of blue sky show over the roofs."}, {"-"}},
        // A name set beside a word that is an adjective too, a verb after its comma.
        {{"Omar, the attendant, is sweeping the steps.", "He stops to wave."}, {"attendant", "attendant"}},
        // A word of when before a name, though the grammar knows it as a name too, or the name as a word.
        {{"Soon Daniel, the apprentice, comes in from the yard.", "Daniel sweeps the floor."},
         {"apprentice", "apprentice"}},
        {{"Today Maria, the baker, lights the stove.", "Maria sets out the bowls."}, {"baker", "baker"}},
        // A thing set beside a place said first, the name after it its own person's.
        {{"At the other bench, Ruth, his apprentice, is sorting type.", "Ruth wraps the cards in paper."},
         {"apprentice", "apprentice"}},
        // A word's measure sense is said with "of" after it, whatever words about it tell of amounts.
        {{"The great raft slides out into the river.",
          "The raft drifts along, turning a little in the eddies."},
         {"raft", "raft"}},
        // Readings English rarely means: a verb after a number and "more", a colour or a word of where as a
        // verb after a plural that is a verb too; each main clause ", and" joins read alone instead.
        {{"Three more boats have come in, and the men are hosing down the decks and mending nets by the "
          "wall."},
         {"boat+man"}},
        {{"Soon the chimney puffs grey smoke into the air, and the whole boat begins to shake."},
         {"chimney+boat"}},
        {{"A cart rumbles past with a load of hay, and the farmer waves from the seat."}, {"cart+farmer"}},
        {{"Agnes, the warden, comes in out of the rain.",
          "In the hut she writes the date in the book, switches off the lamp and locks the door."},
         {"warden", "warden"}},
        // What a thing has, said as its, is the thing's own; what a person or people have is not. Pages are
        // paper, not page boys.
        {{"The trawler rounds the point, and its engine coughs twice."}, {"trawler"}},
        {{"The notebook is very old, and its first pages are yellow and soft."}, {"notebook"}},
        {{"The farmer stops at the gate, and his dog sits down in the mud."}, {"farmer+dog"}},
        {{"The boys wave from the bank, and their bicycles lie in the grass."}, {"boy+bicycle"}},
        // A record is the book it is kept in.
        {{"The logbook lies open on the desk, its pages curling at the corners."}, {"logbook"}},
        {{"The ledger is older than the shop itself.", "Its cover is cracked and brown."},
         {"ledger", "ledger"}},
        // "In" is no measure of inches after a number.
        {{"Three divers in orange suits climb down the ladder."}, {"diver"}},
        // A verb said with how its subject is, before its past form, is no noun of the thing before it; a
        // sentence's end that says what some of its things are like is no clause of its own.
        {{"The farm truck stands parked by the gate."}, {"truck"}},
        {{"The sheep dogs lie stretched out in the shade."}, {"dog"}},
        {{"Along the wall stand the old barrels that have come back from the farms, some split, some simply "
          "worn out."},
         {"barrel"}},
        // A part's word means the part of the made whole throughout the script, once a sentence near the
        // whole has told it so.
        {{"The boat sits on trestles in the yard.", "Inside the hull, Peter fits the seats.",
          "Peter is a quiet man.", "He whistles while he works.", "The hull is painted blue."},
         {"boat", "man", "man", "man", "hull"}},
        // A clause of when or if said first leaves the main clause its own, and a verb said of many that is
        // its past form too is said in the present there.
        {{"When the wind drops, the fishermen set their nets along the reef."}, {"fisherman"}},
        {{"While the kettle boils, the children spread butter on the bread."}, {"child"}},
        {{"The boats wait in the harbour.",
          "When the fog lifts, they will take the first visitors out to the island."},
         {"boat", "boat"}},
        // A plural is no verb after a colour read as a noun, nor a noun a past form between a noun and a
        // verb.
        {{"Moss covers the rocks, and small green crabs hide under the weed."}, {"crab"}},
        {{"The boat shed needs a new roof."}, {"shed"}},
        {{"The plaster cast is left to dry overnight."}, {"cast"}},
        // A phrase said once holds no plant's part where a plant is said with it; a pronoun right after an
        // opening phrase is not that phrase's thing.
        {{"The frame is covered in gold leaf.", "In autumn the leaves fall from the tall oaks."},
         {"frame", "-"}},
        {{"The pendulum is a long brass rod.", "With each swing it lets a tooth of the wheel slip past."},
         {"pendulum", "pendulum"}},
        // A helping verb is no plural of a stuff's clause; how far and a place said first, with no comma, is
        // no verb; a plural the grammar lacks after a word of what sort is a noun.
        {{"The old iron has rusted in the rain."}, {"iron"}},
        {{"Higher up the cliff a pair of ravens circle above the nest, calling to each other in the wind."},
         {"raven"}},
        {{"The quilts lie folded in neat piles on wooden shelves."}, {"quilt"}},
        // A word of how the subject is that the grammar leaves unread after a verb is read as after "is".
        {{"Ruth pulls the heavy gate, and it swings round on its post and settles into the frame with a "
          "thud."},
         {"woman+gate"}},
        // What is heard or smelt of a thing is not the thing, whatever the thing is said of.
        {{"The clatter of the looms fills the whole mill."}, {"-"}},
        {{"The boat rocks, and the creak of the oars echoes across the lake."}, {"boat"}},
        {{"The smell of hot tar hangs over the road."}, {"-"}},
        {{"The smell of burnt horn fills the stable."}, {"-"}},
        // People "and" joins are people together, so a group of people said after them is that group.
        {{"Anna and Josef mend the nets.", "Then the whole team carries them to the boat."},
         {"woman+man", "team"}},
        // A clause said without "that" of what a preposition acts on has no main subject; nor has who says
        // it, set off by commas.
        {{"The hens peck through the straw for the seeds the farmer has dropped."}, {"hen"}},
        {{"The old man sits by the stove the smith built for him."}, {"man"}},
        {{"The keeper, as the story goes, once rowed out in a gale."}, {"keeper"}},
        {{"The old miller is eighty.", "In his day, he remembers, the carts queued down the lane."},
         {"miller", "cart"}},
        // A plural after the stuff it is made of is no verb there.
        {{"Tomas, the assistant, checks the dials.",
          "Rosa and Tomas watch the dials and wait, sipping coffee from tin mugs."},
         {"assistant", "woman+assistant"}},
        // A title's capitals name no one: the mason of the title is still a mason in the script.
        {{"The Last Mason of the Valley.", "The mason opens the door of the workshop."}, {"-", "mason"}},
        // A noun the grammar knows only as a stuff may still be one of them; an opening word of how often
        // is no preposition.
        {{"Each cheese on the shelf carries a stamp."}, {"cheese"}},
        {{"Every cheese in the cellar must be turned once a week, or its rind will split."}, {"cheese"}},
        // A word said to be a made thing means its sense that is one, through the script; not a shape said of
        // the water that fills it.
        {{"The spring is a tiny coil of bright steel."}, {"spring"}},
        {{"The bank is a long wooden bench by the door.", "It was made by his grandfather."},
         {"bank", "bank"}},
        {{"The pool is a deep green basin of cold water."}, {"-"}},
        // A place said first, then the verb and a thing with what it has, or with a clause said of it.
        {{"Beside the gate stands a tall wooden post with a rusty bell and a short rope."}, {"post"}},
        {{"Behind the church stands a row of low brick sheds, their windows boarded up."}, {"shed"}},
        {{"On the hill stands a row of long stone sheds, their roofs mended with slate that came from the "
          "quarry."},
         {"shed"}},
        // A creature's word before a made thing's plural is what sort, not a clause's subject.
        {{"The fish boxes are stacked high, with a rope that holds them together."}, {"box"}},
        {{"The eel traps are long and narrow, shaped like bottles."}, {"trap"}},
        // A place said first before a made thing the lexicon has as a word of its own ("steps"); a verb's
        // base after many is no noun before a word of where; a group after "a" may be said as many.
        {{"Up a short flight of stone steps, beside the chapel, stands the bell tower."}, {"tower"}},
        {{"Some of the older dogs race off down the lane."}, {"dog"}},
        {{"A family arrive at noon."}, {"family"}},
        // A word after a solid stuff is the made thing whose usual sense is a quality said uncounted, through
        // the script; a phrase the lexicon has whole as a collection is the building its last word is.
        {{"The miller drops a small iron weight onto the scale.", "The weights are kept in a wooden box."},
         {"miller", "weight"}},
        {{"The public library stands on the corner of the square."}, {"library"}},
        // A number said alone is what the copula names; a clause said of a time or a place after a verb's
        // object, with no "that", is no main clause; a time said first leaves the clause its own.
        {{"Number four is the newest boat in the fleet."}, {"boat"}},
        {{"The mill was built in the year the old bridge fell."}, {"mill"}},
        {{"In the old days boats were pulled along the canal by horses."}, {"boat"}},
        // Stones said as many or as one are the pieces one lifts, not the land's rock; a word the lexicon
        // has only as someone's name, written small, names one who does the thing.
        {{"The stones are heavy and cold."}, {"stone"}},
        {{"A stone falls from the wall."}, {"stone"}},
        {{"The rocks are wet with spray."}, {"-"}},
        {{"Gareth has been a waller since he was a boy.", "Gareth lifts a heavy stone into place."},
         {"waller", "waller"}},
        // One said by name after "of" is no creature the thing before holds; a pair of things said in a
        // compound are two of them, its head the subject; a word of what sort before a verb is no noun's
        // when its usual use is a noun; a social group the lexicon says is of people is that group.
        {{"The chapel of Saint Martin stands at the end of the lane."}, {"chapel"}},
        {{"A pair of barn owls that roost under the eaves hunt along the hedge."}, {"owl"}},
        {{"A pair of field mice that live under the shed run along the wall."}, {"mouse"}},
        {{"The congregation kneels in the old pews."}, {"congregation"}},
        {{"The whole clan gathers in the yard for the wedding."}, {"clan"}},
        {{"The village sleeps under the snow."}, {"-"}},
        // What a preposition acts on, alone or joined by "and", is no subject of a verb read in its place.
        {{"Tom sets the lamp on the shelf in the shed, beside the jug and the eel traps."}, {"man"}},
        {{"Mira is a weaver.",
          "Mira lays the basket on the bench in the barn, beside the rods and the fish traps."},
         {"weaver", "weaver"}},
        {{"The cook ladles soup and bread into tin bowls."}, {"cook"}},
        // Things listed after a colon say what the words before it are: no subjects of their own, to the
        // last of them after "and". Not a clause after the colon, nor a list that opens as one might.
        {{"On the bench lie her tools: a knife, two awls and a ball of twine."}, {"tool"}},
        {{"The cart is loaded with everything they need: tents, pots, blankets and a sack of flour."},
         {"cart"}},
        {{"In the yard wait the carts: two with hay, one with turnips and one empty."}, {"cart"}},
        {{"At dawn Ida, the shepherd, opens the gate.",
          "She packs the basket: bread, cheese, a flask of tea and two apples."},
         {"shepherd", "shepherd"}},
        {{"At dawn Ida, the shepherd, opens the gate.",
          "She packs her bag: a knife, a rope, and a tin of salve for the ewes."},
         {"shepherd", "shepherd"}},
        {{"The boat carries a strange cargo: crates of hens, two goats and an old piano."}, {"boat"}},
        {{"At dawn Nils, the potter, opens the shed.", "Nils has one rule: nobody touches the kiln."},
         {"potter", "potter"}},
        {{"The workshop is full of sounds: the hiss of the stove, the tap of hammers and the creak of the "
          "door."},
         {"workshop"}},
        // A clause of "whether or not" is no main clause.
        {{"Whether or not the bridge is safe, the carters still cross it every day."}, {"carter"}},
        {{"Whether or not the old boat floats, the boys will row it out tomorrow."}, {"boy"}},
        // What eats or drinks is a creature the sentence has said, not the place it lives in; not what
        // smokes.
        {{"In the morning Ivo, the ferryman, shares his soup with a small brown dog that sleeps in the "
          "boathouse, "
          "and it eats the bread from his hand."},
         {"ferryman+dog"}},
        {{"The boy gives a carrot to the pony in the stable, and it eats it slowly."}, {"boy+pony"}},
        {{"The cook feeds a gull that nests on the chimney, and it smokes all day."}, {"cook+chimney"}},
        // A part of a made thing one handles is a thing one films, not a part of a building; a verb read as
        // the last noun of a compound, before a word of how, is the verb.
        {{"The clock faces glow pale."}, {"face"}},
        {{"The handle is worn smooth by years of use."}, {"handle"}},
        {{"The dial shows the pressure."}, {"dial"}},
        {{"The brim is pressed flat with a hot iron."}, {"brim"}},
        {{"The floor is swept every morning."}, {"-"}},
        {{"The walls are thick and damp."}, {"-"}},
        // A word whose usual sense is a place, said right after a made thing one films, is its made sense
        // through the script; not a trip. A long noun set beside a place's noun may hold the verb.
        {{"The fence posts are rotten."}, {"post"}},
        {{"A lamp post stands by the gate."}, {"post"}},
        {{"The boat trip lasts an hour."}, {"-"}},
        {{"High up on both sides of the arch, the clock faces glow pale against the dark sky, like two "
          "moons."},
         {"face"}},
        // A short word the lexicon lacks, made to name one who does what a verb says, names the person said
        // to be one; so does a given name the grammar knows, said first and to be someone's work.
        {{"The boats come in at dusk.", "Nina is the youngest raker, and she works the far pans."},
         {"boat", "raker"}},
        {{"The boats come in at dusk.", "Pavel is a raker.", "He sweeps the salt into heaps."},
         {"boat", "raker", "raker"}},
        {{"The boats come in at dusk.", "Rosa is the most skilled weaver in the village."},
         {"boat", "weaver"}},
        {{"The boats come in at dusk.", "Iris is the best baker in the valley."}, {"boat", "baker"}},
        // A word that is an adjective too, before another word of what sort, says no one's work.
        {{"Every year Marco walks up to the farm.", "He is a patient old man with a white beard."},
         {"man", "man"}},
        // A plural after the stuff it is made of, before its verb with a word of how between, is no verb.
        {{"Copper pans still hang above the stove."}, {"pan"}},
        {{"Leather straps still hold the load in place."}, {"strap"}},
        {{"The copper still stands in the corner."}, {"copper"}},
        // The first of the doers "and" joins before some of many, which the grammar reads as a phrase alone,
        // is a subject of the clause's verb.
        {{"The farmer and two of his sons mend the wall."}, {"farmer+son"}},
        {{"The skipper and three of the deckhands haul the nets."}, {"skipper+deckhand"}},
        {{"At dawn Ivo, the cook, lights the stove.", "Ivo and two of the boys carry the pots."},
         {"cook", "cook+boy"}},
        // A word for someone that is a stuff too, said bare after a preposition, is the stuff: no one "she"
        // goes back to. Said with an article it is still the one.
        {{"At dawn Nell, the net maker, sits by the door.", "The twine is soaked in tar.",
          "She ties the first knot."},
         {"maker", "twine", "maker"}},
        {{"At dawn Nell, the net maker, sits by the door.",
          "The ropes are black with tar, and she coils them slowly."},
         {"maker", "rope+maker"}},
        {{"An old tar sits on the quay, mending a sail."}, {"tar"}},
        // A word of how far before a place said first with no comma: the subject is after the place.
        {{"All along the jetty the boats are tied up for the night."}, {"boat"}},
        {{"All across the field the pickers are bent over the rows."}, {"picker"}},
        {{"Higher up sit rows of little jars."}, {"jar"}},
        // "Now and then" says how often; its "and" joins no verbs.
        {{"The grey dog trots along the dykes, stopping now and then to lick the mud."}, {"dog"}},
        {{"The lame dog limps along the paths, stopping now and then to lick its leg."}, {"dog"}},
        // Things of a sort "of" leads before the verb of the measure said of them.
        {{"A stack of cut beech logs reaches almost to the roof."}, {"log"}},
        {{"A row of fishing boats waits by the harbour wall."}, {"boat"}},
        {{"The farmer stacks crates by the door."}, {"farmer"}},
        // A group word said alone is of the creatures the script said it was of, not of others said since.
        {{"A flock of geese grazes by the pond.", "The dogs run round the flock.",
          "At noon the flock moves off."},
         {"goose", "dog", "goose"}},
        // A group said before as someone's is of people, though creatures are said near it.
        {{"Out on the hill, a herd of goats is grazing.", "They belong to Ruth and to her family.",
          "Every autumn the family brings the goats down to the farm."},
         {"goat", "goat", "family"}},
        // What someone says, after the one who says it, is no subject of the sentence.
        {{"Mary, the baker, stands at the door.",
          "She says the old mill looks just as it did when her father carried her mother across the yard."},
         {"baker", "baker"}},
        // A piece of wood or another solid stuff, counted, is a thing; a part of a body said with an article
        // and no owner is that part.
        {{"The log is thicker than a man is tall."}, {"log"}},
        {{"This log came from a beech."}, {"log"}},
        {{"A long row of wet peats lies beside the bank."}, {"peat"}},
        {{"A flake drifts down from the ceiling."}, {"flake"}},
        {{"The worst frosts come in January."}, {"-"}},
        {{"A few flakes of snow begin to fall."}, {"-"}},
        {{"A hoof splits when it grows too long."}, {"hoof"}},
        {{"The wing is folded."}, {"wing"}},
        // A word written small is not the sense that writes it with a capital: the moor is the land. A given
        // name keeps the person's sense.
        {{"Beyond the wall the moor rolls away to the sea."}, {"-"}},
        {{"Frank, who has farmed here since he was a boy, carries a sack of feed."}, {"man"}},
        // A word of the land said after a stuff stays the land.
        {{"At the foot of the hill lies the clay bank where the potters dig."}, {"-"}},
        {{"The peat bank is wet and black."}, {"-"}},
        // A place said first and set off by a comma is no thing listed with the clause's subject.
        {{"Under its new coat of straw, the old hut will stay warm all winter."}, {"hut"}},
        {{"Under its fresh coat of lime, the little chapel will stay warm all winter."}, {"chapel"}},
        // How late, then a time said first with no comma: the subject is after it.
        {{"Early in the morning a second boat comes nosing round the point."}, {"boat"}},
        {{"Late in the day a second tractor comes bumping along the lane."}, {"tractor"}},
        // "It" after a clause said first goes back to that clause's subject, where that is nothing one films.
        {{"The old barn stands by the lane.",
          "When the snow comes, it will lie on the roof and slide from the eaves."},
         {"barn", "-"}},
        {{"The old barn stands by the lane.",
          "When the wind rises, it will rattle the shutters and whistle under the door."},
         {"barn", "-"}},
        {{"The old barn stands by the lane.", "When the tide covers it, it creaks."}, {"barn", "barn"}},
        // A noun said of many before a helping verb is the subject, not a verb.
        {{"Beech boards must season slowly, a year for each inch of thickness, or they will split."},
         {"board"}},
        // "Still" after a verb of how a thing stays is a word of how, not a verb.
        {{"In the corner of the yard, the old cart lies still, facing the gate."}, {"cart"}},
        // A possessive in a likeness is the likeness's own: the one that "his" names is never the trout,
        // and "it" later is.
        {{"The trout are gathering below the weir.", "Now and then one of them leaps at the weir.",
          "It hangs in the air for a moment.",
          "Mara, the keeper, has watched this water for years, and she knows its fish the way a shepherd "
          "knows his flock.",
          "In the lowest pool of the ladder, a trout rests near the wall.", "It is gathering its strength."},
         {"trout", "trout", "trout", "keeper", "trout", "trout"}},
        // A second clause of how, "and" before it, is no main clause.
        {{"Anna tells them how the mill once ground corn, and how the miller's boys fished by lamplight."},
         {"woman"}},
        // A shower on its way past is the weather; one that drips in a bathroom is the fixture.
        {{"A cold wind blows from the north, and a shower sweeps across the hill."}, {"-"}},
        {{"Then the shower passes, and the sun comes out."}, {"-"}},
        {{"The shower drips in the corner of the bathroom."}, {"shower"}},
        // A name set beside what the person is: not the one a likeness after it names.
        {{"Lars, a boatman like his father, has been out on the lake since dawn."}, {"boatman"}},
        // A clause said first whose last word the grammar lists with the names after its comma.
        {{"When the glass is hot enough, Mara and Tom lift it from the furnace."}, {"woman+man"}},
        // "Like" after a verb's "-s" form "and" joins to a verb is the likeness, not a verb.
        {{"As it cools, the band shrinks and squeezes the hub so hard that every joint creaks and cracks "
          "like "
          "a ship in a storm."},
         {"band"}},
        // A clause of how after its verb, and a clause said of a noun without "that" after a comma of where.
        {{"Ida walks along the rows, pressing each loaf to feel how firm it is."}, {"woman"}},
        {{"Salted cod from this harbour travelled north in crates, to towns the fishermen would never "
          "visit."},
         {"cod"}},
        // Words of how a thing is, after its name: the thing keeps its comma.
        {{"By the stove sleeps the old dog, Bess, thin and grey and quiet."}, {"dog"}},
        // "Every" opens the subject after a time said first: no verb said before its thing.
        {{"In those days every fisherman in the bay owned a boat, and most of the boats came from this "
          "yard."},
         {"fisherman+boat"}},
        // An adjective the grammar reads as a noun after another, its noun read as a verb.
        {{"A long low shed with a tin roof stands behind the cottages."}, {"shed"}},
        // "There is" after a place is read as it is; "each one" then is one of the many said.
        {{"Above the bench there is a shelf for the planes, and each one sits in its own groove."},
         {"shelf+plane"}},
        // The noun of a place said first is not the subject of the clause after its comma.
        {{"Inside the big tub, a dozen hides lie folded in the cold water."}, {"hide"}},
        {{"Out in the open sea, a long day's sail from the mainland, lies a small island ringed with black "
          "rocks."},
         {"-"}},
        // "They" with a part of a body of their own is a creature; "his family" is the family.
        {{"A herd of goats grazes on the slope, and their bells ring as they move.",
          "They lift their heads to watch the walkers."},
         {"goat+bell", "goat"}},
        {{"Owen is the thatcher.", "His family have thatched roofs in this valley for generations."},
         {"thatcher", "family"}},
        // "Each one" said alone is one of the many the sentence has just named, whatever creatures came
        // before.
        {{"The shepherds of the past kept their tools in this hut.",
          "Above the bench there is a rack for the knives, and each one hangs on its own hook."},
         {"shepherd", "rack+knife"}},
        // A part of a plant where no plant is said near is the tool another sense makes it.
        {{"Lena sits at the old machine to stitch the uppers.",
          "The needle flashes up and down, and the thread pulls the pieces together."},
         {"woman", "needle+thread"}},
        {{"Needles cover the floor of the forest."}, {"-"}},
        // A plural the lexicon has as a word of its own too is many where the grammar says so: "they" after
        // "his hands" are his.
        {{"Tomas sews the welts by hand with two needles and a waxed thread.",
          "His hands move in and out, and they never seem to hurry."},
         {"man", "man"}},
        // "All" after a pronoun a verb acts on is no subject.
        {{"Tomas, the cobbler, cuts the leather.",
          "Offcuts fall to the floor and curl there like dry leaves.", "He sets the boot on an iron last.",
          "Then he presses the new heel into place and taps it all round with a light hammer, driving in "
          "little brass pins one after another."},
         {"cobbler", "offcut", "cobbler", "cobbler"}},
        // A plural before a name is no title: "Millers Lane" is a street.
        {{"The Bakers of Millers Lane.",
          "Halfway down Millers Lane, between a chemist and a closed bank, stands a small shop with a red "
          "door.",
          "In those days every street in the town had its own trade, and the bakers of Millers Lane sold "
          "bread "
          "to the whole valley."},
         {"-", "shop", "baker"}},
        // A given name the lexicon has as a river's is someone's, said bare; the river has its article.
        {{"Lena sits at the old machine to stitch the uppers."}, {"woman"}},
        {{"The Lena flows north to the sea."}, {"-"}},
        // A second "it" means what the first did, not a thing named after the first.
        {{"Anna, the harbour master, mends a net.", "A grey cat waits on the jetty every evening.",
          "Anna saves it the heads of the mackerel, and it eats them slowly on a flat rock."},
         {"master", "cat", "master+cat"}},
        // A word said more as an adjective is no time: "it is full of ..." is the thing's.
        {{"A copper kettle sits over a low fire.", "It is full of bark and water."}, {"kettle", "kettle"}},
        // Two verbs in "-ing" "and" joins are read with the first alone.
        {{"Hana, the village potter, has been splitting and stacking this wood since the autumn."},
         {"potter"}},
        // A saying the lexicon has whole, of a solid stuff and a word some sense makes a thing of it, is that
        // thing.
        {{"The brass ring comes back from the smith on Tuesday."}, {"ring"}},
        // Someone said to be with a person, said first with a pronoun and a copula, is read turned round.
        {{"With him today is Tomas, his nephew, who came up from the town last week."}, {"nephew"}},
        // A clause said of a noun without "that" goes on the main clause across a comma before what the
        // subject does as it goes.
        {{"Marta empties the drawer, putting every tool back on the shelf in the place it came from."},
         {"woman"}},
        // A subordinator the grammar leaves unlinked inside what it took for a subject's phrase still opens
        // its clause.
        {{"He sets each shoe on an iron last, a metal foot on a post between his knees.",
          "In the corner stands an old sewing machine with a cast iron treadle, black and gold and worn "
          "smooth "
          "where feet have rested on it."},
         {"-", "machine"}},
        // "How" after a verb's object or a word of how opens a clause of its own.
        {{"Piet, the keeper, has no clock or watch to tell him how late it is."}, {"keeper"}},
        {{"The cook knows exactly how much a hungry walker can eat."}, {"cook"}},
        // "For once" is a time, not a clause of "once".
        {{"Ruth, the baker, grins, and for once her brother Mark says nothing."}, {"baker+brother"}},
        // A holder with no measure of its own, said with "a" or a number, of a stuff or of many said bare,
        // is what it holds; with "the" it is itself.
        {{"Ten trays of bread come out of the oven."}, {"bread"}},
        {{"A drawer of the desk sticks."}, {"drawer"}},
        // A phrase of how, said after "and" before the clause's subject, leaves the clause its own; a
        // likeness inside it is of its own thing.
        {{"Ilse pulls the lever, and with a loud groan the gate swings open."}, {"woman+gate"}},
        {{"Ilse cuts the last rope, and with a snap like a shot the old bridge drops away."},
         {"woman+bridge"}},
        // A group said after a person's given name is no group of animals.
        {{"Mara calls, and the team runs."}, {"woman+team"}},
        // A given name opening the sentence, whose sense in the lexicon is an idea, is someone's (the
        // branch a tree's, which the film shows as the place).
        {{"Grace pulls the rope, and the branch falls."}, {"woman"}},
        // Someone named and set beside a thing of two words after a time said first.
        {{"At a quarter past five, Pieter, the night porter, opens the gate."}, {"porter"}},
        // "Since" before a day by its name is a time, not a clause.
        {{"Since Christmas the old stove has smoked badly."}, {"stove"}},
        // Creatures said as many, the subject of the verb right after them, are no verb.
        {{"Boys run alongside them, laughing, and the farm dogs run with the boys."}, {"boy+dog"}},
        // A word the lexicon says is of a male only where it defines it is no "she".
        {{"Anna, the oldest weaver in the village, walks out.", "This morning her nephew has come with her.",
          "She walks slowly."},
         {"weaver", "nephew", "weaver"}},
        // A subject "he" is not one its own sentence says has a thing after it.
        {{"Matti, a small boy, runs ahead.", "On the road he meets the forester, who is marking trees.",
          "He lifts the cloth from Matti's basket and whistles."},
         {"boy", "boy", "forester"}},
        // A person the lexicon makes of an animal said with "a" and a word of how it is is the animal.
        {{"A fresh fish has bright clear eyes."}, {"fish"}},
        // A word the lexicon lacks, one of many "and" joins, is named by its singular.
        {{"Under the ferns grow ceps and chanterelles."}, {"cep+chanterelle"}},
        // Main clauses ", and" joins, the second's subject said bare: things said as many the grammar read
        // as a verb, or as one more noun of a list before it.
        {{"Children play tag in the old barn, and bats sleep in the rafters."}, {"child+bat"}},
        {{"Farmers have come down from the high pastures in their best coats, and children sit squeezed "
          "along "
          "the front benches."},
         {"farmer+child"}},
        // A verb the grammar knows without an object only, said with one, before such a joint.
        {{"A wren screeches a warning from the hedge, and a young deer lifts its head in the clearing and "
          "then "
          "bounds off."},
         {"wren+deer"}},
        // "There is" after a place said first with a clause of where: the thing after the verb, with what
        // "with" says it has.
        {{"Up a path behind the chapel, where the hedge ends, there is a low shed with a red door and a "
          "window "
          "full of pots."},
         {"shed"}},
        // A past form that is a noun's word too, after a noun, is no compound's head.
        {{"There is an iron gate set deep into the wall."}, {"gate"}},
        // A word the lexicon lacks, written as two of its nouns, is a noun.
        {{"The clownfish hide in the anemone."}, {"clownfish"}},
        // A layer of what is said bare is what it is made of.
        {{"A thin layer of crystals forms on the rim."}, {"crystal"}},
        {{"Three coats of paint go on."}, {"paint"}},
        // A name the grammar lists as a man's is no "she"; "she is an animal" goes back to one.
        {{"Marco buys a donkey from a neighbour in the village.",
          "She is a gentle brown animal with a white nose."},
         {"man", "donkey"}},
        // In a script about creatures, a thing a thing has, said by "its", keeps its usual sense.
        {{"The old plough comes up the road.", "Its great drum turns at the front like a mill wheel.",
          "Ravens pick over the snow by the road.", "A marmot sits in the sun by its burrow.",
          "When the truck roars, the goats turn and climb away."},
         {"plough", "plough", "raven", "marmot", "goat"}},
        // A creature said of many by the word said of one, which the grammar knows of one only; a clause
        // whose subordinator the grammar left unread before it is still its own.
        {{"When the bell rings, the chamois turn and climb away."}, {"chamois"}},
        // One the lexicon files as an agent of a deed is a person, and no "it".
        {{"The driver climbs into the cab, and the bus wakes.", "Its pantograph rises slowly from the roof."},
         {"driver+bus", "bus"}},
        // What a name is said to be, by a made thing's word for one who does a verb's deed, is a person.
        {{"Anton is the charcoal burner here, and he has worked these woods all his life.",
          "In the afternoon Anton kneels by the stack."},
         {"burner", "burner"}},
        // A given name whose sense in the lexicon is a book or a figure of a tale is someone's; a planet's is
        // not.
        {{"In the morning Ezra kneels at the hearth."}, {"man"}},
        {{"At night Saturn shines over the hill."}, {"-"}},
        // A stuff worked or a fire, the subject of a verb, is a thing; the frost is the weather.
        {{"The quicklime at the bottom is the best."}, {"quicklime"}},
        {{"By evening the fire is roaring."}, {"fire"}},
        {{"Salt lies in grey heaps by the wall."}, {"salt"}},
        {{"The frost melts on the grass."}, {"-"}},
        // What "he" is said to be later in its sentence goes back to one of that kind first, though the
        // script called it "its" before.
        {{"A volunteer follows with a barrow of greens.",
          "Out of the ferns comes a huge tortoise, its shell as dark as old bronze.",
          "He is called Brutus, and he is the oldest tortoise here.", "He moves very slowly."},
         {"volunteer", "tortoise", "tortoise", "tortoise"}},
        // A person said with a vessel the script has not called "she" is the "she" after it.
        {{"Shortly after dawn a small boat crosses the bay, with the doctor sitting in the stern.",
          "She comes to the island once a month."},
         {"boat", "doctor"}},
        // A preposition that opens a sentence is no name, whatever the words after it.
        {{"Tom is the joiner.", "With the same chisel he cleans out the joint.",
          "With the mallet Tom taps the peg home."},
         {"joiner", "joiner", "joiner"}},
        // A phrase of when the grammar lists with the subject by its comma alone.
        {{"Karel is the cooper.", "A little before noon, Karel sets down his mallet."}, {"cooper", "cooper"}},
        // The sentence after a name says what its pronoun is, which outweighs the other sex's pronouns near
        // the name that are someone else's.
        {{"Ruth, his apprentice, lights the oven at five.",
          "She sweeps the floor while Walter kneads the dough.",
          "This morning she is shaping the rolls, and Walter watches every one.",
          "He is a big, slow man with flour on his sleeves.", "Walter picks up every roll she shapes.",
          "Walter shows her how to score the loaves.", "Walter checks the tins she has greased.",
          "Walter hands her the peel."},
         {"apprentice", "apprentice", "apprentice+man", "man", "man", "man", "man", "man"}},
        // A name said to be a creature is that creature's, though the lexicon has the word as a thing.
        {{"Pip is the farm cat.", "She sleeps on the wall all morning.", "Pip wakes at noon."},
         {"cat", "cat", "cat"}},
        // A time with a clause of its own said first, which the grammar read as the main clause's subject.
        {{"Each time the net comes up, the gulls scream."}, {"gull"}},
        // A place said first that a "her" of hers or a pronoun after "after" leads; a name after the verb.
        {{"Out of her nest under the eaves flies the swallow, as quick as a dart.",
          "Out of her box under the roof drifts the barn owl, as pale as a moth."},
         {"swallow", "owl"}},
        {{"Marta is the cook.", "After her comes Marta, with a tray of cups."}, {"cook", "cook"}},
        {{"Out of the van climbs Gwen, who keeps goats on the hill above the farm."}, {"woman"}},
        // What a thing of the subject's is like, set beside the clause with no verb of its own.
        {{"By evening the mule has gone back to the farm, her panniers empty and light."}, {"mule"}},
        // A verb's "-s" form after the "and" that joins a second verb of the subject, read as a noun.
        {{"Rhian is the herbalist.",
          "Then she hangs a black iron pot over the coals and drops in the pale cakes of tallow that she "
          "buys "
          "each winter from the farmers down the valley."},
         {"herbalist", "herbalist"}},
        // A clause "and" joins after a phrase of "with", its subject right before its verb.
        {{"Tom coils the rope with care and Anna ties it to the post."}, {"man+woman"}},
        // Names said to be the many before them, and a made thing's word for a doer that a pronoun goes back
        // to.
        {{"The reed cutters come down to the lake at dawn.",
          "They are one family, Piet and Anna and their son Joost.", "Piet sharpens the sickles.",
          "He tests each blade on his thumb."},
         {"cutter", "cutter", "cutter", "cutter"}},
        {{"Ezra is the lime burner here.", "He lights the kiln at dawn."}, {"burner", "burner"}},
        // A word of where after its noun is no head of a compound.
        {{"The dog inside is asleep.", "The bread inside is still warm."}, {"dog", "bread"}},
        // What "they" is said to be fits the animal a word was read as, whatever its usual sense.
        {{"Swallows hunt low over the stubble.", "They are slim blue birds.",
          "A hare crouches in the furrow.", "Out in the field a flock of rooks is feeding.",
          "They are big black birds with grey faces."},
         {"swallow", "swallow", "hare", "rook", "rook"}},
        // Two names said to be two ties in turn; a name the grammar lists, last of those "and" joins.
        {{"Hanna and Jonas are sister and brother, and they have driven the cattle for years.",
          "Jonas walks beside the bull.", "Hanna calls the dogs."},
         {"sister+brother", "brother", "sister"}},
        {{"Anna and Lukas drive the cattle down the lane."}, {"woman+man"}},
        // A name said to be a child's age is a girl or a boy.
        {{"Amir and Grace are planting beans.", "Grace is six, and this is her first spring here.",
          "She drops the beans into the holes."},
         {"man+girl", "girl", "girl"}},
        // Words between a name and the pronoun after it that are no one else: a made thing some sense of
        // which is a person, a word of how near said more.
        {{"An old blue van starts with a cough.",
          "Ewan drives it down to the quay, towing a flat trailer with a row of empty crates.",
          "He keeps a few sheep above the village."},
         {"van", "man", "man"}},
        {{"The seal lies on the rock.",
          "Kirsty, who is nine, wants to go closer, and her mother tells her to keep back."},
         {"seal", "girl+mother"}},
        // A verb stood in for a verb is read as one; a place said first that the grammar lists with the
        // subject by the comma alone.
        {{"The ginger cat sits washing her face.",
          "On the bench, the grey cat sits washing her paws in the last of the sun."},
         {"cat", "cat"}},
        // Things set out in a shape are what the shape is of.
        {{"Round the top of the tent runs a ring of painted lamps."}, {"lamp"}},
        // A noun of the place said first after its determiner, which could say what sort of thing follows.
        {{"The drovers bring the herd down.",
          "At the front walks the lead horse, with a bell on its collar."},
         {"drover", "horse"}},
        // The names the many of the subject are said to be, each one of them over a tie between them.
        {{"The reed cutters are a mother and son, Greta and Finn.", "Finn is tall and quiet.",
          "Greta sharpens the sickles, and Finn loads the boat."},
         {"cutter", "cutter", "cutter"}},
        // "One o'clock" is an hour, as any other is, not one of those said before; "one after another" says
        // how, and "still" before a word in "-ing" is no verb.
        {{"The farmer, a widow called Ruth, waits by the gate.",
          "The boys take turns, one digging while the other rests.",
          "At one o'clock, Ruth brings out bread, cheese and a jug of cold tea.",
          "Then, one after another, the lorries pull out, their lights still blinking."},
         {"farmer", "boy", "farmer", "lorry"}},
        // A thing no one called "she" is not the "she" after a woman just said.
        {{"Nadia wheels the compost down in a barrow.", "The barrow is so heavy that it sinks into the mud.",
          "She spreads the compost along the beds."},
         {"woman", "barrow", "woman"}},
        // Things "and" joins, the last with its own article before a noun that is a verb's "-s" form too; a
        // word of what sort after "a few".
        {{"The porters and the hotel cooks wait by the door.", "The sheds stand in rows.",
          "By noon there is nothing left of the lettuce but a few pale ribs."},
         {"porter+cook", "shed", "-"}},
        // The "it" of an exclamation of nothing one films, and of "it all", is no thing said before.
        {{"The old mill stands by the stream.", "What a morning it has been!",
          "By dusk, it will all start again."},
         {"mill", "-", "-"}},
        // A group of many is what it is of; what one thinks after a verb of thinking is said of no doer.
        {{"A flight of five locks climbs the hill.", "An otter swims past.",
          "The keeper has seen it often, and he thinks it has a holt under the bridge."},
         {"lock", "otter", "keeper"}},
        // What a deed costs, said of "it" with no deed after it; a noun said twice about a preposition says
        // how; a verb the grammar knows only without an object, and the "and" after its object.
        {{"The gate has a long white beam.",
          "It takes them half an hour, but the barge gets through without a scratch.",
          "On a steep street above the harbour, narrow stone houses stand shoulder to shoulder.",
          "The boatman grips the rope and hauls it hand over hand as the ferry slides across.",
          "On the way home, he rests the oar and lets the boat drift for a while."},
         {"gate", "barge", "house", "boatman", "boatman"}},
        // Names said of how many the many before are, each one of them; one from somewhere given a name.
        {{"Her apprentices come in from the yard.",
          "There are three of them, two boys from the village called Sam and Joe, and a tall girl called "
          "Ada.",
          "Sam sweeps the floor.", "Ada sharpens the chisels."},
         {"apprentice", "apprentice", "apprentice", "apprentice"}},
        // "Its" is no name the script called "he"; a tool said by "his" is the person's the sentence names.
        {{"An old red tractor starts with a cough.", "Ewan drives it down onto the beach.",
          "He farms a few fields.", "Its big wheels leave deep tracks."},
         {"tractor", "man", "man", "tractor"}},
        {{"A thrush hops on the lawn.",
          "A robin follows the gardener, waiting for the worms that his fork turns up.",
          "It is a small brown bird."},
         {"thrush", "robin", "robin"}},
        // Of one thing each said as the doers of main clauses one after another, "it" is the last.
        {{"At noon the bell in the tower rings, and a long green bus pulls into the square.",
          "It is painted with gold stripes."},
         {"bell+bus", "bus"}},
        // A shower said beside the weather is the weather; a hedge is plants; the names "They are" says after
        // the many, each one of them.
        {{"Towards noon, a dark cloud comes over the hill, and a sharp shower rattles on the tin roofs.",
          "The old hedges are thick with berries.", "Every spring, two keepers come out to the island.",
          "They are Morag, who has done it for years, and Sam, who is new.", "Morag counts the nests."},
         {"-", "-", "keeper", "keeper", "keeper"}},
        // "Near" after a noun, "up" after a measure, "round" before "to" and a word of what sort after
        // another are no verbs; an age is no time of day.
        {{"Gulls wait on the harbour wall.",
          "They are big grey and white birds with yellow beaks and a red spot near the tip.",
          "The crane driver arrives.",
          "He climbs the steel ladder to the cab, thirty rungs up, without once looking down."},
         {"gull", "gull", "driver", "driver"}},
        {{"On Monday the wind swings round to the east, and hail drives across the moor.",
          "The keeper finds a newborn calf.", "It is only a few hours old, wet and shaking.",
          "The seals haul out on the rocks.",
          "A few of them are already weaned, fat grey youngsters with their white coats shed in tufts."},
         {"-", "keeper", "calf", "seal", "seal"}},
        // A person the lexicon names by a phrase whose last word alone is none; a name right after a word
        // for someone, with no comma; a given name the lexicon has as a region.
        {{"An organ grinder sets up by the fountain.", "He is a thin old man called Albert.",
          "Albert turns the handle all afternoon."},
         {"grinder", "grinder", "grinder"}},
        {{"The shepherd, a woman called Ffion, opens the pen.",
          "Her younger brother Rhodri sits on the wall.", "Rhodri eats an apple."},
         {"shepherd", "brother", "brother"}},
        {{"The potter, a man called Joe, opens the kiln.", "His sister Maria holds the ladder.",
          "Maria stacks the bowls."},
         {"potter", "sister", "sister"}},
        // Work said of a name over what one is to another: set beside a friend, said after the name's
        // plain word, given to kin with no article, given to a possessed one after a copula, and to the
        // names of the many said after what they are to each other.
        {{"Their friend, an old fisherman called Jack, rows across.", "He ties up at the jetty.",
          "Jack lights his pipe."},
         {"fisherman", "fisherman", "fisherman"}},
        {{"A tall man named Ravi is the ferry's engineer.", "He checks the engine.", "Ravi wipes his hands."},
         {"engineer", "engineer", "engineer"}},
        {{"The two drivers, sisters called Ann and Bea, climb down.",
          "Ann checks the tyres, and Bea fills the tank."},
         {"driver", "driver"}},
        {{"The cook is Tom's wife, Rhian, who runs the kitchen.", "Rhian bakes the bread."},
         {"cook", "cook"}},
        {{"At six the porters arrive at the market.", "They are two cousins from the hills, Arif and Sami.",
          "Arif stacks the crates."},
         {"porter", "porter", "porter"}},
        // Verbs the grammar takes for nouns or loses: "round" at a clause's end, "like" after a verb's
        // "-s" form, a word of where alone after a comma or "then", a plural's verb after "of", the word
        // after an owner's "'s"; a day that opens a sentence is no one; a copula's female is "she".
        {{"The old ram swings round again and faces the dog.",
          "The drum booms like thunder, and the pigeons scatter.",
          "At dawn, out climbs the skipper with a mug of tea.",
          "Then in comes the postman with a parcel under his arm.", "A pair of swans lifts from the lake."},
         {"ram", "drum+pigeon", "skipper", "postman", "swan"}},
        {{"The farmer, a man called Tom, opens the gate.",
          "Tom's father waves from the tractor, and now and then he shouts.", "Sunday dawns grey and wet."},
         {"farmer", "father", "-"}},
        {{"The keeper, a woman called Sue, walks the path.", "A vixen trots across the yard.",
          "It is a young female, and she digs under the shed."},
         {"keeper", "vixen", "vixen"}},
        // "Half" before a word of how a thing is; a noun after an article and such a word, before a verb's
        // "-s" form; "past" before "with"; milk is a stuff, as water is.
        {{"The old cart lies half buried in the nettles.", "The shed stands half empty.",
          "The old boat lies nearly buried in the mud.",
          "Below the weir, a pair of swans glides past with three cygnets.",
          "The pump thuds, and the milk flows into the churn."},
         {"cart", "shed", "boat", "swan", "pump"}},
        // What a name is, said in a clause "and" joins (work, not kin, which names a plain girl no more); a
        // wider word beside a sexed one in its own sentence is the other.
        {{"Behind her come Beth, a small girl of ten, and Colin, a tall man with a crook.",
          "Beth is her niece, and Colin is a shepherd who keeps the hill flock.",
          "Colin whistles to his dog.", "He strides up the hill.",
          "The drake dives, and the duck waits on the bank."},
         {"girl+shepherd", "girl+shepherd", "shepherd", "shepherd", "drake+duck"}},
        // What a name is, said past a clause set off after it, and after a subject with where or when it
        // is; a time after a place said first; dust is a stuff; a river's name is the river.
        {{"Dai, who is seventeen, has just started as a deckhand, and he coils the ropes.",
          "Dai checks the knots.",
          "The cook on duty tonight is a short man called Bill, who has cooked here for years.",
          "Bill stirs the pot."},
         {"deckhand", "deckhand", "cook", "cook"}},
        {{"The keeper, a woman called Ann, opens the hut.",
          "With her this morning is Jack, a tall man in a blue coat.",
          "The boy sweeps the yard, and the dust rises in a cloud.",
          "A fine grey dust settles on the benches.", "The river Teme winds through the meadows."},
         {"keeper", "man", "boy", "-", "-"}},
        // A clause led by a word of when that the grammar read as the main one; what one is said first
        // after a word of where; past a stuff said of "its", the creature it was said of.
        {{"Before he has even switched off the engine, a woman is waiting with a bag of books to return.",
          "Here the keeper is an old man called Bert, who has worked the lock for years.",
          "Bert opens the gate.", "The elk lowers its great head to the lake.",
          "Water runs from its muzzle in silver threads, and the sound of it carries over the still surface.",
          "It drinks for a long while, then lifts its head to listen, and walks back into the shadow of the "
          "pines."},
         {"woman", "keeper", "keeper", "elk", "-", "elk"}},
        // The name given after a subject's verb and a word of how; "round" before a word of where.
        {{"The blacksmith climbs down first, a short broad man called Idris, with a leather apron.",
          "Idris lights the forge.", "The tug takes the strain, and the barge swings round behind it."},
         {"blacksmith", "blacksmith", "tug+barge"}},
        // The names of the many a sentence before says, the first many it says; a name set off with its
        // kin after the one it is; "off" and "down" are no verbs; what is switched off is what "it" is.
        {{"Two women sit at a table and pack seeds into bags.",
          "They are Ann and Meg, and they have worked here for years.", "Meg ties the bags.",
          "Here the ferryman, Ruth's son Ben, ties up the boat.", "Ben coils the ropes."},
         {"woman", "woman", "woman", "ferryman", "ferryman"}},
        {{"Tom is a fisherman.",
          "He owns a small blue boat called the Tern, and he fishes for crabs and lobsters off the point.",
          "A crow lands on the fence.", "The cook switches off the kettle, and it clicks as it cools."},
         {"fisherman", "fisherman", "crow", "cook+kettle"}},
        // Food before the shape it has; "once" of long ago; an evening that is a time; a list the grammar
        // makes of a verb after a name set off; a word of where after "way"; a subject with an owner said
        // after the verb.
        {{"The doughnuts cool on a rack.", "Once twenty men worked in this quarry, with hammers and wedges.",
          "Tomorrow evening the boats will sail again.",
          "At the end of the row, the fish seller, a tall man named Sam, works at a cart painted blue and "
          "yellow.",
          "On the way out the lorry stops on the weighbridge, a flat steel plate set into the ground beside "
          "the hut.",
          "In the doorway waits the miller's son."},
         {"doughnut", "man", "boat", "seller", "lorry", "son"}},
        // "She" is the one the script called so among those the sentence before spoke of; a part of a body
        // owned past another subject is not the pronoun's.
        {{"Jane is the innkeeper, and she cooks for the guests.", "A man with a baby asks Jane for a room.",
          "She gives them the key.", "The volunteer starts up the pumps.",
          "They thump and groan, and the visitors hold their ears."},
         {"innkeeper", "man", "innkeeper", "volunteer", "pump+visitor"}},
        // A measure of things past words of what sort; how many said after a word of where and the
        // copula; what is said is no thing one films; a place one stands at is the post there.
        {{"Along the quay, a row of white sheds stands ready for the day, their doors hanging open.",
          "They were built last spring.", "Inside are eight young bullocks, black with white faces.",
          "The ram is sold, and the bidding goes on for an hour.", "Tall white posts mark out the track."},
         {"shed", "shed", "bullock", "ram", "post"}},
        // Two names set off after the many they are, the second with its kin; the many a verb gives
        // things to, by a word the lexicon lacks; "all this while".
        {{"On the wall sit the two cocklers, Huw and his brother Dai, waiting for the tide.",
          "Huw lights a pipe.", "Dai waits.",
          "Nia pays the leggers a few coins, and they carry their boards down to the boat.",
          "Their dog, a collie called Fly, jumps out.",
          "Fly has waited in the van all this while, because sheep and collies do not always agree."},
         {"cockler", "cockler", "cockler", "woman+legger", "dog", "dog"}},
        // "They" of the one the sentence before was about and the one beside; what "she was" says past one
        // of the other sex; "he" past an animal said as "it".
        {{"Out of the yard comes the lamplighter, Joseph, with a long pole.",
          "He has lit these lamps every evening for years.",
          "Tonight his granddaughter, Nell, walks beside him with a short ladder.",
          "They start at the bottom of the hill.", "Owen is the librarian.",
          "At the last house lives an old woman called Mair.", "Owen carries her books to the door.",
          "She was the nurse in the village for thirty years."},
         {"lamplighter", "lamplighter", "granddaughter", "lamplighter+granddaughter", "librarian", "nurse",
          "librarian", "nurse"}},
        {{"The van stops at a gate.",
          "A brown collie runs down the lane, and behind it walks an old farmer called Ifor.",
          "He waves to the van."},
         {"van", "collie+farmer", "farmer"}},
        // A clause said of a noun with no word to open it; a pair of the creatures said before; a pit dug
        // is the place; a thing "with" leads past the subject said after its verb.
        {{"A barrel stands by the door.", "Tom walks out.",
          "He taps it with a stick, listening to the sound it makes, and then lifts the lid.",
          "Near the top of the bank, sand martins fly in and out of their holes.",
          "Each pair digs its own tunnel into the soft earth.",
          "On the edge of the moor lies an old stone quarry, cut deep into the hill.",
          "At half past six, up the hill comes the milkman's van, small and white, with its back doors tied "
          "shut with string."},
         {"barrel", "man", "man", "martin", "martin", "-", "van"}},
        // A group's plural verb of another sort; a clause of who the subject is before the name given; the
        // names of many set off after a time, the second with its kin.
        {{"At six the morning crew arrive at the yard, on foot and by bus.",
          "The evening crew come in wet from the rain.", "Along the lane comes a green van.",
          "The keeper who drives it is a tall man called Idris, and he knows every bird here.",
          "Idris stops by the gate.", "By noon, two more pickers have joined them, Mari and her cousin Bet.",
          "Mari fills a basket.", "Bet carries it to the cart.",
          "Later thirty boys from a mountain school arrive by bus, with two masters and a great deal of "
          "noise."},
         {"crew", "crew", "van", "keeper", "keeper", "picker", "picker", "picker", "boy"}},
        // One who does a verb's deed that the lexicon has only as things, made a person by the man a "he"
        // is said to be; a plain man said after is the other man.
        {{"A scissor grinder calls at the farm every spring.", "He is a thin man of fifty called Emrys.",
          "Emrys unpacks his wheel in the yard.", "Near him stands an old man who has brought a sickle.",
          "The man watches the sparks."},
         {"grinder", "grinder", "grinder", "man", "man"}},
        // A name of two words the lexicon lists whole, with two colours before the noun set beside it; a
        // place said first with no comma; a board is never "she"; an object "her" before a word of where.
        {{"Gulls trail the trawler into the bay.",
          "They are herring gulls, large grey and white birds with pale pink feet.",
          "In the back room the foreman, a broad slow man named Glyn, counts the crates.",
          "He has worked here since he was fifteen.", "Mair paints signs for the shops.",
          "This week she is working on a new board for the butcher, who has moved to the corner.",
          "The board is already primed and painted a dark green, as smooth as glass.",
          "Then she marks the lines in chalk, measuring each one with a rule.", "A mare stands in the yard.",
          "The groom brushes her down.", "He has worked here since he was a boy."},
         {"gull", "gull", "foreman", "foreman", "woman", "woman", "board", "woman", "mare", "groom",
          "groom"}},
        // A plain man named after the verb is the one the sentence opens with; a colour said for the
        // creature named; a thing that ends in "-ing" after a word of what it is like; a clause of time
        // whose verb the grammar would make a noun.
        {{"At noon the keeper walks down the lane from the lodge, a stout man called Huw with a stick.",
          "Huw opens the gate.",
          "The oldest pony on the farm is a chestnut called Ruby, who is thirty years old.",
          "Ruby dozes by the wall, and she sighs.",
          "At the far end stands a tall grey building with a tin roof.",
          "While the kettle boils, the cook and the porter read the menu pinned by the door."},
         {"keeper", "keeper", "pony", "pony", "building", "cook+porter"}},
        // Work one "has become" is what a name is, past kin; a word of more of what sort is no one's work;
        // "against" opens a place said first; the creatures' sorts set after the copula's noun.
        {{"Idris winds the clocks of the town.",
          "His granddaughter, Cerys, is fourteen, and she has become his apprentice.",
          "Cerys holds the ladder.", "Two sisters, Ann and Bet, bowl first.",
          "Ann is the quieter of the two, and Bet is the one who laughs.", "She waves to the crowd.",
          "Against them stand two farmers from the valley, brothers who never smile.",
          "Blackbirds hop on the lawn.",
          "They are thrushes of a sort, the cocks as black as soot and the hens a dull brown."},
         {"man", "apprentice", "apprentice", "sister", "sister", "sister", "farmer", "blackbird",
          "blackbird"}},
        // An animal said as someone's by "his" is not the "he" said after it, in a clause "everywhere" opens.
        {{"The shepherd, a quiet man called Emlyn, walks up the hill.",
          "His collie, a young sheepdog called Nell, goes everywhere he goes.",
          "She waits by the gate while he counts the ewes."},
         {"shepherd", "collie", "collie"}},
        // A woman's given name says "she" of her work's word; a tool said by "her" is the woman's, not the
        // animal's; an animal of the same word for one and many, with a plural verb; a name given past where
        // its one is from; a plural noun after a stuff, its verb after it; "She is" a name past many.
        {{"The blacksmith, Tom, works at the forge.", "A groom named Ivy brings him a pony.",
          "He shoes it in the yard, while she holds the halter.", "A wren perches on the rim of her bucket.",
          "It is a tiny brown bird, and it sings.", "The herring come in from the boats.",
          "The herring are laid on racks.", "The net is for a fisherman down the coast called Mervyn.",
          "Mervyn comes for it at noon.", "Pine boards stand drying in the shed.",
          "Beyond the row of fishermen's huts lives a woman who mends nets.",
          "She is Morwenna Hale, and she has mended nets all her life.", "Morwenna sits at her door."},
         {"blacksmith", "groom", "blacksmith", "wren", "wren", "herring", "herring", "net", "fisherman",
          "board", "woman", "woman", "woman"}},
        // Two phrases of where "and" joins after a place said first; kin said after a pronoun, of one
        // and of two, names no more than the first word for them, nor does an owner said before it; a
        // clause of likeness said only by its helper; a "that" a word of when leads; a name said as an
        // owner is not the "he" after the one named beside it.
        {{"At dawn a girl on a pony comes trotting down the lane and over the ford.",
          "She is the miller's granddaughter, Tess, and she is ten.", "Tess brushes the pony.",
          "Hikers and riders cross for nothing, as they always have.",
          "After that the pail stays as clean as a whistle.", "Two of his neighbours call in at noon.",
          "They are brothers, Huw and Dai, and they both keep bees.", "Huw lifts a frame.",
          "Ann's husband, Bryn, walks in with the post.", "He is a joiner, and he mends the gate.",
          "While Ann pours the tea, Bryn reads a letter."},
         {"girl", "girl", "girl", "hiker+rider", "pail", "neighbour", "neighbour", "neighbour", "joiner",
          "joiner", "joiner"}},
        // A noun said of a word of what sort, its verb after it; "round" before a word of how; a verb's
        // "-s" form before a word of how things are, and after "and" before a likeness; kin said of one
        // first called a plain girl or man names them no more than that; work said "as" one, before where.
        {{"Beyond the yard stands a long tin shed, painted green.",
          "A low brick building stands by the road.", "The crane swings round slowly over the quay.",
          "The keeper turns the wheel, and the gate slides open with a groan.",
          "As the tide lifts it, the skiff floats free and bobs like a cork.",
          "At noon a girl called Lowri runs across the yard.",
          "Lowri is his niece, and she lives in the next street.", "Lowri feeds the hens.",
          "Later an old man called Emlyn comes up the lane.",
          "He is Lowri's grandfather, and he kept these hens for years.", "Emlyn leans on the gate.",
          "His wife, Mary, brings out the tea.", "She works nights as a nurse at the cottage hospital.",
          "Mary waves from the door."},
         {"shed", "building", "crane", "keeper+gate", "skiff", "girl", "girl", "girl", "man", "man", "man",
          "nurse", "nurse", "nurse"}},
        // A time said by "evening" after "by"; a verb of how a thing stands with a participle after it;
        // a comma between two words of what sort in the thing said after the verb; "so long that" of a
        // thing; how long a deed takes; one after another said last; work said "as" one past a name set
        // off; a book written with a capital after a word of what sort; "since" before a time; "so"
        // before a name; a word of what sort and an "-ing" joined before a noun; a name's word set off
        // before where they are.
        {{"By evening the carter has gone home, and the rain comes on.",
          "In the barn, a row of old wooden carts stands sunk into the straw.",
          "At the end of the quay stands a long, narrow warehouse with a tin roof.",
          "It is so long that a man at one end cannot see the other.",
          "It takes the whole morning to sweep it.", "A boy watches the barges unload, crate by crate.",
          "Rhian Morgan, a girl of sixteen, left school in the spring and now works as the clerk.",
          "Rhian counts the crates.", "On the desk lies a family Bible.",
          "The Bible is older than the warehouse.",
          "Since yesterday a surveyor called Gareth Rees has been lodging at the inn, because the bridge "
          "needs "
          "mending.",
          "So Gareth and Rhian walk down to the river.",
          "The wick glows, then flares with a white and hissing flame.",
          "Ffion arrives, a short woman in a grey shawl.", "She sells eggs at the door."},
         {"carter", "cart", "warehouse", "warehouse", "-", "boy", "clerk", "clerk", "bible", "bible",
          "surveyor", "surveyor+clerk", "wick", "woman", "woman"}},
        // What glows of a thing is none of it; a place said by a pronoun, then by a noun; many people set
        // off as the men and women they are; a work whose word says a man, set off as a woman; "there" with
        // helping verbs; "first to" with no article; a creature's own word said to be its kind; kin said in
        // a clause of one whose work it names.
        {{"Behind the counter, the glow of the stove shows through the little door.",
          "Above it, on a narrow shelf, stand the copper pans for jam, each with a long handle.",
          "They shine like new pennies.",
          "Behind the van, in an old trailer, come the farmer's pickers, three young "
          "women and a boy.",
          "They start at the far end of the field.",
          "The brakesman comes up the steps at six, a broad woman called Morag.",
          "Inside the hut are the great wheel and the brake lever.", "She oils the bearings.",
          "There has been a signal box on this bend for a hundred years.",
          "First to arrive is Bertram, an old man in a tweed cap.",
          "Ptarmigan are small grouse that nest on the high tops.", "The miller stands at the door.",
          "Beside him stands the packer, who is the miller's wife, Elspeth.", "Elspeth sweeps the floor."},
         {"-", "pan", "pan", "picker", "picker", "brakesman", "wheel+lever", "brakesman", "box", "man",
          "ptarmigan", "miller", "packer", "packer"}},
        // A thing set beside another with what it is like joined by "and"; a stuff said before the many it
        // makes; a word of where said twice; a time counted "every few"; work said with "of" what, set off
        // or after the copula, before the name; work said after kin.
        {{"At the back of the shed stands the copper, a great iron pot as wide as a wheel and full of hot "
          "water.",
          "Under the floor run iron pipes, which carry warm water to the tanks.",
          "Round and round the ring the ponies go, anticlockwise, to the beat of a drum.",
          "Every few minutes the bell rings at the pit head, and the cages set off again.",
          "The keeper of the old lighthouse, a tall thin man called Hamish, climbs the stair at dusk.",
          "Hamish lights the lamp.", "The cook of the big house is a round, cheerful woman called Bronwen.",
          "Bronwen bakes the bread.", "Later a boy called Idris comes in from the yard.",
          "He is Bronwen's grandson, and he lives in the lodge.",
          "Idris is the house's gardener, and he grows the onions.", "Idris digs the beds."},
         {"copper", "pipe", "pony", "bell+cage", "keeper", "keeper", "cook", "cook", "gardener", "gardener",
          "gardener", "gardener"}},
        // Someone after an inverted verb, its place said by a pronoun; a name a participle set off after a
        // comma gives; a name set off after a plain man is his.
        {{"A small white van is bumping down the lane.",
          "Out of it climbs a quiet man called Cormac, in a flat cap and a tweed jacket.",
          "Cormac weighs the wool.", "A cart comes up the track.",
          "It is an old wooden cart with iron wheels, pulled by a brown pony called Bess.",
          "Bess eats the grass by the wall.", "He is a lean man of sixty called Samuel.", "Samuel waves.",
          "The engineer is a short man called Jack.",
          "With him works a young woman called Grace, who is the plant's fitter.", "Grace oils the pumps."},
         {"van", "man", "man", "cart", "cart", "pony", "man", "man", "engineer", "fitter", "fitter"}},
        // The hour by the clock before the subject; an owner whose word is an adjective too; a tree's
        // branches; "it is" the month, the frost lying after "and"; a place said by a pronoun before made
        // things; a number with a noun run before its plural and a participle after.
        {{"Before eight o'clock the porter has swept the yard.", "The elder's hands are cold.",
          "The branches sway in the wind.", "The cart waits.",
          "It is the start of April, and frost lies white on the lawns.", "The grocer opens the shop.",
          "On them rest rows of round cheeses.",
          "Behind them come carts, vans with trailers, and a tractor pulling a wagon.",
          "Two cart horses led by a boy come up the lane."},
         {"porter", "elder", "-", "cart", "-", "grocer", "cheese", "cart+van+tractor", "horse"}},
        // Many people said to be others are theirs again by that word; a noun with a clause of its own
        // after it, no speaker; a thing taken from somewhere, not where from; the weather's shower gone
        // by; kin set off with names, of many and after "and", leaves each the word first said.
        {{"The drovers come down the lane.", "They are two brothers from the hill farm.",
          "The brothers shout at the cattle.",
          "The girls sing softly in a language the farmer has never learned.",
          "Greta takes a small pot from the shelf, and it stands up on the bench.",
          "By noon the shower has passed, and the lane shines.", "Three men and a girl work the boat.",
          "The men are cousins, Ivo and Marek, and the girl is their sister, Lena.", "Ivo hauls the net.",
          "Lena coils the rope."},
         {"drover", "drover", "drover", "girl", "woman+pot", "-", "man+girl", "man+girl", "man", "girl"}},
        // Kin before a name, then work said of it; kin before a name set off after work; a clause "and"
        // joins that says its place first too; work with a clause of who set off before a plain man's
        // name; a signal the lexicon defines as a thing one films; a word of who the grammar leaves
        // unlinked, no thing; what the thing's own parts do, said after it, no list of things.
        {{"In the yard, his sister Elin works as a carter, loading the sacks.", "She whistles to the horse.",
          "At dawn the baker, his wife Marta, lights the oven.", "Marta kneads the dough.",
          "Above the stalls hang the lamps, and on a beam by the door sits a pair of swallows.",
          "The man who sweeps it, a thin old fellow called Brann, has worked here for years.",
          "Brann leans on his broom.", "Out in the bay, the buoys rock on the swell.",
          "Out in the barn wait her two spaniels, Bran and Tess, who know from the sound of the gate that "
          "the "
          "day has begun.",
          "They are brown dogs.",
          "Up the lane come the goats, their bells ringing and their kids running behind."},
         {"carter", "carter", "baker", "baker", "lamp+swallow", "man", "man", "buoy", "spaniel", "spaniel",
          "goat"}},
        // Where a thing lies said by how it came there, before the verb; a name set off before a clause of
        // who; how fast, said with "pace".
        {{"Moored at the town wharf is the dredger, a squat grey boat with a crane on its deck.",
          "The baker comes in.", "Behind him walks his nephew, Tam, who is twelve and still sleepy.",
          "The skiff slides through the reeds at walking pace, and the heron lifts."},
         {"dredger", "baker", "nephew", "skiff+heron"}},
        // A building said of the stone it is built of; a word of no thing that hangs, its shape said
        // between; a word said twice with "by" first; work said with "here", and with where from before
        // a name set off; a creature some sense of which is a part; a group of how many, and how many said
        // to be their work.
        {{"A house of grey stone stands at the end of the lane.",
          "A small sign in the shape of a kettle hangs above the door.",
          "Stitch by stitch, the new quilt grows on the frame.", "The cook here is a woman called Ailsa.",
          "Ailsa stirs the soup.",
          "A carter from the next valley, a broad man called Huw, pulls up in the yard.",
          "Huw unloads the sacks.", "Megan's calf trots to the gate.", "The ponies wait by the fence.",
          "The crew of six arrive at the quay, their hands deep in their pockets.",
          "The other three are the drivers."},
         {"house", "sign", "quilt", "cook", "cook", "carter", "carter", "calf", "pony", "crew", "driver"}},
        // Many set off by name after where they are from; work said with a name a pronoun was given; work
        // set off after a plain one's name; work said before a clause "and" joins; an article left
        // unlinked before a creature; a knot of a sort, no one's own.
        {{"Two brothers from the mill house, Tam and Rory, are sweeping the yard.", "Tam sings.",
          "An old man limps in.", "He is a retired blacksmith called Alun.", "Alun sits by the fire.",
          "A woman named Cerys, a potter from the next town, has come for the clay.", "Cerys loads her van.",
          "In comes Nia.", "She is the baker's assistant, and she is only sixteen.", "Nia kneads the dough.",
          "On the hill, a snipe calls.", "The mender, a woman called Dorothy, sits by the door.",
          "She ties the net with a mender's knot."},
         {"brother", "brother", "blacksmith", "blacksmith", "blacksmith", "potter", "potter", "assistant",
          "assistant", "assistant", "snipe", "mender", "mender"}},
        // A thing that hangs, said of what it shows; work said before where it is done; how long, said
        // "all year round"; a likeness set off at the end; a determiner before a noun the grammar could
        // read as a verb; a made thing said as hers.
        {{"The old mill stands by the river.",
          "Above its door hangs a carved sign of a wheel, which creaks in the wind.",
          "A woman called Elin has come in from the rain.", "She is a mechanic at the bus depot.",
          "Elin wipes her hands.",
          "The boat's dog, a brown spaniel called Pip, lives in the wheelhouse all year round.",
          "The ponies stamp and snort, as restless as children on a train.",
          "Tied to the post is the ferry, a flat wooden raft with rails along both sides.",
          "The cook comes in.", "Her notebook lies open on the table."},
         {"mill", "sign", "mechanic", "mechanic", "mechanic", "dog", "pony", "ferry", "cook", "notebook"}},
        // "It" said of a thing's own passive, with how long ago after it.
        {{"The barn stands by the lane.", "It was built two hundred years ago."}, {"barn", "barn"}},
        // Where many go, said first with "and"; where one goes, said before "he"; someone to someone,
        // said after a plain name; the one who keeps a thing, said after a clause of who; a creature set off
        // after a helping verb's thing; one a script first spoke of, "his" as any other; a thing a tractor
        // pulls; what "they" push is not "they"; leaves among trees; the smell of many things.
        {{"The pickers rest at noon.", "Up and down the rows go the pickers, hundreds of them.",
          "The shepherd whistles.", "Then up the slope he goes, leaning on his crook.",
          "A woman called Edda is mending a net, and her nephew Ari is coiling rope.",
          "He and Edda are old neighbours, and they talk about the weather.", "Edda ties a knot.",
          "The man who keeps the lock is called Wim, and he has been its keeper for years.",
          "Wim opens the gate.", "Her son Olly is nine.",
          "Olly is already carving the next figure, a heron with long legs.", "Olly laughs.",
          "In the corner works the knife grinder.", "He is called Tobias.", "He spins the wheel."},
         {"picker", "picker", "shepherd", "shepherd", "woman+nephew", "nephew+woman", "woman", "keeper",
          "keeper", "son", "son", "son", "grinder", "grinder", "grinder"}},
        {{"An old farmer called Tom has brought his ewes.", "A buyer in a green coat climbs into Tom's pen.",
          "His hands are quick.", "The sweepers wait by the wall.", "Their barrows stand in a row.",
          "Out of the depot they go, pushing their barrows.", "The carter loads the trailer.",
          "By dusk the trailer is full.", "His back aches.",
          "In the valley, the fig trees grow in long rows.",
          "They are pruned every winter, so that each one puts out soft new leaves.",
          "It is the end of spring, and the leaves are wide and glossy.",
          "The smell of cattle and wet wool hangs over the shed."},
         {"farmer", "buyer", "buyer", "sweeper", "barrow", "sweeper", "carter", "trailer", "carter", "-", "-",
          "-", "-"}},
        // A given name the grammar lists for men, said of a woman; work said after an age and "and"; work
        // set off after the name, over kin; one of the many the sentence before says; what others call an
        // animal; one back from somewhere; about how many; a rug laid out as hers; a place by its name.
        {{"At dawn a young woman called Jess climbs the steps with a bag on her back.",
          "She is a trainee, and she is here to learn the job from Ray.", "Jess pulls a lever.",
          "His niece Rosa comes in, yawning.", "She is sixteen and his apprentice, and she sweeps the floor.",
          "Rosa lights the lamp.", "Her brother, Piet, drives the van.",
          "Piet, the farm's mechanic, mends the pump.", "Piet wipes his hands.",
          "At noon the bakers come out.", "One of them is old Marek, who hums as he works.",
          "Marek sits down."},
         {"trainee", "trainee", "trainee", "apprentice", "apprentice", "apprentice", "mechanic", "mechanic",
          "mechanic", "baker", "baker", "baker"}},
        {{"Across the yard struts the oldest gander on the farm, a bird the children call Admiral.",
          "Admiral hisses at the dog.", "Her dog Fern follows her.",
          "Fern, back from the river, shakes herself dry.", "At seven the dancers come out onto the floor.",
          "There are twenty or thirty of them, young and old.", "A woman sells rugs at the market.",
          "Her rugs are piled high on the sand.", "The village of Marsby lies in a fold of the hills."},
         {"gander", "gander", "dog", "dog", "dancer", "dancer", "woman", "rug", "-"}},
        // "It" said to be a made thing named just before; what is bought is no child.
        {{"The baker comes in at ten.", "She ties on an apron and lights the big stove in the corner.",
          "It is an old iron stove with brass knobs, and it roars all night.",
          "A few of the boys have brought kites of their own.",
          "Most of them were bought at the fair, and they dive like gulls."},
         {"baker", "baker", "stove", "boy", "kite"}},
        // A new name is given to one who had none, not to the one named before: the cub, not the warden.
        {{"A warden called Ines carries a fox cub into the shed.", "It is a female, thin and frightened.",
          "She is called Ember by the children.", "Ember sleeps in a box by the stove."},
         {"warden", "cub", "cub", "cub"}},
        // A voice is its owner speaking, though a shadow is none of its owner.
        {{"A ferrywoman called Beth ties up at the jetty.",
          "Her voice is low and steady, and the passengers step ashore.",
          "The cows on the bank lift their heads.", "Their long shadows lie across the grass."},
         {"ferrywoman", "ferrywoman+passenger", "cow", "-"}},
        // An owner is one, however many of their things the verb counts; so "he" after it is the owner.
        {{"Huw brings his grandson, Dylan, to the sale.", "A dealer in a tweed cap lifts a finger.",
          "Dylan's hands are cold, and he counts the bids."},
         {"man", "dealer", "grandson"}},
        // "At first", "at last": a word of what sort alone after a preposition says when, not where.
        {{"At first the dog chases the cat.", "At last the ferryman unties his boat."}, {"dog", "ferryman"}},
        // What is done to many, and by whom, names none of them; work set off after a name, at the end of
        // its clause or before "with", is that name's over a plain word or a friend; so is work the lexicon
        // lacks that a name is given for.
        {{"His granddaughter Maud comes to the shed.", "The decoys are gathered up by Maud and Jack.",
          "Up the track come two ponies and a man on a bay horse.", "The man is Walt, the packer.",
          "Walt unloads the sacks.", "Her friend Marcus, an older driver with a grey beard, sits down.",
          "Marcus drinks his tea.", "The head shucker is a brisk woman called Maggie.",
          "Maggie opens the first oyster."},
         {"granddaughter", "decoy", "pony+man", "packer", "packer", "driver", "driver", "shucker",
          "shucker"}},
        // What a verb's "it" means is still spoken of, and a sort that says only the sex is any animal's;
        // kin said first names a boy set off after a verb; the smallest of many said three sentences back.
        {{"A boy climbs out with a hedgehog in a box.", "The nurse lifts it gently onto a towel.",
          "It is a young male, thin and cold.", "Its eyes are dull.",
          "A farmer walks in with her son, a boy of about ten called Pip.", "Pip feeds the hens.",
          "The young hedgehogs are too small to last the winter.", "The nurse weighs each one every morning.",
          "A hedgehog needs to be heavy before it sleeps.",
          "The smallest of them is called Acorn, and he weighs no more than an apple.", "Acorn eats a worm."},
         {"boy", "nurse", "hedgehog", "hedgehog", "farmer", "son", "hedgehog", "nurse", "hedgehog",
          "hedgehog", "hedgehog"}},
        // A name's work said before it, a verb's "-s" form after it is no noun of it.
        {{"Ruth is the lookout, and she lives in the tower all summer.",
          "At six o'clock, Ruth steps out onto the walkway with a mug of coffee and looks slowly all the way "
          "round."},
         {"lookout", "lookout"}},
        // Where things stand, said first: past a word the lexicon says far more often of what sort than as
        // a verb, and past how far or how long, set off by commas.
        {{"Along the walls stand long wooden shelves, reaching far back into the dark.",
          "Along the path, every few yards, stand wooden racks.",
          "Out of the dark, half an hour later, comes the tow truck with its lamps flashing."},
         {"shelf", "rack", "truck"}},
        // A plain word for a boy is the one boy spoken of just before; kin, then a name, then what that one
        // is, past what is set off after the name or in a clause "and" joins; a calf said as hers is the
        // calf.
        {{"Her grandson Pau has come up from the town for the summer.", "He helps her in the dairy.",
          "The boy ducks under the beams.",
          "Her nephew Euan, a tall lad of twenty, is her deckhand for the summer.", "Euan coils the rope.",
          "Marta rides into the ring.", "She is the horse trainer, and her husband Luca is the clown.",
          "Luca juggles three plates.", "A cow grazes by the gate.", "Her calf stays close to her side."},
         {"grandson", "grandson", "grandson", "deckhand", "deckhand", "trainer", "trainer+clown", "clown",
          "cow", "calf"}},
        // Kin said after an owner's name and a word of what sort; work said after a name and what is set
        // off after it, or after a name, kin and a comma; a word more often of what sort, after another, is
        // the noun the grammar makes the subject.
        {{"Ollie is nine, and he runs ahead.",
          "Halfway round, Ollie's twin sister Priya finds a hole under a bank.",
          "Priya draws it in her notebook.",
          "Ada, a small sharp woman in a green scarf, is a buyer for the fish shop.",
          "She walks along the rows.", "Ruth cuts the reeds.",
          "Standing in the stern is Len, Ruth's husband, a thatcher from the village.",
          "Len poles the boat away.", "At the top of the hill stands a wooden cross.",
          "Beside the chapel stands an old stable."},
         {"boy", "sister", "sister", "buyer", "buyer", "woman", "thatcher", "thatcher", "cross", "stable"}},
        // An animal said to be a bull is still "it" after; what many are called is no deed done to them.
        {{"A grey seal lifts its head out of the water near the boat.",
          "It is an old bull from the rocks, and it comes every day to see what the boat is doing.",
          "The volunteers are called Ben and Sally, and they come out from the town.",
          "Ben is slow and gentle, and Sally is as quick as a whippet."},
         {"seal", "seal", "volunteer", "volunteer"}},
        // Kin said as another name's, then the name, then what that one is.
        {{"Abel is the founder.",
          "Abel's daughter Kate is the moulder, and she has been shaping the mould for a month.",
          "Kate lays wax letters on it."},
         {"founder", "moulder", "moulder"}},
        // Where things are, said first: a verb said of one after a noun that is a word of what sort too; a
        // clause said of the thing, and a participle set apart after it; a participle after the thing's
        // comma;
        // a verb set apart after a comma is no subject of the place.
        {{"Under the stern hangs a small dinghy, swinging on its ropes.",
          "Into a bigger pen go the rams he has chosen, each one led by the horns.",
          "Beside the church stands an old stable, painted white long ago.",
          "On the far side of the river, behind a low wall of tin sheets, lies the village."},
         {"dinghy", "ram", "stable", "-"}},
        // A name each clause gives; a likeness is not what a name is; nor is one a clause of likeness names
        // someone's work; "for" before a noun leads it.
        {{"The boy is called Tam, and his donkey is called Toffee.",
          "Toffee is as stubborn as a goat, and he will not move.",
          "Her nephew Rhys is the caulker of the crew, and he learned the work from his uncle.",
          "He rolls the oakum between his palms, as a baker rolls dough.",
          "After lunch, Rhys drills the holes for the brass hinges."},
         {"boy+donkey", "donkey", "caulker", "caulker", "caulker"}},
        // Kin said of one a name's work made another word; "one" set beside a creature is that creature; a
        // sort of a creature set beside it is that creature, its verb no person's.
        {{"Dan is the skipper of the boat.", "His daughter Kate is the deckhand.",
          "Kate and her father haul the pots.",
          "Lucia picks out the first alpaca, a young white one called Snow.",
          "Snow spits once, and then she lies still.",
          "A cat lives in the shed, a one-eyed old tom called Blackie.", "Blackie sits beside the stove."},
         {"skipper", "deckhand", "deckhand+skipper", "woman", "alpaca", "cat", "cat"}},
        // Work said after a name the pronoun is given, or by a word one sense of which is someone, is the
        // work of the one the pronoun meant, and of the plain word said again of them.
        {{"Along the towpath comes a man with a wooden handcart.",
          "He is called Piet, and he is the last lock keeper on the canal.", "Piet winds the paddles.",
          "The old man waves to the boats.", "By the gate stands an old woman with a whistle on a string.",
          "She is the starter, and she has started every race here for years.",
          "When the ponies are ready, she blows the whistle."},
         {"keeper", "keeper", "keeper", "keeper", "starter", "starter", "starter"}},
        // What a name is said to be ends at a clause's opener; a given name the lexicon has as a word too is
        // still the name of the kin said before it; a clause of likeness says no one's kin; someone's, by
        // their name, is the thing said after where it sits.
        {{"Morag is the archaeologist.", "Morag's son Tom has come along for the week.",
          "Tom is asleep before the stars are out, curled up on a coat.",
          "The girl is called Ellie, and her brother is Sam, who is two years younger.",
          "Sam is very pale, and he holds on tight to the rail.", "Owen is the builder.",
          "His daughter Nell works beside him.", "She shapes each hinge into a curl, as her grandfather did.",
          "Nell paints the door.", "In the back room, by the stove, sits Esther's father, Walter."},
         {"archaeologist", "son", "son", "girl+brother", "brother", "builder", "daughter", "daughter",
          "daughter", "father"}},
        // A name said first as someone's work, after a sentence that brought in one plain man or woman, is
        // theirs; so is the plain word said again with the name.
        {{"The mist is thick on the hill.",
          "Out of the hut steps a man in a green coat, with a lamp in his hand.",
          "Tomas is the shepherd, and he has kept sheep here all his life.",
          "At the gate, a woman in a blue shawl is counting the ewes.",
          "The woman is Megan, the cheesemaker from the valley, and she has come up for the milk."},
         {"-", "shepherd", "shepherd", "cheesemaker", "cheesemaker"}},
        // The names some of many are said to be are each one of those many.
        {{"Early in the morning the pickers arrive, a dozen men and women from the town.",
          "Two of them are brothers, Tomas and Pavel, who have picked here for years.",
          "Tomas and Pavel fill their baskets quickly."},
         {"picker", "picker", "picker"}},
        // A plain word the reading took for the one person just spoken of is that one when said again.
        {{"Marta is the beekeeper.", "Her grandson Tom has come up from the city for the summer.",
          "He helps her with the hives.", "The boy ducks under the apple boughs.",
          "The hens cluck in the yard.", "The goats bleat by the fence.", "A cat sleeps on the wall.",
          "Then the beekeeper and the boy walk down to the village.",
          "The boy is dog-tired, and he falls asleep at supper."},
         {"beekeeper", "grandson", "grandson", "grandson", "hen", "goat", "cat", "beekeeper+grandson",
          "grandson"}},
        // A noun after a number is no verb of it: "twenty times an hour", "in forty minutes".
        {{"Tom is as restless as a hen, and he walks over to the oven twenty times an hour to look inside.",
          "The narrowboat goes down the flight in forty minutes, with Ruth walking beside it from lock to "
          "lock."},
         {"man", "narrowboat"}},
        // Kin that "he" or "she" is said to be, after a creature just called so, is that creature's, not the
        // person named before it.
        {{"Her grandson Owen carries the bucket across the yard.",
          "The old boar trots to the fence, and he grunts at the bucket.",
          "He is the father of every piglet on the farm.", "Owen tips the bucket into the trough."},
         {"grandson", "boar", "boar", "grandson"}},
        // Many of a sort said first are no name; a creature the script called "he" is no made thing a
        // figure is of, whatever the lexicon's first sense of its word.
        {{"Goats are climbers, and they will stand on anything.",
          "Samson, the billy, stamps in his pen, and he snorts at the dogs.",
          "He is a huge black goat with a yellow eye.", "The cat, a scrawny old tom, watches from the wall.",
          "At dusk the goats come in from the hill."},
         {"goat", "billy", "billy", "cat", "goat"}},
        // Names called after many set beside a sort of many are those many, and so is that sort said
        // again; people said by their own word before stay themselves; kin after someone's name is theirs.
        {{"The night workers come in at ten.",
          "At the long table stand the packers, two sisters called Ffion and Cerys.",
          "Ffion tapes each box shut.", "The sisters sing as they work.",
          "At midnight the workers stop for tea.",
          "By the door sit Idris, the driver, and Idris's grandson Huw, who is sixteen.", "Huw yawns."},
         {"worker", "packer", "packer", "packer", "worker", "driver+grandson", "grandson"}},
        // A name called in a clause "and" joins is the one that clause's subject is said to be; some of
        // many said after a time are the subject of the verb after them.
        {{"There are six of them, and the head thatcher is a tall quiet man called Ewan.",
          "Ewan climbs the ladder.", "At six o'clock two of the pickers climb the ladders.",
          "At noon three of the men sharpen the scythes."},
         {"thatcher", "thatcher", "picker", "man"}},
        // A name called after a verb's place is the thing that place ends in, not one said before the verb.
        {{"The groomer, a cheerful man called Owen, opens the shop.",
          "While Ben rubs the collie dry, Owen starts on a fat old pug called Pudding.",
          "Pudding snores on the table."},
         {"groomer", "groomer", "pug"}},
        // Another sort of the same animal the copula says a pronoun is means that animal.
        {{"At eight o'clock the assistant arrives, a young man called Tom.",
          "Later a woman brings in a puppy for his first bath.",
          "He is a golden retriever, only ten weeks old."},
         {"assistant", "woman", "puppy"}},
        // Someone's word whose usual sense is a part of a plant, where no plant is near, is their tool.
        {{"The sailmaker sits at her bench by the window.", "Her needle flashes in and out of the canvas."},
         {"sailmaker", "needle"}},
        // Someone's voice is them speaking; one of many is one, whom "she" after may mean.
        {{"The auctioneer, a tall woman called Ruth, starts the sale.",
          "Ruth's voice rings out over the ring.", "One of the buyers is Nia, who farms up the valley.",
          "She bids on the first heifer."},
         {"auctioneer", "auctioneer", "buyer", "buyer"}},
        // A name said of its subject is no one a pronoun after means; a time said first before "there is"
        // is no subject.
        {{"At eight the vet arrives in a small van.",
          "The vet is called Zainab, and she has come to see the old tortoise.",
          "He is a giant tortoise from far away, and he is over a hundred years old.",
          "This time there are geese on the far bank."},
         {"vet", "vet", "tortoise", "goose"}},
        // A word right after "of" is no verb, though the lexicon has one of it.
        {{"Behind the plough comes a cloud of gulls and rooks."}, {"gull+rook"}},
        // Anything wound in loops is a thing one films; a colour said uncounted is no one a pronoun means.
        {{"The skeins hang over the rail, still dripping.",
          "The apprentice, a young man called Idris, carries in the sacks.",
          "The wool hangs in loose skeins, creamy white, like a girl's hair.",
          "He ties each skein with string."},
         {"skein", "apprentice", "wool", "apprentice"}},
        // Kin of one sex is no one the script called by the other.
        {{"The potter is called Ivan, and he has thrown pots here for years.", "His daughter Mira is twelve.",
          "Her mother, Vera, brings out bread.", "Mira and her mother sit on the step."},
         {"potter", "daughter", "mother", "daughter+mother"}},
        // The work a subject is said to be, of a name set beside a person or their kin with no comma, and
        // after a word of when.
        {{"The cook tonight is a tall woman called Greta.", "Greta stirs the pot.",
          "The lookout this morning is her nephew Kasim.", "Kasim climbs the mast."},
         {"cook", "cook", "lookout", "lookout"}},
        // Food made of sugar is a thing one films, and so is a dish whose word's senses were never counted
        // apart; a shape or a heap of a made stuff is that stuff.
        {{"The stew simmers on the stove.", "A dish of toffee sits by the till.",
          "The fudge is cut into squares.", "Bolts of linen lie on the table.",
          "A coil of wire hangs on the wall."},
         {"stew", "toffee", "fudge", "linen", "wire"}},
        // A made thing named after what it is for or made of, before a verb, is no verb itself; seats are
        // what one sits on; a plant someone grows is the place, not its grower.
        {{"A stone shed stands at the end of the quay.", "A brick shed stands by the gate.",
          "There are sixty seats in the little chapel.", "The farmer checks the gate.",
          "His turnips are small this year.", "His sons carry the sacks."},
         {"shed", "shed", "seat", "farmer", "-", "son"}},
        // A given name the lexicon has as something else is still of the sex the grammar lists it by; a
        // man or a woman set off before an "and" is the one before them; spectacles are worn.
        {{"A collie runs off across the field.", "Tom whistles, and she comes back.",
          "The warden, a tall woman, and her son live in the cottage.",
          "The potter is a small woman with grey hair.", "Her spectacles hang on a cord."},
         {"collie", "man+collie", "warden+son", "potter", "potter"}},
        // What a verb acts on, before a phrase of where, is what an "it" after means; a helping verb is of
        // either number.
        {{"The baker sets the tray on the bench, and it cools there.",
          "She spreads the cloth on the table, and it hangs down to the floor.",
          "The fox will sleep in the pen until it can run again."},
         {"baker+tray", "baker+cloth", "fox"}},
        // Kin set off after a name leaves it the work the sentence says it is.
        {{"Ines mends the nets on the quay.", "Owen, her brother, is a boatbuilder too.", "Owen laughs."},
         {"woman", "boatbuilder", "boatbuilder"}},
        // "The boy" after a man and his son is the son, of his age.
        {{"The ferryman and his son Ivo row across the river.", "The boy trails a hand in the cold water."},
         {"ferryman+son", "son"}},
        {{"The shepherd walks up the hill, and his grandson Cai runs ahead.", "The boy stops at the gate."},
         {"shepherd+grandson", "grandson"}},
        // A sort of bridge stands on its own, as a bridge does.
        {{"The Rope Bridge.", "The old bridge hangs across the gorge now."}, {"-", "bridge"}},
    };
    for (const Case& c : cases) EXPECT_EQ(abouts(c.sentences), c.about) << c.sentences.front();
    // A vessel is "she" in a paragraph it opens, though a woman was said at the end of the one before.
    {
        std::vector<std::string> got;
        for (const en::Sentence& s :
             en::read_script(
                 "CHUNK 1\nThe clerk, a woman called Ann, unlocks the office. Behind her a small stove "
                 "ticks.\n\nCHUNK 2\nAcross the bay comes the ferry, broad and slow. Her name is the "
                 "Curlew, and she has sailed here for years. Soon she ties up at the pier. The Curlew "
                 "rocks at her berth.\n")
                 .sentences)
            got.push_back(en::about_text(s));
        EXPECT_EQ(got, (std::vector<std::string>{"clerk", "stove", "ferry", "ferry", "ferry", "ferry"}));
    }
    // A name said with an article is no woman's, though "she" follows it: a boat's.
    for (const std::string& a :
         abouts({"At the end of the quay lies the Dora Bell, a red tug with a black funnel.",
                 "She is only thirty metres long."}))
        EXPECT_NE(a, "woman");
    // A name said after its verb, set beside what it is given to.
    EXPECT_EQ(abouts({"Beside him today is Lena, a young ranger from the coast.",
                      "Lena counts the seals on the rocks."}),
              (std::vector<std::string>{"ranger", "ranger"}));
}

TEST(English, LexiconKindsBaseFormsAndPhrases) {
    EXPECT_EQ(en::base_form("geese"), "goose");
    EXPECT_EQ(en::base_form("sailors"), "sailor");
    EXPECT_EQ(en::base_form("Barn owls"), "barn owl");
    // The lexicon's own morphology for every plural, irregular or said alike; "oxen" is a word of its own
    // too, for the cattle an ox is a kind of.
    const std::vector<std::pair<const char*, const char*>> plurals{
        {"crabs", "crab"}, {"wolves", "wolf"},     {"mice", "mouse"}, {"oxen", "ox"},  {"species", "species"},
        {"fish", "fish"},  {"sheep", "sheep"},     {"buses", "bus"},  {"children", "child"}};
    for (const auto& [plural, base] : plurals) EXPECT_EQ(en::base_form(plural), base) << plural;
    // A plural that is a word of its own ("hives" a rash), of a word whose senses are counted alike.
    EXPECT_EQ(en::base_form("hives"), "hive");
    EXPECT_TRUE(en::is_a("mynas", "bird"));
    EXPECT_TRUE(en::is_a("myna", "starling"));
    EXPECT_TRUE(en::is_a("firefly", "beetle"));
    EXPECT_TRUE(en::is_a("firefly", "insect"));
    EXPECT_TRUE(en::is_a("langur", "monkey"));
    EXPECT_FALSE(en::is_a("langur", "bird"));
    for (const char* yes : {"scarecrow", "lorry", "boat", "hut", "farmer", "heron", "drongo", "hives"})
        EXPECT_TRUE(en::filmable(yes)) << yes;
    for (const char* no : {"mist", "rain", "light", "field", "path", "season"}) EXPECT_FALSE(en::filmable(no)) << no;
    // A made thing that is also one place's name ("Tyre"); a place of business, which is a building.
    for (const char* yes : {"tyres", "shop"}) EXPECT_TRUE(en::filmable(yes)) << yes;
    // A noun run before a creature's or a made thing's word, said as one word the lexicon lacks; not before
    // a plant's.
    EXPECT_EQ(en::base_form("cheesemakers"), "cheesemaker");
    EXPECT_TRUE(en::is_a("cheesemakers", "person"));
    EXPECT_FALSE(en::known_noun("hillcreeper"));
    EXPECT_TRUE(en::kinds("drongo").empty());
    EXPECT_FALSE(en::known_noun("drongo"));
    // Kin a generation further off; one who works, whose first senses are proper names.
    EXPECT_EQ(en::base_form("great-grandmothers"), "great-grandmother");
    EXPECT_TRUE(en::is_a("great-grandfather", "relative"));
    const std::vector<std::string> miller = en::kinds("miller");
    EXPECT_NE(std::find(miller.begin(), miller.end(), "person"), miller.end());
}

TEST(English, KeptBesideThePlanAndMadeWhereMissingOrStale) {
    fs::path dir = fs::temp_directory_path() / ("kv_english_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string script = "CHUNK 1\nThe heron waits in the reeds. It strikes.\n\nCHUNK 2\nThe otter swims.\n";
    {
        std::ofstream(dir / "script.txt") << script;
    }
    EXPECT_FALSE(en::load(dir));
    en::Reading made = en::load_or_make(dir);
    ASSERT_EQ(made.sentences.size(), 3u);
    EXPECT_EQ(made.sentences[1].about, std::vector<std::string>{"heron"});
    EXPECT_EQ(made.sentences[1].refers_to, 0);
    EXPECT_EQ(made.sentences[2].chunk, 2);
    auto kept = en::load(dir);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, made);
    EXPECT_EQ(en::from_json(en::to_json(made)), made);
    // A changed script is read again; a file of another version is no reading.
    en::Reading other = en::load_or_make(dir, "CHUNK 1\nThe owl calls.\n");
    EXPECT_EQ(other.sentences.at(0).about, std::vector<std::string>{"owl"});
    EXPECT_EQ(en::load(dir)->fingerprint, other.fingerprint);
    en::Json old = en::to_json(other);
    old["version"] = en::ENGLISH_VERSION + 1;
    EXPECT_FALSE(en::from_json(old));
    {
        std::ofstream(en::reading_path(dir)) << "{not json";
    }
    EXPECT_FALSE(en::load(dir));
    EXPECT_EQ(en::load_or_make(dir, "CHUNK 1\nThe owl calls.\n"), other);
    // A script only its owner may read gives a reading only its owner may read.
    fs::permissions(dir / "script.txt", fs::perms::owner_read | fs::perms::owner_write);
    en::save(dir, other);
    EXPECT_EQ(fs::status(en::reading_path(dir)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(dir);
}
