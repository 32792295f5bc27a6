// Marks for the texts the program shows to its user. xgettext collects the
// marked texts into po/pixolo.pot, the template of the message catalogues.
//
// A mark leaves its text as it is, so it fits a constant table; the text is
// translated where it is shown, with pixolo::i18n::Translate (i18n/translate.h).
#pragma once

// A text to translate.
#define N_(text) text

// A text whose translation depends on where it is shown (the same Japanese
// word may need two different words in another language); shown through
// pixolo::i18n::TranslateIn(context, text).
#define NC_(context, text) text
