// The preview's imports, on a thread of their own so that the window stays
// responsive while a large picture is decoded. One picture is imported at a
// time; a request waiting when a newer one comes is dropped unread, and the
// dialog drops the results of requests it no longer wants. The thread only
// imports: converting stays on the interface thread, which the dialog's
// batch shares.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "job/conversion_options.h"
#include "job/convert_file.h"

namespace pixolo {

class PreviewImport : public QObject {
  Q_OBJECT
 public:
  using Delivery = std::function<void(uint64_t request, std::shared_ptr<const job::FittedPicture> picture)>;

  // The imports take their memory from `budget`, which outlives this
  // object; each picture is handed to `deliver` on this object's thread.
  PreviewImport(ImportBudget& budget, Delivery deliver, QObject* parent = nullptr);
  // Waits for the import under way, if any; its picture is not delivered.
  ~PreviewImport() override;

  // Imports the picture at `path` for `options` with `importer`, in place of
  // any request still waiting, and delivers it under `request`.
  void Request(uint64_t request, std::string path, const job::ConversionOptions& options,
               job::PictureImporter importer);

 private:
  struct Order {
    uint64_t request = 0;
    std::string path;
    job::ConversionOptions options;
    job::PictureImporter importer;
  };

  void Run();

  ImportBudget& budget_;
  Delivery deliver_;
  std::mutex mutex_;
  std::condition_variable ordered_;
  std::optional<Order> next_;  // the newest request not yet started
  bool ending_ = false;
  std::thread thread_;  // started with the first request
};

}  // namespace pixolo
