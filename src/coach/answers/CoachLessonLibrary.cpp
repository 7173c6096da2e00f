#include "coach/answers/CoachLessonLibrary.h"

namespace orvex::CoachLessonLibrary {

CoachLesson speechSetup() {
    return CoachLesson{
        "speech-setup",
        "Set Up Speech",
        {
            "Check that a microphone is connected and not muted in your sound settings; Orvex "
            "listens through the session's sound server.",
            "Make sure the offline recogniser's English model is installed (the pocketsphinx-en-us "
            "package), and espeak-ng for spoken replies.",
            "Open Speech in the editor and test plain listening: say a short command and watch "
            "the recognised text appear.",
            "Once listening works, bind a push-to-talk hotkey, then try a wake word.",
            "Keep commands short and distinct; rename shortcuts that the recogniser confuses.",
        },
    };
}

}  // namespace orvex::CoachLessonLibrary
