// -S: brings every field of the 1000 sectors back into its valid range. The
// steps run in a fixed order, each on what the steps before it left, and every
// fix but the dropping of lanes off the map and the sorting is reported; each
// fix is a mend. Every sector is written back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "database/sector_record.h"
#include "database/text_field.h"
#include "output/number_text.h"
#include "output/separator.h"
#include "passes/mend_tally.h"
#include "passes/passes.h"

namespace kv {

namespace {

using WarpLanes = std::array<std::int16_t, SectorRecord::Warp_Lanes.count>;

// Empties every slot that leads to no sector of the map, without a report;
// returns the number of slots emptied.
int DropLanesOffTheMap(WarpLanes& lanes) {
  int dropped = 0;
  for (std::int16_t& lane : lanes) {
    if (IsWarpLaneOnMap(lane)) continue;
    lane = 0;
    ++dropped;
  }
  return dropped;
}

// Whether the sort below moves a lane for a reason of its own: the game keeps
// its lanes ascending with the empty slots last, so a lane below the one
// before it, or behind an empty slot, is out of order. Lanes off the map and
// repeats are fixes of their own and do not count here.
bool IsOutOfOrder(const WarpLanes& lanes) {
  bool empty_slot_seen = false;
  std::int16_t last = 0;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    const std::int16_t lane = lanes[i];
    if (!IsWarpLaneOnMap(lane)) continue;
    if (lane == 0) {
      empty_slot_seen = true;
      continue;
    }
    if (std::find(lanes.begin(), lanes.begin() + static_cast<std::ptrdiff_t>(i), lane) !=
        lanes.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;  // a repeat
    }
    if (empty_slot_seen || lane < last) return true;
    last = lane;
  }
  return false;
}

// Puts the distinct sector numbers first, in ascending order, and empties
// every further copy of one; returns the number of copies emptied. An empty
// slot counts as above every sector number, so the empty slots end up last.
int SortWarpLanes(WarpLanes& lanes) {
  int repeats = 0;
  for (std::size_t j = 0; j + 1 < lanes.size(); ++j) {
    for (std::size_t l = j + 1; l < lanes.size(); ++l) {
      if (lanes[j] != 0 && (lanes[l] == 0 || lanes[l] > lanes[j])) continue;
      if (lanes[j] != 0 && lanes[l] == lanes[j]) {
        lanes[l] = 0;
        ++repeats;
      } else {
        std::swap(lanes[j], lanes[l]);
      }
    }
  }
  return repeats;
}

// One sector's fixes; each is counted in `mends` as it is made.
void RepairSector(SectorRecord& sector, const std::string& s, Log& log, MendTally& mends) {
  auto report = [&](const std::string& line) {
    mends.Add();
    log.LogLine(line);
  };
  if (MendTextField(sector.Text(SectorRecord::Nebula_Name), kSectorTextLimit)) {
    report("Nebulae name cleaned in sector " + s);
  }
  if (MendTextField(sector.Text(SectorRecord::Beacon), kSectorTextLimit)) {
    report("Beacon cleaned in sector " + s);
  }

  WarpLanes lanes;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    lanes[i] = sector.Get(SectorRecord::Warp_Lanes[i]);
  }
  if (IsOutOfOrder(lanes)) mends.Add();
  mends.Add(DropLanesOffTheMap(lanes));
  for (int n = SortWarpLanes(lanes); n > 0; --n) {
    report("Duplicate warp-lane removed in sector " + s);
  }
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    sector.Set(SectorRecord::Warp_Lanes[i], lanes[i]);
  }

  std::int16_t port = sector.Get(SectorRecord::Port_Number);
  if (!IsPortNumberInTable(port)) {
    report("Cleared invalid port #" + NumberText(port) + " in sector " + s);
    sector.Set(SectorRecord::Port_Number, 0);
  }

  // Fighters that are not there belong to no one.
  if (sector.Get(SectorRecord::Fighters) < 0) {
    sector.Set(SectorRecord::Fighters, 0);
    sector.Set(SectorRecord::Fighter_Owner, 0);
    report("Cleared negative number of Fighters in sector " + s);
  }
  if (!IsValidOwnerCode(sector.Get(SectorRecord::Fighter_Owner))) {
    sector.Set(SectorRecord::Fighter_Owner, 0);
    report("Cleared invalid Fighter Owner pointer, sector " + s);
  }
  std::int16_t mode = sector.Get(SectorRecord::Fighter_Mode);
  if (mode < 0 || mode > kHighestFighterMode) {
    sector.Set(SectorRecord::Fighter_Mode, 0);
    report("Cleared invalid Fighter mode pointer in sector " + s);
  }

  // The sign bit alone decides: a negative zero is cleared too.
  if (sector.Get(SectorRecord::Toll_Credits).SignBit()) {
    sector.Set(SectorRecord::Toll_Credits, kReal48Zero);
    report("Negative Toll Credits cleaned from sector " + s);
  }

  // Unlike the fighters, the mines keep their owner here; the owner's own
  // check follows.
  if (sector.Get(SectorRecord::Mines) < 0) {
    sector.Set(SectorRecord::Mines, 0);
    report("Cleared negative number of mines from sector " + s);
  }
  if (!IsValidOwnerCode(sector.Get(SectorRecord::Mine_Owner))) {
    sector.Set(SectorRecord::Mine_Owner, 0);
    report("Cleared invalid Mine Owner pointer, sector " + s);
  }
}

}  // namespace

void RepairSectors(PassContext& context, std::string_view) {
  Log& log = context.log;
  RecordFile file = context.files.Open(kMainFile);
  log.LogLine(kSeparator);
  log.LogLine("Sector reconstruction in process.  Invalid pointers will be dropped");
  log.LogLine("Garbage Nebulae names and beacons will be cleaned. Warp-lanes sorted.");
  log.LogLine("Control fields for mines and fighters repaired. And More.");

  SectorRecord sector;
  for (int s = 1; s <= kSectorCount; ++s) {
    file.Read(SectorIndex(s), sector);
    RepairSector(sector, NumberText(static_cast<std::int16_t>(s)), log, context.mends);
    file.Write(SectorIndex(s), sector);  // every sector, changed or not
  }

  log.LogLine("End of Sector cleanup");
  log.LogLine(kSeparator);
  file.Close();
}

}  // namespace kv
