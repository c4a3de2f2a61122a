#include "safeguards/restore.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "platform/ascii_case.h"
#include "safeguards/backups.h"
#include "platform/errors.h"
#include "platform/file_operations.h"
#include "platform/name_parts.h"
#include "safeguards/backup_lists.h"
#include "safeguards/sha256.h"

namespace kv {

namespace {

// The ending of a copy or a list cut short while it was written.
constexpr std::string_view kPartEnding = kPartialBackupEnding;

// The size of the blocks the files are read and written in.
constexpr std::size_t kBlock = std::size_t{1} << 20;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The start of a list's line that is wrong, short enough for a report line.
std::string Shortened(const std::string& line) {
  constexpr std::size_t kShown = 24;
  return line.size() <= kShown ? line : line.substr(0, kShown) + "...";
}

// A check that the folder fails: the run changes nothing and ends with
// `exit_code` after the line that says why.
struct Refusal {
  int exit_code;
  std::string cause;
};

// What is known of one copy once the folder is checked.
struct CheckedCopy {
  std::string name;    // in the folder
  std::string digest;  // of its bytes
  std::uint64_t size = 0;
};

// The SHA-256 and length of the file `name`.
Status DigestFile(FileSystem& files, const std::string& name, std::string* digest,
                  std::uint64_t* size) {
  std::unique_ptr<File> file;
  if (Status error = files.OpenForUpdate(name, &file); !error.ok()) return error;
  std::uint64_t length = 0;
  if (Status error = file->Length(&length); !error.ok()) return error;
  Sha256 sha;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, length)));
  for (std::uint64_t offset = 0; offset < length;) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
    std::span<std::uint8_t> bytes(block.data(), piece);
    if (Status error = file->ReadAt(offset, bytes); !error.ok()) return error;
    sha.Update(bytes);
    offset += piece;
  }
  *digest = HexDigest(sha.Finish());
  *size = length;
  return file->Close();
}

// A copy whose bytes are no longer those the folder's check read.
RunTimeError ChangedSinceChecked(const std::string& path) {
  return RunTimeError(
      Status(kInvalidData, ActionText(kReading, path), "it changed after it was checked"));
}

class Restorer {
 public:
  Restorer(FileSystem& files, const RestoreRequest& request, const RestoreReport& report)
      : files_(files), request_(request), report_(report) {}

  RestoreOutcome Run() {
    try {
      ChooseFolder();
      CheckFolder();
    } catch (const Refusal& refusal) {
      return {refusal.exit_code, "Nothing restored: " + refusal.cause};
    }
    int changes = 0;
    for (const RestorableFile& data_file : request_.data_files) {
      changes += RestoreFile(data_file);
    }
    if (request_.report_only) {
      report_("Report only: no file was changed.");
      report_("Files to restore: " + (changes == 0 ? std::string("none") : std::to_string(changes)));
      return {changes > 0 ? 1 : 0, std::string()};
    }
    report_("Restore done: " + std::to_string(changes) + (changes == 1 ? " file" : " files") +
            " put back as in " + ShownPath(folder_) + ".");
    return {0, std::string()};
  }

 private:
  [[noreturn]] void Refuse(int exit_code, const std::string& cause) {
    throw Refusal{exit_code, cause};
  }
  // `cause` follows the folder's name: after a space, or right after it
  // when it begins with ":".
  [[noreturn]] void RefuseFolder(const std::string& cause) {
    Refuse(kInvalidData, ShownPath(folder_) + (cause[0] == ':' ? "" : " ") + cause + ".");
  }

  const RestorableFile* DataFileOf(std::string_view name) const {
    for (const RestorableFile& data_file : request_.data_files) {
      if (EqualIgnoringCase(data_file.name, name)) return &data_file;
    }
    return nullptr;
  }

  Lookup FindOrThrow(const std::string& name) {
    Lookup found = files_.Find(name);
    if (found.result == Lookup::Result::kCouldNotTell) {
      throw RunTimeError(Named(found.status, "looking up", name));
    }
    return found;
  }

  void ChooseFolder() {
    Lookup root = FindOrThrow(kBackupRoot);
    if (!root.found()) Refuse(kFileNotFound, std::string("there is no backup folder here (no ") + kBackupRoot + ").");
    std::string chosen;
    if (request_.folder.empty()) {
      std::vector<std::string> names;
      ThrowIfFailed(files_.ListFolder(root.name, &names), "listing", root.name);
      std::optional<BackupFolderName> newest;
      for (const std::string& name : names) {
        std::optional<BackupFolderName> parsed = ParseBackupFolderName(name);
        if (parsed && (!newest || parsed->NewerThan(*newest))) {
          newest = parsed;
          chosen = name;
        }
      }
      if (!newest) Refuse(kFileNotFound, ShownPath(root.name) + " holds no backup folder.");
    } else {
      chosen = request_.folder;
      folder_ = root.name + "/" + chosen;
      if (!ParseBackupFolderName(chosen)) RefuseFolder("is not a backup folder's name");
    }
    folder_ = root.name + "/" + chosen;
    Lookup there = FindOrThrow(folder_);
    if (!there.found()) Refuse(kFileNotFound, ShownPath(folder_) + " is not there.");
  }

  void CheckFolder() {
    std::vector<std::string> entries;
    Status listed = files_.ListFolder(folder_, &entries);
    if (listed.code() == kBadPath) RefuseFolder("is not a backup folder (it is no folder)");
    ThrowIfFailed(listed, "listing", folder_);
    bool has_sums = false;
    bool has_created = false;
    std::vector<std::string> copies;
    std::vector<std::string> partials;  // the copies a ".part" stands for
    for (const std::string& entry : entries) {
      if (entry == kSumsListName) {
        has_sums = true;
      } else if (entry == kCreatedListName) {
        has_created = true;
      } else if (DataFileOf(entry) != nullptr) {
        copies.push_back(entry);
      } else if (std::string_view part = entry;
                 part.size() > kPartEnding.size() && part.ends_with(kPartEnding)) {
        part.remove_suffix(kPartEnding.size());
        const bool list = part == kSumsListName || part == kCreatedListName;
        if (!list && DataFileOf(part) == nullptr) RefuseFolder("is not a backup folder (it holds " + entry + ")");
        if (!list) partials.emplace_back(part);
      } else {
        RefuseFolder("is not a backup folder (it holds " + entry + ")");
      }
    }

    if (has_sums) {
      CheckListedCopies(copies);
    } else {
      // Without a list, each copy is taken as whole; a ".part" without the
      // copy it was becoming is a copy cut short, and the folder is not
      // whole.
      for (const std::string& partial : partials) {
        if (std::find(copies.begin(), copies.end(), partial) == copies.end()) {
          RefuseFolder("holds " + partial + kPartialBackupEnding + " in place of " + partial +
                       ", a copy cut short");
        }
      }
      for (const std::string& copy : copies) {
        CheckedCopy checked{copy, std::string(), 0};
        const std::string path = folder_ + "/" + copy;
        ThrowIfFailed(DigestFile(files_, path, &checked.digest, &checked.size), "reading", path);
        AddCopy(std::move(checked));
      }
    }
    if (has_created) ReadCreated();
    if (copies_.empty() && created_.empty()) RefuseFolder("holds no copy");
  }

  void AddCopy(CheckedCopy copy) {
    for (const CheckedCopy& other : copies_) {
      if (EqualIgnoringCase(other.name, copy.name)) {
        RefuseFolder("holds two copies of " + copy.name);
      }
    }
    copies_.push_back(std::move(copy));
  }

  void CheckListedCopies(const std::vector<std::string>& present) {
    const std::string list_path = folder_ + "/" + kSumsListName;
    std::string text;
    ThrowIfFailed(ReadListFile(files_, list_path, &text), "reading", list_path);
    std::vector<ListedCopy> listed;
    std::string fault;
    if (!ParseSumsList(text, &listed, &fault)) {
      RefuseFolder(std::string(": ") + kSumsListName + " has a line that is no entry (" +
                   Shortened(fault) + ")");
    }
    for (const ListedCopy& entry : listed) {
      if (DataFileOf(entry.name) == nullptr) {
        RefuseFolder(std::string(": ") + kSumsListName + " lists " + entry.name +
                     ", which is no data file of the game");
      }
      if (std::find(present.begin(), present.end(), entry.name) == present.end()) {
        RefuseFolder(": " + entry.name + " is listed in " + kSumsListName + " but not there");
      }
      CheckedCopy checked{entry.name, std::string(), 0};
      const std::string path = folder_ + "/" + entry.name;
      ThrowIfFailed(DigestFile(files_, path, &checked.digest, &checked.size), "reading", path);
      if (entry.size && *entry.size != checked.size) {
        RefuseFolder(": " + entry.name + " is " + std::to_string(checked.size) + " bytes, " +
                     kSumsListName + " says " + std::to_string(*entry.size));
      }
      if (entry.digest != checked.digest) {
        RefuseFolder(": " + entry.name + " does not match its SHA-256 in " + kSumsListName +
                     " (changed since the backup)");
      }
      AddCopy(std::move(checked));
    }
  }

  void ReadCreated() {
    const std::string list_path = folder_ + "/" + kCreatedListName;
    std::string text;
    ThrowIfFailed(ReadListFile(files_, list_path, &text), "reading", list_path);
    std::string fault;
    if (!ParseCreatedList(text, &created_, &fault)) {
      RefuseFolder(std::string(": ") + kCreatedListName + " has a line that is no name (" +
                   Shortened(fault) + ")");
    }
    for (const std::string& name : created_) {
      if (DataFileOf(name) == nullptr) {
        RefuseFolder(std::string(": ") + kCreatedListName + " lists " + name +
                     ", which is no data file of the game");
      }
    }
  }

  // Restores or removes `data_file` as the folder says; returns 1 when that
  // changes it (under -R: would change it).
  int RestoreFile(const RestorableFile& data_file) {
    auto names_it = [&](const std::string& name) { return EqualIgnoringCase(name, data_file.name); };
    const bool created = std::any_of(created_.begin(), created_.end(), names_it);
    auto copy = std::find_if(copies_.begin(), copies_.end(),
                             [&](const CheckedCopy& c) { return names_it(c.name); });
    if (!created && copy == copies_.end()) return 0;
    Lookup live = FindOrThrow(data_file.name);
    const std::string shown_folder = ShownPath(folder_);
    if (created) {
      // The file was not there before the folder's run: it goes.
      if (!live.found()) return 0;
      const std::string line = "Removed " + live.name + ", which the run of " + shown_folder + " made.";
      if (!request_.report_only) BackUp(live.name);
      report_(line);
      if (request_.report_only) return 1;
      ThrowIfFailed(files_.Remove(live.name), "removing", live.name);
      ThrowIfFailed(files_.SyncDirectory(""), "flushing", "the game directory");
      return 1;
    }
    if (live.found()) {
      std::string digest;
      std::uint64_t size = 0;
      // A file that cannot be read is not as its copy.
      if (DigestFile(files_, live.name, &digest, &size).ok() && digest == copy->digest &&
          size == copy->size) {
        report_(live.name + " is as in " + shown_folder + " already.");
        return 0;
      }
    }
    const std::string target = live.found() ? live.name : data_file.name;
    const std::string line = "Restored " + target + " from " + shown_folder + ".";
    if (request_.report_only) {
      report_(line);
      return 1;
    }
    if (!live.found()) {
      PutInPlace(*copy, data_file.temporary_name, target, false, line);
      return 1;
    }
    // A data file that is a symbolic link is restored where it points, as a
    // trim replaces it there: the link stays a link. Its backup is taken
    // through the link first.
    std::string leads_to;
    ThrowIfFailed(files_.ResolveLink(live.name, &leads_to), "looking up", live.name);
    if (leads_to != live.name) BackUp(live.name);
    PutInPlace(*copy, InFolder(FolderOf(leads_to), data_file.temporary_name), leads_to, true, line);
    return 1;
  }

  void BackUp(const std::string& name) {
    if (!request_.back_up) return;
    ThrowIfFailed(request_.back_up(name), "backing up", name);
  }

  // Writes the copy whole under `temporary`, flushed and with the copy's
  // owner, group, mode and time, backs `target` up, reports `line` and
  // renames the copy over `target` (or to it, never replacing, when `target`
  // is not there).
  void PutInPlace(const CheckedCopy& copy, const std::string& temporary,
                  const std::string& target, bool replace, const std::string& line) {
    const std::string source_path = folder_ + "/" + copy.name;
    FileAttributes attributes;
    ThrowIfFailed(files_.Attributes(source_path, &attributes), "looking up", source_path);
    std::unique_ptr<File> source;
    ThrowIfFailed(files_.OpenForUpdate(source_path, &source), "opening", source_path);

    // Whatever stands under the temporary name is removed, never written
    // through.
    Status removed = files_.Remove(temporary);
    if (removed.code() != kFileNotFound) ThrowIfFailed(removed, "removing", temporary);
    std::unique_ptr<File> made;
    ThrowIfFailed(files_.CreateNew(temporary, &made), "creating", temporary);
    try {
      CopyChecked(copy, *source, *made, source_path, temporary);
      ThrowIfFailed(made->Sync(), "flushing", temporary);
      ThrowIfFailed(made->Close(), "closing", temporary);
      made.reset();
      // The time last, as every write before it would change it.
      ThrowIfFailed(files_.SetAttributes(temporary, attributes, true),
                    "setting the owner and mode of", temporary);
      if (replace) {
        BackUp(target);
      } else if (request_.list_created) {
        ThrowIfFailed(request_.list_created(target), "backing up", target);
      }
      // Logged before the change reaches the file, after the backup's line.
      report_(line);
      const Status renamed =
          replace ? files_.Rename(temporary, target) : files_.RenameNoReplace(temporary, target);
      if (!renamed.ok() && !replace && request_.unlist_created) {
        RunTimeError failure(Named(renamed, "renaming", temporary + " to " + target));
        request_.unlist_created(target);
        throw failure;
      }
      ThrowIfFailed(renamed, "renaming", temporary + " to " + target);
    } catch (const RunTimeError&) {
      made.reset();  // closed first: Windows removes no open file
      files_.Remove(temporary).IgnoreError();
      throw;
    }
    const std::string folder = FolderOf(target);
    if (folder.empty()) {
      ThrowIfFailed(files_.SyncDirectory(""), "flushing", "the game directory");
    } else {
      ThrowIfFailed(files_.SyncDirectory(folder), "flushing", folder);
    }
  }

  // Copies `source` into the empty `made`, block by block, and checks that
  // what was copied is what was checked: a copy that changed since is not
  // put in place.
  void CopyChecked(const CheckedCopy& copy, File& source, File& made,
                   const std::string& source_path, const std::string& temporary) {
    std::uint64_t length = 0;
    ThrowIfFailed(source.Length(&length), "reading", source_path);
    if (length != copy.size) throw ChangedSinceChecked(source_path);
    if (length > 0) ThrowIfFailed(made.Truncate(length), "writing", temporary);
    Sha256 sha;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, length)));
    for (std::uint64_t offset = 0; offset < length;) {
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - offset));
      std::span<std::uint8_t> bytes(block.data(), piece);
      ThrowIfFailed(source.ReadAt(offset, bytes), "reading", source_path);
      sha.Update(bytes);
      // The file was given its length in zeros: a block of zeros is not
      // written, so that a sparse copy stays sparse.
      if (!std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
        ThrowIfFailed(made.WriteAt(offset, bytes), "writing", temporary);
      }
      offset += piece;
    }
    if (HexDigest(sha.Finish()) != copy.digest) {
      throw ChangedSinceChecked(source_path);
    }
  }

  FileSystem& files_;
  const RestoreRequest& request_;
  const RestoreReport& report_;
  std::string folder_;  // kvmedic-backup/NAME, as the file system names it
  std::vector<CheckedCopy> copies_;
  std::vector<std::string> created_;
};

}  // namespace

std::optional<BackupFolderName> ParseBackupFolderName(std::string_view name) {
  // "YYYYMMDD-HHMMSS", then "-N" for the second and later folders of a second.
  if (name.size() < 15 || !AllDigits(name.substr(0, 8)) || name[8] != '-' ||
      !AllDigits(name.substr(9, 6))) {
    return std::nullopt;
  }
  BackupFolderName parsed{std::string(name.substr(0, 15)), "1"};
  if (name.size() == 15) return parsed;
  if (name[15] != '-' || !AllDigits(name.substr(16))) return std::nullopt;
  std::string_view suffix = name.substr(16);
  while (suffix.size() > 1 && suffix[0] == '0') suffix.remove_prefix(1);
  parsed.suffix = std::string(suffix);
  return parsed;
}

bool BackupFolderName::NewerThan(const BackupFolderName& other) const {
  if (stamp != other.stamp) return stamp > other.stamp;
  // Digits without leading zeros: the longer number is the larger.
  if (suffix.size() != other.suffix.size()) return suffix.size() > other.suffix.size();
  return suffix > other.suffix;
}

RestoreOutcome RestoreBackup(FileSystem& files, const RestoreRequest& request,
                             const RestoreReport& report) {
  return Restorer(files, request, report).Run();
}

}  // namespace kv
