#include "shell/dispatch.h"

#include <algorithm>
#include <iterator>

#include "passes/passes.h"
#include "platform/errors.h"
#include "shell/command_line.h"

namespace kv {

namespace {

// The switches that run a pass, in processing order; -O and -A come first.
const PassRow kPassTable[] = {
    {'B', CheckFileSizes}, {'C', ResetDates},     {'D', DiscardErrantPointers},
    {'E', AdjustReals},    {'P', RepairPlayers},  {'S', RepairSectors},
    {'T', RebalancePorts}, {'N', RepairPlanets},  {'F', RepairVashtari},
    {'L', RepairXenos},
};

// -A: the passes in its own order, with the parameter each is given.
struct AllPassesStep {
  char letter;
  const char* parameter;
};
const AllPassesStep kAllPassesOrder[] = {
    {'B', ""}, {'C', "1"}, {'D', ""}, {'E', ""}, {'T', ""},
    {'N', ""}, {'S', ""},  {'P', ""}, {'L', ""}, {'F', ""},
};

const PassRow& RowOf(char letter) {
  return *std::find_if(std::begin(kPassTable), std::end(kPassTable),
                       [&](const PassRow& row) { return row.letter == letter; });
}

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
  return HoldsSwitch(parameter, 'A') ||
         std::any_of(std::begin(kPassTable), std::end(kPassTable),
                     [&](const PassRow& row) { return HoldsSwitch(parameter, row.letter); });
}

void RunAllPasses(PassEntries& passes) {
  // What each pass shows and logs is written before the next one starts; the
  // last one's at the end of the switch that ran them all.
  bool first = true;
  for (const AllPassesStep& step : kAllPassesOrder) {
    if (!first) passes.EndOfPass();
    first = false;
    passes.RunPass(RowOf(step.letter), step.parameter);
  }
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
  // The log's header waits for the first pass's lines, so no pass end
  // follows its opening.
  for (const std::string& parameter : parameters) {
    if (HoldsSwitch(parameter, 'O')) passes.OpenLog(LogNameOf(parameter));
  }
  for (const std::string& parameter : parameters) {
    if (!HoldsSwitch(parameter, 'A')) continue;
    RunAllPasses(passes);
    passes.EndOfPass();
  }
  for (const PassRow& row : kPassTable) {
    for (const std::string& parameter : parameters) {
      if (!HoldsSwitch(parameter, row.letter)) continue;
      passes.RunPass(row, parameter);
      passes.EndOfPass();
    }
  }
  screen.ShowNewLine();
}

}  // namespace kv
