// Texts the program shows that are not yet marked where they are written,
// kept here so that xgettext puts them into po/pixolo.pot (this file is read
// by xgettext only, never compiled). Each group names the code that shows
// the texts. When that code marks a text itself (N_ from i18n/marker.h, or a
// literal argument of Translate), its entry here goes; when nothing is left,
// this file goes.
//
// Texts with blanks to fill are written as format strings for
// pixolo::i18n::Format: "%s" for each blank, in order.
#include "i18n/marker.h"

// pixolo-convert --help (cli/options.cpp, kHelp).
// TRANSLATORS: keep every line within 80 columns (a Japanese character takes
// two) and the option names and values (on, off, yes, no, A to D) as they
// are; the outcome "終了しました" is shown in your language.
N_(
    "Usage: pixolo-convert [options] FILE...\n"
    "Converts 24-bit uncompressed bitmaps into MSX2 GRAPHIC 5 page images.\n"
    "\n"
    "Each FILE, in the order given, is converted and written as BASE.S60 (page 0,\n"
    "the even lines) and, interlaced, BASE.S61 (page 1, the odd lines), where BASE\n"
    "is FILE without its last four characters (its \".bmp\"). Both are BSAVE files\n"
    "of 30,351 bytes for BLOAD \"NAME\",S on an MSX2. Files of these names are\n"
    "replaced. The first file that fails ends the run; the outputs of the files\n"
    "before it stay complete.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --interlace on|off      on: up to 424 lines in two pages; off: up to 212\n"
    "                          lines in one page [on]\n"
    "  --colours N             palette entries, 2 to 16 [4]\n"
    "  --colour0-black yes|no  keep palette entry 0 black [yes]\n"
    "  --force-white yes|no    put white into the palette when none was found [no]\n"
    "  --intermediate yes|no   carry part of a dot's colour error into its\n"
    "                          neighbour (intermediate colours) [no]\n"
    "  --tiles yes|no          fill flat areas with fixed dither patterns [no]\n"
    "  --method A|B|C|D        how the palette search weighs colours [A]\n"
    "  --check-bitmap yes|no   also write TEST_NAME.bmp, the result as a 24-bit\n"
    "                          bitmap, beside the page images [no]\n"
    "  -o, --output-dir DIR    write the outputs into the existing folder DIR,\n"
    "                          under each FILE's name, instead of beside FILE\n"
    "  -j, --jobs N            convert N files at the same time, 1 to 256; the\n"
    "                          outputs and the lines printed are those of a run\n"
    "                          of one file after another [one per core]\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n"
    "  --                      end of the options: every later argument is a FILE\n"
    "\n"
    "Output: one line per converted file naming the files it wrote, then the\n"
    "outcome: \"終了しました\" (finished) when every file was converted, otherwise\n"
    "the failure's message. A failure is also reported as \"FILE: message\" on\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 every file converted, 1 a file failed, 2 usage error.\n")

// pixolo-convert's usage errors (cli/options.cpp), and the line after each
// (cli/main.cpp).
// TRANSLATORS: the option names and the values (on, off, yes, no, A to D)
// stay as they are.
N_("unknown option '%s'")
N_("option '%s' needs a value")
N_("option '%s' needs a folder")
N_("%s takes yes or no")
N_("--interlace takes on or off")
N_("--colours takes a number from 2 to 16, not '%s'")
N_("--method takes A, B, C or D")
N_("--jobs takes a number from 1 to 256, not '%s'")
N_("Try 'pixolo-convert --help' for more information.")
