/*
 * Turns the command line into a HostOptions and holds the help text. ParseOptions resets the
 * result, then walks the words once, using tables that tie each option name to the field it fills.
 * Only after the walk are the version and the job count converted from text, and only then are
 * combinations of options checked, because those checks read the converted values. The first
 * problem ends the parse with false and a reason in error, and options then holds whatever had
 * been filled in so far. An empty string or list stands for an option that was not given, which is
 * why empty values are refused.
 */
#include "Options.h"

#include "Transcript.h"

#include <cstring>
#include <string_view>

namespace host {

namespace {

// Reads one decimal part of a version; false when it is empty, too long or not all digits.
bool parseVersionPart(std::string_view part, int& value) {
  // Two digits at most keep a part within 0 to 99, so the sum below cannot overflow. "11" gives 1,
  // then 1 * 10 + 1 = 11, while "011" is refused for its length.
  if (part.empty() || part.size() > 2) return false;
  value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Reads --jobs: a plain decimal number from 1 to kMaxAgentJobs.
bool parseJobCount(std::string_view text, int& count) {
  // Six digits give at most 999999, which fits an int before the range is checked. Leading zeros
  // count towards the length: "000012" is 12, but "0000012" is refused.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // Zero is refused here, which leaves 0 free to mean "no --jobs given" in checkAgentOptions.
  // count is written only once the number has passed.
  if (value < 1 || value > kMaxAgentJobs) return false;
  count = value;
  return true;
}

// The agent and the settings editor take only the options that mean something to them; the
// others are refused by name, so that nobody expects a --ticket to reach the agent's jobs.
bool checkAgentOptions(const HostOptions& options, std::string& error) {
  // One row for each option in a check: the name to put in the message and whether the option was
  // on the command line.
  struct Given {
    const char* name;
    bool given;
  };
  const bool settings = !options.settingsQueue.empty();
  // Options that only the agent takes.
  const Given agentOnly[] = {{"--queue", !options.queues.empty()}, {"--jobs", options.jobs != 0},
                             {"--until-idle", options.untilIdle}, {"--poll", options.poll}};
  // Runs ahead of the --settings checks, so --settings together with --jobs 3 is answered with
  // "--jobs needs --agent". When several options are wrong, the first in table order is named, not
  // the first on the command line.
  if (!options.agent) {
    for (const Given& g : agentOnly)
      if (g.given) {
        error = std::string(g.name) + " needs --agent";
        return false;
      }
  }
  if (options.agent) {
    // Tested before the table below, so this pair gets its own message, with the hint on how to
    // edit a queue's settings.
    if (settings) {
      error = "--agent and --settings exclude each other (edit a queue's settings with --settings QUEUE alone)";
      return false;
    }
    const Given refused[] = {{"--ppd", !options.ppdFile.empty()},       {"--printer", !options.printer.empty()},
                             {"--ticket", !options.ticketFile.empty()}, {"--save-ticket", !options.saveTicketFile.empty()},
                             {"--submit", !options.submitFile.empty()}, {"--interactive", options.interactive},
                             {"--render", !options.renderDir.empty()}};
    // Options missing from the table pass: --bundle, --plugins, --system, --script and --window
    // stay open to the agent. A new option that makes no sense for the agent needs a row of its
    // own here.
    for (const Given& g : refused)
      if (g.given) {
        error = std::string("--agent does not take ") + g.name +
                " (the agent's printers are the watched queues, its tickets the saved settings)";
        return false;
      }
  }
  // The agent is off by now, since the pair was refused above. Unlike the agent, the settings
  // editor accepts --interactive and --render but not --system. That row reads systemGiven because
  // the version field alone does not tell whether the option was given.
  if (settings) {
    const Given refused[] = {{"--ppd", !options.ppdFile.empty()},       {"--printer", !options.printer.empty()},
                             {"--ticket", !options.ticketFile.empty()}, {"--save-ticket", !options.saveTicketFile.empty()},
                             {"--submit", !options.submitFile.empty()}, {"--system", options.systemGiven}};
    for (const Given& g : refused)
      if (g.given) {
        error = std::string("--settings does not take ") + g.name + " (the printer is the queue's, the ticket its saved settings)";
        return false;
      }
  }
  return true;
}

}  // namespace

// Accepts one to three parts separated by dots, and parts left out count as 0: "10.5" gives 10, 5,
// 0. version is written only on success, so a refused text leaves the caller's value as it was.
bool ParseSystemVersion(const std::string& text, SystemVersion& version) {
  SystemVersion parsed{0, 0, 0};
  // Pointers to the three fields in reading order let one loop fill them.
  int* parts[3] = {&parsed.major, &parsed.minor, &parsed.bugFix};
  std::string_view rest(text);
  for (int i = 0; i < 3; ++i) {
    // Without a further dot, find returns npos and substr then takes all that is left, so the last
    // part needs no special case.
    size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    if (!parseVersionPart(part, *parts[i])) return false;
    if (dot == std::string_view::npos) {
      rest = {};
      break;
    }
    rest = rest.substr(dot + 1);
    if (i == 2) return false;  // a fourth part
  }
  // A major version of 0 is refused, so "0.5" fails although both of its parts are well formed.
  if (!rest.empty() || parsed.major == 0) return false;
  version = parsed;
  return true;
}

// Starts at argv[1], as argv[0] is the program's name. Repeating a flag is harmless, --plugins and
// --queue collect their values in order, and any other option with a value may come only once.
bool ParseOptions(int argc, const char* const* argv, HostOptions& options, std::string& error) {
  options = HostOptions{};
  // Options that take a value, and where the value goes.
  struct ValueOption {
    const char* name;
    std::string* target;
  };
  // Options without a value, and the flag each sets.
  struct FlagOption {
    const char* name;
    bool* target;
  };
  // The pointers lead into the caller's options, so a match in the loop sets the field directly.
  // "--help" and "-h" share one flag. Neither ends the parse: a mistake elsewhere on the line
  // still makes it fail.
  const FlagOption flagOptions[] = {
      {"--help", &options.help},         {"-h", &options.help},
      {"--interactive", &options.interactive}, {"--version-info", &options.versionInfo},
      {"--window", &options.window},     {"--version", &options.version},
      {"--agent", &options.agent},       {"--until-idle", &options.untilIdle},
      {"--poll", &options.poll},
  };
  // Held as text until the loop is over, so that both options go through the same table and the
  // same "given twice" check as the plain strings.
  std::string systemText;
  std::string jobsText;
  const ValueOption valueOptions[] = {
      {"--jobs", &jobsText},                {"--settings", &options.settingsQueue},
      {"--bundle", &options.bundleDir},     {"--ppd", &options.ppdFile},
      {"--printer", &options.printer},      {"--system", &systemText},
      {"--ticket", &options.ticketFile},    {"--save-ticket", &options.saveTicketFile},
      {"--script", &options.scriptFile},    {"--render", &options.renderDir},
      {"--submit", &options.submitFile},
  };

  for (int i = 1; i < argc; ++i) {
    std::string_view word(argv[i]);
    std::string_view name = word;
    std::string_view inlineValue;
    bool hasInlineValue = false;
    // Only words that start with "--" are split, and at the first equals sign: "--ticket=a=b.xml"
    // gives the name "--ticket" and the value "a=b.xml". A word like "-h=1" stays whole and ends
    // up as an unknown option.
    if (size_t eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string_view::npos) {
      name = word.substr(0, eq);
      inlineValue = word.substr(eq + 1);
      hasInlineValue = true;
    }

    bool* flag = nullptr;
    for (const FlagOption& option : flagOptions)
      if (name == option.name) flag = option.target;
    if (flag) {
      // A flag with a value, such as "--poll=1", is refused rather than taken as set, since
      // "--poll=0" would otherwise turn polling on.
      if (hasInlineValue) {
        error = std::string(name) + " takes no value";
        return false;
      }
      *flag = true;
      continue;
    }

    std::string value;
    bool known = false;
    std::string* target = nullptr;
    // These two append to lists, so they have no row in valueOptions and target stays null for
    // them. They are marked as known by hand.
    bool isPlugins = name == "--plugins";
    bool isQueue = name == "--queue";
    if (isPlugins || isQueue) known = true;
    for (const ValueOption& option : valueOptions) {
      if (name == option.name) {
        known = true;
        target = option.target;
      }
    }
    // Tested before a value is fetched, so an unknown option does not also swallow the next word.
    // A bare word such as "report.pdf" ends here too, as there are no positional arguments.
    if (!known) {
      error = "unknown option: " + Excerpt(word) + " (see --help)";
      return false;
    }
    if (hasInlineValue) {
      value = std::string(inlineValue);
    } else {
      // The next word is taken as it stands, even one that begins with "--": in "--script --poll"
      // the script's name is "--poll". Advancing i keeps the loop from reading that word again as
      // an option.
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    // Catches both "--ppd=" and an empty next word. Later checks treat an empty field as an option
    // not given, so an empty value let through here would go unnoticed.
    if (value.empty()) {
      error = std::string(name) + " needs a value";
      return false;
    }
    // The list options must be dealt with before the last branch, which dereferences target.
    // Whatever gets that far matched a row of valueOptions, so its target is set.
    if (isPlugins) {
      options.pluginDirs.push_back(value);
    } else if (isQueue) {
      options.queues.push_back(value);
    } else {
      // Relies on each target starting out empty. A field with a non-empty default in HostOptions
      // would have its first use reported as a repeat, so defaults for these options have to be
      // filled in elsewhere.
      if (!target->empty()) {
        error = std::string(name) + " given twice";
        return false;
      }
      *target = value;
    }
  }

  // Without --system the version from HostOptions stays in place. systemGiven is set only after
  // the text has parsed.
  if (!systemText.empty()) {
    if (!ParseSystemVersion(systemText, options.system)) {
      error = "--system needs a version such as 10.4.11 or 10.5.8, not: " + Excerpt(systemText);
      return false;
    }
    options.systemGiven = true;
  }
  // The text is parsed only when it is there, so jobs keeps its initial value otherwise.
  if (!jobsText.empty() && !parseJobCount(jobsText, options.jobs)) {
    error = "--jobs needs a number of jobs from 1 to " + std::to_string(kMaxAgentJobs) + ", not: " + Excerpt(jobsText);
    return false;
  }
  // Has to follow the two conversions, because it reads jobs and systemGiven. One effect is that
  // "--jobs 0" without --agent is reported as a bad number, not as an option that needs --agent.
  if (!checkAgentOptions(options, error)) return false;
  // Matters for the plain dialog only: with --agent or --settings, either option has already been
  // refused.
  if (!options.ppdFile.empty() && !options.printer.empty()) {
    error = "--ppd and --printer exclude each other";
    return false;
  }
  if (!options.scriptFile.empty() && options.interactive) {
    error = "--script and --interactive exclude each other";
    return false;
  }
  // Together with the check before it, this lets through at most one of --script, --interactive
  // and --window. Giving none of them is accepted as well.
  if (options.window && (options.interactive || !options.scriptFile.empty())) {
    error = "--window excludes --script and --interactive";
    return false;
  }
  return true;
}

// The pieces form one string literal with static storage, so the caller must not free it. Nothing
// ties the text to the tables in ParseOptions: a new option has to be added in both places. The
// upper limit of --jobs is typed out here too, while the error message takes it from
// kMaxAgentJobs, so the two must be changed together.
const char* UsageText() {
  return "usage: pde-host [--bundle DIR] [--plugins DIR]... [--ppd FILE | --printer NAME|URI]\n"
         "                [--system VERSION] [--ticket FILE] [--save-ticket FILE]\n"
         "                [--script FILE | --interactive | --window] [--render DIR] [--submit FILE]\n"
         "       pde-host --agent [--queue NAME|URI]... [--script FILE | --window] [--jobs N]\n"
         "                [--until-idle] [--poll] [--bundle DIR] [--system VERSION]\n"
         "       pde-host --settings QUEUE [--script FILE | --interactive | --window] [--render DIR]\n"
         "                [--bundle DIR]\n"
         "       pde-host --version-info [--bundle DIR]\n"
         "       pde-host --version | --help\n"
         "\n"
         "The print dialog: loads the print-dialog extension bundle as a plug-in, shows its pane\n"
         "and drives it from a script or standard input, printing one transcript line per event\n"
         "on standard output.\n"
         "\n"
         "  --bundle DIR        the extension bundle (default: Accounting.plugin beside pde-host,\n"
         "                      or in PREFIX/lib/pde-host/plugins when installed)\n"
         "  --plugins DIR       a folder of further bundles (*.plugin) to open; those that offer\n"
         "                      a print-dialog extension add their panes; may be repeated\n"
         "  --ppd FILE          the printer's PPD file (default: the sample KP240MNC.ppd)\n"
         "  --printer NAME|URI  a CUPS queue or ipp:// URI; its PPD comes from CUPS\n"
         "  --system VERSION    the system version the extension sees (default 10.5.8)\n"
         "  --ticket FILE       start from this print-settings ticket (XML property list)\n"
         "  --save-ticket FILE  write the ticket there after a Print that went on\n"
         "  --script FILE       run the actions of FILE (one a line, # starts a comment)\n"
         "  --interactive       read the same actions from standard input, one a line (the\n"
         "                      default without --script): a mistake is reported and the\n"
         "                      session goes on until Print, Cancel or the end of input;\n"
         "                      a prompt is shown when standard input is a terminal\n"
         "  --window            show the dialog in a desktop window and take the mouse and\n"
         "                      keyboard; closing the window cancels; needs a desktop display\n"
         "                      (DISPLAY or WAYLAND_DISPLAY), else it fails at once\n"
         "  --render DIR        folder for the pictures written by the render action\n"
         "  --submit FILE       after a Print that went on, send FILE to the printer through\n"
         "                      CUPS with the accounting codes as job options\n"
         "  --agent             run as the user's accounting agent: for each new job of the\n"
         "                      user held on a watched queue, run the pane's Print behaviour\n"
         "                      with the user's saved settings for that queue, then release\n"
         "                      the job with its codes, without codes, or cancel it\n"
         "  --queue NAME|URI    a queue for the agent to watch; may be repeated (default: every\n"
         "                      queue of the default server that holds new jobs and takes\n"
         "                      job-account-id)\n"
         "  --jobs N            the agent ends after N jobs (1 to 100000)\n"
         "  --until-idle        the agent ends when no held job is left that it has not handled\n"
         "  --poll              the agent never subscribes to the server's events: it asks for\n"
         "                      the held jobs every 2 seconds\n"
         "  --settings QUEUE    edit the settings the agent uses for QUEUE with the same pane;\n"
         "                      its Save button keeps them, Cancel keeps nothing\n"
         "  --version-info      print the extension's API version and exit\n"
         "  --version           print pde-host's version and exit\n"
         "\n"
         "Actions: pane NAME | pane none, click SIGN:N, choose SIGN:N TEXT|#K, focus SIGN:N,\n"
         "  type TEXT (may be quoted), key backspace|delete|left|right|home|end|tab|\n"
         "  shift-tab|return|escape|space|up|down, print, cancel, help, dismiss, render NAME.\n"
         "Every control takes the keyboard, as with the desktop's full keyboard access: tab and\n"
         "shift-tab move the focus through fields, popups, radio buttons, check boxes and push\n"
         "buttons in reading order; space presses, ticks or chooses the focused control or opens\n"
         "its popup menu, where up, down, return (choose) and escape (close) work; up and down\n"
         "move within a radio group; return and escape press the default and cancel buttons.\n"
         "A bare \"type\" at a terminal (--interactive) asks for the text on the next line with\n"
         "the echo off (\"pde-host> text (not shown): \"), for accounting codes; elsewhere it is a\n"
         "mistake.\n"
         "Actions go to the frontmost window. An action that cannot be carried out prints\n"
         "\"error: WHAT (line N)\"; a script stops there (exit status 1), standard input\n"
         "reads on (the mistake does not change the exit status).\n"
         "Input lines are at most 4096 bytes, and the input at most 1 MiB and 100000 lines;\n"
         "a longer line or input ends the run with an error; a line with a NUL byte is a mistake.\n"
         "\n"
         "With --agent --script FILE, a line \"job\" starts the actions for the next job in\n"
         "the order the jobs came; an empty section serves a job that needs no input. The\n"
         "agent's transcript has one line an event:\n"
         "  agent: watching QUEUE (subscribed)  or  (polling every 2 s)\n"
         "  job N \"NAME\" on QUEUE: released with codes | released without codes | cancelled\n"
         "  job N \"NAME\" on QUEUE: left held (REASON) | gone (REASON)\n"
         "The agent exits 0, 1 when an error line was written or its queues cannot be watched\n"
         "(no such queue, not an accounting queue, no server), 2 for a bad command line, 3 when\n"
         "the extension could not be loaded; a second agent of the same user exits 1 at once.\n"
         "The settings editor prints \"settings saved: QUEUE\" on Save.\n"
         "\n"
         "A Print that goes on ends the dialog with one line saying what became of the job:\n"
         "  print: sent                    the job went to the printer (--submit)\n"
         "  print: ticket saved            no job was sent; the ticket was saved (--save-ticket)\n"
         "  print: not sent (no printer)   no printer to send it to, and no ticket to save\n"
         "  print: not sent (no document)  a printer (--printer) but no document (--submit)\n"
         "                                 and no ticket to save\n"
         "A Print that the extension stops prints \"print: stopped (STATUS)\" and the dialog\n"
         "stays open.\n"
         "\n"
         "Exit status, what became of the job:\n"
         "  0  a Print went on (any of the print lines above)\n"
         "  1  an error stopped the run: a script line that could not be carried out, a script\n"
         "     that ended while a prompt waited, input past a limit; or the last Print went on\n"
         "     but its job could not be used (the ticket not written, the printer refused it)\n"
         "  2  a bad command line or input file, or --window without a display\n"
         "  3  the extension could not be loaded\n"
         "  4  the transcript could not be written (standard output failed, e.g. a full disk)\n"
         "  5  cancelled: the dialog ended without a Print going on (Cancel, Escape, the\n"
         "     window closed, or the input ended)\n"
         "  6  not printed: the extension stopped the last Print (its prompt cancelled, a\n"
         "     code missing, its settings not written), or the dialog did (a code the\n"
         "     printer takes cannot be sent), and no Print went on after it\n";
}

}  // namespace host
