#include "shell/parameter_check.h"

#include <cctype>
#include <optional>

#include "shell/command_line.h"

#ifndef KVMEDIC_VERSION
#error "KVMEDIC_VERSION is the CMake project's version, defined by the build"
#endif

namespace kv {

namespace {

using Outcome = ParameterCheck::Outcome;

// "/R", "/a": a switch letter after a slash, as Windows programs take them.
bool IsSlashSwitch(const std::string& parameter) {
  if (parameter.size() != 2 || parameter[0] != '/') return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(parameter[1])));
  return kSwitchLetters.find(letter) != std::string_view::npos;
}

bool IsSplitPoint(char c) { return static_cast<unsigned char>(c) <= 32; }

// One parameter of the command line, with whether it is part of a log name
// that a blank cut off (its own line says so, instead of the no-switch one).
struct Parameter {
  std::string text;
  bool dropped_from_log_name = false;
};

// The parameters, as SplitParameters makes them; a log name that a blank cut
// short gets its line in `notices`.
std::vector<Parameter> ReadParameters(const std::vector<std::string>& arguments,
                                      std::vector<std::string>& notices) {
  std::vector<Parameter> parameters;
  for (const std::string& argument : arguments) {
    bool after_log_name = false;
    std::size_t at = 0;
    while (true) {
      while (at < argument.size() && IsSplitPoint(argument[at])) ++at;
      if (at == argument.size()) break;
      std::size_t end = at;
      while (end < argument.size() && !IsSplitPoint(argument[end])) ++end;
      std::string word = argument.substr(at, end - at);
      at = end;
      parameters.push_back({word, after_log_name});
      if (after_log_name || !HoldsSwitch(word, 'O')) continue;
      // What follows in the same argument, which the log's name does not get.
      std::size_t rest = at;
      while (rest < argument.size() && IsSplitPoint(argument[rest])) ++rest;
      if (rest == argument.size()) continue;
      std::string dropped = argument.substr(rest);
      while (IsSplitPoint(dropped.back())) dropped.pop_back();
      notices.push_back("The log is named " + word.substr(2) +
                        ": a name ends at a blank, so \"" + dropped + "\" was dropped");
      after_log_name = true;
    }
  }
  return parameters;
}

}  // namespace

ParameterCheck CheckParameters(const std::vector<std::string>& arguments) {
  ParameterCheck check;
  std::vector<std::string> log_notices;
  const std::vector<Parameter> parameters = ReadParameters(arguments, log_notices);
  if (parameters.empty() || parameters[0].text == "/?" || parameters[0].text == "?") {
    return check;  // the usage screen, after the start-up load
  }
  std::optional<Outcome> asked;  // the first of --help, --version, -H
  std::vector<std::string> no_switch;
  bool any_switch = false;
  for (const Parameter& parameter : parameters) {
    const std::string& text = parameter.text;
    if (IsLongOption(text)) {
      if (text == "--help" || text == "--version") {
        if (!asked) asked = text == "--help" ? Outcome::kHelp : Outcome::kVersion;
      } else {
        check.refusals.push_back("Unknown option " + text + ": kvmedic -H lists the switches");
      }
    } else if (IsSlashSwitch(text)) {
      check.refusals.push_back("Unknown option " + text + ": write -" +
                               static_cast<char>(std::toupper(static_cast<unsigned char>(text[1]))) +
                               ", a switch starts with a dash");
    } else if (HoldsAnySwitch(text)) {
      any_switch = true;
      if (!asked && HoldsSwitch(text, 'H')) asked = Outcome::kHelp;
    } else if (!parameter.dropped_from_log_name) {
      no_switch.push_back("No switch in parameter " + text + " (kvmedic -H lists the switches)");
    }
  }
  if (!check.refusals.empty()) {
    check.outcome = Outcome::kRefused;
  } else if (asked) {
    check.outcome = *asked;
  } else if (!any_switch) {
    // Nothing to do: say why, before anything is touched.
    check.outcome = Outcome::kRefused;
    check.refusals = no_switch;
  } else {
    check.notices = std::move(no_switch);
    check.notices.insert(check.notices.end(), log_notices.begin(), log_notices.end());
  }
  return check;
}

std::string VersionLine() { return std::string("kvmedic ") + KVMEDIC_VERSION; }

}  // namespace kv
