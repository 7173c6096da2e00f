#include "platform/Platform.h"

namespace orvex {

bool Platform::isComplete() const {
    return keyboardTap && inputSynthesizer && workspace && powerEvents && clockEvents &&
           networkEvents && pasteboard && alertPresenter && panelHost && accessibility &&
           screenCapture && windowServer && speechSynthesizer && speechRecognizer && secretStore &&
           cloudContainer && logStore && scriptRunner && userDefaults && notifier && soundPlayer &&
           sessionControl && fileManager && soundOutput && printService && networkControl;
}

}  // namespace orvex
