/*
 * Registers the channel command and its subcommands, which list, change and test the chat
 * channels. Each change becomes a JSON request handed to change, which sends it to the running
 * daemon or, when none answers, applies it to the settings file under the daemon's lock. Listing
 * likewise takes its fields from either source and prints them the same way, while testing needs
 * the daemon. Option values sit in shared pointers, since the callbacks run after the functions
 * that registered them have returned.
 */
#include "ChannelsCommand.h"

#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
#include <iterator>

#include "DaemonClient.h"
#include "base/AtomicFile.h"
#include "base/InstanceLock.h"
#include "base/OwnerOnlySocket.h"
#include "base/Paths.h"
#include "channels/ChannelManager.h"
#include "channels/ChannelSettingsEdit.h"
#include "channels/ChannelSettingsFile.h"
#include "control/ControlSocketClient.h"
#include "persistence/LegacyAppDetector.h"
#include "platform/linux/SecretServiceStore.h"
#include "secrets/ChannelSecretStore.h"
#include "secrets/KeychainSecretBackend.h"
#include "secrets/SecretBackend.h"

namespace orvex::cli {
namespace {

bool daemonAnswers(const std::string& dataHome) {
    // True only for this moment: a daemon may start or stop right after, which is why the path
    // without a daemon also takes the lock.
    return ControlSocketClient::isListening(controlSocketFor(dataHome));
}

// The settings as a daemon starting now would read them. An unreadable file is refused: a
// change written over it would lose what the user wrote there.
ChannelSettings readSettings(const std::string& command, const std::filesystem::path& file) {
    ChannelSettings settings = readChannelSettings(file);
    // Only a wholly unreadable file stops here. Problems with single parts stay in
    // settings.problems for the caller, and the list command prints them.
    if (settings.unreadable) {
        fail(command, file.string() + ": " + settings.problems.front().text() +
                          "; mend or remove the file, nothing was changed");
    }
    return settings;
}

// Makes the change on the settings file while no daemon runs, under the daemon's lock, and
// answers what it did. Nothing when the lock turned out to be held by a daemon that now answers:
// the caller then asks it instead.
std::optional<nlohmann::json> changeWithoutDaemon(const std::string& command,
                                                  const std::string& dataHome,
                                                  const nlohmann::json& request) {
    // Has to come before the paths are taken from the environment, so that they belong to the data
    // home the user named.
    useDataHome(dataHome);
    const Paths paths = Paths::fromEnvironment();
    const std::filesystem::path file = ChannelManager::defaultStoreFile(paths);
    try {
        prepareOwnerOnlyFolder(paths.supportFolder());
        createPrivateFolder(paths.documentFolder());
        // Held until the function returns, so reading, editing and writing form one step that a
        // starting daemon cannot get between. Reading the settings before this line could bring
        // back values the daemon has since replaced.
        const InstanceLock lock(LegacyAppDetector::instanceLockFile(paths), "orvex " + command);
        // The daemon keeps channel secrets in the platform's store: this is the same one.
        SecretBackend::setShared(std::make_shared<KeychainSecretBackend>(makeSecretStore(paths)));
        ChannelSettings settings = readSettings(command, file);
        ChannelSecretStore::migrate(settings.store);
        // Changes the store in memory; if the request is refused with an exception, the settings
        // file has not been written.
        nlohmann::json answer = editChannelSettings(settings.store, request);
        createPrivateFolder(file.parent_path());
        // The leftovers are written back together with the store, so that what the reader set
        // aside is not lost when the file is rewritten.
        writeFileAtomically(file, channelSettingsText(settings.store, settings.leftovers),
                            kOwnerReadWrite);
        // Tells change which file to name in its closing line.
        answer["file"] = file.string();
        return answer;
    } catch (const InstanceLockError& error) {
        // The first check found no daemon, yet the lock is taken. If one answers now, it started
        // in between and can take the request; if not, something else holds the lock and its error
        // is shown.
        if (daemonAnswers(dataHome)) {
            return std::nullopt;
        }
        fail(command, error.what());
    } catch (const std::exception& error) {
        fail(command, error.what());
    }
}

// Makes a change through the running daemon, or on the settings file when none runs, and
// prints what it did.
[[noreturn]] void change(const std::string& command, const std::string& dataHome,
                         const nlohmann::json& request) {
    // Stays empty until one of the two routes has answered. If no daemon answers at first but one
    // holds the lock a moment later, changeWithoutDaemon gives nothing and the request goes to
    // that daemon, with saved still false.
    std::optional<nlohmann::json> answer;
    bool saved = false;
    if (!daemonAnswers(dataHome)) {
        answer = changeWithoutDaemon(command, dataHome, request);
        saved = answer.has_value();
    }
    if (!answer) {
        answer = askDaemon(command, dataHome, request);
    }
    // The token is printed alone on standard output, so a script can capture it; the summary and
    // the notes below are skipped.
    if (request.value("request", "") == "channel-token") {
        std::cout << answer->value("token", "") << "\n";
        std::exit(kExitDone);
    }
    std::cout << answer->value("summary", "") << "\n";
    // These notes go to standard error, leaving just the summary on standard output.
    for (const auto& adapter : answer->value("restarted", nlohmann::json::array())) {
        std::cerr << "Restarted the " << adapter.get<std::string>() << " channel\n";
    }
    if (saved) {
        std::cerr << "Saved " << answer->value("file", "")
                  << " (no orvexd was running; it reads the channels when it starts)\n";
    }
    std::exit(kExitDone);
}

// A secret (a bot token, a reply hook's address, which is its own credential) from standard
// input: typed at a prompt that does not show it, or piped in ("pass show telegram-bot | orvex
// channel add telegram"). Never from the command line, where other users' `ps` would see it.
std::string readSecret(const std::string& prompt) {
    std::string token;
    if (isatty(STDIN_FILENO) != 0) {
        // The prompt goes to standard error, so it still shows when standard output is redirected
        // and does not mix with the result.
        std::cerr << prompt << " (not shown as you type): " << std::flush;
        termios saved{};
        const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
        if (quiet) {
            // A copy is changed and the original kept, so the terminal gets back exactly the modes
            // it had. If they could not be read, nothing is altered and the typing stays visible.
            termios hidden = saved;
            hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // Flushing discards what was typed before the prompt, so stray keys do not become part
            // of the secret.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
        }
        std::getline(std::cin, token);
        if (quiet) {
            // Must follow the read on this path, or the user's shell would be left without echo.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        }
        // The Enter key was not echoed either, so the cursor is moved to a new line here.
        std::cerr << "\n";
    } else {
        // Piped input is taken whole, including a final newline that getline would have removed.
        token.assign(std::istreambuf_iterator<char>(std::cin), {});
    }
    return token;
}

std::string localTime(int64_t secondsSince1970) {
    const std::time_t time = secondsSince1970;
    std::tm parts{};
    // The reentrant form fills the caller's own struct instead of a shared static one.
    localtime_r(&time, &parts);
    // The format gives 19 characters for a four-digit year, so 32 leaves room for the terminator
    // and longer years.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

void printChannel(const nlohmann::json& channel) {
    // The entry must hold this field, since indexing a const object does not check for it. The
    // others are optional and read with a default or after a contains test.
    const auto& allowed = channel["allowedSenders"];
    std::string senders;
    for (const auto& sender : allowed) {
        // The separator depends on the text so far, so 12 and 34 give "12, 34" with no leading
        // comma.
        senders += (senders.empty() ? "" : ", ") + sender.get<std::string>();
    }
    const std::string name = channel.value("channel", "");
    std::cout << name << ": " << (channel.value("enabled", false) ? "enabled" : "disabled")
              << "; allowed senders: " << (senders.empty() ? "none" : senders);
    // Only Telegram needs a bot token, and a missing hasToken field counts as having none.
    if (name == "telegram" && !channel.value("hasToken", false)) {
        std::cout << "; no bot token (`orvex channel add telegram`)";
    }
    if (channel.value("repliesByHook", false)) {
        std::cout << "; replies through its outgoing hook";
    }
    std::cout << "\n";
    if (channel.contains("lastMessageAt")) {
        const std::string sender = channel.value("lastSender", "");
        // Compares with the list as it is now, not as it was when the message came: a sender
        // allowed since then no longer gets the hint. That hint spells out the full command, so an
        // unknown sender id can be copied from here.
        const bool isAllowed = std::find(allowed.begin(), allowed.end(), sender) != allowed.end();
        std::cout << "  last message " << localTime(channel["lastMessageAt"].get<int64_t>())
                  << " from " << sender
                  << (channel.contains("lastSenderName")
                          ? " (" + channel["lastSenderName"].get<std::string>() + ")"
                          : "")
                  << (isAllowed ? ""
                                : ", not allowed: `orvex channel allow " + name + " " + sender +
                                      "` lets it run shortcuts")
                  << "\n";
    }
    if (channel.contains("lastError")) {
        std::cout << "  last error: " << channel["lastError"].get<std::string>() << "\n";
    }
}

void addListCommand(Command& channel) {
    auto* command =
        channel.addSubcommand("list",
                              "Each channel set up: enabled, allowed senders, last message "
                              "and error (these two while orvexd runs)");
    auto dataHome = addDataHomeOption(*command);
    command->callback([dataHome] {
        // Filled by the daemon or from the settings file; both give the same field names, so the
        // printing below need not know which it was. Last messages and errors are known only to a
        // running daemon.
        nlohmann::json fields;
        if (daemonAnswers(*dataHome)) {
            fields = askDaemon("channel list", *dataHome, {{"request", "channel-list"}});
        } else {
            useDataHome(*dataHome);
            const ChannelSettings settings = readSettings(
                "channel list", ChannelManager::defaultStoreFile(Paths::fromEnvironment()));
            std::vector<std::string> problems;
            for (const ChannelSettingsProblem& problem : settings.problems) {
                problems.push_back(problem.text());
            }
            fields = channelListFields(settings.store, problems);
        }
        const auto& channels = fields["channels"];
        // With no channels set up, the advice to add one takes the place of the note about the
        // main switch, which would not help yet.
        if (channels.empty()) {
            std::cout << "No channel is set up: `orvex channel add telegram` or `orvex channel add "
                         "webhook` sets one up\n";
        } else if (!fields.value("globallyEnabled", false)) {
            std::cout << "Channels are off as a whole: `orvex channel enable CHANNEL` turns them "
                         "on\n";
        }
        for (const auto& entry : channels) {
            printChannel(entry);
        }
        // A missing field counts as not running.
        if (!fields.value("running", false)) {
            std::cout << "orvexd is not running: the channels take messages once it runs\n";
        }
        for (const auto& problem : fields["problems"]) {
            std::cout << "Not understood in the settings file: " << problem.get<std::string>()
                      << "\n";
        }
        std::exit(kExitDone);
    });
}

void addAddCommand(Command& channel) {
    auto* add = channel.addSubcommand("add", "Set up the Telegram bot or the local webhook");
    // Plain "channel add" does nothing by itself: telegram or webhook must follow, and each has
    // its own callback and data home option.
    add->requireSubcommand(1);
    auto* telegram = add->addSubcommand(
        "telegram", "Keep the bot's token (read from standard input) and turn the bot on");
    telegram->footer(
        "Example: orvex channel add telegram   (then paste the token the bot's "
        "maker gave you)\n"
        "The token is kept in the secret store; it is never taken from the command "
        "line.");
    auto telegramHome = addDataHomeOption(*telegram);
    telegram->callback([telegramHome] {
        // Read before change looks for a daemon, so the choice between daemon and file is made
        // after the typing is over, not before it.
        const std::string token = readSecret("Telegram bot token");
        change("channel add", *telegramHome,
               {{"request", "channel-add"}, {"channel", "telegram"}, {"token", token}});
    });
    auto* webhook = add->addSubcommand(
        "webhook", "Turn the local webhook on for a bridged channel (Slack unless --kind says)");
    webhook->footer(
        "Example: orvex channel add webhook --kind discord --reply-url "
        "https://discord.com/api/webhooks/...\n"
        "docs/channels.md shows the request the webhook takes.");
    auto webhookHome = addDataHomeOption(*webhook);
    auto kind = std::make_shared<std::string>("slack");
    // A flag and not an option with a value: the address is a secret, so the command line says
    // only that one will come on standard input.
    auto replyURL = std::make_shared<bool>(false);
    webhook
        ->addOption("--kind", *kind,
                    "The channel the messages come from: slack, discord, teams, whatsApp, "
                    "signal")
        ->defaultValue("slack");
    webhook->addFlag("--reply-url", *replyURL,
                     "Read where replies are posted (the channel's incoming web hook) from "
                     "standard input");
    webhook->callback([webhookHome, kind, replyURL] {
        nlohmann::json request = {{"request", "channel-add"}, {"channel", *kind}};
        if (*replyURL) {
            const std::string url = readSecret("Incoming web hook address for replies");
            // Cuts trailing blanks and line ends: for "abc\n" the last other character is at 2, so
            // 3 characters are kept. If there is none, npos + 1 wraps to 0 and the address becomes
            // empty.
            request["replyURL"] = url.substr(0, url.find_last_not_of(" \t\r\n") + 1);
        }
        change("channel add", *webhookHome, request);
    });
}

// A subcommand that names a channel (and a sender, for allow and deny).
void addChannelChange(Command& channel, const std::string& verb, const std::string& description,
                      bool takesSender) {
    auto* command = channel.addSubcommand(verb, description);
    auto dataHome = addDataHomeOption(*command);
    auto name = std::make_shared<std::string>();
    auto sender = std::make_shared<std::string>();
    command->addOption("CHANNEL", *name, "telegram, webhook, slack, discord, teams...")->required();
    if (takesSender) {
        command
            ->addOption("SENDER", *sender,
                        "The Telegram chat id, or the sender id the bridge sends")
            ->required();
    }
    command->callback([verb, dataHome, name, sender, takesSender] {
        // The verb is used as subcommand name, request name and error label, so "allow" sends
        // "channel-allow". Renaming a verb therefore changes the request too, and change
        // recognises "channel-token" by that exact name.
        nlohmann::json request = {{"request", "channel-" + verb}, {"channel", *name}};
        if (takesSender) {
            request["sender"] = *sender;
        }
        change("channel " + verb, *dataHome, request);
    });
}

void addTestCommand(Command& channel) {
    auto* command = channel.addSubcommand(
        "test", "Send orvexd a message as a chat would, and show what ran and the reply");
    command->footer(
        "Example: orvex channel test telegram \"run Morning\"\n"
        "The message goes through the same checks and runs as one from the chat; "
        "the reply is shown here instead of sent.");
    auto dataHome = addDataHomeOption(*command);
    auto name = std::make_shared<std::string>();
    auto text = std::make_shared<std::string>();
    auto sender = std::make_shared<std::string>();
    command->addOption("CHANNEL", *name, "telegram, webhook, slack, discord, teams...")->required();
    command->addOption("TEXT", *text, "The message, such as \"run Morning\"")->required();
    command->addOption("--from", *sender, "The sender (default: the first allowed one)");
    command->callback([dataHome, name, text, sender] {
        // There is no fallback to the settings file as for changes, because running a shortcut
        // takes the daemon.
        if (!daemonAnswers(*dataHome)) {
            fail("channel test",
                 "orvexd is not running, and only it runs shortcuts: start it "
                 "(`orvexd`, or `orvex service install`) and test again");
        }
        nlohmann::json request = {{"request", "channel-test"}, {"channel", *name}, {"text", *text}};
        // Left out when not given, so the daemon picks the sender; its answer names the one it
        // used, which is printed below.
        if (!sender->empty()) {
            request["sender"] = *sender;
        }
        const nlohmann::json answer = askDaemon("channel test", *dataHome, request);
        std::cout << "From " << answer.value("sender", "") << " on " << answer.value("channel", "")
                  << ": " << *text << "\n";
        if (answer.contains("ran")) {
            std::cout << "Ran: " << answer["ran"].get<std::string>() << "\n";
        }
        if (answer.contains("reply")) {
            std::cout << "Reply: " << answer["reply"].get<std::string>() << "\n";
        }
        // A run without a reply, or a reply without a run, is reported by the lines above; this
        // explains the case with neither.
        if (!answer.contains("ran") && !answer.contains("reply")) {
            std::cout << "Nothing ran and no reply: the channel is off, or the text does not "
                         "begin with its command prefix (\"run \")\n";
        }
        // Success means that a shortcut ran. A reply alone, such as a refusal, still exits as
        // failed, so scripts can rely on the status.
        std::exit(answer.contains("ran") ? kExitDone : kExitFailed);
    });
}

}  // namespace

void addChannelsCommand(Command& app) {
    auto* channel = app.addSubcommand(
        "channel", "Set up the chat channels that run shortcuts: Telegram and the webhook");
    channel->footer("Example: orvex channel add telegram && orvex channel allow telegram 12345");
    // Plain "orvex channel" is a usage error; one of the subcommands below must be named.
    channel->requireSubcommand(1);
    addListCommand(*channel);
    addAddCommand(*channel);
    // The last argument says whether the subcommand also requires SENDER, which holds for allow
    // and deny alone.
    addChannelChange(*channel, "token", "Print the webhook's token (made if there is none)", false);
    addChannelChange(*channel, "allow", "Let a sender run shortcuts on a channel", true);
    addChannelChange(*channel, "deny", "Take a sender off a channel's allowed list", true);
    addChannelChange(*channel, "enable", "Turn a channel on (and the channels as a whole)", false);
    addChannelChange(*channel, "disable", "Turn a channel off", false);
    addChannelChange(*channel, "remove",
                     "Forget a channel's settings, its senders and its bot token", false);
    addTestCommand(*channel);
}

}  // namespace orvex::cli
