// The one list of action kinds and the class that performs each. A new plug-in is its own file in
// this folder and its line below.
#include "plugins/actions/ActionPluginRegistry.h"

#include <string>
#include <type_traits>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/AIActionPlugin.h"
#include "plugins/actions/ApplicationPlugin.h"
#include "plugins/actions/ClipboardPlugin.h"
#include "plugins/actions/ConditionalPlugin.h"
#include "plugins/actions/DocumentPlugin.h"
#include "plugins/actions/FileOperationPlugin.h"
#include "plugins/actions/FolderPlugin.h"
#include "plugins/actions/InterfacePlugin.h"
#include "plugins/actions/JavaScriptPlugin.h"
#include "plugins/actions/KeyShortcutPlugin.h"
#include "plugins/actions/MenuPlugin.h"
#include "plugins/actions/MessagePlugin.h"
#include "plugins/actions/MousePlugin.h"
#include "plugins/actions/NetworkPlugin.h"
#include "plugins/actions/NotOnThisSystemPlugins.h"
#include "plugins/actions/OrvexPlugin.h"
#include "plugins/actions/PausePlugin.h"
#include "plugins/actions/PreferencePlugin.h"
#include "plugins/actions/PrintPlugin.h"
#include "plugins/actions/ShellCommandPlugin.h"
#include "plugins/actions/SoundPlugin.h"
#include "plugins/actions/SpeechPlugin.h"
#include "plugins/actions/SystemPlugin.h"
#include "plugins/actions/TextTransformPlugin.h"
#include "plugins/actions/TypeTextPlugin.h"
#include "plugins/actions/URLPlugin.h"
#include "plugins/actions/WebAPIPlugin.h"
#include "plugins/actions/WindowPlugin.h"

namespace orvex {
namespace {

using Factory = std::shared_ptr<ActionPlugin> (*)(const ActionPluginHost&, std::string_view);

// One row of the table: the name actions use and a plain function pointer that makes the plug-in.
// A function pointer, unlike std::function, lets the table be a compile-time constant.
struct Entry {
    std::string_view pluginClass;
    Factory make;
};

// A plug-in that needs something of its host takes the host in its constructor.
template <class Plugin>
std::shared_ptr<ActionPlugin> make(const ActionPluginHost& host, std::string_view) {
    // The choice is made at compile time for each class, and the branch not taken isn't compiled,
    // so a class needs only one of the two constructors. Adding or removing a host parameter in a
    // plug-in's constructor therefore switches the branch without a change to the table. The
    // unnamed second parameter is there to match the Factory signature.
    if constexpr (std::is_constructible_v<Plugin, const ActionPluginHost&>) {
        return std::make_shared<Plugin>(host);
    } else {
        return std::make_shared<Plugin>();
    }
}

// Has its own factory because this plug-in gets one member of the host through a setter instead of
// taking the host in its constructor. The handler is set before the plug-in is returned, so no
// caller receives it without that step done.
std::shared_ptr<ActionPlugin> orvexControl(const ActionPluginHost& host, std::string_view) {
    auto plugin = std::make_shared<OrvexPlugin>();
    plugin->setControlHandler(host.orvexControl);
    return plugin;
}

// The order of the rows is the order of both lists built below. Each name comes from the class it
// stands beside, so a row can't pair a name with the wrong class as long as both halves name the
// same one. Nothing here checks for duplicates: two rows with the same name would both be
// registered.
constexpr Entry kEntries[] = {
    {TypeTextPlugin::pluginClass, &make<TypeTextPlugin>},
    {KeyShortcutPlugin::pluginClass, &make<KeyShortcutPlugin>},
    {AppleScriptPlugin::pluginClass, &make<AppleScriptPlugin>},
    {ApplicationPlugin::pluginClass, &make<ApplicationPlugin>},
    {ClipboardPlugin::pluginClass, &make<ClipboardPlugin>},
    {ShellCommandPlugin::pluginClass, &make<ShellCommandPlugin>},
    {DocumentPlugin::pluginClass, &make<DocumentPlugin>},
    {FinderWindowPlugin::pluginClass, &make<FinderWindowPlugin>},
    {FolderPlugin::pluginClass, &make<FolderPlugin>},
    {InterfacePlugin::pluginClass, &make<InterfacePlugin>},
    {MenuPlugin::pluginClass, &make<MenuPlugin>},
    {MessagePlugin::pluginClass, &make<MessagePlugin>},
    {MousePlugin::pluginClass, &make<MousePlugin>},
    {NetworkPlugin::pluginClass, &make<NetworkPlugin>},
    {PausePlugin::pluginClass, &make<PausePlugin>},
    {PreferencePlugin::pluginClass, &make<PreferencePlugin>},
    {SoundPlugin::pluginClass, &make<SoundPlugin>},
    {SystemPlugin::pluginClass, &make<SystemPlugin>},
    {URLPlugin::pluginClass, &make<URLPlugin>},
    {WindowPlugin::pluginClass, &make<WindowPlugin>},
    {PrintPlugin::pluginClass, &make<PrintPlugin>},
    {ShortcutsAppPlugin::pluginClass, &make<ShortcutsAppPlugin>},
    {WebAPIPlugin::pluginClass, &make<WebAPIPlugin>},
    {AIActionPlugin::pluginClass, &make<AIActionPlugin>},
    {FocusModePlugin::pluginClass, &make<FocusModePlugin>},
    {TextTransformPlugin::pluginClass, &make<TextTransformPlugin>},
    {FileOperationPlugin::pluginClass, &make<FileOperationPlugin>},
    {ConditionalPlugin::pluginClass, &make<ConditionalPlugin>},
    {JavaScriptPlugin::pluginClass, &make<JavaScriptPlugin>},
    {SpeechPlugin::pluginClass, &make<SpeechPlugin>},
    {OrvexPlugin::pluginClass, &orvexControl},
};

}  // namespace

// Makes a new instance of every plug-in on each call, in table order, so two calls share no
// plug-in objects. The host is passed on to each factory, and those whose plug-in doesn't need it
// ignore it.
std::vector<RegisteredActionPlugin> makeActionPlugins(const ActionPluginHost& host) {
    std::vector<RegisteredActionPlugin> plugins;
    plugins.reserve(std::size(kEntries));
    for (const Entry& entry : kEntries) {
        plugins.push_back({entry.pluginClass, entry.make(host, entry.pluginClass)});
    }
    return plugins;
}

// Gives the names alone, without a host and without making a plug-in, for callers that only need
// to know which kinds exist.
const std::vector<std::string_view>& actionPluginClasses() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls; C++ makes this initialisation happen once even when threads race to it.
    // The views stay valid too, since a constexpr table can only point at text with static
    // storage.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> names;
        for (const Entry& entry : kEntries) {
            names.push_back(entry.pluginClass);
        }
        return names;
    }();
    return names;
}

}  // namespace orvex
