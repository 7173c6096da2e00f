// The simulated desktop's own user interface: alerts, panels and speech.
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

// Alerts.

uint64_t FakeDesktop::presentAlert(AlertRequest request,
                                   std::function<void(const AlertResponse&)> onAnswered) {
    // An alert without titles gets one button, so index 0 is a valid answer for it:
    // answerFrontAlertLocked then compares 0 with a size of 1 and accepts.
    if (request.buttonTitles.empty()) {
        request.buttonTitles = {"OK"};
    }
    std::lock_guard lock(mutex_);
    // The id goes back to the caller for dismissAlert. With a queued answer the alert may already
    // be answered and gone from alerts_ when the id is returned.
    const uint64_t id = nextAlertID_++;
    alerts_.push_back({id, std::move(request), std::move(onAnswered)});
    // The front of alerts_ is the alert on screen. A size of 1 means the new one is the front and
    // is shown now; otherwise it waits until the alerts before it have been answered.
    if (alerts_.size() == 1) {
        showFrontAlertLocked();
    }
    return id;
}

// Returns false for an unknown id, which includes an alert that has been answered already.
bool FakeDesktop::dismissAlert(uint64_t alert) {
    std::lock_guard lock(mutex_);
    const auto found =
        std::find_if(alerts_.begin(), alerts_.end(),
                     [alert](const PendingAlert& pending) { return pending.id == alert; });
    if (found == alerts_.end()) {
        return false;
    }
    // The alert on screen takes the normal answer path with no button, so the journal records the
    // answer and the next alert comes up.
    if (found == alerts_.begin()) {
        answerFrontAlertLocked(std::nullopt);
        return true;
    }
    // A waiting alert was not shown yet, so nothing is journalled, but its owner still hears back
    // with a default response. The callback is moved out before erase destroys the entry.
    loop_.post([onAnswered = std::move(found->onAnswered)] {
        if (onAnswered) {
            onAnswered(AlertResponse{});
        }
    });
    alerts_.erase(found);
    return true;
}

// Runs with mutex_ held whenever a different alert reaches the front.
void FakeDesktop::showFrontAlertLocked() {
    if (alerts_.empty()) {
        return;
    }
    journal_.append(journal::AlertShown{alerts_.front().request});
    if (!queuedAlertAnswers_.empty()) {
        // The answer leaves the queue before it is used, because answerFrontAlertLocked calls back
        // into this method for the next alert, which would otherwise take the same answer again.
        const size_t answer = queuedAlertAnswers_.front();
        queuedAlertAnswers_.pop_front();
        answerFrontAlertLocked(answer);
    }
}

// Takes the front alert off the queue, journals the answer and brings up the next alert. The
// caller holds mutex_ and has made sure that alerts_ is not empty; nullopt means closed without a
// button.
void FakeDesktop::answerFrontAlertLocked(std::optional<size_t> buttonIndex) {
    // A button the alert lacks is a mistake of the test; the alert stays up for a proper answer.
    if (buttonIndex && *buttonIndex >= alerts_.front().request.buttonTitles.size()) {
        throw std::out_of_range("The alert has no button " + std::to_string(*buttonIndex));
    }
    PendingAlert alert = std::move(alerts_.front());
    alerts_.pop_front();
    const AlertResponse response{buttonIndex};
    journal_.append(journal::AlertAnswered{alert.request, response});
    // The callback goes through the loop instead of being called here, where mutex_ is held and
    // the owner may want to call the desktop again.
    loop_.post([onAnswered = std::move(alert.onAnswered), response] {
        if (onAnswered) {
            onAnswered(response);
        }
    });
    // Comes after AlertAnswered is journalled, so the journal lists this answer before the next
    // AlertShown.
    showFrontAlertLocked();
}

std::vector<AlertRequest> FakeDesktop::pendingAlerts() const {
    std::lock_guard lock(mutex_);
    std::vector<AlertRequest> pending;
    for (const PendingAlert& alert : alerts_) {
        pending.push_back(alert.request);
    }
    return pending;
}

// Returns false when no alert is up. An index beyond the buttons throws from
// answerFrontAlertLocked and leaves the alert in place.
bool FakeDesktop::answerAlert(std::optional<size_t> buttonIndex) {
    std::lock_guard lock(mutex_);
    if (alerts_.empty()) {
        return false;
    }
    answerFrontAlertLocked(buttonIndex);
    return true;
}

void FakeDesktop::queueAlertAnswers(std::vector<size_t> buttonIndexes) {
    std::lock_guard lock(mutex_);
    queuedAlertAnswers_.insert(queuedAlertAnswers_.end(), buttonIndexes.begin(),
                               buttonIndexes.end());
    // An alert already waiting takes the first queued answer at once.
    if (!alerts_.empty() && !queuedAlertAnswers_.empty()) {
        const size_t answer = queuedAlertAnswers_.front();
        queuedAlertAnswers_.pop_front();
        // One call can use up several answers through showFrontAlertLocked. With alerts A, B and C
        // waiting and answers 0 and 1 queued, A takes 0, B is shown and takes 1, and C is shown
        // and stays up.
        answerFrontAlertLocked(answer);
    }
}

// Panels.

FakePanel* FakeDesktop::livePanelLocked(PanelId id) {
    // Closed panels stay in panels_ with isClosed set, so they are treated here like unknown ids.
    // Callers hold mutex_ and take null as a reason to do nothing, which also keeps the call out
    // of the journal.
    auto found = panels_.find(id);
    if (found == panels_.end() || found->second.isClosed) {
        return nullptr;
    }
    return &found->second;
}

PanelId FakeDesktop::createPanel(const PanelOptions& options) {
    std::lock_guard lock(mutex_);
    const PanelId id = nextPanelId_++;
    // A new panel starts hidden, open and without content, at the frame its options ask for.
    panels_[id] = FakePanel{id, options, {}, options.frame, false, false};
    journal_.append(journal::PanelCreated{id, options});
    return id;
}

void FakeDesktop::setPanelContent(PanelId id, const PanelContent& content) {
    std::lock_guard lock(mutex_);
    if (FakePanel* panel = livePanelLocked(id)) {
        panel->content = content;
        // New content resizes the panel but leaves its position alone. A panel of 300x200 given
        // content of 400x100 becomes 400x100, journalled as PanelContentSet without a
        // PanelFrameSet.
        panel->frame.size = content.size;
        journal_.append(journal::PanelContentSet{id, content});
    }
}

void FakeDesktop::setPanelFrame(PanelId id, const Rect& frame) {
    std::lock_guard lock(mutex_);
    if (FakePanel* panel = livePanelLocked(id)) {
        panel->frame = frame;
        journal_.append(journal::PanelFrameSet{id, frame});
    }
}

void FakeDesktop::showPanel(PanelId id) {
    std::lock_guard lock(mutex_);
    if (FakePanel* panel = livePanelLocked(id)) {
        panel->isVisible = true;
        // Records the frame in force now, after any earlier content or frame changes, not the one
        // from the options.
        journal_.append(journal::PanelShown{id, panel->frame});
    }
}

void FakeDesktop::hidePanel(PanelId id) {
    std::lock_guard lock(mutex_);
    if (FakePanel* panel = livePanelLocked(id)) {
        panel->isVisible = false;
        journal_.append(journal::PanelHidden{id});
    }
}

// The owner's close is final: the panel drops out of panels() and later calls with its id do
// nothing. It works on hidden panels too, unlike closePanel, which plays the user's click.
void FakeDesktop::closePanelForOwner(PanelId id) {
    std::lock_guard lock(mutex_);
    if (FakePanel* panel = livePanelLocked(id)) {
        panel->isVisible = false;
        panel->isClosed = true;
        journal_.append(journal::PanelClosed{id});
    }
}

std::vector<FakePanel> FakeDesktop::panels() const {
    std::lock_guard lock(mutex_);
    std::vector<FakePanel> found;
    for (const auto& [id, panel] : panels_) {
        if (!panel.isClosed) {
            found.push_back(panel);
        }
    }
    return found;
}

std::optional<FakePanel> FakeDesktop::panel(PanelId id) const {
    std::lock_guard lock(mutex_);
    // Repeats the test of livePanelLocked, which is not const and so can't be called from here.
    auto found = panels_.find(id);
    if (found == panels_.end() || found->second.isClosed) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<FakePanel> FakeDesktop::visiblePanels() const {
    // No lock is taken here: panels() takes it and returns copies, and the filter works on those.
    std::vector<FakePanel> found = panels();
    std::erase_if(found, [](const FakePanel& panel) { return !panel.isVisible; });
    return found;
}

// Plays a user's click, so the panel must be open, visible and accepting the mouse. Where buttons
// share an identifier, the first one gets the click.
bool FakeDesktop::clickPanelButton(PanelId id, const std::string& identifier) {
    std::lock_guard lock(mutex_);
    FakePanel* panel = livePanelLocked(id);
    if (!panel || !panel->isVisible || panel->options.ignoresMouseEvents) {
        return false;
    }
    for (const PanelButton& button : panel->content.buttons) {
        if (button.identifier == identifier) {
            deliverLocked(services_.panelHost,
                          [click = PanelButtonClick{id, identifier, button.tag}](PanelHost& host) {
                              host.onButtonClicked.emit(click);
                          });
            return true;
        }
    }
    return false;
}

bool FakeDesktop::closePanel(PanelId id) {
    std::lock_guard lock(mutex_);
    FakePanel* panel = livePanelLocked(id);
    if (!panel || !panel->isVisible || !panel->options.hasCloseButton) {
        return false;
    }
    // The user's click hides the panel and tells the host, but isClosed stays false, so the panel
    // is still live until the owner calls closePanelForOwner.
    panel->isVisible = false;
    deliverLocked(services_.panelHost,
                  [id](PanelHost& host) { host.onPanelClosedByUser.emit(id); });
    return true;
}

// Speech.

void FakeDesktop::setVoices(std::vector<Voice> voices) {
    // The voices serve two checks: speak looks for the requested name among them, and
    // recognitionAvailability looks for the language.
    std::lock_guard lock(mutex_);
    voices_ = std::move(voices);
}

std::vector<Voice> FakeDesktop::voices() const {
    std::lock_guard lock(mutex_);
    return voices_;
}

bool FakeDesktop::isSpeaking() const {
    std::lock_guard lock(mutex_);
    // A stored callback is what marks speech as running; there is no separate flag.
    return static_cast<bool>(speechFinished_);
}

void FakeDesktop::speak(const SpeechRequest& request, std::function<void(bool)> onFinished) {
    std::lock_guard lock(mutex_);
    // Checked before the running speech is touched, so a request for an unknown voice throws and
    // leaves that speech going.
    if (request.voice &&
        std::none_of(voices_.begin(), voices_.end(),
                     [&request](const Voice& voice) { return voice.name == *request.voice; })) {
        throw SpeechError("Voice '" + *request.voice + "' not found");
    }
    // New speech replaces the running one. The old callback hears false, and its SpeechEnded is
    // journalled before the new SpeechStarted.
    if (speechFinished_) {
        speechTimer_.cancel();
        journal_.append(journal::SpeechEnded{false});
        loop_.post([finished = std::exchange(speechFinished_, {})] { finished(false); });
    }
    journal_.append(journal::SpeechStarted{request});
    // Speech lasts as long as the words take at the requested rate, on the loop's clock.
    std::istringstream words(request.text);
    // Words are runs of characters between whitespace, so empty text counts 0 and gets a delay of
    // zero.
    const auto wordCount = std::distance(std::istream_iterator<std::string>(words),
                                         std::istream_iterator<std::string>());
    // At the default rate, 9 words last 9 * 60 / 180 = 3 seconds.
    const double wordsPerMinute = request.wordsPerMinute.value_or(180);
    const uint64_t utterance = ++utterance_;
    // A caller without a callback gets an empty one, since isSpeaking and stopSpeaking take an
    // empty speechFinished_ to mean silence.
    speechFinished_ = onFinished ? std::move(onFinished) : [](bool) {};
    speechTimer_ = loop_.asyncAfter(
        durationFromSeconds(static_cast<double>(wordCount) * 60.0 / wordsPerMinute),
        [weak = weak_from_this(), utterance] {
            // The timer holds a weak pointer, so pending speech does not keep the desktop alive.
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::function<void(bool)> finished;
            {
                std::lock_guard lock(self->mutex_);
                // Guards against a timer that still fires after its speech ended. If a newer speak
                // raised utterance_ from 1 to 2, the timer of 1 stops here; stopSpeaking leaves
                // the number alone, and the emptied speechFinished_ catches that case.
                if (self->utterance_ != utterance || !self->speechFinished_) {
                    return;
                }
                finished = std::exchange(self->speechFinished_, {});
                self->journal_.append(journal::SpeechEnded{true});
            }
            // Called after the inner block has released mutex_, so the callback can start the next
            // speech.
            finished(true);
        });
}

bool FakeDesktop::stopSpeaking() {
    std::lock_guard lock(mutex_);
    // Taking the callback out below ends the speaking state, so a second stop in a row returns
    // false and journals nothing.
    if (!speechFinished_) {
        return false;
    }
    speechTimer_.cancel();
    journal_.append(journal::SpeechEnded{false});
    loop_.post([finished = std::exchange(speechFinished_, {})] { finished(false); });
    return true;
}

// Recognition.

void FakeDesktop::setRecognitionAvailability(RecognitionAvailability availability) {
    std::lock_guard lock(mutex_);
    recognitionAvailability_ = availability;
}

void FakeDesktop::queueRecognizedSpeech(std::string transcription) {
    std::lock_guard lock(mutex_);
    // A successful recognize takes one transcription from the front; a failed one leaves the queue
    // as it is.
    recognizedSpeech_.push_back(std::move(transcription));
}

void FakeDesktop::setAudioInputDevices(std::vector<AudioInputDevice> devices) {
    std::lock_guard lock(mutex_);
    audioDevices_ = std::move(devices);
}

std::vector<AudioInputDevice> FakeDesktop::audioInputDevices() const {
    std::lock_guard lock(mutex_);
    return audioDevices_;
}

RecognitionAvailability FakeDesktop::recognitionAvailability(const std::string& language) const {
    std::lock_guard lock(mutex_);
    // A state set by the test wins over the checks below, so permission and language count only
    // while it is available.
    if (recognitionAvailability_ != RecognitionAvailability::available) {
        return recognitionAvailability_;
    }
    if (!granted_.contains(Permission::speechRecognition)) {
        return RecognitionAvailability::notAuthorized;
    }
    // The simulated recogniser knows the languages of its voices.
    const bool known = std::any_of(voices_.begin(), voices_.end(),
                                   [&language](const Voice& v) { return v.language == language; });
    // Languages are compared as whole strings: a voice with "en-US" does not make "en" known.
    return known ? RecognitionAvailability::available
                 : RecognitionAvailability::unsupportedLanguage;
}

void FakeDesktop::recognize(const RecognitionRequest& request,
                            std::function<void(const RecognitionResult&)> onFinished) {
    // Journalled before the checks, so a request that fails is recorded too.
    journal_.append(journal::RecognitionStarted{request.language});
    // Called before the lock below because recognitionAvailability takes mutex_ itself.
    const RecognitionAvailability availability = recognitionAvailability(request.language);
    std::lock_guard lock(mutex_);
    RecognitionResult result;
    // One buffer stands for 100 ms and a remainder is dropped: 2500 ms gives 25 buffers, 250 ms
    // gives 2.
    result.bufferCount = static_cast<int>(request.duration / std::chrono::milliseconds(100));
    if (availability != RecognitionAvailability::available) {
        result.error = "Speech recognition is not available";
        result.bufferCount = 0;
    } else if (!granted_.contains(Permission::microphone) || audioDevices_.empty()) {
        result.error = "No audio input device";
        result.bufferCount = 0;
    } else {
        // With nothing queued the result is still final and free of error, with an empty
        // transcription and the low peak level of 0.02.
        if (!recognizedSpeech_.empty()) {
            result.transcription = std::move(recognizedSpeech_.front());
            recognizedSpeech_.pop_front();
        }
        result.isFinal = true;
        result.peakAudioLevel = result.transcription.empty() ? 0.02 : 0.6;
    }
    // The result is settled now and delivered after the requested duration, failures included.
    // Permissions or transcriptions changed in the meantime don't affect it.
    loop_.asyncAfter(request.duration, [onFinished = std::move(onFinished), result] {
        if (onFinished) {
            onFinished(result);
        }
    });
}

}  // namespace orvex::fake
