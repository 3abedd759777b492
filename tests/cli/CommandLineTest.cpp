/*
 * Checks parseCommandLine, the help text and exitCodeFor. One full update line is parsed into its
 * fields, a list of unusable lines must each give no line and a message, the help must show every
 * exit code, and every run outcome must map to its exit code.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExitCode.h"

namespace {

TEST(CommandLine, UnderstandsCommandsAndOptions) {
  // Every option at once, with --port and --trace taking the argument that follows them.
  const ParsedCommandLine parsed =
      parseCommandLine({"update", "--yes", "--downgrade", "--json", "--port", "7", "--trace", "t.txt"});
  ASSERT_TRUE(parsed.line) << parsed.error;
  EXPECT_EQ(parsed.line->command, CommandLine::Command::Update);
  EXPECT_TRUE(parsed.line->yes);
  EXPECT_TRUE(parsed.line->downgrade);
  EXPECT_TRUE(parsed.line->json);
  EXPECT_EQ(parsed.line->port, 7);
  EXPECT_EQ(parsed.line->trace, "t.txt");
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  // In order: no command, an unknown command, ports 0 and 257 outside the range, a port with
  // trailing letters, --port with nothing after it, --port together with --device, options the
  // command does not take, and the command given twice.
  const std::vector<std::vector<std::string>> refused = {
      {},
      {"flash"},
      {"update", "--port", "0"},
      {"update", "--port", "257"},
      {"update", "--port", "7x"},
      {"update", "--port"},
      {"update", "--port", "3", "--device", "/dev/ttyUSB0"},
      {"versions", "--yes"},
      {"list", "--downgrade"},
      {"update", "update"},
  };
  for (const auto& arguments : refused) {
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    EXPECT_FALSE(parsed.line) << (arguments.empty() ? "(nothing)" : arguments.front());
    // Each refusal must also carry a message, not just an empty line.
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(CommandLine, HelpNamesEveryExitCode) {
  const std::string help = helpText();
  // Each code appears with two spaces on either side, as in a column of the help.
  for (const char* line : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "})
    EXPECT_NE(help.find(line), std::string::npos) << line;
  // --help alone is a command and not an option, and it parses to Help.
  EXPECT_EQ(parseCommandLine({"--help"}).line->command, CommandLine::Command::Help);
}

TEST(ExitCode, FollowsHowTheRunEnded) {
  using Kind = RunOutcome::Kind;
  // Several outcomes share a code: NotNeeded ends as Completed, Declined as Interrupted, and the
  // four outcomes of not reaching the radio all as NoRadio.
  const std::pair<Kind, ExitCode> cases[] = {
      {Kind::Completed, ExitCode::Completed},       {Kind::NotNeeded, ExitCode::Completed},
      {Kind::Failed, ExitCode::StepFailed},         {Kind::CannotUpdate, ExitCode::CannotUpdate},
      {Kind::Declined, ExitCode::Interrupted},      {Kind::Interrupted, ExitCode::Interrupted},
      {Kind::RadioNotFound, ExitCode::NoRadio},     {Kind::SeveralRadios, ExitCode::NoRadio},
      {Kind::PortNotOpened, ExitCode::NoRadio},     {Kind::RadioDidNotReturn, ExitCode::NoRadio},
  };
  for (const auto& [outcome, exitCode] : cases) EXPECT_EQ(exitCodeFor(outcome), exitCode) << outcomeName(outcome);
}

}  // namespace
