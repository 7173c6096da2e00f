#pragma once

#include <string>
#include <vector>

namespace orvex {

// The session's file manager, asked to show folders or to pick items out in their folders. Safe
// from any thread; show() returns once the file manager has taken the request.
class FileManager {
  public:
    virtual ~FileManager() = default;

    // Shows the folders `uris` (file URIs), or with `reveal` the items they name, each selected in
    // the folder that holds it. Returns false when no file manager of the session takes such
    // requests, so that the caller can fall back on the default handler for folders.
    virtual bool show(const std::vector<std::string>& uris, bool reveal) = 0;
};

}  // namespace orvex
