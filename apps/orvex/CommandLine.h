#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace orvex::cli {

// The command-line parser as orvex's commands see it. Of this program's files only
// CommandLine.cpp includes the parser's library: a header of nearly ten thousand lines whose
// validators are constructed in every file that includes it, seconds of compiling per file.

// One option or positional argument of a command.
class CommandOption {
  public:
    explicit CommandOption(CLI::Option& option) : option_(option) {}

    // The command fails to parse without it.
    CommandOption* required();
    // The value it takes when not given, shown in the help.
    CommandOption* defaultValue(const std::string& value);
    // A number outside [lowest, highest] is a usage error.
    CommandOption* range(double lowest, double highest);
    // Giving both this and `other` is a usage error.
    CommandOption* excludes(CommandOption* other);
    // How many times it was given on the command line.
    std::size_t count() const;

  private:
    CLI::Option& option_;
};

// A command or subcommand. Options write into the variables given when they are added; those
// must outlive the parse (the commands keep them in shared pointers their callbacks hold).
class Command {
  public:
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    Command* addSubcommand(const std::string& name, const std::string& description);
    // Text printed at the end of the help, such as an example.
    Command* footer(const std::string& text);
    // Exactly `count` subcommands must be given.
    Command* requireSubcommand(int count);
    // Runs after a successful parse when this command was given.
    Command* callback(std::function<void()> action);

    CommandOption* addOption(const std::string& name, std::string& value, const std::string& help);
    CommandOption* addOption(const std::string& name, uint32_t& value, const std::string& help);
    CommandOption* addOption(const std::string& name, uint64_t& value, const std::string& help);
    CommandOption* addOption(const std::string& name, double& value, const std::string& help);
    CommandOption* addOption(const std::string& name, std::vector<std::string>& values,
                             const std::string& help);
    CommandOption* addFlag(const std::string& name, bool& value, const std::string& help);

  protected:
    // The commands and options made under one command line, which owns them.
    struct Parts {
        std::deque<std::unique_ptr<Command>> commands;
        std::deque<CommandOption> options;
    };
    Command(CLI::App& app, Parts& parts) : app_(app), parts_(parts) {}

    CLI::App& app_;
    Parts& parts_;

  private:
    CommandOption* keep(CLI::Option* option);
};

// The program's top-level command.
class CommandLine : public Command {
  public:
    explicit CommandLine(const std::string& description);
    ~CommandLine();

    // `--version` prints `text`.
    void setVersion(const std::string& text);
    // Whether `word` names one of the subcommands added so far.
    bool hasSubcommand(std::string_view word) const;
    // Parses the arguments and runs the given commands' callbacks. Returns 0 when done or when
    // help or the version was asked for, 2 on a usage error (after printing it).
    int run(int argc, char** argv);

  private:
    CommandLine(std::unique_ptr<CLI::App> app, std::unique_ptr<Parts> parts);
    std::unique_ptr<CLI::App> ownedApp_;
    std::unique_ptr<Parts> ownedParts_;
};

}  // namespace orvex::cli
