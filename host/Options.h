// The command line of pde-host.
//
// Parsing only reads the words; checks that need the file system (does the bundle exist, can
// the ticket be read) happen when the host starts, so that the parser stays a pure function.
#pragma once

#include <string>
#include <vector>

namespace host {

struct SystemVersion {
  int major = 10;
  int minor = 5;
  int bugFix = 8;
};

struct HostOptions {
  std::string bundleDir;                // --bundle; empty: the bundle beside the executable
  std::vector<std::string> pluginDirs;  // --plugins, repeatable
  std::string ppdFile;                  // --ppd
  std::string printer;                  // --printer NAME or URI
  SystemVersion system;                 // --system
  bool systemGiven = false;
  std::string ticketFile;      // --ticket
  std::string saveTicketFile;  // --save-ticket
  std::string scriptFile;      // --script
  bool interactive = false;    // --interactive
  bool window = false;         // --window: the SDL front end
  std::string renderDir;       // --render
  std::string submitFile;      // --submit
  bool versionInfo = false;    // --version-info
  bool version = false;        // --version
  bool help = false;           // --help

  // The agent (--agent) and the settings editor (--settings QUEUE).
  bool agent = false;                // --agent: watch held jobs and run the pane for each
  std::vector<std::string> queues;   // --queue NAME|URI, repeatable (agent only); empty: every
                                     // accounting queue of the default server
  int jobs = 0;                      // --jobs N (1..100000): end after N jobs; 0: no limit
  bool untilIdle = false;            // --until-idle: end when no held job is left unhandled
  bool poll = false;                 // --poll: never subscribe, poll Get-Jobs (agent only)
  std::string settingsQueue;         // --settings QUEUE: edit that queue's saved settings
};

// The most jobs --jobs takes.
inline constexpr int kMaxAgentJobs = 100000;

// Reads argv[1..argc-1] into options. On a mistake returns false with a one-line message in
// error (no trailing newline) and options in an unspecified state.
bool ParseOptions(int argc, const char* const* argv, HostOptions& options, std::string& error);

// Parses "10", "10.4" or "10.5.8" (each part 0..99 after the first, which is 1..99).
bool ParseSystemVersion(const std::string& text, SystemVersion& version);

// The --help text.
const char* UsageText();

}  // namespace host
