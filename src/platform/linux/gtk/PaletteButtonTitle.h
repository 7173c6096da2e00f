#pragma once

#include <string>

// GTK's own declaration, so that this header does not pull GTK in.
typedef struct _GtkWidget GtkWidget;

namespace orvex {

// Sets a palette button's name in its label. Palette buttons here have no icons, so the name is
// all a button shows, and a cell sized for an icon holds a few letters of one line: the name is
// wrapped over the lines the button holds, in the palette's font size (`fontSize`, points) or
// smaller, down to 8 points, until its every word fits. Only a name too long even then is cut
// short at its end; the tool tip has it whole. The button's size is in pixels. Loop thread only.
void fitPaletteButtonTitle(GtkWidget* button, GtkWidget* label, const std::string& title,
                           double fontSize, int buttonWidth, int buttonHeight);

}  // namespace orvex
