// The entries the dispatch calls: the log's opening, each pass by its row of
// the switch table, and the end of a pass; behind an interface so that a test
// can record the calls instead of running the passes.
#ifndef KVMEDIC_SHELL_PASS_ENTRIES_H_
#define KVMEDIC_SHELL_PASS_ENTRIES_H_

#include <string>
#include <string_view>

#include "passes/pass_context.h"
#include "passes/passes.h"

namespace kv {

// A row of the switch table that runs a pass: the switch's letter and the
// pass.
struct PassRow {
  char letter;
  Pass run;
};

class PassEntries {
 public:
  virtual ~PassEntries() = default;
  virtual void OpenLog(const std::string& name) = 0;
  // Runs the pass of `row` for the parameter that holds its switch.
  virtual void RunPass(const PassRow& row, std::string_view parameter) = 0;
  // After each pass: what waits for the log file and the screen is written.
  virtual void EndOfPass() {}
};

// The real entries: each pass runs on `context`, its mends counted under its
// switch.
class GamePassEntries : public PassEntries {
 public:
  explicit GamePassEntries(PassContext& context) : context_(context) {}
  void OpenLog(const std::string& name) override;
  void RunPass(const PassRow& row, std::string_view parameter) override;
  void EndOfPass() override;

 private:
  PassContext& context_;
};

}  // namespace kv

#endif  // KVMEDIC_SHELL_PASS_ENTRIES_H_
