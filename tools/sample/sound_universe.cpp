// The sound universe: every record starts as noise, as a long-running game
// leaves the bytes it owns, and then every field the tool knows is given a
// value a game in good health would hold.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sample/amounts.h"
#include "sample/names.h"
#include "sample/random.h"
#include "sample/record_fill.h"
#include "sample/universe.h"

namespace kv::sample {

namespace {

// Both ends of the index range belong to players, hence the + 1.
constexpr int kPlayerCount = kLastPlayerIndex - kFirstPlayerIndex + 1;
// The number of lane slots in a sector record, as an int so that MakeMap can compare it with set
// sizes.
constexpr int kMaxLanes = static_cast<int>(SectorRecord::Warp_Lanes.count);

// The players in the game: who can own fighters, make planets and dock.
struct Cast {
  std::vector<int> indexes;  // record indexes of the players in the game
  // Runs parallel to indexes: MakePlayers appends to both at once, so names[i] belongs to the
  // player at indexes[i].
  std::vector<std::string> names;

  // Needs a non-empty cast, since picking from an empty span would take a remainder by zero. The
  // span is spelled out because Random::Pick cannot deduce its type from a vector.
  int AnyIndex(Random& random) const { return random.Pick(std::span<const int>(indexes)); }
  const std::string& AnyName(Random& random) const {
    return random.Pick(std::span<const std::string>(names));
  }
};

// Uses one draw per byte, so the size of a record type affects every value drawn after it. Bytes
// that no later Set or SetText overwrites keep this noise.
template <typename R>
R NoiseRecord(Random& random) {
  R record;
  FillNoise(record.bytes, random);
  return record;
}

// Gives whole numbers only. The low bound must not be negative, because the drawn value is cast to
// an unsigned type before RealOf gets it.
Real48 RealBetween(Random& random, std::int64_t low, std::int64_t high) {
  return RealOf(static_cast<std::uint64_t>(random.Between(low, high)));
}

// --- KVDATA.DAT records 0 and 1 ---

ConfigRecord MakeConfig(Random& random) {
  auto config = NoiseRecord<ConfigRecord>(random);
  // The replacement value is drawn only for the settings that lose their default, so the number of
  // draws here varies with the seed.
  for (const SettingDefault& setting : kSettingDefaults) {
    // A running game has its settings; most keep the values it starts with.
    config.Set(setting.field, random.Percent(70) ? setting.value : random.Int16(1, 1000));
  }
  config.Set(kRealsRegister, RealBetween(random, 0, 2000000000));
  return config;
}

// --- players and their ships ---

void MakeActivePlayer(PlayerRecord& player, ShipRecord& ship, const std::string& name,
                      DayNumber today, Random& random) {
  // SetText cuts the name at the limit and writes only the length byte and the characters; the
  // noise behind them stays, as in a reused field.
  SetText(player.Text(PlayerRecord::Player_Name), name, kPlayerNameLimit);
  SetText(player.Text(PlayerRecord::BBS_Name), BoardHandle(random), kPlayerNameLimit);
  // The offset is negated to reach into the past: a draw of 30 asks for the day 30 days before
  // today.
  player.Set(PlayerRecord::Last_On, DaysAfter(today, -static_cast<int>(random.Between(0, 100))));
  std::int16_t killed_by = 0;
  if (random.Percent(20)) {
    // The last entry is drawn whenever the list is built, even if another one is then picked. Each
    // entry has one chance in five, so about 4 percent of active players get a player index here.
    // That index can be any slot, including a vacant one or the player's own.
    const std::int16_t killers[] = {-99, -98, -2, -1, random.Int16(kFirstPlayerIndex, kLastPlayerIndex)};
    killed_by = random.Pick(std::span<const std::int16_t>(killers));
  }
  player.Set(PlayerRecord::Killed_By, killed_by);
  player.Set(PlayerRecord::Turns_Left, random.Int16(0, 1000));
  player.Set(PlayerRecord::Shields, random.Int16(0, 5000));
  player.Set(PlayerRecord::Sector, random.Int16(1, kSectorCount));
  player.Set(PlayerRecord::Fighters, random.Int16(0, 8000));
  // The cargo fills at most the holds.
  const std::int16_t holds = random.Int16(10, 250);
  player.Set(PlayerRecord::Holds, holds);
  // Each cargo is drawn from what the earlier ones left. With 100 holds, a first amount of 60
  // leaves 0 to 40 for the second; if that is 25, the third gets at most 15. The sum therefore
  // cannot exceed the holds, and once room is 0 the remaining amounts are 0.
  int room = holds;
  for (Int16Field cargo : PlayerRecord::Cargo) {
    const std::int16_t amount = random.Int16(0, room);
    player.Set(cargo, amount);
    room -= amount;
  }
  player.Set(PlayerRecord::Blownup_Count, random.Int16(0, 12));
  // Three in five players get corporation number 0; the rest get a number from 1 to 50, which
  // several players may share.
  player.Set(PlayerRecord::Corp_Number, random.Percent(60) ? 0 : random.Int16(1, 50));
  player.Set(PlayerRecord::Sector_Limit_Flag, random.Percent(80) ? 0 : random.Int16(1, 5));
  player.Set(PlayerRecord::Retreat_Pointer, random.Int16(1, kSectorCount));
  player.Set(PlayerRecord::Alignment, random.Int16(-3000, 3000));
  player.Set(PlayerRecord::Experience, random.Int16(0, 20000));
  // About one player in twenty is rich, so that large balances occur beside the ordinary ones of
  // up to 3000000.
  player.Set(PlayerRecord::Credits, random.Percent(5) ? RealBetween(random, 10000000, 900000000)
                                                      : RealBetween(random, 0, 3000000));

  SetText(ship.Text(ShipRecord::Ship_Name), ShipName(random), kShipNameLimit);
  // This count is 32 bits wide; its upper bound of 100000 would not fit the 16-bit draws used for
  // the fields around it.
  ship.Set(ShipRecord::Port_Count, static_cast<std::int32_t>(random.Between(0, 100000)));
  ship.Set(ShipRecord::Ship_Type, random.Int16(0, 15));
  ship.Set(ShipRecord::Ship_Manufacturer, random.Int16(0, 26));
  ship.Set(ShipRecord::Cloaking_Devices, random.Int16(0, 20));
  ship.Set(ShipRecord::Scanner, random.Int16(0, 2));
  ship.Set(ShipRecord::Genesis_Torps, random.Int16(0, 10));
  ship.Set(ShipRecord::Mines, random.Int16(0, 200));
  ship.Set(ShipRecord::Kill_Count, random.Int16(0, 50));
  ship.Set(ShipRecord::Beacons, random.Int16(0, 50));
  ship.Set(ShipRecord::Photon_Missiles, random.Int16(0, 10));
  ship.Set(ShipRecord::Atomic_Detonators, random.Int16(0, 10));
  ship.Set(ShipRecord::Corbomite_Level, random.Int16(0, 1500));
  ship.Set(ShipRecord::Ether_Probes, random.Int16(0, 30));
  ship.Set(ShipRecord::Mine_Disruptors, random.Int16(0, 20));
  ship.Set(ShipRecord::Psychic_Probe, random.Int16(0, 1));
  ship.Set(ShipRecord::Planet_Scanner, random.Int16(0, 1));
  // Set explicitly because the record began as noise, which would otherwise remain in the flag.
  ship.Set(ShipRecord::Reset_Flag, 0);
}

// A slot no one plays: empty names, nothing owned, parked in sector 1.
void MakeVacantPlayer(PlayerRecord& player, ShipRecord& ship, DayNumber today, Random& random) {
  // An empty text sets only the length byte to 0; the noise in the character bytes stays.
  SetText(player.Text(PlayerRecord::Player_Name), "", kPlayerNameLimit);
  SetText(player.Text(PlayerRecord::BBS_Name), "", kPlayerNameLimit);
  player.Set(PlayerRecord::Last_On, DaysAfter(today, -static_cast<int>(random.Between(0, 100))));
  // The record arrives full of noise, so a 16-bit field left out of this list must be set
  // elsewhere in the function or it keeps a random value. Sector is set apart because it gets 1,
  // and Credits because it is a real.
  for (Int16Field field :
       {PlayerRecord::Killed_By, PlayerRecord::Turns_Left, PlayerRecord::Shields,
        PlayerRecord::Fighters, PlayerRecord::Holds, PlayerRecord::Cargo_1, PlayerRecord::Cargo_2,
        PlayerRecord::Cargo_3, PlayerRecord::Cargo_4, PlayerRecord::Blownup_Count,
        PlayerRecord::Corp_Number, PlayerRecord::Sector_Limit_Flag, PlayerRecord::Retreat_Pointer,
        PlayerRecord::Alignment, PlayerRecord::Experience}) {
    player.Set(field, 0);
  }
  player.Set(PlayerRecord::Sector, 1);
  player.Set(PlayerRecord::Credits, kReal48Zero);

  SetText(ship.Text(ShipRecord::Ship_Name), "", kShipNameLimit);
  // Kept out of the list below because it is a 32-bit field and the list holds 16-bit ones.
  ship.Set(ShipRecord::Port_Count, 0);
  for (Int16Field field :
       {ShipRecord::Ship_Type, ShipRecord::Ship_Manufacturer, ShipRecord::Cloaking_Devices,
        ShipRecord::Scanner, ShipRecord::Genesis_Torps, ShipRecord::Mines, ShipRecord::Kill_Count,
        ShipRecord::Beacons, ShipRecord::Photon_Missiles, ShipRecord::Atomic_Detonators,
        ShipRecord::Corbomite_Level, ShipRecord::Ether_Probes, ShipRecord::Mine_Disruptors,
        ShipRecord::Psychic_Probe, ShipRecord::Planet_Scanner, ShipRecord::Reset_Flag}) {
    ship.Set(field, 0);
  }
}

// Fills the ship and player lists and returns the active players. The later steps draw owners and
// names from that cast, so this must run before them.
Cast MakePlayers(Universe& u, DayNumber today, Random& random) {
  Cast cast;
  // The lower bound of 40 keeps the cast from being empty. The range needs kPlayerCount to be at
  // least 40, or Between would get its bounds reversed.
  const int active = static_cast<int>(random.Between(40, kPlayerCount));
  // Ships start at record 0 so that a player's record index is also the position of the ship.
  // Records below kFirstPlayerIndex stay pure noise.
  for (int k = 0; k <= kLastPlayerIndex; ++k) u.ships.push_back(NoiseRecord<ShipRecord>(random));
  for (int k = kFirstPlayerIndex; k <= kLastPlayerIndex; ++k) {
    auto player = NoiseRecord<PlayerRecord>(random);
    // The reference stays valid because all ships were appended before this loop; appending more
    // here could move them.
    ShipRecord& ship = u.ships[static_cast<std::size_t>(k)];
    // Active players take the lowest slots and the vacant ones follow: with 40 active, the first
    // 40 slots are played.
    if (k - kFirstPlayerIndex < active) {
      std::string name = PersonName(random);
      MakeActivePlayer(player, ship, name, today, random);
      cast.indexes.push_back(k);
      // The name is moved away last, after MakeActivePlayer has written it into the record.
      cast.names.push_back(std::move(name));
    } else {
      MakeVacantPlayer(player, ship, today, random);
    }
    u.players.push_back(player);
  }
  return cast;
}

// --- sectors: a connected map ---

// Lanes run both ways. A ring through all sectors keeps the map connected;
// shortcuts are added while both ends have a free slot.
std::vector<std::set<int>> MakeMap(Random& random) {
  // One extra entry lets a sector number serve as the index; entry 0 stays empty.
  std::vector<std::set<int>> lanes(kSectorCount + 1);
  // Adds both directions or neither, so a lane never runs one way and no sector exceeds its slots.
  // A pair that is already joined changes nothing, because the sets drop duplicates.
  auto connect = [&](int a, int b) {
    if (a == b || static_cast<int>(lanes[a].size()) >= kMaxLanes ||
        static_cast<int>(lanes[b].size()) >= kMaxLanes) {
      return;
    }
    lanes[a].insert(b);
    lanes[b].insert(a);
  };
  // The remainder closes the ring: sector 1 leads to 2, and the last sector gives 0 + 1, back to
  // 1. The ring must come before the shortcuts, which could otherwise fill a sector and make
  // connect refuse a ring lane.
  for (int s = 1; s <= kSectorCount; ++s) connect(s, s % kSectorCount + 1);
  for (int s = 1; s <= kSectorCount; ++s) {
    // This is a number of attempts. One that hits the sector itself, an existing neighbour or a
    // full sector is dropped without another try.
    const int shortcuts = static_cast<int>(random.Between(0, 3));
    for (int i = 0; i < shortcuts; ++i) connect(s, static_cast<int>(random.Between(1, kSectorCount)));
  }
  return lanes;
}

// Port p lies in sector port_sector[p]: ports 1 to 3 in sectors 1 to 3, the
// others each in a sector of its own.
std::vector<int> PlacePorts(Random& random) {
  std::vector<int> sectors;
  for (int s = 4; s <= kSectorCount; ++s) sectors.push_back(s);
  // A Fisher-Yates shuffle, written out because std::shuffle may order the same draws differently
  // between libraries. It needs at least one sector in the list, or size() - 1 would wrap round to
  // a huge number.
  for (std::size_t i = sectors.size() - 1; i > 0; --i) {
    std::swap(sectors[i], sectors[static_cast<std::size_t>(random.Between(0, static_cast<std::int64_t>(i)))]);
  }
  // The leading 0 is a filler so that a port number can be used directly as the index.
  std::vector<int> port_sector = {0, 1, 2, 3};
  // Taking distinct entries from the front of the shuffled list puts no two ports in one sector.
  // It requires kPortCount to be at least 3 and no larger than kSectorCount.
  port_sector.insert(port_sector.end(), sectors.begin(), sectors.begin() + (kPortCount - 3));
  return port_sector;
}

// A code the game gives an owner: a player's record index mostly, now and
// then one of its other codes.
std::int16_t OwnerCode(const Cast& cast, Random& random) {
  // Of all codes, 85 percent are indexes of active players, 4.5 percent (30 percent of the other
  // 15) are -75, and the rest lie from -50 to -1.
  if (random.Percent(85)) return static_cast<std::int16_t>(cast.AnyIndex(random));
  return random.Percent(30) ? std::int16_t{-75} : random.Int16(-50, -1);
}

void MakeSectors(Universe& u, const Cast& cast, Random& random) {
  const std::vector<std::set<int>> lanes = MakeMap(random);
  std::vector<std::int16_t> port_in(kSectorCount + 1, 0);
  const std::vector<int> port_sector = PlacePorts(random);
  // Turns the placement round, from port to sector into sector to port: if port 5 lies in sector
  // 70, port_in[70] becomes 5. Sectors without a port keep 0.
  for (int p = 1; p <= kPortCount; ++p) port_in[port_sector[p]] = static_cast<std::int16_t>(p);

  // Nebulae cover runs of neighbouring sectors.
  std::string nebula;
  for (int s = 1; s <= kSectorCount; ++s) {
    // A new choice is made at sectors 1, 26, 51 and so on, and holds for 25 sectors. The string
    // lives outside the loop to carry it along; an empty one means no nebula for the whole run.
    if ((s - 1) % 25 == 0) nebula = random.Percent(40) ? NebulaName(random) : "";
    auto sector = NoiseRecord<SectorRecord>(random);
    SetText(sector.Text(SectorRecord::Nebula_Name), nebula, kSectorTextLimit);
    std::string beacon;
    if (random.Percent(8)) beacon = "Property of " + cast.AnyName(random);
    SetText(sector.Text(SectorRecord::Beacon), beacon, kSectorTextLimit);

    // The set yields its neighbours in ascending order, so the lanes fill the first slots sorted
    // and the rest are cleared: 2, 7, 40, then zeros. Without the clearing, noise would pass for
    // lanes. The limit in MakeMap keeps slot within the field.
    std::size_t slot = 0;
    for (int to : lanes[s]) sector.Set(SectorRecord::Warp_Lanes[slot++], static_cast<std::int16_t>(to));
    for (; slot < SectorRecord::Warp_Lanes.count; ++slot) sector.Set(SectorRecord::Warp_Lanes[slot], 0);
    sector.Set(SectorRecord::Port_Number, port_in[s]);

    // One decision governs count, owner and mode, so fighters never stand without an owner and an
    // unguarded sector has 0 in all three.
    const bool guarded = random.Percent(20);
    sector.Set(SectorRecord::Fighters, guarded ? random.Int16(1, 3000) : 0);
    sector.Set(SectorRecord::Fighter_Owner, guarded ? OwnerCode(cast, random) : 0);
    sector.Set(SectorRecord::Fighter_Mode, guarded ? random.Int16(0, kHighestFighterMode) : 0);
    // Drawn apart from the fighters, so a sector can have both, and their owners may differ.
    const bool mined = random.Percent(10);
    sector.Set(SectorRecord::Mines, mined ? random.Int16(1, 200) : 0);
    sector.Set(SectorRecord::Mine_Owner, mined ? OwnerCode(cast, random) : 0);
    // Tolls appear only where fighters stand: a quarter of the guarded fifth, about 5 percent of
    // sectors.
    sector.Set(SectorRecord::Toll_Credits,
               guarded && random.Percent(25) ? RealBetween(random, 100, 50000) : kReal48Zero);
    u.sectors.push_back(sector);
  }
}

// --- ports ---

// The game's port classes by the signs of the three percentages.
struct PortClass {
  std::int16_t port_class;
  // Entry i gives the sign of Product_Percent[i]; MakePorts draws the size separately.
  bool negative[3];
};
// Covers each of the eight sign combinations once. Classes 0 and 9 are absent because MakePorts
// gives them to ports 1 to 4 itself.
constexpr PortClass kPortClasses[] = {
    {1, {true, true, false}},  {2, {true, false, true}},  {3, {false, true, true}},
    {4, {false, false, true}}, {5, {false, true, false}}, {6, {true, false, false}},
    {7, {false, false, false}}, {8, {true, true, true}},
};

// Ports 1 to 4 as the game keeps them.
constexpr const char* kFixedPortNames[] = {"Sol", "Alpha Centauri", "Rylos", "Stargate Alpha I"};

void SetProducts(PortRecord& port, Random& random) {
  for (std::size_t i = 0; i < 3; ++i) {
    port.Set(PortRecord::Product_Amount[i], random.Int16(0, 20000));
    port.Set(PortRecord::Product_Level[i], random.Int16(1, 5000));
  }
}

void MakePorts(Universe& u, const Cast& cast, DayNumber today, Random& random) {
  for (int p = 1; p <= kPortCount; ++p) {
    auto port = NoiseRecord<PortRecord>(random);
    const bool fixed = p <= 4;
    // The name list has only four entries, so p - 1 may be used as its index only for fixed ports.
    // PortName is called, and uses draws, only for the others.
    SetText(port.Text(PortRecord::Port_Name), fixed ? kFixedPortNames[p - 1] : PortName(random),
            kPortNameLimit);
    SetText(port.Text(PortRecord::Last_Docked_Name), random.Percent(80) ? cast.AnyName(random) : "",
            kPortNameLimit);
    port.Set(PortRecord::Update_Day, DaysAfter(today, -static_cast<int>(random.Between(0, 30))));
    // Runs for every port, including port 4, whose amounts and levels are replaced further down.
    // Skipping it there would shift all later draws.
    SetProducts(port, random);
    port.Set(PortRecord::Aux_1, 1);
    port.Set(PortRecord::Aux_2, 1);
    port.Set(PortRecord::Aux_4, 1);
    port.Set(PortRecord::Last_Robbed, 0);
    // These are the ports that PlacePorts puts in sectors 1 to 3.
    if (p <= 3) {
      port.Set(PortRecord::Port_Class, 0);
      port.Set(PortRecord::Aux_3, 3);
      for (std::size_t i = 0; i < 3; ++i) port.Set(PortRecord::Product_Percent[i], random.Int16(5, 95));
    } else if (p == 4) {
      const std::int16_t percents[] = {-80, -50, -35};
      port.Set(PortRecord::Port_Class, 9);
      for (std::size_t i = 0; i < 3; ++i) {
        // Fixed stock replaces the random values from SetProducts, so apart from its noise, dates,
        // last visitor and register this port is the same for every seed.
        port.Set(PortRecord::Product_Amount[i], 3000);
        port.Set(PortRecord::Product_Level[i], 300);
        port.Set(PortRecord::Product_Percent[i], percents[i]);
      }
    } else {
      const PortClass& kind = random.Pick(std::span<const PortClass>(kPortClasses));
      port.Set(PortRecord::Port_Class, kind.port_class);
      for (std::size_t i = 0; i < 3; ++i) {
        const std::int16_t percent = random.Int16(5, 95);
        // Size and sign are combined so that they agree with the class: for class 2, draws of 40,
        // 12 and 77 become -40, 12 and -77. The cast is there because negating a 16-bit value
        // yields an int.
        port.Set(PortRecord::Product_Percent[i], kind.negative[i] ? static_cast<std::int16_t>(-percent) : percent);
      }
    }
    port.Set(kRealsRegister, RealBetween(random, 0, 100000));
    u.ports.push_back(port);
  }
}

// --- planets ---

void MakePlanets(Universe& u, const Cast& cast, DayNumber today, Random& random) {
  for (int n = 1; n <= kPlanetCount; ++n) {
    auto planet = NoiseRecord<PlanetRecord>(random);
    planet.Set(PlanetRecord::Update_Day, DaysAfter(today, -static_cast<int>(random.Between(0, 30))));
    // Decides name, creator, amounts, location and treasury together, so about a quarter of the
    // planets are empty slots. The update day is drawn for both kinds.
    const bool settled = random.Percent(75);
    SetText(planet.Text(PlanetRecord::Planet_Name), settled ? PlanetName(random) : "", kPlanetNameLimit);
    SetText(planet.Text(PlanetRecord::Creator_Name), settled ? cast.AnyName(random) : "",
            kPlanetNameLimit);
    // A planet that is gone leaves every number at 0.
    struct Amount {
      Int16Field field;
      // The inclusive upper bound of the draw, which starts at 0; it must fit a 16-bit field.
      int high;
    };
    const Amount amounts[] = {
        {PlanetRecord::Ore_Colonists, 2000},    {PlanetRecord::Org_Colonists, 2000},
        {PlanetRecord::Equ_Colonists, 2000},    {PlanetRecord::Ore_Amount, 10000},
        {PlanetRecord::Org_Amount, 10000},      {PlanetRecord::Equ_Amount, 10000},
        {PlanetRecord::Military_Level, 100},    {PlanetRecord::Quasar_Atmos_Level, 100},
        {PlanetRecord::Quasar_Sector_Level, 100}, {PlanetRecord::Planet_Class, 6},
        {PlanetRecord::Fighters, 6000},         {PlanetRecord::Citadel_Level, 6},
        {PlanetRecord::Construction_Days, 30},  {PlanetRecord::Planet_Shields, 1500},
    };
    // Values are drawn in table order, so reordering or adding rows changes what a seed gives for
    // the rest of the universe.
    for (const Amount& amount : amounts) {
      planet.Set(amount.field, settled ? random.Int16(0, amount.high) : 0);
    }
    // Handled outside the table because a settled planet needs a sector from 1 up, while table
    // rows may draw 0.
    planet.Set(PlanetRecord::Location, settled ? random.Int16(1, kSectorCount) : 0);
    planet.Set(PlanetRecord::Treasury_Credits,
               settled ? RealBetween(random, 0, 20000000) : kReal48Zero);
    u.planets.push_back(planet);
  }
}

// --- the trader files ---

void MakeTraders(Universe& u, Random& random) {
  // Record 0 is appended as plain noise so that trader n ends up at position n.
  u.vashtari.push_back(NoiseRecord<VashtariRecord>(random));  // record 0
  for (int n = 1; n <= kLastVashtari; ++n) {
    auto v = NoiseRecord<VashtariRecord>(random);  // the cleared words keep their noise
    SetText(v.Text(VashtariRecord::Name), VashtariName(random), kTraderNameLimit);
    SetText(v.Text(VashtariRecord::Ship_Name), TraderShipName(random), kTraderNameLimit);
    v.Set(VashtariRecord::Location, random.Int16(1, kSectorCount));
    v.Set(VashtariRecord::Fighters, random.Int16(100, 30000));
    v.Set(VashtariRecord::Shields, random.Int16(0, 2000));
    v.Set(VashtariRecord::Corbomite_Level, random.Int16(0, 1000));
    // Unlike Location, the destination may be 0.
    v.Set(VashtariRecord::Destination, random.Int16(0, kSectorCount));
    u.vashtari.push_back(v);
  }
  u.xenos.push_back(NoiseRecord<XenosRecord>(random));  // record 0
  for (int n = 1; n <= kLastAlien; ++n) {
    auto a = NoiseRecord<XenosRecord>(random);
    SetText(a.Text(XenosRecord::Name), AlienName(random), kTraderNameLimit);
    SetText(a.Text(XenosRecord::Ship_Name), TraderShipName(random), kTraderNameLimit);
    a.Set(XenosRecord::Location, random.Int16(1, kSectorCount));
    a.Set(XenosRecord::Ship_Type, random.Int16(0, 15));
    a.Set(XenosRecord::Ship_Manufacturer, random.Int16(0, 26));
    a.Set(XenosRecord::Shields, random.Int16(0, 2000));
    a.Set(XenosRecord::Fighters, random.Int16(0, 30000));
    a.Set(XenosRecord::Holds, random.Int16(0, 250));
    a.Set(XenosRecord::Corbomite_Level, random.Int16(0, 1000));
    a.Set(XenosRecord::Experience, random.Int16(0, 32000));
    // The range leans heavily to the negative side, and both ends fit 16 bits.
    a.Set(XenosRecord::Alignment, random.Int16(-32000, 2000));
    a.Set(XenosRecord::Credits, RealBetween(random, 0, 5000000));
    u.xenos.push_back(a);
  }
}

}  // namespace

// Runs all steps on a single Random, so the same seed and day give the same universe. Reordering
// the calls, or adding a draw to one of them, changes everything after it.
Universe MakeSoundUniverse(std::uint32_t seed, DayNumber today) {
  Random random(seed);
  Universe u;
  u.config = MakeConfig(random);
  // Apart from the register set next, this record stays noise.
  u.game = NoiseRecord<Record<kMainFile.record_size>>(random);
  u.game.Set(kRealsRegister, RealBetween(random, 0, 2000000000));
  const Cast cast = MakePlayers(u, today, random);
  MakeSectors(u, cast, random);
  MakePorts(u, cast, today, random);
  MakePlanets(u, cast, today, random);
  MakeTraders(u, random);
  return u;
}

}  // namespace kv::sample
