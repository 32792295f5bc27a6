// The batch: every file of the list converted and written in turn by the
// job's batch, with the window kept responsive between two files.
#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>

#include "job/batch.h"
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
    outcome = job::Message(job::FindOutputConflict(files_, options_, OutputOptions()));
  }
  if (outcome.empty()) {
    job::BatchOptions batch;
    batch.conversion = options_;
    batch.output = OutputOptions();
    // The batch runs here, on the preview's converter: the user sees each
    // file as soon as it is converted, and the window stays responsive
    // between two files, where a stop request ends the batch.
    const job::OwnConverter own{converter_, [this] { DrawPreview(); }};
    const job::BatchResult result = job::RunBatch(
        files_, batch,
        [&](int32_t index, const job::FileReport& report) {
          if (!report.ok()) return;
          BatchFileDone(index + 1, files_.count());
          PumpEvents();
        },
        [&] {
          if (stopRequest_) {
            stopRequest_ = 0;
            return false;
          }
          // Options changed during the batch apply to the files after the change.
          batch.conversion = options_;
          batch.output = OutputOptions();
          return true;
        },
        &own);
    if (result.stopped) {
      outcome = job::Message(job::BatchMessage::kStopped);
    } else if (!result.ok()) {
      outcome = job::Message(result.failure);
      ShowFailedEntry(result.failedIndex, result.failure);
    }
  }

  converter_.Release();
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
