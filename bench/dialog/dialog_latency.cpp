// How the dialog answers while a large picture is imported for its preview,
// and how fast an option change shows once the picture is there: a measured
// run on Qt's offscreen platform, not a timed test.
//
//   pixolo_dialog_latency [PICTURE]
//
// Without PICTURE a 50-megapixel PNG (8660 x 5774) is made in the system's
// temporary folder and kept there for the next run. The run prints the
// import's duration, the longest the event loop went without running a
// 5 ms timer during it, and the time each option change takes to show.
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "ui/main_dialog.h"
#include "ui/preview_frame.h"

namespace {

QString LargePicture() {
  const QString path = QDir::temp().filePath(QStringLiteral("pixolo-dialog-latency-50mp.png"));
  if (QFileInfo::exists(path)) return path;
  std::fprintf(stderr, "making %s...\n", qPrintable(path));
  QImage picture(8660, 5774, QImage::Format_RGB888);
  for (int y = 0; y < picture.height(); ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      row[3 * x] = static_cast<uchar>(x * 255 / picture.width());
      row[3 * x + 1] = static_cast<uchar>(y * 255 / picture.height());
      row[3 * x + 2] = static_cast<uchar>((x / 64 + y / 64) % 2 * 255);
    }
  }
  if (!picture.save(path, "png", 20)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

template <typename T>
T* Control(pixolo::MainDialog& dialog, int id) {
  return dialog.findChild<T*>(QStringLiteral("control%1").arg(id));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : LargePicture();

  pixolo::MainDialog dialog;
  dialog.show();
  const auto* frame = dialog.findChild<pixolo::PreviewFrame*>();
  Control<QRadioButton>(dialog, 1022)->click();

  // The event loop's latency: the longest gap between two runs of a 5 ms
  // timer while the import is under way.
  QElapsedTimer clock;
  qint64 lastTick = 0;
  qint64 longestGap = 0;
  QTimer probe;
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });

  clock.start();
  dialog.OpenFiles({picture});
  const qint64 requested = clock.nsecsElapsed();
  lastTick = requested;
  probe.start();
  while (dialog.previewPending()) app.processEvents(QEventLoop::WaitForMoreEvents, 10);
  const qint64 shown = clock.nsecsElapsed();
  probe.stop();
  std::printf("picture: %s\n", qPrintable(picture));
  std::printf("drop handled in %.1f ms; picture shown after %.1f ms\n", requested / 1e6, shown / 1e6);
  std::printf("preview: %d x %d dots%s%s\n", dialog.converter().results().width(),
              dialog.converter().results().height(), frame->text().isEmpty() ? "" : ", ",
              qPrintable(frame->text()));
  std::printf("longest the window went unanswered during the import: %.1f ms\n", longestGap / 1e6);

  // Option changes after the first preview: each is shown when its handler
  // returns, without a new import.
  struct Change {
    const char* what;
    int id;
  };
  const Change changes[] = {{"method B", 1016}, {"tiles on", 1011},     {"intermediate on", 1009},
                            {"force white", 1007}, {"colour 0 free", 1013}, {"method A", 1015}};
  for (const Change& change : changes) {
    QElapsedTimer taken;
    taken.start();
    Control<QRadioButton>(dialog, change.id)->click();
    app.processEvents();
    std::printf("%-16s shown in %.1f ms%s\n", change.what, taken.nsecsElapsed() / 1e6,
                dialog.previewPending() ? " (import pending!)" : "");
  }
  // Counts typed into the colour count's field, each a change of its own.
  auto* colours = Control<QComboBox>(dialog, 1014);
  for (const char* count : {"2", "3", "16", "4"}) {
    QElapsedTimer taken;
    taken.start();
    // What typing does: the text changes, then the field says it was edited.
    colours->setEditText(QString::fromLatin1(count));
    Q_EMIT colours->lineEdit()->textEdited(colours->currentText());
    app.processEvents();
    std::printf("%-2s colours       shown in %.1f ms (count in force: %d)\n", count,
                taken.nsecsElapsed() / 1e6, dialog.settings().colourCount);
  }
  return 0;
}
