// Damage as a failing disk or a crashed game leaves it: numbers outside their
// ranges, names with garbage bytes or lengths past their field, bad reals,
// broken warp lanes, and whole files grown, cut short or gone.
#include <cstdint>
#include <span>
#include <vector>

#include "sample/amounts.h"
#include "sample/random.h"
#include "sample/record_fill.h"
#include "sample/universe.h"

namespace kv::sample {

namespace {

// A number field and the range the game keeps it in.
struct Limit {
  // Both ends are values the game allows, so OutsideOf starts one step past them. Nothing here
  // ties a row to a record kind.
  Int16Field field;
  int low;
  int high;
};

// Sector reaches the top of the type, so it can only go bad downwards, to 0 or below.
constexpr Limit kPlayerLimits[] = {
    {PlayerRecord::Killed_By, -2, 151},      {PlayerRecord::Turns_Left, 0, 1000},
    {PlayerRecord::Shields, 0, 20000},       {PlayerRecord::Sector, 1, 32767},
    {PlayerRecord::Fighters, 0, 32000},      {PlayerRecord::Holds, 0, 250},
    {PlayerRecord::Blownup_Count, 0, 1000},  {PlayerRecord::Corp_Number, 0, 50},
    {PlayerRecord::Retreat_Pointer, 0, 1000}, {PlayerRecord::Alignment, -32000, 32000},
    {PlayerRecord::Experience, 0, 32000},
};

// Reset_Flag has a range of one value, so 1 and -1 are already outside it. Kill_Count can only
// turn negative.
constexpr Limit kShipLimits[] = {
    {ShipRecord::Ship_Type, 0, 15},         {ShipRecord::Ship_Manufacturer, 0, 26},
    {ShipRecord::Cloaking_Devices, 0, 100}, {ShipRecord::Scanner, 0, 2},
    {ShipRecord::Genesis_Torps, 0, 100},    {ShipRecord::Mines, 0, 1000},
    {ShipRecord::Kill_Count, 0, 32767},     {ShipRecord::Beacons, 0, 1000},
    {ShipRecord::Photon_Missiles, 0, 50},   {ShipRecord::Atomic_Detonators, 0, 100},
    {ShipRecord::Corbomite_Level, 0, 1500}, {ShipRecord::Ether_Probes, 0, 100},
    {ShipRecord::Mine_Disruptors, 0, 200},  {ShipRecord::Psychic_Probe, 0, 1},
    {ShipRecord::Planet_Scanner, 0, 1},     {ShipRecord::Reset_Flag, 0, 0},
};

// The warp lanes are not listed, as BreakSectorLanes harms them in ways of its own.
constexpr Limit kSectorLimits[] = {
    {SectorRecord::Port_Number, 0, 400},    {SectorRecord::Fighters, 0, 32767},
    {SectorRecord::Fighter_Owner, -50, 152}, {SectorRecord::Fighter_Mode, 0, 2},
    {SectorRecord::Mines, 0, 32767},        {SectorRecord::Mine_Owner, -50, 152},
};

// Only the array elements named here are reached; Product_Amount[1], for one, is left alone by
// this table.
constexpr Limit kPortLimits[] = {
    {PortRecord::Product_Amount[0], 0, 30000}, {PortRecord::Product_Amount[2], 0, 30000},
    {PortRecord::Product_Level[1], 1, 5000},   {PortRecord::Product_Level[2], 1, 5000},
    {PortRecord::Product_Percent[0], -95, 95}, {PortRecord::Product_Percent[1], -95, 95},
    {PortRecord::Port_Class, 1, 8},            {PortRecord::Aux_1, 1, 1},
    {PortRecord::Last_Robbed, 0, 0},
};

constexpr Limit kPlanetLimits[] = {
    {PlanetRecord::Planet_Class, 0, 6},          {PlanetRecord::Location, 0, 1000},
    {PlanetRecord::Ore_Amount, 0, 10000},        {PlanetRecord::Org_Amount, 0, 10000},
    {PlanetRecord::Equ_Amount, 0, 10000},        {PlanetRecord::Fighters, 0, 32000},
    {PlanetRecord::Ore_Colonists, 0, 2000},      {PlanetRecord::Org_Colonists, 0, 2000},
    {PlanetRecord::Equ_Colonists, 0, 2000},      {PlanetRecord::Citadel_Level, 0, 6},
    {PlanetRecord::Military_Level, 0, 100},      {PlanetRecord::Quasar_Atmos_Level, 0, 100},
    {PlanetRecord::Quasar_Sector_Level, 0, 100}, {PlanetRecord::Planet_Shields, 0, 1500},
    {PlanetRecord::Construction_Days, 0, 30},
};

constexpr Limit kVashtariLimits[] = {
    {VashtariRecord::Location, 0, 1000},      {VashtariRecord::Fighters, 0, 30000},
    {VashtariRecord::Shields, 0, 2000},       {VashtariRecord::Corbomite_Level, 0, 1000},
    {VashtariRecord::Destination, 0, 1000},
};

constexpr Limit kXenosLimits[] = {
    {XenosRecord::Location, 0, 1000},        {XenosRecord::Ship_Manufacturer, 0, 26},
    {XenosRecord::Ship_Type, 0, 15},         {XenosRecord::Fighters, 0, 30000},
    {XenosRecord::Shields, 0, 2000},         {XenosRecord::Corbomite_Level, 0, 1000},
    {XenosRecord::Holds, 0, 250},            {XenosRecord::Alignment, -32000, 32000},
    {XenosRecord::Experience, 0, 32000},
};

// --- the ways one value goes bad ---

// Just past a limit or far beyond it, on either side the type leaves room for.
std::int16_t OutsideOf(const Limit& limit, Random& random) {
  // Holds two or four candidates. For a range of 0 to 1000 they are 1001, a number from 1001 to
  // 32767, -1, and a number from -32768 to -1. A row covering the whole type would leave nothing
  // to pick, so no table may have one.
  std::vector<std::int16_t> choices;
  // Without this test a high of 32767 would ask for a number from 32768 to 32767, an empty range.
  if (limit.high < 32767) {
    choices.push_back(static_cast<std::int16_t>(limit.high + 1));
    choices.push_back(random.Int16(limit.high + 1, 32767));
  }
  if (limit.low > -32768) {
    choices.push_back(static_cast<std::int16_t>(limit.low - 1));
    choices.push_back(random.Int16(-32768, limit.low - 1));
  }
  return random.Pick(std::span<const std::int16_t>(choices));
}

// N is deduced from the table, so rows can be added freely. The caller must pair the table with
// the right record kind, since the compiler cannot tell one kind's Int16Field from another's.
template <typename R, std::size_t N>
void BreakField(R& record, const Limit (&limits)[N], Random& random) {
  const Limit& limit = random.Pick(std::span<const Limit>(limits));
  record.Set(limit.field, OutsideOf(limit, random));
}

// A code above 125 inside the text, or a length byte past the limit.
void BreakText(std::span<std::uint8_t> field, std::size_t limit, Random& random) {
  // Byte 0 is the length and the text starts at byte 1. This half changes the length alone and
  // leaves the text bytes as they were.
  if (random.Percent(50)) {
    field[0] = static_cast<std::uint8_t>(random.Between(static_cast<std::int64_t>(limit) + 1, 255));
    return;
  }
  // The bad byte must land inside the text to count as part of it. An empty text has no place for
  // it, and a length left too long by an earlier harm to the same record could put the index past
  // the field, so both get a new length within the limit first.
  if (field[0] == 0 || field[0] > limit) {
    field[0] = static_cast<std::uint8_t>(random.Between(1, static_cast<std::int64_t>(limit)));
  }
  field[static_cast<std::size_t>(random.Between(1, field[0]))] =
      static_cast<std::uint8_t>(random.Between(126, 255));
}

// Negative, a zero with its sign bit set, above `upper`, or an exponent far
// out of any amount's reach.
Real48 BadReal(std::uint64_t upper, Random& random) {
  Real48 value;
  // The callers' `upper` is what the field may hold at most, so each of the four cases gives a
  // value that is wrong for a different reason.
  switch (random.Between(0, 3)) {
    case 0:
      return Negated(RealOf(static_cast<std::uint64_t>(random.Between(1, 1000000))));
    case 1:
      FillNoise(value.bytes, random);
      // An exponent byte of 0 makes the real a zero whatever the other bytes hold, so the noise
      // and the sign bit are the only harm.
      value.bytes[0] = 0;
      return Negated(value);
    case 2:
      // With `upper` at five billion this gives 5000000001 to 6000000000, well below 2^40, so
      // RealOf stores it exactly and it stays above the limit.
      return RealOf(upper + static_cast<std::uint64_t>(random.Between(1, 1000000000)));
    default:
      FillNoise(value.bytes, random);
      // The lowest exponent, 0xA2, is 162; less the bias of 129 that is 2^33, or 8589934592,
      // already above the five billion that is the highest `upper` used here.
      value.bytes[0] = static_cast<std::uint8_t>(random.Between(0xA2, 0xFF));
      // The sign bit is cleared so that the value is bad by its size alone, not as another
      // negative.
      value.bytes[5] &= 0x7F;
      return value;
  }
}

constexpr std::uint64_t kFiveBillion = 5000000000;

// One field constant serves every record kind this is instantiated for. Damage gives it to neither
// the ships nor the two trader kinds.
template <typename R>
void BreakRegister(R& record, Random& random) {
  record.Set(kRealsRegister, BadReal(kFiveBillion, random));
}

// --- the harms of each record kind ---

template <typename R>
using Harm = void (*)(R&, Random&);

// Wrappers like this one fix the table or the text fields, so that each harm has the two-parameter
// shape of Harm and can stand in one list.
void BreakPlayerField(PlayerRecord& p, Random& r) { BreakField(p, kPlayerLimits, r); }
void BreakPlayerName(PlayerRecord& p, Random& r) {
  BreakText(p.Text(r.Percent(50) ? PlayerRecord::Player_Name : PlayerRecord::BBS_Name),
            kPlayerNameLimit, r);
}
// More cargo than holds, or a negative amount; both are mended silently.
void BreakPlayerCargo(PlayerRecord& p, Random& r) {
  const Int16Field cargo = r.Pick(std::span<const Int16Field>(PlayerRecord::Cargo));
  // Holds is read as it stands now, after any earlier harm to this record. With 20 holds the cargo
  // becomes 21 to 70.
  p.Set(cargo, r.Percent(50) ? r.Int16(-500, -1)
                             : static_cast<std::int16_t>(p.Get(PlayerRecord::Holds) + r.Int16(1, 50)));
}
// Between the player's limit of a billion and the five billion of every record.
void BreakPlayerCredits(PlayerRecord& p, Random& r) {
  p.Set(PlayerRecord::Credits, RealOf(static_cast<std::uint64_t>(r.Between(1000000001, kFiveBillion))));
}

void BreakShipField(ShipRecord& s, Random& r) { BreakField(s, kShipLimits, r); }
void BreakShipName(ShipRecord& s, Random& r) { BreakText(s.Text(ShipRecord::Ship_Name), kShipNameLimit, r); }
void BreakShipPortCount(ShipRecord& s, Random& r) {
  // A 32-bit field does not fit a Limit row, so it has its own harm. The lowest value is written
  // as a subtraction because 2147483648 does not fit an int.
  s.Set(ShipRecord::Port_Count, static_cast<std::int32_t>(r.Between(-2147483647 - 1, -1)));
}

void BreakSectorField(SectorRecord& s, Random& r) { BreakField(s, kSectorLimits, r); }
void BreakSectorName(SectorRecord& s, Random& r) {
  BreakText(s.Text(r.Percent(50) ? SectorRecord::Nebula_Name : SectorRecord::Beacon),
            kSectorTextLimit, r);
}
// A lane copied over another, two lanes swapped, or a lane off the map.
void BreakSectorLanes(SectorRecord& s, Random& r) {
  // Each call draws again, so `a` and `b` may be the same slot.
  const auto slot = [&r] { return SectorRecord::Warp_Lanes[static_cast<std::size_t>(r.Between(0, 5))]; };
  const Int16Field a = slot();
  const Int16Field b = slot();
  switch (r.Between(0, 2)) {
    case 0:
      // The source is the first lane whatever `a` is. If `b` is the first slot too, the record
      // stays as it was, as it does when a swap meets two equal lanes.
      s.Set(b, s.Get(SectorRecord::Warp_Lanes[0]));
      break;
    case 1: {
      const std::int16_t lane = s.Get(a);
      s.Set(a, s.Get(b));
      s.Set(b, lane);
      break;
    }
    default:
      // The map ends at 1000, so a lane goes off it above that or below 0; 0 itself is not used.
      s.Set(a, r.Percent(70) ? r.Int16(1001, 32767) : r.Int16(-32768, -1));
      break;
  }
}

void BreakPortField(PortRecord& p, Random& r) { BreakField(p, kPortLimits, r); }
void BreakPortName(PortRecord& p, Random& r) {
  BreakText(p.Text(r.Percent(50) ? PortRecord::Port_Name : PortRecord::Last_Docked_Name),
            kPortNameLimit, r);
}

void BreakPlanetField(PlanetRecord& p, Random& r) { BreakField(p, kPlanetLimits, r); }
void BreakPlanetName(PlanetRecord& p, Random& r) {
  BreakText(p.Text(r.Percent(50) ? PlanetRecord::Planet_Name : PlanetRecord::Creator_Name),
            kPlanetNameLimit, r);
}

void BreakVashtariField(VashtariRecord& v, Random& r) { BreakField(v, kVashtariLimits, r); }
void BreakVashtariName(VashtariRecord& v, Random& r) {
  BreakText(v.Text(r.Percent(50) ? VashtariRecord::Name : VashtariRecord::Ship_Name),
            kTraderNameLimit, r);
}

void BreakAlienField(XenosRecord& a, Random& r) { BreakField(a, kXenosLimits, r); }
void BreakAlienName(XenosRecord& a, Random& r) {
  BreakText(a.Text(r.Percent(50) ? XenosRecord::Name : XenosRecord::Ship_Name), kTraderNameLimit, r);
}
// The limit here is five million, far below the register's, so the too-large case gives 5000001 to
// 1005000000.
void BreakAlienCredits(XenosRecord& a, Random& r) { a.Set(XenosRecord::Credits, BadReal(5000000, r)); }

// The harms of one record kind that the options allow.
template <typename R>
struct Harms {
  // Plain function pointers, so only harms without captured state fit. A kind whose groups are all
  // switched off keeps an empty list.
  std::vector<Harm<R>> list;
  void Add(bool allowed, std::initializer_list<Harm<R>> harms) {
    if (allowed) list.insert(list.end(), harms);
  }
};

// `percent` of `records` get one to three harms each.
template <typename R>
void DamageSome(std::span<R> records, const Harms<R>& harms, int percent, Random& random) {
  // There would be nothing to pick from. Returning here also draws no random numbers, so switching
  // off a kind's harms changes the damage to the kinds after it.
  if (harms.list.empty()) return;
  for (R& record : records) {
    // Each record is drawn for on its own, so the percentage is a chance and not an exact share.
    if (!random.Percent(percent)) continue;
    const int count = static_cast<int>(random.Between(1, 3));
    // The same harm may be picked twice, and a later one may overwrite or undo an earlier one,
    // such as a second swap of the same lanes.
    for (int i = 0; i < count; ++i) random.Pick(std::span<const Harm<R>>(harms.list))(record, random);
  }
}

// --- whole files ---

void ShapeFile(FileShape& shape, FileDamage damage, const DataFileLayout& layout, Random& random) {
  // Only the shape is filled in here; the records in the universe stay whole.
  const auto record_size = static_cast<std::int64_t>(layout.record_size);
  switch (damage) {
    case FileDamage::kNone:
      break;
    case FileDamage::kGrown:
    {
      // Whole records of junk, and a part of one.
      const std::int64_t records = random.Between(1, 3);
      const std::int64_t part = random.Between(0, record_size - 1);
      // For records of 100 bytes this adds 100 to 399 bytes; when `part` is 0 the file still ends
      // on a whole record.
      shape.appended.resize(static_cast<std::size_t>(records * record_size + part));
      FillNoise(shape.appended, random);
    }
      break;
    case FileDamage::kShort:
      // At least the first two records stay and at least one byte goes. The cut may fall inside a
      // record.
      shape.cut_to = static_cast<std::size_t>(
          random.Between(2 * record_size, static_cast<std::int64_t>(layout.ExpectedSize()) - 1));
      break;
    case FileDamage::kMissing:
      shape.present = false;
      break;
  }
}

}  // namespace

// Harms the universe in place. One generator runs through all the steps, so the same universe and
// options give the same damage, and adding a harm or moving a block changes what follows it. The
// percentage governs records only: a file damage that is asked for happens even at 0.
void Damage(Universe& u, const DamageOptions& options) {
  Random random(options.seed);
  const int percent = options.percent;

  Harms<Record<kMainFile.record_size>> first_records;
  first_records.Add(options.reals, {BreakRegister<Record<kMainFile.record_size>>});
  // The single first record is passed as a span of one, so it goes through the same chance and the
  // same one to three harms as the rest.
  DamageSome(std::span<Record<kMainFile.record_size>>(&u.game, 1), first_records, percent, random);
  Harms<ConfigRecord> config;
  config.Add(options.reals, {BreakRegister<ConfigRecord>});
  DamageSome(std::span<ConfigRecord>(&u.config, 1), config, percent, random);

  Harms<PlayerRecord> players;
  players.Add(options.fields, {BreakPlayerField, BreakPlayerCargo});
  players.Add(options.names, {BreakPlayerName});
  // Credits have a lower limit than the register, so the two harms test different bounds.
  players.Add(options.reals, {BreakPlayerCredits, BreakRegister<PlayerRecord>});
  DamageSome(std::span<PlayerRecord>(u.players), players, percent, random);

  Harms<ShipRecord> ships;
  ships.Add(options.fields, {BreakShipField, BreakShipPortCount});
  ships.Add(options.names, {BreakShipName});
  // The records before the first player's are skipped and stay sound. The list must be at least
  // that long, as subspan requires.
  DamageSome(std::span<ShipRecord>(u.ships).subspan(kFirstPlayerIndex), ships, percent, random);

  Harms<SectorRecord> sectors;
  sectors.Add(options.fields, {BreakSectorField});
  sectors.Add(options.names, {BreakSectorName});
  sectors.Add(options.reals, {BreakRegister<SectorRecord>});
  // Lanes have a switch of their own, so the map can be kept whole while the other sector fields
  // are harmed.
  sectors.Add(options.lanes, {BreakSectorLanes});
  DamageSome(std::span<SectorRecord>(u.sectors), sectors, percent, random);

  Harms<PortRecord> ports;
  ports.Add(options.fields, {BreakPortField});
  ports.Add(options.names, {BreakPortName});
  ports.Add(options.reals, {BreakRegister<PortRecord>});
  DamageSome(std::span<PortRecord>(u.ports), ports, percent, random);

  Harms<PlanetRecord> planets;
  planets.Add(options.fields, {BreakPlanetField});
  planets.Add(options.names, {BreakPlanetName});
  planets.Add(options.reals, {BreakRegister<PlanetRecord>});
  DamageSome(std::span<PlanetRecord>(u.planets), planets, percent, random);

  Harms<VashtariRecord> vashtari;
  vashtari.Add(options.fields, {BreakVashtariField});
  vashtari.Add(options.names, {BreakVashtariName});
  // Record 0 is left out, here and for the xenos below, so neither list may be empty.
  DamageSome(std::span<VashtariRecord>(u.vashtari).subspan(1), vashtari, percent, random);

  Harms<XenosRecord> xenos;
  xenos.Add(options.fields, {BreakAlienField});
  xenos.Add(options.names, {BreakAlienName});
  xenos.Add(options.reals, {BreakAlienCredits});
  DamageSome(std::span<XenosRecord>(u.xenos).subspan(1), xenos, percent, random);

  // These draws come last, so the choice of file damage never alters which records are harmed or
  // how.
  ShapeFile(u.main_shape, options.main_file, kMainFile, random);
  ShapeFile(u.ship_shape, options.ship_file, kShipFile, random);
  ShapeFile(u.vashtari_shape, options.vashtari_file, kVashtariFile, random);
  ShapeFile(u.xenos_shape, options.xenos_file, kXenosFile, random);
}

}  // namespace kv::sample
