#include "shell/startup.h"

#include "database/config_record.h"
#include "platform/errors.h"

namespace kv {

void EraseStatusFile(GameFiles& files) { files.RemoveQuietly("vslstat.dat"); }

void StartupLoad(PassContext& context) {
  Screen& screen = context.screen;
  screen.ClearScreen();
  screen.ShowLine("~1Korvane ~Amodule now loading.");

  RecordFile main_file;
  if (Status error = context.files.TryOpen(kMainFile, &main_file); !error.ok()) {
    EarlyStop stop = OpenStop(error, kMainFile.name);
    screen.ShowLine("~1The file KVDATA.DAT is not located in the current subdir");
    screen.ShowLine("~1Change to the subdirectory where it is and rerun this util.");
    throw stop;
  }
  screen.SetWhiteOnBlack();

  ConfigRecord config;
  main_file.Read(kConfigIndex, config);
  // Each setting filled in changes the file, and is counted as a mend, so
  // that a report-only run tells of it.
  context.mends.StartJob("start-up");
  for (const SettingDefault& setting : kSettingDefaults) {
    if (config.Get(setting.field) == 0) context.mends.Replace(config, setting.field, setting.value);
  }
  main_file.Write(kConfigIndex, config);

  Record<kMainFile.record_size> second;  // read only to prove the file holds two records
  main_file.Read(1, second);

  context.day.Refresh();
  screen.ShowNewLine();
  screen.ClearScreen();
  main_file.Close();
}

}  // namespace kv
