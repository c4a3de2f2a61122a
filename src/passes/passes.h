// The entries of the size check and the nine repair passes. Each owns its file
// work from start to end: it opens what it needs, writes its banner, walks its
// records in ascending order, writes its closing lines and closes its files.
#ifndef KVMEDIC_PASSES_PASSES_H_
#define KVMEDIC_PASSES_PASSES_H_

#include <string_view>

#include "passes/pass_context.h"

namespace kv {

// Every pass has this shape: the run's context, and the parameter that holds
// its switch (only the date reset reads it; -A gives it "1").
using Pass = void (*)(PassContext& context, std::string_view parameter);

void CheckFileSizes(PassContext& context, std::string_view parameter);         // -B
void ResetDates(PassContext& context, std::string_view parameter);             // -C
void DiscardErrantPointers(PassContext& context, std::string_view parameter);  // -D
void AdjustReals(PassContext& context, std::string_view parameter);            // -E
void RepairPlayers(PassContext& context, std::string_view parameter);          // -P
void RepairSectors(PassContext& context, std::string_view parameter);          // -S
void RebalancePorts(PassContext& context, std::string_view parameter);         // -T
void RepairPlanets(PassContext& context, std::string_view parameter);          // -N
void RepairVashtari(PassContext& context, std::string_view parameter);         // -F
void RepairXenos(PassContext& context, std::string_view parameter);            // -L

}  // namespace kv

#endif  // KVMEDIC_PASSES_PASSES_H_
