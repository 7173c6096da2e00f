#include "ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <string>

namespace orvex {

void ServiceNotifier::ready() {
    sd_notify(0, "READY=1");
}

void ServiceNotifier::reloading() {
    sd_notify(0, "RELOADING=1");
}

void ServiceNotifier::stopping() {
    sd_notify(0, "STOPPING=1");
}

void ServiceNotifier::status(std::string_view text) {
    sd_notify(0, ("STATUS=" + std::string(text)).c_str());
}

}  // namespace orvex
