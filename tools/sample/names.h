// Names for the sample universe: people, ships, places and traders, made of
// a few word lists so that a universe reads like one a game has been playing.
// Every name is plain ASCII and fits the field it is made for.
#ifndef KVMEDIC_TOOLS_SAMPLE_NAMES_H_
#define KVMEDIC_TOOLS_SAMPLE_NAMES_H_

#include <string>

#include "sample/random.h"

namespace kv::sample {

std::string PersonName(Random& random);    // "Tamsin Kestrel", at most 40
std::string BoardHandle(Random& random);   // "IronMoth77", at most 40
std::string ShipName(Random& random);      // "Restless Comet II", at most 45
std::string NebulaName(Random& random);    // "Korath Expanse", at most 40
std::string PortName(Random& random);      // "Velmir Depot", at most 40
std::string PlanetName(Random& random);    // "Dorzan Prime", at most 40
std::string VashtariName(Random& random);  // "Vashtari Kethor", at most 25
std::string AlienName(Random& random);     // "Zyx'tora", at most 25
std::string TraderShipName(Random& random);  // at most 25

}  // namespace kv::sample

#endif  // KVMEDIC_TOOLS_SAMPLE_NAMES_H_
