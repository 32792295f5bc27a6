#include "ui/preview_import.h"

#include <QMetaObject>
#include <new>
#include <utility>

namespace pixolo {

PreviewImport::PreviewImport(ImportBudget& budget, Delivery deliver, QObject* parent)
    : QObject(parent), budget_(budget), deliver_(std::move(deliver)) {}

PreviewImport::~PreviewImport() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    next_.reset();
  }
  ordered_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PreviewImport::Request(uint64_t request, std::string path, const job::ConversionOptions& options,
                            job::PictureImporter importer) {
  // The decoders are readied on this, the interface thread, which Qt takes
  // for its main thread, before any import runs on the worker.
  PreparePictureImport();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    next_ = Order{request, std::move(path), options, std::move(importer)};
  }
  ordered_.notify_all();
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void PreviewImport::Run() {
  while (true) {
    Order order;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ordered_.wait(lock, [&] { return ending_ || next_.has_value(); });
      if (ending_) return;
      order = std::move(*next_);
      next_.reset();
    }
    std::shared_ptr<const job::FittedPicture> picture;
    try {
      picture = std::make_shared<const job::FittedPicture>(
          job::ImportFitted(order.path, order.options, budget_, order.importer));
    } catch (const std::bad_alloc&) {
      // Reported as the conversion of a file that could not be read for
      // want of memory, as the batch reports it.
      job::FittedPicture failed;
      failed.imported.fileError = FileError::kNoMemory;
      failed.resize = order.options.resize;
      failed.interlace = order.options.settings.interlace;
      picture = std::make_shared<const job::FittedPicture>(std::move(failed));
    }
    // Queued to this object: dropped unseen if it is gone by then.
    QMetaObject::invokeMethod(
        this, [this, request = order.request, picture] { deliver_(request, picture); },
        Qt::QueuedConnection);
  }
}

}  // namespace pixolo
