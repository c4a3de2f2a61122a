// docs/FORMAT.md against the tool: its file and region tables against the
// layout constants, its field tables against the field declarations of the
// layout headers, its limits against what the jobs do to a value at and just
// past each limit, and its worked examples against the real and calendar code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/calendar.h"
#include "database/config_record.h"
#include "database/game_files.h"
#include "database/planet_record.h"
#include "database/player_record.h"
#include "database/port_record.h"
#include "database/real48.h"
#include "database/sector_record.h"
#include "database/text_field.h"
#include "database/ship_record.h"
#include "database/trader_records.h"
#include "docs/doc_text.h"
#include "support/game_dir.h"
#include "support/tool_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::GameDir;
using testing::ReadText;
using testing::ToolRun;

const std::string kSourceDir = KVMEDIC_SOURCE_DIR;

// ---------------------------------------------------------------------------
// The markdown: each table with the heading it stands under.

struct Table {
  std::string heading;                         // the last "## " or "### " line
  std::vector<std::string> columns;            // the header row
  std::vector<std::vector<std::string>> rows;  // the rows after the separator
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t at = 1;  // after the leading "|"
  for (std::size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
    std::string cell = line.substr(at, bar - at);
    cell.erase(0, cell.find_first_not_of(' '));
    cell.erase(cell.find_last_not_of(' ') + 1);
    cells.push_back(cell);
  }
  return cells;
}

std::vector<Table> FormatTables() {
  std::istringstream in(ReadText(kSourceDir + "/docs/FORMAT.md"));
  std::vector<Table> tables;
  std::string heading;
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) heading = line.substr(line.find(' ') + 1);
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    if (!in_table) {
      tables.push_back({heading, Cells(line), {}});
      in_table = true;
    } else if (line.rfind("|---", 0) != 0) {
      tables.back().rows.push_back(Cells(line));
    }
  }
  return tables;
}

// The tables whose header row starts with `first_column`.
std::vector<Table> TablesStartingWith(const std::string& first_column) {
  std::vector<Table> found;
  for (const Table& table : FormatTables()) {
    if (!table.columns.empty() && table.columns[0] == first_column) found.push_back(table);
  }
  return found;
}

std::string Unquoted(const std::string& cell) {
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') {
    return cell.substr(1, cell.size() - 2);
  }
  return cell;
}

// A number as the page writes it: digits in groups of three apart, and a
// minus either as "-" or as the typographic one.
std::optional<double> NumberOf(std::string text) {
  const std::string kMinus = "\xE2\x88\x92";
  bool negative = false;
  if (text.rfind(kMinus, 0) == 0) {
    negative = true;
    text = text.substr(kMinus.size());
  } else if (text.rfind("-", 0) == 0) {
    negative = true;
    text = text.substr(1);
  }
  if (!std::regex_match(text, std::regex(R"(\d+( \d{3})*(\.\d+)?)"))) return std::nullopt;
  std::erase(text, ' ');
  double value = std::stod(text);
  return negative ? -value : value;
}

// ---------------------------------------------------------------------------
// The record layouts as the code has them.

struct Layout {
  const DataFileLayout* file;
  std::size_t size;
  int first;  // the records the page's heading names
  int last;
  // The records the limits of the table hold for, and so the ones probed.
  int first_checked;
};

// The fixed ports, which -T writes afresh instead of checking.
constexpr int kFixedPorts = 4;

const std::map<std::string, Layout> kLayouts = {
    {"ConfigRecord", {&kMainFile, ConfigRecord::kSize, kConfigIndex, kConfigIndex, kConfigIndex}},
    {"PlayerRecord",
     {&kMainFile, PlayerRecord::kSize, kFirstPlayerIndex, kLastPlayerIndex, kFirstPlayerIndex}},
    {"ShipRecord",
     {&kShipFile, ShipRecord::kSize, kFirstPlayerIndex, kLastPlayerIndex, kFirstPlayerIndex}},
    {"SectorRecord",
     {&kMainFile, SectorRecord::kSize, SectorIndex(1), kLastSectorIndex, SectorIndex(1)}},
    {"PortRecord",
     {&kMainFile, PortRecord::kSize, kLastSectorIndex + 1, kLastPortIndex,
      kLastSectorIndex + kFixedPorts + 1}},
    {"PlanetRecord",
     {&kMainFile, PlanetRecord::kSize, kLastPortIndex + 1, kLastPlanetIndex, kLastPortIndex + 1}},
    {"VashtariRecord", {&kVashtariFile, VashtariRecord::kSize, 1, kLastVashtari, 1}},
    {"XenosRecord", {&kXenosFile, XenosRecord::kSize, 1, kLastAlien, 1}},
};

// A field as a layout header declares it.
struct DeclaredField {
  std::size_t offset;
  std::size_t width;
  std::string type;  // as the page writes it
};

// Every field of every record structure of the layout headers, read from
// their text, so that a field added to a header and missing from the page
// shows.
std::map<std::string, std::map<std::string, DeclaredField>> DeclaredFields() {
  std::map<std::string, std::map<std::string, DeclaredField>> layouts;
  const std::regex kStruct(R"(struct (\w+) : Record<[^>]+> \{)");
  const std::regex kField(
      R"(static constexpr (Int16Field|Int32Field|Real48Field|TextField|Int16ArrayField) (\w+)\{(\d+)(?:, (\d+))?\};)");
  for (const auto& entry : fs::directory_iterator(kSourceDir + "/src/database")) {
    if (entry.path().extension() != ".h") continue;
    std::string text = ReadText(entry.path().string());
    for (std::sregex_iterator s(text.begin(), text.end(), kStruct), end; s != end; ++s) {
      std::size_t body = static_cast<std::size_t>(s->position() + s->length());
      std::string members = text.substr(body, text.find("\n};", body) - body);
      auto& fields = layouts[(*s)[1].str()];
      for (std::sregex_iterator f(members.begin(), members.end(), kField); f != end; ++f) {
        std::string kind = (*f)[1].str();
        std::size_t offset = std::stoul((*f)[3].str());
        std::size_t extent = (*f)[4].matched ? std::stoul((*f)[4].str()) : 0;
        DeclaredField field{offset, 2, "int16"};
        if (kind == "Int32Field") field = {offset, 4, "int32"};
        if (kind == "Real48Field") field = {offset, Real48::kSize, "real48"};
        if (kind == "TextField") {
          field = {offset, extent + 1, "text, " + std::to_string(extent) + " characters"};
        }
        if (kind == "Int16ArrayField") {
          field = {offset, 2 * extent, std::to_string(extent) + " \xC3\x97 int16"};
        }
        fields[(*f)[2].str()] = field;
      }
    }
  }
  return layouts;
}

// A field table of the page: its layout, its heading's records and its rows.
struct FieldTable {
  std::string layout;
  std::string file;
  int first;
  int last;
  std::vector<std::vector<std::string>> rows;
};

enum Column { kName, kOffset, kWidth, kType, kValid, kJob, kMendedTo };

std::vector<FieldTable> FieldTables() {
  const std::regex kHeading(R"(.*: `(\w+)`, records? (\d+)(?: to (\d+))? of `([A-Z.]+)`)");
  std::vector<FieldTable> found;
  for (const Table& table : TablesStartingWith("field")) {
    std::smatch match;
    EXPECT_TRUE(std::regex_match(table.heading, match, kHeading)) << table.heading;
    if (match.empty()) continue;
    EXPECT_EQ(table.columns, (std::vector<std::string>{"field", "offset", "width", "type", "valid",
                                                       "job", "mended to"}));
    int first = std::stoi(match[2].str());
    int last = match[3].matched ? std::stoi(match[3].str()) : first;
    found.push_back({match[1].str(), match[4].str(), first, last, table.rows});
  }
  return found;
}

TEST(Format, GivesEveryFileItsRecordSizeCountAndBytes) {
  std::vector<Table> tables = TablesStartingWith("file");
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].rows.size(), std::size(kDataFiles));
  for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
    const DataFileLayout& file = *kDataFiles[i];
    const auto& row = tables[0].rows[i];
    ASSERT_GE(row.size(), 4u);
    EXPECT_EQ(Unquoted(row[0]), file.name);
    EXPECT_EQ(row[1], std::to_string(file.record_size)) << file.name;
    EXPECT_EQ(row[2], std::to_string(file.record_count)) << file.name;
    EXPECT_EQ(row[3], std::to_string(file.ExpectedSize())) << file.name;
  }
}

TEST(Format, MapsTheRegionsOfTheMainFileAsTheCodeDoes) {
  std::vector<Table> tables = TablesStartingWith("records");
  ASSERT_EQ(tables.size(), 1u);
  const std::regex kRange(R"((\d+) to (\d+))");
  int next = 0;
  for (const auto& row : tables[0].rows) {
    std::smatch range;
    ASSERT_TRUE(std::regex_match(row[0], range, kRange)) << row[0];
    int first = std::stoi(range[1].str());
    int last = std::stoi(range[2].str());
    EXPECT_EQ(first, next) << "the regions leave a gap or overlap at " << row[0];
    EXPECT_EQ(row[1], std::to_string(last - first + 1)) << row[0];
    std::string layout = Unquoted(row[3]);
    if (kLayouts.count(layout) != 0) {
      EXPECT_EQ(kLayouts.at(layout).first, first) << layout;
      EXPECT_EQ(kLayouts.at(layout).last, last) << layout;
      EXPECT_EQ(kLayouts.at(layout).file, &kMainFile) << layout;
    } else {
      EXPECT_EQ(layout, "(none)") << row[0];
    }
    next = last + 1;
  }
  EXPECT_EQ(next, kMainFile.record_count);
}

TEST(Format, FieldTablesMatchTheLayoutHeadersAndCoverEachRecord) {
  auto declared = DeclaredFields();
  std::vector<FieldTable> tables = FieldTables();
  ASSERT_EQ(tables.size(), kLayouts.size());
  for (const FieldTable& table : tables) {
    SCOPED_TRACE(table.layout);
    ASSERT_EQ(kLayouts.count(table.layout), 1u);
    const Layout& layout = kLayouts.at(table.layout);
    EXPECT_EQ(table.file, layout.file->name);
    EXPECT_EQ(table.first, layout.first);
    EXPECT_EQ(table.last, layout.last);
    const auto& fields = declared[table.layout];
    ASSERT_FALSE(fields.empty());

    std::size_t next = 0;
    std::size_t named = 0;
    for (const auto& row : table.rows) {
      ASSERT_EQ(row.size(), 7u) << row[0];
      std::size_t offset = std::stoul(row[kOffset]);
      std::size_t width = std::stoul(row[kWidth]);
      EXPECT_EQ(offset, next) << row[kName] << ": the rows leave a gap or overlap";
      next = offset + width;
      std::string name = Unquoted(row[kName]);
      if (name != row[kName]) {
        ++named;
        ASSERT_EQ(fields.count(name), 1u) << name << " is declared by no layout header";
        const DeclaredField& field = fields.at(name);
        EXPECT_EQ(offset, field.offset) << name;
        EXPECT_EQ(width, field.width) << name;
        EXPECT_EQ(row[kType], field.type) << name;
      } else {
        EXPECT_EQ(name.front(), '(') << name << ": a field name goes in backquotes";
        // Bytes no field names: the game's, or the real every main-file record ends in.
        bool the_real = layout.file == &kMainFile && offset == kRealsRegister.offset &&
                        row[kType] == "real48";
        EXPECT_TRUE(row[kType] == "bytes" || the_real) << name << " at " << offset;
      }
    }
    EXPECT_EQ(next, layout.size) << "the rows do not end where the record does";
    EXPECT_EQ(named, fields.size()) << "the page leaves out a field of the header";
  }
}

// ---------------------------------------------------------------------------
// The limits, by what the jobs do.

// The values a field may hold after its job, as a list of ranges.
using ValueSet = std::vector<std::pair<double, double>>;

bool Contains(const ValueSet& set, double value) {
  for (const auto& [low, high] : set) {
    if (value >= low && value <= high) return true;
  }
  return false;
}

// "0 to 1000", "-99, -98, -2 to 151", "1 to 32767 (... a note)"; nothing
// for a cell that states no numbers.
std::optional<ValueSet> ValueSetOf(std::string cell) {
  if (!std::regex_search(cell, std::regex(R"(^-?\d)"))) return std::nullopt;
  std::size_t note = cell.find(" (");
  if (note != std::string::npos) cell = cell.substr(0, note);
  ValueSet set;
  std::size_t at = 0;
  while (at <= cell.size()) {
    std::size_t comma = cell.find(", ", at);
    std::string piece = cell.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    std::size_t to = piece.find(" to ");
    auto low = NumberOf(piece.substr(0, to));
    auto high = to == std::string::npos ? low : NumberOf(piece.substr(to + 4));
    EXPECT_TRUE(low && high) << "a limit the test cannot read: \"" << cell << "\"";
    if (!low || !high) return std::nullopt;
    set.emplace_back(*low, *high);
    if (comma == std::string::npos) break;
    at = comma + 2;
  }
  return set;
}

// The number a mended value becomes, when the cell gives one.
std::optional<double> MendedValueOf(const std::string& cell) {
  std::smatch number;
  if (!std::regex_search(cell, number, std::regex(R"(^(-?\d+(?: \d{3})*)(?: \(|,|$))"))) {
    return std::nullopt;
  }
  return NumberOf(number[1].str());
}

// The parameters that run the jobs of a row: its switches, or a parameter
// that shows the usage screen, after what every run's start-up does.
std::vector<std::string> JobParameters(const std::string& cell) {
  if (cell == "start-up") return {"?"};
  std::vector<std::string> parameters;
  const std::regex kSwitch(R"(-[A-Z])");
  for (std::sregex_iterator it(cell.begin(), cell.end(), kSwitch), end; it != end; ++it) {
    parameters.push_back(it->str());
  }
  return parameters;
}

// The six bytes of `value`, by the page's formula: the exponent biased by
// 129, the fraction without its leading 1, the sign in the top bit.
Real48 RealOf(double value) {
  Real48 real;
  if (value == 0) return real;
  int exponent;
  double mantissa = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
  auto fraction = static_cast<std::uint64_t>(std::ldexp(2 * mantissa - 1, 39));
  real.bytes[0] = static_cast<std::uint8_t>(exponent + 128);
  for (std::size_t i = 1; i < Real48::kSize; ++i) {
    real.bytes[i] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
  }
  if (value < 0) real.bytes[5] |= 0x80;
  return real;
}

double ValueOf(const Real48& real) {
  if (real.bytes[0] == 0) return 0;
  std::uint64_t fraction = real.bytes[5] & 0x7F;
  for (std::size_t i = 4; i >= 1; --i) fraction = fraction << 8 | real.bytes[i];
  double value = std::ldexp(1 + std::ldexp(static_cast<double>(fraction), -39),
                            real.bytes[0] - 129);
  return real.SignBit() ? -value : value;
}

// One value put into one field of one record before its job runs, and what
// the field must hold after it.
struct Probe {
  std::string what;     // for the failure message
  std::size_t offset;
  Bytes value;          // the bytes written at `offset`
  Bytes expected;       // the bytes expected at `offset` after the job
  std::optional<ValueSet> sound_after;  // instead of `expected`, for an int16 mended to a range
};

Bytes LittleEndian(std::int64_t value, std::size_t width) {
  Bytes bytes(width);
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

std::int64_t IntegerOf(const Bytes& bytes) {
  std::uint64_t u = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) u |= std::uint64_t{bytes[i]} << (8 * i);
  unsigned bits = static_cast<unsigned>(8 * bytes.size());
  return static_cast<std::int64_t>(u << (64 - bits)) >> (64 - bits);  // sign-extended
}

void AddIntegerProbes(const std::vector<std::string>& row, std::size_t width,
                      std::vector<Probe>& probes) {
  auto set = ValueSetOf(row[kValid]);
  if (!set) return;
  const double lowest = -std::ldexp(1, static_cast<int>(8 * width - 1));
  const double highest = -lowest - 1;
  auto mended = MendedValueOf(row[kMendedTo]);
  std::size_t offset = std::stoul(row[kOffset]);
  for (const auto& [low, high] : *set) {
    for (double value : {low, high, low - 1, high + 1}) {
      if (value < lowest || value > highest) continue;
      Bytes bytes = LittleEndian(static_cast<std::int64_t>(value), width);
      Probe probe{row[kName] + " = " + std::to_string(static_cast<std::int64_t>(value)), offset,
                  bytes, bytes, std::nullopt};
      if (!Contains(*set, value)) {
        if (mended) {
          probe.expected = LittleEndian(static_cast<std::int64_t>(*mended), width);
        } else {
          probe.sound_after = set;
        }
      }
      probes.push_back(probe);
    }
  }
}

void AddRealProbes(const std::vector<std::string>& row, std::vector<Probe>& probes) {
  auto set = ValueSetOf(row[kValid]);
  ASSERT_TRUE(set && set->size() == 1 && set->front().first == 0) << row[kValid];
  auto mended = MendedValueOf(row[kMendedTo]);
  ASSERT_TRUE(mended) << row[kMendedTo];
  Real48 upper = RealOf(set->front().second);
  Real48 above = upper;
  ++above.bytes[1];  // the next value up
  const Real48 kNegativeZero{{0, 0, 0, 0, 0, 0x80}};
  const Real48 kZeroWithJunk{{0, 0x12, 0x34, 0x56, 0x78, 0x12}};
  struct Case {
    const char* what;
    Real48 value;
    bool sound;
  };
  const Case kCases[] = {
      {"0", kReal48Zero, true},           {"0 with junk", kZeroWithJunk, true},
      {"the upper limit", upper, true},   {"just above it", above, false},
      {"-1", RealOf(-1), false},          {"negative zero", kNegativeZero, false},
  };
  std::size_t offset = std::stoul(row[kOffset]);
  Real48 replacement = RealOf(*mended);
  for (const Case& c : kCases) {
    Bytes bytes(c.value.bytes.begin(), c.value.bytes.end());
    Bytes expected = c.sound ? bytes : Bytes(replacement.bytes.begin(), replacement.bytes.end());
    probes.push_back({row[kName] + " = " + c.what, offset, bytes, expected, std::nullopt});
  }
}

void AddTextProbes(const std::vector<std::string>& row, std::vector<Probe>& probes) {
  std::smatch limit_match;
  ASSERT_TRUE(std::regex_match(row[kValid], limit_match,
                               std::regex(R"(at most (\d+) characters, none above 125)")))
      << row[kValid];
  ASSERT_EQ(row[kMendedTo], "cut");
  const std::size_t limit = std::stoul(limit_match[1].str());
  const std::size_t width = std::stoul(row[kWidth]);
  const std::size_t offset = std::stoul(row[kOffset]);
  auto text = [&](std::size_t length, std::uint8_t second) {
    Bytes field(width, 'A');
    field[0] = static_cast<std::uint8_t>(length);
    field[2] = second;
    return field;
  };
  auto with_length = [](Bytes field, std::size_t length) {
    field[0] = static_cast<std::uint8_t>(length);
    return field;
  };
  probes.push_back({row[kName] + " at its limit", offset, text(limit, 'A'), text(limit, 'A'),
                    std::nullopt});
  probes.push_back({row[kName] + " one past its limit", offset, text(limit + 1, 'A'),
                    with_length(text(limit + 1, 'A'), limit), std::nullopt});
  probes.push_back({row[kName] + " holding 125", offset, text(3, 125), text(3, 125),
                    std::nullopt});
  probes.push_back({row[kName] + " holding 126", offset, text(3, 126),
                    with_length(text(3, 126), 1), std::nullopt});
}

std::vector<Probe> ProbesOf(const std::vector<std::string>& row) {
  std::vector<Probe> probes;
  const std::string& type = row[kType];
  std::size_t width = std::stoul(row[kWidth]);
  if (type == "int16" || type == "int32") {
    AddIntegerProbes(row, width, probes);
  } else if (type.find("int16") != std::string::npos) {
    AddIntegerProbes(row, 2, probes);  // the first of the array
  } else if (type == "real48") {
    AddRealProbes(row, probes);
  } else if (type.rfind("text", 0) == 0) {
    AddTextProbes(row, probes);
  }
  return probes;
}

// Puts each probe into a record of its own of a blank game, runs the jobs
// once per batch of as many probes as there are records, and checks each.
void RunProbes(const FieldTable& table, const std::vector<std::string>& parameters,
               const std::vector<Probe>& probes) {
  const Layout& layout = kLayouts.at(table.layout);
  const std::size_t records = static_cast<std::size_t>(layout.last - layout.first_checked + 1);
  for (std::size_t start = 0; start < probes.size(); start += records) {
    std::size_t count = std::min(records, probes.size() - start);
    GameDir dir;
    dir.WriteBlankGame();
    for (std::size_t i = 0; i < count; ++i) {
      const Probe& probe = probes[start + i];
      int index = layout.first_checked + static_cast<int>(i);
      Bytes record = dir.ReadRecord(*layout.file, index);
      std::copy(probe.value.begin(), probe.value.end(), record.begin() + probe.offset);
      dir.WriteRecord(*layout.file, index, record);
    }
    ToolRun run(dir);
    ASSERT_EQ(run.Run(parameters), 0) << table.layout;
    for (std::size_t i = 0; i < count; ++i) {
      const Probe& probe = probes[start + i];
      int index = layout.first_checked + static_cast<int>(i);
      Bytes record = dir.ReadRecord(*layout.file, index);
      Bytes after(record.begin() + probe.offset,
                  record.begin() + probe.offset + probe.expected.size());
      if (probe.sound_after) {
        EXPECT_NE(after, probe.value) << table.layout << ": " << probe.what << " is kept";
        EXPECT_TRUE(Contains(*probe.sound_after, static_cast<double>(IntegerOf(after))))
            << table.layout << ": " << probe.what << " becomes " << IntegerOf(after);
      } else {
        EXPECT_EQ(after, probe.expected) << table.layout << ": " << probe.what;
      }
    }
  }
}

TEST(Format, EachLimitHoldsAndOnePastItIsMendedAsThePageSays) {
  int probed_rows = 0;
  for (const FieldTable& table : FieldTables()) {
    // The probes of the rows that the same jobs check, run together.
    std::map<std::vector<std::string>, std::vector<Probe>> by_jobs;
    for (const auto& row : table.rows) {
      ASSERT_EQ(row.size(), 7u);
      std::vector<std::string> parameters = JobParameters(row[kJob]);
      if (parameters.empty()) {
        EXPECT_EQ(row[kJob], "-") << table.layout << " " << row[kName];
        continue;
      }
      std::vector<Probe> probes = ProbesOf(row);
      if (probes.empty()) continue;  // a limit in words, such as a day window
      ++probed_rows;
      auto& group = by_jobs[parameters];
      group.insert(group.end(), probes.begin(), probes.end());
    }
    for (const auto& [parameters, probes] : by_jobs) RunProbes(table, parameters, probes);
  }
  // A floor, so that a page the test no longer reads cannot pass by probing nothing.
  EXPECT_GE(probed_rows, 90);
}

TEST(Format, LimitsInNumbersCanBeRead) {
  for (const FieldTable& table : FieldTables()) {
    for (const auto& row : table.rows) {
      if (!std::regex_search(row[kValid], std::regex(R"(^-?\d)"))) continue;
      EXPECT_TRUE(ValueSetOf(row[kValid])) << table.layout << " " << row[kName];
    }
  }
}

// ---------------------------------------------------------------------------
// The worked examples.

// "`9E 00 00 28 6B 6E`" as its bytes.
Bytes HexBytes(const std::string& cell) {
  std::istringstream in(Unquoted(cell));
  Bytes bytes;
  for (std::string hex; in >> hex;) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
  }
  return bytes;
}

Real48 RealOfHex(const std::string& cell) {
  Bytes bytes = HexBytes(cell);
  EXPECT_EQ(bytes.size(), Real48::kSize) << cell;
  Real48 real;
  std::copy_n(bytes.begin(), std::min(bytes.size(), Real48::kSize), real.bytes.begin());
  return real;
}

TEST(Format, RealExamplesDecodeToTheirValuesAndCompareAsTheToolDoes) {
  std::vector<Table> tables = TablesStartingWith("value");
  ASSERT_EQ(tables.size(), 1u);
  std::vector<std::pair<double, Real48>> examples;
  for (const auto& row : tables[0].rows) {
    auto value = NumberOf(row[0]);
    ASSERT_TRUE(value) << row[0];
    Real48 real = RealOfHex(row[1]);
    EXPECT_EQ(ValueOf(real), *value) << row[0];
    EXPECT_EQ(RealOf(*value), real) << row[0];
    examples.emplace_back(*value, real);
  }
  // The constants of the checks are among the examples, with their bytes.
  const std::pair<double, Real48> kConstants[] = {
      {0, kReal48Zero},
      {5000, kReal48FiveThousand},
      {5e6, kReal48FiveMillion},
      {1e9, kReal48OneBillion},
      {5e9, kReal48FiveBillion},
  };
  for (const auto& constant : kConstants) {
    EXPECT_NE(std::find(examples.begin(), examples.end(), constant), examples.end())
        << constant.first;
  }
  for (const auto& [a, real_a] : examples) {
    for (const auto& [b, real_b] : examples) {
      EXPECT_EQ(CompareReal48(real_a, real_b), (a > b) - (a < b)) << a << " against " << b;
    }
  }
}

TEST(Format, TextExamplesAreCutAsTheToolCutsThem) {
  std::vector<Table> tables = TablesStartingWith("field bytes, from the length byte");
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_FALSE(tables[0].rows.empty());
  const std::regex kRepeated(R"(`(\w\w)`, then (\d+) \xC3\x97 `(\w\w)`)");  // "`29`, then 41 × `41`"
  for (const auto& row : tables[0].rows) {
    Bytes given;
    std::smatch repeated;
    if (std::regex_match(row[0], repeated, kRepeated)) {
      given = HexBytes(repeated[1].str());
      Bytes more = HexBytes(repeated[3].str());
      given.insert(given.end(), std::stoul(repeated[2].str()), more.at(0));
    } else {
      given = HexBytes(row[0]);
    }
    // A port name: 41 characters of room, a limit of 40; blanks behind the text.
    Bytes field(PortRecord::Port_Name.capacity + 1, ' ');
    ASSERT_LE(given.size(), field.size()) << row[0];
    std::copy(given.begin(), given.end(), field.begin());
    Bytes expected = field;
    expected[0] = HexBytes(row[2].substr(0, 4)).at(0);
    const bool cut = expected != field;
    EXPECT_EQ(MendTextField(field, kPortNameLimit), cut) << row[0];
    EXPECT_EQ(field, expected) << row[0];
  }
}

TEST(Format, DayNumberExamplesAreTheCalendarsAndWrapAsItDoes) {
  std::vector<Table> tables = TablesStartingWith("game date");
  ASSERT_EQ(tables.size(), 1u);
  const std::regex kDate(R"((\d+) (\w+) (\d+))");
  const std::vector<std::string> kMonths = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};
  std::optional<DayNumber> previous;
  for (const auto& row : tables[0].rows) {
    std::smatch date;
    ASSERT_TRUE(std::regex_match(row[2], date, kDate)) << row[2];
    auto month = std::find(kMonths.begin(), kMonths.end(), date[2].str());
    ASSERT_NE(month, kMonths.end()) << row[2];
    DateTime system{std::stoi(date[3].str()), static_cast<int>(month - kMonths.begin()) + 1,
                    std::stoi(date[1].str())};
    std::string shown = Unquoted(row[1]);
    EXPECT_EQ(GameDateText(system), shown) << row[0];
    auto day = NumberOf(row[3]);
    ASSERT_TRUE(day) << row[3];
    EXPECT_EQ(DayNumberOf(shown), *day) << row[0];
    EXPECT_EQ(HexBytes(row[4]), LittleEndian(static_cast<std::int64_t>(*day), 2)) << row[0];
    // The rows a day apart are a day apart on the 16-bit count, across the wrap.
    if (previous && row[0].find("18 September 2089") != std::string::npos) {
      EXPECT_EQ(DaysAfter(*previous, 1), *day);
    }
    previous = static_cast<DayNumber>(*day);
  }
}

}  // namespace
}  // namespace kv
