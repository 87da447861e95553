/*
 * Checks how the host's command line becomes a HostOptions record and which one-line message each
 * mistake gives. Each case passes words through the parse helper, which puts a program name in
 * front of them and calls host::ParseOptions; the case then reads the record or the error text.
 * The refusals sit in tables, with a fresh record and error string for each row, so that no row
 * can lean on the one before. Two cases keep one record over several parses on purpose, to see
 * what a later parse does with the fields an earlier one set.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Parses the words as if they followed "pde-host" on the command line.
bool parse(std::vector<const char*> words, host::HostOptions& options, std::string& error) {
  // The program name takes the place of argv[0], so the count passed on is one more than the words
  // given: no words at all still makes a count of 1. The vector is taken by value, so the
  // insertion never reaches the caller's list.
  words.insert(words.begin(), "pde-host");
  return host::ParseOptions(static_cast<int>(words.size()), words.data(), options, error);
}

// The empty list stands for the bare program name. The version expected is 10.5.8 with systemGiven
// false, which keeps an assumed version apart from one the user typed.
TEST(Options, DefaultsWhenNothingIsGiven) {
  host::HostOptions options;
  std::string error;
  ASSERT_TRUE(parse({}, options, error));
  EXPECT_TRUE(options.bundleDir.empty());
  EXPECT_TRUE(options.ppdFile.empty());
  EXPECT_FALSE(options.interactive);
  EXPECT_FALSE(options.systemGiven);
  EXPECT_EQ(10, options.system.major);
  EXPECT_EQ(5, options.system.minor);
  EXPECT_EQ(8, options.system.bugFix);
}

// Mixes both spellings of a value, "--plugins P1" as two words and "--plugins=P2" as one, and
// expects the repeated option to collect its values in the order given.
TEST(Options, EveryOptionLandsInItsField) {
  host::HostOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--bundle", "B", "--plugins", "P1", "--plugins=P2", "--ppd", "x.ppd", "--system", "10.4.11",
                     "--ticket", "t.xml", "--save-ticket", "s.xml", "--script", "a.script", "--render", "R",
                     "--submit", "doc.pdf"},
                    options, error))
      << error;
  EXPECT_EQ("B", options.bundleDir);
  EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), options.pluginDirs);
  EXPECT_EQ("x.ppd", options.ppdFile);
  EXPECT_TRUE(options.systemGiven);
  EXPECT_EQ(4, options.system.minor);
  EXPECT_EQ(11, options.system.bugFix);
  EXPECT_EQ("t.xml", options.ticketFile);
  EXPECT_EQ("s.xml", options.saveTicketFile);
  EXPECT_EQ("a.script", options.scriptFile);
  EXPECT_EQ("R", options.renderDir);
  EXPECT_EQ("doc.pdf", options.submitFile);
}

// "--version-info" begins with the whole of "--version", so the first parse also checks that the
// longer word does not set the shorter option's field. "--version" then gets a parse of its own,
// and "--version=2" is refused because a flag takes no value.
TEST(Options, FlagsWithoutValues) {
  host::HostOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--version-info", "--interactive", "--help"}, options, error));
  EXPECT_TRUE(options.versionInfo);
  EXPECT_TRUE(options.interactive);
  EXPECT_TRUE(options.help);
  EXPECT_FALSE(options.version);
  ASSERT_TRUE(parse({"--version"}, options, error)) << error;
  EXPECT_TRUE(options.version);
  EXPECT_FALSE(parse({"--version=2"}, options, error));
}

TEST(Options, MistakesGiveAOneLineMessage) {
  // The words that make the mistake, and a piece the message must contain somewhere; the full
  // wording stays free to change.
  struct Case {
    std::vector<const char*> words;
    const char* messagePart;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option: --frobnicate"},
      {{"stray"}, "unknown option: stray"},
      {{"--ppd"}, "--ppd needs a value"},
      {{"--ppd="}, "--ppd needs a value"},
      {{"--ppd", "a", "--ppd", "b"}, "given twice"},
      {{"--ppd", "a", "--printer", "lp"}, "exclude each other"},
      {{"--script", "a", "--interactive"}, "exclude each other"},
      {{"--window", "--script", "a"}, "--window excludes"},
      {{"--interactive", "--window"}, "--window excludes"},
      {{"--window=1"}, "takes no value"},
      {{"--system", "ten"}, "--system needs a version"},
      {{"--system", "10.5.8.1"}, "--system needs a version"},
      {{"--help=yes"}, "takes no value"},
  };
  for (const Case& c : cases) {
    host::HostOptions options;
    std::string error;
    EXPECT_FALSE(parse(c.words, options, error)) << c.messagePart;
    EXPECT_NE(std::string::npos, error.find(c.messagePart)) << error;
    // The message has to stay on one line, whatever the mistake was.
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

// Compares whole messages, because the point is exactly how much of the user's word is repeated
// and in what form. The long word has 5002 characters; the message keeps the first 40, the two
// dashes and 38 of the x, and then three dots. A line feed comes out as a backslash and n, the
// escape byte as \x1b, so a quoted word can neither break the line nor steer a terminal.
TEST(Options, WordsQuotedInMessagesAreShortAndOnOneLine) {
  // Has to be declared before the table, since the rows hold bare pointers into it.
  const std::string longWord = "--" + std::string(5000, 'x');
  struct Case {
    std::vector<const char*> words;
    std::string message;
  };
  const Case cases[] = {
      {{longWord.c_str()}, "unknown option: --" + std::string(38, 'x') + "... (see --help)"},
      {{"--frob\nnicate\x1b[2J"}, "unknown option: --frob\\nnicate\\x1b[2J (see --help)"},
      {{"--system", longWord.c_str()},
       "--system needs a version such as 10.4.11 or 10.5.8, not: --" + std::string(38, 'x') + "..."},
      {{"--system", "10\r5"}, "--system needs a version such as 10.4.11 or 10.5.8, not: 10\\r5"},
  };
  for (const Case& c : cases) {
    host::HostOptions options;
    std::string error;
    EXPECT_FALSE(parse(c.words, options, error));
    EXPECT_EQ(c.message, error);
  }
}

// Parts left out count as 0, so "10.4" gives 10.4.0 and "10" gives 10.0.0. A dot with no digits
// after it, a leading 0, a sign, a part of three digits as in "10.123", and a fourth part are all
// refused.
TEST(Options, SystemVersions) {
  struct Case {
    const char* text;
    bool ok;
    int major, minor, bugFix;
  };
  const Case cases[] = {
      {"10.5.8", true, 10, 5, 8}, {"10.4", true, 10, 4, 0}, {"10", true, 10, 0, 0},   {"10.6.0", true, 10, 6, 0},
      {"", false, 0, 0, 0},       {"10.", false, 0, 0, 0},  {".5", false, 0, 0, 0},   {"10.5.", false, 0, 0, 0},
      {"0.5", false, 0, 0, 0},    {"10.x", false, 0, 0, 0}, {"10.123", false, 0, 0, 0}, {"10.5.8.1", false, 0, 0, 0},
      {"-10.5", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // No accepted row has 1 as its major number, so a refused text that still wrote to the record
    // shows up as a changed value.
    host::SystemVersion version{1, 2, 3};
    EXPECT_EQ(c.ok, host::ParseSystemVersion(c.text, version)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.major, version.major) << c.text;
      EXPECT_EQ(c.minor, version.minor) << c.text;
      EXPECT_EQ(c.bugFix, version.bugFix) << c.text;
    } else {
      EXPECT_EQ(1, version.major) << "a bad version must not change the record: " << c.text;
    }
  }
}

}  // namespace

namespace {

// One record goes through three parses. The first sets agent; the second, without --agent, must
// find it false again, so a parse does not simply add to what an earlier one left. --queue may be
// repeated and keeps its order, in either spelling.
TEST(Options, TheAgentAndTheSettingsEditor) {
  host::HostOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--agent", "--queue", "Held", "--queue=ipps://print.example/printers/Q", "--jobs", "3",
                     "--until-idle", "--poll", "--script", "a.script", "--system", "10.4.11"},
                    options, error))
      << error;
  EXPECT_TRUE(options.agent);
  EXPECT_EQ((std::vector<std::string>{"Held", "ipps://print.example/printers/Q"}), options.queues);
  EXPECT_EQ(3, options.jobs);
  EXPECT_TRUE(options.untilIdle);
  EXPECT_TRUE(options.poll);
  ASSERT_TRUE(parse({"--settings", "Held", "--interactive", "--render", "R"}, options, error)) << error;
  EXPECT_EQ("Held", options.settingsQueue);
  EXPECT_FALSE(options.agent);
  // 100000 is the largest count accepted, and it must equal kMaxAgentJobs; the refusal table below
  // tries 100001. --window is fine beside --agent here, and is refused there only once --script
  // joins it.
  ASSERT_TRUE(parse({"--agent", "--jobs=100000", "--window"}, options, error)) << error;
  EXPECT_EQ(host::kMaxAgentJobs, options.jobs);
}

// Covers options that need --agent, options that --agent or --settings will not have beside them,
// and job counts just outside the range at both ends, 0 and 100001. "2x" checks that digits
// followed by other text are not read as 2.
TEST(Options, WhatTheAgentAndTheSettingsEditorRefuse) {
  struct Case {
    std::vector<const char*> words;
    const char* message;
  };
  const Case cases[] = {
      {{"--queue", "Held"}, "--queue needs --agent"},
      {{"--jobs", "2"}, "--jobs needs --agent"},
      {{"--until-idle"}, "--until-idle needs --agent"},
      {{"--poll"}, "--poll needs --agent"},
      {{"--agent", "--jobs", "0"}, "--jobs needs a number of jobs from 1 to 100000, not: 0"},
      {{"--agent", "--jobs", "100001"}, "--jobs needs a number of jobs from 1 to 100000, not: 100001"},
      {{"--agent", "--jobs", "-1"}, "--jobs needs a number of jobs from 1 to 100000, not: -1"},
      {{"--agent", "--jobs", "2x"}, "--jobs needs a number of jobs from 1 to 100000, not: 2x"},
      {{"--agent", "--poll=1"}, "--poll takes no value"},
      {{"--agent", "--settings", "Held"}, "--agent and --settings exclude each other"},
      {{"--agent", "--ppd", "x.ppd"}, "--agent does not take --ppd"},
      {{"--agent", "--printer", "Held"}, "--agent does not take --printer"},
      {{"--agent", "--ticket", "t.xml"}, "--agent does not take --ticket"},
      {{"--agent", "--save-ticket", "t.xml"}, "--agent does not take --save-ticket"},
      {{"--agent", "--submit", "doc.pdf"}, "--agent does not take --submit"},
      {{"--agent", "--interactive"}, "--agent does not take --interactive"},
      {{"--agent", "--render", "R"}, "--agent does not take --render"},
      {{"--agent", "--script", "a", "--window"}, "--window excludes"},
      {{"--settings", "Held", "--ppd", "x.ppd"}, "--settings does not take --ppd"},
      {{"--settings", "Held", "--printer", "Held"}, "--settings does not take --printer"},
      {{"--settings", "Held", "--ticket", "t.xml"}, "--settings does not take --ticket"},
      {{"--settings", "Held", "--save-ticket", "t.xml"}, "--settings does not take --save-ticket"},
      {{"--settings", "Held", "--submit", "doc.pdf"}, "--settings does not take --submit"},
      {{"--settings", "Held", "--system", "10.4"}, "--settings does not take --system"},
      {{"--settings", "A", "--settings", "B"}, "--settings given twice"},
  };
  for (const Case& c : cases) {
    host::HostOptions options;
    std::string error;
    EXPECT_FALSE(parse(c.words, options, error)) << c.message;
    // Position 0 means the message must begin with the expected text, which is stricter than the
    // search in the earlier table; what follows it may vary.
    EXPECT_EQ(0u, error.find(c.message)) << error;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

}  // namespace
