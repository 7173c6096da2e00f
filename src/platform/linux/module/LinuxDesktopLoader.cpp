#include "platform/linux/module/LinuxDesktopLoader.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "platform/linux/InstalledApplications.h"
#include "platform/linux/LinuxDisplay.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SecretServiceStore.h"

namespace orvex {
namespace {

template <typename Module>
const Module& loadModule(const std::filesystem::path& path) {
    const std::string cannot = "the desktop module " + path.string() + " cannot be used: ";
    // RTLD_LOCAL keeps the module's libraries out of the program's own symbol lookups.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw PlatformUnavailableError(cannot + (reason != nullptr ? reason : "it did not load"));
    }
    using Entry = const Module* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, Module::kSymbol));
    if (entry == nullptr) {
        throw PlatformUnavailableError(cannot + "it has no " + Module::kSymbol);
    }
    const Module* module = entry();
    if (module == nullptr || module->interface == nullptr ||
        std::strcmp(module->interface, Module::kInterface) != 0) {
        throw PlatformUnavailableError(
            cannot + "it is of another build (" +
            (module != nullptr && module->interface != nullptr ? module->interface : "unnamed") +
            ", this program needs " + Module::kInterface + ")");
    }
    return *module;
}

// The running program's module of that kind, loaded on the first call that succeeds.
template <typename Module>
const Module& ownModule() {
    static std::mutex mutex;
    static const Module* loaded = nullptr;
    const std::lock_guard lock(mutex);
    if (loaded == nullptr) {
        std::error_code error;
        const std::filesystem::path executable =
            std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) {
            throw PlatformUnavailableError(
                "the desktop module cannot be found: this program's own path is unknown (" +
                error.message() + ")");
        }
        loaded = &loadModule<Module>(linuxModuleBeside(executable, Module::kFile));
    }
    return *loaded;
}

}  // namespace

std::filesystem::path linuxModuleBeside(const std::filesystem::path& executable,
                                        const std::filesystem::path& file) {
    return executable.parent_path().parent_path() / "lib" / "orvex" / file;
}

const LinuxDesktopModule& loadLinuxDesktopModule(const std::filesystem::path& path) {
    return loadModule<LinuxDesktopModule>(path);
}

const LinuxSessionModule& loadLinuxSessionModule(const std::filesystem::path& path) {
    return loadModule<LinuxSessionModule>(path);
}

const LinuxDesktopModule& linuxDesktopModule() {
    return ownModule<LinuxDesktopModule>();
}

bool linuxAccessibilityTrusted() {
    if (displayProblem()) {
        return false;
    }
    try {
        return !ownModule<LinuxSessionModule>().accessibilityBusProblem();
    } catch (const PlatformUnavailableError&) {
        return false;
    }
}

// The entry points the backend itself defines, served by the module for programs that link
// this loader instead.

ConnectedPlatform connectLinuxPlatform(RunLoop& loop, const PlatformSettings& settings,
                                       bool named) {
    const LinuxDesktopModule* module = nullptr;
    try {
        module = &linuxDesktopModule();
    } catch (const PlatformUnavailableError& error) {
        throw PlatformUnavailableError(std::string("the linux desktop cannot start: ") +
                                       error.what());
    }
    return module->connect(loop, settings, named);
}

std::shared_ptr<SecretStore> makeSecretStore(const Paths& paths) {
    return linuxDesktopModule().makeSecretStore(paths);
}

bool isApplicationInstalled(const std::string& name) {
    return linuxDesktopModule().isApplicationInstalled(name);
}

}  // namespace orvex
