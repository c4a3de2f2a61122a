#include "shell/run_files.h"

namespace kv {

namespace {

bool ChecksLinks(const Platform& platform) {
  return platform.privileges != nullptr &&
         platform.privileges->Who() == Privileges::Runner::kRoot;
}

}  // namespace

RunFiles::RunFiles(Platform& platform, bool report_only)
    : link_checked_(platform.files,
                    [&platform](const std::string& name) {
                      return platform.privileges->CheckLinks(name);
                    }),
      system_files_(ChecksLinks(platform) ? static_cast<FileSystem&>(link_checked_)
                                          : platform.files,
                    NotingFileSystem::Side::kSystem),
      log_files_(system_files_, NotingFileSystem::Side::kTool),
      report_only_(report_only ? std::optional<ReportOnlyFileSystem>(std::in_place, system_files_)
                               : std::nullopt),
      game_files_(report_only_ ? static_cast<FileSystem&>(*report_only_) : system_files_,
                  NotingFileSystem::Side::kTool) {}

}  // namespace kv
