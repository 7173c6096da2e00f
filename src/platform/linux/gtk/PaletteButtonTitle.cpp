#include "platform/linux/gtk/PaletteButtonTitle.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orvex {
namespace {

// The smallest font size (points) a button's name is set in to make it fit.
constexpr int kSmallestTitleSize = 8;

// The size in pixels that `text` takes in `label`'s font at `points`, wrapped at word boundaries
// within `width` pixels (no wrapping when it is -1).
std::pair<int, int> textSize(GtkWidget* label, const std::string& text, int points, int width) {
    PangoLayout* layout = gtk_widget_create_pango_layout(label, text.c_str());
    PangoFontDescription* font = pango_font_description_copy(
        pango_context_get_font_description(pango_layout_get_context(layout)));
    pango_font_description_set_size(font, points * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    if (width > 0) {
        pango_layout_set_width(layout, width * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    int measuredWidth = 0;
    int measuredHeight = 0;
    pango_layout_get_pixel_size(layout, &measuredWidth, &measuredHeight);
    g_object_unref(layout);
    return {measuredWidth, measuredHeight};
}

}  // namespace

void fitPaletteButtonTitle(GtkWidget* button, GtkWidget* label, const std::string& title,
                           double fontSize, int buttonWidth, int buttonHeight) {
    GtkStyleContext* style = gtk_widget_get_style_context(button);
    GtkBorder padding{};
    GtkBorder border{};
    gtk_style_context_get_padding(style, gtk_style_context_get_state(style), &padding);
    gtk_style_context_get_border(style, gtk_style_context_get_state(style), &border);
    const int width =
        std::max(1, buttonWidth - padding.left - padding.right - border.left - border.right);
    const int height =
        std::max(1, buttonHeight - padding.top - padding.bottom - border.top - border.bottom);
    std::vector<std::string> words;
    for (size_t start = 0; start < title.size();) {
        const size_t end = std::min(title.find(' ', start), title.size());
        if (end > start) {
            words.push_back(title.substr(start, end - start));
        }
        start = end + 1;
    }
    const auto fits = [&](int points) {
        for (const std::string& word : words) {
            if (textSize(label, word, points, -1).first > width) {
                return false;
            }
        }
        return textSize(label, title, points, width).second <= height;
    };
    int points = std::max(kSmallestTitleSize, static_cast<int>(std::lround(fontSize)));
    while (points > kSmallestTitleSize && !fits(points)) {
        --points;
    }
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_size_new(points * PANGO_SCALE));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    // As many lines as the button holds, the last cut short when the name needs more; the label
    // then never asks for more room than the button's frame.
    const int lineHeight = std::max(1, textSize(label, "X", points, -1).second);
    gtk_label_set_lines(GTK_LABEL(label), std::max(1, height / lineHeight));
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

}  // namespace orvex
