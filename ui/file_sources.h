// Where files for the list come from besides the command line: a drop, the
// file chooser (Ctrl+O) and the clipboard (Ctrl+V).
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace pixolo {

// The name extensions of the pictures Pixolo reads (bitmaps as they are, the
// others through サイズ調整), for the file chooser's filter. One list, so
// that a new format is added in one place.
inline constexpr const char* kPictureExtensions[] = {"bmp", "png", "jpg", "jpeg", "gif", "webp", "tif", "tiff"};

// The file chooser's filter: "画像 (*.bmp *.BMP *.png *.PNG ...)", each
// extension in small and in capital letters.
QString PictureFileFilter();

// The local files among the URLs offered, in the order offered.
QStringList LocalFiles(const QMimeData* mime);

// The files on the clipboard: its URL list when it has one, otherwise its
// text, one file per line, each a file URI ("file:///pics/a.bmp") or a path
// (relative ones from the current folder, "~/" from the home folder).
// Blank lines and URLs of other schemes are passed over.
QStringList FilesFromClipboard(const QMimeData* mime);

}  // namespace pixolo
