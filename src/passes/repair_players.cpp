// -P: brings every field of the 150 players and of their ships back within
// the limits the game expects. The checks run in a fixed order, each on what
// the checks before it left; all but three silent ones are reported, and each
// fix is a mend. Every player and every ship is written back.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "database/calendar.h"
#include "database/player_record.h"
#include "database/real48.h"
#include "database/ship_record.h"
#include "database/text_field.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/mend_tally.h"
#include "passes/passes.h"
#include "passes/range_check.h"

namespace kv {

namespace {

using Player = PlayerRecord;
using Ship = ShipRecord;

// The top of a range that has no limit of its own: only negative values are bad.
constexpr std::int16_t kNoUpperLimit = std::numeric_limits<std::int16_t>::max();

// A range check on one of the two records of a player.
struct PlayerCheck {
  bool on_ship;
  RangeCheck check;
};

constexpr bool kOnShip = true;
constexpr bool kOnPlayer = false;

// The ship's counters and kind, before the dates.
constexpr PlayerCheck kCountAndKindChecks[] = {
    {kOnShip, {Ship::Kill_Count, 0, kNoUpperLimit, 0, "Kill-count overflow fixed for player #"}},
    {kOnShip, {Ship::Ship_Manufacturer, 0, 26, 0, "Wrong Ship Manufacturer fixed for player #"}},
    {kOnShip, {Ship::Ship_Type, 0, 15, 1, "Wrong Ship Type fixed for player #"}},
};

// Between the killed-by pointer and the sector.
constexpr PlayerCheck kTurnChecks[] = {
    {kOnPlayer, {Player::Turns_Left, 0, 1000, 0, "Invalid number of turns left for player #"}},
    {kOnShip, {Ship::Atomic_Detonators, 0, 100, 0, "Invalid number of Atomic Detonators for player #"}},
};

// Between the sector and the cargo; the holds come last, so that the cargo
// is fitted into a valid number of them.
constexpr PlayerCheck kEquipmentChecks[] = {
    {kOnShip, {Ship::Corbomite_Level, 0, 1500, 0, "Invalid corbomite level for player #"}},
    {kOnPlayer, {Player::Fighters, 0, 32000, 0, "Invalid number of fighters for player #"}},
    {kOnShip, {Ship::Ether_Probes, 0, 100, 0, "Invalid number of Ether Probes for player #"}},
    {kOnPlayer, {Player::Shields, 0, 20000, 0, "Invalid shield level for player #"}},
    {kOnShip, {Ship::Mine_Disruptors, 0, 200, 0, "Invalid number of Mine disruptors for player #"}},
    {kOnShip, {Ship::Genesis_Torps, 0, 100, 0, "Invalid number of Genesis torps for player #"}},
    {kOnShip, {Ship::Photon_Missiles, 0, 50, 0, "Invalid number of Photon Missiles for player #"}},
    {kOnShip, {Ship::Mines, 0, 1000, 0, "Invalid number of Mines for player #"}},
    {kOnShip, {Ship::Psychic_Probe, 0, 1, 0, "Invalid Psychic Probe value for player #"}},
    {kOnShip, {Ship::Beacons, 0, 1000, 0, "Invalid Beacons value for player #"}},
    {kOnShip, {Ship::Planet_Scanner, 0, 1, 0, "Invalid Planet scanner for player #"}},
    {kOnShip, {Ship::Scanner, 0, 2, 0, "Invalid Scanner for player #"}},
    {kOnShip, {Ship::Reset_Flag, 0, 0, 0}},  // cleared without a report
    {kOnPlayer, {Player::Holds, 0, 250, 10, "Invalid number of holds for player #"}},
};

// After the credits.
constexpr PlayerCheck kStandingChecks[] = {
    {kOnPlayer, {Player::Retreat_Pointer, 0, 1000, 1, "Invalid retreat pointer for player #"}},
    {kOnShip, {Ship::Cloaking_Devices, 0, 100, 0, "Invalid number of cloaking devices for player #"}},
    {kOnPlayer, {Player::Corp_Number, 0, 50, 0, "Invalid Corp number for player #"}},
    {kOnPlayer, {Player::Experience, 0, 32000, 0, "Invalid Experience level for player #"}},
    {kOnPlayer, {Player::Alignment, -32000, 32000, 0, "Invalid alignment for player #"}},
    {kOnPlayer, {Player::Blownup_Count, 0, 1000, 0, "Invalid blownup count for player #"}},
};

// A valid last visit lies at most this many days back.
constexpr int kLastOnWindow = 100;

// A player may roam the whole map unless the limit flag is set.
constexpr std::int16_t kLimitedSectors = 3000;

// The killed-by pointer: a player record index, 0, -1, -2, or one of the two
// codes below.
constexpr std::int16_t kKilledByLowest = -2;
constexpr std::int16_t kKilledByHighest = 151;
constexpr std::int16_t kKilledByCodeA = -99;
constexpr std::int16_t kKilledByCodeB = -98;  // also what replaces a bad one

bool IsValidKilledBy(std::int16_t value) {
  return value == kKilledByCodeA || value == kKilledByCodeB ||
         (value >= kKilledByLowest && value <= kKilledByHighest);
}

// The fixes of one player, each reported with the player's record index and
// counted as a mend.
class PlayerRepair {
 public:
  PlayerRepair(Player& player, Ship& ship, int k, PassContext& context)
      : player_(player),
        ship_(ship),
        day_(context.day),
        log_(context.log),
        mends_(context.mends),
        number_(NumberText(static_cast<std::int16_t>(k))) {}

  void Run() {
    if (MendTextField(player_.Text(Player::Player_Name), kPlayerNameLimit)) {
      Report("Player name cleaned for player #");
    }
    if (MendTextField(player_.Text(Player::BBS_Name), kPlayerNameLimit)) {
      Report("Player's BBS name cleaned for player #");
    }
    if (MendTextField(ship_.Text(Ship::Ship_Name), kShipNameLimit)) {
      Report("Ship name cleaned for player #");
    }
    if (ship_.Get(Ship::Port_Count) < 0) {
      ship_.Set(Ship::Port_Count, 0);
      Report("Port-count overflow fixed for player #");
    }
    Apply(kCountAndKindChecks);
    // Read the clock again for every player, so that a run that passes
    // midnight judges the players that follow by the new day.
    day_.Refresh();
    MendLastOn(day_.Today());
    if (!IsValidKilledBy(player_.Get(Player::Killed_By))) {
      player_.Set(Player::Killed_By, kKilledByCodeB);
      Report("Killed-by pointer invalid for player #");
    }
    Apply(kTurnChecks);
    std::int16_t sector = player_.Get(Player::Sector);
    if (sector < 1 ||
        (player_.Get(Player::Sector_Limit_Flag) != 0 && sector > kLimitedSectors)) {
      player_.Set(Player::Sector, 1);
      Report("Invalid sector location for player #");
    }
    Apply(kEquipmentChecks);
    FitCargoIntoHolds();
    if (IsOutsideZeroTo(player_.Get(Player::Credits), kReal48OneBillion)) {
      player_.Set(Player::Credits, kReal48Zero);
      Report("Invalid credits for player #");
    }
    Apply(kStandingChecks);
  }

 private:
  void Report(const char* message) {
    mends_.Add();
    log_.LogLine(message + number_);
  }

  template <std::size_t N>
  void Apply(const PlayerCheck (&checks)[N]) {
    for (const PlayerCheck& row : checks) {
      bool fixed = row.on_ship ? ApplyRangeCheck(row.check, ship_)
                               : ApplyRangeCheck(row.check, player_);
      if (!fixed) continue;
      mends_.Add();
      ReportFix(row.check, number_, log_);
    }
  }

  // A day in the future becomes yesterday; a day more than the window back
  // becomes exactly the window back. The window is counted back from today on
  // the 16-bit day count, so it holds across the count's wrap (yesterday 32767,
  // today -32768); a day outside it is judged ahead or behind by signed
  // comparison, so that a day far in the past never looks recent.
  void MendLastOn(DayNumber today) {
    if (!IsInLastOnWindow(today) && player_.Get(Player::Last_On) > today) {
      player_.Set(Player::Last_On, DaysAfter(today, -1));
      Report("Last-on date reset for player #");
    }
    if (!IsInLastOnWindow(today)) {
      player_.Set(Player::Last_On, DaysAfter(today, -kLastOnWindow));
      Report("Last-on date reset for player #");
    }
  }

  bool IsInLastOnWindow(DayNumber today) const {
    const auto days_back = static_cast<std::uint16_t>(today - player_.Get(Player::Last_On));
    return days_back <= kLastOnWindow;
  }

  // Clears negative amounts, then takes the excess over the holds from the
  // first amount as far as it goes, the rest from the next, and so on. Both
  // steps are silent. The total is summed in full width: four amounts near
  // the 16-bit limit overflow a 16-bit sum.
  void FitCargoIntoHolds() {
    for (Int16Field amount : Player::Cargo) {
      if (player_.Get(amount) < 0) mends_.Replace(player_, amount, std::int16_t{0});
    }
    int excess = -int{player_.Get(Player::Holds)};
    for (Int16Field amount : Player::Cargo) excess += player_.Get(amount);
    for (Int16Field amount : Player::Cargo) {
      if (excess <= 0) break;
      int taken = std::min(excess, int{player_.Get(amount)});
      mends_.Replace(player_, amount, static_cast<std::int16_t>(player_.Get(amount) - taken));
      excess -= taken;
    }
  }

  Player& player_;
  Ship& ship_;
  GameDay& day_;
  Log& log_;
  MendTally& mends_;
  const std::string number_;
};

}  // namespace

void RepairPlayers(PassContext& context, std::string_view) {
  Log& log = context.log;
  RecordFile ships = context.files.Open(kShipFile);
  RecordFile main_file = context.files.Open(kMainFile);
  log.LogLine(kSeparator);
  log.LogLine("Player reconstruction in process.  Invalid pointers will be dropped");

  Player player;
  Ship ship;
  for (int k = kFirstPlayerIndex; k <= kLastPlayerIndex; ++k) {
    main_file.Read(k, player);
    ships.Read(k, ship);
    PlayerRepair(player, ship, k, context).Run();
    // Both records go back for every player, changed or not.
    ships.Write(k, ship);
    main_file.Write(k, player);
  }

  log.LogLine("End of Player repair");
  log.LogLine(kSeparator);
  main_file.Close();
  ships.Close();
}

}  // namespace kv
