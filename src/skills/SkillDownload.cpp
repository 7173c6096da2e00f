// The catalogue download of SkillManager: a package from the network is checked whole before
// anything of it reaches the document.

#include <algorithm>
#include <cctype>

#include "base/Sha256.h"
#include "net/HttpTransfer.h"
#include "skills/SkillError.h"
#include "skills/SkillManager.h"
#include "skills/SkillPackage.h"

namespace orvex {
namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only the web's own schemes: the transfer library would also read "file:" and other local
// addresses, which a catalogue entry must not be able to reach.
bool isWebAddress(const std::string& url) {
    const std::string lower = lowerCase(url.substr(0, 8));
    return (lower.starts_with("http://") && url.size() > 7) ||
           (lower.starts_with("https://") && url.size() > 8);
}

}  // namespace

std::shared_ptr<HttpTransfer> SkillManager::downloadAndInstall(RunLoop& loop,
                                                               const SkillManifest& manifest,
                                                               DocumentEditor editDocument,
                                                               InstallEnd onEnd,
                                                               Duration timeout) const {
    const std::string url = manifest.downloadURL;
    std::exception_ptr refusal;
    if (!isWebAddress(url)) {
        refusal = std::make_exception_ptr(SkillError::downloadFailed(url));
    } else if (isInstalled(manifest.id)) {
        refusal = std::make_exception_ptr(SkillError::alreadyInstalled(manifest.id));
    }
    if (refusal) {
        loop.async([onEnd, refusal] { onEnd(std::nullopt, refusal); });
        return nullptr;
    }
    HttpRequest request;
    request.url = url;
    request.maxResponseBytes = kMaxSkillPackageBytes;
    // The manager is a value; the copy keeps the transfer's end independent of the caller's.
    return HttpTransfer::start(
        loop, std::move(request), timeout,
        [manager = *this, expected = manifest.sha256, url, editDocument = std::move(editDocument),
         onEnd = std::move(onEnd)](HttpResponse response) {
            try {
                if (response.end != HttpResponse::End::answered || response.status != 200) {
                    throw SkillError::downloadFailed(url);
                }
                if (expected && sha256Hex(response.body) != lowerCase(*expected)) {
                    throw SkillError::downloadFailed(url);
                }
                std::optional<Skill> installed;
                editDocument([&](DataStore& document) {
                    installed = manager.installSkill(response.body, document);
                });
                onEnd(std::move(installed), nullptr);
            } catch (...) {
                onEnd(std::nullopt, std::current_exception());
            }
        });
}

}  // namespace orvex
