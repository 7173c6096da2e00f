/*
 * Forwards the commands' declarations to CLI11 and keeps a small wrapper for each subcommand and
 * option. The wrappers live in one Parts object shared by the whole command tree, so the pointers
 * handed out stay valid until the CommandLine is destroyed. Everything must be declared before
 * run, which parses the arguments and lets CLI11 call the callbacks.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <utility>

namespace orvex::cli {

CommandOption* CommandOption::required() {
    option_.required();
    return this;
}

CommandOption* CommandOption::defaultValue(const std::string& value) {
    // CLI11 converts the text at once and writes it into the bound variable, so the variable holds
    // the default even before the parse. A default does not raise count().
    option_.default_val(value);
    return this;
}

CommandOption* CommandOption::range(double lowest, double highest) {
    option_.check(CLI::Range(lowest, highest));
    return this;
}

CommandOption* CommandOption::excludes(CommandOption* other) {
    // CLI11 records the exclusion on both options, so one call covers either order.
    option_.excludes(&other->option_);
    return this;
}

std::size_t CommandOption::count() const {
    return option_.count();
}

Command* Command::addSubcommand(const std::string& name, const std::string& description) {
    CLI::App* subcommand = app_.add_subcommand(name, description);
    // The child gets the same parts_, so subcommands at any depth are stored together. The
    // constructor is protected, which rules out make_unique here.
    parts_.commands.push_back(std::unique_ptr<Command>(new Command(*subcommand, parts_)));
    return parts_.commands.back().get();
}

Command* Command::footer(const std::string& text) {
    app_.footer(text);
    return this;
}

Command* Command::requireSubcommand(int count) {
    app_.require_subcommand(count);
    return this;
}

Command* Command::callback(std::function<void()> action) {
    app_.callback(std::move(action));
    return this;
}

CommandOption* Command::addOption(const std::string& name, std::string& value,
                                  const std::string& help) {
    return keep(app_.add_option(name, value, help));
}

CommandOption* Command::addOption(const std::string& name, uint32_t& value,
                                  const std::string& help) {
    return keep(app_.add_option(name, value, help));
}

CommandOption* Command::addOption(const std::string& name, uint64_t& value,
                                  const std::string& help) {
    return keep(app_.add_option(name, value, help));
}

CommandOption* Command::addOption(const std::string& name, double& value, const std::string& help) {
    return keep(app_.add_option(name, value, help));
}

CommandOption* Command::addOption(const std::string& name, std::vector<std::string>& values,
                                  const std::string& help) {
    return keep(app_.add_option(name, values, help));
}

CommandOption* Command::addFlag(const std::string& name, bool& value, const std::string& help) {
    return keep(app_.add_flag(name, value, help));
}

CommandOption* Command::keep(CLI::Option* option) {
    // A deque leaves its elements in place when it grows at the end; in a vector, earlier pointers
    // returned from here would dangle.
    parts_.options.emplace_back(*option);
    return &parts_.options.back();
}

CommandLine::CommandLine(const std::string& description)
    : CommandLine(std::make_unique<CLI::App>(description), std::make_unique<Parts>()) {}

// The base class is built before the members, so it binds to the objects through the parameters
// first; moving the pointers afterwards changes the owner, not the addresses.
CommandLine::CommandLine(std::unique_ptr<CLI::App> app, std::unique_ptr<Parts> parts)
    : Command(*app, *parts), ownedApp_(std::move(app)), ownedParts_(std::move(parts)) {}

// Defined here because deleting CLI::App needs its full type, which the header only declares.
CommandLine::~CommandLine() = default;

void CommandLine::setVersion(const std::string& text) {
    app_.set_version_flag("--version", text);
}

bool CommandLine::hasSubcommand(std::string_view word) const {
    // An empty filter yields all declared subcommands; without an argument CLI11 would return only
    // those found by a parse.
    for (const CLI::App* command : app_.get_subcommands({})) {
        if (command->check_name(std::string(word))) {
            return true;
        }
    }
    return false;
}

int CommandLine::run(int argc, char** argv) {
    try {
        // Callbacks run inside parse, so one that calls std::exit does not come back here.
        app_.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A mistake on the command line is a usage error (status 2), as for other tools; help
        // and version requests still end with success.
        return app_.exit(error) == 0 ? 0 : 2;
    }
    return 0;
}

}  // namespace orvex::cli
