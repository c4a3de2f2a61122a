// The entries of the size check and the nine repair passes. Each owns its file
// work from start to end: it opens what it needs, writes its banner, walks its
// records in ascending order, writes its closing lines and closes its files.
#ifndef KVMEDIC_PASSES_PASSES_H_
#define KVMEDIC_PASSES_PASSES_H_

#include <string_view>

#include "passes/pass_context.h"

namespace kv {

void CheckFileSizes(PassContext& context);                        // -B
void ResetDates(PassContext& context, std::string_view parameter);  // -C
void DiscardErrantPointers(PassContext& context);                 // -D
void AdjustReals(PassContext& context);                           // -E
void RepairPlayers(PassContext& context);                         // -P
void RepairSectors(PassContext& context);                         // -S
void RebalancePorts(PassContext& context);                        // -T
void RepairPlanets(PassContext& context);                         // -N
void RepairVashtari(PassContext& context);                        // -F
void RepairXenos(PassContext& context);                           // -L

}  // namespace kv

#endif  // KVMEDIC_PASSES_PASSES_H_
