/*
 * Builds random names by drawing entries from constant word lists or by joining two or three drawn
 * syllables. Each draw goes through the caller's Random and moves it on, so a name depends on the
 * seed and on the draws made before it. The lists are therefore part of what a seed yields:
 * adding, removing or reordering entries can change the names it gives. Nothing is remembered
 * between calls and repeats are not checked, so two calls may return the same name.
 */
#include "sample/names.h"

#include <span>

namespace kv::sample {

namespace {

using Words = std::span<const char* const>;

constexpr const char* kGivenNames[] = {
    "Arlo",  "Brisa", "Corvin", "Dace",  "Elowen", "Fenn",   "Gideon", "Halla", "Ivo",
    "Jessa", "Kiran", "Lysa",   "Marek", "Nadia",  "Orin",   "Petra",  "Quill", "Rook",
    "Sable", "Tamsin", "Ulric", "Vera",  "Wren",   "Xander", "Yara",   "Zeke",
};
constexpr const char* kFamilyNames[] = {
    "Ashford", "Blackwood", "Crane", "Drake",  "Ember", "Frost",  "Greyling", "Hale",
    "Ironside", "Jett",     "Kestrel", "Locke", "Marsh", "Nightjar", "Oakes",  "Pike",
    "Quarry",  "Reeve",     "Stone", "Thorne", "Vance", "Wilder",
};
constexpr const char* kHandleStarts[] = {"Night", "Iron", "Star", "Void",  "Red",
                                         "Silent", "Lucky", "Cold", "Neon", "Rust"};
constexpr const char* kHandleEnds[] = {"Hawk", "Moth",  "Rider", "Fox",    "Wolf",
                                       "Runner", "Blade", "Drifter", "Jack", "Ghost"};
constexpr const char* kShipWords[] = {"Restless", "Quiet", "Crimson", "Wandering", "Last",
                                      "Golden",   "Broken", "Swift",  "Patient",   "Lonely"};
constexpr const char* kShipNouns[] = {"Comet", "Harbor", "Lantern", "Promise", "Sparrow",
                                      "Anvil", "Orchid", "Venture", "Tide",    "Ember"};
constexpr const char* kSyllables[] = {"ka",  "ren", "dor", "vel", "mir", "tha", "lo", "zan",
                                      "qui", "bex", "or",  "is",  "ul",  "ven", "sha", "tor",
                                      "eth", "ra",  "nyx", "col"};
constexpr const char* kNebulaKinds[] = {"Nebula", "Expanse", "Cloud", "Drift", "Reach"};
constexpr const char* kPortKinds[] = {"Depot", "Station", "Outpost", "Exchange", "Yards",
                                      "Market"};
constexpr const char* kPlanetKinds[] = {"Prime", "Minor", "II", "IV", "Major", "Reach",
                                        "Haven"};
// The repeated empty entries are weights: three of the seven give no numeral. The others carry
// their own leading space, so ShipName appends the entry as it is.
constexpr const char* kNumerals[] = {"", "", "", " II", " III", " IV", " V"};

// Taking Words lets a plain array convert to a span here; the template Random::Pick could not
// deduce its type from an array.
const char* Pick(Random& random, Words words) { return random.Pick(words); }

// Two or three syllables, the first letter a capital: "Velmir".
std::string MadeUpWord(Random& random) {
  std::string word;
  const int syllables = static_cast<int>(random.Between(2, 3));
  for (int i = 0; i < syllables; ++i) word += Pick(random, kSyllables);
  // Works because every syllable is non-empty and lowercase ASCII: 'v' - 'a' + 'A' is 'V'.
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

}  // namespace

// Each word is drawn in its own statement: the order in which the operands of
// one expression are evaluated differs between compilers, and the same seed
// must give the same names everywhere.

std::string PersonName(Random& random) {
  const std::string given = Pick(random, kGivenNames);
  const std::string family = Pick(random, kFamilyNames);
  return given + " " + family;
}

std::string BoardHandle(Random& random) {
  std::string handle = Pick(random, kHandleStarts);
  handle += Pick(random, kHandleEnds);
  // The number is drawn only when the 50 percent test passes, so a handle uses three draws or
  // four.
  if (random.Percent(50)) handle += std::to_string(random.Between(1, 99));
  return handle;
}

std::string ShipName(Random& random) {
  std::string name = "The ";
  name += Pick(random, kShipWords);
  name += " ";
  name += Pick(random, kShipNouns);
  name += Pick(random, kNumerals);
  return name;
}

std::string NebulaName(Random& random) {
  // The word comes first and the kind second; in one expression the two draws could happen in
  // either order.
  const std::string word = MadeUpWord(random);
  return word + " " + Pick(random, kNebulaKinds);
}

std::string PortName(Random& random) {
  const std::string word = MadeUpWord(random);
  return word + " " + Pick(random, kPortKinds);
}

std::string PlanetName(Random& random) {
  const std::string word = MadeUpWord(random);
  return word + " " + Pick(random, kPlanetKinds);
}

std::string VashtariName(Random& random) { return "Vashtari " + MadeUpWord(random); }

std::string AlienName(Random& random) {
  std::string name = MadeUpWord(random);
  // A word has 4 to 9 letters, so the apostrophe falls inside it: "Velmir" has 6, the insertion
  // point is 3, and the result is "Vel'mir".
  name.insert(name.size() / 2, "'");
  return name;
}

std::string TraderShipName(Random& random) {
  // The longest result is 7 letters, " of " and 9 letters, 20 in all, within the 25 the header
  // promises.
  const std::string noun = Pick(random, kShipNouns);
  return noun + " of " + MadeUpWord(random);
}

}  // namespace kv::sample
