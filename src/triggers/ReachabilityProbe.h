#pragma once

#include <string>

#include "base/Clock.h"

namespace orvex {

// Asks one web address whether the internet can be reached from here: an HTTP HEAD request that
// counts as success only when the address itself answers with status 200. Redirects are not
// followed, so an address that moved counts as unreachable, and every failure (no route, refused
// connection, TLS or name error, time-out) simply answers false.
//
// The request blocks the calling thread for up to the time-out, so it runs on a worker queue,
// never on the main loop. Safe to call from any number of threads at once.
class ReachabilityProbe {
  public:
    static bool isReachable(const std::string& url, Duration timeout);
};

}  // namespace orvex
