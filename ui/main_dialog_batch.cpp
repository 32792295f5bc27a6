// The batch: every file of the list converted and written in turn, with the
// window kept responsive between two files.
#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>

#include "files/check_bitmap_writer.h"
#include "files/page_image_writer.h"
#include "ui/main_dialog.h"

namespace pixolo {

void MainDialog::ConvertAll() {
  if (busy_) return;
  std::string outcome;
  busy_ = 1;
  BatchStarted(files_.count());
  QCoreApplication::instance()->installEventFilter(this);

  if (files_.count() == 0) {
    outcome = messages::kNoFiles;
  } else {
    for (int32_t i = 0; i < files_.count(); ++i) {
      if (stopRequest_) {
        outcome = messages::kStopped;
        stopRequest_ = 0;
        break;
      }
      outcome = converter_->Convert(i);
      if (!outcome.empty()) break;
      DrawPreview();
      const std::string& entry = files_.Entry(i);
      const std::string base = entry.substr(0, entry.size() >= 4 ? entry.size() - 4 : 0);
      outcome = WritePageImages(*converter_, base);
      if (!outcome.empty()) break;
      pool_.Release();
      if (!noCheckBitmapButton_->isChecked()) {
        outcome = WriteCheckBitmap(*converter_, base);
        if (!outcome.empty()) break;
      }
      BatchFileDone(i + 1, files_.count());
      PumpEvents();
    }
  }

  pool_.Release();
  QCoreApplication::instance()->removeEventFilter(this);
  busy_ = 0;
  BatchEnded();
  if (outcome.empty()) outcome = messages::kFinished;
  ShowMessage(QString::fromStdString(outcome));

  // A quit request that came during the batch is handed to the main loop
  // now. (Any event loop, the message box's included, drops posted quit
  // requests when it starts, so it waits until the box is closed.)
  if (quitRequested_) {
    quitRequested_ = false;
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
  }

  // Exit, close, Enter or Esc during the batch end the dialog now.
  if (pendingResult_) {
    const int result = *pendingResult_;
    pendingResult_.reset();
    QDialog::done(result);
  }
}

void MainDialog::PumpEvents() {
  // Handles every event waiting now: repaints, option changes, a click on
  // Exit. A quit request is kept back by eventFilter and does not end the
  // batch.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
  if (busy_ && event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
    quitRequested_ = true;
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace pixolo
