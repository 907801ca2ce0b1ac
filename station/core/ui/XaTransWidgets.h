#pragma once
// Qt side of the UI translation: the translator's fonts as Qt fonts and the
// process default layout applied to the application.
#include <QFont>

#include "station/core/XaTrans.h"

// The Qt font of a translator font: a point size when one is set, else the
// pixel height (a negative height is the character height, as Windows reads
// it). The character set has no Qt form; Qt picks glyphs per character.
QFont MakeTransQFont(const TransFont& font);

// Makes the application's layout right-to-left once the translator chose a
// right-to-left language. Every widget without a direction of its own
// follows; start-up calls it after selecting the language, and
// CXaTrans::TranslateDialog calls it too.
void ApplyProcessDefaultLayout();
