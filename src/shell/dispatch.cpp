#include "shell/dispatch.h"

#include <algorithm>
#include <iterator>

#include "platform/errors.h"
#include "shell/command_line.h"

namespace kv {

namespace {

// One row of the switch table: the switch's letter and its action for a
// parameter that holds it.
struct SwitchEntry {
  char letter;
  void (*action)(PassEntries& passes, const std::string& parameter);
};

// The switch table, in processing order.
const SwitchEntry kSwitchTable[] = {
    {'O', [](PassEntries& p, const std::string& parameter) {
       p.OpenLog(LogNameOf(parameter));
     }},
    {'A', [](PassEntries& p, const std::string&) { RunAllPasses(p); }},
    {'B', [](PassEntries& p, const std::string&) { p.CheckFileSizes(); }},
    {'C', [](PassEntries& p, const std::string& parameter) { p.ResetDates(parameter); }},
    {'D', [](PassEntries& p, const std::string&) { p.DiscardErrantPointers(); }},
    {'E', [](PassEntries& p, const std::string&) { p.AdjustReals(); }},
    {'P', [](PassEntries& p, const std::string&) { p.RepairPlayers(); }},
    {'S', [](PassEntries& p, const std::string&) { p.RepairSectors(); }},
    {'T', [](PassEntries& p, const std::string&) { p.RebalancePorts(); }},
    {'N', [](PassEntries& p, const std::string&) { p.RepairPlanets(); }},
    {'F', [](PassEntries& p, const std::string&) { p.RepairVashtari(); }},
    {'L', [](PassEntries& p, const std::string&) { p.RepairXenos(); }},
};

const char* const kUsageLines[] = {
    "Usage:  KVMEDIC  [options]   Sample: KVMEDIC -C -D -T",
    "~5Options Summary:  (Read the KVMEDIC.DOC for more details)",
    "~1  -~0A~1   Perform All Operations       -~0P~1   Repair Players",
    "~1  -~0B~1   Resize (trim) KVDATA.DAT     -~0S~1   Repair Sectors",
    "~1  -~0Cx~1  Reset game Date (x days ago) -~0T~1   Repair Ports",
    "~1  -~0D~1   Invalid Pointers (err 100s)  -~0N~1   Repair Planets",
    "~1  -~0E~1   Invalid Reals (err 20x)      -~0F~1   Repair Vashtari",
    "~1  -~0Ofilename~1 Write log: filename    -~0L~1   Repair Xenos",
    "~1  -~0R~1   Report only, change nothing  -~0K~1   Keep backups first",
    "~1  -~0H~1   Help: this usage screen",
};

}  // namespace

void ShowUsage(Screen& screen) {
  screen.ClearScreen();
  screen.ShowLine(kTitle);
  screen.ShowNewLine();
  for (const char* line : kUsageLines) screen.ShowLine(line);
  screen.ShowNewLine();
}

bool HoldsJobSwitch(const std::string& parameter) {
  return std::any_of(std::begin(kSwitchTable), std::end(kSwitchTable), [&](const SwitchEntry& entry) {
    return entry.letter != 'O' && HoldsSwitch(parameter, entry.letter);
  });
}

void RunAllPasses(PassEntries& passes) {
  // What each pass shows and logs is written before the next one starts; the
  // last one's at the end of the switch that ran them all.
  passes.CheckFileSizes();
  passes.EndOfPass();
  passes.ResetDates("1");
  passes.EndOfPass();
  passes.DiscardErrantPointers();
  passes.EndOfPass();
  passes.AdjustReals();
  passes.EndOfPass();
  passes.RebalancePorts();
  passes.EndOfPass();
  passes.RepairPlanets();
  passes.EndOfPass();
  passes.RepairSectors();
  passes.EndOfPass();
  passes.RepairPlayers();
  passes.EndOfPass();
  passes.RepairXenos();
  passes.EndOfPass();
  passes.RepairVashtari();
}

void ProcessCommandLine(const std::vector<std::string>& parameters,
                        const std::vector<std::string>& notices, Screen& screen,
                        PassEntries& passes) {
  // The usage screen starts with the title of its own: where clearing the
  // screen writes nothing (a pipe, a file), the title would show twice.
  if (parameters.empty() || parameters[0] == "/?" || parameters[0] == "?") {
    ShowUsage(screen);
    throw EarlyStop{};
  }
  screen.ClearScreen();
  screen.ShowLine(kTitle);
  screen.ShowNewLine();
  // Shown as they are: a parameter's "~" is no colour code.
  for (const std::string& notice : notices) screen.ShowPlain(notice + "\r\n");
  for (const SwitchEntry& entry : kSwitchTable) {
    for (const std::string& parameter : parameters) {
      if (!HoldsSwitch(parameter, entry.letter)) continue;
      entry.action(passes, parameter);
      // The log's header waits for the first pass's lines.
      if (entry.letter != 'O') passes.EndOfPass();
    }
  }
  screen.ShowNewLine();
}

}  // namespace kv
