// The entries the dispatch calls, behind an interface so that a test can
// record the calls instead of running the passes.
#ifndef KVMEDIC_SHELL_PASS_ENTRIES_H_
#define KVMEDIC_SHELL_PASS_ENTRIES_H_

#include <string>
#include <string_view>

#include "passes/pass_context.h"

namespace kv {

class PassEntries {
 public:
  virtual ~PassEntries() = default;
  virtual void OpenLog(const std::string& name) = 0;
  virtual void CheckFileSizes() = 0;
  virtual void ResetDates(std::string_view parameter) = 0;
  virtual void DiscardErrantPointers() = 0;
  virtual void AdjustReals() = 0;
  virtual void RepairPlayers() = 0;
  virtual void RepairSectors() = 0;
  virtual void RebalancePorts() = 0;
  virtual void RepairPlanets() = 0;
  virtual void RepairVashtari() = 0;
  virtual void RepairXenos() = 0;
  // After each pass: what waits for the log file and the screen is written.
  virtual void EndOfPass() {}
};

// The real entries: each runs its pass on `context`.
class GamePassEntries : public PassEntries {
 public:
  explicit GamePassEntries(PassContext& context) : context_(context) {}
  void OpenLog(const std::string& name) override;
  void CheckFileSizes() override;
  void ResetDates(std::string_view parameter) override;
  void DiscardErrantPointers() override;
  void AdjustReals() override;
  void RepairPlayers() override;
  void RepairSectors() override;
  void RebalancePorts() override;
  void RepairPlanets() override;
  void RepairVashtari() override;
  void RepairXenos() override;
  void EndOfPass() override;

 private:
  PassContext& context_;
};

}  // namespace kv

#endif  // KVMEDIC_SHELL_PASS_ENTRIES_H_
