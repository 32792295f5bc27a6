// The batch: every file of the list converted and written in turn by the
// job layer, with the window kept responsive between two files.
#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>

#include "job/convert_file.h"
#include "job/messages.h"
#include "job/output_check.h"
#include "ui/main_dialog.h"

namespace pixolo {

void MainDialog::ConvertAll() {
  if (busy_) return;
  std::string outcome;
  busy_ = 1;
  BatchStarted(files_.count());
  QCoreApplication::instance()->installEventFilter(this);

  if (files_.count() == 0) {
    outcome = job::Message(job::BatchMessage::kNoFiles);
  } else {
    // Nothing is converted when two files would write one output, or an
    // output would replace one of the files.
    outcome = job::Message(job::FindOutputConflict(files_, settings_, OutputOptions()));
  }
  if (outcome.empty()) {
    for (int32_t i = 0; i < files_.count(); ++i) {
      if (stopRequest_) {
        outcome = job::Message(job::BatchMessage::kStopped);
        stopRequest_ = 0;
        break;
      }
      // The user sees each file as soon as it is converted.
      const job::FileReport report =
          job::ConvertFile(worker_, files_, i, OutputOptions(), [this] { DrawPreview(); });
      outcome = job::Message(report);
      if (!outcome.empty()) break;
      BatchFileDone(i + 1, files_.count());
      PumpEvents();
    }
  }

  worker_.pool.Release();
  QCoreApplication::instance()->removeEventFilter(this);
  busy_ = 0;
  BatchEnded();
  if (outcome.empty()) outcome = job::Message(job::BatchMessage::kFinished);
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

job::OutputOptions MainDialog::OutputOptions() const {
  job::OutputOptions options;
  options.checkBitmap = !noCheckBitmapButton_->isChecked();
  options.resize = resizeMode_;
  return options;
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
