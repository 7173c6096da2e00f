#pragma once

#include "coach/CoachCard.h"

namespace orvex {

// The lessons the coach plays in place of an answer.
namespace CoachLessonLibrary {

// Setting up speech on this system: the sound server, the recogniser's model, a first test.
CoachLesson speechSetup();

}  // namespace CoachLessonLibrary
}  // namespace orvex
